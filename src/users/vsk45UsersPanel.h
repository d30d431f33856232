#pragma once
// The Users tab's list: every user of the installation, grouped by user group.
#include <QWidget>

class QLabel;
class QMenu;
class QStandardItemModel;
class QTreeView;
class TZConnection;

class TUsersPanel : public QWidget {
    Q_OBJECT
public:
    explicit TUsersPanel(QWidget *parent = nullptr);

    // Columns of the user rows; the last three are hidden.
    enum Column { colUserName, colIsAdmin, colUserID, colGroupName, colGroupID, ColumnCount };
    // Item data roles holding the typed values.
    static constexpr int ValueRole = Qt::UserRole + 1;

    void SetConnection(TZConnection *connection) { m_connection = connection; }
    void SetContextMenu(QMenu *menu) { m_contextMenu = menu; }

    // Rebuilds the list from the database.
    void acRefreshUsersExecute();

    // The focused user row, or 0 / false when a group row or nothing is focused.
    bool HasFocusedRecord() const;
    int FocusedUserID() const;
    int RecordCount() const { return m_recordCount; }
    // Selects the user row with this ID; false when it is not listed.
    bool FocusUser(int userID);

    QTreeView *cxUsersView;
    QStandardItemModel *Model() const { return m_model; }
    QLabel *lbFooter;

signals:
    // A user row gained or lost the focus.
    void focusedRecordChanged(bool hasRecord);
    void recordDoubleClicked();

private:
    void cxUsersViewFocusedRecordChanged();
    void cxUsersViewDblClick();
    void showContextMenu(const QPoint &pos);

    TZConnection *m_connection = nullptr;
    QStandardItemModel *m_model;
    QMenu *m_contextMenu = nullptr;
    int m_recordCount = 0;
};
