/*
 * Builds and runs the administrator console's main window. The constructor creates the actions
 * from a table, then the timers, menus, three list tabs with button rows and splitters, and the
 * status bar with its refresh indicators. It then plugs in the vehicle list and monitor panels,
 * shows the splash and loads the data folder. main then calls Connect, Login and FormInit in that
 * order; the first showEvent closes the splash and applies the saved geometry. Every handled
 * action runs through plugAction, which enables it and turns EDatabaseError into an error message.
 * m_running is set by FormInit and cleared by finishClose, and it decides whether closing
 * unregisters, whether reconnects are followed and how the window is brought forward.
 */
#include "app/vsk45Admin.h"
#include "console/omxcConsoleContext.h"
#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"
#include "alarms/vsk45AlarmGen.h"
#include "app/vsk45About.h"
#include "app/vsk45AdminSetup.h"
#include "base/vsk45Images.h"
#include "app/vsk45Start.h"
#include "drivers/vsk45DriversPanel.h"
#include "logs/vsk45CarEvents.h"
#include "drivers/vsk45DriverList.h"
#include "drivers/vsk45DriversEvents.h"
#include "drivers/vsk45EditDriver.h"
#include "logs/vsk45UserEvents.h"
#include "maint/vsk45BackUp.h"
#include "maint/vsk45Maintain.h"
#include "login/omxcLogin.h"
#include "login/omxcUser.h"
#include "login/vsk45Login.h"
#include "platform/accessnames.h"
#include "platform/prompt.h"
#include "queues/omxcCarFileQueue.h"
#include "queues/vsk45CarFileSend.h"
#include "queues/vsk45CarCommands.h"
#include "queues/vsk45CarFiles.h"
#include "queues/vsk45SendZone.h"
#include "queues/vsk45SleepCommand.h"
#include "serverlink/omxcCallChannel.h"
#include "serverlink/vsk45Control.h"
#include "serverlink/vsk45MonitorPanels.h"
#include "settings/DataDir.h"
#include "users/omxcUserEdit.h"
#include "users/vsk45EditUser.h"
#include "users/vsk45GroupEdit.h"
#include "users/vsk45UserGroups.h"
#include "users/vsk45UsersPanel.h"
#include "vehicles/omxcCarType.h"
#include "vehicles/vsk45CarTypeEdit.h"
#include "vehicles/vsk45CarConfig.h"
#include "vehicles/vsk45CarsPanel.h"
#include "vehicles/vsk45DeleteCar.h"
#include "vehicles/vsk45EditCar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Null entries become separators, so {a, nullptr, b} gives a, a line, b. The same menu is returned
// so the call can sit inside addMenu or an assignment.
QMenu *fillMenu(QMenu *menu, const QList<QAction *> &items)
{
    for (QAction *a : items) {
        if (a)
            menu->addAction(a);
        else
            menu->addSeparator();
    }
    return menu;
}

// Creates an empty container with a zero-margin vertical layout. plugPanels later adds the vehicle
// list through layout(), which therefore must not be replaced.
QWidget *hostWidget(const QString &name, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return w;
}

} // namespace

// The build order matters. The timers, menus and button rows use the actions, and plugPanels needs
// pnCars, both splitters and the popup menus. FormCreate sizes the splitters only after plugPanels
// has given each one its second pane.
TfrmAdmin::TfrmAdmin(TConsoleContext &context, QWidget *parent) : QMainWindow(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmAdmin"));
    createActions();
    createTimers();
    createMenus();
    createTabs();
    createStatusBar();
    plugPanels();
    FormCreate();
}

// The reconnect callback set in Connect captures this, so it is cleared before the window goes.
TfrmAdmin::~TfrmAdmin()
{
    m_context.connection()->OnReconnected = nullptr;
}

// setSizes {1, 0} gives all height to the list pane and none to the monitor pane added in
// plugPanels.
void TfrmAdmin::FormCreate()
{
    // Both bottom panels start collapsed.
    spConnectStatus->setSizes({1, 0});
    spUserLog->setSizes({1, 0});
    // The splash shows until the window has been shown.
    frmStart = new TfrmStart(this);
    frmStart->show();
    frmStart->repaint();
    QCoreApplication::processEvents();
    // Data folder, connection settings and the last user, preselected at log-in.
    m_context.loadFromDataFolder();
}

// ---------------------------------------------------------------- construction

