// Version texts, the splash outline and picture, the About window and the speed measurement.
#include "app/omxcBandwidth.h"
#include "app/omxcSplash.h"
#include "base/omxcVersion.h"
#include "app/vsk45About.h"
#include "app/vsk45Start.h"
#include "m4testdb.h"
#include "m4version.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryFile>
#include <QtTest>

// Checks version strings built from a fixed record and read from the program file, the splash
// picture and its outline mask, the splash window, the bandwidth arithmetic and the About window;
// the last two tests reset the test database first.
class TestVersion : public QObject {
    Q_OBJECT
private slots:
    void versionTexts_data();
    void versionTexts();
    void programFileCarriesTheCompiledVersion();

    void outlineRemovesBackgroundRuns();
    void productPicture();
    void splashWindow();

    void bandwidthOfPass_data();
    void bandwidthOfPass();
    void measureOnEmptyTable();
    void aboutWindow();
};

void TestVersion::versionTexts_data()
{
    QTest::addColumn<int>("flags");     // 1 debug, 2 pre-release, 4 special, 8 private
    QTest::addColumn<bool>("buildForm");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("info");
    // Flags 0 add no suffix, so the info text equals the version text; the build form moves the
    // last two numbers into a Build bracket after Major.Minor.
    QTest::newRow("plain") << 0 << false << "4.5.2.2" << "4.5.2.2";
    QTest::newRow("plain, build form") << 0 << true << "4.5 (Build 2.2)" << "4.5 (Build 2.2)";
    // Flags 3 set debug and pre-release; the suffix puts Pre-Release before Debug, and only the
    // dotted form ends it with the word build.
    QTest::newRow("debug pre-release") << 3 << false << "4.5.2.2" << "4.5.2.2 (Pre-Release Debug build)";
    QTest::newRow("debug pre-release, build form") << 3 << true << "4.5 (Build 2.2)"
                                                   << "4.5 (Build 2.2) (Pre-Release Debug)";
    // Flags 15 set all four bits and fix the word order as Pre-Release, Debug, Special, Private.
    QTest::newRow("all flags in order") << 15 << false << "4.5.2.2"
                                        << "4.5.2.2 (Pre-Release Debug Special Private build)";
    QTest::newRow("private only") << 8 << true << "4.5 (Build 2.2)" << "4.5 (Build 2.2) (Private)";
}

void TestVersion::versionTexts()
{
    QFETCH(int, flags);
    QFETCH(bool, buildForm);
    QFETCH(QString, version);
    QFETCH(QString, info);
    TFixedVersionInfo v;
    v.Major = 4;
    v.Minor = 5;
    v.Release = 2;
    v.Build = 2;
    // Each bit of the row's flags switches on one field, so 3 gives IsDebug and IsPreRelease and
    // nothing else.
    v.IsDebug = flags & 1;
    v.IsPreRelease = flags & 2;
    v.IsSpecialBuild = flags & 4;
    v.IsPrivateBuild = flags & 8;
    QCOMPARE(VersionText(v, buildForm), version);
    QCOMPARE(VersionInfoText(v, buildForm), info);
}

void TestVersion::programFileCarriesTheCompiledVersion()
{
    // Reads the version record of the running test binary itself.
    const TFixedVersionInfo own(ProgramFileName());
    QVERIFY(own.IsApplication);
    QVERIFY(!own.IsLibrary);
    // The four numbers read from the file must equal the compiled-in ones, joined with dots.
    QCOMPARE(VersionText(ProgramFileName()),
             QStringLiteral("%1.%2.%3.%4").arg(M4_VERSION_MAJOR).arg(M4_VERSION_MINOR).arg(M4_VERSION_PATCH)
                 .arg(M4_VERSION_BUILD));
    // Only the first three dot-separated parts of the compiled version text are checked, as a
    // prefix.
    QVERIFY(VersionText(ProgramFileName()).startsWith(QStringLiteral(M4_VERSION_TEXT).section(QLatin1Char('.'), 0, 2)));
    // Any other file has no version record.
    QTemporaryFile other;
    QVERIFY(other.open());
    // A file without a version record yields all zeros, and so does a path that does not exist.
    QCOMPARE(VersionText(other.fileName()), QStringLiteral("0.0.0.0"));
    QCOMPARE(VersionInfoText(QStringLiteral("/no/such/file")), QStringLiteral("0.0.0.0"));
}

