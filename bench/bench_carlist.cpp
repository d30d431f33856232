// Vehicle list refresh on a large installation (10 000 vehicles, 2 000 000 events,
// 50 000 pending files) with both settings on: the per-vehicle statements (1 + 3n)
// against the fixed-statement loader, in one run, on the same data; then the whole
// "Vehicles" tab refresh and the memory after it. The per-vehicle form is timed twice:
// as LoadCarListPerVehicle reads (ties broken by value, which costs a sort of each
// vehicle's rows) and with the plain "ORDER BY ... LIMIT 1" statements, whose ties fall as
// the server happens to read. The same comparison then runs again with every secondary
// index of the list's tables renamed, as on an installation whose indexes are named
// otherwise. The last line is "ratio <plain per-vehicle time / fixed-statement time>" on
// our schema. --fixed-only repeats the fixed-statement loader alone (for a profiler).
#include "benchdb.h"
#include "largeinstallation.h"
#include "mapstore/omxcStorage.h"
#include "vehicles/omxcCarList.h"
#include "vehicles/vsk45CarsPanel.h"

#include <QApplication>
#include <QStringList>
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

// The per-vehicle statements without a tie-break, read field by field like the
// reference form; only for the time.
QList<TCarListRow> loadPlainPerVehicle(TZConnection *c, int *statements)
{
    int count = 0;
    QList<TCarListRow> rows;
    TOMXDirQuery q(c);
    TOMXDirQuery d(c);
    q.SQL = QStringLiteral(
        "SELECT A.*, B.CarImageID, B.CarTypeName, B.Umin, B.Umax, C.DBGroupName FROM cars AS A "
        "LEFT JOIN cartypes AS B ON A.CarTypeID=B.CarTypeID LEFT JOIN dbgroups AS C "
        "ON A.CarGroupID=C.DBGroupID and C.DBType=\"C\" ");
    q.Open();
    ++count;
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        TCarListRow r;
        r.CarID = q.FieldAsInt(QStringLiteral("CarID"));
        r.CarName = q.FieldByName(QStringLiteral("CarName"));
        const QString id = QString::number(r.CarID);
        d.SQL = QStringLiteral("SELECT A.EventType, A.EventStartTime, A.EventResult, A.Ugt, A.Upt, A.Ug5, A.Up5, "
                               "A.Motor FROM carevents AS A WHERE CarID=\"%1\" ORDER BY EventStartTime DESC LIMIT 1")
                    .arg(id);
        d.Open();
        ++count;
        r.EventType = d.FieldByName(QStringLiteral("EventType"));
        r.EventStart = d.FieldAsDateTime(QStringLiteral("EventStartTime"));
        r.Ugt = d.FieldAsFloat(QStringLiteral("Ugt"));
        d.SQL = QStringLiteral("SELECT A.FileDescription, A.FileSize, B.UserName FROM carfiles AS A LEFT JOIN users AS B "
                               "ON A.UserID=B.UserID WHERE IsFileSent=\"N\" AND FileSendRec=\"S\" AND CarID=\"%1\" "
                               "ORDER BY FileStart LIMIT 1").arg(id);
        d.Open();
        ++count;
        r.FileToSend = d.FieldByName(QStringLiteral("FileDescription"));
        r.FileUser = d.FieldByName(QStringLiteral("UserName"));
        if (d.RecordCount > 0) {
            d.SQL = QStringLiteral("SELECT sum(FileSize) as A FROM carfiles WHERE IsFileSent=\"N\" AND "
                                   "FileSendRec=\"S\" AND CarID=\"%1\"").arg(id);
            d.Open();
            ++count;
            r.SizeTotal = d.FieldAsFloat(QStringLiteral("A")) / 1024.0;
        }
        rows.append(r);
    }
    *statements = count;
    return rows;
}

const QStringList kListTables = {"cars", "carevents", "carfiles", "cartypes", "dbgroups", "users"};
const QString kRenamedPrefix = QStringLiteral("renamed_");

// Gives every secondary index of the list's tables the prefix "renamed_", or takes it
// away again (also what an earlier run left renamed).
void renameIndexes(TZConnection *c, bool away)
{
    for (const QString &t : kListTables) {
        TOMXDirQuery q(c);
        q.SQL = QStringLiteral("SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE "
                               "TABLE_SCHEMA=DATABASE() AND TABLE_NAME='%1' AND INDEX_NAME<>'PRIMARY'").arg(t);
        q.Open();
        QStringList names;
        for (int i = 0; i < q.RecordCount; ++i, q.Next())
            names << q.FieldByIndex(0);
        for (const QString &name : names) {
            if (away && !name.startsWith(kRenamedPrefix))
                bench::exec(c, QStringLiteral("ALTER TABLE `%1` RENAME INDEX `%2` TO `%3%2`").arg(t, name, kRenamedPrefix));
            else if (!away && name.startsWith(kRenamedPrefix))
                bench::exec(c, QStringLiteral("ALTER TABLE `%1` RENAME INDEX `%2` TO `%3`")
                                   .arg(t, name, name.mid(kRenamedPrefix.size())));
        }
    }
}

