// The user editor: what it shows, the rows it writes in both modes, the password change,
// reads and writes that fail, the group choice after "Groups...", and the Enter key.
#include "console/omxcConsoleContext.h"
#include "login/omxcPassword.h"
#include "m4testdb.h"
#include "m4testtext.h"
#include "platform/prompt.h"
#include "settings/Win1250.h"
#include "users/omxcUserEdit.h"
#include "users/vsk45EditUser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// Each row comes back as one string, with the eight columns joined by '|' in this order. Test
// expectations compare against that layout, for example "1000003|<name>|<hash>|6|y|Y|N|Y" for the
// seeded user.
const char *kRow = "SELECT CONCAT_WS('|', UserID, UserName, UserPassword, UserGroupID, IsAdmin, UserCanCall, "
                   "UserWatchAlarm, UserSendSMS) FROM users WHERE UserID=%1";

// The user ID is put into the query with arg(). For a deleted user the tests compare the result
// with an empty QString.
QString row(int userID) { return M4TestDB::value(QString::fromLatin1(kRow).arg(userID)); }

// The server's value of an SQL expression.
QString server(const QString &expression) { return M4TestDB::value(QStringLiteral("SELECT ") + expression); }

// Builds an SQL hex literal from the Windows-1250 encoding of the text. The server then works on
// exactly those bytes, whatever character set the connection uses. An example is
// PASSWORD(UNHEX('...')) in the password rows.
QString cp1250Bytes(const QString &text)
{
    return QStringLiteral("UNHEX('%1')").arg(QString::fromLatin1(ToWin1250(text).toHex()));
}

// Finds a child widget or action by its object name. It warns and returns null when nothing
// matches. Only the callers wrapped in QVERIFY2 check for null; the rest dereference the result
// directly.
template <class T>
T *control(const QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no %s", name);
    return found;
}

// Lists each item as "text=data", for example "Administracija=6". One comparison then checks both
// the order and the group IDs behind the captions.
QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
    return items;
}

// The three prompt texts expected from "Change password". Edit mode asks for all three in this
// order. New mode skips the first one.
const QString kOld = QStringLiteral("Unesi staru lozinku");
const QString kNew = QStringLiteral("Unesi novu lozinku");
const QString kAgain = QStringLiteral("Ponovo unesi novu lozinku");

} // namespace

// Qt Test runs every private slot as a test case. It calls init before each one and cleanup after
// each one, so every case starts from the same two seeded users and two groups.
class TestEditUser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Detaches the scripted prompt installed in initTestCase.
    void cleanupTestCase() { SetPrompt(nullptr); }
    void init();
    void cleanup();

    void controls();
    void newUserRow_data();
    void newUserRow();
    void editWritesFieldsAndKeepsHash();
    void typedName_data() { M4AddTypedTextRows(); }
    void typedName();
    void cancelWritesNothing();
    void passwordChange_data();
    void passwordChange();
    void passwordInTheServersForm_data();
    void passwordInTheServersForm();
    void userDeletedMeanwhileIsNotSaved();
    void failedUserReadRefusesOk_data();
    void failedUserReadRefusesOk();
    void failedGroupReadIsShown();
    void failedWriteKeepsTheDialog_data();
    void failedWriteKeepsTheDialog();
    void groupsButtonRefreshesTheChoice_data();
    void groupsButtonRefreshesTheChoice();
    void enterMovesToTheNextControl();

private:
    // Creates a fresh dialog on the shared context, picks the mode and shows it. userID is used
    // only in edit mode.
    TfrmEditUser *open(bool newMode, int userID = 0);
    // Records every prompt shown (kind, text, icon) and supplies inputAnswers in order to input
    // prompts. It is reset in init, so answers never carry over between cases.
    TScriptedPrompt m_prompt;
    std::unique_ptr<TConsoleContext> m_context;
    // Owns the dialog under test. Assigning a new one destroys the previous one, and cleanup
    // destroys the last one.
    std::unique_ptr<TfrmEditUser> m_dlg;
};

void TestEditUser::initTestCase()
{
    SetPrompt(&m_prompt);
    m_context = std::make_unique<TConsoleContext>(M4TestDB::conn());
    // The expected new ID 1000004 assumes this base. With the seeded 1000003 already in the range,
    // the next free ID is 1000004, while 2000001 lies outside the range.
    QCOMPARE(m_context->idBase(), 1000000);
}

