#include "mapstore/omxcStorage.h"

#include "db/omxcDirQuery.h"
#include "login/omxcUser.h"

#include <QHash>
#include <QStringList>
#include <QVector>

namespace {

// What a record takes over from a newer reading of its object; the state the windows
// keep in it (Checked, Selected, IconState) stays.
void takeData(TOMXDBObject &to, TOMXDBObject &from)
{
    to.Icon = from.Icon;
    to.Color = from.Color;
    to.X = from.X;
    to.Y = from.Y;
    to.ID = from.ID;
    to.GroupID = from.GroupID;
    to.Name = std::move(from.Name);
    to.GroupName = std::move(from.GroupName);
    to.DeviceVersion = from.DeviceVersion;
    to.MinX = from.MinX;
    to.MaxX = from.MaxX;
    to.MinY = from.MinY;
    to.MaxY = from.MaxY;
    to.Data = std::move(from.Data);
    to.Owner = from.Owner;
}

} // namespace

TOMXDBOption KindOption(int kind)
{
    if (!IsListedKind(kind))
        return TOMXDBOption(0);
    return TOMXDBOption(1u << (kind - okFirstListed));
}

TOMXDBOptions AllDBOptions()
{
    TOMXDBOptions all;
    for (int k = okFirstListed; k <= okLastListed; ++k)
        all |= KindOption(k);
    return all;
}

TOMXStorage::TOMXStorage() = default;

TOMXStorage::~TOMXStorage()
{
    ClearAll();
}

void TOMXStorage::SetAtlasPath(const QString &path)
{
    m_atlasPath = path;
    ClearAll();
}

const QList<TOMXDBObject *> &TOMXStorage::Objects(int kind) const
{
    static const QList<TOMXDBObject *> none;
    return IsListedKind(kind) ? m_lists[size_t(slot(kind))] : none;
}

TOMXDBObject *TOMXStorage::AddObject(std::unique_ptr<TOMXDBObject> object)
{
    if (!object || !IsListedKind(object->Kind))
        return nullptr;
    TOMXDBObject *o = object.release();
    m_lists[size_t(slot(o->Kind))].append(o);
    return o;
}

TOMXDBObject *TOMXStorage::UpdateObject(std::unique_ptr<TOMXDBObject> object)
{
    if (!object || !IsListedKind(object->Kind))
        return nullptr;
    QList<TOMXDBObject *> &list = m_lists[size_t(slot(object->Kind))];
    for (TOMXDBObject *&old : list) {
        if (old->ID == object->ID) {
            retire(old);
            old = object.release();
            return old;
        }
    }
    return AddObject(std::move(object));
}

void TOMXStorage::retire(TOMXDBObject *object)
{
    if (m_selection.Object == object)
        m_selection.Clear();
    object->m_removed = true;
    m_removed[size_t(slot(object->Kind))].append(object);
}

void TOMXStorage::syncKind(int kind, std::vector<std::unique_ptr<TOMXDBObject>> records)
{
    if (!IsListedKind(kind))
        return;
    QList<TOMXDBObject *> &list = m_lists[size_t(slot(kind))];
    QList<TOMXDBObject *> &removed = m_removed[size_t(slot(kind))];

    // Held records by ID; records sharing an ID are chained in list order.
    QHash<qint32, int> firstHeld;
    firstHeld.reserve(list.size());
    QVector<int> nextHeld(list.size(), -1);
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        const auto head = firstHeld.find(list.at(i)->ID);
        if (head == firstHeld.end()) {
            firstHeld.insert(list.at(i)->ID, i);
        } else {
            nextHeld[i] = *head;
            *head = i;
        }
    }
    QMultiHash<qint32, int> gone;
    for (int i = 0; i < removed.size(); ++i)
        gone.insert(removed.at(i)->ID, i);

    QVector<bool> kept(list.size(), false);
    QVector<bool> revived(removed.size(), false);
    QList<TOMXDBObject *> appended;
    for (std::unique_ptr<TOMXDBObject> &record : records) {
        if (!record || record->Kind != kind)
            continue;
        TOMXDBObject *target = nullptr;
        if (auto held = firstHeld.find(record->ID); held != firstHeld.end() && *held >= 0) {
            const int i = *held;
            *held = nextHeld.at(i);
            kept[i] = true;
            target = list.at(i);
        } else if (auto back = gone.find(record->ID); back != gone.end()) {
            revived[*back] = true;
            target = removed.at(*back);
            target->m_removed = false;
            gone.erase(back);
            appended.append(target);
        }
        if (target)
            takeData(*target, *record);
        else
            appended.append(record.release());
    }

    QList<TOMXDBObject *> stillRemoved;
    for (int i = 0; i < removed.size(); ++i)
        if (!revived.at(i))
            stillRemoved.append(removed.at(i));
    removed = stillRemoved;
    QList<TOMXDBObject *> held;
    held.reserve(list.size() + appended.size());
    QList<TOMXDBObject *> leaving;
    for (int i = 0; i < list.size(); ++i)
        (kept.at(i) ? held : leaving).append(list.at(i));
    held.append(appended);
    list = held;
    for (TOMXDBObject *o : std::as_const(leaving))
        retire(o);
}

int TOMXStorage::removedCount(int kind) const
{
    return IsListedKind(kind) ? int(m_removed[size_t(slot(kind))].size()) : 0;
}

TOMXDBObject *TOMXStorage::FindObject(int kind, qint32 id) const
{
    for (TOMXDBObject *o : Objects(kind))
        if (o->ID == id)
            return o;
    return nullptr;
}

