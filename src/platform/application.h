#pragma once
// The console's application object: an error that escapes an event handler (a write
// that failed on the server, a lost connection) is shown in the standard error box
// instead of ending the program. Labels show plain text and windows stay on the screen
// (platform/plaintext.h).
#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    // The text of the last error shown (tests).
    QString LastErrorText() const { return m_lastError; }

private:
    void showError(const QString &text);
    QString m_lastError;
    bool m_showing = false;
};
