#pragma once
// User groups: their names, the six privilege values and the links to object groups.
#include <QChar>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <array>

class TZConnection;

// Privilege bits.
enum TPrivilegeBit { pbAdd = 1, pbEdit = 2, pbDelete = 4 };

// The six privilege values in the order of the group letters C, O, R, A, D, T.
using TPrivileges = std::array<int, 6>;
// The privilege columns of usergroups in that order.
QStringList PrivilegeColumns();

struct TUserGroupRow {
    int ID = 0;
    QString Name;
};

struct TUserGroupRows {
    QList<TUserGroupRow> Rows;
    bool Ok = true;
    QString ErrorText;
};

// Every user group ordered by name.
TUserGroupRows LoadUserGroups(TZConnection *connection);

// A user group's privileges and links as read.
struct TUserGroupRights {
    TPrivileges Priv{};
    // LinkID texts per LinkType letter.
    QHash<QChar, QSet<QString>> Links;
    bool Ok = true;
    QString ErrorText;
    bool isLinked(QChar letter, const QString &id) const { return Links.value(letter).contains(id); }
};
TUserGroupRights LoadUserGroupRights(TZConnection *connection, int userGroupID);

// One link: the letter and the LinkID.
struct TUserGroupLink {
    QChar Type;
    int ID = 0;
};

// The pending changes of one user group, written by ApplyUserGroup in one transaction.
struct TUserGroupChanges {
    int UserGroupID = 0;
    bool NameOnly = false;          // privileges unknown (their read failed): only the name is written
    bool PrivChanged = false;
    QString Name;
    TPrivileges Priv{};
    bool LinksChanged = false;
    // The letters whose links are rewritten (those whose tree was read); the others stay.
    QString LinkLetters = QStringLiteral("CORADT");
    QList<TUserGroupLink> Links;
};
// Raises EDatabaseError; on an error nothing is written.
void ApplyUserGroup(TZConnection *connection, const TUserGroupChanges &changes);

// A new user group with all privileges 0 and no name; returns its ID. Raises EDatabaseError.
int AddUserGroup(TZConnection *connection, int idBase);
// The group and its links, in one transaction. Raises EDatabaseError.
void DeleteUserGroup(TZConnection *connection, int userGroupID);
