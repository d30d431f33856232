// The "Maintain" window driven through its buttons: a pass off the user-interface thread,
// the memo, the buttons while it runs and after, the log file, the period dialog, a
// database error, and the window that cannot be closed while a pass runs.
#include "app/vsk45Admin.h"
#include "console/omxcConsoleContext.h"
#include "logs/omxcPeriod.h"
#include "m4testdb.h"
#include "maint/vsk45Maintain.h"
#include "platform/calendardialog.h"
#include "platform/prompt.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The day of the four rows inserted in init; window() sets the period to this one day so the pass
// sees all of them.
const TDateTime kDay = TDateTime::fromDate(2024, 3, 5);

// Looks a child up by object name and type and stops the whole test run with qFatal when none
// matches, so callers can use the pointer without a null check.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no %s", name);
    return c;
}

// Returns the memo lines with their bracketed time prefix cut off, so expectations do not depend
// on the clock. For example, "[t] Removed 2 positions" gives "Removed 2 positions". A line that
// does not start with "[" or has no "] " after it, such as the empty piece after a final newline,
// is dropped.
QStringList memoTexts(QWidget *w)
{
    QStringList texts;
    for (const QString &line : child<QPlainTextEdit>(w, "mLog")->toPlainText().split(QLatin1Char('\n'))) {
        const int at = int(line.indexOf(QStringLiteral("] ")));
        if (line.startsWith(QLatin1Char('[')) && at > 0)
            texts << line.mid(at + 2);
    }
    return texts;
}

// Builds the expected position text through the same conversions the repair lines use, so
// expectations follow their format and the locale.
QString positionText(const QString &time) { return RepairDateTimeText(SQLToDateTime(time)); }

} // namespace

// Each test gets a freshly reset database, an empty scripted prompt, a new temporary folder and a
// new console context built in init.
class TestMaintain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init()
    {
        M4TestDB::reset();
        // The prompt is registered by address, so assigning a fresh script to the same member
        // afterwards keeps the registration and empties the shown list.
        SetPrompt(&m_prompt);
        m_prompt = TScriptedPrompt();
        // A new temporary folder per test means no log file is left over from an earlier test.
        m_dir = std::make_unique<QTemporaryDir>();
        m_context = std::make_unique<TConsoleContext>(M4TestDB::conn());
        // The "data" subfolder does not exist yet; startState expects it to be a folder once a
        // window has taken this context.
        m_context->setDataDir(m_dir->filePath("data"));
        // A far fix at 08:00:10: it and the position after it are jumps; a drive-off at 08:00:10.
        M4TestDB::exec("INSERT INTO cars (CarID, CarName) VALUES (7, 'Kamion Đakovo')");
        // All four rows fall on kDay, 10 s apart, which is why the tests expect the positions bar
        // to reach 4 and the last position label to show 08:00:30.
        M4TestDB::exec("INSERT INTO move (CarID, MoveTime, MoveX, MoveY, MoveSpeed) VALUES "
                       "(7, '2024-03-05 08:00:00', 16.440, 43.51, 0), (7, '2024-03-05 08:00:10', 16.441, 43.60, 20), "
                       "(7, '2024-03-05 08:00:20', 16.442, 43.51, 400), (7, '2024-03-05 08:00:30', 16.443, 43.51, 0)");
    }
    // Undoes the SetPrompt call made in init.
    void cleanup() { SetPrompt(nullptr); }

    void startState();
    void testThroughTheButtons_data();
    void testThroughTheButtons();
    void fixWritesTheLog();
    void logFileThatCannotBeOpened();
    void notClosedWhileRunning();
    void databaseErrorBackToIdle();
    void openedByTheMainWindow();

