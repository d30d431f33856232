/*
 * Formats and parses the hexadecimal text of a driver key, and reads the drivers table with each
 * driver's group name for the Drivers tab. DriverKeyText prefixes DriverKeyHex's digits with "0x",
 * and ParseDriverKey accepts either form back. LoadDriverList reports a failed read in the list
 * instead of raising.
 */
#include "drivers/omxcDriverList.h"
#include "db/omxcDirQuery.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDriverList, "m4.drivers")

QString DriverKeyText(qint64 key)
{
    return QStringLiteral("0x") + DriverKeyHex(key);
}

QString DriverKeyHex(qint64 key)
{
    // The cast prints a negative key as its 64 bits, so -1 gives "FFFFFFFFFFFFFFFF". Padding only
    // reaches two digits: 0 gives "00" and 10 gives "0A".
    return QString::number(quint64(key), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

qint64 ParseDriverKey(const QString &text)
{
    QStringView digits = QStringView(text).trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    if (digits.isEmpty() || digits.size() > 16)
        return 0;
    quint64 key = 0;
    for (const QChar c : digits) {
        // Only ASCII digits and a-f or A-F are accepted. The check below 128 keeps isDigit from
        // passing other scripts' digits.
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                          : (c.unicode() >= 'a' && c.unicode() <= 'f') ? c.unicode() - 'a' + 10
                          : (c.unicode() >= 'A' && c.unicode() <= 'F') ? c.unicode() - 'A' + 10
                                                                       : -1;
        if (digit < 0)
            return 0;
        // Each digit shifts in four bits, and sixteen digits fill the word, so "8000000000000000"
        // sets the top bit and turns negative after the cast.
        key = (key << 4) | quint64(digit);
    }
    return qint64(key);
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
        // The error text comes from the connection here, not from the query.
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
