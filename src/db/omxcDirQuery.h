#pragma once
// The console's database access: one connection, one small query object over it,
// and the SQL text helpers every window uses.
#include "base/omxcDatabaseError.h"
#include "base/omxcDateTime.h"
#include "db/omxcDbLog.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <stdexcept>

struct st_mysql;
struct st_mysql_res;

// One MariaDB Connector/C connection, utf8mb4, with a session sql_mode that keeps
// double-quoted literals and backslash escapes.
//
// When the server goes away (idle timeout, restart, KILL) the connection is marked lost
// and the next statement connects again with the same settings and session set-up. A
// read is re-run once after such a reconnect; a write never is (it may have run): it
// raises, and the next statement reconnects. A reconnect that fails leaves the
// connection lost (reads empty and failed, writes raise) until a later statement
// succeeds. While a transaction is open nothing reconnects: the transaction is gone
// with the connection, so reads fail and writes raise until its guard ends (see
// omxcGuards.h). A NewID or TNamedLock lock is gone with the connection too: the next
// write after the reconnect raises instead of storing a row its lock no longer covers.
class TZConnection {
public:
    TZConnection();
    ~TZConnection();
    TZConnection(const TZConnection &) = delete;
    TZConnection &operator=(const TZConnection &) = delete;

    QString HostName;
    QString Database;
    QString User;
    QString Password;
    int Port = 3306;
    QString Socket;            // unix socket; used instead of host/port when set
    QStringList Properties;    // "compress=1" asks for the compressed protocol
    QString Protocol = QStringLiteral("mysql-4.1");
    // A write first pings a connection that has been idle longer than this (ms);
    // 0 pings before every write, a negative value never.
    int PingAfterIdleMs = 10000;
    // Runs after every automatic reconnect (e.g. to register the new ConnectionNumber).
    // It may run statements; what it throws is logged and dropped.
    std::function<void()> OnReconnected;

    void Connect();            // throws EDatabaseError
    void Disconnect();
    // True from Connect to Disconnect, also while the link is lost and waits for the
    // next statement to reconnect.
    bool Connected() const;
    // False when the server went away (the error text is kept); cheap when it is fine.
    // Never reconnects.
    bool Ping();
    // The link is known to be gone and has not been re-established yet.
    bool Lost() const { return m_lost; }
    // The server's thread id of the current link (CONNECTION_ID()); 0 without one.
    qulonglong ConnectionNumber() const;
    // Automatic reconnects since Connect.
    int ReconnectCount() const { return m_reconnects; }
    bool InTransaction() const { return m_txDepth > 0; }

    QString LastErrorText() const;
    unsigned int LastErrorCode() const;
    st_mysql *handle() const { return m_mysql; }

private:
    st_mysql *m_mysql = nullptr;
    QString m_lastError;
    unsigned int m_lastCode = 0;
    bool m_open = false;
    bool m_lost = false;
    bool m_notifying = false;
    bool m_notifyAgain = false;
    int m_reconnects = 0;
    QElapsedTimer m_lastUse;
    int m_txDepth = 0;
    bool m_txLost = false;
    bool m_txRollbackOnly = false;
    QSet<QString> m_idLocks;   // NewID and TNamedLock lock names held by this session
    bool m_idLocksLost = false;

    friend class TOMXDirQuery;
    friend class TTransaction;
    friend class TNamedLock;
    friend int NewID(TZConnection *, const QString &, const QString &, int);
    friend void ReleaseID(TZConnection *, const QString &, int);
    void noteError();
    void setError(const QString &text, unsigned int code);
    void openHandle();
    void closeHandle();
    bool reconnect();
    void notifyReconnected();
    void markLost();
    void noteAnswered() { m_lastUse.restart(); }
    bool mayReconnect() const { return m_open && m_txDepth == 0; }
    bool prepareRead();
    void prepareWrite();
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction() noexcept;
    void endTransaction();
};

class TOMXDirQuery {
public:
    explicit TOMXDirQuery(TZConnection *connection);
    ~TOMXDirQuery();
    TOMXDirQuery(const TOMXDirQuery &) = delete;
    TOMXDirQuery &operator=(const TOMXDirQuery &) = delete;

    TZConnection *Connection;
    int RecordCount = 0;
    QString SQL;
    bool Active = false;

