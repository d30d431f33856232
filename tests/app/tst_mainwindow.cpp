// The main window: start-up order, layout, action table, lists, timers, settings, close.
#include "app/omxcTermination.h"
#include "app/vsk45About.h"
#include "app/vsk45Admin.h"
#include "app/vsk45AdminSetup.h"
#include "drivers/vsk45DriversPanel.h"
#include "login/omxcUser.h"
#include "m4testdb.h"
#include "platform/prompt.h"
#include "settings/DBSettings.h"
#include "settings/IniFile.h"
#include "users/vsk45UsersPanel.h"

#include <QBuffer>
#include <QCheckBox>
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

QString menuText(const QMenu *menu)
{
    QStringList items;
    for (const QAction *a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return items.join(QLatin1Char(','));
}

QStringList buttonTexts(QWidget *tab)
{
    QStringList texts;
    for (const QToolButton *b : tab->findChildren<QToolButton *>())
        if (b->defaultAction())
            texts << b->defaultAction()->text();
    return texts;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetPrompt(&m_prompt); }
    void cleanupTestCase() { SetPrompt(nullptr); }
    void init();
    void cleanup();

    void formCreateReadsTheDataFolder();
    void layout();
    void actionTable();
    void focusHandlersFollowTheLists();
    void usersGrid();
    void driversGrid();

    void closeWritesLogoutChannelAndLastUser();
    void failedChannelRemovalKeepsTheWindowOpen();
    void terminationClosesLikeExit();
    void terminationSignalReachesTheWindow();
    void loginRefusals_data();
    void loginRefusals();
    void connectionFailure();
    void failedRegistrationEndsTheStart();
    void lostConnectionNeverCrashes();

    void settingsFileAppliedAtStart();
    void maximisedWindowKeepsRestoredBounds();
    void settingsDialog_data();
    void settingsDialog();
    void timersFollowThePanels();
    void indicators();
    void showInstance();

private:
    std::unique_ptr<TfrmAdmin> console(const QStringList &args = {QStringLiteral("1000001")});
    std::unique_ptr<TfrmAdmin> startConsole(const QStringList &args = {QStringLiteral("1000001")});
    QString data(const QString &name) const { return m_dir->filePath(name); }

    TScriptedPrompt m_prompt;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMainWindow::init()
{
    m_prompt = TScriptedPrompt();
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("MARIVEL4_DATA_DIR", m_dir->path().toUtf8());
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO usergroups SET UserGroupID=5, UserGroupName='Dispečeri'"));
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO users (UserID, UserName, IsAdmin, UserGroupID, UserPassword) VALUES "
        "(1000001, 'Admin', 'Y', 0, ''), (1000002, 'Ivo', 'N', 5, ''), (1000003, 'Bez grupe', 'N', 77, ''), "
        "(1000004, 'Ana', 'Y', 5, Password('tajna'))"));
    M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES "
                                  "(20, 'D', 'Vozači A'), (21, 'C', 'Kamioni')"));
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

void TestMainWindow::cleanup()
{
    qunsetenv("MARIVEL4_DATA_DIR");
    ExecuteSQL(M4TestDB::conn(), QStringLiteral("RENAME TABLE systemcall_away TO systemcall"));
}

std::unique_ptr<TfrmAdmin> TestMainWindow::console(const QStringList &args)
{
    auto frm = std::make_unique<TfrmAdmin>();
    M4TestDB::configure(frm->conMain, M4TestDB::databaseName());
    frm->SetCommandLine(args);
    return frm;
}

std::unique_ptr<TfrmAdmin> TestMainWindow::startConsole(const QStringList &args)
{
    auto frm = console(args);
    if (!frm->Connect() || !frm->Login() || !frm->FormInit())
        return nullptr;
    frm->show();
    return frm;
}

