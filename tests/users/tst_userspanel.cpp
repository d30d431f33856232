// The Users tab's list: groups and rows as shown, footer, focus, double click,
// incremental search, and a refresh that fails.
#include "m4testdb.h"
#include "users/vsk45UsersPanel.h"

#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {
void addUser(int id, const QString &name, const QString &isAdmin, const QString &groupID)
{
    // Unlike the user list test, the name here is plain text, escaped with EscapeSQL inside double
    // quotes; isAdmin and groupID are still SQL. A null QString gives an empty name.
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=%1, UserName=\"%2\", IsAdmin=%3, UserGroupID=%4")
                       .arg(id)
                       .arg(EscapeSQL(name), isAdmin, groupID));
}

} // namespace

class TestUsersPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init()
    {
        M4TestDB::reset();
        M4TestDB::exec(QStringLiteral("INSERT INTO usergroups (UserGroupID, UserGroupName) VALUES "
                                      "(5, 'Dispečeri'), (6, 'Administracija')"));
        // A new panel is made for each test and destroyed in cleanup, so no focus or error text
        // carries over.
        m_panel = std::make_unique<TUsersPanel>();
        m_panel->setConnection(M4TestDB::conn());
        m_panel->resize(500, 400);
        // Both controls are found by object name; the check below fails if either is missing.
        m_grid = m_panel->findChild<TGridView *>(QStringLiteral("cxUsersView"));
        m_status = m_panel->findChild<QLabel *>(QStringLiteral("lbUsersStatus"));
        QVERIFY(m_grid && m_status);
    }
    void cleanup() { m_panel.reset(); }

    void controlsHaveNames()
    {
        QCOMPARE(m_panel->objectName(), QStringLiteral("pnUsers"));
        QCOMPARE(m_grid->accessibleName(), QStringLiteral("Users"));
        QVERIFY(!m_status->accessibleName().isEmpty());
        // The status label stays hidden until a refresh fails.
        QVERIFY(m_status->isHidden());
        QCOMPARE(m_grid->model()->column(TUsersPanel::cxUsersViewUserName).name, QStringLiteral("cxUsersViewUserName"));
        QCOMPARE(m_grid->model()->column(TUsersPanel::cxUsersViewGroupID).name, QStringLiteral("cxUsersViewGroupID"));
    }

    void groupsOrderAndFooter()
    {
        addUser(1000001, QStringLiteral("Admin"), "'Y'", "0");
        addUser(1000002, QStringLiteral("Ivo"), "'N'", "5");
        // Group 77 has no row in usergroups, so its caption is empty.
        addUser(1000003, QStringLiteral("Bez grupe"), "'N'", "77");
        addUser(1000004, QStringLiteral("Ana"), "'Y'", "5");
        addUser(1000005, QString(), "'N'", "0");
        m_panel->acRefreshUsersExecute();
        // Groups by caption (the empty one first), users by name inside them.
        QCOMPARE(shownGroups(),
                 QStringList({": Bez grupe/Ordinary/77", "Dispečeri: Ana/Administrator/5, Ivo/Ordinary/5",
                              "Negrupirano: /Ordinary/0, Admin/Administrator/0"}));
        const TGridModel *m = m_grid->model();
        // The third group row holds the ungrouped users. Its child 1 is Admin, because the empty
        // name sorts before it.
        QCOMPARE(m->groupRowText(m->index(2, 0)), QStringLiteral("Group : Negrupirano"));
        const int admin = m->recordOf(m->index(1, 0, m->index(2, 0)));
        QCOMPARE(m->value(admin, TUsersPanel::cxUsersViewUserID).toInt(), 1000001);
        QCOMPARE(m->value(admin, TUsersPanel::cxUsersViewIsAdmin).toBool(), true);
        // userIDOfRecord returns the same UserID as the model column.
        QCOMPARE(m_panel->userIDOfRecord(admin), 1000001);
        for (int row = 0; row < m->rowCount(); ++row)
            QVERIFY(m_grid->isExpanded(m->index(row, 0)));
        // Three group rows plus five users, with every group expanded.
        QCOMPARE(m_grid->displayRowCount(), 3 + 5);
        QVERIFY(m_grid->footerVisible());
        // The footer counts every user, the one without a name too.
        QCOMPARE(m->footerTextForColumn(TUsersPanel::cxUsersViewUserName), QStringLiteral("5"));
        QCOMPARE(m_panel->recordCount(), 5);
        // Only the name and admin columns are visible; the IDs stay in the model.
        QCOMPARE(m_grid->visibleColumns(),
                 (QList<int>{TUsersPanel::cxUsersViewUserName, TUsersPanel::cxUsersViewIsAdmin}));

        // A refresh rebuilds every row.
        M4TestDB::exec(QStringLiteral("DELETE FROM users WHERE UserGroupID<>5"));
        m_panel->acRefreshUsersExecute();
        // Removing every user outside group 5 removes their group rows as well.
        QCOMPARE(shownGroups(), QStringList{"Dispečeri: Ana/Administrator/5, Ivo/Ordinary/5"});
        QCOMPARE(m->footerTextForColumn(TUsersPanel::cxUsersViewUserName), QStringLiteral("2"));
    }

    void failedRefreshKeepsTheListAndSaysWhy()
    {
        addUser(1000001, QStringLiteral("Admin"), "'Y'", "0");
        addUser(1000002, QStringLiteral("Ivo"), "'N'", "5");
        m_panel->acRefreshUsersExecute();
        QVERIFY(m_panel->focusUser(1000002));
        QSignalSpy spy(m_panel.get(), &TUsersPanel::focusedRecordChanged);
        {
            // With usergroups away the read fails; the warning is expected.
            TTableAway away(QStringLiteral("usergroups"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^users not read: ")));
            m_panel->acRefreshUsersExecute();
        }
        // The rows, the focused user and a focusedRecordChanged of true are kept from the last
        // good read.
        QCOMPARE(shownGroups(), QStringList({"Dispečeri: Ivo/Ordinary/5", "Negrupirano: Admin/Administrator/0"}));
        QCOMPARE(m_panel->focusedUserID(), 1000002);
        QCOMPARE(spy.last().at(0).toBool(), true);
        QVERIFY(!m_status->isHidden());
        QVERIFY2(m_status->text().contains(QStringLiteral("usergroups' doesn't exist")), qPrintable(m_status->text()));
        // The label shows the same text that refreshError returns.
        QVERIFY(m_status->text().contains(m_panel->refreshError()));
        QVERIFY(!m_panel->refreshError().isEmpty());

        // The next refresh that succeeds shows the rows again and drops the message.
        addUser(1000003, QStringLiteral("Ana"), "'N'", "5");
        m_panel->acRefreshUsersExecute();
        QCOMPARE(m_panel->recordCount(), 3);
        QVERIFY(m_status->isHidden());
        QVERIFY(m_panel->refreshError().isEmpty());
    }

    void focusFollowsUserRows()
    {
        addUser(1000001, QStringLiteral("Admin"), "'Y'", "0");
        addUser(1000002, QStringLiteral("Ivo"), "'N'", "5");
        addUser(1000004, QStringLiteral("Ana"), "'Y'", "5");
        QSignalSpy spy(m_panel.get(), &TUsersPanel::focusedRecordChanged);
        m_panel->acRefreshUsersExecute();
        // The first fill focuses nothing.
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toBool(), false);
        QVERIFY(!m_panel->hasFocusedRecord());
        QCOMPARE(m_panel->focusedUserID(), 0);

        // focusUser returns whether the user was found and focused.
        QVERIFY(m_panel->focusUser(1000002));
        QCOMPARE(spy.last().at(0).toBool(), true);
        QCOMPARE(m_panel->focusedUserID(), 1000002);
        // A group row is no user.
        m_grid->setFocusedRowIndex(0);
        QVERIFY(m_grid->isGroupRowFocused());
        QCOMPARE(spy.last().at(0).toBool(), false);
        QCOMPARE(m_panel->focusedUserID(), 0);
        // An unknown ID focuses nothing and returns false.
        QVERIFY(!m_panel->focusUser(999));

        // A refresh keeps the focused user, also when rows before it come and go.
        QVERIFY(m_panel->focusUser(1000002));
        // Ante sorts between Ana and Ivo, so Ivo's row moves; the focus follows the ID, not the
        // row position.
        addUser(1000006, QStringLiteral("Ante"), "'N'", "5");
        m_panel->acRefreshUsersExecute();
        QCOMPARE(m_panel->focusedUserID(), 1000002);
        QCOMPARE(spy.last().at(0).toBool(), true);
        // A deleted user is not focused afterwards.
        M4TestDB::exec(QStringLiteral("DELETE FROM users WHERE UserID=1000002"));
        m_panel->acRefreshUsersExecute();
        QVERIFY(m_panel->focusedUserID() != 1000002);
        // Whatever row takes the focus, the signal's last value matches hasFocusedRecord.
        QCOMPARE(spy.last().at(0).toBool(), m_panel->hasFocusedRecord());
    }

    void doubleClickSearchAndMenu()
    {
        addUser(1000001, QStringLiteral("Admin"), "'Y'", "0");
        addUser(1000002, QStringLiteral("Ivo"), "'N'", "5");
        addUser(1000004, QStringLiteral("Ana"), "'Y'", "5");
        QMenu menu;
        m_panel->setContextMenu(&menu);
        // The menu is handed on to the grid.
        QCOMPARE(m_grid->contextMenu(), &menu);
        m_panel->acRefreshUsersExecute();
        m_panel->show();
        // The panel is shown and exposed, so visualRect and mouse events reach real rows.
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        QTreeView *tv = m_grid->treeView();
        QSignalSpy dbl(m_panel.get(), &TUsersPanel::recordDoubleClicked);

        // Typing a name's beginning focuses that user.
        tv->setFocus();
        // Lowercase "iv" still finds Ivo.
        QTest::keyClicks(tv, "iv");
        QCOMPARE(m_panel->focusedUserID(), 1000002);

        const TGridModel *m = m_grid->model();
        const QRect group = tv->visualRect(m->index(0, 0));
        // Row 0 is a group row; a double click on it emits no recordDoubleClicked.
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, group.center());
        QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, group.center());
        QCOMPARE(dbl.count(), 0);

        const int record = m->recordOf(m->index(0, 0, m->index(1, 0)));   // Admin, under Negrupirano
        QVERIFY(record >= 0);
        // Expanding everything gives the Admin row a valid rect, whatever the clicks on the group
        // did.
        m_grid->expandAll();
        const QRect row = tv->visualRect(m->indexOfRecord(record, TUsersPanel::cxUsersViewUserName));
        QVERIFY(row.isValid());
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, row.center());
        // Clicking a user row focuses it, and the double click emits the signal once.
        QCOMPARE(dbl.count(), 1);
        QCOMPARE(m_panel->focusedUserID(), 1000001);
    }

