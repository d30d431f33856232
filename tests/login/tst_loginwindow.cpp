// The log-in window (interactive and from the command line) and the password prompt.
#include "login/omxcLogin.h"
#include "login/omxcUser.h"
#include "login/vsk45Login.h"
#include "login/vsk45PassInput.h"
#include "m4testdb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {

// Counts the times a widget of the given class is shown.
class TShowCounter : public QObject {
public:
    // Tests the log-in window and the password prompt against a users table refilled before each
    // test with three users, only one of them with a password. Interactive tests go through
    // runWindow, which schedules a script to run once the window has slid open. It then presses
    // Cancel if the window is still waiting, so execute always returns. Command-line tests call
    // execute directly and use an application-wide event filter to check that the window is never
    // shown. prepare gives the window its connection, last user, user object, name and arguments,
    // and is called before execute.
    int shows = 0;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Only Show events of a TfrmLogin are counted. Returning false lets every event through.
        if (e->type() == QEvent::Show && qobject_cast<TfrmLogin *>(o))
            ++shows;
        return false;
    }
};

// A control of a window, found by its name.
template <class T>
T *control(const QObject &window, const char *name)
{
    // qFatal on a missing name, so a renamed control fails the run at once instead of giving a
    // null pointer.
    T *c = window.findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

QComboBox *userChoice(const TfrmLogin &dlg) { return control<QComboBox>(dlg, "edtUserName"); }
QLineEdit *passwordField(const TfrmLogin &dlg) { return control<QLineEdit>(dlg, "edtPassword"); }


} // namespace

class TestLoginWindow : public QObject {
    Q_OBJECT
private slots:
    void init();

    void controlsHaveNames();
    void preselection_data();
    void preselection();
    void enterMovesFocusThenLogsIn();
    void wrongPasswordIsTheOnlyAttempt();
    void cancel_data();
    void cancel();
    void backgroundClickMakesTheAttempt();
    void failedUserListIsShown();

    void commandLine_data();
    void commandLine();
    void threeArgumentsOpenTheWindow();

    void passwordMask();
    void passInput();

private:
    // Runs the window; script runs once it has slid open. A script that leaves the window
    // waiting is ended with Cancel.
    int runWindow(TfrmLogin &dlg, const std::function<void()> &script);
    void prepare(TfrmLogin &dlg, TOMXUser &user, int lastUserID, const QStringList &args = {});
    // The tests expect each accepted log-in to add one userevents row, and failed or cancelled
    // ones to add none.
    int userEvents() { return M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM userevents")).toInt(); }
};

void TestLoginWindow::init()
{
    M4TestDB::reset();
    // Inserted out of name order so the sorting of the list can be checked. Zoran is not an
    // administrator, Ana has an empty password, and Marko's is stored through MySQL's Password().
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO users (UserID, UserName, IsAdmin, UserPassword) VALUES "
        "(1000003, 'Zoran', 'N', ''), (1000001, 'Ana', 'Y', ''), "
        "(1000002, 'Marko', 'Y', Password('lozinka'))"));
}

void TestLoginWindow::prepare(TfrmLogin &dlg, TOMXUser &user, int lastUserID, const QStringList &args)
{
    dlg.setConnection(M4TestDB::conn());
    dlg.setLastUserID(lastUserID);
    dlg.setUser(&user);
    dlg.setApplicationName(QStringLiteral("Administrator"));
    dlg.setCommandLine(args);
}

int TestLoginWindow::runWindow(TfrmLogin &dlg, const std::function<void()> &script)
{
    // Scheduled with zero delay, so it runs from inside the event loop of execute. script is
    // copied into the lambda.
    QTimer::singleShot(0, &dlg, [&dlg, script] {
        // Waits up to five seconds for the window to slide open. If it never does, the script is
        // skipped and only the cancel can run.
        const bool opened = QTest::qWaitFor([&] { return dlg.isOpen(); }, 5000);
        if (opened)
            script();
        // Cancel is pressed only while the window is visible and the scroll timer is idle, that
        // is, not already sliding shut after the script ended it.
        if (dlg.isVisible() && !control<QTimer>(dlg, "tmScroll")->isActive())
            QTest::mouseClick(control<QToolButton>(dlg, "btnCancel"), Qt::LeftButton);
    });
    return dlg.execute();
}

