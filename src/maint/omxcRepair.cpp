/*
 * Runs the two repair passes of TOMXRepair: the GPS pass removes position rows that imply too fast
 * a move, and the motor pass inserts engine-on rows where a vehicle reached speed 350 with no
 * engine-on record at or before it. Pass::run lists the vehicles, and each vehicle's positions in
 * the period are streamed in time order by walk(), which hands each one to a per-pass step with
 * its neighbours. A vehicle's changes are stored in one transaction, and their report lines are
 * held until the commit. Cancel is polled before each vehicle and each position, and progress goes
 * out through the owner's handlers.
 */
#include "maint/omxcRepair.h"
#include "db/omxcConnectionCopy.h"
#include "db/omxcDbLog.h"
#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"
#include "logs/omxcPeriod.h"

#include <QFile>
#include <QRegularExpression>
#include <QTime>
#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// Rows read ahead before a vehicle's walk starts: a vehicle with fewer rows needs no
// separate count for its progress.
constexpr int kReadAhead = 4096;
// Position progress goes out on index 0, 1000, 2000 and so on, and on the vehicle's last position.
constexpr qint64 kProgressStep = 1000;
// Positions whose time is unique are deleted at most this many per DELETE ... IN (...) statement.
constexpr int kKeysPerDelete = 1000;

// Strips the time-zone token ("t", "tt", with optional brackets and leading spaces) from the
// locale's long time format, so "h:mm:ss AP t" becomes "h:mm:ss AP".
QString timeFormatOf(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*[\\(\\[]?t+[\\)\\]]?"));
    format.remove(zone);
    return format.trimmed();
}

// Only hours, minutes and seconds are decoded, so milliseconds never appear in the text.
QString timeText(TDateTime dt, const QString &format, const QLocale &locale)
{
    int h, m, s;
    dt.decodeTime(h, m, s);
    return locale.toString(QTime(h, m, s), format);
}

// When NoDateText gives a text for dt, that text replaces the whole date and time.
QString dateTimeText(TDateTime dt, const QString &format, const QLocale &locale)
{
    if (const auto none = NoDateText(dt))
        return *none;
    return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') + timeText(dt, format, locale);
}

// A short value copied out of a streamed row (the row's buffer is gone after the next fetch).
struct TText {
    // Values shorter than 40 bytes are copied here; longer ones go to big, with len set to -1 as
    // the marker.
    char buf[40];
    int len = 0;
    bool null = true;
    QByteArray big;

    // A null p is SQL NULL. big is left untouched for short values because data() only reads it
    // while len is -1.
    void set(const char *p, unsigned long n)
    {
        null = p == nullptr;
        if (null) {
            len = 0;
        } else if (n < sizeof buf) {
            std::memcpy(buf, p, n);
            len = int(n);
        } else {
            big = QByteArray(p, qsizetype(n));
            len = -1;
        }
    }
    const char *data() const { return len >= 0 ? buf : big.constData(); }
    int size() const { return len >= 0 ? len : int(big.size()); }
    QByteArray bytes() const { return QByteArray(data(), size()); }
    QString text() const { return QString::fromUtf8(data(), size()); }
    // NULL matches only NULL, so an empty non-NULL value never equals NULL.
    bool sameAs(const TText &o) const
    {
        return null == o.null && size() == o.size() && std::memcmp(data(), o.data(), size_t(size())) == 0;
    }
};

bool isDigits(const char *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return true;
}

// There is no overflow check; callers pass at most 9 digits.
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// StrToFloatAny(text, 0) as a single-precision number.
float coordinateOf(const TText &t)
{
    // The fast path accepts only digits, '.', '-', exponent letters and a '+' after the first
    // character, and from_chars must consume the whole text. Anything else, such as "+1" or "1,5",
    // falls back to StrToFloatAny. For example, "12.5" gives 12.5f by the fast path.
    if (t.null || t.size() == 0)
        return 0;
    const char *p = t.data();
    const int n = t.size();
    bool plain = true;
    for (int i = 0; i < n && plain; ++i) {
        const char c = p[i];
        plain = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || (c == '+' && i > 0);
    }
    if (plain) {
        double v = 0;
        const auto r = std::from_chars(p, p + n, v);
        if (r.ec == std::errc() && r.ptr == p + n)
            return float(v);
    }
    return float(StrToFloatAny(t.text(), 0));
}