void TestEditUser::init()
{
    // Clears the answers and the record of shown prompts that a previous case left behind.
    m_prompt = TScriptedPrompt();
    M4TestDB::reset();
    // Group 6 sorts before group 5 by name, so the combo order differs from the ID order.
    M4TestDB::exec(QStringLiteral("INSERT INTO usergroups (UserGroupID, UserGroupName) VALUES "
                                  "(5, 'Dispečeri'), (6, 'Administracija')"));
    // Beside this site's range: another site's user and one of this site.
    M4TestDB::exec(QStringLiteral("INSERT INTO users (UserID, UserName, UserPassword, UserGroupID, IsAdmin, "
                                  "UserCanCall, UserWatchAlarm, UserSendSMS) VALUES "
                                  "(2000001, 'Daleki', '', 0, 'Y', 'Y', 'Y', 'Y'), "
                                  "(1000003, 'Marko', OLD_PASSWORD('stara'), 6, 'y', 'Y', 'N', 'Y')"));
}

void TestEditUser::cleanup()
{
    m_dlg.reset();
    // These undo state that single cases leave on the shared connection. passwordInTheServersForm
    // sets old_passwords for the session, and failedWriteKeepsTheDialog creates the two triggers.
    // IF EXISTS makes the drops harmless in every other case.
    ExecuteSQL(M4TestDB::conn(), QStringLiteral("SET SESSION old_passwords=0"));
    ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS users_refuse_insert"));
    ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS users_refuse_update"));
}

TfrmEditUser *TestEditUser::open(bool newMode, int userID)
{
    // Replacing m_dlg destroys any dialog opened earlier in the same case, as in
    // cancelWritesNothing.
    m_dlg = std::make_unique<TfrmEditUser>();
    m_dlg->setContext(*m_context);
    if (newMode)
        m_dlg->setNewMode();
    else
        m_dlg->setEditMode(userID);
    m_dlg->show();
    return m_dlg.get();
}

void TestEditUser::controls()
{
    // The seeded user 1000003 has group 6 and IsAdmin 'y' in lower case. This case therefore
    // checks both the group selection and the rule that only an upper-case "Y" checks a box.
    TfrmEditUser *dlg = open(false, 1000003);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Edit user"));
    // Each button must carry the same text as its caption and as its accessible name.
    const QList<QPair<const char *, QString>> captions = {
        {"cxButton1", "Groups..."}, {"btnChangePassword", "Change password"}, {"btnOk", "Ok"}, {"btnCancel", "Cancel"}};
    for (const auto &c : captions) {
        auto *b = control<QPushButton>(dlg, c.first);
        QVERIFY2(b, c.first);
        QCOMPARE(b->text(), c.second);
        QCOMPARE(b->accessibleName(), c.second);
    }
    const QList<QPair<const char *, QString>> checks = {{"cbAdministrator", "Administrator"},
                                                        {"cbCallOnline", "Allowed to connect on-line"},
                                                        {"cbWatchAlarm", "Watching alarm events"},
                                                        {"cbSMSSend", "SMS sending"}};
    for (const auto &c : checks) {
        auto *cb = control<QCheckBox>(dlg, c.first);
        QVERIFY2(cb, c.first);
        QCOMPARE(cb->text(), c.second);
        QCOMPARE(cb->accessibleName(), c.second);
    }
    auto *edtName = control<QLineEdit>(dlg, "edtName");
    auto *edtGroup = control<QComboBox>(dlg, "edtGroup");
    QVERIFY(edtName && edtGroup);
    QCOMPARE(edtName->accessibleName(), QStringLiteral("User name"));
    QVERIFY(edtName->font().bold());
    QCOMPARE(edtGroup->accessibleName(), QStringLiteral("Group"));
    // The group combo must sit inside the first tab, not just anywhere in the dialog.
    auto *tabs = dlg->findChild<QTabWidget *>();
    QVERIFY(tabs);
    QCOMPARE(tabs->tabText(0), QStringLiteral("User properties"));
    QVERIFY(tabs->widget(0)->isAncestorOf(edtGroup));
    for (const char *name : {"acRefreshGroups", "acEditGroups", "acRefreshData"})
        QVERIFY2(control<QAction>(dlg, name), name);

    // Groups by name after "Negrupirano"; every item has its image.
    QCOMPARE(comboItems(edtGroup), QStringList({"Negrupirano=0", "Administracija=6", "Dispečeri=5"}));
    // Index 1 is the first real group, after the item with data 0.
    QVERIFY(!edtGroup->itemIcon(1).isNull());
    // The row as loaded: only "Y" checks a box.
    QCOMPARE(edtName->text(), QStringLiteral("Marko"));
    QCOMPARE(edtGroup->currentText(), QStringLiteral("Administracija"));
    QVERIFY(!control<QCheckBox>(dlg, "cbAdministrator")->isChecked());
    QVERIFY(control<QCheckBox>(dlg, "cbCallOnline")->isChecked());
    QVERIFY(!control<QCheckBox>(dlg, "cbWatchAlarm")->isChecked());
    QVERIFY(control<QCheckBox>(dlg, "cbSMSSend")->isChecked());
    QCOMPARE(dlg->focusWidget(), edtName);
    // The status label appears only when loading fails; see failedUserReadRefusesOk and
    // failedGroupReadIsShown.
    QVERIFY(control<QLabel>(dlg, "lbStatus")->isHidden());
    // Nobody has handed over the user-groups window.
    QVERIFY(!control<QPushButton>(dlg, "cxButton1")->isEnabled());
}

