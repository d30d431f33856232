// Deleting a vehicle: the 29 tables in their order in one transaction, a missing table
// passed over, any other failure or a cancel leaving every row, the copied connection,
// and the window that runs the delete on its worker.
#include "db/omxcConnectionCopy.h"
#include "m4testdb.h"
#include "vehicles/omxcCarEdit.h"
#include "vehicles/vsk45DeleteCar.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Two vehicles that init gives identical rows in every table; kOther is never deleted, so its
// counts staying at rowsEach(2) show that each delete keeps to its one CarID.
const int kCar = 1000100;
const int kOther = 1000200;

// "table:rows" for every table of the delete, for one vehicle.
QStringList rowsOf(int carID)
{
    // One "table:count" entry per table, in CarDeleteTables order, so a single list comparison
    // checks all 29 tables and a mismatch names the table that differs.
    QStringList out;
    for (const QString &t : CarDeleteTables())
        out << t + QLatin1Char(':')
                   + M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CarID=%2").arg(t).arg(carID));
    return out;
}

// The list rowsOf should return when each table holds the given count for a vehicle; cars holds
// one row per vehicle, so its count is capped at 1: rowsEach(2) gives "cars:1" beside "ad:2" and
// the rest, and rowsEach(0) gives all zeros.
QStringList rowsEach(int rows)
{
    QStringList out;
    for (const QString &t : CarDeleteTables())
        out << t + QLatin1Char(':') + QString::number(t == QLatin1String("cars") ? qMin(rows, 1) : rows);
    return out;
}

// Runs the query on the given connection instead of the shared test connection and returns the
// first field, so the result shows what that connection reaches by itself.
QString connectionValue(TZConnection *c, const QString &sql)
{
    TOMXDirQuery q(c);
    q.SQL = sql;
    q.Open();
    return q.FieldByIndex(0);
}

} // namespace

class TestDeleteCar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deletesEveryTableInOrder();
    void missingTableIsPassedOver_data();
    void missingTableIsPassedOver();
    void failureKeepsEveryRow_data();
    void failureKeepsEveryRow();
    void cancelKeepsEveryRow();
    void connectionCopy();
    void windowRunsOnItsOwnConnection();
    void windowShowsASlowDeleteAndCancels_data();
    void windowShowsASlowDeleteAndCancels();
};

// Runs before each test function: empties the database and seeds both vehicles, so every table of
// the delete has rows to remove and rows that must stay.
void TestDeleteCar::init()
{
    M4TestDB::reset();
    for (const QString &t : CarDeleteTables()) {
        for (int car : {kCar, kOther}) {
            // The vehicle row is written once per vehicle, which matches the qMin cap in rowsEach.
            if (t == QLatin1String("cars")) {
                M4TestDB::exec(QStringLiteral("INSERT INTO cars SET CarID=%1").arg(car));
                continue;
            }
            // Two rows each (two times for the tables keyed by time).
            for (const char *time : {"2024-01-01 10:00:00", "2024-01-01 10:00:01"}) {
                // The table's first datetime column, from information_schema; it is empty for a
                // table without one, and then the insert below sets CarID only.
                const QString timeColumn =
                    M4TestDB::value(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                                   "TABLE_SCHEMA=DATABASE() AND TABLE_NAME='%1' AND DATA_TYPE='datetime' "
                                                   "ORDER BY ORDINAL_POSITION LIMIT 1")
                                        .arg(t));
                // When the table has a datetime column, the loop's time goes into it, so the two
                // rows of one vehicle differ in that column.
                M4TestDB::exec(QStringLiteral("INSERT INTO %1 SET CarID=%2%3")
                                   .arg(t)
                                   .arg(car)
                                   .arg(timeColumn.isEmpty() ? QString()
                                                             : QStringLiteral(", %1='%2'").arg(timeColumn,
                                                                                                QLatin1String(time))));
            }
        }
    }
    // Checks the seeding itself, so a later count mismatch comes from the delete and not from a
    // table init could not fill.
    QCOMPARE(rowsOf(kCar), rowsEach(2));
}

