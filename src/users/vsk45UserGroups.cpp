/*
 * A dialog for editing user groups. A grid lists the groups, and their names can be edited in
 * place. Six tab pages each pair add, edit and (on most pages) delete check boxes with a check-box
 * tree of object groups. On the first show it fills the trees and then the grid. Every change of
 * grid focus first writes the pending changes of the remembered group (m_rememberedID) and then
 * loads the newly focused group's rights. The check handlers set m_privChanged or m_linksChanged,
 * except while m_loading is set. Closing runs the same apply and asks for confirmation when the
 * write fails.
 */
#include "users/vsk45UserGroups.h"

#include "console/omxcConsoleContext.h"
#include "db/omxcDirQuery.h"
#include "platform/gridview.h"
#include "platform/prompt.h"
#include "platform/treelist.h"
#include "users/omxcDBGroups.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One privilege page. tree and prefix become object names, and canDelete decides whether the page
// gets a delete check box.
struct TPage {
    const char *caption;
    const char *tree;
    const char *prefix;       // of the check boxes
    bool canDelete;
};
// Index i here is also the index into m_trees, m_add, m_edit, m_delete and GroupLetters(), so
// reordering these rows changes which letter each page loads and saves.
const TPage kPages[6] = {
    {"Vehicles", "cxCarTree", "cbCar", false},      {"Objects", "cxObjTree", "cbObj", true},
    {"Routes", "cxRouTree", "cbRou", true},         {"Zones", "cxZonTree", "cbZon", true},
    {"Drivers", "cxDriveTree", "cbDriver", true},   {"Transmitters", "cxTranTree", "cbTran", true},
};

// Background of tree rows by depth (Windows colour values).
const int kLevelColours[6] = {13158600, 13819105, 14479610, 15138815, 15794175, 16449535};

// Unpacks red from the low byte, green from the next and blue from the third; for example 0x102030
// gives red 48, green 32, blue 16.
QColor WindowsColour(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
} // namespace

