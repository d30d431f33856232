// The vehicle events e-mail: the file byte for byte, the message read back by a small
// MIME reader and by Python's standard one, values that must arrive as written, the
// header address, rows without an end time, and what happens when the file or the rows
// cannot be had.
#include "db/omxcDirQuery.h"
#include "logs/omxcCarEvents.h"
#include "logs/omxcEventMail.h"
#include "platform/displayformat.h"
#include "settings/Win1250.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <array>

namespace {

// The locale fixedOptions uses; expected texts such as "12345,678 Kb" and "   1,500 Kb" rely on
// its decimal comma.
const QLocale kCroatian(QLocale::Croatian, QLocale::Croatia);

// Pins every option that shapes the output, the clock included, so two writes give the same bytes;
// the byte-for-byte test and the comparison in fileReplacedOnlyWhenComplete depend on this.
TEventMailOptions fixedOptions()
{
    TEventMailOptions o;
    o.AdminEmail = QStringLiteral("dispecer@prijevoz.example");
    o.PeriodText = QStringLiteral("1.3.2024.-2.3.2024.");
    // Now is printed in the footer line through MailDateTimeText, so fixing it keeps the file
    // independent of when the test runs.
    o.Now = TDateTime::fromParts(2024, 3, 5, 14, 7, 9);
    o.Locale = kCroatian;
    return o;
}

TEventMailRow mailRow(int car, const QString &name, const char *type, TDateTime start, std::optional<int> seconds,
                      double down, double up, int result, const QString &resultText, const QString &description,
                      const QString &user)
{
    TEventMailRow r;
    r.CarID = car;
    r.CarName = name;
    r.EventType = QLatin1String(type);
    r.Start = start;
    // seconds is a duration in seconds turned into a fraction of a day, e.g. 125 seconds gives 125
    // / 86400 ≈ 0.00145 days; std::nullopt leaves DurationDays unassigned, which is how a row
    // without an end time is made.
    if (seconds)
        r.DurationDays = *seconds / 86400.0;
    r.DownloadedKB = down;
    r.UploadedKB = up;
    r.Result = result;
    r.ResultText = resultText;
    r.Description = description;
    r.User = user;
    return r;
}

// Two vehicles in load order (vehicle ID, newest first): a finished transfer, an
// interrupted on-line session without an end, and a failed GPRS transfer of a vehicle
// whose name and description hold markup, "=41", non-ASCII letters and a long text.
QList<TEventMailRow> twoVehicles()
{
    // All rows fall in March 2024; only the day and the time of day vary.
    const auto at = [](int d, int h, int m, int s) { return TDateTime::fromParts(2024, 3, d, h, m, s); };
    // The third row's 3600 + 61 seconds is 1:01:01, which readBackByAMimeReader looks for; its
    // 12345.678 KB appears as "12345,678 Kb". The results 0, 238 and 250 give one cell of each of
    // the three result colours.
    return {
        mailRow(1000001, QStringLiteral("Kamion Čakovec"), "F", at(2, 9, 30, 5), 125, 1.5, 0.25, 0,
                QStringLiteral("Ok"), QStringLiteral("Config"), QStringLiteral("daemon")),
        mailRow(1000001, QStringLiteral("Kamion Čakovec"), "O", at(1, 23, 59, 59), std::nullopt, 0, 0, 238,
                QStringLiteral("Korisnik prekinuo"), QString(), QStringLiteral("Željka")),
        mailRow(1000007, QStringLiteral("Vozilo <A&B> =41"), "G", at(1, 7, 0, 0), 3600 + 61, 12345.678, 2.0, 250,
                QString(), QStringLiteral("Prijenos \"zona\" 5 = 3+2, šifra €; Москва; a long description that "
                                          "runs well past the limit of one line"),
                QStringLiteral("ivo&ana")),
    };
}

// Runs the writer in the order it needs, begin, then row for each row, then finish, into memory,
// so tests can inspect the bytes without a file; WriteEventMailFile output is compared against
// this.
QByteArray writeToBuffer(const TEventMailOptions &options, const QList<TEventMailRow> &rows)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the writer uses it; failedDeviceIsTold opens it
    // read-only to make every write fail.
    buffer.open(QIODevice::WriteOnly);
    TEventMailWriter w(buffer, options);
    w.begin();
    for (const TEventMailRow &r : rows)
        w.row(r);
    w.finish();
    return bytes;
}

TEventMailSource rowsSource(const QList<TEventMailRow> &rows)
{
    // The lambda captures the list by value, so it stays valid after the caller's list is gone; it
    // never fails, so the error out-parameter is left untouched.
    return [rows](const TEventMailSink &sink, QString *) {
        for (const TEventMailRow &r : rows)
            sink(r);
        return true;
    };
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file yields an empty array rather than a failure;
    // twoVehiclesByteForByte treats empty as a missing reference file and reports its path.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// A file standing where the report goes.
bool writeOldReport(const QString &path)
{
    QFile f(path);
    // 10 is the length of "old report"; tests read the content back to prove a failed write left
    // the file alone.
    return f.open(QIODevice::WriteOnly) && f.write("old report") == 10;
}

// A small MIME reader: just enough to read the report the way a mail program does.
struct MimeMessage {
    QMap<QString, QString> headers;        // lower-case names, folded lines joined
    // The first part's headers, in the same form as headers.
    QMap<QString, QString> partHeaders;
    QByteArray partBody;                   // as transferred
    QString error;
};

// Header lines up to a line of blanks; continuation lines (starting with a blank or tab)
// belong to the header above.
QMap<QString, QString> parseHeaders(const QList<QByteArray> &lines, int &i)
{
    QMap<QString, QString> headers;
    QString last;
    for (; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // The blank line is consumed before breaking, so the caller continues at the first body
        // line.
        if (line.trimmed().isEmpty()) {
            ++i;
            break;
        }
        // A folded line is trimmed and joined with one blank: "To: a," followed by " b" becomes
        // "a, b". A line starting with a blank before any header falls through to the colon check.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !last.isEmpty()) {
            headers[last] += QLatin1Char(' ') + QString::fromLatin1(line.trimmed());
            continue;
        }
        const int colon = int(line.indexOf(':'));
        // No colon (-1) or an empty name (0) ends the block without consuming the line.
        if (colon <= 0)
            break;
        // Names are lower-cased, so lookups such as "content-type" match however the writer
        // capitalised them.
        last = QString::fromLatin1(line.left(colon)).toLower();
        headers[last] = QString::fromLatin1(line.mid(colon + 1).trimmed());
    }
    return headers;
}

