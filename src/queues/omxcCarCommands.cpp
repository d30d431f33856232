/*
 * Builds and runs the SQL for the carcommands table: it queues a sleep command with a two-byte
 * body, and it reads the commands of a period together with car and user names. The two helpers
 * feed these paths. WordToString encodes the body that goes into the INSERT, and FormatHexString
 * spaces out the hexadecimal text that the SELECT returns. Each call opens its own TOMXDirQuery on
 * the given connection, so no state is shared between calls.
 */
#include "queues/omxcCarCommands.h"
#include "db/omxcDbLog.h"
#include "db/omxcDirQuery.h"
#include "logs/omxcPeriod.h"

// For example, 300 minutes (0x012C) gives the bytes 0x2C then 0x01.
QByteArray WordToString(quint16 value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(value & 0xFF);
    bytes[1] = char(value >> 8);
    return bytes;
}

QString FormatHexString(const QString &text)
{
    QString out;
    out.reserve(text.size() * 2);
    // Steps by two characters and adds the suffix only when the pair has a second character (i + 1
    // < size), so "ABC" gives "ABh " and then a bare "C".
    for (int i = 0; i < text.size(); i += 2) {
        out += text.mid(i, 2);
        if (i + 1 < text.size())
            out += QStringLiteral("h ");
    }
    return out;
}

void QueueSleepCommand(TZConnection *connection, int carID, int minutes, int userID)
{
    // The range check runs before any query is built, so an out-of-range value never reaches the
    // table.
    if (minutes < SleepMinutesMin || minutes > SleepMinutesMax)
        throw EDatabaseError(QStringLiteral("Vrijeme spavanja mora biti od %1 do %2 minuta.")
                                 .arg(SleepMinutesMin)
                                 .arg(SleepMinutesMax));
    TOMXDirQuery q(connection);
    // The raw body bytes are escaped with EscapeSQLBytes and placed inside a double-quoted
    // literal, and the server clock sets CommandStart.
    q.SQL = QStringLiteral("INSERT INTO carcommands SET CarID=%1, CommandStart=Now(), CommandID=0xD8, CommandBody=\"")
                .arg(carID)
          + EscapeSQLBytes(WordToString(quint16(minutes))) + QStringLiteral("\", UserID=%1").arg(userID);
    q.ExecSQL();
}

TCarCommandList LoadCarCommandList(TZConnection *connection, TDateTime start, TDateTime end)
{
    TCarCommandList list;
    TOMXDirQuery q(connection);
    // A row qualifies if its start or its send time falls in the period. The bodies come back as
    // Hex text for FormatHexString, and the LEFT JOINs keep commands whose car or user row is
    // absent, leaving CarName or UserName empty.
    q.SQL = QStringLiteral("SELECT A.UserID, A.CarID, A.CommandStart, A.CommandSend, A.IsCommandSent, "
                           "Hex(A.CommandBody) as Request, Hex(A.ResponseBody) as Response, A.CarrierType, "
                           "A.CommandID, B.CarName, C.UserName FROM carcommands AS A LEFT JOIN cars AS B "
                           "ON A.CarID=B.CarID LEFT JOIN users AS C ON A.UserID=C.UserID WHERE (")
            + PeriodCondition(QStringLiteral("A.CommandStart"), start, end) + QStringLiteral(") OR (")
            + PeriodCondition(QStringLiteral("A.CommandSend"), start, end) + QStringLiteral(")");
    q.Open();
    // On a failed or inactive query the list returns with Ok false, an error text and no rows, so
    // callers must check Ok before using Rows.
    if (q.Failed() || !q.Active) {
        list.Ok = false;
        list.ErrorText = q.Failed() ? q.LastErrorText() : QStringLiteral("Not connected to the database");
        qCWarning(lcDb).noquote() << "command queue not read:" << list.ErrorText;
        return list;
    }
    list.Rows.reserve(q.RecordCount);
    // q.Next() sits in the loop increment, so the cursor advances only after the current record
    // has been read, and RecordCount bounds the reads.
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        TCarCommandListRow r;
        r.CarID = StrToIntDef(q.FieldByName(QStringLiteral("CarID")), 0);
        r.CarName = q.FieldByName(QStringLiteral("CarName"));
        r.CommandID = StrToIntDef(q.FieldByName(QStringLiteral("CommandID")), 0);
        r.CarrierType = q.FieldByName(QStringLiteral("CarrierType"));
        r.CommandStart = SQLToDateTime(q.FieldByName(QStringLiteral("CommandStart")));
        r.Processed = q.FieldByName(QStringLiteral("IsCommandSent")) == QLatin1String("Y");
        const QString sent = q.FieldByName(QStringLiteral("CommandSend"));
        // An empty value or one that starts with 0000 (a zero date) leaves CommandSend unset,
        // which marks the command as not yet sent.
        if (!sent.isEmpty() && !sent.startsWith(QLatin1String("0000")))
            r.CommandSend = SQLToDateTime(sent);
        r.Request = FormatHexString(q.FieldByName(QStringLiteral("Request")));
        r.Response = FormatHexString(q.FieldByName(QStringLiteral("Response")));
        // A missing or non-numeric UserID maps to -1, which takes the UserName branch; only 0 maps
        // to "daemon".
        r.UserName = StrToIntDef(q.FieldByName(QStringLiteral("UserID")), -1) == 0
                         ? QStringLiteral("daemon")
                         : q.FieldByName(QStringLiteral("UserName"));
        list.Rows.append(r);
    }
    return list;
}
