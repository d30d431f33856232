// The vehicles panel: grid contents, refresh with both settings, colours, focus, count,
// actions, double click and the configuration copy by drag and drop.
#include "db/omxcDirQuery.h"
#include "login/omxcUser.h"
#include "m4testdb.h"
#include "mapstore/omxcStorage.h"
#include "platform/prompt.h"
#include "vehicles/vsk45CarsPanel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds 256 bytes in which every value from 255 down to 0 occurs once. The hex comparisons after
// a copy then catch any dropped, reordered or re-encoded byte. dropRefused shows that a
// configuration of another length is refused.
QByteArray record256()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(255 - i));
    return b;
}

} // namespace

// Drives one TCarsPanel against a test database that is reset before each test function. init
// seeds groups, types, a user, five vehicles, events and queued files, so each test starts from
// the same rows. cleanup destroys the panel so no widget state carries over.
class TestCarsPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsEveryVehicle();
    void settingsOffLeaveColumnsEmpty();
    void cellColours_data();
    void cellColours();
    void focusKeepsRowIndex();
    void countFollowsFilter();
    void actionsFollowFocus();
    void doubleClickEdits();
    void dragAndDropCopiesConfiguration();
    void dropRefused();
    void storeRecordsOutliveRefreshes();
    void failedRefreshKeepsRows();
    void screenshot();

private:
    // Maps a vehicle ID to its record index in the grid model by linear search and returns -1 when
    // the vehicle is absent. Record indices follow the model rather than the name-sorted display,
    // so the tests address vehicles through this and not through display rows.
    int recordOf(int carID) const;
    // Registered once as the global prompt. Confirmations are answered from confirmAnswers and
    // every shown message is kept in shown, which the drag-and-drop tests inspect.
    TScriptedPrompt m_prompt;
    TOMXUser m_user;
    // Not rebuilt by init, so the same store object is handed to each new panel across the test
    // functions.
    TOMXStorage m_store;
    // Created in init and deleted in cleanup, so every test function works on a new panel; it is
    // null between tests.
    TCarsPanel *m_panel = nullptr;
    // The panel's grid, found by name as UI automation finds it.
    TGridView *grid() const { return m_panel->findChild<TGridView *>(QStringLiteral("cxCarsView")); }
};

void TestCarsPanel::initTestCase()
{
    // Touches the shared test connection once before any panel is created.
    M4TestDB::conn();
    // m_prompt is a member, so the pointer given to SetPrompt stays valid for the whole run.
    SetPrompt(&m_prompt);
}

