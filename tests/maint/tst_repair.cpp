// The two repair passes against the test server: which positions the GPS pass removes,
// where the motor pass inserts engine-on records, what test mode leaves alone, the lines
// and the log file, cancel and database errors.
#include "db/omxcGuards.h"
#include "m4testdb.h"
#include "maint/omxcRepair.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

// A position on the test vehicle track; the defaults put it near latitude 43.51, longitude 16.44,
// standing still.
struct Pos {
    QString time;     // hh:mm:ss on the test day, or a full date-time
    double x = 16.44;
    double y = 43.51;
    int speed = 0;
};
using Track = QList<Pos>;
using Indexes = QList<int>;

// The test day as text and as a date-time; run() uses kStart for both ends of the period by
// default.
const QString kDay = QStringLiteral("2024-03-05");
const TDateTime kStart = TDateTime::fromDate(2024, 3, 5);

// An eight-character "hh:mm:ss" is placed on the test day; anything else passes through unchanged.
// For example, "08:00:10" gives "2024-03-05 08:00:10", and "2024-03-04 23:59:59" stays as it is.
QString fullTime(const QString &t) { return t.size() == 8 ? kDay + QLatin1Char(' ') + t : t; }

// Positions every 10 s from 08:00:00, about 8 m/s eastwards.
Track slowTrack(int n)
{
    Track track;
    // Position i is at 08:00:00 plus 10·i seconds and longitude 16.44 + 0.001·i; for i = 3 that is
    // 08:00:30 at 16.443.
    for (int i = 0; i < n; ++i)
        track << Pos{QTime(8, 0).addSecs(10 * i).toString(QStringLiteral("HH:mm:ss")), 16.44 + 0.001 * i, 43.51, 0};
    return track;
}

// The same track moved to latitude 45, each position 0.0005 degrees further north, so every
// inserted motor record carries different coordinates.
Track withSpeeds(const QList<int> &speeds)
{
    Track track = slowTrack(int(speeds.size()));
    for (int i = 0; i < speeds.size(); ++i) {
        track[i].speed = speeds[i];
        track[i].y = 45.0 + 0.0005 * i;
    }
    return track;
}

// Coordinates are written with 17 significant digits so the stored value keeps the double's full
// precision.
void insertTrack(int carID, const Track &track)
{
    for (const Pos &p : track)
        M4TestDB::exec(QStringLiteral("INSERT INTO move (CarID, MoveTime, MoveX, MoveY, MoveSpeed) VALUES "
                                      "(%1, '%2', %3, %4, %5)")
                           .arg(carID)
                           .arg(fullTime(p.time))
                           .arg(p.x, 0, 'g', 17)
                           .arg(p.y, 0, 'g', 17)
                           .arg(p.speed));
}

// Car carID's MoveTime values in time order. The query sits on its first record after Open, which
// is why the field is read before Next.
QStringList moveTimes(int carID)
{
    QStringList times;
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = QStringLiteral("SELECT MoveTime FROM move WHERE CarID=%1 ORDER BY MoveTime").arg(carID);
    q.Open();
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        times << q.FieldByIndex(0);
    return times;
}

QString positionText(const QString &time) { return RepairDateTimeText(SQLToDateTime(fullTime(time))); }

// The text of a memo or log line after its time prefix.
QString textOf(const QString &line)
{
    // Without a "] " the text is empty.
    const int at = int(line.indexOf(QStringLiteral("] ")));
    return at < 0 ? QString() : line.mid(at + 2);
}

struct Outcome {
    TRepairResult result;
    QStringList lines;          // memo lines without their time
    QStringList memo;           // as reported
};

} // namespace

// Registers Pos with the meta-type system so QList<Pos> can serve as a data column type.
Q_DECLARE_METATYPE(Pos)

