/*
 * Helpers that every benchmark shares: exec runs a statement that returns no rows, value returns
 * the first column of the first row as text, and connect builds the connection that all the others
 * take, rebuilding its database from schema.sql when asked. ensureBufferPoolMB grows the InnoDB
 * pool and waits for the resize to settle, while seconds and residentMB turn a timer and the
 * process status into plain numbers.
 */
#include "benchdb.h"
#include <QFile>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace bench {

void exec(TZConnection *c, const QString &sql)
{
    TOMXDirQuery q(c);
    q.SQL = sql;
    q.ExecSQL();
}

// Reads field 0 of the first row; for a SHOW ... LIKE statement, a non-empty result means the name
// exists.
QString value(TZConnection *c, const QString &sql)
{
    TOMXDirQuery q(c);
    q.SQL = sql;
    q.Open();
    return q.FieldByIndex(0);
}

qlonglong ensureBufferPoolMB(TZConnection *c, qlonglong mb)
{
    // The server reports bytes, and shifting right by 20 gives whole megabytes rounded down, so
    // 134217728 becomes 128.
    const auto current = [c] { return value(c, QStringLiteral("SELECT @@innodb_buffer_pool_size")).toLongLong() >> 20; };
    if (current() < mb) {
        exec(c, QStringLiteral("SET GLOBAL innodb_buffer_pool_size=%1").arg(mb << 20));
        // The resize runs in the background; its status is empty or "Completed..." when done.
        QElapsedTimer t;
        t.start();
        // Polls every 200 ms for at most 60 s; if the resize is still running after that, the wait
        // stops and the smaller size is returned.
        while (t.elapsed() < 60000) {
            TOMXDirQuery q(c);
            q.SQL = QStringLiteral("SHOW STATUS LIKE 'Innodb_buffer_pool_resize_status'");
            q.Open();
            const QString status = q.FieldByIndex(1);
            if (current() >= mb && (status.isEmpty() || status.startsWith(QLatin1String("Completed"))))
                break;
            QThread::msleep(200);
        }
    }
    return current();
}

std::unique_ptr<TZConnection> connect(const QString &database, bool fresh)
{
    auto c = std::make_unique<TZConnection>();
    c->Socket = qEnvironmentVariable("M4_BENCH_SOCKET");
    c->HostName = QStringLiteral("127.0.0.1");
    c->Port = qEnvironmentVariableIntValue("M4_BENCH_PORT");
    c->User = QStringLiteral("root");
    try {
        c->Connect();
    } catch (const EDatabaseError &e) {
        std::fprintf(stderr, "bench: no server (run through scripts/bench): %s\n", e.what());
        std::exit(2);
    }
    const bool exists = !value(c.get(), "SHOW DATABASES LIKE '" + database + "'").isEmpty();
    if (fresh || !exists) {
        exec(c.get(), "DROP DATABASE IF EXISTS `" + database + "`");
        exec(c.get(), "CREATE DATABASE `" + database + "` CHARACTER SET utf8mb4");
        exec(c.get(), "USE `" + database + "`");
        QFile f(QStringLiteral(M4_SOURCE_DIR "/db/schema.sql"));
        f.open(QIODevice::ReadOnly);
        QString current;
        // Blank lines and -- lines are skipped, and other lines gather until one ends in ';'. That
        // ';' is cut off before the statement runs, so a ';' in the middle of a line does not
        // split it.
        for (const QString &line : QString::fromUtf8(f.readAll()).split('\n')) {
            const QString t = line.trimmed();
            if (t.isEmpty() || t.startsWith("--"))
                continue;
            current += line + '\n';
            if (t.endsWith(';')) {
                current = current.trimmed();
                current.chop(1);
                exec(c.get(), current);
                current.clear();
            }
        }
    }
    exec(c.get(), "USE `" + database + "`");
    c->Database = database;
    return c;
}

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:  123456 kB" gives kilobytes, which are divided by 1024 to get MB; if
    // no such line is found, the result is 0.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace bench
