/*
 * Holds the grid's cells in one flat, record-major array and shows them to views as a tree: group
 * rows built from the group columns with records as leaves, or a flat list when nothing is
 * grouped. Changes made between beginUpdate and endUpdate only mark the model dirty. The outermost
 * endUpdate runs rebuild, which filters and sorts records, builds the group nodes, recomputes
 * summaries and resets the model. An index's internal id is its container node plus one, and rows
 * map to records through m_order and the node ranges.
 */
#include "platform/gridmodel.h"
#include "base/omxcDateTime.h"
#include "platform/displayformat.h"
#include <QBuffer>
#include <QCollator>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isEmptyValue(const QVariant &v)
{
    // Empty means no value, a null value or an empty string; a zero number is not empty.
    if (!v.isValid() || v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty();
    return false;
}

bool isNumericType(TGridType t)
{
    switch (t) {
    case TGridType::Integer:
    case TGridType::Boolean:
    case TGridType::DateTime:
    case TGridType::Date:
    case TGridType::Time:
    case TGridType::Float:
        return true;
    default:
        return false;
    }
}

// Every empty cell gets negative infinity as its key, so empty cells compare equal to each other,
// form one group and come first in ascending order.
constexpr double kEmptyKey = -std::numeric_limits<double>::infinity();
// Invalid values sort after the empty ones and before every real value.
constexpr double kInvalidKey = std::numeric_limits<double>::lowest();

enum class TCellState { Empty, Invalid, Value };

// A numeric cell holding NaN (an invalid date, size or duration) or a negative duration is
// invalid; a date-time of day 0 at midnight (nothing written) is empty.
TCellState cellState(TGridType type, const QVariant &v)
{
    if (isEmptyValue(v))
        return TCellState::Empty;
    // Text, picture and Boolean cells are never invalid: anything that is not empty counts as a
    // value.
    if (!isNumericType(type) || type == TGridType::Boolean)
        return TCellState::Value;
    const double d = v.toDouble();
    // NaN or infinity in a numeric cell makes it invalid before any type check.
    if (!std::isfinite(d))
        return TCellState::Invalid;
    switch (type) {
    case TGridType::DateTime:
    case TGridType::Date: {
        const TDateTime dt(d);
        if (!dt.isValid())
            return TCellState::Invalid;
        return dt.isZero() ? TCellState::Empty : TCellState::Value;
    }
    case TGridType::Time:
        return d < 0 ? TCellState::Invalid : TCellState::Value;
    default:
        return TCellState::Value;
    }
}

} // namespace

QCollator GridTextCollator()
{
    // The lists hold Croatian names: č ć dž đ lj nj š ž sort in their places whatever the
    // workstation's language.
    QCollator collator(QLocale(QLocale::Croatian, QLocale::Croatia));
    // Comparison ignores case; sortKeys breaks ties between strings the collator sees as equal by
    // comparing them exactly.
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

TGridModel::TGridModel(QObject *parent) : QAbstractItemModel(parent)
{
    // Each picture is inserted at cost 1, so at most 400 decoded pictures are kept.
    m_pictures.setMaxCost(400);
}

TGridModel::~TGridModel() = default;

// ---------------------------------------------------------------- columns

int TGridModel::addColumn(const TGridColumn &column)
{
    beginUpdate();
    // Cells are record-major: widen every record.
    const int oldCols = int(m_columns.size());
    m_columns.append(column);
    if (m_recordCount > 0) {
        QVector<QVariant> cells(qsizetype(m_recordCount) * (oldCols + 1));
        for (int r = 0; r < m_recordCount; ++r)
            for (int c = 0; c < oldCols; ++c)
                cells[qsizetype(r) * (oldCols + 1) + c] = m_cells[qsizetype(r) * oldCols + c];
        m_cells.swap(cells);
    }
    // Picture cache keys are record times column count plus column, so they go stale when the
    // column count changes.
    m_pictures.clear();
    m_dirty = true;
    endUpdate();
    emit columnsChanged();
    return oldCols;
}

int TGridModel::columnIndex(const QString &name) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].name == name)
            return c;
    return -1;
}

void TGridModel::setColumnVisible(int c, bool visible)
{
    if (c < 0 || c >= m_columns.size() || m_columns[c].visible == visible)
        return;
    m_columns[c].visible = visible;
    // Visibility matters to filtering only when a text filter searches all visible columns (no
    // filter column); only then is a rebuild triggered.
    if (!m_filterText.isEmpty() && m_filterColumn < 0) {
        beginUpdate();
        m_dirty = true;
        endUpdate();
    }
    emit columnsChanged();
}

void TGridModel::setColumnCaption(int c, const QString &caption)
{
    if (c < 0 || c >= m_columns.size())
        return;
    m_columns[c].caption = caption;
    emit headerDataChanged(Qt::Horizontal, c, c);
    emit columnsChanged();
}