void TestVersion::outlineRemovesBackgroundRuns()
{
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The red rectangle covers x 2 to 11 and y 2 to 7, 60 pixels; the hole below covers x 5 to 7
    // and y 4 to 5, 6 pixels.
    p.fillRect(QRect(2, 2, 10, 6), Qt::red);
    p.fillRect(QRect(5, 4, 3, 2), Qt::white);          // a white hole inside the shape
    p.fillRect(QRect(15, 0, 1, 1), QColor(254, 255, 255));   // almost white stays
    p.end();
    // White sits at the top-left, so the outline keeps every pixel that is not exactly that white.
    const QRegion r = PictureOutline(img);
    QVERIFY(r.contains(QPoint(2, 2)));
    QVERIFY(r.contains(QPoint(11, 7)));
    QVERIFY(r.contains(QPoint(15, 0)));
    QVERIFY(!r.contains(QPoint(0, 0)));
    QVERIFY(!r.contains(QPoint(6, 4)));                  // the hole is cut away too
    QVERIFY(!r.contains(QPoint(12, 2)));
    QVERIFY(!r.contains(QPoint(19, 9)));
    int kept = 0;
    for (const QRect &rect : r)
        kept += rect.width() * rect.height();
    // The kept area is the 60 red pixels less the 6-pixel hole plus the single near-white pixel:
    // 55.
    QCOMPARE(kept, 10 * 6 - 3 * 2 + 1);

    // The transparent colour is whatever the top-left pixel holds; alpha plays no part.
    QImage blue(4, 1, QImage::Format_ARGB32);
    blue.setPixel(0, 0, qRgba(0, 0, 255, 255));
    blue.setPixel(1, 0, qRgba(0, 0, 255, 10));
    blue.setPixel(2, 0, qRgba(0, 255, 0, 255));
    blue.setPixel(3, 0, qRgba(0, 0, 255, 255));
    // The top-left pixel is opaque blue, so the faint blue pixel at x 1 and the blue one at x 3 go
    // too, and only the green pixel at x 2 remains.
    const QRegion b = PictureOutline(blue);
    QCOMPARE(b, QRegion(2, 0, 1, 1));
    // A null image gives an empty region.
    QVERIFY(PictureOutline(QImage()).isEmpty());
}

void TestVersion::productPicture()
{
    const QImage pic = ProductPicture();
    QCOMPARE(pic.size(), QSize(347, 208));
    // The picture's top-left is white, so white is what its outline cuts away; only the colour
    // bits are compared.
    QCOMPARE(pic.pixel(0, 0) & RGB_MASK, QColor(Qt::white).rgb() & RGB_MASK);
    const QRegion outline = PictureOutline(pic);
    QVERIFY(!outline.contains(QPoint(0, 0)));
    QVERIFY(!outline.contains(QPoint(346, 0)));
    // The picture's body is solid: no pixel inside the card is cut away.
    const QRect card(20, 60, 300, 120);
    QCOMPARE(outline.intersected(card), QRegion(card));
    // The kept part spans more than 320 of the picture's 347 columns.
    QVERIFY(outline.boundingRect().width() > 320);
}

void TestVersion::splashWindow()
{
    TfrmStart splash;
    // The splash takes the picture's size and uses the picture's outline as its window mask.
    QCOMPARE(splash.size(), QSize(347, 208));
    QCOMPARE(splash.mask(), PictureOutline(splash.picture()));
    QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    auto *tmClose = splash.findChild<QTimer *>(QStringLiteral("tmClose"));
    QVERIFY(tmClose);
    // The close timer waits 500 ms and does not run until closing is asked for.
    QCOMPARE(tmClose->interval(), 500);
    QVERIFY(!tmClose->isActive());

    auto *owned = new TfrmStart;
    // The QPointer turns null when the widget is deleted, which lets the test see the splash free
    // itself after closeSoon.
    QPointer<TfrmStart> guard(owned);
    owned->show();
    owned->closeSoon();
    QVERIFY(QTest::qWaitFor([&] { return guard.isNull(); }, 5000));   // closes and frees itself
}

void TestVersion::bandwidthOfPass_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("ms");
    QTest::addColumn<double>("mbps");
    // 1000 rows in 100 ms are expected to give 4.730 Mbps.
    QTest::newRow("1000 rows in 0.1 s") << 1000 << 100 << 4.730;
    // A 0 ms pass reports 0, as does a pass with no rows.
    QTest::newRow("under a millisecond") << 1500 << 0 << 0.0;
    QTest::newRow("no rows") << 0 << 12 << 0.0;
}