QString parameter(const QString &header, const QString &name)
{
    // Only a quoted value is matched: an unquoted parameter yields an empty string. The name is
    // used as a regular expression as given.
    const QRegularExpression re(name + QStringLiteral("=\"([^\"]*)\""));
    return re.match(header).captured(1);
}

MimeMessage parseMime(const QByteArray &bytes)
{
    MimeMessage m;
    // Every LF must be part of a CR LF, so a single bare LF makes the two counts differ; input
    // without any LF skips the check.
    if (bytes.contains('\n') && bytes.count("\r\n") != bytes.count('\n')) {
        m.error = QStringLiteral("a line not ended by CR LF");
        return m;
    }
    const QList<QByteArray> lines = bytes.split('\n');
    QList<QByteArray> plain;
    // Each line loses its CR, so header and delimiter comparisons below see plain text.
    for (const QByteArray &l : lines)
        plain << (l.endsWith('\r') ? l.chopped(1) : l);
    int i = 0;
    m.headers = parseHeaders(plain, i);
    const QString boundary = parameter(m.headers.value(QStringLiteral("content-type")), QStringLiteral("boundary"));
    // Only a multipart message with a quoted boundary parameter is read further; anything else
    // stops with an error.
    if (!m.headers.value(QStringLiteral("content-type")).startsWith(QLatin1String("multipart/")) || boundary.isEmpty()) {
        m.error = QStringLiteral("not a multipart message");
        return m;
    }
    const QByteArray delimiter = "--" + boundary.toLatin1();
    // Skips any preamble up to the first delimiter line; trimmed, so blanks after the delimiter
    // are tolerated.
    while (i < plain.size() && plain[i].trimmed() != delimiter)
        ++i;
    if (i == plain.size()) {
        m.error = QStringLiteral("no part");
        return m;
    }
    // Steps past the delimiter line to the part's own headers.
    ++i;
    m.partHeaders = parseHeaders(plain, i);
    QList<QByteArray> body;
    // The body ends at the next line starting with the delimiter, which also catches the closing
    // delimiter with its trailing "--". Lines are joined with CR LF but with none after the last,
    // since the line break before a delimiter belongs to the delimiter.
    for (; i < plain.size() && !plain[i].startsWith(delimiter); ++i)
        body << plain[i];
    m.partBody = body.join("\r\n");
    return m;
}

// Decodes line by line: blanks and tabs at a line end are dropped as padding, "=" at a line end is
// a soft break that joins the next line, and "=XX" becomes the byte with that hex value. Each line
// that is not soft-broken gets CR LF, including the last line, so output normally ends with CR LF.
// An invalid pair returns the text "bad escape" in place of the result.
QByteArray decodeQuotedPrintable(const QByteArray &in)
{
    QByteArray out;
    for (const QByteArray &rawLine : in.split('\n')) {
        QByteArray line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
        while (line.endsWith(' ') || line.endsWith('\t'))
            line.chop(1);
        bool soft = false;
        for (int i = 0; i < line.size(); ++i) {
            if (line[i] != '=') {
                out += line[i];
            } else if (i == line.size() - 1) {
                soft = true;
            } else {
                bool ok = false;
                // "=3D", for example, yields 0x3D, the byte for "=".
                out += char(line.mid(i + 1, 2).toInt(&ok, 16));
                if (!ok)
                    return "bad escape";
                // Skips the two hex digits; the loop's own increment then moves past them.
                i += 2;
            }
        }
        if (!soft)
            out += "\r\n";
    }
    return out;
}

// The text of HTML without markup: character references and the four named ones.
QString unescapeHtml(const QString &html)
{
    QString out;
    // Static, so the expression is compiled once for all calls.
    static const QRegularExpression entity("&(amp|lt|gt|quot|#(\\d+));");
    qsizetype from = 0;
    for (auto it = entity.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous reference and this one.
        out += html.mid(from, m.capturedStart() - from);
        const QString name = m.captured(1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else out += QString::fromUcs4(std::array<char32_t, 1>{char32_t(m.captured(2).toUInt())}.data(), 1);
        from = m.capturedEnd();
    }
    // Appends whatever follows the last reference.
    return out + html.mid(from);
}

// What Python's standard MIME parser makes of a message file.
struct ParsedMessage {
    QString error;             // the parser could not be run
    QStringList defects;       // of the message, its parts and their headers
    QStringList parts;         // content types, the message first
    QJsonObject headers;       // lower-case names
    QStringList to;            // the addresses of "To:"
    QString html;              // the HTML body decoded
    QString charset;
};

QStringList strings(const QJsonValue &v)
{
    QStringList list;
    for (const QJsonValue &item : v.toArray())
        list << item.toString();
    return list;
}

ParsedMessage readByPython(const QString &path)
{
    ParsedMessage m;
    // python3 is looked up on PATH; without it the comparison cannot run, and the message says how
    // to install it.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        m.error = QStringLiteral("python3 not found; scripts/setup installs it");
        return m;
    }
    QProcess p;
    // M4_SOURCE_DIR must expand to a string literal, since it is joined to the script path at
    // compile time; the message file path is the script's one argument.
    p.start(python, {QStringLiteral(M4_SOURCE_DIR "/tests/logs/data/readmessage.py"), path});
    // A timeout after 120000 ms (two minutes), a crash and a non-zero exit code all count as
    // failure, with the script's standard error as the reason.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m.error = QStringLiteral("the parser failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return m;
    }
    QJsonParseError jsonError;
    // A valid document that is not an object gives an empty object with no parse error, so every
    // field below is then empty.
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput(), &jsonError).object();
    if (jsonError.error != QJsonParseError::NoError) {
        m.error = jsonError.errorString();
        return m;
    }
    // The keys read here are defects, parts, headers, to, html and charset.
    m.defects = strings(o.value("defects"));
    m.parts = strings(o.value("parts"));
    m.headers = o.value("headers").toObject();
    m.to = strings(o.value("to"));
    m.html = o.value("html").toString();
    m.charset = o.value("charset").toString();
    return m;
}

