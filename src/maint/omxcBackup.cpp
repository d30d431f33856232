/*
 * Backs up a MariaDB or MySQL database into numbered bzip2 files in a store folder, and lists and
 * deletes those files; its settings come from an ini file in the data folder. RunBackup writes the
 * password to a private option file, then claims the lowest free number by creating and locking a
 * ".tmp" while the store folder is locked. It runs the dump program and passes its output through
 * a bounded TChunkQueue to a compressor thread that writes through TBzWriter. After the dump ends
 * normally with its completion line, the stream is finished, synced and renamed to its ".bkp" name
 * without replacing any file; a failure or a cancel removes the ".tmp".
 */
#include "maint/omxcBackup.h"
#include "db/omxcDirQuery.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <bzlib.h>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kSection = QStringLiteral("Backup");
const QString kStorePath = QStringLiteral("StorePath");
const QString kDumpProgram = QStringLiteral("DumpProgram");

// The largest read taken from the dump's output in one pass of the loop in RunBackup.
constexpr qint64 kReadChunk = 1 << 20;
// Dump text read ahead of the compressor at most.
constexpr qint64 kQueueLimit = 64 << 20;
// kOutBuffer is the compressor's output buffer, kTailKeep is how many bytes of the dump's end are
// kept to find its completion line, and kStderrKeep caps the stored error output.
constexpr int kOutBuffer = 512 * 1024;
constexpr int kTailKeep = 512;
constexpr int kStderrKeep = 16 * 1024;
// The dump's pipe: large enough that the dump runs on while a block is compressed.
constexpr int kPipeSize = 1 << 20;

QString defaultStorePath(const QString &dataDir)
{
    return dataDir + QStringLiteral("/backup");
}

// True only when the path is non-empty and exists as a folder afterwards; an empty path fails with
// the same message.
bool makeFolder(const QString &path, QString *error)
{
    if (!path.isEmpty() && QDir().mkpath(path) && QFileInfo(path).isDir())
        return true;
    if (error)
        *error = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(path));
    return false;
}

// The last line of text that is not blank.
QByteArray lastLine(const QByteArray &tail)
{
    // Trimming first drops trailing newlines, so text that ends in a line feed still yields its
    // last real line; text with no newline comes back whole.
    const QByteArray t = tail.trimmed();
    const int nl = t.lastIndexOf('\n');
    return nl < 0 ? t : t.mid(nl + 1);
}

