/*
 * Converts between calendar dates, times of day and TDateTime's count of days from 1899-12-30, and
 * splits a value back into its parts. Every conversion goes through whole seconds. The builders
 * sum seconds before making days, and the views round the days to seconds first, then split them
 * with floor division.
 */
#include "base/omxcDateTime.h"
#include <cmath>

namespace {
constexpr qint64 kDayZeroJulian = 2415019;   // 1899-12-30

// Division rounds toward minus infinity, so times before day 0 still land on the earlier date. For
// example, -0.25 days is -21600 s, which gives day -1 (1899-12-29) and second 64800 (18:00).
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}

TDateTime TDateTime::fromDate(int year, int month, int day)
{
    const QDate d(year, month, day);
    if (!d.isValid())
        return invalid();
    // Subtracting the Julian day of day 0 makes 1899-12-31 day 1.
    return TDateTime(double(d.toJulianDay() - kDayZeroJulian));
}

TDateTime TDateTime::fromTime(int hour, int minute, int second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return invalid();
    return fromSeconds(qint64(hour) * 3600 + qint64(minute) * 60 + second);
}

TDateTime TDateTime::fromParts(int year, int month, int day, int hour, int minute, int second)
{
    const TDateTime d = fromDate(year, month, day);
    const TDateTime t = fromTime(hour, minute, second);
    if (!d.isValid() || !t.isValid())
        return invalid();
    // Both parts are added as whole seconds, so the sum is converted to days only once.
    return fromSeconds(d.totalSeconds() + t.totalSeconds());
}

TDateTime TDateTime::fromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return invalid();
    const QTime t = dt.time();
    // Only whole seconds are taken, so milliseconds are dropped.
    return fromParts(dt.date().year(), dt.date().month(), dt.date().day(), t.hour(), t.minute(), t.second());
}

TDateTime TDateTime::now() { return fromQDateTime(QDateTime::currentDateTime()); }
TDateTime TDateTime::today() { return now().datePart(); }

TDateTime TDateTime::span(TDateTime from, TDateTime till)
{
    if (!from.isValid() || !till.isValid() || from.isZero() || till.isZero() || till < from)
        return invalid();
    return till - from;
}

// Rounding absorbs floating error: a third of a day times 86400 gives 28800 even when the product
// is slightly off.
int64_t TDateTime::totalSeconds() const { return isValid() ? std::llround(m_days * 86400.0) : 0; }

int TDateTime::wholeDays() const { return int(floorDiv(totalSeconds(), 86400)); }

int TDateTime::secondOfDay() const
{
    const qint64 s = totalSeconds();
    return int(s - floorDiv(s, 86400) * 86400);
}

QDate TDateTime::date() const
{
    return isValid() ? QDate::fromJulianDay(kDayZeroJulian + wholeDays()) : QDate();
}

void TDateTime::decode(int &year, int &month, int &day) const
{
    const QDate d = date();
    year = d.year();
    month = d.month();
    day = d.day();
}

void TDateTime::decodeTime(int &hour, int &minute, int &second) const
{
    const int s = secondOfDay();
    hour = s / 3600;
    minute = s / 60 % 60;
    second = s % 60;
}

QDateTime TDateTime::toQDateTime() const
{
    if (!isValid())
        return QDateTime();
    int h, m, s;
    decodeTime(h, m, s);
    return QDateTime(date(), QTime(h, m, s));
}

std::optional<QString> NoDateText(TDateTime dt)
{
    if (!dt.isValid())
        return InvalidValueText;
    if (dt.isZero())
        return QString();
    return std::nullopt;
}
