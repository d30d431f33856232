// The query object, escaping against the client library, binary round trips, NewID,
// the session's sql_mode, failed statements in the log and an unreachable server, on
// the private test server.
#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"
#include "m4testdb.h"
#include "m4testlog.h"

#include <QBuffer>
#include <QDir>
#include <QTest>
#include <QThread>
#include <mysql.h>

// Exercises TOMXDirQuery, the escaping helpers, NewID and ReleaseID, and connection loss against
// the test server; tests that kill or reconfigure a connection open their own so the shared one
// stays usable.
class TestDirQuery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    // Resetting before each test means every test starts without rows left by the one before.
    void init() { M4TestDB::reset(); }

    void readsWalkEveryRowOnce();
    void valuesOutsideAResultAreEmpty();
    void streamedReadHandsOverEachRow();
    void streamedReadBrokenMidwayFails();
    void openSwallowsErrorsExecRaises();
    void failuresAreLoggedWithoutStatementText_data();
    void failuresAreLoggedWithoutStatementText();
    void execOnUnconnectedRaises();
    void escapeAgreesWithClientLibrary();
    void everyByteRoundTripsThroughBlob();
    void textRoundTripsUtf8();
    void sessionKeepsDoubleQuotesAndBackslashes();
    void newIdRanges_data();
    void newIdRanges();
    void newIdSkipsLockedCandidate();
    void newIdFullRangeRaises();
    void newIdParallelClients();
    void lostConnectionNeverCrashes_data();
    void lostConnectionNeverCrashes();
    void storedDateTimes_data();
    void storedDateTimes();
};

void TestDirQuery::readsWalkEveryRowOnce()
{
    // The third row's name is NULL, which the query reads back as an empty string.
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (1,\"a\"),(2,\"b\"),(3,NULL)");
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = "SELECT UserID, UserName FROM users ORDER BY UserID";
    q.Open();
    QVERIFY(q.Active);
    QCOMPARE(q.RecordCount, 3);
    QStringList seen;
    // Next advances one row per step; RecordCount bounds the walk.
    for (int i = 0; i < q.RecordCount; ++i) {
        seen << q.FieldByName("UserID") + ":" + q.FieldByIndex(1);
        q.Next();
    }
    QCOMPARE(seen, QStringList({"1:a", "2:b", "3:"}));
    // Next on the last row stays there; First goes back.
    q.Next();
    QCOMPARE(q.FieldByIndex(0), QStringLiteral("3"));
    q.First();
    QCOMPARE(q.FieldByName("username"), QStringLiteral("a"));   // names are case-insensitive
    // An unknown column name or an index past the last column yields an empty string rather than
    // an error.
    QCOMPARE(q.FieldByName("NoSuchColumn"), QString());
    QCOMPARE(q.FieldByIndex(7), QString());
    // ExecSQL zeroes RecordCount; the old rows can no longer be read.
    q.SQL = "UPDATE users SET UserName=\"x\" WHERE UserID=\"2\"";
    q.ExecSQL();
    QCOMPARE(q.RecordCount, 0);
    QCOMPARE(q.FieldByIndex(0), QString());
    // The UPDATE changed one row, and RowsAffected reports it even though RecordCount was zeroed.
    QCOMPARE(q.RowsAffected(), qulonglong(1));
}

void TestDirQuery::streamedReadHandsOverEachRow()
{
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (1,\"a\"),(2,\"\"),(3,NULL)");
    TOMXDirQuery q(M4TestDB::conn());
    QStringList seen;
    // The callback receives a field array and a length array per row; a NULL field arrives as a
    // null pointer, while an empty string is a non-null pointer of length 0, which is why row 2
    // reads as empty and row 3 as NULL.
    auto collect = [&seen](const char *const *f, const unsigned long *len) {
        seen << QString::fromUtf8(f[0], qsizetype(len[0])) + QLatin1Char(':')
                    + (f[1] ? QString::fromUtf8(f[1], qsizetype(len[1])) : QStringLiteral("NULL"));
    };
    q.SQL = "SELECT UserID, UserName FROM users ORDER BY UserID";
    QVERIFY(q.OpenStreamed(collect));
    QVERIFY(!q.Failed());
    QCOMPARE(seen, QStringList({"1:a", "2:", "3:NULL"}));
    // Nothing is held afterwards, and the connection takes the next statement.
    QVERIFY(!q.Active);
    QCOMPARE(q.RecordCount, 0);
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM users"), QStringLiteral("3"));

    seen.clear();
    M4LogCapture log;
    q.SQL = "SELECT NoSuchColumn FROM users";
    QVERIFY(!q.OpenStreamed(collect));
    QVERIFY(q.Failed());
    // 1054 is the server's unknown-column error; the callback never ran and a warning was logged.
    QCOMPARE(q.LastErrorCode(), 1054u);
    QVERIFY(seen.isEmpty());
    QVERIFY(!log.warnings().filter("read failed").isEmpty());

    // With no connection at all, OpenStreamed returns false and marks the query failed.
    TOMXDirQuery unconnected(nullptr);
    unconnected.SQL = "SELECT 1";
    QVERIFY(!unconnected.OpenStreamed(collect));
    QVERIFY(unconnected.Failed());
}