class TestRepair : public QObject {
    Q_OBJECT
private slots:
    // The repair runs on its own connection, m_conn, while setup and checks go through the shared
    // one.
    void initTestCase()
    {
        M4TestDB::conn();
        m_conn = M4TestDB::newConnection();
    }
    void init()
    {
        M4TestDB::reset();
        // Every test starts with two vehicles, Alfa as CarID 1 and Bravo as CarID 2, and an
        // otherwise reset database.
        M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (1, 'Alfa'), (2, 'Bravo')"));
    }

    void gpsPass_data();
    void gpsPass();
    void sameTimeElsewhereLaterRemoved();
    void motorPass_data();
    void motorPass();
    void logFile();
    void logWriteFailureToldOnce();
    void cancel();
    void longVehicleAndCancel();
    void databaseErrors();
    void failedVehicleIsRolledBack();
    void distance();

private:
    // Runs one pass on m_conn and collects every reported line twice: as given and without its
    // time. The setup hook installs further callbacks before the run. The default end equal to
    // kStart makes the period the single test day.
    Outcome run(TRepairPass pass, bool test, QIODevice *log = nullptr, TDateTime end = kStart,
                const std::function<void(TOMXRepair &)> &setup = {})
    {
        TOMXRepair repair(m_conn.get());
        Outcome o;
        repair.onLine = [&o](const QString &line) {
            o.memo << line;
            o.lines << textOf(line);
        };
        if (setup)
            setup(repair);
        TRepairOptions options;
        options.Pass = pass;
        options.Start = kStart;
        options.End = end;
        options.TestMode = test;
        options.Log = log;
        o.result = repair.run(options);
        return o;
    }

    std::unique_ptr<TZConnection> m_conn;
};

// The longitude step near latitude 43.51 that is just under 650 m.
static double GPSDistanceInverse()
{
    // Starts at 0.0081 degrees and steps down by 0.00001 until the distance is no longer above 649
    // m.
    double step = 0.0081;
    while (GPSDistance(43.51f, float(16.44 + step), 43.51f, 16.44f) > 649.0f)
        step -= 0.00001;
    return step;
}

void TestRepair::gpsPass_data()
{
    QTest::addColumn<Track>("track");
    QTest::addColumn<Indexes>("removed");

    // A single position has nothing to be compared with.
    QTest::newRow("one position") << Track{{"08:00:00"}} << Indexes{};
    Track two = slowTrack(2);
    two[1].y = 43.60;                          // 10 km in 10 s, but the last one
    QTest::newRow("two positions, the second far") << two << Indexes{};
    QTest::newRow("slow track") << slowTrack(5) << Indexes{};

    // Position 2 is compared with the far position 1, position 3 with position 2.
    Track jump = slowTrack(5);
    jump[1].y = 43.60;
    // Position 1 is far from 0. Position 2 is measured from the removed far position 1, so it is
    // far too. Position 3 is near 2, so only indexes 1 and 2 go.
    QTest::newRow("one far position removes the one after it") << jump << Indexes{1, 2};
    Track jumpFirst = slowTrack(4);
    jumpFirst[0].y = 43.60;
    // Position 1 is far from the far first position and is removed; position 2 is then near 1
    // again.
    QTest::newRow("the first position is never removed") << jumpFirst << Indexes{1};
    Track jumpLast = slowTrack(4);
    jumpLast[3].y = 43.60;
    QTest::newRow("the last position is never removed") << jumpLast << Indexes{};

    Track noLongitude = slowTrack(4);
    noLongitude[1].x = 500;
    // Position 2 is compared with position 0 and not with the removed position 1, so only 1 goes.
    // Compare the jump row, where a far position is the reference for the next one.
    QTest::newRow("MoveX 500 is tested, never the reference") << noLongitude << Indexes{1};
    Track noLatitude = slowTrack(4);
    noLatitude[1].y = 500;
    QTest::newRow("MoveY 500 likewise") << noLatitude << Indexes{1};
    // Only the period counts: a far position a second before it does not take part.
    const Track period{{"2024-03-04 23:59:59", 16.44, 43.70}, {"00:00:01"}, {"00:00:11", 16.441},
                       {"00:00:21", 16.442}};
    // The far position at 23:59:59 on the previous day is outside the period, so 00:00:01 is the
    // first position and nothing is far.
    QTest::newRow("positions before the period") << period << Indexes{};
    Track lastSecond = slowTrack(3);
    lastSecond.append(Pos{"23:59:59", 16.44, 43.51});
    lastSecond.append(Pos{"2024-03-06 00:00:00", 16.44, 43.70});
    lastSecond[1].y = 43.60;
    // 23:59:59 on the end day is inside the period. The far position at midnight on the next day
    // is outside it, so it is not compared.
    QTest::newRow("the end day is included") << lastSecond << Indexes{1, 2};

    // 649 m in 10 s is kept.
    Track limit = slowTrack(4);
    limit[1].x = limit[0].x + GPSDistanceInverse();
    QTest::newRow("just under the limit") << limit << Indexes{};
}

