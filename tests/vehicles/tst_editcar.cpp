// The vehicle editor: what it shows, the rows and statement forms it writes for a new and
// an existing vehicle, the iButton, PIN and alarm forms, the IMEI check, saves that fail,
// sensors, values no list shows, reads that fail, the injected windows, colour, keys and
// the icon pictures.
#include "console/omxcConsoleContext.h"
#include "m4testdb.h"
#include "m4testgate.h"
#include "m4testtext.h"
#include "platform/prompt.h"
#include "vehicles/omxcCarEdit.h"
#include "vehicles/vsk45CarIcons.h"
#include "vehicles/vsk45EditCar.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// One vehicle's stored row as a single text: 27 columns joined by '|' in this order, CarConfig
// left out as it is checked apart; CONCAT_WS skips NULL columns, so a NULL would shift the fields
// after it.
const char *kRow = "SELECT CONCAT_WS('|', CarID, CarName, CarGroupID, CarTypeID, CarIconID, CarColor, CarDescription, "
                   "CarDataPhone, CarVoicePhone, CarIMEI, CarDeviceVersion, CarSpend, CarPIN, CarUsePIN, CarAUX, Button, "
                   "CarLink, CarAlarm1, CarAlarm2, CarAlarm3, CarAlarm4, CarAlarm5, CarChanged, MCC, MNC, CarActive, "
                   "CarScheduled) FROM cars WHERE CarID=%1";

// Vehicle 1000100's row exactly as init writes it, with the PIN stored as "12" and CarChanged "N";
// tests that must not write over the vehicle compare row(1000100) with it.
const QString kStored = QStringLiteral(
    "1000100|ZG 1234-AB|21|7|20|3381759|Hladnjača|+385911|+385917|356938035643809|4|32,5|12|Y|N|-1|"
    "https://example.com/v|3|0|129|0|31|N|219|1|Y|Y");

// Empty when the vehicle has no row, as failedReadDisablesOk expects after deleting it.
QString row(int carID) { return M4TestDB::value(QString::fromLatin1(kRow).arg(carID)); }

// Row count of a table with an optional WHERE condition, e.g. count("cars", "CarName='Spremi
// me'").
QString count(const QString &table, const QString &where = QString())
{
    return M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                               .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
}

// One vehicle's sensors as "name,ID,place,type" joined by ';', sorted by type, then place, then
// name; init gives 1000100 "Gorivo,9,5,A;Hladnjak naprijed,3,1,T;Hladnjak straga,4,2,T", the A
// sensor first.
QString sensors(int carID)
{
    return M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(',', SensorName, SensorID, SensorPlace, "
                                          "SensorType) ORDER BY SensorType, SensorPlace, SensorName SEPARATOR ';') "
                                          "FROM carsensors WHERE CarID=%1")
                               .arg(carID));
}

// name may be any SQL expression over the cars row, such as a CONCAT_WS of the five alarm bytes.
QString column(const QString &name, int carID = 1000100)
{
    return M4TestDB::value(QStringLiteral("SELECT %1 FROM cars WHERE CarID=%2").arg(name).arg(carID));
}

// Finds a child widget by type and object name; a missing one is logged by name, so a null check
// later can be traced to the control.
template <class T>
T *control(const QWidget *w, const QString &name)
{
    T *found = w->findChild<T *>(name);
    if (!found)
        qWarning("no %s", qPrintable(name));
    return found;
}

template <class T>
T *control(const QWidget *w, const char *name)
{
    return control<T>(w, QString::fromLatin1(name));
}

QPushButton *pushButton(const QWidget *w, const char *name) { return control<QPushButton>(w, name); }

// Each item as "text=data", e.g. "Kamioni=21", so one comparison checks both the names shown and
// the IDs behind them.
QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
    return items;
}

// Each sensor row as "name|ID|place"; the type shows only as the row's icon.
QStringList sensorItems(const QTreeWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        items << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2);
    }
    return items;
}

// Selects the item whose data equals value; when none does, the failure is recorded with the
// combo's name and the value.
void choose(QComboBox *combo, const QVariant &value)
{
    const int index = combo->findData(value);
    QVERIFY2(index >= 0, qPrintable(combo->objectName() + QLatin1Char('=') + value.toString()));
    combo->setCurrentIndex(index);
}

// Names of the assignments of an INSERT/UPDATE ... SET statement, in order.
QStringList assignedColumns(const QString &sql)
{
    QStringList names;
    // Captures each word between "SET " or ", " and '=': for INSERT INTO cars SET CarID="1",
    // CarName="x" it gives CarID, CarName.
    static const QRegularExpression re(QStringLiteral("(?:SET |, )(\\w+)="));
    for (auto it = re.globalMatch(sql); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// Asks a separate connection whether the named lock for the vehicle ID is free; IS_FREE_LOCK gives
// 1 when no session holds it, so "1" shows the save left no lock on that ID.
QString lockFree(int id)
{
    auto other = M4TestDB::newConnection();
    TOMXDirQuery q(other.get());
    q.SQL = QStringLiteral("SELECT IS_FREE_LOCK(\"%1.cars.%2\")").arg(M4TestDB::databaseName()).arg(id);
    q.Open();
    return q.FieldByIndex(0);
}

} // namespace

// Each private slot is a test function; the prompt, context and dialog outlive single tests and
// are reset in init and cleanup.
class TestEditCar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void controls();
    void statementForms();
    void newVehicleRow_data();
    void newVehicleRow();
    void editVehicleRow();
    void typedTexts_data() { M4AddTypedTextRows(); }
    void typedTexts();
    void spendForms_data();
    void spendForms();
    void buttonForms_data();
    void buttonForms();
    void pinPadding_data();
    void pinPadding();
    void alarmBits_data();
    void alarmBits();
    void imeiCheck_data();
    void imeiCheck();
    void failedIMEIReadIsAnError();
    void failedSaveLeavesNothing_data();
    void failedSaveLeavesNothing();
    void vehicleDeletedMeanwhileIsNotSaved();
    void twoSaversOneIMEI_data();
    void twoSaversOneIMEI();
    void sensorsRewrittenOnlyWhenChanged();
    void newVehicleSensorsSaved();
    void valuesNoListShowsAreKept_data();
    void valuesNoListShowsAreKept();
    void failedReadDisablesOk_data();
    void failedReadDisablesOk();
    void failedSensorReadLeavesSensorsAlone();
    void handlersEnableButtons_data();
    void handlersEnableButtons();
    void handlersRefreshLists();
    void colourPicker();
    void enterMovesToTheNextControl();
    void iconPictures();

private:
    // Builds the dialog like make and shows it.
    TfrmEditCar *open(bool isNew, int carID = 0);
    // Builds the dialog over the shared context in new or edit mode without showing it, so
    // handlers can be set first; it replaces, and so destroys, the dialog of any earlier call.
    TfrmEditCar *make(bool isNew, int carID = 0);
    // Installed as the prompt in initTestCase and emptied in init; holds the messages shown
    // through it, with text and icon.
    TScriptedPrompt m_prompt;
    // Wraps the test connection; tests change its user's rights and groups.
    std::unique_ptr<TConsoleContext> m_context;
    // Owns the dialog; a pointer from make or open is no longer valid after the next call.
    std::unique_ptr<TfrmEditCar> m_dlg;
    // The default locale found at start, restored after each test since init sets Croatian.
    QLocale m_locale;
};

void TestEditCar::initTestCase()
{
    m_locale = QLocale();
    SetPrompt(&m_prompt);
    m_context = std::make_unique<TConsoleContext>(M4TestDB::conn());
    // New IDs come from the range starting here: with 1000100 present the next is 1000101, and
    // 2000005 does not move it.
    QCOMPARE(m_context->idBase(), 1000000);
}

void TestEditCar::cleanupTestCase()
{
    SetPrompt(nullptr);
}

// Before each test: a fresh prompt, Croatian as default locale, an administrator, and the database
// seeded with groups, types, two vehicles, their sensors and one position.
void TestEditCar::init()
{
    m_prompt = TScriptedPrompt();
    // Under this locale the spend is written with a comma, as kStored's "32,5".
    QLocale::setDefault(QLocale(QLocale::Croatian, QLocale::Croatia));
    TOMXUser &user = m_context->user();
    // An administrator with no other rights; tests needing otherwise change IsAdmin or CarGroups.
    user.ClearRights();
    user.UserID = 1000001;
    user.IsAdmin = true;
    M4TestDB::reset();
    // Two vehicle groups of type 'C' and one of type 'D'; only the 'C' ones appear in the group
    // list.
    M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES "
                                  "(21, 'C', 'Kamioni'), (22, 'C', 'Dostavna'), (30, 'D', 'Vozači')"));
    M4TestDB::exec(QStringLiteral("INSERT INTO cartypes (CarTypeID, CarTypeName) VALUES (7, 'MAN TGX'), "
                                  "(8, 'Iveco Daily')"));
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO cars SET CarID=1000100, CarName='ZG 1234-AB', CarGroupID=21, CarTypeID=7, CarIconID=20, "
        "CarColor=3381759, CarDescription='Hladnjača', CarDataPhone='+385911', CarVoicePhone='+385917', "
        "CarIMEI='356938035643809', CarDeviceVersion=4, CarSpend='32,5', CarPIN='12', CarUsePIN='Y', CarAUX='N', "
        "CarActive='Y', CarScheduled='Y', Button=-1, CarLink='https://example.com/v', CarAlarm1=3, CarAlarm2=0, "
        "CarAlarm3=129, CarAlarm4=0, CarAlarm5=31, CarConfig='abc', CarChanged='N', MCC=219, MNC=1"));
    // A second vehicle outside the new-ID range, whose IMEI "111" and sensor must stay untouched.
    M4TestDB::exec(QStringLiteral("INSERT INTO cars SET CarID=2000005, CarName='Daleki', CarIMEI='111'"));
    M4TestDB::exec(QStringLiteral("INSERT INTO carsensors (CarID, SensorID, SensorPlace, SensorName, SensorType) "
                                  "VALUES (1000100, 3, 1, 'Hladnjak naprijed', 'T'), (1000100, 9, 5, 'Gorivo', 'A'), "
                                  "(1000100, 4, 2, 'Hladnjak straga', 'T'), (2000005, 1, 1, 'Tuđi', 'T')"));
    // One position of 1000100, so move counts show whether a save added a first position.
    M4TestDB::exec(QStringLiteral("INSERT INTO move SET CarID=1000100, MoveTime='2024-05-01 10:00:00'"));
}

