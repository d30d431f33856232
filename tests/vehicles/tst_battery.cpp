// Battery verdict, event result texts and colours, event type texts.
#include "vehicles/omxcBattery.h"

#include <QTest>

// Each *_data slot fills a table, and QtTest runs the slot of the same name without the suffix
// once per row. The plain slots run once.
class TestBattery : public QObject {
    Q_OBJECT
private slots:
    void verdict_data();
    void verdict();
    void resultTexts_data();
    void resultTexts();
    void batteryColours();
    void eventTypes();
};

void TestBattery::verdict_data()
{
    // The first two columns are the lower and upper limits. Going by the rows, ugt and upt are
    // checked against those limits as the main and backup voltages. ug5 and up5 are checked for
    // falling below the lower limit and for lying more than 1.5 apart.
    QTest::addColumn<double>("umin");
    QTest::addColumn<double>("umax");
    QTest::addColumn<double>("ugt");
    QTest::addColumn<double>("upt");
    QTest::addColumn<double>("ug5");
    QTest::addColumn<double>("up5");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");

    const QString ok = QStringLiteral("OK");
    // The verdict is "no data" with code 0 only when all four voltages are zero, whatever the
    // limits.
    QTest::newRow("all zero") << 11.0 << 14.5 << 0.0 << 0.0 << 0.0 << 0.0 << "Nema podataka" << 0;
    QTest::newRow("all zero, no limits") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << "Nema podataka" << 0;
    QTest::newRow("within limits") << 11.0 << 14.5 << 12.5 << 12.4 << 12.3 << 12.2 << ok << 0;
    // 14.0 - 12.2 = 1.8 exceeds 1.5, so the row expects the warning code 2 rather than the fault
    // code 1.
    QTest::newRow("off voltages 1.8 apart") << 11.0 << 14.5 << 12.5 << 12.4 << 14.0 << 12.2
                                            << "Moguća greška kod sustava napajanja" << 2;
    // The order of the two voltages does not matter: 13.6 - 12.0 = 1.6 also warns, so the gap is
    // taken either way round.
    QTest::newRow("off voltages 1.6 apart") << 11.0 << 14.5 << 12.5 << 12.4 << 12.0 << 13.6
                                            << "Moguća greška kod sustava napajanja" << 2;
    // A gap of exactly 1.5 passes, so only a gap strictly above 1.5 warns.
    QTest::newRow("off voltages exactly 1.5 apart") << 11.0 << 14.5 << 12.5 << 12.4 << 12.0 << 13.5 << ok << 0;
    // Single-precision values: 16.1 - 14.6 is 1.5 (above it in double precision),
    // 16.2 - 14.7 is above 1.5 (1.5 in double precision).
    QTest::newRow("16.1 and 14.6 in single precision") << 11.0 << 17.0 << 15.0 << 15.0 << 16.1 << 14.6 << ok << 0;
    QTest::newRow("16.2 and 14.7 in single precision") << 11.0 << 17.0 << 15.0 << 15.0 << 16.2 << 14.7
                                                       << "Moguća greška kod sustava napajanja" << 2;
    // One nonzero voltage is enough to leave the no-data case. The main voltage of 0 then falls
    // below 11.0.
    QTest::newRow("only one voltage") << 11.0 << 14.5 << 0.0 << 0.0 << 0.0 << 0.1 << "Prazan glavni akumulator" << 1;
    QTest::newRow("main below") << 11.0 << 14.5 << 10.9 << 12.4 << 12.3 << 12.2 << "Prazan glavni akumulator" << 1;
    // The limits are inclusive: the minimum here and the maximum further down both pass.
    QTest::newRow("main at minimum") << 11.0 << 14.5 << 11.0 << 12.4 << 12.3 << 12.2 << ok << 0;
    // 11.09999999 against a minimum of 11.1 still passes, so the row expects both values to
    // compare equal once held in single precision.
    QTest::newRow("main at minimum after single rounding")
        << 11.1 << 14.5 << 11.09999999 << 12.4 << 12.3 << 12.2 << ok << 0;
    QTest::newRow("main above") << 11.0 << 14.5 << 14.6 << 12.4 << 12.3 << 12.2
                                << "Greška kod punjenja glavnog akumulatora" << 1;
    QTest::newRow("main at maximum") << 11.0 << 14.5 << 14.5 << 12.4 << 12.3 << 12.2 << ok << 0;
    // With both limits zero, the main voltage 12.5 lies above the maximum of 0. Missing limits
    // still take part in the check.
    QTest::newRow("type without limits") << 0.0 << 0.0 << 12.5 << 0.0 << 0.0 << 0.0
                                         << "Greška kod punjenja glavnog akumulatora" << 1;
    QTest::newRow("backup below") << 11.0 << 14.5 << 12.5 << 10.0 << 12.3 << 12.2 << "Prazna pomoćna baterija" << 1;
    QTest::newRow("backup above") << 11.0 << 14.5 << 12.5 << 15.0 << 12.3 << 12.2
                                  << "Greška kod punjenja pomoćnoj baterije" << 1;
    QTest::newRow("backup off below") << 11.0 << 14.5 << 12.5 << 12.4 << 12.3 << 10.5
                                      << "Greška kod pomoćne baterije" << 1;
    QTest::newRow("main off below") << 11.0 << 14.5 << 12.5 << 12.4 << 10.5 << 12.2
                                    << "Greška kod glavnog akumulatora" << 1;
    // The first matching rule wins.
    QTest::newRow("both off below: backup first") << 11.0 << 14.5 << 12.5 << 12.4 << 10.5 << 10.6
                                                  << "Greška kod pomoćne baterije" << 1;
    // The main-voltage check comes before the backup-voltage check.
    QTest::newRow("main below beats backup above") << 11.0 << 14.5 << 10.0 << 15.0 << 12.3 << 12.2
                                                   << "Prazan glavni akumulator" << 1;
    // The backup-below fault is reported although 14.0 - 11.5 = 2.5 would also warn.
    QTest::newRow("backup below beats off difference") << 11.0 << 14.5 << 12.5 << 10.0 << 14.0 << 11.5
                                                       << "Prazna pomoćna baterija" << 1;
}