private:
    // "group caption: name/privilege/group ID, ..." for every group row, in display order.
    QStringList shownGroups() const
    {
        // groupValue gives the caption and recordOf maps each child row to its record. Display
        // texts are compared, so the test sees what the list shows, e.g. Administrator or
        // Ordinary.
        const TGridModel *m = m_grid->model();
        QStringList out;
        for (int g = 0; g < m->rowCount(); ++g) {
            const QModelIndex group = m->index(g, 0);
            QStringList users;
            for (int r = 0; r < m->rowCount(group); ++r) {
                const int record = m->recordOf(m->index(r, 0, group));
                users << m->displayText(record, TUsersPanel::cxUsersViewUserName) + QLatin1Char('/')
                             + m->displayText(record, TUsersPanel::cxUsersViewIsAdmin) + QLatin1Char('/')
                             + m->displayText(record, TUsersPanel::cxUsersViewGroupID);
            }
            out << m->groupValue(group).toString() + QStringLiteral(": ") + users.join(QStringLiteral(", "));
        }
        return out;
    }

    // Rebuilt in every init.
    std::unique_ptr<TUsersPanel> m_panel;
    // Owned by the panel and looked up in init.
    TGridView *m_grid = nullptr;
    QLabel *m_status = nullptr;
};

QTEST_MAIN(TestUsersPanel)
#include "tst_userspanel.moc"
