// The vehicle type editor: what it shows for a new and a stored type, the inputs with
// their kinds and the picture preview, outputs, Tavrin flags, analogue channels, filter,
// routing and cargo pages, the rows OK writes, and reads and writes that fail.
#include "console/omxcConsoleContext.h"
#include "m4testdb.h"
#include "platform/ledindicator.h"
#include "platform/prompt.h"
#include "platform/toggleswitch.h"
#include "vehicles/vsk45CarTypeEdit.h"
#include "vesktype.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <QtTest>

namespace {

// Looks up a descendant widget of type T by object name, searching the whole child tree. On a miss
// it logs the name and returns null, so the caller's QVERIFY fails with the name visible in the
// log.
template <class T>
T *control(const QWidget *w, const QString &name)
{
    T *found = w->findChild<T *>(name);
    if (!found)
        qWarning("no %s", qPrintable(name));
    return found;
}

QString nn(int n)
{
    // Zero-pads to two digits to match the control names, e.g. 5 gives "05" for "cbType05", and 16
    // stays "16".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Renders each entry as "text=data", so one QCOMPARE checks both the captions and the values
// behind them, e.g. "Senzor=1".
QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
    return items;
}

// Selects the entry by its item data rather than its text or position. The QVERIFY2 message names
// the combo box and the wanted value when no entry carries it.
void choose(QComboBox *combo, const QVariant &value)
{
    const int index = combo->findData(value);
    QVERIFY2(index >= 0, qPrintable(combo->objectName() + QLatin1Char('=') + value.toString()));
    combo->setCurrentIndex(index);
}

QString typeRow(int id)
{
    // Joins the type's columns with '|' so tests can cut out ranges with QString::section. Index 0
    // is the name, 2 to 8 run from TempSensors to Umax, 9 to 12 are the filter box, 13 and 14 are
    // Tavrin and its mask, 15 to 18 run from passableness to axles, and 19 to 23 are the fuel
    // columns. MySQL's CONCAT_WS skips NULLs, so these indexes hold only while every column has a
    // value.
    return M4TestDB::value(QStringLiteral(
        "SELECT CONCAT_WS('|', CarTypeName, CarImageID, TempSensors, MinTemp, MaxTemp, MaxSpeed, MaxRPM, Umin, Umax, "
        "MinX, MaxX, MinY, MaxY, Tavrin, TavrinMask, CarPassTypeID, CarCapacity, CarVolume, AxelCount, FuelA, FuelB, "
        "FuelC, FuelD, FuelSize) FROM cartypes WHERE CarTypeID=%1").arg(id));
}

QString field(int id, const QString &column)
{
    // Reads one column of one type as text, e.g. field(5, "CarImageID").
    return M4TestDB::value(QStringLiteral("SELECT %1 FROM cartypes WHERE CarTypeID=%2").arg(column).arg(id));
}

QString inputWords(int id)
{
    // Gives the type's input words as one comma-separated string, ordered by input ID, so a full
    // type of sixteen inputs yields sixteen numbers.
    return M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(CarInputConfig ORDER BY CarInputID) FROM carinputs "
                                          "WHERE CarTypeID=%1").arg(id));
}

QString inputWord(int id, int input)
{
    // Takes inputs numbered from 1, as on screen, while the stored IDs start at 0. An input past
    // the end yields an empty string.
    return inputWords(id).split(QLatin1Char(',')).value(input - 1);
}

QString rows(const QString &columns, const QString &table, int id, const QString &order)
{
    // The two-string arg() fills %1 and %2 with the columns and the table, then the next two calls
    // fill %3 and %4. Columns within a row are joined by ':' and rows by '|', e.g.
    // "1:Blokada|11:Sirena".
    return M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', %1) ORDER BY %4 SEPARATOR '|') FROM %2 "
                                          "WHERE CarTypeID=%3").arg(columns, table).arg(id).arg(order));
}

int count(const QString &table)
{
    // Counts the rows of the whole table, not of one type. Tests use it to show that no extra type
    // or row was written.
    return M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// This is the stored word list for a type whose sixteen inputs all have no kind.
const QString kZeros = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");

// Gives the background the dialog is expected to paint on a kind box for kinds 1, 2 and 4. Any
// other kind yields an invalid QColor, so callers fall back to the palette colour for kind 0.
QColor kindColor(int kind)
{
    switch (kind) {
    case 1: return QColor(0xFF, 0xFF, 0x91);
    case 2: return QColor(0xFF, 0xB7, 0xB7);
    case 4: return QColor(0x91, 0xFF, 0xC8);
    default: return QColor();
    }
}

} // namespace

// Drives the vehicle type editor against the test database. Each test starts from a freshly reset
// database holding three passableness rows, and opens its dialog through open(). cleanup()
// destroys the dialog, so no dialog survives from one test into the next.
class TestCarTypeEdit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Detaches the scripted prompt set in initTestCase, because m_prompt is destroyed together
    // with the test object.
    void cleanupTestCase() { SetPrompt(nullptr); }
    void init();
    // Destroying the dialog here gives each test its own dialog, even when a test fails halfway
    // through.
    void cleanup() { m_dlg.reset(); }

    void controls();
    void newTypeDefaults();
    void openedModallyAndCancelled();
    void inputChoices_data();
    void inputChoices();
    void kindBoxes();
    void storedInputsShown();
    void imageChangeKeepsIndices();
    void preview();
    void hoverHighlightsRows();
    void resetClearsInputs();
    void outputs();
    void tavrinAndMask();
    void limitsAndBattery();
    void analogChannels();
    void channelSizeTyped_data();
    void channelSizeTyped();
    void filterButtons_data();
    void filterButtons();
    void routing();
    void weightClasses();
    void failedReadRefusesOk_data();
    void failedReadRefusesOk();
    void failedPassReadIsShown();
    void failedSaveKeepsTheDialog_data();
    void failedSaveKeepsTheDialog();
    void enterMovesToTheNextControl();

private:
    // Opens a new type when typeID is 0, and otherwise loads that stored type. Calling it again
    // replaces and destroys the previous dialog.
    TfrmCarTypeEdit *open(int typeID = 0);
    // A stored type of image 3 ("Kamion", eight sensor descriptions).
    void storeType();
    // Records the prompts the dialog raises. Tests check it is empty when nothing should ask or
    // warn, and init() clears it before every test.
    TScriptedPrompt m_prompt;
    // Shared by all tests and created once in initTestCase. It supplies the database connection
    // and the ID base of 1000000.
    std::unique_ptr<TConsoleContext> m_context;
    // Owns the dialog under test, so open() and cleanup() control its lifetime.
    std::unique_ptr<TfrmCarTypeEdit> m_dlg;
};

void TestCarTypeEdit::initTestCase()
{
    // Routes all prompts to the scripted prompt before any dialog exists, so no real message box
    // blocks the run.
    SetPrompt(&m_prompt);
    m_context = std::make_unique<TConsoleContext>(M4TestDB::conn());
    // The expected new IDs, 1000001 and 1000008, depend on this base.
    QCOMPARE(m_context->idBase(), 1000000);
    QVERIFY(MaxVeskType() >= 3);
    // Image 3 must have eight sensor descriptions and image 0 six. kindBoxes and
    // imageChangeKeepsIndices rely on these counts.
    QCOMPARE(VeskTypeSensorCount(3), 8);
    QCOMPARE(VeskTypeSensorCount(0), 6);
}

void TestCarTypeEdit::init()
{
    // Reassigning drops the prompts recorded by the previous test.
    m_prompt = TScriptedPrompt();
    M4TestDB::reset();
    // The IDs are inserted out of name order (2, 1, 3). This lets controls() show that the
    // passableness list is sorted by name, with the ID kept as item data.
    M4TestDB::exec(QStringLiteral("INSERT INTO carpasstype VALUES (2, 'Makadam', 'Neasfaltirane ceste'), "
                                  "(1, 'Cesta', 'Sve ceste'), (3, 'Autocesta', 'Samo autoceste')"));
}

