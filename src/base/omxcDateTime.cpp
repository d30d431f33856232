#include "base/omxcDateTime.h"
#include <cmath>

namespace {
constexpr qint64 kDayZeroJulian = 2415019;   // 1899-12-30

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}

TDateTime TDateTime::fromDate(int year, int month, int day)
{
    const QDate d(year, month, day);
    if (!d.isValid())
        return TDateTime();
    return TDateTime(double(d.toJulianDay() - kDayZeroJulian));
}

TDateTime TDateTime::fromTime(int hour, int minute, int second)
{
    return fromSeconds(qint64(hour) * 3600 + qint64(minute) * 60 + second);
}

TDateTime TDateTime::fromParts(int year, int month, int day, int hour, int minute, int second)
{
    const TDateTime d = fromDate(year, month, day);
    return fromSeconds(d.totalSeconds() + qint64(hour) * 3600 + qint64(minute) * 60 + second);
}

TDateTime TDateTime::fromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return TDateTime();
    const QTime t = dt.time();
    return fromParts(dt.date().year(), dt.date().month(), dt.date().day(), t.hour(), t.minute(), t.second());
}

TDateTime TDateTime::now() { return fromQDateTime(QDateTime::currentDateTime()); }
TDateTime TDateTime::today() { return now().datePart(); }

int64_t TDateTime::totalSeconds() const { return std::llround(m_days * 86400.0); }

int TDateTime::wholeDays() const { return int(floorDiv(totalSeconds(), 86400)); }

int TDateTime::secondOfDay() const
{
    const qint64 s = totalSeconds();
    return int(s - floorDiv(s, 86400) * 86400);
}

QDate TDateTime::date() const { return QDate::fromJulianDay(kDayZeroJulian + wholeDays()); }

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
    int h, m, s;
    decodeTime(h, m, s);
    return QDateTime(date(), QTime(h, m, s));
}
