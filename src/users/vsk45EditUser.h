#pragma once
// "Edit user": creates a user or edits one (name, group, four rights, password).
#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TConsoleContext;
class TZConnection;

class TfrmEditUser : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditUser(QWidget *parent = nullptr);

    // Connection and the site's ID base from what the console hands every window.
    void setContext(TConsoleContext &context);
    void setConnection(TZConnection *connection) { m_connection = connection; }
    void setIDBase(int idBase) { m_idBase = idBase; }
    void setNewMode();
    void setEditMode(int userID);
    bool isNewMode() const { return m_newMode; }
    // The edited user; after OK in new mode the new user's ID, before it 0.
    int userID() const { return m_userID; }
    // Opens the user-groups window over parent; "Groups..." is enabled only when set.
    void setEditGroupsHandler(std::function<void(QWidget *parent)> handler);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    bool FormKeyPress(QWidget *control, int key);
    void acRefreshGroupsExecute();
    void acEditGroupsExecute();
    void acRefreshDataExecute();
    void cxButton1Click();
    void btnOkClick();
    void btnCancelClick();
    void btnChangePasswordClick();
    bool InputQueryEx(const QString &caption, const QString &label, QString &value);
    void edtGroupChange(int index);
    void setGroupValue(int value);
    void showStatus();
    void updateButtons();

    QLineEdit *edtName;
    QTabWidget *pcUser;
    QComboBox *edtGroup;
    QPushButton *cxButton1;
    QCheckBox *cbAdministrator, *cbCallOnline, *cbWatchAlarm, *cbSMSSend;
    QPushButton *btnChangePassword;
    QLabel *lbStatus;
    QPushButton *btnOk, *btnCancel;
    QAction *acRefreshGroups, *acEditGroups, *acRefreshData;

    TZConnection *m_connection = nullptr;
    int m_idBase = 0;
    bool m_newMode = true;
    int m_userID = 0;
    // The hash written by OK: the stored one, or the one of a changed password.
    QString m_password;
    // The group value; kept when no item shows it (a group that is gone).
    int m_groupValue = 0;
    // Edit mode: the row was read, so OK may write it back.
    bool m_loaded = true;
    bool m_shownOnce = false;
    QString m_userError;
    QString m_groupsError;
    std::function<void(QWidget *)> m_editGroups;
};
