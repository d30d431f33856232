// The main window: start-up order, layout, action table, lists, timers, settings, close.
#include "app/omxcTermination.h"
#include "app/vsk45About.h"
#include "app/vsk45Admin.h"
#include "app/vsk45AdminSetup.h"
#include "app/vsk45Start.h"
#include "console/omxcConsoleContext.h"
#include "login/omxcLogin.h"
#include "login/omxcUser.h"
#include "logs/vsk45CarEvents.h"
#include "m4testdb.h"
#include "platform/gridview.h"
#include "platform/prompt.h"
#include "serverlink/vsk45MonitorPanels.h"
#include "settings/DBSettings.h"
#include "settings/IniFile.h"
#include "drivers/vsk45DriversPanel.h"
#include "drivers/vsk45EditDriver.h"
#include "users/vsk45EditUser.h"
#include "users/vsk45GroupEdit.h"
#include "users/vsk45UserGroups.h"
#include "users/vsk45UsersPanel.h"
#include "vehicles/vsk45CarTypeEdit.h"
#include "vehicles/vsk45CarsPanel.h"
#include "vehicles/vsk45EditCar.h"
#include "vehicles/vsk45CarConfig.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {

// Tests that run a whole TfrmAdmin console against a test database reset before each test and a
// fresh data folder named by MARIVEL4_DATA_DIR. Messages go to a TScriptedPrompt, which records
// each one shown and answers confirmations from confirmAnswers in order. Start-up runs Connect,
// Login and FormInit before show; startConsole does all four, while console() only builds the
// window, so tests of refused steps call them by hand. Modal dialogs are handled by a
// QTimer::singleShot queued before the action is triggered: it runs inside the dialog's event
// loop, acts on the active modal widget and closes it, and then the trigger returns.
QString menuText(const QMenu *menu)
{
    QStringList items;
    // Separators become "|" and items are joined with commas, so a whole menu compares as one
    // string such as "File:Settings,|,Exit" once the caller adds the title.
    for (const QAction *a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return items.join(QLatin1Char(','));
}

QStringList buttonTexts(QWidget *tab)
{
    QStringList texts;
    // Only tool buttons with a default action are counted, in the order findChildren returns them.
    for (const QToolButton *b : tab->findChildren<QToolButton *>())
        if (b->defaultAction())
            texts << b->defaultAction()->text();
    return texts;
}

// A control of the window by its object name, as UI automation finds it.
template <class T>
T *child(const QObject *parent, const char *name)
{
    // A missing name gives a warning naming the object, and the caller gets null to check.
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no %s", name);
    return found;
}

QAction *act(const TfrmAdmin *frm, const char *name)
{
    // Looks up through the window's own action table, not findChild; a missing name is warned
    // about and null is returned.
    QAction *a = frm->action(QLatin1String(name));
    if (!a)
        qWarning("no action %s", name);
    return a;
}

// The record whose value in the named column is value; -1 when none.
int recordWith(const TGridView *grid, const char *column, const QVariant &value)
{
    // A linear scan over model records that compares QVariants, giving the first match. Record
    // indexes are the model's and not tree rows, so group rows are never returned.
    const TGridModel *m = grid->model();
    const int c = m->columnIndex(QLatin1String(column));
    for (int r = 0; r < m->recordCount(); ++r)
        if (m->value(r, c) == value)
            return r;
    return -1;
}

QString cell(const TGridView *grid, int record, const char *column)
{
    // Display text is the formatted value, so admin flags read as "Administrator" or "Ordinary"
    // and driver keys read in hex.
    return grid->model()->displayText(record, grid->model()->columnIndex(QLatin1String(column)));
}

} // namespace

// Each test slot gets a freshly seeded database and a new data folder from init(). Windows built
// through console() keep their context alive in m_contexts until cleanup().
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // The prompt is installed once by address for the whole run; init() reassigns m_prompt in
    // place so the installed pointer stays valid.
    void initTestCase() { SetPrompt(&m_prompt); }
    void cleanupTestCase() { SetPrompt(nullptr); }
    void init();
    void cleanup();

    void formCreateReadsTheDataFolder();
    void layout();
    void actionTable();
    void handlerErrorsAreShown();
    void focusHandlersFollowTheLists();
    void usersGrid();
    void userActions();
    void carActions();
    void driversGrid();
    void vehicleEventsWindow();
    void driverActions();

    void closeWritesLogoutChannelAndLastUser();
    void failedChannelRemovalKeepsTheWindowOpen();
    void terminationClosesLikeExit();
    void terminationEndsDespiteAFailedRemoval();
    void terminationSignalReachesTheWindow();
    void loginRefusals_data();
    void loginRefusals();
    void connectionFailure();
    void failedRegistrationEndsTheStart();
    void lostConnection_data();
    void lostConnection();

    void settingsFileAppliedAtStart();
    void maximisedWindowKeepsRestoredBounds();
    void settingsDialog_data();
    void settingsDialog();
    void timersFollowThePanels();
    void indicators();
    void showInstance();

private:
    // The default argument is the seeded administrator's user ID; extra arguments, as in
    // loginRefusals, carry a password.
    std::unique_ptr<TfrmAdmin> console(const QStringList &args = {QStringLiteral("1000001")});
    std::unique_ptr<TfrmAdmin> startConsole(const QStringList &args = {QStringLiteral("1000001")});
    QString data(const QString &name) const { return m_dir->filePath(name); }

    TScriptedPrompt m_prompt;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The windows hold a reference to their context, so contexts are kept here and cleared in
    // cleanup(), after each test's windows are gone.
    std::vector<std::unique_ptr<TConsoleContext>> m_contexts;
};

void TestMainWindow::init()
{
    // Clears the recorded messages and any unused confirmation answers from the previous test.
    m_prompt = TScriptedPrompt();
    // A new folder per test; assigning the unique_ptr deletes the previous folder and its files.
    m_dir = std::make_unique<QTemporaryDir>();
    // Set before any window is built, because the TfrmAdmin constructor reads its data folder (see
    // formCreateReadsTheDataFolder).
    qputenv("MARIVEL4_DATA_DIR", m_dir->path().toUtf8());
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO usergroups SET UserGroupID=5, UserGroupName='Dispečeri'"));
    // Seed users: 1000001 an administrator in group 0, 1000002 an ordinary user in group 5,
    // 1000003 in group 77, which has no usergroups row, and 1000004 an administrator with a
    // password.
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO users (UserID, UserName, IsAdmin, UserGroupID, UserPassword) VALUES "
        "(1000001, 'Admin', 'Y', 0, ''), (1000002, 'Ivo', 'N', 5, ''), (1000003, 'Bez grupe', 'N', 77, ''), "
        "(1000004, 'Ana', 'Y', 5, Password('tajna'))"));
    M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES "
                                  "(20, 'D', 'Vozači A'), (21, 'C', 'Kamioni')"));
    // A real JPEG for the first driver. The third driver's image column holds text that is not an
    // image and its Button is -1, which driversGrid shows in hex.
    QImage photo(90, 100, QImage::Format_RGB32);
    photo.fill(QColor(40, 120, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 100);
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO drivers (DriverID, DriverName, DriverGroupID, Button, AUXCode, DriverDesc, DriverImage) VALUES "
        "(1000010, 'Marko', 20, 6699, 'A1', 'prvi\\nred', \"%1\"), (1000011, 'Ana', 0, 0, '', '', ''), "
        "(1000012, 'Zvonko', 21, -1, '', '', 'nije slika')")
                       .arg(EscapeSQLBytes(jpeg)));
}

// Undoes what a failed test may have left in the shared database: the renamed systemcall table and
// the two refusing triggers.
void TestMainWindow::cleanup()
{
    m_contexts.clear();
    qunsetenv("MARIVEL4_DATA_DIR");
    // Runs after every test; when systemcall was not renamed the statement fails on the server,
    // and its result is not checked.
    ExecuteSQL(M4TestDB::conn(), QStringLiteral("RENAME TABLE systemcall_away TO systemcall"));
    ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS users_keep"));
    ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS move_keep"));
}

std::unique_ptr<TfrmAdmin> TestMainWindow::console(const QStringList &args)
{
    // The context goes in first so that it outlives the window built on it.
    m_contexts.push_back(std::make_unique<TConsoleContext>());
    auto frm = std::make_unique<TfrmAdmin>(*m_contexts.back());
    // Points the window's own connection at the test database before any step connects.
    M4TestDB::configure(*frm->context().connection(), M4TestDB::databaseName());
    frm->setCommandLine(args);
    return frm;
}

std::unique_ptr<TfrmAdmin> TestMainWindow::startConsole(const QStringList &args)
{
    auto frm = console(args);
    // Stops at the first failing step and returns null, so callers QVERIFY the result; the window
    // is shown only after FormInit succeeds.
    if (!frm->Connect() || !frm->Login() || !frm->FormInit())
        return nullptr;
    frm->show();
    return frm;
}

