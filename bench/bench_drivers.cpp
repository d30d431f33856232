// Current driver registrations on a large installation (10 000 vehicles, 5 000 000
// registration rows over ten months): the fixed-statement reading against the
// per-vehicle statements (1 + 1 + up to 2 per vehicle), on the same data, with a check
// that both give identical rows; then one month of the registrations log (about 500 000
// rows) read from the database and loaded into the log window's grid. The last line is
// "ratio <per-vehicle time / fixed-statement time>".
//   bench_drivers [--cars N] [--rows N]    smaller installations for a quick look
#include "benchdb.h"
#include "driverregistrations.h"
#include "drivers/omxcDriverEvents.h"
#include "drivers/omxcDriverRegistrations.h"
#include "drivers/vsk45DriversEvents.h"
#include "login/omxcUser.h"
#include "mapstore/omxcStorage.h"

#include <QApplication>
#include <cstdio>

namespace {

qlonglong questions(TZConnection *c)
{
    return bench::value(c, QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                                          "WHERE VARIABLE_NAME='QUESTIONS'")).toLongLong();
}

struct Run {
    double seconds = 1e99;
    int statements = 0;
    qlonglong server = 0;
    TCurrentRegistrations result;
};

template <typename Load> Run measure(TZConnection *c, int repeat, Load load)
{
    Run best;
    for (int i = 0; i < repeat; ++i) {
        Run r;
        const qlonglong before = questions(c);
        QElapsedTimer t;
        t.start();
        r.result = load(&r.statements);
        r.seconds = bench::seconds(t);
        r.server = questions(c) - before - 1;
        if (r.seconds < best.seconds)
            best = std::move(r);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::DriverRegistrations size;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--cars"))
            size.cars = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rows"))
            size.registrations = args[i + 1].toInt();
    }
    const bool full = size.cars == bench::DriverRegistrations().cars
                      && size.registrations == bench::DriverRegistrations().registrations;
    auto c = bench::connectDriverRegistrations(full ? QStringLiteral("m4bench_drivers") : QStringLiteral("m4bench_drivers_small"),
                                               size);
    // 1 GB holds the registrations table with its keys (about 800 MB), as the buffer pool
    // of a server sized for such an installation would.
    const qlonglong pool = bench::ensureBufferPoolMB(c.get(), full ? 1024 : 0);
    std::printf("server buffer pool %lld MB\n", pool);
    std::printf("vehicles %s, drivers %s, registration rows %s\n",
                qPrintable(bench::value(c.get(), "SELECT COUNT(*) FROM cars")),
                qPrintable(bench::value(c.get(), "SELECT COUNT(*) FROM drivers")),
                qPrintable(bench::value(c.get(), "SELECT COUNT(*) FROM button")));

    // The vehicle list as the main window would have put it into the store.
    TOMXStorage store;
    {
        TOMXDirQuery q(c.get());
        q.SQL = QStringLiteral("SELECT A.CarID, A.CarName, A.CarGroupID, B.DBGroupName FROM cars AS A LEFT JOIN "
                               "dbgroups AS B ON A.CarGroupID=B.DBGroupID AND B.DBType=\"C\" ORDER BY A.CarName");
        q.Open();
        for (int i = 0; i < q.RecordCount; ++i, q.Next())
            store.AddObject(NewCarObject(q.FieldAsInt("CarID"), q.FieldByIndex(1), q.FieldAsInt("CarGroupID"),
                                         q.FieldByIndex(3), 0, 0, 3, i % 10, 1));
    }
    const QList<TRegistrationVehicle> vehicles = RegistrationVehicles(store);
    const TDateTime now = TDateTime::fromParts(2024, 10, 31, 12, 0, 0);

    // Warm the server's caches for both forms alike, then interleave the runs so that a
    // busy machine hurts both alike; the best of each counts.
    LoadCurrentRegistrations(c.get(), vehicles, now);
    Run perVehicle, setBased;
    for (int round = 0; round < 2; ++round) {
        Run p = measure(c.get(), 1, [&](int *n) { return LoadCurrentRegistrationsPerVehicle(c.get(), vehicles, now, n); });
        if (p.seconds < perVehicle.seconds)
            perVehicle = std::move(p);
        Run s = measure(c.get(), 2, [&](int *n) { return LoadCurrentRegistrations(c.get(), vehicles, now, n); });
        if (s.seconds < setBased.seconds)
            setBased = std::move(s);
    }
    const bool same = setBased.result.Ok && perVehicle.result.Ok && setBased.result.Rows == perVehicle.result.Rows
                      && !setBased.result.Rows.isEmpty();
    int none = 0, one = 0, two = 0;
    for (const TCurrentRegistration &r : setBased.result.Rows)
        (r.Drivers.isEmpty() ? none : r.Drivers.size() == 1 ? one : two)++;
    std::printf("per-vehicle statements: %8.3f s, %d statements (server counted %lld)\n", perVehicle.seconds,
                perVehicle.statements, perVehicle.server);
    std::printf("fixed statements:       %8.3f s, %d statements (server counted %lld)\n", setBased.seconds,
                setBased.statements, setBased.server);
    std::printf("vehicles %lld: %d without a driver, %d with one, %d with two; identical rows: %s\n",
                qlonglong(setBased.result.Rows.size()), none, one, two, same ? "yes" : "NO");

    // One month of the log: the read alone, and the window's refresh (read and grid).
    {
        TOMXUser admin;
        admin.IsAdmin = true;
        const TDateTime start = TDateTime::fromDate(2024, 5, 1), end = TDateTime::fromDate(2024, 5, 31);
        double read = 1e99;
        qlonglong rows = 0;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            const TDriverEventList list = LoadDriverEvents(c.get(), start, end, admin);
            read = qMin(read, bench::seconds(t));
            rows = list.Rows.size();
        }
        TfrmDriversEvents w;
        w.setConnection(c.get());
        w.setUser(&admin);
        w.setPeriod(start, end);
        w.resize(1280, 800);
        double refresh = 1e99;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            w.acRefreshExecute();
            refresh = qMin(refresh, bench::seconds(t));
        }
        std::printf("log of May 2024: %lld rows; database read %.3f s, window refresh (read + grid) %.3f s, "
                    "grid %.3f s\n",
                    rows, read, refresh, refresh - read);
        std::printf("resident memory after the log: %.1f MB\n", bench::residentMB());
    }
    std::printf("ratio %.2f\n", perVehicle.seconds / setBased.seconds);
    return same ? 0 : 1;
}
