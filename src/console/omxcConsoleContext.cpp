/*
 * Holds the console's run-wide state. It owns a connection of its own when none is handed in, and
 * it takes the program's folder from the running application when one exists. It loads the
 * connection settings and the last user from the data folder only when asked, and it signals
 * whenever the server connection number really changes.
 */
#include "console/omxcConsoleContext.h"
#include "db/omxcDirQuery.h"
#include "settings/DataDir.h"

#include <QCoreApplication>
#include <QFileInfo>

TConsoleContext::TConsoleContext(TZConnection *connection, QObject *parent) : QObject(parent)
{
    if (!connection) {
        m_ownConnection = std::make_unique<TZConnection>();
        connection = m_ownConnection.get();
    }
    m_connection = connection;
    if (QCoreApplication::instance())
        m_appDir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
}

TConsoleContext::~TConsoleContext() = default;

void TConsoleContext::loadFromDataFolder()
{
    m_dataDir.clear();
    EnsureDataDir(m_dataDir);
    ReadDBSettings(m_dataDir + QStringLiteral("/veskdb.ini"), m_dataDir, m_settings);
    ApplyDBSettings(m_settings, *m_connection);
    m_user.UserID = ReadLastUserID(m_dataDir);
}

void TConsoleContext::setConnectionID(int id)
{
    // An equal number emits nothing, so listeners hear only real changes.
    if (id == m_connectionID)
        return;
    m_connectionID = id;
    emit connectionIDChanged(id);
}