void TestCarsPanel::init()
{
    M4TestDB::reset();
    // Assigning a fresh TScriptedPrompt clears the previous test's answers and recorded messages
    // while keeping the address registered with SetPrompt.
    m_prompt = TScriptedPrompt();
    // Group 10 is the only named group. Vehicles with CarGroupID 0 show the ungrouped text, and
    // the filter test finds the three group-10 vehicles by this name.
    M4TestDB::exec("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES (10, 'C', 'Teretna')");
    // Types 1 and 2 have different image IDs, which the shared-picture checks rely on. Type 3
    // carries image 6 and a higher voltage range; storeRecordsOutliveRefreshes expects a vehicle
    // moved to type 3 to take image 6.
    M4TestDB::exec("INSERT INTO cartypes (CarTypeID, CarTypeName, CarImageID, Umin, Umax) VALUES "
                   "(1, 'Kamion', 3, 11, 14.5), (2, 'Kombi', 1, 11, 14.5), (3, 'Autobus', 6, 22, 29)");
    M4TestDB::exec("INSERT INTO users (UserID, UserName) VALUES (5, 'ana')");
    // Car 100's description holds an escaped CR LF that the grid must show as two spaces. Cars 103
    // and 104 have no IMEI, and car 103 gets no event row at all.
    M4TestDB::exec("INSERT INTO cars (CarID, CarName, CarGroupID, CarTypeID, CarIMEI, CarScheduled, CarDescription) VALUES "
                   "(100, 'Dubrovnik 1', 10, 1, '350000000000100', 'Y', 'Hladnjača\\r\\nlinija jug'), "
                   "(101, 'Split 2', 0, 2, '350000000000101', 'N', ''), "
                   "(102, 'Osijek 3', 10, 3, '350000000000102', 'Y', 'Gradski prijevoz'), "
                   "(103, 'Zadar 4', 0, 1, '', 'N', ''), "
                   "(104, 'Bjelovar 5', 10, 2, '', 'N', '')");
    // Event results 0, 238, 226 and 17 and these voltage values feed the result and battery
    // columns whose texts and colours cellColours tabulates.
    M4TestDB::exec("INSERT INTO carevents (CarID, EventType, EventStartTime, EventResult, Ugt, Upt, Ug5, Up5) VALUES "
                   "(100, 'O', '2024-05-02 09:30:15', 0, 12.5, 12.4, 12.3, 12.2), "
                   "(101, 'F', '2024-05-02 10:00:00', 238, 12.5, 12.4, 14.0, 12.2), "
                   "(102, 'G', '2024-05-02 11:00:00', 226, 20, 25, 25, 25), "
                   "(104, 'S', '2024-05-02 12:00:00', 17, 12.5, 12.4, 12.3, 12.2)");
    // Car 100 gets two queued files of 2048 and 1536 bytes. The grid shows the "Firmware: a.bin"
    // description uploaded by user 5, a size of 2048 / 1024 = 2 Kb and a total of (2048 + 1536) /
    // 1024 = 3.5 Kb.
    M4TestDB::exec("INSERT INTO carfiles (CarID, FileStart, FileSize, FileDescription, UserID) VALUES "
                   "(100, '2024-05-01 10:00:00', 2048, 'Firmware: a.bin', 5), "
                   "(100, '2024-05-03 10:00:00', 1536, 'Config', 0)");
    // The current user is ID 5, so a file queued by a drag-and-drop copy is recorded with UserID 5
    // and shown as uploaded by ana.
    m_user = TOMXUser();
    m_user.UserID = 5;
    // The panel gets its connection, user and store before any refresh. It is shown and waited on
    // until exposed because doubleClickEdits sends real mouse events to the grid's viewport.
    m_panel = new TCarsPanel;
    m_panel->setConnection(M4TestDB::conn());
    m_panel->setCurrentUser(&m_user);
    m_panel->setStore(&m_store);
    m_panel->resize(1000, 600);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel));
}

void TestCarsPanel::cleanup()
{
    delete m_panel;
    m_panel = nullptr;
}

int TestCarsPanel::recordOf(int carID) const
{
    for (int r = 0; r < grid()->model()->recordCount(); ++r)
        if (m_panel->carIDOfRecord(r) == carID)
            return r;
    return -1;
}

