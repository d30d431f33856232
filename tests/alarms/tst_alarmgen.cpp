// Alarm generator rules: the rows read and written, and the window that edits a rule's
// settings, vehicles and zones and writes them when the rule loses the focus.
#include "alarms/omxcAlarmGen.h"
#include "alarms/vsk45AlarmGen.h"
#include "console/omxcConsoleContext.h"
#include "m4testdb.h"
#include "mapstore/omxcStorage.h"
#include "platform/gridview.h"
#include "platform/prompt.h"
#include "platform/treelist.h"
#include "users/vsk45DBTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QThread>
#include <QTimeEdit>

namespace {
// Runs a query and returns its single value as text, so each check compares one string; a query
// that finds no row gives an empty string, which is how deleted rules are detected.
QString v(const QString &sql)
{
    return M4TestDB::value(sql);
}

// Joins one rule's columns with '|' in the order Active|Type|From|Till|Stop|Period|Zone, the same
// order as the expected strings in rowValues_data. An empty AlarmStopPeriod shows as an empty
// field, as in "0||0".
QString rule(int id)
{
    return v(QStringLiteral("SELECT CONCAT_WS('|', Active, AlarmGenType, AlarmFrom, AlarmTill, AlarmStop, "
                            "AlarmStopPeriod, AlarmStopOutZoneID) FROM alarmgen WHERE AlarmGenID=%1").arg(id));
}

// Vehicle IDs of a rule, sorted and comma-separated, e.g. "11,12,99" for rule 100 in the fixture;
// a doubled row would show its ID twice, which the save tests rely on.
QString cars(int id)
{
    return v(QStringLiteral("SELECT GROUP_CONCAT(CarID ORDER BY CarID) FROM alarmgencar WHERE AlarmGenID=%1").arg(id));
}

QString zones(int id)
{
    return v(QStringLiteral("SELECT GROUP_CONCAT(ZoneID ORDER BY ZoneID) FROM alarmgenzone WHERE AlarmGenID=%1").arg(id));
}

// Makes every matching statement fail with SQLSTATE 45000 and the text "<name> refused", so a test
// can make one kind of write fail and check the message. cleanup drops only the names norule,
// nocar and nozone.
void refuse(const char *name, const char *event)
{
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 FOR EACH ROW SIGNAL SQLSTATE '45000' "
                                  "SET MESSAGE_TEXT='%1 refused'")
                       .arg(QLatin1String(name), QLatin1String(event)));
}

// Rule 100 (type I, active) has vehicles 11, 12 and 99; rule 200 (type S, inactive, stop 900, zone
// 502) has vehicle 12; rule 300 (type O) has zone 501. Zone 501 is in group 2, and zones 502 and
// 503 have no group.
void fixture()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName, ParentID) VALUES "
                                  "(1, 'C', 'Teretna', 0), (2, 'A', 'Luka', 0)"));
    M4TestDB::exec(QStringLiteral("INSERT INTO zones (ZoneID, ZoneGroupID, ZoneName) VALUES "
                                  "(501, 2, 'Zona B'), (502, 0, 'Zona A'), (503, 0, 'Zona C')"));
    // Rules 100 and 200 keep their times on 1899-12-31 and rule 300 on 2000-01-01, matching how
    // rowValues_data expects rows of those types to be written.
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO alarmgen VALUES "
        "(100, 'Y', 'I', '1899-12-31 08:00:00', '1899-12-31 17:30:00', 0, '', 0), "
        "(200, 'N', 'S', '1899-12-31 06:00:00', '1899-12-31 19:00:00', 900, 'T', 502), "
        "(300, 'Y', 'O', '2000-01-01 06:00:00', '2000-01-01 19:00:00', 1, '', 0)"));
    // Vehicle 99 is not in the console's vehicle list.
    M4TestDB::exec(QStringLiteral("INSERT INTO alarmgencar VALUES (100, 11), (100, 12), (100, 99), (200, 12)"));
    M4TestDB::exec(QStringLiteral("INSERT INTO alarmgenzone VALUES (300, 501)"));
}