void TestEditUser::newUserRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("checked");    // the boxes checked, by object name
    // The layout is name|password|group|admin|on-line|alarm|SMS. The password stays empty because
    // "Change password" is never used in these rows.
    QTest::addColumn<QString>("expected");   // the row after the ID
    QTest::newRow("nothing set") << "Ana" << 0 << "" << "Ana||0|N|N|N|N";
    QTest::newRow("administrator") << "Ana" << 5 << "cbAdministrator" << "Ana||5|Y|N|N|N";
    QTest::newRow("on-line") << "Ana" << 6 << "cbCallOnline" << "Ana||6|N|Y|N|N";
    QTest::newRow("alarms") << "Ana" << 0 << "cbWatchAlarm" << "Ana||0|N|N|Y|N";
    QTest::newRow("sms") << "Ana" << 0 << "cbSMSSend" << "Ana||0|N|N|N|Y";
    // The quote, the backslash, "%2" and the non-ASCII letters would show up broken if the name
    // were pasted into SQL unescaped or passed through another QString::arg.
    QTest::newRow("everything, awkward name")
        << "Ivo \"Mali\" \\ 100%2 Đurđević" << 5 << "cbAdministrator,cbCallOnline,cbWatchAlarm,cbSMSSend"
        << "Ivo \"Mali\" \\ 100%2 Đurđević||5|Y|Y|Y|Y";
    QTest::newRow("empty name") << "" << 0 << "" << "||0|N|N|N|N";
}

void TestEditUser::newUserRow()
{
    QFETCH(QString, name);
    QFETCH(int, group);
    QFETCH(QString, checked);
    QFETCH(QString, expected);
    TfrmEditUser *dlg = open(true);
    auto *edtGroup = control<QComboBox>(dlg, "edtGroup");
    QCOMPARE(edtGroup->currentData().toInt(), 0);
    QVERIFY(control<QLineEdit>(dlg, "edtName")->text().isEmpty());
    control<QLineEdit>(dlg, "edtName")->setText(name);
    // For group 0 this picks the first item, the one with data 0, which is also what new mode
    // selects at the start.
    edtGroup->setCurrentIndex(edtGroup->findData(group));
    // SkipEmptyParts turns an empty list into no boxes at all, rather than one lookup of an empty
    // object name.
    for (const QString &cb : checked.split(QLatin1Char(','), Qt::SkipEmptyParts))
        control<QCheckBox>(dlg, cb.toLatin1().constData())->setChecked(true);
    control<QPushButton>(dlg, "btnOk")->click();

    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // A valid new user is saved without any message or prompt.
    QVERIFY(m_prompt.shown.isEmpty());
    // The next ID of this site's range.
    QCOMPARE(dlg->userID(), 1000004);
    QCOMPARE(row(1000004), QStringLiteral("1000004|") + expected);
    // Three rows are the two seeded users plus exactly the one inserted.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM users")), QStringLiteral("3"));
}

void TestEditUser::editWritesFieldsAndKeepsHash()
{
    // The expected hash is taken from the server before the dialog opens. An unchanged password
    // must then be written back byte for byte, not hashed again.
    const QString stored = server(QStringLiteral("OLD_PASSWORD('stara')"));
    TfrmEditUser *dlg = open(false, 1000003);
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Marko \"M\""));
    auto *edtGroup = control<QComboBox>(dlg, "edtGroup");
    edtGroup->setCurrentIndex(edtGroup->findData(5));
    control<QCheckBox>(dlg, "cbWatchAlarm")->setChecked(true);
    control<QCheckBox>(dlg, "cbSMSSend")->setChecked(false);
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(dlg->userID(), 1000003);
    // Trace: the new name, the old hash, group 5, and admin 'N', because the unchecked box writes
    // N over the stored 'y'. Then on-line stays Y, alarm becomes Y because it was just checked,
    // and SMS becomes N because it was just cleared.
    QCOMPARE(row(1000003), QStringLiteral("1000003|Marko \"M\"|%1|5|N|Y|Y|N").arg(stored));
    // The other rows are not touched.
    QCOMPARE(row(2000001), QStringLiteral("2000001|Daleki||0|Y|Y|Y|Y"));
}

