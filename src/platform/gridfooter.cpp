/*
 * Paints the strip under the grid rows: a button-coloured fill with a top border, then a framed
 * box with right-aligned, elided text for each column that has footer text. In banded mode the
 * boxes take their x and width from the band cells; otherwise they come from the visible column
 * places, so each box sits under its column. Columns with no footer text get no box.
 */
#include "platform/gridview_p.h"
#include <QPainter>

TGridFooter::TGridFooter(TGridViewPrivate *d, QWidget *parent) : QWidget(parent), m_grid(d->grid()), m_d(d) {}

void TGridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    p.setPen(palette().mid().color());
    p.drawLine(0, 0, width(), 0);
    const TGridModel *model = m_grid->model();
    QVector<QPair<int, QRect>> cells;
    if (m_grid->isBanded()) {
        for (const auto &c : m_d->bandCells())
            cells.append({c.column, QRect(c.rect.left(), 3, c.rect.width(), height() - 6)});
    } else {
        for (const TGridColumnPlace &pl : m_grid->visibleColumnPlaces())
            cells.append({pl.column, QRect(pl.left, 3, pl.right - pl.left, height() - 6)});
    }
    // The cell rects already leave 3 px above and below. Columns whose footer text is empty are
    // skipped, so no empty frame is drawn.
    for (const auto &cell : cells) {
        const QString text = model->footerTextForColumn(cell.first);
        if (text.isEmpty())
            continue;
        // The box is inset 1 px on the left and 2 px on the right so neighbouring boxes keep a
        // gap. The text is inset a further 3 px on each side, which is why eliding uses the width
        // minus 6.
        const QRect r = cell.second.adjusted(1, 0, -2, 0);
        p.setPen(palette().mid().color());
        p.setBrush(palette().base());
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().text().color());
        p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight,
                   QFontMetrics(font()).elidedText(text, Qt::ElideRight, r.width() - 6));
    }
}
