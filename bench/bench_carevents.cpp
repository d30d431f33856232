// Vehicle events log on a large installation: one month of 1 000 000 events (10 000
// vehicles, each with a status snapshot) loaded into the window, grouped and sorted,
// against the plain read of the same rows (Open and every field read); then the e-mail
// report of 100 000 events written to a file against the plain read of those rows.
// Resident memory is printed after each step. Each time is the best of its runs (the first
// window load, into fresh memory, is printed too). The last lines are "mail ratio <report /
// read>" and "ratio <window load / read>".
#include "benchdb.h"
#include "largeinstallation.h"
#include "logs/omxcCarEvents.h"
#include "logs/omxcEventMail.h"
#include "logs/omxcPeriod.h"
#include "logs/vsk45CarEvents.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const TDateTime kFrom = TDateTime::fromDate(2023, 1, 1);
const TDateTime kTo = TDateTime::fromDate(2023, 1, 31);

// Every event gets a snapshot: counter, GPS state, flags, satellites, registration,
// signal and a network name.
void addSnapshots(TZConnection *c)
{
    if (bench::value(c, QStringLiteral("SELECT LENGTH(Status) FROM carevents LIMIT 1")).toInt() >= 49)
        return;
    QElapsedTimer t;
    t.start();
    bench::exec(c, QStringLiteral(
        "UPDATE carevents SET Status=CONCAT(REPEAT(CHAR(0), 8), CHAR(0, 1, CarID % 256, 7), CHAR(CarID % 13), "
        "CHAR(IF(CarID % 50 = 0, 17, 0)), CHAR(160), REPEAT(CHAR(0), 16), CHAR(1 + CarID % 5), CHAR(CarID % 32), "
        "ELT(1 + CarID % 3, 'HR VIP', 'T-Mobile HR', 'Tele2'), REPEAT(CHAR(0), 11))"));
    std::printf("generate: %-28s %7.1f s\n", "status snapshots", bench::seconds(t));
}

struct Read {
    double seconds = 1e99;
    int rows = 0;
    qint64 bytes = 0;
    double peakMB = 0;
};

