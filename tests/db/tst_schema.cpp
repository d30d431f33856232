// db/schema.sql and db/demo.sql against the real server, in strict mode.
#include "db/omxcDirQuery.h"
#include "m4testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

// Runs statements; a database error fails the current test with its text.
#define EXEC_ALL(list) \
    do { \
        for (const QString &stmt_ : (list)) { \
            try { \
                M4TestDB::exec(stmt_); \
            } catch (const EDatabaseError &e_) { \
                QFAIL(qPrintable(e_.message() + QLatin1Char('\n') + stmt_)); \
            } \
        } \
    } while (0)
// EXEC wraps one statement in a one-element list so it reports failures the same way EXEC_ALL
// does. QFAIL returns from the calling test function, so after the first statement that throws
// EDatabaseError, no later statement in the list runs. The failure message holds the server's
// error text followed by the statement itself. Both macros can only be used in functions that
// return void.
#define EXEC(sql) EXEC_ALL(QStringList{sql})

namespace {

// Shorthand for M4TestDB::value, which returns a query's result as text. Callers compare that text
// directly, for example a COUNT(*) against "2", so numbers are checked in the form the server
// prints them.
QString dbValue(const QString &sql) { return M4TestDB::value(sql); }

// Every byte value, both ways round, and sequences that break text handling
// (escape characters, broken UTF-8, a lone zero at the end).
QByteArray awkwardBytes()
{
    // Built in three parts: an ascending run, a descending run, then the escape-sensitive tail.
    QByteArray b;
    // The ascending run 0..255 followed by the descending run 255..0 gives 512 bytes. Each byte
    // value sits next to both of its neighbours in both orders, and the two runs meet at a doubled
    // 255.
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    for (int i = 255; i >= 0; --i)
        b.append(char(i));
    static const char tricky[] = "\\'\"\\0\x1a\r\n\xc3\x28\xe2\x82\xf0\x9f\x98";
    // sizeof counts the terminating zero that the string literal carries, so subtracting 1 copies
    // only the written characters. The zero appended next is then the only trailing one.
    b.append(tricky, sizeof(tricky) - 1);
    // A lone zero as the last byte catches any layer that treats the value as a C string and drops
    // its end. The LENGTH check in binaryRoundTrip would then come out one byte short.
    b.append('\0');
    return b;
}

} // namespace

// QTest runs the private slots in declaration order. initTestCase runs once, and init runs before
// each test function and before each data row of the data-driven ones. Each foo_data slot fills
// the table that foo reads with QFETCH.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void columns_data();
    void columns();
    void strictMode();
    void statements_data();
    void statements();
    void binaryRoundTrip_data();
    void binaryRoundTrip();
    void defaults_data();
    void defaults();
    void storedValues_data();
    void storedValues();
    void rowIdentity();
    void indexes_data();
    void indexes();
    void demoLoads();
};

// Runs once, before any test, so that every later statement sees the same session mode. The
// connection is requested first so that the mode query below has a session to read.
void TestSchema::initTestCase()
{
    M4TestDB::conn();
    // The console's own session may narrow sql_mode; the schema must work strictly.
    const QString mode = dbValue(QStringLiteral("SELECT @@SESSION.sql_mode"));
    // The check is a substring test, and STRICT_TRANS_TABLES is appended only when it is missing.
    // NULLIF turns an empty mode into NULL, and CONCAT_WS skips NULL, so there is no leading
    // comma. For example, '' becomes 'STRICT_TRANS_TABLES', and 'NO_ENGINE_SUBSTITUTION' becomes
    // 'NO_ENGINE_SUBSTITUTION,STRICT_TRANS_TABLES'.
    if (!mode.contains(QLatin1String("STRICT_TRANS_TABLES")))
        M4TestDB::exec(QStringLiteral("SET SESSION sql_mode=CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'STRICT_TRANS_TABLES')"));
}

// Runs before every test function and every data row. The tests depend on this: defaults() selects
// without a WHERE and expects exactly one row, and rowIdentity counts whole tables.
void TestSchema::init() { M4TestDB::reset(); }

// Each row pairs a table with a space-separated list of columns that must exist. Extra columns in
// the table are allowed; only absence fails the row.
void TestSchema::columns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    // Row names repeat the table name, so a failure names the table in QTest's output as well as
    // in the message.
    QTest::newRow("users") << "users" << "UserID UserName UserPassword UserGroupID IsAdmin UserCanCall UserWatchAlarm UserSendSMS";
    QTest::newRow("usergroups") << "usergroups" << "UserGroupID UserGroupName CarPriv ObjectPriv RoutePriv ZonePriv DrivePriv TransPriv";
    QTest::newRow("usergrouplink") << "usergrouplink" << "UserGroupID LinkType LinkID";
    QTest::newRow("userevents") << "userevents" << "UserID ConnectionID UserLogin UserLogout UserApplication UserHost";
    QTest::newRow("dbgroups") << "dbgroups" << "DBGroupID DBType DBGroupName ParentID DBGroupIn DBGroupOut DBGroupColor";
    QTest::newRow("cars") << "cars"
        << "CarID CarName CarDescription CarLink CarGroupID CarTypeID CarIconID CarColor CarDataPhone CarVoicePhone "
           "CarIMEI CarDeviceVersion CarSpend CarPIN CarUsePIN CarAUX CarActive CarScheduled Button CarAlarm1 CarAlarm2 "
           "CarAlarm3 CarAlarm4 CarAlarm5 CarConfig CarChanged MCC MNC";
    QTest::newRow("carsensors") << "carsensors" << "CarID SensorID SensorPlace SensorName SensorType";
    QTest::newRow("cartypes") << "cartypes"
        << "CarTypeID CarTypeName CarImageID TempSensors MinTemp MaxTemp MaxSpeed MaxRPM Umin Umax MinX MaxX MinY MaxY "
           "Tavrin TavrinMask CarPassTypeID CarCapacity CarVolume AxelCount FuelA FuelB FuelC FuelD FuelSize";
    QTest::newRow("carinputs") << "carinputs" << "CarTypeID CarInputID CarInputConfig";
    QTest::newRow("caroutputs") << "caroutputs" << "CarTypeID CarOutputID CarOutputDesc";
    QTest::newRow("cartypesanalog") << "cartypesanalog" << "CarTypeID AnalogIndex AnalogA AnalogB AnalogC AnalogD AnalogSize AnalogType";
    QTest::newRow("cartypesweight") << "cartypesweight" << "CarTypeID WeightFrom WeightTill WeightName CargoKoef";
    QTest::newRow("carpasstype") << "carpasstype" << "CarPassTypeID CarPassName CarPassDesc";
    QTest::newRow("drivers") << "drivers"
        << "DriverID DriverName DriverDesc AUXCode DriverPIN DriverGroupID WorkPlaceID Button DriverActive DriverChanged DriverImage";
    QTest::newRow("driverworkplace") << "driverworkplace" << "WorkPlaceID WorkPlaceName";
    QTest::newRow("button") << "button" << "CarID ButtonTime Button ButtonLogin";
    QTest::newRow("carfiles") << "carfiles"
        << "CarID FileStart FileSend FileSendRec IsFileSent WarehouseID FileSize TransactionID FileBody FileDescription UserID CarrierType";
    QTest::newRow("carcommands") << "carcommands"
        << "CarID CommandStart CommandSend CommandID CommandBody IsCommandSent ResponseBody CarrierType UserID";
    QTest::newRow("systemcall") << "systemcall"
        << "ConnectionID ConnectionStart OperationTime OperationID OperationParams UserID ResponseID ResponseParams ResponseLine ResponseTime";
    QTest::newRow("systemgprs") << "systemgprs"
        << "ThreadID CarID UserID CarStatus ThreadFrom Downloaded Uploaded ThreadIP ThreadPort ForceToClose";
    QTest::newRow("carevents") << "carevents"
        << "CarID EventType EventStartTime EventStartLine EventEndTime Downloaded Uploaded EventResult EventDescription "
           "UserID LineID Ugt Upt Ug5 Up5 Motor Status";
    QTest::newRow("move") << "move" << "CarID MoveTime MoveX MoveY MoveSpeed";
    QTest::newRow("motor") << "motor" << "CarID MotorTime MotorValue MoveX MoveY";
    QTest::newRow("zones") << "zones" << "ZoneID ZoneGroupID ZoneName ZoneColor";
    QTest::newRow("zonepoints") << "zonepoints" << "ZoneID PointOrder PointX PointY";
    QTest::newRow("alarmgen") << "alarmgen"
        << "AlarmGenID Active AlarmGenType AlarmFrom AlarmTill AlarmStop AlarmStopPeriod AlarmStopOutZoneID";
    QTest::newRow("alarmgencar") << "alarmgencar" << "AlarmGenID CarID";
    QTest::newRow("alarmgenzone") << "alarmgenzone" << "AlarmGenID ZoneID";
    // The other tables a deleted vehicle is removed from.
    for (const char *t : {"ad", "alarms", "carbus", "carmt", "drivetroskovi", "errors", "fuel", "messagecars", "mm",
                          "movebts", "moveex", "moverpm", "pwr", "rfid", "status", "temperature", "useralarms",
                          "totalkm", "totalhour", "weight"})
        QTest::newRow(t) << QString::fromLatin1(t) << "CarID";
}

