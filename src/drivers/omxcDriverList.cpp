#include "drivers/omxcDriverList.h"
#include "db/omxcDirQuery.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDriverList, "m4.drivers")

QString DriverKeyText(qint64 key)
{
    return QStringLiteral("0x") + QString::number(quint64(key), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

TDriverList LoadDriverList(TZConnection *connection)
{
    TDriverList list;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT A.*, B.DBGroupName FROM drivers AS A LEFT JOIN dbgroups AS B "
                           "ON A.DriverGroupID=B.DBGroupID AND B.DBType=\"D\" ORDER BY A.DriverName");
    q.Open();
    if (!q.Active) {
        list.Ok = false;
        list.ErrorText = connection && connection->Connected() ? connection->LastErrorText()
                                                               : QStringLiteral("Not connected to the database");
        qCWarning(lcDriverList).noquote() << "drivers not read:" << list.ErrorText;
        return list;
    }
    list.Rows.reserve(q.RecordCount);
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        TDriverListRow r;
        r.DriverID = q.FieldAsInt(QStringLiteral("DriverID"), 0);
        r.DriverName = q.FieldByName(QStringLiteral("DriverName"));
        r.GroupName = q.FieldByName(QStringLiteral("DBGroupName"));
        r.AUXCode = q.FieldByName(QStringLiteral("AUXCode"));
        r.Button = q.FieldAsInt64(QStringLiteral("Button"), 0);
        r.DriverDesc = q.FieldByName(QStringLiteral("DriverDesc"));
        r.Photo = q.FieldBytesByName(QStringLiteral("DriverImage"));
        list.Rows.append(r);
    }
    return list;
}
