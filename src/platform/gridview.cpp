/*
 * Builds the grid widget from a model, a tree view with a custom header, a summary footer, a band
 * header, a group box and a filter bar, and wires the model's and header's signals to them. Most
 * public calls forward to the model or the tree. TGridViewPrivate converts between display rows
 * and model indexes across expanded and collapsed groups. It also moves focus to records and emits
 * focus signals, and it keeps expansion and focus through model updates: saveState runs on
 * updateStarted and restoreState on rebuilt. gridmime encodes drag payloads as grid address plus
 * value, so that a grid accepts only its own drags.
 */
#include "platform/gridview_p.h"
#include "platform/prompt.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

QByteArray gridmime::payload(const void *grid, int value)
{
    // The payload is text such as "<address>:<value>", so a reader can check which grid produced
    // it.
    return QByteArray::number(quintptr(grid)) + ':' + QByteArray::number(value);
}

int gridmime::payloadValue(const QMimeData *mime, const char *format, const void *grid)
{
    // A payload value of -1 cannot be told apart from the failure result.
    if (!mime || !mime->hasFormat(QLatin1String(format)))
        return -1;
    const QList<QByteArray> parts = mime->data(QLatin1String(format)).split(':');
    // A payload from another grid (a different address) or a malformed one is rejected.
    if (parts.size() != 2 || parts[0] != QByteArray::number(quintptr(grid)))
        return -1;
    bool ok = false;
    const int v = parts[1].toInt(&ok);
    return ok ? v : -1;
}

