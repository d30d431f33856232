/*
 * Loads the Users tab rows in one joined query. A failed read becomes Ok false with the
 * connection's error text, plus a warning on the lcUserList category.
 */
#include "users/omxcUserList.h"
#include "db/omxcDirQuery.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUserList, "m4.users")

TUserList LoadUserList(TZConnection *connection)
{
    TUserList list;
    TOMXDirQuery q(connection);
    // The LEFT JOIN keeps users whose group row is gone; their group name reads empty.
    q.SQL = QStringLiteral("SELECT A.*, B.UserGroupName FROM users AS A LEFT JOIN usergroups AS B "
                           "ON A.UserGroupID=B.UserGroupID ORDER BY A.UserName");
    q.Open();
    if (!q.Active) {
        list.Ok = false;
        list.ErrorText = connection && connection->Connected() ? connection->LastErrorText()
                                                               : QStringLiteral("Not connected to the database");
        qCWarning(lcUserList).noquote() << "users not read:" << list.ErrorText;
        return list;
    }
    list.Rows.reserve(q.RecordCount);
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        TUserListRow r;
        r.UserID = q.FieldAsInt(QStringLiteral("UserID"), 0);
        r.UserName = q.FieldByName(QStringLiteral("UserName"));
        r.IsAdmin = q.FieldAsFlag(QStringLiteral("IsAdmin"));
        r.UserGroupID = q.FieldAsInt(QStringLiteral("UserGroupID"), 0);
        // Group 0 gets the fixed "Negrupirano" label, whatever the join returned.
        r.GroupName = r.UserGroupID == 0 ? QStringLiteral("Negrupirano")
                                         : q.FieldByName(QStringLiteral("UserGroupName"));
        list.Rows.append(r);
    }
    return list;
}
