#pragma once
// The two repair passes over all vehicles and a period of days:
//   GPS fix   - removes positions (move) that imply a speed above 65 m/s;
//   motor fix - inserts engine-on records (motor) where a vehicle drove off without one.
// Either runs in test mode (report only) or for real. A pass runs on whatever thread
// calls run(), over the connection it is given (a worker thread brings its own,
// NewConnectionLike); it reports through the handlers, on that thread, and stops at
// the next check after cancel().
#include "base/omxcDateTime.h"

#include <QLocale>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QFile;
class QIODevice;
class TZConnection;

enum class TRepairPass { GPSFix = 0, MotorFix = 1 };

struct TRepairOptions {
    TRepairPass Pass = TRepairPass::GPSFix;
    TDateTime Start;             // first day of the period
    TDateTime End;               // last day, included up to its last second
    bool TestMode = false;
    // The open log file (OpenRepairLog); written only when not in test mode. May be null.
    QIODevice *Log = nullptr;
    QLocale Locale;              // short date and long time of the reported lines
};

struct TRepairResult {
    bool Completed = false;      // ran to its end: not cancelled, no database error
    bool Cancelled = false;
    bool Failed = false;         // ended by a database error
    QString ErrorText;           // the server's error when Failed
    // Positions removed or engine-on records inserted; in test mode those found.
    int Count = 0;
    // The first failed write to the log file (reported once); empty when all went well.
    QString LogErrorText;
};

class TOMXRepair {
public:
    // The connection must be open; it is used only by run().
    explicit TOMXRepair(TZConnection *connection);
    ~TOMXRepair();
    TOMXRepair(const TOMXRepair &) = delete;
    TOMXRepair &operator=(const TOMXRepair &) = delete;

    // One reported line as the memo shows it: "[" long time "] " text.
    std::function<void(const QString &line)> onLine;
    // Before each vehicle: its 0-based index, the number of vehicles and its name.
    std::function<void(int index, int count, const QString &name)> onVehicle;
    // Every 1000th position of a vehicle and its last: 0-based index, the number of the
    // vehicle's positions in the period (-1 when it could not be told) and its time.
    std::function<void(qint64 index, qint64 count, TDateTime time)> onPosition;

    // Runs one pass to its end, a cancel or a database error. Every write of a vehicle
    // is one transaction; in fix mode a vehicle's lines are reported once it is stored.
    TRepairResult run(const TRepairOptions &options);

    // Stops the pass at its next check (before each vehicle and each position), which
    // reports "Canceled by user". Safe from any thread and from a signal handler.
    void cancel() noexcept { m_cancel.store(true, std::memory_order_relaxed); }
    bool cancelRequested() const noexcept { return m_cancel.load(std::memory_order_relaxed); }

private:
    struct Pass;
    TZConnection *m_connection;
    std::atomic<bool> m_cancel{false};
};

// "veskmaintain.log" in the data folder.
QString RepairLogPath(const QString &dataDir);
// Opens the log for appending (creating it when missing) and writes the empty line that
// begins a run. False with the reason when that fails.
bool OpenRepairLog(QFile &file, QString *error);

// "Started GPS fix operation" / "Started Motor fix operation", with " [Test mode]".
QString RepairStartText(TRepairPass pass, bool testMode);
// The last line of a run: "Removed 3 positions" / "Inserted 3 motor on records", in test
// mode "Would remove 3 positions" / "Would insert 3 motor on records".
QString RepairSummaryText(TRepairPass pass, bool testMode, int count);
// The memo's line: "[" long time "] " text.
QString RepairMemoLine(const QString &text, TDateTime now, const QLocale &locale = QLocale());
// The log file's line: "[" short date " " long time "] " text.
QString RepairFileLine(const QString &text, TDateTime now, const QLocale &locale = QLocale());
// Short date and long time of the locale, as the lines show a position's time.
QString RepairDateTimeText(TDateTime dt, const QLocale &locale = QLocale());

// Great-circle distance in metres (haversine, radius 6378137 m, single precision) of two
// points given in degrees; 0 when it gives no number.
float GPSDistance(float lat1, float lon1, float lat2, float lon2);
// The rule of the GPS pass: more than 0.065 m per millisecond is a jump.
inline bool IsGPSJump(float metres, qint64 milliseconds) { return !(0.065 * double(milliseconds) >= double(metres)); }
