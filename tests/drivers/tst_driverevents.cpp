// The registrations log: the rows of a period with their vehicles, drivers and groups,
// the rows a user who is no administrator sees, registrations written and deleted by
// hand, and the window with its pop-up menu, adding, deleting and failing.
#include <algorithm>
#include "console/omxcConsoleContext.h"
#include "drivers/omxcDriverEvents.h"
#include "drivers/vsk45DriversEvents.h"
#include "drivers/vsk45EditDriverEvent.h"
#include "m4testdb.h"
#include "platform/imagecombo.h"
#include "platform/prompt.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

const qint64 kNear62 = qint64(1) << 62;

// Builds the time through TDateTime and DateTimeToSQL, so inserted rows carry the same text form
// the code under test writes and compares.
QString sqlDT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return DateTimeToSQL(TDateTime::fromParts(y, mo, d, h, mi, s));
}

// Writes one raw registration straight into the button table, bypassing InsertDriverEvent; the
// login flag goes into quotes unescaped, so callers pass only plain flags such as "Y", "N" or "X".
void addRow(int car, const QString &time, qint64 key, const QString &login)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO button (CarID, ButtonTime, Button, ButtonLogin) VALUES (%1, '%2', %3, '%4')")
                       .arg(car)
                       .arg(time)
                       .arg(key)
                       .arg(login));
}

// "car time key login" of every registration row, in a fixed order.
QStringList registrations()
{
    // Ordering on every column, the key and login included, makes the list comparable between
    // calls even when two rows are identical twins.
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = QStringLiteral("SELECT CONCAT_WS(' ', CarID, DATE_FORMAT(ButtonTime, '%Y-%m-%dT%T'), Button, ButtonLogin) "
                           "FROM button ORDER BY CarID, ButtonTime, Button, ButtonLogin");
    q.Open();
    QStringList out;
    // Next() is called once per counted record, so the loop reads exactly RecordCount rows from
    // the opened query.
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        out << q.FieldByIndex(0);
    return out;
}

// "car|driverID|key|login|time|name|group" of every row.
QStringList rowTexts(const QList<TDriverEventRow> &rows)
{
    // Joins each row's fields with '|' so one QCOMPARE checks a whole row; Login prints as Y or N,
    // and the time goes through DateTimeToSQL, which prints a midnight time as the date alone,
    // e.g. "2024-05-10" in the first expected row.
    QStringList out;
    for (const TDriverEventRow &r : rows)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                   .arg(r.CarID)
                   .arg(r.CarName)
                   .arg(r.DriverID)
                   .arg(r.Button, r.Login ? "Y" : "N", DateTimeToSQL(r.Time), r.DriverName, r.DriverGroup);
    return out;
}

// Looks a control up by object name and stops the whole test with qFatal when it is absent, so a
// renamed widget fails loudly instead of dereferencing null later.
template <class T>
T *control(const QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

using W = TfrmDriversEvents;

} // namespace

// Every slot shares one scripted prompt and one console context; init() resets both together with
// the database before each test, and cleanup() drops the refusing trigger after it.
class TestDriverEvents : public QObject {
    Q_OBJECT
private slots:
    // The prompt hook is installed before any window exists, so every confirm or error the window
    // raises reaches m_prompt; the context is built once over the shared test connection.
    void initTestCase()
    {
        SetPrompt(&m_prompt);
        m_context = std::make_unique<TConsoleContext>(M4TestDB::conn());
    }
    void cleanupTestCase() { SetPrompt(nullptr); }
    void init();
    // Dropping the trigger here keeps a refusal installed by one test from reaching the writes of
    // the next.
    void cleanup()
    {
        ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS button_refuse"));
    }

