// The communication monitor's rows, texts and statements on the real database.
#include "db/omxcDirQuery.h"
#include "login/omxcLogin.h"
#include "m4testdb.h"
#include "serverlink/omxcMonitor.h"

#include <QTest>
#include <cmath>

namespace {

// Thread IDs repeat across cars (thread 6 runs for cars 100 and 101), so a row is found only by
// the pair of thread and car. The pointer refers into the list passed in and is null when no row
// matches. It stays valid only while that list lives.
const TConnectionStatusRow *findThread(const QList<TConnectionStatusRow> &rows, int thread, int car)
{
    for (const TConnectionStatusRow &r : rows)
        if (r.ThreadID == thread && r.CarID == car)
            return &r;
    return nullptr;
}

// Looks up a user-status row by its connection ID with a linear search. Returns null when the
// connection is absent, which the tests rely on to check that a row was left out.
const TUserStatusRow *findConnection(const QList<TUserStatusRow> &rows, int id)
{
    for (const TUserStatusRow &r : rows)
        if (r.ID == id)
            return &r;
    return nullptr;
}

} // namespace

class TestMonitor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init();

    void connectionStatusRows();
    void durationUsesServerClock();
    void rowsWithoutValidValues_data();
    void rowsWithoutValidValues();
    void forceToClose();
    void deleteInvalid();
    void texts();
    void userStatus();
    void userStatusColours_data();
    void userStatusColours();
};

// M4TestDB::reset() runs before each test function, so every function starts from these same five
// systemgprs rows and the tests do not depend on each other's order.
void TestMonitor::init()
{
    M4TestDB::reset();
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (5, 'ana')");
    M4TestDB::exec("INSERT INTO cars (CarID, CarName) VALUES (100, 'Alfa'), (101, 'Beta')");
    // Each row covers one case. 5/0 is a thread with no car and no user that has been asked to
    // close ('Y'). 6/100 and 6/101 share a thread ID. 6/101 points at user 9, who is not in users,
    // and has a NULL flag. 7/100 has NULL start and byte counts and an empty address. 8/300 names
    // a car that is not in cars.
    M4TestDB::exec("INSERT INTO systemgprs (ThreadID, CarID, UserID, CarStatus, ThreadFrom, Downloaded, Uploaded, "
                   "ThreadIP, ThreadPort, ForceToClose) VALUES "
                   "(5, 0, 0, 1, '2024-05-01 10:00:00', 1536, 2048, '10.0.0.5', '4001', 'Y'), "
                   "(6, 100, 5, 20, '2024-05-01 11:00:00', 0, 1, '10.0.0.6', '4002', 'N'), "
                   "(6, 101, 9, 3, '2024-05-01 12:00:00', 1048576, 0, '10.0.0.7', '4003', NULL), "
                   "(7, 100, 5, 4, NULL, NULL, NULL, '', '', 'N'), "
                   "(8, 300, 5, 2, '2024-05-01 12:00:00', 0, 0, '10.0.0.8', '4004', 'N')");
}

