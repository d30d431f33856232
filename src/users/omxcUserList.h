#pragma once
// The rows of the Users tab: every user of the installation with the name of its group.
#include <QList>
#include <QString>

class TZConnection;

struct TUserListRow {
    int UserID = 0;
    QString UserName;
    bool IsAdmin = false;
    QString GroupName;         // "Negrupirano" for group 0, empty for a group that is gone
    int UserGroupID = 0;

    bool operator==(const TUserListRow &) const = default;
};

struct TUserList {
    QList<TUserListRow> Rows;
    bool Ok = true;
    QString ErrorText;         // the server's error when the read failed
};

// Users ordered by name. A failed read gives Ok false, no rows and the server's error.
TUserList LoadUserList(TZConnection *connection);
