#pragma once
// One running copy per desktop: the first copy takes a lock file and listens on a local
// socket named after its window title; a later copy tells it to show itself and ends.
#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum StartResult {
        First,          // this copy holds the lock and answers later copies
        Notified,       // a running copy was asked to show itself
        Unreachable,    // another copy holds the lock but does not answer
    };

    explicit TSingleInstance(const QString &windowTitle, QObject *parent = nullptr);
    ~TSingleInstance() override;

    // The socket name for a window title (one per user of the machine).
    static QString KeyForTitle(const QString &windowTitle);
    QString key() const { return m_key; }
    // The lock file beside the socket.
    QString lockPath() const { return m_lockPath; }
    // The process holding the lock, 0 when unknown.
    qint64 lockOwner() const;

    // Asks a running copy to show itself, or becomes the running copy. A copy that is
    // still starting (it holds the lock, but does not listen yet) is given waitMs to answer.
    StartResult Start(int waitMs = 5000);
    // True when a running copy answered and was asked to show itself.
    bool NotifyRunning(int timeoutMs = 2000);
    // Takes the lock and starts answering later copies; false when another copy holds
    // the lock or the socket cannot be created.
    bool Listen();

signals:
    void showRequested();

private:
    bool takeLock();
    void onNewConnection();
    QString m_key;
    QString m_lockPath;
    QLockFile m_lock;
    bool m_lockWarned = false;
    QLocalServer *m_server = nullptr;
};
