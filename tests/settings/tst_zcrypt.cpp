/*
 * Tests for the container format used to encrypt settings files and for the zcrypt command-line
 * tool built on it. A container is the 3-byte "ZC1" header, then 256 random bytes R, then, when
 * the data is not empty, the 4-byte little-endian sum of the first 1024 plain bytes, then one
 * encoded byte per plain byte. referenceContainer() builds that layout without the module, so the
 * file and byte APIs are checked against an independent encoder as well as against each other.
 * Each test gets a fresh temporary folder and starts with the container-password variable cleared.
 * The tool tests run the built executable and inspect its exit code, output streams and the files
 * it leaves.
 */
#include "settings/DBSettings.h"
#include "settings/Win1250.h"
#include "settings/ZCrypt.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <sys/stat.h>

// Containers built here byte by byte from the layout, independently of the module.
namespace {

// R[i] = i makes each key byte equal the code of the password character it comes from, which gives
// hand-checkable known answers.
QByteArray identityRandom()
{
    QByteArray r(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        r[i] = char(i);
    return r;
}

// 167 is odd, so i × 167 + 13 modulo 256 gives each of the 256 byte values exactly once, in a
// shuffled order.
QByteArray scrambledRandom()
{
    QByteArray r(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        r[i] = char((i * 167 + 13) & 0xFF);
    return r;
}

// Encodes plain byte p as follows. Take the key byte K = R[password[(p mod 1024) mod length]], so
// the same 1024-byte key stream serves every block. XOR the plain byte with K, then rotate the
// result left by one bit. Empty data yields only the 259-byte header and R, with no sum field.
QByteArray referenceContainer(const QByteArray &plain, const QByteArray &password, const QByteArray &random)
{
    QByteArray c = QByteArray("ZC1") + random;
    if (plain.isEmpty())
        return c;
    // The sum covers at most the first 1024 plain bytes, and its 32-bit addition wraps. Later
    // bytes are not covered.
    quint32 sum = 0;
    for (int i = 0; i < qMin<int>(1024, int(plain.size())); ++i)
        sum += uchar(plain[i]);
    for (int i = 0; i < 4; ++i)
        c.append(char((sum >> (8 * i)) & 0xFF));
    for (int p = 0; p < plain.size(); ++p) {
        const uchar k = uchar(random[uchar(password[(p % 1024) % password.size()])]);
        const uchar x = uchar(plain[p]) ^ k;
        c.append(char(uchar((x << 1) | (x >> 7))));
    }
    return c;
}

// Byte i is ((31i + 7) mod 251) + 1, which lies between 1 and 251, so the data never contains a
// zero byte.
QByteArray pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + 7) % 251 + 1);   // never 0
    return b;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

class TestZCrypt : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void readsContainersOfTheLayout_data();
    void readsContainersOfTheLayout();
    void knownAnswer();
    void wrongPasswordWritesNothing();
    void foreignHeader();
    void truncatedContainer_data();
    void truncatedContainer();
    void missingFileAndEmptyPassword();
    void unwritableDestination();
    void sameSourceAndDestination();
    void keyStream();
    void byteTransforms();
    void blockSum();
    void containerPassword();

    void tool_data();
    void tool();
    void decryptedFileIsPrivate_data();
    void decryptedFileIsPrivate();
    void toolWritesSettingsTheConsoleReads();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString toolPath() const;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestZCrypt::init()
{
    // A fresh folder per case keeps the box, plain and out files of one case from affecting the
    // next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qunsetenv("MARIVEL4_CONTAINER_PASSWORD");
}

void TestZCrypt::cleanup()
{
    qunsetenv("MARIVEL4_CONTAINER_PASSWORD");
    m_dir.reset();
}

void TestZCrypt::roundTrip_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("containerSize");
    // Container size is 259 for empty data, else 263 plus the data size. For example, 1 byte gives
    // 3 + 256 + 4 + 1 = 264, and 2500 bytes give 2763.
    QTest::newRow("empty") << 0 << 259;
    QTest::newRow("1 byte") << 1 << 264;
    QTest::newRow("1023 bytes") << 1023 << 1286;
    QTest::newRow("one full block") << 1024 << 1287;
    QTest::newRow("1025 bytes") << 1025 << 1288;
    QTest::newRow("2500 bytes") << 2500 << 2763;
}

