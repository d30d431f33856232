// Vehicle list refresh on a large installation (10 000 vehicles, 2 000 000 events,
// 50 000 pending files) with both settings on: the per-vehicle statements (1 + 3n)
// against the fixed-statement loader, in one run, on the same data; then the whole
// "Vehicles" tab refresh and the memory after it. The last line is
// "ratio <per-vehicle time / fixed-statement time>". --fixed-only repeats the
// fixed-statement loader alone (for a profiler).
#include "benchdb.h"
#include "largeinstallation.h"
#include "mapstore/omxcStorage.h"
#include "vehicles/omxcCarList.h"
#include "vehicles/vsk45CarsPanel.h"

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
    int statements = 0;        // counted by the loader
    qlonglong server = 0;      // counted by the server
    QList<TCarListRow> rows;
};

template <typename Load> Run measure(TZConnection *c, TOMXStorage &store, int repeat, Load load)
{
    Run best;
    for (int i = 0; i < repeat; ++i) {
        Run r;
        const qlonglong before = questions(c);
        QElapsedTimer t;
        t.start();
        r.rows = load(&r.statements);
        FillCarObjects(store, r.rows);
        r.seconds = bench::seconds(t);
        r.server = questions(c) - before - 1;
        if (r.seconds < best.seconds)
            best = r;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::LargeInstallation size;
    auto c = bench::connectLargeInstallation(QStringLiteral("m4bench_carlist"), size);
    std::printf("vehicles %s, events %s, pending files %s\n",
                qPrintable(bench::value(c.get(), "SELECT COUNT(*) FROM cars")),
                qPrintable(bench::value(c.get(), "SELECT COUNT(*) FROM carevents")),
                qPrintable(bench::value(c.get(), "SELECT COUNT(*) FROM carfiles WHERE IsFileSent=\"N\" AND FileSendRec=\"S\"")));

    const TCarListOptions options{true, true};
    TOMXStorage store;
    // Warm the server's caches for both forms alike.
    LoadCarList(c.get(), options);
    LoadCarListPerVehicle(c.get(), options);

    if (argc > 1 && qstrcmp(argv[1], "--fixed-only") == 0) {   // for profiling
        const Run r = measure(c.get(), store, 20, [&](int *n) { return LoadCarList(c.get(), options, n); });
        std::printf("fixed statements: %.3f s\n", r.seconds);
        return 0;
    }
    // Interleaved runs, the best of each, so that a busy machine hurts both alike.
    Run perVehicle, fixed;
    for (int round = 0; round < 3; ++round) {
        const Run a = measure(c.get(), store, 1, [&](int *n) { return LoadCarListPerVehicle(c.get(), options, n); });
        if (a.seconds < perVehicle.seconds)
            perVehicle = a;
        const Run b = measure(c.get(), store, 3, [&](int *n) { return LoadCarList(c.get(), options, n); });
        if (b.seconds < fixed.seconds)
            fixed = b;
    }
    std::printf("per-vehicle statements: %8.3f s, %d statements (server counted %lld)\n", perVehicle.seconds,
                perVehicle.statements, perVehicle.server);
    std::printf("fixed statements:       %8.3f s, %d statements (server counted %lld)\n", fixed.seconds,
                fixed.statements, fixed.server);
    for (const auto &[label, o] : {std::pair{"vehicles only", TCarListOptions{false, false}},
                                   std::pair{"vehicles + events", TCarListOptions{true, false}},
                                   std::pair{"vehicles + queues", TCarListOptions{false, true}}}) {
        const Run part = measure(c.get(), store, 3, [&](int *n) { return LoadCarList(c.get(), o, n); });
        std::printf("  %-21s %8.3f s, %d statements\n", label, part.seconds, part.statements);
    }
    const bool same = perVehicle.rows == fixed.rows;
    std::printf("rows %lld, identical values: %s\n", qlonglong(fixed.rows.size()), same ? "yes" : "NO");
    perVehicle.rows.clear();
    fixed.rows.clear();

    // The whole "Vehicles" tab refresh: statements, grid, pictures and store.
    {
        TCarsPanel panel;
        panel.setConnection(c.get());
        panel.setStore(&store);
        panel.resize(1280, 800);
        double best = 1e99;
        qlonglong statements = 0;
        for (int i = 0; i < 3; ++i) {
            const qlonglong before = questions(c.get());
            QElapsedTimer t;
            t.start();
            panel.acRefreshCarsExecute();
            best = qMin(best, bench::seconds(t));
            statements = questions(c.get()) - before - 1;
        }
        std::printf("vehicles tab refresh:   %8.3f s, %lld statements, %d rows, %d vehicles in the store (%s)\n",
                    best, statements, panel.cxCarsView->model()->recordCount(), store.Count(okCar),
                    qPrintable(panel.lastRefreshDuration()));
        std::printf("resident memory after the refresh: %.1f MB\n", bench::residentMB());
    }
    std::printf("ratio %.2f\n", perVehicle.seconds / fixed.seconds);
    return same ? 0 : 1;
}
