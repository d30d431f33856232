#pragma once
// The "Vehicles" tab's list: the banded vehicle grid cxCarsView with the vehicle count
// strip. The main window owns the connection, the store, the settings and the actions;
// it hands them over with the setters and runs acRefreshCarsExecute.
#include "platform/gridview.h"
#include "vehicles/omxcCarList.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class TConsoleContext;
class QAction;
class QLabel;
class TOMXStorage;
class TOMXUser;
class TZConnection;

class TCarsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TCarsPanel(QWidget *parent = nullptr);
    ~TCarsPanel() override;

    void setConnection(TZConnection *connection) { m_connection = connection; }
    // What the console hands every window: connection, current user and store.
    void setContext(TConsoleContext &context);
    // The user whose ID goes into the queued configuration files.
    void setCurrentUser(const TOMXUser *user) { m_user = user; }
    // The store whose vehicle list every refresh replaces (may stay unset).
    void setStore(TOMXStorage *store) { m_store = store; }
    void setVehicleStatusRefresh(bool on) { VehicleStatusRefresh = on; }
    void setVehicleQueueRefresh(bool on) { VehicleQueueRefresh = on; }
    // Actions enabled only while a vehicle row is focused ("Edit vehicle", "Delete
    // vehicle", "Vehicle config", "Send zone to vehicle", "Send firmware", "Send
    // boot-loader", "Send sleep command...").
    void setVehicleActions(const QList<QAction *> &actions);
    // Run by a double click when enabled.
    void setEditAction(QAction *action) { m_editAction = action; }
    // The grid's pop-up menu.
    void setContextMenu(QMenu *menu);

    // The focused vehicle; 0 and empty when no vehicle row is focused.
    int focusedCarID() const;
    QString focusedCarName() const;
    bool hasFocusedCar() const { return cxCarsView->focusedRecordIndex() >= 0; }
    int carIDOfRecord(int record) const;
    QString carNameOfRecord(int record) const;
    // The vehicle a configuration drag started from.
    int dragCarID() const { return DragCarID; }
    QString dragCarName() const { return DragCarName; }
    // Rows the grid shows under its filter.
    int shownCarCount() const { return cxCarsView->visibleRecordCount(); }

    // The status bar texts of the last refresh: its end time and "DB %2.3f sec".
    QString lastRefreshTime() const { return m_lastTime; }
    QString lastRefreshDuration() const { return m_lastDuration; }
    // "Osvježavanje nije uspjelo: <server's message>" after a failed refresh (the grid
    // and the store keep what the last good one read), empty after a good one.
    QString refreshStatusText() const { return m_statusText; }

    // Column indexes of the grid.
    enum Column {
        colImage, colCarName, colCarGroup, colCarType, colCarDesc, colScheduled, colEventType, colEventStart,
        colEventResult, colFileToSend, colFileSize, colFileUser, colSizeTotal, colBatteryStatus, colIMEI,
        colColumn3, colColumn4, colCarID, colEventResultID, colBatteryStatusID
    };

public slots:
    // Rebuilds the grid and the store's vehicles.
    void acRefreshCarsExecute();
    // Enables the vehicle actions as the focused row says.
    void cxCarsViewFocusedRecordChanged();

signals:
    void refreshStarted();
    // The middle and right status bar texts (the middle one is the failure text after a
    // failed refresh)...
    void refreshFinished(const QString &time, const QString &duration);
    // After a failed refresh, before refreshFinished: refreshStatusText().
    void refreshFailed(const QString &text);
    // ...and the values behind them: the end of the refresh and its length in seconds.
    void refreshTimed(const QDateTime &end, double seconds);
    void carCountChanged(int count);
    // After every focus change and every refresh.
    void focusedCarChanged(bool hasCar, int carID);

public:
    // Handlers of the grid (public so that they can be driven without a real drag).
    void cxCarsViewCustomDrawCell(TGridCellDraw *draw);
    QString cxCarsViewGetDragDropText(int record) const;
    void cxCarsViewStartDrag(int record);
    bool cxCarsViewDragOver(int sourceRecord, int targetRecord) const;
    void cxCarsViewDragDrop(int sourceRecord, int targetRecord);
    void cxCarsViewDblClick(int record);
    void cxCarsViewDataControllerFilterChanged();

private:
    TGridView *cxCarsView = nullptr;
    QLabel *lbCarCount = nullptr;
    // Shows why the last refresh failed; hidden after a good one.
    QLabel *lbRefreshStatus = nullptr;
    bool VehicleStatusRefresh = true;
    bool VehicleQueueRefresh = true;
    // Drag source of the configuration copy.
    int DragCarID = 0;
    QString DragCarName;

    void buildColumns();
    void fillRecord(int record, const TCarListRow &row);
    QImage picture(int carImageID);

    TZConnection *m_connection = nullptr;
    const TOMXUser *m_user = nullptr;
    TOMXStorage *m_store = nullptr;
    QList<QPointer<QAction>> m_vehicleActions;
    QPointer<QAction> m_editAction;
    bool m_dragStarted = false;
    QHash<int, QImage> m_pictures;     // one picture per image type and refresh
    QString m_lastTime;
    QString m_lastDuration;
    QString m_statusText;
};
