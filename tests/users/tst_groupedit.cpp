// The group-tree editor: loading, groups stored at once on insert, the rows Ok writes,
// Cancel, failed writes that leave everything as it was, and hierarchies written by
// other programs.
#include "console/omxcConsoleContext.h"
#include "m4testdb.h"
#include "m4testtext.h"
#include "platform/orgchart.h"
#include "platform/prompt.h"
#include "users/omxcGroupEdit.h"
#include "users/vsk45GroupEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Drives the group-tree editor dialog TfrmGroupEdit and its TGroupEdit model against a test
// database that is reset before each case, and calls the SQL-building helpers directly. The
// helpers in the anonymous namespace do four things: seed dbgroups and usergrouplink rows, read
// them back as pipe- or slash-joined strings, probe row locks from a second connection, and answer
// the colour dialog. Each case opens the dialog for a kind number, drives the org chart, check
// boxes and buttons, then compares stored rows, the user's group list and the prompts recorded by
// the scripted prompt. The metatype declaration lets QFETCH carry TGroupEditRecord values in
// data-driven rows.
Q_DECLARE_METATYPE(TGroupEditRecord)

namespace {
// The chart reports this key as the parent of a top-level node and as the selected key when
// nothing is selected.
constexpr int No = TOrgChart::NoKey;
// Matches the UserGroupID that init gives the user, so links the editor writes appear as
// "5/<letter>/<id>" in linkRows.
constexpr int kUserGroup = 5;

// Writes a row straight into dbgroups, bypassing the editor. In and out take "Y" or "N", and only
// the name is escaped. The default colour 16777215 is 0xFFFFFF, which reads the same in either
// byte order.
void addGroup(int id, const QString &letter, const QString &name, int parent, const QString &in = "N",
              const QString &out = "N", int color = 16777215)
{
    // All values except the colour are quoted, as in the editor's own statements.
    M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups SET DBGroupID=\"%1\", DBType=\"%2\", DBGroupName=\"%3\", "
                                  "ParentID=\"%4\", DBGroupIn=\"%5\", DBGroupOut=\"%6\", DBGroupColor=%7")
                       .arg(id)
                       .arg(letter, EscapeSQL(name))
                       .arg(parent)
                       .arg(in, out)
                       .arg(color));
}

// Writes a usergrouplink row directly; userGroup may differ from kUserGroup to prove that the
// editor leaves other user groups' links alone.
void addLink(int userGroup, const QString &letter, int id)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO usergrouplink SET UserGroupID=%1, LinkType=\"%2\", LinkID=%3")
                       .arg(userGroup)
                       .arg(letter)
                       .arg(id));
}

// "id|type|name|parent|in|out|colour" per row, by ID.
QStringList groupRows()
{
    // IFNULL marks a NULL name as "<null>", while an empty name leaves an empty field, as in
    // "1000002|C||0|N|N|16777215". GROUP_CONCAT yields NULL on an empty table.
    const QString all = M4TestDB::value(QStringLiteral(
        "SELECT GROUP_CONCAT(CONCAT_WS('|', DBGroupID, DBType, IFNULL(DBGroupName, '<null>'), ParentID, DBGroupIn, "
        "DBGroupOut, DBGroupColor) ORDER BY DBGroupID SEPARATOR ';') FROM dbgroups"));
    // Splitting an empty QString would give one empty element, so no rows must map to an empty
    // list.
    return all.isEmpty() ? QStringList() : all.split(QLatin1Char(';'));
}

QString groupRow(int id)
{
    // Omits the ID and the type letter. CONCAT_WS skips a NULL name entirely instead of leaving an
    // empty field, so a NULL name shifts the remaining fields left.
    return M4TestDB::value(QStringLiteral("SELECT CONCAT_WS('|', DBGroupName, ParentID, DBGroupIn, DBGroupOut, "
                                          "DBGroupColor) FROM dbgroups WHERE DBGroupID=%1")
                               .arg(id));
}

// "usergroup/type/id" per row.
QStringList linkRows()
{
    // The order is by user group and then by link ID, not by letter, so "5/A/10" precedes
    // "5/C/12".
    const QString all = M4TestDB::value(QStringLiteral(
        "SELECT GROUP_CONCAT(CONCAT(UserGroupID, '/', LinkType, '/', LinkID) ORDER BY UserGroupID, LinkID "
        "SEPARATOR ';') FROM usergrouplink"));
    return all.isEmpty() ? QStringList() : all.split(QLatin1Char(';'));
}

// Opens a fresh connection and asks whether the named lock "<database>.dbgroups.<id>" is free;
// IS_FREE_LOCK returns 1 only when no session holds it.
bool lockFree(int id)
{
    auto other = M4TestDB::newConnection();
    TOMXDirQuery q(other.get());
    q.SQL = QStringLiteral("SELECT IS_FREE_LOCK(\"%1.dbgroups.%2\")").arg(M4TestDB::databaseName()).arg(id);
    q.Open();
    return q.FieldByIndex(0) == QLatin1String("1");
}

