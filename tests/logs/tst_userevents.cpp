// The user-events window: the period field and dialog, the grid's groups, columns and
// summaries, the own-connection highlight, group rows, printing, and a refresh that fails.
#include "logs/vsk45UserEvents.h"
#include "m4testdb.h"
#include "platform/calendardialog.h"
#include "platform/displayformat.h"
#include <QApplication>
#include <QLineEdit>
#include <QLabel>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QStyle>
#include <QTreeView>

namespace {
// Builds the SQL date-time text for the given parts; an omitted time means midnight.
QString sqlDT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return DateTimeToSQL(TDateTime::fromParts(y, mo, d, h, mi, s));
}

void addUser(int id, const QString &name)
{
    // The name goes through EscapeSQL, so names with quotes or brackets can be stored.
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=%1, UserName=\"%2\"").arg(id).arg(EscapeSQL(name)));
}

// An empty log-out is NULL; zero dates go in as older programs wrote them.
void addEvent(int user, int connection, const QString &login, const QString &logout, const QString &app = "Admin",
              const QString &host = "ws1")
{
    // The empty sql_mode lets zero dates in; an empty logout is written as NULL, any other value
    // quoted.
    M4TestDB::exec(QStringLiteral("SET STATEMENT sql_mode='' FOR INSERT INTO userevents SET UserID=%1, "
                                  "ConnectionID=%2, UserLogin=\"%3\", UserLogout=%4, UserApplication=\"%5\", "
                                  "UserHost=\"%6\"")
                       .arg(user)
                       .arg(connection)
                       .arg(login, logout.isEmpty() ? QStringLiteral("NULL") : "\"" + logout + "\"", app, host));
}


using W = TfrmUserEvents;

// A control of the window, found by its name.
template <class T>
T *control(const QObject &w, const char *name)
{
    // Finds the child by object name; a missing control stops the whole test run through qFatal.
    T *c = w.findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

TGridView *grid(const TfrmUserEvents &w) { return control<TGridView>(w, "cxEventView"); }
QLineEdit *periodField(const TfrmUserEvents &w) { return control<QLineEdit>(w, "edtNovo"); }

// The user of every record, in display order.
QStringList shownUsers(TfrmUserEvents &w)
{
    QStringList out;
    const TGridModel *m = grid(w)->model();
    // Walks the records in the order the grid shows them, with grouping and sorting applied, and
    // reads the User column of each.
    for (int r : m->displayOrder())
        out << m->value(r, W::cxEventViewUser).toString();
    return out;
}

// Returns the grabbed colour at a point near the top-right corner of one record's cell.
QColor pixelOfRecord(TfrmUserEvents &w, const QImage &img, int record, int column)
{
    QTreeView *tv = grid(w)->treeView();
    const QModelIndex idx = grid(w)->model()->indexOfRecord(record, column);
    const QRect r = tv->visualRect(idx);
    const QPoint local(r.right() - 3, r.top() + 2);
    // The viewport point is mapped into window coordinates, because the image is a grab of the
    // whole window.
    const QPoint inWindow = tv->viewport()->mapTo(&w, local);
    // The grab is in device pixels, so on high-DPI screens the logical point is scaled by the
    // image's ratio.
    return img.pixelColor(inWindow * img.devicePixelRatio());
}
} // namespace