// The window as the main window opens it, shown.
struct Window {
    TConsoleContext context{M4TestDB::conn()};
    TfrmAlarmGen frm;
    TGridView *grid = nullptr;
    TTreeList *carTree = nullptr;
    TTreeList *zoneTree = nullptr;
    // Every test's window starts from this state: ID base 1000000, so new rules get IDs from
    // 1000000 up to below 2000000; an admin user; and vehicles 11 and 12 in group 1 "Teretna" plus
    // ungrouped 13. Vehicle 99 is left out of the store on purpose.
    Window()
    {
        TDBSettings s;
        s.IDBase = 1000000;
        context.setDBSettings(s);
        context.user().IsAdmin = true;
        context.store().AddObject(NewCarObject(11, QStringLiteral("Kamion 1"), 1, QStringLiteral("Teretna"), 0, 0, 0, 0, 0));
        context.store().AddObject(NewCarObject(12, QStringLiteral("Kamion 2"), 1, QStringLiteral("Teretna"), 0, 0, 0, 0, 0));
        context.store().AddObject(NewCarObject(13, QStringLiteral("Auto"), 0, QString(), 0, 0, 0, 0, 0));
        // The context has to be set before show, because the tests read the grid and both trees
        // right after construction.
        frm.setContext(context);
        frm.show();
        grid = get<TGridView>("cxAlarmGenView");
        carTree = get<TTreeList>("cxCarTree");
        zoneTree = get<TTreeList>("cxZonTree");
    }
    // A missing control stops the whole test run via qFatal instead of failing one test, since
    // every later step would dereference the pointer.
    template <class T> T *get(const char *name)
    {
        T *w = frm.findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QTimeEdit *time(const char *name) { return get<QTimeEdit>(name); }
    // Linear search of the grid by the ID column; returns -1 when no row has that ID.
    int record(int id)
    {
        for (int r = 0; r < grid->model()->recordCount(); ++r)
            if (grid->model()->value(r, TfrmAlarmGen::cxAlarmGenViewID).toInt() == id)
                return r;
        return -1;
    }
    // Gives -1 when the grid has no focused row, as after the last rule is deleted.
    int focusedID()
    {
        const int r = grid->focusedRecordIndex();
        return r < 0 ? -1 : grid->model()->value(r, TfrmAlarmGen::cxAlarmGenViewID).toInt();
    }
    // Moving the focus is what makes the window write the rule being left, so the tests use it to
    // trigger saves.
    void focus(int id) { grid->setFocusedRecordIndex(record(id)); }
    // findData matches the stored type code, not the shown text; a code that is not in the list
    // gives index -1, which clears the selection.
    void setType(const QString &type)
    {
        auto *c = get<QComboBox>("edtType");
        c->setCurrentIndex(c->findData(type));
    }
    void choose(const char *combo, const QVariant &value)
    {
        auto *c = get<QComboBox>(combo);
        c->setCurrentIndex(c->findData(value));
    }
    // A time typed and left.
    void type(const char *edit, QTime t)
    {
        time(edit)->setTime(t);
        // setTime alone does not emit editingFinished, and the window's time checks run only when
        // a field is left, so the signal is emitted by hand.
        emit time(edit)->editingFinished();
    }
    // Returns the first row whose member has that ID. Rows with no member, such as group rows, are
    // skipped because DBTreeMember returns null for them.
    TTreeNode *node(TTreeList *tree, int id)
    {
        for (TTreeNode *n : tree->allNodes())
            if (const TOMXDBObject *m = DBTreeMember(n); m && m->ID == id)
                return n;
        return nullptr;
    }
    // Sorted so comparisons with literal lists do not depend on the tree's row order; only member
    // rows are counted, never group rows.
    QList<int> checked(TTreeList *tree)
    {
        QList<int> ids;
        for (TTreeNode *n : tree->allNodes())
            if (const TOMXDBObject *m = DBTreeMember(n); m && tree->isChecked(n))
                ids << m->ID;
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // A check box clicked by the user.
    void click(TTreeList *tree, int id)
    {
        TTreeNode *n = node(tree, id);
        // A failed QVERIFY returns only from this helper, so the calling test goes on and fails at
        // its next comparison.
        QVERIFY(n);
        const bool checked = !tree->isChecked(n);
        // The check is set first and then nodeCheckChanged is emitted by hand, which is the order
        // a user's click produces.
        tree->setChecked(n, checked);
        emit tree->nodeCheckChanged(n, checked);
    }
};
} // namespace

class TestAlarmGen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    // Each test gets a freshly reset database with the fixture and a new scripted prompt, so
    // prompt.shown holds only this test's messages and no answers are left over from an earlier
    // test.
    void init()
    {
        M4TestDB::reset();
        fixture();
        prompt = TScriptedPrompt();
        SetPrompt(&prompt);
    }
    // The prompt is removed before the triggers are dropped; a trigger under any name other than
    // these three would outlive the test.
    void cleanup()
    {
        SetPrompt(nullptr);
        for (const char *t : {"norule", "nocar", "nozone"})
            ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(t)));
    }

    void rowValues_data();
    void rowValues();
    void fitWindow_data();
    void fitWindow();
    void changesKeepWhatTheTreeDoesNotShow();
    void readRule();
    void saveIsOneTransaction();
    void concurrentSavesNeverDoubleAVehicle();
    void manyVehiclesFewStatements();
    void addAndDelete();

    void opensWithRulesAndTrees();
    void leavingAChangedRuleSavesIt();
    void unchangedRulesAreNotWritten();
    void newRuleDefaultsAndStopMinimum();
    void longStopToLeaveZonesAndBack();
    void serverErrorKeepsTheRule();
    void failedReadsWriteNoBlanks();
    void unreadableZonesAreShown();
    void zoneBoxesShowWholeNames_data();
    void zoneBoxesShowWholeNames();
    void deleteDoesNotSaveFirst();
    void timeValidators();
    void groupDoubleClickAndCheckAll();

private:
    // Records every message the window shows and answers its confirmations from confirmAnswers.
    TScriptedPrompt prompt;
};

// Only the chosen type's fields reach the row. S alone keeps its stop (900) and zone 502, and N
// keeps zone 503. The other types store stop 1 and zone 0. I, S and N use 1899-12-31 dates, while
// O and Z use the fixed 2000-01-01 06:00-19:00 window.
void TestAlarmGen::rowValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("expected");       // Active|Type|From|Till|Stop|Period|Zone
    QTest::newRow("no identification") << "I" << "Y|I|1899-12-31 06:00:00|1899-12-31 19:00:00|1|T|0";
    QTest::newRow("long stop") << "S" << "Y|S|1899-12-31 08:00:00|1899-12-31 16:30:00|900|T|502";
    // NightParkTill is 0, i.e. midnight, so Till holds the bare date with no time part.
    QTest::newRow("night parking") << "N" << "Y|N|1899-12-31 22:00:00|1899-12-31|1|T|503";
    QTest::newRow("leave zones") << "O" << "Y|O|2000-01-01 06:00:00|2000-01-01 19:00:00|1|T|0";
    QTest::newRow("enter zones") << "Z" << "Y|Z|2000-01-01 06:00:00|2000-01-01 19:00:00|1|T|0";
}

