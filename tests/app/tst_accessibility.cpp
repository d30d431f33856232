// What screen readers and UI automation find in the console's windows: every control a
// user can focus has a name that is not its value, a count label reads its count, and
// the pop-up menus are named and belong to their window.
#include "alarms/vsk45AlarmGen.h"
#include "app/vsk45About.h"
#include "app/vsk45Admin.h"
#include "app/vsk45AdminSetup.h"
#include "console/omxcConsoleContext.h"
#include "drivers/vsk45DriverList.h"
#include "drivers/vsk45DriversEvents.h"
#include "drivers/vsk45EditDriver.h"
#include "drivers/vsk45EditDriverEvent.h"
#include "logs/vsk45CarEvents.h"
#include "logs/vsk45UserEvents.h"
#include "login/vsk45Login.h"
#include "login/vsk45PassInput.h"
#include "m4testdb.h"
#include "maint/vsk45BackUp.h"
#include "maint/vsk45Maintain.h"
#include "mapstore/omxcDBObjects.h"
#include "platform/accessnames.h"
#include "platform/prompt.h"
#include "queues/vsk45CarCommands.h"
#include "queues/vsk45CarFiles.h"
#include "queues/vsk45SendZone.h"
#include "queues/vsk45SleepCommand.h"
#include "serverlink/omxcCallChannel.h"
#include "serverlink/vsk45Control.h"
#include "users/vsk45EditUser.h"
#include "users/vsk45GroupEdit.h"
#include "users/vsk45SelectCars.h"
#include "users/vsk45UserGroups.h"
#include "vehicles/vsk45CarConfig.h"
#include "vehicles/vsk45CarTypeEdit.h"
#include "vehicles/vsk45EditCar.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
constexpr int kConnection = 9;

