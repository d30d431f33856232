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
#include <QStyle>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {

// Counts the times a widget of the given class is shown.
class TShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<TfrmLogin *>(o))
            ++shows;
        return false;
    }
};

} // namespace

class TestLoginWindow : public QObject {
    Q_OBJECT
private slots:
    void init();

    void preselection_data();
    void preselection();
    void enterMovesFocusThenLogsIn();
    void wrongPasswordIsTheOnlyAttempt();
    void cancel_data();
    void cancel();
    void backgroundClickMakesTheAttempt();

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
    int userEvents() { return M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM userevents")).toInt(); }
};

void TestLoginWindow::init()
{
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO users (UserID, UserName, IsAdmin, UserPassword) VALUES "
        "(1000003, 'Zoran', 'N', ''), (1000001, 'Ana', 'Y', ''), "
        "(1000002, 'Marko', 'Y', Password('lozinka'))"));
}

void TestLoginWindow::prepare(TfrmLogin &dlg, TOMXUser &user, int lastUserID, const QStringList &args)
{
    dlg.SetConnection(M4TestDB::conn());
    dlg.SetLastUserID(lastUserID);
    dlg.SetUser(&user);
    dlg.SetApplicationName(QStringLiteral("Administrator"));
    dlg.SetCommandLine(args);
}

int TestLoginWindow::runWindow(TfrmLogin &dlg, const std::function<void()> &script)
{
    QTimer::singleShot(0, &dlg, [&dlg, script] {
        const bool opened = QTest::qWaitFor([&] { return dlg.IsOpen(); }, 5000);
        if (opened)
            script();
        if (dlg.isVisible() && !dlg.tmScroll->isActive())
            dlg.btnCancelClick();
    });
    return dlg.Execute();
}

void TestLoginWindow::preselection_data()
{
    QTest::addColumn<int>("lastUserID");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("focused");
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
        chosenSeen = dlg.edtUserName->currentText();
        focusSeen = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString();
        for (int i = 0; i < dlg.edtUserName->count(); ++i)
            names << dlg.edtUserName->itemText(i);
        title = dlg.windowTitle();
        caption = dlg.lbApplication->text() + QLatin1Char('/') + dlg.lbApplicationShadow->text();
        size = dlg.size();
    });
    QCOMPARE(chosenSeen, chosen);
    QCOMPARE(focusSeen, focused);
    QCOMPARE(names, QStringList({"Ana", "Marko", "Zoran"}));
    QCOMPARE(title, QStringLiteral("Marivel 4 Administrator"));
    QCOMPARE(caption, QStringLiteral("Administrator/Administrator"));
    QCOMPARE(size, QSize(336, 84));
    QCOMPARE(dlg.LoginResult, int(lrCancelled));
    QCOMPARE(dlg.tmScroll->interval(), 5);
}

void TestLoginWindow::enterMovesFocusThenLogsIn()
{
    TfrmLogin dlg;
    TOMXUser user;
    prepare(dlg, user, 0);
    QString afterEnter;
    const int result = runWindow(dlg, [&] {
        dlg.edtUserName->setCurrentIndex(dlg.edtUserName->findText(QStringLiteral("Marko")));
        QTest::keyClick(dlg.edtUserName, Qt::Key_Return);
        afterEnter = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString();
        QTest::keyClicks(dlg.edtPassword, QStringLiteral("lozinka"));
        QTest::keyClick(dlg.edtPassword, Qt::Key_Return);
    });
    QCOMPARE(afterEnter, QStringLiteral("edtPassword"));
    QCOMPARE(result, int(lrAccepted));
    QCOMPARE(user.UserID, 1000002);
    QVERIFY(user.IsAdmin);
    QCOMPARE(dlg.SlideHeight(), 0);
    QCOMPARE(userEvents(), 1);
}

