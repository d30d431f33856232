// The vehicle list's rows against the real database: the fixed-statement loader, the
// per-vehicle statements it replaces, the two settings and the configuration copy.
#include "db/omxcDirQuery.h"
#include "m4testdb.h"
#include "mapstore/omxcStorage.h"
#include "vehicles/omxcCarList.h"

#include <QMap>
#include <QTest>
#include <optional>

namespace {

// Joins every compared field of a row with '|' into one string, so a single QCOMPARE shows the
// whole row when the two loaders disagree. EventStart goes through DateTimeToSQL so the time
// compares as text. Numbers use QString::number's defaults, so doubles compare to six significant
// digits.
QString rowText(const TCarListRow &r)
{
    QStringList p;
    p << QString::number(r.CarID) << r.CarName << r.CarGroup << r.DBGroupName << r.CarIMEI << r.CarTypeName
      << r.CarDescription << QString::number(r.CarScheduled) << QString::number(r.CarImageID)
      << QString::number(r.CarTypeID) << QString::number(r.CarGroupID) << QString::number(r.CarIconID)
      << QString::number(r.CarColor) << QString::number(r.CarDeviceVersion) << QString::number(r.Umin)
      << QString::number(r.Umax) << QString::number(r.HasStatus) << r.EventType << DateTimeToSQL(r.EventStart)
      << QString::number(r.EventResultID) << r.EventResult << QString::number(r.Ugt) << QString::number(r.Upt)
      << QString::number(r.Ug5) << QString::number(r.Up5) << QString::number(r.Motor) << r.BatteryStatus
      << QString::number(r.BatteryStatusID) << QString::number(r.HasQueue) << r.FileToSend
      << QString::number(r.FileSize) << r.FileUser << QString::number(r.SizeTotal);
    return p.join(QLatin1Char('|'));
}

// Returns a pointer into rows, valid only while that list lives, or nullptr when no row has the
// ID. With duplicate IDs the first row wins.
const TCarListRow *findCar(const QList<TCarListRow> &rows, int id)
{
    for (const TCarListRow &r : rows)
        if (r.CarID == id)
            return &r;
    return nullptr;
}

// Reads the server's 'Questions' counter for this session. It counts only statements sent on
// M4TestDB::conn(), so the loaders measured with it must be given that same connection.
qlonglong questions()
{
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = QStringLiteral("SHOW SESSION STATUS LIKE 'Questions'");
    q.Open();
    return q.FieldByName(QStringLiteral("Value")).toLongLong();
}

// Statements a loader sends, measured by the server.
template <typename F> int serverStatements(F f)
{
    // The reading's own SHOW statement is counted too, so the difference is f's statements plus
    // one: before 10, f sends 6, after 17, and 17 - 10 - 1 = 6.
    const qlonglong before = questions();
    f();
    return int(questions() - before - 1);
}

// Uses the MariaDB sequence tables seq_A_to_B to insert vehicles from..from+count-1 in one
// statement each. Every new vehicle has type 1, one event and one 100-byte file at a fixed time.
// count must be at least 1 for the range to be ascending.
void addCars(int from, int count)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName, CarTypeID) SELECT seq, CONCAT('V', seq), 1 "
                                  "FROM seq_%1_to_%2").arg(from).arg(from + count - 1));
    M4TestDB::exec(QStringLiteral("INSERT INTO carevents (CarID, EventStartTime, EventResult) SELECT seq, "
                                  "'2024-05-01 10:00:00', 0 FROM seq_%1_to_%2").arg(from).arg(from + count - 1));
    M4TestDB::exec(QStringLiteral("INSERT INTO carfiles (CarID, FileStart, FileSize, FileDescription) SELECT seq, "
                                  "'2024-05-01 10:00:00', 100, 'f' FROM seq_%1_to_%2").arg(from).arg(from + count - 1));
}

// The tables the list reads.
const QStringList kListTables = {"cars", "carevents", "carfiles", "cartypes", "dbgroups", "users"};

// Secondary index names of a table, as the server lists them.
QStringList secondaryIndexes(const QString &table)
{
    // One STATISTICS row exists per indexed column, hence DISTINCT. Sorting by name makes the
    // lists comparable between calls. A table with no secondary index, or no such table, gives an
    // empty list.
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = QStringLiteral("SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE "
                           "TABLE_SCHEMA=DATABASE() AND TABLE_NAME='%1' AND INDEX_NAME<>'PRIMARY' "
                           "ORDER BY INDEX_NAME").arg(table);
    q.Open();
    QStringList names;
    // q.Next() runs in the loop's increment, so each of the RecordCount rows is read once from
    // column 0.
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        names << q.FieldByIndex(0);
    return names;
}

// Lets a test change the list's tables (names, indexes, columns) and puts them back, empty,
// as they were: the test database serves every test of the process.
class TTablesRestored {
public:
    // Keeps the SHOW CREATE TABLE text (column 1) of each list table, in kListTables order. The
    // destructor pairs them up by that index, so the two orders must stay the same.
    TTablesRestored()
    {
        for (const QString &t : kListTables) {
            TOMXDirQuery q(M4TestDB::conn());
            q.SQL = QStringLiteral("SHOW CREATE TABLE `%1`").arg(t);
            q.Open();
            m_create.append(q.FieldByIndex(1));
        }
    }
    // Drops and recreates each table from its saved definition. This undoes renamed or dropped
    // indexes and changed columns, and leaves the table empty; the next test's init() refills it.
    ~TTablesRestored()
    {
        for (int i = 0; i < kListTables.size(); ++i) {
            M4TestDB::exec(QStringLiteral("DROP TABLE `%1`").arg(kListTables.at(i)));
            M4TestDB::exec(m_create.at(i));
        }
    }
    // Copying is deleted so each guard restores the tables exactly once.
    TTablesRestored(const TTablesRestored &) = delete;
    TTablesRestored &operator=(const TTablesRestored &) = delete;

private:
    QStringList m_create;
};

