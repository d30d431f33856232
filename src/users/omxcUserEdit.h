#pragma once
// One row of users as the user editor loads and saves it, the editor's group choice, and
// the password change.
#include "login/omxcPassword.h"
#include <QList>
#include <QString>

class TZConnection;

struct TUserRecord {
    int UserID = 0;
    QString UserName;
    int UserGroupID = 0;
    QString UserPassword;      // the stored hash; empty when never set
    bool IsAdmin = false;
    bool CanCall = false;
    bool WatchAlarm = false;
    bool SendSMS = false;
};

struct TUserGroupItem {
    int UserGroupID = 0;
    QString UserGroupName;
};

struct TUserGroupChoice {
    QList<TUserGroupItem> Rows;
    bool Ok = true;
    QString ErrorText;         // the server's error when the read failed
};

// Every user group, ordered by name.
TUserGroupChoice LoadUserGroupChoice(TZConnection *connection);

enum class TUserRead { Found, Missing, Failed };
// The row of userID. Failed: errorText (optional) gets the server's error.
TUserRead ReadUserRecord(TZConnection *connection, int userID, TUserRecord &record, QString *errorText = nullptr);

// Stores record as a new user under a new ID of the site's range and returns the ID.
// Raises EDatabaseError; then no row is written and no ID stays locked.
int InsertUserRecord(TZConnection *connection, const TUserRecord &record, int idBase);
// Writes every field of record into the row of record.UserID. Raises EDatabaseError, also
// when the row was deleted meanwhile (saying so); nothing is written then.
void UpdateUserRecord(TZConnection *connection, const TUserRecord &record);
// Removes the user's row, nothing else. Raises EDatabaseError.
void DeleteUserRecord(TZConnection *connection, int userID);

enum class TPasswordChange { Changed, Mismatch, WrongOld };
// The three entries of a password change against the held hash. The old entry is
// checked only when checkOld is set (editing an existing user). Changed: newHash gets the
// hash to hold, in the given form (ServerPasswordForm()).
TPasswordChange ChangePassword(const QString &heldHash, bool checkOld, const QString &oldTyped,
                               const QString &newTyped, const QString &againTyped, TPasswordForm form,
                               QString &newHash);