TfrmCarTypeEdit *TestCarTypeEdit::open(int typeID)
{
    // The context must be set before setNewType or setEditType, since loading needs the connection
    // and the ID base.
    m_dlg = std::make_unique<TfrmCarTypeEdit>();
    m_dlg->setContext(*m_context);
    if (typeID == 0)
        m_dlg->setNewType();
    else
        m_dlg->setEditType(typeID);
    // Showing the dialog makes isVisible() meaningful for the page and panel checks.
    m_dlg->show();
    return m_dlg.get();
}

void TestCarTypeEdit::storeType()
{
    // Stores type 1000007 with image 3. It has Tavrin "11", mask 5, passableness 2, capacity
    // 12000.5 and one axle, and tests compare against these values.
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO cartypes (CarTypeID, CarTypeName, CarImageID, TempSensors, MinTemp, MaxTemp, MaxSpeed, MaxRPM, "
        "Umin, Umax, MinX, MaxX, MinY, MaxY, Tavrin, TavrinMask, CarPassTypeID, CarCapacity, CarVolume, AxelCount) "
        "VALUES (1000007, 'Kamion', 3, 2, -4, 6, 80, 2500, 23.5, 28, -10, 61, 34, 73, '11', 5, 2, 12000.5, 30000, 1)"));
    // Sensor 2 with Add., a sensor of two bits, a warning, bit group 5, kind 8.
    M4TestDB::exec(QStringLiteral("INSERT INTO carinputs VALUES (1000007, 0, 2147549188), (1000007, 1, 65541), "
                                  "(1000007, 2, 131072), (1000007, 3, 262149), (1000007, 15, 524291)"));
    // Output IDs are 0-based, so these rows appear on screen as outputs 2 and 12.
    M4TestDB::exec(QStringLiteral("INSERT INTO caroutputs VALUES (1000007, 1, 'Blokada'), (1000007, 11, 'Sirena')"));
    // Channel 0 is 0.25 x + 1 with size 200 and type 1. Channel 3 has B of 0.5 with size 50 and
    // type 2.
    M4TestDB::exec(QStringLiteral("INSERT INTO cartypesanalog (CarTypeID, AnalogIndex, AnalogA, AnalogB, AnalogC, "
                                  "AnalogD, AnalogSize, AnalogType) VALUES (1000007, 0, 0, 0, 0.25, 1, 200, 1), "
                                  "(1000007, 3, 0, 0.5, 0, 0, 50, 2)"));
    // The rows are inserted with the higher range first, so the grid must order them by WeightFrom
    // to show the 0 to 5000 row on top.
    M4TestDB::exec(QStringLiteral("INSERT INTO cartypesweight VALUES (1000007, 5000, 9000, 'Puno', 1.5), "
                                  "(1000007, 0, 5000, 'Prazno', 1)"));
}

// ---------------------------------------------------------------- showing

void TestCarTypeEdit::controls()
{
    // The dialog opens a new type and starts on the first page.
    TfrmCarTypeEdit *dlg = open();
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Edit vehicle type"));
    auto *tabs = control<QTabWidget>(dlg, QStringLiteral("pcCarType"));
    QVERIFY(tabs);
    QStringList tabTexts;
    for (int i = 0; i < tabs->count(); ++i)
        tabTexts << tabs->tabText(i);
    QCOMPARE(tabTexts, QStringList({"Vehicle type properties", "Vehicle type additional", "Vehicle type filter",
                                    "Vehicle routing", "Vehicle cargo"}));
    QCOMPARE(tabs->currentIndex(), 0);

    // Named controls with their captions and accessible names, on their pages.
    const QList<std::tuple<int, QString, QString>> buttons = {
        {0, "btnReset", "Reset settings"}, {2, "btnNoFilter", "No filter"}, {2, "btnFilterEurope", "Europe filter"},
        {2, "btnFilterCroatia", "Croatia filter"}, {-1, "btnOk", "Ok"}, {-1, "btnCancel", "Cancel"}};
    // A page of -1 marks the OK and Cancel buttons, which sit outside the tab pages. For those,
    // only the caption and accessible name are checked.
    for (const auto &[page, name, text] : buttons) {
        auto *b = control<QPushButton>(dlg, name);
        QVERIFY2(b, qPrintable(name));
        QCOMPARE(b->text(), text);
        QCOMPARE(b->accessibleName(), text);
        if (page >= 0)
            QVERIFY2(tabs->widget(page)->isAncestorOf(b), qPrintable(name));
    }
    const QStringList tavrin = {"Position", "Temperature", "Status", "Motor status", "Power status", "Fuel status",
                                "MicroMotion - Quillet"};
    for (int n = 1; n <= 7; ++n) {
        auto *cb = control<QCheckBox>(dlg, QStringLiteral("cbTavrin%1").arg(n));
        QVERIFY(cb);
        QCOMPARE(cb->text(), tavrin[n - 1]);
        QVERIFY(tabs->widget(1)->isAncestorOf(cb));
    }
    const QList<std::pair<int, QStringList>> pages = {
        {0, {"edtGroup", "ledMotor", "lbBitGroup", "imPreview", "cbOutput", "pnOutput1", "pnOutput2"}},
        {1, {"edtMaxSpeed", "edtMaxRPM", "edtMinTemp", "edtMaxTemp", "edtTempSensors", "edtAnalogIndex", "edtA", "edtB",
             "edtC", "edtD", "edtTankSize", "cbAnalogType", "chFuel", "edtUMin", "edtUmax", "ledMask1", "ledMask8"}},
        {2, {"edtMinX", "edtMaxX", "edtMinY", "edtMaxY"}},
        {3, {"edtPass", "edtCapacity", "edtVolume"}},
        {4, {"edtAxelCount", "cxWeight", "btnWeightAdd", "btnWeightDelete"}}};
    // Each named control must sit on its page. Every one except the pn panels must also carry an
    // accessible name.
    for (const auto &[page, names] : pages) {
        for (const QString &name : names) {
            auto *w = control<QWidget>(dlg, name);
            QVERIFY2(w && tabs->widget(page)->isAncestorOf(w), qPrintable(name));
            if (!name.startsWith(QLatin1String("pn")))
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(name));
        }
    }
    // Each of the sixteen inputs has six controls, all on page 0.
    for (int i = 1; i <= 16; ++i) {
        for (const QString prefix : {"cbType", "cbConf", "cbInputAdd", "led", "cbOutput", "edtOutput"}) {
            auto *w = control<QWidget>(dlg, prefix + nn(i));
            QVERIFY2(w && tabs->widget(0)->isAncestorOf(w), qPrintable(prefix + nn(i)));
            QVERIFY(!w->accessibleName().isEmpty());
        }
        auto *output = control<QWidget>(dlg, QStringLiteral("cbOutput") + nn(i));
        // Outputs 1 to 8 sit in pnOutput1 and outputs 9 to 16 in pnOutput2.
        QVERIFY(control<QWidget>(dlg, i <= 8 ? QStringLiteral("pnOutput1") : QStringLiteral("pnOutput2"))->isAncestorOf(output));
        QCOMPARE(control<QCheckBox>(dlg, QStringLiteral("cbInputAdd") + nn(i))->text(), QStringLiteral("Add."));
    }
    QCOMPARE(control<QLabel>(dlg, "lbBitGroup")->accessibleName(), QStringLiteral("Bit group value"));
    QCOMPARE(control<QWidget>(dlg, "ledMotor")->accessibleName(), QStringLiteral("Motor"));
    QCOMPARE(control<QWidget>(dlg, "edtTankSize")->accessibleName(), QStringLiteral("Max value"));
    QCOMPARE(control<QWidget>(dlg, "edtPass")->accessibleName(), QStringLiteral("Vehicle passableness"));
    QCOMPARE(control<QWidget>(dlg, "edtAxelCount")->accessibleName(), QStringLiteral("Amount of axels"));
    QCOMPARE(control<QWidget>(dlg, "edtTempSensors")->accessibleName(), QStringLiteral("Amount of sensors"));
    auto *sw = control<TToggleSwitch>(dlg, "cbOutput");
    QCOMPARE(sw->offCaption(), QStringLiteral("Input"));
    QCOMPARE(sw->onCaption(), QStringLiteral("Output"));
    // The switch starts on "Input", so the input rows show first.
    QVERIFY(!sw->isOn());

    // Lists: image types by index, passableness by name, kinds, analogue indexes and types.
    auto *edtGroup = control<QComboBox>(dlg, "edtGroup");
    // There is one entry for each image type from 0 to MaxVeskType. Each entry's data is its
    // index, and a new type starts on image 0.
    QCOMPARE(edtGroup->count(), MaxVeskType() + 1);
    for (int i = 0; i <= MaxVeskType(); ++i)
        QCOMPARE(edtGroup->itemText(i) + QLatin1Char('=') + edtGroup->itemData(i).toString(),
                 VeskTypeName(i) + QLatin1Char('=') + QString::number(i));
    QCOMPARE(edtGroup->currentData().toInt(), 0);
    QCOMPARE(comboItems(control<QComboBox>(dlg, "edtPass")),
             QStringList({"Autocesta - Samo autoceste=3", "Cesta - Sve ceste=1", "Makadam - Neasfaltirane ceste=2"}));
    QCOMPARE(comboItems(control<QComboBox>(dlg, "cbType07")),
             QStringList({"Nema=0", "Senzor=1", "Upozorenje=2", "Bit grupa=4"}));
    QCOMPARE(comboItems(control<QComboBox>(dlg, "edtAnalogIndex")),
             QStringList({"Index 0=0", "Index 1=1", "Index 2=2", "Index 3=3", "Index 4=4", "Index 5=5", "Index 6=6"}));
    QCOMPARE(comboItems(control<QComboBox>(dlg, "cbAnalogType")),
             QStringList({"Adv. interpolation. Cons. per 100 km=0", "Interpolation. Cons. per 100 km=1",
                          "Real data. Without consumption=2"}));
    // Focus starts on the name. The status label stays hidden when nothing went wrong while
    // loading.
    QCOMPARE(dlg->focusWidget(), control<QWidget>(dlg, "edtName"));
    QVERIFY(control<QLabel>(dlg, "lbStatus")->isHidden());
}

