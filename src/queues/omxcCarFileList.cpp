/*
 * Lists the file queue of a period: one statement selects the carfiles rows without their bodies,
 * joined with vehicle and user names. Each result row is turned into a TCarFileListRow and passed
 * to a callback. LoadCarFileList collects those rows into a list. A local text pool lets repeated
 * names and descriptions share one string. The two mapping functions turn a row's WareHouseID into
 * the grid's type index and that index into its label.
 */
#include "queues/omxcCarFileList.h"
#include "db/omxcDbLog.h"
#include "db/omxcDirQuery.h"
#include "logs/omxcPeriod.h"
#include "queues/omxcCarFileQueue.h"

#include <QSet>

// Any WareHouseID that is not one of the queue kinds falls to 0, "User file". For example, 0x8100
// (CarFileConfig) gives 3.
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
    // An index outside 0..5 shows "User file" rather than reading past the array.
    return QString::fromLatin1(typeIndex >= 0 && typeIndex < 6 ? texts[typeIndex] : texts[0]);
}

QString CarFileListSQL(TDateTime start, TDateTime end)
{
    // A row is listed when either its FileStart or its FileSend falls in the period. The LEFT
    // JOINs keep rows whose vehicle or user no longer exists; their names come back empty.
    return QStringLiteral("SELECT A.UserID, A.CarID, A.FileSendRec, A.FileStart, A.FileSend, A.IsFileSent, "
                           "A.WarehouseID, A.FileSize, A.TransactionID, A.FileDescription, A.CarrierType, "
                           "B.CarName, C.UserName FROM carfiles AS A LEFT JOIN cars AS B ON A.CarID=B.CarID "
                           "LEFT JOIN users AS C ON A.UserID=C.UserID WHERE (")
            + PeriodCondition(QStringLiteral("A.FileStart"), start, end) + QStringLiteral(") OR (")
            + PeriodCondition(QStringLiteral("A.FileSend"), start, end) + QStringLiteral(")");
}

namespace {

// One shared string per distinct text.
class TTextPool {
public:
    // Returns the stored equal string when there is one, so rows share its data through QString's
    // implicit sharing. Empty texts are not pooled.
    QString take(const QString &text)
    {
        if (text.isEmpty())
            return QString();
        const auto it = m_texts.constFind(text);
        if (it != m_texts.constEnd())
            return *it;
        m_texts.insert(text);
        return text;
    }

private:
    QSet<QString> m_texts;
};

} // namespace

TCarFileRead ReadCarFileList(TZConnection *connection, TDateTime start, TDateTime end,
                             const std::function<void(const TCarFileListRow &)> &onRow,
                             const std::function<void(int count)> &onCount)
{
    TCarFileRead read;
    TOMXDirQuery q(connection);
    q.SQL = CarFileListSQL(start, end);
    q.Open();
    // A statement that did not fail but left no active result is also treated as a failed read.
    // Both cases return before either callback runs.
    if (q.Failed() || !q.Active) {
        read.Ok = false;
        read.ErrorText = q.Failed() ? q.LastErrorText() : QStringLiteral("Not connected to the database");
        qCWarning(lcDb) << "file queue not read: error" << q.LastErrorCode();
        return read;
    }
    // Fields in the order the statement names them.
    enum { fUserID, fCarID, fFileSendRec, fFileStart, fFileSend, fIsFileSent, fWarehouseID, fFileSize,
           // These indices must follow the SELECT column order exactly; a column added to the
           // statement needs its entry here in the same place.
           fTransactionID, fFileDescription, fCarrierType, fCarName, fUserName };
    // The count arrives before the first row, so receivers can size their storage once.
    if (onCount)
        onCount(q.RecordCount);
    TTextPool cars, users, bearers, descriptions;
    const QString daemon = QStringLiteral("daemon");
    // The row object is reused for every result row. Each field is assigned on every pass, and
    // FileSend is reset explicitly, so nothing carries over from the previous row.
    TCarFileListRow r;
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        r.Key.carID = StrToIntDef(q.FieldByIndex(fCarID), 0);
        r.Key.fileStart = q.FieldByIndex(fFileStart);
        r.Key.warehouseID = StrToIntDef(q.FieldByIndex(fWarehouseID), 0);
        r.Key.transactionID = StrToIntDef(q.FieldByIndex(fTransactionID), 0);
        r.CarName = cars.take(q.FieldByIndex(fCarName));
        // Any value other than "R" counts as sent towards the vehicle (0).
        r.Direction = q.FieldByIndex(fFileSendRec) == QLatin1String("R") ? 1 : 0;
        r.FileType = CarFileTypeIndex(r.Key.warehouseID);
        r.CarrierType = bearers.take(q.FieldByIndex(fCarrierType));
        r.FileStart = SQLToDateTime(r.Key.fileStart);
        r.Processed = q.FieldByIndex(fIsFileSent) == QLatin1String("Y");
        const QString sent = q.FieldByIndex(fFileSend);
        // An empty or zero date ("0000-…") leaves FileSend unset instead of converting to a bogus
        // time.
        if (!sent.isEmpty() && !sent.startsWith(QLatin1String("0000")))
            r.FileSend = SQLToDateTime(sent);
        else
            r.FileSend.reset();
        r.FileSize = StrToInt64Def(q.FieldByIndex(fFileSize), 0);
        r.Description = descriptions.take(q.FieldByIndex(fFileDescription));
        // UserID 0 shows "daemon". An unreadable UserID defaults to -1, so it falls to the joined
        // user name.
        r.UserName = StrToIntDef(q.FieldByIndex(fUserID), -1) == 0 ? daemon : users.take(q.FieldByIndex(fUserName));
        onRow(r);
        ++read.Rows;
    }
    return read;
}

TCarFileList LoadCarFileList(TZConnection *connection, TDateTime start, TDateTime end)
{
    TCarFileList list;
    // The count callback reserves the list's capacity before the rows are appended.
    const TCarFileRead read = ReadCarFileList(
        connection, start, end, [&list](const TCarFileListRow &row) { list.Rows.append(row); },
        [&list](int count) { list.Rows.reserve(count); });
    list.Ok = read.Ok;
    list.ErrorText = read.ErrorText;
    return list;
}
