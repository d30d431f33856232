#pragma once
// "Add driver's event": writes one registration (vehicle, time, driver's key, log-in or
// log-out) by hand.
#include <QDialog>
#include <QString>

class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TImageComboBox;
class TOMXUser;
class TZConnection;

class TfrmEditDriverEvent : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditDriverEvent(QWidget *parent = nullptr);

    void setConnection(TZConnection *connection) { m_connection = connection; }
    // The current user, whose linked groups limit the choices. Must outlive the window.
    void setUser(const TOMXUser *user) { m_user = user; }
    // Chosen by Activate when listed.
    void setCarID(int carID) { m_carID = carID; }
    void setButton(const QString &button) { m_button = button; }
    // Fills the vehicle and driver choices; called by the opener before showing.
    void Activate();

private:
    void btnOkClick();
    void btnClearClick();
    void btnNowClick();
    void btnTodayClick();
    bool dateEmpty() const;
    void showStatus(const QStringList &lines);

    QDateTimeEdit *edtDate;
    QPushButton *btnClear, *btnNow, *btnToday;
    TImageComboBox *edtVehicle;
    TImageComboBox *edtDriver;
    QGroupBox *rgLogin;
    QRadioButton *rbLogin, *rbLogout;
    QLabel *lbStatus;
    QPushButton *btnOk, *btnCancel;

    TZConnection *m_connection = nullptr;
    const TOMXUser *m_user = nullptr;
    int m_carID = 0;
    QString m_button;
};
