// m4maint run as a program: usage, --help and --version, the repair lines on stdout, the
// log file of a real repair, and the exit status of every failure.
#include "m4testdb.h"
#include "m4testtext.h"
#include "m4version.h"
#include "maint/omxcBackup.h"
#include "maint/omxcRepair.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// Result of one m4maint run; exitCode stays -1 and the outputs stay empty when the process did not
// finish within the time limit or did not exit normally.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// SIGTERM waits for delivery to the process.
bool termPending(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) {
            // Both prefixes are seven characters long, so mid(7) leaves only the hex mask.
            if (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGTERM - 1)))
                return true;
        }
    }
    return false;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when the file opens and every byte is written; an existing file is truncated.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray testSettings()
{
    return QStringLiteral("[DB]\r\nHost=%1\r\nPort=%2\r\nUser=%3\r\nPassword=%4\r\nDatabase=%5\r\n")
        .arg(qEnvironmentVariable("M4_TEST_HOST", "127.0.0.1"), qEnvironmentVariable("M4_TEST_PORT"),
             qEnvironmentVariable("M4_TEST_USER", "root"), qEnvironmentVariable("M4_TEST_PASSWORD"),
             M4TestDB::databaseName())
        .toUtf8();
}

// The texts of "[time] text" lines; fails on a line of another form.
QStringList texts(const QByteArray &out)
{
    // SkipEmptyParts drops blank lines, such as the log's leading newline. A line that does not
    // match is returned in a "<not a line: …>" marker, so a comparison fails and shows it.
    static const QRegularExpression line(QStringLiteral("^\\[[^\\]]+\\] (.*)$"));
    QStringList result;
    for (const QString &l : QString::fromLocal8Bit(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(l);
        result << (m.hasMatch() ? m.captured(1) : QStringLiteral("<not a line: ") + l + QLatin1Char('>'));
    }
    return result;
}

} // namespace

