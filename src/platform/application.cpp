/*
 * Builds the console's application object. At construction it installs the accessible-name and
 * plain-text-label hooks. It then wraps each event delivery, so an exception that escapes a
 * handler is logged to stderr, kept as the last error and shown in an error box instead of ending
 * the program.
 */
#include "platform/application.h"
#include "base/omxcDatabaseError.h"
#include "platform/accessnames.h"
#include "platform/plaintext.h"
#include "platform/prompt.h"

#include <QWidget>
#include <cstdio>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Qt allows no widget before the application object exists, so these hooks are in place before
    // any window is created.
    InstallAccessibleNames();
    InstallPlainTextLabels();
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EDatabaseError &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError(QStringLiteral("Nepoznata greška"));
    }
    // Reached only after an exception: the event is reported as not handled.
    return false;
}

void TApplication::showError(const QString &text)
{
    m_lastError = text;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    // An error raised while the box itself is up is only logged.
    if (m_showing)
        return;
    // The flag stays set until message returns, so an error raised in the meantime reaches only
    // m_lastError and the log.
    m_showing = true;
    Prompt().message(activeWindow(), text, IPrompt::Error);
    m_showing = false;
}
