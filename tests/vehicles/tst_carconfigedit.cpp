// The vehicle configuration window: what it shows of a stored record, the exact bytes
// Ok stores and queues, when nothing is written, device type rules, refused values,
// files, view mode, and reads and writes that fail.
#include "console/omxcConsoleContext.h"
#include "m4testdb.h"
#include "platform/ledindicator.h"
#include "platform/prompt.h"
#include "vehicles/omxcCarConfig.h"
#include "vehicles/vsk45CarConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

namespace {

// Looks up a descendant widget of type T by object name and warns with that name when none is
// found, so a failing test shows which control it could not find.
template <class T>
T *control(const QWidget *w, const QString &name)
{
    T *found = w->findChild<T *>(name);
    if (!found)
        qWarning("no %s", qPrintable(name));
    return found;
}

// Selects the combo item whose item data, not whose position, equals value, and fails the test
// naming the combo when no item carries that data.
void choose(QComboBox *combo, int value)
{
    const int index = combo->findData(value);
    QVERIFY2(index >= 0, qPrintable(combo->objectName()));
    combo->setCurrentIndex(index);
}

// Overwrites bytes.size() bytes in place starting at offset, so the record keeps its size.
// Literals with an embedded zero byte are passed with an explicit length so they are not cut
// short.
void put(QByteArray &b, int offset, const QByteArray &bytes)
{
    b.replace(offset, bytes.size(), bytes);
}

// A stored Marivel Mobile 2 record, written byte by byte.
QByteArray storedRecord()
{
    // A 256-byte record of zeros. Each field the tests check is set explicitly, and the reserved
    // runs are filled with non-zero bytes so a write that disturbs them shows up.
    QByteArray b(256, '\0');
    b[0] = '\x1E';                       // port 1: input, ON normal, OFF normal
    b[1] = '\x02';                       // port 2: input, ON open load
    b[5] = '\x03';                       // port 6: output, on
    b[7] = '\x01';                       // port 8: output, off
    // Alarm bytes start at 16, one byte per group: group 3, bit 0 is byte 18, value 0x01, which
    // the dialog shows as cbAlarm31.
    put(b, 16 + 2, "\x01");              // alarm "Main power out range"
    put(b, 26, QByteArray(13, '\xA5'));  // reserved
    b[62] = 3;                           // quality "Fine"
    b[63] = '\x32';                      // extra information, bits 4 and 5 set
    // The first phone number field runs from 64 to 78 and ends its text with ';'. Byte 79 is
    // reserved, and the second number starts at 80.
    put(b, 64, QByteArray("0911;", 5));
    b[79] = '\x5A';                      // reserved
    put(b, 95, QByteArray(33, '\xC3'));  // reserved
    put(b, 138, QByteArray(20, '\x7E')); // reserved
    // Big-endian 0x0384 is 900. The dialog shows it as 90.0, so the speed limit is stored in
    // tenths.
    put(b, 166, QByteArray("\x03\x84", 2));   // 90 km/h
    // The port masks are big-endian with bit n-1 for port n. 0x0031 sets bits 0, 4 and 5, and bit
    // 4 is port 5; byte 169 holds ports 1 to 8 and byte 168 ports 9 to 16.
    put(b, 168, QByteArray("\x00\x31", 2));   // masks of ports 1, 5 and 6
    put(b, 192, "internet");
    // Four address bytes. The dialog shows the first as 10 and the last as 1.
    put(b, 212, QByteArray("\x0A\x00\x00\x01", 4));
    // Big-endian 0x1F90 is 8080. The same two-byte order gives 258 as 01 02 and 9090 as 23 82
    // elsewhere.
    put(b, 216, QByteArray("\x1F\x90", 2));   // 8080
    put(b, 218, "m4.example.hr");
    return b;
}

// Uppercase hex, so byte comparisons print readably and match the text MySQL's HEX() returns.
QString hex(const QByteArray &b)
{
    return QString::fromLatin1(b.toHex().toUpper());
}

// Reads a car's stored record as uppercase hex through SQL HEX(), comparable with hex().
QString storedHex(int carID)
{
    return M4TestDB::value(QStringLiteral("SELECT HEX(CarConfig) FROM cars WHERE CarID=%1").arg(carID));
}

// Writes raw bytes as a car's CarConfig, passing them through EscapeSQLBytes before they go into
// the statement text.
void store(int carID, const QByteArray &record)
{
    M4TestDB::exec(QStringLiteral("UPDATE cars SET CarConfig=\"%1\" WHERE CarID=%2").arg(EscapeSQLBytes(record)).arg(carID));
}

// Counts rows in carfiles, where the tests expect each accepted change to queue one row.
int fileCount()
{
    return M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM carfiles")).toInt();
}

// The confirmation Ok shows before it writes a changed record. Tests compare it word for word, so
// a text change in the dialog must be repeated here.
const QString kOkQuestion = QStringLiteral("Napravljene su promjene na postavkama vozila.\n"
                                           "Promijene će biti prenešene tijekom slijedećeg prijenosa podataka. Nastaviti?");

} // namespace

// Drives the vehicle configuration dialog against a test database, with all message boxes and file
// choosers answered by a scripted prompt.
class TestCarConfigEdit : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests: installs the scripted prompt and builds the shared console
    // context.
    void initTestCase();
    // Unhooks the scripted prompt before m_prompt is destroyed with the test object.
    void cleanupTestCase() { SetPrompt(nullptr); }
    // Runs before every test function and every data row, giving each one fresh prompt answers and
    // freshly stored cars 100 and 101.
    void init();
    // Destroys the dialog after each test, so no window outlives the database state it was built
    // from.
    void cleanup() { m_dlg.reset(); }

    void controls();
    void showsStoredRecord();
    void editsStoreExactBytes();
    void unchangedOkWritesNothing_data();
    void unchangedOkWritesNothing();
    void cancelAndNoWriteNothing();
    void portsAndMasks();
    void deviceTypeRules_data();
    void deviceTypeRules();
    void outOfRangeRefused_data();
    void outOfRangeRefused();
    void failedReadDisablesOk_data();
    void failedReadDisablesOk();
    void missingRecordIsZeros();
    void failedSaveKeepsTheDialog();
    void loadAndSaveFiles();
    void viewMode();
    void openedModally();

