#include "login/omxcPassword.h"
#include "settings/Win1250.h"

#include <QCryptographicHash>

QString MySQLPassword(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    const QByteArray once = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    const QByteArray twice = QCryptographicHash::hash(once, QCryptographicHash::Sha1);
    return QLatin1Char('*') + QString::fromLatin1(twice.toHex().toUpper());
}

QString MySQLOldPassword(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    // Only carries upwards: the low 32 bits are the same as with the server's wider words.
    quint32 nr = 1345345333u, add = 7u, nr2 = 0x12345671u;
    for (char c : bytes) {
        if (c == ' ' || c == '\t')
            continue;
        const quint32 tmp = uchar(c);
        nr ^= (((nr & 63u) + add) * tmp) + (nr << 8);
        nr2 += (nr2 << 8) ^ nr;
        add += tmp;
    }
    return QStringLiteral("%1%2")
        .arg(nr & 0x7fffffffu, 8, 16, QLatin1Char('0'))
        .arg(nr2 & 0x7fffffffu, 8, 16, QLatin1Char('0'));
}

QString NewPasswordHash(const QString &typed)
{
    return MySQLPassword(typed.toUtf8());
}

bool PasswordMatches(const QString &stored, const QString &typed)
{
    const QByteArray utf8 = typed.toUtf8();
    if (stored == MySQLPassword(utf8) || stored == MySQLOldPassword(utf8))
        return true;
    const QByteArray cp1250 = ToWin1250(typed);
    // A character without a Windows-1250 code would become '?' and match another password.
    if (cp1250 == utf8 || FromWin1250(cp1250) != typed)
        return false;
    return stored == MySQLPassword(cp1250) || stored == MySQLOldPassword(cp1250);
}
