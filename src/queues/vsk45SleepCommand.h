/*
 * Declares the sleep command dialog; the setters hold plain values and an unowned connection
 * pointer that must be set before Ok is pressed.
 */
#pragma once
// "Send sleep command": queues the sleep command for one vehicle.
#include <QDialog>

class QLabel;
class TNameLabel;
class QPushButton;
class QSpinBox;
class TZConnection;

class TfrmSleepCommand : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSleepCommand(QWidget *parent = nullptr);

    void setCarID(int carID) { m_carID = carID; }
    void setUserID(int userID) { m_userID = userID; }
    void setConnection(TZConnection *connection) { m_connection = connection; }
    void setVehicleName(const QString &name);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void btnOkClick();

    TNameLabel *lbVehicle = nullptr;
    QSpinBox *edtSleep = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    int m_carID = 0;
    int m_userID = 0;
    // Not owned; stays null until setConnection is called.
    TZConnection *m_connection = nullptr;
};
