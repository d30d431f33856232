// The built program as a process: unattended log-in, refusals, orderly close on signals,
// and the single-instance hand-over between two copies.
#include "app/omxcSingleInstance.h"
#include "app/vsk45Admin.h"
#include "m4testdb.h"
#include "settings/DBSettings.h"
#include "settings/IniFile.h"

#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

// Runs the built program as child processes against the test database and checks the results
// through the tables `systemcall` and `userevents`, the files in the data folder, the exit status
// and the standard error output.
class TestProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unattendedLoginClosesOnSignal_data();
    void unattendedLoginClosesOnSignal();
    void refusedLogins_data();
    void refusedLogins();
    void secondStartHandsOverAndEnds();
    void secondStartTellsTheRunningCopy();
    void socketOfAKilledCopyDoesNotBlock();
    void simultaneousStartsLeaveOneCopy();
    void lockHolderThatDoesNotAnswerEndsTheStart();

private:
    // Unlike `start`, this does not wait for the process to begin, so
    // `simultaneousStartsLeaveOneCopy` can have two copies under way before either is waited on.
    QProcess *launch(const QStringList &args);
    // Waits up to 10 s for the process to begin. A failure only logs a warning, so the test's own
    // checks report it.
    QProcess *start(const QStringList &args);
    // Polls until the number of `systemcall` rows equals `count`, for up to 30 s. The match must
    // be exact, so a surplus row keeps it waiting until it times out.
    bool waitForRegistrations(int count);
    int count(const QString &table)
    {
        // The table name goes straight into the query text, so callers pass fixed table names.
        return M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
    QString m_program;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::vector<std::unique_ptr<QProcess>> m_running;     // owned here, so cleanup never sees a freed process
};

void TestProcess::initTestCase()
{
    // `init` writes this port into the program's `veskdb.ini`. Without it the child copies would
    // have no server to reach.
    if (qEnvironmentVariableIsEmpty("M4_TEST_PORT"))
        QSKIP("The program reaches the test server over TCP: set M4_TEST_PORT");
    m_program = qEnvironmentVariable("M4_ADMIN_EXE");
    const QDir here(QCoreApplication::applicationDirPath());
    // The first executable candidate wins, because later ones are tried only while `m_program` is
    // still empty. `M4_ADMIN_EXE` takes priority over all of them.
    for (const char *candidate : {"../src/vesk45admin", "vesk45admin", "../vesk45admin"}) {
        if (m_program.isEmpty() && QFileInfo(here.filePath(QLatin1String(candidate))).isExecutable())
            m_program = here.filePath(QLatin1String(candidate));
    }
    QVERIFY2(!m_program.isEmpty(), "vesk45admin not found: build the vesk45admin target (or set M4_ADMIN_EXE)");
}

void TestProcess::init()
{
    // Three users: `Admin` is an administrator with an empty password, `Ivo` is not an
    // administrator, and `Ana` is an administrator whose password is `tajna`.
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO users (UserID, UserName, IsAdmin, UserPassword) VALUES "
        "(1000001, 'Admin', 'Y', ''), (1000002, 'Ivo', 'N', ''), (1000004, 'Ana', 'Y', Password('tajna'))"));
    // Fresh folders for each test, so ini files, the lock and the socket of one test never reach
    // the next.
    m_data = std::make_unique<QTemporaryDir>();
    m_tmp = std::make_unique<QTemporaryDir>();
    TIniFile ini(m_data->filePath(QStringLiteral("veskdb.ini")));
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Host"),
                    qEnvironmentVariable("M4_TEST_HOST", QStringLiteral("127.0.0.1")));
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Port"), qEnvironmentVariable("M4_TEST_PORT"));
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Database"), M4TestDB::databaseName());
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("User"), qEnvironmentVariable("M4_TEST_USER", QStringLiteral("root")));
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Password"), qEnvironmentVariable("M4_TEST_PASSWORD"));
}

