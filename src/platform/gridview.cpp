#include "platform/gridview.h"
#include "platform/prompt.h"
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QStyleOptionHeader>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char *const kRecordMime = "application/x-m4grid-record";
const char *const kColumnMime = "application/x-m4grid-column";
const char *const kGroupMime = "application/x-m4grid-groupcolumn";

QByteArray mimePayload(const void *grid, int value)
{
    return QByteArray::number(quintptr(grid)) + ':' + QByteArray::number(value);
}

// The value of a payload made by this grid, or -1.
int payloadValue(const QMimeData *mime, const char *format, const void *grid)
{
    if (!mime || !mime->hasFormat(QLatin1String(format)))
        return -1;
    const QList<QByteArray> parts = mime->data(QLatin1String(format)).split(':');
    if (parts.size() != 2 || parts[0] != QByteArray::number(quintptr(grid)))
        return -1;
    bool ok = false;
    const int v = parts[1].toInt(&ok);
    return ok ? v : -1;
}

int scaled(int v, double s) { return qRound(v * s); }

// Sort mark of a column header: a small triangle, up for ascending, down for descending.
void drawSortMark(QPainter *p, const QRect &rect, int lineHeight, Qt::SortOrder order, const QColor &color)
{
    const int cx = rect.right() - 9, cy = rect.top() + qMin(rect.height(), lineHeight) / 2;
    QPolygon tri;
    if (order == Qt::AscendingOrder)
        tri << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
    else
        tri << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    p->drawPolygon(tri);
    p->restore();
}
} // namespace

// ======================================================================= internal widgets

class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TGridView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(40, m_grid->rowHeight());
    }
private:
    TGridView *m_grid;
};

class TGridTreeView : public QTreeView {
public:
    explicit TGridTreeView(TGridView *grid) : QTreeView(grid), m_grid(grid) {}

    void setExtraMargins(int top, int bottom) { m_top = top; m_bottom = bottom; updateGeometries(); }

protected:
    void drawRow(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TGridModel *model = m_grid->model();
        const bool selected = selectionModel() && selectionModel()->isSelected(index);
        const QRect rowRect(0, option.rect.top(), viewport()->width(), option.rect.height());
        const QVector<TGridColumnPlace> places = m_grid->placesForRow();
        if (model->isGroupRow(index)) {
            m_grid->paintGroupRow(p, rowRect, index, selected, places, false);
        } else {
            const bool focus = hasFocus() || viewport()->hasFocus();
            m_grid->paintRecordRow(p, rowRect, index, selected, focus, places, model->groupCount(), false);
        }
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

    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}

public:
    // Banded records: every cell has its own place inside the record's row.
    QRect visualRect(const QModelIndex &index) const override
    {
        if (!m_grid->isBanded() || !index.isValid() || m_grid->model()->isGroupRow(index))
            return QTreeView::visualRect(index);
        const QRect row = QTreeView::visualRect(index.siblingAtColumn(treePosition()));
        if (!row.isValid())
            return row;
        return m_grid->cellRect(QRect(0, row.top(), viewport()->width(), row.height()), index.column(), 0);
    }

    QModelIndex indexAt(const QPoint &pos) const override
    {
        const QModelIndex idx = QTreeView::indexAt(pos);
        if (!m_grid->isBanded() || !idx.isValid() || m_grid->model()->isGroupRow(idx))
            return idx;
        const QRect row = QTreeView::visualRect(idx);
        for (const auto &c : m_grid->m_bandCells)
            if (c.rect.translated(0, row.top()).contains(pos))
                return idx.siblingAtColumn(c.column);
        return idx;
    }

protected:
    // Banded records: a cell of any band selects its whole record.
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override
    {
        if (!m_grid->isBanded()) {
            QTreeView::setSelection(rect, command);
            return;
        }
        const QModelIndex from = indexAt(rect.topLeft()), to = indexAt(rect.bottomRight());
        if (!from.isValid() || !to.isValid()) {
            if (command & QItemSelectionModel::Clear)
                selectionModel()->clearSelection();
            return;
        }
        selectionModel()->select(QItemSelection(from.siblingAtColumn(0), to.siblingAtColumn(0)),
                                 command | QItemSelectionModel::Rows);
    }

    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override
    {
        QTreeView::selectionChanged(selected, deselected);
        if (m_grid->isBanded())
            viewport()->update();
    }

    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        QTreeView::currentChanged(current, previous);
        if (m_grid->isBanded())
            viewport()->update();
        m_grid->onCurrentChanged(current, previous);
    }

    void keyboardSearch(const QString &search) override
    {
        if (m_grid->incrementalSearchEnabled())
            m_grid->handleSearchKey(search);
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        if (!m_grid->searchText().isEmpty()) {
            if (e->key() == Qt::Key_Escape) {
                m_grid->clearSearch();
                return;
            }
            if (e->key() == Qt::Key_Backspace) {
                QString t = m_grid->searchText();
                t.chop(1);
                if (t.isEmpty())
                    m_grid->clearSearch();
                else
                    m_grid->incrementalSearch(t);
                return;
            }
            if ((e->modifiers() & Qt::ControlModifier) && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up)) {
                m_grid->findNext(e->key() == Qt::Key_Down);
                return;
            }
        }
        QTreeView::keyPressEvent(e);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        const QModelIndex idx = indexAt(e->position().toPoint());
        const TGridModel *model = m_grid->model();
        if (idx.isValid() && model->isGroupRow(idx) && e->button() == Qt::LeftButton) {
            const QVector<TGridColumnPlace> places = m_grid->placesForRow();
            const int left = places.isEmpty() ? 0 : places.first().left;
            const int x0 = left + model->groupLevel(idx) * m_grid->groupIndent();
            const int x = int(e->position().x());
            if (x >= x0 && x < x0 + m_grid->groupIndent()) {
                setCurrentIndex(idx);
                setExpanded(idx, !isExpanded(idx));
                return;
            }
        }
        QTreeView::mousePressEvent(e);
    }

    void startDrag(Qt::DropActions) override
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

    int dropTarget(const QDropEvent *e, int *source) const
    {
        *source = payloadValue(e->mimeData(), kRecordMime, m_grid);
        if (*source < 0)
            return -1;
        return m_grid->model()->recordOf(indexAt(e->position().toPoint()));
    }

    void dragEnterEvent(QDragEnterEvent *e) override
    {
        if (payloadValue(e->mimeData(), kRecordMime, m_grid) >= 0)
            e->acceptProposedAction();
        else
            e->ignore();
    }

    void dragMoveEvent(QDragMoveEvent *e) override
    {
        int source = -1;
        const int target = dropTarget(e, &source);
        if (source >= 0 && target >= 0 && m_grid->canDrop(source, target))
            e->acceptProposedAction();
        else
            e->ignore();
    }

    void dropEvent(QDropEvent *e) override
    {
        int source = -1;
        const int target = dropTarget(e, &source);
        if (source >= 0 && target >= 0 && m_grid->canDrop(source, target)) {
            e->acceptProposedAction();
            emit m_grid->recordDropped(source, target);
        } else {
            e->ignore();
        }
    }

    void updateGeometries() override;

    void resizeEvent(QResizeEvent *e) override
    {
        QTreeView::resizeEvent(e);
        m_grid->fitColumns();
    }

    void scrollContentsBy(int dx, int dy) override
    {
        QTreeView::scrollContentsBy(dx, dy);
        if (dx)
            m_grid->updateFooterAndBox();
    }