    void rowsOfThePeriod();
    void notAnAdministrator();
    void insertAndDelete_data();
    void insertAndDelete();
    void deleteByAnImpossibleTimeWritesNothing();
    void choices();
    void windowColumnsAndGroups();
    void popupFollowsTheFocus();
    void addFromTheFocusedRow();
    void deleteAsksAndRefreshes();
    void failedDeleteKeepsTheRows();
    void failedRefreshIsShown();

private:
    std::unique_ptr<TfrmDriversEvents> openWindow();
    TScriptedPrompt m_prompt;
    std::unique_ptr<TConsoleContext> m_context;
};

// Each test starts as an administrator with no group limits, so restricted views appear only where
// a test sets them.
void TestDriverEvents::init()
{
    m_prompt = TScriptedPrompt();
    m_context->user().IsAdmin = true;
    m_context->user().DriverGroups.clear();
    m_context->user().CarGroups.clear();
    M4TestDB::reset();
    // Groups 20 and 22 are of type 'D', while 21 is of type 'C'; Dario is put in 21, so his group
    // is of the other kind, and the last driver has key 0.
    M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES "
                                  "(20, 'D', 'Vozači A'), (21, 'C', 'Kamioni'), (22, 'D', 'Noćna smjena')"));
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName, CarGroupID) VALUES (1, 'ZG 1-AB', 21), "
                                  "(2, 'ST 2-CD', 0), (3, 'RI 3-EF', 21)"));
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers (DriverID, DriverName, Button, DriverGroupID) VALUES "
                                  "(1000010, 'Ana', 4611686018427387904, 20), (1000011, 'Bruno', 4611686018427387905, 0), "
                                  "(1000012, 'Cvijeta', 12, 22), (1000013, 'Dario', 13, 21), (1000014, 'Bez ključa', 0, 0)"));
}

// The rows bracket the period on both sides: 23:59:59 on the 9th and 00:00 on the 12th fall
// outside, while midnight of the 10th and 23:59:59 of the 11th fall inside, so the end day counts
// whole.
void TestDriverEvents::rowsOfThePeriod()
{
    addRow(1, sqlDT(2024, 5, 9, 23, 59, 59), 12, "Y");      // the day before
    addRow(1, sqlDT(2024, 5, 10), 4611686018427387904, "Y");  // midnight of the start day
    addRow(1, sqlDT(2024, 5, 11, 8), 4611686018427387905, "N");
    addRow(2, sqlDT(2024, 5, 11, 23, 59, 59), 99, "Y");      // no driver has the key
    addRow(2, sqlDT(2024, 5, 11, 9), 13, "X");               // driver of a group of another kind
    addRow(7, sqlDT(2024, 5, 11, 10), 12, "Y");              // vehicle gone
    addRow(2, sqlDT(2024, 5, 12), 12, "Y");                  // the day after
    // From 10 to 11 May the query runs from ButtonTime>="2024-05-10" up to, but not including,
    // "2024-05-12", as the SQL checked in notAnAdministrator shows for a single day.
    const TDriverEventList list =
        LoadDriverEvents(M4TestDB::conn(), TDateTime::fromDate(2024, 5, 10), TDateTime::fromDate(2024, 5, 11),
                         m_context->user());
    QVERIFY(list.Ok);
    // Rows come ordered by CarID and then time. Key 99 matches no driver, so it gets DriverID 0,
    // an empty name and the same group text as group 0. Dario's group 21 is a 'C' group, so the
    // join leaves his group empty. Vehicle 7 has no cars row yet is still listed with an empty
    // name, and the flag "X" reads as N.
    QCOMPARE(rowTexts(list.Rows),
             QStringList({"1|ZG 1-AB|1000010|4611686018427387904|Y|2024-05-10|Ana|Vozači A",
                          "1|ZG 1-AB|1000011|4611686018427387905|N|2024-05-11 08:00:00|Bruno|Negrupirano",
                          "2|ST 2-CD|1000013|13|N|2024-05-11 09:00:00|Dario|",
                          "2|ST 2-CD|0|99|Y|2024-05-11 23:59:59||Negrupirano",
                          "7||1000012|12|Y|2024-05-11 10:00:00|Cvijeta|Noćna smjena"}));
    // TTableAway hides the table for its scope; the load must then report Ok false, no rows, and
    // the server's message.
    TTableAway away(QStringLiteral("cars"));
    const TDriverEventList failed =
        LoadDriverEvents(M4TestDB::conn(), TDateTime::fromDate(2024, 5, 10), TDateTime::fromDate(2024, 5, 11),
                         m_context->user());
    QVERIFY(!failed.Ok);
    QVERIFY(failed.Rows.isEmpty());
    QVERIFY2(failed.ErrorText.contains(QStringLiteral("cars' doesn't exist")), qPrintable(failed.ErrorText));
}