// Every type's fields are filled at once, so each data row shows which of them AlarmRowValues
// picks for that type.
void TestAlarmGen::rowValues()
{
    QFETCH(QString, type);
    QFETCH(QString, expected);
    TAlarmSettings s;
    s.Active = true;
    s.Type = type;
    s.NoIdentFrom = 6 * 3600;
    s.NoIdentTill = 19 * 3600;
    s.LongStopFrom = 8 * 3600;                // 08:00 is exactly 28800 seconds
    s.LongStopTill = 16 * 3600 + 1800;
    s.Stop = 15 * 60;                         // 00:15:00
    s.StopPeriod = QStringLiteral("T");
    s.ZoneID = 502;
    s.NightParkFrom = 22 * 3600;
    s.NightParkTill = 0;                      // midnight: the date alone
    s.NightParkZoneID = 503;
    const TAlarmRow r = AlarmRowValues(s);
    QCOMPARE(QStringList({r.Active, r.Type, r.From, r.Till, QString::number(r.Stop), r.StopPeriod,
                          QString::number(r.ZoneID)})
                 .join(QLatin1Char('|')),
             expected);
    // A stop of 0 is stored as 1 second.
    s.Stop = 0;
    QCOMPARE(AlarmRowValues(s).Stop, 1);
}

// The result is the new value of whichever end was changed. Examples: in a day window, from 20h
// against till 19h becomes 19h. In a night window, 22h to 06h is left as is, till 23h becomes 22h,
// and from 5h becomes 6h.
void TestAlarmGen::fitWindow_data()
{
    QTest::addColumn<bool>("overMidnight");
    QTest::addColumn<bool>("fromChanged");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("till");
    QTest::addColumn<int>("result");
    const int h = 3600;
    QTest::newRow("day from after till") << false << true << 20 * h << 19 * h << 19 * h;
    QTest::newRow("day from before till") << false << true << 7 * h << 19 * h << 7 * h;
    QTest::newRow("day till before from") << false << false << 8 * h << 5 * h << 8 * h;
    QTest::newRow("night 22-06 stays") << true << false << 22 * h << 6 * h << 6 * h;
    QTest::newRow("night till after from") << true << false << 22 * h << 23 * h << 22 * h;
    QTest::newRow("night from before till") << true << true << 5 * h << 6 * h << 6 * h;
}

// FitWindowFrom handles a changed start and FitWindowTill a changed end; both get the same three
// inputs.
void TestAlarmGen::fitWindow()
{
    QFETCH(bool, overMidnight);
    QFETCH(bool, fromChanged);
    QFETCH(int, from);
    QFETCH(int, till);
    QFETCH(int, result);
    QCOMPARE(fromChanged ? FitWindowFrom(from, till, overMidnight) : FitWindowTill(from, till, overMidnight), result);
}

// With these lists, vehicle 1 is removed and 3 is added once, even though the third list holds it
// twice. Zone 7 goes and 9 is added although the second zone list does not contain it.
void TestAlarmGen::changesKeepWhatTheTreeDoesNotShow()
{
    TAlarmRow row;
    row.Type = QStringLiteral("O");
    TAlarmMembers cars{{1, 2, 99}, {1, 2, 3}, {3, 2, 3}};
    TAlarmMembers zones{{7, 8}, {7, 8}, {8, 9}};
    // The same row is passed as old and new, so only member differences can make a change.
    TAlarmChanges c = AlarmChanges(5, row, row, &cars, &zones);
    QVERIFY(!c.RowChanged);
    QCOMPARE(c.CarsRemoved, QList<int>{1});      // 99 is not shown: its row stays
    QCOMPARE(c.CarsAdded, QList<int>{3});
    QCOMPARE(c.ZonesRemoved, QList<int>{7});
    QCOMPARE(c.ZonesAdded, QList<int>{9});

    // Nothing changed: nothing to write; a type without zones drops the zone rows.
    TAlarmMembers same{{1, 2}, {1, 2}, {2, 1}};
    // The third lists hold the same IDs in another order, and order does not count as a change.
    QVERIFY(AlarmChanges(5, row, row, &same, &same).isEmpty());
    TAlarmRow longStop = row;
    longStop.Type = QStringLiteral("S");
    // The only row difference is the type moving from O to S.
    c = AlarmChanges(5, row, longStop, &same, &same);
    QVERIFY(c.RowChanged && c.ZonesCleared);
    // Members whose rows were not read are not written.
    QVERIFY(AlarmChanges(5, row, row, nullptr, nullptr).isEmpty());
}

