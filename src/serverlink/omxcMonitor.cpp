/*
 * Reads the communication monitor's two tables and builds the statements behind its two thread
 * actions. LoadConnectionStatus runs ConnectionStatusSQL once and turns every systemgprs row into
 * a TConnectionStatusRow, measuring durations against the database server's clock. LoadUserStatus
 * reads SHOW PROCESSLIST and the systemcall table on the same connection, keeps the first
 * call-channel row per connection number in a hash, and fills a row for each process of the chosen
 * database. Each ForceToClose and DeleteInvalid pair gives a confirmation question and the
 * matching UPDATE or DELETE statement, which the two runners pass to ExecuteSQL.
 */
#include "serverlink/omxcMonitor.h"

#include "db/omxcDirQuery.h"

#include <QHash>

QString ConnectionStatusSQL()
{
    // now() is read in the same statement so that Duration is measured against the database
    // server's clock, not the console's. The left joins keep threads whose car or user has no
    // matching row.
    return QStringLiteral("SELECT A.*, B.CarName, now() as CurrentTime, C.UserName FROM systemgprs AS A "
                          "LEFT JOIN cars AS B ON A.CarID=B.CarID LEFT JOIN users AS C ON A.UserID=C.UserID");
}

QList<TConnectionStatusRow> LoadConnectionStatus(TZConnection *connection)
{
    QList<TConnectionStatusRow> rows;
    TOMXDirQuery q(connection);
    q.SQL = ConnectionStatusSQL();
    q.Open();
    rows.reserve(q.RecordCount);
    // Each pass reads the current record and then Next moves on. RecordCount bounds the loop, so
    // an empty result gives an empty list.
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        TConnectionStatusRow r;
        // Only a UserID of exactly 0 shows "daemon". The fallback -1 passed here is not 0, so
        // whenever FieldAsInt returns it the row takes UserName instead.
        r.User = q.FieldAsInt(QStringLiteral("UserID"), -1) != 0 ? q.FieldByName(QStringLiteral("UserName"))
                                                                 : QStringLiteral("daemon");
        r.CarStatus = q.FieldAsInt(QStringLiteral("CarStatus"));
        r.ThreadID = q.FieldAsInt(QStringLiteral("ThreadID"));
        r.CarID = q.FieldAsInt(QStringLiteral("CarID"));
        // CarID 0 means no car has logged in on the thread, so no joined name is read.
        r.Car = r.CarID == 0 ? QStringLiteral("Not logged") : q.FieldByName(QStringLiteral("CarName"));
        r.Start = q.FieldAsDateTime(QStringLiteral("ThreadFrom"));
        r.Duration = TDateTime::span(r.Start, q.FieldAsDateTime(QStringLiteral("CurrentTime")));
        // Byte counts become kilobytes before ValidSize: 2048 bytes gives 2.0 and 512 gives 0.5.
        r.Downloaded = ValidSize(double(q.FieldAsInt64(QStringLiteral("Downloaded"))) / 1024.0);
        r.Uploaded = ValidSize(double(q.FieldAsInt64(QStringLiteral("Uploaded"))) / 1024.0);
        r.IP = q.FieldByName(QStringLiteral("ThreadIP"));
        r.Port = q.FieldByName(QStringLiteral("ThreadPort"));
        // Only the exact text Y counts; the marker stays on the address as long as the row keeps
        // the flag set by ForceToClose.
        if (q.FieldByName(QStringLiteral("ForceToClose")) == QLatin1String("Y"))
            r.IP += QStringLiteral(" [Disconnecting]");
        rows.append(r);
    }
    return rows;
}