void TestProcess::cleanup()
{
    // Kills any child that is still running and gives it 5 s to end. Clearing the vector then
    // destroys the `QProcess` objects.
    for (const auto &p : m_running) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    m_running.clear();
    // Some tests set `TMPDIR` in this process so that their own `TSingleInstance` uses the
    // children's socket folder. It is unset here so it does not leak into the next test.
    qunsetenv("TMPDIR");
}

QProcess *TestProcess::start(const QStringList &args)
{
    QProcess *p = launch(args);
    if (!p->waitForStarted(10000))
        qWarning("%s did not start", qPrintable(m_program));
    return p;
}

QProcess *TestProcess::launch(const QStringList &args)
{
    // The vector holds `unique_ptr`s, so this raw pointer stays valid even when the vector
    // reallocates, until `cleanup` clears it.
    auto *p = m_running.emplace_back(std::make_unique<QProcess>()).get();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MARIVEL4_DATA_DIR"), m_data->path());
    env.insert(QStringLiteral("TMPDIR"), m_tmp->path());        // the single-instance socket lives here
    // The program shows windows and message boxes. The offscreen platform lets it do so without a
    // display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->start(m_program, args);
    return p;
}

bool TestProcess::waitForRegistrations(int expected)
{
    return QTest::qWaitFor([&] { return count(QStringLiteral("systemcall")) == expected; }, 30000);
}

void TestProcess::unattendedLoginClosesOnSignal_data()
{
    QTest::addColumn<int>("signal");
    // Both signals must lead to the same orderly close: exit code 0, registration removed and
    // logout written.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestProcess::unattendedLoginClosesOnSignal()
{
    QFETCH(int, signal);
    // With only a user number and no password, the program logs in unattended as `Admin`, whose
    // password is empty.
    auto p = start({QStringLiteral("1000001")});
    QVERIFY(waitForRegistrations(1));
    // The connection number the program registered. Its login event must carry the same number.
    const QString cid = M4TestDB::value(QStringLiteral("SELECT ConnectionID FROM systemcall"));
    QCOMPARE(count(QStringLiteral("userevents")), 1);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT ConnectionID FROM userevents")), cid);
    // A row of an earlier run with the same connection number, and a sentinel on ours.
    M4TestDB::exec(QStringLiteral("UPDATE userevents SET UserLogout='2000-01-01 00:00:00'"));
    M4TestDB::exec(QStringLiteral("INSERT INTO userevents SET UserID=1000001, ConnectionID=%1, "
                                  "UserLogin='2019-05-05 10:00:00', UserLogout='2019-05-05 10:00:00'").arg(cid));

    ::kill(pid_t(p->processId()), signal);
    QVERIFY(p->waitForFinished(30000));
    // A normal exit with code 0 shows the signal was caught and handled, not left to end the
    // process.
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(count(QStringLiteral("systemcall")), 0);
    // The program must overwrite the sentinel logout on this run's row. The 2019 row with the same
    // connection number must keep its logout, so the close does not go by `ConnectionID` alone.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM userevents WHERE UserLogout='2000-01-01 00:00:00'")),
             QStringLiteral("0"));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin='2019-05-05 10:00:00'")),
             QStringLiteral("2019-05-05 10:00:00"));
    // An orderly close also stores the last user in the data folder and writes `Admin/Refresh` to
    // `veskadmin.ini`.
    QCOMPARE(ReadLastUserID(m_data->path()), 1000001);
    QVERIFY(TIniFile(m_data->filePath(QStringLiteral("veskadmin.ini"))).ValueExists(QStringLiteral("Admin"),
                                                                                    QStringLiteral("Refresh")));
}

void TestProcess::refusedLogins_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("userEvents");
    // A non-administrator still leaves one login event. The wrong password differs from `tajna`
    // only in case. A name instead of a number gets the non-existent-user message.
    QTest::newRow("not an administrator") << QStringList{"1000002"} << "Korisnik nema administratorske privilegije" << 1;
    QTest::newRow("wrong password") << QStringList{"1000004", "Tajna"} << "Kriva lozinka" << 0;
    QTest::newRow("not a number") << QStringList{"Ana"} << "Korisnik ne postoji" << 0;
}