void TestVersion::bandwidthOfPass()
{
    QFETCH(int, rows);
    QFETCH(int, ms);
    QFETCH(double, mbps);
    // Both sides are scaled by 1000 and rounded, so the float result only has to agree to three
    // decimals.
    QCOMPARE(qRound(BandwidthOfPass(rows, ms) * 1000), qRound(mbps * 1000));
    // Ten equal passes average to one pass.
    float sum = 0;
    // BandwidthPasses equal passes are summed in float and divided back, and must round to the
    // same value as one pass.
    for (int i = 0; i < BandwidthPasses; ++i)
        sum += BandwidthOfPass(rows, ms);
    QCOMPARE(qRound(sum / BandwidthPasses * 1000), qRound(mbps * 1000));
}

void TestVersion::measureOnEmptyTable()
{
    M4TestDB::reset();
    QList<int> progress;
    const float mbps = MeasureBandwidth(M4TestDB::conn(), [&](int done) { progress << done; });
    QCOMPARE(mbps, 0.0f);
    // Progress is reported once per pass, 1 to 10 in order, even on an empty table, whose result
    // is 0.
    QCOMPARE(progress, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // BandwidthText follows the default locale, so the locale is pinned to C before comparing and
    // set back to C afterwards for the tests that follow.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(BandwidthText(0), QStringLiteral("0.000 Mbps"));
    QCOMPARE(BandwidthText(4.7302f), QStringLiteral("4.730 Mbps"));
    // Croatian writes the decimal separator as a comma.
    QLocale::setDefault(QLocale(QLocale::Croatian));
    QCOMPARE(BandwidthText(4.7302f), QStringLiteral("4,730 Mbps"));
    QLocale::setDefault(QLocale::c());
}

void TestVersion::aboutWindow()
{
    // The database is reset so a measurement runs over an empty table and yields 0.
    M4TestDB::reset();
    TfrmAbout dlg;
    auto label = [&](const char *name) { return dlg.findChild<QLabel *>(QLatin1String(name)); };
    auto *pbSpeed = dlg.findChild<QProgressBar *>(QStringLiteral("pbSpeed"));
    auto *lbMeasure = label("lbMeasure");
    auto *lbMeasured = label("lbMeasured");
    QVERIFY(pbSpeed && lbMeasure && lbMeasured);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("About"));
    QCOMPARE(label("lbVersion")->text(), QStringLiteral("version ") + VersionInfoText(ProgramFileName()));
    QVERIFY(label("lbApplication")->alignment() & Qt::AlignRight);
    auto *description = dlg.findChild<QPlainTextEdit *>(QStringLiteral("lbDescription"));
    QVERIFY(description->isReadOnly());
    // setApplication fills the right-aligned name label and the read-only description box.
    dlg.setApplication(QStringLiteral("Marivel 4 Administrator"), QStringLiteral("opis"));
    QCOMPARE(label("lbApplication")->text(), QStringLiteral("Marivel 4 Administrator"));
    QCOMPARE(description->toPlainText(), QStringLiteral("opis"));
    QCOMPARE(lbMeasure->text(), QStringLiteral("Measure connection speed"));
    QCOMPARE(lbMeasure->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(label("lbLink")->cursor().shape(), Qt::PointingHandCursor);
    // The bar's maximum of 10 matches the ten measurement passes, and it is hidden while the
    // window is idle.
    QCOMPARE(pbSpeed->maximum(), 10);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(!pbSpeed->isVisible());

    // Without a connection the measure label does nothing.
    lbMeasured->setText(QStringLiteral("-"));
    QTest::mouseClick(lbMeasure, Qt::LeftButton);
    QCOMPARE(lbMeasured->text(), QStringLiteral("-"));

    // With a connection, a click measures the empty table, shows 0.000 Mbps and leaves the bar
    // hidden at its maximum.
    dlg.setConnection(M4TestDB::conn());
    QTest::mouseClick(lbMeasure, Qt::LeftButton);
    QCOMPARE(lbMeasured->text(), QStringLiteral("0.000 Mbps"));
    QVERIFY(lbMeasured->isVisible());
    QVERIFY(!pbSpeed->isVisible());
    QCOMPARE(pbSpeed->value(), 10);
}

// The tests build widgets, so the GUI form of the test main is used.
QTEST_MAIN(TestVersion)
#include "tst_version.moc"
