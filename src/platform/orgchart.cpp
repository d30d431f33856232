/*
 * Draws a tree of keyed nodes as an organisation chart inside a scroll area, top-down or, when
 * rotated, left to right. The user can select, expand, edit, insert, delete and drag nodes onto
 * new parents. Nodes live in m_nodes by key and in parent-child lists starting at m_roots. Each
 * structural change goes through invalidateLayout(), which places the shown nodes in content
 * coordinates. Painting, hit tests and the editor then shift those rectangles by contentOffset().
 * One QLineEdit edits one node at a time, and an accessibility factory exposes the shown nodes as
 * tree items.
 */
#include "platform/orgchart.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {
// Blank space around the content, in pixels; ensureNodeVisible() also keeps this much room around
// a node.
constexpr int kMargin = 16;
constexpr int kRadius = 8;
constexpr int kIconSize = 20;
constexpr int kPadding = 8;
constexpr int kButton = 13;          // expand/collapse button, diameter
constexpr int kButtonGap = 3;        // between the box and its button
// setNodeWidth() raises any smaller width to this.
constexpr int kMinNodeWidth = 60;

// Gap between siblings (breadth) and between levels (depth).
int breadthGap(bool rotated) { return rotated ? 12 : 16; }
int depthGap(bool rotated) { return rotated ? 52 : 44; }

