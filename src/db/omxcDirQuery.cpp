/*
 * Wraps the MySQL C client in a connection (TZConnection) and a query (TOMXDirQuery), plus text
 * helpers for building and reading SQL. A query sends its text through its connection. Reads pass
 * prepareRead and may reconnect once when the link was lost before any answer; writes pass
 * prepareWrite and are never sent twice. A link-lost error makes markLost close the handle and
 * flag any open transaction and held ID locks as lost, so a later commit or write fails instead of
 * carrying on in a fresh session. Open stores results client-side and loadRow fetches rows lazily;
 * NewID and ReleaseID reserve IDs through server named locks recorded on the connection.
 */
#include "db/omxcDirQuery.h"

#include <mysql.h>
#include <errmsg.h>
#include <mysqld_error.h>

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Binary bytes 0x80..0xFF travel inside statement texts as U+F780..U+F7FF and are
// put back as raw bytes when the text is sent (see sqlBytes). EscapeSQL writes those
// characters of ordinary text as their UTF-8 bytes in the same form.
constexpr ushort kRawByteBase = 0xF700;

bool isRawByte(ushort u) { return u >= kRawByteBase + 0x80 && u <= kRawByteBase + 0xFF; }

// Turns statement text into wire bytes. Text without raw-byte characters is plain UTF-8. Otherwise
// each run of ordinary characters is UTF-8 encoded and each raw-byte character becomes its low
// byte, e.g. U+F7A9 becomes the single byte 0xA9.
QByteArray sqlBytesImpl(const QString &sql)
{
    // A first scan lets the common case skip the piecewise copy below.
    bool hasRaw = false;
    for (QChar c : sql) {
        if (isRawByte(c.unicode())) {
            hasRaw = true;
            break;
        }
    }
    if (!hasRaw)
        return sql.toUtf8();
    QByteArray out;
    out.reserve(sql.size() + 16);
    qsizetype start = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const ushort u = sql.at(i).unicode();
        if (isRawByte(u)) {
            // The ordinary run before a raw byte is flushed first, so the bytes keep the order of
            // the text.
            if (i > start)
                out += QStringView(sql).mid(start, i - start).toUtf8();
            out += char(u & 0xFF);
            start = i + 1;
        }
    }
    // The run after the last raw byte is still pending here.
    if (start < sql.size())
        out += QStringView(sql).mid(start).toUtf8();
    return out;
}

// Session settings every connection of the console relies on.
const char *kSessionInit =
    "SET SESSION sql_mode=TRIM(BOTH ',' FROM REPLACE(REPLACE(REPLACE(REPLACE("
    "CONCAT(',',@@SESSION.sql_mode,','),',ANSI_QUOTES,',','),',NO_BACKSLASH_ESCAPES,',','),"
    "',ANSI,',','),',ANSI_QUOTES,',','))";

// Backslash-escapes the characters that could end or corrupt a quoted literal (NUL, newline,
// carriage return, Ctrl-Z, both quote marks and backslash); every other character passes through.
// This relies on NO_BACKSLASH_ESCAPES and ANSI_QUOTES being off, which the session init removes
// from sql_mode.
void appendEscaped(QString &out, ushort c)
{
    switch (c) {
    case 0x00: out += QLatin1String("\\0"); break;
    case 0x0A: out += QLatin1String("\\n"); break;
    case 0x0D: out += QLatin1String("\\r"); break;
    case 0x1A: out += QLatin1String("\\Z"); break;
    case 0x22: out += QLatin1String("\\\""); break;
    case 0x27: out += QLatin1String("\\'"); break;
    case 0x5C: out += QLatin1String("\\\\"); break;
    default: out += QChar(c); break;
    }
}

QByteArray sqlBytes(const QString &sql) { return sqlBytesImpl(sql); }

const char *kTransactionLost = "The connection to the database was lost; the open transaction was rolled back "
                               "and nothing of it is stored";
const char *kNotConnected = "Not connected to the database";

// Errors after which the link is gone: the server closed it or cannot be reached.
bool isLinkLost(unsigned int code)
{
    // Only these codes count as a broken link. Callers treat every other error as a real answer
    // from the server and keep the connection.
    switch (code) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case ER_CONNECTION_KILLED:
    case ER_SERVER_SHUTDOWN:
    case 4031:                  // a MySQL 8 server dropped the idle client
        return true;
    default:
        return false;
    }
}

// The values of the quoted literals of a statement, unescaped as the server reads them.
QStringList quotedValues(const QString &sql)
{
    // Scans left to right. Backtick-quoted identifiers are skipped whole, so a quote inside one
    // starts no literal, and an unclosed backtick ends the scan.
    QStringList values;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar q = sql.at(i);
        if (q == QLatin1Char('`')) {
            const qsizetype end = sql.indexOf(q, i + 1);
            i = end < 0 ? n : end;
            continue;
        }
        if (q != QLatin1Char('"') && q != QLatin1Char('\''))
            continue;
        QString v;
        for (++i; i < n; ++i) {
            const QChar c = sql.at(i);
            // A backslash takes the next character: \0, \n, \r, \t and \Z become their control
            // characters, and anything else (such as \' or \\) becomes itself. A backslash that is
            // the last character is kept as it is.
            if (c == QLatin1Char('\\') && i + 1 < n) {
                const QChar e = sql.at(++i);
                switch (e.unicode()) {
                case '0': v += QChar(0); break;
                case 'n': v += QLatin1Char('\n'); break;
                case 'r': v += QLatin1Char('\r'); break;
                case 't': v += QLatin1Char('\t'); break;
                case 'Z': v += QChar(0x1A); break;
                default: v += e; break;
                }
            } else if (c == q) {
                // A doubled quote is one literal quote, e.g. 'it''s' yields it's; a single closing
                // quote ends the value.
                if (i + 1 < n && sql.at(i + 1) == q) {
                    v += q;
                    ++i;
                } else {
                    break;
                }
            } else {
                v += c;
            }
        }
        // An unterminated literal is still added, holding everything up to the end of the text.
        values << v;
    }
    return values;
}