void TestMainWindow::formCreateReadsTheDataFolder()
{
    {
        TIniFile ini(data(QStringLiteral("veskdb.ini")));
        ini.WriteString(QStringLiteral("DB"), QStringLiteral("Host"), QStringLiteral("dbhost"));
        ini.WriteString(QStringLiteral("DB"), QStringLiteral("Database"), QStringLiteral("flota"));
        ini.WriteInteger(QStringLiteral("DB"), QStringLiteral("DBIndex"), 3);
        QVERIFY(WriteLastUserID(m_dir->path(), 1000002));
    }
    TfrmAdmin frm;
    QCOMPARE(frm.DataDir, m_dir->path());
    QCOMPARE(frm.conMain.HostName, QStringLiteral("dbhost"));
    QCOMPARE(frm.conMain.Database, QStringLiteral("flota"));
    QCOMPARE(frm.IDBase(), 3000000);
    QCOMPARE(frm.User->UserID, 1000002);
    QVERIFY(!frm.isVisible());
    QVERIFY(frm.frmStart);
    QVERIFY(frm.frmStart->isVisible());
    QCOMPARE(frm.spConnectStatus->sizes().value(1), 0);
    QCOMPARE(frm.spUserLog->sizes().value(1), 0);
    // A data folder that does not exist yet is created.
    const QString nested = m_dir->filePath(QStringLiteral("a/b/Marivel4"));
    qputenv("MARIVEL4_DATA_DIR", nested.toUtf8());
    TfrmAdmin other;
    QVERIFY(QFileInfo(nested).isDir());
}

void TestMainWindow::layout()
{
    auto frm = startConsole();
    QVERIFY(frm);
    QCOMPARE(frm->pcMain->count(), 3);
    QCOMPARE(frm->pcMain->tabText(0), QStringLiteral("Users   "));
    QCOMPARE(frm->pcMain->tabText(1), QStringLiteral("Vehicles   "));
    QCOMPARE(frm->pcMain->tabText(2), QStringLiteral("Drivers"));
    QCOMPARE(frm->pcMain->tabPosition(), QTabWidget::South);
    QCOMPARE(frm->pcMain->currentWidget(), frm->tsCars);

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

    QCOMPARE(buttonTexts(frm->tsUsers),
             QStringList({"Add new user", "Edit user", "Delete user", "User events", "User groups"}));
    QCOMPARE(buttonTexts(frm->tsCars), QStringList({"Add new vehicle", "Edit vehicle", "Delete vehicle",
                                                    "Vehicle events", "Vehicle file events", "Control panel"}));
    QCOMPARE(buttonTexts(frm->tsDrivers),
             QStringList({"Add new driver", "Edit driver", "Delete driver", "Driver events"}));

    QCOMPARE(menuText(frm->pmUsers), QStringLiteral("Add new user,Edit user,|,Delete user"));
    QCOMPARE(menuText(frm->pmCars), QStringLiteral("Add new vehicle,Edit vehicle,|,Send zone to vehicle,|,"
                                                   "Vehicle config,|,Delete vehicle,|,Send firmware,Send boot-loader"));
    QCOMPARE(menuText(frm->pmDrivers),
             QStringLiteral("Add new driver,Edit driver,|,Change driver ID,|,Delete driver"));
    QCOMPARE(menuText(frm->pmCommunication), QStringLiteral("Force to disconnect,|,Delete inactive thread"));

    QCOMPARE(frm->sbInfo->width(), 250);
    QCOMPARE(frm->sbRefreshTime->width(), 180);
    QCOMPARE(frm->sbRefreshDuration->width(), 100);
    QVERIFY(frm->sbInfo->text().isEmpty());
    const auto fields = frm->statusBar()->findChildren<QLabel *>();
    QVERIFY(fields.indexOf(frm->sbInfo) < fields.indexOf(frm->ledRefresh));
    QVERIFY(fields.indexOf(frm->ledRefresh) < fields.indexOf(frm->ledRefreshCall));
    QVERIFY(fields.indexOf(frm->ledRefreshCall) < fields.indexOf(frm->ledRefreshUser));
    // The plug-in hosts of the vehicle list and the monitor panels.
    for (QWidget *host : {frm->pnCars, frm->pnConnectStatus, frm->pnUserLog})
        QVERIFY(host->layout());
    QCOMPARE(frm->pnConnectStatus->minimumHeight(), 100);
    QCOMPARE(frm->pnUserLog->minimumHeight(), 100);
}

