#pragma once
// Benchmarks connect to the server started by scripts/bench (M4_BENCH_SOCKET) and work
// in a database of their own.
#include "db/omxcDirQuery.h"
#include <QElapsedTimer>
#include <QString>
#include <memory>

namespace bench {
// Connects as root and (re)creates the database from db/schema.sql when fresh is true.
std::unique_ptr<TZConnection> connect(const QString &database, bool fresh);
void exec(TZConnection *c, const QString &sql);
QString value(TZConnection *c, const QString &sql);
double seconds(const QElapsedTimer &t);
// Grows the server's InnoDB buffer pool to at least mb megabytes (a server sized for the
// installation holds its tables in memory) and returns the size it has then, in MB.
qlonglong ensureBufferPoolMB(TZConnection *c, qlonglong mb);
// Resident memory of this process in MB.
double residentMB();
}
