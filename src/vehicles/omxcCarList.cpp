/*
 * Builds the rows of the vehicle list from the cars table in one of two ways that fill the same
 * fields: LoadCarList reads vehicles, types, groups, newest events, pending files and users in a
 * handful of whole-table statements and joins them in memory, while LoadCarListPerVehicle runs one
 * main read plus up to three statements for each vehicle. The in-memory form picks each vehicle's
 * newest event and head file with keys that compare values the way the per-vehicle ORDER BY terms
 * do. Both count their statements through openCounted and, on the first failure, return an empty
 * list with the server's message. The rest of the file hands rows to the object store and reads or
 * copies a vehicle's stored configuration record.
 */
#include "vehicles/omxcCarList.h"

#include "db/omxcDirQuery.h"
#include "mapstore/omxcStorage.h"
#include "queues/omxcCarFileQueue.h"
#include "vehicles/omxcBattery.h"

#include <QHash>
#include <QVector>
#include <charconv>
#include <optional>
#include <tuple>

namespace {

// Main read of the per-vehicle form: the LEFT JOINs keep vehicles without a type or group, giving
// them empty type and group columns, and the group join only matches groups of DBType "C".
const QString kMainSQL = QStringLiteral(
    "SELECT A.*, B.CarImageID, B.CarTypeName, B.Umin, B.Umax, C.DBGroupName FROM cars AS A "
    "LEFT JOIN cartypes AS B ON A.CarTypeID=B.CarTypeID LEFT JOIN dbgroups AS C "
    "ON A.CarGroupID=C.DBGroupID and C.DBType=\"C\" ");

// The vehicles with only the columns the list shows (no configuration records); their
// types and groups are read apart and joined here.
const QString kCarColumnsSQL = QStringLiteral(
    "SELECT A.CarID, A.CarName, A.CarIMEI, A.CarDescription, A.CarScheduled, A.CarTypeID, A.CarGroupID, "
    "A.CarIconID, A.CarColor, A.CarDeviceVersion FROM cars AS A");
// Read whole and keyed by CarTypeID in LoadCarList, so each vehicle's type is found with one hash
// lookup.
const QString kCarTypesSQL = QStringLiteral("SELECT CarTypeID, CarImageID, CarTypeName, Umin, Umax FROM cartypes");
// Keyed by DBGroupID in LoadCarList; only vehicle groups (DBType "C") are loaded, as in kMainSQL's
// join.
const QString kCarGroupsSQL = QStringLiteral("SELECT DBGroupID, DBGroupName FROM dbgroups WHERE DBType=\"C\"");

// Field positions of a result, looked up once per statement.
class TColumns {
public:
    // For each requested name, searches the result's fields case-insensitively and keeps the first
    // match, or -1 when the result has no such field; entry i then belongs to the i-th name.
    TColumns(const TOMXDirQuery &q, std::initializer_list<const char *> names)
    {
        for (const char *n : names) {
            int found = -1;
            const QString name = QString::fromLatin1(n);
            for (int i = 0; i < q.FieldCount() && found < 0; ++i)
                if (q.FieldName(i).compare(name, Qt::CaseInsensitive) == 0)
                    found = i;
            m_index.append(found);
        }
    }
    // i is a position in the constructor's name list, not a field number of the result.
    int operator[](int i) const { return m_index.at(i); }
private:
    QList<int> m_index;
};

// Numbers read from a value's bytes as StrToIntDef and StrToFloatAny read its text.
int toInt(const QByteArray &b, int def)
{
    // Bytes that QByteArray::toInt accepts are used as they are; anything else, such as empty text
    // or "7.5", goes to StrToIntDef on the decoded text, which alone decides when def is returned.
    bool ok = false;
    const int v = b.toInt(&ok);
    return ok ? v : StrToIntDef(QString::fromUtf8(b), def);
}

double toFloat(const QByteArray &b, double def)
{
    // An empty value goes straight to StrToFloatAny, so that function's rule for empty text
    // decides the result.
    if (b.isEmpty())
        return StrToFloatAny(QString(), def);
    double v = 0;
    const auto [end, ec] = std::from_chars(b.constData(), b.constData() + b.size(), v);
    // The from_chars result is kept only when every byte was consumed; "7,5" stops at the comma
    // after reading 7 and so falls back to StrToFloatAny, which can read the comma form.
    if (ec == std::errc() && end == b.constData() + b.size())
        return v;
    return StrToFloatAny(QString::fromUtf8(b), def);
}

// Raw bytes of one event's columns, in kEventNames order; they are decoded only when applyEvent
// runs.
struct TEventFields {
    QByteArray type, start, result, ugt, upt, ug5, up5, motor;
};

// found is false when the vehicle has no pending file; total stays empty when SUM() had no
// non-empty size to add.
struct TQueueFields {
    bool found = false;
    QString description, size, userID, userName, total;
};

// Ties among a vehicle's newest events and among the oldest pending files (see the
// header), as ORDER BY terms.
const QString kEventTieOrder = QStringLiteral(
    "CAST(A.EventType AS BINARY), A.EventResult, A.Ugt, A.Upt, A.Ug5, A.Up5, CAST(A.Motor AS BINARY)");
// Used by the per-vehicle head-file read; TFileKey holds the same terms in the same order
// (WareHouseID as kind, UserID as user), and CAST AS BINARY makes the server compare the text
// bytewise, as QByteArray does.
const QString kFileOrder = QStringLiteral(
    "A.FileStart, A.WareHouseID, A.TransactionID, CAST(A.FileDescription AS BINARY), A.FileSize, A.UserID");

// The same orders, compared here as the server compares the columns: an empty value
// (NULL) before any other, texts as bytes, date-times as their text, numbers as the
// doubles the server's text gives back exactly.
using TText = std::optional<QByteArray>;
using TNumber = std::optional<double>;

// NULL becomes nullopt, and std::optional orders nullopt before every value, matching the server
// putting NULL first in ascending order.
TText textOf(const TOMXDirQuery &q, int i)
{
    return q.FieldIsNull(i) ? std::nullopt : TText(q.FieldBytesByIndex(i));
}

// A non-NULL number that does not parse becomes 0 through toFloat's default.
TNumber numberOf(const TOMXDirQuery &q, int i)
{
    return q.FieldIsNull(i) ? std::nullopt : TNumber(toFloat(q.FieldBytesByIndex(i), 0));
}

// The start time is not part of the key because every candidate already shares the vehicle's
// newest start time; std::tie compares the fields left to right, and the smallest key wins.
struct TEventKey {
    TText type;
    TNumber result, ugt, upt, ug5, up5;
    TText motor;
    auto tied() const { return std::tie(type, result, ugt, upt, ug5, up5, motor); }
    bool operator<(const TEventKey &o) const { return tied() < o.tied(); }
};

// Every term ascends, start first, so the smallest key is the file the per-vehicle read would
// return first.
struct TFileKey {
    TText start;
    TNumber kind, transaction;
    TText description;
    TNumber size, user;
    auto tied() const { return std::tie(start, kind, transaction, description, size, user); }
    bool operator<(const TFileKey &o) const { return tied() < o.tied(); }
};

// Opens q and counts it; a failed statement leaves the server's message in error.
bool openCounted(TOMXDirQuery &q, int &count, QString &error)
{
    // The statement is counted before its outcome is checked, so the count handed back includes a
    // statement that failed.
    q.Open();
    ++count;
    // Success needs an open result and no failure; either one alone is not enough.
    if (q.Active && !q.Failed())
        return true;
    TZConnection *c = q.Connection;
    // The server's text wins; without it, a missing or dropped connection gives the no-connection
    // message, and otherwise only the error code is reported.
    if (!q.LastErrorText().isEmpty())
        error = q.LastErrorText();
    else if (!c || !c->Connected())
        error = QStringLiteral("nema veze s bazom podataka");
    else
        error = QStringLiteral("greška %1").arg(q.LastErrorCode());
    return false;
}

// Works on both kMainSQL and kCarColumnsSQL results; the latter has no group name, type name,
// image or voltage columns, and LoadCarList sets those afterwards for vehicles whose type or group
// it finds.
TCarListRow mainRow(const TOMXDirQuery &q, const TColumns &c)
{
    // The order must match the name list in mainColumns, since c[i] is looked up by position.
    enum { cID, cName, cGroupName, cIMEI, cTypeName, cDesc, cScheduled, cImage, cTypeID, cGroupID, cIcon,
           cColor, cVersion, cUmin, cUmax };
    auto number = [&](int i) { return toInt(q.FieldBytesByIndex(c[i]), 0); };
    TCarListRow r;
    r.CarID = number(cID);
    r.CarName = q.FieldByIndex(c[cName]);
    r.DBGroupName = q.FieldByIndex(c[cGroupName]);
    // Vehicles without a group name are shown under the "Negrupirano" group.
    r.CarGroup = r.DBGroupName.isEmpty() ? QStringLiteral("Negrupirano") : r.DBGroupName;
    r.CarIMEI = q.FieldByIndex(c[cIMEI]);
    r.CarTypeName = q.FieldByIndex(c[cTypeName]);
    r.CarDescription = q.FieldByIndex(c[cDesc]);
    // CR and LF are replaced separately, so "a\r\nb" becomes "a  b" with two spaces, keeping the
    // list row on one line.
    r.CarDescription.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Only the exact bytes "Y" count; "y", "N" or NULL give false.
    r.CarScheduled = q.FieldBytesByIndex(c[cScheduled]) == "Y";
    r.CarImageID = number(cImage);
    r.CarTypeID = number(cTypeID);
    r.CarGroupID = number(cGroupID);
    r.CarIconID = number(cIcon);
    r.CarColor = number(cColor);
    r.CarDeviceVersion = number(cVersion);
    r.Umin = toFloat(q.FieldBytesByIndex(c[cUmin]), 0);
    r.Umax = toFloat(q.FieldBytesByIndex(c[cUmax]), 0);
    return r;
}

// Name order is the enum order in mainRow; adding a column means extending both in the same place.
TColumns mainColumns(const TOMXDirQuery &q)
{
    return TColumns(q, {"CarID", "CarName", "DBGroupName", "CarIMEI", "CarTypeName", "CarDescription",
                        "CarScheduled", "CarImageID", "CarTypeID", "CarGroupID", "CarIconID", "CarColor",
                        "CarDeviceVersion", "Umin", "Umax"});
}

void applyEvent(TCarListRow &r, const TEventFields &e)
{
    r.HasStatus = true;
    r.EventType = QString::fromUtf8(e.type);
    r.EventStart = SQLToDateTime(QString::fromLatin1(e.start));
    // Only the low byte of the result is kept: 300 gives 300 & 0xFF = 44.
    r.EventResultID = toInt(e.result, 0) & 0xFF;
    r.EventResult = EventResultText(r.EventResultID);
    r.Ugt = toFloat(e.ugt, 0);
    r.Upt = toFloat(e.upt, 0);
    r.Ug5 = toFloat(e.ug5, 0);
    r.Up5 = toFloat(e.up5, 0);
    r.Motor = e.motor == "Y";
    // Depends on Umin and Umax from the vehicle's type, so the type join must run before this.
    const TBatteryStatus b = GetBatteryStatus(r.Motor, r.Umax, r.Umin, r.Ugt, r.Upt, r.Ug5, r.Up5);
    r.BatteryStatus = b.Text;
    r.BatteryStatusID = b.Code;
}

void applyQueue(TCarListRow &r, const TQueueFields &f)
{
    r.HasQueue = true;
    // Size in KiB: "2048" gives 2; it runs even when no file was found, with whatever size text
    // the fields hold.
    r.FileSize = StrToFloatAny(f.size, 0) / 1024.0;
    if (!f.found) {
        r.FileToSend = QString::fromUtf8(EmptyQueueText);
        r.FileUser.clear();
        r.SizeTotal = 0;
        return;
    }
    r.FileToSend = f.description;
    // Files the communication server queued itself carry user 0.
    r.FileUser = StrToIntDef(f.userID, -1) == 0 ? QStringLiteral("daemon") : f.userName;
    // The summed size in KiB; an empty total reads as 0.
    r.SizeTotal = StrToFloatAny(f.total, 0) / 1024.0;
}

// Positions 0..7 of c follow kEventNames, which is the member order of TEventFields.
TEventFields eventFields(const TOMXDirQuery &q, const TColumns &c)
{
    auto v = [&](int i) { return q.FieldBytesByIndex(c[i]); };
    return {v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7)};
}