void TestMainWindow::actionTable()
{
    TfrmAdmin frm;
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
        auto *a = frm.findChild<QAction *>(e.first);
        QVERIFY2(a, qPrintable(e.first));
        QCOMPARE(a->text(), e.second);
    }
    for (const char *name : {"acRefreshUsers", "acRefreshCars", "acRefreshDrivers", "acRefreshStatus",
                             "acRefreshUserStatus"})
        QVERIFY2(frm.findChild<QAction *>(QLatin1String(name)), name);

    // Built now: settings, About, the panel openers, the list and monitor refreshes, the
    // user-events log, the monitor's two commands and Exit.
    for (QAction *a : {frm.acSettings, frm.acAbout, frm.acUserStatus, frm.acGPRSStatus, frm.acRefreshUsers,
                       frm.acRefreshDrivers, frm.acRefreshCars, frm.acManualRefreshVehicles, frm.acRefreshStatus,
                       frm.acRefreshUserStatus, frm.acUserEvents, frm.dxBarButton11})
        QVERIFY2(a->isEnabled() && frm.IsPlugged(a), qPrintable(a->objectName()));
    for (QAction *a : {frm.acForceToClose, frm.acDeleteInvalid})
        QVERIFY2(frm.IsPlugged(a), qPrintable(a->objectName()));
    // Everything else waits for its window, whatever the focus says.
    for (QAction *a : {frm.acUserNew, frm.acCarNew, frm.acCarConfig, frm.acCarEvents, frm.acBackUp,
                       frm.acDriverNew}) {
        QVERIFY2(!a->isEnabled() && !frm.IsPlugged(a), qPrintable(a->objectName()));
        frm.SetActionEnabled(a, true);
        QVERIFY(!a->isEnabled());
    }
    int calls = 0;
    frm.PlugAction(frm.acBackUp, [&] { ++calls; });
    QVERIFY(frm.acBackUp->isEnabled());
    frm.acBackUp->trigger();
    QCOMPARE(calls, 1);
}

void TestMainWindow::focusHandlersFollowTheLists()
{
    auto frm = startConsole();
    QVERIFY(frm);
    int edits = 0, driverEdits = 0;
    frm->PlugAction(frm->acUserEdit, [&] { ++edits; });
    frm->PlugAction(frm->acUserDelete, [] {});
    frm->PlugAction(frm->acDriverEdit, [&] { ++driverEdits; });
    frm->PlugAction(frm->acDriverChangeID, [] {});
    frm->PlugAction(frm->acCarEdit, [] {});
    frm->PlugAction(frm->acCarNew, [] {});
    frm->cxUsersViewFocusedRecordChanged(false);
    frm->cxDriversViewFocusedRecordChanged(false);
    frm->cxCarsViewFocusedRecordChanged(false);
    QVERIFY(!frm->acUserEdit->isEnabled());
    QVERIFY(!frm->acDriverEdit->isEnabled());
    QVERIFY(!frm->acCarEdit->isEnabled());
    QVERIFY(frm->acCarNew->isEnabled());

    frm->pcMain->setCurrentWidget(frm->tsUsers);
    QVERIFY(frm->pnUsers->FocusUser(1000002));
    QVERIFY(frm->acUserEdit->isEnabled());
    QVERIFY(frm->acUserDelete->isEnabled());
    QVERIFY(!frm->acDriverEdit->isEnabled());
    QTreeView *usersTree = frm->pnUsers->cxUsersView->treeView();
    const QModelIndex focused = usersTree->currentIndex().siblingAtColumn(frm->pnUsers->cxUsersViewUserName);
    QTRY_VERIFY(usersTree->viewport()->isVisible() && usersTree->visualRect(focused).isValid());
    QTest::mouseClick(usersTree->viewport(), Qt::LeftButton, {}, usersTree->visualRect(focused).center());
    QTest::mouseDClick(usersTree->viewport(), Qt::LeftButton, {}, usersTree->visualRect(focused).center());
    QCOMPARE(edits, 1);
    // A group row is not a record.
    frm->pnUsers->cxUsersView->setFocusedRowIndex(0);
    QVERIFY(frm->pnUsers->cxUsersView->isGroupRowFocused());
    QVERIFY(!frm->acUserEdit->isEnabled());
    QVERIFY(!frm->acUserDelete->isEnabled());
    // A refresh keeps the focused user while it is listed.
    QVERIFY(frm->pnUsers->FocusUser(1000002));
    frm->acRefreshUsers->trigger();
    QCOMPARE(frm->pnUsers->FocusedUserID(), 1000002);
    QVERIFY(frm->acUserEdit->isEnabled());

    frm->pcMain->setCurrentWidget(frm->tsDrivers);
    QVERIFY(frm->pnDrivers->FocusDriver(1000011));
    QVERIFY(frm->acDriverEdit->isEnabled());
    QVERIFY(frm->acDriverChangeID->isEnabled());
    QVERIFY(!frm->acDriverDelete->isEnabled());   // not plugged
    emit frm->pnDrivers->recordDoubleClicked();
    QCOMPARE(driverEdits, 1);

    frm->cxCarsViewFocusedRecordChanged(true);
    QVERIFY(frm->acCarEdit->isEnabled());
    QVERIFY(!frm->acCarConfig->isEnabled());      // not plugged
}