void TfrmAdmin::createActions()
{
    // Actions without a handler below stay disabled until their window is plugged in.
    struct TActionDef {
        // A pointer to member lets the loop below assign each new action into its named field.
        QAction *TfrmAdmin::*member;
        const char *name;
        const char *caption;
        int icon;            // QStyle::StandardPixmap, or -1
    };

    // Each row yields one action. Its object name is also the key in m_actionsByName and the base
    // of the button name in buttonRow.
    const TActionDef actionTable[] = {
        {&TfrmAdmin::acSettings, "acSettings", "Settings", QStyle::SP_FileDialogDetailedView},
        {&TfrmAdmin::acUserStatus, "acUserStatus", "User connection status", QStyle::SP_ComputerIcon},
        {&TfrmAdmin::acUserGroups, "acUserGroups", "User groups", QStyle::SP_DirIcon},
        {&TfrmAdmin::acUserNew, "acUserNew", "Add new user", QStyle::SP_FileDialogNewFolder},
        {&TfrmAdmin::acUserEdit, "acUserEdit", "Edit user", QStyle::SP_FileDialogContentsView},
        {&TfrmAdmin::acUserDelete, "acUserDelete", "Delete user", QStyle::SP_TrashIcon},
        {&TfrmAdmin::acUserEvents, "acUserEvents", "User events", QStyle::SP_FileDialogInfoView},
        {&TfrmAdmin::acGPRSStatus, "acGPRSStatus", "Connection status", QStyle::SP_DriveNetIcon},
        {&TfrmAdmin::acManualRefreshVehicles, "acManualRefreshVehicles", "Refresh vehicles", QStyle::SP_BrowserReload},
        {&TfrmAdmin::acCarControl, "acCarControl", "Control panel", QStyle::SP_MediaPlay},
        {&TfrmAdmin::acCarConfig, "acCarConfig", "Vehicle config", QStyle::SP_FileDialogDetailedView},
        {&TfrmAdmin::acCarSendZone, "acCarSendZone", "Send zone to vehicle", QStyle::SP_ArrowUp},
        {&TfrmAdmin::acSendSleepCommand, "acSendSleepCommand", "Send sleep command...", QStyle::SP_MediaPause},
        {&TfrmAdmin::acCarNew, "acCarNew", "Add new vehicle", QStyle::SP_FileDialogNewFolder},
        {&TfrmAdmin::acCarEdit, "acCarEdit", "Edit vehicle", QStyle::SP_FileDialogContentsView},
        {&TfrmAdmin::acCarDelete, "acCarDelete", "Delete vehicle", QStyle::SP_TrashIcon},
        {&TfrmAdmin::acCarEvents, "acCarEvents", "Vehicle events", QStyle::SP_FileDialogInfoView},
        {&TfrmAdmin::acCarFiles, "acCarFiles", "Vehicle file events", QStyle::SP_FileIcon},
        {&TfrmAdmin::acCarCommands, "acCarCommands", "Vehicle command events", QStyle::SP_FileDialogListView},
        {&TfrmAdmin::acCarSendFirmware, "acCarSendFirmware", "Send firmware", -1},
        {&TfrmAdmin::acCarSendBoot, "acCarSendBoot", "Send boot-loader", -1},
        {&TfrmAdmin::acDriverLogin, "acDriverLogin", "Current drivers registration", QStyle::SP_FileDialogListView},
        {&TfrmAdmin::acDriverNew, "acDriverNew", "Add new driver", QStyle::SP_FileDialogNewFolder},
        {&TfrmAdmin::acDriverEdit, "acDriverEdit", "Edit driver", QStyle::SP_FileDialogContentsView},
        {&TfrmAdmin::acDriverDelete, "acDriverDelete", "Delete driver", QStyle::SP_TrashIcon},
        {&TfrmAdmin::acDriverChangeID, "acDriverChangeID", "Change driver ID", -1},
        {&TfrmAdmin::acDriverEvents, "acDriverEvents", "Driver events", QStyle::SP_FileDialogInfoView},
        {&TfrmAdmin::acAlarmGenerator, "acAlarmGenerator", "Alarm generator", QStyle::SP_MessageBoxWarning},
        {&TfrmAdmin::acBackUp, "acBackUp", "Database backup", QStyle::SP_DriveHDIcon},
        {&TfrmAdmin::acMaintain, "acMaintain", "Maintaince", QStyle::SP_BrowserReload},
        {&TfrmAdmin::acForceToClose, "acForceToClose", "Force to disconnect", QStyle::SP_DialogCloseButton},
        {&TfrmAdmin::acDeleteInvalid, "acDeleteInvalid", "Delete inactive thread", QStyle::SP_TrashIcon},
        {&TfrmAdmin::acAbout, "acAbout", "About", QStyle::SP_MessageBoxInformation},
        {&TfrmAdmin::acRefreshUsers, "acRefreshUsers", "Refresh users", -1},
        {&TfrmAdmin::acRefreshCars, "acRefreshCars", "Refresh vehicle list", -1},
        {&TfrmAdmin::acRefreshDrivers, "acRefreshDrivers", "Refresh drivers", -1},
        {&TfrmAdmin::acRefreshStatus, "acRefreshStatus", "Refresh connection status", -1},
        {&TfrmAdmin::acRefreshUserStatus, "acRefreshUserStatus", "Refresh logged users", -1},
        {&TfrmAdmin::dxBarButton11, "dxBarButton11", "Exit", QStyle::SP_DialogCloseButton},
    };

    // Every action starts disabled. Only plugAction, or an explicit setEnabled, turns one on.
    for (const TActionDef &def : actionTable) {
        auto *a = new QAction(QString::fromUtf8(def.caption), this);
        a->setObjectName(QString::fromLatin1(def.name));
        // An icon value of -1 means the action gets no icon.
        if (def.icon >= 0)
            a->setIcon(style()->standardIcon(QStyle::StandardPixmap(def.icon)));
        this->*(def.member) = a;
        m_actions << a;
        m_actionsByName.insert(a->objectName(), a);
        a->setEnabled(false);
    }
    // plugAction enables each action it connects, which is why the row-dependent actions are
    // disabled again at the end. Lambdas that use pnDrivers or m_cars dereference them only when
    // triggered, after createTabs and plugPanels have set them.
    plugAction(acSettings, [this] { acSettingsExecute(); });
    plugAction(acAbout, [this] { acAboutExecute(); });
    plugAction(acRefreshUsers, [this] { acRefreshUsersExecute(); });
    plugAction(acRefreshDrivers, [this] { acRefreshDriversExecute(); });
    plugAction(dxBarButton11, [this] { dxBarButton11Click(); });
    plugAction(acUserEvents, [this] { acUserEventsExecute(); });
    plugAction(acCarEvents, [this] { acCarEventsExecute(); });
    plugAction(acUserNew, [this] { acUserNewExecute(); });
    plugAction(acUserEdit, [this] { acUserEditExecute(); });
    plugAction(acUserDelete, [this] { acUserDeleteExecute(); });
    plugAction(acUserGroups, [this] { acUserGroupsExecute(this); });
    plugAction(acAlarmGenerator, [this] { acAlarmGeneratorExecute(); });
    plugAction(acBackUp, [this] { acBackUpExecute(); });
    plugAction(acMaintain, [this] { acMaintainExecute(); });
    plugAction(acDriverNew, [this] { acDriverNewExecute(); });
    plugAction(acDriverEdit, [this] { acDriverEditExecute(); });
    plugAction(acDriverDelete, [this] { pnDrivers->acDriverDeleteExecute(); });
    plugAction(acDriverChangeID, [this] { pnDrivers->acDriverChangeIDExecute(); });
    plugAction(acDriverLogin, [this] { acDriverLoginExecute(); });
    plugAction(acDriverEvents, [this] { acDriverEventsExecute(); });
    // Until a user row is focused.
    acUserEdit->setEnabled(false);
    acUserDelete->setEnabled(false);
    // Until a driver row is focused.
    acDriverEdit->setEnabled(false);
    acDriverDelete->setEnabled(false);
    acDriverChangeID->setEnabled(false);
}

