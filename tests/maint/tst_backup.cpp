// Backups: numbering, the store folder setting, the listing, the dump program's argument
// list and option file, real dumps that reload into a fresh database, and runs that fail
// or are cancelled leaving nothing behind.
#include "m4testdb.h"
#include "maint/omxcBackup.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Runs the backup functions against the real test database and a temporary store folder, asserting
// each rule through return values and the files left behind. init resets the database and gives
// every test and data row a new temporary directory with an empty store subfolder, so file lists
// never carry over. Some tests run the installed dump program. Others set DumpProgram to a shell
// script from script() that prints chosen output, records what it received, fails or sleeps, so
// RunBackup's handling of each outcome can be checked. The account made in initTestCase lasts for
// the whole run and is dropped in cleanupTestCase.
class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void numbering_data();
    void numbering();
    void allNumbersTaken();
    void storePathSetting();
    void dumpProgramSetting();
    void listingOnlyBkpNewestFirst();
    void deleteBackup();
    void arguments_data();
    void arguments();
    void optionFile_data();
    void optionFile();
    void backupReloadsIntoFreshDatabase();
    void passwordTravelsOnlyInPrivateFile();
    void failedRunLeavesNothing_data();
    void failedRunLeavesNothing();
    void cancelLeavesNothing();
    void liveRunsTmpIsLeftAlone();
    void backupWrittenMeanwhileIsKept();

private:
    // Builds a job for the test database and the current m_store, so it must only be called after
    // init has set the store.
    TBackupJob job() const;
    // Writes an executable shell script into the temporary directory and returns its path, or an
    // empty string if the file cannot be opened.
    QString script(const QString &name, const QString &body) const;
    void touch(const QString &path, const QByteArray &content = QByteArray()) const;
    QStringList storeFiles() const;

    // Replaced in each init. Destroying the previous QTemporaryDir removes its files, because it
    // removes them automatically by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_store;
    // Set in initTestCase. The same name is used for both host entries there and in
    // cleanupTestCase.
    QString m_user;
    // Holds a double quote, hash, space, apostrophe, backslash, semicolon, equals sign and a
    // non-ASCII letter, all of which need quoting or escaping in an option file or on a command
    // line.
    const QString m_password = QStringLiteral("t\"a#j n'a\\x;=ž");
};

namespace {
// Passed as the cancel flag to runs that are never meant to stop. No test here sets it.
std::atomic_bool noCancel{false};

// Prefers mariadb-dump on PATH and falls back to mysqldump. An empty result means neither was
// found.
QString dumpProgram()
{
    const QString p = QStandardPaths::findExecutable(QStringLiteral("mariadb-dump"));
    return p.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("mysqldump")) : p;
}
} // namespace

void TestBackup::initTestCase()
{
    // Fails the whole test case at once when no dump program exists, since several tests run the
    // real one.
    QVERIFY2(!dumpProgram().isEmpty(), "mariadb-dump or mysqldump must be installed");
    M4TestDB::conn();
    // A user with an awkward password, for the option file's quoting.
    m_user = QStringLiteral("m4bk%1").arg(QCoreApplication::applicationPid() % 100000);
    // EscapeSQL prepares the password for the double-quoted literal below. The user name takes at
    // most five digits of the process id, so concurrent runs get different names.
    const QString pw = EscapeSQL(m_password);
    // Creates the account for both localhost and any host. MariaDB/MySQL match these entries
    // separately, so a socket connection and a TCP connection can each find one.
    for (const char *host : {"localhost", "%"}) {
        M4TestDB::exec(QStringLiteral("CREATE OR REPLACE USER '%1'@'%2' IDENTIFIED BY \"%3\"").arg(m_user, QLatin1String(host), pw));
        // Grants read-level privileges on the test database alone.
        // passwordTravelsOnlyInPrivateFile expects a real dump as this user to succeed with them.
        M4TestDB::exec(QStringLiteral("GRANT SELECT, SHOW VIEW, TRIGGER, LOCK TABLES, EVENT ON `%1`.* TO '%2'@'%3'")
                           .arg(M4TestDB::databaseName(), m_user, QLatin1String(host)));
    }
}

