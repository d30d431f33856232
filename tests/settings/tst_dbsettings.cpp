/*
 * Unit tests for the database settings layer. They parse the [DB] section into TDBSettings, read
 * plain or encrypted settings files, and copy settings onto a TZConnection. They also round-trip
 * the last user ID file, read typed INI values and resolve the data folder. Each test gets a fresh
 * temporary folder from init(), and cleanup() deletes it. Both slots clear the environment
 * variables the code under test reads, so no case sees another case's password or data folder.
 */
#include "db/omxcDirQuery.h"
#include "settings/DBSettings.h"
#include "settings/DataDir.h"
#include "settings/IniFile.h"
#include "settings/ZCrypt.h"
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

// Registers TDBSettings as a metatype so that parse_data() can store whole expected settings in a
// QTest data column.
Q_DECLARE_METATYPE(TDBSettings)

namespace {

// Succeeds only if the file opens and every byte is written, so a short write fails the QVERIFY
// that wraps it.
bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Returns an empty array for a missing or unreadable file, so comparisons against expected content
// fail instead of crashing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a TDBSettings from positional values. The argument order must match the field assignments
// below, which the make(...) expectations in the data rows depend on.
TDBSettings make(const QString &host, const QString &database, const QString &user, const QString &password,
                 const QString &port, bool compressed, int idBase, bool onlyCurrent)
{
    TDBSettings s;
    s.Host = host;
    s.Database = database;
    s.User = user;
    s.Password = password;
    s.Port = port;
    s.Compressed = compressed;
    s.IDBase = idBase;
    s.IsOnlyCurrent = onlyCurrent;
    return s;
}

// Compares field by field rather than the whole struct, so a failure names the field that differs.
void compareSettings(const TDBSettings &actual, const TDBSettings &expected)
{
    QCOMPARE(actual.Host, expected.Host);
    QCOMPARE(actual.Database, expected.Database);
    QCOMPARE(actual.User, expected.User);
    QCOMPARE(actual.Password, expected.Password);
    QCOMPARE(actual.Port, expected.Port);
    QCOMPARE(actual.Compressed, expected.Compressed);
    QCOMPARE(actual.IDBase, expected.IDBase);
    QCOMPARE(actual.IsOnlyCurrent, expected.IsOnlyCurrent);
}

// Expected result when nothing usable is read. The host is localhost, the port is "3306", and
// IDBase is 1000000, which is what DBIndex=1 would give at 1000000 per index step.
const TDBSettings Defaults = make("localhost", "", "", "", "3306", false, 1000000, false);

// Records every file created, written or moved in a folder.
class FolderActivity {
public:
    // Opens a non-blocking inotify descriptor and watches the folder itself for creates, writes,
    // renames into it and closes after writing. On other platforms m_fd stays -1, so available()
    // is false and a test that needs it fails its QVERIFY.
    explicit FolderActivity(const QString &dir)
    {
#ifdef Q_OS_LINUX
        m_fd = inotify_init1(IN_NONBLOCK);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(dir).constData(),
                              IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE);
#endif
    }
    // Closing the descriptor also removes its watch.
    ~FolderActivity()
    {
#ifdef Q_OS_LINUX
        if (m_fd >= 0)
            close(m_fd);
#endif
    }
    bool available() const { return m_fd >= 0; }
    // Names touched so far; the kernel queues events as they happen, so nothing
    // done before this call can be missing.
    QStringList touched() const
    {
        // Reads until read() returns 0 or -1. Because the descriptor is non-blocking, -1 with
        // nothing queued ends the loop instead of waiting.
        QStringList names;
#ifdef Q_OS_LINUX
        // The buffer is aligned for inotify_event because records are read in place through
        // reinterpret_cast.
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while ((n = read(m_fd, buf, sizeof buf)) > 0) {
            // Each record is variable length: the fixed header plus len bytes of padded name. A
            // record with len 0 concerns the watched folder itself and is recorded as an empty
            // name.
            for (char *p = buf; p < buf + n;) {
                auto *e = reinterpret_cast<inotify_event *>(p);
                names << QString::fromLocal8Bit(e->len ? e->name : "");
                p += sizeof(inotify_event) + e->len;
            }
        }
#endif
        return names;
    }

private:
    int m_fd = -1;
};

} // namespace

