// The dialog that writes a registration by hand: its controls, the choices and what is
// preselected, the date buttons, the row it writes, and what it refuses to write.
#include "drivers/vsk45EditDriverEvent.h"
#include "login/omxcUser.h"
#include "m4testdb.h"
#include "platform/imagecombo.h"
#include "platform/prompt.h"

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Drives the manual registration dialog against a test database that init refills before each test
// with three vehicles and four drivers, and with the current user reset to an administrator. Every
// test builds the dialog through open, which sets the connection, the optional vehicle and key,
// and the user before Activate and show, so the lists are loaded with those settings in place.
// Controls are looked up by object name with control. comboItems flattens a combo into text=value
// pairs, and rows reads the whole button table as one sorted string, so a written row can be
// compared exactly. cleanup destroys the dialog and drops the refusing trigger before the next
// test.
template <class T>
T *control(const QWidget *w, const char *name)
{
    // findChild searches recursively by object name. A missing name ends the whole run with qFatal
    // instead of returning null, so a renamed control is reported at once.
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    // Each entry joins the shown text and the item data as a string, for example "ZG 1-AB=1", so
    // one comparison checks both the sort order and the value kept behind each item, including the
    // full digits of large keys.
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
    return items;
}

QString rows()
{
    // Rows are ordered by vehicle and then by time, and each row reads "car time key login" with a
    // T between date and time, for example "1 2024-05-10T08:30:15 4611686018427387905 Y". The
    // refusal tests expect an empty result when nothing was written.
    return M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(' ', CarID, DATE_FORMAT(ButtonTime, "
                                          "'%Y-%m-%dT%T'), Button, ButtonLogin) ORDER BY CarID, ButtonTime) FROM button"));
}

} // namespace

class TestEditDriverEvent : public QObject {
    Q_OBJECT
private slots:
    // The scripted prompt is installed for the whole run, so messages the dialog raises are
    // recorded in m_prompt.shown where tests can check their text and icon.
    void initTestCase() { SetPrompt(&m_prompt); }
    // Removed again before the test object, and with it m_prompt, goes away.
    void cleanupTestCase() { SetPrompt(nullptr); }
    void init();
    void cleanup()
    {
        // Destroying the dialog here means each test starts with a fresh one from open. IF EXISTS
        // keeps the drop quiet for tests that never made the trigger, or that already dropped it
        // as failedWriteKeepsTheDialog does.
        m_dlg.reset();
        ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS button_refuse"));
    }

    void controls();
    void preselection_data();
    void preselection();
    void notAnAdministrator();
    void dateButtons();
    void okWritesTheRow_data();
    void okWritesTheRow();
    void refusesEmptyValues_data();
    void refusesEmptyValues();
    void failedWriteKeepsTheDialog();
    void failedChoicesAreShown();

private:
    TfrmEditDriverEvent *open(int carID = 0, const QString &button = QString());
    TScriptedPrompt m_prompt;
    TOMXUser m_user;
    std::unique_ptr<TfrmEditDriverEvent> m_dlg;
};

void TestEditDriverEvent::init()
{
    // Both the prompt and the user are replaced by fresh values, so recorded messages and group
    // limits from an earlier test do not carry over.
    m_prompt = TScriptedPrompt();
    m_user = TOMXUser();
    m_user.IsAdmin = true;
    M4TestDB::reset();
    // Vehicle groups 21, 0 and 23 give notAnAdministrator subsets to pick from. Sorting by name
    // puts id 3 first, so name order differs from id order.
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName, CarGroupID) VALUES (1, 'ZG 1-AB', 21), "
                                  "(2, 'ST 2-CD', 0), (3, 'RI 3-EF', 23)"));
    // The keys include two neighbouring large values, a negative one and 0. The driver with key 0
    // is expected to be left out of the driver list, as controls checks.
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers (DriverID, DriverName, Button, DriverGroupID) VALUES "
                                  "(1000010, 'Ana', 4611686018427387904, 20), (1000011, 'Bruno', 4611686018427387905, 0), "
                                  "(1000012, 'Cvijeta', -12, 22), (1000014, 'Bez ključa', 0, 0)"));
}

