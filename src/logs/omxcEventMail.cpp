#include "logs/omxcEventMail.h"
#include "logs/omxcCarEvents.h"
#include "settings/Win1250.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTime>
#include <QUrl>
#include <cmath>
#include <cstring>

namespace {

// Lines 2 of the message: the headers, the HTML part's headers and the top of the page.
const char kHeaderBlock[] =
    "Subject: Marivel vehicle events report\r\n"
    "MIME-Version: 1.0 \r\n"
    "Content-Type: multipart/alternative; \r\n"
    "\tboundary=\"----=_NextPart_000_0060_01C633A7.4C9891A0\" \r\n"
    "X-Priority: 3 \r\n"
    "X-MSMail-Priority: Normal \r\n"
    "X-Unsent: 1 \r\n"
    " \r\n"
    "This is a multi-part message in MIME format. \r\n"
    " \r\n"
    "------=_NextPart_000_0060_01C633A7.4C9891A0 \r\n"
    "Content-Type: text/html; \r\n"
    "\tcharset=\"windows-1250\" \r\n"
    "Content-Transfer-Encoding: quoted-printable \r\n"
    " \r\n"
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"> \r\n"
    "<HTML> \r\n"
    " <HEAD> \r\n"
    " </HEAD> \r\n"
    "<BODY> \r\n";

const char kHeadRow[] = "<TR BGCOLOR=3D#1C2B8D>";
const char kSmall[] = "<TD><FONT FACE=3DArial SIZE=3D1>";
const char kFontEnd[] = "</FONT>";
const char *const kTitles[] = {"Type", "Start", "Duration", "Downloaded", "Uploaded", "Result", "Description",
                               "User"};

constexpr int kMaxLine = 76;

void appendToken(QByteArray &out, const char *token, int length, int &column)
{
    // Room for the token and a closing "=".
    if (column + length > kMaxLine - 1) {
        out.append("=\r\n", 3);
        column = 0;
    }
    out.append(token, length);
    column += length;
}

void appendByte(QByteArray &out, uchar b, int &column)
{
    if (b >= 0x20 && b < 0x7F && b != '=') {
        const char c = char(b);
        appendToken(out, &c, 1, column);
    } else {
        static const char hex[] = "0123456789ABCDEF";
        const char token[3] = {'=', hex[b >> 4], hex[b & 0x0F]};
        appendToken(out, token, 3, column);
    }
}

void appendAscii(QByteArray &out, const char *text, int &column)
{
    for (; *text; ++text)
        appendByte(out, uchar(*text), column);
}

QString timeText(double days, const QString &format, const QLocale &locale)
{
    int h, m, s;
    TDateTime(days).decodeTime(h, m, s);
    return locale.toString(QTime(h, m, s), format);
}

QString durationText(const std::optional<double> &days, const QString &format, const QLocale &locale)
{
    if (!days)
        return QString();
    if (*days < 0)
        return QLatin1Char('-') + timeText(-*days, format, locale);
    return timeText(*days, format, locale);
}

QString kilobytesText(double kb, const QLocale &locale)
{
    QString text = QString::asprintf("%8.3f", kb);
    const QString point = locale.decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text + QStringLiteral(" Kb");
}

} // namespace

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

QString MailHeaderAddress(const QString &address)
{
    QString a = address;
    a.remove(QLatin1Char('\r'));
    a.remove(QLatin1Char('\n'));
    return a;
}

QByteArray EncodeMailValue(const QString &text, int &column)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text.at(i).unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        switch (cp) {
        case '&': appendAscii(out, "&amp;", column); continue;
        case '<': appendAscii(out, "&lt;", column); continue;
        case '>': appendAscii(out, "&gt;", column); continue;
        case '"': appendAscii(out, "&quot;", column); continue;
        default: break;
        }
        if (cp < 0x80) {
            appendByte(out, uchar(cp), column);
            continue;
        }
        if (cp <= 0xFFFF) {
            const QByteArray b = ToWin1250(QString(QChar(char16_t(cp))));
            if (b.size() == 1 && b.at(0) != '?') {
                appendByte(out, uchar(b.at(0)), column);
                continue;
            }
        }
        appendAscii(out, ("&#" + QByteArray::number(quint32(cp)) + ';').constData(), column);
    }
    return out;
}

QString MailLongTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*[\\(\\[]?t+[\\)\\]]?"));
    format.remove(zone);
    return format.trimmed();
}

QString MailDateTimeText(TDateTime dt, const QLocale &locale)
{
    return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + timeText(dt.days(), MailLongTimeFormat(locale), locale);
}

// ---------------------------------------------------------------- writer

TEventMailWriter::TEventMailWriter(QIODevice &out, const TEventMailOptions &options)
    : m_out(out), m_options(options), m_timeFormat(MailLongTimeFormat(options.Locale))
{
}

void TEventMailWriter::markup(const char *text)
{
    const int length = int(std::strlen(text));
    m_buffer.append(text, length);
    const char *lf = std::strrchr(text, '\n');
    m_column = lf ? int(text + length - lf - 1) : m_column + length;
}

void TEventMailWriter::value(const QString &text)
{
    m_buffer += EncodeMailValue(text, m_column);
}

void TEventMailWriter::endLine()
{
    m_buffer.append("\r\n", 2);
    m_column = 0;
}

void TEventMailWriter::flush()
{
    if (!m_failed && m_out.write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
}

void TEventMailWriter::begin()
{
    m_buffer += "To: " + ToWin1250(MailHeaderAddress(m_options.AdminEmail));
    endLine();
    markup(kHeaderBlock);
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
    for (const QString &text : {MailDateTimeText(r.Start, locale), durationText(r.DurationDays, m_timeFormat, locale),
                                kilobytesText(r.DownloadedKB, locale), kilobytesText(r.UploadedKB, locale)}) {
        markup(kSmall);
        value(text);
        markup(kFontEnd);
        endLine();
    }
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
    value(MailDateTimeText(m_options.Now, m_options.Locale));
    markup("\t\t");
    value(m_options.Notice);
    endLine();
    markup("</BODY> ");
    endLine();
    markup("</HTML>");
    endLine();
    flush();
}

TEventMailResult WriteEventMailFile(const QString &path, const TEventMailOptions &options,
                                    const TEventMailSource &source)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, path + QStringLiteral(": ") + file.errorString()};
    TEventMailWriter writer(file, options);
    writer.begin();
    QString error;
    if (!source([&writer](const TEventMailRow &row) { writer.row(row); }, &error)) {
        file.cancelWriting();
        return {false, error};
    }
    writer.finish();
    if (writer.failed() || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return {false, path + QStringLiteral(": ") + why};
    }
    return {};
}

bool OpenWithDesktop(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
