// The driver editor: what it shows in both modes, the rows OK writes, the key refusals,
// the photograph (load, clear, bytes that are no picture), reads and writes that fail,
// "Groups...", the group choice of a user who is no administrator, and the Enter key.
#include "console/omxcConsoleContext.h"
#include "drivers/vsk45EditDriver.h"
#include "m4testdb.h"
#include "mapstore/omxcDBObjects.h"
#include "platform/imagecombo.h"
#include "platform/prompt.h"
#include "users/vsk45GroupEdit.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns one whole drivers row as a '|'-joined string, so a single compare checks every column at
// once. The image comes last, as upper-case hex, and tests compare it with toHex().toUpper() of
// the stored bytes. When no row matches, the result is compared with an empty string.
QString row(int driverID)
{
    return M4TestDB::value(QStringLiteral("SELECT CONCAT_WS('|', DriverID, DriverName, DriverDesc, DriverGroupID, "
                                          "Button, AUXCode, DriverPIN, DriverActive, WorkPlaceID, DriverChanged, "
                                          "HEX(DriverImage)) FROM drivers WHERE DriverID=%1")
                               .arg(driverID));
}

// Reads the raw DriverImage bytes, so a test can check that a save wrote back exactly what was
// there before.
QByteArray photoBytes(int driverID)
{
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = QStringLiteral("SELECT DriverImage FROM drivers WHERE DriverID=%1").arg(driverID);
    q.Open();
    return q.FieldBytesByIndex(0);
}

// Looks up a child by object name. When it is missing, the warning names it, so a failing run
// shows which control the dialog lacks; the caller still gets the null pointer.
template <class T>
T *control(const QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no %s", name);
    return found;
}

// Lists each item as "text=data" in combo order, so one compare checks labels, stored ids and sort
// order together.
QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
    return items;
}

// Encodes a solid colour at 90 x 100, the size the dialog shows. Quality 100 keeps the sampled
// centre pixel close to the fill colour.
QByteArray jpeg(QColor color)
{
    QImage image(90, 100, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 100);
    return bytes;
}

// Samples the centre pixel of the 90 x 100 photo label; the checks allow a margin for JPEG colour
// error.
QColor shownPhotoColor(const QWidget *dlg)
{
    const QLabel *image = control<QLabel>(dlg, "edtImage");
    return image->pixmap().toImage().pixelColor(45, 50);
}

// Both refusal texts are compared whole, so any change to their wording in the dialog must be made
// here too.
const QString kEmptyKey = QStringLiteral("iButton ključ ne smije biti prazan");
const QString kDuplicateKey = QStringLiteral("U sustavu već postoji uneseni iButton ključ");

} // namespace

// Each test opens one TfrmEditDriver against the test database, drives its controls, and then
// checks the drivers table and the recorded prompts.
class TestEditDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { SetPrompt(nullptr); }
    void init();
    void cleanup();

    void controls();
    void editShowsTheRow();
    void newDriverRow_data();
    void newDriverRow();
    void editWritesEveryColumn();
    void cancelWritesNothing();
    void keyRefusals_data();
    void keyRefusals();
    void photoLoadAndClear();
    void photoThatIsNoPicture();
    void failedReadRefusesOk_data();
    void failedReadRefusesOk();
    void failedListsKeepTheValues();
    void failedWriteKeepsTheDialog_data();
    void failedWriteKeepsTheDialog();
    void groupsButton_data();
    void groupsButton();
    void notAnAdministrator();
    void enterMovesToTheNextControl();

private:
    TfrmEditDriver *open(bool newMode, int driverID = 0);
    // Records every message and file dialog the editor asks for. fileAnswers scripts the file
    // chosen in the next open dialog.
    TScriptedPrompt m_prompt;
    // Shared across tests; init() resets the user's admin flag and driver groups on it.
    std::unique_ptr<TConsoleContext> m_context;
    // Owns the open dialog, so a second open() in the same test destroys the first dialog.
    std::unique_ptr<TfrmEditDriver> m_dlg;
};