// Reads the column names of one table from information_schema for the test database. It fails
// either with "no table" or with the first missing table.column.
void TestSchema::columns()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    TOMXDirQuery q(M4TestDB::conn());
    // Both names are inserted with arg inside double quotes, so this depends on ANSI_QUOTES being
    // off, which strictMode checks.
    q.SQL = QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=\"%1\" AND TABLE_NAME=\"%2\"")
                .arg(M4TestDB::databaseName(), table);
    q.Open();
    // When no columns come back, the table is missing altogether. This check reports that once,
    // rather than failing on every column in the list.
    QVERIFY2(q.RecordCount > 0, qPrintable(QStringLiteral("no table ") + table));
    QSet<QString> present;
    // The cursor is advanced with Next once per record, up to RecordCount. Names are lowercased on
    // both sides, so a column spelled differently in case still counts as present.
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        present.insert(q.FieldByIndex(0).toLower());
    // SkipEmptyParts means a doubled or trailing space in the data string never produces an empty
    // column name.
    for (const QString &c : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        QVERIFY2(present.contains(c.toLower()), qPrintable(table + QLatin1Char('.') + c));
}

// Checks the session that initTestCase set up. With ANSI_QUOTES, every double-quoted value in this
// file would be read as an identifier. With NO_BACKSLASH_ESCAPES, sequences such as \0 in
// CarConfig or in escaped payloads would be stored as two literal characters, not as one byte.
void TestSchema::strictMode()
{
    const QString mode = dbValue(QStringLiteral("SELECT @@SESSION.sql_mode"));
    QVERIFY2(mode.contains(QLatin1String("STRICT_TRANS_TABLES")), qPrintable(mode));
    QVERIFY(!mode.contains(QLatin1String("ANSI_QUOTES")));
    QVERIFY(!mode.contains(QLatin1String("NO_BACKSLASH_ESCAPES")));
    // Strict for real: a value that does not fit is refused, not clipped.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
        M4TestDB::exec(QStringLiteral("INSERT INTO usergroups SET UserGroupID=\"1\", CarPriv=\"300\"")));
    // Second kind of refusal: text that is not a number, given to FileSize. Outside strict mode
    // the server would store 0 with a warning instead of raising EDatabaseError.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
        M4TestDB::exec(QStringLiteral("INSERT INTO carfiles SET CarID=\"1\", FileSize=\"x\"")));
}