// The four rows fall in group 20, group 0, group 22 and no driver at all; only the first two suit
// a user limited to group 20.
void TestDriverEvents::notAnAdministrator()
{
    addRow(1, sqlDT(2024, 5, 10, 8), 4611686018427387904, "Y");   // group 20
    addRow(1, sqlDT(2024, 5, 10, 9), 4611686018427387905, "Y");   // no group
    addRow(1, sqlDT(2024, 5, 10, 10), 12, "Y");                   // group 22
    addRow(1, sqlDT(2024, 5, 10, 11), 99, "Y");                   // no driver
    TOMXUser user;
    user.DriverGroups = {20};
    const TDateTime day = TDateTime::fromDate(2024, 5, 10);
    // The filter is "DriverGroupID=0 OR in the user's groups"; the key-99 row has no driver, so
    // its group is NULL and both tests fail, which hides it.
    QCOMPARE(rowTexts(LoadDriverEvents(M4TestDB::conn(), day, day, user).Rows),
             QStringList({"1|ZG 1-AB|1000010|4611686018427387904|Y|2024-05-10 08:00:00|Ana|Vozači A",
                          "1|ZG 1-AB|1000011|4611686018427387905|Y|2024-05-10 09:00:00|Bruno|Negrupirano"}));
    user.DriverGroups.clear();
    // A non-administrator with no driver groups still gets exactly one of the four rows.
    QCOMPARE(LoadDriverEvents(M4TestDB::conn(), day, day, user).Rows.size(), 1);
    // With the administrator flag false and groups "20,22", a single day becomes the half-open
    // range from the 10th up to, but not including, the 11th.
    QCOMPARE(DriverEventsSQL(day, day, false, QStringLiteral("20,22")),
             QStringLiteral("SELECT A.*, B.CarName, C.DriverID, C.DriverName, C.DriverGroupID, D.DBGroupName FROM "
                            "button AS A LEFT JOIN cars AS B ON A.CarID=B.CarID LEFT JOIN drivers AS C ON "
                            "A.Button=C.Button LEFT JOIN dbgroups AS D ON C.DriverGroupID=D.DBGroupID AND "
                            "D.DBType=\"D\" WHERE ((C.DriverGroupID=0) OR (C.DriverGroupID in (20,22))) AND "
                            "A.ButtonTime>=\"2024-05-10\" AND A.ButtonTime<\"2024-05-11\" ORDER BY A.CarID,A.ButtonTime"));
}

// The key is kept as text because the insert and delete functions take it that way; the last two
// rows push it to 2^62 and to the smallest qint64.
void TestDriverEvents::insertAndDelete_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("login");
    QTest::newRow("login") << "2024-05-10T08:30:15" << "12" << true;
    QTest::newRow("logout") << "2024-05-10T08:30:15" << "12" << false;
    QTest::newRow("midnight, through the date alone") << "2024-05-10T00:00:00" << "12" << true;
    QTest::newRow("key near 2^62") << "2024-05-10T08:30:15" << "4611686018427387904" << true;
    QTest::newRow("top bit set") << "2024-05-10T08:30:15" << "-9223372036854775808" << false;
}

