// Drawing of rows and cells, shared by the grid on screen and by TGridPrinter.
#include "platform/gridview_p.h"
#include <QPainter>

namespace {
// Rounds a screen-pixel length v to device units at scale s; for example scaled(3, 6.25) is
// qRound(18.75) = 19.
int scaled(int v, double s) { return qRound(v * s); }
} // namespace

// Paints one data row in one of two ways: the banded layout's cells (screen only), or one cell per
// column place with the first cell indented by the group level. Each cell goes first to the
// customDrawCell signal and falls back to paintCell unless a handler sets handled. Printing forces
// white background and black text and ignores selection.
void TGridView::paintRecordRow(QPainter *p, const QRect &rowRect, const QModelIndex &index, bool selected,
                               bool hasFocus, const QVector<TGridColumnPlace> &places, int level, bool printing,
                               double scale) const
{
    const int record = d->m_model->recordOf(index);
    // A row that maps to no record (negative recordOf) draws nothing, not even background.
    if (record < 0)
        return;
    QColor background = printing ? QColor(Qt::white) : palette().base().color();
    QColor textColor = printing ? QColor(Qt::black) : palette().text().color();
    // Selection without focus uses a fixed grey and keeps the normal text color, so only the
    // focused grid shows the palette highlight.
    if (selected && !printing) {
        background = hasFocus ? palette().highlight().color() : QColor(0xD8, 0xD8, 0xD8);
        textColor = hasFocus ? palette().highlightedText().color() : palette().text().color();
    }
    const QColor lineColor(0xD0, 0xD0, 0xD0);
    // The painter is saved before the signal and restored after painting, so pen, font or clip
    // changes made by a handler or paintCell don't reach the grid lines or the next cell.
    auto drawCell = [&](int column, const QRect &rect) {
        const TGridColumn &col = d->m_model->column(column);
        TGridCellDraw e;
        e.painter = p;
        e.rect = rect;
        e.record = record;
        e.column = column;
        // Plain boolean columns (no lookup) get empty text because paintCell draws a check box for
        // them instead.
        e.text = (col.type == TGridType::Boolean && col.lookup.isEmpty()) ? QString()
                                                                          : d->m_model->displayText(record, column);
        e.background = background;
        e.textColor = textColor;
        e.font = printing ? p->font() : font();
        e.font.setBold(col.bold);
        // Alignment is read from the model's TextAlignmentRole for the same row in this cell's
        // column; an invalid variant yields 0, which paintCell treats as left and vertically
        // centered.
        e.alignment = Qt::Alignment(d->m_model->data(d->m_model->index(index.row(), column, index.parent()),
                                                  Qt::TextAlignmentRole).toInt());
        e.selected = selected;
        e.printing = printing;
        p->save();
        // Emitting a signal is not a const operation, hence the const_cast inside this const
        // method.
        emit const_cast<TGridView *>(this)->customDrawCell(&e);
        if (!e.handled)
            paintCell(e);
        p->restore();
        // Only the right and bottom edges are drawn; neighbouring cells supply the others. Printed
        // reports always get lines, in a darker grey than on screen.
        if (d->m_gridLines || printing) {
            p->setPen(printing ? QColor(0xA0, 0xA0, 0xA0) : lineColor);
            p->drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
            p->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        }
    };
    // The banded layout ignores places for positions and uses m_bandCells rects relative to the
    // row's top-left. The whole row is filled first so gaps between band cells take the row color.
    if (isBanded() && !printing) {
        if (!places.isEmpty())
            p->fillRect(QRect(rowRect.left(), rowRect.top(), rowRect.width(), rowRect.height()), background);
        for (const auto &c : d->m_bandCells)
            drawCell(c.column, c.rect.translated(rowRect.left(), rowRect.top()));
        return;
    }
    for (int i = 0; i < places.size(); ++i) {
        QRect r(places[i].left, rowRect.top(), places[i].right - places[i].left, rowRect.height());
        // Only the first place is indented. Example: groupIndent 20, level 2, scale 6.25 gives
        // scaled(40, 6.25) = 250 device units of plain background before the cell; if that eats
        // the whole width, the width test below skips the cell.
        if (i == 0 && level > 0) {
            const int indent = scaled(groupIndent() * level, scale);
            p->fillRect(QRect(r.left(), r.top(), indent, r.height()), printing ? QColor(Qt::white) : palette().base().color());
            r.setLeft(r.left() + indent);
        }
        if (r.width() > 0)
            drawCell(places[i].column, r);
    }
    // On screen the area right of the last column is cleared; the +1 is needed because
    // QRect::right() is inclusive.
    if (!places.isEmpty() && places.last().right < rowRect.right() && !printing)
        p->fillRect(QRect(places.last().right, rowRect.top(), rowRect.right() - places.last().right + 1,
                          rowRect.height()), palette().base());
}