// Rule 200 shows how one stored row fills several types' fields: AlarmFrom sets LongStopFrom,
// AlarmTill sets NightParkTill (19h), and zone 502 goes to both ZoneID and NightParkZoneID.
void TestAlarmGen::readRule()
{
    const TAlarmRuleRead r = LoadAlarmRule(M4TestDB::conn(), 200);
    QVERIFY(r.Ok);
    QCOMPARE(r.Settings.Type, QStringLiteral("S"));
    QVERIFY(!r.Settings.Active);
    QCOMPARE(r.Settings.LongStopFrom, 6 * 3600);
    QCOMPARE(r.Settings.NightParkTill, 19 * 3600);
    QCOMPARE(r.Settings.Stop, 900);
    QCOMPARE(r.Settings.StopPeriod, QStringLiteral("T"));
    QCOMPARE(r.Settings.ZoneID, 502);
    QCOMPARE(r.Settings.NightParkZoneID, 502);
    QVERIFY(!LoadAlarmRule(M4TestDB::conn(), 999).Ok);      // gone

    const TAlarmList list = LoadAlarmRules(M4TestDB::conn());
    QVERIFY(list.Ok);
    QCOMPARE(list.Rows.size(), 3);
    // Rows come in the fixture's ID order, so index 2 is rule 300.
    QCOMPARE(list.Rows[2].Type, QStringLiteral("O"));
    // Read straight from the table, so vehicle 99 is included even though the console's store does
    // not have it.
    QCOMPARE(LoadAlarmCars(M4TestDB::conn(), 100).IDs, (QSet<int>{11, 12, 99}));

    // While this object lives the table cannot be read, and the error text has to name it; its
    // scope ends with the test.
    TTableAway away(QStringLiteral("alarmgencar"));
    const TIDSet failed = LoadAlarmCars(M4TestDB::conn(), 100);
    QVERIFY(!failed.Ok);
    QVERIFY(failed.ErrorText.contains(QStringLiteral("alarmgencar")));
}

// The trigger rejects the vehicle insert, so the save throws. The row update and the removal of
// vehicle 11 come back untouched as well, which shows all changes go through one transaction.
void TestAlarmGen::saveIsOneTransaction()
{
    TAlarmChanges c;
    c.ID = 100;
    c.RowChanged = true;
    // Fields in rule() order: Active N, Type S, From, Till, Stop 60, Period I, Zone 503.
    c.Row = {QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("1899-12-31 01:00:00"),
             QStringLiteral("1899-12-31 02:00:00"), 60, QStringLiteral("I"), 503};
    c.CarsRemoved = {11};
    c.CarsAdded = {13};
    refuse("nocar", "INSERT ON alarmgencar");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, SaveAlarmRule(M4TestDB::conn(), c));
    QCOMPARE(rule(100), QStringLiteral("Y|I|1899-12-31 08:00:00|1899-12-31 17:30:00|0||0"));
    QCOMPARE(cars(100), QStringLiteral("11,12,99"));

    M4TestDB::exec(QStringLiteral("DROP TRIGGER nocar"));
    // A duplicated row of a removed vehicle goes too; a vehicle another console added
    // meanwhile is not doubled.
    M4TestDB::exec(QStringLiteral("INSERT INTO alarmgencar VALUES (100, 11), (100, 13)"));
    SaveAlarmRule(M4TestDB::conn(), c);
    QCOMPARE(rule(100), QStringLiteral("N|S|1899-12-31 01:00:00|1899-12-31 02:00:00|60|I|503"));
    QCOMPARE(cars(100), QStringLiteral("12,13,99"));
    QCOMPARE(cars(200), QStringLiteral("12"));
}

// The other connection locks rule 100's row with FOR UPDATE inside an open transaction and inserts
// vehicle 13 without committing.
void TestAlarmGen::concurrentSavesNeverDoubleAVehicle()
{
    // Another console's save of rule 100 holds the rule while it adds vehicle 13; ours,
    // adding 13 and 14, waits for it and then sees its row.
    auto other = M4TestDB::newConnection();
    TOMXDirQuery q(other.get());
    q.SQL = QStringLiteral("START TRANSACTION");
    q.ExecSQL();
    q.SQL = QStringLiteral("SELECT AlarmGenID FROM alarmgen WHERE AlarmGenID=100 FOR UPDATE");
    q.Open();
    QVERIFY(!q.Failed());
    q.SQL = QStringLiteral("INSERT INTO alarmgencar VALUES (100, 13)");
    q.ExecSQL();

    auto ours = M4TestDB::newConnection();
    TAlarmChanges c;
    c.ID = 100;
    c.CarsAdded = {13, 14};
    QString error;
    // Exceptions cannot cross into the test thread, so the save catches them here and keeps only
    // the message for the check after join.
    QThread *saver = QThread::create([&] {
        try {
            SaveAlarmRule(ours.get(), c);
        } catch (const EDatabaseError &e) {
            error = e.message();
        }
    });
    saver->start();
    // It cannot finish its locking read until the other commits.
    const QString running = QStringLiteral("SELECT INFO FROM information_schema.PROCESSLIST WHERE ID=%1")
                                .arg(ours->ConnectionNumber());
    // Polls the server's process list for up to 10 s until our connection's running statement is
    // the locking read, which shows it is blocked on the other transaction.
    const bool waited = QTest::qWaitFor([&] { return v(running).endsWith(QLatin1String("FOR UPDATE")); }, 10000);
    // Commit and join come before QVERIFY(waited), because a failed check returns at once and
    // would otherwise leave the row locked and the thread running.
    q.SQL = QStringLiteral("COMMIT");
    q.ExecSQL();
    QVERIFY(saver->wait(10000));
    delete saver;
    QVERIFY(waited);
    QCOMPARE(error, QString());
    // Vehicle 13 appears once: ours read the committed row after the lock was released and added
    // only 14.
    QCOMPARE(cars(100), QStringLiteral("11,12,13,14,99"));
}

