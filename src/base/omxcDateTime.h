#pragma once
// Date-time as days since 1899-12-30 with the time as a fraction of a day.
//
// A value can be invalid: a date the calendar does not have (read as "2026-02-30" or
// "0000-00-00"), or a result computed from such a value. An invalid value reads as
// days() NaN and compares equal to another invalid one and before every valid one;
// arithmetic with it gives an invalid value; its whole-number views (totalSeconds(),
// wholeDays(), secondOfDay(), decode()) give zeros and date() a null QDate.
#include "base/omxcValues.h"
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>

class TDateTime {
public:
    constexpr TDateTime() = default;
    // Not a finite number of days within the calendar's range: invalid.
    constexpr explicit TDateTime(double days) : m_days(inRange(days) ? days : kNaN) {}
    static constexpr TDateTime invalid() { return TDateTime(kNaN); }

    // Invalid for a date or time the calendar lacks (month 13, 30 February, hour 24).
    static TDateTime fromDate(int year, int month, int day);
    static TDateTime fromTime(int hour, int minute, int second);
    static TDateTime fromParts(int year, int month, int day, int hour, int minute, int second);
    static TDateTime fromSeconds(int64_t seconds) { return TDateTime(double(seconds) / 86400.0); }
    static TDateTime fromQDateTime(const QDateTime &dt);
    static TDateTime now();
    static TDateTime today();
    // till - from in days; invalid when either is invalid or zero (no time written) or
    // when till lies before from.
    static TDateTime span(TDateTime from, TDateTime till);

    constexpr bool isValid() const { return m_days == m_days; }
    double days() const { return m_days; }
    // Whole seconds since day 0, rounded: 08:00 is exactly 28800.
    int64_t totalSeconds() const;
    int wholeDays() const;          // day number of the date part
    int secondOfDay() const;        // 0..86399 of the time part
    // Day 0 at midnight: what a NULL or empty column reads as.
    bool isZero() const { return isValid() && totalSeconds() == 0; }

    void decode(int &year, int &month, int &day) const;
    void decodeTime(int &hour, int &minute, int &second) const;
    QDateTime toQDateTime() const;
    QDate date() const;
    TDateTime datePart() const { return isValid() ? TDateTime(double(wholeDays())) : invalid(); }
    TDateTime timePart() const { return isValid() ? fromSeconds(secondOfDay()) : invalid(); }

    TDateTime addSeconds(int64_t s) const { return isValid() ? fromSeconds(totalSeconds() + s) : invalid(); }
    TDateTime addDays(int d) const { return addSeconds(int64_t(d) * 86400); }

    friend TDateTime operator+(TDateTime a, TDateTime b) { return TDateTime(a.m_days + b.m_days); }
    friend TDateTime operator-(TDateTime a, TDateTime b) { return TDateTime(a.m_days - b.m_days); }
    friend bool operator==(TDateTime a, TDateTime b)
    {
        return a.isValid() == b.isValid() && a.totalSeconds() == b.totalSeconds();
    }
    friend bool operator<(TDateTime a, TDateTime b)
    {
        if (!a.isValid() || !b.isValid())
            return !a.isValid() && b.isValid();
        return a.totalSeconds() < b.totalSeconds();
    }
    friend bool operator<=(TDateTime a, TDateTime b) { return !(b < a); }
    friend bool operator>(TDateTime a, TDateTime b) { return b < a; }
    friend bool operator>=(TDateTime a, TDateTime b) { return b <= a; }

private:
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Beyond year 9999 either way; keeps the seconds within 64 bits.
    static constexpr double kMaxDays = 3000000.0;
    static constexpr bool inRange(double days) { return days >= -kMaxDays && days <= kMaxDays; }

    double m_days = 0.0;
};

// The text of a date-time that is no real date: "?" when invalid, empty for the zero
// value (nothing written); none for a real date.
std::optional<QString> NoDateText(TDateTime dt);
