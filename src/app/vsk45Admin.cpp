#include "app/vsk45Admin.h"
#include "app/vsk45About.h"
#include "app/vsk45AdminSetup.h"
#include "app/vsk45Images.h"
#include "app/vsk45Start.h"
#include "drivers/vsk45DriversPanel.h"
#include "logs/vsk45UserEvents.h"
#include "login/omxcLogin.h"
#include "login/omxcUser.h"
#include "login/vsk45Login.h"
#include "platform/prompt.h"
#include "serverlink/omxcCallChannel.h"
#include "serverlink/vsk45MonitorPanels.h"
#include "settings/DataDir.h"
#include "users/vsk45UsersPanel.h"
#include "vehicles/vsk45CarsPanel.h"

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

struct TActionDef {
    QAction *TfrmAdmin::*member;
    const char *name;
    const char *caption;
    int icon;            // QStyle::StandardPixmap, or -1
};

// The action table. Actions without a handler below stay disabled until their window
// is plugged in with PlugAction.
const TActionDef kActions[] = {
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

TfrmAdmin::TfrmAdmin(QWidget *parent) : QMainWindow(parent), User(nullptr)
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

TfrmAdmin::~TfrmAdmin()
{
    delete User;
}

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
    // Program and data folders.
    AppDir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    DataDir.clear();
    EnsureDataDir(DataDir);
    // The current user record.
    User = new TOMXUser;
    // Connection settings.
    ReadDBSettings(DataDir + QStringLiteral("/veskdb.ini"), DataDir, DBSettings);
    ApplyDBSettings(DBSettings, conMain);
    // The last user, preselected at log-in.
    User->UserID = ReadLastUserID(DataDir);
}

// ---------------------------------------------------------------- construction

void TfrmAdmin::createActions()
{
    for (const TActionDef &def : kActions) {
        auto *a = new QAction(QString::fromUtf8(def.caption), this);
        a->setObjectName(QString::fromLatin1(def.name));
        if (def.icon >= 0)
            a->setIcon(style()->standardIcon(QStyle::StandardPixmap(def.icon)));
        this->*(def.member) = a;
        m_actions << a;
        m_unplugged.insert(a);
        a->setEnabled(false);
    }
    PlugAction(acSettings, [this] { acSettingsExecute(); });
    PlugAction(acAbout, [this] { acAboutExecute(); });
    PlugAction(acUserStatus, [this] { acUserStatusExecute(); });
    PlugAction(acGPRSStatus, [this] { acGPRSStatusExecute(); });
    PlugAction(acRefreshUsers, [this] { acRefreshUsersExecute(); });
    PlugAction(acRefreshDrivers, [this] { acRefreshDriversExecute(); });
    PlugAction(dxBarButton11, [this] { dxBarButton11Click(); });
    PlugAction(acUserEvents, [this] { acUserEventsExecute(); });
    // The editors and the other log windows plug in here as they are built.
}