// 10000 added vehicles may rise the session's INSERT and DELETE counters by at most 20, so the
// rows must be written in batches and not one statement per vehicle. The message shows the counted
// difference when it fails.
void TestAlarmGen::manyVehiclesFewStatements()
{
    TAlarmChanges c;
    c.ID = 300;
    for (int id = 1; id <= 10000; ++id)
        c.CarsAdded.append(id);
    auto statements = [] {
        return v(QStringLiteral("SELECT SUM(VARIABLE_VALUE) FROM information_schema.SESSION_STATUS "
                                "WHERE VARIABLE_NAME IN ('COM_INSERT', 'COM_DELETE')")).toInt();
    };
    const int before = statements();
    SaveAlarmRule(M4TestDB::conn(), c);
    QVERIFY2(statements() - before <= 20, qPrintable(QString::number(statements() - before)));
    QCOMPARE(v(QStringLiteral("SELECT COUNT(*) FROM alarmgencar WHERE AlarmGenID=300")), QStringLiteral("10000"));
}

void TestAlarmGen::addAndDelete()
{
    // Default new row: active, type I, the 2000-01-01 06:00-19:00 window, stop 0, empty period and
    // zone 0.
    const int id = AddAlarmRule(M4TestDB::conn(), 1000000);
    QVERIFY(id >= 1000000 && id < 2000000);
    QCOMPARE(rule(id), QStringLiteral("Y|I|2000-01-01 06:00:00|2000-01-01 19:00:00|0||0"));

    refuse("nozone", "DELETE ON alarmgenzone");
    M4TestDB::exec(QStringLiteral("INSERT INTO alarmgenzone VALUES (100, 501)"));
    // The zone delete is refused, and the rule row and its vehicles stay as well, so deletion is
    // all-or-nothing.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, DeleteAlarmRule(M4TestDB::conn(), 100));
    QVERIFY(!rule(100).isEmpty());
    QCOMPARE(cars(100), QStringLiteral("11,12,99"));
    M4TestDB::exec(QStringLiteral("DROP TRIGGER nozone"));
    DeleteAlarmRule(M4TestDB::conn(), 100);
    QCOMPARE(rule(100), QString());
    QCOMPARE(cars(100), QString());
    QCOMPARE(zones(100), QString());
    // Only rule 100's rows go; rule 200's vehicle 12 stays.
    QCOMPARE(cars(200), QStringLiteral("12"));
}

// Grid and trees as opened: three rules, focus on the first row (rule 100), its two listed
// vehicles checked. The car tree's 5 nodes are two groups and three vehicles.
void TestAlarmGen::opensWithRulesAndTrees()
{
    Window w;
    QCOMPARE(w.frm.windowTitle(), QStringLiteral("Alarm generator settings"));
    TGridModel *m = w.grid->model();
    QCOMPARE(m->recordCount(), 3);
    QCOMPARE(m->value(2, TfrmAlarmGen::cxAlarmGenViewNumber).toInt(), 3);
    QCOMPARE(m->value(1, TfrmAlarmGen::cxAlarmGenViewActive).toBool(), false);
    QCOMPARE(m->displayText(1, TfrmAlarmGen::cxAlarmGenViewType), QStringLiteral("Long stop"));
    QCOMPARE(w.focusedID(), 100);

    QVERIFY(w.get<QCheckBox>("cbActive")->isChecked());
    QCOMPARE(w.get<QComboBox>("edtType")->currentData().toString(), QStringLiteral("I"));
    QCOMPARE(w.get<QStackedWidget>("pcEventType")->currentWidget()->objectName(), QStringLiteral("tsNoIdent"));
    QCOMPARE(w.time("edtNoIdentTimeFrom")->time(), QTime(8, 0));
    QCOMPARE(w.time("edtNoIdentTimeTill")->time(), QTime(17, 30));
    QVERIFY(w.get<QWidget>("pnEventControls")->isVisible());
    QVERIFY(w.get<QWidget>("pnCarTree")->isEnabled());
    QCOMPARE(w.checked(w.carTree), (QList<int>{11, 12}));
    QCOMPARE(w.carTree->allNodes().size(), 5);    // Teretna with two, Negrupirano with one

    // The zones were not in the store: read for the window.
    QCOMPARE(w.context.store().Count(okZone), 3);
    QCOMPARE(w.zoneTree->allNodes().size(), 5);
    auto *zone = w.get<QComboBox>("edtZone");
    QCOMPARE(zone->count(), 4);
    QCOMPARE(zone->itemText(0), QStringLiteral("Not defined"));
    QCOMPARE(zone->itemText(1), QStringLiteral("Zona A"));
    QCOMPARE(zone->itemData(1).toInt(), 502);

    w.focus(200);
    QCOMPARE(w.get<QStackedWidget>("pcEventType")->currentWidget()->objectName(), QStringLiteral("tsLongStop"));
    QCOMPARE(w.time("edtAlarmStop")->time(), QTime(0, 15));
    QCOMPARE(w.get<QComboBox>("edtZone")->currentData().toInt(), 502);
    QVERIFY(w.time("edtLongStopTimeFrom")->isEnabled());
    w.choose("edtAlarmStopPeriod", QStringLiteral("I"));
    QVERIFY(!w.time("edtLongStopTimeFrom")->isEnabled() && !w.time("edtLongStopTimeTill")->isEnabled());
    QCOMPARE(w.checked(w.carTree), QList<int>{12});
    w.focus(300);
    QCOMPARE(w.get<QLabel>("lbZoneInOut")->text(), QStringLiteral("Leave zones alarm event"));
    QCOMPARE(w.checked(w.zoneTree), QList<int>{501});
    w.setType(QStringLiteral("Z"));
    QCOMPARE(w.get<QLabel>("lbZoneInOut")->text(), QStringLiteral("Enter zones alarm event"));
}