void TestCarsPanel::showsEveryVehicle()
{
    // One refresh must emit exactly one started and one finished signal. The finished signal
    // carries the refresh time text first and a timing text of the form "DB <seconds with three
    // decimals> sec" second.
    QSignalSpy started(m_panel, &TCarsPanel::refreshStarted);
    QSignalSpy finished(m_panel, &TCarsPanel::refreshFinished);
    m_panel->acRefreshCarsExecute();
    QCOMPARE(started.size(), 1);
    QCOMPARE(finished.size(), 1);
    QVERIFY(finished.at(0).at(1).toString().contains(QRegularExpression("^DB [ 0-9]\\d*\\.\\d{3} sec$")));
    // The first argument of the finished signal must equal what lastRefreshTime reports
    // afterwards.
    QCOMPARE(finished.at(0).at(0).toString(), m_panel->lastRefreshTime());
    QVERIFY(!m_panel->lastRefreshTime().isEmpty());

    const TGridModel *m = grid()->model();
    QCOMPARE(m->recordCount(), 5);
    // A refresh also fills the store with one okCar object per vehicle.
    QCOMPARE(m_store.Count(okCar), 5);
    // Sorted by name.
    QStringList shown;
    // Display rows come in name order, unlike record indices, so the names are read through
    // indexAtDisplayRow.
    for (int row = 0; row < grid()->displayRowCount(); ++row)
        shown << m->data(grid()->indexAtDisplayRow(row).siblingAtColumn(TCarsPanel::colCarName)).toString();
    QCOMPARE(shown, QStringList({"Bjelovar 5", "Dubrovnik 1", "Osijek 3", "Split 2", "Zadar 4"}));

    const int r = recordOf(100);
    QCOMPARE(m->displayText(r, TCarsPanel::colCarGroup), QStringLiteral("Teretna"));
    QCOMPARE(m->displayText(r, TCarsPanel::colCarType), QStringLiteral("Kamion"));
    // The CR LF stored in the description is shown as two spaces.
    QCOMPARE(m->displayText(r, TCarsPanel::colCarDesc), QStringLiteral("Hladnjača  linija jug"));
    QCOMPARE(m->displayText(r, TCarsPanel::colScheduled), QStringLiteral("Included in schedule"));
    QCOMPARE(m->displayText(r, TCarsPanel::colEventType), QStringLiteral("On-line"));
    // The event start is held as a TDateTime number, so it is converted back to SQL text and
    // compared with the inserted value.
    QCOMPARE(DateTimeToSQL(TDateTime(m->value(r, TCarsPanel::colEventStart).toDouble())), QStringLiteral("2024-05-02 09:30:15"));
    QCOMPARE(m->displayText(r, TCarsPanel::colEventResult), QStringLiteral("Ok"));
    QCOMPARE(m->displayText(r, TCarsPanel::colBatteryStatus), QStringLiteral("OK"));
    QCOMPARE(m->displayText(r, TCarsPanel::colFileToSend), QStringLiteral("Firmware: a.bin"));
    QCOMPARE(m->displayText(r, TCarsPanel::colFileUser), QStringLiteral("ana"));
    // Sizes are held in Kb: 2048 bytes give 2.0 and 3584 bytes give 3.5. The display text appends
    // " Kb".
    QCOMPARE(m->value(r, TCarsPanel::colFileSize).toDouble(), 2.0);
    QCOMPARE(m->value(r, TCarsPanel::colSizeTotal).toDouble(), 3.5);
    QVERIFY(m->displayText(r, TCarsPanel::colFileSize).endsWith(QStringLiteral(" Kb")));
    QCOMPARE(m->displayText(r, TCarsPanel::colIMEI), QStringLiteral("350000000000100"));
    QVERIFY(!m->picture(r, TCarsPanel::colImage).isNull());
    // The type's image is scaled to a 160 by 100 picture.
    QCOMPARE(m->picture(r, TCarsPanel::colImage).size(), QSize(160, 100));

    const int split = recordOf(101);
    // CarGroupID 0 has no group row and shows the ungrouped text. An empty file queue shows its
    // own text instead of an empty cell.
    QCOMPARE(m->displayText(split, TCarsPanel::colCarGroup), QStringLiteral("Negrupirano"));
    QCOMPARE(m->displayText(split, TCarsPanel::colFileToSend), QStringLiteral("Prazan red čekanja"));
    QCOMPARE(m->displayText(split, TCarsPanel::colBatteryStatus), QStringLiteral("Moguća greška kod sustava napajanja"));
    // A vehicle without events.
    const int zadar = recordOf(103);
    // Without an event row, the result still reads "Ok" while the battery reads no data. The start
    // value is 0.0 and must display as an empty text.
    QCOMPARE(m->displayText(zadar, TCarsPanel::colEventResult), QStringLiteral("Ok"));
    QCOMPARE(m->displayText(zadar, TCarsPanel::colBatteryStatus), QStringLiteral("Nema podataka"));
    QCOMPARE(m->value(zadar, TCarsPanel::colEventStart).toDouble(), 0.0);
    QCOMPARE(m->displayText(zadar, TCarsPanel::colEventStart), QString());   // not 30 December 1899

    // Vehicles of one image type share one picture.
    QCOMPARE(m->value(r, TCarsPanel::colImage).value<QImage>().constBits(),
             m->value(zadar, TCarsPanel::colImage).value<QImage>().constBits());
    // Cars 100 and 103 are both type 1 with image 3 and compare equal above. Car 101 is type 2
    // with image 1, so its picture must be a different buffer.
    QVERIFY(m->value(r, TCarsPanel::colImage).value<QImage>().constBits()
            != m->value(split, TCarsPanel::colImage).value<QImage>().constBits());
}

