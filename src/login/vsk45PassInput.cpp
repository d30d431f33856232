/*
 * Asks for one password in a masked field. The caller sets the prompt and any starting text, runs
 * the dialog, and reads password() after it is accepted.
 */
#include "login/vsk45PassInput.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include "platform/prompt.h"
#include <QPushButton>
#include <QVBoxLayout>

TfrmPassInput::TfrmPassInput(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPassInput"));
    lbPass = new QLabel(this);
    lbPass->setObjectName(QStringLiteral("lbPass"));
    lbPass->setAccessibleName(QStringLiteral("Password"));
    edtPass = new QLineEdit(this);
    edtPass->setObjectName(QStringLiteral("edtPass"));
    edtPass->setAccessibleName(QStringLiteral("Password"));
    SetPasswordMask(edtPass);
    lbPass->setBuddy(edtPass);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setAccessibleName(btnOk->text());
    // Ok is the default button, so Enter anywhere in the dialog accepts; Cancel is kept from
    // becoming the default when it has focus.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(btnCancel->text());
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return in the field accepts directly as well.
    connect(edtPass, &QLineEdit::returnPressed, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbPass);
    layout->addWidget(edtPass);
    layout->addLayout(buttons);
    setMinimumWidth(300);
}

void TfrmPassInput::setPrompt(const QString &text)
{
    lbPass->setText(text);
    // The prompt also becomes the accessible name of both the label and the field.
    lbPass->setAccessibleName(text);
    edtPass->setAccessibleName(text);
}

void TfrmPassInput::setPassword(const QString &text)
{
    edtPass->setText(text);
}

QString TfrmPassInput::password() const
{
    return edtPass->text();
}

void TfrmPassInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set after the base show, so typing goes straight into the field.
    edtPass->setFocus();
}