private:
    // Builds and shows a fresh dialog for a car, replacing and deleting any previous one. Any
    // reads and prompts the tests check have happened by the time it returns.
    TfrmCarConfig *open(int carID);
    // Records every prompt shown and hands out queued answers. Every test starts from a
    // default-constructed one.
    TScriptedPrompt m_prompt;
    std::unique_ptr<TConsoleContext> m_context;
    // Owned here so cleanup() and the next open() both destroy the previous dialog.
    std::unique_ptr<TfrmCarConfig> m_dlg;
};

void TestCarConfigEdit::initTestCase()
{
    SetPrompt(&m_prompt);
    // The context wraps the test database connection and is shared by every dialog the tests open.
    m_context = std::make_unique<TConsoleContext>(M4TestDB::conn());
    // Becomes the UserID column of the queued carfiles row, checked as 7 in editsStoreExactBytes.
    m_context->user().UserID = 7;
}

void TestCarConfigEdit::init()
{
    // Replaces shown prompts and any answers left queued by the previous test.
    m_prompt = TScriptedPrompt();
    M4TestDB::reset();
    // Car 100 holds the detailed record under test. Car 101 holds a different record that every
    // write to 100 must leave untouched.
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (100, 'Alfa'), (101, 'Beta')"));
    store(100, storedRecord());
    // Every byte is 0x11, so any stray write to car 101 shows as a change.
    store(101, QByteArray(256, '\x11'));
}

TfrmCarConfig *TestCarConfigEdit::open(int carID)
{
    m_dlg = std::make_unique<TfrmCarConfig>();
    m_dlg->setContext(*m_context);
    m_dlg->setCarID(carID);
    m_dlg->show();
    return m_dlg.get();
}

// ---------------------------------------------------------------- showing

void TestCarConfigEdit::controls()
{
    TfrmCarConfig *dlg = open(100);
    // The title is checked against a literal, so renaming it in the dialog fails this test.
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Vehicle config"));
    auto *tabs = control<QTabWidget>(dlg, "pcConfig");
    QStringList tabTexts;
    for (int i = 0; i < tabs->count(); ++i)
        tabTexts << tabs->tabText(i);
    QCOMPARE(tabTexts, QStringList({"Main", "IO ports", "Analog", "Alarm", "Warning", "Security", "Travel", "Other",
                                    "Tavrin"}));
    // Each control name is paired with the tab index whose page must contain it, so moving a
    // control to another tab fails the test.
    const QList<std::pair<int, QStringList>> pages = {
        {0, {"edtQuality", "edtQualityMotor", "cbReboot", "cbReset", "cbExtraInformation", "edtRoamMult", "edtAPN",
             "edtAPNIP1", "edtAPNIP4", "edtAPNLogin", "edtAPNPassword", "edtAddress", "edtPort", "cbGPRSEnable",
             "cbGPRSForeignEnable", "edtMSL", "edtGPRSRetry", "edtGPRSRoamRetry", "edtType"}},
        {1, {"cbIO1", "cbIO16", "pnInput1", "pnInput16", "cbInputON1", "cbInputOFF16", "cbMask1", "cbMask16",
             "pnOutput1", "pnOutput16", "cbOutput1", "cbOutput16", "btnCheckAll", "pnIOLite"}},
        {2, {"cbAnalog0", "cbAnalog6", "edtADConf", "edtMPMin", "edtMPMax", "edtAPMin", "edtAPMax", "edtAD5Min",
             "edtAD5Max", "edtTempMax", "edtFCFIIR", "edtQFIIR"}},
        {3, {"gbAlarm1", "gbAlarm5", "cbAlarm11", "cbAlarm58"}},
        {4, {"gbWarn1", "gbWarn5", "cbWarn11", "cbWarn58"}},
        {5, {"edtNumber1", "edtNumber2", "cbVoice1", "cbVoice5", "cbPIN", "edtPIN"}},
        {6, {"edtCntSleep", "edtVibOn", "edtVibOff", "edtPFcnt", "edtSavePosEvery", "edtMPShutdown", "cbTravelSaveMode"}},
        {7, {"cbUseOneWire", "cbOWButton", "cbOWTemperature", "cbHART", "cbSerial", "cbFuelCheck", "edtComp0",
             "edtComp1", "edtSpeedLimit", "edtSpeedTime", "edtRPMLimit", "edtRPMTime", "cbFMSRPM", "cbFMSSpeed",
             "cbFMSFuel", "cbFMSTotal", "cbFMSAxelWeight1", "cbFMSAxelWeight2", "cbFMSAxelWeight3", "cbFMSTotalHours"}},
        {8, {"edtMinDis", "edtMinTime", "edtMaxTime", "edtADtime", "edtMMtime"}}};
    for (const auto &[page, names] : pages) {
        for (const QString &name : names) {
            auto *w = control<QWidget>(dlg, name);
            QVERIFY2(w && tabs->widget(page)->isAncestorOf(w), qPrintable(name));
            // Panels ("pn") and group boxes ("gb") are exempt; every other listed control must
            // carry an accessible name.
            if (!name.startsWith(QLatin1String("pn")) && !name.startsWith(QLatin1String("gb")))
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(name));
        }
    }
    // The 40 event names map to groups 1 to 5 and bits 1 to 8 as index 8*(n-1)+m-1. For example,
    // cbAlarm31 takes index 16, "Main power out range".
    const QStringList names = CarAlarmEventNames();
    for (int n = 1; n <= 5; ++n) {
        for (int m = 1; m <= 8; ++m) {
            const QString nm = QString::number(n) + QString::number(m);
            auto *alarm = control<QCheckBox>(dlg, "cbAlarm" + nm);
            auto *warn = control<QCheckBox>(dlg, "cbWarn" + nm);
            QCOMPARE(alarm->text(), names[8 * (n - 1) + m - 1]);
            QCOMPARE(warn->text(), names[8 * (n - 1) + m - 1]);
            QVERIFY(control<QGroupBox>(dlg, "gbAlarm" + QString::number(n))->isAncestorOf(alarm));
            QVERIFY(control<QGroupBox>(dlg, "gbWarn" + QString::number(n))->isAncestorOf(warn));
        }
    }
    // Each button's caption must equal its accessible name.
    const QList<std::pair<QString, QString>> buttons = {{"btnOk", "Ok"}, {"btnCancel", "Cancel"},
                                                        {"btnLoadConfig", "Load config"},
                                                        {"btnSaveConfig", "Save config"}, {"btnCheckAll", "Check all"}};
    for (const auto &[name, text] : buttons) {
        QCOMPARE(control<QPushButton>(dlg, name)->text(), text);
        QCOMPARE(control<QPushButton>(dlg, name)->accessibleName(), text);
    }
    QCOMPARE(control<TLedIndicator>(dlg, "ledChanges")->accessibleName(), QStringLiteral("Changed"));
    QStringList types;
    auto *type = control<QComboBox>(dlg, "edtType");
    for (int i = 0; i < type->count(); ++i)
        types << type->itemText(i) + "=" + type->itemData(i).toString();
    // Each entry is text=data. Item data 0, 1 and 2 is the type value the other tests pass to
    // choose() and use to index colours[].
    QCOMPARE(types, QStringList({"Marivel Mobile 2=0", "Marivel Mobile Lite=1", "Marivel Mobile Travel=2"}));
}

