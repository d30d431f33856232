// m4maint run as a program: usage, --help and --version, the repair lines on stdout, the
// log file of a real repair, and the exit status of every failure.
#include "m4testdb.h"
#include "m4testtext.h"
#include "m4version.h"
#include "maint/omxcRepair.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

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
            if (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGTERM - 1)))
                return true;
        }
    }
    return false;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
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
        QVERIFY2(QFileInfo(tool()).isExecutable(), qPrintable("m4maint not built at " + tool()));
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dataDir());
    }

    void helpAndVersion()
    {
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
        const QStringList day = {"--from", "2024-03-01", "--to", "2024-03-02"};
        QTest::newRow("nothing") << QStringList{} << "no command";
        QTest::newRow("unknown command") << QStringList{"fix"} + day << "unknown command \"fix\"";
        QTest::newRow("no kind") << QStringList{"repair"} + day << "repair needs what to repair: gps or motor";
        QTest::newRow("unknown kind") << QStringList{"repair", "speed"} + day << "unknown repair \"speed\"";
        QTest::newRow("no --to") << QStringList{"repair", "gps", "--from", "2024-03-01"} << "--to is missing";
        QTest::newRow("bad day") << QStringList{"repair", "motor", "--from", "2024-02-30", "--to", "2024-03-01"}
                                 << "--from \"2024-02-30\" is not a day of the form YYYY-MM-DD";
        QTest::newRow("from after to") << QStringList{"repair", "gps", "--from=2024-03-02", "--to=2024-03-01"}
                                       << "--from 2024-03-02 is after --to 2024-03-01";
        QTest::newRow("unknown option") << QStringList{"repair", "gps", "--fix"} + day << "unknown option \"--fix\"";
        QTest::newRow("value missing") << QStringList{"repair", "gps", "--from", "2024-03-01", "--to"}
                                       << "--to needs a value";
        QTest::newRow("extra argument") << QStringList{"repair", "gps", "motor"} + day
                                        << "unexpected argument \"motor\"";
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Outcome o = run(args);
        QCOMPARE(o.exitCode, 2);
        QVERIFY(o.out.isEmpty());
        const QList<QByteArray> lines = o.err.split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith("m4maint: " + message.toUtf8()), o.err.constData());
        QCOMPARE(lines[1], QByteArray("usage: m4maint repair gps|motor --from YYYY-MM-DD --to YYYY-MM-DD [--test]"));
    }

    void backupUsageErrors()
    {
        const QList<QPair<QStringList, QByteArray>> cases = {
            {{"backup", "--to", "x"}, "unknown option \"--to\""},
            {{"backups", "--store"}, "--store needs a value"},
            {{"backup", "--store", "a", "--store=b"}, "--store given twice"},
            {{"backups", "now"}, "unexpected argument \"now\""},
        };
        for (const auto &[args, message] : cases) {
            const Outcome o = run(args);
            QCOMPARE(o.exitCode, 2);
            QVERIFY(o.out.isEmpty());
            QVERIFY2(o.err.startsWith("m4maint: " + message + "\nusage: m4maint backup|backups [--store DIR]\n"),
                     o.err.constData());
        }
    }

    // A backup of the test database into a chosen folder, listed afterwards; a dump that
    // cannot log in leaves nothing behind.
    void backupAndList()
    {
        needServer();
        QVERIFY(writeFile(dataDir() + "/veskdb.ini", testSettings()));
        M4TestDB::exec("INSERT INTO cars (CarID, CarName) VALUES (7, 'Kamion Đakovo')");
        const QString store = m_dir->filePath("store");
        Outcome o = run({"backup", "--store", store});
        QVERIFY2(o.exitCode == 0, o.err.constData());
        QCOMPARE(o.out, (store + "/backup0000000.bkp\n").toUtf8());
        QFile written(store + "/backup0000000.bkp");
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.read(3) == "BZh");

        o = run({"backups", "--store=" + store});
        QCOMPARE(o.exitCode, 0);
        const QList<QByteArray> fields = o.out.trimmed().split('\t');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[0], QByteArray("backup0000000.bkp"));
        QCOMPARE(fields[2].toLongLong(), written.size());

        QByteArray wrong = testSettings();
        wrong.replace("User=", "User=nobody_here");
        QVERIFY(writeFile(dataDir() + "/veskdb.ini", wrong));
        o = run({"backup", "--store", store});
        QCOMPARE(o.exitCode, 1);
        QVERIFY2(o.err.startsWith("m4maint: ") && o.err.count('\n') == 1, o.err.constData());
        QCOMPARE(QDir(store).entryList(QDir::Files), QStringList{"backup0000000.bkp"});
    }

    void backupNames_data() { M4AddTypedTextRows(); }
    // The listing shows a file's name as it is, and the size after it.
    void backupNames()
    {
        QFETCH(QString, text);
        const QString store = m_dir->filePath("store");
        QVERIFY(QDir().mkpath(store));
        QVERIFY(writeFile(store + QLatin1Char('/') + text + ".bkp", "BZh"));
        const Outcome o = run({"backups", "--store=" + store});
        QCOMPARE(o.exitCode, 0);
        QVERIFY(o.out.endsWith('\n'));
        const QList<QByteArray> fields = o.out.chopped(1).split('\t');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[0], text.toUtf8() + ".bkp");
        QCOMPARE(fields[2], QByteArray("3"));
    }

    void noSettings()
    {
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
        M4TestDB::exec("INSERT INTO move (CarID, MoveTime, MoveX, MoveY, MoveSpeed) VALUES "
                       "(7, '2024-03-05 08:00:00', 16.440, 43.51, 0), (7, '2024-03-05 08:00:10', 16.441, 43.60, 20), "
                       "(7, '2024-03-05 08:00:20', 16.442, 43.51, 400), (7, '2024-03-05 08:00:30', 16.443, 43.51, 0)");
        const QString log = dataDir() + "/veskmaintain.log";
        auto position = [](const char *time) { return RepairDateTimeText(SQLToDateTime(QLatin1String(time))); };

        Outcome o = run({"repair", "gps", "--from", "2024-03-05", "--to", "2024-03-05", "--test"});
        QVERIFY2(o.exitCode == 0, o.err.constData());
        QVERIFY(o.err.isEmpty());
        const QStringList gps = {"Vehicle: Kamion Đakovo Pos: " + position("2024-03-05 08:00:10"),
                                 "Vehicle: Kamion Đakovo Pos: " + position("2024-03-05 08:00:20"),
                                 "Operation completed successfully", "Removed 2 positions"};
        QCOMPARE(texts(o.out), QStringList{"Started GPS fix operation [Test mode]"} + gps);
        QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM move"), QStringLiteral("4"));
        QVERIFY(!QFile::exists(log));

        // The period misses the positions.
        o = run({"repair", "gps", "--from", "2024-03-06", "--to=2024-03-07", "--test"});
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(texts(o.out).mid(1), QStringList({"Operation completed successfully", "Removed 0 positions"}));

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
        QVERIFY(written.startsWith('\n'));
        QCOMPARE(texts(written), motor);
        f.close();

        // Failures: the lines so far, the error on stderr, status 1; the log has them too.
        {
            TTableAway away(QStringLiteral("move"));
            o = run({"repair", "gps", "--from", "2024-03-05", "--to", "2024-03-05"});
        }
        QCOMPARE(o.exitCode, 1);
        QCOMPARE(o.err.count('\n'), 1);
        QVERIFY2(o.err.startsWith("m4maint: Table ") && o.err.contains("move' doesn't exist"), o.err.constData());
        const QStringList failed = texts(o.out);
        QCOMPARE(failed.size(), 3);
        QCOMPARE(failed[1], "Operation failed: " + QString::fromLocal8Bit(o.err.mid(9).trimmed()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(texts(f.readAll()), motor + failed);
        f.close();

        // A log that cannot be written to: nothing is repaired.
        QVERIFY(QFile::remove(log));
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
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(texts(out + p.readAllStandardOutput()),
                 QStringList({"Started GPS fix operation [Test mode]", "Canceled by user", "Removed 0 positions"}));
    }

private:
    static QString tool() { return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../src/m4maint"); }
    QString dataDir() const { return m_dir->filePath("data"); }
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