class TestDBSettings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parse_data();
    void parse();
    void textsCutTo255();
    void readsFiles_data();
    void readsFiles();
    void plainTextNeverOnDisk();
    void containerPasswordFromEnvironment();

    void apply_data();
    void apply();

    void lastUserID();
    void lastUserIDKeepsTheRestOfTheFile();

    void iniValues_data();
    void iniValues();

    void dataDir();

private:
    // Resolves a name inside the current test's temporary folder. It is valid only between init()
    // and cleanup().
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDBSettings::init()
{
    // A new temporary folder per test function and data row keeps files such as veskdb.ini from
    // leaking between cases.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The container password is read from this variable. Clearing it makes every case start with
    // the built-in default password.
    qunsetenv("MARIVEL4_CONTAINER_PASSWORD");
}

void TestDBSettings::cleanup()
{
    qunsetenv("MARIVEL4_CONTAINER_PASSWORD");
    qunsetenv("MARIVEL4_DATA_DIR");
    // Resetting the pointer destroys the QTemporaryDir, which removes the folder and everything
    // the test left in it.
    m_dir.reset();
}

void TestDBSettings::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<TDBSettings>("expected");

    // An empty text gives Defaults even though parse() starts from "stale" values, so parsing
    // resets every field rather than keeping old ones.
    QTest::newRow("empty") << QByteArray() << Defaults;
    QTest::newRow("only Host") << QByteArray("[DB]\r\nHost=db1\r\n")
                               << make("db1", "", "", "", "3306", false, 1000000, false);
    // DBIndex=2 becomes IDBase 2000000, and Compressed=1 and IsOnlyCurrent=1 become true.
    QTest::newRow("every key") << QByteArray("[DB]\r\nHost=h\r\nDatabase=vesk\r\nUser=u\r\nPassword=p\r\n"
                                             "Port=3307\r\nCompressed=1\r\nDBIndex=2\r\nIsOnlyCurrent=1\r\n")
                               << make("h", "vesk", "u", "p", "3307", true, 2000000, true);
    // Section and key names match case-insensitively, blanks around names and values are trimmed,
    // lines starting with ';' are skipped, and bare LF line ends work.
    QTest::newRow("case, blanks, comments, LF") << QByteArray("; settings\n[ db ]\n  HOST = db2 \n;Host=no\nuser=x\n")
                                                << make("db2", "", "x", "", "3306", false, 1000000, false);
    QTest::newRow("other section ignored") << QByteArray("[Other]\nHost=no\nDBIndex=9\n") << Defaults;
    // When a key repeats, the first occurrence wins: Host stays "a".
    QTest::newRow("first of repeated keys") << QByteArray("[DB]\nHost=a\nHost=b\n")
                                            << make("a", "", "", "", "3306", false, 1000000, false);
    // A key with an empty value overrides the default with an empty string, so Port becomes ""
    // rather than "3306".
    QTest::newRow("empty value") << QByteArray("[DB]\nHost=\nPort=\n")
                                 << make("", "", "", "", "", false, 1000000, false);
    // Surrounding double quotes are removed from a value. Only the first '=' splits key from
    // value, so User keeps "x=y".
    QTest::newRow("quotes and '=' in values") << QByteArray("[DB]\nPassword=\"a b\"\nUser=x=y\n")
                                              << make("localhost", "", "x=y", "a b", "3306", false, 1000000, false);
    QTest::newRow("DBIndex 3") << QByteArray("[DB]\nDBIndex=3\n") << make("localhost", "", "", "", "3306", false, 3000000, false);
    QTest::newRow("DBIndex 0") << QByteArray("[DB]\nDBIndex=0\n") << make("localhost", "", "", "", "3306", false, 0, false);
    // 2146 × 1000000 = 2146000000 still fits below the signed 32-bit limit 2147483647. 2147 would
    // give 2147000000, which does not fit, so the next row falls back to the default IDBase.
    QTest::newRow("DBIndex 2146") << QByteArray("[DB]\nDBIndex=2146\n")
                                  << make("localhost", "", "", "", "3306", false, 2146000000, false);
    QTest::newRow("DBIndex beyond 32 bits") << QByteArray("[DB]\nDBIndex=2147\n") << Defaults;
    QTest::newRow("DBIndex negative") << QByteArray("[DB]\nDBIndex=-1\n") << Defaults;
    QTest::newRow("DBIndex not a number") << QByteArray("[DB]\nDBIndex=two\n") << Defaults;
    // Booleans accept the words True and false case-insensitively, but not "yes".
    QTest::newRow("Booleans as words") << QByteArray("[DB]\nCompressed=True\nIsOnlyCurrent=false\n")
                                       << make("localhost", "", "", "", "3306", true, 1000000, false);
    QTest::newRow("Boolean not a number") << QByteArray("[DB]\nCompressed=yes\n") << Defaults;
    // Without a UTF-8 byte order mark the bytes are decoded as Windows-1250, where 0xE8 and 0x9E
    // are the two expected letters.
    QTest::newRow("Windows-1250 text") << QByteArray("[DB]\r\nUser=\xE8\x9E\r\n")
                                       << make("localhost", "", QStringLiteral("čž"), "", "3306", false, 1000000, false);
    // A UTF-8 byte order mark switches decoding to UTF-8, so the two-byte sequence becomes one
    // letter.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF[DB]\nUser=\xC4\x8D\n")
                                    << make("localhost", "", QStringLiteral("č"), "", "3306", false, 1000000, false);
}

