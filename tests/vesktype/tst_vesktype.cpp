/*
 * Tests the vehicle-type catalogue and its pictures through the public functions only. It checks
 * names, sensor descriptions and VeskTypeDescribe outputs for each type, what happens to indexes
 * outside the catalogue, and the 160 by 100 pictures from VeskTypeImage and VeskPaintImage.
 * Picture checks count clearly changed or opaque pixels with the helpers below instead of
 * comparing bytes, so small antialiasing differences don't fail them. Pictures are cached per
 * painting pass, so init starts a fresh pass before each test.
 */
#include "vesktype.h"

#include <QPainter>
#include <QSet>
#include <QtTest>
#include <climits>

namespace {

// Counts pixels more than half opaque. On a Format_RGB32 image every pixel has alpha 255, so every
// pixel counts.
int opaquePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                ++n;
    return n;
}

// Pixels whose colour differs clearly between two pictures of the same size.
int changedPixels(const QImage &a, const QImage &b)
{
    // b must be at least as large as a, because only a's size bounds the loops.
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The sum of absolute channel differences must exceed 48 to count. For example, white
            // against (230,230,230) gives 75 and counts, while white against (240,240,240) gives
            // 45 and does not.
            const int d = qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q))
                          + qAbs(qAlpha(p) - qAlpha(q));
            if (d > 48)
                ++n;
        }
    return n;
}

// A picture on white, as the vehicle list and the type editor show it.
QImage onWhite(const QImage &picture)
{
    // Compositing onto an opaque white image turns differences in transparency into colour
    // differences, which changedPixels can then see.
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, picture);
    return out;
}

} // namespace

class tst_vesktype : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so no test sees pictures cached by an earlier one.
    void init() { BeginVeskPaintImage(); }

    void catalogue();
    void describeWithSharedScratch();
    void outsideCatalogue_data();
    void outsideCatalogue();

    void picturesDifferBetweenTypes();
    void picturesAreTransparentAroundTheVehicle();
    void stateChangesPicture_data();
    void stateChangesPicture();
    void undescribedSensorBitsChangeNothing();
    void paintOntoCanvasMatchesImage();
    void paintScaledStaysSharp();
    void onePaintingPerPass();

    void contactSheet();
};

void tst_vesktype::catalogue()
{
    // At least eight types are required, because MaxVeskType is the last valid index and not the
    // count.
    QVERIFY(MaxVeskType() >= 7);
    QSet<QString> names;
    for (int t = 0; t <= MaxVeskType(); ++t) {
        const QString name = VeskTypeName(t);
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(QString::number(t)));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.insert(name);

        // The outputs start at values VeskTypeDescribe must overwrite. The count of -1 would fail
        // the range check below if it were left untouched.
        qint32 count = -1, width = 0, height = 0, color = 0;
        quint8 axles = 0, category = 0;
        QString description;
        QVERIFY(VeskTypeDescribe(t, count, width, height, axles, category, color, description));
        QVERIFY2(count > 0 && count <= 16, qPrintable(name));
        QCOMPARE(count, VeskTypeSensorCount(t));
        QCOMPARE(width, 160);
        QCOMPARE(height, 100);
        QVERIFY(axles >= 2);
        QVERIFY(!description.isEmpty());

        QSet<QString> sensors;
        for (int i = 0; i < count; ++i) {
            const QString s = GetVeskTypeDigSensorDescription(t, i);
            QVERIFY2(!s.trimmed().isEmpty(), qPrintable(name + QStringLiteral(" #") + QString::number(i)));
            QVERIFY2(!sensors.contains(s), qPrintable(name + QStringLiteral(": ") + s));
            sensors.insert(s);
        }
        // The first index past the last sensor, and -1, must both give an empty string rather than
        // reading outside the sensor list.
        QCOMPARE(GetVeskTypeDigSensorDescription(t, count), QString());
        QCOMPARE(GetVeskTypeDigSensorDescription(t, -1), QString());
    }
    // The list texts are Croatian.
    QCOMPARE(VeskTypeName(0), QStringLiteral("Osobno vozilo"));
    QVERIFY(names.contains(QStringLiteral("Kamion")));
    QVERIFY(names.contains(QStringLiteral("Tegljač s poluprikolicom")));
    QVERIFY(names.contains(QStringLiteral("Hladnjača")));
}

