#pragma once
// The two collapsible bottom panels of the main window: the server's live connection
// threads (pnConnectStatus, grid cxEventView) under the vehicle list and the logged
// users (pnUserLog, grid cxUserLogView) under the users list, with their refresh timers,
// their shared pop-up menu and its two actions.
#include "platform/gridview.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAction;
class QMenu;
class QSplitter;
class TZConnection;

// A panel whose timer runs while the panel is open (its height greater than 0).
class TMonitorPanel : public QWidget {
    Q_OBJECT
public:
    explicit TMonitorPanel(const QString &name, QWidget *parent = nullptr);
    TGridView *grid = nullptr;
    QTimer *timer = nullptr;
    bool isOpen() const { return isVisible() && height() > 0; }
    // Starts or stops the timer as the panel's height says (the panel's resize handler).
    void followHeight();
    // Off: the timer never runs (the main window drives the refresh with its own timer).
    void setTimerFollowsHeight(bool on);
private:
    bool m_follow = true;
public:
protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
};

class TCommunicationMonitor : public QObject {
    Q_OBJECT
public:
    explicit TCommunicationMonitor(QObject *parent = nullptr);
    ~TCommunicationMonitor() override;

    void setConnection(TZConnection *connection) { m_connection = connection; }
    // The console's own server connection number (its row is shown on yellow).
    void setConnectionID(int id) { m_connectionID = id; }
    int connectionID() const { return m_connectionID; }
    // "RefreshCallInterval" and "RefreshUserInterval", in milliseconds.
    void setStatusInterval(int ms) { tmRefreshStatus->setInterval(ms); }
    void setUserInterval(int ms) { tmRefreshUserStatus->setInterval(ms); }
    int statusInterval() const { return tmRefreshStatus->interval(); }
    int userInterval() const { return tmRefreshUserStatus->interval(); }

    // Use the main window's actions instead of the monitor's own: the pop-up handler
    // enables them, the monitor's menu lists them and, with connectTriggers, their
    // triggers run the handlers here (leave it off when the caller connects them).
    void setActions(QAction *forceToClose, QAction *deleteInvalid, bool connectTriggers = true);
    // Attaches another pop-up menu (the main window's pmCommunication) to both grids;
    // its opening runs pmCommunicationPopup.
    void setContextMenu(QMenu *menu);
    // Off: the panels' own timers never run; the caller refreshes with
    // acRefreshStatusExecute / acRefreshUserStatusExecute on its timers.
    void setOwnTimers(bool on);

    // The panels are created without a parent; the main window puts them into its
    // splitters (or into containers that fill them). The monitor does not own them
    // once they have a parent.
    TMonitorPanel *pnConnectStatus = nullptr;
    TMonitorPanel *pnUserLog = nullptr;
    TGridView *cxEventView = nullptr;
    TGridView *cxUserLogView = nullptr;
    QTimer *tmRefreshStatus = nullptr;
    QTimer *tmRefreshUserStatus = nullptr;
    QAction *acForceToClose = nullptr;
    QAction *acDeleteInvalid = nullptr;
    QAction *acRefreshStatus = nullptr;
    QAction *acRefreshUserStatus = nullptr;
    QMenu *pmCommunication = nullptr;

    // acGPRSStatus and acUserStatus: opens the panel (the splitter pane holding it) when
    // its height is 0; otherwise nothing. Returns whether it opened it.
    static bool OpenPanel(QSplitter *splitter, QWidget *panel, int height = 150);

    // Column indexes.
    int evImage, evThreadID, evCarID, evCar, evStart, evDuration, evIP, evPort, evDownloaded, evUploaded, evUser;
    int ulID, ulUser, ulHost, ulLastCommandTime, ulLastCommand, ulInactive;

public slots:
    void acRefreshStatusExecute();
    void acRefreshUserStatusExecute();
    void acForceToCloseExecute();
    void acDeleteInvalidExecute();
    // Enables both items only when a connection-status row is focused.
    void pmCommunicationPopup();

signals:
    // The status and users refresh indicators: busy at the start, the 300 ms idle timer
    // at the end.
    void statusRefreshStarted();
    void statusRefreshFinished();
    void userRefreshStarted();
    void userRefreshFinished();

public:
    void cxUserLogViewCustomDrawCell(TGridCellDraw *draw);

private:
    void buildEventView();
    void buildUserLogView();
    QWidget *dialogParent() const;

    TZConnection *m_connection = nullptr;
    int m_connectionID = -1;
    QPointer<QAction> m_force;
    QPointer<QAction> m_delete;
    bool m_connected = false;
    QPointer<TMonitorPanel> m_statusPanel;
    QPointer<TMonitorPanel> m_userPanel;
};