void TfrmAdmin::plugPanels()
{
    // The vehicle list.
    m_cars = new TCarsPanel(pnCars);
    m_cars->setObjectName(QStringLiteral("CarsPanel"));
    pnCars->layout()->addWidget(m_cars);
    m_cars->setContext(m_context);
    m_cars->setContextMenu(pmCars);
    m_cars->setEditAction(acCarEdit);
    // The car ID argument is not used; the handlers read focusedCarID when they run.
    connect(m_cars, &TCarsPanel::focusedCarChanged, this,
            [this](bool hasCar, int) { cxCarsViewFocusedRecordChanged(hasCar); });
    connect(m_cars, &TCarsPanel::refreshStarted, this, [this] { refreshStarted(riVehicles); });
    // An empty refresh status text from the panel clears the info field. A failure text set by
    // refreshFailed therefore lasts until a later refresh finishes with no status text.
    connect(m_cars, &TCarsPanel::refreshTimed, this, [this](const QDateTime &end, double seconds) {
        if (m_cars->refreshStatusText().isEmpty())
            sbInfo->clear();
        showVehicleRefreshTime(end, seconds);
        refreshFinished(riVehicles);
    });
    // A failed refresh says so in the status bar too; the list keeps its rows.
    connect(m_cars, &TCarsPanel::refreshFailed, this, [this](const QString &text) {
        sbInfo->setText(text);
        sbInfo->setToolTip(text);
    });
    // Both refresh options are handed to the panel on every refresh. A settings change takes
    // effect from the next manual or timed refresh.
    plugAction(acRefreshCars, [this] {
        m_cars->setVehicleStatusRefresh(m_vehicleStatusRefresh);
        m_cars->setVehicleQueueRefresh(m_vehicleQueueRefresh);
        m_cars->acRefreshCarsExecute();
    });
    // A manual refresh triggers acRefreshCars, so it takes the same path as the timer.
    plugAction(acManualRefreshVehicles, [this] { acRefreshCars->trigger(); });
    plugAction(acCarNew, [this] { acCarNewExecute(); });
    plugAction(acCarEdit, [this] { acCarEditExecute(); });
    plugAction(acCarDelete, [this] { acCarDeleteExecute(); });
    plugAction(acCarConfig, [this] { acCarConfigExecute(); });
    plugAction(acCarControl, [this] { acCarControlExecute(); });
    plugAction(acCarSendFirmware, [this] { acCarSendFirmwareExecute(); });
    plugAction(acCarSendBoot, [this] { acCarSendBootExecute(); });
    plugAction(acCarFiles, [this] { acCarFilesExecute(); });
    plugAction(acCarCommands, [this] { acCarCommandsExecute(); });
    plugAction(acSendSleepCommand, [this] { acSendSleepCommandExecute(); });
    plugAction(acCarSendZone, [this] { acCarSendZoneExecute(); });
    // Until a vehicle row is focused.
    for (QAction *a : {acCarEdit, acCarDelete, acCarConfig, acCarSendZone, acCarSendFirmware, acCarSendBoot,
                       acSendSleepCommand})
        a->setEnabled(false);

    // The monitor panels, with their own timers, under the vehicle and user lists.
    m_monitor = new TCommunicationMonitor(this);
    // The monitor's panels become the second pane of each splitter, under the vehicle list and the
    // user list.
    spConnectStatus->addWidget(m_monitor->connectStatusPanel());
    spUserLog->addWidget(m_monitor->userLogPanel());
    // Pane 0, the list, cannot collapse; pane 1, the monitor, can. This matches the collapsed
    // start set by FormCreate.
    for (int i : {0, 1}) {
        spConnectStatus->setCollapsible(i, i == 1);
        spUserLog->setCollapsible(i, i == 1);
    }
    // The 100-pixel minimum applies once the pane is dragged open; since the pane is collapsible,
    // it can still sit at 0.
    m_monitor->connectStatusPanel()->setMinimumHeight(100);
    m_monitor->userLogPanel()->setMinimumHeight(100);
    m_monitor->setContext(m_context);
    m_monitor->setContextMenu(pmCommunication);
    // The monitor receives these four actions. The two refresh actions get no plugAction handler
    // here, so they are enabled directly below.
    m_monitor->setActions(acForceToClose, acDeleteInvalid, acRefreshStatus, acRefreshUserStatus);
    connect(m_monitor, &TCommunicationMonitor::statusRefreshStarted, this, [this] { refreshStarted(riStatus); });
    connect(m_monitor, &TCommunicationMonitor::statusRefreshFinished, this, [this] { refreshFinished(riStatus); });
    connect(m_monitor, &TCommunicationMonitor::userRefreshStarted, this, [this] { refreshStarted(riUsers); });
    connect(m_monitor, &TCommunicationMonitor::userRefreshFinished, this, [this] { refreshFinished(riUsers); });
    for (QAction *a : {acRefreshStatus, acRefreshUserStatus})
        a->setEnabled(true);
    plugAction(acGPRSStatus, [this] { m_monitor->acGPRSStatusExecute(); });
    plugAction(acUserStatus, [this] { m_monitor->acUserStatusExecute(); });
}

void TfrmAdmin::acUserEventsExecute()
{
    // Opens a modal window, maximized on top of its current state, that runs its own event loop
    // until closed. Nothing in the main window changes afterwards.
    TfrmUserEvents frm(this);
    frm.setContext(m_context);
    frm.setWindowState(frm.windowState() | Qt::WindowMaximized);
    frm.exec();
}

void TfrmAdmin::acCarEventsExecute()
{
    TfrmCarEvents frm(this);
    frm.setContext(m_context);
    frm.setWindowState(frm.windowState() | Qt::WindowMaximized);
    frm.exec();
}

void TfrmAdmin::acMaintainExecute()
{
    TfrmMaintain frm(this);
    frm.setContext(m_context);
    frm.exec();
}

void TfrmAdmin::acUserNewExecute()
{
    TfrmEditUser frm(this);
    frm.setContext(m_context);
    frm.setNewMode();
    // The shared editor run refreshes and refocuses the list only when the dialog is accepted.
    runUserEditor(frm);
}

void TfrmAdmin::acUserEditExecute()
{
    // Does nothing without a focused row, even if reached by a path that skips the enabled state.
    if (!pnUsers->hasFocusedRecord())
        return;
    TfrmEditUser frm(this);
    frm.setContext(m_context);
    frm.setEditMode(pnUsers->focusedUserID());
    runUserEditor(frm);
}

void TfrmAdmin::acCarConfigExecute()
{
    if (!m_cars->hasFocusedCar())
        return;
    TfrmCarConfig frm(this);
    frm.setContext(m_context);
    frm.setCarID(m_cars->focusedCarID());
    frm.exec();
}

void TfrmAdmin::acCarSendFirmwareExecute()
{
    // Firmware and boot-loader sending differ only in the file kind passed. Without a focused
    // vehicle, nothing is sent.
    if (m_cars->hasFocusedCar())
        SendCarFileToVehicle(this, m_context, m_cars->focusedCarID(), CarFileFirmware);
}