void tst_vesktype::describeWithSharedScratch()
{
    // Callers read only the count and pass one variable for every other 32-bit output.
    for (int t = 0; t <= MaxVeskType(); ++t) {
        // width, height and colour are all bound to scratch, and axles and category to b. The
        // count stays right only because VeskTypeDescribe writes sensorCount last.
        qint32 count = 0, scratch = 0;
        quint8 b = 0;
        QString text;
        VeskTypeDescribe(t, count, scratch, scratch, b, b, scratch, text);
        QCOMPARE(count, VeskTypeSensorCount(t));
    }
}

void tst_vesktype::outsideCatalogue_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("-1") << -1;
    // Covers the first index past the end as well as the INT_MIN and INT_MAX extremes, where a
    // sloppy bounds check might overflow or wrap.
    QTest::newRow("max + 1") << MaxVeskType() + 1;
    QTest::newRow("1000") << 1000;
    QTest::newRow("INT_MIN") << INT_MIN;
    QTest::newRow("INT_MAX") << INT_MAX;
}

void tst_vesktype::outsideCatalogue()
{
    QFETCH(int, type);
    QCOMPARE(VeskTypeName(type), QString());
    QCOMPARE(VeskTypeSensorCount(type), 0);
    QCOMPARE(GetVeskTypeDigSensorDescription(type, 0), QString());

    // Non-zero starting values show that VeskTypeDescribe clears every output on failure, not just
    // the return value.
    qint32 count = 99, width = 99, height = 99, color = 99;
    quint8 axles = 9, category = 9;
    QString description = QStringLiteral("x");
    QVERIFY(!VeskTypeDescribe(type, count, width, height, axles, category, color, description));
    QCOMPARE(count, 0);
    QCOMPARE(width + height + color, 0);
    QCOMPARE(axles + category, 0);
    QVERIFY(description.isEmpty());

    // A placeholder rather than nothing, and unlike any real type.
    const QImage picture = VeskTypeImage(type, 0xFFFF, false, false);
    QCOMPARE(picture.size(), QSize(160, 100));
    // More than 2000 opaque pixels means a real placeholder drawing, not an empty image. The
    // 500-pixel difference from every real type means it can't be mistaken for one.
    QVERIFY(opaquePixels(picture) > 2000);
    for (int t = 0; t <= MaxVeskType(); ++t)
        QVERIFY(changedPixels(picture, VeskTypeImage(t)) > 500);
}

void tst_vesktype::picturesDifferBetweenTypes()
{
    QList<QImage> pictures;
    for (int t = 0; t <= MaxVeskType(); ++t) {
        const QImage p = VeskTypeImage(t);
        QCOMPARE(p.size(), QSize(160, 100));
        // A vehicle fills a good part of the picture.
        QVERIFY2(opaquePixels(p) > 160 * 100 / 4, qPrintable(VeskTypeName(t)));
        pictures << p;
    }
    for (int a = 0; a < pictures.size(); ++a)
        for (int b = a + 1; b < pictures.size(); ++b)
            QVERIFY2(changedPixels(pictures[a], pictures[b]) > 800,
                     qPrintable(VeskTypeName(a) + QStringLiteral(" / ") + VeskTypeName(b)));
}