// The statement read as plainly as the query layer allows: Open, then every field.
Read rawRead(TZConnection *c, TDateTime from, TDateTime to, int repeat)
{
    Read best;
    for (int i = 0; i < repeat; ++i) {
        Read r;
        QElapsedTimer t;
        t.start();
        TOMXDirQuery q(c);
        q.SQL = CarEventsSQL(from, to);
        q.Open();
        const int fields = q.FieldCount();
        const int status = [&] {
            for (int f = 0; f < fields; ++f)
                if (q.FieldName(f) == QLatin1String("Status"))
                    return f;
            return -1;
        }();
        for (int row = 0; row < q.RecordCount; ++row, q.Next()) {
            for (int f = 0; f < fields; ++f)
                r.bytes += f == status ? q.FieldBytesByIndex(f).size() : q.FieldByIndex(f).size();
            ++r.rows;
        }
        r.seconds = bench::seconds(t);
        r.peakMB = bench::residentMB();
        if (r.seconds < best.seconds)
            best = r;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Croatian, QLocale::Croatia));

    bench::LargeInstallation month;
    month.events = 1000000;
    auto c = bench::connectLargeInstallation(QStringLiteral("m4bench_carevents"), month);
    addSnapshots(c.get());
    bench::LargeInstallation small;
    small.events = 100000;
    small.pendingFiles = 100;
    small.doneFiles = 0;
    small.receivedFiles = 0;
    auto mc = bench::connectLargeInstallation(QStringLiteral("m4bench_eventmail"), small);
    std::printf("resident memory at start: %.1f MB\n", bench::residentMB());

    const bool mailOnly = argc > 1 && qstrcmp(argv[1], "--mail-only") == 0;   // for a profiler
    if (argc > 1 && qstrcmp(argv[1], "--window-only") == 0) {   // for a profiler
        TfrmCarEvents w;
        w.setConnection(c.get());
        w.setPeriod(kFrom, kTo);
        QElapsedTimer t;
        t.start();
        w.acRefreshExecute();
        std::printf("window load: %.3f s, resident %.1f MB\n", bench::seconds(t), bench::residentMB());
        return 0;
    }
    // Warm the server's caches.
    if (!mailOnly)
        rawRead(c.get(), kFrom, kTo, 1);
    const Read raw = mailOnly ? Read() : rawRead(c.get(), kFrom, kTo, 2);
    std::printf("raw read:      %8.3f s, %d rows, %lld bytes of fields, resident %.1f MB with the result\n",
                raw.seconds, raw.rows, raw.bytes, raw.peakMB);
    std::printf("resident memory after the raw read: %.1f MB\n", bench::residentMB());

    double load = 1e99, firstLoad = 0;
    if (!mailOnly) {
        TfrmCarEvents w;
        w.setConnection(c.get());
        w.setPeriod(kFrom, kTo);
        int records = 0;
        for (int i = 0; i < 2; ++i) {
            QElapsedTimer t;
            t.start();
            w.acRefreshExecute();
            load = qMin(load, bench::seconds(t));
            if (i == 0)
                firstLoad = bench::seconds(t);
            records = w.findChild<TGridView *>(QStringLiteral("cxEventView"))->model()->recordCount();
            std::printf("window load:   %8.3f s, %d records (grouped, sorted, expanded), resident %.1f MB%s\n",
                        bench::seconds(t), records, bench::residentMB(), i == 0 ? "" : " (a reload)");
        }
        if (records != raw.rows || !w.refreshError().isEmpty()) {
            std::printf("the window has %d records, the read %d rows: %s\n", records, raw.rows,
                        qPrintable(w.refreshError()));
            return 1;
        }
    }
    std::printf("resident memory after the window closed: %.1f MB\n", bench::residentMB());

    // The report of 100 000 events, streamed from the database to the file.
    rawRead(mc.get(), kFrom, kTo, 1);
    const Read mailRaw = rawRead(mc.get(), kFrom, kTo, 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(EventMailFileName));
    TEventMailOptions options;
    options.AdminEmail = QStringLiteral("dispecer@prijevoz.example");
    options.PeriodText = PeriodText(kFrom, kTo);
    options.Now = TDateTime::now();
    double mail = 1e99;
    int mailRows = 0;
    double mailPeak = 0;
    for (int i = 0; i < 3; ++i) {
        mailRows = 0;
        QElapsedTimer t;
        t.start();
        const TEventMailResult written = WriteEventMailFile(path, options, [&](const TEventMailSink &sink, QString *error) {
            const TCarEventRead read = ReadCarEvents(
                mc.get(), kFrom, kTo,
                [&](const TCarEventRow &row) {
                    sink(EventMailRow(row));
                    ++mailRows;
                },
                TCarEventParts::Report);
            *error = read.ErrorText;
            mailPeak = qMax(mailPeak, bench::residentMB());
            return read.Ok;
        });
        mail = qMin(mail, bench::seconds(t));
        if (!written.Ok) {
            std::printf("report not written: %s\n", qPrintable(written.ErrorText));
            return 1;
        }
    }
    double decoded = 1e99;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        qint64 sink = 0;
        ReadCarEvents(
            mc.get(), kFrom, kTo, [&](const TCarEventRow &row) { sink += EventMailRow(row).CarID; },
            TCarEventParts::Report);
        decoded = qMin(decoded, bench::seconds(t));
    }
    std::printf("mail raw read: %8.3f s, %d rows\n", mailRaw.seconds, mailRaw.rows);
    std::printf("rows decoded:  %8.3f s (read and turned into report rows, nothing written)\n", decoded);
    std::printf("mail report:   %8.3f s, %d rows, %.1f MB file, resident %.1f MB while writing\n", mail, mailRows,
                double(QFileInfo(path).size()) / 1048576.0, mailPeak);
    std::printf("mail ratio %.2f\n", mail / mailRaw.seconds);
    if (!mailOnly)
        std::printf("first load ratio %.2f (fresh memory for the grid's cells)\n", firstLoad / raw.seconds);
    std::printf("ratio %.2f\n", load / raw.seconds);
    return 0;
}
