// The file events window: what it lists, which actions its menu offers, and that extract,
// cancel and copy act on the row shown, telling when it is gone or changed.
#include "m4testdb.h"
#include "console/omxcConsoleContext.h"
#include "login/omxcUser.h"
#include "platform/gridview.h"
#include "platform/prompt.h"
#include "queues/vsk45CarFiles.h"

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

using W = TfrmCarFiles;

namespace {

// Rows are appended to the grid in query order; a record is found by its description.
int recordOf(TGridView *g, const QString &description)
{
    // Scans every record and returns the first whose description matches, or -1 if none does, so
    // descriptions in the fixtures must be unique.
    const TGridModel *m = g->model();
    for (int r = 0; r < m->recordCount(); ++r)
        if (m->value(r, W::cxEventViewDescription).toString() == description)
            return r;
    return -1;
}

void addFile(int carID, const QString &start, const QString &send, const QString &sendRec, const QString &sent,
             int kind, const QString &description, int userID, const QByteArray &body = QByteArray("abc"))
{
    // start and send are inserted unquoted, so callers pass SQL expressions such as now() -
    // INTERVAL 3 DAY. An empty send becomes NULL, the body goes in as a hex literal, and FileSize
    // is its byte count. Each arg() call fills the lowest remaining placeholders, so the calls
    // must follow %2 through %10 in order.
    M4TestDB::exec(QStringLiteral("INSERT INTO carfiles (CarID, FileStart, FileSend, FileSendRec, IsFileSent, "
                                  "WareHouseID, FileSize, TransactionID, FileBody, FileDescription, UserID, "
                                  "CarrierType) VALUES (%1, %2, %3, '%4', '%5', %6, %7, 0, x'%8', '%9', %10, 'G')")
                       .arg(carID)
                       .arg(start, send.isEmpty() ? QStringLiteral("NULL") : send, sendRec, sent)
                       .arg(kind)
                       .arg(body.size())
                       .arg(QString::fromLatin1(body.toHex()), description)
                       .arg(userID));
}

QAction *action(W &w, const char *name)
{
    // Finds the action by object name; the assert reports a renamed action here instead of as a
    // later null dereference.
    QAction *a = w.findChild<QAction *>(QLatin1String(name));
    Q_ASSERT(a);
    return a;
}

} // namespace

class TestCarFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { SetPrompt(nullptr); }

    void listsPeriod();
    void menuFollowsRow_data();
    void menuFollowsRow();
    void staleRowIsNotChanged_data();
    void staleRowIsNotChanged();
    void extractsAndOpens();
    void copiesToChosenVehicle();

private:
    struct TWindow {
        // context and dir are declared before w, so they are built first and destroyed after the
        // window that uses them.
        TConsoleContext context{M4TestDB::conn()};
        QTemporaryDir dir;
        W w;
        QStringList opened;
        TWindow()
        {
            context.user().UserID = 7;
            // The data directory sits inside the temporary one; listsPeriod checks that the window
            // creates it.
            context.setDataDir(dir.filePath(QStringLiteral("Marivel4")));
            w.setContext(context);
            // Records each path instead of opening it, and reports success.
            w.setFileOpener([this](const QString &path) { opened << path; return true; });
            w.show();
        }
        TGridView *grid() { return w.findChild<TGridView *>(QStringLiteral("cxEventView")); }
        // Focuses the row and opens the menu, as the operator does before choosing.
        void focus(const QString &description)
        {
            grid()->setFocusedRecordIndex(recordOf(grid(), description));
            // The signal lets the window set each action's enabled state for the focused row.
            emit grid()->contextMenuAboutToShow();
        }
    };
};

void TestCarFiles::init()
{
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (100, 'Alfa'), (101, 'Beta')"));
    M4TestDB::exec(QStringLiteral("INSERT INTO users (UserID, UserName) VALUES (7, 'marko')"));
    // fw is pending from today. cfg late started three days ago but was sent today. received is an
    // incoming file. old both started and was sent days ago.
    addFile(100, "now()", "", "S", "N", 32768, "fw", 7);
    addFile(100, "now() - INTERVAL 3 DAY", "now()", "S", "Y", 33024, "cfg late", 0);
    addFile(101, "now()", "now()", "R", "Y", 1234, "received", 0);
    addFile(101, "now() - INTERVAL 3 DAY", "now() - INTERVAL 2 DAY", "S", "Y", 33536, "old", 7);
}

