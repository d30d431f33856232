// The two bottom panels: timers that follow the panel height, the grids' rows, footers
// and colours, the pop-up menu's enabling and its two actions.
#include "db/omxcDirQuery.h"
#include "login/omxcLogin.h"
#include "m4testdb.h"
#include "platform/prompt.h"
#include "serverlink/vsk45MonitorPanels.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

// Runs the two monitor panels in a real window. Each panel sits under a filler widget in its own
// vertical splitter and starts collapsed to zero height.
class TestMonitorPanels : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void timersFollowPanelHeight_data();
    void timersFollowPanelHeight();
    void openPanelOnlyWhenCollapsed();
    void connectionStatusGrid();
    void popupEnabling();
    void forceToClose();
    void deleteInvalid();
    void userStatusGrid();
    void anotherMenuFollowsTheFocus();
    void screenshot();

private:
    int recordOfThread(int thread, int car) const;
    // A single prompt object is installed once in initTestCase, and init resets it in place.
    // confirmAnswers scripts the answers to confirmations, and shown/lastText record what was
    // asked.
    TScriptedPrompt m_prompt;
    QWidget *m_window = nullptr;
    QSplitter *m_carsSplit = nullptr;
    QSplitter *m_usersSplit = nullptr;
    TCommunicationMonitor *m_monitor = nullptr;
};

// SetPrompt takes the member's address, which stays the same for the whole run, so init can reset
// the prompt by assignment without installing it again.
void TestMonitorPanels::initTestCase()
{
    M4TestDB::conn();
    SetPrompt(&m_prompt);
}

void TestMonitorPanels::init()
{
    M4TestDB::reset();
    // Assigning a fresh prompt clears earlier answers and the list of shown texts while keeping
    // the installed address.
    m_prompt = TScriptedPrompt();
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (5, 'ana')");
    M4TestDB::exec("INSERT INTO cars (CarID, CarName) VALUES (100, 'Dubrovnik 1'), (101, 'Split 2')");
    // Start times are relative to the server's now(), so durations are known to within the run
    // time. Thread 5 is 65 seconds old. In display order, 6/101 is newest, then 5/0, then 7/101,
    // then 6/100.
    M4TestDB::exec("INSERT INTO systemgprs (ThreadID, CarID, UserID, CarStatus, ThreadFrom, Downloaded, Uploaded, "
                   "ThreadIP, ThreadPort, ForceToClose) VALUES "
                   "(5, 0, 0, 20, now() - INTERVAL 65 SECOND, 1536, 2048, '10.0.0.5', '4001', 'Y'), "
                   "(6, 100, 5, 1, now() - INTERVAL 2 HOUR, 10240, 512, '10.0.0.6', '4002', 'N'), "
                   "(7, 101, 0, 3, now() - INTERVAL 30 MINUTE, 0, 0, '10.0.0.7', '4003', 'N'), "
                   "(6, 101, 0, 4, now() - INTERVAL 5 SECOND, 0, 0, '10.0.0.8', '4004', 'N')");

    // Adding a panel to a splitter makes it a child of the window, so the panels are destroyed
    // together with the window.
    m_window = new QWidget;
    auto *layout = new QHBoxLayout(m_window);
    m_carsSplit = new QSplitter(Qt::Vertical);
    m_usersSplit = new QSplitter(Qt::Vertical);
    layout->addWidget(m_carsSplit);
    layout->addWidget(m_usersSplit);
    m_monitor = new TCommunicationMonitor;
    m_monitor->setConnection(M4TestDB::conn());
    m_monitor->setConnectionID(GetConnectionID(M4TestDB::conn()));
    m_carsSplit->addWidget(new QWidget);
    m_carsSplit->addWidget(m_monitor->connectStatusPanel());
    m_usersSplit->addWidget(new QWidget);
    m_usersSplit->addWidget(m_monitor->userLogPanel());
    m_window->resize(1200, 500);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The splitters are collapsed only once the window is exposed and laid out. Sizes of {500, 0}
    // give the panel zero height, which is the collapsed starting state the tests expect.
    m_carsSplit->setSizes({500, 0});
    m_usersSplit->setSizes({500, 0});
    QApplication::processEvents();
}