// Picks a colour in the editor's colour dialog.
void pickColor(QPushButton *button, const QColor &color)
{
    // The zero-delay timer fires inside the modal loop that the click below starts. QTRY_VERIFY
    // waits until the colour dialog is the active modal widget, then sets the colour and accepts
    // it. Using the button as context drops the call if the button is destroyed first.
    QTimer::singleShot(0, button, [color] {
        QTRY_VERIFY(qobject_cast<QColorDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        dialog->setCurrentColor(color);
        dialog->accept();
    });
    // Returns only after the modal colour dialog has closed, so callers can check the chosen
    // colour right away.
    QTest::mouseClick(button, Qt::LeftButton);
}
} // namespace

// The slots run in declaration order, with init and cleanup around each one. A test slot with a
// _data partner runs once for each row its partner adds.
class TestGroupEdit : public QObject {
    Q_OBJECT
private slots:
    // Opens the shared connection once before any case, so the first init's reset does not pay for
    // connecting.
    void initTestCase() { M4TestDB::conn(); }
    void init();
    void cleanup();

    void statements_data();
    void statements();
    void kinds_data();
    void kinds();
    void visibleGroups_data();
    void visibleGroups();
    void insertStoresAtOnce();
    void failedInsertAddsNothing();
    void okWritesWhatIsShown();
    void typedNames_data() { M4AddTypedTextRows(); }
    void typedNames();
    void unnamedGroup();
    void objectFlags_data();
    void objectFlags();
    void deleteThenOk();
    void cancel_data();
    void cancel();
    void failedOkChangesNothing();
    void failedCancel_data();
    void failedCancel();
    void foreignHierarchies();
    void dropOntoDescendant();
    void unknownKind();
    void failedRead();

private:
    void open(int kind);
    // Looked up by object name each time, so it stays valid after open replaces the dialog.
    TOrgChart *chart() const { return m_dlg->findChild<TOrgChart *>(QStringLiteral("edtTree")); }
    template <class T> T *control(const char *name) const
    {
        // A missing control aborts the whole run through qFatal instead of letting a null pointer
        // crash inside a QCOMPARE.
        T *c = m_dlg->findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    void rename(int key, const QString &text);

    // Records every message as an entry in shown, with its icon and text; cases assert on its
    // count to prove that no error or exactly one error was reported.
    TScriptedPrompt m_prompt;
    std::unique_ptr<TConsoleContext> m_context;
    // Declared after m_context, so even without cleanup the dialog is destroyed before the context
    // it was given.
    std::unique_ptr<TfrmGroupEdit> m_dlg;
};

void TestGroupEdit::init()
{
    M4TestDB::reset();
    // A fresh prompt per case, so shown starts empty.
    m_prompt = TScriptedPrompt();
    SetPrompt(&m_prompt);
    m_context = std::make_unique<TConsoleContext>(M4TestDB::conn());
    TDBSettings settings;
    // New group IDs come from this base: the first insert on an empty table gets 1000001, and the
    // next one gets 1000002 when 1000001 already exists.
    settings.IDBase = 1000000;
    m_context->setDBSettings(settings);
    TOMXUser &user = m_context->user();
    user.UserID = 1000001;
    user.UserGroupID = kUserGroup;
    // Administrator by default, so every group of the kind loads; cases that test filtering clear
    // this flag and set CarGroups.
    user.IsAdmin = true;
}

void TestGroupEdit::cleanup()
{
    // Dialog first, then context, in reverse order of creation.
    m_dlg.reset();
    m_context.reset();
    SetPrompt(nullptr);
    // Only failedOkChangesNothing and failedCancel create this trigger, hence IF EXISTS; dropping
    // it here keeps it out of later cases even when a case fails midway.
    ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS groupedit_fault"));
}

// Context and kind must be set before show; kind 34 is vehicles with letter C, and 35 is objects,
// which shows the object-type panel.
void TestGroupEdit::open(int kind)
{
    m_dlg = std::make_unique<TfrmGroupEdit>();
    m_dlg->setContext(*m_context);
    m_dlg->setKind(kind);
    m_dlg->show();
}

// Renames through the chart's inline editor exactly as a user would. Return commits the text, and
// the final check proves that editing ended without closing the dialog.
void TestGroupEdit::rename(int key, const QString &text)
{
    TOrgChart *c = chart();
    QVERIFY(c->editNode(key));
    c->editor()->setText(text);
    QTest::keyClick(c->editor(), Qt::Key_Return);
    QVERIFY(!c->isEditing());
}

void TestGroupEdit::statements_data()
{
    QTest::addColumn<TGroupEditRecord>("record");
    QTest::addColumn<QString>("sql");
    // Aggregate order is ID, ParentID, Name, GroupIn, GroupOut, GroupColor: the flags true/false
    // become "Y"/"N".
    TGroupEditRecord loaded{12, 3, QStringLiteral("Zagreb"), true, false, 255};
    QTest::newRow("loaded")
        << loaded
        << "UPDATE dbgroups SET DBGroupName=\"Zagreb\", ParentID=\"3\", DBGroupIn=\"Y\", DBGroupOut=\"N\", "
           "DBGroupColor=255 WHERE DBGroupID=\"12\"";
    // Double quotes and backslashes in the name are escaped with a backslash inside the
    // double-quoted literal.
    TGroupEditRecord quoted{12, 0, QStringLiteral("Bus \"A\" \\ 2"), false, true, 0};
    QTest::newRow("escaped name")
        << quoted
        << "UPDATE dbgroups SET DBGroupName=\"Bus \\\"A\\\" \\\\ 2\", ParentID=\"0\", DBGroupIn=\"N\", "
           "DBGroupOut=\"Y\", DBGroupColor=0 WHERE DBGroupID=\"12\"";
    // A parent equal to the group's own ID is written as 0, and an empty name is written as "Nova
    // grupa".
    TGroupEditRecord own{7, 7, QString(), false, false, 16777215};
    QTest::newRow("own parent, empty name")
        << own
        << "UPDATE dbgroups SET DBGroupName=\"Nova grupa\", ParentID=\"0\", DBGroupIn=\"N\", DBGroupOut=\"N\", "
           "DBGroupColor=16777215 WHERE DBGroupID=\"7\"";
    // A default-constructed record has an empty name, parent 0, both flags off and colour
    // 16777215, so only the fields set here differ in the SQL.
    TGroupEditRecord fresh;
    fresh.ID = 1000002;
    fresh.ParentID = 12;
    fresh.GroupOut = true;
    QTest::newRow("new, only Output set")
        << fresh
        << "UPDATE dbgroups SET DBGroupName=\"Nova grupa\", ParentID=\"12\", DBGroupIn=\"N\", DBGroupOut=\"Y\", "
           "DBGroupColor=16777215 WHERE DBGroupID=\"1000002\"";
    TGroupEditRecord coloured;
    coloured.ID = 1000003;
    coloured.GroupColor = 65280;
    QTest::newRow("new, only the colour set")
        << coloured
        << "UPDATE dbgroups SET DBGroupName=\"Nova grupa\", ParentID=\"0\", DBGroupIn=\"N\", DBGroupOut=\"N\", "
           "DBGroupColor=65280 WHERE DBGroupID=\"1000003\"";
}

void TestGroupEdit::statements()
{
    QFETCH(TGroupEditRecord, record);
    QFETCH(QString, sql);
    // Each row checks one UPDATE; the fixed checks below repeat for every row.
    QCOMPARE(UpdateGroupSQL(record), sql);
    // The other statements and the colour values, once.
    QCOMPARE(InsertGroupSQL(QLatin1Char('O'), 1000002),
             QStringLiteral("INSERT INTO dbgroups SET DBType=\"O\", DBGroupID=\"1000002\""));
    QCOMPARE(InsertGroupLinkSQL(1000002, 5, QLatin1Char('O')),
             QStringLiteral("INSERT INTO usergrouplink SET LinkID=\"1000002\", UserGroupID=\"5\", LinkType=\"O\""));
    QCOMPARE(DeleteGroupSQL(1000002), QStringLiteral("DELETE FROM dbgroups WHERE DBGroupID=\"1000002\""));
    QCOMPARE(DeleteGroupLinkSQL(1000002, 5, QLatin1Char('O')),
             QStringLiteral("DELETE FROM usergrouplink WHERE LinkID=\"1000002\" AND UserGroupID=\"5\" AND "
                            "LinkType=\"O\""));
    // The stored integer keeps red in the low byte and blue in the high byte: 0x563412 splits into
    // red 0x12, green 0x34 and blue 0x56, and converts back the same way.
    QCOMPARE(GroupColorToQColor(0x563412), QColor(0x12, 0x34, 0x56));
    QCOMPARE(QColorToGroupColor(QColor(0x12, 0x34, 0x56)), 0x563412);
}

void TestGroupEdit::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("image");
    QTest::newRow("drivers") << 33 << "D" << "Vozač" << 7;
    QTest::newRow("vehicles") << 34 << "C" << "Vozilo" << 0;
    QTest::newRow("objects") << 35 << "O" << "Objekt" << 1;
    QTest::newRow("routes") << 42 << "R" << "Ruta" << 5;
    QTest::newRow("zones") << 43 << "A" << "Zona" << 6;
    QTest::newRow("transmitters") << 44 << "T" << "Odašiljač" << 8;
}

