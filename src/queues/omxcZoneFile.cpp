/*
 * Turns a zone's points into the file body the units read and queues it as a CarFileZone row.
 * Points come from zonepoints in PointOrder; each adds X then Y as big-endian 4-byte floats.
 */
#include "queues/omxcZoneFile.h"
#include "db/omxcDirQuery.h"
#include "queues/omxcCarFileQueue.h"

#include <QtEndian>
#include <cstring>

namespace {

void appendFloat(QByteArray &body, double value)
{
    // The double is narrowed to float; memcpy copies its bit pattern without aliasing problems.
    // For example, 1.0 gives bits 0x3F800000, appended as 3F 80 00 00.
    const float f = float(value);
    quint32 bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    char bytes[4];
    qToBigEndian(bits, bytes);
    body.append(bytes, 4);
}

} // namespace

QByteArray ZoneFileBody(TZConnection *connection, int zoneID)
{
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT PointX, PointY FROM zonepoints WHERE ZoneID=\"%1\" ORDER BY PointOrder").arg(zoneID);
    q.Open();
    if (q.Failed() || !q.Active)
        throw EDatabaseError(q.Failed() ? q.LastErrorText() : QStringLiteral("Not connected to the database"),
                             q.LastErrorCode());
    QByteArray body;
    // Eight bytes per point: a zone of 4 points gives a 32-byte body.
    body.reserve(q.RecordCount * 8);
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        // A coordinate that cannot be parsed is written as 0.
        appendFloat(body, StrToFloatAny(q.FieldByName(QStringLiteral("PointX")), 0));
        appendFloat(body, StrToFloatAny(q.FieldByName(QStringLiteral("PointY")), 0));
    }
    return body;
}

void QueueZoneFile(TZConnection *connection, int carID, int zoneID, const QString &zoneName, int userID)
{
    // The body is read before the insert, so a read failure throws with nothing queued.
    const QByteArray body = ZoneFileBody(connection, zoneID);
    QueueCarFile(connection, carID, CarFileZone, body, QStringLiteral("Zone: ") + zoneName, userID);
}