private:
    // A window on the test context for kDay alone. Its file opener only records the path and
    // reports success, so "Show log" can be checked through m_opened without opening anything.
    std::unique_ptr<TfrmMaintain> window()
    {
        auto frm = std::make_unique<TfrmMaintain>();
        frm->setContext(*m_context);
        frm->setPeriod(kDay, kDay);
        frm->setFileOpener([this](const QString &path) {
            m_opened << path;
            return true;
        });
        return frm;
    }
    // The idle state is Test, Fix!, Show log and Close enabled with Cancel disabled.
    static void checkIdle(QWidget *frm)
    {
        for (const char *name : {"btnTest", "btnFix", "btnShowLog", "btnClose"})
            QVERIFY2(child<QPushButton>(frm, name)->isEnabled(), name);
        QVERIFY(!child<QPushButton>(frm, "btnCancel")->isEnabled());
    }
    // Polls for up to 20 s. The QTRY macro keeps processing events while it waits, which lets the
    // finished pass update the memo, bars and buttons before checkIdle looks at them.
    static void waitIdle(TfrmMaintain *frm)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!frm->isRunning(), 20000);
        checkIdle(frm);
    }

    // Records every message shown through it; tests read shown and lastText.
    TScriptedPrompt m_prompt;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TConsoleContext> m_context;
    // Every path handed to the file opener set by window().
    QStringList m_opened;
};

void TestMaintain::startState()
{
    // Built without window(), so the period and file opener are still the window's own defaults.
    TfrmMaintain frm;
    frm.setContext(*m_context);
    QCOMPARE(frm.windowTitle(), QStringLiteral("Maintain"));
    QVERIFY(frm.isModal());
    QVERIFY(!(frm.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(frm.windowFlags() & Qt::WindowCloseButtonHint));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(frm.minimumSize(), frm.maximumSize());
    // The period runs from 1 January to today.
    const QDate today = QDate::currentDate();
    QCOMPARE(frm.periodStart(), TDateTime::fromDate(today.year(), 1, 1));
    QCOMPARE(frm.periodEnd(), TDateTime::today());
    QCOMPARE(child<QLineEdit>(&frm, "edtNovo")->text(),
             PeriodText(TDateTime::fromDate(today.year(), 1, 1), TDateTime::today()));
    QVERIFY(child<QLineEdit>(&frm, "edtNovo")->isReadOnly());
    QVERIFY(child<QRadioButton>(&frm, "rbGPSFix")->isChecked());
    QCOMPARE(child<QGroupBox>(&frm, "rgOperation")->title(), QStringLiteral(" Operation "));
    checkIdle(&frm);
    QVERIFY(child<QPlainTextEdit>(&frm, "mLog")->isReadOnly());
    // The log lives in the context's data folder under the fixed name veskmaintain.log.
    QCOMPARE(frm.logPath(), m_dir->filePath("data") + "/veskmaintain.log");
    QVERIFY(QFileInfo(m_dir->filePath("data")).isDir());
    const QList<QPair<const char *, QString>> names = {
        {"edtNovo", "Period"},     {"rgOperation", "Operation"}, {"rbGPSFix", "GPS errors fix"},
        {"rbMotorFix", "Motor fix"}, {"btnTest", "Test"},        {"btnFix", "Fix!"},
        {"btnCancel", "Cancel"},   {"btnShowLog", "Show log"},   {"mLog", "Log"},
        {"pbVehicles", "Vehicles"}, {"pbPositions", "Positions"}, {"lbVehicles", "Vehicle"},
        {"lbPositions", "Position"}, {"btnClose", "Close"}};
    for (const auto &n : names)
        QCOMPARE(child<QWidget>(&frm, n.first)->accessibleName(), n.second);

    // "Show log" before any log exists does nothing.
    frm.setFileOpener([this](const QString &path) {
        m_opened << path;
        return true;
    });
    child<QPushButton>(&frm, "btnShowLog")->click();
    // The temporary folder is new and nothing has run, so no log exists and the opener is never
    // called.
    QVERIFY(m_opened.isEmpty());
}

void TestMaintain::testThroughTheButtons_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("expected");
    // Rows 08:00:10 and 08:00:20 are reported: the far fix and the position compared with it.
    QTest::newRow("GPS errors fix") << "rbGPSFix"
                                    << QStringList{"Started GPS fix operation [Test mode]",
                                                   "Vehicle: Kamion Đakovo Pos: " + positionText("2024-03-05 08:00:10"),
                                                   "Vehicle: Kamion Đakovo Pos: " + positionText("2024-03-05 08:00:20"),
                                                   "Operation completed successfully", "Would remove 2 positions"};
    // One motor record would go in at 08:00:10, where the speed first reaches 20.
    QTest::newRow("Motor fix") << "rbMotorFix"
                               << QStringList{"Started Motor fix operation [Test mode]",
                                              "Vehicle: Kamion Đakovo Motor ON inserted: "
                                                  + positionText("2024-03-05 08:00:10"),
                                              "Operation completed successfully", "Would insert 1 motor on records"};
}