void TestCarTypeEdit::newTypeDefaults()
{
    // A new type fills fixed defaults into the controls. OK then writes them unchanged.
    TfrmCarTypeEdit *dlg = open();
    QVERIFY(control<QLineEdit>(dlg, "edtName")->text().isEmpty());
    QCOMPARE(control<QSpinBox>(dlg, "edtMaxSpeed")->value(), 90);
    QCOMPARE(control<QLineEdit>(dlg, "edtUMin")->text(), QStringLiteral("11.5"));
    QCOMPARE(control<QLineEdit>(dlg, "edtMinX")->text(), QStringLiteral("-360"));
    QCOMPARE(control<QComboBox>(dlg, "edtPass")->currentText(), QStringLiteral("Autocesta - Samo autoceste"));
    for (int n = 1; n <= 7; ++n)
        QCOMPARE(control<QCheckBox>(dlg, QStringLiteral("cbTavrin%1").arg(n))->isChecked(), n == 1 || n == 4 || n == 5);
    for (int i = 1; i <= 16; ++i) {
        QCOMPARE(control<QComboBox>(dlg, QStringLiteral("cbType") + nn(i))->currentData().toInt(), 0);
        QCOMPARE(control<QComboBox>(dlg, QStringLiteral("cbConf") + nn(i))->count(), 0);
        QVERIFY(!control<QCheckBox>(dlg, QStringLiteral("cbInputAdd") + nn(i))->isEnabled());
    }
    QCOMPARE(control<QTableWidget>(dlg, "cxWeight")->rowCount(), 0);

    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Novi \"tip\""));
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(m_prompt.shown.isEmpty());
    // No type is stored yet, so the first new ID is one above the base of 1000000.
    QCOMPARE(dlg->typeID(), 1000001);
    // The stored row runs: the name with its quotes kept, image 0, 0 sensors, temperatures 1 to 8,
    // speed 90, RPM 3500, voltage 11.5 to 15, the whole-world filter box, Tavrin flags, mask 0,
    // and passableness 3. Passableness 3 is the first entry of the name-sorted list. Capacity,
    // volume, axles and all fuel values are 0.
    QCOMPARE(typeRow(1000001), QStringLiteral("Novi \"tip\"|0|0|1|8|90|3500|11.5|15|-360|360|-180|180|1001100000|0|3|0|0|0|"
                                              "0|0|0|0|0"));
    // OK writes a row for every one of the sixteen inputs, even when none has a kind.
    QCOMPARE(inputWords(1000001), kZeros);
    // A new type with nothing set writes no output, analogue or weight rows.
    QCOMPARE(count(QStringLiteral("caroutputs")), 0);
    QCOMPARE(count(QStringLiteral("cartypesanalog")), 0);
    QCOMPARE(count(QStringLiteral("cartypesweight")), 0);
}

void TestCarTypeEdit::openedModallyAndCancelled()
{
    storeType();
    const QString before = typeRow(1000007);
    // This dialog is built on the stack and configured with setConnection and setIDBase rather
    // than a context. That exercises the second way of setting it up.
    TfrmCarTypeEdit dlg;
    dlg.setConnection(M4TestDB::conn());
    dlg.setIDBase(1000000);
    dlg.setEditType(1000007);
    QString shownName;
    // The zero timer fires inside exec()'s event loop. That is the only point where the dialog can
    // be changed and cancelled while it is modal.
    QTimer::singleShot(0, &dlg, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() == &dlg);
        shownName = control<QLineEdit>(&dlg, "edtName")->text();
        control<QLineEdit>(&dlg, "edtName")->setText(QStringLiteral("Drugo"));
        control<QComboBox>(&dlg, "cbType01")->setCurrentIndex(0);
        control<QPushButton>(&dlg, "btnCancel")->click();
    });
    // Cancel makes exec() return Rejected. The edits to the name and to input 1 must not reach the
    // database.
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QCOMPARE(shownName, QStringLiteral("Kamion"));
    QCOMPARE(typeRow(1000007), before);
    QCOMPARE(inputWord(1000007, 1), QStringLiteral("2147549188"));
}

// ---------------------------------------------------------------- inputs

void TestCarTypeEdit::inputChoices_data()
{
    // Each triple is a kind, a configuration value (-1 leaves the default) and an Add. state. Rows
    // with six numbers apply two triples in turn.
    QTest::addColumn<QList<int>>("steps");   // kind, configuration value (-1 none), Add. (0/1), repeated
    QTest::addColumn<QString>("word");
    // The expected words carry the kind in the upper 16 bits and Add. as the top bit. A sensor is
    // one bit of the low half, while a bit group is a plain number. For example, sensor 3 with
    // Add. is 0x80000000 + (1 << 16) + (1 << 3) = 2147549192.
    QTest::newRow("warning") << QList<int>{2, -1, 0} << "131072";
    QTest::newRow("warning with Add.") << QList<int>{2, -1, 1} << "2147614720";
    QTest::newRow("sensor 3 with Add.") << QList<int>{1, 3, 1} << "2147549192";
    QTest::newRow("sensor, first by default") << QList<int>{1, -1, 0} << "65537";
    QTest::newRow("bit group 5") << QList<int>{4, 5, 0} << "262149";
    // Back to no kind: the configuration stays, Add. goes.
    QTest::newRow("bit group 5 with Add., then none") << QList<int>{4, 5, 1, 0, -1, 0} << "5";
    // Switching from sensor 7 to a bit group selects the first entry, Bit 0. So the low half
    // becomes 0 and the word is 4 << 16 = 262144.
    QTest::newRow("sensor 7, then bit group") << QList<int>{1, 7, 0, 4, -1, 0} << "262144";
}

