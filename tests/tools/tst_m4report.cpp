// m4report run as a program: its usage, the exit status and the one line on stderr of
// every failure, and a report equal to the console's for the same period.
#include "app/omxcAdminSettings.h"
#include "logs/omxcCarEvents.h"
#include "logs/omxcEventMail.h"
#include "logs/omxcPeriod.h"
#include "m4testdb.h"
#include "settings/ZCrypt.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one run of the tool; `run` leaves `exitCode` at -1 and both streams empty when the
// process did not finish in time or did not exit normally, so every exit-code comparison then
// fails.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Succeeds only when the file opens and every byte is written; a short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An unreadable or absent file yields the marker "<missing>" rather than an empty array, so a
// comparison against an empty or expected report cannot pass by accident.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The settings that reach the test server over its loopback port.
QByteArray testSettings()
{
    // Each value comes from the environment: host and user have defaults, but port and password do
    // not and become empty text when unset; lines end in CRLF like the console's own settings
    // file.
    return QStringLiteral("[DB]\r\nHost=%1\r\nPort=%2\r\nUser=%3\r\nPassword=%4\r\nDatabase=%5\r\n")
        .arg(qEnvironmentVariable("M4_TEST_HOST", "127.0.0.1"), qEnvironmentVariable("M4_TEST_PORT"),
             qEnvironmentVariable("M4_TEST_USER", "root"), qEnvironmentVariable("M4_TEST_PASSWORD"),
             M4TestDB::databaseName())
        .toUtf8();
}

// The report lines without those that tell when it was written (one, or two when the
// time's form needs a soft line break).
QList<QByteArray> withoutTimeLine(const QByteArray &report)
{
    // Splitting on '\n' leaves each line's '\r' in place, which is why the markers are matched
    // with a trailing "\r". Every line after "</TABLE>\r" is removed until "</BODY>\r" or the end;
    // with no "</TABLE>\r" the index is -1 and nothing is removed. Example: ["</TABLE>\r",
    // "time\r", "</BODY>\r"] becomes ["</TABLE>\r", "</BODY>\r"].
    QList<QByteArray> lines = report.split('\n');
    const qsizetype table = lines.indexOf("</TABLE>\r");
    while (table >= 0 && table + 1 < lines.size() && lines[table + 1] != "</BODY>\r")
        lines.removeAt(table + 1);
    return lines;
}

} // namespace

