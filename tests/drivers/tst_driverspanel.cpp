// The Drivers tab's list: rows as shown, the banded layout, the count label under filters
// and refreshes, focus and double click, and a refresh that fails.
#include "drivers/vsk45DriversPanel.h"
#include "m4testdb.h"
#include "platform/prompt.h"

#include <QAccessible>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {
// Builds a 90×100 solid-colour image and encodes it as JPEG at quality 100 into memory, so a
// driver can carry a picture that really decodes, unlike the plain text bytes stored for Zvonko in
// refreshFillsTheRows.
QByteArray jpegPhoto()
{
    QImage photo(90, 100, QImage::Format_RGB32);
    photo.fill(QColor(40, 120, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 100);
    return jpeg;
}

// Only name, AUX code, description and photo are escaped and quoted; id, group and button go into
// the SQL as they are, so button must be a numeric literal such as "6699" or "-1".
void addDriver(int id, const QString &name, int group, const QString &button, const QString &aux = QString(),
               const QString &desc = QString(), const QByteArray &photo = QByteArray())
{
    // The last arg() takes four strings at once and fills %4 to %7 in a single pass, so text
    // substituted there is not scanned again for markers.
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers SET DriverID=%1, DriverName=\"%2\", DriverGroupID=%3, "
                                  "Button=%4, AUXCode=\"%5\", DriverDesc=\"%6\", DriverImage=\"%7\"")
                       .arg(id)
                       .arg(EscapeSQL(name))
                       .arg(group)
                       .arg(button, EscapeSQL(aux), EscapeSQL(desc), EscapeSQLBytes(photo)));
}


// Writes one registration row straight into the button table, bypassing the panel, so tests can
// check which registrations a delete or key change leaves alone.
void addRegistration(int car, const QString &time, qint64 key, const QString &login)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO button (CarID, ButtonTime, Button, ButtonLogin) VALUES (%1, '%2', %3, '%4')")
                       .arg(car)
                       .arg(time)
                       .arg(key)
                       .arg(login));
}

// "car:key" of every registration row, in a fixed order.
QString registrations()
{
    // Ordering by car, then time, makes the string stable; in changeKey the first entry for car 1
    // is always the 08:00 row.
    return M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(CarID, ':', Button) ORDER BY CarID, ButtonTime) "
                                          "FROM button"));
}

// Also keeps the text an input box was opened with.
struct TKeyPrompt : TScriptedPrompt {
    // Every value the input box was opened with, in call order; it stays empty if the panel never
    // opens the box.
    QStringList prefilled;
    bool input(QWidget *parent, const QString &caption, const QString &label, QString &value, bool password) override
    {
        // The value is recorded before the scripted base call can overwrite it with the typed
        // answer.
        prefilled << value;
        return TScriptedPrompt::input(parent, caption, label, value, password);
    }
};

const QString kChanged = QStringLiteral("Identifikacijski ključ vozača je uspješno promjenjen");
// The caption and label of the key input box, joined by "|" as the scripted prompt records them;
// it is the first entry in shown, so tests compare texts().mid(1) for the messages that follow.
const QString kKeyCaption = QStringLiteral("Promjena identifikacijskog ključa vozača|Unesite novi ključ (HEX)");

using P = TDriversPanel;
} // namespace

