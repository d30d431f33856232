// Queuing files for vehicles: the carfiles row of every kind, byte-exact bodies, and
// the configuration stored and queued together or not at all.
#include "m4testdb.h"
#include "m4testtext.h"
#include "queues/omxcCarFileQueue.h"
#include "queues/omxcZoneFile.h"

#include <QtTest>

namespace {

// Every byte value once, the ones that need escaping first.
QByteArray allBytes()
{
    // The eight leading bytes go first so checks such as startsWith can rely on them; the loop
    // then appends every other value from 255 down and skips those eight, giving 256 bytes in all.
    QByteArray b("\x00\x27\x22\x5C\x0A\x0D\x1A\x25", 8);
    for (int i = 255; i >= 0; --i) {
        if (!b.contains(char(i)))
            b.append(char(i));
    }
    return b;
}

QString hex(const QByteArray &bytes)
{
    // Uppercased so it matches the text the database's HEX() returns, which lets stored and
    // expected bodies be compared as strings.
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString fileRow(int carID)
{
    // Joins the fields with '|' in a fixed order, e.g. 32768|4|0|N|S|null|7|N|1. IFNULL is needed
    // because CONCAT_WS drops NULL arguments, which would shift every later field. The last field
    // is 1 when FileStart lies within the past hour.
    return M4TestDB::value(QStringLiteral(
        "SELECT CONCAT_WS('|', WareHouseID, FileSize, TransactionID, IsFileSent, FileSendRec, "
        "IFNULL(FileSend, 'null'), UserID, CarrierType, FileStart BETWEEN now() - INTERVAL 1 HOUR AND now()) "
        "FROM carfiles WHERE CarID=%1").arg(carID));
}

QString config(int carID)
{
    return M4TestDB::value(QStringLiteral("SELECT HEX(CarConfig) FROM cars WHERE CarID=%1").arg(carID));
}

// Counts the rows of every vehicle, so a row queued for the wrong car still changes the count.
int fileCount()
{
    return M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM carfiles")).toInt();
}

// Creates a trigger for the object's lifetime. The destructor drops it by the fixed name
// m4_refuse, which both trigger rows in the failure data use, and IF EXISTS keeps the drop from
// failing when no such trigger is present.
struct TTrigger {
    explicit TTrigger(const QString &sql) { M4TestDB::exec(sql); }
    ~TTrigger() { ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS m4_refuse")); }
};

} // namespace

class TestCarFileQueue : public QObject {
    Q_OBJECT
private slots:
    void init();

    void queuesOneRow_data();
    void queuesOneRow();
    void typedDescription_data() { M4AddTypedTextRows(); }
    void typedDescription();
    void storesAndQueuesConfig();
    void failedConfigWritesNothing_data();
    void failedConfigWritesNothing();
};

void TestCarFileQueue::init()
{
    // Both cars start with a known 256-byte configuration, so a test can show that a record it did
    // not target is left unchanged.
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName, CarConfig) VALUES "
                                  "(100, 'Alfa', REPEAT('a', 256)), (101, 'Beta', REPEAT('b', 256))"));
}

void TestCarFileQueue::queuesOneRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("kindNumber");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("description");
    // 300 copies of the 256 bytes give a 76800-byte body, far larger than the other rows.
    const QByteArray large = allBytes().repeated(300);
    QTest::newRow("firmware") << int(CarFileFirmware) << "32768" << large << "Firmware: m4 \"novi\" 'v2'\\a.bin";
    QTest::newRow("config") << int(CarFileConfig) << "33024" << allBytes() << "Config";
    QTest::newRow("boot-loader") << int(CarFileBootLoader) << "33280" << QByteArray("\x00", 1) << "Boot-loader: b%1.bin";
    QTest::newRow("zone") << int(CarFileZone) << "33536" << allBytes().left(17) << "Zone: Čakovec – šđžćč";
    // An empty body and an empty description must still queue a row, with FileSize 0.
    QTest::newRow("route") << int(CarFileRoute) << "16384" << QByteArray() << "";
}

void TestCarFileQueue::queuesOneRow()
{
    QFETCH(int, kind);
    QFETCH(QString, kindNumber);
    QFETCH(QByteArray, body);
    QFETCH(QString, description);
    QueueCarFile(M4TestDB::conn(), 101, kind, body, description, 7);

    QCOMPARE(fileCount(), 1);
    // Expected fields: the kind's number, the body size, TransactionID 0, not sent, direction S,
    // no send time, user 7, carrier N, started within the hour.
    QCOMPARE(fileRow(101), QStringLiteral("%1|%2|0|N|S|null|7|N|1").arg(kindNumber).arg(body.size()));
    QCOMPARE(M4TestDB::value("SELECT HEX(FileBody) FROM carfiles"), hex(body));
    // Length is checked apart from the hex, so a body stored short fails differently from one
    // stored altered.
    QCOMPARE(M4TestDB::value("SELECT LENGTH(FileBody) FROM carfiles").toInt(), body.size());
    QCOMPARE(M4TestDB::value("SELECT FileDescription FROM carfiles"), description);
    // The vehicles' records are not touched.
    QCOMPARE(config(101), hex(QByteArray(256, 'b')));
}

