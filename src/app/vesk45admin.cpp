// Marivel 4 Administrator: program entry.
#include "app/omxcSingleInstance.h"
#include "app/omxcTermination.h"
#include "app/vsk45Admin.h"
#include "console/omxcConsoleContext.h"
#include "login/omxcLogin.h"
#include "platform/application.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    const QString title = TfrmAdmin::Title();

    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    TTerminationWatcher termination;

    // One copy per desktop: a running copy is brought forward and this one ends.
    TSingleInstance instance(title);
    switch (instance.Start()) {
    case TSingleInstance::First:
        break;
    case TSingleInstance::Notified:
        return 0;
    case TSingleInstance::Unreachable: {
        std::fprintf(stderr, "Process %lld holds %s but does not answer on %s\n", instance.lockOwner(),
                     qPrintable(instance.lockPath()), qPrintable(instance.key()));
        const QString text = QStringLiteral("Marivel 4 Administrator je već pokrenut, ali se ne odaziva.");
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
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