void TfrmAdmin::acCarSendBootExecute()
{
    if (m_cars->hasFocusedCar())
        SendCarFileToVehicle(this, m_context, m_cars->focusedCarID(), CarFileBootLoader);
}

void TfrmAdmin::acCarFilesExecute()
{
    TfrmCarFiles frm(this);
    // This replaces the whole window state with maximized, whereas the event windows add the flag
    // to their current state.
    frm.setWindowState(Qt::WindowMaximized);
    frm.setContext(m_context);
    frm.exec();
}

void TfrmAdmin::acCarCommandsExecute()
{
    TfrmCarCommands frm(this);
    frm.setWindowState(Qt::WindowMaximized);
    // This window is given only the connection, not the whole context.
    frm.setConnection(m_context.connection());
    frm.exec();
}

void TfrmAdmin::acSendSleepCommandExecute()
{
    if (!m_cars->hasFocusedCar())
        return;
    TfrmSleepCommand frm(this);
    frm.setCarID(m_cars->focusedCarID());
    frm.setVehicleName(m_cars->focusedCarName());
    // The sleep command is tied to the logged-in user's ID together with the focused vehicle's ID
    // and name.
    frm.setUserID(m_context.user().UserID);
    frm.setConnection(m_context.connection());
    frm.exec();
}

void TfrmAdmin::acCarSendZoneExecute()
{
    if (!m_cars->hasFocusedCar())
        return;
    TfrmSendZone frm(this);
    frm.setCarID(m_cars->focusedCarID());
    frm.setVehicleName(m_cars->focusedCarName());
    frm.setContext(m_context);
    frm.exec();
}

// After an accepted edit, the user list is refreshed first and then the new or edited row is
// focused by the editor's userID. A cancelled editor leaves the list untouched.
void TfrmAdmin::runUserEditor(TfrmEditUser &frm)
{
    // A group editor opened from inside the user editor uses the user editor as its parent and
    // still refreshes the main list.
    frm.setEditGroupsHandler([this](QWidget *parent) { acUserGroupsExecute(parent); });
    if (frm.exec() != QDialog::Accepted)
        return;
    acRefreshUsers->trigger();
    pnUsers->focusUser(frm.userID());
}

void TfrmAdmin::acUserGroupsExecute(QWidget *parent)
{
    TfrmUserGroups frm(parent);
    frm.setContext(m_context);
    // The user list is refreshed whatever the dialog returned.
    frm.exec();
    // Users show their group's name.
    acRefreshUsers->trigger();
}

void TfrmAdmin::acBackUpExecute()
{
    TfrmBackUp frm(this);
    frm.setContext(m_context);
    frm.exec();
}

void TfrmAdmin::acAlarmGeneratorExecute()
{
    // Zones are loaded into the shared store first. If that fails, a warning is shown but the
    // generator opens anyway.
    if (!LoadDBObjects(m_context.store(), okZone, m_context.connection(), m_context.user()))
        Prompt().message(this, QStringLiteral("Zone nije moguće pročitati iz baze podataka."), IPrompt::Warning);
    TfrmAlarmGen frm(this);
    frm.setContext(m_context);
    frm.exec();
}

void TfrmAdmin::acCarControlExecute()
{
    TfrmControl frm(this);
    frm.setContext(m_context);
    // The focused vehicle, if any, is preselected; without one the panel opens with nothing
    // chosen.
    if (m_cars->hasFocusedCar())
        frm.setFocusedCar(m_cars->focusedCarID());
    frm.exec();
}

void TfrmAdmin::acDriverNewExecute()
{
    TfrmEditDriver frm(this);
    frm.setContext(m_context);
    frm.setNewMode();
    runDriverEditor(frm);
}

void TfrmAdmin::acDriverEditExecute()
{
    if (!pnDrivers->hasFocusedRecord())
        return;
    TfrmEditDriver frm(this);
    frm.setContext(m_context);
    frm.setEditMode(pnDrivers->focusedDriverID());
    runDriverEditor(frm);
}

void TfrmAdmin::runDriverEditor(TfrmEditDriver &frm)
{
    // Same pattern as the user editor, without a group handler: refresh and refocus by driverID
    // only when accepted.
    if (frm.exec() != QDialog::Accepted)
        return;
    acRefreshDrivers->trigger();
    pnDrivers->focusDriver(frm.driverID());
}

void TfrmAdmin::acDriverLoginExecute()
{
    TfrmDriverList frm(this);
    frm.setContext(m_context);
    frm.setWindowState(frm.windowState() | Qt::WindowMaximized);
    frm.exec();
}

void TfrmAdmin::acDriverEventsExecute()
{
    TfrmDriversEvents frm(this);
    frm.setContext(m_context);
    frm.setWindowState(frm.windowState() | Qt::WindowMaximized);
    frm.exec();
}

void TfrmAdmin::acUserDeleteExecute()
{
    if (!pnUsers->hasFocusedRecord())
        return;
    // The ID and name are taken from the row focused when the action runs. The database error is
    // caught here so that the refresh below runs even when deletion fails.
    const int userID = pnUsers->focusedUserID();
    if (!Prompt().confirm(this, NamedQuestion(QStringLiteral("Obrisati korisnika, jeste li sigurni?"),
                                              pnUsers->focusedUserName())))
        return;
    try {
        DeleteUserRecord(m_context.connection(), userID);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
    }
    acRefreshUsers->trigger();
}

void TfrmAdmin::acCarNewExecute()
{
    TfrmEditCar frm(this);
    frm.setContext(m_context);
    frm.setNewVehicle();
    runCarEditor(frm);
}

void TfrmAdmin::acCarEditExecute()
{
    if (!m_cars->hasFocusedCar())
        return;
    TfrmEditCar frm(this);
    frm.setContext(m_context);
    frm.setEditVehicle(m_cars->focusedCarID());
    runCarEditor(frm);
}

