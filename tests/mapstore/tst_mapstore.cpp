/*
 * Exercises the map object store and the zone loader against a test database that `init` resets
 * before every test and every data row. The pure helpers are checked first: kind names, the
 * selection caption, and the packed car and zone data blocks, byte for byte. Next come the
 * in-memory rules of TOMXStorage: one list per kind, selection, in-place replacement, and
 * `syncKind`. `syncKind` keeps the records a window holds, retires the ones that leave the list
 * and frees them only on `ClearKind`. The last group loads zones through `LoadDBObjects` from the
 * `zones`, `zonepoints` and `dbgroups` tables, filtered by administrator flag or linked zone
 * groups, and checks that failed reads leave the held zones untouched.
 */
#include "m4testdb.h"

#include "login/omxcUser.h"
#include "mapstore/omxcDBObjects.h"
#include "mapstore/omxcStorage.h"

#include <QSet>
#include <QtTest>

namespace {

// Spaces in the literal are removed before parsing, so the expected bytes can be grouped by field
// for reading while still matching a block with no separators.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Collects the held zone IDs as a set, so load results can be compared without depending on the
// order in which rows come back.
QSet<int> zoneIDs(const TOMXStorage &store)
{
    QSet<int> ids;
    for (const TOMXDBObject *o : store.Objects(okZone))
        ids.insert(o->ID);
    return ids;
}

// Zones 1 (no group), 2 (group 10), 3 (group 20), 4 (group NULL), 5 (group 30, a
// vehicle group's ID).
void insertZoneFixture()
{
    // A zone in group 10 or 20 gets that group's name. Group 30 has a different DBType, so zone 5
    // keeps GroupID 30 but gets no name, as loadZonesAdministrator checks.
    M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups SET DBGroupID=10, DBType=\"A\", DBGroupName=\"Skladišta\""));
    M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups SET DBGroupID=20, DBType=\"A\", DBGroupName=\"Kupci\""));
    M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups SET DBGroupID=30, DBType=\"C\", DBGroupName=\"Kamioni\""));
    // ZoneColor NULL on zone 3 and ZoneGroupID NULL on zone 4 must both read back as 0.
    M4TestDB::exec(QStringLiteral("INSERT INTO zones SET ZoneID=1, ZoneGroupID=0, ZoneName=\"Centar\", ZoneColor=255"));
    M4TestDB::exec(QStringLiteral("INSERT INTO zones SET ZoneID=2, ZoneGroupID=10, ZoneName=\"Skladište Sesvete\", ZoneColor=65280"));
    M4TestDB::exec(QStringLiteral("INSERT INTO zones SET ZoneID=3, ZoneGroupID=20, ZoneName=\"Kupac Rijeka\", ZoneColor=NULL"));
    M4TestDB::exec(QStringLiteral("INSERT INTO zones SET ZoneID=4, ZoneGroupID=NULL, ZoneName=\"Bez grupe\""));
    M4TestDB::exec(QStringLiteral("INSERT INTO zones SET ZoneID=5, ZoneGroupID=30, ZoneName=\"Tuđa grupa\""));
    // Zone 2: three points inserted out of order.
    M4TestDB::exec(QStringLiteral("INSERT INTO zonepoints SET ZoneID=2, PointOrder=2, PointX=2, PointY=5"));
    // PointOrder decides the sequence, not insert order, so zone 2's polygon reads (1,2), (3,0),
    // (2,5).
    M4TestDB::exec(QStringLiteral("INSERT INTO zonepoints SET ZoneID=2, PointOrder=0, PointX=1, PointY=2"));
    M4TestDB::exec(QStringLiteral("INSERT INTO zonepoints SET ZoneID=2, PointOrder=1, PointX=3, PointY=0"));
    // Zone 3: one point without a value.
    M4TestDB::exec(QStringLiteral("INSERT INTO zonepoints SET ZoneID=3, PointOrder=0, PointX=15.5, PointY=45.25"));
    // The NULL coordinates become 0 and still count toward the bounding box.
    M4TestDB::exec(QStringLiteral("INSERT INTO zonepoints SET ZoneID=3, PointOrder=1, PointX=NULL, PointY=46.5"));
    M4TestDB::exec(QStringLiteral("INSERT INTO zonepoints SET ZoneID=3, PointOrder=2, PointX=16.25, PointY=NULL"));
}

} // namespace

class tst_mapstore : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row, so fixtures never pile up
    // between tests.
    void init() { M4TestDB::reset(); }

    void kindNames_data();
    void kindNames();
    void emptySelectionCaption();

    void carBlock_data();
    void carBlock();
    void carBlockShortData();
    void newCarObject();
    void zoneBlock();
    void zoneBlockAnnouncingMorePointsThanItHolds();

    void listsPerKind();
    void clearKindDeselects();
    void updateObjectReplacesInPlace();
    void syncKindKeepsHeldRecords();
    void syncKindTakesBackARemovedRecord();
    void syncKindMatchesRepeatedIDsInOrder();
    void clearKindFreesRemovedRecords();
    void atlasPathEmptiesLists();

    void loadZonesAdministrator();
    void loadZonesTwiceKeepsOneRecordPerZone();
    void loadZonesVisibility_data();
    void loadZonesVisibility();
    void loadZonesForUser();
    void loadZonesLeavesVehicles();
    void loadOtherKindsRefused();
    void loadZonesFailedQueryKeepsTheZones();
    void loadZonesPointsByZoneInOrder_data();
    void loadZonesPointsByZoneInOrder();
    void loadZonesFailedPointReadKeepsTheZones();
};

