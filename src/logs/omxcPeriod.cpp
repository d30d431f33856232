/*
 * Builds the period filter for the log queries, the period's display text, duration sums shown as
 * days plus a time, and the texts of grouped rows on screen and in print.
 */
#include "logs/omxcPeriod.h"
#include "db/omxcDirQuery.h"

#include <QTime>

QString PeriodCondition(const QString &column, TDateTime start, TDateTime end)
{
    // A half-open range of whole days: a one-day period becomes column>=that day AND column<the
    // next day, so every time on the end day is included.
    return column + QStringLiteral(">=\"") + DateTimeToSQL(start.datePart()) + QStringLiteral("\" AND ") + column
           + QStringLiteral("<\"") + DateTimeToSQL(end.datePart().addDays(1)) + QLatin1Char('"');
}

QString PeriodText(TDateTime start, TDateTime end, const QLocale &locale)
{
    return locale.toString(start.date(), QLocale::ShortFormat) + QLatin1Char('-')
           + locale.toString(end.date(), QLocale::ShortFormat);
}

QString DurationDaysText(double days, const QString &timeFormat, const QLocale &locale)
{
    const TDateTime duration(days);
    // An invalid or negative duration is shown as "?".
    if (!duration.isValid() || duration.totalSeconds() < 0)
        return InvalidValueText;
    const qint64 seconds = duration.totalSeconds();
    const qint64 rest = seconds % 86400;
    // For example 1.5 days is 129600 seconds, giving "1 d. " followed by 12:00:00 in timeFormat.
    return QString::number(seconds / 86400) + QStringLiteral(" d. ")
           + locale.toString(QTime(int(rest / 3600), int(rest / 60 % 60), int(rest % 60)), timeFormat);
}

QString GroupRowValueText(const QString &groupText)
{
    QString text = groupText;
    if (text.isEmpty())
        return QStringLiteral(" ");
    const int colon = int(text.indexOf(QStringLiteral(": ")));
    if (colon >= 0)
        text = text.mid(colon + 2);
    if (text.endsWith(QLatin1Char(')'))) {
        const int open = int(text.lastIndexOf(QLatin1Char('(')));
        if (open >= 0) {
            // Cuts at the last blank before the bracket, so "admin (3)" keeps "admin"; without a
            // blank it cuts at the bracket itself.
            const int blank = open > 0 ? int(text.lastIndexOf(QLatin1Char(' '), open - 1)) : -1;
            text.truncate(blank >= 0 ? blank : open);
        }
    }
    return QLatin1Char(' ') + text;
}

QString PrintGroupRowText(const QString &groupText)
{
    const int open = int(groupText.indexOf(QLatin1Char('(')));
    // Without a "(" the whole group text is kept.
    return QStringLiteral("   ") + (open >= 0 ? groupText.left(open) : groupText);
}
