/*
 * Reads, saves and deletes rows of drivers, the key (Button) each driver carries, and the driver's
 * photo. Every save that checks a key and writes it takes the shared named lock kKeyLock first,
 * then a transaction. Inside that transaction it locks the driver's row, repeats the duplicate-key
 * check and writes. A new driver takes its ID through TNewID before the transaction begins. Reads
 * return Found, Missing or Failed, so an error is never taken for an absent row. The photo helpers
 * turn an image file into JPEG bytes of fixed size, and those bytes back into an image.
 */
#include "drivers/omxcDriverEdit.h"
#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"

#include <QBuffer>
#include <QImageReader>

namespace {

QString flag(bool set)
{
    return set ? QStringLiteral("Y") : QStringLiteral("N");
}

// The server's text is used only while connected and when it is non-empty; a connection that never
// opened leaves no text, so the generic message stands in.
QString readError(const TOMXDirQuery &q)
{
    return q.Connection && q.Connection->Connected() && !q.LastErrorText().isEmpty()
               ? q.LastErrorText()
               : QStringLiteral("Not connected to the database");
}

// Opens a read whose failure must not pass for an empty result.
void openOrRaise(TOMXDirQuery &q)
{
    q.Open();
    if (!q.Active)
        throw EDatabaseError(readError(q), q.LastErrorCode());
}

// ExecSQL raises EDatabaseError, so a failed statement leaves the caller's scope and its guards
// roll back and release.
void exec(TZConnection *connection, const QString &sql)
{
    TOMXDirQuery q(connection);
    q.SQL = sql;
    q.ExecSQL();
}

// Held by every save that checks a driver's key and writes it.
constexpr QLatin1String kKeyLock("drivers.Button");

void lockDriver(TZConnection *connection, int driverID)
{
    // Raises with the given text when the driver's row has been deleted, so the UPDATE never
    // silently touches zero rows.
    LockRowForSave(connection, QStringLiteral("drivers"), QStringLiteral("DriverID"), driverID,
                   QStringLiteral("Vozač je u međuvremenu obrisan; ništa nije spremljeno."));
}

} // namespace

TDriverRead ReadDriverRecord(TZConnection *connection, int driverID, TDriverRecord &record, QString *errorText)
{
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM drivers WHERE DriverID=\"%1\"").arg(driverID);
    q.Open();
    if (!q.Active) {
        if (errorText)
            *errorText = readError(q);
        return TDriverRead::Failed;
    }
    // The read succeeded but found no row: Missing, kept apart from Failed above.
    if (q.RecordCount == 0)
        return TDriverRead::Missing;
    record.DriverID = driverID;
    record.DriverName = q.FieldByName(QStringLiteral("DriverName"));
    record.DriverDesc = q.FieldByName(QStringLiteral("DriverDesc"));
    // NULL or non-numeric text reads as the default, 0.
    record.DriverGroupID = q.FieldAsInt(QStringLiteral("DriverGroupID"), 0);
    record.Button = q.FieldAsInt64(QStringLiteral("Button"), 0);
    record.AUXCode = q.FieldByName(QStringLiteral("AUXCode"));
    record.DriverPIN = q.FieldByName(QStringLiteral("DriverPIN"));
    record.DriverActive = q.FieldAsFlag(QStringLiteral("DriverActive"));
    record.WorkPlaceID = q.FieldAsInt(QStringLiteral("WorkPlaceID"), 0);
    // Taken as raw bytes, so JPEG data is not altered by a text conversion.
    record.DriverImage = q.FieldBytesByName(QStringLiteral("DriverImage"));
    return TDriverRead::Found;
}

TWorkPlaceChoice LoadWorkPlaces(TZConnection *connection)
{
    TWorkPlaceChoice choice;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM driverworkplace ORDER BY WorkPlaceName");
    q.Open();
    if (!q.Active) {
        choice.Ok = false;
        choice.ErrorText = readError(q);
        return choice;
    }
    // Next moves to the following row after each append, RecordCount rows in all.
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        choice.Rows.append(
            {q.FieldAsInt(QStringLiteral("WorkPlaceID"), 0), q.FieldByName(QStringLiteral("WorkPlaceName"))});
    return choice;
}

