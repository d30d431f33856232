// A driver's row as the editor reads and writes it, the key checks, the key change with
// the registrations it moves, deleting, the work places and the photograph.
#include "drivers/omxcDriverEdit.h"
#include "drivers/omxcDriverList.h"
#include "m4testdb.h"
#include "m4testgate.h"
#include "m4testtext.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const qint64 kNear62 = qint64(1) << 62;          // 4611686018427387904
// The smallest qint64, in which only the top bit is set.
const qint64 kTop = std::numeric_limits<qint64>::min();

// CONCAT_WS skips NULL columns entirely, so a NULL would shift the later fields; the photo is
// compared as hex so its binary bytes fit in the text.
QString row(int driverID)
{
    return M4TestDB::value(QStringLiteral("SELECT CONCAT_WS('|', DriverID, DriverName, DriverDesc, DriverGroupID, "
                                          "Button, AUXCode, DriverPIN, DriverActive, WorkPlaceID, DriverChanged, "
                                          "HEX(DriverImage)) FROM drivers WHERE DriverID=%1")
                               .arg(driverID));
}

// Columns left out get the table's defaults, e.g. group 0, inactive and unchanged, as Bruno's row
// shows in editWritesEveryColumn.
void addDriver(int id, const QString &name, qint64 key, const QString &aux = QString())
{
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers SET DriverID=%1, DriverName=\"%2\", Button=%3, AUXCode=\"%4\"")
                       .arg(id)
                       .arg(EscapeSQL(name))
                       .arg(key)
                       .arg(EscapeSQL(aux)));
}

void addRegistration(int car, const QString &time, qint64 key, const QString &login)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO button (CarID, ButtonTime, Button, ButtonLogin) VALUES (%1, '%2', %3, '%4')")
                       .arg(car)
                       .arg(time)
                       .arg(key)
                       .arg(login));
}

// "car|key|login" of every registration row, in a fixed order.
QStringList registrations()
{
    // Sorting by time as well gives a fixed order without returning the time.
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = QStringLiteral("SELECT CarID, Button, ButtonLogin FROM button ORDER BY CarID, ButtonTime, Button");
    q.Open();
    QStringList out;
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        out << q.FieldByIndex(0) + QLatin1Char('|') + q.FieldByIndex(1) + QLatin1Char('|') + q.FieldByIndex(2);
    return out;
}

// Encodes a solid image as an in-memory JPEG at quality 100, for a photo with real JPEG bytes.
QByteArray jpeg(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 100);
    return bytes;
}

// The event text becomes both part of the trigger name and its timing, so cleanup() can drop
// refuse_insert, refuse_update and refuse_delete by name.
void refuse(const char *event, const char *table)
{
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Odbijeno'")
                       .arg(QLatin1String(event), QLatin1String(table)));
}

} // namespace

class TestDriverRecord : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init() { M4TestDB::reset(); }
    void cleanup()
    {
        for (const char *event : {"insert", "update", "delete"})
            ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS refuse_%1").arg(QLatin1String(event)));
    }

    void readsEveryField();
    void readMissingAndFailed();
    void newDriverRow_data();
    void newDriverRow();
    void editWritesEveryColumn();
    void typedTexts_data() { M4AddTypedTextRows(); }
    void typedTexts();
    void keyRules_data();
    void keyRules();
    void failedDuplicateCheckIsAnError();
    void failedWriteLeavesNothing_data();
    void failedWriteLeavesNothing();
    void keyChange_data();
    void keyChange();
    void keyChangeIsOneTransaction();
    void driverDeletedMeanwhile_data();
    void driverDeletedMeanwhile();
    void twoSaversOneKey_data();
    void twoSaversOneKey();
    void deleteLeavesRegistrations();
    void workPlaces();
    void photoFromFile();
};

