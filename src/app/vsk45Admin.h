#pragma once
// The console's main window: it keeps the action table, the timers and the console
// settings, and hosts the tab panels. What the console holds for the run (connection,
// connection settings, current user, store, connection number) is the context it is
// handed; every window it opens gets the same context.
#include "app/omxcAdminSettings.h"
#include "app/vsk45Start.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class TCarsPanel;
class TCommunicationMonitor;
class TConsoleContext;
class TDriversPanel;
class TfrmEditCar;
class TfrmEditDriver;
class TfrmEditUser;
class TUsersPanel;

class TfrmAdmin : public QMainWindow {
    Q_OBJECT
public:
    // FormCreate: splash, data folder, connection settings, last user into the context.
    explicit TfrmAdmin(TConsoleContext &context, QWidget *parent = nullptr);
    ~TfrmAdmin() override;

    static QString Title() { return QStringLiteral("Marivel 4 Administrator"); }
    TConsoleContext &context() const { return m_context; }

    // Start-up, in this order; each false ends the program.
    bool Connect();
    bool Login();
    bool FormInit();
    // The arguments handed to the log-in window (default: the program's own).
    void setCommandLine(const QStringList &arguments) { m_arguments = arguments; m_hasArguments = true; }
    // Result code of the last log-in window (0..3).
    int lastLoginResult() const { return m_loginResult; }
    // Initialised and not yet closed.
    bool isRunning() const { return m_running; }

    // ---- The action table, by object name ("acCarNew"); nullptr for an unknown name.
    QAction *action(const QString &name) const { return m_actionsByName.value(name); }
    QList<QAction *> actions() const { return m_actions; }
    // Connects the handler and enables the action. A database error that leaves the
    // handler is shown through the prompt interface.
    void plugAction(QAction *action, const std::function<void()> &handler);

    // ---- Refresh indicators: busy when a refresh starts, idle 300 ms after it ends.
    enum TIndicator { riVehicles, riStatus, riUsers };
    void refreshStarted(TIndicator indicator);
    void refreshFinished(TIndicator indicator);
    // Status bar after a vehicle refresh: end time and "DB %2.3f sec".
    void showVehicleRefreshTime(const QDateTime &end, double seconds);

    // ---- Settings.
    void LoadSettings();
    void SaveSettings();
    // The live values as a settings record (placement included).
    TAdminSettings currentSettings() const;

public slots:
    // A later copy of the program asked this one to come forward.
    void WMShowInstance();
    // SIGTERM / SIGINT: one orderly close as "Exit"; the program ends whatever it says.
    void requestTermination();

signals:
    // The console's server connection was made again (after the server went away).
    void reconnected(int connectionID);

protected:
    void showEvent(QShowEvent *event) override;     // FormShow
    void closeEvent(QCloseEvent *event) override;   // FormClose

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
    void reportStartupError(const QString &text);
    QString settingsPath() const;
    // Channel row and own-row highlight for a new server connection number.
    void connectionRenewed();
    // The close handler's steps after the settings are saved; false when the channel
    // row could not be removed.
    bool unregister(QString *error);
    void finishClose();

    // Focus handlers of the three lists.
    void cxUsersViewFocusedRecordChanged(bool hasRecord);
    void cxCarsViewFocusedRecordChanged(bool hasRecord);
    void cxDriversViewFocusedRecordChanged(bool hasRecord);

    void acSettingsExecute();
    void acAboutExecute();
    void acRefreshUsersExecute();
    void acRefreshDriversExecute();
    void acUserEventsExecute();
    void acCarEventsExecute();
    void acMaintainExecute();
    void acUserNewExecute();
    void acUserEditExecute();
    void acUserDeleteExecute();
    void runUserEditor(TfrmEditUser &frm);
    void acUserGroupsExecute(QWidget *parent);
    void acAlarmGeneratorExecute();
    void acBackUpExecute();
    void acCarControlExecute();
    void acCarNewExecute();
    void acCarEditExecute();
    void acCarDeleteExecute();
    void runCarEditor(TfrmEditCar &frm);
    void acCarConfigExecute();
    void acCarSendFirmwareExecute();
    void acCarSendBootExecute();
    void acCarFilesExecute();
    void acCarCommandsExecute();
    void acSendSleepCommandExecute();
    void acCarSendZoneExecute();
    void acDriverNewExecute();
    void acDriverEditExecute();
    void runDriverEditor(TfrmEditDriver &frm);
    void acDriverLoginExecute();
    void acDriverEventsExecute();
    void dxBarButton11Click();

    TConsoleContext &m_context;
    bool m_vehicleQueueRefresh = true;
    bool m_vehicleStatusRefresh = true;
    // The "Refresh" setting: tmRefresh runs while it is set. Kept apart from the timer,
    // which the close handler stops before the settings are saved.
    bool m_refreshOn = false;

    QAction *acSettings, *acUserStatus, *acUserGroups, *acUserNew, *acUserEdit, *acUserDelete, *acUserEvents;
    QAction *acGPRSStatus, *acManualRefreshVehicles, *acCarControl, *acCarConfig, *acCarSendZone;
    QAction *acSendSleepCommand, *acCarNew, *acCarEdit, *acCarDelete, *acCarEvents, *acCarFiles, *acCarCommands;
    QAction *acCarSendFirmware, *acCarSendBoot;
    QAction *acDriverLogin, *acDriverNew, *acDriverEdit, *acDriverDelete, *acDriverChangeID, *acDriverEvents;
    QAction *acAlarmGenerator, *acBackUp, *acMaintain, *acForceToClose, *acDeleteInvalid, *acAbout;
    QAction *acRefreshUsers, *acRefreshCars, *acRefreshDrivers, *acRefreshStatus, *acRefreshUserStatus;
    QAction *dxBarButton11;   // "Exit"

    QTimer *tmRefresh;
    QTimer *tmHideRefresh, *tmHideRefreshCall, *tmHideRefreshUser;

    QTabWidget *pcMain;
    QWidget *tsUsers, *tsCars, *tsDrivers;
    TUsersPanel *pnUsers;
    TDriversPanel *pnDrivers;
    TCarsPanel *m_cars = nullptr;
    TCommunicationMonitor *m_monitor = nullptr;
    QWidget *pnCars;
    QSplitter *spConnectStatus, *spUserLog;
    QMenu *pmUsers, *pmCars, *pmDrivers, *pmCommunication;
    QLabel *sbInfo, *sbRefreshTime, *sbRefreshDuration;
    QLabel *ledRefresh, *ledRefreshCall, *ledRefreshUser;
    QPointer<TfrmStart> frmStart;
    // Saved placement, applied by FormShow.
    int m_savedLeft = 0, m_savedTop = 0, m_savedWidth = 800, m_savedHeight = 600, m_savedState = 2;

    QList<QAction *> m_actions;
    QHash<QString, QAction *> m_actionsByName;
    QStringList m_arguments;
    bool m_hasArguments = false;
    bool m_running = false;
    bool m_shown = false;
    bool m_terminating = false;
    int m_loginResult = 3;
};
