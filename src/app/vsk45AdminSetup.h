#pragma once
// The console's Settings dialog: refresh intervals, vehicle list options, report address.
#include "app/omxcAdminSettings.h"
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TfrmAdminSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAdminSetup(QWidget *parent = nullptr);

    // Shows the values (intervals as whole seconds).
    void loadFrom(const TAdminSettings &settings);
    // Takes the shown values over (seconds x 1000 as the intervals).
    void storeTo(TAdminSettings &settings) const;

private:
    QCheckBox *cbRefresh;
    QSpinBox *edtRefresh;
    QCheckBox *cbVehicleStatusRefresh;
    QCheckBox *cbVehicleQueueRefresh;
    QSpinBox *edtRefreshCall;
    QSpinBox *edtRefreshUser;
    QLineEdit *edtEmail;
    QPushButton *btnOk;
    QPushButton *btncancel;
};