// The constructor alone reads the data folder: database settings, the ID base and the last user
// come from files there, and the window itself stays hidden behind the splash.
void TestMainWindow::formCreateReadsTheDataFolder()
{
    {
        TIniFile ini(data(QStringLiteral("veskdb.ini")));
        ini.WriteString(QStringLiteral("DB"), QStringLiteral("Host"), QStringLiteral("dbhost"));
        ini.WriteString(QStringLiteral("DB"), QStringLiteral("Database"), QStringLiteral("flota"));
        // DBIndex 3 must give an ID base of 3000000.
        ini.WriteInteger(QStringLiteral("DB"), QStringLiteral("DBIndex"), 3);
        // The last user written here becomes the context's user at construction, before any login.
        QVERIFY(WriteLastUserID(m_dir->path(), 1000002));
    }
    TConsoleContext context;
    TfrmAdmin frm(context);
    QCOMPARE(&frm.context(), &context);
    QCOMPARE(context.dataDir(), m_dir->path());
    QCOMPARE(context.connection()->HostName, QStringLiteral("dbhost"));
    QCOMPARE(context.connection()->Database, QStringLiteral("flota"));
    QCOMPARE(context.idBase(), 3000000);
    QCOMPARE(context.user().UserID, 1000002);
    QVERIFY(!frm.isVisible());
    auto *splash = frm.findChild<TfrmStart *>();
    QVERIFY(splash);
    QVERIFY(splash->isVisible());
    // Both monitor panels start collapsed: the second pane of each splitter has size 0.
    QCOMPARE(child<QSplitter>(&frm, "spConnectStatus")->sizes().value(1), 0);
    QCOMPARE(child<QSplitter>(&frm, "spUserLog")->sizes().value(1), 0);
    // A data folder that does not exist yet is created.
    const QString nested = m_dir->filePath(QStringLiteral("a/b/Marivel4"));
    qputenv("MARIVEL4_DATA_DIR", nested.toUtf8());
    TConsoleContext otherContext;
    TfrmAdmin other(otherContext);
    QVERIFY(QFileInfo(nested).isDir());
}

// Fixes the visible layout: tab titles, which keep their trailing spaces, tab position and default
// tab, the menu bar, each tab's tool buttons, the context menus, the status bar fields and the
// monitor panels.
void TestMainWindow::layout()
{
    auto frm = startConsole();
    QVERIFY(frm);
    auto *pcMain = child<QTabWidget>(frm.get(), "pcMain");
    QVERIFY(pcMain);
    QCOMPARE(pcMain->count(), 3);
    QCOMPARE(pcMain->tabText(0), QStringLiteral("Users   "));
    QCOMPARE(pcMain->tabText(1), QStringLiteral("Vehicles   "));
    QCOMPARE(pcMain->tabText(2), QStringLiteral("Drivers"));
    QCOMPARE(pcMain->tabPosition(), QTabWidget::South);
    // After start the Vehicles tab is current, not the first one.
    QCOMPARE(pcMain->currentWidget(), child<QWidget>(frm.get(), "tsCars"));

    QStringList menus;
    for (QAction *m : frm->menuBar()->actions())
        menus << m->text() + QLatin1Char(':') + menuText(m->menu());
    QCOMPARE(menus, QStringList({
        "File:Settings,|,Exit",
        "Users:User connection status,|,User groups,|,Add new user,Edit user,|,Delete user",
        "Vehicles:Connection status,Refresh vehicles,|,Control panel,|,Vehicle config,Send zone to vehicle,|,"
        "Send sleep command...,|,Add new vehicle,Edit vehicle,|,Delete vehicle",
        "Drivers:Current drivers registration,|,Add new driver,Edit driver,|,Delete driver",
        "Tools:User events,|,Vehicle events,Vehicle file events,Vehicle command events,|,Driver events,|,"
        "Alarm generator,Database backup,|,Maintaince",
        "Help:About"}));

    QCOMPARE(buttonTexts(child<QWidget>(frm.get(), "tsUsers")),
             QStringList({"Add new user", "Edit user", "Delete user", "User events", "User groups"}));
    QCOMPARE(buttonTexts(child<QWidget>(frm.get(), "tsCars")),
             QStringList({"Add new vehicle", "Edit vehicle", "Delete vehicle", "Vehicle events", "Vehicle file events",
                          "Control panel"}));
    QCOMPARE(buttonTexts(child<QWidget>(frm.get(), "tsDrivers")),
             QStringList({"Add new driver", "Edit driver", "Delete driver", "Driver events"}));

    QCOMPARE(menuText(child<QMenu>(frm.get(), "pmUsers")), QStringLiteral("Add new user,Edit user,|,Delete user"));
    // The vehicle context menu holds firmware and boot-loader entries that the menu bar does not.
    QCOMPARE(menuText(child<QMenu>(frm.get(), "pmCars")),
             QStringLiteral("Add new vehicle,Edit vehicle,|,Send zone to vehicle,|,"
                            "Vehicle config,|,Delete vehicle,|,Send firmware,Send boot-loader"));
    QCOMPARE(menuText(child<QMenu>(frm.get(), "pmDrivers")),
             QStringLiteral("Add new driver,Edit driver,|,Change driver ID,|,Delete driver"));
    QCOMPARE(menuText(child<QMenu>(frm.get(), "pmCommunication")),
             QStringLiteral("Force to disconnect,|,Delete inactive thread"));

    auto *sbInfo = child<QLabel>(frm.get(), "sbInfo");
    QCOMPARE(sbInfo->width(), 250);
    QCOMPARE(child<QLabel>(frm.get(), "sbRefreshTime")->width(), 180);
    QCOMPARE(child<QLabel>(frm.get(), "sbRefreshDuration")->width(), 100);
    QVERIFY(sbInfo->text().isEmpty());
    // findChildren order stands in for position: each field must come before the next one in the
    // list.
    const auto fields = frm->statusBar()->findChildren<QLabel *>();
    const QStringList order = {"sbInfo", "ledRefresh", "ledRefreshCall", "ledRefreshUser"};
    for (int i = 1; i < order.size(); ++i)
        QVERIFY(fields.indexOf(child<QLabel>(frm.get(), qPrintable(order[i - 1])))
                < fields.indexOf(child<QLabel>(frm.get(), qPrintable(order[i]))));
    // The vehicle list and the two monitor panels sit in their places.
    QVERIFY(child<QWidget>(frm.get(), "pnCars")->findChild<QWidget *>(QStringLiteral("cxCarsView")));
    // Each entry is "splitter:panel"; the panel must sit directly in that splitter with a minimum
    // height of 100.
    for (const char *pair : {"spConnectStatus:pnConnectStatus", "spUserLog:pnUserLog"}) {
        const QStringList names = QString::fromLatin1(pair).split(QLatin1Char(':'));
        auto *panel = child<TMonitorPanel>(frm.get(), qPrintable(names[1]));
        QVERIFY(panel);
        QCOMPARE(panel->parentWidget(), child<QSplitter>(frm.get(), qPrintable(names[0])));
        QCOMPARE(panel->minimumHeight(), 100);
    }
}

// Built without connecting: the constructor alone creates every action with its text and enabled
// state.
void TestMainWindow::actionTable()
{
    TConsoleContext context;
    TfrmAdmin frm(context);
    const QList<QPair<QString, QString>> expected = {
        {"acSettings", "Settings"}, {"acUserStatus", "User connection status"}, {"acUserGroups", "User groups"},
        {"acUserNew", "Add new user"}, {"acUserEdit", "Edit user"}, {"acUserDelete", "Delete user"},
        {"acUserEvents", "User events"}, {"acGPRSStatus", "Connection status"},
        {"acManualRefreshVehicles", "Refresh vehicles"}, {"acCarControl", "Control panel"},
        {"acCarConfig", "Vehicle config"}, {"acCarSendZone", "Send zone to vehicle"},
        {"acSendSleepCommand", "Send sleep command..."}, {"acCarNew", "Add new vehicle"},
        {"acCarEdit", "Edit vehicle"}, {"acCarDelete", "Delete vehicle"}, {"acCarEvents", "Vehicle events"},
        {"acCarFiles", "Vehicle file events"}, {"acCarCommands", "Vehicle command events"},
        {"acCarSendFirmware", "Send firmware"}, {"acCarSendBoot", "Send boot-loader"},
        {"acDriverLogin", "Current drivers registration"}, {"acDriverNew", "Add new driver"},
        {"acDriverEdit", "Edit driver"}, {"acDriverDelete", "Delete driver"}, {"acDriverChangeID", "Change driver ID"},
        {"acDriverEvents", "Driver events"}, {"acAlarmGenerator", "Alarm generator"}, {"acBackUp", "Database backup"},
        {"acMaintain", "Maintaince"}, {"acForceToClose", "Force to disconnect"},
        {"acDeleteInvalid", "Delete inactive thread"}, {"acAbout", "About"}};
    for (const auto &e : expected) {
        QAction *a = frm.action(e.first);
        QVERIFY2(a, qPrintable(e.first));
        QCOMPARE(a->text(), e.second);
        // Also found by findChild, so the object name equals the table name and the action sits in
        // the window's object tree.
        QCOMPARE(frm.findChild<QAction *>(e.first), a);      // found by UI automation too
    }
    for (const char *name : {"acRefreshUsers", "acRefreshCars", "acRefreshDrivers", "acRefreshStatus",
                             "acRefreshUserStatus", "dxBarButton11"})
        QVERIFY2(frm.action(QLatin1String(name)), name);
    QVERIFY(!frm.action(QStringLiteral("acNoSuchAction")));
    // 33 listed actions plus the 6 checked just above; adding any action to the table changes this
    // count.
    QCOMPARE(frm.actions().size(), expected.size() + 6);

    // Built now: settings, About, the panel openers, the list and monitor refreshes, the
    // user-events log, the user and vehicle editors, the monitor's two commands, the backup and Exit.
    for (const char *name : {"acSettings", "acAbout", "acUserStatus", "acGPRSStatus", "acRefreshUsers",
                             "acRefreshDrivers", "acRefreshCars", "acManualRefreshVehicles", "acRefreshStatus",
                             "acRefreshUserStatus", "acUserEvents", "acUserNew", "acUserGroups", "acCarNew",
                             "acDriverNew", "acDriverLogin", "acDriverEvents", "acCarEvents", "acAlarmGenerator",
                             "acCarControl", "acBackUp", "acMaintain", "dxBarButton11"}) {
        QAction *a = act(&frm, name);
        QVERIFY2(a->isEnabled(), name);
    }
    // Disabled until a row of their list is focused.
    for (const char *name : {"acForceToClose", "acDeleteInvalid", "acUserEdit", "acUserDelete", "acCarEdit",
                             "acCarDelete", "acCarConfig", "acCarSendZone", "acSendSleepCommand", "acCarSendFirmware",
                             "acCarSendBoot", "acDriverEdit", "acDriverDelete", "acDriverChangeID"})
        QVERIFY2(!act(&frm, name)->isEnabled(), name);
    // The vehicle events log is built.
    QVERIFY(act(&frm, "acCarEvents")->isEnabled());
    // plugAction must both enable the action and connect the handler; the probe starts disabled to
    // prove the first, and one trigger giving one call proves the second.
    int calls = 0;
    QAction probe(&frm);
    probe.setEnabled(false);
    frm.plugAction(&probe, [&] { ++calls; });
    QVERIFY(probe.isEnabled());
    probe.trigger();
    QCOMPARE(calls, 1);
}