// What a reader of the HTML sees.
QString visibleText(const QString &html)
{
    // QTextDocument lays out the HTML, so tags vanish and references become characters, as a mail
    // reader shows them.
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

} // namespace

// Each private slot is one test case; a slot ending in _data supplies rows for the slot of the
// same name, which QtTest runs once per row.
class TestEventMail : public QObject {
    Q_OBJECT
private slots:
    void twoVehiclesByteForByte()
    {
        // Compared with a reference .eml in the source tree; fixedOptions makes the bytes
        // repeatable.
        const QByteArray written = writeToBuffer(fixedOptions(), twoVehicles());
        const QString expectedPath = QStringLiteral(M4_SOURCE_DIR "/tests/logs/data/carevents_two_vehicles.eml");
        const QByteArray expected = readFile(expectedPath);
        if (written != expected) {
            // On a mismatch the actual output is saved in the temporary folder so it can be
            // compared by hand or copied over the reference.
            QFile actual(QDir::temp().filePath("carevents_two_vehicles.actual.eml"));
            if (actual.open(QIODevice::WriteOnly))
                actual.write(written);
            // An empty reference means the file could not be read; the failure message then names
            // its path.
            QVERIFY2(!expected.isEmpty(), qPrintable(expectedPath));
            // Splitting on LF keeps each CR, so a difference in line ends shows too; QVERIFY2
            // stops at the first differing line, reported from 1.
            const QList<QByteArray> a = written.split('\n'), b = expected.split('\n');
            for (int i = 0; i < qMin(a.size(), b.size()); ++i)
                QVERIFY2(a[i] == b[i], qPrintable(QStringLiteral("line %1: %2 | expected %3")
                                                     .arg(i + 1).arg(QString::fromLatin1(a[i]), QString::fromLatin1(b[i]))));
            // Reached only when one list is a prefix of the other, so the lengths decide.
            QCOMPARE(a.size(), b.size());
        }
        // Every line ends with CR LF, the file too, after the closing boundary.
        QVERIFY(written.endsWith("</HTML>\r\n------=_NextPart_000_0060_01C633A7.4C9891A0--\r\n"));
        // Equal counts mean no LF stands without its CR.
        QCOMPARE(written.count('\n'), written.count("\r\n"));
    }

    void readBackByAMimeReader()
    {
        const MimeMessage m = parseMime(writeToBuffer(fixedOptions(), twoVehicles()));
        QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
        QCOMPARE(m.headers.value("to"), QString("dispecer@prijevoz.example"));
        QCOMPARE(m.headers.value("subject"), QString("Marivel vehicle events report"));
        QCOMPARE(m.headers.value("x-unsent"), QString("1"));
        QVERIFY(m.partHeaders.value("content-type").startsWith("text/html;"));
        QCOMPARE(parameter(m.partHeaders.value("content-type"), "charset"), QString("windows-1250"));
        QCOMPARE(m.partHeaders.value("content-transfer-encoding"), QString("quoted-printable"));

        // The body is decoded from quoted-printable and then from Windows-1250 bytes to text, as a
        // mail program would do.
        const QString html = FromWin1250(decodeQuotedPrintable(m.partBody));
        QVERIFY(html.contains("<TABLE WIDTH=\"100%\" BORDER=0 cellSpacing=0 cellPadding=1>"));
        // Rows of two CarIDs give two vehicle headings, each spanning eight columns.
        QCOMPARE(html.count("<TD COLSPAN=8><FONT"), 2);           // one heading per vehicle
        // One white table row per event, three in all.
        QCOMPARE(html.count("<TR BGCOLOR=#FFFFFF>"), 3);
        // Result colours by class: success, interruption, error.
        QCOMPARE(html.count("<TD BGCOLOR=#BFFFBF>"), 1);
        QCOMPARE(html.count("<TD BGCOLOR=#FFFFA6>"), 1);
        QCOMPARE(html.count("<TD BGCOLOR=#FFBBBB>"), 1);

        // The values arrive as written.
        const QString text = visibleText(html);
        for (const QString &v : {QString("Kamion Čakovec"), QString("Vozilo <A&B> =41"), QString("Željka"),
                                 QString("ivo&ana"), QString("Korisnik prekinuo"),
                                 QString("Prijenos \"zona\" 5 = 3+2, šifra €; Москва; a long description that "
                                         "runs well past the limit of one line"),
                                 QString("1.3.2024.-2.3.2024.")})
            QVERIFY2(text.contains(v), qPrintable(v));
        // 12345.678 KB with the Croatian decimal comma and three decimals.
        QVERIFY(text.contains(QString("12345,678 Kb")));
        // The third row's 3661 seconds appear in the locale's long time format.
        QVERIFY(text.contains(kCroatian.toString(QTime(1, 1, 1), MailLongTimeFormat(kCroatian))));
        // The footer holds the pinned Now and, since fixedOptions sets no Notice, the notice text
        // the writer uses by default.
        QVERIFY(html.contains("<FONT FACE=Arial SIZE=1>"
                              + MailDateTimeText(TDateTime::fromParts(2024, 3, 5, 14, 7, 9), kCroatian)
                              + "\t\tMarivel 4 Administrator\r\n</BODY>\r\n</HTML>"));
        // The vehicles in load order.
        QVERIFY(text.indexOf("Kamion Čakovec") < text.indexOf("Vozilo <A&B> =41"));
    }

