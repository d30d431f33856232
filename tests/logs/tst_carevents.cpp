// The vehicle events log: the status snapshot, the rows read from the database (connect
// start, missing end, result byte, users, type limits), the window's columns, column
// sets, summaries, result and battery colours, a failed refresh, and the e-mail report.
#include "console/omxcConsoleContext.h"
#include "logs/omxcCarEvents.h"
#include "logs/omxcEventMail.h"
#include "logs/vsk45CarEvents.h"
#include "m4testdb.h"
#include "platform/displayformat.h"
#include "platform/prompt.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

using W = TfrmCarEvents;

// A snapshot with the given bytes set (offset, value); the rest zero.
QByteArray snapshot(int size, std::initializer_list<std::pair<int, int>> bytes)
{
    // Bytes not named in the list stay zero, which the decoder reads as the field defaults, so
    // each data row only has to set the bytes it tests; each value is cut to one byte by the char
    // conversion.
    QByteArray s(size, '\0');
    for (auto [offset, value] : bytes)
        s[offset] = char(value);
    return s;
}

// Writes the network name over the snapshot from offset 33, where the decoder reads it, replacing
// as many bytes as the name holds; the snapshot is taken by value, so the caller's copy is left as
// it was.
QByteArray withNetwork(QByteArray s, const QByteArray &name)
{
    s.replace(33, name.size(), name);
    return s;
}

// Today's midnight plus the given hours, minutes and seconds, so today(8, 0, 30) is half a minute
// past eight today.
TDateTime today(int h, int m = 0, int s = 0)
{
    return TDateTime::today().addSeconds(h * 3600 + m * 60 + s);
}

// Wraps the SQL text of a time in double quotes so it can be pasted into the statements below as a
// string literal.
QString sql(TDateTime t) { return '"' + DateTimeToSQL(t) + '"'; }

// Umin and Umax are the voltage limits of a vehicle type; rows of vehicles of that type carry
// them, and a vehicle whose type ID has no row here gets 0 for both.
void addType(int id, double umin, double umax)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO cartypes SET CarTypeID=%1, CarTypeName='Tip', Umin=%2, Umax=%3")
                       .arg(id).arg(umin).arg(umax));
}

// The name goes through EscapeSQL because it is inserted between double quotes and names such as
// "Kamion <1>" are used; type 0, the default, has no cartypes row unless a test adds one.
void addCar(int id, const QString &name, int type = 0)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO cars SET CarID=%1, CarName=\"%2\", CarTypeID=%3")
                       .arg(id).arg(EscapeSQL(name)).arg(type));
}

void addUser(int id, const QString &name)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=%1, UserName=\"%2\"").arg(id).arg(EscapeSQL(name)));
}

// An event of a vehicle starting at start, a file transfer unless more says otherwise;
// more is a list of further "Column=value" settings.
void addEvent(int car, TDateTime start, const QString &more = QString())
{
    // EventType is set to 'F' only when more does not set it, so a caller's own EventType is never
    // given twice in the same SET list.
    const QString type = more.contains("EventType=") ? QString() : QStringLiteral("EventType='F', ");
    // SET STATEMENT runs this one insert with an empty SQL mode, so values a strict mode would
    // refuse, such as the zero date '0000-00-00 00:00:00', are stored as given.
    M4TestDB::exec(QStringLiteral("SET STATEMENT sql_mode='' FOR INSERT INTO carevents SET CarID=%1, %2"
                                  "EventStartTime=%3%4")
                       .arg(car).arg(type, sql(start), more.isEmpty() ? QString() : ", " + more));
}

