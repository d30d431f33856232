/*
 * Reads and writes user groups: the group list, one group's six privilege values and its links,
 * and the pending changes to them. LoadUserGroupRights fills a TUserGroupRights whose privilege
 * values follow the order of PrivilegeColumns and whose links are keyed by LinkType letter.
 * ApplyUserGroup takes a TUserGroupChanges and writes the name, the privileges and the links of
 * the chosen letters in one transaction. Group IDs and privilege values go into the SQL as quoted
 * numbers.
 */
#include "users/omxcUserGroups.h"

#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"
#include "users/omxcDBGroups.h"

namespace {
QString quoted(int value)
{
    // For example, 42 gives "42".
    return QLatin1Char('"') + QString::number(value) + QLatin1Char('"');
}

// Link rows go in a few multi-row statements rather than one statement per row.
constexpr int kLinkRowsPerInsert = 500;
} // namespace

QStringList PrivilegeColumns()
{
    // Index i here matches Priv[i] of TPrivileges, so both the read loop and the UPDATE depend on
    // this order.
    return {QStringLiteral("CarPriv"),  QStringLiteral("ObjectPriv"), QStringLiteral("RoutePriv"),
            QStringLiteral("ZonePriv"), QStringLiteral("DrivePriv"),  QStringLiteral("TransPriv")};
}

TUserGroupRows LoadUserGroups(TZConnection *connection)
{
    TUserGroupRows result;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM usergroups ORDER BY UserGroupName");
    q.Open();
    // A reported failure and an inactive result both count as a failed read; Rows then stays
    // empty.
    if (q.Failed() || !q.Active) {
        result.Ok = false;
        result.ErrorText = q.LastErrorText();
        qCWarning(lcDb) << "reading the user groups failed:" << result.ErrorText;
        return result;
    }
    result.Rows.reserve(q.RecordCount);
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        result.Rows.append({q.FieldAsInt(QStringLiteral("UserGroupID"), 0), q.FieldByName(QStringLiteral("UserGroupName"))});
    return result;
}

TUserGroupRights LoadUserGroupRights(TZConnection *connection, int userGroupID)
{
    TUserGroupRights result;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT CarPriv, ObjectPriv, RoutePriv, ZonePriv, DrivePriv, TransPriv FROM usergroups "
                           "WHERE UserGroupID=%1")
                .arg(quoted(userGroupID));
    q.Open();
    if (q.Failed() || !q.Active) {
        result.Ok = false;
        result.ErrorText = q.LastErrorText();
        qCWarning(lcDb) << "reading the privileges of user group" << userGroupID << "failed:" << result.ErrorText;
        return result;
    }
    // A group deleted meanwhile reads as an error, not as a group with zero rights.
    if (q.RecordCount == 0) {
        result.Ok = false;
        result.ErrorText = QStringLiteral("User group %1 no longer exists.").arg(userGroupID);
        return result;
    }
    const QStringList columns = PrivilegeColumns();
    // The count of six matches the PrivilegeColumns list and the size of TPrivileges.
    for (int i = 0; i < 6; ++i)
        result.Priv[i] = q.FieldAsInt(columns[i], 0);
    // The query is closed before it is reused for the links.
    q.Close();

    q.SQL = QStringLiteral("SELECT * FROM usergrouplink WHERE UserGroupID=%1 ORDER BY LinkType").arg(quoted(userGroupID));
    q.Open();
    if (q.Failed() || !q.Active) {
        result.Ok = false;
        result.ErrorText = q.LastErrorText();
        qCWarning(lcDb) << "reading the links of user group" << userGroupID << "failed:" << result.ErrorText;
        return result;
    }
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        const QString type = q.FieldByName(QStringLiteral("LinkType"));
        // LinkType values that are not exactly one character are skipped. LinkID is kept as text,
        // so isLinked compares text.
        if (type.size() == 1)
            result.Links[type.at(0)].insert(q.FieldByName(QStringLiteral("LinkID")));
    }
    return result;
}

