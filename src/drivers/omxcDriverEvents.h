#pragma once
// The registrations log: the rows of button for a period with their vehicles and
// drivers, registrations written and deleted by hand, and the choices of the dialog that
// writes them.
#include "base/omxcDateTime.h"

#include <QList>
#include <QString>

class TZConnection;
class TOMXUser;

struct TDriverEventRow {
    int CarID = 0;
    QString CarName;           // empty when the vehicle is gone
    int DriverID = 0;          // 0 when no driver holds the key
    QString Button;            // the key as stored, in decimal
    bool Login = false;        // ButtonLogin "Y"
    TDateTime Time;
    QString DriverName;
    QString DriverGroup;       // "Negrupirano" for a driver without a group, or no driver

    bool operator==(const TDriverEventRow &) const = default;
};

struct TDriverEventList {
    QList<TDriverEventRow> Rows;
    bool Ok = true;
    QString ErrorText;         // the server's error when the read failed
};

// The query of the period (start day up to and including the end day): every row for an
// administrator, otherwise the rows of drivers without a group or of the groups in
// groupList (comma-separated IDs, or "null").
QString DriverEventsSQL(TDateTime start, TDateTime end, bool isAdmin, const QString &groupList);
// Rows by vehicle and time. A failed read gives Ok false, no rows and the server's error.
TDriverEventList LoadDriverEvents(TZConnection *connection, TDateTime start, TDateTime end, const TOMXUser &user);

// Writes one registration. Raises EDatabaseError.
void InsertDriverEvent(TZConnection *connection, int carID, TDateTime time, const QString &button, bool login);
// Deletes every row with these four values. Raises EDatabaseError, also for an invalid
// time (nothing is deleted then).
void DeleteDriverEvent(TZConnection *connection, int carID, TDateTime time, const QString &button, bool login);

struct TEventChoiceItem {
    QString Value;             // CarID, or the key as stored
    QString Text;              // CarName or DriverName
};

struct TEventChoice {
    QList<TEventChoiceItem> Rows;
    bool Ok = true;
    QString ErrorText;
};

// The vehicles by name: all for an administrator, otherwise those without a group or of
// the user's linked vehicle groups.
TEventChoice LoadEventVehicles(TZConnection *connection, const TOMXUser &user);
// The drivers with a key, by name: all for an administrator, otherwise those without a
// group or of the user's linked driver groups.
TEventChoice LoadEventDrivers(TZConnection *connection, const TOMXUser &user);
