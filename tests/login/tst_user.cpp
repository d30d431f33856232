// The current user record, the password test and the user-event log.
#include "db/omxcDirQuery.h"
#include "login/omxcLogin.h"
#include "login/omxcUser.h"
#include "m4testdb.h"

#include <QtTest>

// Drives TryLogin, LoadUserRecord, LoadLoginUsers and the user-event log against the test
// database.
class TestUser : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so each starts from the same tables and
    // can reuse the same user IDs.
    void init() { M4TestDB::reset(); }

    void groupList_data();
    void groupList();

    void tryLogin_data();
    void tryLogin();
    void wrongResultLeavesRecordAlone();

    void administratorGetsAllRights();
    void ordinaryUserRightsAndFlags();
    void linksByFirstLetter();
    void userWithoutLinksHasNullLists();
    void nullColumnsReadAsEmpty();
    void nullLinkColumns();

    void loginUsers();
    void failedReadsAreReported_data();
    void failedReadsAreReported();

    void loginRowAndLogoutOfThisRunOnly();
    void connectionID();
};

void TestUser::groupList_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("expected");
    // An empty list reads as the text null, not as empty text.
    QTest::newRow("empty") << 0 << QList<int>{} << "null";
    QTest::newRow("one") << 3 << QList<int>{5} << "5";
    QTest::newRow("order kept") << 5 << QList<int>{30, 1, 20} << "30,1,20";
    // A negative number and 6 both give empty text rather than null, while 5 is still a list.
    QTest::newRow("negative number") << -1 << QList<int>{1} << "";
    QTest::newRow("past the last list") << 6 << QList<int>{1} << "";
}

void TestUser::groupList()
{
    QFETCH(int, list);
    QFETCH(QList<int>, ids);
    QFETCH(QString, expected);
    TOMXUser user;
    // Every list gets the same IDs, so the result does not depend on which list number maps to
    // which field.
    for (int i = 0; i < TOMXUser::GroupListCount; ++i)
        *user.Groups(i) = ids;
    QCOMPARE(user.GroupList(list), expected);
}

void TestUser::tryLogin_data()
{
    QTest::addColumn<QString>("storedHash");    // SQL expression for UserPassword
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("userID");
    QTest::addColumn<int>("result");
    // The server runs Old_Password and Password during the INSERT, so the stored value is in the
    // server's own format.
    QTest::newRow("old hash, right") << "Old_Password('tajna')" << "tajna" << 1000001 << int(lrAccepted);
    QTest::newRow("new hash, right") << "Password('tajna')" << "tajna" << 1000001 << int(lrAccepted);
    QTest::newRow("old hash, wrong") << "Old_Password('tajna')" << "Tajna" << 1000001 << int(lrWrongPassword);
    // A trailing blank fails against the new hash, which does not skip blanks.
    QTest::newRow("new hash, wrong") << "Password('tajna')" << "tajna " << 1000001 << int(lrWrongPassword);
    QTest::newRow("empty password") << "''" << "" << 1000001 << int(lrAccepted);
    QTest::newRow("empty stored, typed") << "''" << "x" << 1000001 << int(lrWrongPassword);
    QTest::newRow("double quote") << "Password('ab\"c')" << "ab\"c" << 1000001 << int(lrAccepted);
    // Four backslashes in C++ become two in SQL and one in the stored password, matching the
    // single backslash that is typed.
    QTest::newRow("backslash") << "Password('a\\\\b')" << "a\\b" << 1000001 << int(lrAccepted);
    // The typed text is full of quotes and SQL; it must be compared only as a password, giving a
    // wrong-password result and no log row.
    QTest::newRow("quote breaks nothing") << "Password('x')" << "\") OR 1=1 OR (\"" << 1000001
                                          << int(lrWrongPassword);
    // %2 in the typed text must not act as an arg() placeholder when the query is built.
    QTest::newRow("placeholder text") << "Password('a%2b')" << "a%2b" << 1000001 << int(lrAccepted);
    // An ID with no row gives lrNoUser even though the password is empty.
    QTest::newRow("no such user") << "''" << "" << 1000009 << int(lrNoUser);
}