// The window tests open under that name, shown.
std::unique_ptr<QWidget> openWindow(const QString &name, TConsoleContext &context)
{
    // Returns null for a name it does not match, and each test checks that with QVERIFY before
    // use. Showing the window and then running processEvents handles the events queued while it is
    // built and shown, before any test inspects its widgets.
    std::unique_ptr<QWidget> window;
    if (name == QLatin1String("Main window")) {
        window = std::make_unique<TfrmAdmin>(context);
    } else if (name == QLatin1String("Control panel")) {
        auto w = std::make_unique<TfrmControl>();
        w->setContext(context);
        window = std::move(w);
    } else if (name == QLatin1String("Alarm generator")) {
        auto w = std::make_unique<TfrmAlarmGen>();
        w->setContext(context);
        window = std::move(w);
    } else if (name == QLatin1String("Vehicle config")) {
        auto w = std::make_unique<TfrmCarConfig>();
        w->setContext(context);
        // Car ID 100 is the 'Alfa' row that init() inserts, so the window opens on a vehicle that
        // exists in the test database.
        w->setCarID(100);
        window = std::move(w);
    } else if (name == QLatin1String("Vehicle type")) {
        auto w = std::make_unique<TfrmCarTypeEdit>();
        w->setContext(context);
        w->setNewType();
        window = std::move(w);
    } else if (name == QLatin1String("Vehicle")) {
        auto w = std::make_unique<TfrmEditCar>();
        w->setContext(context);
        w->setNewVehicle();
        window = std::move(w);
    } else if (name == QLatin1String("User")) {
        auto w = std::make_unique<TfrmEditUser>();
        w->setContext(context);
        w->setNewMode();
        window = std::move(w);
    } else if (name == QLatin1String("User groups")) {
        auto w = std::make_unique<TfrmUserGroups>();
        w->setContext(context);
        window = std::move(w);
    } else if (name == QLatin1String("Object groups")) {
        auto w = std::make_unique<TfrmGroupEdit>();
        w->setContext(context);
        w->setKind(okCar);
        window = std::move(w);
    } else if (name == QLatin1String("Select vehicles")) {
        auto w = std::make_unique<TfrmSelectCars>();
        w->setContext(context);
        window = std::move(w);
    } else if (name == QLatin1String("Send zone")) {
        auto w = std::make_unique<TfrmSendZone>();
        w->setCarID(100);
        w->setVehicleName(QStringLiteral("Alfa"));
        w->setContext(context);
        window = std::move(w);
    } else if (name == QLatin1String("Sleep command")) {
        auto w = std::make_unique<TfrmSleepCommand>();
        // This window and the Driver event, Log-in, Vehicle commands and About windows get only
        // the connection, and some a user pointer, instead of the whole context. The user pointer
        // points into m_context, which outlives the window because the window is destroyed at the
        // end of the test function, before cleanup() runs.
        w->setConnection(context.connection());
        w->setCarID(100);
        w->setVehicleName(QStringLiteral("Alfa"));
        window = std::move(w);
    } else if (name == QLatin1String("Driver")) {
        auto w = std::make_unique<TfrmEditDriver>();
        w->setContext(context);
        w->setNewMode();
        window = std::move(w);
    } else if (name == QLatin1String("Driver event")) {
        auto w = std::make_unique<TfrmEditDriverEvent>();
        w->setConnection(context.connection());
        w->setUser(&context.user());
        window = std::move(w);
    } else if (name == QLatin1String("Driver list")) {
        auto w = std::make_unique<TfrmDriverList>();
        w->setContext(context);
        window = std::move(w);
    } else if (name == QLatin1String("Driver events")) {
        auto w = std::make_unique<TfrmDriversEvents>();
        w->setContext(context);
        window = std::move(w);
    } else if (name == QLatin1String("User events")) {
        auto w = std::make_unique<TfrmUserEvents>();
        w->setContext(context);
        window = std::move(w);
    } else if (name == QLatin1String("Vehicle events")) {
        auto w = std::make_unique<TfrmCarEvents>();
        w->setContext(context);
        window = std::move(w);
    } else if (name == QLatin1String("Vehicle files")) {
        auto w = std::make_unique<TfrmCarFiles>();
        w->setContext(context);
        window = std::move(w);
    } else if (name == QLatin1String("Vehicle commands")) {
        auto w = std::make_unique<TfrmCarCommands>();
        w->setConnection(context.connection());
        window = std::move(w);
    } else if (name == QLatin1String("Backup")) {
        auto w = std::make_unique<TfrmBackUp>();
        w->setContext(context);
        window = std::move(w);
    } else if (name == QLatin1String("Maintenance")) {
        auto w = std::make_unique<TfrmMaintain>();
        w->setContext(context);
        window = std::move(w);
    } else if (name == QLatin1String("Log-in")) {
        auto w = std::make_unique<TfrmLogin>();
        w->setConnection(context.connection());
        w->setUser(&context.user());
        window = std::move(w);
    } else if (name == QLatin1String("Password")) {
        // The Password and Settings windows are built with nothing from the context.
        window = std::make_unique<TfrmPassInput>();
    } else if (name == QLatin1String("Settings")) {
        window = std::make_unique<TfrmAdminSetup>();
    } else if (name == QLatin1String("About")) {
        auto w = std::make_unique<TfrmAbout>();
        w->setConnection(context.connection());
        window = std::move(w);
    }
    if (window) {
        window->show();
        QApplication::processEvents();
    }
    return window;
}

