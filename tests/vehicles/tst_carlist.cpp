// The vehicle list's rows against the real database: the fixed-statement loader, the
// per-vehicle statements it replaces, the two settings and the configuration copy.
#include "db/omxcDirQuery.h"
#include "m4testdb.h"
#include "mapstore/omxcStorage.h"
#include "vehicles/omxcCarList.h"

#include <QTest>

namespace {

QString rowText(const TCarListRow &r)
{
    QStringList p;
    p << QString::number(r.CarID) << r.CarName << r.CarGroup << r.DBGroupName << r.CarIMEI << r.CarTypeName
      << r.CarDescription << QString::number(r.CarScheduled) << QString::number(r.CarImageID)
      << QString::number(r.CarTypeID) << QString::number(r.CarGroupID) << QString::number(r.CarIconID)
      << QString::number(r.CarColor) << QString::number(r.CarDeviceVersion) << QString::number(r.Umin)
      << QString::number(r.Umax) << QString::number(r.HasStatus) << r.EventType << DateTimeToSQL(r.EventStart)
      << QString::number(r.EventResultID) << r.EventResult << QString::number(r.Ugt) << QString::number(r.Upt)
      << QString::number(r.Ug5) << QString::number(r.Up5) << QString::number(r.Motor) << r.BatteryStatus
      << QString::number(r.BatteryStatusID) << QString::number(r.HasQueue) << r.FileToSend
      << QString::number(r.FileSize) << r.FileUser << QString::number(r.SizeTotal);
    return p.join(QLatin1Char('|'));
}

const TCarListRow *findCar(const QList<TCarListRow> &rows, int id)
{
    for (const TCarListRow &r : rows)
        if (r.CarID == id)
            return &r;
    return nullptr;
}

qlonglong questions()
{
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = QStringLiteral("SHOW SESSION STATUS LIKE 'Questions'");
    q.Open();
    return q.FieldByName(QStringLiteral("Value")).toLongLong();
}

// Statements a loader sends, measured by the server.
template <typename F> int serverStatements(F f)
{
    const qlonglong before = questions();
    f();
    return int(questions() - before - 1);
}

void addCars(int from, int count)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName, CarTypeID) SELECT seq, CONCAT('V', seq), 1 "
                                  "FROM seq_%1_to_%2").arg(from).arg(from + count - 1));
    M4TestDB::exec(QStringLiteral("INSERT INTO carevents (CarID, EventStartTime, EventResult) SELECT seq, "
                                  "'2024-05-01 10:00:00', 0 FROM seq_%1_to_%2").arg(from).arg(from + count - 1));
    M4TestDB::exec(QStringLiteral("INSERT INTO carfiles (CarID, FileStart, FileSize, FileDescription) SELECT seq, "
                                  "'2024-05-01 10:00:00', 100, 'f' FROM seq_%1_to_%2").arg(from).arg(from + count - 1));
}

QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

} // namespace

class TestCarList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init();

    void bothFormsGiveTheSameRows_data();
    void bothFormsGiveTheSameRows();
    void vehicleColumns();
    void newestEventAndBattery();
    void vehicleWithoutEvents();
    void queueHeadAndTotal();
    void emptyQueue();
    void settingsOff();
    void statementCount_data();
    void statementCount();
    void storeRecords();

    void copyConfig();
    void copyConfigRefused_data();
    void copyConfigRefused();
    void copyTexts();

private:
    void fixture();
};

void TestCarList::init()
{
    M4TestDB::reset();
    fixture();
}