void TestDBSettings::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(TDBSettings, expected);
    // Every field is set to a value that no row expects, so a field that ParseDBSettings leaves
    // untouched shows up as a mismatch.
    TDBSettings s = make("stale", "stale", "stale", "stale", "1", true, 5, true);
    ParseDBSettings(text, s);
    compareSettings(s, expected);

    // The same text is also read from a file, to check that the file path reaches the same parser
    // and gives identical results.
    QVERIFY(writeAll(path("veskdb.ini"), text));
    TDBSettings fromFile;
    ReadDBSettings(path("veskdb.ini"), m_dir->path(), fromFile);
    compareSettings(fromFile, expected);
}

void TestDBSettings::textsCutTo255()
{
    // Each 300-character value must come back cut to its first 255 characters.
    const QByteArray longText(300, 'h');
    QVERIFY(writeAll(path("veskdb.ini"), "[DB]\nHost=" + longText + "\nPassword=" + longText + "\nPort="
                                             + longText + "\n"));
    TDBSettings s;
    ReadDBSettings(path("veskdb.ini"), m_dir->path(), s);
    QCOMPARE(s.Host, QString(255, 'h'));
    QCOMPARE(s.Password, QString(255, 'h'));
    QCOMPARE(s.Port, QString(255, 'h'));
    // A port of 255 letters is not a number, so DBSettingsPort falls back to 3306.
    QCOMPARE(DBSettingsPort(s.Port), 3306);
}

