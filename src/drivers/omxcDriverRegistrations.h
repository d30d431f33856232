#pragma once
// The drivers currently registered on each vehicle.
//
// On a vehicle a key counts as registered when, over the vehicle's rows of that key up to
// one day after the present moment, the log-ins outnumber the log-outs ("Y" counts +1,
// any other value -1). A vehicle shows its first two registered keys in key order, each
// with the time of its newest such row and the driver holding the key (of several, the
// lowest DriverID); only the first one's photo is read.
#include "base/omxcDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class TZConnection;
class TOMXStorage;

// A vehicle of the list as the vehicle list last put it into the map object store.
struct TRegistrationVehicle {
    int CarID = 0;
    QString CarName;
    QString CarGroup;          // "Negrupirano" when the vehicle has no group name
    int CarImageID = 0;
};

// The store's vehicles (kind 34) in list order.
QList<TRegistrationVehicle> RegistrationVehicles(const TOMXStorage &store);

struct TRegisteredDriver {
    qint64 Button = 0;
    QString DriverName;        // empty when no driver holds the key
    QString DriverDesc;
    QString WorkPlaceName;
    std::optional<TDateTime> Time;
    QByteArray DriverImage;    // the first driver's photo bytes as stored; always empty for the second

    bool operator==(const TRegisteredDriver &) const = default;
};

struct TCurrentRegistration {
    int CarID = 0;
    QString CarName;
    QString CarGroup;
    QString CarDescription;
    int CarImageID = 0;
    QList<TRegisteredDriver> Drivers;   // at most two

    bool operator==(const TCurrentRegistration &) const = default;
};

struct TCurrentRegistrations {
    QList<TCurrentRegistration> Rows;   // one per vehicle, in the given order
    bool Ok = true;
    QString ErrorText;                  // the server's error when a read failed (then no rows)
};

// The rows for the vehicles at the moment now, in a fixed number of statements (at most
// four, whatever the number of vehicles); statements (optional) gets the number run.
TCurrentRegistrations LoadCurrentRegistrations(TZConnection *connection, const QList<TRegistrationVehicle> &vehicles,
                                               TDateTime now, int *statements = nullptr);

// The same rows read vehicle by vehicle (one statement for the description, one for the
// registered keys and one per shown key). For comparison only.
TCurrentRegistrations LoadCurrentRegistrationsPerVehicle(TZConnection *connection,
                                                         const QList<TRegistrationVehicle> &vehicles, TDateTime now,
                                                         int *statements = nullptr);
