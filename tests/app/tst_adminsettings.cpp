// The console settings file "veskadmin.ini", the desktop fitting and the Settings dialog.
#include "app/omxcAdminSettings.h"
#include "app/vsk45AdminSetup.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// Tests for loading and saving the console's INI file in a temporary folder, for fitting saved
// window bounds to a desktop size, and for moving refresh intervals through the Settings dialog.
// Each test writes the file with write() or removes it, then compares what LoadAdminSettings
// returns against defaults or against the written values. Interval tests also pass the loaded
// values through TfrmAdminSetup's loadFrom and storeTo. One QTemporaryDir serves every test
// function, so a file left by one test is still there for the next; tests that need no file remove
// it first.
class TestAdminSettings : public QObject {
    Q_OBJECT
private slots:
    void defaultsWithoutFile();
    void missingKeysKeepDefaults();
    void intervalsHeldToTheDialogsRange_data();
    void intervalsHeldToTheDialogsRange();
    void roundTrip();
    void fileLayout();
    void fitToDesktop_data();
    void fitToDesktop();
    void dialogShowsWholeSeconds();

private:
    // Made once with the test object and deleted with it; the settings file inside it is shared by
    // all test functions.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("veskadmin.ini")); }
    // Truncates, so nothing from an earlier test's file survives. A failed QVERIFY returns only
    // from this helper; the calling test records the failure and runs on.
    void write(const QByteArray &text)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

// With no file, every field must come back as the built-in default.
void TestAdminSettings::defaultsWithoutFile()
{
    // Removes the shared file so the defaults path is taken even if an earlier test saved one.
    QFile::remove(path());
    const TAdminSettings s = LoadAdminSettings(path());
    QCOMPARE(s.RefreshInterval, 5000);
    QCOMPARE(s.RefreshCallInterval, 2000);
    QCOMPARE(s.RefreshUserInterval, 5000);
    QCOMPARE(s.Refresh, false);
    QCOMPARE(s.AdminEmail, DefaultAdminEmail());
    QVERIFY(!s.AdminEmail.isEmpty());
    QCOMPARE(s.VehicleQueueRefresh, true);
    QCOMPARE(s.VehicleStatusRefresh, true);
    QCOMPARE(QList<int>({s.Left, s.Top, s.Width, s.Height, s.State}), QList<int>({0, 0, 800, 600, 2}));
    // Loading reads only: a missing file is not created as a side effect.
    QVERIFY(!QFile::exists(path()));
}

// A partial file: keys that are present and parse are taken, all others keep their defaults.
void TestAdminSettings::missingKeysKeepDefaults()
{
    // RefreshCallInterval=abc does not parse, so its default 2000 stays. The email value holds a
    // comma and a space and must come back as one whole string. The Position section sets only
    // Width.
    write("[Admin]\r\nRefresh=1\r\nRefreshCallInterval=abc\r\nVehicleQueueRefresh=0\r\n"
          "AdminEmail=a@b.hr, c@d.hr\r\n[Position]\r\nWidth=1024\r\n");
    const TAdminSettings s = LoadAdminSettings(path());
    QCOMPARE(s.Refresh, true);
    QCOMPARE(s.RefreshInterval, 5000);
    QCOMPARE(s.RefreshCallInterval, 2000);
    QCOMPARE(s.VehicleQueueRefresh, false);
    QCOMPARE(s.VehicleStatusRefresh, true);
    QCOMPARE(s.AdminEmail, QStringLiteral("a@b.hr, c@d.hr"));
    QCOMPARE(s.Width, 1024);
    QCOMPARE(s.Height, 600);
    QCOMPARE(s.State, 2);
}

// Two kinds of bad input are told apart here: text that is missing, empty, not a number or too
// large for an int keeps the defaults (5000, 2000, 5000), while any parsed number is clamped into
// 1000 to 1000000. For example 999 becomes 1000 and 1000001 becomes 1000000.
void TestAdminSettings::intervalsHeldToTheDialogsRange_data()
{
    // The same text in all three keys; a null text leaves the keys out.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("intervals");     // RefreshInterval, RefreshCallInterval, RefreshUserInterval
    QTest::newRow("missing") << QString() << QList<int>{5000, 2000, 5000};
    QTest::newRow("empty") << QStringLiteral("") << QList<int>{5000, 2000, 5000};
    QTest::newRow("not a number") << QStringLiteral("fast") << QList<int>{5000, 2000, 5000};
    // Larger than an int, so it is not parsed at all and the defaults stay, rather than being
    // clamped to the maximum.
    QTest::newRow("beyond an integer") << QStringLiteral("99999999999") << QList<int>{5000, 2000, 5000};
    QTest::newRow("zero") << QStringLiteral("0") << QList<int>{1000, 1000, 1000};
    QTest::newRow("negative") << QStringLiteral("-5000") << QList<int>{1000, 1000, 1000};
    // The smallest int parses and is clamped up to 1000.
    QTest::newRow("smallest integer") << QStringLiteral("-2147483648") << QList<int>{1000, 1000, 1000};
    QTest::newRow("below a second") << QStringLiteral("999") << QList<int>{1000, 1000, 1000};
    QTest::newRow("one second") << QStringLiteral("1000") << QList<int>{1000, 1000, 1000};
    QTest::newRow("inside") << QStringLiteral("2500") << QList<int>{2500, 2500, 2500};
    QTest::newRow("1000 seconds") << QStringLiteral("1000000") << QList<int>{1000000, 1000000, 1000000};
    QTest::newRow("above the maximum") << QStringLiteral("1000001") << QList<int>{1000000, 1000000, 1000000};
    QTest::newRow("largest integer") << QStringLiteral("2147483647") << QList<int>{1000000, 1000000, 1000000};
}

// Builds a file with the row's text in all three interval keys, loads it, and then checks that the
// dialog takes the loaded values back unchanged apart from dropping to whole seconds.
void TestAdminSettings::intervalsHeldToTheDialogsRange()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, intervals);
    // Refresh=1 is written in every row, so each row also checks that bad interval keys do not
    // stop the rest of the section from being read.
    QByteArray file = "[Admin]\r\nRefresh=1\r\n";
    // Only a null QString skips the keys; the "empty" row writes "Key=" lines with nothing after
    // them.
    if (!text.isNull()) {
        for (const char *key : {"RefreshInterval", "RefreshCallInterval", "RefreshUserInterval"})
            file += QByteArray(key) + '=' + text.toUtf8() + "\r\n";
    }
    write(file);
    const TAdminSettings s = LoadAdminSettings(path());
    QCOMPARE(QList<int>({s.RefreshInterval, s.RefreshCallInterval, s.RefreshUserInterval}), intervals);
    QCOMPARE(s.Refresh, true);

    // The range is the Settings dialog's: it gives back what was read, in whole seconds.
    TfrmAdminSetup dlg;
    dlg.loadFrom(s);
    for (const QSpinBox *edit : {dlg.findChild<QSpinBox *>(QStringLiteral("edtRefresh")), dlg.findChild<QSpinBox *>(QStringLiteral("edtRefreshCall")), dlg.findChild<QSpinBox *>(QStringLiteral("edtRefreshUser"))}) {
        // The spin boxes count seconds, so their limits times 1000 must equal the millisecond
        // limits the loader clamps to. Otherwise a loaded value could fall outside the dialog's
        // range.
        QCOMPARE(edit->minimum() * 1000, kMinRefreshInterval);
        QCOMPARE(edit->maximum() * 1000, kMaxRefreshInterval);
    }
    TAdminSettings out;
    dlg.storeTo(out);
    // storeTo gives back whole seconds times 1000: 2500 reads as 2 s and is stored as 2000, while
    // 5000 stays 5000.
    QCOMPARE(QList<int>({out.RefreshInterval, out.RefreshCallInterval, out.RefreshUserInterval}),
             QList<int>({intervals[0] / 1000 * 1000, intervals[1] / 1000 * 1000, intervals[2] / 1000 * 1000}));
}

