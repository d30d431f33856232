// A console left running while its database server restarts: the lists come back, and
// both "Exit" and a termination request close it the orderly way.
#include "app/vsk45Admin.h"
#include "console/omxcConsoleContext.h"
#include "login/omxcLogin.h"
#include "m4testdb.h"
#include "platform/gridview.h"
#include "platform/prompt.h"
#include "settings/DBSettings.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TestServerRestart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { SetPrompt(nullptr); }
    void init();
    void cleanup();
    void consoleOutlivesARestart_data();
    void consoleOutlivesARestart();

private:
    bool restartServer();
    TScriptedPrompt m_prompt;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TConsoleContext> m_context;
};

void TestServerRestart::initTestCase()
{
    SetPrompt(&m_prompt);
    if (qEnvironmentVariableIsEmpty("M4_TEST_SOCKET"))
        QSKIP("the test server's folder is not known (M4_TEST_SOCKET)");
    M4TestDB::conn();
}

void TestServerRestart::init()
{
    m_prompt = TScriptedPrompt();
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("MARIVEL4_DATA_DIR", m_dir->path().toUtf8());
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO users (UserID, UserName, IsAdmin, UserPassword) VALUES "
                                  "(1000001, 'Admin', 'Y', ''), (1000002, 'Ivo', 'N', '')"));
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (1000100, 'ZG 1-AB')"));
}

void TestServerRestart::cleanup()
{
    m_context.reset();
    qunsetenv("MARIVEL4_DATA_DIR");
}

// Stops and starts the test's own server with the project's database script.
bool TestServerRestart::restartServer()
{
    const QString dir = QFileInfo(qEnvironmentVariable("M4_TEST_SOCKET")).absolutePath();
    const QString script = QStringLiteral(M4_SOURCE_DIR "/scripts/db");
    for (const QStringList &args : {QStringList{QStringLiteral("stop"), dir},
                                    QStringList{QStringLiteral("start"), dir, qEnvironmentVariable("M4_TEST_PORT")}}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral("bash"), QStringList{script} + args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return false;
    }
    return true;
}

void TestServerRestart::consoleOutlivesARestart_data()
{
    QTest::addColumn<bool>("terminate");
    QTest::newRow("exit") << false;
    QTest::newRow("termination request") << true;
}

void TestServerRestart::consoleOutlivesARestart()
{
    QFETCH(bool, terminate);
    m_context = std::make_unique<TConsoleContext>();
    TfrmAdmin frm(*m_context);
    M4TestDB::configure(*m_context->connection(), M4TestDB::databaseName());
    frm.setCommandLine({QStringLiteral("1000001")});
    QVERIFY(frm.Connect() && frm.Login() && frm.FormInit());
    frm.show();
    auto *users = frm.findChild<TGridView *>(QStringLiteral("cxUsersView"));
    auto *cars = frm.findChild<TGridView *>(QStringLiteral("cxCarsView"));
    QCOMPARE(users->model()->recordCount(), 2);

    QVERIFY(restartServer());
    // The test's own connection reads again first (a read reconnects by itself).
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM users")), QStringLiteral("2"));
    M4TestDB::exec(QStringLiteral("INSERT INTO users (UserID, UserName) VALUES (1000003, 'Ana')"));

    frm.action(QStringLiteral("acRefreshUsers"))->trigger();
    frm.action(QStringLiteral("acRefreshCars"))->trigger();
    QCOMPARE(users->model()->recordCount(), 3);
    QCOMPARE(cars->model()->recordCount(), 1);
    QVERIFY2(m_prompt.shown.isEmpty(), qPrintable(m_prompt.texts().join(QLatin1Char('\n'))));
    // A restarted server counts its connections from 1 again, so the new number may equal
    // the old one: what counts is that the console took the number of its new link.
    QVERIFY(m_context->connection()->ReconnectCount() > 0);
    QTRY_COMPARE(m_context->connectionID(), int(m_context->connection()->ConnectionNumber()));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(ConnectionID) FROM systemcall")),
             QString::number(m_context->connectionID()));

    // Once more, now while the console is idle, and close.
    QVERIFY(restartServer());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM users")), QStringLiteral("3"));
    if (terminate)
        frm.requestTermination();
    else
        frm.action(QStringLiteral("dxBarButton11"))->trigger();
    QVERIFY(!frm.isRunning());
    QVERIFY2(m_prompt.shown.isEmpty(), qPrintable(m_prompt.texts().join(QLatin1Char('\n'))));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall")), QStringLiteral("0"));
    QCOMPARE(ReadLastUserID(m_dir->path()), 1000001);
}

QTEST_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
