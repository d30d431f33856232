/*
 * Implements the ZC1 container: a 3-byte magic, 256 random bytes R, a 4-byte sum of the first
 * plain block, then the payload enciphered 1024 bytes at a time. MakeKeyStream turns the
 * Windows-1250 password bytes and R into a 1024-byte key. EncodeBlock and DecodeBlock XOR with
 * that key and rotate each byte by one bit. openContainer is the shared header check of
 * DecryptBytes and DecryptFile, where the sum over the first deciphered block is the only password
 * test. The file functions stream block by block and put the output in place of the destination
 * only once it is whole.
 */
#include "settings/ZCrypt.h"
#include "settings/Win1250.h"
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtEndian>
#include <array>
#include <cstdio>
#include <cstring>

#ifndef M4_CONTAINER_PASSWORD_DEFAULT
#define M4_CONTAINER_PASSWORD_DEFAULT "Tq2mWx9bLpRz4nVc8yHd6kJs3fGa7eUo5iXw"
#endif

namespace {

const QByteArray Magic("ZC1", ZCHeaderSize);

QByteArray randomBlock()
{
    std::array<quint32, ZCRandomSize / 4> words;
    // 64 random 32-bit words are copied byte for byte into the 256 bytes of R.
    QRandomGenerator::global()->fillRange(words.data(), words.size());
    QByteArray r(ZCRandomSize, Qt::Uninitialized);
    std::memcpy(r.data(), words.data(), ZCRandomSize);
    return r;
}

QByteArray sumField(const QByteArray &firstBlock)
{
    QByteArray s(4, Qt::Uninitialized);
    // The sum is stored low byte first: a block holding bytes 1, 2 and 3 stores 06 00 00 00.
    qToLittleEndian<quint32>(BlockSum(firstBlock, int(firstBlock.size())), s.data());
    return s;
}

// Reads until n bytes are in or the file ends; false on a read error.
bool readFileUpTo(QFile &file, qint64 n, QByteArray &out)
{
    out.clear();
    while (out.size() < n) {
        const QByteArray part = file.read(n - out.size());
        // read returns empty both at end of file and on error, so the device's error state
        // decides. A file that simply ends returns true with fewer than n bytes.
        if (part.isEmpty())
            return file.error() == QFileDevice::NoError;
        out += part;
    }
    return true;
}

// head holds the container's first bytes: ZCPayloadOffset + ZCBlockSize of them, or
// fewer only when the container ends there. On Decrypted! key is the key stream
// (empty for a container of empty data) and firstPlain the first deciphered block.
QString openContainer(const QByteArray &head, const QByteArray &password, QByteArray &key,
                      QByteArray &firstPlain)
{
    key.clear();
    firstPlain.clear();
    if (!head.startsWith(Magic))
        return QString::fromLatin1(ZCryptText::NotCrypted);
    // What CryptFile writes for empty data: a valid container with nothing inside.
    // There is no sum, so any password opens it.
    if (head.size() == ZCSumOffset)
        return QString::fromLatin1(ZCryptText::Decrypted);
    // R or the sum field cut short: not a container.
    if (head.size() < ZCPayloadOffset)
        return QString::fromLatin1(ZCryptText::NotCrypted);

    // The password counts as right exactly when this stored sum equals the sum of the first
    // deciphered block; nothing else is checked.
    const quint32 stored = qFromLittleEndian<quint32>(head.constData() + ZCSumOffset);
    const QByteArray k = MakeKeyStream(password, head.mid(ZCHeaderSize, ZCRandomSize));
    // When fewer than 1024 payload bytes follow, mid gives what is there. That matches the
    // encoder, which summed and enciphered the same short first block.
    const QByteArray first = DecodeBlock(head.mid(ZCPayloadOffset, ZCBlockSize), k);
    if (BlockSum(first, int(first.size())) != stored)
        return QString::fromLatin1(ZCryptText::BadPassword);
    key = k;
    firstPlain = first;
    return QString::fromLatin1(ZCryptText::Decrypted);
}

bool sourceExists(const QString &fileName)
{
    // Empty names and directories count as missing files.
    const QFileInfo info(fileName);
    return !fileName.isEmpty() && info.exists() && !info.isDir();
}

} // namespace