void TfrmAdmin::runCarEditor(TfrmEditCar &frm)
{
    // Each handler returns true only when its dialog was accepted, and false when the question is
    // declined.
    frm.setEditGroupsHandler([this](QWidget *parent) {
        TfrmGroupEdit groups(parent);
        groups.setContext(m_context);
        groups.setKind(okCar);
        return groups.exec() == QDialog::Accepted;
    });
    frm.setTypeEditorHandler([this](QWidget *parent, int typeID) {
        TfrmCarTypeEdit type(parent);
        type.setContext(m_context);
        // A type ID of 0 opens the type editor in new-type mode; any other value edits that type.
        if (typeID != 0)
            type.setEditType(typeID);
        else
            type.setNewType();
        return type.exec() == QDialog::Accepted;
    });
    frm.setDeleteTypeHandler([this](QWidget *parent, int typeID, const QString &typeName) {
        if (!Prompt().confirm(parent, NamedQuestion(QStringLiteral("Obrisati tip vozila, jeste li sigurni?"), typeName)))
            return false;
        // An EDatabaseError from deleting the type is not caught here; it leaves the handler.
        DeleteCarType(m_context.connection(), typeID);
        return true;
    });
    // The vehicle list is refreshed only when the car editor was accepted.
    if (frm.exec() == QDialog::Accepted)
        acRefreshCars->trigger();
}

void TfrmAdmin::acCarDeleteExecute()
{
    if (!m_cars->hasFocusedCar())
        return;
    const int carID = m_cars->focusedCarID();
    if (!Prompt().confirm(this, NamedQuestion(QStringLiteral("Obrisati vozilo, jeste li sigurni?"),
                                              m_cars->focusedCarName())))
        return;
    TfrmDeleteCar frm(this);
    // TfrmDeleteCar performs the deletion on the connection. A cancelled run is reported as
    // information and any other failure as an error. The list is refreshed in every case once the
    // question was confirmed.
    const TCarDeleteResult result = frm.run(*m_context.connection(), carID);
    if (!result.Ok)
        Prompt().message(this, CarDeleteResultText(result), result.Cancelled ? IPrompt::Information : IPrompt::Error);
    acRefreshCars->trigger();
}

// A null action is ignored. The handler is copied into the slot, and an EDatabaseError from it
// becomes an error message while other exceptions are not caught. The action is enabled at the
// end.
void TfrmAdmin::plugAction(QAction *action, const std::function<void()> &handler)
{
    if (!action)
        return;
    connect(action, &QAction::triggered, this, [this, handler] {
        try {
            handler();
        } catch (const EDatabaseError &e) {
            Prompt().message(this, e.message(), IPrompt::Error);
        }
    });
    action->setEnabled(true);
}

void TfrmAdmin::createTimers()
{
    // Timers are created stopped. The 5000 ms vehicle refresh interval is a default that
    // LoadSettings replaces.
    auto timer = [this](const char *name, int interval) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        return t;
    };
    tmRefresh = timer("tmRefresh", 5000);
    // The three 300 ms hide timers act as single shots: each stops itself on timeout and resets
    // its indicator to idle.
    tmHideRefresh = timer("tmHideRefresh", 300);
    tmHideRefreshCall = timer("tmHideRefreshCall", 300);
    tmHideRefreshUser = timer("tmHideRefreshUser", 300);
    // The periodic refresh triggers the same action as a manual refresh, so the panel options are
    // reapplied each time.
    connect(tmRefresh, &QTimer::timeout, acRefreshCars, &QAction::trigger);
    connect(tmHideRefresh, &QTimer::timeout, this, [this] {
        tmHideRefresh->stop();
        ledRefresh->setPixmap(IndicatorIdleImage());
    });
    connect(tmHideRefreshCall, &QTimer::timeout, this, [this] {
        tmHideRefreshCall->stop();
        ledRefreshCall->setPixmap(IndicatorIdleImage());
    });
    connect(tmHideRefreshUser, &QTimer::timeout, this, [this] {
        tmHideRefreshUser->stop();
        ledRefreshUser->setPixmap(IndicatorIdleImage());
    });
}

void TfrmAdmin::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainBar"));
    bar->addMenu(fillMenu(new QMenu(QStringLiteral("File"), this), {acSettings, nullptr, dxBarButton11}));
    bar->addMenu(fillMenu(new QMenu(QStringLiteral("Users"), this),
                          {acUserStatus, nullptr, acUserGroups, nullptr, acUserNew, acUserEdit, nullptr, acUserDelete}));
    bar->addMenu(fillMenu(new QMenu(QStringLiteral("Vehicles"), this),
                          {acGPRSStatus, acManualRefreshVehicles, nullptr, acCarControl, nullptr, acCarConfig,
                           acCarSendZone, nullptr, acSendSleepCommand, nullptr, acCarNew, acCarEdit, nullptr,
                           acCarDelete}));
    bar->addMenu(fillMenu(new QMenu(QStringLiteral("Drivers"), this),
                          {acDriverLogin, nullptr, acDriverNew, acDriverEdit, nullptr, acDriverDelete}));
    bar->addMenu(fillMenu(new QMenu(QStringLiteral("Tools"), this),
                          {acUserEvents, nullptr, acCarEvents, acCarFiles, acCarCommands, nullptr, acDriverEvents,
                           nullptr, acAlarmGenerator, acBackUp, nullptr, acMaintain}));
    bar->addMenu(fillMenu(new QMenu(QStringLiteral("Help"), this), {acAbout}));

    // The popup menus are handed to the panels in createTabs and plugPanels, so they must exist
    // before those run.
    pmUsers = fillMenu(NewPopupMenu(QStringLiteral("pmUsers"), QStringLiteral("Users"), this),
                       {acUserNew, acUserEdit, nullptr, acUserDelete});
    pmCars = fillMenu(NewPopupMenu(QStringLiteral("pmCars"), QStringLiteral("Vehicles"), this),
                      {acCarNew, acCarEdit, nullptr, acCarSendZone, nullptr, acCarConfig, nullptr, acCarDelete, nullptr,
                       acCarSendFirmware, acCarSendBoot});
    pmDrivers = fillMenu(NewPopupMenu(QStringLiteral("pmDrivers"), QStringLiteral("Drivers"), this),
                         {acDriverNew, acDriverEdit, nullptr, acDriverChangeID, nullptr, acDriverDelete});
    pmCommunication = fillMenu(NewPopupMenu(QStringLiteral("pmCommunication"), QStringLiteral("Connections"), this),
                               {acForceToClose, nullptr, acDeleteInvalid});
}

// The tool bar is not added to the main window but returned for a tab's layout. Each button is
// named after its action without the first two characters: acUserNew gives btnUserNew. A button
// that widgetForAction does not return keeps no name.
QWidget *TfrmAdmin::buttonRow(const QList<QAction *> &actions)
{
    auto *row = new QToolBar(this);
    row->setMovable(false);
    row->setFloatable(false);
    row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->setIconSize(QSize(16, 16));
    for (QAction *a : actions) {
        row->addAction(a);
        if (QWidget *b = row->widgetForAction(a))
            b->setObjectName(QStringLiteral("btn") + a->objectName().mid(2));
    }
    return row;
}

