#include "logs/omxcCarEvents.h"
#include "db/omxcDirQuery.h"
#include "logs/omxcPeriod.h"
#include "settings/Win1250.h"

#include <QHash>
#include <charconv>

namespace {

uchar byteAt(const QByteArray &bytes, int offset)
{
    return offset < bytes.size() ? uchar(bytes.at(offset)) : 0;
}

// Where no time was written, other programs leave NULL, a zero date or day 0.
std::optional<TDateTime> optionalDateTime(const QString &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1String("0000-")))
        return std::nullopt;
    const TDateTime t = SQLToDateTime(text);
    if (t.isZero())
        return std::nullopt;
    return t;
}

// The house conversions (StrToIntDef, StrToFloatAny) without a detour through QString for
// the plain numbers the server sends; anything else takes the house way.
template <typename T>
std::optional<T> plainNumber(const QByteArray &text)
{
    T v{};
    const char *b = text.constData(), *e = b + text.size();
    const auto [p, ec] = std::from_chars(b, e, v);
    if (text.isEmpty() || ec != std::errc() || p != e)
        return std::nullopt;
    return v;
}

int intField(const TOMXDirQuery &q, int column, int def)
{
    const QByteArray text = q.FieldBytesByIndex(column);
    if (const auto v = plainNumber<int>(text))
        return *v;
    return StrToIntDef(QString::fromUtf8(text), def);
}

qint64 int64Field(const TOMXDirQuery &q, int column)
{
    const QByteArray text = q.FieldBytesByIndex(column);
    if (const auto v = plainNumber<qint64>(text))
        return *v;
    return StrToInt64Def(QString::fromUtf8(text), 0);
}

double floatField(const TOMXDirQuery &q, int column)
{
    const QByteArray text = q.FieldBytesByIndex(column);
    if (const auto v = plainNumber<double>(text))
        return *v;
    return StrToFloatAny(QString::fromUtf8(text), 0);
}

} // namespace

TCarStatusSnapshot DecodeCarStatus(const QByteArray &status)
{
    TCarStatusSnapshot s;
    s.Buffer = quint32(byteAt(status, 8)) << 24 | quint32(byteAt(status, 9)) << 16
               | quint32(byteAt(status, 10)) << 8 | quint32(byteAt(status, 11));
    s.GPSState = byteAt(status, 12);
    s.BBRAMMissing = byteAt(status, 13) & 0x01;
    s.AntennaShort = byteAt(status, 13) & 0x10;
    s.Satellites = byteAt(status, 14) >> 4;
    s.Registration = byteAt(status, 31);
    s.SignalDbm = int(byteAt(status, 32)) * 2 - 113;
    if (status.size() > 33) {
        QByteArray name = status.mid(33, 16);
        const qsizetype zero = name.indexOf('\0');
        if (zero >= 0)
            name.truncate(zero);
        s.Network = FromWin1250(name);
    }
    return s;
}

QString GPSStatusText(int state)
{
    switch (state) {
    case 0: return QStringLiteral("Doing position fix");
    case 1: return QStringLiteral("Don't have GPS time yet");
    case 2: return QStringLiteral("Need initialization");
    case 3: return QStringLiteral("PDOP is too high");
    case 4: return QStringLiteral("GPS is off");
    case 8: return QStringLiteral("No usable satellites");
    case 9: return QStringLiteral("Only 1 usable satellite");
    case 10: return QStringLiteral("Only 2 usable satellites");
    case 11: return QStringLiteral("Only 3 usable satellites");
    case 12: return QStringLiteral("The chosen satellite is unusable");
    default: return QString();
    }
}

QString BBRAMText(bool missing)
{
    return missing ? QStringLiteral("Not available") : QStringLiteral("Ok");
}

QString AntennaText(bool shortCircuit)
{
    return shortCircuit ? QStringLiteral("Short") : QStringLiteral("Ok");
}

QString RegistrationText(int registration)
{
    switch (registration) {
    case 0: return QStringLiteral("Not registered");
    case 1: return QStringLiteral("Home network");
    case 2: return QStringLiteral("Searching");
    case 3: return QStringLiteral("Denied");
    case 4: return QStringLiteral("Unknown");
    case 5: return QStringLiteral("Roaming");
    default: return QString();
    }
}

