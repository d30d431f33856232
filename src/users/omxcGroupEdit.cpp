/*
 * Implements the group-tree editor's session. load() reads one kind's groups into m_records, the
 * setters change those records in memory, and insertGroup writes a new group and its user-group
 * link at once. deleteGroup only queues the delete, and ok() or cancel() ends the session. ok()
 * runs the queued deletes and rewrites every remaining record in one transaction; cancel() deletes
 * the groups created since the last ok() or cancel(). Both change the user's in-memory list only
 * after the commit, so a thrown EDatabaseError leaves it untouched.
 */
#include "users/omxcGroupEdit.h"

#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"
#include "login/omxcUser.h"

#include <QHash>
#include <QSet>

QColor GroupColorToQColor(int color)
{
    // Red is the low byte: 0x0000FF gives red 255 and 0xFF0000 gives blue 255; bits above the
    // third byte are ignored.
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
}

int QColorToGroupColor(const QColor &color)
{
    // An invalid colour is stored as the default; toRgb converts other colour specs, e.g. HSV,
    // before packing.
    if (!color.isValid())
        return DefaultGroupColor;
    const QColor c = color.toRgb();
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QString GroupSaveName(const TGroupEditRecord &record)
{
    if (!record.NameItem || record.NameItem->isEmpty())
        return QStringLiteral("Nova grupa");
    return *record.NameItem;
}

QString InsertGroupSQL(QChar letter, int id)
{
    return QStringLiteral("INSERT INTO dbgroups SET DBType=\"%1\", DBGroupID=\"%2\"").arg(letter, QString::number(id));
}

QString InsertGroupLinkSQL(int id, int userGroupID, QChar letter)
{
    return QStringLiteral("INSERT INTO usergrouplink SET LinkID=\"%1\", UserGroupID=\"%2\", LinkType=\"%3\"")
        .arg(QString::number(id), QString::number(userGroupID), letter);
}

QString DeleteGroupSQL(int id)
{
    return QStringLiteral("DELETE FROM dbgroups WHERE DBGroupID=\"%1\"").arg(id);
}

QString DeleteGroupLinkSQL(int id, int userGroupID, QChar letter)
{
    return QStringLiteral("DELETE FROM usergrouplink WHERE LinkID=\"%1\" AND UserGroupID=\"%2\" AND LinkType=\"%3\"")
        .arg(QString::number(id), QString::number(userGroupID), letter);
}

QString UpdateGroupSQL(const TGroupEditRecord &r)
{
    const auto flag = [](const std::optional<bool> &v) {
        return v.value_or(false) ? QStringLiteral("Y") : QStringLiteral("N");
    };
    // A record naming itself as parent is written as top level (0); any other parent is written as
    // held, even one that was not loaded.
    const int parent = r.ParentID != r.ID ? r.ParentID : 0;
    return QStringLiteral("UPDATE dbgroups SET DBGroupName=\"%1\", ParentID=\"%2\", DBGroupIn=\"%3\", "
                          "DBGroupOut=\"%4\", DBGroupColor=%5 WHERE DBGroupID=\"%6\"")
        .arg(EscapeSQL(GroupSaveName(r)), QString::number(parent), flag(r.GroupIn), flag(r.GroupOut),
             QString::number(r.GroupColor.value_or(DefaultGroupColor)), QString::number(r.ID));
}

TGroupEdit::TGroupEdit(TZConnection *connection, TOMXUser &user, const TGroupKind &kind, int idBase)
    : m_connection(connection), m_user(user), m_kind(kind), m_idBase(idBase)
{
}

bool TGroupEdit::load()
{
    // Cleared first, so a failed read leaves no records and m_loaded false, which ok() refuses.
    m_records.clear();
    m_loaded = false;
    const TDBGroupRows read = LoadDBGroups(m_connection, m_kind.Letter, m_user.IsAdmin, m_user.GroupList(m_kind.ListIndex));
    if (!read.Ok) {
        m_errorText = read.ErrorText;
        return false;
    }
    m_errorText.clear();

    // A second row of an ID (no key on another installation's table) is the same group
    // to every statement here; the first one stands for it.
    QList<TDBGroupRow> rows;
    QSet<int> ids;
    for (const TDBGroupRow &row : read.Rows)
        if (!ids.contains(row.ID)) {
            ids.insert(row.ID);
            rows.append(row);
        }

    const QVector<int> parents = GroupParentIndexes(rows);
    m_records.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const TDBGroupRow &row = rows.at(i);
        TGroupEditRecord r;
        r.ID = row.ID;
        // A resolved parent keeps that row's ID. Otherwise a ParentID naming a loaded group can
        // only be the row itself or a cycle, since a resolvable one has an index, and becomes 0.
        // One naming an unloaded group, hidden from this user, is kept so that writing it back
        // does not move the group.
        if (parents[i] >= 0)
            r.ParentID = rows.at(parents[i]).ID;
        else if (row.ParentID == 0 || ids.contains(row.ParentID))
            r.ParentID = 0;         // top level, its own parent, or on a cycle
        else
            r.ParentID = row.ParentID;
        r.NameItem = row.Name;
        r.GroupIn = row.In;
        r.GroupOut = row.Out;
        r.GroupColor = row.Color;
        m_records.append(r);
    }
    m_loaded = true;
    return true;
}

