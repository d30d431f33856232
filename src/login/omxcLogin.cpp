/*
 * Lists users for the login screen, checks a password, loads the user's rights and linked groups,
 * and records each session in the userevents table. TryLogin reads the stored password, then calls
 * LoadUserRecord and LogUserLogin. The TUserEventRow it stores on the user is what LogUserLogout
 * later needs to close that session row. Read failures are logged under the m4.login category by
 * readFailure and returned as text rather than thrown, while a failed insert of the session row is
 * caught so that it does not refuse the login.
 */
#include "login/omxcLogin.h"
#include "base/omxcVersion.h"
#include "db/omxcDirQuery.h"
#include "login/omxcPassword.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLogin, "m4.login")

namespace {

// After an Open that left the query inactive: the server's error, logged.
QString readFailure(const TOMXDirQuery &q, const char *what)
{
    // The connection's last error is asked for only while it is connected; otherwise a fixed text
    // is returned.
    const QString text = q.Connection && q.Connection->Connected() ? q.Connection->LastErrorText()
                                                                   : QStringLiteral("Not connected to the database");
    qCWarning(lcLogin).noquote() << what << "not read:" << text;
    return text;
}

} // namespace

TLoginUsers LoadLoginUsers(TZConnection *connection)
{
    TLoginUsers list;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM users ORDER BY UserName");
    q.Open();
    if (!q.Active) {
        list.Ok = false;
        list.ErrorText = readFailure(q, "users");
        return list;
    }
    list.Rows.reserve(q.RecordCount);
    // The loop advances with Next alongside the counter, so each of the RecordCount rows is
    // appended once, in UserName order.
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        list.Rows.append({q.FieldAsInt(QStringLiteral("UserID"), 0), q.FieldByName(QStringLiteral("UserName"))});
    return list;
}

int TryLogin(TZConnection *connection, int userID, const QString &password, const QString &applicationName,
             TOMXUser &user, QString *readError)
{
    if (readError)
        readError->clear();
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT UserPassword FROM users WHERE UserID=\"%1\"").arg(userID);
    q.Open();
    if (!q.Active) {
        const QString error = readFailure(q, "password");
        if (readError)
            *readError = error;
        // A failed read is reported as lrNoUser, the same as an unknown ID; only readError tells
        // the two apart.
        return lrNoUser;
    }
    if (q.RecordCount == 0)
        return lrNoUser;
    if (!PasswordMatches(q.FieldByName(QStringLiteral("UserPassword")), password))
        return lrWrongPassword;
    q.Close();

    // The result of LoadUserRecord does not change the outcome: the login is accepted, and any
    // read error is left in readError.
    LoadUserRecord(connection, userID, user, readError);
    user.LoginEvent = LogUserLogin(connection, applicationName, user.UserID);
    return lrAccepted;
}

bool LoadUserRecord(TZConnection *connection, int userID, TOMXUser &user, QString *errorText)
{
    user.UserID = userID;
    user.ClearRights();
    QString error;

    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM users AS A LEFT JOIN usergroups AS B ON A.UserGroupID=B.UserGroupID "
                           "WHERE A.UserID=\"%1\"")
                .arg(userID);
    q.Open();
    if (!q.Active)
        error = readFailure(q, "user");
    // With no matching row, or a failed read, these fields keep the values set by ClearRights.
    if (q.RecordCount > 0) {
        user.UserGroupID = q.FieldAsInt(QStringLiteral("UserGroupID"), 0);
        user.UserName = q.FieldByName(QStringLiteral("UserName"));
        user.IsAdmin = q.FieldAsFlag(QStringLiteral("IsAdmin"));
        user.CanCall = q.FieldAsFlag(QStringLiteral("UserCanCall"));
        user.WatchAlarm = q.FieldAsFlag(QStringLiteral("UserWatchAlarm"));
        user.SendSMS = q.FieldAsFlag(QStringLiteral("UserSendSMS"));
        user.CarPriv = quint8(q.FieldAsInt(QStringLiteral("CarPriv"), 0));
        user.ObjectPriv = quint8(q.FieldAsInt(QStringLiteral("ObjectPriv"), 0));
        user.RoutePriv = quint8(q.FieldAsInt(QStringLiteral("RoutePriv"), 0));
        user.ZonePriv = quint8(q.FieldAsInt(QStringLiteral("ZonePriv"), 0));
        user.DrivePriv = quint8(q.FieldAsInt(QStringLiteral("DrivePriv"), 0));
        user.TransPriv = quint8(q.FieldAsInt(QStringLiteral("TransPriv"), 0));
    }
    q.Close();
    // An admin gets every right: each privilege byte is set to 255, the largest quint8, whatever
    // values are stored.
    if (user.IsAdmin) {
        user.CanCall = true;
        user.CarPriv = user.ObjectPriv = user.RoutePriv = user.ZonePriv = user.DrivePriv = user.TransPriv = 255;
    }

    // All links are read and then filtered in the loop by the user's group. If both reads fail,
    // the error of the first read is the one returned.
    q.SQL = QStringLiteral("SELECT * FROM usergrouplink ORDER BY LinkID");
    q.Open();
    if (!q.Active) {
        const QString linkError = readFailure(q, "group links");
        if (error.isEmpty())
            error = linkError;
    }
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        if (q.FieldAsInt(QStringLiteral("UserGroupID"), -1) != user.UserGroupID)
            continue;
        const QString type = q.FieldByName(QStringLiteral("LinkType"));
        const int id = q.FieldAsInt(QStringLiteral("LinkID"), 0);
        QList<int> *list = nullptr;
        // The first letter of LinkType picks the list. An empty type maps to a null QChar and is
        // skipped, like any unknown letter. For example, a row of this group with LinkType "C" and
        // LinkID 7 appends 7 to CarGroups. Because rows come ordered by LinkID, each list ends up
        // in ascending order.
        switch (type.isEmpty() ? QChar().unicode() : type.at(0).unicode()) {
        case 'A': list = &user.ZoneGroups; break;
        case 'C': list = &user.CarGroups; break;
        case 'D': list = &user.DriverGroups; break;
        case 'O': list = &user.ObjectGroups; break;
        case 'R': list = &user.RouteGroups; break;
        case 'T': list = &user.TransGroups; break;
        default: break;
        }
        if (list)
            list->append(id);
    }
    if (errorText)
        *errorText = error;
    // True only when both reads succeeded, even though fields may already be filled from a partial
    // read.
    return error.isEmpty();
}

