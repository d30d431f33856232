// The rows of the Drivers tab as read from the database, the key text, and a read that
// fails.
#include "drivers/omxcDriverList.h"
#include "m4testdb.h"

#include <QRegularExpression>
#include <QTest>

namespace {
// Text values are escaped and put in double quotes, and the photo goes through EscapeSQLBytes; the
// key is inserted as raw SQL text, so callers can store NULL or a negative literal as given.
void addDriver(int id, const QString &name, int group, const QString &button, const QString &aux = QString(),
               const QString &desc = QString(), const QByteArray &photo = QByteArray())
{
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers SET DriverID=%1, DriverName=\"%2\", DriverGroupID=%3, "
                                  "Button=%4, AUXCode=\"%5\", DriverDesc=\"%6\", DriverImage=\"%7\"")
                       .arg(id)
                       .arg(EscapeSQL(name))
                       .arg(group)
                       .arg(button, EscapeSQL(aux), EscapeSQL(desc), EscapeSQLBytes(photo)));
}

} // namespace

class TestDriverList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    // Group 20 is a driver group ('D') and 21 is of the other kind ('C').
    void init()
    {
        M4TestDB::reset();
        M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES "
                                      "(20, 'D', 'Vozači A'), (21, 'C', 'Kamioni')"));
    }

    // The text is "0x" and upper-case hex with at least two digits; negative keys show as their
    // 64-bit two's complement, so -1 is sixteen F's.
    void keyText_data()
    {
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << "0x00";
        // A single digit is padded to two: 15 gives "0F". Longer values are not padded: 256 gives
        // "100".
        QTest::newRow("one digit padded") << qint64(15) << "0x0F";
        QTest::newRow("upper case") << qint64(6699) << "0x1A2B";
        QTest::newRow("three digits") << qint64(256) << "0x100";
        QTest::newRow("largest positive") << std::numeric_limits<qint64>::max() << "0x7FFFFFFFFFFFFFFF";
        QTest::newRow("top bit set") << qint64(-1) << "0xFFFFFFFFFFFFFFFF";
        QTest::newRow("only the top bit") << std::numeric_limits<qint64>::min() << "0x8000000000000000";
    }
    void keyText()
    {
        QFETCH(qint64, key);
        QFETCH(QString, text);
        QCOMPARE(DriverKeyText(key), text);
    }

    // The parser accepts an optional 0x or 0X, blanks around the text, either letter case and at
    // most sixteen digits; every other text gives 0.
    void typedKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("key");
        QTest::newRow("default text") << "00" << qint64(0);
        QTest::newRow("upper case") << "1A2B" << qint64(6699);
        QTest::newRow("lower case") << "1a2b" << qint64(6699);
        QTest::newRow("grid text") << "0x1A2B" << qint64(6699);
        QTest::newRow("prefix in capitals") << "0X1a2b" << qint64(6699);
        QTest::newRow("blanks around") << " 1A2B " << qint64(6699);
        QTest::newRow("sixteen digits, top bit clear") << "7FFFFFFFFFFFFFFF" << std::numeric_limits<qint64>::max();
        // Sixteen digits with the top bit set wrap to a negative key, so "8000000000000000" is the
        // smallest qint64.
        QTest::newRow("only the top bit") << "8000000000000000" << std::numeric_limits<qint64>::min();
        QTest::newRow("near the top, differ by one")
            << "8000000000000001" << std::numeric_limits<qint64>::min() + 1;
        QTest::newRow("all bits") << "FFFFFFFFFFFFFFFF" << qint64(-1);
        // The unsigned literal cast to qint64 keeps the bit pattern, so this serial is a negative
        // key.
        QTest::newRow("iButton serial") << "B400001234567801" << qint64(0xB400001234567801ull);
        QTest::newRow("sixteen digits with prefix") << "0xFFFFFFFFFFFFFFFF" << qint64(-1);
        // Seventeen digits give 0 even when the first one is a zero.
        QTest::newRow("seventeen digits") << "10000000000000000" << qint64(0);
        QTest::newRow("seventeen digits, leading zero") << "0FFFFFFFFFFFFFFFF" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("prefix alone") << "0x" << qint64(0);
        QTest::newRow("not hexadecimal") << "1G" << qint64(0);
        QTest::newRow("sign") << "-1" << qint64(0);
        QTest::newRow("plus") << "+1" << qint64(0);
        QTest::newRow("blank inside") << "1A 2B" << qint64(0);
        // A Unicode decimal digit from another script is refused like any other non-hex character.
        QTest::newRow("other script digit") << QString::fromUtf8("\u0661") << qint64(0);
    }
    void typedKey()
    {
        QFETCH(QString, text);
        QFETCH(qint64, key);
        QCOMPARE(ParseDriverKey(text), key);
    }

    // Every key shown comes back unchanged when typed in again.
    void keyTextRoundTrip_data()
    {
        QTest::addColumn<qint64>("key");
        // Covers both sides of 2^62, both ends of the qint64 range and both of their neighbours;
        // each row is named by its decimal value.
        for (qint64 key : {qint64(0), qint64(1), qint64(15), qint64(16), qint64(6699), qint64(1) << 62,
                           (qint64(1) << 62) + 1, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
                           std::numeric_limits<qint64>::min() + 1, qint64(-1), qint64(-2), qint64(0xB400001234567801ull)})
            QTest::addRow("%lld", static_cast<long long>(key)) << key;
    }
    // DriverKeyHex is the same text without the prefix, two to sixteen upper-case digits; both
    // forms must parse back to the key.
    void keyTextRoundTrip()
    {
        QFETCH(qint64, key);
        QCOMPARE(ParseDriverKey(DriverKeyText(key)), key);
        QCOMPARE(ParseDriverKey(DriverKeyHex(key)), key);
        QCOMPARE(QStringLiteral("0x") + DriverKeyHex(key), DriverKeyText(key));
        QVERIFY(DriverKeyHex(key).size() >= 2 && DriverKeyHex(key).size() <= 16);
        QCOMPARE(DriverKeyHex(key), DriverKeyHex(key).toUpper());
    }

    // The column is read as a signed 64-bit value, and NULL reads as 0.
    void storedKey_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("key");
        QTest::newRow("none") << "0" << qint64(0);
        QTest::newRow("small") << "6699" << qint64(6699);
        QTest::newRow("largest positive") << "9223372036854775807" << std::numeric_limits<qint64>::max();
        QTest::newRow("top bit set") << "-1" << qint64(-1);
        QTest::newRow("only the top bit") << "-9223372036854775808" << std::numeric_limits<qint64>::min();
        QTest::newRow("NULL") << "NULL" << qint64(0);
    }
    void storedKey()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, key);
        addDriver(1000010, QStringLiteral("Marko"), 0, stored);
        const TDriverList list = LoadDriverList(M4TestDB::conn());
        QVERIFY(list.Ok);
        QCOMPARE(list.Rows.size(), 1);
        QCOMPARE(list.Rows.first().Button, key);
    }

    void rowsByNameWithDriverGroups()
    {
        // The bytes include a NUL, both quote marks, a backslash and high bytes, which would break
        // careless escaping.
        const QByteArray photo("\xFF\xD8\x00\"\\'\x80\xFF\xD9", 9);
        // Zvonko's group 21 is not a driver group, and his "photo" is plain text that must come
        // back unchanged.
        addDriver(1000012, QStringLiteral("Zvonko"), 21, "-1", QString(), QString(), "nije slika");
        addDriver(1000010, QStringLiteral("Marko"), 20, "6699", QStringLiteral("A1"), QStringLiteral("prvi\nred"),
                  photo);
        addDriver(1000011, QStringLiteral("Ana"), 0, "0");
        // Rows come back sorted by name, not by ID or insertion order.
        const TDriverList list = LoadDriverList(M4TestDB::conn());
        QVERIFY(list.Ok);
        QVERIFY(list.ErrorText.isEmpty());
        // By name; a group of another kind is no driver group; the photo's bytes as stored.
        const QList<TDriverListRow> expected{
            {1000011, "Ana", "", "", 0, "", QByteArray()},
            {1000010, "Marko", "Vozači A", "A1", 6699, "prvi\nred", photo},
            {1000012, "Zvonko", "", "", -1, "", QByteArray("nije slika")},
        };
        QCOMPARE(list.Rows, expected);
    }

    void nullColumns()
    {
        // Every column but the ID is NULL; each must read as an empty text, zero or an empty
        // photo.
        M4TestDB::exec(QStringLiteral("INSERT INTO drivers SET DriverID=1000010, DriverName=NULL, DriverGroupID=NULL, "
                                      "Button=NULL, AUXCode=NULL, DriverDesc=NULL, DriverImage=NULL"));
        const TDriverList list = LoadDriverList(M4TestDB::conn());
        QVERIFY(list.Ok);
        const QList<TDriverListRow> expected{{1000010, "", "", "", 0, "", QByteArray()}};
        QCOMPARE(list.Rows, expected);
    }

    void failedReadIsReported()
    {
        addDriver(1000010, QStringLiteral("Marko"), 20, "6699");
        {
            TTableAway away(QStringLiteral("dbgroups"));
            // The failed load logs a warning naming the missing table; ignoreMessage expects it
            // and keeps it out of the output.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^drivers not read: .*dbgroups")));
            const TDriverList list = LoadDriverList(M4TestDB::conn());
            QVERIFY(!list.Ok);
            QVERIFY(list.Rows.isEmpty());
            QVERIFY2(list.ErrorText.contains(QStringLiteral("doesn't exist")), qPrintable(list.ErrorText));
        }
        // Once the table is back, the same read succeeds, so nothing of the failure remains.
        QCOMPARE(LoadDriverList(M4TestDB::conn()).Rows.size(), 1);
    }
};

// Only data and text are tested here, so no GUI application is started.
QTEST_GUILESS_MAIN(TestDriverList)
#include "tst_driverlist.moc"