void TestMonitor::connectionStatusRows()
{
    // All five rows come back, including those whose car or user is missing. A row is not dropped
    // just because its join finds nothing.
    const QList<TConnectionStatusRow> rows = LoadConnectionStatus(M4TestDB::conn());
    QCOMPARE(rows.size(), 5);

    const TConnectionStatusRow *notLogged = findThread(rows, 5, 0);
    QVERIFY(notLogged);
    // CarID 0 reads as "Not logged" and UserID 0 as "daemon". These are fixed texts, not names
    // from the cars or users tables.
    QCOMPARE(notLogged->Car, QStringLiteral("Not logged"));
    QCOMPARE(notLogged->User, QStringLiteral("daemon"));
    // A ForceToClose of 'Y' adds " [Disconnecting]" to the address. The row for 6/101, with a NULL
    // flag, below shows that only 'Y' does this.
    QCOMPARE(notLogged->IP, QStringLiteral("10.0.0.5 [Disconnecting]"));
    QCOMPARE(notLogged->Port, QStringLiteral("4001"));
    // Byte counts are shown in kilobytes: 1536 / 1024 = 1.5 and 2048 / 1024 = 2.0.
    QCOMPARE(notLogged->Downloaded, 1.5);
    QCOMPARE(notLogged->Uploaded, 2.0);
    QCOMPARE(notLogged->CarStatus, 1);
    QCOMPARE(DateTimeToSQL(notLogged->Start), QStringLiteral("2024-05-01 10:00:00"));

    const TConnectionStatusRow *alfa = findThread(rows, 6, 100);
    QCOMPARE(alfa->Car, QStringLiteral("Alfa"));
    QCOMPARE(alfa->User, QStringLiteral("ana"));
    QCOMPARE(alfa->IP, QStringLiteral("10.0.0.6"));
    QCOMPARE(alfa->CarStatus, 20);
    // A user who no longer exists shows no name; a flag that is not "Y" marks nothing.
    const TConnectionStatusRow *beta = findThread(rows, 6, 101);
    QCOMPARE(beta->User, QString());
    QCOMPARE(beta->IP, QStringLiteral("10.0.0.7"));
    // 1048576 bytes / 1024 = 1024 kb.
    QCOMPARE(beta->Downloaded, 1024.0);
    // Empty values read as 0.
    const TConnectionStatusRow *empty = findThread(rows, 7, 100);
    QCOMPARE(empty->Downloaded, 0.0);
    QVERIFY(empty->Start.isZero());
    // A vehicle that no longer exists shows no name.
    QCOMPARE(findThread(rows, 8, 300)->Car, QString());
}

// The duration must be measured against the database server's now(), not the client's clock.
// Reading the server's elapsed seconds just before and just after the load brackets the only
// values a server-clock duration can take.
void TestMonitor::durationUsesServerClock()
{
    const int before = M4TestDB::value("SELECT TIMESTAMPDIFF(SECOND, '2024-05-01 10:00:00', now())").toInt();
    const QList<TConnectionStatusRow> rows = LoadConnectionStatus(M4TestDB::conn());
    const int after = M4TestDB::value("SELECT TIMESTAMPDIFF(SECOND, '2024-05-01 10:00:00', now())").toInt();
    const qint64 seconds = findThread(rows, 5, 0)->Duration.totalSeconds();
    // The message prints the measured seconds if they fall outside the bracket.
    QVERIFY2(seconds >= before && seconds <= after, qPrintable(QString::number(seconds)));
}

// Each value is pasted into the INSERT as raw SQL, so dates carry their own quotes and one case
// can use a server expression such as now() + INTERVAL 1 DAY.
void TestMonitor::rowsWithoutValidValues_data()
{
    QTest::addColumn<QString>("threadFrom");     // as SQL
    QTest::addColumn<QString>("downloaded");     // as SQL
    QTest::addColumn<bool>("validDuration");
    QTest::addColumn<bool>("validDownloaded");
    QTest::newRow("valid") << "'2024-05-01 10:00:00'" << "2048" << true << true;
    QTest::newRow("no start") << "NULL" << "0" << false << true;
    // February 30 and the zero date can be stored only because the insert runs with
    // ALLOW_INVALID_DATES. The loader then has to cope with dates that do not exist.
    QTest::newRow("30 February") << "'2024-02-30 10:00:00'" << "0" << false << true;
    QTest::newRow("zero date") << "'0000-00-00 00:00:00'" << "0" << false << true;
    QTest::newRow("start after the server's clock") << "now() + INTERVAL 1 DAY" << "0" << false << true;
    // -2147483648 is the smallest 32-bit int. A negative count must come out as NaN rather than a
    // negative size, while the valid start still gives a duration.
    QTest::newRow("negative size") << "'2024-05-01 10:00:00'" << "-2147483648" << true << false;
}

// A thread without a valid start has no duration (not days since 1899); a negative byte
// count is no size.
void TestMonitor::rowsWithoutValidValues()
{
    QFETCH(QString, threadFrom);
    QFETCH(QString, downloaded);
    QFETCH(bool, validDuration);
    QFETCH(bool, validDownloaded);
    // Thread 9 on car 101 is not in the fixture, so findThread returns exactly the row inserted
    // here.
    M4TestDB::exec("SET STATEMENT sql_mode='ALLOW_INVALID_DATES' FOR INSERT INTO systemgprs (ThreadID, CarID, "
                   "ThreadFrom, Downloaded) VALUES (9, 101, " + threadFrom + ", " + downloaded + ")");
    const QList<TConnectionStatusRow> rows = LoadConnectionStatus(M4TestDB::conn());
    const TConnectionStatusRow *r = findThread(rows, 9, 101);
    QVERIFY(r);
    QCOMPARE(r->Duration.isValid(), validDuration);
    QCOMPARE(std::isnan(r->Downloaded), !validDownloaded);
}

