// SQL text helpers and the date-time value: no database needed.
#include "db/omxcDirQuery.h"
#include <QBuffer>
#include <QTest>

// The slots run in declaration order, each *_data slot feeding its rows to the slot after it, and
// none of them opens a database connection.
class TestSqlText : public QObject {
    Q_OBJECT
private slots:
    void sqlToDateTime_data();
    void sqlToDateTime();
    void dateTimeToSql_data();
    void dateTimeToSql();
    void wholeSecondsAreExact();
    void monthDays_data();
    void monthDays();
    void strToFloatAny_data();
    void strToFloatAny();
    void floatToSql();
    void extractToken_data();
    void extractToken();
    void zeroPad_data();
    void zeroPad();
    void escapeTable();
    void escapeBytesKeepsEveryByte();
};

void TestSqlText::sqlToDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");   // yyyy-MM-dd hh:mm:ss of the result; empty: invalid
    QTest::newRow("full") << "2024-03-05 07:08:09" << "2024-03-05 07:08:09";
    // The comparison format has no milliseconds, so this row only shows that the fractional text
    // is accepted, not whether the .250 is kept.
    QTest::newRow("fraction of a second") << "2024-03-05 07:08:09.250" << "2024-03-05 07:08:09";
    QTest::newRow("leap day") << "2024-02-29 23:59:59" << "2024-02-29 23:59:59";
    // Day 0 is 1899-12-30 at midnight; a time with no date and an empty text both land on that
    // day, as the next rows show.
    QTest::newRow("day 0") << "1899-12-30 00:00:00" << "1899-12-30 00:00:00";
    QTest::newRow("time alone") << "07:08:09" << "1899-12-30 07:08:09";
    QTest::newRow("date alone") << "2023-12-31" << "2023-12-31 00:00:00";
    // Empty text is the NULL case and yields the valid day-0 value, not an invalid one; the isZero
    // check in the test slot keeps these two apart.
    QTest::newRow("empty (NULL)") << "" << "1899-12-30 00:00:00";
    // What the calendar lacks is refused, never moved to a neighbouring date.
    QTest::newRow("30 February") << "2026-02-30" << "";
    QTest::newRow("30 February with time") << "2026-02-30 10:00:00" << "";
    QTest::newRow("day 00") << "2026-12-00" << "";
    QTest::newRow("month 13") << "2026-13-01" << "";
    QTest::newRow("month 00") << "2026-00-10 10:00:00" << "";
    QTest::newRow("zero date and time") << "0000-00-00 00:00:00" << "";
    QTest::newRow("zero date") << "0000-00-00" << "";
    QTest::newRow("year 0") << "0000-01-01 00:00:00" << "";
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, unlike 2000 in monthDays.
    QTest::newRow("not leap 1900") << "1900-02-29 00:00:00" << "";
    QTest::newRow("hour 24") << "24:00:00" << "";
    QTest::newRow("hour 24 of a date") << "2026-01-05 24:00:00" << "";
    QTest::newRow("minute 60") << "2026-01-05 10:60:00" << "";
    QTest::newRow("second 60") << "10:00:60" << "";
    // A duration longer than 23 hours is refused rather than folded into extra days.
    QTest::newRow("hours of a long time") << "838:59:59" << "";
    QTest::newRow("garbage date parts") << "abcd-xx-yy 12:00:00" << "";
    // Hours and minutes without seconds is not an accepted form.
    QTest::newRow("too short") << "12:00" << "";
}

void TestSqlText::sqlToDateTime()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const TDateTime dt = SQLToDateTime(text);
    // Validity must agree with the expected column: an empty expectation means the parse has to
    // fail.
    QCOMPARE(dt.isValid(), !expected.isEmpty());
    if (dt.isValid()) {
        QCOMPARE(dt.toQDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), expected);
    } else {
        // Nothing of it reaches a whole-number view or a date.
        QCOMPARE(dt.totalSeconds(), qint64(0));
        // An invalid value is distinct from the zero value that empty text gives, even though both
        // report zero seconds.
        QVERIFY(!dt.isZero());
        QVERIFY(!dt.date().isValid());
        // Arithmetic never turns an invalid value valid: adding days or subtracting a real date
        // keeps it invalid.
        QVERIFY(!dt.addDays(1).isValid());
        QVERIFY(!(dt - TDateTime::fromDate(2026, 1, 1)).isValid());
        // An invalid value orders before every valid date, even one in year 1.
        QVERIFY(dt < TDateTime::fromDate(1, 1, 1));
    }
}

