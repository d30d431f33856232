// TTreeList: the node store, bulk updates, sorting and the item model over the nodes.
#include "platform/treelist_p.h"
#include "platform/gridmodel.h"

#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>

// Red comes from the lowest byte, green from the next and blue from the third, and the top byte is
// ignored. For example 0x00FF8000 gives red 0, green 128 and blue 255.
QColor ColorFromWindows(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Counts the ancestors by walking the parent links, so the cost grows with the depth on every
// call.
int TTreeNode::level() const
{
    int n = 0;
    for (const TTreeNode *p = m_parent; p; p = p->m_parent)
        ++n;
    return n;
}

namespace {

// Invalid, null and empty-string values count as empty, while zero, false and other typed values
// do not. Sorting puts empty values before every non-empty one in ascending order.
bool isEmptyValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty();
    return false;
}

} // namespace

// ---------------------------------------------------------------- the node store

TTreeListPrivate::~TTreeListPrivate()
{
    // Frees the live top-level subtrees and any detached ones still parked in m_dead because the
    // bulk update that removed them has not reached endUpdate.
    for (TTreeNode *n : m_root)
        freeSubtree(n);
    for (TTreeNode *n : m_dead)
        freeSubtree(n);
}

// m_row must equal each node's position in its vector, because indexOf, parent() and reposition
// build model rows from it. Callers pass the first changed position so the unchanged prefix is
// skipped.
void TTreeListPrivate::renumber(std::vector<TTreeNode *> &list, size_t from)
{
    for (size_t i = from; i < list.size(); ++i)
        list[i]->m_row = int(i);
}

// Walks up from node itself, so a node counts as below itself; moveNode relies on that to refuse
// moving a node under itself.
bool TTreeListPrivate::isBelow(const TTreeNode *node, const TTreeNode *ancestor)
{
    for (const TTreeNode *p = node; p; p = p->m_parent)
        if (p == ancestor)
            return true;
    return false;
}

// Counts the node plus all its descendants with an explicit stack, so deep trees do not recurse.
int TTreeListPrivate::countSubtree(const TTreeNode *node) const
{
    int n = 0;
    std::vector<const TTreeNode *> stack{node};
    while (!stack.empty()) {
        const TTreeNode *at = stack.back();
        stack.pop_back();
        ++n;
        for (const TTreeNode *c : at->m_children)
            stack.push_back(c);
    }
    return n;
}

// Children are pushed before their parent is deleted, since the child list goes with it. The node
// is not unlinked from its parent's list, so callers detach it first.
void TTreeListPrivate::freeSubtree(TTreeNode *node)
{
    std::vector<TTreeNode *> stack{node};
    while (!stack.empty()) {
        TTreeNode *at = stack.back();
        stack.pop_back();
        for (TTreeNode *c : at->m_children)
            stack.push_back(c);
        delete at;
    }
}

// Empty values compare equal to each other and below any other value. Text columns use the shared
// collator; every other column type compares as doubles, so 9 sorts before 10. m_sortColumn must
// be a valid column.
int TTreeListPrivate::compareValues(const QVariant &a, const QVariant &b) const
{
    const bool ea = isEmptyValue(a), eb = isEmptyValue(b);
    if (ea || eb)
        return ea == eb ? 0 : (ea ? -1 : 1);
    if (m_columns[m_sortColumn].type == TTreeColumnType::Text) {
        // The collator is created on first use and kept.
        if (!m_collator)
            m_collator = GridTextCollator();
        return m_collator->compare(a.toString(), b.toString());
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The insertion sequence breaks ties, so the order is total and equal keys stay in insertion
// order. Descending order negates only the key comparison, so ties keep that order in both
// directions.
bool TTreeListPrivate::lessThan(const TTreeNode *a, const TTreeNode *b) const
{
    if (m_sortColumn >= 0) {
        int c = compareValues(a->value(m_sortColumn), b->value(m_sortColumn));
        if (m_sortOrder == Qt::DescendingOrder)
            c = -c;
        if (c != 0)
            return c < 0;
    }
    return a->m_seq < b->m_seq;
}

// list must already be in lessThan order. upper_bound gives the index just past every element that
// does not sort after node, which is the row where node belongs.
size_t TTreeListPrivate::sortedPosition(const std::vector<TTreeNode *> &list, const TTreeNode *node) const
{
    const auto it = std::upper_bound(list.begin(), list.end(), node,
                                     [this](const TTreeNode *a, const TTreeNode *b) { return lessThan(a, b); });
    return size_t(it - list.begin());
}

void TTreeListPrivate::sortList(std::vector<TTreeNode *> &list)
{
    if (list.size() < 2)
        return;
    // Without a sort column, siblings go back to insertion order.
    if (m_sortColumn < 0) {
        std::sort(list.begin(), list.end(), [](const TTreeNode *a, const TTreeNode *b) { return a->m_seq < b->m_seq; });
        renumber(list);
        return;
    }
    // One key per node: collation keys for text, numbers otherwise; -1 marks an empty value.
    struct Item {
        TTreeNode *node;
        int key;
        double number;
    };
    // Each value is turned into a key once, so the O(n log n) comparisons of std::sort compare
    // prepared collation keys or doubles instead of collating strings again.
    std::vector<Item> items;
    items.reserve(list.size());
    const bool text = m_columns[m_sortColumn].type == TTreeColumnType::Text;
    std::vector<QCollatorSortKey> keys;
    if (text) {
        if (!m_collator)
            m_collator = GridTextCollator();
        keys.reserve(list.size());
    }
    for (TTreeNode *n : list) {
        const QVariant v = n->value(m_sortColumn);
        Item item{n, -1, 0};
        if (!isEmptyValue(v)) {
            if (text) {
                // For text, key is the position of the node's collation key in keys; for numbers
                // it only marks the value as non-empty.
                item.key = int(keys.size());
                keys.push_back(m_collator->sortKey(v.toString()));
            } else {
                item.key = 0;
                item.number = v.toDouble();
            }
        }
        items.push_back(item);
    }
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Same order as lessThan: empty values first (last when descending), then the key, then
    // insertion order.
    std::sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        int c;
        if (a.key < 0 || b.key < 0)
            c = (a.key < 0) == (b.key < 0) ? 0 : (a.key < 0 ? -1 : 1);
        else if (text)
            c = keys[size_t(a.key)].compare(keys[size_t(b.key)]);
        else
            c = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        if (descending)
            c = -c;
        if (c != 0)
            return c < 0;
        return a.node->m_seq < b.node->m_seq;
    });
    // items holds the same nodes, so writing them back and renumbering leaves the vector and each
    // m_row in the new order.
    for (size_t i = 0; i < items.size(); ++i)
        list[i] = items[i].node;
    renumber(list);
}

