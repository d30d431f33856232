#pragma once
// Windows-style INI files: "[Section]" lines, "key=value" lines, ';' comment lines.
// Section and key names compare without regard to case; names and values are trimmed,
// and a value wrapped in a pair of matching quotes loses them. When a key is repeated
// the first one counts. Text is UTF-8, or Windows-1250 when the file is not valid
// UTF-8; a file is written back in the encoding it was read in.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TIniFile {
public:
    TIniFile() = default;
    // Reads the file now (a missing or unreadable file reads as empty); every Write*
    // saves the file at once.
    explicit TIniFile(const QString &fileName);
    // Memory only: Write* change the text and nothing is saved.
    static TIniFile FromBytes(const QByteArray &text);

    QString FileName() const { return m_fileName; }
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal written as $1F or 0x1F; def when missing or not a 32-bit number.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // A number (0 is false, anything else true) or true/false; def otherwise.
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    // False when the file could not be saved. Line breaks in values become blanks.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);   // 1 / 0

    QByteArray ToBytes() const;

    static bool ParseInteger(const QString &text, int &value);

private:
    void load(const QByteArray &bytes);
    bool save() const;
    // Line index of the key in the first section that holds it, or -1; with
    // sectionLine, the header line of the first section of that name (or -1).
    int findKey(const QString &section, const QString &key, int *sectionLine = nullptr) const;

    QStringList m_lines;
    QString m_fileName;
    QString m_eol = QStringLiteral("\r\n");
    bool m_utf8 = true;
    bool m_bom = false;
};