void TestBattery::verdict()
{
    QFETCH(double, umin);
    QFETCH(double, umax);
    QFETCH(double, ugt);
    QFETCH(double, upt);
    QFETCH(double, ug5);
    QFETCH(double, up5);
    QFETCH(QString, text);
    QFETCH(int, code);
    // Every row must give the same verdict with the motor flag off and on.
    for (bool motor : {false, true}) {
        // The call takes the maximum before the minimum, the reverse of the column order.
        const TBatteryStatus s = GetBatteryStatus(motor, umax, umin, ugt, upt, ug5, up5);
        QCOMPARE(s.Text, text);
        QCOMPARE(s.Code, code);
        QString t;
        // Starting at -1 shows that the out-parameter overload really writes the code, even when
        // the code is 0.
        int c = -1;
        GetBatteryStatus(motor, umax, umin, ugt, upt, ug5, up5, t, c);
        QCOMPARE(t, text);
        QCOMPARE(c, code);
    }
}

void TestBattery::resultTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    // Code 0 is green, codes 238, 244 and 245 are yellow, and every other listed code is red.
    const QColor green(191, 255, 191), yellow(255, 255, 166), red(255, 187, 187);
    QTest::newRow("0") << 0 << "Ok" << green;
    QTest::newRow("224") << 224 << "Loš kontrolni paket" << red;
    QTest::newRow("226") << 226 << "Uređaj ne odgovara" << red;
    QTest::newRow("231") << 231 << "Datoteka je veća od očekivanog" << red;
    QTest::newRow("235") << 235 << "Uređaj ne odgovara" << red;
    QTest::newRow("236") << 236 << "Odšo nosioc" << red;
    QTest::newRow("238") << 238 << "Korisnik prekinuo" << yellow;
    QTest::newRow("239") << 239 << "Nema slobodnog mjesta za slanje datoteke" << red;
    QTest::newRow("244") << 244 << "On-line prekinut serverom" << yellow;
    QTest::newRow("245") << 245 << "Administrator prekinuo" << yellow;
    // Codes without a text give an empty string and are still red, so red is what unknown codes
    // get.
    QTest::newRow("17") << 17 << "" << red;
    QTest::newRow("223") << 223 << "" << red;
    QTest::newRow("246") << 246 << "" << red;
    QTest::newRow("250") << 250 << "" << red;
    QTest::newRow("255") << 255 << "" << red;
}

void TestBattery::resultTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QCOMPARE(EventResultText(code), text);
    QCOMPARE(EventResultColor(code), colour);
}

void TestBattery::batteryColours()
{
    // Battery codes reuse the event colours: 0 is green, 1 red and 2 yellow.
    QCOMPARE(BatteryStatusColor(0), QColor(191, 255, 191));
    QCOMPARE(BatteryStatusColor(1), QColor(255, 187, 187));
    QCOMPARE(BatteryStatusColor(2), QColor(255, 255, 166));
    // A battery code outside 0..2 yields an invalid QColor rather than some default colour.
    QVERIFY(!BatteryStatusColor(-1).isValid());
}

void TestBattery::eventTypes()
{
    // Each event type is a single letter. An unknown letter or an empty argument gives an empty
    // string.
    QCOMPARE(EventTypeText("F"), QStringLiteral("File transfer"));
    QCOMPARE(EventTypeText("O"), QStringLiteral("On-line"));
    QCOMPARE(EventTypeText("S"), QStringLiteral("Scheduled"));
    QCOMPARE(EventTypeText("N"), QStringLiteral("System"));
    QCOMPARE(EventTypeText("G"), QStringLiteral("GPRS transfer"));
    QCOMPARE(EventTypeText("X"), QString());
    QCOMPARE(EventTypeText(""), QString());
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBattery)
#include "tst_battery.moc"
