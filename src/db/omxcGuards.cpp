#include "db/omxcGuards.h"

TTransaction::TTransaction(TZConnection *connection) : m_connection(connection)
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Not connected to the database"));
    m_nested = m_connection->InTransaction();
    m_connection->beginTransaction();
}

TTransaction::~TTransaction()
{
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
    m_held = true;
}

TNewID::~TNewID()
{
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
    m_held = false;
    ReleaseID(m_connection, m_table, m_id);
}