void TestCarTypeEdit::inputChoices()
{
    QFETCH(QList<int>, steps);
    QFETCH(QString, word);
    TfrmCarTypeEdit *dlg = open();
    // Image 3 is chosen so the sensor list has eight descriptions and sensor 7 exists.
    choose(control<QComboBox>(dlg, "edtGroup"), 3);
    auto *kind = control<QComboBox>(dlg, "cbType05");
    auto *conf = control<QComboBox>(dlg, "cbConf05");
    auto *add = control<QCheckBox>(dlg, "cbInputAdd05");
    // The condition i + 2 < size uses only complete triples.
    for (int i = 0; i + 2 < steps.size(); i += 3) {
        choose(kind, steps[i]);
        // Choosing a non-zero kind selects the first configuration entry, while kind 0 leaves none
        // selected. So a triple with -1 keeps that first entry.
        QCOMPARE(conf->currentIndex(), steps[i] == 0 ? -1 : 0);
        if (steps[i + 1] >= 0)
            choose(conf, steps[i + 1]);
        // click() toggles the box, so it is clicked only when its state differs from the wanted
        // one.
        if (add->isChecked() != bool(steps[i + 2]))
            add->click();
        // Add. is enabled only while the input has a kind.
        QCOMPARE(add->isEnabled(), steps[i] != 0);
    }
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(inputWord(dlg->typeID(), 5), word);
    // Input 4 must stay 0, which shows the changes touch only input 5.
    QCOMPARE(inputWord(dlg->typeID(), 4), QStringLiteral("0"));
}

void TestCarTypeEdit::kindBoxes()
{
    TfrmCarTypeEdit *dlg = open();
    choose(control<QComboBox>(dlg, "edtGroup"), 3);
    auto *kind = control<QComboBox>(dlg, "cbType02");
    auto *conf = control<QComboBox>(dlg, "cbConf02");
    QStringList sensors;
    for (int i = 0; i < VeskTypeSensorCount(3); ++i)
        sensors << GetVeskTypeDigSensorDescription(3, i) + QLatin1Char('=') + QString::number(i);
    QStringList bits;
    for (int i = 0; i < 16; ++i)
        bits << QStringLiteral("Bit %1=%1").arg(i);
    const QList<std::pair<int, QStringList>> lists = {
        {1, sensors}, {2, {QStringLiteral("Uskličnik=0")}}, {4, bits}, {0, {}}};
    for (const auto &[k, items] : lists) {
        choose(kind, k);
        QCOMPARE(comboItems(conf), items);
        // Kinds 1, 2 and 4 tint both the base and the button colours, while kind 0 goes back to
        // the dialog's base colour.
        const QColor expected = k ? kindColor(k) : dlg->palette().color(QPalette::Base);
        QCOMPARE(kind->palette().color(QPalette::Base), expected);
        QCOMPARE(kind->palette().color(QPalette::Button), expected);
    }
    // The other inputs are not touched.
    QCOMPARE(control<QComboBox>(dlg, "cbConf01")->count(), 0);
}

void TestCarTypeEdit::storedInputsShown()
{
    storeType();
    TfrmCarTypeEdit *dlg = open(1000007);
    QCOMPARE(control<QComboBox>(dlg, "edtGroup")->currentData().toInt(), 3);
    // A conf of -1 stands for no entry selected. It is the expected value for inputs that have no
    // kind.
    struct Shown { int input, kind, conf; bool add; };
    // Input 2 holds two bits: it shows the first description. Input 16 is of kind 8.
    const QList<Shown> shown = {{1, 1, 2, true}, {2, 1, 0, false}, {3, 2, 0, false}, {4, 4, 5, false},
                                {5, 0, -1, false}, {16, 0, -1, false}};
    for (const Shown &s : shown) {
        auto *kind = control<QComboBox>(dlg, QStringLiteral("cbType") + nn(s.input));
        auto *conf = control<QComboBox>(dlg, QStringLiteral("cbConf") + nn(s.input));
        auto *add = control<QCheckBox>(dlg, QStringLiteral("cbInputAdd") + nn(s.input));
        QCOMPARE(kind->currentData().toInt(), s.kind);
        // currentData() has no value without a selection, so a missing selection is mapped to -1
        // for the comparison.
        QCOMPARE(conf->currentIndex() >= 0 ? conf->currentData().toInt() : -1, s.conf);
        QCOMPARE(add->isChecked(), s.add);
        QCOMPARE(add->isEnabled(), s.kind != 0);
        if (s.kind)
            QCOMPARE(kind->palette().color(QPalette::Base), kindColor(s.kind));
    }
    QCOMPARE(control<QComboBox>(dlg, "cbConf01")->currentText(), GetVeskTypeDigSensorDescription(3, 2));
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(dlg->typeID(), 1000007);
    // Saved back as shown: the two-bit sensor as sensor 0; kind 8 as stored.
    QCOMPARE(inputWords(1000007), QStringLiteral("2147549188,65537,131072,262149,0,0,0,0,0,0,0,0,0,0,0,524291"));
    // Editing updates type 1000007 in place rather than adding a second type.
    QCOMPARE(count(QStringLiteral("cartypes")), 1);
}