class TestM4Report : public QObject {
    Q_OBJECT
private slots:
    // Stops the whole test at once when the program is missing, instead of letting every case fail
    // on a process that never starts.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(tool()).isExecutable(), qPrintable("m4report not built at " + tool()));
    }
    void init()
    {
        // Each test function gets a fresh temporary directory; replacing the pointer deletes the
        // previous one, so no settings or reports carry over between cases.
        m_dir = std::make_unique<QTemporaryDir>();
        // `run` hands this folder to the tool as its data directory, so it has to exist before any
        // settings file is written into it.
        QDir().mkpath(dataDir());
    }

    void help()
    {
        // Both the general `--help` and a command's own `-h` must print the usage.
        for (const QStringList &args : {QStringList{"--help"}, QStringList{"events", "-h"}}) {
            const Outcome o = run(args);
            QCOMPARE(o.exitCode, 0);
            QVERIFY(o.out.startsWith("usage: m4report events --from YYYY-MM-DD --to YYYY-MM-DD --out FILE"));
            QVERIFY(o.err.isEmpty());
        }
    }

    void usageErrors_data()
    {
        // Each row holds the arguments and the start of the single stderr line the tool must
        // print; most messages are prefixes, so any text after them is allowed.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Appended to rows that would otherwise also lack `--out`, so each of them fails on the
        // one problem it names.
        const QStringList out = {"--out", "r.eml"};
        QTest::newRow("nothing") << QStringList{} << "no command";
        QTest::newRow("unknown command") << QStringList{"users"} << "unknown command \"users\"";
        QTest::newRow("no --out") << QStringList{"events", "--from", "2024-03-01", "--to", "2024-03-02"}
                                  << "--out is missing";
        QTest::newRow("no --from") << QStringList{"events", "--to", "2024-03-02"} + out << "--from is missing";
        QTest::newRow("month 13") << QStringList{"events", "--from", "2024-13-01", "--to", "2024-12-02"} + out
                                  << "--from \"2024-13-01\" is not a day of the form YYYY-MM-DD";
        QTest::newRow("30 February") << QStringList{"events", "--from", "2024-02-01", "--to", "2024-02-30"} + out
                                     << "--to \"2024-02-30\" is not a day";
        QTest::newRow("short form") << QStringList{"events", "--from", "2024-3-1", "--to", "2024-03-02"} + out
                                    << "--from \"2024-3-1\" is not a day";
        QTest::newRow("time given") << QStringList{"events", "--from=2024-03-01 10:00", "--to=2024-03-02"} + out
                                    << "--from \"2024-03-01 10:00\" is not a day";
        QTest::newRow("from after to") << QStringList{"events", "--from", "2024-03-02", "--to", "2024-03-01"} + out
                                       << "--from 2024-03-02 is after --to 2024-03-01";
        // These rows have no `--out`, yet expect their own message; the tool must report them
        // ahead of the missing `--out`.
        QTest::newRow("twice") << QStringList{"events", "--from", "2024-03-01", "--from", "2024-03-01"} << "--from given twice";
        QTest::newRow("unknown option") << QStringList{"events", "--verbose"} << "unknown option \"--verbose\"";
        QTest::newRow("value missing") << QStringList{"events", "--from", "2024-03-01", "--to"} << "--to needs a value";
        QTest::newRow("empty file name") << QStringList{"events", "--from", "2024-03-01", "--to", "2024-03-01", "--out", ""}
                                         << "--out needs a file name";
        QTest::newRow("two commands") << QStringList{"events", "events"} << "unexpected argument \"events\"";
        // The CR and LF appear escaped as "\\r\\n" in the expected message, which keeps the error
        // to a single line.
        QTest::newRow("line break in the address")
            << QStringList{"events", "--from", "2024-03-01", "--to", "2024-03-01", "--to-address", "a@b.example\r\nBcc: x@y"} + out
            << "--to-address: the report's address \"a@b.example\\r\\nBcc: x@y\" holds a line break or another control character";
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // No settings are needed to tell a usage error.
        const Outcome o = run(args);
        // Usage errors exit with 2, while failures in settings, connection, query or file exit
        // with 1.
        QCOMPARE(o.exitCode, 2);
        QVERIFY(o.out.isEmpty());
        QCOMPARE(o.err.count('\n'), 1);
        QVERIFY2(o.err.startsWith("m4report: " + message.toUtf8()), o.err.constData());
        // "r.eml" is relative and resolves in the temporary directory, which `run` makes the
        // working directory.
        QVERIFY(!QFile::exists(m_dir->filePath("r.eml")));
    }

    // The console's address is refused before anything is read.
    void addressOfTheSettingsRefused()
    {
        QVERIFY(writeFile(AdminSettingsPath(dataDir()), "[Admin]\r\nAdminEmail=a@b.example\x1B[31m\r\n"));
        const QString out = m_dir->filePath("r.eml");
        const Outcome o = run({"events", "--from", "2024-03-01", "--to", "2024-03-01", "--out", out});
        QCOMPARE(o.exitCode, 1);
        QCOMPARE(o.err.count('\n'), 1);
        QCOMPARE(o.err, "m4report: " + AdminSettingsPath(dataDir()).toUtf8()
                            + ": the report's address \"a@b.example\\u001B[31m\" holds a line break or another "
                              "control character\n");
        QVERIFY(!QFile::exists(out));
    }

    void settingsAndConnectionErrors_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        // Setups: "none" writes no file; "folder" puts a directory where the file should be;
        // "foreign container" enciphers the settings with a different password; "closed port"
        // points to port 1. "%1" stands for the data directory.
        QTest::newRow("no settings file") << "none" << "%1/veskdb.ini: no such file";
        QTest::newRow("settings unreadable") << "folder" << "%1/veskdb.ini: cannot read";
        QTest::newRow("container of another password") << "foreign container"
                                                        << "%1/veskdb.ini: cannot decipher: Bad password.";
        // Only the prefix is fixed, because the database driver's own text follows it.
        QTest::newRow("no server there") << "closed port" << "cannot connect to the database: ";
    }
    void settingsAndConnectionErrors()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        const QString ini = data("veskdb.ini");
        if (setup == "folder") {
            QVERIFY(QDir().mkpath(ini));
        } else if (setup == "foreign container") {
            QByteArray box;
            // EncryptBytes reports success by returning the text `ZCryptText::Crypted`.
            QCOMPARE(EncryptBytes(testSettings(), "not the console's", box), QString(ZCryptText::Crypted));
            QVERIFY(writeFile(ini, box));
        } else if (setup == "closed port") {
            QVERIFY(writeFile(ini, "[DB]\r\nHost=127.0.0.1\r\nPort=1\r\nUser=root\r\nDatabase=x\r\n"));
        }
        const QString out = m_dir->filePath("r.eml");
        const Outcome o = run({"events", "--from", "2024-03-01", "--to", "2024-03-01", "--out", out});
        QCOMPARE(o.exitCode, 1);
        QVERIFY(o.out.isEmpty());
        QCOMPARE(o.err.count('\n'), 1);
        // Only messages containing the placeholder are filled, because QString::arg warns when
        // there is no placeholder to replace.
        if (message.contains("%1"))
            message = message.arg(dataDir());
        QVERIFY2(o.err.startsWith("m4report: " + message.toUtf8()),
                 o.err.constData());
        QVERIFY(!QFile::exists(out));
    }

    void reportEqualsTheConsoles()
    {
        needServer();
        // The non-ASCII name and the '<' and '>' in "Vozilo <2>" exercise encoding and HTML
        // escaping; the '&lt;2&gt;' check further down depends on this row.
        M4TestDB::exec("INSERT INTO cars (CarID, CarName) VALUES (1, 'Kamion Čakovec'), (2, 'Vozilo <2>')");
        M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (5, 'Željka')");
        // The period 2024-03-01..2024-03-02 includes the events starting at 00:00:00 on the first
        // day and at 23:59:59 on the last day, and leaves out the 2024-03-03 event. That makes
        // three rows, and the third run relies on the 03-03 event.
        M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime, EventEndTime, Downloaded, EventResult, "
                       "EventDescription, UserID) VALUES "
                       "(2, 'G', '2024-03-01 07:00:00', '2024-03-01 07:10:00', 4096, 250, 'a=b', 5), "
                       "(1, 'F', '2024-03-02 23:59:59', NULL, 0, 238, 'Config', 0), "
                       "(1, 'O', '2024-03-01 00:00:00', '2024-03-01 00:00:30', 10, 0, '', 5), "
                       "(1, 'O', '2024-03-03 00:00:00', '2024-03-03 00:00:30', 10, 0, 'next day', 5)");
        QVERIFY(writeFile(data("veskdb.ini"), testSettings()));
        TAdminSettings admin;
        admin.AdminEmail = "dispecer@prijevoz.example";
        QVERIFY(SaveAdminSettings(AdminSettingsPath(dataDir()), admin));

        const QString out = m_dir->filePath("report.eml");
        Outcome o = run({"events", "--from", "2024-03-01", "--to", "2024-03-02", "--out", out});
        // The process's stderr is shown when it fails, so the reason appears in the test log.
        QVERIFY2(o.exitCode == 0, o.err.constData());
        QVERIFY(o.err.isEmpty());
        QVERIFY(o.out.isEmpty());

        // What the window writes for the same rows.
        const TDateTime from = TDateTime::fromDate(2024, 3, 1), to = TDateTime::fromDate(2024, 3, 2);
        TEventMailOptions options;
        options.AdminEmail = admin.AdminEmail;
        options.PeriodText = PeriodText(from, to);
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        TEventMailWriter writer(buffer, options);
        writer.begin();
        int rows = 0;
        QVERIFY(ReadCarEvents(M4TestDB::conn(), from, to, [&](const TCarEventRow &r) {
                    writer.row(EventMailRow(r));
                    ++rows;
                }).Ok);
        writer.finish();
        QCOMPARE(rows, 3);
        const QByteArray report = readFile(out);
        // Both reports have their time lines removed before comparing, because they are written at
        // different moments.
        QCOMPARE(withoutTimeLine(report), withoutTimeLine(expected));
        QVERIFY(report.startsWith("To: dispecer@prijevoz.example\r\n"));
        QVERIFY(report.contains("\t\tMarivel 4 Administrator\r\n</BODY>\r\n</HTML>\r\n"));
        QVERIFY(report.contains("&lt;2&gt;</STRONG>"));

        // Another address; the file is replaced.
        o = run({"events", "--from=2024-03-03", "--to=2024-03-03", "--out=" + out, "--to-address", "ivo@example.org"});
        QCOMPARE(o.exitCode, 0);
        const QByteArray second = readFile(out);
        QVERIFY(second.startsWith("To: ivo@example.org\r\n"));
        QVERIFY(second.contains("next day"));
        // "Config" is the 03-02 event, so its absence shows the old contents are gone and not
        // merely appended to.
        QVERIFY(!second.contains("Config"));

        // Without the console's settings file, its default address.
        QVERIFY(QFile::remove(AdminSettingsPath(dataDir())));
        o = run({"events", "--from", "2024-03-03", "--to", "2024-03-03", "--out", out});
        QCOMPARE(o.exitCode, 0);
        QVERIFY(readFile(out).startsWith("To: " + DefaultAdminEmail().toUtf8() + "\r\n"));
    }

    void enciphered()
    {
        needServer();
        QByteArray box;
        // The settings are written as a container enciphered with ContainerPassword(), which the
        // tool has to decipher before it can connect.
        QCOMPARE(EncryptBytes(testSettings(), ContainerPassword(), box), QString(ZCryptText::Crypted));
        QVERIFY(writeFile(data("veskdb.ini"), box));
        const QString out = m_dir->filePath("report.eml");
        const Outcome o = run({"events", "--from", "2024-03-01", "--to", "2024-03-01", "--out", out});
        QVERIFY2(o.exitCode == 0, o.err.constData());
        QVERIFY(readFile(out).contains("</TABLE>\r\n"));
    }

    void queryAndFileErrors()
    {
        needServer();
        QVERIFY(writeFile(data("veskdb.ini"), testSettings()));
        const QString out = m_dir->filePath("report.eml");
        // A file is placed at the output path beforehand so the test can show that a failed read
        // leaves it untouched.
        QVERIFY(writeFile(out, "old report"));
        Outcome o;
        {
            // The table is away only inside this block; the assertions run after `away` is gone.
            TTableAway away(QStringLiteral("cartypes"));
            o = run({"events", "--from", "2024-03-01", "--to", "2024-03-01", "--out", out});
        }
        QCOMPARE(o.exitCode, 1);
        QCOMPARE(o.err.count('\n'), 1);
        QVERIFY2(o.err.startsWith("m4report: the events could not be read: "), o.err.constData());
        // The server's own text for the missing table is passed through in the message.
        QVERIFY(o.err.contains("cartypes' doesn't exist"));
        QCOMPARE(readFile(out), QByteArray("old report"));

        // The "missing" subfolder does not exist, so the tool cannot create the file; the message
        // starts with the path.
        const QString nowhere = m_dir->filePath("missing/report.eml");
        o = run({"events", "--from", "2024-03-01", "--to", "2024-03-01", "--out", nowhere});
        QCOMPARE(o.exitCode, 1);
        QCOMPARE(o.err.count('\n'), 1);
        QVERIFY2(o.err.startsWith("m4report: " + nowhere.toUtf8() + ": "), o.err.constData());
        QVERIFY(!QFile::exists(nowhere));
    }

