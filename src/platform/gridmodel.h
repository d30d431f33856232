#pragma once
// Data of an unbound grid: typed columns, records filled by code, sorting, grouping,
// filtering and summaries. It is the item model behind TGridView; windows fill it
// between beginUpdate() and endUpdate() and read values back by record index (the
// position in load order, which sorting, grouping and filtering never change).
#include <QAbstractItemModel>
#include <QCache>
#include <QCollator>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QVariant>
#include <QVector>
#include <functional>

class TDateTime;

// How grids and trees order text: the Croatian alphabet ("Čakovec" between "Cres" and
// "Dubrovnik", "Đuro" before "Zoran", "Luka" before "Ljubo"), case-insensitive.
QCollator GridTextCollator();

// A numeric cell holding NaN (TDateTime::invalid(), a size that cannot be) is invalid: it
// shows "?", sorts and groups after the empty cells and before every real value, counts in
// a Count and makes any other summary "?". A negative Time is invalid too; a DateTime or
// Date of day 0 at midnight (nothing written) is empty.
enum class TGridType {
    Integer,    // qint64
    Text,       // QString
    Boolean,    // bool; a check box unless the column has a lookup
    DateTime,   // days since 1899-12-30 (double), short date + long time
    Date,       // days, short date
    Time,       // days, long time of the fraction (durations, never negative)
    Float,      // double, shown with the display format
    Picture     // image file bytes (BMP, JPEG, PNG) or a QPixmap/QImage, stretched into the cell
};

// One entry of a column shown as image and text (an "image combo").
struct TGridLookupItem {
    QVariant value;
    QString text;
    int imageIndex = -1;
};

struct TGridColumn {
    TGridColumn() = default;
    TGridColumn(const QString &name, const QString &caption, TGridType type = TGridType::Text)
        : name(name), caption(caption), type(type) {}

    QString name;                 // e.g. "cxEventViewStart"
    QString caption;
    TGridType type = TGridType::Text;
    bool visible = true;
    bool bold = false;
    int width = 80;               // preferred width in pixels; a weight when sized to the grid
    bool fixedWidth = false;      // keeps its width when the grid sizes its columns
    Qt::Alignment alignment;      // empty: numbers right, check boxes centred, the rest left
    QString displayFormat;        // FormatFloat pattern for Integer and Float
    QList<TGridLookupItem> lookup;
    QList<QIcon> images;          // image list of the lookup
    bool lookupShowsText = true;
    bool sortable = true;
    bool groupable = true;
    bool filterable = true;
    bool searchable = true;
    bool memo = false;            // wraps its text over the cell's lines
    bool editable = false;        // edited in place when the grid allows editing
    // Place in the banded layout: band, row inside the band, height in lines.
    int band = 0;
    int bandRow = 0;
    int lineCount = 1;

    TGridColumn &setVisible(bool v) { visible = v; return *this; }
    TGridColumn &setBold(bool v = true) { bold = v; return *this; }
    TGridColumn &setWidth(int w, bool fixed = false) { width = w; fixedWidth = fixed; return *this; }
    TGridColumn &setAlignment(Qt::Alignment a) { alignment = a; return *this; }
    TGridColumn &setFormat(const QString &f) { displayFormat = f; return *this; }
    TGridColumn &setLookup(const QList<TGridLookupItem> &items, const QList<QIcon> &icons = {},
                           bool showText = true)
    { lookup = items; images = icons; lookupShowsText = showText; return *this; }
    TGridColumn &setOptions(bool canSort, bool canGroup = true, bool canFilter = true, bool canSearch = true)
    { sortable = canSort; groupable = canGroup; filterable = canFilter; searchable = canSearch; return *this; }
    TGridColumn &setMemo(bool v = true) { memo = v; return *this; }
    TGridColumn &setEditable(bool v = true) { editable = v; return *this; }
    TGridColumn &setBand(int b, int row = 0, int lines = 1) { band = b; bandRow = row; lineCount = lines; return *this; }
};

enum class TSummaryKind { Count, Sum, Min, Max, Average };