TfrmUserGroups::TfrmUserGroups(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserGroups"));
    setWindowTitle(QStringLiteral("User groups"));
    resize(860, 560);

    acAddGroup = new QAction(QStringLiteral("Add new group"), this);
    acAddGroup->setObjectName(QStringLiteral("acAddGroup"));
    acDeleteGroup = new QAction(QStringLiteral("Delete group"), this);
    acDeleteGroup->setObjectName(QStringLiteral("acDeleteGroup"));
    // The lambdas drop the bool that triggered passes, since the handlers take no arguments.
    connect(acAddGroup, &QAction::triggered, this, [this] { acAddGroupExecute(); });
    connect(acDeleteGroup, &QAction::triggered, this, [this] { acDeleteGroupExecute(); });

    // Builds a text-only tool button driven by the action, so disabling the action also disables
    // the button.
    auto toolButton = [this](QAction *action) {
        auto *b = new QToolButton(this);
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAccessibleName(action->text());
        return b;
    };

    cxGroupView = new TGridView(this);
    cxGroupView->setObjectName(QStringLiteral("cxGroupView"));
    cxGroupView->setAccessibleName(QStringLiteral("User groups"));
    // Only the name column is editable; the hidden integer ID column is what focusedGroupID,
    // recordOfGroup and the apply read back.
    cxGroupView->addColumn(TGridColumn(QStringLiteral("cxGroupViewUserGroupName"), QStringLiteral("User group name"))
                               .setEditable()
                               .setOptions(false));
    cxGroupView->addColumn(TGridColumn(QStringLiteral("cxGroupViewUserGroupID"), QStringLiteral("UserGroupID"),
                                       TGridType::Integer)
                               .setVisible(false));
    cxGroupView->setColumnAutoWidth(true);
    cxGroupView->setIncrementalSearch(true);
    cxGroupView->setEditing(true);
    // Focus changes drive apply-then-load; name edits mark the remembered group's privileges as
    // changed.
    connect(cxGroupView, &TGridView::focusedRecordChanged, this, &TfrmUserGroups::cxGroupViewFocusedRecordChanged);
    connect(cxGroupView, &TGridView::editValueChanged, this, &TfrmUserGroups::cxGroupViewEditValueChanged);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QHBoxLayout;
    tools->addWidget(toolButton(acAddGroup));
    tools->addWidget(toolButton(acDeleteGroup));
    tools->addStretch(1);
    leftLayout->addLayout(tools);
    leftLayout->addWidget(cxGroupView, 1);

    pcPriv = new QTabWidget(this);
    pcPriv->setObjectName(QStringLiteral("pcPriv"));
    pcPriv->setAccessibleName(QStringLiteral("Privileges"));
    pcPriv->setTabPosition(QTabWidget::West);
    // Builds one page per kPages entry and stores its widgets at the same index i.
    for (int i = 0; i < 6; ++i) {
        const TPage &page = kPages[i];
        auto *w = new QWidget(pcPriv);
        auto *layout = new QVBoxLayout(w);
        auto *boxes = new QHBoxLayout;
        // The object name is prefix plus suffix, e.g. "cbCar" + "Add" gives "cbCarAdd"; every
        // toggle goes to the handler, which ignores it while rights are being loaded.
        auto box = [&](const char *suffix, const char *caption) {
            auto *cb = new QCheckBox(QString::fromLatin1(caption), w);
            cb->setObjectName(QString::fromLatin1(page.prefix) + QString::fromLatin1(suffix));
            cb->setAccessibleName(cb->text());
            boxes->addWidget(cb);
            connect(cb, &QCheckBox::toggled, this, [this] { cxCheckBox1PropertiesEditValueChanged(); });
            return cb;
        };
        m_add[i] = box("Add", "Allowed to add");
        m_edit[i] = box("Edit", "Allowed to edit");
        // Left null on pages with canDelete false; the load and apply code check for null before
        // touching it.
        m_delete[i] = page.canDelete ? box("Delete", "Allowed to delete") : nullptr;
        boxes->addStretch(1);
        layout->addLayout(boxes);

        auto *tree = new TTreeList(w);
        const QString name = QString::fromLatin1(page.tree);
        tree->setObjectName(name);
        tree->setAccessibleName(QStringLiteral("%1 groups").arg(QString::fromLatin1(page.caption)));
        // Columns are added in the order of the TreeColumn enum, whose values later index them
        // (tcKey, tcName, tcParentKey).
        tree->addColumn({name + QStringLiteral("CheckBox"), QString(), TTreeColumnType::Check, true, true, 28});
        tree->addColumn({name + QStringLiteral("Name"), QStringLiteral("Group"), TTreeColumnType::Text, true, false, 300});
        tree->addColumn({name + QStringLiteral("Key"), QStringLiteral("Key"), TTreeColumnType::Text, false, false, 60});
        tree->addColumn({name + QStringLiteral("ParentKey"), QStringLiteral("Parent"), TTreeColumnType::Text, false, false, 60});
        tree->setCheckColumn(tcCheck);
        tree->setSearchColumn(tcName);
        tree->setIncrementalSearch(true);
        tree->setHeaderVisible(false);
        // One draw routine colours the rows of all six trees by depth.
        tree->setCustomDraw([this](TTreeCellDraw &d) { cxCarTreeCustomDrawCell(d); });
        // The tree is captured so the handler knows which tree's nodes to propagate through.
        connect(tree, &TTreeList::nodeCheckChanged, this,
                [this, tree](TTreeNode *node, bool checked) { cxCarTreeCheckBoxPropertiesEditValueChanged(tree, node, checked); });
        layout->addWidget(tree, 1);
        m_trees[i] = tree;
        pcPriv->addTab(w, QString::fromLatin1(page.caption));
    }

    btnCheckAll = new QPushButton(QStringLiteral("Check all"), this);
    btnCheckAll->setObjectName(QStringLiteral("btnCheckAll"));
    btnUncheckAll = new QPushButton(QStringLiteral("Uncheck all"), this);
    btnUncheckAll->setObjectName(QStringLiteral("btnUncheckAll"));
    // Not auto-default, so Enter (for instance while editing a group name) does not press these
    // buttons.
    for (QPushButton *b : {btnCheckAll, btnUncheckAll}) {
        b->setAccessibleName(b->text());
        b->setAutoDefault(false);
    }
    connect(btnCheckAll, &QPushButton::clicked, this, [this] { btnCheckAllClick(); });
    connect(btnUncheckAll, &QPushButton::clicked, this, [this] { btnUncheckAllClick(); });

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(pcPriv, 1);
    auto *checks = new QHBoxLayout;
    checks->addStretch(1);
    checks->addWidget(btnCheckAll);
    checks->addWidget(btnUncheckAll);
    rightLayout->addLayout(checks);

    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    // The left (groups) and right (privileges) panes share extra width 2:3.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setAccessibleName(QStringLiteral("Status"));
    lbStatus->setWordWrap(true);
    QPalette pal = lbStatus->palette();
    pal.setColor(QPalette::WindowText, Qt::darkRed);
    lbStatus->setPalette(pal);
    // Stays hidden until showStatus receives non-empty text.
    lbStatus->hide();

    auto *btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAccessibleName(btnClose->text());
    btnClose->setAutoDefault(false);
    btnClose->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // accept goes through done(), which applies pending changes before closing.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lbStatus, 1);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    // Run while no group is focused, so delete and the privilege controls start disabled.
    updateControls();
}

