// The drivers currently registered on each vehicle: the registration rule and its edges,
// both forms of reading giving the same rows on a varied installation, keys near 2^62
// kept apart, the vehicles taken from the map object store, and reads that fail.
#include "drivers/omxcDriverRegistrations.h"
#include "m4testdb.h"
#include "mapstore/omxcStorage.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Checks how the drivers logged in on each vehicle at the fixed moment kNow are read, against a
// database refilled before every test with two work places. Helpers insert cars, drivers and
// button rows with escaped values, and build photo bytes. A registration is flattened into "key
// name time place photo" text, so each expected result fits on one line. LoadCurrentRegistrations
// reads all listed vehicles together and can report its statement count, while
// LoadCurrentRegistrationsPerVehicle reads them one at a time. Most tests run both forms and
// require equal rows. kNow is fixed, so offsets in minutes give exact expected times.
const TDateTime kNow = TDateTime::fromParts(2024, 5, 10, 12, 0, 0);
// kNear62 and kNear62 + 1 differ only in the lowest bit, which a double cannot hold at this size.
// The two keys must stay distinct through every read and comparison.
const qint64 kNear62 = qint64(1) << 62;

// A time relative to kNow, in minutes.
QString at(int minutes)
{
    // Minutes are widened to qint64 before multiplying by 60. For example, at(-60) is one hour
    // before kNow, and at(1440) is the same hour on the next day.
    return DateTimeToSQL(kNow.addSeconds(qint64(minutes) * 60));
}

void addCar(int id, const QString &description = QString())
{
    // The name pattern "Vozilo %1" matches the one vehicles() passes. The description is escaped,
    // so quotes and line breaks survive, as vehicleFields checks.
    M4TestDB::exec(QStringLiteral("INSERT INTO cars SET CarID=%1, CarName=\"Vozilo %1\", CarDescription=\"%2\"")
                       .arg(id)
                       .arg(EscapeSQL(description)));
}

void addDriver(int id, const QString &name, qint64 key, int workPlace = 0, const QByteArray &photo = QByteArray())
{
    // Name and photo are both escaped, and the description is derived from the name. An empty
    // photo gives an empty DriverImage, which drivers() prints as "-".
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers SET DriverID=%1, DriverName=\"%2\", DriverDesc=\"Opis %2\", "
                                  "Button=%3, WorkPlaceID=%4, DriverImage=\"%5\"")
                       .arg(id)
                       .arg(EscapeSQL(name))
                       .arg(key)
                       .arg(workPlace)
                       .arg(EscapeSQLBytes(photo)));
}

// login: "Y", "N", anything else, or "NULL".
void addRow(int car, const QString &time, qint64 key, const QString &login)
{
    // "NULL" is inserted unquoted so the column holds a real SQL NULL. Every other value,
    // including "y" or "X", is quoted as text.
    M4TestDB::exec(QStringLiteral("INSERT INTO button (CarID, ButtonTime, Button, ButtonLogin) VALUES (%1, '%2', %3, %4)")
                       .arg(car)
                       .arg(time)
                       .arg(key)
                       .arg(login == QLatin1String("NULL") ? login : QLatin1Char('\'') + login + QLatin1Char('\'')));
}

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

// "key name time place photo" of each shown driver, joined by " / ".
QString drivers(const TCurrentRegistration &r)
{
    // A missing name, place or photo prints as "-", and any non-empty image prints as "photo". The
    // time gets a T in place of its space, for example "10 Ana 2024-05-10T11:55:00 Dostava photo".
    QStringList out;
    for (const TRegisteredDriver &d : r.Drivers)
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(d.Button)
                   .arg(d.DriverName.isEmpty() ? QStringLiteral("-") : d.DriverName)
                   .arg(d.Time ? DateTimeToSQL(*d.Time).replace(QLatin1Char(' '), QLatin1Char('T')) : QStringLiteral("-"))
                   .arg(d.WorkPlaceName.isEmpty() ? QStringLiteral("-") : d.WorkPlaceName)
                   .arg(d.DriverImage.isEmpty() ? QStringLiteral("-") : QStringLiteral("photo"));
    return out.join(QStringLiteral(" / "));
}

QList<TRegistrationVehicle> vehicles(const QList<int> &ids)
{
    QList<TRegistrationVehicle> out;
    // Each vehicle gets the name addCar uses, a fixed group and an image id of id % 10, so
    // expected rows can be built from ids alone.
    for (int id : ids)
        out.append({id, QStringLiteral("Vozilo %1").arg(id), QStringLiteral("Negrupirano"), id % 10});
    return out;
}

} // namespace

