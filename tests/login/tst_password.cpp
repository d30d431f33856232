// Password hashes computed here against the server's own PASSWORD() and OLD_PASSWORD(),
// for the UTF-8 and the Windows-1250 bytes of the same text, and the password test.
#include "login/omxcLogin.h"
#include "login/omxcPassword.h"
#include "m4testdb.h"
#include "settings/Win1250.h"

#include <QtTest>

namespace {

// The server's answer to SELECT <expression>; false when the query failed.
bool serverValue(const QString &expression, QString &value)
{
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = QStringLiteral("SELECT ") + expression;
    q.Open();
    // Anything but one active row counts as failure, and value is then left untouched, so the
    // caller's QVERIFY ends the row before a stale value can be compared.
    if (!q.Active || q.Failed() || q.RecordCount != 1)
        return false;
    // Only the first column is read; every expression built here yields exactly one.
    value = q.FieldByIndex(0);
    return true;
}

// The text as the console sends it (UTF-8, escaped) and exactly the given bytes.
QString textArgument(const QString &text) { return QStringLiteral("\"%1\"").arg(EscapeSQL(text)); }
// Hex-encodes the bytes so the server hashes exactly these bytes, whatever the connection's
// character set; the bytes of "ab" become UNHEX("6162").
QString bytesArgument(const QByteArray &bytes)
{
    return QStringLiteral("UNHEX(\"%1\")").arg(QString::fromLatin1(bytes.toHex()));
}

} // namespace

// Checks the client-side hashes and PasswordMatches against the server's PASSWORD() and
// OLD_PASSWORD(), then the choice of stored form and TryLogin over every stored form.
class TestPassword : public QObject {
    Q_OBJECT
private slots:
    // Touches the shared connection once before any test function runs.
    void initTestCase() { M4TestDB::conn(); }

    void hashesEqualTheServers_data();
    void hashesEqualTheServers();
    // Reuses the same password rows, so every stored form is tried with each password whose hashes
    // were checked against the server.
    void matchesEveryStoredForm_data() { hashesEqualTheServers_data(); }
    void matchesEveryStoredForm();
    void emptyPassword();
    void textWithoutWindows1250Spelling();
    void newHashInTheServersForm_data();
    void newHashInTheServersForm();
    void storedForm_data();
    void storedForm();
    void loginAcceptsEveryForm_data();
    void loginAcceptsEveryForm();
};

void TestPassword::hashesEqualTheServers_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << QString();
    QTest::newRow("one letter") << QStringLiteral("a");
    QTest::newRow("double quote") << QStringLiteral("ab\"c");
    QTest::newRow("backslash") << QStringLiteral("a\\b\\");
    // A literal %2 must reach the server unchanged through the arg()-built SQL.
    QTest::newRow("placeholder") << QStringLiteral("%2");
    QTest::newRow("croatian letters") << QStringLiteral("čćžšđ ČĆŽŠĐ");
    // 16 characters repeated 20 times gives 320, with a %1 in every repeat that the arg()-built
    // SQL must pass through as plain text.
    QTest::newRow("long") << QStringLiteral("Lozinka-žuta-%1-").repeated(20);
    QTest::newRow("blanks and tab") << QStringLiteral(" taj na\tlo zinka ");
    // Only whitespace: the old hash skips every character of it, yet the length check below still
    // expects 16 characters, since the text itself is not empty.
    QTest::newRow("blanks only") << QStringLiteral("  \t ");
    // Symbols whose UTF-8 forms take several bytes each; the round-trip check requires every one
    // of them to have a Windows-1250 byte.
    QTest::newRow("high bytes") << QStringLiteral("€‰ˇ˘Ł¤");
}

void TestPassword::hashesEqualTheServers()
{
    QFETCH(QString, password);
    const QByteArray utf8 = password.toUtf8();
    const QByteArray cp1250 = ToWin1250(password);
    // The round trip must be exact, otherwise the Windows-1250 hashes below would be hashes of
    // some other text.
    QCOMPARE(FromWin1250(cp1250), password);

    QString server;
    // The escaped literal reaches the server as UTF-8 text, so the client hash must be taken over
    // the UTF-8 bytes to match it.
    QVERIFY(serverValue(QStringLiteral("PASSWORD(%1)").arg(textArgument(password)), server));
    QCOMPARE(MySQLPassword(utf8), server);
    QVERIFY(serverValue(QStringLiteral("OLD_PASSWORD(%1)").arg(textArgument(password)), server));
    QCOMPARE(MySQLOldPassword(utf8), server);

    // Now the raw Windows-1250 bytes, whose hashes differ from the UTF-8 ones whenever the text
    // has letters outside ASCII.
    QVERIFY(serverValue(QStringLiteral("PASSWORD(%1)").arg(bytesArgument(cp1250)), server));
    QCOMPARE(MySQLPassword(cp1250), server);
    // A password set here is hashed over its Windows-1250 bytes.
    QCOMPARE(NewPasswordHash(password, TPasswordForm::New), server);
    QVERIFY(serverValue(QStringLiteral("OLD_PASSWORD(%1)").arg(bytesArgument(cp1250)), server));
    QCOMPARE(MySQLOldPassword(cp1250), server);
    // NewPasswordHash in the Old form must equal the server's OLD_PASSWORD() of the Windows-1250
    // bytes.
    QCOMPARE(NewPasswordHash(password, TPasswordForm::Old), server);
    // The same bytes through a Windows-1250 literal, as an older workstation sent them.
    QVERIFY(serverValue(QStringLiteral("OLD_PASSWORD(_cp1250 X'%1')").arg(QString::fromLatin1(cp1250.toHex())),
                        server));
    // The _cp1250 hex literal must be hashed over the same bytes as UNHEX, so the client hash
    // stays the same.
    QCOMPARE(MySQLOldPassword(cp1250), server);

    // Both hashes of the empty password are empty text, so lengths are checked only otherwise: 41
    // is the '*' followed by 40 hex digits, 16 is 16 hex digits.
    if (!password.isEmpty()) {
        QCOMPARE(MySQLPassword(utf8).size(), 41);
        QCOMPARE(MySQLOldPassword(utf8).size(), 16);
    }
}