void tst_mapstore::kindNames_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    // The kinds from 32 to 44 each have a name; the three rows that follow show that values on
    // either side, and a negative one, give an empty string.
    QTest::newRow("32") << 32 << QStringLiteral("Geo-točka");
    QTest::newRow("33") << 33 << QStringLiteral("Vozač");
    QTest::newRow("34") << 34 << QStringLiteral("Vozilo");
    QTest::newRow("35") << 35 << QStringLiteral("Objekt");
    QTest::newRow("36") << 36 << QStringLiteral("RFID točka");
    QTest::newRow("37") << 37 << QStringLiteral("Istakanje plina");
    QTest::newRow("38") << 38 << QStringLiteral("Događaj");
    QTest::newRow("39") << 39 << QStringLiteral("Zaustavljanje");
    QTest::newRow("40") << 40 << QStringLiteral("Gašenje motora");
    QTest::newRow("41") << 41 << QStringLiteral("Put");
    QTest::newRow("42") << 42 << QStringLiteral("Ruta");
    QTest::newRow("43") << 43 << QStringLiteral("Zona");
    QTest::newRow("44") << 44 << QStringLiteral("Odašiljač");
    QTest::newRow("31 unnamed") << 31 << QString();
    QTest::newRow("45 unnamed") << 45 << QString();
    QTest::newRow("-1 unnamed") << -1 << QString();
}

void tst_mapstore::kindNames()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QCOMPARE(ObjectKindName(kind, 0), name);
}

void tst_mapstore::emptySelectionCaption()
{
    TOMXStorage store;
    QVERIFY(store.Selection().IsEmpty());
    // With nothing selected the caption is a fixed text; once a record is selected, it becomes the
    // kind name, a colon, and the record's Name.
    QCOMPARE(store.Selection().Caption(), QStringLiteral("Bez odabira"));
    TOMXDBObject *car = store.AddObject(NewCarObject(7, QStringLiteral("ZG-123-AB"), 0, QString(), 0, 0, 0, 0, 0));
    store.Select(car);
    QCOMPARE(store.Selection().Caption(), QStringLiteral("Vozilo: ZG-123-AB"));
}

void tst_mapstore::carBlock_data()
{
    QTest::addColumn<int>("imageID");
    QTest::addColumn<int>("typeID");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("readImageID");
    QTest::addColumn<int>("readTypeID");
    QTest::newRow("zero") << 0 << 0 << hex("0000 0000 00 00000000 00 0000") << 0 << 0;
    QTest::newRow("typical") << 7 << 1000005 << hex("0000 0700 00 45420f00 00 0000") << 7 << 1000005;
    QTest::newRow("16-bit image") << 0x1234 << 0x7f010203 << hex("0000 3412 00 0302017f 00 0000") << 0x1234 << 0x7f010203;
    // The image ID is kept in 16 bits: 70000 - 65536 = 4464 is what comes back, while the type ID
    // survives whole.
    QTest::newRow("image beyond 16 bits is cut") << 70000 << 1 << hex("0000 7011 00 01000000 00 0000") << 4464 << 1;
    QTest::newRow("negative type") << 1 << -2 << hex("0000 0100 00 feffffff 00 0000") << 1 << -2;
}

void tst_mapstore::carBlock()
{
    QFETCH(int, imageID);
    QFETCH(int, typeID);
    QFETCH(QByteArray, bytes);
    QFETCH(int, readImageID);
    QFETCH(int, readTypeID);
    const QByteArray block = CarDataBlock(imageID, typeID);
    // The block is 12 bytes for every input, negative type IDs included.
    QCOMPARE(block.size(), 12);
    QCOMPARE(block.toHex(' '), bytes.toHex(' '));
    QCOMPARE(CarDataImageID(block), readImageID);
    QCOMPARE(CarDataTypeID(block), readTypeID);
}

void tst_mapstore::carBlockShortData()
{
    // A block too short to reach a field reads as 0 instead of failing.
    QCOMPARE(CarDataImageID(QByteArray()), 0);
    QCOMPARE(CarDataImageID(hex("000007")), 0);
    // Eight bytes hold only part of the type ID field, and a partial field still reads 0, not a
    // truncated value.
    QCOMPARE(CarDataTypeID(hex("0000 0700 00 454200")), 0);
}