// Sorts the top level, then every sibling list below it, walking only nodes that have children,
// since leaves have nothing to sort.
void TTreeListPrivate::sortAll()
{
    sortList(m_root);
    std::vector<TTreeNode *> stack(m_root.begin(), m_root.end());
    while (!stack.empty()) {
        TTreeNode *n = stack.back();
        stack.pop_back();
        sortList(n->m_children);
        for (TTreeNode *c : n->m_children)
            if (!c->m_children.empty())
                stack.push_back(c);
    }
}

// Moves one node to its sorted place among its siblings with a single row move after its sort
// value changed. The node is taken out only to find its sorted index k among the others, then put
// back so the model still matches the view when beginMoveRows is called.
void TTreeListPrivate::reposition(TTreeNode *node)
{
    std::vector<TTreeNode *> &list = childList(node->m_parent);
    const size_t r = size_t(node->m_row);
    list.erase(list.begin() + qsizetype(r));
    const size_t k = sortedPosition(list, node);
    list.insert(list.begin() + qsizetype(r), node);
    // beginMoveRows counts the destination in the list before the move, so moving down needs k+1.
    // For example, with siblings A, B, C and A now sorting last, r is 0, k is 2 and dest is 3.
    const size_t dest = k <= r ? k : k + 1;   // counted before the node leaves its place
    // A destination of r or r+1 leaves the row where it is, which beginMoveRows refuses, so
    // nothing moves; for example r 1 and k 1 give dest 1.
    if (dest == r || dest == r + 1)
        return;
    const QModelIndex parent = indexOf(node->m_parent);
    m_model->beginMoveRows(parent, int(r), int(r), parent, int(dest));
    list.erase(list.begin() + qsizetype(r));
    list.insert(list.begin() + qsizetype(k), node);
    // Only the rows between the old and new places change.
    renumber(list, std::min(r, k));
    m_model->endMoveRows();
}

// If focus is on the node or inside its subtree, it moves to the next sibling, else the previous
// one, else the parent, which is nullptr at the top level. It reads the node's siblings, so it
// must run while the node is still in its list.
void TTreeListPrivate::moveFocusOff(TTreeNode *node)
{
    if (!m_focused || !isBelow(m_focused, node))
        return;
    const std::vector<TTreeNode *> &list = childList(node->m_parent);
    const size_t r = size_t(node->m_row);
    TTreeNode *next = nullptr;
    if (r + 1 < list.size())
        next = list[r + 1];
    else if (r > 0)
        next = list[r - 1];
    else
        next = node->m_parent;
    q->setFocusedNode(next);
}

// Opens one model reset for the whole bulk update, however many structural changes follow, and
// endUpdate ends it. Structure changed during an update is announced only as this reset, not as
// row signals.
void TTreeListPrivate::structureChanging()
{
    if (!m_resetting) {
        m_model->beginResetModel();
        m_resetting = true;
    }
}

// A nullptr node gives the invalid index that the model treats as the top level. The row is read
// from m_row, so it is only right once the list has been renumbered.
QModelIndex TTreeListPrivate::indexOf(const TTreeNode *node, int column) const
{
    if (!node || column < 0 || column >= m_columns.size())
        return QModelIndex();
    return m_model->createIndex(node->m_row, column, const_cast<TTreeNode *>(node));
}