// The server's error text without the pieces of the statement it quotes: the text
// after "near" of a syntax error, and any of the statement's values (a typed
// password, a name) that the message repeats, also when cut short.
QString redactedError(unsigned int code, QString text, const QString &sql)
{
    // For a syntax error, the text between "near '" and the last "' at line" becomes "...". When
    // that tail is missing, everything after "near '" is replaced.
    const QLatin1String cut("...");
    if (code == ER_PARSE_ERROR || code == ER_SYNTAX_ERROR) {
        const QLatin1String near("near '");
        qsizetype from = text.indexOf(near);
        if (from >= 0) {
            from += near.size();
            qsizetype to = text.lastIndexOf(QLatin1String("' at line"));
            if (to < from)
                to = text.size();
            text.replace(from, to - from, cut);
        }
    }
    // Then each quoted value of the statement is hidden. Values under four characters are matched
    // only where they appear in quotes, so short values do not match inside unrelated words.
    // Longer values are found by their first 16 characters, so an echo the server cut short is
    // found too.
    for (const QString &v : quotedValues(sql)) {
        if (v.isEmpty())
            continue;
        if (v.size() < 4) {
            text.replace(QLatin1Char('\'') + v + QLatin1Char('\''), QLatin1Char('\'') + cut + QLatin1Char('\''));
            continue;
        }
        const QString head = v.left(16);
        // When the text at the match is the whole value, only that is replaced. Otherwise the
        // replacement runs to the next quote or to the end of the text, which covers a truncated
        // echo. The search resumes just past the inserted "...", so the replacement is not matched
        // again.
        for (qsizetype at = text.indexOf(head); at >= 0; at = text.indexOf(head, at + cut.size())) {
            qsizetype end = at + v.size();
            if (QStringView(text).mid(at, v.size()) != v) {
                end = text.indexOf(QLatin1Char('\''), at + head.size());
                if (end < 0)
                    end = text.size();
            }
            text.replace(at, end - at, cut);
        }
    }
    return text;
}

// Further results of a multi-statement, so the connection stays usable.
void drainResults(MYSQL *my)
{
    // mysql_next_result returns 0 while another result follows. Every extra set must be read and
    // freed, or the next query on the handle fails as out of sync.
    while (mysql_more_results(my) && mysql_next_result(my) == 0) {
        if (MYSQL_RES *extra = mysql_store_result(my))
            mysql_free_result(extra);
    }
}

// Names come in field order, so a position here is the row column index that FieldByIndex reads.
QStringList columnNames(MYSQL_RES *res)
{
    const unsigned int n = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    QStringList names;
    names.reserve(int(n));
    for (unsigned int i = 0; i < n; ++i)
        names.append(QString::fromUtf8(fields[i].name, int(fields[i].name_length)));
    return names;
}

} // namespace

Q_LOGGING_CATEGORY(lcDb, "m4.db")

QByteArray SQLTextBytes(const QString &sql) { return sqlBytesImpl(sql); }

// ---------------------------------------------------------------- TZConnection

TZConnection::TZConnection() = default;

// Destruction clears everything as an explicit Disconnect does. Stored results of live queries
// stay readable (see closeHandle).
TZConnection::~TZConnection() { Disconnect(); }

// Copies the client library's last error from the handle; with no handle, the previous error
// stays.
void TZConnection::noteError()
{
    if (m_mysql)
        setError(QString::fromUtf8(mysql_error(m_mysql)), mysql_errno(m_mysql));
}

void TZConnection::setError(const QString &text, unsigned int code)
{
    m_lastError = text;
    m_lastCode = code;
}