class TestRegistrations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init()
    {
        M4TestDB::reset();
        // Work places 1 and 2 supply the names Dostava and Skladište that drivers() prints. Place
        // 0 has no row and prints as "-".
        M4TestDB::exec(QStringLiteral("INSERT INTO driverworkplace VALUES (1, 'Dostava'), (2, 'Skladište')"));
    }

    void registrationRule_data();
    void registrationRule();
    void keysNear62StayApart();
    void vehicleFields();
    void bothFormsAgreeOnAVariedInstallation();
    void vehiclesFromTheStore();
    void failedReadIsReported_data();
    void failedReadIsReported();
};

void TestRegistrations::registrationRule_data()
{
    QTest::addColumn<QStringList>("rows");      // "minutes key login" on vehicle 1
    QTest::addColumn<QString>("shown");
    QTest::newRow("no rows") << QStringList{} << "";
    // A login followed by a logout leaves nobody, so nothing is shown.
    QTest::newRow("login and logout") << QStringList{"-60 10 Y", "-30 10 N"} << "";
    // Logins minus logouts decide: three Y rows and two N rows leave Ana in. The time shown is
    // that of her newest row (-5 minutes, 11:55), not that of her first login.
    QTest::newRow("two logins, one logout: time of the newest row")
        << QStringList{"-60 10 Y", "-30 10 N", "-20 10 Y", "-10 10 N", "-5 10 Y"}
        << "10 Ana 2024-05-10T11:55:00 Dostava photo";
    // Two logins and one logout keep Ana in even though her newest row is a logout. The time shown
    // is that newest row, 11:20.
    QTest::newRow("newest row is a logout") << QStringList{"-60 10 Y", "-50 10 Y", "-40 10 N"}
                                            << "10 Ana 2024-05-10T11:20:00 Dostava photo";
    // Rows up to 1440 minutes after kNow count, so both 1439 and 1440 are included.
    QTest::newRow("within a day ahead counts") << QStringList{"1439 10 Y"}
                                               << "10 Ana 2024-05-11T11:59:00 Dostava photo";
    QTest::newRow("exactly a day ahead counts") << QStringList{"1440 10 Y"}
                                                << "10 Ana 2024-05-11T12:00:00 Dostava photo";
    // Rows 1441 minutes ahead are ignored. Bruno's login never counts, and Ana's later logout does
    // not cancel her earlier login.
    QTest::newRow("later does not") << QStringList{"-60 10 Y", "1441 10 N", "1441 11 Y"}
                                    << "10 Ana 2024-05-10T11:00:00 Dostava photo";
    // Only Y logs in. Lower-case y, X and NULL are all taken as logouts, so one login against
    // three logouts leaves nobody.
    QTest::newRow("any other value logs out") << QStringList{"-60 10 Y", "-50 10 y", "-40 10 X", "-30 10 NULL"} << "";
    // Three keys are in but only two are shown, picked and ordered by ascending key: -5, which no
    // driver holds, then 11. Key 12 is dropped.
    QTest::newRow("three keys: the first two by key")
        << QStringList{"-60 12 Y", "-50 11 Y", "-40 -5 Y"}
        << "-5 - 2024-05-10T11:20:00 - - / 11 Bruno 2024-05-10T11:10:00 Skladište -";
    // A key no driver holds still shows its key and time, with name, place and photo empty.
    QTest::newRow("key of no driver") << QStringList{"-60 77 Y"} << "77 - 2024-05-10T11:00:00 - -";
    // Both drivers have photos, but only the first shown driver carries one. Ana (key 10) is first
    // by key although she logged in later.
    QTest::newRow("photo of the first only") << QStringList{"-60 11 Y", "-50 10 Y"}
                                             << "10 Ana 2024-05-10T11:10:00 Dostava photo / 11 Bruno "
                                                "2024-05-10T11:00:00 Skladište -";
    // Duplicate rows are not merged: two identical logins against one logout leave Ana in.
    QTest::newRow("identical rows count each") << QStringList{"-60 10 Y", "-60 10 Y", "-30 10 N"}
                                               << "10 Ana 2024-05-10T11:30:00 Dostava photo";
    // Ana's login on vehicle 2 does not count on vehicle 1, so her logout here leaves vehicle 1
    // empty.
    QTest::newRow("another vehicle's rows") << QStringList{"-60 10 N"} << "";
}