// StrToIntDef(text, 0).
int speedOf(const TText &t)
{
    // NULL or empty text counts as speed 0.
    if (t.null || t.size() == 0)
        return 0;
    const char *p = t.data();
    const int n = t.size();
    const int from = p[0] == '-' ? 1 : 0;
    // At most 9 digits keeps digits() within int (999999999). For example, "-42" gives from=1 and
    // returns -42, while a 10-digit value goes to StrToIntDef.
    if (n > from && n - from <= 9 && isDigits(p + from, n - from))
        return from ? -digits(p + 1, n - 1) : digits(p, n);
    return StrToIntDef(t.text(), 0);
}

// SQLToDateTime(text) in whole seconds, with the last date looked up kept; none for an
// invalid date-time.
class TSecondsParser {
public:
    // The fast path needs exactly "YYYY-MM-DD HH:MM:SS". The day is looked up through
    // SQLToDateTime only when the 10 date bytes differ from the last ones, so a vehicle's rows of
    // one day share one lookup. For example, "...10:05:30" gives the day's seconds plus 36330.
    std::optional<qint64> operator()(const TText &t)
    {
        const char *p = t.data();
        const int n = t.size();
        if (!t.null && n == 19 && isDigits(p, 4) && p[4] == '-' && isDigits(p + 5, 2) && p[7] == '-'
            && isDigits(p + 8, 2) && p[10] == ' ' && isDigits(p + 11, 2) && p[13] == ':' && isDigits(p + 14, 2)
            && p[16] == ':' && isDigits(p + 17, 2)) {
            if (!m_known || std::memcmp(m_date, p, 10) != 0) {
                const TDateTime day = SQLToDateTime(QString::fromLatin1(p, 10));
                m_day = day.isValid() ? std::optional(day.totalSeconds()) : std::nullopt;
                std::memcpy(m_date, p, 10);
                m_known = true;
            }
            const int h = digits(p + 11, 2), m = digits(p + 14, 2), s = digits(p + 17, 2);
            // An invalid day is cached as none too, so every row of that date returns none without
            // another lookup.
            if (!m_day || h > 23 || m > 59 || s > 59)
                return std::nullopt;
            return *m_day + qint64(h) * 3600 + m * 60 + s;
        }
        // Any other layout, such as fractions of seconds, is converted whole and leaves the cached
        // day unchanged.
        const TDateTime dt = SQLToDateTime(t.null ? QString() : t.text());
        return dt.isValid() ? std::optional(dt.totalSeconds()) : std::nullopt;
    }

private:
    // The last looked-up date bytes, not terminated; m_known tells the first call apart from an
    // all-zero buffer.
    char m_date[10] = {};
    std::optional<qint64> m_day;
    bool m_known = false;
};

// A statement's rows read one by one as the server sends them, so a vehicle with
// millions of positions takes no more memory than one with ten. Nothing else can run on
// the connection until the stream is closed.
class TRowStream {
public:
    explicit TRowStream(TZConnection *connection) : m_conn(connection) {}
    ~TRowStream() { close(); }
    TRowStream(const TRowStream &) = delete;
    TRowStream &operator=(const TRowStream &) = delete;

    // Any earlier result is freed first, because an unfinished streamed result blocks the
    // connection.
    void open(const QString &sql)
    {
        close();
        if (!m_conn || !m_conn->Connected())
            throw EDatabaseError(QStringLiteral("Not connected to the database"));
        if (m_conn->Lost() || !m_conn->handle()) {
            // Lets the connection make its link again.
            TOMXDirQuery q(m_conn);
            q.SQL = QStringLiteral("DO 0");
            q.Open();
            if (q.Failed() || !m_conn->handle())
                throw EDatabaseError(q.LastErrorText(), q.LastErrorCode());
        }
        // The handle is read only after the reconnect above, since that step may replace it.
        m_my = m_conn->handle();
        const QByteArray bytes = SQLTextBytes(sql);
        if (mysql_real_query(m_my, bytes.constData(), bytes.size()) != 0)
            fail();
        // mysql_use_result fetches rows from the server one at a time rather than buffering them,
        // which is why the connection stays busy until close().
        m_res = mysql_use_result(m_my);
        if (!m_res)
            fail();
    }