// The statement forms the console runs, with values filled in. Reads are run
// through ExecSQL here so that an unknown column fails instead of reading empty.
void TestSchema::statements_data()
{
    // Each row is one list, run in order within a single test call, so later statements see the
    // rows that earlier ones inserted. Since init runs per row, no row sees another row's data.
    // Results are never inspected: a row passes when every statement executes without a database
    // error.
    QTest::addColumn<QStringList>("sql");
    // Log-in path: create the user, look up the password, join the group, then record a log-in and
    // close it with an update keyed by ConnectionID.
    QTest::newRow("log-in and user events") << QStringList{
        "INSERT INTO users SET UserID=\"1000001\", UserGroupID=\"0\", UserName=\"admin\", UserPassword=\"\", UserCanCall=\"Y\", UserWatchAlarm=\"N\", UserSendSMS=\"N\", IsAdmin=\"Y\"",
        "SELECT * FROM users ORDER BY UserName",
        "SELECT Old_Password(\"\") as Entered, UserPassword FROM users WHERE UserID=\"1000001\"",
        "SELECT * FROM users AS A LEFT JOIN usergroups AS B ON A.UserGroupID=B.UserGroupID WHERE A.UserID=\"1000001\"",
        "SELECT * FROM usergrouplink ORDER BY LinkID",
        "INSERT INTO userevents SET UserID=1000001, ConnectionID=17, UserLogin=\"2024-05-01 10:00:00\", UserLogout=\"2024-05-01 10:00:00\", UserApplication=\"Administrator 4.5.0.1 [Hrv]\", UserHost=\"PC [10.0.0.1]\"",
        "UPDATE userevents SET UserLogout=\"2024-05-01 11:00:00\" WHERE ConnectionID=17",
        "SELECT A.*, B.UserName FROM userevents AS A LEFT JOIN users AS B ON A.UserID=B.UserID WHERE A.UserLogin>=\"2024-05-01\" AND A.UserLogin<\"2024-05-02\" ORDER BY A.UserID,A.UserLogin DESC",
        "SELECT * FROM move LIMIT 1234"};
    // "IN (null)" matches no row, but it must still parse and name existing columns. The users,
    // groups and links are created, updated and deleted in the order the statements list them.
    QTest::newRow("users and groups") << QStringList{
        "SELECT Max(UserID) as Res FROM users WHERE (UserID>=\"1000000\") AND (UserID<\"2000000\") ",
        "SELECT Password(\"a\") as WasPass, Password(\"b\") AS NewPass",
        "INSERT INTO users SET UserID=\"1000002\", UserGroupID=\"0\", UserName=\"n\", UserPassword=\"\", UserCanCall=\"N\", UserWatchAlarm=\"N\", UserSendSMS=\"N\", IsAdmin=\"N\"",
        "UPDATE users SET UserGroupID=\"1000001\", UserName=\"m\", UserPassword=\"\", UserCanCall=\"N\", UserWatchAlarm=\"Y\", UserSendSMS=\"N\", IsAdmin=\"N\" WHERE UserID=\"1000002\"",
        "SELECT A.*, B.UserGroupName FROM users AS A LEFT JOIN usergroups AS B ON A.UserGroupID=B.UserGroupID ORDER BY A.UserName",
        "INSERT INTO usergroups SET UserGroupID=\"1000001\", CarPriv=\"0\", ObjectPriv=\"0\", RoutePriv=\"0\", ZonePriv=\"0\", DrivePriv=\"0\", TransPriv=\"0\" ",
        "UPDATE usergroups SET UserGroupName=\"g\", CarPriv=\"3\", ObjectPriv=\"7\", RoutePriv=\"7\", ZonePriv=\"7\", DrivePriv=\"7\", TransPriv=\"7\" WHERE UserGroupID=\"1000001\"",
        "SELECT CarPriv, ObjectPriv, RoutePriv, ZonePriv, DrivePriv, TransPriv FROM usergroups WHERE UserGroupID=\"1000001\"",
        "INSERT usergrouplink SET UserGroupID=\"1000001\", LinkType=\"C\", LinkID=\"1000001\"",
        "SELECT * FROM usergrouplink WHERE UserGroupID=\"1000001\" ORDER BY LinkType",
        "INSERT INTO dbgroups SET DBType=\"C\", DBGroupID=\"1000001\"",
        "INSERT INTO usergrouplink SET LinkID=\"1000001\", UserGroupID=\"0\", LinkType=\"C\"",
        "UPDATE dbgroups SET DBGroupName=\"n\", ParentID=\"0\", DBGroupIn=\"N\", DBGroupOut=\"Y\", DBGroupColor=16777215 WHERE DBGroupID=\"1000001\"",
        "SELECT * FROM dbgroups WHERE (DBType=\"C\") AND (DBGroupID in (null)) ORDER BY DBGroupName",
        "DELETE FROM usergrouplink WHERE LinkID=\"1000001\" AND UserGroupID=\"0\" AND LinkType=\"C\"",
        "DELETE FROM usergroups WHERE UserGroupID=\"1000001\"",
        "DELETE FROM users WHERE UserID=\"1000002\""};
    // The channel row is deleted first and then re-inserted, so the later UPDATEs and SELECTs act
    // on exactly one ConnectionID. The final DELETE targets a systemgprs row that was never
    // inserted and simply affects no rows.
    QTest::newRow("server channel and monitor") << QStringList{
        "DELETE FROM systemcall WHERE ConnectionID=\"17\"",
        "INSERT INTO systemcall SET ConnectionID=\"17\", ConnectionStart=now()",
        "UPDATE systemcall SET OperationTime=now(), OperationID=\"64\", OperationParams=\"1 32400 75600 \", UserID=\"1000001\", ResponseID=65535 WHERE ConnectionID=\"17\"",
        "SELECT * FROM systemcall WHERE ConnectionID=\"17\"",
        "UPDATE systemcall SET ResponseID=0, ResponseParams=\"\" WHERE ConnectionID=\"17\"",
        "SELECT A.*, B.CarName, now() as CurrentTime, C.UserName FROM systemgprs AS A LEFT JOIN cars AS B ON A.CarID=B.CarID LEFT JOIN users AS C ON A.UserID=C.UserID",
        "SELECT A.ConnectionID, A.OperationTime, A.OperationID, B.UserName FROM systemcall AS A LEFT JOIN users AS B ON A.UserID=B.UserID",
        "UPDATE systemgprs SET ForceToClose=\"Y\" WHERE CarID=7 AND ThreadID=5",
        "DELETE FROM systemgprs WHERE CarID=7 AND ThreadID=5"};
    // In C++ "\\0" becomes \0 in the SQL text, which the server reads as one zero byte. Repeat
    // therefore yields a 256-byte config of zeros. The negative Button value fits in a signed
    // 64-bit integer, and CarSpend is given with a decimal comma, which storedValues shows is kept
    // as text.
    QTest::newRow("vehicles") << QStringList{
        "INSERT INTO cars SET CarID=\"1000001\", CarGroupID=\"0\", CarTypeID=\"0\", CarName=\"ZG 1234-AB\", CarIconID=\"3\", CarColor=\"16777215\", CarDescription=\"d\", CarDataPhone=\"\", CarVoicePhone=\"\", CarIMEI=\"356938035643801\", CarDeviceVersion=\"4\", CarSpend=\"7,5\", CarConfig=Repeat(\"\\0\",256), CarPIN=\"????\", CarUsePIN=\"N\", CarAUX=\"N\", Button=-8502796091588778239, CarLink=\"\", CarAlarm1=0, CarAlarm2=0, CarAlarm3=1, CarAlarm4=3, CarAlarm5=255, CarChanged=\"Y\", MCC=219, MNC=1, CarActive=\"Y\", CarScheduled=\"Y\"",
        "INSERT INTO move SET CarID=\"1000001\", MoveTime=\"2000-01-01\", MoveSpeed=0, MoveX=0.0, MoveY=0.0",
        "UPDATE cars SET CarGroupID=\"0\", CarTypeID=\"0\", CarName=\"x\", CarIconID=\"0\", CarColor=\"255\", CarDescription=\"\", CarDataPhone=\"\", CarVoicePhone=\"\", CarIMEI=\"1\", CarDeviceVersion=\"3\", CarSpend=\"12.25\", CarPIN=\"12??\", CarUsePIN=\"Y\", CarAUX=\"N\", Button=10, CarLink=\"\", CarAlarm1=0, CarAlarm2=0, CarAlarm3=0, CarAlarm4=0, CarAlarm5=0, CarChanged=\"Y\", MCC=0, MNC=0, CarActive=\"N\", CarScheduled=\"N\" WHERE CarID=\"1000001\"",
        "SELECT CarID FROM cars WHERE CarIMEI=\"1\" AND CarID<>\"1000001\"",
        "SELECT * FROM cars WHERE CarID=\"1000001\"",
        "DELETE FROM carsensors WHERE CarID=\"1000001\"",
        "INSERT INTO carsensors SET CarID=\"1000001\", SensorID=\"3\", SensorPlace=\"2\", SensorName=\"T1\", SensorType=\"T\"",
        "SELECT * FROM carsensors WHERE CarID=\"1000001\" ORDER BY SensorType, SensorPlace",
        "SELECT A.*, B.CarImageID, B.CarTypeName, B.Umin, B.Umax, C.DBGroupName FROM cars AS A LEFT JOIN cartypes AS B ON A.CarTypeID=B.CarTypeID LEFT JOIN dbgroups AS C ON A.CarGroupID=C.DBGroupID and C.DBType=\"C\" ",
        "SELECT A.EventType, A.EventStartTime, A.EventResult, A.Ugt, A.Upt, A.Ug5, A.Up5, A.Motor FROM carevents AS A WHERE CarID=\"1000001\" ORDER BY EventStartTime DESC LIMIT 1",
        "SELECT A.FileDescription, A.FileSize, B.UserName FROM carfiles AS A LEFT JOIN users AS B ON A.UserID=B.UserID WHERE IsFileSent=\"N\" AND FileSendRec=\"S\" AND CarID=\"1000001\" ORDER BY FileStart LIMIT 1",
        "SELECT sum(FileSize) as A FROM carfiles WHERE IsFileSent=\"N\" AND FileSendRec=\"S\" AND CarID=\"1000001\"",
        "SELECT CarConfig FROM cars WHERE CarID=\"1000001\"",
        "UPDATE cars SET CarConfig=\"\\0\\0\" WHERE CarID=\"1000001\""};
    // Several values test column ranges under strict mode. CarVolume 10000000000 and
    // CarInputConfig 2147549192 are both above 2147483647, the largest signed 32-bit value, so a
    // narrower column would make the insert fail. FuelB uses exponent notation and MinTemp is
    // negative.
    QTest::newRow("vehicle types") << QStringList{
        "SELECT * FROM carpasstype ORDER BY CarPassName",
        "INSERT cartypes SET CarTypeName=\"t\", CarImageID=\"1\", MinTemp=\"-25\", MaxTemp=\"8\", MaxSpeed=\"90\", MaxRPM=\"3500\", FuelA=\"0\", FuelB=\"2e-06\", FuelC=\"0.085\", FuelD=\"-1.5\", FuelSize=\"4095\", CarCapacity=\"24000.5\", CarVolume=\"10000000000\", CarPassTypeID=\"0\", AxelCount=\"1\", Umin=\"11.5\", Umax=\"15\", MinX=\"-360\", MaxX=\"360\", MinY=\"-180\", MaxY=\"180\", TavrinMask=\"255\", Tavrin=\"1001100000\", TempSensors=\"16\", CarTypeID=\"1000001\"",
        "UPDATE cartypes SET CarTypeName=\"t\", CarImageID=\"1\", TempSensors=\"2\", MinTemp=\"1\", MaxTemp=\"8\", MaxSpeed=\"90\", MaxRPM=\"3500\", FuelA=\"0\", FuelB=\"0\", FuelC=\"1.5\", FuelD=\"0\", FuelSize=\"80\", CarCapacity=\"0\", CarVolume=\"0\", CarPassTypeID=\"0\", AxelCount=\"0\", Umin=\"23\", Umax=\"29\", MinX=\"13\", MaxX=\"19.5\", MinY=\"42\", MaxY=\"46.6\", TavrinMask=\"0\", Tavrin=\"1100000000\" WHERE CarTypeID=\"1000001\"",
        "SELECT * FROM cartypes WHERE CarTypeID=\"1000001\"",
        "INSERT INTO carinputs SET CarTypeID=\"1000001\", CarInputID=\"15\", CarInputConfig=\"2147549192\"",
        "INSERT INTO caroutputs SET CarTypeID=\"1000001\", CarOutputID=\"15\", CarOutputDesc=\"Sirena\"",
        "INSERT INTO cartypesanalog SET CarTypeID=\"1000001\", AnalogIndex=\"6\", AnalogA=\"0\", AnalogB=\"0\", AnalogC=\"0.5\", AnalogD=\"0\", AnalogType=\"2\", AnalogSize=\"10000\"",
        "INSERT INTO cartypesweight SET CarTypeID=\"1000001\", WeightFrom=\"0\", WeightTill=\"1000\", WeightName=\"Prazan\", CargoKoef=\"1.12345\"",
        "SELECT * FROM cartypesweight WHERE CarTypeID=\"1000001\"",
        "SELECT * FROM caroutputs WHERE CarTypeID=\"1000001\"",
        "SELECT * FROM cartypesanalog WHERE CarTypeID=\"1000001\"",
        "SELECT * FROM carinputs WHERE CarTypeID=\"1000001\"",
        "DELETE FROM cartypes WHERE CarTypeID=\"1000001\""};
    // WareHouseID in SET and WarehouseID in WHERE name the same column, because column names are
    // case-insensitive. The INSERT ... SELECT copies one queued file to another vehicle with LIMIT
    // 1. The WHERE clauses that give only a date match a FileStart at that day's midnight.
    QTest::newRow("file and command queues") << QStringList{
        "INSERT INTO carfiles SET CarID=\"1000001\", FileStart=now(), IsFileSent=\"N\", WareHouseID=\"33024\", FileSize=256, TransactionID=0, FileBody=\"\\0\", FileDescription=\"Config\", UserID=\"1000001\"",
        "INSERT INTO carfiles SET CarID=\"1000001\", FileStart=now(), IsFileSent=\"N\", WareHouseID=\"32768\", FileSize=\"0\", TransactionID=\"0\", FileBody=\"\", FileDescription=\"Firmware: a.bin\", UserID=\"1000001\"",
        "SELECT A.UserID, A.CarID, A.FileSendRec, A.FileStart, A.FileSend, A.IsFileSent, A.WarehouseID, A.FileSize, A.TransactionID, A.FileDescription, A.CarrierType, B.CarName, C.UserName FROM carfiles AS A LEFT JOIN cars AS B ON A.CarID=B.CarID LEFT JOIN users AS C ON A.UserID=C.UserID WHERE (A.FileStart>=\"2024-01-01\" AND A.FileStart<\"2024-01-02\") OR (A.FileSend>=\"2024-01-01\" AND A.FileSend<\"2024-01-02\") ",
        "SELECT FileBody FROM carfiles WHERE CarID=1000001 AND FileStart=\"2024-01-01 10:00:00\" AND WarehouseID=33024 AND TransactionID=0",
        "UPDATE carfiles SET IsFileSent=\"Y\", FileDescription=Concat(FileDescription,\";Canceled\") WHERE CarID=1000001 AND FileStart=\"2024-01-01\" AND WarehouseID=33024 AND TransactionID=0",
        "UPDATE carfiles SET IsFileSent=\"N\", FileDescription=Concat(FileDescription,\";Resend\") WHERE CarID=1000001 AND FileStart=\"2024-01-01\" AND WarehouseID=33024 AND TransactionID=0",
        "INSERT INTO carfiles (CarID,FileStart,IsFileSent,WareHouseID,FileSize,TransactionID,FileBody,FileDescription,UserID) SELECT 1000002,Now(),\"N\", WareHouseID,FileSize,TransactionID,FileBody,FileDescription,1000001 FROM carfiles WHERE CarID=1000001 LIMIT 1",
        "DELETE FROM carfiles WHERE CarID=1000001 AND FileStart=\"2024-01-01\" AND WarehouseID=33024 AND TransactionID=0",
        "INSERT INTO carcommands SET CarID=1000001, CommandStart=Now(), CommandID=0xD8, CommandBody=\"\\n\\0\", UserID=1000001",
        "SELECT A.UserID, A.CarID, A.CommandStart, A.CommandSend, A.IsCommandSent, Hex(A.CommandBody) as Request, Hex(A.ResponseBody) as Response, A.CarrierType, A.CommandID, B.CarName, C.UserName FROM carcommands AS A LEFT JOIN cars AS B ON A.CarID=B.CarID LEFT JOIN users AS C ON A.UserID=C.UserID WHERE (A.CommandStart>=\"2024-01-01\" AND A.CommandStart<\"2024-01-02\") OR (A.CommandSend>=\"2024-01-01\" AND A.CommandSend<\"2024-01-02\") ",
        "SELECT * FROM zonepoints WHERE ZoneID=\"1\" ORDER BY PointOrder",
        "INSERT INTO carfiles SET CarID=\"1000001\", FileStart=now(), IsFileSent=\"N\", WareHouseID=\"33536\", FileSize=\"8\", TransactionID=\"0\", FileBody=\"A\\0\\0\\0B6\\0\\0\", FileDescription=\"Zone: Jankomir\", UserID=\"1000001\""};
    // DriverDesc holds an escaped CR LF pair. The 25-character DriverPIN must fit, because strict
    // mode refuses an over-long string instead of cutting it. The UPDATE of button renames a key
    // across registrations before the driver row takes the new key.
    QTest::newRow("drivers") << QStringList{
        "INSERT INTO drivers SET DriverID=\"1000001\", DriverGroupID=\"0\", DriverName=\"Ivan\", DriverDesc=\"a\\r\\nb\", DriverPIN=\"1234567890123456789012345\", DriverActive=\"Y\", AUXCode=\"\", Button=-8502796091588778239, WorkPlaceID=\"0\", DriverChanged=\"Y\", DriverImage=\"\"",
        "UPDATE drivers SET DriverGroupID=\"0\", DriverName=\"Ivan\", DriverDesc=\"\", DriverPIN=\"\", DriverActive=\"N\", Button=6699, AUXCode=\"A\", WorkPlaceID=\"1\", DriverChanged=\"Y\", DriverImage=\"\" WHERE DriverID=\"1000001\"",
        "SELECT A.*, B.DBGroupName FROM drivers AS A LEFT JOIN dbgroups AS B ON A.DriverGroupID=B.DBGroupID AND B.DBType=\"D\" ORDER BY A.DriverName",
        "SELECT DriverID FROM drivers WHERE Button=\"6699\" AND DriverID<>\"0\" AND Button<>0",
        "SELECT Button FROM drivers WHERE DriverID=\"1000001\"",
        "UPDATE button SET Button=6700 WHERE Button=\"6699\"",
        "UPDATE drivers SET Button=6700 WHERE DriverID=\"1000001\"",
        "SELECT * FROM driverworkplace ORDER BY WorkPlaceName",
        "SELECT * FROM drivers WHERE DriverID=\"1000001\"",
        "DELETE FROM drivers WHERE DriverID=\"1000001\""};
    // sum(if(ButtonLogin="Y",1,-1)) adds log-ins and subtracts log-outs per key, and HAVING keeps
    // the keys still logged in. For example, Y, Y, N gives 1 and the key is kept, while Y, N gives
    // 0 and it is dropped. SQL_SMALL_RESULT and HIGH_PRIORITY only have to be accepted.
    QTest::newRow("driver registrations") << QStringList{
        "INSERT INTO button SET CarID=\"1000001\", ButtonTime=\"2024-05-01\", Button=\"6699\", ButtonLogin=\"Y\"",
        "SELECT SQL_SMALL_RESULT HIGH_PRIORITY A.CarDescription FROM cars AS A WHERE A.CarID=\"1000001\" ",
        "SELECT Button, sum(if(ButtonLogin=\"Y\",1,-1)) as Login from button where CarID=\"1000001\" and ButtonTime<=\"2024-05-02 10:00:00\" group by Button having Login>0",
        "SELECT SQL_SMALL_RESULT HIGH_PRIORITY A.ButtonTime, B.DriverName, B.DriverDesc, B.DriverImage, C.WorkPlaceName FROM button AS A LEFT JOIN drivers AS B ON A.Button=B.Button LEFT JOIN driverworkplace AS C ON B.WorkPlaceID=C.WorkPlaceID WHERE A.CarID=\"1000001\" AND A.ButtonTime<=\"2024-05-02\" AND A.Button=\"6699\" ORDER BY A.ButtonTime DESC LIMIT 1",
        "SELECT A.*, B.CarName, C.DriverID, C.DriverName, C.DriverGroupID, D.DBGroupName FROM button AS A LEFT JOIN cars AS B ON A.CarID=B.CarID LEFT JOIN drivers AS C ON A.Button=C.Button LEFT JOIN dbgroups AS D ON C.DriverGroupID=D.DBGroupID AND D.DBType=\"D\" WHERE A.ButtonTime>=\"2024-05-01\" AND A.ButtonTime<\"2024-05-02\" ORDER BY A.CarID,A.ButtonTime",
        "SELECT CarID,CarName FROM cars WHERE (CarGroupID=0) OR (CarGroupID in (null)) ORDER BY CarName",
        "SELECT Button,DriverName FROM drivers WHERE (Button<>0) AND ((DriverGroupID=0) OR (DriverGroupID in (null))) ORDER BY DriverName",
        "DELETE FROM button WHERE CarID=1000001 AND ButtonTime=\"2024-05-01\" AND Button=\"6699\" AND ButtonLogin=\"Y\""};
    // One read joining four tables. It must run even on empty tables, with every joined column
    // present.
    QTest::newRow("vehicle events") << QStringList{
        "SELECT A.*, B.CarName, C.UserName, D.Umin, D.Umax FROM carevents AS A LEFT JOIN cars AS B ON A.CarID=B.CarID LEFT JOIN users AS C ON A.UserID=C.UserID LEFT JOIN cartypes AS D ON B.CarTypeID=D.CarTypeID WHERE A.EventStartTime>=\"2024-05-01\" AND A.EventStartTime<\"2024-05-02\" ORDER BY A.CarID,A.EventStartTime DESC"};
    // Rule lifecycle: insert, read its cars and zones, replace both link sets, then update the
    // stop fields and delete the rule. The insert leaves AlarmStop, AlarmStopPeriod and
    // AlarmStopOutZoneID to their defaults, which defaults() checks.
    QTest::newRow("alarm rules and zones") << QStringList{
        "SELECT ZoneID, ZoneName FROM zones ORDER BY ZoneName",
        "INSERT INTO alarmgen SET AlarmGenID=\"1000001\", Active=\"Y\", AlarmGenType=\"I\", AlarmFrom=\"2000-01-01 06:00:00\", AlarmTill=\"2000-01-01 19:00:00\"",
        "SELECT * FROM alarmgen ORDER BY AlarmGenID",
        "SELECT CarID FROM alarmgencar WHERE AlarmGenID=\"1000001\"",
        "SELECT ZoneID FROM alarmgenzone WHERE AlarmGenID=\"1000001\"",
        "DELETE FROM alarmgencar WHERE AlarmGenID=\"1000001\"",
        "DELETE FROM alarmgenzone WHERE AlarmGenID=\"1000001\"",
        "INSERT INTO alarmgencar SET AlarmGenID=\"1000001\", CarID=\"1000001\"",
        "INSERT INTO alarmgenzone SET AlarmGenID=\"1000001\", ZoneID=\"1000001\"",
        "UPDATE alarmgen SET Active=\"N\", AlarmGenType=\"S\", AlarmFrom=\"1899-12-31 06:00:00\", AlarmTill=\"1899-12-31\", AlarmStop=900, AlarmStopPeriod=\"T\", AlarmStopOutZoneID=\"1000001\" WHERE AlarmGenID=\"1000001\"",
        "SELECT A.*, B.DBGroupName FROM zones AS A LEFT JOIN dbgroups AS B ON A.ZoneGroupID=B.DBGroupID AND B.DBType=\"A\" WHERE (A.ZoneGroupID=0) OR (A.ZoneGroupID in (null))",
        "DELETE FROM alarmgen WHERE AlarmGenID=\"1000001\""};
    // The final DELETE quotes its time with single quotes, while every other statement in the file
    // uses double quotes. Both forms have to reach the same row.
    QTest::newRow("position and motor repair") << QStringList{
        "SELECT CarID,CarName FROM cars ORDER BY CarName",
        "INSERT INTO move SET CarID=\"1000001\", MoveTime=\"2024-05-01 10:00:00\", MoveSpeed=400, MoveX=15.97, MoveY=45.8",
        "SELECT * FROM move WHERE CarID=\"1000001\" AND MoveTime>=\"2024-05-01\" AND MoveTime<\"2024-05-02\" ORDER BY MoveTime",
        "SELECT * FROM motor WHERE CarID=\"1000001\" AND MotorTime<=\"2024-05-01 10:00:00\" ORDER BY MotorTime DESC LIMIT 1",
        "INSERT INTO motor SET CarID=1000001, MotorTime=\"2024-05-01 10:00:00\", MotorValue=1, MoveX=15.97, MoveY=45.8",
        "DELETE FROM move WHERE CarID=1000001 AND MoveTime='2024-05-01 10:00:00'"};
    // Builds one DELETE per table that holds rows of a vehicle. This covers the CarID-only tables
    // from columns_data and the vehicle tables checked above. On empty tables each DELETE affects
    // no rows, so the row fails only if a table or its CarID column is missing.
    QStringList deletion;
    for (const char *t : {"ad", "alarms", "alarmgencar", "button", "carbus", "cars", "carevents", "carfiles", "carmt",
                          "carsensors", "carcommands", "drivetroskovi", "errors", "fuel", "messagecars", "mm", "motor",
                          "move", "movebts", "moveex", "moverpm", "pwr", "rfid", "status", "temperature", "useralarms",
                          "totalkm", "totalhour", "weight"})
        deletion << QStringLiteral("DELETE FROM %1 WHERE CarID=\"1000001\"").arg(QLatin1String(t));
    QTest::newRow("vehicle deletion") << deletion;
}

