// Object trees built from the groups in the database and the records of the map object
// store, and the vehicle picker built on them.
#include "console/omxcConsoleContext.h"
#include "login/omxcUser.h"
#include "m4testdb.h"
#include "mapstore/omxcStorage.h"
#include "platform/treelist.h"
#include "users/vsk45DBTree.h"
#include "users/vsk45SelectCars.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

// "ID,ParentID,Name" groups of type C.
void addGroups(const QStringList &groups, const QString &type = QStringLiteral("C"))
{
    for (const QString &g : groups) {
        // Fields are split on commas, so a group name cannot contain one; the name passes through
        // EscapeSQL before it goes into the quoted SQL.
        const QStringList f = g.split(QLatin1Char(','));
        M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups (DBGroupID, ParentID, DBGroupName, DBType) VALUES (%1, %2, \"%3\", \"%4\")")
                           .arg(f[0], f[1], EscapeSQL(f[2]), type));
    }
}

// Returns the object the store holds, so a test can later see what tree actions write to its
// `Checked` field.
TOMXDBObject *addCar(TOMXStorage &store, int id, const QString &name, int groupID, bool checked = true)
{
    TOMXDBObject *o = store.AddObject(NewCarObject(id, name, groupID, QString(), 0, 0, 3, 0, 0));
    o->Checked = checked ? 1 : 0;
    return o;
}

TOMXUser admin()
{
    TOMXUser u;
    // An admin user sees every group, without the per-user group lists.
    u.IsAdmin = true;
    return u;
}

// The tree as text: groups as "Name{...}", members by name, siblings in display order.
QString dump(const TTreeList &tree, const TTreeNode *parent = nullptr)
{
    QStringList parts;
    // With no parent the top-level rows are listed; group rows recurse, so "A{B{m}}" shows
    // nesting.
    const int count = parent ? parent->childCount() : tree.topLevelCount();
    for (int i = 0; i < count; ++i) {
        const TTreeNode *n = parent ? parent->child(i) : tree.topLevelNode(i);
        if (IsDBTreeGroupRow(n))
            parts << n->value(dbtGroupName).toString() + QLatin1Char('{') + dump(tree, n) + QLatin1Char('}');
        else
            parts << n->value(dbtName).toString();
    }
    return parts.join(QLatin1Char(','));
}

TTreeNode *findRow(const TTreeList &tree, const QString &text)
{
    // Returns the first node whose group name (for a group row) or member name matches, or null
    // when none does.
    for (TTreeNode *n : tree.allNodes())
        if (n->value(IsDBTreeGroupRow(n) ? dbtGroupName : dbtName).toString() == text)
            return n;
    return nullptr;
}

struct Tree {
    TTreeList list;
    Tree()
    {
        // The column names are made from the tree's object name, for example "cxZonTreeCheckBox",
        // as checked below.
        list.setObjectName(QStringLiteral("cxZonTree"));
        // The model tester is parented to the list and fails the running test on any inconsistency
        // in the model while the tree fills or changes.
        new QAbstractItemModelTester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest, &list);
    }
};

} // namespace