    // The next row, nullptr after the last one.
    MYSQL_ROW next(unsigned long *&lengths)
    {
        // A null row is either the end or an error; mysql_errno tells the two apart.
        MYSQL_ROW row = mysql_fetch_row(m_res);
        if (!row) {
            if (mysql_errno(m_my) != 0)
                fail();
            m_ended = true;
            return nullptr;
        }
        // Values are taken by these lengths rather than as terminated strings, and each is valid
        // only until the next fetch.
        lengths = mysql_fetch_lengths(m_res);
        return row;
    }

    bool ended() const { return m_ended; }

    // Reads off what the server still sends.
    void close()
    {
        if (m_res) {
            mysql_free_result(m_res);
            m_res = nullptr;
        }
    }

private:
    // The server's code and text are read before close(), then logged and thrown as EDatabaseError
    // once the result is freed.
    [[noreturn]] void fail()
    {
        const unsigned int code = mysql_errno(m_my);
        const QString text = QString::fromUtf8(mysql_error(m_my));
        qCWarning(lcDb, "read failed: error %u: %s", code, qUtf8Printable(text));
        close();
        throw EDatabaseError(text, code);
    }

    TZConnection *m_conn;
    MYSQL *m_my = nullptr;
    MYSQL_RES *m_res = nullptr;
    bool m_ended = false;
};

// fx and fy are filled only by three-column walks; the motor pass converts x and y itself.
struct TPosition {
    TText time, x, y, speed;
    float fx = 0, fy = 0;
};

// A position counted by the GPS pass, to be removed.
struct TJump {
    // The raw time and coordinate texts are kept so the DELETE can match the stored values
    // exactly.
    TText time, x, y;
    bool sharedTime = false;     // another row of the vehicle has the same time
};

// A crossing of the speed 350 and the drive-off point it belongs to.
struct TCrossing {
    // The times are the raw MoveTime texts; x and y are the drive-off point's coordinates.
    QByteArray time;
    QByteArray driveOffTime;
    float x = 0, y = 0;
};

// The engine records of one vehicle as the lookup "latest at or before a time" sees
// them: one value per distinct time, that of the row the server returns first for
// ORDER BY MotorTime DESC. Before the first of them the engine counts as off.
struct TMotorRows {
    // Times are compared as bytes, which orders them by time as long as they share one fixed-width
    // layout.
    std::vector<std::pair<QByteArray, int>> times;   // ascending
};

// Values go into statements double-quoted after EscapeSQL.
QString quoted(const QByteArray &value) { return QLatin1Char('"') + EscapeSQL(QString::fromUtf8(value)) + QLatin1Char('"'); }
QString quoted(const TText &value) { return QLatin1Char('"') + EscapeSQL(value.text()) + QLatin1Char('"'); }

} // namespace

// ---------------------------------------------------------------- the pass

struct TOMXRepair::Pass {
    // result collects counts and errors across all vehicles; stopping stays true once a cancel is
    // seen.
    TOMXRepair &owner;
    const TRepairOptions &o;
    TZConnection *conn;
    TRepairResult result;
    QString timeFormat;
    QString period;              // the period condition on MoveTime
    bool stopping = false;
    // A second connection for counting, because conn is busy while a stream is open. auxFailed
    // makes sure it is tried only once per pass.
    std::unique_ptr<TZConnection> aux;
    bool auxFailed = false;
    TSecondsParser seconds;
    // ahead is grown once to kReadAhead and reused for every vehicle; spare holds the three
    // rotating slots walk() uses beyond it.
    std::vector<TPosition> ahead;
    TPosition spare[3];

    // The vehicle being walked.
    QString carID;
    QString carName;
    qint64 positions = 0;
    QStringList pendingLines;

    Pass(TOMXRepair &owner_, const TRepairOptions &options, TZConnection *connection)
        : owner(owner_), o(options), conn(connection), timeFormat(timeFormatOf(options.Locale)),
          period(PeriodCondition(QStringLiteral("MoveTime"), options.Start, options.End))
    {
    }

