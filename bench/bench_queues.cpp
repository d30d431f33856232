// The vehicle queues under load. The file queue: queueing a 4 MB firmware file (read,
// escape, insert), listing a day with 20 000 queued rows, and cancelling one row by its key
// among them (best of 3 each). The file events window over a year of 270 000 rows loaded
// into its grouped grid, against the bare read of its own statement, with the bytes the
// window's connection received beside the size of the bodies it must not read. The zone
// dialog opened over 5 000 zones of 50 points, against one bare read of those points.
// The last line is "ratio <worst of the window and dialog ratios>".
#include "benchdb.h"
#include "queuedata.h"
#include "console/omxcConsoleContext.h"
#include "logs/omxcPeriod.h"
#include "mapstore/omxcStorage.h"
#include "platform/gridview.h"
#include "platform/treelist.h"
#include "queues/omxcCarFileActions.h"
#include "queues/omxcCarFileList.h"
#include "queues/omxcCarFileQueue.h"
#include "queues/vsk45CarFiles.h"
#include "queues/vsk45SendZone.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <mysql.h>

namespace {
const int kRows = 20000;
const int kFirmwareBytes = 4 * 1024 * 1024;
const TDateTime kYearFrom = TDateTime::fromDate(2023, 1, 1);
const TDateTime kYearTo = TDateTime::fromDate(2023, 12, 31);

struct BareRead {
    double seconds = 1e99;
    qulonglong rows = 0;
    qulonglong bytes = 0;
};

// The statement through the bare C API: the result stored, every value's bytes walked.
BareRead bareRead(TZConnection *c, const QString &sql, int repeat)
{
    BareRead best;
    for (int i = 0; i < repeat; ++i) {
        BareRead r;
        QElapsedTimer t;
        t.start();
        MYSQL *my = c->handle();
        const QByteArray s = SQLTextBytes(sql);
        if (mysql_real_query(my, s.constData(), s.size()) != 0) {
            std::fprintf(stderr, "bare read failed: %s\n", mysql_error(my));
            std::exit(1);
        }
        MYSQL_RES *res = mysql_store_result(my);
        const unsigned int fields = mysql_num_fields(res);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long *len = mysql_fetch_lengths(res);
            for (unsigned int f = 0; f < fields; ++f)
                if (row[f])
                    r.bytes += len[f] + uchar(row[f][0]);
            ++r.rows;
        }
        mysql_free_result(res);
        r.seconds = bench::seconds(t);
        if (r.seconds < best.seconds)
            best = r;
    }
    return best;
}

// A server counter of this session.
qulonglong sessionStatus(TZConnection *c, const char *name)
{
    TOMXDirQuery q(c);
    q.SQL = QStringLiteral("SHOW SESSION STATUS LIKE '%1'").arg(QLatin1String(name));
    q.Open();
    return q.FieldByIndex(1).toULongLong();
}

// The file events window over the year; returns its ratio to the bare read.
double fileWindow(TZConnection *c)
{
    const QString sql = CarFileListSQL(kYearFrom, kYearTo);
    if (sql.contains(QLatin1String("FileBody"), Qt::CaseInsensitive)) {
        std::printf("the file events statement names FileBody\n");
        std::exit(1);
    }
    bareRead(c, sql, 1);   // warms the server's caches
    double layer = 1e99;
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer t;
        t.start();
        TOMXDirQuery q(c);
        q.SQL = sql;
        q.Open();
        qulonglong sink = 0;
        for (int row = 0; row < q.RecordCount; ++row, q.Next())
            for (int f = 0; f < q.FieldCount(); ++f)
                sink += q.FieldByIndex(f).size();
        layer = std::min(layer, bench::seconds(t));
        Q_UNUSED(sink);
    }
    std::printf("file window: query layer, every field     %8.3f s\n", layer);

    double listed = 1e99;
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer t;
        t.start();
        const TCarFileList list = LoadCarFileList(c, kYearFrom, kYearTo);
        listed = std::min(listed, bench::seconds(t));
    }
    std::printf("file window: rows read into its list       %8.3f s\n", listed);

    const qulonglong bodies = bench::value(c, QStringLiteral(
        "SELECT SUM(LENGTH(FileBody)) FROM carfiles AS A WHERE (") + PeriodCondition(QStringLiteral("A.FileStart"),
        kYearFrom, kYearTo) + QStringLiteral(") OR (") + PeriodCondition(QStringLiteral("A.FileSend"), kYearFrom,
        kYearTo) + QStringLiteral(")")).toULongLong();

    TConsoleContext context(c);
    QTemporaryDir dir;
    context.setDataDir(dir.filePath(QStringLiteral("Marivel4")));
    TfrmCarFiles w;
    w.setContext(context);
    w.setPeriod(kYearFrom, kYearTo);
    // The window's loads and the bare reads by turns, so that both meet the same load of
    // the machine; the best of each counts.
    BareRead raw;
    double load = 1e99;
    qulonglong received = 0;
    int records = 0;
    for (int i = 0; i < 3; ++i) {
        const BareRead r = bareRead(c, sql, 1);
        if (r.seconds < raw.seconds)
            raw = r;
        // The server's Bytes_sent of the window's session is what the window received.
        const qulonglong before = sessionStatus(c, "Bytes_sent");
        QElapsedTimer t;
        t.start();
        w.acRefreshExecute();
        const double s = bench::seconds(t);
        received = sessionStatus(c, "Bytes_sent") - before;
        load = std::min(load, s);
        records = w.findChild<TGridView *>(QStringLiteral("cxEventView"))->model()->recordCount();
        std::printf("file window: bare read of its statement  %8.3f s, %llu rows\n", r.seconds, r.rows);
        std::printf("file window: load into the grouped grid   %8.3f s, %d records, resident %.1f MB%s\n", s,
                    records, bench::residentMB(), i == 0 ? "" : " (a reload)");
    }
    if (records != int(raw.rows) || !w.refreshError().isEmpty()) {
        std::printf("the window has %d records, the read %llu rows: %s\n", records, raw.rows,
                    qPrintable(w.refreshError()));
        std::exit(1);
    }
    std::printf("file window: bytes received by the window %llu (%.1f MB) for a load; bodies of its rows %llu "
                "(%.1f MB): %.2f %%\n",
                received, received / 1048576.0, bodies, bodies / 1048576.0, 100.0 * double(received) / double(bodies));
    if (received * 4 > bodies) {
        std::printf("the window received more than a quarter of the bodies' bytes\n");
        std::exit(1);
    }
    const double ratio = load / raw.seconds;
    std::printf("file window ratio %.2f\n", ratio);
    return ratio;
}