void tst_mapstore::newCarObject()
{
    // Arguments in order: ID, name, group ID, group name, icon, color, device version, image ID,
    // type ID.
    const auto car = NewCarObject(1000003, QStringLiteral("ZG-1234-Č"), 12, QStringLiteral("Kamioni"), 5, 0x00FF00,
                                  45, 3, 1000001);
    QCOMPARE(car->Kind, quint8(34));
    QCOMPARE(car->ID, 1000003);
    QCOMPARE(car->Name, QStringLiteral("ZG-1234-Č"));
    QCOMPARE(car->GroupID, 12);
    QCOMPARE(car->GroupName, QStringLiteral("Kamioni"));
    QCOMPARE(car->Icon, qint16(5));
    QCOMPARE(car->Color, 0x00FF00);
    QCOMPARE(car->DeviceVersion, quint8(45));
    QCOMPARE(car->X, 0.0f);
    QCOMPARE(car->Y, 0.0f);
    // A new car has no position yet: centre and bounding box are all zero until something fills
    // them in.
    QCOMPARE(car->MinX + car->MaxX + car->MinY + car->MaxY, 0.0);
    QCOMPARE(car->IconState, quint8(0));
    QCOMPARE(car->Selected, quint8(0));
    // New records start checked and unselected, with no owner.
    QCOMPARE(car->Checked, quint8(1));
    QVERIFY(car->Owner == nullptr);
    QCOMPARE(car->DataSize(), 12);
    QCOMPARE(CarDataImageID(car->Data), 3);
    QCOMPARE(CarDataTypeID(car->Data), 1000001);
}

void tst_mapstore::zoneBlock()
{
    // Even an empty polygon gets the 8-byte header, announcing 0 points.
    QCOMPARE(ZoneDataBlock({}).toHex(' '), QByteArray("00 00 00 00 00 00 00 00"));
    const QByteArray block = ZoneDataBlock({QPointF(1, 2), QPointF(3, 0), QPointF(2, 5)});
    // 8 header bytes plus 9 bytes per point: 8 + 3 × 9 = 35.
    QCOMPARE(block.size(), 35);
    QCOMPARE(block.toHex(' '), hex("03000000 00000000"
                                   "0000803f 00000040 00"
                                   "00004040 00000000 00"
                                   "00000040 0000a040 00").toHex(' '));
    QCOMPARE(ZoneDataPointCount(block), 3);
    QCOMPARE(ZoneDataPoint(block, 2), QPointF(2, 5));
    // Stored in single precision.
    const QByteArray fine = ZoneDataBlock({QPointF(15.123456789, 45.987654321)});
    // Coordinates are compared with their float-rounded values, since the block keeps only single
    // precision.
    QCOMPARE(ZoneDataPoint(fine, 0), QPointF(double(15.123456789f), double(45.987654321f)));
}

void tst_mapstore::zoneBlockAnnouncingMorePointsThanItHolds()
{
    QByteArray block = ZoneDataBlock({QPointF(1, 2), QPointF(3, 4)});
    // Two points make 8 + 2 × 9 = 26 bytes, and one chopped byte leaves 25. The header still
    // announces 2 points, which no longer fit.
    block.chop(1);
    // A block that cannot hold the points it announces reports 0 points, and reading point 0 gives
    // a default QPointF.
    QCOMPARE(ZoneDataPointCount(block), 0);
    QCOMPARE(ZoneDataPoint(block, 0), QPointF());
}

void tst_mapstore::listsPerKind()
{
    TOMXStorage store;
    // A fresh store is read-only and shows every DB option.
    QVERIFY(store.ReadOnly);
    QCOMPARE(store.DBObjectsVisible, AllDBOptions());
    QVERIFY(store.DBObjectsVisible.testFlag(adboCar) && store.DBObjectsVisible.testFlag(adboZone)
            && store.DBObjectsVisible.testFlag(adboTrans));

    TOMXDBObject *a = store.AddObject(NewCarObject(1, QStringLiteral("A"), 0, QString(), 0, 0, 0, 0, 0));
    TOMXDBObject *b = store.AddObject(NewCarObject(2, QStringLiteral("B"), 0, QString(), 0, 0, 0, 0, 0));
    auto zone = std::make_unique<TOMXDBObject>(okZone);
    zone->ID = 1;
    TOMXDBObject *z = store.AddObject(std::move(zone));
    QCOMPARE(store.Objects(okCar), (QList<TOMXDBObject *>{a, b}));
    QCOMPARE(store.Objects(okZone), (QList<TOMXDBObject *>{z}));
    QCOMPARE(store.FindObject(okCar, 1), a);
    QCOMPARE(store.FindObject(okZone, 2), nullptr);

    // Kinds without a list keep nothing.
    QCOMPARE(store.AddObject(std::make_unique<TOMXDBObject>(okDriver)), nullptr);
    QCOMPARE(store.AddObject(std::make_unique<TOMXDBObject>(quint8(45))), nullptr);
    QVERIFY(store.Objects(okDriver).isEmpty());

    // ClearKind empties only the named kind; the zone list below is unchanged.
    store.ClearKind(okCar);
    QCOMPARE(store.Count(okCar), 0);
    QCOMPARE(store.Objects(okZone), (QList<TOMXDBObject *>{z}));
}

void tst_mapstore::clearKindDeselects()
{
    TOMXStorage store;
    TOMXDBObject *car = store.AddObject(NewCarObject(1, QStringLiteral("A"), 0, QString(), 0, 0, 0, 0, 0));
    store.AddObject(std::make_unique<TOMXDBObject>(okZone));

    store.Select(car);
    // Clearing another kind leaves the car selection alone. Clearing the car list then empties the
    // selection, because the selected record left the store.
    store.ClearKind(okZone);
    QCOMPARE(store.Selection().Object, car);
    store.ClearKind(okCar);
    QVERIFY(store.Selection().IsEmpty());

    // A record the store does not hold is never selected.
    TOMXDBObject stray(okZone);
    // Select only accepts records the store holds in its lists.
    store.Select(&stray);
    QVERIFY(store.Selection().IsEmpty());
}