void TestRepair::gpsPass()
{
    QFETCH(Track, track);
    QFETCH(Indexes, removed);
    // Each row's track goes to Alfa; removed holds indexes into that track.
    insertTrack(1, track);
    // The other vehicle is far away at the same times: each vehicle has its own reference.
    Track other = slowTrack(3);
    for (Pos &p : other)
        p.y = 45.81;
    insertTrack(2, other);
    const QStringList before = moveTimes(1);

    QStringList expected;
    for (int i : removed)
        expected << QStringLiteral("Vehicle: Alfa Pos: ") + positionText(track[i].time);

    // In test mode the log buffer must stay empty even though it is passed in.
    QBuffer log;
    log.open(QIODevice::WriteOnly);
    const Outcome test = run(TRepairPass::GPSFix, true, &log);
    QVERIFY(test.result.Completed);
    QCOMPARE(test.result.Count, int(removed.size()));
    QCOMPARE(test.lines, QStringList({"Started GPS fix operation [Test mode]"}) + expected
                             + QStringList({"Operation completed successfully",
                                            QStringLiteral("Would remove %1 positions").arg(removed.size())}));
    QCOMPARE(moveTimes(1), before);
    QVERIFY(log.data().isEmpty());

    // The test run changed nothing, so the real run finds the same positions.
    const Outcome fix = run(TRepairPass::GPSFix, false);
    QVERIFY(fix.result.Completed);
    QCOMPARE(fix.result.Count, int(removed.size()));
    QCOMPARE(fix.lines, QStringList({"Started GPS fix operation"}) + expected
                            + QStringList({"Operation completed successfully",
                                           QStringLiteral("Removed %1 positions").arg(removed.size())}));
    QStringList left = before;
    for (int k = int(removed.size()) - 1; k >= 0; --k)
        left.removeAll(fullTime(track[removed[k]].time));
    QCOMPARE(moveTimes(1), left);
    // Bravo's three far-away positions are all kept.
    QCOMPARE(moveTimes(2).size(), 3);
}

