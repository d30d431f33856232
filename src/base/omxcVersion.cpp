/*
 * Supplies version numbers and their text. A TFixedVersionInfo is filled with the values compiled
 * into this program only when the file asked about is the running program itself. VersionText and
 * VersionInfoText format those numbers, and the build form groups release and build in
 * parentheses.
 */
#include "base/omxcVersion.h"
#include "m4version.h"

#include <QCoreApplication>
#include <QFileInfo>

TFixedVersionInfo::TFixedVersionInfo(const QString &fileName)
{
    const QString own = QFileInfo(ProgramFileName()).canonicalFilePath();
    // An empty canonical path means the program file is unknown, as before a QCoreApplication
    // exists. Without this check, two missing files would compare equal.
    if (!own.isEmpty() && QFileInfo(fileName).canonicalFilePath() == own)
        *this = Compiled();
}

TFixedVersionInfo TFixedVersionInfo::Compiled()
{
    TFixedVersionInfo v;
    v.IsApplication = true;
#ifndef NDEBUG
    v.IsDebug = true;
#endif
#if defined(M4_VERSION_PRERELEASE) && M4_VERSION_PRERELEASE
    v.IsPreRelease = true;
#endif
#if defined(M4_VERSION_SPECIAL) && M4_VERSION_SPECIAL
    v.IsSpecialBuild = true;
#endif
#if defined(M4_VERSION_PRIVATE) && M4_VERSION_PRIVATE
    v.IsPrivateBuild = true;
#endif
    v.Major = quint16(M4_VERSION_MAJOR + 0);
    v.Minor = quint16(M4_VERSION_MINOR + 0);
    v.Release = quint16(M4_VERSION_PATCH + 0);
    v.Build = quint16(M4_VERSION_BUILD + 0);
    return v;
}

QString VersionText(const TFixedVersionInfo &info, bool buildForm)
{
    if (buildForm)
        return QStringLiteral("%1.%2 (Build %3.%4)").arg(info.Major).arg(info.Minor).arg(info.Release).arg(info.Build);
    return QStringLiteral("%1.%2.%3.%4").arg(info.Major).arg(info.Minor).arg(info.Release).arg(info.Build);
}

QString VersionText(const QString &fileName, bool buildForm)
{
    return VersionText(TFixedVersionInfo(fileName), buildForm);
}

QString VersionInfoText(const TFixedVersionInfo &info, bool buildForm)
{
    QString text = VersionText(info, buildForm);
    QString words;
    if (info.IsPreRelease)
        words += QLatin1String(" Pre-Release");
    if (info.IsDebug)
        words += QLatin1String(" Debug");
    if (info.IsSpecialBuild)
        words += QLatin1String(" Special");
    if (info.IsPrivateBuild)
        words += QLatin1String(" Private");
    if (!words.isEmpty())
        text += QLatin1String(" (") + words.trimmed() + (buildForm ? QLatin1String(")") : QLatin1String(" build)"));
    return text;
}

QString VersionInfoText(const QString &fileName, bool buildForm)
{
    return VersionInfoText(TFixedVersionInfo(fileName), buildForm);
}

QString ProgramFileName()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}