// The window is deleted first, taking the panels with it. The monitor has no parent and is deleted
// separately.
void TestMonitorPanels::cleanup()
{
    delete m_window;
    delete m_monitor;
    m_window = nullptr;
    m_monitor = nullptr;
}

// Returns a model record index, not a display row, because the grid sorts its rows. Returns -1
// once the thread is gone.
int TestMonitorPanels::recordOfThread(int thread, int car) const
{
    const TGridModel *m = m_monitor->eventView()->model();
    // Both thread and car are compared because thread 6 appears twice.
    for (int r = 0; r < m->recordCount(); ++r)
        if (m->value(r, TCommunicationMonitor::evThreadID).toInt() == thread && m->value(r, TCommunicationMonitor::evCarID).toInt() == car)
            return r;
    return -1;
}

void TestMonitorPanels::timersFollowPanelHeight_data()
{
    QTest::addColumn<bool>("users");
    QTest::newRow("connection status") << false;
    QTest::newRow("logged users") << true;
}

// The same scenario runs for each panel. The test checks that the timer follows the panel's
// height, not a separate switch.
void TestMonitorPanels::timersFollowPanelHeight()
{
    QFETCH(bool, users);
    QSplitter *split = users ? m_usersSplit : m_carsSplit;
    TMonitorPanel *panel = users ? m_monitor->userLogPanel() : m_monitor->connectStatusPanel();
    QTimer *timer = users ? m_monitor->userLogPanel()->timer() : m_monitor->connectStatusPanel()->timer();
    TGridModel *model = panel->grid()->model();
    QSignalSpy refreshed(m_monitor, users ? &TCommunicationMonitor::userRefreshFinished
                                          : &TCommunicationMonitor::statusRefreshFinished);
    // A 40 ms interval makes the first tick arrive quickly enough for the wait below.
    users ? m_monitor->setUserInterval(40) : m_monitor->setStatusInterval(40);

    QVERIFY(!timer->isActive());                    // collapsed at start
    QVERIFY(panel->open());
    QApplication::processEvents();
    QVERIFY(panel->height() > 0);
    QVERIFY(timer->isActive());
    QCOMPARE(model->recordCount(), 0);              // the first refresh comes with the first tick
    // The rows arrive with the first timer tick, not when the panel opens.
    QVERIFY(refreshed.wait(5000));
    QVERIFY(model->recordCount() > 0);
    const int rows = model->recordCount();

    split->setSizes({500, 0});                       // collapsed with the splitter
    QApplication::processEvents();
    QVERIFY(!timer->isActive());
    M4TestDB::exec("DELETE FROM systemgprs");
    refreshed.clear();
    // With the timer stopped, 200 ms (five 40 ms intervals) pass without any refresh. So the
    // emptied table is never read, and the grid keeps the rows it had.
    QVERIFY(!refreshed.wait(200));
    QCOMPARE(model->recordCount(), rows);            // keeps its last rows
}

void TestMonitorPanels::openPanelOnlyWhenCollapsed()
{
    // The menu command opens a collapsed panel to a usable height of at least 100 pixels.
    m_monitor->acGPRSStatusExecute();
    QApplication::processEvents();
    const QList<int> open = m_carsSplit->sizes();
    QVERIFY(open.at(1) >= 100);
    // A second open() on a panel that is already open returns false and leaves the splitter sizes
    // as they were. The other splitter stays collapsed.
    QVERIFY(!m_monitor->connectStatusPanel()->open());
    QCOMPARE(m_carsSplit->sizes(), open);
    QCOMPARE(m_usersSplit->sizes().value(1), 0);
    // A panel outside any splitter has nothing to open.
    TMonitorPanel loose(QStringLiteral("loose"));
    // A panel with no splitter around it cannot be opened, and open() reports false.
    QVERIFY(!loose.open());

    // A splitter that is not shown (its tab in the background): the panel counts as
    // open at once, its timer runs, and it takes its height when the splitter is shown.
    m_usersSplit->hide();
    // With its splitter hidden, the panel counts as open and its timer starts at once. The height
    // is applied later, when the splitter is shown, which QTRY_VERIFY waits for.
    m_monitor->acUserStatusExecute();
    QVERIFY(m_monitor->userLogPanel()->isOpen());
    QVERIFY(m_monitor->userLogPanel()->timer()->isActive());
    m_usersSplit->show();
    QTRY_VERIFY(m_usersSplit->sizes().value(1) >= 100);
    QVERIFY(m_monitor->userLogPanel()->timer()->isActive());
}

