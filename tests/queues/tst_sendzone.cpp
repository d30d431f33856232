// Zone transfer: the body of big-endian single floats in point order, the queued row, and
// the dialog that only sends a zone row and keeps open when the insert is refused.
#include "m4testdb.h"
#include "console/omxcConsoleContext.h"
#include "login/omxcUser.h"
#include "platform/prompt.h"
#include "platform/treelist.h"
#include "queues/omxcZoneFile.h"
#include "queues/vsk45SendZone.h"
#include "users/vsk45DBTree.h"

#include <QPushButton>
#include <QtTest>

class TestSendZone : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { SetPrompt(nullptr); }

    void body_data();
    void body();
    void failedPointReadQueuesNothing();
    void dialogSendsFocusedZone();
    void refusedInsertKeepsDialog();
};

namespace {
TTreeNode *findNode(TTreeNode *node, const QString &name)
{
    // Only non-group nodes match, so a group with the zone's name is passed over; children are
    // searched depth first.
    if (node->value(dbtName).toString() == name && !IsDBTreeGroupRow(node))
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (TTreeNode *n = findNode(node->child(i), name))
            return n;
    return nullptr;
}
TTreeNode *findZone(TTreeList *tree, const QString &name)
{
    // Searches each top-level node in turn and returns the first match, or null.
    for (int i = 0; i < tree->topLevelCount(); ++i)
        if (TTreeNode *n = findNode(tree->topLevelNode(i), name))
            return n;
    return nullptr;
}
} // namespace

void TestSendZone::init()
{
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (100, 'Alfa')"));
    // The four backslashes in C++ become two in the SQL, which the server stores as one, matching
    // the name used below; zone 2 has no points.
    M4TestDB::exec(QStringLiteral("INSERT INTO zones (ZoneID, ZoneGroupID, ZoneName) VALUES "
                                  "(1, 0, 'Luka \"Ploče\" \\\\ 2'), (2, 0, 'Prazna')"));
}

void TestSendZone::body_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("hex");
    // Each point adds X then Y as four-byte big-endian floats: 16.0 gives 41800000 and 45.5 gives
    // 42360000.
    QTest::newRow("one point") << "(1, 0, 16.0, 45.5)" << "4180000042360000";
    // The point with order 1 comes first, though it was inserted second.
    QTest::newRow("point order, not insertion order")
        << "(1, 2, 1.0, -2.0), (1, 1, 16.0, 45.5)" << "41800000423600003F800000C0000000";
    // A NULL coordinate is written as four zero bytes.
    QTest::newRow("empty coordinate is 0") << "(1, 0, NULL, 45.5)" << "0000000042360000";
    // No points give an empty body of size 0.
    QTest::newRow("no points") << "" << "";
}

void TestSendZone::body()
{
    QFETCH(QString, points);
    QFETCH(QString, hex);
    if (!points.isEmpty())
        M4TestDB::exec(QStringLiteral("INSERT INTO zonepoints (ZoneID, PointOrder, PointX, PointY) VALUES ") + points);
    QueueZoneFile(M4TestDB::conn(), 100, 1, QStringLiteral("Luka \"Ploče\" \\ 2"), 3);
    // FileSize is the byte count, half the hex length; e.g. 16 hex digits give 8.
    QCOMPARE(M4TestDB::value("SELECT CONCAT_WS('|', WareHouseID, FileSize, HEX(FileBody), FileDescription, UserID) "
                             "FROM carfiles"),
             QStringLiteral("33536|%1|%2|Zone: Luka \"Ploče\" \\ 2|3").arg(hex.size() / 2).arg(hex));
}

void TestSendZone::failedPointReadQueuesNothing()
{
    TTableAway away(QStringLiteral("zonepoints"));
    // The failed point read throws and must leave carfiles empty.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, QueueZoneFile(M4TestDB::conn(), 100, 1, QStringLiteral("x"), 3));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM carfiles"), QStringLiteral("0"));
}

void TestSendZone::dialogSendsFocusedZone()
{
    // Relies on the table's column order: ZoneID, PointOrder, PointX, PointY.
    M4TestDB::exec(QStringLiteral("INSERT INTO zonepoints VALUES (1, 0, 16.0, 45.5)"));
    TScriptedPrompt p;
    SetPrompt(&p);
    TConsoleContext context(M4TestDB::conn());
    context.user().UserID = 3;
    // IsAdmin is set here, and in the refused test, before setContext, which must return true.
    context.user().IsAdmin = true;
    TfrmSendZone frm;
    frm.setCarID(100);
    frm.setVehicleName(QStringLiteral("Alfa"));
    QVERIFY(frm.setContext(context));
    frm.show();
    auto *tree = frm.findChild<TTreeList *>(QStringLiteral("cxZonTree"));
    auto *ok = frm.findChild<QPushButton *>(QStringLiteral("btnOk"));
    // The dialog opens on a group row, where OK stays disabled until a zone is focused.
    QVERIFY(IsDBTreeGroupRow(tree->focusedNode()));
    QVERIFY(!ok->isEnabled());
    TTreeNode *zone = findZone(tree, QStringLiteral("Luka \"Ploče\" \\ 2"));
    QVERIFY(zone);
    tree->setFocusedNode(zone);
    QVERIFY(ok->isEnabled());
    ok->click();
    QCOMPARE(frm.result(), int(QDialog::Accepted));
    QCOMPARE(p.texts(), QStringList{QStringLiteral("Odabrana zona alarma je bila dodana u red čekanja.\rZona alarma će "
                                                   "biti prenešena tijekom slijedećeg prijenosa podataka.")});
    // The queued body holds zone 1's single point.
    QCOMPARE(M4TestDB::value("SELECT CONCAT_WS('|', CarID, HEX(FileBody), FileDescription) FROM carfiles"),
             QStringLiteral("100|4180000042360000|Zone: Luka \"Ploče\" \\ 2"));
}

void TestSendZone::refusedInsertKeepsDialog()
{
    TScriptedPrompt p;
    SetPrompt(&p);
    TConsoleContext context(M4TestDB::conn());
    context.user().IsAdmin = true;
    TfrmSendZone frm;
    frm.setCarID(100);
    QVERIFY(frm.setContext(context));
    frm.show();
    auto *tree = frm.findChild<TTreeList *>(QStringLiteral("cxZonTree"));
    // Prazna has no points, so its body would be empty.
    tree->setFocusedNode(findZone(tree, QStringLiteral("Prazna")));
    TTableAway away(QStringLiteral("carfiles"));
    frm.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    // After the refused insert, the dialog stays open and shows one error.
    QVERIFY(frm.isVisible());
    QCOMPARE(p.shown.size(), 1);
    QCOMPARE(p.shown[0].icon, int(IPrompt::Error));
}

QTEST_MAIN(TestSendZone)
#include "tst_sendzone.moc"
