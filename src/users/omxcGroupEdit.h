#pragma once
// The working records of the group-tree editor: the groups of one kind as loaded, the
// groups created and deleted while the editor is open, and its statements. A new group
// is stored at once (with the link of the user's own user group); deletes, names,
// parents and the object flags are written by ok() in one transaction; cancel() removes
// the groups created meanwhile.
#include "users/omxcDBGroups.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TOMXUser;
class TZConnection;

inline constexpr int DefaultGroupColor = 16777215;

// One group as the editor holds it. Unset values are those never given: a new group's
// name and object flags until they are typed or ticked.
struct TGroupEditRecord {
    int ID = 0;
    // What is written: 0 for a top-level group. A parent that is not among the loaded
    // groups (hidden from a restricted user) is kept.
    int ParentID = 0;
    std::optional<QString> NameItem;
    std::optional<bool> GroupIn;
    std::optional<bool> GroupOut;
    std::optional<int> GroupColor;
};

// Windows colour values (0x00BBGGRR).
QColor GroupColorToQColor(int color);
int QColorToGroupColor(const QColor &color);

// The name written for a record: its name, or "Nova grupa" when empty or unset.
QString GroupSaveName(const TGroupEditRecord &record);

QString InsertGroupSQL(QChar letter, int id);
QString InsertGroupLinkSQL(int id, int userGroupID, QChar letter);
QString DeleteGroupSQL(int id);
QString DeleteGroupLinkSQL(int id, int userGroupID, QChar letter);
// In, Out and colour each as set, the unset ones with "N", "N" and 16777215.
QString UpdateGroupSQL(const TGroupEditRecord &record);

class TGroupEdit {
public:
    // The user record's list of the kind follows the inserts and deletes once they are
    // stored; the user must outlive this object.
    TGroupEdit(TZConnection *connection, TOMXUser &user, const TGroupKind &kind, int idBase);

    const TGroupKind &kind() const { return m_kind; }

    // Reads the groups of the kind the user may see. False when the read failed: then
    // there are no records and ok() refuses to write.
    bool load();
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_errorText; }

    const QList<TGroupEditRecord> &records() const { return m_records; }
    const TGroupEditRecord *record(int id) const;
    // For each record its parent as an index into records(); -1 at the top level.
    // Self-parents and cycles are at the top level.
    QVector<int> parentIndexes() const;

    // Stores a new group under parentID (0: top level) with the link row of the user's
    // own user group, in one transaction, and returns its ID. Raises EDatabaseError;
    // then nothing is stored, held or remembered.
    int insertGroup(int parentID);
    // Remembered until ok().
    void deleteGroup(int id);
    void setName(int id, const QString &name);
    void setParent(int id, int parentID);
    void setGroupIn(int id, bool value);
    void setGroupOut(int id, bool value);
    void setGroupColor(int id, int color);

    const QList<int> &created() const { return m_created; }
    const QList<int> &deleted() const { return m_deleted; }

    // The deletes in the order made, then one UPDATE per record.
    QStringList okStatements() const;
    // One transaction; raises EDatabaseError, and then nothing is written and nothing
    // here or in the user's list changes.
    void ok();
    QStringList cancelStatements() const;
    // Removes the created groups in one transaction; raises like ok().
    void cancel();

private:
    TGroupEditRecord *find(int id);
    QList<int> *userList() const;
    void run(const QStringList &statements);

    TZConnection *m_connection;
    TOMXUser &m_user;
    TGroupKind m_kind;
    int m_idBase;
    bool m_loaded = false;
    QString m_errorText;
    QList<TGroupEditRecord> m_records;
    QList<int> m_created;
    QList<int> m_deleted;
};