struct Comparison {
    Run plain, reference, fixed;
    bool same = false;
};

// Interleaved runs, the best of each, so that a busy machine hurts every form alike. The
// slow reference form runs once, for its values.
Comparison compare(TZConnection *c, TOMXStorage &store, const TCarListOptions &options, int rounds)
{
    Comparison r;
    r.reference = measure(c, store, 1, [&](int *n) { return LoadCarListPerVehicle(c, options, n); });
    for (int round = 0; round < rounds; ++round) {
        const Run p = measure(c, store, 1, [&](int *n) { return loadPlainPerVehicle(c, n); });
        if (p.seconds < r.plain.seconds)
            r.plain = p;
        // A sub-second run needs more tries than a long one to show its own cost.
        const Run b = measure(c, store, 5, [&](int *n) { return LoadCarList(c, options, n); });
        if (b.seconds < r.fixed.seconds)
            r.fixed = b;
    }
    r.same = r.reference.rows == r.fixed.rows && !r.fixed.rows.isEmpty();
    std::printf("per-vehicle statements: %8.3f s, %d statements (server counted %lld)\n", r.reference.seconds,
                r.reference.statements, r.reference.server);
    std::printf("  without tie-breaks:   %8.3f s, %d statements\n", r.plain.seconds, r.plain.statements);
    std::printf("fixed statements:       %8.3f s, %d statements (server counted %lld)\n", r.fixed.seconds,
                r.fixed.statements, r.fixed.server);
    std::printf("rows %lld, identical values: %s\n", qlonglong(r.fixed.rows.size()), r.same ? "yes" : "NO");
    r.plain.rows.clear();
    r.reference.rows.clear();
    r.fixed.rows.clear();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::LargeInstallation size;
    auto c = bench::connectLargeInstallation(QStringLiteral("m4bench_carlist"), size);
    renameIndexes(c.get(), false);
    std::printf("vehicles %s, events %s, pending files %s\n",
                qPrintable(bench::value(c.get(), "SELECT COUNT(*) FROM cars")),
                qPrintable(bench::value(c.get(), "SELECT COUNT(*) FROM carevents")),
                qPrintable(bench::value(c.get(), "SELECT COUNT(*) FROM carfiles WHERE IsFileSent=\"N\" AND FileSendRec=\"S\"")));

    const TCarListOptions options{true, true};
    TOMXStorage store;
    // Warm the server's caches for every form alike.
    LoadCarList(c.get(), options);
    if (argc > 1 && qstrcmp(argv[1], "--fixed-only") == 0) {   // for profiling
        const Run r = measure(c.get(), store, 20, [&](int *n) { return LoadCarList(c.get(), options, n); });
        std::printf("fixed statements: %.3f s\n", r.seconds);
        return 0;
    }
    int ignored = 0;
    loadPlainPerVehicle(c.get(), &ignored);

    std::printf("== our schema\n");
    const Comparison ours = compare(c.get(), store, options, 3);
    for (const auto &[label, o] : {std::pair{"vehicles only", TCarListOptions{false, false}},
                                   std::pair{"vehicles + events", TCarListOptions{true, false}},
                                   std::pair{"vehicles + queues", TCarListOptions{false, true}}}) {
        const Run part = measure(c.get(), store, 3, [&](int *n) { return LoadCarList(c.get(), o, n); });
        std::printf("  %-21s %8.3f s, %d statements\n", label, part.seconds, part.statements);
    }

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
                    best, statements, panel.findChild<TGridView *>(QStringLiteral("cxCarsView"))->model()->recordCount(), store.Count(okCar),
                    qPrintable(panel.lastRefreshDuration()));
        std::printf("resident memory after the refresh: %.1f MB\n", bench::residentMB());
    }

    std::printf("== renamed indexes\n");
    renameIndexes(c.get(), true);
    LoadCarList(c.get(), options);
    const Comparison renamed = compare(c.get(), store, options, 2);
    renameIndexes(c.get(), false);
    std::printf("renamed indexes: ratio %.2f (%.2f with tie-breaks)\n", renamed.plain.seconds / renamed.fixed.seconds,
                renamed.reference.seconds / renamed.fixed.seconds);

    std::printf("our schema: ratio %.2f with tie-breaks\n", ours.reference.seconds / ours.fixed.seconds);
    std::printf("ratio %.2f\n", ours.plain.seconds / ours.fixed.seconds);
    return ours.same && renamed.same ? 0 : 1;
}
