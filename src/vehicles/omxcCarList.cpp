#include "vehicles/omxcCarList.h"

#include "db/omxcDirQuery.h"
#include "mapstore/omxcStorage.h"
#include "vehicles/omxcBattery.h"

#include <QHash>
#include <QVector>
#include <charconv>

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

// Numbers read from a value's bytes as StrToIntDef and StrToFloatAny read its text.
int toInt(const QByteArray &b, int def)
{
    bool ok = false;
    const int v = b.toInt(&ok);
    return ok ? v : StrToIntDef(QString::fromUtf8(b), def);
}

double toFloat(const QByteArray &b, double def)
{
    if (b.isEmpty())
        return StrToFloatAny(QString(), def);
    double v = 0;
    const auto [end, ec] = std::from_chars(b.constData(), b.constData() + b.size(), v);
    if (ec == std::errc() && end == b.constData() + b.size())
        return v;
    return StrToFloatAny(QString::fromUtf8(b), def);
}

struct TEventFields {
    QByteArray type, start, result, ugt, upt, ug5, up5, motor;
};

struct TQueueFields {
    bool found = false;
    QString description, size, userID, userName, total;
};

TCarListRow mainRow(const TOMXDirQuery &q, const TColumns &c)
{
    enum { cID, cName, cGroupName, cIMEI, cTypeName, cDesc, cScheduled, cImage, cTypeID, cGroupID, cIcon,
           cColor, cVersion, cUmin, cUmax };
    auto number = [&](int i) { return toInt(q.FieldBytesByIndex(c[i]), 0); };
    TCarListRow r;
    r.CarID = number(cID);
    r.CarName = q.FieldByIndex(c[cName]);
    r.DBGroupName = q.FieldByIndex(c[cGroupName]);
    r.CarGroup = r.DBGroupName.isEmpty() ? QStringLiteral("Negrupirano") : r.DBGroupName;
    r.CarIMEI = q.FieldByIndex(c[cIMEI]);
    r.CarTypeName = q.FieldByIndex(c[cTypeName]);
    r.CarDescription = q.FieldByIndex(c[cDesc]);
    r.CarDescription.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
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
    r.EventResultID = toInt(e.result, 0) & 0xFF;
    r.EventResult = EventResultText(r.EventResultID);
    r.Ugt = toFloat(e.ugt, 0);
    r.Upt = toFloat(e.upt, 0);
    r.Ug5 = toFloat(e.ug5, 0);
    r.Up5 = toFloat(e.up5, 0);
    r.Motor = e.motor == "Y";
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

TEventFields eventFields(const TOMXDirQuery &q, const TColumns &c)
{
    auto v = [&](int i) { return q.FieldBytesByIndex(c[i]); };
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

    // Position of each vehicle in the list.
    QHash<int, int> rowOf;
    rowOf.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        rowOf.insert(rows.at(i).CarID, i);
    auto rowOfCar = [&rowOf](const TOMXDirQuery &query) {
        return rowOf.value(query.FieldBytesByIndex(0).toInt(), -1);
    };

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
        const TColumns c(q, kEventNames);
        QVector<bool> found(rows.size(), false);
        // Rows of one vehicle come together; a later tied row replaces an earlier one.
        for (int i = 0; i < q.RecordCount; ++i, q.Next())
            if (const int row = rowOfCar(q); row >= 0) {
                applyEvent(rows[row], eventFields(q, c));
                found[row] = true;
            }
        q.Close();
        for (int row = 0; row < rows.size(); ++row)
            if (!found.at(row))
                applyEvent(rows[row], TEventFields());
    }

    if (options.VehicleQueueRefresh && !rows.isEmpty()) {
        // Every pending outgoing file, vehicle by vehicle in the order of the pending-file
        // index (the processed history is never read): the first row of a vehicle is the
        // one "ORDER BY FileStart LIMIT 1" gives, ties included; the sizes add up to the
        // vehicle's total. Then the user names of the heads.
        q.SQL = QStringLiteral(
            "SELECT STRAIGHT_JOIN F.CarID, F.FileSize, F.FileDescription, F.UserID "
            "FROM cars AS C FORCE INDEX (PRIMARY) JOIN carfiles AS F FORCE INDEX (Pending) "
            "ON F.CarID=C.CarID AND F.IsFileSent=\"N\" AND F.FileSendRec=\"S\"");
        q.Open();
        ++count;
        QVector<TQueueFields> heads(rows.size());
        QVector<qint64> totals(rows.size(), 0);
        QVector<bool> summed(rows.size(), false);
        QVector<int> headUser(rows.size(), 0);
        QVector<bool> hasUser(rows.size(), false);   // the head row carries a UserID
        for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
            const int row = rowOfCar(q);
            if (row < 0)
                continue;
            TQueueFields &head = heads[row];
            if (!head.found) {
                head = {true, q.FieldByIndex(2), q.FieldByIndex(1), q.FieldByIndex(3), QString(), QString()};
                if (!q.FieldIsNull(3)) {
                    headUser[row] = q.FieldBytesByIndex(3).toInt();
                    hasUser[row] = true;
                }
            }
            // As SUM(): empty sizes are skipped; only empty sizes give no total.
            if (!q.FieldIsNull(1)) {
                totals[row] += q.FieldBytesByIndex(1).toLongLong();
                summed[row] = true;
            }
        }
        // The users' names, joined here: one small statement instead of a lookup per file.
        q.SQL = QStringLiteral("SELECT UserID, UserName FROM users");
        q.Open();
        ++count;
        QHash<int, QString> names;
        names.reserve(q.RecordCount);
        for (int i = 0; i < q.RecordCount; ++i, q.Next())
            names.insert(q.FieldBytesByIndex(0).toInt(), q.FieldByIndex(1));
        for (int row = 0; row < rows.size(); ++row)
            if (hasUser.at(row))
                heads[row].userName = names.value(headUser.at(row));
        q.Close();
        for (int row = 0; row < rows.size(); ++row) {
            if (summed.at(row))
                heads[row].total = QString::number(totals.at(row));
            applyQueue(rows[row], heads.at(row));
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