void TestSqlText::dateTimeToSql_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("expected");
    // Day 0 with no fraction is the NULL value and writes as an empty string.
    QTest::newRow("zero") << 0.0 << "";
    // A whole day count writes only the date, a day-0 fraction writes only the time, and both
    // parts appear when both are present.
    QTest::newRow("midnight") << TDateTime::fromDate(2024, 1, 15).days() << "2024-01-15";
    QTest::newRow("noon on day 0") << 0.5 << "12:00:00";
    QTest::newRow("date and time") << TDateTime::fromParts(2024, 1, 15, 8, 0, 0).days() << "2024-01-15 08:00:00";
    // 1899-12-31 is day 1, so it has a date part and writes in full even at its last second.
    QTest::newRow("day 1 window") << TDateTime::fromParts(1899, 12, 31, 23, 59, 59).days() << "1899-12-31 23:59:59";
}

void TestSqlText::dateTimeToSql()
{
    QFETCH(double, days);
    QFETCH(QString, expected);
    QCOMPARE(DateTimeToSQL(TDateTime(days)), expected);
}

void TestSqlText::wholeSecondsAreExact()
{
    // Every whole second of a day survives the day-fraction form and the SQL text.
    for (int s = 0; s < 86400; ++s) {
        // s / 86400 is the fraction of a day, e.g. second 1 is about 0.0000115741; converting back
        // must never land one second off.
        const TDateTime t(double(s) / 86400.0);
        if (t.totalSeconds() != s)
            QFAIL(qPrintable(QStringLiteral("second %1 became %2").arg(s).arg(t.totalSeconds())));
    }
    // 8 hours is 8 x 3600 = 28800 seconds.
    QCOMPARE(TDateTime::fromTime(8, 0, 0).totalSeconds(), qint64(28800));
    QCOMPARE(SQLTime(TDateTime(8.0 / 24.0)), QStringLiteral("08:00:00"));
    // A round trip through the SQL text must give back an equal value at the last second of a day.
    const TDateTime back = SQLToDateTime(DateTimeToSQL(TDateTime::fromParts(2031, 7, 4, 23, 59, 59)));
    QCOMPARE(back, TDateTime::fromParts(2031, 7, 4, 23, 59, 59));
}

void TestSqlText::monthDays_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("days");
    QTest::newRow("jan") << 1 << 2023 << 31;
    QTest::newRow("apr") << 4 << 2023 << 30;
    // 2000 is a century year divisible by 400 and so a leap year; 1900 two rows down is not.
    QTest::newRow("feb 2000") << 2 << 2000 << 29;
    QTest::newRow("feb 1900") << 2 << 1900 << 28;
    QTest::newRow("feb 2024") << 2 << 2024 << 29;
    QTest::newRow("feb 2023") << 2 << 2023 << 28;
    QTest::newRow("dec") << 12 << 2023 << 31;
}

void TestSqlText::monthDays()
{
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(int, days);
    QCOMPARE(MonthDays(month, year), days);
}

void TestSqlText::strToFloatAny_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("def");
    QTest::addColumn<double>("expected");
    // Either a comma or a point is taken as the decimal separator, so "3,5" and "3.5" both give
    // 3.5.
    QTest::newRow("comma") << "3,5" << -1.0 << 3.5;
    QTest::newRow("point") << "3.5" << -1.0 << 3.5;
    QTest::newRow("negative") << "-12,25" << 0.0 << -12.25;
    // Empty text gives 0, not the default; only text that cannot be parsed falls back to the
    // default.
    QTest::newRow("empty gives 0") << "" << 7.0 << 0.0;
    QTest::newRow("garbage gives default") << "abc" << 7.0 << 7.0;
    // A group separator together with a decimal separator is not accepted, so the default 9 comes
    // back.
    QTest::newRow("two separators") << "1.000,5" << 9.0 << 9.0;
    QTest::newRow("integer") << "42" << 0.0 << 42.0;
}

void TestSqlText::strToFloatAny()
{
    QFETCH(QString, text);
    QFETCH(double, def);
    QFETCH(double, expected);
    QCOMPARE(StrToFloatAny(text, def), expected);
}

void TestSqlText::floatToSql()
{
    QCOMPARE(FloatToSQL(3.5), QStringLiteral("3.5"));
    QCOMPARE(FloatToSQL(-0.25), QStringLiteral("-0.25"));
    QCOMPARE(FloatToSQL(12), QStringLiteral("12"));
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet it writes as "0.3"; the next check still needs
    // a twelve-digit value to read back exactly.
    QCOMPARE(FloatToSQL(0.1 + 0.2), QStringLiteral("0.3"));
    // The written text must parse back to the same double through StrToFloatAny.
    QCOMPARE(StrToFloatAny(FloatToSQL(45.8123456789), 0), 45.8123456789);
}

