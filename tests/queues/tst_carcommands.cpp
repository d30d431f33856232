// The sleep command's two raw bytes, the hexadecimal display and the command list of a period.
#include "m4testdb.h"
#include "queues/omxcCarCommands.h"

#include <QtTest>

class TestCarCommands : public QObject {
    Q_OBJECT
private slots:
    void init();

    void sleepBody_data();
    void sleepBody();
    void sleepOutOfRangeWritesNothing_data();
    void sleepOutOfRangeWritesNothing();
    void formatsHex_data();
    void formatsHex();
    void listsPeriod();
};

void TestCarCommands::init()
{
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (100, 'Alfa')"));
}

void TestCarCommands::sleepBody_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("hex");
    QTest::newRow("1") << 1 << "0100";
    QTest::newRow("10, line feed") << 10 << "0A00";
    QTest::newRow("26, ctrl-z") << 26 << "1A00";
    QTest::newRow("200, not UTF-8") << 200 << "C800";
    QTest::newRow("256, zero low byte") << 256 << "0001";
    QTest::newRow("quote and backslash") << (0x5C << 8 | 0x27) << "275C";
    QTest::newRow("300") << 300 << "2C01";
    QTest::newRow("65535") << 65535 << "FFFF";
}

void TestCarCommands::sleepBody()
{
    QFETCH(int, minutes);
    QFETCH(QString, hex);
    QueueSleepCommand(M4TestDB::conn(), 100, minutes, 6);
    QCOMPARE(M4TestDB::value("SELECT CONCAT_WS('|', CarID, CommandID, HEX(CommandBody), LENGTH(CommandBody), "
                             "IsCommandSent, UserID, CommandSend IS NULL) FROM carcommands"),
             QStringLiteral("100|216|%1|2|N|6|1").arg(hex));
    QCOMPARE(QString::fromLatin1(WordToString(quint16(minutes)).toHex().toUpper()), hex);
}

void TestCarCommands::sleepOutOfRangeWritesNothing_data()
{
    QTest::addColumn<int>("minutes");
    QTest::newRow("0") << 0;
    QTest::newRow("65536") << 65536;
    QTest::newRow("negative") << -1;
}

void TestCarCommands::sleepOutOfRangeWritesNothing()
{
    QFETCH(int, minutes);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, QueueSleepCommand(M4TestDB::conn(), 100, minutes, 6));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM carcommands"), QStringLiteral("0"));
}

void TestCarCommands::formatsHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("one byte") << "D8" << "D8h ";
    QTest::newRow("two bytes") << "D80A" << "D8h 0Ah ";
    QTest::newRow("odd") << "D80" << "D8h 0";
}

void TestCarCommands::formatsHex()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(FormatHexString(text), shown);
}

void TestCarCommands::listsPeriod()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO users (UserID, UserName) VALUES (6, 'ana')"));
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO carcommands (CarID, CommandStart, CommandSend, CommandID, CommandBody, IsCommandSent, "
        "ResponseBody, CarrierType, UserID) VALUES "
        "(100, now() - INTERVAL 5 DAY, now(), 210, x'D201', 'Y', x'00', 'C', 0), "
        "(100, now(), NULL, 216, x'0A00', 'N', '', 'N', 6), "
        "(100, now() - INTERVAL 5 DAY, NULL, 216, x'0100', 'N', '', 'N', 6)"));
    const TDateTime today = TDateTime::today();
    const TCarCommandList list = LoadCarCommandList(M4TestDB::conn(), today, today);
    QVERIFY(list.Ok);
    QCOMPARE(list.Rows.size(), 2);
    QStringList rows;
    for (const TCarCommandListRow &r : list.Rows)
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                    .arg(r.CommandID)
                    .arg(r.Request, r.Response, r.UserName, r.CarrierType)
                    .arg(r.Processed)
                    .arg(bool(r.CommandSend));
    rows.sort();
    QCOMPARE(rows, (QStringList{"210|D2h 01h |00h |daemon|C|1|1", "216|0Ah 00h ||ana|N|0|0"}));

    TTableAway away(QStringLiteral("carcommands"));
    const TCarCommandList failed = LoadCarCommandList(M4TestDB::conn(), today, today);
    QVERIFY(!failed.Ok);
    QVERIFY(!failed.ErrorText.isEmpty());
}

QTEST_GUILESS_MAIN(TestCarCommands)
#include "tst_carcommands.moc"