TTreeNode *TTreeListPrivate::nodeOf(const QModelIndex &index) const
{
    // An index of another model is rejected because its internal pointer would not be a TTreeNode.
    if (!index.isValid() || index.model() != m_model)
        return nullptr;
    return static_cast<TTreeNode *>(index.internalPointer());
}

// Only Text and Integer columns have text, so incremental search and accessible text find nothing
// in Check and Icon columns.
QString TTreeListPrivate::displayText(const TTreeNode *node, int column) const
{
    if (!node || column < 0 || column >= m_columns.size())
        return QString();
    switch (m_columns[column].type) {
    case TTreeColumnType::Text:
    case TTreeColumnType::Integer:
        return node->value(column).toString();
    default:
        return QString();
    }
}

// The first visible column in header (visual) order, which holds the branch indicators; -1 without
// a view or when every column is hidden.
int TTreeListPrivate::treeColumn() const
{
    if (!m_view)
        return -1;
    const QHeaderView *h = m_view->header();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c >= 0 && c < m_columns.size() && !h->isSectionHidden(c))
            return c;
    }
    return -1;
}

// The same walk, from the right end of the header.
int TTreeListPrivate::lastVisibleColumn() const
{
    const QHeaderView *h = m_view->header();
    for (int v = h->count() - 1; v >= 0; --v) {
        const int c = h->logicalIndex(v);
        if (c >= 0 && !h->isSectionHidden(c))
            return c;
    }
    return -1;
}

void TTreeListPrivate::syncTreeColumn()
{
    const int c = treeColumn();
    // Falls back to column 0 when every column is hidden.
    m_view->setTreePosition(c < 0 ? 0 : c);
}

// Moves the view's current row to node without echoing back, because m_syncing makes
// onCurrentChanged ignore the change. The previous flag is restored rather than cleared, because
// endUpdate calls this with the flag already on.
void TTreeListPrivate::setCurrent(TTreeNode *node)
{
    QItemSelectionModel *sel = m_view->selectionModel();
    if (!sel)
        return;
    const bool was = m_syncing;
    m_syncing = true;
    if (node) {
        // Keeps the column the user was in while it is still visible, otherwise the tree column;
        // the whole row is selected.
        int c = m_view->currentIndex().column();
        if (c < 0 || m_view->isColumnHidden(c))
            c = treeColumn();
        sel->setCurrentIndex(indexOf(node, c < 0 ? 0 : c),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        sel->clearSelection();
        sel->clearCurrentIndex();
    }
    m_syncing = was;
}

// Pushes in reverse so nodes pop in display order, parents before children. After a reset the view
// holds every row closed, so only expanded nodes need a call; otherwise every node with children
// is set to its m_expanded. Leaves are skipped since they have nothing to open.
void TTreeListPrivate::applyExpansion(bool afterReset)
{
    const bool was = m_syncing;
    m_syncing = true;
    m_view->scheduleLayout();
    std::vector<TTreeNode *> stack(m_root.rbegin(), m_root.rend());
    while (!stack.empty()) {
        TTreeNode *n = stack.back();
        stack.pop_back();
        if (n->m_children.empty())
            continue;
        if (n->m_expanded || !afterReset)   // a reset leaves every row closed
            m_view->setExpanded(indexOf(n), n->m_expanded);
        for (auto it = n->m_children.rbegin(); it != n->m_children.rend(); ++it)
            if (!(*it)->m_children.empty())
                stack.push_back(*it);
    }
    m_syncing = was;
}

// Adopts the row the user moved to as the focus. Changes made by this code (m_syncing) or during
// an update are ignored, since endUpdate settles focus itself. The search text survives only when
// the move came from incremental search.
void TTreeListPrivate::onCurrentChanged(const QModelIndex &current)
{
    if (m_syncing || updating())
        return;
    TTreeNode *node = nodeOf(current);
    if (node == m_focused)
        return;
    m_focused = node;
    if (!m_searching)
        m_searchText.clear();
    emit q->focusedNodeChanged(node);
}

// Keeps m_expanded in step with the view, so the expansion restored after a reset matches what was
// shown.
void TTreeListPrivate::onExpanded(const QModelIndex &index, bool expanded)
{
    // Also what the view opens by itself (scrolling to a row inside a closed group).
    if (TTreeNode *n = nodeOf(index))
        n->m_expanded = expanded;
}

// Refuses without an editable check column in range, and on category rows. The flip goes through
// setValue, so re-sorting and repainting follow as for any value, and then nodeCheckChanged
// reports it, which setChecked does not.
void TTreeListPrivate::userToggle(TTreeNode *node)
{
    if (!node || m_checkColumn < 0 || m_checkColumn >= m_columns.size() || !m_columns[m_checkColumn].editable
        || isCategory(node))
        return;
    const bool checked = !q->isChecked(node);
    q->setValue(node, m_checkColumn, checked);
    emit q->nodeCheckChanged(node, checked);
}

// An explicit search column in range wins. Otherwise it is the first visible Text column in header
// order, or -1, which makes incrementalSearch fail.
int TTreeListPrivate::searchColumn() const
{
    if (m_searchColumn >= 0 && m_searchColumn < m_columns.size())
        return m_searchColumn;
    const QHeaderView *h = m_view->header();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c >= 0 && c < m_columns.size() && !h->isSectionHidden(c) && m_columns[c].type == TTreeColumnType::Text)
            return c;
    }
    return -1;
}

