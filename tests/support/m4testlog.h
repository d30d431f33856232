#pragma once
// Collects the messages of one logging category while it lives, instead of printing
// them; messages of other categories go on to the handler that was there before.
#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

class M4LogCapture {
public:
    struct Message {
        QtMsgType type;
        QString text;
    };
    explicit M4LogCapture(const char *category = "m4.db");
    ~M4LogCapture();
    M4LogCapture(const M4LogCapture &) = delete;
    M4LogCapture &operator=(const M4LogCapture &) = delete;

    QList<Message> messages() const;
    QStringList warnings() const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);
    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<Message> m_messages;
};
