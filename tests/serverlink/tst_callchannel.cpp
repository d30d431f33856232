// The console's row in the server call channel: registration, requests, polling, texts.
#include "db/omxcDirQuery.h"
#include "m4testdb.h"
#include "m4testtext.h"
#include "serverlink/omxcCallChannel.h"

#include <QtTest>

// Each case starts from a reset database, and no case opens a window, hence the GUI-less main.
class TestCallChannel : public QObject {
    Q_OBJECT
private slots:
    void init() { M4TestDB::reset(); }

    void registerReplacesLeftoverRow();
    void unregisterRemovesOnlyOwnRow();
    void writesRaiseServerErrors();
    void requestOperation();
    void typedParameters_data() { M4AddTypedTextRows(); }
    void typedParameters();

    void poll_data();
    void poll();
    void pollMissingRow();
    void readResponseFields();

    void responseText_data();
    void responseText();
    void operationDescription_data();
    void operationDescription();

private:
    // Returns the '|'-joined columns of the systemcall row for one ConnectionID (7 by default).
    // CONCAT_WS skips NULL values, so callers wrap nullable columns in IFNULL when a NULL must
    // show. The columns text is spliced into the SQL unquoted.
    QString row(const QString &columns, int id = 7)
    {
        return M4TestDB::value(QStringLiteral("SELECT CONCAT_WS('|', %1) FROM systemcall WHERE ConnectionID=%2")
                                   .arg(columns)
                                   .arg(id));
    }
};

// A leftover row for the same connection must be replaced, not duplicated: after registering there
// is one row, with OperationID and ResponseID 0 and a fresh ConnectionStart. Comparing the start
// to "2020" works as text because the datetime begins with the year. A second registration still
// leaves one row.
void TestCallChannel::registerReplacesLeftoverRow()
{
    M4TestDB::exec(QStringLiteral("INSERT INTO systemcall SET ConnectionID=7, OperationID=33, ResponseID=65535, "
                                  "ConnectionStart='2001-01-01 00:00:00'"));
    RegisterCallChannel(7, M4TestDB::conn());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall")), QStringLiteral("1"));
    QCOMPARE(row(QStringLiteral("OperationID, ResponseID")), QStringLiteral("0|0"));
    QVERIFY(row(QStringLiteral("ConnectionStart")) > QStringLiteral("2020"));
    RegisterCallChannel(7, M4TestDB::conn());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall")), QStringLiteral("1"));
}

// Unregistering 7 must leave 8's row alone, and repeating it on an absent row must not throw.
void TestCallChannel::unregisterRemovesOnlyOwnRow()
{
    RegisterCallChannel(7, M4TestDB::conn());
    RegisterCallChannel(8, M4TestDB::conn());
    UnregisterCallChannel(7, M4TestDB::conn());
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT GROUP_CONCAT(ConnectionID) FROM systemcall")),
             QStringLiteral("8"));
    UnregisterCallChannel(7, M4TestDB::conn());    // nothing left to remove is no error
}

// The table is renamed away to make every statement fail; the scope guard renames it back even if
// a check fails and returns early. The three writes must throw EDatabaseError, while ReadResponse
// must not throw and reports the pending status instead.
void TestCallChannel::writesRaiseServerErrors()
{
    M4TestDB::exec(QStringLiteral("RENAME TABLE systemcall TO systemcall_away"));
    auto restore = qScopeGuard([] { M4TestDB::exec(QStringLiteral("RENAME TABLE systemcall_away TO systemcall")); });
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, RegisterCallChannel(7, M4TestDB::conn()));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, UnregisterCallChannel(7, M4TestDB::conn()));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, RequestOperation(7, 32, QString(), M4TestDB::conn(), 1));
    // A failed read is a pending answer.
    QCOMPARE(ReadResponse(7, M4TestDB::conn()).Status, QStringLiteral("Procesiram..."));
}

