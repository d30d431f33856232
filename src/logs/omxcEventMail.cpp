/*
 * Writes the vehicle events report as an unsent MIME e-mail whose single part is HTML in
 * Windows-1250, encoded quoted-printable with CR LF line ends and lines of at most 76 characters.
 * TEventMailWriter collects text in m_buffer and counts the current line's characters in m_column,
 * so every piece can place a soft line break ("=" CR LF) before it would overflow. Markup
 * constants go out as they stand, already in quoted-printable form, while values pass through
 * AppendMailValue for HTML escaping, code-page mapping and encoding. The writer must be called as
 * begin(), row() for each event, then finish(), and each of these ends by flushing the buffer to
 * the device. WriteEventMailFile drives the writer over a QSaveFile, so the target file changes
 * only on a successful commit.
 */
#include "logs/omxcEventMail.h"
#include "logs/omxcCarEvents.h"
#include "settings/Win1250.h"

#include <QDesktopServices>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTime>
#include <QUrl>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Separates the message's parts; never met in quoted-printable text (no "=_").
#define MAIL_BOUNDARY "----=_NextPart_000_0060_01C633A7.4C9891A0"

// What follows the "To:" line: the headers, the HTML part's headers and the top of the page.
const char kHeaderBlock[] =
    "Subject: Marivel vehicle events report\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative;\r\n"
    "\tboundary=\"" MAIL_BOUNDARY "\"\r\n"
    "X-Priority: 3\r\n"
    "X-MSMail-Priority: Normal\r\n"
    "X-Unsent: 1\r\n"
    "\r\n"
    "This is a multi-part message in MIME format.\r\n"
    "\r\n"
    "--" MAIL_BOUNDARY "\r\n"
    "Content-Type: text/html;\r\n"
    "\tcharset=\"windows-1250\"\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
    "<HTML>\r\n"
    " <HEAD>\r\n"
    " </HEAD>\r\n"
    "<BODY>\r\n";
// Appended raw by finish() right after an endLine(), so it starts a fresh line as the multipart
// syntax needs.
const char kClosingDelimiter[] = "--" MAIL_BOUNDARY "--\r\n";

// These strings bypass encoding, so "=" appears as its quoted-printable form "=3D" and decodes
// back to a plain "=".
const char kHeadRow[] = "<TR BGCOLOR=3D#1C2B8D>";
const char kSmall[] = "<TD><FONT FACE=3DArial SIZE=3D1>";
const char kFontEnd[] = "</FONT>";
// Eight titles, matching the COLSPAN=3D8 of the vehicle heading and the eight cells of each event
// row.
const char *const kTitles[] = {"Type", "Start", "Duration", "Downloaded", "Uploaded", "Result", "Description",
                               "User"};

// The quoted-printable line limit; because a soft break adds one "=", content stops at column 75.
constexpr int kMaxLine = 76;

// Quoted-printable bytes written into room reserved for the worst case.
struct TQPOut {
    // Write position inside a buffer the caller has already sized for the worst case; no bounds
    // are checked here.
    char *p;
    // Characters already on the current output line, carried in from and handed back to the
    // caller.
    int column;

    // A token is never split, so an "=XX" escape stays whole. Example: at column 73 a 3-byte token
    // gives 76 > 75, so "=" CR LF is written first and the token leaves the column at 3.
    void token(const char *t, int n)
    {
        // Room for the token and a closing "=".
        if (column + n > kMaxLine - 1) {
            *p++ = '=';
            *p++ = '\r';
            *p++ = '\n';
            column = 0;
        }
        std::memcpy(p, t, size_t(n));
        p += n;
        column += n;
    }
    // Upper-case hex digits, the only form quoted-printable allows.
    void encoded(uchar b)
    {
        static const char hex[] = "0123456789ABCDEF";
        const char t[3] = {'=', hex[b >> 4], hex[b & 0x0F]};
        token(t, 3);
    }
    void byte(uchar b)
    {
        // Printable ASCII other than "=" passes literally, including the blank; a blank at a
        // line's end is handled by endLine().
        if (b >= 0x20 && b < 0x7F && b != '=') {
            const char c = char(b);
            token(&c, 1);
        } else {
            // Control bytes, DEL, "=" and every byte from 0x80 up become three-character escapes.
            encoded(b);
        }
    }
    void ascii(const char *text)
    {
        for (; *text; ++text)
            byte(uchar(*text));
    }
};

