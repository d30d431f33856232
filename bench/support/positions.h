#pragma once
// Positions (move) and engine records (motor) for every vehicle of a benchmark database,
// made with INSERT ... SELECT over the Sequence engine's seq_0_to_N tables. All lie on
// one day, PositionsDay, 30 s apart. Every position of a vehicle drives in cycles of
// `cycle` positions (standing, speed 50, speed 500, standing); a far fix (55 km off) is
// one position in `jumpEvery`; the engine-on record of one drive-off in
// `motorMissingEvery` is missing, the others are there with an engine-off at each stop.
#include "db/omxcDirQuery.h"
#include "largeinstallation.h"
#include <memory>

namespace bench {

struct Positions {
    int minPerCar = 1000;
    int maxPerCar = 2500;
    int jumpEvery = 200;
    int cycle = 120;
    int motorMissingEvery = 10;
};

constexpr const char *PositionsDay = "2024-03-01";

// Empties move and motor and fills them for the vehicles in cars; progress on stdout.
void generatePositions(TZConnection *c, const Positions &p);
// Puts back generated positions that are missing (after a run that removed some);
// returns how many rows it added.
qint64 restorePositions(TZConnection *c, const Positions &p);
// The number of rows generatePositions makes for the vehicles in cars.
qint64 expectedPositions(TZConnection *c, const Positions &p);
// Connects to database holding the large installation of size (made when missing, see
// connectLargeInstallation) with these positions (made when missing or of other sizes).
std::unique_ptr<TZConnection> connectPositions(const QString &database, const LargeInstallation &size,
                                               const Positions &p);

}