// One bzip2 stream into a file.
class TBzWriter {
public:
    explicit TBzWriter(QFile &out) : m_out(out), m_buffer(kOutBuffer) {}
    ~TBzWriter()
    {
        if (m_open)
            BZ2_bzCompressEnd(&m_stream);
    }
    bool open()
    {
        m_stream = bz_stream{};
        // Block size 1 (bzip2's smallest, 100k), no verbosity and the default work factor; m_open
        // makes the destructor release only a stream that actually started.
        if (BZ2_bzCompressInit(&m_stream, 1, 0, 0) != BZ_OK)
            return fail(QStringLiteral("The compressor could not be started"));
        m_open = true;
        return true;
    }
    bool write(const char *data, qint64 size)
    {
        while (size > 0) {
            // avail_in is 32 bits wide.
            const unsigned part = unsigned(std::min<qint64>(size, 1 << 30));
            m_stream.next_in = const_cast<char *>(data);
            m_stream.avail_in = part;
            // One BZ_RUN step may consume only part of the input, so steps repeat until avail_in
            // is zero, and the output buffer is flushed to the file after each step.
            while (m_stream.avail_in > 0) {
                if (!step(BZ_RUN, BZ_RUN_OK))
                    return false;
            }
            data += part;
            size -= part;
        }
        return true;
    }
    bool finish()
    {
        m_stream.next_in = nullptr;
        m_stream.avail_in = 0;
        // BZ_FINISH is repeated, each time with an emptied output buffer; BZ_FINISH_OK means more
        // output is still pending, and BZ_STREAM_END ends the loop.
        for (;;) {
            m_stream.next_out = m_buffer.data();
            m_stream.avail_out = unsigned(m_buffer.size());
            const int rc = BZ2_bzCompress(&m_stream, BZ_FINISH);
            if (rc != BZ_FINISH_OK && rc != BZ_STREAM_END)
                return fail(QStringLiteral("Compression failed (bzip2 error %1)").arg(rc));
            if (!flushOut())
                return false;
            if (rc == BZ_STREAM_END)
                return true;
        }
    }
    qint64 written() const { return m_written; }
    QString error() const { return m_error; }

private:
    bool step(int action, int okCode)
    {
        m_stream.next_out = m_buffer.data();
        m_stream.avail_out = unsigned(m_buffer.size());
        const int rc = BZ2_bzCompress(&m_stream, action);
        if (rc != okCode)
            return fail(QStringLiteral("Compression failed (bzip2 error %1)").arg(rc));
        return flushOut();
    }
    bool flushOut()
    {
        // The bytes produced by the last call are the buffer size less the room still free in it.
        const qint64 n = qint64(m_buffer.size()) - m_stream.avail_out;
        if (n > 0 && m_out.write(m_buffer.data(), n) != n)
            return fail(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_out.fileName()),
                                                                 m_out.errorString()));
        // m_written counts the compressed bytes in the file, which RunBackup reports as progress
        // and as the final file size.
        m_written += n;
        return true;
    }
    bool fail(const QString &text)
    {
        m_error = text;
        // Stores the message and returns false, so callers can return its result directly.
        return false;
    }

    QFile &m_out;
    std::vector<char> m_buffer;
    bz_stream m_stream{};
    bool m_open = false;
    qint64 m_written = 0;
    QString m_error;
};

// Chunks of dump text on their way from the pipe to the compressor.
class TChunkQueue {
public:
    explicit TChunkQueue(qint64 limit) : m_limit(limit) {}
    // Waits while the queue is full; false once aborted.
    bool push(QByteArray chunk)
    {
        std::unique_lock lock(m_mutex);
        // The wait only requires the queue to be below the limit, so one push can overshoot it by
        // less than a chunk; for example, with 63.5 MiB queued a 1 MiB chunk is admitted, giving
        // 64.5 MiB.
        m_space.wait(lock, [&] { return m_aborted || m_bytes < m_limit; });
        if (m_aborted)
            return false;
        m_bytes += chunk.size();
        m_chunks.push_back(std::move(chunk));
        m_ready.notify_one();
        return true;
    }
    // Waits for a chunk; false at the end of the text or once aborted.
    bool pop(QByteArray &chunk)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_aborted || m_closed || !m_chunks.empty(); });
        // After close the remaining chunks are still handed out; false comes only once the queue
        // is empty or after an abort.
        if (m_aborted || m_chunks.empty())
            return false;
        chunk = std::move(m_chunks.front());
        m_chunks.pop_front();
        m_bytes -= chunk.size();
        m_space.notify_one();
        return true;
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_ready.notify_all();
    }
    void abort()
    {
        std::lock_guard lock(m_mutex);
        m_aborted = true;
        // Queued chunks are dropped and both waits are woken, so a blocked push and a blocked pop
        // each return false.
        m_chunks.clear();
        m_ready.notify_all();
        m_space.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready, m_space;
    std::deque<QByteArray> m_chunks;
    qint64 m_bytes = 0;
    const qint64 m_limit;
    bool m_closed = false;
    bool m_aborted = false;
};

// Ends the compressor thread on every way out: finish() after the whole text, abort()
// to drop the rest.
struct TJoin {
    TChunkQueue &queue;
    std::thread &thread;
    // An early return therefore drops the rest of the text and joins the thread; after finish()
    // this abort finds the thread already joined.
    ~TJoin() { abort(); }
    void finish()
    {
        queue.close();
        if (thread.joinable())
            thread.join();
    }
    void abort()
    {
        queue.abort();
        if (thread.joinable())
            thread.join();
    }
};

