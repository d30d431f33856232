#pragma once
// Fills a benchmark database with a year of the file queue (bodies of realistic sizes)
// and with zones and their points, with INSERT ... SELECT over seq_1_to_N tables.
#include "db/omxcDirQuery.h"
#include <QString>
#include <memory>

namespace bench {

struct QueueInstallation {
    int cars = 2000;
    int files = 270000;       // carfiles rows spread over the year 2023
    int zoneGroups = 50;
    int zones = 5000;
    int pointsPerZone = 50;
};

constexpr int FirstQueueCarID = 1000000;

// Connects to database; unless it already holds this data made from the current schema,
// recreates it from the schema and generates it (progress on stdout).
std::unique_ptr<TZConnection> connectQueueInstallation(const QString &database, const QueueInstallation &size);

}