void TfrmAdmin::createTabs()
{
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    pcMain->setAccessibleName(QStringLiteral("Lists"));
    pcMain->setTabPosition(QTabWidget::South);
    pcMain->setDocumentMode(true);

    // Users: list, and behind a splitter the logged-users panel.
    tsUsers = new QWidget(pcMain);
    tsUsers->setObjectName(QStringLiteral("tsUsers"));
    pnUsers = new TUsersPanel(tsUsers);
    pnUsers->setContext(m_context);
    pnUsers->setContextMenu(pmUsers);
    // The user list is the splitter's first pane; the logged-users panel is added as the second in
    // plugPanels.
    spUserLog = new QSplitter(Qt::Vertical, tsUsers);
    spUserLog->setObjectName(QStringLiteral("spUserLog"));
    spUserLog->addWidget(pnUsers);
    auto *usersLayout = new QVBoxLayout(tsUsers);
    usersLayout->setContentsMargins(0, 0, 0, 0);
    usersLayout->setSpacing(0);
    usersLayout->addWidget(buttonRow({acUserNew, acUserEdit, acUserDelete, acUserEvents, acUserGroups}));
    usersLayout->addWidget(spUserLog);

    // Vehicles: the vehicle list host, and behind a splitter the connection-status panel.
    tsCars = new QWidget(pcMain);
    tsCars->setObjectName(QStringLiteral("tsCars"));
    // The vehicle tab receives only the empty host; plugPanels puts the vehicle list in it.
    pnCars = hostWidget(QStringLiteral("pnCars"), tsCars);
    spConnectStatus = new QSplitter(Qt::Vertical, tsCars);
    spConnectStatus->setObjectName(QStringLiteral("spConnectStatus"));
    spConnectStatus->addWidget(pnCars);
    auto *carsLayout = new QVBoxLayout(tsCars);
    carsLayout->setContentsMargins(0, 0, 0, 0);
    carsLayout->setSpacing(0);
    carsLayout->addWidget(
        buttonRow({acCarNew, acCarEdit, acCarDelete, acCarEvents, acCarFiles, acCarControl}));
    carsLayout->addWidget(spConnectStatus);

    // Drivers.
    tsDrivers = new QWidget(pcMain);
    tsDrivers->setObjectName(QStringLiteral("tsDrivers"));
    pnDrivers = new TDriversPanel(tsDrivers);
    pnDrivers->setContext(m_context);
    pnDrivers->setContextMenu(pmDrivers);
    auto *driversLayout = new QVBoxLayout(tsDrivers);
    driversLayout->setContentsMargins(0, 0, 0, 0);
    driversLayout->setSpacing(0);
    driversLayout->addWidget(buttonRow({acDriverNew, acDriverEdit, acDriverDelete, acDriverEvents}));
    driversLayout->addWidget(pnDrivers);

    pcMain->addTab(tsUsers, QStringLiteral("Users   "));
    pcMain->addTab(tsCars, QStringLiteral("Vehicles   "));
    pcMain->addTab(tsDrivers, QStringLiteral("Drivers"));
    setCentralWidget(pcMain);

    connect(pnUsers, &TUsersPanel::focusedRecordChanged, this, &TfrmAdmin::cxUsersViewFocusedRecordChanged);
    // A double-click edits only when the edit action is enabled, that is, while a row is focused.
    connect(pnUsers, &TUsersPanel::recordDoubleClicked, this, [this] {
        if (acUserEdit->isEnabled())
            acUserEdit->trigger();
    });
    connect(pnDrivers, &TDriversPanel::focusedRecordChanged, this, &TfrmAdmin::cxDriversViewFocusedRecordChanged);
    connect(pnDrivers, &TDriversPanel::recordDoubleClicked, this, [this] {
        if (acDriverEdit->isEnabled())
            acDriverEdit->trigger();
    });
}

void TfrmAdmin::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("BottomBar"));
    bar->setSizeGripEnabled(true);
    // Three fixed-width sunken text fields come first, followed by three indicators that all start
    // idle.
    auto field = [bar](const char *name, int width, const char *accessible) {
        auto *l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(name));
        l->setAccessibleName(QString::fromLatin1(accessible));
        l->setFixedWidth(width);
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        bar->addWidget(l);
        return l;
    };
    sbInfo = field("sbInfo", 250, "Information");
    sbRefreshTime = field("sbRefreshTime", 180, "Last vehicle refresh");
    sbRefreshDuration = field("sbRefreshDuration", 100, "Vehicle refresh duration");
    auto led = [bar](const char *name, const char *tip) {
        auto *l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(name));
        l->setToolTip(QString::fromLatin1(tip));
        l->setAccessibleName(QString::fromLatin1(tip));
        l->setPixmap(IndicatorIdleImage());
        bar->addWidget(l);
        return l;
    };
    ledRefresh = led("ledRefresh", "Vehicles refresh");
    ledRefreshCall = led("ledRefreshCall", "Connection status refresh");
    ledRefreshUser = led("ledRefreshUser", "Logged users refresh");
}

// ---------------------------------------------------------------- start-up

void TfrmAdmin::reportStartupError(const QString &text)
{
    // Writes the text to stderr, hides the splash, then shows a modal error with no parent window.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    // The splash stays on top of everything; it must not hide the reason the start ended.
    if (frmStart)
        frmStart->hide();
    Prompt().message(nullptr, text, IPrompt::Error);
}

bool TfrmAdmin::Connect()
{
    // After the server went away the query layer connects again; the channel row and
    // the own-row highlight follow the new connection number once the statement is done.
    m_context.connection()->OnReconnected = [this] {
        QMetaObject::invokeMethod(this, &TfrmAdmin::connectionRenewed, Qt::QueuedConnection);
    };
    try {
        m_context.connection()->Connect();
    } catch (const EDatabaseError &e) {
        // The driver's detailed message goes to stderr only; the user sees the short text.
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        reportStartupError(QStringLiteral("Greška kod spajanja na bazu podataka"));
        return false;
    }
    return true;
}