void TestMaintain::testThroughTheButtons()
{
    QFETCH(QString, item);
    QFETCH(QStringList, expected);
    TfrmMaintain frm;
    frm.setContext(*m_context);
    frm.show();
    // The period through its dialog: a cancelled dialog changes nothing.
    QDate from(2024, 3, 5), to(2024, 3, 5);
    bool confirm = false;
    // Runs the dialog without showing it. It fills in both dates and returns confirm as the
    // dialog's answer. Both dates are the same day, so giving start and finish in swapped order
    // changes nothing.
    frm.setPeriodDialogRunner([&](TPeriodDialog *dialog) {
        dialog->setStartDate(to);
        dialog->setFinishDate(from);
        return confirm;
    });
    QAction *button = child<QLineEdit>(&frm, "edtNovo")->findChild<QAction *>("edtNovoButton");
    QVERIFY(button);
    const QString before = child<QLineEdit>(&frm, "edtNovo")->text();
    // With confirm false the dialog counts as cancelled and the period text stays as it was.
    button->trigger();
    QCOMPARE(child<QLineEdit>(&frm, "edtNovo")->text(), before);
    confirm = true;
    // Now confirmed, the period becomes 5 March 2024 to 5 March 2024.
    button->trigger();
    QCOMPARE(frm.periodStart(), kDay);
    QCOMPARE(frm.periodEnd(), kDay);
    QCOMPARE(child<QLineEdit>(&frm, "edtNovo")->text(), PeriodText(kDay, kDay));

    // The data row names the radio button by its object name.
    child<QRadioButton>(&frm, item.toLatin1().constData())->setChecked(true);
    child<QPushButton>(&frm, "btnTest")->click();
    // The click returns while the pass is still running, and Close is disabled until it ends.
    QVERIFY(frm.isRunning());
    QVERIFY(!child<QPushButton>(&frm, "btnClose")->isEnabled());
    waitIdle(&frm);
    QCOMPARE(memoTexts(&frm), expected);
    QCOMPARE(child<QLabel>(&frm, "lbVehicles")->text(), QStringLiteral("Kamion Đakovo"));
    auto *vehicles = child<QProgressBar>(&frm, "pbVehicles");
    QCOMPARE(vehicles->value(), vehicles->maximum());
    auto *positions = child<QProgressBar>(&frm, "pbPositions");
    // Maximum 4 is the number of car 7 rows in the period; the value reaches it when the last row
    // is read.
    QCOMPARE(positions->maximum(), 4);
    QCOMPARE(positions->value(), 4);
    QCOMPARE(child<QLabel>(&frm, "lbPositions")->text(), positionText("2024-03-05 08:00:30"));
    // Test mode changes nothing and writes no log.
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM move"), QStringLiteral("4"));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM motor"), QStringLiteral("0"));
    QVERIFY(!QFile::exists(frm.logPath()));
    QVERIFY(m_prompt.shown.isEmpty());

    // A second run starts with an empty memo.
    child<QPushButton>(&frm, "btnTest")->click();
    waitIdle(&frm);
    // The same list and not a doubled one, so the memo is emptied at the start of each run.
    QCOMPARE(memoTexts(&frm), expected);
}