QString TCarEventRow::userText() const
{
    return UserID == 0 ? QStringLiteral("daemon") : UserName;
}

QString CarEventsSQL(TDateTime start, TDateTime end)
{
    return QStringLiteral("SELECT A.*, B.CarName, C.UserName, D.Umin, D.Umax FROM carevents AS A "
                          "LEFT JOIN cars AS B ON A.CarID=B.CarID LEFT JOIN users AS C ON A.UserID=C.UserID "
                          "LEFT JOIN cartypes AS D ON B.CarTypeID=D.CarTypeID WHERE ")
           + PeriodCondition(QStringLiteral("A.EventStartTime"), start, end)
           + QStringLiteral(" ORDER BY A.CarID,A.EventStartTime DESC");
}

TCarEventRead ReadCarEvents(TZConnection *connection, TDateTime start, TDateTime end,
                            const std::function<void(const TCarEventRow &)> &onRow,
                            const std::function<void(int)> &onCount, TCarEventParts parts)
{
    TCarEventRead read;
    TOMXDirQuery q(connection);
    q.SQL = CarEventsSQL(start, end);
    q.Open();
    if (!q.Active) {
        read.Ok = false;
        read.ErrorText = q.LastErrorText();
        if (read.ErrorText.isEmpty())
            read.ErrorText = QStringLiteral("Not connected to the database");
        qCWarning(lcDb).noquote() << "vehicle events not read:" << read.ErrorText;
        return read;
    }
    read.RowCount = q.RecordCount;
    if (onCount)
        onCount(q.RecordCount);

    // Columns by position, found once.
    auto col = [&q](const char *name) {
        const QString n = QLatin1String(name);
        for (int i = q.FieldCount() - 1; i >= 0; --i)     // the joined columns come last
            if (q.FieldName(i).compare(n, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int cCarID = col("CarID"), cCarName = col("CarName"), cType = col("EventType"),
              cStart = col("EventStartTime"), cLine = col("EventStartLine"), cEnd = col("EventEndTime"),
              cDown = col("Downloaded"), cUp = col("Uploaded"), cResult = col("EventResult"),
              cDescription = col("EventDescription"), cUserID = col("UserID"), cUserName = col("UserName"),
              cLineID = col("LineID"), cUgt = col("Ugt"), cUpt = col("Upt"), cUg5 = col("Ug5"), cUp5 = col("Up5"),
              cMotor = col("Motor"), cStatus = col("Status"), cUmin = col("Umin"), cUmax = col("Umax");

    // Names repeat from row to row: one shared copy each.
    QHash<int, QString> userNames;
    QString carName;
    TCarEventRow row;
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        row.CarID = intField(q, cCarID, 0);
        const QString name = q.FieldByIndex(cCarName);
        if (name != carName)
            carName = name;
        row.CarName = carName;
        row.EventType = q.FieldByIndex(cType);
        row.Start = SQLToDateTime(q.FieldByIndex(cStart));
        row.ConnectStart = optionalDateTime(q.FieldByIndex(cLine)).value_or(row.Start);
        row.End = optionalDateTime(q.FieldByIndex(cEnd));
        row.Downloaded = int64Field(q, cDown);
        row.Uploaded = int64Field(q, cUp);
        row.Result = intField(q, cResult, 0) & 0xFF;
        row.Description = q.FieldByIndex(cDescription);
        row.UserID = intField(q, cUserID, -1);
        auto user = userNames.find(row.UserID);
        if (user == userNames.end())
            user = userNames.insert(row.UserID, q.FieldByIndex(cUserName));
        row.UserName = user.value();
        if (parts == TCarEventParts::All) {
            row.LineID = intField(q, cLineID, 0);
            row.Ugt = floatField(q, cUgt);
            row.Upt = floatField(q, cUpt);
            row.Ug5 = floatField(q, cUg5);
            row.Up5 = floatField(q, cUp5);
            row.Umin = floatField(q, cUmin);
            row.Umax = floatField(q, cUmax);
            row.Motor = q.FieldBytesByIndex(cMotor) == "Y";
            row.Status = q.FieldBytesByIndex(cStatus);
        }
        onRow(row);
    }
    return read;
}