TGridView::TGridView(QWidget *parent) : QWidget(parent), d(std::make_unique<TGridViewPrivate>(this))
{
    d->m_model = new TGridModel(this);
    d->m_groupBox = new TGridGroupBox(this);
    d->m_groupBox->hide();
    // The tree is built after the model and takes the private part, since its constructor reads
    // the grid from it.
    d->m_tree = new TGridTreeView(d.get());
    d->m_header = new TGridHeader(this, d->m_tree);
    // The header is installed before setModel, so the custom header is the one that receives the
    // columns.
    d->m_tree->setHeader(d->m_header);
    d->m_footer = new TGridFooter(d.get(), d->m_tree);
    d->m_footer->setAccessibleName(tr("Summary"));
    d->m_footer->hide();
    d->m_bandHeader = new TGridBandHeader(d.get(), d->m_tree);
    d->m_bandHeader->setObjectName(QStringLiteral("bandHeader"));
    d->m_bandHeader->hide();
    // The band header goes into the upper margin and the footer into the lower margin that
    // TGridTreeView lays out.
    d->m_tree->setMarginWidgets(d->m_bandHeader, d->m_footer);
    d->m_tree->setItemDelegate(new TGridDelegate(this));
    d->m_tree->setUniformRowHeights(true);
    d->m_tree->setRootIsDecorated(false);
    // The indentation matches groupIndent, the same width that TGridTreeView's click zone uses to
    // toggle groups.
    d->m_tree->setIndentation(groupIndent());
    d->m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    d->m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing stays off until setEditing enables its triggers.
    d->m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->m_tree->setAllColumnsShowFocus(true);
    d->m_tree->setExpandsOnDoubleClick(true);
    // Per-pixel scrolling matches the pixel-based scroll range computed in
    // TGridTreeView::updateGeometries.
    d->m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    d->m_tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    d->m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    d->m_tree->setModel(d->m_model);
    d->m_header->setSectionsMovable(true);
    d->m_header->setSectionsClickable(true);
    d->m_header->setSortIndicatorShown(false);
    d->m_header->setStretchLastSection(false);
    d->m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    d->m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    d->m_header->setMinimumSectionSize(16);

    d->m_filterBar = new QWidget(this);
    auto *fl = new QHBoxLayout(d->m_filterBar);
    fl->setContentsMargins(4, 2, 4, 2);
    auto *clear = new QToolButton(d->m_filterBar);
    clear->setText(QStringLiteral("×"));
    clear->setAccessibleName(tr("Clear filter"));
    clear->setAutoRaise(true);
    d->m_filterLabel = new QLabel(d->m_filterBar);
    fl->addWidget(clear);
    fl->addWidget(d->m_filterLabel, 1);
    d->m_filterBar->hide();
    // The clear button goes through clearFilter, and the model's filterChanged then hides the bar.
    connect(clear, &QToolButton::clicked, this, [this] { clearFilter(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->m_groupBox);
    layout->addWidget(d->m_tree, 1);
    layout->addWidget(d->m_filterBar);
    // Focusing the grid passes focus on to the tree, which handles keys and search.
    setFocusProxy(d->m_tree);

    connect(d->m_model, &TGridModel::updateStarted, this, [this] {
        // saveState ignores repeat calls until updateFinished resets m_stateSaved, so the first
        // snapshot of an update is kept. Painting is paused until the update finishes.
        d->saveState();
        d->m_tree->setUpdatesEnabled(false);
    });
    connect(d->m_model, &TGridModel::updateFinished, this, [this] {
        d->m_stateSaved = false;
        d->m_tree->setUpdatesEnabled(true);
        d->updateFooterAndBox();
    });
    connect(d->m_model, &TGridModel::rebuilt, this, [this](bool reloaded) {
        d->restoreState(reloaded);
        emit filterChanged(d->m_model->visibleRecordCount());
    });
    connect(d->m_model, &TGridModel::columnsChanged, this, [this] { d->syncHeader(); });
    connect(d->m_model, &TGridModel::valueEdited, this, &TGridView::editValueChanged);
    connect(d->m_model, &TGridModel::groupingChanged, this, [this] {
        d->syncHeader();
        d->m_groupBox->update();
    });
    connect(d->m_model, &TGridModel::sortingChanged, this, [this] {
        d->m_header->viewport()->update();
        d->m_bandHeader->update();
        d->m_groupBox->update();
    });
    connect(d->m_model, &TGridModel::summariesChanged, this, [this] { d->updateFooterAndBox(); });
    connect(d->m_model, &TGridModel::filterChanged, this, [this] {
        const bool on = d->m_model->isFiltered();
        // The bar shows only for a filter with text, but the label is refreshed on every change.
        d->m_filterBar->setVisible(on && !d->m_model->filterText().isEmpty());
        d->m_filterLabel->setText(tr("Filter: %1").arg(d->m_model->filterText()));
    });
    connect(d->m_header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (!d->m_model->column(section).sortable)
            return;
        bool sorted = false;
        // A click sorts ascending unless the column is already sorted ascending. For example, a
        // first click gives ascending and a second gives descending.
        const Qt::SortOrder o = d->m_model->sortOrderOf(section, &sorted);
        d->m_model->sort(section, sorted && o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    connect(d->m_header, &QHeaderView::sectionResized, this, [this](int logical, int oldSize, int newSize) {
        // m_fitting blocks recursion: resizeSection below emits sectionResized again.
        if (d->m_fitting || isBanded())
            return;
        d->m_fitting = true;
        if (d->m_autoWidth) {
            // The neighbour to the right gives or takes the difference.
            const QList<int> vis = visibleColumns();
            const int i = int(vis.indexOf(logical));
            // The loop starts at the right neighbour. A column not in the visible list gives i =
            // -1, so k starts at 0 and nothing is adjusted. For example, if a column grows from
            // 100 to 110, the next non-fixed neighbour shrinks from 80 to 70, and never below 16.
            for (int k = i + 1; k >= 1 && k < vis.size(); ++k) {
                if (d->m_model->column(vis[k]).fixedWidth)
                    continue;
                const int next = vis[k];
                const int size = qMax(16, d->m_header->sectionSize(next) - (newSize - oldSize));
                d->m_header->resizeSection(next, size);
                break;
            }
        }
        // Every visible column's width is written back to the model, which takes in the
        // neighbour's change too.
        for (int c : visibleColumns())
            d->m_model->setColumnWidth(c, d->m_header->sectionSize(c));
        d->m_fitting = false;
        d->updateFooterAndBox();
    });
    connect(d->m_header, &QHeaderView::sectionMoved, this, [this] {
        d->syncHeader();
    });
    connect(d->m_tree, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { d->onDoubleClicked(index); });
    connect(d->m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { d->showContextMenu(pos); });
    connect(d->m_header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { d->showHeaderMenu(pos); });
    // The viewport's resize events are watched so that the columns are refitted to its width.
    d->m_tree->viewport()->installEventFilter(this);
}

TGridView::~TGridView()
{
    // The tree calls back into the grid while it is torn down: remove it while the grid is whole.
    TGridTreeView *tree = d->m_tree;
    // m_tree is cleared before deletion, so it is null while the tree is torn down.
    d->m_tree = nullptr;
    disconnect(tree, nullptr, this, nullptr);
    disconnect(tree->header(), nullptr, this, nullptr);
    tree->viewport()->removeEventFilter(this);
    delete tree;
}

TGridModel *TGridView::model() const
{
    return d->m_model;
}

QTreeView *TGridView::treeView() const
{
    return d->m_tree;
}

QWidget *TGridView::viewport() const
{
    return d->m_tree->viewport();
}

// ---------------------------------------------------------------- columns, colours, filter

int TGridView::addColumn(const TGridColumn &column)
{
    return d->m_model->addColumn(column);
}

void TGridView::setColumnVisible(int column, bool visible)
{
    d->m_model->setColumnVisible(column, visible);
}

bool TGridView::isColumnVisible(int column) const
{
    // Out-of-range columns report false instead of reaching the model.
    return column >= 0 && column < d->m_model->columnTotal() && d->m_model->column(column).visible;
}

int TGridView::columnIndex(const QString &name) const
{
    return d->m_model->columnIndex(name);
}

QColor TGridView::groupRowColor() const
{
    return d->m_groupRowColor;
}

void TGridView::setGroupRowColor(const QColor &c)
{
    d->m_groupRowColor = c;
    viewport()->update();
}

void TGridView::setFilterText(const QString &text, int column)
{
    d->m_model->setFilterText(text, column);
}

void TGridView::clearFilter()
{
    d->m_model->clearFilter();
}

int TGridView::visibleRecordCount() const
{
    return d->m_model->visibleRecordCount();
}

// ---------------------------------------------------------------- groups

void TGridView::expandAll()
{
    // Without grouping there are no group rows to expand, so the call is skipped.
    if (d->m_model->groupCount() > 0)
        d->m_tree->expandAll();
}

void TGridView::collapseAll()
{
    d->m_tree->collapseAll();
}

bool TGridView::isExpanded(const QModelIndex &group) const
{
    return d->m_tree->isExpanded(group);
}

void TGridView::setExpanded(const QModelIndex &group, bool expanded)
{
    d->m_tree->setExpanded(group, expanded);
}

void TGridView::groupBy(int column, int level)
{
    if (column < 0 || column >= d->m_model->columnTotal())
        return;
    // Only a visible column that is not yet grouped is hidden, and it is recorded in
    // m_hiddenByGrouping. A column the user had already hidden stays hidden after ungroup.
    if (d->m_model->column(column).visible && !d->m_model->groupColumns().contains(column)) {
        d->m_hiddenByGrouping.append(column);
        d->m_model->setColumnVisible(column, false);
    }
    d->m_model->groupBy(column, level);
    // New grouping starts fully expanded.
    expandAll();
}

void TGridView::ungroup(int column)
{
    d->m_model->ungroup(column);
    // Visibility comes back only if grouping hid the column; removeAll also drops duplicates.
    if (d->m_hiddenByGrouping.removeAll(column) > 0)
        d->m_model->setColumnVisible(column, true);
}

// ---------------------------------------------------------------- focus and rows

QModelIndex TGridView::focusedIndex() const
{
    return d->m_tree->currentIndex();
}

int TGridView::focusedRecordIndex() const
{
    return d->m_model->recordOf(d->m_tree->currentIndex());
}

bool TGridView::isGroupRowFocused() const
{
    return d->m_model->isGroupRow(d->m_tree->currentIndex());
}

int TGridView::displayRowCount() const
{
    // The count covers all rows shown: top-level rows plus the rows of every expanded group,
    // recursively.
    return d->subtreeRows(QModelIndex());
}

// Each level is taken to hold either only groups or only records, judged by its first row. For
// example, with group A expanded over 3 records and group B collapsed, the rows are A=0, A's
// records=1..3 and B=4. Row 2 skips A, lands inside A's subtree as row 1 and returns A's second
// record.
QModelIndex TGridView::indexAtDisplayRow(int row) const
{
    if (row < 0)
        return QModelIndex();
    QModelIndex parent;
    for (;;) {
        const int n = d->m_model->rowCount(parent);
        if (n == 0)
            return QModelIndex();
        if (!d->m_model->isGroupRow(d->m_model->index(0, 0, parent)))
            return row < n ? d->m_model->index(row, 0, parent) : QModelIndex();
        bool descended = false;
        for (int i = 0; i < n; ++i) {
            const QModelIndex child = d->m_model->index(i, 0, parent);
            if (row == 0)
                return child;
            --row;
            // A collapsed group takes one display row; an expanded one adds its visible subtree.
            if (d->m_tree->isExpanded(child)) {
                const int sub = d->subtreeRows(child);
                if (row < sub) {
                    parent = child;
                    descended = true;
                    break;
                }
                row -= sub;
            }
        }
        // A row past the end of this level gives an invalid index.
        if (!descended)
            return QModelIndex();
    }
}

// This is the inverse of indexAtDisplayRow, and it gives -1 when any ancestor group is collapsed.
// In the example above, A's second record gives 1 from its own row, plus 1 for A's row, and A has
// no earlier siblings, so the result is 2.
int TGridView::displayRowOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    QModelIndex idx = index.siblingAtColumn(0);
    int row = 0;
    for (;;) {
        const QModelIndex parent = idx.parent();
        if (parent.isValid() && !d->m_tree->isExpanded(parent))
            return -1;
        if (d->m_model->isGroupRow(idx)) {
            // Preceding group siblings count one row each, plus their visible subtree when
            // expanded. Record siblings count one row each.
            for (int i = 0; i < idx.row(); ++i) {
                const QModelIndex sib = d->m_model->index(i, 0, parent);
                row += 1 + (d->m_tree->isExpanded(sib) ? d->subtreeRows(sib) : 0);
            }
        } else {
            row += idx.row();
        }
        if (!parent.isValid())
            return row;
        row += 1;   // the parent group row itself
        idx = parent;
    }
}

int TGridView::focusedRowIndex() const
{
    return displayRowOf(d->m_tree->currentIndex());
}

void TGridView::setFocusedRowIndex(int row)
{
    const QModelIndex idx = indexAtDisplayRow(row);
    if (idx.isValid())
        d->m_tree->setCurrentIndex(idx);
    else
        d->m_tree->setCurrentIndex(QModelIndex());
}

void TGridView::setFocusedRecordIndex(int record)
{
    d->focusRecord(record);
}

int TGridView::topRowIndex() const
{
    // The top row is the row under the viewport's point (1,1); empty space there gives -1.
    return displayRowOf(d->m_tree->indexAt(QPoint(1, 1)));
}

void TGridView::setTopRowIndex(int row)
{
    const QModelIndex idx = indexAtDisplayRow(row);
    // Rows outside the display are ignored and leave the scroll position unchanged.
    if (idx.isValid())
        d->m_tree->scrollTo(idx, QAbstractItemView::PositionAtTop);
}

// ---------------------------------------------------------------- menus, drag

void TGridView::setContextMenu(QMenu *menu)
{
    d->m_contextMenu = menu;
}

QMenu *TGridView::contextMenu() const
{
    return d->m_contextMenu;
}

void TGridView::setDragTextProvider(std::function<QString(int record)> f)
{
    d->m_dragText = std::move(f);
}

void TGridView::setDropAcceptor(std::function<bool(int sourceRecord, int targetRecord)> f)
{
    d->m_dropAcceptor = std::move(f);
}

void TGridView::setRowDragEnabled(bool on)
{
    d->m_model->setRowDragEnabled(on);
    d->m_tree->setDragEnabled(on);
    d->m_tree->setAcceptDrops(on);
    d->m_tree->viewport()->setAcceptDrops(on);
    // No drop indicator is drawn; a drop just names a target record through recordDropped.
    d->m_tree->setDropIndicatorShown(false);
    d->m_tree->setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
}

bool TGridView::canDrop(int sourceRecord, int targetRecord) const
{
    // A record is never dropped on itself. Without an acceptor, any other pair of valid records is
    // allowed.
    if (sourceRecord < 0 || targetRecord < 0 || sourceRecord == targetRecord)
        return false;
    return d->m_dropAcceptor ? d->m_dropAcceptor(sourceRecord, targetRecord) : true;
}

QMimeData *TGridView::createColumnMime(int column) const
{
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(gridmime::kColumn), gridmime::payload(this, column));
    // The caption is added as plain text only for a column in range; the payload is set in any
    // case.
    if (column >= 0 && column < d->m_model->columnTotal())
        mime->setText(d->m_model->column(column).caption);
    return mime;
}

QMimeData *TGridView::createRecordMime(int record) const
{
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(gridmime::kRecord), gridmime::payload(this, record));
    if (d->m_dragText)
        mime->setText(d->m_dragText(record));
    return mime;
}

bool TGridView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->m_tree->viewport() && event->type() == QEvent::Resize)
        d->fitColumns();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- TGridViewPrivate

