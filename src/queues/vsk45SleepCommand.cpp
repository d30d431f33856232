/*
 * Fixed-size dialog that asks for a number of minutes and queues the sleep command for one
 * vehicle. The caller must give connection, car and user through the setters before Ok is pressed,
 * since btnOkClick passes them to QueueSleepCommand as they stand. A database error is shown and
 * leaves the dialog open; success accepts it.
 */
#include "queues/vsk45SleepCommand.h"
#include "base/omxcDatabaseError.h"
#include "platform/plaintext.h"
#include "platform/prompt.h"
#include "queues/omxcCarCommands.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmSleepCommand::TfrmSleepCommand(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSleepCommand"));
    setWindowTitle(QStringLiteral("Send sleep command"));
    // The fixed-size hint, together with SetFixedSize on the layout below, keeps the dialog from
    // being resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    auto *banner = new QLabel(QStringLiteral("Send sleep command"), this);
    QFont bold = banner->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    banner->setFont(bold);
    auto *vehicleCaption = new QLabel(QStringLiteral("Vehicle:"), this);
    lbVehicle = new TNameLabel(this);
    lbVehicle->setObjectName(QStringLiteral("lbVehicle"));
    lbVehicle->setAccessibleName(QStringLiteral("Vehicle:"));
    auto *before = new QLabel(QStringLiteral("Go to sleep for"), this);
    edtSleep = new QSpinBox(this);
    edtSleep->setObjectName(QStringLiteral("edtSleep"));
    edtSleep->setAccessibleName(QStringLiteral("Go to sleep for"));
    // The spin box accepts only minutes between SleepMinutesMin and SleepMinutesMax; the
    // setValue(1) that follows is clamped into that range.
    edtSleep->setRange(SleepMinutesMin, SleepMinutesMax);
    edtSleep->setValue(1);
    edtSleep->setAlignment(Qt::AlignCenter);
    auto *after = new QLabel(QStringLiteral("minutes"), this);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setAccessibleName(QStringLiteral("Ok"));
    // Ok is the default button, so Enter in the spin box sends the command.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(QStringLiteral("Cancel"));

    auto *grid = new QGridLayout;
    grid->addWidget(vehicleCaption, 0, 0);
    grid->addWidget(lbVehicle, 0, 1, 1, 2);
    grid->addWidget(before, 1, 0);
    grid->addWidget(edtSleep, 1, 1);
    grid->addWidget(after, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOk, &QPushButton::clicked, this, &TfrmSleepCommand::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSleepCommand::setVehicleName(const QString &name)
{
    lbVehicle->setName(name);
}

void TfrmSleepCommand::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Called after the base handler, so the minutes field has keyboard focus each time the dialog
    // is shown.
    edtSleep->setFocus();
}

void TfrmSleepCommand::btnOkClick()
{
    // Commits text the spin box has not yet accepted, so value() below returns what the user sees.
    edtSleep->interpretText();
    try {
        QueueSleepCommand(m_connection, m_carID, edtSleep->value(), m_userID);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    accept();
}