void TestDirQuery::streamedReadBrokenMidwayFails()
{
    // A separate connection, so killing it leaves the shared one untouched.
    auto victim = M4TestDB::newConnection();
    TOMXDirQuery q(victim.get());
    q.SQL = "SELECT seq, REPEAT(\"x\", 100) FROM seq_1_to_2000000";
    qint64 rows = 0;
    bool killed = false;
    M4LogCapture log;
    // The callback kills the connection at the 1000th row, while the server is still sending a
    // result of two million rows.
    const bool read = q.OpenStreamed([&](const char *const *, const unsigned long *) {
        if (++rows == 1000)
            killed = M4TestDB::killConnection(victim.get());
    });
    QVERIFY(killed);
    QVERIFY(!read);
    QVERIFY(q.Failed());
    QVERIFY(rows < 2000000);
    // The read stops short of the full result, reports failure and leaves the connection marked as
    // lost.
    QVERIFY(victim->Lost());
    // The next statement connects again.
    q.SQL = "SELECT 7";
    q.Open();
    QVERIFY(!q.Failed());
    QCOMPARE(q.FieldByIndex(0), QStringLiteral("7"));
    // The next Open reconnects exactly once and then succeeds.
    QCOMPARE(victim->ReconnectCount(), 1);
}

void TestDirQuery::valuesOutsideAResultAreEmpty()
{
    TOMXDirQuery q(M4TestDB::conn());
    // Reading, Next and First before any Open are harmless and yield empty values.
    QCOMPARE(q.FieldByName("UserID"), QString());   // never opened
    q.Next();
    q.First();
    q.SQL = "SELECT UserID FROM users";
    q.Open();
    QVERIFY(q.Active);
    // An empty result still makes the query active, with RecordCount 0 and empty field values.
    QCOMPARE(q.RecordCount, 0);
    QCOMPARE(q.FieldByName("UserID"), QString());
    q.Close();
    QVERIFY(!q.Active);
    QCOMPARE(q.FieldByIndex(0), QString());
}

void TestDirQuery::openSwallowsErrorsExecRaises()
{
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = "SELECT * FROM no_such_table";
    // Open on a bad statement raises nothing and leaves the query inactive with no rows.
    q.Open();
    QVERIFY(!q.Active);
    QCOMPARE(q.RecordCount, 0);
    q.SQL = "INSERT INTO no_such_table VALUES (1)";
    try {
        q.ExecSQL();
        QFAIL("ExecSQL did not raise");
    } catch (const EDatabaseError &e) {
        // ExecSQL raises EDatabaseError, and its message names the missing table.
        QVERIFY2(e.message().contains("no_such_table"), qPrintable(e.message()));
    }
    // ExecuteSQL ignores the same error.
    ExecuteSQL(M4TestDB::conn(), "INSERT INTO no_such_table VALUES (1)");
    // The connection is still usable afterwards.
    q.SQL = "SELECT 1";
    q.Open();
    QCOMPARE(q.FieldByIndex(0), QStringLiteral("1"));
}

