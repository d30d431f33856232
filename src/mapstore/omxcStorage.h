#pragma once
// The map object store: in-memory records of database objects, one list per kind
// (34 to 44), from which the console's group-and-member trees are built.
//
// Record lifetime. Windows keep plain pointers to records and their check state in
// them, while the vehicle timer refreshes the store underneath. So a refresh (syncKind)
// never frees a record: a record whose object is still in the database keeps its object,
// its place and its Checked, Selected and IconState, and takes the new data; a record
// whose object has gone leaves the list, is marked isRemoved(), and stays allocated in
// the kind's set of removed records, where a later refresh that finds the ID again takes
// it back. UpdateObject retires the record it replaces the same way. Records, removed
// ones included, are freed only by ClearKind, ClearAll, SetAtlasPath and the store's
// destructor: a holder drops its pointers before it clears a kind, or never outlives
// the store.
#include "mapstore/omxcDBObjects.h"
#include "mapstore/omxcSelection.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class TZConnection;
class TOMXUser;

// Visibility options, one per listed kind.
enum TOMXDBOption : quint16 {
    adboCar = 1 << 0,
    adboObject = 1 << 1,
    adboRFID = 1 << 2,
    adboMM = 1 << 3,
    adboStatus = 1 << 4,
    adboStop = 1 << 5,
    adboMotor = 1 << 6,
    adboTrack = 1 << 7,
    adboRoute = 1 << 8,
    adboZone = 1 << 9,
    adboTrans = 1 << 10,
};
Q_DECLARE_FLAGS(TOMXDBOptions, TOMXDBOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOMXDBOptions)

// The option of a listed kind; 0 for any other kind.
TOMXDBOption KindOption(int kind);
// All eleven options.
TOMXDBOptions AllDBOptions();

class TOMXStorage {
public:
    TOMXStorage();
    ~TOMXStorage();
    TOMXStorage(const TOMXStorage &) = delete;
    TOMXStorage &operator=(const TOMXStorage &) = delete;

    bool ReadOnly = true;
    bool RasterMapOnline = false;
    TOMXDBOptions DBObjectsVisible = AllDBOptions();

    QString AtlasPath() const { return m_atlasPath; }
    // Setting the atlas empties every list.
    void SetAtlasPath(const QString &path);

    // The list of a kind, in the order records were added; empty for a kind without a list.
    // The records belong to the store.
    const QList<TOMXDBObject *> &Objects(int kind) const;
    int Count(int kind) const { return int(Objects(kind).size()); }

    // Appends a record to its kind's list and returns it (owned by the store from then on).
    // A record of a kind without a list is dropped: nullptr.
    TOMXDBObject *AddObject(std::unique_ptr<TOMXDBObject> object);
    // Puts the record in the place of the record of the same kind and ID (which is
    // retired, not freed, and deselected), or appends when there is none. Returns the
    // stored record; nullptr as AddObject.
    TOMXDBObject *UpdateObject(std::unique_ptr<TOMXDBObject> object);
    // First record of the kind with that ID in the kind's list, or nullptr.
    TOMXDBObject *FindObject(int kind, qint32 id) const;

    // Brings the kind's list to the given records (all of that kind), matched by ID: a
    // held record is updated in place, a new ID is appended in the given order, and a held
    // record without a match is retired (see above). Of several records with one ID, the
    // n-th given matches the n-th held. Records of another kind are dropped.
    void syncKind(int kind, std::vector<std::unique_ptr<TOMXDBObject>> records);
    // Retired records of the kind that are still allocated.
    int removedCount(int kind) const;

    // Frees every record of the kind, retired ones included, and empties its list; a
    // selected record is deselected first.
    void ClearKind(int kind);
    // ClearKind for every listed kind.
    void ClearAll();

    const TOMXSelection &Selection() const { return m_selection; }
    // Selects a record held by the store (anything else clears the selection).
    void Select(TOMXDBObject *object, int subIndex = 0);
    void ClearSelection() { m_selection.Clear(); }

private:
    static int slot(int kind) { return kind - okFirstListed; }
    void retire(TOMXDBObject *object);
    std::array<QList<TOMXDBObject *>, okLastListed - okFirstListed + 1> m_lists;
    std::array<QList<TOMXDBObject *>, okLastListed - okFirstListed + 1> m_removed;
    QString m_atlasPath;
    TOMXSelection m_selection;
};

// Replaces the kind's list with the objects read from the database. Only zones (43) are
// loaded by this console; any other kind is left alone and gives false. A failed read
// gives false and keeps the list as it was.
// isAdmin reads every zone; otherwise only zones of group 0 (or none) and of the groups
// in groupList, a comma-separated list of group IDs (anything that is not an ID is
// dropped; an empty list matches no group).
bool LoadDBObjects(TOMXStorage &store, int kind, TZConnection *connection, bool isAdmin,
                   const QString &groupList);
// The same for the current user: the administrator flag and the user's linked groups
// of the kind.
bool LoadDBObjects(TOMXStorage &store, int kind, TZConnection *connection, const TOMXUser &user);
