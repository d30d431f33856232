/*
 * Builds the Settings dialog and moves a TAdminSettings record into and out of its widgets. The
 * caller fills the widgets with loadFrom before showing the dialog and reads them back with
 * storeTo after it is accepted. Ok and Cancel only close the dialog with accept or reject and
 * write nothing themselves. The three intervals are kept in milliseconds in the record and shown
 * in whole seconds, so a round trip keeps only whole seconds.
 */
#include "app/vsk45AdminSetup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Every interval box takes 1 to 1000 seconds, and setValue clamps anything outside that range: a
// stored interval of 0 ms shows as 1 and is written back as 1000.
QSpinBox *secondsEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(1, 1000);
    edit->setFixedWidth(80);
    return edit;
}

QLabel *secondsLabel(QWidget *parent)
{
    return new QLabel(QStringLiteral("seconds"), parent);
}

} // namespace

TfrmAdminSetup::TfrmAdminSetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAdminSetup"));
    setWindowTitle(QStringLiteral("Settings"));

    cbRefresh = new QCheckBox(QStringLiteral("Refresh vehicle status each"), this);
    cbRefresh->setObjectName(QStringLiteral("cbRefresh"));
    edtRefresh = secondsEdit(QStringLiteral("edtRefresh"), this);
    // The first interval has no label of its own, so it borrows the check box text as its
    // accessible name.
    edtRefresh->setAccessibleName(cbRefresh->text());
    cbVehicleStatusRefresh = new QCheckBox(QStringLiteral("Refresh vehicle last connection status"), this);
    cbVehicleStatusRefresh->setObjectName(QStringLiteral("cbVehicleStatusRefresh"));
    cbVehicleQueueRefresh = new QCheckBox(QStringLiteral("Refresh vehicle file queue"), this);
    cbVehicleQueueRefresh->setObjectName(QStringLiteral("cbVehicleQueueRefresh"));
    auto *lbRefreshCall = new QLabel(QStringLiteral("Refresh vehicle connection status each"), this);
    edtRefreshCall = secondsEdit(QStringLiteral("edtRefreshCall"), this);
    lbRefreshCall->setBuddy(edtRefreshCall);
    auto *lbRefreshUser = new QLabel(QStringLiteral("Refresh logged users status each"), this);
    edtRefreshUser = secondsEdit(QStringLiteral("edtRefreshUser"), this);
    lbRefreshUser->setBuddy(edtRefreshUser);
    auto *lbEmail = new QLabel(QStringLiteral("E-mail address for report sending"), this);
    edtEmail = new QLineEdit(this);
    edtEmail->setObjectName(QStringLiteral("edtEmail"));
    lbEmail->setBuddy(edtEmail);

    auto *vehicles = new QGroupBox(this);
    auto *grid = new QGridLayout(vehicles);
    grid->addWidget(cbRefresh, 0, 0);
    grid->addWidget(edtRefresh, 0, 1);
    grid->addWidget(secondsLabel(this), 0, 2);
    // The two check box rows span all three columns. The other rows put the text, the seconds box
    // and the unit in columns 0, 1 and 2, and the stretch on column 0 keeps the boxes and units to
    // the right.
    grid->addWidget(cbVehicleStatusRefresh, 1, 0, 1, 3);
    grid->addWidget(cbVehicleQueueRefresh, 2, 0, 1, 3);
    grid->addWidget(lbRefreshCall, 3, 0);
    grid->addWidget(edtRefreshCall, 3, 1);
    grid->addWidget(secondsLabel(this), 3, 2);
    grid->addWidget(lbRefreshUser, 4, 0);
    grid->addWidget(edtRefreshUser, 4, 1);
    grid->addWidget(secondsLabel(this), 4, 2);
    grid->setColumnStretch(0, 1);

    auto *mail = new QGroupBox(this);
    auto *mailLayout = new QVBoxLayout(mail);
    mailLayout->addWidget(lbEmail);
    mailLayout->addWidget(edtEmail);

    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // As the default button, Ok answers Enter pressed anywhere in the dialog.
    btnOk->setDefault(true);
    btncancel = new QPushButton(QStringLiteral("Cancel"), this);
    btncancel->setObjectName(QStringLiteral("btncancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btncancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(vehicles);
    layout->addWidget(mail);
    layout->addLayout(buttons);
    setMinimumWidth(460);
}

void TfrmAdminSetup::loadFrom(const TAdminSettings &s)
{
    cbRefresh->setChecked(s.Refresh);
    // Integer division drops the milliseconds, so 2500 ms shows as 2 seconds.
    edtRefresh->setValue(s.RefreshInterval / 1000);
    cbVehicleStatusRefresh->setChecked(s.VehicleStatusRefresh);
    cbVehicleQueueRefresh->setChecked(s.VehicleQueueRefresh);
    edtRefreshCall->setValue(s.RefreshCallInterval / 1000);
    edtRefreshUser->setValue(s.RefreshUserInterval / 1000);
    edtEmail->setText(s.AdminEmail);
}

void TfrmAdminSetup::storeTo(TAdminSettings &s) const
{
    s.Refresh = cbRefresh->isChecked();
    // Seconds become milliseconds again, so the 2 seconds above are stored as 2000, not the 2500
    // that was read.
    s.RefreshInterval = edtRefresh->value() * 1000;
    s.VehicleStatusRefresh = cbVehicleStatusRefresh->isChecked();
    s.VehicleQueueRefresh = cbVehicleQueueRefresh->isChecked();
    s.RefreshCallInterval = edtRefreshCall->value() * 1000;
    s.RefreshUserInterval = edtRefreshUser->value() * 1000;
    s.AdminEmail = edtEmail->text();
}