// The "To:" line (none without an address), folded before blanks to keep lines within
// the limit where the address allows.
QByteArray toHeader(const QString &address)
{
    // A blank or empty address yields no header at all.
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return QByteArray();
    QByteArray out = "To:";
    int column = 3;
    bool wordOnLine = false;
    // Splitting on single blanks gives empty words for runs of blanks; these are written back
    // unchanged, so the spacing survives.
    for (const QByteArray &word : ToWin1250(trimmed).split(' ')) {
        // Folds only between two real words and never right after a blank. The CR LF goes before
        // the separating blank, so the continuation line starts with whitespace as header folding
        // requires. A single word longer than the limit still stays on one line.
        if (wordOnLine && !word.isEmpty() && out.back() != ' ' && column + 1 + word.size() > kMaxLine) {
            out += "\r\n";
            column = 0;
        }
        out += ' ' + word;
        column += 1 + int(word.size());
        wordOnLine = true;
    }
    return out + "\r\n";
}

// The Windows-1250 byte of a character above ASCII; 0 when the code page lacks it.
uchar win1250Byte(char16_t c)
{
    // Built once by decoding each byte 0x80..0xFF; the reverse table maps characters back to their
    // bytes.
    static const QHash<char16_t, uchar> bytes = [] {
        QHash<char16_t, uchar> h;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QString s = FromWin1250(QByteArray(1, char(b)));
            // Bytes the code page leaves undefined come back as control characters.
            if (s.size() == 1 && (s.at(0).unicode() < 0x80 || s.at(0).unicode() > 0x9F))
                h.insert(s.at(0).unicode(), uchar(b));
        }
        // Only bytes from 0x80 upward are inserted, so 0 can never be a real entry and serves as
        // "absent".
        return h;
    }();
    return bytes.value(c, 0);
}

// Splits the day fraction into hours, minutes and seconds; for example 0.5 days gives 12:00:00.
QString timeText(double days, const QString &format, const QLocale &locale)
{
    int h, m, s;
    TDateTime(days).decodeTime(h, m, s);
    // The usual 24-hour forms directly, any other through the locale.
    if (format == QLatin1String("HH:mm:ss") || format == QLatin1String("H:mm:ss")) {
        char text[16];
        // "HH:mm:ss" has 8 characters and zero-pads the hour; "H:mm:ss" has 7 and does not.
        std::snprintf(text, sizeof text, format.size() == 8 ? "%02d:%02d:%02d" : "%d:%02d:%02d", h, m, s);
        return QString::fromLatin1(text);
    }
    return locale.toString(QTime(h, m, s), format);
}

QString durationText(const std::optional<double> &days, const QString &format, const QLocale &locale)
{
    // No end was recorded, so the cell stays empty.
    if (!days)
        return QString();
    if (!TDateTime(*days).isValid() || *days < 0)
        return InvalidValueText;
    return timeText(*days, format, locale);
}

// "%8.3f Kb" with the locale's decimal point; "?" for a negative or invalid (NaN) size.
QString kilobytesText(double kb, QChar point)
{
    // The negated comparison catches NaN along with negative numbers; the finiteness test catches
    // infinity.
    if (!(kb >= 0) || !std::isfinite(kb))
        return InvalidValueText;
    // Room for the fixed notation of the largest double, which has over 300 integer digits, plus
    // three decimals.
    char digits[400];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, kb, std::chars_format::fixed, 3);
    // A failed conversion yields an empty number rather than stray bytes.
    QString s = QString::fromLatin1(digits, ec == std::errc() ? end - digits : 0);
    if (point != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), point);
    // Pads on the left but never cuts a longer number; 1.5 becomes "   1.500 Kb".
    return s.rightJustified(8, QLatin1Char(' ')) + QStringLiteral(" Kb");
}

} // namespace

