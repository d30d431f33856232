#pragma once
// The Users tab's list cxUsersView: every user of the installation, grouped by user
// group, with a footer counting the users. The main window owns the connection, the
// actions and the pop-up menu; it hands them over and runs acRefreshUsersExecute.
#include "platform/gridview.h"

#include <QWidget>

class QMenu;
class TZConnection;

class TUsersPanel : public QWidget {
    Q_OBJECT
public:
    explicit TUsersPanel(QWidget *parent = nullptr);

    void SetConnection(TZConnection *connection) { m_connection = connection; }
    // The grid's pop-up menu.
    void SetContextMenu(QMenu *menu);

    // Rebuilds the list from the database; the focused user stays focused while listed.
    void acRefreshUsersExecute();

    // The focused user row; false / 0 when a group row or nothing is focused.
    bool HasFocusedRecord() const { return cxUsersView->focusedRecordIndex() >= 0; }
    int FocusedUserID() const;
    int UserIDOfRecord(int record) const;
    // Users listed (every record; the grid has no filter of its own here).
    int RecordCount() const { return cxUsersView->model()->recordCount(); }
    // Focuses the user row with this ID; false when it is not listed.
    bool FocusUser(int userID);

    TGridView *cxUsersView = nullptr;
    // Column indexes of the grid.
    int cxUsersViewUserID, cxUsersViewUserName, cxUsersViewIsAdmin, cxUsersViewGroupName, cxUsersViewGroupID;

signals:
    // A user row gained or lost the focus (also after every refresh).
    void focusedRecordChanged(bool hasRecord);
    // A user row was double-clicked.
    void recordDoubleClicked();

private:
    void cxUsersViewFocusedRecordChanged();
    void cxUsersViewDblClick(int record);
    int recordOfUser(int userID) const;

    TZConnection *m_connection = nullptr;
};