TfrmUserGroups::~TfrmUserGroups() = default;

// FormShow loads everything through m_connection, so this must come before the first show.
void TfrmUserGroups::setContext(TConsoleContext &context)
{
    m_connection = context.connection();
    m_idBase = context.idBase();
}

// Loads only on the first show; later shows keep the current checks and pending edits instead of
// reloading.
void TfrmUserGroups::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// m_closing lets a nested done() during FormClose go straight to QDialog::done. When the apply
// fails and the user declines the prompt, the dialog stays open and the changes stay pending.
void TfrmUserGroups::done(int result)
{
    if (!m_closing) {
        m_closing = true;
        const bool saved = FormClose();
        m_closing = false;
        if (!saved && !Prompt().confirm(this, QStringLiteral("Promjene nisu spremljene. Zatvoriti prozor svejedno?")))
            return;
    }
    QDialog::done(result);
}

// Trees are filled before the rights load because that load checks their nodes. The focus handler
// is then called directly so the group focused after filling, if any, becomes the remembered one.
void TfrmUserGroups::FormShow()
{
    acRefreshTreesExecute();
    acRefreshGroupsExecute();
    cxGroupViewFocusedRecordChanged(-1, cxGroupView->focusedRecordIndex());
}

// commitEdit pushes an open name edit into the model first. When a different group than the
// remembered one is focused, this returns true without writing; with no group focused (id 0) it
// applies.
bool TfrmUserGroups::FormClose()
{
    cxGroupView->commitEdit();
    const int id = focusedGroupID();
    if (id != 0 && m_remembered && id != m_rememberedID)
        return true;   // the remembered group is applied on every focus change
    return acApplyChangesExecute();
}

// Switches to each page while filling it, then returns to the first page. m_treeOk records per
// page whether the load worked, and the apply skips pages whose tree failed.
void TfrmUserGroups::acRefreshTreesExecute()
{
    for (int i = 0; i < 6; ++i) {
        pcPriv->setCurrentIndex(i);
        m_treeOk[i] = FillUpTree(m_trees[i], GroupLetters().at(i), tcKey);
    }
    pcPriv->setCurrentIndex(0);
}

// Rebuilds the tree depth-first with an explicit stack, pushing children in reverse so they pop in
// row order. For rows A (top), B (child of A) and C (top), top is [0,2], so 2 then 0 is pushed: A
// pops and pushes B, B is added under A, then C, giving A, B, C.
bool TfrmUserGroups::FillUpTree(TTreeList *tree, QChar letter, int keyColumn)
{
    tree->beginUpdate();
    tree->clear();
    const TDBGroupRows groups = LoadDBGroups(m_connection, letter, true, QString());
    // On failure the tree is left empty and disabled. endUpdate still runs so the beginUpdate is
    // balanced.
    if (!groups.Ok) {
        tree->endUpdate();
        tree->setEnabled(false);
        showStatus(QStringLiteral("Grupe nisu pročitane: ") + groups.ErrorText);
        return false;
    }
    const QVector<int> parents = GroupParentIndexes(groups.Rows);
    const int n = int(groups.Rows.size());
    // Children in row order, so that siblings keep the order of the names.
    QVector<QVector<int>> children(n);
    QVector<int> top;
    // A negative parent index means a top-level row; otherwise the row joins its parent's child
    // list.
    for (int i = 0; i < n; ++i)
        (parents[i] < 0 ? top : children[parents[i]]).append(i);
    QVector<QPair<int, TTreeNode *>> stack;
    for (auto it = top.crbegin(); it != top.crend(); ++it)
        stack.append({*it, nullptr});
    while (!stack.isEmpty()) {
        const auto [row, parent] = stack.takeLast();
        const TDBGroupRow &g = groups.Rows[row];
        TTreeNode *node = tree->addNode(parent);
        tree->setChecked(node, false);
        tree->setValue(node, tcName, g.Name);
        // The key goes into the column the caller passes; the parent key always goes into
        // tcParentKey.
        tree->setValue(node, keyColumn, GroupKey(g.ID));
        tree->setValue(node, tcParentKey, GroupParentKey(g.ParentID));
        const QVector<int> &kids = children[row];
        for (auto it = kids.crbegin(); it != kids.crend(); ++it)
            stack.append({*it, node});
    }
    tree->endUpdate();
    tree->setEnabled(true);
    tree->expandAll();
    // Expands everything and focuses the first top-level node when there is one.
    if (tree->topLevelCount() > 0) {
        tree->makeVisible(tree->topLevelNode(0));
        tree->setFocusedNode(tree->topLevelNode(0));
    }
    return true;
}

