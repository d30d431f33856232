#pragma once
// The rows of the vehicle list: every vehicle with its type and group and, when asked,
// its newest event with the battery verdict and the head and total of its file queue.
#include "base/omxcDateTime.h"
#include <QByteArray>
#include <QList>
#include <QString>

class TZConnection;
class TOMXStorage;

struct TCarListRow {
    // Vehicle, type and group (always filled).
    int CarID = 0;
    QString CarName;
    QString CarGroup;          // the group's name, "Negrupirano" when empty
    QString DBGroupName;       // the group's name as read
    QString CarIMEI;
    QString CarTypeName;
    QString CarDescription;    // line breaks as blanks
    bool CarScheduled = false;
    int CarImageID = 0;
    int CarTypeID = 0;
    int CarGroupID = 0;
    int CarIconID = 0;
    int CarColor = 0;
    int CarDeviceVersion = 0;
    double Umin = 0;
    double Umax = 0;

    // Newest event (HasStatus when the event part was fetched).
    bool HasStatus = false;
    QString EventType;
    TDateTime EventStart;
    int EventResultID = 0;     // 0..255
    QString EventResult;
    double Ugt = 0, Upt = 0, Ug5 = 0, Up5 = 0;
    bool Motor = false;
    QString BatteryStatus;
    int BatteryStatusID = -1;  // 0, 1 or 2; -1 when not fetched

    // Oldest pending outgoing file (HasQueue when the queue part was fetched).
    bool HasQueue = false;
    QString FileToSend;
    double FileSize = 0;       // kilobytes
    QString FileUser;
    double SizeTotal = 0;      // kilobytes

    bool operator==(const TCarListRow &) const = default;
};

struct TCarListOptions {
    bool VehicleStatusRefresh = true;
    bool VehicleQueueRefresh = true;
};

// Which event is a vehicle's newest and which pending file heads its queue, where
// start times are equal: the newest event is the one with the latest EventStartTime,
// then the smallest EventType (as bytes), EventResult, Ugt, Upt, Ug5, Up5 and Motor (as
// bytes); the head of the queue is the pending file with the earliest FileStart, then
// the smallest WareHouseID, TransactionID, FileDescription (as bytes), FileSize and
// UserID. Empty values come first in ascending order and last in descending order, as
// the server sorts them. Both loaders follow these rules and name no index.

// Reads the list with a fixed number of statements whatever the number of vehicles
// (three for the vehicles with their types and groups, one for the newest events, two
// for the queues and their users).
// Rows come in the database's order of the vehicle query. statements (optional) gets
// the count. When a statement fails the result is empty and error (optional) gets the
// server's message (never empty then); otherwise error is cleared.
QList<TCarListRow> LoadCarList(TZConnection *connection, const TCarListOptions &options,
                               int *statements = nullptr, QString *error = nullptr);

// The same rows read vehicle by vehicle: the vehicle query, then per vehicle the newest
// event, the oldest pending file and, when there is one, the pending total.
QList<TCarListRow> LoadCarListPerVehicle(TZConnection *connection, const TCarListOptions &options,
                                         int *statements = nullptr, QString *error = nullptr);

// Brings the store's vehicle records (kind 34) to one record per row: the record of a
// vehicle already there is updated in place (its check state stays), new vehicles are
// appended in row order, vanished ones retired (see TOMXStorage).
void FillCarObjects(TOMXStorage &store, const QList<TCarListRow> &rows);

inline const char *const EmptyQueueText = "Prazan red čekanja";

enum class TCarConfigRead { Found, Missing, Failed };
// The vehicle's configuration record as stored (NULL: empty). Failed: errorText (optional)
// gets the server's error.
TCarConfigRead ReadCarConfig(TZConnection *connection, int carID, QByteArray &record,
                             QString *errorText = nullptr);

// Configuration copy by drag and drop.
// The drag text of a row.
QString CarConfigDragText(const QString &carName);
// A drop is allowed only onto another vehicle.
inline bool CanDropCarConfig(int dragCarID, int targetCarID) { return dragCarID != targetCarID; }
QString CopyCarConfigQuestion(const QString &sourceName, const QString &targetName);
// Copies the source's 256-byte configuration record into the target vehicle and queues
// it as a "Config" file, both in one transaction. Returns whether it was copied. The
// same vehicle copies nothing; a failed read, a record of another length or a failed
// write copies nothing either and puts the reason into error (optional).
bool CopyCarConfig(TZConnection *connection, int sourceCarID, int targetCarID, int userID,
                   QString *error = nullptr);
