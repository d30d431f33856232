// The backup window: the remembered folder, a run through the button with its progress
// and the list afterwards, cancelling, a failed run, deleting with its confirmation, and
// the main window's action that opens it.
#include "app/vsk45Admin.h"
#include "console/omxcConsoleContext.h"
#include "m4testdb.h"
#include "maint/omxcBackup.h"
#include "maint/vsk45BackUp.h"
#include "platform/prompt.h"
#include "platform/treelist.h"
#include "settings/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

class TestBackupWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showUsesRememberedFolder();
    void backupThroughButton();
    void progressWhileRunning();
    void cancelLeavesNoFile();
    void failedRunIsShown();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void failedDeleteIsShown();
    void openedFromMainWindow();

private:
    struct TWindow;
    // Data folder inside the per-test temporary directory; the window's default backup folder is
    // the "backup" subfolder of it, which store() returns.
    QString dataDir() const { return m_dir->filePath(QStringLiteral("data")); }
    QString store() const { return dataDir() + QStringLiteral("/backup"); }
    // Creates or truncates the file and fills it with size bytes of 'x'. It then sets the
    // modification time ageDays back, so the ages given decide the newest-first order of the list.
    void touch(const QString &path, qint64 size = 0, int ageDays = 0) const;
    // Writes a /bin/sh script holding scriptBody, makes it executable by its owner, and records
    // its path under Backup/DumpProgram in the backup settings file, where the window looks for
    // the program to run.
    void useDumpProgram(const QString &scriptBody) const;

    // Records every prompt the code under test shows. init installs it with SetPrompt and cleanup
    // removes it, so no test sees another's answers or texts.
    TScriptedPrompt m_prompt;
    // Recreated by init for each test; replacing it destroys the previous QTemporaryDir, which
    // removes its folder by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TConsoleContext> m_context;
};

// Opens a backup window for one test. setContext runs before show, because the path and list
// checked right after construction come from that context.
struct TestBackupWindow::TWindow {
    TfrmBackUp frm;
    explicit TWindow(TConsoleContext &context)
    {
        frm.setContext(context);
        frm.show();
    }
    // Finds a child widget by object name and returns null if there is none, so every name used
    // here must match the window's widgets.
    template <class T> T *get(const char *name) { return frm.findChild<T *>(QLatin1String(name)); }
    // Text of status label sbBackUp<i>: panel 0 holds the state ("Idle", "Dumping..."), panel 1
    // the elapsed seconds and panel 2 the size in Kb, as progressWhileRunning checks.
    QString panel(int i) { return get<QLabel>(qPrintable(QStringLiteral("sbBackUp%1").arg(i)))->text(); }
    // File names from column 1 of each top-level row, in display order.
    QStringList names()
    {
        auto *list = get<TTreeList>("dxBackUps");
        QStringList n;
        for (int i = 0; i < list->topLevelCount(); ++i)
            n << list->topLevelNode(i)->value(1).toString();
        return n;
    }
    // Requires both the run flag to be off and the state panel to read "Idle", so a poll on it
    // also waits for the status text to be reset.
    bool idle() { return !frm.isRunning() && panel(0) == QLatin1String("Idle"); }
};

void TestBackupWindow::initTestCase()
{
    // Fixes number formatting, so 1536000 bytes shows as "1,500 Kb", with a comma separating
    // thousands.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    M4TestDB::conn();
}

void TestBackupWindow::init()
{
    M4TestDB::reset();
    // Fills cars with 200 rows from the sequence table seq_1_to_200, so a real dump has data to
    // write.
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) SELECT seq, CONCAT('Vozilo ', seq) FROM seq_1_to_200"));
    // A fresh prompt recorder per test drops shown messages and queued confirm answers from the
    // previous one.
    m_prompt = TScriptedPrompt();
    SetPrompt(&m_prompt);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(dataDir()));
    m_context = std::make_unique<TConsoleContext>(M4TestDB::conn());
    m_context->setDataDir(dataDir());
    // The app folder is only named, not created.
    m_context->setAppDir(m_dir->filePath(QStringLiteral("app")));
}

void TestBackupWindow::cleanup()
{
    SetPrompt(nullptr);
}

void TestBackupWindow::touch(const QString &path, qint64 size, int ageDays) const
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    // A negative age would set a time in the future; every call passes zero or more.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-ageDays), QFileDevice::FileModificationTime));
}