void TestMainWindow::usersGrid()
{
    auto frm = startConsole();
    QVERIFY(frm);
    const TUsersPanel *p = frm->pnUsers;
    const TGridModel *m = p->cxUsersView->model();
    QStringList rows;
    for (int g = 0; g < m->rowCount(); ++g) {
        const QModelIndex group = m->index(g, 0);
        QVERIFY(p->cxUsersView->isExpanded(group));
        QStringList users;
        for (int r = 0; r < m->rowCount(group); ++r) {
            const int record = m->recordOf(m->index(r, 0, group));
            users << m->displayText(record, p->cxUsersViewUserName) + QLatin1Char('/')
                         + m->displayText(record, p->cxUsersViewIsAdmin) + QLatin1Char('/')
                         + m->displayText(record, p->cxUsersViewGroupID);
        }
        rows << m->groupValue(group).toString() + QLatin1Char(':') + users.join(QLatin1Char(','));
    }
    QCOMPARE(rows, QStringList({":Bez grupe/Ordinary/77", "Dispečeri:Ana/Administrator/5,Ivo/Ordinary/5",
                                "Negrupirano:Admin/Administrator/0"}));
    QCOMPARE(p->RecordCount(), 4);
    QCOMPARE(m->footerTextForColumn(p->cxUsersViewUserName), QStringLiteral("4"));
    for (int c : {p->cxUsersViewUserID, p->cxUsersViewGroupName, p->cxUsersViewGroupID})
        QVERIFY(!p->cxUsersView->isColumnVisible(c));
    QCOMPARE(m->headerData(p->cxUsersViewUserName, Qt::Horizontal).toString(), QStringLiteral("User name"));
    QCOMPARE(m->headerData(p->cxUsersViewIsAdmin, Qt::Horizontal).toString(), QStringLiteral("Privilegies"));
    QVERIFY(frm->pnUsers->FocusUser(1000004));
    QCOMPARE(frm->pnUsers->FocusedUserID(), 1000004);

    M4TestDB::exec(QStringLiteral("DELETE FROM users WHERE UserID<>1000001"));
    frm->acRefreshUsers->trigger();
    QCOMPARE(frm->pnUsers->RecordCount(), 1);
    QCOMPARE(m->rowCount(), 1);
}