void TestCarList::fixture()
{
    M4TestDB::exec("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES "
                   "(10, 'C', 'Teretna'), (11, 'A', 'Zone sjever')");
    M4TestDB::exec("INSERT INTO cartypes (CarTypeID, CarTypeName, CarImageID, Umin, Umax) VALUES "
                   "(1, 'Kamion', 3, 11, 14.5), (2, 'Kombi', 1, 22, 29)");
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (5, 'ana'), (6, 'marko')");
    M4TestDB::exec("INSERT INTO cars (CarID, CarName, CarDescription, CarGroupID, CarTypeID, CarIconID, CarColor, "
                   "CarIMEI, CarDeviceVersion, CarScheduled) VALUES "
                   "(100, 'Alfa', 'prvi\\r\\nred\\rdrugi\\n', 10, 1, 7, 255, '350000000000001', 4, 'Y'), "
                   "(101, 'Beta', '', 11, 2, 0, 0, '', 3, 'N'), "
                   "(102, 'Gama', NULL, 0, 99, 0, 0, NULL, 3, 'N'), "
                   "(103, 'Delta', 'd', 10, 1, 0, 0, '', 3, 'N'), "
                   "(104, 'Eps', 'e', 0, 1, 0, 0, '', 3, 'N'), "
                   "(105, 'Zeta', NULL, 10, 2, 0, 0, '', 3, 'N'), "
                   "(106, 'Eta', NULL, 10, 2, 0, 0, '', 3, 'N')");
    // Alfa: an older failure, the newest on-line event fine but the off voltages apart.
    M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime, EventResult, Ugt, Upt, Ug5, Up5, Motor) "
                   "VALUES (100, 'F', '2024-05-01 08:00:00', 226, 12, 12, 12, 12, 'N'), "
                   "(100, 'O', '2024-05-02 09:30:15', 0, 12.5, 12.4, 14.0, 12.2, 'Y'), "
                   "(100, 'S', '2024-04-30 23:59:59', 244, 0, 0, 0, 0, 'N')");
    // Gama and Delta: two newest events at the same second, inserted in both orders.
    M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime, EventResult, Ugt) VALUES "
                   "(102, 'G', '2024-05-03 10:00:00', 238, 12.5), "
                   "(102, 'N', '2024-05-03 10:00:00', 226, 10.5), "
                   "(102, 'F', '2024-05-01 10:00:00', 0, 0)");
    M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime, EventResult, Ugt) VALUES "
                   "(103, 'F', '2024-05-01 10:00:00', 0, 0), "
                   "(103, 'N', '2024-05-03 10:00:00', 226, 10.5), "
                   "(103, 'G', '2024-05-03 10:00:00', 238, 12.5)");
    // Eps: a result code beyond one byte keeps its low 8 bits (480 -> 224).
    M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime, EventResult, Ugt, Upt, Ug5, Up5) VALUES "
                   "(104, 'S', '2024-05-03 11:00:00', 480, 12.5, 12.4, 12.3, 12.2)");
    // Events of a vehicle that no longer exists.
    M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime) VALUES (999, 'F', '2024-06-01 00:00:00')");

    // Alfa: two pending files, an older processed one and an older received one.
    M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, WareHouseID, FileSize, "
                   "FileDescription, UserID) VALUES "
                   "(100, '2024-05-02 10:00:00', 'S', 'N', 33024, 1536, 'Config', 6), "
                   "(100, '2024-05-01 10:00:00', 'S', 'N', 32768, 2048, 'Firmware: a.bin', 5), "
                   "(100, '2024-04-01 10:00:00', 'S', 'Y', 32768, 9000, 'Firmware: old.bin', 5), "
                   "(100, '2024-03-01 10:00:00', 'R', 'N', 0, 7777, 'Received', 0)");
    // Gama: two oldest pending files at the same second (the server's first), a received one.
    M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, WareHouseID, FileSize, "
                   "FileDescription, UserID) VALUES "
                   "(102, '2024-05-01 10:00:00', 'S', 'N', 33536, 500, 'Zone: Luka', 0), "
                   "(102, '2024-05-01 10:00:00', 'S', 'N', 33024, 256, 'Config', 6), "
                   "(102, '2024-05-05 10:00:00', 'S', 'N', 32768, 100, 'Firmware: b.bin', 5), "
                   "(102, '2024-01-01 10:00:00', 'R', 'N', 0, 100000, 'Received', 0)");
    // Delta: the same tie in the other order; a user who no longer exists.
    M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, WareHouseID, FileSize, "
                   "FileDescription, UserID) VALUES "
                   "(103, '2024-05-01 10:00:00', 'S', 'N', 33024, 256, 'Config', 777), "
                   "(103, '2024-05-01 10:00:00', 'S', 'N', 33536, 500, 'Zone: Luka', 0)");
    // Zeta: the head has neither a user nor a size; Eta: no pending file has a size.
    M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, FileSize, FileDescription, UserID) "
                   "VALUES (105, '2024-05-01 10:00:00', 'S', 'N', NULL, NULL, NULL), "
                   "(105, '2024-05-02 10:00:00', 'S', 'N', 100, 'second', 5), "
                   "(106, '2024-05-01 10:00:00', 'S', 'N', NULL, 'no size', 6)");
    // Eps: only received and processed files.
    M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, FileSize, FileDescription) VALUES "
                   "(104, '2024-05-01 10:00:00', 'R', 'N', 10, 'in'), (104, '2024-05-01 11:00:00', 'S', 'Y', 10, 'done')");
}