// ---------------------------------------------------------------- the model

QModelIndex TTreeListModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 has children, following QTreeView's convention, and an invalid parent means
    // the top-level list. The node pointer goes into the index so nodeOf needs no lookup.
    if (row < 0 || column < 0 || column >= m_d->m_columns.size() || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    const std::vector<TTreeNode *> &list = m_d->childList(m_d->nodeOf(parent));
    if (size_t(row) >= list.size())
        return QModelIndex();
    return createIndex(row, column, list[size_t(row)]);
}

QModelIndex TTreeListModel::parent(const QModelIndex &index) const
{
    const TTreeNode *n = m_d->nodeOf(index);
    if (!n || !n->m_parent)
        return QModelIndex();
    // The parent index always points at column 0 and uses the parent's m_row.
    return createIndex(n->m_parent->m_row, 0, n->m_parent);
}

int TTreeListModel::rowCount(const QModelIndex &parent) const
{
    // Cells outside column 0 have no children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(m_d->childList(m_d->nodeOf(parent)).size());
}

int TTreeListModel::columnCount(const QModelIndex &) const
{
    return int(m_d->m_columns.size());
}

bool TTreeListModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant TTreeListModel::data(const QModelIndex &index, int role) const
{
    const TTreeNode *n = m_d->nodeOf(index);
    if (!n)
        return QVariant();
    const int column = index.column();
    const TTreeColumn &col = m_d->m_columns[column];
    const bool category = m_d->isCategory(n);
    switch (role) {
    case Qt::DisplayRole:
        // On a category row the category column shows its value as text, whatever the column's
        // type.
        if (category && column == m_d->m_categoryColumn)
            return n->value(column).toString();
        if (col.type == TTreeColumnType::Text)
            return n->value(column).toString();
        // Integer values are passed unchanged so the view formats the number; Check and Icon
        // columns have no display text.
        if (col.type == TTreeColumnType::Integer)
            return n->value(column);
        return QVariant();
    case Qt::AccessibleTextRole:
        // A category row also reports its category text on the tree column, so a screen reader
        // hears the heading where the row starts.
        if (category && (column == m_d->m_categoryColumn || column == m_d->treeColumn()))
            return n->value(m_d->m_categoryColumn).toString();
        return m_d->displayText(n, column);
    case Qt::EditRole:
        return n->value(column);
    case Qt::CheckStateRole:
        // Check state is given only on the check column and never for category rows.
        if (column == m_d->m_checkColumn && !category)
            return n->value(column).toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::DecorationRole:
        if (col.type == TTreeColumnType::Icon && !category) {
            const QVariant v = n->value(column);
            if (v.typeId() == QMetaType::QIcon || v.typeId() == QMetaType::QPixmap)
                return v;
        }
        return QVariant();
    case Qt::FontRole:
        // Category rows are bold in every column.
        if (category) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

// Accepts only check-state changes on cells that flags marks user-checkable. A real change goes
// through userToggle, so a click in the view emits nodeCheckChanged; a value matching the current
// state returns true without toggling.
bool TTreeListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TTreeNode *n = m_d->nodeOf(index);
    if (!n || role != Qt::CheckStateRole || index.column() != m_d->m_checkColumn
        || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    if (checked != m_d->q->isChecked(n))
        m_d->userToggle(n);
    return true;
}

Qt::ItemFlags TTreeListModel::flags(const QModelIndex &index) const
{
    const TTreeNode *n = m_d->nodeOf(index);
    if (!n)
        return Qt::NoItemFlags;
    // ItemIsEditable is never set, so checking is the only edit the view can make.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == m_d->m_checkColumn && m_d->m_columns[index.column()].editable && !m_d->isCategory(n))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TTreeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_d->m_columns.size())
        return QVariant();
    // The same caption serves for display and for accessibility.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_d->m_columns[section].caption;
    return QVariant();
}

// ---------------------------------------------------------------- TTreeList

TTreeList::TTreeList(QWidget *parent) : QWidget(parent), d(std::make_unique<TTreeListPrivate>(this))
{
    // d is built in the initializer before the body runs, so the model and view can be given it
    // here.
    d->m_model = new TTreeListModel(d.get(), this);
    d->m_view = new TTreeListView(d.get(), this);
    // The delegate is parented to the view and goes with it.
    d->m_delegate = new TTreeListDelegate(d.get(), d->m_view);
    d->m_view->setModel(d->m_model);
    d->m_view->setItemDelegate(d->m_delegate);
    d->m_view->setUniformRowHeights(true);
    d->m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    d->m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No cell editing: checks change only through setData and userToggle.
    d->m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->m_view->setAllColumnsShowFocus(true);
    d->m_view->setRootIsDecorated(true);
    d->m_view->setExpandsOnDoubleClick(true);
    d->m_view->header()->setStretchLastSection(true);
    // Sections stay in place for the user; treeColumn and searchColumn still go through the
    // header's visual order.
    d->m_view->header()->setSectionsMovable(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->m_view);
    setFocusProxy(d->m_view);

    // These keep each node's m_expanded current, including rows the view opens or closes by
    // itself.
    connect(d->m_view, &QTreeView::expanded, this, [this](const QModelIndex &i) { d->onExpanded(i, true); });
    connect(d->m_view, &QTreeView::collapsed, this, [this](const QModelIndex &i) { d->onExpanded(i, false); });
    connect(d->m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex &i) {
        if (TTreeNode *n = d->nodeOf(i))
            emit nodeDoubleClicked(n);
    });
}

TTreeList::~TTreeList()
{
    // The view goes before the nodes it shows.
    delete d->m_view;
    d->m_view = nullptr;
}

// Adding a column changes columnCount, so it is done under a model reset. Width and visibility are
// set after endUpdate, once the view knows the column. Existing nodes keep their shorter value
// vectors; value() returns an invalid QVariant past the end and setValue grows them.
int TTreeList::addColumn(const TTreeColumn &column)
{
    const int c = int(d->m_columns.size());
    beginUpdate();
    d->structureChanging();
    d->m_columns.append(column);
    endUpdate();
    d->m_view->setColumnWidth(c, column.width);
    d->m_view->setColumnHidden(c, !column.visible);
    d->syncTreeColumn();
    return c;
}

int TTreeList::columnCount() const
{
    return int(d->m_columns.size());
}

int TTreeList::columnIndex(const QString &name) const
{
    // The first column with that name wins.
    for (int i = 0; i < d->m_columns.size(); ++i)
        if (d->m_columns[i].name == name)
            return i;
    return -1;
}

const TTreeColumn &TTreeList::column(int column) const
{
    // No range check here, so column must be valid.
    return d->m_columns[column];
}

void TTreeList::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= d->m_columns.size())
        return;
    d->m_columns[column].visible = visible;
    d->m_view->setColumnHidden(column, !visible);
    // Hiding the tree column moves the branch indicators to the next visible column.
    d->syncTreeColumn();
}