void TestCarTypeEdit::imageChangeKeepsIndices()
{
    // This type's ID lies below the ID base. Only its image and name are set.
    M4TestDB::exec(QStringLiteral("INSERT INTO cartypes (CarTypeID, CarTypeName, CarImageID) VALUES (5, 'T', 3)"));
    // Sensor 7 and sensor 1.
    M4TestDB::exec(QStringLiteral("INSERT INTO carinputs VALUES (5, 0, 65664), (5, 1, 65538)"));
    TfrmCarTypeEdit *dlg = open(5);
    auto *conf1 = control<QComboBox>(dlg, "cbConf01");
    auto *conf2 = control<QComboBox>(dlg, "cbConf02");
    QCOMPARE(conf1->currentData().toInt(), 7);
    // Image 0 has six descriptions: 7 has none to show, and stays.
    choose(control<QComboBox>(dlg, "edtGroup"), 0);
    // Image 0 lists six descriptions, numbered 0 to 5. Sensor 7 cannot be selected, so the box
    // shows nothing, yet the dialog keeps the value.
    QCOMPARE(conf1->count(), 6);
    QCOMPARE(conf1->currentIndex(), -1);
    QCOMPARE(conf2->currentData().toInt(), 1);
    QCOMPARE(conf2->currentText(), GetVeskTypeDigSensorDescription(0, 1));
    choose(control<QComboBox>(dlg, "edtGroup"), 3);
    // Going back to image 3 selects sensor 7 again, which proves the value survived the change of
    // list.
    QCOMPARE(conf1->currentData().toInt(), 7);
    choose(control<QComboBox>(dlg, "edtGroup"), 0);
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The type is saved under image 0, but the input words keep sensor 7 (65664 = (1 << 16) + (1
    // << 7)) and sensor 1.
    QCOMPARE(inputWords(5).section(QLatin1Char(','), 0, 1), QStringLiteral("65664,65538"));
    QCOMPARE(field(5, QStringLiteral("CarImageID")), QStringLiteral("0"));
}

void TestCarTypeEdit::preview()
{
    storeType();
    TfrmCarTypeEdit *dlg = open(1000007);
    auto *imPreview = control<QLabel>(dlg, "imPreview");
    auto *lbBitGroup = control<QLabel>(dlg, "lbBitGroup");
    // Draws the reference picture with the same painter call the dialog is expected to use. The
    // comparisons then check only which sensor mask, motor flag and alarm flag reached it.
    auto expected = [](quint16 sensors, bool motor, bool alarm) {
        QImage image(VeskImageWidth, VeskImageHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        VeskPaintImage(p, 3, sensors, 0, motor, QByteArray(16, '\0'), 0, alarm);
        p.end();
        return image;
    };
    // The shown pixmap is converted to RGB32 so it compares pixel for pixel with the reference.
    auto shown = [&] { return imPreview->pixmap().toImage().convertToFormat(QImage::Format_RGB32); };
    QCOMPARE(shown(), expected(0, false, false));
    QCOMPARE(lbBitGroup->text(), QStringLiteral("0"));

    // Input 1: sensor 2; input 2: sensor 0; input 3: warning; input 4: bit 5; input 16: kind 8.
    control<TLedIndicator>(dlg, "led01")->click();
    // Lighting input 1, which is sensor 2, sets bit 2 of the sensor mask, so the mask is 4.
    QCOMPARE(shown(), expected(4, false, false));
    control<TLedIndicator>(dlg, "led02")->click();
    control<TLedIndicator>(dlg, "led16")->click();
    // Input 2 is sensor 0 and adds 1, making the mask 5. Input 16 has kind 8 and changes nothing.
    QCOMPARE(shown(), expected(5, false, false));
    control<TLedIndicator>(dlg, "led03")->click();
    control<TLedIndicator>(dlg, "ledMotor")->click();
    // The lit warning on input 3 turns the alarm on, and the motor indicator draws the motor.
    QCOMPARE(shown(), expected(5, true, true));
    QVERIFY(shown() != expected(5, false, false));
    control<TLedIndicator>(dlg, "led04")->click();
    // Input 4 is bit group 5, and the label shows 1 << 5 = 32.
    QCOMPARE(lbBitGroup->text(), QStringLiteral("32"));
    // A kind change redraws with the new word.
    choose(control<QComboBox>(dlg, "cbType16"), 4);
    choose(control<QComboBox>(dlg, "cbConf16"), 2);
    // Input 16 becomes bit 2 and is still lit, so the label adds 4 and shows 36.
    QCOMPARE(lbBitGroup->text(), QStringLiteral("36"));
    control<TLedIndicator>(dlg, "led01")->click();
    control<TLedIndicator>(dlg, "led03")->click();
    // Clearing inputs 1 and 3 leaves sensor 0 (mask 1) and the motor, with the alarm off.
    QCOMPARE(shown(), expected(1, true, false));
    // The indicators are a preview only.
    control<QPushButton>(dlg, "btnOk")->click();
    // Input 1 still holds its stored word after OK, so the indicators never change the saved
    // words.
    QCOMPARE(inputWord(1000007, 1), QStringLiteral("2147549188"));
}

void TestCarTypeEdit::hoverHighlightsRows()
{
    TfrmCarTypeEdit *dlg = open();
    auto *page = control<QTabWidget>(dlg, "pcCarType")->widget(0);
    auto *led = control<TLedIndicator>(dlg, "led03");
    // The plain window colour is what the highlighted frames must return to.
    const QColor face = dlg->palette().color(QPalette::Window);
    auto highlighted = [&](const QString &frame, const QColor &color) {
        auto *f = control<QFrame>(dlg, frame);
        return f->autoFillBackground() && f->palette().color(QPalette::Window) == color;
    };
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    // Entering the indicator of input 3 highlights that input's frame in green and output row 3 in
    // light blue. Neighbouring rows are left alone.
    QCoreApplication::sendEvent(led, &enter);
    QVERIFY(highlighted(QStringLiteral("pnInput03"), QColor(0, 255, 0)));
    QVERIFY(highlighted(QStringLiteral("pnOutputRow03"), QColor(0x87, 0xCE, 0xFA)));
    QVERIFY(!highlighted(QStringLiteral("pnInput02"), QColor(0, 255, 0)));
    QVERIFY(!highlighted(QStringLiteral("pnOutputRow04"), QColor(0x87, 0xCE, 0xFA)));

    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), page->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // A mouse move over the page clears the highlight. Both fill and colour must go back to the
    // plain window state.
    QCoreApplication::sendEvent(page, &move);
    for (const QString &frame : {QStringLiteral("pnInput03"), QStringLiteral("pnOutputRow03")}) {
        auto *f = control<QFrame>(dlg, frame);
        QVERIFY(!f->autoFillBackground());
        QCOMPARE(f->palette().color(QPalette::Window), face);
    }
}

void TestCarTypeEdit::resetClearsInputs()
{
    storeType();
    TfrmCarTypeEdit *dlg = open(1000007);
    // Reset clears every input: kind 0, an empty list and Add. off.
    control<QPushButton>(dlg, "btnReset")->click();
    for (int i = 1; i <= 16; ++i) {
        QCOMPARE(control<QComboBox>(dlg, QStringLiteral("cbType") + nn(i))->currentData().toInt(), 0);
        QCOMPARE(control<QComboBox>(dlg, QStringLiteral("cbConf") + nn(i))->count(), 0);
        QVERIFY(!control<QCheckBox>(dlg, QStringLiteral("cbInputAdd") + nn(i))->isChecked());
    }
    control<QPushButton>(dlg, "btnOk")->click();
    // After reset, OK stores sixteen zero words.
    QCOMPARE(inputWords(1000007), kZeros);
    // Nothing else changed.
    QCOMPARE(rows(QStringLiteral("CarOutputID, CarOutputDesc"), QStringLiteral("caroutputs"), 1000007,
                  QStringLiteral("CarOutputID")),
             QStringLiteral("1:Blokada|11:Sirena"));
}

// ---------------------------------------------------------------- outputs, additional page

void TestCarTypeEdit::outputs()
{
    // The stored type has output rows 1 and 11, which appear on screen as outputs 2 and 12.
    storeType();
    TfrmCarTypeEdit *dlg = open(1000007);
    auto *sw = control<TToggleSwitch>(dlg, "cbOutput");
    auto *pnOutput1 = control<QWidget>(dlg, "pnOutput1");
    auto *pnOutput2 = control<QWidget>(dlg, "pnOutput2");
    auto *cbType01 = control<QWidget>(dlg, "cbType01");
    auto *btnReset = control<QPushButton>(dlg, "btnReset");
    // The input view is shown first. Switching to outputs hides the inputs and disables Reset,
    // since Reset acts only on inputs.
    QVERIFY(!pnOutput1->isVisible() && !pnOutput2->isVisible());
    QVERIFY(cbType01->isVisible() && btnReset->isEnabled());
    sw->click();
    QVERIFY(sw->isOn());
    QVERIFY(pnOutput1->isVisible() && pnOutput2->isVisible());
    QVERIFY(!cbType01->isVisible());
    QVERIFY(!btnReset->isEnabled());

    // Stored: 2 "Blokada", 12 "Sirena".
    QVERIFY(control<QCheckBox>(dlg, "cbOutput02")->isChecked());
    QCOMPARE(control<QLineEdit>(dlg, "edtOutput12")->text(), QStringLiteral("Sirena"));
    // Only checked outputs have an editable description.
    for (int i = 1; i <= 16; ++i)
        QCOMPARE(control<QLineEdit>(dlg, QStringLiteral("edtOutput") + nn(i))->isEnabled(), i == 2 || i == 12);

    control<QCheckBox>(dlg, "cbOutput03")->click();
    QVERIFY(control<QLineEdit>(dlg, "edtOutput03")->isEnabled());
    // The quotes and the backslash must be stored literally.
    control<QLineEdit>(dlg, "edtOutput03")->setText(QStringLiteral("Svjetlo \"desno\" \\"));
    control<QCheckBox>(dlg, "cbOutput16")->click();
    // Unchecking output 12 disables its description and drops its row when saved.
    control<QCheckBox>(dlg, "cbOutput12")->click();
    QVERIFY(!control<QLineEdit>(dlg, "edtOutput12")->isEnabled());

    sw->click();
    QVERIFY(!pnOutput1->isVisible() && cbType01->isVisible() && btnReset->isEnabled());
    control<QPushButton>(dlg, "btnOk")->click();
    // Output 2 keeps its row 1. Output 3 is written as 2 with its text, and the empty output 16 as
    // 15. Output 12's row 11 is gone.
    QCOMPARE(rows(QStringLiteral("CarOutputID, CarOutputDesc"), QStringLiteral("caroutputs"), 1000007,
                  QStringLiteral("CarOutputID")),
             QStringLiteral("1:Blokada|2:Svjetlo \"desno\" \\|15:"));
}

void TestCarTypeEdit::tavrinAndMask()
{
    // Each Tavrin character is one flag, and the mask's bits light the indicators, so 5 lights
    // masks 1 and 3.
    storeType();   // Tavrin "11", mask 5
    TfrmCarTypeEdit *dlg = open(1000007);
    for (int n = 1; n <= 7; ++n)
        QCOMPARE(control<QCheckBox>(dlg, QStringLiteral("cbTavrin%1").arg(n))->isChecked(), n <= 2);
    for (int n = 1; n <= 8; ++n)
        QCOMPARE(control<TLedIndicator>(dlg, QStringLiteral("ledMask%1").arg(n))->isActive(), n == 1 || n == 3);
    control<QPushButton>(dlg, "btnOk")->click();
    // The flags are saved padded to ten characters, so "11" becomes "1100000000".
    QCOMPARE(field(1000007, QStringLiteral("Tavrin")), QStringLiteral("1100000000"));
    QCOMPARE(field(1000007, QStringLiteral("TavrinMask")), QStringLiteral("5"));

    // Characters 8 and 10 have no checkbox. The save below must keep them.
    M4TestDB::exec(QStringLiteral("UPDATE cartypes SET Tavrin='0000000101' WHERE CarTypeID=1000007"));
    dlg = open(1000007);
    control<QCheckBox>(dlg, "cbTavrin7")->click();
    control<QCheckBox>(dlg, "cbTavrin2")->click();
    control<TLedIndicator>(dlg, "ledMask8")->click();
    control<TLedIndicator>(dlg, "ledMask1")->click();
    control<QPushButton>(dlg, "btnOk")->click();
    // Checking flags 2 and 7 and keeping 8 and 10 gives "0100001101".
    QCOMPARE(field(1000007, QStringLiteral("Tavrin")), QStringLiteral("0100001101"));
    // Turning on mask 8 adds 128 and turning off mask 1 removes 1, so 5 becomes 132.
    QCOMPARE(field(1000007, QStringLiteral("TavrinMask")), QStringLiteral("132"));
}

void TestCarTypeEdit::limitsAndBattery()
{
    storeType();
    TfrmCarTypeEdit *dlg = open(1000007);
    QCOMPARE(control<QSpinBox>(dlg, "edtMinTemp")->value(), -4);
    // The sensor count allows at most 16.
    QCOMPARE(control<QSpinBox>(dlg, "edtTempSensors")->maximum(), 16);
    QCOMPARE(control<QLineEdit>(dlg, "edtUMin")->text(), QStringLiteral("23.5"));
    control<QSpinBox>(dlg, "edtMaxSpeed")->setValue(130);
    control<QSpinBox>(dlg, "edtMaxRPM")->setValue(4200);
    control<QSpinBox>(dlg, "edtMinTemp")->setValue(-18);
    control<QSpinBox>(dlg, "edtMaxTemp")->setValue(-2);
    control<QSpinBox>(dlg, "edtTempSensors")->setValue(16);
    // A decimal comma is accepted, and "11,75" is stored as 11.75.
    control<QLineEdit>(dlg, "edtUMin")->setText(QStringLiteral("11,75"));
    control<QLineEdit>(dlg, "edtUmax")->setText(QStringLiteral("14.2"));
    control<QPushButton>(dlg, "btnOk")->click();
    // Section 2 to 8 covers the sensor count, the temperatures, speed, RPM and the two voltages.
    QCOMPARE(typeRow(1000007).section(QLatin1Char('|'), 2, 8), QStringLiteral("16|-18|-2|130|4200|11.75|14.2"));
}

void TestCarTypeEdit::analogChannels()
{
    storeType();   // index 0: 0.25 x + 1 up to 200, type 1; index 3: 0.5 x^2 up to 50, type 2
    TfrmCarTypeEdit *dlg = open(1000007);
    auto *index = control<QComboBox>(dlg, "edtAnalogIndex");
    auto *edtA = control<QLineEdit>(dlg, "edtA");
    auto *edtB = control<QLineEdit>(dlg, "edtB");
    auto *edtC = control<QLineEdit>(dlg, "edtC");
    auto *edtD = control<QLineEdit>(dlg, "edtD");
    auto *size = control<QSpinBox>(dlg, "edtTankSize");
    auto *type = control<QComboBox>(dlg, "cbAnalogType");
    // The chart holds one series named "Max value" plus one curve series. The helpers below find
    // them by name.
    QChart *chart = control<QChartView>(dlg, "chFuel")->chart();
    auto series = [&](const QString &name) -> QLineSeries * {
        for (QAbstractSeries *s : chart->series())
            if (s->name() == name)
                return qobject_cast<QLineSeries *>(s);
        return nullptr;
    };
    auto axis = [&](Qt::Orientation o) { return qobject_cast<QValueAxis *>(chart->axes(o).value(0)); };
    QVERIFY(series(QStringLiteral("Max value")) && axis(Qt::Horizontal) && axis(Qt::Vertical));
    auto curve = [&] {
        for (QAbstractSeries *s : chart->series())
            if (s->name() != QLatin1String("Max value"))
                return qobject_cast<QLineSeries *>(s)->points();
        return QList<QPointF>();
    };

    QCOMPARE(index->currentData().toInt(), 0);
    QCOMPARE((QStringList{edtA->text(), edtB->text(), edtC->text(), edtD->text()}), (QStringList{"0", "0", "0.25", "1"}));
    QCOMPARE(size->value(), 200);
    QCOMPARE(type->currentData().toInt(), 1);
    // Channel 0 is type 1 with C 0.25 and D 1, so its curve runs from (0, 1) to (500, 0.25 * 500 +
    // 1 = 126).
    QCOMPARE(curve(), (QList<QPointF>{{0, 1}, {500, 126}}));
    // The size line sits at 200 across the whole horizontal range of 0 to 50000.
    QCOMPARE(series(QStringLiteral("Max value"))->points(), (QList<QPointF>{{0, 200}, {50000, 200}}));
    QCOMPARE(axis(Qt::Vertical)->max(), 250.0);
    QCOMPARE(axis(Qt::Horizontal)->max(), 50000.0);

    // Choosing another index loads that channel's stored values into the same controls.
    choose(index, 3);
    QCOMPARE((QStringList{edtA->text(), edtB->text(), size->text()}), (QStringList{"0", "0.5", "50"}));
    QCOMPARE(curve(), (QList<QPointF>{{0, 0}}));
    QCOMPARE(axis(Qt::Vertical)->max(), 100.0);
    // Index 3 goes: size 0.
    size->setValue(0);
    // Index 5 gets a channel; typed with a comma.
    choose(index, 5);
    // An unused channel shows no size.
    QCOMPARE((QStringList{edtA->text(), edtC->text(), size->text()}), (QStringList{"0", "0", ""}));
    // The comma is accepted, as in the voltage fields, and stored as 0.5.
    edtC->setText(QStringLiteral("0,5"));
    edtD->setText(QStringLiteral("-2"));
    size->setValue(10000);
    choose(type, 2);
    // A type 2 channel is drawn with 40 points. The first is at x 500: 0.5 * 500 - 2 = 248.
    QCOMPARE(curve().size(), 40);
    QCOMPARE(curve().first(), QPointF(500, 248));
    // Index 6: coefficients without a size are not stored.
    choose(index, 6);
    // Index 6 gets a coefficient but no size.
    edtA->setText(QStringLiteral("3"));
    choose(index, 0);
    // The values typed for each index are kept when the index changes, and index 0 still shows its
    // own.
    QCOMPARE(edtC->text(), QStringLiteral("0.25"));
    choose(index, 5);

    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // Index 3 was dropped by size 0 and index 6 by having no size, so only 0 and the new index 5
    // are stored.
    QCOMPARE(rows(QStringLiteral("AnalogIndex, AnalogA, AnalogB, AnalogC, AnalogD, AnalogSize, AnalogType"),
                  QStringLiteral("cartypesanalog"), 1000007, QStringLiteral("AnalogIndex")),
             QStringLiteral("0:0:0:0.25:1:200:1|5:0:0:0.5:-2:10000:2"));
    // The channel on screen goes into the type's row.
    QCOMPARE(typeRow(1000007).section(QLatin1Char('|'), 19), QStringLiteral("0|0|0.5|-2|10000"));
}

void TestCarTypeEdit::channelSizeTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // A stored value of 0 means index 0 is not written at all, so only index 3 remains.
    QTest::addColumn<int>("stored");          // AnalogSize of index 0; 0: the channel is not stored
    QTest::newRow("zero refused") << "0" << "" << 0;
    QTest::newRow("leading zero refused") << "07" << "7" << 7;
    QTest::newRow("lowest") << "1" << "1" << 1;
    QTest::newRow("highest") << "10000" << "10000" << 10000;
    // The box refuses the fifth digit that would exceed 10000, so "10001" stops at "1000".
    QTest::newRow("over the range") << "10001" << "1000" << 1000;
    QTest::newRow("emptied: not used") << "" << "" << 0;
}

void TestCarTypeEdit::channelSizeTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, stored);
    storeType();   // index 0 up to 200
    TfrmCarTypeEdit *dlg = open(1000007);
    auto *size = control<QSpinBox>(dlg, "edtTankSize");
    QCOMPARE(size->text(), QStringLiteral("200"));
    size->setFocus();
    size->selectAll();
    // Clearing the box first means the typed keys alone decide its text.
    QTest::keyClick(size, Qt::Key_Delete);
    QTest::keyClicks(size, typed);
    QCOMPARE(size->text(), shown);
    // Finishing the edit commits the typed text to the value.
    emit size->editingFinished();
    QCOMPARE(size->value(), stored);
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    const QString sizes = rows(QStringLiteral("AnalogSize"), QStringLiteral("cartypesanalog"), 1000007,
                               QStringLiteral("AnalogIndex"));
    // Index 0 comes first when written, followed by the untouched size of index 3, 50.
    const QString index0 = stored > 0 ? QString::number(stored) + QStringLiteral("|") : QString();
    QCOMPARE(sizes, index0 + QStringLiteral("50"));
}