void TestZCrypt::roundTrip()
{
    QFETCH(int, size);
    QFETCH(int, containerSize);
    QByteArray plain(size, Qt::Uninitialized);
    // Random data each run exercises byte values that the fixed pattern() never produces, such as
    // zero.
    for (int i = 0; i < size; ++i)
        plain[i] = char(QRandomGenerator::global()->bounded(256));
    QVERIFY(writeAll(path("plain"), plain));

    QCOMPARE(CryptFile(path("plain"), path("box"), "s3cret"), QString("Crypted!"));
    const QByteArray box = readAll(path("box"));
    QCOMPARE(box.size(), containerSize);
    QVERIFY(box.startsWith("ZC1"));
    QVERIFY(IsCryptedFile(path("box")));
    if (size > 0) {
        quint32 sum = 0;
        for (int i = 0; i < qMin(size, 1024); ++i)
            sum += uchar(plain[i]);
        // The checksum starts right after the header and R, at offset 3 + 256 = 259.
        QCOMPARE(qFromLittleEndian<quint32>(box.constData() + 259), sum);
    }
    // Same key stream for every block: each block deciphers on its own.
    const QByteArray key = MakeKeyStream("s3cret", box.mid(3, 256));
    // Payload starts at offset 263. Each 1024-byte slice decodes with the same key stream and no
    // state carried over from earlier blocks.
    for (int p = 0; p < size; p += 1024)
        QCOMPARE(DecodeBlock(box.mid(263 + p, 1024), key), plain.mid(p, 1024));

    // The file API and the byte API must produce identical container sizes and the same plain
    // text.
    QCOMPARE(DecryptFile(path("box"), path("back"), "s3cret"), QString("Decrypted!"));
    QVERIFY(QFileInfo::exists(path("back")));
    QCOMPARE(readAll(path("back")), plain);

    QByteArray container, back;
    QCOMPARE(EncryptBytes(plain, "s3cret", container), QString("Crypted!"));
    QCOMPARE(container.size(), containerSize);
    QCOMPARE(DecryptBytes(container, "s3cret", back), QString("Decrypted!"));
    QCOMPARE(back, plain);
    // A fresh R every time.
    QByteArray again;
    EncryptBytes(plain, "s3cret", again);
    // Two encryptions of the same data draw different R, so their containers differ even under one
    // password.
    QVERIFY(again.mid(3, 256) != container.mid(3, 256));
}

void TestZCrypt::readsContainersOfTheLayout_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("2500 bytes, 3-character password") << 2500 << QByteArray("abc");
    QTest::newRow("1024 bytes, 36-character password") << 1024 << QByteArray("Tq2mWx9bLpRz4nVc8yHd6kJs3fGa7eUo5iXw");
    // Control bytes and 0xFF in the password exercise the full range of byte codes used as indexes
    // into R.
    QTest::newRow("5000 bytes, 7-character password") << 5000 << QByteArray("x\x01y\xFFzq7");
    QTest::newRow("empty") << 0 << QByteArray("abc");
}

void TestZCrypt::readsContainersOfTheLayout()
{
    QFETCH(int, size);
    QFETCH(QByteArray, password);
    const QByteArray plain = pattern(size);
    const QByteArray box = referenceContainer(plain, password, scrambledRandom());
    // The password is given to the module as text. The module must turn it back into the same
    // Windows-1250 byte codes that referenceContainer indexed with.
    const QString pw = FromWin1250(password);
    QVERIFY(writeAll(path("box"), box));
    QCOMPARE(DecryptFile(path("box"), path("back"), pw), QString("Decrypted!"));
    QCOMPARE(readAll(path("back")), plain);
    QByteArray back;
    QCOMPARE(DecryptBytes(box, pw, back), QString("Decrypted!"));
    QCOMPARE(back, plain);

    // What we write deciphers with the layout's own arithmetic.
    QByteArray ours;
    QCOMPARE(EncryptBytes(plain, pw, ours), QString("Crypted!"));
    // Rebuilding the reference with the R that EncryptBytes chose must reproduce its output
    // exactly, byte for byte.
    QCOMPARE(ours, referenceContainer(plain, password, ours.mid(3, 256)));
}