class TestDriversPanel : public QObject {
    Q_OBJECT
private slots:
    // Opens the shared test connection once; init and every helper reuse it.
    void initTestCase() { M4TestDB::conn(); }
    void init()
    {
        // Each test starts from an empty database; only the two groups below are added back.
        M4TestDB::reset();
        // Group 20 is of type D and group 21 of type C; drivers in 21 show an empty group, as do
        // drivers in group 0, which has no row.
        M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES "
                                      "(20, 'D', 'Vozači A'), (21, 'C', 'Kamioni')"));
        // A new panel for each test, so filters, focus and refresh errors never carry over from
        // one test to the next.
        m_panel = std::make_unique<TDriversPanel>();
        m_panel->setConnection(M4TestDB::conn());
        m_panel->resize(800, 500);
        // The children are looked up by object name; renaming any of them makes every test stop at
        // the QVERIFY below.
        m_grid = m_panel->findChild<TGridView *>(QStringLiteral("cxDriversView"));
        m_count = m_panel->findChild<QLabel *>(QStringLiteral("lbDriverCount"));
        m_status = m_panel->findChild<QLabel *>(QStringLiteral("lbDriversStatus"));
        QVERIFY(m_grid && m_count && m_status);
    }
    void cleanup()
    {
        // The panel goes first, while a prompt may still be set; the prompts are locals of the
        // test functions, so the global pointer is cleared afterwards.
        m_panel.reset();
        SetPrompt(nullptr);
        // A test that stops at a failed check never drops its own trigger, so it is always dropped
        // here.
        ExecuteSQL(M4TestDB::conn(), QStringLiteral("DROP TRIGGER IF EXISTS drivers_refuse"));
    }

    void deleteAsksAndLeavesRegistrations()
    {
        TScriptedPrompt prompt;
        SetPrompt(&prompt);
        addDriver(1000010, QStringLiteral("Marko"), 20, "6699");
        addDriver(1000011, QStringLiteral("Ana"), 0, "12");
        addRegistration(1, "2024-05-01 08:00:00", 6699, "Y");
        m_panel->acRefreshDriversExecute();
        QVERIFY(m_panel->focusDriver(1000010));
        // The single false answer refuses the first delete; the second call finds the scripted
        // answers used up, and the delete goes through, as the check below shows.
        prompt.confirmAnswers = {false};
        m_panel->acDriverDeleteExecute();
        QCOMPARE(prompt.texts(), QStringList{"Obrisati vozača, jeste li sigurni?\nMarko"});
        // Refusing the confirmation leaves both records in the grid.
        QCOMPARE(m_grid->model()->recordCount(), 2);
        m_panel->acDriverDeleteExecute();
        QCOMPARE(M4TestDB::value("SELECT GROUP_CONCAT(DriverID) FROM drivers"), QStringLiteral("1000011"));
        // Ana's key 12 shows as 0x0C, and group 0 and the missing photo show as empty and "-".
        QCOMPARE(shownRows(), QStringList{"1000011|Ana|||0x0C||-"});
        // Marko's registration with key 6699 survives his deletion.
        QCOMPARE(registrations(), QStringLiteral("1:6699"));
        // A delete the server refuses is shown; the list stays true.
        M4TestDB::exec(QStringLiteral("CREATE TRIGGER drivers_refuse BEFORE DELETE ON drivers FOR EACH ROW "
                                      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Brisanje odbijeno'"));
        QVERIFY(m_panel->focusDriver(1000011));
        // Earlier messages are dropped so texts() holds only this attempt: the question, then the
        // server's refusal.
        prompt.shown.clear();
        m_panel->acDriverDeleteExecute();
        QCOMPARE(prompt.texts(), QStringList({"Obrisati vozača, jeste li sigurni?\nAna", "Brisanje odbijeno"}));
        QCOMPARE(prompt.shown.last().icon, int(IPrompt::Error));
        QCOMPARE(shownRows(), QStringList{"1000011|Ana|||0x0C||-"});
        // Nothing focused: nothing asked.
        m_grid->setFilterText(QStringLiteral("nitko"));
        prompt.shown.clear();
        m_panel->acDriverDeleteExecute();
        QVERIFY(prompt.shown.isEmpty());
    }

    void changeKey_data()
    {
        QTest::addColumn<QStringList>("answers");      // typed into the input box; none: cancelled
        QTest::addColumn<QStringList>("messages");     // shown after the input box
        QTest::addColumn<QString>("shownKey");         // Marko's key in the grid afterwards
        QTest::addColumn<QString>("rows");             // registrations afterwards
        // The registrations as they stand before the change: 1<<62 (0x4000000000000000) at 08:00,
        // the same plus one at 09:00, 0 at 10:00, and Ana's 13 for car 2.
        const QString before = QStringLiteral("1:4611686018427387904,1:4611686018427387905,1:0,2:13");
        // "1a2c" is 6700, so only the registration whose key equals Marko's old key is rewritten;
        // the neighbouring key, key 0 and Ana's registration stay as they were.
        QTest::newRow("changed") << QStringList{"1a2c"} << QStringList{kChanged} << "0x1A2C"
                                 << "1:6700,1:4611686018427387905,1:0,2:13";
        // Sixteen hex digits with the top bit set fit in a signed 64-bit value, stored as
        // -9223372036854775807 and still shown as 0x8000000000000001.
        QTest::newRow("top bit set") << QStringList{"8000000000000001"} << QStringList{kChanged}
                                     << "0x8000000000000001"
                                     << "1:-9223372036854775807,1:4611686018427387905,1:0,2:13";
        // The "0x" prefix the grid shows is accepted as input, with the same result as "1a2c".
        QTest::newRow("grid text typed") << QStringList{"0x1A2C"} << QStringList{kChanged} << "0x1A2C"
                                         << "1:6700,1:4611686018427387905,1:0,2:13";
        // Retyping the current key still reports success but changes no rows.
        QTest::newRow("same key") << QStringList{"4000000000000000"} << QStringList{kChanged} << "0x4000000000000000"
                                  << before;
        QTest::newRow("cancelled") << QStringList{} << QStringList{} << "0x4000000000000000" << before;
        QTest::newRow("not hexadecimal") << QStringList{"G1"} << QStringList{} << "0x4000000000000000" << before;
        // Seventeen hex digits overflow 64 bits, so nothing is saved and no message follows the
        // input box.
        QTest::newRow("seventeen digits") << QStringList{"10000000000000000"} << QStringList{} << "0x4000000000000000"
                                          << before;
        // 0D is 13, Ana's key; the duplicate is refused with an error and neither driver nor any
        // registration changes.
        QTest::newRow("another driver's key") << QStringList{"0D"}
                                              << QStringList{"U sustavu već postoji uneseni iButton ključ"}
                                              << "0x4000000000000000" << before;
    }
    void changeKey()
    {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, messages);
        QFETCH(QString, shownKey);
        QFETCH(QString, rows);
        TKeyPrompt prompt;
        SetPrompt(&prompt);
        addDriver(1000010, QStringLiteral("Marko"), 20, "4611686018427387904");
        addDriver(1000011, QStringLiteral("Ana"), 0, "13");
        // 1<<62 is 4611686018427387904, Marko's key above, so this registration matches it
        // exactly, while the next one is one higher.
        addRegistration(1, "2024-05-01 08:00:00", qint64(1) << 62, "Y");
        addRegistration(1, "2024-05-01 09:00:00", (qint64(1) << 62) + 1, "Y");
        addRegistration(1, "2024-05-01 10:00:00", 0, "N");
        addRegistration(2, "2024-05-01 08:00:00", 13, "Y");
        m_panel->acRefreshDriversExecute();
        QVERIFY(m_panel->focusDriver(1000010));
        prompt.inputAnswers = answers;
        m_panel->acDriverChangeIDExecute();
        // The box opens with the current key as sixteen hex digits without "0x".
        QCOMPARE(prompt.prefilled, QStringList{"4000000000000000"});
        QCOMPARE(prompt.shown.first().text, kKeyCaption);
        QCOMPARE(prompt.texts().mid(1), messages);
        if (!messages.isEmpty())
            QCOMPARE(prompt.shown.last().icon, int(messages.first() == kChanged ? IPrompt::Information : IPrompt::Error));
        // Rows are sorted by name, so index 1 is Marko after Ana; field 4 of the row string is the
        // key.
        QCOMPARE(shownRows().value(1).section(QLatin1Char('|'), 4, 4), shownKey);
        // Focus stays on Marko whether the change succeeded, failed or was cancelled.
        QCOMPARE(m_panel->focusedDriverID(), 1000010);
        QCOMPARE(registrations(), rows);
        // Ana's key is checked in every case, including the one where her key was typed for Marko.
        QCOMPARE(M4TestDB::value("SELECT Button FROM drivers WHERE DriverID=1000011"), QStringLiteral("13"));
    }

    void failedKeyChangeIsShown()
    {
        TKeyPrompt prompt;
        SetPrompt(&prompt);
        addDriver(1000010, QStringLiteral("Marko"), 20, "12");
        addRegistration(1, "2024-05-01 08:00:00", 12, "Y");
        m_panel->acRefreshDriversExecute();
        QVERIFY(m_panel->focusDriver(1000010));
        // The trigger makes the server refuse any update of drivers with its own message text.
        M4TestDB::exec(QStringLiteral("CREATE TRIGGER drivers_refuse BEFORE UPDATE ON drivers FOR EACH ROW "
                                      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='Promjena odbijena'"));
        prompt.inputAnswers = {QStringLiteral("99")};
        m_panel->acDriverChangeIDExecute();
        // The error, and no word of success; the registrations keep the old key.
        QCOMPARE(prompt.texts().mid(1), QStringList{"Promjena odbijena"});
        QCOMPARE(prompt.shown.last().icon, int(IPrompt::Error));
        // Neither the registration nor the driver row moves to 99 when the driver update is
        // refused.
        QCOMPARE(registrations(), QStringLiteral("1:12"));
        QCOMPARE(M4TestDB::value("SELECT Button FROM drivers"), QStringLiteral("12"));

        // The current key cannot be read: said so, nothing asked.
        prompt.shown.clear();
        // Cleared so the check below shows the box was not opened this time.
        prompt.prefilled.clear();
        {
            // The table is unavailable only inside this block; it is back once away goes out of
            // scope.
            TTableAway away(QStringLiteral("drivers"));
            m_panel->acDriverChangeIDExecute();
        }
        // One message only, the read error, because the current key could not be fetched to
        // prefill the box.
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown.first().icon, int(IPrompt::Error));
        QVERIFY2(prompt.lastText().contains(QStringLiteral("drivers' doesn't exist")), qPrintable(prompt.lastText()));
        QVERIFY(prompt.prefilled.isEmpty());
    }

    void keyOfDriverDeletedMeanwhile()
    {
        // Another console deletes the driver while the new key is typed.
        struct TDeletingPrompt : TScriptedPrompt {
            bool input(QWidget *parent, const QString &caption, const QString &label, QString &value,
                       bool password) override
            {
                auto other = M4TestDB::newConnection();
                ExecuteSQL(other.get(), QStringLiteral("DELETE FROM drivers WHERE DriverID=1000010"));
                return TScriptedPrompt::input(parent, caption, label, value, password);
            }
        } prompt;
        SetPrompt(&prompt);
        addDriver(1000010, QStringLiteral("Marko"), 20, "12");
        addRegistration(1, "2024-05-01 08:00:00", 12, "Y");
        m_panel->acRefreshDriversExecute();
        QVERIFY(m_panel->focusDriver(1000010));
        prompt.inputAnswers = {QStringLiteral("99")};
        m_panel->acDriverChangeIDExecute();
        // The panel notices the driver is gone when saving and says so; no success message is
        // shown.
        QCOMPARE(prompt.texts().mid(1), QStringList{"Vozač je u međuvremenu obrisan; ništa nije spremljeno."});
        QCOMPARE(prompt.shown.last().icon, int(IPrompt::Error));
        // The registration keeps key 12 even though the driver it belonged to no longer exists.
        QCOMPARE(registrations(), QStringLiteral("1:12"));
        QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM drivers"), QStringLiteral("0"));
    }

    void controlsHaveNames()
    {
        QCOMPARE(m_panel->objectName(), QStringLiteral("pnDrivers"));
        // Every named child must expose a non-empty accessible name; a failure names the widget by
        // its object name.
        for (QWidget *w : std::initializer_list<QWidget *>{m_grid, m_count, m_status})
            QVERIFY2(!QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty(),
                     qPrintable(w->objectName()));
        // The count reads as its number, described by its caption.
        QCOMPARE(QAccessible::queryAccessibleInterface(m_count)->text(QAccessible::Name), m_count->text());
        // The label's caption is exposed as its accessible description, while its name is the bare
        // number.
        QCOMPARE(m_count->accessibleDescription(), QStringLiteral("Drivers"));
        // The status label stays hidden until a refresh fails.
        QVERIFY(m_status->isHidden());
        // Column names match the panel's column enum names, so they can be looked up by name.
        QCOMPARE(m_grid->model()->column(P::cxDriversViewButton).name, QStringLiteral("cxDriversViewButton"));
        QCOMPARE(m_grid->model()->column(P::cxDriversViewID).name, QStringLiteral("cxDriversViewID"));
    }

    void refreshFillsTheRows()
    {
        // Zvonko is inserted first but sorts last; key -1 shows as all sixteen F digits and the
        // text bytes in the image field give no picture.
        addDriver(1000012, QStringLiteral("Zvonko"), 21, "-1", QString(), QString(), "nije slika");
        // The description keeps its line break in the displayed text.
        addDriver(1000010, QStringLiteral("Marko"), 20, "6699", QStringLiteral("A1"), QStringLiteral("prvi\nred"),
                  jpegPhoto());
        addDriver(1000011, QStringLiteral("Ana"), 0, "0");
        m_panel->acRefreshDriversExecute();
        const TGridModel *m = m_grid->model();
        // By name; a group of another kind is no driver group; the key in hexadecimal; a
        // picture that does not decode shows nothing.
        QCOMPARE(shownRows(), QStringList({"1000011|Ana|||0x00||-", "1000010|Marko|Vozači A|A1|0x1A2B|prvi\nred|photo",
                                           "1000012|Zvonko|||0xFFFFFFFFFFFFFFFF||-"}));
        // The name column's footer and the count label both show the number of rows.
        QCOMPARE(m->footerTextForColumn(P::cxDriversViewName), QStringLiteral("3"));
        QCOMPARE(m_count->text(), QStringLiteral("3"));

        // Deleted behind the panel's back; the grid keeps three rows until the next refresh.
        M4TestDB::exec(QStringLiteral("DELETE FROM drivers WHERE DriverID=1000011"));
        m_panel->acRefreshDriversExecute();
        QCOMPARE(m->recordCount(), 2);
        QCOMPARE(m_count->text(), QStringLiteral("2"));
        QCOMPARE(m->footerTextForColumn(P::cxDriversViewName), QStringLiteral("2"));
    }

    void failedRefreshKeepsTheListAndSaysWhy()
    {
        addDriver(1000010, QStringLiteral("Marko"), 20, "6699", QStringLiteral("A1"));
        addDriver(1000011, QStringLiteral("Ana"), 0, "12");
        m_panel->acRefreshDriversExecute();
        // The filter leaves only Marko, whose name contains "ark".
        m_grid->setFilterText(QStringLiteral("ark"));
        QVERIFY(m_panel->focusDriver(1000010));
        const QStringList before = shownRows();
        {
            TTableAway away(QStringLiteral("drivers"));
            // The panel logs a warning for the failed read; it is expected here and kept out of
            // the test log.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^drivers not read: ")));
            m_panel->acRefreshDriversExecute();
        }
        // A failed refresh keeps the old rows, the filter, the count and the focused driver as
        // they were.
        QCOMPARE(shownRows(), before);
        QCOMPARE(m_count->text(), QStringLiteral("1"));
        QCOMPARE(m_panel->focusedDriverID(), 1000010);
        QVERIFY(!m_status->isHidden());
        QVERIFY2(m_status->text().contains(QStringLiteral("drivers' doesn't exist")), qPrintable(m_status->text()));
        // The status text includes the same error that refreshError() returns.
        QVERIFY(m_status->text().contains(m_panel->refreshError()));

        m_grid->clearFilter();
        // A successful refresh hides the status and clears the stored error.
        m_panel->acRefreshDriversExecute();
        QVERIFY(m_status->isHidden());
        QVERIFY(m_panel->refreshError().isEmpty());
        QCOMPARE(m_count->text(), QStringLiteral("2"));
    }

    void bandedLayout()
    {
        TGridView *g = m_grid;
        // The panel must be shown so the viewport has a real width for the cell geometry.
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        QVERIFY(g->isBanded());
        const int lh = g->lineHeight();
        // Every record is four lines high, one for each of the stacked fields in the second band.
        QCOMPARE(g->rowHeight(), 4 * lh);
        const QRect row(0, 0, g->viewport()->width(), g->rowHeight());
        // The photo spans the record: 140 wide, four lines high.
        QCOMPARE(g->cellRect(row, P::cxDriversViewImage, 0), QRect(0, 0, TDriversPanel::PhotoWidth, 4 * lh));
        // Name, group, AUX code and key under each other in the second band.
        int top = 0;
        // Each field starts at the photo's right edge and sits one line below the previous one:
        // tops 0, lh, 2lh and 3lh.
        for (int c : {P::cxDriversViewName, P::cxDriversViewGroup, P::cxDriversViewAUXCode, P::cxDriversViewButton}) {
            const QRect r = g->cellRect(row, c, 0);
            QCOMPARE(r.left(), TDriversPanel::PhotoWidth);
            QCOMPARE(r.top(), top);
            QCOMPARE(r.height(), lh);
            top += lh;
        }
        // The description fills the third band's four lines to the right edge.
        const QRect desc = g->cellRect(row, P::cxDriversViewDesc, 0);
        QCOMPARE(desc.top(), 0);
        QCOMPARE(desc.height(), 4 * lh);
        // QRect's right() is left + width - 1, so the description reaches the viewport's last
        // pixel column.
        QCOMPARE(desc.right(), g->viewport()->width() - 1);
        QVERIFY(desc.left() > TDriversPanel::PhotoWidth);
        // The ID column has no place in the banded layout, yet shownRows still reads its text.
        QVERIFY(g->cellRect(row, P::cxDriversViewID, 0).isNull());
        const TGridColumn &photo = g->model()->column(P::cxDriversViewImage);
        // The photo column can be neither sorted nor filtered.
        QVERIFY(!photo.sortable && !photo.filterable);
        QVERIFY(g->model()->column(P::cxDriversViewName).bold && g->model()->column(P::cxDriversViewAUXCode).bold);
        QVERIFY(g->model()->column(P::cxDriversViewDesc).memo);
    }

    void countFollowsTheFilter_data()
    {
        QTest::addColumn<QString>("filter");
        // Row value 0 is mapped to the name column below; -1 searches every shown column.
        QTest::addColumn<int>("column");   // -1: any shown column
        QTest::addColumn<QString>("count");
        QTest::newRow("none") << "" << -1 << "3";
        QTest::newRow("name part") << "ark" << -1 << "1";
        // Matching ignores case: "vozači" finds group "Vozači A" of Marko and Ana.
        QTest::newRow("group") << "vozači" << -1 << "2";
        // Filtering uses the text as shown, so "0x1A" matches Marko's 0x1A2B but not 0x0C or 0x0D.
        QTest::newRow("key as shown") << "0x1A" << -1 << "1";
        QTest::newRow("description") << "kamion" << -1 << "1";
        QTest::newRow("no match") << "nitko" << -1 << "0";
        // Restricted to names, the group text matches nobody.
        QTest::newRow("name column only") << "vozači" << 0 << "0";
    }
    void countFollowsTheFilter()
    {
        QFETCH(QString, filter);
        QFETCH(int, column);
        QFETCH(QString, count);
        addDriver(1000010, QStringLiteral("Marko"), 20, "6699", QStringLiteral("A1"));
        addDriver(1000011, QStringLiteral("Ana"), 20, "12");
        addDriver(1000012, QStringLiteral("Zvonko"), 0, "13", QString(), QStringLiteral("Vozi kamion"));
        m_panel->acRefreshDriversExecute();
        QCOMPARE(m_count->text(), QStringLiteral("3"));
        TGridView *g = m_grid;
        g->setFilterText(filter, column == 0 ? int(P::cxDriversViewName) : -1);
        QCOMPARE(m_count->text(), count);
        QCOMPARE(g->model()->footerTextForColumn(P::cxDriversViewName), count);
        // A refresh keeps the filter, and the label follows the new rows.
        addDriver(1000013, QStringLiteral("Marija"), 20, "14");
        m_panel->acRefreshDriversExecute();
        // After the refresh the label equals the grid's visible count under the kept filter.
        QCOMPARE(m_count->text(), QString::number(g->visibleRecordCount()));
        g->clearFilter();
        QCOMPARE(m_count->text(), QStringLiteral("4"));
    }

    void focusAndDoubleClick()
    {
        addDriver(1000010, QStringLiteral("Marko"), 20, "6699");
        addDriver(1000011, QStringLiteral("Ana"), 0, "12");
        addDriver(1000012, QStringLiteral("Zvonko"), 0, "13");
        QMenu menu;
        // The panel hands its context menu on to the grid.
        m_panel->setContextMenu(&menu);
        QCOMPARE(m_grid->contextMenu(), &menu);
        QSignalSpy focus(m_panel.get(), &TDriversPanel::focusedRecordChanged);
        QSignalSpy dbl(m_panel.get(), &TDriversPanel::recordDoubleClicked);
        m_panel->acRefreshDriversExecute();
        // The first refresh already reports focus, with false, since no record is focused yet.
        QVERIFY(!focus.isEmpty());
        QCOMPARE(focus.last().at(0).toBool(), false);
        // With nothing focused the driver ID reads 0.
        QCOMPARE(m_panel->focusedDriverID(), 0);

        QVERIFY(m_panel->focusDriver(1000012));
        QCOMPARE(focus.last().at(0).toBool(), true);
        QCOMPARE(m_panel->focusedDriverID(), 1000012);
        // A refresh keeps the focused driver.
        addDriver(1000013, QStringLiteral("Bruno"), 0, "14");
        m_panel->acRefreshDriversExecute();
        QCOMPARE(m_panel->focusedDriverID(), 1000012);
        QCOMPARE(focus.last().at(0).toBool(), true);
        // A filter that hides the focused driver leaves no driver focused.
        m_grid->setFilterText(QStringLiteral("Ana"));
        QVERIFY(!m_panel->hasFocusedRecord());
        QCOMPARE(focus.last().at(0).toBool(), false);
        // A driver hidden by the filter cannot be focused, so focusDriver returns false.
        QVERIFY(!m_panel->focusDriver(1000012));
        m_grid->clearFilter();

        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        QTreeView *tv = m_grid->treeView();
        tv->setFocus();
        // Typing on the tree view searches the rows; among Ana, Bruno, Marko and Zvonko only Marko
        // starts with "ma".
        QTest::keyClicks(tv, "ma");
        QCOMPARE(m_panel->focusedDriverID(), 1000010);
        const TGridModel *m = m_grid->model();
        // The current index may lie in another column, so the record is mapped to its name cell
        // before clicking.
        const QRect name = tv->visualRect(m->indexOfRecord(m->recordOf(tv->currentIndex()), P::cxDriversViewName));
        QVERIFY(name.isValid());
        // A single click first, so that the double click's count below shows single clicks do not
        // emit the signal.
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, name.center());
        QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, name.center());
        QCOMPARE(dbl.count(), 1);
    }

private:
    // "ID|name|group|AUX code|key|description|photo" of every shown record, in display order.
    QStringList shownRows() const
    {
        // Records are visited in display order, so sorting and filtering show in the result.
        const TGridModel *m = m_grid->model();
        QStringList rows;
        for (int record : m->displayOrder()) {
            QStringList cells;
            for (int c : {P::cxDriversViewID, P::cxDriversViewName, P::cxDriversViewGroup, P::cxDriversViewAUXCode,
                          P::cxDriversViewButton, P::cxDriversViewDesc})
                cells << m->displayText(record, c);
            // The photo is reduced to "photo" or "-", telling only whether a picture decoded.
            cells << (m->picture(record, P::cxDriversViewImage).isNull() ? "-" : "photo");
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    std::unique_ptr<TDriversPanel> m_panel;
    // The three child widgets are owned by the panel and stay valid until cleanup resets it.
    TGridView *m_grid = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_status = nullptr;
};

QTEST_MAIN(TestDriversPanel)
#include "tst_driverspanel.moc"
