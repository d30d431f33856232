/*
 * Keeps the console's settings in an INI file, with an Admin section for the refresh and list
 * options and a Position section for the window. Loading starts from the struct's defaults and
 * passes each field's current value as the fallback, so a missing key or a missing file leaves
 * that default in place. Saving writes every key and returns false if any single write failed.
 * FitToDesktop is a separate step that pulls a stored placement back onto the screen.
 */
#include "app/omxcAdminSettings.h"
#include "settings/IniFile.h"

#include <algorithm>

namespace {
const QString kAdmin = QStringLiteral("Admin");
const QString kPosition = QStringLiteral("Position");

// The clamp applies to the default as well as to any stored value, so 500 becomes 1000 and 5000000
// becomes 1000000.
int readInterval(const TIniFile &ini, const QString &key, int def)
{
    return std::clamp(ini.ReadInteger(kAdmin, key, def), kMinRefreshInterval, kMaxRefreshInterval);
}
} // namespace

// AdminEmail needs its value here because LoadAdminSettings uses it as the fallback when the key
// is missing.
TAdminSettings::TAdminSettings() : AdminEmail(DefaultAdminEmail()) {}

QString DefaultAdminEmail()
{
    return QStringLiteral("podrska@marivel.example");
}

QString AdminSettingsPath(const QString &dataDir)
{
    return dataDir + QStringLiteral("/veskadmin.ini");
}

TAdminSettings LoadAdminSettings(const QString &path)
{
    const TIniFile ini(path);
    TAdminSettings s;
    s.RefreshInterval = readInterval(ini, QStringLiteral("RefreshInterval"), s.RefreshInterval);
    s.RefreshCallInterval = readInterval(ini, QStringLiteral("RefreshCallInterval"), s.RefreshCallInterval);
    s.RefreshUserInterval = readInterval(ini, QStringLiteral("RefreshUserInterval"), s.RefreshUserInterval);
    s.Refresh = ini.ReadBool(kAdmin, QStringLiteral("Refresh"), s.Refresh);
    s.AdminEmail = ini.ReadString(kAdmin, QStringLiteral("AdminEmail"), s.AdminEmail);
    s.VehicleQueueRefresh = ini.ReadBool(kAdmin, QStringLiteral("VehicleQueueRefresh"), s.VehicleQueueRefresh);
    s.VehicleStatusRefresh = ini.ReadBool(kAdmin, QStringLiteral("VehicleStatusRefresh"), s.VehicleStatusRefresh);
    s.Left = ini.ReadInteger(kPosition, QStringLiteral("Left"), s.Left);
    s.Top = ini.ReadInteger(kPosition, QStringLiteral("Top"), s.Top);
    s.Width = ini.ReadInteger(kPosition, QStringLiteral("Width"), s.Width);
    s.Height = ini.ReadInteger(kPosition, QStringLiteral("Height"), s.Height);
    s.State = ini.ReadInteger(kPosition, QStringLiteral("State"), s.State);
    return s;
}

bool SaveAdminSettings(const QString &path, const TAdminSettings &s)
{
    TIniFile ini(path);
    // Each write is folded in with &=, so the remaining keys are still written after one write
    // fails.
    bool ok = ini.WriteInteger(kAdmin, QStringLiteral("RefreshInterval"), s.RefreshInterval);
    ok &= ini.WriteInteger(kAdmin, QStringLiteral("RefreshCallInterval"), s.RefreshCallInterval);
    ok &= ini.WriteInteger(kAdmin, QStringLiteral("RefreshUserInterval"), s.RefreshUserInterval);
    ok &= ini.WriteBool(kAdmin, QStringLiteral("Refresh"), s.Refresh);
    ok &= ini.WriteString(kAdmin, QStringLiteral("AdminEmail"), s.AdminEmail);
    ok &= ini.WriteBool(kAdmin, QStringLiteral("VehicleQueueRefresh"), s.VehicleQueueRefresh);
    ok &= ini.WriteBool(kAdmin, QStringLiteral("VehicleStatusRefresh"), s.VehicleStatusRefresh);
    ok &= ini.WriteInteger(kPosition, QStringLiteral("Width"), s.Width);
    ok &= ini.WriteInteger(kPosition, QStringLiteral("Height"), s.Height);
    ok &= ini.WriteInteger(kPosition, QStringLiteral("Left"), s.Left);
    ok &= ini.WriteInteger(kPosition, QStringLiteral("Top"), s.Top);
    ok &= ini.WriteInteger(kPosition, QStringLiteral("State"), s.State);
    return ok;
}

// Left and Top are reset first, then the size is trimmed. On a desktop 1280 wide, Left 1000 with
// Width 800 gives Width 280, while Left 1500 becomes 0 and keeps Width 800.
void FitToDesktop(TAdminSettings &s, const QSize &desktop)
{
    if (s.Left > desktop.width())
        s.Left = 0;
    if (s.Left + s.Width > desktop.width())
        s.Width = desktop.width() - s.Left;
    if (s.Top > desktop.height())
        s.Top = 0;
    if (s.Top + s.Height > desktop.height())
        s.Height = desktop.height() - s.Top;
}