// A stand-in for the dump program, named in the settings file.
void TestBackupWindow::useDumpProgram(const QString &scriptBody) const
{
    const QString path = m_dir->filePath(QStringLiteral("dump.sh"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + scriptBody.toUtf8() + "\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    TIniFile ini(BackupSettingsFile(dataDir()));
    QVERIFY(ini.WriteString(QStringLiteral("Backup"), QStringLiteral("DumpProgram"), path));
}

void TestBackupWindow::showUsesRememberedFolder()
{
    {
        TWindow w(*m_context);
        QCOMPARE(w.frm.windowTitle(), QStringLiteral("Database backup"));
        // With no remembered folder, the window offers store() and creates it. It also writes it
        // to the settings as StorePath, which is checked next.
        QCOMPARE(w.get<QLineEdit>("edtPath")->text(), store());
        QVERIFY(w.get<QLineEdit>("edtPath")->isReadOnly());
        QVERIFY(QFileInfo(store()).isDir());
        QCOMPARE(TIniFile(BackupSettingsFile(dataDir())).ReadString("Backup", "StorePath", QString()), store());
        QCOMPARE(w.panel(0), QStringLiteral("Idle"));
        QVERIFY(w.get<QProgressBar>("anBackUp")->isHidden());
        QVERIFY(w.names().isEmpty());

        // Another folder, chosen with the "..." button: its backups only, newest first.
        const QString other = m_dir->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        // Two backups and a .tmp file, which must not be listed. The sizes work out as 1536000 /
        // 1024 = 1500 → "1,500 Kb" and 2048 / 1024 = 2 → "2 Kb". The file aged one day is newer,
        // so it comes first.
        touch(other + QStringLiteral("/backup0000000.bkp"), 1536000, 2);
        touch(other + QStringLiteral("/backup0000001.bkp"), 2048, 1);
        touch(other + QStringLiteral("/backup0000002.tmp"), 10, 0);
        QString offered;
        // Replaces the folder dialog. It captures the path the window offers and answers with the
        // other folder.
        w.frm.setFolderChooser([&](QWidget *, const QString &current) {
            offered = current;
            return other;
        });
        w.get<QToolButton>("btnPath")->click();
        QCOMPARE(offered, store());
        QCOMPARE(w.get<QLineEdit>("edtPath")->text(), other);
        QCOMPARE(w.names(), (QStringList{"backup0000001.bkp", "backup0000000.bkp"}));
        auto *list = w.get<TTreeList>("dxBackUps");
        QCOMPARE(list->topLevelNode(0)->value(3).toString(), QStringLiteral("2 Kb"));
        QCOMPARE(list->topLevelNode(1)->value(3).toString(), QStringLiteral("1,500 Kb"));
        // Column 2 holds a per-file value that must not be empty; only its presence is checked.
        QVERIFY(!list->topLevelNode(0)->value(2).toString().isEmpty());

        // A cancelled choice changes nothing.
        w.frm.setFolderChooser([](QWidget *, const QString &) { return QString(); });
        w.get<QToolButton>("btnPath")->click();
        QCOMPARE(w.get<QLineEdit>("edtPath")->text(), other);
    }
    // A second window, opened after the first is destroyed, starts from the folder chosen last and
    // lists its two backups.
    TWindow again(*m_context);
    QCOMPARE(again.get<QLineEdit>("edtPath")->text(), m_dir->filePath(QStringLiteral("other")));
    QCOMPARE(again.names().size(), 2);
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestBackupWindow::backupThroughButton()
{
    TWindow w(*m_context);
    // Uses the dump program the window finds without a DumpProgram setting, against the test
    // database.
    w.get<QPushButton>("btnStartBackup")->click();
    // Running: buttons off, the animation on, the window stays open.
    QVERIFY(w.frm.isRunning());
    QVERIFY(!w.get<QPushButton>("btnStartBackup")->isEnabled());
    QVERIFY(!w.get<QPushButton>("btnDeleteBackUp")->isEnabled());
    QVERIFY(w.get<QProgressBar>("anBackUp")->isVisible());
    QCOMPARE(w.panel(0), QStringLiteral("Dumping..."));
    // Both close and reject are ignored while a run is in progress; the window only closes once
    // idle, as checked at the end.
    w.frm.close();
    w.frm.reject();
    QVERIFY(w.frm.isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(w.idle(), 60000);
    // If a prompt appeared, the failure message lists its texts.
    QVERIFY2(m_prompt.shown.isEmpty(), qPrintable(m_prompt.texts().join('\n')));
    QCOMPARE(w.names(), QStringList{"backup0000000.bkp"});
    // The store folder holds exactly the finished backup; no temporary file remains beside it.
    QCOMPARE(QDir(store()).entryList(QDir::Files), QStringList{"backup0000000.bkp"});
    QVERIFY(w.get<QPushButton>("btnStartBackup")->isEnabled());
    QVERIFY(w.get<QPushButton>("btnDeleteBackUp")->isEnabled());
    QVERIFY(w.get<QProgressBar>("anBackUp")->isHidden());
    QVERIFY(w.panel(1).isEmpty() && w.panel(2).isEmpty());
    QFile bkp(store() + QStringLiteral("/backup0000000.bkp"));
    QVERIFY(bkp.open(QIODevice::ReadOnly));
    // The file begins with the bzip2 stream header.
    QCOMPARE(bkp.read(4), QByteArray("BZh1"));

    // The window closes again once idle.
    w.frm.close();
    QVERIFY(!w.frm.isVisible());
}

void TestBackupWindow::progressWhileRunning()
{
    // A dump that waits for the test's go-ahead.
    const QString go = m_dir->filePath(QStringLiteral("go"));
    // The script prints one SQL line, then waits until the file "go" exists before it prints its
    // last line and exits. This keeps the run going while the status panels are read.
    useDumpProgram(QStringLiteral("echo 'CREATE TABLE t (a INT);'\nwhile [ ! -f '%1' ]; do sleep 0.05; done\n"
                                  "echo '-- Dump completed on 2024-01-01  8:00:00'").arg(go));
    TWindow w(*m_context);
    w.get<QPushButton>("btnStartBackup")->click();
    QTRY_VERIFY(!w.panel(1).isEmpty());
    // Elapsed time is right-aligned to 14 characters, for example "    12.34 sec.", and the size
    // to 15, for example "          0 Kb".
    QVERIFY2(QRegularExpression(QStringLiteral("^ +\\d+\\.\\d\\d sec\\.$")).match(w.panel(1)).hasMatch(), qPrintable(w.panel(1)));
    QCOMPARE(w.panel(1).size(), 14);
    QVERIFY2(QRegularExpression(QStringLiteral("^ +[\\d,]+ Kb$")).match(w.panel(2)).hasMatch(), qPrintable(w.panel(2)));
    QCOMPARE(w.panel(2).size(), 15);
    QCOMPARE(w.panel(0), QStringLiteral("Dumping..."));
    QVERIFY(w.frm.isRunning());
    // Creating "go" lets the script finish, so the run completes normally.
    touch(go);
    QTRY_VERIFY(w.idle());
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(w.names(), QStringList{"backup0000000.bkp"});
}

void TestBackupWindow::cancelLeavesNoFile()
{
    // exec makes sleep take over the script's process, so stopping that process also stops the
    // sleep.
    useDumpProgram(QStringLiteral("echo 'CREATE TABLE t (a INT);'\nexec sleep 300"));
    TWindow w(*m_context);
    auto *cancel = w.get<QPushButton>("btnCancel");
    QVERIFY(cancel->isHidden());
    w.get<QPushButton>("btnStartBackup")->click();
    QVERIFY(cancel->isVisible() && cancel->isEnabled());
    cancel->click();
    QTRY_VERIFY(w.idle());
    QVERIFY(cancel->isHidden());
    QVERIFY(m_prompt.shown.isEmpty());
    // Hidden files are included, so no partial output may remain after a cancel.
    QCOMPARE(QDir(store()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(w.names().isEmpty());
}

void TestBackupWindow::failedRunIsShown()
{
    TIniFile ini(BackupSettingsFile(dataDir()));
    // A program path that does not exist makes the run fail.
    ini.WriteString(QStringLiteral("Backup"), QStringLiteral("DumpProgram"), QStringLiteral("/nonexistent/mariadb-dump"));
    TWindow w(*m_context);
    w.get<QPushButton>("btnStartBackup")->click();
    QTRY_VERIFY(w.idle());
    // Exactly one error prompt is shown, and it names the program path.
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown[0].icon, int(IPrompt::Error));
    QVERIFY2(m_prompt.lastText().contains(QStringLiteral("/nonexistent/mariadb-dump")), qPrintable(m_prompt.lastText()));
    QCOMPARE(QDir(store()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestBackupWindow::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes deletes") << true;
    QTest::newRow("no keeps") << false;
}

void TestBackupWindow::deleteAsksFirst()
{
    QFETCH(bool, yes);
    QVERIFY(QDir().mkpath(store()));
    // backup0000000 is two days old and backup0000001 one day old, so the list shows 0000001 in
    // row 0 and 0000000 in row 1.
    touch(store() + QStringLiteral("/backup0000000.bkp"), 10, 2);
    touch(store() + QStringLiteral("/backup0000001.bkp"), 10, 1);
    TWindow w(*m_context);
    // Nothing selected: nothing asked.
    w.get<QPushButton>("btnDeleteBackUp")->click();
    QVERIFY(m_prompt.shown.isEmpty());

    auto *list = w.get<TTreeList>("dxBackUps");
    // Row 1 is backup0000000.bkp; the confirmation text ends with that name.
    list->setFocusedNode(list->topLevelNode(1));
    // The scripted prompt answers the confirmation with the row's value of yes.
    m_prompt.confirmAnswers = {yes};
    w.get<QPushButton>("btnDeleteBackUp")->click();
    QCOMPARE(m_prompt.texts(), QStringList{"Brisanje sigurnosne kopine, nastaviti?\nbackup0000000.bkp"});
    QCOMPARE(m_prompt.shown[0].kind, QStringLiteral("confirm"));
    const QStringList left = yes ? QStringList{"backup0000001.bkp"}
                                 : QStringList{"backup0000001.bkp", "backup0000000.bkp"};
    QCOMPARE(w.names(), left);
    // Sorting by name in reverse gives the same order as the newest-first list, so both compare
    // against left.
    QCOMPARE(QDir(store()).entryList(QDir::Files, QDir::Name | QDir::Reversed), left);
}

void TestBackupWindow::failedDeleteIsShown()
{
    QVERIFY(QDir().mkpath(store()));
    touch(store() + QStringLiteral("/backup0000000.bkp"), 10);
    TWindow w(*m_context);
    auto *list = w.get<TTreeList>("dxBackUps");
    list->setFocusedNode(list->topLevelNode(0));
    // Gone behind the window's back.
    QVERIFY(QFile::remove(store() + QStringLiteral("/backup0000000.bkp")));
    w.get<QPushButton>("btnDeleteBackUp")->click();
    // Two prompts appear; the second carries the error icon and names the file, and the stale row
    // is dropped.
    QCOMPARE(m_prompt.shown.size(), 2);
    QCOMPARE(m_prompt.shown[1].icon, int(IPrompt::Error));
    QVERIFY2(m_prompt.lastText().contains(QStringLiteral("backup0000000.bkp")), qPrintable(m_prompt.lastText()));
    QVERIFY(w.names().isEmpty());
}

void TestBackupWindow::openedFromMainWindow()
{
    // TConsoleContext built without arguments takes its data folder from this variable.
    qputenv("MARIVEL4_DATA_DIR", dataDir().toUtf8());
    TConsoleContext context;
    TfrmAdmin admin(context);
    QAction *action = admin.action(QStringLiteral("acBackUp"));
    QVERIFY(action && action->isEnabled());
    QString shownPath;
    bool fixed = false;
    // trigger opens the window modally and blocks. This zero-delay timer therefore runs inside
    // that modal loop: it waits for the window, reads its path, checks that its minimum and
    // maximum sizes are equal, and closes it so trigger returns.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<TfrmBackUp *>(QApplication::activeModalWidget()));
        auto *frm = qobject_cast<TfrmBackUp *>(QApplication::activeModalWidget());
        shownPath = frm->findChild<QLineEdit *>(QStringLiteral("edtPath"))->text();
        fixed = frm->minimumSize() == frm->maximumSize();
        frm->close();
    });
    action->trigger();
    QCOMPARE(shownPath, store());
    QVERIFY(fixed);
    // Reached only when every check above passes.
    qunsetenv("MARIVEL4_DATA_DIR");
}

QTEST_MAIN(TestBackupWindow)
#include "tst_backupwindow.moc"
