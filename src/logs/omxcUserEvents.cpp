/*
 * Loads the user-event rows of a period in one query and copies each record into a list row. Users
 * are joined in for their names, and the log-out time is kept optional because other programs
 * write "no time" in several ways. A failed query returns an error text and logs a warning instead
 * of rows.
 */
#include "logs/omxcUserEvents.h"
#include "db/omxcDirQuery.h"
#include "logs/omxcPeriod.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUserEvents, "m4.logs")

namespace {

// Where no time was written, other programs leave NULL, a zero date ("0000-00-00 00:00:00")
// or day 0 ("1899-12-30 00:00:00").
std::optional<TDateTime> optionalDateTime(const QString &text)
{
    // The zero-date form is recognised by its text, while day 0 is caught after parsing by
    // isZero().
    if (text.isEmpty() || text.startsWith(QLatin1String("0000-")))
        return std::nullopt;
    const TDateTime t = SQLToDateTime(text);
    if (t.isZero())
        return std::nullopt;
    return t;
}

} // namespace

TUserEventList LoadUserEventList(TZConnection *connection, TDateTime start, TDateTime end)
{
    TUserEventList list;
    TOMXDirQuery q(connection);
    // The LEFT JOIN keeps runs whose user no longer exists; their name is then empty.
    q.SQL = QStringLiteral("SELECT A.*, B.UserName FROM userevents AS A LEFT JOIN users AS B "
                           "ON A.UserID=B.UserID WHERE ")
            + PeriodCondition(QStringLiteral("A.UserLogin"), start, end)
            + QStringLiteral(" ORDER BY A.UserID,A.UserLogin DESC");
    q.Open();
    if (!q.Active) {
        list.Ok = false;
        // The server's error is used only while a connection exists; otherwise a fixed text
        // explains the failure.
        list.ErrorText = connection && connection->Connected() ? connection->LastErrorText()
                                                               : QStringLiteral("Not connected to the database");
        qCWarning(lcUserEvents).noquote() << "user events not read:" << list.ErrorText;
        return list;
    }
    list.Rows.reserve(q.RecordCount);
    // The index bounds the loop by RecordCount, and Next() moves the cursor after each row.
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        TUserEventListRow r;
        r.UserID = StrToIntDef(q.FieldByName(QStringLiteral("UserID")), 0);
        r.UserName = q.FieldByName(QStringLiteral("UserName"));
        r.Login = SQLToDateTime(q.FieldByName(QStringLiteral("UserLogin")));
        r.Logout = optionalDateTime(q.FieldByName(QStringLiteral("UserLogout")));
        r.Application = q.FieldByName(QStringLiteral("UserApplication"));
        r.Host = q.FieldByName(QStringLiteral("UserHost"));
        r.ConnectionID = StrToIntDef(q.FieldByName(QStringLiteral("ConnectionID")), 0);
        list.Rows.append(r);
    }
    return list;
}