void TestProcess::refusedLogins()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(int, userEvents);
    auto p = start(args);
    QByteArray err;
    // `readAllStandardError` drains the buffer, so output is gathered across polls. The wait also
    // ends if the process stops, so the next check can print what it wrote.
    QVERIFY(QTest::qWaitFor([&] {
        err += p->readAllStandardError();
        return err.contains(message.toUtf8()) || p->state() == QProcess::NotRunning;
    }, 30000));
    QVERIFY2(err.contains(message.toUtf8()), err.constData());
    // The message box waits for its OK; a termination request answers it.
    ::kill(pid_t(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(30000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    // Exit code 1 marks the refusal, in contrast to the 0 of an orderly close.
    QCOMPARE(p->exitCode(), 1);
    QCOMPARE(count(QStringLiteral("userevents")), userEvents);
    // The refused administrator check leaves a row whose logout equals its login.
    if (userEvents)
        QCOMPARE(M4TestDB::value(QStringLiteral("SELECT UserLogout=UserLogin FROM userevents")), QStringLiteral("1"));
    QCOMPARE(count(QStringLiteral("systemcall")), 0);
    // A refusal writes neither ini file to the data folder.
    QVERIFY(!QFile::exists(m_data->filePath(QStringLiteral("veskuser.ini"))));
    QVERIFY(!QFile::exists(m_data->filePath(QStringLiteral("veskadmin.ini"))));
}

void TestProcess::secondStartHandsOverAndEnds()
{
    auto first = start({QStringLiteral("1000001")});
    QVERIFY(waitForRegistrations(1));
    auto second = start({QStringLiteral("1000004"), QStringLiteral("tajna")});
    // The second copy, started for another user, hands over to the first and ends on its own with
    // code 0.
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    // Still one login and one registration: the second copy logged nobody in, and the last user
    // stays the first copy's.
    QCOMPARE(count(QStringLiteral("userevents")), 1);
    QCOMPARE(count(QStringLiteral("systemcall")), 1);

    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitCode(), 0);
    QCOMPARE(ReadLastUserID(m_data->path()), 1000001);
}

void TestProcess::secondStartTellsTheRunningCopy()
{
    // `TSingleInstance` in this process must look in the same folder that `launch` gives the child
    // as `TMPDIR`.
    qputenv("TMPDIR", m_tmp->path().toUtf8());
    // The test itself plays the running copy by listening on the single-instance socket.
    TSingleInstance running(TfrmAdmin::Title());
    QVERIFY(running.Listen());
    QSignalSpy shown(&running, &TSingleInstance::showRequested);
    auto second = start({QStringLiteral("1000001")});
    // Waiting with `qWaitFor` keeps this process's event loop running, so `running` can accept the
    // child's connection and emit `showRequested`.
    QVERIFY(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE(shown.count(), 1);
    // It ended before doing anything else.
    QCOMPARE(count(QStringLiteral("userevents")), 0);
    QVERIFY(!QFile::exists(m_data->filePath(QStringLiteral("veskadmin.ini"))));
}

void TestProcess::socketOfAKilledCopyDoesNotBlock()
{
    auto killed = start({QStringLiteral("1000001")});
    QVERIFY(waitForRegistrations(1));
    killed->kill();
    QVERIFY(killed->waitForFinished(10000));
    // The `System` filter lists socket files. After a kill the old socket is still in the folder.
    QVERIFY(!QDir(m_tmp->path()).entryList(QDir::System | QDir::NoDotAndDotDot).isEmpty());
    qputenv("TMPDIR", m_tmp->path().toUtf8());
    // Built after `TMPDIR` is set, so its lock path points into `m_tmp`.
    QVERIFY(QFile::exists(TSingleInstance(TfrmAdmin::Title()).lockPath()));     // its lock stays behind too

    auto next = start({QStringLiteral("1000001")});
    QVERIFY(waitForRegistrations(2));     // the killed copy's row stays behind
    ::kill(pid_t(next->processId()), SIGTERM);
    QVERIFY(next->waitForFinished(30000));
    QCOMPARE(next->exitCode(), 0);
    // The new copy removed only its own registration, leaving the killed copy's row.
    QCOMPARE(count(QStringLiteral("systemcall")), 1);
}

void TestProcess::simultaneousStartsLeaveOneCopy()
{
    qputenv("TMPDIR", m_tmp->path().toUtf8());
    // Used only to read the lock's path and owner. It never listens.
    const TSingleInstance probe(TfrmAdmin::Title());
    // Eight rounds give the race between two near-simultaneous starts several chances to go either
    // way.
    for (int round = 1; round <= 8; ++round) {
        // Both are under way before either is waited for.
        QProcess *pair[2] = {launch({QStringLiteral("1000001")}),
                             launch({QStringLiteral("1000004"), QStringLiteral("tajna")})};
        for (QProcess *p : pair)
            QVERIFY(p->waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] {
            return pair[0]->state() == QProcess::NotRunning || pair[1]->state() == QProcess::NotRunning;
        }, 30000));
        QVERIFY(waitForRegistrations(1));
        // The copy that ended first is the one that handed over. If `pair[0]` is still running,
        // `ended` is 1 and `pair[0]` is the survivor.
        const int ended = pair[0]->state() == QProcess::NotRunning ? 0 : 1;
        QProcess *second = pair[ended];
        QProcess *first = pair[1 - ended];
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QVERIFY2(second->exitCode() == 0, second->readAllStandardError().constData());
        QCOMPARE(first->state(), QProcess::Running);
        // The lock belongs to the copy that stayed.
        QCOMPARE(probe.lockOwner(), first->processId());
        QCOMPARE(count(QStringLiteral("systemcall")), 1);
        // Login events are not removed on close, so each round adds exactly one: after round 3
        // there are 3 rows, none from the copy that handed over.
        QCOMPARE(count(QStringLiteral("userevents")), round);

        ::kill(pid_t(first->processId()), SIGTERM);
        QVERIFY(first->waitForFinished(30000));
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(count(QStringLiteral("systemcall")), 0);
        // An orderly close removes the lock file.
        QVERIFY(!QFile::exists(probe.lockPath()));
    }
}