private:
    TGridView *m_grid;
    int m_top = 0, m_bottom = 0;
    bool m_inGeometry = false;
};

class TGridHeader : public QHeaderView {
public:
    TGridHeader(TGridView *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
    {
        setAcceptDrops(true);
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        p->save();
        QHeaderView::paintSection(p, rect, logical);
        p->restore();
        bool sorted = false;
        const Qt::SortOrder o = m_grid->model()->sortOrderOf(logical, &sorted);
        if (sorted)
            drawSortMark(p, rect, rect.height(), o, palette().buttonText().color());
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        m_pressPos = e->position().toPoint();
        m_pressSection = e->button() == Qt::LeftButton ? logicalIndexAt(m_pressPos) : -1;
        QHeaderView::mousePressEvent(e);
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPoint pos = e->position().toPoint();
        if ((e->buttons() & Qt::LeftButton) && m_pressSection >= 0 && m_grid->groupByBoxVisible()
            && m_grid->model()->column(m_pressSection).groupable
            && pos.y() < -QApplication::startDragDistance()) {
            const int column = m_pressSection;
            m_pressSection = -1;
            // Finish the header's own press where it started.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_pressPos), e->globalPosition(),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QHeaderView::mouseReleaseEvent(&release);
            QMimeData *mime = m_grid->createColumnMime(column);
            auto *drag = new QDrag(this);
            drag->setMimeData(mime);
            QPixmap pm(sectionSize(column), height());
            pm.fill(palette().button().color());
            QPainter p(&pm);
            p.setPen(palette().buttonText().color());
            p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
            p.drawText(pm.rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       m_grid->model()->column(column).caption);
            p.end();
            drag->setPixmap(pm);
            drag->exec(Qt::MoveAction);
            return;
        }
        QHeaderView::mouseMoveEvent(e);
    }

    void acceptGroupChip(QDragMoveEvent *e)
    {
        if (payloadValue(e->mimeData(), kGroupMime, m_grid) >= 0)
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragEnterEvent(QDragEnterEvent *e) override { acceptGroupChip(e); }
    void dragMoveEvent(QDragMoveEvent *e) override { acceptGroupChip(e); }
    void dropEvent(QDropEvent *e) override
    {
        const int column = payloadValue(e->mimeData(), kGroupMime, m_grid);
        if (column >= 0) {
            e->acceptProposedAction();
            m_grid->ungroup(column);
        }
    }

private:
    TGridView *m_grid;
    QPoint m_pressPos;
    int m_pressSection = -1;
};

// The area above the header where the grouped columns are listed.
class TGridGroupBox : public QWidget {
public:
    explicit TGridGroupBox(TGridView *grid) : QWidget(grid), m_grid(grid)
    {
        setAcceptDrops(true);
        setObjectName(QStringLiteral("groupByBox"));
        setAccessibleName(tr("Group by box"));
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }

    QSize sizeHint() const override { return QSize(200, m_grid->lineHeight() + 16); }

    QRect chipRect(int i) const
    {
        const QFontMetrics fm(font());
        int x = 8;
        const QList<int> cols = m_grid->model()->groupColumns();
        for (int k = 0; k < cols.size(); ++k) {
            const int w = fm.horizontalAdvance(m_grid->model()->column(cols[k]).caption) + 28;
            if (k == i)
                return QRect(x, 8, w, height() - 16);
            x += w + 14;
        }
        return QRect(x, 8, 0, height() - 16);
    }

    int levelAt(int x) const
    {
        const int n = m_grid->model()->groupCount();
        for (int i = 0; i < n; ++i)
            if (x < chipRect(i).center().x())
                return i;
        return n;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const QList<int> cols = m_grid->model()->groupColumns();
        if (cols.isEmpty()) {
            p.setPen(QColor(230, 230, 230));
            p.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       tr("Drag a column header here to group by that column"));
            return;
        }
        for (int i = 0; i < cols.size(); ++i) {
            const QRect r = chipRect(i);
            if (i > 0) {
                const QRect prev = chipRect(i - 1);
                p.setPen(QColor(40, 40, 40));
                p.drawLine(prev.right(), r.center().y(), r.left(), r.center().y());
            }
            p.fillRect(r, palette().button());
            p.setPen(palette().buttonText().color());
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.drawText(r.adjusted(6, 0, -18, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       m_grid->model()->column(cols[i]).caption);
            // Sort direction of the group.
            const bool desc = m_grid->model()->groupOrder(cols[i]) == Qt::DescendingOrder;
            const int cx = r.right() - 10, cy = r.center().y();
            QPolygon tri;
            if (desc)
                tri << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
            else
                tri << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
            p.setBrush(palette().buttonText());
            p.drawPolygon(tri);
            p.setBrush(Qt::NoBrush);
        }
    }

    int chipAt(const QPoint &pos) const
    {
        for (int i = 0; i < m_grid->model()->groupCount(); ++i)
            if (chipRect(i).contains(pos))
                return i;
        return -1;
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        m_pressPos = e->position().toPoint();
        m_pressChip = e->button() == Qt::LeftButton ? chipAt(m_pressPos) : -1;
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (m_pressChip < 0 || (e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        const int column = m_grid->model()->groupColumns().value(m_pressChip, -1);
        m_pressChip = -1;
        if (column < 0)
            return;
        auto *mime = new QMimeData;
        mime->setData(QLatin1String(kGroupMime), mimePayload(m_grid, column));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_pressChip >= 0 && chipAt(e->position().toPoint()) == m_pressChip) {
            const int column = m_grid->model()->groupColumns().value(m_pressChip);
            const Qt::SortOrder o = m_grid->model()->groupOrder(column);
            m_grid->model()->setGroupOrder(column, o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
            update();
        }
        m_pressChip = -1;
    }

    void contextMenuEvent(QContextMenuEvent *e) override
    {
        const int chip = chipAt(e->pos());
        if (chip < 0)
            return;
        const int column = m_grid->model()->groupColumns().value(chip);
        QMenu menu(this);
        QAction *remove = menu.addAction(tr("Remove from grouping"));
        if (menu.exec(e->globalPos()) == remove)
            m_grid->ungroup(column);
    }

    void acceptColumn(QDragMoveEvent *e)
    {
        if (payloadValue(e->mimeData(), kColumnMime, m_grid) >= 0 || payloadValue(e->mimeData(), kGroupMime, m_grid) >= 0)
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragEnterEvent(QDragEnterEvent *e) override { acceptColumn(e); }
    void dragMoveEvent(QDragMoveEvent *e) override { acceptColumn(e); }

    void dropEvent(QDropEvent *e) override
    {
        int column = payloadValue(e->mimeData(), kColumnMime, m_grid);
        if (column < 0)
            column = payloadValue(e->mimeData(), kGroupMime, m_grid);
        if (column < 0)
            return;
        e->acceptProposedAction();
        m_grid->groupBy(column, levelAt(int(e->position().x())));
    }

private:
    TGridView *m_grid;
    QPoint m_pressPos;
    int m_pressChip = -1;
};

class TGridFooter : public QWidget {
public:
    explicit TGridFooter(TGridView *grid, QWidget *parent) : QWidget(parent), m_grid(grid) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().mid().color());
        p.drawLine(0, 0, width(), 0);
        const TGridModel *model = m_grid->model();
        QVector<QPair<int, QRect>> cells;
        if (m_grid->isBanded()) {
            for (const auto &c : m_grid->m_bandCells)
                cells.append({c.column, QRect(c.rect.left(), 3, c.rect.width(), height() - 6)});
        } else {
            for (const TGridColumnPlace &pl : m_grid->visibleColumnPlaces())
                cells.append({pl.column, QRect(pl.left, 3, pl.right - pl.left, height() - 6)});
        }
        for (const auto &cell : cells) {
            const QString text = model->footerTextForColumn(cell.first);
            if (text.isEmpty())
                continue;
            const QRect r = cell.second.adjusted(1, 0, -2, 0);
            p.setPen(palette().mid().color());
            p.setBrush(palette().base());
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().text().color());
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight,
                       QFontMetrics(font()).elidedText(text, Qt::ElideRight, r.width() - 6));
        }
    }

private:
    TGridView *m_grid;
};

// Column headers of the banded layout: each band row gets one line of headers.
class TGridBandHeader : public QWidget {
public:
    explicit TGridBandHeader(TGridView *grid, QWidget *parent) : QWidget(parent), m_grid(grid) {}