void TestLoginWindow::controlsHaveNames()
{
    TfrmLogin dlg;
    QCOMPARE(dlg.objectName(), QStringLiteral("frmLogin"));
    // Every listed control must carry some accessible name. The two inputs are then checked for
    // their exact text.
    for (const char *name : {"lbUserName", "lbPassword", "lbApplication", "lbApplicationShadow", "edtUserName",
                             "edtPassword", "btnLogin", "btnCancel"})
        QVERIFY2(!control<QWidget>(dlg, name)->accessibleName().isEmpty(), name);
    QCOMPARE(userChoice(dlg)->accessibleName(), QStringLiteral("User name"));
    QCOMPARE(passwordField(dlg)->accessibleName(), QStringLiteral("Password"));
    TfrmPassInput prompt;
    for (const char *name : {"lbPass", "edtPass", "btnOk", "btnCancel"})
        QVERIFY2(!control<QWidget>(prompt, name)->accessibleName().isEmpty(), name);
}

void TestLoginWindow::preselection_data()
{
    QTest::addColumn<int>("lastUserID");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("focused");
    // Without a last user, the first user by name is chosen and focus starts on the name. With
    // one, that user is chosen and focus goes to the password.
    QTest::newRow("no last user") << 0 << "Ana" << "edtUserName";
    QTest::newRow("last user") << 1000002 << "Marko" << "edtPassword";
}

void TestLoginWindow::preselection()
{
    QFETCH(int, lastUserID);
    QFETCH(QString, chosen);
    QFETCH(QString, focused);
    TfrmLogin dlg;
    TOMXUser user;
    prepare(dlg, user, lastUserID);
    QString chosenSeen, focusSeen, title, caption;
    QStringList names;
    QSize size;
    runWindow(dlg, [&] {
        chosenSeen = userChoice(dlg)->currentText();
        focusSeen = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString();
        for (int i = 0; i < userChoice(dlg)->count(); ++i)
            names << userChoice(dlg)->itemText(i);
        title = dlg.windowTitle();
        caption = control<QLabel>(dlg, "lbApplication")->text() + QLatin1Char('/')
                  + control<QLabel>(dlg, "lbApplicationShadow")->text();
        size = dlg.size();
    });
    QCOMPARE(chosenSeen, chosen);
    QCOMPARE(focusSeen, focused);
    QCOMPARE(names, QStringList({"Ana", "Marko", "Zoran"}));
    // The application name is appended to the title and shown on both labels.
    QCOMPARE(title, QStringLiteral("Marivel 4 Administrator"));
    QCOMPARE(caption, QStringLiteral("Administrator/Administrator"));
    // The size once the window has slid open.
    QCOMPARE(size, QSize(336, 84));
    // The script made no attempt, so the Cancel from runWindow gives lrCancelled.
    QCOMPARE(dlg.loginResult(), int(lrCancelled));
    // tmScroll ticks every 5 ms while the window slides.
    QCOMPARE(control<QTimer>(dlg, "tmScroll")->interval(), 5);
    QVERIFY(dlg.readError().isEmpty());
}

void TestLoginWindow::enterMovesFocusThenLogsIn()
{
    TfrmLogin dlg;
    TOMXUser user;
    prepare(dlg, user, 0);
    QString afterEnter;
    const int result = runWindow(dlg, [&] {
        userChoice(dlg)->setCurrentIndex(userChoice(dlg)->findText(QStringLiteral("Marko")));
        // The first Enter only moves focus from the name to the password. The second Enter makes
        // the attempt.
        QTest::keyClick(userChoice(dlg), Qt::Key_Return);
        afterEnter = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString();
        QTest::keyClicks(passwordField(dlg), QStringLiteral("lozinka"));
        QTest::keyClick(passwordField(dlg), Qt::Key_Return);
    });
    QCOMPARE(afterEnter, QStringLiteral("edtPassword"));
    QCOMPARE(result, int(lrAccepted));
    QCOMPARE(user.UserID, 1000002);
    QVERIFY(user.IsAdmin);
    // After acceptance the window has slid closed to zero height.
    QCOMPARE(dlg.slideHeight(), 0);
    QCOMPARE(userEvents(), 1);
}