void TestDriverRecord::readsEveryField()
{
    const QByteArray photo("\xFF\xD8\x00\"\\'\x80\xFF\xD9", 9);
    // The \\n in the C++ text reaches the server as \n, which the SQL string turns into a newline;
    // the key is -2 and DriverActive is "N".
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers SET DriverID=1000010, DriverName=\"Ana Đurić\", DriverDesc=\"a\\nb\", "
                                  "DriverGroupID=20, Button=-2, AUXCode=\"A1\", DriverPIN=\"1234\", DriverActive=\"N\", "
                                  "WorkPlaceID=3, DriverImage=\"%1\"")
                       .arg(EscapeSQLBytes(photo)));
    TDriverRecord r;
    QCOMPARE(ReadDriverRecord(M4TestDB::conn(), 1000010, r), TDriverRead::Found);
    const TDriverRecord expected{1000010, "Ana Đurić", "a\nb", 20, -2, "A1", "1234", false, 3, photo};
    QCOMPARE(r, expected);
    // Only "Y" is an active driver; NULLs read as the defaults.
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers SET DriverID=1000011, DriverName=NULL, DriverGroupID=NULL, "
                                  "Button=NULL, DriverActive=\"y\", WorkPlaceID=NULL, DriverImage=NULL"));
    // Lower-case "y" is not "Y", so the driver reads as inactive.
    QCOMPARE(ReadDriverRecord(M4TestDB::conn(), 1000011, r), TDriverRead::Found);
    const TDriverRecord nulls{1000011, "", "", 0, 0, "", "", false, 0, QByteArray()};
    QCOMPARE(r, nulls);
}

void TestDriverRecord::readMissingAndFailed()
{
    addDriver(1000010, "Ana", 12);
    TDriverRecord r;
    QCOMPARE(ReadDriverRecord(M4TestDB::conn(), 1000099, r), TDriverRead::Missing);
    qint64 key = 5;
    // A missing driver also resets the output key from 5 to 0, not just the result.
    QCOMPARE(ReadDriverKey(M4TestDB::conn(), 1000099, key), TDriverRead::Missing);
    QCOMPARE(key, qint64(0));
    QCOMPARE(ReadDriverKey(M4TestDB::conn(), 1000010, key), TDriverRead::Found);
    QCOMPARE(key, qint64(12));
    TTableAway away(QStringLiteral("drivers"));
    QString error;
    // The optional error pointer receives the server's text when the read fails.
    QCOMPARE(ReadDriverRecord(M4TestDB::conn(), 1000010, r, &error), TDriverRead::Failed);
    QVERIFY2(error.contains(QStringLiteral("drivers' doesn't exist")), qPrintable(error));
    error.clear();
    QCOMPARE(ReadDriverKey(M4TestDB::conn(), 1000010, key, &error), TDriverRead::Failed);
    QVERIFY2(error.contains(QStringLiteral("drivers' doesn't exist")), qPrintable(error));
}

void TestDriverRecord::newDriverRow_data()
{
    QTest::addColumn<qint64>("key");
    QTest::addColumn<QString>("aux");
    // The AUX-only row has key 0, so the key stored is the new driver's ID.
    QTest::addColumn<QString>("storedKey");    // empty: the driver's own ID
    QTest::newRow("key") << qint64(6699) << "" << "6699";
    QTest::newRow("key and AUX code") << qint64(6699) << "X9" << "6699";
    QTest::newRow("top bit set") << kTop << "" << "-9223372036854775808";
    QTest::newRow("all bits") << qint64(-1) << "" << "-1";
    QTest::newRow("AUX code only: key is the ID") << qint64(0) << "X9" << "";
}

void TestDriverRecord::newDriverRow()
{
    QFETCH(qint64, key);
    QFETCH(QString, aux);
    QFETCH(QString, storedKey);
    // With 1000004 taken above the base 1000000, the new driver must get 1000005.
    addDriver(1000004, "Stari", 77);
    // NUL, quote, backslash and apostrophe bytes are appended to a real JPEG to test the binary
    // write.
    const QByteArray photo = jpeg(90, 100, Qt::blue) + QByteArray("\0\"\\'", 4);
    // The texts carry quotes, a backslash, a percent sign, a newline and an apostrophe; the ID 0
    // is replaced by the save.
    TDriverRecord r{0, "Ivo \"Mali\" \\ 100%", "prvi\nred", 20, key, aux, "12'34", true, 3, photo};
    QCOMPARE(SaveDriverRecord(M4TestDB::conn(), r, true, 1000000), TDriverSave::Saved);
    // The next ID of this site's range; the key as written.
    QCOMPARE(r.DriverID, 1000005);
    if (storedKey.isEmpty())
        storedKey = QStringLiteral("1000005");
    QCOMPARE(QString::number(r.Button), storedKey);
    // The row is written with DriverActive "Y" and DriverChanged "Y"; the photo hex equals the
    // given bytes.
    QCOMPARE(row(1000005), QStringLiteral("1000005|Ivo \"Mali\" \\ 100%|prvi\nred|20|%1|%2|12'34|Y|3|Y|%3")
                               .arg(storedKey, aux, QString::fromLatin1(photo.toHex().toUpper())));
    // The save must close its transaction whether it commits or not.
    QVERIFY(!M4TestDB::conn()->InTransaction());
    // Read back as it was given.
    TDriverRecord back;
    QCOMPARE(ReadDriverRecord(M4TestDB::conn(), 1000005, back), TDriverRead::Found);
    // The record filled in by the save, with its ID and the key actually stored, reads back
    // unchanged.
    QCOMPARE(back, r);
    QCOMPARE(DriverKeyHex(back.Button), DriverKeyHex(r.Button));
}

