/*
 * Computes the server's PASSWORD() and OLD_PASSWORD() hashes locally, so a typed password can be
 * checked or set without being sent. PasswordMatches tries both hash forms over the UTF-8 bytes,
 * then over the Windows-1250 bytes. NewPasswordHash picks one spelling and one form for a password
 * set here. ServerPasswordForm takes that form from the server variable or, failing that, from a
 * majority vote over the stored hashes.
 */
#include "login/omxcPassword.h"
#include "db/omxcDirQuery.h"
#include "settings/Win1250.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <mysqld_error.h>

QString MySQLPassword(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    // Two SHA-1 rounds: the second hashes the 20 raw bytes of the first, not its hex text.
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
    // Each half is masked to 31 bits and zero-padded to 8 lower-case hex digits, so 0x1a gives
    // "0000001a" and the result always has 16 characters.
    return QStringLiteral("%1%2")
        .arg(nr & 0x7fffffffu, 8, 16, QLatin1Char('0'))
        .arg(nr2 & 0x7fffffffu, 8, 16, QLatin1Char('0'));
}

namespace {

// The text's Windows-1250 bytes; false when it has no Windows-1250 spelling (a character
// without a code would become '?' and match another password).
bool win1250Spelling(const QString &typed, QByteArray &bytes)
{
    bytes = ToWin1250(typed);
    // The round trip catches characters ToWin1250 could not map, because their bytes decode back
    // to different text.
    return FromWin1250(bytes) == typed;
}

bool isOldForm(const QString &hash)
{
    // Static, so the pattern is compiled once; anchored, so only exactly 16 hex digits match.
    static const QRegularExpression form(QStringLiteral("^[0-9a-fA-F]{16}$"));
    return form.match(hash).hasMatch();
}

bool isNewForm(const QString &hash)
{
    static const QRegularExpression form(QStringLiteral("^\\*[0-9a-fA-F]{40}$"));
    return form.match(hash).hasMatch();
}

} // namespace

QByteArray NewPasswordBytes(const QString &typed)
{
    QByteArray cp1250;
    return win1250Spelling(typed, cp1250) ? cp1250 : typed.toUtf8();
}

QString NewPasswordHash(const QString &typed, TPasswordForm form)
{
    const QByteArray bytes = NewPasswordBytes(typed);
    return form == TPasswordForm::Old ? MySQLOldPassword(bytes) : MySQLPassword(bytes);
}

TPasswordForm StoredPasswordForm(const QStringList &hashes)
{
    // Ties, an empty list and hashes of neither form give New; 3 old and 3 new hashes stay New.
    qsizetype old = 0, current = 0;
    for (const QString &h : hashes) {
        old += isOldForm(h);
        current += isNewForm(h);
    }
    return old > current ? TPasswordForm::Old : TPasswordForm::New;
}

TPasswordForm ServerPasswordForm(TZConnection *connection)
{
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT @@old_passwords");
    q.Open();
    if (q.Active)
        return q.FieldByIndex(0).trimmed() == QLatin1String("1") ? TPasswordForm::Old : TPasswordForm::New;
    // Only a server that lacks the variable falls back to the stored hashes; any other read error
    // throws.
    if (q.LastErrorCode() != ER_UNKNOWN_SYSTEM_VARIABLE)
        throw EDatabaseError(QStringLiteral("Oblik lozinki poslužitelja nije pročitan: ") + q.LastErrorText(),
                             q.LastErrorCode());
    q.SQL = QStringLiteral("SELECT UserPassword FROM users WHERE UserPassword<>\"\"");
    q.Open();
    if (!q.Active)
        throw EDatabaseError(QStringLiteral("Oblik lozinki poslužitelja nije pročitan: ") + q.LastErrorText(),
                             q.LastErrorCode());
    QStringList hashes;
    // Next() runs after each row is taken, RecordCount times in all.
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        hashes << q.FieldByIndex(0);
    return StoredPasswordForm(hashes);
}

bool PasswordMatches(const QString &stored, const QString &typed)
{
    const QByteArray utf8 = typed.toUtf8();
    if (stored == MySQLPassword(utf8) || stored == MySQLOldPassword(utf8))
        return true;
    QByteArray cp1250;
    // For ASCII-only text both spellings give the same bytes, so the second round of hashing is
    // skipped.
    if (!win1250Spelling(typed, cp1250) || cp1250 == utf8)
        return false;
    return stored == MySQLPassword(cp1250) || stored == MySQLOldPassword(cp1250);
}
