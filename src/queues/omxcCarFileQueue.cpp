/*
 * Writes pending rows to the carfiles queue. QueueCarFile builds one INSERT with the body escaped
 * into the statement. StoreAndQueueCarConfig first validates a 256-byte configuration record, then
 * saves it on the vehicle and queues the same bytes inside one transaction.
 */
#include "queues/omxcCarFileQueue.h"
#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"

void QueueCarFile(TZConnection *connection, int carID, int kind, const QByteArray &body,
                  const QString &description, int userID)
{
    TOMXDirQuery q(connection);
    // FileSize is the byte count of the body, not of its escaped text. The body and description
    // are escaped before being spliced into the quoted values.
    q.SQL = QStringLiteral("INSERT INTO carfiles SET CarID=\"%1\", FileStart=now(), IsFileSent=\"N\", "
                           "WareHouseID=\"%2\", FileSize=\"%3\", TransactionID=\"0\", FileBody=\"")
                .arg(carID)
                .arg(kind)
                .arg(body.size())
          + EscapeSQLBytes(body) + QStringLiteral("\", FileDescription=\"") + EscapeSQL(description)
          + QStringLiteral("\", UserID=\"%1\"").arg(userID);
    q.ExecSQL();
}

void StoreAndQueueCarConfig(TZConnection *connection, int carID, const QByteArray &record256, int userID)
{
    // The size check runs before the transaction opens, so a wrong-sized record writes nothing.
    if (record256.size() != CarConfigFileSize)
        throw EDatabaseError(QStringLiteral("Konfiguracija vozila mora imati %1 bajtova, a ima %2.")
                                 .arg(CarConfigFileSize)
                                 .arg(record256.size()));
    TTransaction transaction(connection);
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("UPDATE cars SET CarConfig=\"") + EscapeSQLBytes(record256)
          + QStringLiteral("\" WHERE CarID=\"%1\"").arg(carID);
    q.ExecSQL();
    if (q.RowsAffected() == 0) {
        // Nothing changed, or no such vehicle: a queued file must belong to one.
        q.SQL = QStringLiteral("SELECT COUNT(*) FROM cars WHERE CarID=\"%1\"").arg(carID);
        q.Open();
        if (q.Failed())
            throw EDatabaseError(q.LastErrorText(), q.LastErrorCode());
        if (StrToIntDef(q.FieldByIndex(0), 0) == 0)
            throw EDatabaseError(QStringLiteral("Vozilo %1 ne postoji.").arg(carID));
        q.Close();
    }
    QueueCarFile(connection, carID, CarFileConfig, record256, QString::fromLatin1(CarConfigFileDescription), userID);
    // The commit is reached only after both statements succeeded; any throw before it skips the
    // commit.
    transaction.commit();
}