void TestRepair::sameTimeElsewhereLaterRemoved()
{
    // An installation whose move table lets two rows share a vehicle and a time.
    M4TestDB::exec(QStringLiteral("ALTER TABLE move DROP PRIMARY KEY"));
    // Deletes the rows before restoring the key, since the duplicate times would make ADD PRIMARY
    // KEY fail. As a destructor it also runs when a check fails early.
    struct Restore {
        ~Restore()
        {
            ExecuteSQL(M4TestDB::conn(), QStringLiteral("DELETE FROM move"));
            ExecuteSQL(M4TestDB::conn(), QStringLiteral("ALTER TABLE move ADD PRIMARY KEY (CarID, MoveTime)"));
        }
    } restore;
    Track track = slowTrack(4);
    // The duplicate goes in at index 2, at position 1's time but about 55 m north.
    track.insert(2, Pos{track[1].time, track[1].x, 43.5105});   // 55 m away at the same time
    insertTrack(1, track);
    // The first of the pair in the pass's order stays.
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = QStringLiteral("SELECT MoveTime,MoveX,MoveY FROM move WHERE CarID=\"1\" AND MoveTime>=\"2024-03-05\" "
                           "AND MoveTime<\"2024-03-06\" ORDER BY MoveTime");
    q.Open();
    QCOMPARE(q.RecordCount, 5);
    // The second record in this order is the first of the pair; its MoveY is the value expected to
    // survive.
    q.Next();
    const QString keptY = q.FieldByIndex(2);
    q.Close();

    const Outcome o = run(TRepairPass::GPSFix, false);
    QVERIFY(o.result.Completed);
    // The other row of the pair is removed: any distance at no elapsed time counts as a jump.
    QCOMPARE(o.result.Count, 1);
    QVERIFY(o.lines.contains(QStringLiteral("Vehicle: Alfa Pos: ") + positionText(track[1].time)));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM move")), QStringLiteral("4"));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT MoveY FROM move WHERE MoveTime='%1'").arg(fullTime(track[1].time))),
             keptY);
}

void TestRepair::motorPass_data()
{
    QTest::addColumn<Track>("track");
    QTest::addColumn<QStringList>("motor");      // "time value" rows present before the pass
    QTest::addColumn<Indexes>("testInserts");    // drive-off positions reported in test mode
    QTest::addColumn<Indexes>("fixInserts");     // and where records are inserted for real

    // Speeds at 08:00:00 to 08:00:40. Speed 5 is not yet a drive-off, so index 2 (speed 20,
    // 08:00:20) is where the record goes once speed 400 crosses 350 at index 4.
    const Track drive = withSpeeds({0, 5, 20, 100, 400});
    QTest::newRow("drive-off at speed 20") << drive << QStringList{} << Indexes{2} << Indexes{2};
    QTest::newRow("both crossings at once") << withSpeeds({0, 400}) << QStringList{} << Indexes{1} << Indexes{1};
    QTest::newRow("no crossing of 350") << withSpeeds({0, 20, 349, 300, 0}) << QStringList{} << Indexes{}
                                        << Indexes{};
    // An engine-on record before the period still counts, so nothing is needed.
    QTest::newRow("engine on before the period") << drive << QStringList{"2024-03-01 10:00:00 1"} << Indexes{}
                                                 << Indexes{};
    // An engine-on record at 08:00:40, the crossing's own second, counts; one at 08:00:41 does
    // not.
    QTest::newRow("engine on at the crossing's second") << drive << QStringList{kDay + " 08:00:40 1"} << Indexes{}
                                                        << Indexes{};
    QTest::newRow("engine on only after the crossing") << drive << QStringList{kDay + " 08:00:41 1"} << Indexes{2}
                                                       << Indexes{2};
    // The latest record before the crossing is an engine-off at 08:00:25, so one is inserted
    // despite the earlier engine-on.
    QTest::newRow("engine off last") << drive
                                     << QStringList{"2024-03-01 10:00:00 1", kDay + " 08:00:25 0"}
                                     << Indexes{2} << Indexes{2};
    QTest::newRow("a negative value is off") << drive << QStringList{kDay + " 07:00:00 -1"} << Indexes{2}
                                             << Indexes{2};
    // The second crossing finds the record the first one inserted; test mode inserts none.
    QTest::newRow("second crossing after a stop") << withSpeeds({0, 20, 400, 0, 0, 30, 400}) << QStringList{}
                                                  << Indexes{1, 5} << Indexes{1};
    // Speed never drops to a new drive-off, so both crossings point back to index 1.
    QTest::newRow("second crossing at speed") << withSpeeds({0, 20, 400, 200, 400}) << QStringList{}
                                              << Indexes{1, 1} << Indexes{1};
    // The engine-off at 08:00:35 lies between the two trips, so both drive-offs get a record.
    QTest::newRow("stopped, engine off, away again")
        << withSpeeds({0, 20, 400, 0, 0, 30, 400}) << QStringList{kDay + " 08:00:35 0"} << Indexes{1, 5}
        << Indexes{1, 5};
}