    // The file read by Python's standard MIME parser, the way mail programs read it: no
    // defect, the HTML part decoded with every value exactly as written, the draft header.
    void readByAStandardMimeParser_data()
    {
        // address goes into AdminEmail, to is the address list the parser must return, notice ends
        // the footer, and rows are the events written.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QList<TEventMailRow>>("rows");
        // Each row's hour is its car number mod 24, so cars 1 to 7 start at 1:00 to 7:00.
        const auto at = [](int h) { return TDateTime::fromParts(2024, 3, 1, h, 0, 0); };
        // Every row is a successful G transfer of 61 seconds, 1 KB down and 2 KB up; only the
        // name, description and user vary.
        const auto named = [&](int car, const QString &name, const QString &description, const QString &user) {
            return mailRow(car, name, "G", at(car % 24), 61, 1, 2, 0, QStringLiteral("Ok"), description, user);
        };
        QTest::newRow("two vehicles") << "dispecer@prijevoz.example" << QStringList{"dispecer@prijevoz.example"}
                                      << "Marivel 4 Administrator" << twoVehicles();
        // Values with blanks at either end, "=" sequences, markup, references and 100-character
        // runs, and a notice ending in two blanks; the notice stands right before a line end,
        // where blanks must still survive the encoding.
        QTest::newRow("names of every kind")
            << "dispecer@prijevoz.example" << QStringList{"dispecer@prijevoz.example"} << "Izvještaj  "
            << QList<TEventMailRow>{
                   named(1, "Šibenik Ž-1", "Čakovec Ćićarija Đakovo", "Željka"),
                   named(2, "Vozilo s vrlo dugim imenom koje prelazi granicu jednog retka: Š Ž Č Ć Đ š ž č ć đ",
                         QString("Opis koji ide preko više redaka, ").repeated(6), "ivo"),
                   named(3, "A=B =3D =41 =", "x=y, =20 i =", "a=b"),
                   named(4, "Rijeka   ", "opis s razmacima na kraju  \t", "ana "),
                   named(5, "  Split", "\t tab na početku", " marko"),
                   named(6, "<B>Pula</B> & \"Rovinj\"", "&amp; nije &amp;", "<x>"),
                   named(7, QString("Ž").repeated(100), QString("=").repeated(100), QString("Đ ").repeated(50)),
               };
        // Only the heading, an empty table and the footer.
        QTest::newRow("no events") << "dispecer@prijevoz.example" << QStringList{"dispecer@prijevoz.example"}
                                   << "Marivel 4 Administrator" << QList<TEventMailRow>{};
        // A To header longer than one line, with a quoted display name that contains a comma; the
        // parser must still find exactly three addresses.
        QTest::newRow("addresses over more than a line")
            << "\"Horvat, Ana\" <ana.horvat@prijevoz.example>, ivo.babic@prijevoz.example, dispecer@prijevoz.example"
            << QStringList{"ana.horvat@prijevoz.example", "ivo.babic@prijevoz.example", "dispecer@prijevoz.example"}
            << "Marivel 4 Administrator" << twoVehicles().mid(0, 1);
    }
    void readByAStandardMimeParser()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, to);
        QFETCH(QString, notice);
        QFETCH(QList<TEventMailRow>, rows);
        TEventMailOptions o = fixedOptions();
        o.AdminEmail = address;
        o.Notice = notice;
        // QTemporaryDir removes the folder and the file when the test ends.
        QTemporaryDir dir;
        const QString path = dir.filePath("temp.eml");
        // Written through the file path with the rows fed by a source, unlike the other tests that
        // write to a buffer.
        const TEventMailResult written = WriteEventMailFile(path, o, rowsSource(rows));
        QVERIFY2(written.Ok, qPrintable(written.ErrorText));
        const QByteArray bytes = readFile(path);

        const ParsedMessage m = readByPython(path);
        QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
        // A defect is anything Python's parser had to repair or guess about, in any part or
        // header.
        QVERIFY2(m.defects.isEmpty(), qPrintable(m.defects.join(", ")));

        // Lines within 76 characters, ended by CR LF, no blank at an end; the parts closed.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        // chopped(2) removes the final CR LF so split leaves no empty last piece; every piece but
        // the last still ends in CR, which the next line drops. E.g. "a\r\nb\r\n" gives "a" and
        // "b".
        const QList<QByteArray> lines = bytes.chopped(2).split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray line = lines[i].chopped(i + 1 < lines.size() ? 1 : 0);
            // 76 characters is the quoted-printable line limit, the line end not counted.
            QVERIFY2(line.size() <= 76, qPrintable(QString("line %1 is %2 long").arg(i + 1).arg(line.size())));
            QVERIFY2(!line.endsWith(' ') && !line.endsWith('\t'), qPrintable(QString("line %1").arg(i + 1)));
        }
        QVERIFY(bytes.endsWith("</HTML>\r\n------=_NextPart_000_0060_01C633A7.4C9891A0--\r\n"));

        // The top level is multipart/alternative with exactly one HTML part.
        QCOMPARE(m.parts, (QStringList{"multipart/alternative", "text/html"}));
        QCOMPARE(m.to, to);
        QCOMPARE(m.headers.value("subject").toString(), QString("Marivel vehicle events report"));
        QCOMPARE(m.headers.value("x-unsent").toString(), QString("1"));
        QCOMPARE(m.charset, QString("windows-1250"));
        // Python decodes the transfer encoding and the charset; unescapeHtml then turns references
        // back, so a value holding markup compares equal to its raw text.
        const QString html = unescapeHtml(m.html);
        QVERIFY2(html.contains("<STRONG>1.3.2024.-2.3.2024.</STRONG>"), qPrintable(m.html));
        for (const TEventMailRow &r : rows) {
            QVERIFY2(html.contains("<STRONG>" + r.CarName + "</STRONG></FONT>"), qPrintable(r.CarName));
            QVERIFY2(html.contains("SIZE=1>" + r.Description + "</FONT>"), qPrintable(r.Description));
            QVERIFY2(html.contains("SIZE=1>" + r.User + "</FONT>"), qPrintable(r.User));
        }
        // The notice must be the last thing on the footer line, right before </BODY>.
        QVERIFY2(html.contains("\t\t" + notice + "\r\n</BODY>\r\n</HTML>"), qPrintable(notice));
    }

    void valuesArriveAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        // Each row challenges EncodeMailValue: text resembling quoted-printable escapes, markup,
        // letters inside and outside Windows-1250, control characters, long runs with and without
        // blanks, a line break and an empty value.
        QTest::newRow("quoted-printable look-alike") << "=41=3D=";
        QTest::newRow("markup") << "<B>bold</B> & <script>x</script>";
        QTest::newRow("quotes") << "\"quoted\" 'single'";
        QTest::newRow("Croatian letters") << "Čačak Šibenik Žminj đak ćup";
        QTest::newRow("euro, in the code page") << "100 €";
        QTest::newRow("Latin-1 letters of the code page") << "Café Müller 25°C ± 1 « » ×";
        // A tab, U+0081 and DEL; codePageBytes shows U+0081 coming out as a reference.
        QTest::newRow("control characters") << QString("a\tb") + QChar(0x81) + QChar(0x7F) + "c";
        QTest::newRow("outside the code page") << "Москва 東京 😀";
        QTest::newRow("long") << QString("Vozilo s vrlo dugim imenom ").repeated(12);
        QTest::newRow("long without blanks") << QString("ž=").repeated(80);
        QTest::newRow("line break inside") << "prvi red\r\ndrugi red";
        QTest::newRow("empty") << "";
        // Every code point from U+0001 to U+024F, control characters and letters both inside and
        // outside the code page.
        QString latin;
        for (char16_t c = 1; c < 0x250; ++c)
            latin += QChar(c);
        QTest::newRow("every character up to U+024F") << latin;
        // None of these are in the code page, so the whole value becomes references: seven
        // characters for each "Ж" and nine for each emoji, per codePageBytes.
        QTest::newRow("references only") << QString("Ж").repeated(40) + QString("😀").repeated(20);
    }
    void valuesArriveAsWritten()
    {
        QFETCH(QString, value);
        // Start columns at the line start, in the middle, at 74 and 75 right by the limit, and at
        // 90, beyond it.
        for (int start : {0, 40, 74, 75, 90}) {
            int column = start;
            // column is in and out: the column the value starts at, and on return the column after
            // its last byte.
            const QByteArray encoded = EncodeMailValue(value, column);
            // Lines made by the value stay within 76 characters (a start beyond them
            // breaks at once), every line break is a soft one, and only printable ASCII.
            const QList<QByteArray> lines = encoded.split('\n');
            for (int i = 0; i < lines.size(); ++i) {
                // The LF split leaves a CR on every piece but the last; removing it keeps the
                // soft-break "=" in line.
                const QByteArray line = i + 1 < lines.size() ? lines[i].chopped(1) : lines[i];
                // Only the first line shares its row with what came before, so the start column is
                // added to its length.
                const int length = int(line.size()) + (i == 0 ? start : 0);
                if (i + 1 < lines.size()) {
                    QVERIFY(lines[i].endsWith("=\r"));
                    // A soft-broken line, its "=" included, stays within 76; when the start is
                    // already past the limit, as at 90, the first line may be a lone "=" that
                    // breaks at once.
                    QVERIFY2(length <= 76 || (i == 0 && line == "="), line.constData());
                } else {
                    // The last line stays within 75, or is empty: an empty value at start 90
                    // writes nothing, and its length of 90 passes only through this exception.
                    QVERIFY2(length <= 75 || line.isEmpty(), line.constData());
                    // column must equal where the last line ends: for a single line of 10 bytes
                    // started at 40 it is 50.
                    QCOMPARE(column, length);
                }
                // Only printable ASCII, 0x20 to 0x7E, so tabs and control characters must be
                // escaped.
                for (char c : line)
                    QVERIFY(uchar(c) >= 0x20 && uchar(c) < 0x7F);
            }
            // A marker after the value, as the markup follows it in the file.
            const QString html = FromWin1250(decodeQuotedPrintable(encoded + '#').chopped(3));
            QCOMPARE(unescapeHtml(html), value);
        }
    }

    // The report shows dates, times and durations as the grid does.
    void datesAsTheGridShowsThem_data()
    {
        // Covers a decimal comma, a 12-hour clock and the C locale.
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("Croatian") << kCroatian;
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("English, 12 hours") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("C") << QLocale::c();
    }
    void datesAsTheGridShowsThem()
    {
        QFETCH(QLocale, locale);
        for (const TDateTime dt : {TDateTime::fromParts(2024, 3, 5, 14, 7, 9), TDateTime::fromParts(1999, 12, 31, 0, 0, 0),
                                   TDateTime::fromParts(2024, 11, 22, 9, 5, 59)}) {
            // The mail text must match the display-format functions for the same locale exactly.
            QCOMPARE(MailDateTimeText(dt, locale), DateTimeText(dt, locale));
            QCOMPARE(MailLongTimeFormat(locale), LongTimeFormat(locale));
        }
        // A duration of a day and more shows the time of day, as the grid does.
        TEventMailOptions o = fixedOptions();
        o.Locale = locale;
        QList<TEventMailRow> rows = twoVehicles().mid(0, 1);
        // One day plus 3723 seconds: the cell shows only 1:02:03 in the locale's long time format
        // and drops the whole day.
        rows[0].DurationDays = 1 + 3723.0 / 86400;
        const QByteArray bytes = writeToBuffer(o, rows);
        int column = 0;
        // Encoded at column 0 with the same escaping the writer uses, since a cell value starts a
        // line; any letters in the locale's time, such as AM or PM, are then escaped the same way.
        const QByteArray shown = EncodeMailValue(LongTimeText(TDateTime::fromSeconds(3723), locale), column);
        // "=3D" is the "=" of the markup after quoted-printable encoding.
        QVERIFY2(bytes.contains("<TD><FONT FACE=3DArial SIZE=3D1>" + shown + "</FONT>\r\n"), shown.constData());
        const QString point = locale.decimalPoint();
        // 1.5 KB comes out right-aligned behind three blanks, with three decimals and the locale's
        // decimal point.
        QVERIFY(bytes.contains("   1" + point.toLatin1() + "500 Kb</FONT>"));
    }

    // Letters of the code page as its bytes, the rest as character references.
    void codePageBytes()
    {
        int column = 0;
        // Code page letters become =XX of their Windows-1250 byte, others decimal references, and
        // "=" itself =3D: 18 + 6 + 7 + 9 + 3 = 43 bytes, hence column 43.
        QCOMPARE(EncodeMailValue(QString("é°Č€šŽ") + QChar(0x81) + "Ж😀=", column),
                 QByteArray("=E9=B0=C8=80=9A=8E&#129;&#1046;&#128512;=3D"));
        QCOMPARE(column, 43);
        // Half a surrogate pair is no character.
        column = 0;
        // Each lone surrogate half becomes &#65533;, the replacement character, while "x" passes
        // unchanged.
        QCOMPARE(EncodeMailValue(QString(QChar(0xD83D)) + "x" + QChar(0xDE00), column), QByteArray("&#65533;x&#65533;"));
    }

    void markupStaysAsItStands()
    {
        TEventMailOptions o = fixedOptions();
        QList<TEventMailRow> rows = twoVehicles();
        rows[0].CarName = "K";
        // With the name "K" the heading line reaches column 69, and "</STRONG></FONT>" would add
        // 16 to make 85, past 76; so the line takes a soft break and the whole tag opens the next
        // line.
        const QByteArray bytes = writeToBuffer(o, rows.mid(0, 1));
        // Markup that does not fit the line starts the next one.
        QVERIFY(bytes.contains("\r\n<TD COLSPAN=3D8><FONT FACE=3DArial SIZE=3D2 COLOR=3D#FFFFFF><STRONG>K=\r\n"
                               "</STRONG></FONT>\r\n"));
        // Column headings and their markup come out whole on one line.
        QVERIFY(bytes.contains("\r\n<TD><FONT FACE=3DArial SIZE=3D1 COLOR=3D#FFFFFF>Description</FONT>\r\n"));
        QVERIFY(bytes.contains("\r\n<TD><FONT FACE=3DArial SIZE=3D1><STRONG>F</STRONG></FONT>\r\n"));
        // 1.5 KB with the Croatian comma, right-aligned.
        QVERIFY(bytes.contains("\r\n<TD><FONT FACE=3DArial SIZE=3D1>   1,500 Kb</FONT>\r\n"));
        // Result 0 takes the success colour, with its text on the next line.
        QVERIFY(bytes.contains("\r\n<TD BGCOLOR=3D#BFFFBF>\r\n<FONT FACE=3DArial SIZE=3D1>Ok</FONT>\r\n"));
    }

    // An address that would break the header block is refused, not mended: no file, no
    // row read, and a message that shows it.
    void addressWithAControlCharacterIsRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CR LF and a header") << "a@b.example\r\nBcc: spy@evil.example"
                                            << "a@b.example\\r\\nBcc: spy@evil.example";
        QTest::newRow("LF alone") << "a@b.example\nSubject: x" << "a@b.example\\nSubject: x";
        QTest::newRow("CR alone, blank line") << "a@b.example\r\r\n\r\n<html>" << "a@b.example\\r\\r\\n\\r\\n<html>";
        QTest::newRow("line break at the end") << "a@b.example\n" << "a@b.example\\n";
        QTest::newRow("tab") << "a@b.example\tb@c.example" << "a@b.example\\tb@c.example";
        QTest::newRow("NUL") << QString("a@b.example") + QChar(0) + "x" << "a@b.example\\u0000x";
        QTest::newRow("DEL") << "a@b.example\x7F" << "a@b.example\\u007F";
        QTest::newRow("next line") << QString("a@b.example") + QChar(0x85) << "a@b.example\\u0085";
        QTest::newRow("line separator") << QString("a@b.example") + QChar(0x2028) << "a@b.example\\u2028";
    }
    void addressWithAControlCharacterIsRefused()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        const QString message = "the report's address \"" + shown + "\" holds a line break or another control character";
        // MailAddressError can be checked on its own, before any writing.
        QCOMPARE(MailAddressError(address), message);

        TEventMailOptions o = fixedOptions();
        o.AdminEmail = address;
        QTemporaryDir dir;
        const QString path = dir.filePath("temp.eml");
        // An existing report, to prove that a refused address leaves the file untouched.
        QVERIFY(writeOldReport(path));
        bool asked = false;
        // The source only records whether it was called; the address is refused before any row is
        // asked for.
        const TEventMailResult r = WriteEventMailFile(path, o, [&](const TEventMailSink &, QString *) {
            asked = true;
            return true;
        });
        QVERIFY(!r.Ok);
        QCOMPARE(r.ErrorText, message);
        QVERIFY(!asked);
        QCOMPARE(readFile(path), QByteArray("old report"));

        // The writer alone writes nothing of it.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        TEventMailWriter w(buffer, o);
        w.begin();
        w.row(twoVehicles().first());
        w.finish();
        QVERIFY(w.failed());
        QCOMPARE(bytes, QByteArray());
    }

    void addressAccepted_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("header");
        // Blanks around the address are trimmed, an empty address writes no To line at all, and
        // folding happens only at a blank.
        QTest::newRow("plain") << "admin@example.org" << QByteArray("To: admin@example.org\r\n");
        QTest::newRow("blanks around") << "  admin@example.org " << QByteArray("To: admin@example.org\r\n");
        QTest::newRow("none") << "" << QByteArray();
        // "To: " and the first two addresses take 60 characters; the blank and the third address
        // would reach 86, so the fold goes before that blank.
        QTest::newRow("folded before a blank")
            << "ana.horvat@prijevoz.example, ivo.babic@prijevoz.example, dispecer@prijevoz.example"
            << QByteArray("To: ana.horvat@prijevoz.example, ivo.babic@prijevoz.example,\r\n"
                          " dispecer@prijevoz.example\r\n");
        // 80 letters plus "@b.example" is 94 characters with "To: ", but there is no blank to fold
        // at, so the line stays whole.
        QTest::newRow("one long word stays whole")
            << QString("a").repeated(80) + "@b.example"
            << "To: " + QByteArray("a").repeated(80) + "@b.example\r\n";
        QTest::newRow("blanks kept where no fold") << "a@b.example,  c@d.example" << QByteArray("To: a@b.example,  c@d.example\r\n");
    }
    void addressAccepted()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, header);
        QCOMPARE(MailAddressError(address), QString());
        TEventMailOptions o = fixedOptions();
        o.AdminEmail = address;
        const QByteArray bytes = writeToBuffer(o, twoVehicles());
        // The To line, when there is one, comes first, with Subject right after it.
        QVERIFY2(bytes.startsWith(header + "Subject: Marivel vehicle events report\r\n"), bytes.left(200).constData());
    }

    // A row read with a date the calendar lacks, an end before its start or a negative
    // size shows "?" in those cells, never another date or a raw number.
    void cellsWithoutAValidValue_data()
    {
        // Columns hold the start and end as SQL text, the bytes downloaded, and the start,
        // duration and downloaded cells as expected.
        QTest::addColumn<QString>("start");        // EventStartTime as read
        QTest::addColumn<QString>("end");          // EventEndTime as read; empty: none
        QTest::addColumn<qint64>("downloaded");    // bytes
        QTest::addColumn<QStringList>("cells");    // start, duration and downloaded as shown
        const QString march5 = MailDateTimeText(TDateTime::fromParts(2024, 3, 5, 10, 0, 0), kCroatian);
        // 1536 bytes is 1.5 KB, hence "   1,500 Kb". The invalid start makes the duration "?" as
        // well.
        QTest::newRow("zero date") << "0000-00-00 00:00:00" << "2024-03-05 10:00:00" << qint64(1536)
                                   << QStringList{"?", "?", "   1,500 Kb"};
        // An invalid start with no end: the start shows "?" and the duration is empty, as for any
        // row without an end.
        QTest::newRow("30 February") << "2024-02-30 10:00:00" << "" << qint64(0)
                                     << QStringList{"?", "", "   0,000 Kb"};
        QTest::newRow("end before the start") << "2024-03-05 10:00:00" << "2024-03-05 09:00:00" << qint64(0)
                                              << QStringList{march5, "?", "   0,000 Kb"};
        // A negative byte count shows "?", while the valid start and the 60-second duration show
        // normally.
        QTest::newRow("negative size") << "2024-03-05 10:00:00" << "2024-03-05 10:01:00" << qint64(-2147483648)
                                       << QStringList{march5, LongTimeText(TDateTime::fromSeconds(60), kCroatian), "?"};
    }
    void cellsWithoutAValidValue()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(qint64, downloaded);
        QFETCH(QStringList, cells);
        // Built the way the database load fills a row, then turned into a mail row by
        // EventMailRow.
        TCarEventRow event;
        event.CarID = 1;
        event.CarName = QStringLiteral("Kamion");
        event.EventType = QStringLiteral("F");
        event.Start = SQLToDateTime(start);
        event.ConnectStart = event.Start;
        if (!end.isEmpty())
            event.End = SQLToDateTime(end);
        event.Downloaded = downloaded;
        const QByteArray bytes = writeToBuffer(fixedOptions(), {EventMailRow(event)});
        QByteArray expected;
        for (const QString &cell : cells) {
            int column = 0;
            // Each cell is expected to start a line, so it is encoded from column 0; the three
            // cells must follow one another.
            expected += "<TD><FONT FACE=3DArial SIZE=3D1>" + EncodeMailValue(cell, column) + "</FONT>\r\n";
        }
        QVERIFY2(bytes.contains(expected), bytes.constData());
    }

    void missingEndTimeGivesEmptyDuration()
    {
        // The second row of twoVehicles is the session without an end time.
        QList<TEventMailRow> rows = twoVehicles().mid(1, 1);
        const QByteArray bytes = writeToBuffer(fixedOptions(), rows);
        int column = 0;
        const QByteArray start = EncodeMailValue(MailDateTimeText(rows[0].Start, kCroatian), column);
        // The start cell is followed at once by an empty duration cell.
        QVERIFY(bytes.contains("SIZE=3D1>" + start + "</FONT>\r\n<TD><FONT FACE=3DArial SIZE=3D1></FONT>\r\n"));
    }

    void emptyPeriod()
    {
        const QByteArray bytes = writeToBuffer(fixedOptions(), {});
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), 33);                  // 32 lines and the final line break
        QCOMPARE(lines[20], QByteArray("<BODY>\r"));
        // The heading reaches column 75 with the period, the soft "=" makes 76, and the closing
        // tags go to the next line.
        QCOMPARE(lines[21], QByteArray("<DIV ALIGN=3DCENTER><FONT FACE=3DArial SIZE=3D2><STRONG>1.3.2024.-2.3.2024.=\r"));
        QCOMPARE(lines[22], QByteArray("</STRONG></FONT></DIV>\r"));
        QCOMPARE(lines[23], QByteArray("<TABLE WIDTH=3D\"100%\" BORDER=3D0 cellSpacing=3D0 cellPadding=3D1>\r"));
        // The vehicle-heading row appears with no event rows after it.
        QCOMPARE(lines[24], QByteArray("<TR BGCOLOR=3D#1C2B8D>\r"));
        QCOMPARE(lines[25], QByteArray("<TD COLSPAN=3D8>\r"));
        QCOMPARE(lines[26], QByteArray("</TR>\r"));
        QCOMPARE(lines[27], QByteArray("</TABLE>\r"));
        QVERIFY(lines[28].startsWith("<FONT FACE=3DArial SIZE=3D1>"));
        QCOMPARE(lines[29], QByteArray("</BODY>\r"));
        QCOMPARE(lines[30], QByteArray("</HTML>\r"));
        QCOMPARE(lines[31], QByteArray("------=_NextPart_000_0060_01C633A7.4C9891A0--\r"));
        QCOMPARE(lines[32], QByteArray());
    }

    void fileReplacedOnlyWhenComplete()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("temp.eml");
        QVERIFY(writeOldReport(path));

        // Rows that cannot be had leave the old file.
        const TEventMailResult failed = WriteEventMailFile(path, fixedOptions(), [](const TEventMailSink &sink, QString *error) {
            // A row is delivered before the source fails, so output has begun when the failure
            // comes.
            sink(twoVehicles().first());
            *error = "Table 'carevents' doesn't exist";
            return false;
        });
        QVERIFY(!failed.Ok);
        QCOMPARE(failed.ErrorText, QString("Table 'carevents' doesn't exist"));
        QCOMPARE(readFile(path), QByteArray("old report"));
        // Only the old file remains: no partly written file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"temp.eml"});

        const TEventMailResult ok = WriteEventMailFile(path, fixedOptions(), rowsSource(twoVehicles()));
        QVERIFY2(ok.Ok, qPrintable(ok.ErrorText));
        // A successful write replaces the file with exactly what the in-memory writer produces.
        QCOMPARE(readFile(path), writeToBuffer(fixedOptions(), twoVehicles()));
    }

    void fileErrorIsReported()
    {
        QTemporaryDir dir;
        // A folder that does not exist, and a "folder" that is a file.
        QFile blocker(dir.filePath("plain"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        for (const QString &path : {dir.filePath("missing/temp.eml"), dir.filePath("plain/temp.eml")}) {
            bool asked = false;
            const TEventMailResult r = WriteEventMailFile(path, fixedOptions(), [&](const TEventMailSink &, QString *) {
                asked = true;
                return true;
            });
            QVERIFY(!r.Ok);
            // The error reads "path: reason", and the size check makes sure the reason after ": "
            // is not empty.
            QVERIFY2(r.ErrorText.startsWith(path + ": "), qPrintable(r.ErrorText));
            QVERIFY(r.ErrorText.size() > path.size() + 2);
            QVERIFY(!asked);                          // no rows read for nothing
            // A failed open creates nothing at the given path.
            QVERIFY(!QFile::exists(path));
        }
    }

    // Rows go to the device as they come: nothing waits for the end.
    void writesRowByRow()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        TEventMailWriter w(buffer, fixedOptions());
        w.begin();
        // begin already writes the headers and the start of the HTML.
        qint64 before = buffer.size();
        QVERIFY(before > 0);
        for (const TEventMailRow &r : twoVehicles()) {
            w.row(r);
            // Each row reaches the device during row(), complete up to its closing </TR>, before
            // the next one is given.
            QVERIFY(buffer.size() > before);
            QVERIFY(bytes.endsWith("</TR>\r\n"));
            before = buffer.size();
        }
        w.finish();
        QVERIFY(!w.failed());
    }

    void failedDeviceIsTold()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // A read-only buffer refuses every write while the writer still runs through begin, row
        // and finish.
        buffer.open(QIODevice::ReadOnly);            // writes fail
        // Qt warns about a write to a read-only device; the expected warning keeps QtTest from
        // failing the test on an unexpected message, and the pattern accepts either wording.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("device not open|ReadOnly device"));
        TEventMailWriter w(buffer, fixedOptions());
        w.begin();
        w.row(twoVehicles().first());
        w.finish();
        // failed() reports the write failure once finish has run.
        QVERIFY(w.failed());
    }
};

// Creates the application object and runs every private slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestEventMail)
#include "tst_eventmail.moc"