void TestGroupEdit::kinds()
{
    QFETCH(int, kind);
    QFETCH(QString, letter);
    QFETCH(QString, title);
    QFETCH(int, image);
    // One group per letter, with ID 100 plus the letter's index, so exactly one of them matches
    // the kind being opened.
    for (const QChar l : GroupLetters())
        addGroup(100 + int(GroupLetters().indexOf(l)), QString(l), QStringLiteral("Grupa ") + l, 0);
    open(kind);
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Edit groups"));
    QCOMPARE(control<QLabel>("lbTitle")->text(), title);
    // The Input/Output/colour panel exists for every kind but shows only for objects.
    QCOMPARE(control<QFrame>("pnObjectType")->isVisible(), kind == 35);
    const int id = 100 + int(GroupLetters().indexOf(letter));
    QCOMPARE(chart()->keys(), QList<int>{id});
    // Each kind draws its nodes with its own image index from the data row.
    QCOMPARE(chart()->imageIndex(id), image);
    // Opening selects the first loaded group.
    QCOMPARE(chart()->selectedKey(), id);
    // The chart opens rotated with the view-mode button checked, and each click below flips both.
    QVERIFY(chart()->isRotated());
    QVERIFY(control<QToolButton>("btnViewMode")->isChecked());
    QVERIFY(control<QPushButton>("btnOk")->isEnabled());
    // Every control a screen reader or a test looks for has a name.
    for (const char *name : {"edtTree", "btnViewMode", "pnObjectType", "edtColor"})
        QVERIFY2(!control<QWidget>(name)->accessibleName().isEmpty(), name);
    for (const char *name : {"cbGroupIn", "cbGroupOut", "btnOk", "btnCancel"})
        QVERIFY(!control<QAbstractButton>(name)->text().isEmpty());

    // The view-mode button toggles the layout.
    QTest::mouseClick(control<QToolButton>("btnViewMode"), Qt::LeftButton);
    QVERIFY(!chart()->isRotated());
    QTest::mouseClick(control<QToolButton>("btnViewMode"), Qt::LeftButton);
    QVERIFY(chart()->isRotated());
}