// The parameter text holds quotes, a backslash and %2, so it proves the text is stored verbatim,
// neither escaped twice nor substituted. coSetSchedule is stored as 64, the request marks the row
// pending with 65535 and stamps OperationTime, and row 8 keeps ResponseID 0.
void TestCallChannel::requestOperation()
{
    RegisterCallChannel(7, M4TestDB::conn());
    RegisterCallChannel(8, M4TestDB::conn());
    RequestOperation(7, coSetSchedule, QStringLiteral("08:00 \"x\" \\ %2"), M4TestDB::conn(), 1000001);
    QCOMPARE(row(QStringLiteral("OperationID, OperationParams, UserID, ResponseID")),
             QStringLiteral("64|08:00 \"x\" \\ %2|1000001|65535"));
    QVERIFY(!row(QStringLiteral("OperationTime")).isEmpty());
    QCOMPARE(row(QStringLiteral("ResponseID"), 8), QStringLiteral("0"));
    QCOMPARE(PollResponse(7, M4TestDB::conn()).Status, QStringLiteral("Procesiram..."));
}

// Typed parameters reach the row byte for byte and move no other value, here or in
// another console's row.
void TestCallChannel::typedParameters()
{
    // The rows come from M4AddTypedTextRows, and the stored bytes are compared with the UTF-8
    // encoding. Row 8 reading "0||0|0" shows that registration leaves OperationParams as an empty
    // string: a NULL would be skipped by CONCAT_WS and give "0|0|0".
    QFETCH(QString, text);
    RegisterCallChannel(7, M4TestDB::conn());
    RegisterCallChannel(8, M4TestDB::conn());
    RequestOperation(7, coSetSchedule, text, M4TestDB::conn(), 1000001);
    QCOMPARE(M4StoredBytes(QStringLiteral("SELECT OperationParams FROM systemcall WHERE ConnectionID=7")),
             text.toUtf8());
    QCOMPARE(row(QStringLiteral("OperationID, UserID, ResponseID")), QStringLiteral("64|1000001|65535"));
    QCOMPARE(row(QStringLiteral("OperationID, OperationParams, UserID, ResponseID"), 8), QStringLiteral("0||0|0"));
}

void TestCallChannel::poll_data()
{
    QTest::addColumn<QString>("response");     // SET clause of the server's answer
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("reset");
    QTest::newRow("idle") << "ResponseID=0, ResponseParams='old'" << 0 << "" << false;
    QTest::newRow("pending") << "ResponseID=65535, ResponseParams='p'" << 65535 << "Procesiram..." << false;
    QTest::newRow("unset") << "ResponseID=NULL" << 65535 << "Procesiram..." << false;
    QTest::newRow("on-line line 3") << "ResponseID=1, ResponseLine=3" << 1 << "[Line 3] Spajam se on-line..." << true;
    QTest::newRow("line kept in 8 bits") << "ResponseID=17, ResponseLine=259" << 17 << "[Line 3] Odspojen" << true;
    QTest::newRow("server version") << "ResponseID=32, ResponseParams='VeskServer 4.2'" << 32
                                    << "VeskServer 4.2 spreman" << true;
    QTest::newRow("line status") << "ResponseID=33, ResponseParams='Linija 2: slobodna'" << 33
                                 << "Linija 2: slobodna" << true;
    QTest::newRow("unknown") << "ResponseID=99" << 99 << "Nepoznat status" << true;
}

// The snapshot uses IFNULL so that a NULL ResponseID stays visible in the comparison. A row that
// is answered must end with ResponseID 0 and an empty ResponseParams.
void TestCallChannel::poll()
{
    QFETCH(QString, response);
    QFETCH(int, code);
    QFETCH(QString, status);
    QFETCH(bool, reset);
    RegisterCallChannel(7, M4TestDB::conn());
    M4TestDB::exec(QStringLiteral("UPDATE systemcall SET %1 WHERE ConnectionID=7").arg(response));
    const QString before = row(QStringLiteral("IFNULL(ResponseID,'-'), ResponseParams"));

    const TCallResponse r = PollResponse(7, M4TestDB::conn());
    QCOMPARE(r.Code, code);
    QCOMPARE(r.Status, status);
    if (reset)
        QCOMPARE(row(QStringLiteral("ResponseID, ResponseParams")), QStringLiteral("0|"));
    else
        QCOMPARE(row(QStringLiteral("IFNULL(ResponseID,'-'), ResponseParams")), before);
    // After a reset the next poll finds the row idle and shows nothing.
    if (reset)
        QCOMPARE(PollResponse(7, M4TestDB::conn()).Status, QString());
}