void TestRegistrations::registrationRule()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, shown);
    addCar(1);
    addCar(2);
    addDriver(1000010, QStringLiteral("Ana"), 10, 1, jpeg(Qt::red));
    addDriver(1000011, QStringLiteral("Bruno"), 11, 2, jpeg(Qt::green));
    for (const QString &r : rows) {
        // Each entry is "minutes key login", added on vehicle 1 at that offset from kNow.
        const QStringList p = r.split(QLatin1Char(' '));
        addRow(1, at(p[0].toInt()), p[1].toLongLong(), p[2]);
    }
    // Vehicle 2 is logged in by Ana all the time.
    addRow(2, at(-600), 10, QStringLiteral("Y"));
    int statements = 0;
    const TCurrentRegistrations set = LoadCurrentRegistrations(M4TestDB::conn(), vehicles({1, 2}), kNow, &statements);
    QVERIFY(set.Ok);
    // The read for all vehicles together must stay within four statements whatever the rows are.
    QVERIFY(statements <= 4);
    QCOMPARE(set.Rows.size(), 2);
    QCOMPARE(drivers(set.Rows[0]), shown);
    QCOMPARE(drivers(set.Rows[1]), QStringLiteral("10 Ana 2024-05-10T02:00:00 Dostava photo"));
    const TCurrentRegistrations reference = LoadCurrentRegistrationsPerVehicle(M4TestDB::conn(), vehicles({1, 2}), kNow);
    QVERIFY(reference.Ok);
    // The per-vehicle read serves as the reference, and both forms must give equal rows.
    QCOMPARE(set.Rows, reference.Rows);
}

void TestRegistrations::keysNear62StayApart()
{
    addCar(1);
    addCar(2);
    addDriver(1000010, QStringLiteral("Ana"), kNear62, 1, jpeg(Qt::red));
    addDriver(1000011, QStringLiteral("Bruno"), kNear62 + 1, 2, jpeg(Qt::green));
    // The most negative qint64 is another edge case, and its row is the newest on vehicle 2.
    addDriver(1000012, QStringLiteral("Cvijeta"), std::numeric_limits<qint64>::min(), 1);
    // Vehicle 1: Ana in, Bruno out; taken together they would cancel out.
    addRow(1, at(-60), kNear62, QStringLiteral("Y"));
    addRow(1, at(-30), kNear62 + 1, QStringLiteral("N"));
    // Vehicle 2: Bruno in twice, out once; Ana's newer log-out is not his.
    addRow(2, at(-60), kNear62 + 1, QStringLiteral("Y"));
    addRow(2, at(-50), kNear62 + 1, QStringLiteral("Y"));
    addRow(2, at(-40), kNear62 + 1, QStringLiteral("N"));
    addRow(2, at(-10), kNear62, QStringLiteral("N"));
    addRow(2, at(-5), std::numeric_limits<qint64>::min(), QStringLiteral("Y"));
    const TCurrentRegistrations set = LoadCurrentRegistrations(M4TestDB::conn(), vehicles({1, 2}), kNow);
    const TCurrentRegistrations reference = LoadCurrentRegistrationsPerVehicle(M4TestDB::conn(), vehicles({1, 2}), kNow);
    QVERIFY(set.Ok && reference.Ok);
    // Keys are printed in full. On vehicle 2 the lowest key comes first, and only that first
    // driver could carry a photo.
    QCOMPARE(drivers(set.Rows[0]), QStringLiteral("4611686018427387904 Ana 2024-05-10T11:00:00 Dostava photo"));
    QCOMPARE(drivers(set.Rows[1]), QStringLiteral("-9223372036854775808 Cvijeta 2024-05-10T11:55:00 Dostava - / "
                                                  "4611686018427387905 Bruno 2024-05-10T11:20:00 Skladište -"));
    QCOMPARE(set.Rows, reference.Rows);
}