void TestGroupEdit::visibleGroups_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QList<int>>("linked");
    QTest::addColumn<QList<int>>("shown");
    // The order is not by ID: 12 comes before 10, and child 11 follows its parent. Group 13 has
    // letter A and never shows for vehicles.
    QTest::newRow("administrator sees all") << true << QList<int>{} << QList<int>{12, 10, 11};
    // A non-administrator sees only the IDs in CarGroups.
    QTest::newRow("restricted to the linked") << false << QList<int>{10, 11} << QList<int>{10, 11};
    // With nothing to show, nothing is selected.
    QTest::newRow("restricted, none linked") << false << QList<int>{} << QList<int>{};
}

void TestGroupEdit::visibleGroups()
{
    QFETCH(bool, admin);
    QFETCH(QList<int>, linked);
    QFETCH(QList<int>, shown);
    addGroup(10, "C", "Zagreb", 0);
    addGroup(11, "C", "Autobusi", 10);
    addGroup(12, "C", "Split", 0);
    addGroup(13, "A", "Luka", 0);
    // CarGroups is the list consulted for kind 34, the vehicles.
    m_context->user().IsAdmin = admin;
    m_context->user().CarGroups = linked;
    open(34);
    QCOMPARE(chart()->keys(), shown);
    if (!shown.isEmpty()) {
        QCOMPARE(chart()->parentKey(11), 10);
        QCOMPARE(chart()->text(11), QStringLiteral("Autobusi"));
        QCOMPARE(chart()->selectedKey(), shown.first());
    } else {
        QCOMPARE(chart()->selectedKey(), No);
    }
    // Even an empty tree raises no message.
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestGroupEdit::insertStoresAtOnce()
{
    addGroup(1000001, "C", "Zagreb", 0);
    addLink(kUserGroup, "C", 1000001);
    // A non-administrator sees only listed groups, so the editor must append the new ID to
    // CarGroups or the new group would vanish.
    m_context->user().IsAdmin = false;
    m_context->user().CarGroups = {1000001};
    open(34);
    chart()->setSelectedKey(1000001);
    // Insert with a node selected adds a child of that node.
    QTest::keyClick(chart(), Qt::Key_Insert);

    // Stored at once with the link of the user's own group, before any Ok.
    QCOMPARE(groupRows(), (QStringList{"1000001|C|Zagreb|0|N|N|16777215", "1000002|C||0|N|N|16777215"}));
    QCOMPARE(linkRows(), (QStringList{"5/C/1000001", "5/C/1000002"}));
    QCOMPARE(m_context->user().CarGroups, (QList<int>{1000001, 1000002}));
    // The lock on the new row is not held once the insert finishes.
    QVERIFY(lockFree(1000002));
    QCOMPARE(chart()->parentKey(1000002), 1000001);
    QCOMPARE(chart()->imageIndex(1000002), 0);
    // The new node starts in inline editing; its name is still empty in the table at this point.
    QCOMPARE(chart()->editingKey(), 1000002);

    chart()->editor()->setText(QStringLiteral("Linijski"));
    QTest::keyClick(chart()->editor(), Qt::Key_Return);
    QVERIFY(m_dlg->isVisible());          // Enter only ends the name
    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    // The typed name and the parent reach the row only on Ok; the insert wrote neither.
    QCOMPARE(groupRow(1000002), QStringLiteral("Linijski|1000001|N|N|16777215"));
    QCOMPARE(linkRows(), (QStringList{"5/C/1000001", "5/C/1000002"}));
    QCOMPARE(m_context->user().CarGroups, (QList<int>{1000001, 1000002}));
}

void TestGroupEdit::failedInsertAddsNothing()
{
    addGroup(1000001, "C", "Zagreb", 0);
    open(34);
    {
        // While this object lives, the link INSERT fails, and the message names the table.
        TTableAway away(QStringLiteral("usergrouplink"));
        QTest::keyClick(chart(), Qt::Key_Insert);
    }
    // Exactly one error, shown as an error.
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown[0].icon, int(IPrompt::Error));
    QVERIFY(m_prompt.shown[0].text.contains(QStringLiteral("usergrouplink")));
    QCOMPARE(chart()->keys(), QList<int>{1000001});
    QVERIFY(!chart()->isEditing());
    QCOMPARE(groupRows(), QStringList{"1000001|C|Zagreb|0|N|N|16777215"});   // the first INSERT undone
    QVERIFY(linkRows().isEmpty());
    QVERIFY(m_context->user().CarGroups.isEmpty());
    // The failed insert leaves no row lock behind.
    QVERIFY(lockFree(1000002));

    // The next insert works and Cancel has only that one to remove.
    QTest::keyClick(chart(), Qt::Key_Insert);
    // The retry adds one node to the one loaded.
    QCOMPARE(chart()->count(), 2);
    QTest::mouseClick(control<QPushButton>("btnCancel"), Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    QCOMPARE(groupRows(), QStringList{"1000001|C|Zagreb|0|N|N|16777215"});
    // Cancel removes the retried group without a further message.
    QCOMPARE(m_prompt.shown.size(), 1);
}

void TestGroupEdit::okWritesWhatIsShown()
{
    addGroup(10, "O", "Zagreb", 0, "Y", "N", 255);
    addGroup(11, "O", "Autobusi", 10, "N", "Y", 16777215);
    addGroup(12, "O", "Split", 0, "N", "N", 65280);
    open(35);
    // Quotes and a backslash must reach the row unchanged.
    rename(11, QStringLiteral("Bus \"A\" \\ Novi"));
    // Moves 12 under 10 in the chart only; the row changes on Ok.
    QVERIFY(chart()->moveNode(12, 10));
    chart()->setSelectedKey(10);
    pickColor(control<QPushButton>("edtColor"), QColor(0x12, 0x34, 0x56));
    // The chart shows the picked colour at once.
    QCOMPARE(chart()->color(10), QColor(0x12, 0x34, 0x56));
    chart()->setSelectedKey(12);
    QVERIFY(!control<QCheckBox>("cbGroupOut")->isChecked());
    // The check box acts on the selected group, 12, alone.
    QTest::mouseClick(control<QCheckBox>("cbGroupOut"), Qt::LeftButton);
    // Back on 10 its own values show.
    chart()->setSelectedKey(10);
    // Reselecting 10 reloads its own flags into the check boxes.
    QVERIFY(control<QCheckBox>("cbGroupIn")->isChecked());
    QVERIFY(!control<QCheckBox>("cbGroupOut")->isChecked());

    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    // 0x563412 stored is 5649426. Split keeps its colour 65280, gains Output and parent 10, and
    // Autobusi keeps its own flags.
    QCOMPARE(groupRows(), (QStringList{"10|O|Zagreb|0|Y|N|5649426", "11|O|Bus \"A\" \\ Novi|10|N|Y|16777215",
                                       "12|O|Split|10|N|Y|65280"}));
    QVERIFY(m_prompt.shown.isEmpty());
}

// A typed name reaches its row byte for byte and moves no other value, whether a loaded
// group is renamed or a new one named; the group beside them stays as it was.
void TestGroupEdit::typedNames()
{
    QFETCH(QString, text);
    addGroup(10, "C", "Zagreb", 0);
    addGroup(11, "C", "Autobusi", 10, "N", "Y", 255);
    addGroup(12, "C", "Split", 0, "Y", "N", 65280);
    // Uses the model without the dialog; GroupKindOf fills the kind for number 34 and returns
    // false for an unknown one.
    TGroupKind kind;
    QVERIFY(GroupKindOf(34, &kind));
    // Same connection, user and ID base as the dialog would use.
    TGroupEdit edit(M4TestDB::conn(), m_context->user(), kind, 1000000);
    QVERIFY(edit.load());
    // The new child of 10 is stored at once and its ID returned; the rows written by ok are
    // checked below.
    const int added = edit.insertGroup(10);
    edit.setName(11, text);
    edit.setName(added, text);
    edit.setGroupIn(added, true);
    edit.ok();

    // M4StoredBytes reads the value as raw bytes, so any change of encoding fails the comparison.
    const QString name = QStringLiteral("SELECT DBGroupName FROM dbgroups WHERE DBGroupID=");
    QCOMPARE(M4StoredBytes(name + QStringLiteral("11")), text.toUtf8());
    QCOMPARE(M4StoredBytes(name + QString::number(added)), text.toUtf8());
    QCOMPARE(groupRows(), (QStringList{"10|C|Zagreb|0|N|N|16777215", "11|C|" + text + "|10|N|Y|255",
                                       "12|C|Split|0|Y|N|65280",
                                       QString::number(added) + "|C|" + text + "|10|Y|N|16777215"}));
}

void TestGroupEdit::unnamedGroup()
{
    open(34);
    // The existing comment states the expectation, and the comparison on the next line confirms
    // it.
    QTest::keyClick(chart(), Qt::Key_Insert);       // nothing selected: top level
    QCOMPARE(chart()->parentKey(1000001), No);
    // Escape ends the inline edit with the name left empty; the dialog stays open.
    QTest::keyClick(chart()->editor(), Qt::Key_Escape);
    QVERIFY(m_dlg->isVisible());
    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    // An empty name is saved as "Nova grupa", as UpdateGroupSQL does.
    QCOMPARE(groupRows(), QStringList{"1000001|C|Nova grupa|0|N|N|16777215"});
}

void TestGroupEdit::objectFlags_data()
{
    QTest::addColumn<bool>("tickIn");
    QTest::addColumn<bool>("tickOut");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<QString>("row");
    QTest::newRow("only Output") << false << true << false << "Nova grupa|0|N|Y|16777215";
    // Qt::red stores as 255, its red byte in the low byte.
    QTest::newRow("only the colour") << false << false << true << "Nova grupa|0|N|N|255";
    QTest::newRow("only Input") << true << false << false << "Nova grupa|0|Y|N|16777215";
    QTest::newRow("all three") << true << true << true << "Nova grupa|0|Y|Y|255";
}

void TestGroupEdit::objectFlags()
{
    QFETCH(bool, tickIn);
    QFETCH(bool, tickOut);
    QFETCH(bool, colour);
    QFETCH(QString, row);
    open(35);
    QVERIFY(!control<QFrame>("pnObjectType")->isEnabled());    // nothing selected
    QTest::keyClick(chart(), Qt::Key_Insert);
    QTest::keyClick(chart()->editor(), Qt::Key_Escape);
    // The new group is selected, which enables the panel.
    QVERIFY(control<QFrame>("pnObjectType")->isEnabled());
    if (tickIn)
        QTest::mouseClick(control<QCheckBox>("cbGroupIn"), Qt::LeftButton);
    if (tickOut)
        QTest::mouseClick(control<QCheckBox>("cbGroupOut"), Qt::LeftButton);
    if (colour)
        pickColor(control<QPushButton>("edtColor"), QColor(Qt::red));
    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    QCOMPARE(groupRow(1000001), row);
}

void TestGroupEdit::deleteThenOk()
{
    addGroup(10, "C", "Zagreb", 0);
    addGroup(11, "C", "Autobusi", 10);
    addGroup(12, "C", "Split", 0);
    addLink(kUserGroup, "C", 10);
    addLink(kUserGroup, "C", 11);
    addLink(kUserGroup, "C", 12);
    addLink(7, "C", 10);
    addLink(kUserGroup, "A", 10);
    m_context->user().CarGroups = {10, 11, 12};
    open(34);
    chart()->setSelectedKey(10);
    // Deleting 10 also removes its child 11 from the chart.
    QTest::keyClick(chart(), Qt::Key_Delete);
    QCOMPARE(chart()->keys(), QList<int>{12});
    // Remembered only: nothing is gone yet.
    QCOMPARE(groupRows().size(), 3);
    QCOMPARE(m_context->user().CarGroups, (QList<int>{10, 11, 12}));

    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    // Both the deleted group and its child are gone.
    QCOMPARE(groupRows(), QStringList{"12|C|Split|0|N|N|16777215"});
    // Only the own user group's link of the group's own letter goes.
    QCOMPARE(linkRows(), (QStringList{"5/A/10", "5/C/12", "7/C/10"}));
    // CarGroups drops 10 and 11 only after Ok succeeds.
    QCOMPARE(m_context->user().CarGroups, QList<int>{12});
}

void TestGroupEdit::cancel_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("window manager") << "close";
}

