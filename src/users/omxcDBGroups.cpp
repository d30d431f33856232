/*
 * Helpers for the dbgroups table. They map group kind codes to letters and list positions, build
 * and read "|id|" keys, and load one letter's groups. They also turn a flat row list into a
 * parent-index tree. LoadDBGroups runs the SQL from DBGroupsSQL and copies each row into a
 * TDBGroupRow with defaults for missing fields. GroupParentIndexes then resolves ParentIDs into
 * row indexes and breaks cycles, and IsGroupBelow walks those indexes. kKinds is the one table
 * behind GroupKindOf and GroupKindOfLetter.
 */
#include "users/omxcDBGroups.h"

#include "db/omxcDirQuery.h"
#include "login/omxcUser.h"

#include <QHash>

namespace {
const TGroupKind kKinds[] = {
    {33, QLatin1Char('D'), 4, 7}, {34, QLatin1Char('C'), 0, 0}, {35, QLatin1Char('O'), 1, 1},
    {42, QLatin1Char('R'), 2, 5}, {43, QLatin1Char('A'), 3, 6}, {44, QLatin1Char('T'), 5, 8},
};
}

bool GroupKindOf(int kind, TGroupKind *groupKind)
{
    for (const TGroupKind &k : kKinds) {
        if (k.Kind == kind) {
            if (groupKind)
                *groupKind = k;
            return true;
        }
    }
    return false;
}

QString GroupLetters()
{
    return QStringLiteral("CORADT");
}

int GroupKindOfLetter(QChar letter)
{
    for (const TGroupKind &k : kKinds)
        if (k.Letter == letter)
            return k.Kind;
    return 0;
}

QString GroupKey(int id)
{
    return QLatin1Char('|') + QString::number(id) + QLatin1Char('|');
}

QString GroupParentKey(int parentID)
{
    // Top-level groups thus share the key "|-1|" rather than "|0|".
    return GroupKey(parentID == 0 ? -1 : parentID);
}

int GroupKeyID(const QString &key)
{
    QString text = key;
    // Every bar is removed, not only the outer ones, so "1|2" also becomes "12" before conversion.
    text.remove(QLatin1Char('|'));
    return StrToIntDef(text, 0);
}

QString DBGroupsSQL(QChar letter, bool isAdmin, const QString &groupList)
{
    if (isAdmin)
        return QStringLiteral("SELECT * FROM dbgroups WHERE DBType=\"%1\" ORDER BY DBGroupName").arg(letter);
    // For a non-administrator the IDs go into IN (...); an empty list becomes IN (null), which
    // matches no row, so that user gets no groups.
    return QStringLiteral("SELECT * FROM dbgroups WHERE (DBType=\"%1\") AND (DBGroupID in (%2)) ORDER BY DBGroupName")
        .arg(letter, groupList.isEmpty() ? QStringLiteral("null") : groupList);
}

TDBGroupRows LoadDBGroups(TZConnection *connection, QChar letter, bool isAdmin, const QString &groupList)
{
    TDBGroupRows result;
    TOMXDirQuery q(connection);
    q.SQL = DBGroupsSQL(letter, isAdmin, groupList);
    q.Open();
    // A reported failure and a query that never became active both count as failure; Rows stays
    // empty then.
    if (q.Failed() || !q.Active) {
        result.Ok = false;
        result.ErrorText = q.LastErrorText();
        qCWarning(lcDb) << "reading the groups" << letter << "failed:" << result.ErrorText;
        return result;
    }
    result.Rows.reserve(q.RecordCount);
    // Rows are walked by count, with Next() after each; a missing ID or ParentID reads as 0 and a
    // missing colour as 16777215, the same default as TDBGroupRow.
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        TDBGroupRow row;
        row.ID = q.FieldAsInt(QStringLiteral("DBGroupID"), 0);
        row.ParentID = q.FieldAsInt(QStringLiteral("ParentID"), 0);
        row.Name = q.FieldByName(QStringLiteral("DBGroupName"));
        row.In = q.FieldAsFlag(QStringLiteral("DBGroupIn"));
        row.Out = q.FieldAsFlag(QStringLiteral("DBGroupOut"));
        row.Color = q.FieldAsInt(QStringLiteral("DBGroupColor"), 16777215);
        result.Rows.append(row);
    }
    return result;
}

TDBGroupRows LoadDBGroups(TZConnection *connection, int kind, const TOMXUser &user)
{
    TGroupKind k;
    if (!GroupKindOf(kind, &k)) {
        TDBGroupRows result;
        result.Ok = false;
        result.ErrorText = QStringLiteral("Unknown group kind %1").arg(kind);
        return result;
    }
    // The kind's ListIndex chooses which of the user's group lists restricts a non-administrator.
    return LoadDBGroups(connection, k.Letter, user.IsAdmin, user.GroupList(k.ListIndex));
}

QVector<int> GroupParentIndexes(const QList<TDBGroupRow> &rows)
{
    const int n = int(rows.size());
    if (n <= 0)
        return {};
    QHash<int, int> byID;
    byID.reserve(n);
    // Because insert replaces, walking from the end leaves the lowest index of each ID in the
    // hash.
    for (int i = n - 1; i >= 0; --i)
        byID.insert(rows[i].ID, i);   // the first row of an ID wins

    QVector<int> parent(n, -1);
    for (int i = 0; i < n; ++i) {
        if (rows[i].ParentID == 0)
            continue;
        const auto it = byID.constFind(rows[i].ParentID);
        // A ParentID naming no row, or the row itself, leaves -1.
        if (it != byID.cend() && *it != i)
            parent[i] = *it;
    }

    // Every row that lies on a cycle goes to the top level.
    enum : char { Unseen, OnPath, Done };
    // Each walk follows parents from an unseen start, marking rows OnPath. Stopping on an OnPath
    // row means the walk closed a loop, made of the path from that row to its end. Example, with
    // parents 0→1, 1→2, 2→1 and start 0: the path is [0,1,2], then at=1 is OnPath, so rows 1 and 2
    // become top level while row 0 stays under 1. Rows marked Done end later walks early, so each
    // row is walked once.
    QVector<char> state(n, Unseen);
    QVector<int> path;
    for (int start = 0; start < n; ++start) {
        if (state[start] != Unseen)
            continue;
        path.clear();
        int at = start;
        while (at >= 0 && state[at] == Unseen) {
            state[at] = OnPath;
            path.append(at);
            at = parent[at];
        }
        if (at >= 0 && state[at] == OnPath) {
            for (int k = int(path.indexOf(at)); k < path.size(); ++k)
                parent[path[k]] = -1;
        }
        for (int p : std::as_const(path))
            state[p] = Done;
    }
    return parent;
}

bool IsGroupBelow(const QVector<int> &parents, int candidate, int ancestor)
{
    int steps = 0;
    // The step bound ends the walk even if parents holds a cycle; an ancestor index outside
    // parents is never reached and gives false.
    for (int at = candidate; at >= 0 && at < parents.size() && steps <= parents.size(); at = parents[at], ++steps)
        if (at == ancestor)
            return true;
    return false;
}
