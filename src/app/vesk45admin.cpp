// Marivel 4 Administrator: program entry.
#include "app/omxcSingleInstance.h"
#include "app/omxcTermination.h"
#include "app/vsk45Admin.h"
#include "base/omxcCommandLine.h"
#include "console/omxcConsoleContext.h"
#include "login/omxcLogin.h"
#include "m4version.h"
#include "platform/application.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

// Builds the text that ShowHelp, ShowVersion and UsageError print. It is rebuilt on each call, and
// ShowVersion uses only its Name.
TProgramHelp consoleHelp()
{
    TProgramHelp help;
    help.Name = QStringLiteral("vesk45admin");
    help.Usage = {QStringLiteral("[OPTION]... [USERID [PASSWORD]]")};
    help.Description = QStringLiteral(
        "The administrator's console of a Marivel 4 vehicle-tracking installation.\n"
        "With a user ID (and the user's password) it logs in without showing the log-in\n"
        "window. A second start on the same desktop brings the running console forward.\n"
        "A password that begins with '-' follows '--': vesk45admin -- 1000001 -secret\n"
        "\n"
        "The database connection comes from veskdb.ini in the data folder\n"
        "($MARIVEL4_DATA_DIR, otherwise ~/.local/share/Marivel4).");
    help.Options = {{QStringLiteral("-platform NAME"),
                     QStringLiteral("Qt's window system plugin (xcb, wayland, offscreen); Qt's other\n"
                                    "standard options (-display, -style, -reverse, ...) are taken too")}};
    help.Epilogue = QStringLiteral(
        "Exit status: 0 when the console was closed, the log-in cancelled or a running\n"
        "console brought forward; 1 when connecting or logging in failed; 2 for a wrong\n"
        "command line.");
    return help;
}

} // namespace

// The command line is checked before TApplication exists, so help, version and usage errors return
// with no display. QtGuiOptions() is handed to the parser so that Qt's own options are neither
// errors nor positionals.
int main(int argc, char **argv)
{
    // Answered before the window system is touched: these work without a display.
    const TParsedArguments parsed = ParseArguments(ArgumentList(argc, argv), QtGuiOptions());
    switch (parsed.Result) {
    case TParsedArguments::Help:
        return ShowHelp(consoleHelp());
    case TParsedArguments::Version:
        return ShowVersion(consoleHelp().Name);
    case TParsedArguments::Error:
        return UsageError(consoleHelp(), parsed.ErrorText);
    case TParsedArguments::Run:
        break;
    }
    // At most two positionals are taken: a user ID and a password. A third is reported by its
    // text; for example "a b c" gives "extra operand 'c'" and exit status 2 through UsageError.
    if (parsed.Positional.size() > 2)
        return UsageError(consoleHelp(), QStringLiteral("extra operand '%1'").arg(parsed.Positional.at(2)));

    TApplication app(argc, argv);
    const QString title = TfrmAdmin::Title();

    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    // Docks and task switchers find the desktop entry and its icon by these.
    QApplication::setDesktopFileName(QStringLiteral(M4_PACKAGE_NAME));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(M4_PACKAGE_NAME)));
    // The watcher is created before the single-instance check, so a termination signal during the
    // "not answering" message or during log-in already reaches the event loop as
    // terminationRequested and does not end the process outright.
    TTerminationWatcher termination;

    // One copy per desktop: a running copy is brought forward and this one ends.
    TSingleInstance instance(title);
    switch (instance.Start()) {
    case TSingleInstance::First:
        break;
    case TSingleInstance::Notified:
        return 0;
    case TSingleInstance::Unreachable: {
        // The lock holder's process ID, the lock path and the key go to stderr, ahead of the
        // message window, so the stuck copy can be found without the window.
        std::fprintf(stderr, "Process %lld holds %s but does not answer on %s\n", instance.lockOwner(),
                     qPrintable(instance.lockPath()), qPrintable(instance.key()));
        const QString text = QStringLiteral("Marivel 4 Administrator je već pokrenut, ali se ne odaziva.");
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        // While the error message is open, a termination request closes the active modal window.
        // The prompt then returns and main ends with 1.
        QObject::connect(&termination, &TTerminationWatcher::terminationRequested, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        Prompt().message(nullptr, text, IPrompt::Error);
        return 1;
    }
    }

    // What the console holds for the run; the main window and every window get it.
    TConsoleContext context;
    // The window is built hidden. Its constructor shows the splash and loads the data folder, and
    // the positionals reach the log-in through setCommandLine.
    auto frmAdmin = std::make_unique<TfrmAdmin>(context);
    frmAdmin->hide();
    frmAdmin->setWindowTitle(title);
    frmAdmin->setCommandLine(parsed.Positional);
    // A later start on the same desktop asks this copy to come forward, which WMShowInstance
    // handles.
    QObject::connect(&instance, &TSingleInstance::showRequested, frmAdmin.get(), &TfrmAdmin::WMShowInstance);
    // One orderly close, then the program ends whatever the close said.
    QObject::connect(&termination, &TTerminationWatcher::terminationRequested, frmAdmin.get(), [&] {
        frmAdmin->requestTermination();
        QCoreApplication::quit();
    });

    // Start-up runs in a fixed order: connect, log in, initialise, show. Each failure has already
    // reported itself and returns 1, while a cancelled log-in returns 0.
    if (!frmAdmin->Connect())
        return 1;
    if (!frmAdmin->Login())
        return frmAdmin->lastLoginResult() == lrCancelled ? 0 : 1;
    if (!frmAdmin->FormInit())
        return 1;
    frmAdmin->show();
    return app.exec();
}
