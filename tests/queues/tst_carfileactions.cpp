// Firmware files read and queued, and the row actions that must only touch a row still in
// the state the operator saw.
#include "m4testdb.h"
#include "queues/omxcCarFileActions.h"
#include "queues/omxcCarFileQueue.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString start = QStringLiteral("2026-03-04 05:06:07");

// One row of carfiles: processed flag, direction and description.
void addRow(const QString &sent, const QString &direction, int carID = 100)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, WareHouseID, "
                                  "FileSize, TransactionID, FileBody, FileDescription, UserID) VALUES "
                                  "(%1, '%2', '%3', '%4', 32768, 3, 0, x'00FF0A', 'Firmware: a.bin', 5)")
                       .arg(carID)
                       .arg(start, direction, sent));
}

TCarFileKey key(int carID = 100)
{
    return TCarFileKey{carID, start, 32768, 0};
}

QString state()
{
    return M4TestDB::value(QStringLiteral("SELECT CONCAT_WS('|', IsFileSent, FileDescription) FROM carfiles "
                                          "WHERE CarID=100"));
}

} // namespace

class TestCarFileActions : public QObject {
    Q_OBJECT
private slots:
    void init();

    void queuesFileFromDisk();
    void refusesOversizedFile();
    void unreadableFileWritesNothing();
    void actsOnlyOnShownState_data();
    void actsOnlyOnShownState();
    void copiesForAnotherVehicle();
    void extractsBody();
};

void TestCarFileActions::init()
{
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (100, 'Alfa'), (101, 'Beta')"));
}

void TestCarFileActions::queuesFileFromDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw \"2\"\\'x'.bin"));
    QByteArray body("\x00\x1A\x0A\x27\x22\x5C\xFF", 7);
    body = body.repeated(1000);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(body);
    f.close();

    QVERIFY(QueueCarFileFromPath(M4TestDB::conn(), 101, CarFileBootLoader, path, 4));
    QCOMPARE(M4TestDB::value("SELECT CONCAT_WS('|', CarID, WareHouseID, FileSize, IsFileSent, UserID) FROM carfiles"),
             QStringLiteral("101|33280|7000|N|4"));
    QCOMPARE(M4TestDB::value("SELECT HEX(FileBody) FROM carfiles"), QString::fromLatin1(body.toHex().toUpper()));
    QCOMPARE(M4TestDB::value("SELECT FileDescription FROM carfiles"),
             QStringLiteral("Boot-loader: fw \"2\"\\'x'.bin"));
    QCOMPARE(CarFileProducerDescription(CarFileFirmware, QStringLiteral("/a/b/m4.bin")), QStringLiteral("Firmware: m4.bin"));
}

void TestCarFileActions::refusesOversizedFile()
{
    const qint64 limit = M4TestDB::value(QStringLiteral("SELECT @@max_allowed_packet")).toLongLong();
    QVERIFY(limit > 0);
    try {
        CheckPacketSize(M4TestDB::conn(), limit + 1);
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY(e.message().contains(QStringLiteral("max_allowed_packet")));
    }
    CheckPacketSize(M4TestDB::conn(), limit);

    // End to end: a file too large for the server's packet limit is refused with that
    // reason and leaves no row.
    const QString global = M4TestDB::value(QStringLiteral("SELECT @@GLOBAL.max_allowed_packet"));
    M4TestDB::exec(QStringLiteral("SET GLOBAL max_allowed_packet=1048576"));
    struct TRestore {
        QString value;
        ~TRestore() { ExecuteSQL(M4TestDB::conn(), QStringLiteral("SET GLOBAL max_allowed_packet=%1").arg(value)); }
    } restore{global};
    const std::unique_ptr<TZConnection> small = M4TestDB::newConnection();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(700 * 1024, '\x27'));
    f.close();
    try {
        QueueCarFileFromPath(small.get(), 101, CarFileFirmware, path, 4);
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("max_allowed_packet")), qPrintable(e.message()));
    }
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM carfiles"), QStringLiteral("0"));
}

void TestCarFileActions::unreadableFileWritesNothing()
{
    QVERIFY(!QueueCarFileFromPath(M4TestDB::conn(), 101, CarFileFirmware, QStringLiteral("/nonexistent/x.bin"), 4));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM carfiles"), QStringLiteral("0"));
}