void TestCarList::bothFormsGiveTheSameRows_data()
{
    QTest::addColumn<bool>("status");
    QTest::addColumn<bool>("queue");
    QTest::newRow("both on") << true << true;
    QTest::newRow("status only") << true << false;
    QTest::newRow("queue only") << false << true;
    QTest::newRow("both off") << false << false;
}

void TestCarList::bothFormsGiveTheSameRows()
{
    QFETCH(bool, status);
    QFETCH(bool, queue);
    const TCarListOptions options{status, queue};
    const QList<TCarListRow> ours = LoadCarList(M4TestDB::conn(), options);
    const QList<TCarListRow> literal = LoadCarListPerVehicle(M4TestDB::conn(), options);
    QCOMPARE(ours.size(), 7);
    QCOMPARE(literal.size(), ours.size());
    for (int i = 0; i < ours.size(); ++i)
        QCOMPARE(rowText(ours.at(i)), rowText(literal.at(i)));
}

void TestCarList::vehicleColumns()
{
    const QList<TCarListRow> rows = LoadCarList(M4TestDB::conn(), {true, true});
    const TCarListRow *alfa = findCar(rows, 100);
    QVERIFY(alfa);
    QCOMPARE(alfa->CarName, QStringLiteral("Alfa"));
    QCOMPARE(alfa->CarGroup, QStringLiteral("Teretna"));
    QCOMPARE(alfa->CarTypeName, QStringLiteral("Kamion"));
    QCOMPARE(alfa->CarDescription, QStringLiteral("prvi  red drugi "));
    QCOMPARE(alfa->CarIMEI, QStringLiteral("350000000000001"));
    QVERIFY(alfa->CarScheduled);
    QCOMPARE(alfa->CarImageID, 3);
    QCOMPARE(alfa->CarTypeID, 1);
    QCOMPARE(alfa->CarGroupID, 10);
    QCOMPARE(alfa->CarIconID, 7);
    QCOMPARE(alfa->CarColor, 255);
    QCOMPARE(alfa->CarDeviceVersion, 4);
    QCOMPARE(alfa->Umin, 11.0);
    QCOMPARE(alfa->Umax, 14.5);

    // A group of another kind with the same ID is not the vehicle's group.
    const TCarListRow *beta = findCar(rows, 101);
    QCOMPARE(beta->CarGroup, QStringLiteral("Negrupirano"));
    QCOMPARE(beta->DBGroupName, QString());
    // A missing type gives no name, image 0 and no limits.
    const TCarListRow *gama = findCar(rows, 102);
    QCOMPARE(gama->CarTypeName, QString());
    QCOMPARE(gama->CarImageID, 0);
    QCOMPARE(gama->CarTypeID, 99);
    QCOMPARE(gama->Umax, 0.0);
    QCOMPARE(gama->CarGroup, QStringLiteral("Negrupirano"));
}