void TestRegistrations::vehicleFields()
{
    // A description with CR LF and quotes must come back exactly as written.
    addCar(1, QStringLiteral("Opis\r\nvozila \"1\""));
    addCar(3);
    // Vehicle 2 is listed but never added to cars. The names and groups come from this list, not
    // from the table.
    QList<TRegistrationVehicle> list = {{1, "ZG 1-AB", "Kamioni", 4}, {2, "Nema ga", "Negrupirano", 0},
                                        {3, "ZG 3-CD", "Negrupirano", 7}};
    const TCurrentRegistrations set = LoadCurrentRegistrations(M4TestDB::conn(), list, kNow);
    QVERIFY(set.Ok);
    // In the given order, with the given names; a vehicle gone from cars has no description.
    const QList<TCurrentRegistration> expected = {{1, "ZG 1-AB", "Kamioni", "Opis\r\nvozila \"1\"", 4, {}},
                                                  {2, "Nema ga", "Negrupirano", "", 0, {}},
                                                  {3, "ZG 3-CD", "Negrupirano", "", 7, {}}};
    QCOMPARE(set.Rows, expected);
    QCOMPARE(LoadCurrentRegistrationsPerVehicle(M4TestDB::conn(), list, kNow).Rows, expected);
    // No vehicles: nothing to read.
    int statements = -1;
    // An empty vehicle list returns no rows and runs no statement. statements starts at -1, which
    // shows the count was written.
    QVERIFY(LoadCurrentRegistrations(M4TestDB::conn(), {}, kNow, &statements).Rows.isEmpty());
    QCOMPARE(statements, 0);
}

void TestRegistrations::bothFormsAgreeOnAVariedInstallation()
{
    // A fixed seed makes every run generate the same installation, so a failure can be reproduced.
    QRandomGenerator random(20240510);
    QList<int> ids;
    for (int car = 1; car <= 60; ++car) {
        addCar(car, QStringLiteral("Opis %1").arg(car));
        ids << car;
    }
    // Keys: small ones, negative ones, neighbours near 2^62; some held by two drivers,
    // some by none.
    QList<qint64> keys;
    // 36 keys, interleaved as small, negative and near kNear62.
    for (int i = 0; i < 12; ++i)
        keys << qint64(100 + i) << -qint64(1000 + i) << kNear62 + i;
    int id = 1000010;
    // Only the first 30 keys get a driver, so the last six, two of each kind, have none. Photos
    // cycle through none, a real JPEG and bytes that are not an image. Work place 0 has no name.
    for (int i = 0; i < keys.size() - 6; ++i) {
        const QByteArray photo = i % 3 == 0 ? QByteArray() : (i % 3 == 1 ? jpeg(QColor::fromHsv(i * 9, 200, 200))
                                                                          : QByteArray("nije slika"));
        addDriver(id++, QStringLiteral("Vozač %1").arg(i), keys[i], i % 3, photo);
        // Every seventh key (i = 0, 7, 14 and so on) is shared by a second driver at work place 2.
        if (i % 7 == 0)
            addDriver(id++, QStringLiteral("Drugi %1").arg(i), keys[i], 2);
    }
    QStringList values;
    // A weighted choice of login value: three in seven are Y, two are N, one is NULL and one is X.
    const char *logins[] = {"'Y'", "'Y'", "'Y'", "'N'", "'N'", "NULL", "'X'"};
    for (int i = 0; i < 4000; ++i) {
        // bounded(62) returns 0 to 61, so cars run from 1 to 62.
        const int car = 1 + int(random.bounded(62));     // 61 and 62 are not listed
        // Each vehicle sees a few keys of its own (vehicles 6, 12, ... none).
        const int keyCount = car % 6;
        // Vehicles whose id is a multiple of 6 get no rows at all.
        if (keyCount == 0)
            continue;
        // Each vehicle draws from car % 6 consecutive keys, starting at car * 5 and wrapping
        // around the list. For example, car 7 has one key, keys[35].
        const qint64 key = keys[(car * 5 + int(random.bounded(keyCount))) % keys.size()];
        // Mostly the past, some within the day ahead, some later; some share a second.
        const int minutes = int(random.bounded(20000)) - 18000 + (i % 50 == 0 ? 1440 : 0);
        values << QStringLiteral("(%1, '%2', %3, %4)")
                      .arg(car)
                      .arg(at(minutes - minutes % 5))
                      .arg(key)
                      .arg(QLatin1String(logins[random.bounded(7)]));
    }
    // All generated rows are inserted in a single statement.
    M4TestDB::exec(QStringLiteral("INSERT INTO button (CarID, ButtonTime, Button, ButtonLogin) VALUES ") +
                   values.join(QLatin1Char(',')));
    int setStatements = 0, referenceStatements = 0;
    const TCurrentRegistrations set = LoadCurrentRegistrations(M4TestDB::conn(), vehicles(ids), kNow, &setStatements);
    const TCurrentRegistrations reference =
        LoadCurrentRegistrationsPerVehicle(M4TestDB::conn(), vehicles(ids), kNow, &referenceStatements);
    QVERIFY(set.Ok && reference.Ok);
    // One row per listed vehicle, with 61 and 62 left out.
    QCOMPARE(set.Rows.size(), 60);
    // The fixture exercises what it should: vehicles with none, one and two drivers,
    // photos and keys without a driver.
    int withTwo = 0, withOne = 0, withNone = 0, photos = 0, nameless = 0;
    for (const TCurrentRegistration &r : set.Rows) {
        (r.Drivers.size() == 2 ? withTwo : r.Drivers.size() == 1 ? withOne : withNone)++;
        for (const TRegisteredDriver &d : r.Drivers) {
            photos += !d.DriverImage.isEmpty();
            nameless += d.DriverName.isEmpty();
        }
    }
    // Guards the fixture itself. If the seed or the ranges change and these counts drop, the
    // comparison below would prove little.
    QVERIFY2(withTwo > 5 && withOne > 5 && withNone > 5 && photos > 5 && nameless > 0,
             qPrintable(QStringLiteral("%1 %2 %3 %4 %5").arg(withTwo).arg(withOne).arg(withNone).arg(photos).arg(nameless)));
    // Compared row by row, so a failure names the vehicle and prints both readings.
    for (int i = 0; i < set.Rows.size(); ++i)
        QVERIFY2(set.Rows[i] == reference.Rows[i],
                 qPrintable(QStringLiteral("vehicle %1: %2 | %3").arg(set.Rows[i].CarID).arg(drivers(set.Rows[i]),
                                                                                            drivers(reference.Rows[i]))));
    // The read for all vehicles stays within four statements, while the per-vehicle form needs
    // more than two per vehicle.
    QVERIFY(setStatements <= 4);
    QVERIFY(referenceStatements > 2 * 60);
}