void TestCarsPanel::settingsOffLeaveColumnsEmpty()
{
    // With both settings off, every event, battery and file column stays null after a refresh.
    // This includes the ID columns used for colouring; the name column is still filled.
    m_panel->setVehicleStatusRefresh(false);
    m_panel->setVehicleQueueRefresh(false);
    m_panel->acRefreshCarsExecute();
    const TGridModel *m = grid()->model();
    QCOMPARE(m->recordCount(), 5);
    for (int r = 0; r < m->recordCount(); ++r) {
        for (int c : {TCarsPanel::colEventType, TCarsPanel::colEventStart, TCarsPanel::colEventResult, TCarsPanel::colBatteryStatus,
                      TCarsPanel::colFileToSend, TCarsPanel::colFileSize, TCarsPanel::colFileUser, TCarsPanel::colSizeTotal,
                      TCarsPanel::colEventResultID, TCarsPanel::colBatteryStatusID})
            QVERIFY2(m->value(r, c).isNull(), qPrintable(m->column(c).name));
        QVERIFY(!m->value(r, TCarsPanel::colCarName).toString().isEmpty());
    }
    // Cells without data are drawn normally.
    TGridCellDraw d;
    // White is the starting background, so any change the draw hook makes to record 0's null
    // status cells would show.
    d.record = 0;
    d.column = TCarsPanel::colEventResult;
    d.background = Qt::white;
    m_panel->cxCarsViewCustomDrawCell(&d);
    QCOMPARE(d.background, QColor(Qt::white));
    d.column = TCarsPanel::colBatteryStatus;
    m_panel->cxCarsViewCustomDrawCell(&d);
    QCOMPARE(d.background, QColor(Qt::white));

    // Switching the settings on fills them on the next refresh.
    m_panel->setVehicleStatusRefresh(true);
    m_panel->setVehicleQueueRefresh(true);
    // Switching the settings back on needs no new panel; the next refresh fills the columns again.
    m_panel->acRefreshCarsExecute();
    QCOMPARE(m->displayText(recordOf(100), TCarsPanel::colFileToSend), QStringLiteral("Firmware: a.bin"));
    QCOMPARE(m->displayText(recordOf(100), TCarsPanel::colEventResult), QStringLiteral("Ok"));
}

void TestCarsPanel::cellColours_data()
{
    QTest::addColumn<int>("carID");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QColor>("resultColour");
    QTest::addColumn<QColor>("batteryColour");
    // The draw hook uses these green, yellow and red backgrounds. Each row pairs a vehicle with
    // its expected result text, result-cell colour and battery-cell colour.
    const QColor green(191, 255, 191), yellow(255, 255, 166), red(255, 187, 187);
    QTest::newRow("ok") << 100 << "Ok" << green << green;
    QTest::newRow("238 yellow, battery 2") << 101 << "Korisnik prekinuo" << yellow << yellow;
    QTest::newRow("226 red, battery 1") << 102 << "Uređaj ne odgovara" << red << red;
    QTest::newRow("no event") << 103 << "Ok" << green << green;
    // Result 17 shows an empty text yet still colours the result cell red, while the battery cell
    // of the same car stays green.
    QTest::newRow("17 empty on red") << 104 << "" << red << green;
}

void TestCarsPanel::cellColours()
{
    QFETCH(int, carID);
    QFETCH(QString, result);
    QFETCH(QColor, resultColour);
    QFETCH(QColor, batteryColour);
    m_panel->acRefreshCarsExecute();
    const int r = recordOf(carID);
    QCOMPARE(grid()->model()->displayText(r, TCarsPanel::colEventResult), result);
    TGridCellDraw d;
    d.record = r;
    d.column = TCarsPanel::colEventResult;
    // Blue background and white text are sentinels. The hook must replace the background on the
    // two status columns, force black text there, and leave other columns' colours untouched.
    d.background = Qt::blue;
    d.textColor = Qt::white;
    m_panel->cxCarsViewCustomDrawCell(&d);
    QCOMPARE(d.background, resultColour);
    QCOMPARE(d.textColor, QColor(Qt::black));
    d.column = TCarsPanel::colBatteryStatus;
    d.background = Qt::blue;
    m_panel->cxCarsViewCustomDrawCell(&d);
    QCOMPARE(d.background, batteryColour);
    // Other cells keep the grid's colours.
    d.column = TCarsPanel::colCarName;
    d.background = Qt::blue;
    m_panel->cxCarsViewCustomDrawCell(&d);
    QCOMPARE(d.background, QColor(Qt::blue));
}