// Renames a table away for one test, and back.
class TTableGone {
public:
    // Renames the table to <table>_gone so the code under test gets the server's "doesn't exist"
    // error. The destructor renames it back, so two guards must not be held for the same table at
    // once.
    explicit TTableGone(const QString &table) : m_table(table)
    {
        M4TestDB::exec(QStringLiteral("RENAME TABLE `%1` TO `%1_gone`").arg(m_table));
    }
    ~TTableGone() { M4TestDB::exec(QStringLiteral("RENAME TABLE `%1_gone` TO `%1`").arg(m_table)); }
    TTableGone(const TTableGone &) = delete;
    TTableGone &operator=(const TTableGone &) = delete;

private:
    QString m_table;
};

// Installations other than ours.
enum class TSchema { Ours, RenamedIndexes, PrimaryKeysOnly, EmptyAndZeroValues };

// Ours and EmptyAndZeroValues match neither branch of the index loop, so only RenamedIndexes and
// PrimaryKeysOnly change indexes. PrimaryKeysOnly drops every secondary index of every list table.
// EmptyAndZeroValues adds rows instead.
void applySchema(TSchema schema)
{
    for (const QString &t : kListTables) {
        const QStringList names = secondaryIndexes(t);
        for (int i = 0; i < names.size(); ++i) {
            // arg(t, name) fills %1 and %2, then arg(i) fills %3 with the index's position in the
            // sorted list. For example, the second index of carevents becomes site_carevents_1.
            if (schema == TSchema::RenamedIndexes)
                M4TestDB::exec(QStringLiteral("ALTER TABLE `%1` RENAME INDEX `%2` TO `site_%1_%3`").arg(t, names.at(i)).arg(i));
            else if (schema == TSchema::PrimaryKeysOnly)
                M4TestDB::exec(QStringLiteral("ALTER TABLE `%1` DROP INDEX `%2`").arg(t, names.at(i)));
        }
    }
    // The two time columns are first made nullable, so the NULL times in the rows below can be
    // stored.
    if (schema == TSchema::EmptyAndZeroValues) {
        // Rows of older programs: values left empty or zero.
        M4TestDB::exec("ALTER TABLE carevents MODIFY EventStartTime DATETIME NULL DEFAULT NULL");
        M4TestDB::exec("ALTER TABLE carfiles MODIFY FileStart DATETIME NULL DEFAULT NULL");
        // Alfa: an event without a time is not the newest. Beta: only events without a time
        // or with the zero time (the zero time is the newer). Eps: only events without a time.
        M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime, EventResult, Ugt) VALUES "
                       "(100, 'N', NULL, 229, 1), (101, 'N', NULL, 229, 1), (101, 'F', '0000-00-00 00:00:00', 230, 2), "
                       "(101, 'G', NULL, 231, 3), (104, 'G', NULL, 231, 3), (104, 'F', NULL, 232, 4)");
        // Removes Eps's fixture event that has a time, so only its two NULL-time events remain.
        M4TestDB::exec("DELETE FROM carevents WHERE CarID=104 AND EventStartTime IS NOT NULL");
        // Alfa: a pending file without a time heads the queue; Gama: one with the zero time.
        M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, FileSize, FileDescription, UserID) "
                       "VALUES (100, NULL, 'S', 'N', 10, 'no time', 5), (102, '0000-00-00 00:00:00', 'S', 'N', 20, 'zero', 6)");
        // A type and a group with the ID 0, and a vehicle that names neither.
        M4TestDB::exec("INSERT INTO cartypes (CarTypeID, CarTypeName, CarImageID) VALUES (0, 'Nulti', 5)");
        // Gives Gama and Eps, whose CarGroupID is 0, a matching group of kind 'C'. The checks then
        // expect that group's name for Gama.
        M4TestDB::exec("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES (0, 'C', 'Nulta')");
        // Zeta then refers to no type and no group at all, unlike Gama, which refers to ones that
        // don't exist.
        M4TestDB::exec("UPDATE cars SET CarTypeID=NULL, CarGroupID=NULL WHERE CarID=105");
    }
}

// Every byte value 0..255 once, in order: 256 bytes, including NUL, quotes and backslash. This
// exercises EscapeSQLBytes and the binary round trip, and has the record length CopyCarConfig
// accepts.
QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

} // namespace

// QTest calls init() before each test, so every test starts from the same reset database plus
// fixture rows.
class TestCarList : public QObject {
    Q_OBJECT
private slots:
    // Calls conn() once before any test so the connection's setup happens ahead of the first test.
    void initTestCase() { M4TestDB::conn(); }
    void init();

    void bothFormsGiveTheSameRows_data();
    void bothFormsGiveTheSameRows();
    void vehicleColumns();
    void newestEventAndBattery();
    void vehicleWithoutEvents();
    void queueHeadAndTotal();
    void emptyQueue();
    void settingsOff();
    void statementCount_data();
    void statementCount();
    void storeRecords();
    void failedReadIsReported_data();
    void failedReadIsReported();

    void copyConfig();
    void copyConfigRefused_data();
    void copyConfigRefused();
    void copyConfigFailedReadIsReported();
    void copyTexts();

private:
    void fixture();
};

// reset() first, then fixture(). Every test sees exactly the seven vehicles 100..106;
// statementCount resets again to drop them.
void TestCarList::init()
{
    M4TestDB::reset();
    fixture();
}