void ApplyUserGroup(TZConnection *connection, const TUserGroupChanges &c)
{
    // With nothing to write, no transaction is opened.
    if (!c.PrivChanged && !c.LinksChanged)
        return;
    const QString id = quoted(c.UserGroupID);
    TTransaction transaction(connection);
    TOMXDirQuery q(connection);
    if (c.PrivChanged) {
        // NameOnly also skips the link rewrite below, even when LinksChanged is set.
        if (c.NameOnly) {
            q.SQL = QStringLiteral("UPDATE usergroups SET UserGroupName=\"%1\" WHERE UserGroupID=%2").arg(EscapeSQL(c.Name), id);
        } else {
            q.SQL = QStringLiteral("UPDATE usergroups SET UserGroupName=\"%1\", CarPriv=%2, ObjectPriv=%3, RoutePriv=%4, "
                                   "ZonePriv=%5, DrivePriv=%6, TransPriv=%7 WHERE UserGroupID=%8")
                        .arg(EscapeSQL(c.Name), quoted(c.Priv[0]), quoted(c.Priv[1]), quoted(c.Priv[2]), quoted(c.Priv[3]),
                             quoted(c.Priv[4]), quoted(c.Priv[5]), id);
        }
        q.ExecSQL();
    }
    // An empty LinkLetters rewrites no links.
    if (c.LinksChanged && !c.NameOnly && !c.LinkLetters.isEmpty()) {
        // With every letter chosen, one DELETE without a type filter clears the group's links.
        // Otherwise only rows of the chosen letters go; "CO", for example, gives LinkType IN
        // ("C","O").
        if (c.LinkLetters == GroupLetters()) {
            q.SQL = QStringLiteral("DELETE FROM usergrouplink WHERE UserGroupID=%1").arg(id);
        } else {
            QStringList letters;
            for (QChar l : c.LinkLetters)
                letters << QLatin1Char('"') + l + QLatin1Char('"');
            q.SQL = QStringLiteral("DELETE FROM usergrouplink WHERE UserGroupID=%1 AND LinkType IN (%2)")
                        .arg(id, letters.join(QLatin1Char(',')));
        }
        q.ExecSQL();
        QStringList values;
        auto flush = [&] {
            if (values.isEmpty())
                return;
            q.SQL = QStringLiteral("INSERT usergrouplink (UserGroupID, LinkType, LinkID) VALUES ") + values.join(QLatin1Char(','));
            q.ExecSQL();
            values.clear();
        };
        for (const TUserGroupLink &link : c.Links) {
            // Links of letters that are not being rewritten are dropped here, since the DELETE
            // kept their existing rows.
            if (!c.LinkLetters.contains(link.Type))
                continue;
            values << QStringLiteral("(%1,\"%2\",%3)").arg(id, QString(link.Type), quoted(link.ID));
            if (values.size() >= kLinkRowsPerInsert)
                flush();
        }
        // Writes the last partial batch; an empty remainder issues no statement.
        flush();
    }
    // The commit follows the last statement, so a raising statement skips it.
    transaction.commit();
}

int AddUserGroup(TZConnection *connection, int idBase)
{
    // No transaction here; the ID is released only after ExecSQL returns.
    TNewID id(connection, QStringLiteral("usergroups"), QStringLiteral("UserGroupID"), idBase);
    TOMXDirQuery q(connection);
    // Only the ID and zero privileges are set; the name is left to a later ApplyUserGroup.
    q.SQL = QStringLiteral("INSERT INTO usergroups SET UserGroupID=%1, CarPriv=\"0\", ObjectPriv=\"0\", RoutePriv=\"0\", "
                           "ZonePriv=\"0\", DrivePriv=\"0\", TransPriv=\"0\" ")
                .arg(quoted(id.value()));
    q.ExecSQL();
    id.release();
    return id.value();
}

void DeleteUserGroup(TZConnection *connection, int userGroupID)
{
    TTransaction transaction(connection);
    TOMXDirQuery q(connection);
    // Users whose UserGroupID names this group are not changed here.
    q.SQL = QStringLiteral("DELETE FROM usergroups WHERE UserGroupID=%1").arg(quoted(userGroupID));
    q.ExecSQL();
    q.SQL = QStringLiteral("DELETE FROM usergrouplink WHERE UserGroupID=%1").arg(quoted(userGroupID));
    q.ExecSQL();
    transaction.commit();
}
