/*
 * Implements sectioned number formats and the locale's date and time texts. FormatFloat splits a
 * format at unquoted semicolons and parses each section into a Pattern, which is literal prefix
 * and suffix text around one span of digit specifiers. It picks the zero, negative or positive
 * section by whether the value rounds to zero under the positive pattern and by its sign.
 * applyPattern then builds the text from digits that roundedDigits rounds in decimal from the
 * value's 15 significant digits. The date-time texts ask NoDateText first and leave the rest to
 * the locale.
 */
#include "platform/displayformat.h"
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

// Splits at ';' outside quotes.
QStringList splitSections(const QString &format)
{
    // Quotes are kept in the section text for parsePattern. A quote runs until the same character
    // closes it, so a ';' inside either kind of quote stays in its section, and a trailing ';'
    // yields an empty section.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

struct Pattern {
    QString prefix, suffix;
    int minInt = 0;        // '0' before the point
    int minFrac = 0;       // '0' after the point
    int maxFrac = 0;       // '0' and '#' after the point
    bool thousands = false;
    bool hasDigits = false;
};

// The specifier span runs from the first to the last unquoted 0, #, ',' or '.', and any other
// character inside it is dropped. Example: "$" ,0.00 kb gives prefix "$ ", grouping, minInt 1,
// minFrac and maxFrac 2, and suffix " kb".
Pattern parsePattern(const QString &section)
{
    Pattern p;
    // Locate the span of digit specifiers outside quotes.
    int first = -1, last = -1;
    {
        QChar quote;
        for (int i = 0; i < section.size(); ++i) {
            const QChar c = section[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'"' || c == u'\'') {
                quote = c;
                continue;
            }
            if (c == u'0' || c == u'#' || c == u',' || c == u'.') {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
    }
    auto literal = [](const QString &text) {
        QString out;
        QChar quote;
        for (QChar c : text) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                else
                    out += c;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section without specifiers is pure literal text, and applyPattern returns it without any
    // number.
    if (first < 0) {
        p.prefix = literal(section);
        return p;
    }
    p.prefix = literal(section.left(first));
    p.suffix = literal(section.mid(last + 1));
    bool afterPoint = false;
    for (int i = first; i <= last; ++i) {
        const QChar c = section[i];
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            // A ',' after the point is ignored.
            if (!afterPoint)
                p.thousands = true;
        } else if (c == u'0') {
            p.hasDigits = true;
            if (afterPoint) {
                ++p.minFrac;
                ++p.maxFrac;
            } else {
                ++p.minInt;
            }
        } else if (c == u'#') {
            p.hasDigits = true;
            if (afterPoint)
                ++p.maxFrac;
        }
    }
    // Optional decimals only count up to the last placeholder; "0.0#0" means 3 decimals, 3 shown.
    if (p.minFrac > 0) {
        int lastZero = -1, pos = 0;
        bool after = false;
        for (int i = first; i <= last; ++i) {
            const QChar c = section[i];
            if (c == u'.') { after = true; continue; }
            if (!after) continue;
            if (c == u'0' || c == u'#') {
                ++pos;
                if (c == u'0')
                    lastZero = pos;
            }
        }
        // minFrac becomes the position of the last '0' after the point, counting '#' places too,
        // so any '#' before that '0' is shown as well.
        p.minFrac = lastZero;
    }
    return p;
}

// Decimal digits of |value| rounded half away from zero to `decimals` places, taken from
// its 15 significant digits (so 0.125 gives 0.13 and 1.0005 gives 1.001 at three places).
void roundedDigits(double value, int decimals, QString &intDigits, QString &fracDigits)
{
    value = std::fabs(value);
    intDigits = QStringLiteral("0");
    fracDigits = QString(decimals, u'0');
    if (value == 0 || !std::isfinite(value))
        return;
    // Scientific notation with 14 decimals yields exactly 15 significant digits. Example: 0.125
    // gives digits 125000000000000 and exponent -1, so pointPos is 0.
    const QString e = QString::number(value, 'e', 14);      // d.dddddddddddddde+XX
    const int ePos = e.indexOf(u'e');
    QString digits = e.left(ePos);
    digits.remove(u'.');
    int exponent = e.mid(ePos + 1).toInt();
    // digits represent 0.d1d2d3... × 10^(exponent+1)
    int pointPos = exponent + 1;            // digits before the decimal point
    int keep = pointPos + decimals;         // digits to keep
    // keep < 0 means the value is below a tenth of the last kept place, e.g. 0.0004 at two places,
    // so the preset zeros stand.
    if (keep < 0)
        return;
    QByteArray d = digits.toLatin1();
    if (keep < d.size()) {
        const bool up = d[keep] >= '5';
        d.truncate(keep);
        if (up) {
            int i = keep - 1;
            // Carry: trailing 9s become 0, and when every digit was 9 a 1 is prepended and the
            // point moves. Example: 9.99 at one place becomes 10.0.
            while (i >= 0 && d[i] == '9') {
                d[i] = '0';
                --i;
            }
            if (i >= 0) {
                d[i] = char(d[i] + 1);
            } else {
                d.prepend('1');
                ++pointPos;
            }
        }
    }
    // Pads values whose 15 digits do not reach the last kept place, such as 1e20.
    while (d.size() < pointPos + decimals)
        d.append('0');
    // Values below one get leading zeros so the fraction lines up. Example: 0.006 at two places
    // rounds to 1 with pointPos -1, becomes "01", and gives fraction 01.
    if (pointPos <= 0) {
        d.prepend(QByteArray(-pointPos, '0'));
        pointPos = 0;
    }
    intDigits = QString::fromLatin1(d.left(pointPos));
    fracDigits = QString::fromLatin1(d.mid(pointPos, decimals));
    int i = 0;
    while (i < intDigits.size() - 1 && intDigits[i] == u'0')
        ++i;
    intDigits = intDigits.mid(i);
    if (intDigits.isEmpty())
        intDigits = QStringLiteral("0");
}

// Rounds to maxFrac places, then drops trailing zeros beyond minFrac. Example: #,##0.0# with
// 1234.5 gives 1234 and 50, then 5, and shows 1,234.5 with the locale's separators.
QString applyPattern(const Pattern &p, double value, const QLocale &locale)
{
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    QString intDigits, fracDigits;
    roundedDigits(value, p.maxFrac, intDigits, fracDigits);
    // Trailing optional decimals.
    int fracLen = fracDigits.size();
    while (fracLen > p.minFrac && fracDigits[fracLen - 1] == u'0')
        --fracLen;
    fracDigits.truncate(fracLen);
    // With no '0' before the point, a zero integer part is left out, so #.## shows 0.5 as .5.
    if (intDigits == QLatin1String("0") && p.minInt == 0)
        intDigits.clear();
    while (intDigits.size() < p.minInt)
        intDigits.prepend(u'0');
    if (p.thousands && intDigits.size() > 3) {
        const QString sep = locale.groupSeparator();
        QString grouped;
        const int n = intDigits.size();
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped += sep;
            grouped += intDigits[i];
        }
        intDigits = grouped;
    }
    QString number = intDigits;
    if (!fracDigits.isEmpty())
        number += locale.decimalPoint() + fracDigits;
    // A zero under only '#' specifiers would be empty, so "0" is shown.
    if (number.isEmpty())
        number = QStringLiteral("0");
    return p.prefix + number + p.suffix;
}

// The test uses the pattern's maxFrac, so zero depends on the decimals shown: 0.004 is zero under
// 0.00 but not under 0.000.
bool roundsToZero(const Pattern &p, double value)
{
    QString i, f;
    roundedDigits(value, p.maxFrac, i, f);
    if (i != QLatin1String("0"))
        return false;
    for (QChar c : f)
        if (c != u'0')
            return false;
    return true;
}

} // namespace

QString FormatFloat(const QString &format, double value, const QLocale &locale)
{
    // NaN gives empty text.
    if (std::isnan(value))
        return QString();
    // With an empty format, the locale's 'g' form to 15 significant digits is used.
    if (format.isEmpty())
        return locale.toString(value, 'g', 15);
    const QStringList sections = splitSections(format);
    const Pattern positive = parsePattern(sections.value(0));
    // The zero test uses the positive section's decimals for both signs. Example: -0.001 under
    // 0.00;(0.00) shows 0.00 with no sign.
    if (roundsToZero(positive, value)) {
        if (sections.size() >= 3 && !sections[2].isEmpty())
            return applyPattern(parsePattern(sections[2]), 0.0, locale);
        return applyPattern(positive, 0.0, locale);
    }
    if (value < 0) {
        if (sections.size() >= 2 && !sections[1].isEmpty()) {
            const Pattern negative = parsePattern(sections[1]);
            // A negative section with fewer decimals can round to zero when the positive one does
            // not. It is then applied to zero, keeping its own literal text.
            if (roundsToZero(negative, value))
                return applyPattern(negative, 0.0, locale);
            return applyPattern(negative, -value, locale);
        }
        // Without a negative section, the minus goes before the positive section's prefix.
        return QStringLiteral("-") + applyPattern(positive, -value, locale);
    }
    return applyPattern(positive, value, locale);
}

QString ShortDateText(TDateTime dt, const QLocale &locale)
{
    if (const auto none = NoDateText(dt))
        return *none;
    return locale.toString(dt.date(), QLocale::ShortFormat);
}

QString LongTimeFormat(const QLocale &locale)
{
    // The locale's long time without the time zone: times here are local clock readings
    // and durations.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Removes the zone placeholder, a run of 't', together with one optional bracket on each side
    // and any whitespace before it. The static regex is compiled once.
    static const QRegularExpression zone(QStringLiteral("\\s*[\\(\\[]?t+[\\)\\]]?"));
    format.remove(zone);
    return format.trimmed();
}

QString LongTimeText(TDateTime dt, const QLocale &locale)
{
    if (!dt.isValid())
        return InvalidValueText;
    int h, m, s;
    // Only hours, minutes and seconds are decoded, so milliseconds never appear in the text.
    dt.decodeTime(h, m, s);
    return locale.toString(QTime(h, m, s), LongTimeFormat(locale));
}

QString DateTimeText(TDateTime dt, const QLocale &locale)
{
    // A value that NoDateText names gives that text for the whole, with no time part.
    if (const auto none = NoDateText(dt))
        return *none;
    return ShortDateText(dt, locale) + QLatin1Char(' ') + LongTimeText(dt, locale);
}
