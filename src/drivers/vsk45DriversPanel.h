#pragma once
// The Drivers tab's list cxDriversView: a banded grid, one record per driver with the
// photograph spanning the record, name, group, AUX code and key under each other, and
// the description; below it the count of the drivers shown, lbDriverCount. The main
// window owns the connection, the actions and the pop-up menu.
#include "platform/gridview.h"

#include <QWidget>

class QLabel;
class QMenu;
class TZConnection;

// "0x1A2B": the key in upper-case hexadecimal, at least two digits; a negative key shows
// its 64 bits.
QString DriverKeyText(qint64 key);

class TDriversPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDriversPanel(QWidget *parent = nullptr);

    static constexpr int PhotoWidth = 140;

    void SetConnection(TZConnection *connection) { m_connection = connection; }
    // The grid's pop-up menu.
    void SetContextMenu(QMenu *menu);

    // Rebuilds the list from the database, keeping the top visible row and the focused
    // driver while listed.
    void acRefreshDriversExecute();

    bool HasFocusedRecord() const { return cxDriversView->focusedRecordIndex() >= 0; }
    int FocusedDriverID() const;
    int DriverIDOfRecord(int record) const;
    // Focuses the driver with this ID; false when it is not shown.
    bool FocusDriver(int driverID);

    TGridView *cxDriversView = nullptr;
    QLabel *lbDriverCount = nullptr;
    // Column indexes of the grid.
    int cxDriversViewID, cxDriversViewImage, cxDriversViewName, cxDriversViewGroup, cxDriversViewAUXCode,
        cxDriversViewButton, cxDriversViewDesc;

signals:
    // A driver row gained or lost the focus (also after every refresh).
    void focusedRecordChanged(bool hasRecord);
    // A driver row was double-clicked.
    void recordDoubleClicked();

private:
    void cxDriversViewFocusedRecordChanged();
    void cxDriversViewDblClick(int record);
    void cxDriversViewDataControllerFilterChanged();
    int recordOfDriver(int driverID) const;

    TZConnection *m_connection = nullptr;
};