void TestCarList::newestEventAndBattery()
{
    const QList<TCarListRow> rows = LoadCarList(M4TestDB::conn(), {true, false});
    const TCarListRow *alfa = findCar(rows, 100);
    QVERIFY(alfa->HasStatus);
    QCOMPARE(alfa->EventType, QStringLiteral("O"));
    QCOMPARE(DateTimeToSQL(alfa->EventStart), QStringLiteral("2024-05-02 09:30:15"));
    QCOMPARE(alfa->EventResultID, 0);
    QCOMPARE(alfa->EventResult, QStringLiteral("Ok"));
    QVERIFY(alfa->Motor);
    QCOMPARE(alfa->BatteryStatus, QStringLiteral("Moguća greška kod sustava napajanja"));
    QCOMPARE(alfa->BatteryStatusID, 2);

    // Ties on the newest time: the row inserted last.
    const TCarListRow *gama = findCar(rows, 102);
    QCOMPARE(gama->EventType, QStringLiteral("N"));
    QCOMPARE(gama->EventResult, QStringLiteral("Uređaj ne odgovara"));
    QCOMPARE(gama->BatteryStatus, QStringLiteral("Greška kod punjenja glavnog akumulatora"));  // no type limits
    const TCarListRow *delta = findCar(rows, 103);
    QCOMPARE(delta->EventType, QStringLiteral("G"));
    QCOMPARE(delta->EventResultID, 238);
    QCOMPARE(delta->EventResult, QStringLiteral("Korisnik prekinuo"));
    QCOMPARE(delta->BatteryStatus, QStringLiteral("Prazna pomoćna baterija"));
    QCOMPARE(delta->BatteryStatusID, 1);

    const TCarListRow *eps = findCar(rows, 104);
    QCOMPARE(eps->EventResultID, 224);
    QCOMPARE(eps->EventResult, QStringLiteral("Loš kontrolni paket"));
    QCOMPARE(eps->BatteryStatus, QStringLiteral("OK"));
    QCOMPARE(eps->BatteryStatusID, 0);
}

void TestCarList::vehicleWithoutEvents()
{
    for (const auto &rows : {LoadCarList(M4TestDB::conn(), {true, true}),
                             LoadCarListPerVehicle(M4TestDB::conn(), {true, true})}) {
        const TCarListRow *beta = findCar(rows, 101);
        QVERIFY(beta->HasStatus);
        QCOMPARE(beta->EventType, QString());
        QVERIFY(beta->EventStart.isZero());
        QCOMPARE(beta->EventResultID, 0);
        QCOMPARE(beta->EventResult, QStringLiteral("Ok"));
        QCOMPARE(beta->BatteryStatus, QStringLiteral("Nema podataka"));
        QCOMPARE(beta->BatteryStatusID, 0);
    }
}

void TestCarList::queueHeadAndTotal()
{
    const QList<TCarListRow> rows = LoadCarList(M4TestDB::conn(), {false, true});
    const TCarListRow *alfa = findCar(rows, 100);
    QVERIFY(alfa->HasQueue);
    QCOMPARE(alfa->FileToSend, QStringLiteral("Firmware: a.bin"));
    QCOMPARE(alfa->FileSize, 2.0);
    QCOMPARE(alfa->FileUser, QStringLiteral("ana"));
    QCOMPARE(alfa->SizeTotal, 3.5);   // received and processed files do not count

    // Two oldest files at the same second: the first queued; the server's user is "daemon".
    const TCarListRow *gama = findCar(rows, 102);
    QCOMPARE(gama->FileToSend, QStringLiteral("Zone: Luka"));
    QCOMPARE(gama->FileUser, QStringLiteral("daemon"));
    QCOMPARE(gama->FileSize, 500 / 1024.0);
    QCOMPARE(gama->SizeTotal, 856 / 1024.0);
    // A user who no longer exists shows no name.
    const TCarListRow *delta = findCar(rows, 103);
    QCOMPARE(delta->FileToSend, QStringLiteral("Config"));
    QCOMPARE(delta->FileUser, QString());
    QCOMPARE(delta->SizeTotal, 756 / 1024.0);
    // Empty user and size of the head; empty sizes do not count.
    const TCarListRow *zeta = findCar(rows, 105);
    QCOMPARE(zeta->FileToSend, QString());
    QCOMPARE(zeta->FileUser, QString());
    QCOMPARE(zeta->FileSize, 0.0);
    QCOMPARE(zeta->SizeTotal, 100 / 1024.0);
    const TCarListRow *eta = findCar(rows, 106);
    QCOMPARE(eta->FileToSend, QStringLiteral("no size"));
    QCOMPARE(eta->FileUser, QStringLiteral("marko"));
    QCOMPARE(eta->SizeTotal, 0.0);
}

void TestCarList::emptyQueue()
{
    for (const auto &rows : {LoadCarList(M4TestDB::conn(), {true, true}),
                             LoadCarListPerVehicle(M4TestDB::conn(), {true, true})}) {
        for (int id : {101, 104}) {
            const TCarListRow *r = findCar(rows, id);
            QVERIFY(r->HasQueue);
            QCOMPARE(r->FileToSend, QStringLiteral("Prazan red čekanja"));
            QCOMPARE(r->FileUser, QString());
            QCOMPARE(r->FileSize, 0.0);
            QCOMPARE(r->SizeTotal, 0.0);
        }
    }
}

