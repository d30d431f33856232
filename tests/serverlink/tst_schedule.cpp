// The work plan's text form and the rules of its day window.
#include "serverlink/omxcSchedule.h"

#include <QtTest>

namespace {
// Each zero is followed by a blank, as in the text form, where every number ends with a space.
QString zeros(int n)
{
    return QStringLiteral("0 ").repeated(n);
}
} // namespace

class TestSchedule : public QObject {
    Q_OBJECT
private slots:
    void textOfMondayPlan()
    {
        TSchedule s;
        // Day 0 is Monday with mode smEvery, a day time of 9:00 and a night time of 21:00. The
        // window runs 06:00 to 18:00.
        s.Days[0] = {smEvery, 9 * 3600, 21 * 3600};
        s.DayFrom = 6 * 3600;
        s.DayTill = 18 * 3600;
        const QString text = ScheduleText(s);
        // The 23 numbers are three per day for seven days, then DayFrom and DayTill. Monday's 1
        // 32400 75600 is followed by 18 zeros for the other six days and then 21600 64800. Each
        // number ends with a space, so the space count equals the number count.
        QCOMPARE(text, QStringLiteral("1 32400 75600 ") + zeros(18) + QStringLiteral("21600 64800 "));
        QCOMPARE(text.count(QLatin1Char(' ')), ScheduleNumberCount);
        QCOMPARE(ParseScheduleText(text), s);
    }

    void everyDayInItsPlace()
    {
        TSchedule s;
        // Every day gets different values, so a day written in the wrong place would show up. Day
        // d has mode d % 3, day time 100 + d and night time 86399 - d.
        for (int d = 0; d < ScheduleDayCount; ++d)
            s.Days[size_t(d)] = {d % 3, 100 + d, 86399 - d};
        s.DayFrom = 1;
        s.DayTill = 86399;
        const QStringList numbers = ScheduleText(s).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(numbers.size(), ScheduleNumberCount);
        // The fifth day is index 4: its mode is 4 % 3 = 1, its day time 104 and its night time
        // 86395, at positions 12, 13 and 14.
        QCOMPARE(numbers.at(3 * 5 - 3), QStringLiteral("1"));        // day 5's mode at 3n - 2
        QCOMPARE(numbers.at(3 * 5 - 2), QStringLiteral("104"));      // its day time at 3n - 1
        QCOMPARE(numbers.at(3 * 5 - 1), QStringLiteral("86395"));    // its night time at 3n
        QCOMPARE(ParseScheduleText(ScheduleText(s)), s);
    }

    void parseIsBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");   // the 23 numbers read
        // Pads the expected list with zeros up to 23 numbers. A missing number reads as 0.
        auto numbers = [](std::initializer_list<int> head) {
            QList<int> v(head);
            while (v.size() < ScheduleNumberCount)
                v.append(0);
            return v;
        };
        QTest::newRow("empty") << QString() << numbers({});
        QTest::newRow("short answer") << "2 3600 " << numbers({2, 3600});
        // Each piece between blanks takes one slot. Pieces that are not plain integers, such as
        // "9:00", "x" and "6e1", read as 0 but still use their slot, so "1" and "60" land fourth
        // and fifth.
        QTest::newRow("not numbers") << "1 9:00 x 1 60 6e1" << numbers({1, 0, 0, 1, 60, 0});
        // Only modes 0 to 2 are kept. 3 and -1 become 0, while their seconds are still read.
        QTest::newRow("mode out of range") << "3 60 60 -1 60 60 2 60 60" << numbers({0, 60, 60, 0, 60, 60, 2, 60, 60});
        // Seconds must be 0 to 86399. 86400 and -5 become 0, and so does 99999999999, which does
        // not fit an int.
        QTest::newRow("seconds out of range") << "1 86400 86399 1 -5 99999999999" << numbers({1, 0, 86399, 1, 0, 0});
        QTest::newRow("several blanks") << "  1   32400  75600 " << numbers({1, 32400, 75600});
        QList<int> window = numbers({});
        window[21] = 21600;
        window[22] = 64800;
        QTest::newRow("window only") << zeros(21) + "21600 64800" << window;
        // After 21 zeros, 1 and 2 fill DayFrom and DayTill, and 3, 4 and 5 are dropped.
        QTest::newRow("extra numbers ignored") << zeros(21) + "1 2 3 4 5" << [&] {
            QList<int> v = numbers({});
            v[21] = 1;
            v[22] = 2;
            return v;
        }();
    }

    void parseIsBounded()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        const TSchedule s = ParseScheduleText(text);
        QList<int> got;
        // Flattens the parsed plan in text order so it can be compared with the expected 23
        // numbers.
        for (const TScheduleDay &d : s.Days)
            got << d.Mode << d.DaySeconds << d.NightSeconds;
        got << s.DayFrom << s.DayTill;
        QCOMPARE(got, expected);
    }

    void dayWindow_data()
    {
        QTest::addColumn<QString>("changed");      // "from", "till" or "pair"
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("till");
        QTest::addColumn<int>("expectFrom");
        QTest::addColumn<int>("expectTill");
        const int h = 3600;
        QTest::newRow("from after till goes back") << "from" << 23 * h << 22 * h << 22 * h << 22 * h;
        QTest::newRow("from before till stays") << "from" << 7 * h << 22 * h << 7 * h << 22 * h;
        QTest::newRow("till before from goes up") << "till" << 10 * h << 9 * h << 10 * h << 10 * h;
        QTest::newRow("till after from stays") << "till" << 10 * h << 11 * h << 10 * h << 11 * h;
        // An answer sets both: an old "from" of 20:00 plays no part.
        QTest::newRow("answer 06:00-18:00") << "pair" << 6 * h << 18 * h << 6 * h << 18 * h;
        QTest::newRow("crossed answer") << "pair" << 20 * h << 18 * h << 18 * h << 18 * h;
    }

    void dayWindow()
    {
        QFETCH(QString, changed);
        QFETCH(int, from);
        QFETCH(int, till);
        QFETCH(int, expectFrom);
        QFETCH(int, expectTill);
        // DayFromChanged pulls a From later than Till back to Till. DayTillChanged raises a Till
        // earlier than From up to From. FitDayWindow takes both values together, and a crossed
        // pair of 20:00 and 18:00 becomes 18:00 to 18:00.
        const TDayWindow w = changed == QLatin1String("from")   ? DayFromChanged(from, till)
                             : changed == QLatin1String("till") ? DayTillChanged(from, till)
                                                                : FitDayWindow(from, till);
        QCOMPARE(w.From, expectFrom);
        QCOMPARE(w.Till, expectTill);
        // The night runs from the day's end to its start.
        QCOMPARE(w.NightFrom, expectTill);
        QCOMPARE(w.NightTill, expectFrom);
    }
};

QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