void TGridModel::setColumnWidth(int c, int width)
{
    if (c < 0 || c >= m_columns.size())
        return;
    m_columns[c].width = width;
    emit columnsChanged();
}

// ---------------------------------------------------------------- updates

void TGridModel::beginUpdate()
{
    // Calls nest. updateStarted is emitted only by the outermost begin.
    if (m_updateLock++ == 0)
        emit updateStarted();
}

void TGridModel::endUpdate()
{
    // An endUpdate without a matching beginUpdate is ignored.
    if (m_updateLock <= 0)
        return;
    if (--m_updateLock > 0)
        return;
    // Only the outermost end rebuilds, and only when something marked the model dirty;
    // updateFinished is emitted there either way.
    if (m_dirty)
        rebuild();
    emit updateFinished();
}

void TGridModel::requestRebuild()
{
    beginUpdate();
    m_dirty = true;
    endUpdate();
}

// ---------------------------------------------------------------- records

void TGridModel::setRecordCount(int count)
{
    // Negative counts become 0. An unchanged count returns early, except 0, which always rebuilds.
    count = qMax(0, count);
    if (count == m_recordCount && count != 0)
        return;
    beginUpdate();
    // Shrinking drops trailing records and marks the rebuild as a reload. Because cells are
    // record-major, resize keeps the remaining records' cells in place.
    if (count < m_recordCount)
        m_reloaded = true;
    m_cells.resize(qsizetype(count) * m_columns.size());
    if (count < m_recordCount)
        m_pictures.clear();
    m_recordCount = count;
    m_dirty = true;
    endUpdate();
}

int TGridModel::appendRecord()
{
    beginUpdate();
    const int r = m_recordCount++;
    const qsizetype need = qsizetype(m_recordCount) * m_columns.size();
    // Capacity grows to at least double, so a run of appends reallocates only occasionally.
    if (m_cells.capacity() < need)
        m_cells.reserve(qMax<qsizetype>(need, m_cells.capacity() * 2));
    m_cells.resize(need);
    m_dirty = true;
    endUpdate();
    return r;
}

void TGridModel::deleteRecord(int record)
{
    if (record < 0 || record >= m_recordCount)
        return;
    beginUpdate();
    const int cols = int(m_columns.size());
    // The record's whole slice is removed, so every later record's number drops by one. This is
    // why pictures are cleared and the rebuild is marked as a reload.
    m_cells.remove(qsizetype(record) * cols, cols);
    --m_recordCount;
    m_pictures.clear();
    m_reloaded = true;
    m_dirty = true;
    endUpdate();
}

QVariant TGridModel::value(int record, int column) const
{
    if (record < 0 || record >= m_recordCount || column < 0 || column >= m_columns.size())
        return QVariant();
    return m_cells[qsizetype(record) * m_columns.size() + column];
}

// True when changing a cell of this column could move its record: the column groups, sorts or is
// searched by the text filter. Any predicate filter makes every column count, since its inputs are
// not known.
bool TGridModel::columnAffectsLayout(int column) const
{
    if (m_groupColumns.contains(column))
        return true;
    for (const auto &s : m_sortColumns)
        if (s.first == column)
            return true;
    if (!m_filterText.isEmpty() && (m_filterColumn == column || (m_filterColumn < 0 && m_columns[column].visible)))
        return true;
    return bool(m_filterPredicate);
}

void TGridModel::setValue(int record, int column, const QVariant &value)
{
    if (record < 0 || record >= m_recordCount || column < 0 || column >= m_columns.size())
        return;
    QVariant &cell = m_cells[qsizetype(record) * m_columns.size() + column];
    // The cached picture is dropped so the next picture() call decodes the new value.
    if (m_columns[column].type == TGridType::Picture)
        m_pictures.remove(qint64(record) * m_columns.size() + column);
    // Inside an update the cell is only stored and marked dirty; rows move at endUpdate.
    if (m_updateLock > 0) {
        cell = value;
        m_dirty = true;
        return;
    }
    if (columnAffectsLayout(column)) {
        beginUpdate();
        cell = value;
        m_dirty = true;
        endUpdate();
        return;
    }
    // When the change cannot move the record there is no reset: the record's row reports
    // dataChanged across all columns, and summaries are recomputed. A filtered-out record has no
    // index, so it gets neither.
    cell = value;
    const QModelIndex first = indexOfRecord(record, 0);
    if (first.isValid()) {
        emit dataChanged(first, first.siblingAtColumn(columnCount() - 1));
        computeSummaries();
        emit summariesChanged();
    }
}

void TGridModel::setValue(int record, int column, TDateTime value)
{
    // Date-times are stored as their day count in a double.
    setValue(record, column, QVariant(value.days()));
}

