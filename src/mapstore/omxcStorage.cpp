/*
 * Keeps the store's records in one list per kind and loads zones from the database into it.
 * Records enter through AddObject, UpdateObject or syncKind. A record that is replaced or has
 * vanished is retired into a per-kind removed list instead of being freed, and only ClearKind
 * deletes records; ClearAll, SetAtlasPath and the destructor all reach it. The selection follows
 * these rules: retiring or clearing a selected record clears it, and Select accepts only records
 * in a live list. LoadZones reads the zones and their points in two queries, builds each zone's
 * block and bounds, and then replaces the zone list as a whole.
 */
#include "mapstore/omxcStorage.h"

#include "db/omxcDirQuery.h"
#include "login/omxcUser.h"

#include <QHash>
#include <QStringList>
#include <QVector>
#include <charconv>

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
    // Name, GroupName and Data are moved out of the newer record, which is discarded afterwards,
    // so it must not be read after the take.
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
    // Kind 34 maps to bit 0 and zones (43) to bit 9, so the bits follow the adbo values in kind
    // order.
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
    // Frees every record, retired ones included; any pointer still held outside the store dangles
    // afterwards.
    ClearAll();
}

void TOMXStorage::SetAtlasPath(const QString &path)
{
    m_atlasPath = path;
    ClearAll();
}

const QList<TOMXDBObject *> &TOMXStorage::Objects(int kind) const
{
    // A shared empty list lets callers iterate any kind without checking it first.
    static const QList<TOMXDBObject *> none;
    return IsListedKind(kind) ? m_lists[size_t(slot(kind))] : none;
}

TOMXDBObject *TOMXStorage::AddObject(std::unique_ptr<TOMXDBObject> object)
{
    if (!object || !IsListedKind(object->Kind))
        return nullptr;
    // From here the list owns the record, and only ClearKind deletes it.
    TOMXDBObject *o = object.release();
    m_lists[size_t(slot(o->Kind))].append(o);
    return o;
}

TOMXDBObject *TOMXStorage::UpdateObject(std::unique_ptr<TOMXDBObject> object)
{
    if (!object || !IsListedKind(object->Kind))
        return nullptr;
    QList<TOMXDBObject *> &list = m_lists[size_t(slot(object->Kind))];
    // Only the first record with the ID is replaced; later records with the same ID stay.
    for (TOMXDBObject *&old : list) {
        if (old->ID == object->ID) {
            // The old record is retired before its slot is overwritten. A window that holds it
            // sees isRemoved() instead of freed memory, and a selection on it is cleared.
            retire(old);
            old = object.release();
            return old;
        }
    }
    return AddObject(std::move(object));
}

void TOMXStorage::retire(TOMXDBObject *object)
{
    // Because of this, a retired record is never selected, and Select refuses to select it again.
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
    // Walks backwards so that each chain starts at the lowest index. For IDs [7, 5, 7],
    // firstHeld[7] is 0 and nextHeld[0] is 2.
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        const auto head = firstHeld.find(list.at(i)->ID);
        if (head == firstHeld.end()) {
            firstHeld.insert(list.at(i)->ID, i);
        } else {
            nextHeld[i] = *head;
            *head = i;
        }
    }
    // Retired records by ID, so that a returning ID revives its old record instead of keeping a
    // new allocation.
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
        // Taking a match moves the chain head on. After the last duplicate the head is -1, so a
        // further record with that ID falls through to the removed set or is appended.
        if (auto held = firstHeld.find(record->ID); held != firstHeld.end() && *held >= 0) {
            const int i = *held;
            *held = nextHeld.at(i);
            kept[i] = true;
            target = list.at(i);
        } else if (auto back = gone.find(record->ID); back != gone.end()) {
            // A revived record leaves the removed set and goes to the end of the list with the new
            // IDs, not back to its old place.
            revived[*back] = true;
            target = removed.at(*back);
            target->m_removed = false;
            gone.erase(back);
            appended.append(target);
        }
        // A match keeps the existing pointer and copies the fresh data into it; the given record
        // is then destroyed with the vector.
        if (target)
            takeData(*target, *record);
        else
            appended.append(record.release());
    }

    // The removed set is rebuilt before the leavers are retired, so the records that retire
    // appends are not filtered out.
    QList<TOMXDBObject *> stillRemoved;
    for (int i = 0; i < removed.size(); ++i)
        if (!revived.at(i))
            stillRemoved.append(removed.at(i));
    removed = stillRemoved;
    QList<TOMXDBObject *> held;
    held.reserve(list.size() + appended.size());
    QList<TOMXDBObject *> leaving;
    // Kept records stay in their old relative order, followed by revived and new records in the
    // given order. Unmatched records go to leaving.
    for (int i = 0; i < list.size(); ++i)
        (kept.at(i) ? held : leaving).append(list.at(i));
    held.append(appended);
    list = held;
    // Retired only after the list is replaced, so each leaver ends up in the removed set and is
    // deselected if it was selected.
    for (TOMXDBObject *o : std::as_const(leaving))
        retire(o);
}

