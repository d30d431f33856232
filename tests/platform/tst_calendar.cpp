/*
 * Checks TPeriodDialog, a month calendar for picking a date range. ConfigurePeriodDialog gives it
 * Croatian titles, day names and colours. setDisplayMonth picks the month shown in a grid of 6
 * rows of 7 days that starts on Monday. selectDay, plain or extending, moves the start and finish
 * dates. Each test builds its own dialog; the keyboard and mouse tests show it and wait for it to
 * be exposed before sending input to its child widget named "days".
 */
#include "logs/vsk45PeriodEvents.h"
#include "platform/calendardialog.h"
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestCalendar : public QObject {
    Q_OBJECT
private slots:
    void configuredAsTheConsoleUsesIt()
    {
        TPeriodDialog dlg;
        ConfigurePeriodDialog(&dlg);
        QCOMPARE(dlg.windowTitle(), QString("Odaberite period"));
        dlg.setDisplayMonth(2024, 5);
        // Month titles are lower-case Croatian month names followed by the year; the February
        // check covers a non-ASCII letter.
        QCOMPARE(dlg.monthTitle(), QString("svibanj 2024"));
        dlg.setDisplayMonth(2024, 2);
        QCOMPARE(dlg.monthTitle(), QString("veljača 2024"));
        QStringList heads;
        for (int c = 0; c < 7; ++c)
            heads << dlg.dayHeader(c);
        QCOMPARE(heads, (QStringList{"pon", "uto", "sri", "čet", "pet", "sub", "ned"}));
        QCOMPARE(dlg.weekHeader, QString("Tjedan"));
        QCOMPARE(dlg.todayColor, QColor(119, 119, 255));
        QVERIFY(!dlg.showToday);
    }

    void weeksStartOnMonday_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("firstCell");
        // 1 May 2024 is a Wednesday, so the first row opens on Monday 29 April with two April
        // days.
        QTest::newRow("May 2024 starts on a Wednesday") << 2024 << 5 << QDate(2024, 4, 29);
        QTest::newRow("April 2024 starts on a Monday") << 2024 << 4 << QDate(2024, 4, 1);
        // 1 September 2024 is a Sunday, so the first row holds 26 to 31 August and only the 1st of
        // September.
        QTest::newRow("September 2024 starts on a Sunday") << 2024 << 9 << QDate(2024, 8, 26);
    }
    void weeksStartOnMonday()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, firstCell);
        TPeriodDialog dlg;
        ConfigurePeriodDialog(&dlg);
        dlg.setDisplayMonth(year, month);
        QCOMPARE(dlg.dateAt(0, 0), firstCell);
        QCOMPARE(dlg.dateAt(0, 0).dayOfWeek(), 1);
        // Cell (5, 6) is the last of 6 rows of 7 and lies 41 days after cell (0, 0), so in each
        // case the grid spans 42 days.
        QCOMPARE(dlg.dateAt(5, 6), firstCell.addDays(41));
    }

    void rangeSelection()
    {
        TPeriodDialog dlg;
        dlg.setStartDate(QDate(2024, 5, 10));
        dlg.setFinishDate(QDate(2024, 5, 10));
        dlg.setDisplayMonth(2024, 5);
        QSignalSpy spy(&dlg, &TPeriodDialog::selectionChanged);
        // The plain selectDay collapses the range to 20 May; the extended one to 3 May keeps 20
        // May as the far end, so the start moves back while the finish stays at the old anchor.
        dlg.selectDay(QDate(2024, 5, 20), false);
        dlg.selectDay(QDate(2024, 5, 3), true);          // extended backwards
        QCOMPARE(dlg.startDate(), QDate(2024, 5, 3));
        QCOMPARE(dlg.finishDate(), QDate(2024, 5, 20));
        QCOMPARE(spy.count(), 2);
        // Extending from the anchor 20 May to 2 June leaves 20 May as the start, and the displayed
        // month follows the newly chosen day to June.
        dlg.selectDay(QDate(2024, 6, 2), true);          // into the next month
        QCOMPARE(dlg.startDate(), QDate(2024, 5, 20));
        QCOMPARE(dlg.displayMonth(), 6);
    }

    void keyboardMovesTheLastChosenDay()
    {
        TPeriodDialog dlg;
        dlg.setStartDate(QDate(2024, 5, 10));
        dlg.setFinishDate(QDate(2024, 5, 10));
        dlg.setDisplayMonth(2024, 5);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QWidget *days = dlg.findChild<QWidget *>("days");
        QVERIFY(days);
        // The extended end is now 3 May, so Shift+Left moves that end and leaves the anchor at 10
        // May.
        dlg.selectDay(QDate(2024, 5, 3), true);          // 3 to 10, extended backwards
        QTest::keyClick(days, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(dlg.startDate(), QDate(2024, 5, 2));     // the extended end moves on
        QCOMPARE(dlg.finishDate(), QDate(2024, 5, 10));
        // An unmodified arrow starts again from the last chosen day, 2 May, and Down adds seven
        // days, giving a single-day range of 9 May.
        QTest::keyClick(days, Qt::Key_Down);              // a single day a week later
        QCOMPARE(dlg.startDate(), QDate(2024, 5, 9));
        QCOMPARE(dlg.finishDate(), QDate(2024, 5, 9));
        // Shift+Right extends from the anchor 9 May by one day, so the finish becomes 10 May.
        QTest::keyClick(days, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(dlg.finishDate(), QDate(2024, 5, 10));
    }

    void mouseAndButtons()
    {
        TPeriodDialog dlg;
        ConfigurePeriodDialog(&dlg);
        dlg.setDisplayMonth(2024, 5);
        dlg.resize(300, 300);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QWidget *days = dlg.findChild<QWidget *>("days");
        QVERIFY(days);
        // Header row and 6 weeks; the week-number column, then the days from the right edge.
        const double cw = days->width() / 9.0, rh = days->height() / 7.0;
        // 2.5 cell widths in from the right edge is the centre of the third day column from the
        // right (Sunday, Saturday, Friday); row 2 is the second week of May 2024, 6 to 12 May, so
        // the click lands on Friday 10 May.
        const QPoint friday(days->width() - int(cw * 2.5), int(rh * 2 + rh / 2));
        QTest::mouseClick(days, Qt::LeftButton, {}, friday);
        QCOMPARE(dlg.startDate(), QDate(2024, 5, 10));
        // Half a cell from the right edge is Sunday and row 3 is the week of 13 to 19 May, so
        // Shift extends the range from 10 May to 19 May.
        const QPoint sunday(days->width() - int(cw * 0.5), int(rh * 3 + rh / 2));
        QTest::mouseClick(days, Qt::LeftButton, Qt::ShiftModifier, sunday);
        QCOMPARE(dlg.finishDate(), QDate(2024, 5, 19));
        QSignalSpy done(&dlg, &QDialog::accepted);
        // Clicking btnOk accepts the dialog, emitting accepted exactly once.
        dlg.findChild<QPushButton *>("btnOk")->click();
        QCOMPARE(done.count(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
