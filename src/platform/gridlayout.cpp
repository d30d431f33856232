// Where columns and cells go: header sections, column widths fitted to the grid, the
// banded layout, and the strips around the rows that follow them.
#include "platform/gridview_p.h"
#include <QMap>

int TGridView::lineHeight() const
{
    // One line is the font height plus 5 px. Rows, band header lines and the footer margin are all
    // measured in it.
    return QFontMetrics(font()).height() + 5;
}

int TGridView::rowHeight() const
{
    // A banded record is m_recordLines lines high; relayoutBands sets this to the largest total of
    // line counts over the bands.
    return lineHeight() * (isBanded() ? d->m_recordLines : 1);
}

// In banded mode the columns come in band-cell order: band by band, row by row, then left to
// right. Otherwise they follow the header's visual order, skipping logical indexes outside the
// model and columns marked invisible.
QList<int> TGridView::visibleColumns() const
{
    QList<int> out;
    if (isBanded()) {
        for (const auto &c : d->m_bandCells)
            out.append(c.column);
        return out;
    }
    for (int v = 0; v < d->m_header->count(); ++v) {
        const int logical = d->m_header->logicalIndex(v);
        if (logical >= 0 && logical < d->m_model->columnTotal() && d->m_model->column(logical).visible)
            out.append(logical);
    }
    return out;
}

// Places run from left up to but not including right, in viewport coordinates. Band cells add 1 to
// QRect::right because it is inclusive. Header positions follow horizontal scrolling.
QVector<TGridColumnPlace> TGridView::visibleColumnPlaces() const
{
    QVector<TGridColumnPlace> out;
    if (isBanded()) {
        for (const auto &c : d->m_bandCells)
            out.append({c.column, c.rect.left(), c.rect.right() + 1});
        return out;
    }
    for (int c : visibleColumns()) {
        const int x = d->m_header->sectionViewportPosition(c);
        out.append({c, x, x + d->m_header->sectionSize(c)});
    }
    return out;
}

