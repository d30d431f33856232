#pragma once
// The rows of the "User events" window: the runs of client programs recorded in
// userevents whose log-in falls into a period.
#include "base/omxcDateTime.h"
#include <QList>
#include <QString>
#include <optional>

class TZConnection;

struct TUserEventListRow {
    int UserID = 0;
    QString UserName;          // empty when the user is gone
    TDateTime Login;
    // None for a run without a log-out: NULL, empty or a zero date.
    std::optional<TDateTime> Logout;
    QString Application;
    QString Host;
    int ConnectionID = 0;

    // Log-out minus log-in in days; none without a log-out, NaN (invalid) when either is
    // no valid date or the log-out lies before the log-in.
    std::optional<double> durationDays() const
    {
        return Logout ? std::optional<double>(TDateTime::span(Login, *Logout).days()) : std::nullopt;
    }
    bool operator==(const TUserEventListRow &) const = default;
};

struct TUserEventList {
    QList<TUserEventListRow> Rows;
    bool Ok = true;
    QString ErrorText;         // the server's error when the read failed
};

// Runs whose log-in lies from the start day up to and including the end day, by user and
// newest log-in first. A failed read gives Ok false, no rows and the server's error.
TUserEventList LoadUserEventList(TZConnection *connection, TDateTime start, TDateTime end);