void TestCarFiles::listsPeriod()
{
    TWindow t;
    const TGridModel *m = t.grid()->model();
    QVERIFY(t.w.refreshError().isEmpty());
    QVERIFY(QDir(t.context.dataDir()).exists());
    QCOMPARE(m->recordCount(), 3);   // "old" is outside today
    const int fw = recordOf(t.grid(), "fw");
    QCOMPARE(m->displayText(fw, W::cxEventViewType), QStringLiteral("Firmware"));
    QCOMPARE(m->displayText(fw, W::cxEventViewDirection), QStringLiteral("Send"));
    QCOMPARE(m->displayText(fw, W::cxEventViewUser), QStringLiteral("marko"));
    QCOMPARE(m->displayText(fw, W::cxEventViewCarType), QStringLiteral("GPRS"));
    QVERIFY(m->displayText(fw, W::cxEventViewSent).isEmpty());
    // cfg late started three days ago yet is listed, because it was sent today.
    const int cfg = recordOf(t.grid(), "cfg late");
    QCOMPARE(m->displayText(cfg, W::cxEventViewType), QStringLiteral("Configuration"));
    // User 0 has no users row and shows as daemon.
    QCOMPARE(m->displayText(cfg, W::cxEventViewUser), QStringLiteral("daemon"));
    const int rec = recordOf(t.grid(), "received");
    QCOMPARE(m->displayText(rec, W::cxEventViewDirection), QStringLiteral("Rec"));
    QCOMPARE(m->displayText(rec, W::cxEventViewType), QStringLiteral("User file"));
    // Size is shown in kilobytes, so the 3-byte body gives 3/1024.
    QCOMPARE(m->value(rec, W::cxEventViewFileSize).toDouble(), 3 / 1024.0);

    // A read that fails keeps the rows and says so.
    TTableAway away(QStringLiteral("carfiles"));
    t.w.acRefreshExecute();
    QVERIFY(!t.w.refreshError().isEmpty());
    QCOMPARE(m->recordCount(), 3);
}

void TestCarFiles::menuFollowsRow_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("enabled");
    // Names appear in the order the test loop checks them. A pending file offers copy, cancel and
    // delete; a processed configuration adds extraction and re-sending; a received file offers
    // both extractions and copy.
    QTest::newRow("pending firmware") << "fw" << QStringList{"acCopyToVehicle", "acCancelFile", "acDeleteFile"};
    QTest::newRow("processed config")
        << "cfg late" << QStringList{"acExtractAsConfig", "acCopyToVehicle", "acRetransmitFile", "acDeleteFile"};
    QTest::newRow("received user file")
        << "received" << QStringList{"acExtractAsZip", "acExtractAsText", "acCopyToVehicle"};
    // An empty row name focuses visual row 0 instead of a record, and no action may be enabled
    // there.
    QTest::newRow("group row") << "" << QStringList{};
}

void TestCarFiles::menuFollowsRow()
{
    QFETCH(QString, row);
    QFETCH(QStringList, enabled);
    TWindow t;
    if (row.isEmpty())
        t.grid()->setFocusedRowIndex(0);
    else
        t.focus(row);
    // For record rows this repeats the emission done by focus; for the group row it is the only
    // one.
    emit t.grid()->contextMenuAboutToShow();
    QStringList on;
    for (const char *name : {"acExtractAsZip", "acExtractAsText", "acExtractAsConfig", "acCopyToVehicle",
                             "acCancelFile", "acRetransmitFile", "acDeleteFile"})
        if (action(t.w, name)->isEnabled())
            on << QString::fromLatin1(name);
    QCOMPARE(on, enabled);
}

void TestCarFiles::staleRowIsNotChanged_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("after");
    // Each row changes the focused row in the database after focusing. It expects
    // IsFileSent|FileDescription as that change left it, or an empty value once the row is
    // deleted.
    QTest::newRow("cancel, delivered meanwhile")
        << "acCancelFile" << "fw" << "UPDATE carfiles SET IsFileSent='Y', FileSend=now() WHERE FileDescription='fw'"
        << "Y|fw";
    QTest::newRow("re-send, re-sent meanwhile")
        << "acRetransmitFile" << "cfg late" << "UPDATE carfiles SET IsFileSent='N' WHERE FileDescription='cfg late'"
        << "N|cfg late";
    QTest::newRow("delete, gone meanwhile") << "acDeleteFile" << "fw" << "DELETE FROM carfiles WHERE FileDescription='fw'"
                                            << "";
}

