// "User groups" with 5 000 object groups and 10 000 links: the time of a focus change from
// one user group to another (its privileges and links read and shown in the six trees),
// and of one that first writes the left group's changed links. Target: the plain focus
// change under 50 ms; the ratio is its time over 50 ms.
#include "benchdb.h"
#include "console/omxcConsoleContext.h"
#include "platform/gridview.h"
#include "platform/treelist.h"
#include "users/vsk45UserGroups.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>

namespace {
const int kGroups = 5000;
const int kUserGroups = 60;

void fill(TZConnection *c)
{
    QRandomGenerator rnd(77);
    const QString letters = QStringLiteral("CCCCCCCCAAAADDDDOORT");   // shares of the kinds
    QVector<QVector<int>> ofLetter(128);
    QStringList rows;
    for (int id = 1; id <= kGroups; ++id) {
        const QChar l = letters.at(rnd.bounded(letters.size()));
        QVector<int> &same = ofLetter[l.unicode()];
        const int parent = same.isEmpty() || rnd.bounded(5) == 0 ? 0 : same.at(rnd.bounded(same.size()));
        same.append(id);
        rows << QStringLiteral("(%1,'%2','Grupa %3',%4)").arg(id).arg(l).arg(id, 5, 10, QLatin1Char('0')).arg(parent);
        if (rows.size() == 1000 || id == kGroups) {
            bench::exec(c, "INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName, ParentID) VALUES " + rows.join(','));
            rows.clear();
        }
    }
    for (int g = 1; g <= kUserGroups; ++g)
        bench::exec(c, QStringLiteral("INSERT INTO usergroups SET UserGroupID=%1, UserGroupName='Korisnici %2', CarPriv=3")
                           .arg(g)
                           .arg(g, 2, 10, QLatin1Char('0')));
    // User groups 1 and 2 see every group: 10 000 links.
    for (int g = 1; g <= 2; ++g) {
        for (int l = 0; l < 128; ++l) {
            for (int id : std::as_const(ofLetter[l]))
                rows << QStringLiteral("(%1,'%2',%3)").arg(g).arg(QChar(l)).arg(id);
        }
        while (!rows.isEmpty()) {
            const QStringList part = rows.mid(0, 1000);
            rows = rows.mid(part.size());
            bench::exec(c, "INSERT INTO usergrouplink (UserGroupID, LinkType, LinkID) VALUES " + part.join(','));
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto c = bench::connect(QStringLiteral("m4bench_usergroups"), true);
    fill(c.get());
    std::printf("groups %d, user groups %d, links %s\n", kGroups, kUserGroups,
                qPrintable(bench::value(c.get(), "SELECT COUNT(*) FROM usergrouplink")));

    TConsoleContext context(c.get());
    TfrmUserGroups frm;
    frm.setContext(context);
    QElapsedTimer open;
    open.start();
    frm.show();
    QApplication::processEvents();
    std::printf("open (six trees and the grid): %.1f ms\n", bench::seconds(open) * 1000);
    auto *grid = frm.findChild<TGridView *>(QStringLiteral("cxGroupView"));
    auto recordOf = [grid](int id) {
        for (int r = 0; r < grid->model()->recordCount(); ++r)
            if (grid->model()->value(r, TfrmUserGroups::cxGroupViewUserGroupID).toInt() == id)
                return r;
        return -1;
    };

    double plain = 1e9, applied = 1e9;
    for (int round = 0; round < 7; ++round) {
        const int from = round % 2 ? 2 : 1, to = round % 2 ? 1 : 2;
        grid->setFocusedRecordIndex(recordOf(from));
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        grid->setFocusedRecordIndex(recordOf(to));
        QApplication::processEvents();
        plain = std::min(plain, bench::seconds(t) * 1000);

        // The same with a changed link on the group being left: 5 000 link rows rewritten.
        auto *tree = frm.findChild<TTreeList *>(QStringLiteral("cxCarTree"));
        TTreeNode *first = tree->topLevelNode(0);
        tree->setChecked(first, !tree->isChecked(first));
        emit tree->nodeCheckChanged(first, tree->isChecked(first));
        t.restart();
        grid->setFocusedRecordIndex(recordOf(from));
        QApplication::processEvents();
        applied = std::min(applied, bench::seconds(t) * 1000);
    }
    std::printf("focus change: %.1f ms (best of 7)\n", plain);
    std::printf("focus change writing 5 000 changed links first: %.1f ms (best of 7)\n", applied);
    frm.hide();
    std::printf("ratio %.2f\n", plain / 50.0);
    return 0;
}