void TestUser::tryLogin()
{
    QFETCH(QString, storedHash);
    QFETCH(QString, typed);
    QFETCH(int, userID);
    QFETCH(int, result);
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=1000001, UserName='Ana', IsAdmin='Y', "
                                  "UserPassword=%1").arg(storedHash));
    TOMXUser user;
    QCOMPARE(TryLogin(M4TestDB::conn(), userID, typed, QStringLiteral("Administrator"), user), result);
    // Only an accepted log-in writes a userevents row; a refused one must write none.
    const int rows = M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM userevents")).toInt();
    if (result == lrAccepted) {
        QCOMPARE(user.UserID, userID);
        QCOMPARE(user.UserName, QStringLiteral("Ana"));
        QVERIFY(user.LoginEvent.Written);
        QCOMPARE(rows, 1);
    } else {
        QCOMPARE(user.UserID, 0);
        QCOMPARE(rows, 0);
    }
}

void TestUser::wrongResultLeavesRecordAlone()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=1000001, UserName='Ana', IsAdmin='Y', "
                                  "UserPassword=Password('x')"));
    TOMXUser user;
    // Values already in the record must survive a refused log-in, so TryLogin may only fill it on
    // acceptance.
    user.UserID = 77;
    user.CarGroups = {4};
    QCOMPARE(TryLogin(M4TestDB::conn(), 1000001, QStringLiteral("y"), QString(), user), int(lrWrongPassword));
    QCOMPARE(user.UserID, 77);
    QCOMPARE(user.CarGroups, QList<int>{4});
}

void TestUser::administratorGetsAllRights()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO usergroups SET UserGroupID=5, UserGroupName='Nitko'"));
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=1000001, UserName='Ana', UserGroupID=5, "
                                  "IsAdmin='Y', UserCanCall='N'"));
    TOMXUser user;
    QCOMPARE(TryLogin(M4TestDB::conn(), 1000001, QString(), QString(), user), int(lrAccepted));
    QVERIFY(user.IsAdmin);
    QVERIFY(user.CanCall);
    QCOMPARE(user.UserGroupID, 5);
    for (quint8 p : {user.CarPriv, user.ObjectPriv, user.RoutePriv, user.ZonePriv, user.DrivePriv, user.TransPriv})
        QCOMPARE(int(p), 255);
}

void TestUser::ordinaryUserRightsAndFlags()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO usergroups SET UserGroupID=5, UserGroupName='Dispečeri', "
                                  "CarPriv=1, ObjectPriv=2, RoutePriv=3, ZonePriv=4, DrivePriv=6, TransPriv=7"));
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=1000002, UserName='Ivo', UserGroupID=5, "
                                  "IsAdmin='N', UserCanCall='Y', UserWatchAlarm='y', UserSendSMS='Y'"));
    TOMXUser user;
    QCOMPARE(TryLogin(M4TestDB::conn(), 1000002, QString(), QString(), user), int(lrAccepted));
    QVERIFY(!user.IsAdmin);
    QVERIFY(user.CanCall);
    QVERIFY(!user.WatchAlarm);    // only "Y" counts
    QVERIFY(user.SendSMS);
    QCOMPARE(QList<int>({user.CarPriv, user.ObjectPriv, user.RoutePriv, user.ZonePriv, user.DrivePriv,
                         user.TransPriv}),
             QList<int>({1, 2, 3, 4, 6, 7}));
}

void TestUser::linksByFirstLetter()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=1000002, UserName='Ivo', UserGroupID=5"));
    // Group 5 has two car links out of order, one of each other first letter, a CX, a Z and an
    // empty type, plus a car link of group 6.
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO usergrouplink (UserGroupID, LinkType, LinkID) VALUES "
        "(5,'C',30),(5,'C',10),(5,'O',11),(5,'R',12),(5,'A',13),(5,'D',14),(5,'T',15),"
        "(5,'CX',20),(5,'Z',16),(5,'',17),(6,'C',18)"));
    TOMXUser user;
    QCOMPARE(TryLogin(M4TestDB::conn(), 1000002, QString(), QString(), user), int(lrAccepted));
    // Sorted ascending, and CX counts as a car because only the first letter is looked at; group
    // 6's 18 is not the user's and is left out.
    QCOMPARE(user.GroupList(TOMXUser::glCars), QStringLiteral("10,20,30"));
    QCOMPARE(user.GroupList(TOMXUser::glObjects), QStringLiteral("11"));
    QCOMPARE(user.GroupList(TOMXUser::glRoutes), QStringLiteral("12"));
    // Zones come from type A; the Z and empty-type links reach none of the six lists.
    QCOMPARE(user.GroupList(TOMXUser::glZones), QStringLiteral("13"));
    QCOMPARE(user.GroupList(TOMXUser::glDrivers), QStringLiteral("14"));
    QCOMPARE(user.GroupList(TOMXUser::glTransmitters), QStringLiteral("15"));
}

