// The repair passes on a large installation: 2 000 vehicles with 1 000 to 2 500 positions
// each (about 3.5 million) and their engine records, one day.
//   GPS pass, test mode       against the bare C API reading the same statements
//                             (mysql_use_result, every row fetched): target at most 2x
//                             the time, i.e. at least half the rate;
//   motor pass, test mode     against the bare read of its statements: target 1.2x;
//   GPS pass, fix mode        (about 1 % of the positions removed) against test mode:
//                             target 1.5x; the removed positions are put back afterwards.
// Each pass runs on a connection of its own with handlers that count what they get, as the
// window's do. Test-mode times are the best of 3, interleaved with the bare reads. Each
// ratio is printed, and divided by its target; the last line, "ratio N", is the worst of
// those (1 or less: every target met).
#include "benchdb.h"
#include "db/omxcConnectionCopy.h"
#include "logs/omxcPeriod.h"
#include "maint/omxcRepair.h"
#include "positions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <mysql.h>

namespace {

const TDateTime kDay = TDateTime::fromDate(2024, 3, 1);

struct Pass {
    double seconds = 1e99;
    int count = 0;
    int lines = 0;
    qint64 positions = 0;
};

Pass runPass(const TZConnection &source, TRepairPass kind, bool test)
{
    auto c = NewConnectionLike(source);
    c->Connect();
    TOMXRepair repair(c.get());
    Pass p;
    int vehicles = 0;
    repair.onLine = [&](const QString &) { ++p.lines; };
    repair.onVehicle = [&](int, int, const QString &) { ++vehicles; };
    repair.onPosition = [&](qint64 index, qint64, TDateTime) { p.positions = qMax(p.positions, index); };
    TRepairOptions options;
    options.Pass = kind;
    options.Start = kDay;
    options.End = kDay;
    options.TestMode = test;
    QElapsedTimer t;
    t.start();
    const TRepairResult r = repair.run(options);
    p.seconds = bench::seconds(t);
    if (!r.Completed) {
        std::fprintf(stderr, "pass failed: %s\n", qPrintable(r.ErrorText));
        std::exit(1);
    }
    p.count = r.Count;
    return p;
}

struct Raw {
    double seconds = 1e99;
    qint64 rows = 0;
};

// The pass's statements through the C API alone: the vehicles, then each vehicle's
// positions, every row fetched.
Raw rawRead(const TZConnection &source, const char *columns)
{
    MYSQL *my = mysql_init(nullptr);
    const QByteArray user = source.User.toUtf8(), pass = source.Password.toUtf8(), db = source.Database.toUtf8(),
                     sock = source.Socket.toUtf8(), host = source.HostName.toUtf8();
    if (!mysql_real_connect(my, sock.isEmpty() ? host.constData() : nullptr, user.constData(), pass.constData(),
                            db.constData(), unsigned(source.Port), sock.isEmpty() ? nullptr : sock.constData(), 0)) {
        std::fprintf(stderr, "bare connect failed: %s\n", mysql_error(my));
        std::exit(1);
    }
    mysql_set_character_set(my, "utf8mb4");
    const QString period = PeriodCondition(QStringLiteral("MoveTime"), kDay, kDay);
    Raw r;
    qint64 bytes = 0;
    QElapsedTimer t;
    t.start();
    auto query = [&](const QByteArray &sql, auto onRow) {
        if (mysql_real_query(my, sql.constData(), sql.size()) != 0) {
            std::fprintf(stderr, "bare read failed: %s\n", mysql_error(my));
            std::exit(1);
        }
        MYSQL_RES *res = mysql_use_result(my);
        const unsigned int n = mysql_num_fields(res);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long *lengths = mysql_fetch_lengths(res);
            for (unsigned int i = 0; i < n; ++i)
                bytes += qint64(lengths[i]);
            onRow(row);
        }
        mysql_free_result(res);
    };
    QList<QByteArray> cars;
    query("SELECT CarID,CarName FROM cars ORDER BY CarName", [&](MYSQL_ROW row) { cars << QByteArray(row[0]); });
    for (const QByteArray &car : cars) {
        const QByteArray sql = QStringLiteral("SELECT %1 FROM move WHERE CarID=\"%2\" AND %3 ORDER BY MoveTime")
                                   .arg(QLatin1String(columns), QString::fromLatin1(car), period)
                                   .toUtf8();
        query(sql, [&](MYSQL_ROW) { ++r.rows; });
    }
    r.seconds = bench::seconds(t);
    mysql_close(my);
    if (bytes == 0)
        std::exit(1);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::LargeInstallation size;
    size.cars = 2000;
    size.events = 200000;
    size.pendingFiles = 5000;
    size.doneFiles = 20000;
    size.receivedFiles = 2000;
    const bench::Positions positions;
    auto c = bench::connectPositions(QStringLiteral("m4bench_maintain"), size, positions);
    const qint64 total = bench::value(c.get(), QStringLiteral("SELECT COUNT(*) FROM move")).toLongLong();
    if (total != bench::expectedPositions(c.get(), positions)) {
        std::printf("positions incomplete (%lld), putting back %lld\n", total,
                    bench::restorePositions(c.get(), positions));
    }
    std::printf("%d vehicles, %lld positions, %s engine records on %s\n", size.cars,
                bench::value(c.get(), QStringLiteral("SELECT COUNT(*) FROM move")).toLongLong(),
                qPrintable(bench::value(c.get(), QStringLiteral("SELECT COUNT(*) FROM motor"))), bench::PositionsDay);
    std::fflush(stdout);