void TestDirQuery::failuresAreLoggedWithoutStatementText_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("kept");   // part of the server's text that stays
    // Each row places this value in the statement; kept is a piece of the server's message that
    // must remain in the log line.
    const QString secret = QStringLiteral("s3cr3t-Pa55word");
    QTest::newRow("syntax error quoting the statement")
        << "open" << "SELECT * FROM users WHERE WHERE UserPassword=PASSWORD(\"" + secret + "\")" << 1064u << "SQL syntax";
    QTest::newRow("missing table")
        << "open" << "SELECT * FROM no_such_table WHERE UserPassword=\"" + secret + "\"" << 1146u << "no_such_table";
    QTest::newRow("value repeated in the error")
        << "exec" << "INSERT INTO users (UserID, UserName) VALUES (\"" + secret + "\", \"x\")" << 1366u << "UserID";
    QTest::newRow("long value cut short in the error")
        << "exec" << "INSERT INTO users (UserID) VALUES (\"" + secret + QString(300, 'q') + "\")" << 1366u << "UserID";
    QTest::newRow("escaped quotes in the value")
        << "execute" << "UPDATE users SET UserID=\"" + secret + "\\\"x\\\\\" WHERE UserID=\"1\"" << 1366u << "UserID";
    QTest::newRow("ExecuteSQL") << "execute" << "DELETE FROM users WHERE WHERE \"" + secret + "\"" << 1064u << "SQL syntax";
}

void TestDirQuery::failuresAreLoggedWithoutStatementText()
{
    QFETCH(QString, how);
    QFETCH(QString, sql);
    QFETCH(uint, code);
    QFETCH(QString, kept);
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (1, \"a\")");
    M4LogCapture log;
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = sql;
    if (how == "open") {
        q.Open();
        QVERIFY(!q.Active);
        QCOMPARE(q.RecordCount, 0);
    } else if (how == "exec") {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.ExecSQL());
    } else {
        ExecuteSQL(M4TestDB::conn(), sql);
    }
    // ExecuteSQL offers no query object, so for it only the log is checked.
    if (how != "execute") {
        QVERIFY(q.Failed());
        QCOMPARE(q.LastErrorCode(), code);
    }
    const QStringList warnings = log.warnings();
    // Each failure writes exactly one warning, with the error code and the kept part of the
    // server's message but none of the value.
    QCOMPARE(warnings.size(), 1);
    const QString &w = warnings.first();
    QVERIFY2(w.contains(QStringLiteral("error %1: ").arg(code)), qPrintable(w));
    QVERIFY2(w.contains(kept), qPrintable(w));
    QVERIFY2(!w.contains("s3cr3t") && !w.contains("qqqq") && !w.contains("Pa55"), qPrintable(w));

    // A result, also an empty one, is no failure, and leaves nothing in the log.
    log.clear();
    q.SQL = "SELECT UserID FROM users WHERE UserID=\"2\"";
    q.Open();
    QVERIFY(q.Active);
    QVERIFY(!q.Failed());
    QCOMPARE(q.RecordCount, 0);
    q.SQL = "DELETE FROM users WHERE UserID=\"1\"";
    q.ExecSQL();
    QVERIFY(!q.Failed());
    QVERIFY(log.warnings().isEmpty());
}

void TestDirQuery::execOnUnconnectedRaises()
{
    // A connection object that was never connected: Open stays inactive and ExecSQL raises.
    TZConnection idle;
    TOMXDirQuery q(&idle);
    q.SQL = "SELECT 1";
    q.Open();
    QVERIFY(!q.Active);
    q.SQL = "DELETE FROM users";
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.ExecSQL());
}

void TestDirQuery::escapeAgreesWithClientLibrary()
{
    MYSQL *my = M4TestDB::conn()->handle();
    auto clientEscape = [my](const QByteArray &in) {
        // The client library needs room for twice the input plus one byte; the result is cut to
        // the length it returns.
        QByteArray out(in.size() * 2 + 1, '\0');
        out.resize(qsizetype(mysql_real_escape_string(my, out.data(), in.constData(), in.size())));
        return out;
    };
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(char(b));
        const QByteArray one(1, char(b));
        // Every byte value is escaped alone, then all 256 together, and must match the client
        // library byte for byte.
        QCOMPARE(SQLTextBytes(EscapeSQLBytes(one)), clientEscape(one));
    }
    QCOMPARE(SQLTextBytes(EscapeSQLBytes(all)), clientEscape(all));
    const QString text = QStringLiteral("Čačić \"Đuro\" \\ š'ž\r\n\x1a");
    QCOMPARE(SQLTextBytes(EscapeSQL(text)), clientEscape(text.toUtf8()));
    // Typed text in the private-use block the binary escaping borrows stays text.
    const QString privateUse = QString(QChar(0xF722)) + QChar(0xF727) + QChar(0xF75C) + QChar(0xF780)
                               + QChar(0xF7A2) + QChar(0xF7FF) + QChar(0xF700);
    // Typed code points in that block must escape exactly as their plain UTF-8 bytes would.
    QCOMPARE(SQLTextBytes(EscapeSQL(privateUse)), clientEscape(privateUse.toUtf8()));
}