void TestDriverRecord::editWritesEveryColumn()
{
    addDriver(1000010, "Ana", 12, "A1");
    addDriver(1000011, "Bruno", 13);
    TDriverRecord r{1000010, "Ana B.", "opis", 21, kNear62 + 1, "", "", false, 4, QByteArray()};
    // The AUX code is emptied and the key is set just past 2^62; the save writes every column and
    // marks DriverChanged "Y".
    QCOMPARE(SaveDriverRecord(M4TestDB::conn(), r, false, 1000000), TDriverSave::Saved);
    QCOMPARE(row(1000010), QStringLiteral("1000010|Ana B.|opis|21|4611686018427387905|||N|4|Y|"));
    // Bruno's row keeps its defaults, DriverChanged "N" included, so the update touched only its
    // own ID.
    QCOMPARE(row(1000011), QStringLiteral("1000011|Bruno||0|13|||N|0|N|"));
    // Its own unchanged key is no duplicate.
    QCOMPARE(SaveDriverRecord(M4TestDB::conn(), r, false, 1000000), TDriverSave::Saved);
}

// A typed text reaches every text column byte for byte, in a new driver's row and in an
// edited one, and moves no other value of the row or of another driver.
void TestDriverRecord::typedTexts()
{
    QFETCH(QString, text);
    addDriver(1000004, "Stari", 77);
    const QString other = row(1000004);
    TDriverRecord added{0, text, text, 20, 6699, text, text, true, 3, QByteArray()};
    QCOMPARE(SaveDriverRecord(M4TestDB::conn(), added, true, 1000000), TDriverSave::Saved);
    // A second new driver is saved with plain texts and then edited with the typed text, so the
    // text passes through the update path too.
    TDriverRecord edited{0, "Ana", "", 21, 6700, "", "", false, 4, QByteArray()};
    QCOMPARE(SaveDriverRecord(M4TestDB::conn(), edited, true, 1000000), TDriverSave::Saved);
    edited.DriverName = edited.DriverDesc = edited.AUXCode = edited.DriverPIN = text;
    QCOMPARE(SaveDriverRecord(M4TestDB::conn(), edited, false, 1000000), TDriverSave::Saved);

    // M4StoredBytes reads the column's raw bytes, so any conversion on the way would show against
    // the UTF-8 of the text.
    for (const TDriverRecord &r : {added, edited})
        for (const char *column : {"DriverName", "DriverDesc", "AUXCode", "DriverPIN"})
            QCOMPARE(M4StoredBytes(QStringLiteral("SELECT ") + QLatin1String(column)
                                   + QStringLiteral(" FROM drivers WHERE DriverID=") + QString::number(r.DriverID)),
                     text.toUtf8());
    const QString texts = QLatin1Char('|') + text + QLatin1Char('|') + text + QLatin1Char('|');
    QCOMPARE(row(added.DriverID), QString::number(added.DriverID) + texts + QStringLiteral("20|6699|") + text
                                      + QLatin1Char('|') + text + QStringLiteral("|Y|3|Y|"));
    QCOMPARE(row(edited.DriverID), QString::number(edited.DriverID) + texts + QStringLiteral("21|6700|") + text
                                       + QLatin1Char('|') + text + QStringLiteral("|N|4|Y|"));
    // The unrelated driver's row is unchanged byte for byte.
    QCOMPARE(row(1000004), other);
}

