// User groups: the rows read and written, and the window that edits names, privileges and
// links with its pending changes.
#include "console/omxcConsoleContext.h"
#include "m4testdb.h"
#include "m4testtext.h"
#include "platform/gridview.h"
#include "platform/prompt.h"
#include "platform/treelist.h"
#include "users/omxcUserGroups.h"
#include "users/vsk45UserGroups.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {
// Returns the query's single value as text. The tests below compare it with QString() when a query
// yields NULL, so a NULL reads as an empty string.
QString v(const QString &sql)
{
    return M4TestDB::value(sql);
}

// Joins a group's links as letter plus ID, sorted by letter and then by ID. Group 10 of the
// fixture reads "A5,C1,C2"; with no links GROUP_CONCAT gives NULL, so the result is empty.
QString links(int group)
{
    return v(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(LinkType, LinkID) ORDER BY LinkType, LinkID) "
                            "FROM usergrouplink WHERE UserGroupID=%1").arg(group));
}

// Name and the six privilege columns joined by commas, e.g. "Dispečeri,3,7,0,5,1,2" for group 10.
// CONCAT_WS skips NULLs, so the leading comma in ",0,0,0,0,0,0" for a new group shows an empty
// name rather than a NULL one.
QString privs(int group)
{
    return v(QStringLiteral("SELECT CONCAT_WS(',', UserGroupName, CarPriv, ObjectPriv, RoutePriv, ZonePriv, DrivePriv, "
                            "TransPriv) FROM usergroups WHERE UserGroupID=%1").arg(group));
}

// Three user groups, a tree of database groups for each type letter, and four links. Every test
// starts from this data after init resets the database.
void fixture()
{
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO usergroups (UserGroupID, UserGroupName, CarPriv, ObjectPriv, RoutePriv, ZonePriv, DrivePriv, TransPriv) "
        "VALUES (10, 'Dispečeri', 3, 7, 0, 5, 1, 2), (20, 'Servis', 0, 0, 0, 0, 0, 0), (30, 'Uprava', 1, 1, 1, 1, 1, 1)"));
    // Vehicle groups: Zagreb > Autobusi > Noćni, Split; zones: Luka; one that is its own parent.
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName, ParentID) VALUES "
        "(1, 'C', 'Zagreb', 0), (2, 'C', 'Autobusi', 1), (3, 'C', 'Noćni', 2), (4, 'C', 'Split', 0), "
        "(5, 'A', 'Luka', 0), (6, 'A', 'Pristanište', 5), (7, 'D', 'Sami', 7)"));
    // Group 10 links to vehicle groups 1 and 2 and to zone 5, group 20 links to vehicle group 4
    // (Split), and group 30 has no links.
    M4TestDB::exec(QStringLiteral("INSERT INTO usergrouplink (UserGroupID, LinkType, LinkID) VALUES "
                                  "(10, 'C', 1), (10, 'C', 2), (10, 'A', 5), (20, 'C', 4)"));
}

// The window as the main window opens it, shown.
struct Window {
    // Declared before frm, so it is built before the form it is given and destroyed after it.
    TConsoleContext context{M4TestDB::conn()};
    TfrmUserGroups frm;
    TGridView *grid;
    Window()
    {
        // Groups added from the window get IDs from this base; the add test checks that a new ID
        // is at least 1000000.
        context.setDBSettings([] { TDBSettings s; s.IDBase = 1000000; return s; }());
        frm.setContext(context);
        frm.show();
        // Found by object name, so it is null if the form names its grid differently.
        grid = frm.findChild<TGridView *>(QStringLiteral("cxGroupView"));
    }
    TTreeList *tree(const char *name) { return frm.findChild<TTreeList *>(QString::fromLatin1(name)); }
    QCheckBox *box(const char *name) { return frm.findChild<QCheckBox *>(QString::fromLatin1(name)); }
    // Linear search of the grid's records for a UserGroupID; returns -1 when the group is not
    // shown.
    int record(int id)
    {
        for (int r = 0; r < grid->model()->recordCount(); ++r)
            if (grid->model()->value(r, TfrmUserGroups::cxGroupViewUserGroupID).toInt() == id)
                return r;
        return -1;
    }
    // Moves the grid focus to the group's record. The tests use this to make the form apply the
    // pending changes of the group it leaves.
    void focus(int id) { grid->setFocusedRecordIndex(record(id)); }
    // Returns the first node whose name column matches, or nullptr. Names are unique in the
    // fixture, so the first match is the intended one.
    TTreeNode *node(TTreeList *t, const QString &name)
    {
        for (TTreeNode *n : t->allNodes())
            if (n->value(TfrmUserGroups::tcName).toString() == name)
                return n;
        return nullptr;
    }
    // A check toggled by the user.
    void click(TTreeList *t, const QString &name, bool checked)
    {
        TTreeNode *n = node(t, name);
        // A failed QVERIFY returns from this helper only; the test is marked failed, but the
        // caller carries on.
        QVERIFY(n);
        t->setChecked(n, checked);
        // The signal is emitted after the state is set, so the form's handling of a user's check
        // runs: propagation to ancestors or subtree, and pending links.
        emit t->nodeCheckChanged(n, checked);
    }
};
} // namespace

