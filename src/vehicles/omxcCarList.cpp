#include "vehicles/omxcCarList.h"

#include "db/omxcDirQuery.h"
#include "mapstore/omxcStorage.h"
#include "vehicles/omxcBattery.h"

#include <QHash>

namespace {

const QString kMainSQL = QStringLiteral(
    "SELECT A.*, B.CarImageID, B.CarTypeName, B.Umin, B.Umax, C.DBGroupName FROM cars AS A "
    "LEFT JOIN cartypes AS B ON A.CarTypeID=B.CarTypeID LEFT JOIN dbgroups AS C "
    "ON A.CarGroupID=C.DBGroupID and C.DBType=\"C\" ");

// The same rows with only the columns the list shows (no configuration records).
const QString kMainColumnsSQL = QStringLiteral(
    "SELECT A.CarID, A.CarName, A.CarIMEI, A.CarDescription, A.CarScheduled, A.CarTypeID, A.CarGroupID, "
    "A.CarIconID, A.CarColor, A.CarDeviceVersion, B.CarImageID, B.CarTypeName, B.Umin, B.Umax, C.DBGroupName "
    "FROM cars AS A LEFT JOIN cartypes AS B ON A.CarTypeID=B.CarTypeID LEFT JOIN dbgroups AS C "
    "ON A.CarGroupID=C.DBGroupID and C.DBType=\"C\" ");

// Field positions of a result, looked up once per statement.
class TColumns {
public:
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
    int operator[](int i) const { return m_index.at(i); }
private:
    QList<int> m_index;
};

struct TEventFields {
    QString type, start, result, ugt, upt, ug5, up5, motor;
};

struct TQueueFields {
    bool found = false;
    QString description, size, userID, userName, total;
};

TCarListRow mainRow(const TOMXDirQuery &q, const TColumns &c)
{
    enum { cID, cName, cGroupName, cIMEI, cTypeName, cDesc, cScheduled, cImage, cTypeID, cGroupID, cIcon,
           cColor, cVersion, cUmin, cUmax };
    TCarListRow r;
    r.CarID = StrToIntDef(q.FieldByIndex(c[cID]), 0);
    r.CarName = q.FieldByIndex(c[cName]);
    r.DBGroupName = q.FieldByIndex(c[cGroupName]);
    r.CarGroup = r.DBGroupName.isEmpty() ? QStringLiteral("Negrupirano") : r.DBGroupName;
    r.CarIMEI = q.FieldByIndex(c[cIMEI]);
    r.CarTypeName = q.FieldByIndex(c[cTypeName]);
    r.CarDescription = q.FieldByIndex(c[cDesc]);
    r.CarDescription.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    r.CarScheduled = q.FieldByIndex(c[cScheduled]) == QLatin1String("Y");
    r.CarImageID = StrToIntDef(q.FieldByIndex(c[cImage]), 0);
    r.CarTypeID = StrToIntDef(q.FieldByIndex(c[cTypeID]), 0);
    r.CarGroupID = StrToIntDef(q.FieldByIndex(c[cGroupID]), 0);
    r.CarIconID = StrToIntDef(q.FieldByIndex(c[cIcon]), 0);
    r.CarColor = StrToIntDef(q.FieldByIndex(c[cColor]), 0);
    r.CarDeviceVersion = StrToIntDef(q.FieldByIndex(c[cVersion]), 0);
    r.Umin = StrToFloatAny(q.FieldByIndex(c[cUmin]), 0);
    r.Umax = StrToFloatAny(q.FieldByIndex(c[cUmax]), 0);
    return r;
}

TColumns mainColumns(const TOMXDirQuery &q)
{
    return TColumns(q, {"CarID", "CarName", "DBGroupName", "CarIMEI", "CarTypeName", "CarDescription",
                        "CarScheduled", "CarImageID", "CarTypeID", "CarGroupID", "CarIconID", "CarColor",
                        "CarDeviceVersion", "Umin", "Umax"});
}

void applyEvent(TCarListRow &r, const TEventFields &e)
{
    r.HasStatus = true;
    r.EventType = e.type;
    r.EventStart = SQLToDateTime(e.start);
    r.EventResultID = StrToIntDef(e.result, 0) & 0xFF;
    r.EventResult = EventResultText(r.EventResultID);
    r.Ugt = StrToFloatAny(e.ugt, 0);
    r.Upt = StrToFloatAny(e.upt, 0);
    r.Ug5 = StrToFloatAny(e.ug5, 0);
    r.Up5 = StrToFloatAny(e.up5, 0);
    r.Motor = e.motor == QLatin1String("Y");
    const TBatteryStatus b = GetBatteryStatus(r.Motor, r.Umax, r.Umin, r.Ugt, r.Upt, r.Ug5, r.Up5);
    r.BatteryStatus = b.Text;
    r.BatteryStatusID = b.Code;
}

void applyQueue(TCarListRow &r, const TQueueFields &f)
{
    r.HasQueue = true;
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
    r.SizeTotal = StrToFloatAny(f.total, 0) / 1024.0;
}

TEventFields eventFields(const TOMXDirQuery &q, const TColumns &c, int offset = 0)
{
    auto v = [&](int i) { return q.FieldByIndex(c[offset + i]); };
    return {v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7)};
}