void TestDriverRecord::keyRules_data()
{
    QTest::addColumn<bool>("newDriver");
    QTest::addColumn<qint64>("key");
    QTest::addColumn<QString>("aux");
    QTest::addColumn<int>("result");
    // Results are kept as ints so the table can hold them as plain data.
    const int saved = int(TDriverSave::Saved), empty = int(TDriverSave::EmptyKey),
              taken = int(TDriverSave::DuplicateKey);
    QTest::newRow("new, no key, no AUX code") << true << qint64(0) << "" << empty;
    // Only a new driver can fall back on its ID; an edit with key 0 is refused even with an AUX
    // code.
    QTest::newRow("edit, no key, AUX code") << false << qint64(0) << "A1" << empty;
    QTest::newRow("new, key of another driver") << true << qint64(13) << "" << taken;
    QTest::newRow("edit, key of another driver") << false << qint64(13) << "" << taken;
    // Keys are compared in full 64 bits: Dario's kTop + 1 is taken, while kTop next to it is free,
    // and likewise on both sides of Cvijeta's 2^62.
    QTest::newRow("new, top-bit key of another driver") << true << kTop + 1 << "" << taken;
    QTest::newRow("new, neighbour of a top-bit key") << true << kTop << "" << saved;
    QTest::newRow("new, neighbour of a key near 2^62") << true << kNear62 + 1 << "" << saved;
    QTest::newRow("edit, neighbour of a key near 2^62") << false << kNear62 - 1 << "" << saved;
    QTest::newRow("new, key near 2^62 held") << true << kNear62 << "" << taken;
    QTest::newRow("new, AUX code only, ID of a key") << true << qint64(0) << "A1" << saved;
}

void TestDriverRecord::keyRules()
{
    QFETCH(bool, newDriver);
    QFETCH(qint64, key);
    QFETCH(QString, aux);
    QFETCH(int, result);
    // The highest ID is 1000014, so a new driver gets 1000015.
    addDriver(1000010, "Ana", 12);
    addDriver(1000011, "Bruno", 13);
    addDriver(1000012, "Cvijeta", kNear62);
    addDriver(1000013, "Dario", kTop + 1);
    // A key that equals the next new ID does not stop an AUX-only driver.
    addDriver(1000014, "Edo", 1000015);
    // A "ID:key" list of every driver, to show exactly what a save changed.
    const QString before = M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(DriverID,':',Button) ORDER BY "
                                                          "DriverID) FROM drivers"));
    TDriverRecord r{newDriver ? 0 : 1000010, "Novi", "", 0, key, aux, "", true, 0, QByteArray()};
    QCOMPARE(int(SaveDriverRecord(M4TestDB::conn(), r, newDriver, 1000000)), result);
    const QString after = M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(DriverID,':',Button) ORDER BY "
                                                         "DriverID) FROM drivers"));
    // A refused save must leave every driver as it was.
    if (result != int(TDriverSave::Saved)) {
        QCOMPARE(after, before);
        return;
    }
    // A new driver is appended as 1000015 with its key, or with 1000015 as its key when given 0;
    // an edit replaces only Ana's key.
    if (newDriver)
        QCOMPARE(after, before + QStringLiteral(",1000015:%1").arg(key != 0 ? key : 1000015));
    else
        QCOMPARE(after, QString(before).replace(QStringLiteral("1000010:12"), QStringLiteral("1000010:%1").arg(key)));
}

void TestDriverRecord::failedDuplicateCheckIsAnError()
{
    addDriver(1000011, "Bruno", 13);
    TTableAway away(QStringLiteral("drivers"));
    try {
        // When the check cannot query, it must raise, never report the key as free.
        DriverKeyTaken(M4TestDB::conn(), 13, 1000010);
        QFAIL("a check that could not be made passed");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("drivers' doesn't exist")), qPrintable(e.message()));
    }
    // Key 0 needs no check.
    QVERIFY(!DriverKeyTaken(M4TestDB::conn(), 0, 1000010));
}

void TestDriverRecord::failedWriteLeavesNothing_data()
{
    QTest::addColumn<bool>("newDriver");
    QTest::newRow("insert") << true;
    QTest::newRow("update") << false;
}