class TestUserGroups : public QObject {
    Q_OBJECT
private slots:
    // Obtains the shared connection once, before any test runs.
    void initTestCase() { M4TestDB::conn(); }
    void init()
    {
        // Resetting and refilling before each test means no test sees another test's writes.
        M4TestDB::reset();
        fixture();
        // The member prompt becomes the one the code under test talks to. It is then cleared, so
        // confirm answers and recorded texts start empty in each test.
        SetPrompt(&prompt);
        prompt = TScriptedPrompt();
    }
    // Unhooks the scripted prompt after each test.
    void cleanup() { SetPrompt(nullptr); }

    void readRows()
    {
        // All three fixture groups are read; Rows[0] is Dispečeri and Rows[2] is group 30.
        const TUserGroupRows groups = LoadUserGroups(M4TestDB::conn());
        QVERIFY(groups.Ok);
        QCOMPARE(groups.Rows.size(), 3);
        QCOMPARE(groups.Rows[0].Name, QStringLiteral("Dispečeri"));
        QCOMPARE(groups.Rows[2].ID, 30);

        const TUserGroupRights rights = LoadUserGroupRights(M4TestDB::conn(), 10);
        QVERIFY(rights.Ok);
        QCOMPARE(rights.Priv, (TPrivileges{3, 7, 0, 5, 1, 2}));
        // isLinked takes the letter and the ID as text. C2 and A5 are links of group 10; C4
        // belongs only to group 20.
        QVERIFY(rights.isLinked(QLatin1Char('C'), QStringLiteral("2")));
        QVERIFY(rights.isLinked(QLatin1Char('A'), QStringLiteral("5")));
        QVERIFY(!rights.isLinked(QLatin1Char('C'), QStringLiteral("4")));

        QVERIFY(!LoadUserGroupRights(M4TestDB::conn(), 99).Ok);     // gone
        // While away lives, the link table is unavailable. The read then fails as a whole, with
        // the table's name in ErrorText, even though the usergroups row exists.
        TTableAway away(QStringLiteral("usergrouplink"));
        const TUserGroupRights failed = LoadUserGroupRights(M4TestDB::conn(), 10);
        QVERIFY(!failed.Ok);
        QVERIFY(failed.ErrorText.contains(QStringLiteral("usergrouplink")));
    }

    void applyWritesWhatChanged()
    {
        TUserGroupChanges c;
        c.UserGroupID = 10;
        // With only PrivChanged set, the name and privileges are written and the links stay
        // A5,C1,C2. The quotes in the name check that it reaches SQL intact.
        c.PrivChanged = true;
        c.Name = QStringLiteral("Dispečeri \"noć\"");
        c.Priv = {1, 2, 4, 7, 0, 3};
        ApplyUserGroup(M4TestDB::conn(), c);
        QCOMPARE(privs(10), QStringLiteral("Dispečeri \"noć\",1,2,4,7,0,3"));
        QCOMPARE(links(10), QStringLiteral("A5,C1,C2"));

        // After the reset PrivChanged is false, so the links are replaced and the row keeps what
        // was written above. With LinkLetters at its default, A5 is removed too, although it is
        // not in Links.
        c = TUserGroupChanges();
        c.UserGroupID = 10;
        c.LinksChanged = true;
        c.Links = {{QLatin1Char('C'), 4}, {QLatin1Char('T'), 9}};
        ApplyUserGroup(M4TestDB::conn(), c);
        QCOMPARE(links(10), QStringLiteral("C4,T9"));
        QCOMPARE(privs(10), QStringLiteral("Dispečeri \"noć\",1,2,4,7,0,3"));

        // Letters whose tree could not be read keep their links.
        c.LinkLetters = QStringLiteral("CORDT");
        c.Links = {{QLatin1Char('A'), 5}, {QLatin1Char('C'), 1}};
        M4TestDB::exec(QStringLiteral("INSERT INTO usergrouplink VALUES (10, 'A', 6)"));
        // Trace: before the call the links are C4, T9 and A6. Letters in CORDT lose their rows
        // (C4, T9) and get the entries of Links in that set (C1). A is outside the set, so A6
        // stays and A5 from Links is not written: the result is A6,C1.
        ApplyUserGroup(M4TestDB::conn(), c);
        QCOMPARE(links(10), QStringLiteral("A6,C1"));

        // Only the name when the privileges are unknown.
        c = TUserGroupChanges();
        c.UserGroupID = 30;
        // With NameOnly and both change flags set, only the name is written. The default Priv is
        // not stored, so group 30 keeps 1,1,1,1,1,1.
        c.PrivChanged = c.LinksChanged = c.NameOnly = true;
        c.Name = QStringLiteral("Nova");
        ApplyUserGroup(M4TestDB::conn(), c);
        QCOMPARE(privs(30), QStringLiteral("Nova,1,1,1,1,1,1"));
    }

