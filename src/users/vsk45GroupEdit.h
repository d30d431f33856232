#pragma once
// "Edit groups": the group tree of one kind as an organisation chart. New groups are
// stored at once (and removed again by Cancel); deletes, names, parents and the object
// flags are written by Ok.
#include "users/omxcGroupEdit.h"

#include <QDialog>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class TConsoleContext;
class TOrgChart;

class TfrmGroupEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGroupEdit(QWidget *parent = nullptr);
    ~TfrmGroupEdit() override;

    // The connection, the current user (whose lists of linked groups follow the inserts
    // and deletes) and the ID base. The context must outlive the window.
    void setContext(TConsoleContext &context);
    // An object kind code: 33, 34, 35, 42, 43 or 44. Any other closes the window with
    // Cancel as soon as it is shown.
    void setKind(int kind);

public slots:
    // Cancel: removes the groups created meanwhile. When that fails the window stays
    // open, unless it is being closed by the window manager.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void acRefreshExecute();
    void acViewModeExecute(bool checked);
    void btnOkClick();
    void btnCancelClick();
    std::optional<int> edtTreeNewKey(int parentKey);
    void edtTreeCreateNode(int key);
    void dxmGroupsBeforeDelete(int key);
    void edtTreeNodeMoved(int key, int parentKey);
    void edtTreeNodeTextChanged(int key, const QString &text);
    void edtTreeSelectionChanged(int key);
    void cbGroupInClick(bool checked);
    void cbGroupOutClick(bool checked);
    void edtColorClick();
    void showColor(int color);
    void updateObjectType();
    void updateButtons();

    QLabel *lbTitle;
    TOrgChart *edtTree;
    QAction *acViewMode;
    QToolButton *btnViewMode;
    QFrame *pnObjectType;
    QCheckBox *cbGroupIn;
    QCheckBox *cbGroupOut;
    QPushButton *edtColor;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    TConsoleContext *m_context = nullptr;
    int m_kindCode = 0;
    TGroupKind m_kind;
    bool m_kindKnown = false;
    bool m_shown = false;
    bool m_filling = false;
    bool m_closing = false;
    std::unique_ptr<TGroupEdit> m_edit;
};
