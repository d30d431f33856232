#pragma once
// Password hashes as the database server computes them, so that typed passwords never
// travel inside a statement.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TZConnection;

// PASSWORD(): "*" and the upper-case hex of SHA1(SHA1(bytes)); empty for empty bytes.
QString MySQLPassword(const QByteArray &bytes);
// OLD_PASSWORD(): the 16 lower-case hex digits of the pre-4.1 hash (blanks and tabs do
// not count); empty for empty bytes.
QString MySQLOldPassword(const QByteArray &bytes);

// The form of a hash: OLD_PASSWORD()'s 16 digits, or PASSWORD()'s 41 characters.
enum class TPasswordForm { Old, New };
// The bytes a password set here is hashed over: the text's Windows-1250 bytes (what the
// installation's other consoles send) where it has a Windows-1250 spelling, its UTF-8
// bytes otherwise.
QByteArray NewPasswordBytes(const QString &typed);
// The hash stored for a password set here: of NewPasswordBytes() in the given form.
QString NewPasswordHash(const QString &typed, TPasswordForm form);
// Old when more of the hashes are in the 16-digit form than in the 41-character one.
TPasswordForm StoredPasswordForm(const QStringList &hashes);
// The form the server's PASSWORD() gives: Old when @@old_passwords is 1. On a server
// without that variable, the form of the users' stored hashes. Raises EDatabaseError when
// neither can be read.
TPasswordForm ServerPasswordForm(TZConnection *connection);

// True when stored is PASSWORD() or OLD_PASSWORD() of the typed text as UTF-8 or as
// Windows-1250 bytes (what older workstations sent). The Windows-1250 form counts only
// when the text has a Windows-1250 spelling. As on the server, the empty text hashes to
// the empty text: an empty stored hash accepts exactly the empty password.
bool PasswordMatches(const QString &stored, const QString &typed);