// The numbers of the ".bkp" files of store, in order.
std::vector<int> backupNumbers(const QString &store)
{
    // Only names with exactly seven digits count, and entries are not checked for being files.
    static const QRegularExpression name(QStringLiteral("^backup(\\d{7})\\.bkp$"));
    std::vector<int> taken;
    const QStringList entries = QDir(store).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch m = name.match(entry);
        if (m.hasMatch())
            taken.push_back(m.captured(1).toInt());
    }
    std::sort(taken.begin(), taken.end());
    return taken;
}

// The first number from from on that sorted taken lacks.
int firstFreeNumber(const std::vector<int> &taken, int from)
{
    int n = from;
    // Starts at the first taken number not below from and steps on while the numbers run on
    // consecutively; for example, with taken {0,1,2,5}, from 0 gives 3 and from 4 gives 4.
    for (auto it = std::lower_bound(taken.begin(), taken.end(), from); it != taken.end() && *it == n; ++it)
        ++n;
    return n;
}

// The run's ".tmp", created exclusively and locked for as long as the run owns it: another
// run tells it from one that a run which died left behind. Removed, while still locked, on
// every way out unless kept.
struct TTmpFile {
    QFile file;
    bool kept = false;
    ~TTmpFile()
    {
        // kept is set only after the rename succeeds, so every earlier return from RunBackup
        // leaves no ".tmp" behind.
        if (file.isOpen() && !kept)
            ::unlink(QFile::encodeName(file.fileName()).constData());
    }
};