void TestDBSettings::readsFiles_data()
{
    // "none" is a marker that tells readsFiles() to create no file at all.
    QTest::addColumn<QByteArray>("content");   // file content; "none" for no file
    QTest::addColumn<QString>("host");
    const QByteArray ini("[DB]\r\nHost=secret-host\r\nPassword=dbpass\r\n");
    QByteArray box;
    // Encrypted with ContainerPassword(), which is the default password here because init()
    // cleared the environment variable.
    EncryptBytes(ini, ContainerPassword(), box);
    QByteArray otherBox;
    EncryptBytes(ini, "another password", otherBox);
    QByteArray emptyBox;
    EncryptBytes(QByteArray(), ContainerPassword(), emptyBox);

    QTest::newRow("no file") << QByteArray("none") << "localhost";
    QTest::newRow("plain") << ini << "secret-host";
    QTest::newRow("container") << box << "secret-host";
    // The rows that cannot be decrypted expect Host to fall back to localhost.
    QTest::newRow("container of another password") << otherBox << "localhost";
    QTest::newRow("container of empty text") << emptyBox << "localhost";
    // 261 bytes keep the 3-byte header and the 256 random bytes but only 2 of the 4 checksum
    // bytes, so the container is unreadable.
    QTest::newRow("truncated container") << box.left(261) << "localhost";
    // Only the exact three-byte header marks a container. A file starting with "ZC2" is parsed as
    // plain text, and its first line is ignored because it is neither a section nor a key.
    QTest::newRow("Z, C, 2 is plain text") << QByteArray("ZC2\r\n[DB]\r\nHost=zc2-host\r\n") << "zc2-host";
}

void TestDBSettings::readsFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, host);
    if (content != "none")
        QVERIFY(writeAll(path("veskdb.ini"), content));
    TDBSettings s;
    ReadDBSettings(path("veskdb.ini"), m_dir->path(), s);
    QCOMPARE(s.Host, host);
    // Only the rows whose file could be read carry the password.
    QCOMPARE(s.Password, host == "secret-host" ? QString("dbpass") : QString());
    // Reading must leave nothing behind, such as a decrypted temporary copy. The folder holds
    // veskdb.ini only if the test wrote it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             content == "none" ? QStringList() : QStringList{"veskdb.ini"});
}

void TestDBSettings::plainTextNeverOnDisk()
{
    QByteArray box;
    // EncryptBytes reports success as the status text "Crypted!" rather than as a bool.
    QCOMPARE(EncryptBytes("[DB]\r\nHost=h\r\nPassword=dbpass\r\n", ContainerPassword(), box), QString("Crypted!"));
    QVERIFY(writeAll(path("veskdb.ini"), box));

    // The watcher starts after the container is written, so it sees only what ReadDBSettings does
    // to the folder.
    FolderActivity activity(m_dir->path());
    QVERIFY(activity.available());
    TDBSettings s;
    ReadDBSettings(path("veskdb.ini"), m_dir->path(), s);
    QCOMPARE(s.Password, QString("dbpass"));
    // No create, write or rename events at all, so decryption happens in memory and no plain-text
    // copy ever reaches the disk.
    QCOMPARE(activity.touched(), QStringList());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"veskdb.ini"});
    // The container file itself must not be rewritten.
    QCOMPARE(readAll(path("veskdb.ini")), box);
}

void TestDBSettings::containerPasswordFromEnvironment()
{
    QByteArray box;
    EncryptBytes("[DB]\nHost=site-b\n", "site-b-password", box);
    QVERIFY(writeAll(path("veskdb.ini"), box));
    TDBSettings s;
    ReadDBSettings(path("veskdb.ini"), m_dir->path(), s);
    // Without the variable, the default password fails on this container and the defaults remain.
    QCOMPARE(s.Host, QString("localhost"));
    // Setting the variable before the second read shows that the password is looked up on each
    // read, not cached.
    qputenv("MARIVEL4_CONTAINER_PASSWORD", "site-b-password");
    ReadDBSettings(path("veskdb.ini"), m_dir->path(), s);
    QCOMPARE(s.Host, QString("site-b"));
}