// Creates and connects a fresh handle, and throws EDatabaseError on failure with the handle
// already closed. It sets the charset to utf8mb4, runs the session init on every connect, sets a
// 10-second connect timeout, and turns off the library's own auto-reconnect, so this class alone
// decides about lost links.
void TZConnection::openHandle()
{
    m_mysql = mysql_init(nullptr);
    if (!m_mysql) {
        setError(QStringLiteral("Out of memory"), CR_OUT_OF_MEMORY);
        throw EDatabaseError(m_lastError, m_lastCode);
    }
    mysql_options(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(m_mysql, MYSQL_INIT_COMMAND, kSessionInit);
    unsigned int timeout = 10;
    mysql_options(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    my_bool reconnect = 0;
    mysql_options(m_mysql, MYSQL_OPT_RECONNECT, &reconnect);
    // Only the property compress=1 is acted on (any case, surrounding spaces ignored); other
    // properties are not read here.
    for (const QString &p : Properties) {
        if (p.trimmed().compare(QLatin1String("compress=1"), Qt::CaseInsensitive) == 0)
            mysql_options(m_mysql, MYSQL_OPT_COMPRESS, nullptr);
    }
    // A socket path forces the socket protocol. With no socket, localhost leaves the choice to the
    // library and any other host uses TCP.
    unsigned int protocol = Socket.isEmpty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
    if (Socket.isEmpty() && HostName.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        protocol = MYSQL_PROTOCOL_DEFAULT;
    mysql_options(m_mysql, MYSQL_OPT_PROTOCOL, &protocol);

    const QByteArray host = HostName.toUtf8(), user = User.toUtf8(), pass = Password.toUtf8(),
                     db = Database.toUtf8(), sock = Socket.toUtf8();
    // With a socket the host is passed as null, so the library connects through the socket. An
    // empty host or database is also passed as null, meaning the library's default host and no
    // default database.
    if (!mysql_real_connect(m_mysql, (host.isEmpty() || !sock.isEmpty()) ? nullptr : host.constData(), user.constData(),
                            pass.constData(), db.isEmpty() ? nullptr : db.constData(),
                            unsigned(Port), sock.isEmpty() ? nullptr : sock.constData(), 0)) {
        noteError();
        closeHandle();
        throw EDatabaseError(m_lastError, m_lastCode);
    }
    // Starts the idle clock that prepareWrite compares against PingAfterIdleMs.
    m_lastUse.start();
}

void TZConnection::closeHandle()
{
    // Stored results do not refer to the handle, so open queries keep their rows.
    if (m_mysql) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
}

void TZConnection::Connect()
{
    // Always starts from a clean Disconnect, so the reconnect count, transaction depth and ID
    // locks of an earlier session are dropped.
    Disconnect();
    try {
        openHandle();
    } catch (const EDatabaseError &e) {
        qCWarning(lcDb, "connect failed: error %u: %s", e.code(), qUtf8Printable(e.message()));
        throw;
    }
    // m_open is set only after a successful open; a failed Connect leaves the connection closed.
    m_open = true;
}

void TZConnection::Disconnect()
{
    // Resets every per-session flag, so a later Connect starts with no transaction and no held
    // locks.
    closeHandle();
    m_open = false;
    m_lost = false;
    m_reconnects = 0;
    m_txDepth = 0;
    m_txLost = false;
    m_txRollbackOnly = false;
    m_idLocks.clear();
    m_idLocksLost = false;
}

bool TZConnection::Connected() const { return m_open; }

bool TZConnection::Ping()
{
    // Returns false at once when the link is already lost, without asking the server. A successful
    // ping counts as an answer; a link-lost failure marks the connection lost.
    if (!m_mysql || m_lost)
        return false;
    if (mysql_ping(m_mysql) == 0) {
        noteAnswered();
        return true;
    }
    noteError();
    if (isLinkLost(m_lastCode))
        markLost();
    return false;
}

qulonglong TZConnection::ConnectionNumber() const
{
    // The server's thread id of this session, or 0 when there is no live link; it changes with
    // each reconnect.
    return m_mysql && !m_lost ? qulonglong(mysql_thread_id(m_mysql)) : 0;
}

QString TZConnection::LastErrorText() const { return m_lastError; }
unsigned int TZConnection::LastErrorCode() const { return m_lastCode; }

void TZConnection::markLost()
{
    // Runs once per loss. An open transaction is flagged lost rather than ended, so its commit, or
    // a write inside it, fails. The server freed the held ID locks with the session, so they are
    // dropped and flagged for the next write.
    if (m_lost)
        return;
    qCWarning(lcDb, "connection lost: error %u: %s", m_lastCode, qUtf8Printable(m_lastError));
    m_lost = true;
    closeHandle();
    if (m_txDepth > 0)
        m_txLost = true;
    if (!m_idLocks.isEmpty()) {
        m_idLocks.clear();
        m_idLocksLost = true;
    }
}

bool TZConnection::reconnect()
{
    // Replaces the handle without touching the transaction or lock flags; callers check whether
    // reconnecting is allowed before calling this. Success is counted in m_reconnects and runs
    // OnReconnected.
    closeHandle();
    try {
        openHandle();
    } catch (const EDatabaseError &e) {
        qCWarning(lcDb, "reconnect failed: error %u: %s", e.code(), qUtf8Printable(e.message()));
        return false;
    }
    m_lost = false;
    ++m_reconnects;
    qCInfo(lcDb, "reconnected as connection %llu", ConnectionNumber());
    notifyReconnected();
    return true;
}

void TZConnection::notifyReconnected()
{
    if (!OnReconnected)
        return;
    // A reconnect inside the callback runs it again afterwards, not nested.
    if (m_notifying) {
        m_notifyAgain = true;
        return;
    }
    m_notifying = true;
    // The callback runs up to three times in a row. A run that itself caused a reconnect (setting
    // m_notifyAgain) asks for one more run, and the third run ends the loop whatever happens.
    // Exceptions are logged and swallowed, so the reconnect still counts as a success.
    for (int round = 0; round < 3; ++round) {
        m_notifyAgain = false;
        try {
            OnReconnected();
        } catch (const std::exception &e) {
            qCWarning(lcDb, "after reconnect: %s", e.what());
        } catch (...) {
            qCWarning(lcDb, "after reconnect: unknown error");
        }
        if (!m_notifyAgain)
            break;
    }
    m_notifying = false;
}

bool TZConnection::prepareRead()
{
    if (!m_open) {
        setError(QString::fromLatin1(kNotConnected), CR_SERVER_GONE_ERROR);
        return false;
    }
    // Reads may reconnect silently, except inside a transaction. A fresh session would run the
    // rest outside the lost transaction, so the read fails with the transaction-lost text.
    if (!m_lost)
        return true;
    if (m_txDepth > 0) {
        setError(QString::fromLatin1(kTransactionLost), CR_SERVER_GONE_ERROR);
        return false;
    }
    return reconnect();
}

void TZConnection::prepareWrite()
{
    if (!m_open)
        throw EDatabaseError(QString::fromLatin1(kNotConnected), CR_SERVER_GONE_ERROR);
    // A link idle for at least PingAfterIdleMs is pinged before the write. This finds a dead link
    // before sending, not through a failed write that cannot be resent. A negative value turns
    // this off; 0 pings before every write.
    if (!m_lost && PingAfterIdleMs >= 0 && m_lastUse.elapsed() >= PingAfterIdleMs)
        Ping();
    if (m_lost) {
        if (m_txDepth > 0) {
            setError(QString::fromLatin1(kTransactionLost), CR_SERVER_GONE_ERROR);
            throw EDatabaseError(m_lastError, m_lastCode);
        }
        if (!reconnect())
            throw EDatabaseError(m_lastError, m_lastCode);
    }
    // Reported only once: the flag is cleared before throwing, so the next write goes ahead.
    if (m_idLocksLost) {
        m_idLocksLost = false;
        setError(QStringLiteral("The connection to the database was lost and with it the lock of a new ID "
                                "or of a check; take a new ID and check again"),
                 CR_SERVER_GONE_ERROR);
        throw EDatabaseError(m_lastError, m_lastCode);
    }
}

void TZConnection::beginTransaction()
{
    // Nested begins only count depth, and only the outermost sends START TRANSACTION. The depth is
    // set after the statement succeeds, so a failed start leaves no transaction open.
    if (m_txDepth > 0) {
        ++m_txDepth;
        return;
    }
    TOMXDirQuery q(this);
    q.SQL = QStringLiteral("START TRANSACTION");
    q.ExecSQL();
    m_txDepth = 1;
    m_txLost = false;
    m_txRollbackOnly = false;
}

void TZConnection::commitTransaction()
{
    if (m_txDepth == 0)
        throw EDatabaseError(QStringLiteral("No transaction is open"));
    // Inner commits only step the depth down. The outermost commits only when nothing was lost and
    // no inner level rolled back: begin, begin, rollback, commit rolls the whole transaction back
    // and throws.
    if (m_txDepth > 1) {
        --m_txDepth;
        return;
    }
    if (m_txLost) {
        endTransaction();
        throw EDatabaseError(QString::fromLatin1(kTransactionLost), CR_SERVER_GONE_ERROR);
    }
    if (m_txRollbackOnly) {
        rollbackTransaction();
        throw EDatabaseError(QStringLiteral("The transaction was rolled back because a part of it failed"));
    }
    TOMXDirQuery q(this);
    q.SQL = QStringLiteral("COMMIT");
    try {
        q.ExecSQL();
    } catch (const EDatabaseError &) {
        // A failed COMMIT is rolled back before rethrowing, which leaves the depth at 0.
        rollbackTransaction();
        throw;
    }
    endTransaction();
}

void TZConnection::rollbackTransaction() noexcept
{
    if (m_txDepth == 0)
        return;
    // An inner rollback marks the whole transaction rollback-only instead of ending it. The method
    // never throws, so it can run from error paths.
    if (m_txDepth > 1) {
        --m_txDepth;
        m_txRollbackOnly = true;
        return;
    }
    // A lost link took the transaction with it; there is nothing left to roll back.
    if (!m_txLost && !m_lost) {
        try {
            TOMXDirQuery q(this);
            q.SQL = QStringLiteral("ROLLBACK");
            q.ExecSQL();
        } catch (...) {
            // Whatever is left open on the server must not reach later statements:
            // drop the link, which ends the transaction there.
            if (!m_lost)
                markLost();
        }
    }
    // The transaction state ends in every outcome of the outermost rollback.
    endTransaction();
}

void TZConnection::endTransaction()
{
    m_txDepth = 0;
    m_txLost = false;
    m_txRollbackOnly = false;
}

// ---------------------------------------------------------------- TOMXDirQuery

TOMXDirQuery::TOMXDirQuery(TZConnection *connection) : Connection(connection) {}

TOMXDirQuery::~TOMXDirQuery() { Close(); }

void TOMXDirQuery::Close()
{
    // Frees the stored result and resets the row position. m_loadedRow -1 makes the next loadRow
    // seek.
    RecordCount = 0;
    if (m_res) {
        mysql_free_result(m_res);
        m_res = nullptr;
    }
    Active = false;
    m_row = 0;
    m_loadedRow = -1;
    m_rowData = nullptr;
    m_lengths = nullptr;
    m_names.clear();
}

void TOMXDirQuery::fail(const char *what)
{
    // Takes the connection's last error, or the not-connected text when the query has no
    // connection.
    if (Connection)
        fail(what, Connection->LastErrorCode(), Connection->LastErrorText());
    else
        fail(what, CR_SERVER_GONE_ERROR, QString::fromLatin1(kNotConnected));
}

void TOMXDirQuery::fail(const char *what, unsigned int code, const QString &text)
{
    // Only the logged text passes through redactedError, so statement values stay out of the log.
    // m_errorText keeps the server's full message.
    m_failed = true;
    m_errorCode = code;
    m_errorText = text;
    qCWarning(lcDb, "%s failed: error %u: %s", what, m_errorCode,
              qUtf8Printable(redactedError(m_errorCode, m_errorText, SQL)));
}

// Sends SQL as a read, reconnecting once when the link was lost before any answer; res
// stays null for a statement without a result set. False, with the error noted, on failure.
bool TOMXDirQuery::sendRead(bool streamed, MYSQL_RES *&res)
{
    // The bytes are built once and reused for the second attempt.
    const QByteArray sql = sqlBytes(SQL);
    res = nullptr;
    // At most two sends. After a link-lost error the connection is marked lost, and the next
    // round's prepareRead reconnects. A second loss, or mayReconnect() refusing, ends the loop.
    for (int attempt = 0;; ++attempt) {
        if (!Connection->prepareRead()) {
            fail("read");
            return false;
        }
        MYSQL *my = Connection->handle();
        if (mysql_real_query(my, sql.constData(), sql.size()) == 0) {
            // mysql_use_result leaves rows on the server to be fetched one by one;
            // mysql_store_result pulls them all now.
            res = streamed ? mysql_use_result(my) : mysql_store_result(my);
            // No result set: a statement without one, or an error while reading it.
            if (res || mysql_field_count(my) == 0)
                return true;
        }
        Connection->noteError();
        // Any other error is a real answer from the server, so the link stays up and the statement
        // is not sent again.
        if (!isLinkLost(Connection->LastErrorCode())) {
            Connection->noteAnswered();
            fail("read");
            return false;
        }
        Connection->markLost();
        if (attempt > 0 || !Connection->mayReconnect()) {
            fail("read");
            return false;
        }
    }
}

// Loads the whole result into memory. Failures throw nothing: Active stays false and the error is
// noted on the query.
void TOMXDirQuery::Open()
{
    if (!Connection || !Connection->Connected()) {
        fail("read", CR_SERVER_GONE_ERROR, QString::fromLatin1(kNotConnected));
        return;
    }
    Close();
    m_failed = false;
    MYSQL_RES *res = nullptr;
    if (!sendRead(false, res))
        return;
    MYSQL *my = Connection->handle();
    Connection->noteAnswered();
    // A statement without a result set leaves Active false and RecordCount 0.
    if (!res)
        return;
    // Only the first result set is kept; further ones of a multi-statement are discarded.
    drainResults(my);
    m_res = res;
    m_names = columnNames(res);
    RecordCount = int(mysql_num_rows(res));
    m_row = 0;
    Active = true;
}

// Hands each row to onRow as it arrives, without storing it, so the row pointers are valid only
// during the call. Active stays false. Once rows have been received nothing is resent, because
// sendRead's retry ends before fetching starts.
bool TOMXDirQuery::OpenStreamed(const TRowSink &onRow, const TColumnSink &onColumns)
{
    Close();
    if (!Connection || !Connection->Connected()) {
        fail("read", CR_SERVER_GONE_ERROR, QString::fromLatin1(kNotConnected));
        return false;
    }
    m_failed = false;
    MYSQL_RES *res = nullptr;
    if (!sendRead(true, res))
        return false;
    MYSQL *my = Connection->handle();
    if (!res) {
        Connection->noteAnswered();
        return true;
    }
    if (onColumns)
        onColumns(columnNames(res));
    while (MYSQL_ROW row = mysql_fetch_row(res))
        onRow(row, mysql_fetch_lengths(res));
    // mysql_fetch_row returns null both at the end and on an error; only mysql_errno tells the two
    // apart.
    const bool broken = mysql_errno(my) != 0;
    if (broken)
        Connection->noteError();
    mysql_free_result(res);
    if (broken) {
        if (isLinkLost(Connection->LastErrorCode()))
            Connection->markLost();
        else
            Connection->noteAnswered();
        fail("read");
        return false;
    }
    drainResults(my);
    Connection->noteAnswered();
    return true;
}

void TOMXDirQuery::ExecSQL()
{
    // Throws EDatabaseError on every failure, unlike Open. m_affected sums the affected rows over
    // every result of a multi-statement.
    RecordCount = 0;
    m_loadedRow = -1;
    m_affected = 0;
    if (!Connection || !Connection->Connected()) {
        fail("write", CR_SERVER_GONE_ERROR, QString::fromLatin1(kNotConnected));
        throw EDatabaseError(m_errorText, m_errorCode);
    }
    try {
        Connection->prepareWrite();
    } catch (const EDatabaseError &) {
        fail("write");
        throw;
    }
    MYSQL *my = Connection->handle();
    const QByteArray sql = sqlBytes(SQL);
    if (mysql_real_query(my, sql.constData(), sql.size()) != 0) {
        Connection->noteError();
        fail("write");
        // It may have run before the link broke, so it is not sent again.
        if (isLinkLost(m_errorCode))
            Connection->markLost();
        else
            Connection->noteAnswered();
        throw EDatabaseError(m_errorText, m_errorCode);
    }
    Connection->noteAnswered();
    m_failed = false;
    // A SELECT run through ExecSQL (RELEASE_LOCK) leaves a result that must be read.
    do {
        // Result sets are freed unread; only statements without a result set add to m_affected.
        if (MYSQL_RES *res = mysql_store_result(my))
            mysql_free_result(res);
        else if (mysql_field_count(my) == 0)
            m_affected += mysql_affected_rows(my);
    } while (mysql_more_results(my) && mysql_next_result(my) == 0);
}

void TOMXDirQuery::loadRow() const
{
    // Fetches only when m_row has moved. A step to the next row continues with mysql_fetch_row;
    // any other move (First, or the first read after Open) seeks. E.g. loaded row 3 and m_row 4
    // fetch on, while m_row 0 seeks.
    if (m_loadedRow == m_row)
        return;
    // Seeking walks the row list from its start, so walk forward where we can.
    if (m_loadedRow < 0 || m_row != m_loadedRow + 1)
        mysql_data_seek(m_res, my_ulonglong(m_row));
    m_rowData = mysql_fetch_row(m_res);
    m_lengths = m_rowData ? mysql_fetch_lengths(m_res) : nullptr;
    m_loadedRow = m_row;
}

int TOMXDirQuery::columnIndex(const QString &name) const
{
    // Case-insensitive linear search. With duplicate names the first match wins; -1 when absent,
    // which the field getters treat as out of range.
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QByteArray TOMXDirQuery::FieldBytesByIndex(int index) const
{
    // Empty for no rows, an index out of range or SQL NULL; FieldIsNull tells NULL apart from an
    // empty value.
    if (!Active || RecordCount < 1 || !m_res || index < 0 || index >= m_names.size())
        return QByteArray();
    loadRow();
    if (!m_rowData || !m_rowData[index])
        return QByteArray();
    // Copied with its length, so binary data keeps its NUL bytes.
    return QByteArray(m_rowData[index], qsizetype(m_lengths[index]));
}

QString TOMXDirQuery::FieldByIndex(int index) const
{
    if (!Active || RecordCount < 1 || !m_res || index < 0 || index >= m_names.size())
        return QString();
    loadRow();
    if (!m_rowData || !m_rowData[index])
        return QString();
    // Text is read as UTF-8, matching the utf8mb4 charset set on the handle.
    return QString::fromUtf8(m_rowData[index], qsizetype(m_lengths[index]));
}

QString TOMXDirQuery::FieldByName(const QString &name) const { return FieldByIndex(columnIndex(name)); }
QByteArray TOMXDirQuery::FieldBytesByName(const QString &name) const { return FieldBytesByIndex(columnIndex(name)); }

bool TOMXDirQuery::FieldIsNull(int index) const
{
    if (!Active || RecordCount < 1 || !m_res || index < 0 || index >= m_names.size())
        return true;
    loadRow();
    return !m_rowData || !m_rowData[index];
}

int TOMXDirQuery::FieldCount() const { return Active ? int(m_names.size()) : 0; }
// QStringList::value gives an empty string for an index out of range.
QString TOMXDirQuery::FieldName(int index) const { return m_names.value(index); }

void TOMXDirQuery::Next()
{
    // Stops on the last row and never goes past it, so there is no end-of-data state; loops must
    // count up to RecordCount.
    if (Active && RecordCount >= 1 && m_row < RecordCount - 1)
        ++m_row;
}

void TOMXDirQuery::First()
{
    if (Active && RecordCount >= 1)
        m_row = 0;
}

// A missing column, NULL or text that does not parse gives def.
int TOMXDirQuery::FieldAsInt(const QString &name, int def) const { return StrToIntDef(FieldByName(name), def); }
qint64 TOMXDirQuery::FieldAsInt64(const QString &name, qint64 def) const { return StrToInt64Def(FieldByName(name), def); }
double TOMXDirQuery::FieldAsFloat(const QString &name, double def) const { return StrToFloatAny(FieldByName(name), def); }
TDateTime TOMXDirQuery::FieldAsDateTime(const QString &name) const { return SQLToDateTime(FieldByName(name)); }

// ---------------------------------------------------------------- helpers

void ExecuteSQL(TZConnection *connection, const QString &sql)
{
    // Errors are swallowed, for statements whose failure the caller does not need to know about. A
    // failed statement is still logged by the query.
    try {
        TOMXDirQuery q(connection);
        q.SQL = sql;
        q.ExecSQL();
    } catch (...) {
    }
}

// Escapes text for a quoted literal. A character in the raw-byte range that occurs in ordinary
// text is written as its three UTF-8 bytes, each as a raw-byte character, so sqlBytes sends the
// character's real UTF-8 instead of one bare byte. E.g. U+F780 becomes the bytes EF 9E 80.
QString EscapeSQL(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (isRawByte(u)) {
            for (char b : QString(c).toUtf8())
                out += QChar(ushort(kRawByteBase + uchar(b)));
        } else {
            appendEscaped(out, u);
        }
    }
    return out;
}

QString EscapeSQLBytes(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size() + 16);
    // Bytes below 0x80 are escaped as ASCII. Bytes 0x80..0xFF become raw-byte characters, so
    // binary data passes through a QString unchanged to the wire.
    for (char ch : bytes) {
        const uchar b = uchar(ch);
        if (b >= 0x80)
            out += QChar(ushort(kRawByteBase + b));
        else
            appendEscaped(out, b);
    }
    return out;
}

QString EscapeSQLStream(QIODevice &stream)
{
    // Reads everything left in the stream from its current position.
    return EscapeSQLBytes(stream.readAll());
}

QString ZeroPad(int number, int width)
{
    QString s = QString::number(number);
    // Numbers already as wide as width or wider are left whole, e.g. ZeroPad(12345, 4) gives
    // "12345".
    while (s.size() < width)
        s.prepend(QLatin1Char('0'));
    return s;
}

QString SQLDate(TDateTime dt)
{
    int y, m, d;
    dt.decode(y, m, d);
    return ZeroPad(y, 4) + QLatin1Char('-') + ZeroPad(m, 2) + QLatin1Char('-') + ZeroPad(d, 2);
}

QString SQLTime(TDateTime dt)
{
    int h, m, s;
    dt.decodeTime(h, m, s);
    return ZeroPad(h, 2) + QLatin1Char(':') + ZeroPad(m, 2) + QLatin1Char(':') + ZeroPad(s, 2);
}

QString DateTimeToSQL(TDateTime dt)
{
    QString out;
    // Omits the date when the whole-day part is 0 and the time when it is midnight. A pure time
    // gives "hh:mm:ss", a date at midnight gives "yyyy-mm-dd", and a zero value gives an empty
    // string.
    if (dt.wholeDays() != 0)
        out = SQLDate(dt);
    if (dt.secondOfDay() != 0) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += SQLTime(dt);
    }
    return out;
}

int MonthDays(int month, int year)
{
    // Gregorian leap rule: February has 29 days in 2000, 28 in 1900 and 29 in 2024. Every month
    // number not listed returns 30, including ones outside 1..12.
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 2:
        if (year % 400 == 0) return 29;
        if (year % 100 == 0) return 28;
        return year % 4 == 0 ? 29 : 28;
    default:
        return 30;
    }
}

