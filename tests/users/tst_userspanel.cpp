// The Users tab's list: rows and groups from the database, footer, focus, double click,
// incremental search.
#include "m4testdb.h"
#include "users/vsk45UsersPanel.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {
void addUser(int id, const QString &name, const QString &isAdmin, const QString &groupID)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=%1, UserName=\"%2\", IsAdmin=%3, UserGroupID=%4")
                       .arg(id)
                       .arg(EscapeSQL(name), isAdmin, groupID));
}

// "group caption: name/privilege/group ID, ..." for every group row, in display order.
QStringList shownGroups(const TUsersPanel &p)
{
    const TGridModel *m = p.cxUsersView->model();
    QStringList out;
    for (int g = 0; g < m->rowCount(); ++g) {
        const QModelIndex group = m->index(g, 0);
        QStringList users;
        for (int r = 0; r < m->rowCount(group); ++r) {
            const int record = m->recordOf(m->index(r, 0, group));
            users << m->displayText(record, p.cxUsersViewUserName) + QLatin1Char('/')
                         + m->displayText(record, p.cxUsersViewIsAdmin) + QLatin1Char('/')
                         + m->displayText(record, p.cxUsersViewGroupID);
        }
        out << m->groupValue(group).toString() + QStringLiteral(": ") + users.join(QStringLiteral(", "));
    }
    return out;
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
        m_panel = std::make_unique<TUsersPanel>();
        m_panel->SetConnection(M4TestDB::conn());
        m_panel->resize(500, 400);
    }
    void cleanup() { m_panel.reset(); }

    void oneUserRow_data()
    {
        QTest::addColumn<QString>("isAdmin");
        QTest::addColumn<QString>("groupID");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("row");
        QTest::newRow("administrator without group") << "'Y'" << "0" << "Negrupirano" << "Pero/Administrator/0";
        QTest::newRow("group from usergroups") << "'N'" << "5" << "Dispečeri" << "Pero/Ordinary/5";
        QTest::newRow("group no longer there") << "'Y'" << "77" << "" << "Pero/Administrator/77";
        QTest::newRow("flag other than Y") << "'y'" << "6" << "Administracija" << "Pero/Ordinary/6";
        QTest::newRow("empty flag") << "''" << "6" << "Administracija" << "Pero/Ordinary/6";
        QTest::newRow("NULL flag and group") << "NULL" << "NULL" << "Negrupirano" << "Pero/Ordinary/0";
    }
    void oneUserRow()
    {
        QFETCH(QString, isAdmin);
        QFETCH(QString, groupID);
        QFETCH(QString, group);
        QFETCH(QString, row);
        addUser(1000007, QStringLiteral("Pero"), isAdmin, groupID);
        m_panel->acRefreshUsersExecute();
        QCOMPARE(shownGroups(*m_panel), QStringList{group + QStringLiteral(": ") + row});
        const TGridModel *m = m_panel->cxUsersView->model();
        QCOMPARE(m->value(0, m_panel->cxUsersViewUserID).toInt(), 1000007);
        QCOMPARE(m->value(0, m_panel->cxUsersViewIsAdmin).toBool(), row.contains(QStringLiteral("Administrator")));
        QCOMPARE(m->groupRowText(m->index(0, 0)), QStringLiteral("Group : ") + group);
    }

    void groupsOrderAndFooter()
    {
        addUser(1000001, QStringLiteral("Admin"), "'Y'", "0");
        addUser(1000002, QStringLiteral("Ivo"), "'N'", "5");
        addUser(1000003, QStringLiteral("Bez grupe"), "'N'", "77");
        addUser(1000004, QStringLiteral("Ana"), "'Y'", "5");
        addUser(1000005, QString(), "'N'", "0");
        m_panel->acRefreshUsersExecute();
        // Groups by caption (the empty one first), users by name inside them.
        QCOMPARE(shownGroups(*m_panel),
                 QStringList({": Bez grupe/Ordinary/77", "Dispečeri: Ana/Administrator/5, Ivo/Ordinary/5",
                              "Negrupirano: /Ordinary/0, Admin/Administrator/0"}));
        TGridView *g = m_panel->cxUsersView;
        for (int row = 0; row < g->model()->rowCount(); ++row)
            QVERIFY(g->isExpanded(g->model()->index(row, 0)));
        QCOMPARE(g->displayRowCount(), 3 + 5);
        QVERIFY(g->footerVisible());
        // The footer counts every user, the one without a name too.
        QCOMPARE(g->model()->footerTextForColumn(m_panel->cxUsersViewUserName), QStringLiteral("5"));
        QCOMPARE(m_panel->RecordCount(), 5);
        QCOMPARE(g->visibleColumns(), (QList<int>{m_panel->cxUsersViewUserName, m_panel->cxUsersViewIsAdmin}));

        // A refresh rebuilds every row.
        M4TestDB::exec(QStringLiteral("DELETE FROM users WHERE UserGroupID<>5"));
        m_panel->acRefreshUsersExecute();
        QCOMPARE(shownGroups(*m_panel), QStringList{"Dispečeri: Ana/Administrator/5, Ivo/Ordinary/5"});
        QCOMPARE(g->model()->footerTextForColumn(m_panel->cxUsersViewUserName), QStringLiteral("2"));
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
        QVERIFY(!m_panel->HasFocusedRecord());
        QCOMPARE(m_panel->FocusedUserID(), 0);

        QVERIFY(m_panel->FocusUser(1000002));
        QCOMPARE(spy.last().at(0).toBool(), true);
        QCOMPARE(m_panel->FocusedUserID(), 1000002);
        // A group row is no user.
        m_panel->cxUsersView->setFocusedRowIndex(0);
        QVERIFY(m_panel->cxUsersView->isGroupRowFocused());
        QCOMPARE(spy.last().at(0).toBool(), false);
        QCOMPARE(m_panel->FocusedUserID(), 0);
        QVERIFY(!m_panel->FocusUser(999));

        // A refresh keeps the focused user, also when rows before it come and go.
        QVERIFY(m_panel->FocusUser(1000002));
        addUser(1000006, QStringLiteral("Ante"), "'N'", "5");
        m_panel->acRefreshUsersExecute();
        QCOMPARE(m_panel->FocusedUserID(), 1000002);
        QCOMPARE(spy.last().at(0).toBool(), true);
        // A deleted user is not focused afterwards.
        M4TestDB::exec(QStringLiteral("DELETE FROM users WHERE UserID=1000002"));
        m_panel->acRefreshUsersExecute();
        QVERIFY(m_panel->FocusedUserID() != 1000002);
        QCOMPARE(spy.last().at(0).toBool(), m_panel->HasFocusedRecord());
    }

    void doubleClickSearchAndMenu()
    {
        addUser(1000001, QStringLiteral("Admin"), "'Y'", "0");
        addUser(1000002, QStringLiteral("Ivo"), "'N'", "5");
        addUser(1000004, QStringLiteral("Ana"), "'Y'", "5");
        QMenu menu;
        m_panel->SetContextMenu(&menu);
        QCOMPARE(m_panel->cxUsersView->contextMenu(), &menu);
        m_panel->acRefreshUsersExecute();
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        QTreeView *tv = m_panel->cxUsersView->treeView();
        QSignalSpy dbl(m_panel.get(), &TUsersPanel::recordDoubleClicked);

        // Typing a name's beginning focuses that user.
        tv->setFocus();
        QTest::keyClicks(tv, "iv");
        QCOMPARE(m_panel->FocusedUserID(), 1000002);

        const TGridModel *m = m_panel->cxUsersView->model();
        const QRect group = tv->visualRect(m->index(0, 0));
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, group.center());
        QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, group.center());
        QCOMPARE(dbl.count(), 0);

        const int record = m->recordOf(m->index(0, 0, m->index(1, 0)));   // Admin, under Negrupirano
        QVERIFY(record >= 0);
        m_panel->cxUsersView->expandAll();
        const QRect row = tv->visualRect(m->indexOfRecord(record, m_panel->cxUsersViewUserName));
        QVERIFY(row.isValid());
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(dbl.count(), 1);
        QCOMPARE(m_panel->FocusedUserID(), 1000001);
    }

private:
    std::unique_ptr<TUsersPanel> m_panel;
};

QTEST_MAIN(TestUsersPanel)
#include "tst_userspanel.moc"