void TestMonitorPanels::connectionStatusGrid()
{
    QSignalSpy started(m_monitor, &TCommunicationMonitor::statusRefreshStarted);
    // The refresh runs synchronously: the signal has fired and the model holds all four rows
    // before the call returns.
    m_monitor->acRefreshStatusExecute();
    QCOMPARE(started.size(), 1);
    TGridView *g = m_monitor->eventView();
    const TGridModel *m = g->model();
    QCOMPARE(m->recordCount(), 4);
    // Newest first.
    QList<int> threads;
    for (int row = 0; row < g->displayRowCount(); ++row)
        threads << m->value(m->recordOf(g->indexAtDisplayRow(row)), TCommunicationMonitor::evThreadID).toInt();
    // Sorted newest start first: 6/101 (5 s), 5/0 (65 s), 7/101 (30 min), 6/100 (2 h), giving
    // threads 6, 5, 7, 6.
    QCOMPARE(threads, QList<int>({6, 5, 7, 6}));

    const int r = recordOfThread(5, 0);
    QCOMPARE(m->displayText(r, TCommunicationMonitor::evCar), QStringLiteral("Not logged"));
    QCOMPARE(m->displayText(r, TCommunicationMonitor::evUser), QStringLiteral("daemon"));
    QCOMPARE(m->displayText(r, TCommunicationMonitor::evIP), QStringLiteral("10.0.0.5 [Disconnecting]"));
    // The display text is checked only at its start and its " kb" end, because the number's
    // formatting may vary. The exact value 1.5 (1536 / 1024) is checked on the stored value.
    QVERIFY(m->displayText(r, TCommunicationMonitor::evDownloaded).startsWith(QStringLiteral("1")));
    QCOMPARE(m->value(r, TCommunicationMonitor::evDownloaded).toDouble(), 1.5);
    QVERIFY(m->displayText(r, TCommunicationMonitor::evDownloaded).endsWith(QStringLiteral(" kb")));
    // The duration is stored as a TDateTime serial. It must be at least the fixture's 65 seconds
    // and is allowed up to 60 more seconds for the time between init and this check.
    const qint64 duration = TDateTime(m->value(r, TCommunicationMonitor::evDuration).toDouble()).totalSeconds();
    QVERIFY2(duration >= 65 && duration < 65 + 60, qPrintable(QString::number(duration)));
    QCOMPARE(m->displayText(recordOfThread(6, 100), TCommunicationMonitor::evUser), QStringLiteral("ana"));
    QCOMPARE(m->displayText(recordOfThread(6, 100), TCommunicationMonitor::evCar), QStringLiteral("Dubrovnik 1"));

    // Footer: the row count and the kilobyte sums.
    QCOMPARE(m->footerTextForColumn(TCommunicationMonitor::evThreadID), QStringLiteral("4"));
    // Column 1 sums the downloads, (1536 + 10240) / 1024 = 11.5. Column 2 sums the uploads, (2048
    // + 512) / 1024 = 2.5.
    QCOMPARE(m->footerSummaryValue(1).toDouble(), 11.5);
    QCOMPARE(m->footerSummaryValue(2).toDouble(), 2.5);
}