bool DriverKeyTaken(TZConnection *connection, qint64 key, int driverID)
{
    // 0 means the driver has no key, and 0 is never a clash; the query also skips rows whose
    // Button is 0.
    if (key == 0)
        return false;
    TOMXDirQuery q(connection);
    // The driver's own row is excluded, so re-saving an unchanged key is not a duplicate; a new
    // driver passes 0.
    q.SQL = QStringLiteral("SELECT DriverID FROM drivers WHERE Button=\"%1\" AND DriverID<>\"%2\" AND Button<>0")
                .arg(key)
                .arg(driverID);
    // Raises on failure: an empty result would read as a free key and let a duplicate through.
    openOrRaise(q);
    return q.RecordCount > 0;
}

TDriverSave SaveDriverRecord(TZConnection *connection, TDriverRecord &record, bool newDriver, int idBase)
{
    // A new driver with no key but with an AUX code is given its own ID as Button (see below).
    const bool auxOnly = newDriver && record.Button == 0 && !record.AUXCode.isEmpty();
    // An existing driver without a key, or a new one with neither key nor AUX code, returns before
    // touching the database.
    if (record.Button == 0 && !auxOnly)
        return TDriverSave::EmptyKey;
    // Declared first, so it is destroyed last. The transaction commits or rolls back before the
    // lock is released, and the next console's key check sees the committed row.
    TNamedLock keyLock(connection, kKeyLock);

    const QString group = QString::number(record.DriverGroupID);
    const QString name = EscapeSQL(record.DriverName);
    const QString desc = EscapeSQL(record.DriverDesc);
    const QString pin = EscapeSQL(record.DriverPIN);
    const QString aux = EscapeSQL(record.AUXCode);
    const QString place = QString::number(record.WorkPlaceID);
    const QString photo = EscapeSQLBytes(record.DriverImage);
    if (!newDriver) {
        TTransaction transaction(connection);
        // The row is locked before the key check, so a driver deleted meanwhile raises instead of
        // being updated.
        lockDriver(connection, record.DriverID);
        if (DriverKeyTaken(connection, record.Button, record.DriverID))
            return TDriverSave::DuplicateKey;
        exec(connection, QStringLiteral("UPDATE drivers SET DriverGroupID=\"") + group + QStringLiteral("\", DriverName=\"")
                             + name + QStringLiteral("\", DriverDesc=\"") + desc + QStringLiteral("\", DriverPIN=\"")
                             + pin + QStringLiteral("\", DriverActive=\"") + flag(record.DriverActive)
                             + QStringLiteral("\", Button=") + QString::number(record.Button)
                             + QStringLiteral(", AUXCode=\"") + aux + QStringLiteral("\", WorkPlaceID=\"") + place
                             + QStringLiteral("\", DriverChanged=\"Y\", DriverImage=\"") + photo
                             + QStringLiteral("\" WHERE DriverID=\"") + QString::number(record.DriverID)
                             + QStringLiteral("\""));
        transaction.commit();
        return TDriverSave::Saved;
    }
    // Runs under keyLock but outside any transaction. For an AUX-only driver Button is 0, so the
    // check returns false at once.
    if (DriverKeyTaken(connection, record.Button, 0))
        return TDriverSave::DuplicateKey;
    // Taken before the transaction, as omxcGuards.h asks. Its lock is released only after the
    // commit below, because id outlives transaction.
    TNewID id(connection, QStringLiteral("drivers"), QStringLiteral("DriverID"), idBase);
    TTransaction transaction(connection);
    // For example, with idBase 5000000, NewID yielding 5000012 gives an AUX-only driver
    // Button=5000012.
    const qint64 key = auxOnly ? qint64(id.value()) : record.Button;
    exec(connection, QStringLiteral("INSERT INTO drivers SET DriverID=\"") + QString::number(id.value())
                         + QStringLiteral("\", DriverGroupID=\"") + group + QStringLiteral("\", DriverName=\"") + name
                         + QStringLiteral("\", DriverDesc=\"") + desc + QStringLiteral("\", DriverPIN=\"") + pin
                         + QStringLiteral("\", DriverActive=\"") + flag(record.DriverActive)
                         + QStringLiteral("\", AUXCode=\"") + aux + QStringLiteral("\", Button=")
                         + QString::number(key) + QStringLiteral(", WorkPlaceID=\"") + place
                         + QStringLiteral("\", DriverChanged=\"Y\", DriverImage=\"") + photo + QStringLiteral("\""));
    transaction.commit();
    // The record is updated only after the commit succeeded, so a caller sees the new ID and key
    // only for a saved row.
    record.DriverID = id.value();
    record.Button = key;
    return TDriverSave::Saved;
}