// Runs the row's statements in order. The first one that throws fails the row and names the
// statement.
void TestSchema::statements()
{
    QFETCH(QStringList, sql);
    EXEC_ALL(sql);
}

// Each row gives setup statements that create one row, the binary column to write, and a WHERE
// that selects only that row.
void TestSchema::binaryRoundTrip_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("where");
    QTest::newRow("cars.CarConfig") << QStringList{"INSERT INTO cars SET CarID=\"1\""}
                                    << "cars" << "CarConfig" << "CarID=\"1\"";
    // The WHERE includes TransactionID=0, but the setup never sets it, so the row is found only
    // while that column defaults to 0.
    QTest::newRow("carfiles.FileBody") << QStringList{"INSERT INTO carfiles SET CarID=\"1\", FileStart=\"2024-01-01 10:00:00\", WareHouseID=\"32768\""}
                                       << "carfiles" << "FileBody" << "CarID=1 AND FileStart=\"2024-01-01 10:00:00\" AND WarehouseID=32768 AND TransactionID=0";
    QTest::newRow("carcommands.CommandBody") << QStringList{"INSERT INTO carcommands SET CarID=1, CommandID=0xD8"}
                                             << "carcommands" << "CommandBody" << "CarID=1";
    QTest::newRow("carcommands.ResponseBody") << QStringList{"INSERT INTO carcommands SET CarID=1, CommandID=0xD8"}
                                              << "carcommands" << "ResponseBody" << "CarID=1";
    QTest::newRow("drivers.DriverImage") << QStringList{"INSERT INTO drivers SET DriverID=\"1\""}
                                         << "drivers" << "DriverImage" << "DriverID=\"1\"";
    QTest::newRow("carevents.Status") << QStringList{"INSERT INTO carevents SET CarID=1, EventStartTime=\"2024-01-01 10:00:00\""}
                                      << "carevents" << "Status" << "CarID=1";
}