void TestEditCar::cleanup()
{
    // The dialog is destroyed here so the next test starts without it.
    m_dlg.reset();
    QLocale::setDefault(m_locale);
    // Drops both trigger names tests create, so a test stopped early does not leave the server
    // refusing writes for the next.
    for (const char *t : {"editcar_refuse", "editcar_refuse_delete"})
        ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(t)));
}

TfrmEditCar *TestEditCar::make(bool isNew, int carID)
{
    m_dlg = std::make_unique<TfrmEditCar>();
    m_dlg->setContext(*m_context);
    if (isNew)
        m_dlg->setNewVehicle();
    else
        m_dlg->setEditVehicle(carID);
    return m_dlg.get();
}

TfrmEditCar *TestEditCar::open(bool isNew, int carID)
{
    TfrmEditCar *dlg = make(isNew, carID);
    dlg->show();
    return dlg;
}

// Checks pages, texts and accessible names, the lists and values loaded for 1000100, and that
// Cancel writes nothing.
void TestEditCar::controls()
{
    TfrmEditCar *dlg = open(false, 1000100);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Edit vehicle"));
    auto *pcCar = control<QTabWidget>(dlg, "pcCar");
    QVERIFY(pcCar);
    QStringList pages;
    for (int i = 0; i < pcCar->count(); ++i)
        pages << pcCar->tabText(i);
    // The first page is current on opening.
    QCOMPARE(pages, QStringList({"Vehicle properties", "Marivel Mobile properties", "Sensors", "Alarms"}));
    QCOMPARE(pcCar->currentIndex(), 0);

    // Each button's text is also its accessible name.
    const QList<QPair<const char *, QString>> buttons = {
        {"btnGroups", "Groups..."}, {"btnAddType", "Add type"}, {"btnEditType", "Edit type"},
        {"btnDeleteType", "Delete type"}, {"btnAddSensor", "Add"}, {"btnDeleteSensor", "Delete"},
        {"btnOk", "Ok"}, {"btnCancel", "Cancel"}};
    for (const auto &b : buttons) {
        QPushButton *button = pushButton(dlg, b.first);
        QVERIFY2(button, b.first);
        QCOMPARE(button->text(), b.second);
        QCOMPARE(button->accessibleName(), b.second);
    }
    const QList<QPair<const char *, QString>> named = {
        {"edtName", "Vehicle name"}, {"edtGroup", "Group"}, {"edtColor", "Color"}, {"edtType", "Icon"},
        {"edtCarType", "Type"}, {"edtLink", "Link"}, {"edtCarSpend", "Litres/100 km"},
        {"edtButton", "iButton key (HEX)"}, {"edtDataPhone", "Data phone number (CSD)"}, {"edtPIN", "PIN code"},
        {"cbScheduled", "Use in schedule mode"}, {"cbAUX", "Send information to AUX AVL"}, {"cbPIN", "Use PIN code"},
        {"cbActive", "Device active"}, {"lvSensors", "Sensors"}};
    for (const auto &n : named) {
        auto *w = control<QWidget>(dlg, n.first);
        QVERIFY2(w, n.first);
        QCOMPARE(w->accessibleName(), n.second);
    }
    // The link field's tooltip names Ctrl+Enter, which enterMovesToTheNextControl exercises.
    QCOMPARE(control<QLineEdit>(dlg, "edtLink")->toolTip(), QStringLiteral("Ctrl+Enter for test link"));
    QVERIFY(control<QLineEdit>(dlg, "edtName")->font().bold());

    // Lists: the vehicle groups the administrator sees, the types, 54 icons, two versions.
    QCOMPARE(comboItems(control<QComboBox>(dlg, "edtGroup")),
             QStringList({"Negrupirano=0", "Dostavna=22", "Kamioni=21"}));
    // Both lists start with their none item of ID 0 and sort the rest by name; group 30, of type
    // 'D', is left out of the group list above.
    QCOMPARE(comboItems(control<QComboBox>(dlg, "edtCarType")),
             QStringList({"Nema tipa=0", "Iveco Daily=8", "MAN TGX=7"}));
    // Two device versions, 3 and 4.
    QCOMPARE(comboItems(control<QComboBox>(dlg, "cbDeviceVersion")), QStringList({"Tavrin=3", "Marivel Mobile 2=4"}));
    auto *edtType = control<QComboBox>(dlg, "edtType");
    QCOMPARE(edtType->count(), 54);
    for (int i = 0; i < edtType->count(); ++i) {
        // Item i carries icon number i as data, 0 to 53, and shows only a picture.
        QCOMPARE(edtType->itemData(i).toInt(), i);
        QVERIFY(!edtType->itemIcon(i).isNull());
        QVERIFY(edtType->itemText(i).isEmpty());
    }

    // The row as loaded.
    QCOMPARE(control<QLineEdit>(dlg, "edtName")->text(), QStringLiteral("ZG 1234-AB"));
    // Group 21 and type 7 are chosen from the stored IDs.
    QCOMPARE(control<QComboBox>(dlg, "edtGroup")->currentText(), QStringLiteral("Kamioni"));
    QCOMPARE(control<QComboBox>(dlg, "edtCarType")->currentText(), QStringLiteral("MAN TGX"));
    QCOMPARE(edtType->currentData().toInt(), 20);
    // CarColor keeps red in its low byte: 3381759 is 0x3399FF, read as red FF, green 99, blue 33
    // and shown as #FF9933.
    QCOMPARE(control<QPushButton>(dlg, "edtColor")->toolTip(), QStringLiteral("#FF9933"));
    QCOMPARE(control<QPlainTextEdit>(dlg, "edtDescription")->toPlainText(), QStringLiteral("Hladnjača"));
    QCOMPARE(control<QLineEdit>(dlg, "edtIMEI")->text(), QStringLiteral("356938035643809"));
    QCOMPARE(control<QDoubleSpinBox>(dlg, "edtCarSpend")->value(), 32.5);
    // Button -1 has all 64 bits set and shows as 16 hex digits.
    QCOMPARE(control<QLineEdit>(dlg, "edtButton")->text(), QStringLiteral("FFFFFFFFFFFFFFFF"));
    // The stored "12" is padded with '?' to four characters.
    QCOMPARE(control<QLineEdit>(dlg, "edtPIN")->text(), QStringLiteral("12??"));
    QCOMPARE(control<QSpinBox>(dlg, "edtMCC")->value(), 219);
    QCOMPARE(control<QComboBox>(dlg, "cbDeviceVersion")->currentText(), QStringLiteral("Marivel Mobile 2"));
    QVERIFY(control<QCheckBox>(dlg, "cbPIN")->isChecked());
    QVERIFY(!control<QCheckBox>(dlg, "cbAUX")->isChecked());
    QCOMPARE(control<QLineEdit>(dlg, "edtLink")->text(), QStringLiteral("https://example.com/v"));

    // Sensors by type and place, each with its type's picture; the fields set for a new one.
    auto *lvSensors = control<QTreeWidget>(dlg, "lvSensors");
    // Three columns: name, ID, place.
    QCOMPARE(lvSensors->headerItem()->text(0), QStringLiteral("Sensor name"));
    QCOMPARE(lvSensors->headerItem()->text(1), QStringLiteral("Sensor ID"));
    QCOMPARE(lvSensors->headerItem()->text(2), QStringLiteral("Sensor place"));
    // Sorted by type, then place: the A sensor first, then the T sensors at places 1 and 2.
    QCOMPARE(sensorItems(lvSensors), QStringList({"Gorivo|9|5", "Hladnjak naprijed|3|1", "Hladnjak straga|4|2"}));
    QVERIFY(!lvSensors->topLevelItem(0)->icon(0).isNull());
    // The A and T pictures differ.
    QVERIFY(lvSensors->topLevelItem(0)->icon(0).cacheKey() != lvSensors->topLevelItem(1)->icon(0).cacheKey());
    QCOMPARE(control<QComboBox>(dlg, "cbSensorType")->currentData().toString(), QStringLiteral("T"));
    QCOMPARE(control<QComboBox>(dlg, "cbSensorType")->currentText(), QStringLiteral("Temperature"));
    QVERIFY(control<QLineEdit>(dlg, "edtSensorName")->text().isEmpty());
    // The fields for a new sensor start at type T, no name, ID 0 and place 1.
    QCOMPARE(control<QSpinBox>(dlg, "edtSensorID")->value(), 0);
    QCOMPARE(control<QSpinBox>(dlg, "edtSensorPlace")->value(), 1);

    // The 40 alarm boxes carry the event names and show the stored bytes 3, 0, 129, 0, 31.
    const QStringList names = AlarmEventNames();
    // Eight names for each of the five alarm bytes.
    QCOMPARE(names.size(), 40);
    QStringList checked;
    // Box cbAlarm<n><b> stands for bit b-1 of CarAlarm<n> and carries name 8*(n-1)+b-1.
    for (int n = 1; n <= 5; ++n) {
        auto *gb = control<QGroupBox>(dlg, QStringLiteral("gbAlarm%1").arg(n));
        QVERIFY(gb);
        for (int b = 1; b <= 8; ++b) {
            auto *cb = control<QCheckBox>(dlg, QStringLiteral("cbAlarm%1%2").arg(n).arg(b));
            QVERIFY(cb);
            QVERIFY(gb->isAncestorOf(cb));
            QCOMPARE(cb->text(), names.at(8 * (n - 1) + b - 1));
            if (cb->isChecked())
                checked << cb->objectName();
        }
    }
    QCOMPARE(names.at(0), QStringLiteral("IO port 09"));
    QCOMPARE(names.at(8), QStringLiteral("IO port 01"));
    QCOMPARE(names.at(23), QStringLiteral("Power switched ON"));
    QCOMPARE(names.at(36), QStringLiteral("Wrong night parking"));
    // Bytes 3, 0, 129, 0, 31: 3 sets bits 0 and 1 (boxes 11, 12), 129 bits 0 and 7 (31, 38), 31
    // bits 0 to 4 (51 to 55).
    QCOMPARE(checked, QStringList({"cbAlarm11", "cbAlarm12", "cbAlarm31", "cbAlarm38", "cbAlarm51", "cbAlarm52",
                                   "cbAlarm53", "cbAlarm54", "cbAlarm55"}));

    // Focus starts on the name; the status label stays hidden after a good read, and OK is
    // enabled.
    QCOMPARE(dlg->focusWidget(), control<QLineEdit>(dlg, "edtName"));
    QVERIFY(control<QLabel>(dlg, "lbStatus")->isHidden());
    QVERIFY(pushButton(dlg, "btnOk")->isEnabled());
    // No group or type handler is set on this dialog, so these buttons are disabled.
    for (const char *name : {"btnGroups", "btnAddType", "btnEditType", "btnDeleteType"})
        QVERIFY2(!pushButton(dlg, name)->isEnabled(), name);

    // Cancel writes nothing.
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Drugo"));
    // Cancel after an edited name rejects the dialog, and the row still equals kStored.
    pushButton(dlg, "btnCancel")->click();
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QCOMPARE(row(1000100), kStored);
}