int GetConnectionID(TZConnection *connection)
{
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT CONNECTION_ID()");
    q.Open();
    // Gives 0 when the result cannot be read as a number.
    return StrToIntDef(q.FieldByIndex(0), 0);
}

TUserEventRow LogUserLogin(TZConnection *connection, const QString &applicationName, int userID)
{
    TUserEventRow row;
    row.UserID = userID;
    row.ConnectionID = GetConnectionID(connection);
    // The login time text is kept in the row. It is written to both UserLogin and UserLogout now,
    // and LogUserLogout later matches on this same text.
    row.Login = DateTimeToSQL(TDateTime::now());
    // The host name, followed by " [address]" when an IPv4 address is found, or the bare name
    // otherwise.
    const QString host = ComputerName() + LocalIPText();
    // Uses the program file name when no application name is given, and appends the program's
    // version text.
    const QString application = (applicationName.isEmpty() ? ProgramFileName() : applicationName) + QLatin1Char(' ')
                                + VersionText(ProgramFileName());
    try {
        TOMXDirQuery q(connection);
        q.SQL = QStringLiteral("INSERT INTO userevents SET UserID=%1, ConnectionID=%2, UserLogin=\"%3\", "
                               "UserLogout=\"%3\", UserApplication=\"%4 [Hrv]\", UserHost=\"%5\"")
                    .arg(QString::number(row.UserID), QString::number(row.ConnectionID), row.Login,
                         EscapeSQL(application), EscapeSQL(host));
        q.ExecSQL();
        // Written records that the row exists, so LogUserLogout does nothing for a login whose
        // insert failed.
        row.Written = true;
    } catch (const EDatabaseError &) {
        // A failed log write does not refuse the log-in.
    }
    return row;
}

void LogUserLogout(TZConnection *connection, const TUserEventRow &row)
{
    if (!row.Written)
        return;
    // Connection numbers start again after a server restart; the user and the log-in time
    // keep rows of earlier runs out of the update.
    ExecuteSQL(connection, QStringLiteral("UPDATE userevents SET UserLogout=\"%1\" WHERE ConnectionID=%2 "
                                          "AND UserID=%3 AND UserLogin=\"%4\"")
                               .arg(DateTimeToSQL(TDateTime::now()), QString::number(row.ConnectionID),
                                    QString::number(row.UserID), row.Login));
}

QString LocalIPText()
{
    // Resolves the local host name and returns its first IPv4 address in brackets with a leading
    // space, ready to append to the computer name. A resolution error, or no IPv4 address, gives
    // an empty string.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    if (info.error() != QHostInfo::NoError)
        return QString();
    for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return QStringLiteral(" [%1]").arg(a.toString());
    }
    return QString();
}

QString ComputerName()
{
    // The name is cut to at most 255 characters.
    return QHostInfo::localHostName().left(255);
}