// Writes binary payloads into the column through an UPDATE and checks them in three ways. First
// the byte count on the server, then the server's hex of the bytes, then the bytes as TOMXDirQuery
// returns them.
void TestSchema::binaryRoundTrip()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, where);
    EXEC_ALL(setup);

    // The 256-byte record alone, then a body with every awkward byte sequence.
    QByteArray record;
    // A 256-byte buffer holding each byte value once, in ascending order.
    for (int i = 0; i < 256; ++i)
        record.append(char(i));
    // Both payloads go into the same row in turn, so the second UPDATE overwrites the first.
    for (const QByteArray &payload : {record, awkwardBytes()}) {
        // EscapeSQLBytes output is placed inside double quotes, so it has to be valid within a
        // double-quoted literal in the current sql_mode.
        EXEC(QStringLiteral("UPDATE %1 SET %2=\"%3\" WHERE %4").arg(table, column, EscapeSQLBytes(payload), where));
        // What the server holds, independent of the client's decoding...
        QCOMPARE(dbValue(QStringLiteral("SELECT LENGTH(%1) FROM %2 WHERE %3").arg(column, table, where)).toInt(), payload.size());
        // LENGTH counts bytes, not characters. HEX returns uppercase digits while
        // QByteArray::toHex gives lowercase, hence toUpper. For example, a byte 0x0a appears as
        // "0A" on both sides.
        QCOMPARE(dbValue(QStringLiteral("SELECT HEX(%1) FROM %2 WHERE %3").arg(column, table, where)).toLatin1(),
                 payload.toHex().toUpper());
        // ...and what the console reads back.
        TOMXDirQuery q(M4TestDB::conn());
        // The same WHERE is reused, so exactly one row is expected.
        q.SQL = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(column, table, where);
        q.Open();
        QCOMPARE(q.RecordCount, 1);
        // FieldBytesByName must return the raw bytes unchanged, including zero bytes and invalid
        // UTF-8.
        QCOMPARE(q.FieldBytesByName(column), payload);
    }
}