void TestMainWindow::driversGrid()
{
    auto frm = startConsole();
    QVERIFY(frm);
    TDriversPanel *p = frm->pnDrivers;
    const TGridModel *m = p->cxDriversView->model();
    QStringList rows;
    for (int record : m->displayOrder()) {
        QStringList cells;
        for (int c : {p->cxDriversViewName, p->cxDriversViewGroup, p->cxDriversViewAUXCode, p->cxDriversViewButton,
                      p->cxDriversViewDesc, p->cxDriversViewID})
            cells << m->displayText(record, c);
        cells << (m->picture(record, p->cxDriversViewImage).isNull() ? "-" : "photo");
        rows << cells.join(QLatin1Char('|'));
    }
    QCOMPARE(rows, QStringList({"Ana|||0x00||1000011|-", "Marko|Vozači A|A1|0x1A2B|prvi\nred|1000010|photo",
                                "Zvonko|||0xFFFFFFFFFFFFFFFF||1000012|-"}));
    QCOMPARE(p->lbDriverCount->text(), QStringLiteral("3"));
    QVERIFY(!p->cxDriversView->isColumnVisible(p->cxDriversViewID));
    QCOMPARE(m->headerData(p->cxDriversViewButton, Qt::Horizontal).toString(), QStringLiteral("iButton key"));

    p->cxDriversView->setFilterText(QStringLiteral("ark"));
    QCOMPARE(p->lbDriverCount->text(), QStringLiteral("1"));
    p->cxDriversView->clearFilter();
    QCOMPARE(p->lbDriverCount->text(), QStringLiteral("3"));
    M4TestDB::exec(QStringLiteral("DELETE FROM drivers WHERE DriverID=1000011"));
    frm->acRefreshDrivers->trigger();
    QCOMPARE(p->lbDriverCount->text(), QStringLiteral("2"));
}

void TestMainWindow::closeWritesLogoutChannelAndLastUser()
{
    auto frm = startConsole();
    QVERIFY(frm);
    const int cid = frm->ConnectionID;
    QVERIFY(cid > 0);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall WHERE ConnectionID=%1").arg(cid)),
             QStringLiteral("1"));
    // An earlier run's row with the same connection number, and a sentinel log-out on ours.
    M4TestDB::exec(QStringLiteral("INSERT INTO userevents SET UserID=1000001, ConnectionID=%1, "
                                  "UserLogin='2019-05-05 10:00:00', UserLogout='2019-05-05 10:00:00'").arg(cid));
    M4TestDB::exec(QStringLiteral("UPDATE userevents SET UserLogout='2000-01-01 00:00:00' WHERE UserLogin=\"%1\"")
                       .arg(frm->User->LoginEvent.Login));
    QVERIFY(!QFile::exists(data(QStringLiteral("veskuser.ini"))));

    QVERIFY(frm->close());
    QVERIFY(!frm->IsRunning());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall")), QStringLiteral("0"));
    QVERIFY(M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin=\"%1\"")
                                .arg(frm->User->LoginEvent.Login))
            >= frm->User->LoginEvent.Login);
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin='2019-05-05 10:00:00'")),
             QStringLiteral("2019-05-05 10:00:00"));
    QCOMPARE(ReadLastUserID(m_dir->path()), 1000001);
    QVERIFY(TIniFile(data(QStringLiteral("veskadmin.ini"))).ValueExists(QStringLiteral("Position"),
                                                                       QStringLiteral("State")));
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestMainWindow::failedChannelRemovalKeepsTheWindowOpen()
{
    TIniFile(data(QStringLiteral("veskadmin.ini"))).WriteBool(QStringLiteral("Admin"), QStringLiteral("Refresh"), true);
    auto frm = startConsole();
    QVERIFY(frm);
    QVERIFY(frm->tmRefresh->isActive());
    const QString login = frm->User->LoginEvent.Login;
    M4TestDB::exec(QStringLiteral("UPDATE userevents SET UserLogout='2000-01-01 00:00:00'"));
    M4TestDB::exec(QStringLiteral("RENAME TABLE systemcall TO systemcall_away"));

    frm->dxBarButton11->trigger();
    QVERIFY(frm->isVisible());
    QVERIFY(frm->IsRunning());
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().icon, int(IPrompt::Error));
    QVERIFY2(m_prompt.lastText().contains(QStringLiteral("systemcall")), qPrintable(m_prompt.lastText()));
    QVERIFY(TIniFile(data(QStringLiteral("veskadmin.ini")))         // saved before the failing step
                .ValueExists(QStringLiteral("Position"), QStringLiteral("State")));
    QVERIFY(!QFile::exists(data(QStringLiteral("veskuser.ini"))));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin=\"%1\"").arg(login)),
             QStringLiteral("2000-01-01 00:00:00"));
    QVERIFY(frm->tmRefresh->isActive());          // the window goes on as before

    M4TestDB::exec(QStringLiteral("RENAME TABLE systemcall_away TO systemcall"));
    QVERIFY(frm->close());
    QCOMPARE(ReadLastUserID(m_dir->path()), 1000001);
    QVERIFY(M4TestDB::value(QStringLiteral("SELECT UserLogout FROM userevents WHERE UserLogin=\"%1\"").arg(login))
            != QStringLiteral("2000-01-01 00:00:00"));
}