void TestCarConfigEdit::showsStoredRecord()
{
    TfrmCarConfig *dlg = open(100);
    // A good read shows no prompt at all.
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(control<QTabWidget>(dlg, "pcConfig")->currentIndex(), 0);
    // Filling the controls from the record must not count as a change, even where filling alters
    // the bytes in memory.
    QVERIFY(!dlg->isChanged());
    QVERIFY(!control<TLedIndicator>(dlg, "ledChanges")->isActive());
    QVERIFY(control<QPushButton>(dlg, "btnOk")->isEnabled());

    QCOMPARE(control<QComboBox>(dlg, "cbIO1")->currentText(), QStringLiteral("Input"));
    // Port 1 holds 0x1E, so input detection shows ON normal and OFF normal.
    QCOMPARE(control<QComboBox>(dlg, "cbInputON1")->currentText(), QStringLiteral("ON - normal"));
    QCOMPARE(control<QComboBox>(dlg, "cbInputOFF1")->currentText(), QStringLiteral("OFF - normal"));
    QVERIFY(control<QCheckBox>(dlg, "cbMask1")->isChecked());
    QCOMPARE(control<QComboBox>(dlg, "cbInputON2")->currentText(), QStringLiteral("ON - open load"));
    // Port 2 holds 0x02, which shows as OFF short to ground as well as ON open load. An OFF
    // setting is therefore read from bits this byte leaves clear.
    QCOMPARE(control<QComboBox>(dlg, "cbInputOFF2")->currentText(), QStringLiteral("OFF - short to ground"));
    QVERIFY(!control<QCheckBox>(dlg, "cbMask2")->isChecked());
    QVERIFY(control<QCheckBox>(dlg, "cbMask5")->isChecked());
    QCOMPARE(control<QComboBox>(dlg, "cbIO6")->currentText(), QStringLiteral("Output"));
    QCOMPARE(control<QComboBox>(dlg, "cbOutput6")->currentText(), QStringLiteral("On"));
    // Outputs that are on and off use different button colours, fixed as these RGB values.
    QCOMPARE(control<QComboBox>(dlg, "cbOutput6")->palette().color(QPalette::Button), QColor(0xAE, 0xFF, 0xAE));
    QCOMPARE(control<QComboBox>(dlg, "cbOutput8")->currentText(), QStringLiteral("Off"));
    QCOMPARE(control<QComboBox>(dlg, "cbOutput8")->palette().color(QPalette::Button), QColor(0xFF, 0xA4, 0xA4));
    // Each port's input and output panels share a stacked widget, and an output port shows its
    // output panel.
    auto *stack = qobject_cast<QStackedWidget *>(control<QWidget>(dlg, "pnOutput6")->parentWidget());
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pnOutput6"));
    // An output's mask box is clear.
    QVERIFY(!control<QCheckBox>(dlg, "cbMask6")->isChecked());
    QVERIFY(control<QCheckBox>(dlg, "cbAlarm31")->isChecked());
    QCOMPARE(control<QCheckBox>(dlg, "cbAlarm31")->text(), QStringLiteral("Main power out range"));
    QVERIFY(!control<QCheckBox>(dlg, "cbWarn31")->isChecked());
    QCOMPARE(control<QComboBox>(dlg, "edtQuality")->currentText(), QStringLiteral("Fine"));
    QVERIFY(control<QCheckBox>(dlg, "cbExtraInformation")->isChecked());
    // ModeFlags 0x32 has neither the Lite bit 0x04 nor the Travel bit 0x08, so the type is Mobile
    // 2, data 0.
    QCOMPARE(control<QComboBox>(dlg, "edtType")->currentData().toInt(), 0);
    QCOMPARE(control<QLineEdit>(dlg, "edtAPN")->text(), QStringLiteral("internet"));
    QCOMPARE(control<QLineEdit>(dlg, "edtAddress")->text(), QStringLiteral("m4.example.hr"));
    QCOMPARE(control<QSpinBox>(dlg, "edtPort")->value(), 8080);
    // Shows bytes 212 and 215 of the record, 10 and 1.
    QCOMPARE(control<QSpinBox>(dlg, "edtAPNIP1")->value(), 10);
    QCOMPARE(control<QSpinBox>(dlg, "edtAPNIP4")->value(), 1);
    // The trailing ';' stored after the number is not shown. An all-zero number field shows as
    // empty.
    QCOMPARE(control<QLineEdit>(dlg, "edtNumber1")->text(), QStringLiteral("0911"));
    QCOMPARE(control<QLineEdit>(dlg, "edtNumber2")->text(), QString());
    // A PIN field of four zero bytes is shown as four '?'.
    QCOMPARE(control<QLineEdit>(dlg, "edtPIN")->text(), QStringLiteral("????"));
    // 900 stored in tenths gives 90.0. A zero field gives 0.0, as edtMPMin shows.
    QCOMPARE(control<QDoubleSpinBox>(dlg, "edtSpeedLimit")->value(), 90.0);
    QCOMPARE(control<QDoubleSpinBox>(dlg, "edtMPMin")->value(), 0.0);
}

// ---------------------------------------------------------------- Ok