// A typed description, and a zone's name in a zone file's, reach the row byte for byte
// and move no other value.
void TestCarFileQueue::typedDescription()
{
    QFETCH(QString, text);
    // The body carries a %1 placeholder and both quote characters, so any formatting or quoting
    // applied on the way would change its four bytes.
    const QByteArray body("%1\"'", 4);
    QueueCarFile(M4TestDB::conn(), 101, CarFileFirmware, body, text, 7);
    // Zone 3 has no points in this fixture, so its queued body is empty and fileRow(100) shows
    // size 0.
    QueueZoneFile(M4TestDB::conn(), 100, 3, text, 8);
    QCOMPARE(M4StoredBytes(QStringLiteral("SELECT FileDescription FROM carfiles WHERE CarID=101")), text.toUtf8());
    QCOMPARE(M4StoredBytes(QStringLiteral("SELECT FileDescription FROM carfiles WHERE CarID=100")),
             QByteArray("Zone: ") + text.toUtf8());
    QCOMPARE(M4StoredBytes(QStringLiteral("SELECT FileBody FROM carfiles WHERE CarID=101")), body);
    QCOMPARE(fileRow(101), QStringLiteral("32768|4|0|N|S|null|7|N|1"));
    QCOMPARE(fileRow(100), QStringLiteral("33536|0|0|N|S|null|8|N|1"));
    QCOMPARE(fileCount(), 2);
}

void TestCarFileQueue::storesAndQueuesConfig()
{
    const QByteArray record = allBytes();
    // Guards the premise that a configuration record is exactly 256 bytes; the 255 and 257 rows of
    // failedConfigWritesNothing depend on that size.
    QCOMPARE(record.size(), 256);
    QVERIFY(record.startsWith(QByteArray("\x00\x27\x22\x5C", 4)));
    // Stores the record in cars and queues it under kind 33024, with description Config, for user
    // 9.
    StoreAndQueueCarConfig(M4TestDB::conn(), 101, record, 9);

    QCOMPARE(config(101), hex(record));
    QCOMPARE(fileRow(101), QStringLiteral("33024|256|0|N|S|null|9|N|1"));
    QCOMPARE(M4TestDB::value("SELECT HEX(FileBody) FROM carfiles WHERE CarID=101"), hex(record));
    QCOMPARE(M4TestDB::value("SELECT FileDescription FROM carfiles WHERE CarID=101"), QStringLiteral("Config"));
    QCOMPARE(config(100), hex(QByteArray(256, 'a')));
    QCOMPARE(fileCount(), 1);

    // The same record again (the UPDATE changes no row) is queued a second time.
    StoreAndQueueCarConfig(M4TestDB::conn(), 101, record, 9);
    QCOMPARE(fileCount(), 2);
    // Two rows but one distinct body: the repeat queued the same bytes again instead of being
    // skipped.
    QCOMPARE(M4TestDB::value("SELECT COUNT(DISTINCT HEX(FileBody)) FROM carfiles"), QStringLiteral("1"));
    // Both rows are committed: another client sees them.
    const std::unique_ptr<TZConnection> other = M4TestDB::newConnection();
    TOMXDirQuery q(other.get());
    q.SQL = QStringLiteral("SELECT COUNT(*) FROM carfiles WHERE CarID=101");
    q.Open();
    QCOMPARE(q.FieldByIndex(0), QStringLiteral("2"));
}

void TestCarFileQueue::failedConfigWritesNothing_data()
{
    // Each row names a trigger to create, a table to make unavailable, the target car, the record
    // size and a fragment that the raised message must contain.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("away");
    QTest::addColumn<int>("carID");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message");
    QTest::newRow("queue row refused") << "CREATE TRIGGER m4_refuse BEFORE INSERT ON carfiles FOR EACH ROW "
                                          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='red odbijen'"
                                       << "" << 101 << 256 << "red odbijen";
    QTest::newRow("record refused") << "CREATE TRIGGER m4_refuse BEFORE UPDATE ON cars FOR EACH ROW "
                                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='zapis odbijen'"
                                    << "" << 101 << 256 << "zapis odbijen";
    QTest::newRow("no queue table") << "" << "carfiles" << 101 << 256 << "carfiles";
    QTest::newRow("no such vehicle") << "" << "" << 555 << 256 << "Vozilo 555 ne postoji.";
    // Records one byte short or one byte long are refused, and the message must mention 256.
    QTest::newRow("255 bytes") << "" << "" << 101 << 255 << "256";
    QTest::newRow("257 bytes") << "" << "" << 101 << 257 << "256";
}

void TestCarFileQueue::failedConfigWritesNothing()
{
    QFETCH(QString, trigger);
    QFETCH(QString, away);
    QFETCH(int, carID);
    QFETCH(int, size);
    QFETCH(QString, message);
    // Two copies give 512 bytes, and left() cuts the wanted size from them, so 257 bytes can be
    // reached.
    const QByteArray record = allBytes().repeated(2).left(size);
    QString raised;
    {
        // The optionals let one body serve every row. Leaving the block destroys them, which drops
        // the trigger and restores the table before the checks below run.
        std::optional<TTrigger> refuse;
        if (!trigger.isEmpty())
            refuse.emplace(trigger);
        std::optional<TTableAway> gone;
        if (!away.isEmpty())
            gone.emplace(away);
        try {
            StoreAndQueueCarConfig(M4TestDB::conn(), carID, record, 9);
        } catch (const EDatabaseError &e) {
            raised = e.message();
        }
    }
    // If the call throws nothing, raised stays empty. No expected fragment is empty, so the check
    // then fails.
    QVERIFY2(raised.contains(message), qPrintable(raised));
    // Car 101 keeps its original record even in the car 555 row, and no queue row exists, so
    // neither half of the write survives a failure.
    QCOMPARE(config(101), hex(QByteArray(256, 'b')));
    QCOMPARE(fileCount(), 0);
    // The connection is fit for the next write.
    StoreAndQueueCarConfig(M4TestDB::conn(), 100, allBytes(), 9);
    // Car 100 takes the new record, and the queue holds exactly this one row.
    QCOMPARE(config(100), hex(allBytes()));
    QCOMPARE(fileCount(), 1);
}

QTEST_GUILESS_MAIN(TestCarFileQueue)
#include "tst_carfilequeue.moc"