void TestEditCar::statementForms()
{
    TCarRecord r;
    r.CarID = 1000100;
    r.CarName = QStringLiteral("A \"B\" \\ C");
    r.CarGroupID = 21;
    r.CarTypeID = 7;
    r.CarIconID = 5;
    r.CarColor = 255;
    r.CarIMEI = QStringLiteral("35\"6");
    r.CarDeviceVersion = 3;
    // Written as "12,25" under the Croatian default locale init sets.
    r.CarSpend = 12.25;
    r.CarPIN = QStringLiteral("12??");
    r.CarUsePIN = true;
    r.Button = -1;
    r.CarAlarm = {1, 2, 3, 4, 255};
    r.MCC = 219;
    r.MNC = 1;
    r.CarActive = false;
    r.CarScheduled = true;
    // The update always sets CarChanged "Y"; booleans become "Y" or "N", and empty texts "".
    QCOMPARE(UpdateCarSQL(r),
             QStringLiteral("UPDATE cars SET CarGroupID=\"21\", CarTypeID=\"7\", CarName=\"A \\\"B\\\" \\\\ C\", "
                            "CarIconID=\"5\", CarColor=\"255\", CarDescription=\"\", CarDataPhone=\"\", "
                            "CarVoicePhone=\"\", CarIMEI=\"35\\\"6\", CarDeviceVersion=\"3\", CarSpend=\"12,25\", "
                            "CarPIN=\"12??\", CarUsePIN=\"Y\", CarAUX=\"N\", Button=-1, CarLink=\"\", CarAlarm1=1, "
                            "CarAlarm2=2, CarAlarm3=3, CarAlarm4=4, CarAlarm5=255, CarChanged=\"Y\", MCC=219, MNC=1, "
                            "CarActive=\"N\", CarScheduled=\"Y\" WHERE CarID=\"1000100\""));

    // The insert's first assignment is the ID given as second argument.
    const QString insert = InsertCarSQL(r, 1000101);
    QVERIFY(insert.startsWith(QStringLiteral("INSERT INTO cars SET CarID=\"1000101\", CarGroupID=\"21\", ")));
    // The update's columns, with CarID first and CarConfig added after CarSpend.
    QCOMPARE(assignedColumns(insert),
             QStringList({"CarID", "CarGroupID", "CarTypeID", "CarName", "CarIconID", "CarColor", "CarDescription",
                          "CarDataPhone", "CarVoicePhone", "CarIMEI", "CarDeviceVersion", "CarSpend", "CarConfig",
                          "CarPIN", "CarUsePIN", "CarAUX", "Button", "CarLink", "CarAlarm1", "CarAlarm2", "CarAlarm3",
                          "CarAlarm4", "CarAlarm5", "CarChanged", "MCC", "MNC", "CarActive", "CarScheduled"}));
    // CarConfig is 256 escaped zero bytes.
    QVERIFY(insert.contains(QStringLiteral(", CarConfig=\"") + QStringLiteral("\\0").repeated(256)
                            + QStringLiteral("\", CarPIN=")));
    // The first position of a new vehicle: a fixed time, speed 0 and position 0, 0.
    QCOMPARE(FirstMoveSQL(1000101), QStringLiteral("INSERT INTO move SET CarID=\"1000101\", MoveTime=\"2000-01-01\", "
                                                   "MoveSpeed=0, MoveX=0.0, MoveY=0.0"));
    QCOMPARE(InsertCarSensorSQL(1000101, {QStringLiteral("Pr\"vi"), 200, 15, QStringLiteral("A")}),
             QStringLiteral("INSERT INTO carsensors SET CarID=\"1000101\", SensorID=\"200\", SensorPlace=\"15\", "
                            "SensorName=\"Pr\\\"vi\", SensorType=\"A\""));
    // For a new vehicle every row counts; for an edit the vehicle's own row is left out.
    QCOMPARE(CarIMEICheckSQL(QStringLiteral("1\"2"), true, 0),
             QStringLiteral("SELECT CarID FROM cars WHERE CarIMEI=\"1\\\"2\" "));
    QCOMPARE(CarIMEICheckSQL(QStringLiteral("12"), false, 1000100),
             QStringLiteral("SELECT CarID FROM cars WHERE CarIMEI=\"12\" AND CarID<>\"1000100\""));
}

void TestEditCar::newVehicleRow_data()
{
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");      // the row after CarID
    QTest::newRow("defaults") << false << "hr"
                              << "|0|0|0|16777215|||||4|1|????|N|N|0||0|0|0|0|0|Y|0|0|Y|N";
    const QString filled = QStringLiteral(
        "Vozilo \"Mali\" \\ 100%|22|8|53|16777215|dva\nreda|+385 91|+385 92|35\"69|3|%1|7???|Y|Y|6699|"
        "http://x.hr/a?b=1|0|0|64|0|0|Y|219|65535|N|Y");
    // The spend follows the locale's decimal separator: "7,5" under hr, "7.5" under C.
    QTest::newRow("everything, comma") << true << "hr" << filled.arg(QStringLiteral("7,5"));
    QTest::newRow("everything, point") << true << "C" << filled.arg(QStringLiteral("7.5"));
}

void TestEditCar::newVehicleRow()
{
    QFETCH(bool, fill);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // Set before the dialog is built, so it reads and writes under this locale.
    QLocale::setDefault(QLocale(locale));
    TfrmEditCar *dlg = open(true);
    QVERIFY(dlg->isNewVehicle());
    QCOMPARE(control<QComboBox>(dlg, "edtType")->currentData().toInt(), 0);
    QCOMPARE(control<QLineEdit>(dlg, "edtButton")->text(), QStringLiteral("00"));
    QCOMPARE(control<QLineEdit>(dlg, "edtPIN")->text(), QStringLiteral("????"));
    QVERIFY(control<QTreeWidget>(dlg, "lvSensors")->topLevelItemCount() == 0);
    if (fill) {
        control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Vozilo \"Mali\" \\ 100%"));
        choose(control<QComboBox>(dlg, "edtGroup"), 22);
        choose(control<QComboBox>(dlg, "edtType"), 53);
        choose(control<QComboBox>(dlg, "edtCarType"), 8);
        control<QPlainTextEdit>(dlg, "edtDescription")->setPlainText(QStringLiteral("dva\nreda"));
        control<QLineEdit>(dlg, "edtLink")->setText(QStringLiteral("http://x.hr/a?b=1"));
        control<QLineEdit>(dlg, "edtDataPhone")->setText(QStringLiteral("+385 91"));
        control<QLineEdit>(dlg, "edtVoicePhone")->setText(QStringLiteral("+385 92"));
        control<QLineEdit>(dlg, "edtIMEI")->setText(QStringLiteral("35\"69"));
        control<QLineEdit>(dlg, "edtButton")->setText(QStringLiteral("1a2b"));
        control<QDoubleSpinBox>(dlg, "edtCarSpend")->setValue(7.5);
        control<QSpinBox>(dlg, "edtMCC")->setValue(219);
        control<QSpinBox>(dlg, "edtMNC")->setValue(65535);
        choose(control<QComboBox>(dlg, "cbDeviceVersion"), 3);
        control<QLineEdit>(dlg, "edtPIN")->setText(QStringLiteral("7"));
        for (const char *cb : {"cbPIN", "cbAUX", "cbScheduled"})
            control<QCheckBox>(dlg, cb)->setChecked(true);
        control<QCheckBox>(dlg, "cbActive")->setChecked(false);
        control<QCheckBox>(dlg, "cbAlarm37")->setChecked(true);
    }
    // OK runs the IMEI check and the save; with no message shown the dialog is accepted.
    pushButton(dlg, "btnOk")->click();

    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(m_prompt.shown.isEmpty());
    // The next ID of the site's range, an all-zero configuration and the first position.
    QCOMPARE(dlg->carID(), 1000101);
    // The new row after its ID equals the data row's expected text.
    QCOMPARE(row(1000101), QStringLiteral("1000101|") + expected);
    // LENGTH is 256 and the comparison with 256 zero bytes gives 1: "256/1".
    QCOMPARE(column(QStringLiteral("CONCAT(LENGTH(CarConfig), '/', CarConfig=REPEAT(CHAR(0), 256))"), 1000101),
             QStringLiteral("256/1"));
    // Exactly one position, at the fixed time with speed and position zero.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', MoveTime, MoveSpeed, MoveX, MoveY)) "
                                            "FROM move WHERE CarID=1000101")),
             QStringLiteral("2000-01-01 00:00:00|0|0|0"));
    QCOMPARE(count(QStringLiteral("carsensors"), QStringLiteral("CarID=1000101")), QStringLiteral("0"));
    QCOMPARE(count(QStringLiteral("cars")), QStringLiteral("3"));
    // The save left no lock on the new ID.
    QCOMPARE(lockFree(1000101), QStringLiteral("1"));
    QVERIFY(!M4TestDB::conn()->InTransaction());
    // Adding a vehicle leaves the existing one as stored.
    QCOMPARE(row(1000100), kStored);
}