// Turns a loaded row into the report's values, computing duration, kilobytes, result text and user
// text through the row's own methods.
TEventMailRow EventMailRow(const TCarEventRow &row)
{
    TEventMailRow m;
    m.CarID = row.CarID;
    m.CarName = row.CarName;
    m.EventType = row.EventType;
    m.Start = row.Start;
    m.DurationDays = row.durationDays();
    m.DownloadedKB = row.downloadedKB();
    m.UploadedKB = row.uploadedKB();
    m.Result = row.Result;
    m.ResultText = row.resultText();
    m.Description = row.Description;
    m.User = row.userText();
    return m;
}

QString MailAddressError(const QString &address)
{
    QString shown;
    bool refused = false;
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        // Refuses every Cc control character and the Unicode line and paragraph separators, any of
        // which would break the header line.
        if (c.category() != QChar::Other_Control && u != 0x2028 && u != 0x2029) {
            shown += c;
            continue;
        }
        refused = true;
        switch (u) {
        case '\r': shown += QLatin1String("\\r"); break;
        case '\n': shown += QLatin1String("\\n"); break;
        case '\t': shown += QLatin1String("\\t"); break;
        default: shown += QLatin1String("\\u") + QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        }
    }
    if (!refused)
        return QString();
    return QStringLiteral("the report's address \"") + shown
           + QStringLiteral("\" holds a line break or another control character");
}

void AppendMailValue(QByteArray &out, const QString &text, int &column)
{
    // At most 8 bytes a UTF-16 unit ("&#65533;"), and a soft line break each 25 tokens.
    const qsizetype old = out.size();
    // The reserved room is cut back to the bytes actually written at the end.
    out.resize(old + text.size() * 9 + 8);
    // Encoding continues from the caller's column, so soft breaks line up with whatever is already
    // on the line.
    TQPOut o{out.data() + old, column};
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text.at(i).unicode();
        // A valid surrogate pair becomes one code point; a lone surrogate is replaced by U+FFFD
        // and then goes out as a character reference.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        // The four HTML-special characters become entities before any code-page mapping.
        switch (cp) {
        case '&': o.ascii("&amp;"); continue;
        case '<': o.ascii("&lt;"); continue;
        case '>': o.ascii("&gt;"); continue;
        case '"': o.ascii("&quot;"); continue;
        default: break;
        }
        // ASCII goes through byte(), so control characters such as tab or line feed are encoded,
        // not copied.
        if (cp < 0x80) {
            o.byte(uchar(cp));
            continue;
        }
        // Code points above U+FFFF skip the table lookup and always become references.
        if (const uchar b = cp <= 0xFFFF ? win1250Byte(char16_t(cp)) : 0) {
            o.byte(b);
            continue;
        }
        // Characters the code page lacks become decimal references; code point 0x1F600 gives
        // "&#128512;".
        char ref[16];
        std::snprintf(ref, sizeof ref, "&#%u;", unsigned(cp));
        o.ascii(ref);
    }
    // Drops the unused part of the reservation.
    out.truncate(o.p - out.constData());
    column = o.column;
}

QByteArray EncodeMailValue(const QString &text, int &column)
{
    QByteArray out;
    AppendMailValue(out, text, column);
    return out;
}

QString MailLongTimeFormat(const QLocale &locale)
{
    // Removes runs of the "t" time-zone token, with an optional bracket around them and the blanks
    // before them, so "HH:mm:ss t" becomes "HH:mm:ss".
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*[\\(\\[]?t+[\\)\\]]?"));
    format.remove(zone);
    return format.trimmed();
}

