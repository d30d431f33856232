// The control panel: the operations it sends through the console's channel row, and the
// poll that reads the server's answers into the log pane and the schedule controls. A
// second client of the database plays the communication server.
#include "console/omxcConsoleContext.h"
#include "m4testdb.h"
#include "platform/displayformat.h"
#include "platform/prompt.h"
#include "serverlink/omxcCallChannel.h"
#include "serverlink/vsk45Control.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

namespace {
// The console's ConnectionID, which selects the systemcall row that the panel and the fake server
// share; kUser is the value every request must write to UserID.
constexpr int kConnection = 7;
constexpr int kUser = 1000001;

QString channel(const QString &columns)
{
    return M4TestDB::value(QStringLiteral("SELECT CONCAT_WS('|', %1) FROM systemcall WHERE ConnectionID=%2")
                               .arg(columns)
                               .arg(kConnection));
}

// Hours and minutes only, with zero seconds, matching the whole-second values the schedule answers
// carry.
QTime hm(int h, int m = 0)
{
    return QTime(h, m);
}

// The communication server: writes its answer into the console's row.
struct Server {
    // A separate connection, so that the answers come from another database client than the
    // panel's.
    std::unique_ptr<TZConnection> c = M4TestDB::newConnection();
    void answer(int code, const QString &text, const QString &time = QStringLiteral("2024-05-06 07:08:09"))
    {
        // Only the text is escaped, because it is the one value placed inside quotes; the code and
        // the ConnectionID are numbers. The default time is the one that
        // versionAnswerIsLoggedByTheTimer formats into its expected log line.
        TOMXDirQuery q(c.get());
        q.SQL = QStringLiteral("UPDATE systemcall SET ResponseID=%1, ResponseParams='%2', ResponseTime='%3' "
                               "WHERE ConnectionID=%4")
                    .arg(code)
                    .arg(EscapeSQL(text), time)
                    .arg(kConnection);
        q.ExecSQL();
    }
};

// Shows the control form for connection kConnection and user kUser, with focusedCar 0 meaning no
// vehicle focused. When the constructor returns, the version request is already in the row. Cases
// stop the timer and call tick, which emits timeout directly, so they can step through polls one
// at a time.
struct Panel {
    // Declared before frm, so it is built first and destroyed after the form.
    TConsoleContext context{M4TestDB::conn()};
    TfrmControl frm;
    QTimer *timer = nullptr;
    explicit Panel(int focusedCar = 0)
    {
        context.setConnectionID(kConnection);
        context.user().UserID = kUser;
        frm.setContext(context);
        frm.setFocusedCar(focusedCar);
        frm.show();
        timer = frm.findChild<QTimer *>(QStringLiteral("tmControl"));
    }
    // A missing control ends the run through qFatal and names the control, instead of failing
    // later on a null pointer.
    template <class T> T *get(const QString &name)
    {
        T *w = frm.findChild<T *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QComboBox *mode(int day) { return get<QComboBox>(QStringLiteral("cbDay%1").arg(day)); }
    QTimeEdit *time(const QString &name) { return get<QTimeEdit>(name); }
    // The log pane's lines, without empty ones, so a trailing newline adds no entry.
    QStringList log() { return get<QPlainTextEdit>(QStringLiteral("mLog"))->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // One poll, as the timer runs it.
    void tick() { QMetaObject::invokeMethod(timer, "timeout"); }
    void click(const char *button) { get<QPushButton>(QString::fromLatin1(button))->click(); }
};
} // namespace

// All cases share one connection and one scripted prompt; init rebuilds the database state before
// each case.
class TestControl : public QObject {
    Q_OBJECT
private slots:
    // Opens the shared connection once, before the first case.
    void initTestCase() { M4TestDB::conn(); }
    // Registers the channel row before any panel opens, because the panel writes its requests into
    // it. The three car names let the cases check ordering by name. A fresh prompt drops the
    // answers and records left by the previous case.
    void init()
    {
        M4TestDB::reset();
        RegisterCallChannel(kConnection, M4TestDB::conn());
        M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (11, 'Zagreb 1'), (12, 'Bjelovar'), "
                                      "(13, 'Čakovec')"));
        prompt = TScriptedPrompt();
        SetPrompt(&prompt);
    }
    void cleanup() { SetPrompt(nullptr); }