    Pass gps, motor;
    Raw gpsRaw, motorRaw;
    for (int round = 0; round < 3; ++round) {
        const Raw r1 = rawRead(*c, "MoveTime,MoveX,MoveY");
        const Pass p1 = runPass(*c, TRepairPass::GPSFix, true);
        const Raw r2 = rawRead(*c, "MoveTime,MoveX,MoveY,MoveSpeed");
        const Pass p2 = runPass(*c, TRepairPass::MotorFix, true);
        std::printf("  round %d: GPS bare %.3f s, pass %.3f s; motor bare %.3f s, pass %.3f s\n", round + 1,
                    r1.seconds, p1.seconds, r2.seconds, p2.seconds);
        std::fflush(stdout);
        if (r1.seconds < gpsRaw.seconds)
            gpsRaw = r1;
        if (p1.seconds < gps.seconds)
            gps = p1;
        if (r2.seconds < motorRaw.seconds)
            motorRaw = r2;
        if (p2.seconds < motor.seconds)
            motor = p2;
    }

    const Pass fix = runPass(*c, TRepairPass::GPSFix, false);
    const qint64 left = bench::value(c.get(), QStringLiteral("SELECT COUNT(*) FROM move")).toLongLong();
    QElapsedTimer restoring;
    restoring.start();
    const qint64 restored = bench::restorePositions(c.get(), positions);
    std::printf("fix mode removed %d positions (%lld left); %lld put back in %.1f s\n", fix.count, left, restored,
                bench::seconds(restoring));
    if (fix.count != gps.count || restored != fix.count) {
        std::fprintf(stderr, "fix mode removed %d, test mode found %d, %lld put back\n", fix.count, gps.count,
                     restored);
        return 1;
    }

    auto rate = [](qint64 rows, double s) { return double(rows) / s / 1e6; };
    std::printf("GPS pass, test mode:     %7.3f s, %.2f M positions/s, %d jumps found\n", gps.seconds,
                rate(gpsRaw.rows, gps.seconds), gps.count);
    std::printf("bare read (3 columns):   %7.3f s, %.2f M rows/s, %lld rows\n", gpsRaw.seconds,
                rate(gpsRaw.rows, gpsRaw.seconds), gpsRaw.rows);
    std::printf("motor pass, test mode:   %7.3f s, %.2f M positions/s, %d engine-on records missing\n",
                motor.seconds, rate(motorRaw.rows, motor.seconds), motor.count);
    std::printf("bare read (4 columns):   %7.3f s, %.2f M rows/s\n", motorRaw.seconds,
                rate(motorRaw.rows, motorRaw.seconds));
    std::printf("GPS pass, fix mode:      %7.3f s, %d positions removed (%.2f %%)\n", fix.seconds, fix.count,
                100.0 * fix.count / double(gpsRaw.rows));
    const double gpsRatio = gps.seconds / gpsRaw.seconds;
    const double motorRatio = motor.seconds / motorRaw.seconds;
    const double fixRatio = fix.seconds / gps.seconds;
    std::printf("gps ratio %.2f (pass / bare read, target 2.0)\n", gpsRatio);
    std::printf("motor ratio %.2f (pass / bare read, target 1.2)\n", motorRatio);
    std::printf("fix ratio %.2f (fix / test mode, target 1.5)\n", fixRatio);
    std::printf("ratio %.2f\n", std::max({gpsRatio / 2.0, motorRatio / 1.2, fixRatio / 1.5}));
    return 0;
}