void TestCarConfigEdit::editsStoreExactBytes()
{
    TfrmCarConfig *dlg = open(100);
    QByteArray expected = storedRecord();
    // Opening already cleared output port 6's mask bit, 0x31 to 0x11, so the written record
    // differs from the stored one there too.
    expected[169] = '\x11';     // filling cleared the mask of output port 6

    control<QSpinBox>(dlg, "edtRoamMult")->setValue(5);
    expected[44] = 5;
    control<QCheckBox>(dlg, "cbReboot")->setChecked(true);
    // Byte 63 is rebuilt from the controls: extra information 0x02 plus reboot 0x40 gives 0x42.
    // Bits 4 and 5 of the stored 0x32 have no control and are dropped.
    expected[63] = '\x42';      // rebuilt: extra information and reboot, bits 4 and 5 gone
    control<QLineEdit>(dlg, "edtAPN")->setText(QStringLiteral("m2m"));
    // The APN field is 20 bytes long, and a shorter text is padded with zeros.
    put(expected, 192, QByteArray("m2m", 3) + QByteArray(17, '\0'));
    control<QSpinBox>(dlg, "edtMSL")->setValue(1536);
    // 1536 is written as the byte pair 00 03 at 190 and 191.
    put(expected, 190, QByteArray("\x00\x03", 2));
    // Turning port 2 into an output sets bit 0 of its byte and keeps the rest, 0x02 to 0x03.
    choose(control<QComboBox>(dlg, "cbIO2"), 1);
    expected[1] = '\x03';
    control<QDoubleSpinBox>(dlg, "edtMPMin")->setValue(11.5);
    // Main power is kept in thousandths, big-endian: 11.5 is 11500, 0x2CEC.
    put(expected, 182, QByteArray("\x2C\xEC", 2));
    control<QDoubleSpinBox>(dlg, "edtTempMax")->setValue(0.29);
    // Temperature is kept in hundredths: 0.29 is 29, 0x001D.
    put(expected, 180, QByteArray("\x00\x1D", 2));
    control<QCheckBox>(dlg, "cbAnalog0")->setChecked(true);
    expected[59] = '\x01';
    control<QCheckBox>(dlg, "cbWarn58")->setChecked(true);
    // Warning bytes run from 21 to 25. Group 5, bit 8 is byte 25, bit 7, 0x80.
    expected[25] = '\x80';
    control<QCheckBox>(dlg, "cbAlarm31")->setChecked(false);
    expected[18] = '\x00';
    control<QLineEdit>(dlg, "edtNumber2")->setText(QStringLiteral("+38598765"));
    // The second number gets a ';' and zero padding up to its 15 bytes.
    put(expected, 80, QByteArray("+38598765;\0\0\0\0\0", 15));
    control<QCheckBox>(dlg, "cbVoice2")->setChecked(true);
    // The voice option for number 2 is bit 1 of byte 61.
    expected[61] = '\x02';
    control<QLineEdit>(dlg, "edtPIN")->setText(QStringLiteral("12"));
    // A PIN shorter than four characters is padded with '?' up to four.
    put(expected, 48, "12??");
    control<QDoubleSpinBox>(dlg, "edtRPMLimit")->setValue(3000);
    // The RPM limit is kept in halves: 3000 is 6000, 0x1770.
    put(expected, 164, QByteArray("\x17\x70", 2));
    control<QCheckBox>(dlg, "cbFMSSpeed")->setChecked(true);
    expected[45] = '\x02';
    control<QSpinBox>(dlg, "edtMaxTime")->setValue(3600);
    // A plain integer, big-endian: 3600 is 0x0E10.
    put(expected, 132, QByteArray("\x0E\x10", 2));
    QVERIFY(dlg->isChanged());
    QVERIFY(control<TLedIndicator>(dlg, "ledChanges")->isActive());
    // The in-memory record must match byte for byte before Ok is pressed, so the write below is
    // checked against the same image.
    QCOMPARE(hex(dlg->configBytes()), hex(expected));

    control<QPushButton>(dlg, "btnOk")->click();
    // One changed record gives exactly one prompt, the confirmation, which the default script
    // answers yes.
    QCOMPARE(m_prompt.texts(), QStringList{kOkQuestion});
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(!dlg->isVisible());
    QCOMPARE(storedHex(100), hex(expected));
    // One queue row per accepted change: car, size 256, not sent, user 7 and no send time yet.
    // FileBody holds the same bytes as CarConfig.
    QCOMPARE(M4TestDB::value("SELECT CONCAT_WS('|', CarID, WareHouseID, FileSize, TransactionID, IsFileSent, "
                             "FileSendRec, FileDescription, UserID, FileSend IS NULL) FROM carfiles"),
             QStringLiteral("100|33024|256|0|N|S|Config|7|1"));
    QCOMPARE(M4TestDB::value("SELECT HEX(FileBody) FROM carfiles"), hex(expected));
    QCOMPARE(fileCount(), 1);
    // Car 101 is unchanged.
    QCOMPARE(storedHex(101), hex(QByteArray(256, '\x11')));
}

void TestCarConfigEdit::unchangedOkWritesNothing_data()
{
    // record is what car 100 stores. port6 is the value byte 5 takes in memory after filling.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("port6");
    // Filling clears the mask of output port 6 in memory.
    QTest::newRow("outputs with masks") << storedRecord() << 0x03;
    // Filling turns the outputs of a Lite record into inputs in memory.
    QByteArray lite = storedRecord();
    // ModeFlags 0x04 alone makes the record Lite, so filling turns its output ports into inputs.
    lite[63] = '\x04';
    QTest::newRow("Lite with outputs") << lite << 0x02;
}

void TestCarConfigEdit::unchangedOkWritesNothing()
{
    QFETCH(QByteArray, record);
    QFETCH(int, port6);
    store(100, record);
    TfrmCarConfig *dlg = open(100);
    // Both rows clear output port 6's mask in memory, 0x31 to 0x11.
    QCOMPARE(uchar(dlg->configBytes()[169]), uchar(0x11));
    QCOMPARE(uchar(dlg->configBytes()[5]), uchar(port6));
    // Bit 0 of the port byte is the input/output choice: 0x03 gives Output, data 1, and 0x02 gives
    // Input, data 0.
    QCOMPARE(control<QComboBox>(dlg, "cbIO6")->currentData().toInt(), port6 & 1);
    // These in-memory adjustments are not changes, so Ok below neither asks nor writes, even
    // though the bytes differ from the stored ones.
    QVERIFY(!dlg->isChanged());
    control<QPushButton>(dlg, "btnOk")->click();
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The original bytes stay in the database, and no row is queued.
    QCOMPARE(storedHex(100), hex(record));
    QCOMPARE(fileCount(), 0);
}