void TestRepair::motorPass()
{
    QFETCH(Track, track);
    QFETCH(QStringList, motor);
    QFETCH(Indexes, testInserts);
    QFETCH(Indexes, fixInserts);
    insertTrack(2, track);
    for (const QString &row : motor) {
        // Split at the last blank because the date-time itself contains one.
        const int blank = int(row.lastIndexOf(QLatin1Char(' ')));
        M4TestDB::exec(QStringLiteral("INSERT INTO motor (CarID, MotorTime, MotorValue) VALUES (2, '%1', %2)")
                           .arg(row.left(blank), row.mid(blank + 1)));
    }
    auto lines = [&](const Indexes &at, bool test) {
        QStringList l{test ? "Started Motor fix operation [Test mode]" : "Started Motor fix operation"};
        for (int i : at)
            l << QStringLiteral("Vehicle: Bravo Motor ON inserted: ") + positionText(track[i].time);
        return l + QStringList{"Operation completed successfully",
                               (test ? QStringLiteral("Would insert %1 motor on records")
                                     : QStringLiteral("Inserted %1 motor on records"))
                                   .arg(at.size())};
    };

    const Outcome test = run(TRepairPass::MotorFix, true);
    QVERIFY(test.result.Completed);
    QCOMPARE(test.lines, lines(testInserts, true));
    // Test mode leaves the motor table at the rows inserted above.
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM motor").toInt(), int(motor.size()));

    const Outcome fix = run(TRepairPass::MotorFix, false);
    QVERIFY(fix.result.Completed);
    QCOMPARE(fix.result.Count, int(fixInserts.size()));
    QCOMPARE(fix.lines, lines(fixInserts, false));
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = QStringLiteral("SELECT CarID, MotorTime, MotorValue, MoveX, MoveY FROM motor WHERE MotorValue=1 AND "
                           "MotorTime>='2024-03-05' ORDER BY MotorTime");
    q.Open();
    const int existing = int(std::count_if(motor.begin(), motor.end(), [](const QString &r) {
        return r.startsWith(kDay) && r.endsWith(QLatin1String(" 1"));
    }));
    QCOMPARE(q.RecordCount, int(fixInserts.size()) + existing);
    // The inserted records are read in time order against the expected drive-off positions.
    for (int i : fixInserts) {
        QCOMPARE(q.FieldByIndex(0), QStringLiteral("2"));
        QCOMPARE(q.FieldByIndex(1), fullTime(track[i].time));
        // The coordinates as single-precision numbers.
        QVERIFY(qAbs(q.FieldAsFloat("MoveX") - double(float(track[i].x))) < 1e-9);
        QVERIFY(qAbs(q.FieldAsFloat("MoveY") - double(float(track[i].y))) < 1e-9);
        q.Next();
    }
}

