// The 256-byte configuration record: offsets, byte order and scales of its numbers,
// the bit rules of its flag bytes, ports, device type, texts, phone numbers, PIN,
// records of the wrong length, and .cfg files.
#include "vehicles/omxcCarConfig.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using R = CarConfigRecord;
// Declaring the enums as metatypes lets them serve as table columns and be read with QFETCH.
Q_DECLARE_METATYPE(R::Value)
Q_DECLARE_METATYPE(R::Flag)
Q_DECLARE_METATYPE(R::Text)

namespace {

// Every byte different from its neighbours, none 0: a stray write shows.
QByteArray pattern()
{
    QByteArray b;
    // The step of 37 keeps neighbouring bytes apart, and % 255 + 1 keeps every byte in 1..255. For
    // example, byte 0 is 12 and byte 1 is 49.
    for (int i = 0; i < R::Size; ++i)
        b.append(char((i * 37 + 11) % 255 + 1));
    return b;
}

QString hexAt(const R &r, int offset, int size)
{
    // Gives upper-case hex in record order, so a word shows its high byte first: 900 stored at
    // offset 166 reads "0384".
    return QString::fromLatin1(r.bytes().mid(offset, size).toHex().toUpper());
}

// Offsets whose bytes differ.
QList<int> changed(const QByteArray &a, const QByteArray &b)
{
    // Only the first R::Size bytes are compared, so both arrays must be at least that long.
    QList<int> out;
    for (int i = 0; i < R::Size; ++i) {
        if (a[i] != b[i])
            out << i;
    }
    return out;
}

QList<int> range(int offset, int size)
{
    // Returns consecutive offsets: range(48, 4) gives 48, 49, 50 and 51.
    QList<int> out;
    for (int i = 0; i < size; ++i)
        out << offset + i;
    return out;
}

} // namespace

class TestCarConfig : public QObject {
    Q_OBJECT
private slots:
    void anyLengthBecomes256_data();
    void anyLengthBecomes256();
    void zeroRecord();

    void values_data();
    void values();
    void outOfRangeRefused_data();
    void outOfRangeRefused();
    void everyStoredNumberReadsBack();

    void flags_data();
    void flags();
    void deviceType_data();
    void deviceType();
    void ports();
    void events();

    void texts_data();
    void texts();
    void numbers_data();
    void numbers();
    void pin();
    void reservedBytesCarried();

    void files();
};

// ---------------------------------------------------------------- length

void TestCarConfig::anyLengthBecomes256_data()
{
    // Records are cut or zero-padded to 256 bytes. Null and empty input give all zeros, 3 bytes
    // get 253 zeros added, and 300 bytes lose their last 44.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("null") << QByteArray() << QByteArray(256, '\0');
    QTest::newRow("empty") << QByteArray("") << QByteArray(256, '\0');
    QTest::newRow("short") << QByteArray("\xFF\x00\x7F", 3) << QByteArray("\xFF\x00\x7F", 3) + QByteArray(253, '\0');
    QTest::newRow("exact") << pattern() << pattern();
    QTest::newRow("long") << pattern() + QByteArray(44, '\xAA') << pattern();
}

void TestCarConfig::anyLengthBecomes256()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    const R r = R::fromBytes(input);
    QCOMPARE(r.bytes().size(), 256);
    QCOMPARE(r.bytes(), expected);
    // Reads and writes stay inside the record.
    QCOMPARE(r.wordAt(255), int(uchar(expected[255])) << 8);
    QCOMPARE(r.byteAt(256), 0);
    QCOMPARE(r.byteAt(-1), 0);
    R w = r;
    // Writes outside 0..255 are dropped, and the word written at 255 keeps only its high byte,
    // 0xAB.
    w.setByteAt(256, 1);
    w.setByteAt(-1, 1);
    w.setWordAt(255, 0xABCD);
    QCOMPARE(w.bytes().size(), 256);
    QCOMPARE(w.bytes().left(255), expected.left(255));
    QCOMPARE(w.byteAt(255), 0xAB);
}

void TestCarConfig::zeroRecord()
{
    // A default record is all zeros. The expectations below show what zero means for each field:
    // every port is an input with detection code ShortToGround, the device type is 0, no event is
    // set and the texts are empty.
    const R r;
    for (int port = 1; port <= 16; ++port) {
        QVERIFY(!r.portIsOutput(port));
        QCOMPARE(r.portOnDetection(port), int(R::ShortToGround));
        QCOMPARE(r.portOffDetection(port), int(R::ShortToGround));
        QVERIFY(!r.portMask(port));
    }
    for (int e = 0; e < R::EventCount; ++e) {
        QVERIFY(!r.event(R::Alarms, e));
        QVERIFY(!r.event(R::Warnings, e));
    }
    QCOMPARE(r.value(R::Quality), 0.0);
    QCOMPARE(r.deviceType(), int(R::MarivelMobile2));
    // Zero PIN bytes read as '?', so an empty PIN shows four of them.
    QCOMPARE(r.pin(), QStringLiteral("????"));
    QVERIFY(!r.flag(R::PINControl));
    for (R::Text t : {R::APN, R::Address, R::APNLogin, R::APNPassword})
        QCOMPARE(r.text(t), QString());
    QCOMPARE(r.number(1), QString());
    QCOMPARE(r.number(2), QString());
    for (R::Value v : {R::APNIP1, R::APNIP2, R::APNIP3, R::APNIP4, R::Port})
        QCOMPARE(r.value(v), 0.0);
}