    // The file line carries the date and time and is flushed at once; the memo line carries the
    // time only. After the first failed write the log is not written again, and the failure is
    // shown once on the memo beside the line that failed.
    void report(const QString &text)
    {
        const TDateTime now = TDateTime::now();
        bool logFailed = false;
        if (!o.TestMode && o.Log && result.LogErrorText.isEmpty()) {
            const QByteArray line = (QLatin1Char('[') + dateTimeText(now, timeFormat, o.Locale)
                                     + QStringLiteral("] ") + text + QLatin1Char('\n'))
                                        .toUtf8();
            bool ok = o.Log->write(line) == line.size();
            if (ok)
                if (auto *file = qobject_cast<QFileDevice *>(o.Log))
                    ok = file->flush();
            if (!ok) {
                result.LogErrorText = o.Log->errorString();
                if (result.LogErrorText.isEmpty())
                    result.LogErrorText = QStringLiteral("write failed");
                logFailed = true;
            }
        }
        if (owner.onLine) {
            owner.onLine(QLatin1Char('[') + timeText(now, timeFormat, o.Locale) + QStringLiteral("] ") + text);
            if (logFailed)
                owner.onLine(QLatin1Char('[') + timeText(now, timeFormat, o.Locale) + QStringLiteral("] ")
                             + QStringLiteral("Writing to the log file failed: ") + result.LogErrorText);
        }
    }

    // A line about a vehicle's change: at once in test mode, after its commit otherwise.
    void change(const QString &text)
    {
        // Held lines are dropped on a database error in run(), so only stored changes are
        // reported.
        if (o.TestMode)
            report(text);
        else
            pendingLines << text;
    }

    void reportPending()
    {
        for (const QString &line : std::as_const(pendingLines))
            report(line);
        pendingLines.clear();
    }

    // Once seen, a cancel stays in force even if cancelRequested() were read again.
    bool stopRequested()
    {
        if (!stopping && owner.cancelRequested())
            stopping = true;
        return stopping;
    }

    void positionProgress(qint64 index, const TText &time)
    {
        if (!owner.onPosition)
            return;
        // The shared parser is used, so progress times also benefit from the cached day; an
        // unreadable time is passed as TDateTime::invalid().
        const std::optional<qint64> at = seconds(time);
        owner.onPosition(index, positions, at ? TDateTime::fromSeconds(*at) : TDateTime::invalid());
    }

    qint64 countPositions()
    {
        // The auxiliary connection is made on the first vehicle that needs a count. If Connect
        // fails, every later count in this pass returns -1.
        if (!aux && !auxFailed) {
            aux = NewConnectionLike(*conn);
            try {
                aux->Connect();
            } catch (const EDatabaseError &) {
                auxFailed = true;     // told by the connection's log
                aux.reset();
            }
        }
        if (!aux)
            return -1;
        TOMXDirQuery q(aux.get());
        q.SQL = QStringLiteral("SELECT COUNT(*) FROM move WHERE CarID=\"%1\" AND %2").arg(EscapeSQL(carID), period);
        q.Open();
        return q.Failed() ? -1 : StrToInt64Def(q.FieldByIndex(0), -1);
    }