// Fills the background, then draws exactly one kind of content: a picture, a check box, a lookup
// icon with optional text, or text that is either word-wrapped or elided to one line with the
// incremental-search highlight.
void TGridView::paintCell(TGridCellDraw &e) const
{
    QPainter *p = e.painter;
    const TGridColumn &col = d->m_model->column(e.column);
    p->fillRect(e.rect, e.background);
    // s turns the fixed pixel sizes below into device units: 1.0 on screen, logical dpi / 96 when
    // printing, so at 600 dpi s is 6.25 and the 3-pixel padding becomes 19.
    const double s = e.printing ? double(p->device()->logicalDpiX()) / 96.0 : 1.0;
    const QRect inner = e.rect.adjusted(scaled(3, s), scaled(1, s), -scaled(3, s), -scaled(1, s));
    p->setFont(e.font);
    p->setPen(e.textColor);
    if (col.type == TGridType::Picture) {
        const QPixmap pm = d->m_model->picture(e.record, e.column);
        if (!pm.isNull())
            p->drawPixmap(e.rect.adjusted(1, 1, -1, -1), pm);
        return;
    }
    if (col.type == TGridType::Boolean && col.lookup.isEmpty()) {
        // The box side is 13 scaled pixels but never taller than the padded cell, and it is
        // centered on the whole cell, ignoring alignment.
        const int size = qMin(scaled(13, s), inner.height());
        QRect box(0, 0, size, size);
        box.moveCenter(e.rect.center());
        p->setPen(e.printing ? QColor(Qt::black) : QColor(0x70, 0x70, 0x70));
        p->setBrush(Qt::white);
        p->drawRect(box.adjusted(0, 0, -1, -1));
        // The tick is a polyline through three points placed at fractions of the box, so it
        // follows the box size; the pen is at least one unit wide.
        if (d->m_model->value(e.record, e.column).toBool()) {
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
    // The first lookup item matching the value, directly or by string form, picks the icon; an
    // out-of-range imageIndex draws no icon but still ends the search. Text then starts 4 scaled
    // pixels right of the icon.
    if (!col.lookup.isEmpty() && !col.images.isEmpty()) {
        const QVariant v = d->m_model->value(e.record, e.column);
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
        // Without lookupShowsText only the icon is shown; when no item matched, the cell stays
        // empty.
        if (!col.lookupShowsText)
            return;
    }
    // Metrics are taken for the paint device so elision widths match the printer's resolution.
    const QFontMetrics fm(e.font, p->device());
    // Memo columns, and in the banded layout columns spanning more than one line, wrap at top-left
    // and ignore the model alignment and elision.
    const bool multiLine = col.memo || (isBanded() && col.lineCount > 1);
    if (multiLine) {
        p->drawText(textRect, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), e.text);
    } else {
        const QString shown = fm.elidedText(e.text, Qt::ElideRight, textRect.width());
        // Found text of the incremental search, white on orange.
        if (!e.printing && !d->m_searchText.isEmpty() && e.column == searchColumn() && e.record == focusedRecordIndex()
            && e.text.startsWith(d->m_searchText, Qt::CaseInsensitive) && !(e.alignment & Qt::AlignRight)) {
            // The highlighted part is cut from the elided string, so elision can shorten it.
            // Example: search "ab", text "Abcdef": "Ab" is drawn in the search colors, then "cdef"
            // starts at the highlight's advance width, always left aligned.
            const QString found = shown.left(d->m_searchText.size());
            const QRect hl(textRect.left(), textRect.top(), fm.horizontalAdvance(found), textRect.height());
            p->fillRect(hl.adjusted(0, 1, 0, -1), d->m_searchBackground);
            p->setPen(d->m_searchTextColor);
            p->drawText(hl, int(Qt::AlignLeft | Qt::AlignVCenter), found);
            p->setPen(e.textColor);
            p->drawText(textRect.adjusted(hl.width(), 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter),
                        shown.mid(found.size()));
            return;
        }
        // A zero alignment from the model falls back to left and vertically centered.
        p->drawText(textRect, int(e.alignment ? e.alignment : (Qt::AlignLeft | Qt::AlignVCenter)), shown);
    }
}

// Clears the indent left of the group cell, fills a TGridGroupRowDraw and offers it to
// customDrawGroupRow before defaultGroupRowDraw. On screen the expand button and bottom rule are
// drawn after the restore, so a handler cannot suppress them.
void TGridView::paintGroupRow(QPainter *p, const QRect &rowRect, const QModelIndex &index, bool selected,
                              const QVector<TGridColumnPlace> &places, bool printing, double scale) const
{
    // A negative group level from the model is treated as 0.
    const int level = qMax(0, d->m_model->groupLevel(index));
    const int firstLeft = places.isEmpty() ? rowRect.left() : places.first().left;
    const int indent = scaled(groupIndent(), scale);
    // Example: firstLeft 0, level 2, indent 20 puts the group cell's left edge at 40.
    const int cellLeft = firstLeft + level * indent;
    // When printing, the cell ends at the last column's edge minus one, because e.rect's width
    // adds 1 back to the inclusive right; on screen it runs to the row's end.
    const int right = printing ? (places.isEmpty() ? rowRect.right() : places.last().right - 1) : rowRect.right();
    p->fillRect(QRect(rowRect.left(), rowRect.top(), cellLeft - rowRect.left(), rowRect.height()),
                printing ? QColor(Qt::white) : palette().base().color());
    TGridGroupRowDraw e;
    e.painter = p;
    e.rect = QRect(cellLeft, rowRect.top(), right - cellLeft + 1, rowRect.height());
    e.index = index;
    e.model = d->m_model;
    e.level = level;
    e.text = d->m_model->groupRowText(index);
    e.background = printing ? QColor(0xF0, 0xF0, 0xF0) : (selected ? QColor(0xC8, 0xD4, 0xE8) : d->m_groupRowColor);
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
        // The button uses the unscaled screen size, sits one pixel inside the cell's left edge and
        // is vertically centered; the horizontal bar is always drawn, and the vertical bar that
        // makes a plus only when collapsed.
        const QRect box(firstLeft + level * indent + 1, rowRect.top() + (rowRect.height() - size) / 2, size, size);
        p->save();
        p->setPen(QColor(0x60, 0x60, 0x60));
        p->setBrush(Qt::white);
        p->drawRect(box.adjusted(0, 0, -1, -1));
        p->setPen(Qt::black);
        const int cy = box.top() + size / 2, cx = box.left() + size / 2;
        p->drawLine(box.left() + 2, cy, box.right() - 2, cy);
        if (!d->m_tree->isExpanded(index))
            p->drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
        p->restore();
        p->setPen(QColor(0xB0, 0xB0, 0xB0));
        p->drawLine(cellLeft, rowRect.bottom(), rowRect.right(), rowRect.bottom());
    }
}

// Walks the columns from right to left so that each non-empty summary's left edge limits how far
// the text on its left may run. Column 0 gets the group text left aligned; the others get
// right-aligned summaries.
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
            // The group text clears one expand button plus 3 scaled pixels for every level up to
            // and including this one, plus 2 per level. Example: button 9, level 1, scale 1 gives
            // pl.left + 24 + 2 = pl.left + 26.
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
        // Whitespace-only text and collapsed rects are skipped.
        if (!text.trimmed().isEmpty() && r.width() > 0)
            p->drawText(r, align, fm.elidedText(text, Qt::ElideRight, r.width()));
        // Only non-empty summaries move the limit, so the group text may run across columns
        // without one, ending 2 scaled pixels past the nearest summary column's left edge.
        if (i > 0 && !text.isEmpty())
            right = pl.left + scaled(2, e.scale);
    }
}