void TestEditDriver::initTestCase()
{
    SetPrompt(&m_prompt);
    m_context = std::make_unique<TConsoleContext>(M4TestDB::conn());
    // The ids 1000003 to 1000005 used below assume this base; a new driver gets 1000005 after the
    // two seeded rows.
    QCOMPARE(m_context->idBase(), 1000000);
}

void TestEditDriver::init()
{
    // A fresh scripted prompt, so messages and file answers from the last test never count in this
    // one.
    m_prompt = TScriptedPrompt();
    // Every test starts as an administrator with no group list; notAnAdministrator changes both.
    m_context->user().IsAdmin = true;
    m_context->user().DriverGroups.clear();
    M4TestDB::reset();
    // Only type 'D' groups should reach the group list: 21 is 'C' and must never appear.
    M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES "
                                  "(20, 'D', 'Vozači A'), (21, 'C', 'Kamioni'), (22, 'D', 'Noćna smjena')"));
    M4TestDB::exec(QStringLiteral("INSERT INTO driverworkplace VALUES (3, 'Skladište'), (2, 'Dostava')"));
    // Driver 1000003 fills every column, with a blue photo and a two-line description, so edit
    // mode has something to show in each control.
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers SET DriverID=1000003, DriverName=\"Marko\", "
                                  "DriverDesc=\"prvi\\nred\", DriverGroupID=22, Button=6699, AUXCode=\"A1\", "
                                  "DriverPIN=\"4321\", DriverActive=\"N\", WorkPlaceID=3, DriverImage=\"%1\"")
                       .arg(EscapeSQLBytes(jpeg(Qt::blue))));
    // Ana's key 13 is the one the duplicate-key cases type, as "0D" or "d". Her row should stay
    // untouched by every other save.
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers SET DriverID=1000004, DriverName=\"Ana\", Button=13"));
}

void TestEditDriver::cleanup()
{
    // The dialog goes first, then the triggers that failedWriteKeepsTheDialog creates. IF EXISTS
    // is needed because most tests create none.
    m_dlg.reset();
    for (const char *event : {"insert", "update"})
        ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS drivers_refuse_%1").arg(QLatin1String(event)));
}

// driverID is used only in edit mode; new mode ignores it.
TfrmEditDriver *TestEditDriver::open(bool newMode, int driverID)
{
    m_dlg = std::make_unique<TfrmEditDriver>();
    m_dlg->setContext(*m_context);
    if (newMode)
        m_dlg->setNewMode();
    else
        m_dlg->setEditMode(driverID);
    m_dlg->show();
    return m_dlg.get();
}

