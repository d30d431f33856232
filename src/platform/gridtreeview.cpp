/*
 * Wraps QTreeView as the grid's row view, handing row painting, banded cell geometry and hit
 * testing back to the grid widget and its private part. Typed keys go to the grid's incremental
 * search. A click in a group row's indent toggles that group, and whole records are dragged and
 * dropped as mime payloads tagged with the grid. The view also lays out the column header, an
 * upper margin widget and a lower margin widget around the viewport, and it picks its own scroll
 * bars and scroll range from the row count and uniform row height. TGridDelegate keeps the last
 * editor it created so that finishEditing can commit it.
 */
#include "platform/gridview_p.h"
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

QSize TGridDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Height comes from the grid's uniform row height; the width of 40 is only a nominal hint.
    return QSize(40, m_grid->rowHeight());
}

QWidget *TGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
    // The editor pointer is kept so that finishEditing can find the open editor without asking the
    // view.
    m_editor = w;
    return w;
}

void TGridTreeView::finishEditing()
{
    auto *delegate = dynamic_cast<TGridDelegate *>(itemDelegate());
    QWidget *editor = delegate ? delegate->editor() : nullptr;
    // The view acts only while an editor is really open. Committing before closing writes the
    // edited value to the model, where closing alone would drop it.
    if (!editor || state() != QAbstractItemView::EditingState)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The view is parented to the grid widget, and both the grid and its private part are kept for
// callbacks.
TGridTreeView::TGridTreeView(TGridViewPrivate *d) : QTreeView(d->grid()), m_grid(d->grid()), m_d(d) {}

void TGridTreeView::setExtraMargins(int top, int bottom)
{
    m_top = top;
    m_bottom = bottom;
    // updateGeometries turns these heights into viewport margins and places the margin widgets in
    // them.
    updateGeometries();
}

void TGridTreeView::setMarginWidgets(QWidget *above, QWidget *below)
{
    m_above = above;
    m_below = below;
}

void TGridTreeView::drawRow(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TGridModel *model = m_grid->model();
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    // The row rectangle spans the whole viewport width. The grid draws each cell at its own place
    // from placesForRow, not at the tree's per-column rectangles.
    const QRect rowRect(0, option.rect.top(), viewport()->width(), option.rect.height());
    const QVector<TGridColumnPlace> places = m_d->placesForRow();
    if (model->isGroupRow(index)) {
        m_grid->paintGroupRow(p, rowRect, index, selected, places, false);
    } else {
        const bool focus = hasFocus() || viewport()->hasFocus();
        m_grid->paintRecordRow(p, rowRect, index, selected, focus, places, model->groupCount(), false);
    }
    // A dotted frame marks the current row, but only while the tree widget itself holds focus.
    if (currentIndex().isValid() && currentIndex().row() == index.row()
        && currentIndex().parent() == index.parent() && hasFocus()) {
        p->save();
        QPen pen(QColor(80, 80, 80));
        pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->drawRect(rowRect.adjusted(0, 0, -1, -1));
        p->restore();
    }
}

// Banded records: every cell has its own place inside the record's row.
QRect TGridTreeView::visualRect(const QModelIndex &index) const
{
    if (!m_grid->isBanded() || !index.isValid() || m_grid->model()->isGroupRow(index))
        return QTreeView::visualRect(index);
    // The row's vertical position is taken from the tree-position column, and the cell rectangle
    // is then found inside a full-width row rectangle.
    const QRect row = QTreeView::visualRect(index.siblingAtColumn(treePosition()));
    if (!row.isValid())
        return row;
    return m_grid->cellRect(QRect(0, row.top(), viewport()->width(), row.height()), index.column(), 0);
}

// QTreeView scrolls to the cell of the index's column; a column without a header section
// of its own (banded cells, hidden columns) has no width there and was never scrolled to.
void TGridTreeView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QModelIndex target = index;
    // If the column is hidden or has no width, the scroll targets the tree-position column of the
    // same row instead, provided one exists.
    if (index.isValid() && (header()->isSectionHidden(index.column()) || columnWidth(index.column()) <= 0)
        && treePosition() >= 0)
        target = index.siblingAtColumn(treePosition());
    QTreeView::scrollTo(target, hint);
    // Scrolling down, QTreeView leaves the row's last pixel line below the viewport.
    if (hint == EnsureVisible && target.isValid()) {
        const QRect r = QTreeView::visualRect(target);
        // For example, with a viewport 300 px high and a row whose bottom is at y = 300, below = 1
        // and the view scrolls one more pixel. Rows taller than the viewport are left alone.
        const int below = r.bottom() - (viewport()->height() - 1);
        if (below > 0 && r.height() <= viewport()->height())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + below);
    }
}