// Checks that both grids share one pop-up menu and that its two actions are enabled only when the
// connection-status grid has a focused row.
void TestMonitorPanels::popupEnabling()
{
    m_monitor->acRefreshStatusExecute();
    m_monitor->acRefreshUserStatusExecute();
    m_monitor->eventView()->setFocusedRowIndex(-1);
    // The user grid has a focused row here, but that must not enable the actions.
    m_monitor->userLogView()->setFocusedRowIndex(0);
    // Over either grid, the items follow the connection-status grid's focus.
    QMenu *menu = m_monitor->eventView()->contextMenu();
    QVERIFY(menu);
    QCOMPARE(m_monitor->userLogView()->contextMenu(), menu);
    // The menu's layout is the force action, then a separator, then the delete action.
    QAction *force = menu->actions().value(0);
    QAction *remove = menu->actions().value(2);
    QCOMPARE(force->objectName(), QStringLiteral("acForceToClose"));
    QCOMPARE(remove->objectName(), QStringLiteral("acDeleteInvalid"));
    // Both actions are first switched on by hand, so the test proves that showing the menu itself
    // switches them off.
    for (TGridView *g : {m_monitor->eventView(), m_monitor->userLogView()}) {
        force->setEnabled(true);
        remove->setEnabled(true);
        emit g->contextMenuAboutToShow();
        QVERIFY(!force->isEnabled());
        QVERIFY(!remove->isEnabled());
    }
    // Once the status grid has a focused row, showing the menu from either grid enables both
    // actions.
    m_monitor->eventView()->setFocusedRowIndex(1);
    for (TGridView *g : {m_monitor->eventView(), m_monitor->userLogView()}) {
        emit g->contextMenuAboutToShow();
        QVERIFY(force->isEnabled());
        QVERIFY(remove->isEnabled());
    }
    QCOMPARE(menu->actions().size(), 3);
    QVERIFY(menu->actions().at(1)->isSeparator());
}

void TestMonitorPanels::forceToClose()
{
    m_monitor->acRefreshStatusExecute();
    TGridView *g = m_monitor->eventView();
    // The record index is used because the display order differs from the model order.
    g->setFocusedRecordIndex(recordOfThread(6, 100));
    QAction *force = g->contextMenu()->actions().value(0);
    // The answer is no, so the prompt shows the question, naming the car as the grid shows it, and
    // the database keeps 'N'.
    m_prompt.confirmAnswers = {false};
    force->trigger();
    QCOMPARE(m_prompt.lastText(), QStringLiteral("Slanje zahtjeva za odspajanje niti 6 vozila Dubrovnik 1. Nastaviti?"));
    QCOMPARE(M4TestDB::value("SELECT ForceToClose FROM systemgprs WHERE ThreadID=6 AND CarID=100"), QStringLiteral("N"));

    m_prompt.confirmAnswers = {true};
    QSignalSpy refreshed(m_monitor, &TCommunicationMonitor::statusRefreshFinished);
    force->trigger();
    // A confirmed request writes 'Y' and refreshes the grid synchronously, once. Only 6/100
    // changes.
    QCOMPARE(refreshed.size(), 1);
    QCOMPARE(M4TestDB::value("SELECT GROUP_CONCAT(CONCAT(ThreadID, '/', CarID, '=', ForceToClose) ORDER BY ThreadID, CarID) "
                             "FROM systemgprs"), QStringLiteral("5/0=Y,6/100=Y,6/101=N,7/101=N"));
    QCOMPARE(g->model()->displayText(recordOfThread(6, 100), TCommunicationMonitor::evIP), QStringLiteral("10.0.0.6 [Disconnecting]"));
}