// Edits to rule 100 reach the grid at once but reach the database only when focus moves to 200.
// Stop 00:15 is stored as 900 seconds, and vehicle 99 stays because the tree does not show it.
void TestAlarmGen::leavingAChangedRuleSavesIt()
{
    Window w;
    w.setType(QStringLiteral("S"));
    w.choose("edtAlarmStopPeriod", QStringLiteral("T"));
    w.time("edtLongStopTimeFrom")->setTime(QTime(8, 0));
    w.time("edtLongStopTimeTill")->setTime(QTime(16, 0));
    w.time("edtAlarmStop")->setTime(QTime(0, 15));
    w.choose("edtZone", 502);
    w.get<QCheckBox>("cbActive")->setChecked(false);
    w.click(w.carTree, 11);
    w.click(w.carTree, 13);
    // The grid row follows at once.
    const int r = w.record(100);
    QCOMPARE(w.grid->model()->value(r, TfrmAlarmGen::cxAlarmGenViewActive).toBool(), false);
    QCOMPARE(w.grid->model()->value(r, TfrmAlarmGen::cxAlarmGenViewType).toString(), QStringLiteral("S"));

    w.focus(200);
    QCOMPARE(rule(100), QStringLiteral("N|S|1899-12-31 08:00:00|1899-12-31 16:00:00|900|T|502"));
    QCOMPARE(cars(100), QStringLiteral("12,13,99"));      // 99, not in the list, kept
    QCOMPARE(cars(200), QStringLiteral("12"));
    QVERIFY(prompt.shown.isEmpty());

    w.focus(100);
    QCOMPARE(w.time("edtAlarmStop")->time(), QTime(0, 15));
    QCOMPARE(w.checked(w.carTree), (QList<int>{12, 13}));
    // Closing writes the focused rule.
    w.click(w.carTree, 12);
    // accept writes the rule that is focused when the window closes.
    w.frm.accept();
    QCOMPARE(cars(100), QStringLiteral("13,99"));
}

// Every update, vehicle insert and zone delete is refused, so any write would show an error
// prompt. Rule 100 still stores stop 0, which a rewrite would turn into 1.
void TestAlarmGen::unchangedRulesAreNotWritten()
{
    refuse("norule", "UPDATE ON alarmgen");
    refuse("nocar", "INSERT ON alarmgencar");
    refuse("nozone", "DELETE ON alarmgenzone");
    Window w;
    for (int id : {200, 300, 100, 300})
        w.focus(id);
    w.frm.accept();
    QVERIFY2(prompt.shown.isEmpty(), qPrintable(prompt.texts().join(QLatin1Char('\n'))));
    QCOMPARE(rule(300), QStringLiteral("Y|O|2000-01-01 06:00:00|2000-01-01 19:00:00|1||0"));
    QCOMPARE(rule(100), QStringLiteral("Y|I|1899-12-31 08:00:00|1899-12-31 17:30:00|0||0"));
}

// A new rule is added, focused and written at once with the defaults. Switching it to S moves the
// dates to 1899-12-31, and stop 00:00 is saved as the 1-second minimum.
void TestAlarmGen::newRuleDefaultsAndStopMinimum()
{
    Window w;
    w.get<QAction>("acAddAlarm")->trigger();
    QCOMPARE(w.grid->model()->recordCount(), 4);
    const int id = w.focusedID();
    QVERIFY(id >= 1000000);
    QCOMPARE(rule(id), QStringLiteral("Y|I|2000-01-01 06:00:00|2000-01-01 19:00:00|0||0"));
    QCOMPARE(w.time("edtNoIdentTimeFrom")->time(), QTime(6, 0));
    QCOMPARE(w.checked(w.carTree), QList<int>());

    w.setType(QStringLiteral("S"));
    w.time("edtLongStopTimeFrom")->setTime(QTime(0, 0));
    w.time("edtAlarmStop")->setTime(QTime(0, 0));
    w.focus(100);
    QCOMPARE(rule(id), QStringLiteral("Y|S|1899-12-31 00:00:00|1899-12-31 19:00:00|1||0"));
    QCOMPARE(cars(id), QString());
}

// Switching rule 200 from S to O writes zone 0, stop 1, the 2000-01-01 window and the two checked
// zones. Rule 300's zone list is left as it was.
void TestAlarmGen::longStopToLeaveZonesAndBack()
{
    Window w;
    w.focus(200);
    w.setType(QStringLiteral("O"));
    QCOMPARE(w.get<QStackedWidget>("pcEventType")->currentWidget()->objectName(), QStringLiteral("tsZoneInOut"));
    w.click(w.zoneTree, 501);
    w.click(w.zoneTree, 503);
    w.focus(100);
    QCOMPARE(rule(200), QStringLiteral("N|O|2000-01-01 06:00:00|2000-01-01 19:00:00|1|T|0"));
    QCOMPARE(zones(200), QStringLiteral("501,503"));
    QCOMPARE(zones(300), QStringLiteral("501"));

    w.focus(200);
    QCOMPARE(w.checked(w.zoneTree), (QList<int>{501, 503}));
    // Changing back to a type without zones deletes rule 200's zone rows when the focus moves
    // away.
    w.setType(QStringLiteral("S"));
    w.focus(100);
    QCOMPARE(zones(200), QString());
    QCOMPARE(rule(200).section(QLatin1Char('|'), 1, 1), QStringLiteral("S"));
}

