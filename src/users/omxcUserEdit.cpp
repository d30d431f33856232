/*
 * Reads, writes and deletes single rows of the users table for the user editor, lists the user
 * groups for its choice box, and checks a password change. The insert and the update build their
 * column list from one shared helper, so both write the same columns in the same form. Reads
 * report failure through result values that carry the server's text. The writes catch nothing, so
 * errors from their statements pass on to the caller.
 */
#include "users/omxcUserEdit.h"
#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"

namespace {

// The text form of every flag column: a set IsAdmin is written as IsAdmin="Y".
QString flag(bool set)
{
    return set ? QStringLiteral("Y") : QStringLiteral("N");
}

// The pairs after the ID, in the order both statements write them.
QString userValues(const TUserRecord &r)
{
    // Text fields go through EscapeSQL and the group ID through QString::number. With only CanCall
    // set, the flags read UserCanCall="Y", UserWatchAlarm="N" and so on.
    return QStringLiteral("UserGroupID=\"%1\", UserName=\"%2\", UserPassword=\"%3\", UserCanCall=\"%4\", "
                          "UserWatchAlarm=\"%5\", UserSendSMS=\"%6\", IsAdmin=\"%7\"")
        .arg(QString::number(r.UserGroupID), EscapeSQL(r.UserName), EscapeSQL(r.UserPassword), flag(r.CanCall),
             flag(r.WatchAlarm), flag(r.SendSMS), flag(r.IsAdmin));
}

QString readError(const TOMXDirQuery &q)
{
    // A connected query with an empty error text also yields the not-connected message, so the
    // caller always gets some text.
    return q.Connection && q.Connection->Connected() && !q.LastErrorText().isEmpty()
               ? q.LastErrorText()
               : QStringLiteral("Not connected to the database");
}

} // namespace

TUserGroupChoice LoadUserGroupChoice(TZConnection *connection)
{
    TUserGroupChoice choice;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM usergroups ORDER BY UserGroupName");
    q.Open();
    // On a failed open Rows stays empty and Ok is false.
    if (!q.Active) {
        choice.Ok = false;
        choice.ErrorText = readError(q);
        return choice;
    }
    // Each pass reads the current row and then steps on, so each of the RecordCount rows is read
    // once.
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        choice.Rows.append(
            {q.FieldAsInt(QStringLiteral("UserGroupID"), 0), q.FieldByName(QStringLiteral("UserGroupName"))});
    return choice;
}

TUserRead ReadUserRecord(TZConnection *connection, int userID, TUserRecord &record, QString *errorText)
{
    TOMXDirQuery q(connection);
    // The ID is compared as a quoted string.
    q.SQL = QStringLiteral("SELECT * FROM users WHERE UserID=\"%1\"").arg(userID);
    q.Open();
    if (!q.Active) {
        if (errorText)
            *errorText = readError(q);
        return TUserRead::Failed;
    }
    // Neither Missing nor Failed touches record.
    if (q.RecordCount == 0)
        return TUserRead::Missing;
    // UserID comes from the argument, not from the row.
    record.UserID = userID;
    record.UserName = q.FieldByName(QStringLiteral("UserName"));
    record.UserGroupID = q.FieldAsInt(QStringLiteral("UserGroupID"), 0);
    record.UserPassword = q.FieldByName(QStringLiteral("UserPassword"));
    record.IsAdmin = q.FieldAsFlag(QStringLiteral("IsAdmin"));
    record.CanCall = q.FieldAsFlag(QStringLiteral("UserCanCall"));
    record.WatchAlarm = q.FieldAsFlag(QStringLiteral("UserWatchAlarm"));
    record.SendSMS = q.FieldAsFlag(QStringLiteral("UserSendSMS"));
    return TUserRead::Found;
}

int InsertUserRecord(TZConnection *connection, const TUserRecord &record, int idBase)
{
    // The ID is taken from the site's range given by idBase. Its value is read once for the
    // statement and again for the return.
    TNewID id(connection, QStringLiteral("users"), QStringLiteral("UserID"), idBase);
    TTransaction transaction(connection);
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("INSERT INTO users SET UserID=\"%1\", ").arg(id.value()) + userValues(record);
    q.ExecSQL();
    // The commit is reached only when ExecSQL returns; a raising statement skips it.
    transaction.commit();
    return id.value();
}

void UpdateUserRecord(TZConnection *connection, const TUserRecord &record)
{
    TTransaction transaction(connection);
    // The row is locked inside the transaction before the UPDATE, passing the message for a row of
    // record.UserID that is gone.
    LockRowForSave(connection, QStringLiteral("users"), QStringLiteral("UserID"), record.UserID,
                   QStringLiteral("Korisnik je u međuvremenu obrisan; ništa nije spremljeno."));
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("UPDATE users SET ") + userValues(record)
            + QStringLiteral(" WHERE UserID=\"%1\"").arg(record.UserID);
    q.ExecSQL();
    transaction.commit();
}

void DeleteUserRecord(TZConnection *connection, int userID)
{
    TOMXDirQuery q(connection);
    // A single statement outside any transaction; no other table is touched.
    q.SQL = QStringLiteral("DELETE FROM users WHERE UserID=\"%1\"").arg(userID);
    q.ExecSQL();
}

TPasswordChange ChangePassword(const QString &heldHash, bool checkOld, const QString &oldTyped,
                               const QString &newTyped, const QString &againTyped, TPasswordForm form,
                               QString &newHash)
{
    // The repeat is compared first, so a mismatch is reported even when the old entry is also
    // wrong.
    if (newTyped != againTyped)
        return TPasswordChange::Mismatch;
    if (checkOld && !PasswordMatches(heldHash, oldTyped))
        return TPasswordChange::WrongOld;
    // newHash is written only on this path.
    newHash = NewPasswordHash(newTyped, form);
    return TPasswordChange::Changed;
}