void TestZCrypt::knownAnswer()
{
    // R[i] = i, so K repeats the password's own codes: 'A' ^ 'a' = 0x20, rotated 0x40.
    QByteArray box = QByteArray("ZC1") + identityRandom() + QByteArray("\x41\x00\x00\x00\x40", 5);
    // The sum field 0x41 equals the single plain byte 'A'. Only the first password character 'a'
    // is used because the data is one byte long.
    QByteArray plain;
    QCOMPARE(DecryptBytes(box, "ab", plain), QString("Decrypted!"));
    QCOMPARE(plain, QByteArray("A"));

    // Password characters count by their Windows-1250 codes: "č" is 0xE8.
    const QByteArray key = MakeKeyStream(PasswordBytes(QStringLiteral("č")), identityRandom());
    // With R[i] = i, key byte 0 is the password's first code itself.
    QCOMPARE(uchar(key[0]), uchar(0xE8));
}

// A wrong password is detected by the checksum before anything is written.
void TestZCrypt::wrongPasswordWritesNothing()
{
    const QByteArray plain = pattern(1500);
    QVERIFY(writeAll(path("box"), referenceContainer(plain, "secret", scrambledRandom())));
    QVERIFY(writeAll(path("existing"), "keep me"));

    // Neither a new destination is created nor an existing one overwritten.
    QCOMPARE(DecryptFile(path("box"), path("new"), "other"), QString("Bad password."));
    QVERIFY(!QFileInfo::exists(path("new")));
    QCOMPARE(DecryptFile(path("box"), path("existing"), "other"), QString("Bad password."));
    QCOMPARE(readAll(path("existing")), QByteArray("keep me"));

    // The output array is cleared on failure instead of keeping its previous contents.
    QByteArray out = "stale";
    QCOMPARE(DecryptBytes(readAll(path("box")), "other", out), QString("Bad password."));
    QVERIFY(out.isEmpty());
}

void TestZCrypt::foreignHeader()
{
    QByteArray box = referenceContainer(pattern(100), "secret", scrambledRandom());
    // Changing the third header byte from '1' to '2' turns a valid container into a foreign file.
    box[2] = '2';
    QVERIFY(writeAll(path("zc2"), box));
    QVERIFY(!IsCryptedFile(path("zc2")));
    QCOMPARE(DecryptFile(path("zc2"), path("out"), "secret"), QString("It's not Zeos crypted file."));
    QVERIFY(!QFileInfo::exists(path("out")));
    QByteArray out;
    QCOMPARE(DecryptBytes(box, "secret", out), QString("It's not Zeos crypted file."));

    QVERIFY(!IsCryptedFile(path("missing")));
    QVERIFY(writeAll(path("zc"), "ZC"));
    QVERIFY(!IsCryptedFile(path("zc")));
    // The check looks only at the first three bytes, so a file holding nothing but the header
    // counts as encrypted.
    QVERIFY(writeAll(path("zc1"), "ZC1"));
    QVERIFY(IsCryptedFile(path("zc1")));
}

void TestZCrypt::truncatedContainer_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("outcome");
    // From a container of 50 plain bytes (313 bytes in all).
    for (int n = 0; n <= 263; ++n) {
        // Below 259 bytes the header or R is incomplete. Between 260 and 262 bytes the sum field
        // is partial. Both cases read as not a container.
        QString outcome = "It's not Zeos crypted file.";
        if (n == 259)
            outcome = "Decrypted!";      // exactly a container of empty data
        else if (n == 263)
            outcome = "Bad password.";   // sum field without payload: sums differ
        QTest::addRow("%d bytes", n) << n << outcome;
    }
    // 290 bytes keep 27 of the 50 payload bytes and 312 drop only the last one. The sums then
    // disagree, which is reported as a wrong password.
    QTest::newRow("first block cut") << 290 << QString("Bad password.");
    QTest::newRow("last byte cut") << 312 << QString("Bad password.");
}

