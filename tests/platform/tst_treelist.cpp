// The tree list: structure, checks, sorting, category rows, incremental search, custom
// drawing and what item views and screen readers read from it.
#include "platform/treelist.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

// Check, name, kind (hidden, -1 for group rows), group name (hidden, the category text).
struct Tree {
    TTreeList list;
    int check, name, kind, group;
    explicit Tree(bool editable = true)
    {
        new QAbstractItemModelTester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest, &list);
        check = list.addColumn({"cxCheck", "", TTreeColumnType::Check, true, editable, 24});
        name = list.addColumn({"cxName", "Name", TTreeColumnType::Text, true, false, 200});
        kind = list.addColumn({"cxKind", "Kind", TTreeColumnType::Integer, false, false, 40});
        group = list.addColumn({"cxGroup", "Group", TTreeColumnType::Text, false, false, 100});
        list.setCheckColumn(check);
    }
    TTreeNode *addGroup(const QString &text, TTreeNode *parent = nullptr)
    {
        TTreeNode *n = list.addNode(parent);
        list.setValue(n, kind, -1);
        list.setValue(n, group, text);
        return n;
    }
    TTreeNode *addMember(const QString &text, TTreeNode *parent, bool checked = false)
    {
        TTreeNode *n = list.addNode(parent);
        list.setValue(n, name, text);
        list.setValue(n, kind, 0);
        list.setValue(n, check, checked);
        return n;
    }
    void useCategories()
    {
        list.setCategoryColumn(group, [this](const TTreeNode *n) { return n->value(kind).toInt() == -1; });
    }
    QStringList names(TTreeNode *parent) const
    {
        QStringList out;
        const int count = parent ? parent->childCount() : list.topLevelCount();
        for (int i = 0; i < count; ++i) {
            const TTreeNode *n = parent ? parent->child(i) : list.topLevelNode(i);
            out << (n->value(kind).toInt() == -1 ? "[" + n->value(group).toString() + "]" : n->value(name).toString());
        }
        return out;
    }
    void show()
    {
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
    }
    QRect cellRect(TTreeNode *n, int column) { return list.treeView()->visualRect(list.indexOf(n, column)); }
};

// Collects what a widget is asked to paint.
struct PaintSpy : QObject {
    QRegion region;
    explicit PaintSpy(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};

} // namespace

