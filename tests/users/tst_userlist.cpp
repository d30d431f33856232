// The rows of the Users tab as read from the database, and a read that fails.
#include "m4testdb.h"
#include "users/omxcUserList.h"

#include <QRegularExpression>
#include <QTest>

namespace {
// name, isAdmin and groupID are SQL expressions pasted in as they are, so a row can pass quoted
// text or NULL. The multi-argument arg fills %2 to %4 in one pass, so a % inside a value is not
// read as a marker.
void addUser(int id, const QString &name, const QString &isAdmin, const QString &groupID)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=%1, UserName=%2, IsAdmin=%3, UserGroupID=%4")
                       .arg(id)
                       .arg(name, isAdmin, groupID));
}

} // namespace

class TestUserList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init()
    {
        // Each test starts from an empty users table and three groups, one of which has ID 0.
        M4TestDB::reset();
        M4TestDB::exec(QStringLiteral("INSERT INTO usergroups (UserGroupID, UserGroupName) VALUES "
                                      "(5, 'Dispečeri'), (6, 'Administracija'), (0, 'Nulta')"));
    }

    void oneUser_data()
    {
        QTest::addColumn<QString>("name");      // SQL values
        QTest::addColumn<QString>("isAdmin");
        QTest::addColumn<QString>("groupID");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("groupName");
        // Group 0 is shown as Negrupirano, although usergroups has a row 0 with another name.
        QTest::newRow("administrator without group") << "'Pero'" << "'Y'" << "0" << "Pero" << true << 0
                                                     << "Negrupirano";
        QTest::newRow("group from usergroups") << "'Pero'" << "'N'" << "5" << "Pero" << false << 5 << "Dispečeri";
        // A group ID missing from usergroups keeps its number and gets an empty name.
        QTest::newRow("group no longer there") << "'Pero'" << "'Y'" << "77" << "Pero" << true << 77 << "";
        // An exact 'Y' marks an administrator; 'y' and '' do not.
        QTest::newRow("flag other than Y") << "'Pero'" << "'y'" << "6" << "Pero" << false << 6 << "Administracija";
        QTest::newRow("empty flag") << "'Pero'" << "''" << "6" << "Pero" << false << 6 << "Administracija";
        // A NULL group reads as 0 and a NULL name as an empty string.
        QTest::newRow("NULL flag and group") << "'Pero'" << "NULL" << "NULL" << "Pero" << false << 0
                                             << "Negrupirano";
        QTest::newRow("NULL name") << "NULL" << "'N'" << "5" << "" << false << 5 << "Dispečeri";
    }
    void oneUser()
    {
        QFETCH(QString, name);
        QFETCH(QString, isAdmin);
        QFETCH(QString, groupID);
        QFETCH(QString, userName);
        QFETCH(bool, admin);
        QFETCH(int, group);
        QFETCH(QString, groupName);
        addUser(1000007, name, isAdmin, groupID);
        const TUserList list = LoadUserList(M4TestDB::conn());
        QVERIFY(list.Ok);
        QVERIFY(list.ErrorText.isEmpty());
        QCOMPARE(list.Rows.size(), 1);
        const TUserListRow &r = list.Rows.first();
        QCOMPARE(r.UserID, 1000007);
        QCOMPARE(r.UserName, userName);
        QCOMPARE(r.IsAdmin, admin);
        QCOMPARE(r.UserGroupID, group);
        QCOMPARE(r.GroupName, groupName);
    }

    void orderedByName()
    {
        addUser(1000002, "'Ivo'", "'N'", "5");
        addUser(1000001, "'Admin'", "'Y'", "0");
        addUser(1000005, "''", "'N'", "0");
        addUser(1000004, "'Ana'", "'Y'", "5");
        const TUserList list = LoadUserList(M4TestDB::conn());
        QVERIFY(list.Ok);
        QList<int> ids;
        for (const TUserListRow &r : list.Rows)
            ids << r.UserID;
        // Rows are sorted by name with the empty name first; the IDs show the order is not by
        // UserID.
        QCOMPARE(ids, (QList<int>{1000005, 1000001, 1000004, 1000002}));
    }

    void failedReadIsReported()
    {
        addUser(1000001, "'Admin'", "'Y'", "0");
        {
            TTableAway away(QStringLiteral("users"));
            // ignoreMessage also fails the test if the warning is never logged.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^users not read: .*users")));
            const TUserList list = LoadUserList(M4TestDB::conn());
            QVERIFY(!list.Ok);
            QVERIFY(list.Rows.isEmpty());
            // ErrorText carries the server's own message.
            QVERIFY2(list.ErrorText.contains(QStringLiteral("doesn't exist")), qPrintable(list.ErrorText));
        }
        // Without a connection nothing is read either, and that is said.
        TZConnection closed;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^users not read: ")));
        // A default-constructed TZConnection, never opened, still gives Ok false and a non-empty
        // ErrorText.
        const TUserList none = LoadUserList(&closed);
        QVERIFY(!none.Ok);
        QVERIFY(!none.ErrorText.isEmpty());
        // A later read on the real connection succeeds again.
        QVERIFY(LoadUserList(M4TestDB::conn()).Ok);
    }
};

QTEST_GUILESS_MAIN(TestUserList)
#include "tst_userlist.moc"
