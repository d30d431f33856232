#pragma once
// Insides of TGridView, shared by the grid's own source files and included by no other:
// its state, the widgets it is built from, and the drag data they exchange.
#include "platform/gridview.h"
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVector>

class QLabel;
class TGridBandHeader;
class TGridFooter;
class TGridGroupBox;
class TGridHeader;
class TGridTreeView;

// Drag data of a grid: a record, a column header on its way to the grouping area, a chip
// of the grouping area. The payload names the grid, so data of another grid is refused.
namespace gridmime {
inline constexpr char kRecord[] = "application/x-m4grid-record";
inline constexpr char kColumn[] = "application/x-m4grid-column";
inline constexpr char kGroup[] = "application/x-m4grid-groupcolumn";
QByteArray payload(const void *grid, int value);
// The value of a payload made by this grid, or -1.
int payloadValue(const QMimeData *mime, const char *format, const void *grid);
} // namespace gridmime

// A cell of the banded layout; rect is relative to the record row's top-left.
struct TGridBandCell {
    int column = -1;
    QRect rect;
};

// State of a TGridView. The grid's widgets use only the calls of the first block; the
// rest belongs to TGridView.
class TGridViewPrivate {
public:
    explicit TGridViewPrivate(TGridView *grid) : q(grid) {}

    TGridView *grid() const { return q; }
    const QVector<TGridBandCell> &bandCells() const { return m_bandCells; }
    // The places a row is drawn over: the visible columns, or the bands as one.
    QVector<TGridColumnPlace> placesForRow() const;
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void handleSearchKey(const QString &text);
    // Sorting, grouping and filter choices of a column header (column -1: none).
    void showColumnMenu(int column, const QPoint &globalPos);
    void fitColumns();
    void updateFooterAndBox();

private:
    friend class TGridView;

    void relayoutBands();
    void syncHeader();
    void saveState();
    void restoreState(bool reloaded);
    void onDoubleClicked(const QModelIndex &index);
    void showContextMenu(const QPoint &pos);
    void showHeaderMenu(const QPoint &pos);
    bool focusRecord(int record);
    int subtreeRows(const QModelIndex &parent) const;

    TGridView *const q;
    TGridModel *m_model = nullptr;
    TGridTreeView *m_tree = nullptr;
    TGridHeader *m_header = nullptr;
    TGridGroupBox *m_groupBox = nullptr;
    TGridFooter *m_footer = nullptr;
    TGridBandHeader *m_bandHeader = nullptr;
    QWidget *m_filterBar = nullptr;
    QLabel *m_filterLabel = nullptr;
    QList<TGridBand> m_bands;
    QVector<TGridBandCell> m_bandCells;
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

// ---------------------------------------------------------------- widgets of the grid

class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TGridView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The open editor, if any.
    QWidget *editor() const { return m_editor; }

private:
    TGridView *m_grid;
    mutable QPointer<QWidget> m_editor;
};

// The rows: drawn by the grid, banded records, expand buttons, search keys, row drag.
class TGridTreeView : public QTreeView {
public:
    explicit TGridTreeView(TGridViewPrivate *d);

    void setExtraMargins(int top, int bottom);
    // Commits and closes the open editor.
    void finishEditing();
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // The widgets placed in the extra margins above and below the rows.
    void setMarginWidgets(QWidget *above, QWidget *below);
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &pos) const override;

protected:
    void drawRow(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyboardSearch(const QString &search) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void startDrag(Qt::DropActions) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int dropTarget(const QDropEvent *e, int *source) const;
    void settleScrollBars();

    TGridView *m_grid;
    TGridViewPrivate *m_d;
    QWidget *m_above = nullptr, *m_below = nullptr;
    int m_top = 0, m_bottom = 0;
    bool m_inGeometry = false;
};

// Column headers: sort marks, and a header dragged up starts grouping by its column.
class TGridHeader : public QHeaderView {
public:
    TGridHeader(TGridView *grid, QWidget *parent);

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void acceptGroupChip(QDragMoveEvent *e);

    TGridView *m_grid;
    QPoint m_pressPos;
    int m_pressSection = -1;
};

// Column headers of the banded layout: each band row gets one line of headers.
class TGridBandHeader : public QWidget {
public:
    TGridBandHeader(TGridViewPrivate *d, QWidget *parent);

    struct Cell { int column; QRect rect; };
    QVector<Cell> cells() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    TGridView *m_grid;
    TGridViewPrivate *m_d;
};

// The area above the header where the grouped columns are listed.
class TGridGroupBox : public QWidget {
public:
    explicit TGridGroupBox(TGridView *grid);

    QSize sizeHint() const override;
    QRect chipRect(int i) const;
    int levelAt(int x) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    int chipAt(const QPoint &pos) const;
    void acceptColumn(QDragMoveEvent *e);

    TGridView *m_grid;
    QPoint m_pressPos;
    int m_pressChip = -1;
};

// The footer summaries under their columns (or band cells).
class TGridFooter : public QWidget {
public:
    TGridFooter(TGridViewPrivate *d, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TGridView *m_grid;
    TGridViewPrivate *m_d;
};