void TestBackup::cleanupTestCase()
{
    // IF EXISTS keeps this from failing when initTestCase stopped before the users were created.
    for (const char *host : {"localhost", "%"})
        ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP USER IF EXISTS '%1'@'%2'").arg(m_user, QLatin1String(host)));
}

void TestBackup::init()
{
    // QtTest calls init before every test function and every data row, so each starts from a reset
    // database.
    M4TestDB::reset();
    // Assigning the new unique_ptr destroys the old temporary directory, which deletes the
    // previous store and scripts.
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = m_dir->filePath(QStringLiteral("store"));
    QVERIFY(QDir().mkpath(m_store));
}

TBackupJob TestBackup::job() const
{
    // BackupJobFor takes connection details from the open connection. The database name is then
    // set explicitly to the test database.
    TBackupJob j = BackupJobFor(*M4TestDB::conn(), m_store, dumpProgram());
    j.Database = M4TestDB::databaseName();
    return j;
}

QString TestBackup::script(const QString &name, const QString &body) const
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The shebang lets the file be executed directly by /bin/sh. The body is inserted verbatim, so
    // callers write plain shell and pick any quoting themselves.
    f.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    f.close();
    // Owner-only read, write and execute. The execute bit is what lets the script be started as
    // the dump program.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void TestBackup::touch(const QString &path, const QByteArray &content) const
{
    QFile f(path);
    // A failing QVERIFY here returns only from touch, not from the calling test, though the
    // failure is still recorded. WriteOnly truncates an existing file.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QStringList TestBackup::storeFiles() const
{
    // Files excludes folders and Hidden includes dot files. Sorting by name fixes the order the
    // QCOMPARE lists are written in.
    return QDir(m_store).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void TestBackup::numbering_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<int>("next");
    QTest::newRow("none yet") << QStringList() << 0;
    // With 0 and 2 present, the lowest free number 1 is chosen rather than 3.
    QTest::newRow("a gap is filled first") << QStringList{"backup0000000.bkp", "backup0000002.bkp"} << 1;
    // Listed out of order, 0, 1 and 2 are all taken, so the next is 3.
    QTest::newRow("after a run of numbers") << QStringList{"backup0000001.bkp", "backup0000000.bkp", "backup0000002.bkp"} << 3;
    // Only backup, exactly seven digits and .bkp takes a number. A .tmp, six or eight digits, or a
    // prefix all leave 0 free.
    QTest::newRow("left-over .tmp and other names take no number")
        << QStringList{"backup0000000.tmp", "backup000000.bkp", "backup00000001.bkp", "xbackup0000000.bkp"} << 0;
}

void TestBackup::numbering()
{
    QFETCH(QStringList, present);
    QFETCH(int, next);
    for (const QString &name : present)
        touch(m_store + QLatin1Char('/') + name);
    QCOMPARE(NextBackupNumber(m_store), next);
    // Seven-digit zero padding, e.g. 1 gives backup0000001.bkp.
    QCOMPARE(BackupFileName(next), QStringLiteral("backup%1.bkp").arg(next, 7, 10, QLatin1Char('0')));
}

void TestBackup::allNumbersTaken()
{
    for (int n = 0; n <= 2; ++n)
        touch(m_store + QLatin1Char('/') + BackupFileName(n));
    // The second argument caps the highest allowed number. With 0 to 2 taken, a cap of 2 leaves
    // nothing and gives -1, while a cap of 3 frees 3.
    QCOMPARE(NextBackupNumber(m_store, 2), -1);
    QCOMPARE(NextBackupNumber(m_store, 3), 3);
    TBackupJob j = job();
    // LastNumber = 2 makes the run hit the same limit. The test expects that error and still
    // exactly the three files.
    j.LastNumber = 2;
    const TBackupResult r = RunBackup(j, {}, noCancel);
    QVERIFY(!r.Ok);
    QCOMPARE(r.Error, QStringLiteral("All numbers taken"));
    QCOMPARE(storeFiles().size(), 3);
}

void TestBackup::storePathSetting()
{
    const QString data = m_dir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    // Default: <data>/backup, written back and created.
    QString error;
    // With no setting, the store is <data>/backup. The test also expects that folder to be created
    // and the path written to the settings file.
    QCOMPARE(BackupStorePath(data, &error), data + QStringLiteral("/backup"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(QFileInfo(data + QStringLiteral("/backup")).isDir());
    QCOMPARE(TIniFile(BackupSettingsFile(data)).ReadString("Backup", "StorePath", QString()), data + QStringLiteral("/backup"));

    // A chosen folder is remembered; a missing one is made with its parents.
    const QString chosen = m_dir->filePath(QStringLiteral("elsewhere/deep/er"));
    // The chosen path does not exist yet. Its whole chain elsewhere/deep/er is expected to be
    // created.
    QVERIFY(SetBackupStorePath(data, chosen, &error));
    QVERIFY(QFileInfo(chosen).isDir());
    // Removing the folders again shows that BackupStorePath re-creates a remembered folder that
    // has disappeared.
    QVERIFY(QDir(chosen).removeRecursively() && QDir(m_dir->filePath(QStringLiteral("elsewhere"))).removeRecursively());
    QCOMPARE(BackupStorePath(data, &error), chosen);
    QVERIFY(QFileInfo(chosen).isDir());

    // A folder that cannot be made is told, not passed over.
    touch(m_dir->filePath(QStringLiteral("plainfile")));
    // A path under a regular file can never become a folder. The error must name it.
    QVERIFY(!SetBackupStorePath(data, m_dir->filePath(QStringLiteral("plainfile/sub")), &error));
    QVERIFY2(error.contains(QStringLiteral("plainfile")), qPrintable(error));
    // The test expects the later read to report the same folder in its error instead of quietly
    // choosing another.
    BackupStorePath(data, &error);
    QVERIFY2(error.contains(QStringLiteral("plainfile")), qPrintable(error));
}

void TestBackup::dumpProgramSetting()
{
    const QString data = m_dir->filePath(QStringLiteral("data"));
    const QString app = m_dir->filePath(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(data) && QDir().mkpath(app + QStringLiteral("/backup")));
    // PATH when nothing else is there.
    QCOMPARE(BackupDumpProgram(data, app), dumpProgram());
    // The program folder's own copy comes before PATH.
    touch(app + QStringLiteral("/backup/mysqldump"));
    // Read and execute for the owner so it counts as an executable file. Its content stays empty.
    QFile::setPermissions(app + QStringLiteral("/backup/mysqldump"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QCOMPARE(BackupDumpProgram(data, app), app + QStringLiteral("/backup/mysqldump"));
    // The setting comes first, even when it names nothing (the run then says so).
    TIniFile ini(BackupSettingsFile(data));
    ini.WriteString("Backup", "DumpProgram", QStringLiteral("/opt/maria/bin/mariadb-dump"));
    // A path from the settings file is returned as written, although nothing exists there.
    QCOMPARE(BackupDumpProgram(data, app), QStringLiteral("/opt/maria/bin/mariadb-dump"));
}

void TestBackup::listingOnlyBkpNewestFirst()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Ages and sizes all differ. Newest first gives 0001 (1 day, 2048 bytes), 0002 (2), 0000 (3),
    // other.bkp (5).
    const struct { const char *name; int ageDays; int size; } files[] = {
        {"backup0000000.bkp", 3, 100}, {"backup0000001.bkp", 1, 2048}, {"backup0000002.bkp", 2, 5000},
        {"backup0000003.tmp", 0, 10}, {"notes.txt", 0, 1}, {"other.bkp", 5, 7}};
    for (const auto &f : files) {
        const QString path = m_store + QLatin1Char('/') + QLatin1String(f.name);
        touch(path, QByteArray(f.size, 'x'));
        // touch has already written the content. The file is reopened only to set its modification
        // time to now minus ageDays.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(now.addDays(-f.ageDays), QFileDevice::FileModificationTime));
    }
    // A folder whose name ends in .bkp, which the listing is expected to leave out.
    QDir(m_store).mkdir(QStringLiteral("folder.bkp"));
    bool ok = false;
    const QList<TBackupFile> list = ListBackups(m_store, &ok);
    QVERIFY(ok);
    QStringList names;
    for (const TBackupFile &f : list)
        names << f.FileName;
    // The .tmp, the .txt and the folder are absent. Any .bkp file counts, not only numbered ones.
    QCOMPARE(names, (QStringList{"backup0000001.bkp", "backup0000002.bkp", "backup0000000.bkp", "other.bkp"}));
    QCOMPARE(list[0].Size, 2048);
    QCOMPARE(list[0].Path, m_store + QStringLiteral("/backup0000001.bkp"));
    QVERIFY(list[0].Modified > list[1].Modified);

    // An unreadable folder is not an empty one.
    ListBackups(m_store + QStringLiteral("/missing"), &ok);
    // A false ok for a missing folder lets callers tell a failed read from an empty store.
    QVERIFY(!ok);
}

void TestBackup::deleteBackup()
{
    touch(m_store + QStringLiteral("/backup0000000.bkp"));
    touch(m_dir->filePath(QStringLiteral("outside.bkp")));
    QString error;
    QVERIFY(DeleteBackup(m_store, QStringLiteral("backup0000000.bkp"), &error));
    QVERIFY(storeFiles().isEmpty());
    // Deleting the same name again fails, and the error names the file.
    QVERIFY(!DeleteBackup(m_store, QStringLiteral("backup0000000.bkp"), &error));
    QVERIFY2(error.contains(QStringLiteral("backup0000000.bkp")), qPrintable(error));
    // Only a file of the store folder.
    QVERIFY(!DeleteBackup(m_store, QStringLiteral("../outside.bkp"), &error));
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("outside.bkp"))));
}

void TestBackup::arguments_data()
{
    QTest::addColumn<QString>("socket");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<QStringList>("connection");
    // Without a socket, host and port are passed. With one, protocol, socket path and, in this
    // row, --compress.
    QTest::newRow("tcp") << QString() << false
                         << QStringList{"--host=db.example", "--port=3307"};
    QTest::newRow("socket, compressed") << QStringLiteral("/run/my sql.sock") << true
                                        << QStringList{"--protocol=SOCKET", "--socket=/run/my sql.sock", "--compress"};
}

void TestBackup::arguments()
{
    QFETCH(QString, socket);
    QFETCH(bool, compressed);
    QFETCH(QStringList, connection);
    TBackupJob j;
    j.Host = QStringLiteral("db.example");
    j.Port = 3307;
    j.Socket = socket;
    j.Compressed = compressed;
    j.User = QStringLiteral("ana maria");
    j.Password = QStringLiteral("s3cret --password=x");
    // The user and database contain spaces, the database begins with a dash, and the password
    // contains text that looks like an option.
    j.Database = QStringLiteral("-vesk db");
    const QStringList a = BackupDumpArguments(j, QStringLiteral("/tmp/p x/client.cnf"));
    // The dump program reads --defaults-extra-file only as the very first option, so its position
    // matters.
    QCOMPARE(a.first(), QStringLiteral("--defaults-extra-file=/tmp/p x/client.cnf"));
    // Four fixed options follow at positions 1 to 4. The row's connection options start at
    // position 5.
    QCOMPARE(a.mid(1, 4), (QStringList{"--opt", "--single-transaction", "--default-character-set=utf8mb4", "--user=ana maria"}));
    QCOMPARE(a.mid(5, connection.size()), connection);
    // The database name can never be read as an option.
    QCOMPARE(a.mid(a.size() - 2), (QStringList{"--", "-vesk db"}));
    // No argument may carry the password, either as a value or as a --password option. The
    // password reaches the program only through the option file.
    for (const QString &arg : a)
        QVERIFY2(!arg.contains(QStringLiteral("s3cret")) && !arg.startsWith(QStringLiteral("--password")), qPrintable(arg));
}

void TestBackup::optionFile_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("text");
    // An empty password gives only the [client] header, with no password line.
    QTest::newRow("empty: no password line") << QString() << QByteArray("[client]\n");
    QTest::newRow("plain") << QStringLiteral("tajna") << QByteArray("[client]\npassword=\"tajna\"\n");
    // The value is always double-quoted, which keeps the leading and trailing blanks. Inside it a
    // quote gains a backslash and a backslash is doubled, while # and the apostrophe stay as they
    // are.
    QTest::newRow("quotes, backslash, comment sign, blanks")
        << QStringLiteral(" a\"b\\c #d'e ") << QByteArray("[client]\npassword=\" a\\\"b\\\\c #d'e \"\n");
    // Newline and tab become the two-character escapes \n and \t. The non-ASCII letter is written
    // as UTF-8 bytes.
    QTest::newRow("line break and tab, UTF-8") << QStringLiteral("ž\n\t") << QByteArray("[client]\npassword=\"\xc5\xbe\\n\\t\"\n");
}

