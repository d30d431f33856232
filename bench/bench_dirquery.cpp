// Reading 1 000 000 rows of five columns: TOMXDirQuery (every value as text) against
// the bare C API doing the same walk.
#include "benchdb.h"
#include <QCoreApplication>
#include <mysql.h>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first argument overrides the row count; atoi gives 0 for text that is not a number.
    const int rows = argc > 1 ? atoi(argv[1]) : 1000000;
    auto c = bench::connect(QStringLiteral("m4bench_dirquery"), false);
    // The table is refilled only when its row count differs from rows, so repeated runs of the
    // same size reuse the data.
    if (bench::value(c.get(), "SELECT COUNT(*) FROM carevents").toInt() != rows) {
        bench::exec(c.get(), "DELETE FROM carevents");
        // seq % 5000 spreads the rows over 5000 vehicle IDs and ELT cycles through the five event
        // types. EventResult is non-zero on every seventh row; for example, seq 14 gives 224 + 14
        // = 238.
        bench::exec(c.get(), QStringLiteral(
            "INSERT INTO carevents (CarID, EventType, EventStartTime, EventResult, EventDescription) "
            "SELECT 1000000 + seq % 5000, ELT(1 + seq % 5, 'F','O','S','N','G'), "
            "NOW() - INTERVAL seq SECOND, IF(seq % 7 = 0, 224 + seq % 20, 0), CONCAT('Događaj ', seq) "
            "FROM seq_1_to_%1").arg(rows));
    }
    const QString sql = QStringLiteral(
        "SELECT CarID, EventType, EventStartTime, EventResult, EventDescription FROM carevents");

    // Bare C API: store the result, walk every value's bytes.
    QElapsedTimer t;
    t.start();
    MYSQL *my = c->handle();
    const QByteArray s = sql.toUtf8();
    mysql_real_query(my, s.constData(), s.size());
    MYSQL_RES *res = mysql_store_result(my);
    qulonglong bytesC = 0;
    // Adds each value's length plus its first byte, so the walk must actually read the data; NULL
    // values are skipped. bytesC and bytesQ are printed side by side as a check.
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        unsigned long *len = mysql_fetch_lengths(res);
        for (int i = 0; i < 5; ++i)
            if (row[i])
                bytesC += len[i] + uchar(row[i][0]);
    }
    mysql_free_result(res);
    const double timeC = bench::seconds(t);

    // The query layer: every value as text.
    t.restart();
    qulonglong bytesQ = 0;
    {
        TOMXDirQuery q(c.get());
        q.SQL = sql;
        q.Open();
        for (int r = 0; r < q.RecordCount; ++r) {
            for (int i = 0; i < 5; ++i) {
                // Each value is taken as text by index, the same five columns the C walk reads.
                const QString v = q.FieldByIndex(i);
                bytesQ += v.size() + (v.isEmpty() ? 0 : v.at(0).unicode());
            }
            q.Next();
        }
    }
    const double timeQ = bench::seconds(t);
    // The ratio divides the query layer's rate by the C API's rate, so below 1 means the layer is
    // slower.
    const double rateC = rows / timeC, rateQ = rows / timeQ;
    std::printf("rows %d (checks %llu / %llu)\n", rows, bytesC, bytesQ);
    std::printf("C API:       %.3f s, %.0f rows/s\n", timeC, rateC);
    std::printf("TOMXDirQuery: %.3f s, %.0f rows/s\n", timeQ, rateQ);
    std::printf("ratio %.3f\n", rateQ / rateC);
    return 0;
}