// ---------------------------------------------------------------- numbers

void TestCarConfig::values_data()
{
    // Each row gives the value set, the field's offset, the stored bytes in hex and the value read
    // back. The value read back differs from the one set when a fractional step is dropped.
    QTest::addColumn<R::Value>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<double>("readBack");
    // Worked scales: 90 km/h stores 0x0384 = 900, a step of 0.1; 3000 rpm stores 0x1770 = 6000, a
    // step of 0.5; 11.5 V stores 0x2CEC = 11500, a step of 0.001.
    QTest::newRow("speed 90 km/h") << R::SpeedLimit << 90.0 << 166 << "0384" << 90.0;
    QTest::newRow("speed 6500 km/h") << R::SpeedLimit << 6500.0 << 166 << "FDE8" << 6500.0;
    QTest::newRow("engine 3000 rpm") << R::RPMLimit << 3000.0 << 164 << "1770" << 3000.0;
    QTest::newRow("engine 32767.5 rpm") << R::RPMLimit << 32767.5 << 164 << "FFFF" << 32767.5;
    QTest::newRow("main power min 11.5 V") << R::MPMin << 11.5 << 182 << "2CEC" << 11.5;
    QTest::newRow("main power max 0.29 V") << R::MPMax << 0.29 << 184 << "0122" << 0.29;
    QTest::newRow("aux power min 65.535 V") << R::APMin << 65.535 << 186 << "FFFF" << 65.535;
    QTest::newRow("aux power max 24.15 V") << R::APMax << 24.15 << 188 << "5E56" << 24.15;
    QTest::newRow("line 5 min 1.1 V") << R::AD5Min << 1.1 << 176 << "044C" << 1.1;
    QTest::newRow("line 5 max 4.35 V") << R::AD5Max << 4.35 << 178 << "10FE" << 4.35;
    QTest::newRow("shutdown 10.01 V") << R::MPShutdown << 10.01 << 158 << "271A" << 10.01;
    // Temperatures step by 0.01 (0.29 stores 0x1D = 29), and the filter Fc steps by 0.0001.
    QTest::newRow("temperature 0.29") << R::TempMax << 0.29 << 180 << "001D" << 0.29;
    QTest::newRow("temperature 655.35") << R::TempMax << 655.35 << 180 << "FFFF" << 655.35;
    QTest::newRow("filter Fc 0.0029") << R::FCFIIR << 0.0029 << 172 << "001D" << 0.0029;
    QTest::newRow("filter Q 6.5535") << R::QFIIR << 6.5535 << 174 << "FFFF" << 6.5535;
    // The buffer counts 512-byte units. 1024 stores 2, and 1535 / 512 ≈ 2.998 also stores 2
    // because the fraction is dropped. The largest value is 0xFFFF * 512 = 33553920.
    QTest::newRow("buffer 1024 bytes") << R::MSL << 1024.0 << 190 << "0002" << 1024.0;
    QTest::newRow("buffer 1535 bytes truncated") << R::MSL << 1535.0 << 190 << "0002" << 1024.0;
    QTest::newRow("buffer 33553920 bytes") << R::MSL << 33553920.0 << 190 << "FFFF" << 33553920.0;
    // The AD step is 0.15 V per count. 0.45 stores 3, 0.5 / 0.15 ≈ 3.33 also stores 3, and the
    // largest value is 255 * 0.15 = 38.25.
    QTest::newRow("AD step 0.45 V") << R::ADConf << 0.45 << 58 << "03" << 0.45;
    QTest::newRow("AD step 0.5 V truncated") << R::ADConf << 0.5 << 58 << "03" << 0.45;
    QTest::newRow("AD step 38.25 V") << R::ADConf << 38.25 << 58 << "FF" << 38.25;
    // Distances, times, the port and the retries use a step of 1. The one-byte rows store their
    // value as it is.
    QTest::newRow("minimal distance") << R::MinDis << 258.0 << 128 << "0102" << 258.0;
    QTest::newRow("minimal time") << R::MinTime << 65535.0 << 130 << "FFFF" << 65535.0;
    QTest::newRow("maximal time") << R::MaxTime << 3600.0 << 132 << "0E10" << 3600.0;
    QTest::newRow("AD time") << R::ADtime << 1.0 << 134 << "0001" << 1.0;
    QTest::newRow("Quillet time") << R::MMtime << 256.0 << 136 << "0100" << 256.0;
    QTest::newRow("save position every") << R::SavePosEvery << 300.0 << 160 << "012C" << 300.0;
    QTest::newRow("roaming retry") << R::GPRSRoamRetry << 60.0 << 162 << "003C" << 60.0;
    QTest::newRow("retry") << R::GPRSRetry << 30.0 << 170 << "001E" << 30.0;
    QTest::newRow("port") << R::Port << 8080.0 << 216 << "1F90" << 8080.0;
    QTest::newRow("IP 1") << R::APNIP1 << 192.0 << 212 << "C0" << 192.0;
    QTest::newRow("IP 2") << R::APNIP2 << 168.0 << 213 << "A8" << 168.0;
    QTest::newRow("IP 3") << R::APNIP3 << 1.0 << 214 << "01" << 1.0;
    QTest::newRow("IP 4") << R::APNIP4 << 255.0 << 215 << "FF" << 255.0;
    QTest::newRow("position mode") << R::TravelSaveMode << 3.0 << 39 << "03" << 3.0;
    QTest::newRow("full power mode") << R::CntSleep << 255.0 << 40 << "FF" << 255.0;
    QTest::newRow("vibration") << R::VibOn << 7.0 << 41 << "07" << 7.0;
    QTest::newRow("idling") << R::VibOff << 8.0 << 42 << "08" << 8.0;
    QTest::newRow("position fixes") << R::PFcnt << 9.0 << 43 << "09" << 9.0;
    QTest::newRow("roaming x") << R::RoamMult << 20.0 << 44 << "14" << 20.0;
    QTest::newRow("RPM time") << R::RPMTime << 10.0 << 46 << "0A" << 10.0;
    QTest::newRow("speed time") << R::SpeedTime << 11.0 << 47 << "0B" << 11.0;
    QTest::newRow("comparator 0") << R::Comp0 << 12.0 << 53 << "0C" << 12.0;
    QTest::newRow("comparator 1") << R::Comp1 << 13.0 << 54 << "0D" << 13.0;
    QTest::newRow("quality") << R::Quality << 5.0 << 62 << "05" << 5.0;
}

