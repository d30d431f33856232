#pragma once
// The Drivers tab's list cxDriversView: a banded grid, one record per driver with the
// photograph spanning the record, name, group, AUX code and key under each other, and
// the description; below it the count of the drivers shown, lbDriverCount, and a line
// that tells when a refresh failed. The main window owns the connection, the actions and
// the pop-up menu.
#include "platform/gridview.h"

#include <QWidget>

class TConsoleContext;
class QLabel;
class QMenu;
class TZConnection;
struct TDriverListRow;

class TDriversPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDriversPanel(QWidget *parent = nullptr);

    static constexpr int PhotoWidth = 140;

    // Columns of cxDriversView.
    enum Column {
        cxDriversViewImage,
        cxDriversViewName,
        cxDriversViewGroup,
        cxDriversViewAUXCode,
        cxDriversViewButton,
        cxDriversViewDesc,
        cxDriversViewID,
    };

    void setConnection(TZConnection *connection) { m_connection = connection; }
    // What the console hands every window; the panel takes the connection from it.
    void setContext(TConsoleContext &context);
    // The grid's pop-up menu.
    void setContextMenu(QMenu *menu);

    // Rebuilds the list from the database, keeping the top visible row and the focused
    // driver while listed. When the read fails the list stays as it was and
    // lbDriversStatus shows the error.
    void acRefreshDriversExecute();

    // "Delete driver": asks, deletes the focused driver (its registrations stay) and
    // refreshes. A failed delete is shown.
    void acDriverDeleteExecute();
    // "Change driver ID": asks for the focused driver's new key and gives it to the driver
    // and its registrations, then refreshes. A key another driver holds is refused; a
    // failure is shown and changes nothing.
    void acDriverChangeIDExecute();

    bool hasFocusedRecord() const { return cxDriversView->focusedRecordIndex() >= 0; }
    int focusedDriverID() const;
    int driverIDOfRecord(int record) const;
    // Focuses the driver with this ID; false when it is not shown.
    bool focusDriver(int driverID);
    // The error of the last refresh; empty when it succeeded.
    QString refreshError() const { return m_refreshError; }

signals:
    // A driver row gained or lost the focus (also after every refresh).
    void focusedRecordChanged(bool hasRecord);
    // A driver row was double-clicked.
    void recordDoubleClicked();

private:
    TGridView *cxDriversView = nullptr;
    QLabel *lbDriverCount = nullptr;
    void fillRecord(int record, const TDriverListRow &row);
    void cxDriversViewFocusedRecordChanged();
    void cxDriversViewDblClick(int record);
    void cxDriversViewDataControllerFilterChanged();
    int recordOfDriver(int driverID) const;

    QLabel *lbDriversStatus = nullptr;
    TZConnection *m_connection = nullptr;
    QString m_refreshError;
};