void TestUser::userWithoutLinksHasNullLists()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=1000002, UserName='Ivo', UserGroupID=0"));
    M4TestDB::exec(QStringLiteral("INSERT INTO usergrouplink SET UserGroupID=6, LinkType='C', LinkID=1"));
    TOMXUser user;
    user.CarGroups = {99};     // left over from an earlier log-in
    QCOMPARE(TryLogin(M4TestDB::conn(), 1000002, QString(), QString(), user), int(lrAccepted));
    // Every list is reset on log-in, so a record reused from before keeps no old links, and group
    // 6's link is not the user's.
    for (int i = 0; i < TOMXUser::GroupListCount; ++i)
        QCOMPARE(user.GroupList(i), QStringLiteral("null"));
}

void TestUser::nullColumnsReadAsEmpty()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO usergroups SET UserGroupID=5, UserGroupName=NULL, CarPriv=NULL, "
                                  "ObjectPriv=NULL, RoutePriv=NULL, ZonePriv=NULL, DrivePriv=NULL, TransPriv=NULL"));
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=1000002, UserName=NULL, UserGroupID=5, "
                                  "UserPassword=NULL, IsAdmin=NULL, UserCanCall=NULL, UserWatchAlarm=NULL, "
                                  "UserSendSMS=NULL"));
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=1000003, UserName='Ivo', UserGroupID=NULL"));
    M4TestDB::exec(QStringLiteral("INSERT INTO usergrouplink (UserGroupID, LinkType, LinkID) VALUES "
                                  "(0,'C',40),(5,'C',41)"));
    TOMXUser user;
    // The error text must be cleared on success, not left as it was.
    QString error = QStringLiteral("left over");
    QCOMPARE(TryLogin(M4TestDB::conn(), 1000002, QString(), QString(), user, &error), int(lrAccepted));
    QVERIFY(error.isEmpty());
    QCOMPARE(user.UserName, QString());
    QCOMPARE(user.UserGroupID, 5);
    // NULL flags read as false and NULL rights as 0.
    QVERIFY(!user.IsAdmin && !user.CanCall && !user.WatchAlarm && !user.SendSMS);
    for (quint8 p : {user.CarPriv, user.ObjectPriv, user.RoutePriv, user.ZonePriv, user.DrivePriv, user.TransPriv})
        QCOMPARE(int(p), 0);
    // Only group 5's link, not group 0's.
    QCOMPARE(user.GroupList(TOMXUser::glCars), QStringLiteral("41"));

    // No group is group 0.
    TOMXUser ivo;
    // A NULL group ID reads as 0, and the user then gets group 0's links.
    QVERIFY(LoadUserRecord(M4TestDB::conn(), 1000003, ivo));
    QCOMPARE(ivo.UserName, QStringLiteral("Ivo"));
    QCOMPARE(ivo.UserGroupID, 0);
    QCOMPARE(ivo.GroupList(TOMXUser::glCars), QStringLiteral("40"));
}

void TestUser::nullLinkColumns()
{
    // Other programs' tables may allow NULL where ours do not.
    M4TestDB::exec(QStringLiteral("ALTER TABLE usergrouplink MODIFY UserGroupID INT NULL, "
                                  "MODIFY LinkType VARCHAR(8) NULL, MODIFY LinkID INT NULL"));
    // The destructor deletes the links and restores the NOT NULL columns even when a check returns
    // early, so later tests see the usual table.
    struct TRestore {
        ~TRestore()
        {
            ExecuteSQL(M4TestDB::conn(), QStringLiteral("DELETE FROM usergrouplink"));
            ExecuteSQL(M4TestDB::conn(),
                       QStringLiteral("ALTER TABLE usergrouplink MODIFY UserGroupID INT NOT NULL DEFAULT 0, "
                                      "MODIFY LinkType VARCHAR(8) NOT NULL DEFAULT '', "
                                      "MODIFY LinkID INT NOT NULL DEFAULT 0"));
        }
    } restore;
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=1000002, UserName='Ivo', UserGroupID=5"));
    M4TestDB::exec(QStringLiteral("INSERT INTO usergrouplink (UserGroupID, LinkType, LinkID) VALUES "
                                  "(5,NULL,7),(NULL,'C',8),(5,'D',9),(5,'C',NULL),(5,'C',3)"));
    TOMXUser user;
    QVERIFY(LoadUserRecord(M4TestDB::conn(), 1000002, user));
    // A link without a type is skipped, one without a group belongs to none, one without
    // an ID counts as 0.
    QCOMPARE(user.GroupList(TOMXUser::glCars), QStringLiteral("0,3"));
    QCOMPARE(user.GroupList(TOMXUser::glDrivers), QStringLiteral("9"));
    // The link with a NULL type and ID 7 reaches none of these lists.
    for (int list : {TOMXUser::glObjects, TOMXUser::glRoutes, TOMXUser::glZones, TOMXUser::glTransmitters})
        QCOMPARE(user.GroupList(list), QStringLiteral("null"));
}

