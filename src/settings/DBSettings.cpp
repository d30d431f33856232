/*
 * Loads the database connection settings from an INI file that is stored either as plain text or
 * in an encrypted container, parses its DB section into TDBSettings and copies the result onto a
 * TZConnection. The lenient reader turns any failure into the defaults, while the strict reader
 * returns a message for a missing, unreadable or undecipherable file. The same INI helper also
 * reads and writes the last user ID in veskuser.ini inside the data folder.
 */
#include "settings/DBSettings.h"
#include "db/omxcDirQuery.h"
#include "settings/IniFile.h"
#include "settings/ZCrypt.h"
#include <QFile>
#include <QFileInfo>

namespace {

const QString DBSection = QStringLiteral("DB");

QString limited(const QString &text)
{
    if (text.size() <= DBSettingsTextLimit)
        return text;
    int n = DBSettingsTextLimit;
    // The limit counts UTF-16 units; if the cut would split a surrogate pair, its high half goes
    // too, so the result can be 254 units long.
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// Plain INI text of the settings file: the file itself, or the deciphered container;
// empty when there is none.
QByteArray settingsText(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file yields empty text, which ParseDBSettings turns into all
    // defaults.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    if (!IsCryptedBytes(data))
        return data;
    QByteArray plain;
    // The result of DecryptBytes is not checked here; plain holds whatever it produced.
    DecryptBytes(data, ContainerPassword(), plain);
    return plain;
}

QString userIniPath(const QString &dataDir)
{
    return dataDir + QStringLiteral("/veskuser.ini");
}

} // namespace

void ParseDBSettings(const QByteArray &iniText, TDBSettings &settings)
{
    const TIniFile ini = TIniFile::FromBytes(iniText);
    const TDBSettings defaults;
    settings.Host = limited(ini.ReadString(DBSection, QStringLiteral("Host"), defaults.Host));
    settings.Database = limited(ini.ReadString(DBSection, QStringLiteral("Database"), defaults.Database));
    settings.User = limited(ini.ReadString(DBSection, QStringLiteral("User"), defaults.User));
    settings.Port = limited(ini.ReadString(DBSection, QStringLiteral("Port"), defaults.Port));
    settings.Password = limited(ini.ReadString(DBSection, QStringLiteral("Password"), defaults.Password));
    settings.Compressed = ini.ReadBool(DBSection, QStringLiteral("Compressed"), defaults.Compressed);
    // The whole range [d * 1000000, d * 1000000 + 1000000) must fit in 32 bits; an
    // index that cannot is refused like one that is not a number.
    const int index = ini.ReadInteger(DBSection, QStringLiteral("DBIndex"), 1);
    // Example: DBIndex 2146 gives 2,146,000,000, whose range ends at 2,146,999,999, below INT_MAX
    // (2,147,483,647); 2147 would reach 2,148,000,000 and is refused, as is any negative index.
    settings.IDBase = index >= 0 && index <= 2146 ? index * 1000000 : defaults.IDBase;
    settings.IsOnlyCurrent = ini.ReadBool(DBSection, QStringLiteral("IsOnlyCurrent"), defaults.IsOnlyCurrent);
}

void ReadDBSettings(const QString &path, const QString &folder, TDBSettings &settings)
{
    Q_UNUSED(folder)
    ParseDBSettings(settingsText(path), settings);
}

int DBSettingsPort(const QString &port)
{
    int value = 0;
    // Example: "5432" gives 5432; "0", "70000" and "abc" give 3306. Hex such as "$CEA" is
    // accepted, because ParseInteger reads it.
    if (TIniFile::ParseInteger(port, value) && value >= 1 && value <= 65535)
        return value;
    return 3306;
}

void ApplyDBSettings(const TDBSettings &settings, TZConnection &connection)
{
    connection.HostName = settings.Host;
    connection.Database = settings.Database;
    connection.User = settings.User;
    connection.Password = settings.Password;
    connection.Port = DBSettingsPort(settings.Port);
    // Cleared first, so a compress flag left from an earlier call does not linger.
    connection.Properties.clear();
    if (settings.Compressed)
        connection.Properties.append(QStringLiteral("compress=1"));
    connection.Protocol = QStringLiteral("mysql-4.1");
}

int ReadLastUserID(const QString &dataDir)
{
    // A missing file, a missing key or a non-number all give 0.
    return TIniFile(userIniPath(dataDir)).ReadInteger(DBSection, QStringLiteral("LastUserID"), 0);
}

bool WriteLastUserID(const QString &dataDir, int userID)
{
    TIniFile ini(userIniPath(dataDir));
    // WriteInteger rewrites the whole file through save(), so a failure leaves the old file and
    // returns false.
    return ini.WriteInteger(DBSection, QStringLiteral("LastUserID"), userID);
}

QString ReadDBSettingsStrict(const QString &path, TDBSettings &settings)
{
    QFile f(path);
    // Checked separately so that a missing file and an unreadable one give different messages.
    if (!QFileInfo::exists(path))
        return QStringLiteral("%1: no such file").arg(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: cannot read: %2").arg(path, f.errorString());
    QByteArray text = f.readAll();
    // readAll can stop early on a read error; this turns a partial read into an error instead of
    // half-parsed settings.
    if (f.error() != QFileDevice::NoError)
        return QStringLiteral("%1: cannot read: %2").arg(path, f.errorString());
    if (IsCryptedBytes(text)) {
        QByteArray plain;
        const QString outcome = DecryptBytes(text, ContainerPassword(), plain);
        // Any outcome other than ZCryptText::Decrypted is passed on in the message.
        if (outcome != QLatin1String(ZCryptText::Decrypted))
            return QStringLiteral("%1: cannot decipher: %2").arg(path, outcome);
        text = plain;
    }
    ParseDBSettings(text, settings);
    // An empty string means success; keys missing from the file still keep their defaults.
    return {};
}
