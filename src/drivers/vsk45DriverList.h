#pragma once
// "Driver list": every vehicle of the vehicle list with up to two drivers registered on
// it and its picture; a snapshot taken when the window opens.
#include "platform/gridview.h"

#include <QDialog>

class QLabel;
class TConsoleContext;
class TOMXStorage;
class TZConnection;
struct TCurrentRegistration;

class TfrmDriverList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDriverList(QWidget *parent = nullptr);

    // Columns of cxCarsView.
    enum Column {
        cxCarsViewImage,
        cxCarsViewCarID,
        cxCarsViewCarName,
        cxCarsViewCarGroup,
        cxCarsViewCarDesc,
        cxCarsViewDriverImage1,
        cxCarsViewDriverName1,
        cxCarsViewDriverTime1,
        cxCarsViewWorkPlace1,
        cxCarsViewDriverDesc1,
        cxCarsViewDriverName2,
        cxCarsViewDriverTime2,
        cxCarsViewWorkPlace2,
        cxCarsViewDriverDesc2,
    };

    void setConnection(TZConnection *connection) { m_connection = connection; }
    // The vehicles as the vehicle list last loaded them. Must outlive the window.
    void setStore(TOMXStorage *store) { m_store = store; }
    // The connection and the map object store.
    void setContext(TConsoleContext &context);

    // Reads the registrations now and fills the list; when the read fails the list stays
    // empty and lbStatus shows the error.
    void acRefreshExecute();
    QString refreshError() const { return m_refreshError; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void fillRecord(int record, const TCurrentRegistration &row);
    void cxCarsViewDataControllerFilterChanged();

    TGridView *cxCarsView;
    QLabel *dxsCarCount;
    QLabel *lbStatus;
    TZConnection *m_connection = nullptr;
    TOMXStorage *m_store = nullptr;
    QString m_refreshError;
    bool m_shown = false;
};
