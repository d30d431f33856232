/*
 * Guides the operator through queuing a firmware or boot-loader file. The steps run in order:
 * confirmation, choice of a .bin file, QueueCarFileFromPath, then a report. Any declined,
 * cancelled or failed step returns false without queuing anything.
 */
#include "queues/vsk45CarFileSend.h"
#include "base/omxcDatabaseError.h"
#include "console/omxcConsoleContext.h"
#include "login/omxcUser.h"
#include "platform/prompt.h"
#include "queues/omxcCarFileActions.h"
#include "queues/omxcCarFileQueue.h"

#include <QFileInfo>

bool SendCarFileToVehicle(QWidget *parent, TConsoleContext &context, int carID, int kind)
{
    const bool boot = kind == CarFileBootLoader;
    const QString question =
        boot ? QStringLiteral("Ova operacija će primjeniti novu verziju boot-loadera u uređaju. Nastaviti?")
             : QStringLiteral("Ova operacija će primjeniti novu verziju firmware u uređaju. Nastaviti?");
    // Declining the question ends here with nothing asked further.
    if (!Prompt().confirm(parent, question))
        return false;
    const QString path = Prompt().openFileName(parent, QStringLiteral("Select file"), QString(),
                                               QStringLiteral("Binary file (*.bin)"));
    // An empty path means the dialog was cancelled. isFile also rejects a directory or a file that
    // has since gone.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    try {
        // A false result (file unreadable) returns silently. Database errors, including a
        // statement too large for the server, are shown and end the attempt.
        if (!QueueCarFileFromPath(context.connection(), carID, kind, path, context.user().UserID))
            return false;
    } catch (const EDatabaseError &e) {
        Prompt().message(parent, e.message(), IPrompt::Error);
        return false;
    }
    // The success message appears only after the row was queued.
    Prompt().message(parent, boot ? QStringLiteral("Novi boot-loader je dodan u red čekanja.\r"
                                                   "Boot-loader će biti prenešen tijekom slijedećeg prijenosa podataka.")
                                  : QStringLiteral("Novi firmware je dodan u red čekanja.\r"
                                                   "Firmware će biti prenešen tijekom slijedećeg prijenosa podataka."),
                     IPrompt::Information);
    return true;
}