void TestZCrypt::truncatedContainer()
{
    QFETCH(int, length);
    QFETCH(QString, outcome);
    const QByteArray plain = pattern(50);
    const QByteArray cut = referenceContainer(plain, "secret", scrambledRandom()).left(length);
    QVERIFY(writeAll(path("cut"), cut));

    QCOMPARE(DecryptFile(path("cut"), path("out"), "secret"), outcome);
    QByteArray out;
    QCOMPARE(DecryptBytes(cut, "secret", out), outcome);
    // Even the successful 259-byte case leaves the output empty, because the data itself is empty.
    QVERIFY(out.isEmpty());
    if (outcome == "Decrypted!")
        QCOMPARE(readAll(path("out")), QByteArray());
    else
        QVERIFY(!QFileInfo::exists(path("out")));
}

void TestZCrypt::missingFileAndEmptyPassword()
{
    QVERIFY(writeAll(path("plain"), "data"));
    QVERIFY(writeAll(path("box"), referenceContainer("data", "pw", identityRandom())));

    // File existence is checked before the key, so a missing file reports that even with an empty
    // password.
    QCOMPARE(CryptFile(path("missing"), path("out"), ""), QString("File doesn't exist."));
    QCOMPARE(CryptFile(path("missing"), path("out"), "pw"), QString("File doesn't exist."));
    QCOMPARE(CryptFile(path("plain"), path("out"), ""), QString("Key not specified."));
    QCOMPARE(DecryptFile(path("missing"), path("out"), ""), QString("File doesn't exist."));
    QCOMPARE(DecryptFile(path("box"), path("out"), ""), QString("Key not specified."));
    // A folder passed as the source counts as a missing file.
    QCOMPARE(DecryptFile(m_dir->path(), path("out"), "pw"), QString("File doesn't exist."));
    QVERIFY(!QFileInfo::exists(path("out")));

    QByteArray out;
    QCOMPARE(EncryptBytes("data", "", out), QString("Key not specified."));
    QVERIFY(out.isEmpty());
    QCOMPARE(DecryptBytes(readAll(path("box")), "", out), QString("Key not specified."));
}

void TestZCrypt::unwritableDestination()
{
    QVERIFY(writeAll(path("plain"), "data"));
    QVERIFY(writeAll(path("box"), referenceContainer("data", "pw", identityRandom())));
    const QString nowhere = path("no/such/folder/out");
    // Both directions report the same status when the destination folder does not exist.
    QCOMPARE(CryptFile(path("plain"), nowhere, "pw"), QString("Can't write file."));
    QCOMPARE(DecryptFile(path("box"), nowhere, "pw"), QString("Can't write file."));
}

void TestZCrypt::sameSourceAndDestination()
{
    const QByteArray plain = pattern(3000);
    QVERIFY(writeAll(path("f"), plain));
    // Source and destination may be the same path. The whole input is handled before the file is
    // replaced, so 3000 bytes become a 3263-byte container and decrypt back in place.
    QCOMPARE(CryptFile(path("f"), path("f"), "pw"), QString("Crypted!"));
    QCOMPARE(readAll(path("f")).size(), 3263);
    QCOMPARE(DecryptFile(path("f"), path("f"), "pw"), QString("Decrypted!"));
    QCOMPARE(readAll(path("f")), plain);
}