// Runs after each test function, also after a check stopped a test early: drops the refusing
// trigger and, if pwr_away exists, puts the real pwr back.
void TestDeleteCar::cleanup()
{
    TZConnection *c = M4TestDB::conn();
    ExecuteSQL(c, QStringLiteral("DROP TRIGGER IF EXISTS deletecar_refuse"));
    // SHOW TABLES LIKE gives the name only when the table exists, so this holds only when
    // failureKeepsEveryRow stopped before renaming pwr back.
    if (M4TestDB::value(QStringLiteral("SHOW TABLES LIKE 'pwr_away'")) == QLatin1String("pwr_away")) {
        // The pwr made with only a VehicleID column goes first, or the rename would find the name
        // taken.
        ExecuteSQL(c, QStringLiteral("DROP TABLE IF EXISTS pwr"));
        ExecuteSQL(c, QStringLiteral("RENAME TABLE pwr_away TO pwr"));
    }
}

void TestDeleteCar::deletesEveryTableInOrder()
{
    QStringList order;
    QList<int> numbers;
    // Called once per table with its number, the total and the name; checking the transaction
    // inside it shows that every table is deleted while one transaction is open.
    const TCarDeleteResult r = DeleteCarRows(M4TestDB::conn(), kCar, [&](int number, int total, const QString &table) {
        QCOMPARE(total, 29);
        QVERIFY(M4TestDB::conn()->InTransaction());
        numbers << number;
        order << table;
    });
    QVERIFY2(r.Ok, qPrintable(r.ErrorText));
    QVERIFY(r.SkippedTables.isEmpty());
    // The vehicle row in cars is the sixth table, not the last.
    QCOMPARE(order, QStringList({"ad", "alarms", "alarmgencar", "button", "carbus", "cars", "carevents", "carfiles",
                                 "carmt", "carsensors", "carcommands", "drivetroskovi", "errors", "fuel",
                                 "messagecars", "mm", "motor", "move", "movebts", "moveex", "moverpm", "pwr", "rfid",
                                 "status", "temperature", "useralarms", "totalkm", "totalhour", "weight"}));
    // Numbers run from 1 to 29, one per table.
    QCOMPARE(numbers.first(), 1);
    QCOMPARE(numbers.last(), 29);
    QCOMPARE(rowsOf(kCar), rowsEach(0));
    QCOMPARE(rowsOf(kOther), rowsEach(2));
    // The transaction is closed and the rows stay gone, so the delete was committed.
    QVERIFY(!M4TestDB::conn()->InTransaction());
    // A successful result has no text to show.
    QCOMPARE(CarDeleteResultText(r), QString());
}

void TestDeleteCar::missingTableIsPassedOver_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("first") << "ad";
    QTest::newRow("between") << "moverpm";
    QTest::newRow("last") << "weight";
}

// Each row takes one table away during the delete only; the delete must pass over it, list it in
// SkippedTables and still succeed.
void TestDeleteCar::missingTableIsPassedOver()
{
    QFETCH(QString, table);
    TCarDeleteResult r;
    {
        // The table is away while this object lives; the block ends before the counts so that
        // rowsOf can read the table again.
        TTableAway away(table);
        r = DeleteCarRows(M4TestDB::conn(), kCar);
    }
    QVERIFY2(r.Ok, qPrintable(r.ErrorText));
    QCOMPARE(r.SkippedTables, QStringList{table});
    // Every table emptied except the missing one, which keeps init's two rows; for "moverpm" the
    // entry at its index becomes "moverpm:2".
    QStringList expected = rowsEach(0);
    expected[CarDeleteTables().indexOf(table)] = table + QStringLiteral(":2");
    QCOMPARE(rowsOf(kCar), expected);
    QCOMPARE(rowsOf(kOther), rowsEach(2));
}