    void opensAskingForTheVersion();
    void versionAnswerIsLoggedByTheTimer();
    void pendingAndIdlePolls();
    void scheduleAnswerFillsTheControls_data();
    void scheduleAnswerFillsTheControls();
    void resetClearsOnlyTheAnswerRead();
    void pollErrorsGoToTheLogOnce();
    void logKeepsBoundedLines();
    void operations_data();
    void operations();
    void requestErrorIsShown();
    void modeAndWindowRules();
    void oneVehicleNeedsAVehicle();
    void pollingResumesAfterMinimise();
    void unreadableVehiclesAreLogged();

private:
    // A member so it outlives each case's panel; cleanup clears the global pointer to it.
    TScriptedPrompt prompt;
};

// On opening, the panel must queue operation 32 (get version) with empty parameters and mark it
// pending, then poll every 2500 ms on the schedule tab. Vehicles are listed by name, Bjelovar then
// Čakovec then Zagreb 1, so index 2 holds car 11. Every day starts in mode 0 with its time
// disabled, and reject must stop the timer. Without a focused car, the first vehicle by name (12)
// is selected.
void TestControl::opensAskingForTheVersion()
{
    Panel p(12);
    QCOMPARE(channel(QStringLiteral("OperationID, OperationParams, UserID, ResponseID")),
             QStringLiteral("32||1000001|65535"));
    QVERIFY(p.timer->isActive());
    QCOMPARE(p.timer->interval(), 2500);
    QCOMPARE(p.get<QTabWidget>(QStringLiteral("pcControl"))->currentWidget()->objectName(), QStringLiteral("tsSchedule"));
    auto *vehicles = p.get<QComboBox>(QStringLiteral("cbVehicles"));
    QCOMPARE(vehicles->count(), 3);
    QCOMPARE(vehicles->itemText(0), QStringLiteral("Bjelovar"));
    QCOMPARE(vehicles->itemData(2).toInt(), 11);
    QCOMPARE(vehicles->currentData().toInt(), 12);     // the vehicle focused in the list
    for (int day = 1; day <= 7; ++day) {
        QCOMPARE(p.mode(day)->currentData().toInt(), 0);
        QVERIFY(!p.time(QStringLiteral("edtTime%1").arg(day))->isEnabled());
    }
    QCOMPARE(p.mode(3)->accessibleName(), QStringLiteral("Wendesday"));
    p.frm.reject();
    QVERIFY(!p.timer->isActive());

    Panel first;
    QCOMPARE(first.get<QComboBox>(QStringLiteral("cbVehicles"))->currentData().toInt(), 12);   // the first by name
}

// The 10 ms interval lets QTRY_VERIFY see the timer's poll quickly. The server's 32 answer is
// logged as "• [time] text spreman" and the row is reset to "0|"; the line appears only once,
// because later polls find the row idle.
void TestControl::versionAnswerIsLoggedByTheTimer()
{
    Panel p;
    Server server;
    server.answer(32, QStringLiteral("Pelorin 4.1"));
    p.timer->setInterval(10);
    const QString line = QStringLiteral("\u2022 [") + LongTimeText(TDateTime::fromParts(2024, 5, 6, 7, 8, 9)) +
                         QStringLiteral("] Pelorin 4.1 spreman");
    QTRY_VERIFY(p.log().contains(line));
    QCOMPARE(channel(QStringLiteral("ResponseID, ResponseParams")), QStringLiteral("0|"));
    QCOMPARE(p.log().count(line), 1);
    QVERIFY(prompt.shown.isEmpty());
}

// The row stays pending after the version request, so each of the two ticks logs a pending line,
// and nothing else is logged. After the server writes code 0, a tick adds nothing.
void TestControl::pendingAndIdlePolls()
{
    Panel p;
    p.timer->stop();
    p.tick();
    p.tick();
    QCOMPARE(p.log().size(), 2);
    QVERIFY(p.log().at(1).endsWith(QStringLiteral("] Procesiram...")));
    Server server;
    server.answer(0, QString());
    p.tick();
    QCOMPARE(p.log().size(), 2);                        // idle: nothing
}