void TestMainWindow::terminationClosesLikeExit()
{
    auto frm = startConsole();
    QVERIFY(frm);
    // A modal window is open when the request comes.
    bool aboutClosed = false;
    QTimer::singleShot(0, frm.get(), [&] {
        if (QTest::qWaitFor([] { return qobject_cast<TfrmAbout *>(QApplication::activeModalWidget()); }, 5000))
            frm->RequestTermination();
    });
    frm->acAbout->trigger();
    aboutClosed = !QApplication::activeModalWidget();
    QVERIFY(aboutClosed);
    QVERIFY(!frm->isVisible());
    QVERIFY(!frm->IsRunning());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall")), QStringLiteral("0"));
    QCOMPARE(ReadLastUserID(m_dir->path()), 1000001);
}

void TestMainWindow::terminationSignalReachesTheWindow()
{
    auto frm = startConsole();
    QVERIFY(frm);
    TTerminationWatcher watcher;
    QSignalSpy requested(&watcher, &TTerminationWatcher::terminationRequested);
    connect(&watcher, &TTerminationWatcher::terminationRequested, frm.get(), &TfrmAdmin::RequestTermination);
    ::raise(SIGINT);
    QTRY_COMPARE(requested.count(), 1);
    QCOMPARE(requested.first().first().toInt(), int(SIGINT));
    QVERIFY(!frm->IsRunning());
    QCOMPARE(ReadLastUserID(m_dir->path()), 1000001);
}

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
    QCOMPARE(ok->User->UserName, QStringLiteral("Ana"));
}

void TestMainWindow::connectionFailure()
{
    TfrmAdmin frm;
    frm.conMain.Socket.clear();
    frm.conMain.HostName = QStringLiteral("127.0.0.1");
    frm.conMain.Port = 1;
    QVERIFY(!frm.Connect());
    QCOMPARE(m_prompt.texts(), QStringList{QStringLiteral("Greška kod spajanja na bazu podataka")});
    QCOMPARE(m_prompt.shown.first().icon, int(IPrompt::Error));
}

