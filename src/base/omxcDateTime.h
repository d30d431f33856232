#pragma once
// Date-time as days since 1899-12-30 with the time as a fraction of a day.
#include <QDateTime>
#include <QString>
#include <cstdint>

class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : m_days(days) {}

    static TDateTime fromDate(int year, int month, int day);
    static TDateTime fromTime(int hour, int minute, int second);
    static TDateTime fromParts(int year, int month, int day, int hour, int minute, int second);
    static TDateTime fromSeconds(int64_t seconds) { return TDateTime(double(seconds) / 86400.0); }
    static TDateTime fromQDateTime(const QDateTime &dt);
    static TDateTime now();
    static TDateTime today();

    double days() const { return m_days; }
    // Whole seconds since day 0, rounded: 08:00 is exactly 28800.
    int64_t totalSeconds() const;
    int wholeDays() const;          // day number of the date part
    int secondOfDay() const;        // 0..86399 of the time part
    bool isZero() const { return totalSeconds() == 0; }

    void decode(int &year, int &month, int &day) const;
    void decodeTime(int &hour, int &minute, int &second) const;
    QDateTime toQDateTime() const;
    QDate date() const;
    TDateTime datePart() const { return TDateTime(double(wholeDays())); }
    TDateTime timePart() const { return fromSeconds(secondOfDay()); }

    TDateTime addSeconds(int64_t s) const { return fromSeconds(totalSeconds() + s); }
    TDateTime addDays(int d) const { return fromSeconds(totalSeconds() + int64_t(d) * 86400); }

    friend TDateTime operator+(TDateTime a, TDateTime b) { return TDateTime(a.m_days + b.m_days); }
    friend TDateTime operator-(TDateTime a, TDateTime b) { return TDateTime(a.m_days - b.m_days); }
    friend bool operator==(TDateTime a, TDateTime b) { return a.totalSeconds() == b.totalSeconds(); }
    friend bool operator<(TDateTime a, TDateTime b) { return a.totalSeconds() < b.totalSeconds(); }
    friend bool operator<=(TDateTime a, TDateTime b) { return a.totalSeconds() <= b.totalSeconds(); }
    friend bool operator>(TDateTime a, TDateTime b) { return b < a; }
    friend bool operator>=(TDateTime a, TDateTime b) { return b <= a; }

private:
    double m_days = 0.0;
};
