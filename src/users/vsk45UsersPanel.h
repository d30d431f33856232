#pragma once
// The Users tab's list cxUsersView: every user of the installation, grouped by user
// group, with a footer counting the users, and a line under it that tells when a refresh
// failed. The main window owns the connection, the actions and the pop-up menu; it hands
// them over and runs acRefreshUsersExecute.
#include "platform/gridview.h"

#include <QWidget>

class TConsoleContext;
class QLabel;
class QMenu;
class TZConnection;
struct TUserListRow;

class TUsersPanel : public QWidget {
    Q_OBJECT
public:
    explicit TUsersPanel(QWidget *parent = nullptr);

    // Columns of cxUsersView; the hidden ones follow the shown ones, so that a focused
    // row's cell is a shown one.
    enum Column {
        cxUsersViewUserName,
        cxUsersViewIsAdmin,
        cxUsersViewUserID,
        cxUsersViewGroupName,
        cxUsersViewGroupID,
    };

    void setConnection(TZConnection *connection) { m_connection = connection; }
    // What the console hands every window; the panel takes the connection from it.
    void setContext(TConsoleContext &context);
    // The grid's pop-up menu.
    void setContextMenu(QMenu *menu);

    // Rebuilds the list from the database; the focused user stays focused while listed.
    // When the read fails the list stays as it was and lbUsersStatus shows the error.
    void acRefreshUsersExecute();

    // The focused user row; false / 0 when a group row or nothing is focused.
    bool hasFocusedRecord() const { return cxUsersView->focusedRecordIndex() >= 0; }
    int focusedUserID() const;
    QString focusedUserName() const;
    int userIDOfRecord(int record) const;
    // Users listed (every record; the grid has no filter of its own here).
    int recordCount() const { return cxUsersView->model()->recordCount(); }
    // Focuses the user row with this ID; false when it is not listed.
    bool focusUser(int userID);
    // The error of the last refresh; empty when it succeeded.
    QString refreshError() const { return m_refreshError; }

signals:
    // A user row gained or lost the focus (also after every refresh).
    void focusedRecordChanged(bool hasRecord);
    // A user row was double-clicked.
    void recordDoubleClicked();

private:
    TGridView *cxUsersView = nullptr;
    void fillRecord(int record, const TUserListRow &row);
    void cxUsersViewFocusedRecordChanged();
    void cxUsersViewDblClick(int record);
    int recordOfUser(int userID) const;

    QLabel *lbUsersStatus = nullptr;
    TZConnection *m_connection = nullptr;
    QString m_refreshError;
};