    // Errors swallowed: a failed query is an empty result (Failed() tells). After a
    // lost connection the statement is run once more on a new one, so run writes
    // through ExecSQL, never Open.
    void Open();
    // Runs a read and hands each row to onRow as it arrives, without holding the result
    // (for reads too large to keep); onColumns, when given, first gets the result's column
    // names. onRow must not use the connection. A read that breaks off midway is not run
    // again; false then, as for any failure, with the error readable as after Open.
    using TRowSink = std::function<void(const char *const *fields, const unsigned long *lengths)>;
    using TColumnSink = std::function<void(const QStringList &names)>;
    bool OpenStreamed(const TRowSink &onRow, const TColumnSink &onColumns = {});
    void Close();
    void ExecSQL();            // throws EDatabaseError with the server's message
    // The last Open or ExecSQL failed; its error stays readable until the next one.
    bool Failed() const { return m_failed; }
    unsigned int LastErrorCode() const { return m_errorCode; }
    QString LastErrorText() const { return m_errorText; }
    QString FieldByName(const QString &name) const;
    QString FieldByIndex(int index) const;
    QByteArray FieldBytesByName(const QString &name) const;   // byte-exact binary value
    QByteArray FieldBytesByIndex(int index) const;
    bool FieldIsNull(int index) const;
    int FieldCount() const;
    QString FieldName(int index) const;
    void Next();
    void First();
    int RecNo() const { return m_row; }       // 0-based current row
    // Rows affected by the last ExecSQL.
    qulonglong RowsAffected() const { return m_affected; }

    // Convenience readers with the house conversions (text to int default 0, ...).
    int FieldAsInt(const QString &name, int def = 0) const;
    qint64 FieldAsInt64(const QString &name, qint64 def = 0) const;
    double FieldAsFloat(const QString &name, double def = 0) const;
    TDateTime FieldAsDateTime(const QString &name) const;
    bool FieldAsFlag(const QString &name) const { return FieldByName(name) == QLatin1String("Y"); }

private:
    void fail(const char *what);
    void fail(const char *what, unsigned int code, const QString &text);
    bool sendRead(bool streamed, st_mysql_res *&res);
    int columnIndex(const QString &name) const;
    void loadRow() const;
    st_mysql_res *m_res = nullptr;
    int m_row = 0;
    qulonglong m_affected = 0;
    mutable char **m_rowData = nullptr;
    mutable unsigned long *m_lengths = nullptr;
    mutable int m_loadedRow = -1;
    QVector<QString> m_names;
    bool m_failed = false;
    unsigned int m_errorCode = 0;
    QString m_errorText;
};

// Runs a statement and ignores every error.
void ExecuteSQL(TZConnection *connection, const QString &sql);

QString EscapeSQL(const QString &text);
// Escapes binary bytes for a quoted literal; bytes 0x80..0xFF stay raw bytes on the wire.
QString EscapeSQLBytes(const QByteArray &bytes);
// Escapes the device's bytes from its current position to its end.
QString EscapeSQLStream(QIODevice &stream);

QString ZeroPad(int number, int width);
QString SQLDate(TDateTime dt);
QString SQLTime(TDateTime dt);
QString DateTimeToSQL(TDateTime dt);
// "yyyy-MM-dd hh:mm:ss" (a fraction of a second after it is ignored), "yyyy-MM-dd" or
// "hh:mm:ss" as the server sends them; empty text (NULL) is the zero value. Anything
// else, and a date or time the calendar lacks ("2026-02-30", "0000-00-00", "24:00:00"),
// is invalid.
TDateTime SQLToDateTime(const QString &text);
int MonthDays(int month, int year);
double StrToFloatAny(const QString &text, double def);
QString FloatToSQL(double value);
QString ExtractToken(QString &text, const QSet<QChar> &delimiters);
// The bytes sent to the server for a statement text.
QByteArray SQLTextBytes(const QString &sql);
int StrToIntDef(const QString &text, int def);
qint64 StrToInt64Def(const QString &text, qint64 def);
// A whole number in a field's bytes as the server sends it (streamed reads); def for
// anything else, NULL and values out of range included.
qint64 RawToInt64Def(const char *text, unsigned long length, qint64 def);

// Next free ID of table.column inside [base, base + 1000000), held under a named
// server lock until ReleaseID. Throws EDatabaseError when no ID can be had.
int NewID(TZConnection *connection, const QString &table, const QString &column, int base);
void ReleaseID(TZConnection *connection, const QString &table, int id);