// An answer holds three numbers for each of days 1 to 7 (mode, day time, night time in seconds),
// then the day window's start and end. In the first row, Monday is mode 1 at 32400 (09:00) and
// 75600 (21:00), and the window runs from 21600 (06:00) to 64800 (18:00), so the night window runs
// from 64800 back to 21600. In "bounded tokens", mode 7, "x", 100000 and -1 all become 0 while 60
// is kept, and tokens that are not there read as 0.
void TestControl::scheduleAnswerFillsTheControls_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<int>>("modes");              // days 1..7
    QTest::addColumn<QList<int>>("times");              // day and night seconds of days 1 and 2
    QTest::addColumn<QList<int>>("window");             // from, till, night from, night till
    const QString rest = QStringLiteral("0 0 0 ").repeated(5);
    QTest::newRow("Monday every, window 06-18")
        << QStringLiteral("1 32400 75600 0 0 0 ") + rest + QStringLiteral("21600 64800 ") << QList<int>{1, 0, 0, 0, 0, 0, 0}
        << QList<int>{32400, 75600, 0, 0} << QList<int>{21600, 64800, 64800, 21600};
    QTest::newRow("once keeps no night time")
        << QStringLiteral("2 28800 75600 1 3600 7200 ") + rest + QStringLiteral("0 86399 ") << QList<int>{2, 1, 0, 0, 0, 0, 0}
        << QList<int>{28800, 0, 3600, 7200} << QList<int>{0, 86399, 86399, 0};
    QTest::newRow("bounded tokens") << QStringLiteral("7 x 100000 1 -1 60") << QList<int>{0, 1, 0, 0, 0, 0, 0}
                                    << QList<int>{0, 0, 0, 60} << QList<int>{0, 0, 0, 0};
    QTest::newRow("empty answer") << QString() << QList<int>{0, 0, 0, 0, 0, 0, 0} << QList<int>{0, 0, 0, 0}
                                  << QList<int>{0, 0, 0, 0};
}

// Earlier edits are made first, so the answer must overwrite every control. The window end is
// raised before the start because the start is held at or below the end, as modeAndWindowRules
// shows; the start's check confirms that 20:00 was kept. Monday's night time is enabled only in
// mode 1.
void TestControl::scheduleAnswerFillsTheControls()
{
    QFETCH(QString, answer);
    QFETCH(QList<int>, modes);
    QFETCH(QList<int>, times);
    QFETCH(QList<int>, window);
    Panel p;
    p.timer->stop();
    // What the administrator had before: an answer replaces all of it.
    p.mode(2)->setCurrentIndex(1);
    p.time(QStringLiteral("edtTimeN2"))->setTime(hm(23));
    p.time(QStringLiteral("edtDayTill"))->setTime(hm(21));
    emit p.time(QStringLiteral("edtDayTill"))->editingFinished();
    p.time(QStringLiteral("edtDayFrom"))->setTime(hm(20));
    emit p.time(QStringLiteral("edtDayFrom"))->editingFinished();
    QCOMPARE(p.time(QStringLiteral("edtDayFrom"))->time(), hm(20));

    Server server;
    server.answer(65, answer);
    p.tick();
    QVERIFY(p.log().last().endsWith(QStringLiteral("] Plan rada preuzet")));
    auto seconds = [&](const QString &name) { return p.time(name)->time().msecsSinceStartOfDay() / 1000; };
    QList<int> gotModes;
    for (int day = 1; day <= 7; ++day)
        gotModes << p.mode(day)->currentData().toInt();
    QCOMPARE(gotModes, modes);
    QCOMPARE((QList<int>{seconds("edtTime1"), seconds("edtTimeN1"), seconds("edtTime2"), seconds("edtTimeN2")}), times);
    QCOMPARE((QList<int>{seconds("edtDayFrom"), seconds("edtDayTill"), seconds("edtNightFrom"), seconds("edtNightTill")}),
             window);
    QCOMPARE(p.time(QStringLiteral("edtTimeN1"))->isEnabled(), modes[0] == 1);
}

// The server writes 65 over its 32 answer before the reset, so ResetResponse for code 32 must
// leave the 65 answer in place. The following poll returns that answer and then resets the row.
void TestControl::resetClearsOnlyTheAnswerRead()
{
    Server server;
    server.answer(32, QStringLiteral("Pelorin"));
    // The server writes its next answer after the console read the first one.
    server.answer(65, QStringLiteral("1 2 3 "));
    ResetResponse(kConnection, 32, M4TestDB::conn());
    QCOMPARE(channel(QStringLiteral("ResponseID, ResponseParams")), QStringLiteral("65|1 2 3 "));
    const TCallResponse r = PollResponse(kConnection, M4TestDB::conn());
    QCOMPARE(r.Code, 65);
    QCOMPARE(r.Text, QStringLiteral("1 2 3 "));
    QCOMPARE(channel(QStringLiteral("ResponseID, ResponseParams")), QStringLiteral("0|"));
}