    // Walks the vehicle's positions in time order: step(position, index, previous or null,
    // next or null). Stops before a position when a cancel is asked for. With three columns
    // (time and coordinates) the coordinates come as numbers; with the speed as well, as
    // text.
    template <typename Step>
    void walk(const QString &columns, int fieldCount, Step step)
    {
        TRowStream stream(conn);
        stream.open(QStringLiteral("SELECT %1 FROM move WHERE CarID=\"%2\" AND %3 ORDER BY MoveTime")
                        .arg(columns, EscapeSQL(carID), period));
        auto fetch = [&](TPosition &p) {
            unsigned long *lengths = nullptr;
            MYSQL_ROW row = stream.next(lengths);
            if (!row)
                return false;
            p.time.set(row[0], lengths[0]);
            p.x.set(row[1], lengths[1]);
            p.y.set(row[2], lengths[2]);
            if (fieldCount > 3) {
                p.speed.set(row[3], lengths[3]);
            } else {
                p.fx = coordinateOf(p.x);
                p.fy = coordinateOf(p.y);
            }
            return true;
        };
        // Up to 4096 rows are buffered before walking. For example, a vehicle with 300 rows ends
        // the stream inside the buffer, so positions=300 without a query. With exactly 4096 rows
        // the stream has not reported its end yet, so a COUNT is still run.
        if (ahead.size() < size_t(kReadAhead))
            ahead.resize(size_t(kReadAhead));
        size_t buffered = 0;
        while (buffered < ahead.size() && fetch(ahead[buffered]))
            ++buffered;
        positions = stream.ended() ? qint64(buffered) : countPositions();
        // The rows read ahead, then three turns of storage for the rest: the previous, the
        // current and the next position never share one.
        size_t taken = 0;
        int turn = 0;
        // After the buffer, fetched rows rotate through spare[0], [1], [2], [0], and so on, so the
        // slot being overwritten is the one three fetches back, no longer in use.
        auto next = [&]() -> const TPosition * {
            if (taken < buffered)
                return &ahead[taken++];
            // This stops fetches after the stream has reported its end.
            if (stream.ended())
                return nullptr;
            TPosition &p = spare[turn];
            turn = (turn + 1) % 3;
            return fetch(p) ? &p : nullptr;
        };
        const TPosition *previous = nullptr;
        const TPosition *current = next();
        for (qint64 i = 0; current; ++i) {
            // following is fetched before the cancel check, so each step sees its true next
            // position or null at the end.
            const TPosition *following = next();
            if (stopRequested())
                break;
            if (i % kProgressStep == 0 || !following)
                positionProgress(i, current->time);
            step(*current, i, previous, following);
            previous = current;
            current = following;
        }
    }

    // ------------------------------------------------------------ GPS errors fix

    void gpsVehicle()
    {
        // The reference is the last position with a valid time whose coordinates are not 500,
        // whether or not it was itself judged a jump.
        bool hasReference = false;
        qint64 referenceSeconds = 0;
        float referenceX = 0, referenceY = 0;
        std::vector<TJump> jumps;
        walk(QStringLiteral("MoveTime,MoveX,MoveY"), 3,
             [&](const TPosition &p, qint64 i, const TPosition *previous, const TPosition *next) {
                 // A position without a valid time is neither judged nor a reference.
                 const std::optional<qint64> time = seconds(p.time);
                 if (!time)
                     return;
                 const qint64 at = *time;
                 // The first and last positions of the period are never judged, and nothing is
                 // judged before a first reference exists.
                 if (i != 0 && next && hasReference) {
                     const float d = GPSDistance(p.fy, p.fx, referenceY, referenceX);
                     // The time gap goes in as milliseconds. For example, a 10 s gap allows 650 m,
                     // so 700 m is a jump; a 0 s gap makes any distance above 0 a jump.
                     if (IsGPSJump(d, (at - referenceSeconds) * 1000)) {
                         if (o.TestMode) {
                             ++result.Count;
                         } else {
                             TJump jump;
                             jump.time = p.time;
                             jump.x = p.x;
                             jump.y = p.y;
                             // Rows come ordered by MoveTime, so rows with equal times are
                             // adjacent; checking both neighbours finds every shared time.
                             jump.sharedTime = p.time.sameAs(previous->time) || p.time.sameAs(next->time);
                             jumps.push_back(std::move(jump));
                         }
                         change(QStringLiteral("Vehicle: ") + carName + QStringLiteral(" Pos: ")
                                + dateTimeText(TDateTime::fromSeconds(at), timeFormat, o.Locale));
                     }
                 }
                 if (p.fx != 500.0f && p.fy != 500.0f) {
                     hasReference = true;
                     referenceSeconds = at;
                     referenceX = p.fx;
                     referenceY = p.fy;
                 }
             });
        // In test mode the jumps were counted during the walk and nothing is stored.
        if (o.TestMode || jumps.empty())
            return;
        removePositions(jumps);
        result.Count += int(jumps.size());
        reportPending();
    }