// Each row inserts one row that leaves some columns unset, then reads one of them. isNull says
// whether the value must be SQL NULL. expected is the text FieldByName must return, and rows that
// expect NULL give "".
void TestSchema::defaults_data()
{
    QTest::addColumn<QStringList>("insert");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<QString>("expected");

    // The queued-file insert sets every column the console sets, but not FileSendRec, FileSend or
    // CarrierType. Those three come from the schema's defaults.
    const QStringList config{
        "INSERT INTO carfiles SET CarID=\"1\", FileStart=now(), IsFileSent=\"N\", WareHouseID=\"33024\", FileSize=256, "
        "TransactionID=0, FileBody=\"\\0\", FileDescription=\"Config\", UserID=\"5\""};
    QTest::newRow("queued file goes to the vehicle") << config << "carfiles" << "FileSendRec" << false << "S";
    QTest::newRow("queued file is pending") << config << "carfiles" << "FileSend" << true << "";
    QTest::newRow("queued file has no bearer") << config << "carfiles" << "CarrierType" << false << "N";
    // The copy omits FileSendRec from its column list, so the new row takes the default. The
    // source row is then deleted, leaving the single row that defaults() requires.
    QTest::newRow("copied file goes to the vehicle")
        << QStringList{config.first(),
                       "INSERT INTO carfiles (CarID,FileStart,IsFileSent,WareHouseID,FileSize,TransactionID,FileBody,FileDescription,UserID) "
                       "SELECT 2,Now(),\"N\", WareHouseID,FileSize,TransactionID,FileBody,FileDescription,5 FROM carfiles WHERE CarID=1 LIMIT 1",
                       "DELETE FROM carfiles WHERE CarID=1"}
        << "carfiles" << "FileSendRec" << false << "S";
    QTest::newRow("file row without a body") << QStringList{"INSERT INTO carfiles SET CarID=\"1\""}
                                             << "carfiles" << "FileBody" << false << "";

    // A queued command that sets neither IsCommandSent, CommandSend nor ResponseBody.
    const QStringList sleep{"INSERT INTO carcommands SET CarID=1, CommandStart=Now(), CommandID=0xD8, CommandBody=\"\\n\\0\", UserID=5"};
    QTest::newRow("queued command is not sent") << sleep << "carcommands" << "IsCommandSent" << false << "N";
    QTest::newRow("queued command has no send time") << sleep << "carcommands" << "CommandSend" << true << "";
    QTest::newRow("queued command has no response") << sleep << "carcommands" << "ResponseBody" << false << "";
    // The hex literal 0xD8 is stored as the number 216 and read back as decimal text.
    QTest::newRow("command id hex literal") << sleep << "carcommands" << "CommandID" << false << "216";

    // A group inserted with only its type and ID, so every other dbgroups column shown here comes
    // from a default.
    const QStringList group{"INSERT INTO dbgroups SET DBType=\"C\", DBGroupID=\"1000001\""};
    QTest::newRow("group colour white") << group << "dbgroups" << "DBGroupColor" << false << "16777215";
    QTest::newRow("group at top level") << group << "dbgroups" << "ParentID" << false << "0";
    QTest::newRow("group name") << group << "dbgroups" << "DBGroupName" << false << "";
    QTest::newRow("group input flag") << group << "dbgroups" << "DBGroupIn" << false << "N";
    QTest::newRow("group output flag") << group << "dbgroups" << "DBGroupOut" << false << "N";

    QTest::newRow("new user group name")
        << QStringList{"INSERT INTO usergroups SET UserGroupID=\"1000001\", CarPriv=\"0\", ObjectPriv=\"0\", RoutePriv=\"0\", "
                       "ZonePriv=\"0\", DrivePriv=\"0\", TransPriv=\"0\" "}
        << "usergroups" << "UserGroupName" << false << "";

    // A channel registered with only its ID and start time. ResponseTime must stay NULL while
    // ResponseID, ResponseParams and OperationID have non-NULL defaults.
    const QStringList channel{"INSERT INTO systemcall SET ConnectionID=\"17\", ConnectionStart=now()"};
    QTest::newRow("registered channel is idle") << channel << "systemcall" << "ResponseID" << false << "0";
    QTest::newRow("registered channel has no answer") << channel << "systemcall" << "ResponseParams" << false << "";
    QTest::newRow("registered channel has no answer time") << channel << "systemcall" << "ResponseTime" << true << "";
    QTest::newRow("registered channel has no operation") << channel << "systemcall" << "OperationID" << false << "0";

    const QStringList rule{"INSERT INTO alarmgen SET AlarmGenID=\"1000001\", Active=\"Y\", AlarmGenType=\"I\", "
                           "AlarmFrom=\"2000-01-01 06:00:00\", AlarmTill=\"2000-01-01 19:00:00\""};
    QTest::newRow("new rule stop") << rule << "alarmgen" << "AlarmStop" << false << "0";
    QTest::newRow("new rule stop period") << rule << "alarmgen" << "AlarmStopPeriod" << false << "";
    QTest::newRow("new rule zone") << rule << "alarmgen" << "AlarmStopOutZoneID" << false << "0";

    // A vehicle inserted with only its ID. Under strict mode that insert succeeds only if every
    // other NOT NULL column of cars has a default.
    const QStringList car{"INSERT INTO cars SET CarID=\"1\""};
    QTest::newRow("vehicle config empty") << car << "cars" << "CarConfig" << false << "";
    QTest::newRow("vehicle key none") << car << "cars" << "Button" << false << "0";
    QTest::newRow("vehicle active flag") << car << "cars" << "CarActive" << false << "N";
    QTest::newRow("vehicle changed flag") << car << "cars" << "CarChanged" << false << "N";
    QTest::newRow("vehicle alarm byte") << car << "cars" << "CarAlarm5" << false << "0";
    QTest::newRow("vehicle group") << car << "cars" << "CarGroupID" << false << "0";
    QTest::newRow("vehicle name") << car << "cars" << "CarName" << false << "";
    QTest::newRow("vehicle consumption") << car << "cars" << "CarSpend" << false << "1";
    QTest::newRow("vehicle colour white") << car << "cars" << "CarColor" << false << "16777215";

    // A vehicle type with only its ID. The expected texts show the defaults in the form the server
    // prints them, for example "11" with no decimal part.
    const QStringList type{"INSERT cartypes SET CarTypeID=\"1\""};
    QTest::newRow("type Umin") << type << "cartypes" << "Umin" << false << "11";
    QTest::newRow("type Umax") << type << "cartypes" << "Umax" << false << "16";
    QTest::newRow("type MinX") << type << "cartypes" << "MinX" << false << "-360";
    QTest::newRow("type MaxY") << type << "cartypes" << "MaxY" << false << "180";
    QTest::newRow("type Tavrin") << type << "cartypes" << "Tavrin" << false << "";

    const QStringList user{"INSERT INTO users SET UserID=\"1\""};
    QTest::newRow("user not administrator") << user << "users" << "IsAdmin" << false << "N";
    QTest::newRow("user password unset") << user << "users" << "UserPassword" << false << "";
    QTest::newRow("user group none") << user << "users" << "UserGroupID" << false << "0";

    const QStringList driver{"INSERT INTO drivers SET DriverID=\"1\""};
    QTest::newRow("driver photo none") << driver << "drivers" << "DriverImage" << false << "";
    QTest::newRow("driver key none") << driver << "drivers" << "Button" << false << "0";

    QTest::newRow("thread not closing") << QStringList{"INSERT INTO systemgprs SET ThreadID=5, CarID=7"}
                                        << "systemgprs" << "ForceToClose" << false << "N";
    // A log-in with no log-out leaves UserLogout NULL, not a zero time.
    QTest::newRow("log-in without log-out") << QStringList{"INSERT INTO userevents SET UserID=1, ConnectionID=3, UserLogin=\"2024-05-01 10:00:00\""}
                                            << "userevents" << "UserLogout" << true << "";
    // An event with no start time. EventStartLine must be NULL, while the other columns checked
    // here have non-NULL defaults.
    const QStringList event{"INSERT INTO carevents SET CarID=1, EventType=\"G\""};
    QTest::newRow("event without line start") << event << "carevents" << "EventStartLine" << true << "";
    QTest::newRow("event without snapshot") << event << "carevents" << "Status" << false << "";
    QTest::newRow("event result success") << event << "carevents" << "EventResult" << false << "0";
    QTest::newRow("event voltage") << event << "carevents" << "Ug5" << false << "0";
    QTest::newRow("event motor flag") << event << "carevents" << "Motor" << false << "N";
}

// The SELECT has no WHERE, so it relies on the table holding only what this row's statements
// inserted: one row.
void TestSchema::defaults()
{
    QFETCH(QStringList, insert);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, isNull);
    QFETCH(QString, expected);
    EXEC_ALL(insert);
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = QStringLiteral("SELECT %1 FROM %2").arg(column, table);
    q.Open();
    QCOMPARE(q.RecordCount, 1);
    // FieldIsNull separates SQL NULL from an empty string, which FieldByName alone would both
    // return as "".
    QCOMPARE(q.FieldIsNull(0), isNull);
    QCOMPARE(q.FieldByName(column), expected);
}