void TestCarConfigEdit::cancelAndNoWriteNothing()
{
    TfrmCarConfig *dlg = open(100);
    control<QSpinBox>(dlg, "edtPort")->setValue(9090);
    // Answering No to the confirmation keeps the dialog open with the edit intact.
    m_prompt.confirmAnswers = {false};
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(m_prompt.texts(), QStringList{kOkQuestion});
    QVERIFY(dlg->isVisible());
    QCOMPARE(control<QSpinBox>(dlg, "edtPort")->value(), 9090);
    // Cancel closes the dialog without writing and, as texts() shows, asks nothing more.
    control<QPushButton>(dlg, "btnCancel")->click();
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QVERIFY(!dlg->isVisible());
    QCOMPARE(storedHex(100), hex(storedRecord()));
    QCOMPARE(fileCount(), 0);
}

void TestCarConfigEdit::portsAndMasks()
{
    TfrmCarConfig *dlg = open(100);
    // Port 5 to output: its mask box and InputMask bit 4 are cleared; back to input the
    // mask stays clear.
    auto *io5 = control<QComboBox>(dlg, "cbIO5");
    auto *mask5 = control<QCheckBox>(dlg, "cbMask5");
    // Making port 5 an output clears its mask box and bit 4 of the mask, 0x11 to 0x01.
    choose(io5, 1);
    QVERIFY(!mask5->isChecked());
    auto *stack = qobject_cast<QStackedWidget *>(control<QWidget>(dlg, "pnOutput5")->parentWidget());
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pnOutput5"));
    QCOMPARE(uchar(dlg->configBytes()[169]), uchar(0x01));
    choose(io5, 0);
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pnInput5"));
    QVERIFY(!mask5->isChecked());
    // Switching back to input gives port 5 a zero byte again, and its mask bit is not restored.
    QCOMPARE(uchar(dlg->configBytes()[4]), uchar(0x00));
    QCOMPARE(uchar(dlg->configBytes()[169]), uchar(0x01));

    // Output state and its colour; bit 2 of the port is kept.
    auto *out8 = control<QComboBox>(dlg, "cbOutput8");
    // Switching output 8 on sets bit 1 of its byte, 0x01 to 0x03, and switches the button to the
    // "on" colour.
    choose(out8, 1);
    QCOMPARE(out8->palette().color(QPalette::Button), QColor(0xAE, 0xFF, 0xAE));
    QCOMPARE(uchar(dlg->configBytes()[7]), uchar(0x03));
    // Detection of an input.
    choose(control<QComboBox>(dlg, "cbInputOFF2"), 1);
    // Choosing OFF detection item 1 on port 2 adds 0x08, 0x02 to 0x0A.
    QCOMPARE(uchar(dlg->configBytes()[1]), uchar(0x0A));

    // "Check all" checks all 16 boxes, outputs included.
    control<QPushButton>(dlg, "btnCheckAll")->click();
    // Check all also sets the masks of ports that are outputs, so both mask bytes become FF.
    for (int port = 1; port <= 16; ++port)
        QVERIFY(control<QCheckBox>(dlg, "cbMask" + QString::number(port))->isChecked());
    control<QPushButton>(dlg, "btnOk")->click();
    QByteArray expected = storedRecord();
    expected[7] = '\x03';
    expected[1] = '\x0A';
    // Port 5's change was undone, so the stored record differs from the original only in port
    // bytes 1 and 7 and in both mask bytes.
    put(expected, 168, QByteArray("\xFF\xFF", 2));
    QCOMPARE(storedHex(100), hex(expected));
}

// ---------------------------------------------------------------- device type

void TestCarConfigEdit::deviceTypeRules_data()
{
    QTest::addColumn<int>("storedMode");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("modeAfter");
    // ModeFlags 0xF8 is the Travel bit 0x08, bits 4 and 5, and 0xC0. Choosing Mobile 2 clears 0x08
    // and bits 4 and 5 and keeps 0xC0.
    QTest::newRow("Mobile 2 from Travel") << 0xF8 << 0 << 0xC0;
    // 0x32 becomes extra information 0x02 plus the Lite bit 0x04, which gives 0x06.
    QTest::newRow("Lite") << 0x32 << 1 << 0x06;
    // 0x32 becomes 0x02 plus the Travel bit 0x08, which gives 0x0A.
    QTest::newRow("Travel") << 0x32 << 2 << 0x0A;
}

