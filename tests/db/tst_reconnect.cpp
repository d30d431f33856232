// A connection the server has dropped (KILL, idle timeout, restart) comes back on the
// next statement: reads are re-run, writes never run twice, an open transaction is
// never silently continued on a new connection.
#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"
#include "m4testdb.h"
#include "m4testlog.h"

#include <QTest>
#include <QThread>

namespace {

// Runs a query on the given connection and returns the first column of the first row as text.
QString valueOn(TZConnection *c, const QString &sql)
{
    TOMXDirQuery q(c);
    q.SQL = sql;
    q.Open();
    return q.FieldByIndex(0);
}

// Counts a group's links through the shared test connection, so only data committed by the
// connection under test shows up.
QString linkCount(int group)
{
    return M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM usergrouplink WHERE UserGroupID=%1").arg(group));
}

QString insertLink(int group, int link)
{
    return QStringLiteral("INSERT INTO usergrouplink (UserGroupID, LinkType, LinkID) VALUES (%1, \"C\", %2)")
        .arg(group).arg(link);
}

// Kills a connection once the server runs the statement that starts with `info` on it.
class Killer : public QThread {
public:
    // victim is the server connection ID to kill; info is the start of the statement text to wait
    // for.
    Killer(qulonglong victim, const QString &info) : m_victim(victim), m_info(info) {}
    // Set only when the KILL statement succeeded; the test reads it after wait() returns.
    bool killed = false;
    void run() override
    {
        // Runs on its own connection, since the victim's session is the one being killed.
        auto c = M4TestDB::newConnection();
        const QString id = QString::number(m_victim);
        // Polls the server's process list for up to 20 seconds until the victim runs a statement
        // starting with info; the trailing % in LIKE matches by prefix.
        const bool running = QTest::qWaitFor([&] {
            return valueOn(c.get(), QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID=%1 "
                                                   "AND INFO LIKE \"%2%\"").arg(id, m_info)) == QLatin1String("1");
        }, 20000);
        // If the statement never showed up, nothing is killed and killed stays false.
        if (!running)
            return;
        TOMXDirQuery q(c.get());
        q.SQL = QStringLiteral("KILL ") + id;
        try {
            q.ExecSQL();
            killed = true;
        } catch (const EDatabaseError &) {
        }
    }
private:
    qulonglong m_victim;
    QString m_info;
};

// Sets the server's global sql_mode for the connections made meanwhile.
struct GlobalSqlMode {
    // The global mode seen at construction, put back by the destructor.
    QString old;
    explicit GlobalSqlMode(const QString &mode)
    {
        old = M4TestDB::value("SELECT @@GLOBAL.sql_mode");
        M4TestDB::exec("SET GLOBAL sql_mode='" + mode + "'");
    }
    // Restores through the shared connection, so sessions opened later get the old mode again.
    ~GlobalSqlMode() { ExecuteSQL(M4TestDB::conn(), "SET GLOBAL sql_mode='" + old + "'"); }
};

} // namespace

class TestReconnect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init() { M4TestDB::reset(); }

    void readAfterKillRunsOnNewConnection();
    void writeAfterKillRunsOnce_data();
    void writeAfterKillRunsOnce();
    void writeKilledWhileRunningIsNotSentAgain();
    void transactionIsNeverContinuedOnNewConnection_data();
    void transactionIsNeverContinuedOnNewConnection();
};

