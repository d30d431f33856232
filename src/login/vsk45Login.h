#pragma once
// The log-in window: a borderless strip that slides open, takes one attempt and slides
// closed. Started with one or two command-line arguments (user ID, password) it makes
// the attempt without ever being seen.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class TOMXUser;
class TZConnection;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);

    static constexpr int FullWidth = 336;
    static constexpr int FullHeight = 84;
    static constexpr int ScrollStep = 12;

    void setConnection(TZConnection *connection) { m_connection = connection; }
    void setLastUserID(int userID) { m_lastUserID = userID; }
    void setUser(TOMXUser *user) { m_user = user; }
    void setApplicationName(const QString &name) { m_applicationName = name; }
    // The program's arguments after its name; the default is the running program's.
    void setCommandLine(const QStringList &arguments) { m_arguments = arguments; }
    bool commandLineMode() const { return m_arguments.size() == 1 || m_arguments.size() == 2; }

    // Shows the window (or, from the command line, makes the attempt at once) and
    // returns LoginResult.
    int execute();
    int loginResult() const { return LoginResult; }
    // The server's error of the last read that failed (the user choice or the attempt);
    // empty when every read succeeded.
    QString readError() const { return m_readError; }
    // Height the window is sliding through (0..84).
    int slideHeight() const { return m_height; }
    // Slid fully open and waiting for input.
    bool isOpen() const { return m_activated && m_direction > 0 && m_height == FullHeight && !m_attempted; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int LoginResult;
    void FormShow();
    void FormActivate();
    void TryLogin();
    void btnCancelClick();
    void tmScrollTimer();
    void setSlideHeight(int height);
    void slideClosed();

    QLabel *lbUserName;
    QLabel *lbPassword;
    QLabel *lbApplication;
    QLabel *lbApplicationShadow;
    QComboBox *edtUserName;
    QLineEdit *edtPassword;
    QToolButton *btnLogin;
    QToolButton *btnCancel;
    QTimer *tmScroll;

    TZConnection *m_connection = nullptr;
    TOMXUser *m_user = nullptr;
    int m_lastUserID = 0;
    QString m_applicationName;
    QStringList m_arguments;
    QString m_readError;
    int m_height = FullHeight;
    int m_direction = 0;       // +1 opening, -1 closing
    bool m_attempted = false;
    bool m_activated = false;
};
