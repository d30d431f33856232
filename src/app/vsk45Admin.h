#pragma once
// The console's main window: it owns the connection, the settings, the current user and
// the timers for the whole run, keeps the action table and hosts the tab panels.
#include "app/omxcAdminSettings.h"
#include "app/vsk45Start.h"
#include "db/omxcDirQuery.h"
#include "mapstore/omxcStorage.h"
#include "settings/DBSettings.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>

class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class TCarsPanel;
class TCommunicationMonitor;
class TDriversPanel;
class TOMXUser;
class TUsersPanel;

class TfrmAdmin : public QMainWindow {
    Q_OBJECT
public:
    // FormCreate: splash, data folder, connection settings, current user record.
    explicit TfrmAdmin(QWidget *parent = nullptr);
    ~TfrmAdmin() override;

    static QString Title() { return QStringLiteral("Marivel 4 Administrator"); }

    // Start-up, in this order; each false ends the program.
    bool Connect();
    bool Login();
    bool FormInit();
    // The arguments handed to the log-in window (default: the program's own).
    void SetCommandLine(const QStringList &arguments) { m_arguments = arguments; m_hasArguments = true; }
    // Result code of the last log-in window (0..3).
    int LastLoginResult() const { return m_loginResult; }
    // Initialised and not yet closed.
    bool IsRunning() const { return m_running; }

    // ---- What the main window owns for the run.
    TZConnection conMain;
    TDBSettings DBSettings;
    TOMXUser *User;
    int ConnectionID = 0;
    QString AppDir;
    QString DataDir;
    QString AdminEmail;
    bool VehicleQueueRefresh = true;
    bool VehicleStatusRefresh = true;
    // The "Refresh" setting: tmRefresh runs while it is set. Kept apart from the timer,
    // which the close handler stops before the settings are saved.
    bool RefreshOn = false;
    int IDBase() const { return DBSettings.IDBase; }
    // The in-memory store of vehicles and zones.
    TOMXStorage OMXStore;

    // ---- The action table.
    QAction *acSettings, *acUserStatus, *acUserGroups, *acUserNew, *acUserEdit, *acUserDelete, *acUserEvents;
    QAction *acGPRSStatus, *acManualRefreshVehicles, *acCarControl, *acCarConfig, *acCarSendZone;
    QAction *acSendSleepCommand, *acCarNew, *acCarEdit, *acCarDelete, *acCarEvents, *acCarFiles, *acCarCommands;
    QAction *acCarSendFirmware, *acCarSendBoot;
    QAction *acDriverLogin, *acDriverNew, *acDriverEdit, *acDriverDelete, *acDriverChangeID, *acDriverEvents;
    QAction *acAlarmGenerator, *acBackUp, *acMaintain, *acForceToClose, *acDeleteInvalid, *acAbout;
    QAction *acRefreshUsers, *acRefreshCars, *acRefreshDrivers, *acRefreshStatus, *acRefreshUserStatus;
    QAction *dxBarButton11;   // "Exit"
    // Every action above, by object name.
    QList<QAction *> Actions() const { return m_actions; }

    // An action whose handler is not plugged in yet stays disabled whatever the focus
    // handlers say. Plugging it connects the handler and lets it be enabled.
    void PlugAction(QAction *action, const std::function<void()> &handler);
    bool IsPlugged(QAction *action) const { return !m_unplugged.contains(action); }
    // Enables an action as far as it is plugged.
    void SetActionEnabled(QAction *action, bool enabled);

    // ---- Timers.
    QTimer *tmRefresh, *tmRefreshStatus, *tmRefreshUserStatus;
    QTimer *tmHideRefresh, *tmHideRefreshCall, *tmHideRefreshUser;

    // ---- Layout.
    QTabWidget *pcMain;
    QWidget *tsUsers, *tsCars, *tsDrivers;
    TUsersPanel *pnUsers;
    TDriversPanel *pnDrivers;
    // The vehicle list in pnCars, and the two monitor panels in pnConnectStatus / pnUserLog.
    TCarsPanel *Cars = nullptr;
    TCommunicationMonitor *Monitor = nullptr;
    // Plug-in hosts, each an empty widget with a QVBoxLayout: the vehicle list (grid and
    // the strip with lbCarCount), and the two collapsible monitor panels.
    QWidget *pnCars;
    QWidget *pnConnectStatus;
    QWidget *pnUserLog;
    QSplitter *spConnectStatus, *spUserLog;
    QMenu *pmUsers, *pmCars, *pmDrivers, *pmCommunication;
    QLabel *sbInfo, *sbRefreshTime, *sbRefreshDuration;
    QLabel *ledRefresh, *ledRefreshCall, *ledRefreshUser;
    QPointer<TfrmStart> frmStart;

    // ---- Refresh indicators: busy when a refresh starts, idle 300 ms after it ends.
    enum TIndicator { riVehicles, riStatus, riUsers };
    void RefreshStarted(TIndicator indicator);
    void RefreshFinished(TIndicator indicator);
    // Status bar after a vehicle refresh: end time and "DB %2.3f sec".
    void ShowVehicleRefreshTime(const QDateTime &end, double seconds);

    // ---- Settings.
    void LoadSettings();
    void SaveSettings();
    // The live values as a settings record (placement included).
    TAdminSettings CurrentSettings() const;
    QString SettingsPath() const { return AdminSettingsPath(DataDir); }
    // Saved placement, applied by FormShow.
    int SavedLeft = 0, SavedTop = 0, SavedWidth = 800, SavedHeight = 600, SavedState = 2;

public slots:
    // A later copy of the program asked this one to come forward.
    void WMShowInstance();
    // SIGTERM / SIGINT: the same orderly close as "Exit".
    void RequestTermination();

    // Focus handlers of the three lists; the vehicle list's panel calls its own.
    void cxUsersViewFocusedRecordChanged(bool hasRecord);
    void cxCarsViewFocusedRecordChanged(bool hasRecord);
    void cxDriversViewFocusedRecordChanged(bool hasRecord);

    void acSettingsExecute();
    void acAboutExecute();
    void acUserStatusExecute();
    void acGPRSStatusExecute();
    void acRefreshUsersExecute();
    void acRefreshDriversExecute();
    void acUserEventsExecute();
    void dxBarButton11Click();

protected:
    void showEvent(QShowEvent *event) override;     // FormShow
    void closeEvent(QCloseEvent *event) override;   // FormClose
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void createActions();
    void createMenus();
    void createTabs();
    void plugPanels();
    void createStatusBar();
    void createTimers();
    QWidget *buttonRow(const QList<QAction *> &actions);
    void pnConnectStatusResize();
    void pnUserLogResize();
    void openPanel(QSplitter *splitter);
    bool panelOpen(QSplitter *splitter) const;
    void reportStartupError(const QString &text);

    QList<QAction *> m_actions;
    QSet<QAction *> m_unplugged;
    QSet<QSplitter *> m_openOnShow;
    QStringList m_arguments;
    bool m_hasArguments = false;
    bool m_running = false;
    bool m_shown = false;
    int m_loginResult = 3;
};