void TestEditDriver::controls()
{
    TfrmEditDriver *dlg = open(true);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Edit driver"));
    QCOMPARE(control<QLabel>(dlg, "lbHeading")->text(), QStringLiteral("Driver properties"));
    const QList<QPair<const char *, QString>> named = {
        {"edtName", "Driver name"},      {"edtButton", "iButton key (HEX)"},     {"edtDesc", "Driver description"},
        {"edtAUXCode", "AUX identification"}, {"edtGroup", "Group"},           {"cxButton2", "Groups..."},
        {"cxButton1", "Load photo..."},  {"edtDriverPIN", "Driver PIN"},         {"cbDriverActive", "Active driver"},
        {"edtWorkPlace", "Work place"},  {"btnOk", "Ok"},                        {"btnCancel", "Cancel"}};
    for (const auto &n : named) {
        auto *w = control<QWidget>(dlg, n.first);
        QVERIFY2(w, n.first);
        QCOMPARE(w->accessibleName(), n.second);
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(b->text(), n.second);
    }
    auto *edtButton = control<QLineEdit>(dlg, "edtButton");
    // 16 hex digits hold a full 64-bit key.
    QCOMPARE(edtButton->maxLength(), 16);
    QCOMPARE(control<QLineEdit>(dlg, "edtDriverPIN")->maxLength(), 25);
    QCOMPARE(control<QLabel>(dlg, "edtImage")->size(), QSize(92, 102));   // 90 x 100 inside its frame
    auto *tabs = control<QTabWidget>(dlg, "pcDriver");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Driver properties"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Driver security"));
    QCOMPARE(tabs->widget(1)->objectName(), QStringLiteral("tsSecurity"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Work place"));
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(tabs->isTabEnabled(1));
    for (const char *name : {"acRefreshGroups", "acRefreshWorkPlaces", "acRefreshData", "acEditGroups"})
        QVERIFY2(control<QAction>(dlg, name), name);

    // New mode: key "00", active, no group, no visible work place, no photo.
    QCOMPARE(edtButton->text(), QStringLiteral("00"));
    QVERIFY(control<QCheckBox>(dlg, "cbDriverActive")->isChecked());
    auto *edtGroup = control<TImageComboBox>(dlg, "edtGroup");
    // Group 0 "Negrupirano" comes first, then 'D' groups sorted by name; group 21 is missing
    // because it is type 'C'.
    QCOMPARE(comboItems(edtGroup), QStringList({"Negrupirano=0", "Noćna smjena=22", "Vozači A=20"}));
    QVERIFY(!edtGroup->itemIcon(1).isNull());
    QCOMPARE(edtGroup->currentText(), QStringLiteral("Negrupirano"));
    auto *edtWorkPlace = control<TImageComboBox>(dlg, "edtWorkPlace");
    QCOMPARE(comboItems(edtWorkPlace), QStringList({"Dostava=2", "Skladište=3"}));
    // Nothing is chosen, yet value() reads 0, so a new driver is stored with WorkPlaceID 0.
    QCOMPARE(edtWorkPlace->currentIndex(), -1);
    QCOMPARE(edtWorkPlace->value(), QVariant(0));
    QVERIFY(control<QLabel>(dlg, "edtImage")->pixmap().isNull());
    QVERIFY(!control<QPushButton>(dlg, "btnClearPhoto")->isEnabled());
    QCOMPARE(dlg->focusWidget(), control<QWidget>(dlg, "edtName"));
    QVERIFY(control<QLabel>(dlg, "lbStatus")->isHidden());

    // Typed keys are upper case.
    edtButton->clear();
    // Typed characters are checked, not setText(), because only typing goes through the
    // upper-casing.
    QTest::keyClicks(edtButton, "1a2b");
    QCOMPARE(edtButton->text(), QStringLiteral("1A2B"));
}

void TestEditDriver::editShowsTheRow()
{
    // -9223372036854775807 is 0x8000000000000001 in 64-bit two's complement, so the field must
    // show those digits and not a minus sign.
    M4TestDB::exec(QStringLiteral("UPDATE drivers SET Button=-9223372036854775807 WHERE DriverID=1000003"));
    TfrmEditDriver *dlg = open(false, 1000003);
    QCOMPARE(control<QLineEdit>(dlg, "edtName")->text(), QStringLiteral("Marko"));
    QCOMPARE(control<QPlainTextEdit>(dlg, "edtDesc")->toPlainText(), QStringLiteral("prvi\nred"));
    QCOMPARE(control<QLineEdit>(dlg, "edtAUXCode")->text(), QStringLiteral("A1"));
    QCOMPARE(control<QLineEdit>(dlg, "edtDriverPIN")->text(), QStringLiteral("4321"));
    QVERIFY(!control<QCheckBox>(dlg, "cbDriverActive")->isChecked());
    QCOMPARE(control<TImageComboBox>(dlg, "edtGroup")->currentText(), QStringLiteral("Noćna smjena"));
    QCOMPARE(control<TImageComboBox>(dlg, "edtWorkPlace")->currentText(), QStringLiteral("Skladište"));
    // A key with the top bit set shows its 16 digits.
    QCOMPARE(control<QLineEdit>(dlg, "edtButton")->text(), QStringLiteral("8000000000000001"));
    const QColor c = shownPhotoColor(dlg);
    QVERIFY2(c.blue() > 200 && c.red() < 50, qPrintable(c.name()));
    // OK with nothing changed writes the row back as it was, key included.
    const QByteArray before = photoBytes(1000003);
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // DriverChanged reads Y after any OK. The photo hex must match the bytes read before the
    // click, which proves the image was written back and not re-encoded.
    QCOMPARE(row(1000003), QStringLiteral("1000003|Marko|prvi\nred|22|-9223372036854775807|A1|4321|N|3|Y|")
                               + QString::fromLatin1(before.toHex().toUpper()));
}

void TestEditDriver::newDriverRow_data()
{
    QTest::addColumn<QString>("typedKey");
    QTest::addColumn<QString>("aux");
    QTest::addColumn<QString>("storedKey");
    // Hex text becomes a signed 64-bit Button: 0x1A2C = 4096 + 2560 + 32 + 12 = 6700.
    QTest::newRow("key") << "1A2C" << "" << "6700";
    QTest::newRow("key with prefix") << "0x1a2c" << "" << "6700";
    // All 64 bits set except the lowest is -2 as a signed value.
    QTest::newRow("top bit set") << "FFFFFFFFFFFFFFFE" << "" << "-2";
    // With no usable key but an AUX code, a new driver's Button is stored as its own new id,
    // 1000005.
    QTest::newRow("empty key, AUX code") << "" << "X9" << "1000005";
    QTest::newRow("\"00\", AUX code") << "00" << "X9" << "1000005";
    QTest::newRow("not hexadecimal, AUX code") << "G1" << "X9" << "1000005";
}

void TestEditDriver::newDriverRow()
{
    QFETCH(QString, typedKey);
    QFETCH(QString, aux);
    QFETCH(QString, storedKey);
    TfrmEditDriver *dlg = open(true);
    // Double quotes, a backslash and a percent sign here, and single quotes in the description,
    // check that the insert escapes text as it writes.
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Ivo \"Mali\" \\ 100%"));
    control<QLineEdit>(dlg, "edtButton")->setText(typedKey);
    control<QLineEdit>(dlg, "edtAUXCode")->setText(aux);
    control<QPlainTextEdit>(dlg, "edtDesc")->setPlainText(QStringLiteral("opis 'a'"));
    control<QLineEdit>(dlg, "edtDriverPIN")->setText(QStringLiteral("0000"));
    auto *edtGroup = control<TImageComboBox>(dlg, "edtGroup");
    edtGroup->setCurrentIndex(edtGroup->indexOfValue(20));
    auto *edtWorkPlace = control<TImageComboBox>(dlg, "edtWorkPlace");
    edtWorkPlace->setCurrentIndex(edtWorkPlace->indexOfValue(2));
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // No prompt of any kind, so an accepted save showed no warning either.
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(dlg->driverID(), 1000005);
    QCOMPARE(row(1000005),
             QStringLiteral("1000005|Ivo \"Mali\" \\ 100%|opis 'a'|20|%1|%2|0000|Y|2|Y|").arg(storedKey, aux));
}