// The grid is refilled from whatever rows came back, even when the read failed. A failure also
// shows the error and disables adding groups.
void TfrmUserGroups::acRefreshGroupsExecute()
{
    const TUserGroupRows groups = LoadUserGroups(m_connection);
    TGridModel *m = cxGroupView->model();
    m->beginUpdate();
    m->setRecordCount(0);
    for (const TUserGroupRow &g : groups.Rows) {
        const int r = m->appendRecord();
        m->setValue(r, cxGroupViewUserGroupID, g.ID);
        m->setValue(r, cxGroupViewUserGroupName, g.Name);
    }
    m->endUpdate();
    if (!groups.Ok) {
        showStatus(QStringLiteral("Grupe korisnika nisu pročitane: ") + groups.ErrorText);
        acAddGroup->setEnabled(false);
    }
}

// Returns 0 when nothing is focused; FormClose treats 0 as "no group".
int TfrmUserGroups::focusedGroupID() const
{
    const int r = cxGroupView->focusedRecordIndex();
    return r < 0 ? 0 : cxGroupView->model()->value(r, cxGroupViewUserGroupID).toInt();
}

// Linear search for the first record with this ID; -1 when the group is not listed.
int TfrmUserGroups::recordOfGroup(int id) const
{
    const TGridModel *m = cxGroupView->model();
    for (int r = 0; r < m->recordCount(); ++r)
        if (m->value(r, cxGroupViewUserGroupID).toInt() == id)
            return r;
    return -1;
}

// m_refocusing makes the focus change caused by moving back re-enter here and return at once,
// instead of retrying the failed apply.
void TfrmUserGroups::cxGroupViewFocusedRecordChanged(int, int record)
{
    if (m_refocusing)
        return;
    // The remembered group's pending changes are written before anything else. On failure the
    // focus moves back to that group's record, unless its record is gone or is the one just
    // focused.
    if (!acApplyChangesExecute()) {
        // The changes stay pending on the group that has them.
        const int back = recordOfGroup(m_rememberedID);
        if (back >= 0 && back != record) {
            m_refocusing = true;
            cxGroupView->setFocusedRecordIndex(back);
            m_refocusing = false;
        }
        return;
    }
    // Remembers the newly focused group (false and 0 when none), then reloads its rights and
    // updates the controls.
    m_remembered = record >= 0;
    m_rememberedID = record >= 0 ? cxGroupView->model()->value(record, cxGroupViewUserGroupID).toInt() : 0;
    acRefreshGroupPrivExecute();
    updateControls();
}

// The privilege pages and check-all buttons need both a focused group and rights that were read;
// delete needs only a focused group.
void TfrmUserGroups::updateControls()
{
    const bool focused = cxGroupView->focusedRecordIndex() >= 0;
    acDeleteGroup->setEnabled(focused);
    pcPriv->setEnabled(focused && m_rightsOk);
    btnCheckAll->setEnabled(focused && m_rightsOk);
    btnUncheckAll->setEnabled(focused && m_rightsOk);
}

// Empty text hides the label; any other text shows it.
void TfrmUserGroups::showStatus(const QString &text)
{
    lbStatus->setText(text);
    lbStatus->setVisible(!text.isEmpty());
}