// Looked up by name for each per-vehicle event result; its order fixes the field order eventFields
// fills.
const std::initializer_list<const char *> kEventNames = {"EventType", "EventStartTime", "EventResult", "Ugt",
                                                         "Upt", "Ug5", "Up5", "Motor"};

} // namespace

// Runs three statements, plus two when the queue is refreshed and one when the status is, whatever
// the number of vehicles.
QList<TCarListRow> LoadCarList(TZConnection *connection, const TCarListOptions &options, int *statements,
                               QString *error)
{
    int count = 0;
    QString failure;
    // Writes the count and message on every exit; once a statement has failed, the rows built so
    // far are dropped and an empty list is returned.
    auto finish = [&](QList<TCarListRow> rows) {
        if (statements)
            *statements = count;
        if (error)
            *error = failure;
        return failure.isEmpty() ? rows : QList<TCarListRow>();
    };
    QList<TCarListRow> rows;
    TOMXDirQuery q(connection);
    q.SQL = kCarColumnsSQL;
    if (!openCounted(q, count, failure))
        return finish({});
    // Whether a vehicle names a type and a group at all (an empty one joins nothing).
    QVector<bool> hasType, hasGroup;
    {
        const TColumns c = mainColumns(q);
        rows.reserve(q.RecordCount);
        hasType.reserve(q.RecordCount);
        hasGroup.reserve(q.RecordCount);
        for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
            rows.append(mainRow(q, c));
            // Fields 5 and 6 are CarTypeID and CarGroupID in kCarColumnsSQL's column order; a NULL
            // there joins nothing, as in the LEFT JOIN.
            hasType.append(!q.FieldIsNull(5));
            hasGroup.append(!q.FieldIsNull(6));
        }
    }
    // The LEFT JOINs of the per-vehicle form, done here: two small reads instead of two
    // lookups per vehicle.
    q.SQL = kCarTypesSQL;
    if (!openCounted(q, count, failure))
        return finish({});
    struct TType {
        int imageID = 0;
        QString name;
        double umin = 0, umax = 0;
    };
    QHash<int, TType> types;
    // Types with a NULL ID are skipped; when an ID repeats, QHash::insert keeps the last row read.
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        if (!q.FieldIsNull(0))
            types.insert(toInt(q.FieldBytesByIndex(0), 0),
                         {toInt(q.FieldBytesByIndex(1), 0), q.FieldByIndex(2), toFloat(q.FieldBytesByIndex(3), 0),
                          toFloat(q.FieldBytesByIndex(4), 0)});
    q.SQL = kCarGroupsSQL;
    if (!openCounted(q, count, failure))
        return finish({});
    QHash<int, QString> groups;
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        if (!q.FieldIsNull(0))
            groups.insert(toInt(q.FieldBytesByIndex(0), 0), q.FieldByIndex(1));
    q.Close();
    for (int i = 0; i < rows.size(); ++i) {
        TCarListRow &r = rows[i];
        // A type ID with no matching type leaves the row's values from mainRow unchanged.
        if (hasType.at(i)) {
            if (const auto t = types.constFind(r.CarTypeID); t != types.cend()) {
                r.CarImageID = t->imageID;
                r.CarTypeName = t->name;
                r.Umin = t->umin;
                r.Umax = t->umax;
            }
        }
        // A group ID with no matching group yields an empty name, which the next line shows as
        // "Negrupirano".
        if (hasGroup.at(i))
            r.DBGroupName = groups.value(r.CarGroupID);
        // Recomputed because DBGroupName may have changed since mainRow derived CarGroup.
        r.CarGroup = r.DBGroupName.isEmpty() ? QStringLiteral("Negrupirano") : r.DBGroupName;
    }
    // The rows of each vehicle: the first, then the next one with the same CarID.
    QHash<int, int> firstRow;
    firstRow.reserve(rows.size());
    QVector<int> nextRow(rows.size(), -1);
    // Walking from the last row back leaves in firstRow the lowest index of each CarID: CarIDs 7,
    // 3, 7 give 7 at 0 and 3 at 1.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        const auto first = firstRow.find(rows.at(i).CarID);
        if (first == firstRow.end()) {
            firstRow.insert(rows.at(i).CarID, i);
        } else {
            nextRow[i] = *first;
            *first = i;
        }
    }
    // Field 0 is CarID in both follow-up reads; a vehicle not in the list gives -1, and its rows
    // are skipped.
    auto rowOfCar = [&firstRow](const TOMXDirQuery &query) {
        return firstRow.value(toInt(query.FieldBytesByIndex(0), 0), -1);
    };

    if (options.VehicleStatusRefresh && !rows.isEmpty()) {
        // Each vehicle's events at its newest start time (NULL-safe: a vehicle whose events
        // all lack a start time gets those); of several, the event order picks one here.
        q.SQL = QStringLiteral(
            "SELECT A.CarID, A.EventType, A.EventStartTime, A.EventResult, A.Ugt, A.Upt, A.Ug5, A.Up5, A.Motor "
            "FROM (SELECT CarID, MAX(EventStartTime) AS T FROM carevents GROUP BY CarID) AS M "
            "JOIN carevents AS A ON A.CarID=M.CarID AND A.EventStartTime<=>M.T");
        if (!openCounted(q, count, failure))
            return finish({});
        // Only the entry at a vehicle's first row is used; vehicles without events keep all-empty
        // fields.
        QVector<TEventFields> newest(rows.size());   // at the first row of each vehicle
        QVector<std::optional<TEventKey>> newestKey(rows.size());
        for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
            const int row = rowOfCar(q);
            if (row < 0)
                continue;
            TEventKey key{textOf(q, 1), numberOf(q, 3), numberOf(q, 4), numberOf(q, 5), numberOf(q, 6),
                          numberOf(q, 7), textOf(q, 8)};
            // A candidate replaces the kept event only when its key is strictly smaller, so of two
            // equal keys the first one read stays.
            if (newestKey.at(row) && !(key < *newestKey.at(row)))
                continue;
            newestKey[row] = std::move(key);
            newest[row] = {q.FieldBytesByIndex(1), q.FieldBytesByIndex(2), q.FieldBytesByIndex(3),
                           q.FieldBytesByIndex(4), q.FieldBytesByIndex(5), q.FieldBytesByIndex(6),
                           q.FieldBytesByIndex(7), q.FieldBytesByIndex(8)};
        }
        q.Close();
        // Every row with the same CarID receives the event kept at that vehicle's first row, and
        // rows are only filled after all events were compared.
        for (TCarListRow &r : rows)
            applyEvent(r, newest.at(firstRow.value(r.CarID)));
    }

    if (options.VehicleQueueRefresh && !rows.isEmpty()) {
        // Every pending outgoing file of the listed vehicles (the processed history is not
        // read); the head is picked here by the file order, the sizes add up as SUM() does.
        // In vehicle order, so that an index that starts with CarID can serve the read.
        q.SQL = QStringLiteral(
            "SELECT F.CarID, F.FileStart, F.WareHouseID, F.TransactionID, F.FileDescription, F.FileSize, F.UserID "
            "FROM carfiles AS F WHERE F.CarID IN (SELECT CarID FROM cars) AND F.IsFileSent=\"N\" "
            "AND F.FileSendRec=\"S\" ORDER BY F.CarID");
        if (!openCounted(q, count, failure))
            return finish({});
        // Collects, per vehicle, the running head file with its key, its user ID for the later
        // name join, and the sum of sizes.
        struct TQueue {
            TFileKey headKey;
            TQueueFields head;
            std::optional<int> headUser;
            qint64 total = 0;
            bool summed = false;   // SUM() of only empty sizes is empty
        };
        QVector<TQueue> queues(rows.size());   // at the first row of each vehicle
        for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
            const int row = rowOfCar(q);
            if (row < 0)
                continue;
            TQueue &queue = queues[row];
            // NULL sizes are left out of the sum, as SUM() leaves them out; a size that is not an
            // integer adds 0.
            if (!q.FieldIsNull(5)) {
                queue.total += q.FieldBytesByIndex(5).toLongLong();
                queue.summed = true;
            }
            TText start = textOf(q, 1);
            // Quick rejection before the full key is built: a later start can never win, while an
            // equal start falls through to the full comparison.
            if (queue.head.found && queue.headKey.start < start)
                continue;
            TFileKey key{std::move(start), numberOf(q, 2), numberOf(q, 3), textOf(q, 4), numberOf(q, 5), numberOf(q, 6)};
            if (queue.head.found && !(key < queue.headKey))
                continue;
            queue.headKey = std::move(key);
            // The user name and the total are left empty here and filled once the users are read
            // and all sizes are added.
            queue.head = {true, q.FieldByIndex(4), q.FieldByIndex(5), q.FieldByIndex(6), QString(), QString()};
            // A NULL UserID keeps headUser empty, so the name stays empty, as the per-vehicle LEFT
            // JOIN gives on NULL.
            queue.headUser = q.FieldIsNull(6) ? std::nullopt : std::optional(toInt(q.FieldBytesByIndex(6), 0));
        }
        // The users' names, joined here: one small statement instead of a lookup per file.
        q.SQL = QStringLiteral("SELECT UserID, UserName FROM users");
        if (!openCounted(q, count, failure))
            return finish({});
        QHash<int, QString> names;
        names.reserve(q.RecordCount);
        for (int i = 0; i < q.RecordCount; ++i, q.Next())
            names.insert(q.FieldBytesByIndex(0).toInt(), q.FieldByIndex(1));
        q.Close();
        for (int row = 0; row < rows.size(); ++row) {
            TQueue &queue = queues[row];
            if (queue.headUser)
                queue.head.userName = names.value(*queue.headUser);
            // When no size was added, total stays empty, and applyQueue reads that as 0 KiB.
            if (queue.summed)
                queue.head.total = QString::number(queue.total);
        }
        // Vehicles without pending files keep found false and get EmptyQueueText.
        for (TCarListRow &r : rows)
            applyQueue(r, queues.at(firstRow.value(r.CarID)).head);
    }
    return finish(rows);
}