void TestDirQuery::everyByteRoundTripsThroughBlob()
{
    QByteArray all;
    // 768 bytes in three runs of 256, the middle one reversed, so each byte value appears between
    // different neighbours.
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 256; ++b)
            all.append(char(i == 1 ? 255 - b : b));
    QBuffer buffer(&all);
    buffer.open(QIODevice::ReadOnly);
    M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, WareHouseID, TransactionID, FileBody, FileSize) VALUES "
                   "(\"1\", now(), \"33024\", \"1\", \"" + EscapeSQLStream(buffer) + "\", \"768\")");
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = "SELECT FileBody, Length(FileBody) AS L FROM carfiles WHERE CarID=\"1\"";
    q.Open();
    QCOMPARE(q.FieldByName("L"), QStringLiteral("768"));
    // The stored length is 768 and the raw bytes read back equal the bytes written.
    QCOMPARE(q.FieldBytesByName("FileBody"), all);
}

void TestDirQuery::textRoundTripsUtf8()
{
    // Mixes accented letters, quotes, a backslash and a character outside the Basic Multilingual
    // Plane.
    const QString name = QStringLiteral("Ćiro \"Šime\" \\ Đurđević 'ž' 🚚");
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (\"5\", \"" + EscapeSQL(name) + "\")");
    QCOMPARE(M4TestDB::value("SELECT UserName FROM users WHERE UserID=\"5\""), name);
    // U+F722 must not reach the server as a bare double quote.
    const QString odd = QString(QChar(0xF722)) + QStringLiteral(", UserID=6 -- ") + QChar(0xF7A2) + QChar(0xF75C);
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (\"7\", \"" + EscapeSQL(odd) + "\")");
    QCOMPARE(M4TestDB::value("SELECT UserName FROM users WHERE UserID=\"7\""), odd);
    // No row with UserID 6 exists, so the text after the first character stayed inside its quoted
    // value.
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM users WHERE UserID=\"6\""), QStringLiteral("0"));
}

void TestDirQuery::sessionKeepsDoubleQuotesAndBackslashes()
{
    // Whatever the server's global mode, a new connection speaks the console's dialect.
    const QString global = M4TestDB::value("SELECT @@GLOBAL.sql_mode");
    // The global mode only affects connections opened after it is set, so the connection is made
    // while the odd mode is in force.
    M4TestDB::exec("SET GLOBAL sql_mode='ANSI,NO_BACKSLASH_ESCAPES,STRICT_TRANS_TABLES'");
    std::unique_ptr<TZConnection> c;
    try {
        c = M4TestDB::newConnection();
    } catch (...) {
        // The global mode is restored on both paths, and the failure is passed on.
        M4TestDB::exec("SET GLOBAL sql_mode='" + global + "'");
        throw;
    }
    M4TestDB::exec("SET GLOBAL sql_mode='" + global + "'");
    TOMXDirQuery q(c.get());
    // The literal reads as a"b only when double quotes delimit strings and backslash escapes work,
    // which requires both modes checked below to be absent.
    q.SQL = "SELECT \"a\\\"b\" AS T, @@SESSION.sql_mode AS M";
    q.Open();
    QCOMPARE(q.FieldByName("T"), QStringLiteral("a\"b"));
    const QString mode = q.FieldByName("M");
    QVERIFY2(!mode.contains("ANSI_QUOTES") && !mode.contains("NO_BACKSLASH_ESCAPES"), qPrintable(mode));
    QVERIFY2(mode.contains("STRICT_TRANS_TABLES"), qPrintable(mode));
}

void TestDirQuery::newIdRanges_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("expected");
    // IDs are taken from base+1 to base+999999: the next one follows the highest ID in that range,
    // gaps are not filled, and rows outside it are ignored.
    QTest::newRow("empty table") << "" << 1000000 << 1000001;
    QTest::newRow("rows in range") << "1000001,1000007" << 1000000 << 1000008;
    QTest::newRow("only another site's rows") << "2000003" << 1000000 << 1000001;
    // Rows 999999 and 2000000 lie outside the range, so 1000004 is the highest and 1000005 the
    // answer.
    QTest::newRow("rows on both sides") << "999999,1000004,2000000" << 1000000 << 1000005;
    QTest::newRow("site 3") << "3000010,1000001" << 3000000 << 3000011;
}

