#include "logs/vsk45UserEvents.h"
#include "m4testdb.h"
#include "platform/calendardialog.h"
#include "platform/displayformat.h"
#include <QApplication>
#include <QLineEdit>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {
QString sqlDT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return DateTimeToSQL(TDateTime::fromParts(y, mo, d, h, mi, s));
}

void addUser(int id, const QString &name)
{
    M4TestDB::exec(QStringLiteral("INSERT INTO users SET UserID=%1, UserName=\"%2\"").arg(id).arg(EscapeSQL(name)));
}

void addEvent(int user, int connection, const QString &login, const QString &logout, const QString &app = "Admin",
              const QString &host = "ws1")
{
    M4TestDB::exec(QStringLiteral("INSERT INTO userevents SET UserID=%1, ConnectionID=%2, UserLogin=\"%3\", "
                                  "UserLogout=%4, UserApplication=\"%5\", UserHost=\"%6\"")
                       .arg(user)
                       .arg(connection)
                       .arg(login, logout.isEmpty() ? QStringLiteral("NULL") : "\"" + logout + "\"", app, host));
}

// The user of every record, in display order.
QStringList shownUsers(TfrmUserEvents &w)
{
    QStringList out;
    const TGridModel *m = w.cxEventView->model();
    for (int r : m->displayOrder())
        out << m->value(r, w.cxEventViewUser).toString();
    return out;
}

QColor pixelOfRecord(TfrmUserEvents &w, const QImage &img, int record, int column)
{
    QTreeView *tv = w.cxEventView->treeView();
    const QModelIndex idx = w.cxEventView->model()->indexOfRecord(record, column);
    const QRect r = tv->visualRect(idx);
    const QPoint local(r.right() - 3, r.top() + 2);
    const QPoint inWindow = tv->viewport()->mapTo(&w, local);
    return img.pixelColor(inWindow * img.devicePixelRatio());
}
} // namespace

