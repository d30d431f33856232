// Vehicle types without a window: the input words, the Tavrin text, the analogue curve,
// the filter presets, and the rows that load, save and delete read and write.
#include "db/omxcGuards.h"
#include "m4testdb.h"
#include "m4testtext.h"
#include "m4testlog.h"
#include "vehicles/omxcCarType.h"

#include <QtTest>

namespace {

// Base for new type IDs. On an empty table the first new ID is kBase + 1, and with 1000005 present
// the next is 1000006; type 7, below the base, has no effect.
const int kBase = 1000000;

// Joins one type row's columns with '|' in the listed order. CONCAT_WS skips NULLs, so this suits
// only rows whose listed columns are not NULL.
QString typeRow(int id)
{
    return M4TestDB::value(QStringLiteral(
        "SELECT CONCAT_WS('|', CarTypeName, CarImageID, TempSensors, MinTemp, MaxTemp, MaxSpeed, MaxRPM, Umin, Umax, "
        "MinX, MaxX, MinY, MaxY, Tavrin, TavrinMask, CarPassTypeID, CarCapacity, CarVolume, AxelCount, FuelA, FuelB, "
        "FuelC, FuelD, FuelSize) FROM cartypes WHERE CarTypeID=%1").arg(id));
}

// Lists inputs as ID:config in ID order, joined by GROUP_CONCAT's default comma.
QString inputRows(int id)
{
    return M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(CarInputID, ':', CarInputConfig ORDER BY CarInputID) "
                                          "FROM carinputs WHERE CarTypeID=%1").arg(id));
}

QString outputRows(int id)
{
    return M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(CarOutputID, ':', CarOutputDesc ORDER BY CarOutputID "
                                          "SEPARATOR '|') FROM caroutputs WHERE CarTypeID=%1").arg(id));
}

// Gives each channel as index:A:B:C:D:Size:Type, with Size before Type, and joins channels with
// '|'.
QString analogRows(int id)
{
    return M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', AnalogIndex, AnalogA, AnalogB, AnalogC, "
                                          "AnalogD, AnalogSize, AnalogType) ORDER BY AnalogIndex SEPARATOR '|') "
                                          "FROM cartypesanalog WHERE CarTypeID=%1").arg(id));
}

// Weight classes come back in WeightFrom order, whatever order they were saved in.
QString weightRows(int id)
{
    return M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', WeightFrom, WeightTill, WeightName, "
                                          "CargoKoef) ORDER BY WeightFrom SEPARATOR '|') "
                                          "FROM cartypesweight WHERE CarTypeID=%1").arg(id));
}

int count(const QString &table, int id)
{
    return M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CarTypeID=%2").arg(table).arg(id)).toInt();
}

// The type table and its four dependent tables. rowsOfType sums a type's rows over all of them to
// show whether anything of that type is left.
const QStringList kTables = {QStringLiteral("cartypes"), QStringLiteral("carinputs"), QStringLiteral("caroutputs"),
                             QStringLiteral("cartypesanalog"), QStringLiteral("cartypesweight")};

int rowsOfType(int id)
{
    int n = 0;
    for (const QString &t : kTables)
        n += count(t, id);
    return n;
}

// Every field set, texts that need escaping, an unused output with a description, a
// channel of size 0 with coefficients.
TCarTypeRecord fullRecord()
{
    TCarTypeRecord r;
    r.CarTypeName = QStringLiteral("Kamion \"Veliki\" \\ 10%");
    r.CarImageID = 3;
    r.TempSensors = 2;
    r.MinTemp = -5;
    r.MaxTemp = 12;
    r.MaxSpeed = 85;
    r.MaxRPM = 2800;
    r.Umin = 22.5;
    r.Umax = 28.75;
    r.Window = {13, 20, 42, 47};
    // Seven characters; a save pads them with zeros to ten, giving 1100101000.
    r.Tavrin = QStringLiteral("1100101");
    r.TavrinMask = 129;
    r.CarPassTypeID = 4;
    r.CarCapacity = 12000.5;
    r.CarVolume = 45000.25;
    r.AxelCount = 1;
    r.InputConfig[0] = 2147549192u;
    r.InputConfig[3] = 262149u;
    r.Outputs[0] = {true, QStringLiteral("Blokada")};
    // Not used, so this description is neither saved nor loaded back.
    r.Outputs[4] = {false, QStringLiteral("ne piše se")};
    r.Outputs[9] = {true, QStringLiteral("Sirena \"glasna\"")};
    r.Analog[0] = {0, 0.5f, 2, -1.25f, 300, 1};
    // Size 0: this channel is not saved and loads back as a default channel.
    r.Analog[2] = {1, 1, 1, 1, 0, 2};
    r.Analog[6] = {0, 0, 0.25f, 0, 5000, 2};
    // The channel at AnalogIndex supplies FuelA to FuelSize of the type row: 0, 0, 0.25, 0 and
    // 5000 from channel 6.
    r.AnalogIndex = 6;
    // Listed highest first. Saves insert them in this order, while loads and weightRows return
    // them by WeightFrom.
    r.Weights = {{5000, 10000, QStringLiteral("Puno"), 1.12345}, {0, 5000, QStringLiteral("Prazno"), 1}};
    return r;
}

// The expected type row for fullRecord. The name is stored unescaped, Tavrin is padded to ten
// characters, and channel 6's coefficients and size fill the fuel columns.
const char *kFullRow = "Kamion \"Veliki\" \\ 10%|3|2|-5|12|85|2800|22.5|28.75|13|20|42|47|1100101000|129|4|12000.5|"
                       "45000.25|1|0|0|0.25|0|5000";

} // namespace