void TestMaintain::fixWritesTheLog()
{
    auto frm = window();
    frm->show();
    // The GPS radio button is the default, so Fix! runs the GPS pass for real.
    child<QPushButton>(frm.get(), "btnFix")->click();
    waitIdle(frm.get());
    QCOMPARE(memoTexts(frm.get()),
             QStringList({"Started GPS fix operation", "Vehicle: Kamion Đakovo Pos: " + positionText("2024-03-05 08:00:10"),
                          "Vehicle: Kamion Đakovo Pos: " + positionText("2024-03-05 08:00:20"),
                          "Operation completed successfully", "Removed 2 positions"}));
    // The far fix at 08:00:10 and the position after it at 08:00:20 are gone.
    QCOMPARE(M4TestDB::value("SELECT GROUP_CONCAT(MoveTime ORDER BY MoveTime) FROM move"),
             QStringLiteral("2024-03-05 08:00:00,2024-03-05 08:00:30"));
    QFile log(frm->logPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    // Seven pieces: an empty one before the run's leading line break, five entries, and an empty
    // one after the last newline.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.first(), QString());
    QVERIFY(lines[1].endsWith(QStringLiteral("] Started GPS fix operation")));
    QVERIFY(lines[2].endsWith(QStringLiteral("] Vehicle: Kamion Đakovo Pos: ") + positionText("2024-03-05 08:00:10")));
    QVERIFY(lines[5].endsWith(QStringLiteral("] Removed 2 positions")));

    // "Test" after "Fix!" is test mode again.
    child<QRadioButton>(frm.get(), "rbMotorFix")->setChecked(true);
    child<QPushButton>(frm.get(), "btnTest")->click();
    waitIdle(frm.get());
    QCOMPARE(memoTexts(frm.get()).first(), QStringLiteral("Started Motor fix operation [Test mode]"));
    // Still seven pieces after a Test run, so test mode appended nothing to the log.
    log.seek(0);
    QCOMPARE(QString::fromUtf8(log.readAll()).split(QLatin1Char('\n')).size(), 7);

    // The log now exists, so the opener is called with its path.
    child<QPushButton>(frm.get(), "btnShowLog")->click();
    QCOMPARE(m_opened, QStringList{frm->logPath()});
}

void TestMaintain::logFileThatCannotBeOpened()
{
    auto frm = window();
    // A folder with the log file's name cannot be opened as a file.
    QVERIFY(QDir().mkpath(frm->logPath()));
    frm->show();
    child<QPushButton>(frm.get(), "btnFix")->click();
    // The pass never starts: isRunning is false straight after the click, one error prompt names
    // the path, the memo stays empty and no row is touched.
    QVERIFY(!frm->isRunning());
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().icon, int(IPrompt::Error));
    QVERIFY2(m_prompt.lastText().contains(frm->logPath()), qPrintable(m_prompt.lastText()));
    QVERIFY(memoTexts(frm.get()).isEmpty());
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM move"), QStringLiteral("4"));
    checkIdle(frm.get());
}

