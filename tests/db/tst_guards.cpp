// The transaction and new-ID guards: what a scope stores however it ends, nesting, and
// the ID's named lock on every path, seen from a second client.
#include "db/omxcGuards.h"
#include "m4testdb.h"
#include "m4testlog.h"

#include <QScopeGuard>
#include <QTest>
#include <stdexcept>

namespace {

// Runs a query on the given connection, not the shared test connection, and returns the first
// column of the first row as text, so counts come back as strings such as "0".
QString valueOn(TZConnection *c, const QString &sql)
{
    TOMXDirQuery q(c);
    q.SQL = sql;
    q.Open();
    return q.FieldByIndex(0);
}

// Runs a statement that returns no rows on the given connection; a database failure surfaces as
// EDatabaseError, which several tests catch.
void execOn(TZConnection *c, const QString &sql)
{
    TOMXDirQuery q(c);
    q.SQL = sql;
    q.ExecSQL();
}

// Expected server-side name of an ID's lock: database name, table and ID joined by dots, e.g.
// "<database>.users.1000001" for ID 1000001.
QString lockName(int id) { return QStringLiteral("%1.users.%2").arg(M4TestDB::databaseName()).arg(id); }

// The ID sits in double quotes, which the server reads as a string literal only while the
// session's sql_mode lacks ANSI_QUOTES.
QString insertUser(int id) { return QStringLiteral("INSERT INTO users (UserID, UserName) VALUES (\"%1\", \"u\")").arg(id); }

QString insertLink(int user, int link)
{
    return QStringLiteral("INSERT INTO usergrouplink (UserGroupID, LinkType, LinkID) VALUES (%1, \"C\", %2)")
        .arg(user).arg(link);
}

// The four ways the editor's save scope can end; each row of scopeEndDecidesWhatIsStored pairs one
// with whether the rows must be stored.
enum class End { Commit, DatabaseError, OtherException, NoCommit };

} // namespace

// Lets QTest::addColumn and QFETCH carry End values.
Q_DECLARE_METATYPE(End)

class TestGuards : public QObject {
    Q_OBJECT
private slots:
    // Opens the shared test connection once, before any test function runs.
    void initTestCase() { M4TestDB::conn(); }
    // Runs before each test function and each data row, so every row starts from the same database
    // contents.
    void init() { M4TestDB::reset(); }

    void scopeEndDecidesWhatIsStored_data();
    void scopeEndDecidesWhatIsStored();
    void nestedGuardJoinsOuter_data();
    void nestedGuardJoinsOuter();
    void idLockFreeOnEveryPath_data();
    void idLockFreeOnEveryPath();
    void twoClientsGetDifferentIDs();
    void idLockNamedAfterTheDatabase_data();
    void idLockNamedAfterTheDatabase();
    void idLockLostWithTheConnection_data();
    void idLockLostWithTheConnection();
    void namedLockHeldForTheScope_data();
    void namedLockHeldForTheScope();
    void namedLockLostWithTheConnection();
    void rowLockedForSave();
};

void TestGuards::scopeEndDecidesWhatIsStored_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<bool>("stored");
    QTest::newRow("commit") << End::Commit << true;
    QTest::newRow("failing statement") << End::DatabaseError << false;
    QTest::newRow("other exception") << End::OtherException << false;
    QTest::newRow("left without commit") << End::NoCommit << false;
}