QModelIndex TGridTreeView::indexAt(const QPoint &pos) const
{
    const QModelIndex idx = QTreeView::indexAt(pos);
    if (!m_grid->isBanded() || !idx.isValid() || m_grid->model()->isGroupRow(idx))
        return idx;
    const QRect row = QTreeView::visualRect(idx);
    // Band cell rectangles are relative to the record's top, so each is shifted to the row before
    // testing. The first cell containing the point wins; otherwise the tree's own index is kept.
    for (const auto &c : m_d->bandCells())
        if (c.rect.translated(0, row.top()).contains(pos))
            return idx.siblingAtColumn(c.column);
    return idx;
}

// Banded records: a cell of any band selects its whole record.
void TGridTreeView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!m_grid->isBanded()) {
        QTreeView::setSelection(rect, command);
        return;
    }
    // Only the rectangle's corners count. The selection runs from the record under the top-left
    // corner to the record under the bottom-right corner.
    const QModelIndex from = indexAt(rect.topLeft()), to = indexAt(rect.bottomRight());
    if (!from.isValid() || !to.isValid()) {
        // A corner outside any row selects nothing; only a command that asks for Clear empties the
        // selection.
        if (command & QItemSelectionModel::Clear)
            selectionModel()->clearSelection();
        return;
    }
    // Column 0 together with the Rows flag selects whole records, whatever band cells the corners
    // hit.
    selectionModel()->select(QItemSelection(from.siblingAtColumn(0), to.siblingAtColumn(0)),
                             command | QItemSelectionModel::Rows);
}

void TGridTreeView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // In banded mode a record's cells do not line up with the tree's column rectangles, so the
    // whole viewport is repainted.
    if (m_grid->isBanded())
        viewport()->update();
}

void TGridTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (m_grid->isBanded())
        viewport()->update();
    // The private part is told after the base class has updated, so it reads the new current
    // index.
    m_d->onCurrentChanged(current, previous);
}

void TGridTreeView::keyboardSearch(const QString &search)
{
    // This replaces QTreeView's own keyboard search, so with incremental search off, typed text
    // moves nothing.
    if (m_grid->incrementalSearchEnabled())
        m_d->handleSearchKey(search);
}

void TGridTreeView::keyPressEvent(QKeyEvent *e)
{
    // Escape, Backspace and Ctrl+Up/Down are only taken over while a search prefix is active;
    // otherwise they keep their tree meaning.
    if (!m_grid->searchText().isEmpty()) {
        if (e->key() == Qt::Key_Escape) {
            m_grid->clearSearch();
            return;
        }
        if (e->key() == Qt::Key_Backspace) {
            QString t = m_grid->searchText();
            t.chop(1);
            // Removing the last character ends the search instead of searching for an empty
            // prefix.
            if (t.isEmpty())
                m_grid->clearSearch();
            else
                m_grid->incrementalSearch(t);
            return;
        }
        if ((e->modifiers() & Qt::ControlModifier) && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up)) {
            // Ctrl+Down searches forward and Ctrl+Up searches backward for the same prefix.
            m_grid->findNext(e->key() == Qt::Key_Down);
            return;
        }
    }
    QTreeView::keyPressEvent(e);
}

void TGridTreeView::mousePressEvent(QMouseEvent *e)
{
    const QModelIndex idx = indexAt(e->position().toPoint());
    const TGridModel *model = m_grid->model();
    if (idx.isValid() && model->isGroupRow(idx) && e->button() == Qt::LeftButton) {
        const QVector<TGridColumnPlace> places = m_d->placesForRow();
        const int left = places.isEmpty() ? 0 : places.first().left;
        // The toggle zone is one indent wide at the group's level. For example, with the first
        // place at 0, level 1 and an indent of 20, clicks at x 20..39 toggle the group.
        const int x0 = left + model->groupLevel(idx) * m_grid->groupIndent();
        const int x = int(e->position().x());
        if (x >= x0 && x < x0 + m_grid->groupIndent()) {
            setCurrentIndex(idx);
            setExpanded(idx, !isExpanded(idx));
            // Returning here keeps the base class from also handling the click as a selection
            // press.
            return;
        }
    }
    QTreeView::mousePressEvent(e);
}

