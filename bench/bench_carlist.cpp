// Vehicle list refresh on a large installation (10 000 vehicles, 2 000 000 events,
// 50 000 pending files) with both settings on: the per-vehicle statements (1 + 3n)
// against the fixed-statement loader, in one run, on the same data.
#include "benchdb.h"
#include "largeinstallation.h"
#include "mapstore/omxcStorage.h"
#include "vehicles/omxcCarList.h"

#include <QCoreApplication>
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
    QCoreApplication app(argc, argv);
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

    const Run perVehicle = measure(c.get(), store, 2, [&](int *n) { return LoadCarListPerVehicle(c.get(), options, n); });
    const Run fixed = measure(c.get(), store, 3, [&](int *n) { return LoadCarList(c.get(), options, n); });

    for (const auto &[label, o] : {std::pair{"vehicles only", TCarListOptions{false, false}},
                                   std::pair{"vehicles + events", TCarListOptions{true, false}},
                                   std::pair{"vehicles + queues", TCarListOptions{false, true}}}) {
        const Run part = measure(c.get(), store, 3, [&](int *n) { return LoadCarList(c.get(), o, n); });
        std::printf("  %-22s %8.3f s\n", label, part.seconds);
    }
    std::printf("per-vehicle statements: %8.3f s, %d statements (server counted %lld)\n", perVehicle.seconds,
                perVehicle.statements, perVehicle.server);
    std::printf("fixed statements:       %8.3f s, %d statements (server counted %lld)\n", fixed.seconds,
                fixed.statements, fixed.server);
    const bool same = perVehicle.rows == fixed.rows;
    std::printf("rows %lld, identical values: %s\n", qlonglong(fixed.rows.size()), same ? "yes" : "NO");
    std::printf("store vehicles %d\n", store.Count(okCar));
    std::printf("resident memory after the refresh: %.1f MB\n", bench::residentMB());
    std::printf("ratio %.2f\n", perVehicle.seconds / fixed.seconds);
    return same ? 0 : 1;
}