void TestDriverRecord::failedWriteLeavesNothing()
{
    QFETCH(bool, newDriver);
    addDriver(1000010, "Ana", 12);
    // The trigger refuses exactly the statement the save uses: an insert for a new driver, an
    // update for an edit.
    refuse(newDriver ? "insert" : "update", "drivers");
    const QString before = row(1000010);
    TDriverRecord r{newDriver ? 0 : 1000010, "Novi", "", 0, 99, "", "", true, 0, QByteArray()};
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, SaveDriverRecord(M4TestDB::conn(), r, newDriver, 1000000));
    QCOMPARE(row(1000010), before);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM drivers")), QStringLiteral("1"));
    QVERIFY(!M4TestDB::conn()->InTransaction());
    // The ID that was tried is free for every other client.
    auto other = M4TestDB::newConnection();
    TOMXDirQuery q(other.get());
    q.SQL = QStringLiteral("SELECT IS_FREE_LOCK(\"%1.drivers.1000011\")").arg(M4TestDB::databaseName());
    q.Open();
    QCOMPARE(q.FieldByIndex(0), QStringLiteral("1"));
}

void TestDriverRecord::keyChange_data()
{
    QTest::addColumn<qint64>("oldKey");
    QTest::addColumn<qint64>("newKey");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("driverKey");        // the driver's key afterwards
    QTest::addColumn<QStringList>("rows");         // the registrations afterwards
    const int changed = int(TDriverKeyChange::Changed);
    // Decimal texts of the keys, as the registrations helper prints them.
    const QString n = QString::number(kNear62), n1 = QString::number(kNear62 + 1), t = QString::number(kTop);
    // The registrations before: the driver's key kNear62 on two vehicles, its neighbour
    // kNear62 + 1, key 0 and another key.
    const QStringList base = {"1|" + n + "|Y", "1|" + n1 + "|Y", "1|0|N", "2|" + n + "|N", "2|55|Y"};
    // 0x1A2B is 6699. Only the rows with the old key 2^62 move, on both vehicles; 2^62 + 1, 0 and
    // 55 stay.
    QTest::newRow("moves the key's rows only")
        << kNear62 << qint64(0x1A2B) << changed << "6699"
        << QStringList{"1|6699|Y", "1|" + n1 + "|Y", "1|0|N", "2|6699|N", "2|55|Y"};
    QTest::newRow("top bit set") << kNear62 << kTop << changed << t
                                 << QStringList{"1|" + t + "|Y", "1|" + n1 + "|Y", "1|0|N", "2|" + t + "|N", "2|55|Y"};
    // The driver's key becomes 77, but rows with key 0 belong to no one and are not moved.
    QTest::newRow("old key 0 leaves keyless rows") << qint64(0) << qint64(77) << changed << "77" << base;
    // The same key counts as changed, yet nothing moves.
    QTest::newRow("same key") << kNear62 << kNear62 << changed << n << base;
    // Bruno holds 55, so nothing is written at all.
    QTest::newRow("key of another driver") << kNear62 << qint64(55) << int(TDriverKeyChange::DuplicateKey) << n
                                           << base;
    // A new key of 0 is ignored and leaves everything in place.
    QTest::newRow("key 0 ignored") << kNear62 << qint64(0) << int(TDriverKeyChange::Ignored) << n << base;
}

void TestDriverRecord::keyChange()
{
    QFETCH(qint64, oldKey);
    QFETCH(qint64, newKey);
    QFETCH(int, result);
    QFETCH(QString, driverKey);
    QFETCH(QStringList, rows);
    // The driver starts with key 0 for the old-key-0 row, otherwise with 2^62.
    addDriver(1000010, "Ana", oldKey == 0 ? 0 : kNear62);
    addDriver(1000011, "Bruno", 55);
    addRegistration(1, "2024-05-01 08:00:00", kNear62, "Y");
    addRegistration(1, "2024-05-01 09:00:00", kNear62 + 1, "Y");
    addRegistration(1, "2024-05-01 10:00:00", 0, "N");
    addRegistration(2, "2024-05-01 08:00:00", kNear62, "N");
    addRegistration(2, "2024-05-01 09:00:00", 55, "Y");
    QCOMPARE(int(ChangeDriverKey(M4TestDB::conn(), 1000010, oldKey, newKey)), result);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT Button FROM drivers WHERE DriverID=1000010")), driverKey);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT Button FROM drivers WHERE DriverID=1000011")), QStringLiteral("55"));
    QCOMPARE(registrations(), rows);
    QVERIFY(!M4TestDB::conn()->InTransaction());
}

