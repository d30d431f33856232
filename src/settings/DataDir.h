#pragma once
// The data folder of the installation on this machine: settings, logs, reports.
#include <QString>

// MARIVEL4_DATA_DIR when set, otherwise "Marivel4" under the user's data location.
QString DataDirPath();
// Creates dir with every missing parent; an empty dir is first set to DataDirPath().
// False when the folder does not exist afterwards.
bool EnsureDataDir(QString &dir);
