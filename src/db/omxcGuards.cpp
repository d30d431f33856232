/*
 * Implements the guards declared in omxcGuards.h on top of the connection's private bookkeeping.
 * TTransaction hands begin, commit and rollback to the connection, which tracks nesting. TNewID
 * pairs NewID with ReleaseID so the ID's lock ends with the scope. TNamedLock takes a server lock
 * with GET_LOCK and records its name in the connection's lock set, where a reconnect can see it is
 * gone. LockRowForSave reads one row FOR UPDATE inside the transaction that is already open.
 */
#include "db/omxcGuards.h"

TTransaction::TTransaction(TZConnection *connection) : m_connection(connection)
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Not connected to the database"));
    // Asked before beginTransaction, so it tells whether another guard was already open when this
    // one began.
    m_nested = m_connection->InTransaction();
    m_connection->beginTransaction();
}

TTransaction::~TTransaction()
{
    // Reached when commit() never ran. rollbackTransaction is noexcept, so a destructor running
    // during unwinding cannot throw a second exception.
    if (!m_done)
        m_connection->rollbackTransaction();
}

void TTransaction::commit()
{
    if (m_done)
        return;
    // Whatever commitTransaction raises, the transaction is over.
    m_done = true;
    m_connection->commitTransaction();
}

TNewID::TNewID(TZConnection *connection, const QString &table, const QString &column, int base)
    : m_connection(connection), m_table(table)
{
    m_id = NewID(connection, table, column, base);
    // Set only after NewID has returned, so ReleaseID is never called for an ID that was not had.
    m_held = true;
}

TNewID::~TNewID()
{
    // release() may raise, and an exception leaving a destructor would end the program, so it is
    // only logged here.
    try {
        release();
    } catch (const std::exception &e) {
        qCWarning(lcDb, "releasing ID %d of %s: %s", m_id, qUtf8Printable(m_table), e.what());
    }
}

void TNewID::release()
{
    if (!m_held)
        return;
    // Cleared before ReleaseID, so a release() that raised is not tried again by the destructor.
    m_held = false;
    ReleaseID(m_connection, m_table, m_id);
}

QString TNamedLock::serverName(const TZConnection *connection, const QString &name)
{
    // For example, Database "omx" and name "drivers.Button" give "omx.drivers.Button".
    return EscapeSQL(connection->Database) + QLatin1Char('.') + name;
}

TNamedLock::TNamedLock(TZConnection *connection, const QString &name, int timeoutSeconds)
    : m_connection(connection)
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Not connected to the database"));
    m_lock = serverName(connection, name);
    TOMXDirQuery q(connection);
    // For example: SELECT GET_LOCK("omx.drivers.Button",10), which waits up to ten seconds and
    // yields 1 when the lock is had.
    q.SQL = QStringLiteral("SELECT GET_LOCK(\"") + m_lock + QStringLiteral("\",") + QString::number(timeoutSeconds)
            + QLatin1Char(')');
    q.Open();
    if (!q.Active)
        throw EDatabaseError(QStringLiteral("Zaključavanje za provjeru nije uspjelo: ") + q.LastErrorText(),
                             q.LastErrorCode());
    // NULL: the server could not take it (the wait was killed, say); 0: another client held it.
    if (q.FieldIsNull(0))
        throw EDatabaseError(QStringLiteral("Zaključavanje za provjeru nije uspjelo."));
    if (q.FieldByIndex(0) != QLatin1String("1"))
        throw EDatabaseError(QStringLiteral("Drugi korisnik upravo sprema iste podatke; pokušajte ponovo."));
    // Recorded on the connection so that a reconnect knows this lock was lost and refuses the next
    // write.
    m_connection->m_idLocks.insert(m_lock);
}

TNamedLock::~TNamedLock()
{
    m_connection->m_idLocks.remove(m_lock);
    // With no NewID or TNamedLock lock left, no later write depends on a lock, so the lost mark is
    // dropped.
    if (m_connection->m_idLocks.isEmpty())
        m_connection->m_idLocksLost = false;
    try {
        TOMXDirQuery q(m_connection);
        q.SQL = QStringLiteral("SELECT RELEASE_LOCK(\"") + m_lock + QStringLiteral("\")");
        // Sent through ExecSQL, which is not re-run after a reconnect, and whose errors raise so
        // they reach the log below.
        q.ExecSQL();
    } catch (const std::exception &e) {
        qCWarning(lcDb, "releasing lock %s: %s", qUtf8Printable(m_lock), e.what());
    }
}

void LockRowForSave(TZConnection *connection, const QString &table, const QString &column, qint64 id,
                    const QString &goneText)
{
    // A FOR UPDATE lock lasts only until the transaction ends; without one it would be released as
    // soon as the statement finished.
    if (!connection || !connection->InTransaction())
        throw EDatabaseError(QStringLiteral("No transaction is open"));
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ") + column + QStringLiteral("=\"")
            + QString::number(id) + QStringLiteral("\" FOR UPDATE");
    q.Open();
    // Open swallows errors, so Active is what separates a failed read from a row that is really
    // gone.
    if (!q.Active)
        throw EDatabaseError(q.LastErrorText().isEmpty() ? QStringLiteral("Not connected to the database")
                                                         : q.LastErrorText(),
                             q.LastErrorCode());
    if (q.RecordCount == 0)
        throw EDatabaseError(goneText);
}