QString ContainerPassword()
{
    const QString fromEnv = qEnvironmentVariable("MARIVEL4_CONTAINER_PASSWORD");
    // An empty variable counts as not set.
    return fromEnv.isEmpty() ? QStringLiteral(M4_CONTAINER_PASSWORD_DEFAULT) : fromEnv;
}

QByteArray PasswordBytes(const QString &password)
{
    return ToWin1250(password);
}

QByteArray MakeKeyStream(const QByteArray &password, const QByteArray &random)
{
    if (password.isEmpty() || random.size() != ZCRandomSize)
        return {};
    QByteArray key(ZCBlockSize, Qt::Uninitialized);
    const qsizetype len = password.size();
    // Key bytes are R indexed by the password's byte codes, cycling through the password. With
    // password bytes 0x61 and 0x62, key[0]=R[0x61], key[1]=R[0x62] and key[2]=R[0x61]. Any byte
    // code fits, since R has 256 entries.
    for (int j = 0; j < ZCBlockSize; ++j)
        key[j] = random[uchar(password[j % len])];
    return key;
}

QByteArray EncodeBlock(const QByteArray &block, const QByteArray &key)
{
    // An empty key, from an empty password or a wrong-sized R, passes the block through unchanged.
    if (key.isEmpty())
        return block;
    QByteArray out(block.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i) {
        // XOR with the key, then rotate left by one bit. Byte 0x81 with key 0x01 gives 0x80, which
        // rotates to 0x01.
        const uchar x = uchar(block[i]) ^ uchar(key[i % key.size()]);
        out[i] = char(uchar((x << 1) | (x >> 7)));
    }
    return out;
}

QByteArray DecodeBlock(const QByteArray &block, const QByteArray &key)
{
    if (key.isEmpty())
        return block;
    QByteArray out(block.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i) {
        const uchar c = uchar(block[i]);
        // Undoes EncodeBlock in reverse order: rotate right by one bit, then XOR. 0x01 rotates
        // back to 0x80, and XOR with 0x01 restores 0x81.
        const uchar x = uchar((c >> 1) | (c << 7));
        out[i] = char(x ^ uchar(key[i % key.size()]));
    }
    return out;
}

quint32 BlockSum(const QByteArray &block, int count)
{
    quint32 sum = 0;
    // count is clamped to the block's size; a count of zero or below leaves the loop empty and the
    // sum 0.
    const qsizetype n = qMin<qsizetype>(count, block.size());
    for (qsizetype i = 0; i < n; ++i)
        sum += uchar(block[i]);
    return sum;
}

bool IsCryptedBytes(const QByteArray &data)
{
    return data.startsWith(Magic);
}

QString EncryptBytes(const QByteArray &plain, const QString &password, QByteArray &container)
{
    container.clear();
    if (password.isEmpty())
        return QString::fromLatin1(ZCryptText::NoKey);
    const QByteArray random = randomBlock();
    const QByteArray key = MakeKeyStream(PasswordBytes(password), random);
    container.reserve(ZCPayloadOffset + plain.size());
    container += Magic;
    container += random;
    for (qsizetype p = 0; p < plain.size(); p += ZCBlockSize) {
        const QByteArray block = plain.mid(p, ZCBlockSize);
        // The sum field goes in just before the first enciphered block. Empty data runs no loop,
        // so its container ends after R, 259 bytes long.
        if (p == 0)
            container += sumField(block);
        container += EncodeBlock(block, key);
    }
    return QString::fromLatin1(ZCryptText::Crypted);
}