// Seven vehicles, 100 Alfa to 106 Eta, which is why the tests expect 7 rows. Group 10 is of kind
// 'C' and group 11 of kind 'A'. Gama names type 99 and group 0, neither of which exists here.
// Users 5 and 6 are the only users inserted. Alfa's description holds real CR and LF characters
// from the escaped \r\n.
void TestCarList::fixture()
{
    M4TestDB::exec("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES "
                   "(10, 'C', 'Teretna'), (11, 'A', 'Zone sjever')");
    M4TestDB::exec("INSERT INTO cartypes (CarTypeID, CarTypeName, CarImageID, Umin, Umax) VALUES "
                   "(1, 'Kamion', 3, 11, 14.5), (2, 'Kombi', 1, 22, 29)");
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (5, 'ana'), (6, 'marko')");
    M4TestDB::exec("INSERT INTO cars (CarID, CarName, CarDescription, CarGroupID, CarTypeID, CarIconID, CarColor, "
                   "CarIMEI, CarDeviceVersion, CarScheduled) VALUES "
                   "(100, 'Alfa', 'prvi\\r\\nred\\rdrugi\\n', 10, 1, 7, 255, '350000000000001', 4, 'Y'), "
                   "(101, 'Beta', '', 11, 2, 0, 0, '', 3, 'N'), "
                   "(102, 'Gama', NULL, 0, 99, 0, 0, NULL, 3, 'N'), "
                   "(103, 'Delta', 'd', 10, 1, 0, 0, '', 3, 'N'), "
                   "(104, 'Eps', 'e', 0, 1, 0, 0, '', 3, 'N'), "
                   "(105, 'Zeta', NULL, 10, 2, 0, 0, '', 3, 'N'), "
                   "(106, 'Eta', NULL, 10, 2, 0, 0, '', 3, 'N')");
    // Alfa: an older failure, the newest on-line event fine but the off voltages apart.
    M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime, EventResult, Ugt, Upt, Ug5, Up5, Motor) "
                   "VALUES (100, 'F', '2024-05-01 08:00:00', 226, 12, 12, 12, 12, 'N'), "
                   "(100, 'O', '2024-05-02 09:30:15', 0, 12.5, 12.4, 14.0, 12.2, 'Y'), "
                   "(100, 'S', '2024-04-30 23:59:59', 244, 0, 0, 0, 0, 'N')");
    // Gama and Delta: two newest events at the same second, inserted in both orders.
    M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime, EventResult, Ugt) VALUES "
                   "(102, 'G', '2024-05-03 10:00:00', 238, 12.5), "
                   "(102, 'N', '2024-05-03 10:00:00', 226, 10.5), "
                   "(102, 'F', '2024-05-01 10:00:00', 0, 0)");
    // Same times and values as Gama's events, in the opposite insert order. Both must pick the
    // same event, so the tie cannot follow insertion order.
    M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime, EventResult, Ugt) VALUES "
                   "(103, 'F', '2024-05-01 10:00:00', 0, 0), "
                   "(103, 'N', '2024-05-03 10:00:00', 226, 10.5), "
                   "(103, 'G', '2024-05-03 10:00:00', 238, 12.5)");
    // Eps: a result code beyond one byte keeps its low 8 bits (480 -> 224).
    M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime, EventResult, Ugt, Upt, Ug5, Up5) VALUES "
                   "(104, 'S', '2024-05-03 11:00:00', 480, 12.5, 12.4, 12.3, 12.2)");
    // Events of a vehicle that no longer exists.
    M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime) VALUES (999, 'F', '2024-06-01 00:00:00')");

    // Alfa: two pending files, an older processed one and an older received one.
    M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, WareHouseID, FileSize, "
                   "FileDescription, UserID) VALUES "
                   "(100, '2024-05-02 10:00:00', 'S', 'N', 33024, 1536, 'Config', 6), "
                   "(100, '2024-05-01 10:00:00', 'S', 'N', 32768, 2048, 'Firmware: a.bin', 5), "
                   "(100, '2024-04-01 10:00:00', 'S', 'Y', 32768, 9000, 'Firmware: old.bin', 5), "
                   "(100, '2024-03-01 10:00:00', 'R', 'N', 0, 7777, 'Received', 0)");
    // Gama: two oldest pending files at the same second (the server's first), a received one.
    M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, WareHouseID, FileSize, "
                   "FileDescription, UserID) VALUES "
                   "(102, '2024-05-01 10:00:00', 'S', 'N', 33536, 500, 'Zone: Luka', 0), "
                   "(102, '2024-05-01 10:00:00', 'S', 'N', 33024, 256, 'Config', 6), "
                   "(102, '2024-05-05 10:00:00', 'S', 'N', 32768, 100, 'Firmware: b.bin', 5), "
                   "(102, '2024-01-01 10:00:00', 'R', 'N', 0, 100000, 'Received', 0)");
    // Delta: the same tie in the other order; a user who no longer exists.
    M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, WareHouseID, FileSize, "
                   "FileDescription, UserID) VALUES "
                   "(103, '2024-05-01 10:00:00', 'S', 'N', 33024, 256, 'Config', 777), "
                   "(103, '2024-05-01 10:00:00', 'S', 'N', 33536, 500, 'Zone: Luka', 0)");
    // Zeta: the head has neither a user nor a size. Eta: no pending file has a size, and
    // its two files tie on everything but the user (the server's, queued second, comes first).
    M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, FileSize, FileDescription, UserID) "
                   "VALUES (105, '2024-05-01 10:00:00', 'S', 'N', NULL, NULL, NULL), "
                   "(105, '2024-05-02 10:00:00', 'S', 'N', 100, 'second', 5), "
                   "(106, '2024-05-01 10:00:00', 'S', 'N', NULL, 'no size', 6), "
                   "(106, '2024-05-01 10:00:00', 'S', 'N', NULL, 'no size', 0)");
    // Eta: two newest events of one type at the same second; Zeta: three that differ only
    // in the voltage, one of them without a value.
    M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime, EventResult, Ugt, Motor) VALUES "
                   "(106, 'O', '2024-05-04 08:00:00', 238, 12.5, 'N'), (106, 'O', '2024-05-04 08:00:00', 0, 12.5, 'N'), "
                   "(105, 'O', '2024-05-04 08:00:00', 0, 12.5, 'N'), (105, 'O', '2024-05-04 08:00:00', 0, NULL, 'Y'), "
                   "(105, 'O', '2024-05-04 08:00:00', 0, 12.25, 'N')");
    // Eps: only received and processed files.
    M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, FileSize, FileDescription) VALUES "
                   "(104, '2024-05-01 10:00:00', 'R', 'N', 10, 'in'), (104, '2024-05-01 11:00:00', 'S', 'Y', 10, 'done')");
}