void TestReconnect::readAfterKillRunsOnNewConnection()
{
    // Quotes and a character outside the Basic Multilingual Plane check that escaping and utf8mb4
    // survive the reconnect.
    const QString name = QStringLiteral("Ćiro \"Šime\" 🚚");
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (1, \"a\"), (2, \"" + EscapeSQL(name) + "\"), (3, \"c\")");
    auto victim = M4TestDB::newConnection();
    int calls = 0;
    QString numberInCallback;
    // Counts reconnects and records the session ID seen from inside the callback.
    victim->OnReconnected = [&] {
        ++calls;
        // Statements run from the callback, as the console's channel registration does.
        numberInCallback = valueOn(victim.get(), "SELECT CONNECTION_ID()");
    };
    const qulonglong before = victim->ConnectionNumber();
    QCOMPARE(QString::number(before), valueOn(victim.get(), "SELECT CONNECTION_ID()"));

    // A fresh session would get this mode; the reconnect must set its own again.
    GlobalSqlMode mode("ANSI,NO_BACKSLASH_ESCAPES,STRICT_TRANS_TABLES");
    // Killed after the mode change, so the reconnect's new session starts with that ANSI mode as
    // its global default.
    QVERIFY(M4TestDB::killConnection(victim.get()));

    M4LogCapture log;
    TOMXDirQuery q(victim.get());
    q.SQL = "SELECT UserID, UserName FROM users ORDER BY UserID";
    // The read meets the dead connection, reconnects and is run again, returning all three rows.
    q.Open();
    QVERIFY(!q.Failed());
    QCOMPARE(q.RecordCount, 3);
    QStringList rows;
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        rows << q.FieldByIndex(0) + ":" + q.FieldByIndex(1);
    QCOMPARE(rows, QStringList({"1:a", "2:" + name, "3:c"}));

    QCOMPARE(calls, 1);
    QCOMPARE(victim->ReconnectCount(), 1);
    const qulonglong after = victim->ConnectionNumber();
    // The new session has a different server ID, and the callback already saw it.
    QVERIFY(after != before);
    QCOMPARE(numberInCallback, QString::number(after));
    QCOMPARE(valueOn(victim.get(), "SELECT CONNECTION_ID()"), QString::number(after));
    // The lost connection is logged as a warning.
    QVERIFY(!log.warnings().filter("connection lost").isEmpty());

    // Under ANSI_QUOTES the double quotes would name a column, and under NO_BACKSLASH_ESCAPES the
    // backslash would stay; getting a"b back shows the session mode was set again.
    q.SQL = "SELECT \"a\\\"b\" AS T, @@SESSION.sql_mode AS M, @@character_set_client AS C, "
            "@@character_set_results AS R";
    q.Open();
    QCOMPARE(q.FieldByName("T"), QStringLiteral("a\"b"));
    const QString sessionMode = q.FieldByName("M");
    QVERIFY2(!sessionMode.contains("ANSI_QUOTES") && !sessionMode.contains("NO_BACKSLASH_ESCAPES"),
             qPrintable(sessionMode));
    QCOMPARE(q.FieldByName("C"), QStringLiteral("utf8mb4"));
    QCOMPARE(q.FieldByName("R"), QStringLiteral("utf8mb4"));
    // The callback ran once for the one reconnect, not again for later reads.
    QCOMPARE(calls, 1);
}

void TestReconnect::writeAfterKillRunsOnce_data()
{
    QTest::addColumn<int>("pingAfterIdleMs");
    QTest::addColumn<bool>("failedWriteFirst");
    // The connection has been idle longer than the threshold: the write checks it first.
    QTest::newRow("idle: checked before the write") << 0 << false;
    // Not checked: the first write finds the link gone and raises; the next one reconnects.
    QTest::newRow("known lost after a failed write") << -1 << true;
}

void TestReconnect::writeAfterKillRunsOnce()
{
    QFETCH(int, pingAfterIdleMs);
    QFETCH(bool, failedWriteFirst);
    auto victim = M4TestDB::newConnection();
    // 0 checks the idle connection before the write; -1 sends the write straight away.
    victim->PingAfterIdleMs = pingAfterIdleMs;
    QVERIFY(M4TestDB::killConnection(victim.get()));

    M4LogCapture log;
    TOMXDirQuery q(victim.get());
    if (failedWriteFirst) {
        q.SQL = insertLink(1, 1);
        try {
            q.ExecSQL();
            QFAIL("a write on a killed connection went through");
        } catch (const EDatabaseError &e) {
            // 2006 and 2013 are the client's lost-connection codes; which one comes back depends
            // on when the dead link is found.
            QVERIFY2(e.code() == 2006 || e.code() == 2013, qPrintable(e.message()));
        }
        // The failed write marks the connection lost without reconnecting, so the next statement
        // reconnects before it runs.
        QVERIFY(victim->Lost());
        QCOMPARE(linkCount(1), QStringLiteral("0"));
    }
    q.SQL = insertLink(2, 1);
    q.ExecSQL();
    // The second write ran exactly once, on the new connection.
    QCOMPARE(q.RowsAffected(), 1ull);
    QCOMPARE(linkCount(2), QStringLiteral("1"));
    QCOMPARE(linkCount(1), QStringLiteral("0"));
    QCOMPARE(victim->ReconnectCount(), 1);
}

