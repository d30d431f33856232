/*
 * Holds the logged-in user's rights and six group-ID lists, reached by number through Groups() so
 * callers can loop over them.
 */
#include "login/omxcUser.h"

#include <QStringList>

QList<int> *TOMXUser::Groups(int list)
{
    // The non-const form reuses the const switch and casts the result back, so the number-to-list
    // mapping lives in one place.
    return const_cast<QList<int> *>(std::as_const(*this).Groups(list));
}

const QList<int> *TOMXUser::Groups(int list) const
{
    switch (list) {
    case glCars: return &CarGroups;
    case glObjects: return &ObjectGroups;
    case glRoutes: return &RouteGroups;
    case glZones: return &ZoneGroups;
    case glDrivers: return &DriverGroups;
    case glTransmitters: return &TransGroups;
    default: return nullptr;
    }
}

QString TOMXUser::GroupList(int list) const
{
    const QList<int> *ids = Groups(list);
    if (!ids)
        return QString();
    if (ids->isEmpty())
        return QStringLiteral("null");
    QStringList parts;
    parts.reserve(ids->size());
    for (int id : *ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

void TOMXUser::ClearRights()
{
    UserGroupID = 0;
    UserName.clear();
    IsAdmin = false;
    // Goes through Groups(), so every one of the GroupListCount lists is emptied by number.
    for (int i = 0; i < GroupListCount; ++i)
        Groups(i)->clear();
    CarPriv = ObjectPriv = RoutePriv = ZonePriv = DrivePriv = TransPriv = 0;
    CanCall = WatchAlarm = SendSMS = false;
}
