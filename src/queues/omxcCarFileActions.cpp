/*
 * Acts on single carfiles rows picked by TCarFileKey. It can queue a file read from disk after a
 * packet-size check, cancel, resend, delete, copy the row to another car, or write its body back
 * to disk. Cancel and resend flip IsFileSent and append a marker to FileDescription rather than
 * removing the row. The update, insert and delete actions all go through execCount and return the
 * affected row count, so 0 tells the caller that no row in the expected state matched.
 * keyCondition builds the WHERE clause shared by every action, and the outgoing filter guards the
 * state changes.
 */
#include "queues/omxcCarFileActions.h"
#include "db/omxcDbLog.h"
#include "db/omxcDirQuery.h"
#include "queues/omxcCarFileQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString keyCondition(const TCarFileKey &key)
{
    // All four key columns must match. Only fileStart is text, so it alone is escaped and quoted.
    return QStringLiteral(" WHERE CarID=%1 AND FileStart=\"%2\" AND WarehouseID=%3 AND TransactionID=%4")
        .arg(QString::number(key.carID), EscapeSQL(key.fileStart), QString::number(key.warehouseID),
             QString::number(key.transactionID));
}

int execCount(TZConnection *connection, const QString &sql)
{
    TOMXDirQuery q(connection);
    q.SQL = sql;
    q.ExecSQL();
    // The affected-row count is the only result, and errors from ExecSQL are not caught here.
    return int(q.RowsAffected());
}

// Outgoing rows only; a received row is never touched.
const QString outgoing = QStringLiteral(" AND FileSendRec<>\"R\"");

} // namespace

QString CarFileProducerDescription(int kind, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return (kind == CarFileBootLoader ? QStringLiteral("Boot-loader: ") : QStringLiteral("Firmware: ")) + name;
}

void CheckPacketSize(TZConnection *connection, qint64 statementBytes)
{
    TOMXDirQuery q(connection);
    // The server reports its statement size limit. A limit of 0, or a value that cannot be read,
    // skips the comparison.
    q.SQL = QStringLiteral("SELECT @@max_allowed_packet");
    q.Open();
    if (q.Failed())
        throw EDatabaseError(q.LastErrorText(), q.LastErrorCode());
    const qint64 limit = StrToInt64Def(q.FieldByIndex(0), 0);
    if (limit > 0 && statementBytes > limit)
        throw EDatabaseError(QStringLiteral("Datoteka je prevelika za poslužitelj baze: naredba ima %1 bajtova, "
                                            "a max_allowed_packet dopušta %2.")
                                 .arg(QString::number(statementBytes), QString::number(limit)));
}

bool QueueCarFileFromPath(TZConnection *connection, int carID, int kind, const QString &path, int userID)
{
    // Returns false only when the file cannot be opened or read in full. Database problems surface
    // instead as the EDatabaseError thrown by CheckPacketSize.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray body = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();
    const QString description = CarFileProducerDescription(kind, path);
    // Escaping at most doubles the body; the rest of the statement is short.
    CheckPacketSize(connection, qint64(body.size()) * 2 + SQLTextBytes(description).size() * 2 + 1024);
    QueueCarFile(connection, carID, kind, body, description, userID);
    return true;
}

int CancelCarFile(TZConnection *connection, const TCarFileKey &key)
{
    // Only an unsent outgoing row ("N") changes. It becomes "Y" so it is no longer sent, and
    // ";Canceled" is appended, turning "Firmware: a.bin" into "Firmware: a.bin;Canceled".
    return execCount(connection, QStringLiteral("UPDATE carfiles SET IsFileSent=\"Y\", "
                                                "FileDescription=Concat(FileDescription,\";Canceled\")")
                                     + keyCondition(key) + outgoing + QStringLiteral(" AND IsFileSent=\"N\""));
}

int ResendCarFile(TZConnection *connection, const TCarFileKey &key)
{
    // The reverse of the cancel: only a row already marked "Y" goes back to "N" and gets ";Resend"
    // appended.
    return execCount(connection, QStringLiteral("UPDATE carfiles SET IsFileSent=\"N\", "
                                                "FileDescription=Concat(FileDescription,\";Resend\")")
                                     + keyCondition(key) + outgoing + QStringLiteral(" AND IsFileSent=\"Y\""));
}

int DeleteCarFile(TZConnection *connection, const TCarFileKey &key, bool shownProcessed)
{
    // shownProcessed limits the delete to the state the row was listed under. A row whose state
    // differs is left alone, and the call returns 0.
    const QString state = shownProcessed ? QStringLiteral(" AND IsFileSent=\"Y\"")
                                         : QStringLiteral(" AND IsFileSent<>\"Y\"");
    return execCount(connection, QStringLiteral("DELETE FROM carfiles") + keyCondition(key) + outgoing + state);
}

int CopyCarFile(TZConnection *connection, const TCarFileKey &key, int newCarID, int userID)
{
    // The copy gets the new car, the current server time and state "N". LIMIT 1 keeps it to a
    // single row even if the key matches several.
    return execCount(connection,
                     QStringLiteral("INSERT INTO carfiles (CarID,FileStart,IsFileSent,WareHouseID,FileSize,"
                                    "TransactionID,FileBody,FileDescription,UserID) SELECT %1,Now(),\"N\", "
                                    "WareHouseID,FileSize,TransactionID,FileBody,FileDescription,%2 FROM carfiles")
                             .arg(QString::number(newCarID), QString::number(userID))
                         + keyCondition(key) + QStringLiteral(" LIMIT 1"));
}

QString ExtractCarFile(TZConnection *connection, const TCarFileKey &key, const QString &path)
{
    // Returns an empty string on success, otherwise a message for the user.
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT FileBody FROM carfiles") + keyCondition(key);
    q.Open();
    if (q.Failed()) {
        qCWarning(lcDb) << "reading a queued file failed:" << q.LastErrorText();
        return q.LastErrorText();
    }
    if (q.RecordCount == 0)
        return QStringLiteral("Datoteka više ne postoji u bazi.");
    const QByteArray body = q.FieldBytesByIndex(0);
    // QSaveFile writes to a temporary file and replaces the file at path only on commit, so a
    // failed write leaves any existing file intact.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit())
        return QStringLiteral("Datoteku %1 nije moguće zapisati: %2").arg(path, out.errorString());
    return QString();
}
