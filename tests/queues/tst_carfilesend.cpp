// Sending firmware and boot-loaders: the questions, the queued row, and no success box
// when the row was not written.
#include "m4testdb.h"
#include "console/omxcConsoleContext.h"
#include "login/omxcUser.h"
#include "platform/prompt.h"
#include "queues/omxcCarFileQueue.h"
#include "queues/vsk45CarFileSend.h"

#include <QTemporaryDir>
#include <QtTest>

class TestCarFileSend : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { SetPrompt(nullptr); }

    void sends_data();
    void sends();
    void refusedInsertIsAnError();
};

void TestCarFileSend::init()
{
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (100, 'Alfa')"));
}

void TestCarFileSend::sends_data()
{
    // Each row gives the kind, the confirmation answer, whether a file is picked, every prompt
    // text in order, and the queued row as WareHouseID|FileSize|FileDescription|UserID, empty when
    // nothing is queued.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("pickFile");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("row");
    const QString fwQ = QStringLiteral("Ova operacija će primjeniti novu verziju firmware u uređaju. Nastaviti?");
    const QString blQ = QStringLiteral("Ova operacija će primjeniti novu verziju boot-loadera u uređaju. Nastaviti?");
    QTest::newRow("firmware") << int(CarFileFirmware) << true << true
                              << QStringList{fwQ, QStringLiteral("Select file"),
                                             QStringLiteral("Novi firmware je dodan u red čekanja.\rFirmware će biti "
                                                            "prenešen tijekom slijedećeg prijenosa podataka.")}
                              << "32768|5|Firmware: m4.bin|3";
    QTest::newRow("boot-loader") << int(CarFileBootLoader) << true << true
                                 << QStringList{blQ, QStringLiteral("Select file"),
                                                QStringLiteral("Novi boot-loader je dodan u red čekanja.\rBoot-loader će "
                                                               "biti prenešen tijekom slijedećeg prijenosa podataka.")}
                                 << "33280|5|Boot-loader: m4.bin|3";
    // Declining stops after the question; no file dialog appears.
    QTest::newRow("answered no") << int(CarFileFirmware) << false << true << QStringList{fwQ} << "";
    // Cancelling the file dialog shows no success message and queues nothing.
    QTest::newRow("no file chosen") << int(CarFileFirmware) << true << false
                                    << QStringList{fwQ, QStringLiteral("Select file")} << "";
}

void TestCarFileSend::sends()
{
    QFETCH(int, kind);
    QFETCH(bool, yes);
    QFETCH(bool, pickFile);
    QFETCH(QStringList, texts);
    QFETCH(QString, row);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m4.bin"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Five bytes, so the queued FileSize is 5, with the description built from the file name.
    f.write(QByteArray("\x00\x01\x0A\x1A\xFF", 5));
    f.close();

    TScriptedPrompt p;
    SetPrompt(&p);
    p.confirmAnswers = {yes};
    if (pickFile)
        p.fileAnswers = {path};
    TConsoleContext context(M4TestDB::conn());
    // User 3 is the UserID the expected rows end with.
    context.user().UserID = 3;
    // The return value must be true only when a row is expected.
    QCOMPARE(SendCarFileToVehicle(nullptr, context, 100, kind), !row.isEmpty());
    QCOMPARE(p.texts(), texts);
    QCOMPARE(M4TestDB::value("SELECT CONCAT_WS('|', WareHouseID, FileSize, FileDescription, UserID) FROM carfiles"),
             row);
}

void TestCarFileSend::refusedInsertIsAnError()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m4.bin"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    TScriptedPrompt p;
    SetPrompt(&p);
    // No confirmation answer is scripted, yet three prompts are expected, so the file dialog is
    // still reached.
    p.fileAnswers = {path};
    TConsoleContext context(M4TestDB::conn());
    // With carfiles unavailable, the insert fails after the file is chosen.
    TTableAway away(QStringLiteral("carfiles"));
    QVERIFY(!SendCarFileToVehicle(nullptr, context, 100, CarFileFirmware));
    QCOMPARE(p.shown.size(), 3);
    QCOMPARE(p.shown.last().icon, int(IPrompt::Error));
    // The error names the table, and the queued-success wording must not appear.
    QVERIFY(p.lastText().contains(QStringLiteral("carfiles")));
    QVERIFY(!p.lastText().contains(QStringLiteral("red čekanja")));
}

QTEST_MAIN(TestCarFileSend)
#include "tst_carfilesend.moc"