void DeleteDriverRecord(TZConnection *connection, int driverID)
{
    // No lock and no existence check; an error raises from ExecSQL.
    exec(connection, QStringLiteral("DELETE FROM drivers WHERE DriverID=\"%1\"").arg(driverID));
}

TDriverRead ReadDriverKey(TZConnection *connection, int driverID, qint64 &key, QString *errorText)
{
    // Reset first, so Failed and Missing both leave key at 0.
    key = 0;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT Button FROM drivers WHERE DriverID=\"%1\"").arg(driverID);
    q.Open();
    if (!q.Active) {
        if (errorText)
            *errorText = readError(q);
        return TDriverRead::Failed;
    }
    if (q.RecordCount == 0)
        return TDriverRead::Missing;
    key = q.FieldAsInt64(QStringLiteral("Button"), 0);
    return TDriverRead::Found;
}

TDriverKeyChange ChangeDriverKey(TZConnection *connection, int driverID, qint64 oldKey, qint64 newKey)
{
    // A key of 0 means none; nothing is locked or written.
    if (newKey == 0)
        return TDriverKeyChange::Ignored;
    TNamedLock keyLock(connection, kKeyLock);
    TTransaction transaction(connection);
    lockDriver(connection, driverID);
    if (DriverKeyTaken(connection, newKey, driverID))
        return TDriverKeyChange::DuplicateKey;
    // Rows of button carrying the old key are moved to the new one in the same transaction. This
    // is skipped when there was no old key or the key did not change.
    if (oldKey != 0 && oldKey != newKey)
        exec(connection, QStringLiteral("UPDATE button SET Button=%1 WHERE Button=\"%2\"").arg(newKey).arg(oldKey));
    exec(connection, QStringLiteral("UPDATE drivers SET Button=%1 WHERE DriverID=\"%2\"").arg(newKey).arg(driverID));
    transaction.commit();
    return TDriverKeyChange::Changed;
}

QByteArray DriverPhotoFromFile(const QString &path)
{
    QImageReader reader(path);
    const QImage source = reader.read();
    if (source.isNull())
        return QByteArray();
    // RGB888 drops any alpha channel before the JPEG save. The image is stretched to exactly
    // DriverPhotoWidth by DriverPhotoHeight, whatever its aspect ratio.
    const QImage photo = source.convertToFormat(QImage::Format_RGB888)
                             .scaled(DriverPhotoWidth, DriverPhotoHeight, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A failed encode returns empty bytes, the same result as an unreadable file.
    if (!photo.save(&buffer, "JPG", 100))
        return QByteArray();
    return jpeg;
}

QImage DriverPhotoImage(const QByteArray &bytes)
{
    // Empty bytes mean no photo and give a null image without trying to decode; undecodable bytes
    // also give a null image from fromData.
    if (bytes.isEmpty())
        return QImage();
    return QImage::fromData(bytes);
}
