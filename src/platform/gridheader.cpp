/*
 * Provides the grid's column headers. A QHeaderView subclass serves the plain layout and a
 * hand-drawn band header serves banded mode, and both mark sorted and grouped columns with a
 * triangle. Dragging a groupable section upward out of the plain header, while the group-by box is
 * shown, ends the header's own press and starts a column drag with a pixmap of the section.
 * Dropping a group chip back on that header ungroups the column. The band header stacks each
 * band's rows from the grid's band cells, sorts on a left click and passes right-clicks to the
 * shared column menu.
 */
#include "platform/gridview_p.h"
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace {
// Sort mark of a column header: a small triangle, up for ascending, down for descending.
void drawSortMark(QPainter *p, const QRect &rect, int lineHeight, Qt::SortOrder order, const QColor &color)
{
    // The mark is centred on the first line of the rect (the smaller of its height and the line
    // height), 9 px from its right edge. A multi-line band cell therefore keeps the mark on its
    // top line.
    const int cx = rect.right() - 9, cy = rect.top() + qMin(rect.height(), lineHeight) / 2;
    QPolygon tri;
    if (order == Qt::AscendingOrder)
        tri << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
    else
        tri << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
    // Save and restore keep the antialiasing, pen and brush set here out of the caller's later
    // painting.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    p->drawPolygon(tri);
    p->restore();
}
} // namespace

// ---------------------------------------------------------------- column headers

TGridHeader::TGridHeader(TGridView *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    setAcceptDrops(true);
}

void TGridHeader::paintSection(QPainter *p, const QRect &rect, int logical) const
{
    // The base section painting is wrapped in save and restore, so any painter state it leaves
    // behind does not affect the sort mark.
    p->save();
    QHeaderView::paintSection(p, rect, logical);
    p->restore();
    bool sorted = false;
    // sortOrderOf also reports group columns as sorted, with their group order, so grouped columns
    // show a mark too.
    const Qt::SortOrder o = m_grid->model()->sortOrderOf(logical, &sorted);
    if (sorted)
        drawSortMark(p, rect, rect.height(), o, palette().buttonText().color());
}

void TGridHeader::mousePressEvent(QMouseEvent *e)
{
    m_pressPos = e->position().toPoint();
    // Only a left press records a section to drag; other buttons leave -1.
    m_pressSection = e->button() == Qt::LeftButton ? logicalIndexAt(m_pressPos) : -1;
    QHeaderView::mousePressEvent(e);
}

void TGridHeader::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // The drag starts only with the left button held, while the group-by box is visible, for a
    // groupable column, and once the pointer is above the header's top edge by more than the drag
    // distance.
    if ((e->buttons() & Qt::LeftButton) && m_pressSection >= 0 && m_grid->groupByBoxVisible()
        && m_grid->model()->column(m_pressSection).groupable
        && pos.y() < -QApplication::startDragDistance()) {
        const int column = m_pressSection;
        // Cleared so that the same press cannot start a second drag.
        m_pressSection = -1;
        // Finish the header's own press where it started.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_pressPos), e->globalPosition(),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // The release is sent at the press point, so the header ends its own gesture where it
        // began rather than at the outward position.
        QHeaderView::mouseReleaseEvent(&release);
        QMimeData *mime = m_grid->createColumnMime(column);
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        // The drag pixmap has the section's width and the header's height, so it looks like the
        // section being carried.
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
        // Returning here keeps this move event away from QHeaderView, which has already been
        // released.
        return;
    }
    QHeaderView::mouseMoveEvent(e);
}