// Each row runs the comparison on one way the list's tables can be set up.
void TestCarList::bothFormsGiveTheSameRows_data()
{
    QTest::addColumn<TSchema>("schema");
    QTest::newRow("our schema") << TSchema::Ours;
    QTest::newRow("renamed indexes") << TSchema::RenamedIndexes;
    QTest::newRow("primary keys only") << TSchema::PrimaryKeysOnly;
    QTest::newRow("empty and zero values") << TSchema::EmptyAndZeroValues;
}

// Checks first that the schema change really took effect, so a passing comparison isn't vacuous.
// Then, for each of the four option sets, it requires the fixed-statement loader and the
// per-vehicle loader to give identical rows with no error.
void TestCarList::bothFormsGiveTheSameRows()
{
    QFETCH(TSchema, schema);
    TTablesRestored restored;
    QHash<QString, QStringList> indexesBefore;
    for (const QString &t : kListTables)
        indexesBefore.insert(t, secondaryIndexes(t));
    // Without a secondary index on carevents, the renamed and dropped variants would not change
    // what the loaders meet.
    QVERIFY(!indexesBefore.value("carevents").isEmpty());
    applySchema(schema);
    for (const QString &t : kListTables) {
        const QStringList now = secondaryIndexes(t);
        if (schema == TSchema::RenamedIndexes) {
            // Renaming keeps the count but must leave none of the old names.
            QCOMPARE(now.size(), indexesBefore.value(t).size());
            for (const QString &name : indexesBefore.value(t))
                QVERIFY2(!now.contains(name), qPrintable(t + "." + name));
        } else if (schema == TSchema::PrimaryKeysOnly) {
            QCOMPARE(now, QStringList());
        }
    }

    // TCarListOptions takes the status setting first and the queue setting second. The label goes
    // into every compared string, so a mismatch message names the option set.
    for (const auto &[label, options] : {std::pair{"both on", TCarListOptions{true, true}},
                                         std::pair{"status only", TCarListOptions{true, false}},
                                         std::pair{"queue only", TCarListOptions{false, true}},
                                         std::pair{"both off", TCarListOptions{false, false}}}) {
        // Both errors start as "not set", so the empty-string checks prove each loader clears the
        // error on success.
        QString error = "not set", literalError = "not set";
        const QList<TCarListRow> ours = LoadCarList(M4TestDB::conn(), options, nullptr, &error);
        const QList<TCarListRow> literal = LoadCarListPerVehicle(M4TestDB::conn(), options, nullptr, &literalError);
        QCOMPARE(error, QString());
        QCOMPARE(literalError, QString());
        QCOMPARE(ours.size(), 7);
        QCOMPARE(literal.size(), ours.size());
        // The vehicle query has no order; compare vehicle by vehicle.
        QMap<int, QString> oursByCar, literalByCar;
        for (int i = 0; i < ours.size(); ++i) {
            oursByCar.insert(ours.at(i).CarID, label + QStringLiteral(": ") + rowText(ours.at(i)));
            literalByCar.insert(literal.at(i).CarID, label + QStringLiteral(": ") + rowText(literal.at(i)));
        }
        QCOMPARE(oursByCar.size(), 7);
        for (auto it = oursByCar.cbegin(); it != oursByCar.cend(); ++it)
            QCOMPARE(it.value(), literalByCar.value(it.key()));
    }

    // Extra checks for the empty and zero values. For Beta, the zero-time F (230) beats the
    // NULL-time N and G. For Eps, with both times NULL, F is taken over G. Alfa keeps its dated O
    // event but heads its queue with the NULL-time file. Gama heads its queue with the zero-time
    // file.
    const QList<TCarListRow> ours = LoadCarList(M4TestDB::conn(), {true, true});
    if (schema == TSchema::EmptyAndZeroValues) {
        const TCarListRow *beta = findCar(ours, 101);
        QCOMPARE(beta->EventType, QStringLiteral("F"));
        QCOMPARE(beta->EventResultID, 230);
        const TCarListRow *eps = findCar(ours, 104);
        QCOMPARE(eps->EventType, QStringLiteral("F"));   // both without a time: by type
        QCOMPARE(eps->EventResultID, 232);
        QVERIFY(eps->EventStart.isZero());
        QCOMPARE(findCar(ours, 100)->EventType, QStringLiteral("O"));
        QCOMPARE(findCar(ours, 100)->FileToSend, QStringLiteral("no time"));
        QCOMPARE(findCar(ours, 102)->FileToSend, QStringLiteral("zero"));
        QCOMPARE(findCar(ours, 102)->CarGroup, QStringLiteral("Nulta"));
        // Zeta names no group, so its group shows the list's text for ungrouped vehicles. With no
        // type, it has no type name and image 0.
        QCOMPARE(findCar(ours, 105)->CarGroup, QStringLiteral("Negrupirano"));
        QCOMPARE(findCar(ours, 105)->CarTypeName, QString());
        QCOMPARE(findCar(ours, 105)->CarImageID, 0);
    }
}