const TGroupEditRecord *TGroupEdit::record(int id) const
{
    for (const TGroupEditRecord &r : m_records)
        if (r.ID == id)
            return &r;
    return nullptr;
}

TGroupEditRecord *TGroupEdit::find(int id)
{
    return const_cast<TGroupEditRecord *>(record(id));
}

// Rebuilds rows from the current records, so the tree follows setParent and insertGroup; a cycle
// made by editing is again shown at the top level.
QVector<int> TGroupEdit::parentIndexes() const
{
    QList<TDBGroupRow> rows;
    rows.reserve(m_records.size());
    for (const TGroupEditRecord &r : m_records) {
        TDBGroupRow row;
        row.ID = r.ID;
        row.ParentID = r.ParentID;
        rows.append(row);
    }
    return GroupParentIndexes(rows);
}

QList<int> *TGroupEdit::userList() const
{
    return m_user.Groups(m_kind.ListIndex);
}

void TGroupEdit::run(const QStringList &statements)
{
    // One query object runs the statements in the order given.
    TOMXDirQuery q(m_connection);
    for (const QString &sql : statements) {
        q.SQL = sql;
        q.ExecSQL();
    }
}

int TGroupEdit::insertGroup(int parentID)
{
    // The new ID comes from TNewID with m_idBase; the group row and its usergrouplink row are
    // committed together.
    TNewID id(m_connection, QStringLiteral("dbgroups"), QStringLiteral("DBGroupID"), m_idBase);
    TTransaction transaction(m_connection);
    run({InsertGroupSQL(m_kind.Letter, id.value()),
         InsertGroupLinkSQL(id.value(), m_user.UserGroupID, m_kind.Letter)});
    transaction.commit();

    // Only after the commit does the user's list gain the ID (once) and m_created remember it for
    // cancel(). The new record has no name or flags, which UpdateGroupSQL writes as defaults.
    if (QList<int> *list = userList(); list && !list->contains(id.value()))
        list->append(id.value());
    m_created.append(id.value());
    TGroupEditRecord r;
    r.ID = id.value();
    r.ParentID = parentID;
    m_records.append(r);
    return id.value();
}

void TGroupEdit::deleteGroup(int id)
{
    // Only the first record with the ID is dropped, and the ID is queued once even if deleted
    // twice; a group created in this session and then deleted is in both m_created and m_deleted.
    for (int i = 0; i < m_records.size(); ++i)
        if (m_records.at(i).ID == id) {
            m_records.removeAt(i);
            break;
        }
    if (!m_deleted.contains(id))
        m_deleted.append(id);
}

void TGroupEdit::setName(int id, const QString &name)
{
    // find returns the first record with the ID, so every setter ignores an unknown ID.
    if (TGroupEditRecord *r = find(id))
        r->NameItem = name;
}

void TGroupEdit::setParent(int id, int parentID)
{
    if (TGroupEditRecord *r = find(id))
        r->ParentID = parentID;
}

void TGroupEdit::setGroupIn(int id, bool value)
{
    if (TGroupEditRecord *r = find(id))
        r->GroupIn = value;
}

void TGroupEdit::setGroupOut(int id, bool value)
{
    if (TGroupEditRecord *r = find(id))
        r->GroupOut = value;
}

void TGroupEdit::setGroupColor(int id, int color)
{
    if (TGroupEditRecord *r = find(id))
        r->GroupColor = color;
}

QStringList TGroupEdit::okStatements() const
{
    QStringList result;
    // Deletes come first, then one UPDATE for each remaining record, changed or not.
    for (int id : m_deleted)
        result << DeleteGroupSQL(id) << DeleteGroupLinkSQL(id, m_user.UserGroupID, m_kind.Letter);
    for (const TGroupEditRecord &r : m_records)
        result << UpdateGroupSQL(r);
    return result;
}

void TGroupEdit::ok()
{
    // Without a successful load() there are no records to write; the read's error text is reused
    // when there is one.
    if (!m_loaded)
        throw EDatabaseError(m_errorText.isEmpty() ? QStringLiteral("The groups were not read") : m_errorText);
    {
        TTransaction transaction(m_connection);
        run(okStatements());
        transaction.commit();
    }
    // After the commit, deleted IDs leave the user's list; both queues are cleared so a later
    // cancel() no longer removes groups created before this ok().
    if (QList<int> *list = userList())
        for (int id : std::as_const(m_deleted))
            list->removeAll(id);
    m_deleted.clear();
    m_created.clear();
}

QStringList TGroupEdit::cancelStatements() const
{
    QStringList result;
    for (int id : m_created)
        result << DeleteGroupSQL(id) << DeleteGroupLinkSQL(id, m_user.UserGroupID, m_kind.Letter);
    return result;
}

void TGroupEdit::cancel()
{
    // No transaction when nothing was created; the queued deletes are dropped unwritten.
    if (!m_created.isEmpty()) {
        TTransaction transaction(m_connection);
        run(cancelStatements());
        transaction.commit();
    }
    if (QList<int> *list = userList())
        for (int id : std::as_const(m_created))
            list->removeAll(id);
    m_created.clear();
    m_deleted.clear();
}