// The store folder locked against the other runs while one claims a number. held() is
// false where the file system has no such locks.
class TStoreLock {
public:
    explicit TStoreLock(const QString &dir)
        : m_fd(::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // flock is retried after a signal interruption; any other error closes the descriptor, so
        // held() is false and the folder stays unlocked.
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~TStoreLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TStoreLock(const TStoreLock &) = delete;
    TStoreLock &operator=(const TStoreLock &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Removes a ".tmp" no run holds any more (under the store lock). False when a live run
// owns it.
bool removeAbandoned(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // A file that is already gone counts as removed, so the caller can create it again.
    if (fd < 0)
        return errno == ENOENT;
    // The non-blocking lock succeeds only when no other open descriptor holds one on the file,
    // which a live run keeps for as long as it owns it.
    const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && (::unlink(name.constData()) == 0 || errno == ENOENT);
    ::close(fd);
    return abandoned;
}

// Creates the ".tmp" of the first number free of a ".bkp" and of a live run's ".tmp", and
// locks it. The number, or -1 with error.
int claimNumber(const QString &store, int lastNumber, TTmpFile &tmp, QString *error)
{
    const TStoreLock lock(store);
    const std::vector<int> taken = backupNumbers(store);
    // Tries each number free of a ".bkp", from 0 up to lastNumber; a ".tmp" held by a live run is
    // passed over for the next free number.
    for (int n = firstFreeNumber(taken, 0); n >= 0 && n <= lastNumber; n = firstFreeNumber(taken, n + 1)) {
        const QString path = store + QStringLiteral("/backup%1.tmp").arg(n, 7, 10, QLatin1Char('0'));
        tmp.file.setFileName(path);
        // NewOnly fails when the file exists, so two runs never open the same ".tmp".
        bool opened = tmp.file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        // Without the store lock a ".tmp" is never taken for abandoned.
        if (!opened && QFileInfo::exists(path) && lock.held() && removeAbandoned(path))
            opened = tmp.file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (opened) {
            // The lock is taken right after creation, so other runs see this file as live.
            if (::flock(tmp.file.handle(), LOCK_EX | LOCK_NB) == 0)
                return n;
            *error = QStringLiteral("Cannot lock %1").arg(QDir::toNativeSeparators(path));
            return -1;
        }
        // A failure with no file there is a real error, not a taken number, and it ends the claim.
        if (!QFileInfo::exists(path)) {
            *error = QStringLiteral("Cannot create %1: %2").arg(QDir::toNativeSeparators(path), tmp.file.errorString());
            return -1;
        }
    }
    *error = QStringLiteral("All numbers taken");
    return -1;
}

// Renames from to to unless to exists, atomically.
bool renameExclusive(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the call fail with EEXIST when the target exists; errno from a
    // failure is left for the caller, which retries with another number on EEXIST.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Any other error is a real failure; only these three mean the call or its flag is
    // unsupported.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system without it: a hard link never replaces either.
    if (::link(f.constData(), t.constData()) != 0)
        return false;
    ::unlink(f.constData());
    return true;
}

QString withStderr(const QString &text, const QByteArray &err)
{
    const QString e = QString::fromLocal8Bit(err).trimmed();
    return e.isEmpty() ? text : text + QStringLiteral(":\n") + e;
}

} // namespace

QString BackupSettingsFile(const QString &dataDir)
{
    return dataDir + QStringLiteral("/veskbackup.ini");
}

QString ConfiguredBackupStorePath(const QString &dataDir)
{
    const TIniFile ini(BackupSettingsFile(dataDir));
    const QString path = ini.ReadString(kSection, kStorePath, QString());
    // An empty or missing StorePath falls back to the data folder's "backup" subfolder, so data
    // folder "/data" gives "/data/backup"; the path is cleaned in either case.
    return QDir::cleanPath(path.isEmpty() ? defaultStorePath(dataDir) : path);
}

QString BackupStorePath(const QString &dataDir, QString *error)
{
    const QString path = ConfiguredBackupStorePath(dataDir);
    TIniFile ini(BackupSettingsFile(dataDir));
    QString problem;
    // The resolved path is written back, so the ini records the default too; write and folder
    // errors are joined by a newline, and the path is returned either way.
    if (!ini.WriteString(kSection, kStorePath, path))
        problem = QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(ini.FileName()));
    QString folderProblem;
    if (!makeFolder(path, &folderProblem))
        problem = problem.isEmpty() ? folderProblem : problem + QLatin1Char('\n') + folderProblem;
    if (error)
        *error = problem;
    return path;
}

bool SetBackupStorePath(const QString &dataDir, const QString &storePath, QString *error)
{
    const QString path = QDir::cleanPath(storePath);
    TIniFile ini(BackupSettingsFile(dataDir));
    // The path is stored before the folder is made, so it stays saved even if creating the folder
    // fails.
    if (!ini.WriteString(kSection, kStorePath, path)) {
        if (error)
            *error = QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(ini.FileName()));
        return false;
    }
    return makeFolder(path, error);
}