void TestCarsPanel::focusKeepsRowIndex()
{
    m_panel->acRefreshCarsExecute();
    // Focus is given by display row: row 2 of Bjelovar, Dubrovnik, Osijek, Split, Zadar is Osijek
    // 3.
    grid()->setFocusedRowIndex(2);
    QCOMPARE(m_panel->focusedCarName(), QStringLiteral("Osijek 3"));
    // A vehicle sorted before it: the same row number now holds another vehicle.
    M4TestDB::exec("INSERT INTO cars (CarID, CarName) VALUES (105, 'Bakar 6')");
    // 'Bakar 6' sorts first, and the panel keeps row index 2 rather than following the vehicle.
    // That row now holds Dubrovnik 1 (Bakar, Bjelovar, Dubrovnik).
    m_panel->acRefreshCarsExecute();
    QCOMPARE(grid()->focusedRowIndex(), 2);
    QCOMPARE(m_panel->focusedCarName(), QStringLiteral("Dubrovnik 1"));
    QCOMPARE(m_panel->focusedCarID(), 100);
    // Fewer rows than the remembered index: the last row.
    grid()->setFocusedRowIndex(5);
    // Removing 103 and 105 leaves four rows, so the remembered index 5 is clamped to the last row,
    // 3. That row is Split 2 in Bjelovar, Dubrovnik, Osijek, Split.
    M4TestDB::exec("DELETE FROM cars WHERE CarID IN (103, 105)");
    m_panel->acRefreshCarsExecute();
    QCOMPARE(grid()->focusedRowIndex(), 3);
    QCOMPARE(m_panel->focusedCarName(), QStringLiteral("Split 2"));
}

void TestCarsPanel::countFollowsFilter()
{
    // The count label and carCountChanged follow the number of rows the filter leaves visible, not
    // the model's record count.
    QSignalSpy counts(m_panel, &TCarsPanel::carCountChanged);
    m_panel->acRefreshCarsExecute();
    QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("lbCarCount"))->text(), QStringLiteral("5"));
    // "Teretna" is the group of cars 100, 102 and 104, so three rows remain.
    grid()->setFilterText(QStringLiteral("Teretna"));
    QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("lbCarCount"))->text(), QStringLiteral("3"));
    grid()->setFilterText(QStringLiteral("nothing like it"));
    QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("lbCarCount"))->text(), QStringLiteral("0"));
    grid()->clearFilter();
    QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("lbCarCount"))->text(), QStringLiteral("5"));
    QCOMPARE(counts.last().at(0).toInt(), 5);
}

void TestCarsPanel::actionsFollowFocus()
{
    QAction edit(QStringLiteral("Edit vehicle")), del(QStringLiteral("Delete vehicle")), add(QStringLiteral("Add new vehicle"));
    // The panel enables and disables only the actions handed to it. add is never passed, so it
    // stays enabled throughout, while edit and delete start disabled and need a focused row.
    m_panel->setVehicleActions({&edit, &del});
    QVERIFY(!edit.isEnabled());
    QVERIFY(!del.isEnabled());
    m_panel->acRefreshCarsExecute();
    QVERIFY(!edit.isEnabled());   // nothing focused yet
    grid()->setFocusedRowIndex(0);
    QVERIFY(edit.isEnabled());
    QVERIFY(del.isEnabled());
    QVERIFY(add.isEnabled());
    // Index -1 clears the focus and disables edit again.
    grid()->setFocusedRowIndex(-1);
    QVERIFY(!edit.isEnabled());
    QVERIFY(add.isEnabled());
    // An empty list.
    grid()->setFocusedRowIndex(0);
    // After all vehicles are deleted, the refresh leaves no row to focus even though row 0 was
    // focused before. Edit is disabled and focusedCarID reads 0.
    M4TestDB::exec("DELETE FROM cars");
    m_panel->acRefreshCarsExecute();
    QVERIFY(!edit.isEnabled());
    QCOMPARE(m_panel->focusedCarID(), 0);
}

void TestCarsPanel::doubleClickEdits()
{
    QAction edit(QStringLiteral("Edit vehicle"));
    QSignalSpy triggered(&edit, &QAction::triggered);
    m_panel->setVehicleActions({&edit});
    // The same action is both enabled by focus and the one a double click triggers.
    m_panel->setEditAction(&edit);
    m_panel->acRefreshCarsExecute();
    grid()->setFocusedRowIndex(1);
    const QModelIndex idx = grid()->indexAtDisplayRow(1);
    QTreeView *tree = grid()->treeView();
    // treePosition is -1 when no tree column is placed, and column 0 then gives the row rectangle.
    // The failure message prints the width and position that would explain an invalid rectangle.
    const QRect rowRect = tree->visualRect(idx.siblingAtColumn(tree->treePosition() < 0 ? 0 : tree->treePosition()));
    QVERIFY2(rowRect.isValid(), qPrintable(QStringLiteral("%1 %2").arg(tree->visualRect(idx).width()).arg(tree->treePosition())));
    // Hitting the middle of the viewport at the row's height avoids depending on column widths. A
    // single click precedes the double click, as a user's would.
    const QPoint p(tree->viewport()->width() / 2, rowRect.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, p);
    // The double click must trigger the edit action exactly once.
    QCOMPARE(triggered.size(), 1);
    // With the action disabled, calling the double-click handler directly must not trigger it.
    edit.setEnabled(false);
    m_panel->cxCarsViewDblClick(grid()->focusedRecordIndex());
    QCOMPARE(triggered.size(), 1);
}