// Checks the vehicle type logic that needs no window. Input-word packing, Tavrin text, analogue
// curves and filter presets are tested as pure functions. SaveCarType, LoadCarType, DeleteCarType
// and the pass choice run against a test database reset before each test.
class TestCarType : public QObject {
    Q_OBJECT
private slots:
    void init() { M4TestDB::reset(); }

    void inputWordFromChoices_data();
    void inputWordFromChoices();
    void kindChangeKeepsConfigurationAndAdd();
    void inputShownForStoredWord_data();
    void inputShownForStoredWord();
    void inputWordText_data();
    void inputWordText();
    void preview();
    void tavrin_data();
    void tavrin();
    void analogCurve();
    void filterPresets_data();
    void filterPresets();

    void newTypeDefaults();
    void statementTexts();
    void saveWritesEveryField_data();
    void saveWritesEveryField();
    void typedTexts_data() { M4AddTypedTextRows(); }
    void typedTexts();
    void updateReplacesDependentRows();
    void loadReadsWhatSaveWrote();
    void loadToleratesOddRows();
    void failedLoad_data();
    void failedLoad();
    void failedSaveLeavesNothing_data();
    void failedSaveLeavesNothing();
    void typeDeletedMeanwhileIsNotSaved();
    void deleteRemovesTheType();
    void deleteFailures();
    void passChoice();
};

// ---------------------------------------------------------------- input words

void TestCarType::inputWordFromChoices_data()
{
    // Each row composes a word from kind, choice and Add. The rows show the layout: Add is
    // 0x80000000 and the kind sits at bit 16. A sensor choice sets bit 1 << choice, while a bit
    // group or warning stores the choice as a number. For example, sensor 3 with Add is 0x80000000
    // + 0x10000 + 8 = 2147549192.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("add");
    QTest::addColumn<quint32>("word");
    QTest::newRow("sensor 3 with Add.") << 1 << 3 << true << 2147549192u;
    QTest::newRow("sensor 0") << 1 << 0 << false << 65537u;
    QTest::newRow("sensor 15") << 1 << 15 << false << 98304u;
    // Never into the kind bits.
    QTest::newRow("sensor 16") << 1 << 16 << false << 65536u;
    // Sensor choices 16 and 31 set no bit, leaving the kind alone at 0x10000.
    QTest::newRow("sensor 31") << 1 << 31 << false << 65536u;
    QTest::newRow("bit group 5") << 4 << 5 << false << 262149u;
    QTest::newRow("bit group 15 with Add.") << 4 << 15 << true << 2147745807u;
    QTest::newRow("warning") << 2 << 0 << false << 131072u;
    QTest::newRow("warning with Add.") << 2 << 0 << true << 2147614720u;
    // Without a kind the choice is dropped and the word stays 0.
    QTest::newRow("no kind") << 0 << 9 << false << 0u;
}

void TestCarType::inputWordFromChoices()
{
    QFETCH(int, kind);
    QFETCH(int, choice);
    QFETCH(bool, add);
    QFETCH(quint32, word);
    // The kind is set first, then the choice, then Add, because a word without a kind ignores
    // choices.
    const quint32 w = InputWithAdd(InputWithChoice(InputWithKind(0, kind), choice), add);
    QCOMPARE(w, word);
    QCOMPARE(InputKind(w), kind);
    QCOMPARE(InputAdd(w), add);
    // The word reads back as the same choices (a sensor without a bit as sensor 0).
    const TInputShown shown = InputShownFor(w);
    QCOMPARE(shown.kind, kind);
    QCOMPARE(shown.add, add);
    // For sensor choices of 16 and up the word holds no sensor bit. It reads back with bit 0 added
    // and choice 0.
    if (kind == 0 || choice < 16) {
        QCOMPARE(shown.word, w);
        QCOMPARE(shown.choice, kind == 0 ? 0 : choice);
    } else {
        QCOMPARE(shown.word, w | 1u);
        QCOMPARE(shown.choice, 0);
    }
}

void TestCarType::kindChangeKeepsConfigurationAndAdd()
{
    // This word is 0x80040005: Add, kind 4 and number 5. Changing the kind keeps the number and
    // Add, giving 0x80000005 for none and 0x80020005 for warning.
    const quint32 bitGroup5Add = InputWithAdd(InputWithChoice(InputWithKind(0, ikBitGroup), 5), true);
    QCOMPARE(InputWithKind(bitGroup5Add, ikNone), 0x80000005u);
    QCOMPARE(InputWithKind(bitGroup5Add, ikWarning), 0x80020005u);
    // No kind: a choice changes nothing.
    QCOMPARE(InputWithChoice(0x80000005u, 3), 0x80000005u);
    QCOMPARE(InputWithAdd(0x80020005u, false), 0x00020005u);
    // A sensor choice replaces the existing low bits: 0x30 gives way to bit 2, that is 0x4, under
    // kind 1.
    QCOMPARE(InputWithChoice(InputWithKind(0x00000030u, ikSensor), 2), 0x00010004u);
}

void TestCarType::inputShownForStoredWord_data()
{
    // Rows pair words as stored in the database with the kind, choice, Add and normalised word the
    // editor shows.
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("add");
    QTest::addColumn<quint32>("word");
    QTest::newRow("sensor 3 with Add.") << 2147549192u << 1 << 3 << true << 2147549192u;
    // 0x10005 has bits 0 and 2 set; it shows as sensor 0 with only bit 0 kept.
    QTest::newRow("sensor, two bits") << 65541u << 1 << 0 << false << 65537u;
    QTest::newRow("sensor, no bit") << 65536u << 1 << 0 << false << 65537u;
    QTest::newRow("warning") << 131072u << 2 << 0 << false << 131072u;
    QTest::newRow("warning with a value") << 131079u << 2 << 7 << false << 131079u;
    QTest::newRow("bit group 5") << 262149u << 4 << 5 << false << 262149u;
    // Kind 3 reads as a sensor with its bit kept (0x30002 to 0x10002). Kind 6 reads as a warning
    // (0x60003 to 0x20003). Kind 8 is kept as stored with kind 0 shown.
    QTest::newRow("kind 3 reads as sensor") << 196610u << 1 << 1 << false << 65538u;
    QTest::newRow("kind 6 reads as warning") << 393219u << 2 << 3 << false << 131075u;
    QTest::newRow("kind 8 stays as stored") << 524291u << 0 << 0 << false << 524291u;
    // With no kind, the low bits and Add survive unchanged.
    QTest::newRow("no kind with Add. and bits") << 0x80000007u << 0 << 0 << true << 0x80000007u;
}