void TestEditDriver::editWritesEveryColumn()
{
    TfrmEditDriver *dlg = open(false, 1000003);
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Marko M."));
    // 0x4000000000000001 = 2^62 + 1 = 4611686018427387905.
    control<QLineEdit>(dlg, "edtButton")->setText(QStringLiteral("4000000000000001"));
    control<QLineEdit>(dlg, "edtAUXCode")->clear();
    control<QCheckBox>(dlg, "cbDriverActive")->setChecked(true);
    control<TImageComboBox>(dlg, "edtGroup")->setValue(0);
    control<TImageComboBox>(dlg, "edtWorkPlace")->setValue(2);
    const QByteArray photo = photoBytes(1000003);
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(dlg->driverID(), 1000003);
    QCOMPARE(row(1000003), QStringLiteral("1000003|Marko M.|prvi\nred|0|4611686018427387905||4321|Y|2|Y|")
                               + QString::fromLatin1(photo.toHex().toUpper()));
    // Ana's row keeps DriverChanged N, so the update touched only the edited driver.
    QCOMPARE(row(1000004), QStringLiteral("1000004|Ana||0|13|||N|0|N|"));
}

void TestEditDriver::cancelWritesNothing()
{
    const QString before = row(1000003);
    TfrmEditDriver *dlg = open(false, 1000003);
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Drugi"));
    // Clearing the photo before Cancel must not reach the table.
    control<QPushButton>(dlg, "btnClearPhoto")->click();
    control<QPushButton>(dlg, "btnCancel")->click();
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QCOMPARE(row(1000003), before);
    dlg = open(true);
    control<QLineEdit>(dlg, "edtButton")->setText(QStringLiteral("77"));
    control<QPushButton>(dlg, "btnCancel")->click();
    // Still only the two seeded drivers: a cancelled new driver inserts nothing.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM drivers")), QStringLiteral("2"));
}

