/*
 * Reads the vehicle events of a period, joined with the car name, the user name and the car type's
 * Umin and Umax, and streams them to a callback one row at a time. The header callback maps column
 * names to positions before any row arrives. Each row's raw fields are then converted into one
 * reused TCarEventRow. DecodeCarStatus and the text helpers turn a row's Status bytes into
 * readable vehicle state.
 */
#include "logs/omxcCarEvents.h"
#include "db/omxcDirQuery.h"
#include "logs/omxcPeriod.h"
#include "settings/Win1250.h"

#include <QHash>
#include <array>
#include <charconv>

namespace {

uchar byteAt(const QByteArray &bytes, int offset)
{
    // Offsets past the end read 0, so a short or empty status decodes as zeros instead of failing.
    return offset < bytes.size() ? uchar(bytes.at(offset)) : 0;
}

// Where no time was written, other programs leave NULL, a zero date or day 0.
std::optional<TDateTime> optionalDateTime(const QString &text)
{
    // A zero date such as "0000-00-00 00:00:00" gives no time, and so does any text SQLToDateTime
    // turns into a zero value.
    if (text.isEmpty() || text.startsWith(QLatin1String("0000-")))
        return std::nullopt;
    const TDateTime t = SQLToDateTime(text);
    if (t.isZero())
        return std::nullopt;
    return t;
}

// One field of a streamed row; NULL and a column the result lacks read as empty.
struct TRawField {
    const char *data = nullptr;
    qsizetype size = 0;

    QByteArrayView bytes() const { return QByteArrayView(data, size); }
    QString text() const { return data ? QString::fromUtf8(data, size) : QString(); }
};

// The house conversions (StrToIntDef, StrToFloatAny) without a detour through QString for
// the plain numbers the server sends; anything else takes the house way.
template <typename T>
std::optional<T> plainNumber(QByteArrayView text)
{
    T v{};
    const char *b = text.data(), *e = b + text.size();
    const auto [p, ec] = std::from_chars(b, e, v);
    // The whole text must be the number: "42" gives 42, but " 42" or "4,5" fall back to the house
    // conversion.
    if (text.isEmpty() || ec != std::errc() || p != e)
        return std::nullopt;
    return v;
}

int intField(TRawField f, int def)
{
    if (const auto v = plainNumber<int>(f.bytes()))
        return *v;
    return StrToIntDef(f.text(), def);
}

qint64 int64Field(TRawField f)
{
    if (const auto v = plainNumber<qint64>(f.bytes()))
        return *v;
    return StrToInt64Def(f.text(), 0);
}

double floatField(TRawField f)
{
    if (const auto v = plainNumber<double>(f.bytes()))
        return *v;
    return StrToFloatAny(f.text(), 0);
}

// The columns read, by their names in the result.
enum TColumn {
    cCarID, cCarName, cType, cStart, cLine, cEnd, cDown, cUp, cResult, cDescription, cUserID, cUserName,
    cLineID, cUgt, cUpt, cUg5, cUp5, cMotor, cStatus, cUmin, cUmax, cColumnCount
};
const char *const kColumnNames[cColumnCount] = {
    "CarID", "CarName", "EventType", "EventStartTime", "EventStartLine", "EventEndTime", "Downloaded", "Uploaded",
    "EventResult", "EventDescription", "UserID", "UserName", "LineID", "Ugt", "Upt", "Ug5", "Up5", "Motor",
    "Status", "Umin", "Umax"};

// Positions of the columns in the result; -1 for a column it lacks.
std::array<int, cColumnCount> columnPositions(const QStringList &names)
{
    std::array<int, cColumnCount> at;
    for (int c = 0; c < cColumnCount; ++c) {
        at[c] = -1;
        const QLatin1String name(kColumnNames[c]);
        // Searching from the end picks the joined column when a name appears twice; names compare
        // case-insensitively.
        for (int i = int(names.size()) - 1; i >= 0; --i) {     // the joined columns come last
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0) {
                at[c] = i;
                break;
            }
        }
    }
    return at;
}

} // namespace