// An editor's save: a new ID, its row and a dependent row in one transaction.
void TestGuards::scopeEndDecidesWhatIsStored()
{
    QFETCH(End, end);
    QFETCH(bool, stored);
    auto writer = M4TestDB::newConnection();
    auto other = M4TestDB::newConnection();
    M4LogCapture log;
    int id = 0;
    QString caught;
    try {
        // The ID guard is built before the transaction guard, so it is destroyed after it: the
        // ID's lock is still held while the transaction commits or rolls back.
        TNewID newId(writer.get(), "users", "UserID", 1000000);
        id = newId.value();
        TTransaction transaction(writer.get());
        // A fresh connection has no open transaction, so this guard opens one of its own instead
        // of joining one.
        QVERIFY(!transaction.nested());
        execOn(writer.get(), insertUser(id));
        execOn(writer.get(), insertLink(id, 1));
        QVERIFY(writer->InTransaction());
        // Nothing is visible to others before the commit.
        QCOMPARE(valueOn(other.get(), "SELECT COUNT(*) FROM users"), QStringLiteral("0"));
        switch (end) {
        case End::Commit:
            transaction.commit();
            break;
        case End::DatabaseError:
            // The bad statement raises inside the scope, so the commit below is not reached and
            // the transaction guard ends without a commit.
            execOn(writer.get(), "INSERT INTO no_such_table VALUES (1)");
            transaction.commit();
            break;
        case End::OtherException:
            throw std::runtime_error("editor failed");
        // Leaving the scope with no commit and no exception must store nothing, as this row's
        // expected value says.
        case End::NoCommit:
            break;
        }
    } catch (const EDatabaseError &) {
        caught = "database";
    } catch (const std::runtime_error &) {
        caught = "other";
    }
    // Only the two raising ends are caught: the failing statement as a database error, the thrown
    // editor error as another exception; commit and plain exit catch nothing.
    QCOMPARE(caught, end == End::DatabaseError ? QString("database") : end == End::OtherException ? QString("other") : QString());
    QVERIFY(!writer->InTransaction());
    QCOMPARE(valueOn(other.get(), "SELECT COUNT(*) FROM users WHERE UserID=" + QString::number(id)),
             QString(stored ? "1" : "0"));
    QCOMPARE(valueOn(other.get(), "SELECT COUNT(*) FROM usergrouplink"), QString(stored ? "1" : "0"));
    // In all four ends the ID's lock is free once both guards are gone.
    QCOMPARE(valueOn(other.get(), "SELECT IS_FREE_LOCK(\"" + lockName(id) + "\")"), QStringLiteral("1"));
    // The connection goes on in autocommit mode.
    execOn(writer.get(), insertLink(99, 1));
    // The link written without a guard is visible to the other client at once, which shows the
    // writer is back in autocommit.
    QCOMPARE(valueOn(other.get(), "SELECT COUNT(*) FROM usergrouplink WHERE UserGroupID=99"), QStringLiteral("1"));
}

void TestGuards::nestedGuardJoinsOuter_data()
{
    QTest::addColumn<bool>("innerCommits");
    QTest::newRow("inner commits") << true;
    QTest::newRow("inner fails, outer goes on") << false;
}

void TestGuards::nestedGuardJoinsOuter()
{
    QFETCH(bool, innerCommits);
    auto writer = M4TestDB::newConnection();
    auto other = M4TestDB::newConnection();
    M4LogCapture log;
    bool outerRaised = false;
    {
        TTransaction outer(writer.get());
        execOn(writer.get(), insertLink(1, 1));
        try {
            // On a connection already in a transaction the inner guard joins the outer one, as
            // nested() reports, instead of opening another.
            TTransaction inner(writer.get());
            QVERIFY(inner.nested());
            execOn(writer.get(), insertLink(1, 2));
            if (!innerCommits)
                throw std::runtime_error("inner part failed");
            // The inner commit does not commit the joined transaction: the count checked below
            // stays 0 in both rows.
            inner.commit();
        } catch (const std::runtime_error &) {
        }
        // The inner guard ended; the transaction is still open and not committed.
        QVERIFY(writer->InTransaction());
        QCOMPARE(valueOn(other.get(), "SELECT COUNT(*) FROM usergrouplink"), QStringLiteral("0"));
        execOn(writer.get(), insertLink(1, 3));
        try {
            // When the inner guard ended without a commit, the outer commit raises instead of
            // storing; when the inner guard committed, the outer commit stores all three rows.
            outer.commit();
        } catch (const EDatabaseError &) {
            outerRaised = true;
        }
    }
    QCOMPARE(outerRaised, !innerCommits);
    QVERIFY(!writer->InTransaction());
    // All or nothing: 3 rows when the inner part committed, 0 when it failed, the outer row
    // included.
    QCOMPARE(valueOn(other.get(), "SELECT COUNT(*) FROM usergrouplink"), QString(innerCommits ? "3" : "0"));
}