int TGridViewPrivate::subtreeRows(const QModelIndex &parent) const
{
    const int n = m_model->rowCount(parent);
    if (n == 0)
        return 0;
    if (!m_model->isGroupRow(m_model->index(0, 0, parent)))
        return n;
    int total = n;
    for (int i = 0; i < n; ++i) {
        const QModelIndex child = m_model->index(i, 0, parent);
        if (m_tree->isExpanded(child))
            total += subtreeRows(child);
    }
    return total;
}

bool TGridViewPrivate::focusRecord(int record)
{
    // The cursor keeps its current column, or column 0 with no current index. During a search it
    // moves to the search column instead.
    int column = m_tree->currentIndex().isValid() ? m_tree->currentIndex().column() : 0;
    const int sc = q->searchColumn();
    if (m_searching && sc >= 0)
        column = sc;
    const QModelIndex idx = m_model->indexOfRecord(record, column);
    // A record with no index in the model's current layout is not focused, and the call reports
    // false.
    if (!idx.isValid())
        return false;
    // Collapsed ancestors are expanded first; otherwise the current index would be hidden and
    // scrollTo could not reach it.
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
        if (!m_tree->isExpanded(p))
            m_tree->expand(p);
    m_tree->setCurrentIndex(idx);
    m_tree->scrollTo(idx);
    return true;
}

