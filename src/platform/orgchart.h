#pragma once
// An organisation chart: keyed nodes in a hierarchy, drawn as rounded boxes joined by
// lines, laid out top-down or rotated (left to right). The user inserts (Ins), renames
// in place (F2, double click), deletes with the subtree (Del), moves the selection with
// the arrow keys and re-parents a node by dragging it onto another one (or onto empty
// space for the top level). Every one of these is also a public method.
#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <climits>
#include <functional>
#include <optional>

class QLineEdit;

class TOrgChart : public QAbstractScrollArea {
    Q_OBJECT
public:
    // "No node": the parent of a top-level node, the selection when nothing is selected.
    static constexpr int NoKey = INT_MIN;

    explicit TOrgChart(QWidget *parent = nullptr);
    ~TOrgChart() override;

    // Gives the key of a node about to be inserted under parentKey (NoKey: top level);
    // no value refuses the insert. Without a provider the largest key plus one is used.
    using KeyProvider = std::function<std::optional<int>(int parentKey)>;
    void setKeyProvider(KeyProvider provider) { m_keyProvider = std::move(provider); }

    // --- content
    void clear();
    // Adds a node as the last child of parentKey; NoKey or a key not in the chart puts
    // it at the top level. False when key is NoKey or already in the chart.
    bool addNode(int key, int parentKey, const QString &text, int imageIndex = -1,
                 const QColor &color = QColor());
    bool contains(int key) const { return m_nodes.contains(key); }
    int count() const { return int(m_nodes.size()); }
    // Every key, depth first in the order shown.
    QList<int> keys() const;
    // The children of key in the order shown; NoKey gives the top-level nodes.
    QList<int> children(int key) const;
    // NoKey for a top-level node or a key not in the chart.
    int parentKey(int key) const;
    // True when key is ancestor or lies in its subtree.
    bool isBelow(int key, int ancestor) const;

    QString text(int key) const;
    // Emits nodeTextChanged when the text changes.
    void setText(int key, const QString &text);
    int imageIndex(int key) const;
    void setImageIndex(int key, int index);
    QColor color(int key) const;
    void setColor(int key, const QColor &color);

    // The pictures behind image indexes.
    void setImages(const QList<QIcon> &images);
    // Image and colour of the nodes insertNode creates.
    void setDefaultImageIndex(int index) { m_defaultImage = index; }
    void setDefaultColor(const QColor &color) { m_defaultColor = color; }
    // Shown dimmed in a node without text.
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }
    // Longest text the in-place editor takes; 0 for no limit.
    void setMaxTextLength(int length) { m_maxTextLength = length; }

    // --- layout
    bool isRotated() const { return m_rotated; }
    void setRotated(bool rotated);
    int nodeWidth() const { return m_nodeWidth; }
    void setNodeWidth(int width);
    int nodeHeight() const;
    bool isExpanded(int key) const;
    void setExpanded(int key, bool expanded);
    void expandAll();
    void collapseAll();
    // Shown: every ancestor is expanded.
    bool isNodeShown(int key) const;
    // The node's box in viewport coordinates; empty when it is not shown.
    QRect nodeRect(int key) const;
    // The expand/collapse button of a node with children; empty otherwise.
    QRect expandButtonRect(int key) const;
    // The node under a viewport position; NoKey over empty space.
    int nodeAt(const QPoint &pos) const;
    // The size of the whole drawing.
    QSize contentSize() const;

    // --- selection
    int selectedKey() const { return m_selected; }
    // NoKey clears it. Expands the ancestors and scrolls the node into view.
    void setSelectedKey(int key);
    void ensureNodeVisible(int key);

    // --- editing
    // A new node under the selected one, or at the top level with none selected; it is
    // selected and opened for renaming. Returns its key, NoKey when refused.
    int insertNode();
    int insertNode(int parentKey);
    // Deletes key with its subtree; nodeDeleting is emitted for every one of them
    // before anything goes.
    bool deleteNode(int key);
    bool deleteSelected() { return deleteNode(m_selected); }
    // Refused (false) onto the node itself or anything below it.
    bool canMoveNode(int key, int newParentKey) const;
    // Makes key the last child of newParentKey (NoKey: top level). nodeMoved is emitted
    // also when the parent stays (a drop onto the same parent confirms it).
    bool moveNode(int key, int newParentKey);
    // Opens the in-place editor on the node.
    bool editNode(int key);
    bool isEditing() const { return m_editKey != NoKey; }
    int editingKey() const { return m_editKey; }
    QLineEdit *editor() const { return m_editor; }
    // Closes the in-place editor, keeping its text or not.
    void finishEditing(bool keepText);

signals:
    void selectionChanged(int key);
    void nodeInserted(int key);
    void nodeDeleting(int key);
    void nodeMoved(int key, int newParentKey);
    void moveRefused(int key, int targetKey);
    void nodeTextChanged(int key, const QString &text);
    void rotatedChanged(bool rotated);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Node {
        int key = 0;
        Node *parent = nullptr;
        QList<Node *> children;
        QString text;
        int image = -1;
        QColor color;
        bool expanded = true;
        // Layout, in content coordinates; valid while shown.
        QRect rect;
        int depth = 0;
        bool shown = false;
    };

    Node *node(int key) const { return m_nodes.value(key, nullptr); }
    QList<Node *> &siblingsOf(Node *n) { return n->parent ? n->parent->children : m_roots; }
    void invalidateLayout();
    void ensureLayout() const;
    void doLayout();
    int measure(Node *n, QHash<Node *, int> &spans) const;
    void place(Node *n, int depth, int start, const QHash<Node *, int> &spans);
    QPoint contentOffset() const;   // content -> viewport
    void updateScrollBars();
    QRect buttonRectInContent(const Node *n) const;
    void paintConnectors(QPainter &p, const Node *n, const QPoint &offset) const;
    void paintNode(QPainter &p, const Node *n, const QRect &r, bool ghost) const;
    QList<const Node *> shownNodes() const;
    void removeSubtree(Node *n);
    void select(Node *n);
    void navigate(int key);
    void placeEditor();
    int nextKey() const;
    int dropTargetAt(const QPoint &pos) const;
    void autoScroll(const QPoint &pos);

    QHash<int, Node *> m_nodes;
    QList<Node *> m_roots;
    QList<QIcon> m_images;
    KeyProvider m_keyProvider;
    int m_selected = NoKey;
    bool m_rotated = true;
    int m_nodeWidth = 200;
    int m_defaultImage = -1;
    QColor m_defaultColor = Qt::white;
    QString m_emptyText;
    int m_maxTextLength = 0;
    bool m_layoutDirty = true;
    QSize m_contentSize;

    QLineEdit *m_editor = nullptr;
    int m_editKey = NoKey;
    bool m_finishing = false;

    // Mouse: the node pressed, where, and the drag under way.
    int m_pressKey = NoKey;
    QPoint m_pressPos;
    bool m_dragging = false;
    QPoint m_dragPos;
    int m_dropKey = NoKey;
};