// One main read, then per vehicle up to three statements (newest event, head file, size sum), so
// the count grows with the number of vehicles.
QList<TCarListRow> LoadCarListPerVehicle(TZConnection *connection, const TCarListOptions &options,
                                         int *statements, QString *error)
{
    int count = 0;
    QString failure;
    auto finish = [&](QList<TCarListRow> rows) {
        if (statements)
            *statements = count;
        if (error)
            *error = failure;
        return failure.isEmpty() ? rows : QList<TCarListRow>();
    };
    QList<TCarListRow> rows;
    TOMXDirQuery q(connection);
    // d is reused for every per-vehicle statement and closed after each, while q stays open on the
    // main read.
    TOMXDirQuery d(connection);
    q.SQL = kMainSQL;
    if (!openCounted(q, count, failure))
        return finish({});
    const TColumns c = mainColumns(q);
    rows.reserve(q.RecordCount);
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        TCarListRow r = mainRow(q, c);
        const QString id = QString::number(r.CarID);
        if (options.VehicleStatusRefresh) {
            // Newest start first, then the tie terms ascending, so LIMIT 1 returns the event
            // LoadCarList picks with TEventKey.
            d.SQL = QStringLiteral("SELECT A.EventType, A.EventStartTime, A.EventResult, A.Ugt, A.Upt, A.Ug5, "
                                   "A.Up5, A.Motor FROM carevents AS A WHERE CarID=\"%1\" "
                                   "ORDER BY A.EventStartTime DESC, %2 LIMIT 1").arg(id, kEventTieOrder);
            if (!openCounted(d, count, failure))
                return finish({});
            // Columns are looked up again for each statement because every open yields a new
            // result.
            applyEvent(r, eventFields(d, TColumns(d, kEventNames)));
            d.Close();
        }
        if (options.VehicleQueueRefresh) {
            d.SQL = QStringLiteral("SELECT A.FileDescription, A.FileSize, B.UserName, A.UserID FROM carfiles AS A "
                                   "LEFT JOIN users AS B ON A.UserID=B.UserID WHERE IsFileSent=\"N\" AND "
                                   "FileSendRec=\"S\" AND CarID=\"%1\" ORDER BY %2 LIMIT 1").arg(id, kFileOrder);
            if (!openCounted(d, count, failure))
                return finish({});
            TQueueFields f;
            // The fields are read even without a row; found alone decides whether they are used as
            // a head file.
            f.found = d.RecordCount > 0;
            f.description = d.FieldByName(QStringLiteral("FileDescription"));
            f.size = d.FieldByName(QStringLiteral("FileSize"));
            f.userName = d.FieldByName(QStringLiteral("UserName"));
            f.userID = d.FieldByName(QStringLiteral("UserID"));
            // The sum is read only when a head file exists; otherwise total stays empty.
            if (f.found) {
                d.SQL = QStringLiteral("SELECT sum(FileSize) as A FROM carfiles WHERE IsFileSent=\"N\" AND "
                                       "FileSendRec=\"S\" AND CarID=\"%1\"").arg(id);
                if (!openCounted(d, count, failure))
                    return finish({});
                f.total = d.FieldByName(QStringLiteral("A"));
            }
            d.Close();
            applyQueue(r, f);
        }
        rows.append(r);
    }
    return finish(rows);
}