    struct Cell { int column; QRect rect; };
    QVector<Cell> cells() const
    {
        QVector<Cell> out;
        const int lh = m_grid->lineHeight();
        int maxRows = 1;
        QHash<int, int> rowsOfBand;
        for (const auto &c : m_grid->m_bandCells) {
            const TGridColumn &col = m_grid->model()->column(c.column);
            rowsOfBand[col.band] = qMax(rowsOfBand.value(col.band), col.bandRow + 1);
        }
        for (int v : rowsOfBand)
            maxRows = qMax(maxRows, v);
        // Rows of a band in order: their index among the band's distinct rows.
        QHash<int, QList<int>> bandRows;
        for (const auto &c : m_grid->m_bandCells) {
            const TGridColumn &col = m_grid->model()->column(c.column);
            if (!bandRows[col.band].contains(col.bandRow))
                bandRows[col.band].append(col.bandRow);
        }
        for (auto it = bandRows.begin(); it != bandRows.end(); ++it)
            std::sort(it->begin(), it->end());
        for (const auto &c : m_grid->m_bandCells) {
            const TGridColumn &col = m_grid->model()->column(c.column);
            const QList<int> &rows = bandRows[col.band];
            const int i = int(rows.indexOf(col.bandRow));
            const int top = i * lh;
            const int bottom = (i == rows.size() - 1) ? maxRows * lh : top + lh;
            out.append({c.column, QRect(c.rect.left(), top, c.rect.width(), bottom - top)});
        }
        return out;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        for (const Cell &c : cells()) {
            QStyleOptionHeader opt;
            opt.initFrom(this);
            opt.rect = c.rect;
            style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
            bool sorted = false;
            const Qt::SortOrder o = m_grid->model()->sortOrderOf(c.column, &sorted);
            QRect text = c.rect.adjusted(4, 0, -4, 0);
            if (sorted) {
                drawSortMark(&p, c.rect, m_grid->lineHeight(), o, palette().buttonText().color());
                text.setRight(c.rect.right() - 17);
            }
            p.setPen(palette().buttonText().color());
            const QString caption = m_grid->model()->column(c.column).caption;
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));
        }
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        for (const Cell &c : cells()) {
            if (!c.rect.contains(e->position().toPoint()))
                continue;
            TGridModel *model = m_grid->model();
            if (!model->column(c.column).sortable)
                return;
            bool sorted = false;
            const Qt::SortOrder o = model->sortOrderOf(c.column, &sorted);
            model->sort(c.column, sorted && o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
            update();
            return;
        }
    }

    void contextMenuEvent(QContextMenuEvent *e) override
    {
        int column = -1;
        for (const Cell &c : cells())
            if (c.rect.contains(e->pos())) {
                column = c.column;
                break;
            }
        m_grid->showColumnMenu(column, e->globalPos());
    }

private:
    TGridView *m_grid;
};

void TGridTreeView::updateGeometries()
{
    if (m_inGeometry)
        return;
    m_inGeometry = true;
    QTreeView::updateGeometries();
    const int headerH = header()->isHidden()
        ? 0 : qMin(header()->maximumHeight(), qMax(header()->minimumHeight(), header()->sizeHint().height()));
    setViewportMargins(0, headerH + m_top, 0, m_bottom);
    const QRect vg = viewport()->geometry();
    if (!header()->isHidden())
        header()->setGeometry(vg.left(), vg.top() - headerH - m_top, vg.width(), headerH);
    m_grid->m_bandHeader->setGeometry(vg.left(), vg.top() - m_top, vg.width(), m_top);
    m_grid->m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), m_bottom);
    // QTreeView sized the scroll range for its own margins; rows are uniform.
    const int contents = m_grid->displayRowCount() * m_grid->rowHeight();
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setRange(0, qMax(0, contents - page));
    m_inGeometry = false;
}


// ======================================================================= TGridView