void TestMonitor::forceToClose()
{
    // The car comes before the thread: this closes thread 6 on car 100, not car 6.
    ForceToClose(M4TestDB::conn(), 100, 6);
    // IFNULL is needed because CONCAT with a NULL gives NULL and GROUP_CONCAT would skip that row.
    // Here 6/101 shows as "-", which proves its NULL flag was left alone while only 6/100 became
    // Y.
    QCOMPARE(M4TestDB::value("SELECT GROUP_CONCAT(CONCAT(ThreadID, '/', CarID, '=', IFNULL(ForceToClose, '-')) "
                             "ORDER BY ThreadID, CarID) FROM systemgprs"),
             QStringLiteral("5/0=Y,6/100=Y,6/101=-,7/100=N,8/300=N"));
    const QList<TConnectionStatusRow> rows = LoadConnectionStatus(M4TestDB::conn());
    QCOMPARE(findThread(rows, 6, 100)->IP, QStringLiteral("10.0.0.6 [Disconnecting]"));
    QCOMPARE(findThread(rows, 6, 101)->IP, QStringLiteral("10.0.0.7"));
}

void TestMonitor::deleteInvalid()
{
    // The same car-then-thread order as ForceToClose. Only the 6/100 row goes, and 6/101 on the
    // same thread stays.
    DeleteInvalidThread(M4TestDB::conn(), 100, 6);
    QCOMPARE(M4TestDB::value("SELECT GROUP_CONCAT(CONCAT(ThreadID, '/', CarID) ORDER BY ThreadID, CarID) FROM systemgprs"),
             QStringLiteral("5/0,6/101,7/100,8/300"));
    // A row that is gone already: nothing happens, no error.
    DeleteInvalidThread(M4TestDB::conn(), 100, 6);
    // After the repeated delete, four rows remain, the same as after the first one.
    QCOMPARE(LoadConnectionStatus(M4TestDB::conn()).size(), 4);
}

void TestMonitor::texts()
{
    QCOMPARE(ForceToCloseQuestion(6, "Alfa"), QStringLiteral("Slanje zahtjeva za odspajanje niti 6 vozila Alfa. Nastaviti?"));
    QCOMPARE(DeleteInvalidQuestion(6, "Not logged"), QStringLiteral("Brisanje ne aktivne niti 6 vozila Not logged?. Nastaviti"));
    // The IDs are written straight into the statement text. The WHERE clause names CarID before
    // ThreadID, matching the argument order.
    QCOMPARE(ForceToCloseSQL(100, 6), QStringLiteral("UPDATE systemgprs SET ForceToClose=\"Y\" WHERE CarID=100 AND ThreadID=6"));
    QCOMPARE(DeleteInvalidSQL(100, 6), QStringLiteral("DELETE FROM systemgprs WHERE CarID=100 AND ThreadID=6"));
    // The LEFT JOINs keep rows with a missing car or user, and those rows get empty names. The
    // server's now(), read as CurrentTime, is what durationUsesServerClock depends on.
    QCOMPARE(ConnectionStatusSQL(),
             QStringLiteral("SELECT A.*, B.CarName, now() as CurrentTime, C.UserName FROM systemgprs AS A "
                            "LEFT JOIN cars AS B ON A.CarID=B.CarID LEFT JOIN users AS C ON A.UserID=C.UserID"));
}