void TestPassword::matchesEveryStoredForm()
{
    QFETCH(QString, password);
    if (password.isEmpty())
        QSKIP("the empty password has its own case");
    const QByteArray cp1250 = ToWin1250(password);
    // Each of the four hashes a server may hold for this password must accept it, and must reject
    // it with one character added and reject an empty entry.
    for (const QString &stored : {MySQLPassword(password.toUtf8()), MySQLOldPassword(password.toUtf8()),
                                  MySQLPassword(cp1250), MySQLOldPassword(cp1250)}) {
        QVERIFY2(PasswordMatches(stored, password), qPrintable(stored));
        QVERIFY2(!PasswordMatches(stored, password + QLatin1Char('x')), qPrintable(stored));
        QVERIFY2(!PasswordMatches(stored, QString()), qPrintable(stored));
    }
    // Case counts; the old hash ignores blanks and tabs, the new one does not.
    if (password.toUpper() != password)
        QVERIFY(!PasswordMatches(NewPasswordHash(password, TPasswordForm::New), password.toUpper()));
    QCOMPARE(PasswordMatches(MySQLOldPassword(password.toUtf8()), password + QLatin1Char(' ')), true);
    QCOMPARE(PasswordMatches(NewPasswordHash(password, TPasswordForm::New), password + QLatin1Char(' ')), false);
}

void TestPassword::emptyPassword()
{
    // PASSWORD('') and OLD_PASSWORD('') are both the empty text.
    QVERIFY(PasswordMatches(QString(), QString()));
    // A null stored value and an empty one are treated alike.
    QVERIFY(PasswordMatches(QStringLiteral(""), QString()));
    QVERIFY(!PasswordMatches(QString(), QStringLiteral("a")));
    // An empty stored value matches only an empty entry; a lone blank does not count as empty.
    QVERIFY(!PasswordMatches(QString(), QStringLiteral(" ")));
    // And a real hash never accepts an empty entry, in either form.
    QVERIFY(!PasswordMatches(NewPasswordHash(QStringLiteral("a"), TPasswordForm::New), QString()));
    QVERIFY(!PasswordMatches(NewPasswordHash(QStringLiteral("a"), TPasswordForm::Old), QString()));
}

void TestPassword::textWithoutWindows1250Spelling()
{
    // "日本" would be "??" in Windows-1250: only its UTF-8 hashes may match it.
    const QString typed = QStringLiteral("日本");
    QVERIFY(!PasswordMatches(MySQLPassword("??"), typed));
    QVERIFY(!PasswordMatches(MySQLOldPassword("??"), typed));
    QString server;
    QVERIFY(serverValue(QStringLiteral("PASSWORD(%1)").arg(textArgument(typed)), server));
    // The server's hash over the UTF-8 text must still match it.
    QVERIFY(PasswordMatches(server, typed));
    // Set here, it is hashed over its UTF-8 bytes.
    QCOMPARE(NewPasswordBytes(typed), typed.toUtf8());
    QCOMPARE(NewPasswordHash(typed, TPasswordForm::New), server);
}

void TestPassword::newHashInTheServersForm_data()
{
    // With @@old_passwords at 1 the server's PASSWORD() gives the old form, so both settings are
    // tried.
    QTest::addColumn<int>("oldPasswords");   // the server's @@old_passwords
    QTest::newRow("old_passwords=0") << 0;
    QTest::newRow("old_passwords=1") << 1;
}

