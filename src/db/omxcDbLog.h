#pragma once
// Logging category of the database layer, "m4.db": failed statements and connection
// events with the server's error number and text. Statement texts are never logged.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDb)