// Each test builds a TfrmUserEvents on the shared test connection over a freshly reset database
// and checks the grid model, the drawn pixels or the printer output.
class TestUserEvents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init() { M4TestDB::reset(); }

    void controlsHaveNames()
    {
        TfrmUserEvents w;
        QCOMPARE(w.objectName(), QStringLiteral("frmUserEvents"));
        // Every named control must carry a non-empty accessible name.
        for (const char *name : {"pnTop", "Label2", "edtNovo", "btnRefresh", "cxButton1", "cxEventView", "lbStatus"})
            QVERIFY2(!control<QWidget>(w, name)->accessibleName().isEmpty(), name);
        QCOMPARE(periodField(w)->accessibleName(), QStringLiteral("Period"));
        // The period dialog and the grid printer are only looked up; control() stops the run if
        // either is missing.
        control<TPeriodDialog>(w, "dlgPeriod");
        control<TGridPrinter>(w, "dxEventPrint");
        const TGridModel *m = grid(w)->model();
        QCOMPARE(m->column(W::cxEventViewUserID).name, QStringLiteral("cxEventViewUserID"));
        QCOMPARE(m->column(W::cxEventViewConnectionID).name, QStringLiteral("cxEventViewConnectionID"));
    }

    void opensOnTodayGroupedByUser()
    {
        addUser(1, "marko");
        addUser(2, "ana");
        const TDateTime today = TDateTime::today();
        // Data: marko has 100 (08:00–09:00, 1 h), 101 still open and 104 with a zero-date log-out.
        // Ana has 102 (90 s) and 103 from yesterday, which falls outside today.
        addEvent(1, 100, DateTimeToSQL(today.addSeconds(8 * 3600)), DateTimeToSQL(today.addSeconds(9 * 3600)));
        addEvent(1, 101, DateTimeToSQL(today.addSeconds(10 * 3600)), "");
        addEvent(2, 102, DateTimeToSQL(today.addSeconds(7 * 3600)), DateTimeToSQL(today.addSeconds(7 * 3600 + 90)));
        addEvent(2, 103, DateTimeToSQL(today.addDays(-1).addSeconds(7 * 3600)), "");   // yesterday
        addEvent(1, 104, DateTimeToSQL(today.addSeconds(5 * 3600)), "0000-00-00 00:00:00");
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        // No explicit refresh is needed, because showing the window loads the rows.
        w.show();                                   // FormShow refreshes
        // By default the period runs from today to today.
        QCOMPARE(periodField(w)->text(), ShortDateText(today) + "-" + ShortDateText(today));
        const TGridModel *m = grid(w)->model();
        QCOMPARE(m->visibleRecordCount(), 4);
        QCOMPARE(m->groupColumns(), QList<int>{W::cxEventViewUser});
        // The grouped User column is hidden from the columns.
        QVERIFY(!grid(w)->isColumnVisible(W::cxEventViewUser));
        // Groups follow the user name, so ana (ID 2) comes before marko (ID 1).
        QCOMPARE(shownUsers(w), (QStringList{"ana", "marko", "marko", "marko"}));
        // Groups expanded, newest log-in of marko first.
        const QModelIndex marko = m->index(1, 0);
        QVERIFY(grid(w)->isExpanded(marko));
        // Within marko, 101 (10:00) comes before 100 (08:00) and 104 (05:00).
        QCOMPARE(m->value(m->recordOf(m->index(0, 0, marko)), W::cxEventViewConnectionID).toInt(), 101);
        // Duration of a finished session; none for the open one, nor for one whose log-out
        // is a zero date.
        const int r102 = m->recordOf(m->index(0, 0, m->index(0, 0)));
        QCOMPARE(m->displayText(r102, W::cxEventViewDuration), LongTimeText(TDateTime::fromSeconds(90)));
        // Rows 0 and 2 of marko are 101 (open) and 104 (zero-date log-out).
        for (int row : {0, 2}) {
            const int r = m->recordOf(m->index(row, 0, marko));
            QVERIFY(m->value(r, W::cxEventViewEnd).isNull());
            QVERIFY(m->displayText(r, W::cxEventViewEnd).isEmpty());
            QVERIFY(m->displayText(r, W::cxEventViewDuration).isEmpty());
        }
        QCOMPARE(m->value(m->recordOf(m->index(2, 0, marko)), W::cxEventViewConnectionID).toInt(), 104);
        // Summaries: log-ins counted in the footer, sessions without a log-out left out of
        // the time.
        QCOMPARE(m->groupSummaryTextForColumn(marko, W::cxEventViewDuration),
                 "0 d. " + LongTimeText(TDateTime::fromSeconds(3600)));
        // The footer counts every log-in, open sessions included: 3 for marko and 1 for ana.
        QCOMPARE(m->footerTextForColumn(W::cxEventViewStart), QString("4"));
        // 3600 s from marko plus 90 s from ana gives 3690 s.
        QCOMPARE(m->footerTextForColumn(W::cxEventViewDuration), "0 d. " + LongTimeText(TDateTime::fromSeconds(3690)));
        // After a successful load the status line stays hidden.
        QVERIFY(control<QLabel>(w, "lbStatus")->isHidden());
    }

    void applicationNamesShowInFull()
    {
        addUser(1, "marko");
        const TDateTime today = TDateTime::today();
        const QStringList apps = {"Administrator 4.5.0.12 [Hrv]", "Marivel 4 Dispečer 4.5.0.9 [Hrv]",
                                  "Marivel 4 Pregled 4.5.0.9 [Hrv]"};
        for (int i = 0; i < apps.size(); ++i)
            addEvent(1, 100 + i, DateTimeToSQL(today.addSeconds(3600 * (i + 1))), "", apps[i]);
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.show();                                   // at its own size
        QApplication::processEvents();
        QTreeView *tv = grid(w)->treeView();
        QFont bold = tv->font();
        bold.setBold(true);
        // The allowance is the focus frame margin plus one pixel on each side. The text is
        // measured in bold, the wider case, so each name must fit the column in full.
        const int margins = 2 * (tv->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tv) + 1);
        const int width = tv->columnWidth(W::cxEventViewApplication);
        for (const QString &app : apps)
            QVERIFY2(QFontMetrics(bold).horizontalAdvance(app) + margins <= width,
                     qPrintable(app + QStringLiteral(" in ") + QString::number(width)));
    }

    void failedRefreshKeepsTheRowsAndSaysWhy()
    {
        addUser(1, "marko");
        addEvent(1, 1, DateTimeToSQL(TDateTime::today().addSeconds(60)), "");
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        // Loads the rows directly, without showing the window.
        w.acRefreshExecute();
        const TGridModel *m = grid(w)->model();
        QCOMPARE(m->visibleRecordCount(), 1);
        QLabel *status = control<QLabel>(w, "lbStatus");
        QVERIFY(status->isHidden());
        // The second event is only in the database; the grid does not have it yet.
        addEvent(1, 2, DateTimeToSQL(TDateTime::today().addSeconds(120)), "");
        {
            // With users hidden, the next refresh fails and logs the expected warning.
            TTableAway away(QStringLiteral("users"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^user events not read: ")));
            control<QPushButton>(w, "btnRefresh")->click();
        }
        // After the failure the grid keeps the one row it had; the new event does not appear.
        QCOMPARE(m->recordCount(), 1);
        QCOMPARE(shownUsers(w), QStringList{"marko"});
        QVERIFY(!status->isHidden());
        // The status line shows the database message and the text that refreshError returns.
        QVERIFY2(status->text().contains(QStringLiteral("users' doesn't exist")), qPrintable(status->text()));
        QVERIFY(status->text().contains(w.refreshError()));
        QVERIFY(!w.refreshError().isEmpty());

        // With the table back, a refresh loads both rows, hides the status line and clears the
        // error.
        w.acRefreshExecute();
        QCOMPARE(m->recordCount(), 2);
        QVERIFY(status->isHidden());
        QVERIFY(w.refreshError().isEmpty());
    }

    void periodDialogChangesPeriodAndReloads()
    {
        addUser(1, "marko");
        // One session on the leap day, from 29 Feb 12:00 to 1 Mar 12:00; the default period of
        // today does not include it.
        addEvent(1, 7, sqlDT(2024, 2, 29, 12), sqlDT(2024, 3, 1, 12));
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.acRefreshExecute();
        const TGridModel *m = grid(w)->model();
        QCOMPARE(m->recordCount(), 0);
        QDate shownStart, shownFinish;
        int shownYear = 0, shownMonth = 0;
        // The runner takes the place of running the dialog. It records the dates and month the
        // dialog opens on, then picks the new days; returning true accepts them.
        w.setPeriodDialogRunner([&](TPeriodDialog *dlg) {
            shownStart = dlg->startDate();
            shownFinish = dlg->finishDate();
            shownYear = dlg->displayYear();
            shownMonth = dlg->displayMonth();
            // The first pick (false) sets the start day, and the second (true) extends the period
            // to its end day.
            dlg->selectDay(QDate(2024, 2, 28), false);
            dlg->selectDay(QDate(2024, 3, 2), true);
            return true;
        });
        // The calendar glyph of the period field.
        QCOMPARE(periodField(w)->actions().size(), 1);
        periodField(w)->actions().first()->trigger();
        // The dialog opens on the current period and shows the month that holds it.
        QCOMPARE(shownStart, QDate::currentDate());
        QCOMPARE(shownFinish, QDate::currentDate());
        QCOMPARE(shownYear, QDate::currentDate().year());
        QCOMPARE(shownMonth, QDate::currentDate().month());
        QCOMPARE(w.periodStart(), TDateTime::fromDate(2024, 2, 28));
        QCOMPARE(w.periodEnd(), TDateTime::fromDate(2024, 3, 2));
        QCOMPARE(periodField(w)->text(), ShortDateText(TDateTime::fromDate(2024, 2, 28)) + "-"
                                             + ShortDateText(TDateTime::fromDate(2024, 3, 2)));
        // Accepting reloads the rows with the new period, which now includes the leap-day session.
        QCOMPARE(m->recordCount(), 1);
        QCOMPARE(m->displayText(0, W::cxEventViewDuration),
                 LongTimeText(TDateTime()));      // exactly one day: the time of day shows midnight

        // Cancel: nothing changes, nothing reloads.
        M4TestDB::exec("DELETE FROM userevents");
        w.setPeriodDialogRunner([](TPeriodDialog *dlg) {
            // The day picked here is thrown away, because the runner returns false.
            dlg->selectDay(QDate(2020, 1, 1), false);
            return false;
        });
        periodField(w)->actions().first()->trigger();
        QCOMPARE(w.periodStart(), TDateTime::fromDate(2024, 2, 28));
        QCOMPARE(m->recordCount(), 1);
        // "Refresh" reloads.
        control<QPushButton>(w, "btnRefresh")->click();
        QCOMPARE(m->recordCount(), 0);
    }

    void periodDialogIsPlacedUnderThePeriodField()
    {
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QPoint pos;
        int width = 0;
        int runs = 0;
        w.setPeriodDialogRunner([&](TPeriodDialog *dlg) {
            ++runs;
            pos = dlg->pos();
            width = dlg->width();
            return false;
        });
        // A click into the period field runs the dialog.
        QLineEdit *field = periodField(w);
        // A plain click inside the field opens the dialog too, not only the action.
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QCOMPARE(runs, 1);
        const TPeriodDialog *dialog = control<TPeriodDialog>(w, "dlgPeriod");
        // The dialog's top-left corner sits at the field's bottom-left corner, in screen
        // coordinates.
        QCOMPARE(pos, field->mapToGlobal(QPoint(0, field->height())));
        // The dialog is as wide as the field, or as wide as its own minimum size hint when that is
        // larger.
        QCOMPARE(width, qMax(field->width(), dialog->minimumSizeHint().width()));
        QCOMPARE(dialog->windowTitle(), QString("Odaberite period"));
    }

    void ownConnectionHighlightedInEveryColumn()
    {
        addUser(1, "marko");
        const TDateTime today = TDateTime::today();
        addEvent(1, 500, DateTimeToSQL(today.addSeconds(3600)), DateTimeToSQL(today.addSeconds(7200)));
        addEvent(1, 501, DateTimeToSQL(today.addSeconds(9000)), "");
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        // Connection 501 is marked as this window's own connection.
        w.setConnectionID(501);
        // A fixed size gives a predictable layout for the grab.
        w.resize(900, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const TGridModel *m = grid(w)->model();
        int own = -1, other = -1;
        for (int r = 0; r < m->recordCount(); ++r)
            (m->value(r, W::cxEventViewConnectionID).toInt() == 501 ? own : other) = r;
        // Focus the group row so no record carries the selection colour.
        grid(w)->treeView()->setCurrentIndex(m->index(0, 0));
        const QImage img = w.grab().toImage();
        for (int c : grid(w)->visibleColumns()) {
            // Every visible cell of the own record is painted light yellow; no cell of the other
            // record is.
            QCOMPARE(pixelOfRecord(w, img, own, c), QColor(255, 255, 166));
            QVERIFY(pixelOfRecord(w, img, other, c) != QColor(255, 255, 166));
        }
        // When M4_SHOT_DIR is set, the grab is also saved there as a picture.
        if (!qEnvironmentVariableIsEmpty("M4_SHOT_DIR"))
            img.save(qEnvironmentVariable("M4_SHOT_DIR") + "/userevents_small.png");
    }

    void nestedGroupsGetLevelColours()
    {
        addUser(1, "marko");
        addUser(2, "ana");
        const TDateTime today = TDateTime::today();
        // Data: marko on ws1 and ws2, both Admin, and ana on ws2 with Dispatcher.
        addEvent(1, 1, DateTimeToSQL(today.addSeconds(3600)), DateTimeToSQL(today.addSeconds(7200)), "Admin", "ws1");
        addEvent(1, 2, DateTimeToSQL(today.addSeconds(9000)), "", "Admin", "ws2");
        addEvent(2, 3, DateTimeToSQL(today.addSeconds(9000)), "", "Dispatcher", "ws2");
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.resize(900, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The user drags "Host" and then "Application" into the grouping.
        TGridView *g = grid(w);
        // User stays the first level, then Host and Application are added after it, which gives
        // three levels.
        g->groupBy(W::cxEventViewHost);
        g->groupBy(W::cxEventViewApplication);
        const TGridModel *m = g->model();
        QCOMPARE(m->groupCount(), 3);
        QVERIFY(!g->isColumnVisible(W::cxEventViewHost));
        // With no current index and no selection, only the level colours show in the grab.
        g->treeView()->setCurrentIndex(QModelIndex());
        g->treeView()->clearSelection();
        const QImage img = w.grab().toImage();
        QTreeView *tv = g->treeView();
        auto rowColour = [&](const QModelIndex &idx) {
            const QRect r = tv->visualRect(idx.siblingAtColumn(W::cxEventViewStart));
            // The sample point lies near the viewport's right edge, in the group row's top part.
            const QPoint p = tv->viewport()->mapTo(&w, QPoint(tv->viewport()->width() - 4, r.top() + 2));
            return img.pixelColor(p * img.devicePixelRatio());
        };
        if (!qEnvironmentVariableIsEmpty("M4_SHOT_DIR"))
            img.save(qEnvironmentVariable("M4_SHOT_DIR") + "/userevents_nested.png");
        const QModelIndex level0 = m->index(0, 0);
        const QModelIndex level1 = m->index(0, 0, level0);
        const QModelIndex level2 = m->index(0, 0, level1);
        QCOMPARE(m->groupLevel(level2), 2);
        // Top-level groups use the grid's group row colour; levels 1 and 2 each have a fixed
        // colour of their own.
        QCOMPARE(rowColour(level0), g->groupRowColor());
        QCOMPARE(rowColour(level1), QColor(209, 223, 248));
        QCOMPARE(rowColour(level2), QColor(236, 226, 252));
        // Ungrouping brings the column back.
        g->ungroup(W::cxEventViewHost);
        QVERIFY(g->isColumnVisible(W::cxEventViewHost));
        QCOMPARE(m->groupColumns(), (QList<int>{W::cxEventViewUser, W::cxEventViewApplication}));
    }

    // The summaries' days text, with the time in the locale's long form.
    void durationText_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("expected");
        // The expected times come from LongTimeText, so they follow the locale's long form.
        const auto lt = [](int s) { return LongTimeText(TDateTime::fromSeconds(s)); };
        QTest::newRow("exactly one day") << 1.0 << "1 d. " + lt(0);
        QTest::newRow("one and a half") << 1.5 << "1 d. " + lt(12 * 3600);
        QTest::newRow("under a day") << 3690.0 / 86400 << "0 d. " + lt(3690);
        // 86399.6 s rounds up to a whole day.
        QTest::newRow("just under a day rounds to the second") << (86400 - 0.4) / 86400 << "1 d. " + lt(0);
        QTest::newRow("many days") << 12.25 << "12 d. " + lt(6 * 3600);
    }
    void durationText()
    {
        QFETCH(double, days);
        QFETCH(QString, expected);
        // The second argument is the text kept when there is no value, so any text works for a
        // number.
        QCOMPARE(TfrmPeriodEvents::DurationSummaryGetText(QVariant(days), "x"), expected);
    }
    void durationTextOfEmptySummaryUnchanged()
    {
        // An empty summary value returns the given text unchanged.
        QCOMPARE(TfrmPeriodEvents::DurationSummaryGetText(QVariant(), "keep"), QString("keep"));
    }

    void groupCellShowsValueWholeEvenWithBrackets()
    {
        // A user name that itself contains a bracketed part.
        addUser(1, "Ivan (admin)");
        addEvent(1, 1, DateTimeToSQL(TDateTime::today().addSeconds(60)), "");
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.acRefreshExecute();
        const QModelIndex g = grid(w)->model()->index(0, 0);
        QVERIFY(grid(w)->model()->groupRowText(g).startsWith("User : Ivan (admin)"));
        // The screen cell shows the whole name, brackets included, after one space; the print form
        // adds three spaces and the caption.
        QCOMPARE(w.groupCellText(g, false), QString(" Ivan (admin)"));
        QCOMPARE(w.groupCellText(g, true), QString("   User : Ivan (admin)"));
    }

    void printPreviewPaginatesAndExports()
    {
        addUser(1, "marko");
        addUser(2, "ana");
        const TDateTime today = TDateTime::today();
        for (int i = 0; i < 300; ++i)
            addEvent(1 + i % 2, 1000 + i, DateTimeToSQL(today.addSeconds(60 * i)), DateTimeToSQL(today.addSeconds(60 * i + 30)));
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.resize(1000, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TGridPrinter *printer = control<TGridPrinter>(w, "dxEventPrint");
        printer->settings.title = w.windowTitle();
        // A 300 dpi PDF writer gives the printer a page device to paginate against.
        QPdfWriter probe(QDir::temp().filePath("m4_probe.pdf"));
        probe.setResolution(300);
        printer->setUpDevice(&probe);
        const auto pages = printer->paginate(&probe);
        QVERIFY(pages.size() >= 2);
        QSet<int> printed;
        int groups = 0;
        for (const auto &page : pages)
            for (const auto &line : page) {
                if (line.kind == TGridPrinter::Line::Record) {
                    // A record must never appear on more than one page.
                    QVERIFY2(!printed.contains(line.record), "a record printed twice");
                    printed.insert(line.record);
                } else if (line.kind == TGridPrinter::Line::Group)
                    ++groups;
            }
        QCOMPARE(printed.size(), 300);
        // All 300 records print once each, and the two user group headers print only once in
        // total.
        QCOMPARE(groups, 2);
        // The process ID in the file name keeps runs that happen at the same time apart.
        const QString file = QDir::temp().filePath(QString("m4_userevents_%1.pdf").arg(QCoreApplication::applicationPid()));
        QVERIFY(printer->exportToPdf(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        QVERIFY(pdf.startsWith("%PDF"));
        // The pattern matches each page object but not the /Pages tree, so the count should equal
        // the paginated pages.
        const QRegularExpression pageObject("/Type\\s*/Page(?!s)");
        QCOMPARE(int(QString::fromLatin1(pdf).count(pageObject)), int(pages.size()));
        if (!qEnvironmentVariableIsEmpty("M4_SHOT_DIR"))
            QFile::copy(file, qEnvironmentVariable("M4_SHOT_DIR") + "/userevents_print.pdf");
        QFile::remove(file);
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets, the grabs and the fonts need.
QTEST_MAIN(TestUserEvents)
#include "tst_userevents.moc"