void tst_vesktype::picturesAreTransparentAroundTheVehicle()
{
    for (int t = 0; t <= MaxVeskType(); ++t) {
        const QImage p = VeskTypeImage(t);
        // Corners and the strip above the vehicles stay clear; the one-pixel frame the
        // vehicle list draws around the picture is never covered.
        for (const QPoint &pt : {QPoint(0, 0), QPoint(159, 0), QPoint(0, 99), QPoint(159, 99), QPoint(80, 2)})
            QCOMPARE(qAlpha(p.pixel(pt)), 0);
        // The top row must be fully clear. The bottom row and the side columns may only carry
        // faint antialiasing, with alpha below 40.
        for (int x = 0; x < 160; ++x) {
            QCOMPARE(qAlpha(p.pixel(x, 0)), 0);
            QVERIFY(qAlpha(p.pixel(x, 99)) < 40);
        }
        for (int y = 0; y < 100; ++y) {
            QVERIFY2(qAlpha(p.pixel(0, y)) < 40, qPrintable(VeskTypeName(t)));
            QVERIFY2(qAlpha(p.pixel(159, y)) < 40, qPrintable(VeskTypeName(t)));
        }
    }
}

void tst_vesktype::stateChangesPicture_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("sensors");
    QTest::addColumn<bool>("motor");
    QTest::addColumn<bool>("alarm");
    for (int t = 0; t <= MaxVeskType(); ++t) {
        const QString name = VeskTypeName(t);
        // Adds one row per described sensor, with only bit i set, plus one row for the motor and
        // one for the alarm. A type with seven sensors therefore gives nine rows.
        for (int i = 0; i < VeskTypeSensorCount(t); ++i)
            QTest::addRow("%s: %s", qPrintable(name), qPrintable(GetVeskTypeDigSensorDescription(t, i)))
                << t << (1u << i) << false << false;
        QTest::addRow("%s: motor", qPrintable(name)) << t << 0u << true << false;
        QTest::addRow("%s: alarm", qPrintable(name)) << t << 0u << false << true;
    }
}

void tst_vesktype::stateChangesPicture()
{
    QFETCH(int, type);
    QFETCH(quint32, sensors);
    QFETCH(bool, motor);
    QFETCH(bool, alarm);
    const QImage plain = onWhite(VeskTypeImage(type));
    // Both pictures go onto white so that a state shown only through transparency still counts as
    // changed.
    const QImage lit = onWhite(VeskTypeImage(type, sensors, motor, alarm));
    // Every state is visible, not a stray pixel.
    QVERIFY2(changedPixels(plain, lit) >= 25, qPrintable(QString::number(changedPixels(plain, lit))));
}

void tst_vesktype::undescribedSensorBitsChangeNothing()
{
    for (int t = 0; t <= MaxVeskType(); ++t) {
        const int count = VeskTypeSensorCount(t);
        // With 16 sensors no bit in the low 16 is undescribed, and the mask below would be empty.
        if (count >= 16)
            continue;
        // Selects the undescribed bits within the low 16. For count 7, (1 << 7) - 1 is 0x7F, and
        // its complement masked to 16 bits is 0xFF80.
        const quint32 extra = 0xFFFFu & ~((1u << count) - 1);
        QCOMPARE(VeskTypeImage(t, extra), VeskTypeImage(t, 0));
        // Bits above the 16 sensor bits are ignored as well.
        QCOMPARE(VeskTypeImage(t, 0x10000u | 1u), VeskTypeImage(t, 1u));
    }
}

void tst_vesktype::paintOntoCanvasMatchesImage()
{
    // The vehicle list paints over its white, framed bitmap.
    for (int t = 0; t <= MaxVeskType(); ++t) {
        QImage canvas(160, 100, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            p.setPen(Qt::black);
            p.drawRect(0, 0, 159, 99);
            // The trailing arguments are zero or empty because this test only compares against the
            // default picture.
            VeskPaintImage(p, t, 0, 0, false, QByteArray(6, '\0'), 0, false);
        }
        QImage expected(160, 100, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter p(&expected);
            p.setPen(Qt::black);
            p.drawRect(0, 0, 159, 99);
            p.drawImage(0, 0, VeskTypeImage(t));
        }
        // Painting directly must match drawing the cached image exactly, to within the
        // changedPixels threshold. The frame pixels checked next must stay black, so the vehicle
        // must not cover the frame.
        QVERIFY2(changedPixels(canvas, expected) == 0, qPrintable(VeskTypeName(t)));
        QCOMPARE(canvas.pixel(0, 50), qRgb(0, 0, 0));
        QCOMPARE(canvas.pixel(159, 50), qRgb(0, 0, 0));
    }
}

