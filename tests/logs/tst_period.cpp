// The period of the log windows: its SQL condition and text, the days text of summed
// durations and the group row texts.
#include "logs/omxcPeriod.h"

#include <QTest>
#include <limits>

// Each test calls the free functions of omxcPeriod.h directly, with fixed dates and locales, so
// the results do not depend on the machine's clock or settings.
class TestPeriod : public QObject {
    Q_OBJECT
private slots:
    void periodCondition_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        // With 14 May as both start and end, the upper bound is the next day, 15 May, and it is
        // exclusive, so the whole of 14 May is inside the condition.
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
        // The start 2023-12-31 stays as it is, and the end 2024-02-28 moves to the next day; in
        // the leap year 2024 that day is 2024-02-29, not 1 March.
        QCOMPARE(PeriodCondition("X", TDateTime::fromDate(2023, 12, 31), TDateTime::fromDate(2024, 2, 28)),
                 QString("X>=\"2023-12-31\" AND X<\"2024-02-29\""));
    }

    void periodText()
    {
        // US English fixes the short date form to M/d/yy, so the expected text does not follow the
        // system locale.
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // Days only, in the locale's short form.
        QCOMPARE(PeriodText(TDateTime::fromParts(2024, 2, 28, 13, 5, 0), TDateTime::fromDate(2024, 3, 2), us),
                 QStringLiteral("2/28/24-3/2/24"));
        // Equal start and end days still print both dates, joined by a hyphen.
        QCOMPARE(PeriodText(TDateTime::fromDate(2024, 3, 2), TDateTime::fromDate(2024, 3, 2), us),
                 QStringLiteral("3/2/24-3/2/24"));
    }

    void durationText_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exactly one day") << 1.0 << "1 d. 00:00:00";
        QTest::newRow("one and a half") << 1.5 << "1 d. 12:00:00";
        // 3690 s is 1 h 1 min 30 s, which gives 01:01:30 with a day count of 0.
        QTest::newRow("under a day") << 3690.0 / 86400 << "0 d. 01:01:30";
        // 86399.6 s rounds to 86400 s, and that whole day carries into the day count instead of
        // showing 23:59:59.
        QTest::newRow("just under a day rounds to the second") << (86400 - 0.4) / 86400 << "1 d. 00:00:00";
        QTest::newRow("many days") << 12.25 << "12 d. 06:00:00";
        QTest::newRow("nothing") << 0.0 << "0 d. 00:00:00";
        // A duration cannot be negative: such a sum, or one over an invalid value, is no number.
        QTest::newRow("negative") << -287.75 << "?";
        QTest::newRow("negative under a day") << -0.5 << "?";
        QTest::newRow("invalid") << TDateTime::invalid().days() << "?";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "?";
    }
    void durationText()
    {
        QFETCH(double, days);
        QFETCH(QString, expected);
        // The C locale and an explicit HH:mm:ss format keep the time part independent of the
        // system's time format.
        QCOMPARE(DurationDaysText(days, QStringLiteral("HH:mm:ss"), QLocale::c()), expected);
    }

    void groupRowTextRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("print");
        // The screen text is what follows the first colon, without a trailing bracketed summary.
        // The print text has three leading spaces, keeps the caption and stops at the bracket.
        QTest::newRow("caption value count") << "Vehicle : ZG-123 (3)" << " ZG-123" << "   Vehicle : ZG-123 ";
        QTest::newRow("two summaries") << "Vehicle : ZG-123 (3, 1.500 kb)" << " ZG-123" << "   Vehicle : ZG-123 ";
        QTest::newRow("no bracket keeps the rest") << "User : admin" << " admin" << "   User : admin";
        QTest::newRow("bracket not at the end") << "User : a (b) c" << " a (b) c" << "   User : a ";
        // Only the first colon splits caption from value, so the colon inside the host value
        // stays.
        QTest::newRow("first colon only") << "Host : 10.0.0.1: 80 (2)" << " 10.0.0.1: 80" << "   Host : 10.0.0.1: 80 ";
        QTest::newRow("no colon") << "plain (4)" << " plain" << "   plain ";
        // Empty input still gets the fixed leading space on screen and the three spaces in print.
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
};

QTEST_GUILESS_MAIN(TestPeriod)
#include "tst_period.moc"