void TestZCrypt::keyStream()
{
    QByteArray random(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        random[i] = char(QRandomGenerator::global()->bounded(256));
    // Key byte j is R at the code of password character j mod 2, alternating 'A' and 'z'.
    const QByteArray key = MakeKeyStream("Az", random);
    QCOMPARE(key.size(), 1024);
    for (int j = 0; j < 1024; ++j)
        QCOMPARE(key[j], random[j % 2 == 0 ? 'A' : 'z']);

    // Only the first 1024 characters count.
    QByteArray longPw(1030, 'q');
    QByteArray otherTail = longPw;
    // Character 1025 lies beyond the first 1024, so changing it leaves the key stream unchanged.
    // Changing character 1023 does alter it.
    otherTail[1025] = 'w';
    QCOMPARE(MakeKeyStream(longPw, random), MakeKeyStream(otherTail, random));
    otherTail[1023] = 'w';
    QVERIFY(MakeKeyStream(longPw, random) != MakeKeyStream(otherTail, random));

    // An empty password or an R shorter than 256 bytes yields an empty key stream.
    QVERIFY(MakeKeyStream("", random).isEmpty());
    QVERIFY(MakeKeyStream("Az", random.left(255)).isEmpty());
}

void TestZCrypt::byteTransforms()
{
    const QByteArray zeros(1024, '\0');
    // With a zero key, 0x80 rotates left by one into 0x01. With key 0x61, 0x41 XOR 0x61 = 0x20,
    // which rotates to 0x40.
    QCOMPARE(EncodeBlock(QByteArray("\x80", 1), zeros), QByteArray("\x01", 1));
    QCOMPARE(DecodeBlock(QByteArray("\x01", 1), zeros), QByteArray("\x80", 1));
    QCOMPARE(EncodeBlock(QByteArray("\x41", 1), QByteArray(1024, '\x61')), QByteArray("\x40", 1));

    // Every byte value under every key value.
    QByteArray block(1024, Qt::Uninitialized), key(1024, Qt::Uninitialized);
    // Byte i & 0xFF makes each value 0 to 255 appear four times per block under every constant key
    // k.
    for (int k = 0; k < 256; ++k) {
        for (int i = 0; i < 1024; ++i) {
            block[i] = char(i & 0xFF);
            key[i] = char(k);
        }
        const QByteArray enc = EncodeBlock(block, key);
        QCOMPARE(enc.size(), 1024);
        QCOMPARE(DecodeBlock(enc, key), block);
    }
}

void TestZCrypt::blockSum()
{
    const QByteArray full(1024, '\xFF');
    // 1024 × 255 = 261120, and 2 × 255 = 510. A count of zero or below sums nothing, and a count
    // beyond the data stops at its end: 1 + 2 = 3.
    QCOMPARE(BlockSum(full, 1024), quint32(261120));
    QCOMPARE(BlockSum(full, 2), quint32(510));
    QCOMPARE(BlockSum(full, 0), quint32(0));
    QCOMPARE(BlockSum(full, -5), quint32(0));
    QCOMPARE(BlockSum(QByteArray("\x01\x02", 2), 100), quint32(3));
}

void TestZCrypt::containerPassword()
{
    QCOMPARE(ContainerPassword(), QString(M4_CONTAINER_PASSWORD_DEFAULT));
    qputenv("MARIVEL4_CONTAINER_PASSWORD", "from-env");
    QCOMPARE(ContainerPassword(), QString("from-env"));
    // A variable that is set but empty is treated as unset, and the built-in default is used.
    qputenv("MARIVEL4_CONTAINER_PASSWORD", "");
    QCOMPARE(ContainerPassword(), QString(M4_CONTAINER_PASSWORD_DEFAULT));
}

QString TestZCrypt::toolPath() const
{
    // The tool is expected in the build tree at ../src next to this test's own folder.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../src/zcrypt");
}

void TestZCrypt::tool_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("password");   // MARIVEL4_CONTAINER_PASSWORD, or none
    QTest::addColumn<QByteArray>("input");   // standard input
    QTest::addColumn<int>("exitCode");
    // Exit code 0 means success, with the status on stdout. Exit code 1 means the operation
    // failed, with the message on stderr. Exit code 2 means a usage error.
    QTest::addColumn<QString>("output");     // on stdout after success, after "zcrypt: " on stderr after a failure
    QTest::addColumn<QString>("written");    // file expected to equal "plain" afterwards
    QTest::newRow("encrypt") << QStringList{"encrypt", "plain", "out"} << "" << QByteArray() << 0 << "Crypted!" << "";
    QTest::newRow("decrypt, own password") << QStringList{"decrypt", "box", "out", "--password", "pw"} << ""
                                           << QByteArray() << 0 << "Decrypted!" << "out";
    QTest::newRow("decrypt, --password=") << QStringList{"decrypt", "--password=pw", "box", "out"} << ""
                                          << QByteArray() << 0 << "Decrypted!" << "out";
    QTest::newRow("decrypt, password from environment") << QStringList{"decrypt", "box", "out"} << "pw" << QByteArray()
                                                        << 0 << "Decrypted!" << "out";
    // The password file holds "pw" followed by CRLF and a second line. Only the first line counts,
    // and its line end, including the CR, is dropped.
    QTest::newRow("decrypt, password file") << QStringList{"decrypt", "--password-file", "pwfile", "box", "out"} << ""
                                            << QByteArray() << 0 << "Decrypted!" << "out";
    QTest::newRow("decrypt, password on standard input")
        << QStringList{"decrypt", "box", "out", "--password-file", "-"} << "" << QByteArray("pw\nnot this\n") << 0
        << "Decrypted!" << "out";
    // The environment also provides "pw", but standard input "other" takes precedence. The check
    // in tool() therefore decrypts with the input text.
    QTest::newRow("encrypt, password on standard input without a line end")
        << QStringList{"encrypt", "plain", "out", "--password-file=-"} << "pw" << QByteArray("other") << 0 << "Crypted!"
        << "";
    // With no password given at all, the tool uses the built-in default, which does not open a box
    // made with "pw".
    QTest::newRow("decrypt, default password") << QStringList{"decrypt", "box", "out"} << "" << QByteArray() << 1
                                               << "Bad password." << "";
    QTest::newRow("wrong password") << QStringList{"decrypt", "box", "out", "--password", "nope"} << "" << QByteArray()
                                    << 1 << "Bad password." << "";
    QTest::newRow("plain file") << QStringList{"decrypt", "plain", "out"} << "" << QByteArray() << 1
                                << "It's not Zeos crypted file." << "";
    QTest::newRow("missing file") << QStringList{"encrypt", "missing", "out"} << "" << QByteArray() << 1
                                  << "File doesn't exist." << "";
    QTest::newRow("empty password") << QStringList{"encrypt", "plain", "out", "--password", ""} << "" << QByteArray()
                                    << 1 << "Key not specified." << "";
    // Empty standard input means an empty key, even though the environment holds a usable
    // password.
    QTest::newRow("empty standard input") << QStringList{"decrypt", "box", "out", "--password-file", "-"} << "pw"
                                          << QByteArray() << 1 << "Key not specified." << "";
    // An unreadable password file is reported with the system's error text after the file name.
    QTest::newRow("missing password file") << QStringList{"decrypt", "box", "out", "--password-file", "nofile"} << ""
                                           << QByteArray() << 1 << "nofile: No such file or directory" << "";
    QTest::newRow("no arguments") << QStringList{} << "" << QByteArray() << 2 << "" << "";
    QTest::newRow("unknown command") << QStringList{"scramble", "plain", "out"} << "" << QByteArray() << 2 << "" << "";
    QTest::newRow("missing output") << QStringList{"encrypt", "plain"} << "" << QByteArray() << 2 << "" << "";
    QTest::newRow("extra argument") << QStringList{"encrypt", "plain", "out", "more"} << "" << QByteArray() << 2 << ""
                                    << "";
    QTest::newRow("password without value") << QStringList{"encrypt", "plain", "out", "--password"} << ""
                                            << QByteArray() << 2 << "" << "";
    // Giving both --password and --password-file is rejected as a usage error.
    QTest::newRow("both password options") << QStringList{"decrypt", "box", "out", "--password", "pw",
                                                          "--password-file", "pwfile"}
                                           << "" << QByteArray() << 2 << "" << "";
    QTest::newRow("unknown option") << QStringList{"encrypt", "plain", "out", "--force"} << "" << QByteArray() << 2
                                    << "" << "";
}