void TestLoginWindow::wrongPasswordIsTheOnlyAttempt()
{
    TfrmLogin dlg;
    TOMXUser user;
    prepare(dlg, user, 1000002);
    const int result = runWindow(dlg, [&] {
        QToolButton *login = control<QToolButton>(dlg, "btnLogin");
        QTest::keyClicks(passwordField(dlg), QStringLiteral("krivo"));
        // The wrong password ends the window as lrWrongPassword, and the later clicks are not
        // taken.
        QTest::mouseClick(login, Qt::LeftButton);
        // A second try with the right password, or a cancel, is not taken.
        passwordField(dlg)->setText(QStringLiteral("lozinka"));
        QTest::mouseClick(login, Qt::LeftButton);
        QTest::mouseClick(control<QToolButton>(dlg, "btnCancel"), Qt::LeftButton);
    });
    QCOMPARE(result, int(lrWrongPassword));
    // The user object stays unfilled and no event is logged.
    QCOMPARE(user.UserID, 0);
    QCOMPARE(userEvents(), 0);
}

void TestLoginWindow::cancel_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("cancel button") << false;
    QTest::newRow("escape key") << true;
}

void TestLoginWindow::cancel()
{
    QFETCH(bool, escape);
    TfrmLogin dlg;
    TOMXUser user;
    prepare(dlg, user, 1000001);
    const int result = runWindow(dlg, [&] {
        if (escape)
            QTest::keyClick(passwordField(dlg), Qt::Key_Escape);
        else
            QTest::mouseClick(control<QToolButton>(dlg, "btnCancel"), Qt::LeftButton);
        // The attempt is no longer possible once the window slides closed.
        QTest::keyClick(passwordField(dlg), Qt::Key_Return);
    });
    QCOMPARE(result, int(lrCancelled));
    QCOMPARE(userEvents(), 0);
}

void TestLoginWindow::backgroundClickMakesTheAttempt()
{
    TfrmLogin dlg;
    TOMXUser user;
    prepare(dlg, user, 1000001);
    // A click at (20, 8) on the window itself, not on a button, makes the attempt. It is made for
    // Ana, whose password is empty, so it is accepted.
    const int result = runWindow(dlg, [&] { QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(20, 8)); });
    QCOMPARE(result, int(lrAccepted));
    QCOMPARE(user.UserID, 1000001);
}

void TestLoginWindow::failedUserListIsShown()
{
    TfrmLogin dlg;
    TOMXUser user;
    prepare(dlg, user, 1000001);
    int count = -1;
    QString placeholder;
    bool seen = false;
    int result = -1;
    {
        // users is away both while the window loads its list and while the attempt runs. Both
        // warnings must appear, and ignoreMessage keeps them out of the output.
        TTableAway away(QStringLiteral("users"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^users not read: ")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^password not read: ")));
        result = runWindow(dlg, [&] {
            seen = dlg.isVisible();
            count = userChoice(dlg)->count();
            placeholder = userChoice(dlg)->placeholderText();
            // Enter with no user chosen gives lrNoUser.
            QTest::keyClick(passwordField(dlg), Qt::Key_Return);
        });
    }
    // The window still opens; the empty choice says why it is empty.
    QVERIFY(seen);
    QCOMPARE(count, 0);
    QVERIFY2(placeholder.contains(QStringLiteral("users' doesn't exist")), qPrintable(placeholder));
    // The tooltip repeats the placeholder, so the whole reason can be read.
    QCOMPARE(userChoice(dlg)->toolTip(), placeholder);
    QCOMPARE(result, int(lrNoUser));
    QVERIFY2(dlg.readError().contains(QStringLiteral("users' doesn't exist")), qPrintable(dlg.readError()));
    QCOMPARE(userEvents(), 0);
}