// Removes positions 1 and 2. The first run writes five lines: start, two vehicle lines, completion
// and count. The second run, with nothing left to remove, writes three.
void TestRepair::logFile()
{
    Track jump = slowTrack(4);
    jump[1].y = 43.60;
    insertTrack(1, jump);
    QTemporaryDir dir;
    const QString path = RepairLogPath(dir.path());
    QCOMPARE(path, dir.path() + "/veskmaintain.log");
    QFile first(path);
    QString error;
    QVERIFY(OpenRepairLog(first, &error));
    const Outcome o = run(TRepairPass::GPSFix, false, &first);
    first.close();
    QVERIFY(o.result.Completed);
    QVERIFY(o.result.LogErrorText.isEmpty());

    // A second run appends after an empty line.
    QFile second(path);
    QVERIFY(OpenRepairLog(second, &error));
    run(TRepairPass::GPSFix, false, &second);
    second.close();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList fileLines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // One empty piece before each run's lines (1 and 1), the two runs' 5 and 3 entries, and a
    // trailing empty piece after the last newline.
    QCOMPARE(fileLines.size(), 1 + 5 + 1 + 3 + 1);
    QCOMPARE(fileLines[0], QString());
    QCOMPARE(fileLines[6], QString());
    QCOMPARE(fileLines.last(), QString());
    // "[" short date and long time "] " text; the memo has the time alone.
    static const QRegularExpression dated(QStringLiteral("^\\[\\S+ [^\\]]+\\] "));
    QStringList texts;
    for (int i = 1; i <= 5; ++i) {
        QVERIFY2(dated.match(fileLines[i]).hasMatch(), qPrintable(fileLines[i]));
        // Yesterday's date is also accepted, in case the run began before midnight.
        QVERIFY(fileLines[i].startsWith("[" + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + " ")
                || fileLines[i].startsWith("[" + QLocale().toString(QDate::currentDate().addDays(-1), QLocale::ShortFormat)));
        texts << textOf(fileLines[i]);
    }
    QCOMPARE(texts, o.lines);
    QCOMPARE(textOf(fileLines[9]), QStringLiteral("Removed 0 positions"));
    // The memo copies carry no date after the opening bracket.
    for (const QString &line : o.memo)
        QVERIFY2(!line.mid(1).startsWith(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)), qPrintable(line));

    // A folder where the file should be cannot be opened: the run must not start.
    QFile folder(dir.path());
    QVERIFY(!OpenRepairLog(folder, &error));
    // The error text starts with the path and ": ".
    QVERIFY2(error.startsWith(dir.path() + ": "), qPrintable(error));
}

void TestRepair::logWriteFailureToldOnce()
{
    Track jump = slowTrack(5);
    jump[1].y = 43.60;
    insertTrack(1, jump);
    // Every write to /dev/full fails, so each log write during the run fails.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly))
        QSKIP("no /dev/full");
    const Outcome o = run(TRepairPass::GPSFix, false, &full);
    QVERIFY(o.result.Completed);
    QVERIFY(!o.result.LogErrorText.isEmpty());
    QCOMPARE(o.lines.filter(QStringLiteral("Writing to the log file failed: ")).size(), 1);
    // The failure is reported once, right after the start line, however many later writes also
    // fail.
    QCOMPARE(o.lines[1], QStringLiteral("Writing to the log file failed: ") + o.result.LogErrorText);
    // The positions are removed all the same.
    QCOMPARE(o.result.Count, 2);
    QCOMPARE(moveTimes(1).size(), 3);
}

void TestRepair::cancel()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (3, 'Charlie')"));
    for (int car : {1, 2, 3}) {
        Track jump = slowTrack(4);
        jump[1].y = 43.60;
        insertTrack(car, jump);
    }
    QList<int> vehicles;
    const Outcome o = run(TRepairPass::GPSFix, true, nullptr, kStart, [&](TOMXRepair &repair) {
        // Called before each vehicle with its index, the vehicle count and the name. Cancelling at
        // Bravo stops the pass before any of Bravo's lines, and Charlie is never reached.
        repair.onVehicle = [&](int index, int count, const QString &name) {
            QCOMPARE(count, 3);
            QCOMPARE(name, QStringList({"Alfa", "Bravo", "Charlie"}).at(index));
            vehicles << index;
            if (index == 1)
                repair.cancel();
        };
    });
    QVERIFY(o.result.Cancelled);
    QVERIFY(!o.result.Completed);
    QCOMPARE(vehicles, QList<int>({0, 1}));
    QCOMPARE(o.lines, QStringList({"Started GPS fix operation [Test mode]",
                                   "Vehicle: Alfa Pos: " + positionText("08:00:10"),
                                   "Vehicle: Alfa Pos: " + positionText("08:00:20"), "Canceled by user",
                                   "Would remove 2 positions"}));
}