// Uses both settings on, though only the vehicle's own columns are checked here.
void TestCarList::vehicleColumns()
{
    const QList<TCarListRow> rows = LoadCarList(M4TestDB::conn(), {true, true});
    const TCarListRow *alfa = findCar(rows, 100);
    QVERIFY(alfa);
    QCOMPARE(alfa->CarName, QStringLiteral("Alfa"));
    QCOMPARE(alfa->CarGroup, QStringLiteral("Teretna"));
    QCOMPARE(alfa->CarTypeName, QStringLiteral("Kamion"));
    // Each CR and each LF becomes one space: "prvi\r\nred\rdrugi\n" gives "prvi", two spaces,
    // "red", one space, "drugi" and a trailing space.
    QCOMPARE(alfa->CarDescription, QStringLiteral("prvi  red drugi "));
    QCOMPARE(alfa->CarIMEI, QStringLiteral("350000000000001"));
    // CarScheduled 'Y' reads as true.
    QVERIFY(alfa->CarScheduled);
    QCOMPARE(alfa->CarImageID, 3);
    QCOMPARE(alfa->CarTypeID, 1);
    QCOMPARE(alfa->CarGroupID, 10);
    QCOMPARE(alfa->CarIconID, 7);
    QCOMPARE(alfa->CarColor, 255);
    QCOMPARE(alfa->CarDeviceVersion, 4);
    // The limits come from type 1: the integer 11 reads as 11.0, and 14.5 as given.
    QCOMPARE(alfa->Umin, 11.0);
    QCOMPARE(alfa->Umax, 14.5);

    // A group of another kind with the same ID is not the vehicle's group.
    const TCarListRow *beta = findCar(rows, 101);
    // Group 11 exists but has kind 'A', so the join finds no group and DBGroupName stays empty as
    // well.
    QCOMPARE(beta->CarGroup, QStringLiteral("Negrupirano"));
    QCOMPARE(beta->DBGroupName, QString());
    // A missing type gives no name, image 0 and no limits.
    const TCarListRow *gama = findCar(rows, 102);
    QCOMPARE(gama->CarTypeName, QString());
    QCOMPARE(gama->CarImageID, 0);
    QCOMPARE(gama->CarTypeID, 99);
    QCOMPARE(gama->Umax, 0.0);
    QCOMPARE(gama->CarGroup, QStringLiteral("Negrupirano"));
}

// Status only. Alfa's newest event is the 'O' at 05-02 09:30:15, newer than both the 05-01 failure
// and the 04-30 'S' event.
void TestCarList::newestEventAndBattery()
{
    const QList<TCarListRow> rows = LoadCarList(M4TestDB::conn(), {true, false});
    const TCarListRow *alfa = findCar(rows, 100);
    QVERIFY(alfa->HasStatus);
    QCOMPARE(alfa->EventType, QStringLiteral("O"));
    QCOMPARE(DateTimeToSQL(alfa->EventStart), QStringLiteral("2024-05-02 09:30:15"));
    QCOMPARE(alfa->EventResultID, 0);
    QCOMPARE(alfa->EventResult, QStringLiteral("Ok"));
    QVERIFY(alfa->Motor);
    QCOMPARE(alfa->BatteryStatus, QStringLiteral("Moguća greška kod sustava napajanja"));
    QCOMPARE(alfa->BatteryStatusID, 2);

    // Ties on the newest time go by the event's values, whatever order the rows came in.
    const TCarListRow *gama = findCar(rows, 102);
    QCOMPARE(gama->EventType, QStringLiteral("G"));
    QCOMPARE(gama->EventResult, QStringLiteral("Korisnik prekinuo"));
    // Gama's type 99 does not exist, so there are no Umin/Umax to judge by.
    QCOMPARE(gama->BatteryStatus, QStringLiteral("Greška kod punjenja glavnog akumulatora"));  // no type limits
    const TCarListRow *eta = findCar(rows, 106);
    QCOMPARE(eta->EventType, QStringLiteral("O"));
    QCOMPARE(eta->EventResultID, 0);
    QCOMPARE(eta->EventResult, QStringLiteral("Ok"));
    const TCarListRow *zeta = findCar(rows, 105);
    // Only the NULL-voltage row has Motor 'Y', so a true Motor proves that row was chosen. Its
    // NULL Ugt reads as 0.0.
    QVERIFY(zeta->Motor);   // the empty voltage comes first
    QCOMPARE(zeta->Ugt, 0.0);
    const TCarListRow *delta = findCar(rows, 103);
    QCOMPARE(delta->EventType, QStringLiteral("G"));
    QCOMPARE(delta->EventResultID, 238);
    QCOMPARE(delta->EventResult, QStringLiteral("Korisnik prekinuo"));
    QCOMPARE(delta->BatteryStatus, QStringLiteral("Prazna pomoćna baterija"));
    QCOMPARE(delta->BatteryStatusID, 1);

    // Eps's only event has voltages 12.5/12.4/12.3/12.2 against type 1's limits of 11..14.5, which
    // gives battery status 0.
    const TCarListRow *eps = findCar(rows, 104);
    QCOMPARE(eps->EventResultID, 224);
    QCOMPARE(eps->EventResult, QStringLiteral("Loš kontrolni paket"));
    QCOMPARE(eps->BatteryStatus, QStringLiteral("OK"));
    QCOMPARE(eps->BatteryStatusID, 0);
}

// Beta has no events in the fixture. Both loaders must still mark the status as read, with a zero
// time, result 0 with its result text, and battery ID 0 with its no-data text.
void TestCarList::vehicleWithoutEvents()
{
    for (const auto &rows : {LoadCarList(M4TestDB::conn(), {true, true}),
                             LoadCarListPerVehicle(M4TestDB::conn(), {true, true})}) {
        const TCarListRow *beta = findCar(rows, 101);
        QVERIFY(beta->HasStatus);
        QCOMPARE(beta->EventType, QString());
        QVERIFY(beta->EventStart.isZero());
        QCOMPARE(beta->EventResultID, 0);
        QCOMPARE(beta->EventResult, QStringLiteral("Ok"));
        QCOMPARE(beta->BatteryStatus, QStringLiteral("Nema podataka"));
        QCOMPARE(beta->BatteryStatusID, 0);
    }
}

