// Marivel 4 Administrator: program entry.
#include "app/omxcSingleInstance.h"
#include "app/omxcTermination.h"
#include "app/vsk45Admin.h"
#include "console/omxcConsoleContext.h"
#include "login/omxcLogin.h"
#include "platform/application.h"

#include <QApplication>
#include <memory>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    const QString title = TfrmAdmin::Title();

    // One copy per desktop: a running copy is brought forward and this one ends.
    TSingleInstance instance(title);
    if (instance.NotifyRunning())
        return 0;
    instance.Listen();

    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    TTerminationWatcher termination;

    // What the console holds for the run; the main window and every window get it.
    TConsoleContext context;
    auto frmAdmin = std::make_unique<TfrmAdmin>(context);
    frmAdmin->hide();
    frmAdmin->setWindowTitle(title);
    frmAdmin->setCommandLine(QApplication::arguments().mid(1));
    QObject::connect(&instance, &TSingleInstance::showRequested, frmAdmin.get(), &TfrmAdmin::WMShowInstance);
    // One orderly close, then the program ends whatever the close said.
    QObject::connect(&termination, &TTerminationWatcher::terminationRequested, frmAdmin.get(), [&] {
        frmAdmin->requestTermination();
        QCoreApplication::quit();
    });

    if (!frmAdmin->Connect())
        return 1;
    if (!frmAdmin->Login())
        return frmAdmin->lastLoginResult() == lrCancelled ? 0 : 1;
    if (!frmAdmin->FormInit())
        return 1;
    frmAdmin->show();
    return app.exec();
}
