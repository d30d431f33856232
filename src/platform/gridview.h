#pragma once
// The console's grid: a tree view over TGridModel with group rows, a grouping area,
// a footer of summaries, incremental search, filtering, custom drawing hooks, row
// drag and drop and an optional banded layout (several rows of cells per record).
#include "platform/gridmodel.h"
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QTreeView>
#include <QWidget>
#include <functional>

#include <QMenu>
#include <QMimeData>
class QPainter;
class QLabel;
class QToolButton;
class TGridView;
class TGridTreeView;
class TGridGroupBox;
class TGridFooter;
class TGridBandHeader;
class TGridHeader;

// A band of the banded layout.
struct TGridBand {
    QString caption;
    int width = 100;
    bool fixed = false;    // keeps its width when the grid sizes the bands
};

// One cell about to be drawn (on screen or in print). A handler may change the colours
// and the font and let the grid draw, or draw itself and set handled.
struct TGridCellDraw {
    QPainter *painter = nullptr;
    QRect rect;
    int record = -1;
    int column = -1;
    QString text;
    QColor background;
    QColor textColor;
    QFont font;
    Qt::Alignment alignment;
    bool selected = false;
    bool printing = false;
    bool handled = false;
};

// A column's horizontal place, in the painter's coordinates.
struct TGridColumnPlace {
    int column = -1;
    int left = 0;
    int right = 0;
};

// A group row about to be drawn. rect is the group cell (from the level's indentation to
// the right edge); columns lists the visible columns from left to right.
struct TGridGroupRowDraw {
    QPainter *painter = nullptr;
    QRect rect;
    QModelIndex index;
    const TGridModel *model = nullptr;
    int level = 0;
    QString text;                    // the group row's own text
    QColor background;
    QColor textColor;
    QFont font;
    QVector<TGridColumnPlace> columns;
    int expandButtonSize = 12;       // already scaled when printing
    int clientRight = 0;             // right edge of the client area (or of the printed table)
    double scale = 1.0;              // report units per screen pixel when printing
    bool printing = false;
    bool selected = false;
    bool handled = false;
    QString summaryText(int column) const { return model ? model->groupSummaryTextForColumn(index, column) : QString(); }
};

class TGridView : public QWidget {
    Q_OBJECT
public:
    explicit TGridView(QWidget *parent = nullptr);
    ~TGridView() override;

    TGridModel *model() const { return m_model; }
    QTreeView *treeView() const;

    // Columns (shortcuts to the model)
    int addColumn(const TGridColumn &column);
    int columnIndex(const QString &name) const { return m_model->columnIndex(name); }
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    // Visible columns in their display order (the grouped ones are hidden).
    QList<int> visibleColumns() const;
    QVector<TGridColumnPlace> visibleColumnPlaces() const;   // viewport coordinates

    // Layout
    void setBands(const QList<TGridBand> &bands);      // switches to the banded layout
    bool isBanded() const { return !m_bands.isEmpty(); }
    const QList<TGridBand> &bands() const { return m_bands; }
    void setColumnAutoWidth(bool on);                   // columns fill the grid's width
    bool columnAutoWidth() const { return m_autoWidth; }
    void setGroupByBoxVisible(bool on);
    bool groupByBoxVisible() const;
    void setFooterVisible(bool on);
    bool footerVisible() const { return m_footerVisible; }
    void setHeaderVisible(bool on);
    void setGridLines(bool on) { m_gridLines = on; viewport()->update(); }
    int lineHeight() const;                             // height of one line of cells
    int rowHeight() const;                              // height of a record's row
    int expandButtonSize() const { return 11; }
    int groupIndent() const { return expandButtonSize() + 5; }
    QColor groupRowColor() const { return m_groupRowColor; }
    void setGroupRowColor(const QColor &c) { m_groupRowColor = c; viewport()->update(); }
    QWidget *viewport() const;
    // Cell rectangle of a column inside a record's row whose top-left is rowRect's.
    QRect cellRect(const QRect &rowRect, int column, int level) const;

    // Groups
    void expandAll();
    void collapseAll();
    bool isExpanded(const QModelIndex &group) const;
    void setExpanded(const QModelIndex &group, bool expanded);
    // When the user groups by a further column, the grouped column leaves the header.
    void groupBy(int column, int level = -1);
    void ungroup(int column);

    // Focus
    QModelIndex focusedIndex() const;
    int focusedRecordIndex() const;                     // -1 for none or a group row
    bool isGroupRowFocused() const;
    int focusedRowIndex() const;                        // position among the shown rows, -1 for none
    void setFocusedRowIndex(int row);
    void setFocusedRecordIndex(int record);
    int displayRowCount() const;                        // rows shown (group rows and records)
    QModelIndex indexAtDisplayRow(int row) const;
    int displayRowOf(const QModelIndex &index) const;
    int topRowIndex() const;
    void setTopRowIndex(int row);

