/*
 * Test data of texts a user may type, plus a reader of the raw bytes a query returns, so a test
 * can store each text and compare what the server kept.
 */
#include "m4testtext.h"
#include "m4testdb.h"

#include <QTest>

void M4AddTypedTextRows()
{
    QTest::addColumn<QString>("text");
    // Nine rows "Zona %1" to "Zona %9", each named by its marker, then nine single cases, for 18
    // rows in all.
    for (int n = 1; n <= 9; ++n) {
        const QString marker = QLatin1Char('%') + QString::number(n);
        QTest::newRow(qPrintable(marker)) << QStringLiteral("Zona ") + marker;
    }
    QTest::newRow("%L1") << QStringLiteral("Nova %L1");
    QTest::newRow("%%") << QStringLiteral("100%% %%1");
    QTest::newRow("double quote") << QStringLiteral("Bus \"A\"");
    QTest::newRow("single quote") << QStringLiteral("O'Brien");
    QTest::newRow("backslash") << QStringLiteral("C:\\temp\\");
    QTest::newRow("line break") << QStringLiteral("red 1\nred 2");
    QTest::newRow("renamed") << QStringLiteral("Zona %2 \"x\"");
    QTest::newRow("inserted") << QStringLiteral("Nova %1 \\ 'y'");
    QTest::newRow("all at once") << QStringLiteral("%1\"%2'%3\\%L1%%\n");
}

QByteArray M4StoredBytes(const QString &sql)
{
    TOMXDirQuery q(M4TestDB::conn());
    q.SQL = sql;
    q.Open();
    if (q.Failed() || q.RecordCount == 0)
        return "<no row> " + q.LastErrorText().toUtf8();
    // Returns raw bytes rather than decoded text, so a changed encoding shows up as well.
    return q.FieldBytesByIndex(0);
}