// The refused update shows one error prompt with the server's text, focus stays on rule 100, and
// its vehicle change is not written either.
void TestAlarmGen::serverErrorKeepsTheRule()
{
    Window w;
    w.get<QCheckBox>("cbActive")->setChecked(false);
    w.click(w.carTree, 13);
    refuse("norule", "UPDATE ON alarmgen");
    w.focus(200);
    QCOMPARE(prompt.shown.size(), 1);
    QCOMPARE(prompt.shown[0].icon, int(IPrompt::Error));
    QVERIFY(prompt.shown[0].text.contains(QStringLiteral("norule refused")));
    QCOMPARE(w.focusedID(), 100);
    QCOMPARE(cars(100), QStringLiteral("11,12,99"));      // the rule's rows went back with it

    // Closing asks before the changes are lost.
    prompt.confirmAnswers = {false};
    // The answer false keeps the window open and the changes kept; after the trigger is dropped,
    // the next reject saves and closes.
    w.frm.reject();
    QVERIFY(w.frm.isVisible());
    QCOMPARE(prompt.shown.last().text, QStringLiteral("Promjene nisu spremljene. Zatvoriti prozor svejedno?"));

    M4TestDB::exec(QStringLiteral("DROP TRIGGER norule"));
    w.frm.reject();
    QVERIFY(!w.frm.isVisible());
    QCOMPARE(rule(100).left(3), QStringLiteral("N|I"));
    QCOMPARE(cars(100), QStringLiteral("11,12,13,99"));
}

// With the zones table unreadable, the status label names the failed read and the table, and both
// zone combos offer only "Not defined".
void TestAlarmGen::unreadableZonesAreShown()
{
    TTableAway away(QStringLiteral("zones"));
    Window w;
    const QString status = w.get<QLabel>("lbStatus")->text();
    QVERIFY2(status.contains(QStringLiteral("Zone nisu pročitane: ")) && status.contains(QStringLiteral("zones")),
             qPrintable(status));
    for (const char *combo : {"edtZone", "edtNightParkZone"}) {
        QCOMPARE(w.get<QComboBox>(combo)->count(), 1);
        QCOMPARE(w.get<QComboBox>(combo)->itemText(0), QStringLiteral("Not defined"));
    }
}

void TestAlarmGen::zoneBoxesShowWholeNames_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("combo");
    QTest::newRow("long stop") << "S" << "edtZone";
    QTest::newRow("night parking") << "N" << "edtNightParkZone";
}

// For each zone combo a long name is selected; once pending layout events are processed, the
// combo's edit field must be at least as wide as the text's pixel advance.
void TestAlarmGen::zoneBoxesShowWholeNames()
{
    QFETCH(QString, type);
    QFETCH(QString, combo);
    M4TestDB::exec(QStringLiteral("INSERT INTO zones (ZoneID, ZoneGroupID, ZoneName) VALUES "
                                  "(504, 0, 'Skladište Zagreb Jankomir - istočna rampa, ulaz 3')"));
    Window w;
    w.focus(200);
    w.setType(type);
    w.choose(qPrintable(combo), 504);
    auto *box = w.get<QComboBox>(qPrintable(combo));
    QVERIFY(box->isVisible());
    QApplication::processEvents();
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.currentText = box->currentText();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    QVERIFY2(field.width() >= box->fontMetrics().horizontalAdvance(box->currentText()),
             qPrintable(QString::number(field.width())));
}

// Rule 200's vehicles could not be read, so the car panel is disabled and its vehicle rows are
// left as stored. Its Active change is still written (Y|S).
void TestAlarmGen::failedReadsWriteNoBlanks()
{
    Window w;
    {
        // The vehicles of rule 200 cannot be read: its vehicle rows are left alone.
        TTableAway away(QStringLiteral("alarmgencar"));
        w.focus(200);
    }
    QVERIFY(!w.get<QWidget>("pnCarTree")->isEnabled());
    QVERIFY(w.get<QLabel>("lbStatus")->text().contains(QStringLiteral("alarmgencar")));
    w.get<QCheckBox>("cbActive")->setChecked(true);
    w.focus(100);
    QCOMPARE(rule(200).left(3), QStringLiteral("Y|S"));
    QCOMPARE(cars(200), QStringLiteral("12"));

    // Rule 300 went away meanwhile: nothing is written for it.
    M4TestDB::exec(QStringLiteral("DELETE FROM alarmgen WHERE AlarmGenID=300"));
    w.focus(300);
    QVERIFY(!w.get<QWidget>("pnEventControls")->isEnabled());
    QVERIFY(!w.get<QWidget>("pnCarTree")->isEnabled());
    w.get<QPushButton>("btnCheckAll")->click();
    w.focus(100);
    QCOMPARE(rule(300), QString());
    QCOMPARE(cars(300), QString());
    QCOMPARE(zones(300), QStringLiteral("501"));
    QVERIFY(prompt.shown.isEmpty());
}