QString TGridModel::formatValue(int column, const QVariant &v) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const TGridColumn &col = m_columns[column];
    // Empty cells show nothing and invalid ones show InvalidValueText, before any lookup or type
    // formatting.
    switch (cellState(col.type, v)) {
    case TCellState::Empty:
        return QString();
    case TCellState::Invalid:
        return InvalidValueText;
    case TCellState::Value:
        break;
    }
    if (!col.lookup.isEmpty()) {
        for (const TGridLookupItem &item : col.lookup) {
            // For numeric types a lookup item also matches by numeric equality, so 1 and 1.0
            // match. A value with no matching item shows an empty string.
            if (item.value == v || (isNumericType(col.type) && item.value.toDouble() == v.toDouble()))
                return item.text;
        }
        return QString();
    }
    switch (col.type) {
    case TGridType::Integer:
        if (!col.displayFormat.isEmpty())
            return FormatFloat(col.displayFormat, v.toDouble());
        return QString::number(v.toLongLong());
    case TGridType::Float:
        if (!col.displayFormat.isEmpty())
            return FormatFloat(col.displayFormat, v.toDouble());
        // Floats without a display format use 15 significant digits in the current locale.
        return QLocale().toString(v.toDouble(), 'g', 15);
    case TGridType::Boolean:
        return v.toBool() ? tr("Yes") : tr("No");
    case TGridType::DateTime:
        return DateTimeText(TDateTime(v.toDouble()));
    case TGridType::Date:
        return ShortDateText(TDateTime(v.toDouble()));
    case TGridType::Time:
        return LongTimeText(TDateTime(v.toDouble()));
    case TGridType::Picture:
        return QString();
    case TGridType::Text:
        break;
    }
    return v.toString();
}

QString TGridModel::displayText(int record, int column) const
{
    return formatValue(column, value(record, column));
}

QIcon TGridModel::lookupImage(int column, const QVariant &v) const
{
    if (column < 0 || column >= m_columns.size())
        return QIcon();
    const TGridColumn &col = m_columns[column];
    if (col.images.isEmpty())
        return QIcon();
    for (const TGridLookupItem &item : col.lookup) {
        // Items match by equality or by string form; an imageIndex outside the list gives a null
        // icon.
        if (!(item.value == v || item.value.toString() == v.toString()))
            continue;
        return col.images.value(item.imageIndex);
    }
    return QIcon();
}

QPixmap TGridModel::picture(int record, int column) const
{
    const QVariant v = value(record, column);
    if (isEmptyValue(v))
        return QPixmap();
    const qint64 key = qint64(record) * m_columns.size() + column;
    if (QPixmap *cached = m_pictures.object(key))
        return *cached;
    QPixmap pm;
    // A cell may hold a QPixmap, a QImage or encoded bytes decoded with QImageReader. A failed
    // decode caches a null pixmap, so it is not tried again until the cache entry goes.
    if (v.typeId() == QMetaType::QPixmap) {
        pm = v.value<QPixmap>();
    } else if (v.typeId() == QMetaType::QImage) {
        pm = QPixmap::fromImage(v.value<QImage>());
    } else {
        QByteArray bytes = v.toByteArray();
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        if (!image.isNull())
            pm = QPixmap::fromImage(image);
    }
    m_pictures.insert(key, new QPixmap(pm), 1);
    return pm;
}

// ---------------------------------------------------------------- sorting, grouping, filtering

void TGridModel::setSortColumns(const QList<QPair<int, Qt::SortOrder>> &columns)
{
    m_sortColumns.clear();
    // Out-of-range columns are dropped without notice, and the model rebuilds even when the list
    // is unchanged.
    for (const auto &s : columns)
        if (s.first >= 0 && s.first < m_columns.size())
            m_sortColumns.append(s);
    requestRebuild();
    emit sortingChanged();
}

void TGridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // Sorting a group column changes that group's order instead of the sort columns.
    if (m_groupColumns.contains(column)) {
        setGroupOrder(column, order);
        return;
    }
    if (!m_columns[column].sortable)
        return;
    // Any earlier sort columns are replaced by this single one.
    setSortColumns({qMakePair(column, order)});
}

Qt::SortOrder TGridModel::sortOrderOf(int column, bool *sorted) const
{
    if (sorted)
        *sorted = false;
    // Group columns report as sorted with their group order, ahead of any matching sort column.
    if (m_groupColumns.contains(column)) {
        if (sorted)
            *sorted = true;
        return groupOrder(column);
    }
    for (const auto &s : m_sortColumns)
        if (s.first == column) {
            if (sorted)
                *sorted = true;
            return s.second;
        }
    return Qt::AscendingOrder;
}

void TGridModel::setGroupColumns(const QList<int> &columns)
{
    QList<int> cleaned;
    // Out-of-range and repeated entries are dropped, keeping the first occurrence. An unchanged
    // result does not rebuild.
    for (int c : columns)
        if (c >= 0 && c < m_columns.size() && !cleaned.contains(c))
            cleaned.append(c);
    if (cleaned == m_groupColumns)
        return;
    m_groupColumns = cleaned;
    requestRebuild();
    emit groupingChanged();
}

