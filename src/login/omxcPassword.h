#pragma once
// Password hashes as the database server computes them, so that typed passwords never
// travel inside a statement.
#include <QByteArray>
#include <QString>

// PASSWORD(): "*" and the upper-case hex of SHA1(SHA1(bytes)); empty for empty bytes.
QString MySQLPassword(const QByteArray &bytes);
// OLD_PASSWORD(): the 16 lower-case hex digits of the pre-4.1 hash (blanks and tabs do
// not count); empty for empty bytes.
QString MySQLOldPassword(const QByteArray &bytes);
// The hash stored for a password set here: PASSWORD() of the UTF-8 bytes.
QString NewPasswordHash(const QString &typed);
// True when stored is PASSWORD() or OLD_PASSWORD() of the typed text as UTF-8 or as
// Windows-1250 bytes (what older workstations sent). The Windows-1250 form counts only
// when the text has a Windows-1250 spelling. As on the server, the empty text hashes to
// the empty text: an empty stored hash accepts exactly the empty password.
bool PasswordMatches(const QString &stored, const QString &typed);
