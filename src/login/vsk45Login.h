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

    void SetConnection(TZConnection *connection) { m_connection = connection; }
    void SetLastUserID(int userID) { m_lastUserID = userID; }
    void SetUser(TOMXUser *user) { m_user = user; }
    void SetApplicationName(const QString &name) { m_applicationName = name; }
    // The program's arguments after its name; the default is the running program's.
    void SetCommandLine(const QStringList &arguments) { m_arguments = arguments; }
    bool CommandLineMode() const { return m_arguments.size() == 1 || m_arguments.size() == 2; }

    // Shows the window (or, from the command line, makes the attempt at once) and
    // returns LoginResult.
    int Execute();
    int LoginResult;
    // Height the window is sliding through (0..84).
    int SlideHeight() const { return m_height; }
    // Slid fully open and waiting for input.
    bool IsOpen() const { return m_activated && m_direction > 0 && m_height == FullHeight && !m_attempted; }

    QLabel *lbUserName;
    QLabel *lbPassword;
    QLabel *lbApplication;
    QLabel *lbApplicationShadow;
    QComboBox *edtUserName;
    QLineEdit *edtPassword;
    QToolButton *btnLogin;
    QToolButton *btnCancel;
    QTimer *tmScroll;

    void TryLogin();
    void btnCancelClick();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void FormShow();
    void FormActivate();
    void tmScrollTimer();
    void setSlideHeight(int height);
    void slideClosed();

    TZConnection *m_connection = nullptr;
    TOMXUser *m_user = nullptr;
    int m_lastUserID = 0;
    QString m_applicationName;
    QStringList m_arguments;
    int m_height = FullHeight;
    int m_direction = 0;       // +1 opening, -1 closing
    bool m_attempted = false;
    bool m_activated = false;
};