void TestCarConfigEdit::deviceTypeRules()
{
    QFETCH(int, storedMode);
    QFETCH(int, type);
    QFETCH(int, modeAfter);
    QByteArray record = storedRecord();
    record[63] = char(storedMode);
    store(100, record);
    TfrmCarConfig *dlg = open(100);
    choose(control<QComboBox>(dlg, "edtType"), type);
    QVERIFY(dlg->isChanged());

    const bool mobile2 = type == 0, lite = type == 1, travel = type == 2;
    // isHidden() looks at the widget's own flag, so a control counts as shown even when its tab is
    // not the current one.
    auto shown = [dlg](const QString &name) { return !control<QWidget>(dlg, name)->isHidden(); };
    auto enabled = [dlg](const QString &name) { return control<QWidget>(dlg, name)->isEnabled(); };
    QCOMPARE(shown("gbIOPorts"), !travel);
    QCOMPARE(shown("pnIOLite"), lite);
    // Only Mobile 2 lets port 1 change direction. Lite keeps port 1 visible but fixed, and hides
    // ports 2 to 16.
    QCOMPARE(enabled("cbIO1"), mobile2);
    QCOMPARE(shown("cbIO2"), mobile2);
    QCOMPARE(shown("cbIO16"), mobile2);
    QCOMPARE(enabled("pnInput1"), true);
    QCOMPARE(enabled("pnInput2"), mobile2);
    QCOMPARE(enabled("pnOutput16"), mobile2);
    // Choosing Lite turns output port 6 into an input on the spot.
    QCOMPARE(control<QComboBox>(dlg, "cbIO6")->currentText(), lite ? QStringLiteral("Input") : QStringLiteral("Output"));
    auto *tabs = control<QTabWidget>(dlg, "pcConfig");
    // The Travel tab, index 6, is visible and enabled only for the Travel type.
    QCOMPARE(tabs->isTabVisible(6), travel);
    QCOMPARE(tabs->isTabEnabled(6), travel);
    // Events offered to every type, to Mobile 2 and Lite, or to Mobile 2 only.
    enum { every, notTravel, mobile2Only };
    const QList<std::pair<const char *, int>> events = {
        {"cbAlarm31", every}, {"cbAlarm38", every}, {"cbAlarm41", every}, {"cbAlarm45", every},
        {"cbAlarm21", notTravel}, {"cbAlarm37", notTravel}, {"cbAlarm47", notTravel}, {"cbAlarm51", notTravel},
        {"cbAlarm11", mobile2Only}, {"cbAlarm22", mobile2Only}, {"cbAlarm32", mobile2Only},
        {"cbAlarm46", mobile2Only}, {"cbAlarm52", mobile2Only},
        {"cbWarn31", every}, {"cbWarn41", every}, {"cbWarn47", every}, {"cbWarn48", every},
        {"cbWarn21", notTravel}, {"cbWarn37", notTravel}, {"cbWarn38", notTravel}, {"cbWarn44", notTravel},
        {"cbWarn51", notTravel},
        {"cbWarn32", mobile2Only}, {"cbWarn46", mobile2Only}, {"cbWarn58", mobile2Only}};
    for (const auto &[name, offered] : events) {
        // Mobile 2 is offered every listed event. Lite is offered "every" and "notTravel" events,
        // and Travel only "every" events.
        const bool expected = offered == every || (offered == notTravel && !travel) || mobile2;
        QVERIFY2(enabled(name) == expected, name);
    }
    for (const char *name : {"cbAnalog6", "edtTempMax", "edtQualityMotor", "edtRoamMult"})
        QVERIFY2(enabled(name) == !travel, name);
    for (const char *name : {"cbAnalog1", "cbAnalog5", "edtAPMin", "edtAPMax", "edtADConf", "edtAD5Min", "edtAD5Max",
                             "edtFCFIIR", "edtQFIIR", "cbVoice1", "cbVoice5", "cbUseOneWire", "cbOWButton",
                             "cbOWTemperature", "cbHART", "cbFuelCheck", "cbSerial", "edtComp0", "edtComp1",
                             "edtRPMLimit", "edtRPMTime", "cbFMSRPM", "cbFMSTotalHours"})
        QVERIFY2(enabled(name) == mobile2, name);
    for (const char *name : {"cbAnalog0", "edtMPMin", "edtSpeedLimit", "edtAPN", "cbPIN", "edtNumber1", "edtMinDis"})
        QVERIFY2(enabled(name), name);
    auto *quality = control<QComboBox>(dlg, "edtQuality");
    // Item data 0 of the quality combo is relabelled for Travel.
    QCOMPARE(quality->itemText(quality->findData(0)),
             travel ? QStringLiteral("Special low power mode") : QStringLiteral("Saves position every 60 seconds"));
    QCOMPARE(control<QLabel>(dlg, "Label58")->text(), travel ? QStringLiteral("Connect every") : QStringLiteral("Roaming retry"));
    // Indexed by the type's item data, which controls() fixes as 0, 1 and 2.
    const QColor colours[] = {QColor(0xC3, 0xF5, 0xA3), QColor(0xD6, 0xF5, 0xF5), QColor(0xF5, 0xE7, 0xAD)};
    QCOMPARE(control<QComboBox>(dlg, "edtType")->palette().color(QPalette::Button), colours[type]);

    control<QPushButton>(dlg, "btnOk")->click();
    QByteArray expected = record;
    expected[63] = char(modeAfter);
    // Filling clears output port 6's mask, 0x31 to 0x11, whatever the type.
    expected[169] = '\x11';
    if (lite) {
        // Every port an input.
        expected[5] = '\x02';
        expected[7] = '\x00';
    }
    QCOMPARE(storedHex(100), hex(expected));
}

// ---------------------------------------------------------------- refusals and failures

void TestCarConfigEdit::outOfRangeRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("message");
    // The messages are built as label, the value entered, this phrase, and the field's maximum.
    // The maximum is 65535 divided by the field's scale: 2 for RPM gives 32767.5, and 1000 for
    // main power gives 65.535.
    const QString range = QStringLiteral(" nije u dopuštenom rasponu od 0 do ");
    QTest::newRow("RPM") << "edtRPMLimit" << 40000.0 << 0.0 << "RPM limit: 40000" + range + "32767.5.";
    QTest::newRow("main power") << "edtMPMax" << 70.0 << 0.0 << "Main power maximum: 70" + range + "65.535.";
    QTest::newRow("temperature") << "edtTempMax" << -5.0 << 0.0 << "CPU temperature maximum: -5" + range + "655.35.";
    QTest::newRow("filter") << "edtFCFIIR" << 7.0 << 0.0 << "Filter IIR Fc: 7" + range + "6.5535.";
    QTest::newRow("Tavrin") << "edtMaxTime" << 70000.0 << 0.0 << "Maximal time difference: 70000" + range + "65535.";
    // 6500 is below the speed field's 6553.5, so it is taken without a message. The "shown" value
    // 90 is never compared on that path.
    QTest::newRow("speed shown before") << "edtSpeedLimit" << 6500.0 << 90.0 << "";
}