void TfrmAdmin::plugPanels()
{
    // The vehicle list.
    Cars = new TCarsPanel(pnCars);
    Cars->setObjectName(QStringLiteral("CarsPanel"));
    pnCars->layout()->addWidget(Cars);
    Cars->setConnection(&conMain);
    Cars->setStore(&OMXStore);
    Cars->setContextMenu(pmCars);
    Cars->setEditAction(acCarEdit);
    connect(Cars, &TCarsPanel::focusedCarChanged, this,
            [this](bool hasCar, int) { cxCarsViewFocusedRecordChanged(hasCar); });
    connect(Cars, &TCarsPanel::refreshStarted, this, [this] { RefreshStarted(riVehicles); });
    connect(Cars, &TCarsPanel::refreshTimed, this, [this](const QDateTime &end, double seconds) {
        ShowVehicleRefreshTime(end, seconds);
        RefreshFinished(riVehicles);
    });
    PlugAction(acRefreshCars, [this] {
        Cars->setCurrentUser(User);
        Cars->setVehicleStatusRefresh(VehicleStatusRefresh);
        Cars->setVehicleQueueRefresh(VehicleQueueRefresh);
        Cars->acRefreshCarsExecute();
    });
    PlugAction(acManualRefreshVehicles, [this] { acRefreshCars->trigger(); });

    // The monitor panels; their timers are the main window's.
    Monitor = new TCommunicationMonitor(this);
    pnConnectStatus->layout()->addWidget(Monitor->pnConnectStatus);
    pnUserLog->layout()->addWidget(Monitor->pnUserLog);
    Monitor->setConnection(&conMain);
    Monitor->setOwnTimers(false);
    Monitor->setContextMenu(pmCommunication);
    Monitor->setActions(acForceToClose, acDeleteInvalid, false);
    connect(Monitor, &TCommunicationMonitor::statusRefreshStarted, this, [this] { RefreshStarted(riStatus); });
    connect(Monitor, &TCommunicationMonitor::statusRefreshFinished, this, [this] { RefreshFinished(riStatus); });
    connect(Monitor, &TCommunicationMonitor::userRefreshStarted, this, [this] { RefreshStarted(riUsers); });
    connect(Monitor, &TCommunicationMonitor::userRefreshFinished, this, [this] { RefreshFinished(riUsers); });
    PlugAction(acRefreshStatus, [this] { Monitor->acRefreshStatusExecute(); });
    PlugAction(acRefreshUserStatus, [this] { Monitor->acRefreshUserStatusExecute(); });
    PlugAction(acForceToClose, [this] { Monitor->acForceToCloseExecute(); });
    PlugAction(acDeleteInvalid, [this] { Monitor->acDeleteInvalidExecute(); });
}

void TfrmAdmin::acUserEventsExecute()
{
    TfrmUserEvents frm(this);
    frm.setConnection(&conMain);
    frm.setConnectionID(ConnectionID);
    frm.setAdminEmail(AdminEmail);
    frm.setDataDir(DataDir);
    frm.setWindowState(frm.windowState() | Qt::WindowMaximized);
    frm.exec();
}

void TfrmAdmin::PlugAction(QAction *action, const std::function<void()> &handler)
{
    if (!action)
        return;
    m_unplugged.remove(action);
    connect(action, &QAction::triggered, this, [handler] { handler(); });
    action->setEnabled(true);
}

void TfrmAdmin::SetActionEnabled(QAction *action, bool enabled)
{
    action->setEnabled(enabled && !m_unplugged.contains(action));
}

