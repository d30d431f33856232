#pragma once
// Number display formats of the grids ("0.000", ",0.000 kb;-,0.000 kb", "#.##") and
// the locale's date and time texts used wherever the console shows a date-time.
#include "base/omxcDateTime.h"
#include <QLocale>
#include <QString>

// Formats value with a format of up to three sections "positive;negative;zero".
//   0  digit, always shown          #  digit, shown when significant
//   .  decimal point (first one)    ,  thousands grouping (anywhere among the digits)
//   "..." or '...'  literal text    any other character is copied as it stands
// A negative section is applied to the absolute value (its own "-" is literal text);
// without one the positive section is used with a leading minus. A value that rounds
// to zero uses the zero section when there is one and never carries a sign.
QString FormatFloat(const QString &format, double value, const QLocale &locale = QLocale());

// The locale's long time format without a time zone ("HH:mm:ss").
QString LongTimeFormat(const QLocale &locale = QLocale());
// The locale's short date, long time and "short date + long time" texts. An invalid
// value shows "?"; the dates of the zero value (nothing written) are empty.
QString ShortDateText(TDateTime dt, const QLocale &locale = QLocale());
QString LongTimeText(TDateTime dt, const QLocale &locale = QLocale());
QString DateTimeText(TDateTime dt, const QLocale &locale = QLocale());