QList<TUserStatusRow> LoadUserStatus(TZConnection *connection, const QString &database)
{
    // With no name given, the connection's own database is used. With neither a name nor a
    // connection, db stays empty, and only processes whose db column equals that empty text are
    // listed.
    const QString db = database.isEmpty() && connection ? connection->Database : database;
    QList<TUserStatusRow> rows;
    TOMXDirQuery p(connection);
    p.SQL = QStringLiteral("SHOW PROCESSLIST");
    p.Open();
    TOMXDirQuery s(connection);
    s.SQL = QStringLiteral("SELECT A.ConnectionID, A.OperationTime, A.OperationID, B.UserName FROM systemcall AS A "
                           "LEFT JOIN users AS B ON A.UserID=B.UserID");
    s.Open();
    // The first call-channel row of each connection number.
    struct TChannel { QString userName, operationTime; int operation; };
    QHash<QString, TChannel> channel;
    // When several systemcall rows share a ConnectionID, only the first one read is kept; the
    // contains check skips later ones.
    for (int i = 0; i < s.RecordCount; ++i, s.Next()) {
        const QString id = s.FieldByName(QStringLiteral("ConnectionID"));
        if (!channel.contains(id))
            channel.insert(id, {s.FieldByName(QStringLiteral("UserName")),
                                s.FieldByName(QStringLiteral("OperationTime")),
                                s.FieldAsInt(QStringLiteral("OperationID"))});
    }
    // The process list decides which rows appear; the hash only adds detail to them.
    for (int i = 0; i < p.RecordCount; ++i, p.Next()) {
        if (p.FieldByName(QStringLiteral("db")) != db)
            continue;
        TUserStatusRow r;
        const QString id = p.FieldByName(QStringLiteral("Id"));
        r.ID = StrToIntDef(id, 0);
        r.User = QStringLiteral("daemon");
        r.Host = p.FieldByName(QStringLiteral("Host"));
        // Time is idle seconds, and dividing by 86400 makes a day fraction: 43200 seconds gives
        // 0.5, twelve hours. Unparsable text gives 0.
        r.Inactive = TDateTime(StrToFloatAny(p.FieldByName(QStringLiteral("Time")), 0) / 86400.0);
        const auto it = channel.constFind(id);
        // A process without a call-channel row stays unregistered and keeps the "daemon" user set
        // above.
        if (it != channel.cend()) {
            r.Registered = true;
            r.User = it->userName;
            // An empty OperationTime leaves LastCommandTime at its default and HasLastCommand
            // false.
            r.HasLastCommand = !it->operationTime.isEmpty();
            if (r.HasLastCommand)
                r.LastCommandTime = SQLToDateTime(it->operationTime);
            r.Command = it->operation;
        }
        rows.append(r);
    }
    return rows;
}

QString ForceToCloseQuestion(int threadID, const QString &car)
{
    return QStringLiteral("Slanje zahtjeva za odspajanje niti %1 vozila %2. Nastaviti?").arg(QString::number(threadID), car);
}

QString ForceToCloseSQL(int carID, int threadID)
{
    return QStringLiteral("UPDATE systemgprs SET ForceToClose=\"Y\" WHERE CarID=%1 AND ThreadID=%2").arg(carID).arg(threadID);
}

QString DeleteInvalidQuestion(int threadID, const QString &car)
{
    return QStringLiteral("Brisanje ne aktivne niti %1 vozila %2?. Nastaviti").arg(QString::number(threadID), car);
}

QString DeleteInvalidSQL(int carID, int threadID)
{
    return QStringLiteral("DELETE FROM systemgprs WHERE CarID=%1 AND ThreadID=%2").arg(carID).arg(threadID);
}

void ForceToClose(TZConnection *connection, int carID, int threadID)
{
    ExecuteSQL(connection, ForceToCloseSQL(carID, threadID));
}

void DeleteInvalidThread(TZConnection *connection, int carID, int threadID)
{
    ExecuteSQL(connection, DeleteInvalidSQL(carID, threadID));
}

QColor UserStatusRowColor(int id, const QString &host, int ownConnectionID)
{
    if (id == ownConnectionID)
        return ColorOwnConnection;
    // The comparison ignores case, so LocalHost and LOCALHOST match too. The invalid QColor
    // returned otherwise tells the caller to keep the normal background.
    if (host.toLower() == QLatin1String("localhost"))
        return ColorLocalConnection;
    return QColor();
}
