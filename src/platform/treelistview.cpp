// TTreeList on screen: row layout, cell drawing, check boxes, keys and incremental search.
#include "platform/treelist_p.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
// The colours of the typed prefix that paint highlights during an incremental search.
const QColor kSearchBackground(255, 128, 64);
const QColor kSearchText(Qt::white);
// Inset in pixels on both sides of cell text, which also narrows the width that elidedText may
// use.
constexpr int kTextMargin = 3;
} // namespace

// ---------------------------------------------------------------- delegate

QRect TTreeListDelegate::checkRect(const QRect &cell, const QWidget *widget) const
{
    // The same rectangle serves for drawing in paint and for hit-testing in editorEvent, so a
    // click always matches the drawn box. For example, a 60x20 cell at x 100 with a 13x13
    // indicator gives a box at (123, 3).
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
    return QRect(cell.left() + (cell.width() - w) / 2, cell.top() + (cell.height() - h) / 2, w, h);
}

QSize TTreeListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const int box = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, option.widget);
    // The row height is the larger of the font height plus 6 and the indicator height plus 4. A
    // 16-pixel font with a 13-pixel box gives max(22, 17) = 22. The width is a fixed 40.
    return QSize(40, qMax(option.fontMetrics.height() + 6, box + 4));
}

void TTreeListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Fills a TTreeCellDraw from the option and offers it to the custom draw handler. If the
    // handler sets handled, nothing more is drawn. Otherwise the background is filled and the
    // column type picks the check box, icon or text.
    const TTreeNode *node = m_d->nodeOf(index);
    if (!node)
        return;
    const int column = index.column();
    const bool category = m_d->isCategory(node);
    const TTreeColumnType type = m_d->m_columns[column].type;
    const QWidget *widget = option.widget;
    // The Active colour group is used only while the widget has focus, so a selection in an
    // unfocused list takes the Inactive colours.
    const QPalette::ColorGroup group = widget && widget->hasFocus() ? QPalette::Active : QPalette::Inactive;

    TTreeCellDraw e;
    e.painter = painter;
    e.rect = option.rect;
    e.node = node;
    e.column = column;
    e.level = node->level();
    // A category row shows the category column's value in every cell it paints, not that cell's
    // display text.
    e.text = category ? node->value(m_d->m_categoryColumn).toString() : m_d->displayText(node, column);
    e.selected = option.state & QStyle::State_Selected;
    e.background = e.selected ? option.palette.color(group, QPalette::Highlight) : option.palette.color(group, QPalette::Base);
    e.textColor = e.selected ? option.palette.color(group, QPalette::HighlightedText) : option.palette.color(group, QPalette::Text);
    e.font = option.font;
    if (category)
        e.font.setBold(true);
    if (m_d->m_customDraw) {
        // The save and restore keep painter changes made by the handler out of the default drawing
        // that follows.
        painter->save();
        m_d->m_customDraw(e);
        painter->restore();
        if (e.handled)
            return;
    }

    painter->save();
    painter->fillRect(e.rect, e.background);
    // A category row skips the check and icon branches and falls through to the text branch, even
    // in those columns.
    if (!category && type == TTreeColumnType::Check) {
        QStyleOptionButton box;
        box.rect = checkRect(e.rect, widget);
        box.state = QStyle::State_Enabled | (node->value(column).toBool() ? QStyle::State_On : QStyle::State_Off);
        box.palette = option.palette;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    } else if (!category && type == TTreeColumnType::Icon) {
        const QVariant v = node->value(column);
        QIcon icon;
        // Only a QIcon or a QPixmap value yields an icon. Any other value leaves it null and
        // nothing is drawn.
        if (v.typeId() == QMetaType::QIcon)
            icon = v.value<QIcon>();
        else if (v.typeId() == QMetaType::QPixmap)
            icon = QIcon(v.value<QPixmap>());
        if (!icon.isNull()) {
            // The icon is a centred square of side min(height, width) - 2, so an 18-pixel-high,
            // 40-pixel-wide cell gets 16x16.
            const int s = qMin(e.rect.height() - 2, e.rect.width() - 2);
            icon.paint(painter, QRect(e.rect.left() + (e.rect.width() - s) / 2, e.rect.top() + (e.rect.height() - s) / 2, s, s));
        }
    } else if (!e.text.isEmpty()) {
        painter->setFont(e.font);
        const QFontMetrics fm(e.font);
        const QRect textRect = e.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
        // Integer cells are right-aligned, and that alignment also rules out the search highlight
        // below.
        const Qt::Alignment align = (type == TTreeColumnType::Integer && !category ? Qt::AlignRight : Qt::AlignLeft)
                                    | Qt::AlignVCenter;
        const QString shown = fm.elidedText(e.text, Qt::ElideRight, textRect.width());
        const QString &search = m_d->m_searchText;
        // The prefix test runs on the elided text, so a match cut off by the ellipsis is drawn
        // without a highlight.
        if (!search.isEmpty() && node == m_d->m_focused && column == m_d->searchColumn() && !category
            && (align & Qt::AlignLeft) && shown.startsWith(search, Qt::CaseInsensitive)) {
            // The typed part stands out.
            const QString head = shown.left(search.size());
            const int headWidth = fm.horizontalAdvance(head);
            const QRect headRect(textRect.left(), e.rect.top() + 1, headWidth, e.rect.height() - 2);
            painter->fillRect(headRect, kSearchBackground);
            painter->setPen(kSearchText);
            painter->drawText(headRect, Qt::AlignLeft | Qt::AlignVCenter, head);
            painter->setPen(e.textColor);
            // The rest of the text starts headWidth to the right, straight after the highlighted
            // part.
            painter->drawText(textRect.adjusted(headWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, shown.mid(search.size()));
        } else {
            painter->setPen(e.textColor);
            painter->drawText(textRect, int(align), shown);
        }
    }
    painter->restore();
}

