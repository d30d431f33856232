#pragma once
// The password test, the loading of the current user record and the user-event log.
#include "login/omxcUser.h"
#include <QList>
#include <QString>

class TZConnection;

enum TLoginResult { lrAccepted = 0, lrNoUser = 1, lrWrongPassword = 2, lrCancelled = 3 };

// One entry of the log-in window's user choice.
struct TLoginUserRow {
    int UserID = 0;
    QString UserName;

    bool operator==(const TLoginUserRow &) const = default;
};

struct TLoginUsers {
    QList<TLoginUserRow> Rows;
    bool Ok = true;
    QString ErrorText;         // the server's error when the read failed
};

// Every user, ordered by name. A failed read gives Ok false and the server's error.
TLoginUsers LoadLoginUsers(TZConnection *connection);

// One log-in attempt: tests the password of userID and, when it is accepted, fills user and
// writes the log-in row. The typed password is accepted as PasswordMatches() says; it is
// hashed here and never sent to the server. Returns a TLoginResult code 0..2; a failed
// password read counts as no such user. readError (optional) gets the server's error of a
// failed read, empty when every read succeeded.
int TryLogin(TZConnection *connection, int userID, const QString &password, const QString &applicationName,
             TOMXUser &user, QString *readError = nullptr);
// Fills user from the users, usergroups and usergrouplink rows of userID. Fields whose
// read failed keep their initial values; then it returns false and errorText (optional)
// gets the server's error.
bool LoadUserRecord(TZConnection *connection, int userID, TOMXUser &user, QString *errorText = nullptr);

// CONNECTION_ID() of the connection; 0 when it cannot be read.
int GetConnectionID(TZConnection *connection);
// Writes the log-in row (log-out equal to log-in); errors are ignored.
TUserEventRow LogUserLogin(TZConnection *connection, const QString &applicationName, int userID);
// Writes the log-out time into the row written by LogUserLogin; errors are ignored.
void LogUserLogout(TZConnection *connection, const TUserEventRow &row);

// " [192.168.1.10]": the first IPv4 address of the computer's own host name; empty on failure.
QString LocalIPText();
// The computer name, at most 255 characters.
QString ComputerName();