void TestEditCar::editVehicleRow()
{
    TfrmEditCar *dlg = open(false, 1000100);
    QVERIFY(!dlg->isNewVehicle());
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("ZG 1234-AC"));
    // Item 0 is the no-group item.
    choose(control<QComboBox>(dlg, "edtGroup"), 0);
    choose(control<QComboBox>(dlg, "edtCarType"), 8);
    control<QCheckBox>(dlg, "cbActive")->setChecked(false);
    // Byte 1 was 3; clearing bit 0 leaves 2, and cbAlarm48 sets bit 7 of byte 4, from 0 to 128.
    control<QCheckBox>(dlg, "cbAlarm11")->setChecked(false);
    control<QCheckBox>(dlg, "cbAlarm48")->setChecked(true);
    pushButton(dlg, "btnOk")->click();

    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(dlg->carID(), 1000100);
    QCOMPARE(row(1000100), QStringLiteral("1000100|ZG 1234-AC|0|8|20|3381759|Hladnjača|+385911|+385917|"
                                          "356938035643809|4|32,5|12??|Y|N|-1|https://example.com/v|2|0|129|128|31|Y|"
                                          "219|1|N|Y"));
    // The configuration and the positions stay; nothing else is touched.
    QCOMPARE(column(QStringLiteral("CarConfig")), QStringLiteral("abc"));
    // An edit adds no first position: move still has init's one row.
    QCOMPARE(count(QStringLiteral("move")), QStringLiteral("1"));
    QCOMPARE(count(QStringLiteral("cars")), QStringLiteral("2"));
    QCOMPARE(row(2000005).section(QLatin1Char('|'), 0, 1), QStringLiteral("2000005|Daleki"));
    QCOMPARE(sensors(1000100), QStringLiteral("Gorivo,9,5,A;Hladnjak naprijed,3,1,T;Hladnjak straga,4,2,T"));
}

// A typed text reaches every text column and the sensor name byte for byte, in a new
// vehicle's rows and in an edited one's (there with an "E" before it, the IMEI being
// unique), and moves no other value of the rows or of another vehicle.
void TestEditCar::typedTexts()
{
    // One text per row of M4AddTypedTextRows.
    QFETCH(QString, text);
    // Vehicle 2000005's row and sensors before the saves, compared at the end.
    const QString other = row(2000005) + sensors(2000005);
    // The same text in all seven text fields, the IMEI among them.
    const auto setTexts = [](TCarRecord &r, const QString &t) {
        r.CarName = r.CarDescription = r.CarDataPhone = r.CarVoicePhone = r.CarIMEI = r.CarPIN = r.CarLink = t;
    };
    TCarRecord added;
    setTexts(added, text);
    const QList<TCarSensor> addedSensors{{text, 9, 5, QStringLiteral("A")}};
    // Saves without the dialog, given the record, isNew, the sensor list and the ID base; a new
    // record's CarID is set by the save.
    QCOMPARE(SaveCarRecord(M4TestDB::conn(), added, true, &addedSensors, 1000000), TCarSave::Saved);
    QCOMPARE(added.CarID, 1000101);
    const QString edited = QLatin1Char('E') + text;
    TCarRecord stored;
    // The stored record is read first, so only its texts differ from init's row.
    QCOMPARE(ReadCarRecord(M4TestDB::conn(), 1000100, stored), TCarRead::Found);
    setTexts(stored, edited);
    const QList<TCarSensor> editedSensors{{edited, 3, 1, QStringLiteral("T")}};
    QCOMPARE(SaveCarRecord(M4TestDB::conn(), stored, false, &editedSensors, 1000000), TCarSave::Saved);

    // M4StoredBytes gives the bytes the server holds, compared with the text's UTF-8.
    for (const auto &[id, t] : {std::pair{1000101, text}, std::pair{1000100, edited}}) {
        for (const char *name : {"CarName", "CarDescription", "CarDataPhone", "CarVoicePhone", "CarIMEI", "CarPIN",
                                 "CarLink"})
            QCOMPARE(M4StoredBytes(QStringLiteral("SELECT ") + QLatin1String(name)
                                   + QStringLiteral(" FROM cars WHERE CarID=") + QString::number(id)),
                     t.toUtf8());
        QCOMPARE(M4StoredBytes(QStringLiteral("SELECT SensorName FROM carsensors WHERE CarID=") + QString::number(id)),
                 t.toUtf8());
    }
    // Description, both phones and IMEI lie side by side in kRow.
    const QString texts = QStringList(4, text).join(QLatin1Char('|'));
    // Around the texts the new row has the defaults of newVehicleRow's "defaults" row; the PIN
    // appears as the text itself.
    QCOMPARE(row(1000101), QStringLiteral("1000101|") + text + QStringLiteral("|0|0|0|16777215|") + texts
                               + QStringLiteral("|4|1|") + text + QStringLiteral("|N|N|0|") + text
                               + QStringLiteral("|0|0|0|0|0|Y|0|0|Y|N"));
    QCOMPARE(sensors(1000101), text + QStringLiteral(",9,5,A"));
    const QString editedTexts = QStringList(4, edited).join(QLatin1Char('|'));
    QCOMPARE(row(1000100), QStringLiteral("1000100|") + edited + QStringLiteral("|21|7|20|3381759|") + editedTexts
                               + QStringLiteral("|4|32,5|") + edited + QStringLiteral("|Y|N|-1|") + edited
                               + QStringLiteral("|3|0|129|0|31|Y|219|1|Y|Y"));
    QCOMPARE(sensors(1000100), edited + QStringLiteral(",3,1,T"));
    // Nothing of the other vehicle moved.
    QCOMPARE(row(2000005) + sensors(2000005), other);
    QCOMPARE(count(QStringLiteral("cars")), QStringLiteral("3"));
}

void TestEditCar::spendForms_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("typed");        // 0: the field is left alone
    QTest::addColumn<QString>("written");
    // A stored comma is read although the locale is C and written back with a point.
    QTest::newRow("comma read, point written") << "32,5" << "C" << 0.0 << "32.5";
    QTest::newRow("point read, comma written") << "32.5" << "hr" << 0.0 << "32,5";
    // More decimals than the field shows survive a save that leaves the field alone.
    QTest::newRow("three decimals kept") << "7.125" << "hr" << 0.0 << "7,125";
    // Typing 9.25 replaces the stored value.
    QTest::newRow("changed") << "7.125" << "hr" << 9.25 << "9,25";
    QTest::newRow("whole number") << "12" << "hr" << 0.0 << "12";
    // An empty stored value reads as 1, the field's least, as for a new vehicle.
    QTest::newRow("empty reads as the field's least") << "" << "C" << 0.0 << "1";
}

// Stores the value, opens the vehicle, types if asked, saves and reads what was written.
void TestEditCar::spendForms()
{
    QFETCH(QString, stored);
    QFETCH(QString, locale);
    QFETCH(double, typed);
    QFETCH(QString, written);
    QLocale::setDefault(QLocale(locale));
    M4TestDB::exec(QStringLiteral("UPDATE cars SET CarSpend='%1' WHERE CarID=1000100").arg(stored));
    TfrmEditCar *dlg = open(false, 1000100);
    // typed 0 leaves the field as loaded.
    if (typed > 0)
        control<QDoubleSpinBox>(dlg, "edtCarSpend")->setValue(typed);
    pushButton(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(column(QStringLiteral("CarSpend")), written);
}

// Typed hex is stored as a signed 64-bit number and shown again as upper-case hex of at least two
// digits.
void TestEditCar::buttonForms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");       // the field after typing
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");       // when the vehicle is opened again
    QTest::newRow("0A") << "0A" << "0A" << "10" << "0A";
    // Lower case turns upper; 0xA1F = 2591 shows again without its leading zero as "A1F".
    QTest::newRow("lower case typed") << "0a1f" << "0A1F" << "2591" << "A1F";
    // One digit shows again padded to "07".
    QTest::newRow("one digit") << "7" << "7" << "7" << "07";
    // All bits set is -1.
    QTest::newRow("all bits") << "FFFFFFFFFFFFFFFF" << "FFFFFFFFFFFFFFFF" << "-1" << "FFFFFFFFFFFFFFFF";
    // Only the high bit gives the least 64-bit value.
    QTest::newRow("sign bit") << "8000000000000000" << "8000000000000000" << "-9223372036854775808"
                              << "8000000000000000";
    QTest::newRow("largest positive") << "7FFFFFFFFFFFFFFF" << "7FFFFFFFFFFFFFFF" << "9223372036854775807"
                                      << "7FFFFFFFFFFFFFFF";
    // The field holds 16 characters; the seventeenth is dropped.
    QTest::newRow("seventeen typed, sixteen kept") << "FFFFFFFFFFFFFFFF1" << "FFFFFFFFFFFFFFFF" << "-1"
                                                   << "FFFFFFFFFFFFFFFF";
    // Text that is not plain hex stays in the field but is stored as 0 and shown as "00"; a "0x"
    // prefix or a blank counts as not hex.
    QTest::newRow("not hex") << "XYZ" << "XYZ" << "0" << "00";
    QTest::newRow("prefix") << "0x1F" << "0X1F" << "0" << "00";
    QTest::newRow("blank inside") << "1 2" << "1 2" << "0" << "00";
    QTest::newRow("empty") << "" << "" << "0" << "00";
}

void TestEditCar::buttonForms()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    TfrmEditCar *dlg = open(true);
    auto *edtButton = control<QLineEdit>(dlg, "edtButton");
    edtButton->clear();
    // keyClicks types key by key, so the field's own input rules apply, which setText would
    // bypass.
    QTest::keyClicks(edtButton, typed);
    QCOMPARE(edtButton->text(), field);
    pushButton(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(column(QStringLiteral("Button"), dlg->carID()), stored);

    // Reopens the new vehicle, 1000101, replacing the first dialog.
    dlg = open(false, 1000101);
    QCOMPARE(control<QLineEdit>(dlg, "edtButton")->text(), shown);
}

// The PIN is shown and saved padded with '?' to four characters; a longer stored PIN is kept
// whole.
void TestEditCar::pinPadding_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");
    QTest::newRow("two stored") << "12" << false << "" << "12??" << "12??";
    QTest::newRow("none stored") << "" << false << "" << "????" << "????";
    QTest::newRow("four stored") << "1234" << false << "" << "1234" << "1234";
    QTest::newRow("longer stored, kept whole") << "123456" << false << "" << "123456" << "123456";
    QTest::newRow("one typed") << "1234" << true << "7" << "1234" << "7???";
    QTest::newRow("emptied") << "1234" << true << "" << "1234" << "????";
}

