/*
 * Shows the grid's group columns as a row of chips, with a hint text when nothing is grouped. Chip
 * geometry is worked out again from the model's group columns and the font on every call, so
 * painting, hit tests and drop levels agree. A left press arms a chip. Moving past the drag
 * distance starts a group-payload drag, while a release over the same chip flips that group's sort
 * order. Column or group payloads dropped here call groupBy at the level under the cursor, and the
 * context menu removes a chip.
 */
#include "platform/gridview_p.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

TGridGroupBox::TGridGroupBox(TGridView *grid) : QWidget(grid), m_grid(grid)
{
    setAcceptDrops(true);
    setObjectName(QStringLiteral("groupByBox"));
    setAccessibleName(tr("Group by box"));
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

QSize TGridGroupBox::sizeHint() const
{
    // The height is one line plus 8 px above and below, matching chipRect's top of 8 and height
    // minus 16.
    return QSize(200, m_grid->lineHeight() + 16);
}

// Chips are laid out left to right from x 8. Each is the caption width plus 28 px wide, with 14 px
// between chips. For an index past the last chip the result is a zero-width rect at the next free
// x. Example: with chips 60 and 80 wide, chip 0 starts at 8 and chip 1 at 82, and index 2 gives x
// 176.
QRect TGridGroupBox::chipRect(int i) const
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

// The level is that of the first chip whose centre lies right of x. A drop on a chip's left half
// therefore inserts before it, and a drop past every centre returns the group count, which
// appends.
int TGridGroupBox::levelAt(int x) const
{
    const int n = m_grid->model()->groupCount();
    for (int i = 0; i < n; ++i)
        if (x < chipRect(i).center().x())
            return i;
    return n;
}

void TGridGroupBox::paintEvent(QPaintEvent *)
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
        // Each chip after the first is joined to the previous one by a line at mid-height, running
        // from the previous chip's right edge to this chip's left edge.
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
        // The triangle sits 10 px in from the chip's right edge, inside the 18 px the caption
        // leaves free. It points down for descending and up for ascending.
        const int cx = r.right() - 10, cy = r.center().y();
        QPolygon tri;
        if (desc)
            tri << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
        else
            tri << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
        p.setBrush(palette().buttonText());
        p.drawPolygon(tri);
        // The brush is reset so the next chip's frame is drawn unfilled.
        p.setBrush(Qt::NoBrush);
    }
}

int TGridGroupBox::chipAt(const QPoint &pos) const
{
    // Returns -1 when no chip lies under pos, for example in the gaps between chips.
    for (int i = 0; i < m_grid->model()->groupCount(); ++i)
        if (chipRect(i).contains(pos))
            return i;
    return -1;
}

void TGridGroupBox::mousePressEvent(QMouseEvent *e)
{
    m_pressPos = e->position().toPoint();
    // Only a left press arms a chip. Any other button clears it, so the following move or release
    // does nothing.
    m_pressChip = e->button() == Qt::LeftButton ? chipAt(m_pressPos) : -1;
}

void TGridGroupBox::mouseMoveEvent(QMouseEvent *e)
{
    if (m_pressChip < 0 || (e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const int column = m_grid->model()->groupColumns().value(m_pressChip, -1);
    // The chip is disarmed once the column is read, so one press starts at most one drag and the
    // release that follows does not also flip the order.
    m_pressChip = -1;
    if (column < 0)
        return;
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(gridmime::kGroup), gridmime::payload(m_grid, column));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec runs until the drag ends. The change itself is made by whichever widget takes the drop:
    // this box reorders, the header ungroups.
    drag->exec(Qt::MoveAction);
}

void TGridGroupBox::mouseReleaseEvent(QMouseEvent *e)
{
    // A click is a press and a release over the same chip. It toggles that group between ascending
    // and descending.
    if (m_pressChip >= 0 && chipAt(e->position().toPoint()) == m_pressChip) {
        const int column = m_grid->model()->groupColumns().value(m_pressChip);
        const Qt::SortOrder o = m_grid->model()->groupOrder(column);
        m_grid->model()->setGroupOrder(column, o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
        update();
    }
    m_pressChip = -1;
}

void TGridGroupBox::contextMenuEvent(QContextMenuEvent *e)
{
    const int chip = chipAt(e->pos());
    if (chip < 0)
        return;
    const int column = m_grid->model()->groupColumns().value(chip);
    QMenu menu(this);
    QAction *remove = menu.addAction(tr("Remove from grouping"));
    // The column is removed only when the menu's item is chosen; closing the menu does nothing.
    if (menu.exec(e->globalPos()) == remove)
        m_grid->ungroup(column);
}

void TGridGroupBox::acceptColumn(QDragMoveEvent *e)
{
    // A drag is accepted when payloadValue yields a non-negative column for this grid from either
    // a column payload (from the header) or a group payload (from a chip).
    if (gridmime::payloadValue(e->mimeData(), gridmime::kColumn, m_grid) >= 0
        || gridmime::payloadValue(e->mimeData(), gridmime::kGroup, m_grid) >= 0)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TGridGroupBox::dragEnterEvent(QDragEnterEvent *e)
{
    acceptColumn(e);
}

void TGridGroupBox::dragMoveEvent(QDragMoveEvent *e)
{
    acceptColumn(e);
}

void TGridGroupBox::dropEvent(QDropEvent *e)
{
    // The column payload is tried first and the group payload only if that yields none.
    int column = gridmime::payloadValue(e->mimeData(), gridmime::kColumn, m_grid);
    if (column < 0)
        column = gridmime::payloadValue(e->mimeData(), gridmime::kGroup, m_grid);
    if (column < 0)
        return;
    e->acceptProposedAction();
    // The level comes from the drop x, so the column is placed between the chips around the drop
    // point.
    m_grid->groupBy(column, levelAt(int(e->position().x())));
}