// Each row runs its setup, then one query whose single value must equal the expected text exactly.
void TestSchema::storedValues_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");

    QTest::newRow("consumption with a decimal comma")
        << QStringList{"INSERT INTO cars SET CarID=\"1\", CarSpend=\"7,5\""}
        << "SELECT CarSpend FROM cars" << "7,5";
    QTest::newRow("consumption with a decimal point")
        << QStringList{"INSERT INTO cars SET CarID=\"1\", CarSpend=\"12.25\""}
        << "SELECT CarSpend FROM cars" << "12.25";
    // Keys with the top bit set are stored signed and matched exactly as quoted text,
    // also next to a key that differs only in the lowest bit.
    QTest::newRow("negative key matched exactly")
        << QStringList{"INSERT INTO drivers SET DriverID=\"1\", Button=-8502796091588778239",
                       "INSERT INTO drivers SET DriverID=\"2\", Button=-8502796091588778240"}
        << "SELECT GROUP_CONCAT(DriverID) FROM drivers WHERE Button=\"-8502796091588778239\" AND Button<>0" << "1";
    // 9007199254740993 is 2^53+1. Compared as a double, it rounds to 2^53 = 9007199254740992 and
    // would match both rows. A result of "Y" alone shows that the comparison used exact integers.
    // The negative-key row above relies on the same rounding, since its two keys also differ by 1
    // beyond 2^53.
    QTest::newRow("large key matched exactly")
        << QStringList{"INSERT INTO button SET CarID=\"1\", ButtonTime=\"2024-05-01\", Button=\"9007199254740993\", ButtonLogin=\"Y\"",
                       "INSERT INTO button SET CarID=\"1\", ButtonTime=\"2024-05-01\", Button=\"9007199254740992\", ButtonLogin=\"N\""}
        << "SELECT GROUP_CONCAT(ButtonLogin) FROM button WHERE Button=\"9007199254740993\"" << "Y";
    // The join compares a key stored from an unquoted number with one stored from quoted text.
    // Both must hold the same integer for the driver's name to come back.
    QTest::newRow("key joins registrations to drivers")
        << QStringList{"INSERT INTO drivers SET DriverID=\"1\", DriverName=\"Ivan\", Button=-8502796091588778239",
                       "INSERT INTO button SET CarID=\"1\", ButtonTime=\"2024-05-01\", Button=\"-8502796091588778239\", ButtonLogin=\"Y\""}
        << "SELECT B.DriverName FROM button AS A LEFT JOIN drivers AS B ON A.Button=B.Button" << "Ivan";
    // 4294967295 is 2^32-1, the largest unsigned 32-bit value, so this fails on any column that
    // cannot hold an unsigned 32-bit word.
    QTest::newRow("input word uses all 32 bits")
        << QStringList{"INSERT INTO carinputs SET CarTypeID=\"1\", CarInputID=\"0\", CarInputConfig=\"4294967295\""}
        << "SELECT CarInputConfig FROM carinputs" << "4294967295";
    // A two-letter link type must be kept whole, because strict mode would refuse a one-character
    // column here.
    QTest::newRow("link type of several letters")
        << QStringList{"INSERT usergrouplink SET UserGroupID=\"1\", LinkType=\"CA\", LinkID=\"2\""}
        << "SELECT LinkType FROM usergrouplink" << "CA";
    // CONCAT turns both DATETIME values into text. The time given as a date alone is stored as
    // that day's midnight and printed with 00:00:00.
    QTest::newRow("alarm window on day 1")
        << QStringList{"INSERT INTO alarmgen SET AlarmGenID=\"1\", AlarmFrom=\"1899-12-31 06:00:00\", AlarmTill=\"1899-12-31\""}
        << "SELECT CONCAT(AlarmFrom, \"|\", AlarmTill) FROM alarmgen" << "1899-12-31 06:00:00|1899-12-31 00:00:00";
    // The row is inserted with an explicit midnight and deleted with the date alone. A count of 0
    // shows the two forms compare equal.
    QTest::newRow("midnight addressed by the date alone")
        << QStringList{"INSERT INTO button SET CarID=\"1\", ButtonTime=\"2024-05-01 00:00:00\", Button=\"5\", ButtonLogin=\"Y\"",
                       "DELETE FROM button WHERE CarID=1 AND ButtonTime=\"2024-05-01\" AND Button=\"5\" AND ButtonLogin=\"Y\""}
        << "SELECT COUNT(*) FROM button" << "0";
    // Voltages are compared as CONCAT prints them. The expected text has no padding zeros, for
    // example 12.5 rather than 12.50 and 0 rather than 0.00.
    QTest::newRow("voltages read back as plain decimals")
        << QStringList{"INSERT INTO carevents SET CarID=1, Ugt=\"12.5\", Upt=\"13.6\", Ug5=\"0\", Up5=\"27.85\""}
        << "SELECT CONCAT(Ugt, \" \", Upt, \" \", Ug5, \" \", Up5) FROM carevents" << "12.5 13.6 0 27.85";
    // The literals are converted from UTF-8 into QString. The text must pass through the
    // connection and the utf8 columns and come back unchanged, letter for letter.
    QTest::newRow("Croatian text")
        << QStringList{"INSERT INTO cars SET CarID=\"1\", CarName=\"VŽ 312-AČ\", CarDescription=\"Hladnjača, đak\""}
        << "SELECT CONCAT(CarName, \"|\", CarDescription) FROM cars" << "VŽ 312-AČ|Hladnjača, đak";
}

// Shares the generic shape of the data rows: setup statements first, then one value compared as
// text.
void TestSchema::storedValues()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    EXEC_ALL(setup);
    QCOMPARE(dbValue(query), expected);
}

// The first part checks that move allows one row per vehicle and time. The second part checks that
// the queue and log tables allow exact duplicates.
void TestSchema::rowIdentity()
{
    // A position is identified by vehicle and time: a second one is refused.
    const QString pos = QStringLiteral("INSERT INTO move SET CarID=\"1\", MoveTime=\"2024-05-01 10:00:00\", MoveSpeed=0, MoveX=15.9, MoveY=45.8");
    EXEC(pos);
    // The identical insert must throw. The next insert, with the same time and another vehicle,
    // must succeed, which shows the uniqueness covers the pair and not the time alone. That insert
    // also leaves the speed and coordinates unset, so they need defaults under strict mode.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, M4TestDB::exec(pos));
    EXEC(QStringLiteral("INSERT INTO move SET CarID=\"2\", MoveTime=\"2024-05-01 10:00:00\""));

    // Queue rows, registrations and engine records have no unique key: the same
    // values queued twice in one second are both kept.
    const QStringList twice{
        "INSERT INTO carfiles SET CarID=\"1\", FileStart=\"2024-05-01 10:00:00\", IsFileSent=\"N\", WareHouseID=\"33024\", FileSize=256, TransactionID=0, FileBody=\"\", FileDescription=\"Config\", UserID=\"1\"",
        "INSERT INTO carcommands SET CarID=1, CommandStart=\"2024-05-01 10:00:00\", CommandID=0xD8, CommandBody=\"\", UserID=1",
        "INSERT INTO button SET CarID=\"1\", ButtonTime=\"2024-05-01 10:00:00\", Button=\"5\", ButtonLogin=\"Y\"",
        "INSERT INTO motor SET CarID=1, MotorTime=\"2024-05-01 10:00:00\", MotorValue=1, MoveX=15.9, MoveY=45.8",
        "INSERT INTO carevents SET CarID=1, EventStartTime=\"2024-05-01 10:00:00\""};
    // Running the same five inserts twice must succeed, and each table must then hold 2 rows. A
    // unique key on any of them would make the second run throw and fail the test.
    EXEC_ALL(twice);
    EXEC_ALL(twice);
    QCOMPARE(dbValue(QStringLiteral("SELECT COUNT(*) FROM carfiles")), QStringLiteral("2"));
    QCOMPARE(dbValue(QStringLiteral("SELECT COUNT(*) FROM carcommands")), QStringLiteral("2"));
    QCOMPARE(dbValue(QStringLiteral("SELECT COUNT(*) FROM button")), QStringLiteral("2"));
    QCOMPARE(dbValue(QStringLiteral("SELECT COUNT(*) FROM motor")), QStringLiteral("2"));
    QCOMPARE(dbValue(QStringLiteral("SELECT COUNT(*) FROM carevents")), QStringLiteral("2"));
}

// The lookups that run per vehicle or per period have an index whose leading
// columns are the ones they filter and sort on.
void TestSchema::indexes_data()
{
    // Each row names a table and the comma-separated leading columns some index must start with,
    // in that order.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    QTest::newRow("newest event of a vehicle") << "carevents" << "CarID,EventStartTime";
    QTest::newRow("events of a period") << "carevents" << "EventStartTime";
    QTest::newRow("pending files of a vehicle") << "carfiles" << "CarID,IsFileSent,FileSendRec,FileStart";
    QTest::newRow("file row key") << "carfiles" << "CarID,FileStart,WareHouseID,TransactionID";
    QTest::newRow("files queued in a period") << "carfiles" << "FileStart";
    QTest::newRow("files processed in a period") << "carfiles" << "FileSend";
    QTest::newRow("commands queued in a period") << "carcommands" << "CommandStart";
    QTest::newRow("commands processed in a period") << "carcommands" << "CommandSend";
    QTest::newRow("positions of a vehicle") << "move" << "CarID,MoveTime";
    QTest::newRow("engine record before a time") << "motor" << "CarID,MotorTime";
    QTest::newRow("registrations of a vehicle and key") << "button" << "CarID,Button,ButtonTime";
    QTest::newRow("registrations of a period") << "button" << "ButtonTime";
    QTest::newRow("registrations of a key") << "button" << "Button";
    QTest::newRow("driver by key") << "drivers" << "Button";
    QTest::newRow("log-ins of a period") << "userevents" << "UserLogin";
    QTest::newRow("log-out of a connection") << "userevents" << "ConnectionID";
    QTest::newRow("points of a zone") << "zonepoints" << "ZoneID,PointOrder";
    QTest::newRow("vehicle by IMEI") << "cars" << "CarIMEI";
    QTest::newRow("groups of a kind") << "dbgroups" << "DBType";
    QTest::newRow("links of a user group") << "usergrouplink" << "UserGroupID";
    QTest::newRow("vehicles of a rule") << "alarmgencar" << "AlarmGenID";
    QTest::newRow("zones of a rule") << "alarmgenzone" << "AlarmGenID";
}

