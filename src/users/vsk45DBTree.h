#pragma once
// Object trees: the groups of one kind with their members from the map object store,
// shown in a tree list (the vehicle picker, zone transfer, the alarm generator).
#include <QString>

class TOMXDBObject;
class TOMXStorage;
class TOMXUser;
class TTreeList;
class TTreeNode;
class TZConnection;

// Columns of an object tree by position.
enum TDBTreeColumn {
    dbtCheck = 0,       // members: the record's Checked
    dbtIcon = 1,        // -1 marks a group row; members: IconState
    dbtName = 2,        // members: Name
    dbtGroupName = 3,   // groups: DBGroupName or "Negrupirano", shown across the row
    dbtGroupKey = 4,    // groups: "|id|"
    dbtParentKey = 5,   // groups: the parent's key, "|-1|" at the top
    dbtColumnCount = 6
};

struct TDBTreeResult {
    bool Ok = true;
    QString ErrorText;   // the server's error when the groups could not be read
};

// Fills the tree with the kind's groups (all of them for an administrator, otherwise the
// user's linked ones) and, below them, the store's records of the kind: a record goes
// under the group of its GroupID, or under "Negrupirano" when that group is not shown.
// Only groups with some member below them remain. Group rows come collapsed; the first
// top-level row is focused. A failed group read gives Ok false with the server's error,
// and every member is then shown under "Negrupirano". A tree without columns gets them
// from SetupDBTreeColumns. The group key goes to groupKeyColumn. Checking a member row
// by the user sets its record's Checked.
TDBTreeResult FillDBTree(TTreeList *tree, int kind, TZConnection *connection, const TOMXUser &user,
                         TOMXStorage &store, int groupKeyColumn = dbtGroupKey);
// Sets the check of every member row and the Checked of its record; group rows stay.
void SetAllObjectsChecked(TTreeList *tree, bool value);
// Expands or collapses every group row.
void SetAllGroupsExpanded(TTreeList *tree, bool value);
// The six columns named namePrefix + "CheckBox", "Icon", "Name", "GroupName", "GroupKey",
// "ParentKey" (only the check box and the name visible); check column 0, sorted by the
// name, group rows show their group name across the row; searched by the name.
void SetupDBTreeColumns(TTreeList *tree, const QString &namePrefix);
bool IsDBTreeGroupRow(const TTreeNode *node);
// The record of a member row; nullptr for a group row.
TOMXDBObject *DBTreeMember(const TTreeNode *node);
