// The console context: every window works from a context over a test connection, with no
// main window, no splash, no data folder and no settings file.
#include "app/vsk45Start.h"
#include "console/omxcConsoleContext.h"
#include "drivers/vsk45DriversPanel.h"
#include "logs/vsk45UserEvents.h"
#include "m4testdb.h"
#include "platform/gridview.h"
#include "platform/prompt.h"
#include "serverlink/vsk45MonitorPanels.h"
#include "users/vsk45UsersPanel.h"
#include "vehicles/vsk45CarsPanel.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Sets each panel up from a TConsoleContext over the shared test connection and checks that it
// loads its rows with no prompt shown, no data folder created and no splash window made.
class TestContext : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void freshContextTouchesNothing();
    void windowsWorkFromAContext();
    void connectionNumberReachesTheMonitor();

private:
    // Looks up a grid view among the widget's children by object name; returns null when none has
    // that name.
    static TGridView *grid(const QWidget *w, const char *name) { return w->findChild<TGridView *>(QLatin1String(name)); }
    // Installed as the prompt for the whole run and replaced by a fresh one before each test, so
    // its shown list holds only that test's prompts.
    TScriptedPrompt m_prompt;
    // Removed with the test object; m_dataDir lies two levels below it and must still be absent at
    // the end.
    QTemporaryDir m_dir;
    QString m_dataDir;
};

void TestContext::initTestCase()
{
    SetPrompt(&m_prompt);
    // A data folder that must never come into being.
    m_dataDir = m_dir.filePath(QStringLiteral("never/Marivel4"));
    // Points the data-folder variable at that path, so any code that created its data folder would
    // make it appear.
    qputenv("MARIVEL4_DATA_DIR", m_dataDir.toUtf8());
}

void TestContext::cleanupTestCase()
{
    SetPrompt(nullptr);
    QVERIFY(!QFileInfo::exists(m_dataDir));
    // No top-level widget may be a splash window.
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        QVERIFY2(!qobject_cast<TfrmStart *>(w), "a splash was made");
}

void TestContext::init()
{
    m_prompt = TScriptedPrompt();
    M4TestDB::reset();
    // Two users, one driver, two cars, one system row and one user event: the counts the panels
    // below are expected to show.
    M4TestDB::exec(QStringLiteral("INSERT INTO users (UserID, UserName, IsAdmin) VALUES (1000001, 'Admin', 'Y'), "
                                  "(1000002, 'Ivo', 'N')"));
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers (DriverID, DriverName) VALUES (1000010, 'Marko')"));
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (1000100, 'ZG 1-AB'), (1000101, 'ST 2-CD')"));
    M4TestDB::exec(QStringLiteral("INSERT INTO systemgprs SET ThreadID=9, CarID=1000100, UserID=0"));
    M4TestDB::exec(QStringLiteral("INSERT INTO userevents SET UserID=1000001, ConnectionID=5, UserLogin=now(), "
                                  "UserLogout=now()"));
}

void TestContext::freshContextTouchesNothing()
{
    TConsoleContext own;
    QVERIFY(own.connection());
    // A context made without a connection owns one that is not connected; the id base starts at
    // 1000000 and the connection number at 0.
    QVERIFY(!own.connection()->Connected());
    QVERIFY(own.dataDir().isEmpty());
    QCOMPARE(own.idBase(), 1000000);
    QCOMPARE(own.connectionID(), 0);
    // A context given a connection keeps that same pointer.
    TConsoleContext borrowed(M4TestDB::conn());
    QCOMPARE(borrowed.connection(), M4TestDB::conn());
}

void TestContext::windowsWorkFromAContext()
{
    TConsoleContext context(M4TestDB::conn());
    // Makes the admin row inserted in init the current user.
    context.user().UserID = 1000001;

    TUsersPanel users;
    users.setContext(context);
    users.acRefreshUsersExecute();
    QCOMPARE(grid(&users, "cxUsersView")->model()->recordCount(), 2);

    TDriversPanel drivers;
    drivers.setContext(context);
    drivers.acRefreshDriversExecute();
    QCOMPARE(grid(&drivers, "cxDriversView")->model()->recordCount(), 1);

    TCarsPanel cars;
    cars.setContext(context);
    cars.acRefreshCarsExecute();
    QCOMPARE(grid(&cars, "cxCarsView")->model()->recordCount(), 2);
    // Refreshing the cars panel also fills the context's store with the two cars.
    QCOMPARE(context.store().Count(okCar), 2);

    TCommunicationMonitor monitor;
    monitor.setContext(context);
    monitor.acRefreshStatusExecute();
    QCOMPARE(monitor.eventView()->model()->recordCount(), 1);

    TfrmUserEvents events;
    events.setContext(context);
    events.show();
    QVERIFY(QTest::qWaitForWindowExposed(&events));
    // The events window loads after it is shown, so the count is polled until it reaches 1.
    QTRY_COMPARE(grid(&events, "cxEventView")->model()->recordCount(), 1);
    // On failure the recorded prompt texts are printed.
    QVERIFY2(m_prompt.shown.isEmpty(), qPrintable(m_prompt.texts().join(QLatin1Char('\n'))));
}

void TestContext::connectionNumberReachesTheMonitor()
{
    TConsoleContext context(M4TestDB::conn());
    TCommunicationMonitor monitor;
    monitor.setContext(context);
    QSignalSpy changed(&context, &TConsoleContext::connectionIDChanged);
    // The monitor sees the new number at once; setting the same number again emits no second
    // change signal.
    context.setConnectionID(4242);
    QCOMPARE(monitor.connectionID(), 4242);
    context.setConnectionID(4242);
    QCOMPARE(changed.size(), 1);
}

QTEST_MAIN(TestContext)
#include "tst_context.moc"