void TestCarConfig::values()
{
    QFETCH(R::Value, field);
    QFETCH(double, value);
    QFETCH(int, offset);
    QFETCH(QString, bytes);
    QFETCH(double, readBack);
    R r = R::fromBytes(pattern());
    QString error = QStringLiteral("not set");
    // Each pair of hex characters in a row's string is one byte, which gives the width of the
    // field.
    QVERIFY(r.setValue(field, value, &error));
    QCOMPARE(hexAt(r, offset, bytes.size() / 2), bytes);
    QCOMPARE(R::info(field).offset, offset);
    // Nothing else moves.
    for (int i : changed(pattern(), r.bytes()))
        QVERIFY2(i >= offset && i < offset + bytes.size() / 2, qPrintable(QString::number(i)));
    // A tolerance is used because scaled steps such as 0.001 are not exact in double precision.
    QVERIFY2(std::abs(r.value(field) - readBack) < 1e-9, qPrintable(QString::number(r.value(field), 'g', 17)));
}

void TestCarConfig::outOfRangeRefused_data()
{
    QTest::addColumn<R::Value>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("message");
    // Each message names the field and the refused value, then gives the range from 0 to the
    // largest storable value.
    const QString range = QStringLiteral(" nije u dopuštenom rasponu od 0 do ");
    // 32768 rpm would need 65536 half-steps, one more than a word holds. 6553.6 km/h and 65.536 V
    // fail the same way.
    QTest::newRow("engine 32768 rpm") << R::RPMLimit << 32768.0 << "RPM limit: 32768" + range + "32767.5.";
    QTest::newRow("speed 6553.6 km/h") << R::SpeedLimit << 6553.6 << "Speed limit: 6553.6" + range + "6553.5.";
    QTest::newRow("main power 65.536 V") << R::MPMin << 65.536 << "Main power minimum: 65.536" + range + "65.535.";
    QTest::newRow("shutdown 70 V") << R::MPShutdown << 70.0 << "Main power level to shutdown";
    QTest::newRow("temperature 655.36") << R::TempMax << 655.36 << "CPU temperature maximum";
    QTest::newRow("temperature below 0") << R::TempMax << -0.01 << "CPU temperature maximum: -0.01";
    QTest::newRow("filter 6.5536") << R::FCFIIR << 6.5536 << "Filter IIR Fc";
    QTest::newRow("filter 10000") << R::QFIIR << 10000.0 << "Filter IIR Q: 10000" + range + "6.5535.";
    // 38.4 V would be 256 steps of 0.15, one more than a byte holds.
    QTest::newRow("AD 256 steps") << R::ADConf << 38.4 << "do 38.25.";
    // 33554432 would be 65536 units of 512 bytes.
    QTest::newRow("buffer") << R::MSL << 33554432.0 << "Min. buffer content to send";
    QTest::newRow("Tavrin time") << R::MaxTime << 65536.0 << "Maximal time difference";
    QTest::newRow("port") << R::Port << 65536.0 << "Port";
    QTest::newRow("IP") << R::APNIP3 << 256.0 << "IP";
    QTest::newRow("byte") << R::CntSleep << 256.0 << "Full power mode";
    // Some one-byte fields have a ceiling below 255: 20 here, 5 for quality and 3 for the position
    // mode.
    QTest::newRow("roaming x") << R::RoamMult << 21.0 << "od 0 do 20.";
    QTest::newRow("quality") << R::Quality << 6.0 << "od 0 do 5.";
    QTest::newRow("position mode") << R::TravelSaveMode << 4.0 << "od 0 do 3.";
    // Negative, NaN and infinite values are refused as well.
    QTest::newRow("negative") << R::MinDis << -1.0 << "Minimal distance";
    QTest::newRow("not a number") << R::MinDis << std::nan("") << "Minimal distance";
    QTest::newRow("infinite") << R::SpeedLimit << HUGE_VAL << "Speed limit";
}