// Keypad keys count as plain, so keypad Enter and the keypad arrows act like the main keys.
bool plainKey(const QKeyEvent *e)
{
    return (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// event() claims these keys in ShortcutOverride so that application shortcuts bound to them cannot
// take them from the chart.
bool isChartKey(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return plainKey(e);
    default:
        return false;
    }
}

// Picks white text on fills whose grey value is below 128, else black. For example, navy (0, 0,
// 128) has a grey value of (0*11 + 0*16 + 128*5)/32 = 20, so it gets white text.
QColor readableTextColor(const QColor &fill)
{
    return qGray(fill.rgb()) < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

// Screen readers and UI automation see the chart as a tree whose items are the nodes
// shown, in display order.
class TOrgChartNodeAccessible : public QAccessibleInterface {
public:
    // Holds only a QPointer and a key, so the interface reports itself invalid once the chart or
    // the node is gone rather than pointing at freed memory.
    TOrgChartNodeAccessible(TOrgChart *chart, int key) : m_chart(chart), m_key(key) {}
    bool isValid() const override { return m_chart && m_chart->contains(m_key); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_chart ? m_chart->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_chart.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_chart->text(m_key).isEmpty() ? m_chart->emptyText() : m_chart->text(m_key);
        return {};
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (isValid() && t == QAccessible::Name)
            m_chart->setText(m_key, text);
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_chart->nodeRect(m_key);
        // nodeRect() is in viewport coordinates; accessibility rectangles are in global screen
        // coordinates.
        return QRect(m_chart->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        st.selectable = true;
        st.focusable = true;
        st.selected = m_chart->selectedKey() == m_key;
        // A node is focused only when it is selected and the chart has keyboard focus. Only nodes
        // with children report expanded or collapsed.
        st.focused = st.selected && m_chart->hasFocus();
        st.editable = true;
        if (!m_chart->children(m_key).isEmpty()) {
            st.expandable = true;
            st.expanded = m_chart->isExpanded(m_key);
            st.collapsed = !st.expanded;
        }
        return st;
    }

private:
    QPointer<TOrgChart> m_chart;
    int m_key;
};

// Child indexes are positions in shownKeys(); the in-place editor, while visible, takes the index
// one past the last node.
class TOrgChartAccessible : public QAccessibleWidget {
public:
    explicit TOrgChartAccessible(TOrgChart *chart) : QAccessibleWidget(chart, QAccessible::Tree) {}
    ~TOrgChartAccessible() override
    {
        // Node interfaces are registered with QAccessible by id and are deleted here, by those
        // ids, when the chart's interface goes.
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }
    TOrgChart *chart() const { return static_cast<TOrgChart *>(widget()); }
    // The nodes shown, then the in-place editor while it is open.
    int childCount() const override { return int(shownKeys().size()) + (editing() ? 1 : 0); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<int> keys = shownKeys();
        if (index == keys.size() && editing())
            return QAccessible::queryAccessibleInterface(chart()->editor());
        return index >= 0 && index < keys.size() ? item(keys.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QList<int> keys = shownKeys();
        if (child && editing() && child->object() == chart()->editor())
            return int(keys.size());
        // Only interfaces already made by item() can match, so nodes that were never asked for are
        // skipped without creating interfaces for them.
        for (int i = 0; i < keys.size(); ++i)
            if (m_items.contains(keys.at(i)) && QAccessible::accessibleInterface(m_items.value(keys.at(i))) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The query comes in global coordinates, and hit-testing needs viewport coordinates.
        const int key = chart()->nodeAt(chart()->viewport()->mapFromGlobal(QPoint(x, y)));
        return key == TOrgChart::NoKey ? nullptr : item(key);
    }
    QAccessibleInterface *focusChild() const override
    {
        if (editing() && chart()->editor()->hasFocus())
            return QAccessible::queryAccessibleInterface(chart()->editor());
        const int key = chart()->selectedKey();
        return key == TOrgChart::NoKey ? nullptr : item(key);
    }
    // keys() walks depth-first; filtering it to shown nodes gives the same order as shownNodes(),
    // which select() uses for the child index it reports.
    QList<int> shownKeys() const
    {
        QList<int> result;
        for (int key : chart()->keys())
            if (chart()->isNodeShown(key))
                result.append(key);
        return result;
    }

private:
    bool editing() const { return chart()->isEditing() && !chart()->editor()->isHidden(); }
    // Creates and registers an interface the first time a key is asked for, then reuses it. Ids of
    // deleted nodes stay in m_items, and those interfaces report themselves invalid.
    QAccessibleInterface *item(int key) const
    {
        auto it = m_items.constFind(key);
        if (it != m_items.cend())
            return QAccessible::accessibleInterface(*it);
        auto *iface = new TOrgChartNodeAccessible(chart(), key);
        m_items.insert(key, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }
    mutable QHash<int, QAccessible::Id> m_items;
};

QAccessibleInterface *orgChartAccessibleFactory(const QString &className, QObject *object)
{
    // Answers only for objects whose class name is TOrgChart, so other widgets keep their default
    // interfaces.
    if (className == QLatin1String("TOrgChart") && object && object->isWidgetType())
        return new TOrgChartAccessible(static_cast<TOrgChart *>(object));
    return nullptr;
}
} // namespace

TOrgChart::TOrgChart(QWidget *parent) : QAbstractScrollArea(parent)
{
    // A function-local static is initialised once per process, so the factory is installed a
    // single time however many charts are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(orgChartAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("orgChart"));
    setAccessibleName(QStringLiteral("Organisation chart"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Without tracking, mouseMoveEvent arrives only while a button is held, which is all the drag
    // code needs.
    viewport()->setMouseTracking(false);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);

    // A child of the chart itself, so screen readers find it among the chart's items.
    m_editor = new QLineEdit(this);
    m_editor->setObjectName(QStringLiteral("orgChartEditor"));
    m_editor->setAccessibleName(QStringLiteral("Node text"));
    m_editor->setAlignment(Qt::AlignCenter);
    m_editor->hide();
    // The filter lets Return, Enter and Escape end an edit and lets a focus loss commit it.
    m_editor->installEventFilter(this);
    // placeEditor() widens the editor with its text, so every change places it again.
    connect(m_editor, &QLineEdit::textChanged, this, [this] { placeEditor(); });
}

TOrgChart::~TOrgChart()
{
    // Detaching the filter and clearing the edit key first keeps events the editor gets during
    // teardown from reaching the chart's edit handling. The chart owns the nodes and frees them
    // here.
    m_editor->removeEventFilter(this);
    m_editKey = NoKey;
    qDeleteAll(m_nodes);
}

// ---------------------------------------------------------------- content

void TOrgChart::clear()
{
    // An open edit is dropped without storing its text, since its node is about to be freed.
    if (isEditing())
        finishEditing(false);
    m_dragging = false;
    m_pressKey = NoKey;
    m_dropKey = NoKey;
    qDeleteAll(m_nodes);
    m_nodes.clear();
    m_roots.clear();
    const bool hadSelection = m_selected != NoKey;
    m_selected = NoKey;
    invalidateLayout();
    // selectionChanged fires only when something was selected before.
    if (hadSelection)
        emit selectionChanged(NoKey);
}

bool TOrgChart::addNode(int key, int parentKey, const QString &text, int imageIndex, const QColor &color)
{
    // Refuses NoKey and duplicate keys. A parentKey that node() does not find leaves the parent
    // null, and the node is appended after its siblings.
    if (key == NoKey || m_nodes.contains(key))
        return false;
    auto *n = new Node;
    n->key = key;
    n->text = text;
    n->image = imageIndex;
    n->color = color;
    n->parent = node(parentKey);
    siblingsOf(n).append(n);
    m_nodes.insert(key, n);
    invalidateLayout();
    return true;
}

// Depth-first with parents before children and siblings in order, including the nodes of collapsed
// subtrees.
QList<int> TOrgChart::keys() const
{
    QList<int> result;
    result.reserve(m_nodes.size());
    std::function<void(const Node *)> walk = [&](const Node *n) {
        result.append(n->key);
        for (const Node *c : n->children)
            walk(c);
    };
    for (const Node *r : m_roots)
        walk(r);
    return result;
}

QList<int> TOrgChart::children(int key) const
{
    // NoKey asks for the roots; an unknown key gives an empty list.
    const QList<Node *> &list = key == NoKey ? m_roots : (node(key) ? node(key)->children : QList<Node *>());
    QList<int> result;
    for (const Node *c : list)
        result.append(c->key);
    return result;
}

int TOrgChart::parentKey(int key) const
{
    const Node *n = node(key);
    return n && n->parent ? n->parent->key : NoKey;
}

// The walk starts at the node itself, so isBelow(k, k) is true, and an unknown key is below
// nothing.
bool TOrgChart::isBelow(int key, int ancestor) const
{
    for (const Node *n = node(key); n; n = n->parent)
        if (n->key == ancestor)
            return true;
    return false;
}

QString TOrgChart::text(int key) const
{
    const Node *n = node(key);
    return n ? n->text : QString();
}

void TOrgChart::setText(int key, const QString &text)
{
    Node *n = node(key);
    // Unchanged text emits nothing. Text does not affect the layout (widths are fixed and text is
    // elided), so a repaint is enough.
    if (!n || n->text == text)
        return;
    n->text = text;
    viewport()->update();
    emit nodeTextChanged(key, text);
}

int TOrgChart::imageIndex(int key) const
{
    const Node *n = node(key);
    return n ? n->image : -1;
}

void TOrgChart::setImageIndex(int key, int index)
{
    if (Node *n = node(key)) {
        n->image = index;
        viewport()->update();
    }
}

QColor TOrgChart::color(int key) const
{
    const Node *n = node(key);
    return n ? n->color : QColor();
}

void TOrgChart::setColor(int key, const QColor &color)
{
    if (Node *n = node(key)) {
        n->color = color;
        viewport()->update();
    }
}

void TOrgChart::setImages(const QList<QIcon> &images)
{
    m_images = images;
    viewport()->update();
}

void TOrgChart::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

// ---------------------------------------------------------------- layout

void TOrgChart::setRotated(bool rotated)
{
    if (m_rotated == rotated)
        return;
    m_rotated = rotated;
    // The layout is redone before scrolling, so ensureNodeVisible() sees the selected node's new
    // place.
    invalidateLayout();
    ensureNodeVisible(m_selected);
    emit rotatedChanged(rotated);
}

void TOrgChart::setNodeWidth(int width)
{
    // For example, setNodeWidth(40) gives 60.
    m_nodeWidth = std::max(width, kMinNodeWidth);
    invalidateLayout();
}

int TOrgChart::nodeHeight() const
{
    // The taller of one text line plus padding and border, and the icon plus padding. For example,
    // a 16-pixel line gives max(16 + 16 + 2, 20 + 16) = 36.
    return std::max(fontMetrics().height() + 2 * kPadding + 2, kIconSize + 2 * kPadding);
}

bool TOrgChart::isExpanded(int key) const
{
    const Node *n = node(key);
    return n && n->expanded;
}

void TOrgChart::setExpanded(int key, bool expanded)
{
    Node *n = node(key);
    if (!n || n->expanded == expanded)
        return;
    n->expanded = expanded;
    // A collapsed node takes the selection and the editor of what it hides.
    if (!expanded) {
        // Only an edit inside the hidden part is committed; an edit of the collapsed node itself
        // stays open.
        if (isEditing() && m_editKey != key && isBelow(m_editKey, key))
            finishEditing(true);
        // The selection moves up to the collapsed node, so it never rests on a hidden node.
        if (m_selected != NoKey && m_selected != key && isBelow(m_selected, key))
            select(n);
    }
    invalidateLayout();
}

void TOrgChart::expandAll()
{
    for (Node *n : std::as_const(m_nodes))
        n->expanded = true;
    invalidateLayout();
}

void TOrgChart::collapseAll()
{
    // With every node collapsed only the roots stay shown, so any edit is committed and the
    // selection climbs to its root.
    for (Node *n : std::as_const(m_nodes))
        n->expanded = false;
    if (isEditing())
        finishEditing(true);
    if (Node *s = node(m_selected)) {
        while (s->parent)
            s = s->parent;
        select(s);
    }
    invalidateLayout();
}

bool TOrgChart::isNodeShown(int key) const
{
    // Shown means every ancestor is expanded. The node's own flag does not count, and roots are
    // always shown.
    const Node *n = node(key);
    if (!n)
        return false;
    for (const Node *p = n->parent; p; p = p->parent)
        if (!p->expanded)
            return false;
    return true;
}

// Each structural change ends here. The layout is rebuilt at once, and assistive tools are told of
// a reorder because accessible child indexes follow the shown nodes.
void TOrgChart::invalidateLayout()
{
    m_layoutDirty = true;
    doLayout();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void TOrgChart::ensureLayout() const
{
    // Layout state is a cache of the node tree, so the const readers may rebuild it; this keeps
    // them from reading stale rectangles.
    if (m_layoutDirty)
        const_cast<TOrgChart *>(this)->doLayout();
}

// Returns the breadth a subtree needs along its level: the node's own breadth, or, if larger, the
// children's spans plus the gaps between them. For example, an upright node 120 wide with three
// expanded leaf children needs 3*120 + 2*16 = 392. Collapsed nodes count as leaves. Every visited
// span is stored for place().
int TOrgChart::measure(Node *n, QHash<Node *, int> &spans) const
{
    const int own = m_rotated ? nodeHeight() : m_nodeWidth;
    int span = own;
    if (n->expanded && !n->children.isEmpty()) {
        int sum = 0;
        for (Node *c : n->children)
            sum += measure(c, spans);
        sum += breadthGap(m_rotated) * int(n->children.size() - 1);
        span = std::max(span, sum);
    }
    spans.insert(n, span);
    return span;
}

// Gives a subtree the range from start to start + span along its level. It lays the children out
// one after another, centred inside that range, and then centres the node over the centres of its
// first and last children.
void TOrgChart::place(Node *n, int depth, int start, const QHash<Node *, int> &spans)
{
    const int own = m_rotated ? nodeHeight() : m_nodeWidth;
    const int ownDepth = m_rotated ? m_nodeWidth : nodeHeight();
    const int span = spans.value(n);
    n->shown = true;
    n->depth = depth;
    // A leaf, or a collapsed node, centres in its own span.
    int centre = start + span / 2;
    if (n->expanded && !n->children.isEmpty()) {
        int childrenSpan = breadthGap(m_rotated) * int(n->children.size() - 1);
        for (Node *c : n->children)
            childrenSpan += spans.value(c);
        int at = start + (span - childrenSpan) / 2;
        for (Node *c : n->children) {
            place(c, depth + 1, at, spans);
            at += spans.value(c) + breadthGap(m_rotated);
        }
        // The same centre as QRect::center(), so that the connectors meet straight.
        const auto mid = [this](const Node *c) { return m_rotated ? c->rect.center().y() : c->rect.center().x(); };
        centre = (mid(n->children.first()) + mid(n->children.last())) / 2;
    }
    // For example, an upright chart with nodes 36 high puts depth 2 at 16 + 2*(36 + 44) = 176.
    const int d = kMargin + depth * (ownDepth + depthGap(m_rotated));
    // The children's centres come from QRect::center(), which rounds (left + right)/2 down, so a
    // parent uses (own - 1)/2 to land its center() on the same pixel. With own 120 and centre 200:
    // left = 200 - 59 = 141, right = 260, center() = 200. Using own/2 would give center() = 199,
    // one pixel off.
    const int b = n->expanded && !n->children.isEmpty() ? centre - (own - 1) / 2 : centre - own / 2;
    n->rect = m_rotated ? QRect(d, b, m_nodeWidth, own) : QRect(b, d, own, ownDepth);
}

void TOrgChart::doLayout()
{
    m_layoutDirty = false;
    // Nodes that are not reached keep stale rectangles; the shown flag marks which ones are valid.
    for (Node *n : std::as_const(m_nodes))
        n->shown = false;
    QHash<Node *, int> spans;
    spans.reserve(m_nodes.size());
    int at = kMargin;
    int maxRight = 0;
    int maxBottom = 0;
    // Roots sit side by side from kMargin, each taking its span plus a gap.
    for (Node *r : std::as_const(m_roots)) {
        measure(r, spans);
        place(r, 0, at, spans);
        at += spans.value(r) + breadthGap(m_rotated);
    }
    for (const Node *n : std::as_const(m_nodes)) {
        if (!n->shown)
            continue;
        QRect r = n->rect;
        // The expand button sticks out beyond the box, so it counts toward the content's extent.
        if (!n->children.isEmpty())
            r = r.united(buttonRectInContent(n));
        maxRight = std::max(maxRight, r.right() + 1);
        maxBottom = std::max(maxBottom, r.bottom() + 1);
    }
    // For example, a furthest pixel at x 391 gives a width of 392 + 16 = 408.
    m_contentSize = m_nodes.isEmpty() ? QSize(0, 0) : QSize(maxRight + kMargin, maxBottom + kMargin);
    updateScrollBars();
    if (isEditing())
        placeEditor();
}

QSize TOrgChart::contentSize() const
{
    ensureLayout();
    return m_contentSize;
}

void TOrgChart::updateScrollBars()
{
    const QSize vp = viewport()->size();
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setPageStep(vp.height());
    // The range is the content minus the viewport, so the last page ends at the content's edge;
    // content smaller than the view gives a range of 0.
    horizontalScrollBar()->setRange(0, std::max(0, m_contentSize.width() - vp.width()));
    verticalScrollBar()->setRange(0, std::max(0, m_contentSize.height() - vp.height()));
}

QPoint TOrgChart::contentOffset() const
{
    ensureLayout();
    const QSize vp = viewport()->size();
    // A chart smaller than the view sits in the middle across its levels.
    int x = -horizontalScrollBar()->value();
    int y = -verticalScrollBar()->value();
    // Only the breadth axis is centred: horizontally when upright, vertically when rotated. For
    // example, content 408 wide in a 600-pixel view gets x = (600 - 408)/2 = 96.
    if (!m_rotated && m_contentSize.width() < vp.width())
        x = (vp.width() - m_contentSize.width()) / 2;
    if (m_rotated && m_contentSize.height() < vp.height())
        y = (vp.height() - m_contentSize.height()) / 2;
    return {x, y};
}

QRect TOrgChart::buttonRectInContent(const Node *n) const
{
    const QRect &r = n->rect;
    // When rotated the button sits beside the right edge, otherwise below the bottom, kButtonGap
    // away and centred on the box.
    if (m_rotated)
        return QRect(r.right() + 1 + kButtonGap, r.center().y() - kButton / 2, kButton, kButton);
    return QRect(r.center().x() - kButton / 2, r.bottom() + 1 + kButtonGap, kButton, kButton);
}

QRect TOrgChart::nodeRect(int key) const
{
    ensureLayout();
    const Node *n = node(key);
    // Unknown or hidden nodes give an empty rectangle, which ensureNodeVisible() and placeEditor()
    // treat as nothing to do.
    if (!n || !n->shown)
        return {};
    return n->rect.translated(contentOffset());
}

QRect TOrgChart::expandButtonRect(int key) const
{
    ensureLayout();
    const Node *n = node(key);
    if (!n || !n->shown || n->children.isEmpty())
        return {};
    return buttonRectInContent(n).translated(contentOffset());
}

int TOrgChart::nodeAt(const QPoint &pos) const
{
    ensureLayout();
    const QPoint c = pos - contentOffset();
    // Expand buttons lie outside the node rectangles, so a point on a button gives NoKey.
    for (const Node *n : std::as_const(m_nodes))
        if (n->shown && n->rect.contains(c))
            return n->key;
    return NoKey;
}

// The same depth-first order as keys(), but it does not descend into collapsed nodes; this order
// gives the accessible child index.
QList<const TOrgChart::Node *> TOrgChart::shownNodes() const
{
    ensureLayout();
    QList<const Node *> result;
    std::function<void(const Node *)> walk = [&](const Node *n) {
        result.append(n);
        if (n->expanded)
            for (const Node *c : n->children)
                walk(c);
    };
    for (const Node *r : m_roots)
        walk(r);
    return result;
}

// ---------------------------------------------------------------- selection

void TOrgChart::select(Node *n)
{
    // Neither expands nor scrolls; setSelectedKey() does both. Null clears the selection.
    // Assistive tools get a focus event when the chart has focus, otherwise a selection event.
    const int key = n ? n->key : NoKey;
    if (key == m_selected)
        return;
    m_selected = key;
    viewport()->update();
    if (n && QAccessible::isActive()) {
        QAccessibleEvent event(this, hasFocus() ? QAccessible::Focus : QAccessible::Selection);
        event.setChild(int(shownNodes().indexOf(n)));
        QAccessible::updateAccessibility(&event);
    }
    emit selectionChanged(key);
}

void TOrgChart::setSelectedKey(int key)
{
    Node *n = node(key);
    if (n) {
        // A hidden node is revealed by expanding each collapsed ancestor, with a single layout
        // after the loop.
        for (Node *p = n->parent; p; p = p->parent)
            if (!p->expanded) {
                p->expanded = true;
                m_layoutDirty = true;
            }
        if (m_layoutDirty)
            invalidateLayout();
    }
    select(n);
    ensureNodeVisible(key);
}

void TOrgChart::ensureNodeVisible(int key)
{
    const QRect r = nodeRect(key);
    if (r.isEmpty())
        return;
    const QRect vp = viewport()->rect();
    const int pad = kMargin;
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    // Scrolls just far enough to show the node plus kMargin. For example, with the view's right
    // edge at 599 and a node ending at 650, the bar moves by 650 + 16 - 599 = 67.
    if (r.right() + pad > vp.right())
        h->setValue(h->value() + r.right() + pad - vp.right());
    if (r.left() - pad < vp.left())
        h->setValue(h->value() + r.left() - pad - vp.left());
    if (r.bottom() + pad > vp.bottom())
        v->setValue(v->value() + r.bottom() + pad - vp.bottom());
    if (r.top() - pad < vp.top())
        v->setValue(v->value() + r.top() - pad - vp.top());
}

void TOrgChart::navigate(int key)
{
    ensureLayout();
    const Node *cur = node(m_selected);
    // With no shown selection, any arrow key selects the first root.
    if (!cur || !cur->shown) {
        if (!m_roots.isEmpty())
            setSelectedKey(m_roots.first()->key);
        return;
    }
    // Keys map onto the chart's axes. Going back selects the parent, going forward expands if
    // needed and selects the first child, and the two keys along a level pick a node at the same
    // depth.
    const int back = m_rotated ? Qt::Key_Left : Qt::Key_Up;
    const int forward = m_rotated ? Qt::Key_Right : Qt::Key_Down;
    const int before = m_rotated ? Qt::Key_Up : Qt::Key_Left;
    if (key == back) {
        if (cur->parent)
            setSelectedKey(cur->parent->key);
        return;
    }
    if (key == forward) {
        if (cur->children.isEmpty())
            return;
        if (!cur->expanded)
            setExpanded(cur->key, true);
        setSelectedKey(cur->children.first()->key);
        return;
    }
    // Along the level: the nearest shown node of the same depth in that direction.
    const auto pos = [this](const Node *n) { return m_rotated ? n->rect.center().y() : n->rect.center().x(); };
    const int here = pos(cur);
    // before is the key toward lower coordinates (Left upright, Up rotated); the other key along
    // the level looks at higher ones.
    const bool toLower = key == before;
    const Node *best = nullptr;
    for (const Node *n : shownNodes()) {
        if (n == cur || n->depth != cur->depth)
            continue;
        const int p = pos(n);
        if (toLower ? p >= here : p <= here)
            continue;
        // The nearest centre at the same depth wins, across all subtrees, so the move can jump to
        // a cousin; on a tie the first in shownNodes() order stays.
        if (!best || std::abs(p - here) < std::abs(pos(best) - here))
            best = n;
    }
    if (best)
        setSelectedKey(best->key);
}

// ---------------------------------------------------------------- editing

int TOrgChart::nextKey() const
{
    // One more than the largest key, and at least 1 because the scan starts at 0; for example,
    // keys 3, 7 and 5 give 8.
    int top = 0;
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        top = std::max(top, it.key());
    return top + 1;
}

int TOrgChart::insertNode()
{
    return insertNode(m_selected);
}

int TOrgChart::insertNode(int parentKey)
{
    // An unknown parent is refused before the provider is asked; a provider answering nullopt
    // cancels the insert.
    if (parentKey != NoKey && !node(parentKey))
        return NoKey;
    if (isEditing())
        finishEditing(true);
    int key = NoKey;
    if (m_keyProvider) {
        const std::optional<int> given = m_keyProvider(parentKey);
        if (!given)
            return NoKey;
        key = *given;
    } else {
        key = nextKey();
    }
    // The provider may have changed the chart (e.g. a message box ended an edit).
    if (parentKey != NoKey && !node(parentKey))
        parentKey = NoKey;
    // A provider handing back a key already in use makes addNode() fail, so nothing is inserted.
    if (!addNode(key, parentKey, QString(), m_defaultImage, m_defaultColor))
        return NoKey;
    // The new, empty node is selected, announced and then opened for editing.
    setSelectedKey(key);
    emit nodeInserted(key);
    editNode(key);
    return key;
}

void TOrgChart::removeSubtree(Node *n)
{
    // Children go first, then the node, each leaving m_nodes. The caller must already have taken n
    // out of its siblings list.
    for (Node *c : std::as_const(n->children))
        removeSubtree(c);
    m_nodes.remove(n->key);
    delete n;
}

bool TOrgChart::deleteNode(int key)
{
    Node *n = node(key);
    if (!n)
        return false;
    // isBelow() counts the node itself, so an edit of the deleted node is dropped as well.
    if (isEditing() && isBelow(m_editKey, key))
        finishEditing(false);
    QList<int> doomed;
    std::function<void(const Node *)> walk = [&](const Node *x) {
        doomed.append(x->key);
        for (const Node *c : x->children)
            walk(c);
    };
    walk(n);
    // Every key is collected before any signal, so handlers see the whole subtree; parents are
    // announced before their children.
    for (int k : std::as_const(doomed))
        emit nodeDeleting(k);
    // The handlers may have taken the node away already.
    n = node(key);
    if (!n)
        return true;

    // A selection inside goes to the next sibling, else the previous one, else the parent.
    QList<Node *> &siblings = siblingsOf(n);
    const int at = int(siblings.indexOf(n));
    const bool moveSelection = m_selected != NoKey && isBelow(m_selected, key);
    Node *next = nullptr;
    if (moveSelection)
        next = at + 1 < siblings.size() ? siblings.at(at + 1) : at > 0 ? siblings.at(at - 1) : n->parent;
    siblings.removeAt(at);
    // Cleared before the removal, so m_selected never names a freed node, and so the later
    // setSelectedKey() counts as a change.
    if (moveSelection)
        m_selected = NoKey;
    removeSubtree(n);
    invalidateLayout();
    if (moveSelection) {
        if (next)
            setSelectedKey(next->key);
        else
            emit selectionChanged(NoKey);
    }
    return true;
}

bool TOrgChart::canMoveNode(int key, int newParentKey) const
{
    // Refuses a move onto the node itself or into its own subtree, since isBelow() includes the
    // node. NoKey as the new parent makes the node a root.
    if (!node(key))
        return false;
    if (newParentKey == NoKey)
        return true;
    return node(newParentKey) && !isBelow(newParentKey, key);
}

bool TOrgChart::moveNode(int key, int newParentKey)
{
    if (!canMoveNode(key, newParentKey)) {
        emit moveRefused(key, newParentKey);
        return false;
    }
    Node *n = node(key);
    Node *target = node(newParentKey);
    // The same parent leaves the order unchanged, but nodeMoved still fires.
    if (n->parent == target) {
        emit nodeMoved(key, newParentKey);
        return true;
    }
    siblingsOf(n).removeOne(n);
    n->parent = target;
    siblingsOf(n).append(n);
    // The node becomes the last child, and every ancestor of the target is expanded so that the
    // moved node shows.
    for (Node *p = target; p; p = p->parent)
        p->expanded = true;
    invalidateLayout();
    emit nodeMoved(key, newParentKey);
    if (m_selected == key)
        ensureNodeVisible(key);
    return true;
}

bool TOrgChart::editNode(int key)
{
    if (!node(key))
        return false;
    if (isEditing())
        finishEditing(true);
    // Selecting first expands and scrolls to the node, so placeEditor() finds a rectangle.
    setSelectedKey(key);
    m_editKey = key;
    // A limit of zero or less falls back to 32767, QLineEdit's default maximum.
    m_editor->setMaxLength(m_maxTextLength > 0 ? m_maxTextLength : 32767);
    m_editor->setText(text(key));
    m_editor->selectAll();
    placeEditor();
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    return true;
}

void TOrgChart::finishEditing(bool keepText)
{
    // m_finishing and the early clearing of m_editKey stop re-entry. Hiding the editor or moving
    // focus can send it a FocusOut, which the filter would turn into another finishEditing().
    if (!isEditing() || m_finishing)
        return;
    m_finishing = true;
    const int key = m_editKey;
    const QString typed = m_editor->text();
    const bool hadFocus = m_editor->hasFocus();
    m_editKey = NoKey;
    m_editor->hide();
    // Focus returns to the chart only if the editor had it, so a click on another widget keeps its
    // target.
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    m_finishing = false;
    // The text is stored last, so nodeTextChanged handlers already see the edit as over.
    if (keepText)
        setText(key, typed);
    viewport()->update();
}

void TOrgChart::placeEditor()
{
    if (!isEditing())
        return;
    const QRect r = nodeRect(m_editKey);
    if (r.isEmpty())
        return;
    const QFontMetrics fm(m_editor->font());
    // The editor is at least as wide as the node and at most as wide as the viewport less padding,
    // or the node if that is wider. For example, a 120-wide node with 200 pixels of text in a 600
    // view gets clamp(224, 120, 584) = 224.
    const int textWidth = fm.horizontalAdvance(m_editor->text()) + 2 * kPadding + 8;
    const int limit = std::max(r.width(), viewport()->width() - 2 * kPadding);
    const int w = std::clamp(textWidth, r.width(), limit);
    const int h = std::max(m_editor->sizeHint().height(), r.height() - 8);
    QRect g(0, 0, w, h);
    g.moveCenter(r.center());
    // Kept inside the view while there is room.
    if (g.right() > viewport()->width() - 1)
        g.moveRight(viewport()->width() - 1);
    if (g.left() < 0)
        g.moveLeft(0);
    // The editor is a child of the chart, not of the viewport, so viewport coordinates are shifted
    // by the viewport's position.
    m_editor->setGeometry(g.translated(viewport()->geometry().topLeft()));
}

// ---------------------------------------------------------------- events

bool TOrgChart::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *ke = static_cast<QKeyEvent *>(e);
        // Accepting ShortcutOverride makes Qt send these keys to keyPressEvent as a KeyPress
        // instead of firing a shortcut.
        if (isChartKey(ke)) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

bool TOrgChart::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_editor) {
        // Both types are caught: ShortcutOverride so that no shortcut claims the key, and KeyPress
        // to end the edit, with Escape dropping the text.
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
            auto *ke = static_cast<QKeyEvent *>(e);
            const int k = ke->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
                // Never reaches the dialog's default button or its Escape.
                if (e->type() == QEvent::KeyPress)
                    finishEditing(k != Qt::Key_Escape);
                e->accept();
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(e)->reason();
            // Losing focus to a popup, such as the editor's context menu, or to another window
            // keeps the edit open; any other focus loss commits it.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                finishEditing(true);
        }
    }
    return QAbstractScrollArea::eventFilter(watched, e);
}

void TOrgChart::keyPressEvent(QKeyEvent *e)
{
    // Escape during a drag cancels it without moving anything.
    if (m_dragging && e->key() == Qt::Key_Escape) {
        m_dragging = false;
        m_pressKey = NoKey;
        m_dropKey = NoKey;
        viewport()->update();
        e->accept();
        return;
    }
    if (plainKey(e)) {
        switch (e->key()) {
        case Qt::Key_Insert:
            insertNode();
            e->accept();
            return;
        case Qt::Key_F2:
            if (m_selected != NoKey)
                editNode(m_selected);
            e->accept();
            return;
        case Qt::Key_Delete:
            deleteSelected();
            e->accept();
            return;
        // Return and Enter are accepted so they stop here instead of going on to a parent such as
        // a dialog.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            e->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            navigate(e->key());
            e->accept();
            return;
        case Qt::Key_Plus:
        case Qt::Key_Minus:
            // With nothing selected this does nothing, since setExpanded() ignores keys it cannot
            // find.
            setExpanded(m_selected, e->key() == Qt::Key_Plus);
            e->accept();
            return;
        case Qt::Key_Home:
            if (!m_roots.isEmpty())
                setSelectedKey(m_roots.first()->key);
            e->accept();
            return;
        default:
            break;
        }
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TOrgChart::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = e->position().toPoint();
    // Expand buttons are tested first with a 2-pixel margin; a hit toggles the node and arms no
    // drag.
    for (const Node *n : shownNodes()) {
        if (!n->children.isEmpty() && expandButtonRect(n->key).adjusted(-2, -2, 2, 2).contains(pos)) {
            setExpanded(n->key, !n->expanded);
            e->accept();
            return;
        }
    }
    if (isEditing())
        finishEditing(true);
    const int key = nodeAt(pos);
    // A press on empty space clears the selection; the pressed key arms a possible drag.
    select(node(key));
    m_pressKey = key;
    m_pressPos = pos;
    m_dragging = false;
    e->accept();
}

int TOrgChart::dropTargetAt(const QPoint &pos) const
{
    const int key = nodeAt(pos);
    // The dragged node is never its own drop target.
    return key == m_pressKey ? NoKey : key;
}

void TOrgChart::autoScroll(const QPoint &pos)
{
    const QRect vp = viewport()->rect();
    constexpr int edge = 20;
    constexpr int step = 20;
    // Within 20 pixels of an edge, each move scrolls 20 pixels toward that edge.
    if (pos.x() < vp.left() + edge)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    else if (pos.x() > vp.right() - edge)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + step);
    if (pos.y() < vp.top() + edge)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - step);
    else if (pos.y() > vp.bottom() - edge)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
}

void TOrgChart::mouseMoveEvent(QMouseEvent *e)
{
    if (m_pressKey == NoKey) {
        QAbstractScrollArea::mouseMoveEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    // A drag starts only after the platform's drag distance and then lasts until the release.
    if (!m_dragging && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    m_dragPos = pos;
    autoScroll(pos);
    m_dropKey = dropTargetAt(pos);
    viewport()->update();
    e->accept();
}

void TOrgChart::mouseReleaseEvent(QMouseEvent *e)
{
    // The drag state is read and reset first, so handlers of moveNode's signals see no drag in
    // progress.
    const int key = m_pressKey;
    const bool dragged = m_dragging;
    m_pressKey = NoKey;
    m_dragging = false;
    m_dropKey = NoKey;
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    e->accept();
    if (!dragged)
        return;
    // Empty space gives NoKey and the node becomes a root. Its own box does nothing. An illegal
    // target gets moveRefused from moveNode().
    const int target = nodeAt(e->position().toPoint());
    if (target != key)
        moveNode(key, target);
    viewport()->update();
}

void TOrgChart::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    for (const Node *n : shownNodes()) {
        if (!n->children.isEmpty() && expandButtonRect(n->key).adjusted(-2, -2, 2, 2).contains(pos)) {
            setExpanded(n->key, !n->expanded);
            e->accept();
            return;
        }
    }
    const int key = nodeAt(pos);
    // The press is cleared so that the release after the double click does not finish a drag.
    m_pressKey = NoKey;
    if (key != NoKey)
        editNode(key);
    e->accept();
}

void TOrgChart::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void TOrgChart::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

void TOrgChart::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    // Node height follows the font metrics, so font and style changes redo the layout.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        invalidateLayout();
}

void TOrgChart::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // Scroll ranges and the editor's clamping depend on the viewport's size.
    updateScrollBars();
    placeEditor();
}

void TOrgChart::scrollContentsBy(int, int)
{
    // contentOffset() reads the scroll bars on every paint, so a full repaint takes the place of
    // scrolling pixels.
    viewport()->update();
    placeEditor();
}

// ---------------------------------------------------------------- painting

void TOrgChart::paintConnectors(QPainter &p, const Node *n, const QPoint &offset) const
{
    // Draws an elbow tree: a line from the button to halfway across the depth gap, a bar spanning
    // the children's centres, and a stub into each child.
    if (!n->expanded || n->children.isEmpty())
        return;
    const QRect r = n->rect.translated(offset);
    const QRect button = buttonRectInContent(n).translated(offset);
    const int gap = depthGap(m_rotated);
    if (m_rotated) {
        const int midX = r.right() + 1 + gap / 2;
        const int y = r.center().y();
        p.drawLine(button.right(), y, midX, y);
        int top = y;
        int bottom = y;
        for (const Node *c : n->children) {
            const QRect cr = c->rect.translated(offset);
            top = std::min(top, cr.center().y());
            bottom = std::max(bottom, cr.center().y());
            p.drawLine(midX, cr.center().y(), cr.left() - 1, cr.center().y());
        }
        p.drawLine(midX, top, midX, bottom);
    } else {
        // For example, upright with a gap of 44, the bar runs 22 pixels below the parent's bottom
        // edge.
        const int midY = r.bottom() + 1 + gap / 2;
        const int x = r.center().x();
        p.drawLine(x, button.bottom(), x, midY);
        int left = x;
        int right = x;
        for (const Node *c : n->children) {
            const QRect cr = c->rect.translated(offset);
            left = std::min(left, cr.center().x());
            right = std::max(right, cr.center().x());
            p.drawLine(cr.center().x(), midY, cr.center().x(), cr.top() - 1);
        }
        p.drawLine(left, midY, right, midY);
    }
}

void TOrgChart::paintNode(QPainter &p, const Node *n, const QRect &r, bool ghost) const
{
    const QColor fill = n->color.isValid() ? n->color : QColor(Qt::white);
    const QRectF box = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    p.save();
    // The ghost is the copy that follows the pointer: semi-transparent, with no shadow, drop mark
    // or focus mark.
    if (ghost)
        p.setOpacity(0.6);
    else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 45));
        p.drawRoundedRect(box.translated(3, 3), kRadius, kRadius);
    }

    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, fill.lighter(108));
    shade.setColorAt(1, fill.darker(108));
    const bool selected = n->key == m_selected;
    QPen pen(QColor(110, 110, 110), 1);
    // Dashed border on the drop target: green if moveNode() would accept the move, red if it would
    // refuse.
    if (!ghost && m_dragging && n->key == m_dropKey)
        pen = QPen(canMoveNode(m_pressKey, n->key) ? QColor(30, 140, 60) : QColor(200, 40, 40), 2.5, Qt::DashLine);
    else if (selected)
        pen = QPen(palette().color(QPalette::Highlight), 2.5);
    p.setPen(pen);
    p.setBrush(shade);
    p.drawRoundedRect(box, kRadius, kRadius);
    if (selected && hasFocus() && !ghost) {
        QPen focus(readableTextColor(fill), 1, Qt::DotLine);
        p.setPen(focus);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(3.5, 3.5, -3.5, -3.5), kRadius - 3, kRadius - 3);
    }

    int textLeft = r.left() + kPadding + 2;
    // An index outside the list, or a null icon, leaves out the image, and the text starts near
    // the left edge.
    if (n->image >= 0 && n->image < m_images.size() && !m_images.at(n->image).isNull()) {
        const QRect iconRect(r.left() + kPadding, r.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize);
        m_images.at(n->image).paint(&p, iconRect);
        textLeft = iconRect.right() + 1 + 6;
    }
    const QRect textRect(textLeft, r.top(), r.right() - kPadding - textLeft, r.height());
    QString shownText = n->text;
    QFont f = font();
    QColor textColor = readableTextColor(fill);
    // Empty nodes show the chart's empty text in italics, in a muted grey chosen against the fill.
    if (shownText.isEmpty()) {
        shownText = m_emptyText;
        f.setItalic(true);
        textColor = qGray(fill.rgb()) < 128 ? QColor(220, 220, 220) : QColor(110, 110, 110);
    }
    p.setFont(f);
    p.setPen(textColor);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(shownText, Qt::ElideRight, textRect.width()));
    p.restore();
}