bool TfrmAdmin::Login()
{
    // The log-in dialog gets the last user's ID to preselect and fills the context's user. The
    // command line is passed only when there are arguments.
    TfrmLogin login(this);
    login.setConnection(m_context.connection());
    login.setLastUserID(m_context.user().UserID);
    login.setUser(&m_context.user());
    login.setApplicationName(QStringLiteral("Administrator"));
    if (m_hasArguments)
        login.setCommandLine(m_arguments);
    // The result is kept for lastLoginResult. main uses it to tell a cancel (exit 0) from a
    // failure (exit 1).
    m_loginResult = login.execute();
    bool accepted = false;
    switch (m_loginResult) {
    case lrNoUser:
        reportStartupError(QStringLiteral("Korisnik ne postoji"));
        break;
    case lrWrongPassword:
        reportStartupError(QStringLiteral("Kriva lozinka"));
        break;
    // Only an accepted administrator returns true. A missing user, a wrong password and a
    // non-administrator are reported; any other result returns false silently.
    case lrAccepted:
        if (m_context.user().IsAdmin)
            accepted = true;
        else
            reportStartupError(QStringLiteral("Korisnik nema administratorske privilegije"));
        break;
    default:
        break;
    }
    if (frmStart)
        frmStart->repaint();
    return accepted;
}

bool TfrmAdmin::FormInit()
{
    // Settings are loaded before anything starts refreshing, so the intervals and refresh options
    // are in place.
    LoadSettings();
    // The connection ID is stored before the channel is registered under it. A failed registration
    // leaves m_running false, so closing neither unregisters nor logs out.
    m_context.setConnectionID(GetConnectionID(m_context.connection()));
    try {
        RegisterCallChannel(m_context.connectionID(), m_context.connection());
    } catch (const EDatabaseError &e) {
        reportStartupError(e.message());
        return false;
    }
    acRefreshUsers->trigger();
    // Each first refresh is followed by syncing the row actions. Users and drivers start with none
    // focused, while the vehicle list is asked.
    cxUsersViewFocusedRecordChanged(false);
    acRefreshCars->trigger();
    cxCarsViewFocusedRecordChanged(m_cars->hasFocusedCar());
    acRefreshDrivers->trigger();
    cxDriversViewFocusedRecordChanged(false);
    pcMain->setCurrentWidget(tsCars);
    m_running = true;
    return true;
}

void TfrmAdmin::showEvent(QShowEvent *event)
{
    // FormShow runs only on the first show. Later shows, such as from WMShowInstance, keep the
    // current geometry.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TfrmAdmin::FormShow()
{
    if (frmStart)
        frmStart->closeSoon();
    // The saved normal geometry is set first and then the state: 1 is minimized, 2 maximized and
    // anything else neither, the same encoding currentSettings writes.
    setGeometry(m_savedLeft, m_savedTop, m_savedWidth, m_savedHeight);
    Qt::WindowStates state = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (m_savedState == 1)
        state |= Qt::WindowMinimized;
    else if (m_savedState == 2)
        state |= Qt::WindowMaximized;
    setWindowState(state);
}

// ---------------------------------------------------------------- shut-down

void TfrmAdmin::closeEvent(QCloseEvent *event)
{
    // Before FormInit finishes, or after finishClose, the window closes at once without saving or
    // unregistering.
    if (!m_running) {
        event->accept();
        return;
    }
    // The timer stops so no refresh runs while the confirmation is open. Settings are saved before
    // unregistering, so they are saved even when the close is then abandoned.
    tmRefresh->stop();
    SaveSettings();
    QString error;
    if (!unregister(&error)) {
        if (m_terminating) {
            // A termination request ends the program after this one orderly attempt.
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        } else if (!Prompt().confirm(this, QStringLiteral("Odjava konzole s poslužitelja nije uspjela:\n%1\n\n"
                                                         "Zatvoriti program svejedno?").arg(error))) {
            // The window stays: so does its refresh.
            if (m_refreshOn)
                tmRefresh->start();
            event->ignore();
            return;
        }
    }
    // Reached when unregistering succeeded, after a termination request, or when the user chose to
    // close anyway.
    finishClose();
    event->accept();
}

bool TfrmAdmin::unregister(QString *error)
{
    // A link the server dropped while the console was idle is found here, so the
    // removal runs on a new one.
    m_context.connection()->Ping();
    try {
        UnregisterCallChannel(m_context.connectionID(), m_context.connection());
    } catch (const EDatabaseError &e) {
        *error = e.message();
        return false;
    }
    return true;
}

void TfrmAdmin::finishClose()
{
    // Records the logout event and writes the user ID to be preselected at the next log-in.
    // Clearing m_running makes any later close event accept at once.
    LogUserLogout(m_context.connection(), m_context.user().LoginEvent);
    WriteLastUserID(m_context.dataDir(), m_context.user().UserID);
    m_running = false;
}

void TfrmAdmin::connectionRenewed()
{
    // Ignored until FormInit is done, and when the new ID is non-positive or unchanged.
    if (!m_running)
        return;
    const int previous = m_context.connectionID();
    const int current = GetConnectionID(m_context.connection());
    if (current <= 0 || current == previous)
        return;
    try {
        // The old channel row is removed and the new one added in one transaction: previous 41 and
        // current 57 unregisters 41 and registers 57. On error the message goes to stderr, yet the
        // stored ID still becomes 57 and reconnected is emitted.
        TTransaction transaction(m_context.connection());
        UnregisterCallChannel(previous, m_context.connection());
        RegisterCallChannel(current, m_context.connection());
        transaction.commit();
    } catch (const EDatabaseError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
    }
    m_context.setConnectionID(current);
    emit reconnected(current);
}

void TfrmAdmin::dxBarButton11Click()
{
    close();
}

void TfrmAdmin::requestTermination()
{
    // m_terminating makes closeEvent skip its question. Active modal windows are closed one at a
    // time, at most 32, stopping when none is left or one refuses. The main window is closed only
    // once start-up has finished.
    m_terminating = true;
    // Modal windows first, so that their loops end; then the same close as "Exit".
    for (int guard = 0; guard < 32; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->close())
            break;
    }
    if (m_running)
        close();
}