// A handler's database error is shown as an Error prompt with the server's text and leaves the
// console running; a failed vehicle refresh is reported in sbInfo instead.
void TestMainWindow::handlerErrorsAreShown()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (1000100, 'ZG 1-AB')"));
    auto frm = startConsole();
    QVERIFY(frm);
    // A handler whose write fails: the server's error is shown, the console goes on.
    QAction probe(frm.get());
    QAction *backUp = &probe;
    // The handler's query fails on the server; the console's wrapper around plugged handlers turns
    // that into the prompt checked below.
    frm->plugAction(backUp, [&] {
        TOMXDirQuery q(frm->context().connection());
        q.SQL = QStringLiteral("INSERT INTO no_such_table SET A=1");
        q.ExecSQL();
    });
    backUp->trigger();
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().icon, int(IPrompt::Error));
    QVERIFY2(m_prompt.lastText().contains(QStringLiteral("no_such_table")), qPrintable(m_prompt.lastText()));
    QVERIFY(frm->isRunning());
    act(frm.get(), "acRefreshUsers")->trigger();
    // The next action shows nothing more, so the error is not carried over to later handlers.
    QCOMPARE(m_prompt.shown.size(), 1);

    // A failed vehicle refresh is told in the status bar, not hidden behind stale rows.
    M4TestDB::exec(QStringLiteral("RENAME TABLE carevents TO carevents_away"));
    act(frm.get(), "acRefreshCars")->trigger();
    M4TestDB::exec(QStringLiteral("RENAME TABLE carevents_away TO carevents"));
    auto *sbInfo = child<QLabel>(frm.get(), "sbInfo");
    QVERIFY2(sbInfo->text().startsWith(QStringLiteral("Osvježavanje nije uspjelo: ")), qPrintable(sbInfo->text()));
    QVERIFY2(sbInfo->text().contains(QStringLiteral("carevents")), qPrintable(sbInfo->text()));
    // A refresh that works clears the earlier failure text.
    act(frm.get(), "acRefreshCars")->trigger();
    QVERIFY(sbInfo->text().isEmpty());
}

// Which edit and delete actions are enabled follows the focused record of each list, and
// double-clicks and "Vehicle config" open the editor for that record.
void TestMainWindow::focusHandlersFollowTheLists()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (1000100, 'ZG 1-AB')"));
    auto frm = console();
    QVERIFY(frm->Connect() && frm->Login() && frm->FormInit());
    frm->show();
    auto *pcMain = child<QTabWidget>(frm.get(), "pcMain");
    auto *users = child<TGridView>(frm.get(), "cxUsersView");
    auto *drivers = child<TGridView>(frm.get(), "cxDriversView");
    auto *cars = child<TGridView>(frm.get(), "cxCarsView");
    QVERIFY(users && drivers && cars);
    // After the start no record is focused.
    QVERIFY(!act(frm.get(), "acUserEdit")->isEnabled());
    QVERIFY(!act(frm.get(), "acDriverEdit")->isEnabled());
    QVERIFY(!act(frm.get(), "acCarEdit")->isEnabled());
    QVERIFY(act(frm.get(), "acCarNew")->isEnabled());

    // Focusing a user enables the user actions but not the driver ones; each list drives only its
    // own.
    pcMain->setCurrentWidget(child<QWidget>(frm.get(), "tsUsers"));
    users->setFocusedRecordIndex(recordWith(users, "cxUsersViewUserID", 1000002));
    QVERIFY(act(frm.get(), "acUserEdit")->isEnabled());
    QVERIFY(act(frm.get(), "acUserDelete")->isEnabled());
    QVERIFY(!act(frm.get(), "acDriverEdit")->isEnabled());
    QTreeView *usersTree = users->treeView();
    const QModelIndex focused =
        usersTree->currentIndex().siblingAtColumn(users->columnIndex(QStringLiteral("cxUsersViewUserName")));
    // Waits for the view to lay out, since visualRect is invalid until the row has been placed.
    QTRY_VERIFY(usersTree->viewport()->isVisible() && usersTree->visualRect(focused).isValid());
    QTest::mouseClick(usersTree->viewport(), Qt::LeftButton, {}, usersTree->visualRect(focused).center());
    int editedUser = 0;
    // Queued before the double-click: the editor opens modally inside mouseDClick, and this lambda
    // reads the user ID and rejects it. -1 would mark an editor that opened in new mode.
    QTimer::singleShot(0, frm.get(), [&] {
        QTRY_VERIFY(qobject_cast<TfrmEditUser *>(QApplication::activeModalWidget()));
        auto *editor = qobject_cast<TfrmEditUser *>(QApplication::activeModalWidget());
        editedUser = editor->isNewMode() ? -1 : editor->userID();
        editor->reject();
    });
    QTest::mouseDClick(usersTree->viewport(), Qt::LeftButton, {}, usersTree->visualRect(focused).center());
    QCOMPARE(editedUser, 1000002);
    // A group row is not a record.
    users->setFocusedRowIndex(0);
    QVERIFY(users->isGroupRowFocused());
    QVERIFY(!act(frm.get(), "acUserEdit")->isEnabled());
    QVERIFY(!act(frm.get(), "acUserDelete")->isEnabled());
    // A refresh keeps the focused user while it is listed.
    users->setFocusedRecordIndex(recordWith(users, "cxUsersViewUserID", 1000002));
    // The refresh finds the focused user again by ID, not by position.
    act(frm.get(), "acRefreshUsers")->trigger();
    QCOMPARE(users->model()->value(users->focusedRecordIndex(), users->columnIndex(QStringLiteral("cxUsersViewUserID")))
                 .toInt(),
             1000002);
    QVERIFY(act(frm.get(), "acUserEdit")->isEnabled());

    pcMain->setCurrentWidget(child<QWidget>(frm.get(), "tsDrivers"));
    drivers->setFocusedRecordIndex(recordWith(drivers, "cxDriversViewID", 1000011));
    QVERIFY(act(frm.get(), "acDriverEdit")->isEnabled());
    QVERIFY(act(frm.get(), "acDriverChangeID")->isEnabled());
    QVERIFY(act(frm.get(), "acDriverDelete")->isEnabled());
    int editedDriver = 0;
    QTimer::singleShot(0, frm.get(), [&] {
        QTRY_VERIFY(qobject_cast<TfrmEditDriver *>(QApplication::activeModalWidget()));
        auto *editor = qobject_cast<TfrmEditDriver *>(QApplication::activeModalWidget());
        editedDriver = editor->isNewMode() ? -1 : editor->driverID();
        editor->reject();
    });
    // The signal is emitted directly rather than through a mouse double-click on the drivers tree.
    emit drivers->recordDoubleClicked(drivers->focusedRecordIndex());
    QCOMPARE(editedDriver, 1000011);

    // Record 0 is the only vehicle seeded in this test.
    cars->setFocusedRecordIndex(0);
    QVERIFY(act(frm.get(), "acCarEdit")->isEnabled());
    QVERIFY(act(frm.get(), "acCarSendZone")->isEnabled());
    // "Vehicle config" opens the configuration of the focused vehicle.
    const int focusedCar =
        cars->model()->value(cars->focusedRecordIndex(), cars->columnIndex(QStringLiteral("cxCarsViewCarID"))).toInt();
    QVERIFY(focusedCar != 0);
    int configCar = 0;
    QTimer::singleShot(0, frm.get(), [&] {
        QTRY_VERIFY(qobject_cast<TfrmCarConfig *>(QApplication::activeModalWidget()));
        auto *editor = qobject_cast<TfrmCarConfig *>(QApplication::activeModalWidget());
        configCar = editor->carID();
        editor->reject();
    });
    act(frm.get(), "acCarConfig")->trigger();
    QCOMPARE(configCar, focusedCar);
}