// Nests by counting. The focus at the outermost begin is kept so endUpdate can emit one
// focusedNodeChanged for the whole update.
void TTreeList::beginUpdate()
{
    if (d->m_updateLock++ == 0)
        d->m_focusedAtBegin = d->m_focused;
}

void TTreeList::endUpdate()
{
    // An endUpdate without a begin is ignored, and only the outermost one does the work.
    if (d->m_updateLock == 0 || --d->m_updateLock > 0)
        return;
    const bool was = d->m_syncing;
    // Current-row changes made here must not reach onCurrentChanged.
    d->m_syncing = true;
    if (d->m_resetting) {
        // Sorting happens before endResetModel so the view reads sorted rows.
        if (d->m_needSort)
            d->sortAll();
        d->m_model->endResetModel();
        d->m_resetting = false;
        // Detached subtrees are freed only after the reset has ended, as the view may still hold
        // indexes to them until then.
        for (TTreeNode *n : d->m_dead)
            d->freeSubtree(n);
        d->m_dead.clear();
        d->applyExpansion(true);
        d->setCurrent(d->m_focused);
    } else {
        if (d->m_needSort) {
            // A re-sort without a structural change is a layout change. Persistent indexes are
            // remembered by node and column, and after sorting each one is mapped to its node's
            // new row.
            emit d->m_model->layoutAboutToBeChanged();
            const QModelIndexList from = d->m_model->persistentIndexList();
            QVector<QPair<TTreeNode *, int>> refs;
            refs.reserve(from.size());
            for (const QModelIndex &i : from)
                refs.append({d->nodeOf(i), i.column()});
            d->sortAll();
            QModelIndexList to;
            to.reserve(from.size());
            for (const auto &r : std::as_const(refs))
                to.append(d->indexOf(r.first, r.second));
            d->m_model->changePersistentIndexList(from, to);
            emit d->m_model->layoutChanged();
        }
        if (d->m_valuesChanged && !d->m_view->isEditing()) {
            // One repaint: told of ranges, the view would work out the rectangle of
            // every changed row first, which over thousands of rows costs far more.
            d->m_view->viewport()->update();
        } else if (d->m_valuesChanged && !d->m_columns.isEmpty()) {
            // While a cell editor is open, a dataChanged is sent for each sibling list instead,
            // spanning its first to last row and every column: the top level, then each node's
            // children. The column check keeps last from being -1.
            const int last = int(d->m_columns.size()) - 1;
            auto changed = [&](const std::vector<TTreeNode *> &list) {
                if (!list.empty())
                    emit d->m_model->dataChanged(d->indexOf(list.front(), 0), d->indexOf(list.back(), last));
            };
            changed(d->m_root);
            for (TTreeNode *n : allNodes())
                changed(n->m_children);
        }
        if (d->m_expansionChanged)
            d->applyExpansion(false);
        // The current row is reset only when it differs from the focus.
        if (d->nodeOf(d->m_view->currentIndex()) != d->m_focused)
            d->setCurrent(d->m_focused);
    }
    d->m_needSort = d->m_valuesChanged = d->m_expansionChanged = false;
    d->m_syncing = was;
    // Focus is reported after the flags and m_syncing are restored, so a handler sees the finished
    // state and may start a new update.
    if (d->m_focused != d->m_focusedAtBegin) {
        if (!d->m_searching)
            d->m_searchText.clear();
        emit focusedNodeChanged(d->m_focused);
    }
}