void TestRepair::longVehicleAndCancel()
{
    // 5000 positions 5 s apart, far fixes at 5 and 4100; more than are read ahead.
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO move (CarID, MoveTime, MoveX, MoveY) SELECT 1, '2024-03-05 08:00:00' + INTERVAL (seq - 1) * 5 "
        "SECOND, 16.44 + (seq - 1) * 0.0005, IF(seq - 1 IN (5, 4100), 43.60, 43.51) FROM seq_1_to_5000"));
    auto at = [](int i) { return QTime(8, 0).addSecs(5 * i).toString(QStringLiteral("HH:mm:ss")); };
    auto line = [&](int i) { return QStringLiteral("Vehicle: Alfa Pos: ") + positionText(at(i)); };
    QList<qint64> progress;
    // Returns a setup that records each position index reported and cancels at cancelAt; -1 never
    // matches, so no cancel happens.
    auto watch = [&](qint64 cancelAt) {
        return [&, cancelAt](TOMXRepair &repair) {
            repair.onPosition = [&, cancelAt](qint64 index, qint64 count, TDateTime time) {
                QCOMPARE(count, 5000);
                QCOMPARE(DateTimeToSQL(time), fullTime(at(int(index))));
                progress << index;
                if (index == cancelAt)
                    repair.cancel();
            };
        };
    };
    const Outcome test = run(TRepairPass::GPSFix, true, nullptr, kStart, watch(-1));
    QVERIFY(test.result.Completed);
    // Progress is reported for the first position, every thousandth one and the last.
    QCOMPARE(progress, QList<qint64>({0, 1000, 2000, 3000, 4000, 4999}));
    QCOMPARE(test.lines.mid(1, 4), QStringList({line(5), line(6), line(4100), line(4101)}));

    // A cancel: what was found before it is removed, the rest stays.
    progress.clear();
    const Outcome fix = run(TRepairPass::GPSFix, false, nullptr, kStart, watch(1000));
    QVERIFY(fix.result.Cancelled);
    QVERIFY(!fix.result.Completed);
    // Cancelled at index 1000: positions 5 and 6, found before it, are removed, while 4100 and
    // 4101 stay. That leaves 4998 rows.
    QCOMPARE(progress, QList<qint64>({0, 1000}));
    QCOMPARE(fix.result.Count, 2);
    QCOMPARE(fix.lines.mid(1), QStringList({line(5), line(6), "Canceled by user", "Removed 2 positions"}));
    QCOMPARE(moveTimes(1).size(), 4998);
    QVERIFY(moveTimes(1).contains(fullTime(at(4100))));
}