// A typed name reaches the row byte for byte, stored new or over another name, and moves
// no other value of its row or of another.
void TestEditUser::typedName()
{
    QFETCH(QString, text);
    TZConnection *c = M4TestDB::conn();
    const QString others = row(1000003) + row(2000001);
    // This goes past the dialog to the record functions, using the same 1000000 base as the
    // context.
    TUserRecord r;
    r.UserName = text;
    r.UserGroupID = 6;
    r.UserPassword = QStringLiteral("3fa5e2f44619a63e");
    r.CanCall = true;
    r.SendSMS = true;
    // First path: the typed name goes into a new row.
    const int added = InsertUserRecord(c, r, 1000000);
    r.UserName = QStringLiteral("Ana");
    // Second path: a row is saved under a plain name, and the typed name is then written over it
    // by UpdateUserRecord.
    r.UserID = InsertUserRecord(c, r, 1000000);
    r.UserName = text;
    UpdateUserRecord(c, r);

    const QString name = QStringLiteral("SELECT UserName FROM users WHERE UserID=");
    for (int id : {added, r.UserID}) {
        // The stored bytes must equal the UTF-8 of the text for both IDs. The rest of each row
        // keeps the hash, group 6 and only the on-line and SMS flags.
        QCOMPARE(M4StoredBytes(name + QString::number(id)), text.toUtf8());
        QCOMPARE(row(id), QString::number(id) + QLatin1Char('|') + text + QStringLiteral("|3fa5e2f44619a63e|6|N|Y|N|Y"));
    }
    QCOMPARE(row(1000003) + row(2000001), others);
    // The count is four: two seeded rows and the two inserted here.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM users")), QStringLiteral("4"));
}

void TestEditUser::cancelWritesNothing()
{
    const QString before = row(1000003);
    TfrmEditUser *dlg = open(false, 1000003);
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Drugi"));
    // The password change runs to the end before cancelling, so Cancel must also drop a hash that
    // is already computed.
    m_prompt.inputAnswers = {QStringLiteral("stara"), QStringLiteral("nova"), QStringLiteral("nova")};
    control<QPushButton>(dlg, "btnChangePassword")->click();
    control<QPushButton>(dlg, "btnCancel")->click();
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QCOMPARE(row(1000003), before);

    dlg = open(true);
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Novi"));
    control<QPushButton>(dlg, "btnCancel")->click();
    // In new mode, Cancel adds no row and the count stays at the two seeded users.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM users")), QStringLiteral("2"));
}