void TestEditDriver::keyRefusals_data()
{
    QTest::addColumn<bool>("newMode");
    QTest::addColumn<QString>("typedKey");
    QTest::addColumn<QString>("aux");
    QTest::addColumn<QString>("message");
    // In new mode "00" counts as no key, as does text that is not hexadecimal.
    QTest::newRow("new, no key, no AUX code") << true << "00" << "" << kEmptyKey;
    QTest::newRow("new, not hexadecimal") << true << "G1" << "" << kEmptyKey;
    // In edit mode an AUX code does not excuse an empty key, unlike new mode.
    QTest::newRow("edit, no key though an AUX code") << false << "" << "A1" << kEmptyKey;
    // "0D" and "d" are both 13, Ana's key. In edit mode the check skips only the driver being
    // edited.
    QTest::newRow("new, another driver's key") << true << "0D" << "" << kDuplicateKey;
    QTest::newRow("edit, another driver's key") << false << "d" << "A1" << kDuplicateKey;
}

void TestEditDriver::keyRefusals()
{
    QFETCH(bool, newMode);
    QFETCH(QString, typedKey);
    QFETCH(QString, aux);
    QFETCH(QString, message);
    const QString before = row(1000003);
    // The id matters only for the edit rows; the new rows insert driver 1000005 once mended.
    TfrmEditDriver *dlg = open(newMode, 1000003);
    control<QLineEdit>(dlg, "edtButton")->setText(typedKey);
    control<QLineEdit>(dlg, "edtAUXCode")->setText(aux);
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(m_prompt.texts(), QStringList{message});
    QCOMPARE(m_prompt.shown.first().icon, int(IPrompt::Error));
    QVERIFY(dlg->isVisible());
    QCOMPARE(row(1000003), before);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM drivers")), QStringLiteral("2"));
    // Mended, the same dialog saves.
    control<QLineEdit>(dlg, "edtButton")->setText(QStringLiteral("ABC"));
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // "ABC" is 10·256 + 11·16 + 12 = 2748.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT Button FROM drivers WHERE DriverID=%1").arg(dlg->driverID())),
             QStringLiteral("2748"));
}

