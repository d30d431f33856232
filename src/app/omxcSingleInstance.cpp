#include "app/omxcSingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <unistd.h>

namespace {
const QByteArray kShow = QByteArrayLiteral("show\n");
constexpr int kRetryMs = 50;
}

TSingleInstance::TSingleInstance(const QString &windowTitle, QObject *parent)
    : QObject(parent),
      m_key(KeyForTitle(windowTitle)),
      // QLocalServer puts a socket with a plain name into the temporary folder.
      m_lockPath(QDir::tempPath() + QLatin1Char('/') + m_key + QStringLiteral(".lock")),
      m_lock(m_lockPath)
{
    // Only a dead holder makes the lock stale, never its age: the first copy runs for days.
    m_lock.setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance()
{
    // The socket goes before the lock: closing removes the socket file by name, and the
    // next holder of the lock may already have put its own there.
    delete m_server;
    m_server = nullptr;
}

QString TSingleInstance::KeyForTitle(const QString &windowTitle)
{
    return windowTitle + QLatin1Char('.') + QString::number(getuid());
}

qint64 TSingleInstance::lockOwner() const
{
    qint64 pid = 0;
    return m_lock.getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
}

TSingleInstance::StartResult TSingleInstance::Start(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (NotifyRunning())
            return Notified;
        if (takeLock()) {
            // Without the socket the lock alone still keeps later copies from running.
            if (!Listen())
                qWarning("Cannot listen on %s: a later start will not bring this one forward", qPrintable(m_key));
            return First;
        }
        if (deadline.hasExpired())
            return Unreachable;
        QThread::msleep(kRetryMs);
    }
}

bool TSingleInstance::takeLock()
{
    if (m_lock.isLocked() || m_lock.tryLock(0))
        return true;
    if (m_lock.error() == QLockFile::LockFailedError)
        return false;
    // Nobody can take a lock that cannot be created; go on without it.
    if (!m_lockWarned)
        qWarning("Cannot create the lock file %s", qPrintable(m_lockPath));
    m_lockWarned = true;
    return true;
}

bool TSingleInstance::NotifyRunning(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kShow);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return sent;
}

bool TSingleInstance::Listen()
{
    if (m_server)
        return true;
    if (!takeLock())
        return false;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_key)) {
        // A socket left behind by a copy that did not end normally: the lock is ours.
        QLocalServer::removeServer(m_key);
        if (!m_server->listen(m_key)) {
            delete m_server;
            m_server = nullptr;
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
    return true;
}

void TSingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == kShow)
                    emit showRequested();
            }
        });
    }
}