void TestEditUser::passwordChange_data()
{
    QTest::addColumn<bool>("newMode");
    QTest::addColumn<QString>("stored");       // SQL expression for the edited user's hash
    // When there are fewer answers than prompts, the first unanswered prompt is cancelled, and the
    // prompts after it must not appear at all.
    QTest::addColumn<QStringList>("answers");  // typed into the prompts; fewer: the next is cancelled
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QString>("message");      // error shown, or empty
    // '' means the column ends up as an empty string, not a hash. This happens on a mismatch or
    // cancel in new mode, and when the new password is set to empty.
    QTest::addColumn<QString>("saved");        // SQL expression for the hash OK writes

    const QStringList newPrompts = {kNew, kAgain};
    const QStringList editPrompts = {kOld, kNew, kAgain};
    const QString awkward = QStringLiteral("a\"b\\c%2 šđ");
    // Hashed over the Windows-1250 bytes the installation's other consoles send.
    const QString awkwardSQL = QStringLiteral("PASSWORD(") + cp1250Bytes(awkward) + QLatin1Char(')');
    QTest::newRow("new user") << true << "''" << QStringList{"nova", "nova"} << newPrompts << ""
                              << "PASSWORD('nova')";
    QTest::newRow("new user, awkward text") << true << "''" << QStringList{awkward, awkward} << newPrompts << ""
                                            << awkwardSQL;
    QTest::newRow("new user, entries differ") << true << "''" << QStringList{"nova", "Nova"} << newPrompts
                                              << "Krivo unešena lozinka" << "''";
    QTest::newRow("new user, second cancelled") << true << "''" << QStringList{"nova"} << newPrompts << "" << "''";
    QTest::newRow("new hash") << false << "PASSWORD('stara')" << QStringList{"stara", "nova", "nova"} << editPrompts
                              << "" << "PASSWORD('nova')";
    QTest::newRow("old hash") << false << "OLD_PASSWORD('šifra')" << QStringList{"šifra", awkward, awkward}
                              << editPrompts << "" << awkwardSQL;
    // The stored hash was made over Windows-1250 bytes. Typing the same letters as Unicode must
    // still match it as the old password.
    QTest::newRow("old hash, windows-1250") << false << "OLD_PASSWORD(" + cp1250Bytes("čćžšđ ČĆŽŠĐ") + ")"
                                            << QStringList{"čćžšđ ČĆŽŠĐ", "nova", "nova"} << editPrompts << ""
                                            << "PASSWORD('nova')";
    QTest::newRow("new hash, windows-1250") << false << "PASSWORD(" + cp1250Bytes("Žuta") + ")"
                                            << QStringList{"Žuta", "nova", "nova"} << editPrompts << ""
                                            << "PASSWORD('nova')";
    // A password that was never set accepts an empty old entry.
    QTest::newRow("never set") << false << "''" << QStringList{"", "nova", "nova"} << editPrompts << ""
                               << "PASSWORD('nova')";
    QTest::newRow("set to empty") << false << "PASSWORD('stara')" << QStringList{"stara", "", ""} << editPrompts
                                  << "" << "''";
    QTest::newRow("wrong old") << false << "PASSWORD('stara')" << QStringList{"Stara", "nova", "nova"}
                               << editPrompts << "Krivo unešena stara lozinka" << "PASSWORD('stara')";
    QTest::newRow("wrong old, never set") << false << "''" << QStringList{"x", "nova", "nova"} << editPrompts
                                          << "Krivo unešena stara lozinka" << "''";
    // The two entries differ only by a trailing space, which must be enough to refuse them.
    QTest::newRow("entries differ") << false << "PASSWORD('stara')" << QStringList{"stara", "nova", "nova "}
                                    << editPrompts << "Krivo unešena lozinka" << "PASSWORD('stara')";
    // With no answers, the first prompt is cancelled and is the only prompt shown.
    QTest::newRow("old cancelled") << false << "PASSWORD('stara')" << QStringList{} << QStringList{kOld} << ""
                                   << "PASSWORD('stara')";
}

void TestEditUser::passwordChange()
{
    QFETCH(bool, newMode);
    QFETCH(QString, stored);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, prompts);
    QFETCH(QString, message);
    QFETCH(QString, saved);
    // The edited user's hash is set from the row's SQL expression before the dialog loads it. The
    // dialog is opened in new mode too, but open ignores the ID there.
    M4TestDB::exec(QStringLiteral("UPDATE users SET UserPassword=%1 WHERE UserID=1000003").arg(stored));
    TfrmEditUser *dlg = open(newMode, 1000003);
    m_prompt.inputAnswers = answers;
    control<QPushButton>(dlg, "btnChangePassword")->click();

    QStringList shownPrompts;
    QStringList messages;
    for (const TScriptedPrompt::Shown &s : m_prompt.shown) {
        if (s.kind == QLatin1String("input")) {
            // The scripted prompt records an input prompt as "caption|label".
            const QStringList parts = s.text.split(QLatin1Char('|'));
            QCOMPARE(parts.value(0), parts.value(1));    // caption and label are the same text
            shownPrompts << parts.value(0);
        } else {
            // Every message shown outside the inputs must be an error.
            QCOMPARE(s.icon, int(IPrompt::Error));
            messages << s.text;
        }
    }
    QCOMPARE(shownPrompts, prompts);
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});

    // Nothing is written before OK.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT UserPassword FROM users WHERE UserID=1000003")),
             server(stored));
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    const QString hash = M4TestDB::value(
        QStringLiteral("SELECT UserPassword FROM users WHERE UserID=%1").arg(dlg->userID()));
    QCOMPARE(hash, server(saved));
    // The check applies only when every prompt was answered without an error. Otherwise the hash
    // is the old or empty value, not one built from the last answer.
    if (message.isEmpty() && answers.size() == prompts.size())
        QVERIFY(PasswordMatches(hash, answers.last()));
}

void TestEditUser::passwordInTheServersForm_data()
{
    QTest::addColumn<int>("oldPasswords");    // the server's @@old_passwords
    QTest::addColumn<bool>("newMode");
    QTest::newRow("new hashes, new user") << 0 << true;
    QTest::newRow("new hashes, edited user") << 0 << false;
    QTest::newRow("old hashes, new user") << 1 << true;
    QTest::newRow("old hashes, edited user") << 1 << false;
}