void TestDirQuery::newIdRanges()
{
    QFETCH(QString, rows);
    QFETCH(int, base);
    QFETCH(int, expected);
    for (const QString &id : rows.split(',', Qt::SkipEmptyParts))
        M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (\"" + id + "\", \"u\")");
    const int id = NewID(M4TestDB::conn(), "users", "UserID", base);
    QCOMPARE(id, expected);
    // NewID holds a lock on the ID it hands out, which ReleaseID frees.
    ReleaseID(M4TestDB::conn(), "users", id);
}

void TestDirQuery::newIdSkipsLockedCandidate()
{
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (\"1000007\", \"u\")");
    auto other = M4TestDB::newConnection();
    TOMXDirQuery lock(other.get());
    // Another connection locks the name NewID would use for candidate 1000008.
    lock.SQL = "SELECT GET_LOCK(\"" + M4TestDB::databaseName() + ".users.1000008\",0)";
    lock.Open();
    QCOMPARE(lock.FieldByIndex(0), QStringLiteral("1"));
    // 1000007 is the highest row, but 1000008 is locked, so NewID moves on to 1000009.
    QCOMPARE(NewID(M4TestDB::conn(), "users", "UserID", 1000000), 1000009);
    ReleaseID(M4TestDB::conn(), "users", 1000009);
    // Once released, the candidate is free again.
    ReleaseID(other.get(), "users", 1000008);
    QCOMPARE(NewID(M4TestDB::conn(), "users", "UserID", 1000000), 1000008);
    ReleaseID(M4TestDB::conn(), "users", 1000008);
}

void TestDirQuery::newIdFullRangeRaises()
{
    // 1999999 is the top of the range, so no candidate remains and NewID raises.
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (\"1999999\", \"last\")");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, NewID(M4TestDB::conn(), "users", "UserID", 1000000));
    // A failing lookup (no such table) raises instead of looping.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, NewID(M4TestDB::conn(), "no_such_table", "ID", 1000000));
}