void TestCarType::inputShownForStoredWord()
{
    QFETCH(quint32, stored);
    QFETCH(int, kind);
    QFETCH(int, choice);
    QFETCH(bool, add);
    QFETCH(quint32, word);
    const TInputShown shown = InputShownFor(stored);
    QCOMPARE(shown.kind, kind);
    QCOMPARE(shown.choice, choice);
    QCOMPARE(shown.add, add);
    QCOMPARE(shown.word, word);
}

void TestCarType::inputWordText_data()
{
    // ParseInputWord keeps the low 32 bits: 4294967301 is 2^32 + 5, so it gives 5, and -1 becomes
    // all ones. Empty or non-numeric text gives 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("word");
    QTest::newRow("high bit") << "2147549192" << 2147549192u;
    QTest::newRow("beyond 32 bits") << "4294967301" << 5u;
    QTest::newRow("negative") << "-1" << 0xFFFFFFFFu;
    QTest::newRow("empty") << "" << 0u;
    QTest::newRow("not a number") << "abc" << 0u;
}

void TestCarType::inputWordText()
{
    QFETCH(QString, text);
    QFETCH(quint32, word);
    QCOMPARE(ParseInputWord(text), word);
    // InputWordText prints the word as unsigned, high bit included.
    QCOMPARE(InputWordText(2147614720u), QStringLiteral("2147614720"));
}

void TestCarType::preview()
{
    std::array<quint32, CarInputCount> words{};
    words[0] = InputWithChoice(InputWithKind(0, ikSensor), 2);    // 4
    words[1] = InputWithChoice(InputWithKind(0, ikSensor), 5);    // 32
    words[2] = InputWithKind(0, ikWarning);
    words[3] = InputWithChoice(InputWithKind(0, ikBitGroup), 3);  // 8
    words[15] = InputWithChoice(InputWithKind(0, ikBitGroup), 0); // 1
    words[4] = 0x00000040u;                                        // no kind: nothing
    words[5] = InputWithKind(0, ikBitGroup) | 20;                  // a bit beyond the group

    // InputPreview takes the sixteen words and a mask of lit inputs, where bit i means input i.
    // With mask 0 nothing is lit, so nothing is set.
    TInputPreview p = InputPreview(words, 0);
    QCOMPARE(p.sensors, quint16(0));
    QVERIFY(!p.alarm);
    QCOMPARE(p.bitGroup, quint16(0));

    // With every input lit, sensors is 4 + 32 = 36 and bitGroup is 8 + 1 = 9. The kindless word at
    // index 4 and the out-of-group bit at index 5 add nothing, and the lit warning sets alarm.
    p = InputPreview(words, 0xFFFF);
    QCOMPARE(p.sensors, quint16(36));
    QVERIFY(p.alarm);
    QCOMPARE(p.bitGroup, quint16(9));

    // Only the lit ones count.
    p = InputPreview(words, (1u << 1) | (1u << 15));
    // Inputs 1 and 15 are lit: sensor 5 gives 32 and group 0 gives 1, while the warning at index 2
    // stays dark.
    QCOMPARE(p.sensors, quint16(32));
    QVERIFY(!p.alarm);
    QCOMPARE(p.bitGroup, quint16(1));

    // SensorChoiceCount caps at 16 and never goes below 0.
    QCOMPARE(SensorChoiceCount(8), 8);
    QCOMPARE(SensorChoiceCount(40), 16);
    QCOMPARE(SensorChoiceCount(-1), 0);
}

// ---------------------------------------------------------------- Tavrin, curve, filter

void TestCarType::tavrin_data()
{
    // Columns: the stored text, the seven boxes read from it, the boxes to set, and the text that
    // is saved.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shownSensors");   // boxes 1 to 7
    QTest::addColumn<int>("newSensors");         // bit n - 1 = box n
    QTest::addColumn<QString>("saved");
    // Short texts pad with '0' to ten characters. Characters 8 to 10 and anything past ten are
    // kept, and a non-digit reads as 0 and is overwritten. For example, setting box 7 on
    // 0000000101 gives 0000001101, and setting only box 2 on eleven ones gives 0100000 followed by
    // 1111.
    QTest::newRow("two characters") << "11" << "1100000" << 0b0000011 << "1100000000";
    QTest::newRow("empty") << "" << "0000000" << 0 << "0000000000";
    QTest::newRow("default") << "1001100000" << "1001100" << 0b0011001 << "1001100000";
    QTest::newRow("8 to 10 kept") << "0000000101" << "0000000" << 0b1000000 << "0000001101";
    QTest::newRow("longer kept") << "11111111111" << "1111111" << 0b0000010 << "01000001111";
    QTest::newRow("not a digit") << "1x1" << "1010000" << 0b0000101 << "1010000000";
}