void TestMonitorPanels::deleteInvalid()
{
    // The main window's own actions can be used instead of the monitor's.
    QAction force(QStringLiteral("Force to disconnect")), remove(QStringLiteral("Delete inactive thread"));
    QAction refreshStatus, refreshUsers;
    // setActions puts the given QActions in place of the monitor's own. Triggering them then runs
    // the monitor's handlers and updates the monitor's menu.
    m_monitor->setActions(&force, &remove, &refreshStatus, &refreshUsers);
    m_monitor->acRefreshStatusExecute();
    m_monitor->eventView()->setFocusedRecordIndex(recordOfThread(5, 0));
    m_prompt.confirmAnswers = {true};
    // The confirmed delete removes every systemgprs row for thread 5 and refreshes the grid, which
    // drops from four records to three.
    remove.trigger();
    QCOMPARE(m_prompt.lastText(), QStringLiteral("Brisanje ne aktivne niti 5 vozila Not logged?. Nastaviti"));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM systemgprs WHERE ThreadID=5"), QStringLiteral("0"));
    QCOMPARE(m_monitor->eventView()->model()->recordCount(), 3);
    QCOMPARE(recordOfThread(5, 0), -1);
    // Nothing focused: nothing asked.
    m_monitor->eventView()->setFocusedRowIndex(-1);
    const int asked = m_prompt.shown.size();
    // With no focused row, neither action shows a prompt, so the count of shown texts stays the
    // same.
    remove.trigger();
    force.trigger();
    QCOMPARE(m_prompt.shown.size(), asked);
    // The replacement action now leads the monitor's own pop-up menu.
    QCOMPARE(m_monitor->eventView()->contextMenu()->actions().first(), &force);
    // The refresh actions run the monitor's refreshes.
    QSignalSpy statusRefreshed(m_monitor, &TCommunicationMonitor::statusRefreshFinished);
    QSignalSpy usersRefreshed(m_monitor, &TCommunicationMonitor::userRefreshFinished);
    // Both refreshes finish within trigger(), so each signal count is 1 right afterwards.
    refreshStatus.trigger();
    refreshUsers.trigger();
    QCOMPARE(statusRefreshed.size(), 1);
    QCOMPARE(usersRefreshed.size(), 1);
}

void TestMonitorPanels::userStatusGrid()
{
    const int own = GetConnectionID(M4TestDB::conn());
    // This second connection has no systemcall row, so it must show as "daemon" with no last
    // command.
    auto other = M4TestDB::newConnection();
    const int otherID = GetConnectionID(other.get());
    M4TestDB::exec(QStringLiteral("INSERT INTO systemcall (ConnectionID, UserID, OperationTime, OperationID) VALUES "
                                  "(%1, 5, '2024-05-01 10:20:30', 33)").arg(own));
    QSignalSpy started(m_monitor, &TCommunicationMonitor::userRefreshStarted);
    m_monitor->acRefreshUserStatusExecute();
    QCOMPARE(started.size(), 1);
    TGridView *g = m_monitor->userLogView();
    const TGridModel *m = g->model();
    int mine = -1, daemon = -1;
    for (int r = 0; r < m->recordCount(); ++r) {
        if (m->value(r, TCommunicationMonitor::ulID).toInt() == own)
            mine = r;
        if (m->value(r, TCommunicationMonitor::ulID).toInt() == otherID)
            daemon = r;
    }
    QVERIFY(mine >= 0);
    QVERIFY(daemon >= 0);
    QCOMPARE(m->displayText(mine, TCommunicationMonitor::ulUser), QStringLiteral("ana"));
    // OperationID 33 is shown as a command name, not as a number.
    QCOMPARE(m->displayText(mine, TCommunicationMonitor::ulLastCommand), QStringLiteral("Get status of line"));
    QCOMPARE(DateTimeToSQL(TDateTime(m->value(mine, TCommunicationMonitor::ulLastCommandTime).toDouble())),
             QStringLiteral("2024-05-01 10:20:30"));
    QCOMPARE(m->displayText(daemon, TCommunicationMonitor::ulUser), QStringLiteral("daemon"));
    // A connection with no operation has a null last-command value, not 0.
    QVERIFY(m->value(daemon, TCommunicationMonitor::ulLastCommand).isNull());
    QCOMPARE(m->footerTextForColumn(TCommunicationMonitor::ulID), QString::number(m->recordCount()));
    // Sorted by ID.
    int previous = -1;
    for (int row = 0; row < g->displayRowCount(); ++row) {
        const int id = m->value(m->recordOf(g->indexAtDisplayRow(row)), TCommunicationMonitor::ulID).toInt();
        QVERIFY(id > previous);
        previous = id;
    }

    // The console's own row on yellow, other local-socket rows on silver.
    TGridCellDraw d;
    // The host column is drawn through the monitor's draw hook with a white background, so any
    // change comes from the hook.
    d.record = mine;
    d.column = TCommunicationMonitor::ulHost;
    d.background = Qt::white;
    m_monitor->cxUserLogViewCustomDrawCell(&d);
    QCOMPARE(d.background, QColor(255, 255, 0));
    QCOMPARE(d.textColor, QColor(Qt::black));
    d.record = daemon;
    d.background = Qt::white;
    m_monitor->cxUserLogViewCustomDrawCell(&d);
    // The daemon's colour depends on how the test connects to the server. Its host reads exactly
    // "localhost" only over a local socket, and then the row is silver. Over TCP the host carries
    // a port and the white background stays.
    QCOMPARE(d.background, m->displayText(daemon, TCommunicationMonitor::ulHost) == QLatin1String("localhost")
                               ? QColor(192, 192, 192) : QColor(Qt::white));
}

