/*
 * Times reads of a random number of move rows, counts 62 bytes per row, and averages the megabit
 * rates of BandwidthPasses passes.
 */
#include "app/omxcBandwidth.h"
#include "db/omxcDirQuery.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>

float BandwidthOfPass(int rows, qint64 milliseconds)
{
    const float seconds = float(milliseconds) / 1000.0f;
    if (seconds <= 0)
        return 0;
    // For example, 1500 rows in 200 ms gives 93000 bytes / 0.2 s / 1048576 × 8 ≈ 3.548.
    return float(rows) * 62.0f / seconds / 1024.0f / 1024.0f * 8.0f;
}

float MeasureBandwidth(TZConnection *connection, const std::function<void(int)> &progress)
{
    // The clock seed makes the row counts differ between runs.
    QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
    float sum = 0;
    TOMXDirQuery q(connection);
    for (int pass = 1; pass <= BandwidthPasses; ++pass) {
        const int n = 1000 + int(random.bounded(1000));
        q.SQL = QStringLiteral("SELECT * FROM move LIMIT %1").arg(n);
        QElapsedTimer timer;
        timer.start();
        q.Open();
        // This times only Open, in whole milliseconds. A pass that returns 0 still counts in the
        // average.
        const qint64 ms = timer.nsecsElapsed() / 1000000;
        const int rows = q.RecordCount;
        q.Close();
        sum += BandwidthOfPass(rows, ms);
        if (progress)
            progress(pass);
    }
    return sum / BandwidthPasses;
}

QString BandwidthText(float mbps)
{
    return QLocale().toString(double(mbps), 'f', 3) + QStringLiteral(" Mbps");
}
