#pragma once
// Test database: one database per test process, created from db/schema.sql on the
// private test server (M4_TEST_SOCKET, or M4_TEST_HOST/M4_TEST_PORT; user root).
// reset() empties every table, so each test case starts from a fresh schema.
#include "db/omxcDirQuery.h"
#include <QString>
#include <memory>

class M4TestDB {
public:
    // The shared connection of the test process; creates the database on first use.
    static TZConnection *conn();
    // Empties every table of the test database. Call from init().
    static void reset();
    // Another client of the same database (the caller owns it).
    static std::unique_ptr<TZConnection> newConnection();
    static QString databaseName();
    // Runs a statement on conn(); throws EDatabaseError.
    static void exec(const QString &sql);
    // First column of the first row of a query on conn(), or empty text.
    static QString value(const QString &sql);
    // Applies the server connection settings (socket or host/port, root) to c.
    static void configure(TZConnection &c, const QString &database);
    // Runs an SQL script file (statements separated by ';' at line ends) on conn().
    static void runScript(const QString &path);
    // Unpacks a backup (bzip2 dump) and loads it with the command-line client into the new
    // database; empty text on success, else what failed.
    static QString restoreBackup(const QString &bkp, const QString &database);
    // Every table of database with its row count and checksum.
    static QString tableSignature(const QString &database);
    // Kills victim's server connection from conn() (KILL, as an administrator or the
    // server's idle timeout would) and waits until the server has dropped it.
    static bool killConnection(TZConnection *victim);
};

// Renames a table away for the scope, so that reading it fails.
struct TTableAway {
    explicit TTableAway(const QString &name) : table(name)
    {
        M4TestDB::exec(QStringLiteral("RENAME TABLE %1 TO %1_away").arg(table));
    }
    ~TTableAway() { ExecuteSQL(M4TestDB::conn(), QStringLiteral("RENAME TABLE %1_away TO %1").arg(table)); }
    QString table;
};