void TestRepair::databaseErrors()
{
    // Index 1 is far and at speed 400, so both passes have work on both vehicles.
    Track jump = withSpeeds({0, 400, 0, 0});
    jump[1].y = 46.0;
    insertTrack(1, jump);
    insertTrack(2, jump);
    {
        // Nothing can be read: the error ends the pass, nothing looks done.
        TTableAway away(QStringLiteral("move"));
        const Outcome o = run(TRepairPass::GPSFix, true);
        QVERIFY(o.result.Failed);
        QVERIFY(!o.result.Completed);
        QVERIFY2(o.result.ErrorText.contains(QStringLiteral("move' doesn't exist")), qPrintable(o.result.ErrorText));
        QCOMPARE(o.lines, QStringList({"Started GPS fix operation [Test mode]",
                                       "Operation failed: " + o.result.ErrorText, "Would remove 0 positions"}));
    }
    {
        // The engine records vanish after the first vehicle: its record stays, the pass ends.
        std::optional<TTableAway> away;
        const Outcome o = run(TRepairPass::MotorFix, false, nullptr, kStart, [&](TOMXRepair &repair) {
            repair.onVehicle = [&](int index, int, const QString &) {
                if (index == 1)
                    away.emplace(QStringLiteral("motor"));
            };
        });
        away.reset();
        QVERIFY(o.result.Failed);
        QVERIFY2(o.result.ErrorText.contains(QStringLiteral("motor' doesn't exist")), qPrintable(o.result.ErrorText));
        QCOMPARE(o.result.Count, 1);
        QCOMPARE(o.lines, QStringList({"Started Motor fix operation",
                                       "Vehicle: Alfa Motor ON inserted: " + positionText(jump[1].time),
                                       "Operation failed: " + o.result.ErrorText, "Inserted 1 motor on records"}));
        QCOMPARE(M4TestDB::value("SELECT GROUP_CONCAT(CarID) FROM motor"), QStringLiteral("1"));
    }
}

// Far positions 1 and 3 make positions 1 to 4 jumps for both vehicles. Position 5 is near 4 and
// stays.
void TestRepair::failedVehicleIsRolledBack()
{
    Track jump = slowTrack(6);
    jump[1].y = 43.60;
    jump[3].y = 43.70;
    insertTrack(1, jump);
    insertTrack(2, jump);
    // Refuses to delete Bravo's 08:00:30 row (index 3) and raises the message as the error, so
    // Bravo's deletion fails partway.
    M4TestDB::exec(QStringLiteral(
        "CREATE TRIGGER move_keep BEFORE DELETE ON move FOR EACH ROW BEGIN "
        "IF OLD.CarID=2 AND OLD.MoveTime='2024-03-05 08:00:30' THEN "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Položaj je zaštićen'; END IF; END"));
    struct Drop {
        ~Drop() { ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS move_keep")); }
    } drop;
    const Outcome o = run(TRepairPass::GPSFix, false);
    QVERIFY(o.result.Failed);
    QCOMPARE(o.result.ErrorText, QStringLiteral("Položaj je zaštićen"));
    // Alfa lost its four jumps; none of Bravo's went, and its lines are not reported.
    QCOMPARE(moveTimes(1).size(), 2);
    // Bravo keeps all six rows, so its deletions before the refused one were undone as well.
    QCOMPARE(moveTimes(2).size(), 6);
    QCOMPARE(o.result.Count, 4);
    QCOMPARE(o.lines.filter(QStringLiteral("Vehicle: Bravo")), QStringList());
    QCOMPARE(o.lines.filter(QStringLiteral("Vehicle: Alfa")).size(), 4);
    QCOMPARE(o.lines.mid(o.lines.size() - 2),
             QStringList({"Operation failed: Položaj je zaštićen", "Removed 4 positions"}));
}

void TestRepair::distance()
{
    // One degree of latitude, one of longitude at the equator and at 60 degrees.
    QVERIFY(qAbs(GPSDistance(45, 16, 46, 16) - 111319.5f) < 2);
    QVERIFY(qAbs(GPSDistance(0, 0, 0, 1) - 111319.5f) < 2);
    QVERIFY(qAbs(GPSDistance(60, 0, 60, 1) - 55659.0f) < 20);
    QCOMPARE(GPSDistance(45, 16, 45, 16), 0.0f);
    // A NaN coordinate gives zero distance.
    QCOMPARE(GPSDistance(qQNaN(), 16, 45, 16), 0.0f);
    // 650 m in 10 s is the limit.
    QVERIFY(!IsGPSJump(650.0f, 10000));
    QVERIFY(IsGPSJump(650.1f, 10000));
    QVERIFY(IsGPSJump(0.1f, 0));
    QVERIFY(!IsGPSJump(0.0f, 0));
}

QTEST_MAIN(TestRepair)
#include "tst_repair.moc"