bool TTreeList::isUpdating() const
{
    return d->updating();
}

// Nothing happens for an empty list, not even a reset. The top-level subtrees are parked in m_dead
// and freed by endUpdate after the reset ends, and focus is dropped directly since every node
// goes.
void TTreeList::clear()
{
    if (d->m_root.empty())
        return;
    beginUpdate();
    d->structureChanging();
    d->m_focused = nullptr;
    d->m_dead.insert(d->m_dead.end(), d->m_root.begin(), d->m_root.end());
    d->m_root.clear();
    d->m_nodeCount = 0;
    endUpdate();
}

TTreeNode *TTreeList::addNode(TTreeNode *parent)
{
    auto *n = new TTreeNode;
    n->m_parent = parent;
    n->m_seq = d->m_nextSeq++;
    // Values are sized to the current columns and all invalid, so they count as empty.
    n->m_values.resize(d->m_columns.size());
    std::vector<TTreeNode *> &list = d->childList(parent);
    // During an update the node is appended and sorting is left to endUpdate.
    if (d->updating()) {
        d->structureChanging();
        n->m_row = int(list.size());
        list.push_back(n);
        if (d->m_sortColumn >= 0)
            d->m_needSort = true;
    } else {
        // Otherwise the node goes straight to its sorted place. A new node's values are all empty,
        // so in ascending order it lands before every sibling with a value: with siblings holding
        // 2 and 5 it goes to row 0, and setValue with 4 then moves it between them.
        const size_t pos = d->m_sortColumn >= 0 ? d->sortedPosition(list, n) : list.size();
        d->m_model->beginInsertRows(d->indexOf(parent), int(pos), int(pos));
        list.insert(list.begin() + qsizetype(pos), n);
        d->renumber(list, pos);
        d->m_model->endInsertRows();
    }
    ++d->m_nodeCount;
    return n;
}

void TTreeList::setValue(TTreeNode *node, int column, const QVariant &value)
{
    if (!node || column < 0 || column >= d->m_columns.size())
        return;
    // A node made before a later addColumn has a short value vector, which is grown here.
    if (node->m_values.size() <= column)
        node->m_values.resize(d->m_columns.size());
    node->m_values[column] = value;
    if (d->updating()) {
        d->m_valuesChanged = true;
        // During an update only the flags are set, and endUpdate repaints and re-sorts.
        if (column == d->m_sortColumn)
            d->m_needSort = true;
        return;
    }
    // The node is moved to its sorted row first, so the dataChanged below names its new row.
    if (column == d->m_sortColumn)
        d->reposition(node);
    emit d->m_model->dataChanged(d->indexOf(node, 0), d->indexOf(node, int(d->m_columns.size()) - 1));
}

bool TTreeList::moveNode(TTreeNode *node, TTreeNode *newParent)
{
    // isBelow includes the node itself, so moving a node under itself is refused too.
    if (!node || (newParent && TTreeListPrivate::isBelow(newParent, node)))
        return false;
    std::vector<TTreeNode *> &from = d->childList(node->m_parent);
    std::vector<TTreeNode *> &to = d->childList(newParent);
    const size_t r = size_t(node->m_row);
    // During an update the node is appended to the new list, and any sorting waits for endUpdate.
    if (d->updating()) {
        d->structureChanging();
        from.erase(from.begin() + qsizetype(r));
        d->renumber(from, r);
        node->m_parent = newParent;
        node->m_row = int(to.size());
        to.push_back(node);
        if (d->m_sortColumn >= 0)
            d->m_needSort = true;
        return true;
    }
    // Within the same parent a sorted list only needs repositioning. Unsorted, the node moves to
    // the end, and a node already last stays put; the destination from.size() is counted before
    // the move, one past the last row.
    if (&from == &to) {
        if (d->m_sortColumn >= 0) {
            d->reposition(node);
            return true;
        }
        if (r + 1 == from.size())
            return true;
        const QModelIndex parent = d->indexOf(node->m_parent);
        d->m_model->beginMoveRows(parent, int(r), int(r), parent, int(from.size()));
        from.erase(from.begin() + qsizetype(r));
        from.push_back(node);
        d->renumber(from, r);
        d->m_model->endMoveRows();
        return true;
    }
    // Between parents, the destination k is found in a list that does not hold the node, so it
    // needs no adjustment.
    const size_t k = d->m_sortColumn >= 0 ? d->sortedPosition(to, node) : to.size();
    d->m_model->beginMoveRows(d->indexOf(node->m_parent), int(r), int(r), d->indexOf(newParent), int(k));
    from.erase(from.begin() + qsizetype(r));
    d->renumber(from, r);
    node->m_parent = newParent;
    to.insert(to.begin() + qsizetype(k), node);
    d->renumber(to, k);
    d->m_model->endMoveRows();
    return true;
}