void TestRegistrations::vehiclesFromTheStore()
{
    TOMXStorage store;
    store.AddObject(NewCarObject(5, "ZG 5", 2, "Kamioni", 0, 0, 3, 6, 1));
    store.AddObject(NewCarObject(3, "ZG 3", 0, "", 0, 0, 3, 65535, 1));
    // The vehicles come back in the order they were added. The group name is kept as given, an
    // empty group becomes Negrupirano, and image ids 6 and 65535 come back unchanged.
    const QList<TRegistrationVehicle> list = RegistrationVehicles(store);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].CarID, 5);
    QCOMPARE(list[0].CarName, QStringLiteral("ZG 5"));
    QCOMPARE(list[0].CarGroup, QStringLiteral("Kamioni"));
    QCOMPARE(list[0].CarImageID, 6);
    QCOMPARE(list[1].CarID, 3);
    QCOMPARE(list[1].CarGroup, QStringLiteral("Negrupirano"));
    QCOMPARE(list[1].CarImageID, 65535);
}

void TestRegistrations::failedReadIsReported_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("cars") << "cars";
    QTest::newRow("button") << "button";
    QTest::newRow("drivers") << "drivers";
    QTest::newRow("work places") << "driverworkplace";
}

void TestRegistrations::failedReadIsReported()
{
    QFETCH(QString, table);
    addCar(1);
    addDriver(1000010, QStringLiteral("Ana"), 10, 1);
    addRow(1, at(-60), 10, QStringLiteral("Y"));
    // Held for the whole loop, so both forms read while the table is away. Each must fail with no
    // rows and an error naming the table.
    TTableAway away(table);
    for (bool perVehicle : {false, true}) {
        const TCurrentRegistrations r =
            perVehicle ? LoadCurrentRegistrationsPerVehicle(M4TestDB::conn(), vehicles({1}), kNow)
                       : LoadCurrentRegistrations(M4TestDB::conn(), vehicles({1}), kNow);
        QVERIFY(!r.Ok);
        QVERIFY(r.Rows.isEmpty());
        // The error must name the missing table, and its full text is printed on failure.
        QVERIFY2(r.ErrorText.contains(table + QStringLiteral("' doesn't exist")), qPrintable(r.ErrorText));
    }
}

QTEST_GUILESS_MAIN(TestRegistrations)
#include "tst_registrations.moc"
