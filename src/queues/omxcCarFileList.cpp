#include "queues/omxcCarFileList.h"
#include "db/omxcDbLog.h"
#include "db/omxcDirQuery.h"
#include "logs/omxcPeriod.h"
#include "queues/omxcCarFileQueue.h"

int CarFileTypeIndex(int warehouseID)
{
    switch (warehouseID) {
    case CarFileRoute: return 1;
    case CarFileFirmware: return 2;
    case CarFileConfig: return 3;
    case CarFileBootLoader: return 4;
    case CarFileZone: return 5;
    default: return 0;
    }
}

QString CarFileTypeText(int typeIndex)
{
    static const char *const texts[] = {"User file", "Garmin route", "Firmware", "Configuration", "Boot loader",
                                        "User zone"};
    return QString::fromLatin1(typeIndex >= 0 && typeIndex < 6 ? texts[typeIndex] : texts[0]);
}

TCarFileList LoadCarFileList(TZConnection *connection, TDateTime start, TDateTime end)
{
    TCarFileList list;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT A.UserID, A.CarID, A.FileSendRec, A.FileStart, A.FileSend, A.IsFileSent, "
                           "A.WarehouseID, A.FileSize, A.TransactionID, A.FileDescription, A.CarrierType, "
                           "B.CarName, C.UserName FROM carfiles AS A LEFT JOIN cars AS B ON A.CarID=B.CarID "
                           "LEFT JOIN users AS C ON A.UserID=C.UserID WHERE (")
            + PeriodCondition(QStringLiteral("A.FileStart"), start, end) + QStringLiteral(") OR (")
            + PeriodCondition(QStringLiteral("A.FileSend"), start, end) + QStringLiteral(")");
    q.Open();
    if (q.Failed() || !q.Active) {
        list.Ok = false;
        list.ErrorText = q.Failed() ? q.LastErrorText() : QStringLiteral("Not connected to the database");
        qCWarning(lcDb).noquote() << "file queue not read:" << list.ErrorText;
        return list;
    }
    list.Rows.reserve(q.RecordCount);
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        TCarFileListRow r;
        r.Key.carID = StrToIntDef(q.FieldByName(QStringLiteral("CarID")), 0);
        r.Key.fileStart = q.FieldByName(QStringLiteral("FileStart"));
        r.Key.warehouseID = StrToIntDef(q.FieldByName(QStringLiteral("WarehouseID")), 0);
        r.Key.transactionID = StrToIntDef(q.FieldByName(QStringLiteral("TransactionID")), 0);
        r.CarName = q.FieldByName(QStringLiteral("CarName"));
        r.Direction = q.FieldByName(QStringLiteral("FileSendRec")) == QLatin1String("R") ? 1 : 0;
        r.FileType = CarFileTypeIndex(r.Key.warehouseID);
        r.CarrierType = q.FieldByName(QStringLiteral("CarrierType"));
        r.FileStart = SQLToDateTime(r.Key.fileStart);
        r.Processed = q.FieldByName(QStringLiteral("IsFileSent")) == QLatin1String("Y");
        const QString sent = q.FieldByName(QStringLiteral("FileSend"));
        if (!sent.isEmpty() && !sent.startsWith(QLatin1String("0000")))
            r.FileSend = SQLToDateTime(sent);
        r.FileSize = StrToInt64Def(q.FieldByName(QStringLiteral("FileSize")), 0);
        r.Description = q.FieldByName(QStringLiteral("FileDescription"));
        r.UserName = StrToIntDef(q.FieldByName(QStringLiteral("UserID")), -1) == 0
                         ? QStringLiteral("daemon")
                         : q.FieldByName(QStringLiteral("UserName"));
        list.Rows.append(r);
    }
    return list;
}