void TestDriverRecord::keyChangeIsOneTransaction()
{
    addDriver(1000010, "Ana", 12);
    addRegistration(1, "2024-05-01 08:00:00", 12, "Y");
    // The driver's row cannot be written: the registrations stay with the old key.
    refuse("update", "drivers");
    try {
        ChangeDriverKey(M4TestDB::conn(), 1000010, 12, 99);
        QFAIL("the failed change passed");
    } catch (const EDatabaseError &e) {
        // The trigger's message is passed on unchanged.
        QCOMPARE(e.message(), QStringLiteral("Odbijeno"));
    }
    QCOMPARE(registrations(), QStringList{"1|12|Y"});
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT Button FROM drivers")), QStringLiteral("12"));
    QVERIFY(!M4TestDB::conn()->InTransaction());
    // A check that cannot be made changes nothing either.
    cleanup();
    {
        TTableAway away(QStringLiteral("drivers"));
        // With the drivers table hidden, the duplicate check itself fails and the change raises
        // before moving any registration.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ChangeDriverKey(M4TestDB::conn(), 1000010, 12, 99));
    }
    QCOMPARE(registrations(), QStringList{"1|12|Y"});
}

void TestDriverRecord::driverDeletedMeanwhile_data()
{
    QTest::addColumn<bool>("keyChange");   // else the editor's save
    QTest::newRow("edited") << false;
    QTest::newRow("key changed") << true;
}

// Another console deletes the driver after it was read here: nothing is written, the
// registrations of its key stay where they are.
void TestDriverRecord::driverDeletedMeanwhile()
{
    QFETCH(bool, keyChange);
    addDriver(1000010, "Ana", 12);
    addRegistration(1, "2024-05-01 08:00:00", 12, "Y");
    TDriverRecord r;
    QCOMPARE(ReadDriverRecord(M4TestDB::conn(), 1000010, r), TDriverRead::Found);
    // A second connection stands in for the other console.
    auto other = M4TestDB::newConnection();
    DeleteDriverRecord(other.get(), 1000010);
    r.DriverName = QStringLiteral("Ana B.");
    r.Button = 99;
    try {
        if (keyChange)
            ChangeDriverKey(M4TestDB::conn(), 1000010, 12, 99);
        else
            SaveDriverRecord(M4TestDB::conn(), r, false, 1000000);
        QFAIL("the save of a deleted driver passed");
    } catch (const EDatabaseError &e) {
        // The save or key change reports this fixed message instead of writing to a row that is
        // gone.
        QCOMPARE(e.message(), QStringLiteral("Vozač je u međuvremenu obrisan; ništa nije spremljeno."));
    }
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM drivers")), QStringLiteral("0"));
    QCOMPARE(registrations(), QStringList{"1|12|Y"});
    QVERIFY(!M4TestDB::conn()->InTransaction());
}

void TestDriverRecord::twoSaversOneKey_data()
{
    QTest::addColumn<QString>("first");    // "new" driver or "change" of Ana's key
    QTest::addColumn<QString>("second");
    // The kind of statement named here belongs to the first saver: INSERT for a new driver, UPDATE
    // for a key change or an edit.
    QTest::addColumn<QString>("held");     // the first saver's statement the gate holds
    QTest::newRow("two new drivers") << "new" << "new" << "INSERT";
    QTest::newRow("a new driver, then a key change") << "new" << "change" << "INSERT";
    QTest::newRow("a key change, then a new driver") << "change" << "new" << "UPDATE";
    QTest::newRow("an edit, then a new driver") << "edit" << "new" << "UPDATE";
}

// The first save of key 77 is held inside its transaction; the second waits for it, then
// sees the key taken and refuses.
void TestDriverRecord::twoSaversOneKey()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, held);
    addDriver(1000010, "Ana", 12);
    addDriver(1000011, "Bruno", 13);
    // Builds a saver for one connection: "change" moves Ana's key from 12 to 77, "new" inserts a
    // driver with key 77, and "edit" gives Bruno key 77; each returns "saved" or "refused".
    auto save = [](const QString &how) {
        return [how](TZConnection *c) {
            if (how == QLatin1String("change")) {
                const TDriverKeyChange changed = ChangeDriverKey(c, 1000010, 12, 77);
                return changed == TDriverKeyChange::Changed ? QStringLiteral("saved") : QStringLiteral("refused");
            }
            TDriverRecord r{how == QLatin1String("edit") ? 1000011 : 0, "Novi", "", 0, 77, "", "", true, 0,
                            QByteArray()};
            const TDriverSave saved = SaveDriverRecord(c, r, how == QLatin1String("new"), 1000000);
            return saved == TDriverSave::Saved ? QStringLiteral("saved") : QStringLiteral("refused");
        };
    };
    // RaceTwoSaves is given the table, the statement kind to hold and both savers; the test
    // expects the first to be saved and the second refused.
    const TSaveRace race = RaceTwoSaves(QStringLiteral("drivers"), held, save(first), save(second));
    QCOMPARE(race.first, QStringLiteral("saved"));
    QCOMPARE(race.second, QStringLiteral("refused"));
    // Whichever order the savers ran in, exactly one driver holds key 77.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM drivers WHERE Button=77")), QStringLiteral("1"));
}

