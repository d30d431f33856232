// The sleep dialog: Ok queues the typed minutes as two raw bytes, Cancel writes nothing,
// a refused insert keeps the dialog open with the error; and the command window lists them.
#include "m4testdb.h"
#include "platform/gridview.h"
#include "platform/prompt.h"
#include "queues/vsk45CarCommands.h"
#include "queues/vsk45SleepCommand.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// Each private slot is one test case; Qt Test runs init before and cleanup after every case, so
// each case starts with a reset database holding only car 100.
class TestSleepCommand : public QObject {
    Q_OBJECT
private slots:
    void init();
    // refusedInsertKeepsDialog installs a prompt that lives on its own stack, so clearing it here
    // keeps the global prompt from pointing at a destroyed object in later cases.
    void cleanup() { SetPrompt(nullptr); }

    void okQueues_data();
    void okQueues();
    void cancelWritesNothing();
    void refusedInsertKeepsDialog();
    void commandWindowLists();
};

namespace {
// Builds the sleep dialog for car 100 and user 4 on the test connection and shows it; okQueues
// expects exactly these two IDs in the queued row.
struct TDialog {
    TfrmSleepCommand frm;
    TDialog()
    {
        frm.setCarID(100);
        frm.setUserID(4);
        frm.setConnection(M4TestDB::conn());
        frm.setVehicleName(QStringLiteral("Alfa"));
        frm.show();
    }
    // findChild returns null if no spin box has this object name, and callers dereference the
    // result directly.
    QSpinBox *edit() { return frm.findChild<QSpinBox *>(QStringLiteral("edtSleep")); }
    void click(const char *name) { frm.findChild<QPushButton *>(QLatin1String(name))->click(); }
};
} // namespace

// Car 100 must exist before the dialog opens; reset also empties carcommands, so the count and row
// checks see only what the current case wrote.
void TestSleepCommand::init()
{
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (100, 'Alfa')"));
}

// The hex column is HEX(CommandBody) with the low byte first: 200 is 0x00C8 and gives C800. Typing
// 99999 stops at 9999, because a fifth digit would pass the maximum of 65535; 9999 is 0x270F and
// gives 0F27. A typed 0 is below the minimum and ends as 1, which gives 0100.
void TestSleepCommand::okQueues_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("hex");
    QTest::newRow("200") << "200" << "C800";
    QTest::newRow("65535") << "65535" << "FFFF";
    QTest::newRow("a digit past the range is refused") << "99999" << "0F27";
    QTest::newRow("0 is held at 1") << "0" << "0100";
}

// Checks the label and the spin box's default and range before typing, then expects Ok to accept
// and to queue command 216 for car 100 by user 4.
void TestSleepCommand::okQueues()
{
    QFETCH(QString, typed);
    QFETCH(QString, hex);
    TDialog d;
    QCOMPARE(d.frm.findChild<QLabel *>(QStringLiteral("lbVehicle"))->text(), QStringLiteral("Alfa"));
    QCOMPARE(d.edit()->value(), 1);
    QCOMPARE(d.edit()->minimum(), 1);
    QCOMPARE(d.edit()->maximum(), 65535);
    // Selecting first makes the typed digits replace the default 1 instead of adding to it.
    d.edit()->selectAll();
    QTest::keyClicks(d.edit(), typed);
    d.click("btnOk");
    QCOMPARE(d.frm.result(), int(QDialog::Accepted));
    QCOMPARE(M4TestDB::value("SELECT CONCAT_WS('|', CarID, CommandID, HEX(CommandBody), UserID) FROM carcommands"),
             QStringLiteral("100|216|%1|4").arg(hex));
}

// Cancel must reject the dialog and leave carcommands empty.
void TestSleepCommand::cancelWritesNothing()
{
    TDialog d;
    d.click("btnCancel");
    QCOMPARE(d.frm.result(), int(QDialog::Rejected));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM carcommands"), QStringLiteral("0"));
}

// With carcommands unreadable while away exists, Ok must keep the dialog visible and record
// exactly one prompt, with the Error icon.
void TestSleepCommand::refusedInsertKeepsDialog()
{
    TScriptedPrompt p;
    SetPrompt(&p);
    TDialog d;
    TTableAway away(QStringLiteral("carcommands"));
    d.click("btnOk");
    QVERIFY(d.frm.isVisible());
    QCOMPARE(p.shown.size(), 1);
    QCOMPARE(p.shown[0].icon, int(IPrompt::Error));
}

// Seeds one sent sleep command (216, body byte D8, carrier 'G', user 0) and checks how the command
// window renders each column: each body byte as hex with an "h " suffix, user 0 as "daemon" and
// carrier G as "GPRS".
void TestSleepCommand::commandWindowLists()
{
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO carcommands (CarID, CommandStart, CommandSend, CommandID, CommandBody, IsCommandSent, "
        "ResponseBody, CarrierType, UserID) VALUES (100, now() - INTERVAL 5 DAY, now(), 216, x'D8', 'Y', '', 'G', 0)"));
    TfrmCarCommands w;
    w.setConnection(M4TestDB::conn());
    w.show();
    const TGridModel *m = w.findChild<TGridView *>(QStringLiteral("cxEventView"))->model();
    QCOMPARE(m->recordCount(), 1);
    QCOMPARE(m->displayText(0, TfrmCarCommands::cxEventViewType), QStringLiteral("Sleep command"));
    QCOMPARE(m->displayText(0, TfrmCarCommands::cxEventViewBody), QStringLiteral("D8h "));
    QCOMPARE(m->displayText(0, TfrmCarCommands::cxEventViewResponse), QString());
    QCOMPARE(m->displayText(0, TfrmCarCommands::cxEventViewUser), QStringLiteral("daemon"));
    QCOMPARE(m->displayText(0, TfrmCarCommands::cxEventViewCarType), QStringLiteral("GPRS"));
}

QTEST_MAIN(TestSleepCommand)
#include "tst_sleepcommand.moc"