TfrmEditDriverEvent *TestEditDriverEvent::open(int carID, const QString &button)
{
    // Replacing m_dlg destroys any dialog the test opened before.
    m_dlg = std::make_unique<TfrmEditDriverEvent>();
    m_dlg->setConnection(M4TestDB::conn());
    // A vehicle of 0 and an empty key mean not given. The setters are then skipped, so the
    // dialog's own defaults are what gets tested.
    if (carID != 0)
        m_dlg->setCarID(carID);
    if (!button.isEmpty())
        m_dlg->setButton(button);
    // The user is set before Activate, because notAnAdministrator expects the lists to be filtered
    // by that user's groups.
    m_dlg->setUser(&m_user);
    m_dlg->Activate();
    m_dlg->show();
    return m_dlg.get();
}

void TestEditDriverEvent::controls()
{
    // One second of slack on either side of open lets the check accept the moment the dialog was
    // made without depending on exact timing.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    TfrmEditDriverEvent *dlg = open();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Add driver's event"));
    // Pairs of object name and expected accessible name. Each control is fetched as a plain
    // QWidget, because only accessibleName is compared.
    const QList<QPair<const char *, QString>> named = {
        {"edtDate", "Event datum"}, {"btnClear", "Clear"}, {"btnNow", "Now"},       {"btnToday", "Today"},
        {"edtVehicle", "Vehicle"},  {"edtDriver", "Driver"}, {"rbLogin", "Login"}, {"rbLogout", "Logout"},
        {"btnOk", "Ok"},            {"btnCancel", "Cancel"}};
    for (const auto &n : named)
        QCOMPARE(control<QWidget>(dlg, n.first)->accessibleName(), n.second);
    QCOMPARE(control<QGroupBox>(dlg, "rgLogin")->title(), QStringLiteral(" Login/Logout "));
    // Login is the preselected choice.
    QVERIFY(control<QRadioButton>(dlg, "rbLogin")->isChecked());
    // Set to the present moment when made.
    const QDateTime shown = control<QDateTimeEdit>(dlg, "edtDate")->dateTime();
    QVERIFY(shown >= before && shown <= after);
    // Vehicles by name; drivers with a key, by name, valued by the key as stored.
    QCOMPARE(comboItems(control<TImageComboBox>(dlg, "edtVehicle")), QStringList({"RI 3-EF=3", "ST 2-CD=2", "ZG 1-AB=1"}));
    QCOMPARE(comboItems(control<TImageComboBox>(dlg, "edtDriver")),
             QStringList({"Ana=4611686018427387904", "Bruno=4611686018427387905", "Cvijeta=-12"}));
    // The status label stays hidden when both lists load. failedChoicesAreShown covers the failing
    // case.
    QVERIFY(control<QLabel>(dlg, "lbStatus")->isHidden());
}

void TestEditDriverEvent::preselection_data()
{
    QTest::addColumn<int>("carID");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<QString>("driver");
    // With neither vehicle nor key given, the first item of each sorted list is chosen.
    QTest::newRow("none: the first ones") << 0 << "" << "RI 3-EF" << "Ana";
    QTest::newRow("both") << 1 << "4611686018427387905" << "ZG 1-AB" << "Bruno";
    // A key one past Bruno's matches nobody, so the driver falls back to the first item while
    // vehicle 2 is still found.
    QTest::newRow("neighbour key is not the key") << 2 << "4611686018427387906" << "ST 2-CD" << "Ana";
    // Vehicle 9 is not in cars and key 99 belongs to no driver, so both fall back to their first
    // item.
    QTest::newRow("vehicle gone, key of no driver") << 9 << "99" << "RI 3-EF" << "Ana";
    // A negative key is matched too, which selects Cvijeta.
    QTest::newRow("negative key") << 0 << "-12" << "RI 3-EF" << "Cvijeta";
}

