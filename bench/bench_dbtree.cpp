// The vehicle tree of a large installation: 2 000 vehicle groups six levels deep and
// 10 000 vehicles (in the database and in the map object store). Times (a) reading the
// rows from the database (the groups statement and a statement over the 10 000 vehicles)
// and (b) FillDBTree (which reads the groups and builds the tree from the store), the
// best of several runs each, then what the picker adds (expanding every row and laying
// the view out). The last line is "ratio <(b) / (a)>".
#include "benchdb.h"
#include "login/omxcUser.h"
#include "mapstore/omxcStorage.h"
#include "platform/treelist.h"
#include "users/omxcDBGroups.h"
#include "users/vsk45DBTree.h"

#include <QApplication>
#include <QTreeView>
#include <cstdio>

namespace {

constexpr int kGroups = 2000;
constexpr int kCars = 10000;
constexpr int kFirstCarID = 1000000;

// Groups per level, 2 000 in all: level n hangs below level n - 1.
constexpr int kLevels[] = {10, 40, 150, 300, 500, 1000};

void generate(TZConnection *c)
{
    std::printf("generating %d groups and %d vehicles\n", kGroups, kCars);
    bench::exec(c, QStringLiteral("DELETE FROM dbgroups"));
    bench::exec(c, QStringLiteral("DELETE FROM cars"));
    int first = 1, parentFirst = 0, parentCount = 0;
    for (int count : kLevels) {
        const int last = first + count - 1;
        const QString parent = parentCount == 0 ? QStringLiteral("0")
                                                : QStringLiteral("%1 + seq MOD %2").arg(parentFirst).arg(parentCount);
        bench::exec(c, QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName, ParentID) "
                                      "SELECT seq, 'C', CONCAT('Grupa vozila ', seq), %1 FROM seq_%2_to_%3")
                           .arg(parent).arg(first).arg(last));
        parentFirst = first;
        parentCount = count;
        first = last + 1;
    }
    // Zone groups beside them, which the vehicle tree does not read.
    bench::exec(c, QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName, ParentID) "
                                  "SELECT seq, 'A', CONCAT('Zona ', seq), 0 FROM seq_%1_to_%2")
                       .arg(first).arg(first + 499));
    // Every vehicle in a group, every 50th in none (which leaves a few groups empty).
    bench::exec(c, QStringLiteral("INSERT INTO cars (CarID, CarName, CarGroupID, CarTypeID, CarIMEI) "
                                  "SELECT seq, CONCAT('Vozilo ', LPAD(seq MOD 100000, 5, '0')), "
                                  "IF(seq MOD 50 = 0, 0, 1 + seq MOD %1), 1 + seq MOD 20, CONCAT('35', seq) "
                                  "FROM seq_%2_to_%3")
                       .arg(kGroups).arg(kFirstCarID).arg(kFirstCarID + kCars - 1));
    bench::exec(c, QStringLiteral("ANALYZE TABLE dbgroups, cars"));
}

struct CarRow {
    int id = 0;
    QString name;
    int groupID = 0;
};

QList<CarRow> readCars(TZConnection *c)
{
    TOMXDirQuery q(c);
    q.SQL = QStringLiteral("SELECT * FROM cars");
    q.Open();
    QList<CarRow> rows;
    rows.reserve(q.RecordCount);
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        rows.append({q.FieldAsInt(QStringLiteral("CarID")), q.FieldByName(QStringLiteral("CarName")),
                     q.FieldAsInt(QStringLiteral("CarGroupID"))});
    return rows;
}

template <typename F> double best(int runs, F f)
{
    double b = 1e99;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        b = qMin(b, bench::seconds(t));
    }
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto c = bench::connect(QStringLiteral("m4bench_dbtree"), false);
    if (bench::value(c.get(), "SELECT COUNT(*) FROM dbgroups WHERE DBType='C'").toInt() != kGroups
        || bench::value(c.get(), "SELECT COUNT(*) FROM cars").toInt() != kCars)
        generate(c.get());

    TOMXUser admin;
    admin.IsAdmin = true;
    TOMXStorage store;
    for (const CarRow &r : readCars(c.get()))
        store.AddObject(NewCarObject(r.id, r.name, r.groupID, QString(), 0, 0, 3, 0, 0));
    std::printf("groups %d in %zu levels, vehicles %d in the store\n", kGroups, std::size(kLevels), store.Count(okCar));

    constexpr int runs = 7;
    int groupRows = 0, carRows = 0;
    const double read = best(runs, [&] {
        groupRows = int(LoadDBGroups(c.get(), okCar, admin).Rows.size());
        carRows = int(readCars(c.get()).size());
    });

    TTreeList tree;
    tree.resize(400, 700);
    TDBTreeResult result;
    const double fill = best(runs, [&] { result = FillDBTree(&tree, okCar, c.get(), admin, store); });

    // What the picker does next: every row expanded and the view laid out.
    const double expand = best(3, [&] {
        tree.collapseAll();
        tree.expandAll();
        tree.treeView()->doItemsLayout();
    });

    std::printf("read groups and vehicles:  %8.1f ms (%d + %d rows)\n", read * 1000, groupRows, carRows);
    std::printf("FillDBTree:                %8.1f ms (%d rows, %s)\n", fill * 1000, tree.nodeCount(),
                result.Ok ? "ok" : qPrintable(result.ErrorText));
    std::printf("expand all and lay out:    %8.1f ms\n", expand * 1000);
    std::printf("resident memory: %.1f MB\n", bench::residentMB());
    std::printf("ratio %.2f\n", fill / read);
    // Groups whose vehicles all went to "Negrupirano" (and nothing below them) are left out.
    return result.Ok && tree.nodeCount() > kCars ? 0 : 1;
}