    // Rows come from M4AddTypedTextRows, each with a text column.
    void typedName_data() { M4AddTypedTextRows(); }
    // A typed name reaches the row byte for byte, with the privileges or alone, and moves
    // no privilege, link or other group.
    void typedName()
    {
        QFETCH(QString, text);
        // A snapshot of group 20's row and links and group 30's row, compared at the end to show
        // that no other group was touched.
        const QString others = privs(20) + links(20) + privs(30);
        TUserGroupChanges c;
        c.UserGroupID = 10;
        c.PrivChanged = c.LinksChanged = true;
        c.Name = text;
        c.Priv = {1, 2, 4, 7, 0, 3};
        c.Links = {{QLatin1Char('C'), 4}, {QLatin1Char('T'), 9}};
        ApplyUserGroup(M4TestDB::conn(), c);
        const QString name = QStringLiteral("SELECT UserGroupName FROM usergroups WHERE UserGroupID=");
        // Compared as stored bytes, so the column must hold exactly the UTF-8 of the typed text.
        QCOMPARE(M4StoredBytes(name + QStringLiteral("10")), text.toUtf8());
        QCOMPARE(privs(10), text + QStringLiteral(",1,2,4,7,0,3"));
        QCOMPARE(links(10), QStringLiteral("C4,T9"));

        c = TUserGroupChanges();
        // A fresh group with zero privileges. With NameOnly set, only its name changes and its
        // privileges stay 0.
        c.UserGroupID = AddUserGroup(M4TestDB::conn(), 1000000);
        c.PrivChanged = c.NameOnly = true;
        c.Name = text;
        ApplyUserGroup(M4TestDB::conn(), c);
        QCOMPARE(M4StoredBytes(name + QString::number(c.UserGroupID)), text.toUtf8());
        QCOMPARE(privs(c.UserGroupID), text + QStringLiteral(",0,0,0,0,0,0"));
        QCOMPARE(privs(20) + links(20) + privs(30), others);
    }