// ---------------------------------------------------------------- filter, routing, cargo

void TestCarTypeEdit::filterButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("stored");
    // The Europe box equals the stored type's filter. The typed case checks that commas are read
    // as decimal points.
    QTest::newRow("no filter") << "btnNoFilter" << "-360 360 -180 180" << "-360|360|-180|180";
    QTest::newRow("Europe") << "btnFilterEurope" << "-10 61 34 73" << "-10|61|34|73";
    QTest::newRow("Croatia") << "btnFilterCroatia" << "13 20 42 47" << "13|20|42|47";
    QTest::newRow("typed") << "" << "13,5 19.25 42 46,75" << "13.5|19.25|42|46.75";
}

void TestCarTypeEdit::filterButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, texts);
    QFETCH(QString, stored);
    TfrmCarTypeEdit *dlg = open();
    const QStringList names = {"edtMinX", "edtMaxX", "edtMinY", "edtMaxY"};
    // Every field is set to "1" first, so the expected texts can only come from the button or the
    // typing.
    for (const QString &name : names)
        control<QLineEdit>(dlg, name)->setText(QStringLiteral("1"));
    if (button.isEmpty()) {
        // With no button, the four space-separated texts are typed into the fields in order.
        for (int i = 0; i < 4; ++i)
            control<QLineEdit>(dlg, names[i])->setText(texts.split(QLatin1Char(' '))[i]);
    } else {
        control<QPushButton>(dlg, button)->click();
    }
    QStringList shown;
    for (const QString &name : names)
        shown << control<QLineEdit>(dlg, name)->text();
    QCOMPARE(shown.join(QLatin1Char(' ')), texts);
    control<QPushButton>(dlg, "btnOk")->click();
    // Sections 9 to 12 are MinX, MaxX, MinY and MaxY.
    QCOMPARE(typeRow(dlg->typeID()).section(QLatin1Char('|'), 9, 12), stored);
}