// While the table is unreadable, each of the four ticks logs pending, but the error naming
// systemcall is logged once. The server answers before the trigger exists, so its own update
// succeeds and only the panel's reset is refused. That refusal is also logged once, and no prompt
// is shown.
void TestControl::pollErrorsGoToTheLogOnce()
{
    Panel p;
    p.timer->stop();
    {
        // The row cannot be read: pending on every poll, the error said once.
        TTableAway away(QStringLiteral("systemcall"));
        for (int i = 0; i < 4; ++i)
            p.tick();
        const QStringList lines = p.log();
        QCOMPARE(lines.filter(QStringLiteral("systemcall")).size(), 1);
        QCOMPARE(lines.filter(QStringLiteral("Procesiram...")).size(), 4);
    }
    // The answer is read but the row cannot be reset.
    Server server;
    server.answer(32, QStringLiteral("Pelorin"));
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER noreset BEFORE UPDATE ON systemcall FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='reset refused'"));
    auto drop = qScopeGuard([] { M4TestDB::exec(QStringLiteral("DROP TRIGGER noreset")); });
    for (int i = 0; i < 3; ++i)
        p.tick();
    QCOMPARE(p.log().filter(QStringLiteral("reset refused")).size(), 1);
    QVERIFY(prompt.shown.isEmpty());
}

// With a 0 ms interval the timer fires on each pass of the event loop; the wait runs until 50 more
// timeouts than the limit have occurred, or 60 s pass. The log must hold exactly LogLineLimit
// lines, and its first line is still a pending line, which shows the oldest lines are dropped.
void TestControl::logKeepsBoundedLines()
{
    Panel p;
    int ticks = 0;
    connect(p.timer, &QTimer::timeout, this, [&] { ++ticks; });
    p.timer->setInterval(0);
    QVERIFY(QTest::qWaitFor([&] { return ticks > TfrmControl::LogLineLimit + 50; }, 60000));
    p.timer->stop();
    const QStringList lines = p.log();
    QCOMPARE(lines.size(), TfrmControl::LogLineLimit);
    QVERIFY(lines.first().endsWith(QStringLiteral("Procesiram...")));
}

void TestControl::operations_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("expected");       // OperationID|OperationParams
    const QString plan = QStringLiteral("1 28800 75600 ") + QStringLiteral("0 ").repeated(18) + QStringLiteral("21600 64800 ");
    const QString change = QStringLiteral("Promjena postavki plana rada. Nastaviti?");
    const QString start = QStringLiteral("Pokretanje plana rada. Nastaviti?");
    QTest::newRow("set schedule") << "btnSetSchInterval" << true << change << "64|" + plan;
    QTest::newRow("set schedule, no") << "btnSetSchInterval" << false << change << "32|";
    QTest::newRow("start now") << "btnSchNow" << true << start << "66|";
    QTest::newRow("start now, no") << "btnSchNow" << false << start << "32|";
    QTest::newRow("schedule status") << "btnGetSchStatus" << true << "" << "65|";
    QTest::newRow("one vehicle") << "btnStartForOne" << true << start << "67|13";
    QTest::newRow("one vehicle, no") << "btnStartForOne" << false << start << "32|";
    QTest::newRow("line status") << "cxButton1" << true << "" << "33|5";
    QTest::newRow("read status") << "cxButton2" << true << "" << "34|5";
}