void TestDeleteCar::failureKeepsEveryRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("trigger");        // refused by a trigger, or the table has no CarID
    QTest::addColumn<QString>("error");
    QTest::newRow("first table") << "ad" << true << "Brisanje odbijeno";
    QTest::newRow("the vehicle row") << "cars" << true << "Brisanje odbijeno";
    QTest::newRow("positions") << "move" << true << "Brisanje odbijeno";
    QTest::newRow("last table") << "weight" << true << "Brisanje odbijeno";
    // pwr is replaced by a table without CarID, so the delete statement on it fails with an error
    // that names CarID.
    QTest::newRow("no CarID column") << "pwr" << false << "CarID";
}

// A failure at the first table, at cars, in the middle or at the last must leave every row, also
// in the tables already deleted before it.
void TestDeleteCar::failureKeepsEveryRow()
{
    QFETCH(QString, table);
    QFETCH(bool, trigger);
    QFETCH(QString, error);
    if (trigger) {
        // The trigger raises SQLSTATE 45000 with its message before each row is deleted; kCar has
        // rows there, so the delete of that table fails.
        M4TestDB::exec(QStringLiteral("CREATE TRIGGER deletecar_refuse BEFORE DELETE ON %1 FOR EACH ROW "
                                      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Brisanje odbijeno'")
                           .arg(table));
    } else {
        // The real pwr waits as pwr_away and is put back by the branch below or, if the test stops
        // first, by cleanup.
        M4TestDB::exec(QStringLiteral("RENAME TABLE %1 TO %1_away").arg(table));
        M4TestDB::exec(QStringLiteral("CREATE TABLE %1 (VehicleID INT)").arg(table));
    }
    const TCarDeleteResult r = DeleteCarRows(M4TestDB::conn(), kCar);
    // Put back before the checks, since rowsOf counts pwr by CarID and would fail on the table
    // without that column.
    if (!trigger) {
        M4TestDB::exec(QStringLiteral("DROP TABLE %1").arg(table));
        M4TestDB::exec(QStringLiteral("RENAME TABLE %1_away TO %1").arg(table));
    }
    // A failure is neither Ok nor Cancelled and carries the table, the server's message and a
    // nonzero code.
    QVERIFY(!r.Ok);
    QVERIFY(!r.Cancelled);
    QCOMPARE(r.FailedTable, table);
    QVERIFY2(r.ErrorText.contains(error), qPrintable(r.ErrorText));
    QVERIFY(r.ErrorCode != 0);
    QVERIFY(!M4TestDB::conn()->InTransaction());
    // For "last table" the 28 tables deleted before weight hold their rows again, so the whole
    // delete was rolled back.
    QCOMPARE(rowsOf(kCar), rowsEach(2));
    QCOMPARE(rowsOf(kOther), rowsEach(2));
    const QString text = CarDeleteResultText(r);
    // The user text leads with the table that failed.
    QVERIFY2(text.startsWith(QStringLiteral("Vozilo nije obrisano (tablica %1): ").arg(table)), qPrintable(text));
}

void TestDeleteCar::cancelKeepsEveryRow()
{
    // Atomic because the delete reads the flag while another thread may set it; here the callback
    // sets it itself.
    std::atomic_bool cancel{false};
    QStringList started;
    const TCarDeleteResult r = DeleteCarRows(
        M4TestDB::conn(), kCar,
        [&](int number, int, const QString &table) {
            started << table;
            // Set during table 10's callback: started stays at 10, so the flag is read before each
            // next table and no eleventh is begun.
            if (number == 10)
                cancel = true;
        },
        &cancel);
    QVERIFY(!r.Ok);
    QVERIFY(r.Cancelled);
    QCOMPARE(started.size(), 10);
    QVERIFY(!M4TestDB::conn()->InTransaction());
    // Tables 1 to 10 had been deleted in the transaction, yet every row is back: a cancel rolls
    // back.
    QCOMPARE(rowsOf(kCar), rowsEach(2));
    QCOMPARE(CarDeleteResultText(r), QStringLiteral("Brisanje vozila je prekinuto; ništa nije obrisano."));
}

void TestDeleteCar::connectionCopy()
{
    TZConnection source;
    source.HostName = QStringLiteral("db.example");
    source.Database = QStringLiteral("marivel");
    source.User = QStringLiteral("ivo");
    // The quote in the password shows it is copied as it stands.
    source.Password = QStringLiteral("t\"ajna");
    source.Port = 3310;
    source.Socket = QStringLiteral("/run/m.sock");
    source.Properties = {QStringLiteral("compress=1")};
    source.PingAfterIdleMs = 1234;
    // A new, unconnected connection with the source's settings; Protocol is not set on the source,
    // yet the copy's is "mysql-4.1".
    const std::unique_ptr<TZConnection> copy = NewConnectionLike(source);
    QCOMPARE(QStringList({copy->HostName, copy->Database, copy->User, copy->Password, QString::number(copy->Port),
                          copy->Socket, copy->Properties.join(QLatin1Char(',')), copy->Protocol,
                          QString::number(copy->PingAfterIdleMs)}),
             QStringList({"db.example", "marivel", "ivo", "t\"ajna", "3310", "/run/m.sock", "compress=1", "mysql-4.1",
                          "1234"}));
    QVERIFY(!copy->Connected());

    // A copy of the test connection reaches the same database as another client.
    const std::unique_ptr<TZConnection> second = NewConnectionLike(*M4TestDB::conn());
    // A copy of the live test connection connects on its own settings.
    second->Connect();
    QCOMPARE(connectionValue(second.get(), QStringLiteral("SELECT DATABASE()")), M4TestDB::databaseName());
    // A different ConnectionNumber shows it is a second session and not the test connection
    // shared.
    QVERIFY(second->ConnectionNumber() != M4TestDB::conn()->ConnectionNumber());
    // The copy sees the two vehicle rows init wrote, so it reaches the same data.
    QCOMPARE(connectionValue(second.get(), QStringLiteral("SELECT COUNT(*) FROM cars")), QStringLiteral("2"));
}

void TestDeleteCar::windowRunsOnItsOwnConnection()
{
    // The console's connection holds a lock the delete does not need; the delete runs beside it.
    M4TestDB::exec(QStringLiteral("DO GET_LOCK('console-busy', 0)"));
    // The test connection takes a named lock without waiting; the check below shows it still holds
    // that lock after the window's delete.
    TfrmDeleteCar frm;
    // With 60000 as the third argument the quick delete ends without the window ever showing; the
    // slow test passes 100 and the window shows.
    const TCarDeleteResult r = frm.run(*M4TestDB::conn(), kCar, 60000);
    QVERIFY2(r.Ok, qPrintable(r.ErrorText));
    QVERIFY(!frm.wasShown());
    QVERIFY(!frm.isVisible());
    QCOMPARE(rowsOf(kCar), rowsEach(0));
    QCOMPARE(rowsOf(kOther), rowsEach(2));
    // IS_USED_LOCK gives the ID of the holding session; comparing it with this connection's
    // CONNECTION_ID() gives 1 while the test connection still holds the lock.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT IS_USED_LOCK('console-busy')=CONNECTION_ID()")),
             QStringLiteral("1"));
    M4TestDB::exec(QStringLiteral("DO RELEASE_LOCK('console-busy')"));

    // A connection that cannot be made is an error, and nothing is deleted.
    TZConnection nowhere;
    // Points the connection at a database that does not exist, so connecting fails; the error
    // names the database and kOther keeps its rows.
    M4TestDB::configure(nowhere, QStringLiteral("no_such_database_editcar"));
    const TCarDeleteResult failed = frm.run(nowhere, kOther, 60000);
    QVERIFY(!failed.Ok);
    QVERIFY2(failed.ErrorText.contains(QStringLiteral("no_such_database_editcar")), qPrintable(failed.ErrorText));
    // A failure before any table has no table in its text, unlike failures on a table.
    QVERIFY2(CarDeleteResultText(failed).startsWith(QStringLiteral("Vozilo nije obrisano: ")),
             qPrintable(CarDeleteResultText(failed)));
    QCOMPARE(rowsOf(kOther), rowsEach(2));
}