// Queue only. Sizes are in units of 1024 bytes: Alfa's head is its oldest pending file, 2048
// bytes, so FileSize is 2.0.
void TestCarList::queueHeadAndTotal()
{
    const QList<TCarListRow> rows = LoadCarList(M4TestDB::conn(), {false, true});
    const TCarListRow *alfa = findCar(rows, 100);
    QVERIFY(alfa->HasQueue);
    QCOMPARE(alfa->FileToSend, QStringLiteral("Firmware: a.bin"));
    QCOMPARE(alfa->FileSize, 2.0);
    QCOMPARE(alfa->FileUser, QStringLiteral("ana"));
    // 1536 + 2048 = 3584 bytes, and 3584 / 1024 = 3.5. The 9000-byte processed file and the
    // 7777-byte received one are left out.
    QCOMPARE(alfa->SizeTotal, 3.5);   // received and processed files do not count

    // Two oldest files at the same second: the smaller kind, in either order of queuing.
    const TCarListRow *gama = findCar(rows, 102);
    // Both tied files are dated 05-01 10:00:00. WareHouseID 33024 (Config) is below 33536 (Zone:
    // Luka), so Config heads the queue with user 6.
    QCOMPARE(gama->FileToSend, QStringLiteral("Config"));
    QCOMPARE(gama->FileUser, QStringLiteral("marko"));
    QCOMPARE(gama->FileSize, 256 / 1024.0);
    // Pending sizes 500 + 256 + 100 = 856 bytes; the 100000-byte received file is left out.
    QCOMPARE(gama->SizeTotal, 856 / 1024.0);
    // A user who no longer exists shows no name.
    const TCarListRow *delta = findCar(rows, 103);
    QCOMPARE(delta->FileToSend, QStringLiteral("Config"));
    QCOMPARE(delta->FileUser, QString());
    // 256 + 500 = 756 bytes. User 777 is not in users, so no name is shown.
    QCOMPARE(delta->SizeTotal, 756 / 1024.0);
    // Empty user and size of the head; empty sizes do not count.
    const TCarListRow *zeta = findCar(rows, 105);
    QCOMPARE(zeta->FileToSend, QString());
    QCOMPARE(zeta->FileUser, QString());
    QCOMPARE(zeta->FileSize, 0.0);
    // Only the second file's 100 bytes count; the head's NULL size adds nothing.
    QCOMPARE(zeta->SizeTotal, 100 / 1024.0);
    // A tie down to the user: the smaller UserID, here the server's ("daemon").
    const TCarListRow *eta = findCar(rows, 106);
    QCOMPARE(eta->FileToSend, QStringLiteral("no size"));
    QCOMPARE(eta->FileUser, QStringLiteral("daemon"));
    QCOMPARE(eta->SizeTotal, 0.0);
}

// Beta has no files, and Eps has only a received and a processed one. Both loaders must show the
// empty-queue text with zero sizes and no user, still marking the queue as read.
void TestCarList::emptyQueue()
{
    for (const auto &rows : {LoadCarList(M4TestDB::conn(), {true, true}),
                             LoadCarListPerVehicle(M4TestDB::conn(), {true, true})}) {
        for (int id : {101, 104}) {
            const TCarListRow *r = findCar(rows, id);
            QVERIFY(r->HasQueue);
            QCOMPARE(r->FileToSend, QStringLiteral("Prazan red čekanja"));
            QCOMPARE(r->FileUser, QString());
            QCOMPARE(r->FileSize, 0.0);
            QCOMPARE(r->SizeTotal, 0.0);
        }
    }
}

// With both settings off, no status or queue field is filled. BatteryStatusID is -1 here, which
// sets "not read" apart from the 0 of a vehicle with no data. The vehicle columns are still
// filled.
void TestCarList::settingsOff()
{
    const QList<TCarListRow> rows = LoadCarList(M4TestDB::conn(), {false, false});
    QCOMPARE(rows.size(), 7);
    for (const TCarListRow &r : rows) {
        QVERIFY(!r.HasStatus);
        QVERIFY(!r.HasQueue);
        QCOMPARE(r.EventResult, QString());
        QCOMPARE(r.BatteryStatus, QString());
        QCOMPARE(r.BatteryStatusID, -1);
        QCOMPARE(r.FileToSend, QString());
        QCOMPARE(r.SizeTotal, 0.0);
    }
    QCOMPARE(findCar(rows, 100)->CarName, QStringLiteral("Alfa"));
}

// fixed is the whole statement count of LoadCarList, whatever the number of vehicles: 3 with both
// settings off, one more with status, two more with the queue. perVehicle is added per vehicle
// after one first statement.
void TestCarList::statementCount_data()
{
    QTest::addColumn<bool>("status");
    QTest::addColumn<bool>("queue");
    QTest::addColumn<int>("fixed");
    QTest::addColumn<int>("perVehicle");   // per vehicle with one pending file
    QTest::newRow("both on") << true << true << 6 << 3;
    QTest::newRow("status only") << true << false << 4 << 1;
    QTest::newRow("queue only") << false << true << 5 << 2;
    QTest::newRow("both off") << false << false << 3 << 0;
}

// Runs without the fixture, with one type and only addCars vehicles. Each loader is counted twice,
// by the server and by its own counter. Going from 3 to 40 vehicles shows the fixed count does not
// grow while the per-vehicle count does.
void TestCarList::statementCount()
{
    QFETCH(bool, status);
    QFETCH(bool, queue);
    QFETCH(int, fixed);
    QFETCH(int, perVehicle);
    M4TestDB::reset();
    M4TestDB::exec("INSERT INTO cartypes (CarTypeID, CarTypeName) VALUES (1, 'T')");
    const TCarListOptions options{status, queue};
    for (int cars : {3, 40}) {
        // Tops the vehicles up to the wanted total. For 3: IDs 3001..3003. For 40: 40 - 3 = 37
        // more, IDs 40001..40037.
        addCars(1 + 1000 * cars, cars - M4TestDB::value("SELECT COUNT(*) FROM cars").toInt());
        int counted = -1;
        // counted starts at -1, so the check after it proves the loader wrote its own count. Here
        // the count must equal the server's count.
        QCOMPARE(serverStatements([&] { QCOMPARE(LoadCarList(M4TestDB::conn(), options, &counted).size(), cars); }),
                 fixed);
        QCOMPARE(counted, fixed);
        // For 40 vehicles with both settings on, this is 1 + 3 * 40 = 121 statements.
        QCOMPARE(serverStatements([&] { LoadCarListPerVehicle(M4TestDB::conn(), options, &counted); }),
                 1 + perVehicle * cars);
        QCOMPARE(counted, 1 + perVehicle * cars);
    }
}