// m_loading keeps the toggle and check handlers from marking changes while the controls are set,
// and both change flags are cleared. With no remembered group, or when the read fails, every
// control is set from a default-constructed TUserGroupRights.
void TfrmUserGroups::acRefreshGroupPrivExecute()
{
    m_loading = true;
    m_privChanged = false;
    m_linksChanged = false;
    TUserGroupRights rights;
    if (m_remembered) {
        rights = LoadUserGroupRights(m_connection, m_rememberedID);
        m_rightsOk = rights.Ok;
        if (!rights.Ok) {
            // The error text is copied before rights is reset, because the reset would replace it.
            const QString error = rights.ErrorText;
            rights = TUserGroupRights();
            showStatus(QStringLiteral("Prava grupe nisu pročitana, promjene prava nisu moguće: ") + error);
        } else if (lbStatus->text().startsWith(QStringLiteral("Prava grupe"))) {
            showStatus(QString());
        }
    } else {
        m_rightsOk = false;
    }
    for (int i = 0; i < 6; ++i) {
        m_add[i]->setChecked(rights.Priv[i] & pbAdd);
        m_edit[i]->setChecked(rights.Priv[i] & pbEdit);
        if (m_delete[i])
            m_delete[i]->setChecked(rights.Priv[i] & pbDelete);
        TTreeList *tree = m_trees[i];
        const QChar letter = GroupLetters().at(i);
        const QSet<QString> links = rights.Links.value(letter);
        tree->beginUpdate();
        // Each node's key is compared with every '|' removed against the set of linked keys for
        // this page's letter.
        for (TTreeNode *node : tree->allNodes()) {
            QString key = node->value(tcKey).toString();
            key.remove(QLatin1Char('|'));
            tree->setChecked(node, links.contains(key));
        }
        tree->endUpdate();
    }
    m_loading = false;
}

// Only a name edit on the remembered group's record counts. It sets m_privChanged so the new name
// is written with the next apply.
void TfrmUserGroups::cxGroupViewEditValueChanged(int record, int column)
{
    if (m_loading || column != cxGroupViewUserGroupName)
        return;
    if (m_remembered && cxGroupView->model()->value(record, cxGroupViewUserGroupID).toInt() == m_rememberedID)
        m_privChanged = true;
}

void TfrmUserGroups::cxCheckBox1PropertiesEditValueChanged()
{
    if (!m_loading)
        m_privChanged = true;
}

// Checking a node also checks all its ancestors, and unchecking clears its whole subtree. After a
// user edit, every checked node therefore has checked ancestors.
void TfrmUserGroups::cxCarTreeCheckBoxPropertiesEditValueChanged(TTreeList *tree, TTreeNode *node, bool checked)
{
    if (m_loading || !node)
        return;
    tree->beginUpdate();
    if (checked) {
        for (TTreeNode *p = node->parent(); p; p = p->parent())
            tree->setChecked(p, true);
    } else {
        QList<TTreeNode *> pending{node};
        while (!pending.isEmpty()) {
            TTreeNode *n = pending.takeLast();
            tree->setChecked(n, false);
            for (int i = 0; i < n->childCount(); ++i)
                pending.append(n->child(i));
        }
    }
    tree->endUpdate();
    m_linksChanged = true;
}

// Text is always black. Unselected rows at depths 0 to 5 get the background for their depth;
// selected or deeper rows keep the default.
void TfrmUserGroups::cxCarTreeCustomDrawCell(TTreeCellDraw &draw)
{
    draw.textColor = Qt::black;
    if (draw.level >= 0 && draw.level < 6 && !draw.selected)
        draw.background = WindowsColour(kLevelColours[draw.level]);
}

// The tree of the current page, or null when no page is current.
TTreeList *TfrmUserGroups::visibleTree() const
{
    const int i = pcPriv->currentIndex();
    return i >= 0 && i < 6 ? m_trees[i] : nullptr;
}

// Skips a null tree and a disabled one, which is a tree whose load failed. Otherwise it marks
// links changed even if every node already had that state.
void TfrmUserGroups::setAllChecked(TTreeList *tree, bool checked)
{
    if (!tree || !tree->isEnabled())
        return;
    tree->beginUpdate();
    for (TTreeNode *node : tree->allNodes())
        tree->setChecked(node, checked);
    tree->endUpdate();
    m_linksChanged = true;
}

void TfrmUserGroups::btnCheckAllClick()
{
    setAllChecked(visibleTree(), true);
}

void TfrmUserGroups::btnUncheckAllClick()
{
    setAllChecked(visibleTree(), false);
}