void tst_mapstore::updateObjectReplacesInPlace()
{
    TOMXStorage store;
    store.AddObject(NewCarObject(1, QStringLiteral("A"), 0, QString(), 0, 0, 0, 0, 0));
    TOMXDBObject *b = store.AddObject(NewCarObject(2, QStringLiteral("B"), 0, QString(), 0, 0, 0, 0, 0));
    store.AddObject(NewCarObject(3, QStringLiteral("C"), 0, QString(), 0, 0, 0, 0, 0));
    store.Select(b);

    // The record with the same ID is swapped at its old index (1), with a new pointer. The
    // selection on the old record is dropped even though the ID did not change.
    TOMXDBObject *b2 = store.UpdateObject(NewCarObject(2, QStringLiteral("B2"), 0, QString(), 0, 0, 0, 4, 0));
    QCOMPARE(store.Count(okCar), 3);
    QCOMPARE(store.Objects(okCar).at(1), b2);
    QCOMPARE(b2->Name, QStringLiteral("B2"));
    QVERIFY(store.Selection().IsEmpty());

    // An ID not yet held is appended at the end.
    TOMXDBObject *d = store.UpdateObject(NewCarObject(4, QStringLiteral("D"), 0, QString(), 0, 0, 0, 0, 0));
    QCOMPARE(store.Objects(okCar).last(), d);
    // The replaced record is retired, not freed: a window holding it can still read it.
    QVERIFY(b != b2);
    QVERIFY(b->isRemoved());
    QCOMPARE(b->Name, QStringLiteral("B"));
    QVERIFY(!b2->isRemoved());
    QCOMPARE(store.removedCount(okCar), 1);
}

namespace {

// Builds car records with fixed group 10 "G", icon 1, color 2, device version 3, image ID 4 and
// type ID 5; only ID and name vary.
std::vector<std::unique_ptr<TOMXDBObject>> cars(std::initializer_list<std::pair<int, const char *>> idsAndNames)
{
    std::vector<std::unique_ptr<TOMXDBObject>> records;
    for (const auto &[id, name] : idsAndNames)
        records.push_back(NewCarObject(id, QString::fromUtf8(name), 10, QStringLiteral("G"), 1, 2, 3, 4, 5));
    return records;
}

// Keeps list order, unlike zoneIDs, so sync tests can check positions.
QList<int> ids(const QList<TOMXDBObject *> &records)
{
    QList<int> result;
    for (const TOMXDBObject *o : records)
        result << o->ID;
    return result;
}

} // namespace

void tst_mapstore::syncKindKeepsHeldRecords()
{
    TOMXStorage store;
    auto zone = std::make_unique<TOMXDBObject>(okZone);
    zone->ID = 2;
    TOMXDBObject *z = store.AddObject(std::move(zone));
    // The zone with ID 2 shares an ID with car B, to show that syncing cars never touches other
    // kinds.
    store.syncKind(okCar, cars({{1, "A"}, {2, "B"}, {3, "C"}}));
    // What a window keeps: pointers, its checks and a selection.
    const QList<TOMXDBObject *> held = store.Objects(okCar);
    QCOMPARE(ids(held), (QList<int>{1, 2, 3}));
    // Window-side state set on held records; sync must keep Checked, IconState and the selection
    // while it refreshes the database fields.
    held.at(0)->Checked = 0;
    held.at(1)->IconState = 7;
    held.at(2)->Checked = 0;
    store.Select(held.at(1));

    // B renamed and regrouped, C gone, D and E new; given in another order.
    auto next = cars({{5, "E"}, {2, "B2"}, {1, "A"}, {4, "D"}});
    next.at(1)->GroupID = 11;
    next.at(1)->Data = CarDataBlock(9, 99);
    // The incoming order is E, B2, A, D. Held records stay where they were, and only the new IDs
    // take the incoming order among themselves.
    store.syncKind(okCar, std::move(next));

    const QList<TOMXDBObject *> now = store.Objects(okCar);
    QCOMPARE(ids(now), (QList<int>{1, 2, 5, 4}));   // held ones in place, new ones appended
    // Pointer identity is kept: the held records are updated in place, not replaced.
    QCOMPARE(now.at(0), held.at(0));
    QCOMPARE(now.at(1), held.at(1));
    QCOMPARE(held.at(0)->Checked, quint8(0));
    // B's Checked was never cleared, so it stays 1; A's cleared Checked survives too.
    QCOMPARE(held.at(1)->Checked, quint8(1));
    QCOMPARE(held.at(1)->IconState, quint8(7));
    QCOMPARE(held.at(1)->Name, QStringLiteral("B2"));
    QCOMPARE(held.at(1)->GroupID, 11);
    QCOMPARE(CarDataImageID(held.at(1)->Data), 9);
    QCOMPARE(CarDataTypeID(held.at(1)->Data), 99);
    QCOMPARE(store.Selection().Object, held.at(1));
    QCOMPARE(now.at(2)->Checked, quint8(1));
    QCOMPARE(now.at(3)->Name, QStringLiteral("D"));

    // C left the list but is still there for whoever holds it.
    QVERIFY(held.at(2)->isRemoved());
    QCOMPARE(held.at(2)->Name, QStringLiteral("C"));
    QCOMPARE(held.at(2)->Checked, quint8(0));
    // FindObject skips retired records, although C is still readable and counted by removedCount.
    QCOMPARE(store.FindObject(okCar, 3), nullptr);
    QCOMPARE(store.removedCount(okCar), 1);
    // Retired records cannot be selected.
    store.Select(held.at(2));
    QVERIFY(store.Selection().IsEmpty());

    // A selected record that goes is deselected; other kinds are left alone.
    store.Select(held.at(0));
    // A is missing from this list, so it is retired. A was selected, so the selection empties.
    store.syncKind(okCar, cars({{2, "B2"}, {5, "E"}, {4, "D"}}));
    QVERIFY(store.Selection().IsEmpty());
    QVERIFY(held.at(0)->isRemoved());
    QCOMPARE(store.Objects(okZone), (QList<TOMXDBObject *>{z}));
    QVERIFY(!z->isRemoved());
}