// The store already holds a zone with ID 7, which filling vehicles must leave alone. Filling twice
// must leave 7 vehicle records, not 14, in the order of the rows.
void TestCarList::storeRecords()
{
    TOMXStorage store;
    auto zone = std::make_unique<TOMXDBObject>(okZone);
    zone->ID = 7;
    store.AddObject(std::move(zone));
    const QList<TCarListRow> rows = LoadCarList(M4TestDB::conn(), {false, false});
    FillCarObjects(store, rows);
    // The second call gets the same rows, so any growth in the count would come from records not
    // being replaced.
    FillCarObjects(store, rows);   // a second refresh replaces the records
    QCOMPARE(store.Count(okCar), 7);
    QCOMPARE(store.Count(okZone), 1);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(store.Objects(okCar).at(i)->ID, rows.at(i).CarID);
    const TOMXDBObject *alfa = store.FindObject(okCar, 100);
    QVERIFY(alfa);
    QCOMPARE(alfa->Kind, quint8(34));
    QCOMPARE(alfa->Name, QStringLiteral("Alfa"));
    QCOMPARE(alfa->GroupID, 10);
    QCOMPARE(alfa->GroupName, QStringLiteral("Teretna"));
    QCOMPARE(alfa->Icon, qint16(7));
    QCOMPARE(alfa->Color, 255);
    QCOMPARE(alfa->DeviceVersion, quint8(4));
    QCOMPARE(alfa->Checked, quint8(1));
    QCOMPARE(alfa->X, 0.0f);
    QCOMPARE(alfa->Data, QByteArray::fromHex("000003000001000000000000"));
    // An ungrouped vehicle's record carries the empty group name, not the list's text.
    QCOMPARE(store.FindObject(okCar, 101)->GroupName, QString());
    QCOMPARE(store.FindObject(okCar, 102)->Data, QByteArray::fromHex("000000000063000000000000"));
}

// Each row renames one table away. cars, cartypes and dbgroups are read even with both settings
// off. carevents is read only with status on, carfiles only with the queue on, and users with the
// queue on.
void TestCarList::failedReadIsReported_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("status");
    QTest::addColumn<bool>("queue");
    QTest::addColumn<bool>("fails");
    QTest::newRow("vehicles") << "cars" << false << false << true;
    QTest::newRow("vehicle types") << "cartypes" << false << false << true;
    QTest::newRow("groups") << "dbgroups" << false << false << true;
    QTest::newRow("events") << "carevents" << true << true << true;
    QTest::newRow("events not read") << "carevents" << false << true << false;
    QTest::newRow("files") << "carfiles" << true << true << true;
    QTest::newRow("files not read") << "carfiles" << true << false << false;
    QTest::newRow("users") << "users" << false << true << true;
}

// Runs both loaders against the same missing table. A table that a setting leaves unread must
// cause no error and all 7 rows.
void TestCarList::failedReadIsReported()
{
    QFETCH(QString, table);
    QFETCH(bool, status);
    QFETCH(bool, queue);
    QFETCH(bool, fails);
    // The guard lives to the end of the function, so the table is renamed back even when a QVERIFY
    // returns early.
    const TTableGone gone(table);
    const TCarListOptions options{status, queue};
    for (const bool perVehicle : {false, true}) {
        QString error = "not set";
        const QList<TCarListRow> rows = perVehicle ? LoadCarListPerVehicle(M4TestDB::conn(), options, nullptr, &error)
                                                   : LoadCarList(M4TestDB::conn(), options, nullptr, &error);
        if (fails) {
            // The server's own message, and no rows that would look like a good reading.
            QVERIFY2(error.contains(table + "' doesn't exist"), qPrintable(error));
            QCOMPARE(rows.size(), 0);
        } else {
            QCOMPARE(error, QString());
            QCOMPARE(rows.size(), 7);
        }
    }
}

// Copies Alfa's 256-byte record to Beta as user 5. The target's CarConfig and one new pending
// queue row must both hold the record, the source must keep it, and the next list load must show
// the new row at the head of Beta's queue.
void TestCarList::copyConfig()
{
    const QByteArray record = allBytes();
    // The escaped bytes go inside double quotes, so every byte value is stored unchanged in
    // CarConfig.
    M4TestDB::exec("UPDATE cars SET CarConfig=\"" + EscapeSQLBytes(record) + "\" WHERE CarID=100");
    // Removes Beta's files so the single row found afterwards is the one the copy queued.
    M4TestDB::exec("DELETE FROM carfiles WHERE CarID=101");
    QVERIFY(CopyCarConfig(M4TestDB::conn(), 100, 101, 5));

    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = "SELECT CarConfig FROM cars WHERE CarID=101";
    q.Open();
    QCOMPARE(q.FieldBytesByName("CarConfig"), record);
    q.SQL = "SELECT *, TIMESTAMPDIFF(SECOND, FileStart, now()) AS Age FROM carfiles WHERE CarID=101";
    q.Open();
    QCOMPARE(q.RecordCount, 1);
    QCOMPARE(q.FieldBytesByName("FileBody"), record);
    QCOMPARE(q.FieldByName("FileSendRec"), QStringLiteral("S"));
    QCOMPARE(q.FieldByName("IsFileSent"), QStringLiteral("N"));
    QCOMPARE(q.FieldByName("WareHouseID"), QStringLiteral("33024"));
    QCOMPARE(q.FieldByName("FileSize"), QStringLiteral("256"));
    QCOMPARE(q.FieldByName("TransactionID"), QStringLiteral("0"));
    QCOMPARE(q.FieldByName("FileDescription"), QStringLiteral("Config"));
    QCOMPARE(q.FieldByName("UserID"), QStringLiteral("5"));
    // The default of 999 makes a missing or unreadable Age fail. Under 60 seconds means FileStart
    // was set when the copy was made.
    QVERIFY(q.FieldAsInt("Age", 999) < 60);
    // The source is unchanged.
    q.SQL = "SELECT CarConfig FROM cars WHERE CarID=100";
    q.Open();
    QCOMPARE(q.FieldBytesByName("CarConfig"), record);

    // The next refresh shows the file at the head of the target's queue.
    const QList<TCarListRow> rows = LoadCarList(M4TestDB::conn(), {true, true});
    const TCarListRow *beta = findCar(rows, 101);
    QVERIFY(beta);
    QCOMPARE(beta->FileToSend, QStringLiteral("Config"));
    QCOMPARE(beta->FileUser, QStringLiteral("ana"));
    // 256 / 1024 = 0.25, both for the head and for the whole queue, since it is Beta's only file.
    QCOMPARE(beta->FileSize, 0.25);
    QCOMPARE(beta->SizeTotal, 0.25);
}