    // Incremental search over the search column (the focused one, else the first visible
    // searchable text column). Finds the first matching record from the focused one on.
    void setIncrementalSearch(bool on) { m_searchEnabled = on; }
    bool incrementalSearchEnabled() const { return m_searchEnabled; }
    bool incrementalSearch(const QString &text);
    bool findNext(bool forward = true);
    QString searchText() const { return m_searchText; }
    int searchColumn() const;
    void setSearchColumn(int column) { m_searchColumn = column; }
    void clearSearch();
    void setSearchHighlight(const QColor &background, const QColor &text)
    { m_searchBackground = background; m_searchTextColor = text; }

    // Filter (the visible record count follows it; filterChanged reports it)
    void setFilterText(const QString &text, int column = -1) { m_model->setFilterText(text, column); }
    void clearFilter() { m_model->clearFilter(); }
    int visibleRecordCount() const { return m_model->visibleRecordCount(); }

    // Pop-up menu of the rows; contextMenuAboutToShow lets the owner enable its actions.
    void setContextMenu(QMenu *menu) { m_contextMenu = menu; }
    QMenu *contextMenu() const { return m_contextMenu; }

    // Dragging one record onto another
    void setRowDragEnabled(bool on);
    void setDragTextProvider(std::function<QString(int record)> f) { m_dragText = std::move(f); }
    void setDropAcceptor(std::function<bool(int sourceRecord, int targetRecord)> f) { m_dropAcceptor = std::move(f); }
    bool canDrop(int sourceRecord, int targetRecord) const;
    // The drag data of a record of this grid (what a row drag carries), and of a column
    // header dragged towards the grouping area.
    QMimeData *createRecordMime(int record) const;
    QMimeData *createColumnMime(int column) const;

    // Drawing (used by the view and by printing)
    void paintRecordRow(QPainter *p, const QRect &rowRect, const QModelIndex &index, bool selected,
                        bool hasFocus, const QVector<TGridColumnPlace> &places, int level, bool printing,
                        double scale = 1.0) const;
    void paintGroupRow(QPainter *p, const QRect &rowRect, const QModelIndex &index, bool selected,
                       const QVector<TGridColumnPlace> &places, bool printing, double scale = 1.0) const;
    void paintCell(TGridCellDraw &e) const;
    // The default group row drawing: group text left, each column's summary under it.
    void defaultGroupRowDraw(TGridGroupRowDraw &e) const;

signals:
    void focusedRecordChanged(int previousRecord, int record);
    void focusedRowChanged();
    void recordDoubleClicked(int record);
    void rowDoubleClicked();
    void contextMenuAboutToShow();
    void filterChanged(int visibleRecordCount);
    void customDrawCell(TGridCellDraw *draw);
    void customDrawGroupRow(TGridGroupRowDraw *draw);
    void recordDragStarted(int record);
    void recordDropped(int sourceRecord, int targetRecord);
    void layoutChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TGridTreeView;
    friend class TGridGroupBox;
    friend class TGridFooter;
    friend class TGridBandHeader;
    friend class TGridHeader;

    struct BandCell { int column; QRect rect; };   // rect relative to the row's top-left
    void relayoutBands();
    void fitColumns();
    void syncHeader();
    void saveState();
    void restoreState(bool reloaded);
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onDoubleClicked(const QModelIndex &index);
    void showContextMenu(const QPoint &pos);
    void showHeaderMenu(const QPoint &pos);
    // Sorting, grouping and filter choices of a column header (column -1: none).
    void showColumnMenu(int column, const QPoint &globalPos);
    void handleSearchKey(const QString &text);
    bool focusRecord(int record);
    int subtreeRows(const QModelIndex &parent) const;
    QVector<TGridColumnPlace> placesForRow() const;
    void updateFooterAndBox();

    TGridModel *m_model = nullptr;
    TGridTreeView *m_tree = nullptr;
    TGridHeader *m_header = nullptr;
    TGridGroupBox *m_groupBox = nullptr;
    TGridFooter *m_footer = nullptr;
    TGridBandHeader *m_bandHeader = nullptr;
    QWidget *m_filterBar = nullptr;
    QLabel *m_filterLabel = nullptr;
    QList<TGridBand> m_bands;
    QVector<BandCell> m_bandCells;
    QVector<int> m_bandLeft, m_bandWidth;
    int m_recordLines = 1;
    bool m_autoWidth = true;
    bool m_footerVisible = false;
    bool m_headerVisible = true;
    bool m_gridLines = true;
    bool m_fitting = false;
    bool m_searchEnabled = true;
    int m_searchColumn = -1;
    QString m_searchText;
    bool m_searching = false;
    QColor m_searchBackground = QColor(255, 128, 64);
    QColor m_searchTextColor = Qt::white;
    QColor m_groupRowColor = QColor(228, 232, 240);
    QPointer<QMenu> m_contextMenu;
    std::function<QString(int)> m_dragText;
    std::function<bool(int, int)> m_dropAcceptor;
    QList<int> m_hiddenByGrouping;
    int m_lastRecord = -1;
    // Kept across a rebuild
    QStringList m_savedExpanded;
    int m_savedRecord = -1;
    int m_savedRow = -1;
    QString m_savedGroup;
    bool m_stateSaved = false;
};