private:
    // The program is looked for in the build tree at "../src/m4report", next to the directory that
    // holds this test's executable.
    static QString tool() { return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../src/m4report"); }
    QString dataDir() const { return m_dir->filePath("data"); }
    QString data(const QString &name) const { return dataDir() + '/' + name; }
    // Connects and resets the test database first, then skips the case when no port is set: the
    // tool reaches the server only through the host and port that testSettings() writes.
    void needServer()
    {
        M4TestDB::conn();
        M4TestDB::reset();
        if (qEnvironmentVariableIsEmpty("M4_TEST_PORT"))
            QSKIP("the tool reaches the test server over its TCP port (M4_TEST_PORT)");
    }

    Outcome run(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // MARIVEL4_DATA_DIR points the tool at this case's data folder, which holds veskdb.ini and
        // the admin settings.
        env.insert("MARIVEL4_DATA_DIR", dataDir());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir->path());
        p.start(tool(), args);
        Outcome o;
        // Waits up to 120 s; a timeout or crash returns the default Outcome, whose exit code is
        // -1.
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return o;
        o.exitCode = p.exitCode();
        o.out = p.readAllStandardOutput();
        o.err = p.readAllStandardError();
        return o;
    }

    // Created anew in init(); the temporary directory is deleted together with the object that
    // owns it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestM4Report)
#include "tst_m4report.moc"