void TestGuards::idLockFreeOnEveryPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("exception") << "exception";
    QTest::newRow("release()") << "release";
    QTest::newRow("end of scope") << "scope";
}

void TestGuards::idLockFreeOnEveryPath()
{
    QFETCH(QString, path);
    auto holder = M4TestDB::newConnection();
    auto other = M4TestDB::newConnection();
    int id = 0;
    try {
        TNewID newId(holder.get(), "users", "UserID", 1000000);
        id = newId.value();
        // On the reset table the first free ID above the base 1000000 is 1000001.
        QCOMPARE(id, 1000001);
        QVERIFY(newId.held());
        // IS_USED_LOCK returns the connection ID of the lock's owner, which must be the holder's.
        QCOMPARE(valueOn(other.get(), "SELECT IS_USED_LOCK(\"" + lockName(id) + "\")"),
                 QString::number(holder->ConnectionNumber()));
        if (path == "exception")
            throw std::runtime_error("editor failed");
        if (path == "release") {
            newId.release();
            QVERIFY(!newId.held());
            QCOMPARE(valueOn(other.get(), "SELECT IS_FREE_LOCK(\"" + lockName(id) + "\")"), QStringLiteral("1"));
            // The other client takes it now; the guard's end must not touch it.
            QCOMPARE(valueOn(other.get(), "SELECT GET_LOCK(\"" + lockName(id) + "\",0)"), QStringLiteral("1"));
        }
    } catch (const std::runtime_error &) {
    }
    // On the release path the other client still owns the lock after the guard's destructor ran.
    if (path == "release") {
        QCOMPARE(valueOn(other.get(), "SELECT IS_USED_LOCK(\"" + lockName(id) + "\")"),
                 QString::number(other->ConnectionNumber()));
    } else {
        // On the other paths the guard's end freed the lock; GET_LOCK with timeout 0 would fail at
        // once rather than wait if it were still held.
        QCOMPARE(valueOn(other.get(), "SELECT IS_FREE_LOCK(\"" + lockName(id) + "\")"), QStringLiteral("1"));
        QCOMPARE(valueOn(other.get(), "SELECT GET_LOCK(\"" + lockName(id) + "\",0)"), QStringLiteral("1"));
    }
    // The holder's next ID is that one again once the other client lets it go.
    ReleaseID(other.get(), "users", id);
    // No row was inserted, so once the lock is free the same ID, 1000001, is chosen again.
    TNewID again(holder.get(), "users", "UserID", 1000000);
    QCOMPARE(again.value(), id);
}

void TestGuards::twoClientsGetDifferentIDs()
{
    auto a = M4TestDB::newConnection();
    auto b = M4TestDB::newConnection();
    // With 1000004 stored, client a gets 1000005; client b skips 1000005, locked by a, and gets
    // 1000006.
    M4TestDB::exec(insertUser(1000004));
    TNewID first(a.get(), "users", "UserID", 1000000);
    TNewID second(b.get(), "users", "UserID", 1000000);
    QCOMPARE(first.value(), 1000005);
    QCOMPARE(second.value(), 1000006);
    {
        TTransaction t(b.get());
        execOn(b.get(), insertUser(second.value()));
        t.commit();
    }
    // After 1000006 is stored and its lock released, b's next ID skips 1000005 (still locked by a)
    // and 1000006 (now a row), giving 1000007.
    second.release();
    TNewID third(b.get(), "users", "UserID", 1000000);
    QCOMPARE(third.value(), 1000007);
}

void TestGuards::idLockNamedAfterTheDatabase_data()
{
    QTest::addColumn<QString>("suffix");
    // The suffixes hold QString::arg placeholders and an escaped percent sign, which a name built
    // with arg could replace or alter.
    for (const char *suffix : {"%1", "%2", "%3", "%L1", "%%3"})
        QTest::newRow(suffix) << QString::fromLatin1(suffix);
}