void TestDriverEvents::insertAndDelete()
{
    QFETCH(QString, time);
    QFETCH(QString, key);
    QFETCH(bool, login);
    // The ISO text is parsed into TDateTime so the functions under test get the same moment that
    // addRow writes as text.
    const TDateTime t = TDateTime::fromQDateTime(QDateTime::fromString(time, Qt::ISODate));
    const QString flag = login ? QStringLiteral("Y") : QStringLiteral("N");
    // Neighbours that differ in one value each.
    addRow(1, sqlDT(2024, 5, 10, 8, 30, 16), key.toLongLong(), flag);
    addRow(2, time, key.toLongLong(), flag);
    addRow(1, time, key.toLongLong() + 1, flag);
    addRow(1, time, key.toLongLong(), login ? "N" : "Y");
    // A snapshot of the neighbours only, for comparing after the delete.
    const QStringList others = registrations();
    InsertDriverEvent(M4TestDB::conn(), 1, t, key, login);
    InsertDriverEvent(M4TestDB::conn(), 1, t, key, login);     // a second, identical row is taken
    const QString mine = QStringLiteral("1 %1 %2 %3").arg(time, key, flag);
    QCOMPARE(registrations().count(mine), 2);
    QCOMPARE(registrations().size(), others.size() + 2);
    // Both identical rows go, nothing else.
    DeleteDriverEvent(M4TestDB::conn(), 1, t, key, login);
    QCOMPARE(registrations(), others);
    // Failures are raised.
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER button_refuse BEFORE INSERT ON button FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Odbijeno'"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, InsertDriverEvent(M4TestDB::conn(), 1, t, key, login));
    // With the table hidden, the delete cannot run and must raise as well.
    TTableAway away(QStringLiteral("button"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, DeleteDriverEvent(M4TestDB::conn(), 1, t, key, login));
}

// A row stored with a date the calendar lacks cannot be told by its time: deleting it
// deletes nothing (not the row of a neighbouring day, nor one of a zero date) and says so.
void TestDriverEvents::deleteByAnImpossibleTimeWritesNothing()
{
    // The per-statement sql_mode lets the server keep 30 February and a zero date for this one
    // insert only.
    M4TestDB::exec(QStringLiteral("SET STATEMENT sql_mode='ALLOW_INVALID_DATES' FOR INSERT INTO button "
                                  "(CarID, ButtonTime, Button, ButtonLogin) VALUES (1, '2026-02-30 10:00:00', 12, 'Y'), "
                                  "(1, '2026-02-28 10:00:00', 12, 'Y'), (1, '0000-00-00 00:00:00', 12, 'Y')"));
    const QStringList before = registrations();
    // The period from 28 February through 1 March takes in the 28th and the stored 30th, but not
    // the zero date, hence two rows.
    const TDriverEventList list = LoadDriverEvents(M4TestDB::conn(), TDateTime::fromDate(2026, 2, 28),
                                                   TDateTime::fromDate(2026, 3, 1), m_context->user());
    QVERIFY(list.Ok);
    QCOMPARE(list.Rows.size(), 2);
    const TDriverEventRow impossible = list.Rows.at(1);     // the server orders it after the 28th
    // The row's TDateTime is not valid, since the calendar has no 30 February; the delete raises
    // and the registrations stay exactly as before.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, DeleteDriverEvent(M4TestDB::conn(), 1, impossible.Time, "12", true));
    QCOMPARE(registrations(), before);
    QVERIFY(!impossible.Time.isValid());
}

void TestDriverEvents::choices()
{
    // Renders each choice as "Text=Value" so a whole list compares at once.
    auto texts = [](const TEventChoice &c) {
        QStringList out;
        for (const TEventChoiceItem &i : c.Rows)
            out << i.Text + QLatin1Char('=') + i.Value;
        return out;
    };
    TOMXUser admin;
    admin.IsAdmin = true;
    // Vehicles are sorted by name, not by ID: RI 3-EF (ID 3) comes before ZG 1-AB (ID 1).
    QCOMPARE(texts(LoadEventVehicles(M4TestDB::conn(), admin)), QStringList({"RI 3-EF=3", "ST 2-CD=2", "ZG 1-AB=1"}));
    // Drivers with a key, the key as stored.
    QCOMPARE(texts(LoadEventDrivers(M4TestDB::conn(), admin)),
             QStringList({"Ana=4611686018427387904", "Bruno=4611686018427387905", "Cvijeta=12", "Dario=13"}));
    // Car group 21 plus ungrouped vehicles covers all three vehicles. Driver group 22 plus
    // ungrouped drivers gives Bruno and Cvijeta, while Dario (group 21) and the keyless driver are
    // left out.
    TOMXUser user;
    user.CarGroups = {21};
    user.DriverGroups = {22};
    QCOMPARE(texts(LoadEventVehicles(M4TestDB::conn(), user)), QStringList({"RI 3-EF=3", "ST 2-CD=2", "ZG 1-AB=1"}));
    QCOMPARE(texts(LoadEventDrivers(M4TestDB::conn(), user)),
             QStringList({"Bruno=4611686018427387905", "Cvijeta=12"}));
    // With no car groups, only the vehicle in group 0 remains.
    user.CarGroups.clear();
    QCOMPARE(texts(LoadEventVehicles(M4TestDB::conn(), user)), QStringList({"ST 2-CD=2"}));
    TTableAway away(QStringLiteral("drivers"));
    const TEventChoice failed = LoadEventDrivers(M4TestDB::conn(), admin);
    QVERIFY(!failed.Ok);
    QVERIFY2(failed.ErrorText.contains(QStringLiteral("drivers' doesn't exist")), qPrintable(failed.ErrorText));
}

// The context is set before show(), so the window's first load already uses the test user and
// connection.
std::unique_ptr<TfrmDriversEvents> TestDriverEvents::openWindow()
{
    auto w = std::make_unique<TfrmDriversEvents>();
    w->setContext(*m_context);
    w->resize(900, 500);
    w->show();
    return w;
}

void TestDriverEvents::windowColumnsAndGroups()
{
    const TDateTime today = TDateTime::today();
    // Three rows fall today, at 08:00, 09:00 and 07:00; the row one day back must not appear,
    // since the window opens on today.
    addRow(1, DateTimeToSQL(today.addSeconds(8 * 3600)), 4611686018427387904, "Y");
    addRow(1, DateTimeToSQL(today.addSeconds(9 * 3600)), 4611686018427387904, "N");
    addRow(2, DateTimeToSQL(today.addSeconds(7 * 3600)), 99, "Y");
    addRow(2, DateTimeToSQL(today.addDays(-1)), 12, "Y");
    auto w = openWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("Driver's events"));
    const TGridModel *m = control<TGridView>(w.get(), "cxEventView")->model();
    // Each column index constant is paired with the object name the grid model gives that column.
    const QList<QPair<int, QString>> columns = {
        {W::cxEventViewCarID, "cxEventViewCarID"},         {W::cxEventViewDriverID, "cxEventViewDriverID"},
        {W::cxEventViewDriverButton, "cxEventViewDriverButton"}, {W::cxEventViewCarName, "cxEventViewCarName"},
        {W::cxEventViewOperation, "cxEventViewOperation"}, {W::cxEventViewStart, "cxEventViewStart"},
        {W::cxEventViewDriverName, "cxEventViewDriverName"}, {W::cxEventViewDriverGroup, "cxEventViewDriverGroup"}};
    for (const auto &c : columns)
        QCOMPARE(m->column(c.first).name, c.second);
    QCOMPARE(m->column(W::cxEventViewOperation).caption, QStringLiteral("Operation"));
    QCOMPARE(m->column(W::cxEventViewStart).caption, QStringLiteral("Time"));
    QCOMPARE(m->column(W::cxEventViewCarName).caption, QStringLiteral("Car name"));
    QVERIFY(m->column(W::cxEventViewDriverName).bold);
    // The ID and key columns stay hidden, and so does the car name, which serves as the grouping
    // column.
    for (int hidden : {W::cxEventViewCarID, W::cxEventViewDriverID, W::cxEventViewDriverButton, W::cxEventViewCarName})
        QVERIFY(!control<TGridView>(w.get(), "cxEventView")->isColumnVisible(hidden));
    QCOMPARE(m->groupColumns(), QList<int>{W::cxEventViewCarName});
    // Today's rows, by vehicle name, newest first.
    QStringList shown;
    // Groups run by vehicle name (ST before ZG) and within ZG 09:00 comes before 08:00. The key-99
    // row has no driver name, so its text holds two spaces in a row.
    for (int r : m->displayOrder())
        shown << QStringLiteral("%1 %2 %3 %4").arg(m->displayText(r, W::cxEventViewCarName),
                                                    m->displayText(r, W::cxEventViewOperation),
                                                    m->displayText(r, W::cxEventViewDriverName),
                                                    m->displayText(r, W::cxEventViewDriverGroup));
    QCOMPARE(shown, QStringList({"ST 2-CD Login  Negrupirano", "ZG 1-AB Logout Ana Vozači A",
                                 "ZG 1-AB Login Ana Vozači A"}));
    const int first = m->displayOrder().first();
    // The raw cell keeps the key as full decimal text, without rounding through a double.
    QCOMPARE(m->value(first, W::cxEventViewDriverButton).toString(), QStringLiteral("99"));
    QCOMPARE(m->value(m->displayOrder().at(1), W::cxEventViewDriverButton).toString(),
             QStringLiteral("4611686018427387904"));
    QCOMPARE(m->value(m->displayOrder().at(1), W::cxEventViewDriverID).toInt(), 1000010);
    // The first group row starts expanded, so its records are visible without a click.
    QVERIFY(control<TGridView>(w.get(), "cxEventView")->isExpanded(m->index(0, 0)));
    // Operation images: 1 log-in, 0 log-out.
    QCOMPARE(m->column(W::cxEventViewOperation).images.size(), 2);
    QCOMPARE(m->column(W::cxEventViewOperation).lookup.first().imageIndex, 1);
}