void TestMonitorPanels::anotherMenuFollowsTheFocus()
{
    // The main window's pop-up menu with its own actions.
    QMenu menu;
    QAction force(QStringLiteral("Force to disconnect")), remove(QStringLiteral("Delete inactive thread"));
    QAction refreshStatus, refreshUsers;
    menu.addAction(&force);
    menu.addSeparator();
    menu.addAction(&remove);
    // The monitor is given an outside menu and outside actions. Both grids then open that menu,
    // and its own aboutToShow decides the enabling from the status grid's focus.
    m_monitor->setContextMenu(&menu);
    m_monitor->setActions(&force, &remove, &refreshStatus, &refreshUsers);
    QCOMPARE(m_monitor->eventView()->contextMenu(), &menu);
    QCOMPARE(m_monitor->userLogView()->contextMenu(), &menu);

    m_monitor->acRefreshStatusExecute();
    m_monitor->eventView()->setFocusedRowIndex(-1);
    emit menu.aboutToShow();
    QVERIFY(!force.isEnabled());
    QVERIFY(!remove.isEnabled());
    m_monitor->eventView()->setFocusedRowIndex(0);
    emit menu.aboutToShow();
    QVERIFY(force.isEnabled());
    QVERIFY(remove.isEnabled());
    m_prompt.confirmAnswers = {false};
    // One declined prompt shows that the outside force action is wired to the monitor's handler,
    // not just added to the menu.
    force.trigger();
    QCOMPARE(m_prompt.shown.size(), 1);
}

void TestMonitorPanels::screenshot()
{
    // The test runs only when a directory for the images is set in the environment.
    const QString dir = qEnvironmentVariable("M4_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("M4_SCREENSHOT_DIR not set");
    // The extra connection stays open until the grabs, so the user grid has a daemon row next to
    // the console's own row.
    auto other = M4TestDB::newConnection();
    M4TestDB::exec(QStringLiteral("INSERT INTO systemcall (ConnectionID, UserID, OperationTime, OperationID) VALUES "
                                  "(%1, 5, now(), 33)").arg(GetConnectionID(M4TestDB::conn())));
    m_monitor->acGPRSStatusExecute();
    m_monitor->acUserStatusExecute();
    m_monitor->acRefreshStatusExecute();
    m_monitor->acRefreshUserStatusExecute();
    m_monitor->eventView()->setFocusedRowIndex(1);
    // Processing events lets the opened panels lay out and paint before they are grabbed.
    QApplication::processEvents();
    QVERIFY(m_monitor->connectStatusPanel()->grab().save(dir + QStringLiteral("/connectstatus.png")));
    QVERIFY(m_monitor->userLogPanel()->grab().save(dir + QStringLiteral("/userlog.png")));
}

QTEST_MAIN(TestMonitorPanels)
#include "tst_monitorpanels.moc"