void TestLoginWindow::wrongPasswordIsTheOnlyAttempt()
{
    TfrmLogin dlg;
    TOMXUser user;
    prepare(dlg, user, 1000002);
    const int result = runWindow(dlg, [&] {
        QTest::keyClicks(dlg.edtPassword, QStringLiteral("krivo"));
        QTest::mouseClick(dlg.btnLogin, Qt::LeftButton);
        // A second try with the right password is not taken.
        dlg.edtPassword->setText(QStringLiteral("lozinka"));
        QTest::mouseClick(dlg.btnLogin, Qt::LeftButton);
        dlg.btnCancelClick();
    });
    QCOMPARE(result, int(lrWrongPassword));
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
            QTest::keyClick(dlg.edtPassword, Qt::Key_Escape);
        else
            QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
        // The attempt is no longer possible once the window slides closed.
        QTest::keyClick(dlg.edtPassword, Qt::Key_Return);
    });
    QCOMPARE(result, int(lrCancelled));
    QCOMPARE(userEvents(), 0);
}

void TestLoginWindow::backgroundClickMakesTheAttempt()
{
    TfrmLogin dlg;
    TOMXUser user;
    prepare(dlg, user, 1000001);
    const int result = runWindow(dlg, [&] { QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(20, 8)); });
    QCOMPARE(result, int(lrAccepted));
    QCOMPARE(user.UserID, 1000001);
}

void TestLoginWindow::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("userID");
    QTest::newRow("id only") << QStringList{"1000001"} << int(lrAccepted) << 1000001;
    QTest::newRow("id and password") << QStringList{"1000002", "lozinka"} << int(lrAccepted) << 1000002;
    QTest::newRow("wrong password") << QStringList{"1000002", "x"} << int(lrWrongPassword) << 0;
    QTest::newRow("missing password") << QStringList{"1000002"} << int(lrWrongPassword) << 0;
    QTest::newRow("not a number") << QStringList{"Ana"} << int(lrNoUser) << 0;
    QTest::newRow("unknown user") << QStringList{"42", ""} << int(lrNoUser) << 0;
    QTest::newRow("ordinary user") << QStringList{"1000003"} << int(lrAccepted) << 1000003;
}

void TestLoginWindow::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, result);
    QFETCH(int, userID);
    TShowCounter counter;
    qApp->installEventFilter(&counter);
    TfrmLogin dlg;
    TOMXUser user;
    prepare(dlg, user, 1000001, args);
    QVERIFY(dlg.CommandLineMode());
    QCOMPARE(dlg.Execute(), result);
    qApp->removeEventFilter(&counter);
    QCOMPARE(counter.shows, 0);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(user.UserID, userID);
    QCOMPARE(userEvents(), result == lrAccepted ? 1 : 0);
}

void TestLoginWindow::threeArgumentsOpenTheWindow()
{
    TfrmLogin dlg;
    TOMXUser user;
    prepare(dlg, user, 1000001, {"1000002", "lozinka", "x"});
    QVERIFY(!dlg.CommandLineMode());
    bool seen = false;
    const int result = runWindow(dlg, [&] { seen = dlg.isVisible(); });
    QVERIFY(seen);
    QCOMPARE(result, int(lrCancelled));
}

void TestLoginWindow::passwordMask()
{
    TfrmLogin dlg;
    QCOMPARE(dlg.edtPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.edtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, dlg.edtPassword),
             int('+'));
}

void TestLoginWindow::passInput()
{
    {
        TfrmPassInput dlg;
        dlg.setWindowTitle(QStringLiteral("Unesi novu lozinku"));
        dlg.lbPass->setText(QStringLiteral("Unesi novu lozinku"));
        dlg.edtPass->setText(QStringLiteral("ab"));
        QString focused;
        QTimer::singleShot(0, &dlg, [&] {
            (void)QTest::qWaitFor([&] { return dlg.isActiveWindow(); }, 2000);
            focused = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString();
            QTest::keyClick(dlg.edtPass, Qt::Key_End);
            QTest::keyClicks(dlg.edtPass, QStringLiteral("c\"\\"));
            QTest::keyClick(dlg.edtPass, Qt::Key_Return);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QCOMPARE(focused, QStringLiteral("edtPass"));
        QCOMPARE(dlg.edtPass->text(), QStringLiteral("abc\"\\"));
        QCOMPARE(dlg.edtPass->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, dlg.edtPass),
                 int('+'));
    }
    {
        TfrmPassInput dlg;
        QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(dlg.btnCancel, Qt::LeftButton); });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    }
}

QTEST_MAIN(TestLoginWindow)
#include "tst_loginwindow.moc"