// A password with Croatian letters, set here, in the form the server's PASSWORD() gives
// for the Windows-1250 text the other consoles send.
void TestEditUser::passwordInTheServersForm()
{
    QFETCH(int, oldPasswords);
    QFETCH(bool, newMode);
    // This is session-level and undone in cleanup. With 1, the server's PASSWORD() gives the old
    // 16-character form.
    M4TestDB::exec(QStringLiteral("SET SESSION old_passwords=%1").arg(oldPasswords));
    const QString typed = QStringLiteral("Šišmiš-čvorak 7");
    TfrmEditUser *dlg = open(newMode, 1000003);
    m_prompt.inputAnswers = newMode ? QStringList{typed, typed} : QStringList{"stara", typed, typed};
    control<QPushButton>(dlg, "btnChangePassword")->click();
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    const QString hash =
        M4TestDB::value(QStringLiteral("SELECT UserPassword FROM users WHERE UserID=%1").arg(dlg->userID()));
    // 16 characters for the old form, 41 ('*' plus 40 hex digits) for the new one. The dialog must
    // follow the server's setting in either case.
    QCOMPARE(hash.size(), oldPasswords ? 16 : 41);
    // The expected hash comes from the server's own PASSWORD() over the Windows-1250 bytes, so the
    // dialog's hash agrees with what the other consoles would produce.
    QCOMPARE(hash, server(QStringLiteral("PASSWORD(") + cp1250Bytes(typed) + QLatin1Char(')')));
    QVERIFY(PasswordMatches(hash, typed));
}

void TestEditUser::userDeletedMeanwhileIsNotSaved()
{
    TfrmEditUser *dlg = open(false, 1000003);
    control<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("Drugi"));
    // A second connection deletes the user while the dialog is open, without going through the
    // dialog.
    auto other = M4TestDB::newConnection();
    ExecuteSQL(other.get(), QStringLiteral("DELETE FROM users WHERE UserID=1000003"));
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(m_prompt.texts(), QStringList{"Korisnik je u međuvremenu obrisan; ništa nije spremljeno."});
    QCOMPARE(m_prompt.shown.last().icon, int(IPrompt::Error));
    QVERIFY(dlg->isVisible());
    // OK must not recreate the row. Only 2000001 remains, and no transaction is left open.
    QCOMPARE(row(1000003), QString());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM users")), QStringLiteral("1"));
    QVERIFY(!M4TestDB::conn()->InTransaction());
}

void TestEditUser::failedUserReadRefusesOk_data()
{
    // true: the users table is unavailable while the dialog loads. false: the row simply no longer
    // exists.
    QTest::addColumn<bool>("tableAway");
    QTest::addColumn<QString>("shown");
    // A failed read must show the server's error, which names the table. A missing row must show a
    // message with its ID.
    QTest::newRow("read fails") << true << "users";
    QTest::newRow("user gone") << false << "Korisnik 1000003 ne postoji.";
}

void TestEditUser::failedUserReadRefusesOk()
{
    QFETCH(bool, tableAway);
    QFETCH(QString, shown);
    const QString before = row(1000003);
    TfrmEditUser *dlg = nullptr;
    if (tableAway) {
        // The table is away only inside this scope, so the table is usable again at the steps
        // below.
        TTableAway away(QStringLiteral("users"));
        dlg = open(false, 1000003);
    } else {
        M4TestDB::exec(QStringLiteral("DELETE FROM users WHERE UserID=1000003"));
        dlg = open(false, 1000003);
    }
    auto *lbStatus = control<QLabel>(dlg, "lbStatus");
    QVERIFY(!lbStatus->isHidden());
    QVERIFY2(lbStatus->text().contains(shown), qPrintable(lbStatus->text()));
    auto *btnOk = control<QPushButton>(dlg, "btnOk");
    QVERIFY(!btnOk->isEnabled());
    QVERIFY(!control<QPushButton>(dlg, "btnChangePassword")->isEnabled());
    // The table is back: still nothing may be written over the row (or make it again).
    QTest::keyClick(dlg, Qt::Key_Return);
    btnOk->click();
    QVERIFY(dlg->isVisible());
    QCOMPARE(row(1000003), tableAway ? before : QString());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM users")), tableAway ? "2" : "1");
    // Cancel still closes it.
    control<QPushButton>(dlg, "btnCancel")->click();
    QVERIFY(!dlg->isVisible());
}