void TGridViewPrivate::onCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Any focus move not made by the search ends the search and repaints the highlight.
    if (!m_searching && !m_searchText.isEmpty()) {
        m_searchText.clear();
        m_tree->viewport()->update();
    }
    // A move between cells of the same row emits nothing; a change to or from no current row
    // counts as a change.
    const bool rowChanged = current.row() != previous.row() || current.parent() != previous.parent()
                            || current.isValid() != previous.isValid();
    if (!rowChanged)
        return;
    const int record = m_model->recordOf(current);
    const int prev = m_lastRecord;
    // m_lastRecord keeps the record reported last time, so the next signal can pass the previous
    // record.
    m_lastRecord = record;
    emit q->focusedRecordChanged(prev, record);
    emit q->focusedRowChanged();
}

void TGridViewPrivate::onDoubleClicked(const QModelIndex &index)
{
    emit q->rowDoubleClicked();
    const int record = m_model->recordOf(index);
    if (record >= 0)
        emit q->recordDoubleClicked(record);
}

void TGridViewPrivate::saveState()
{
    if (m_stateSaved)
        return;
    m_stateSaved = true;
    m_savedExpanded.clear();
    // Expanded groups are stored by group key rather than by index, since indexes do not survive a
    // rebuild.
    for (const QModelIndex &g : m_model->allGroupIndexes())
        if (m_tree->isExpanded(g))
            m_savedExpanded.append(m_model->groupKey(g));
    const QModelIndex cur = m_tree->currentIndex();
    m_savedRecord = m_model->recordOf(cur);
    m_savedGroup = m_model->isGroupRow(cur) ? m_model->groupKey(cur) : QString();
    // The focused record, the focused group's key and the display row are all kept; restoreState
    // chooses among them.
    m_savedRow = cur.isValid() ? q->displayRowOf(cur) : -1;
}

