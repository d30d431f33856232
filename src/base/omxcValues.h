#pragma once
// Values read from the database that cannot be: how they are marked and shown.
#include <QString>
#include <limits>

// Shown in place of a value that is not a valid one: an impossible date, a negative size
// or duration.
inline const QString InvalidValueText = QStringLiteral("?");

// A size or byte count as it is shown: NaN (invalid, "?") when negative, as no file or
// transfer is.
inline double ValidSize(double size)
{
    return size < 0 ? std::numeric_limits<double>::quiet_NaN() : size;
}