void tst_mapstore::syncKindTakesBackARemovedRecord()
{
    TOMXStorage store;
    // After B is retired and then comes back, sync revives the same record instead of adding a new
    // one. Its Checked of 0 is kept and the removed count drops back to 0.
    store.syncKind(okCar, cars({{1, "A"}, {2, "B"}}));
    TOMXDBObject *b = store.FindObject(okCar, 2);
    b->Checked = 0;
    store.syncKind(okCar, cars({{1, "A"}}));
    QVERIFY(b->isRemoved());
    store.syncKind(okCar, cars({{1, "A"}, {2, "B again"}}));
    QCOMPARE(store.FindObject(okCar, 2), b);
    QVERIFY(!b->isRemoved());
    QCOMPARE(b->Name, QStringLiteral("B again"));
    QCOMPARE(b->Checked, quint8(0));
    QCOMPARE(store.removedCount(okCar), 0);
    QCOMPARE(store.Count(okCar), 2);
}

void tst_mapstore::syncKindMatchesRepeatedIDsInOrder()
{
    TOMXStorage store;
    // Two records share ID 7, with the ID-8 record between them.
    store.syncKind(okCar, cars({{7, "first"}, {8, "other"}, {7, "second"}}));
    const QList<TOMXDBObject *> held = store.Objects(okCar);
    QCOMPARE(held.size(), 3);

    auto next = cars({{7, "first'"}, {7, "second'"}, {7, "third"}});
    next.push_back(std::make_unique<TOMXDBObject>(okZone));   // not a vehicle: dropped
    // A null entry is skipped as well.
    next.push_back(nullptr);
    store.syncKind(okCar, std::move(next));
    const QList<TOMXDBObject *> now = store.Objects(okCar);
    QCOMPARE(now.size(), 3);
    QCOMPARE(now.at(0), held.at(0));
    // Incoming 7s are matched to held 7s in list order: first to first, second to second. The
    // third 7 has no partner and is appended new, while the ID-8 record is retired.
    QCOMPARE(now.at(1), held.at(2));
    QCOMPARE(held.at(0)->Name, QStringLiteral("first'"));
    QCOMPARE(held.at(2)->Name, QStringLiteral("second'"));
    QCOMPARE(now.at(2)->Name, QStringLiteral("third"));
    QVERIFY(held.at(1)->isRemoved());
    QCOMPARE(store.Count(okZone), 0);
}

void tst_mapstore::clearKindFreesRemovedRecords()
{
    TOMXStorage store;
    store.syncKind(okCar, cars({{1, "A"}, {2, "B"}}));
    store.syncKind(okCar, cars({{1, "A"}}));
    // UpdateObject also retires the record it replaces, which gives the two removed records: B and
    // the old A.
    store.UpdateObject(NewCarObject(1, QStringLiteral("A2"), 0, QString(), 0, 0, 0, 0, 0));
    QCOMPARE(store.removedCount(okCar), 2);
    // Clearing another kind leaves the car list's retired records alone; ClearKind(okCar) frees
    // both of them.
    store.ClearKind(okZone);
    QCOMPARE(store.removedCount(okCar), 2);
    store.ClearKind(okCar);
    QCOMPARE(store.removedCount(okCar), 0);
    QCOMPARE(store.Count(okCar), 0);
    // What the store still has at its end is freed with it.
    store.syncKind(okCar, cars({{1, "A"}, {2, "B"}}));
    store.syncKind(okCar, cars({{2, "B"}}));
    QCOMPARE(store.removedCount(okCar), 1);
}

void tst_mapstore::atlasPathEmptiesLists()
{
    TOMXStorage store;
    store.AddObject(NewCarObject(1, QStringLiteral("A"), 0, QString(), 0, 0, 0, 0, 0));
    store.AddObject(std::make_unique<TOMXDBObject>(okZone));
    // Setting the atlas path empties both the car and zone lists.
    store.SetAtlasPath(QStringLiteral("/tmp/atlas"));
    QCOMPARE(store.AtlasPath(), QStringLiteral("/tmp/atlas"));
    QCOMPARE(store.Count(okCar) + store.Count(okZone), 0);
}