TGridView::TGridView(QWidget *parent) : QWidget(parent)
{
    m_model = new TGridModel(this);
    m_groupBox = new TGridGroupBox(this);
    m_groupBox->hide();
    m_tree = new TGridTreeView(this);
    m_header = new TGridHeader(this, m_tree);
    m_tree->setHeader(m_header);
    m_footer = new TGridFooter(this, m_tree);
    m_footer->setAccessibleName(tr("Summary"));
    m_footer->hide();
    m_bandHeader = new TGridBandHeader(this, m_tree);
    m_bandHeader->setObjectName(QStringLiteral("bandHeader"));
    m_bandHeader->hide();
    m_tree->setItemDelegate(new TGridDelegate(this));
    m_tree->setUniformRowHeights(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(groupIndent());
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setExpandsOnDoubleClick(true);
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setModel(m_model);
    m_header->setSectionsMovable(true);
    m_header->setSectionsClickable(true);
    m_header->setSortIndicatorShown(false);
    m_header->setStretchLastSection(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    m_header->setMinimumSectionSize(16);

    m_filterBar = new QWidget(this);
    auto *fl = new QHBoxLayout(m_filterBar);
    fl->setContentsMargins(4, 2, 4, 2);
    auto *clear = new QToolButton(m_filterBar);
    clear->setText(QStringLiteral("×"));
    clear->setAccessibleName(tr("Clear filter"));
    clear->setAutoRaise(true);
    m_filterLabel = new QLabel(m_filterBar);
    fl->addWidget(clear);
    fl->addWidget(m_filterLabel, 1);
    m_filterBar->hide();
    connect(clear, &QToolButton::clicked, this, [this] { clearFilter(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_groupBox);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_filterBar);
    setFocusProxy(m_tree);

    connect(m_model, &TGridModel::updateStarted, this, [this] {
        saveState();
        m_tree->setUpdatesEnabled(false);
    });
    connect(m_model, &TGridModel::updateFinished, this, [this] {
        m_stateSaved = false;
        m_tree->setUpdatesEnabled(true);
        updateFooterAndBox();
    });
    connect(m_model, &TGridModel::rebuilt, this, [this](bool reloaded) {
        restoreState(reloaded);
        emit filterChanged(m_model->visibleRecordCount());
    });
    connect(m_model, &TGridModel::columnsChanged, this, [this] { syncHeader(); });
    connect(m_model, &TGridModel::groupingChanged, this, [this] {
        syncHeader();
        m_groupBox->update();
    });
    connect(m_model, &TGridModel::sortingChanged, this, [this] {
        m_header->viewport()->update();
        m_bandHeader->update();
        m_groupBox->update();
    });
    connect(m_model, &TGridModel::summariesChanged, this, &TGridView::updateFooterAndBox);
    connect(m_model, &TGridModel::filterChanged, this, [this] {
        const bool on = m_model->isFiltered();
        m_filterBar->setVisible(on && !m_model->filterText().isEmpty());
        m_filterLabel->setText(tr("Filter: %1").arg(m_model->filterText()));
    });
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (!m_model->column(section).sortable)
            return;
        bool sorted = false;
        const Qt::SortOrder o = m_model->sortOrderOf(section, &sorted);
        m_model->sort(section, sorted && o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int oldSize, int newSize) {
        if (m_fitting || isBanded())
            return;
        m_fitting = true;
        if (m_autoWidth) {
            // The neighbour to the right gives or takes the difference.
            const QList<int> vis = visibleColumns();
            const int i = int(vis.indexOf(logical));
            for (int k = i + 1; k >= 1 && k < vis.size(); ++k) {
                if (m_model->column(vis[k]).fixedWidth)
                    continue;
                const int next = vis[k];
                const int size = qMax(16, m_header->sectionSize(next) - (newSize - oldSize));
                m_header->resizeSection(next, size);
                break;
            }
        }
        for (int c : visibleColumns())
            m_model->setColumnWidth(c, m_header->sectionSize(c));
        m_fitting = false;
        updateFooterAndBox();
    });
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        syncHeader();
    });
    connect(m_tree, &QAbstractItemView::doubleClicked, this, &TGridView::onDoubleClicked);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &TGridView::showContextMenu);
    connect(m_header, &QWidget::customContextMenuRequested, this, &TGridView::showHeaderMenu);
    m_tree->viewport()->installEventFilter(this);
}

TGridView::~TGridView()
{
    // The tree calls back into the grid while it is torn down: remove it while the grid is whole.
    TGridTreeView *tree = m_tree;
    m_tree = nullptr;
    disconnect(tree, nullptr, this, nullptr);
    disconnect(tree->header(), nullptr, this, nullptr);
    tree->viewport()->removeEventFilter(this);
    delete tree;
}

QTreeView *TGridView::treeView() const { return m_tree; }
QWidget *TGridView::viewport() const { return m_tree->viewport(); }

int TGridView::addColumn(const TGridColumn &column)
{
    return m_model->addColumn(column);
}

void TGridView::setColumnVisible(int column, bool visible)
{
    m_model->setColumnVisible(column, visible);
}

bool TGridView::isColumnVisible(int column) const
{
    return column >= 0 && column < m_model->columnTotal() && m_model->column(column).visible;
}

QList<int> TGridView::visibleColumns() const
{
    QList<int> out;
    if (isBanded()) {
        for (const auto &c : m_bandCells)
            out.append(c.column);
        return out;
    }
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (logical >= 0 && logical < m_model->columnTotal() && m_model->column(logical).visible)
            out.append(logical);
    }
    return out;
}

QVector<TGridColumnPlace> TGridView::visibleColumnPlaces() const
{
    QVector<TGridColumnPlace> out;
    if (isBanded()) {
        for (const auto &c : m_bandCells)
            out.append({c.column, c.rect.left(), c.rect.right() + 1});
        return out;
    }
    for (int c : visibleColumns()) {
        const int x = m_header->sectionViewportPosition(c);
        out.append({c, x, x + m_header->sectionSize(c)});
    }
    return out;
}

QVector<TGridColumnPlace> TGridView::placesForRow() const
{
    if (isBanded() && !m_bandLeft.isEmpty())
        return {{-1, 0, m_bandLeft.last() + m_bandWidth.last()}};
    return visibleColumnPlaces();
}

int TGridView::lineHeight() const
{
    return QFontMetrics(font()).height() + 5;
}

int TGridView::rowHeight() const
{
    return lineHeight() * (isBanded() ? m_recordLines : 1);
}

void TGridView::setBands(const QList<TGridBand> &bands)
{
    m_bands = bands;
    m_header->setVisible(!isBanded() && m_headerVisible);
    m_bandHeader->setVisible(isBanded() && m_headerVisible);
    syncHeader();
    m_tree->doItemsLayout();
}

void TGridView::setColumnAutoWidth(bool on)
{
    m_autoWidth = on;
    m_tree->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    fitColumns();
}

void TGridView::setGroupByBoxVisible(bool on)
{
    m_groupBox->setVisible(on);
}

bool TGridView::groupByBoxVisible() const
{
    return !m_groupBox->isHidden();
}

void TGridView::setFooterVisible(bool on)
{
    m_footerVisible = on;
    m_footer->setVisible(on);
    syncHeader();
}

void TGridView::setHeaderVisible(bool on)
{
    m_headerVisible = on;
    m_header->setVisible(!isBanded() && on);
    m_bandHeader->setVisible(isBanded() && on);
    syncHeader();
}

void TGridView::syncHeader()
{
    const int n = m_model->columnTotal();
    int firstVisible = -1;
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (logical >= 0 && logical < n && m_model->column(logical).visible) {
            firstVisible = logical;
            break;
        }
    }
    for (int c = 0; c < n; ++c) {
        const bool hidden = isBanded() ? c != firstVisible : !m_model->column(c).visible;
        if (m_header->isSectionHidden(c) != hidden)
            m_header->setSectionHidden(c, hidden);
    }
    if (firstVisible >= 0) {
        m_tree->setTreePosition(firstVisible);
        m_model->setTreeColumn(firstVisible);
    }
    relayoutBands();
    int top = 0;
    if (isBanded() && m_headerVisible)
        for (const auto &c : m_bandHeader->cells())
            top = qMax(top, c.rect.bottom() + 1);
    m_tree->setExtraMargins(top, m_footerVisible ? lineHeight() + 6 : 0);
    fitColumns();
    updateFooterAndBox();
    emit layoutChanged();
}

