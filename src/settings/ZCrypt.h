#pragma once
// The "ZC1" cipher container of the installation's settings files.
//
//   offset 0    3 bytes  "ZC1"
//   offset 3    256      R, random bytes drawn for each container
//   offset 259  4        S, little-endian sum of the first 1024 plain bytes
//   offset 263  n        payload, as long as the plain data
//
// A container of empty data ends after R (259 bytes, no S).
// Every operation reports its outcome as one of the texts below and never throws.
#include <QByteArray>
#include <QString>

namespace ZCryptText {
inline constexpr char Crypted[] = "Crypted!";
inline constexpr char Decrypted[] = "Decrypted!";
inline constexpr char BadPassword[] = "Bad password.";
inline constexpr char NotCrypted[] = "It's not Zeos crypted file.";
inline constexpr char NoKey[] = "Key not specified.";
inline constexpr char NoFile[] = "File doesn't exist.";
// The source exists but cannot be read / the destination cannot be written.
inline constexpr char CantRead[] = "Can't read file.";
inline constexpr char CantWrite[] = "Can't write file.";
}

inline constexpr int ZCHeaderSize = 3;
inline constexpr int ZCRandomSize = 256;
inline constexpr int ZCSumOffset = ZCHeaderSize + ZCRandomSize;    // 259
inline constexpr int ZCPayloadOffset = ZCSumOffset + 4;            // 263
inline constexpr int ZCBlockSize = 1024;

// The password of the settings container: MARIVEL4_CONTAINER_PASSWORD when set and
// not empty, otherwise the build's default.
QString ContainerPassword();

// Password characters as the byte codes the key stream is built from (Windows-1250).
QByteArray PasswordBytes(const QString &password);

// K[j] = R[code(password[j mod L])], 1024 bytes. Empty when the password is empty or
// R is not 256 bytes long.
QByteArray MakeKeyStream(const QByteArray &password, const QByteArray &random);
// Byte i of the block is paired with key[i mod 1024]; the result is as long as the block.
QByteArray EncodeBlock(const QByteArray &block, const QByteArray &key);
QByteArray DecodeBlock(const QByteArray &block, const QByteArray &key);
// Unsigned 32-bit sum of the first count bytes (at most the block's size); 0 when count <= 0.
quint32 BlockSum(const QByteArray &block, int count);

// In memory: nothing touches the disk. On any outcome but Crypted!/Decrypted! the
// output is left empty.
QString EncryptBytes(const QByteArray &plain, const QString &password, QByteArray &container);
QString DecryptBytes(const QByteArray &container, const QString &password, QByteArray &plain);
bool IsCryptedBytes(const QByteArray &data);

// The destination is replaced only when the whole operation succeeded; source and
// destination may be the same file. The clear text DecryptFile writes only its owner can
// read or write (mode 0600).
QString CryptFile(const QString &source, const QString &destination, const QString &password);
QString DecryptFile(const QString &source, const QString &destination, const QString &password);
// True when the file exists and begins with "ZC1".
bool IsCryptedFile(const QString &fileName);