// Users are grouped by group name with every group expanded. A group ID with no usergroups row
// gives an empty group value, group 0 shows as "Negrupirano", and the admin flag shows as text.
void TestMainWindow::usersGrid()
{
    auto frm = startConsole();
    QVERIFY(frm);
    const TGridView *g = child<TGridView>(frm.get(), "cxUsersView");
    QVERIFY(g);
    const TGridModel *m = g->model();
    QStringList rows;
    for (int grp = 0; grp < m->rowCount(); ++grp) {
        const QModelIndex group = m->index(grp, 0);
        QVERIFY(g->isExpanded(group));
        QStringList names;
        for (int r = 0; r < m->rowCount(group); ++r) {
            const int record = m->recordOf(m->index(r, 0, group));
            names << cell(g, record, "cxUsersViewUserName") + QLatin1Char('/') + cell(g, record, "cxUsersViewIsAdmin")
                         + QLatin1Char('/') + cell(g, record, "cxUsersViewGroupID");
        }
        rows << m->groupValue(group).toString() + QLatin1Char(':') + names.join(QLatin1Char(','));
    }
    QCOMPARE(rows, QStringList({":Bez grupe/Ordinary/77", "Dispečeri:Ana/Administrator/5,Ivo/Ordinary/5",
                                "Negrupirano:Admin/Administrator/0"}));
    QCOMPARE(m->recordCount(), 4);
    // After the others are deleted a refresh leaves one record and one group row; empty groups are
    // not kept.
    M4TestDB::exec(QStringLiteral("DELETE FROM users WHERE UserID<>1000001"));
    act(frm.get(), "acRefreshUsers")->trigger();
    QCOMPARE(m->recordCount(), 1);
    QCOMPARE(m->rowCount(), 1);
}

// Add, edit and delete of users through the editor dialog, and a group rename made in the User
// groups dialog.
void TestMainWindow::userActions()
{
    auto frm = startConsole();
    QVERIFY(frm);
    auto *panel = child<TUsersPanel>(frm.get(), "pnUsers");
    QVERIFY(panel);
    QVERIFY(act(frm.get(), "acUserNew")->isEnabled());
    QVERIFY(!act(frm.get(), "acUserEdit")->isEnabled());
    QVERIFY(!act(frm.get(), "acUserDelete")->isEnabled());
    // The editor opened by action, given a name and closed with Ok.
    const QString nameOfNew = QStringLiteral("SELECT UserName FROM users WHERE UserID=1000005");
    // Returns "new" for a new-mode editor, otherwise the name the editor showed before editing, so
    // each call also checks which user it opened.
    auto runEditor = [&](const char *action, const QString &name) {
        QString mode;
        QTimer::singleShot(0, frm.get(), [&] {
            QTRY_VERIFY(qobject_cast<TfrmEditUser *>(QApplication::activeModalWidget()));
            auto *editor = qobject_cast<TfrmEditUser *>(QApplication::activeModalWidget());
            auto *edtName = child<QLineEdit>(editor, "edtName");
            mode = editor->isNewMode() ? QStringLiteral("new") : edtName->text();
            edtName->setText(name);
            child<QPushButton>(editor, "btnOk")->click();
        });
        act(frm.get(), action)->trigger();
        return mode;
    };
    QCOMPARE(runEditor("acUserNew", QStringLiteral("Zora")), QStringLiteral("new"));
    QCOMPARE(M4TestDB::value(nameOfNew), QStringLiteral("Zora"));
    QCOMPARE(panel->recordCount(), 5);
    // After saving, the new user is the focused record, so the edit actions are enabled.
    QCOMPARE(panel->focusedUserID(), 1000005);
    QVERIFY(act(frm.get(), "acUserEdit")->isEnabled());

    QCOMPARE(runEditor("acUserEdit", QStringLiteral("Zora B")), QStringLiteral("Zora"));
    QCOMPARE(M4TestDB::value(nameOfNew), QStringLiteral("Zora B"));
    QCOMPARE(panel->focusedUserID(), 1000005);

    // Delete: No keeps the user; a failing delete is shown; Yes removes only the row.
    M4TestDB::exec(QStringLiteral("INSERT INTO userevents SET UserID=1000005, ConnectionID=1"));
    // Used in order: the first delete is answered No, the second Yes and refused by the trigger,
    // the third Yes.
    m_prompt.confirmAnswers = {false, true, true};
    act(frm.get(), "acUserDelete")->trigger();
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.lastText(), QStringLiteral("Obrisati korisnika, jeste li sigurni?\nZora B"));
    QCOMPARE(panel->recordCount(), 5);
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER users_keep BEFORE DELETE ON users FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Brisanje odbijeno'"));
    act(frm.get(), "acUserDelete")->trigger();
    M4TestDB::exec(QStringLiteral("DROP TRIGGER users_keep"));
    // Three messages so far: two confirmations and the refusal shown as an Error.
    QCOMPARE(m_prompt.shown.size(), 3);
    QCOMPARE(m_prompt.lastText(), QStringLiteral("Brisanje odbijeno"));
    QCOMPARE(m_prompt.shown.last().icon, int(IPrompt::Error));
    QCOMPARE(panel->recordCount(), 5);
    act(frm.get(), "acUserDelete")->trigger();
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM users WHERE UserID=1000005")), QStringLiteral("0"));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM userevents WHERE UserID=1000005")),
             QStringLiteral("1"));
    QCOMPARE(panel->recordCount(), 4);
    // Focus moves off the deleted user.
    QVERIFY(panel->focusedUserID() != 1000005);

    // "User groups": a group renamed there is the users' group name once it closes.
    QTimer::singleShot(0, frm.get(), [&] {
        QTRY_VERIFY(qobject_cast<TfrmUserGroups *>(QApplication::activeModalWidget()));
        auto *groups = qobject_cast<TfrmUserGroups *>(QApplication::activeModalWidget());
        auto *grid = child<TGridView>(groups, "cxGroupView");
        grid->setFocusedRecordIndex(0);
        grid->model()->setData(grid->model()->indexOfRecord(0, 0), QStringLiteral("Noćna smjena"));
        groups->accept();
    });
    act(frm.get(), "acUserGroups")->trigger();
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT UserGroupName FROM usergroups WHERE UserGroupID=5")),
             QStringLiteral("Noćna smjena"));
    QVERIFY(panel->focusUser(1000002));
    auto *users = child<TGridView>(frm.get(), "cxUsersView");
    // The users list is read again after the dialog closes, so the focused user's group column
    // shows the new name.
    QCOMPARE(users->model()->value(users->focusedRecordIndex(), TUsersPanel::cxUsersViewGroupName).toString(),
             QStringLiteral("Noćna smjena"));
}