    // All deletes of the vehicle run in one transaction that is committed only after the last
    // statement; an exception from ExecSQL skips the commit.
    void removePositions(const std::vector<TJump> &jumps)
    {
        const QString car = QStringLiteral("DELETE FROM move WHERE CarID=\"%1\" AND ").arg(EscapeSQL(carID));
        TTransaction transaction(conn);
        TOMXDirQuery q(conn);
        QString in;
        int keys = 0;
        auto flush = [&] {
            if (keys == 0)
                return;
            q.SQL = car + QStringLiteral("MoveTime IN (") + in + QLatin1Char(')');
            q.ExecSQL();
            in.clear();
            keys = 0;
        };
        for (const TJump &j : jumps) {
            // A shared time cannot identify the row, so it is matched by its coordinates with the
            // NULL-safe <=> and limited to one row.
            if (j.sharedTime) {
                // Only this row of those with its time.
                auto coordinate = [](const TText &t) { return t.null ? QStringLiteral("NULL") : quoted(t); };
                q.SQL = car + QStringLiteral("MoveTime=%1 AND MoveX<=>%2 AND MoveY<=>%3 LIMIT 1")
                                  .arg(quoted(j.time), coordinate(j.x), coordinate(j.y));
                q.ExecSQL();
                continue;
            }
            if (keys > 0)
                in += QLatin1Char(',');
            in += quoted(j.time);
            if (++keys == kKeysPerDelete)
                flush();
        }
        flush();
        transaction.commit();
    }

    // ------------------------------------------------------------ Motor fix

    void motorVehicle()
    {
        // A drive-off is a rise from below 10 to at least 10; a crossing is a rise from below 350
        // to at least 350 and takes the latest drive-off. For example, speeds 0, 12, 200, 360 give
        // a drive-off at the row with 12 and a crossing at the row with 360. previousSpeed starts
        // at 0, so a first row at 10 or more is a drive-off.
        int previousSpeed = 0;
        QByteArray driveOffTime;
        float driveOffX = 0, driveOffY = 0;
        std::vector<TCrossing> crossings;
        walk(QStringLiteral("MoveTime,MoveX,MoveY,MoveSpeed"), 4,
             [&](const TPosition &p, qint64, const TPosition *, const TPosition *) {
                 const int speed = speedOf(p.speed);
                 if (previousSpeed < 10 && speed >= 10) {
                     driveOffTime = p.time.bytes();
                     // Coordinates are converted from text here because four-column walks leave fx
                     // and fy unset.
                     driveOffX = coordinateOf(p.x);
                     driveOffY = coordinateOf(p.y);
                 }
                 if (previousSpeed < 350 && speed >= 350)
                     crossings.push_back({p.time.bytes(), driveOffTime, driveOffX, driveOffY});
                 previousSpeed = speed;
             });
        if (crossings.empty())
            return;
        TMotorRows motor = readMotor();
        std::vector<const TCrossing *> inserts;
        // Crossings come in time order, so k only moves forward, as in a merge of the two sorted
        // lists.
        size_t k = 0;                               // times at or before the crossing
        for (const TCrossing &c : crossings) {
            while (k < motor.times.size() && motor.times[k].first <= c.time)
                ++k;
            // With no record at or before the crossing, the engine counts as off (0); a value of 1
            // or more means it is on.
            const int value = k > 0 ? motor.times[k - 1].second : 0;
            if (value >= 1)
                continue;
            if (o.TestMode) {
                ++result.Count;
            } else {
                inserts.push_back(&c);
                // The new row is the one the next lookups find at its time.
                auto at = std::lower_bound(motor.times.begin(), motor.times.end(), c.driveOffTime,
                                           [](const auto &e, const QByteArray &t) { return e.first < t; });
                // Marking the drive-off time as on makes later crossings that share this drive-off
                // find the engine on, so no second row is inserted. The drive-off lies at or
                // before c.time, inside the first k entries, so ++k keeps k just past every entry
                // up to the crossing.
                if (at != motor.times.end() && at->first == c.driveOffTime) {
                    at->second = 1;
                } else {
                    motor.times.insert(at, {c.driveOffTime, 1});
                    ++k;                            // it lies at or before this crossing
                }
            }
            change(QStringLiteral("Vehicle: ") + carName + QStringLiteral(" Motor ON inserted: ")
                   + dateTimeText(SQLToDateTime(QString::fromUtf8(c.driveOffTime)), timeFormat, o.Locale));
        }
        if (o.TestMode || inserts.empty())
            return;
        TTransaction transaction(conn);
        TOMXDirQuery q(conn);
        // Every insert of the vehicle runs in one transaction, with the coordinates written from
        // their float values through FloatToSQL.
        for (const TCrossing *c : inserts) {
            q.SQL = QStringLiteral("INSERT INTO motor SET CarID=\"%1\", MotorTime=%2, MotorValue=1, MoveX=\"%3\", "
                                   "MoveY=\"%4\"")
                        .arg(EscapeSQL(carID), quoted(c->driveOffTime), FloatToSQL(double(c->x)),
                             FloatToSQL(double(c->y)));
            q.ExecSQL();
        }
        transaction.commit();
        result.Count += int(inserts.size());
        reportPending();
    }