void TGridViewPrivate::restoreState(bool reloaded)
{
    if (!m_savedExpanded.isEmpty()) {
        // Groups whose keys were expanded before are expanded again; new groups stay collapsed.
        const QSet<QString> keys(m_savedExpanded.cbegin(), m_savedExpanded.cend());
        for (const QModelIndex &g : m_model->allGroupIndexes())
            if (keys.contains(m_model->groupKey(g)))
                m_tree->setExpanded(g, true);
    }
    const int before = m_lastRecord;
    QModelIndex target;
    if (reloaded) {
        if (m_savedRow >= 0) {
            const int count = q->displayRowCount();
            if (count > 0)
                target = q->indexAtDisplayRow(qMin(m_savedRow, count - 1));
        }
    } else if (m_savedRecord >= 0) {
        target = m_model->indexOfRecord(m_savedRecord);
    } else if (!m_savedGroup.isEmpty()) {
        target = m_model->groupIndexByKey(m_savedGroup);
    }
    // m_searching keeps onCurrentChanged from clearing the search text while focus is restored.
    m_searching = true;
    if (target.isValid())
        m_tree->setCurrentIndex(target);
    else
        m_tree->setCurrentIndex(QModelIndex());
    m_searching = false;
    const int now = m_model->recordOf(m_tree->currentIndex());
    m_lastRecord = now;
    // A reload always emits the focus signals, even when the record number is unchanged.
    if (now != before || reloaded) {
        emit q->focusedRecordChanged(before, now);
        emit q->focusedRowChanged();
    }
}