void TestDriverEvents::popupFollowsTheFocus()
{
    auto w = openWindow();
    auto *grid = control<TGridView>(w.get(), "cxEventView");
    auto *menu = control<QMenu>(w.get(), "pmDriversEvents");
    // The grid's context menu must be this menu: add, separator, delete.
    QCOMPARE(grid->contextMenu(), menu);
    QCOMPARE(menu->actions().size(), 3);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Add driver event"));
    QVERIFY(menu->actions().at(1)->isSeparator());
    QCOMPARE(menu->actions().at(2)->text(), QStringLiteral("Delete driver event"));
    QAction *add = control<QAction>(w.get(), "acAddEvent");
    QAction *del = control<QAction>(w.get(), "acDeleteEvent");
    // The signal is emitted by hand so the enabling logic runs without a real pop-up.
    emit grid->contextMenuAboutToShow();
    QVERIFY(add->isEnabled());
    QVERIFY(!del->isEnabled());       // no rows
    addRow(1, DateTimeToSQL(TDateTime::today().addSeconds(3600)), 12, "Y");
    // The row was written directly to the database, so the window has to reload before it shows
    // it.
    w->acRefreshExecute();
    // Index 0 is the vehicle's group row; delete stays disabled while a group row has the focus.
    grid->setFocusedRowIndex(0);      // the group row
    QVERIFY(grid->isGroupRowFocused());
    emit grid->contextMenuAboutToShow();
    QVERIFY(!del->isEnabled());
    // Index 1 is the record under that group, so delete becomes available.
    grid->setFocusedRowIndex(1);
    emit grid->contextMenuAboutToShow();
    QVERIFY(del->isEnabled());
    QVERIFY(add->isEnabled());
}

