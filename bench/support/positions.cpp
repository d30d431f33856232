/*
 * Generates, checks and repairs the benchmark's move and motor rows. generatePositions walks the
 * vehicles through byCars in batches of 250 IDs and inserts each batch with the SELECT from
 * positionsSelect. It then adds the engine records in one statement and, last, stores a signature
 * of the parameters in bench_generated under 'positions'. hasPositions compares that signature, so
 * connectPositions regenerates only when the parameters differ. restorePositions reruns the same
 * per-batch SELECT, and expectedPositions sums the same per-vehicle count that perCar defines.
 */
#include "positions.h"

#include "benchdb.h"
#include <QElapsedTimer>
#include <cstdio>

namespace bench {

namespace {

// The marker for these parameters; the defaults give "1000/2500/200/120/10", so changing any field
// forces a regeneration.
QString sig(const Positions &p)
{
    return QStringLiteral("%1/%2/%3/%4/%5").arg(p.minPerCar).arg(p.maxPerCar).arg(p.jumpEvery).arg(p.cycle)
        .arg(p.motorMissingEvery);
}

void step(TZConnection *c, const char *what, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    exec(c, sql);
    std::printf("generate: %-28s %7.1f s\n", what, seconds(t));
    std::fflush(stdout);
}

// Positions of a vehicle: minPerCar .. maxPerCar, spread over the vehicles.
QString perCar(const Positions &p)
{
    // With the defaults this is 1000 + (CarID * 37) % 1501, always 1000 .. 2500; CarID 1000000
    // gets 1000 + 350 = 1350 positions.
    return QStringLiteral("(%1 + (c.CarID * 37) % %2)").arg(p.minPerCar).arg(p.maxPerCar - p.minPerCar + 1);
}

QString positionsSelect(const Positions &p, int fromCar, int toCar)
{
    // With cycle 120, phases 0-9 stand, 10-19 run at 50, 20-109 at 500 and 110-119 stand again.
    const QString phase = QStringLiteral("s.seq % %1").arg(p.cycle);
    // The sequence runs 0 .. maxPerCar - 1 and the join keeps seq below the vehicle's count, so
    // each vehicle gets exactly perCar rows; Y jumps by 0.5 where seq * 7 + CarID * 13 is a
    // multiple of jumpEvery.
    return QStringLiteral(
        "SELECT c.CarID, '%1' + INTERVAL s.seq * 30 SECOND, 16 + (c.CarID % 100) * 0.01 + s.seq * 0.0003, "
        "45 + (c.CarID DIV 100 % 100) * 0.01 + IF((s.seq * 7 + c.CarID * 13) % %2 = 0, 0.5, 0), "
        "CASE WHEN %3 < 10 THEN 0 WHEN %3 < 20 THEN 50 WHEN %3 < %4 THEN 500 ELSE 0 END "
        "FROM cars c JOIN seq_0_to_%5 s ON s.seq < %6 WHERE c.CarID BETWEEN %7 AND %8")
        .arg(QLatin1String(PositionsDay)).arg(p.jumpEvery).arg(phase).arg(p.cycle - 10).arg(p.maxPerCar - 1)
        .arg(perCar(p)).arg(fromCar).arg(toCar);
}

bool hasPositions(TZConnection *c, const Positions &p)
{
    // The table check comes first, so a database without bench_generated gives false instead of a
    // query on a missing table.
    return value(c, QStringLiteral("SHOW TABLES LIKE 'bench_generated'")) == QLatin1String("bench_generated")
        && value(c, QStringLiteral("SELECT Size FROM bench_generated WHERE Name='positions'")) == sig(p);
}

template <typename F>
void byCars(TZConnection *c, F f)
{
    // For cars 1000000 .. 1009999 this makes 40 calls, the last clipped to 1009750 .. 1009999.
    const int first = value(c, QStringLiteral("SELECT MIN(CarID) FROM cars")).toInt();
    const int last = value(c, QStringLiteral("SELECT MAX(CarID) FROM cars")).toInt();
    for (int from = first; from <= last; from += 250)
        f(from, std::min(last, from + 249));
}

} // namespace

qint64 expectedPositions(TZConnection *c, const Positions &p)
{
    // Sums the expression the generating join uses as its row limit, so it equals the number of
    // move rows generated.
    return value(c, QStringLiteral("SELECT SUM(%1) FROM cars c").arg(perCar(p))).toLongLong();
}

void generatePositions(TZConnection *c, const Positions &p)
{
    exec(c, QStringLiteral("CREATE TABLE IF NOT EXISTS bench_generated (Name VARCHAR(32) PRIMARY KEY, Size VARCHAR(255))"));
    // The marker is removed before the tables are emptied and written again only after the last
    // step, so a run cut short leaves no marker and is redone.
    exec(c, QStringLiteral("DELETE FROM bench_generated WHERE Name='positions'"));
    exec(c, QStringLiteral("TRUNCATE TABLE move"));
    exec(c, QStringLiteral("TRUNCATE TABLE motor"));
    byCars(c, [&](int from, int to) {
        step(c, "positions", QStringLiteral("INSERT INTO move (CarID, MoveTime, MoveX, MoveY, MoveSpeed) ")
                                 + positionsSelect(p, from, to));
    });
    // Engine on at each drive-off (one in motorMissingEvery missing), off at each stop.
    const int cycles = p.maxPerCar / p.cycle + 1;
    // Defaults give cycles = 2500 / 120 + 1 = 21. Engine-on lands at phase 10 and engine-off at
    // phase cycle - 10 of each cycle, each only while below the vehicle's count. An on record is
    // dropped where CarID + seq is a multiple of motorMissingEvery.
    step(c, "engine records", QStringLiteral(
        "INSERT INTO motor (CarID, MotorTime, MotorValue, MoveX, MoveY) "
        "SELECT c.CarID, '%1' + INTERVAL (s.seq * %2 + 10) * 30 SECOND, 1, 16, 45 FROM cars c "
        "JOIN seq_0_to_%3 s ON s.seq * %2 + 10 < %4 WHERE (c.CarID + s.seq) % %5 <> 0 "
        "UNION ALL SELECT c.CarID, '%1' + INTERVAL (s.seq * %2 + %6) * 30 SECOND, 0, 16, 45 FROM cars c "
        "JOIN seq_0_to_%3 s ON s.seq * %2 + %6 < %4")
        .arg(QLatin1String(PositionsDay)).arg(p.cycle).arg(cycles).arg(perCar(p)).arg(p.motorMissingEvery)
        .arg(p.cycle - 10));
    step(c, "statistics", QStringLiteral("ANALYZE TABLE move, motor"));
    exec(c, QStringLiteral("INSERT INTO bench_generated (Name, Size) VALUES ('positions', '%1')").arg(sig(p)));
}

qint64 restorePositions(TZConnection *c, const Positions &p)
{
    qint64 added = 0;
    byCars(c, [&](int from, int to) {
        TOMXDirQuery q(c);
        q.SQL = QStringLiteral("INSERT IGNORE INTO move (CarID, MoveTime, MoveX, MoveY, MoveSpeed) ")
                + positionsSelect(p, from, to);
        q.ExecSQL();
        // INSERT IGNORE skips rows that collide with an existing key, so only rows actually added
        // are counted, summed in 64 bits.
        added += qint64(q.RowsAffected());
    });
    return added;
}

std::unique_ptr<TZConnection> connectPositions(const QString &database, const LargeInstallation &size,
                                               const Positions &p)
{
    auto c = connectLargeInstallation(database, size);
    if (!hasPositions(c.get(), p))
        generatePositions(c.get(), p);
    return c;
}

} // namespace bench
