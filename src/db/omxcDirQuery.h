#pragma once
// The console's database access: one connection, one small query object over it,
// and the SQL text helpers every window uses.
#include "base/omxcDatabaseError.h"
#include "base/omxcDateTime.h"
#include <QByteArray>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <stdexcept>

struct st_mysql;
struct st_mysql_res;

// One MariaDB Connector/C connection, utf8mb4, with a session sql_mode that keeps
// double-quoted literals and backslash escapes.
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

    void Connect();            // throws EDatabaseError
    void Disconnect();
    bool Connected() const;
    // False when the server went away (the error text is kept); cheap when it is fine.
    bool Ping();

    QString LastErrorText() const;
    unsigned int LastErrorCode() const;
    st_mysql *handle() const { return m_mysql; }

private:
    st_mysql *m_mysql = nullptr;
    QString m_lastError;
    unsigned int m_lastCode = 0;
    friend class TOMXDirQuery;
    void noteError();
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

    void Open();               // errors swallowed: a failed query is an empty result
    void Close();
    void ExecSQL();            // throws EDatabaseError with the server's message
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
    int columnIndex(const QString &name) const;
    void loadRow() const;
    st_mysql_res *m_res = nullptr;
    int m_row = 0;
    qulonglong m_affected = 0;
    mutable char **m_rowData = nullptr;
    mutable unsigned long *m_lengths = nullptr;
    mutable int m_loadedRow = -1;
    QVector<QString> m_names;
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
TDateTime SQLToDateTime(const QString &text);
int MonthDays(int month, int year);
double StrToFloatAny(const QString &text, double def);
QString FloatToSQL(double value);
QString ExtractToken(QString &text, const QSet<QChar> &delimiters);
// The bytes sent to the server for a statement text.
QByteArray SQLTextBytes(const QString &sql);
int StrToIntDef(const QString &text, int def);
qint64 StrToInt64Def(const QString &text, qint64 def);

// Next free ID of table.column inside [base, base + 1000000), held under a named
// server lock until ReleaseID. Throws EDatabaseError when no ID can be had.
int NewID(TZConnection *connection, const QString &table, const QString &column, int base);
void ReleaseID(TZConnection *connection, const QString &table, int id);
