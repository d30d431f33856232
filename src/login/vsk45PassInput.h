#pragma once
// A small password prompt: a label, a masked field and Ok / Cancel.
#include "platform/prompt.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmPassInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPassInput(QWidget *parent = nullptr);

    // The prompt above the field (lbPass); it also names the field.
    void setPrompt(const QString &text);
    // The field's text (edtPass): pre-filled by the caller, taken back after OK.
    void setPassword(const QString &text);
    QString password() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *lbPass;
    QLineEdit *edtPass;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};