void TestDeleteCar::windowShowsASlowDeleteAndCancels_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("finished") << false;
    QTest::newRow("cancelled") << true;
}

// Shows the window while the delete waits on a row lock, once with a cancel and once letting it
// finish.
void TestDeleteCar::windowShowsASlowDeleteAndCancels()
{
    QFETCH(bool, cancel);
    // Another client holds the vehicle's events, so the delete waits at its seventh table.
    auto other = M4TestDB::newConnection();
    {
        // The other client's transaction locks both kCar rows of carevents FOR UPDATE, so the
        // delete of carevents, the seventh table, blocks until that transaction ends.
        TOMXDirQuery q(other.get());
        q.SQL = QStringLiteral("START TRANSACTION");
        q.ExecSQL();
        q.SQL = QStringLiteral("SELECT * FROM carevents WHERE CarID=%1 FOR UPDATE").arg(kCar);
        q.Open();
        // Both of kCar's rows in carevents are locked.
        QCOMPARE(q.RecordCount, 2);
    }
    TfrmDeleteCar frm;
    auto *lbTable = frm.findChild<QLabel *>(QStringLiteral("lbTable"));
    auto *btnCancel = frm.findChild<QPushButton *>(QStringLiteral("btnCancel"));
    // Found by object name; the timer below needs both.
    QVERIFY(lbTable && btnCancel);
    // While it waits, the console's own timers keep running; once the window shows where
    // the delete is, it is cancelled (or not) and the other client lets go.
    int ticks = 0;
    QString shownText;
    // Fires every 10 ms, which it can only do if run keeps handling events while the delete waits.
    QTimer poll;
    poll.setInterval(10);
    // frm is the context object, so the connection ends when the window is destroyed.
    connect(&poll, &QTimer::timeout, &frm, [&] {
        ++ticks;
        // Waits until the window is visible and its label has reached carevents.
        if (!frm.isVisible() || !lbTable->text().contains(QStringLiteral("carevents")))
            return;
        poll.stop();
        shownText = lbTable->text();
        QVERIFY(frm.isModal());
        if (cancel)
            btnCancel->click();
        // Ending the other transaction releases its row locks, so the blocked delete can go on; in
        // the cancel case the result is then Cancelled.
        TOMXDirQuery q(other.get());
        q.SQL = QStringLiteral("ROLLBACK");
        q.ExecSQL();
    });
    poll.start();
    // 100 lets the window show while the delete is blocked.
    const TCarDeleteResult r = frm.run(*M4TestDB::conn(), kCar, 100);
    QVERIFY(frm.wasShown());
    QVERIFY(!frm.isVisible());
    // The label gives the table's number, the total and the table's name.
    QCOMPARE(shownText, QStringLiteral("Brisanje: tablica 7 od 29 (carevents)"));
    // More than one tick: the timer kept running during run.
    QVERIFY(ticks > 1);
    // A cancel leaves every row although six tables had been deleted; a finished delete leaves
    // none of kCar's.
    if (cancel) {
        QVERIFY(r.Cancelled);
        QCOMPARE(rowsOf(kCar), rowsEach(2));
    } else {
        QVERIFY2(r.Ok, qPrintable(r.ErrorText));
        QCOMPARE(rowsOf(kCar), rowsEach(0));
    }
    QCOMPARE(rowsOf(kOther), rowsEach(2));
}

QTEST_MAIN(TestDeleteCar)
#include "tst_deletecar.moc"