class TestM4Maint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The tool is expected at ../src/m4maint relative to the test binary; every test runs it
        // as a separate process.
        QVERIFY2(QFileInfo(tool()).isExecutable(), qPrintable("m4maint not built at " + tool()));
    }
    void init()
    {
        // Each test gets a new temporary folder. The tool runs with that folder as its working
        // directory and its "data" subfolder as MARIVEL4_DATA_DIR.
        m_dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dataDir());
    }

    void helpAndVersion()
    {
        // Both the top-level --help and repair -h must print the repair usage line on stdout and
        // name the log file, with status 0.
        for (const QStringList &args : {QStringList{"--help"}, QStringList{"repair", "-h"}}) {
            const Outcome o = run(args);
            QCOMPARE(o.exitCode, 0);
            QVERIFY(o.out.startsWith("usage: m4maint repair gps|motor --from YYYY-MM-DD --to YYYY-MM-DD [--test]\n"));
            QVERIFY(o.out.contains("veskmaintain.log"));
            QVERIFY(o.err.isEmpty());
        }
        const Outcome o = run({"--version"});
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(o.out, QByteArray("m4maint (Marivel 4 Administrator) " M4_VERSION_TEXT "\n"));
        QVERIFY(o.err.isEmpty());
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("usage");
        // The expected usage follows the command given, wherever the options stand. For example,
        // "--store x repair gps" gets the repair usage, and "--fix" with no command gets the
        // general one.
        const QString repair = "usage: m4maint repair gps|motor --from YYYY-MM-DD --to YYYY-MM-DD [--test]";
        const QString backup = "usage: m4maint backup|backups [--store DIR]";
        const QString any = "usage: m4maint repair|backup|backups [OPTION]...";
        const QStringList day = {"--from", "2024-03-01", "--to", "2024-03-02"};
        QTest::newRow("nothing") << QStringList{} << "no command" << any;
        QTest::newRow("unknown command") << QStringList{"fix"} + day << "unknown command \"fix\"" << any;
        QTest::newRow("unknown option, no command") << QStringList{"--fix"} << "unrecognized option '--fix'" << any;
        QTest::newRow("no kind") << QStringList{"repair"} + day << "repair needs what to repair: gps or motor" << repair;
        QTest::newRow("unknown kind") << QStringList{"repair", "speed"} + day << "unknown repair \"speed\"" << repair;
        QTest::newRow("no --to") << QStringList{"repair", "gps", "--from", "2024-03-01"} << "--to is missing" << repair;
        QTest::newRow("bad day") << QStringList{"repair", "motor", "--from", "2024-02-30", "--to", "2024-03-01"}
                                 << "--from \"2024-02-30\" is not a day of the form YYYY-MM-DD" << repair;
        QTest::newRow("from after to") << QStringList{"repair", "gps", "--from=2024-03-02", "--to=2024-03-01"}
                                       << "--from 2024-03-02 is after --to 2024-03-01" << repair;
        QTest::newRow("unknown option") << QStringList{"repair", "gps", "--fix"} + day << "unrecognized option '--fix'"
                                        << repair;
        QTest::newRow("value missing") << QStringList{"repair", "gps", "--from", "2024-03-01", "--to"}
                                       << "option '--to' requires an argument" << repair;
        QTest::newRow("extra argument") << QStringList{"repair", "gps", "motor"} + day
                                        << "unexpected argument \"motor\"" << repair;
        // A flag may come before or after the command, but only once in all.
        QTest::newRow("--test twice") << QStringList{"--test", "repair", "gps", "--test"} + day << "--test given twice"
                                      << repair;
        QTest::newRow("backup's option to repair") << QStringList{"--store", "x", "repair", "gps"} + day
                                                   << "unrecognized option '--store'" << repair;
        QTest::newRow("repair's option to backup") << QStringList{"backup", "--to", "x"} << "unrecognized option '--to'"
                                                   << backup;
        QTest::newRow("folder missing") << QStringList{"backups", "--store"} << "option '--store' requires an argument"
                                        << backup;
        QTest::newRow("folder twice") << QStringList{"--store", "a", "backup", "--store=b"} << "--store given twice"
                                      << backup;
        // "--store=" with nothing after it is rejected, not read as the current folder.
        QTest::newRow("empty folder") << QStringList{"backup", "--store="} << "--store needs a folder" << backup;
        QTest::newRow("argument after backups") << QStringList{"backups", "now"} << "unexpected argument \"now\""
                                                << backup;
    }
    // One line: what is wrong and the command's usage.
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(QString, usage);
        const Outcome o = run(args);
        QCOMPARE(o.exitCode, 2);
        QVERIFY(o.out.isEmpty());
        QCOMPARE(o.err.count('\n'), 1);
        QVERIFY2(o.err.startsWith("m4maint: " + message.toUtf8()), o.err.constData());
        QVERIFY2(o.err.endsWith(" (" + usage.toUtf8() + ")\n"), o.err.constData());
    }

    // Listing reads the settings and the folder only.
    void listingWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("settings");   // veskbackup.ini, or none
        QTest::newRow("no settings") << QByteArray();
        // A relative StorePath would resolve against the tool's working directory, the temporary
        // folder, so the check below snapshots that folder too.
        QTest::newRow("a folder not made yet") << QByteArray("[Backup]\r\nStorePath=elsewhere/later\r\n");
    }
    void listingWritesNothing()
    {
        QFETCH(QByteArray, settings);
        const QString ini = BackupSettingsFile(dataDir());
        if (!settings.isEmpty())
            QVERIFY(writeFile(ini, settings));
        // Listing must not create the store folder or any other entry in the temporary folder,
        // whether the path comes from the settings or the default.
        const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const Outcome o = run({"backups"});
        QVERIFY2(o.exitCode == 0, o.err.constData());
        QVERIFY(o.out.isEmpty());
        QVERIFY(o.err.isEmpty());
        QCOMPARE(QDir(dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 settings.isEmpty() ? QStringList() : QStringList{"veskbackup.ini"});
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        if (!settings.isEmpty()) {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The settings file keeps its exact bytes; listing rewrites nothing in it.
            QCOMPARE(f.readAll(), settings);
        }
        // A folder named on the command line must be there.
        const Outcome missing = run({"backups", "--store", m_dir->filePath("nowhere")});
        QCOMPARE(missing.exitCode, 1);
        QVERIFY2(missing.err.startsWith("m4maint: " + m_dir->filePath("nowhere").toUtf8()), missing.err.constData());
        QVERIFY(!QFileInfo::exists(m_dir->filePath("nowhere")));
    }

    // A backup of the test database into a chosen folder, listed afterwards; a dump that
    // cannot log in leaves nothing behind.
    void backupAndList()
    {
        // Skips the test when no TCP port is set, after resetting the test database.
        needServer();
        QVERIFY(writeFile(dataDir() + "/veskdb.ini", testSettings()));
        M4TestDB::exec("INSERT INTO cars (CarID, CarName) VALUES (7, 'Kamion Đakovo')");
        const QString store = m_dir->filePath("store");
        Outcome o = run({"backup", "--store", store});
        QVERIFY2(o.exitCode == 0, o.err.constData());
        // On success stdout holds only the new file's path.
        QCOMPARE(o.out, (store + "/backup0000000.bkp\n").toUtf8());
        QFile written(store + "/backup0000000.bkp");
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.read(3) == "BZh");

        // The --store option also works before the command. Each listed backup is one
        // tab-separated line; here field 0 is the name and field 2 the size in bytes, while field
        // 1 is not checked.
        o = run({"--store=" + store, "backups"});
        QCOMPARE(o.exitCode, 0);
        const QList<QByteArray> fields = o.out.trimmed().split('\t');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[0], QByteArray("backup0000000.bkp"));
        QCOMPARE(fields[2].toLongLong(), written.size());

        QByteArray wrong = testSettings();
        // The user becomes "nobody_here" followed by the configured name, for example
        // "nobody_hereroot", so the dump cannot log in.
        wrong.replace("User=", "User=nobody_here");
        QVERIFY(writeFile(dataDir() + "/veskdb.ini", wrong));
        o = run({"backup", "--store", store});
        QCOMPARE(o.exitCode, 1);
        QVERIFY2(o.err.startsWith("m4maint: ") && o.err.count('\n') == 1, o.err.constData());
        // The failed run leaves only the earlier backup; it keeps neither an empty nor a partial
        // file.
        QCOMPARE(QDir(store).entryList(QDir::Files), QStringList{"backup0000000.bkp"});
    }

    void backupNames_data() { M4AddTypedTextRows(); }
    // The listing shows a file's name as it is, and the size after it.
    void backupNames()
    {
        QFETCH(QString, text);
        const QString store = m_dir->filePath("store");
        QVERIFY(QDir().mkpath(store));
        // The file content "BZh" is three bytes, so the size field must read "3".
        QVERIFY(writeFile(store + QLatin1Char('/') + text + ".bkp", "BZh"));
        const Outcome o = run({"backups", "--store=" + store});
        QCOMPARE(o.exitCode, 0);
        QVERIFY(o.out.endsWith('\n'));
        // chopped(1) removes the single trailing newline before splitting.
        const QList<QByteArray> fields = o.out.chopped(1).split('\t');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[0], text.toUtf8() + ".bkp");
        QCOMPARE(fields[2], QByteArray("3"));
    }

    // The console's backup and one of m4maint (from cron) started together into the
    // folder they share: two whole, different backups that both reload.
    void backupsStartedTogether()
    {
        needServer();
        QVERIFY(writeFile(dataDir() + "/veskdb.ini", testSettings()));
        M4TestDB::exec("INSERT INTO cars (CarID, CarName) VALUES (7, 'Kamion Đakovo'), (8, 'Cisterna')");
        // 20,000 positions alternate between cars 7 and 8 (7 + seq % 2), giving the two dumps real
        // data to write at the same time.
        M4TestDB::exec("INSERT INTO move (CarID, MoveTime, MoveX, MoveY, MoveSpeed) SELECT 7 + seq % 2, "
                       "'2024-01-01' + INTERVAL seq SECOND, seq / 7, -seq / 3, seq % 130 FROM seq_1_to_20000");
        // Each dump starts once both runs have made their file.
        const QString gate = m_dir->filePath("gate");
        QVERIFY(QDir().mkpath(gate));
        const QString dump = m_dir->filePath("dump");
        // BackupDumpProgram is called before the settings name this script, so the script does not
        // exec itself.
        QVERIFY(writeFile(dump, ("#!/bin/sh\ntouch '" + gate + "/'$$\ni=0\n"
                                 "while [ \"$(ls '" + gate + "' | wc -l)\" -lt 2 ] && [ $i -lt 600 ]; do\n"
                                 "  sleep 0.05; i=$((i+1))\ndone\n"
                                 "exec '" + BackupDumpProgram(dataDir(), QString()) + "' \"$@\"\n").toUtf8()));
        QVERIFY(QFile::setPermissions(dump, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QVERIFY(TIniFile(BackupSettingsFile(dataDir())).WriteString("Backup", "DumpProgram", dump));

        QProcess tool;
        start(tool, {"backup"});
        // The in-process run uses the same store folder and dump program as the tool, so both hit
        // the gate at once.
        TBackupJob job = BackupJobFor(*M4TestDB::conn(), BackupStorePath(dataDir()), BackupDumpProgram(dataDir(), QString()));
        job.Database = M4TestDB::databaseName();
        // Stays false, so RunBackup is never asked to stop.
        const std::atomic_bool noCancel{false};
        const TBackupResult window = RunBackup(job, {}, noCancel);
        QVERIFY(tool.waitForFinished(120000));
        // Two gate files prove that both runs reached the dump at the same time.
        QCOMPARE(QDir(gate).entryList(QDir::Files).size(), 2);
        QVERIFY2(window.Ok, qPrintable(window.Error));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        const QString toolPath = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
        QVERIFY(toolPath != window.Path);
        const QString store = dataDir() + "/backup";
        // The two concurrent runs took different numbers, 0000000 and 0000001, and left no hidden
        // file behind.
        QCOMPARE(QDir(store).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({"backup0000000.bkp", "backup0000001.bkp"}));

        const QString original = M4TestDB::tableSignature(M4TestDB::databaseName());
        QVERIFY(original.contains("move:20000:"));
        // Each backup is restored into a scratch database and compared with the original table
        // signature. The copy is dropped before the checks, so a failed check does not leave it
        // behind.
        for (const QString &bkp : {window.Path, toolPath}) {
            const QString copy = M4TestDB::databaseName() + "_r";
            const QString problem = M4TestDB::restoreBackup(bkp, copy);
            const QString restored = M4TestDB::tableSignature(copy);
            M4TestDB::exec("DROP DATABASE IF EXISTS `" + copy + "`");
            QVERIFY2(problem.isEmpty(), qPrintable(bkp + ": " + problem));
            QCOMPARE(restored, original);
        }
    }

    void noSettings()
    {
        // Without veskdb.ini the tool stops with status 1 before any output and names the missing
        // file.
        const Outcome o = run({"repair", "gps", "--from", "2024-03-05", "--to", "2024-03-05", "--test"});
        QCOMPARE(o.exitCode, 1);
        QVERIFY(o.out.isEmpty());
        QCOMPARE(o.err, "m4maint: " + dataDir().toUtf8() + "/veskdb.ini: no such file\n");
    }

    void repairs()
    {
        needServer();
        QVERIFY(writeFile(dataDir() + "/veskdb.ini", testSettings()));
        M4TestDB::exec("INSERT INTO cars (CarID, CarName) VALUES (7, 'Kamion Đakovo')");
        // Four positions of car 7, ten seconds apart; the two middle ones, at 08:00:10 and
        // 08:00:20, are the ones reported.
        M4TestDB::exec("INSERT INTO move (CarID, MoveTime, MoveX, MoveY, MoveSpeed) VALUES "
                       "(7, '2024-03-05 08:00:00', 16.440, 43.51, 0), (7, '2024-03-05 08:00:10', 16.441, 43.60, 20), "
                       "(7, '2024-03-05 08:00:20', 16.442, 43.51, 400), (7, '2024-03-05 08:00:30', 16.443, 43.51, 0)");
        const QString log = dataDir() + "/veskmaintain.log";
        // Formats a time the same way the tool prints positions, so expected lines match for any
        // locale settings the tool uses.
        auto position = [](const char *time) { return RepairDateTimeText(SQLToDateTime(QLatin1String(time))); };

        Outcome o = run({"repair", "gps", "--from", "2024-03-05", "--to", "2024-03-05", "--test"});
        QVERIFY2(o.exitCode == 0, o.err.constData());
        QVERIFY(o.err.isEmpty());
        const QStringList gps = {"Vehicle: Kamion Đakovo Pos: " + position("2024-03-05 08:00:10"),
                                 "Vehicle: Kamion Đakovo Pos: " + position("2024-03-05 08:00:20"),
                                 "Operation completed successfully", "Would remove 2 positions"};
        QCOMPARE(texts(o.out), QStringList{"Started GPS fix operation [Test mode]"} + gps);
        // The same with the options first.
        o = run({"--test", "--from", "2024-03-05", "--to=2024-03-05", "repair", "gps"});
        QVERIFY2(o.exitCode == 0, o.err.constData());
        QCOMPARE(texts(o.out), QStringList{"Started GPS fix operation [Test mode]"} + gps);
        // Test mode removes nothing and writes no log file.
        QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM move"), QStringLiteral("4"));
        QVERIFY(!QFile::exists(log));

        // The period misses the positions.
        o = run({"repair", "gps", "--from", "2024-03-06", "--to=2024-03-07", "--test"});
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(texts(o.out).mid(1), QStringList({"Operation completed successfully", "Would remove 0 positions"}));

        // Without --test the motor repair writes to the database and appends its lines to
        // veskmaintain.log.
        o = run({"repair", "motor", "--from", "2024-03-01", "--to", "2024-03-05"});
        QVERIFY2(o.exitCode == 0, o.err.constData());
        const QStringList motor = {"Started Motor fix operation",
                                   "Vehicle: Kamion Đakovo Motor ON inserted: " + position("2024-03-05 08:00:10"),
                                   "Operation completed successfully", "Inserted 1 motor on records"};
        QCOMPARE(texts(o.out), motor);
        QCOMPARE(M4TestDB::value("SELECT CONCAT(MotorTime, ' ', MotorValue) FROM motor"),
                 QStringLiteral("2024-03-05 08:00:10 1"));
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray written = f.readAll();
        // Each run's log entry begins with an empty line, which texts drops.
        QVERIFY(written.startsWith('\n'));
        QCOMPARE(texts(written), motor);
        f.close();

        // Failures: the lines so far, the error on stderr, status 1; the log has them too.
        {
            // While away exists the move table is missing, as the expected "doesn't exist" error
            // shows.
            TTableAway away(QStringLiteral("move"));
            o = run({"repair", "gps", "--from", "2024-03-05", "--to", "2024-03-05"});
        }
        QCOMPARE(o.exitCode, 1);
        QCOMPARE(o.err.count('\n'), 1);
        QVERIFY2(o.err.startsWith("m4maint: Table ") && o.err.contains("move' doesn't exist"), o.err.constData());
        const QStringList failed = texts(o.out);
        QCOMPARE(failed.size(), 3);
        // mid(9) strips the "m4maint: " prefix, so the logged failure line repeats the stderr
        // message.
        QCOMPARE(failed[1], "Operation failed: " + QString::fromLocal8Bit(o.err.mid(9).trimmed()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The log keeps the earlier motor run and appends the failed run's three lines after it.
        QCOMPARE(texts(f.readAll()), motor + failed);
        f.close();

        // A log that cannot be written to: nothing is repaired.
        QVERIFY(QFile::remove(log));
        // A folder where the log should be makes opening the log fail. The tool then stops before
        // repairing, so stdout stays empty and all four positions remain.
        QVERIFY(QDir().mkpath(log));
        o = run({"repair", "gps", "--from", "2024-03-05", "--to", "2024-03-05"});
        QCOMPARE(o.exitCode, 1);
        QVERIFY(o.out.isEmpty());
        QVERIFY2(o.err.startsWith("m4maint: " + log.toUtf8() + ": "), o.err.constData());
        QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM move"), QStringLiteral("4"));
    }

    void interruptedRun()
    {
        needServer();
        QVERIFY(writeFile(dataDir() + "/veskdb.ini", testSettings()));
        M4TestDB::exec("INSERT INTO cars (CarID, CarName) VALUES (7, 'Kamion')");
        // The repair waits for the vehicles while another client holds them.
        M4TestDB::exec(QStringLiteral("LOCK TABLES cars WRITE"));
        // Releases the lock when the test returns early from a failed check.
        struct Unlock {
            ~Unlock() { ExecuteSQL(M4TestDB::conn(), QStringLiteral("UNLOCK TABLES")); }
        } unlock;
        QProcess p;
        start(p, {"repair", "gps", "--from", "2024-03-05", "--to", "2024-03-05", "--test"});
        QByteArray out;
        QTRY_VERIFY((out += p.readAllStandardOutput()).contains("Started GPS fix operation"));
        p.terminate();
        // Once the signal is no longer pending its handler has run.
        QTRY_VERIFY(!termPending(p.processId()));
        M4TestDB::exec(QStringLiteral("UNLOCK TABLES"));
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // After the signal the tool finishes its statement, reports "Canceled by user" and the
        // zero count, and exits normally with status 1.
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(texts(out + p.readAllStandardOutput()),
                 QStringList({"Started GPS fix operation [Test mode]", "Canceled by user", "Would remove 0 positions"}));
    }

private:
    static QString tool() { return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../src/m4maint"); }
    QString dataDir() const { return m_dir->filePath("data"); }
    // Resets the test database first, then skips when M4_TEST_PORT is empty.
    void needServer()
    {
        M4TestDB::conn();
        M4TestDB::reset();
        if (qEnvironmentVariableIsEmpty("M4_TEST_PORT"))
            QSKIP("the tool reaches the test server over its TCP port (M4_TEST_PORT)");
    }
    void start(QProcess &p, const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MARIVEL4_DATA_DIR", dataDir());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir->path());
        p.start(tool(), args);
    }
    // Waits up to 120 s. On timeout or an abnormal exit it returns the default Outcome, whose
    // exitCode of -1 fails every status check.
    Outcome run(const QStringList &args)
    {
        QProcess p;
        start(p, args);
        Outcome o;
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return o;
        o.exitCode = p.exitCode();
        o.out = p.readAllStandardOutput();
        o.err = p.readAllStandardError();
        return o;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestM4Maint)
#include "tst_m4maint.moc"