template <class T>
T *control(const QObject &w, const char *name)
{
    // qFatal stops the whole run when a control is missing, so a renamed object shows up as one
    // clear message rather than a null pointer dereference inside a test.
    T *c = w.findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// cxEventView is the object name of the window's grid; the tests reach the model and the cell
// drawing through it.
TGridView *grid(const W &w) { return control<TGridView>(w, "cxEventView"); }

// Every row of the period, as the report gets them from the database.
QList<TCarEventRow> readRows(TDateTime start, TDateTime end, TCarEventRead *outcome = nullptr)
{
    // ReadCarEvents calls the lambda once per row as rows arrive, so after a failed read the list
    // holds the rows that came before the failure; the outcome is copied out only when a pointer
    // is given.
    QList<TCarEventRow> rows;
    const TCarEventRead read = ReadCarEvents(M4TestDB::conn(), start, end, [&](const TCarEventRow &r) { rows << r; });
    if (outcome)
        *outcome = read;
    return rows;
}

// Two events of a vehicle by "ana", then one of a vehicle by "boom", whom TFailingUsers
// makes the server fail on.
void twoVehiclesWithAFailingUser()
{
    // The vehicles get IDs 1 and 2 so that, read by vehicle ID, both rows of "ana" come before the
    // row of "boom" and reach the caller before the failure.
    addCar(1, "Kamion");
    addCar(2, "Vozilo");
    addUser(1, "ana");
    addUser(2, "boom");
    addEvent(1, today(7), "UserID=1");
    addEvent(1, today(8), "UserID=1");
    addEvent(2, today(9), "UserID=2");
}

// A view in place of users for the scope: the server fails on the row of "boom", after
// it sent the rows before it.
struct TFailingUsers {
    // As a member, away is built before the constructor body creates the view and destroyed only
    // after the destructor body drops it, so the view named users exists only while users_away
    // does.
    TTableAway away{QStringLiteral("users")};
    TFailingUsers()
    {
        // For "boom" the IF takes a subquery that returns two rows, which the server rejects with
        // "Subquery returns more than 1 row" only when it reaches that row; every other name
        // passes through unchanged.
        M4TestDB::exec("CREATE VIEW users AS SELECT UserID, IF(UserName='boom', (SELECT 1 UNION SELECT 2), UserName) "
                       "AS UserName FROM users_away");
    }
    // The view is dropped on the test connection before away is destroyed.
    ~TFailingUsers() { ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP VIEW users")); }
};

// The record of the event that started at start.
int recordAt(const W &w, TDateTime start)
{
    // Looks a record up by the start time stored as a double in the Start column, and gives -1
    // when none matches, so tests need not rely on the order in which records are kept.
    const TGridModel *m = grid(w)->model();
    for (int r = 0; r < m->recordCount(); ++r)
        if (TDateTime(m->value(r, W::cxEventViewStart).toDouble()) == start)
            return r;
    return -1;
}

// The colours the window gives a cell.
TGridCellDraw drawn(W &w, int record, int column)
{
    // White background and blue text are set first so a test can tell which of the two the
    // window's handler changed; a cell the handler leaves alone comes back with exactly these.
    TGridCellDraw e;
    e.record = record;
    e.column = column;
    e.background = Qt::white;
    e.textColor = Qt::blue;
    // The signal is emitted by hand, so nothing is painted; cellsArePainted checks the painted
    // pixels on its own.
    emit grid(w)->customDrawCell(&e);
    return e;
}

// The columns the events, battery and status buttons show besides type and start, listed in
// ascending column order as visibleBesidesTypeAndStart returns them.
const QList<int> kEventSet = {W::cxEventViewLine, W::cxEventViewEnd, W::cxEventViewDuration, W::cxEventViewDownloaded,
                              W::cxEventViewUploaded, W::cxEventViewResult, W::cxEventViewDescription,
                              W::cxEventViewUser, W::cxEventViewLineID};
const QList<int> kBatterySet = {W::cxEventViewBatteryStatus, W::cxEventViewUgt, W::cxEventViewUpt, W::cxEventViewUg5,
                                W::cxEventViewUp5, W::cxEventViewUpMotor, W::cxEventViewUmin, W::cxEventViewUmax};
const QList<int> kStatusSet = {W::cxEventViewBuffer, W::cxEventViewGPSStatus, W::cxEventViewBBRAM,
                               W::cxEventViewAntena, W::cxEventViewSatellites, W::cxEventViewNetReg,
                               W::cxEventViewSignQ, W::cxEventViewNetwork};

QList<int> visibleBesidesTypeAndStart(const W &w)
{
    // Type and start are removed because every column set keeps them; the rest are sorted so the
    // result compares equal to the sets above whatever the display order.
    QList<int> shown = grid(w)->visibleColumns();
    shown.removeAll(W::cxEventViewType);
    shown.removeAll(W::cxEventViewStart);
    std::sort(shown.begin(), shown.end());
    return shown;
}

} // namespace

// QTest data columns and QFETCH need TCarStatusSnapshot registered as a meta type.
Q_DECLARE_METATYPE(TCarStatusSnapshot)

class TestCarEvents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        M4TestDB::conn();
        // QLocale::setDefault sets the locale that every later default-constructed QLocale takes,
        // so the window and the expected texts the tests build format numbers and dates in the
        // same Croatian locale.
        QLocale::setDefault(QLocale(QLocale::Croatian, QLocale::Croatia));
        // Prompts go to m_prompt, whose shown list the e-mail tests read; cleanupTestCase clears
        // the pointer before m_prompt is destroyed.
        SetPrompt(&m_prompt);
    }
    void cleanupTestCase() { SetPrompt(nullptr); }
    void init()
    {
        // Each test starts after M4TestDB::reset and adds its own types, vehicles, users and
        // events.
        M4TestDB::reset();
        // m_prompt is reset by assignment, so the address registered with SetPrompt stays the one
        // in use and prompts from an earlier test are not counted.
        m_prompt = TScriptedPrompt();
    }

    void statusSnapshot_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TCarStatusSnapshot>("expected");
        // A default-constructed snapshot is what an empty or all-zero status decodes to, as the
        // first two rows show.
        const TCarStatusSnapshot defaults;
        QTest::newRow("empty: every default") << QByteArray() << defaults;
        QTest::newRow("49 zero bytes") << QByteArray(49, '\0') << defaults;

        TCarStatusSnapshot full;
        full.Buffer = 0x01020304;
        full.GPSState = 9;
        full.BBRAMMissing = true;
        full.AntennaShort = true;
        full.Satellites = 11;
        full.Registration = 5;
        full.SignalDbm = -51;
        full.Network = QStringLiteral("HR VIP");
        // Bytes 8 to 11 are the buffer counter, 12 the GPS state, 13 the flags, 14 the satellites
        // in its high nibble, 31 the registration, 32 the signal and 33 on the name; 0xFF at 7, 15
        // and 30 sits between fields and must change nothing. Byte 13 of 0x11 sets both flags,
        // 0xB7 gives 11 satellites and 31 gives -51 dBm.
        QTest::newRow("every field")
            << withNetwork(snapshot(49, {{8, 1}, {9, 2}, {10, 3}, {11, 4}, {12, 9}, {13, 0x11}, {14, 0xB7},
                                         {31, 5}, {32, 31}, {7, 0xFF}, {15, 0xFF}, {30, 0xFF}}),
                           "HR VIP")
            << full;

        // 0xEF has bit 0 set and bit 4 clear, so only BBRAMMissing turns on although every other
        // bit of the byte is set.
        QTest::newRow("bit 0 only: BBRAM") << snapshot(49, {{13, 0xEF}}) << [&] {
            TCarStatusSnapshot s;
            s.BBRAMMissing = true;
            return s;
        }();
        QTest::newRow("bit 4 only: antenna") << snapshot(49, {{13, 0x10}}) << [&] {
            TCarStatusSnapshot s;
            s.AntennaShort = true;
            return s;
        }();
        // 0xF0 shifted down four bits is 15; the low nibble is ignored.
        QTest::newRow("satellites from the high nibble") << snapshot(49, {{14, 0xF0}}) << [&] {
            TCarStatusSnapshot s;
            s.Satellites = 15;
            return s;
        }();
        // Byte 8 is the most significant, so 0xFF, 0, 0, 0x01 reads as 0xFF000001 and not
        // 0x010000FF.
        QTest::newRow("buffer counter most significant first") << snapshot(49, {{8, 0xFF}, {11, 0x01}}) << [&] {
            TCarStatusSnapshot s;
            s.Buffer = 0xFF000001u;
            return s;
        }();
        QTest::newRow("signal 0 is -113 dBm") << snapshot(49, {{32, 0}}) << defaults;
        // A signal byte v gives -113 + 2·v dBm: 0 is -113, 20 is -73, 31 is -51 and 99 is 85.
        QTest::newRow("signal 99") << snapshot(49, {{32, 99}}) << [&] {
            TCarStatusSnapshot s;
            s.SignalDbm = 85;
            return s;
        }();
        // The name takes bytes 33 to 48 with no terminating zero; the X at byte 49 of a 60-byte
        // snapshot lies beyond it and stays out of the name.
        QTest::newRow("network name fills its 16 bytes")
            << withNetwork(snapshot(60, {{49, 'X'}}), "ABCDEFGHIJKLMNOP") << [&] {
                   TCarStatusSnapshot s;
                   s.Network = QStringLiteral("ABCDEFGHIJKLMNOP");
                   return s;
               }();
        // The name stops at the first zero byte, so the XY after it is dropped, and the byte
        // before "ibenik" must come out as Š.
        QTest::newRow("network name in the code page, ended by zero")
            << withNetwork(snapshot(49, {}), QByteArray("T-Mobile \x8A" "ibenik\0XY", 19)) << [&] {
                   TCarStatusSnapshot s;
                   s.Network = QStringLiteral("T-Mobile Šibenik");
                   return s;
               }();
        // Short snapshots: what is there is read, the rest is zero.
        QTest::newRow("13 bytes: GPS state only") << snapshot(13, {{8, 0}, {11, 7}, {12, 3}}) << [&] {
            TCarStatusSnapshot s;
            s.Buffer = 7;
            s.GPSState = 3;
            return s;
        }();
        // Bytes 10 and 11 lie past the end and count as zero, giving 0x01020000.
        QTest::newRow("10 bytes: half a counter") << snapshot(10, {{8, 1}, {9, 2}}) << [&] {
            TCarStatusSnapshot s;
            s.Buffer = 0x01020000;
            return s;
        }();
        // Registration at byte 31 is the last byte present, so the signal keeps -113 dBm.
        QTest::newRow("32 bytes: no signal byte") << snapshot(32, {{31, 2}}) << [&] {
            TCarStatusSnapshot s;
            s.Registration = 2;
            return s;
        }();
        QTest::newRow("33 bytes: signal, no name") << snapshot(33, {{32, 20}}) << [&] {
            TCarStatusSnapshot s;
            s.SignalDbm = -73;
            return s;
        }();
        // The 7-byte name runs to the end of the 40-byte snapshot with no zero after it and is
        // read up to that end.
        QTest::newRow("40 bytes: name cut short") << withNetwork(snapshot(40, {}), "Tele2HR") << [&] {
            TCarStatusSnapshot s;
            s.Network = QStringLiteral("Tele2HR");
            return s;
        }();
    }
    void statusSnapshot()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TCarStatusSnapshot, expected);
        const TCarStatusSnapshot s = DecodeCarStatus(bytes);
        QCOMPARE(s.Buffer, expected.Buffer);
        QCOMPARE(s.GPSState, expected.GPSState);
        QCOMPARE(s.BBRAMMissing, expected.BBRAMMissing);
        QCOMPARE(s.AntennaShort, expected.AntennaShort);
        QCOMPARE(s.Satellites, expected.Satellites);
        QCOMPARE(s.Registration, expected.Registration);
        QCOMPARE(s.SignalDbm, expected.SignalDbm);
        QCOMPARE(s.Network, expected.Network);
        // Never read past its end: bytes of 0xFF right behind it change nothing.
        const QByteArray guarded = bytes + QByteArray(64, '\xFF');
        // The 0xFF bytes are appended and fromRawData views only the original length of that
        // memory, so a decoder reading past size() would meet 0xFF and give a different snapshot.
        QVERIFY(DecodeCarStatus(QByteArray::fromRawData(guarded.constData(), bytes.size())) == s);
    }

    void statusTexts()
    {
        // Codes 0 to 4 map in order to these five texts; 8, 11 and 12 have their own, and 5 to 7,
        // 13 and 255 give an empty text.
        const QStringList gps = {"Doing position fix", "Don't have GPS time yet", "Need initialization",
                                 "PDOP is too high", "GPS is off"};
        for (int i = 0; i < gps.size(); ++i)
            QCOMPARE(GPSStatusText(i), gps[i]);
        QCOMPARE(GPSStatusText(8), QString("No usable satellites"));
        QCOMPARE(GPSStatusText(11), QString("Only 3 usable satellites"));
        QCOMPARE(GPSStatusText(12), QString("The chosen satellite is unusable"));
        for (int unnamed : {5, 6, 7, 13, 255})
            QVERIFY(GPSStatusText(unnamed).isEmpty());
        // Registration codes 0 to 5 have texts; 6 gives an empty string.
        const QStringList reg = {"Not registered", "Home network", "Searching", "Denied", "Unknown", "Roaming"};
        for (int i = 0; i < reg.size(); ++i)
            QCOMPARE(RegistrationText(i), reg[i]);
        QVERIFY(RegistrationText(6).isEmpty());
        // true stands for missing on the BBRAM and shorted on the antenna, matching the two flags
        // of the snapshot.
        QCOMPARE(BBRAMText(false), QString("Ok"));
        QCOMPARE(BBRAMText(true), QString("Not available"));
        QCOMPARE(AntennaText(false), QString("Ok"));
        QCOMPARE(AntennaText(true), QString("Short"));
    }

    void rowsFromTheDatabase()
    {
        // Type 3 gives vehicle 7 the limits 11 and 14.5 V; vehicle 9 refers to type 44, which has
        // no row.
        addType(3, 11, 14.5);
        addCar(7, "Kamion", 3);
        addCar(9, "Bez tipa", 44);
        addUser(5, "ana");
        // Read by vehicle ID, newest first.
        addEvent(9, today(6), "EventEndTime=" + sql(today(6, 1)) + ", UserID=NULL, Ugt=12.5");
        addEvent(7, today(8), "EventStartLine=" + sql(today(8, 0, 30)) + ", EventEndTime=" + sql(today(8, 2))
                                  + ", Downloaded=1536, Uploaded=512, EventResult=494, UserID=5, LineID=3, "
                                    "EventDescription='Config', Ugt=12.5, Upt='12.4', Ug5=12.3, Up5=12.2, Motor='Y', "
                                    "EventType='O'");
        // A NULL end, user 0 and result -1 check the open event, the "daemon" user and the low
        // byte of a negative result.
        addEvent(7, today(10), "EventEndTime=NULL, UserID=0, EventResult=-1");
        // Zero dates in the connect start and the end count as missing, user 77 has no users row,
        // and the low byte of 256 is 0.
        addEvent(7, today(9), "EventStartLine='0000-00-00 00:00:00', EventEndTime='0000-00-00 00:00:00', "
                              "UserID=77, EventResult=256");
        // For a period of today to today only today's rows are read, so this row a second before
        // today and the next one a day later stay out and the count stays 4.
        addEvent(7, today(0).addDays(-1).addSeconds(86399));             // yesterday's last second
        addEvent(7, today(0).addDays(1));                                // tomorrow
        TCarEventRead read;
        const QList<TCarEventRow> rows = readRows(TDateTime::today(), TDateTime::today(), &read);
        QVERIFY(read.Ok);
        QCOMPARE(read.RowCount, 4);
        QCOMPARE(rows.size(), 4);
        QList<TDateTime> starts;
        for (const TCarEventRow &r : rows)
            starts << r.Start;
        // Vehicle 7's three rows come newest first, then vehicle 9's row, although that row starts
        // earliest.
        QCOMPARE(starts, (QList<TDateTime>{today(10), today(9), today(8), today(6)}));

        const TCarEventRow &open = rows[0];
        QCOMPARE(open.CarName, QString("Kamion"));
        QVERIFY(!open.End);
        // With no end there is no duration either.
        QVERIFY(!open.durationDays());
        QCOMPARE(open.ConnectStart, today(10));          // no connect start: the event start
        QCOMPARE(open.Result, 255);                      // the low byte
        QCOMPARE(open.userText(), QString("daemon"));

        const TCarEventRow &zero = rows[1];
        QVERIFY(!zero.End);                              // a zero date is no end
        QCOMPARE(zero.ConnectStart, today(9));
        QCOMPARE(zero.Result, 0);
        QCOMPARE(zero.resultText(), QString("Ok"));
        QCOMPARE(zero.UserID, 77);
        QVERIFY(zero.userText().isEmpty());              // the user is gone

        const TCarEventRow &full = rows[2];
        QCOMPARE(full.CarID, 7);
        QCOMPARE(full.EventType, QString("O"));
        QCOMPARE(full.ConnectStart, today(8, 0, 30));
        QCOMPARE(*full.End, today(8, 2));
        // The duration runs from the connect start at 8:00:30 to the end at 8:02:00, 90 seconds,
        // not the 120 from the event start.
        QCOMPARE(qRound(*full.durationDays() * 86400), 90);   // from the connect start
        // Byte counts are divided by 1024: 1536 is 1.5 KB and 512 is 0.5 KB.
        QCOMPARE(full.downloadedKB(), 1.5);
        QCOMPARE(full.uploadedKB(), 0.5);
        // 494 is 256 + 238, so its low byte 238 is the user-abort code.
        QCOMPARE(full.Result, 238);
        QCOMPARE(full.resultText(), QString("Korisnik prekinuo"));
        QCOMPARE(full.userText(), QString("ana"));
        QCOMPARE(full.LineID, 3);
        QCOMPARE(full.Description, QString("Config"));
        // Upt was inserted as the string '12.4' and Motor as 'Y', and they still come out as a
        // number and true.
        QCOMPARE(full.Upt, 12.4);
        QVERIFY(full.Motor);
        // The limits come through the vehicle's CarTypeID from its type row.
        QCOMPARE(full.Umin, 11.0);
        QCOMPARE(full.Umax, 14.5);
        QCOMPARE(full.battery().Text, QString("OK"));

        const TCarEventRow &untyped = rows[3];
        QCOMPARE(untyped.CarName, QString("Bez tipa"));
        QCOMPARE(untyped.UserID, -1);                    // NULL user: no "daemon"
        QVERIFY(untyped.userText().isEmpty());
        QCOMPARE(untyped.Umin, 0.0);                     // a type that does not exist
        QCOMPARE(untyped.Umax, 0.0);
        // A main voltage of 12.5 against limits of 0 is flagged, as in the "type without limits"
        // battery example.
        QCOMPARE(untyped.battery().Text, QString("Greška kod punjenja glavnog akumulatora"));
        QVERIFY(untyped.Status.isEmpty());
        // An empty status decodes to the default snapshot, whose signal is -113 dBm.
        QCOMPARE(untyped.status().SignalDbm, -113);
    }

    // Rows are handed over as they arrive: those before a row the server fails on come,
    // and then the read says it failed.
    void readBrokenOffMidway()
    {
        twoVehiclesWithAFailingUser();
        TFailingUsers failing;
        // Both warnings must appear: QTest fails the test when a message given to ignoreMessage is
        // never logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("read failed"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^vehicle events not read: "));
        TCarEventRead read;
        const QList<TCarEventRow> rows = readRows(TDateTime::today(), TDateTime::today(), &read);
        // The read reports failure with the server's text, while RowCount still counts the two
        // rows delivered before it.
        QVERIFY(!read.Ok);
        QVERIFY2(read.ErrorText.contains("Subquery returns more than 1 row"), qPrintable(read.ErrorText));
        QCOMPARE(read.RowCount, 2);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].userText(), QString("ana"));
    }

    void resultTextsAndColours_data()
    {
        // stored goes into EventResult and code is its low byte as the grid shows it; green is
        // success, yellow an abort by user, server or administrator, and red the other codes here,
        // with a text or without.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        const QColor green(191, 255, 191), yellow(255, 255, 166), red(255, 187, 187);
        QTest::newRow("0 Ok") << 0 << 0 << "Ok" << green;
        QTest::newRow("224") << 224 << 224 << "Loš kontrolni paket" << red;
        QTest::newRow("238 user") << 238 << 238 << "Korisnik prekinuo" << yellow;
        QTest::newRow("244 server") << 244 << 244 << "On-line prekinut serverom" << yellow;
        QTest::newRow("245 administrator") << 245 << 245 << "Administrator prekinuo" << yellow;
        QTest::newRow("243 an error") << 243 << 243 << "Greška kod preuzimanja datoteke" << red;
        QTest::newRow("250 empty, red") << 250 << 250 << "" << red;
        QTest::newRow("1 empty, red") << 1 << 1 << "" << red;
        // Only the low byte counts: 256 becomes 0, and 1006, which is 3·256 + 238, becomes 238.
        QTest::newRow("low byte of 256 is 0") << 256 << 0 << "Ok" << green;
        QTest::newRow("low byte of 1006 is 238") << 1006 << 238 << "Korisnik prekinuo" << yellow;
        QTest::newRow("-1 is 255") << -1 << 255 << "" << red;
    }
    void resultTextsAndColours()
    {
        QFETCH(int, stored);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        addCar(1, "Kamion");
        addEvent(1, today(7), QStringLiteral("EventResult=%1").arg(stored));
        W w;
        w.setConnection(M4TestDB::conn());
        // Without setPeriod the refresh picks up today's event, the single record.
        w.acRefreshExecute();
        const TGridModel *m = grid(w)->model();
        QCOMPARE(m->recordCount(), 1);
        QCOMPARE(m->value(0, W::cxEventViewResultID).toInt(), code);
        QCOMPARE(m->displayText(0, W::cxEventViewResult), text);
        const TGridCellDraw e = drawn(w, 0, W::cxEventViewResult);
        QCOMPARE(e.background, colour);
        // The result cell gets black text on its colour, while the description cell keeps the
        // preset white, so only the result column is recoloured.
        QCOMPARE(e.textColor, QColor(Qt::black));
        // Other cells keep their colours.
        QCOMPARE(drawn(w, 0, W::cxEventViewDescription).background, QColor(Qt::white));
    }

    void batteryExamples_data()
    {
        QTest::addColumn<double>("umin");
        QTest::addColumn<double>("umax");
        // voltages holds all four values of a row in one string; they go into the SQL as they
        // stand, with a point as the decimal separator.
        QTest::addColumn<QString>("voltages");    // Ugt, Upt, Ug5, Up5
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QColor>("colour");
        const QColor green(191, 255, 191), yellow(255, 255, 166), red(255, 187, 187);
        // With every voltage zero there is no data, shown green with code 0 whatever the limits.
        QTest::newRow("no voltages, any limits") << 20.0 << 30.0 << "0,0,0,0" << "Nema podataka" << 0 << green;
        QTest::newRow("no voltages, no limits") << 0.0 << 0.0 << "0,0,0,0" << "Nema podataka" << 0 << green;
        // Limits of 0 with a main voltage of 12.5 give code 1, red.
        QTest::newRow("type without limits") << 0.0 << 0.0 << "12.5,0,0,0"
                                             << "Greška kod punjenja glavnog akumulatora" << 1 << red;
        // Ug5 and Up5 are 1.6 V apart, more than the 1.5 V allowed, giving code 2 and yellow;
        // exactly 1.5 apart, in the next row, is still OK.
        QTest::newRow("off voltages 1.6 apart") << 11.0 << 14.5 << "12.5,12.4,12.0,13.6"
                                                << "Moguća greška kod sustava napajanja" << 2 << yellow;
        QTest::newRow("off voltages exactly 1.5 apart") << 11.0 << 14.5 << "12.5,12.4,12.0,13.5" << "OK" << 0 << green;
        // Ugt of 10.5 is below Umin of 11, so the main battery is reported empty, code 1, red.
        QTest::newRow("main battery empty") << 11.0 << 14.5 << "10.5,12.4,12.0,12.0" << "Prazan glavni akumulator" << 1
                                            << red;
    }
    void batteryExamples()
    {
        QFETCH(double, umin);
        QFETCH(double, umax);
        QFETCH(QString, voltages);
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(QColor, colour);
        const QStringList v = voltages.split(',');
        addType(2, umin, umax);
        addCar(1, "Kamion", 2);
        addEvent(1, today(7), QStringLiteral("Ugt=%1, Upt=%2, Ug5=%3, Up5=%4, Motor='Y'").arg(v[0], v[1], v[2], v[3]));
        W w;
        w.setConnection(M4TestDB::conn());
        w.acRefreshExecute();
        const TGridModel *m = grid(w)->model();
        QCOMPARE(m->displayText(0, W::cxEventViewBatteryStatus), text);
        QCOMPARE(m->value(0, W::cxEventViewBatteryStatusID).toInt(), code);
        QCOMPARE(m->value(0, W::cxEventViewUmin).toDouble(), umin);
        QCOMPARE(m->value(0, W::cxEventViewUmax).toDouble(), umax);
        // Ug5 is checked against the row's own third value, so each voltage must land in its own
        // column.
        QCOMPARE(m->value(0, W::cxEventViewUg5).toDouble(), v[2].toDouble());
        QCOMPARE(m->value(0, W::cxEventViewUpMotor).toBool(), true);
        const TGridCellDraw e = drawn(w, 0, W::cxEventViewBatteryStatus);
        QCOMPARE(e.background, colour);
        QCOMPARE(e.textColor, QColor(Qt::black));
    }

    void statusColumns()
    {
        addCar(1, "Kamion");
        // Bytes 9 and 11 of 0x01 and 0x10 make the counter 0x00010010, which is 65552; GPS state
        // 10, the BBRAM flag, 7 satellites, home network and signal 31, which is -51 dBm.
        const QByteArray s = withNetwork(snapshot(49, {{11, 0x10}, {9, 0x01}, {12, 10}, {13, 0x01}, {14, 0x70},
                                                       {31, 1}, {32, 31}}),
                                         "HT HR");
        addEvent(1, today(7), QStringLiteral("Status=\"%1\"").arg(EscapeSQLBytes(s)));
        // A 20-byte snapshot ends before the registration, signal and name, so those show their
        // defaults, while its GPS state 4 is read.
        addEvent(1, today(8), QStringLiteral("Status=\"%1\"").arg(EscapeSQLBytes(snapshot(20, {{12, 4}}))));
        W w;
        w.setConnection(M4TestDB::conn());
        w.acRefreshExecute();
        const TGridModel *m = grid(w)->model();
        const int full = recordAt(w, today(7)), shortOne = recordAt(w, today(8));
        // The expected counter text is built with the same FormatFloat pattern, so grouping
        // follows the default locale set in initTestCase.
        QCOMPARE(m->displayText(full, W::cxEventViewBuffer), FormatFloat(",0", 65552));
        QCOMPARE(m->displayText(full, W::cxEventViewGPSStatus), QString("Only 2 usable satellites"));
        QCOMPARE(m->displayText(full, W::cxEventViewBBRAM), QString("Not available"));
        QCOMPARE(m->displayText(full, W::cxEventViewAntena), QString("Ok"));
        QCOMPARE(m->displayText(full, W::cxEventViewSatellites), QString("7"));
        QCOMPARE(m->displayText(full, W::cxEventViewNetReg), QString("Home network"));
        QCOMPARE(m->displayText(full, W::cxEventViewSignQ), QString("-51 dbm"));
        QCOMPARE(m->displayText(full, W::cxEventViewNetwork), QString("HT HR"));
        // A short snapshot shows the defaults.
        QCOMPARE(m->displayText(shortOne, W::cxEventViewGPSStatus), QString("GPS is off"));
        QCOMPARE(m->displayText(shortOne, W::cxEventViewBBRAM), QString("Ok"));
        QCOMPARE(m->displayText(shortOne, W::cxEventViewNetReg), QString("Not registered"));
        QCOMPARE(m->displayText(shortOne, W::cxEventViewSignQ), QString("-113 dbm"));
        QVERIFY(m->displayText(shortOne, W::cxEventViewNetwork).isEmpty());
    }

    void controlsAndColumnSets()
    {
        W w;
        QCOMPARE(w.objectName(), QString("frmCarEvents"));
        QCOMPARE(w.windowTitle(), QString("Vehicle events"));
        const QList<std::pair<const char *, const char *>> buttons = {
            {"btnSendByEmail", "Send e-mail"}, {"btnEvents", "Events"}, {"btnBatery", "Backup battery"},
            {"btnStatus", "Status"}, {"btnRefresh", "Refresh"}, {"cxButton1", "Print"}};
        for (const auto &[name, caption] : buttons) {
            QPushButton *b = control<QPushButton>(w, name);
            QCOMPARE(b->text(), QString(caption));
            // Each button's accessible name equals its caption.
            QCOMPARE(b->accessibleName(), QString(caption));
        }
        control<QAction>(w, "acHideAll");
        const TGridModel *m = grid(w)->model();
        // Network is the last column, so the model has one column more than its index.
        QCOMPARE(m->columnTotal(), W::cxEventViewNetwork + 1);
        QCOMPARE(m->column(W::cxEventViewAntena).name, QString("cxEventViewAntena"));
        QCOMPARE(m->column(W::cxEventViewSignQ).caption, QString("GSM signal"));
        // Rows are grouped by vehicle and sorted by start, newest first.
        QCOMPARE(m->groupColumns(), QList<int>{W::cxEventViewCar});
        QCOMPARE(m->sortColumns(), (QList<QPair<int, Qt::SortOrder>>{{W::cxEventViewStart, Qt::DescendingOrder}}));
        // At first the events set; the battery and status columns hidden.
        QCOMPARE(visibleBesidesTypeAndStart(w), kEventSet);
        QCOMPARE(grid(w)->visibleColumns().mid(0, 2), (QList<int>{W::cxEventViewType, W::cxEventViewStart}));

        const QList<std::pair<const char *, QList<int>>> sets = {
            {"btnBatery", kBatterySet}, {"btnStatus", kStatusSet}, {"btnEvents", kEventSet}, {"btnStatus", kStatusSet}};
        for (const auto &[name, columns] : sets) {
            control<QPushButton>(w, name)->click();
            QCOMPARE(visibleBesidesTypeAndStart(w), columns);
            QVERIFY(grid(w)->isColumnVisible(W::cxEventViewType));
            QVERIFY(grid(w)->isColumnVisible(W::cxEventViewStart));
        }
        control<QAction>(w, "acHideAll")->trigger();
        // acHideAll leaves only type and start.
        QCOMPARE(grid(w)->visibleColumns(), (QList<int>{W::cxEventViewType, W::cxEventViewStart}));
    }

    // Rows other programs wrote with dates the calendar lacks, an end before the start or
    // a negative size: those cells show "?" (never a neighbouring date or a raw number),
    // sort after the real starts newest first, and leave the sums "?".
    void rowsWithoutValidValues()
    {
        addCar(1, "Kamion");
        const auto add = [](const QString &values) {
            // ALLOW_INVALID_DATES lets the server store dates such as 30 February that no calendar
            // has; the columns are named because these rows set no user or result.
            M4TestDB::exec("SET STATEMENT sql_mode='ALLOW_INVALID_DATES' FOR INSERT INTO carevents "
                           "(CarID, EventType, EventStartTime, EventStartLine, EventEndTime, Downloaded) VALUES ("
                           + values + ")");
        };
        // A regular row: with no connect start the line shows the start, and one minute gives 60
        // s.
        add("1, 'F', '2026-02-28 08:00:00', NULL, '2026-02-28 08:01:00', 1024");
        // The start is 30 February, so start, line and duration show "?" and the row sorts after
        // every real start.
        add("1, 'F', '2026-02-30 10:00:00', NULL, '2026-03-01 10:00:00', 1024");
        // Only the connect start is invalid, so the line and the duration measured from it show
        // "?" while the start is shown.
        add("1, 'F', '2026-03-01 09:00:00', '2026-02-30 09:00:00', '2026-03-01 09:01:00', 1024");
        // The end lies an hour before the start and the size is the smallest 32-bit int, so
        // duration and downloaded show "?", while the line falls back to the start.
        add("1, 'F', '2026-03-01 11:00:00', NULL, '2026-03-01 10:00:00', -2147483648");
        W w;
        w.setConnection(M4TestDB::conn());
        // The period covers the real starts, and the row with the invalid start is read as well.
        w.setPeriod(TDateTime::fromDate(2026, 2, 28), TDateTime::fromDate(2026, 3, 1));
        w.acRefreshExecute();
        const TGridModel *m = grid(w)->model();
        QCOMPARE(m->recordCount(), 4);
        QStringList shown;
        // Index 0 of the top level is the Kamion group; its children are walked in displayed
        // order.
        const QModelIndex kamion = m->index(0, 0);
        for (int row = 0; row < m->rowCount(kamion); ++row) {
            const int r = m->recordOf(m->index(row, 0, kamion));
            QStringList cells;
            for (int c : {W::cxEventViewStart, W::cxEventViewLine, W::cxEventViewDuration, W::cxEventViewDownloaded})
                cells << m->displayText(r, c);
            shown << cells.join(" | ");
        }
        const auto at = [](int month, int day, int hour) {
            return DateTimeText(TDateTime::fromParts(2026, month, day, hour, 0, 0));
        };
        const QString kb = FormatFloat(",0.000 kb;-,0.000 kb", 1.0);
        const auto lt = [](int s) { return LongTimeText(TDateTime::fromSeconds(s)); };
        QCOMPARE(shown, (QStringList{at(3, 1, 11) + " | " + at(3, 1, 11) + " | ? | ?",
                                     at(3, 1, 9) + " | ? | ? | " + kb,
                                     at(2, 28, 8) + " | " + at(2, 28, 8) + " | " + lt(60) + " | " + kb,
                                     "? | ? | ? | " + kb}));
        // One "?" in a column makes its footer sum "?", while the count in the type column still
        // counts all 4 rows.
        QCOMPARE(m->footerTextForColumn(W::cxEventViewDuration), QString("?"));
        QCOMPARE(m->footerTextForColumn(W::cxEventViewDownloaded), QString("?"));
        QCOMPARE(m->footerTextForColumn(W::cxEventViewType), QString("4"));
    }

    void summaries()
    {
        addType(1, 11, 14.5);
        addCar(1, "Kamion", 1);
        addCar(2, "Vozilo");
        // Kamion: 36 h and 30 min; the event without an end stays out of the duration and
        // is still counted.
        addEvent(1, today(0).addDays(-1).addSeconds(3600),
                 "EventEndTime=" + sql(today(13))
                     + ", Downloaded=2048, Uploaded=1024, Ugt=12, Upt=13, Ug5=11, Up5=12");
        addEvent(1, today(8), "EventStartLine=" + sql(today(8, 10)) + ", EventEndTime=" + sql(today(8, 40))
                                  + ", Downloaded=1024, Ugt=13, Upt=14, Ug5=12, Up5=13");
        addEvent(1, today(9), "Downloaded=512, Ugt=14, Upt=15, Ug5=13, Up5=14");
        // Vozilo has no type, so its limits are 0; its one event lasts 45 s.
        addEvent(2, today(7), "EventEndTime=" + sql(today(7, 0, 45)));
        W w;
        w.setConnection(M4TestDB::conn());
        // The period starts yesterday so the 36-hour event, which starts then, is read.
        w.setPeriod(TDateTime::today().addDays(-1), TDateTime::today());
        w.acRefreshExecute();
        const TGridModel *m = grid(w)->model();
        QCOMPARE(m->recordCount(), 4);
        const int open = recordAt(w, today(9));
        QVERIFY(m->value(open, W::cxEventViewEnd).isNull());
        QVERIFY(m->displayText(open, W::cxEventViewDuration).isEmpty());
        // With no connect start the line column holds the event start.
        QCOMPARE(TDateTime(m->value(open, W::cxEventViewLine).toDouble()), today(9));

        const auto lt = [](int s) { return LongTimeText(TDateTime::fromSeconds(s)); };
        QCOMPARE(m->footerTextForColumn(W::cxEventViewType), QString("4"));
        // 2048 + 1024 + 512 bytes are 3.5 KB; only 1024 bytes, 1.0 KB, were uploaded.
        QCOMPARE(m->footerTextForColumn(W::cxEventViewDownloaded), FormatFloat(",0.000 kb;-,0.000 kb", 3.5));
        QCOMPARE(m->footerTextForColumn(W::cxEventViewUploaded), FormatFloat(",0.000 kb;-,0.000 kb", 1.0));
        // Kamion's 36 h 30 min plus Vozilo's 45 s is 1 day and 12:30:45.
        QCOMPARE(m->footerTextForColumn(W::cxEventViewDuration), "1 d. " + lt(12 * 3600 + 30 * 60 + 45));
        // Voltage footers average over all 4 records: Ugt of 12 + 13 + 14 + 0 from Vozilo is 39,
        // giving 9.75; Umax is 14.5 on Kamion's three rows and 0 on Vozilo's.
        QCOMPARE(m->footerTextForColumn(W::cxEventViewUgt), FormatFloat(",0.0 V;-,0.0 V", 39.0 / 4));
        QCOMPARE(m->footerTextForColumn(W::cxEventViewUmax), FormatFloat(",0.0 V;-,0.0 V", 14.5 * 3 / 4));

        const QModelIndex kamion = m->index(0, 0);
        QCOMPARE(m->groupValue(kamion).toString(), QString("Kamion"));
        QCOMPARE(m->groupSummaryTextForColumn(kamion, W::cxEventViewType), QString("3"));
        QCOMPARE(m->groupSummaryTextForColumn(kamion, W::cxEventViewDuration), "1 d. " + lt(12 * 3600 + 30 * 60));
        // Group summaries average inside the group: Upt of 13, 14 and 15 gives 14, and Up5 of 12,
        // 13 and 14 gives 13.
        QCOMPARE(m->groupSummaryTextForColumn(kamion, W::cxEventViewUpt), FormatFloat(",0.0 V;-,0.0 V", 14));
        QCOMPARE(m->groupSummaryTextForColumn(kamion, W::cxEventViewUp5), FormatFloat(",0.0 V;-,0.0 V", 13));
        QCOMPARE(m->groupSummaryTextForColumn(kamion, W::cxEventViewUmin), FormatFloat(",0.0 V;-,0.0 V", 11));
        // The second group is Vozilo, with its one 45-second event.
        QCOMPARE(m->groupSummaryTextForColumn(m->index(1, 0), W::cxEventViewDuration), "0 d. " + lt(45));
        // Newest first inside the group.
        QCOMPARE(m->recordOf(m->index(0, 0, kamion)), open);
    }

    // Of a read broken off midway no row is shown, only why.
    void refreshBrokenOffMidwayShowsNoRows()
    {
        twoVehiclesWithAFailingUser();
        W w;
        w.setConnection(M4TestDB::conn());
        w.acRefreshExecute();
        const TGridModel *m = grid(w)->model();
        // A first refresh without the failing view shows all three rows.
        QCOMPARE(m->recordCount(), 3);
        QLabel *status = control<QLabel>(w, "lbStatus");
        {
            TFailingUsers failing;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("read failed"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^vehicle events not read: "));
            // The failing view exists only inside this block, so the later refresh reads normally.
            w.acRefreshExecute();
        }
        // The two rows delivered before the failure are dropped along with the three shown before,
        // and the label carries the server's text.
        QCOMPARE(m->recordCount(), 0);
        QVERIFY(!status->isHidden());
        QVERIFY2(status->text().contains("Subquery returns more than 1 row"), qPrintable(status->text()));
        w.acRefreshExecute();
        QCOMPARE(m->recordCount(), 3);
        QVERIFY(status->isHidden());
    }

    void failedRefreshKeepsTheRowsAndSaysWhy()
    {
        addCar(1, "Kamion");
        addEvent(1, today(7));
        W w;
        w.setConnection(M4TestDB::conn());
        w.acRefreshExecute();
        const TGridModel *m = grid(w)->model();
        QCOMPARE(m->recordCount(), 1);
        QLabel *status = control<QLabel>(w, "lbStatus");
        QVERIFY(status->isHidden());
        addEvent(1, today(8));
        {
            TTableAway away(QStringLiteral("cartypes"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("read failed"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^vehicle events not read: "));
            // With cartypes away the read fails before any row, and the grid keeps the one row it
            // showed rather than the two now stored.
            control<QPushButton>(w, "btnRefresh")->click();
        }
        QCOMPARE(m->recordCount(), 1);
        QVERIFY(!status->isHidden());
        QVERIFY2(status->text().contains("cartypes' doesn't exist"), qPrintable(status->text()));
        QCOMPARE(w.refreshError().isEmpty(), false);
        // A refresh that succeeds shows both rows and hides the label again.
        w.acRefreshExecute();
        QCOMPARE(m->recordCount(), 2);
        QVERIFY(status->isHidden());
    }

    // The window's report is the one written from the database rows (the tool's way),
    // with the console's address, in the data folder, and then opened.
    void sendByEmail()
    {
        // The names hold "<", ">" and "Š", so the report's HTML escaping and body encoding are
        // both exercised.
        addCar(1, "Kamion <1>");
        addCar(2, "Vozilo Š");
        addUser(3, "ana");
        // The description holds "=" and "&", which appear as =3D in the encoded body and as &amp;
        // in the HTML.
        addEvent(2, today(6), "EventEndTime=" + sql(today(6, 5)) + ", EventResult=250, UserID=3, "
                                                                  "EventDescription='a=b & c'");
        addEvent(1, today(7), "EventEndTime=" + sql(today(7, 1)) + ", Downloaded=100000, UserID=0");
        addEvent(1, today(8), "EventResult=244, UserID=3, EventType='G'");
        QTemporaryDir dir;
        TConsoleContext context(M4TestDB::conn());
        context.setDataDir(dir.path());
        context.setAdminEmail(QStringLiteral("admin@prijevoz.example"));
        W w;
        w.setContext(context);
        const TDateTime now = TDateTime::fromParts(2024, 3, 5, 14, 7, 9);
        // The clock is fixed because the report carries the current time, and the expected report
        // is built with the same value.
        w.setClock([now] { return now; });
        QStringList opened;
        // The opener records the path and reports success, so no error prompt appears.
        w.setMailOpener([&](const QString &path) {
            opened << path;
            return true;
        });
        w.acRefreshExecute();
        control<QPushButton>(w, "btnEvents")->click();   // grid sorting and columns do not matter
        // Sorting by user does not change the report, which follows the read order of the
        // database, by vehicle ID.
        grid(w)->model()->setSortColumns({{W::cxEventViewUser, Qt::AscendingOrder}});
        control<QPushButton>(w, "btnSendByEmail")->click();
        const QString path = dir.filePath("temp.eml");
        QCOMPARE(opened, QStringList{path});
        QVERIFY(m_prompt.shown.isEmpty());

        // The expected report is written separately from the rows ReadCarEvents gives for today,
        // with the same address, period text and time, and must equal the file byte for byte.
        TEventMailOptions options;
        options.AdminEmail = QStringLiteral("admin@prijevoz.example");
        options.PeriodText = PeriodText(TDateTime::today(), TDateTime::today());
        options.Now = now;
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        TEventMailWriter writer(buffer, options);
        writer.begin();
        for (const TCarEventRow &r : readRows(TDateTime::today(), TDateTime::today()))
            writer.row(EventMailRow(r));
        writer.finish();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        QCOMPARE(written, expected);
        QVERIFY(written.startsWith("To: admin@prijevoz.example\r\n"));
        QVERIFY(written.contains("&lt;1&gt;</STRONG>"));
        QVERIFY(written.contains("a=3Db &amp; c"));
        // By vehicle ID.
        const qsizetype first = written.indexOf("&lt;1&gt;</STRONG>"), second = written.indexOf("Vozilo =\r\n=8A</STRONG>");
        QVERIFY(first > 0 && first < second);
    }

    void sendByEmailErrors()
    {
        addCar(1, "Kamion");
        addEvent(1, today(7));
        QTemporaryDir dir;
        W w;
        w.setConnection(M4TestDB::conn());
        int opened = 0;
        // The opener counts its calls and reports failure.
        w.setMailOpener([&](const QString &) {
            ++opened;
            return false;
        });
        w.acRefreshExecute();
        // The data folder is missing: the file error is shown and nothing is opened.
        w.setDataDir(dir.filePath("missing"));
        control<QPushButton>(w, "btnSendByEmail")->click();
        QCOMPARE(opened, 0);
        QCOMPARE(m_prompt.shown.size(), 1);
        QCOMPARE(m_prompt.shown[0].icon, int(IPrompt::Error));
        // The prompt text names the full file path, followed by the error.
        QVERIFY2(m_prompt.shown[0].text.startsWith("Izvještaj nije zapisan: " + dir.filePath("missing/temp.eml") + ": "),
                 qPrintable(m_prompt.shown[0].text));
        QVERIFY(!QFile::exists(dir.filePath("missing/temp.eml")));
        // Written, but nothing opens it.
        w.setDataDir(dir.path());
        control<QPushButton>(w, "btnSendByEmail")->click();
        QCOMPARE(opened, 1);
        QVERIFY(QFile::exists(dir.filePath("temp.eml")));
        // A failed open still leaves the written file, and a second error names it.
        QCOMPARE(m_prompt.shown.size(), 2);
        QCOMPARE(m_prompt.shown[1].icon, int(IPrompt::Error));
        QVERIFY(m_prompt.shown[1].text.contains("temp.eml"));
        // An address that would break the message: refused, nothing written or opened.
        QVERIFY(QFile::remove(dir.filePath("temp.eml")));
        // The address is checked before anything is written: a line break or another control
        // character is refused with the text below.
        w.setAdminEmail("a@b.example\nBcc: x@y.example");
        control<QPushButton>(w, "btnSendByEmail")->click();
        QCOMPARE(opened, 1);
        QCOMPARE(m_prompt.shown.size(), 3);
        QCOMPARE(m_prompt.shown[2].icon, int(IPrompt::Error));
        QCOMPARE(m_prompt.shown[2].text, QString("Izvještaj nije zapisan: the report's address \"a@b.example\\nBcc: "
                                                 "x@y.example\" holds a line break or another control character"));
        QVERIFY(!QFile::exists(dir.filePath("temp.eml")));
    }

    // Painted, not only asked: the result and battery cells carry their colours.
    void cellsArePainted()
    {
        addType(1, 11, 14.5);
        addCar(1, "Kamion", 1);
        addEvent(1, today(7), "EventResult=245, Ugt=12, Upt=12, Ug5=12, Up5=14");
        W w;
        w.setConnection(M4TestDB::conn());
        w.resize(1200, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        control<QPushButton>(w, "btnEvents")->click();
        TGridView *g = grid(w);
        g->treeView()->setCurrentIndex(g->model()->index(0, 0));
        // No refresh is called here; the rows arrive after the window is shown, so QTRY_VERIFY
        // waits for them.
        QTRY_VERIFY(g->model()->recordCount() == 1);
        auto pixel = [&](int column) {
            const QImage img = w.grab().toImage();
            QTreeView *tv = g->treeView();
            const QRect r = tv->visualRect(g->model()->indexOfRecord(0, column));
            // Samples a point 3 pixels in from the right and 2 below the top of the cell, mapped
            // from the tree's viewport to the window and scaled by the device pixel ratio of the
            // grabbed image.
            const QPoint p = tv->viewport()->mapTo(&w, QPoint(r.right() - 3, r.top() + 2));
            return img.pixelColor(p * img.devicePixelRatio());
        };
        // Result 245, an abort by the administrator, is painted yellow.
        QCOMPARE(pixel(W::cxEventViewResult), QColor(255, 255, 166));
        control<QPushButton>(w, "btnBatery")->click();
        QCOMPARE(pixel(W::cxEventViewBatteryStatus), QColor(255, 255, 166));   // off voltages 2 V apart
    }

private:
    // The scripted prompt that collects every prompt the window shows; initTestCase registers it.
    TScriptedPrompt m_prompt;
};

// QTEST_MAIN creates the application the widget tests need and runs each private slot as a test,
// with init before each one.
QTEST_MAIN(TestCarEvents)
#include "tst_carevents.moc"