void TestCarType::tavrin()
{
    QFETCH(QString, stored);
    QFETCH(QString, shownSensors);
    QFETCH(int, newSensors);
    QFETCH(QString, saved);
    QString shown;
    // Padding before reading makes boxes past the end of a short text read as 0.
    for (int n = 1; n <= TavrinSensorCount; ++n)
        shown += TavrinSensor(PaddedTavrin(stored), n) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(shown, shownSensors);
    QCOMPARE(TavrinWithSensors(stored, quint8(newSensors)), saved);
}

void TestCarType::analogCurve()
{
    // y = 0.01 x - 1: below 0 at x = 0, above 100 from x = 10100.
    TAnalogChannel c{0, 0, 0.01f, -1, 100, 0};
    // The channel fields are A, B, C, D, Size and Type, and the value is A·x³ + B·x² + C·x + D.
    // Points come every 500 in x, keeping only values within 0 to Size. Here x = 0 gives -1 and x
    // = 10500 gives 104, so 500 to 10000 remain: 20 points from 4 to 99.
    const QList<QPointF> points = AnalogCurvePoints(c);
    QCOMPARE(points.size(), 20);
    QCOMPARE(points.first().x(), 500.0);
    QVERIFY(qAbs(points.first().y() - 4) < 1e-3);
    QCOMPARE(points.last().x(), 10000.0);
    QVERIFY(qAbs(points.last().y() - 99) < 1e-3);

    // A cubic over the whole range, and the ends of the range.
    c = {1e-12f, 0, 0, 0, 200, 0};
    // 1e-12 · 50000³ = 125, within Size 200, so all 101 points from 0 to 50000 remain.
    const QList<QPointF> cubic = AnalogCurvePoints(c);
    QCOMPARE(cubic.size(), 101);
    QCOMPARE(cubic.last(), QPointF(50000, AnalogValue(c, 50000)));
    QVERIFY(qAbs(cubic.last().y() - 125) < 1e-3);

    // With Size 0 only the origin is returned.
    c = {0, 0, 1, 0, 0, 0};
    QCOMPARE(AnalogCurvePoints(c), QList<QPointF>{QPointF(0, 0)});
}

void TestCarType::filterPresets_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QList<double>>("window");
    // The window is MinX, MaxX, MinY, MaxY; the no-filter preset equals the window a new type gets
    // by default.
    QTest::newRow("no filter") << int(TFilterPreset::NoFilter) << QList<double>{-360, 360, -180, 180};
    QTest::newRow("Europe") << int(TFilterPreset::Europe) << QList<double>{-10, 61, 34, 73};
    QTest::newRow("Croatia") << int(TFilterPreset::Croatia) << QList<double>{13, 20, 42, 47};
}

void TestCarType::filterPresets()
{
    QFETCH(int, preset);
    QFETCH(QList<double>, window);
    const TPositionWindow w = FilterPresetWindow(TFilterPreset(preset));
    QCOMPARE((QList<double>{w.MinX, w.MaxX, w.MinY, w.MaxY}), window);
}

// ---------------------------------------------------------------- save

void TestCarType::newTypeDefaults()
{
    // SaveCarType takes the connection, the record, whether it is new, the existing ID and the
    // base, and returns the ID written. A default record writes the defaults in the expected row
    // and sixteen zero input rows, with no outputs, channels or classes.
    const int id = SaveCarType(M4TestDB::conn(), TCarTypeRecord(), true, 0, kBase);
    QCOMPARE(id, kBase + 1);
    QCOMPARE(typeRow(id), QStringLiteral("|0|0|1|8|90|3500|11.5|15|-360|360|-180|180|1001100000|0|0|0|0|0|0|0|0|0|0"));
    QCOMPARE(count(QStringLiteral("carinputs"), id), 16);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT SUM(CarInputConfig) FROM carinputs")), QStringLiteral("0"));
    QCOMPARE(count(QStringLiteral("caroutputs"), id), 0);
    QCOMPARE(count(QStringLiteral("cartypesanalog"), id), 0);
    QCOMPARE(count(QStringLiteral("cartypesweight"), id), 0);
    // The ID's lock is gone with the save: the next type takes the next ID.
    QCOMPARE(SaveCarType(M4TestDB::conn(), TCarTypeRecord(), true, 0, kBase), kBase + 2);
}

