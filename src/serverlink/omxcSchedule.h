#pragma once
// The server's weekly work plan as the control panel edits it, and its text form: the
// parameters of "Set schedule mode" and the answer to "Get schedule left".
//
// The text is 23 decimal numbers, each followed by one blank: per day 1..7 its mode,
// day call time and night call time, then the start and end of the day window. Times
// are whole seconds after midnight.
#include <QString>
#include <array>

enum TScheduleMode { smOff = 0, smEvery = 1, smOnce = 2 };

constexpr int ScheduleDayCount = 7;
constexpr int ScheduleNumberCount = 3 * ScheduleDayCount + 2;
constexpr int ScheduleLastSecond = 86399;

struct TScheduleDay {
    int Mode = smOff;
    int DaySeconds = 0;
    int NightSeconds = 0;
    friend bool operator==(const TScheduleDay &, const TScheduleDay &) = default;
};

struct TSchedule {
    std::array<TScheduleDay, ScheduleDayCount> Days{};
    int DayFrom = 0;
    int DayTill = 0;
    friend bool operator==(const TSchedule &, const TSchedule &) = default;
};

QString ScheduleText(const TSchedule &schedule);

// Reads a schedule text token by token. A missing or non-numeric token, a mode outside
// 0..2 and seconds outside 0..86399 count as 0. The day window is taken as it stands;
// FitDayWindow makes it consistent.
TSchedule ParseScheduleText(const QString &text);

// The day window and the night window that runs from its end to its start.
struct TDayWindow {
    int From = 0;
    int Till = 0;
    int NightFrom = 0;   // = Till
    int NightTill = 0;   // = From
    friend bool operator==(const TDayWindow &, const TDayWindow &) = default;
};

// "From" was changed: a start later than the end goes back to the end.
TDayWindow DayFromChanged(int from, int till);
// "Till" was changed: an end earlier than the start goes up to the start.
TDayWindow DayTillChanged(int from, int till);
// A window set as a pair (from an answer): the rules applied once, as for a changed start.
inline TDayWindow FitDayWindow(int from, int till) { return DayFromChanged(from, till); }

// Which call times a mode uses: the day time for "Every" and "Once", the night time
// only for "Every".
inline bool ModeUsesDayTime(int mode) { return mode == smEvery || mode == smOnce; }
inline bool ModeUsesNightTime(int mode) { return mode == smEvery; }
