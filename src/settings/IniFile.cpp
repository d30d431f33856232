/*
 * Keeps an INI file as its list of text lines, so a write changes only the affected line and keeps
 * comments, order, encoding, BOM and line endings. load decodes the bytes, with m_utf8 recording
 * whether they were UTF-8 rather than Windows-1250, and splits them into lines. Every lookup
 * rescans those lines through findKey, matching section and key names without regard to case. Each
 * write edits m_lines and then saves the whole file through QSaveFile; an instance built with
 * FromBytes has no file name, so its writes stay in memory.
 */
#include "settings/IniFile.h"
#include "settings/Win1250.h"
#include <QFile>
#include <QSaveFile>
#include <climits>

namespace {

bool sectionName(const QString &trimmedLine, QString &name)
{
    if (!trimmedLine.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = trimmedLine.indexOf(QLatin1Char(']'));
    // A header without a closing ']' still counts, so "[DB" reads as section DB.
    name = trimmedLine.mid(1, close < 0 ? -1 : close - 1).trimmed();
    return true;
}

bool keyValue(const QString &trimmedLine, QString &key, QString &value)
{
    if (trimmedLine.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype eq = trimmedLine.indexOf(QLatin1Char('='));
    // Refuses lines with no '=' and lines that begin with '='.
    if (eq <= 0)
        return false;
    key = trimmedLine.left(eq).trimmed();
    value = trimmedLine.mid(eq + 1).trimmed();
    // Matching quotes around the value are removed: "\"a b\"" reads as a b, while a quote on one
    // side only stays.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return !key.isEmpty();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString oneLine(QString text)
{
    // Line breaks inside a value or name become spaces, so a write can never split into extra
    // lines.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName)
{
    QFile f(fileName);
    // A missing or unreadable file leaves no lines; a later write then creates the file.
    if (f.open(QIODevice::ReadOnly))
        load(f.readAll());
}

TIniFile TIniFile::FromBytes(const QByteArray &text)
{
    TIniFile ini;
    ini.load(text);
    return ini;
}

void TIniFile::load(const QByteArray &bytes)
{
    m_bom = bytes.startsWith("\xEF\xBB\xBF");
    const QString text = DecodeLocalText(bytes, &m_utf8);
    // Text with only LF line endings is written back with LF; any CRLF keeps m_eol at its initial
    // value.
    if (!text.contains(QLatin1String("\r\n")) && text.contains(QLatin1Char('\n')))
        m_eol = QStringLiteral("\n");
    m_lines = text.split(QLatin1Char('\n'));
    for (QString &line : m_lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The newline at the end of the file leaves an empty last element, which is dropped so that
    // saving does not add a blank line.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

int TIniFile::findKey(const QString &section, const QString &key, int *sectionLine) const
{
    if (sectionLine)
        *sectionLine = -1;
    bool inSection = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString line = m_lines.at(i).trimmed();
        QString name, value;
        if (sectionName(line, name)) {
            // A section name may appear more than once; each header switches matching on or off,
            // so keys in any block of that name are found, and the first match wins.
            inSection = sameName(name, section);
            if (inSection && sectionLine && *sectionLine < 0)
                *sectionLine = i;
        } else if (inSection && keyValue(line, name, value) && sameName(name, key)) {
            return i;
        }
    }
    return -1;
}

bool TIniFile::SectionExists(const QString &section) const
{
    int header = -1;
    // An empty key never matches, so this only locates the section's first header.
    findKey(section, QString(), &header);
    return header >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const int i = findKey(section, key);
    if (i < 0)
        return def;
    QString name, value;
    // Parses the line again to get its value with the quotes removed.
    keyValue(m_lines.at(i).trimmed(), name, value);
    return value;
}

bool TIniFile::ParseInteger(const QString &text, int &value)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return false;
    qint64 v = 0;
    for (QChar c : s) {
        // Only ASCII digits count, and letters a to f are accepted only in hex.
        const int digit = c.isDigit() && c.unicode() < 0x80 ? c.unicode() - '0'
                        : base == 16 && c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')
                            ? c.toLower().unicode() - 'a' + 10
                            : -1;
        if (digit < 0)
            return false;
        v = v * base + digit;
        // Stopping above 2^32 keeps the qint64 from ever overflowing; the exact int range is
        // checked after the sign is applied.
        if (v > qint64(1) << 32)
            return false;
    }
    if (negative)
        v = -v;
    // Example: "-$80000000" gives 2147483648, negated to INT_MIN and accepted; "2147483648" is
    // refused.
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    return true;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    int value = def;
    // An empty or unparsable value keeps def.
    return ParseInteger(ReadString(section, key, QString()), value) ? value : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    const QString text = ReadString(section, key, QString());
    if (sameName(text, QStringLiteral("true")))
        return true;
    if (sameName(text, QStringLiteral("false")))
        return false;
    int value = 0;
    // Any nonzero number reads as true; other words such as "yes" give def.
    return ParseInteger(text, value) ? value != 0 : def;
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    int header = -1;
    const int at = findKey(section, key, &header);
    if (at >= 0) {
        QString name, old;
        keyValue(m_lines.at(at).trimmed(), name, old);
        // Keeps the key's spelling as found in the file, but drops the line's indentation and any
        // quotes around the old value.
        m_lines[at] = name + QLatin1Char('=') + oneLine(value);
    } else {
        const QString line = oneLine(key.trimmed()) + QLatin1Char('=') + oneLine(value);
        if (header >= 0) {
            // After the section's last entry, before any blank lines that part it
            // from the next section.
            int insertAt = header + 1;
            for (int i = header + 1; i < m_lines.size(); ++i) {
                QString name;
                const QString t = m_lines.at(i).trimmed();
                if (sectionName(t, name))
                    break;
                if (!t.isEmpty())
                    insertAt = i + 1;
            }
            m_lines.insert(insertAt, line);
        } else {
            // A missing section is appended after a single blank separator line.
            if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
                m_lines.append(QString());
            m_lines.append(QLatin1Char('[') + oneLine(section.trimmed()) + QLatin1Char(']'));
            m_lines.append(line);
        }
    }
    // Every write saves the whole file at once; the result is save()'s.
    return save();
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    // Written as 1 or 0, which ReadBool reads back through ParseInteger.
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray TIniFile::ToBytes() const
{
    QString text;
    for (const QString &line : m_lines)
        text += line + m_eol;
    QByteArray bytes = m_utf8 ? text.toUtf8() : ToWin1250(text);
    // A BOM is written back only for a UTF-8 file that had one.
    if (m_bom && m_utf8)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

bool TIniFile::save() const
{
    if (m_fileName.isEmpty())
        return true;
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(ToBytes());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file intact and makes commit return false.
    return f.commit();
}