void TestEditDriver::photoLoadAndClear()
{
    QTemporaryDir dir;
    // Wider than the photo area, so the stored image proves that loading rescales to 90 x 100.
    QImage wide(300, 120, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QString bmp = dir.filePath(QStringLiteral("foto.bmp"));
    QVERIFY(wide.save(bmp, "BMP"));
    const QString junk = dir.filePath(QStringLiteral("junk.bmp"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A .bmp name with text inside, to check that a file that fails to decode keeps the old photo.
    f.write("nije slika");
    f.close();

    TfrmEditDriver *dlg = open(false, 1000003);
    // Cancelled file dialog, then a file that is no picture: the photo stays.
    control<QPushButton>(dlg, "cxButton1")->click();
    m_prompt.fileAnswers = {junk};
    control<QPushButton>(dlg, "cxButton1")->click();
    // Two entries for two clicks, so the junk file added no message of its own.
    QCOMPARE(m_prompt.shown.size(), 2);
    QCOMPARE(m_prompt.shown.first().kind, QStringLiteral("open"));
    QVERIFY(shownPhotoColor(dlg).blue() > 200);
    // A bitmap is stretched to 90 x 100 and shown.
    m_prompt.fileAnswers = {bmp};
    control<QPushButton>(dlg, "cxButton1")->click();
    QVERIFY(shownPhotoColor(dlg).red() > 200);
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The loaded bitmap is stored re-encoded as JPEG, at the display size.
    const QImage stored = QImage::fromData(photoBytes(1000003), "JPG");
    QCOMPARE(stored.size(), QSize(90, 100));
    QVERIFY(stored.pixelColor(45, 50).red() > 200);

    // Cleared: no photo written.
    dlg = open(false, 1000003);
    auto *clear = control<QPushButton>(dlg, "btnClearPhoto");
    QVERIFY(clear->isEnabled());
    clear->click();
    QVERIFY(control<QLabel>(dlg, "edtImage")->pixmap().isNull());
    QVERIFY(!clear->isEnabled());
    control<QPushButton>(dlg, "btnOk")->click();
    // Length 0 shows that clearing writes empty bytes; it does not keep the old photo.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT LENGTH(DriverImage) FROM drivers WHERE DriverID=1000003")),
             QStringLiteral("0"));
}

void TestEditDriver::photoThatIsNoPicture()
{
    // The explicit length 18 keeps the embedded zero byte, and the quote and backslash test
    // EscapeSQLBytes.
    const QByteArray bytes("\xFF\xD8 nije slika \x00\x80\"\\", 18);
    M4TestDB::exec(QStringLiteral("UPDATE drivers SET DriverImage=\"%1\" WHERE DriverID=1000003").arg(EscapeSQLBytes(bytes)));
    TfrmEditDriver *dlg = open(false, 1000003);
    // Undecodable bytes show no photo and raise neither a prompt nor a status line.
    QVERIFY(control<QLabel>(dlg, "edtImage")->pixmap().isNull());
    QVERIFY(m_prompt.shown.isEmpty());
    QVERIFY(control<QLabel>(dlg, "lbStatus")->isHidden());
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Marko II"));
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The stored bytes are kept as they were.
    QCOMPARE(photoBytes(1000003), bytes);
}

void TestEditDriver::failedReadRefusesOk_data()
{
    QTest::addColumn<bool>("tableAway");
    QTest::addColumn<QString>("shown");
    // The first row matches part of the server's missing-table error; the second matches the
    // dialog's own text for a deleted driver.
    QTest::newRow("read fails") << true << "drivers' doesn't exist";
    QTest::newRow("driver gone") << false << "Vozač 1000003 ne postoji.";
}

void TestEditDriver::failedReadRefusesOk()
{
    QFETCH(bool, tableAway);
    QFETCH(QString, shown);
    const QString before = row(1000003);
    TfrmEditDriver *dlg = nullptr;
    if (tableAway) {
        // The guard lives only inside this branch, so the table is back for everything after
        // open().
        TTableAway away(QStringLiteral("drivers"));
        dlg = open(false, 1000003);
    } else {
        M4TestDB::exec(QStringLiteral("DELETE FROM drivers WHERE DriverID=1000003"));
        dlg = open(false, 1000003);
    }
    auto *lbStatus = control<QLabel>(dlg, "lbStatus");
    QVERIFY(!lbStatus->isHidden());
    QVERIFY2(lbStatus->text().contains(shown), qPrintable(lbStatus->text()));
    auto *btnOk = control<QPushButton>(dlg, "btnOk");
    QVERIFY(!btnOk->isEnabled());
    // The table is back: still nothing is written over the row (or makes it again).
    control<QLineEdit>(dlg, "edtButton")->setText(QStringLiteral("77"));
    btnOk->click();
    // Enter in a field must not save either while OK is disabled.
    QTest::keyClick(control<QLineEdit>(dlg, "edtName"), Qt::Key_Return);
    QVERIFY(dlg->isVisible());
    // After a failed read the row is unchanged. After a deletion no row comes back, so nothing was
    // re-inserted.
    QCOMPARE(row(1000003), tableAway ? before : QString());
    QVERIFY(m_prompt.shown.isEmpty());
    control<QPushButton>(dlg, "btnCancel")->click();
    QVERIFY(!dlg->isVisible());
}

void TestEditDriver::failedListsKeepTheValues()
{
    TfrmEditDriver *dlg = nullptr;
    {
        // Both lists fail while the dialog opens; the driver row itself reads fine.
        TTableAway groups(QStringLiteral("dbgroups"));
        TTableAway places(QStringLiteral("driverworkplace"));
        dlg = open(false, 1000003);
    }
    auto *lbStatus = control<QLabel>(dlg, "lbStatus");
    QVERIFY(!lbStatus->isHidden());
    QVERIFY2(lbStatus->text().contains(QStringLiteral("Grupe vozača nisu učitane: ")), qPrintable(lbStatus->text()));
    QVERIFY2(lbStatus->text().contains(QStringLiteral("Radna mjesta nisu učitana: ")), qPrintable(lbStatus->text()));
    // Only the fixed "Negrupirano" entry remains, so the driver's group 22 is not in the list.
    QCOMPARE(comboItems(control<TImageComboBox>(dlg, "edtGroup")), QStringList{"Negrupirano=0"});
    // Failed lists do not disable OK, unlike a failed driver read.
    QVERIFY(control<QPushButton>(dlg, "btnOk")->isEnabled());
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The driver's group and work place are not lost by saving.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT CONCAT(DriverGroupID, '|', WorkPlaceID) FROM drivers WHERE "
                                            "DriverID=1000003")),
             QStringLiteral("22|3"));
}

