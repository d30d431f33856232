#pragma once
// "User groups": the user groups in a grid whose names are edited in place, and for the
// focused group its six privilege values and the object groups its users may see, one
// page per kind. Changes are written when the focus leaves the group and on close.
#include "users/omxcUserGroups.h"

#include <QDialog>
#include <array>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TConsoleContext;
class TGridView;
class TTreeList;
class TTreeNode;
class TZConnection;
struct TTreeCellDraw;

class TfrmUserGroups : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUserGroups(QWidget *parent = nullptr);
    ~TfrmUserGroups() override;

    void setConnection(TZConnection *connection) { m_connection = connection; }
    void setIDBase(int idBase) { m_idBase = idBase; }
    // The connection and the ID base.
    void setContext(TConsoleContext &context);

    // Columns of cxGroupView.
    enum Column { cxGroupViewUserGroupName, cxGroupViewUserGroupID };
    // Columns of the six trees.
    enum TreeColumn { tcCheck, tcName, tcKey, tcParentKey };

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormShow();
    bool FormClose();
    void acRefreshTreesExecute();
    void acRefreshGroupsExecute();
    void acRefreshGroupPrivExecute();
    bool acApplyChangesExecute();
    void acAddGroupExecute();
    void acDeleteGroupExecute();
    void cxGroupViewFocusedRecordChanged(int previousRecord, int record);
    void cxGroupViewEditValueChanged(int record, int column);
    void cxCheckBox1PropertiesEditValueChanged();
    void cxCarTreeCheckBoxPropertiesEditValueChanged(TTreeList *tree, TTreeNode *node, bool checked);
    void cxCarTreeCustomDrawCell(TTreeCellDraw &draw);
    void btnCheckAllClick();
    void btnUncheckAllClick();
    bool FillUpTree(TTreeList *tree, QChar letter, int keyColumn);

    int focusedGroupID() const;
    int recordOfGroup(int id) const;
    void updateControls();
    void showStatus(const QString &text);
    TTreeList *visibleTree() const;
    void setAllChecked(TTreeList *tree, bool checked);

    TGridView *cxGroupView = nullptr;
    QTabWidget *pcPriv = nullptr;
    std::array<TTreeList *, 6> m_trees{};
    std::array<QCheckBox *, 6> m_add{};
    std::array<QCheckBox *, 6> m_edit{};
    std::array<QCheckBox *, 6> m_delete{};   // none for vehicles
    std::array<bool, 6> m_treeOk{};
    QPushButton *btnCheckAll = nullptr;
    QPushButton *btnUncheckAll = nullptr;
    QAction *acAddGroup = nullptr;
    QAction *acDeleteGroup = nullptr;
    QLabel *lbStatus = nullptr;

    TZConnection *m_connection = nullptr;
    int m_idBase = 0;
    bool m_shown = false;
    bool m_closing = false;

    // The group whose pending changes an apply writes, by ID (0 with m_remembered false).
    bool m_remembered = false;
    int m_rememberedID = 0;
    bool m_rightsOk = false;        // the remembered group's privileges and links were read
    bool m_privChanged = false;
    bool m_linksChanged = false;
    bool m_loading = false;
    bool m_refocusing = false;
};
