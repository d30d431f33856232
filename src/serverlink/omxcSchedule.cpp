/*
 * Converts TSchedule to and from its blank-separated text, and keeps the day window in order when
 * either end is edited. ParseScheduleText reads the numbers in the same order ScheduleText writes
 * them and passes each through boundedNumber.
 */
#include "serverlink/omxcSchedule.h"

#include "db/omxcDirQuery.h"

#include <QSet>

namespace {

int boundedNumber(const QString &token, int low, int high)
{
    bool ok = false;
    const qlonglong v = token.toLongLong(&ok);
    // Parsing as 64-bit lets a huge value fail the range check instead of wrapping. Anything
    // unparsable or outside low..high becomes 0, so "90000" with a high of 86399 gives 0.
    return ok && v >= low && v <= high ? int(v) : 0;
}

} // namespace

QString ScheduleText(const TSchedule &schedule)
{
    QString text;
    // Every number, the last one included, gets a trailing blank: a day with mode 1, 3600 and 0
    // adds "1 3600 0 ".
    auto add = [&text](int n) {
        text += QString::number(n);
        text += QLatin1Char(' ');
    };
    for (const TScheduleDay &day : schedule.Days) {
        add(day.Mode);
        add(day.DaySeconds);
        add(day.NightSeconds);
    }
    add(schedule.DayFrom);
    add(schedule.DayTill);
    return text;
}

TSchedule ParseScheduleText(const QString &input)
{
    static const QSet<QChar> blank{QLatin1Char(' ')};
    QString rest = input;
    auto next = [&rest](int low, int high) { return boundedNumber(ExtractToken(rest, blank), low, high); };
    TSchedule s;
    for (TScheduleDay &day : s.Days) {
        day.Mode = next(smOff, smOnce);
        day.DaySeconds = next(0, ScheduleLastSecond);
        day.NightSeconds = next(0, ScheduleLastSecond);
    }
    s.DayFrom = next(0, ScheduleLastSecond);
    s.DayTill = next(0, ScheduleLastSecond);
    return s;
}

TDayWindow DayFromChanged(int from, int till)
{
    TDayWindow w;
    w.Till = till;
    // A start after the end is pulled back: from 50000 and till 40000 gives From and Till of
    // 40000, and a night window of 40000 to 40000.
    w.From = from > till ? till : from;
    w.NightFrom = w.Till;
    w.NightTill = w.From;
    return w;
}

TDayWindow DayTillChanged(int from, int till)
{
    TDayWindow w;
    w.From = from;
    // An end before the start is pushed up: from 50000 and till 40000 gives Till 50000.
    w.Till = from > till ? from : till;
    w.NightFrom = w.Till;
    w.NightTill = w.From;
    return w;
}