void TestCarsPanel::dragAndDropCopiesConfiguration()
{
    // Car 102, the drag source, receives the 256-byte configuration through the SQL byte-escaping
    // helper.
    M4TestDB::exec("UPDATE cars SET CarConfig=\"" + EscapeSQLBytes(record256()) + "\" WHERE CarID=102");
    m_panel->acRefreshCarsExecute();
    TGridView *g = grid();
    const int source = recordOf(102), target = recordOf(101);
    // The drag text is the vehicle's name followed by " config".
    QCOMPARE(m_panel->cxCarsViewGetDragDropText(source), QStringLiteral("Osijek 3 config"));
    // Starting a drag makes the panel remember the source's ID and name. A drop onto the source
    // itself is refused.
    emit g->recordDragStarted(source);
    QCOMPARE(m_panel->dragCarID(), 102);
    QCOMPARE(m_panel->dragCarName(), QStringLiteral("Osijek 3"));
    QVERIFY(!g->canDrop(source, source));
    QVERIFY(g->canDrop(source, target));

    // The first answer is no: the question must name both vehicles, and nothing may be queued for
    // car 101.
    m_prompt.confirmAnswers = {false};
    emit g->recordDropped(source, target);
    QCOMPARE(m_prompt.lastText(), QStringLiteral("Primjeniti konfiguraciju vozila \"Osijek 3\" na vozilu \"Split 2\"?"));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM carfiles WHERE CarID=101"), QStringLiteral("0"));

    // With yes, car 101's CarConfig receives the same bytes. One carfiles row is queued with the
    // fields in the CONCAT order: description, WareHouseID, size 256, current user 5, IsFileSent
    // N, FileSendRec S, and the configuration as body.
    m_prompt.confirmAnswers = {true};
    emit g->recordDropped(source, target);
    QCOMPARE(M4TestDB::value("SELECT HEX(CarConfig) FROM cars WHERE CarID=101"), QString::fromLatin1(record256().toHex().toUpper()));
    QCOMPARE(M4TestDB::value("SELECT CONCAT(FileDescription, '/', WareHouseID, '/', FileSize, '/', UserID, '/', "
                             "IsFileSent, '/', FileSendRec, '/', HEX(FileBody)) FROM carfiles WHERE CarID=101"),
             "Config/33024/256/5/N/S/" + QString::fromLatin1(record256().toHex().toUpper()));
    // The list is not refreshed by the copy; the next refresh shows the file.
    QCOMPARE(g->model()->displayText(target, TCarsPanel::colFileToSend), QStringLiteral("Prazan red čekanja"));
    // Only the next refresh shows the queued file, with ana as its uploader.
    m_panel->acRefreshCarsExecute();
    QCOMPARE(g->model()->displayText(recordOf(101), TCarsPanel::colFileToSend), QStringLiteral("Config"));
    QCOMPARE(g->model()->displayText(recordOf(101), TCarsPanel::colFileUser), QStringLiteral("ana"));
}

void TestCarsPanel::dropRefused()
{
    // A source whose configuration is not 256 bytes: asked, then told why nothing happened.
    M4TestDB::exec("UPDATE cars SET CarConfig=\"short\" WHERE CarID=102");
    // Car 102 now has a five-character configuration, which the drop must reject after the
    // question.
    m_panel->acRefreshCarsExecute();
    TGridView *g = grid();
    const int source = recordOf(102), target = recordOf(101);
    emit g->recordDragStarted(source);
    m_prompt.confirmAnswers = {true};
    emit g->recordDropped(source, target);
    // Two prompts are expected: the confirmation and then an error message. Neither a file row nor
    // a configuration reaches car 101.
    QCOMPARE(m_prompt.shown.size(), 2);
    QCOMPARE(m_prompt.shown.last().icon, int(IPrompt::Error));
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM carfiles WHERE CarID=101"), QStringLiteral("0"));
    QCOMPARE(M4TestDB::value("SELECT CarConfig FROM cars WHERE CarID=101"), QString());

    // The drag source is the vehicle remembered when the drag started, also when a
    // refresh moved the rows meanwhile: dropping it onto its own (moved) row is refused.
    M4TestDB::exec("INSERT INTO cars (CarID, CarName) VALUES (105, 'Aaa')");
    // 'Aaa' sorts first and the refresh reorders the rows, but the panel judges the drop by the
    // remembered vehicle 102. A drop onto 102's current record is therefore refused and no third
    // prompt appears.
    m_panel->acRefreshCarsExecute();
    QVERIFY(!g->canDrop(source, recordOf(102)));
    emit g->recordDropped(source, recordOf(102));
    QCOMPARE(m_prompt.shown.size(), 2);
}