// Add, edit and delete of vehicles, including the type and group editors opened from inside the
// vehicle editor.
void TestMainWindow::carActions()
{
    // The vehicle gets a move row and an event row, so the delete must remove rows in more than
    // one table.
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName, CarIMEI) VALUES (1000100, 'ZG 1-AB', '1')"));
    M4TestDB::exec(QStringLiteral("INSERT INTO move SET CarID=1000100, MoveTime='2024-01-01 08:00:00'"));
    M4TestDB::exec(QStringLiteral("INSERT INTO carevents SET CarID=1000100"));
    auto frm = startConsole();
    QVERIFY(frm);
    auto *panel = child<TCarsPanel>(frm.get(), "CarsPanel");
    auto *grid = child<TGridView>(frm.get(), "cxCarsView");
    QVERIFY(panel && grid);
    QCOMPARE(panel->shownCarCount(), 1);
    QVERIFY(act(frm.get(), "acCarNew")->isEnabled());
    QVERIFY(!act(frm.get(), "acCarEdit")->isEnabled());
    QVERIFY(!act(frm.get(), "acCarDelete")->isEnabled());
    // The editor opened by action, given a name and closed with Ok; the list is read again.
    auto runEditor = [&](const char *action, const QString &name) {
        QString mode;
        QTimer::singleShot(0, frm.get(), [&] {
            QTRY_VERIFY(qobject_cast<TfrmEditCar *>(QApplication::activeModalWidget()));
            auto *editor = qobject_cast<TfrmEditCar *>(QApplication::activeModalWidget());
            mode = editor->isNewVehicle() ? QStringLiteral("new") : QString::number(editor->carID());
            child<QLineEdit>(editor, "edtName")->setText(name);
            child<QPushButton>(editor, "btnOk")->click();
        });
        act(frm.get(), action)->trigger();
        return mode;
    };
    // The editor's type and group buttons open their editors.
    bool typeListed = false;
    bool groupsShown = false;
    QTimer::singleShot(0, frm.get(), [&] {
        QTRY_VERIFY(qobject_cast<TfrmEditCar *>(QApplication::activeModalWidget()));
        auto *editor = qobject_cast<TfrmEditCar *>(QApplication::activeModalWidget());
        // Queued on the editor before its button is clicked, because the type editor opens modally
        // inside that click; this nests a second event loop within the first.
        QTimer::singleShot(0, editor, [&] {
            QTRY_VERIFY(qobject_cast<TfrmCarTypeEdit *>(QApplication::activeModalWidget()));
            auto *type = qobject_cast<TfrmCarTypeEdit *>(QApplication::activeModalWidget());
            child<QLineEdit>(type, "edtName")->setText(QStringLiteral("Kombi"));
            child<QPushButton>(type, "btnOk")->click();
        });
        child<QPushButton>(editor, "btnAddType")->click();
        typeListed = child<QComboBox>(editor, "edtCarType")->findText(QStringLiteral("Kombi")) >= 0;
        QTimer::singleShot(0, editor, [&] {
            QTRY_VERIFY(qobject_cast<TfrmGroupEdit *>(QApplication::activeModalWidget()));
            groupsShown = true;
            qobject_cast<TfrmGroupEdit *>(QApplication::activeModalWidget())->reject();
        });
        child<QPushButton>(editor, "btnGroups")->click();
        // The vehicle editor is cancelled, yet the type saved from within it stays in the database
        // (checked below).
        child<QPushButton>(editor, "btnCancel")->click();
    });
    act(frm.get(), "acCarNew")->trigger();
    QVERIFY(typeListed);
    QVERIFY(groupsShown);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM cartypes WHERE CarTypeName='Kombi'")),
             QStringLiteral("1"));

    QCOMPARE(runEditor("acCarNew", QStringLiteral("ZG 2-CD")), QStringLiteral("new"));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT CarName FROM cars WHERE CarID=1000101")), QStringLiteral("ZG 2-CD"));
    QCOMPARE(panel->shownCarCount(), 2);

    grid->setFocusedRecordIndex(recordWith(grid, "cxCarsViewCarID", 1000100));
    QVERIFY(act(frm.get(), "acCarEdit")->isEnabled());
    QVERIFY(act(frm.get(), "acCarDelete")->isEnabled());
    QCOMPARE(runEditor("acCarEdit", QStringLiteral("ZG 1-AB staro")), QStringLiteral("1000100"));
    QCOMPARE(cell(grid, recordWith(grid, "cxCarsViewCarID", 1000100), "cxCarsViewCarName"),
             QStringLiteral("ZG 1-AB staro"));

    // Delete: No keeps the vehicle; a delete the server refuses is shown and keeps every
    // row; Yes removes the vehicle with its rows.
    grid->setFocusedRecordIndex(recordWith(grid, "cxCarsViewCarID", 1000100));
    // Counts of the vehicle's rows in cars, move and carevents joined by "/", e.g. "1/1/1" while
    // all three exist.
    const QString rows = QStringLiteral("SELECT CONCAT_WS('/', (SELECT COUNT(*) FROM cars WHERE CarID=1000100), "
                                        "(SELECT COUNT(*) FROM move WHERE CarID=1000100), "
                                        "(SELECT COUNT(*) FROM carevents WHERE CarID=1000100))");
    m_prompt.confirmAnswers = {false, true, true};
    act(frm.get(), "acCarDelete")->trigger();
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.lastText(), QStringLiteral("Obrisati vozilo, jeste li sigurni?\nZG 1-AB staro"));
    QCOMPARE(M4TestDB::value(rows), QStringLiteral("1/1/1"));
    // Refuses deletes on move; the error names that table and the counts must all stay 1, so no
    // table loses its row.
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER move_keep BEFORE DELETE ON move FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Brisanje odbijeno'"));
    act(frm.get(), "acCarDelete")->trigger();
    M4TestDB::exec(QStringLiteral("DROP TRIGGER move_keep"));
    QCOMPARE(m_prompt.shown.size(), 3);
    QCOMPARE(m_prompt.lastText(), QStringLiteral("Vozilo nije obrisano (tablica move): Brisanje odbijeno"));
    QCOMPARE(m_prompt.shown.last().icon, int(IPrompt::Error));
    QCOMPARE(M4TestDB::value(rows), QStringLiteral("1/1/1"));
    QCOMPARE(panel->shownCarCount(), 2);
    // Focus is set again on the vehicle before the final delete.
    grid->setFocusedRecordIndex(recordWith(grid, "cxCarsViewCarID", 1000100));
    act(frm.get(), "acCarDelete")->trigger();
    QCOMPARE(m_prompt.shown.size(), 4);
    QCOMPARE(M4TestDB::value(rows), QStringLiteral("0/0/0"));
    QCOMPARE(panel->shownCarCount(), 1);
    // The other vehicle's move row is untouched by the delete.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM move WHERE CarID=1000101")), QStringLiteral("1"));
}

// Drivers list: records in display order, Button shown in hex, and a count label that follows both
// the filter and a refresh.
void TestMainWindow::driversGrid()
{
    auto frm = startConsole();
    QVERIFY(frm);
    auto *g = child<TGridView>(frm.get(), "cxDriversView");
    QVERIFY(g);
    const TGridModel *m = g->model();
    QStringList rows;
    for (int record : m->displayOrder())
        rows << cell(g, record, "cxDriversViewName") + QLatin1Char('|') + cell(g, record, "cxDriversViewButton");
    // 6699 shows as 0x1A2B and -1 as sixteen F digits, i.e. as a 64-bit two's complement value.
    QCOMPARE(rows, QStringList({"Ana|0x00", "Marko|0x1A2B", "Zvonko|0xFFFFFFFFFFFFFFFF"}));
    auto *count = child<QLabel>(frm.get(), "lbDriverCount");
    QCOMPARE(count->text(), QStringLiteral("3"));
    // Only one driver's name contains "ark", and the count label follows the filter.
    g->setFilterText(QStringLiteral("ark"));
    QCOMPARE(count->text(), QStringLiteral("1"));
    g->clearFilter();
    M4TestDB::exec(QStringLiteral("DELETE FROM drivers WHERE DriverID=1000011"));
    act(frm.get(), "acRefreshDrivers")->trigger();
    QCOMPARE(count->text(), QStringLiteral("2"));
}

// "Vehicle events" opens maximised as a modal dialog, titled and holding the one seeded event, and
// nothing modal remains once it is rejected.
void TestMainWindow::vehicleEventsWindow()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO cars SET CarID=1000020, CarName='Kamion'"));
    M4TestDB::exec(QStringLiteral("INSERT INTO carevents SET CarID=1000020, EventType='O', EventStartTime=NOW()"));
    auto frm = startConsole();
    QVERIFY(frm);
    bool seen = false;
    QTimer::singleShot(0, frm.get(), [&] {
        QTRY_VERIFY(qobject_cast<TfrmCarEvents *>(QApplication::activeModalWidget()));
        auto *events = qobject_cast<TfrmCarEvents *>(QApplication::activeModalWidget());
        seen = events->isMaximized() && events->windowTitle() == QLatin1String("Vehicle events")
               && child<TGridView>(events, "cxEventView")->model()->recordCount() == 1;
        events->reject();
    });
    act(frm.get(), "acCarEvents")->trigger();
    QVERIFY(seen);
    QVERIFY(!QApplication::activeModalWidget());
}