void TestZCrypt::tool()
{
    QFETCH(QStringList, args);
    QFETCH(QString, password);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, written);
    const QString zcrypt = toolPath();
    // The tool tests fail with the expected path in the message instead of skipping when the tool
    // has not been built.
    QVERIFY2(QFileInfo(zcrypt).isExecutable(), qPrintable("zcrypt not built at " + zcrypt));

    const QByteArray plain = pattern(2000);
    QVERIFY(writeAll(path("plain"), plain));
    QVERIFY(writeAll(path("box"), referenceContainer(plain, "pw", scrambledRandom())));
    QVERIFY(writeAll(path("pwfile"), "pw\r\nsecond line\n"));

    QProcess p;
    p.setWorkingDirectory(m_dir->path());
    // The password variable is removed from the inherited environment and set only when the row
    // asks, so the test runner's own environment cannot change the outcome.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("MARIVEL4_CONTAINER_PASSWORD");
    if (!password.isEmpty())
        env.insert("MARIVEL4_CONTAINER_PASSWORD", password);
    p.setProcessEnvironment(env);
    p.start(zcrypt, args);
    // Input is written before the tool reads it, and closing the channel gives the tool end of
    // file. Rows with empty input therefore see empty standard input.
    p.write(input);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    if (exitCode == 2) {
        QVERIFY(out.isEmpty());
        QVERIFY(err.contains("usage: zcrypt"));
    } else if (exitCode == 1) {
        QVERIFY(out.isEmpty());
        QCOMPARE(err, "zcrypt: " + output + '\n');
    } else {
        QCOMPARE(out, output + '\n');
        QVERIFY2(err.isEmpty(), qPrintable(err));
    }
    if (!written.isEmpty())
        QCOMPARE(readAll(path(written)), plain);
    else if (output != "Crypted!")
        QVERIFY(!QFileInfo::exists(path("out")));
    if (output == "Crypted!") {
        // The test process has the variable cleared by init(), so ContainerPassword() here is the
        // default that the tool also used when no password came from input.
        const QString used = !input.isEmpty() ? QString::fromUtf8(input) : ContainerPassword();
        QByteArray back;
        QCOMPARE(DecryptBytes(readAll(path("out")), used, back), QString("Decrypted!"));
        QCOMPARE(back, plain);
    }
    // Nothing but the written file is left behind.
    QStringList expected{"box", "plain", "pwfile"};
    // Entries are listed sorted by name, so "out" goes between "box" and "plain".
    if (QFileInfo::exists(path("out")))
        expected.insert(1, "out");
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