void TestEditCar::pinPadding()
{
    QFETCH(QString, stored);
    QFETCH(bool, type);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, saved);
    M4TestDB::exec(QStringLiteral("UPDATE cars SET CarPIN='%1' WHERE CarID=1000100").arg(stored));
    TfrmEditCar *dlg = open(false, 1000100);
    auto *edtPIN = control<QLineEdit>(dlg, "edtPIN");
    QCOMPARE(edtPIN->text(), shown);
    if (type) {
        edtPIN->clear();
        // Four extra 9s show the field takes at most four characters: "7" gives "7999".
        QTest::keyClicks(edtPIN, typed + QStringLiteral("9999"));   // at most 4 characters
        QCOMPARE(edtPIN->text(), (typed + QStringLiteral("9999")).left(4));
        // setText then puts in the exact text to save.
        edtPIN->setText(typed);
    }
    pushButton(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(column(QStringLiteral("CarPIN")), saved);
    // PadPIN gives the same form as the save.
    QCOMPARE(PadPIN(type ? typed : stored), saved);
}

// Box b of byte n is bit b-1: box 8 is 128, box 4 is 8, box 7 is 64, box 5 is 16.
void TestEditCar::alarmBits_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QString>("event");
    QTest::newRow("byte 1, bit 0") << 1 << 1 << "1|0|0|0|0" << "IO port 09";
    QTest::newRow("byte 1, bit 7") << 1 << 8 << "128|0|0|0|0" << "IO port 16";
    QTest::newRow("byte 2, bit 7") << 2 << 8 << "0|128|0|0|0" << "IO port 08";
    QTest::newRow("byte 3, bit 3") << 3 << 4 << "0|0|8|0|0" << "Analog #3 out range";
    QTest::newRow("byte 4, bit 6") << 4 << 7 << "0|0|0|64|0" << "Zone in";
    QTest::newRow("byte 5, bit 4") << 5 << 5 << "0|0|0|0|16" << "Wrong night parking";
}

void TestEditCar::alarmBits()
{
    QFETCH(int, byte);
    QFETCH(int, box);
    QFETCH(QString, bytes);
    QFETCH(QString, event);
    TfrmEditCar *dlg = open(true);
    auto *cb = control<QCheckBox>(dlg, QStringLiteral("cbAlarm%1%2").arg(byte).arg(box));
    QCOMPARE(cb->text(), event);
    // In a new vehicle every box starts unchecked, so the click checks it.
    cb->click();
    pushButton(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The five bytes of the new vehicle.
    QCOMPARE(column(QStringLiteral("CONCAT_WS('|', CarAlarm1, CarAlarm2, CarAlarm3, CarAlarm4, CarAlarm5)"), 1000101),
             bytes);
    // The event number of the box names the same bit.
    TCarAlarm alarm{};
    // AlarmEventNumber(byte, bit) is index 8*(byte-1)+bit in AlarmEventNames, e.g. byte 5 bit 4 is
    // 36; SetAlarmEvent sets that bit in the five-byte array.
    SetAlarmEvent(alarm, AlarmEventNumber(byte, box - 1), true);
    QCOMPARE(QStringLiteral("%1|%2|%3|%4|%5").arg(alarm[0]).arg(alarm[1]).arg(alarm[2]).arg(alarm[3]).arg(alarm[4]),
             bytes);
    QCOMPARE(AlarmEventNames().at(AlarmEventNumber(byte, box - 1)), event);

    // Unchecked again on the opened vehicle, the byte is 0 again; the others stay.
    M4TestDB::exec(QStringLiteral("UPDATE cars SET CarAlarm1=255, CarAlarm2=255, CarAlarm3=255, CarAlarm4=255, "
                                  "CarAlarm5=255 WHERE CarID=1000101"));
    // With all bytes 255, checking only box `box` of one byte writes that byte as its single bit
    // and leaves the others at 255: byte 4 box 7 gives "255|255|255|64|255".
    dlg = open(false, 1000101);
    for (int b = 1; b <= 8; ++b)
        control<QCheckBox>(dlg, QStringLiteral("cbAlarm%1%2").arg(byte).arg(b))->setChecked(b == box);
    pushButton(dlg, "btnOk")->click();
    QString again = QStringLiteral("255|255|255|255|255");
    QStringList parts = again.split(QLatin1Char('|'));
    // The single bit of the box, 1 << (box-1).
    parts[byte - 1] = QString::number(1 << (box - 1));
    QCOMPARE(column(QStringLiteral("CONCAT_WS('|', CarAlarm1, CarAlarm2, CarAlarm3, CarAlarm4, CarAlarm5)"), 1000101),
             parts.join(QLatin1Char('|')));
}

void TestEditCar::imeiCheck_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("before");      // run first
    QTest::addColumn<QString>("imei");        // typed; a null text leaves the field alone
    QTest::addColumn<bool>("refused");
    QTest::newRow("new, taken") << true << "" << "356938035643809" << true;
    // 2000005's IMEI is emptied, so a new vehicle with an empty IMEI is refused too.
    QTest::newRow("new, empty taken") << true << "UPDATE cars SET CarIMEI='' WHERE CarID=2000005" << "" << true;
    QTest::newRow("new, free") << true << "" << "999" << false;
    // The SQL literal stores 35"69\x, the same text as typed.
    QTest::newRow("new, quote and backslash taken")
        << true << "UPDATE cars SET CarIMEI='35\"69\\\\x' WHERE CarID=2000005" << "35\"69\\x" << true;
    QTest::newRow("new, quote and backslash free") << true << "" << "35\"69\\x" << false;
    // Keeping the vehicle's own IMEI does not count as taken.
    QTest::newRow("edit, own unchanged") << false << "" << QString() << false;
    QTest::newRow("edit, another's") << false << "" << "111" << true;
    QTest::newRow("edit, empty taken") << false << "UPDATE cars SET CarIMEI='' WHERE CarID=2000005" << "" << true;
}

void TestEditCar::imeiCheck()
{
    QFETCH(bool, isNew);
    QFETCH(QString, before);
    QFETCH(QString, imei);
    QFETCH(bool, refused);
    if (!before.isEmpty())
        M4TestDB::exec(before);
    // The row before the save, compared after a refusal.
    const QString stored = row(1000100);
    TfrmEditCar *dlg = open(isNew, 1000100);
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Novo ime"));
    if (!imei.isNull())
        control<QLineEdit>(dlg, "edtIMEI")->setText(imei);
    pushButton(dlg, "btnOk")->click();
    // A refusal shows one error message, keeps the dialog open and writes nothing; a new vehicle
    // gets no ID.
    if (refused) {
        QCOMPARE(m_prompt.shown.size(), 1);
        QCOMPARE(m_prompt.lastText(), QStringLiteral("U sustavu već postoji uneseni IMEI"));
        QCOMPARE(m_prompt.shown.last().icon, int(IPrompt::Error));
        QVERIFY(dlg->isVisible());
        QCOMPARE(count(QStringLiteral("cars")), QStringLiteral("2"));
        QCOMPARE(count(QStringLiteral("move")), QStringLiteral("1"));
        QCOMPARE(row(1000100), stored);
        QCOMPARE(dlg->carID(), isNew ? 0 : 1000100);
    } else {
        QVERIFY(m_prompt.shown.isEmpty());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(column(QStringLiteral("CarName"), dlg->carID()), QStringLiteral("Novo ime"));
        // A null imei means the stored one stays.
        QCOMPARE(column(QStringLiteral("CarIMEI"), dlg->carID()), imei.isNull() ? "356938035643809" : imei);
    }
}

// CarIMEITaken throws when the read fails instead of reporting the IMEI free; the message starts
// with its prefix and names the table.
void TestEditCar::failedIMEIReadIsAnError()
{
    {
        TTableAway away(QStringLiteral("cars"));
        try {
            CarIMEITaken(M4TestDB::conn(), QStringLiteral("1"), true, 0);
            QFAIL("a failed read passed as no other vehicle");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Provjera IMEI-a nije uspjela: ")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("cars")), qPrintable(e.message()));
        }
    }
    TfrmEditCar *dlg = open(true);
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Novo"));
    {
        // The table is away only while OK is handled.
        TTableAway away(QStringLiteral("cars"));
        pushButton(dlg, "btnOk")->click();
    }
    // The dialog shows the error, stays open and adds no vehicle.
    QCOMPARE(m_prompt.shown.size(), 1);
    QVERIFY2(m_prompt.lastText().startsWith(QStringLiteral("Provjera IMEI-a nije uspjela")),
             qPrintable(m_prompt.lastText()));
    QVERIFY(dlg->isVisible());
    QCOMPARE(count(QStringLiteral("cars")), QStringLiteral("2"));
}

void TestEditCar::failedSaveLeavesNothing_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("refused");     // the event the server refuses: "<time> <event> ON <table>"
    QTest::newRow("new, vehicle row") << true << "BEFORE INSERT ON cars";
    QTest::newRow("new, first position") << true << "BEFORE INSERT ON move";
    QTest::newRow("new, sensor") << true << "BEFORE INSERT ON carsensors";
    QTest::newRow("edit, vehicle row") << false << "BEFORE UPDATE ON cars";
    QTest::newRow("edit, old sensors") << false << "BEFORE DELETE ON carsensors";
    QTest::newRow("edit, new sensors") << false << "BEFORE INSERT ON carsensors";
}