void TTreeList::deleteNode(TTreeNode *node)
{
    if (!node)
        return;
    // Focus is moved off while the node is still in its list, since moveFocusOff reads its
    // siblings.
    d->moveFocusOff(node);
    // The subtree is counted before it can be freed.
    const int removed = d->countSubtree(node);
    std::vector<TTreeNode *> &list = d->childList(node->m_parent);
    const size_t r = size_t(node->m_row);
    if (d->updating()) {
        d->structureChanging();
        list.erase(list.begin() + qsizetype(r));
        d->renumber(list, r);
        // During an update the subtree is detached and parked, and endUpdate frees it after the
        // reset it opened.
        d->m_dead.push_back(node);
    } else {
        d->m_model->beginRemoveRows(d->indexOf(node->m_parent), int(r), int(r));
        list.erase(list.begin() + qsizetype(r));
        d->renumber(list, r);
        d->m_model->endRemoveRows();
        // The subtree is freed only after endRemoveRows, when the model no longer reports its
        // rows.
        d->freeSubtree(node);
    }
    d->m_nodeCount -= removed;
}

int TTreeList::topLevelCount() const
{
    return int(d->m_root.size());
}

TTreeNode *TTreeList::topLevelNode(int i) const
{
    return i >= 0 && size_t(i) < d->m_root.size() ? d->m_root[size_t(i)] : nullptr;
}

// A pre-order walk with a stack of (sibling list, next index) pairs, giving parents before
// children in display order whether or not rows are expanded.
QList<TTreeNode *> TTreeList::allNodes() const
{
    QList<TTreeNode *> out;
    out.reserve(d->m_nodeCount);
    std::vector<std::pair<const std::vector<TTreeNode *> *, size_t>> stack;
    stack.emplace_back(&d->m_root, 0);
    while (!stack.empty()) {
        auto &top = stack.back();
        if (top.second >= top.first->size()) {
            stack.pop_back();
            continue;
        }
        TTreeNode *n = (*top.first)[top.second++];
        out.append(n);
        if (!n->m_children.empty())
            stack.emplace_back(&n->m_children, 0);
    }
    return out;
}

int TTreeList::nodeCount() const
{
    return d->m_nodeCount;
}

void TTreeList::setCheckColumn(int column)
{
    d->m_checkColumn = column;
    // Only a repaint is needed, because the check state is read from data() whenever a cell is
    // drawn.
    d->m_view->viewport()->update();
}

int TTreeList::checkColumn() const
{
    return d->m_checkColumn;
}

bool TTreeList::isChecked(const TTreeNode *node) const
{
    // value() gives an invalid QVariant for an out-of-range column, so with no check column this
    // is false.
    return node && node->value(d->m_checkColumn).toBool();
}

void TTreeList::setChecked(TTreeNode *node, bool checked)
{
    // Ignored without a check column. Unlike userToggle, it also sets category rows and
    // non-editable columns.
    if (d->m_checkColumn >= 0)
        setValue(node, d->m_checkColumn, checked);
}

TTreeNode *TTreeList::focusedNode() const
{
    return d->m_focused;
}

void TTreeList::setFocusedNode(TTreeNode *node)
{
    // During an update only the pointer is stored, and endUpdate moves the view's current row and
    // emits the change once.
    if (d->updating()) {
        d->m_focused = node;
        return;
    }
    const bool changed = node != d->m_focused;
    d->m_focused = node;
    if (changed && !d->m_searching)
        d->m_searchText.clear();
    // The view's current row is brought back to the focus even when the focus itself is unchanged.
    d->setCurrent(node);
    if (changed)
        emit focusedNodeChanged(node);
}

void TTreeList::makeVisible(TTreeNode *node)
{
    if (!node)
        return;
    // Goes through setExpanded, so inside an update the opening waits for endUpdate; scrolling is
    // skipped then too.
    for (TTreeNode *p = node->m_parent; p; p = p->m_parent)
        if (!p->m_expanded)
            setExpanded(p, true);
    if (!d->updating())
        d->m_view->scrollTo(d->indexOf(node));
}

void TTreeList::expandAll()
{
    // Every node is marked, leaves included. Inside an update, applyExpansion sets the view later.
    for (TTreeNode *n : allNodes())
        n->m_expanded = true;
    if (d->updating()) {
        d->m_expansionChanged = true;
        return;
    }
    const bool was = d->m_syncing;
    d->m_syncing = true;
    d->m_view->expandAll();
    d->m_syncing = was;
}

