#pragma once
// Connection settings of the installation ("veskdb.ini", plain or in a ZC1
// container) and the last user who logged in on this machine ("veskuser.ini").
#include <QString>

class TZConnection;

struct TDBSettings {
    QString Host = QStringLiteral("localhost");
    QString Database;
    QString User;
    QString Password;
    QString Port = QStringLiteral("3306");
    bool Compressed = false;
    qint32 IDBase = 1000000;          // "DBIndex" x 1000000: start of this site's ID range
    bool IsOnlyCurrent = false;
};

inline constexpr int DBSettingsTextLimit = 255;

// Fills settings from the INI file at path (section "DB"); keys that are missing or
// unreadable keep their defaults, and so does everything when the file is missing or
// is a container that cannot be opened with ContainerPassword(). A container is
// deciphered in memory: its plain text is never written anywhere. folder is where
// the settings live (kept for callers; nothing is written there).
void ReadDBSettings(const QString &path, const QString &folder, TDBSettings &settings);

// For the command-line tools: like ReadDBSettings, but a missing, unreadable or
// undecipherable file is an error. Empty on success, otherwise what is wrong.
QString ReadDBSettingsStrict(const QString &path, TDBSettings &settings);

// The same from INI text already in memory.
void ParseDBSettings(const QByteArray &iniText, TDBSettings &settings);

// Port text as a number, 3306 when it is not a port number (1..65535).
int DBSettingsPort(const QString &port);

// Host, database, user, password and port; Properties become "compress=1" when
// Compressed and are empty otherwise; protocol "mysql-4.1".
void ApplyDBSettings(const TDBSettings &settings, TZConnection &connection);

// "veskuser.ini" in dataDir, section "DB", key "LastUserID" (0 when missing).
int ReadLastUserID(const QString &dataDir);
// False when the file could not be written.
bool WriteLastUserID(const QString &dataDir, int userID);
