#pragma once
// The console's own settings file "veskadmin.ini": refresh intervals, report address,
// vehicle list options and the main window's placement.
#include <QSize>
#include <QString>

// The refresh intervals the Settings dialog offers (1 to 1000 seconds), in ms.
inline constexpr int kMinRefreshInterval = 1000;
inline constexpr int kMaxRefreshInterval = 1000 * 1000;

struct TAdminSettings {
    int RefreshInterval = 5000;        // ms, vehicle list
    int RefreshCallInterval = 2000;    // ms, connection status
    int RefreshUserInterval = 5000;    // ms, logged users
    bool Refresh = false;              // the vehicle list timer runs
    QString AdminEmail;                // DefaultAdminEmail() unless the file says otherwise
    bool VehicleQueueRefresh = true;
    bool VehicleStatusRefresh = true;
    int Left = 0;
    int Top = 0;
    int Width = 800;
    int Height = 600;
    int State = 2;                     // 0 normal, 1 minimised, 2 maximised

    TAdminSettings();
};

QString DefaultAdminEmail();
QString AdminSettingsPath(const QString &dataDir);

// Missing keys, or a missing file, give the defaults; the refresh intervals are held
// to kMinRefreshInterval..kMaxRefreshInterval.
TAdminSettings LoadAdminSettings(const QString &path);
// False when the file could not be written.
bool SaveAdminSettings(const QString &path, const TAdminSettings &settings);

// Pulls the saved placement back onto a desktop of the given size.
void FitToDesktop(TAdminSettings &settings, const QSize &desktop);
