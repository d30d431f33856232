#pragma once
// Two saves at once, lined up: a trigger makes every row a statement writes to a table
// wait until the gate opens, so a test can stop one save inside its transaction and start
// a second one beside it.
#include "db/omxcDirQuery.h"
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TWriteGate {
public:
    // event: "INSERT" or "UPDATE".
    TWriteGate(const QString &table, const QString &event);
    // Opens the gate and removes the trigger.
    ~TWriteGate();
    TWriteGate(const TWriteGate &) = delete;
    TWriteGate &operator=(const TWriteGate &) = delete;

    void open();
    // Waits until the server connection connectionNumber waits for a named lock (the
    // gate's or another) or until finished() is true; false when neither happens.
    static bool waitUntilBlocked(qulonglong connectionNumber, const std::function<bool()> &finished = {});

private:
    std::unique_ptr<TZConnection> m_holder;
    QString m_trigger;
    bool m_open = false;
};

// A save run on a connection of its own in a thread of its own. Declare savers before the
// gate they wait at: the gate opens before they are joined.
class TSaver {
public:
    TSaver();
    ~TSaver();
    TSaver(const TSaver &) = delete;
    TSaver &operator=(const TSaver &) = delete;

    // save returns a text for its outcome; an EDatabaseError becomes "error: <message>".
    void start(std::function<QString(TZConnection *)> save);
    bool finished() const { return m_finished; }
    // The outcome, once the save has ended.
    QString join();
    qulonglong connectionNumber() const { return m_number; }

private:
    std::unique_ptr<TZConnection> m_connection;
    qulonglong m_number = 0;
    std::thread m_thread;
    std::atomic_bool m_finished{false};
    QString m_outcome;
};

struct TSaveRace {
    QString first;    // outcomes, or why the two could not be lined up
    QString second;
};
// The first save held by a gate on table's event inside its transaction, the second started
// beside it and waiting (or already ended), then the gate opened: both outcomes.
TSaveRace RaceTwoSaves(const QString &table, const QString &event, std::function<QString(TZConnection *)> first,
                       std::function<QString(TZConnection *)> second);
