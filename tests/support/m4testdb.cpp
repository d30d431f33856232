/*
 * Keeps one test database per process on a shared connection and drops it at exit. conn() builds
 * everything on first use: it connects to the server alone, creates a randomly named database,
 * loads db/schema.sql through runScript and splitScript, and records the table list that reset()
 * empties before each test. exec() runs on the shared connection without creating it, so conn()
 * must have run first; the other helpers call conn() themselves. restoreBackup() and
 * tableSignature() load and fingerprint other databases on the same server.
 */
#include "m4testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <cstdlib>

namespace {

// The destructor runs at static destruction and drops the test database unless M4_TEST_KEEP_DB is
// set to a non-empty value, which leaves the database on the server.
struct State {
    std::unique_ptr<TZConnection> conn;
    QString database;
    QStringList tables;
    ~State()
    {
        if (conn && conn->Connected() && !database.isEmpty() && qEnvironmentVariableIsEmpty("M4_TEST_KEEP_DB"))
            ExecuteSQL(conn.get(), QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
    }
};

State &state()
{
    static State s;
    return s;
}

// Returns statements without their final ';'. Blank lines and lines starting with "--" are
// dropped, and other lines collect until one ends in ';', so "CREATE TABLE a (\n  x INT\n);" gives
// "CREATE TABLE a (\n  x INT\n)". A ';' inside a line does not split, and text left without a
// closing ';' becomes the last statement.
QStringList splitScript(const QString &text)
{
    QStringList statements;
    QString current;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            statements << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

} // namespace

void M4TestDB::configure(TZConnection &c, const QString &database)
{
    const QString socket = qEnvironmentVariable("M4_TEST_SOCKET");
    c.Socket = socket;
    c.HostName = qEnvironmentVariable("M4_TEST_HOST", QStringLiteral("127.0.0.1"));
    c.Port = qEnvironmentVariableIntValue("M4_TEST_PORT");
    if (c.Port == 0)
        c.Port = 3306;
    c.User = qEnvironmentVariable("M4_TEST_USER", QStringLiteral("root"));
    c.Password = qEnvironmentVariable("M4_TEST_PASSWORD");
    c.Database = database;
}

TZConnection *M4TestDB::conn()
{
    State &s = state();
    if (s.conn)
        return s.conn.get();
    s.conn = std::make_unique<TZConnection>();
    // There is no database name yet because the database does not exist, so the first session
    // connects to the server alone.
    configure(*s.conn, QString());
    try {
        s.conn->Connect();
    } catch (const EDatabaseError &e) {
        qFatal("Test database server not reachable (set M4_TEST_SOCKET or M4_TEST_PORT): %s", e.what());
    }
    // The name joins the process id and a random number below 1000000, e.g. "m4t_4242_17", so
    // several test processes can share one server.
    s.database = QStringLiteral("m4t_%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->bounded(1000000));
    exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(s.database));
    exec(QStringLiteral("USE `%1`").arg(s.database));
    s.conn->Database = s.database;
    runScript(QStringLiteral(M4_SOURCE_DIR "/db/schema.sql"));
    // Tables are listed once, right after the schema is loaded; reset() deletes from exactly
    // these, so a table a test creates later is not emptied.
    TOMXDirQuery q(s.conn.get());
    q.SQL = QStringLiteral("SHOW TABLES");
    q.Open();
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        s.tables << q.FieldByIndex(0);
    return s.conn.get();
}

void M4TestDB::reset()
{
    TZConnection *c = conn();
    // The shared session may have been dropped, e.g. by the server's idle timeout, so it is
    // reconnected and pointed at the test database again before anything runs on it.
    if (!c->Connected() || !c->Ping()) {
        c->Connect();
        exec(QStringLiteral("USE `%1`").arg(state().database));
    }
    // Frees any named locks this session still holds from the previous test case.
    ExecuteSQL(c, QStringLiteral("DO RELEASE_ALL_LOCKS()"));
    for (const QString &t : std::as_const(state().tables))
        exec(QStringLiteral("DELETE FROM `%1`").arg(t));
}

std::unique_ptr<TZConnection> M4TestDB::newConnection()
{
    conn();
    auto c = std::make_unique<TZConnection>();
    configure(*c, state().database);
    c->Connect();
    return c;
}

QString M4TestDB::databaseName()
{
    conn();
    return state().database;
}

void M4TestDB::exec(const QString &sql)
{
    TOMXDirQuery q(state().conn.get());
    q.SQL = sql;
    q.ExecSQL();
}

QString M4TestDB::value(const QString &sql)
{
    TOMXDirQuery q(conn());
    q.SQL = sql;
    q.Open();
    return q.FieldByIndex(0);
}

void M4TestDB::runScript(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("Cannot read %s", qPrintable(path));
    for (const QString &statement : splitScript(QString::fromUtf8(f.readAll()))) {
        try {
            exec(statement);
        } catch (const EDatabaseError &e) {
            qFatal("%s: %s\n%s", qPrintable(path), e.what(), qPrintable(statement.left(300)));
        }
    }
}

bool M4TestDB::killConnection(TZConnection *victim)
{
    const QString id = QString::number(victim->ConnectionNumber());
    // A connection number of 0 means no server session id is known, so nothing is killed and false
    // is returned.
    if (id == QLatin1String("0"))
        return false;
    exec(QStringLiteral("KILL ") + id);
    // Polls the server's process list for up to 10000 ms; the result is false if the session is
    // still listed by then.
    return QTest::qWaitFor([&] {
        return value(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID=") + id)
               == QLatin1String("0");
    }, 10000);
}

QString M4TestDB::restoreBackup(const QString &bkp, const QString &database)
{
    QProcess unzip;
    // bunzip2 -c writes the decompressed dump to standard output, which is read whole into memory;
    // a failed start, a crash or a non-zero exit returns its error output.
    unzip.start(QStringLiteral("bunzip2"), {QStringLiteral("-c"), bkp});
    if (!unzip.waitForFinished(-1) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        return QStringLiteral("bunzip2: ") + QString::fromLocal8Bit(unzip.readAllStandardError());
    const QByteArray text = unzip.readAllStandardOutput();
    exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(database));
    TZConnection c;
    configure(c, database);
    // --no-defaults keeps option files from overriding these settings. The password is passed only
    // when set, and a configured socket replaces host and port, as in configure().
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--user=") + c.User};
    if (!c.Password.isEmpty())
        args << QStringLiteral("--password=") + c.Password;
    if (!c.Socket.isEmpty())
        args << QStringLiteral("--protocol=SOCKET") << QStringLiteral("--socket=") + c.Socket;
    else
        args << QStringLiteral("--host=") + c.HostName << QStringLiteral("--port=%1").arg(c.Port);
    args << database;
    QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty())
        client = QStandardPaths::findExecutable(QStringLiteral("mysql"));
    QProcess p;
    p.start(client, args);
    p.write(text);
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("client: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString();
}

QString M4TestDB::tableSignature(const QString &database)
{
    TOMXDirQuery q(conn());
    q.SQL = QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA=\"%1\" ORDER BY TABLE_NAME")
                .arg(EscapeSQL(database));
    q.Open();
    QStringList tables;
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        tables << q.FieldByIndex(0);
    QStringList parts;
    for (const QString &t : tables) {
        const QString count = value(QStringLiteral("SELECT COUNT(*) FROM `%1`.`%2`").arg(database, t));
        TOMXDirQuery c(conn());
        c.SQL = QStringLiteral("CHECKSUM TABLE `%1`.`%2` EXTENDED").arg(database, t);
        c.Open();
        // Each table adds "name:rows:checksum", the checksum being column 1 of the CHECKSUM TABLE
        // row, so table a with 3 rows and an empty table b give "a:3:<sum> b:0:<sum>".
        parts << QStringLiteral("%1:%2:%3").arg(t, count, c.FieldByIndex(1));
    }
    return parts.join(QLatin1Char(' '));
}
