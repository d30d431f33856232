// The organisation chart: layout in both directions, insert/rename/delete by keys,
// arrow navigation, drag and drop with its refusals, collapse and scrolling.
#include "platform/orgchart.h"

#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {
// No is the key that means no node: it is the parent of top-level nodes, the selection when
// nothing is selected, and the result of lookups or inserts that fail.
constexpr int No = TOrgChart::NoKey;

// 1 ─┬─ 2 ─┬─ 4
//    │     └─ 5
//    └─ 3
// 6
void fill(TOrgChart &chart)
{
    chart.addNode(1, No, QStringLiteral("Zagreb"));
    chart.addNode(2, 1, QStringLiteral("Autobusi"));
    chart.addNode(3, 1, QStringLiteral("Kamioni"));
    chart.addNode(4, 2, QStringLiteral("Gradski"));
    chart.addNode(5, 2, QStringLiteral("Prigradski"));
    chart.addNode(6, No, QStringLiteral("Split"));
}

// The chart inside a dialog with a default button, as an editor window holds it.
struct Host {
    // The dialog owns the chart and the button through Qt parenting, so Host frees them with it.
    QDialog dialog;
    TOrgChart *chart;
    QPushButton *ok;
    // The default button makes an unhandled Enter press Ok, which calls accept and sets result to
    // 1. The tests check that the result stays 0, which proves the chart keeps Enter to itself.
    Host()
    {
        chart = new TOrgChart(&dialog);
        ok = new QPushButton(QStringLiteral("Ok"), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(chart);
        layout->addWidget(ok);
        // At 900 by 600 the whole tree fits, and the bottom-right corner of the viewport stays
        // empty for the drop-on-empty-space case.
        dialog.resize(900, 600);
        fill(*chart);
        // The dialog is shown so that key clicks and mouse events reach the chart.
        dialog.show();
    }
};

// nodeRect is in viewport coordinates, as the tests compare it with viewport()->rect(), so this
// centre is used for mouse events sent to the viewport.
QPoint centre(const TOrgChart &chart, int key) { return chart.nodeRect(key).center(); }

// The drag runs through the viewport, which receives the chart's mouse events.
void drag(TOrgChart &chart, const QPoint &from, const QPoint &to)
{
    QWidget *vp = chart.viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    // A first move of 12 px in each direction starts the drag before the pointer reaches the
    // target.
    QTest::mouseMove(vp, from + QPoint(12, 12));
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
}
} // namespace

class TestOrgChart : public QObject {
    Q_OBJECT
private slots:
    void contentAndOrder()
    {
        TOrgChart chart;
        fill(chart);
        // A key already in the chart is refused.
        QVERIFY(!chart.addNode(2, No, QStringLiteral("again")));
        // No itself cannot be a node key.
        QVERIFY(!chart.addNode(No, No, QString()));
        // An unknown parent is accepted, and the node is placed at top level.
        QVERIFY(chart.addNode(7, 99, QStringLiteral("unknown parent")));
        QCOMPARE(chart.parentKey(7), No);
        // keys() lists depth first: 1, then its subtree 2, 4, 5, then 3, then the roots 6 and 7.
        QCOMPARE(chart.keys(), (QList<int>{1, 2, 4, 5, 3, 6, 7}));
        // Top-level nodes keep the order in which they were added.
        QCOMPARE(chart.children(No), (QList<int>{1, 6, 7}));
        QCOMPARE(chart.children(2), (QList<int>{4, 5}));
        QVERIFY(chart.isBelow(5, 1));
        QVERIFY(!chart.isBelow(1, 5));
        QVERIFY(chart.isRotated());          // the initial layout
        // Every node is 200 px wide, as the layout test checks for each node.
        QCOMPARE(chart.nodeWidth(), 200);
    }