void TOMXStorage::ClearKind(int kind)
{
    if (!IsListedKind(kind))
        return;
    QList<TOMXDBObject *> &list = m_lists[size_t(slot(kind))];
    if (m_selection.Object && list.contains(m_selection.Object))
        m_selection.Clear();
    qDeleteAll(list);
    list.clear();
    QList<TOMXDBObject *> &removed = m_removed[size_t(slot(kind))];
    qDeleteAll(removed);
    removed.clear();
}

void TOMXStorage::ClearAll()
{
    for (int k = okFirstListed; k <= okLastListed; ++k)
        ClearKind(k);
}

void TOMXStorage::Select(TOMXDBObject *object, int subIndex)
{
    if (!object || !Objects(object->Kind).contains(object)) {
        m_selection.Clear();
        return;
    }
    m_selection.Kind = object->Kind;
    m_selection.SubIndex = subIndex;
    m_selection.Object = object;
}

namespace {

// The group IDs of a comma-separated list, rebuilt from the numbers it holds; "null"
// when there are none, so that "in (...)" matches no group.
QString SafeGroupList(const QString &groupList)
{
    QStringList ids;
    for (const QString &token : groupList.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = token.trimmed().toLongLong(&ok);
        if (ok)
            ids << QString::number(id);
    }
    return ids.isEmpty() ? QStringLiteral("null") : ids.join(QLatin1Char(','));
}

bool LoadZones(TOMXStorage &store, TZConnection *connection, bool isAdmin, const QString &groupList)
{
    TOMXDirQuery zones(connection);
    TOMXDirQuery points(connection);

    zones.SQL = QStringLiteral("SELECT A.*, B.DBGroupName FROM zones AS A LEFT JOIN dbgroups AS B "
                               "ON A.ZoneGroupID=B.DBGroupID AND B.DBType=\"A\"");
    if (!isAdmin) {
        // A zone without a group counts as group 0, which every user sees.
        zones.SQL += QStringLiteral(" WHERE (A.ZoneGroupID=0) OR (A.ZoneGroupID IS NULL) OR (A.ZoneGroupID in (")
                     + SafeGroupList(groupList) + QStringLiteral("))");
    }
    zones.Open();
    // A failed read keeps the zones held so far.
    if (zones.Failed())
        return false;
    store.ClearKind(okZone);
    for (int row = 0; row < zones.RecordCount; ++row, zones.Next()) {
        auto zone = std::make_unique<TOMXDBObject>(okZone);
        zone->X = OMXNoPosition;
        zone->Y = OMXNoPosition;
        zone->Icon = 0;
        zone->ID = StrToIntDef(zones.FieldByName(QStringLiteral("ZoneID")), 0);
        zone->GroupID = StrToIntDef(zones.FieldByName(QStringLiteral("ZoneGroupID")), 0);
        zone->Name = zones.FieldByName(QStringLiteral("ZoneName"));
        zone->Color = StrToIntDef(zones.FieldByName(QStringLiteral("ZoneColor")), 0);
        zone->IconState = 0;
        zone->Selected = 0;
        zone->Checked = 1;
        zone->GroupName = zones.FieldByName(QStringLiteral("DBGroupName"));

        points.SQL = QStringLiteral("SELECT * FROM zonepoints WHERE ZoneID=\"%1\" ORDER BY PointOrder").arg(zone->ID);
        points.Open();
        QVector<QPointF> polygon;
        polygon.reserve(points.RecordCount);
        for (int p = 0; p < points.RecordCount; ++p, points.Next()) {
            // Stored and bounded as single precision, as the block holds them.
            const float x = float(StrToFloatAny(points.FieldByName(QStringLiteral("PointX")), 0));
            const float y = float(StrToFloatAny(points.FieldByName(QStringLiteral("PointY")), 0));
            if (polygon.isEmpty()) {
                zone->MinX = zone->MaxX = x;
                zone->MinY = zone->MaxY = y;
            } else {
                if (x < zone->MinX) zone->MinX = x;
                if (x > zone->MaxX) zone->MaxX = x;
                if (y < zone->MinY) zone->MinY = y;
                if (y > zone->MaxY) zone->MaxY = y;
            }
            polygon.append(QPointF(x, y));
        }
        points.Close();
        zone->Data = ZoneDataBlock(polygon);
        zone->X = float((zone->MinX + zone->MaxX) / 2);
        zone->Y = float((zone->MinY + zone->MaxY) / 2);
        store.AddObject(std::move(zone));
    }
    zones.Close();
    return true;
}

// Position of a kind's list among the user's six lists of linked groups; -1 for none.
int UserGroupListOf(int kind)
{
    switch (kind) {
    case okCar:    return TOMXUser::glCars;
    case okObject: return TOMXUser::glObjects;
    case okRoute:  return TOMXUser::glRoutes;
    case okZone:   return TOMXUser::glZones;
    case okDriver: return TOMXUser::glDrivers;
    case okTrans:  return TOMXUser::glTransmitters;
    default:       return -1;
    }
}

} // namespace

bool LoadDBObjects(TOMXStorage &store, int kind, TZConnection *connection, bool isAdmin,
                   const QString &groupList)
{
    if (kind != okZone || !connection)
        return false;
    return LoadZones(store, connection, isAdmin, groupList);
}

bool LoadDBObjects(TOMXStorage &store, int kind, TZConnection *connection, const TOMXUser &user)
{
    const int list = UserGroupListOf(kind);
    return LoadDBObjects(store, kind, connection, user.IsAdmin,
                         list < 0 ? QStringLiteral("null") : user.GroupList(list));
}
