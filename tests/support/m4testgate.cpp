/*
 * Lines up concurrent saves by stopping writes to one table in mid-statement. A gate's own
 * connection holds a named lock, and a BEFORE trigger makes every written row wait for that lock
 * until open() releases it. waitUntilBlocked() polls the server process list. TSaver runs a save
 * on its own connection and thread, so RaceTwoSaves can hold one save at the gate, start a second
 * beside it, open the gate and collect both outcomes.
 */
#include "m4testgate.h"
#include "m4testdb.h"

#include <QTest>

namespace {

// Named locks are server-wide, so the name includes the test database to keep separate test
// processes apart.
QString gateLock() { return M4TestDB::databaseName() + QStringLiteral(".test-gate"); }

} // namespace

TWriteGate::TWriteGate(const QString &table, const QString &event)
    : m_holder(M4TestDB::newConnection()), m_trigger(QStringLiteral("test_gate_") + table)
{
    TOMXDirQuery q(m_holder.get());
    q.SQL = QStringLiteral("SELECT GET_LOCK(\"") + gateLock() + QStringLiteral("\", 0)");
    q.Open();
    if (q.FieldByIndex(0) != QLatin1String("1"))
        qFatal("the gate lock is taken");
    // Each row takes the lock, waiting up to 600 seconds, and frees it at once, so once the gate
    // opens all waiting rows pass; the result is discarded, so after a timeout the row is written
    // anyway.
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER ") + m_trigger + QStringLiteral(" BEFORE ") + event
                   + QStringLiteral(" ON ") + table + QStringLiteral(" FOR EACH ROW BEGIN DO GET_LOCK(\"") + gateLock()
                   + QStringLiteral("\", 600); DO RELEASE_LOCK(\"") + gateLock() + QStringLiteral("\"); END"));
}

TWriteGate::~TWriteGate()
{
    // Opened first so rows still waiting in the trigger can go on.
    open();
    ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS ") + m_trigger);
}

void TWriteGate::open()
{
    if (m_open)
        return;
    m_open = true;
    ExecuteSQL(m_holder.get(), QStringLiteral("DO RELEASE_LOCK(\"") + gateLock() + QStringLiteral("\")"));
}

bool TWriteGate::waitUntilBlocked(qulonglong connectionNumber, const std::function<bool()> &finished)
{
    const QString sql = QStringLiteral("SELECT STATE FROM information_schema.PROCESSLIST WHERE ID=")
                        + QString::number(connectionNumber);
    return QTest::qWaitFor([&] {
        // A save that has already ended counts as success; "User lock" is the state the server
        // shows while a session waits in GET_LOCK.
        return (finished && finished()) || M4TestDB::value(sql) == QLatin1String("User lock");
    }, 60000);
}

TSaver::TSaver() : m_connection(M4TestDB::newConnection()), m_number(m_connection->ConnectionNumber()) {}

TSaver::~TSaver() { join(); }

void TSaver::start(std::function<QString(TZConnection *)> save)
{
    m_thread = std::thread([this, save = std::move(save)] {
        try {
            m_outcome = save(m_connection.get());
        } catch (const EDatabaseError &e) {
            m_outcome = QStringLiteral("error: ") + e.message();
        }
        m_finished = true;
    });
}

QString TSaver::join()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_outcome;
}

TSaveRace RaceTwoSaves(const QString &table, const QString &event, std::function<QString(TZConnection *)> first,
                       std::function<QString(TZConnection *)> second)
{
    TSaver one, two;
    // Declared after the savers, so the gate is destroyed first and opens before their destructors
    // join.
    TWriteGate gate(table, event);
    one.start(std::move(first));
    if (!TWriteGate::waitUntilBlocked(one.connectionNumber())) {
        gate.open();
        return {QStringLiteral("the first save never reached the gate: ") + one.join(), QString()};
    }
    two.start(std::move(second));
    const bool waiting = TWriteGate::waitUntilBlocked(two.connectionNumber(), [&] { return two.finished(); });
    gate.open();
    TSaveRace race{one.join(), two.join()};
    if (!waiting)
        race.second = QStringLiteral("the second save neither waited nor ended: ") + race.second;
    return race;
}