void TestCarType::statementTexts()
{
    // Values are double-quoted, and a quote or backslash inside gets a backslash while % is left
    // as is.
    const QString id = QStringLiteral("CarTypeID=\"42\"");
    const QString values = QStringLiteral(
        "CarTypeName=\"Kamion \\\"Veliki\\\" \\\\ 10%\", CarImageID=\"3\", %1MinTemp=\"-5\", MaxTemp=\"12\", "
        "MaxSpeed=\"85\", MaxRPM=\"2800\", FuelA=\"0\", FuelB=\"0\", FuelC=\"0.25\", FuelD=\"0\", FuelSize=\"5000\", "
        "CarCapacity=\"12000.5\", CarVolume=\"45000.25\", CarPassTypeID=\"4\", AxelCount=\"1\", Umin=\"22.5\", "
        "Umax=\"28.75\", MinX=\"13\", MaxX=\"20\", MinY=\"42\", MaxY=\"47\", TavrinMask=\"129\", Tavrin=\"1100101000\"");
    // The update writes the type row first. For each dependent table it then deletes all rows of
    // the type and inserts all 16 inputs, only used outputs 0 and 9, only channels 0 and 6 with
    // size above 0, and the weights in the record's order.
    QStringList expected = {QStringLiteral("UPDATE cartypes SET ") + values.arg(QStringLiteral("TempSensors=\"2\", "))
                                + QStringLiteral(" WHERE ") + id,
                            QStringLiteral("DELETE FROM carinputs WHERE ") + id};
    for (int i = 0; i < 16; ++i)
        expected << QStringLiteral("INSERT INTO carinputs SET %1, CarInputID=\"%2\", CarInputConfig=\"%3\"")
                        .arg(id)
                        .arg(i)
                        .arg(i == 0 ? QStringLiteral("2147549192") : i == 3 ? QStringLiteral("262149") : QStringLiteral("0"));
    expected << QStringLiteral("DELETE FROM caroutputs WHERE ") + id
             << QStringLiteral("INSERT INTO caroutputs SET %1, CarOutputID=\"0\", CarOutputDesc=\"Blokada\"").arg(id)
             << QStringLiteral("INSERT INTO caroutputs SET %1, CarOutputID=\"9\", CarOutputDesc=\"Sirena \\\"glasna\\\"\"")
                    .arg(id)
             << QStringLiteral("DELETE FROM cartypesanalog WHERE ") + id
             << QStringLiteral("INSERT INTO cartypesanalog SET %1, AnalogIndex=\"0\", AnalogA=\"0\", AnalogB=\"0.5\", "
                               "AnalogC=\"2\", AnalogD=\"-1.25\", AnalogType=\"1\", AnalogSize=\"300\"")
                    .arg(id)
             << QStringLiteral("INSERT INTO cartypesanalog SET %1, AnalogIndex=\"6\", AnalogA=\"0\", AnalogB=\"0\", "
                               "AnalogC=\"0.25\", AnalogD=\"0\", AnalogType=\"2\", AnalogSize=\"5000\"")
                    .arg(id)
             << QStringLiteral("DELETE FROM cartypesweight WHERE ") + id
             << QStringLiteral("INSERT INTO cartypesweight SET %1, WeightFrom=\"5000\", WeightTill=\"10000\", "
                               "WeightName=\"Puno\", CargoKoef=\"1.12345\"")
                    .arg(id)
             << QStringLiteral("INSERT INTO cartypesweight SET %1, WeightFrom=\"0\", WeightTill=\"5000\", "
                               "WeightName=\"Prazno\", CargoKoef=\"1\"")
                    .arg(id);
    const QStringList update = CarTypeSaveStatements(fullRecord(), false, 42);
    QCOMPARE(update.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(update.at(i), expected.at(i));

    // A new type: TempSensors after Tavrin, the ID last; the rest as for an update.
    const QStringList insert = CarTypeSaveStatements(fullRecord(), true, 42);
    QCOMPARE(insert.first(), QStringLiteral("INSERT cartypes SET ") + values.arg(QString())
                                 + QStringLiteral(", TempSensors=\"2\", ") + id);
    // An insert and an update differ only in their first statement.
    QCOMPARE(insert.mid(1), expected.mid(1));
}

void TestCarType::saveWritesEveryField_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::newRow("new") << true;
    QTest::newRow("existing") << false;
}

void TestCarType::saveWritesEveryField()
{
    QFETCH(bool, isNew);
    // Existing type 1000005 makes a new save take 1000006. Type 7 must come out with the table's
    // own column defaults, which differ from a new type's.
    M4TestDB::exec(QStringLiteral("INSERT INTO cartypes (CarTypeID, CarTypeName) VALUES (1000005, 'Stari'), (7, 'Drugi')"));
    // For a new type the passed ID is not used.
    const int id = SaveCarType(M4TestDB::conn(), fullRecord(), isNew, 1000005, kBase);
    QCOMPARE(id, isNew ? 1000006 : 1000005);
    QCOMPARE(typeRow(id), QString::fromUtf8(kFullRow));
    QCOMPARE(inputRows(id), QStringLiteral("0:2147549192,1:0,2:0,3:262149,4:0,5:0,6:0,7:0,8:0,9:0,10:0,11:0,12:0,"
                                           "13:0,14:0,15:0"));
    QCOMPARE(outputRows(id), QStringLiteral("0:Blokada|9:Sirena \"glasna\""));
    QCOMPARE(analogRows(id), QStringLiteral("0:0:0.5:2:-1.25:300:1|6:0:0:0.25:0:5000:2"));
    // Read back by WeightFrom, so Prazno comes first although it was saved second.
    QCOMPARE(weightRows(id), QStringLiteral("0:5000:Prazno:1|5000:10000:Puno:1.12345"));
    QCOMPARE(typeRow(7), QStringLiteral("Drugi|0|0|0|0|0|0|11|16|-360|360|-180|180||0|0|0|0|0|0|0|0|0|0"));
    // A new save adds one type row; an update adds none.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM cartypes")), QString::number(isNew ? 3 : 2));
}