TCarStatusSnapshot DecodeCarStatus(const QByteArray &status)
{
    TCarStatusSnapshot s;
    // Bytes 8 to 11 are read big-endian, so 00 00 01 2C gives 300.
    s.Buffer = quint32(byteAt(status, 8)) << 24 | quint32(byteAt(status, 9)) << 16
               | quint32(byteAt(status, 10)) << 8 | quint32(byteAt(status, 11));
    s.GPSState = byteAt(status, 12);
    s.BBRAMMissing = byteAt(status, 13) & 0x01;
    s.AntennaShort = byteAt(status, 13) & 0x10;
    // Takes the high four bits, so 0x73 gives 7.
    s.Satellites = byteAt(status, 14) >> 4;
    s.Registration = byteAt(status, 31);
    // A byte of 20 gives 20 * 2 - 113 = -73.
    s.SignalDbm = int(byteAt(status, 32)) * 2 - 113;
    if (status.size() > 33) {
        // Takes at most 16 bytes from offset 33, cut at the first zero byte.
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
    // An ID of 0 shows "daemon" whatever the joined name is.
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
                            const std::function<void(const TCarEventRow &)> &onRow, TCarEventParts parts)
{
    TCarEventRead read;
    TOMXDirQuery q(connection);
    q.SQL = CarEventsSQL(start, end);
    std::array<int, cColumnCount> at;
    // Every column reads as missing until the header callback fills at.
    at.fill(-1);
    // Names repeat from row to row: one shared copy each.
    QHash<int, QString> userNames;
    QByteArray carNameBytes;
    QString carName;
    TCarEventRow row;
    // row is reused: each call overwrites its fields, so onRow must copy whatever it keeps. With
    // parts other than All, the extra fields are never set and keep their initial values.
    const auto onFields = [&](const char *const *fields, const unsigned long *lengths) {
        const auto f = [&](TColumn c) {
            const int i = at[c];
            return i < 0 || !fields[i] ? TRawField() : TRawField{fields[i], qsizetype(lengths[i])};
        };
        row.CarID = intField(f(cCarID), 0);
        // The car name is decoded again only when its bytes change; rows grouped by car repeat it.
        if (const TRawField name = f(cCarName); name.bytes() != carNameBytes) {
            carNameBytes = name.bytes().toByteArray();
            carName = name.text();
        }
        row.CarName = carName;
        row.EventType = f(cType).text();
        row.Start = SQLToDateTime(f(cStart).text());
        // Without a line time, the connection is taken to start with the event.
        row.ConnectStart = optionalDateTime(f(cLine).text()).value_or(row.Start);
        row.End = optionalDateTime(f(cEnd).text());
        row.Downloaded = int64Field(f(cDown));
        row.Uploaded = int64Field(f(cUp));
        // Only the low byte of the result is kept, so 258 gives 2.
        row.Result = intField(f(cResult), 0) & 0xFF;
        row.Description = f(cDescription).text();
        // -1 is the default, so a row whose user ID cannot be read stays apart from user 0, which
        // is shown as daemon.
        row.UserID = intField(f(cUserID), -1);
        auto user = userNames.find(row.UserID);
        // The first name read for a user ID is kept for all later rows with that ID.
        if (user == userNames.end())
            user = userNames.insert(row.UserID, f(cUserName).text());
        row.UserName = user.value();
        if (parts == TCarEventParts::All) {
            row.LineID = intField(f(cLineID), 0);
            row.Ugt = floatField(f(cUgt));
            row.Upt = floatField(f(cUpt));
            row.Ug5 = floatField(f(cUg5));
            row.Up5 = floatField(f(cUp5));
            row.Umin = floatField(f(cUmin));
            row.Umax = floatField(f(cUmax));
            // Only the exact text Y counts; NULL and a missing column give false.
            row.Motor = f(cMotor).bytes() == "Y";
            const TRawField status = f(cStatus);
            row.Status = status.data ? QByteArray(status.data, status.size) : QByteArray();
        }
        ++read.RowCount;
        onRow(row);
    };
    // The lambda fills at from the header before onFields sees a row.
    if (!q.OpenStreamed(onFields, [&at](const QStringList &names) { at = columnPositions(names); })) {
        read.Ok = false;
        read.ErrorText = q.LastErrorText();
        // A failure without server text is reported as not connected.
        if (read.ErrorText.isEmpty())
            read.ErrorText = QStringLiteral("Not connected to the database");
        qCWarning(lcDb).noquote() << "vehicle events not read:" << read.ErrorText;
    }
    return read;
}