void TestCarFileActions::actsOnlyOnShownState_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("after");
    QTest::newRow("cancel pending") << "N" << "S" << "cancel" << 1 << "Y|Firmware: a.bin;Canceled";
    QTest::newRow("cancel delivered meanwhile") << "Y" << "S" << "cancel" << 0 << "Y|Firmware: a.bin";
    QTest::newRow("cancel received") << "N" << "R" << "cancel" << 0 << "N|Firmware: a.bin";
    QTest::newRow("re-send processed") << "Y" << "S" << "resend" << 1 << "N|Firmware: a.bin;Resend";
    QTest::newRow("re-send pending") << "N" << "S" << "resend" << 0 << "N|Firmware: a.bin";
    QTest::newRow("re-send received") << "Y" << "R" << "resend" << 0 << "Y|Firmware: a.bin";
    QTest::newRow("delete shown processed") << "Y" << "S" << "delete-processed" << 1 << "";
    QTest::newRow("delete shown pending, now processed") << "Y" << "S" << "delete-pending" << 0 << "Y|Firmware: a.bin";
    QTest::newRow("delete received") << "Y" << "R" << "delete-processed" << 0 << "Y|Firmware: a.bin";
}

void TestCarFileActions::actsOnlyOnShownState()
{
    QFETCH(QString, sent);
    QFETCH(QString, direction);
    QFETCH(QString, action);
    QFETCH(int, changed);
    QFETCH(QString, after);
    addRow(sent, direction);
    addRow(QStringLiteral("N"), QStringLiteral("S"), 101);   // same key but another vehicle
    int n = -1;
    if (action == QLatin1String("cancel"))
        n = CancelCarFile(M4TestDB::conn(), key());
    else if (action == QLatin1String("resend"))
        n = ResendCarFile(M4TestDB::conn(), key());
    else
        n = DeleteCarFile(M4TestDB::conn(), key(), action == QLatin1String("delete-processed"));
    QCOMPARE(n, changed);
    QCOMPARE(state(), after);
    QCOMPARE(M4TestDB::value("SELECT CONCAT_WS('|', IsFileSent, FileDescription) FROM carfiles WHERE CarID=101"),
             QStringLiteral("N|Firmware: a.bin"));
    // Suffixes accumulate.
    if (action == QLatin1String("cancel") && changed) {
        QCOMPARE(ResendCarFile(M4TestDB::conn(), key()), 1);
        QCOMPARE(CancelCarFile(M4TestDB::conn(), key()), 1);
        QCOMPARE(state(), QStringLiteral("Y|Firmware: a.bin;Canceled;Resend;Canceled"));
    }
}

void TestCarFileActions::copiesForAnotherVehicle()
{
    addRow(QStringLiteral("Y"), QStringLiteral("S"));
    QCOMPARE(CopyCarFile(M4TestDB::conn(), key(), 101, 9), 1);
    QCOMPARE(M4TestDB::value("SELECT CONCAT_WS('|', IsFileSent, FileSendRec, WareHouseID, FileSize, HEX(FileBody), "
                             "FileDescription, UserID, FileStart > '2026-03-04 05:06:07') FROM carfiles WHERE CarID=101"),
             QStringLiteral("N|S|32768|3|00FF0A|Firmware: a.bin|9|1"));
    // A row gone meanwhile copies nothing.
    M4TestDB::exec(QStringLiteral("DELETE FROM carfiles WHERE CarID=100"));
    QCOMPARE(CopyCarFile(M4TestDB::conn(), key(), 101, 9), 0);
}

void TestCarFileActions::extractsBody()
{
    addRow(QStringLiteral("N"), QStringLiteral("S"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("much longer old content");
    old.close();
    QCOMPARE(ExtractCarFile(M4TestDB::conn(), key(), path), QString());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\x00\xFF\x0A", 3));
    f.close();

    // Vanished row, unwritable target, unreadable table: each says why and leaves the file.
    QVERIFY(!ExtractCarFile(M4TestDB::conn(), key(101), path).isEmpty());
    QVERIFY(!ExtractCarFile(M4TestDB::conn(), key(), dir.filePath(QStringLiteral("no/such/dir/t.txt"))).isEmpty());
    {
        TTableAway away(QStringLiteral("carfiles"));
        QVERIFY(!ExtractCarFile(M4TestDB::conn(), key(), path).isEmpty());
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\x00\xFF\x0A", 3));
}

QTEST_GUILESS_MAIN(TestCarFileActions)
#include "tst_carfileactions.moc"