void TestDriverEvents::addFromTheFocusedRow()
{
    const TDateTime today = TDateTime::today();
    // The only row is for vehicle 3 and Bruno's key, so the dialog can preselect both from it.
    addRow(3, DateTimeToSQL(today.addSeconds(3600)), 4611686018427387905, "Y");
    auto w = openWindow();
    auto *grid = control<TGridView>(w.get(), "cxEventView");
    // Row 1 is the record under the single group row.
    grid->setFocusedRowIndex(1);
    QString vehicle, driver;
    // The zero-delay timer runs inside the modal dialog's event loop, because trigger() does not
    // return until the dialog closes; it reads the preselected choices, picks log-out and
    // confirms.
    QTimer::singleShot(0, w.get(), [&] {
        QTRY_VERIFY(qobject_cast<TfrmEditDriverEvent *>(QApplication::activeModalWidget()));
        auto *dlg = qobject_cast<TfrmEditDriverEvent *>(QApplication::activeModalWidget());
        vehicle = control<TImageComboBox>(dlg, "edtVehicle")->currentText();
        driver = control<TImageComboBox>(dlg, "edtDriver")->currentText();
        control<QRadioButton>(dlg, "rbLogout")->setChecked(true);
        control<QPushButton>(dlg, "btnOk")->click();
    });
    control<QAction>(w.get(), "acAddEvent")->trigger();
    // The focused row's vehicle and driver were chosen; the log shows the new row.
    QCOMPARE(vehicle, QStringLiteral("RI 3-EF"));
    QCOMPARE(driver, QStringLiteral("Bruno"));
    // After OK the window reloads, so the grid and the table both hold the new row.
    QCOMPARE(grid->model()->recordCount(), 2);
    QCOMPARE(registrations().size(), 2);
    // Now may be earlier in the day than the other row: look for it, not at the end.
    const QStringList rows = registrations();
    QVERIFY(std::any_of(rows.cbegin(), rows.cend(),
                        [](const QString &r) { return r.endsWith(QStringLiteral(" 4611686018427387905 N")); }));

    // Without a focused row, the first vehicle and driver; Cancel writes nothing.
    grid->setFocusedRowIndex(0);
    QTimer::singleShot(0, w.get(), [&] {
        QTRY_VERIFY(qobject_cast<TfrmEditDriverEvent *>(QApplication::activeModalWidget()));
        auto *dlg = qobject_cast<TfrmEditDriverEvent *>(QApplication::activeModalWidget());
        vehicle = control<TImageComboBox>(dlg, "edtVehicle")->currentText();
        driver = control<TImageComboBox>(dlg, "edtDriver")->currentText();
        control<QPushButton>(dlg, "btnCancel")->click();
    });
    // Cancel closes the dialog without writing, so the table still holds two rows.
    control<QAction>(w.get(), "acAddEvent")->trigger();
    QCOMPARE(vehicle, QStringLiteral("RI 3-EF"));
    QCOMPARE(driver, QStringLiteral("Ana"));
    QCOMPARE(registrations().size(), 2);
}