void TGridModel::groupBy(int column, int level)
{
    if (column < 0 || column >= m_columns.size())
        return;
    QList<int> cols = m_groupColumns;
    const int old = cols.indexOf(column);
    // Moving a group that already exists removes it first and shifts the target level down past
    // its old slot. Example: groups A, B, C with groupBy(A, 2) leave B, C, the level becomes 1,
    // and the result is B, A, C. A level outside 0 to count appends.
    if (old >= 0) {
        cols.removeAt(old);
        if (level > old)
            --level;
    }
    if (level < 0 || level > cols.size())
        level = int(cols.size());
    cols.insert(level, column);
    setGroupColumns(cols);
}

void TGridModel::ungroup(int column)
{
    QList<int> cols = m_groupColumns;
    if (cols.removeAll(column) > 0)
        setGroupColumns(cols);
}

void TGridModel::setGroupOrder(int column, Qt::SortOrder order)
{
    // The order is set and the model rebuilds even when the order is the same as before.
    m_groupOrders[column] = order;
    requestRebuild();
    emit sortingChanged();
}

void TGridModel::setFilterText(const QString &text, int column)
{
    // The text is trimmed, so whitespace alone clears the text filter. The same text and column is
    // a no-op.
    const QString t = text.trimmed();
    if (t == m_filterText && column == m_filterColumn)
        return;
    m_filterText = t;
    m_filterColumn = column;
    requestRebuild();
    emit filterChanged();
}

void TGridModel::setFilterPredicate(std::function<bool(int)> predicate)
{
    // The predicate is replaced without comparison; passing nullptr removes it.
    m_filterPredicate = std::move(predicate);
    requestRebuild();
    emit filterChanged();
}

void TGridModel::clearFilter()
{
    if (!isFiltered())
        return;
    m_filterText.clear();
    m_filterColumn = -1;
    m_filterPredicate = nullptr;
    requestRebuild();
    emit filterChanged();
}

bool TGridModel::passesFilter(int record) const
{
    // The predicate is checked first. Then each space-separated word must appear, ignoring case,
    // in the display text of some searched column: the filter column alone, or else every visible
    // or grouped column. Columns that are not filterable and picture columns are skipped. Example:
    // "ana 12" passes only if both words are found, possibly in different columns.
    if (m_filterPredicate && !m_filterPredicate(record))
        return false;
    if (m_filterText.isEmpty())
        return true;
    const QStringList words = m_filterText.split(u' ', Qt::SkipEmptyParts);
    for (const QString &word : words) {
        bool found = false;
        for (int c = 0; c < m_columns.size() && !found; ++c) {
            if (m_filterColumn >= 0 ? c != m_filterColumn : !(m_columns[c].visible || m_groupColumns.contains(c)))
                continue;
            if (!m_columns[c].filterable || m_columns[c].type == TGridType::Picture)
                continue;
            found = displayText(record, c).contains(word, Qt::CaseInsensitive);
        }
        if (!found)
            return false;
    }
    return true;
}

QVector<double> TGridModel::sortKeys(int column) const
{
    // Every key starts as the empty key, so empty cells need no handling below.
    QVector<double> keys(m_recordCount, kEmptyKey);
    const qsizetype cols = m_columns.size();
    const TGridType type = m_columns[column].type;
    if (isNumericType(type)) {
        for (int r = 0; r < m_recordCount; ++r) {
            const QVariant &v = m_cells[qsizetype(r) * cols + column];
            switch (cellState(type, v)) {
            case TCellState::Empty:
                break;
            case TCellState::Invalid:
                keys[r] = kInvalidKey;
                break;
            case TCellState::Value:
                keys[r] = v.toDouble();
                break;
            }
        }
        return keys;
    }
    // Text: rank of each distinct value, ordered case-insensitively (then exactly).
    QHash<QString, int> ids;
    QVector<QString> distinct;
    QVector<int> idOf(m_recordCount, -1);
    // Each distinct string gets an id in order of first appearance; empty cells keep id -1.
    for (int r = 0; r < m_recordCount; ++r) {
        const QVariant &v = m_cells[qsizetype(r) * cols + column];
        if (isEmptyValue(v))
            continue;
        const QString s = v.toString();
        auto it = ids.constFind(s);
        if (it == ids.constEnd()) {
            it = ids.insert(s, int(distinct.size()));
            distinct.append(s);
        }
        idOf[r] = it.value();
    }
    // Collation keys made once per distinct value.
    const QCollator collator = GridTextCollator();
    QVector<QCollatorSortKey> collated;
    collated.reserve(distinct.size());
    for (const QString &s : std::as_const(distinct))
        collated.append(collator.sortKey(s));
    QVector<int> byRank(distinct.size());
    for (int i = 0; i < byRank.size(); ++i)
        byRank[i] = i;
    // Ids are ordered by collation key, with ties broken by plain string comparison, so strings
    // the collator treats as equal (such as "A" and "a") still get distinct, fixed ranks.
    std::sort(byRank.begin(), byRank.end(), [&](int a, int b) {
        const int ci = collated[a].compare(collated[b]);
        if (ci != 0)
            return ci < 0;
        return distinct[a] < distinct[b];
    });
    QVector<int> rank(distinct.size());
    for (int i = 0; i < byRank.size(); ++i)
        rank[byRank[i]] = i;
    // Ranks are 0 and up, so text values always sort above empty cells.
    for (int r = 0; r < m_recordCount; ++r)
        if (idOf[r] >= 0)
            keys[r] = rank[idOf[r]];
    return keys;
}