// What the other consoles compute for the same password with the server's own functions:
// PASSWORD() of their Windows-1250 text in their editor, OLD_PASSWORD() at log-in.
void TestPassword::newHashInTheServersForm()
{
    QFETCH(int, oldPasswords);
    TZConnection *c = M4TestDB::conn();
    // A session setting only; it is set back to 0 on every path below before any check can end the
    // function.
    M4TestDB::exec(QStringLiteral("SET SESSION old_passwords=%1").arg(oldPasswords));
    const QString typed = QStringLiteral("Šuma i čvor");
    // The raw Windows-1250 bytes as a _cp1250 hex literal, so the server hashes exactly these
    // bytes.
    const QString literal = QStringLiteral("_cp1250 X'") + QString::fromLatin1(ToWin1250(typed).toHex())
                            + QLatin1Char('\'');
    TPasswordForm form = TPasswordForm::New;
    try {
        // If the server cannot be asked, the session is reset before QFAIL, so old_passwords=1
        // does not leak into later tests.
        form = ServerPasswordForm(c);
    } catch (const EDatabaseError &e) {
        M4TestDB::exec(QStringLiteral("SET SESSION old_passwords=0"));
        QFAIL(qPrintable(e.message()));
    }
    const QString hash = NewPasswordHash(typed, form);
    QString editorCheck, loginCheck;
    // Both reads happen before the reset and before any QVERIFY, since a failed check returns at
    // once and would skip the restore.
    const bool read = serverValue(QStringLiteral("PASSWORD(") + literal + QLatin1Char(')'), editorCheck)
                      && serverValue(QStringLiteral("OLD_PASSWORD(") + literal + QLatin1Char(')'), loginCheck);
    M4TestDB::exec(QStringLiteral("SET SESSION old_passwords=0"));
    QVERIFY(read);
    QCOMPARE(form, oldPasswords ? TPasswordForm::Old : TPasswordForm::New);
    QCOMPARE(hash, editorCheck);
    // The new hash equals the log-in check only when old_passwords=1 makes PASSWORD() and
    // OLD_PASSWORD() agree.
    QCOMPARE(hash == loginCheck, oldPasswords == 1);
    QVERIFY(PasswordMatches(hash, typed));
    // Lowercasing changes the letters, so the comparison must be case-sensitive to reject it.
    QVERIFY(!PasswordMatches(hash, typed.toLower()));
}

void TestPassword::storedForm_data()
{
    QTest::addColumn<QStringList>("hashes");
    QTest::addColumn<bool>("old");
    // One old and one new hash of the same text serve as samples of each form.
    const QString o = MySQLOldPassword("a"), n = MySQLPassword("a");
    QTest::newRow("none") << QStringList{} << false;
    // An uppercased old hash still counts as old, so the case of the hex digits plays no part.
    QTest::newRow("old") << QStringList{o, o.toUpper()} << true;
    QTest::newRow("new") << QStringList{n} << false;
    // Two old hashes against one new: the form held by more hashes wins.
    QTest::newRow("mostly old") << QStringList{n, o, o} << true;
    // A tie gives New, as does an empty list.
    QTest::newRow("as many of each") << QStringList{n, o} << false;
    // Empty, one digit short, the new form without its first character, one digit too many, and a
    // wrong first character: none counts as either form, so the result is New.
    QTest::newRow("neither form") << QStringList{"", o.left(15), n.mid(1), o + "0", "x" + n.mid(1)} << false;
}

void TestPassword::storedForm()
{
    QFETCH(QStringList, hashes);
    QFETCH(bool, old);
    QCOMPARE(StoredPasswordForm(hashes), old ? TPasswordForm::Old : TPasswordForm::New);
}

void TestPassword::loginAcceptsEveryForm_data()
{
    QTest::addColumn<QString>("stored");    // SQL expression for UserPassword
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    // Quote, backslash, %1 and non-ASCII letters together test escaping, arg() and the
    // Windows-1250 conversion in one password.
    const QString pass = QStringLiteral("Šđ\"\\č%1");
    const QString utf8 = QStringLiteral("\"%1\"").arg(EscapeSQL(pass));
    const QString cp1250 = QStringLiteral("UNHEX(\"%1\")").arg(QString::fromLatin1(ToWin1250(pass).toHex()));
    QTest::newRow("new, utf-8") << "PASSWORD(" + utf8 + ")" << pass << int(lrAccepted);
    QTest::newRow("old, utf-8") << "OLD_PASSWORD(" + utf8 + ")" << pass << int(lrAccepted);
    QTest::newRow("new, windows-1250") << "PASSWORD(" + cp1250 + ")" << pass << int(lrAccepted);
    QTest::newRow("old, windows-1250") << "OLD_PASSWORD(" + cp1250 + ")" << pass << int(lrAccepted);
    // Wrong only by the case of its letters.
    QTest::newRow("wrong") << "OLD_PASSWORD(" + cp1250 + ")" << pass.toLower() << int(lrWrongPassword);
    // An empty stored value accepts only an empty entry.
    QTest::newRow("empty stored, typed") << "''" << pass << int(lrWrongPassword);
}

void TestPassword::loginAcceptsEveryForm()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, result);
    // Fresh tables for every row, since each row inserts the same user ID.
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=1000001, UserName='Ana', IsAdmin='Y', UserPassword=")
                   + stored);
    TOMXUser user;
    QCOMPARE(TryLogin(M4TestDB::conn(), 1000001, typed, QStringLiteral("Administrator"), user), result);
    // UserID is filled in only when the log-in is accepted.
    QCOMPARE(user.UserID, result == lrAccepted ? 1000001 : 0);
}

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