void TestZCrypt::decryptedFileIsPrivate_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << false;
    QTest::newRow("over a file others can read") << true;
}

void TestZCrypt::decryptedFileIsPrivate()
{
    QFETCH(bool, existing);
    // A umask of 022 would create ordinary files as 0644. The Restore guard puts the old mask back
    // on every exit, including an early return from a failed QVERIFY.
    const mode_t mask = ::umask(022);
    struct Restore {
        mode_t mask;
        ~Restore() { ::umask(mask); }
    } restore{mask};
    QVERIFY(writeAll(path("box"), referenceContainer("Password=tajna", "pw", identityRandom())));
    if (existing) {
        QVERIFY(writeAll(path("out"), "old"));
        // A pre-existing file readable by group and others must not keep those bits after
        // decryption.
        QVERIFY(QFile::setPermissions(path("out"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    QCOMPARE(DecryptFile(path("box"), path("out"), "pw"), QString("Decrypted!"));
    QCOMPARE(readAll(path("out")), QByteArray("Password=tajna"));
    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(path("out")).constData(), &st), 0);
    // The decrypted file is owner read-write only, whether newly created or replacing an existing
    // file.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    // Only the box and the output remain, so no temporary file is left beside them.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"box", "out"}));
}

void TestZCrypt::toolWritesSettingsTheConsoleReads()
{
    const QString zcrypt = toolPath();
    QVERIFY2(QFileInfo(zcrypt).isExecutable(), qPrintable("zcrypt not built at " + zcrypt));
    QVERIFY(writeAll(path("plain.ini"), "[DB]\r\nHost=db.example\r\nUser=admin\r\nPassword=p@ss\r\nDBIndex=7\r\n"));
    QDir().mkpath(path("data"));
    QProcess p;
    // The tool inherits this process's environment, where init() cleared the password variable, so
    // it encrypts with the same default password that ReadDBSettings uses.
    p.start(zcrypt, {"encrypt", path("plain.ini"), path("data/veskdb.ini")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray("Crypted!"));

    TDBSettings s;
    ReadDBSettings(path("data/veskdb.ini"), path("data"), s);
    QCOMPARE(s.Host, QString("db.example"));
    QCOMPARE(s.User, QString("admin"));
    QCOMPARE(s.Password, QString("p@ss"));
    // DBIndex=7 becomes IDBase 7 × 1000000 = 7000000.
    QCOMPARE(s.IDBase, 7000000);
}

QTEST_GUILESS_MAIN(TestZCrypt)
#include "tst_zcrypt.moc"