// Returns true at once when nothing is pending. If the remembered group's record is no longer in
// the grid, the flags are dropped and it returns true.
bool TfrmUserGroups::acApplyChangesExecute()
{
    if (!m_remembered || (!m_privChanged && !m_linksChanged))
        return true;
    const int record = recordOfGroup(m_rememberedID);
    if (record < 0) {
        m_privChanged = m_linksChanged = false;
        return true;
    }
    TUserGroupChanges c;
    c.UserGroupID = m_rememberedID;
    c.PrivChanged = m_privChanged;
    // When the rights were not read, only the name is written, so unread privileges and links are
    // not overwritten.
    c.NameOnly = !m_rightsOk;
    TGridModel *m = cxGroupView->model();
    // A null name is turned into an empty string in the model before it is read.
    if (m->value(record, cxGroupViewUserGroupName).isNull())
        m->setValue(record, cxGroupViewUserGroupName, QString());
    c.Name = m->value(record, cxGroupViewUserGroupName).toString();
    for (int i = 0; i < 6; ++i) {
        // Each page's bits are ORed from its boxes; for example, Add and Delete checked gives
        // pbAdd | pbDelete. Pages without a delete box never set pbDelete.
        c.Priv[i] = (m_add[i]->isChecked() ? pbAdd : 0) | (m_edit[i]->isChecked() ? pbEdit : 0) |
                    (m_delete[i] && m_delete[i]->isChecked() ? pbDelete : 0);
    }
    // Links are collected only for pages whose tree loaded, and LinkLetters names exactly those
    // pages.
    c.LinksChanged = m_linksChanged && m_rightsOk;
    c.LinkLetters.clear();
    for (int i = 0; i < 6; ++i) {
        if (!m_treeOk[i])
            continue;
        const QChar letter = GroupLetters().at(i);
        c.LinkLetters.append(letter);
        for (TTreeNode *node : m_trees[i]->allNodes())
            if (m_trees[i]->isChecked(node))
                c.Links.append({letter, GroupKeyID(node->value(tcKey).toString())});
    }
    try {
        ApplyUserGroup(m_connection, c);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return false;
    }
    m_privChanged = m_linksChanged = false;
    return true;
}

// An open edit is committed and pending changes are applied first; if that write fails, no group
// is added.
void TfrmUserGroups::acAddGroupExecute()
{
    cxGroupView->commitEdit();
    if (!acApplyChangesExecute())
        return;
    int id = 0;
    try {
        id = AddUserGroup(m_connection, m_idBase);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    TGridModel *m = cxGroupView->model();
    const int r = m->appendRecord();
    m->setValue(r, cxGroupViewUserGroupID, id);
    m->setValue(r, cxGroupViewUserGroupName, QStringLiteral("Nova grupa"));
    // The focus handler is called directly only when focusing the new row did not already make it
    // the remembered group, so it is not handled twice.
    cxGroupView->setFocusedRecordIndex(r);
    if (!m_remembered || m_rememberedID != id)
        cxGroupViewFocusedRecordChanged(-1, cxGroupView->focusedRecordIndex());
    cxGroupView->setFocus();
    // Name editing opens on the new row. m_privChanged is set after the handler has cleared it, so
    // the default or typed name is written by the next apply.
    cxGroupView->editFocusedCell(cxGroupViewUserGroupName);
    m_privChanged = true;
}

// Nothing happens without a focused record or when the user declines the confirmation.
void TfrmUserGroups::acDeleteGroupExecute()
{
    const int record = cxGroupView->focusedRecordIndex();
    if (record < 0)
        return;
    const int id = cxGroupView->model()->value(record, cxGroupViewUserGroupID).toInt();
    const QString name = cxGroupView->model()->value(record, cxGroupViewUserGroupName).toString();
    if (!Prompt().confirm(this, NamedQuestion(QStringLiteral("Obrisati grupu korisnika, jeste li sigurni?"), name)))
        return;
    try {
        DeleteUserGroup(m_connection, id);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    // The deleted group's pending changes go with it.
    if (m_remembered && m_rememberedID == id) {
        m_remembered = false;
        m_rememberedID = 0;
        m_privChanged = m_linksChanged = false;
    }
    cxGroupView->model()->deleteRecord(record);
    // Only when nothing is remembered is the record focused after the removal adopted and its
    // rights loaded.
    if (!m_remembered)
        cxGroupViewFocusedRecordChanged(-1, cxGroupView->focusedRecordIndex());
}