void TestCarsPanel::storeRecordsOutliveRefreshes()
{
    m_panel->acRefreshCarsExecute();
    // A window's hold on the store: its records and their checks.
    const QList<TOMXDBObject *> held = m_store.Objects(okCar);
    QCOMPARE(held.size(), 5);
    TOMXDBObject *dubrovnik = m_store.FindObject(okCar, 100);
    TOMXDBObject *split = m_store.FindObject(okCar, 101);
    TOMXDBObject *zadar = m_store.FindObject(okCar, 103);
    // Checks are cleared on two objects to see whether refreshes keep per-object state, including
    // on an object whose vehicle is then deleted.
    dubrovnik->Checked = 0;
    zadar->Checked = 0;

    // One vehicle changes name, group and type, two are deleted and one is added.
    M4TestDB::exec("UPDATE cars SET CarName='Dubrovnik 10', CarGroupID=0, CarTypeID=3 WHERE CarID=100");
    M4TestDB::exec("DELETE FROM cars WHERE CarID IN (101, 103)");
    M4TestDB::exec("INSERT INTO cars (CarID, CarName, CarTypeID) VALUES (105, 'Rijeka 6', 2)");
    // The second refresh runs over unchanged data and must alter nothing further.
    m_panel->acRefreshCarsExecute();
    m_panel->acRefreshCarsExecute();

    // Vehicles 100, 102, 104 and 105 remain.
    QCOMPARE(m_store.Count(okCar), 4);
    // Car 100 keeps the same object, updated in place with the new name, group 0, type 3 and type
    // 3's image 6. Its cleared check is kept.
    QCOMPARE(m_store.FindObject(okCar, 100), dubrovnik);
    QCOMPARE(dubrovnik->Name, QStringLiteral("Dubrovnik 10"));
    QCOMPARE(dubrovnik->GroupID, 0);
    QCOMPARE(CarDataTypeID(dubrovnik->Data), 3);
    QCOMPARE(CarDataImageID(dubrovnik->Data), 6);
    QCOMPARE(dubrovnik->Checked, quint8(0));
    // Unchanged vehicles keep their objects as well.
    for (TOMXDBObject *o : held)
        if (o->ID == 102 || o->ID == 104)
            QCOMPARE(m_store.FindObject(okCar, o->ID), o);
    // Gone from the database: out of the list, still readable by the holder.
    for (TOMXDBObject *gone : {split, zadar}) {
        // Deleted vehicles are marked removed and are no longer found, but their objects stay
        // readable with their last values for whoever holds them.
        QVERIFY(gone->isRemoved());
        QCOMPARE(m_store.FindObject(okCar, gone->ID), nullptr);
    }
    QCOMPARE(split->Name, QStringLiteral("Split 2"));
    QCOMPARE(zadar->Checked, quint8(0));
    // The new vehicle gets a new object appended last, with Checked 1.
    const TOMXDBObject *rijeka = m_store.Objects(okCar).last();
    QCOMPARE(rijeka->ID, 105);
    QCOMPARE(rijeka->Checked, quint8(1));
    QVERIFY(!held.contains(const_cast<TOMXDBObject *>(rijeka)));
}