void TestDriverEvents::deleteAsksAndRefreshes()
{
    const TDateTime today = TDateTime::today();
    // DateTimeToSQL(today) is the midnight time, which the same function prints as the date alone.
    addRow(1, DateTimeToSQL(today), 4611686018427387904, "Y");            // midnight
    addRow(1, DateTimeToSQL(today), 4611686018427387904, "Y");            // its twin
    addRow(1, DateTimeToSQL(today), 4611686018427387905, "Y");            // neighbour key
    addRow(1, DateTimeToSQL(today.addSeconds(60)), 12, "N");
    auto w = openWindow();
    auto *grid = control<TGridView>(w.get(), "cxEventView");
    const TGridModel *m = grid->model();
    QCOMPARE(m->recordCount(), 4);
    int target = -1;
    // The loop keeps the last record whose key is 2^62, one of the twins; either twin identifies
    // the same registration.
    for (int r = 0; r < m->recordCount(); ++r)
        if (m->value(r, W::cxEventViewDriverButton).toString() == QLatin1String("4611686018427387904"))
            target = r;
    grid->setFocusedRecordIndex(target);
    // The first confirm is answered no, so the first trigger must leave all four rows.
    m_prompt.confirmAnswers = {false};
    control<QAction>(w.get(), "acDeleteEvent")->trigger();
    // The question names the driver, the vehicle and the start time as the grid displays it.
    QCOMPARE(m_prompt.texts(), QStringList{"Obrisati prijavu vozača, jeste li sigurni?\nAna, ZG 1-AB, "
                                           + m->displayText(target, W::cxEventViewStart)});
    QCOMPARE(registrations().size(), 4);
    // The test expects this trigger to delete both twins, leave the neighbouring key and the 00:01
    // row, and reload the grid down to two rows.
    control<QAction>(w.get(), "acDeleteEvent")->trigger();
    const QString day = DateTimeToSQL(today);
    // The registrations helper prints times with DATE_FORMAT in the "T%T" form, so midnight
    // becomes day + "T00:00:00".
    QCOMPARE(registrations(), QStringList({"1 " + day + "T00:00:00 4611686018427387905 Y",
                                           "1 " + day + "T00:01:00 12 N"}));
    QCOMPARE(m->recordCount(), 2);
}