// Builds one store object per row, then passes all of them to the store in a single syncKind call
// for okCar.
void FillCarObjects(TOMXStorage &store, const QList<TCarListRow> &rows)
{
    std::vector<std::unique_ptr<TOMXDBObject>> records;
    records.reserve(size_t(rows.size()));
    for (const TCarListRow &r : rows)
        records.push_back(NewCarObject(r.CarID, r.CarName, r.CarGroupID, r.DBGroupName, r.CarIconID, r.CarColor,
                                       r.CarDeviceVersion, r.CarImageID, r.CarTypeID));
    store.syncKind(okCar, std::move(records));
}

QString CarConfigDragText(const QString &carName)
{
    return carName + QStringLiteral(" config");
}

TCarConfigRead ReadCarConfig(TZConnection *connection, int carID, QByteArray &record, QString *errorText)
{
    // Cleared first, so Missing and Failed both return with an empty record.
    record.clear();
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT CarConfig FROM cars WHERE CarID=\"%1\"").arg(carID);
    q.Open();
    // The failure is logged with the vehicle ID, and the server's message is handed back when
    // asked for.
    if (q.Failed()) {
        qCWarning(lcDb) << "reading the configuration of vehicle" << carID << "failed:" << q.LastErrorText();
        if (errorText)
            *errorText = q.LastErrorText();
        return TCarConfigRead::Failed;
    }
    // No cars row for this ID is Missing, which is not a failure.
    if (q.RecordCount == 0)
        return TCarConfigRead::Missing;
    // The configuration is returned as raw bytes; its size is not checked here.
    record = q.FieldBytesByName(QStringLiteral("CarConfig"));
    return TCarConfigRead::Found;
}