void TGridModel::rebuild()
{
    // The reload flag is taken and cleared before any signal, so handlers that change the model
    // start from a clean state.
    const bool reloaded = m_reloaded;
    m_reloaded = false;
    m_dirty = false;
    emit aboutToRebuild(reloaded);
    // A full reset, so views must query everything again.
    beginResetModel();

    m_order.clear();
    m_order.reserve(m_recordCount);
    // m_order starts as the passing records in record order, which the stable sort keeps among
    // equal keys.
    for (int r = 0; r < m_recordCount; ++r)
        if (passesFilter(r))
            m_order.append(r);

    // Keys: group columns first, then the sort columns.
    QVector<QVector<double>> keyStore;
    QVector<const QVector<double> *> keys;
    QVector<bool> descending;
    keyStore.reserve(m_groupColumns.size() + m_sortColumns.size());
    for (int c : m_groupColumns) {
        keyStore.append(sortKeys(c));
        // Group keys come first so each group's records are contiguous. Sort columns that are also
        // group columns are skipped, because the group order rules them.
        descending.append(groupOrder(c) == Qt::DescendingOrder);
    }
    for (const auto &s : m_sortColumns) {
        if (m_groupColumns.contains(s.first))
            continue;
        keyStore.append(sortKeys(s.first));
        descending.append(s.second == Qt::DescendingOrder);
    }
    // Pointers are taken only after keyStore is complete, since appending could move its elements.
    for (const auto &k : keyStore)
        keys.append(&k);
    if (!keys.isEmpty()) {
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            for (int i = 0; i < keys.size(); ++i) {
                const double ka = (*keys[i])[a], kb = (*keys[i])[b];
                if (ka != kb)
                    return descending[i] ? kb < ka : ka < kb;
            }
            return false;
        });
    }
    // m_position maps each record to its position, and -1 for filtered-out records.
    m_position.fill(-1, m_recordCount);
    for (int p = 0; p < m_order.size(); ++p)
        m_position[m_order[p]] = p;

    m_nodes.clear();
    m_rootChildren.clear();
    m_leafOfPosition.clear();
    // m_builtGroups keeps the groups this tree was built with. The index mapping uses it rather
    // than m_groupColumns, which can change before the next rebuild.
    m_builtGroups = m_groupColumns;
    if (!m_groupColumns.isEmpty()) {
        m_leafOfPosition.fill(-1, m_order.size());
        QVector<const QVector<double> *> groupKeys = keys.mid(0, m_groupColumns.size());
        buildGroups(-1, 0, 0, int(m_order.size()), groupKeys);
    }
    computeSummaries();
    endResetModel();
    emit rebuilt(reloaded);
    emit summariesChanged();
}

void TGridModel::buildGroups(int parent, int level, int begin, int end, const QVector<const QVector<double> *> &keys)
{
    // Splits the positions from begin up to end into runs of equal key at this level. Each run
    // becomes a node holding its parent, level, range and row among its siblings; inner levels
    // recurse into the run, and the last level marks each position with its leaf node. Example:
    // level-0 keys 10, 10, 20 give the nodes [0,2) and [2,3).
    const QVector<double> &k = *keys[level];
    int start = begin;
    while (start < end) {
        const double key = k[m_order[start]];
        int stop = start + 1;
        while (stop < end && k[m_order[stop]] == key)
            ++stop;
        Node node;
        node.parent = parent;
        node.level = level;
        node.begin = start;
        node.end = stop;
        const int id = int(m_nodes.size());
        QVector<int> &siblings = parent < 0 ? m_rootChildren : m_nodes[parent].children;
        node.row = int(siblings.size());
        // siblings is used only for its size before this append. Appending may move m_nodes and
        // invalidate that reference, so the child id is added through a fresh lookup.
        m_nodes.append(node);
        (parent < 0 ? m_rootChildren : m_nodes[parent].children).append(id);
        if (level + 1 < keys.size()) {
            buildGroups(id, level + 1, start, stop, keys);
        } else {
            for (int p = start; p < stop; ++p)
                m_leafOfPosition[p] = id;
        }
        start = stop;
    }
}

// ---------------------------------------------------------------- summaries

int TGridModel::addFooterSummary(const TGridSummaryItem &item)
{
    m_footerItems.append(item);
    computeSummaries();
    emit summariesChanged();
    return int(m_footerItems.size()) - 1;
}