QString MailDateTimeText(TDateTime dt, const QLocale &locale)
{
    // An invalid or zero date-time gets NoDateText's replacement text instead of a formatted
    // value.
    if (const auto none = NoDateText(dt))
        return *none;
    return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + timeText(dt.days(), MailLongTimeFormat(locale), locale);
}

// ---------------------------------------------------------------- writer

TEventMailWriter::TEventMailWriter(QIODevice &out, const TEventMailOptions &options)
    : m_out(out), m_options(options), m_timeFormat(MailLongTimeFormat(options.Locale))
{
    // Some locales report a decimal point longer than one character; these fall back to ".".
    const QString point = options.Locale.decimalPoint();
    m_point = point.size() == 1 ? point.at(0) : QLatin1Char('.');
}

void TEventMailWriter::markup(const char *text)
{
    const int length = int(std::strlen(text));
    // Every markup string must fit on one line, because a string longer than 75 characters could
    // not be placed after a break.
    Q_ASSERT(length <= kMaxLine - 1);
    // Markup that does not fit the line starts the next one.
    if (m_column + length > kMaxLine - 1) {
        m_buffer.append("=\r\n", 3);
        m_column = 0;
    }
    m_buffer.append(text, length);
    m_column += length;
}

void TEventMailWriter::value(const QString &text)
{
    // Values may wrap mid-text, and m_column is advanced by the encoder.
    AppendMailValue(m_buffer, text, m_column);
}

QString TEventMailWriter::dateTimeText(TDateTime dt)
{
    if (const auto none = NoDateText(dt))
        return *none;
    // Rows come by vehicle and newest first: the day rarely changes from one to the next.
    const int day = dt.wholeDays();
    // The empty-text check covers the first call, because m_day starts at 0 and day 0 could
    // otherwise match a cache that was never filled.
    if (day != m_day || m_dayText.isEmpty()) {
        m_day = day;
        m_dayText = m_options.Locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ');
    }
    return m_dayText + timeText(dt.days(), m_timeFormat, m_options.Locale);
}

void TEventMailWriter::endLine()
{
    // A blank ending a line would be taken for padding and dropped: encoded, it stays.
    if (m_column > 0 && (m_buffer.endsWith(' ') || m_buffer.endsWith('\t'))) {
        // Re-encodes the blank from the column where it stood; if "=20" does not fit, a soft break
        // comes first. The six-byte room holds "=" CR LF plus the three-byte escape.
        const uchar blank = uchar(m_buffer.back());
        m_buffer.chop(1);
        char room[6];
        TQPOut o{room, m_column - 1};
        o.encoded(blank);
        m_buffer.append(room, o.p - room);
    }
    m_buffer.append("\r\n", 2);
    m_column = 0;
}