// Driver add, edit and delete, then the two registration windows opened maximised.
void TestMainWindow::driverActions()
{
    auto frm = startConsole();
    QVERIFY(frm);
    auto *panel = child<TDriversPanel>(frm.get(), "pnDrivers");
    QVERIFY(panel);
    // The editor opened by action, given a name and a key and closed with Ok.
    auto runEditor = [&](const char *action, const QString &name) {
        QString mode;
        QTimer::singleShot(0, frm.get(), [&] {
            QTRY_VERIFY(qobject_cast<TfrmEditDriver *>(QApplication::activeModalWidget()));
            auto *editor = qobject_cast<TfrmEditDriver *>(QApplication::activeModalWidget());
            auto *edtName = child<QLineEdit>(editor, "edtName");
            mode = editor->isNewMode() ? QStringLiteral("new") : edtName->text();
            edtName->setText(name);
            // The key is typed in hex: BEEF is stored as 48879 (11×4096 + 14×256 + 14×16 + 15).
            child<QLineEdit>(editor, "edtButton")->setText(QStringLiteral("BEEF"));
            child<QPushButton>(editor, "btnOk")->click();
        });
        act(frm.get(), action)->trigger();
        return mode;
    };
    QCOMPARE(runEditor("acDriverNew", QStringLiteral("Zora")), QStringLiteral("new"));
    // The new driver is focused after saving, so its ID is read from the panel.
    const int id = panel->focusedDriverID();
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT CONCAT(DriverName, '|', Button) FROM drivers WHERE DriverID=%1")
                                 .arg(id)),
             QStringLiteral("Zora|48879"));
    QCOMPARE(child<QLabel>(frm.get(), "lbDriverCount")->text(), QStringLiteral("4"));
    QVERIFY(act(frm.get(), "acDriverEdit")->isEnabled());
    QCOMPARE(runEditor("acDriverEdit", QStringLiteral("Zora B")), QStringLiteral("Zora"));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT DriverName FROM drivers WHERE DriverID=%1").arg(id)),
             QStringLiteral("Zora B"));
    QCOMPARE(panel->focusedDriverID(), id);
    m_prompt.confirmAnswers = {true};
    act(frm.get(), "acDriverDelete")->trigger();
    QCOMPARE(m_prompt.lastText(), QStringLiteral("Obrisati vozača, jeste li sigurni?\nZora B"));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM drivers WHERE DriverID=%1").arg(id)),
             QStringLiteral("0"));
    QCOMPARE(child<QLabel>(frm.get(), "lbDriverCount")->text(), QStringLiteral("3"));

    // The registration windows open maximised over the console's connection and store.
    QString opened;
    // One lambda is queued per action before its trigger; each adds the modal window's object name
    // and whether it was maximised.
    for (const char *action : {"acDriverLogin", "acDriverEvents"}) {
        QTimer::singleShot(0, frm.get(), [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget *w = QApplication::activeModalWidget();
            opened += w->objectName() + (w->isMaximized() ? QStringLiteral(" maximised ") : QStringLiteral(" "));
            static_cast<QDialog *>(w)->reject();
        });
        act(frm.get(), action)->trigger();
    }
    QCOMPARE(opened, QStringLiteral("frmDriverList maximised frmDriversEvents maximised "));
}

// A normal close removes this console's systemcall row, writes the log-out only on this session's
// userevents row, and saves the last user and the window settings without any message.
void TestMainWindow::closeWritesLogoutChannelAndLastUser()
{
    auto frm = startConsole();
    QVERIFY(frm);
    const int cid = frm->context().connectionID();
    QVERIFY(cid > 0);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall WHERE ConnectionID=%1").arg(cid)),
             QStringLiteral("1"));
    // An earlier run's row with the same connection number, and a sentinel log-out on ours.
    M4TestDB::exec(QStringLiteral("INSERT INTO userevents SET UserID=1000001, ConnectionID=%1, "
                                  "UserLogin='2019-05-05 10:00:00', UserLogout='2019-05-05 10:00:00'").arg(cid));
    // A log-out older than any login, so the check below can see that closing overwrote it. The
    // text comparison works on datetimes of fixed width.
    M4TestDB::exec(QStringLiteral("UPDATE userevents SET UserLogout='2000-01-01 00:00:00' WHERE UserLogin=\"%1\"")
                       .arg(frm->context().user().LoginEvent.Login));
    QVERIFY(!QFile::exists(data(QStringLiteral("veskuser.ini"))));

    QVERIFY(frm->close());
    QVERIFY(!frm->isRunning());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall")), QStringLiteral("0"));
    QVERIFY(M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin=\"%1\"")
                                .arg(frm->context().user().LoginEvent.Login))
            >= frm->context().user().LoginEvent.Login);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin='2019-05-05 10:00:00'")),
             QStringLiteral("2019-05-05 10:00:00"));
    QCOMPARE(ReadLastUserID(m_dir->path()), 1000001);
    QVERIFY(TIniFile(data(QStringLiteral("veskadmin.ini"))).ValueExists(QStringLiteral("Position"),
                                                                       QStringLiteral("State")));
    QVERIFY(m_prompt.shown.isEmpty());
}

// When the systemcall row cannot be removed, the user is asked; No keeps the window running as
// before, and Yes closes it and still writes the log-out and the last user.
void TestMainWindow::failedChannelRemovalKeepsTheWindowOpen()
{
    // Refresh on, so tmRefresh runs and can show later that the window carried on.
    TIniFile(data(QStringLiteral("veskadmin.ini"))).WriteBool(QStringLiteral("Admin"), QStringLiteral("Refresh"), true);
    auto frm = startConsole();
    QVERIFY(frm);
    QTimer *tmRefresh = child<QTimer>(frm.get(), "tmRefresh");
    QVERIFY(tmRefresh->isActive());
    const QString login = frm->context().user().LoginEvent.Login;
    M4TestDB::exec(QStringLiteral("UPDATE userevents SET UserLogout='2000-01-01 00:00:00'"));
    // Removing the channel row now fails; cleanup() renames the table back.
    M4TestDB::exec(QStringLiteral("RENAME TABLE systemcall TO systemcall_away"));

    // Asked whether to close all the same; No (the default) keeps the window.
    m_prompt.confirmAnswers = {false};
    act(frm.get(), "dxBarButton11")->trigger();
    QVERIFY(frm->isVisible());
    QVERIFY(frm->isRunning());
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().kind, QStringLiteral("confirm"));
    QVERIFY2(m_prompt.lastText().contains(QStringLiteral("systemcall")), qPrintable(m_prompt.lastText()));
    // The window settings were written before the failing step, though the close did not go ahead.
    QVERIFY(TIniFile(data(QStringLiteral("veskadmin.ini")))         // saved before the failing step
                .ValueExists(QStringLiteral("Position"), QStringLiteral("State")));
    QVERIFY(!QFile::exists(data(QStringLiteral("veskuser.ini"))));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin=\"%1\"").arg(login)),
             QStringLiteral("2000-01-01 00:00:00"));
    QVERIFY(tmRefresh->isActive());          // the window goes on as before

    // Yes closes without the channel row: the log-out and the last user are written.
    m_prompt.confirmAnswers = {true};
    QVERIFY(frm->close());
    QVERIFY(!frm->isRunning());
    QCOMPARE(ReadLastUserID(m_dir->path()), 1000001);
    QVERIFY(M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin=\"%1\"").arg(login))
            != QStringLiteral("2000-01-01 00:00:00"));
}

// A termination request asks nothing and ends the console even when the channel row cannot be
// removed. The No answer queued here is left unused.
void TestMainWindow::terminationEndsDespiteAFailedRemoval()
{
    auto frm = startConsole();
    QVERIFY(frm);
    M4TestDB::exec(QStringLiteral("RENAME TABLE systemcall TO systemcall_away"));
    m_prompt.confirmAnswers = {false};
    frm->requestTermination();
    QVERIFY(!frm->isRunning());
    QVERIFY(!frm->isVisible());
    QVERIFY(m_prompt.shown.isEmpty());       // nobody is asked at a desktop log-out
    QCOMPARE(ReadLastUserID(m_dir->path()), 1000001);
}

// A termination request that arrives while a modal dialog is open must close that dialog and end
// the console as Exit would.
void TestMainWindow::terminationClosesLikeExit()
{
    auto frm = startConsole();
    QVERIFY(frm);
    // A modal window is open when the request comes.
    bool aboutClosed = false;
    QTimer::singleShot(0, frm.get(), [&] {
        // Waits up to 5000 ms for the About dialog, then requests termination from inside that
        // dialog's event loop.
        if (QTest::qWaitFor([] { return qobject_cast<TfrmAbout *>(QApplication::activeModalWidget()); }, 5000))
            frm->requestTermination();
    });
    act(frm.get(), "acAbout")->trigger();
    // The trigger returns only once About has been closed, so no modal widget is left.
    aboutClosed = !QApplication::activeModalWidget();
    QVERIFY(aboutClosed);
    QVERIFY(!frm->isVisible());
    QVERIFY(!frm->isRunning());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall")), QStringLiteral("0"));
    QCOMPARE(ReadLastUserID(m_dir->path()), 1000001);
}

// SIGINT becomes the watcher's terminationRequested signal carrying the signal number, and it ends
// the console through requestTermination. The watcher is built before raise, since SIGINT's
// default action ends the process.
void TestMainWindow::terminationSignalReachesTheWindow()
{
    auto frm = startConsole();
    QVERIFY(frm);
    TTerminationWatcher watcher;
    QSignalSpy requested(&watcher, &TTerminationWatcher::terminationRequested);
    connect(&watcher, &TTerminationWatcher::terminationRequested, frm.get(), &TfrmAdmin::requestTermination);
    ::raise(SIGINT);
    // Delivery to the signal happens in the event loop, so QTRY_COMPARE spins it until the signal
    // arrives.
    QTRY_COMPARE(requested.count(), 1);
    QCOMPARE(requested.first().first().toInt(), int(SIGINT));
    QVERIFY(!frm->isRunning());
    QCOMPARE(ReadLastUserID(m_dir->path()), 1000001);
}

// Each refusal gives one Error message. Only a known user who is not an administrator leaves a
// userevents row, whose log-out equals its login; the wrong password differs from the right one
// only in case.
void TestMainWindow::loginRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("userEvents");
    QTest::newRow("not an administrator") << QStringList{"1000002"} << "Korisnik nema administratorske privilegije" << 1;
    QTest::newRow("wrong password") << QStringList{"1000004", "Tajna"} << "Kriva lozinka" << 0;
    QTest::newRow("no such user") << QStringList{"nobody"} << "Korisnik ne postoji" << 0;
}