int TGridModel::addGroupSummary(const TGridSummaryItem &item)
{
    m_groupItems.append(item);
    computeSummaries();
    emit summariesChanged();
    return int(m_groupItems.size()) - 1;
}

// Works over positions begin to end of m_order, so only records that pass the filter count. Empty
// cells are skipped; valid and invalid cells both add to count. Example: 2, empty, 5 gives count
// 2, sum 7, average 3.5, min 2, max 5.
QVariant TGridModel::summarize(const TGridSummaryItem &item, int begin, int end) const
{
    if (item.column < 0 || item.column >= m_columns.size())
        return QVariant();
    const qsizetype cols = m_columns.size();
    const TGridType type = m_columns[item.column].type;
    qint64 count = 0;
    double sum = 0, lo = 0, hi = 0;
    bool invalid = false;
    for (int p = begin; p < end; ++p) {
        const QVariant &v = m_cells[qsizetype(m_order[p]) * cols + item.column];
        const TCellState state = cellState(type, v);
        if (state == TCellState::Empty)
            continue;
        if (state == TCellState::Invalid) {
            invalid = true;
        } else if (item.kind != TSummaryKind::Count) {
            const double d = v.toDouble();
            if (count == 0) {
                lo = hi = d;
            } else {
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
            sum += d;
        }
        ++count;
    }
    // A sum or extreme over an invalid value is no number either.
    if (invalid && item.kind != TSummaryKind::Count)
        return QVariant(std::numeric_limits<double>::quiet_NaN());
    switch (item.kind) {
    case TSummaryKind::Count:
        return QVariant(count);
    case TSummaryKind::Sum:
        // Kinds other than Count give a null value when there was nothing to add up, which shows
        // as empty.
        return count ? QVariant(sum) : QVariant();
    case TSummaryKind::Average:
        return count ? QVariant(sum / double(count)) : QVariant();
    case TSummaryKind::Min:
        return count ? QVariant(lo) : QVariant();
    case TSummaryKind::Max:
        return count ? QVariant(hi) : QVariant();
    }
    return QVariant();
}

void TGridModel::computeSummaries()
{
    // The footer covers every filtered position; each group node covers only its own range.
    m_footerValues.resize(m_footerItems.size());
    for (int i = 0; i < m_footerItems.size(); ++i)
        m_footerValues[i] = summarize(m_footerItems[i], 0, int(m_order.size()));
    for (Node &n : m_nodes) {
        n.summaries.resize(m_groupItems.size());
        for (int i = 0; i < m_groupItems.size(); ++i)
            n.summaries[i] = summarize(m_groupItems[i], n.begin, n.end);
    }
}

QString TGridModel::summaryText(const TGridSummaryItem &item, const QVariant &value) const
{
    if (item.column < 0)
        return QString();
    QString text;
    // A NaN from summarize shows as InvalidValueText.
    if (value.typeId() == QMetaType::Double && std::isnan(value.toDouble())) {
        text = InvalidValueText;
    } else if (!value.isNull()) {
        if (!item.format.isEmpty())
            text = FormatFloat(item.format, value.toDouble());
        else if (item.kind == TSummaryKind::Count)
            text = QString::number(value.toLongLong());
        else if (!m_columns[item.column].lookup.isEmpty())
            text = QLocale().toString(value.toDouble(), 'g', 15);
        else
            text = formatValue(item.column, value);
    }
    // getText receives the raw value and the text built so far, and its result is what is shown.
    if (item.getText)
        text = item.getText(value, text);
    return text;
}

QVariant TGridModel::footerSummaryValue(int item) const
{
    return m_footerValues.value(item);
}

QString TGridModel::footerSummaryText(int item) const
{
    if (item < 0 || item >= m_footerItems.size())
        return QString();
    return summaryText(m_footerItems[item], m_footerValues.value(item));
}

QString TGridModel::footerTextForColumn(int column) const
{
    QStringList parts;
    for (int i = 0; i < m_footerItems.size(); ++i)
        if (m_footerItems[i].column == column) {
            const QString t = footerSummaryText(i);
            if (!t.isEmpty())
                parts << t;
        }
    // Several items on one column are joined with spaces.
    return parts.join(u' ');
}

QVariant TGridModel::groupSummaryValue(const QModelIndex &group, int item) const
{
    const int node = nodeOfGroupIndex(group);
    if (node < 0 || item < 0 || item >= m_groupItems.size())
        return QVariant();
    return m_nodes[node].summaries.value(item);
}

QString TGridModel::groupSummaryText(const QModelIndex &group, int item) const
{
    if (item < 0 || item >= m_groupItems.size() || nodeOfGroupIndex(group) < 0)
        return QString();
    return summaryText(m_groupItems[item], groupSummaryValue(group, item));
}

QString TGridModel::groupSummaryTextForColumn(const QModelIndex &group, int column) const
{
    QStringList parts;
    for (int i = 0; i < m_groupItems.size(); ++i)
        if (m_groupItems[i].column == column) {
            const QString t = groupSummaryText(group, i);
            if (!t.isEmpty())
                parts << t;
        }
    return parts.join(u' ');
}

// ---------------------------------------------------------------- rows

bool TGridModel::containerHoldsGroups(int container) const
{
    // Container -1 is the root. The root holds groups when any were built; a node holds groups
    // unless it is at the last group level.
    if (container < 0)
        return !m_builtGroups.isEmpty();
    return m_nodes[container].level + 1 < m_builtGroups.size();
}

int TGridModel::nodeOfGroupIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    // A group row's node is found in its container's children list at the row number.
    const int container = containerOf(index);
    if (container >= m_nodes.size() || !containerHoldsGroups(container))
        return -1;
    const QVector<int> &children = container < 0 ? m_rootChildren : m_nodes[container].children;
    if (index.row() < 0 || index.row() >= children.size())
        return -1;
    return children[index.row()];
}