void TestBackup::optionFile()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, text);
    QCOMPARE(BackupOptionFileText(password), text);
}

void TestBackup::backupReloadsIntoFreshDatabase()
{
    // Binary and national text, a few thousand rows, other tables empty.
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO cars (CarID, CarName, CarDescription, CarConfig) SELECT seq, CONCAT('Vozilo čćžšđ ', seq), "
        "CONCAT('Opis \"', seq, '\" \\\\ ''x'''), UNHEX(REPEAT(CONCAT(HEX(seq % 256), '00FF0D0A1A5C27'), 32)) "
        "FROM seq_1_to_300"));
    // 5000 rows over car ids 0 to 299 through seq % 300. The later check for move:5000: relies on
    // this count.
    M4TestDB::exec(QStringLiteral("INSERT INTO move (CarID, MoveTime, MoveX, MoveY, MoveSpeed) SELECT seq % 300, "
                                  "'2024-01-01' + INTERVAL seq SECOND, seq / 7, -seq / 3, seq % 130 FROM seq_1_to_5000"));
    // Random 1024-byte blobs, so the dump must carry arbitrary binary data through to the reload.
    M4TestDB::exec(QStringLiteral("INSERT INTO carfiles (CarID, WareHouseID, FileBody, FileDescription) SELECT seq, 33024, "
                                  "RANDOM_BYTES(1024), 'Config' FROM seq_1_to_50"));
    M4TestDB::exec(QStringLiteral("INSERT INTO users (UserID, UserName) VALUES (1000001, 'Ana Škrlec')"));
    // A stale .tmp of the number to be used goes first.
    touch(m_store + QStringLiteral("/backup0000000.tmp"), "junk");

    // The progress callback must never see WrittenBytes go down, and its last value must equal the
    // final file size.
    int calls = 0;
    qint64 lastWritten = 0;
    const TBackupResult r = RunBackup(job(), [&](const TBackupProgress &p) {
        ++calls;
        QVERIFY(p.WrittenBytes >= lastWritten);
        lastWritten = p.WrittenBytes;
    }, noCancel);
    QVERIFY2(r.Ok, qPrintable(r.Error));
    // The stale backup0000000.tmp did not stop number 0 from being used. It is gone, leaving only
    // the .bkp.
    QCOMPARE(r.Path, QDir(m_store).absoluteFilePath(QStringLiteral("backup0000000.bkp")));
    QCOMPARE(storeFiles(), QStringList{"backup0000000.bkp"});
    QCOMPARE(r.FileBytes, QFileInfo(r.Path).size());
    // The test expects the stored file to be smaller than the dump output it came from.
    QVERIFY(r.DumpBytes > r.FileBytes);
    QVERIFY(calls > 0);
    QCOMPARE(lastWritten, r.FileBytes);

    const QString copy = M4TestDB::databaseName() + QStringLiteral("_r");
    const QString problem = M4TestDB::restoreBackup(r.Path, copy);
    const QString original = M4TestDB::tableSignature(M4TestDB::databaseName());
    const QString restored = M4TestDB::tableSignature(copy);
    // The copy is dropped before any assertion, because a failing QVERIFY returns at once and
    // would leave the _r database behind.
    M4TestDB::exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(copy));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Confirms the signature really includes the move table with 5000 rows, so the equality below
    // covers the inserted data.
    QVERIFY(original.contains(QStringLiteral("move:5000:")));
    QCOMPARE(restored, original);

    // The next run takes the next number.
    const TBackupResult second = RunBackup(job(), {}, noCancel);
    QVERIFY2(second.Ok, qPrintable(second.Error));
    // The first run's backup0000000.bkp is still there, so this run takes 1.
    QCOMPARE(QFileInfo(second.Path).fileName(), QStringLiteral("backup0000001.bkp"));
}