void TestDriverRecord::deleteLeavesRegistrations()
{
    addDriver(1000010, "Ana", 12);
    addDriver(1000011, "Bruno", 13);
    addRegistration(1, "2024-05-01 08:00:00", 12, "Y");
    // Deleting a driver leaves the registrations of its key in place.
    DeleteDriverRecord(M4TestDB::conn(), 1000010);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(DriverID) FROM drivers")), QStringLiteral("1000011"));
    QCOMPARE(registrations(), QStringList{"1|12|Y"});
    refuse("delete", "drivers");
    // A refused delete raises and leaves the driver in place.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, DeleteDriverRecord(M4TestDB::conn(), 1000011));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM drivers")), QStringLiteral("1"));
}

void TestDriverRecord::workPlaces()
{
    // Inserted out of ID order, to show the list is sorted by name.
    M4TestDB::exec(QStringLiteral("INSERT INTO driverworkplace VALUES (3, 'Skladište'), (1, 'Vozač kamiona'), "
                                  "(2, 'Dostava')"));
    const TWorkPlaceChoice places = LoadWorkPlaces(M4TestDB::conn());
    QVERIFY(places.Ok);
    QStringList shown;
    for (const TWorkPlaceItem &p : places.Rows)
        shown << QStringLiteral("%1=%2").arg(p.WorkPlaceName).arg(p.WorkPlaceID);
    QCOMPARE(shown, QStringList({"Dostava=2", "Skladište=3", "Vozač kamiona=1"}));
    TTableAway away(QStringLiteral("driverworkplace"));
    // A failed load reports Ok false, no rows, and the server text naming the table.
    const TWorkPlaceChoice failed = LoadWorkPlaces(M4TestDB::conn());
    QVERIFY(!failed.Ok);
    QVERIFY(failed.Rows.isEmpty());
    QVERIFY2(failed.ErrorText.contains(QStringLiteral("driverworkplace")), qPrintable(failed.ErrorText));
}

void TestDriverRecord::photoFromFile()
{
    QTemporaryDir dir;
    // A wide bitmap is stretched, not cut: its left half red, its right half green.
    QImage source(400, 100, QImage::Format_RGB32);
    source.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 200; x < 400; ++x)
            source.setPixelColor(x, y, Qt::green);
    const QString bmp = dir.filePath(QStringLiteral("foto.bmp"));
    QVERIFY(source.save(bmp, "BMP"));
    // The 400×100 bitmap is converted into a JPEG photo of the fixed photo size.
    const QByteArray photo = DriverPhotoFromFile(bmp);
    // Every JPEG starts with the bytes FF D8.
    QVERIFY(photo.startsWith("\xFF\xD8"));
    const QImage image = DriverPhotoImage(photo);
    QCOMPARE(image.size(), QSize(DriverPhotoWidth, DriverPhotoHeight));
    // One point sampled in each part of the resized photo must keep its own colour; the limits
    // leave room for JPEG loss.
    QVERIFY(image.pixelColor(20, 50).red() > 200 && image.pixelColor(20, 50).green() < 60);
    QVERIFY(image.pixelColor(70, 50).green() > 200 && image.pixelColor(70, 50).red() < 60);

    // A file with a bitmap name but text content, a missing file and bytes that are no image all
    // give an empty or null result rather than an error.
    const QString text = dir.filePath(QStringLiteral("nije.bmp"));
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("nije slika");
    f.close();
    QVERIFY(DriverPhotoFromFile(text).isEmpty());
    QVERIFY(DriverPhotoFromFile(dir.filePath(QStringLiteral("nema.bmp"))).isEmpty());
    QVERIFY(DriverPhotoImage(QByteArray("nije slika")).isNull());
    QVERIFY(DriverPhotoImage(QByteArray()).isNull());
}

QTEST_GUILESS_MAIN(TestDriverRecord)
#include "tst_driverrecord.moc"