void TEventMailWriter::flush()
{
    // After the first short write, later output is dropped, but the buffer is still cleared so
    // memory does not grow.
    if (!m_failed && m_out.write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
}

void TEventMailWriter::begin()
{
    // On a refused address the writer stays failed, so row() and every later flush write nothing.
    if (!MailAddressError(m_options.AdminEmail).isEmpty()) {
        m_failed = true;
        return;
    }
    m_buffer += toHeader(m_options.AdminEmail);
    // The header block ends with CR LF, so encoding starts at column 0.
    m_buffer += kHeaderBlock;
    m_column = 0;
    markup("<DIV ALIGN=3DCENTER><FONT FACE=3DArial SIZE=3D2><STRONG>");
    value(m_options.PeriodText);
    markup("</STRONG></FONT></DIV>");
    endLine();
    markup("<TABLE WIDTH=3D\"100%\" BORDER=3D0 cellSpacing=3D0 cellPadding=3D1>");
    endLine();
    flush();
}

void TEventMailWriter::row(const TEventMailRow &r)
{
    if (m_failed)
        return;
    // A heading and the title row are written whenever the vehicle changes, so rows must arrive
    // grouped by vehicle or a vehicle gets several headings.
    if (m_first || r.CarID != m_carID) {
        m_first = false;
        m_carID = r.CarID;
        markup(kHeadRow);
        endLine();
        markup("<TD COLSPAN=3D8><FONT FACE=3DArial SIZE=3D2 COLOR=3D#FFFFFF><STRONG>");
        value(r.CarName);
        markup("</STRONG></FONT>");
        endLine();
        markup("</TR>");
        endLine();
        markup(kHeadRow);
        endLine();
        for (const char *title : kTitles) {
            markup("<TD><FONT FACE=3DArial SIZE=3D1 COLOR=3D#FFFFFF>");
            markup(title);
            markup(kFontEnd);
            endLine();
        }
        markup("</TR>");
        endLine();
    }
    markup("<TR BGCOLOR=3D#FFFFFF>");
    endLine();
    markup("<TD><FONT FACE=3DArial SIZE=3D1><STRONG>");
    value(r.EventType);
    markup("</STRONG></FONT>");
    endLine();
    const QLocale &locale = m_options.Locale;
    // The second to fifth cells hold start, duration, downloaded and uploaded, in the order of
    // kTitles.
    for (const QString &text : {dateTimeText(r.Start), durationText(r.DurationDays, m_timeFormat, locale),
                                kilobytesText(r.DownloadedKB, m_point), kilobytesText(r.UploadedKB, m_point)}) {
        markup(kSmall);
        value(text);
        markup(kFontEnd);
        endLine();
    }
    // The result cell's colour follows the class of the result code.
    switch (EventResultClass(r.Result)) {
    case erSuccess: markup("<TD BGCOLOR=3D#BFFFBF>"); break;
    case erInterrupted: markup("<TD BGCOLOR=3D#FFFFA6>"); break;
    case erError: markup("<TD BGCOLOR=3D#FFBBBB>"); break;
    }
    endLine();
    markup("<FONT FACE=3DArial SIZE=3D1>");
    value(r.ResultText);
    markup(kFontEnd);
    endLine();
    for (const QString *text : {&r.Description, &r.User}) {
        markup(kSmall);
        value(*text);
        markup(kFontEnd);
        endLine();
    }
    markup("</TR>");
    endLine();
    // Flushing after each row keeps only one row in memory.
    flush();
}

void TEventMailWriter::finish()
{
    markup(kHeadRow);
    endLine();
    markup("<TD COLSPAN=3D8>");
    endLine();
    markup("</TR>");
    endLine();
    markup("</TABLE>");
    endLine();
    markup("<FONT FACE=3DArial SIZE=3D1>");
    // The footer shows the report time, two literal tabs and the notice.
    value(dateTimeText(m_options.Now));
    markup("\t\t");
    value(m_options.Notice);
    endLine();
    markup("</BODY>");
    endLine();
    markup("</HTML>");
    endLine();
    m_buffer += kClosingDelimiter;
    flush();
}

TEventMailResult WriteEventMailFile(const QString &path, const TEventMailOptions &options,
                                    const TEventMailSource &source)
{
    // Checked here as well so the caller gets the explanation; begin() alone would only mark the
    // writer failed.
    if (const QString refused = MailAddressError(options.AdminEmail); !refused.isEmpty())
        return {false, refused};
    // QSaveFile writes to a temporary file and replaces the target only on commit().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, path + QStringLiteral(": ") + file.errorString()};
    TEventMailWriter writer(file, options);
    writer.begin();
    QString error;
    // When the source fails, the write is cancelled and the existing file is left as it was.
    if (!source([&writer](const TEventMailRow &row) { writer.row(row); }, &error)) {
        file.cancelWriting();
        return {false, error};
    }
    writer.finish();
    if (writer.failed() || !file.commit()) {
        // The error text is read before cancelWriting(), which could otherwise replace it.
        const QString why = file.errorString();
        file.cancelWriting();
        return {false, path + QStringLiteral(": ") + why};
    }
    return {};
}

bool OpenWithDesktop(const QString &path)
{
    // The path becomes a file URL handled by the desktop's associated program.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