const std::initializer_list<const char *> kEventNames = {"EventType", "EventStartTime", "EventResult", "Ugt",
                                                         "Upt", "Ug5", "Up5", "Motor"};

} // namespace

QList<TCarListRow> LoadCarList(TZConnection *connection, const TCarListOptions &options, int *statements)
{
    int count = 0;
    QList<TCarListRow> rows;
    TOMXDirQuery q(connection);
    q.SQL = kMainColumnsSQL;
    q.Open();
    ++count;
    {
        const TColumns c = mainColumns(q);
        rows.reserve(q.RecordCount);
        for (int i = 0; i < q.RecordCount; ++i, q.Next())
            rows.append(mainRow(q, c));
    }
    q.Close();

    if (options.VehicleStatusRefresh && !rows.isEmpty()) {
        // The newest event of every vehicle. Among events of one vehicle with the same
        // start time the last one in the (CarID, EventStartTime) index wins, which is the
        // row "ORDER BY EventStartTime DESC LIMIT 1" gives for that vehicle.
        q.SQL = QStringLiteral(
            "SELECT STRAIGHT_JOIN A.CarID, A.EventType, A.EventStartTime, A.EventResult, A.Ugt, A.Upt, "
            "A.Ug5, A.Up5, A.Motor FROM (SELECT CarID, MAX(EventStartTime) AS T FROM carevents "
            "GROUP BY CarID) AS M JOIN carevents AS A FORCE INDEX (CarStart) "
            "ON A.CarID=M.CarID AND A.EventStartTime=M.T");
        q.Open();
        ++count;
        QHash<int, TEventFields> newest;
        newest.reserve(q.RecordCount);
        const TColumns c(q, {"CarID", "EventType", "EventStartTime", "EventResult", "Ugt", "Upt", "Ug5", "Up5",
                             "Motor"});
        for (int i = 0; i < q.RecordCount; ++i, q.Next())
            newest.insert(StrToIntDef(q.FieldByIndex(c[0]), 0), eventFields(q, c, 1));
        q.Close();
        const TEventFields none;
        for (TCarListRow &r : rows) {
            const auto it = newest.constFind(r.CarID);
            applyEvent(r, it == newest.cend() ? none : *it);
        }
    }

    if (options.VehicleQueueRefresh && !rows.isEmpty()) {
        // The oldest pending outgoing file of every vehicle with its user, and the
        // vehicle's pending total, read through the pending-file index so that the
        // processed history costs nothing. Ties on FileStart: the first row of that
        // index, as "ORDER BY FileStart LIMIT 1" reads it.
        q.SQL = QStringLiteral(
            "SELECT STRAIGHT_JOIN A.CarID, A.FileDescription, A.FileSize, A.UserID, B.UserName, M.S "
            "FROM (SELECT STRAIGHT_JOIN C.CarID, MIN(F.FileStart) AS T, sum(F.FileSize) AS S FROM cars AS C "
            "JOIN carfiles AS F FORCE INDEX (Pending) ON F.CarID=C.CarID AND F.IsFileSent=\"N\" "
            "AND F.FileSendRec=\"S\" GROUP BY C.CarID) AS M "
            "JOIN carfiles AS A FORCE INDEX (Pending) ON A.CarID=M.CarID AND A.IsFileSent=\"N\" "
            "AND A.FileSendRec=\"S\" AND A.FileStart=M.T LEFT JOIN users AS B ON A.UserID=B.UserID");
        q.Open();
        ++count;
        QHash<int, TQueueFields> heads;
        heads.reserve(q.RecordCount);
        for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
            const int carID = StrToIntDef(q.FieldByIndex(0), 0);
            if (heads.contains(carID))
                continue;
            heads.insert(carID, {true, q.FieldByIndex(1), q.FieldByIndex(2), q.FieldByIndex(3),
                                 q.FieldByIndex(4), q.FieldByIndex(5)});
        }
        q.Close();
        const TQueueFields none;
        for (TCarListRow &r : rows) {
            const auto it = heads.constFind(r.CarID);
            applyQueue(r, it == heads.cend() ? none : *it);
        }
    }
    if (statements)
        *statements = count;
    return rows;
}