void TestProcess::lockHolderThatDoesNotAnswerEndsTheStart()
{
    qputenv("TMPDIR", m_tmp->path().toUtf8());
    // The test takes the lock but opens no socket, so the started copy finds a lock holder that
    // never answers.
    QLockFile held(TSingleInstance(TfrmAdmin::Title()).lockPath());
    QVERIFY(held.tryLock());
    auto p = start({QStringLiteral("1000001")});
    QByteArray err;
    QVERIFY(QTest::qWaitFor([&] {
        err += p->readAllStandardError();
        return err.contains("ne odaziva") || p->state() == QProcess::NotRunning;
    }, 30000));
    // The message names the lock owner's process id, which here is this test process.
    QVERIFY2(err.contains(QString::number(QCoreApplication::applicationPid()).toUtf8()), err.constData());
    // Its message box waits for OK; a termination request answers it.
    ::kill(pid_t(p->processId()), SIGTERM);
    QVERIFY(p->waitForFinished(30000));
    // Reads whatever stderr output arrived after the last poll.
    err += p->readAllStandardError();
    QVERIFY2(err.contains("Marivel 4 Administrator je već pokrenut, ali se ne odaziva."), err.constData());
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 1);
    // The refused start did not take or break the lock.
    QVERIFY(held.isLocked());
    QCOMPARE(count(QStringLiteral("userevents")), 0);
    QVERIFY(QDir(m_tmp->path()).entryList(QDir::System | QDir::NoDotAndDotDot).isEmpty());     // no socket
    QVERIFY(!QFile::exists(m_data->filePath(QStringLiteral("veskadmin.ini"))));
}

QTEST_MAIN(TestProcess)
#include "tst_process.moc"