void TGridView::relayoutBands()
{
    m_bandCells.clear();
    m_bandLeft.clear();
    m_bandWidth.clear();
    if (!isBanded())
        return;
    const int width = qMax(1, m_tree->viewport()->width());
    int fixedSum = 0, flexSum = 0;
    for (const TGridBand &b : m_bands)
        (b.fixed ? fixedSum : flexSum) += b.width;
    int x = 0;
    const int avail = qMax(0, width - fixedSum);
    int flexLeft = avail;
    int flexCount = 0;
    for (const TGridBand &b : m_bands)
        if (!b.fixed)
            ++flexCount;
    for (int i = 0; i < m_bands.size(); ++i) {
        const TGridBand &b = m_bands[i];
        int w = b.width;
        if (m_autoWidth && !b.fixed && flexSum > 0) {
            --flexCount;
            w = flexCount == 0 ? flexLeft : int(qint64(b.width) * avail / flexSum);
            flexLeft -= w;
        }
        m_bandLeft.append(x);
        m_bandWidth.append(w);
        x += w;
    }
    const int lh = lineHeight();
    // Rows of every band and their heights in lines.
    QVector<QMap<int, QList<int>>> rows(m_bands.size());
    for (int c = 0; c < m_model->columnTotal(); ++c) {
        const TGridColumn &col = m_model->column(c);
        if (!col.visible || col.band < 0 || col.band >= m_bands.size())
            continue;
        rows[col.band][col.bandRow].append(c);
    }
    m_recordLines = 1;
    QVector<QList<int>> rowLines(m_bands.size());
    for (int b = 0; b < m_bands.size(); ++b) {
        int lines = 0;
        for (auto it = rows[b].cbegin(); it != rows[b].cend(); ++it) {
            int l = 1;
            for (int c : it.value())
                l = qMax(l, m_model->column(c).lineCount);
            rowLines[b].append(l);
            lines += l;
        }
        m_recordLines = qMax(m_recordLines, lines);
    }
    for (int b = 0; b < m_bands.size(); ++b) {
        int y = 0, r = 0;
        const int nRows = int(rows[b].size());
        for (auto it = rows[b].cbegin(); it != rows[b].cend(); ++it, ++r) {
            const int h = (r == nRows - 1) ? m_recordLines * lh - y : rowLines[b][r] * lh;
            int weightSum = 0;
            for (int c : it.value())
                weightSum += qMax(1, m_model->column(c).width);
            int cx = m_bandLeft[b];
            int left = m_bandWidth[b];
            for (int k = 0; k < it.value().size(); ++k) {
                const int c = it.value()[k];
                const int w = (k == it.value().size() - 1) ? left
                              : int(qint64(m_bandWidth[b]) * qMax(1, m_model->column(c).width) / qMax(1, weightSum));
                m_bandCells.append({c, QRect(cx, y, w, h)});
                cx += w;
                left -= w;
            }
            y += h;
        }
    }
}

void TGridView::fitColumns()
{
    if (m_fitting)
        return;
    m_fitting = true;
    if (isBanded()) {
        relayoutBands();
        const int anchor = m_tree->treePosition();
        if (anchor >= 0 && anchor < m_model->columnTotal())
            m_header->resizeSection(anchor, qMax(16, m_tree->viewport()->width()));
        m_bandHeader->update();
    } else {
        const QList<int> vis = visibleColumns();
        if (m_autoWidth && !vis.isEmpty()) {
            const int width = m_tree->viewport()->width();
            int fixedSum = 0, weightSum = 0;
            for (int c : vis) {
                const TGridColumn &col = m_model->column(c);
                (col.fixedWidth ? fixedSum : weightSum) += qMax(1, col.width);
            }
            int left = qMax(0, width - fixedSum);
            int flexCount = 0;
            for (int c : vis)
                if (!m_model->column(c).fixedWidth)
                    ++flexCount;
            const int avail = left;
            for (int c : vis) {
                const TGridColumn &col = m_model->column(c);
                int w = col.width;
                if (!col.fixedWidth) {
                    --flexCount;
                    w = flexCount == 0 ? left : int(qint64(qMax(1, col.width)) * avail / qMax(1, weightSum));
                    left -= w;
                }
                m_header->resizeSection(c, qMax(16, w));
            }
        } else {
            for (int c : vis)
                m_header->resizeSection(c, m_model->column(c).width);
        }
    }
    m_fitting = false;
    updateFooterAndBox();
}

void TGridView::updateFooterAndBox()
{
    if (m_footerVisible) {
        QStringList texts;
        for (int c : visibleColumns()) {
            const QString t = m_model->footerTextForColumn(c);
            if (!t.isEmpty())
                texts << m_model->column(c).caption + QStringLiteral(": ") + t;
        }
        m_footer->setAccessibleDescription(texts.join(QStringLiteral("; ")));
    }
    m_footer->update();
    m_bandHeader->update();
    m_groupBox->update();
}

QRect TGridView::cellRect(const QRect &rowRect, int column, int level) const
{
    if (isBanded()) {
        for (const auto &c : m_bandCells)
            if (c.column == column)
                return c.rect.translated(rowRect.left(), rowRect.top());
        return QRect();
    }
    const QVector<TGridColumnPlace> places = visibleColumnPlaces();
    for (int i = 0; i < places.size(); ++i) {
        if (places[i].column != column)
            continue;
        int left = places[i].left;
        if (i == 0)
            left += level * groupIndent();
        return QRect(left, rowRect.top(), places[i].right - left, rowRect.height());
    }
    return QRect();
}

// ---------------------------------------------------------------- painting

void TGridView::paintRecordRow(QPainter *p, const QRect &rowRect, const QModelIndex &index, bool selected,
                               bool hasFocus, const QVector<TGridColumnPlace> &places, int level, bool printing,
                               double scale) const
{
    const int record = m_model->recordOf(index);
    if (record < 0)
        return;
    QColor background = printing ? QColor(Qt::white) : palette().base().color();
    QColor textColor = printing ? QColor(Qt::black) : palette().text().color();
    if (selected && !printing) {
        background = hasFocus ? palette().highlight().color() : QColor(0xD8, 0xD8, 0xD8);
        textColor = hasFocus ? palette().highlightedText().color() : palette().text().color();
    }
    const QColor lineColor(0xD0, 0xD0, 0xD0);
    auto drawCell = [&](int column, const QRect &rect) {
        const TGridColumn &col = m_model->column(column);
        TGridCellDraw e;
        e.painter = p;
        e.rect = rect;
        e.record = record;
        e.column = column;
        e.text = (col.type == TGridType::Boolean && col.lookup.isEmpty()) ? QString() : m_model->displayText(record, column);
        e.background = background;
        e.textColor = textColor;
        e.font = printing ? p->font() : font();
        e.font.setBold(col.bold);
        e.alignment = Qt::Alignment(m_model->data(m_model->index(index.row(), column, index.parent()),
                                                  Qt::TextAlignmentRole).toInt());
        e.selected = selected;
        e.printing = printing;
        p->save();
        emit const_cast<TGridView *>(this)->customDrawCell(&e);
        if (!e.handled)
            paintCell(e);
        p->restore();
        if (m_gridLines || printing) {
            p->setPen(printing ? QColor(0xA0, 0xA0, 0xA0) : lineColor);
            p->drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
            p->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        }
    };
    if (isBanded() && !printing) {
        if (!places.isEmpty())
            p->fillRect(QRect(rowRect.left(), rowRect.top(), rowRect.width(), rowRect.height()), background);
        for (const auto &c : m_bandCells)
            drawCell(c.column, c.rect.translated(rowRect.left(), rowRect.top()));
        return;
    }
    for (int i = 0; i < places.size(); ++i) {
        QRect r(places[i].left, rowRect.top(), places[i].right - places[i].left, rowRect.height());
        if (i == 0 && level > 0) {
            const int indent = scaled(groupIndent() * level, scale);
            p->fillRect(QRect(r.left(), r.top(), indent, r.height()), printing ? QColor(Qt::white) : palette().base().color());
            r.setLeft(r.left() + indent);
        }
        if (r.width() > 0)
            drawCell(places[i].column, r);
    }
    if (!places.isEmpty() && places.last().right < rowRect.right() && !printing)
        p->fillRect(QRect(places.last().right, rowRect.top(), rowRect.right() - places.last().right + 1,
                          rowRect.height()), palette().base());
}