// GROUP_CONCAT ordered by SEQ_IN_INDEX gives each index's columns in their index order, one string
// per index, including the primary key.
void TestSchema::indexes()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = QStringLiteral("SELECT INDEX_NAME, GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) AS Cols "
                           "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=\"%1\" AND TABLE_NAME=\"%2\" GROUP BY INDEX_NAME")
                .arg(M4TestDB::databaseName(), table);
    q.Open();
    QStringList found;
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        const QString cols = q.FieldByName(QStringLiteral("Cols"));
        found << cols;
        // A comma is appended to both sides, so only whole column names match. For example,
        // "CarID,MoveTime," matches an index on CarID,MoveTime,MoveSpeed, but "Button," does not
        // match an index on ButtonTime,CarID. The match is case-insensitive, so a spelling such as
        // WareHouseID still matches.
        if ((cols + QLatin1Char(',')).startsWith(columns + QLatin1Char(','), Qt::CaseInsensitive))
            return;
    }
    // Reached only when no index matched. found then holds every index of the table, which the
    // message lists.
    QFAIL(qPrintable(QStringLiteral("%1 has no index on %2 (indexes: %3)").arg(table, columns, found.join(QLatin1String("; ")))));
}

// Loads schema.sql and then demo.sql into a fresh database with the command-line client, then
// checks the demo contents over a new connection. The database is dropped on every return path.
void TestSchema::demoLoads()
{
    // Tries "mariadb" first, then "mysql", and returns the first path found on PATH, or an empty
    // string when neither exists.
    const QString client = [] {
        for (const char *name : {"mariadb", "mysql"})
            if (const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name)); !p.isEmpty())
                return p;
        return QString();
    }();
    if (client.isEmpty())
        QSKIP("no mariadb command-line client");

    // The name combines the process ID with a random number below 1000000, for example
    // m4demo_4242_17, so concurrent runs do not collide.
    const QString db = QStringLiteral("m4demo_%1_%2").arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::global()->bounded(1000000));
    // Runs before Drop exists, so if the CREATE fails the test returns with nothing to drop.
    EXEC(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(db));
    // The destructor runs on every return, including the early returns of failed QVERIFY and
    // QCOMPARE. It calls ExecuteSQL directly rather than EXEC, whose QFAIL needs a test function
    // to return from. c is declared later, so it is destroyed first and its connection to the demo
    // database closes before the DROP.
    struct Drop {
        QString db;
        ~Drop() { ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(db)); }
    } drop{db};

    // The client accepts --no-defaults only as the first option. It keeps option files from
    // changing the host, user or mode.
    QStringList args{QStringLiteral("--no-defaults")};
    if (const QString socket = qEnvironmentVariable("M4_TEST_SOCKET"); !socket.isEmpty()) {
        args << QStringLiteral("--protocol=socket") << QStringLiteral("-S") << socket;
    } else {
        const int port = qEnvironmentVariableIntValue("M4_TEST_PORT");
        args << QStringLiteral("--protocol=tcp") << QStringLiteral("-h")
             << qEnvironmentVariable("M4_TEST_HOST", QStringLiteral("127.0.0.1"))
             << QStringLiteral("-P") << QString::number(port != 0 ? port : 3306);
    }
    // The user option is passed as one argument, "-u" joined to the name, defaulting to root.
    args << QStringLiteral("-u") + qEnvironmentVariable("M4_TEST_USER", QStringLiteral("root"));
    // The password goes through the environment, not the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The client reads MYSQL_PWD from its environment. When M4_TEST_PASSWORD is unset, an empty
    // password is set.
    env.insert(QStringLiteral("MYSQL_PWD"), qEnvironmentVariable("M4_TEST_PASSWORD"));
    // Strict, whatever the server's own default is.
    args << QStringLiteral("--init-command=SET SESSION sql_mode='STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'")
         << db;

    // The schema must be loaded before the demo data. Each script runs in its own client process
    // with the same arguments and environment, read from standard input.
    for (const char *script : {"schema.sql", "demo.sql"}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        // M4_SOURCE_DIR is a compile-time string literal, joined to "/db/" by literal
        // concatenation.
        p.setStandardInputFile(QStringLiteral(M4_SOURCE_DIR "/db/") + QLatin1String(script));
        p.start(client, args);
        // The wait allows 300000 ms, that is five minutes. A client still running then fails the
        // test with the script's name.
        QVERIFY2(p.waitForFinished(300000), script);
        const QByteArray err = p.readAllStandardError();
        // A crash or a nonzero exit code fails the test, and stderr is shown as the message.
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, err.constData());
        // Anything on stderr after trimming also fails the test, so a warning printed by the
        // client counts as an error even when the exit code is 0.
        QVERIFY2(err.trimmed().isEmpty(), err.constData());
    }

    // A separate connection is needed because the demo database is not the one
    // M4TestDB::databaseName() names. It is configured with the new name before Connect.
    auto c = std::make_unique<TZConnection>();
    M4TestDB::configure(*c, db);
    c->Connect();
    // Runs one query on the demo connection and returns the first field of the first row as text.
    auto value = [&](const QString &sql) {
        TOMXDirQuery q(c.get());
        q.SQL = sql;
        q.Open();
        return q.FieldByIndex(0);
    };
    // The administrator logs in with an empty password.
    QCOMPARE(value(QStringLiteral("SELECT IsAdmin FROM users WHERE UserID=\"1000001\"")), QStringLiteral("Y"));
    QCOMPARE(value(QStringLiteral("SELECT UserName FROM users WHERE UserID=\"1000001\"")), QStringLiteral("admin"));
    // The comparison yields 1 when the stored password equals the hash of the empty string.
    QCOMPARE(value(QStringLiteral("SELECT Old_Password(\"\")=UserPassword FROM users WHERE UserID=\"1000001\"")), QStringLiteral("1"));
    // Every vehicle carries a whole configuration record and its own IMEI.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM cars WHERE LENGTH(CarConfig)<>256")), QStringLiteral("0"));
    // COUNT(DISTINCT) ignores duplicates and NULLs, so the difference is 0 only when every car has
    // its own non-NULL IMEI. For example, 16 cars with 15 distinct IMEIs give 1 and fail.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*)-COUNT(DISTINCT CarIMEI) FROM cars")), QStringLiteral("0"));
    QVERIFY(value(QStringLiteral("SELECT COUNT(*) FROM cars")).toInt() >= 15);
    // Logs reach up to the moment of loading.
    QVERIFY(value(QStringLiteral("SELECT COUNT(*) FROM carevents WHERE EventStartTime>=now() - INTERVAL 1 HOUR")).toInt() > 0);
    // now() is read at check time, so the demo data must include rows from within the hour before
    // the check, not only fixed old times.
    QVERIFY(value(QStringLiteral("SELECT COUNT(*) FROM move WHERE MoveTime>=now() - INTERVAL 1 HOUR")).toInt() > 0);
    // Queue rows shown in the vehicle list: pending outgoing files exist.
    QVERIFY(value(QStringLiteral("SELECT COUNT(*) FROM carfiles WHERE IsFileSent=\"N\" AND FileSendRec=\"S\"")).toInt() > 0);
    // Rows point at rows that exist.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM carevents WHERE CarID NOT IN (SELECT CarID FROM cars)")), QStringLiteral("0"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM zonepoints WHERE ZoneID NOT IN (SELECT ZoneID FROM zones)")), QStringLiteral("0"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM usergrouplink WHERE LinkID NOT IN (SELECT DBGroupID FROM dbgroups)")), QStringLiteral("0"));
    // CarGroupID 0 is exempt, since the statements above treat it as the top level. Any other
    // group must exist in dbgroups with type "C".
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM cars WHERE CarGroupID<>0 AND CarGroupID NOT IN (SELECT DBGroupID FROM dbgroups WHERE DBType=\"C\")")), QStringLiteral("0"));
}

// QTEST_GUILESS_MAIN provides main with a QCoreApplication and no GUI. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