void TestReconnect::writeKilledWhileRunningIsNotSentAgain()
{
    auto victim = M4TestDB::newConnection();
    // The check before the write passes because the connection is still alive; the kill comes
    // while the statement runs.
    victim->PingAfterIdleMs = 0;
    // Waits until the server runs this INSERT on the victim's session, then kills it.
    Killer killer(victim->ConnectionNumber(), "INSERT INTO usergrouplink");
    killer.start();
    M4LogCapture log;
    TOMXDirQuery q(victim.get());
    // Were it sent again, it would run to its end and store its row.
    q.SQL = "INSERT INTO usergrouplink (UserGroupID, LinkType, LinkID) SELECT 3, \"C\", 1 FROM DUAL WHERE SLEEP(20)=0";
    bool raised = false;
    try {
        q.ExecSQL();
    } catch (const EDatabaseError &e) {
        raised = true;
        QVERIFY2(e.code() == 1927 || e.code() == 2013 || e.code() == 2006, qPrintable(e.message()));
    }
    // Waits up to 30 seconds for the killer thread to end.
    QVERIFY(killer.wait(30000));
    QVERIFY(killer.killed);
    QVERIFY(raised);
    QVERIFY(q.Failed());
    // No reconnect: the statement was not sent again after the kill.
    QCOMPARE(victim->ReconnectCount(), 0);
    QCOMPARE(linkCount(3), QStringLiteral("0"));

    // The next statement runs on a new connection; the killed one stays undone.
    QCOMPARE(valueOn(victim.get(), "SELECT COUNT(*) FROM usergrouplink WHERE UserGroupID=3"), QStringLiteral("0"));
    // The read reconnects once, and group 3 still has no row.
    QCOMPARE(victim->ReconnectCount(), 1);
    q.SQL = insertLink(4, 1);
    q.ExecSQL();
    QCOMPARE(linkCount(4), QStringLiteral("1"));
    QCOMPARE(linkCount(3), QStringLiteral("0"));
}

void TestReconnect::transactionIsNeverContinuedOnNewConnection_data()
{
    QTest::addColumn<QString>("next");   // the first statement after the kill
    QTest::addColumn<int>("pingAfterIdleMs");
    // Each row sets which statement first meets the dead connection and whether the idle check
    // runs before it.
    QTest::newRow("a write finds it") << "write" << -1;
    QTest::newRow("the check before a write finds it") << "write" << 0;
    QTest::newRow("a read finds it") << "read" << -1;
    QTest::newRow("commit finds it") << "commit" << -1;
    QTest::newRow("the check before commit finds it") << "commit" << 0;
}

void TestReconnect::transactionIsNeverContinuedOnNewConnection()
{
    QFETCH(QString, next);
    QFETCH(int, pingAfterIdleMs);
    auto victim = M4TestDB::newConnection();
    victim->PingAfterIdleMs = pingAfterIdleMs;
    int calls = 0;
    victim->OnReconnected = [&] { ++calls; };
    M4LogCapture log;
    QString raised;
    try {
        TTransaction transaction(victim.get());
        TOMXDirQuery q(victim.get());
        q.SQL = insertLink(5, 1);
        q.ExecSQL();
        // The first row is written inside the transaction; the killed session takes that
        // uncommitted row with it.
        QVERIFY(M4TestDB::killConnection(victim.get()));
        if (next == "read") {
            // Reads in a lost transaction fail without raising or reconnecting; the second pass
            // shows a failed read does not make the next one reconnect either.
            for (int i = 0; i < 2; ++i) {
                q.SQL = "SELECT COUNT(*) FROM usergrouplink";
                q.Open();
                QVERIFY(q.Failed());
                QVERIFY(!q.Active);
            }
            QCOMPARE(victim->ReconnectCount(), 0);
        }
        if (next != "commit") {
            q.SQL = insertLink(5, 2);
            // The first write after the kill raises.
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.ExecSQL());
            // The rest of the transaction is refused too, not run on its own.
            q.SQL = insertLink(5, 3);
            try {
                q.ExecSQL();
            } catch (const EDatabaseError &e) {
                QVERIFY2(e.message().contains("transaction"), qPrintable(e.message()));
                QCOMPARE(victim->ReconnectCount(), 0);
                // The connection stays in transaction mode until the guard ends, so later
                // statements are refused instead of running alone in autocommit on a new session.
                QVERIFY(victim->InTransaction());
                // Rethrown so the guard ends as on any failure and the outer catch records the
                // message.
                throw;
            }
        } else {
            // Commit finds the lost connection and raises instead of committing on a new session.
            transaction.commit();
        }
        // Reached only if no statement raised.
        QFAIL("the lost transaction went on");
    } catch (const EDatabaseError &e) {
        raised = e.message();
    }
    QVERIFY(!raised.isEmpty());
    // Leaving the guard clears the transaction state without reconnecting.
    QVERIFY(!victim->InTransaction());
    QCOMPARE(victim->ReconnectCount(), 0);
    // Nothing from the lost transaction was stored.
    QCOMPARE(linkCount(5), QStringLiteral("0"));

    // After the guard the connection comes back for the next statement.
    TOMXDirQuery q(victim.get());
    q.SQL = insertLink(6, 1);
    // The first statement after the guard reconnects once, calls the callback once and runs in
    // autocommit.
    q.ExecSQL();
    QCOMPARE(victim->ReconnectCount(), 1);
    QCOMPARE(calls, 1);
    QCOMPARE(linkCount(6), QStringLiteral("1"));
    QCOMPARE(linkCount(5), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