QList<TCarListRow> LoadCarListPerVehicle(TZConnection *connection, const TCarListOptions &options,
                                         int *statements)
{
    int count = 0;
    QList<TCarListRow> rows;
    TOMXDirQuery q(connection);
    TOMXDirQuery d(connection);
    q.SQL = kMainSQL;
    q.Open();
    ++count;
    const TColumns c = mainColumns(q);
    rows.reserve(q.RecordCount);
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        TCarListRow r = mainRow(q, c);
        const QString id = QString::number(r.CarID);
        if (options.VehicleStatusRefresh) {
            d.SQL = QStringLiteral("SELECT A.EventType, A.EventStartTime, A.EventResult, A.Ugt, A.Upt, A.Ug5, "
                                   "A.Up5, A.Motor FROM carevents AS A WHERE CarID=\"%1\" "
                                   "ORDER BY EventStartTime DESC LIMIT 1").arg(id);
            d.Open();
            ++count;
            applyEvent(r, eventFields(d, TColumns(d, kEventNames)));
            d.Close();
        }
        if (options.VehicleQueueRefresh) {
            d.SQL = QStringLiteral("SELECT A.FileDescription, A.FileSize, B.UserName, A.UserID FROM carfiles AS A "
                                   "LEFT JOIN users AS B ON A.UserID=B.UserID WHERE IsFileSent=\"N\" AND "
                                   "FileSendRec=\"S\" AND CarID=\"%1\" ORDER BY FileStart LIMIT 1").arg(id);
            d.Open();
            ++count;
            TQueueFields f;
            f.found = d.RecordCount > 0;
            f.description = d.FieldByName(QStringLiteral("FileDescription"));
            f.size = d.FieldByName(QStringLiteral("FileSize"));
            f.userName = d.FieldByName(QStringLiteral("UserName"));
            f.userID = d.FieldByName(QStringLiteral("UserID"));
            if (f.found) {
                d.SQL = QStringLiteral("SELECT sum(FileSize) as A FROM carfiles WHERE IsFileSent=\"N\" AND "
                                       "FileSendRec=\"S\" AND CarID=\"%1\"").arg(id);
                d.Open();
                ++count;
                f.total = d.FieldByName(QStringLiteral("A"));
            }
            d.Close();
            applyQueue(r, f);
        }
        rows.append(r);
    }
    if (statements)
        *statements = count;
    return rows;
}

void FillCarObjects(TOMXStorage &store, const QList<TCarListRow> &rows)
{
    store.ClearKind(okCar);
    for (const TCarListRow &r : rows)
        store.AddObject(NewCarObject(r.CarID, r.CarName, r.CarGroupID, r.DBGroupName, r.CarIconID, r.CarColor,
                                     r.CarDeviceVersion, r.CarImageID, r.CarTypeID));
}

QString CarConfigDragText(const QString &carName)
{
    return carName + QStringLiteral(" config");
}

QString CopyCarConfigQuestion(const QString &sourceName, const QString &targetName)
{
    return QStringLiteral("Primjeniti konfiguraciju vozila \"%1\" na vozilu \"%2\"?").arg(sourceName, targetName);
}

bool CopyCarConfig(TZConnection *connection, int sourceCarID, int targetCarID, int userID)
{
    if (!CanDropCarConfig(sourceCarID, targetCarID))
        return false;
    QByteArray record;
    {
        TOMXDirQuery q(connection);
        q.SQL = QStringLiteral("SELECT CarConfig FROM cars WHERE CarID=\"%1\"").arg(sourceCarID);
        q.Open();
        record = q.FieldBytesByName(QStringLiteral("CarConfig"));
    }
    if (record.size() != 256)
        return false;
    const QString escaped = EscapeSQLBytes(record);
    const QString target = QString::number(targetCarID);
    ExecuteSQL(connection, QStringLiteral("UPDATE cars SET CarConfig=\"%1\" WHERE CarID=\"%2\"").arg(escaped, target));
    ExecuteSQL(connection, QStringLiteral("INSERT INTO carfiles SET CarID=\"%1\", FileStart=now(), IsFileSent=\"N\", "
                                          "WareHouseID=\"33024\", FileSize=256, TransactionID=0, FileBody=\"%2\", "
                                          "FileDescription=\"Config\", UserID=\"%3\"")
                               .arg(target, escaped, QString::number(userID)));
    return true;
}