void tst_mapstore::loadZonesAdministrator()
{
    insertZoneFixture();
    TOMXStorage store;
    // Administrator flag set and no group list: every zone is loaded whatever its group.
    QVERIFY(LoadDBObjects(store, okZone, M4TestDB::conn(), true, QString()));
    QCOMPARE(zoneIDs(store), (QSet<int>{1, 2, 3, 4, 5}));

    const TOMXDBObject *z2 = store.FindObject(okZone, 2);
    QVERIFY(z2);
    QCOMPARE(z2->Kind, quint8(43));
    QCOMPARE(z2->Name, QStringLiteral("Skladište Sesvete"));
    QCOMPARE(z2->GroupID, 10);
    QCOMPARE(z2->GroupName, QStringLiteral("Skladišta"));
    QCOMPARE(z2->Color, 65280);
    QCOMPARE(z2->Icon, qint16(0));
    QCOMPARE(z2->Checked, quint8(1));
    QCOMPARE(z2->IconState, quint8(0));
    QCOMPARE(z2->Selected, quint8(0));
    QVERIFY(z2->Owner == nullptr);
    // The box spans the points (1,2), (3,0) and (2,5). The centre is the box's middle, not the
    // mean of the points: X = (1 + 3) / 2 = 2 and Y = (0 + 5) / 2 = 2.5.
    QCOMPARE(z2->MinX, 1.0);
    QCOMPARE(z2->MaxX, 3.0);
    QCOMPARE(z2->MinY, 0.0);
    QCOMPARE(z2->MaxY, 5.0);
    QCOMPARE(z2->X, 2.0f);
    QCOMPARE(z2->Y, 2.5f);
    QCOMPARE(z2->DataSize(), 35);
    QCOMPARE(z2->Data.toHex(' '), hex("03000000 00000000"
                                      "0000803f 00000040 00"
                                      "00004040 00000000 00"
                                      "00000040 0000a040 00").toHex(' '));

    // Missing coordinates count as 0 and widen the box like any other value.
    const TOMXDBObject *z3 = store.FindObject(okZone, 3);
    // A NULL ZoneColor loads as 0.
    QCOMPARE(z3->Color, 0);
    QCOMPARE(ZoneDataPointCount(z3->Data), 3);
    QCOMPARE(ZoneDataPoint(z3->Data, 1), QPointF(0, 46.5));
    QCOMPARE(ZoneDataPoint(z3->Data, 2), QPointF(16.25, 0));
    QCOMPARE(z3->MinX, 0.0);
    QCOMPARE(z3->MaxX, 16.25);
    QCOMPARE(z3->MinY, 0.0);
    QCOMPARE(z3->MaxY, 46.5);
    // Box 0..16.25 by 0..46.5, so the centre is 16.25 / 2 = 8.125 and 46.5 / 2 = 23.25.
    QCOMPARE(z3->X, 8.125f);
    QCOMPARE(z3->Y, 23.25f);

    // No points: zero box and centre, an 8-byte block announcing 0 points.
    const TOMXDBObject *z1 = store.FindObject(okZone, 1);
    QCOMPARE(z1->X, 0.0f);
    QCOMPARE(z1->Y, 0.0f);
    QCOMPARE(z1->MinX + z1->MaxX + z1->MinY + z1->MaxY, 0.0);
    QCOMPARE(z1->Data.toHex(' '), QByteArray("00 00 00 00 00 00 00 00"));
    QCOMPARE(z1->GroupName, QString());

    // A NULL group counts as no group; a group of another kind gives no group name.
    QCOMPARE(store.FindObject(okZone, 4)->GroupID, 0);
    QCOMPARE(store.FindObject(okZone, 5)->GroupID, 30);
    QCOMPARE(store.FindObject(okZone, 5)->GroupName, QString());
}

void tst_mapstore::loadZonesTwiceKeepsOneRecordPerZone()
{
    insertZoneFixture();
    TOMXStorage store;
    QVERIFY(LoadDBObjects(store, okZone, M4TestDB::conn(), true, QString()));
    // This change to a held record must not survive the reload.
    store.FindObject(okZone, 2)->Checked = 0;
    M4TestDB::exec(QStringLiteral("DELETE FROM zones WHERE ZoneID=5"));
    M4TestDB::exec(QStringLiteral("INSERT INTO zonepoints SET ZoneID=1, PointOrder=0, PointX=-7.5, PointY=-8"));
    QVERIFY(LoadDBObjects(store, okZone, M4TestDB::conn(), true, QString()));
    // 4 and not 9: a reload replaces the list instead of adding to it, and the deleted zone 5 is
    // gone.
    QCOMPARE(store.Count(okZone), 4);
    QCOMPARE(zoneIDs(store), (QSet<int>{1, 2, 3, 4}));
    // Records are fresh: the database as it is now, checked again.
    QCOMPARE(store.FindObject(okZone, 2)->Checked, quint8(1));
    // Zone 1 now has one point, so its box collapses and the centre equals that point.
    QCOMPARE(store.FindObject(okZone, 1)->X, -7.5f);
    QCOMPARE(store.FindObject(okZone, 1)->Y, -8.0f);
}

