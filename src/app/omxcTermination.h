#pragma once
// Turns SIGTERM and SIGINT into a Qt signal delivered on the event loop, so the console
// can close the orderly way. The signal handler only writes to pipes. A watchdog thread
// ends the process when the event loop does not take the request up in time (a busy
// loop) or the orderly close does not finish; a second signal ends it at once.
#include <QObject>
#include <chrono>
#include <thread>

class QSocketNotifier;

class TTerminationWatcher : public QObject {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration DefaultAnswerTime{5000};
    static constexpr Duration DefaultCloseTime{30000};

    // answerTime: how long the event loop may take to take a request up; closeTime: how
    // long the orderly close may take after that, until this watcher is destroyed.
    explicit TTerminationWatcher(QObject *parent = nullptr, Duration answerTime = DefaultAnswerTime,
                                 Duration closeTime = DefaultCloseTime);
    // Restores the default handlers and stops the watchdog.
    ~TTerminationWatcher() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void onReadable();
    void watch();
    QSocketNotifier *m_notifier = nullptr;
    Duration m_answerTime, m_closeTime;
    std::thread m_watchdog;
};