    // The vehicle's engine records of the period and those of the last time before it, in
    // one statement.
    TMotorRows readMotor()
    {
        // The rows reach from the latest record before the first day (or the first day itself when
        // there is none) up to the start of the day after End. For example, if the last earlier
        // record is one hour before the start, rows begin there, so the state at the period's
        // start is known.
        TMotorRows rows;
        const QString car = QStringLiteral("CarID=\"%1\"").arg(EscapeSQL(carID));
        const QString start = QLatin1Char('"') + DateTimeToSQL(o.Start.datePart()) + QLatin1Char('"');
        const QString end = QLatin1Char('"') + DateTimeToSQL(o.End.datePart().addDays(1)) + QLatin1Char('"');
        TRowStream stream(conn);
        stream.open(QStringLiteral("SELECT MotorTime,MotorValue FROM motor WHERE %1 AND MotorTime<%2 AND "
                                   "MotorTime>=IFNULL((SELECT MAX(MotorTime) FROM motor WHERE %1 AND MotorTime<%3), %3) "
                                   "ORDER BY MotorTime DESC")
                        .arg(car, end, start));
        unsigned long *lengths = nullptr;
        while (MYSQL_ROW row = stream.next(lengths)) {
            // Rows with a NULL time are skipped.
            if (!row[0])
                continue;
            const QByteArray time(row[0], qsizetype(lengths[0]));
            // Under DESC, equal times are adjacent, and keeping the first one matches what the
            // "latest at or before" lookup returns. The list is then reversed to ascending.
            if (!rows.times.empty() && rows.times.back().first == time)
                continue;                           // the first of equal times counts
            rows.times.emplace_back(time, row[1] ? StrToIntDef(QString::fromUtf8(row[1], qsizetype(lengths[1])), 0) : 0);
        }
        std::reverse(rows.times.begin(), rows.times.end());
        return rows;
    }

    // ------------------------------------------------------------ frame

    void run()
    {
        // The vehicle list is read completely before any stream opens, because a stream blocks the
        // connection. Vehicles are walked by name.
        report(RepairStartText(o.Pass, o.TestMode));
        try {
            std::vector<std::pair<QString, QString>> cars;
            {
                TOMXDirQuery q(conn);
                q.SQL = QStringLiteral("SELECT CarID,CarName FROM cars ORDER BY CarName");
                q.Open();
                if (q.Failed())
                    throw EDatabaseError(q.LastErrorText(), q.LastErrorCode());
                cars.reserve(size_t(q.RecordCount));
                for (int i = 0; i < q.RecordCount; ++i, q.Next())
                    cars.emplace_back(q.FieldByIndex(0), q.FieldByIndex(1));
            }
            const int count = int(cars.size());
            for (int v = 0; v < count && !stopRequested(); ++v) {
                carID = cars[size_t(v)].first;
                carName = cars[size_t(v)].second;
                if (owner.onVehicle)
                    owner.onVehicle(v, count, carName);
                if (o.Pass == TRepairPass::GPSFix)
                    gpsVehicle();
                else
                    motorVehicle();
            }
        } catch (const EDatabaseError &e) {
            // A failed vehicle's transaction was not committed, so its held lines are dropped.
            // Counts of earlier vehicles remain.
            pendingLines.clear();
            result.Failed = true;
            result.ErrorText = e.message();
        }
        if (stopping) {
            result.Cancelled = true;
            report(QStringLiteral("Canceled by user"));
        }
        // The closing lines come in this order: cancel notice, then failure or success, then the
        // summary with the count.
        if (result.Failed)
            report(QStringLiteral("Operation failed: ") + result.ErrorText);
        else if (!stopping)
            report(QStringLiteral("Operation completed successfully"));
        result.Completed = !stopping && !result.Failed;
        report(RepairSummaryText(o.Pass, o.TestMode, result.Count));
    }
};

