#pragma once
// Fills a benchmark database with vehicles, drivers and their registrations, with
// INSERT ... SELECT over the Sequence engine's seq_1_to_N tables.
#include "db/omxcDirQuery.h"
#include <memory>

namespace bench {

struct DriverRegistrations {
    int cars = 10000;
    int drivers = 5000;          // keys in use; the last 2 % belong to no driver row
    int registrations = 5000000; // rows of button, spread over ten months from 2024-01-01
};

constexpr int FirstRegistrationCarID = 1000000;
constexpr int FirstDriverID = 1000000;

// Connects to database; unless it already holds these registrations made from the
// current schema, recreates it from the schema and generates them (progress on stdout).
std::unique_ptr<TZConnection> connectDriverRegistrations(const QString &database, const DriverRegistrations &size);

}