void TestUser::loginUsers()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO users (UserID, UserName) VALUES "
                                  "(1000003, 'Zoran'), (1000001, 'ana'), (1000002, 'Marko'), (1000004, NULL)"));
    const TLoginUsers users = LoadLoginUsers(M4TestDB::conn());
    QVERIFY(users.Ok);
    QVERIFY(users.ErrorText.isEmpty());
    // The NULL name reads as empty text and comes first; ana before Marko shows that upper and
    // lower case sort together.
    const QList<TLoginUserRow> expected{{1000004, ""}, {1000001, "ana"}, {1000002, "Marko"}, {1000003, "Zoran"}};
    QCOMPARE(users.Rows, expected);
}

void TestUser::failedReadsAreReported_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("carGroups");
    // Without the users table the password cannot even be found, so the result is lrNoUser.
    QTest::newRow("password") << "users" << "password" << int(lrNoUser) << "" << "";
    // Without usergroups the user read fails as a whole, name and links included, yet the log-in
    // is still accepted.
    QTest::newRow("user's group") << "usergroups" << "user" << int(lrAccepted) << "" << "null";
    // Without only the link table, the name and admin flag are read and the car list stays null.
    QTest::newRow("group links") << "usergrouplink" << "group links" << int(lrAccepted) << "Ivo" << "null";
}

void TestUser::failedReadsAreReported()
{
    QFETCH(QString, table);
    QFETCH(QString, logged);
    QFETCH(int, result);
    QFETCH(QString, userName);
    QFETCH(QString, carGroups);
    M4TestDB::exec(QStringLiteral("INSERT INTO usergroups SET UserGroupID=5, UserGroupName='Dispečeri'"));
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=1000002, UserName='Ivo', UserGroupID=5, IsAdmin='Y'"));
    M4TestDB::exec(QStringLiteral("INSERT INTO usergrouplink SET UserGroupID=5, LinkType='C', LinkID=4"));
    TOMXUser user;
    QString error;
    {
        // The table is missing only inside this block; the checks on the record come after the
        // block's scope ends.
        TTableAway away(table);
        // Each failed read must log a warning naming the part and the table, and
        // QTest::ignoreMessage fails the test if that warning never appears.
        const QRegularExpression message(QStringLiteral("^%1 not read: .*%2").arg(logged, table));
        QTest::ignoreMessage(QtWarningMsg, message);
        QCOMPARE(TryLogin(M4TestDB::conn(), 1000002, QString(), QString(), user, &error), result);
        // The error text carries the server's message about the missing table.
        QVERIFY2(error.contains(table + QStringLiteral("' doesn't exist")), qPrintable(error));
        if (table == QLatin1String("users")) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^users not read: ")));
            // LoadLoginUsers reads the same table and must report the same error text, with no
            // rows.
            const TLoginUsers users = LoadLoginUsers(M4TestDB::conn());
            QVERIFY(!users.Ok);
            QVERIFY(users.Rows.isEmpty());
            QCOMPARE(users.ErrorText, error);
        }
    }
    if (result != lrAccepted) {
        QCOMPARE(user.UserID, 0);
        return;
    }
    // What could not be read keeps its initial value; the log-in is still logged.
    QCOMPARE(user.UserID, 1000002);
    QCOMPARE(user.UserName, userName);
    // The admin flag is read only when the user row is, and the expected name shows whether it
    // was.
    QCOMPARE(user.IsAdmin, !userName.isEmpty());
    QCOMPARE(user.GroupList(TOMXUser::glCars), carGroups);
    QVERIFY(user.LoginEvent.Written);
}