void TestDBSettings::apply_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<int>("expectedPort");
    QTest::newRow("3307, compressed") << "3307" << true << 3307;
    QTest::newRow("default") << "3306" << false << 3306;
    QTest::newRow("not a number") << "mysql" << false << 3306;
    // An empty port falls back to 3306, while the Compressed flag is still applied.
    QTest::newRow("empty") << "" << true << 3306;
    // Blanks around the number are trimmed. Trailing text, zero, negative values and values above
    // 65535 all give 3306.
    QTest::newRow("blanks around") << " 3310 " << false << 3310;
    QTest::newRow("trailing text") << "3310x" << false << 3306;
    QTest::newRow("beyond 65535") << "70000" << false << 3306;
    QTest::newRow("zero") << "0" << false << 3306;
    QTest::newRow("negative") << "-1" << false << 3306;
}

void TestDBSettings::apply()
{
    QFETCH(QString, port);
    QFETCH(bool, compressed);
    QFETCH(int, expectedPort);
    TZConnection c;
    // Stale values show that ApplyDBSettings replaces Properties as a whole: "stale=1" must
    // disappear, and "compress=1" stays only when compressed is true.
    c.Properties = QStringList{"stale=1", "compress=1"};
    c.Port = 1;
    ApplyDBSettings(make("db.host", "vesk", "admin", "pw", port, compressed, 1000000, false), c);
    QCOMPARE(c.HostName, QString("db.host"));
    QCOMPARE(c.Database, QString("vesk"));
    QCOMPARE(c.User, QString("admin"));
    QCOMPARE(c.Password, QString("pw"));
    QCOMPARE(c.Port, expectedPort);
    QCOMPARE(c.Properties, compressed ? QStringList{"compress=1"} : QStringList());
    // The protocol is set on every call, whatever the settings say.
    QCOMPARE(c.Protocol, QString("mysql-4.1"));
    // Applying settings only configures the connection and does not open it.
    QVERIFY(!c.Connected());
}

void TestDBSettings::lastUserID()
{
    const QString dir = m_dir->path();
    // A missing veskuser.ini reads as 0.
    QCOMPARE(ReadLastUserID(dir), 0);
    QVERIFY(WriteLastUserID(dir, 1000042));
    // A new file is written with CRLF line ends and a [DB] section.
    QCOMPARE(readAll(path("veskuser.ini")), QByteArray("[DB]\r\nLastUserID=1000042\r\n"));
    QCOMPARE(ReadLastUserID(dir), 1000042);
    // Writing again replaces the value instead of adding a second key.
    QVERIFY(WriteLastUserID(dir, 7));
    QCOMPARE(ReadLastUserID(dir), 7);
    QCOMPARE(readAll(path("veskuser.ini")), QByteArray("[DB]\r\nLastUserID=7\r\n"));

    QVERIFY(writeAll(path("veskuser.ini"), "[DB]\nLastUserID=abc\n"));
    // A value that is not a number reads as 0.
    QCOMPARE(ReadLastUserID(dir), 0);
    // Writing into a folder that does not exist fails with false; no folder is created.
    QVERIFY(!WriteLastUserID(path("no/such/folder"), 5));
}

void TestDBSettings::lastUserIDKeepsTheRestOfTheFile()
{
    // The section and key are lower case here and the file uses LF, so ReadLastUserID matches
    // names case-insensitively.
    QVERIFY(writeAll(path("veskuser.ini"), "; machine\n[Other]\nA=1\n\n[db]\nlastuserid=3\nB=2\n\n[Last]\nC=3\n"));
    QCOMPARE(ReadLastUserID(m_dir->path()), 3);
    QVERIFY(WriteLastUserID(m_dir->path(), 9));
    // Only the value changes. Comments, other sections, the blank lines, the original key casing
    // and the LF line ends stay byte for byte.
    QCOMPARE(readAll(path("veskuser.ini")), QByteArray("; machine\n[Other]\nA=1\n\n[db]\nlastuserid=9\nB=2\n\n[Last]\nC=3\n"));

    // The [DB] section exists here but has no LastUserID key.
    QVERIFY(writeAll(path("veskuser.ini"), "[Other]\r\nA=1\r\n\r\n[DB]\r\nB=2\r\n\r\n[Last]\r\nC=3\r\n"));
    QVERIFY(WriteLastUserID(m_dir->path(), 4));
    // The missing key is appended after the section's last key and before its trailing blank line,
    // using the file's CRLF line ends.
    QCOMPARE(readAll(path("veskuser.ini")),
             QByteArray("[Other]\r\nA=1\r\n\r\n[DB]\r\nB=2\r\nLastUserID=4\r\n\r\n[Last]\r\nC=3\r\n"));
    QCOMPARE(ReadLastUserID(m_dir->path()), 4);
}