class TestDBTree : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init() { M4TestDB::reset(); }

    void columnsKeysAndPlaces()
    {
        addGroups({"3,0,Zagreb", "4,3,Autobusi", "5,0,Split", "7,0,Prazna"});
        addGroups({"6,0,Luka"}, "A");
        TOMXStorage store;
        // ZG-1 is added unchecked, so its check column can be shown to follow the record.
        TOMXDBObject *zg1 = addCar(store, 101, "ZG-1", 4, false);
        addCar(store, 102, "ZG-2", 3);
        addCar(store, 103, "ST-1", 5);
        // Groups 99 (unknown), 0 (none) and 6 (a zone group of type A) must all land in
        // "Negrupirano"; group 7 has no member and must not appear.
        addCar(store, 104, "X-unknown", 99);
        addCar(store, 105, "Y-none", 0);
        addCar(store, 106, "Z-zone group", 6);
        addCar(store, 107, "A-first", 3);
        Tree t;
        // The spy is made before filling, so it counts the focus changes caused by the fill
        // itself.
        QSignalSpy focus(&t.list, &TTreeList::focusedNodeChanged);
        const TDBTreeResult r = FillDBTree(&t.list, okCar, M4TestDB::conn(), admin(), store);
        QVERIFY(r.Ok);
        QVERIFY(r.ErrorText.isEmpty());
        // Groups by name, then "Negrupirano"; inside a group its sub-groups first, then the
        // members by name; an unknown group, group 0 and another kind's group all count as
        // no group; a group without members is gone.
        QCOMPARE(dump(t.list), QStringLiteral("Split{ST-1},Zagreb{Autobusi{ZG-1},A-first,ZG-2},Negrupirano{X-unknown,Y-none,Z-zone group}"));

        // The columns made for a tree without any, named after it.
        QCOMPARE(t.list.columnCount(), 6);
        // Column 0 is the check box and column 5 the parent key, out of the six columns counted
        // above.
        QCOMPARE(t.list.columnIndex("cxZonTreeCheckBox"), 0);
        QCOMPARE(t.list.columnIndex("cxZonTreeParentKey"), 5);
        QVERIFY(t.list.column(dbtName).visible && t.list.column(dbtCheck).visible);
        QVERIFY(!t.list.column(dbtIcon).visible && !t.list.column(dbtGroupKey).visible);

        TTreeNode *zagreb = findRow(t.list, "Zagreb");
        TTreeNode *autobusi = findRow(t.list, "Autobusi");
        TTreeNode *negr = findRow(t.list, "Negrupirano");
        // Group rows carry icon -1, their own "|ID|" key and their parent's key, but no check or
        // name value; "Negrupirano" uses key "|0|" at top level.
        QCOMPARE(zagreb->value(dbtIcon).toInt(), -1);
        QCOMPARE(zagreb->value(dbtGroupKey).toString(), QString("|3|"));
        QCOMPARE(zagreb->value(dbtParentKey).toString(), QString("|-1|"));
        QCOMPARE(autobusi->value(dbtParentKey).toString(), QString("|3|"));
        QCOMPARE(negr->value(dbtGroupKey).toString(), QString("|0|"));
        QCOMPARE(negr->value(dbtParentKey).toString(), QString("|-1|"));
        QVERIFY(!zagreb->value(dbtCheck).isValid() && !zagreb->value(dbtName).isValid());
        QVERIFY(t.list.isCategoryRow(zagreb));

        TTreeNode *member = findRow(t.list, "ZG-1");
        // A member row leads back to the very store object; a group row leads to null.
        QCOMPARE(DBTreeMember(member), zg1);
        QCOMPARE(member->value(dbtCheck).toBool(), false);
        QCOMPARE(findRow(t.list, "ZG-2")->value(dbtCheck).toBool(), true);
        QCOMPARE(member->value(dbtIcon).toInt(), 0);
        QVERIFY(!member->value(dbtGroupName).isValid() && !member->value(dbtGroupKey).isValid());
        QVERIFY(!IsDBTreeGroupRow(member));
        QCOMPARE(DBTreeMember(zagreb), nullptr);

        // Group rows collapsed, the first top-level row focused (reported once).
        for (TTreeNode *n : t.list.allNodes())
            QVERIFY(!t.list.isExpanded(n));
        QCOMPARE(t.list.focusedNode(), t.list.topLevelNode(0));
        QCOMPARE(focus.count(), 1);

        // Filled again: the rows are replaced, not added.
        store.ClearKind(okCar);
        // After the store is cleared and refilled, only Split and Novi remain, so nodeCount is 2,
        // which shows the old rows were replaced.
        addCar(store, 201, "Novi", 5);
        QVERIFY(FillDBTree(&t.list, okCar, M4TestDB::conn(), admin(), store).Ok);
        QCOMPARE(dump(t.list), QStringLiteral("Split{Novi}"));
        QCOMPARE(t.list.nodeCount(), 2);
    }

    void groupsWithoutMembers()
    {
        // B has members only two levels down; C only has an empty sub-group.
        addGroups({"1,0,A", "2,0,B", "3,2,B1", "4,3,B11", "5,0,C", "6,5,C1", "8,3,B12"});
        TOMXStorage store;
        addCar(store, 1, "m", 4);
        Tree t;
        QVERIFY(FillDBTree(&t.list, okCar, M4TestDB::conn(), admin(), store).Ok);
        QCOMPARE(dump(t.list), QStringLiteral("B{B1{B11{m}}}"));
    }

    void withoutGroupsOrMembers()
    {
        TOMXStorage store;
        addCar(store, 1, "b", 0);
        // Without any group rows, group 0 and the unknown group 55 both go to "Negrupirano", with
        // members sorted by name.
        addCar(store, 2, "a", 55);
        Tree t;
        QVERIFY(FillDBTree(&t.list, okCar, M4TestDB::conn(), admin(), store).Ok);
        QCOMPARE(dump(t.list), QStringLiteral("Negrupirano{a,b}"));

        addGroups({"1,0,A", "2,1,B"});
        store.ClearKind(okCar);
        QVERIFY(FillDBTree(&t.list, okCar, M4TestDB::conn(), admin(), store).Ok);
        // With groups present but no members at all, not even an empty "Negrupirano" row is made,
        // and nothing is focused.
        QCOMPARE(t.list.nodeCount(), 0);
        QCOMPARE(t.list.focusedNode(), nullptr);
        // Drivers have no list in the store: their tree is empty too.
        QVERIFY(FillDBTree(&t.list, okDriver, M4TestDB::conn(), admin(), store).Ok);
        QCOMPARE(t.list.nodeCount(), 0);
    }

    void selfParentAndCyclesAtTheTop()
    {
        // 1 names itself; 2 and 3 name each other; 4 hangs below 2; 5 below an unknown group.
        addGroups({"1,1,Sam", "2,3,Dva", "3,2,Tri", "4,2,Cetiri", "5,77,Pet"});
        TOMXStorage store;
        addCar(store, 11, "s", 1);
        addCar(store, 12, "d", 2);
        addCar(store, 13, "t", 3);
        addCar(store, 14, "c", 4);
        addCar(store, 15, "p", 5);
        Tree t;
        QVERIFY(FillDBTree(&t.list, okCar, M4TestDB::conn(), admin(), store).Ok);
        QCOMPARE(dump(t.list), QStringLiteral("Dva{Cetiri{c},d},Pet{p},Sam{s},Tri{t}"));
        // Ten rows: five groups and five members.
        QCOMPARE(t.list.nodeCount(), 10);
    }

    void restrictedUser_data()
    {
        QTest::addColumn<QList<int>>("linked");
        QTest::addColumn<QString>("tree");
        // A non-admin user sees only the car groups linked to them. Members of groups not linked
        // go to "Negrupirano": with only 3 linked, Autobusi is hidden and its a and b move there.
        QTest::newRow("no links: the null list") << QList<int>{} << "Negrupirano{a,b,n,z}";
        QTest::newRow("a parent without its child") << QList<int>{3} << "Zagreb{z},Negrupirano{a,b,n}";
        QTest::newRow("both") << QList<int>{3, 4} << "Zagreb{Autobusi{a,b},z},Negrupirano{n}";
    }
    void restrictedUser()
    {
        QFETCH(QList<int>, linked);
        QFETCH(QString, tree);
        addGroups({"3,0,Zagreb", "4,3,Autobusi"});
        TOMXStorage store;
        addCar(store, 1, "b", 4);
        addCar(store, 2, "a", 4);
        addCar(store, 3, "z", 3);
        addCar(store, 4, "n", 0);
        TOMXUser user;
        user.IsAdmin = false;
        user.CarGroups = linked;
        // ZoneGroups also lists 3 and 4, but the rows with an empty CarGroups show it grants no
        // car group.
        user.ZoneGroups = {3, 4};     // another kind's list does not count
        Tree t;
        QVERIFY(FillDBTree(&t.list, okCar, M4TestDB::conn(), user, store).Ok);
        QCOMPARE(dump(t.list), tree);
    }

    void failedGroupReadHidesNothing()
    {
        addGroups({"3,0,Zagreb"});
        TOMXStorage store;
        addCar(store, 1, "b", 3);
        addCar(store, 2, "a", 0);
        Tree t;
        TDBTreeResult r;
        {
            TTableAway away(QStringLiteral("dbgroups"));
            // Even though the group read fails, every member is still shown under "Negrupirano",
            // and the error names the table.
            r = FillDBTree(&t.list, okCar, M4TestDB::conn(), admin(), store);
        }
        QVERIFY(!r.Ok);
        QVERIFY2(r.ErrorText.contains("dbgroups"), qPrintable(r.ErrorText));
        QCOMPARE(dump(t.list), QStringLiteral("Negrupirano{a,b}"));
    }

    void checkingMembers()
    {
        addGroups({"3,0,Zagreb", "4,3,Autobusi"});
        TOMXStorage store;
        TOMXDBObject *a = addCar(store, 1, "a", 4, false);
        TOMXDBObject *b = addCar(store, 2, "b", 0, true);
        Tree t;
        QVERIFY(FillDBTree(&t.list, okCar, M4TestDB::conn(), admin(), store).Ok);
        TTreeNode *zagreb = findRow(t.list, "Zagreb");

        // Both calls write the check to the store records as well as the rows, and group rows stay
        // without a check value either way.
        SetAllObjectsChecked(&t.list, true);
        QCOMPARE(a->Checked, quint8(1));
        QVERIFY(t.list.isChecked(findRow(t.list, "a")));
        QVERIFY(!zagreb->value(dbtCheck).isValid());
        SetAllObjectsChecked(&t.list, false);
        QCOMPARE(a->Checked, quint8(0));
        QCOMPARE(b->Checked, quint8(0));
        QVERIFY(!t.list.isChecked(findRow(t.list, "b")));
        QVERIFY(!zagreb->value(dbtCheck).isValid());

        // The user's check reaches the record; a refill does not report it twice.
        QVERIFY(FillDBTree(&t.list, okCar, M4TestDB::conn(), admin(), store).Ok);
        QSignalSpy spy(&t.list, &TTreeList::nodeCheckChanged);
        TTreeNode *rowA = findRow(t.list, "a");
        // A user's check on a member row fires one signal and writes 1 to the record; on a group
        // row setData fails and nothing is signalled.
        QVERIFY(t.list.model()->setData(t.list.indexOf(rowA, dbtCheck), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(a->Checked, quint8(1));
        zagreb = findRow(t.list, "Zagreb");
        QVERIFY(!t.list.model()->setData(t.list.indexOf(zagreb, dbtCheck), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(spy.count(), 1);
    }

    void expandingGroups()
    {
        addGroups({"3,0,Zagreb", "4,3,Autobusi"});
        TOMXStorage store;
        addCar(store, 1, "a", 4);
        addCar(store, 2, "b", 0);
        Tree t;
        QVERIFY(FillDBTree(&t.list, okCar, M4TestDB::conn(), admin(), store).Ok);
        // The list's own expanded state and the view's state must agree for every group,
        // "Negrupirano" included.
        SetAllGroupsExpanded(&t.list, true);
        for (const char *name : {"Zagreb", "Autobusi", "Negrupirano"}) {
            QVERIFY2(t.list.isExpanded(findRow(t.list, name)), name);
            QVERIFY(t.list.treeView()->isExpanded(t.list.indexOf(findRow(t.list, name))));
        }
        SetAllGroupsExpanded(&t.list, false);
        for (TTreeNode *n : t.list.allNodes())
            QVERIFY(!t.list.treeView()->isExpanded(t.list.indexOf(n)));
    }

    // ------------------------------------------------------------ TfrmSelectCars

    void selectCars()
    {
        addGroups({"3,0,Zagreb", "4,0,Split"});
        // The context supplies the connection, the user and the store that the dialog fills its
        // tree from.
        TConsoleContext context(M4TestDB::conn());
        context.user().IsAdmin = true;
        addCar(context.store(), 101, "ZG-1", 3);
        addCar(context.store(), 102, "ZG-2", 3);
        addCar(context.store(), 103, "ST-1", 4);
        TfrmSelectCars dlg;
        dlg.setHeading(QStringLiteral("Datoteka: config.cfg"));
        dlg.setContext(context);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Copy file to vehicle"));
        auto *tree = dlg.findChild<TTreeList *>("cxCarTree");
        auto *ok = dlg.findChild<QPushButton *>("btnOk");
        auto *cancel = dlg.findChild<QPushButton *>("btnCancel");
        auto *heading = dlg.findChild<QLabel *>("lbVehicle");
        QVERIFY(tree && ok && cancel && heading);
        QCOMPARE(heading->text(), QStringLiteral("Datoteka: config.cfg"));
        QCOMPARE(ok->text(), QStringLiteral("Ok"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(!ok->accessibleName().isEmpty() && !tree->treeView()->accessibleName().isEmpty());
        QCOMPARE(dump(*tree), QStringLiteral("Split{ST-1},Zagreb{ZG-1,ZG-2}"));
        // The check column is hidden, and every group row starts expanded, unlike the collapsed
        // rows FillDBTree leaves.
        QVERIFY(tree->treeView()->isColumnHidden(dbtCheck));     // one vehicle is picked, nothing checked
        QVERIFY(dlg.findChild<QLabel *>("lbTreeStatus")->isHidden());
        for (TTreeNode *n : tree->allNodes())
            QVERIFY(!IsDBTreeGroupRow(n) || tree->isExpanded(n));

        // OK only on a vehicle row.
        QVERIFY(!ok->isEnabled());
        // OK is enabled only while a vehicle row has focus; focusing a group row disables it
        // again.
        tree->setFocusedNode(findRow(*tree, "ZG-2"));
        QVERIFY(ok->isEnabled());
        tree->setFocusedNode(findRow(*tree, "Zagreb"));
        QVERIFY(!ok->isEnabled());

        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTreeView *view = tree->treeView();
        // A double click on a group neither collapses nor expands it.
        const QPoint group = view->visualRect(tree->indexOf(findRow(*tree, "Split"))).center();
        // The first click focuses the group; the double click that follows must leave it expanded.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, group);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, group);
        QVERIFY(tree->isExpanded(findRow(*tree, "Split")));
        // Typing finds a vehicle.
        view->setFocus();
        // The lowercase text finds "ZG-2", so the search match ignores case.
        QTest::keyClicks(view, "zg-2");
        QCOMPARE(tree->focusedNode(), findRow(*tree, "ZG-2"));
        QVERIFY(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Confirming returns the record ID of the focused vehicle.
        QCOMPARE(dlg.selectedCarID(), 102);
    }

    void selectCarsModal_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void selectCarsModal()
    {
        QFETCH(bool, confirm);
        TConsoleContext context(M4TestDB::conn());
        context.user().IsAdmin = true;
        addCar(context.store(), 101, "ZG-1", 0);
        TfrmSelectCars dlg;
        dlg.setContext(context);
        // The single shot is queued before exec(), so it runs inside the dialog's own event loop;
        // QTRY_VERIFY waits until the dialog is the active modal window before clicking.
        QTimer::singleShot(0, &dlg, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() == &dlg);
            auto *tree = dlg.findChild<TTreeList *>("cxCarTree");
            tree->setFocusedNode(findRow(*tree, "ZG-1"));
            QTest::mouseClick(dlg.findChild<QPushButton *>(confirm ? "btnOk" : "btnCancel"), Qt::LeftButton);
        });
        QCOMPARE(dlg.exec(), confirm ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // When cancelled, no vehicle is reported and the ID is 0.
        QCOMPARE(dlg.selectedCarID(), confirm ? 101 : 0);
    }

    void selectCarsDrawsGroupRows()
    {
        addGroups({"3,0,Zagreb"});
        TConsoleContext context(M4TestDB::conn());
        context.user().IsAdmin = true;
        addCar(context.store(), 101, "ZG-1", 3);
        addCar(context.store(), 102, "ZG-2", 3);
        TfrmSelectCars dlg;
        dlg.setContext(context);
        auto *tree = dlg.findChild<TTreeList *>("cxCarTree");
        // Focus is put on ZG-2, so the sampled ZG-1 row is not the focused one.
        tree->setFocusedNode(findRow(*tree, "ZG-2"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTreeView *view = tree->treeView();
        const QImage shot = view->viewport()->grab().toImage();
        const QRect groupRow = view->visualRect(tree->indexOf(findRow(*tree, "Zagreb"), dbtGroupName));
        const QRect memberRow = view->visualRect(tree->indexOf(findRow(*tree, "ZG-1"), dbtName));
        // Pixels are sampled near the right edge of each cell: a group row is painted in the fixed
        // colour, and a member row in the palette's Base colour.
        QCOMPARE(shot.pixelColor(groupRow.right() - 2, groupRow.center().y()), QColor(0xDD, 0xE4, 0xE6));
        QCOMPARE(shot.pixelColor(memberRow.right() - 2, memberRow.center().y()), view->palette().color(QPalette::Base));
    }

    void selectCarsShowsAFailedGroupRead()
    {
        addGroups({"3,0,Zagreb"});
        TConsoleContext context(M4TestDB::conn());
        context.user().IsAdmin = true;
        addCar(context.store(), 101, "ZG-1", 3);
        TfrmSelectCars dlg;
        {
            TTableAway away(QStringLiteral("dbgroups"));
            // setContext fills the tree while the table is away; the status label must show the
            // error, and the members must fall back to "Negrupirano".
            dlg.setContext(context);
        }
        auto *status = dlg.findChild<QLabel *>("lbTreeStatus");
        QVERIFY(!status->isHidden());
        QVERIFY2(status->text().contains("dbgroups"), qPrintable(status->text()));
        QCOMPARE(dump(*dlg.findChild<TTreeList *>("cxCarTree")), QStringLiteral("Negrupirano{ZG-1}"));
        // Filled again without the failure, the line goes.
        dlg.setContext(context);
        QVERIFY(status->isHidden());
    }
};

// This test builds real widgets, so it needs the GUI test main instead of the GUI-less one used
// for the plain group tests.
QTEST_MAIN(TestDBTree)
#include "tst_dbtree.moc"