void TGridViewPrivate::showContextMenu(const QPoint &pos)
{
    const QModelIndex idx = m_tree->indexAt(pos);
    // A right click moves focus to the row under the cursor first; empty space leaves focus as it
    // was.
    if (idx.isValid())
        m_tree->setCurrentIndex(idx);
    // The signal comes before the menu opens, so receivers can adjust the menu; with no menu set,
    // only the signal is sent.
    emit q->contextMenuAboutToShow();
    if (m_contextMenu)
        m_contextMenu->exec(m_tree->viewport()->mapToGlobal(pos));
}

void TGridViewPrivate::showHeaderMenu(const QPoint &pos)
{
    // Outside any section logicalIndexAt gives -1, and the menu then has no sort or
    // group-by-column entries.
    showColumnMenu(m_header->logicalIndexAt(pos), m_header->mapToGlobal(pos));
}

void TGridViewPrivate::showColumnMenu(int column, const QPoint &globalPos)
{
    QMenu menu(q);
    // Actions not added stay null and can never equal the non-null chosen action.
    QAction *asc = nullptr, *desc = nullptr, *group = nullptr, *box = nullptr, *filter = nullptr, *clear = nullptr;
    if (column >= 0 && m_model->column(column).sortable) {
        asc = menu.addAction(TGridView::tr("Sort ascending"));
        desc = menu.addAction(TGridView::tr("Sort descending"));
        menu.addSeparator();
    }
    // Bands keep their cells: the banded layout is not grouped.
    if (!q->isBanded()) {
        if (column >= 0 && m_model->column(column).groupable)
            group = menu.addAction(TGridView::tr("Group by this column"));
        box = menu.addAction(TGridView::tr("Group by box"));
        box->setCheckable(true);
        box->setChecked(q->groupByBoxVisible());
        menu.addSeparator();
    }
    filter = menu.addAction(TGridView::tr("Filter..."));
    if (m_model->isFiltered())
        clear = menu.addAction(TGridView::tr("Clear filter"));
    QAction *chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    if (chosen == asc)
        m_model->sort(column, Qt::AscendingOrder);
    else if (chosen == desc)
        m_model->sort(column, Qt::DescendingOrder);
    else if (chosen == group)
        q->groupBy(column);
    else if (chosen == box)
        q->setGroupByBoxVisible(!q->groupByBoxVisible());
    else if (chosen == clear)
        q->clearFilter();
    else if (chosen == filter) {
        QString text = m_model->filterText();
        // The filter changes only if the prompt is confirmed, and the new text applies with the
        // default column.
        if (Prompt().input(q, TGridView::tr("Filter"), TGridView::tr("Show rows containing:"), text))
            q->setFilterText(text);
    }
}

void TGridView::setEditing(bool on)
{
    // Editing starts on double click, the edit key, or a click on a cell already selected.
    d->m_tree->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::SelectedClicked
                                  : QAbstractItemView::NoEditTriggers);
}

bool TGridView::editingEnabled() const
{
    // Editing counts as enabled whenever any edit trigger is set.
    return d->m_tree->editTriggers() != QAbstractItemView::NoEditTriggers;
}

bool TGridView::editFocusedCell(int column)
{
    const int record = focusedRecordIndex();
    // Editing needs edit triggers on, a focused record, and an editable column in range.
    if (!editingEnabled() || record < 0 || column < 0 || column >= d->m_model->columnTotal() || !d->m_model->column(column).editable)
        return false;
    const QModelIndex index = d->m_model->indexOfRecord(record, column);
    if (!index.isValid())
        return false;
    d->m_tree->setFocus();
    d->m_tree->setCurrentIndex(index);
    d->m_tree->edit(index);
    // The result reports whether the tree really opened an editor, not only whether edit was
    // called.
    return isEditing();
}

bool TGridView::isEditing() const
{
    return d->m_tree->editing();
}

void TGridView::commitEdit()
{
    // This commits and closes an open editor; with no editor open it does nothing.
    d->m_tree->finishEditing();
}
