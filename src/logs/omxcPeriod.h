#pragma once
// The period of the log windows and the texts of their group rows and duration sums.
#include "base/omxcDateTime.h"
#include <QLocale>
#include <QString>

// `column>="<start>" AND column<"<end + 1 day>"`, both as DateTimeToSQL texts of whole days.
QString PeriodCondition(const QString &column, TDateTime start, TDateTime end);
// The period field's text: start "-" end, each in the locale's short date format.
QString PeriodText(TDateTime start, TDateTime end, const QLocale &locale = QLocale());
// Summed duration in days: "<whole days> d. <rest of the day in timeFormat>", rounded to
// the second; "?" for a negative or invalid (NaN) sum.
QString DurationDaysText(double days, const QString &timeFormat, const QLocale &locale = QLocale());
// Group text of the screen's group row: a blank, then the text after the first ": ",
// without a trailing bracket ("User : admin (3)" gives " admin").
QString GroupRowValueText(const QString &groupText);
// Group text of the printed group row: three blanks and the text before its first "(".
QString PrintGroupRowText(const QString &groupText);