void TfrmAdmin::WMShowInstance()
{
    // While the log-in is running, the active modal window, not the empty main window, is raised
    // and activated.
    if (!m_running) {
        // Still logging in: bring the log-in window forward, not the empty main window.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return;
    }
    // Clears only the minimized flag, so a maximized window stays maximized; the window is shown
    // if hidden, then raised.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- settings

TAdminSettings TfrmAdmin::currentSettings() const
{
    // Built from the live timers, monitor, context and flags. normalGeometry keeps the restored
    // size and position of a maximized or minimized window, and minimized wins over maximized in
    // the state code.
    TAdminSettings s;
    s.RefreshInterval = tmRefresh->interval();
    s.RefreshCallInterval = m_monitor->statusInterval();
    s.RefreshUserInterval = m_monitor->userInterval();
    s.Refresh = m_refreshOn;
    s.AdminEmail = m_context.adminEmail();
    s.VehicleQueueRefresh = m_vehicleQueueRefresh;
    s.VehicleStatusRefresh = m_vehicleStatusRefresh;
    const QRect normal = normalGeometry();
    s.Left = normal.left();
    s.Top = normal.top();
    s.Width = normal.width();
    s.Height = normal.height();
    s.State = (windowState() & Qt::WindowMinimized) ? 1 : (windowState() & Qt::WindowMaximized) ? 2 : 0;
    return s;
}

void TfrmAdmin::LoadSettings()
{
    // Applies the intervals, starts or stops the refresh timer and keeps the options. The geometry
    // is only stored here; FormShow applies it once the window is shown.
    TAdminSettings s = LoadAdminSettings(settingsPath());
    tmRefresh->setInterval(s.RefreshInterval);
    m_monitor->setStatusInterval(s.RefreshCallInterval);
    m_monitor->setUserInterval(s.RefreshUserInterval);
    m_refreshOn = s.Refresh;
    if (m_refreshOn)
        tmRefresh->start();
    else
        tmRefresh->stop();
    m_context.setAdminEmail(s.AdminEmail);
    m_vehicleQueueRefresh = s.VehicleQueueRefresh;
    m_vehicleStatusRefresh = s.VehicleStatusRefresh;
    // Without a primary screen, the saved rectangle's own extent is the desktop: Left 100 and
    // Width 800 give a width of 900, so FitToDesktop has a bound to check against.
    QSize desktop(s.Left + s.Width, s.Top + s.Height);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        desktop = screen->virtualSize();
    FitToDesktop(s, desktop);
    m_savedLeft = s.Left;
    m_savedTop = s.Top;
    m_savedWidth = s.Width;
    m_savedHeight = s.Height;
    m_savedState = s.State;
}

void TfrmAdmin::SaveSettings()
{
    SaveAdminSettings(settingsPath(), currentSettings());
}

QString TfrmAdmin::settingsPath() const
{
    return AdminSettingsPath(m_context.dataDir());
}

void TfrmAdmin::acSettingsExecute()
{
    TfrmAdminSetup dlg(this);
    // The dialog starts from the live values. On acceptance they are applied as LoadSettings does,
    // geometry aside, and saved at once; the geometry fields are written back unchanged.
    TAdminSettings s = currentSettings();
    dlg.loadFrom(s);
    if (dlg.exec() != QDialog::Accepted)
        return;
    dlg.storeTo(s);
    tmRefresh->setInterval(s.RefreshInterval);
    m_refreshOn = s.Refresh;
    if (m_refreshOn)
        tmRefresh->start();
    else
        tmRefresh->stop();
    m_monitor->setStatusInterval(s.RefreshCallInterval);
    m_monitor->setUserInterval(s.RefreshUserInterval);
    m_context.setAdminEmail(s.AdminEmail);
    m_vehicleStatusRefresh = s.VehicleStatusRefresh;
    m_vehicleQueueRefresh = s.VehicleQueueRefresh;
    SaveSettings();
}

void TfrmAdmin::acAboutExecute()
{
    TfrmAbout dlg(this);
    // The About window gets the console title and an empty description, plus the connection for
    // the speed measurement.
    dlg.setApplication(Title(), QString());
    dlg.setConnection(m_context.connection());
    dlg.exec();
}

// ---------------------------------------------------------------- lists and panels

void TfrmAdmin::acRefreshUsersExecute()
{
    pnUsers->acRefreshUsersExecute();
}

void TfrmAdmin::acRefreshDriversExecute()
{
    pnDrivers->acRefreshDriversExecute();
}

void TfrmAdmin::cxUsersViewFocusedRecordChanged(bool hasRecord)
{
    // Edit and delete follow whether a user row is focused; the same holds for the vehicle and
    // driver handlers below.
    acUserEdit->setEnabled(hasRecord);
    acUserDelete->setEnabled(hasRecord);
}

void TfrmAdmin::cxCarsViewFocusedRecordChanged(bool hasRecord)
{
    for (QAction *a : {acCarEdit, acCarDelete, acCarConfig, acCarSendZone, acCarSendFirmware, acCarSendBoot,
                       acSendSleepCommand})
        a->setEnabled(hasRecord);
}

void TfrmAdmin::cxDriversViewFocusedRecordChanged(bool hasRecord)
{
    acDriverEdit->setEnabled(hasRecord);
    acDriverDelete->setEnabled(hasRecord);
    acDriverChangeID->setEnabled(hasRecord);
}

// ---------------------------------------------------------------- indicators

void TfrmAdmin::refreshStarted(TIndicator indicator)
{
    // A start shows the busy image at once. A finish does not reset it; it starts the matching 300
    // ms hide timer, so even a very short refresh is visible.
    switch (indicator) {
    case riVehicles: ledRefresh->setPixmap(IndicatorBusyImage(VehicleIndicatorColour)); break;
    case riStatus: ledRefreshCall->setPixmap(IndicatorBusyImage(StatusIndicatorColour)); break;
    case riUsers: ledRefreshUser->setPixmap(IndicatorBusyImage(UserIndicatorColour)); break;
    }
}

void TfrmAdmin::refreshFinished(TIndicator indicator)
{
    switch (indicator) {
    case riVehicles: tmHideRefresh->start(); break;
    case riStatus: tmHideRefreshCall->start(); break;
    case riUsers: tmHideRefreshUser->start(); break;
    }
}

void TfrmAdmin::showVehicleRefreshTime(const QDateTime &end, double seconds)
{
    const QLocale locale;
    // The long time format without its time zone (some locales put it in brackets).
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Removes runs of "t" with optional spaces and brackets. For example, "h:mm:ss AP (t)" becomes
    // "h:mm:ss AP " and then, after trimming, "h:mm:ss AP".
    timeFormat.remove(QRegularExpression(QStringLiteral("\\(?\\s*t+\\s*\\)?")));
    sbRefreshTime->setText(locale.toString(end.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                           + locale.toString(end.time(), timeFormat.trimmed()));
    // Three decimals: 0.25 seconds shows as "DB 0.250 sec".
    sbRefreshDuration->setText(QString::asprintf("DB %2.3f sec", seconds));
}