void TestCarsPanel::failedRefreshKeepsRows()
{
    m_panel->acRefreshCarsExecute();
    // A good refresh leaves the status text empty and its label hidden.
    QCOMPARE(m_panel->refreshStatusText(), QString());
    QVERIFY(m_panel->findChild<QLabel *>(QStringLiteral("lbRefreshStatus"))->isHidden());
    const TGridModel *m = grid()->model();
    QStringList before;
    // Every display text except the picture column is recorded, so a failed refresh can be shown
    // to change nothing.
    for (int r = 0; r < m->recordCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (c != TCarsPanel::colImage)
                before << m->displayText(r, c);
    const QList<TOMXDBObject *> records = m_store.Objects(okCar);
    const QString storedName = m_store.FindObject(okCar, 101)->Name;

    // A vehicle renamed and one added meanwhile; then the events cannot be read.
    M4TestDB::exec("UPDATE cars SET CarName='Split 22' WHERE CarID=101");
    M4TestDB::exec("INSERT INTO cars (CarID, CarName) VALUES (105, 'Bakar 6')");
    // With carevents renamed, the events query fails and the refresh fails with it.
    M4TestDB::exec("RENAME TABLE carevents TO carevents_gone");
    QSignalSpy failed(m_panel, &TCarsPanel::refreshFailed);
    QSignalSpy finished(m_panel, &TCarsPanel::refreshFinished);
    QSignalSpy timed(m_panel, &TCarsPanel::refreshTimed);
    m_panel->acRefreshCarsExecute();
    // The table is renamed back at once, so the next refresh and later tests find it.
    M4TestDB::exec("RENAME TABLE carevents_gone TO carevents");

    // The failure text has a fixed prefix followed by the database's error. It appears in the
    // status label and is passed by refreshFailed and by refreshFinished, and refreshTimed still
    // fires once.
    const QString text = m_panel->refreshStatusText();
    QVERIFY2(text.startsWith(QStringLiteral("Osvježavanje nije uspjelo: ")) && text.contains("carevents' doesn't exist"),
             qPrintable(text));
    QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("lbRefreshStatus"))->text(), text);
    QVERIFY(!m_panel->findChild<QLabel *>(QStringLiteral("lbRefreshStatus"))->isHidden());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), text);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), text);
    QCOMPARE(timed.size(), 1);   // the refresh indicator still ends

    // The rows of the last good refresh, nothing made up: no "Ok" or zero time for
    // vehicles whose events could not be read.
    QStringList after;
    for (int r = 0; r < m->recordCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (c != TCarsPanel::colImage)
                after << m->displayText(r, c);
    // Neither the rename nor the sixth vehicle appears. Car 101 keeps its last result, car 102 its
    // start time, the count stays 5, and the store keeps the same objects and names.
    QCOMPARE(after, before);
    QCOMPARE(m->displayText(recordOf(101), TCarsPanel::colEventResult), QStringLiteral("Korisnik prekinuo"));
    QVERIFY(m->value(recordOf(102), TCarsPanel::colEventStart).toDouble() > 0);
    QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("lbCarCount"))->text(), QStringLiteral("5"));
    QCOMPARE(m_store.Objects(okCar), records);
    QCOMPARE(m_store.FindObject(okCar, 101)->Name, storedName);

    // The next good refresh clears the text.
    m_panel->acRefreshCarsExecute();
    // The next good refresh clears the text, hides the label, and brings in both the sixth vehicle
    // and the rename.
    QCOMPARE(m_panel->refreshStatusText(), QString());
    QVERIFY(m_panel->findChild<QLabel *>(QStringLiteral("lbRefreshStatus"))->isHidden());
    QCOMPARE(m->recordCount(), 6);
    QCOMPARE(m_store.FindObject(okCar, 101)->Name, QStringLiteral("Split 22"));

    // Without a connection there is nothing to show but the failure.
    TCarsPanel unconnected;
    // A panel never given a connection reports the failure and its grid holds no records.
    unconnected.acRefreshCarsExecute();
    QVERIFY(unconnected.refreshStatusText().startsWith(QStringLiteral("Osvježavanje nije uspjelo: ")));
    QCOMPARE(unconnected.findChild<TGridView *>(QStringLiteral("cxCarsView"))->model()->recordCount(), 0);
}

void TestCarsPanel::screenshot()
{
    // Runs only when M4_SCREENSHOT_DIR names a directory, and then saves a picture of the panel
    // with row 1 focused.
    const QString dir = qEnvironmentVariable("M4_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("M4_SCREENSHOT_DIR not set");
    m_panel->resize(1100, 520);
    m_panel->acRefreshCarsExecute();
    grid()->setFocusedRowIndex(1);
    // Processing pending events lets the focus change paint before the grab.
    QApplication::processEvents();
    QVERIFY(m_panel->grab().save(dir + QStringLiteral("/carspanel.png")));
}

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestCarsPanel)
#include "tst_carspanel.moc"