void TestDBSettings::iniValues_data()
{
    QTest::addColumn<QString>("value");
    // The default -7 appears in a row only when the value is rejected as an integer.
    QTest::addColumn<int>("integer");   // ReadInteger with default -7
    // ReadBool with default true returns 0 only for values read as false; "12abc" and the empty
    // value keep the default 1.
    QTest::addColumn<int>("boolean");   // ReadBool with default true, as 0/1
    QTest::newRow("decimal") << "42" << 42 << 1;
    QTest::newRow("zero") << "0" << 0 << 0;
    QTest::newRow("negative") << "-15" << -15 << 1;
    // Hexadecimal is accepted with either a '$' or a "0x" prefix: $1F is 31 and 0x10 is 16.
    QTest::newRow("hex $") << "$1F" << 31 << 1;
    QTest::newRow("hex 0x") << "0x10" << 16 << 1;
    QTest::newRow("largest") << "2147483647" << 2147483647 << 1;
    // One above the signed 32-bit maximum is rejected, so the default is returned.
    QTest::newRow("too large") << "2147483648" << -7 << 1;
    QTest::newRow("words") << "FALSE" << -7 << 0;
    QTest::newRow("empty") << "" << -7 << 1;
    QTest::newRow("text") << "12abc" << -7 << 1;
}

void TestDBSettings::iniValues()
{
    QFETCH(QString, value);
    QFETCH(int, integer);
    QFETCH(int, boolean);
    // The value sits under key "K" in section "S". The lookups below vary the case of both names
    // to show that matching ignores case.
    const TIniFile ini = TIniFile::FromBytes("[S]\nK=" + value.toUtf8() + "\n");
    QCOMPARE(ini.ReadInteger("S", "k", -7), integer);
    QCOMPARE(int(ini.ReadBool("s", "K", true)), boolean);
    // ReadString returns the raw text for every row, including values the typed readers rejected.
    QCOMPARE(ini.ReadString("S", "K", "def"), value);
    QCOMPARE(ini.ReadString("S", "missing", "def"), QString("def"));
}

void TestDBSettings::dataDir()
{
    // The variable names a folder two levels inside the temporary folder that does not exist yet.
    qputenv("MARIVEL4_DATA_DIR", QFile::encodeName(path("a/b/Marivel4")));
    QCOMPARE(DataDirPath(), path("a/b/Marivel4"));
    QString dir;
    // EnsureDataDir creates the whole missing chain and writes the resolved path back into its
    // argument.
    QVERIFY(EnsureDataDir(dir));
    QCOMPARE(dir, path("a/b/Marivel4"));
    QVERIFY(QFileInfo(dir).isDir());
    QVERIFY(EnsureDataDir(dir));   // already there

    // A regular file named "blocked" makes both a path beneath it and the file's own path fail.
    QVERIFY(writeAll(path("blocked"), "x"));
    QString blocked = path("blocked/Marivel4");
    QVERIFY(!EnsureDataDir(blocked));
    QString aFile = path("blocked");
    QVERIFY(!EnsureDataDir(aFile));

    qunsetenv("MARIVEL4_DATA_DIR");
    // Without the variable, the folder is a fixed subfolder of the platform's generic data
    // location.
    QCOMPARE(DataDirPath(),
             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Marivel4");
}

QTEST_GUILESS_MAIN(TestDBSettings)
#include "tst_dbsettings.moc"