// A typed text reaches the name, the output descriptions and the weight class names
// byte for byte, in a new type and in an existing one, and moves no other value.
void TestCarType::typedTexts()
{
    QFETCH(QString, text);
    M4TestDB::exec(QStringLiteral("INSERT INTO cartypes (CarTypeID, CarTypeName) VALUES (1000005, 'Stari'), (7, 'Drugi')"));
    const QString other = typeRow(7);
    TCarTypeRecord r = fullRecord();
    // One text goes into every saved string field. M4StoredBytes compares the stored bytes with
    // the text's UTF-8 form.
    r.CarTypeName = r.Outputs[0].Desc = r.Outputs[9].Desc = r.Weights[0].WeightName = r.Weights[1].WeightName = text;
    // The same record is saved once as new and once over 1000005. Both must keep the text and
    // every other value of kFullRow.
    for (bool isNew : {true, false}) {
        const int id = SaveCarType(M4TestDB::conn(), r, isNew, 1000005, kBase);
        QCOMPARE(id, isNew ? 1000006 : 1000005);
        const QString type = QString::number(id);
        QCOMPARE(M4StoredBytes(QStringLiteral("SELECT CarTypeName FROM cartypes WHERE CarTypeID=") + type),
                 text.toUtf8());
        for (const char *output : {"0", "9"})
            QCOMPARE(M4StoredBytes(QStringLiteral("SELECT CarOutputDesc FROM caroutputs WHERE CarTypeID=") + type
                                   + QStringLiteral(" AND CarOutputID=") + QLatin1String(output)),
                     text.toUtf8());
        for (const char *from : {"0", "5000"})
            QCOMPARE(M4StoredBytes(QStringLiteral("SELECT WeightName FROM cartypesweight WHERE CarTypeID=") + type
                                   + QStringLiteral(" AND WeightFrom=") + QLatin1String(from)),
                     text.toUtf8());
        // The type row is the text followed by kFullRow without its first field.
        QCOMPARE(typeRow(id), text + QLatin1Char('|') + QString::fromUtf8(kFullRow).section(QLatin1Char('|'), 1));
        QCOMPARE(outputRows(id), QStringLiteral("0:") + text + QStringLiteral("|9:") + text);
        QCOMPARE(weightRows(id), QStringLiteral("0:5000:") + text + QStringLiteral(":1|5000:10000:") + text
                                     + QStringLiteral(":1.12345"));
        QCOMPARE(analogRows(id), QStringLiteral("0:0:0.5:2:-1.25:300:1|6:0:0:0.25:0:5000:2"));
    }
    // Type 7 stays unchanged, and the table holds 7, 1000005 and 1000006.
    QCOMPARE(typeRow(7), other);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM cartypes")), QStringLiteral("3"));
}

void TestCarType::updateReplacesDependentRows()
{
    // Both types get input 20 (beyond the sixteen), one output, one channel and one class.
    M4TestDB::exec(QStringLiteral("INSERT INTO cartypes (CarTypeID, CarTypeName) VALUES (5, 'A'), (6, 'B')"));
    for (int id : {5, 6}) {
        M4TestDB::exec(QStringLiteral("INSERT INTO carinputs VALUES (%1, 0, 65537), (%1, 20, 5)").arg(id));
        M4TestDB::exec(QStringLiteral("INSERT INTO caroutputs VALUES (%1, 3, 'staro')").arg(id));
        M4TestDB::exec(QStringLiteral("INSERT INTO cartypesanalog (CarTypeID, AnalogIndex, AnalogSize) VALUES (%1, 4, 9)").arg(id));
        M4TestDB::exec(QStringLiteral("INSERT INTO cartypesweight VALUES (%1, 1, 2, 'staro', 3)").arg(id));
    }
    TCarTypeRecord r;
    r.CarTypeName = QStringLiteral("A2");
    // Updating type 5 with a default record writes sixteen zero inputs. It drops the other
    // dependent rows, input 20 included.
    SaveCarType(M4TestDB::conn(), r, false, 5, kBase);
    QCOMPARE(count(QStringLiteral("carinputs"), 5), 16);
    QCOMPARE(inputRows(5).count(QStringLiteral(":0")), 16);
    QCOMPARE(count(QStringLiteral("caroutputs"), 5), 0);
    QCOMPARE(count(QStringLiteral("cartypesanalog"), 5), 0);
    QCOMPARE(count(QStringLiteral("cartypesweight"), 5), 0);
    // The other type is left alone.
    QCOMPARE(inputRows(6), QStringLiteral("0:65537,20:5"));
    // Type 6 still has 1 type row + 2 inputs + 1 output + 1 channel + 1 class = 6.
    QCOMPARE(rowsOfType(6), 6);
}

// ---------------------------------------------------------------- load

void TestCarType::loadReadsWhatSaveWrote()
{
    const int id = SaveCarType(M4TestDB::conn(), fullRecord(), true, 0, kBase);
    TCarTypeRecord r;
    // A leftover class in the record must be replaced by the stored ones, not appended to.
    r.Weights = {{1, 2, QStringLiteral("ostatak"), 3}};
    const TCarTypeLoad load = LoadCarType(M4TestDB::conn(), id, r);
    QVERIFY2(load.Ok, qPrintable(load.ErrorText));
    const TCarTypeRecord e = fullRecord();
    QCOMPARE(r.CarTypeName, e.CarTypeName);
    QCOMPARE(r.CarImageID, 3);
    QCOMPARE(r.TempSensors, 2);
    QCOMPARE((QList<int>{r.MinTemp, r.MaxTemp, r.MaxSpeed, r.MaxRPM}), (QList<int>{-5, 12, 85, 2800}));
    QCOMPARE((QList<double>{r.Umin, r.Umax, r.Window.MinX, r.Window.MaxX, r.Window.MinY, r.Window.MaxY}),
             (QList<double>{22.5, 28.75, 13, 20, 42, 47}));
    QCOMPARE(r.Tavrin, QStringLiteral("1100101000"));
    QCOMPARE(r.TavrinMask, 129);
    QCOMPARE(r.CarPassTypeID, 4);
    QCOMPARE(r.CarCapacity, 12000.5);
    QCOMPARE(r.CarVolume, 45000.25);
    QCOMPARE(r.AxelCount, 1);
    QCOMPARE(r.InputConfig, e.InputConfig);
    for (int i = 0; i < CarInputCount; ++i) {
        QCOMPARE(r.Outputs[size_t(i)].Used, e.Outputs[size_t(i)].Used);
        // Unused outputs load with an empty description.
        QCOMPARE(r.Outputs[size_t(i)].Desc, e.Outputs[size_t(i)].Used ? e.Outputs[size_t(i)].Desc : QString());
    }
    for (int i = 0; i < AnalogChannelCount; ++i) {
        const TAnalogChannel &a = r.Analog[size_t(i)];
        // A channel saved with size 0 returns as a default channel.
        const TAnalogChannel b = e.Analog[size_t(i)].Size > 0 ? e.Analog[size_t(i)] : TAnalogChannel();
        QCOMPARE((QList<float>{a.A, a.B, a.C, a.D}), (QList<float>{b.A, b.B, b.C, b.D}));
        QCOMPARE(a.Size, b.Size);
        QCOMPARE(a.Type, b.Type);
    }
    // AnalogIndex loads as 0 although fullRecord has 6.
    QCOMPARE(r.AnalogIndex, 0);
    // Ordered by weight, and only what is stored.
    QCOMPARE(r.Weights.size(), 2);
    QCOMPARE(r.Weights[0].WeightName, QStringLiteral("Prazno"));
    QCOMPARE(r.Weights[1].WeightFrom, 5000);
    QCOMPARE(r.Weights[1].WeightTill, 10000);
    QCOMPARE(r.Weights[1].CargoKoef, 1.12345);
}