void TestBackup::passwordTravelsOnlyInPrivateFile()
{
    // The real dump program, as a user whose password needs quoting.
    TBackupJob j = job();
    // A real dump as this user, with the awkward password, succeeds only if the option file's
    // quoting is read back correctly.
    j.User = m_user;
    j.Password = m_password;
    const TBackupResult real = RunBackup(j, {}, noCancel);
    QVERIFY2(real.Ok, qPrintable(real.Error));

    // A stand-in that records what it was given.
    const QString log = m_dir->filePath(QStringLiteral("log"));
    // The script writes each argument on its own line to log.args, strips --defaults-extra-file=
    // from the first argument to find the option file, records the octal modes of that file and
    // its folder, copies the file, and prints a minimal dump ending in the completion line.
    // QString::arg replaces only %1, so the shell's '%a' formats stay intact.
    j.DumpProgram = script(QStringLiteral("recorder"), QStringLiteral(
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.args'\n"
        "opt=${1#--defaults-extra-file=}\n"
        "stat -c '%a' \"$opt\" > '%1.mode'; stat -c '%a' \"$(dirname \"$opt\")\" > '%1.dirmode'\n"
        "cat \"$opt\" > '%1.opt'\n"
        "echo 'CREATE TABLE t (a INT);'\n"
        "echo '-- Dump completed on 2024-01-01  8:00:00'").arg(log));
    const TBackupResult r = RunBackup(j, {}, noCancel);
    QVERIFY2(r.Ok, qPrintable(r.Error));
    auto read = [&](const char *ext) {
        QFile f(log + QLatin1String(ext));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QStringList args = QString::fromUtf8(read(".args")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The recorded arguments must equal BackupDumpArguments for the same job and option file path,
    // so nothing else was added.
    QCOMPARE(args, BackupDumpArguments(j, args.value(0).mid(QStringLiteral("--defaults-extra-file=").size())));
    const QString optionFile = args.value(0).mid(QStringLiteral("--defaults-extra-file=").size());
    QVERIFY(!args.join(QLatin1Char(' ')).contains(QStringLiteral("a#j")));
    // 600 for the file and 700 for its folder, both private to the owner.
    QCOMPARE(read(".mode").trimmed(), QByteArray("600"));
    QCOMPARE(read(".dirmode").trimmed(), QByteArray("700"));
    QCOMPARE(read(".opt"), BackupOptionFileText(m_password));
    // Both the option file and its folder must be gone once the run returns.
    QVERIFY(!QFile::exists(optionFile));
    QVERIFY(!QFileInfo::exists(QFileInfo(optionFile).path()));
}

void TestBackup::failedRunLeavesNothing_data()
{
    QTest::addColumn<QString>("program");   // a stand-in's script, or a kind of real failure
    QTest::addColumn<QString>("expected");
    // The rows marked real: keep the real program but change the user or database, and the test
    // expects the server's message in the error.
    QTest::newRow("wrong password") << QStringLiteral("real:wrong password") << QStringLiteral("Access denied");
    QTest::newRow("unknown database") << QStringLiteral("real:no database") << QStringLiteral("m4_no_such_db");
    QTest::newRow("dump program missing") << QStringLiteral("missing") << QStringLiteral("/nonexistent/mariadb-dump");
    // Text written to stderr is expected in the error after the exit code.
    QTest::newRow("exit code with messages")
        << QStringLiteral("echo 'CREATE TABLE'; echo 'mariadb-dump: Error 2013: Lost connection' >&2; exit 2")
        << QStringLiteral("ended with code 2:\nmariadb-dump: Error 2013: Lost connection");
    // Exit code 0 without the completion line still counts as a failed, incomplete dump.
    QTest::newRow("ends without the completion line")
        << QStringLiteral("echo 'CREATE TABLE t (a INT);'; echo 'INSERT INTO t VALUES (1'")
        << QStringLiteral("incomplete");
    // kill -9 $$ ends the shell by a signal rather than an exit code.
    QTest::newRow("killed") << QStringLiteral("echo 'CREATE TABLE'; kill -9 $$") << QStringLiteral("abnormally");
}

void TestBackup::failedRunLeavesNothing()
{
    QFETCH(QString, program);
    QFETCH(QString, expected);
    TBackupJob j = job();
    if (program == QLatin1String("real:wrong password")) {
        j.User = m_user;
        j.Password = QStringLiteral("wrong");
    } else if (program == QLatin1String("real:no database")) {
        j.Database = QStringLiteral("m4_no_such_db");
    } else if (program == QLatin1String("missing")) {
        j.DumpProgram = QStringLiteral("/nonexistent/mariadb-dump");
    } else {
        j.DumpProgram = script(QStringLiteral("standin"), program);
    }
    const TBackupResult r = RunBackup(j, {}, noCancel);
    QVERIFY(!r.Ok);
    // Every failure must be reported as a failure rather than a cancel, give no path and leave the
    // store empty, with no .tmp either.
    QVERIFY(!r.Cancelled);
    QVERIFY2(r.Error.contains(expected), qPrintable(r.Error));
    QVERIFY(r.Path.isEmpty());
    QCOMPARE(storeFiles(), QStringList());
}

void TestBackup::cancelLeavesNothing()
{
    TBackupJob j = job();
    const QString pidFile = m_dir->filePath(QStringLiteral("slow.pid"));
    // The script records its pid and prints one line. exec then replaces the shell with sleep
    // under the same pid, so the recorded pid is the process that must end.
    j.DumpProgram = script(QStringLiteral("slow"),
                           QStringLiteral("echo $$ > '%1'\necho 'CREATE TABLE t (a INT);'\nexec sleep 300").arg(pidFile));
    std::atomic_bool cancel{false};
    // The first progress report sets the flag, so the cancel arrives while sleep keeps the dump
    // running.
    const TBackupResult r = RunBackup(j, [&](const TBackupProgress &) { cancel = true; }, cancel);
    QVERIFY(!r.Ok);
    QVERIFY(r.Cancelled);
    QCOMPARE(storeFiles(), QStringList());
    // The dump was stopped, not left running.
    QFile f(pidFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pid = f.readAll().trimmed();
    QVERIFY(!pid.isEmpty());
    // Relies on Linux's /proc. A zombie keeps its entry, so this also requires the process to have
    // been reaped.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)));
}

void TestBackup::liveRunsTmpIsLeftAlone()
{
    // Another run's file of number 0, locked as a running backup holds it.
    const QString live = m_store + QStringLiteral("/backup0000000.tmp");
    touch(live, "half written");
    // O_CLOEXEC keeps this descriptor, and so this lock, from being inherited by the dump process
    // RunBackup starts.
    const int fd = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // Closes the descriptor, releasing the lock, on every way out of the test, including an early
    // QVERIFY return.
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close{fd};
    // LOCK_NB fails instead of waiting. Holding the exclusive flock marks the file as in use, so
    // the run is expected to skip number 0 and leave this file unchanged.
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);

    TBackupJob j = job();
    j.DumpProgram = script(QStringLiteral("standin"), QStringLiteral("echo 'CREATE TABLE t (a INT);'\n"
                                                                      "echo '-- Dump completed on 2024-01-01  8:00:00'"));
    const TBackupResult r = RunBackup(j, {}, noCancel);
    QVERIFY2(r.Ok, qPrintable(r.Error));
    QCOMPARE(QFileInfo(r.Path).fileName(), QStringLiteral("backup0000001.bkp"));
    QCOMPARE(storeFiles(), (QStringList{"backup0000000.tmp", "backup0000001.bkp"}));
    QFile f(live);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("half written"));
}

void TestBackup::backupWrittenMeanwhileIsKept()
{
    // Another program writes number 0 while this run dumps into it.
    TBackupJob j = job();
    // The script itself writes backup0000000.bkp while the run is using number 0. The run is
    // expected to end on number 1 and keep that file's content.
    j.DumpProgram = script(QStringLiteral("standin"), QStringLiteral("printf other > '%1/backup0000000.bkp'\n"
                                                                      "echo 'CREATE TABLE t (a INT);'\n"
                                                                      "echo '-- Dump completed on 2024-01-01  8:00:00'")
                                                          .arg(m_store));
    const TBackupResult r = RunBackup(j, {}, noCancel);
    QVERIFY2(r.Ok, qPrintable(r.Error));
    QCOMPARE(QFileInfo(r.Path).fileName(), QStringLiteral("backup0000001.bkp"));
    QCOMPARE(storeFiles(), (QStringList{"backup0000000.bkp", "backup0000001.bkp"}));
    QFile f(m_store + QStringLiteral("/backup0000000.bkp"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("other"));
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