void TestEditDriverEvent::preselection()
{
    QFETCH(int, carID);
    QFETCH(QString, button);
    QFETCH(QString, vehicle);
    QFETCH(QString, driver);
    TfrmEditDriverEvent *dlg = open(carID, button);
    QCOMPARE(control<TImageComboBox>(dlg, "edtVehicle")->currentText(), vehicle);
    QCOMPARE(control<TImageComboBox>(dlg, "edtDriver")->currentText(), driver);
}

void TestEditDriverEvent::notAnAdministrator()
{
    // A non-administrator sees the vehicles of group 21 plus those of group 0, and the drivers of
    // group 22 plus those of group 0. That gives ZG 1-AB and ST 2-CD, and Cvijeta and Bruno, as
    // expected below. The keyless driver is still left out.
    m_user.IsAdmin = false;
    m_user.CarGroups = {21};
    m_user.DriverGroups = {22};
    TfrmEditDriverEvent *dlg = open();
    QCOMPARE(comboItems(control<TImageComboBox>(dlg, "edtVehicle")), QStringList({"ST 2-CD=2", "ZG 1-AB=1"}));
    QCOMPARE(comboItems(control<TImageComboBox>(dlg, "edtDriver")),
             QStringList({"Bruno=4611686018427387905", "Cvijeta=-12"}));
}

void TestEditDriverEvent::dateButtons()
{
    TfrmEditDriverEvent *dlg = open();
    auto *edtDate = control<QDateTimeEdit>(dlg, "edtDate");
    // Clear empties the editor. Trimming the shown text allows for padding around an empty value.
    control<QPushButton>(dlg, "btnClear")->click();
    QCOMPARE(edtDate->text().trimmed(), QString());
    control<QPushButton>(dlg, "btnToday")->click();
    // Today sets midnight of the current date.
    QCOMPARE(edtDate->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    // An earlier value is set first, so Now must really move the date.
    edtDate->setDateTime(QDateTime(QDate(2020, 1, 1), QTime(5, 0)));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    control<QPushButton>(dlg, "btnNow")->click();
    QVERIFY(edtDate->dateTime() >= before && edtDate->dateTime() <= QDateTime::currentDateTime().addSecs(1));
    // Now drops milliseconds, so the time holds whole seconds only.
    QCOMPARE(edtDate->dateTime().time().msec(), 0);
}

void TestEditDriverEvent::okWritesTheRow_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<bool>("logout");
    QTest::addColumn<QString>("row");
    // A login writes ButtonLogin Y and a logout writes N. The midnight case checks that a time of
    // 00:00 is still written in full.
    QTest::newRow("login") << QDateTime(QDate(2024, 5, 10), QTime(8, 30, 15)) << false
                           << "1 2024-05-10T08:30:15 4611686018427387905 Y";
    QTest::newRow("logout at midnight") << QDateTime(QDate(2024, 5, 10), QTime(0, 0)) << true
                                        << "1 2024-05-10T00:00:00 4611686018427387905 N";
}

void TestEditDriverEvent::okWritesTheRow()
{
    QFETCH(QDateTime, time);
    QFETCH(bool, logout);
    QFETCH(QString, row);
    // A second log-in without a log-out is taken.
    M4TestDB::exec(QStringLiteral("INSERT INTO button VALUES (1, '2024-05-01', 4611686018427387905, 'Y')"));
    TfrmEditDriverEvent *dlg = open(1, QStringLiteral("4611686018427387905"));
    control<QDateTimeEdit>(dlg, "edtDate")->setDateTime(time);
    // Both radio buttons sit in one group, so checking one unchecks the other.
    control<QRadioButton>(dlg, logout ? "rbLogout" : "rbLogin")->setChecked(true);
    control<QPushButton>(dlg, "btnOk")->click();
    // A successful write closes the dialog as accepted without showing any message.
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(rows(), "1 2024-05-01T00:00:00 4611686018427387905 Y," + row);
}

