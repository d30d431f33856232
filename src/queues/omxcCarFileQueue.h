#pragma once
// The file queue towards the vehicles: every file the console sends to a unit is one
// pending carfiles row, written here.
#include <QByteArray>
#include <QString>

class TZConnection;

// Kinds of queued files (carfiles.WareHouseID).
enum TCarFileKind : int {
    CarFileRoute = 0x4000,        // 16384
    CarFileFirmware = 0x8000,     // 32768
    CarFileConfig = 0x8100,       // 33024
    CarFileBootLoader = 0x8200,   // 33280
    CarFileZone = 0x8300,         // 33536
};

inline constexpr int CarConfigFileSize = 256;
inline const char *const CarConfigFileDescription = "Config";

// INSERT of one pending row for the vehicle: queued now, kind, the body byte-exact with
// its size, transaction 0, the description and the user who queued it. The direction
// column is left to its default ("S", towards the vehicle). Throws EDatabaseError.
void QueueCarFile(TZConnection *connection, int carID, int kind, const QByteArray &body,
                  const QString &description, int userID);

// Stores a configuration record in cars.CarConfig and queues it as a "Config" file, in
// one transaction: both rows or neither. Throws EDatabaseError, also when the record is
// not 256 bytes long or the vehicle does not exist.
void StoreAndQueueCarConfig(TZConnection *connection, int carID, const QByteArray &record256, int userID);