void TestCarConfigEdit::outOfRangeRefused()
{
    QFETCH(QString, name);
    QFETCH(double, value);
    QFETCH(double, shown);
    QFETCH(QString, message);
    TfrmCarConfig *dlg = open(100);
    // Works for both spin box kinds, since only the setter and the getter differ.
    auto *edit = control<QAbstractSpinBox>(dlg, name);
    if (auto *d = qobject_cast<QDoubleSpinBox *>(edit))
        d->setValue(value);
    else
        qobject_cast<QSpinBox *>(edit)->setValue(int(value));
    // An empty message marks a value the field accepts.
    if (message.isEmpty()) {
        // Within the field: taken.
        QVERIFY(m_prompt.shown.isEmpty());
        QVERIFY(dlg->isChanged());
        return;
    }
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown[0].icon, int(IPrompt::Error));
    QCOMPARE(m_prompt.lastText(), message);
    // After refusal the field shows what the record holds, which is 0 for every refused row here.
    const double now = qobject_cast<QDoubleSpinBox *>(edit) ? qobject_cast<QDoubleSpinBox *>(edit)->value()
                                                            : qobject_cast<QSpinBox *>(edit)->value();
    QCOMPARE(now, shown);
    // A refused value leaves no change behind, so Ok below accepts without asking or writing.
    QVERIFY(!dlg->isChanged());
    QVERIFY(!control<TLedIndicator>(dlg, "ledChanges")->isActive());
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(storedHex(100), hex(storedRecord()));
    QCOMPARE(fileCount(), 0);
}

void TestCarConfigEdit::failedReadDisablesOk_data()
{
    QTest::addColumn<QString>("away");
    QTest::addColumn<int>("carID");
    QTest::addColumn<QString>("message");
    // With cars away the read fails with a database error. The message starts with the fixed text
    // and, as checked below, includes the server's "doesn't exist" reason.
    QTest::newRow("no table") << "cars" << 100 << "Konfiguracija vozila nije pročitana: ";
    // No cars table problem: car 555 simply has no row.
    QTest::newRow("no vehicle") << "" << 555 << "Vozilo 555 ne postoji.";
}

void TestCarConfigEdit::failedReadDisablesOk()
{
    QFETCH(QString, away);
    QFETCH(int, carID);
    QFETCH(QString, message);
    TfrmCarConfig *dlg = nullptr;
    {
        // gone lives only until the dialog has been opened and has shown its error.
        std::optional<TTableAway> gone;
        if (!away.isEmpty())
            gone.emplace(away);
        // dlg stays valid after the block because m_dlg owns it.
        dlg = open(carID);
    }
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown[0].icon, int(IPrompt::Error));
    QVERIFY2(m_prompt.lastText().startsWith(message), qPrintable(m_prompt.lastText()));
    if (!away.isEmpty())
        QVERIFY2(m_prompt.lastText().contains("cars' doesn't exist"), qPrintable(m_prompt.lastText()));
    auto *ok = control<QPushButton>(dlg, "btnOk");
    // A failed read leaves Ok disabled, so even after an edit, clicking it neither closes the
    // dialog nor writes anything.
    QVERIFY(!ok->isEnabled());
    // Nothing read is nothing to write over.
    control<QSpinBox>(dlg, "edtPort")->setValue(1);
    ok->click();
    QVERIFY(dlg->isVisible());
    QCOMPARE(storedHex(100), hex(storedRecord()));
    QCOMPARE(fileCount(), 0);
}

void TestCarConfigEdit::missingRecordIsZeros()
{
    // A NULL record must read as 256 zero bytes without an error.
    M4TestDB::exec(QStringLiteral("UPDATE cars SET CarConfig=NULL WHERE CarID=101"));
    TfrmCarConfig *dlg = open(101);
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(dlg->configBytes(), QByteArray(256, '\0'));
    QCOMPARE(control<QLineEdit>(dlg, "edtPIN")->text(), QStringLiteral("????"));
    control<QSpinBox>(dlg, "edtPort")->setValue(258);
    control<QPushButton>(dlg, "btnOk")->click();
    QByteArray expected(256, '\0');
    // Only the two port bytes, 258 as 01 02, differ from zeros in what is written back.
    put(expected, 216, QByteArray("\x01\x02", 2));
    QCOMPARE(storedHex(101), hex(expected));
}

void TestCarConfigEdit::failedSaveKeepsTheDialog()
{
    TfrmCarConfig *dlg = open(100);
    control<QSpinBox>(dlg, "edtPort")->setValue(9090);
    // The trigger makes every insert into carfiles fail with the given message, so the queue write
    // fails after the user has confirmed.
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER m4_refuse BEFORE INSERT ON carfiles FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='red odbijen'"));
    control<QPushButton>(dlg, "btnOk")->click();
    M4TestDB::exec(QStringLiteral("DROP TRIGGER m4_refuse"));
    // The two prompts are the confirmation and then the error, which carries the database's
    // message unchanged.
    QCOMPARE(m_prompt.shown.size(), 2);
    QCOMPARE(m_prompt.shown[1].icon, int(IPrompt::Error));
    QCOMPARE(m_prompt.lastText(), QStringLiteral("red odbijen"));
    QVERIFY(dlg->isVisible());
    // The dialog stays open, not accepted, and still changed, so the user can simply press Ok
    // again.
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QVERIFY(dlg->isChanged());
    // Record and queue row go together: the record is not stored either.
    QCOMPARE(storedHex(100), hex(storedRecord()));
    QCOMPARE(fileCount(), 0);

    // With the trigger dropped the same Ok succeeds.
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // SQL SUBSTRING counts from 1, so 217 is offset 216. 9090 is stored as 23 82.
    QCOMPARE(M4TestDB::value("SELECT HEX(SUBSTRING(CarConfig, 217, 2)) FROM cars WHERE CarID=100"), QStringLiteral("2382"));
    QCOMPARE(fileCount(), 1);
}

// ---------------------------------------------------------------- files

