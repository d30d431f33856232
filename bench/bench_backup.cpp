// A backup of the large installation: our pipelined dump + bzip2 against its two parts
// alone (the dump program into /dev/null, and "bzip2 -1" over the dump's text). Best of
// two runs each. The ratio ours / max(parts) should stay at or below 1.1.
#include "benchdb.h"
#include "largeinstallation.h"
#include "maint/omxcBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

const int kRuns = 3;

// CPU seconds of this process, or of its finished children.
double cpu(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// Runs program with args; stdout to outFile. Seconds, or -1 when it failed.
double timed(const QString &program, const QStringList &args, const QString &outFile)
{
    QProcess p;
    p.setStandardOutputFile(outFile);
    p.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return bench::seconds(t);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::LargeInstallation size;
    auto c = bench::connectLargeInstallation(QStringLiteral("m4bench_large"), size);

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/m4bench-backup-XXXXXX"));
    const QString store = dir.filePath(QStringLiteral("store"));
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    const TBackupJob job = BackupJobFor(*c, store, BackupDumpProgram(data, QString()));
    if (job.DumpProgram.isEmpty()) {
        std::fprintf(stderr, "no dump program\n");
        return 1;
    }

    // The dump alone, with the same arguments; once more into a file for bzip2.
    const QString optionFile = dir.filePath(QStringLiteral("client.cnf"));
    {
        QFile f(optionFile);
        f.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(BackupOptionFileText(job.Password));
    }
    const QStringList args = BackupDumpArguments(job, optionFile);
    const QString text = dir.filePath(QStringLiteral("dump.sql"));
    if (timed(job.DumpProgram, args, text) < 0)
        return 1;
    const qint64 textBytes = QFileInfo(text).size();

    // Interleaved, so that a change of the machine's load hits all three alike.
    double dumpAlone = 1e9, bzipAlone = 1e9, ours = 1e9;
    double dumpCpu = 0, bzipCpu = 0, oursCpu = 0, oursChildCpu = 0;
    TBackupResult last;
    std::atomic_bool cancel{false};
    for (int i = 0; i < kRuns; ++i) {
        double c0 = cpu(RUSAGE_CHILDREN);
        const double d = timed(job.DumpProgram, args, QProcess::nullDevice());
        if (d < 0)
            return 1;
        if (d < dumpAlone) {
            dumpAlone = d;
            dumpCpu = cpu(RUSAGE_CHILDREN) - c0;
        }
        c0 = cpu(RUSAGE_CHILDREN);
        const double b = timed(QStringLiteral("bzip2"), {QStringLiteral("-1"), QStringLiteral("-c"), text},
                               QProcess::nullDevice());
        if (b < 0)
            return 1;
        if (b < bzipAlone) {
            bzipAlone = b;
            bzipCpu = cpu(RUSAGE_CHILDREN) - c0;
        }
        c0 = cpu(RUSAGE_CHILDREN);
        const double s0 = cpu(RUSAGE_SELF);
        QElapsedTimer t;
        t.start();
        last = RunBackup(job, {}, cancel);
        const double o = bench::seconds(t);
        if (!last.Ok) {
            std::fprintf(stderr, "backup failed: %s\n", qPrintable(last.Error));
            return 1;
        }
        if (o < ours) {
            ours = o;
            oursCpu = cpu(RUSAGE_SELF) - s0;
            oursChildCpu = cpu(RUSAGE_CHILDREN) - c0;
        }
        QFile::remove(last.Path);
    }
    QFile::remove(text);

    std::printf("dump text               %10.1f MB\n", mb(textBytes));
    std::printf("backup file             %10.1f MB (%.1f %%)\n", mb(last.FileBytes),
                100.0 * double(last.FileBytes) / double(std::max<qint64>(1, last.DumpBytes)));
    std::printf("dump alone (/dev/null)  %10.2f s  %8.1f MB/s  (dump program CPU %.2f s)\n", dumpAlone,
                mb(textBytes) / dumpAlone, dumpCpu);
    std::printf("bzip2 -1 alone          %10.2f s  %8.1f MB/s  (CPU %.2f s)\n", bzipAlone, mb(textBytes) / bzipAlone,
                bzipCpu);
    std::printf("our backup              %10.2f s  %8.1f MB/s  (our CPU %.2f s, dump program CPU %.2f s)\n", ours,
                mb(textBytes) / ours, oursCpu, oursChildCpu);
    std::printf("ratio %.3f\n", ours / std::max(dumpAlone, bzipAlone));
    return 0;
}
