#pragma once
// In-memory records of database objects (vehicles, zones, ...) kept by the map object
// store, their kind codes and their packed data blocks.
#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <memory>

// One-byte object kind codes.
enum TOMXObjectKind : quint8 {
    okGeoPoint = 32,
    okDriver = 33,
    okCar = 34,
    okObject = 35,
    okRFID = 36,
    okMM = 37,
    okStatus = 38,
    okStop = 39,
    okMotor = 40,
    okTrack = 41,
    okRoute = 42,
    okZone = 43,
    okTrans = 44,
};

// Kinds that have a list in the store: 34 to 44.
constexpr quint8 okFirstListed = okCar;
constexpr quint8 okLastListed = okTrans;
constexpr bool IsListedKind(int kind) { return kind >= okFirstListed && kind <= okLastListed; }

// Name text of a kind ("Vozilo", "Zona", ...); empty for a kind this console does not name.
QString ObjectKindName(int kind, int subIndex = 0);
// Caption of an empty selection.
QString EmptySelectionCaption();

// Value that marks a missing position.
constexpr float OMXNoPosition = -360.0f;

class TOMXDBObject {
public:
    TOMXDBObject() = default;
    explicit TOMXDBObject(quint8 kind) : Kind(kind) {}
    TOMXDBObject(const TOMXDBObject &) = delete;
    TOMXDBObject &operator=(const TOMXDBObject &) = delete;

    quint8 Kind = 0;
    qint16 Icon = 0;
    qint32 Color = 0;
    float X = 0;               // longitude
    float Y = 0;               // latitude
    qint32 ID = 0;
    qint32 GroupID = 0;
    QString Name;
    QString GroupName;
    quint8 DeviceVersion = 0;
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    quint8 IconState = 0;
    quint8 Selected = 0;
    quint8 Checked = 0;
    QByteArray Data;           // kind-specific block, owned by the record
    TOMXDBObject *Owner = nullptr;

    qint32 DataSize() const { return qint32(Data.size()); }

    // True once the store has taken the record out of its list (its object vanished from
    // the database, or UpdateObject replaced it). The record stays readable until the
    // store frees its kind; see TOMXStorage.
    bool isRemoved() const { return m_removed; }

private:
    friend class TOMXStorage;
    bool m_removed = false;
};

// Vehicle block, 12 bytes little-endian: bytes 2-3 the type's image index, bytes 5-8
// CarTypeID, bytes 9-11 zero; bytes 0, 1 and 4 unused (zero).
constexpr int CarDataSize = 12;
QByteArray CarDataBlock(int carImageID, int carTypeID);
// Image index (16 bits, unsigned) of a vehicle block; 0 for a block that is too short.
int CarDataImageID(const QByteArray &data);
// CarTypeID of a vehicle block; 0 for a block that is too short.
int CarDataTypeID(const QByteArray &data);

// Zone block, 8 + 9 x n bytes little-endian: n (32 bits), 0 (32 bits), then per point
// X and Y (32-bit floats) and a flag byte 0.
QByteArray ZoneDataBlock(const QVector<QPointF> &points);
// Appends a point to a zone block and counts it; a block too short to be one starts anew.
void ZoneDataAddPoint(QByteArray &block, float x, float y);
// Point count of a zone block; 0 for a block too short for what it announces.
int ZoneDataPointCount(const QByteArray &data);
// Point i of a zone block (as stored, single precision).
QPointF ZoneDataPoint(const QByteArray &data, int index);

// A vehicle record as the vehicle list puts it into the store: kind 34, position 0, 0,
// bounding box 0, IconState 0, Selected 0, Checked 1, no owner, the 12-byte block.
std::unique_ptr<TOMXDBObject> NewCarObject(int carID, const QString &carName, int carGroupID,
                                           const QString &groupName, int carIconID, int carColor,
                                           int carDeviceVersion, int carImageID, int carTypeID);