void TestCarConfig::outOfRangeRefused()
{
    QFETCH(R::Value, field);
    QFETCH(double, value);
    QFETCH(QString, message);
    R r = R::fromBytes(pattern());
    QString error;
    // A refused value must leave every byte of the record as it was.
    QVERIFY(!r.setValue(field, value, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(r.bytes(), pattern());
}

void TestCarConfig::everyStoredNumberReadsBack()
{
    // What a field shows, written back, stores the same number: no scale loses a step.
    for (int f = 0; f < R::ValueCount; ++f) {
        const auto field = R::Value(f);
        // One-byte fields run through 0..255, and word fields through 0..65535.
        const int max = R::info(field).size == 1 ? 255 : 65535;
        R r;
        for (int stored = 0; stored <= max; ++stored) {
            if (R::info(field).size == 1)
                r.setByteAt(R::info(field).offset, stored);
            else
                r.setWordAt(R::info(field).offset, stored);
            // Raw numbers above the field's max would be refused by setValue, so they are skipped
            // here.
            if (stored > R::info(field).max)
                continue;
            const double shown = r.value(field);
            // Clearing the field first means the stored number afterwards comes from setValue, not
            // from the raw write.
            r.setValue(field, 0);
            QVERIFY(r.setValue(field, shown));
            if (r.storedValue(field) != stored)
                QFAIL(qPrintable(QStringLiteral("field %1: %2 reads back as %3")
                                     .arg(f)
                                     .arg(stored)
                                     .arg(r.storedValue(field))));
        }
    }
    // The AD steps as the editor shows them, with two decimals.
    R r;
    for (int step = 0; step <= 255; ++step) {
        // The value passes through two-decimal text (step 3 becomes "0.45"). It must still land on
        // the same count, even though 0.45 / 0.15 need not come out whole in double arithmetic.
        QVERIFY(r.setValue(R::ADConf, QString::number(step * 0.15, 'f', 2).toDouble()));
        QCOMPARE(r.byteAt(58), step);
    }
}

// ---------------------------------------------------------------- flag bytes

void TestCarConfig::flags_data()
{
    // Each row gives the flag, its byte, the byte before, the state set and the byte expected
    // after. What happens to the other bits depends on which byte the flag lives in.
    QTest::addColumn<R::Flag>("flag");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("after");
    // Whole bytes.
    QTest::newRow("FMS total distance") << R::FMSTotal << 45 << 0x00 << true << 0x08;
    QTest::newRow("FMS engine hours off") << R::FMSTotalHours << 45 << 0xFF << false << 0x7F;
    QTest::newRow("FMS weight 2") << R::FMSAxelWeight2 << 45 << 0x01 << true << 0x21;
    // PINControl and SerialMode fill their whole byte: on stores 1 and off stores 0, whatever the
    // byte held before.
    QTest::newRow("PIN control on") << R::PINControl << 52 << 0xFE << true << 0x01;
    QTest::newRow("PIN control off") << R::PINControl << 52 << 0xFF << false << 0x00;
    QTest::newRow("serial mode") << R::SerialMode << 56 << 0x80 << true << 0x01;
    // Named bits kept, the rest zeroed.
    QTest::newRow("HART") << R::HART << 55 << 0xF0 << true << 0x01;
    QTest::newRow("fuel check") << R::FuelCheck << 55 << 0xFD << true << 0x03;
    QTest::newRow("iButton") << R::OWButton << 57 << 0xF8 << true << 0x02;
    QTest::newRow("one wire off") << R::UseOneWire << 57 << 0xFF << false << 0x06;
    QTest::newRow("CPU temperature") << R::AnalogCPUTemperature << 59 << 0x80 << true << 0x40;
    QTest::newRow("main power off") << R::AnalogMainPower << 59 << 0xFF << false << 0x7E;
    QTest::newRow("line 4") << R::AnalogLine4 << 59 << 0x00 << true << 0x10;
    QTest::newRow("GPRS foreign") << R::GPRSForeignEnable << 60 << 0xFC << true << 0x02;
    QTest::newRow("GPRS off") << R::GPRSEnable << 60 << 0xFF << false << 0x02;
    // Voice: bits 5-7 kept.
    QTest::newRow("voice 3") << R::Voice3 << 61 << 0xE0 << true << 0xE4;
    QTest::newRow("voice 1 off") << R::Voice1 << 61 << 0xFF << false << 0xFE;
    QTest::newRow("voice 5") << R::Voice5 << 61 << 0xA0 << true << 0xB0;
    // ModeFlags rebuilt: bits 4 and 5 zeroed, one device type bit.
    QTest::newRow("extra information") << R::ExtraInformation << 63 << 0x30 << true << 0x02;
    // When both type bits are set, bit 3 wins, so 0x0C keeps only 0x08. MotorOff then adds bit 0,
    // giving 0x09.
    QTest::newRow("motor, both type bits") << R::MotorOff << 63 << 0x0C << true << 0x09;
    QTest::newRow("reboot, Lite") << R::RebootAfterUpload << 63 << 0x04 << true << 0x44;
    // 0xFF loses ResetBufferAfterUpload (bit 7), bits 4-5 and type bit 2. Bits 0, 1, 3 and 6
    // remain, giving 0x4B.
    QTest::newRow("reset off") << R::ResetBufferAfterUpload << 63 << 0xFF << false << 0x4B;
}

void TestCarConfig::flags()
{
    QFETCH(R::Flag, flag);
    QFETCH(int, offset);
    QFETCH(int, before);
    QFETCH(bool, on);
    QFETCH(int, after);
    R r = R::fromBytes(pattern());
    r.setByteAt(offset, before);
    const QByteArray start = r.bytes();
    r.setFlag(flag, on);
    QCOMPARE(QString::number(r.byteAt(offset), 16), QString::number(after, 16));
    QCOMPARE(r.flag(flag), on);
    // Setting a flag changes at most its own byte.
    QVERIFY(changed(start, r.bytes()).size() <= 1);
}

void TestCarConfig::deviceType_data()
{
    // Type 1 sets bit 2 of byte 63, type 2 sets bit 3, and type 0 sets neither. Bits 4-5 are
    // cleared, so 0xFF becomes 0xC3. Only type 1 turns the ports into inputs.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("modeAfter");
    QTest::addColumn<bool>("portsToInputs");
    QTest::newRow("Lite") << 0x00 << 1 << 0x04 << true;
    QTest::newRow("Lite from Travel") << 0x48 << 1 << 0x44 << true;
    QTest::newRow("Travel") << 0x04 << 2 << 0x08 << false;
    QTest::newRow("Mobile 2") << 0xFF << 0 << 0xC3 << false;
}

void TestCarConfig::deviceType()
{
    QFETCH(int, mode);
    QFETCH(int, type);
    QFETCH(int, modeAfter);
    QFETCH(bool, portsToInputs);
    R r = R::fromBytes(pattern());
    // Even indexes get 0xE1 and odd ones 0xE1 + 0x1E = 0xFF, so bit 0 is set on every port byte.
    for (int i = 0; i < 16; ++i)
        r.setByteAt(i, 0xE1 + (i % 2) * 0x1E);     // outputs with other bits set
    // This mask word must survive the type change untouched.
    r.setWordAt(168, 0x1234);
    r.setByteAt(63, mode);
    const R before = r;
    QVERIFY(r.setDeviceType(type));
    QCOMPARE(r.deviceType(), type);
    QCOMPARE(r.byteAt(63), modeAfter);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(r.byteAt(i), portsToInputs ? before.byteAt(i) & 0xFE : before.byteAt(i));
    // Only the ports and ModeFlags change; the mask stays.
    for (int i : changed(before.bytes(), r.bytes()))
        QVERIFY2(i < 16 || i == 63, qPrintable(QString::number(i)));

    QString error;
    // Type 3 is refused with a message, and ModeFlags keeps its value.
    QVERIFY(!r.setDeviceType(3, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(r.byteAt(63), modeAfter);
    // Reading: bit 3 before bit 2.
    for (const auto &[byte, t] : {std::pair{0x00, 0}, {0x04, 1}, {0x08, 2}, {0x0C, 2}, {0xF3, 0}}) {
        r.setByteAt(63, byte);
        QCOMPARE(r.deviceType(), t);
    }
}

// ---------------------------------------------------------------- ports and events

void TestCarConfig::ports()
{
    // All ports start masked, so each change shows in the mask word at 168.
    R r = R::fromBytes(pattern());
    r.setWordAt(168, 0xFFFF);
    // An output loses its mask bit; back to input it stays clear.
    r.setByteAt(4, 0xE0);
    r.setPortOutput(5, true);
    QCOMPARE(r.byteAt(4), 0xE1);
    QCOMPARE(hexAt(r, 168, 2), QStringLiteral("FFEF"));
    QVERIFY(!r.portMask(5));
    r.setPortOutput(5, false);
    QCOMPARE(r.byteAt(4), 0xE0);
    QCOMPARE(hexAt(r, 168, 2), QStringLiteral("FFEF"));
    // Port 9 is bit 8: the high byte.
    r.setPortOutput(9, true);
    QCOMPARE(hexAt(r, 168, 2), QStringLiteral("FEEF"));
    // Port 16 is the top bit of the mask word, so FEEF becomes 7EEF.
    r.setPortMask(16, false);
    QCOMPARE(hexAt(r, 168, 2), QStringLiteral("7EEF"));
    r.setPortMask(9, true);
    QVERIFY(r.portMask(9));
    QCOMPARE(hexAt(r, 168, 2), QStringLiteral("7FEF"));

    // Detection codes in bits 1-2 and 3-4, the rest kept.
    r.setByteAt(2, 0xE1);
    QVERIFY(r.setPortOnDetection(3, R::Normal));
    QCOMPARE(r.byteAt(2), 0xE7);
    QVERIFY(r.setPortOffDetection(3, R::OpenLoad));
    QCOMPARE(r.byteAt(2), 0xEF);
    QCOMPARE(r.portOnDetection(3), 3);
    QCOMPARE(r.portOffDetection(3), 1);
    QVERIFY(r.setPortOnDetection(3, R::ShortToGround));
    QCOMPARE(r.byteAt(2), 0xE9);
    // Detection codes outside 0..3 are refused and leave the byte alone.
    QVERIFY(!r.setPortOnDetection(3, 4));
    QVERIFY(!r.setPortOffDetection(3, -1));
    QCOMPARE(r.byteAt(2), 0xE9);
    // Output state: bit 1 only, bit 2 kept.
    r.setByteAt(15, 0x05);
    r.setPortState(16, true);
    QCOMPARE(r.byteAt(15), 0x07);
    QVERIFY(r.portState(16));
    r.setByteAt(15, 0xFF);
    r.setPortState(16, false);
    QCOMPARE(r.byteAt(15), 0xFD);

    // Ports outside 1..16 touch nothing.
    const QByteArray before = r.bytes();
    r.setPortOutput(0, true);
    r.setPortOutput(17, true);
    r.setPortMask(17, true);
    r.setPortState(0, true);
    QVERIFY(!r.setPortOnDetection(17, 1));
    QCOMPARE(r.bytes(), before);
    QVERIFY(!r.portIsOutput(17));
    QVERIFY(!r.portMask(0));
}

void TestCarConfig::events()
{
    // There are 40 event names, eight to a byte over five bytes. Index 0 is port 09 and index 8 is
    // port 01.
    const QStringList names = CarAlarmEventNames();
    QCOMPARE(names.size(), 40);
    QCOMPARE(names[0], QStringLiteral("IO port 09"));
    QCOMPARE(names[8], QStringLiteral("IO port 01"));
    QCOMPARE(names[16], QStringLiteral("Main power out range"));
    QCOMPARE(names[23], QStringLiteral("Power switched ON"));
    QCOMPARE(names[30], QStringLiteral("Zone in"));
    QCOMPARE(names[32], QStringLiteral("Over speed"));
    QCOMPARE(names[36], QStringLiteral("Wrong night parking"));
    QCOMPARE(names.mid(37), QStringList({"Reserved", "Reserved", "Reserved"}));

    // Event e is bit e % 8 of byte e / 8 in a five-byte block, with alarms at 16-20 and warnings
    // at 21-25. Warning 39 is bit 7 of byte 25, and warning 0 is bit 0 of byte 21.
    R r;
    r.setEvent(R::Alarms, 9, true);          // "IO port 02": byte 2, bit 1
    r.setEvent(R::Alarms, 32, true);         // "Over speed": byte 5, bit 0
    r.setEvent(R::Warnings, 39, true);
    r.setEvent(R::Warnings, 0, true);
    QCOMPARE(hexAt(r, 16, 10), QStringLiteral("00020000010100000080"));
    QCOMPARE(changed(R().bytes(), r.bytes()), QList<int>({17, 20, 21, 25}));
    QVERIFY(r.event(R::Alarms, 9));
    QVERIFY(!r.event(R::Warnings, 9));
    // eventByte and setEventByte count bytes from 1: warning byte 5 is offset 25, and alarm byte 3
    // is offset 18.
    QCOMPARE(r.eventByte(R::Warnings, 5), 0x80);
    r.setEventByte(R::Alarms, 3, 0xA5);
    QCOMPARE(r.byteAt(18), 0xA5);
    r.setEvent(R::Alarms, 9, false);
    QCOMPARE(r.byteAt(17), 0);
    const QByteArray before = r.bytes();
    // Event 40 and byte numbers 0 and 6 fall outside the blocks, so these calls change nothing.
    r.setEvent(R::Alarms, 40, true);
    r.setEventByte(R::Warnings, 6, 0xFF);
    r.setEventByte(R::Alarms, 0, 0xFF);
    QCOMPARE(r.bytes(), before);
}

// ---------------------------------------------------------------- texts

void TestCarConfig::texts_data()
{
    // Each text has a fixed, zero-padded area. In the rows that cut the text, the last byte stays
    // zero, so Address holds 21 characters and the password 7.
    QTest::addColumn<R::Text>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("area");
    QTest::addColumn<QString>("readBack");
    const QString a21(21, QLatin1Char('A'));
    QTest::newRow("address of 21") << R::Address << a21 << 218 << QByteArray(21, 'A') + QByteArray(1, '\0') << a21;
    QTest::newRow("address of 22 cut") << R::Address << a21 + "B" << 218 << QByteArray(21, 'A') + QByteArray(1, '\0') << a21;
    QTest::newRow("APN") << R::APN << "internet.ht.hr" << 192 << QByteArray("internet.ht.hr").leftJustified(20, '\0')
                         << "internet.ht.hr";
    QTest::newRow("APN empty") << R::APN << "" << 192 << QByteArray(20, '\0') << "";
    // Login and password are stored as Windows-1250 bytes. A character without such a byte becomes
    // one '?', and the emoji's surrogate pair also gives a single '?'.
    QTest::newRow("login cp1250") << R::APNLogin << "čćžšđ" << 240 << QByteArray("\xE8\xE6\x9E\x9A\xF0\0\0\0", 8)
                                  << "čćžšđ";
    QTest::newRow("password outside cp1250") << R::APNPassword << "a日😀b" << 248 << QByteArray("a??b\0\0\0\0", 8)
                                             << "a??b";
    QTest::newRow("password of 8 cut") << R::APNPassword << "12345678" << 248 << QByteArray("1234567\0", 8) << "1234567";
}

void TestCarConfig::texts()
{
    QFETCH(R::Text, field);
    QFETCH(QString, value);
    QFETCH(int, offset);
    QFETCH(QByteArray, area);
    QFETCH(QString, readBack);
    R r = R::fromBytes(pattern());
    r.setText(field, value);
    QCOMPARE(R::info(field).offset, offset);
    // The bytes are compared in hex so that a failure shows which bytes differ.
    QCOMPARE(r.bytes().mid(offset, area.size()).toHex(), area.toHex());
    QCOMPARE(R::info(field).size, area.size());
    for (int i : changed(pattern(), r.bytes()))
        QVERIFY2(i >= offset && i < offset + area.size(), qPrintable(QString::number(i)));
    QCOMPARE(r.text(field), readBack);
}

void TestCarConfig::numbers_data()
{
    // Each phone number is a 15-byte area: the digits, a ';' after them, then zeros. At most 13
    // characters fit, so a 14th is cut.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("area");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("empty") << 1 << "" << QByteArray(";").leftJustified(15, '\0') << "";
    QTest::newRow("13 digits") << 2 << "+385911234567" << QByteArray("+385911234567;\0", 15) << "+385911234567";
    QTest::newRow("14 cut") << 1 << "00385911234567" << QByteArray("0038591123456;\0", 15) << "0038591123456";
    QTest::newRow("short") << 2 << "112" << QByteArray("112;").leftJustified(15, '\0') << "112";
}

void TestCarConfig::numbers()
{
    QFETCH(int, which);
    QFETCH(QString, value);
    QFETCH(QByteArray, area);
    QFETCH(QString, readBack);
    // Number 1 is stored at 64 and number 2 at 80.
    const int offset = which == 1 ? 64 : 80;
    R r = R::fromBytes(pattern());
    QVERIFY(r.setNumber(which, value));
    QCOMPARE(r.bytes().mid(offset, 15).toHex(), area.toHex());
    for (int i : changed(pattern(), r.bytes()))
        QVERIFY2(i >= offset && i < offset + 15, qPrintable(QString::number(i)));
    QCOMPARE(r.number(which), readBack);

    // ";" would end the number early: refused.
    QString error;
    const QByteArray before = r.bytes();
    QVERIFY(!r.setNumber(which, QStringLiteral("091;2"), &error));
    QVERIFY(error.contains(QLatin1Char(';')));
    QCOMPARE(r.bytes(), before);
    // Only numbers 1 and 2 exist, so number 3 is refused and the record stays as it was.
    QVERIFY(!r.setNumber(3, QStringLiteral("1")));
    QCOMPARE(r.bytes(), before);
}

void TestCarConfig::pin()
{
    R r = R::fromBytes(pattern());
    // The PIN is four ASCII bytes at 48. "12" is padded with '?' (0x3F), longer input keeps its
    // first four characters, and a zero byte reads as '?'.
    r.setPin(QStringLiteral("12"));
    QCOMPARE(hexAt(r, 48, 4), QStringLiteral("3132" "3F3F"));
    QCOMPARE(r.pin(), QStringLiteral("12??"));
    r.setPin(QStringLiteral("123456"));
    QCOMPARE(r.pin(), QStringLiteral("1234"));
    r.setByteAt(49, 0);
    QCOMPARE(r.pin(), QStringLiteral("1?34"));
    // Only the four PIN bytes differ from the pattern.
    QCOMPARE(changed(pattern(), r.bytes()), range(48, 4));
}

void TestCarConfig::reservedBytesCarried()
{
    // Every field written: the reserved areas and the byte between the numbers stay.
    R r = R::fromBytes(pattern());
    for (int f = 0; f < R::ValueCount; ++f)
        QVERIFY(r.setValue(R::Value(f), R::info(R::Value(f)).max / R::info(R::Value(f)).scale));
    for (int f = 0; f < R::FlagCount; ++f)
        r.setFlag(R::Flag(f), true);
    for (int t = 0; t < R::TextCount; ++t)
        r.setText(R::Text(t), QString(40, QLatin1Char('x')));
    QVERIFY(r.setNumber(1, QString(20, QLatin1Char('1'))));
    QVERIFY(r.setNumber(2, QString(20, QLatin1Char('2'))));
    r.setPin(QStringLiteral("99999"));
    QVERIFY(r.setDeviceType(R::MarivelMobileTravel));
    for (int port = 1; port <= 16; ++port) {
        r.setPortOutput(port, true);
        r.setPortState(port, true);
        r.setPortMask(port, true);
    }
    for (int e = 0; e < R::EventCount; ++e) {
        r.setEvent(R::Alarms, e, true);
        r.setEvent(R::Warnings, e, true);
    }
    // The reserved bytes are 26-38 after the warning block, 79 between the numbers, 95-127 after
    // number 2 and 138-157 after the MMtime word.
    QList<int> reserved = range(26, 13) + range(79, 1) + range(95, 33) + range(138, 20);
    for (int i : reserved)
        QVERIFY2(r.byteAt(i) == uchar(pattern()[i]), qPrintable(QString::number(i)));
    QCOMPARE(r.bytes().size(), 256);
}

// ---------------------------------------------------------------- files

void TestCarConfig::files()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("unit.cfg"));
    const R saved = R::fromBytes(pattern());
    QString error;
    // The saved file must hold exactly the record's 256 bytes.
    QVERIFY(saved.saveFile(path, &error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), pattern());
    f.close();

    // Saving replaces the file.
    QVERIFY(R().saveFile(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(256, '\0'));
    f.close();

    // Loading: a 100-byte file replaces bytes 0..99 only, a longer one its first 256.
    const QList<std::pair<int, QByteArray>> loads = {
        {100, QByteArray(100, '\x5A') + pattern().mid(100)},
        {300, QByteArray(256, '\x5A')},
        {0, pattern()}};
    // A 0-byte file still loads successfully and changes nothing.
    for (const auto &[size, expected] : loads) {
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(size, '\x5A'));
        f.close();
        // Each load starts from the pattern, so any untouched bytes are visible.
        R r = R::fromBytes(pattern());
        QVERIFY(r.loadFile(path, &error));
        QCOMPARE(r.bytes(), expected);
    }

    // A missing file, a missing folder: refused with the reason, the record unchanged.
    R r = R::fromBytes(pattern());
    error.clear();
    // The error must name the missing file.
    QVERIFY(!r.loadFile(dir.filePath(QStringLiteral("none.cfg")), &error));
    QVERIFY2(error.contains(QStringLiteral("none.cfg")), qPrintable(error));
    QCOMPARE(r.bytes(), pattern());
    error.clear();
    // A path inside a folder that does not exist fails with a non-empty error.
    QVERIFY(!r.saveFile(dir.filePath(QStringLiteral("no/such/dir/x.cfg")), &error));
    QVERIFY(!error.isEmpty());
}

// Runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestCarConfig)
#include "tst_carconfig.moc"
