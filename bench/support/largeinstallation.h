#pragma once
// Fills a benchmark database with a large installation, all with INSERT ... SELECT over
// the Sequence engine's seq_1_to_N tables.
#include "db/omxcDirQuery.h"
#include <QString>
#include <memory>

namespace bench {

struct LargeInstallation {
    int cars = 10000;
    int events = 2000000;
    int pendingFiles = 50000;
    int doneFiles = 200000;      // processed outgoing files (not in the queue)
    int receivedFiles = 20000;   // files the vehicles sent in (not in the queue)
};

// First vehicle ID; vehicles are FirstCarID .. FirstCarID + cars - 1.
constexpr int FirstCarID = 1000000;

// True when the database already holds exactly this installation.
bool hasLargeInstallation(TZConnection *c, const LargeInstallation &size);
// Empties the tables it fills and fills them; prints progress to stdout.
void generateLargeInstallation(TZConnection *c, const LargeInstallation &size);
// Connects to database; unless it already holds this installation made from the current
// schema, recreates it from the schema and generates the data.
std::unique_ptr<TZConnection> connectLargeInstallation(const QString &database, const LargeInstallation &size);

}