    void failedApplyWritesNothing()
    {
        TUserGroupChanges c;
        c.UserGroupID = 10;
        c.PrivChanged = c.LinksChanged = true;
        c.Name = QStringLiteral("Promijenjeno");
        c.Links = {{QLatin1Char('C'), 4}};
        // The link rows cannot be written: the name must not be changed either.
        M4TestDB::exec(QStringLiteral("CREATE TRIGGER nolinks BEFORE INSERT ON usergrouplink FOR EACH ROW "
                                      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='links refused'"));
        // The trigger makes the link insert fail, so ApplyUserGroup throws EDatabaseError. The
        // checks below show that the name, privileges and old links were all left as before.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ApplyUserGroup(M4TestDB::conn(), c));
        M4TestDB::exec(QStringLiteral("DROP TRIGGER nolinks"));
        QCOMPARE(privs(10), QStringLiteral("Dispečeri,3,7,0,5,1,2"));
        QCOMPARE(links(10), QStringLiteral("A5,C1,C2"));
    }

    void addAndDelete()
    {
        M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=5, UserName='Ana', UserGroupID=10"));
        const int id = AddUserGroup(M4TestDB::conn(), 1000000);
        // For a base of 1000000 the new ID lies in [1000000, 2000000).
        QVERIFY(id >= 1000000 && id < 2000000);
        QCOMPARE(privs(id), QStringLiteral(",0,0,0,0,0,0"));   // no name yet
        DeleteUserGroup(M4TestDB::conn(), 10);
        QCOMPARE(v("SELECT COUNT(*) FROM usergroups WHERE UserGroupID=10"), QStringLiteral("0"));
        // Deleting the group also removes its link rows.
        QCOMPARE(links(10), QString());
        // Users that point at the deleted group are left alone: Ana still has UserGroupID 10.
        QCOMPARE(v("SELECT UserGroupID FROM users WHERE UserID=5"), QStringLiteral("10"));
    }

    void opensWithTreesAndNothingFocused()
    {
        Window w;
        QCOMPARE(w.grid->model()->recordCount(), 3);
        auto *del = w.frm.findChild<QAction *>(QStringLiteral("acDeleteGroup"));
        // Nothing is focused when the window opens, so delete and the privilege pages start
        // disabled.
        QVERIFY(!del->isEnabled());
        QVERIFY(!w.frm.findChild<QTabWidget *>(QStringLiteral("pcPriv"))->isEnabled());
        TTreeList *cars = w.tree("cxCarTree");
        // The four 'C' groups make up the vehicle tree.
        QCOMPARE(cars->nodeCount(), 4);
        TTreeNode *night = w.node(cars, QStringLiteral("Noćni"));
        QCOMPARE(night->level(), 2);
        // Keys wrap the DBGroupID in bars. A top-level group has the parent key |-1| although its
        // ParentID is 0.
        QCOMPARE(night->value(TfrmUserGroups::tcKey).toString(), QStringLiteral("|3|"));
        QCOMPARE(night->value(TfrmUserGroups::tcParentKey).toString(), QStringLiteral("|2|"));
        QCOMPARE(w.node(cars, QStringLiteral("Zagreb"))->value(TfrmUserGroups::tcParentKey).toString(),
                 QStringLiteral("|-1|"));
        // Autobusi, a node with a child, starts expanded.
        QVERIFY(cars->isExpanded(w.node(cars, QStringLiteral("Autobusi"))));
        // A group that is its own parent shows at the top.
        QCOMPARE(w.node(w.tree("cxDriveTree"), QStringLiteral("Sami"))->level(), 0);

        // Focusing group 10 loads its rights. CarPriv 3 checks Add and Edit, ZonePriv 5 checks Add
        // and Delete but not Edit, and TransPriv 2 checks only Edit, so Add, Edit and Delete stand
        // for 1, 2 and 4.
        w.focus(10);
        QVERIFY(del->isEnabled());
        QVERIFY(w.box("cbCarAdd")->isChecked() && w.box("cbCarEdit")->isChecked());
        QVERIFY(w.box("cbObjDelete")->isChecked());
        QVERIFY(w.box("cbZonAdd")->isChecked() && !w.box("cbZonEdit")->isChecked() && w.box("cbZonDelete")->isChecked());
        QVERIFY(!w.box("cbRouAdd")->isChecked());
        QVERIFY(w.box("cbTranEdit")->isChecked() && !w.box("cbTranAdd")->isChecked());
        // The vehicle page has no delete box.
        QVERIFY(!w.frm.findChild<QCheckBox *>(QStringLiteral("cbCarDelete")));
        // Linked groups 1 and 2 are checked; Split, which is linked to group 20, is not.
        QVERIFY(cars->isChecked(w.node(cars, QStringLiteral("Zagreb"))));
        QVERIFY(cars->isChecked(w.node(cars, QStringLiteral("Autobusi"))));
        QVERIFY(!cars->isChecked(w.node(cars, QStringLiteral("Split"))));
        QVERIFY(w.tree("cxZonTree")->isChecked(w.node(w.tree("cxZonTree"), QStringLiteral("Luka"))));
    }

    // Pending changes are written when the focus leaves the group: a privilege writes the
    // row but no links, a tree check writes the links but not the row, nothing writes nothing.
    void focusChangeAppliesWhatChanged()
    {
        Window w;
        w.focus(10);
        // Changed behind the window: a write of group 10 would undo these.
        M4TestDB::exec(QStringLiteral("UPDATE usergroups SET UserGroupName='Drugi' WHERE UserGroupID=20"));
        w.focus(20);
        w.focus(10);
        // Group 20's name, set behind the window, survives both focus moves, so groups without
        // changes were not written.
        QCOMPARE(privs(20), QStringLiteral("Drugi,0,0,0,0,0,0"));

        // Route Edit is 2, so RoutePriv goes from 0 to 2 when the group is left.
        w.box("cbRouEdit")->setChecked(true);
        // This link is added behind the window. It is still there after the apply, which shows
        // that a privilege-only change leaves the links alone.
        M4TestDB::exec(QStringLiteral("INSERT INTO usergrouplink VALUES (10, 'R', 77)"));
        w.focus(30);
        QCOMPARE(privs(10), QStringLiteral("Dispečeri,3,7,2,5,1,2"));
        QCOMPARE(links(10), QStringLiteral("A5,C1,C2,R77"));

        // Checking a row checks its ancestors; unchecking one unchecks its subtree.
        w.focus(20);
        // Renamed behind the window, so the check at the end shows that a links-only apply does
        // not rewrite the row.
        M4TestDB::exec(QStringLiteral("UPDATE usergroups SET UserGroupName='Treći' WHERE UserGroupID=20"));
        TTreeList *cars = w.tree("cxCarTree");
        w.click(cars, QStringLiteral("Noćni"), true);
        QVERIFY(cars->isChecked(w.node(cars, QStringLiteral("Autobusi"))));
        QVERIFY(cars->isChecked(w.node(cars, QStringLiteral("Zagreb"))));
        QVERIFY(cars->isChecked(w.node(cars, QStringLiteral("Split"))));   // was linked
        w.click(cars, QStringLiteral("Autobusi"), false);
        QVERIFY(!cars->isChecked(w.node(cars, QStringLiteral("Noćni"))));
        QVERIFY(cars->isChecked(w.node(cars, QStringLiteral("Zagreb"))));
        w.focus(10);
        // Group 20 started with C4 (Split). Zagreb kept its check after Autobusi and Noćni were
        // cleared, so C1 is added: C1,C4.
        QCOMPARE(links(20), QStringLiteral("C1,C4"));
        QCOMPARE(privs(20), QStringLiteral("Treći,0,0,0,0,0,0"));
    }

    void checkAllActsOnTheVisiblePage()
    {
        Window w;
        w.focus(20);
        w.frm.findChild<QTabWidget *>(QStringLiteral("pcPriv"))->setCurrentIndex(3);   // Zones
        // Check all acted on the zone tree of the visible page: both zones, A5 and A6, are linked,
        // and the vehicle link C4 stays.
        w.frm.findChild<QPushButton *>(QStringLiteral("btnCheckAll"))->click();
        // accept applies the pending changes of the focused group.
        w.frm.accept();
        QCOMPARE(links(20), QStringLiteral("A5,A6,C4"));
    }

    void addedGroupIsNamedOnClose()
    {
        Window w;
        w.focus(10);
        // Clearing Add takes CarPriv from 3 to 2.
        w.box("cbCarAdd")->setChecked(false);
        // Adding a group first applies group 10's pending change, then adds an unnamed row and
        // focuses it.
        w.frm.findChild<QAction *>(QStringLiteral("acAddGroup"))->trigger();
        QCOMPARE(privs(10), QStringLiteral("Dispečeri,2,7,0,5,1,2"));   // applied on leaving
        QCOMPARE(w.grid->model()->recordCount(), 4);
        // The focused row is the new group, with an ID taken from the IDBase of 1000000.
        const int id = w.grid->model()->value(w.grid->focusedRecordIndex(), TfrmUserGroups::cxGroupViewUserGroupID).toInt();
        QVERIFY(id >= 1000000);
        QCOMPARE(privs(id), QStringLiteral(",0,0,0,0,0,0"));
        // Closing gives the still unnamed group a default name.
        w.frm.accept();
        QCOMPARE(privs(id), QStringLiteral("Nova grupa,0,0,0,0,0,0"));
    }

    void inPlaceRenameIsWritten()
    {
        Window w;
        w.focus(30);
        // editFocusedCell reports whether an editor opened; the editor is the grid's QLineEdit
        // child.
        QVERIFY(w.grid->editFocusedCell(TfrmUserGroups::cxGroupViewUserGroupName));
        auto *editor = w.grid->findChild<QLineEdit *>();
        QVERIFY(editor);
        // Selecting all makes the typed text replace the old name instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, "Uprava grada");
        w.focus(20);   // the edit is committed, then the group applied
        QCOMPARE(privs(30), QStringLiteral("Uprava grada,1,1,1,1,1,1"));
        // Group 20, which takes the focus, is not written.
        QCOMPARE(privs(20), QStringLiteral("Servis,0,0,0,0,0,0"));
    }

    // Deleting a group with pending changes writes them nowhere, least of all onto the
    // neighbour that takes the focus.
    void deleteDropsPendingChanges()
    {
        Window w;
        w.focus(20);
        w.box("cbCarAdd")->setChecked(true);
        w.click(w.tree("cxCarTree"), QStringLiteral("Zagreb"), true);
        // The scripted prompt answers yes to the single confirmation.
        prompt.confirmAnswers = {true};
        w.frm.findChild<QAction *>(QStringLiteral("acDeleteGroup"))->trigger();
        // The confirmation text names the group on its second line.
        QCOMPARE(prompt.texts(), QStringList{"Obrisati grupu korisnika, jeste li sigurni?\nServis"});
        QCOMPARE(v("SELECT COUNT(*) FROM usergroups WHERE UserGroupID=20"), QStringLiteral("0"));
        QCOMPARE(w.grid->model()->recordCount(), 2);
        // After the delete, a remaining group takes the focus.
        QVERIFY(w.grid->focusedRecordIndex() >= 0);
        // Closing after the delete writes the dropped changes nowhere: groups 10 and 30 keep their
        // rows and links, and group 20's links went with the group.
        w.frm.accept();
        QCOMPARE(privs(10), QStringLiteral("Dispečeri,3,7,0,5,1,2"));
        QCOMPARE(privs(30), QStringLiteral("Uprava,1,1,1,1,1,1"));
        QCOMPARE(links(10), QStringLiteral("A5,C1,C2"));
        QCOMPARE(links(30), QString());
        QCOMPARE(links(20), QString());
    }

    // When the rights of a group cannot be read, its pages stay disabled and nothing but a
    // changed name is written.
    void failedRightsReadWritesNoPrivileges()
    {
        Window w;
        {
            // The link table is away only while group 10 is focused, so the rights read fails; the
            // table is back before the name is written.
            TTableAway away(QStringLiteral("usergrouplink"));
            w.focus(10);
        }
        QVERIFY(!w.frm.findChild<QTabWidget *>(QStringLiteral("pcPriv"))->isEnabled());
        QVERIFY(w.frm.findChild<QLabel *>(QStringLiteral("lbStatus"))->text().contains(QStringLiteral("usergrouplink")));
        // The name is set through the model as an edit would set it; column 0 is the name column,
        // as the check below shows.
        w.grid->model()->setData(w.grid->model()->indexOfRecord(w.record(10), 0), QStringLiteral("Noćna smjena"));
        w.focus(30);
        // Only the name is written; the privileges and links stay as they were.
        QCOMPARE(privs(10), QStringLiteral("Noćna smjena,3,7,0,5,1,2"));
        QCOMPARE(links(10), QStringLiteral("A5,C1,C2"));
    }

    // A failed apply shows the server's error, keeps the changes pending on their group
    // and writes nothing.
    void failedApplyKeepsFocus()
    {
        Window w;
        w.focus(10);
        // Route Add is 1, so RoutePriv goes from 0 to 1 once the change is written.
        w.box("cbRouAdd")->setChecked(true);
        // Checking Split adds link C4.
        w.click(w.tree("cxCarTree"), QStringLiteral("Split"), true);
        M4TestDB::exec(QStringLiteral("CREATE TRIGGER nolinks BEFORE INSERT ON usergrouplink FOR EACH ROW "
                                      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='links refused'"));
        // The trigger makes the apply fail: the prompt shows the server's message, and the focus
        // stays on group 10.
        w.focus(20);
        QVERIFY(prompt.lastText().contains(QStringLiteral("links refused")));
        QCOMPARE(w.grid->focusedRecordIndex(), w.record(10));
        QCOMPARE(privs(10), QStringLiteral("Dispečeri,3,7,0,5,1,2"));
        QCOMPARE(links(10), QStringLiteral("A5,C1,C2"));
        M4TestDB::exec(QStringLiteral("DROP TRIGGER nolinks"));
        // With the trigger gone, accept applies the changes still pending on group 10.
        w.frm.accept();
        QCOMPARE(privs(10), QStringLiteral("Dispečeri,3,7,1,5,1,2"));
        QCOMPARE(links(10), QStringLiteral("A5,C1,C2,C4"));
    }

private:
    // Installed in init; it holds the confirm answers and records the texts shown.
    TScriptedPrompt prompt;
};

QTEST_MAIN(TestUserGroups)
#include "tst_usergroups.moc"