// The requested actions are ignored. A drag always carries the focused record, offers copy or move
// with copy as the default, and QDrag takes ownership of the mime data.
void TGridTreeView::startDrag(Qt::DropActions)
{
    const int record = m_grid->focusedRecordIndex();
    if (record < 0)
        return;
    QMimeData *mime = m_grid->createRecordMime(record);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    emit m_grid->recordDragStarted(record);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

int TGridTreeView::dropTarget(const QDropEvent *e, int *source) const
{
    *source = gridmime::payloadValue(e->mimeData(), gridmime::kRecord, m_grid);
    if (*source < 0)
        return -1;
    // The target is the record under the drop point, taken from the row found by indexAt.
    return m_grid->model()->recordOf(indexAt(e->position().toPoint()));
}

void TGridTreeView::dragEnterEvent(QDragEnterEvent *e)
{
    // Entering accepts any record payload from this grid; the source/target check is left to
    // dragMoveEvent and dropEvent.
    if (gridmime::payloadValue(e->mimeData(), gridmime::kRecord, m_grid) >= 0)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TGridTreeView::dragMoveEvent(QDragMoveEvent *e)
{
    int source = -1;
    const int target = dropTarget(e, &source);
    if (source >= 0 && target >= 0 && m_grid->canDrop(source, target))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TGridTreeView::dropEvent(QDropEvent *e)
{
    int source = -1;
    const int target = dropTarget(e, &source);
    if (source >= 0 && target >= 0 && m_grid->canDrop(source, target)) {
        e->acceptProposedAction();
        // The view only emits the signal; moving or copying the record is up to the receiver.
        emit m_grid->recordDropped(source, target);
    } else {
        e->ignore();
    }
}

void TGridTreeView::updateGeometries()
{
    // The guard stops re-entry: setViewportMargins and the scroll bar policy changes below can
    // call updateGeometries again.
    if (m_inGeometry)
        return;
    m_inGeometry = true;
    QTreeView::updateGeometries();
    // The header height is its size hint clamped between its minimum and maximum height, or 0 when
    // the header is hidden.
    const int headerH = header()->isHidden()
        ? 0 : qMin(header()->maximumHeight(), qMax(header()->minimumHeight(), header()->sizeHint().height()));
    // The top margin holds the header plus the upper margin widget, and the bottom margin holds
    // the lower widget.
    setViewportMargins(0, headerH + m_top, 0, m_bottom);
    settleScrollBars();
    const QRect vg = viewport()->geometry();
    if (!header()->isHidden())
        header()->setGeometry(vg.left(), vg.top() - headerH - m_top, vg.width(), headerH);
    if (m_above)
        m_above->setGeometry(vg.left(), vg.top() - m_top, vg.width(), m_top);
    if (m_below)
        m_below->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), m_bottom);
    // QTreeView sized the scroll range for its own margins; rows are uniform.
    const int contents = m_grid->displayRowCount() * m_grid->rowHeight();
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    // For example, 50 rows of 20 px in a 300 px viewport give a range of 0..700, one step per
    // pixel.
    verticalScrollBar()->setRange(0, qMax(0, contents - page));
    m_inGeometry = false;
}

// Which bars are shown follows from the view's outer size alone, never from the viewport
// of the moment: with bars "as needed", a bar whose appearance changes the fit (columns
// refitted to the narrower rows, margins laid out again) could be shown and hidden for ever.
void TGridTreeView::settleScrollBars()
{
    const int vExtent = verticalScrollBar()->sizeHint().width();
    const int hExtent = horizontalScrollBar()->sizeHint().height();
    QSize room = maximumViewportSize();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        room.rwidth() += vExtent;
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        room.rheight() += hExtent;
    const int contentsHeight = m_grid->displayRowCount() * m_grid->rowHeight();
    const bool mayScrollSideways = !m_grid->columnAutoWidth() && !m_grid->isBanded();
    const int contentsWidth = mayScrollSideways ? header()->length() : 0;
    bool needV = false, needH = false;
    // Each bar only takes room from the other, so two rounds reach the fixed point.
    for (int round = 0; round < 2; ++round) {
        needV = contentsHeight > room.height() - (needH ? hExtent : 0);
        needH = mayScrollSideways && contentsWidth > room.width() - (needV ? vExtent : 0);
    }
    const auto policy = [](bool on) { return on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
    if (verticalScrollBarPolicy() != policy(needV))
        setVerticalScrollBarPolicy(policy(needV));
    if (horizontalScrollBarPolicy() != policy(needH))
        setHorizontalScrollBarPolicy(policy(needH));
}

void TGridTreeView::resizeEvent(QResizeEvent *e)
{
    QTreeView::resizeEvent(e);
    // The columns are refitted to the new width after the base class has resized the viewport.
    m_d->fitColumns();
}

void TGridTreeView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves the footer and group box, so vertical scrolls skip the
    // update.
    if (dx)
        m_d->updateFooterAndBox();
}