QString BackupDumpProgram(const QString &dataDir, const QString &appDir)
{
    const TIniFile ini(BackupSettingsFile(dataDir));
    const QString configured = ini.ReadString(kSection, kDumpProgram, QString());
    if (!configured.isEmpty()) {
        // A bare program name is looked up on the search path and kept as given when it isn't
        // found; a name with a slash is used unchanged.
        if (!configured.contains(QLatin1Char('/'))) {
            const QString found = QStandardPaths::findExecutable(configured);
            return found.isEmpty() ? configured : found;
        }
        return configured;
    }
    const QStringList names{QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")};
    // With no configured program, the application's "backup" subfolder is searched first,
    // mariadb-dump before mysqldump, then the search path in the same order; the result is empty
    // when none is found, which RunBackup reports.
    if (!appDir.isEmpty()) {
        const QString found = QStandardPaths::findExecutable(names[0], {appDir + QStringLiteral("/backup")});
        if (!found.isEmpty())
            return found;
        const QString other = QStandardPaths::findExecutable(names[1], {appDir + QStringLiteral("/backup")});
        if (!other.isEmpty())
            return other;
    }
    for (const QString &name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

TBackupJob BackupJobFor(const TZConnection &connection, const QString &storePath, const QString &dumpProgram)
{
    TBackupJob job;
    job.StorePath = storePath;
    job.DumpProgram = dumpProgram;
    // An empty host name becomes localhost.
    job.Host = connection.HostName.isEmpty() ? QStringLiteral("localhost") : connection.HostName;
    job.Port = connection.Port;
    job.Socket = connection.Socket;
    job.User = connection.User;
    job.Password = connection.Password;
    job.Database = connection.Database;
    job.Compressed = connection.Properties.contains(QStringLiteral("compress=1"));
    return job;
}

QString BackupFileName(int number)
{
    return QStringLiteral("backup%1.bkp").arg(number, 7, 10, QLatin1Char('0'));
}

int NextBackupNumber(const QString &storePath, int lastNumber)
{
    const int n = firstFreeNumber(backupNumbers(storePath), 0);
    // Ignores ".tmp" files; returns -1 once the lowest free number is above lastNumber.
    return n <= lastNumber ? n : -1;
}

QByteArray BackupOptionFileText(const QString &password)
{
    QByteArray text("[client]\n");
    // With no password the file holds only the [client] header, so no password option is passed.
    if (password.isEmpty())
        return text;
    QByteArray quoted;
    for (const char c : password.toUtf8()) {
        switch (c) {
        case '\\': quoted += "\\\\"; break;
        case '"': quoted += "\\\""; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default: quoted += c;
        }
    }
    return text + "password=\"" + quoted + "\"\n";
}

QStringList BackupDumpArguments(const TBackupJob &job, const QString &optionFile)
{
    QStringList a;
    // The dump program reads this option only when it comes first on the command line.
    a << QStringLiteral("--defaults-extra-file=") + optionFile;
    a << QStringLiteral("--opt") << QStringLiteral("--single-transaction")
      << QStringLiteral("--default-character-set=utf8mb4");
    a << QStringLiteral("--user=") + job.User;
    // A socket, when one is given, replaces host and port.
    if (!job.Socket.isEmpty()) {
        a << QStringLiteral("--protocol=SOCKET") << QStringLiteral("--socket=") + job.Socket;
    } else {
        a << QStringLiteral("--host=") + job.Host << QStringLiteral("--port=%1").arg(job.Port);
    }
    if (job.Compressed)
        a << QStringLiteral("--compress");
    // A database name is never taken for an option.
    a << QStringLiteral("--") << job.Database;
    return a;
}

TBackupResult RunBackup(const TBackupJob &job, const TBackupProgressFn &progress, const std::atomic_bool &cancel)
{
    TBackupResult r;
    auto failed = [&r](const QString &text) {
        r.Error = text;
        return r;
    };
    // These checks come before anything is created, so a failure here leaves no files behind.
    if (job.DumpProgram.isEmpty())
        return failed(QStringLiteral("The dump program (mariadb-dump or mysqldump) was not found"));
    if (job.Database.isEmpty())
        return failed(QStringLiteral("No database to back up"));
    QString error;
    if (!makeFolder(job.StorePath, &error))
        return failed(error);
    const QString store = QDir(job.StorePath).absolutePath();

    // The password goes to the dump program in a file only this user can read.
    QTemporaryDir privateDir(QDir::tempPath() + QStringLiteral("/m4backup-XXXXXX"));
    // The folder and the option file inside it are removed when privateDir goes out of scope, on
    // every return.
    if (!privateDir.isValid())
        return failed(QStringLiteral("Cannot create a temporary folder: %1").arg(privateDir.errorString()));
    const QString optionFile = privateDir.filePath(QStringLiteral("client.cnf"));
    {
        QFile opt(optionFile);
        const QByteArray text = BackupOptionFileText(job.Password);
        if (!opt.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || opt.write(text) != text.size() || !opt.flush())
            return failed(QStringLiteral("Cannot write the option file: %1").arg(opt.errorString()));
    }

    TTmpFile tmp;
    // From here on, the TTmpFile destructor removes the ".tmp" on any failure.
    int number = claimNumber(store, job.LastNumber, tmp, &error);
    if (number < 0)
        return failed(error);
    QFile &out = tmp.file;
    const QString tmpPath = out.fileName();
    TBzWriter bz(out);
    if (!bz.open())
        return failed(bz.error());

    QProcess dump;
    dump.setProgram(job.DumpProgram);
    dump.setArguments(BackupDumpArguments(job, optionFile));
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    dump.setStandardInputFile(QProcess::nullDevice());
    // The modifier runs in the child before the program starts and enlarges its standard output
    // pipe.
    dump.setChildProcessModifier([] { ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, kPipeSize); });
    dump.start(QIODevice::ReadOnly);
    // -1 waits without a time limit.
    if (!dump.waitForStarted(-1))
        return failed(QStringLiteral("Cannot start %1: %2").arg(QDir::toNativeSeparators(job.DumpProgram),
                                                                dump.errorString()));

    // The compressor works on its own thread, so that the dump never waits for it while
    // the queue has room.
    TChunkQueue queue(kQueueLimit);
    // written carries the compressed byte count from the compressor thread for progress reports;
    // compressFailed is read only after the thread has been joined.
    std::atomic<qint64> written{0};
    bool compressFailed = false;
    std::thread compressor([&] {
        QByteArray chunk;
        while (queue.pop(chunk)) {
            if (!bz.write(chunk.constData(), chunk.size())) {
                compressFailed = true;
                queue.abort();
                return;
            }
            written = bz.written();
        }
    });
    // Declared after queue and compressor so that it is destroyed first and joins the thread
    // before they go; destroying a joinable std::thread ends the program.
    TJoin joinCompressor{queue, compressor};

    TBackupProgress p;
    QByteArray err;
    QByteArray tail;
    auto stop = [&] {
        dump.kill();
        dump.waitForFinished(-1);
        joinCompressor.abort();
    };
    // The first messages tell what went wrong; later ones are dropped.
    auto keepStderr = [&] {
        const QByteArray more = dump.readAllStandardError();
        if (err.size() < kStderrKeep)
            err += more.left(kStderrKeep - err.size());
    };
    // Buffered output is read before the process state is checked, so data left after the dump
    // exits is still queued; the loop ends only when nothing is buffered and the process is no
    // longer running.
    for (;;) {
        if (cancel.load()) {
            stop();
            r.Cancelled = true;
            return failed(QStringLiteral("Cancelled"));
        }
        if (dump.bytesAvailable() > 0) {
            QByteArray data = dump.read(std::min<qint64>(dump.bytesAvailable(), kReadChunk));
            const qint64 n = data.size();
            // tail keeps the last 512 bytes seen: a read of at least 512 bytes replaces it, and a
            // shorter one is appended and cut back, so 512 kept bytes plus 10 new ones leave the
            // old 502 followed by the 10.
            tail = n >= kTailKeep ? data.right(kTailKeep) : (tail + data).right(kTailKeep);
            p.DumpBytes += n;
            // push fails only after an abort, which here comes from a compression error, so
            // bz.error() holds the message.
            if (!queue.push(std::move(data))) {
                stop();
                return failed(bz.error());
            }
            p.WrittenBytes = written;
            if (progress)
                progress(p);
            keepStderr();
            continue;
        }
        keepStderr();
        if (dump.state() == QProcess::NotRunning)
            break;
        // Waits at most 100 ms, so a cancel is noticed within about that time while the dump is
        // quiet.
        dump.waitForReadyRead(100);
    }
    keepStderr();
    r.DumpBytes = p.DumpBytes;

    // Exit status, then exit code, then the completion line are checked; the first check that
    // fails names the error, followed by the kept error output.
    QString dumpError;
    if (dump.exitStatus() != QProcess::NormalExit)
        dumpError = QStringLiteral("The dump program stopped abnormally");
    else if (dump.exitCode() != 0)
        dumpError = QStringLiteral("The dump program ended with code %1").arg(dump.exitCode());
    else if (!lastLine(tail).startsWith("-- Dump completed"))
        dumpError = QStringLiteral("The dump is incomplete (no completion line)");
    if (!dumpError.isEmpty()) {
        joinCompressor.abort();
        return failed(withStderr(dumpError, err));
    }

    p.phase = TBackupProgress::Zipping;
    if (progress)
        progress(p);
    // finish() closes the queue, so the compressor works through the remaining chunks, its pop
    // then returns false and the thread ends.
    joinCompressor.finish();
    if (compressFailed)
        return failed(bz.error());
    if (!bz.finish())
        return failed(bz.error());
    // The data is synced to disk before the rename, so a ".bkp" name is only ever given to data
    // that is already synced.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return failed(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(tmpPath), out.errorString()));
    p.WrittenBytes = bz.written();
    if (progress)
        progress(p);

    // Never over an existing backup: another program may have written this number meanwhile.
    QString target = store + QLatin1Char('/') + BackupFileName(number);
    // On EEXIST the next free number is taken and the rename is tried again while the ".tmp" keeps
    // its name; any other error ends the run, and the destructor removes the ".tmp".
    while (!renameExclusive(tmpPath, target)) {
        if (errno != EEXIST)
            return failed(QStringLiteral("Cannot rename %1 to %2: %3")
                              .arg(QDir::toNativeSeparators(tmpPath), QDir::toNativeSeparators(target),
                                   QString::fromLocal8Bit(std::strerror(errno))));
        number = NextBackupNumber(store, job.LastNumber);
        if (number < 0)
            return failed(QStringLiteral("All numbers taken"));
        target = store + QLatin1Char('/') + BackupFileName(number);
    }
    // Stops the TTmpFile destructor from unlinking the old name.
    tmp.kept = true;
    out.close();
    r.Ok = true;
    r.Path = target;
    r.FileBytes = bz.written();
    return r;
}

QList<TBackupFile> ListBackups(const QString &dir, bool *ok)
{
    QList<TBackupFile> list;
    const QDir d(dir);
    // ok is false for an empty, missing or unreadable folder, and the list then comes back empty.
    const bool readable = !dir.isEmpty() && d.exists() && d.isReadable();
    if (ok)
        *ok = readable;
    if (!readable)
        return list;
    const QFileInfoList entries =
        d.entryInfoList({QStringLiteral("*.bkp")}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &fi : entries)
        list.append({fi.fileName(), fi.absoluteFilePath(), fi.lastModified(), fi.size()});
    // Newest first by modification time; equal times fall back to the file name, in descending
    // order.
    std::sort(list.begin(), list.end(), [](const TBackupFile &a, const TBackupFile &b) {
        if (a.Modified != b.Modified)
            return a.Modified > b.Modified;
        return a.FileName > b.FileName;
    });
    return list;
}

bool DeleteBackup(const QString &dir, const QString &fileName, QString *error)
{
    // Only a plain file name ending in ".bkp" is accepted; "sub/x.bkp" is rejected because its
    // file-name part is "x.bkp".
    if (fileName.isEmpty() || QFileInfo(fileName).fileName() != fileName || !fileName.endsWith(QLatin1String(".bkp"))) {
        if (error)
            *error = QStringLiteral("Not a backup file: %1").arg(fileName);
        return false;
    }
    QFile f(QDir(dir).filePath(fileName));
    if (f.remove())
        return true;
    if (error)
        *error = QStringLiteral("Cannot delete %1: %2").arg(QDir::toNativeSeparators(f.fileName()), f.errorString());
    return false;
}
