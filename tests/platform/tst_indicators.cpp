// The LED indicator and the toggle switch: what a click, a key and the pointer do.
#include "platform/ledindicator.h"
#include "platform/toggleswitch.h"

#include <QSignalSpy>
#include <QtTest>

// Each slot uses a fresh widget, so the active state and signal counts start from zero.
class TestIndicators : public QObject {
    Q_OBJECT
private slots:
    void ledToggles();
    void ledNotClickable();
    void ledHover();
    void ledPaintsItsState();
    void switchToggles();
};

void TestIndicators::ledToggles()
{
    TLedIndicator led;
    led.show();
    QSignalSpy toggled(&led, &TLedIndicator::toggled);
    QVERIFY(!led.isActive());
    QTest::mouseClick(&led, Qt::LeftButton);
    QVERIFY(led.isActive());
    QTest::mouseClick(&led, Qt::LeftButton);
    QVERIFY(!led.isActive());
    QTest::keyClick(&led, Qt::Key_Space);
    QVERIFY(led.isActive());
    // There are three toggles: a click on, a click off and Space on. The second one carries false.
    QCOMPARE(toggled.size(), 3);
    QCOMPARE(toggled.at(1).at(0).toBool(), false);
    // Set by code: no signal.
    led.setActive(false);
    QVERIFY(!led.isActive());
    // setActive by code changes the state without emitting toggled.
    QCOMPARE(toggled.size(), 3);
}

void TestIndicators::ledNotClickable()
{
    TLedIndicator led;
    // A non-clickable LED ignores mouse and Space, and the test expects it to take no focus.
    led.setClickable(false);
    led.show();
    QSignalSpy toggled(&led, &TLedIndicator::toggled);
    QTest::mouseClick(&led, Qt::LeftButton);
    QTest::keyClick(&led, Qt::Key_Space);
    QVERIFY(!led.isActive());
    QCOMPARE(toggled.size(), 0);
    QCOMPARE(led.focusPolicy(), Qt::NoFocus);
    // Code can still light it even when it is not clickable.
    led.setActive(true);
    QVERIFY(led.isActive());
}

void TestIndicators::ledHover()
{
    TLedIndicator led;
    led.show();
    QSignalSpy hover(&led, &TLedIndicator::hoverChanged);
    // Local, scene and global positions all lie at (3, 3), inside the widget.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QCoreApplication::sendEvent(&led, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&led, &leave);
    // One signal carries true on enter and one carries false on leave.
    QCOMPARE(hover.size(), 2);
    QCOMPARE(hover.at(0).at(0).toBool(), true);
    QCOMPARE(hover.at(1).at(0).toBool(), false);
}

void TestIndicators::ledPaintsItsState()
{
    TLedIndicator led;
    // At 20 by 20, the pixel at (10, 10) is the centre of the lamp.
    led.resize(20, 20);
    led.setColor(QColor(255, 0, 0));
    // grab() renders the widget without showing it.
    const QColor centre = led.grab().toImage().pixelColor(10, 10);
    led.setActive(true);
    const QColor lit = led.grab().toImage().pixelColor(10, 10);
    // Lit, the centre must be over 60 units redder than unlit.
    QVERIFY(lit.red() > centre.red() + 60);
    // color() returns the colour as set, not the lit shade painted.
    QCOMPARE(led.color(), QColor(255, 0, 0));
    led.setColor(QColor(0, 0, 255));
    // A new colour is painted at once, so the centre turns blue.
    QVERIFY(led.grab().toImage().pixelColor(10, 10).blue() > 150);
}

void TestIndicators::switchToggles()
{
    // The first argument is the off caption, the second the on caption.
    TToggleSwitch sw(QStringLiteral("Input"), QStringLiteral("Output"));
    sw.show();
    QCOMPARE(sw.offCaption(), QStringLiteral("Input"));
    QCOMPARE(sw.onCaption(), QStringLiteral("Output"));
    // Room for both captions in bold beside the track.
    QFont bold = sw.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // The hint must exceed the width of both captions in bold plus 30 px for the track.
    QVERIFY(sw.sizeHint().width() > fm.horizontalAdvance(QStringLiteral("InputOutput")) + 30);
    QSignalSpy toggled(&sw, &TToggleSwitch::toggled);
    QTest::mouseClick(&sw, Qt::LeftButton);
    QVERIFY(sw.isOn());
    QTest::keyClick(&sw, Qt::Key_Space);
    QVERIFY(!sw.isOn());
    // Unlike the LED's setActive, setOn by code emits toggled, which makes the count three.
    sw.setOn(true);
    QCOMPARE(toggled.size(), 3);
    QCOMPARE(toggled.last().at(0).toBool(), true);
    const QImage on = sw.grab().toImage();
    sw.setOn(false);
    // The two states must paint differently.
    QVERIFY(sw.grab().toImage() != on);
}

QTEST_MAIN(TestIndicators)
#include "tst_indicators.moc"