// The form is set to the values that the plan string in operations_data encodes, raising the
// window end before the start. One scripted confirmation answer is given; the prompt must show
// exactly the expected question, or nothing when none is expected.
void TestControl::operations()
{
    QFETCH(QString, button);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(QString, expected);
    Panel p(13);
    p.timer->stop();
    // Monday every at 08:00 and 21:00, day window 06:00 to 18:00; line 5.
    p.mode(1)->setCurrentIndex(p.mode(1)->findData(1));
    p.time(QStringLiteral("edtTime1"))->setTime(hm(8));
    p.time(QStringLiteral("edtTimeN1"))->setTime(hm(21));
    p.time(QStringLiteral("edtDayTill"))->setTime(hm(18));
    emit p.time(QStringLiteral("edtDayTill"))->editingFinished();
    p.time(QStringLiteral("edtDayFrom"))->setTime(hm(6));
    emit p.time(QStringLiteral("edtDayFrom"))->editingFinished();
    p.get<QSpinBox>(QStringLiteral("edtLine"))->setValue(5);
    prompt.confirmAnswers = {yes};
    p.click(qPrintable(button));
    QCOMPARE(channel(QStringLiteral("OperationID, OperationParams")), expected);
    QCOMPARE(prompt.texts(), question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(channel(QStringLiteral("UserID")), QString::number(kUser));
}

// Unlike poll failures, a failed request is shown as one Error prompt whose text names the table.
void TestControl::requestErrorIsShown()
{
    Panel p;
    p.timer->stop();
    TTableAway away(QStringLiteral("systemcall"));
    p.click("cxButton1");
    QCOMPARE(prompt.shown.size(), 1);
    QCOMPARE(prompt.shown[0].icon, int(IPrompt::Error));
    QVERIFY(prompt.shown[0].text.contains(QStringLiteral("systemcall")));
}

// Mode 1 enables both times. Mode 2 keeps the day time but clears and disables the night time, and
// mode 0 clears and disables the day time. The night window mirrors the day window: its start
// follows the day end (22:00) and its end follows the day start. A start of 23:00 is held at the
// end of 22:00, and an end of 06:00 is raised to the start of 07:30.
void TestControl::modeAndWindowRules()
{
    Panel p;
    p.timer->stop();
    QComboBox *day3 = p.mode(3);
    QTimeEdit *time3 = p.time(QStringLiteral("edtTime3"));
    QTimeEdit *night3 = p.time(QStringLiteral("edtTimeN3"));
    day3->setCurrentIndex(day3->findData(1));
    QVERIFY(time3->isEnabled() && night3->isEnabled());
    time3->setTime(hm(9));
    night3->setTime(hm(21));
    day3->setCurrentIndex(day3->findData(2));
    QVERIFY(time3->isEnabled() && !night3->isEnabled());
    QCOMPARE(time3->time(), hm(9));
    QCOMPARE(night3->time(), hm(0));
    day3->setCurrentIndex(day3->findData(0));
    QVERIFY(!time3->isEnabled());
    QCOMPARE(time3->time(), hm(0));

    QTimeEdit *from = p.time(QStringLiteral("edtDayFrom"));
    QTimeEdit *till = p.time(QStringLiteral("edtDayTill"));
    till->setTime(hm(22));
    emit till->editingFinished();
    QCOMPARE(p.time(QStringLiteral("edtNightFrom"))->time(), hm(22));
    from->setTime(hm(23));
    emit from->editingFinished();
    QCOMPARE(from->time(), hm(22));
    QCOMPARE(p.time(QStringLiteral("edtNightTill"))->time(), hm(22));
    from->setTime(hm(7, 30));
    emit from->editingFinished();
    till->setTime(hm(6));
    emit till->editingFinished();
    QCOMPARE(till->time(), hm(7, 30));
    QVERIFY(p.time(QStringLiteral("edtNightFrom"))->isReadOnly());
}

// With no vehicles, the one-vehicle button must neither prompt nor send anything, so the row still
// holds the version request.
void TestControl::oneVehicleNeedsAVehicle()
{
    M4TestDB::exec(QStringLiteral("DELETE FROM cars"));
    Panel p;
    p.timer->stop();
    QCOMPARE(p.get<QComboBox>(QStringLiteral("cbVehicles"))->count(), 0);
    p.click("btnStartForOne");
    QVERIFY(prompt.shown.isEmpty());
    QCOMPARE(channel(QStringLiteral("OperationID")), QStringLiteral("32"));
}

// Waits for the window to be exposed so that minimising and restoring change its state. Each
// minimise must stop the timer and each restore must start it again, twice over. After that, a
// single answer is still logged exactly once.
void TestControl::pollingResumesAfterMinimise()
{
    Panel p;
    QVERIFY(QTest::qWaitForWindowExposed(&p.frm));
    for (int round = 0; round < 2; ++round) {
        p.frm.showMinimized();
        QTRY_VERIFY(!p.timer->isActive());
        p.frm.showNormal();
        QTRY_VERIFY(p.timer->isActive());
    }
    // Restoring asks nothing again: the version request stays the only operation.
    QCOMPARE(channel(QStringLiteral("OperationID")), QStringLiteral("32"));
    Server server;
    server.answer(32, QStringLiteral("Pelorin 4.1"));
    p.timer->setInterval(10);
    QTRY_VERIFY(p.log().filter(QStringLiteral("Pelorin 4.1 spreman")).size() == 1);
}

// The cars table is made unreadable before the panel opens, so loading the vehicles fails. The
// list stays empty, and the failure is logged once with the database message rather than shown as
// a prompt.
void TestControl::unreadableVehiclesAreLogged()
{
    TTableAway away(QStringLiteral("cars"));
    Panel p;
    p.timer->stop();
    QCOMPARE(p.get<QComboBox>(QStringLiteral("cbVehicles"))->count(), 0);
    const QStringList failed = p.log().filter(QStringLiteral("Vozila nisu pročitana: "));
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed[0].contains(QStringLiteral("cars")));
    QVERIFY(prompt.shown.isEmpty());
}

QTEST_MAIN(TestControl)
#include "tst_control.moc"
