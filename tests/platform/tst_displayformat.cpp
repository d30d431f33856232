/*
 * Checks the text conversions used for display. FormatFloat takes a number format with positive,
 * negative and zero sections split by ';', a ',' for thousands grouping, '0' and '#' digit places
 * and quoted literals, and applies the given locale's separators. LongTimeText, ShortDateText and
 * DateTimeText render TDateTime values. Dates parsed by SQLToDateTime that no calendar has come
 * out as "?", while an empty string, standing for a NULL column, gives no date text.
 */
#include "db/omxcDirQuery.h"
#include "platform/displayformat.h"
#include <QTest>

// Registration lets QTest::addColumn<TDateTime> and QFETCH carry TDateTime values in the
// data-driven rows below.
Q_DECLARE_METATYPE(TDateTime)

class TestDisplayFormat : public QObject {
    Q_OBJECT
private slots:
    void formatFloat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // Kilobytes, volts and signal levels as the grids show them.
        QTest::newRow("kb") << ",0.000 kb;-,0.000 kb" << 1.5 << "1.500 kb";
        QTest::newRow("kb thousands") << ",0.000 kb;-,0.000 kb" << 1234567.891 << "1,234,567.891 kb";
        // The negative section writes its own '-', so -2048.25 prints as that sign followed by the
        // grouped magnitude.
        QTest::newRow("kb negative section") << ",0.000 kb;-,0.000 kb" << -2048.25 << "-2,048.250 kb";
        QTest::newRow("kb zero") << ",0.000 kb;-,0.000 kb" << 0.0 << "0.000 kb";
        QTest::newRow("volts") << ",0.0 V;-,0.0 V" << 12.46 << "12.5 V";
        // -0.04 rounds to 0.0 at one decimal and prints without a minus, so a value that rounds to
        // zero never reads as negative.
        QTest::newRow("volts tiny negative rounds to zero") << ",0.0 V;-,0.0 V" << -0.04 << "0.0 V";
        QTest::newRow("dbm negative") << ",0 dbm;-,0 dbm" << -113.0 << "-113 dbm";
        QTest::newRow("dbm positive") << ",0 dbm;-,0 dbm" << 31.0 << "31 dbm";
        QTest::newRow("count") << ",0;-,0" << 1234.0 << "1,234";
        QTest::newRow("no thousands") << "0.00" << 1234.5 << "1234.50";
        // With only one section, a negative value still gets a leading '-'.
        QTest::newRow("minus without negative section") << "0.00" << -3.14159 << "-3.14";
        // 0.125 is exact in binary and becomes 0.13, so a tie rounds away from zero rather than to
        // even.
        QTest::newRow("half away from zero") << "0.00" << 0.125 << "0.13";
        // Though its double lies just below the half, 1.0005 must still give 1.001, so rounding
        // goes by the decimal digits.
        QTest::newRow("binary just below half") << "0.000" << 1.0005 << "1.001";
        // Rounding 9.96 to one decimal carries into the integer part, giving 10.0.
        QTest::newRow("carry into integer") << "0.0" << 9.96 << "10.0";
        QTest::newRow("optional decimals") << "0.##" << 2.5 << "2.5";
        QTest::newRow("optional decimals none") << "0.##" << 2.0 << "2";
        // A '#' place prints nothing for a zero digit, so 0.5 loses its leading 0.
        QTest::newRow("optional integer") << "#.##" << 0.5 << ".5";
        QTest::newRow("leading zeros") << "000" << 7.0 << "007";
        // The third section is used for an exact zero, and its single-quoted text is printed
        // without the quotes.
        QTest::newRow("zero section") << "0.0;-0.0;'nema'" << 0.0 << "nema";
        QTest::newRow("quoted literal") << "0 \"kom.\"" << 3.0 << "3 kom.";
        QTest::newRow("large") << ",0" << 9876543210.0 << "9,876,543,210";
        // 0.0000012 keeps only six decimals and comes out as 0.000001.
        QTest::newRow("small fraction") << "0.000000" << 0.0000012 << "0.000001";
    }
    void formatFloat()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        // QLocale::c() fixes the separators to ',' and '.', so the expected strings can be
        // literal.
        QCOMPARE(FormatFloat(format, value, QLocale::c()), expected);
    }

    void formatFloatUsesLocaleSeparators()
    {
        const QLocale hr(QLocale::Croatian, QLocale::Croatia);
        // The expected text is built from the locale's own group separator and decimal point, so
        // the check holds whatever characters those are.
        QCOMPARE(FormatFloat(",0.000 kb;-,0.000 kb", 1234.5, hr),
                 QString("1") + hr.groupSeparator() + "234" + hr.decimalPoint() + "500 kb");
    }

    void dateTimeTexts()
    {
        const QLocale c = QLocale::c();
        const TDateTime dt = TDateTime::fromParts(2024, 3, 5, 8, 0, 0);
        // LongTimeText is a 24-hour hh:mm:ss with leading zeros in the C, Croatian and German
        // locales alike.
        QCOMPARE(LongTimeText(dt, c), QString("08:00:00"));
        QCOMPARE(LongTimeText(TDateTime::fromParts(2024, 3, 5, 23, 59, 59), QLocale(QLocale::Croatian, QLocale::Croatia)),
                 QString("23:59:59"));
        QCOMPARE(LongTimeText(TDateTime::fromParts(2024, 3, 5, 7, 5, 9), QLocale(QLocale::German, QLocale::Germany)),
                 QString("07:05:09"));
        // ShortDateText matches the locale's short date format, and DateTimeText joins the date
        // and the long time with one space.
        QCOMPARE(ShortDateText(dt, c), c.toString(QDate(2024, 3, 5), QLocale::ShortFormat));
        QCOMPARE(DateTimeText(dt, c), ShortDateText(dt, c) + " " + LongTimeText(dt, c));
    }

    // A date the calendar lacks shows "?", the zero value (a NULL column) no date at all;
    // neither becomes another real date.
    void textsOfNoRealDate_data()
    {
        QTest::addColumn<TDateTime>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateTime");
        QTest::addColumn<QString>("time");
        QTest::newRow("30 February") << SQLToDateTime("2026-02-30 10:00:00") << "?" << "?" << "?";
        QTest::newRow("day 00") << SQLToDateTime("2026-12-00") << "?" << "?" << "?";
        QTest::newRow("zero date") << SQLToDateTime("0000-00-00 00:00:00") << "?" << "?" << "?";
        // A NULL value still gives a time of 00:00:00 as midnight, while its date and date-time
        // texts are empty.
        QTest::newRow("NULL") << SQLToDateTime("") << "" << "" << "00:00:00";
        QTest::newRow("valid") << SQLToDateTime("2026-02-28 10:00:00")
                               << QLocale::c().toString(QDate(2026, 2, 28), QLocale::ShortFormat)
                               << QLocale::c().toString(QDate(2026, 2, 28), QLocale::ShortFormat) + " 10:00:00"
                               << "10:00:00";
    }
    void textsOfNoRealDate()
    {
        QFETCH(TDateTime, value);
        QFETCH(QString, date);
        QFETCH(QString, dateTime);
        QFETCH(QString, time);
        const QLocale c = QLocale::c();
        QCOMPARE(ShortDateText(value, c), date);
        QCOMPARE(DateTimeText(value, c), dateTime);
        QCOMPARE(LongTimeText(value, c), time);
    }
};

// Only text conversions are exercised, so no widget application is needed.
QTEST_GUILESS_MAIN(TestDisplayFormat)
#include "tst_displayformat.moc"