class TestUserEvents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init() { M4TestDB::reset(); }

    void periodCondition_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one day") << "A.UserLogin" << "A.UserLogin>=\"2024-05-14\" AND A.UserLogin<\"2024-05-15\"";
        QTest::newRow("other column") << "A.FileSend" << "A.FileSend>=\"2024-05-14\" AND A.FileSend<\"2024-05-15\"";
    }
    void periodCondition()
    {
        QFETCH(QString, column);
        QFETCH(QString, expected);
        const TDateTime day = TDateTime::fromDate(2024, 5, 14);
        QCOMPARE(PeriodCondition(column, day, day), expected);
        // A time part never leaks into the condition; the end day counts whole.
        QCOMPARE(PeriodCondition(column, day.addSeconds(3600), day.addSeconds(7200)), expected);
        QCOMPARE(PeriodCondition("X", TDateTime::fromDate(2023, 12, 31), TDateTime::fromDate(2024, 2, 28)),
                 QString("X>=\"2023-12-31\" AND X<\"2024-02-29\""));
    }

    void oneDayPeriodIncludesMidnightExcludesNextMidnight()
    {
        addUser(5, "ana");
        addEvent(5, 11, sqlDT(2024, 5, 13, 23, 59, 59), "");
        addEvent(5, 12, sqlDT(2024, 5, 14, 0, 0, 0), "");
        addEvent(5, 13, sqlDT(2024, 5, 14, 23, 59, 59), "");
        addEvent(5, 14, sqlDT(2024, 5, 15, 0, 0, 0), "");
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        const TDateTime day = TDateTime::fromDate(2024, 5, 14);
        w.setPeriod(day, day);
        w.acRefreshExecute();
        const TGridModel *m = w.cxEventView->model();
        QList<int> ids;
        for (int r : m->displayOrder())
            ids << m->value(r, w.cxEventViewConnectionID).toInt();
        QCOMPARE(ids, (QList<int>{13, 12}));     // newest first
    }

    void opensOnTodayGroupedByUser()
    {
        addUser(1, "marko");
        addUser(2, "ana");
        const TDateTime today = TDateTime::today();
        addEvent(1, 100, DateTimeToSQL(today.addSeconds(8 * 3600)), DateTimeToSQL(today.addSeconds(9 * 3600)));
        addEvent(1, 101, DateTimeToSQL(today.addSeconds(10 * 3600)), "");
        addEvent(2, 102, DateTimeToSQL(today.addSeconds(7 * 3600)), DateTimeToSQL(today.addSeconds(7 * 3600 + 90)));
        addEvent(2, 103, DateTimeToSQL(today.addDays(-1).addSeconds(7 * 3600)), "");   // yesterday
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.show();                                   // FormShow refreshes
        QCOMPARE(w.edtNovo->text(), ShortDateText(today) + "-" + ShortDateText(today));
        const TGridModel *m = w.cxEventView->model();
        QCOMPARE(m->visibleRecordCount(), 3);
        QCOMPARE(m->groupColumns(), QList<int>{w.cxEventViewUser});
        QVERIFY(!w.cxEventView->isColumnVisible(w.cxEventViewUser));
        QCOMPARE(shownUsers(w), (QStringList{"ana", "marko", "marko"}));
        // Groups expanded, newest log-in of marko first.
        const QModelIndex marko = m->index(1, 0);
        QVERIFY(w.cxEventView->isExpanded(marko));
        QCOMPARE(m->value(m->recordOf(m->index(0, 0, marko)), w.cxEventViewConnectionID).toInt(), 101);
        // Duration of a finished session; none for the open one.
        const int r102 = m->recordOf(m->index(0, 0, m->index(0, 0)));
        QCOMPARE(m->displayText(r102, w.cxEventViewDuration), LongTimeText(TDateTime::fromSeconds(90)));
        const int r101 = m->recordOf(m->index(0, 0, marko));
        QVERIFY(m->value(r101, w.cxEventViewEnd).isNull());
        QVERIFY(m->displayText(r101, w.cxEventViewDuration).isEmpty());
        // Summaries: log-ins counted in the footer, open sessions left out of the time.
        QCOMPARE(m->groupSummaryTextForColumn(marko, w.cxEventViewDuration),
                 "0 d. " + LongTimeText(TDateTime::fromSeconds(3600)));
        QCOMPARE(m->footerTextForColumn(w.cxEventViewStart), QString("3"));
        QCOMPARE(m->footerTextForColumn(w.cxEventViewDuration), "0 d. " + LongTimeText(TDateTime::fromSeconds(3690)));
    }

    void failedQueryLeavesGridEmpty()
    {
        addUser(1, "marko");
        addEvent(1, 1, DateTimeToSQL(TDateTime::today().addSeconds(60)), "");
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.acRefreshExecute();
        QCOMPARE(w.cxEventView->model()->visibleRecordCount(), 1);
        M4TestDB::exec("RENAME TABLE userevents TO userevents_x");
        w.acRefreshExecute();
        M4TestDB::exec("RENAME TABLE userevents_x TO userevents");
        QCOMPARE(w.cxEventView->model()->recordCount(), 0);
    }

    void periodDialogChangesPeriodAndReloads()
    {
        addUser(1, "marko");
        addEvent(1, 7, sqlDT(2024, 2, 29, 12), sqlDT(2024, 3, 1, 12));
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.acRefreshExecute();
        QCOMPARE(w.cxEventView->model()->recordCount(), 0);
        QDate shownStart, shownFinish;
        int shownYear = 0, shownMonth = 0;
        w.setPeriodDialogRunner([&](TPeriodDialog *dlg) {
            shownStart = dlg->startDate();
            shownFinish = dlg->finishDate();
            shownYear = dlg->displayYear();
            shownMonth = dlg->displayMonth();
            dlg->selectDay(QDate(2024, 2, 28), false);
            dlg->selectDay(QDate(2024, 3, 2), true);
            return true;
        });
        w.edtNovoPropertiesButtonClick();
        QCOMPARE(shownStart, QDate::currentDate());
        QCOMPARE(shownFinish, QDate::currentDate());
        QCOMPARE(shownYear, QDate::currentDate().year());
        QCOMPARE(shownMonth, QDate::currentDate().month());
        QCOMPARE(w.periodStart(), TDateTime::fromDate(2024, 2, 28));
        QCOMPARE(w.periodEnd(), TDateTime::fromDate(2024, 3, 2));
        QCOMPARE(w.edtNovo->text(), ShortDateText(TDateTime::fromDate(2024, 2, 28)) + "-"
                                        + ShortDateText(TDateTime::fromDate(2024, 3, 2)));
        QCOMPARE(w.cxEventView->model()->recordCount(), 1);
        QCOMPARE(w.cxEventView->model()->displayText(0, w.cxEventViewDuration),
                 LongTimeText(TDateTime()));      // exactly one day: the time of day shows midnight

        // Cancel: nothing changes, nothing reloads.
        M4TestDB::exec("DELETE FROM userevents");
        w.setPeriodDialogRunner([](TPeriodDialog *dlg) {
            dlg->selectDay(QDate(2020, 1, 1), false);
            return false;
        });
        w.edtNovoPropertiesButtonClick();
        QCOMPARE(w.periodStart(), TDateTime::fromDate(2024, 2, 28));
        QCOMPARE(w.cxEventView->model()->recordCount(), 1);
        // "Refresh" reloads.
        w.btnRefresh->click();
        QCOMPARE(w.cxEventView->model()->recordCount(), 0);
    }

    void periodDialogIsPlacedUnderThePeriodField()
    {
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QPoint pos;
        int width = 0;
        w.setPeriodDialogRunner([&](TPeriodDialog *dlg) {
            pos = dlg->pos();
            width = dlg->width();
            return false;
        });
        w.edtNovoPropertiesButtonClick();
        QCOMPARE(pos, w.edtNovo->mapToGlobal(QPoint(0, w.edtNovo->height())));
        QCOMPARE(width, qMax(w.edtNovo->width(), w.dlgPeriod->minimumSizeHint().width()));
        QCOMPARE(w.dlgPeriod->windowTitle(), QString("Odaberite period"));
    }

    void ownConnectionHighlightedInEveryColumn()
    {
        addUser(1, "marko");
        const TDateTime today = TDateTime::today();
        addEvent(1, 500, DateTimeToSQL(today.addSeconds(3600)), DateTimeToSQL(today.addSeconds(7200)));
        addEvent(1, 501, DateTimeToSQL(today.addSeconds(9000)), "");
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.setConnectionID(501);
        w.resize(900, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const TGridModel *m = w.cxEventView->model();
        int own = -1, other = -1;
        for (int r = 0; r < m->recordCount(); ++r)
            (m->value(r, w.cxEventViewConnectionID).toInt() == 501 ? own : other) = r;
        // Focus the group row so no record carries the selection colour.
        w.cxEventView->treeView()->setCurrentIndex(m->index(0, 0));
        const QImage img = w.grab().toImage();
        for (int c : w.cxEventView->visibleColumns()) {
            QCOMPARE(pixelOfRecord(w, img, own, c), QColor(255, 255, 166));
            QVERIFY(pixelOfRecord(w, img, other, c) != QColor(255, 255, 166));
        }
        if (!qEnvironmentVariableIsEmpty("M4_SHOT_DIR"))
            img.save(qEnvironmentVariable("M4_SHOT_DIR") + "/userevents_small.png");
    }

    void nestedGroupsGetLevelColours()
    {
        addUser(1, "marko");
        addUser(2, "ana");
        const TDateTime today = TDateTime::today();
        addEvent(1, 1, DateTimeToSQL(today.addSeconds(3600)), DateTimeToSQL(today.addSeconds(7200)), "Admin", "ws1");
        addEvent(1, 2, DateTimeToSQL(today.addSeconds(9000)), "", "Admin", "ws2");
        addEvent(2, 3, DateTimeToSQL(today.addSeconds(9000)), "", "Dispatcher", "ws2");
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.resize(900, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The user drags "Host" and then "Application" into the grouping.
        w.cxEventView->groupBy(w.cxEventViewHost);
        w.cxEventView->groupBy(w.cxEventViewApplication);
        const TGridModel *m = w.cxEventView->model();
        QCOMPARE(m->groupCount(), 3);
        QVERIFY(!w.cxEventView->isColumnVisible(w.cxEventViewHost));
        w.cxEventView->treeView()->setCurrentIndex(QModelIndex());
        w.cxEventView->treeView()->clearSelection();
        const QImage img = w.grab().toImage();
        QTreeView *tv = w.cxEventView->treeView();
        auto rowColour = [&](const QModelIndex &idx) {
            const QRect r = tv->visualRect(idx.siblingAtColumn(w.cxEventViewStart));
            const QPoint p = tv->viewport()->mapTo(&w, QPoint(tv->viewport()->width() - 4, r.top() + 2));
            return img.pixelColor(p * img.devicePixelRatio());
        };
        if (!qEnvironmentVariableIsEmpty("M4_SHOT_DIR"))
            img.save(qEnvironmentVariable("M4_SHOT_DIR") + "/userevents_nested.png");
        const QModelIndex level0 = m->index(0, 0);
        const QModelIndex level1 = m->index(0, 0, level0);
        const QModelIndex level2 = m->index(0, 0, level1);
        QCOMPARE(m->groupLevel(level2), 2);
        QCOMPARE(rowColour(level0), w.cxEventView->groupRowColor());
        QCOMPARE(rowColour(level1), QColor(209, 223, 248));
        QCOMPARE(rowColour(level2), QColor(236, 226, 252));
        // Ungrouping brings the column back.
        w.cxEventView->ungroup(w.cxEventViewHost);
        QVERIFY(w.cxEventView->isColumnVisible(w.cxEventViewHost));
        QCOMPARE(m->groupColumns(), (QList<int>{w.cxEventViewUser, w.cxEventViewApplication}));
    }

    void durationText_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("expected");
        const auto lt = [](int s) { return LongTimeText(TDateTime::fromSeconds(s)); };
        QTest::newRow("exactly one day") << 1.0 << "1 d. " + lt(0);
        QTest::newRow("one and a half") << 1.5 << "1 d. " + lt(12 * 3600);
        QTest::newRow("under a day") << 3690.0 / 86400 << "0 d. " + lt(3690);
        QTest::newRow("just under a day rounds to the second") << (86400 - 0.4) / 86400 << "1 d. " + lt(0);
        QTest::newRow("many days") << 12.25 << "12 d. " + lt(6 * 3600);
    }
    void durationText()
    {
        QFETCH(double, days);
        QFETCH(QString, expected);
        QCOMPARE(DurationDaysText(days), expected);
        QCOMPARE(TfrmPeriodEvents::DurationSummaryGetText(QVariant(days), "x"), expected);
    }
    void durationTextOfEmptySummaryUnchanged()
    {
        QCOMPARE(TfrmPeriodEvents::DurationSummaryGetText(QVariant(), "keep"), QString("keep"));
    }

    void groupRowTextRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("print");
        QTest::newRow("caption value count") << "Vehicle : ZG-123 (3)" << " ZG-123" << "   Vehicle : ZG-123 ";
        QTest::newRow("two summaries") << "Vehicle : ZG-123 (3, 1.500 kb)" << " ZG-123" << "   Vehicle : ZG-123 ";
        QTest::newRow("no bracket keeps the rest") << "User : admin" << " admin" << "   User : admin";
        QTest::newRow("bracket not at the end") << "User : a (b) c" << " a (b) c" << "   User : a ";
        QTest::newRow("first colon only") << "Host : 10.0.0.1: 80 (2)" << " 10.0.0.1: 80" << "   Host : 10.0.0.1: 80 ";
        QTest::newRow("no colon") << "plain (4)" << " plain" << "   plain ";
        QTest::newRow("empty") << "" << " " << "   ";
    }
    void groupRowTextRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, screen);
        QFETCH(QString, print);
        QCOMPARE(GroupRowValueText(text), screen);
        QCOMPARE(PrintGroupRowText(text), print);
    }

    void groupCellShowsValueWholeEvenWithBrackets()
    {
        addUser(1, "Ivan (admin)");
        addEvent(1, 1, DateTimeToSQL(TDateTime::today().addSeconds(60)), "");
        TfrmUserEvents w;
        w.setConnection(M4TestDB::conn());
        w.acRefreshExecute();
        const QModelIndex g = w.cxEventView->model()->index(0, 0);
        QVERIFY(w.cxEventView->model()->groupRowText(g).startsWith("User : Ivan (admin)"));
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
        w.dxEventPrint->settings.title = w.windowTitle();
        QPdfWriter probe(QDir::temp().filePath("m4_probe.pdf"));
        probe.setResolution(300);
        w.dxEventPrint->setUpDevice(&probe);
        const auto pages = w.dxEventPrint->paginate(&probe);
        QVERIFY(pages.size() >= 2);
        QSet<int> printed;
        int groups = 0;
        for (const auto &page : pages)
            for (const auto &line : page) {
                if (line.kind == TGridPrinter::Line::Record) {
                    QVERIFY2(!printed.contains(line.record), "a record printed twice");
                    printed.insert(line.record);
                } else if (line.kind == TGridPrinter::Line::Group)
                    ++groups;
            }
        QCOMPARE(printed.size(), 300);
        QCOMPARE(groups, 2);
        const QString file = QDir::temp().filePath(QString("m4_userevents_%1.pdf").arg(QCoreApplication::applicationPid()));
        QVERIFY(w.dxEventPrint->exportToPdf(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        QVERIFY(pdf.startsWith("%PDF"));
        const QRegularExpression pageObject("/Type\\s*/Page(?!s)");
        QCOMPARE(int(QString::fromLatin1(pdf).count(pageObject)), int(pages.size()));
        if (!qEnvironmentVariableIsEmpty("M4_SHOT_DIR"))
            QFile::copy(file, qEnvironmentVariable("M4_SHOT_DIR") + "/userevents_print.pdf");
        QFile::remove(file);
    }
};

QTEST_MAIN(TestUserEvents)
#include "tst_userevents.moc"