void TTreeList::collapseAll()
{
    for (TTreeNode *n : allNodes())
        n->m_expanded = false;
    if (d->updating()) {
        d->m_expansionChanged = true;
        return;
    }
    const bool was = d->m_syncing;
    d->m_syncing = true;
    d->m_view->collapseAll();
    d->m_syncing = was;
}

void TTreeList::setExpanded(TTreeNode *node, bool expanded)
{
    if (!node)
        return;
    node->m_expanded = expanded;
    if (d->updating()) {
        d->m_expansionChanged = true;
        return;
    }
    const bool was = d->m_syncing;
    d->m_syncing = true;
    d->m_view->setExpanded(d->indexOf(node), expanded);
    d->m_syncing = was;
}

bool TTreeList::isExpanded(const TTreeNode *node) const
{
    return node && node->m_expanded;
}

void TTreeList::setSortColumn(int column, Qt::SortOrder order)
{
    // Columns past the end and negative columns both mean insertion order; for example column 5
    // with 3 columns gives -1.
    if (column >= d->m_columns.size())
        column = -1;
    d->m_sortColumn = column < 0 ? -1 : column;
    d->m_sortOrder = order;
    // Wrapped in its own update so the re-sort goes through endUpdate's layout-change path, which
    // keeps persistent indexes, unless an outer update has already opened a reset.
    beginUpdate();
    d->m_needSort = true;
    endUpdate();
}

int TTreeList::sortColumn() const
{
    return d->m_sortColumn;
}

void TTreeList::setCategoryColumn(int column, std::function<bool(const TTreeNode *)> isCategory)
{
    // The rule is only stored, and rows are repainted with it.
    d->m_categoryColumn = column;
    d->m_isCategory = std::move(isCategory);
    d->m_view->viewport()->update();
}

bool TTreeList::isCategoryRow(const TTreeNode *node) const
{
    return node && d->isCategory(node);
}

void TTreeList::setIncrementalSearch(bool on)
{
    d->m_searchEnabled = on;
    // Turning the search off also drops any text typed so far.
    if (!on)
        clearSearch();
}

bool TTreeList::incrementalSearch(const QString &text)
{
    // Empty text clears the search and counts as success.
    if (text.isEmpty()) {
        clearSearch();
        return true;
    }
    const int column = d->searchColumn();
    if (column < 0)
        return false;
    // Collapsed rows are searched too, and makeVisible opens their ancestors.
    const QList<TTreeNode *> nodes = allNodes();
    const qsizetype n = nodes.size();
    // The search starts at the focused row itself, so typing one more letter keeps the current
    // match while it still fits, and it wraps past the end. For example, with A, Bx, By, C and
    // focus on By, "b" stays on By, and "bx" wraps round to Bx.
    qsizetype start = d->m_focused ? nodes.indexOf(d->m_focused) : 0;
    if (start < 0)
        start = 0;
    for (qsizetype k = 0; k < n; ++k) {
        TTreeNode *node = nodes[(start + k) % n];
        if (d->displayText(node, column).startsWith(text, Qt::CaseInsensitive)) {
            // m_searching makes setFocusedNode keep the search text instead of clearing it.
            d->m_searching = true;
            d->m_searchText = text;
            makeVisible(node);
            setFocusedNode(node);
            d->m_searching = false;
            d->m_view->viewport()->update();
            return true;
        }
    }
    return false;
}

void TTreeList::setSearchColumn(int column)
{
    d->m_searchColumn = column;
}

int TTreeList::searchColumn() const
{
    return d->searchColumn();
}

QString TTreeList::searchText() const
{
    return d->m_searchText;
}

void TTreeList::clearSearch()
{
    // Repaints only when there was text to clear.
    if (d->m_searchText.isEmpty())
        return;
    d->m_searchText.clear();
    d->m_view->viewport()->update();
}

void TTreeList::setCustomDraw(std::function<void(TTreeCellDraw &)> handler)
{
    // A new handler replaces the old one, and the repaint applies it.
    d->m_customDraw = std::move(handler);
    d->m_view->viewport()->update();
}

void TTreeList::setHeaderVisible(bool on)
{
    d->m_view->setHeaderHidden(!on);
}

void TTreeList::setExpandOnDoubleClick(bool on)
{
    d->m_view->setExpandsOnDoubleClick(on);
}

QTreeView *TTreeList::treeView() const
{
    return d->m_view;
}

QAbstractItemModel *TTreeList::model() const
{
    return d->m_model;
}

QModelIndex TTreeList::indexOf(const TTreeNode *node, int column) const
{
    // No index is given while a model reset is open, since rows may be detached or unsorted until
    // endUpdate.
    if (d->m_resetting)
        return QModelIndex();
    return d->indexOf(node, column);
}

TTreeNode *TTreeList::nodeOf(const QModelIndex &index) const
{
    return d->nodeOf(index);
}
