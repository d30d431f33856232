// Group kinds, keys, the groups of a kind as read and their hierarchy, cycles included.
#include "login/omxcUser.h"
#include "m4testdb.h"
#include "users/omxcDBGroups.h"

#include <QTest>

// Registers the row list as a metatype so it can be used as a QTest data column.
Q_DECLARE_METATYPE(QList<TDBGroupRow>)

namespace {
// Builds rows in the order given with only ID and ParentID set; the other fields keep their
// defaults.
QList<TDBGroupRow> rowsOf(const QList<QPair<int, int>> &idParent)
{
    QList<TDBGroupRow> rows;
    for (const auto &p : idParent) {
        TDBGroupRow r;
        r.ID = p.first;
        r.ParentID = p.second;
        rows.append(r);
    }
    return rows;
}
} // namespace

class TestDBGroups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init() { M4TestDB::reset(); }

    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("image");
        // Columns: the group kind number, its letter, its list index, and its image index. Kinds
        // 36 and 0 have no group kind, so GroupKindOf returns false for them.
        QTest::newRow("drivers") << 33 << "D" << 4 << 7;
        QTest::newRow("vehicles") << 34 << "C" << 0 << 0;
        QTest::newRow("objects") << 35 << "O" << 1 << 1;
        QTest::newRow("routes") << 42 << "R" << 2 << 5;
        QTest::newRow("zones") << 43 << "A" << 3 << 6;
        QTest::newRow("transmitters") << 44 << "T" << 5 << 8;
        QTest::newRow("positions: none") << 36 << "" << -1 << -1;
        QTest::newRow("zero: none") << 0 << "" << -1 << -1;
    }
    void kinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, letter);
        QFETCH(int, list);
        QFETCH(int, image);
        TGroupKind k;
        QCOMPARE(GroupKindOf(kind, &k), !letter.isEmpty());
        if (letter.isEmpty())
            return;
        QCOMPARE(QString(k.Letter), letter);
        QCOMPARE(k.ListIndex, list);
        QCOMPARE(k.Image, image);
        // Round trip: the letter maps back to the kind, and the letter list gives the same letter
        // at the kind's list index.
        QCOMPARE(GroupKindOfLetter(k.Letter), kind);
        QCOMPARE(GroupLetters().at(list), k.Letter);
    }

    void keys()
    {
        QCOMPARE(GroupKey(12), QStringLiteral("|12|"));
        // Parent 0 means top level and is written as "|-1|"; a key whose inside is not a number
        // reads as ID 0.
        QCOMPARE(GroupParentKey(0), QStringLiteral("|-1|"));
        QCOMPARE(GroupParentKey(7), QStringLiteral("|7|"));
        QCOMPARE(GroupKeyID(QStringLiteral("|1000012|")), 1000012);
        QCOMPARE(GroupKeyID(QStringLiteral("|x|")), 0);
    }

    void parents_data()
    {
        QTest::addColumn<QList<TDBGroupRow>>("rows");
        QTest::addColumn<QVector<int>>("parents");
        // `parents` gives, for each row, the index of its parent's row, or -1 for top level. In
        // "three-cycle under a tail", ID 4 names ID 1 at index 1, and IDs 1, 2 and 3 form a cycle,
        // so each of them becomes top level. In the duplicate case, ID 2 points to index 0, the
        // first row with ID 1.
        QTest::newRow("chain") << rowsOf({{1, 0}, {2, 1}, {3, 2}}) << QVector<int>{-1, 0, 1};
        QTest::newRow("unknown parent is top level") << rowsOf({{1, 99}, {2, 1}}) << QVector<int>{-1, 0};
        QTest::newRow("own parent") << rowsOf({{5, 5}, {6, 5}}) << QVector<int>{-1, 0};
        QTest::newRow("two-cycle, child of it stays") << rowsOf({{1, 2}, {2, 1}, {3, 1}}) << QVector<int>{-1, -1, 0};
        QTest::newRow("three-cycle under a tail") << rowsOf({{4, 1}, {1, 2}, {2, 3}, {3, 1}})
                                                  << QVector<int>{1, -1, -1, -1};
        QTest::newRow("first row of an ID is the parent") << rowsOf({{1, 0}, {1, 0}, {2, 1}})
                                                          << QVector<int>{-1, -1, 0};
    }
    void parents()
    {
        QFETCH(QList<TDBGroupRow>, rows);
        QFETCH(QVector<int>, parents);
        const QVector<int> got = GroupParentIndexes(rows);
        QCOMPARE(got, parents);
    }

    void below()
    {
        // Gives p = {-1, 0, 1, -1}: row 2 hangs below row 1, which hangs below row 0, and row 3 is
        // on its own.
        const QVector<int> p = GroupParentIndexes(rowsOf({{1, 0}, {2, 1}, {3, 2}, {4, 0}}));
        QVERIFY(IsGroupBelow(p, 2, 0));
        // A row counts as below itself.
        QVERIFY(IsGroupBelow(p, 2, 2));
        QVERIFY(!IsGroupBelow(p, 0, 2));
        QVERIFY(!IsGroupBelow(p, 3, 2));
    }

    void load()
    {
        M4TestDB::exec(QStringLiteral(
            "INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName, ParentID, DBGroupIn, DBGroupOut, DBGroupColor) VALUES "
            "(3, 'C', 'Zagreb', 0, 'Y', 'N', 255), (4, 'C', 'Autobusi', 3, 'N', 'Y', 16777215), "
            "(5, 'A', 'Luka', 0, 'N', 'N', 1), (6, 'C', 'Split', 0, '', '', NULL)"));
        // Of the four rows, three have type 'C'; they come back ordered by name: Autobusi, Split,
        // Zagreb. 'Y' sets In or Out, and an empty flag reads as false.
        TDBGroupRows all = LoadDBGroups(M4TestDB::conn(), QLatin1Char('C'), true, QString());
        QVERIFY(all.Ok);
        QCOMPARE(all.Rows.size(), 3);
        QCOMPARE(all.Rows[0].Name, QStringLiteral("Autobusi"));
        QCOMPARE(all.Rows[0].ParentID, 3);
        QVERIFY(all.Rows[0].Out && !all.Rows[0].In);
        // The NULL colour of Split reads as 16777215.
        QCOMPARE(all.Rows[1].Color, 16777215);     // NULL colour
        QCOMPARE(all.Rows[2].Name, QStringLiteral("Zagreb"));
        QCOMPARE(all.Rows[2].Color, 255);

        TOMXUser user;
        user.IsAdmin = false;
        user.CarGroups = {3, 6};
        // Kind 34 (vehicles) together with a non-admin user returns only groups 3 and 6 from the
        // user's CarGroups. An empty list returns no group and still succeeds, while kind 36 has
        // no group kind and the call fails.
        TDBGroupRows linked = LoadDBGroups(M4TestDB::conn(), 34, user);
        QVERIFY(linked.Ok);
        QCOMPARE(linked.Rows.size(), 2);
        user.CarGroups.clear();
        TDBGroupRows none = LoadDBGroups(M4TestDB::conn(), 34, user);   // "null": no group
        QVERIFY(none.Ok);
        QVERIFY(none.Rows.isEmpty());
        QVERIFY(!LoadDBGroups(M4TestDB::conn(), 36, user).Ok);
    }

    void failedRead()
    {
        // While `away` exists the dbgroups table is missing, so the read fails and its error text
        // names the table.
        TTableAway away(QStringLiteral("dbgroups"));
        const TDBGroupRows r = LoadDBGroups(M4TestDB::conn(), QLatin1Char('C'), true, QString());
        QVERIFY(!r.Ok);
        QVERIFY(r.ErrorText.contains(QStringLiteral("dbgroups")));
    }
};

QTEST_GUILESS_MAIN(TestDBGroups)
#include "tst_dbgroups.moc"