void TestMainWindow::failedRegistrationEndsTheStart()
{
    auto frm = console();
    QVERIFY(frm->Connect());
    QVERIFY(frm->Login());
    M4TestDB::exec(QStringLiteral("RENAME TABLE systemcall TO systemcall_away"));
    QVERIFY(!frm->FormInit());
    QVERIFY(!frm->IsRunning());
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().icon, int(IPrompt::Error));
    QVERIFY(m_prompt.lastText().contains(QStringLiteral("systemcall")));
    // Ending here writes nothing.
    QVERIFY(frm->close());
    QVERIFY(!QFile::exists(data(QStringLiteral("veskuser.ini"))));
}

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
        s.Left = 5000;
        s.Top = 10;
        s.Width = 700;
        s.Height = 450;
        s.State = 0;
        QVERIFY(SaveAdminSettings(data(QStringLiteral("veskadmin.ini")), s));
    }
    auto frm = startConsole();
    QVERIFY(frm);
    QVERIFY(frm->tmRefresh->isActive());
    QCOMPARE(frm->tmRefresh->interval(), 2500);
    QCOMPARE(frm->tmRefreshStatus->interval(), 3000);
    QCOMPARE(frm->tmRefreshUserStatus->interval(), 4000);
    QCOMPARE(frm->AdminEmail, QStringLiteral("noc@firma.hr"));
    QVERIFY(!frm->VehicleStatusRefresh);
    QVERIFY(frm->VehicleQueueRefresh);
    QCOMPARE(frm->SavedLeft, 0);     // beyond the desktop
    QCOMPARE(frm->SavedTop, 10);
    QCOMPARE(frm->normalGeometry(), QRect(0, 10, 700, 450));
    QVERIFY(!frm->isMaximized());
    QVERIFY(frm->close());
    QVERIFY(!frm->tmRefresh->isActive());
    const TAdminSettings saved = LoadAdminSettings(data(QStringLiteral("veskadmin.ini")));
    QCOMPARE(saved.Refresh, true);
    QCOMPARE(saved.RefreshInterval, 2500);
}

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

void TestMainWindow::settingsDialog()
{
    QFETCH(bool, confirm);
    auto frm = startConsole();
    QVERIFY(frm);
    frm->tmRefresh->setInterval(2500);
    int shownSeconds = -1;
    QTimer::singleShot(0, frm.get(), [&] {
        QTRY_VERIFY(qobject_cast<TfrmAdminSetup *>(QApplication::activeModalWidget()));
        auto *dlg = qobject_cast<TfrmAdminSetup *>(QApplication::activeModalWidget());
        shownSeconds = dlg->edtRefresh->value();
        dlg->cbRefresh->setChecked(true);
        dlg->edtRefreshCall->setValue(7);
        dlg->cbVehicleQueueRefresh->setChecked(false);
        dlg->edtEmail->setText(QStringLiteral("novi@firma.hr"));
        QTest::mouseClick(confirm ? dlg->btnOk : dlg->btncancel, Qt::LeftButton);
    });
    frm->acSettings->trigger();
    QCOMPARE(shownSeconds, 2);
    if (confirm) {
        QCOMPARE(frm->tmRefresh->interval(), 2000);
        QVERIFY(frm->tmRefresh->isActive());
        QCOMPARE(frm->tmRefreshStatus->interval(), 7000);
        QVERIFY(!frm->VehicleQueueRefresh);
        QCOMPARE(frm->AdminEmail, QStringLiteral("novi@firma.hr"));
        const TAdminSettings saved = LoadAdminSettings(data(QStringLiteral("veskadmin.ini")));
        QCOMPARE(saved.RefreshInterval, 2000);
        QCOMPARE(saved.Refresh, true);
        QCOMPARE(saved.RefreshCallInterval, 7000);
        QCOMPARE(saved.VehicleQueueRefresh, false);
        QCOMPARE(saved.AdminEmail, QStringLiteral("novi@firma.hr"));
    } else {
        QCOMPARE(frm->tmRefresh->interval(), 2500);
        QVERIFY(!frm->tmRefresh->isActive());
        QCOMPARE(frm->tmRefreshStatus->interval(), 2000);
        QVERIFY(frm->VehicleQueueRefresh);
        QCOMPARE(frm->AdminEmail, DefaultAdminEmail());
        QVERIFY(!QFile::exists(data(QStringLiteral("veskadmin.ini"))));
    }
}

