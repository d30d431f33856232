#pragma once
// The group trees of dbgroups: the six group kinds, group keys, the rows of one kind and
// their hierarchy.
#include <QChar>
#include <QList>
#include <QString>
#include <QVector>

class TZConnection;
class TOMXUser;

// A group kind: the object kind code of the map object store, the DBType/LinkType letter,
// the position of the kind's list among the user's linked groups and the editor's image.
struct TGroupKind {
    int Kind = 0;
    QChar Letter;
    int ListIndex = -1;
    int Image = -1;
};

// The kind of a code 33, 34, 35, 42, 43 or 44; false (and nothing set) for any other code.
bool GroupKindOf(int kind, TGroupKind *groupKind);
// The six letters in the order of the user's link lists: "CORADT".
QString GroupLetters();
// The kind code of a letter; 0 for anything else.
int GroupKindOfLetter(QChar letter);

// "|12|"
QString GroupKey(int id);
// The key of a group's parent: "|-1|" for ParentID 0.
QString GroupParentKey(int parentID);
// The ID inside a key ("|12|" gives 12); 0 for a text that is not a key.
int GroupKeyID(const QString &key);

struct TDBGroupRow {
    int ID = 0;
    int ParentID = 0;
    QString Name;
    bool In = false;
    bool Out = false;
    int Color = 16777215;
};

struct TDBGroupRows {
    QList<TDBGroupRow> Rows;
    bool Ok = true;
    QString ErrorText;      // the server's error when the read failed
};

// The groups of a letter ordered by name: all of them for an administrator, otherwise
// those in groupList (comma-separated IDs, or "null").
QString DBGroupsSQL(QChar letter, bool isAdmin, const QString &groupList);
TDBGroupRows LoadDBGroups(TZConnection *connection, QChar letter, bool isAdmin, const QString &groupList);
// For the current user: the kind's letter and the user's list of the kind. A kind outside
// the six gives Ok false.
TDBGroupRows LoadDBGroups(TZConnection *connection, int kind, const TOMXUser &user);

// The parent of every row as an index into rows; -1 for a top-level row. A row is at the
// top level when its ParentID is 0, names no row, names the row itself, or when following
// the parents leads back to the row (a cycle written by another program). The first row
// with an ID is the one a ParentID names. One pass with a hash.
QVector<int> GroupParentIndexes(const QList<TDBGroupRow> &rows);
// True when row candidate lies below row ancestor (or is it) in the hierarchy given by
// GroupParentIndexes.
bool IsGroupBelow(const QVector<int> &parents, int candidate, int ancestor);