QString DecryptBytes(const QByteArray &container, const QString &password, QByteArray &plain)
{
    plain.clear();
    if (password.isEmpty())
        return QString::fromLatin1(ZCryptText::NoKey);
    QByteArray key, first;
    // Only the header and the first block go to openContainer, which also handles containers
    // shorter than that.
    const QString outcome = openContainer(container.left(ZCPayloadOffset + ZCBlockSize),
                                          PasswordBytes(password), key, first);
    if (outcome != QLatin1String(ZCryptText::Decrypted))
        return outcome;
    plain.reserve(container.size() - ZCPayloadOffset);
    plain += first;
    // The blocks after the first start at offset 1287 (263 + 1024), and mid cuts the last one to
    // what remains.
    for (qsizetype p = ZCPayloadOffset + ZCBlockSize; p < container.size(); p += ZCBlockSize)
        plain += DecodeBlock(container.mid(p, ZCBlockSize), key);
    return outcome;
}

QString CryptFile(const QString &source, const QString &destination, const QString &password)
{
    if (!sourceExists(source))
        return QString::fromLatin1(ZCryptText::NoFile);
    if (password.isEmpty())
        return QString::fromLatin1(ZCryptText::NoKey);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QString::fromLatin1(ZCryptText::CantRead);

    const QByteArray random = randomBlock();
    const QByteArray key = MakeKeyStream(PasswordBytes(password), random);
    // QSaveFile writes elsewhere and replaces destination only on commit. The source can therefore
    // be the destination, since reading still sees the old file.
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return QString::fromLatin1(ZCryptText::CantWrite);
    out.write(Magic);
    out.write(random);
    for (bool first = true;; first = false) {
        QByteArray block;
        if (!readFileUpTo(in, ZCBlockSize, block)) {
            // Discards the partial output, so destination stays as it was.
            out.cancelWriting();
            return QString::fromLatin1(ZCryptText::CantRead);
        }
        if (block.isEmpty())
            break;
        if (first)
            out.write(sumField(block));
        out.write(EncodeBlock(block, key));
    }
    if (!out.commit())
        return QString::fromLatin1(ZCryptText::CantWrite);
    return QString::fromLatin1(ZCryptText::Crypted);
}

QString DecryptFile(const QString &source, const QString &destination, const QString &password)
{
    if (!sourceExists(source))
        return QString::fromLatin1(ZCryptText::NoFile);
    if (password.isEmpty())
        return QString::fromLatin1(ZCryptText::NoKey);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QString::fromLatin1(ZCryptText::CantRead);

    QByteArray head;
    if (!readFileUpTo(in, ZCPayloadOffset + ZCBlockSize, head))
        return QString::fromLatin1(ZCryptText::CantRead);
    QByteArray key, first;
    const QString outcome = openContainer(head, PasswordBytes(password), key, first);
    if (outcome != QLatin1String(ZCryptText::Decrypted))
        return outcome;

    // Clear text: a file only its owner can read from the first byte on, put in place of
    // the destination once whole.
    QTemporaryFile out(QFileInfo(destination).absolutePath() + QStringLiteral("/.zcrypt-XXXXXX"));
    if (!out.open())
        return QString::fromLatin1(ZCryptText::CantWrite);
    bool written = out.write(first) == first.size();
    // key is empty only for a container of empty data, which has no further blocks to read.
    while (written && !key.isEmpty()) {
        QByteArray block;
        if (!readFileUpTo(in, ZCBlockSize, block))
            return QString::fromLatin1(ZCryptText::CantRead);
        if (block.isEmpty())
            break;
        const QByteArray plain = DecodeBlock(block, key);
        written = out.write(plain) == plain.size();
    }
    // Flushing first puts all buffered plain text into the file before it takes destination's
    // name.
    if (!written || !out.flush()
        || std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(destination).constData()) != 0)
        return QString::fromLatin1(ZCryptText::CantWrite);
    // After a successful rename, the file must no longer be removed when out is destroyed.
    out.setAutoRemove(false);
    return outcome;
}

bool IsCryptedFile(const QString &fileName)
{
    if (!sourceExists(fileName))
        return false;
    QFile f(fileName);
    // Only the first three bytes are read.
    return f.open(QIODevice::ReadOnly) && f.read(ZCHeaderSize) == Magic;
}