bool TTreeListDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Only the check column of a user-checkable row is handled here. Returning false passes every
    // other event to the default handling.
    if (index.column() != m_d->m_checkColumn || !(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    const auto *me = static_cast<QMouseEvent *>(event);
    // A click outside the box but inside the cell falls through, so it still selects the row.
    if (me->button() != Qt::LeftButton || !checkRect(option.rect, option.widget).contains(me->position().toPoint()))
        return false;
    // The toggle happens only on release. The double-click event itself is swallowed without a
    // second toggle.
    if (type == QEvent::MouseButtonRelease)
        m_d->userToggle(m_d->nodeOf(index));
    return true;   // a double click on the box neither expands nor opens the row
}

// ---------------------------------------------------------------- view

TTreeListView::TTreeListView(TTreeListPrivate *d, QWidget *parent) : QTreeView(parent), m_d(d) {}

QRect TTreeListView::cellSpan(const TTreeNode *node, int column) const
{
    // Returns only x and width, with top and height 0, and callers take y from the row. The indent
    // is indentation × (level + 1 if the root is decorated), so 20 × (2 + 1) = 60 at level 2. A
    // category row runs from the tree column plus indent to the viewport's right edge.
    const int tree = m_d->treeColumn();
    if (tree < 0 || !node)
        return QRect();
    const int width = viewport()->width();
    const int treeLeft = header()->sectionViewportPosition(tree);
    const int indent = indentation() * (node->level() + (rootIsDecorated() ? 1 : 0));
    if (m_d->isCategory(node)) {
        const int x = treeLeft + indent;
        return QRect(x, 0, qMax(0, width - x), 0);
    }
    int x = header()->sectionViewportPosition(column);
    // Columns at or right of the tree column in visual order shift by the indent, and columns to
    // its left stay put.
    if (header()->visualIndex(column) >= header()->visualIndex(tree))
        x += indent;
    int w = header()->sectionSize(column);
    if (column == m_d->lastVisibleColumn())   // to the end of the header or the viewport
        w = qMax(header()->sectionViewportPosition(column) + header()->sectionSize(column), width) - x;
    return QRect(x, 0, qMax(0, w), 0);
}

QRect TTreeListView::visualRect(const QModelIndex &index) const
{
    // Takes y and height from the base rectangle of the tree-column cell and x and width from
    // cellSpan. The base handles hidden columns, except for the category column on a category row.
    const TTreeNode *node = m_d->nodeOf(index);
    const int tree = m_d->treeColumn();
    if (!node || tree < 0)
        return QTreeView::visualRect(index);
    // A category row's text comes from a column that is usually hidden.
    if (isColumnHidden(index.column()) && !(m_d->isCategory(node) && index.column() == m_d->m_categoryColumn))
        return QTreeView::visualRect(index);
    const QRect r = QTreeView::visualRect(index.siblingAtColumn(tree));
    // An invalid base rectangle, for a row not laid out, is passed on unchanged.
    if (!r.isValid())
        return r;
    const QRect span = cellSpan(node, index.column());
    return QRect(span.x(), r.y(), span.width(), r.height());
}

QModelIndex TTreeListView::indexAt(const QPoint &pos) const
{
    // The base call finds the row, and the column is then chosen by the shifted spans. Sections
    // are walked in visual order and the first visible one containing x wins. A category row, or a
    // point beyond every span, maps to the tree column.
    const QModelIndex idx = QTreeView::indexAt(pos);
    const TTreeNode *node = m_d->nodeOf(idx);
    if (!node)
        return idx;
    const int tree = m_d->treeColumn();
    if (m_d->isCategory(node))
        return idx.siblingAtColumn(tree);
    for (int v = 0; v < header()->count(); ++v) {
        const int c = header()->logicalIndex(v);
        if (header()->isSectionHidden(c))
            continue;
        const QRect span = cellSpan(node, c);
        if (pos.x() >= span.left() && pos.x() <= span.right())
            return idx.siblingAtColumn(c);
    }
    return idx.siblingAtColumn(tree);
}

void TTreeListView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TTreeNode *node = m_d->nodeOf(index);
    const int tree = m_d->treeColumn();
    // Replaces the base row painting. It clears the full viewport width, draws branches in the
    // indent area, lets the delegate paint each visible column at its cellSpan, and finally draws
    // the focus frame.
    const QRect rowRect(0, option.rect.top(), viewport()->width(), option.rect.height());
    painter->fillRect(rowRect, palette().brush(QPalette::Base));
    if (!node || tree < 0)
        return;
    const int treeLeft = header()->sectionViewportPosition(tree);
    const int indent = indentation() * (node->level() + (rootIsDecorated() ? 1 : 0));
    // A top-level row with no root decoration has no indent, so it draws no branches.
    if (indent > 0)
        drawBranches(painter, QRect(treeLeft, rowRect.top(), indent, rowRect.height()), index);

    QStyleOptionViewItem opt = option;
    // The selected state is read again from the selection model, and the delegate draws it through
    // opt.state.
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    opt.state.setFlag(QStyle::State_Selected, selected);
    opt.widget = this;
    auto paintCell = [&](int column) {
        const QRect span = cellSpan(node, column);
        opt.rect = QRect(span.x(), rowRect.top(), span.width(), rowRect.height());
        // Spans of zero width, or lying wholly left of the viewport, are not painted.
        if (opt.rect.width() > 0 && opt.rect.right() >= 0)
            itemDelegate()->paint(painter, opt, index.siblingAtColumn(column));
    };
    if (m_d->isCategory(node)) {
        // Only the category column is painted, across the whole row, even though that column is
        // usually hidden.
        paintCell(m_d->m_categoryColumn);
    } else {
        for (int v = 0; v < header()->count(); ++v) {
            const int c = header()->logicalIndex(v);
            if (!header()->isSectionHidden(c))
                paintCell(c);
        }
    }
    const QModelIndex current = currentIndex();
    // The frame is compared by node, so a current index in any column of this row draws it. It
    // runs from the indented start of the row to the viewport's right edge.
    if (hasFocus() && current.isValid() && m_d->nodeOf(current) == node) {
        painter->save();
        QPen pen(selected ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text));
        pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(treeLeft + indent, rowRect.top(), rowRect.width() - treeLeft - indent, rowRect.height())
                              .adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

void TTreeListView::keyboardSearch(const QString &search)
{
    // Replaces QTreeView's own search. With search disabled, typing selects nothing.
    if (m_d->m_searchEnabled)
        m_d->handleSearchKey(search);
}

void TTreeListView::keyPressEvent(QKeyEvent *event)
{
    // Shift does not count, so capital letters continue a search.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // While a search is active, Escape, Backspace and printable keys are taken here before the
    // default navigation sees them.
    if (m_d->m_searchEnabled && !m_d->m_searchText.isEmpty()) {
        if (event->key() == Qt::Key_Escape) {
            m_d->q->clearSearch();
            return;
        }
        if (event->key() == Qt::Key_Backspace) {
            QString text = m_d->m_searchText;
            // Backspace drops the last character. An emptied text clears the search, and a shorter
            // one runs the search again.
            text.chop(1);
            if (text.isEmpty())
                m_d->q->clearSearch();
            else
                m_d->q->incrementalSearch(text);
            return;
        }
        // Typed text continues the search, also "+", "-" and blanks inside names.
        if (plain && !event->text().isEmpty() && event->text().at(0).isPrint()) {
            m_d->handleSearchKey(event->text());
            return;
        }
    }
    // Space arrives here only when no search is active, since during a search it continues the
    // text. It toggles the focused row's check if that cell is user-checkable, and otherwise the
    // default handling runs.
    if (event->key() == Qt::Key_Space && plain && m_d->m_focused) {
        const QModelIndex check = m_d->indexOf(m_d->m_focused, m_d->m_checkColumn);
        if (check.isValid() && (check.flags() & Qt::ItemIsUserCheckable)) {
            m_d->userToggle(m_d->m_focused);
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void TTreeListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base update runs first, so the view's current index is already set when the shared state
    // hears of it.
    QTreeView::currentChanged(current, previous);
    m_d->onCurrentChanged(current);
}

void TTreeListPrivate::handleSearchKey(const QString &text)
{
    // A search never starts with a blank (space on a row without a check box).
    if (text.isEmpty() || (m_searchText.isEmpty() && text.trimmed().isEmpty()))
        return;
    // The new characters are appended to the text typed so far. A false result from
    // incrementalSearch only beeps.
    if (!q->incrementalSearch(m_searchText + text))
        QApplication::beep();
}