// The first confirmation is declined and nothing is deleted. The unsaved change and the update
// trigger then show that deletion does not write the rule first: only the two delete questions
// appear and no error.
void TestAlarmGen::deleteDoesNotSaveFirst()
{
    Window w;
    auto *del = w.get<QAction>("acDeleteAlarm");
    QVERIFY(del->isEnabled());
    prompt.confirmAnswers = {false};
    del->trigger();
    QCOMPARE(rule(100).isEmpty(), false);

    w.get<QCheckBox>("cbActive")->setChecked(false);
    refuse("norule", "UPDATE ON alarmgen");
    M4TestDB::exec(QStringLiteral("INSERT INTO alarmgenzone VALUES (100, 503)"));
    prompt.confirmAnswers = {true};
    del->trigger();
    QCOMPARE(prompt.texts(), QStringList(2, QStringLiteral("Obrisati alarm, jeste li sigurni?\n1. No identification")));
    QCOMPARE(rule(100), QString());
    QCOMPARE(cars(100), QString());
    QCOMPARE(zones(100), QString());
    // After the delete the grid has two rows and focus moves to rule 200, whose type S is shown.
    QCOMPARE(w.grid->model()->recordCount(), 2);
    QCOMPARE(w.focusedID(), 200);
    QCOMPARE(w.get<QComboBox>("edtType")->currentData().toString(), QStringLiteral("S"));

    // The last rule gone: nothing focused, the vehicles covered.
    M4TestDB::exec(QStringLiteral("DROP TRIGGER norule"));
    // Two more deletes empty the grid. The delete action is disabled, the car panel disabled and
    // the event controls hidden.
    del->trigger();
    del->trigger();
    QCOMPARE(w.grid->model()->recordCount(), 0);
    QVERIFY(!del->isEnabled());
    QVERIFY(!w.get<QWidget>("pnCarTree")->isEnabled());
    QVERIFY(w.get<QWidget>("pnEventControls")->isHidden());
    QCOMPARE(w.get<QLabel>("lbNothingSelected")->text(), QStringLiteral("Nothing selected"));
}

// Day window 08:00-17:30: from typed as 20:00 is pulled back to 17:30, and till typed as 07:00 is
// pulled up to the new from, 17:30.
void TestAlarmGen::timeValidators()
{
    Window w;
    w.type("edtNoIdentTimeFrom", QTime(20, 0));
    QCOMPARE(w.time("edtNoIdentTimeFrom")->time(), QTime(17, 30));
    w.type("edtNoIdentTimeTill", QTime(7, 0));
    QCOMPARE(w.time("edtNoIdentTimeTill")->time(), QTime(17, 30));

    // Night window: 22:00-06:00 is kept, till 23:00 becomes 22:00 and from 05:00 becomes 06:00.
    // The final 22:00-06:00 is saved with stop 1 and zone 503.
    w.setType(QStringLiteral("N"));
    w.type("edtNightParkTimeFrom", QTime(22, 0));
    w.type("edtNightParkTimeTill", QTime(6, 0));
    QCOMPARE(w.time("edtNightParkTimeTill")->time(), QTime(6, 0));
    w.type("edtNightParkTimeTill", QTime(23, 0));
    QCOMPARE(w.time("edtNightParkTimeTill")->time(), QTime(22, 0));
    w.type("edtNightParkTimeTill", QTime(6, 0));
    w.type("edtNightParkTimeFrom", QTime(5, 0));
    QCOMPARE(w.time("edtNightParkTimeFrom")->time(), QTime(6, 0));
    w.type("edtNightParkTimeFrom", QTime(22, 0));
    w.choose("edtNightParkZone", 503);
    w.focus(200);
    QCOMPARE(rule(100), QStringLiteral("Y|N|1899-12-31 22:00:00|1899-12-31 06:00:00|1||503"));
}

// Double-clicking the group row clears both checked members 11 and 12, while a member row ignores
// double clicks. Check all also sets the store object's Checked to 1.
void TestAlarmGen::groupDoubleClickAndCheckAll()
{
    Window w;
    TTreeNode *group = w.node(w.carTree, 11)->parent();
    QVERIFY(IsDBTreeGroupRow(group));
    emit w.carTree->nodeDoubleClicked(group);
    QCOMPARE(w.checked(w.carTree), QList<int>());
    emit w.carTree->nodeDoubleClicked(w.node(w.carTree, 13));   // a member row: nothing
    QCOMPARE(w.checked(w.carTree), QList<int>());
    w.get<QPushButton>("btnCheckAll")->click();
    QCOMPARE(w.checked(w.carTree), (QList<int>{11, 12, 13}));
    QCOMPARE(int(w.context.store().FindObject(okCar, 13)->Checked), 1);
    w.focus(200);
    // Leaving rule 100 writes the three checked vehicles and keeps 99.
    QCOMPARE(cars(100), QStringLiteral("11,12,13,99"));
    w.get<QPushButton>("btnUncheckAll")->click();
    w.get<QPushButton>("btnCollapse")->click();
    QVERIFY(!w.carTree->isExpanded(group));
    w.focus(100);
    // After uncheck all, leaving rule 200 deletes its only vehicle row.
    QCOMPARE(cars(200), QString());
}

// Creates the QApplication the widget tests need and runs every private slot in declaration order.
QTEST_MAIN(TestAlarmGen)
#include "tst_alarmgen.moc"