void TestEditUser::failedGroupReadIsShown()
{
    // Group 5 is set up front, so the check below can show that a group missing from the combo
    // still survives a save.
    M4TestDB::exec(QStringLiteral("UPDATE users SET UserGroupID=5 WHERE UserID=1000003"));
    TfrmEditUser *dlg = nullptr;
    {
        TTableAway away(QStringLiteral("usergroups"));
        dlg = open(false, 1000003);
    }
    auto *lbStatus = control<QLabel>(dlg, "lbStatus");
    QVERIFY(!lbStatus->isHidden());
    QVERIFY2(lbStatus->text().startsWith(QStringLiteral("Grupe korisnika nisu učitane: ")),
             qPrintable(lbStatus->text()));
    QVERIFY2(lbStatus->text().contains(QStringLiteral("usergroups")), qPrintable(lbStatus->text()));
    auto *edtGroup = control<QComboBox>(dlg, "edtGroup");
    // Only the item with data 0 remains. The user's group 5 has no item, so nothing is selected.
    QCOMPARE(comboItems(edtGroup), QStringList{"Negrupirano=0"});
    QCOMPARE(edtGroup->currentIndex(), -1);
    // The user's group is not lost by saving.
    control<QPushButton>(dlg, "btnOk")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // With no selection, the save keeps the group that was loaded instead of writing 0.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT UserGroupID FROM users WHERE UserID=1000003")),
             QStringLiteral("5"));
}

void TestEditUser::failedWriteKeepsTheDialog_data()
{
    QTest::addColumn<bool>("newMode");
    QTest::newRow("insert") << true;
    QTest::newRow("update") << false;
}

void TestEditUser::failedWriteKeepsTheDialog()
{
    // With newMode, the refused write is the insert; otherwise it is the update of user 1000003.
    QFETCH(bool, newMode);
    // The server refuses some names, as it would refuse a write for any other reason.
    for (const char *event : {"insert", "update"})
        M4TestDB::exec(QStringLiteral("CREATE TRIGGER users_refuse_%1 BEFORE %1 ON users FOR EACH ROW "
                                      "BEGIN IF NEW.UserName LIKE 'Odbij%' THEN "
                                      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Ime odbijeno'; END IF; END")
                           .arg(QLatin1String(event)));
    const QString before = row(1000003);
    TfrmEditUser *dlg = open(newMode, 1000003);
    auto *edtName = control<QLineEdit>(dlg, "edtName");
    edtName->setText(QStringLiteral("Odbij me"));
    control<QCheckBox>(dlg, "cbAdministrator")->setChecked(true);
    m_prompt.inputAnswers = newMode ? QStringList{"nova", "nova"} : QStringList{"stara", "nova", "nova"};
    control<QPushButton>(dlg, "btnChangePassword")->click();
    // Only the input prompts have been shown so far: two in new mode, three in edit mode.
    QCOMPARE(m_prompt.shown.size(), newMode ? 2 : 3);
    auto *btnOk = control<QPushButton>(dlg, "btnOk");
    btnOk->click();

    // The refused write adds exactly one error message, which carries the trigger's text.
    QCOMPARE(m_prompt.shown.size(), newMode ? 3 : 4);
    QCOMPARE(m_prompt.shown.last().icon, int(IPrompt::Error));
    QVERIFY2(m_prompt.lastText().contains(QStringLiteral("Ime odbijeno")), qPrintable(m_prompt.lastText()));
    QVERIFY(dlg->isVisible());
    // The typed name and the checked box survive, so the user can correct the name and try again.
    QCOMPARE(edtName->text(), QStringLiteral("Odbij me"));
    QVERIFY(control<QCheckBox>(dlg, "cbAdministrator")->isChecked());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM users")), QStringLiteral("2"));
    QCOMPARE(row(1000003), before);
    QVERIFY(!M4TestDB::conn()->InTransaction());
    // In new mode the dialog reports no ID while nothing was inserted.
    QCOMPARE(dlg->userID(), newMode ? 0 : 1000003);
    // The ID that was tried is free for every other client.
    auto other = M4TestDB::newConnection();
    TOMXDirQuery q(other.get());
    // MySQL's IS_FREE_LOCK gives 1 when no connection holds that named lock. Checking from a
    // second connection shows that the dialog released the lock for the ID it tried.
    q.SQL = QStringLiteral("SELECT IS_FREE_LOCK(\"%1.users.1000004\")").arg(M4TestDB::databaseName());
    q.Open();
    QCOMPARE(q.FieldByIndex(0), QStringLiteral("1"));

    // A second OK with a name the server takes writes one whole row.
    edtName->setText(QStringLiteral("Prihvati"));
    btnOk->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // No further message is shown on success.
    QCOMPARE(m_prompt.shown.size(), newMode ? 3 : 4);
    QCOMPARE(dlg->userID(), newMode ? 1000004 : 1000003);
    // Trace: the hash of 'nova' from the first attempt is still used, and admin is Y. New mode has
    // group 0 and N|N|N. Edit mode keeps group 6 and the seeded Y|N|Y.
    QCOMPARE(row(dlg->userID()),
             QStringLiteral("%1|Prihvati|%2|%3|Y|%4")
                 .arg(dlg->userID())
                 .arg(server(QStringLiteral("PASSWORD('nova')")))
                 .arg(newMode ? "0" : "6", newMode ? "N|N|N" : "Y|N|Y"));
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM users")), newMode ? "3" : "2");
}

void TestEditUser::groupsButtonRefreshesTheChoice_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("elsewhere");     // run while the user-groups window is open
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("shown");         // the chosen item's text afterwards; empty: none
    // The chosen group is picked before the button is clicked. The SQL then runs inside the
    // handler, as if typed into the groups window.
    QTest::newRow("choice survives") << 5 << "INSERT INTO usergroups SET UserGroupID=7, UserGroupName='Bravari'"
                                     << QStringList{"Negrupirano=0", "Administracija=6", "Bravari=7", "Dispečeri=5"}
                                     << "Dispečeri";
    QTest::newRow("renamed") << 5 << "UPDATE usergroups SET UserGroupName='Vozači' WHERE UserGroupID=5"
                             << QStringList{"Negrupirano=0", "Administracija=6", "Vozači=5"} << "Vozači";
    QTest::newRow("group deleted") << 5 << "DELETE FROM usergroups WHERE UserGroupID=5"
                                   << QStringList{"Negrupirano=0", "Administracija=6"} << "";
    QTest::newRow("no group") << 0 << "DELETE FROM usergroups WHERE UserGroupID=5"
                              << QStringList{"Negrupirano=0", "Administracija=6"} << "Negrupirano";
}

