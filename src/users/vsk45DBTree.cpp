/*
 * Builds object trees: a tree list of one kind's groups, nested by parent, with the store's
 * records of that kind as rows below them. FillDBTree reads the groups, finds each record's group
 * and keeps only groups with a record somewhere below. It then adds the group rows, each parent
 * before its children, and the member rows last. Group rows are marked by -1 in the icon column,
 * and member rows carry their TOMXDBObject as node data. IsDBTreeGroupRow and DBTreeMember tell
 * the two apart, and the bulk check and expand helpers rely on both.
 */
#include "users/vsk45DBTree.h"

#include "login/omxcUser.h"
#include "mapstore/omxcStorage.h"
#include "platform/treelist.h"
#include "users/omxcDBGroups.h"

#include <QHash>
#include <QVector>

namespace {

// Tree property set once the tree's check signal is tied to its records, so refilling the same
// tree does not connect a second time.
const char kChecksLinked[] = "dbTreeChecksLinked";

QString ungroupedName()
{
    return QStringLiteral("Negrupirano");
}

} // namespace

bool IsDBTreeGroupRow(const TTreeNode *node)
{
    if (!node)
        return false;
    const QVariant v = node->value(dbtIcon);
    // A node with no icon value counts as a member row.
    return v.isValid() && v.toInt() == -1;
}

TOMXDBObject *DBTreeMember(const TTreeNode *node)
{
    if (!node || IsDBTreeGroupRow(node))
        return nullptr;
    return static_cast<TOMXDBObject *>(node->data());
}

void SetupDBTreeColumns(TTreeList *tree, const QString &namePrefix)
{
    // Columns are added in the order of TDBTreeColumn, so the enum's positions address them.
    tree->addColumn({namePrefix + QStringLiteral("CheckBox"), QStringLiteral("Check"), TTreeColumnType::Check, true, true, 24});
    tree->addColumn({namePrefix + QStringLiteral("Icon"), QStringLiteral("Icon"), TTreeColumnType::Integer, false, false, 20});
    tree->addColumn({namePrefix + QStringLiteral("Name"), QStringLiteral("Name"), TTreeColumnType::Text, true, false, 250});
    tree->addColumn({namePrefix + QStringLiteral("GroupName"), QStringLiteral("Group"), TTreeColumnType::Text, false, false, 150});
    tree->addColumn({namePrefix + QStringLiteral("GroupKey"), QStringLiteral("Group key"), TTreeColumnType::Text, false, false, 60});
    tree->addColumn({namePrefix + QStringLiteral("ParentKey"), QStringLiteral("Parent key"), TTreeColumnType::Text, false, false, 60});
    tree->setCheckColumn(dbtCheck);
    tree->setSortColumn(dbtName);
    tree->setCategoryColumn(dbtGroupName, IsDBTreeGroupRow);
    tree->setSearchColumn(dbtName);
}