class TestTreeList : public QObject {
    Q_OBJECT
private slots:
    void structure_data()
    {
        QTest::addColumn<bool>("bulk");
        QTest::newRow("row by row") << false;
        QTest::newRow("in one update") << true;
    }
    void structure()
    {
        QFETCH(bool, bulk);
        Tree t;
        if (bulk)
            t.list.beginUpdate();
        TTreeNode *a = t.addGroup("A");
        TTreeNode *a1 = t.addGroup("A1", a);
        TTreeNode *x = t.addMember("x", a1);
        TTreeNode *b = t.addGroup("B");
        TTreeNode *y = t.addMember("y", b);
        QCOMPARE(x->level(), 2);
        QCOMPARE(x->parent(), a1);
        QCOMPARE(a->parent(), nullptr);
        QCOMPARE(t.list.nodeCount(), 5);

        // Never under itself or its own descendant; the tree stays as it was.
        QVERIFY(!t.list.moveNode(a, a));
        QVERIFY(!t.list.moveNode(a, x));
        QVERIFY(!t.list.moveNode(a, a1));
        QCOMPARE(a1->parent(), a);

        // Under another parent as its last child, and back to the top level.
        QVERIFY(t.list.moveNode(a1, b));
        QCOMPARE(t.names(b), (QStringList{"y", "[A1]"}));
        QCOMPARE(x->level(), 2);
        QVERIFY(t.list.moveNode(a1, nullptr));
        QCOMPARE(t.names(nullptr), (QStringList{"[A]", "[B]", "[A1]"}));
        QCOMPARE(a->childCount(), 0);
        QVERIFY(t.list.moveNode(a, nullptr));   // last at the top level
        QCOMPARE(t.names(nullptr), (QStringList{"[B]", "[A1]", "[A]"}));

        // Deleting takes the subtree along.
        t.list.setFocusedNode(x);
        t.list.deleteNode(a1);
        QCOMPARE(t.list.nodeCount(), 3);
        QCOMPARE(t.names(nullptr), (QStringList{"[B]", "[A]"}));
        if (bulk)
            t.list.endUpdate();
        QVERIFY(!t.list.allNodes().contains(x));
        QCOMPARE(t.list.focusedNode(), a);     // focus left the deleted rows for the next one
        QCOMPARE(t.list.allNodes(), (QList<TTreeNode *>{b, y, a}));
        // What the model shows is the same tree.
        QAbstractItemModel *m = t.list.model();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->rowCount(t.list.indexOf(b)), 1);
        QCOMPARE(m->data(m->index(0, t.name, t.list.indexOf(b))).toString(), QString("y"));
        QCOMPARE(t.list.nodeOf(m->index(1, 0)), a);
    }

    void bulkUpdateIsOneChange()
    {
        Tree t;
        t.addGroup("old");
        QSignalSpy inserted(t.list.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(t.list.model(), &QAbstractItemModel::modelReset);
        QSignalSpy focused(&t.list, &TTreeList::focusedNodeChanged);
        t.list.beginUpdate();
        t.list.beginUpdate();
        t.list.clear();
        TTreeNode *g = t.addGroup("G");
        for (int i = 0; i < 100; ++i)
            t.addMember(QString::number(i), g);
        t.list.setExpanded(g, true);
        t.list.setFocusedNode(g->child(5));
        t.list.setFocusedNode(g->child(7));
        t.list.endUpdate();
        QCOMPARE(reset.count(), 0);           // nothing until the outermost endUpdate
        QCOMPARE(focused.count(), 0);
        t.list.endUpdate();
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(focused.count(), 1);
        QCOMPARE(focused.last().at(0).value<TTreeNode *>(), g->child(7));
        // The view follows: the group open, the row current.
        QVERIFY(t.list.treeView()->isExpanded(t.list.indexOf(g)));
        QCOMPARE(t.list.nodeOf(t.list.treeView()->currentIndex()), g->child(7));
        QCOMPARE(t.list.nodeCount(), 101);
    }

    void bulkValueChangesArePainted()
    {
        // Checks and names changed in one update are repainted, and look as in a tree
        // built with them.
        auto build = [](Tree &t, bool checked, const QString &prefix) {
            TTreeNode *g = t.addGroup("G");
            for (int i = 0; i < 8; ++i)
                t.addMember(prefix + QString::number(i), g, checked);
            t.list.setExpanded(g, true);
            t.show();
        };
        Tree changed, fresh;
        build(changed, false, "a");
        build(fresh, true, "b");
        QWidget *viewport = changed.list.treeView()->viewport();
        QTest::qWait(50);
        PaintSpy painted(viewport);
        changed.list.beginUpdate();
        for (TTreeNode *n : changed.list.allNodes()) {
            if (n->value(changed.kind).toInt() == 0) {
                changed.list.setChecked(n, true);
                changed.list.setValue(n, changed.name, "b" + n->value(changed.name).toString().mid(1));
            }
        }
        changed.list.endUpdate();
        TTreeNode *g = changed.list.topLevelNode(0);
        const QRect rows = changed.cellRect(g->child(0), changed.name).united(changed.cellRect(g->child(7), changed.name));
        QVERIFY(QTest::qWaitFor([&] { return painted.region.contains(rows); }, 2000));
        // The member rows only: the window shown last has the focus frame on its group row.
        const QImage after = viewport->grab().toImage();
        const QRect band(0, rows.top(), after.width(), after.height() - rows.top());
        QCOMPARE(after.copy(band), fresh.list.treeView()->viewport()->grab().toImage().copy(band));
    }

    void expansionSurvivesBulkUpdates()
    {
        Tree t;
        TTreeNode *a = t.addGroup("A");
        TTreeNode *a1 = t.addGroup("A1", a);
        t.addMember("x", a1);
        TTreeNode *b = t.addGroup("B");
        t.addMember("y", b);
        t.list.setExpanded(a, true);
        t.list.treeView()->expand(t.list.indexOf(a1));     // by the user
        QVERIFY(t.list.isExpanded(a1));
        t.list.beginUpdate();
        t.addMember("z", b);
        t.list.endUpdate();
        QVERIFY(t.list.treeView()->isExpanded(t.list.indexOf(a)));
        QVERIFY(t.list.treeView()->isExpanded(t.list.indexOf(a1)));
        QVERIFY(!t.list.treeView()->isExpanded(t.list.indexOf(b)));
        t.list.expandAll();
        QVERIFY(t.list.isExpanded(b) && t.list.treeView()->isExpanded(t.list.indexOf(b)));
        t.list.collapseAll();
        QVERIFY(!t.list.isExpanded(a) && !t.list.treeView()->isExpanded(t.list.indexOf(a)));
        // The view opens the groups of a row it scrolls to; the tree knows.
        t.show();
        t.list.setFocusedNode(a1->child(0));
        QVERIFY(t.list.treeView()->isExpanded(t.list.indexOf(a1)));
        QVERIFY(t.list.isExpanded(a) && t.list.isExpanded(a1));
    }

    void userChecksAreReported_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click") << false;
        QTest::newRow("space") << true;
    }
    void userChecksAreReported()
    {
        QFETCH(bool, byKey);
        Tree t;
        t.useCategories();
        TTreeNode *g = t.addGroup("G");
        TTreeNode *deep = t.addGroup("Deep", g);
        TTreeNode *x = t.addMember("x", deep);
        t.list.expandAll();
        t.show();
        QSignalSpy spy(&t.list, &TTreeList::nodeCheckChanged);
        t.list.setChecked(x, true);
        QVERIFY(t.list.isChecked(x));
        QCOMPARE(spy.count(), 0);

        auto toggle = [&](TTreeNode *n) {
            if (byKey) {
                t.list.setFocusedNode(n);
                QTest::keyClick(t.list.treeView(), Qt::Key_Space);
            } else {
                QTest::mouseClick(t.list.treeView()->viewport(), Qt::LeftButton, {}, t.cellRect(n, t.check).center());
            }
        };
        toggle(x);      // a row two levels down: the box moved right with the row
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).value<TTreeNode *>(), x);
        QCOMPARE(spy.last().at(1).toBool(), false);
        QVERIFY(!t.list.isChecked(x));
        QCOMPARE(t.list.model()->data(t.list.indexOf(x, t.check), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        toggle(x);
        QCOMPARE(spy.count(), 2);
        QVERIFY(t.list.isChecked(x));
        // A category row has no box.
        toggle(deep);
        QCOMPARE(spy.count(), 2);
        QVERIFY(!t.list.isChecked(deep));
        QCOMPARE(t.list.searchText(), QString());     // nor does a blank start a search
    }

    void readOnlyCheckColumnIgnoresTheUser()
    {
        Tree t(false);
        TTreeNode *x = t.addMember("x", nullptr, true);
        t.show();
        QSignalSpy spy(&t.list, &TTreeList::nodeCheckChanged);
        QTest::mouseClick(t.list.treeView()->viewport(), Qt::LeftButton, {}, t.cellRect(x, t.check).center());
        t.list.setFocusedNode(x);
        QTest::keyClick(t.list.treeView(), Qt::Key_Space);
        QCOMPARE(spy.count(), 0);
        QVERIFY(t.list.isChecked(x));
    }

    void sortingSiblings()
    {
        QLocale::setDefault(QLocale(QLocale::Croatian, QLocale::Croatia));
        Tree t;
        TTreeNode *g = t.addGroup("G");
        TTreeNode *h = t.addGroup("H");
        t.list.beginUpdate();
        for (const char *n : {"Dubrovnik", "cres", "Čakovec", "Zadar", "Cres"})
            t.addMember(QString::fromUtf8(n), g);
        t.addMember("Andrija", h);
        t.list.endUpdate();
        t.list.setSortColumn(t.name);
        // Croatian alphabet, case-insensitive, equal texts in insertion order; children of
        // another parent never mix in.
        QCOMPARE(t.names(g), (QStringList{"cres", "Cres", QString::fromUtf8("Čakovec"), "Dubrovnik", "Zadar"}));
        QCOMPARE(t.names(h), QStringList{"Andrija"});
        // Rows without a name (groups) come first, in insertion order.
        TTreeNode *sub = t.addGroup("Sub", g);
        TTreeNode *sub2 = t.addGroup("Sub2", g);
        QCOMPARE(g->child(0), sub);
        QCOMPARE(g->child(1), sub2);
        // A row added or renamed outside an update goes to its place at once.
        TTreeNode *b = t.addMember("Bjelovar", g);
        QCOMPARE(b->row(), 2);
        t.list.setValue(b, t.name, "Zabok");
        QCOMPARE(t.names(g).last(), QString("Zadar"));
        QCOMPARE(t.names(g).at(6), QString("Zabok"));
        QCOMPARE(t.list.model()->index(6, t.name, t.list.indexOf(g)).data().toString(), QString("Zabok"));

        t.list.setSortColumn(t.name, Qt::DescendingOrder);
        QCOMPARE(t.names(g).first(), QString("Zadar"));
        t.list.setSortColumn(-1);
        QCOMPARE(t.names(g), (QStringList{"Dubrovnik", "cres", QString::fromUtf8("Čakovec"), "Zadar", "Cres", "[Sub]",
                                          "[Sub2]", "Zabok"}));
        QLocale::setDefault(QLocale::c());
    }

    void categoryRowsSpanTheRow()
    {
        Tree t;
        t.useCategories();
        TTreeNode *g = t.addGroup("Zagreb");
        TTreeNode *x = t.addMember("ZG-1", g);
        t.list.expandAll();
        QList<TTreeCellDraw> drawn;
        t.list.setCustomDraw([&](TTreeCellDraw &e) { drawn.append(e); });
        t.show();
        drawn.clear();
        t.list.treeView()->viewport()->grab();
        QList<TTreeCellDraw> groupCells, memberCells;
        for (const TTreeCellDraw &e : std::as_const(drawn))
            (e.node == g ? groupCells : memberCells).append(e);
        QCOMPARE(groupCells.size(), 1);
        QCOMPARE(groupCells[0].column, t.group);
        QCOMPARE(groupCells[0].text, QString("Zagreb"));
        QVERIFY(groupCells[0].font.bold());
        QCOMPARE(groupCells[0].rect.right(), t.list.treeView()->viewport()->width() - 1);
        QCOMPARE(memberCells.size(), 2);     // check and name
        QVERIFY(!memberCells[1].font.bold());
        QCOMPARE(memberCells[1].rect.right(), t.list.treeView()->viewport()->width() - 1);   // the last column fills the row
        QAbstractItemModel *m = t.list.model();
        QVERIFY(m->data(t.list.indexOf(g, t.name), Qt::FontRole).value<QFont>().bold());
        QCOMPARE(m->data(t.list.indexOf(g, t.check), Qt::CheckStateRole), QVariant());
        QCOMPARE(m->data(t.list.indexOf(x, t.check), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!(m->flags(t.list.indexOf(g, t.check)) & Qt::ItemIsUserCheckable));
    }

    void customDrawKnowsTheLevel()
    {
        Tree t;
        TTreeNode *a = t.addGroup("A");
        TTreeNode *a1 = t.addGroup("A1", a);
        TTreeNode *x = t.addMember("x", a1);
        t.list.setValue(a, t.name, "a");
        t.list.setValue(a1, t.name, "a1");
        t.list.expandAll();
        QHash<const TTreeNode *, TTreeCellDraw> nameCells;
        t.list.setCustomDraw([&](TTreeCellDraw &e) {
            if (e.column == t.name)
                nameCells.insert(e.node, e);
            if (e.level == 2) {             // drawn by the handler itself
                e.painter->fillRect(e.rect, Qt::yellow);
                e.handled = true;
            }
        });
        t.show();
        const QImage shot = t.list.treeView()->viewport()->grab().toImage();
        QCOMPARE(nameCells.value(a).level, 0);
        QCOMPARE(nameCells.value(a1).level, 1);
        QCOMPARE(nameCells.value(x).level, 2);
        QCOMPARE(nameCells.value(x).text, QString("x"));
        const int indent = t.list.treeView()->indentation();
        QCOMPARE(nameCells.value(a1).rect.left() - nameCells.value(a).rect.left(), indent);
        QCOMPARE(nameCells.value(x).rect.left() - nameCells.value(a).rect.left(), 2 * indent);
        const QRect r = nameCells.value(x).rect;
        QCOMPARE(shot.pixelColor(r.center()), QColor(Qt::yellow));
        // Hit testing follows the drawing.
        QCOMPARE(t.list.treeView()->indexAt(r.center()), t.list.indexOf(x, t.name));
    }

    void incrementalSearch()
    {
        Tree t;
        TTreeNode *g = t.addGroup("G");
        t.addMember("Alpha", g);
        TTreeNode *h = t.addGroup("H");
        TTreeNode *deep = t.addGroup("Deep", h);
        TTreeNode *zg1 = t.addMember("ZG 100", deep);
        TTreeNode *zg2 = t.addMember("zg 200", h);
        t.show();
        QTreeView *view = t.list.treeView();
        view->setFocus();
        t.list.setFocusedNode(g);
        QSignalSpy focus(&t.list, &TTreeList::focusedNodeChanged);

        // Typed into the view: case-insensitive, into a collapsed group, blanks included.
        QTest::keyClicks(view, "zg ");
        QCOMPARE(t.list.focusedNode(), zg1);
        QCOMPARE(t.list.searchText(), QString("zg "));
        QVERIFY(t.list.isExpanded(deep) && t.list.isExpanded(h));
        QVERIFY(view->isExpanded(t.list.indexOf(deep)));
        QTest::keyClicks(view, "2");
        QCOMPARE(t.list.focusedNode(), zg2);
        QCOMPARE(focus.count(), 2);
        // No match: the focus stays, the text too.
        QTest::keyClicks(view, "x");
        QCOMPARE(t.list.focusedNode(), zg2);
        QCOMPARE(t.list.searchText(), QString("zg 2"));
        QTest::keyClick(view, Qt::Key_Backspace);
        QCOMPARE(t.list.searchText(), QString("zg "));
        QCOMPARE(t.list.focusedNode(), zg2);      // still matches, so it stays
        QTest::keyClick(view, Qt::Key_Escape);
        QCOMPARE(t.list.searchText(), QString());

        // From the focused row on, wrapping round.
        QVERIFY(t.list.incrementalSearch("a"));
        QCOMPARE(t.list.focusedNode()->value(t.name).toString(), QString("Alpha"));
        QVERIFY(!t.list.incrementalSearch("nothing"));
        // Moving the focus otherwise ends the search.
        QVERIFY(t.list.incrementalSearch("zg 1"));
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(t.list.searchText(), QString());

        t.list.setIncrementalSearch(false);
        t.list.setFocusedNode(g);
        QTest::keyClicks(view, "zg");
        QCOMPARE(t.list.focusedNode(), g);
    }

    void focus()
    {
        Tree t;
        TTreeNode *a = t.addMember("a", nullptr);
        TTreeNode *b = t.addMember("b", nullptr);
        TTreeNode *c = t.addMember("c", nullptr);
        t.show();
        QSignalSpy spy(&t.list, &TTreeList::focusedNodeChanged);
        t.list.setFocusedNode(b);
        t.list.setFocusedNode(b);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(t.list.nodeOf(t.list.treeView()->currentIndex()), b);
        QTest::keyClick(t.list.treeView(), Qt::Key_Down);     // by the user
        QCOMPARE(t.list.focusedNode(), c);
        QCOMPARE(spy.count(), 2);
        t.list.deleteNode(c);                                 // the last row: the one before it
        QCOMPARE(t.list.focusedNode(), b);
        t.list.deleteNode(a);
        t.list.deleteNode(b);
        QCOMPARE(t.list.focusedNode(), nullptr);
        QCOMPARE(spy.last().at(0).value<TTreeNode *>(), nullptr);
        QSignalSpy dbl(&t.list, &TTreeList::nodeDoubleClicked);
        TTreeNode *d = t.addMember("d", nullptr);
        const QPoint at = t.cellRect(d, t.name).center();
        QTest::mouseClick(t.list.treeView()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(t.list.treeView()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(dbl.count(), 1);
    }

    void readableAsItemView()
    {
        Tree t;
        t.useCategories();
        TTreeNode *g = t.addGroup("Zagreb");
        t.addMember("ZG-1", g, true);
        t.addMember("ZG-2", g);
        t.list.expandAll();
        t.show();
        QAbstractItemModel *m = t.list.model();
        QCOMPARE(m->headerData(t.name, Qt::Horizontal).toString(), QString("Name"));
        QCOMPARE(m->rowCount(), 1);
        const QModelIndex gi = m->index(0, 0);
        QCOMPARE(m->rowCount(gi), 2);
        QCOMPARE(m->index(1, t.name, gi).data().toString(), QString("ZG-2"));
        QCOMPARE(m->index(0, t.check, gi).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // A group row reads as its group name.
        QCOMPARE(gi.data(Qt::AccessibleTextRole).toString(), QString("Zagreb"));

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(t.list.treeView());
        QVERIFY(iface);
        QAccessibleTableInterface *table = iface->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 3);
        QAccessibleInterface *cell = table->cellAt(2, t.name);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QString("ZG-2"));
    }
};

QTEST_MAIN(TestTreeList)
#include "tst_treelist.moc"