void tst_vesktype::paintScaledStaysSharp()
{
    // Painting through an enlarging painter draws at that scale, not an enlarged bitmap:
    // the scaled picture has more distinct edges than a 1:1 picture blown up.
    QImage big(480, 300, QImage::Format_ARGB32_Premultiplied);
    // Format_ARGB32_Premultiplied starts filled transparent, so opaquePixels counts only what
    // VeskPaintImage draws.
    big.fill(Qt::transparent);
    {
        QPainter p(&big);
        p.scale(3, 3);
        VeskPaintImage(p, 0, 0x3, 0, true, {}, 0, false);
    }
    const QImage small = VeskTypeImage(0, 0x3, true, false);
    const QImage blown = small.scaled(480, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The bound is the 1:1 threshold scaled by 9, the area factor of a 3x enlargement: 9 * 4000 =
    // 36000.
    QVERIFY(opaquePixels(big) > 9 * 160 * 100 / 4);
    QVERIFY(changedPixels(big, blown) > 200);
    // Scaled back down it is the same picture.
    const QImage down = big.scaled(160, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Fewer than 800 pixels, one twentieth of the picture, may differ after scaling back down.
    QVERIFY(changedPixels(onWhite(down), onWhite(small)) < 160 * 100 / 20);
}

void tst_vesktype::onePaintingPerPass()
{
    BeginVeskPaintImage();
    const QImage a = VeskTypeImage(3, 0, false, false);
    const QImage b = VeskTypeImage(3, 0, false, false);
    // Within one pass, the same arguments return the same shared image data, so the cache keys
    // match. A different sensor bit gets its own entry.
    QCOMPARE(a.cacheKey(), b.cacheKey());
    QVERIFY(VeskTypeImage(3, 1, false, false).cacheKey() != a.cacheKey());
    BeginVeskPaintImage();
    const QImage c = VeskTypeImage(3, 0, false, false);
    // A new pass paints the picture again, giving new image data with identical content.
    QVERIFY(c.cacheKey() != a.cacheKey());
    QCOMPARE(c, a);
}

void tst_vesktype::contactSheet()
{
    // Every type off and with everything on, four types per row. Written to the file
    // named by VESKTYPE_SHEET when it is set, for looking at the drawings.
    const int types = MaxVeskType() + 2;   // and the placeholder
    const int cols = 4;
    // Each cell holds the off and on pictures side by side, 164 pixels apart, with a 10-pixel gap
    // to the next cell. That gives a width of 338.
    const int cellW = 2 * 164 + 10, cellH = 106;
    QImage sheet(cols * cellW, ((types + cols - 1) / cols) * cellH, QImage::Format_RGB32);
    sheet.fill(QColor(0xd8, 0xdb, 0xde));
    QPainter p(&sheet);
    for (int i = 0; i < types; ++i) {
        const int type = i == types - 1 ? -1 : i;
        for (int state = 0; state < 2; ++state) {
            const QRect cell((i % cols) * cellW + 3 + state * 164, (i / cols) * cellH + 3, 160, 100);
            p.fillRect(cell, Qt::white);
            p.setPen(Qt::black);
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            p.save();
            p.translate(cell.topLeft());
            // The on state sets all 16 sensor bits together with the motor and the alarm.
            VeskPaintImage(p, type, state ? 0xFFFF : 0, 0, state != 0, {}, 0, state != 0);
            p.restore();
        }
    }
    p.end();
    QVERIFY(sheet.width() > 0);
    const QString path = qEnvironmentVariable("VESKTYPE_SHEET");
    if (!path.isEmpty())
        QVERIFY(sheet.save(path));
}

QTEST_MAIN(tst_vesktype)
#include "tst_vesktype.moc"