TDBTreeResult FillDBTree(TTreeList *tree, int kind, TZConnection *connection, const TOMXUser &user,
                         TOMXStorage &store, int groupKeyColumn)
{
    TDBTreeResult result;
    if (!tree)
        return result;
    // A tree with no columns is set up here. One with some columns but fewer than six is refused
    // and left untouched.
    if (tree->columnCount() < dbtColumnCount) {
        if (tree->columnCount() > 0) {
            result.Ok = false;
            result.ErrorText = QStringLiteral("The tree has no object tree columns");
            return result;
        }
        SetupDBTreeColumns(tree, tree->objectName());
    }
    // An out-of-range key column falls back to dbtGroupKey.
    if (groupKeyColumn < 0 || groupKeyColumn >= tree->columnCount())
        groupKeyColumn = dbtGroupKey;
    if (!tree->property(kChecksLinked).toBool()) {
        tree->setProperty(kChecksLinked, true);
        QObject::connect(tree, &TTreeList::nodeCheckChanged, tree, [](TTreeNode *node, bool checked) {
            if (TOMXDBObject *member = DBTreeMember(node))
                member->Checked = checked ? 1 : 0;
        });
    }

    TDBGroupRows groups = LoadDBGroups(connection, kind, user);
    if (!groups.Ok) {
        result.Ok = false;
        result.ErrorText = groups.ErrorText;
        // With no groups, every record falls under "Negrupirano".
        groups.Rows.clear();
    }
    const QList<TDBGroupRow> &rows = groups.Rows;
    const int n = int(rows.size());
    const QVector<int> parents = GroupParentIndexes(rows);

    // The row a GroupID names: the first one with that ID.
    QHash<int, int> rowOfID;
    rowOfID.reserve(n);
    // Filled from the end, so for a duplicated ID the lower row overwrites the higher. Rows 2 and
    // 5 with ID 7 map 7 to 2.
    for (int i = n - 1; i >= 0; --i)
        rowOfID.insert(rows[i].ID, i);

    // Where each member goes (-1: "Negrupirano"), and which groups have a member below.
    const QList<TOMXDBObject *> &members = store.Objects(kind);
    QVector<int> memberRow(members.size(), -1);
    QVector<char> keep(n, 0);
    bool ungrouped = false;
    for (qsizetype m = 0; m < members.size(); ++m) {
        const auto it = rowOfID.constFind(members[m]->GroupID);
        if (it == rowOfID.cend()) {
            ungrouped = true;
            continue;
        }
        memberRow[m] = *it;
        // Walks up from the member's group marking ancestors. It stops at a row already kept,
        // because that row's ancestors are already kept.
        for (int at = *it; at >= 0 && !keep[at]; at = parents[at])
            keep[at] = 1;
    }

    // Children of each kept group in row order (by name), parents before children.
    QVector<QVector<int>> children(n);
    QVector<int> top;
    // Scanning i upward keeps each children list in row order.
    for (int i = 0; i < n; ++i) {
        if (!keep[i])
            continue;
        if (parents[i] < 0)
            top.append(i);
        else
            children[parents[i]].append(i);
    }

    tree->beginUpdate();
    tree->clear();
    QVector<TTreeNode *> nodeOfRow(n, nullptr);
    auto addGroup = [&](TTreeNode *parent, const QString &name, const QString &key, const QString &parentKey) {
        TTreeNode *node = tree->addNode(parent);
        tree->setValue(node, dbtIcon, -1);
        tree->setValue(node, dbtGroupName, name);
        tree->setValue(node, groupKeyColumn, key);
        tree->setValue(node, dbtParentKey, parentKey);
        return node;
    };
    QVector<int> stack;
    // Top rows are pushed in reverse so the first pops first. With top [0, 3] the stack is [3, 0],
    // so row 0 and its whole subtree are added before row 3.
    for (auto it = top.crbegin(); it != top.crend(); ++it)
        stack.append(*it);
    while (!stack.isEmpty()) {
        const int i = stack.takeLast();
        const TDBGroupRow &row = rows[i];
        // A parent is always added before its children, so the parent's nodeOfRow is already set
        // here.
        nodeOfRow[i] = addGroup(parents[i] < 0 ? nullptr : nodeOfRow[parents[i]], row.Name, GroupKey(row.ID),
                                GroupParentKey(row.ParentID));
        for (auto it = children[i].crbegin(); it != children[i].crend(); ++it)
            stack.append(*it);
    }
    // Added after every group, so it is the last top-level row.
    TTreeNode *negrupirano = ungrouped ? addGroup(nullptr, ungroupedName(), GroupKey(0), GroupParentKey(0)) : nullptr;

    for (qsizetype m = 0; m < members.size(); ++m) {
        TOMXDBObject *member = members[m];
        // memberRow is -1 only when ungrouped was set, so negrupirano exists for those members.
        TTreeNode *node = tree->addNode(memberRow[m] >= 0 ? nodeOfRow[memberRow[m]] : negrupirano);
        tree->setValue(node, dbtCheck, member->Checked != 0);
        tree->setValue(node, dbtIcon, int(member->IconState));
        tree->setValue(node, dbtName, member->Name);
        node->setData(member);
    }
    tree->setFocusedNode(tree->topLevelNode(0));
    tree->endUpdate();
    return result;
}

void SetAllObjectsChecked(TTreeList *tree, bool value)
{
    tree->beginUpdate();
    for (TTreeNode *node : tree->allNodes()) {
        if (IsDBTreeGroupRow(node))
            continue;
        // The record is set here as well, not left to the check signal.
        tree->setChecked(node, value);
        if (TOMXDBObject *member = DBTreeMember(node))
            member->Checked = value ? 1 : 0;
    }
    tree->endUpdate();
}

void SetAllGroupsExpanded(TTreeList *tree, bool value)
{
    tree->beginUpdate();
    for (TTreeNode *node : tree->allNodes())
        if (IsDBTreeGroupRow(node))
            tree->setExpanded(node, value);
    tree->endUpdate();
}