void TestUser::loginRowAndLogoutOfThisRunOnly()
{
    TZConnection *c = M4TestDB::conn();
    const int cid = GetConnectionID(c);
    // Rows of earlier runs that happened to get the same connection number.
    M4TestDB::exec(QStringLiteral("INSERT INTO userevents SET UserID=1000001, ConnectionID=%1, "
                                  "UserLogin='2020-01-01 10:00:00', UserLogout='2020-01-01 10:00:00'")
                       .arg(cid));
    M4TestDB::exec(QStringLiteral("INSERT INTO userevents SET UserID=1000002, ConnectionID=%1, "
                                  "UserLogin='2020-01-02 10:00:00', UserLogout='2020-01-02 11:00:00'")
                       .arg(cid));
    // The new row has this connection's number, as do both old rows, so only the log-in time tells
    // them apart.
    const TUserEventRow row = LogUserLogin(c, QStringLiteral("Administrator"), 1000001);
    QVERIFY(row.Written);
    QCOMPARE(row.ConnectionID, cid);

    TOMXDirQuery q(c);
    // The log-in time identifies the new row and is matched as text.
    q.SQL = QStringLiteral("SELECT * FROM userevents WHERE UserLogin=\"%1\"").arg(row.Login);
    q.Open();
    QCOMPARE(q.RecordCount, 1);
    // Until log-out, UserLogout holds the same value as UserLogin.
    QCOMPARE(q.FieldByName(QStringLiteral("UserLogout")), q.FieldByName(QStringLiteral("UserLogin")));
    QCOMPARE(q.FieldAsInt(QStringLiteral("ConnectionID")), cid);
    QCOMPARE(q.FieldAsInt(QStringLiteral("UserID")), 1000001);
    const QString app = q.FieldByName(QStringLiteral("UserApplication"));
    // The application text starts with the program name passed to LogUserLogin and ends with "
    // [Hrv]".
    QVERIFY2(app.startsWith(QStringLiteral("Administrator ")) && app.endsWith(QStringLiteral(" [Hrv]")),
             qPrintable(app));
    QVERIFY(q.FieldByName(QStringLiteral("UserHost")).startsWith(ComputerName()));
    q.Close();

    // Make the log-out visibly different from the log-in, then log out.
    M4TestDB::exec(QStringLiteral("UPDATE userevents SET UserLogout='2000-01-01 00:00:00' WHERE UserLogin=\"%1\"")
                       .arg(row.Login));
    // LogUserLogout must choose its row by log-in time, not by connection number, which the old
    // rows share.
    LogUserLogout(c, row);
    // At least the log-in time, so the earlier value set just above has been replaced.
    QVERIFY(M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin=\"%1\"").arg(row.Login))
            >= row.Login);
    // Both old rows with the same connection number keep their log-out times.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin='2020-01-01 10:00:00'")),
             QStringLiteral("2020-01-01 10:00:00"));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin='2020-01-02 10:00:00'")),
             QStringLiteral("2020-01-02 11:00:00"));

    // A log-in that wrote nothing logs nothing out.
    M4TestDB::exec(QStringLiteral("UPDATE userevents SET UserLogout='2000-01-01 00:00:00'"));
    // A default-constructed row must update no row at all.
    LogUserLogout(c, TUserEventRow());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM userevents WHERE UserLogout<>'2000-01-01 00:00:00'")),
             QStringLiteral("0"));
}

void TestUser::connectionID()
{
    const int id = GetConnectionID(M4TestDB::conn());
    QVERIFY(id > 0);
    // Matches the server's own CONNECTION_ID().
    QCOMPARE(QString::number(id), M4TestDB::value(QStringLiteral("SELECT CONNECTION_ID()")));
    auto other = M4TestDB::newConnection();
    // A second connection gets a number of its own.
    QVERIFY(GetConnectionID(other.get()) != id);
    TZConnection closed;
    // A connection that was never opened gives 0 rather than an error.
    QCOMPARE(GetConnectionID(&closed), 0);
}

QTEST_GUILESS_MAIN(TestUser)
#include "tst_user.moc"