// Every field set away from its default must survive a save and a load. This includes a non-ASCII
// character in the email and a negative Left.
void TestAdminSettings::roundTrip()
{
    QFile::remove(path());
    TAdminSettings s;
    s.RefreshInterval = 2500;
    s.RefreshCallInterval = 1000;
    s.RefreshUserInterval = 9000;
    s.Refresh = true;
    s.AdminEmail = QStringLiteral("dežurni@firma.hr");
    s.VehicleQueueRefresh = false;
    s.VehicleStatusRefresh = false;
    s.Left = -20;
    s.Top = 15;
    s.Width = 1280;
    s.Height = 700;
    s.State = 0;
    // Saving returns whether the file was written.
    QVERIFY(SaveAdminSettings(path(), s));
    const TAdminSettings r = LoadAdminSettings(path());
    QCOMPARE(r.RefreshInterval, 2500);
    QCOMPARE(r.RefreshCallInterval, 1000);
    QCOMPARE(r.RefreshUserInterval, 9000);
    QCOMPARE(r.Refresh, true);
    QCOMPARE(r.AdminEmail, s.AdminEmail);
    QCOMPARE(r.VehicleQueueRefresh, false);
    QCOMPARE(r.VehicleStatusRefresh, false);
    QCOMPARE(QList<int>({r.Left, r.Top, r.Width, r.Height, r.State}), QList<int>({-20, 15, 1280, 700, 0}));
}