void TGridView::paintCell(TGridCellDraw &e) const
{
    QPainter *p = e.painter;
    const TGridColumn &col = m_model->column(e.column);
    p->fillRect(e.rect, e.background);
    const double s = e.printing ? double(p->device()->logicalDpiX()) / 96.0 : 1.0;
    const QRect inner = e.rect.adjusted(scaled(3, s), scaled(1, s), -scaled(3, s), -scaled(1, s));
    p->setFont(e.font);
    p->setPen(e.textColor);
    if (col.type == TGridType::Picture) {
        const QPixmap pm = m_model->picture(e.record, e.column);
        if (!pm.isNull())
            p->drawPixmap(e.rect.adjusted(1, 1, -1, -1), pm);
        return;
    }
    if (col.type == TGridType::Boolean && col.lookup.isEmpty()) {
        const int size = qMin(scaled(13, s), inner.height());
        QRect box(0, 0, size, size);
        box.moveCenter(e.rect.center());
        p->setPen(e.printing ? QColor(Qt::black) : QColor(0x70, 0x70, 0x70));
        p->setBrush(Qt::white);
        p->drawRect(box.adjusted(0, 0, -1, -1));
        if (m_model->value(e.record, e.column).toBool()) {
            QPen pen(Qt::black, qMax(1.0, 2.0 * s));
            p->setPen(pen);
            const QPointF a(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            const QPointF b(box.left() + box.width() * 0.42, box.top() + box.height() * 0.74);
            const QPointF c(box.left() + box.width() * 0.80, box.top() + box.height() * 0.26);
            p->drawPolyline(QPolygonF() << a << b << c);
        }
        return;
    }
    QRect textRect = inner;
    if (!col.lookup.isEmpty() && !col.images.isEmpty()) {
        const QVariant v = m_model->value(e.record, e.column);
        for (const TGridLookupItem &item : col.lookup) {
            if (!(item.value == v || item.value.toString() == v.toString()))
                continue;
            if (item.imageIndex >= 0 && item.imageIndex < col.images.size()) {
                const int size = qMin(scaled(16, s), inner.height());
                const QRect iconRect(inner.left(), inner.top() + (inner.height() - size) / 2, size, size);
                col.images[item.imageIndex].paint(p, iconRect);
                textRect.setLeft(iconRect.right() + scaled(4, s));
            }
            break;
        }
        if (!col.lookupShowsText)
            return;
    }
    const QFontMetrics fm(e.font, p->device());
    const bool multiLine = col.memo || (isBanded() && col.lineCount > 1);
    if (multiLine) {
        p->drawText(textRect, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), e.text);
    } else {
        const QString shown = fm.elidedText(e.text, Qt::ElideRight, textRect.width());
        // Found text of the incremental search, white on orange.
        if (!e.printing && !m_searchText.isEmpty() && e.column == searchColumn() && e.record == focusedRecordIndex()
            && e.text.startsWith(m_searchText, Qt::CaseInsensitive) && !(e.alignment & Qt::AlignRight)) {
            const QString found = shown.left(m_searchText.size());
            const QRect hl(textRect.left(), textRect.top(), fm.horizontalAdvance(found), textRect.height());
            p->fillRect(hl.adjusted(0, 1, 0, -1), m_searchBackground);
            p->setPen(m_searchTextColor);
            p->drawText(hl, int(Qt::AlignLeft | Qt::AlignVCenter), found);
            p->setPen(e.textColor);
            p->drawText(textRect.adjusted(hl.width(), 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter),
                        shown.mid(found.size()));
            return;
        }
        p->drawText(textRect, int(e.alignment ? e.alignment : (Qt::AlignLeft | Qt::AlignVCenter)), shown);
    }
}

void TGridView::paintGroupRow(QPainter *p, const QRect &rowRect, const QModelIndex &index, bool selected,
                              const QVector<TGridColumnPlace> &places, bool printing, double scale) const
{
    const int level = qMax(0, m_model->groupLevel(index));
    const int firstLeft = places.isEmpty() ? rowRect.left() : places.first().left;
    const int indent = scaled(groupIndent(), scale);
    const int cellLeft = firstLeft + level * indent;
    const int right = printing ? (places.isEmpty() ? rowRect.right() : places.last().right - 1) : rowRect.right();
    p->fillRect(QRect(rowRect.left(), rowRect.top(), cellLeft - rowRect.left(), rowRect.height()),
                printing ? QColor(Qt::white) : palette().base().color());
    TGridGroupRowDraw e;
    e.painter = p;
    e.rect = QRect(cellLeft, rowRect.top(), right - cellLeft + 1, rowRect.height());
    e.index = index;
    e.model = m_model;
    e.level = level;
    e.text = m_model->groupRowText(index);
    e.background = printing ? QColor(0xF0, 0xF0, 0xF0) : (selected ? QColor(0xC8, 0xD4, 0xE8) : m_groupRowColor);
    e.textColor = printing ? QColor(Qt::black) : palette().text().color();
    e.font = printing ? p->font() : font();
    e.columns = places;
    e.expandButtonSize = scaled(expandButtonSize(), scale);
    e.clientRight = right;
    e.scale = scale;
    e.printing = printing;
    e.selected = selected;
    p->save();
    emit const_cast<TGridView *>(this)->customDrawGroupRow(&e);
    if (!e.handled)
        defaultGroupRowDraw(e);
    p->restore();
    if (!printing) {
        // The expand button.
        const int size = expandButtonSize();
        const QRect box(firstLeft + level * indent + 1, rowRect.top() + (rowRect.height() - size) / 2, size, size);
        p->save();
        p->setPen(QColor(0x60, 0x60, 0x60));
        p->setBrush(Qt::white);
        p->drawRect(box.adjusted(0, 0, -1, -1));
        p->setPen(Qt::black);
        const int cy = box.top() + size / 2, cx = box.left() + size / 2;
        p->drawLine(box.left() + 2, cy, box.right() - 2, cy);
        if (!m_tree->isExpanded(index))
            p->drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
        p->restore();
        p->setPen(QColor(0xB0, 0xB0, 0xB0));
        p->drawLine(cellLeft, rowRect.bottom(), rowRect.right(), rowRect.bottom());
    }
}