void TestGroupEdit::cancel()
{
    QFETCH(QString, how);
    addGroup(10, "C", "Zagreb", 0);
    addGroup(12, "C", "Split", 0);
    addLink(kUserGroup, "C", 10);
    addLink(kUserGroup, "C", 12);
    m_context->user().CarGroups = {10, 12};
    open(34);
    rename(10, QStringLiteral("Preimenovano"));
    chart()->setSelectedKey(12);
    QTest::keyClick(chart(), Qt::Key_Delete);
    chart()->setSelectedKey(10);
    // Each insert writes its row and link at once and extends CarGroups, which is why the counts
    // below already include both new groups.
    QTest::keyClick(chart(), Qt::Key_Insert);       // stored at once
    QTest::keyClicks(chart()->editor(), QStringLiteral("Novi"));
    QTest::keyClick(chart()->editor(), Qt::Key_Return);
    // The first new group is still selected, so this one becomes its child.
    QTest::keyClick(chart(), Qt::Key_Insert);       // and one under it
    QCOMPARE(groupRows().size(), 4);
    QCOMPARE(m_context->user().CarGroups, (QList<int>{10, 12, 1000001, 1000002}));

    if (how == QLatin1String("button")) {
        QTest::mouseClick(control<QPushButton>("btnCancel"), Qt::LeftButton);
    } else if (how == QLatin1String("escape")) {
        QTest::keyClick(chart()->editor(), Qt::Key_Escape);   // ends the name first
        QVERIFY(m_dlg->isVisible());
        QTest::keyClick(chart(), Qt::Key_Escape);
    } else {
        // close returns true because the close event is accepted and counts as a rejection.
        QVERIFY(m_dlg->close());
    }
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    // The created groups are gone, the rest is as it was: nothing renamed or deleted.
    QCOMPARE(groupRows(), (QStringList{"10|C|Zagreb|0|N|N|16777215", "12|C|Split|0|N|N|16777215"}));
    QCOMPARE(linkRows(), (QStringList{"5/C/10", "5/C/12"}));
    QCOMPARE(m_context->user().CarGroups, (QList<int>{10, 12}));
    // Undoing the inserts raises no message.
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestGroupEdit::failedOkChangesNothing()
{
    addGroup(10, "C", "Zagreb", 0);
    addGroup(11, "C", "Split", 0);
    addGroup(12, "C", "Rijeka", 0);
    addLink(kUserGroup, "C", 10);
    addLink(kUserGroup, "C", 11);
    m_context->user().CarGroups = {10, 11};
    open(34);
    chart()->setSelectedKey(11);
    QTest::keyClick(chart(), Qt::Key_Delete);
    rename(12, QStringLiteral("Rijeka istok"));
    QVERIFY(chart()->moveNode(12, 10));
    // This name sets off the trigger below, after the deletes and the first UPDATE have run.
    rename(10, QStringLiteral("Kvar"));
    // The server refuses the last UPDATE (records go by name: Rijeka, Zagreb), after the
    // deletes and the first UPDATE have run.
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER groupedit_fault BEFORE UPDATE ON dbgroups FOR EACH ROW "
                                  "IF NEW.DBGroupName = 'Kvar' THEN "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Grupa se ne da spremiti'; END IF"));
    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);

    // The server's own message text reaches the user in one error prompt.
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown[0].icon, int(IPrompt::Error));
    QVERIFY(m_prompt.shown[0].text.contains(QStringLiteral("Grupa se ne da spremiti")));
    QVERIFY(m_dlg->isVisible());
    // Everything Ok had already run is undone: 11 and its link are back and 12 has its old name
    // and parent.
    QCOMPARE(groupRows(), (QStringList{"10|C|Zagreb|0|N|N|16777215", "11|C|Split|0|N|N|16777215",
                                       "12|C|Rijeka|0|N|N|16777215"}));
    QCOMPARE(linkRows(), (QStringList{"5/C/10", "5/C/11"}));
    QCOMPARE(m_context->user().CarGroups, (QList<int>{10, 11}));
    // The dialog keeps what was shown.
    QCOMPARE(chart()->keys(), (QList<int>{10, 12}));
    QCOMPARE(chart()->text(10), QStringLiteral("Kvar"));
    QCOMPARE(chart()->parentKey(12), 10);

    // Mended by the user, the same Ok writes it all.
    rename(10, QStringLiteral("Zagreb istok"));
    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QCOMPARE(groupRows(), (QStringList{"10|C|Zagreb istok|0|N|N|16777215", "12|C|Rijeka istok|10|N|N|16777215"}));
    QCOMPARE(linkRows(), QStringList{"5/C/10"});
    QCOMPARE(m_context->user().CarGroups, QList<int>{10});
}