void TestEditDriver::failedWriteKeepsTheDialog_data()
{
    QTest::addColumn<bool>("newMode");
    QTest::newRow("insert") << true;
    QTest::newRow("update") << false;
}

void TestEditDriver::failedWriteKeepsTheDialog()
{
    QFETCH(bool, newMode);
    // BEFORE triggers refuse any insert or update whose name starts with "Odbij", with a fixed
    // message the dialog must show.
    for (const char *event : {"insert", "update"})
        M4TestDB::exec(QStringLiteral("CREATE TRIGGER drivers_refuse_%1 BEFORE %1 ON drivers FOR EACH ROW "
                                      "BEGIN IF NEW.DriverName LIKE 'Odbij%' THEN "
                                      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Ime odbijeno'; END IF; END")
                           .arg(QLatin1String(event)));
    const QString before = row(1000003);
    TfrmEditDriver *dlg = open(newMode, 1000003);
    auto *edtName = control<QLineEdit>(dlg, "edtName");
    edtName->setText(QStringLiteral("Odbij me"));
    control<QLineEdit>(dlg, "edtButton")->setText(QStringLiteral("77"));
    auto *btnOk = control<QPushButton>(dlg, "btnOk");
    btnOk->click();
    // Exactly one error, whose text is the trigger's message.
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.last().icon, int(IPrompt::Error));
    QCOMPARE(m_prompt.lastText(), QStringLiteral("Ime odbijeno"));
    QVERIFY(dlg->isVisible());
    QCOMPARE(edtName->text(), QStringLiteral("Odbij me"));
    QCOMPARE(row(1000003), before);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM drivers")), QStringLiteral("2"));
    // A failed write leaves no transaction open that could swallow the retry below.
    QVERIFY(!M4TestDB::conn()->InTransaction());
    // A failed insert leaves the new dialog without an id; an edit keeps its driver's id.
    QCOMPARE(dlg->driverID(), newMode ? 0 : 1000003);

    edtName->setText(QStringLiteral("Prihvati"));
    btnOk->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(dlg->driverID(), newMode ? 1000005 : 1000003);
    // The retry stores "77" as 0x77 = 119, and the new driver still gets 1000005 after the refused
    // insert.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT CONCAT(DriverName, '|', Button) FROM drivers WHERE DriverID=%1")
                                 .arg(dlg->driverID())),
             QStringLiteral("Prihvati|119"));
}

void TestEditDriver::groupsButton_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ok refills") << true;
    QTest::newRow("cancel leaves the list") << false;
}

