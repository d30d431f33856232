#pragma once
// The console's grid: a tree view over TGridModel with group rows, a grouping area,
// a footer of summaries, incremental search, filtering, custom drawing hooks, row
// drag and drop and an optional banded layout (several rows of cells per record).
#include "platform/gridmodel.h"
#include <QColor>
#include <QFont>
#include <QRect>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <memory>

#include <QMenu>
#include <QMimeData>
class QPainter;
class TGridViewPrivate;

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

    TGridModel *model() const;
    QTreeView *treeView() const;

    // Columns (shortcuts to the model)
    int addColumn(const TGridColumn &column);
    int columnIndex(const QString &name) const;
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    // Visible columns in their display order (the grouped ones are hidden).
    QList<int> visibleColumns() const;
    QVector<TGridColumnPlace> visibleColumnPlaces() const;   // viewport coordinates

    // Layout
    void setBands(const QList<TGridBand> &bands);      // switches to the banded layout
    bool isBanded() const;
    const QList<TGridBand> &bands() const;
    void setColumnAutoWidth(bool on);                   // columns fill the grid's width
    bool columnAutoWidth() const;
    void setGroupByBoxVisible(bool on);
    bool groupByBoxVisible() const;
    void setFooterVisible(bool on);
    bool footerVisible() const;
    void setHeaderVisible(bool on);
    void setGridLines(bool on);
    int lineHeight() const;                             // height of one line of cells
    int rowHeight() const;                              // height of a record's row
    int expandButtonSize() const { return 11; }
    int groupIndent() const { return expandButtonSize() + 5; }
    QColor groupRowColor() const;
    void setGroupRowColor(const QColor &c);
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
    void setIncrementalSearch(bool on);
    bool incrementalSearchEnabled() const;
    bool incrementalSearch(const QString &text);
    bool findNext(bool forward = true);
    QString searchText() const;
    int searchColumn() const;
    void setSearchColumn(int column);
    void clearSearch();
    void setSearchHighlight(const QColor &background, const QColor &text);

    // Filter (the visible record count follows it; filterChanged reports it)
    void setFilterText(const QString &text, int column = -1);
    void clearFilter();
    int visibleRecordCount() const;

    // In-place editing of the editable columns (double-click, F2, a click on the focused
    // cell). Off by default.
    void setEditing(bool on);
    bool editingEnabled() const;
    // Opens the editor on the focused record's cell of the column; false when it cannot
    // (editing off, no record focused, a column that is not editable).
    bool editFocusedCell(int column);
    bool isEditing() const;
    // Stores the text of an open editor into its cell and closes it (nothing when none).
    void commitEdit();

    // Pop-up menu of the rows; contextMenuAboutToShow lets the owner enable its actions.
    void setContextMenu(QMenu *menu);
    QMenu *contextMenu() const;

    // Dragging one record onto another
    void setRowDragEnabled(bool on);
    void setDragTextProvider(std::function<QString(int record)> f);
    void setDropAcceptor(std::function<bool(int sourceRecord, int targetRecord)> f);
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
    // An in-place edit changed a cell.
    void editValueChanged(int record, int column);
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
    std::unique_ptr<TGridViewPrivate> d;
};
