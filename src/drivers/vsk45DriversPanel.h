#pragma once
// The Drivers tab's list: every driver with photo, name, group, AUX code, key and description.
#include <QWidget>

class QLabel;
class QMenu;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class TZConnection;

// "0x1A2B": the key in upper-case hexadecimal, at least two digits; a negative key shows
// its 64 bits.
QString DriverKeyText(qint64 key);

class TDriversPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDriversPanel(QWidget *parent = nullptr);

    enum Column { colImage, colName, colGroup, colAUXCode, colButton, colDesc, colID, ColumnCount };
    static constexpr int ValueRole = Qt::UserRole + 1;
    static constexpr int PhotoWidth = 140;

    void SetConnection(TZConnection *connection) { m_connection = connection; }
    void SetContextMenu(QMenu *menu) { m_contextMenu = menu; }

    // Rebuilds the list from the database, keeping the top visible row.
    void acRefreshDriversExecute();

    bool HasFocusedRecord() const;
    int FocusedDriverID() const;
    // Rows shown under the current filter.
    int VisibleRowCount() const;
    // Shows only drivers whose name contains text (empty: all).
    void SetFilterText(const QString &text);
    bool FocusDriver(int driverID);

    QTableView *cxDriversView;
    QLabel *lbDriverCount;
    QStandardItemModel *Model() const { return m_model; }
    QSortFilterProxyModel *Proxy() const { return m_proxy; }

signals:
    void focusedRecordChanged(bool hasRecord);
    void recordDoubleClicked();

private:
    void cxDriversViewFocusedRecordChanged();
    void cxDriversViewDblClick();
    void cxDriversViewDataControllerFilterChanged();
    void showContextMenu(const QPoint &pos);
    int rowHeight() const;

    TZConnection *m_connection = nullptr;
    QStandardItemModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QMenu *m_contextMenu = nullptr;
};