void TfrmAdmin::createTimers()
{
    auto timer = [this](const char *name, int interval) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        return t;
    };
    tmRefresh = timer("tmRefresh", 5000);
    tmRefreshStatus = timer("tmRefreshStatus", 2000);
    tmRefreshUserStatus = timer("tmRefreshUserStatus", 5000);
    tmHideRefresh = timer("tmHideRefresh", 300);
    tmHideRefreshCall = timer("tmHideRefreshCall", 300);
    tmHideRefreshUser = timer("tmHideRefreshUser", 300);
    connect(tmRefresh, &QTimer::timeout, acRefreshCars, &QAction::trigger);
    connect(tmRefreshStatus, &QTimer::timeout, acRefreshStatus, &QAction::trigger);
    connect(tmRefreshUserStatus, &QTimer::timeout, acRefreshUserStatus, &QAction::trigger);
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

    pmUsers = fillMenu(new QMenu(this), {acUserNew, acUserEdit, nullptr, acUserDelete});
    pmUsers->setObjectName(QStringLiteral("pmUsers"));
    pmCars = fillMenu(new QMenu(this), {acCarNew, acCarEdit, nullptr, acCarSendZone, nullptr, acCarConfig, nullptr,
                                        acCarDelete, nullptr, acCarSendFirmware, acCarSendBoot});
    pmCars->setObjectName(QStringLiteral("pmCars"));
    pmDrivers = fillMenu(new QMenu(this), {acDriverNew, acDriverEdit, nullptr, acDriverChangeID, nullptr, acDriverDelete});
    pmDrivers->setObjectName(QStringLiteral("pmDrivers"));
    pmCommunication = fillMenu(new QMenu(this), {acForceToClose, nullptr, acDeleteInvalid});
    pmCommunication->setObjectName(QStringLiteral("pmCommunication"));
}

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
    pcMain->setTabPosition(QTabWidget::South);
    pcMain->setDocumentMode(true);

    // Users: list, and behind a splitter the logged-users panel.
    tsUsers = new QWidget(pcMain);
    tsUsers->setObjectName(QStringLiteral("tsUsers"));
    pnUsers = new TUsersPanel(tsUsers);
    pnUsers->SetConnection(&conMain);
    pnUsers->SetContextMenu(pmUsers);
    pnUserLog = hostWidget(QStringLiteral("pnUserLog"), tsUsers);
    spUserLog = new QSplitter(Qt::Vertical, tsUsers);
    spUserLog->setObjectName(QStringLiteral("spUserLog"));
    spUserLog->addWidget(pnUsers);
    spUserLog->addWidget(pnUserLog);
    spUserLog->setCollapsible(0, false);
    spUserLog->setCollapsible(1, true);
    pnUserLog->setMinimumHeight(100);
    auto *usersLayout = new QVBoxLayout(tsUsers);
    usersLayout->setContentsMargins(0, 0, 0, 0);
    usersLayout->setSpacing(0);
    usersLayout->addWidget(buttonRow({acUserNew, acUserEdit, acUserDelete, acUserEvents, acUserGroups}));
    usersLayout->addWidget(spUserLog);

    // Vehicles: the vehicle list host, and behind a splitter the connection-status panel.
    tsCars = new QWidget(pcMain);
    tsCars->setObjectName(QStringLiteral("tsCars"));
    pnCars = hostWidget(QStringLiteral("pnCars"), tsCars);
    pnConnectStatus = hostWidget(QStringLiteral("pnConnectStatus"), tsCars);
    spConnectStatus = new QSplitter(Qt::Vertical, tsCars);
    spConnectStatus->setObjectName(QStringLiteral("spConnectStatus"));
    spConnectStatus->addWidget(pnCars);
    spConnectStatus->addWidget(pnConnectStatus);
    spConnectStatus->setCollapsible(0, false);
    spConnectStatus->setCollapsible(1, true);
    pnConnectStatus->setMinimumHeight(100);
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
    pnDrivers->SetConnection(&conMain);
    pnDrivers->SetContextMenu(pmDrivers);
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
    connect(pnUsers, &TUsersPanel::recordDoubleClicked, this, [this] {
        if (acUserEdit->isEnabled())
            acUserEdit->trigger();
    });
    connect(pnDrivers, &TDriversPanel::focusedRecordChanged, this, &TfrmAdmin::cxDriversViewFocusedRecordChanged);
    connect(pnDrivers, &TDriversPanel::recordDoubleClicked, this, [this] {
        if (acDriverEdit->isEnabled())
            acDriverEdit->trigger();
    });
    pnConnectStatus->installEventFilter(this);
    pnUserLog->installEventFilter(this);
    spConnectStatus->installEventFilter(this);
    spUserLog->installEventFilter(this);
}

void TfrmAdmin::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("BottomBar"));
    bar->setSizeGripEnabled(true);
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
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    // The splash stays on top of everything; it must not hide the reason the start ended.
    if (frmStart)
        frmStart->hide();
    Prompt().message(nullptr, text, IPrompt::Error);
}

bool TfrmAdmin::Connect()
{
    try {
        conMain.Connect();
    } catch (const EDatabaseError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        reportStartupError(QStringLiteral("Greška kod spajanja na bazu podataka"));
        return false;
    }
    return true;
}

