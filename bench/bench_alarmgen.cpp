// "Alarm generator settings" with 10 000 vehicles: a rule that gets every vehicle checked
// is saved when the focus leaves it (10 000 alarmgencar rows), and is read back into the
// vehicle tree when it gains the focus again. Against one 10 000-row INSERT ... SELECT on
// the same server, in the same rounds. Best of 5 each. The last line is
// "ratio <ours / INSERT ... SELECT>" (target: at most 2).
#include "benchdb.h"
#include "alarms/omxcAlarmGen.h"
#include "alarms/vsk45AlarmGen.h"
#include "console/omxcConsoleContext.h"
#include "mapstore/omxcStorage.h"
#include "platform/gridview.h"
#include "platform/treelist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

namespace {
const int kCars = 10000;
const int kGroups = 50;
const int kRounds = 5;

void fill(TZConnection *c, TOMXStorage &store)
{
    QStringList groups;
    for (int g = 1; g <= kGroups; ++g)
        groups << QStringLiteral("(%1,'C','Grupa %2',0)").arg(g).arg(g, 2, 10, QLatin1Char('0'));
    bench::exec(c, "INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName, ParentID) VALUES " + groups.join(','));
    bench::exec(c, "INSERT INTO alarmgen (AlarmGenID, Active, AlarmGenType) VALUES (1, 'Y', 'I'), (2, 'Y', 'S')");
    for (int id = 1; id <= kCars; ++id)
        store.AddObject(NewCarObject(id, QStringLiteral("Vozilo %1").arg(id, 5, 10, QLatin1Char('0')), id % (kGroups + 1),
                                     QString(), 0, 0, 0, 0, 0));
}

int rowsOf(TZConnection *c, int rule)
{
    return bench::value(c, QStringLiteral("SELECT COUNT(*) FROM alarmgencar WHERE AlarmGenID=%1").arg(rule)).toInt();
}

void need(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_alarmgen: %s\n", what);
        std::exit(1);
    }
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto c = bench::connect(QStringLiteral("m4bench_alarmgen"), true);
    TConsoleContext context(c.get());
    context.user().IsAdmin = true;
    fill(c.get(), context.store());

    TfrmAlarmGen frm;
    frm.setContext(context);
    QElapsedTimer open;
    open.start();
    frm.show();
    QApplication::processEvents();
    std::printf("vehicles %d, open: %.1f ms\n", kCars, bench::seconds(open) * 1000);
    auto *grid = frm.findChild<TGridView *>(QStringLiteral("cxAlarmGenView"));
    auto *checkAll = frm.findChild<QPushButton *>(QStringLiteral("btnCheckAll"));
    auto *uncheckAll = frm.findChild<QPushButton *>(QStringLiteral("btnUncheckAll"));
    auto *tree = frm.findChild<TTreeList *>(QStringLiteral("cxCarTree"));
    auto focus = [&](int record) {
        grid->setFocusedRecordIndex(record);
        QApplication::processEvents();
    };

    double save = 1e9, reload = 1e9, total = 1e9, plain = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        // The bare statement, in the same round so that both meet the same load.
        bench::exec(c.get(), "DELETE FROM alarmgencar WHERE AlarmGenID=3");
        QElapsedTimer bare;
        bare.start();
        bench::exec(c.get(), QStringLiteral("INSERT INTO alarmgencar (AlarmGenID, CarID) SELECT 3, seq FROM seq_1_to_%1")
                                 .arg(kCars));
        plain = std::min(plain, bench::seconds(bare));

        // Rule 1 starts without vehicles.
        focus(0);
        uncheckAll->click();
        focus(1);
        focus(0);
        need(rowsOf(c.get(), 1) == 0, "rule 1 not emptied");
        checkAll->click();

        QElapsedTimer t;
        t.start();
        focus(1);                        // writes rule 1's 10 000 vehicles, reads rule 2
        const double s = bench::seconds(t);
        t.restart();
        focus(0);                        // reads rule 1's 10 000 vehicles into the tree
        const double r = bench::seconds(t);
        need(rowsOf(c.get(), 1) == kCars, "rule 1 not saved");
        int checked = 0;
        for (TTreeNode *n : tree->allNodes())
            checked += tree->isChecked(n) ? 1 : 0;
        need(checked == kCars, "rule 1 not read back");
        save = std::min(save, s);
        reload = std::min(reload, r);
        total = std::min(total, s + r);
    }
    std::printf("save leaving the rule: %.1f ms (best of %d)\n", save * 1000, kRounds);
    std::printf("reload gaining the focus: %.1f ms (best of %d)\n", reload * 1000, kRounds);
    std::printf("ours, save and reload: %.1f ms (best of %d)\n", total * 1000, kRounds);

    // The statements alone: the rows written in one transaction and read back.
    double statements = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        bench::exec(c.get(), "DELETE FROM alarmgencar WHERE AlarmGenID=2");
        TAlarmChanges changes;
        changes.ID = 2;
        for (int id = 1; id <= kCars; ++id)
            changes.CarsAdded.append(id);
        QElapsedTimer t;
        t.start();
        SaveAlarmRule(c.get(), changes);
        const TIDSet back = LoadAlarmCars(c.get(), 2);
        statements = std::min(statements, bench::seconds(t));
        need(back.Ok && back.IDs.size() == kCars, "rule 2 not read back");
    }
    std::printf("the statements alone, save and read: %.1f ms (best of %d)\n", statements * 1000, kRounds);

    need(rowsOf(c.get(), 3) == kCars, "INSERT ... SELECT rows missing");
    std::printf("INSERT ... SELECT of %d rows: %.1f ms (best of %d)\n", kCars, plain * 1000, kRounds);
    frm.hide();
    std::printf("ratio %.2f\n", total / plain);
    return 0;
}