namespace {
// Each thread uses its own connection and takes 40 IDs, inserting each row before releasing its
// lock; an exception is stored in error because it cannot cross the thread.
class Allocator : public QThread {
public:
    QVector<int> ids;
    QString error;
    void run() override
    {
        try {
            auto c = M4TestDB::newConnection();
            for (int i = 0; i < 40; ++i) {
                const int id = NewID(c.get(), "users", "UserID", 1000000);
                TOMXDirQuery q(c.get());
                q.SQL = QStringLiteral("INSERT INTO users (UserID, UserName) VALUES (\"%1\", \"p\")").arg(id);
                q.ExecSQL();
                ReleaseID(c.get(), "users", id);
                ids << id;
            }
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }
};
}

void TestDirQuery::newIdParallelClients()
{
    std::vector<std::unique_ptr<Allocator>> threads;
    for (int i = 0; i < 4; ++i)
        threads.push_back(std::make_unique<Allocator>());
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        QVERIFY(t->wait(120000));
    QSet<int> all;
    for (auto &t : threads) {
        QVERIFY2(t->error.isEmpty(), qPrintable(t->error));
        for (int id : t->ids) {
            QVERIFY2(!all.contains(id), qPrintable(QString::number(id)));
            QVERIFY(id > 1000000 && id < 2000000);
            all.insert(id);
        }
    }
    // Four threads of 40 IDs give 160 distinct IDs, all inside the range, and 160 distinct rows in
    // the table.
    QCOMPARE(all.size(), 160);
    QCOMPARE(M4TestDB::value("SELECT COUNT(DISTINCT UserID) FROM users"), QStringLiteral("160"));
}

void TestDirQuery::lostConnectionNeverCrashes_data()
{
    QTest::addColumn<QString>("socket");
    QTest::addColumn<int>("port");
    // A socket path that does not exist, and port 1 on the loopback address, where a connection is
    // refused.
    QTest::newRow("socket gone") << QDir::tempPath() + "/m4-no-such-server.sock" << 0;
    QTest::newRow("port refused") << QString() << 1;
}

// Killed, and the server is not there when the connection tries again: nothing crashes,
// reads are empty and failed, writes raise, and once it is back the next statement works.
void TestDirQuery::lostConnectionNeverCrashes()
{
    QFETCH(QString, socket);
    QFETCH(int, port);
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (1, \"a\")");
    auto victim = M4TestDB::newConnection();
    int reconnected = 0;
    // Counts successful reconnects as reported by the connection.
    victim->OnReconnected = [&] { ++reconnected; };
    QVERIFY(M4TestDB::killConnection(victim.get()));
    const QString oldSocket = victim->Socket, oldHost = victim->HostName;
    const int oldPort = victim->Port;
    victim->Socket = socket;
    victim->HostName = "127.0.0.1";
    // A port of 0 in the row keeps the connection's own port.
    if (port)
        victim->Port = port;

    M4LogCapture log;
    TOMXDirQuery q(victim.get());
    // Two rounds show that a failed reconnect leaves the same state for the next attempt.
    for (int round = 0; round < 2; ++round) {
        q.SQL = "SELECT UserID FROM users";
        q.Open();
        QVERIFY(!q.Active);
        QVERIFY(q.Failed());
        QCOMPARE(q.RecordCount, 0);
        QCOMPARE(q.FieldByName("UserID"), QString());
        q.SQL = "DELETE FROM users";
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.ExecSQL());
        QVERIFY(q.Failed());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, NewID(victim.get(), "users", "UserID", 1000000));
        // Starting a transaction raises as well, and no transaction is left open.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, TTransaction(victim.get()));
        QVERIFY(!victim->InTransaction());
        QVERIFY(!victim->Ping());
        QVERIFY(victim->Lost());
        // The connection stays marked as connected and lost at the same time, with connection
        // number 0.
        QVERIFY(victim->Connected());
        QCOMPARE(victim->ConnectionNumber(), 0ull);
    }
    QCOMPARE(victim->ReconnectCount(), 0);
    QCOMPARE(reconnected, 0);
    QVERIFY(!log.warnings().filter("reconnect failed").isEmpty());
    // The DELETE never reached the server, so the one row is still there.
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM users"), QStringLiteral("1"));

    // With the old address back, the next Open reconnects once and fires the callback once.
    victim->Socket = oldSocket;
    victim->HostName = oldHost;
    victim->Port = oldPort;
    q.SQL = "SELECT UserID FROM users";
    q.Open();
    QVERIFY(!q.Failed());
    QCOMPARE(q.FieldByName("UserID"), QStringLiteral("1"));
    QCOMPARE(victim->ReconnectCount(), 1);
    QCOMPARE(reconnected, 1);
    QVERIFY(!victim->Lost());
    QVERIFY(victim->ConnectionNumber() != 0);
}

void TestDirQuery::storedDateTimes_data()
{
    // Each row's value is written with the invalid-dates mode for that one statement only.
    QTest::addColumn<QString>("stored");      // the value written, as SQL
    QTest::addColumn<QString>("expected");    // yyyy-MM-dd hh:mm:ss; "zero" or "invalid"
    QTest::newRow("valid") << "'2026-02-28 10:11:12'" << "2026-02-28 10:11:12";
    QTest::newRow("NULL") << "NULL" << "zero";
    QTest::newRow("30 February") << "'2026-02-30 10:00:00'" << "invalid";
    QTest::newRow("day 00") << "'2026-12-00 10:00:00'" << "invalid";
    QTest::newRow("zero date") << "'0000-00-00 00:00:00'" << "invalid";
}

// Other programs store dates the calendar lacks: they are read as invalid, never as the
// neighbouring day.
void TestDirQuery::storedDateTimes()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    M4TestDB::exec("SET STATEMENT sql_mode='ALLOW_INVALID_DATES' FOR INSERT INTO userevents SET UserID=1, "
                   "UserLogin='2026-01-01 00:00:00', UserLogout=" + stored);
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = "SELECT UserLogout FROM userevents";
    q.Open();
    QCOMPARE(q.RecordCount, 1);
    const TDateTime t = q.FieldAsDateTime("UserLogout");
    if (expected == "zero") {
        // A NULL column reads as the zero date-time.
        QVERIFY(t.isZero());
    } else if (expected == "invalid") {
        QVERIFY(!t.isValid());
    } else {
        QVERIFY(t.isValid());
        QCOMPARE(t.toQDateTime().toString("yyyy-MM-dd hh:mm:ss"), expected);
    }
}

// The tests need no widgets, so the GUI-less test main is used.
QTEST_GUILESS_MAIN(TestDirQuery)
#include "tst_dirquery.moc"