void TGridHeader::acceptGroupChip(QDragMoveEvent *e)
{
    // Only group chips are accepted here; column drags, including ones from this header, are
    // ignored.
    if (gridmime::payloadValue(e->mimeData(), gridmime::kGroup, m_grid) >= 0)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TGridHeader::dragEnterEvent(QDragEnterEvent *e)
{
    acceptGroupChip(e);
}

void TGridHeader::dragMoveEvent(QDragMoveEvent *e)
{
    acceptGroupChip(e);
}

void TGridHeader::dropEvent(QDropEvent *e)
{
    const int column = gridmime::payloadValue(e->mimeData(), gridmime::kGroup, m_grid);
    if (column >= 0) {
        e->acceptProposedAction();
        // Dropping a chip on the header removes that column from grouping.
        m_grid->ungroup(column);
    }
}

// ---------------------------------------------------------------- band headers

TGridBandHeader::TGridBandHeader(TGridViewPrivate *d, QWidget *parent)
    : QWidget(parent), m_grid(d->grid()), m_d(d) {}

// The band header's vertical layout: each band's distinct bandRow values, in ascending order, get
// one line each. The last row of every band stretches down to the largest row count, so all bands
// end at the same bottom. Example with line height 20, band A holding rows 0 and 2 and band B only
// row 0: maxRows is 3, A's row 0 spans 0 to 20 and row 2 spans 20 to 60, and B's row 0 spans 0 to
// 60. The x and width come from the band cells.
QVector<TGridBandHeader::Cell> TGridBandHeader::cells() const
{
    QVector<Cell> out;
    const int lh = m_grid->lineHeight();
    int maxRows = 1;
    QHash<int, int> rowsOfBand;
    for (const auto &c : m_d->bandCells()) {
        const TGridColumn &col = m_grid->model()->column(c.column);
        rowsOfBand[col.band] = qMax(rowsOfBand.value(col.band), col.bandRow + 1);
    }
    for (int v : rowsOfBand)
        maxRows = qMax(maxRows, v);
    // Rows of a band in order: their index among the band's distinct rows.
    QHash<int, QList<int>> bandRows;
    for (const auto &c : m_d->bandCells()) {
        const TGridColumn &col = m_grid->model()->column(c.column);
        if (!bandRows[col.band].contains(col.bandRow))
            bandRows[col.band].append(col.bandRow);
    }
    for (auto it = bandRows.begin(); it != bandRows.end(); ++it)
        std::sort(it->begin(), it->end());
    for (const auto &c : m_d->bandCells()) {
        const TGridColumn &col = m_grid->model()->column(c.column);
        const QList<int> &rows = bandRows[col.band];
        // The line index is the row's position among the band's distinct rows, not bandRow itself,
        // so gaps in the numbering leave no empty lines.
        const int i = int(rows.indexOf(col.bandRow));
        const int top = i * lh;
        const int bottom = (i == rows.size() - 1) ? maxRows * lh : top + lh;
        out.append({c.column, QRect(c.rect.left(), top, c.rect.width(), bottom - top)});
    }
    return out;
}

void TGridBandHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    for (const Cell &c : cells()) {
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.rect = c.rect;
        // Each cell gets the style's own header-section look before the caption and mark are
        // drawn.
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
        bool sorted = false;
        const Qt::SortOrder o = m_grid->model()->sortOrderOf(c.column, &sorted);
        QRect text = c.rect.adjusted(4, 0, -4, 0);
        if (sorted) {
            drawSortMark(&p, c.rect, m_grid->lineHeight(), o, palette().buttonText().color());
            // With a mark drawn, the caption stops 17 px from the right so it does not run under
            // the triangle.
            text.setRight(c.rect.right() - 17);
        }
        p.setPen(palette().buttonText().color());
        const QString caption = m_grid->model()->column(c.column).caption;
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));
    }
}

void TGridBandHeader::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    for (const Cell &c : cells()) {
        if (!c.rect.contains(e->position().toPoint()))
            continue;
        TGridModel *model = m_grid->model();
        // A click on a column that is not sortable returns without sorting and without checking
        // further cells.
        if (!model->column(c.column).sortable)
            return;
        bool sorted = false;
        const Qt::SortOrder o = model->sortOrderOf(c.column, &sorted);
        // A column sorted ascending flips to descending; an unsorted or descending column sorts
        // ascending. For group columns the model's sort changes the group order instead.
        model->sort(c.column, sorted && o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
        update();
        return;
    }
}

void TGridBandHeader::contextMenuEvent(QContextMenuEvent *e)
{
    int column = -1;
    for (const Cell &c : cells())
        if (c.rect.contains(e->pos())) {
            column = c.column;
            break;
        }
    // The column stays -1 when the click hits no cell, and the menu is shown in that case too.
    m_d->showColumnMenu(column, e->globalPos());
}
