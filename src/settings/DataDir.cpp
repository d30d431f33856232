/*
 * Finds the installation's data folder, from MARIVEL4_DATA_DIR or the user's data location, and
 * creates it when asked.
 */
#include "settings/DataDir.h"
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString DataDirPath()
{
    const QString fromEnv = qEnvironmentVariable("MARIVEL4_DATA_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Marivel4");
}

bool EnsureDataDir(QString &dir)
{
    if (dir.isEmpty())
        dir = DataDirPath();
    // mkpath succeeds when the folder already exists; isDir then refuses a path that is an
    // existing plain file.
    return QDir().mkpath(dir) && QFileInfo(dir).isDir();
}