void TGridView::defaultGroupRowDraw(TGridGroupRowDraw &e) const
{
    QPainter *p = e.painter;
    p->fillRect(e.rect, e.background);
    p->setFont(e.font);
    p->setPen(e.textColor);
    const QFontMetrics fm(e.font, p->device());
    int right = e.clientRight;
    for (int i = int(e.columns.size()) - 1; i >= 0; --i) {
        const TGridColumnPlace &pl = e.columns[i];
        QString text;
        QRect r;
        int align;
        if (i == 0) {
            text = QLatin1Char(' ') + e.text + QStringLiteral("  ");
            const int left = pl.left + (e.expandButtonSize + scaled(3, e.scale)) * (e.level + 1) + scaled(2, e.scale) * e.level;
            r = QRect(left, e.rect.top(), right - left, e.rect.height());
            align = Qt::AlignLeft | Qt::AlignVCenter;
        } else {
            text = e.summaryText(pl.column);
            if (!text.isEmpty())
                text += QStringLiteral("  ");
            r = QRect(pl.left, e.rect.top(), pl.right - pl.left, e.rect.height());
            align = Qt::AlignRight | Qt::AlignVCenter;
        }
        if (!text.trimmed().isEmpty() && r.width() > 0)
            p->drawText(r, align, fm.elidedText(text, Qt::ElideRight, r.width()));
        if (i > 0 && !text.isEmpty())
            right = pl.left + scaled(2, e.scale);
    }
}

// ---------------------------------------------------------------- groups

void TGridView::expandAll()
{
    if (m_model->groupCount() > 0)
        m_tree->expandAll();
}

void TGridView::collapseAll()
{
    m_tree->collapseAll();
}

bool TGridView::isExpanded(const QModelIndex &group) const
{
    return m_tree->isExpanded(group);
}

void TGridView::setExpanded(const QModelIndex &group, bool expanded)
{
    m_tree->setExpanded(group, expanded);
}

void TGridView::groupBy(int column, int level)
{
    if (column < 0 || column >= m_model->columnTotal())
        return;
    if (m_model->column(column).visible && !m_model->groupColumns().contains(column)) {
        m_hiddenByGrouping.append(column);
        m_model->setColumnVisible(column, false);
    }
    m_model->groupBy(column, level);
    expandAll();
}

void TGridView::ungroup(int column)
{
    m_model->ungroup(column);
    if (m_hiddenByGrouping.removeAll(column) > 0)
        m_model->setColumnVisible(column, true);
}

// ---------------------------------------------------------------- focus and rows

QModelIndex TGridView::focusedIndex() const
{
    return m_tree->currentIndex();
}

int TGridView::focusedRecordIndex() const
{
    return m_model->recordOf(m_tree->currentIndex());
}

bool TGridView::isGroupRowFocused() const
{
    return m_model->isGroupRow(m_tree->currentIndex());
}

int TGridView::subtreeRows(const QModelIndex &parent) const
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

int TGridView::displayRowCount() const
{
    return subtreeRows(QModelIndex());
}

QModelIndex TGridView::indexAtDisplayRow(int row) const
{
    if (row < 0)
        return QModelIndex();
    QModelIndex parent;
    for (;;) {
        const int n = m_model->rowCount(parent);
        if (n == 0)
            return QModelIndex();
        if (!m_model->isGroupRow(m_model->index(0, 0, parent)))
            return row < n ? m_model->index(row, 0, parent) : QModelIndex();
        bool descended = false;
        for (int i = 0; i < n; ++i) {
            const QModelIndex child = m_model->index(i, 0, parent);
            if (row == 0)
                return child;
            --row;
            if (m_tree->isExpanded(child)) {
                const int sub = subtreeRows(child);
                if (row < sub) {
                    parent = child;
                    descended = true;
                    break;
                }
                row -= sub;
            }
        }
        if (!descended)
            return QModelIndex();
    }
}