void TOrgChart::paintEvent(QPaintEvent *)
{
    ensureLayout();
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPoint offset = contentOffset();
    const QList<const Node *> shown = shownNodes();

    // Orthogonal lines stay crisp without antialiasing.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (const Node *n : shown)
        paintConnectors(p, n, offset);
    p.setRenderHint(QPainter::Antialiasing, true);

    for (const Node *n : shown) {
        // The pressed node fades in place during a drag while its ghost follows the pointer.
        if (m_dragging && n->key == m_pressKey) {
            p.save();
            p.setOpacity(0.35);
            paintNode(p, n, n->rect.translated(offset), false);
            p.restore();
        } else {
            paintNode(p, n, n->rect.translated(offset), false);
        }
        if (!n->children.isEmpty()) {
            const QRectF b = QRectF(buttonRectInContent(n).translated(offset)).adjusted(0.5, 0.5, -0.5, -0.5);
            p.setPen(QPen(QColor(110, 110, 110), 1));
            p.setBrush(Qt::white);
            p.drawEllipse(b);
            p.setPen(QPen(Qt::black, 1.5));
            const QPointF c = b.center();
            const qreal arm = b.width() / 2 - 3;
            p.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
            // The horizontal arm alone marks an expanded node; the vertical arm turns it into a
            // plus for a collapsed one.
            if (!n->expanded)
                p.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
        }
    }

    // The ghost is painted last so that it is on top, centred on the pointer.
    if (m_dragging) {
        if (const Node *n = node(m_pressKey)) {
            QRect ghost = n->rect.translated(offset);
            ghost.moveCenter(m_dragPos);
            paintNode(p, n, ghost, true);
        }
    }
}
