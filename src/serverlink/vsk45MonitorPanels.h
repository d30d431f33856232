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

class TConsoleContext;
class QAction;
class QMenu;
class QSplitter;
class TZConnection;

// A collapsible panel in a splitter pane: its timer runs while the pane is open (its
// height greater than 0). Opening a pane whose splitter is not shown yet (its tab is
// in the background) takes effect when the splitter is shown; the panel counts as
// open from the request on.
class TMonitorPanel : public QWidget {
    Q_OBJECT
public:
    explicit TMonitorPanel(const QString &name, QWidget *parent = nullptr);
    TGridView *grid() const { return m_grid; }
    QTimer *timer() const { return m_timer; }
    bool isOpen() const;
    // Opens the pane when it is collapsed (a third of the splitter, at least 100
    // pixels); otherwise nothing. Returns whether it opened it.
    bool open();
    // Starts or stops the timer as the pane's height says (the panel's resize handler).
    void followHeight();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSplitter *splitter(int *index = nullptr) const;
    TGridView *m_grid = nullptr;
    QTimer *m_timer = nullptr;
    bool m_openPending = false;
};

class TCommunicationMonitor : public QObject {
    Q_OBJECT
public:
    explicit TCommunicationMonitor(QObject *parent = nullptr);
    ~TCommunicationMonitor() override;

    enum EventColumn {
        evImage, evThreadID, evCarID, evCar, evStart, evDuration, evIP, evPort, evDownloaded, evUploaded, evUser
    };
    enum UserLogColumn { ulID, ulUser, ulHost, ulLastCommandTime, ulLastCommand, ulInactive };

    void setConnection(TZConnection *connection) { m_connection = connection; }
    // What the console hands every window: the connection, and the connection number,
    // followed when it changes.
    void setContext(TConsoleContext &context);
    // The console's own server connection number (its row is shown on yellow).
    void setConnectionID(int id) { m_connectionID = id; }
    int connectionID() const { return m_connectionID; }
    // "RefreshCallInterval" and "RefreshUserInterval", in milliseconds.
    void setStatusInterval(int ms) { m_statusTimer->setInterval(ms); }
    void setUserInterval(int ms) { m_userTimer->setInterval(ms); }
    int statusInterval() const { return m_statusTimer->interval(); }
    int userInterval() const { return m_userTimer->interval(); }

    // The main window's actions instead of the monitor's own: their triggers run the
    // handlers here, and the pop-up handler enables the two commands.
    void setActions(QAction *forceToClose, QAction *deleteInvalid, QAction *refreshStatus,
                    QAction *refreshUserStatus);
    // Attaches another pop-up menu (the main window's pmCommunication) to both grids;
    // its opening runs pmCommunicationPopup.
    void setContextMenu(QMenu *menu);

    // The panels are created without a parent; the main window puts them into its
    // splitters. The monitor does not own them once they have a parent.
    TMonitorPanel *connectStatusPanel() const { return m_statusPanel; }
    TMonitorPanel *userLogPanel() const { return m_userPanel; }
    TGridView *eventView() const { return m_statusPanel->grid(); }
    TGridView *userLogView() const { return m_userPanel->grid(); }

public slots:
    // acGPRSStatus and acUserStatus: open the panel when it is collapsed.
    void acGPRSStatusExecute() { m_statusPanel->open(); }
    void acUserStatusExecute() { m_userPanel->open(); }
    void acRefreshStatusExecute();
    void acRefreshUserStatusExecute();
    void acForceToCloseExecute();
    void acDeleteInvalidExecute();
    // Enables both commands only when a connection-status row is focused.
    void pmCommunicationPopup();
    void cxUserLogViewCustomDrawCell(TGridCellDraw *draw);

signals:
    // The status and users refresh indicators: busy at the start, the 300 ms idle timer
    // at the end.
    void statusRefreshStarted();
    void statusRefreshFinished();
    void userRefreshStarted();
    void userRefreshFinished();

private:
    void buildEventView();
    void buildUserLogView();
    void connectAction(QPointer<QAction> &slot, QAction *action, void (TCommunicationMonitor::*handler)());
    QWidget *dialogParent() const;

    TZConnection *m_connection = nullptr;
    int m_connectionID = -1;
    QPointer<TMonitorPanel> m_statusPanel;
    QPointer<TMonitorPanel> m_userPanel;
    QTimer *m_statusTimer = nullptr;
    QTimer *m_userTimer = nullptr;
    QPointer<QAction> m_force;
    QPointer<QAction> m_delete;
    QPointer<QAction> m_refreshStatus;
    QPointer<QAction> m_refreshUserStatus;
    QPointer<QMenu> m_menu;
};
