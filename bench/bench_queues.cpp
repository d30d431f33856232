// The file queue under load: queueing a 4 MB firmware file (read, escape, insert), listing a
// day with 20 000 queued rows, and cancelling one row by its key among them. Best of 3 each.
#include "benchdb.h"
#include "queues/omxcCarFileActions.h"
#include "queues/omxcCarFileList.h"
#include "queues/omxcCarFileQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {
const int kRows = 20000;
const int kFirmwareBytes = 4 * 1024 * 1024;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
    return 0;
}
