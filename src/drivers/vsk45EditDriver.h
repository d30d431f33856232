#pragma once
// "Edit driver": creates a driver or edits one (name, key, AUX code, group, photograph,
// PIN, active flag, work place).
#include "drivers/omxcDriverEdit.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TConsoleContext;
class TImageComboBox;

class TfrmEditDriver : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditDriver(QWidget *parent = nullptr);

    // The connection, the current user and the site's ID base. The context must outlive
    // the window.
    void setContext(TConsoleContext &context);
    void setNewMode();
    void setEditMode(int driverID);
    bool isNewMode() const { return m_newMode; }
    // The edited driver; after OK in new mode the new driver's ID, before it 0.
    int driverID() const { return m_driverID; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormKeyPress(QWidget *control, int key);
    void acRefreshGroupsExecute();
    void acRefreshWorkPlacesExecute();
    void acRefreshDataExecute();
    void acEditGroupsExecute();
    void cxButton1Click();
    void cxButton2Click();
    void btnClearPhotoClick();
    void btnOkClick();
    void btnCancelClick();
    void showPhoto();
    void showStatus();
    void updateButtons();
    QList<QWidget *> enterChain() const;

    QLabel *lbHeading;
    QLineEdit *edtName;
    QTabWidget *pcDriver;
    QWidget *tsProperties, *tsSecurity, *tsWorkPlace;
    QLineEdit *edtButton;
    QPlainTextEdit *edtDesc;
    QLineEdit *edtAUXCode;
    TImageComboBox *edtGroup;
    QPushButton *cxButton2;
    QLabel *edtImage;
    QPushButton *cxButton1;
    QPushButton *btnClearPhoto;
    QLineEdit *edtDriverPIN;
    QCheckBox *cbDriverActive;
    TImageComboBox *edtWorkPlace;
    QLabel *lbStatus;
    QPushButton *btnOk, *btnCancel;
    QAction *acRefreshGroups, *acRefreshWorkPlaces, *acRefreshData, *acEditGroups;

    TConsoleContext *m_context = nullptr;
    bool m_newMode = true;
    int m_driverID = 0;
    // The photo as stored or as loaded; written back as it is.
    QByteArray m_photo;
    // Edit mode: the row was read, so OK may write it back.
    bool m_loaded = true;
    bool m_shownOnce = false;
    QString m_driverError;
    QString m_groupsError;
    QString m_workPlacesError;
};