void TestCarList::settingsOff()
{
    const QList<TCarListRow> rows = LoadCarList(M4TestDB::conn(), {false, false});
    QCOMPARE(rows.size(), 7);
    for (const TCarListRow &r : rows) {
        QVERIFY(!r.HasStatus);
        QVERIFY(!r.HasQueue);
        QCOMPARE(r.EventResult, QString());
        QCOMPARE(r.BatteryStatus, QString());
        QCOMPARE(r.BatteryStatusID, -1);
        QCOMPARE(r.FileToSend, QString());
        QCOMPARE(r.SizeTotal, 0.0);
    }
    QCOMPARE(findCar(rows, 100)->CarName, QStringLiteral("Alfa"));
}

void TestCarList::statementCount_data()
{
    QTest::addColumn<bool>("status");
    QTest::addColumn<bool>("queue");
    QTest::addColumn<int>("fixed");
    QTest::addColumn<int>("perVehicle");   // per vehicle with one pending file
    QTest::newRow("both on") << true << true << 4 << 3;
    QTest::newRow("status only") << true << false << 2 << 1;
    QTest::newRow("queue only") << false << true << 3 << 2;
    QTest::newRow("both off") << false << false << 1 << 0;
}

void TestCarList::statementCount()
{
    QFETCH(bool, status);
    QFETCH(bool, queue);
    QFETCH(int, fixed);
    QFETCH(int, perVehicle);
    M4TestDB::reset();
    M4TestDB::exec("INSERT INTO cartypes (CarTypeID, CarTypeName) VALUES (1, 'T')");
    const TCarListOptions options{status, queue};
    for (int cars : {3, 40}) {
        addCars(1 + 1000 * cars, cars - M4TestDB::value("SELECT COUNT(*) FROM cars").toInt());
        int counted = -1;
        QCOMPARE(serverStatements([&] { QCOMPARE(LoadCarList(M4TestDB::conn(), options, &counted).size(), cars); }),
                 fixed);
        QCOMPARE(counted, fixed);
        QCOMPARE(serverStatements([&] { LoadCarListPerVehicle(M4TestDB::conn(), options, &counted); }),
                 1 + perVehicle * cars);
        QCOMPARE(counted, 1 + perVehicle * cars);
    }
}

void TestCarList::storeRecords()
{
    TOMXStorage store;
    auto zone = std::make_unique<TOMXDBObject>(okZone);
    zone->ID = 7;
    store.AddObject(std::move(zone));
    const QList<TCarListRow> rows = LoadCarList(M4TestDB::conn(), {false, false});
    FillCarObjects(store, rows);
    FillCarObjects(store, rows);   // a second refresh replaces the records
    QCOMPARE(store.Count(okCar), 7);
    QCOMPARE(store.Count(okZone), 1);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(store.Objects(okCar).at(i)->ID, rows.at(i).CarID);
    const TOMXDBObject *alfa = store.FindObject(okCar, 100);
    QVERIFY(alfa);
    QCOMPARE(alfa->Kind, quint8(34));
    QCOMPARE(alfa->Name, QStringLiteral("Alfa"));
    QCOMPARE(alfa->GroupID, 10);
    QCOMPARE(alfa->GroupName, QStringLiteral("Teretna"));
    QCOMPARE(alfa->Icon, qint16(7));
    QCOMPARE(alfa->Color, 255);
    QCOMPARE(alfa->DeviceVersion, quint8(4));
    QCOMPARE(alfa->Checked, quint8(1));
    QCOMPARE(alfa->X, 0.0f);
    QCOMPARE(alfa->Data, QByteArray::fromHex("000003000001000000000000"));
    // An ungrouped vehicle's record carries the empty group name, not the list's text.
    QCOMPARE(store.FindObject(okCar, 101)->GroupName, QString());
    QCOMPARE(store.FindObject(okCar, 102)->Data, QByteArray::fromHex("000000000063000000000000"));
}