void TestSqlText::extractToken_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("rest");
    // Leading delimiters are skipped, the token ends at the next delimiter, and that delimiter
    // stays at the front of the rest: ",,ab,c" gives "ab" and leaves ",c".
    QTest::newRow("leading delimiters") << ",,ab,c" << "ab" << ",c";
    QTest::newRow("last token") << "c" << "c" << "";
    // Text made only of delimiters yields an empty token and is consumed entirely.
    QTest::newRow("only delimiters") << ",,," << "" << "";
    QTest::newRow("empty") << "" << "" << "";
    // Any of the given characters counts as a delimiter, so the leading space is skipped and the
    // semicolon ends "x".
    QTest::newRow("two delimiters") << " x;y" << "x" << ";y";
}

void TestSqlText::extractToken()
{
    QFETCH(QString, input);
    QFETCH(QString, token);
    QFETCH(QString, rest);
    // ExtractToken changes its argument, so it works on a copy that is then compared with the
    // expected rest.
    QString text = input;
    QCOMPARE(ExtractToken(text, {QLatin1Char(','), QLatin1Char(' '), QLatin1Char(';')}), token);
    QCOMPARE(text, rest);
}

void TestSqlText::zeroPad_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("7/2") << 7 << 2 << "07";
    // The width is a minimum: longer numbers are never cut, and width 0 adds no padding.
    QTest::newRow("123/2") << 123 << 2 << "123";
    QTest::newRow("0/4") << 0 << 4 << "0000";
    QTest::newRow("65535/2") << 65535 << 2 << "65535";
    QTest::newRow("5/0") << 5 << 0 << "5";
}

void TestSqlText::zeroPad()
{
    QFETCH(int, n);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(ZeroPad(n, width), expected);
}

void TestSqlText::escapeTable()
{
    // The table of escapes; agreement with the client library is checked with a live
    // connection in tst_dirquery.
    QCOMPARE(EscapeSQL(QStringLiteral("a'b")), QStringLiteral("a\\'b"));
    QCOMPARE(EscapeSQL(QStringLiteral("a\nb")), QStringLiteral("a\\nb"));
    QCOMPARE(EscapeSQL(QString(QChar(0)) + QChar(0x0D) + QChar(0x1A) + QChar(0x22) + QChar(0x5C)),
             QStringLiteral("\\0\\r\\Z\\\"\\\\"));
    // Non-ASCII letters are not escaped and pass through unchanged.
    const QString croatian = QStringLiteral("Čačić Đuro šž");
    QCOMPARE(EscapeSQL(croatian), croatian);
}

void TestSqlText::escapeBytesKeepsEveryByte()
{
    // Every byte value from 0 to 255, in order.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QByteArray expected;
    // The seven values of escapeTable are escaped and every other byte is copied as is, including
    // those from 128 to 255.
    for (int b = 0; b < 256; ++b) {
        switch (b) {
        case 0: expected += "\\0"; break;
        case 10: expected += "\\n"; break;
        case 13: expected += "\\r"; break;
        case 26: expected += "\\Z"; break;
        case 34: expected += "\\\""; break;
        case 39: expected += "\\'"; break;
        case 92: expected += "\\\\"; break;
        default: expected += char(b);
        }
    }
    // SQLTextBytes must turn the escaped string back into exactly these bytes, so no byte is lost
    // or re-encoded.
    QCOMPARE(SQLTextBytes(EscapeSQLBytes(all)), expected);
    QBuffer buffer(&all);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(0);
    // The stream variant reads the same bytes from a device and must give the same result as the
    // byte-array variant.
    QCOMPARE(SQLTextBytes(EscapeSQLStream(buffer)), expected);
    // The statement around the literal keeps its own text, UTF-8 included.
    const QString head = QStringLiteral("UPDATE cars SET CarName=\"Š\", CarConfig=\"");
    // Only the escaped literal comes out byte for byte, while the surrounding statement, with its
    // non-ASCII letter, comes out as UTF-8.
    const QByteArray wire = SQLTextBytes(head + EscapeSQLBytes(all) + QStringLiteral("\""));
    QCOMPARE(wire, head.toUtf8() + expected + "\"");
}

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