void TestLoginWindow::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("userID");
    // A single argument is the user id. It is accepted only for a user with an empty password, as
    // the case of Marko without a password shows.
    QTest::newRow("id only") << QStringList{"1000001"} << int(lrAccepted) << 1000001;
    QTest::newRow("id and password") << QStringList{"1000002", "lozinka"} << int(lrAccepted) << 1000002;
    QTest::newRow("wrong password") << QStringList{"1000002", "x"} << int(lrWrongPassword) << 0;
    QTest::newRow("missing password") << QStringList{"1000002"} << int(lrWrongPassword) << 0;
    // A non-numeric id, or an unknown id even with an empty password, gives lrNoUser.
    QTest::newRow("not a number") << QStringList{"Ana"} << int(lrNoUser) << 0;
    QTest::newRow("unknown user") << QStringList{"42", ""} << int(lrNoUser) << 0;
    // Non-administrators can log in this way too.
    QTest::newRow("ordinary user") << QStringList{"1000003"} << int(lrAccepted) << 1000003;
}

void TestLoginWindow::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, result);
    QFETCH(int, userID);
    TShowCounter counter;
    // Installed on the application, so any showing of a TfrmLogin is counted.
    qApp->installEventFilter(&counter);
    TfrmLogin dlg;
    TOMXUser user;
    prepare(dlg, user, 1000001, args);
    // One or two arguments put the window into command-line mode, in which execute decides without
    // showing it.
    QVERIFY(dlg.commandLineMode());
    QCOMPARE(dlg.execute(), result);
    qApp->removeEventFilter(&counter);
    QCOMPARE(counter.shows, 0);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(user.UserID, userID);
    // Only an accepted log-in writes a user event.
    QCOMPARE(userEvents(), result == lrAccepted ? 1 : 0);
}

void TestLoginWindow::threeArgumentsOpenTheWindow()
{
    TfrmLogin dlg;
    TOMXUser user;
    // Three arguments do not give command-line mode, so the window opens and runWindow cancels it.
    prepare(dlg, user, 1000001, {"1000002", "lozinka", "x"});
    QVERIFY(!dlg.commandLineMode());
    bool seen = false;
    const int result = runWindow(dlg, [&] { seen = dlg.isVisible(); });
    QVERIFY(seen);
    QCOMPARE(result, int(lrCancelled));
}

void TestLoginWindow::passwordMask()
{
    TfrmLogin dlg;
    QLineEdit *field = passwordField(dlg);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    // The password character reported by the style hint is '+'.
    QCOMPARE(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field), int('+'));
}

void TestLoginWindow::passInput()
{
    {
        TfrmPassInput dlg;
        dlg.setWindowTitle(QStringLiteral("Unesi novu lozinku"));
        dlg.setPrompt(QStringLiteral("Unesi novu lozinku"));
        // The preset text is kept, and typing after End appends to it.
        dlg.setPassword(QStringLiteral("ab"));
        QLineEdit *field = control<QLineEdit>(dlg, "edtPass");
        QCOMPARE(control<QLabel>(dlg, "lbPass")->text(), QStringLiteral("Unesi novu lozinku"));
        QCOMPARE(field->accessibleName(), QStringLiteral("Unesi novu lozinku"));
        QString focused;
        QTimer::singleShot(0, &dlg, [&] {
            (void)QTest::qWaitFor([&] { return dlg.isActiveWindow(); }, 2000);
            focused = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString();
            QTest::keyClick(field, Qt::Key_End);
            // A quote and a backslash are typed to check that they come back exactly as typed.
            QTest::keyClicks(field, QStringLiteral("c\"\\"));
            QTest::keyClick(field, Qt::Key_Return);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QCOMPARE(focused, QStringLiteral("edtPass"));
        QCOMPARE(dlg.password(), QStringLiteral("abc\"\\"));
        QCOMPARE(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field), int('+'));
    }
    {
        TfrmPassInput dlg;
        // Cancel rejects the prompt.
        QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(control<QPushButton>(dlg, "btnCancel"), Qt::LeftButton); });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    }
}

QTEST_MAIN(TestLoginWindow)
#include "tst_loginwindow.moc"