void TestEditUser::groupsButtonRefreshesTheChoice()
{
    QFETCH(int, chosen);
    QFETCH(QString, elsewhere);
    QFETCH(QStringList, items);
    QFETCH(QString, shown);
    // This case does not use open, because the handler must be installed before show for the
    // button to be enabled.
    m_dlg = std::make_unique<TfrmEditUser>();
    TfrmEditUser *dlg = m_dlg.get();
    dlg->setContext(*m_context);
    dlg->setEditMode(1000003);
    QWidget *parentSeen = nullptr;
    // The handler stands in for the user-groups window. It runs synchronously inside the click,
    // which lets the asserts below rely on it having finished.
    dlg->setEditGroupsHandler([&](QWidget *parent) {
        parentSeen = parent;
        M4TestDB::exec(elsewhere);
    });
    dlg->show();
    auto *edtGroup = control<QComboBox>(dlg, "edtGroup");
    edtGroup->setCurrentIndex(edtGroup->findData(chosen));
    auto *cxButton1 = control<QPushButton>(dlg, "cxButton1");
    QVERIFY(cxButton1->isEnabled());
    cxButton1->click();
    QCOMPARE(parentSeen, dlg);
    // After the click the combo is rebuilt from the server, and the selection is found again by
    // group ID.
    QCOMPARE(comboItems(edtGroup), items);
    QCOMPARE(edtGroup->currentText(), shown);
    // A deleted group leaves no selection, not a fallback to some other item.
    QCOMPARE(edtGroup->currentIndex() < 0, shown.isEmpty());
}

void TestEditUser::enterMovesToTheNextControl()
{
    TfrmEditUser *dlg = open(false, 1000003);
    // The keyboard focus checks need the window to be active; QTRY_COMPARE waits for the focus to
    // land on the name field.
    QApplication::setActiveWindow(dlg);
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    auto *edtName = control<QLineEdit>(dlg, "edtName");
    QTRY_COMPARE(QApplication::focusWidget(), edtName);
    // "Groups..." is disabled here and is passed over.
    const QStringList expected = {"edtGroup", "cbAdministrator", "cbCallOnline", "cbWatchAlarm", "cbSMSSend",
                                  "btnChangePassword"};
    for (const QString &name : expected) {
        // Each Return is sent to whichever widget has focus and must move focus on by one, in the
        // order listed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    QVERIFY(dlg->isVisible());
    // Section 1 of the row is UserName. Return must not have saved the dialog, and no prompt must
    // have been opened.
    QCOMPARE(row(1000003).section(QLatin1Char('|'), 1, 1), QStringLiteral("Marko"));
    QVERIFY(m_prompt.shown.isEmpty());
}

// This creates the application object that the widgets need and runs every private slot.
QTEST_MAIN(TestEditUser)
#include "tst_edituser.moc"