// Saving an existing file must add the Admin and Position sections and leave the unrelated Other
// section and its key in place.
void TestAdminSettings::fileLayout()
{
    // Booleans as 0/1, integers in decimal, other sections and keys of the file kept.
    write("[Other]\r\nKeep=yes\r\n");
    // Fields left unset keep the struct's defaults, so the written file must show
    // RefreshInterval=5000, Width=800 and State=2.
    TAdminSettings s;
    s.Refresh = false;
    s.VehicleQueueRefresh = true;
    QVERIFY(SaveAdminSettings(path(), s));
    QFile f(path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Only containment is checked, so neither the order of sections or keys nor the line endings
    // are fixed by this test.
    for (const char *line : {"[Admin]", "Refresh=0", "VehicleQueueRefresh=1", "RefreshInterval=5000", "[Position]",
                             "State=2", "Width=800", "[Other]", "Keep=yes"})
        QVERIFY2(text.contains(QLatin1String(line)), line);
}

// Against a 1920x1080 desktop: a Left or Top beyond the desktop is reset to 0, and a window
// running past the right or bottom edge is cut there. For example 1500 + 800 > 1920 leaves width
// 1920 - 1500 = 420, and 900 + 600 > 1080 leaves height 180. A Left of exactly 1920 is not beyond
// the desktop, so it stays and the width becomes 0.
void TestAdminSettings::fitToDesktop_data()
{
    QTest::addColumn<QList<int>>("saved");       // left, top, width, height
    QTest::addColumn<QList<int>>("fitted");
    QTest::newRow("inside") << QList<int>{100, 50, 800, 600} << QList<int>{100, 50, 800, 600};
    QTest::newRow("left beyond the desktop") << QList<int>{5000, 0, 800, 600} << QList<int>{0, 0, 800, 600};
    QTest::newRow("right edge cut") << QList<int>{1500, 0, 800, 600} << QList<int>{1500, 0, 420, 600};
    QTest::newRow("top beyond the desktop") << QList<int>{0, 3000, 800, 600} << QList<int>{0, 0, 800, 600};
    QTest::newRow("bottom edge cut") << QList<int>{0, 900, 800, 600} << QList<int>{0, 900, 800, 180};
    QTest::newRow("left at the edge") << QList<int>{1920, 0, 800, 600} << QList<int>{1920, 0, 0, 600};
}

void TestAdminSettings::fitToDesktop()
{
    QFETCH(QList<int>, saved);
    QFETCH(QList<int>, fitted);
    TAdminSettings s;
    s.Left = saved[0];
    s.Top = saved[1];
    s.Width = saved[2];
    s.Height = saved[3];
    // FitToDesktop changes the struct in place.
    FitToDesktop(s, QSize(1920, 1080));
    QCOMPARE(QList<int>({s.Left, s.Top, s.Width, s.Height}), fitted);
}

// The dialog turns milliseconds into seconds by truncation and clamps them to its 1 to 1000 range.
// It writes back seconds times 1000.
void TestAdminSettings::dialogShowsWholeSeconds()
{
    TfrmAdminSetup dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Settings"));
    TAdminSettings s;
    s.RefreshInterval = 2500;
    // 999 ms truncates to 0 s, below the spin box minimum, so the field shows 1 and storeTo later
    // writes 1000.
    s.RefreshCallInterval = 999;
    s.RefreshUserInterval = 7000;
    s.Refresh = true;
    s.VehicleStatusRefresh = false;
    s.AdminEmail = QStringLiteral("x@y.hr");
    dlg.loadFrom(s);
    QCOMPARE(dlg.findChild<QSpinBox *>(QStringLiteral("edtRefresh"))->value(), 2);
    QCOMPARE(dlg.findChild<QSpinBox *>(QStringLiteral("edtRefreshCall"))->value(), 1);    // 0 seconds is below the field's range
    QCOMPARE(dlg.findChild<QSpinBox *>(QStringLiteral("edtRefreshUser"))->value(), 7);
    QVERIFY(dlg.findChild<QCheckBox *>(QStringLiteral("cbRefresh"))->isChecked());
    QVERIFY(!dlg.findChild<QCheckBox *>(QStringLiteral("cbVehicleStatusRefresh"))->isChecked());
    // VehicleQueueRefresh was not set, so its default true shows as checked.
    QVERIFY(dlg.findChild<QCheckBox *>(QStringLiteral("cbVehicleQueueRefresh"))->isChecked());
    QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("edtEmail"))->text(), QStringLiteral("x@y.hr"));
    QCOMPARE(dlg.findChild<QSpinBox *>(QStringLiteral("edtRefresh"))->minimum(), 1);
    QCOMPARE(dlg.findChild<QSpinBox *>(QStringLiteral("edtRefresh"))->maximum(), 1000);

    TAdminSettings out;
    dlg.storeTo(out);
    // 2500 ms went in as 2 s and comes out as 2000; the half second is lost on a pass through the
    // dialog.
    QCOMPARE(out.RefreshInterval, 2000);
    QCOMPARE(out.RefreshCallInterval, 1000);
    QCOMPARE(out.RefreshUserInterval, 7000);
    QCOMPARE(out.Refresh, true);
    QCOMPARE(out.VehicleStatusRefresh, false);
    QCOMPARE(out.AdminEmail, QStringLiteral("x@y.hr"));
}

QTEST_MAIN(TestAdminSettings)
#include "tst_adminsettings.moc"
