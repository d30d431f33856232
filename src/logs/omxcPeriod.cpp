#include "logs/omxcPeriod.h"
#include "db/omxcDirQuery.h"

#include <QTime>
#include <cmath>

QString PeriodCondition(const QString &column, TDateTime start, TDateTime end)
{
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
    const qint64 seconds = std::llround(days * 86400.0);
    const qint64 whole = seconds / 86400;          // truncated towards zero
    const qint64 rest = std::llabs(seconds - whole * 86400);
    QString text = QString::number(whole) + QStringLiteral(" d. ");
    if (seconds < 0 && rest != 0)
        text += QLatin1Char('-');
    return text + locale.toString(QTime(int(rest / 3600), int(rest / 60 % 60), int(rest % 60)), timeFormat);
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
            const int blank = open > 0 ? int(text.lastIndexOf(QLatin1Char(' '), open - 1)) : -1;
            text.truncate(blank >= 0 ? blank : open);
        }
    }
    return QLatin1Char(' ') + text;
}

QString PrintGroupRowText(const QString &groupText)
{
    const int open = int(groupText.indexOf(QLatin1Char('(')));
    return QStringLiteral("   ") + (open >= 0 ? groupText.left(open) : groupText);
}
