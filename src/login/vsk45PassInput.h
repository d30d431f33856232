#pragma once
// A small password prompt: a label, a masked field and Ok / Cancel.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Shows typed characters of the field as "+".
void SetPasswordMask(QLineEdit *edit);

class TfrmPassInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPassInput(QWidget *parent = nullptr);

    QLabel *lbPass;
    QLineEdit *edtPass;
    QPushButton *btnOk;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
};