// Each step of a save is refused in turn; the whole save must be undone and the dialog kept as
// typed, then saved once the server takes it.
void TestEditCar::failedSaveLeavesNothing()
{
    QFETCH(bool, isNew);
    QFETCH(QString, refused);
    // The trigger signals for each row of the named event, so that step's statement fails with
    // 'Zapis odbijen'.
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER editcar_refuse %1 FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Zapis odbijen'")
                       .arg(refused));
    const QString stored = row(1000100);
    const QString storedSensors = sensors(1000100);
    TfrmEditCar *dlg = open(isNew, 1000100);
    auto *edtName = control<QLineEdit>(dlg, "edtName");
    edtName->setText(QStringLiteral("Spremi me"));
    control<QLineEdit>(dlg, "edtIMEI")->setText(QStringLiteral("4444"));
    // A sensor is added so the sensor steps run.
    control<QLineEdit>(dlg, "edtSensorName")->setText(QStringLiteral("Novi"));
    pushButton(dlg, "btnAddSensor")->click();
    auto *btnOk = pushButton(dlg, "btnOk");
    btnOk->click();

    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.last().icon, int(IPrompt::Error));
    QVERIFY2(m_prompt.lastText().contains(QStringLiteral("Zapis odbijen")), qPrintable(m_prompt.lastText()));
    // The dialog keeps what was typed; the database has nothing of the attempt.
    QVERIFY(dlg->isVisible());
    QCOMPARE(edtName->text(), QStringLiteral("Spremi me"));
    // New: only the added sensor; edit: the three loaded plus the new one.
    QCOMPARE(control<QTreeWidget>(dlg, "lvSensors")->topLevelItemCount(), isNew ? 1 : 4);
    QCOMPARE(dlg->carID(), isNew ? 0 : 1000100);
    QCOMPARE(count(QStringLiteral("cars")), QStringLiteral("2"));
    QCOMPARE(count(QStringLiteral("move")), QStringLiteral("1"));
    // Counts as init left them: no vehicle, position or sensor row of the attempt remains.
    QCOMPARE(count(QStringLiteral("carsensors")), QStringLiteral("4"));
    QCOMPARE(row(1000100), stored);
    QCOMPARE(sensors(1000100), storedSensors);
    QVERIFY(!M4TestDB::conn()->InTransaction());
    // The refused save left no lock on the ID it would have used.
    QCOMPARE(lockFree(1000101), QStringLiteral("1"));

    // The server takes it now: a second OK writes it once, under the first free ID.
    M4TestDB::exec(QStringLiteral("DROP TRIGGER editcar_refuse"));
    // The same dialog saved again.
    btnOk->click();
    // No further message.
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    const int id = dlg->carID();
    // The failed insert used up no ID: a new vehicle still gets 1000101.
    QCOMPARE(id, isNew ? 1000101 : 1000100);
    QCOMPARE(count(QStringLiteral("cars"), QStringLiteral("CarName='Spremi me'")), QStringLiteral("1"));
    QCOMPARE(count(QStringLiteral("cars")), isNew ? "3" : "2");
    QCOMPARE(count(QStringLiteral("move"), QStringLiteral("CarID=%1").arg(id)), QStringLiteral("1"));
    // "Novi" (T, place 1) sorts by name after "Hladnjak naprijed" and before the place-2 sensor.
    QCOMPARE(sensors(id), isNew ? QStringLiteral("Novi,0,1,T")
                                : QStringLiteral("Gorivo,9,5,A;Hladnjak naprijed,3,1,T;Novi,0,1,T;"
                                                 "Hladnjak straga,4,2,T"));
    QCOMPARE(lockFree(1000101), QStringLiteral("1"));
}

// Another console deletes the vehicle, with its rows, while it is edited here.
void TestEditCar::vehicleDeletedMeanwhileIsNotSaved()
{
    TfrmEditCar *dlg = open(false, 1000100);
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Spremi me"));
    control<QLineEdit>(dlg, "edtSensorName")->setText(QStringLiteral("Novi"));
    pushButton(dlg, "btnAddSensor")->click();
    // Another session deletes the vehicle with all its rows through DeleteCarRows.
    auto other = M4TestDB::newConnection();
    QVERIFY(DeleteCarRows(other.get(), 1000100).Ok);
    pushButton(dlg, "btnOk")->click();

    // Exactly one message.
    QCOMPARE(m_prompt.texts(), QStringList{"Vozilo je u međuvremenu obrisano; ništa nije spremljeno."});
    QCOMPARE(m_prompt.shown.last().icon, int(IPrompt::Error));
    QVERIFY(dlg->isVisible());
    // The save does not make the vehicle again: only 2000005 is left, and the added sensor is not
    // written.
    QCOMPARE(count(QStringLiteral("cars")), QStringLiteral("1"));
    QCOMPARE(count(QStringLiteral("carsensors"), QStringLiteral("CarID=1000100")), QStringLiteral("0"));
    QVERIFY(!M4TestDB::conn()->InTransaction());
}

void TestEditCar::twoSaversOneIMEI_data()
{
    QTest::addColumn<bool>("firstNew");
    QTest::addColumn<QString>("held");    // the first saver's statement the gate holds
    QTest::newRow("two new vehicles") << true << "INSERT";
    QTest::newRow("an edit and a new vehicle") << false << "UPDATE";
}

// The first save is held inside its transaction; the second, of the same IMEI, waits for
// it, then sees its row and refuses.
void TestEditCar::twoSaversOneIMEI()
{
    QFETCH(bool, firstNew);
    QFETCH(QString, held);
    // Builds a saver that takes a connection, reads 1000100 when editing, sets IMEI 777 and
    // reports the outcome as text.
    auto save = [](bool isNew) {
        return [isNew](TZConnection *c) {
            TCarRecord r;
            // An edit saves the record it read; a new vehicle starts from an empty one.
            if (!isNew && ReadCarRecord(c, 1000100, r) != TCarRead::Found)
                return QStringLiteral("not read");
            r.CarName = QStringLiteral("Isti IMEI");
            r.CarIMEI = QStringLiteral("777");
            // No sensor list is passed.
            return SaveCarRecord(c, r, isNew, nullptr, 1000000) == TCarSave::Saved ? QStringLiteral("saved")
                                                                                    : QStringLiteral("IMEI taken");
        };
    };
    // held names the first saver's statement on cars that RaceTwoSaves holds; the second saver, a
    // new vehicle each time, runs while it is held.
    const TSaveRace race = RaceTwoSaves(QStringLiteral("cars"), held, save(firstNew), save(true));
    QCOMPARE(race.first, QStringLiteral("saved"));
    QCOMPARE(race.second, QStringLiteral("IMEI taken"));
    // One row has 777.
    QCOMPARE(count(QStringLiteral("cars"), QStringLiteral("CarIMEI='777'")), QStringLiteral("1"));
    // 3 when the first save added a vehicle, 2 when it edited one.
    QCOMPARE(count(QStringLiteral("cars")), firstNew ? QStringLiteral("3") : QStringLiteral("2"));
}