bool TfrmAdmin::Login()
{
    TfrmLogin login(this);
    login.SetConnection(&conMain);
    login.SetLastUserID(User->UserID);
    login.SetUser(User);
    login.SetApplicationName(QStringLiteral("Administrator"));
    if (m_hasArguments)
        login.SetCommandLine(m_arguments);
    m_loginResult = login.Execute();
    bool accepted = false;
    switch (m_loginResult) {
    case lrNoUser:
        reportStartupError(QStringLiteral("Korisnik ne postoji"));
        break;
    case lrWrongPassword:
        reportStartupError(QStringLiteral("Kriva lozinka"));
        break;
    case lrAccepted:
        if (User->IsAdmin)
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
    LoadSettings();
    ConnectionID = GetConnectionID(&conMain);
    try {
        RegisterCallChannel(ConnectionID, &conMain);
    } catch (const EDatabaseError &e) {
        reportStartupError(e.message());
        return false;
    }
    acRefreshUsers->trigger();
    cxUsersViewFocusedRecordChanged(false);
    Monitor->setConnectionID(ConnectionID);
    acRefreshCars->trigger();
    cxCarsViewFocusedRecordChanged(Cars->hasFocusedCar());
    acRefreshDrivers->trigger();
    cxDriversViewFocusedRecordChanged(false);
    pcMain->setCurrentWidget(tsCars);
    m_running = true;
    return true;
}

void TfrmAdmin::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TfrmAdmin::FormShow()
{
    if (frmStart)
        frmStart->tmClose->start();
    setGeometry(SavedLeft, SavedTop, SavedWidth, SavedHeight);
    Qt::WindowStates state = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (SavedState == 1)
        state |= Qt::WindowMinimized;
    else if (SavedState == 2)
        state |= Qt::WindowMaximized;
    setWindowState(state);
}

// ---------------------------------------------------------------- shut-down

void TfrmAdmin::closeEvent(QCloseEvent *event)
{
    if (!m_running) {
        event->accept();
        return;
    }
    tmRefresh->stop();
    SaveSettings();
    try {
        UnregisterCallChannel(ConnectionID, &conMain);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        // The window stays: so does its refresh.
        if (RefreshOn)
            tmRefresh->start();
        event->ignore();
        return;
    }
    LogUserLogout(&conMain, User->LoginEvent);
    WriteLastUserID(DataDir, User->UserID);
    m_running = false;
    event->accept();
}

void TfrmAdmin::dxBarButton11Click()
{
    close();
}

void TfrmAdmin::RequestTermination()
{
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
    if (!m_running) {
        // Still logging in: bring the log-in window forward, not the empty main window.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return;
    }
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- settings

TAdminSettings TfrmAdmin::CurrentSettings() const
{
    TAdminSettings s;
    s.RefreshInterval = tmRefresh->interval();
    s.RefreshCallInterval = tmRefreshStatus->interval();
    s.RefreshUserInterval = tmRefreshUserStatus->interval();
    s.Refresh = RefreshOn;
    s.AdminEmail = AdminEmail;
    s.VehicleQueueRefresh = VehicleQueueRefresh;
    s.VehicleStatusRefresh = VehicleStatusRefresh;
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
    TAdminSettings s = LoadAdminSettings(SettingsPath());
    tmRefresh->setInterval(s.RefreshInterval);
    tmRefreshStatus->setInterval(s.RefreshCallInterval);
    tmRefreshUserStatus->setInterval(s.RefreshUserInterval);
    RefreshOn = s.Refresh;
    if (RefreshOn)
        tmRefresh->start();
    else
        tmRefresh->stop();
    AdminEmail = s.AdminEmail;
    VehicleQueueRefresh = s.VehicleQueueRefresh;
    VehicleStatusRefresh = s.VehicleStatusRefresh;
    QSize desktop(s.Left + s.Width, s.Top + s.Height);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        desktop = screen->virtualSize();
    FitToDesktop(s, desktop);
    SavedLeft = s.Left;
    SavedTop = s.Top;
    SavedWidth = s.Width;
    SavedHeight = s.Height;
    SavedState = s.State;
}

void TfrmAdmin::SaveSettings()
{
    SaveAdminSettings(SettingsPath(), CurrentSettings());
}

void TfrmAdmin::acSettingsExecute()
{
    TfrmAdminSetup dlg(this);
    TAdminSettings s = CurrentSettings();
    dlg.LoadFrom(s);
    if (dlg.exec() != QDialog::Accepted)
        return;
    dlg.StoreTo(s);
    tmRefresh->setInterval(s.RefreshInterval);
    RefreshOn = s.Refresh;
    if (RefreshOn)
        tmRefresh->start();
    else
        tmRefresh->stop();
    tmRefreshStatus->setInterval(s.RefreshCallInterval);
    tmRefreshUserStatus->setInterval(s.RefreshUserInterval);
    AdminEmail = s.AdminEmail;
    VehicleStatusRefresh = s.VehicleStatusRefresh;
    VehicleQueueRefresh = s.VehicleQueueRefresh;
    SaveSettings();
}

void TfrmAdmin::acAboutExecute()
{
    TfrmAbout dlg(this);
    dlg.lbApplication->setText(Title());
    dlg.lbDescription->clear();
    dlg.SetConnection(&conMain);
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
    SetActionEnabled(acUserEdit, hasRecord);
    SetActionEnabled(acUserDelete, hasRecord);
}

void TfrmAdmin::cxCarsViewFocusedRecordChanged(bool hasRecord)
{
    for (QAction *a : {acCarEdit, acCarDelete, acCarConfig, acCarSendZone, acCarSendFirmware, acCarSendBoot,
                       acSendSleepCommand})
        SetActionEnabled(a, hasRecord);
}

void TfrmAdmin::cxDriversViewFocusedRecordChanged(bool hasRecord)
{
    SetActionEnabled(acDriverEdit, hasRecord);
    SetActionEnabled(acDriverDelete, hasRecord);
    SetActionEnabled(acDriverChangeID, hasRecord);
}

void TfrmAdmin::openPanel(QSplitter *splitter)
{
    const QList<int> sizes = splitter->sizes();
    if (sizes.size() < 2 || sizes.at(1) > 0 || m_openOnShow.contains(splitter))
        return;
    if (!splitter->isVisible()) {
        // Its tab is not shown: the panel opens, and takes its height when the tab is shown.
        m_openOnShow.insert(splitter);
    } else {
        const int total = sizes.at(0) + sizes.at(1);
        const int panel = qMax(100, total / 3);
        splitter->setSizes({qMax(0, total - panel), panel});
    }
    if (splitter == spConnectStatus)
        pnConnectStatusResize();
    else
        pnUserLogResize();
}

bool TfrmAdmin::panelOpen(QSplitter *splitter) const
{
    return splitter->sizes().value(1) > 0 || m_openOnShow.contains(splitter);
}

void TfrmAdmin::acUserStatusExecute()
{
    openPanel(spUserLog);
}

void TfrmAdmin::acGPRSStatusExecute()
{
    openPanel(spConnectStatus);
}

bool TfrmAdmin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == pnConnectStatus)
            pnConnectStatusResize();
        else if (watched == pnUserLog)
            pnUserLogResize();
    } else if (event->type() == QEvent::Show) {
        auto *splitter = qobject_cast<QSplitter *>(watched);
        if (splitter && m_openOnShow.remove(splitter))
            openPanel(splitter);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmAdmin::pnConnectStatusResize()
{
    if (panelOpen(spConnectStatus)) {
        if (!tmRefreshStatus->isActive())
            tmRefreshStatus->start();
    } else {
        tmRefreshStatus->stop();
    }
}

void TfrmAdmin::pnUserLogResize()
{
    if (panelOpen(spUserLog)) {
        if (!tmRefreshUserStatus->isActive())
            tmRefreshUserStatus->start();
    } else {
        tmRefreshUserStatus->stop();
    }
}

// ---------------------------------------------------------------- indicators

void TfrmAdmin::RefreshStarted(TIndicator indicator)
{
    switch (indicator) {
    case riVehicles: ledRefresh->setPixmap(IndicatorBusyImage(VehicleIndicatorColour)); break;
    case riStatus: ledRefreshCall->setPixmap(IndicatorBusyImage(StatusIndicatorColour)); break;
    case riUsers: ledRefreshUser->setPixmap(IndicatorBusyImage(UserIndicatorColour)); break;
    }
}

void TfrmAdmin::RefreshFinished(TIndicator indicator)
{
    switch (indicator) {
    case riVehicles: tmHideRefresh->start(); break;
    case riStatus: tmHideRefreshCall->start(); break;
    case riUsers: tmHideRefreshUser->start(); break;
    }
}

void TfrmAdmin::ShowVehicleRefreshTime(const QDateTime &end, double seconds)
{
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    sbRefreshTime->setText(locale.toString(end.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                           + locale.toString(end.time(), timeFormat.trimmed()));
    sbRefreshDuration->setText(QString::asprintf("DB %2.3f sec", seconds));
}