TOMXRepair::TOMXRepair(TZConnection *connection) : m_connection(connection) {}

TOMXRepair::~TOMXRepair() = default;

// PingAfterIdleMs is saved, set to -1 for the pass, and put back afterwards.
TRepairResult TOMXRepair::run(const TRepairOptions &options)
{
    // The pass keeps the link busy, mostly through reads the idle clock does not see: a
    // ping before each vehicle's write would only cost a round trip. A lost link still
    // ends the pass with its error.
    const int pingAfter = m_connection ? m_connection->PingAfterIdleMs : 0;
    if (m_connection)
        m_connection->PingAfterIdleMs = -1;
    Pass pass(*this, options, m_connection);
    pass.run();
    if (m_connection)
        m_connection->PingAfterIdleMs = pingAfter;
    return pass.result;
}

// ---------------------------------------------------------------- helpers

QString RepairLogPath(const QString &dataDir)
{
    return dataDir + QStringLiteral("/veskmaintain.log");
}

bool OpenRepairLog(QFile &file, QString *error)
{
    // Writing the empty line at once checks that the file can really be written; on failure the
    // file is left closed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write("\n") != 1 || !file.flush()) {
        if (error)
            *error = file.fileName() + QStringLiteral(": ") + file.errorString();
        file.close();
        return false;
    }
    return true;
}

QString RepairStartText(TRepairPass pass, bool testMode)
{
    QString text = pass == TRepairPass::GPSFix ? QStringLiteral("Started GPS fix operation")
                                               : QStringLiteral("Started Motor fix operation");
    if (testMode)
        text += QStringLiteral(" [Test mode]");
    return text;
}

QString RepairSummaryText(TRepairPass pass, bool testMode, int count)
{
    const QString n = QString::number(count);
    if (pass == TRepairPass::GPSFix)
        return (testMode ? QStringLiteral("Would remove ") : QStringLiteral("Removed ")) + n + QStringLiteral(" positions");
    return (testMode ? QStringLiteral("Would insert ") : QStringLiteral("Inserted ")) + n
           + QStringLiteral(" motor on records");
}

// These helpers rebuild the zone-free time format on each call.
QString RepairMemoLine(const QString &text, TDateTime now, const QLocale &locale)
{
    return QLatin1Char('[') + timeText(now, timeFormatOf(locale), locale) + QStringLiteral("] ") + text;
}

QString RepairFileLine(const QString &text, TDateTime now, const QLocale &locale)
{
    return QLatin1Char('[') + dateTimeText(now, timeFormatOf(locale), locale) + QStringLiteral("] ") + text;
}

QString RepairDateTimeText(TDateTime dt, const QLocale &locale)
{
    return dateTimeText(dt, timeFormatOf(locale), locale);
}

float GPSDistance(float lat1, float lon1, float lat2, float lon2)
{
    // Latitude is the first argument of each point. For example, 0.001° of latitude gives about
    // 111.3 m with this radius.
    const float rad = float(std::numbers::pi / 180.0);
    const float phi1 = lat1 * rad, phi2 = lat2 * rad;
    const float lambda1 = lon1 * rad, lambda2 = lon2 * rad;
    const float sinPhi = std::sin((phi1 - phi2) / 2.0f);
    const float sinLambda = std::sin((lambda1 - lambda2) / 2.0f);
    const float h = sinPhi * sinPhi + std::cos(phi2) * std::cos(phi1) * sinLambda * sinLambda;
    const float d = 2.0f * std::atan2(std::sqrt(h), std::sqrt(1.0f - h)) * 6378137.0f;
    // Rounding can push h just above 1; sqrt(1-h) then gives NaN, and the result becomes 0.
    return std::isfinite(d) ? d : 0.0f;
}
