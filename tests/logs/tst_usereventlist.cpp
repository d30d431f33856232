// The rows of the user-events window as read from the database: the period, the order,
// runs without a log-out, and a read that fails.
#include "logs/omxcUserEvents.h"
#include "m4testdb.h"

#include <QRegularExpression>
#include <QTest>

namespace {
// Builds the SQL date-time text for the given parts; an omitted time means midnight.
QString sqlDT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return DateTimeToSQL(TDateTime::fromParts(y, mo, d, h, mi, s));
}

// logout is an SQL value (NULL, a quoted text).
void addEvent(int user, int connection, const QString &login, const QString &logout, const QString &app = "Admin",
              const QString &host = "ws1")
{
    // Zero dates only go in without the server's strict date checks, as older programs wrote them.
    M4TestDB::exec(QStringLiteral("SET STATEMENT sql_mode='' FOR INSERT INTO userevents SET UserID=%1, "
                                  "ConnectionID=%2, UserLogin=\"%3\", UserLogout=%4, UserApplication=\"%5\", "
                                  "UserHost=\"%6\"")
                       .arg(user)
                       .arg(connection)
                       .arg(login, logout, app, host));
}


// The one day used as both start and end of the period in every test.
const TDateTime Day = TDateTime::fromDate(2024, 5, 14);
} // namespace

// Each test starts from a reset database, writes rows with addEvent and checks what
// LoadUserEventList returns for Day.
class TestUserEventList : public QObject {
    Q_OBJECT
private slots:
    // Opens the shared test connection once, before any test runs.
    void initTestCase() { M4TestDB::conn(); }
    // Resets the database before each test, so rows from one test never reach the next.
    void init() { M4TestDB::reset(); }

    void oneDayPeriodIncludesMidnightExcludesNextMidnight()
    {
        // 23:59:59 on the 13th falls before the period; the two rows on the 14th are inside it.
        addEvent(5, 11, sqlDT(2024, 5, 13, 23, 59, 59), "NULL");
        addEvent(5, 12, sqlDT(2024, 5, 14, 0, 0, 0), "NULL");
        addEvent(5, 13, sqlDT(2024, 5, 14, 23, 59, 59), "NULL");
        // Midnight of the 15th equals the exclusive upper bound, so this row is left out.
        addEvent(5, 14, sqlDT(2024, 5, 15, 0, 0, 0), "NULL");
        const TUserEventList list = LoadUserEventList(M4TestDB::conn(), Day, Day);
        QVERIFY(list.Ok);
        QList<int> ids;
        for (const TUserEventListRow &r : list.Rows)
            ids << r.ConnectionID;
        QCOMPARE(ids, (QList<int>{13, 12}));     // newest first
    }

    void byUserNewestFirst()
    {
        // User 3 gets no users row, so its event has no matching name.
        M4TestDB::exec(QStringLiteral("INSERT INTO users (UserID, UserName) VALUES (1, 'marko'), (2, 'ana')"));
        addEvent(2, 20, sqlDT(2024, 5, 14, 7), "NULL");
        addEvent(1, 10, sqlDT(2024, 5, 14, 8), "NULL");
        addEvent(1, 11, sqlDT(2024, 5, 14, 10), "NULL");
        addEvent(3, 30, sqlDT(2024, 5, 14, 9), "NULL", "Dispatcher 4.1 [Hrv]", "ws2 [10.0.0.2]");
        const TUserEventList list = LoadUserEventList(M4TestDB::conn(), Day, Day);
        QVERIFY(list.Ok);
        QStringList rows;
        for (const TUserEventListRow &r : list.Rows)
            rows << QStringLiteral("%1 %2 %3").arg(r.UserID).arg(r.UserName).arg(r.ConnectionID);
        // Rows are ordered by user ID, and within a user by the newest log-in. The missing name
        // leaves an empty field between the two spaces of "3  30".
        QCOMPARE(rows, (QStringList{"1 marko 11", "1 marko 10", "2 ana 20", "3  30"}));
        // A user who is gone keeps the row without a name.
        const TUserEventListRow &gone = list.Rows.last();
        QCOMPARE(gone.Login, TDateTime::fromParts(2024, 5, 14, 9, 0, 0));
        QCOMPARE(gone.Application, QStringLiteral("Dispatcher 4.1 [Hrv]"));
        QCOMPARE(gone.Host, QStringLiteral("ws2 [10.0.0.2]"));
    }

    void logout_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("hasLogout");
        QTest::addColumn<int>("seconds");         // duration
        // 10:01:30 minus the 09:00:00 log-in is 3690 s.
        QTest::newRow("normal") << "\"2024-05-14 10:01:30\"" << true << 3690;
        // From 09:00 on the 14th to 08:00 on the 15th is 23 h, which is 86400 − 3600 s.
        QTest::newRow("next day") << "\"2024-05-15 08:00:00\"" << true << 86400 - 3600;
        // A log-out equal to the log-in still counts as a log-out, with a duration of zero.
        QTest::newRow("equal to the log-in") << "\"2024-05-14 09:00:00\"" << true << 0;
        QTest::newRow("NULL") << "NULL" << false << 0;
        // Like NULL, these stored values give a row without a log-out and without a duration.
        QTest::newRow("zero date") << "\"0000-00-00 00:00:00\"" << false << 0;
        QTest::newRow("zero date without time") << "\"0000-00-00\"" << false << 0;
        QTest::newRow("day 0") << "\"1899-12-30 00:00:00\"" << false << 0;
    }
    void logout()
    {
        QFETCH(QString, stored);
        QFETCH(bool, hasLogout);
        QFETCH(int, seconds);
        addEvent(1, 10, sqlDT(2024, 5, 14, 9), stored);
        const TUserEventList list = LoadUserEventList(M4TestDB::conn(), Day, Day);
        QVERIFY(list.Ok);
        QCOMPARE(list.Rows.size(), 1);
        const TUserEventListRow &r = list.Rows.first();
        QCOMPARE(r.Login, TDateTime::fromParts(2024, 5, 14, 9, 0, 0));
        QCOMPARE(r.Logout.has_value(), hasLogout);
        QCOMPARE(r.durationDays().has_value(), hasLogout);
        if (hasLogout) {
            QCOMPARE(*r.Logout, r.Login.addSeconds(seconds));
            // durationDays is a fraction of a day; wrapping it in a TDateTime turns it back into
            // whole seconds for the comparison.
            QCOMPARE(TDateTime(*r.durationDays()).totalSeconds(), qint64(seconds));
        }
    }

    void failedReadIsReported()
    {
        addEvent(1, 10, sqlDT(2024, 5, 14, 9), "NULL");
        {
            // While away exists, the read fails on the missing table; after the block the same
            // read succeeds again.
            TTableAway away(QStringLiteral("userevents"));
            // The failed read must log this warning; ignoreMessage also keeps it out of the test
            // output.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^user events not read: .*userevents")));
            const TUserEventList list = LoadUserEventList(M4TestDB::conn(), Day, Day);
            QVERIFY(!list.Ok);
            QVERIFY(list.Rows.isEmpty());
            // The error text carries the database's own message; on failure it is printed as well.
            QVERIFY2(list.ErrorText.contains(QStringLiteral("doesn't exist")), qPrintable(list.ErrorText));
        }
        const TUserEventList list = LoadUserEventList(M4TestDB::conn(), Day, Day);
        QVERIFY(list.Ok);
        // A successful read leaves no error text behind from the failed one.
        QVERIFY(list.ErrorText.isEmpty());
        QCOMPARE(list.Rows.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUserEventList)
#include "tst_usereventlist.moc"