void TestMainWindow::loginRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(int, userEvents);
    auto frm = console(args);
    QVERIFY(frm->Connect());
    QVERIFY(!frm->Login());
    QCOMPARE(m_prompt.texts(), QStringList{message});
    QCOMPARE(m_prompt.shown.first().icon, int(IPrompt::Error));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM userevents")).toInt(), userEvents);
    if (userEvents)
        QCOMPARE(M4TestDB::value(QStringLiteral("SELECT UserLogout=UserLogin FROM userevents")), QStringLiteral("1"));
    // The program ends without the close handler: nothing is saved or registered.
    QVERIFY(frm->close());
    frm.reset();
    QVERIFY(!QFile::exists(data(QStringLiteral("veskuser.ini"))));
    QVERIFY(!QFile::exists(data(QStringLiteral("veskadmin.ini"))));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall")), QStringLiteral("0"));

    // The right password of a second administrator gets in.
    auto ok = startConsole({QStringLiteral("1000004"), QStringLiteral("tajna")});
    QVERIFY(ok);
    QCOMPARE(ok->context().user().UserName, QStringLiteral("Ana"));
}

// Socket cleared so the host and port are used; port 1 on the loopback address is expected to
// refuse, and Connect reports it with one Error message.
void TestMainWindow::connectionFailure()
{
    TConsoleContext context;
    TfrmAdmin frm(context);
    context.connection()->Socket.clear();
    context.connection()->HostName = QStringLiteral("127.0.0.1");
    context.connection()->Port = 1;
    QVERIFY(!frm.Connect());
    QCOMPARE(m_prompt.texts(), QStringList{QStringLiteral("Greška kod spajanja na bazu podataka")});
    QCOMPARE(m_prompt.shown.first().icon, int(IPrompt::Error));
}

// If the channel row cannot be registered, FormInit fails with an Error naming the table and the
// console does not run; closing then writes no last-user file.
void TestMainWindow::failedRegistrationEndsTheStart()
{
    auto frm = console();
    QVERIFY(frm->Connect());
    QVERIFY(frm->Login());
    M4TestDB::exec(QStringLiteral("RENAME TABLE systemcall TO systemcall_away"));
    QVERIFY(!frm->FormInit());
    QVERIFY(!frm->isRunning());
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().icon, int(IPrompt::Error));
    QVERIFY(m_prompt.lastText().contains(QStringLiteral("systemcall")));
    // Ending here writes nothing.
    QVERIFY(frm->close());
    QVERIFY(!QFile::exists(data(QStringLiteral("veskuser.ini"))));
}

// A saved file drives the start: timer intervals, Refresh, email, the vehicle flags and the window
// bounds after fitting to the desktop.
void TestMainWindow::settingsFileAppliedAtStart()
{
    {
        TAdminSettings s;
        s.RefreshInterval = 2500;
        s.RefreshCallInterval = 3000;
        s.RefreshUserInterval = 4000;
        s.Refresh = true;
        s.AdminEmail = QStringLiteral("noc@firma.hr");
        s.VehicleStatusRefresh = false;
        // Left 5000 lies beyond the desktop, so it is fitted to 0, giving the normal geometry
        // checked below. State 0 starts the window not maximised.
        s.Left = 5000;
        s.Top = 10;
        s.Width = 700;
        s.Height = 450;
        s.State = 0;
        QVERIFY(SaveAdminSettings(data(QStringLiteral("veskadmin.ini")), s));
    }
    auto frm = startConsole();
    QVERIFY(frm);
    QVERIFY(child<QTimer>(frm.get(), "tmRefresh")->isActive());
    QCOMPARE(child<QTimer>(frm.get(), "tmRefresh")->interval(), 2500);
    QCOMPARE(child<QTimer>(frm.get(), "tmRefreshStatus")->interval(), 3000);
    QCOMPARE(child<QTimer>(frm.get(), "tmRefreshUserStatus")->interval(), 4000);
    QCOMPARE(frm->context().adminEmail(), QStringLiteral("noc@firma.hr"));
    QVERIFY(!frm->currentSettings().VehicleStatusRefresh);
    QVERIFY(frm->currentSettings().VehicleQueueRefresh);
    QCOMPARE(frm->normalGeometry(), QRect(0, 10, 700, 450));     // left beyond the desktop
    QVERIFY(!frm->isMaximized());
    QVERIFY(frm->close());
    // Closing stops the timer but keeps Refresh true in the file, and 2500 is saved as is since no
    // dialog rounded it.
    QVERIFY(!child<QTimer>(frm.get(), "tmRefresh")->isActive());
    const TAdminSettings saved = LoadAdminSettings(data(QStringLiteral("veskadmin.ini")));
    QCOMPARE(saved.Refresh, true);
    QCOMPARE(saved.RefreshInterval, 2500);
}

// A maximised window saves its restored bounds with State 2, and the next start is maximised again
// over those same bounds.
void TestMainWindow::maximisedWindowKeepsRestoredBounds()
{
    {
        auto frm = startConsole();
        QVERIFY(frm);
        QVERIFY(frm->isMaximized());     // the default state
        frm->showNormal();
        frm->setGeometry(40, 30, 720, 480);
        frm->showMaximized();
        QVERIFY(frm->isMaximized());
        QVERIFY(frm->close());
    }
    const TAdminSettings saved = LoadAdminSettings(data(QStringLiteral("veskadmin.ini")));
    QCOMPARE(QList<int>({saved.Left, saved.Top, saved.Width, saved.Height, saved.State}),
             QList<int>({40, 30, 720, 480, 2}));
    auto again = startConsole();
    QVERIFY(again);
    QVERIFY(again->isMaximized());
    QCOMPARE(again->normalGeometry(), QRect(40, 30, 720, 480));
}

void TestMainWindow::settingsDialog_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("ok") << true;
    QTest::newRow("cancel") << false;
}

// The dialog shows the live timer interval in seconds. Ok applies the changes to the timers, the
// context and the file; Cancel leaves all of them as they were and writes no file.
void TestMainWindow::settingsDialog()
{
    QFETCH(bool, confirm);
    auto frm = startConsole();
    QVERIFY(frm);
    // Set on the timer itself; no file exists yet, so the dialog's 2 s can only come from here
    // (2500 truncated).
    child<QTimer>(frm.get(), "tmRefresh")->setInterval(2500);
    int shownSeconds = -1;
    QTimer::singleShot(0, frm.get(), [&] {
        QTRY_VERIFY(qobject_cast<TfrmAdminSetup *>(QApplication::activeModalWidget()));
        auto *dlg = qobject_cast<TfrmAdminSetup *>(QApplication::activeModalWidget());
        shownSeconds = child<QSpinBox>(dlg, "edtRefresh")->value();
        child<QCheckBox>(dlg, "cbRefresh")->setChecked(true);
        child<QSpinBox>(dlg, "edtRefreshCall")->setValue(7);
        child<QCheckBox>(dlg, "cbVehicleQueueRefresh")->setChecked(false);
        child<QLineEdit>(dlg, "edtEmail")->setText(QStringLiteral("novi@firma.hr"));
        // The cancel button's object name is used as it stands.
        QTest::mouseClick(child<QPushButton>(dlg, confirm ? "btnOk" : "btncancel"), Qt::LeftButton);
    });
    act(frm.get(), "acSettings")->trigger();
    QCOMPARE(shownSeconds, 2);
    if (confirm) {
        // 2 s comes back as 2000, and the checked Refresh starts the timer.
        QCOMPARE(child<QTimer>(frm.get(), "tmRefresh")->interval(), 2000);
        QVERIFY(child<QTimer>(frm.get(), "tmRefresh")->isActive());
        QCOMPARE(child<QTimer>(frm.get(), "tmRefreshStatus")->interval(), 7000);
        QVERIFY(!frm->currentSettings().VehicleQueueRefresh);
        QCOMPARE(frm->context().adminEmail(), QStringLiteral("novi@firma.hr"));
        const TAdminSettings saved = LoadAdminSettings(data(QStringLiteral("veskadmin.ini")));
        QCOMPARE(saved.RefreshInterval, 2000);
        QCOMPARE(saved.Refresh, true);
        QCOMPARE(saved.RefreshCallInterval, 7000);
        QCOMPARE(saved.VehicleQueueRefresh, false);
        QCOMPARE(saved.AdminEmail, QStringLiteral("novi@firma.hr"));
    } else {
        QCOMPARE(child<QTimer>(frm.get(), "tmRefresh")->interval(), 2500);
        QVERIFY(!child<QTimer>(frm.get(), "tmRefresh")->isActive());
        QCOMPARE(child<QTimer>(frm.get(), "tmRefreshStatus")->interval(), 2000);
        QVERIFY(frm->currentSettings().VehicleQueueRefresh);
        QCOMPARE(frm->context().adminEmail(), DefaultAdminEmail());
        QVERIFY(!QFile::exists(data(QStringLiteral("veskadmin.ini"))));
    }
}