// A footer or group summary. Empty values are ignored by every kind; an invalid value
// counts in a Count and makes every other kind invalid ("?"). An item bound to no column
// (column -1) is kept but shows nothing.
struct TGridSummaryItem {
    TGridSummaryItem() = default;
    TGridSummaryItem(int column, TSummaryKind kind, const QString &format = QString())
        : column(column), kind(kind), format(format) {}
    int column = -1;
    TSummaryKind kind = TSummaryKind::Count;
    QString format;               // FormatFloat pattern; empty: the column's own display
    // Final say over the text: receives the value (null when nothing was summed) and the
    // formatted text, returns the text to show.
    std::function<QString(const QVariant &value, const QString &text)> getText;
};

class TGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles { RecordRole = Qt::UserRole + 1, GroupLevelRole, IsGroupRole, RawValueRole };

    explicit TGridModel(QObject *parent = nullptr);
    ~TGridModel() override;

    // Columns
    int addColumn(const TGridColumn &column);
    int columnTotal() const { return int(m_columns.size()); }
    const TGridColumn &column(int c) const { return m_columns[c]; }
    int columnIndex(const QString &name) const;          // -1 when unknown
    void setColumnVisible(int c, bool visible);
    void setColumnCaption(int c, const QString &caption);
    void setColumnWidth(int c, int width);

    // Bulk update: no view work, no sorting or grouping until the outermost endUpdate().
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateLock > 0; }

    // Records
    int recordCount() const { return m_recordCount; }
    void setRecordCount(int count);
    int appendRecord();
    void deleteRecord(int record);
    void clear() { setRecordCount(0); }
    QVariant value(int record, int column) const;
    void setValue(int record, int column, const QVariant &value);
    void setValue(int record, int column, TDateTime value);
    QString displayText(int record, int column) const;
    // How the column shows a value (lookup, format, date-time, ...).
    QString formatValue(int column, const QVariant &value) const;
    // The decoded picture of a Picture cell (cached while the record stays unchanged).
    QPixmap picture(int record, int column) const;
    // The image a lookup column shows beside the value's text; null when there is none.
    QIcon lookupImage(int column, const QVariant &value) const;

    // Sorting: sort columns apply inside the groups.
    void setSortColumns(const QList<QPair<int, Qt::SortOrder>> &columns);
    QList<QPair<int, Qt::SortOrder>> sortColumns() const { return m_sortColumns; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Qt::SortOrder sortOrderOf(int column, bool *sorted = nullptr) const;

    // Grouping: group level 0 first.
    void setGroupColumns(const QList<int> &columns);
    QList<int> groupColumns() const { return m_groupColumns; }
    void groupBy(int column, int level = -1);           // -1 appends
    void ungroup(int column);
    Qt::SortOrder groupOrder(int column) const { return m_groupOrders.value(column, Qt::AscendingOrder); }
    void setGroupOrder(int column, Qt::SortOrder order);
    int groupCount() const { return int(m_groupColumns.size()); }

    // Filtering: a text filter (every word must appear, case-insensitive, in the column or,
    // with column -1, in any visible column) and/or a predicate over record indexes.
    void setFilterText(const QString &text, int column = -1);
    QString filterText() const { return m_filterText; }
    int filterColumn() const { return m_filterColumn; }
    void setFilterPredicate(std::function<bool(int record)> predicate);
    void clearFilter();
    bool isFiltered() const { return !m_filterText.isEmpty() || bool(m_filterPredicate); }
    // Records that pass the filter.
    int visibleRecordCount() const { return int(m_order.size()); }

    // Summaries
    int addFooterSummary(const TGridSummaryItem &item);
    int addGroupSummary(const TGridSummaryItem &item);
    const QList<TGridSummaryItem> &footerSummaries() const { return m_footerItems; }
    const QList<TGridSummaryItem> &groupSummaries() const { return m_groupItems; }
    QVariant footerSummaryValue(int item) const;
    QString footerSummaryText(int item) const;
    // Text of the footer items bound to a column, joined by blanks.
    QString footerTextForColumn(int column) const;
    QVariant groupSummaryValue(const QModelIndex &group, int item) const;
    QString groupSummaryText(const QModelIndex &group, int item) const;
    QString groupSummaryTextForColumn(const QModelIndex &group, int column) const;
    QString summaryText(const TGridSummaryItem &item, const QVariant &value) const;

    // Rows
    bool isGroupRow(const QModelIndex &index) const;
    int recordOf(const QModelIndex &index) const;       // -1 for group rows
    int groupLevel(const QModelIndex &index) const;     // -1 for data rows
    int groupColumnOf(const QModelIndex &index) const;  // the column a group row groups by
    QVariant groupValue(const QModelIndex &index) const;
    int groupRecordCount(const QModelIndex &index) const;
    // "Caption : value", followed by the bound group summaries in brackets.
    QString groupRowText(const QModelIndex &index) const;
    // Identifies a group by its values from level 0 (kept across reloads).
    QString groupKey(const QModelIndex &index) const;
    QModelIndex indexOfRecord(int record, int column = 0) const;   // invalid when filtered out
    QModelIndex groupIndexByKey(const QString &key) const;
    // Records that pass the filter, in the order they are shown.
    const QVector<int> &displayOrder() const { return m_order; }
    // Every group row index, parents first.
    QList<QModelIndex> allGroupIndexes() const;
    // The column that carries the group text of group rows (set by the view).
    void setTreeColumn(int c) { m_treeColumn = c; }

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Edits of an editable column's cell (Qt::EditRole); emits valueEdited.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void setRowDragEnabled(bool on) { m_dragEnabled = on; }

signals:
    // A cell was changed by an in-place edit.
    void valueEdited(int record, int column);
    void updateStarted();
    void updateFinished();
    void filterChanged();
    void summariesChanged();
    void columnsChanged();
    void groupingChanged();
    void sortingChanged();
    // A rebuild replaced the rows; `reloaded` when the records themselves were replaced.
    void aboutToRebuild(bool reloaded);
    void rebuilt(bool reloaded);

private:
    struct Node {
        int parent = -1;       // node index, -1 for the root
        int level = 0;
        int row = 0;           // row inside its parent
        int begin = 0, end = 0; // range in m_order
        QVector<int> children;
        QVector<QVariant> summaries;
    };

    void requestRebuild();
    void rebuild();
    void buildGroups(int parent, int level, int begin, int end, const QVector<const QVector<double> *> &keys);
    void computeSummaries();
    QVariant summarize(const TGridSummaryItem &item, int begin, int end) const;
    bool passesFilter(int record) const;
    QVector<double> sortKeys(int column) const;
    // internalId of an index: 0 for the root container, node + 1 for a group container.
    int containerOf(const QModelIndex &index) const { return int(index.internalId()) - 1; }
    bool containerHoldsGroups(int container) const;
    int nodeOfGroupIndex(const QModelIndex &index) const;
    QModelIndex indexOfNode(int node, int column = 0) const;
    bool columnAffectsLayout(int column) const;

    QVector<TGridColumn> m_columns;
    QVector<QVariant> m_cells;            // record-major
    int m_recordCount = 0;
    int m_updateLock = 0;
    bool m_dirty = false;
    bool m_reloaded = false;
    QList<QPair<int, Qt::SortOrder>> m_sortColumns;
    QList<int> m_groupColumns;
    QList<int> m_builtGroups;             // grouping of the current rows
    QHash<int, Qt::SortOrder> m_groupOrders;
    QString m_filterText;
    int m_filterColumn = -1;
    std::function<bool(int)> m_filterPredicate;
    QList<TGridSummaryItem> m_footerItems;
    QList<TGridSummaryItem> m_groupItems;
    QVector<QVariant> m_footerValues;

    QVector<int> m_order;                 // display position -> record
    QVector<int> m_position;              // record -> display position or -1
    QVector<Node> m_nodes;
    QVector<int> m_rootChildren;
    QVector<int> m_leafOfPosition;        // display position -> leaf node (-1 without groups)
    int m_treeColumn = 0;
    bool m_dragEnabled = false;
    mutable QCache<qint64, QPixmap> m_pictures;
};
