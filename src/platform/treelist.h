#pragma once
// The console's tree list: rows in a hierarchy, typed columns, a check column the user
// toggles, sorting of siblings, category rows, incremental search and custom drawing.
// Built on an item model of its own, so screen readers and UI automation read its rows.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QModelIndex;
class QPainter;
class QTreeView;
class TTreeList;
class TTreeListModel;
class TTreeListPrivate;

enum class TTreeColumnType { Text, Integer, Check, Icon };

struct TTreeColumn {
    QString name;                 // e.g. "cxCarTreeCheckBox"
    QString caption;
    TTreeColumnType type = TTreeColumnType::Text;
    bool visible = true;
    bool editable = false;        // Check columns: the user can toggle it (click, space)
    int width = 100;
};

// A row of a TTreeList, owned by it.
class TTreeNode {
public:
    TTreeNode *parent() const { return m_parent; }      // nullptr at the top level
    int childCount() const { return int(m_children.size()); }
    TTreeNode *child(int i) const { return i >= 0 && i < childCount() ? m_children[size_t(i)] : nullptr; }
    int level() const;                                    // 0 at the top level
    QVariant value(int column) const { return column >= 0 && column < m_values.size() ? m_values[column] : QVariant(); }
    void *data() const { return m_data; }                 // the caller's reference
    void setData(void *data) { m_data = data; }
    // Position among its siblings as shown.
    int row() const { return m_row; }

private:
    friend class TTreeList;
    friend class TTreeListModel;
    friend class TTreeListPrivate;
    TTreeNode() = default;
    ~TTreeNode() = default;

    TTreeNode *m_parent = nullptr;
    std::vector<TTreeNode *> m_children;
    QVector<QVariant> m_values;
    void *m_data = nullptr;
    quint64 m_seq = 0;            // insertion order
    int m_row = 0;
    bool m_expanded = false;
};

// One cell about to be drawn. A handler may change the colours and the font and let the
// tree draw, or draw itself and set handled. A category row is drawn as one cell of the
// category column spanning the row.
struct TTreeCellDraw {
    QPainter *painter = nullptr;
    QRect rect;
    const TTreeNode *node = nullptr;
    int column = -1;
    int level = 0;
    QString text;
    QColor background;
    QColor textColor;
    QFont font;
    bool selected = false;
    bool handled = false;
};

// A Windows colour value (0x00BBGGRR) as a QColor.
QColor ColorFromWindows(quint32 value);

class TTreeList : public QWidget {
    Q_OBJECT
public:
    explicit TTreeList(QWidget *parent = nullptr);
    ~TTreeList() override;

    // Columns
    int addColumn(const TTreeColumn &column);
    int columnCount() const;
    int columnIndex(const QString &name) const;            // -1 when unknown
    const TTreeColumn &column(int column) const;
    void setColumnVisible(int column, bool visible);

    // Bulk changes: no view work and no signals until the outermost endUpdate.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const;

    // Rows
    void clear();
    TTreeNode *addNode(TTreeNode *parent = nullptr);          // appended as the last child
    void setValue(TTreeNode *node, int column, const QVariant &value);
    // Makes node the last child of newParent (nullptr: the top level); false for a move
    // under itself or its own descendant.
    bool moveNode(TTreeNode *node, TTreeNode *newParent);
    void deleteNode(TTreeNode *node);                         // with its subtree
    int topLevelCount() const;
    TTreeNode *topLevelNode(int i) const;
    QList<TTreeNode *> allNodes() const;                      // depth first, in display order
    int nodeCount() const;

    // Checks
    void setCheckColumn(int column);
    int checkColumn() const;
    bool isChecked(const TTreeNode *node) const;
    void setChecked(TTreeNode *node, bool checked);           // no nodeCheckChanged

    // Focus and expansion
    TTreeNode *focusedNode() const;
    void setFocusedNode(TTreeNode *node);                     // emits focusedNodeChanged when it changes
    void makeVisible(TTreeNode *node);                        // expands its ancestors and scrolls to it
    void expandAll();
    void collapseAll();
    void setExpanded(TTreeNode *node, bool expanded);
    bool isExpanded(const TTreeNode *node) const;

    // Siblings in the order of a column; -1 keeps the insertion order. Text follows the
    // grids' collation.
    void setSortColumn(int column, Qt::SortOrder order = Qt::AscendingOrder);
    int sortColumn() const;
    // Rows for which isCategory is true show this column's text across the whole row, bold.
    void setCategoryColumn(int column, std::function<bool(const TTreeNode *)> isCategory);
    bool isCategoryRow(const TTreeNode *node) const;

    // Incremental search: typing in the tree searches the search column (the first
    // visible text column unless set).
    void setIncrementalSearch(bool on);
    // Focuses the first row (from the focused one on) whose search-column text starts with
    // text (case-insensitive); false when none does.
    bool incrementalSearch(const QString &text);
    void setSearchColumn(int column);
    int searchColumn() const;
    QString searchText() const;
    void clearSearch();

    void setCustomDraw(std::function<void(TTreeCellDraw &)> handler);
    void setHeaderVisible(bool on);
    void setExpandOnDoubleClick(bool on);

    QTreeView *treeView() const;
    QAbstractItemModel *model() const;
    // The model index of a node's cell (invalid for nullptr or while updating), and back.
    QModelIndex indexOf(const TTreeNode *node, int column = 0) const;
    TTreeNode *nodeOf(const QModelIndex &index) const;

signals:
    void focusedNodeChanged(TTreeNode *node);
    void nodeCheckChanged(TTreeNode *node, bool checked);    // toggled by the user
    void nodeDoubleClicked(TTreeNode *node);

private:
    friend class TTreeListPrivate;
    friend class TTreeListModel;
    std::unique_ptr<TTreeListPrivate> d;
};