void tst_mapstore::loadZonesVisibility_data()
{
    QTest::addColumn<bool>("isAdmin");
    QTest::addColumn<QString>("groupList");
    QTest::addColumn<QList<int>>("zones");
    // The group list is ignored for an administrator. For everyone else, zones 1 and 4, which have
    // no group, are always visible.
    QTest::newRow("administrator sees all") << true << QStringLiteral("null") << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("one linked group") << false << QStringLiteral("10") << QList<int>{1, 2, 4};
    QTest::newRow("two linked groups") << false << QStringLiteral("10,20") << QList<int>{1, 2, 3, 4};
    QTest::newRow("no linked group") << false << QStringLiteral("null") << QList<int>{1, 4};
    // An empty string behaves like "null": only the zones without a group.
    QTest::newRow("empty list text") << false << QString() << QList<int>{1, 4};
    QTest::newRow("blanks in list") << false << QStringLiteral(" 20 , 10 ") << QList<int>{1, 2, 3, 4};
    // Text that is not a plain list of IDs opens no group.
    QTest::newRow("not a list of IDs") << false << QStringLiteral("10) OR (1=1") << QList<int>{1, 4};
    // Valid IDs are kept and the junk entry is dropped; listing 30 opens zone 5 even though group
    // 30 has a different DBType.
    QTest::newRow("IDs beside junk") << false << QStringLiteral("20,x\",30") << QList<int>{1, 3, 4, 5};
}

void tst_mapstore::loadZonesVisibility()
{
    QFETCH(bool, isAdmin);
    QFETCH(QString, groupList);
    QFETCH(QList<int>, zones);
    insertZoneFixture();
    TOMXStorage store;
    QVERIFY(LoadDBObjects(store, okZone, M4TestDB::conn(), isAdmin, groupList));
    QCOMPARE(zoneIDs(store), QSet<int>(zones.begin(), zones.end()));
}

void tst_mapstore::loadZonesForUser()
{
    insertZoneFixture();
    TOMXUser user;
    user.IsAdmin = false;
    user.ZoneGroups = {20};
    user.CarGroups = {10, 30};   // vehicle links do not open zone groups
    TOMXStorage store;
    // The overload taking a user reads IsAdmin and ZoneGroups; CarGroups does not widen the
    // result.
    QVERIFY(LoadDBObjects(store, okZone, M4TestDB::conn(), user));
    QCOMPARE(zoneIDs(store), (QSet<int>{1, 3, 4}));

    user.ZoneGroups.clear();
    // Reloading into the same store drops zone 3, which is no longer visible.
    QVERIFY(LoadDBObjects(store, okZone, M4TestDB::conn(), user));
    QCOMPARE(zoneIDs(store), (QSet<int>{1, 4}));

    user.IsAdmin = true;
    QVERIFY(LoadDBObjects(store, okZone, M4TestDB::conn(), user));
    QCOMPARE(zoneIDs(store), (QSet<int>{1, 2, 3, 4, 5}));
}

void tst_mapstore::loadZonesLeavesVehicles()
{
    insertZoneFixture();
    TOMXStorage store;
    // The car shares ID 2 with a zone. Loading zones must leave the car list, and its pointer,
    // unchanged.
    TOMXDBObject *car = store.AddObject(NewCarObject(2, QStringLiteral("ZG-1"), 10, QString(), 0, 0, 0, 1, 5));
    QVERIFY(LoadDBObjects(store, okZone, M4TestDB::conn(), true, QString()));
    QCOMPARE(store.Objects(okCar), (QList<TOMXDBObject *>{car}));
    for (const TOMXDBObject *z : store.Objects(okZone))
        QCOMPARE(z->Kind, quint8(okZone));
    // Clearing cars afterwards leaves all 5 loaded zones.
    store.ClearKind(okCar);
    QCOMPARE(store.Count(okZone), 5);
}

void tst_mapstore::loadOtherKindsRefused()
{
    insertZoneFixture();
    TOMXStorage store;
    TOMXDBObject *car = store.AddObject(NewCarObject(1, QStringLiteral("A"), 0, QString(), 0, 0, 0, 0, 0));
    // Only zones can be loaded. Asking for cars returns false and leaves the car list as it was.
    QVERIFY(!LoadDBObjects(store, okCar, M4TestDB::conn(), true, QString()));
    QCOMPARE(store.Objects(okCar), (QList<TOMXDBObject *>{car}));
    // A null connection fails the load instead of reading anything.
    QVERIFY(!LoadDBObjects(store, okZone, nullptr, true, QString()));
}

// A read that fails says so and keeps the zones held, instead of an empty list.
void tst_mapstore::loadZonesFailedQueryKeepsTheZones()
{
    insertZoneFixture();
    TOMXStorage store;
    QVERIFY(LoadDBObjects(store, okZone, M4TestDB::conn(), true, QString()));
    QCOMPARE(store.Count(okZone), 5);
    M4TestDB::exec(QStringLiteral("RENAME TABLE zones TO zones_gone"));
    const bool loaded = LoadDBObjects(store, okZone, M4TestDB::conn(), true, QString());
    // The table is restored before any check, since a failing QVERIFY returns at once and would
    // skip the restore.
    M4TestDB::exec(QStringLiteral("RENAME TABLE zones_gone TO zones"));
    QVERIFY(!loaded);
    QCOMPARE(store.Count(okZone), 5);
}