void TestCarTypeEdit::routing()
{
    storeType();
    TfrmCarTypeEdit *dlg = open(1000007);
    auto *pass = control<QComboBox>(dlg, "edtPass");
    auto *capacity = control<QDoubleSpinBox>(dlg, "edtCapacity");
    auto *volume = control<QDoubleSpinBox>(dlg, "edtVolume");
    QCOMPARE(pass->currentData().toInt(), 2);
    QCOMPARE(capacity->value(), 12000.5);
    // Capacity is kept to one decimal, with a maximum of 100000000. Volume allows up to
    // 10000000000.
    QCOMPARE(capacity->decimals(), 1);
    QCOMPARE(capacity->maximum(), 100000000.0);
    QCOMPARE(volume->maximum(), 10000000000.0);
    choose(pass, 1);
    capacity->setValue(99999999.9);
    volume->setValue(9999999999.5);
    control<QSpinBox>(dlg, "edtAxelCount")->setValue(0);
    control<QPushButton>(dlg, "btnOk")->click();
    // Sections 15 to 18 are passableness, capacity, volume and axle count.
    QCOMPARE(typeRow(1000007).section(QLatin1Char('|'), 15, 18), QStringLiteral("1|99999999.9|9999999999.5|0"));

    // A passableness that is not listed is kept.
    M4TestDB::exec(QStringLiteral("UPDATE cartypes SET CarPassTypeID=77 WHERE CarTypeID=1000007"));
    dlg = open(1000007);
    // The ID 77 has no list entry, so nothing is selected.
    QCOMPARE(control<QComboBox>(dlg, "edtPass")->currentIndex(), -1);
    control<QPushButton>(dlg, "btnOk")->click();
    // With nothing selected, OK writes back the ID that was read rather than clearing it.
    QCOMPARE(field(1000007, QStringLiteral("CarPassTypeID")), QStringLiteral("77"));
}

void TestCarTypeEdit::weightClasses()
{
    storeType();
    TfrmCarTypeEdit *dlg = open(1000007);
    auto *grid = control<QTableWidget>(dlg, "cxWeight");
    auto *del = control<QPushButton>(dlg, "btnWeightDelete");
    auto text = [&](int row, int column) {
        const QVariant v = grid->item(row, column)->data(Qt::DisplayRole);
        // The text is taken through the delegate in the C locale, as the grid would display it.
        // That is why the coefficient shows five decimals, as in "1.00000".
        return static_cast<QStyledItemDelegate *>(grid->itemDelegate())->displayText(v, QLocale::c());
    };
    QCOMPARE(grid->rowCount(), 2);
    // Rows are sorted by the starting weight, so the 0 to 5000 row comes first even though it was
    // stored second.
    QCOMPARE((QStringList{text(0, 0), text(0, 1), text(0, 2), text(0, 3)}),
             (QStringList{"0", "5000", "Prazno", "1.00000"}));
    QCOMPARE(text(1, 3), QStringLiteral("1.50000"));
    QStringList headers;
    for (int c = 0; c < grid->columnCount(); ++c)
        headers << grid->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, QStringList({"Weight from", "Weight till", "Description", "Coefficient"}));

    // Deleting needs no confirmation.
    grid->setCurrentCell(0, 2);
    QVERIFY(del->isEnabled());
    // Deleting the current row, 0 to 5000, asks nothing, so the prompt record stays empty.
    del->click();
    QCOMPARE(grid->rowCount(), 1);
    QVERIFY(m_prompt.shown.isEmpty());

    // A new row, edited in place: Enter stores a cell; a cell still open counts at OK.
    control<QPushButton>(dlg, "btnWeightAdd")->click();
    QCOMPARE(grid->rowCount(), 2);
    // A new row is appended and becomes the current row.
    QCOMPARE(grid->currentRow(), 1);
    auto editCell = [&](int column, const QString &typed, bool enter) {
        const QModelIndex index = grid->model()->index(1, column);
        grid->setCurrentIndex(index);
        grid->edit(index);
        QWidget *editor = grid->indexWidget(index);
        QVERIFY(editor);
        // Ctrl+A selects the editor's current text, so the typed text replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, typed);
        if (enter)
            QTest::keyClick(editor, Qt::Key_Return);
    };
    editCell(0, QStringLiteral("9000"), true);
    editCell(1, QStringLiteral("20000"), true);
    editCell(2, QStringLiteral("Prekrcano \"x\""), true);
    // Return committed the cell, so its value is already in the item before OK.
    QCOMPARE(grid->item(1, 0)->data(Qt::EditRole).toInt(), 9000);
    // This editor stays open, and OK must still take its 2.12345.
    editCell(3, QStringLiteral("2.12345"), false);

    // Zero axles is a valid value and is stored as 0.
    control<QSpinBox>(dlg, "edtAxelCount")->setValue(0);
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The deleted row is gone, and the new row is stored with its quoted text and five decimals.
    QCOMPARE(rows(QStringLiteral("WeightFrom, WeightTill, WeightName, CargoKoef"), QStringLiteral("cartypesweight"),
                  1000007, QStringLiteral("WeightFrom")),
             QStringLiteral("5000:9000:Puno:1.5|9000:20000:Prekrcano \"x\":2.12345"));
    QCOMPARE(field(1000007, QStringLiteral("AxelCount")), QStringLiteral("0"));
}