void TestCarType::loadToleratesOddRows()
{
    // NULLs in the type row and a Tavrin shorter than ten characters.
    M4TestDB::exec(QStringLiteral("INSERT INTO cartypes (CarTypeID, CarTypeName, Umin, Umax, MinX, MaxX, MinY, MaxY, "
                                  "CarCapacity, MaxSpeed, Tavrin) VALUES (9, NULL, NULL, 13.5, NULL, 17, NULL, NULL, "
                                  "NULL, NULL, '11')"));
    // Input 16 lies past the last index 15; 4294967295 at input 2 must load whole.
    M4TestDB::exec(QStringLiteral("INSERT INTO carinputs VALUES (9, 16, 65537), (9, 2, 4294967295)"));
    // Output 16 lies past the last index; output 15 with a NULL description must load as used.
    M4TestDB::exec(QStringLiteral("INSERT INTO caroutputs VALUES (9, 16, 'izvan'), (9, 15, NULL)"));
    M4TestDB::exec(QStringLiteral("INSERT INTO cartypesanalog (CarTypeID, AnalogIndex, AnalogC, AnalogSize) VALUES "
                                  "(9, 7, 1, 100), (9, 6, 0.5, 10)"));
    TCarTypeRecord r;
    // The load succeeds despite these rows.
    QVERIFY(LoadCarType(M4TestDB::conn(), 9, r).Ok);
    QCOMPARE(r.CarTypeName, QString());
    QCOMPARE(r.MaxSpeed, 0);
    // Empty text reads as 0.
    QCOMPARE((QList<double>{r.Umin, r.Umax, r.Window.MinX, r.Window.MaxX, r.Window.MinY, r.CarCapacity}),
             (QList<double>{0, 13.5, 0, 17, 0, 0}));
    // Tavrin loads as stored, without padding.
    QCOMPARE(r.Tavrin, QStringLiteral("11"));
    std::array<quint32, CarInputCount> inputs{};
    inputs[2] = 0xFFFFFFFFu;
    QCOMPARE(r.InputConfig, inputs);
    for (int i = 0; i < 15; ++i)
        QVERIFY(!r.Outputs[size_t(i)].Used);
    QVERIFY(r.Outputs[15].Used);
    QCOMPARE(r.Outputs[15].Desc, QString());
    // Channel 6 loads; channels 0 to 5 have no rows and keep size 0.
    QCOMPARE(r.Analog[6].C, 0.5f);
    QCOMPARE(r.Analog[6].Size, 10);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(r.Analog[size_t(i)].Size, 0);
}

void TestCarType::failedLoad_data()
{
    QTest::addColumn<QString>("away");   // a table that cannot be read; empty: the type is not there
    QTest::newRow("missing type") << "";
    for (const QString &t : kTables)
        QTest::newRow(qPrintable(t)) << t;
}

void TestCarType::failedLoad()
{
    QFETCH(QString, away);
    M4TestDB::exec(QStringLiteral("INSERT INTO cartypes (CarTypeID, CarTypeName) VALUES (5, 'A')"));
    // TTableAway makes the named table unreadable for its lifetime, so it is created only when a
    // table is named.
    std::unique_ptr<TTableAway> gone;
    if (!away.isEmpty())
        gone = std::make_unique<TTableAway>(away);
    TCarTypeRecord r;
    M4LogCapture log;
    const TCarTypeLoad load = LoadCarType(M4TestDB::conn(), away.isEmpty() ? 6 : 5, r);
    QVERIFY(!load.Ok);
    // Missing is set only when the type does not exist. Read failures log a warning and name the
    // table in the error.
    QCOMPARE(load.Missing, away.isEmpty());
    if (away.isEmpty()) {
        QCOMPARE(load.ErrorText, QStringLiteral("Tip vozila 6 ne postoji."));
    } else {
        QVERIFY2(load.ErrorText.contains(away), qPrintable(load.ErrorText));
        QVERIFY(!log.warnings().isEmpty());
    }
}

void TestCarType::failedSaveLeavesNothing_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("away");
    // A save fails at the inputs or at the weights, the last dependent table written, both as an
    // insert and as an update.
    for (bool isNew : {true, false}) {
        for (const QString &t : {QStringLiteral("carinputs"), QStringLiteral("cartypesweight")})
            QTest::addRow("%s, %s", isNew ? "new" : "existing", qPrintable(t)) << isNew << t;
    }
}