// The zone dialog opened (zones loaded into the store, tree filled, shown); returns its
// ratio to one bare read of the points.
double zoneDialog(TZConnection *c, int zones, int points)
{
    const QString sql = QStringLiteral("SELECT ZoneID, PointX, PointY FROM zonepoints ORDER BY ZoneID, PointOrder");
    bareRead(c, sql, 1);
    TConsoleContext context(c);
    context.user().IsAdmin = true;
    double loadOnly = 1e99;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        LoadDBObjects(context.store(), okZone, c, context.user());
        loadOnly = std::min(loadOnly, bench::seconds(t));
    }
    std::printf("zone dialog: zones loaded into the store  %8.3f s, %d zones\n", loadOnly,
                context.store().Count(okZone));

    BareRead raw;
    double open = 1e99;
    for (int i = 0; i < 3; ++i) {
        const BareRead r = bareRead(c, sql, 1);
        if (r.seconds < raw.seconds)
            raw = r;
        std::printf("zone dialog: bare read of the points      %8.3f s, %llu rows\n", r.seconds, r.rows);
        if (r.rows != qulonglong(zones) * points) {
            std::printf("expected %d points\n", zones * points);
            std::exit(1);
        }
        QElapsedTimer t;
        t.start();
        TfrmSendZone d;
        d.setCarID(bench::FirstQueueCarID);
        d.setVehicleName(QStringLiteral("Vozilo 0"));
        const bool ok = d.setContext(context);
        d.show();
        QApplication::processEvents();
        const double s = bench::seconds(t);
        open = std::min(open, s);
        if (!ok || context.store().Count(okZone) != zones) {
            std::printf("the dialog did not load the zones (%d)\n", context.store().Count(okZone));
            std::exit(1);
        }
        std::printf("zone dialog: opened and shown             %8.3f s\n", s);
    }
    qulonglong loaded = 0;
    for (const TOMXDBObject *z : context.store().Objects(okZone))
        loaded += ZoneDataPointCount(z->Data);
    if (loaded != qulonglong(zones) * points) {
        std::printf("the store holds %llu points\n", loaded);
        std::exit(1);
    }
    const double ratio = open / raw.seconds;
    std::printf("zone dialog ratio %.2f\n", ratio);
    return ratio;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // For a profiler: one of the large measures alone.
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (only == "--files-only" || only == "--zones-only") {
        const bench::QueueInstallation size;
        auto y = bench::connectQueueInstallation(QStringLiteral("m4bench_queues_year"), size);
        if (only == "--files-only")
            fileWindow(y.get());
        else
            zoneDialog(y.get(), size.zones, size.pointsPerZone);
        return 0;
    }
    auto c = bench::connect(QStringLiteral("m4bench_queues"), true);
    bench::exec(c.get(), QStringLiteral("INSERT INTO cars (CarID, CarName) SELECT seq, CONCAT('Car ', seq) "
                                        "FROM seq_1_to_200"));
    bench::exec(c.get(), QStringLiteral("INSERT INTO carfiles (CarID, FileStart, IsFileSent, WareHouseID, FileSize, "
                                        "TransactionID, FileBody, FileDescription, UserID) SELECT 1 + seq MOD 200, "
                                        "CURDATE() + INTERVAL seq SECOND, 'N', 33024, 256, 0, REPEAT('x', 256), "
                                        "'Config', 0 FROM seq_1_to_%1")
                                         .arg(kRows));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    QByteArray body(kFirmwareBytes, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char((i * 131) & 0xFF);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size())
        return 1;
    f.close();

    double queue = 1e9, list = 1e9, cancel = 1e9;
    int listed = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        QueueCarFileFromPath(c.get(), 5, CarFileFirmware, path, 1);
        queue = std::min(queue, bench::seconds(t));

        t.restart();
        const TCarFileList rows = LoadCarFileList(c.get(), TDateTime::today(), TDateTime::today());
        list = std::min(list, bench::seconds(t));
        listed = int(rows.Rows.size());

        const TCarFileListRow &row = rows.Rows[run * 1000];
        t.restart();
        CancelCarFile(c.get(), row.Key);
        cancel = std::min(cancel, bench::seconds(t));
    }
    std::printf("queue 4 MB firmware  %.3f s\n", queue);
    std::printf("list %d rows        %.3f s\n", listed, list);
    std::printf("cancel one row       %.4f s\n", cancel);
    std::fflush(stdout);

    const bench::QueueInstallation size;
    auto y = bench::connectQueueInstallation(QStringLiteral("m4bench_queues_year"), size);
    const double files = fileWindow(y.get());
    const double zones = zoneDialog(y.get(), size.zones, size.pointsPerZone);
    std::printf("ratio %.2f\n", std::max(files, zones));
    return 0;
}