// The status timers run only while their monitor panel is open; collapsing the panel's splitter
// pane stops them.
void TestMainWindow::timersFollowThePanels()
{
    auto frm = startConsole();
    QVERIFY(frm);
    QVERIFY(!child<QTimer>(frm.get(), "tmRefreshStatus")->isActive());
    QVERIFY(!child<QTimer>(frm.get(), "tmRefreshUserStatus")->isActive());
    QVERIFY(!child<QTimer>(frm.get(), "tmRefresh")->isActive());           // "Refresh" is off by default

    act(frm.get(), "acGPRSStatus")->trigger();
    // The panel opens after layout, so its height is waited for.
    QTRY_VERIFY(child<TMonitorPanel>(frm.get(), "pnConnectStatus")->height() >= 100);
    QVERIFY(child<QTimer>(frm.get(), "tmRefreshStatus")->isActive());
    QVERIFY(!child<QTimer>(frm.get(), "tmRefreshUserStatus")->isActive());
    const int opened = child<QSplitter>(frm.get(), "spConnectStatus")->sizes().value(1);
    // Triggered again while open, the action leaves the splitter sizes unchanged.
    act(frm.get(), "acGPRSStatus")->trigger();                    // already open: nothing changes
    QCOMPARE(child<QSplitter>(frm.get(), "spConnectStatus")->sizes().value(1), opened);
    child<QSplitter>(frm.get(), "spConnectStatus")->setSizes({1, 0});
    QTRY_VERIFY(!child<QTimer>(frm.get(), "tmRefreshStatus")->isActive());

    // The users panel opens from any tab.
    act(frm.get(), "acUserStatus")->trigger();
    QTRY_VERIFY(child<QTimer>(frm.get(), "tmRefreshUserStatus")->isActive());
    child<QTabWidget>(frm.get(), "pcMain")->setCurrentWidget(child<QWidget>(frm.get(), "tsUsers"));
    QTRY_VERIFY(child<TMonitorPanel>(frm.get(), "pnUserLog")->height() >= 100);
    child<QSplitter>(frm.get(), "spUserLog")->setSizes({1, 0});
    QTRY_VERIFY(!child<QTimer>(frm.get(), "tmRefreshUserStatus")->isActive());
}

// The refresh LEDs show busy from refreshStarted until tmHideRefresh (300 ms) runs out after
// refreshFinished, each LED apart. The refresh end time follows the default locale's short date
// and time with seconds, while the duration keeps a decimal point.
void TestMainWindow::indicators()
{
    auto frm = startConsole();
    QVERIFY(frm);
    // The vehicle list's first refresh has just run.
    QTRY_VERIFY(!child<QTimer>(frm.get(), "tmHideRefresh")->isActive());
    const QImage idle = child<QLabel>(frm.get(), "ledRefresh")->pixmap().toImage();
    QCOMPARE(child<QLabel>(frm.get(), "ledRefreshCall")->pixmap().toImage(), idle);
    frm->refreshStarted(TfrmAdmin::riVehicles);
    frm->refreshStarted(TfrmAdmin::riStatus);
    QVERIFY(child<QLabel>(frm.get(), "ledRefresh")->pixmap().toImage() != idle);
    // The status LED's busy image differs from the vehicle LED's.
    QVERIFY(child<QLabel>(frm.get(), "ledRefreshCall")->pixmap().toImage() != child<QLabel>(frm.get(), "ledRefresh")->pixmap().toImage());
    frm->refreshFinished(TfrmAdmin::riVehicles);
    QVERIFY(child<QTimer>(frm.get(), "tmHideRefresh")->isActive());
    QCOMPARE(child<QTimer>(frm.get(), "tmHideRefresh")->interval(), 300);
    QVERIFY(child<QLabel>(frm.get(), "ledRefresh")->pixmap().toImage() != idle);     // busy until the timer runs out
    QTRY_COMPARE(child<QLabel>(frm.get(), "ledRefresh")->pixmap().toImage(), idle);
    QVERIFY(!child<QTimer>(frm.get(), "tmHideRefresh")->isActive());
    // The status refresh has not finished, so its LED stays busy after the vehicle LED is back to
    // idle.
    QVERIFY(child<QLabel>(frm.get(), "ledRefreshCall")->pixmap().toImage() != idle);

    // The end time in the workstation's own date and time formats, seconds included;
    // the duration always with a point.
    const QDateTime end(QDate(2024, 3, 5), QTime(16, 7, 8));
    // Kept to restore the default locale after the loop, so later tests are not affected.
    const QLocale saved;
    const QList<QPair<QLocale, QString>> cases = {{QLocale(QLocale::Croatian, QLocale::Croatia), "16:07:08"},
                                                  {QLocale(QLocale::English, QLocale::UnitedStates), "4:07:08 PM"},
                                                  {QLocale(QLocale::German, QLocale::Germany), "16:07:08"},
                                                  {QLocale::c(), "16:07:08"}};
    for (const auto &[locale, time] : cases) {
        QLocale::setDefault(locale);
        frm->showVehicleRefreshTime(end, 1.23456);
        const QString text = child<QLabel>(frm.get(), "sbRefreshTime")->text();
        QCOMPARE(text, locale.toString(end.date(), QLocale::ShortFormat) + QLatin1Char(' ') + time);
        // 1.23456 is rounded to three decimals and keeps a point even under German, whose own
        // separator is a comma.
        QCOMPARE(child<QLabel>(frm.get(), "sbRefreshDuration")->text(), QStringLiteral("DB 1.235 sec"));
    }
    QLocale::setDefault(saved);
}

// WMShowInstance does nothing before FormInit; afterwards it restores a minimised window to its
// earlier maximised state and shows a hidden one.
void TestMainWindow::showInstance()
{
    auto frm = console();
    QVERIFY(frm->Connect());
    QVERIFY(frm->Login());
    // Not yet running: the empty main window is not shown.
    frm->WMShowInstance();
    QVERIFY(!frm->isVisible());
    QVERIFY(frm->FormInit());
    frm->show();
    frm->showMinimized();
    QVERIFY(frm->isMinimized());
    frm->WMShowInstance();
    QVERIFY(!frm->isMinimized());
    QVERIFY(frm->isMaximized());       // back to the state it had before
    frm->hide();
    frm->WMShowInstance();
    QVERIFY(frm->isVisible());
}

void TestMainWindow::lostConnection_data()
{
    QTest::addColumn<bool>("terminate");
    QTest::newRow("exit") << false;
    QTest::newRow("termination request") << true;
}

// After the server ends the console's idle connection, every refresh and both ways of closing must
// work again with no message. The console re-registers under its new connection number.
void TestMainWindow::lostConnection()
{
    QFETCH(bool, terminate);
    auto frm = startConsole();
    QVERIFY(frm);
    // One row for the connection-status list, checked below through cxEventView.
    M4TestDB::exec(QStringLiteral("INSERT INTO systemgprs SET ThreadID=9, CarID=0, UserID=0"));
    // Both monitor panels are opened so that their refreshes have views to fill.
    act(frm.get(), "acGPRSStatus")->trigger();
    act(frm.get(), "acUserStatus")->trigger();
    const int before = frm->context().connectionID();
    // The server drops the idle connection (its wait_timeout, a restart, an administrator).
    M4TestDB::exec(QStringLiteral("KILL %1").arg(before));

    // Every refresh, from its action as from its timer, works on a new connection.
    for (const char *name : {"acRefreshUsers", "acRefreshCars", "acRefreshDrivers", "acRefreshStatus",
                             "acRefreshUserStatus", "acManualRefreshVehicles"})
        act(frm.get(), name)->trigger();
    // Emits each timer's timeout directly, so the handlers run now whether or not the timer is
    // active.
    for (const char *name : {"tmRefresh", "tmRefreshStatus", "tmRefreshUserStatus"})
        QVERIFY(QMetaObject::invokeMethod(child<QTimer>(frm.get(), name), "timeout", Qt::DirectConnection));
    QVERIFY2(m_prompt.shown.isEmpty(), qPrintable(m_prompt.texts().join(QLatin1Char('\n'))));
    QCOMPARE(child<TGridView>(frm.get(), "cxUsersView")->model()->recordCount(), 4);
    QCOMPARE(child<TGridView>(frm.get(), "cxEventView")->model()->recordCount(), 1);
    QVERIFY2(child<QLabel>(frm.get(), "sbInfo")->text().isEmpty(), qPrintable(child<QLabel>(frm.get(), "sbInfo")->text()));

    // The console is registered under its new connection number, and its own row in the
    // logged-users list follows it.
    QTRY_VERIFY(frm->context().connectionID() != before);
    const int after = frm->context().connectionID();
    QCOMPARE(after, GetConnectionID(frm->context().connection()));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(ConnectionID) FROM systemcall")),
             QString::number(after));
    QCOMPARE(frm->findChild<TCommunicationMonitor *>()->connectionID(), after);

    // Closing removes the channel row and writes the log-out.
    M4TestDB::exec(QStringLiteral("KILL %1").arg(after));
    if (terminate)
        frm->requestTermination();
    else
        act(frm.get(), "dxBarButton11")->trigger();
    QVERIFY(!frm->isRunning());
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall")), QStringLiteral("0"));
    QVERIFY(!M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin=\"%1\"")
                                 .arg(frm->context().user().LoginEvent.Login))
                 .isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
