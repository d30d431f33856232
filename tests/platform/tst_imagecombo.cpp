// The image combo: the value behind the items, kept over refills and values no item
// carries, the user's choice, and the change signal.
#include "platform/imagecombo.h"

#include <QSignalSpy>
#include <QtTest>

// Each slot builds its own combo, so nothing carries over between tests, and QtTest feeds every
// row of valueSelectsItsItem_data to valueSelectsItsItem one at a time.
class TestImageCombo : public QObject {
    Q_OBJECT
private slots:
    void valueSelectsItsItem_data();
    void valueSelectsItsItem();
    void valueOutlivesARefill();
    void firstItemDoesNotTakeTheValue();
    void userChoiceSetsTheValue();
    void itemsCarryTheirImages();
};

namespace {
// Item data mixes int, qlonglong and string variants, so lookups are checked across variant types.
// The order 0, 12, 7, "1A2B" gives indexes 0 to 3, which userChoiceSetsTheValue relies on when it
// calls setCurrentIndex(3).
void fill(TImageComboBox &c)
{
    c.addValue(0, QStringLiteral("Negrupirano"));
    c.addValue(12, QStringLiteral("Kamioni"));
    c.addValue(qlonglong(7), QStringLiteral("Kombiji"));
    c.addValue(QStringLiteral("1A2B"), QStringLiteral("Marko"));
}
} // namespace

void TestImageCombo::valueSelectsItsItem_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");     // empty: no item
    QTest::newRow("first") << QVariant(0) << "Negrupirano";
    QTest::newRow("int") << QVariant(12) << "Kamioni";
    // The int 7 must match the item stored as qlonglong 7, so items are matched by numeric value
    // rather than by exact variant type.
    QTest::newRow("int finds a 64-bit item") << QVariant(7) << "Kombiji";
    QTest::newRow("64-bit finds an int item") << QVariant(qlonglong(12)) << "Kamioni";
    QTest::newRow("text") << QVariant(QStringLiteral("1A2B")) << "Marko";
    // The lower-case text matches no item, yet value() still returns it as set.
    QTest::newRow("text is not case-folded") << QVariant(QStringLiteral("1a2b")) << "";
    QTest::newRow("no such value") << QVariant(99) << "";
    // An invalid QVariant selects nothing and reads back as the same invalid variant.
    QTest::newRow("no value") << QVariant() << "";
}

void TestImageCombo::valueSelectsItsItem()
{
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    TImageComboBox c;
    fill(c);
    // Every row starts from a shown item, so rows that expect no item prove that setValue clears
    // the current index rather than leaving the item for 12 selected.
    c.setValue(12);
    c.setValue(value);
    QCOMPARE(c.value(), value);
    QCOMPARE(c.currentText(), shown);
    QCOMPARE(c.valueShown(), !shown.isEmpty());
    // The expected index is -1 when nothing is shown, otherwise the row of the expected text.
    QCOMPARE(c.currentIndex(), shown.isEmpty() ? -1 : c.findText(shown));
}

void TestImageCombo::valueOutlivesARefill()
{
    TImageComboBox c;
    fill(c);
    c.setValue(12);
    // The spy is made after setValue, so only the refill and clear could add signals.
    QSignalSpy changed(&c, &TImageComboBox::valueChanged);
    // clearItems empties the list but keeps the value, which is then no longer shown.
    c.clearItems();
    QCOMPARE(c.value(), QVariant(12));
    QVERIFY(!c.valueShown());
    // Items arriving again show the value as soon as its item is there.
    c.addValue(0, QStringLiteral("Negrupirano"));
    // The item for 0 does not match the held 12, so nothing is selected.
    QCOMPARE(c.currentIndex(), -1);
    // The new text differs from the old one, so the item is found by its value, not its text.
    c.addValue(12, QStringLiteral("Kamioni (novo ime)"));
    QCOMPARE(c.currentText(), QStringLiteral("Kamioni (novo ime)"));
    // A plain clear() keeps it too.
    c.clear();
    QCOMPARE(c.value(), QVariant(12));
    // Neither clearing nor refilling emits valueChanged, because the value itself never changed.
    QVERIFY(changed.isEmpty());
}

void TestImageCombo::firstItemDoesNotTakeTheValue()
{
    TImageComboBox c;
    // The value is set while the combo has no items at all.
    c.setValue(5);
    QSignalSpy changed(&c, &TImageComboBox::valueChanged);
    c.addValue(0, QStringLiteral("Negrupirano"));
    c.addValue(3, QStringLiteral("Treća"));
    QCOMPARE(c.value(), QVariant(5));
    // Adding items never selects one that does not carry the held value, and the first item is not
    // taken as a fallback.
    QCOMPARE(c.currentIndex(), -1);
    QVERIFY(changed.isEmpty());
    // Without any value the first item is not chosen either.
    TImageComboBox empty;
    empty.addValue(1, QStringLiteral("Jedan"));
    QCOMPARE(empty.currentIndex(), -1);
    QVERIFY(!empty.value().isValid());
}

void TestImageCombo::userChoiceSetsTheValue()
{
    TImageComboBox c;
    fill(c);
    c.setValue(99);
    QSignalSpy changed(&c, &TImageComboBox::valueChanged);
    // The combo is shown, exposed and focused so the synthetic key clicks reach it.
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    c.setFocus();
    // Down from no item: the first item.
    QTest::keyClick(&c, Qt::Key_Down);
    QCOMPARE(c.value(), QVariant(0));
    QTest::keyClick(&c, Qt::Key_Down);
    QCOMPARE(c.value(), QVariant(12));
    // Choosing by index counts as a choice as well and updates the value.
    c.setCurrentIndex(3);
    QCOMPARE(c.value(), QVariant(QStringLiteral("1A2B")));
    // There are three changes: 0 and 12 from the keys, then "1A2B" from the index.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed.last().at(0), QVariant(QStringLiteral("1A2B")));
    // Setting the value it has already is no change.
    c.setValue(QStringLiteral("1A2B"));
    QCOMPARE(changed.size(), 3);
    // qlonglong 7 differs from the held "1A2B", so this adds the fourth signal.
    c.setValue(qlonglong(7));
    QCOMPARE(changed.size(), 4);
}

void TestImageCombo::itemsCarryTheirImages()
{
    // A solid 16 by 16 red pixmap, so its centre pixel at (8, 8) must read back as pure red.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    TImageComboBox c;
    c.addValue(1, QStringLiteral("Jedan"), QIcon(red));
    c.addValue(2, QStringLiteral("Dva"));
    QCOMPARE(c.itemIcon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    // With no icon passed, the item's icon is null.
    QVERIFY(c.itemIcon(1).isNull());
    QCOMPARE(c.itemData(0), QVariant(1));
    QCOMPARE(c.indexOfValue(2), 1);
    // An invalid value has no item, so the index is -1.
    QCOMPARE(c.indexOfValue(QVariant()), -1);
}

QTEST_MAIN(TestImageCombo)
#include "tst_imagecombo.moc"