int TGridView::displayRowOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    QModelIndex idx = index.siblingAtColumn(0);
    int row = 0;
    for (;;) {
        const QModelIndex parent = idx.parent();
        if (parent.isValid() && !m_tree->isExpanded(parent))
            return -1;
        if (m_model->isGroupRow(idx)) {
            for (int i = 0; i < idx.row(); ++i) {
                const QModelIndex sib = m_model->index(i, 0, parent);
                row += 1 + (m_tree->isExpanded(sib) ? subtreeRows(sib) : 0);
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
    return displayRowOf(m_tree->currentIndex());
}

void TGridView::setFocusedRowIndex(int row)
{
    const QModelIndex idx = indexAtDisplayRow(row);
    if (idx.isValid())
        m_tree->setCurrentIndex(idx);
    else
        m_tree->setCurrentIndex(QModelIndex());
}

void TGridView::setFocusedRecordIndex(int record)
{
    focusRecord(record);
}

int TGridView::topRowIndex() const
{
    return displayRowOf(m_tree->indexAt(QPoint(1, 1)));
}

void TGridView::setTopRowIndex(int row)
{
    const QModelIndex idx = indexAtDisplayRow(row);
    if (idx.isValid())
        m_tree->scrollTo(idx, QAbstractItemView::PositionAtTop);
}

bool TGridView::focusRecord(int record)
{
    int column = m_tree->currentIndex().isValid() ? m_tree->currentIndex().column() : 0;
    const int sc = searchColumn();
    if (m_searching && sc >= 0)
        column = sc;
    const QModelIndex idx = m_model->indexOfRecord(record, column);
    if (!idx.isValid())
        return false;
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
        if (!m_tree->isExpanded(p))
            m_tree->expand(p);
    m_tree->setCurrentIndex(idx);
    m_tree->scrollTo(idx);
    return true;
}

void TGridView::onCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (!m_searching && !m_searchText.isEmpty()) {
        m_searchText.clear();
        m_tree->viewport()->update();
    }
    const bool rowChanged = current.row() != previous.row() || current.parent() != previous.parent()
                            || current.isValid() != previous.isValid();
    if (!rowChanged)
        return;
    const int record = m_model->recordOf(current);
    const int prev = m_lastRecord;
    m_lastRecord = record;
    emit focusedRecordChanged(prev, record);
    emit focusedRowChanged();
}

void TGridView::onDoubleClicked(const QModelIndex &index)
{
    emit rowDoubleClicked();
    const int record = m_model->recordOf(index);
    if (record >= 0)
        emit recordDoubleClicked(record);
}

void TGridView::saveState()
{
    if (m_stateSaved)
        return;
    m_stateSaved = true;
    m_savedExpanded.clear();
    for (const QModelIndex &g : m_model->allGroupIndexes())
        if (m_tree->isExpanded(g))
            m_savedExpanded.append(m_model->groupKey(g));
    const QModelIndex cur = m_tree->currentIndex();
    m_savedRecord = m_model->recordOf(cur);
    m_savedGroup = m_model->isGroupRow(cur) ? m_model->groupKey(cur) : QString();
    m_savedRow = cur.isValid() ? displayRowOf(cur) : -1;
}

void TGridView::restoreState(bool reloaded)
{
    if (!m_savedExpanded.isEmpty()) {
        const QSet<QString> keys(m_savedExpanded.cbegin(), m_savedExpanded.cend());
        for (const QModelIndex &g : m_model->allGroupIndexes())
            if (keys.contains(m_model->groupKey(g)))
                m_tree->setExpanded(g, true);
    }
    const int before = m_lastRecord;
    QModelIndex target;
    if (reloaded) {
        if (m_savedRow >= 0) {
            const int count = displayRowCount();
            if (count > 0)
                target = indexAtDisplayRow(qMin(m_savedRow, count - 1));
        }
    } else if (m_savedRecord >= 0) {
        target = m_model->indexOfRecord(m_savedRecord);
    } else if (!m_savedGroup.isEmpty()) {
        target = m_model->groupIndexByKey(m_savedGroup);
    }
    m_searching = true;
    if (target.isValid())
        m_tree->setCurrentIndex(target);
    else
        m_tree->setCurrentIndex(QModelIndex());
    m_searching = false;
    const int now = m_model->recordOf(m_tree->currentIndex());
    m_lastRecord = now;
    if (now != before || reloaded) {
        emit focusedRecordChanged(before, now);
        emit focusedRowChanged();
    }
}

// ---------------------------------------------------------------- search

int TGridView::searchColumn() const
{
    if (m_searchColumn >= 0)
        return m_searchColumn;
    auto usable = [this](int c) {
        if (c < 0 || c >= m_model->columnTotal())
            return false;
        const TGridColumn &col = m_model->column(c);
        return col.visible && col.searchable && col.type != TGridType::Picture
               && !(col.type == TGridType::Boolean && col.lookup.isEmpty());
    };
    const QModelIndex cur = m_tree->currentIndex();
    if (cur.isValid() && !m_model->isGroupRow(cur) && cur.column() != m_tree->treePosition() && usable(cur.column()))
        return cur.column();
    for (int c : visibleColumns())
        if (usable(c) && m_model->column(c).type == TGridType::Text)
            return c;
    for (int c : visibleColumns())
        if (usable(c))
            return c;
    return -1;
}

bool TGridView::incrementalSearch(const QString &text)
{
    if (text.isEmpty()) {
        clearSearch();
        return true;
    }
    const int column = searchColumn();
    if (column < 0)
        return false;
    const QVector<int> &order = m_model->displayOrder();
    const int n = int(order.size());
    int start = 0;
    const int focused = focusedRecordIndex();
    if (focused >= 0) {
        for (int i = 0; i < n; ++i)
            if (order[i] == focused) {
                start = i;
                break;
            }
    } else if (isGroupRowFocused()) {
        // From the first record of the focused group.
        QModelIndex idx = m_tree->currentIndex().siblingAtColumn(0);
        while (idx.isValid() && m_model->isGroupRow(idx) && m_model->rowCount(idx) > 0)
            idx = m_model->index(0, 0, idx);
        const int rec = m_model->recordOf(idx);
        for (int i = 0; i < n && rec >= 0; ++i)
            if (order[i] == rec) {
                start = i;
                break;
            }
    }
    for (int k = 0; k < n; ++k) {
        const int record = order[(start + k) % n];
        if (m_model->displayText(record, column).startsWith(text, Qt::CaseInsensitive)) {
            m_searching = true;
            m_searchText = text;
            focusRecord(record);
            m_searching = false;
            m_tree->viewport()->update();
            return true;
        }
    }
    return false;
}

bool TGridView::findNext(bool forward)
{
    if (m_searchText.isEmpty())
        return false;
    const int column = searchColumn();
    const QVector<int> &order = m_model->displayOrder();
    const int n = int(order.size());
    const int focused = focusedRecordIndex();
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (order[i] == focused) {
            start = i;
            break;
        }
    for (int k = 1; k <= n; ++k) {
        const int pos = forward ? start + k : start - k;
        if (pos < 0 || pos >= n)
            break;
        const int record = order[pos];
        if (m_model->displayText(record, column).startsWith(m_searchText, Qt::CaseInsensitive)) {
            m_searching = true;
            focusRecord(record);
            m_searching = false;
            m_tree->viewport()->update();
            return true;
        }
    }
    return false;
}

void TGridView::clearSearch()
{
    m_searchText.clear();
    m_tree->viewport()->update();
}

void TGridView::handleSearchKey(const QString &text)
{
    if (text.isEmpty())
        return;
    if (!incrementalSearch(m_searchText + text))
        QApplication::beep();
}

// ---------------------------------------------------------------- menus, drag

void TGridView::showContextMenu(const QPoint &pos)
{
    const QModelIndex idx = m_tree->indexAt(pos);
    if (idx.isValid())
        m_tree->setCurrentIndex(idx);
    emit contextMenuAboutToShow();
    if (m_contextMenu)
        m_contextMenu->exec(m_tree->viewport()->mapToGlobal(pos));
}

void TGridView::showHeaderMenu(const QPoint &pos)
{
    showColumnMenu(m_header->logicalIndexAt(pos), m_header->mapToGlobal(pos));
}

void TGridView::showColumnMenu(int column, const QPoint &globalPos)
{
    QMenu menu(this);
    QAction *asc = nullptr, *desc = nullptr, *group = nullptr, *box = nullptr, *filter = nullptr, *clear = nullptr;
    if (column >= 0 && m_model->column(column).sortable) {
        asc = menu.addAction(tr("Sort ascending"));
        desc = menu.addAction(tr("Sort descending"));
        menu.addSeparator();
    }
    // Bands keep their cells: the banded layout is not grouped.
    if (!isBanded()) {
        if (column >= 0 && m_model->column(column).groupable)
            group = menu.addAction(tr("Group by this column"));
        box = menu.addAction(tr("Group by box"));
        box->setCheckable(true);
        box->setChecked(groupByBoxVisible());
        menu.addSeparator();
    }
    filter = menu.addAction(tr("Filter..."));
    if (m_model->isFiltered())
        clear = menu.addAction(tr("Clear filter"));
    QAction *chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    if (chosen == asc)
        m_model->sort(column, Qt::AscendingOrder);
    else if (chosen == desc)
        m_model->sort(column, Qt::DescendingOrder);
    else if (chosen == group)
        groupBy(column);
    else if (chosen == box)
        setGroupByBoxVisible(!groupByBoxVisible());
    else if (chosen == clear)
        clearFilter();
    else if (chosen == filter) {
        QString text = m_model->filterText();
        if (Prompt().input(this, tr("Filter"), tr("Show rows containing:"), text))
            setFilterText(text);
    }
}

void TGridView::setRowDragEnabled(bool on)
{
    m_model->setRowDragEnabled(on);
    m_tree->setDragEnabled(on);
    m_tree->setAcceptDrops(on);
    m_tree->viewport()->setAcceptDrops(on);
    m_tree->setDropIndicatorShown(false);
    m_tree->setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
}

bool TGridView::canDrop(int sourceRecord, int targetRecord) const
{
    if (sourceRecord < 0 || targetRecord < 0 || sourceRecord == targetRecord)
        return false;
    return m_dropAcceptor ? m_dropAcceptor(sourceRecord, targetRecord) : true;
}

QMimeData *TGridView::createColumnMime(int column) const
{
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kColumnMime), mimePayload(this, column));
    if (column >= 0 && column < m_model->columnTotal())
        mime->setText(m_model->column(column).caption);
    return mime;
}

QMimeData *TGridView::createRecordMime(int record) const
{
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kRecordMime), mimePayload(this, record));
    if (m_dragText)
        mime->setText(m_dragText(record));
    return mime;
}

bool TGridView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}