void tst_mapstore::loadZonesPointsByZoneInOrder_data()
{
    QTest::addColumn<bool>("isAdmin");
    QTest::newRow("administrator") << true;
    QTest::newRow("linked groups") << false;
}

// Points of several zones, inserted interleaved and out of order, land in their own zone
// in point order; a zone between them without points stays empty, and points of zones
// that are not loaded (hidden or gone) reach no zone.
void tst_mapstore::loadZonesPointsByZoneInOrder()
{
    QFETCH(bool, isAdmin);
    // Zone 9's group 99 is neither in the list nor in dbgroups, so only the administrator sees it;
    // zone 25 has no points.
    M4TestDB::exec(QStringLiteral("INSERT INTO zones (ZoneID, ZoneGroupID, ZoneName) VALUES "
                                  "(40, 10, 'Četrdeset'), (7, 0, 'Sedam'), (25, 0, 'Prazna'), (3, 20, 'Tri'), "
                                  "(9, 99, 'Skrivena')"));
    // Points for zones 24 and 26 match no zone, and zone 9's point must reach it only when zone 9
    // is loaded.
    M4TestDB::exec(QStringLiteral("INSERT INTO zonepoints (ZoneID, PointOrder, PointX, PointY) VALUES "
                                  "(40, 5, 40.5, 5), (3, 2, 3.2, 2), (7, 1, 7.1, 1), (9, 0, 9, 0), "
                                  "(40, -1, 40.25, -1), (24, 0, 24, 0), (3, 0, 3, 0), (7, 0, 7, 0), "
                                  "(40, 3, 40.75, 3), (3, 1, 3.1, 1), (26, 0, 26, 0), (7, 2, 7.2, 2)"));
    TOMXStorage store;
    QVERIFY(LoadDBObjects(store, okZone, M4TestDB::conn(), isAdmin, QStringLiteral("10,20")));
    QCOMPARE(zoneIDs(store), isAdmin ? (QSet<int>{3, 7, 9, 25, 40}) : (QSet<int>{3, 7, 25, 40}));

    auto polygon = [&store](int id) {
        QList<QPointF> points;
        const TOMXDBObject *zone = store.FindObject(okZone, id);
        for (int i = 0; zone && i < ZoneDataPointCount(zone->Data); ++i)
            points.append(ZoneDataPoint(zone->Data, i));
        return points;
    };
    // The expected coordinates are written as floats because the block stores single precision.
    QCOMPARE(polygon(3), (QList<QPointF>{{3, 0}, {3.1f, 1}, {3.2f, 2}}));
    QCOMPARE(polygon(7), (QList<QPointF>{{7, 0}, {7.1f, 1}, {7.2f, 2}}));
    // Ordering is by PointOrder, negative values included: -1, 3, 5.
    QCOMPARE(polygon(40), (QList<QPointF>{{40.25, -1}, {40.75, 3}, {40.5, 5}}));
    // A zone without points gets the bare 8-byte header and a zero centre.
    QCOMPARE(store.FindObject(okZone, 25)->Data, QByteArray(8, '\0'));
    QCOMPARE(store.FindObject(okZone, 25)->X, 0.0f);
    if (isAdmin)
        QCOMPARE(polygon(9), (QList<QPointF>{{9, 0}}));

    const TOMXDBObject *z40 = store.FindObject(okZone, 40);
    // Box 40.25..40.75 by -1..5, so X = (40.25 + 40.75) / 2 = 40.5 and Y = (-1 + 5) / 2 = 2.
    QCOMPARE(z40->MinX, 40.25);
    QCOMPARE(z40->MaxX, 40.75);
    QCOMPARE(z40->MinY, -1.0);
    QCOMPARE(z40->MaxY, 5.0);
    QCOMPARE(z40->X, 40.5f);
    QCOMPARE(z40->Y, 2.0f);
}

// A point read that fails is no zone without points: the load fails and the zones held
// so far stay.
void tst_mapstore::loadZonesFailedPointReadKeepsTheZones()
{
    insertZoneFixture();
    TOMXStorage store;
    QVERIFY(LoadDBObjects(store, okZone, M4TestDB::conn(), true, QString()));
    const TOMXDBObject *z2 = store.FindObject(okZone, 2);
    // Zone 6 is added so that a load which wrongly succeeded would change the ID set checked
    // below.
    M4TestDB::exec(QStringLiteral("INSERT INTO zones SET ZoneID=6, ZoneName=\"Nova\""));
    {
        // The inner block bounds the guard's lifetime, so the checks after it run once it is gone.
        TTableAway away(QStringLiteral("zonepoints"));
        // The expected warning must appear for each failing load, or QtTest fails the test; both
        // the administrator path and the group path are covered.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("zone points not read")));
        QVERIFY(!LoadDBObjects(store, okZone, M4TestDB::conn(), true, QString()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("zone points not read")));
        QVERIFY(!LoadDBObjects(store, okZone, M4TestDB::conn(), false, QStringLiteral("10")));
    }
    QCOMPARE(zoneIDs(store), (QSet<int>{1, 2, 3, 4, 5}));
    // The same pointer is still held and still carries its 3 points, so the failed load replaced
    // nothing.
    QCOMPARE(store.FindObject(okZone, 2), z2);
    QCOMPARE(ZoneDataPointCount(z2->Data), 3);
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_mapstore)
#include "tst_mapstore.moc"