void TestEditCar::sensorsRewrittenOnlyWhenChanged()
{
    // Every rewrite starts with deleting the vehicle's sensors; the server refuses that.
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER editcar_refuse_delete BEFORE DELETE ON carsensors FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Senzori dirnuti'"));
    // A name change alone saves although the trigger would refuse any sensor delete, so unchanged
    // sensors are not rewritten.
    TfrmEditCar *dlg = open(false, 1000100);
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Bez senzora"));
    pushButton(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(column(QStringLiteral("CarName")), QStringLiteral("Bez senzora"));

    // Adding one rewrites them.
    dlg = open(false, 1000100);
    auto *lvSensors = control<QTreeWidget>(dlg, "lvSensors");
    choose(control<QComboBox>(dlg, "cbSensorType"), QStringLiteral("A"));
    control<QLineEdit>(dlg, "edtSensorName")->setText(QStringLiteral("Ulje \"5W\""));
    control<QSpinBox>(dlg, "edtSensorID")->setValue(255);
    control<QSpinBox>(dlg, "edtSensorPlace")->setValue(15);
    // Type A, ID 255, place 15.
    pushButton(dlg, "btnAddSensor")->click();
    QCOMPARE(sensorItems(lvSensors).last(), QStringLiteral("Ulje \"5W\"|255|15"));
    pushButton(dlg, "btnOk")->click();
    // The rewrite reached the refused delete: one message with the trigger's text.
    QCOMPARE(m_prompt.shown.size(), 1);
    QVERIFY2(m_prompt.lastText().contains(QStringLiteral("Senzori dirnuti")), qPrintable(m_prompt.lastText()));
    M4TestDB::exec(QStringLiteral("DROP TRIGGER editcar_refuse_delete"));
    // The same dialog after the trigger is dropped, still holding the added sensor.
    pushButton(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The A sensor at place 15 sorts after Gorivo at place 5.
    QCOMPARE(sensors(1000100), QStringLiteral("Gorivo,9,5,A;Ulje \"5W\",255,15,A;Hladnjak naprijed,3,1,T;"
                                              "Hladnjak straga,4,2,T"));

    // Deleting one does too; the other vehicle's sensors stay.
    dlg = open(false, 1000100);
    lvSensors = control<QTreeWidget>(dlg, "lvSensors");
    auto *btnDeleteSensor = pushButton(dlg, "btnDeleteSensor");
    // Delete stays disabled until a sensor is current.
    QVERIFY(!btnDeleteSensor->isEnabled());
    // Item 0 is Gorivo, first in the list.
    lvSensors->setCurrentItem(lvSensors->topLevelItem(0));
    QVERIFY(btnDeleteSensor->isEnabled());
    btnDeleteSensor->click();
    QCOMPARE(lvSensors->topLevelItemCount(), 3);
    pushButton(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(sensors(1000100),
             QStringLiteral("Ulje \"5W\",255,15,A;Hladnjak naprijed,3,1,T;Hladnjak straga,4,2,T"));
    // 2000005's sensor survives the rewrite of 1000100's.
    QCOMPARE(sensors(2000005), QStringLiteral("Tuđi,1,1,T"));
}

void TestEditCar::newVehicleSensorsSaved()
{
    TfrmEditCar *dlg = open(true);
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Hladnjača 2"));
    control<QLineEdit>(dlg, "edtSensorName")->setText(QStringLiteral("Naprijed"));
    // The fields are not cleared after an add, so the second sensor keeps ID 12 while its type,
    // name and place change: "Gorivo,12,3,A".
    control<QSpinBox>(dlg, "edtSensorID")->setValue(12);
    pushButton(dlg, "btnAddSensor")->click();
    choose(control<QComboBox>(dlg, "cbSensorType"), QStringLiteral("A"));
    control<QLineEdit>(dlg, "edtSensorName")->setText(QStringLiteral("Gorivo"));
    control<QSpinBox>(dlg, "edtSensorPlace")->setValue(3);
    pushButton(dlg, "btnAddSensor")->click();
    pushButton(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The first keeps the default place 1.
    QCOMPARE(sensors(1000101), QStringLiteral("Gorivo,12,3,A;Naprijed,12,1,T"));
    QCOMPARE(sensors(1000100), QStringLiteral("Gorivo,9,5,A;Hladnjak naprijed,3,1,T;Hladnjak straga,4,2,T"));
}

void TestEditCar::valuesNoListShowsAreKept_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<bool>("admin");
    // Group 99 has no row.
    QTest::newRow("group gone") << "CarGroupID" << "99" << "edtGroup" << true;
    // The user sees only group 22, so 21 is not listed.
    QTest::newRow("group hidden from the user") << "CarGroupID" << "21" << "edtGroup" << false;
    QTest::newRow("type gone") << "CarTypeID" << "88" << "edtCarType" << true;
    // 70 lies beyond icons 0 to 53.
    QTest::newRow("icon beyond the list") << "CarIconID" << "70" << "edtType" << true;
    // 7 is not one of the two versions.
    QTest::newRow("unknown device version") << "CarDeviceVersion" << "7" << "cbDeviceVersion" << true;
}

void TestEditCar::valuesNoListShowsAreKept()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, combo);
    QFETCH(bool, admin);
    // A non-administrator sees only the groups in CarGroups.
    m_context->user().IsAdmin = admin;
    m_context->user().CarGroups = {22};
    M4TestDB::exec(QStringLiteral("UPDATE cars SET %1=%2 WHERE CarID=1000100").arg(column, value));
    TfrmEditCar *dlg = make(false, 1000100);
    // Type handlers are set so edit and delete could be enabled; the checks show they stay off for
    // a type no item shows.
    dlg->setTypeEditorHandler([](QWidget *, int) { return true; });
    dlg->setDeleteTypeHandler([](QWidget *, int, const QString &) { return true; });
    dlg->show();
    auto *list = control<QComboBox>(dlg, combo);
    // No item matches, so none is chosen.
    QCOMPARE(list->currentIndex(), -1);
    if (!admin)
        QCOMPARE(comboItems(list), QStringList({"Negrupirano=0", "Dostavna=22"}));
    // A type no item shows cannot be edited or deleted.
    QVERIFY(!pushButton(dlg, "btnEditType")->isEnabled() || combo != QLatin1String("edtCarType"));
    // Like the edit check above, this binds only when the combo is the type list.
    QVERIFY(!pushButton(dlg, "btnDeleteType")->isEnabled() || combo != QLatin1String("edtCarType"));
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Preimenovano"));
    pushButton(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // ::column names the helper hidden here by the local string; the stored value survives the
    // save.
    QCOMPARE(::column(column), value);
    QCOMPARE(::column(QStringLiteral("CarName")), QStringLiteral("Preimenovano"));
}

void TestEditCar::failedReadDisablesOk_data()
{
    QTest::addColumn<bool>("tableAway");
    QTest::addColumn<QString>("shown");
    // The read throws; the text starts with this prefix and names the table.
    QTest::newRow("read fails") << true << "Vozilo nije učitano: ";
    // The row was deleted, so the read finds nothing.
    QTest::newRow("vehicle gone") << false << "Vozilo 1000100 ne postoji.";
}

void TestEditCar::failedReadDisablesOk()
{
    QFETCH(bool, tableAway);
    QFETCH(QString, shown);
    const QString stored = row(1000100);
    TfrmEditCar *dlg = nullptr;
    // The table is away only while the dialog opens and reads.
    if (tableAway) {
        TTableAway away(QStringLiteral("cars"));
        dlg = open(false, 1000100);
    } else {
        M4TestDB::exec(QStringLiteral("DELETE FROM cars WHERE CarID=1000100"));
        dlg = open(false, 1000100);
    }
    auto *lbStatus = control<QLabel>(dlg, "lbStatus");
    QVERIFY(!lbStatus->isHidden());
    QVERIFY2(lbStatus->text().startsWith(shown), qPrintable(lbStatus->text()));
    if (tableAway)
        QVERIFY2(lbStatus->text().contains(QStringLiteral("cars")), qPrintable(lbStatus->text()));
    // The status shows in red.
    const QColor text = lbStatus->palette().color(QPalette::WindowText);
    QVERIFY(text.red() > 150 && text.green() < 60 && text.blue() < 60);
    auto *btnOk = pushButton(dlg, "btnOk");
    QVERIFY(!btnOk->isEnabled());
    // The table is back: still nothing may be written over the row, or make it again.
    QTest::keyClick(dlg, Qt::Key_Return);
    // Enter and a click on the disabled OK do nothing: no message, no save.
    btnOk->click();
    QVERIFY(dlg->isVisible());
    QVERIFY(m_prompt.shown.isEmpty());
    // The row stays unchanged, or stays absent with one vehicle counted, so it is not made again.
    QCOMPARE(row(1000100), tableAway ? stored : QString());
    QCOMPARE(count(QStringLiteral("cars")), tableAway ? "2" : "1");
    QCOMPARE(sensors(1000100), QStringLiteral("Gorivo,9,5,A;Hladnjak naprijed,3,1,T;Hladnjak straga,4,2,T"));
    // Cancel still closes the dialog.
    pushButton(dlg, "btnCancel")->click();
    QVERIFY(!dlg->isVisible());
}

void TestEditCar::failedSensorReadLeavesSensorsAlone()
{
    TfrmEditCar *dlg = nullptr;
    {
        // Away only while the dialog opens and reads its sensors.
        TTableAway away(QStringLiteral("carsensors"));
        dlg = open(false, 1000100);
    }
    auto *lbStatus = control<QLabel>(dlg, "lbStatus");
    QVERIFY(!lbStatus->isHidden());
    QVERIFY2(lbStatus->text().startsWith(QStringLiteral("Senzori nisu učitani: ")), qPrintable(lbStatus->text()));
    // The failed read leaves the list empty.
    QCOMPARE(control<QTreeWidget>(dlg, "lvSensors")->topLevelItemCount(), 0);
    // The list is not what is stored, so it cannot be changed; the vehicle can be saved.
    QVERIFY(!pushButton(dlg, "btnAddSensor")->isEnabled());
    // Nothing marks a sensor current, so delete stays disabled too.
    QVERIFY(!pushButton(dlg, "btnDeleteSensor")->isEnabled());
    QVERIFY(pushButton(dlg, "btnOk")->isEnabled());
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Samo ime"));
    pushButton(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(column(QStringLiteral("CarName")), QStringLiteral("Samo ime"));
    // The saved name does not bring a rewrite of the stored sensors with the empty list.
    QCOMPARE(sensors(1000100), QStringLiteral("Gorivo,9,5,A;Hladnjak naprijed,3,1,T;Hladnjak straga,4,2,T"));
}

void TestEditCar::handlersEnableButtons_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("handlers");    // g groups, t type editor, d delete type
    QTest::addColumn<int>("type");            // the vehicle's type
    QTest::addColumn<QString>("enabled");     // of btnGroups, btnAddType, btnEditType, btnDeleteType, edtCarType,
                                              // the mobile page and the sensors page
    QTest::newRow("none, administrator") << true << "" << 7 << "0000111";
    // With no handlers the four buttons are off while the type list and pages stay on ("0000111");
    // with all three every control is on.
    QTest::newRow("all, administrator") << true << "gtd" << 7 << "1111111";
    // Type 0 turns edit and delete off: "1100111".
    QTest::newRow("all, administrator, no type") << true << "gtd" << 0 << "1100111";
    // For a non-administrator only the groups button is on.
    QTest::newRow("all, not administrator") << false << "gtd" << 7 << "1000000";
    QTest::newRow("groups only") << true << "g" << 7 << "1000111";
    QTest::newRow("type editor only") << true << "t" << 7 << "0110111";
    QTest::newRow("delete only") << true << "d" << 7 << "0001111";
}

void TestEditCar::handlersEnableButtons()
{
    QFETCH(bool, admin);
    QFETCH(QString, handlers);
    QFETCH(int, type);
    QFETCH(QString, enabled);
    m_context->user().IsAdmin = admin;
    M4TestDB::exec(QStringLiteral("UPDATE cars SET CarTypeID=%1 WHERE CarID=1000100").arg(type));
    TfrmEditCar *dlg = make(false, 1000100);
    // Each letter sets one handler; those set here return false.
    if (handlers.contains(QLatin1Char('g')))
        dlg->setEditGroupsHandler([](QWidget *) { return false; });
    if (handlers.contains(QLatin1Char('t')))
        dlg->setTypeEditorHandler([](QWidget *, int) { return false; });
    if (handlers.contains(QLatin1Char('d')))
        dlg->setDeleteTypeHandler([](QWidget *, int, const QString &) { return false; });
    dlg->show();
    // Same order as the characters of enabled.
    const QList<QWidget *> controls = {pushButton(dlg, "btnGroups"),         pushButton(dlg, "btnAddType"),
                                       pushButton(dlg, "btnEditType"),       pushButton(dlg, "btnDeleteType"),
                                       control<QWidget>(dlg, "edtCarType"), control<QWidget>(dlg, "tsMobile"),
                                       control<QWidget>(dlg, "tsSensors")};
    auto states = [&] {
        QString s;
        for (QWidget *w : controls)
            s += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    QCOMPARE(states(), enabled);
    // Only administrators may change the IMEI and add sensors.
    QCOMPARE(control<QWidget>(dlg, "edtIMEI")->isEnabled(), admin);
    QCOMPARE(control<QWidget>(dlg, "btnAddSensor")->isEnabled(), admin);
    // Edit and delete follow the chosen type.
    auto *edtCarType = control<QComboBox>(dlg, "edtCarType");
    // The no-type item turns edit and delete off.
    choose(edtCarType, 0);
    QCOMPARE(states().mid(2, 2), QStringLiteral("00"));
    choose(edtCarType, 8);
    // Type 8 turns each back on only for an administrator with its handler.
    QCOMPARE(states().mid(2, 2), QString(QChar(admin && handlers.contains(QLatin1Char('t')) ? '1' : '0'))
                                     + QChar(admin && handlers.contains(QLatin1Char('d')) ? '1' : '0'));
}

void TestEditCar::handlersRefreshLists()
{
    TfrmEditCar *dlg = make(false, 1000100);
    // Each handler call, with a parent check or the type ID.
    QList<QPair<QString, int>> calls;
    bool groupsOk = true;
    // Inserts group 23 and returns groupsOk; the list is refilled only on true.
    dlg->setEditGroupsHandler([&](QWidget *parent) {
        calls.append({QStringLiteral("groups"), parent == dlg ? 1 : 0});
        M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups SET DBGroupID=23, DBType='C', DBGroupName='Autobusi'"));
        return groupsOk;
    });
    // Called with 0 to add and with the chosen type's ID to edit; returns true when given the
    // dialog as parent.
    dlg->setTypeEditorHandler([&](QWidget *parent, int typeID) {
        calls.append({QStringLiteral("type"), typeID});
        if (typeID == 0)
            M4TestDB::exec(QStringLiteral("INSERT INTO cartypes SET CarTypeID=9, CarTypeName='Autobus'"));
        else
            M4TestDB::exec(QStringLiteral("UPDATE cartypes SET CarTypeName='MAN TGS' WHERE CarTypeID=%1").arg(typeID));
        return parent == dlg;
    });
    // Throws for type 8, as a refusing server would; deletes the type otherwise.
    dlg->setDeleteTypeHandler([&](QWidget *, int typeID, const QString &) {
        calls.append({QStringLiteral("delete"), typeID});
        if (typeID == 8)
            throw EDatabaseError(QStringLiteral("Tip se koristi"));
        M4TestDB::exec(QStringLiteral("DELETE FROM cartypes WHERE CarTypeID=%1").arg(typeID));
        return true;
    });
    dlg->show();
    auto *edtGroup = control<QComboBox>(dlg, "edtGroup");
    auto *edtCarType = control<QComboBox>(dlg, "edtCarType");

    // A cancelled group editor leaves the list as it was; OK refills it and keeps the choice.
    groupsOk = false;
    // On false the list stays as it was although group 23 now exists.
    pushButton(dlg, "btnGroups")->click();
    QCOMPARE(comboItems(edtGroup), QStringList({"Negrupirano=0", "Dostavna=22", "Kamioni=21"}));
    // Removed so the second call can insert it again.
    M4TestDB::exec(QStringLiteral("DELETE FROM dbgroups WHERE DBGroupID=23"));
    groupsOk = true;
    pushButton(dlg, "btnGroups")->click();
    QCOMPARE(comboItems(edtGroup), QStringList({"Negrupirano=0", "Autobusi=23", "Dostavna=22", "Kamioni=21"}));
    // The refill keeps group 21 chosen.
    QCOMPARE(edtGroup->currentText(), QStringLiteral("Kamioni"));

    // Add refills the list with Autobus=9 and keeps type 7 chosen.
    pushButton(dlg, "btnAddType")->click();
    QCOMPARE(comboItems(edtCarType), QStringList({"Nema tipa=0", "Autobus=9", "Iveco Daily=8", "MAN TGX=7"}));
    QCOMPARE(edtCarType->currentText(), QStringLiteral("MAN TGX"));
    // Edit passes type 7, and the list shows its new name.
    pushButton(dlg, "btnEditType")->click();
    QCOMPARE(edtCarType->currentText(), QStringLiteral("MAN TGS"));

    // A delete the server refuses is shown; a done one leaves "Nema tipa" chosen.
    choose(edtCarType, 8);
    pushButton(dlg, "btnDeleteType")->click();
    QCOMPARE(m_prompt.lastText(), QStringLiteral("Tip se koristi"));
    // The thrown message is shown, and the choice kept.
    QCOMPARE(edtCarType->currentText(), QStringLiteral("Iveco Daily"));
    choose(edtCarType, 7);
    // The deleted type leaves the list, the no-type item 0 is chosen, and edit is disabled.
    pushButton(dlg, "btnDeleteType")->click();
    QCOMPARE(comboItems(edtCarType), QStringList({"Nema tipa=0", "Autobus=9", "Iveco Daily=8"}));
    QCOMPARE(edtCarType->currentData().toInt(), 0);
    QVERIFY(!pushButton(dlg, "btnEditType")->isEnabled());

    // Both group calls got the dialog as parent; the type calls got 0, then 7, then 8 and 7.
    QCOMPARE(calls, (QList<QPair<QString, int>>{{"groups", 1}, {"groups", 1}, {"type", 0}, {"type", 7},
                                                {"delete", 8}, {"delete", 7}}));
    pushButton(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // Group 21 is kept and type 0 saved after type 7 was deleted.
    QCOMPARE(column(QStringLiteral("CONCAT(CarGroupID, '/', CarTypeID)")), QStringLiteral("21/0"));
}

void TestEditCar::colourPicker()
{
    TfrmEditCar *dlg = open(false, 1000100);
    auto *edtColor = control<QPushButton>(dlg, "edtColor");
    QColor offered;
    // Queues a handler that waits for the colour dialog, notes the colour it opened with, sets c
    // and accepts or rejects; then clicks the colour button, which opens that dialog.
    auto pick = [&](const QColor &c, bool ok) {
        QTimer::singleShot(0, dlg, [&offered, c, ok] {
            // QTRY_VERIFY handles events until the dialog is the active modal widget.
            QTRY_VERIFY(qobject_cast<QColorDialog *>(QApplication::activeModalWidget()));
            auto *picker = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            offered = picker->currentColor();
            picker->setCurrentColor(c);
            ok ? picker->accept() : picker->reject();
        });
        edtColor->click();
    };
    pick(QColor(1, 2, 3), false);
    // The picker opens with the stored colour.
    QCOMPARE(offered, QColor(0xFF, 0x99, 0x33));
    // Rejecting keeps the colour.
    QCOMPARE(edtColor->toolTip(), QStringLiteral("#FF9933"));
    pick(QColor(1, 2, 3), true);
    QCOMPARE(edtColor->toolTip(), QStringLiteral("#010203"));
    pushButton(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // Red goes in the low byte: #010203 is stored as 0x030201, that is 197121.
    QCOMPARE(column(QStringLiteral("CarColor")), QString::number(0x030201));
}

void TestEditCar::enterMovesToTheNextControl()
{
    TfrmEditCar *dlg = make(true);
    QList<QUrl> opened;
    // The opener records each URL it gets.
    dlg->setLinkOpener([&](const QUrl &url) { opened << url; });
    dlg->show();
    // Key clicks reach the focus widget only while the window is active.
    QApplication::setActiveWindow(dlg);
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    QTRY_COMPARE(QApplication::focusWidget(), control<QWidget>(dlg, "edtName"));
    // "Groups..." has no handler and is passed over, and so are the page tabs.
    auto walk = [&](const QStringList &expected) {
        for (const QString &name : expected) {
            // Return moves focus to the next control.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        }
    };
    walk({"edtGroup", "edtColor", "edtType", "edtDescription"});
    // The mobile page; focus is set by hand since the tabs are passed over.
    control<QTabWidget>(dlg, "pcCar")->setCurrentIndex(1);
    control<QWidget>(dlg, "edtDataPhone")->setFocus();
    // The walk ends on OK without accepting; the dialog stays open.
    walk({"edtVoicePhone", "edtIMEI", "edtButton", "edtCarSpend", "edtMCC", "edtMNC", "cbDeviceVersion", "edtPIN",
          "cbPIN", "cbScheduled", "cbAUX", "cbActive", "btnOk"});
    QVERIFY(dlg->isVisible());

    // Ctrl+Enter in the link field opens the link; Enter moves on.
    control<QTabWidget>(dlg, "pcCar")->setCurrentIndex(0);
    auto *edtLink = control<QLineEdit>(dlg, "edtLink");
    edtLink->setFocus();
    edtLink->setText(QStringLiteral("example.com/vozilo?id=5"));
    QTest::keyClick(edtLink, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://example.com/vozilo?id=5"))});
    QCOMPARE(QApplication::focusWidget(), edtLink);
    edtLink->clear();
    // An empty link opens nothing.
    QTest::keyClick(edtLink, Qt::Key_Enter, Qt::ControlModifier);
    QCOMPARE(opened.size(), 1);
    // Plain Return leaves the field.
    QTest::keyClick(edtLink, Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != edtLink);
    QVERIFY(dlg->isVisible());
    // No save happened.
    QCOMPARE(count(QStringLiteral("cars")), QStringLiteral("2"));
}

void TestEditCar::iconPictures()
{
    // Resource names are numbered from 1 with three digits.
    QCOMPARE(CarIconResourceName(1), QStringLiteral("IDC_Car001"));
    QCOMPARE(CarIconResourceName(54), QStringLiteral("IDC_Car054"));
    // Map icons exist for 1 to 54; 0 and 55 give null.
    QVERIFY(CarMapIcon(0).isNull());
    QVERIFY(CarMapIcon(55).isNull());
    QList<QImage> pictures;
    for (int v = 0; v < CarIconCount; ++v) {
        // CarMapIcon counts from 1 while CarIconPicture and CarIconDescription count from 0, so
        // v+1 and v name the same icon.
        const QImage map = CarMapIcon(v + 1);
        QCOMPARE(map.size(), QSize(32, 32));
        // The map icon's corner is transparent.
        QCOMPARE(qAlpha(map.pixel(0, 0)), 0);
        const QImage picture = CarIconPicture(v).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(picture.size(), QSize(32, 32));
        // The picture's corner is white, the background it is drawn on.
        QCOMPARE(QColor(picture.pixel(0, 0)), QColor(Qt::white));
        // The vehicle drawn on the white is the map icon.
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                drawn += qAlpha(map.pixel(x, y)) > 0 ? 1 : 0;
        // More than 150 of the 1024 map pixels are drawn.
        QVERIFY2(drawn > 150, qPrintable(QString::number(v)));
        // No two pictures are the same.
        QVERIFY2(!pictures.contains(picture), qPrintable(QStringLiteral("icon %1 repeats another").arg(v + 1)));
        pictures << picture;
        QVERIFY(!CarIconDescription(v).isEmpty());
    }
    QVERIFY(!SensorTypeIcon(QStringLiteral("T")).isNull());
    QVERIFY(!SensorTypeIcon(QStringLiteral("A")).isNull());
    // Only types T and A have an icon.
    QVERIFY(SensorTypeIcon(QStringLiteral("X")).isNull());
}

QTEST_MAIN(TestEditCar)
#include "tst_editcar.moc"