void TestMaintain::notClosedWhileRunning()
{
    auto frm = window();
    frm->show();
    // The pass waits for the vehicles while another client holds them.
    M4TestDB::exec(QStringLiteral("LOCK TABLES cars WRITE"));
    // Its destructor releases the lock on any way out of the test, including a failed QVERIFY that
    // returns early.
    struct Unlock {
        ~Unlock() { ExecuteSQL(M4TestDB::conn(), QStringLiteral("UNLOCK TABLES")); }
    } unlock;
    child<QPushButton>(frm.get(), "btnFix")->click();
    QVERIFY(frm->isRunning());
    for (const char *name : {"btnTest", "btnFix", "btnClose"})
        QVERIFY2(!child<QPushButton>(frm.get(), name)->isEnabled(), name);
    QVERIFY(child<QPushButton>(frm.get(), "btnCancel")->isEnabled());
    // Show log stays usable while a pass runs.
    QVERIFY(child<QPushButton>(frm.get(), "btnShowLog")->isEnabled());
    // close() is refused and Escape does not hide the window either.
    QVERIFY(!frm->close());
    QTest::keyClick(frm.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(frm->isVisible());

    // Cancel is clicked before the lock is released, so the pass sees the request as soon as it
    // can go on and removes nothing.
    child<QPushButton>(frm.get(), "btnCancel")->click();
    M4TestDB::exec(QStringLiteral("UNLOCK TABLES"));
    waitIdle(frm.get());
    QCOMPARE(memoTexts(frm.get()),
             QStringList({"Started GPS fix operation", "Canceled by user", "Removed 0 positions"}));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM move"), QStringLiteral("4"));
    // Once idle, the window closes and reports Accepted.
    QVERIFY(frm->close());
    QCOMPARE(frm->result(), int(QDialog::Accepted));
}

void TestMaintain::databaseErrorBackToIdle()
{
    auto frm = window();
    frm->show();
    {
        // The move table is gone only inside this block; it comes back before the second run.
        TTableAway away(QStringLiteral("move"));
        child<QPushButton>(frm.get(), "btnTest")->click();
        waitIdle(frm.get());
    }
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown.first().icon, int(IPrompt::Error));
    QVERIFY2(m_prompt.lastText().contains(QStringLiteral("move' doesn't exist")), qPrintable(m_prompt.lastText()));
    const QStringList memo = memoTexts(frm.get());
    // Three memo lines: the start line, the failure with the prompt's text, and the count.
    QCOMPARE(memo.size(), 3);
    QCOMPARE(memo[1], "Operation failed: " + m_prompt.lastText());
    QVERIFY(!memo.contains(QStringLiteral("Operation completed successfully")));

    // Usable again.
    child<QPushButton>(frm.get(), "btnTest")->click();
    waitIdle(frm.get());
    // With the table back, the same window finds the two positions again.
    QCOMPARE(memoTexts(frm.get()).last(), QStringLiteral("Would remove 2 positions"));
}

void TestMaintain::openedByTheMainWindow()
{
    // The main window makes its data folder from the environment.
    qputenv("MARIVEL4_DATA_DIR", m_dir->filePath("main").toUtf8());
    TfrmAdmin admin(*m_context);
    admin.resize(900, 700);
    admin.move(100, 50);
    admin.show();
    QAction *action = admin.action(QStringLiteral("acMaintain"));
    QVERIFY(action && action->isEnabled());
    QWidget *parent = nullptr;
    QString logPath;
    QPoint centre;
    // Queued before trigger() because the trigger runs the window modally and does not return
    // until it closes. This callback runs inside that modal loop, waits for the window, records
    // what it needs and clicks Close to end it.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<TfrmMaintain *>(QApplication::activeModalWidget()));
        auto *frm = qobject_cast<TfrmMaintain *>(QApplication::activeModalWidget());
        parent = frm->parentWidget();
        logPath = frm->logPath();
        centre = frm->geometry().center();
        child<QPushButton>(frm, "btnClose")->click();
    });
    action->trigger();
    // Cleared only after trigger() returns, once the window has closed.
    qunsetenv("MARIVEL4_DATA_DIR");
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(parent, &admin);
    // The maintain window takes its log path from the data folder the main window gave the
    // context.
    QCOMPARE(logPath, m_context->dataDir() + "/veskmaintain.log");
    // Centred horizontally over the main window, within 20 pixels.
    QVERIFY2(qAbs(centre.x() - admin.geometry().center().x()) < 20, qPrintable(QString::number(centre.x())));
}

QTEST_MAIN(TestMaintain)
#include "tst_maintain.moc"