void TestGroupEdit::failedCancel_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("Cancel button: stays open") << false;
    QTest::newRow("window manager: closes after the error") << true;
}

void TestGroupEdit::failedCancel()
{
    QFETCH(bool, windowManager);
    open(34);
    // The group and its link are stored at once; Escape then leaves its name empty.
    QTest::keyClick(chart(), Qt::Key_Insert);
    QTest::keyClick(chart()->editor(), Qt::Key_Escape);
    // The link's DELETE fails after the group's DELETE has run.
    M4TestDB::exec(QStringLiteral("CREATE TRIGGER groupedit_fault BEFORE DELETE ON usergrouplink FOR EACH ROW "
                                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Veza se ne da obrisati'"));
    if (windowManager)
        m_dlg->close();
    else
        QTest::mouseClick(control<QPushButton>("btnCancel"), Qt::LeftButton);

    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown[0].icon, int(IPrompt::Error));
    QVERIFY(m_prompt.shown[0].text.contains(QStringLiteral("Veza se ne da obrisati")));
    // The group's DELETE ran, yet its row is back, so the failed Cancel undid its own work as
    // well.
    QCOMPARE(groupRows(), QStringList{"1000001|C||0|N|N|16777215"});
    QCOMPARE(linkRows(), QStringList{"5/C/1000001"});
    QCOMPARE(m_context->user().CarGroups, QList<int>{1000001});
    // After the error, the Cancel button keeps the dialog open, while a window-manager close still
    // closes it.
    QCOMPARE(m_dlg->isVisible(), !windowManager);
    if (windowManager) {
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
        return;
    }
    // Still open: Ok keeps the group.
    QVERIFY(control<QPushButton>("btnOk")->isEnabled());
    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
    QCOMPARE(groupRows(), QStringList{"1000001|C|Nova grupa|0|N|N|16777215"});
}

void TestGroupEdit::foreignHierarchies()
{
    // Self parent, a two-group cycle, a child of that cycle, and a parent ID that no row has.
    addGroup(20, "C", "A vlastiti roditelj", 20);
    addGroup(21, "C", "B krug", 22);
    addGroup(22, "C", "C krug", 21);
    addGroup(23, "C", "D ispod kruga", 21);
    addGroup(24, "C", "E nepoznati roditelj", 999);
    open(34);
    TOrgChart *c = chart();
    // Self parents and the members of the cycle come out at the top level; 23 stays under 21.
    QCOMPARE(c->children(No), (QList<int>{20, 21, 22, 24}));
    QCOMPARE(c->parentKey(23), 21);
    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    // Saved as shown; a parent that names no loaded group is left as it was.
    QCOMPARE(groupRows(), (QStringList{"20|C|A vlastiti roditelj|0|N|N|16777215", "21|C|B krug|0|N|N|16777215",
                                       "22|C|C krug|0|N|N|16777215", "23|C|D ispod kruga|21|N|N|16777215",
                                       "24|C|E nepoznati roditelj|999|N|N|16777215"}));
}

void TestGroupEdit::dropOntoDescendant()
{
    addGroup(10, "C", "A", 0);
    addGroup(11, "C", "B", 10);
    addGroup(12, "C", "C", 11);
    addGroup(13, "C", "D", 0);
    open(34);
    // Makes room for every node and for an empty corner to drop on.
    m_dlg->resize(900, 600);
    TOrgChart *c = chart();
    QWidget *vp = c->viewport();
    const auto drag = [&](int from, const QPoint &to) {
        const QPoint start = c->nodeRect(from).center();
        QTest::mousePress(vp, Qt::LeftButton, {}, start);
        // The first move goes well past the drag start distance, so the press becomes a drag.
        QTest::mouseMove(vp, start + QPoint(15, 15));
        QTest::mouseMove(vp, to);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    };
    // 12 is a grandchild of 10, and a group cannot go under its own descendant.
    drag(10, c->nodeRect(12).center());             // refused
    QCOMPARE(c->parentKey(10), No);
    drag(12, c->nodeRect(13).center());             // allowed
    QCOMPARE(c->parentKey(12), 13);
    // A drop on empty space makes the group top level.
    drag(11, vp->rect().bottomRight() - QPoint(3, 3));   // empty space: top level
    QCOMPARE(c->parentKey(11), No);
    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    QCOMPARE(groupRows(), (QStringList{"10|C|A|0|N|N|16777215", "11|C|B|0|N|N|16777215", "12|C|C|13|N|N|16777215",
                                       "13|C|D|0|N|N|16777215"}));
}

void TestGroupEdit::unknownKind()
{
    // Hiding the table makes any read fail with a message, so an empty prompt list proves that
    // kind 36 reads nothing.
    TTableAway away(QStringLiteral("dbgroups"));   // any read would fail and say so
    TfrmGroupEdit dlg;
    dlg.setContext(*m_context);
    dlg.setKind(36);
    QTimer guard;                                   // only against a hang
    guard.setSingleShot(true);
    // If the dialog hung, done(99) would end exec with a result the comparison rejects instead of
    // blocking the run.
    connect(&guard, &QTimer::timeout, &dlg, [&dlg] { dlg.done(99); });
    guard.start(10000);
    // An unknown kind rejects the dialog at once without telling the user.
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestGroupEdit::failedRead()
{
    addGroup(10, "C", "Zagreb", 0);
    {
        TTableAway away(QStringLiteral("dbgroups"));
        // Loading happens inside open, so it fails while the table is hidden.
        open(34);
    }
    QCOMPARE(m_prompt.shown.size(), 1);
    QCOMPARE(m_prompt.shown[0].icon, int(IPrompt::Error));
    QVERIFY(m_prompt.shown[0].text.contains(QStringLiteral("dbgroups")));
    // After a failed load Ok is disabled, so nothing can be written.
    QVERIFY(!control<QPushButton>("btnOk")->isEnabled());
    QCOMPARE(chart()->count(), 0);
    QTest::keyClick(chart(), Qt::Key_Insert);       // nothing to add to
    QCOMPARE(chart()->count(), 0);
    // The key press wrote no row.
    QCOMPARE(groupRows().size(), 1);
    QTest::mouseClick(control<QPushButton>("btnCancel"), Qt::LeftButton);
    QVERIFY(!m_dlg->isVisible());
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    QCOMPARE(groupRows(), QStringList{"10|C|Zagreb|0|N|N|16777215"});
}

// QTEST_MAIN creates the QApplication that the widgets and modal dialogs need, then runs every
// private slot.
QTEST_MAIN(TestGroupEdit)
#include "tst_groupedit.moc"