    void layout_data()
    {
        QTest::addColumn<bool>("rotated");
        QTest::newRow("rotated") << true;
        QTest::newRow("top-down") << false;
    }
    void layout()
    {
        QFETCH(bool, rotated);
        TOrgChart chart;
        chart.resize(600, 400);
        fill(chart);
        QSignalSpy toggled(&chart, &TOrgChart::rotatedChanged);
        // The chart starts rotated, so setRotated(true) emits nothing and false emits once.
        chart.setRotated(rotated);
        QCOMPARE(toggled.size(), rotated ? 0 : 1);
        const QList<int> keys = chart.keys();
        // Every pair of distinct nodes is checked, so any overlap is caught in either layout.
        for (int a : keys) {
            QCOMPARE(chart.nodeRect(a).width(), 200);
            for (int b : keys)
                if (a != b)
                    QVERIFY2(!chart.nodeRect(a).intersects(chart.nodeRect(b)),
                             qPrintable(QStringLiteral("%1 overlaps %2").arg(a).arg(b)));
        }
        // Nodes 2 to 5 all have parents, so each is checked against its parent's side.
        for (int child : {2, 3, 4, 5}) {
            const QRect c = chart.nodeRect(child);
            const QRect p = chart.nodeRect(chart.parentKey(child));
            if (rotated)
                QVERIFY(c.left() > p.right());     // children to the right
            else
                QVERIFY(c.top() > p.bottom());     // children below
        }
        // A parent sits across the middle of its children.
        const QRect p = chart.nodeRect(2);
        const QRect first = chart.nodeRect(4);
        const QRect last = chart.nodeRect(5);
        // One pixel of slack allows for integer rounding when the centre is halved.
        if (rotated)
            QVERIFY(qAbs(p.center().y() - (first.center().y() + last.center().y()) / 2) <= 1);
        else
            QVERIFY(qAbs(p.center().x() - (first.center().x() + last.center().x()) / 2) <= 1);
        QCOMPARE(chart.nodeAt(chart.nodeRect(5).center()), 5);
        // A point 3 px past node 5's bottom-right corner hits no node.
        QCOMPARE(chart.nodeAt(chart.nodeRect(5).bottomRight() + QPoint(3, 3)), No);
    }

    void toggleKeepsSelectionInView()
    {
        TOrgChart chart;
        chart.resize(300, 200);
        // Thirty top-level nodes in a 300 by 200 view overflow the rotated column, giving a
        // vertical scroll range.
        for (int i = 1; i <= 30; ++i)
            chart.addNode(i, No, QStringLiteral("Grupa %1").arg(i));
        chart.show();
        QVERIFY(chart.verticalScrollBar()->maximum() > 0);
        // Selecting scrolls the view until the node is visible.
        chart.setSelectedKey(30);
        QVERIFY(chart.viewport()->rect().contains(chart.nodeRect(30)));
        // Top-down places the roots side by side, so the range moves to the horizontal bar, and
        // the selection is scrolled into view again after the switch.
        chart.setRotated(false);
        QVERIFY(chart.horizontalScrollBar()->maximum() > 0);
        QCOMPARE(chart.verticalScrollBar()->maximum(), 0);
        QVERIFY(chart.viewport()->rect().contains(chart.nodeRect(30)));
    }