// Four real connections play four roles. "own" has a systemcall row with a known user. "other" has
// no systemcall row. "registered" has a row for an unknown user. "foreign" is connected to a
// different database.
void TestMonitor::userStatus()
{
    TZConnection *own = M4TestDB::conn();
    const int ownID = GetConnectionID(own);
    // These connection objects are kept in variables so the server connections stay open until
    // LoadUserStatus has run.
    auto other = M4TestDB::newConnection();
    const int otherID = GetConnectionID(other.get());
    auto registered = M4TestDB::newConnection();
    const int registeredID = GetConnectionID(registered.get());
    // A client of another database on the same server.
    const QString otherDB = M4TestDB::databaseName() + QStringLiteral("_x");
    // The "_x" database exists only so that one live client sits on the same server but outside
    // the test database.
    M4TestDB::exec("CREATE DATABASE IF NOT EXISTS `" + otherDB + "`");
    auto foreign = M4TestDB::newConnection();
    TOMXDirQuery use(foreign.get());
    use.SQL = "USE `" + otherDB + "`";
    use.ExecSQL();
    const int foreignID = GetConnectionID(foreign.get());

    // The OperationTime values are NULL for the registered and foreign rows, so neither has a last
    // command. UserID 77 is not in users.
    M4TestDB::exec(QStringLiteral("INSERT INTO systemcall (ConnectionID, UserID, OperationTime, OperationID) VALUES "
                                  "(%1, 5, '2024-05-01 10:20:30', 33), (%2, 77, NULL, 0), (%3, 5, NULL, 16)")
                       .arg(ownID).arg(registeredID).arg(foreignID));

    const QList<TUserStatusRow> rows = LoadUserStatus(own);
    // The extra database is dropped right after loading, so it does not remain on the server.
    M4TestDB::exec("DROP DATABASE `" + otherDB + "`");

    const TUserStatusRow *mine = findConnection(rows, ownID);
    QVERIFY(mine);
    QCOMPARE(mine->User, QStringLiteral("ana"));
    QVERIFY(mine->Registered);
    QVERIFY(mine->HasLastCommand);
    QCOMPARE(DateTimeToSQL(mine->LastCommandTime), QStringLiteral("2024-05-01 10:20:30"));
    QCOMPARE(mine->Command, 33);
    QVERIFY(!mine->Host.isEmpty());

    const TUserStatusRow *daemon = findConnection(rows, otherID);
    QVERIFY(daemon);
    QCOMPARE(daemon->User, QStringLiteral("daemon"));
    QVERIFY(!daemon->Registered);
    QVERIFY(!daemon->HasLastCommand);
    // "other" was opened moments ago, so its inactivity is under one day.
    QVERIFY(daemon->Inactive.days() >= 0 && daemon->Inactive.days() < 1);

    // Registered under a user who no longer exists, no operation yet.
    const TUserStatusRow *unknown = findConnection(rows, registeredID);
    QVERIFY(unknown);
    QVERIFY(unknown->Registered);
    QCOMPARE(unknown->User, QString());
    QVERIFY(!unknown->HasLastCommand);

    // The foreign client is on the same server but must not be listed. The loop below checks that
    // only the three connections to this database appear.
    QVERIFY(!findConnection(rows, foreignID));
    for (const TUserStatusRow &r : rows)
        QVERIFY(r.ID == ownID || r.ID == otherID || r.ID == registeredID);

    // An explicit database name other than the connection's.
    QVERIFY(LoadUserStatus(own, QStringLiteral("no_such_database")).isEmpty());
}

// The console's own connection ID is 42 in every case (the third argument of UserStatusRowColor).
void TestMonitor::userStatusColours_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QColor>("colour");
    const QColor yellow(255, 255, 0), silver(192, 192, 192);
    // The own connection is yellow whatever its host.
    QTest::newRow("own, remote") << 42 << "10.0.0.9:51234" << yellow;
    QTest::newRow("own, local socket") << 42 << "localhost" << yellow;
    QTest::newRow("other, local socket") << 43 << "localhost" << silver;
    // A host of exactly "localhost" means a local-socket client, and the match ignores case.
    QTest::newRow("other, LocalHost") << 43 << "LocalHost" << silver;
    // A host with a port, such as "localhost:5123", came over TCP. It gets an invalid QColor, so
    // the cell keeps its normal background, the same as a remote host.
    QTest::newRow("other, localhost over tcp") << 43 << "localhost:5123" << QColor();
    QTest::newRow("other, remote") << 43 << "10.0.0.9:51234" << QColor();
}

void TestMonitor::userStatusColours()
{
    QFETCH(int, id);
    QFETCH(QString, host);
    QFETCH(QColor, colour);
    QCOMPARE(UserStatusRowColor(id, host, 42), colour);
}

QTEST_GUILESS_MAIN(TestMonitor)
#include "tst_monitor.moc"
