#pragma once
// One running copy per desktop: the first copy listens on a local socket named after its
// window title; a later copy tells it to show itself and ends.
#include <QObject>
#include <QString>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString &windowTitle, QObject *parent = nullptr);
    ~TSingleInstance() override;

    // The socket name for a window title (one per user of the machine).
    static QString KeyForTitle(const QString &windowTitle);
    QString key() const { return m_key; }

    // True when a running copy answered and was asked to show itself.
    bool NotifyRunning(int timeoutMs = 2000);
    // Starts answering later copies; false when the socket cannot be created.
    bool Listen();

signals:
    void showRequested();

private:
    void onNewConnection();
    QString m_key;
    QLocalServer *m_server = nullptr;
};