    void insertByKey_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("parent");
        QTest::newRow("under the selected node") << 2 << 2;
        QTest::newRow("top level without a selection") << int(No) << int(No);
    }
    void insertByKey()
    {
        QFETCH(int, selected);
        QFETCH(int, parent);
        Host host;
        TOrgChart &chart = *host.chart;
        // New nodes take this image index, as checked after the insert.
        chart.setDefaultImageIndex(3);
        QList<int> asked;
        // The provider is asked for a key with the parent as argument, and the key it returns is
        // used for the new node.
        chart.setKeyProvider([&](int p) -> std::optional<int> {
            asked.append(p);
            return 1000001;
        });
        chart.setSelectedKey(selected);
        QSignalSpy inserted(&chart, &TOrgChart::nodeInserted);
        // Insert asks once, with the selected node as parent, or No when nothing is selected.
        QTest::keyClick(&chart, Qt::Key_Insert);
        QCOMPARE(asked, QList<int>{parent});
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(chart.parentKey(1000001), parent);
        // The new node is appended as the last child of its parent.
        QCOMPARE(chart.children(parent).last(), 1000001);
        QCOMPARE(chart.imageIndex(1000001), 3);
        QCOMPARE(chart.selectedKey(), 1000001);
        // The new node is open for its name; Enter keeps it and stays in the chart.
        QVERIFY(chart.isEditing());
        QCOMPARE(chart.editingKey(), 1000001);
        QTest::keyClicks(chart.editor(), QStringLiteral("Rijeka"));
        // Return commits the typed name and closes the editor.
        QTest::keyClick(chart.editor(), Qt::Key_Return);
        QVERIFY(!chart.isEditing());
        QCOMPARE(chart.text(1000001), QStringLiteral("Rijeka"));
        QVERIFY(host.dialog.isVisible());
        // A result of 0 shows that Ok's accept never ran.
        QCOMPARE(host.dialog.result(), 0);
    }

    void refusedInsert()
    {
        TOrgChart chart;
        fill(chart);
        // A provider that returns nullopt cancels the insert, so no node, signal or editor
        // appears.
        chart.setKeyProvider([](int) -> std::optional<int> { return std::nullopt; });
        chart.setSelectedKey(1);
        QSignalSpy inserted(&chart, &TOrgChart::nodeInserted);
        QTest::keyClick(&chart, Qt::Key_Insert);
        QCOMPARE(chart.count(), 6);
        QCOMPARE(inserted.size(), 0);
        QVERIFY(!chart.isEditing());
        // A key already in the chart is refused as well.
        chart.setKeyProvider([](int) -> std::optional<int> { return 3; });
        // insertNode returns No when the provided key is already taken.
        QCOMPARE(chart.insertNode(), No);
        QCOMPARE(chart.count(), 6);
        // Without a provider keys count up.
        chart.setKeyProvider({});
        // With six nodes whose highest key is 6, the next key is 7.
        QCOMPARE(chart.insertNode(No), 7);
    }

    void renameInPlace()
    {
        Host host;
        TOrgChart &chart = *host.chart;
        // The length limit is passed on to the in-place editor.
        chart.setMaxTextLength(150);
        QSignalSpy renamed(&chart, &TOrgChart::nodeTextChanged);
        chart.setSelectedKey(3);
        QTest::keyClick(&chart, Qt::Key_F2);
        QVERIFY(chart.isEditing());
        QLineEdit *editor = chart.editor();
        QCOMPARE(editor->text(), QStringLiteral("Kamioni"));
        QCOMPARE(editor->maxLength(), 150);
        // Centred on the node, and wider as the text grows.
        const QRect node = chart.nodeRect(3);
        // The editor's geometry is in the chart's coordinates, so it is mapped into the viewport's
        // to compare with nodeRect.
        auto editorCentre = [&] { return chart.viewport()->mapFrom(&chart, editor->geometry().center()); };
        QVERIFY(qAbs(editorCentre().x() - node.center().x()) <= 1);
        QVERIFY(qAbs(editorCentre().y() - node.center().y()) <= 1);
        const int narrow = editor->width();
        // Sixty wide characters force the editor to grow, and it must stay centred while it does.
        editor->setText(QString(60, QLatin1Char('W')));
        QVERIFY(editor->width() > narrow);
        QVERIFY(qAbs(editorCentre().x() - node.center().x()) <= 1);

        // Esc drops the typed text and leaves the dialog open.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!chart.isEditing());
        QCOMPARE(chart.text(3), QStringLiteral("Kamioni"));
        QCOMPARE(renamed.size(), 0);
        QVERIFY(host.dialog.isVisible());

        // Double click opens it too; Enter keeps the text and never presses Ok.
        QTest::mouseDClick(chart.viewport(), Qt::LeftButton, {}, centre(chart, 4));
        QCOMPARE(chart.editingKey(), 4);
        chart.editor()->setText(QStringLiteral("Linijski"));
        // The keypad Enter commits just as Return does.
        QTest::keyClick(chart.editor(), Qt::Key_Enter);
        QCOMPARE(chart.text(4), QStringLiteral("Linijski"));
        QCOMPARE(renamed.size(), 1);
        // The signal carries the key of the renamed node.
        QCOMPARE(renamed.at(0).at(0).toInt(), 4);
        QVERIFY(host.dialog.isVisible());
        QCOMPARE(host.dialog.result(), 0);
        // Enter on the chart itself is swallowed as well.
        QTest::keyClick(&chart, Qt::Key_Return);
        QVERIFY(host.dialog.isVisible());

        // A click elsewhere ends editing keeping the text.
        chart.editNode(6);
        chart.editor()->setText(QStringLiteral("Dalmacija"));
        // A click on node 1 commits the open edit and then selects that node.
        QTest::mouseClick(chart.viewport(), Qt::LeftButton, {}, centre(chart, 1));
        QVERIFY(!chart.isEditing());
        QCOMPARE(chart.text(6), QStringLiteral("Dalmacija"));
        QCOMPARE(chart.selectedKey(), 1);
    }

    void deleteSubtree()
    {
        TOrgChart chart;
        chart.resize(600, 400);
        fill(chart);
        QList<int> told;
        // The handler checks that each key is still present when it is announced.
        connect(&chart, &TOrgChart::nodeDeleting, this, [&](int key) {
            QVERIFY(chart.contains(key));           // told before it goes
            told.append(key);
        });
        chart.setSelectedKey(2);
        QTest::keyClick(&chart, Qt::Key_Delete);
        // Deleting 2 announces the node itself first, then its descendants in order.
        QCOMPARE(told, (QList<int>{2, 4, 5}));
        QCOMPARE(chart.keys(), (QList<int>{1, 3, 6}));
        QCOMPARE(chart.selectedKey(), 3);           // the next sibling
        QTest::keyClick(&chart, Qt::Key_Delete);
        QCOMPARE(chart.selectedKey(), 1);           // no sibling left: the parent
        chart.setSelectedKey(No);
        // With the selection at No, Delete removes nothing and leaves the two remaining nodes.
        QTest::keyClick(&chart, Qt::Key_Delete);    // nothing selected: nothing goes
        QCOMPARE(chart.count(), 2);
    }

    // Keys follow the layout: when rotated, children lie to the right and siblings below;
    // top-down, children lie below and siblings to the right.
    void arrows_data()
    {
        QTest::addColumn<bool>("rotated");
        QTest::addColumn<int>("toChild");
        QTest::addColumn<int>("toParent");
        QTest::addColumn<int>("toNext");
        QTest::addColumn<int>("toPrevious");
        QTest::newRow("rotated") << true << int(Qt::Key_Right) << int(Qt::Key_Left) << int(Qt::Key_Down)
                                 << int(Qt::Key_Up);
        QTest::newRow("top-down") << false << int(Qt::Key_Down) << int(Qt::Key_Up) << int(Qt::Key_Right)
                                  << int(Qt::Key_Left);
    }
    void arrows()
    {
        QFETCH(bool, rotated);
        QFETCH(int, toChild);
        QFETCH(int, toParent);
        QFETCH(int, toNext);
        QFETCH(int, toPrevious);
        TOrgChart chart;
        chart.resize(700, 500);
        fill(chart);
        chart.setRotated(rotated);
        // The helper returns the selection after each key, so every step is compared directly.
        const auto press = [&](int key) {
            QTest::keyClick(&chart, Qt::Key(key));
            return chart.selectedKey();
        };
        // Traced: nothing selected goes to 1, then its first child 2, then 4. Next goes to 5, and
        // stays at 5 at the end of the level. Parent goes to 2, next to 3, previous to 2, and
        // parent to 1. Next then goes to the root 6.
        QCOMPARE(press(toChild), 1);               // nothing selected: the first node
        QCOMPARE(press(toChild), 2);
        QCOMPARE(press(toChild), 4);
        QCOMPARE(press(toNext), 5);
        QCOMPARE(press(toNext), 5);                // nothing further on that level
        QCOMPARE(press(toParent), 2);
        QCOMPARE(press(toNext), 3);
        QCOMPARE(press(toPrevious), 2);
        QCOMPARE(press(toParent), 1);
        QCOMPARE(press(toNext), 6);
    }

    void dragAndDrop()
    {
        Host host;
        TOrgChart &chart = *host.chart;
        QSignalSpy moved(&chart, &TOrgChart::nodeMoved);
        QSignalSpy refused(&chart, &TOrgChart::moveRefused);

        // Onto another node: re-parented there.
        drag(chart, centre(chart, 3), centre(chart, 6));
        QCOMPARE(chart.parentKey(3), 6);
        QCOMPARE(moved.size(), 1);
        // nodeMoved carries the moved key and its new parent.
        QCOMPARE(moved.at(0), (QList<QVariant>{3, 6}));

        // Onto its own descendant: refused, nothing changes.
        drag(chart, centre(chart, 1), centre(chart, 4));
        QCOMPARE(chart.parentKey(1), No);
        QCOMPARE(chart.parentKey(4), 2);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(moved.size(), 1);
        QVERIFY(!chart.moveNode(2, 2));            // onto itself
        // 5 lies under 2, so 2 cannot move under it.
        QVERIFY(!chart.canMoveNode(2, 5));
        QCOMPARE(chart.parentKey(2), 1);

        // Onto empty space: top level.
        const QPoint empty = chart.viewport()->rect().bottomRight() - QPoint(4, 4);
        QCOMPARE(chart.nodeAt(empty), No);
        drag(chart, centre(chart, 5), empty);
        QCOMPARE(chart.parentKey(5), No);
        // A node moved to top level is appended after the existing roots.
        QCOMPARE(chart.children(No), (QList<int>{1, 6, 5}));

        // A press and release without moving only selects.
        QTest::mouseClick(chart.viewport(), Qt::LeftButton, {}, centre(chart, 4));
        QCOMPARE(chart.selectedKey(), 4);
        QCOMPARE(chart.parentKey(4), 2);
    }

    void collapse()
    {
        TOrgChart chart;
        chart.resize(700, 500);
        fill(chart);
        chart.show();
        // Node 4 is selected before its parent is collapsed, so the test can check where the
        // selection goes.
        chart.setSelectedKey(4);
        // Only nodes with children get an expand button, and clicking its centre toggles the node.
        const QRect button = chart.expandButtonRect(2);
        QVERIFY(!button.isEmpty());
        QVERIFY(chart.expandButtonRect(4).isEmpty());   // no children, no button
        QTest::mouseClick(chart.viewport(), Qt::LeftButton, {}, button.center());
        QVERIFY(!chart.isExpanded(2));
        QVERIFY(!chart.isNodeShown(4));
        // Hidden nodes report an empty rectangle.
        QVERIFY(chart.nodeRect(4).isEmpty());
        QCOMPARE(chart.selectedKey(), 2);          // the hidden selection moved up
        // Selecting a hidden node opens its way.
        chart.setSelectedKey(5);
        // Selecting 5 expands 2 again, so node 5 gets a rectangle once more.
        QVERIFY(chart.isExpanded(2));
        QVERIFY(!chart.nodeRect(5).isEmpty());
    }

    void accessibleNodes()
    {
        TOrgChart chart;
        chart.resize(700, 500);
        chart.setAccessibleName(QStringLiteral("Groups"));
        // The empty text names nodes whose own text is empty, so node 7 shows it.
        chart.setEmptyText(QStringLiteral("Nova grupa"));
        fill(chart);
        chart.addNode(7, 6, QString());
        // Node 2 is collapsed before the tree is read, so 4 and 5 are left out.
        chart.setExpanded(2, false);
        chart.setSelectedKey(3);
        QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&chart);
        QVERIFY(tree);
        QCOMPARE(tree->role(), QAccessible::Tree);
        QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("Groups"));
        // The nodes shown, in display order: 4 and 5 are folded away.
        QStringList names;
        for (int i = 0; i < tree->childCount(); ++i)
            names << tree->child(i)->text(QAccessible::Name);
        QCOMPARE(names, (QStringList{"Zagreb", "Autobusi", "Kamioni", "Split", "Nova grupa"}));
        QAccessibleInterface *autobusi = tree->child(1);
        QCOMPARE(autobusi->role(), QAccessible::TreeItem);
        QVERIFY(autobusi->state().collapsed);
        QCOMPARE(tree->indexOfChild(autobusi), 1);
        QVERIFY(tree->child(2)->state().selected);
        // The selected node is the focused child.
        QCOMPARE(tree->focusChild(), tree->child(2));
        QCOMPARE(tree->child(1), autobusi);              // the same item each time
        chart.deleteNode(2);
        // Deleting node 2 invalidates its interface, leaving four items: 1, 3, 6 and 7.
        QVERIFY(!autobusi->isValid());
        QCOMPARE(tree->childCount(), 4);
    }

    void accessibleEditor()
    {
        Host host;
        TOrgChart &chart = *host.chart;
        QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(&chart);
        const int nodes = tree->childCount();
        // Opening the editor adds one accessible child after the nodes.
        chart.editNode(3);
        // The open editor is the chart's last item, named, with the node's text as value.
        QCOMPARE(tree->childCount(), nodes + 1);
        QAccessibleInterface *editor = tree->child(nodes);
        QVERIFY(editor);
        QCOMPARE(editor->object(), chart.editor());
        QCOMPARE(editor->parent(), tree);
        QCOMPARE(tree->indexOfChild(editor), nodes);
        QCOMPARE(editor->text(QAccessible::Name), QStringLiteral("Node text"));
        QCOMPARE(editor->text(QAccessible::Value), QStringLiteral("Kamioni"));
        chart.finishEditing(true);
        // Committing closes the editor and removes that extra child.
        QCOMPARE(tree->childCount(), nodes);
    }
};

QTEST_MAIN(TestOrgChart)
#include "tst_orgchart.moc"