int TOMXStorage::removedCount(int kind) const
{
    return IsListedKind(kind) ? int(m_removed[size_t(slot(kind))].size()) : 0;
}

TOMXDBObject *TOMXStorage::FindObject(int kind, qint32 id) const
{
    // A linear scan in list order, so the first duplicate wins.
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
    // Retired records are never selected, so only the live list needs the check.
    if (m_selection.Object && list.contains(m_selection.Object))
        m_selection.Clear();
    // Frees the records themselves: any pointer a window kept into this kind dangles from here on.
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
    // Only a record in its kind's live list is accepted; a retired or unknown pointer clears the
    // selection instead.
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
    // Each token is parsed and printed again, so only a number reaches the SQL: "3, x,05" gives
    // "3,5", and an empty list or one without numbers gives "null".
    for (const QString &token : groupList.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = token.trimmed().toLongLong(&ok);
        if (ok)
            ids << QString::number(id);
    }
    return ids.isEmpty() ? QStringLiteral("null") : ids.join(QLatin1Char(','));
}

// Index of a named column of the result; -1 when it has none.
int FieldIndexOf(const TOMXDirQuery &query, const QString &name)
{
    for (int i = 0; i < query.FieldCount(); ++i)
        if (query.FieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A zone's points as its data block, with their bounds.
struct ZonePoints {
    QByteArray block;
    int count = 0;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// A coordinate as StrToFloatAny reads it (blanks around it, a decimal comma, anything
// that is not a number gives 0), from the field's bytes; plain numbers, as the server
// writes them, take the short way.
double Coordinate(const TOMXDirQuery &query, int field)
{
    QByteArray text = query.FieldBytesByIndex(field);
    double value = 0;
    const char *end = text.constData() + text.size();
    // The fast path takes the field only when from_chars consumes every byte of a non-empty field.
    // Otherwise, as with " 15,25 ", the text is trimmed, the comma becomes a dot, and it reads as
    // 15.25.
    const auto [stop, error] = std::from_chars(text.constData(), end, value);
    if (error == std::errc() && stop == end && !text.isEmpty())
        return value;
    text = text.trimmed();
    if (text.isEmpty())
        return 0;
    text.replace(',', '.');
    bool ok = false;
    value = text.toDouble(&ok);
    // Text that is still not a number gives 0, as an all-blank field does.
    return ok ? value : 0;
}

bool LoadZones(TOMXStorage &store, TZConnection *connection, bool isAdmin, const QString &groupList)
{
    // A zone without a group counts as group 0, which every user sees.
    const QString visible = isAdmin ? QString()
                                    : QStringLiteral(" WHERE (A.ZoneGroupID=0) OR (A.ZoneGroupID IS NULL) OR "
                                                     "(A.ZoneGroupID in (")
                                          + SafeGroupList(groupList) + QStringLiteral("))");
    TOMXDirQuery zones(connection);
    // For the administrator the visible clause is empty, so the query has no filter. The LEFT JOIN
    // keeps zones that have no matching group row, and their group name comes back empty.
    zones.SQL = QStringLiteral("SELECT A.*, B.DBGroupName FROM zones AS A LEFT JOIN dbgroups AS B "
                               "ON A.ZoneGroupID=B.DBGroupID AND B.DBType=\"A\"")
                + visible;
    zones.Open();
    // A failed read keeps the zones held so far.
    if (zones.Failed()) {
        qCWarning(lcDb) << "zones not read: error" << zones.LastErrorCode();
        return false;
    }

    // The points of all these zones at once, by zone and point order.
    TOMXDirQuery points(connection);
    // The points query filters through the same zone clause as a subquery, so it returns only
    // points of zones the first query can see.
    points.SQL = isAdmin ? QStringLiteral("SELECT ZoneID, PointX, PointY FROM zonepoints ORDER BY ZoneID, PointOrder")
                         : QStringLiteral("SELECT ZoneID, PointX, PointY FROM zonepoints WHERE ZoneID IN "
                                          "(SELECT A.ZoneID FROM zones AS A")
                               + visible + QStringLiteral(") ORDER BY ZoneID, PointOrder");
    points.Open();
    // A failure here also leaves the zone list untouched, because nothing has been cleared yet.
    if (points.Failed()) {
        qCWarning(lcDb) << "zone points not read: error" << points.LastErrorCode();
        return false;
    }
    QHash<qint32, ZonePoints> polygons;
    polygons.reserve(zones.RecordCount);
    ZonePoints *polygon = nullptr;
    qint32 polygonID = 0;
    for (int p = 0; p < points.RecordCount; ++p, points.Next()) {
        bool ok = false;
        // An ID that does not parse puts its point under zone 0.
        qint32 id = points.FieldBytesByIndex(0).trimmed().toInt(&ok);
        if (!ok)
            id = 0;
        // Rows come ordered by zone: one hash look-up per zone.
        if (!polygon || id != polygonID) {
            polygon = &polygons[id];
            polygonID = id;
        }
        // Stored and bounded as single precision, as the block holds them.
        const float x = float(Coordinate(points, 1));
        const float y = float(Coordinate(points, 2));
        ZonePoints &z = *polygon;
        // The first point of a zone sets its bounds, and later points only widen them.
        if (z.count == 0) {
            z.minX = z.maxX = x;
            z.minY = z.maxY = y;
        } else {
            if (x < z.minX) z.minX = x;
            if (x > z.maxX) z.maxX = x;
            if (y < z.minY) z.minY = y;
            if (y > z.maxY) z.maxY = y;
        }
        ZoneDataAddPoint(z.block, x, y);
        ++z.count;
    }
    points.Close();

    // Clearing happens only now, after both queries have succeeded. It frees every zone record,
    // retired ones included, instead of syncing them, so no window pointer to a zone survives a
    // reload.
    store.ClearKind(okZone);
    const int idField = FieldIndexOf(zones, QStringLiteral("ZoneID"));
    const int groupField = FieldIndexOf(zones, QStringLiteral("ZoneGroupID"));
    const int nameField = FieldIndexOf(zones, QStringLiteral("ZoneName"));
    const int colorField = FieldIndexOf(zones, QStringLiteral("ZoneColor"));
    const int groupNameField = FieldIndexOf(zones, QStringLiteral("DBGroupName"));
    for (int row = 0; row < zones.RecordCount; ++row, zones.Next()) {
        auto zone = std::make_unique<TOMXDBObject>(okZone);
        zone->Icon = 0;
        // A missing or unparsable number falls back to 0 through StrToIntDef.
        zone->ID = StrToIntDef(zones.FieldByIndex(idField), 0);
        zone->GroupID = StrToIntDef(zones.FieldByIndex(groupField), 0);
        zone->Name = zones.FieldByIndex(nameField);
        zone->Color = StrToIntDef(zones.FieldByIndex(colorField), 0);
        zone->IconState = 0;
        zone->Selected = 0;
        zone->Checked = 1;
        zone->GroupName = zones.FieldByIndex(groupNameField);
        const auto found = polygons.constFind(zone->ID);
        // A zone without points gets an empty block and bounds of 0, so its centre below is 0, 0.
        if (found != polygons.constEnd() && found->count > 0) {
            zone->MinX = found->minX;
            zone->MaxX = found->maxX;
            zone->MinY = found->minY;
            zone->MaxY = found->maxY;
            zone->Data = found->block;
        } else {
            zone->Data = ZoneDataBlock({});
        }
        // The centre of the bounding box: bounds 15.0 to 16.0 give X 15.5.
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
    // Any kind other than zones, or a null connection, does nothing and gives false.
    if (kind != okZone || !connection)
        return false;
    return LoadZones(store, connection, isAdmin, groupList);
}

bool LoadDBObjects(TOMXStorage &store, int kind, TZConnection *connection, const TOMXUser &user)
{
    const int list = UserGroupListOf(kind);
    // A kind without a group list passes "null", which matches no group; only zones pass the check
    // in the other overload anyway.
    return LoadDBObjects(store, kind, connection, user.IsAdmin,
                         list < 0 ? QStringLiteral("null") : user.GroupList(list));
}