void TestCarConfigEdit::loadAndSaveFiles()
{
    // The directory and the files written in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString short100 = dir.filePath(QStringLiteral("short.cfg"));
    QFile f(short100);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Inputs with ON normal; ModeFlags 0x06 makes it a Lite record.
    f.write(QByteArray(100, '\x06'));
    f.close();

    TfrmCarConfig *dlg = open(100);
    auto *tabs = control<QTabWidget>(dlg, "pcConfig");
    // Answered No: no file asked for, nothing changes.
    m_prompt.confirmAnswers = {false};
    control<QPushButton>(dlg, "btnLoadConfig")->click();
    QCOMPARE(m_prompt.texts(),
             QStringList{QStringLiteral("Loading new configuration will erase all previous changes. Continue?")});
    QVERIFY(!dlg->isChanged());

    // Moves off the Main tab to check that a load returns to it.
    tabs->setCurrentIndex(3);
    m_prompt.shown.clear();
    m_prompt.fileAnswers = {short100};
    control<QPushButton>(dlg, "btnLoadConfig")->click();
    // A Yes answer is followed by the open-file prompt, fed the path from fileAnswers.
    QCOMPARE(m_prompt.shown.size(), 2);
    QCOMPARE(m_prompt.shown[1].kind, QStringLiteral("open"));
    QByteArray expected = storedRecord();
    expected[169] = '\x11';
    // A short file replaces only as many leading bytes as it holds: here bytes 0 to 99, with byte
    // 63 becoming 0x06, Lite. The mask byte at 169 keeps the value filling gave it.
    put(expected, 0, QByteArray(100, '\x06'));
    QCOMPARE(hex(dlg->configBytes()), hex(expected));
    QVERIFY(dlg->isChanged());
    QVERIFY(control<TLedIndicator>(dlg, "ledChanges")->isActive());
    // A loaded record counts as a change and sends the view back to tab 0. Nothing is written
    // until Ok.
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(control<QComboBox>(dlg, "cbInputON6")->currentText(), QStringLiteral("ON - normal"));
    QCOMPARE(control<QComboBox>(dlg, "cbIO6")->currentText(), QStringLiteral("Input"));
    QCOMPARE(storedHex(100), hex(storedRecord()));

    // A file that cannot be read: the reason, the record as it was.
    m_prompt.shown.clear();
    m_prompt.fileAnswers = {dir.filePath(QStringLiteral("none.cfg"))};
    control<QPushButton>(dlg, "btnLoadConfig")->click();
    // A file that cannot be read gives an error naming it and leaves the bytes in memory as they
    // were.
    QCOMPARE(m_prompt.shown.last().icon, int(IPrompt::Error));
    QVERIFY(m_prompt.lastText().contains(QStringLiteral("none.cfg")));
    QCOMPARE(hex(dlg->configBytes()), hex(expected));

    // Saving: 256 bytes, ".cfg" added to a bare name.
    control<QSpinBox>(dlg, "edtPort")->setValue(258);
    put(expected, 216, QByteArray("\x01\x02", 2));
    // A bare name gets ".cfg" appended, and all 256 bytes are written.
    m_prompt.fileAnswers = {dir.filePath(QStringLiteral("saved"))};
    control<QPushButton>(dlg, "btnSaveConfig")->click();
    QFile saved(dir.filePath(QStringLiteral("saved.cfg")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(hex(saved.readAll()), hex(expected));

    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(storedHex(100), hex(expected));
}

void TestCarConfigEdit::viewMode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp.cfg"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 300 bytes, but only the first 256 are used. Byte 63 of 0x08 selects Travel.
    QByteArray body(300, '\0');
    body[63] = '\x08';          // Travel
    put(body, 218, "server.hr");
    f.write(body);
    f.close();

    // The same checks run for a record viewed from a file and for one handed over as bytes.
    for (const bool fromFile : {true, false}) {
        m_prompt = TScriptedPrompt();
        m_dlg = std::make_unique<TfrmCarConfig>();
        m_dlg->setContext(*m_context);
        if (fromFile)
            m_dlg->setViewFile(path);
        else
            m_dlg->setViewBytes(body);
        m_dlg->show();
        TfrmCarConfig *dlg = m_dlg.get();
        QVERIFY(dlg->viewMode());
        // A viewed record belongs to no car, so carID() is 0.
        QCOMPARE(dlg->carID(), 0);
        QVERIFY(m_prompt.shown.isEmpty());
        QCOMPARE(dlg->configBytes(), body.left(256));
        QCOMPARE(control<QLineEdit>(dlg, "edtAddress")->text(), QStringLiteral("server.hr"));
        QCOMPARE(control<QComboBox>(dlg, "edtType")->currentData().toInt(), 2);
        auto *ok = control<QPushButton>(dlg, "btnOk");
        QVERIFY(!ok->isEnabled());
        control<QSpinBox>(dlg, "edtPort")->setValue(258);
        // Ok is disabled in view mode, so the click neither closes nor writes.
        ok->click();
        QVERIFY(dlg->isVisible());
        // Saving still works on the copy.
        m_prompt.fileAnswers = {dir.filePath(QStringLiteral("copy.cfg"))};
        control<QPushButton>(dlg, "btnSaveConfig")->click();
        QFile copy(dir.filePath(QStringLiteral("copy.cfg")));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QByteArray expected = body.left(256);
        put(expected, 216, QByteArray("\x01\x02", 2));
        QCOMPARE(hex(copy.readAll()), hex(expected));
        // Closes the viewer. The checks after the loop confirm that neither pass touched the
        // database.
        control<QPushButton>(dlg, "btnCancel")->click();
    }
    QCOMPARE(fileCount(), 0);
    QCOMPARE(storedHex(100), hex(storedRecord()));

    // A view file that cannot be read is reported.
    m_prompt = TScriptedPrompt();
    m_dlg = std::make_unique<TfrmCarConfig>();
    // No context is set here, because the only expected outcome is the file error, reported as the
    // dialog is shown.
    m_dlg->setViewFile(dir.filePath(QStringLiteral("gone.cfg")));
    m_dlg->show();
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown[0].icon, int(IPrompt::Error));
    QVERIFY(m_prompt.lastText().contains(QStringLiteral("gone.cfg")));
}

void TestCarConfigEdit::openedModally()
{
    // As the main window opens it: modal, Ok on an unchanged record ends it with OK.
    TfrmCarConfig dlg;
    dlg.setContext(*m_context);
    dlg.setCarID(100);
    // A zero-delay timer fires only once exec() is running its event loop, so the lambda acts on
    // the dialog while it is modal.
    QTimer::singleShot(0, &dlg, [&dlg] {
        // Waits until the dialog has become the active modal widget before pressing Ok.
        QTRY_VERIFY(QApplication::activeModalWidget() == &dlg);
        dlg.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    // exec() returns Accepted from Ok on an unchanged record. No queue row is written.
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QCOMPARE(fileCount(), 0);
}

// Builds the QApplication that widget tests need and runs every private slot as a test.
QTEST_MAIN(TestCarConfigEdit)
#include "tst_carconfigedit.moc"