void TestMainWindow::timersFollowThePanels()
{
    auto frm = startConsole();
    QVERIFY(frm);
    QVERIFY(!frm->tmRefreshStatus->isActive());
    QVERIFY(!frm->tmRefreshUserStatus->isActive());
    QVERIFY(!frm->tmRefresh->isActive());           // "Refresh" is off by default

    frm->acGPRSStatus->trigger();
    QTRY_VERIFY(frm->pnConnectStatus->height() >= 100);
    QVERIFY(frm->tmRefreshStatus->isActive());
    QVERIFY(!frm->tmRefreshUserStatus->isActive());
    const int opened = frm->spConnectStatus->sizes().value(1);
    frm->acGPRSStatus->trigger();                    // already open: nothing changes
    QCOMPARE(frm->spConnectStatus->sizes().value(1), opened);
    frm->spConnectStatus->setSizes({1, 0});
    QTRY_VERIFY(!frm->tmRefreshStatus->isActive());

    // The users panel opens from any tab.
    frm->acUserStatus->trigger();
    QTRY_VERIFY(frm->tmRefreshUserStatus->isActive());
    frm->pcMain->setCurrentWidget(frm->tsUsers);
    QTRY_VERIFY(frm->pnUserLog->height() >= 100);
    frm->spUserLog->setSizes({1, 0});
    QTRY_VERIFY(!frm->tmRefreshUserStatus->isActive());
}

void TestMainWindow::indicators()
{
    auto frm = startConsole();
    QVERIFY(frm);
    // The vehicle list's first refresh has just run.
    QTRY_VERIFY(!frm->tmHideRefresh->isActive());
    const QImage idle = frm->ledRefresh->pixmap().toImage();
    QCOMPARE(frm->ledRefreshCall->pixmap().toImage(), idle);
    frm->RefreshStarted(TfrmAdmin::riVehicles);
    frm->RefreshStarted(TfrmAdmin::riStatus);
    QVERIFY(frm->ledRefresh->pixmap().toImage() != idle);
    QVERIFY(frm->ledRefreshCall->pixmap().toImage() != frm->ledRefresh->pixmap().toImage());
    frm->RefreshFinished(TfrmAdmin::riVehicles);
    QVERIFY(frm->tmHideRefresh->isActive());
    QCOMPARE(frm->tmHideRefresh->interval(), 300);
    QVERIFY(frm->ledRefresh->pixmap().toImage() != idle);     // busy until the timer runs out
    QTRY_COMPARE(frm->ledRefresh->pixmap().toImage(), idle);
    QVERIFY(!frm->tmHideRefresh->isActive());
    QVERIFY(frm->ledRefreshCall->pixmap().toImage() != idle);

    frm->ShowVehicleRefreshTime(QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8)), 1.23456);
    QCOMPARE(frm->sbRefreshDuration->text(), QStringLiteral("DB 1.235 sec"));
    QVERIFY(frm->sbRefreshTime->text().contains(QStringLiteral("06:07:08")));
}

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

void TestMainWindow::lostConnectionNeverCrashes()
{
    auto frm = startConsole();
    QVERIFY(frm);
    M4TestDB::exec(QStringLiteral("INSERT INTO systemgprs SET ThreadID=9, CarID=0, UserID=0"));
    frm->acGPRSStatus->trigger();
    frm->acUserStatus->trigger();
    M4TestDB::exec(QStringLiteral("KILL %1").arg(frm->ConnectionID));

    // Every refresh, from its action as from its timer, reads nothing and raises nothing.
    for (QAction *a : {frm->acRefreshUsers, frm->acRefreshCars, frm->acRefreshDrivers, frm->acRefreshStatus,
                       frm->acRefreshUserStatus, frm->acManualRefreshVehicles})
        a->trigger();
    for (QTimer *t : {frm->tmRefresh, frm->tmRefreshStatus, frm->tmRefreshUserStatus})
        QVERIFY(QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection));
    QVERIFY(m_prompt.shown.isEmpty());

    // The failing channel removal is shown and the window stays.
    frm->dxBarButton11->trigger();
    QVERIFY(frm->IsRunning());
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().icon, int(IPrompt::Error));
    QVERIFY(!m_prompt.lastText().isEmpty());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall")), QStringLiteral("1"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