void TestEditDriver::groupsButton()
{
    QFETCH(bool, accepted);
    TfrmEditDriver *dlg = open(false, 1000003);
    auto *edtGroup = control<TImageComboBox>(dlg, "edtGroup");
    QString title;
    // The button opens the group editor modally and blocks inside click(), so this zero-delay
    // timer runs within that modal loop and closes the editor.
    QTimer::singleShot(0, dlg, [&] {
        // Waits until the editor is the active modal widget before it is used.
        QTRY_VERIFY(qobject_cast<TfrmGroupEdit *>(QApplication::activeModalWidget()));
        auto *editor = qobject_cast<TfrmGroupEdit *>(QApplication::activeModalWidget());
        title = editor->findChild<QLabel *>(QStringLiteral("lbTitle"))->text();
        // What the group editor would have stored.
        M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES "
                                      "(23, 'D', 'Autobusi'), (24, 'C', 'Vozila')"));
        // A rename and a new 'D' group show whether the list was reread; 24 is 'C' and must stay
        // out.
        M4TestDB::exec(QStringLiteral("UPDATE dbgroups SET DBGroupName='Noćna' WHERE DBGroupID=22"));
        if (accepted)
            editor->accept();
        else
            editor->reject();
    });
    control<QPushButton>(dlg, "cxButton2")->click();
    // The editor's title must match the kind name the code returns for that kind.
    QCOMPARE(title, ObjectKindName(33));
    if (accepted)
        QCOMPARE(comboItems(edtGroup), QStringList({"Negrupirano=0", "Autobusi=23", "Noćna=22", "Vozači A=20"}));
    else
        QCOMPARE(comboItems(edtGroup), QStringList({"Negrupirano=0", "Noćna smjena=22", "Vozači A=20"}));
    // The driver's group stays chosen.
    QCOMPARE(edtGroup->value(), QVariant(22));
    // After a refill the driver's group is both selected and visible, not only held as a value.
    QVERIFY(edtGroup->valueShown());
}

void TestEditDriver::notAnAdministrator()
{
    // A user limited to group 20 who is not an administrator.
    m_context->user().IsAdmin = false;
    m_context->user().DriverGroups = {20};
    TfrmEditDriver *dlg = open(false, 1000003);
    auto *tabs = control<QTabWidget>(dlg, "pcDriver");
    // The security tab is disabled for such a user.
    QVERIFY(!tabs->isTabEnabled(tabs->indexOf(control<QWidget>(dlg, "tsSecurity"))));
    auto *edtGroup = control<TImageComboBox>(dlg, "edtGroup");
    // Only groups from the user's list are offered, besides "Negrupirano".
    QCOMPARE(comboItems(edtGroup), QStringList({"Negrupirano=0", "Vozači A=20"}));
    // A group outside the user's list is kept, not changed to another.
    QCOMPARE(edtGroup->currentIndex(), -1);
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The save keeps the hidden group 22 and the PIN and active flag from the disabled tab.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT CONCAT(DriverGroupID, '|', DriverPIN, '|', DriverActive) FROM "
                                            "drivers WHERE DriverID=1000003")),
             QStringLiteral("22|4321|N"));
}

void TestEditDriver::enterMovesToTheNextControl()
{
    TfrmEditDriver *dlg = open(false, 1000003);
    // Focus and key events need an active window; without it focusWidget() may stay null.
    QApplication::setActiveWindow(dlg);
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    QTRY_COMPARE(QApplication::focusWidget(), control<QWidget>(dlg, "edtName"));
    // Enter moves focus along this order from edtName; each step is checked in turn.
    const QStringList expected = {"edtButton", "edtAUXCode", "edtGroup", "cxButton2", "edtDesc"};
    for (const QString &name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    // In the description Enter starts a new line.
    auto *edtDesc = control<QPlainTextEdit>(dlg, "edtDesc");
    edtDesc->moveCursor(QTextCursor::End);
    QTest::keyClick(edtDesc, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edtDesc);
    // The new line is added at the end; the dialog neither saves nor moves focus away.
    QCOMPARE(edtDesc->toPlainText(), QStringLiteral("prvi\nred\n"));
    QVERIFY(dlg->isVisible());
    QVERIFY(m_prompt.shown.isEmpty());
    // Field 1 of row() is DriverName; it is unchanged, so no Enter press saved.
    QCOMPARE(row(1000003).section(QLatin1Char('|'), 1, 1), QStringLiteral("Marko"));
}

QTEST_MAIN(TestEditDriver)
#include "tst_editdriver.moc"