void TestCarType::failedSaveLeavesNothing()
{
    QFETCH(bool, isNew);
    QFETCH(QString, away);
    M4TestDB::exec(QStringLiteral("INSERT INTO cartypes (CarTypeID, CarTypeName) VALUES (1000003, 'Stari')"));
    M4TestDB::exec(QStringLiteral("INSERT INTO carinputs VALUES (1000003, 0, 65537)"));
    M4TestDB::exec(QStringLiteral("INSERT INTO caroutputs VALUES (1000003, 1, 'staro')"));
    // Type 1000003 exists with one input and one output, so a new save would take 1000004.
    const QString before = typeRow(1000003);
    {
        TTableAway gone(away);
        // The inner scope restores the table before the checks run.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, SaveCarType(M4TestDB::conn(), fullRecord(), isNew, 1000003, kBase));
    }
    // After the exception, the type row, its inputs and outputs are as before and no row of
    // 1000004 exists.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM cartypes")), QStringLiteral("1"));
    QCOMPARE(typeRow(1000003), before);
    QCOMPARE(inputRows(1000003), QStringLiteral("0:65537"));
    QCOMPARE(outputRows(1000003), QStringLiteral("1:staro"));
    QCOMPARE(rowsOfType(1000004), 0);
    // The ID was not kept: saving again takes it.
    if (isNew) {
        // ID 1000004 is free again.
        QCOMPARE(SaveCarType(M4TestDB::conn(), fullRecord(), true, 0, kBase), 1000004);
        QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM cartypes")), QStringLiteral("2"));
    }
}

// Another console deletes the type while it is edited here: the save says so and leaves
// no inputs, outputs, channels or classes of a type that is not there.
void TestCarType::typeDeletedMeanwhileIsNotSaved()
{
    const int id = SaveCarType(M4TestDB::conn(), fullRecord(), true, 0, kBase);
    TCarTypeRecord r;
    QVERIFY(LoadCarType(M4TestDB::conn(), id, r).Ok);
    // A second connection deletes the type as another console would.
    auto other = M4TestDB::newConnection();
    DeleteCarType(other.get(), id);
    r.CarTypeName = QStringLiteral("Izmijenjen");
    try {
        SaveCarType(M4TestDB::conn(), r, false, id, kBase);
        QFAIL("the save of a deleted type passed");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("Tip vozila je u međuvremenu obrisan; ništa nije spremljeno."));
    }
    QCOMPARE(rowsOfType(id), 0);
    // The failed save leaves no transaction open on the connection.
    QVERIFY(!M4TestDB::conn()->InTransaction());
}

// ---------------------------------------------------------------- delete

void TestCarType::deleteRemovesTheType()
{
    const int a = SaveCarType(M4TestDB::conn(), fullRecord(), true, 0, kBase);
    const int b = SaveCarType(M4TestDB::conn(), fullRecord(), true, 0, kBase);
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName, CarTypeID) VALUES (1, 'Vozilo', %1)").arg(a));
    // 1 type row + 16 inputs + 2 used outputs + 2 channels with size + 2 classes = 23.
    QCOMPARE(rowsOfType(a), 1 + 16 + 2 + 2 + 2);
    DeleteCarType(M4TestDB::conn(), a);
    QCOMPARE(rowsOfType(a), 0);
    QCOMPARE(rowsOfType(b), 1 + 16 + 2 + 2 + 2);
    // Vehicles keep their type.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT CarTypeID FROM cars WHERE CarID=1")), QString::number(a));
}

void TestCarType::deleteFailures()
{
    const int id = SaveCarType(M4TestDB::conn(), fullRecord(), true, 0, kBase);
    // The inputs cannot go: nothing goes.
    {
        TTableAway gone(QStringLiteral("carinputs"));
        // A failure at the inputs throws and deletes nothing, not even the type row.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, DeleteCarType(M4TestDB::conn(), id));
    }
    QCOMPARE(rowsOfType(id), 1 + 16 + 2 + 2 + 2);

    // The weight classes cannot go: the rest goes, and the failure is logged.
    M4LogCapture log;
    {
        TTableAway gone(QStringLiteral("cartypesweight"));
        // A failure at the classes does not throw. The other rows go, the two classes stay, and
        // the warning names the table.
        DeleteCarType(M4TestDB::conn(), id);
        QVERIFY(log.warnings().join(QLatin1Char('\n')).contains(QStringLiteral("cartypesweight")));
    }
    QCOMPARE(count(QStringLiteral("cartypes"), id), 0);
    QCOMPARE(count(QStringLiteral("carinputs"), id), 0);
    QCOMPARE(count(QStringLiteral("caroutputs"), id), 0);
    QCOMPARE(count(QStringLiteral("cartypesanalog"), id), 0);
    QCOMPARE(count(QStringLiteral("cartypesweight"), id), 2);
}

void TestCarType::passChoice()
{
    // Inserted out of ID order, with one NULL description.
    M4TestDB::exec(QStringLiteral("INSERT INTO carpasstype VALUES (3, 'Makadam', 'Neasfaltirane ceste'), "
                                  "(1, 'Autocesta', 'Samo autoceste'), (2, 'Cesta', NULL)"));
    TCarPassChoice c = LoadCarPassChoice(M4TestDB::conn());
    QVERIFY(c.Ok);
    QStringList rows;
    for (const TCarPassItem &i : c.Rows)
        rows << QString::number(i.CarPassTypeID) + QLatin1Char('=') + i.Text;
    // Rows come sorted by ID with text "name - description"; a NULL description leaves the text
    // ending in "- ".
    QCOMPARE(rows, QStringList({"1=Autocesta - Samo autoceste", "2=Cesta - ", "3=Makadam - Neasfaltirane ceste"}));

    TTableAway gone(QStringLiteral("carpasstype"));
    c = LoadCarPassChoice(M4TestDB::conn());
    // On failure Ok is false, there are no rows, and the error names the table.
    QVERIFY(!c.Ok);
    QVERIFY(c.Rows.isEmpty());
    QVERIFY(c.ErrorText.contains(QStringLiteral("carpasstype")));
}

// QTEST_GUILESS_MAIN runs without a GUI application, since no widget is created here.
QTEST_GUILESS_MAIN(TestCarType)
#include "tst_cartype.moc"
