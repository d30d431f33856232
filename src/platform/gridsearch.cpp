// Incremental search: typed text finds the first record whose search column starts with it.
#include "platform/gridview_p.h"
#include <QApplication>

void TGridView::setIncrementalSearch(bool on)
{
    d->m_searchEnabled = on;
}

bool TGridView::incrementalSearchEnabled() const
{
    return d->m_searchEnabled;
}

QString TGridView::searchText() const
{
    return d->m_searchText;
}

void TGridView::setSearchColumn(int column)
{
    d->m_searchColumn = column;
}

void TGridView::setSearchHighlight(const QColor &background, const QColor &text)
{
    d->m_searchBackground = background;
    d->m_searchTextColor = text;
}

// An explicitly set column (>= 0) always wins. Otherwise the current cell's column is used if it
// is usable, then the first visible Text column, then any usable visible column, and -1 when none
// qualifies. Usable means in range, visible, searchable, not Picture, and not a Boolean without a
// lookup.
int TGridView::searchColumn() const
{
    if (d->m_searchColumn >= 0)
        return d->m_searchColumn;
    auto usable = [this](int c) {
        if (c < 0 || c >= d->m_model->columnTotal())
            return false;
        const TGridColumn &col = d->m_model->column(c);
        return col.visible && col.searchable && col.type != TGridType::Picture
               && !(col.type == TGridType::Boolean && col.lookup.isEmpty());
    };
    const QModelIndex cur = d->m_tree->currentIndex();
    // Group rows and the tree-position column are skipped, so the focused cell's column is only
    // used on a record row.
    if (cur.isValid() && !d->m_model->isGroupRow(cur) && cur.column() != d->m_tree->treePosition()
        && usable(cur.column()))
        return cur.column();
    for (int c : visibleColumns())
        if (usable(c) && d->m_model->column(c).type == TGridType::Text)
            return c;
    for (int c : visibleColumns())
        if (usable(c))
            return c;
    return -1;
}

// The search always begins at the focused record itself, so a longer prefix that still matches the
// current record keeps focus where it is.
bool TGridView::incrementalSearch(const QString &text)
{
    // Empty text ends the search and counts as success.
    if (text.isEmpty()) {
        clearSearch();
        return true;
    }
    const int column = searchColumn();
    // With no searchable column, nothing is searched and the caller sees a failed search.
    if (column < 0)
        return false;
    // The search walks the display order and wraps around. For example, with n = 5 and the focused
    // record at position 3, it checks positions 3, 4, 0, 1, 2.
    const QVector<int> &order = d->m_model->displayOrder();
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
        QModelIndex idx = d->m_tree->currentIndex().siblingAtColumn(0);
        // A focused group row starts the search at its first record: the code follows first
        // children through nested groups down to a record row.
        while (idx.isValid() && d->m_model->isGroupRow(idx) && d->m_model->rowCount(idx) > 0)
            idx = d->m_model->index(0, 0, idx);
        const int rec = d->m_model->recordOf(idx);
        // If no record was reached (rec < 0), the start stays at position 0.
        for (int i = 0; i < n && rec >= 0; ++i)
            if (order[i] == rec) {
                start = i;
                break;
            }
    }
    for (int k = 0; k < n; ++k) {
        const int record = order[(start + k) % n];
        if (d->m_model->displayText(record, column).startsWith(text, Qt::CaseInsensitive)) {
            // m_searching is raised around the focus move so that onCurrentChanged keeps the
            // search text and focusRecord places the cursor in the search column.
            d->m_searching = true;
            d->m_searchText = text;
            d->focusRecord(record);
            d->m_searching = false;
            d->m_tree->viewport()->update();
            return true;
        }
    }
    // On a miss, m_searchText keeps the previous prefix, so the failing keystroke is dropped.
    return false;
}

// Unlike incrementalSearch, this steps from the focused record to its neighbours and never wraps.
// If the focused record is not in the display order, start stays -1: forward begins at position 0,
// and backward finds nothing.
bool TGridView::findNext(bool forward)
{
    if (d->m_searchText.isEmpty())
        return false;
    const int column = searchColumn();
    const QVector<int> &order = d->m_model->displayOrder();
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
        if (d->m_model->displayText(record, column).startsWith(d->m_searchText, Qt::CaseInsensitive)) {
            d->m_searching = true;
            d->focusRecord(record);
            d->m_searching = false;
            d->m_tree->viewport()->update();
            return true;
        }
    }
    return false;
}

void TGridView::clearSearch()
{
    d->m_searchText.clear();
    d->m_tree->viewport()->update();
}

void TGridViewPrivate::handleSearchKey(const QString &text)
{
    if (text.isEmpty())
        return;
    // Each typed chunk extends the current prefix. A beep marks a prefix that matches no record,
    // and the old prefix stays in force.
    if (!q->incrementalSearch(m_searchText + text))
        QApplication::beep();
}