QModelIndex TGridModel::indexOfNode(int node, int column) const
{
    if (node < 0 || node >= m_nodes.size())
        return QModelIndex();
    // The internal id is the parent node plus one, so top-level groups carry 0.
    return createIndex(m_nodes[node].row, column, quintptr(m_nodes[node].parent + 1));
}

bool TGridModel::isGroupRow(const QModelIndex &index) const
{
    return nodeOfGroupIndex(index) >= 0;
}

int TGridModel::recordOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    // A record row's position is its container's begin plus the row, and it must lie inside that
    // container's range.
    const int container = containerOf(index);
    if (container >= m_nodes.size() || containerHoldsGroups(container))
        return -1;
    const int begin = container < 0 ? 0 : m_nodes[container].begin;
    const int end = container < 0 ? int(m_order.size()) : m_nodes[container].end;
    const int pos = begin + index.row();
    if (index.row() < 0 || pos >= end)
        return -1;
    const int record = m_order[pos];
    // m_order comes from the last rebuild, so a record number at or past the current count gives
    // -1.
    return record < m_recordCount ? record : -1;
}

int TGridModel::groupLevel(const QModelIndex &index) const
{
    const int node = nodeOfGroupIndex(index);
    return node < 0 ? -1 : m_nodes[node].level;
}

int TGridModel::groupColumnOf(const QModelIndex &index) const
{
    const int level = groupLevel(index);
    return level < 0 ? -1 : m_builtGroups.value(level, -1);
}

QVariant TGridModel::groupValue(const QModelIndex &index) const
{
    const int node = nodeOfGroupIndex(index);
    if (node < 0)
        return QVariant();
    // The group value is read from the first record in the node's range; every record in the range
    // shares its key.
    return value(m_order[m_nodes[node].begin], m_builtGroups[m_nodes[node].level]);
}

int TGridModel::groupRecordCount(const QModelIndex &index) const
{
    const int node = nodeOfGroupIndex(index);
    return node < 0 ? 0 : m_nodes[node].end - m_nodes[node].begin;
}

QString TGridModel::groupRowText(const QModelIndex &index) const
{
    const int column = groupColumnOf(index);
    if (column < 0)
        return QString();
    QString text = m_columns[column].caption + QStringLiteral(" : ") + formatValue(column, groupValue(index));
    QStringList parts;
    bool bound = false;
    for (int i = 0; i < m_groupItems.size(); ++i) {
        if (m_groupItems[i].column < 0)
            continue;
        bound = true;
        const QString t = groupSummaryText(index, i);
        if (!t.isEmpty())
            parts << t;
    }
    if (bound && !parts.isEmpty())
        text += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

QString TGridModel::groupKey(const QModelIndex &index) const
{
    // The key is built from column numbers and values from the root down, not from node ids, so
    // groupIndexByKey can find the same group after a rebuild renumbers the nodes.
    int node = nodeOfGroupIndex(index);
    QStringList parts;
    while (node >= 0) {
        const Node &n = m_nodes[node];
        const QVariant v = value(m_order[n.begin], m_builtGroups[n.level]);
        parts.prepend(QString::number(m_builtGroups[n.level]) + QLatin1Char('=') + v.toString());
        node = n.parent;
    }
    return parts.join(QChar(0x1f));
}

QModelIndex TGridModel::groupIndexByKey(const QString &key) const
{
    // A linear search that builds every node's key, so its cost grows with the node count times
    // the depth.
    for (int n = 0; n < m_nodes.size(); ++n) {
        const QModelIndex idx = indexOfNode(n);
        if (groupKey(idx) == key)
            return idx;
    }
    return QModelIndex();
}

QList<QModelIndex> TGridModel::allGroupIndexes() const
{
    QList<QModelIndex> out;
    out.reserve(m_nodes.size());
    for (int n = 0; n < m_nodes.size(); ++n)
        out.append(indexOfNode(n));
    return out;
}

QModelIndex TGridModel::indexOfRecord(int record, int column) const
{
    if (record < 0 || record >= m_position.size())
        return QModelIndex();
    const int pos = m_position[record];
    if (pos < 0)
        return QModelIndex();
    // Without groups the row is the position itself, under the root.
    if (m_builtGroups.isEmpty() || m_leafOfPosition.isEmpty())
        return createIndex(pos, column, quintptr(0));
    const int leaf = m_leafOfPosition[pos];
    // Under groups the row is the position minus the leaf node's begin.
    return createIndex(pos - m_nodes[leaf].begin, column, quintptr(leaf + 1));
}

// ---------------------------------------------------------------- QAbstractItemModel

QModelIndex TGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= m_columns.size())
        return QModelIndex();
    int container = -1;
    if (parent.isValid()) {
        // Only the first column of a group row has children.
        if (parent.column() != 0)
            return QModelIndex();
        container = nodeOfGroupIndex(parent);
        if (container < 0)
            return QModelIndex();
    }
    // rowCount bounds the row for both the root and group parents.
    if (row >= rowCount(parent))
        return QModelIndex();
    return createIndex(row, column, quintptr(container + 1));
}