// Polling a connection that was never registered must report pending every time and must never
// create a row.
void TestCallChannel::pollMissingRow()
{
    for (int i = 0; i < 3; ++i) {
        const TCallResponse r = PollResponse(7, M4TestDB::conn());
        QCOMPARE(r.Code, 65535);
        QCOMPARE(r.Status, QStringLiteral("Procesiram..."));
    }
    QCOMPARE(M4TestDB::value(QStringLiteral("SELECT COUNT(*) FROM systemcall")), QStringLiteral("0"));
}

void TestCallChannel::readResponseFields()
{
    RegisterCallChannel(7, M4TestDB::conn());
    M4TestDB::exec(QStringLiteral("UPDATE systemcall SET ResponseID=3, ResponseLine=12, ResponseParams='abc', "
                                  "ResponseTime='2024-03-05 06:07:08' WHERE ConnectionID=7"));
    const TCallResponse r = ReadResponse(7, M4TestDB::conn());
    QCOMPARE(r.Code, 3);
    QCOMPARE(int(r.Line), 12);
    QCOMPARE(r.Text, QStringLiteral("abc"));
    QCOMPARE(r.Time, TDateTime::fromParts(2024, 3, 5, 6, 7, 8));
    QCOMPARE(r.Status, QStringLiteral("[Line 12] Spajanje u tijeku..."));
    // Reading never resets.
    QCOMPARE(row(QStringLiteral("ResponseID")), QStringLiteral("3"));
}

void TestCallChannel::responseText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0 << "Spavam";
    QTest::newRow("1") << 1 << "[Line 4] Spajam se on-line...";
    QTest::newRow("2") << 2 << "Greška: nema slobodnih linija";
    QTest::newRow("3") << 3 << "[Line 4] Spajanje u tijeku...";
    QTest::newRow("17") << 17 << "[Line 4] Odspojen";
    QTest::newRow("32") << 32 << "T spreman";
    QTest::newRow("33") << 33 << "T";
    QTest::newRow("34") << 34 << "T";
    QTest::newRow("64") << 64 << "Postavljen novi plan rada";
    QTest::newRow("65") << 65 << "Plan rada preuzet";
    QTest::newRow("66") << 66 << "Pokrenut automatski plan rada";
    QTest::newRow("67") << 67 << "Pokrenuto preuzimanje memorije za jedno vozilo";
    QTest::newRow("65535") << 65535 << "Procesiram...";
    QTest::newRow("16") << 16 << "Nepoznat status";
    QTest::newRow("-1") << -1 << "Nepoznat status";
}

void TestCallChannel::responseText()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    // The arguments are code, line and server text, in that order.
    QCOMPARE(ResponseText(code, 4, QStringLiteral("T")), expected);
}

// Code 0 has no operation and yields an empty description.
void TestCallChannel::operationDescription_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1") << 1 << "On-line call";
    QTest::newRow("16") << 16 << "Disconnect";
    QTest::newRow("32") << 32 << "Get version";
    QTest::newRow("33") << 33 << "Get status of line";
    QTest::newRow("34") << 34 << "Get read status";
    QTest::newRow("64") << 64 << "Set schedule mode";
    QTest::newRow("65") << 65 << "Get schedule left";
    QTest::newRow("66") << 66 << "Start schedule mode";
    QTest::newRow("67") << 67 << "Start schedule for one vehicle";
    QTest::newRow("0") << 0 << "";
}

void TestCallChannel::operationDescription()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    QCOMPARE(OperationDescription(code), expected);
}

QTEST_GUILESS_MAIN(TestCallChannel)
#include "tst_callchannel.moc"