void TestCarFiles::staleRowIsNotChanged()
{
    QFETCH(QString, action);
    QFETCH(QString, row);
    QFETCH(QString, meanwhile);
    QFETCH(QString, after);
    TScriptedPrompt p;
    SetPrompt(&p);
    TWindow t;
    t.focus(row);
    // The change comes after focus, so the window still holds the old state when the action runs.
    // The leading :: on the next line reaches the helper, because the local QString named action
    // hides it.
    M4TestDB::exec(meanwhile);
    ::action(t.w, action.toLatin1())->trigger();
    // One warning and no change: the action must notice that the row differs from what was shown.
    QCOMPARE(p.shown.size(), 1);
    QCOMPARE(p.shown[0].icon, int(IPrompt::Warning));
    // arg() replaces only %1 and leaves the trailing % as a LIKE wildcard, e.g. 'fw%'.
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT CONCAT_WS('|', IsFileSent, FileDescription) FROM carfiles "
                                            "WHERE FileDescription LIKE '%1%'").arg(row)),
             after);
    // The grid shows the row as it is now.
    const int r = recordOf(t.grid(), row);
    if (after.isEmpty())
        QCOMPARE(r, -1);
    else
        QCOMPARE(t.grid()->model()->value(r, W::cxEventViewIsSent).toBool(), after.startsWith('Y'));

    // Acting on the fresh row works and says nothing.
    if (!after.isEmpty()) {
        t.focus(row);
        // Cancel and re-send undo each other, so the opposite action applies to the refreshed row
        // in both cases that reach here.
        const QString other = action == QLatin1String("acCancelFile") ? "acRetransmitFile" : "acCancelFile";
        ::action(t.w, other.toLatin1())->trigger();
        // The prompt count stays at one, so acting on the fresh row drew no warning.
        QCOMPARE(p.shown.size(), 1);
        QCOMPARE(M4TestDB::value(QStringLiteral("SELECT IsFileSent FROM carfiles WHERE CarID=100 AND "
                                                "FileDescription LIKE '%1;%'").arg(row)),
                 after.startsWith('Y') ? QStringLiteral("N") : QStringLiteral("Y"));
    }
}

void TestCarFiles::extractsAndOpens()
{
    TScriptedPrompt p;
    SetPrompt(&p);
    // A pending configuration of 256 bytes, all the same value, for the config viewer path.
    addFile(100, "now()", "", "S", "N", 33024, "cfg now", 7, QByteArray(256, '\x1A'));
    TWindow t;
    t.focus("received");
    action(t.w, "acExtractAsText")->trigger();
    // Text extraction writes temp.txt in the data directory and passes that path to the opener.
    const QString txt = QDir(t.context.dataDir()).filePath("temp.txt");
    QCOMPARE(t.opened, QStringList{txt});
    QFile f(txt);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("abc"));
    f.close();

    QByteArray seen;
    // The viewer reads the file while it still exists; afterwards temp.cfg must be gone.
    t.w.setConfigViewer([&](const QString &path) {
        QFile c(path);
        if (c.open(QIODevice::ReadOnly))
            seen = c.readAll();
    });
    t.focus("cfg now");
    action(t.w, "acExtractAsConfig")->trigger();
    QCOMPARE(seen, QByteArray(256, '\x1A'));
    QVERIFY(!QFile::exists(QDir(t.context.dataDir()).filePath("temp.cfg")));

    // A row gone meanwhile: an error, nothing opened, the list refreshed.
    t.focus("received");
    // The row is focused before it is deleted, so the window acts on a record that no longer
    // exists.
    M4TestDB::exec("DELETE FROM carfiles WHERE FileDescription='received'");
    action(t.w, "acExtractAsZip")->trigger();
    // The opener count stays at one, from the text extraction, so nothing new was opened.
    QCOMPARE(t.opened.size(), 1);
    QCOMPARE(p.shown.size(), 1);
    QCOMPARE(p.shown[0].icon, int(IPrompt::Error));
    QCOMPARE(recordOf(t.grid(), "received"), -1);
}

void TestCarFiles::copiesToChosenVehicle()
{
    TWindow t;
    QStringList headings;
    int answer = 0;
    // The chooser returns the chosen car ID; the first call returns 0, and the unchanged count
    // below shows that nothing was copied.
    t.w.setCarChooser([&](const QString &heading) { headings << heading; return answer; });
    t.focus("fw");
    action(t.w, "acCopyToVehicle")->trigger();   // cancelled
    QCOMPARE(M4TestDB::value("SELECT COUNT(*) FROM carfiles WHERE FileDescription='fw'"), QStringLiteral("1"));
    answer = 101;
    action(t.w, "acCopyToVehicle")->trigger();
    // Each call asked with a heading made of the vehicle name and the description.
    QCOMPARE(headings, (QStringList{"Alfa : fw", "Alfa : fw"}));
    // The copy is pending and keeps the kind and the body (616263 is the hex of abc) and user 7.
    QCOMPARE(M4TestDB::value("SELECT CONCAT_WS('|', IsFileSent, WareHouseID, HEX(FileBody), UserID) FROM carfiles "
                             "WHERE CarID=101 AND FileDescription='fw'"),
             QStringLiteral("N|32768|616263|7"));
    // Four rows: the window refreshed and now lists today's copy.
    QCOMPARE(t.grid()->model()->recordCount(), 4);
}

QTEST_MAIN(TestCarFiles)
#include "tst_carfiles.moc"