QString CopyCarConfigQuestion(const QString &sourceName, const QString &targetName)
{
    return QStringLiteral("Primjeniti konfiguraciju vozila \"%1\" na vozilu \"%2\"?").arg(sourceName, targetName);
}

bool CopyCarConfig(TZConnection *connection, int sourceCarID, int targetCarID, int userID, QString *error)
{
    // Cleared first, so a false from CanDropCarConfig comes back with an empty message.
    if (error)
        error->clear();
    if (!CanDropCarConfig(sourceCarID, targetCarID))
        return false;
    QByteArray record;
    // Only Failed stops here; a missing source leaves record empty and goes on to the size check.
    if (ReadCarConfig(connection, sourceCarID, record, error) == TCarConfigRead::Failed)
        return false;
    // The record must have exactly CarConfigFileSize bytes before it is stored on the target
    // vehicle.
    if (record.size() != CarConfigFileSize) {
        if (error)
            *error = QStringLiteral("Konfiguracija vozila nije kopirana: ima %1 bajtova umjesto %2.")
                         .arg(record.size())
                         .arg(CarConfigFileSize);
        return false;
    }
    // Only EDatabaseError is turned into false with its message; any other exception passes to the
    // caller.
    try {
        StoreAndQueueCarConfig(connection, targetCarID, record, userID);
    } catch (const EDatabaseError &e) {
        qCWarning(lcDb) << "copying the configuration to vehicle" << targetCarID << "failed:" << e.message();
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}
