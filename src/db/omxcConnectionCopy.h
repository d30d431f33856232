#pragma once
// A second connection to the same server and database as a given one, for work that
// runs beside it (a worker thread needs a connection of its own).
#include "db/omxcDirQuery.h"
#include <memory>

// Copies what Connect uses: host, database, user, password, port, socket, properties,
// protocol and the idle-ping setting. Nothing is connected or disconnected.
void CopyConnectionSettings(const TZConnection &from, TZConnection &to);
// A new, not yet connected connection with the settings of source.
std::unique_ptr<TZConnection> NewConnectionLike(const TZConnection &source);
