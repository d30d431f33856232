#pragma once
// A zone's polygon as the file the units read: per point X then Y, each an IEEE single
// precision float, big-endian; no header.
#include <QByteArray>
#include <QString>

class TZConnection;

// The body of the zone's points in PointOrder. Throws EDatabaseError when they cannot be read.
QByteArray ZoneFileBody(TZConnection *connection, int zoneID);
// Reads the points and queues them for the vehicle as "Zone: <name>". Throws EDatabaseError.
void QueueZoneFile(TZConnection *connection, int carID, int zoneID, const QString &zoneName, int userID);