// Records of 0, 255 and 257 bytes are refused with their length, so exactly 256 bytes are needed.
// A missing source reads as 0 bytes. Copying onto the same vehicle is refused with no message. A
// missing target is named in the message.
void TestCarList::copyConfigRefused_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("gone");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty record") << QByteArray() << 100 << 101 << "" << "ima 0 bajtova umjesto 256";
    QTest::newRow("255 bytes") << allBytes().left(255) << 100 << 101 << "" << "ima 255 bajtova umjesto 256";
    QTest::newRow("257 bytes") << allBytes() + "x" << 100 << 101 << "" << "ima 257 bajtova umjesto 256";
    QTest::newRow("same vehicle") << allBytes() << 100 << 100 << "" << "";
    QTest::newRow("missing source") << allBytes() << 555 << 101 << "" << "ima 0 bajtova umjesto 256";
    QTest::newRow("missing target") << allBytes() << 100 << 555 << "" << "Vozilo 555 ne postoji.";
    // The record is written, the queue row is not: neither stays.
    QTest::newRow("no queue") << allBytes() << 100 << 101 << "carfiles" << "carfiles' doesn't exist";
}

// Each case must leave everything as it was: the same carfiles count, the target still holding
// "old", and the source holding its record. The source is compared through HEX() because the
// record is binary; toHex().toUpper() matches HEX()'s uppercase digits.
void TestCarList::copyConfigRefused()
{
    QFETCH(QByteArray, record);
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(QString, gone);
    QFETCH(QString, error);
    M4TestDB::exec("UPDATE cars SET CarConfig=\"" + EscapeSQLBytes(record) + "\" WHERE CarID=100");
    M4TestDB::exec("UPDATE cars SET CarConfig=\"old\" WHERE CarID=101");
    const QString files = M4TestDB::value("SELECT COUNT(*) FROM carfiles");
    QString reported = QStringLiteral("not set");
    {
        // std::optional lets only the rows that name a table hold a guard. emplace builds it in
        // place because TTableGone cannot be copied. The inner block brings the table back before
        // the checks read carfiles.
        std::optional<TTableGone> away;
        if (!gone.isEmpty())
            away.emplace(gone);
        QVERIFY(!CopyCarConfig(M4TestDB::conn(), source, target, 5, &reported));
    }
    // reported starts as "not set". An empty expected error therefore proves the refusal cleared
    // the message rather than leaving it untouched.
    QVERIFY2(error.isEmpty() ? reported.isEmpty() : reported.contains(error), qPrintable(reported));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM carfiles"), files);
    QCOMPARE(M4TestDB::value("SELECT CarConfig FROM cars WHERE CarID=101"), QStringLiteral("old"));
    QCOMPARE(M4TestDB::value("SELECT HEX(CarConfig) FROM cars WHERE CarID=100"), QString::fromLatin1(record.toHex().toUpper()));
}

// With cars gone, the source cannot be read. The server's message must be reported, and no queue
// row may appear for Beta once cars is back.
void TestCarList::copyConfigFailedReadIsReported()
{
    M4TestDB::exec("UPDATE cars SET CarConfig=\"" + EscapeSQLBytes(allBytes()) + "\" WHERE CarID=100");
    QString reported;
    {
        const TTableGone gone(QStringLiteral("cars"));
        QVERIFY(!CopyCarConfig(M4TestDB::conn(), 100, 101, 5, &reported));
    }
    QVERIFY2(reported.contains(QStringLiteral("cars' doesn't exist")), qPrintable(reported));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM carfiles WHERE CarID=101"), QStringLiteral("0"));
}

// The vehicle names go into the question unchanged: inner quotes are not escaped, and names that
// look like %1/%2 placeholders are not replaced by one another.
void TestCarList::copyTexts()
{
    QCOMPARE(CopyCarConfigQuestion("Alfa", "Beta \"2\""),
             QStringLiteral("Primjeniti konfiguraciju vozila \"Alfa\" na vozilu \"Beta \"2\"\"?"));
    QCOMPARE(CopyCarConfigQuestion("%2", "%1"), QStringLiteral("Primjeniti konfiguraciju vozila \"%2\" na vozilu \"%1\"?"));
    QCOMPARE(CarConfigDragText("Alfa"), QStringLiteral("Alfa config"));
    // Dropping a vehicle's configuration onto itself is refused, matching the silent refusal of
    // CopyCarConfig for the same vehicle.
    QVERIFY(!CanDropCarConfig(100, 100));
    QVERIFY(CanDropCarConfig(100, 101));
}

// The GUI-less main starts the tests without a GUI application. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCarList)
#include "tst_carlist.moc"