void TestCarList::copyConfig()
{
    const QByteArray record = allBytes();
    M4TestDB::exec("UPDATE cars SET CarConfig=\"" + EscapeSQLBytes(record) + "\" WHERE CarID=100");
    M4TestDB::exec("DELETE FROM carfiles WHERE CarID=101");
    QVERIFY(CopyCarConfig(M4TestDB::conn(), 100, 101, 5));

    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = "SELECT CarConfig FROM cars WHERE CarID=101";
    q.Open();
    QCOMPARE(q.FieldBytesByName("CarConfig"), record);
    q.SQL = "SELECT *, TIMESTAMPDIFF(SECOND, FileStart, now()) AS Age FROM carfiles WHERE CarID=101";
    q.Open();
    QCOMPARE(q.RecordCount, 1);
    QCOMPARE(q.FieldBytesByName("FileBody"), record);
    QCOMPARE(q.FieldByName("FileSendRec"), QStringLiteral("S"));
    QCOMPARE(q.FieldByName("IsFileSent"), QStringLiteral("N"));
    QCOMPARE(q.FieldByName("WareHouseID"), QStringLiteral("33024"));
    QCOMPARE(q.FieldByName("FileSize"), QStringLiteral("256"));
    QCOMPARE(q.FieldByName("TransactionID"), QStringLiteral("0"));
    QCOMPARE(q.FieldByName("FileDescription"), QStringLiteral("Config"));
    QCOMPARE(q.FieldByName("UserID"), QStringLiteral("5"));
    QVERIFY(q.FieldAsInt("Age", 999) < 60);
    // The source is unchanged.
    q.SQL = "SELECT CarConfig FROM cars WHERE CarID=100";
    q.Open();
    QCOMPARE(q.FieldBytesByName("CarConfig"), record);

    // The next refresh shows the file at the head of the target's queue.
    const QList<TCarListRow> rows = LoadCarList(M4TestDB::conn(), {true, true});
    const TCarListRow *beta = findCar(rows, 101);
    QVERIFY(beta);
    QCOMPARE(beta->FileToSend, QStringLiteral("Config"));
    QCOMPARE(beta->FileUser, QStringLiteral("ana"));
    QCOMPARE(beta->FileSize, 0.25);
    QCOMPARE(beta->SizeTotal, 0.25);
}

void TestCarList::copyConfigRefused_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::newRow("empty record") << QByteArray() << 100 << 101;
    QTest::newRow("255 bytes") << allBytes().left(255) << 100 << 101;
    QTest::newRow("257 bytes") << allBytes() + "x" << 100 << 101;
    QTest::newRow("same vehicle") << allBytes() << 100 << 100;
    QTest::newRow("missing source") << allBytes() << 555 << 101;
}

void TestCarList::copyConfigRefused()
{
    QFETCH(QByteArray, record);
    QFETCH(int, source);
    QFETCH(int, target);
    M4TestDB::exec("UPDATE cars SET CarConfig=\"" + EscapeSQLBytes(record) + "\" WHERE CarID=100");
    M4TestDB::exec("UPDATE cars SET CarConfig=\"old\" WHERE CarID=101");
    const QString files = M4TestDB::value("SELECT COUNT(*) FROM carfiles");
    QVERIFY(!CopyCarConfig(M4TestDB::conn(), source, target, 5));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM carfiles"), files);
    QCOMPARE(M4TestDB::value("SELECT CarConfig FROM cars WHERE CarID=101"), QStringLiteral("old"));
    QCOMPARE(M4TestDB::value("SELECT HEX(CarConfig) FROM cars WHERE CarID=100"), QString::fromLatin1(record.toHex().toUpper()));
}

void TestCarList::copyTexts()
{
    QCOMPARE(CopyCarConfigQuestion("Alfa", "Beta \"2\""),
             QStringLiteral("Primjeniti konfiguraciju vozila \"Alfa\" na vozilu \"Beta \"2\"\"?"));
    QCOMPARE(CopyCarConfigQuestion("%2", "%1"), QStringLiteral("Primjeniti konfiguraciju vozila \"%2\" na vozilu \"%1\"?"));
    QCOMPARE(CarConfigDragText("Alfa"), QStringLiteral("Alfa config"));
    QVERIFY(!CanDropCarConfig(100, 100));
    QVERIFY(CanDropCarConfig(100, 101));
}

QTEST_GUILESS_MAIN(TestCarList)
#include "tst_carlist.moc"