// In banded mode the band cell is shifted to the row's origin. Otherwise the cell spans the full
// row height, and only the first visible column is indented by level times groupIndent. Example:
// level 2, indent 20, first column from 0 to 150 gives a rect at x 40 and width 110. A column that
// is not shown gives a null QRect.
QRect TGridView::cellRect(const QRect &rowRect, int column, int level) const
{
    if (isBanded()) {
        for (const auto &c : d->m_bandCells)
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

// ---------------------------------------------------------------- layout options

void TGridView::setBands(const QList<TGridBand> &bands)
{
    // A non-empty band list switches to banded mode. The two headers swap visibility, syncHeader
    // recomputes hidden sections and the band layout, and doItemsLayout lays the rows out again
    // because the row height can change.
    d->m_bands = bands;
    d->m_header->setVisible(!isBanded() && d->m_headerVisible);
    d->m_bandHeader->setVisible(isBanded() && d->m_headerVisible);
    d->syncHeader();
    d->m_tree->doItemsLayout();
}

void TGridView::setColumnAutoWidth(bool on)
{
    d->m_autoWidth = on;
    d->m_tree->doItemsLayout();
    d->fitColumns();
}

void TGridView::setGroupByBoxVisible(bool on)
{
    d->m_groupBox->setVisible(on);
}

bool TGridView::groupByBoxVisible() const
{
    // isHidden is used rather than isVisible, so the answer reflects the setting even while the
    // grid itself is not on screen.
    return !d->m_groupBox->isHidden();
}

void TGridView::setFooterVisible(bool on)
{
    d->m_footerVisible = on;
    d->m_footer->setVisible(on);
    // syncHeader recalculates the bottom margin that makes room for the footer.
    d->syncHeader();
}

void TGridView::setHeaderVisible(bool on)
{
    d->m_headerVisible = on;
    d->m_header->setVisible(!isBanded() && on);
    d->m_bandHeader->setVisible(isBanded() && on);
    d->syncHeader();
}

bool TGridView::isBanded() const
{
    return !d->m_bands.isEmpty();
}

const QList<TGridBand> &TGridView::bands() const
{
    return d->m_bands;
}

bool TGridView::columnAutoWidth() const
{
    return d->m_autoWidth;
}

bool TGridView::footerVisible() const
{
    return d->m_footerVisible;
}

void TGridView::setGridLines(bool on)
{
    d->m_gridLines = on;
    // Grid lines affect only painting, so a repaint is enough.
    viewport()->update();
}

// ---------------------------------------------------------------- layout work

QVector<TGridColumnPlace> TGridViewPrivate::placesForRow() const
{
    // A banded row is one place with column -1, spanning from 0 to the right edge of the last
    // band; plain rows use the per-column places.
    if (q->isBanded() && !m_bandLeft.isEmpty())
        return {{-1, 0, m_bandLeft.last() + m_bandWidth.last()}};
    return q->visibleColumnPlaces();
}

void TGridViewPrivate::syncHeader()
{
    const int n = m_model->columnTotal();
    int firstVisible = -1;
    // The first visible column in header visual order becomes the tree column, which carries the
    // expand arrows and the group row text.
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (logical >= 0 && logical < n && m_model->column(logical).visible) {
            firstVisible = logical;
            break;
        }
    }
    // Showing a section resizes it; that is not the user setting a width.
    const bool wasFitting = m_fitting;
    m_fitting = true;
    for (int c = 0; c < n; ++c) {
        // In banded mode every section except the first visible one is hidden. fitColumns then
        // stretches that one to the viewport width, and the rows paint the bands within it.
        const bool hidden = q->isBanded() ? c != firstVisible : !m_model->column(c).visible;
        if (m_header->isSectionHidden(c) != hidden)
            m_header->setSectionHidden(c, hidden);
    }
    // The previous flag is restored rather than set to false, so a syncHeader run inside
    // fitColumns does not end that guard early.
    m_fitting = wasFitting;
    if (firstVisible >= 0) {
        m_tree->setTreePosition(firstVisible);
        m_model->setTreeColumn(firstVisible);
    }
    relayoutBands();
    int top = 0;
    // The top margin is the bottom of the lowest band header cell, which is why relayoutBands must
    // run first. The footer takes one line plus 6 px.
    if (q->isBanded() && m_headerVisible)
        for (const auto &c : m_bandHeader->cells())
            top = qMax(top, c.rect.bottom() + 1);
    m_tree->setExtraMargins(top, m_footerVisible ? q->lineHeight() + 6 : 0);
    fitColumns();
    updateFooterAndBox();
    emit q->layoutChanged();
}

// Fixed bands keep their width. With auto width, flexible bands share the viewport width minus the
// fixed total in proportion to their widths, and the last one takes the remainder so that rounding
// leaves no gap. Example: a viewport of 500, one fixed band of 100 and flexible bands of 100 and
// 200 give an available 400; the first flexible band gets 100*400/300 = 133 and the last gets 267.
void TGridViewPrivate::relayoutBands()
{
    m_bandCells.clear();
    m_bandLeft.clear();
    m_bandWidth.clear();
    if (!q->isBanded())
        return;
    // A floor of 1 keeps the arithmetic going before the viewport has any size.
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
            // The product is taken in 64 bits so that width times available space cannot overflow
            // int.
            w = flexCount == 0 ? flexLeft : int(qint64(b.width) * avail / flexSum);
            flexLeft -= w;
        }
        m_bandLeft.append(x);
        m_bandWidth.append(w);
        x += w;
    }
    const int lh = q->lineHeight();
    // Rows of every band and their heights in lines.
    QVector<QMap<int, QList<int>>> rows(m_bands.size());
    for (int c = 0; c < m_model->columnTotal(); ++c) {
        const TGridColumn &col = m_model->column(c);
        // Hidden columns and columns whose band index is out of range get no cell.
        if (!col.visible || col.band < 0 || col.band >= m_bands.size())
            continue;
        rows[col.band][col.bandRow].append(c);
    }
    m_recordLines = 1;
    QVector<QList<int>> rowLines(m_bands.size());
    for (int b = 0; b < m_bands.size(); ++b) {
        int lines = 0;
        for (auto it = rows[b].cbegin(); it != rows[b].cend(); ++it) {
            // A row is as many lines as its tallest column's lineCount, and at least 1.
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
            // The last row of each band stretches to the full record height, so every band fills
            // the same height. Example: a record of 3 lines with line height 20 and a band of two
            // 1-line rows gives 20 for the first row and 60 - 20 = 40 for the last.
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

void TGridViewPrivate::fitColumns()
{
    // The flag stops this from running again while it is already fitting. It also marks the
    // section resizes made here as not being the user's.
    if (m_fitting)
        return;
    m_fitting = true;
    if (q->isBanded()) {
        relayoutBands();
        const int anchor = m_tree->treePosition();
        if (anchor >= 0 && anchor < m_model->columnTotal())
            m_header->resizeSection(anchor, qMax(16, m_tree->viewport()->width()));
        m_bandHeader->update();
    } else {
        const QList<int> vis = q->visibleColumns();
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
                    // The share works as for bands. Example: a viewport of 600, one fixed column
                    // of 100 and two flexible columns of 100 each leave 500; the first gets 250
                    // and the last takes the remaining 250.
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
    // The footer and band header are refreshed after every fit, so they follow the new widths.
    updateFooterAndBox();
}

void TGridViewPrivate::updateFooterAndBox()
{
    // The accessible description lists "caption: text" for each visible column with footer text,
    // joined by semicolons, so screen readers get what the painted boxes show.
    if (m_footerVisible) {
        QStringList texts;
        for (int c : q->visibleColumns()) {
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