void TestDriverEvents::failedDeleteKeepsTheRows()
{
    // The window is opened on this one row before the refusing trigger exists.
    addRow(1, DateTimeToSQL(TDateTime::today().addSeconds(3600)), 12, "Y");
    auto w = openWindow();
    auto *grid = control<TGridView>(w.get(), "cxEventView");
    grid->setFocusedRowIndex(1);
    // From here on the server refuses every delete on button with this message.
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER button_refuse BEFORE DELETE ON button FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Brisanje odbijeno'"));
    // Written after the window loaded, this row shows whether the window reloaded after the
    // failure.
    addRow(2, DateTimeToSQL(TDateTime::today().addSeconds(7200)), 13, "Y");
    // The start text is taken before the trigger, while the focused record is still the one to
    // delete.
    const QString start = grid->model()->displayText(grid->focusedRecordIndex(), W::cxEventViewStart);
    control<QAction>(w.get(), "acDeleteEvent")->trigger();
    // The second prompt, carrying the trigger's message, shows the delete was attempted after the
    // confirmation and that its failure was reported as an error.
    QCOMPARE(m_prompt.texts(), QStringList({"Obrisati prijavu vozača, jeste li sigurni?\nCvijeta, ZG 1-AB, " + start,
                                            "Brisanje odbijeno"}));
    QCOMPARE(m_prompt.shown.last().icon, int(IPrompt::Error));
    // Not refreshed: the row added meanwhile is not there yet.
    QCOMPARE(grid->model()->recordCount(), 1);
    QCOMPARE(registrations().size(), 2);
}

void TestDriverEvents::failedRefreshIsShown()
{
    addRow(1, DateTimeToSQL(TDateTime::today().addSeconds(3600)), 12, "Y");
    auto w = openWindow();
    // The status label stays hidden while loads succeed.
    auto *status = control<QLabel>(w.get(), "lbStatus");
    QVERIFY(status->isHidden());
    {
        // The drivers table is hidden only while the refresh runs, and is back in place for the
        // checks that follow.
        TTableAway away(QStringLiteral("drivers"));
        control<QPushButton>(w.get(), "btnRefresh")->click();
    }
    // The failed refresh shows the server's message in the label and keeps the one row loaded
    // earlier.
    QVERIFY(!status->isHidden());
    QVERIFY2(status->text().contains(QStringLiteral("drivers' doesn't exist")), qPrintable(status->text()));
    QCOMPARE(control<TGridView>(w.get(), "cxEventView")->model()->recordCount(), 1);
}

// QTEST_MAIN provides a full application, which the windows and dialogs need.
QTEST_MAIN(TestDriverEvents)
#include "tst_driverevents.moc"