// The lock is named after the database as it is called, whatever its name holds.
void TestGuards::idLockNamedAfterTheDatabase()
{
    QFETCH(QString, suffix);
    const QString database = M4TestDB::databaseName() + QLatin1Char('_') + suffix;
    M4TestDB::exec(QStringLiteral("CREATE DATABASE `") + database + QLatin1Char('`'));
    // Drops the extra database however the test function returns; it runs on the shared
    // connection, not on holder.
    auto drop = qScopeGuard(
        [&] { ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP DATABASE `") + database + QLatin1Char('`')); });
    M4TestDB::exec(QStringLiteral("CREATE TABLE `") + database + QStringLiteral("`.users (UserID INT)"));
    // holder works in the extra database, so its ID lock must carry that database's name rather
    // than the default one.
    TZConnection holder;
    M4TestDB::configure(holder, database);
    holder.Connect();
    auto other = M4TestDB::newConnection();
    TNewID id(&holder, "users", "UserID", 1000000);
    QCOMPARE(id.value(), 1000001);
    // Built by concatenation so the placeholders in the database name stay as written.
    const QString lock = database + QStringLiteral(".users.1000001");
    QCOMPARE(valueOn(other.get(), "SELECT IS_USED_LOCK(\"" + lock + "\")"),
             QString::number(holder.ConnectionNumber()));
    id.release();
    QCOMPARE(valueOn(other.get(), "SELECT IS_FREE_LOCK(\"" + lock + "\")"), QStringLiteral("1"));
}

void TestGuards::idLockLostWithTheConnection_data()
{
    QTest::addColumn<QString>("found");   // how the lost connection is noticed
    QTest::newRow("by a read before the insert") << "read";
    QTest::newRow("by the check before the insert") << "ping";
}

// A reconnect between NewID and the insert would leave the ID without its lock; the
// insert is refused instead, and the next ID is taken under a lock again.
void TestGuards::idLockLostWithTheConnection()
{
    QFETCH(QString, found);
    auto holder = M4TestDB::newConnection();
    auto other = M4TestDB::newConnection();
    // 0 makes the insert check the idle connection first, so the check finds the kill; -1 skips
    // the check, so the read below finds it.
    holder->PingAfterIdleMs = found == "ping" ? 0 : -1;
    M4LogCapture log;
    int id = 0;
    bool refused = false;
    try {
        TNewID newId(holder.get(), "users", "UserID", 1000000);
        id = newId.value();
        // The killed session takes its named locks with it, so from here the ID has no lock on the
        // server.
        QVERIFY(M4TestDB::killConnection(holder.get()));
        // The read reconnects and runs again on the new session, returning an empty count.
        if (found == "read")
            QCOMPARE(valueOn(holder.get(), "SELECT COUNT(*) FROM users"), QStringLiteral("0"));
        // Another client may hold the ID's lock meanwhile.
        QCOMPARE(valueOn(other.get(), "SELECT GET_LOCK(\"" + lockName(id) + "\",0)"), QStringLiteral("1"));
        // The insert must be refused: after the reconnect the ID's lock belongs to the other
        // client, not to the holder.
        execOn(holder.get(), insertUser(id));
    } catch (const EDatabaseError &e) {
        refused = true;
        QVERIFY2(e.message().contains("ID"), qPrintable(e.message()));
    }
    QVERIFY(refused);
    // Exactly one reconnect in both rows: made by the read, or by the check before the insert.
    QCOMPARE(holder->ReconnectCount(), 1);
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM users"), QStringLiteral("0"));
    // The other client's lock survived the guard's release.
    QCOMPARE(valueOn(other.get(), "SELECT IS_USED_LOCK(\"" + lockName(id) + "\")"),
             QString::number(other->ConnectionNumber()));

    // id is still locked by the other client, so the next ID is id + 1, taken under a new lock.
    TNewID next(holder.get(), "users", "UserID", 1000000);
    QCOMPARE(next.value(), id + 1);
    execOn(holder.get(), insertUser(next.value()));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM users"), QStringLiteral("1"));
}

void TestGuards::namedLockHeldForTheScope_data()
{
    QTest::addColumn<bool>("throws");
    QTest::newRow("end of scope") << false;
    QTest::newRow("exception") << true;
}

void TestGuards::namedLockHeldForTheScope()
{
    QFETCH(bool, throws);
    auto holder = M4TestDB::newConnection();
    auto other = M4TestDB::newConnection();
    // serverName prefixes the given name with the connection's database name, as the comparison
    // shows.
    const QString name = TNamedLock::serverName(holder.get(), "cars.CarIMEI");
    QCOMPARE(name, M4TestDB::databaseName() + ".cars.CarIMEI");
    try {
        TNamedLock lock(holder.get(), "cars.CarIMEI");
        QCOMPARE(valueOn(other.get(), "SELECT IS_USED_LOCK(\"" + name + "\")"),
                 QString::number(holder->ConnectionNumber()));
        // A second saver that cannot wait for it is refused.
        try {
            // Timeout 0 means no waiting, so the held lock makes this constructor raise at once.
            TNamedLock second(other.get(), "cars.CarIMEI", 0);
            QFAIL("a held lock was had twice");
        } catch (const EDatabaseError &e) {
            // The refusal carries a fixed user-facing message, compared here word for word.
            QCOMPARE(e.message(), QStringLiteral("Drugi korisnik upravo sprema iste podatke; pokušajte ponovo."));
        }
        if (throws)
            throw std::runtime_error("editor failed");
    } catch (const std::runtime_error &) {
    }
    // Whether the scope ended normally or by exception, the lock is free after it.
    QCOMPARE(valueOn(other.get(), "SELECT IS_FREE_LOCK(\"" + name + "\")"), QStringLiteral("1"));
    TNamedLock second(other.get(), "cars.CarIMEI", 0);
    QCOMPARE(valueOn(holder.get(), "SELECT IS_USED_LOCK(\"" + name + "\")"),
             QString::number(other->ConnectionNumber()));
}

// A reconnect between the check and the write would leave the write outside the lock:
// the write is refused instead.
void TestGuards::namedLockLostWithTheConnection()
{
    auto holder = M4TestDB::newConnection();
    // 0 makes the write check the connection first, and that check finds the kill.
    holder->PingAfterIdleMs = 0;
    M4LogCapture log;
    bool refused = false;
    try {
        TNamedLock lock(holder.get(), "drivers.Button");
        QVERIFY(M4TestDB::killConnection(holder.get()));
        // The connection could come back for this write, but its named lock died with the old
        // session, so the write is refused.
        execOn(holder.get(), insertUser(1000001));
    } catch (const EDatabaseError &e) {
        refused = true;
        QVERIFY2(e.message().contains("lock"), qPrintable(e.message()));
    }
    QVERIFY(refused);
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM users"), QStringLiteral("0"));
    // Once the lock guard has ended, the same insert goes through on the reconnected connection.
    execOn(holder.get(), insertUser(1000001));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM users"), QStringLiteral("1"));
}

void TestGuards::rowLockedForSave()
{
    auto saver = M4TestDB::newConnection();
    auto other = M4TestDB::newConnection();
    M4TestDB::exec(insertUser(1000001));
    // With no transaction open, the row lock is refused even though the row exists.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, LockRowForSave(saver.get(), "users", "UserID", 1000001, "gone"));
    {
        TTransaction transaction(saver.get());
        try {
            // A missing row raises with exactly the message the caller passed.
            LockRowForSave(saver.get(), "users", "UserID", 1000002, "Korisnik je obrisan.");
            QFAIL("a missing row was locked");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Korisnik je obrisan."));
        }
        LockRowForSave(saver.get(), "users", "UserID", 1000001, "gone");
        // Another console cannot delete it before the save ends.
        execOn(other.get(), "SET SESSION innodb_lock_wait_timeout=1");
        // The delete waits on the save's row lock and fails after the one-second wait set above.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, execOn(other.get(), "DELETE FROM users WHERE UserID=1000001"));
        transaction.commit();
    }
    // After the commit the row lock is gone and the delete goes through.
    execOn(other.get(), "DELETE FROM users WHERE UserID=1000001");
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM users"), QStringLiteral("0"));
    {
        // While this TTableAway for users is alive, locking the row raises even inside a
        // transaction; built first, it ends after the transaction guard.
        TTableAway away("users");
        TTransaction transaction(saver.get());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, LockRowForSave(saver.get(), "users", "UserID", 1000001, "gone"));
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestGuards)
#include "tst_guards.moc"