namespace {

// The number of the digits text[from, from + count); -1 when one is no digit.
int digitsAt(const QString &text, int from, int count)
{
    int v = 0;
    // Callers check the length before calling, so the digits asked for always exist.
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "hh:mm:ss" at from, with an optional fraction of a second after it; its seconds, or -1.
qint64 timeAt(const QString &text, int from)
{
    const int size = int(text.size()) - from;
    // Needs at least eight characters with colons at offsets 2 and 5. Anything after them must be
    // a dot and one or more digits, and the fraction is dropped, e.g. "12:30:05.250" gives 45005
    // seconds.
    if (size < 8 || text.at(from + 2) != u':' || text.at(from + 5) != u':')
        return -1;
    if (size > 8 && (text.at(from + 8) != u'.' || size == 9 || digitsAt(text, from + 9, size - 9) < 0))
        return -1;
    const TDateTime t = TDateTime::fromTime(digitsAt(text, from, 2), digitsAt(text, from + 3, 2),
                                            digitsAt(text, from + 6, 2));
    return t.isValid() ? t.totalSeconds() : -1;
}

} // namespace

TDateTime SQLToDateTime(const QString &text)
{
    // Takes "yyyy-mm-dd", that date followed by a space or "T" and a time, or a time alone. Empty
    // text gives a default TDateTime and other malformed text an invalid one. A year, month or day
    // of 0, as in "0000-00-00", is invalid.
    if (text.isEmpty())
        return TDateTime();
    if (text.size() >= 10 && text.at(4) == u'-' && text.at(7) == u'-') {
        const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
        const TDateTime date = year > 0 && month > 0 && day > 0 ? TDateTime::fromDate(year, month, day)
                                                                : TDateTime::invalid();
        if (!date.isValid() || text.size() == 10)
            return date;
        if (text.at(10) != u' ' && text.at(10) != u'T')
            return TDateTime::invalid();
        const qint64 seconds = timeAt(text, 11);
        return seconds < 0 ? TDateTime::invalid() : date.addSeconds(seconds);
    }
    const qint64 seconds = timeAt(text, 0);
    return seconds < 0 ? TDateTime::invalid() : TDateTime::fromSeconds(seconds);
}

double StrToFloatAny(const QString &text, double def)
{
    if (text.isEmpty())
        return 0;
    QString t = text.trimmed();
    // Comma and dot both work as the decimal separator, e.g. " 3,5 " gives 3.5; text that does not
    // parse gives def.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : def;
}

QString FloatToSQL(double value)
{
    // 15 significant digits in 'g' form, which QString::number writes with a dot whatever the
    // locale; very large or tiny values use exponent form such as 1e+20.
    QString s = QString::number(value, 'g', 15);
    return s;
}

QString ExtractToken(QString &text, const QSet<QChar> &delimiters)
{
    // Skips leading delimiters and returns the next run of other characters. text is left starting
    // at the delimiter after that run, e.g. ",,ab,c" returns "ab" and leaves ",c". The result is
    // empty when only delimiters remain.
    qsizetype i = 0;
    while (i < text.size() && delimiters.contains(text.at(i)))
        ++i;
    const qsizetype start = i;
    while (i < text.size() && !delimiters.contains(text.at(i)))
        ++i;
    const QString token = text.mid(start, i - start);
    text = text.mid(i);
    return token;
}

int StrToIntDef(const QString &text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

qint64 StrToInt64Def(const QString &text, qint64 def)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : def;
}

qint64 RawToInt64Def(const char *text, unsigned long length, qint64 def)
{
    if (!text)
        return def;
    qint64 value = 0;
    // The whole buffer must be one number: "12x" or an empty buffer gives def, as does a null
    // pointer (SQL NULL).
    const auto [end, error] = std::from_chars(text, text + length, value);
    return error == std::errc() && end == text + length ? value : def;
}

namespace {
QString idLockName(const TZConnection *connection, const QString &table, qint64 id)
{
    // The lock name joins the escaped database name, the table and the ID, so the same ID in
    // another database or table is a different lock.
    return QStringLiteral("%1.%2.%3").arg(EscapeSQL(connection->Database), table, QString::number(id));
}
}

int NewID(TZConnection *connection, const QString &table, const QString &column, int base)
{
    // Picks the next free ID in [base, base + 1000000) and keeps a server named lock on it until
    // ReleaseID. It starts one above the current maximum in range, or at base + 1 for an empty
    // range. E.g. with base 3000000 and maximum 3000041 it tries 3000042, then 3000043 if that one
    // is locked or taken.
    const qint64 end = qint64(base) + 1000000;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT Max(%1) as Res FROM %2 WHERE (%1>=\"%3\") AND (%1<\"%4\") ")
                .arg(column, table, QString::number(base), QString::number(end));
    q.Open();
    if (!q.Active)
        throw EDatabaseError(QStringLiteral("Novi ID za %1 nije dohvaćen: %2").arg(table, q.LastErrorText()),
                             q.LastErrorCode());
    const qint64 m = StrToInt64Def(q.FieldByName(QStringLiteral("Res")), 0);
    q.Close();
    qint64 candidate = m != 0 ? m + 1 : qint64(base) + 1;
    // Bounded: a few hundred IDs held by other clients at once is already extreme.
    constexpr int kMaxAttempts = 1000;
    for (int attempt = 0; attempt < kMaxAttempts && candidate < end; ++attempt, ++candidate) {
        const QString lock = idLockName(connection, table, candidate);
        // A timeout of 0 makes GET_LOCK answer at once instead of waiting for another session's
        // lock.
        q.SQL = QStringLiteral("SELECT GET_LOCK(\"%1\",0)").arg(lock);
        q.Open();
        if (!q.Active)
            throw EDatabaseError(QStringLiteral("Zaključavanje novog ID-a nije uspjelo: %1").arg(q.LastErrorText()),
                                 q.LastErrorCode());
        // GET_LOCK gives 1 when it takes the lock and 0 when another session holds it; NULL or any
        // other text reads as 0, and the candidate is skipped.
        const int got = StrToIntDef(q.FieldByIndex(0), 0);
        q.Close();
        if (got != 1)
            continue;
        // Recorded so that markLost can tell the next write that this lock went with the link.
        connection->m_idLocks.insert(lock);
        // The maximum read above may be stale: another client can have inserted this
        // ID and released its lock meanwhile.
        q.SQL = QStringLiteral("SELECT 1 FROM %1 WHERE %2=\"%3\" LIMIT 1")
                    .arg(table, column, QString::number(candidate));
        q.Open();
        const bool opened = q.Active;
        const bool taken = q.RecordCount > 0;
        const QString checkError = q.LastErrorText();
        const unsigned int checkCode = q.LastErrorCode();
        q.Close();
        // On success the lock stays held; the caller must call ReleaseID once the row is stored or
        // given up.
        if (opened && !taken)
            return int(candidate);
        // A taken or unchecked ID is unlocked before moving on or throwing.
        ReleaseID(connection, table, int(candidate));
        if (!opened)
            throw EDatabaseError(QStringLiteral("Provjera novog ID-a nije uspjela: %1").arg(checkError), checkCode);
    }
    // Reached after 1000 candidates were locked or taken, or at the end of the range.
    throw EDatabaseError(QStringLiteral("Nema slobodnog ID-a u rasponu %1 - %2 tablice %3")
                             .arg(QString::number(base), QString::number(end - 1), table));
}

void ReleaseID(TZConnection *connection, const QString &table, int id)
{
    const QString lock = idLockName(connection, table, id);
    // A lock lost with the link is the caller's no longer; it is done with it now.
    connection->m_idLocks.remove(lock);
    // Removing the last recorded lock also clears the lost flag, since no held lock is left to
    // report.
    if (connection->m_idLocks.isEmpty())
        connection->m_idLocksLost = false;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT RELEASE_LOCK(\"%1\")").arg(lock);
    // ExecSQL throws on failure; the result row of RELEASE_LOCK is read and discarded there.
    q.ExecSQL();
}
