#pragma once
// The program's version record. Our stand-in for a file's version resource: the running
// program's own file carries the version compiled into it; any other file carries none.
#include <QString>

class TFixedVersionInfo {
public:
    TFixedVersionInfo() = default;
    explicit TFixedVersionInfo(const QString &fileName);

    bool IsApplication = false;
    bool IsLibrary = false;
    bool IsDebug = false;
    bool IsPreRelease = false;
    bool IsSpecialBuild = false;
    bool IsPrivateBuild = false;
    quint16 Major = 0;
    quint16 Minor = 0;
    quint16 Release = 0;
    quint16 Build = 0;

    // The record compiled into this program.
    static TFixedVersionInfo Compiled();
};

// "4.5.0.12", or in the build form "4.5 (Build 0.12)".
QString VersionText(const TFixedVersionInfo &info, bool buildForm = false);
QString VersionText(const QString &fileName, bool buildForm = false);
// VersionText followed by the set flags, e.g. "4.5.2.2 (Pre-Release Debug build)".
QString VersionInfoText(const TFixedVersionInfo &info, bool buildForm = false);
QString VersionInfoText(const QString &fileName, bool buildForm = false);

// Full name of the running program's file.
QString ProgramFileName();