// ---------------------------------------------------------------- failures

void TestCarTypeEdit::failedReadRefusesOk_data()
{
    // An empty value opens 1000008, which does not exist. Any other value names the table made
    // unavailable while the type loads.
    QTest::addColumn<QString>("away");   // empty: the type is not there
    QTest::newRow("missing type") << "";
    for (const char *t : {"cartypes", "cartypesweight", "caroutputs", "cartypesanalog", "carinputs"})
        QTest::newRow(t) << t;
}

void TestCarTypeEdit::failedReadRefusesOk()
{
    QFETCH(QString, away);
    storeType();
    const QString before = typeRow(1000007) + inputWords(1000007);
    TfrmCarTypeEdit *dlg;
    {
        // The unique_ptr keeps the table away only until the block ends. Every later check runs
        // with the table restored.
        std::unique_ptr<TTableAway> gone;
        if (!away.isEmpty())
            gone = std::make_unique<TTableAway>(away);
        // The failing read happens here, during loading, inside the scope of the unavailable
        // table.
        dlg = open(away.isEmpty() ? 1000008 : 1000007);
    }
    auto *status = control<QLabel>(dlg, "lbStatus");
    QVERIFY(status->isVisible());
    // The status text names the missing type, or the unavailable table.
    if (away.isEmpty())
        QCOMPARE(status->text(), QStringLiteral("Tip vozila 1000008 ne postoji."));
    else
        QVERIFY2(status->text().startsWith(QStringLiteral("Tip vozila nije učitan: ")) && status->text().contains(away),
                 qPrintable(status->text()));
    QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::red));
    auto *ok = control<QPushButton>(dlg, "btnOk");
    // OK stays disabled even though the table is back. The refusal comes from the failed read, and
    // clicking keeps the dialog open without writing anything.
    QVERIFY(!ok->isEnabled());
    ok->click();
    QVERIFY(dlg->isVisible());
    QCOMPARE(typeRow(1000007) + inputWords(1000007), before);
    QCOMPARE(count(QStringLiteral("cartypes")), 1);
    // Read failures appear only in the status label, never as a prompt.
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestCarTypeEdit::failedPassReadIsShown()
{
    storeType();
    TfrmCarTypeEdit *dlg;
    {
        // Only the passableness list is unavailable. The type itself still loads.
        TTableAway gone(QStringLiteral("carpasstype"));
        dlg = open(1000007);
    }
    auto *status = control<QLabel>(dlg, "lbStatus");
    QVERIFY(status->isVisible());
    QVERIFY2(status->text().contains(QStringLiteral("carpasstype")), qPrintable(status->text()));
    // The list failed to load, so it stays empty.
    QCOMPARE(control<QComboBox>(dlg, "edtPass")->count(), 0);
    // The type was read: OK stores it, with its passableness.
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The passableness ID read with the type, 2, is written back even though the list was empty.
    QCOMPARE(field(1000007, QStringLiteral("CarPassTypeID")), QStringLiteral("2"));
}

void TestCarTypeEdit::failedSaveKeepsTheDialog_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::newRow("new") << true;
    QTest::newRow("existing") << false;
}

void TestCarTypeEdit::failedSaveKeepsTheDialog()
{
    QFETCH(bool, isNew);
    storeType();
    const QString before = typeRow(1000007) + inputWords(1000007);
    TfrmCarTypeEdit *dlg = open(isNew ? 0 : 1000007);
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Promijenjen"));
    choose(control<QComboBox>(dlg, "cbType09"), 2);
    {
        // The table for weight classes is away only while OK is clicked. That makes the save fail
        // partway.
        TTableAway gone(QStringLiteral("cartypesweight"));
        control<QPushButton>(dlg, "btnOk")->click();
        // A failed save raises exactly one error prompt, which names the table.
        QCOMPARE(m_prompt.shown.size(), 1);
        QCOMPARE(m_prompt.shown[0].icon, int(IPrompt::Error));
        QVERIFY2(m_prompt.lastText().contains(QStringLiteral("cartypesweight")), qPrintable(m_prompt.lastText()));
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        // A new type gets no ID from a failed save.
        QCOMPARE(dlg->typeID(), isNew ? 0 : 1000007);
        QCOMPARE(control<QLineEdit>(dlg, "edtName")->text(), QStringLiteral("Promijenjen"));
        // A new type adds no cartypes row and an edit changes nothing. Both the type row and the
        // five input rows stay exactly as before.
        QCOMPARE(count(QStringLiteral("cartypes")), 1);
        QCOMPARE(count(QStringLiteral("carinputs")), 5);
        QCOMPARE(typeRow(1000007) + inputWords(1000007), before);
    }
    // Again, with the table back: one type more for a new one, never two.
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(count(QStringLiteral("cartypes")), isNew ? 2 : 1);
    const int id = isNew ? 1000008 : 1000007;
    QCOMPARE(dlg->typeID(), id);
    QCOMPARE(field(id, QStringLiteral("CarTypeName")), QStringLiteral("Promijenjen"));
    // Input 9 was set to a warning before the first OK, and the retry writes it as 2 << 16 =
    // 131072.
    QCOMPARE(inputWord(id, 9), QStringLiteral("131072"));
    // A new type adds sixteen input rows to the stored type's five. An edit rewrites its own rows
    // to sixteen.
    QCOMPARE(count(QStringLiteral("carinputs")), isNew ? 5 + 16 : 16);
}

void TestCarTypeEdit::enterMovesToTheNextControl()
{
    storeType();
    TfrmCarTypeEdit *dlg = open(1000007);
    // The window must be active for keyboard focus and key clicks to reach the widgets.
    QApplication::setActiveWindow(dlg);
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    QTRY_COMPARE(QApplication::focusWidget(), control<QWidget>(dlg, "edtName"));
    // Input 5 has no kind: its "Add." box is disabled and passed over.
    const QStringList expected = {"edtGroup", "cbType01", "cbConf01", "cbInputAdd01", "cbType02", "cbConf02",
                                  "cbInputAdd02", "cbType03", "cbConf03", "cbInputAdd03", "cbType04", "cbConf04",
                                  "cbInputAdd04", "cbType05", "cbConf05", "cbType06"};
    for (const QString &name : expected) {
        // Each Return must move focus to the next expected control, not submit the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    QVERIFY(dlg->isVisible());
    // After sixteen Returns the dialog is still open, and the stored name is unchanged, so nothing
    // was saved.
    QCOMPARE(field(1000007, QStringLiteral("CarTypeName")), QStringLiteral("Kamion"));
}

QTEST_MAIN(TestCarTypeEdit)
#include "tst_cartypeedit.moc"
