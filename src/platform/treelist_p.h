#pragma once
// Insides of TTreeList, shared by its own source files and included by no other: the
// node store, the item model over it, the view and the delegate that draws the cells.
#include "platform/treelist.h"

#include <QAbstractItemModel>
#include <QCollator>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <optional>

class TTreeListView;
class TTreeListDelegate;

class TTreeListModel : public QAbstractItemModel {
public:
    TTreeListModel(TTreeListPrivate *d, QObject *parent) : QAbstractItemModel(parent), m_d(d) {}

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    friend class TTreeList;
    friend class TTreeListPrivate;
    TTreeListPrivate *m_d;
};

class TTreeListPrivate {
public:
    explicit TTreeListPrivate(TTreeList *tree) : q(tree) {}
    ~TTreeListPrivate();

    // Structure
    std::vector<TTreeNode *> &childList(TTreeNode *parent) { return parent ? parent->m_children : m_root; }
    const std::vector<TTreeNode *> &childList(const TTreeNode *parent) const { return parent ? parent->m_children : m_root; }
    static void renumber(std::vector<TTreeNode *> &list, size_t from = 0);
    static bool isBelow(const TTreeNode *node, const TTreeNode *ancestor);   // node is ancestor or lies under it
    int countSubtree(const TTreeNode *node) const;
    void freeSubtree(TTreeNode *node);
    // The row a node gets among siblings (node not in the list) under the sort order.
    size_t sortedPosition(const std::vector<TTreeNode *> &list, const TTreeNode *node) const;
    bool lessThan(const TTreeNode *a, const TTreeNode *b) const;
    int compareValues(const QVariant &a, const QVariant &b) const;
    void sortList(std::vector<TTreeNode *> &list);
    void sortAll();
    // Puts a node in its sorted place among its siblings (outside updates).
    void reposition(TTreeNode *node);
    // The focus moves off a subtree about to go: next sibling, previous one, parent.
    void moveFocusOff(TTreeNode *node);

    // Updates
    bool updating() const { return m_updateLock > 0; }
    void structureChanging();     // a bulk change of the rows begins a model reset
    void valueChanged(TTreeNode *node);

    // View
    QModelIndex indexOf(const TTreeNode *node, int column = 0) const;
    TTreeNode *nodeOf(const QModelIndex &index) const;
    bool isCategory(const TTreeNode *node) const { return m_categoryColumn >= 0 && m_isCategory && m_isCategory(node); }
    QString displayText(const TTreeNode *node, int column) const;
    int treeColumn() const;       // the first visible column, which carries the hierarchy
    int lastVisibleColumn() const;
    void syncTreeColumn();
    void setCurrent(TTreeNode *node);
    void applyExpansion(bool afterReset);
    void onCurrentChanged(const QModelIndex &current);
    void onExpanded(const QModelIndex &index, bool expanded);
    void userToggle(TTreeNode *node);
    void handleSearchKey(const QString &text);
    int searchColumn() const;

    TTreeList *const q;
    TTreeListModel *m_model = nullptr;
    TTreeListView *m_view = nullptr;
    TTreeListDelegate *m_delegate = nullptr;

    QVector<TTreeColumn> m_columns;
    std::vector<TTreeNode *> m_root;
    std::vector<TTreeNode *> m_dead;   // deleted during an update, freed after its reset
    int m_nodeCount = 0;
    quint64 m_nextSeq = 0;

    int m_updateLock = 0;
    bool m_resetting = false;
    bool m_valuesChanged = false;
    bool m_needSort = false;
    bool m_expansionChanged = false;
    bool m_syncing = false;
    TTreeNode *m_focused = nullptr;
    TTreeNode *m_focusedAtBegin = nullptr;

    int m_checkColumn = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_categoryColumn = -1;
    std::function<bool(const TTreeNode *)> m_isCategory;
    mutable std::optional<QCollator> m_collator;

    bool m_searchEnabled = true;
    int m_searchColumn = -1;
    QString m_searchText;
    bool m_searching = false;

    std::function<void(TTreeCellDraw &)> m_customDraw;
};

// Draws one cell: the custom draw handler first, then check box, icon or text.
class TTreeListDelegate : public QStyledItemDelegate {
public:
    TTreeListDelegate(TTreeListPrivate *d, QObject *parent) : QStyledItemDelegate(parent), m_d(d) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // The check box inside a check cell.
    QRect checkRect(const QRect &cell, const QWidget *widget) const;

private:
    TTreeListPrivate *m_d;
};

// The rows: each row's cells follow its indentation (the whole row moves right with the
// level, so check boxes and names stay together); category rows span the row.
class TTreeListView : public QTreeView {
public:
    TTreeListView(TTreeListPrivate *d, QWidget *parent);
    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &pos) const override;
    void scheduleLayout() { scheduleDelayedItemsLayout(); }
    bool isEditing() const { return state() == EditingState; }
    // A cell's rectangle in a row at the given level (viewport coordinates, x only).
    QRect cellSpan(const TTreeNode *node, int column) const;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void keyboardSearch(const QString &search) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    TTreeListPrivate *m_d;
};