QModelIndex TGridModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    const int container = containerOf(index);
    if (container < 0 || container >= m_nodes.size())
        return QModelIndex();
    return indexOfNode(container);
}

int TGridModel::rowCount(const QModelIndex &parent) const
{
    // The root holds positions when ungrouped, otherwise the top-level groups.
    if (!parent.isValid())
        return m_builtGroups.isEmpty() ? int(m_order.size()) : int(m_rootChildren.size());
    if (parent.column() != 0)
        return 0;
    const int node = nodeOfGroupIndex(parent);
    if (node < 0)
        return 0;
    const Node &n = m_nodes[node];
    // Inner nodes list their child groups; last-level nodes list the records in their range.
    if (n.level + 1 < m_builtGroups.size())
        return int(n.children.size());
    return n.end - n.begin;
}

int TGridModel::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

bool TGridModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return rowCount() > 0;
    return isGroupRow(parent) && rowCount(parent) > 0;
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return QVariant();
    const int column = index.column();
    const TGridColumn &col = m_columns[column];
    if (isGroupRow(index)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // The tree column shows the caption, value and summaries; other columns show only the
            // group summaries bound to that column.
            if (column == m_treeColumn)
                return groupRowText(index);
            return groupSummaryTextForColumn(index, column);
        case IsGroupRole:
            return true;
        case GroupLevelRole:
            return groupLevel(index);
        case RecordRole:
            return -1;
        default:
            return QVariant();
        }
    }
    const int record = recordOf(index);
    if (record < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // A Boolean column without a lookup shows only a check box, so its display text is empty;
        // accessible text still says Yes or No.
        if (col.type == TGridType::Boolean && col.lookup.isEmpty())
            return QVariant();
        return displayText(record, column);
    case Qt::AccessibleTextRole:
        return displayText(record, column);
    case Qt::DecorationRole:
        if (col.images.isEmpty())
            return QVariant();
        if (const QIcon icon = lookupImage(column, value(record, column)); !icon.isNull())
            return icon;
        return QVariant();
    case Qt::EditRole:
    case RawValueRole:
        return value(record, column);
    case Qt::CheckStateRole:
        if (col.type == TGridType::Boolean && col.lookup.isEmpty())
            return value(record, column).toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::FontRole:
        if (col.bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        if (col.alignment)
            return int(col.alignment | Qt::AlignVCenter);
        // By default numeric types (including Boolean and Time) align right, while DateTime, Date,
        // lookup and other columns align left.
        return int((isNumericType(col.type) && col.type != TGridType::DateTime && col.type != TGridType::Date
                    && col.lookup.isEmpty() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case RecordRole:
        return record;
    case IsGroupRole:
        return false;
    case GroupLevelRole:
        return -1;
    default:
        return QVariant();
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_columns[section].caption;
    return QVariant();
}

bool TGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only record cells of editable columns take edits. An unchanged value reports success without
    // storing it or emitting a signal.
    if (role != Qt::EditRole || !index.isValid() || isGroupRow(index))
        return false;
    const int column = index.column();
    if (column < 0 || column >= m_columns.size() || !m_columns[column].editable)
        return false;
    const int record = recordOf(index);
    if (record < 0)
        return false;
    if (value == this->value(record, column))
        return true;
    setValue(record, column, value);
    // valueEdited follows setValue, so handlers see the new value and any rebuild it caused.
    emit valueEdited(record, column);
    return true;
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group rows are neither editable nor draggable.
    if (isGroupRow(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() >= 0 && index.column() < m_columns.size() && m_columns[index.column()].editable)
        f |= Qt::ItemIsEditable;
    if (m_dragEnabled)
        f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return f;
}
