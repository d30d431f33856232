#pragma once
// Turns SIGTERM and SIGINT into a Qt signal delivered on the event loop, so the console
// can close the orderly way. The signal handler only writes to a pipe.
#include <QObject>

class QSocketNotifier;

class TTerminationWatcher : public QObject {
    Q_OBJECT
public:
    explicit TTerminationWatcher(QObject *parent = nullptr);
    // Restores the default handlers.
    ~TTerminationWatcher() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void onReadable();
    QSocketNotifier *m_notifier = nullptr;
};