// What a control shows as its current value, where it has one.
QString valueOf(const QWidget *w)
{
    // QAbstractSpinBox::text includes any prefix and suffix, so it is compared as the user sees
    // it. Other widget types return an empty string, and an empty value never matches a non-empty
    // name.
    if (auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->currentText();
    if (auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->text();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return spin->text();
    return QString();
}

// Parts of a control that screen readers see through the control itself.
bool isInnerPart(const QWidget *w)
{
    // The line edit inside a spin box or combo box is reached through its parent control, so it is
    // not checked separately. For a scroll area, only the viewport is skipped, and its other
    // children are still checked.
    const QWidget *parent = w->parentWidget();
    if (qobject_cast<const QAbstractSpinBox *>(parent) || qobject_cast<const QComboBox *>(parent))
        return true;
    if (auto *area = qobject_cast<const QAbstractScrollArea *>(parent))
        return area->viewport() == w;
    return false;
}

// Builds a slash-separated path from the control up to the window, leaving the window itself out,
// so a failure message can locate the control. Unnamed widgets show their class name, so a control
// edName inside an unnamed group box reads "QGroupBox/edName".
QString pathOf(const QWidget *w, const QWidget *window)
{
    QStringList names;
    for (const QWidget *p = w; p && p != window; p = p->parentWidget())
        names.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    return names.join(QLatin1Char('/'));
}

// Every entry must match a branch in openWindow exactly, or that row fails on the null window.
const QStringList kWindows = {"Main window", "Control panel", "Alarm generator", "Vehicle config", "Vehicle type",
                              "Vehicle", "User", "User groups", "Object groups", "Select vehicles", "Send zone",
                              "Sleep command", "Driver", "Driver event", "Driver list", "Driver events",
                              "User events", "Vehicle events", "Vehicle files", "Vehicle commands", "Backup",
                              "Maintenance", "Log-in", "Password", "Settings", "About"};
} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test, so the accessible names, the scripted prompt and the data
    // directory are in place before the first window opens.
    void initTestCase()
    {
        InstallAccessibleNames();
        SetPrompt(&m_prompt);
        qputenv("MARIVEL4_DATA_DIR", m_dir.path().toUtf8());
    }
    // m_prompt is a member, so the global pointer to it is cleared before the test object goes
    // away.
    void cleanupTestCase() { SetPrompt(nullptr); }
    // Runs before every test row, so each window starts from a freshly reset database. It holds
    // admin user 1000001, who also becomes the context's user, cars 100 and 101, and zone 7. The
    // call channel is registered under kConnection before the context that refers to that ID is
    // created.
    void init()
    {
        m_prompt = TScriptedPrompt();
        M4TestDB::reset();
        M4TestDB::exec(QStringLiteral("INSERT INTO users (UserID, UserName, IsAdmin, UserPassword) VALUES "
                                      "(1000001, 'Admin', 'Y', '')"));
        M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (100, 'Alfa'), (101, 'Beta')"));
        M4TestDB::exec(QStringLiteral("INSERT INTO zones (ZoneID, ZoneName) VALUES (7, 'Skladište')"));
        RegisterCallChannel(kConnection, M4TestDB::conn());
        m_context = std::make_unique<TConsoleContext>(M4TestDB::conn());
        m_context->user().UserID = 1000001;
        m_context->user().IsAdmin = true;
        m_context->setConnectionID(kConnection);
        m_context->setDataDir(m_dir.path());
    }
    // Drops the context after each row, after that row's window has already been destroyed.
    void cleanup() { m_context.reset(); }

    // Worked cases: "Vehicles:" loses its trailing colon. "&Password:" also loses its shortcut
    // marker. "Tip && model :" turns the doubled ampersand into one and trims " :". " to " is
    // trimmed. "Od: do" keeps a colon that is not at the end.
    void captionName_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::newRow("colon") << "Vehicles:" << "Vehicles";
        QTest::newRow("shortcut") << "&Password:" << "Password";
        QTest::newRow("ampersand") << "Tip && model :" << "Tip & model";
        QTest::newRow("plain") << " to " << "to";
        QTest::newRow("colon inside") << "Od: do" << "Od: do";
    }
    void captionName()
    {
        QFETCH(QString, label);
        QFETCH(QString, name);
        QCOMPARE(CaptionName(label), name);
    }

    void focusableControlsAreNamed_data()
    {
        QTest::addColumn<QString>("window");
        for (const QString &w : kWindows)
            QTest::newRow(qPrintable(w)) << w;
    }
    // For one window, every control a user can tab to must have a non-empty accessible name that
    // differs from its shown value. Every problem is collected first, so a single failure lists
    // all offending controls, one path per line.
    void focusableControlsAreNamed()
    {
        QFETCH(QString, window);
        const std::unique_ptr<QWidget> w = openWindow(window, *m_context);
        QVERIFY(w);
        QStringList problems;
        for (QWidget *control : w->findChildren<QWidget *>()) {
            // Pop-ups (a combo box's list) belong to windows of their own.
            if (control->window() != w.get() || !(control->focusPolicy() & Qt::TabFocus) || isInnerPart(control))
                continue;
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
            QVERIFY(iface);
            const QString name = iface->text(QAccessible::Name);
            const QString value = valueOf(control);
            if (name.isEmpty())
                problems << pathOf(control, w.get()) + QStringLiteral(": no name");
            else if (name == value)
                problems << pathOf(control, w.get()) + QStringLiteral(": named by its value ") + value;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    }

    // The sixteen port combo boxes cbIO1 to cbIO16 must each have a distinct name. Collecting the
    // names in a set means that any repeat, including two empty names, shrinks the set below 16
    // and fails the comparison.
    void portDirectionsAreNamedApart()
    {
        const std::unique_ptr<QWidget> w = openWindow(QStringLiteral("Vehicle config"), *m_context);
        QSet<QString> names;
        for (int port = 1; port <= 16; ++port) {
            auto *box = w->findChild<QComboBox *>(QStringLiteral("cbIO%1").arg(port));
            QVERIFY(box);
            names.insert(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name));
        }
        QCOMPARE(names.size(), 16);
    }

    void countLabelsReadTheirCount_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::newRow("vehicles") << "Main window" << "lbCarCount" << "Vehicles";
        QTest::newRow("drivers") << "Main window" << "lbDriverCount" << "Drivers";
        QTest::newRow("driver list") << "Driver list" << "dxsCarCount" << "Vehicles";
    }
    // The label's text is replaced with "17" after the window opens, so the check does not depend
    // on what the window loaded. The label's Name must then follow its text, while its Description
    // gives the caption, for example "Vehicles" for lbCarCount.
    void countLabelsReadTheirCount()
    {
        QFETCH(QString, window);
        QFETCH(QString, label);
        QFETCH(QString, caption);
        const std::unique_ptr<QWidget> w = openWindow(window, *m_context);
        auto *count = w->findChild<QLabel *>(label);
        QVERIFY(count);
        count->setText(QStringLiteral("17"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(count);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("17"));
        QCOMPARE(iface->text(QAccessible::Description), caption);
    }

    void popupMenusBelongToTheirWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("name");
        QTest::newRow("users") << "Main window" << "pmUsers" << "Users";
        QTest::newRow("vehicles") << "Main window" << "pmCars" << "Vehicles";
        QTest::newRow("drivers") << "Main window" << "pmDrivers" << "Drivers";
        QTest::newRow("connections") << "Main window" << "pmCommunication" << "Connections";
        QTest::newRow("vehicle files") << "Vehicle files" << "pmCarFiles" << "Vehicle files";
        QTest::newRow("driver events") << "Driver events" << "pmDriversEvents" << "Driver events";
    }
    // findChildren can return several menus with the same object name, and every one of them is
    // checked. Each must have the PopupMenu role and the expected name, and it must have a parent
    // widget inside this window. A menu without a parent is a top-level window of its own and
    // fails the last check.
    void popupMenusBelongToTheirWindow()
    {
        QFETCH(QString, window);
        QFETCH(QString, menu);
        QFETCH(QString, name);
        const std::unique_ptr<QWidget> w = openWindow(window, *m_context);
        const QList<QMenu *> menus = w->findChildren<QMenu *>(menu);
        QVERIFY(!menus.isEmpty());
        for (QMenu *m : menus) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m);
            QCOMPARE(iface->role(), QAccessible::PopupMenu);
            QCOMPARE(iface->text(QAccessible::Name), name);
            QVERIFY(m->parentWidget() && m->parentWidget()->window() == w.get());
        }
    }

private:
    // Holds the temporary directory used as the data directory, which is removed when the test
    // object is destroyed. Because it is declared first, it is destroyed after m_context.
    QTemporaryDir m_dir;
    // SetPrompt holds this member's address for the whole run, and init() reassigns the member
    // before each row rather than replacing the pointer.
    TScriptedPrompt m_prompt;
    std::unique_ptr<TConsoleContext> m_context;
};

// Creates the application object and runs each private slot, calling init and cleanup around every
// data row.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
