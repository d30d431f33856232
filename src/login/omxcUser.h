#pragma once
// The current user record: identity, rights and the object groups the user's group may see.
#include <QList>
#include <QString>

// The userevents row written by a log-in; the log-out updates exactly this row.
struct TUserEventRow {
    bool Written = false;
    int UserID = 0;
    int ConnectionID = 0;
    QString Login;       // DateTimeToSQL text of the log-in time
};

class TOMXUser {
public:
    TOMXUser() = default;

    int UserID = 0;
    int UserGroupID = 0;
    QString UserName;
    bool IsAdmin = false;
    QList<int> CarGroups;
    QList<int> ObjectGroups;
    QList<int> RouteGroups;
    QList<int> ZoneGroups;
    QList<int> DriverGroups;
    QList<int> TransGroups;
    quint8 CarPriv = 0;
    quint8 ObjectPriv = 0;
    quint8 RoutePriv = 0;
    quint8 ZonePriv = 0;
    quint8 DrivePriv = 0;
    quint8 TransPriv = 0;
    bool CanCall = false;
    bool WatchAlarm = false;
    bool SendSMS = false;

    // The row the log-in of this run wrote into userevents.
    TUserEventRow LoginEvent;

    enum { glCars = 0, glObjects, glRoutes, glZones, glDrivers, glTransmitters, GroupListCount };
    // List 0..5 in the order above; nullptr for any other number.
    QList<int> *Groups(int list);
    const QList<int> *Groups(int list) const;
    // "12,15,20"; "null" for an empty list; empty text for a number outside 0..5.
    QString GroupList(int list) const;

    // Everything but UserID back to the initial values.
    void ClearRights();
};