void TestEditDriverEvent::refusesEmptyValues_data()
{
    QTest::addColumn<QString>("empty");
    QTest::addColumn<QString>("message");
    QTest::newRow("date") << "date" << "Unesite vrijeme događaja";
    QTest::newRow("vehicle") << "vehicle" << "Odaberite vozilo";
    QTest::newRow("driver") << "driver" << "Odaberite vozača";
    QTest::newRow("no vehicles at all") << "cars" << "Odaberite vozilo";
    QTest::newRow("no drivers at all") << "drivers" << "Odaberite vozača";
}

void TestEditDriverEvent::refusesEmptyValues()
{
    QFETCH(QString, empty);
    QFETCH(QString, message);
    // The table variants empty a whole list before open, so the dialog has nothing to select. The
    // other variants change one control after open.
    if (empty == QLatin1String("cars") || empty == QLatin1String("drivers"))
        M4TestDB::exec(QStringLiteral("DELETE FROM %1").arg(empty));
    TfrmEditDriverEvent *dlg = open();
    if (empty == QLatin1String("date"))
        control<QPushButton>(dlg, "btnClear")->click();
    else if (empty == QLatin1String("vehicle"))
        control<TImageComboBox>(dlg, "edtVehicle")->setCurrentIndex(-1);
    else if (empty == QLatin1String("driver"))
        control<TImageComboBox>(dlg, "edtDriver")->setValue(QVariant());
    control<QPushButton>(dlg, "btnOk")->click();
    // Exactly one message is shown and it is an error. The dialog stays open and no row is
    // written.
    QCOMPARE(m_prompt.texts(), QStringList{message});
    QCOMPARE(m_prompt.shown.first().icon, int(IPrompt::Error));
    QVERIFY(dlg->isVisible());
    QCOMPARE(rows(), QString());
}

void TestEditDriverEvent::failedWriteKeepsTheDialog()
{
    // The trigger makes every insert into button fail with the given MESSAGE_TEXT. The dialog is
    // expected to show that text unchanged.
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER button_refuse BEFORE INSERT ON button FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Prijava odbijena'"));
    // Vehicle 2 is preselected and every other field keeps its default.
    TfrmEditDriverEvent *dlg = open(2);
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(m_prompt.texts(), QStringList{"Prijava odbijena"});
    QVERIFY(dlg->isVisible());
    // The choices survive the failure, so the same click can be retried.
    QCOMPARE(control<TImageComboBox>(dlg, "edtVehicle")->currentText(), QStringLiteral("ST 2-CD"));
    // Once the trigger is gone, the same values are written and the dialog closes as accepted.
    ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER button_refuse"));
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // Only the vehicle of the written row is checked.
    QVERIFY(rows().startsWith(QStringLiteral("2 ")));
}

void TestEditDriverEvent::failedChoicesAreShown()
{
    TfrmEditDriverEvent *dlg = nullptr;
    {
        // The dialog is opened inside this block, so the driver list is read while TTableAway is
        // in scope. The checks after the block expect that read to have failed.
        TTableAway away(QStringLiteral("drivers"));
        dlg = open();
    }
    auto *status = control<QLabel>(dlg, "lbStatus");
    QVERIFY(!status->isHidden());
    // The label starts with a fixed prefix followed by the reason. The full text is printed if the
    // check fails.
    QVERIFY2(status->text().startsWith(QStringLiteral("Vozači nisu učitani: ")), qPrintable(status->text()));
    QCOMPARE(control<TImageComboBox>(dlg, "edtDriver")->count(), 0);
    // With an empty driver list, Ok refuses with the same message as an empty choice and writes
    // nothing.
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(m_prompt.texts(), QStringList{"Odaberite vozača"});
    QCOMPARE(rows(), QString());
}

QTEST_MAIN(TestEditDriverEvent)
#include "tst_editdriverevent.moc"
