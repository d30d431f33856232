#pragma once
// Measuring the speed of the database link with a timed series of reads.
#include <QString>
#include <functional>

class TZConnection;

inline constexpr int BandwidthPasses = 10;

// Megabits per second of one pass: rows of 62 bytes read in the given milliseconds;
// 0 for a pass under one millisecond.
float BandwidthOfPass(int rows, qint64 milliseconds);
// Ten reads of 1000..1999 rows of move; the average of the passes. progress is called
// after each pass with the number of passes done.
float MeasureBandwidth(TZConnection *connection, const std::function<void(int)> &progress = {});
// "4.730 Mbps" in the locale's number form.
QString BandwidthText(float mbps);
