/*
 * Packs and reads the little-endian data blocks that vehicle and zone records carry, names the
 * object kinds, and builds a vehicle record ready for the store. The put helpers append bytes low
 * byte first, so the order of the calls is the layout of a block. The readers check the length
 * before reading any byte and fall back to 0 or a null value when it is too short.
 */
#include "mapstore/omxcDBObjects.h"

#include <QtEndian>
#include <bit>

namespace {

void putByte(QByteArray &b, quint8 v)
{
    b.append(char(v));
}

void putU16(QByteArray &b, quint16 v)
{
    // Low byte first: 0x1234 appends 0x34, then 0x12.
    putByte(b, quint8(v & 0xFF));
    putByte(b, quint8(v >> 8));
}

void putU32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        putByte(b, quint8((v >> (8 * i)) & 0xFF));
}

void putFloat(QByteArray &b, float v)
{
    // Writes the float's raw bit pattern, so ZoneDataPoint reads back exactly the stored
    // single-precision value.
    putU32(b, std::bit_cast<quint32>(v));
}

quint32 getU32(const QByteArray &b, int at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(b.at(at + i))) << (8 * i);
    return v;
}

} // namespace

QString ObjectKindName(int kind, int subIndex)
{
    Q_UNUSED(subIndex);
    switch (kind) {
    case okGeoPoint: return QStringLiteral("Geo-točka");
    case okDriver:   return QStringLiteral("Vozač");
    case okCar:      return QStringLiteral("Vozilo");
    case okObject:   return QStringLiteral("Objekt");
    case okRFID:     return QStringLiteral("RFID točka");
    case okMM:       return QStringLiteral("Istakanje plina");
    case okStatus:   return QStringLiteral("Događaj");
    case okStop:     return QStringLiteral("Zaustavljanje");
    case okMotor:    return QStringLiteral("Gašenje motora");
    case okTrack:    return QStringLiteral("Put");
    case okRoute:    return QStringLiteral("Ruta");
    case okZone:     return QStringLiteral("Zona");
    case okTrans:    return QStringLiteral("Odašiljač");
    default:         return QString();
    }
}

QString EmptySelectionCaption()
{
    return QStringLiteral("Bez odabira");
}

QByteArray CarDataBlock(int carImageID, int carTypeID)
{
    // The order of the calls is the layout: 1+1+2+1+4+1+2 = 12 bytes, which matches CarDataSize.
    // The casts keep only the low 16 bits of the image index and the low 32 bits of the type ID.
    QByteArray b;
    b.reserve(CarDataSize);
    putByte(b, 0);                          // 0: unused
    putByte(b, 0);                          // 1: unused
    putU16(b, quint16(carImageID));         // 2-3
    putByte(b, 0);                          // 4: unused
    putU32(b, quint32(carTypeID));          // 5-8
    putByte(b, 0);                          // 9
    putU16(b, 0);                           // 10-11
    return b;
}

int CarDataImageID(const QByteArray &data)
{
    if (data.size() < 4)
        return 0;
    // Bytes 2 and 3, low first: 0x34, 0x12 gives 0x1234. There is no sign extension, so the result
    // stays in 0 to 65535.
    return int(quint8(data.at(2))) | (int(quint8(data.at(3))) << 8);
}

int CarDataTypeID(const QByteArray &data)
{
    if (data.size() < 9)
        return 0;
    // The cast back to signed restores the sign of a negative type ID.
    return qint32(getU32(data, 5));
}

QByteArray ZoneDataBlock(const QVector<QPointF> &points)
{
    QByteArray b;
    b.reserve(8 + 9 * points.size());
    putU32(b, quint32(points.size()));
    putU32(b, 0);
    for (const QPointF &p : points) {
        putFloat(b, float(p.x()));
        putFloat(b, float(p.y()));
        putByte(b, 0);
    }
    return b;
}

void ZoneDataAddPoint(QByteArray &block, float x, float y)
{
    // Anything shorter than the 8-byte header is replaced by an empty block, dropping its bytes,
    // so the count at offset 0 starts from zero.
    if (block.size() < 8)
        block = ZoneDataBlock({});
    const qsizetype at = block.size();
    block.resize(at + 9);
    uchar *d = reinterpret_cast<uchar *>(block.data());
    // Raises the header count in place. The new 9 bytes go at the old end, so the block keeps its
    // size of 8 + 9 x n.
    qToLittleEndian(qFromLittleEndian<quint32>(d) + 1, d);
    qToLittleEndian(std::bit_cast<quint32>(x), d + at);
    qToLittleEndian(std::bit_cast<quint32>(y), d + at + 4);
    d[at + 8] = 0;
}

int ZoneDataPointCount(const QByteArray &data)
{
    if (data.size() < 8)
        return 0;
    const quint32 n = getU32(data, 0);
    // A count the bytes cannot hold makes the whole block count as empty: 26 bytes fit (26-8)/9 =
    // 2 points, so an announced 3 gives 0.
    if (n > quint32((data.size() - 8) / 9))
        return 0;
    return int(n);
}

QPointF ZoneDataPoint(const QByteArray &data, int index)
{
    // An index outside the checked count gives a null point, and so does every index of a block
    // judged empty.
    if (index < 0 || index >= ZoneDataPointCount(data))
        return QPointF();
    const int at = 8 + 9 * index;
    return QPointF(std::bit_cast<float>(getU32(data, at)), std::bit_cast<float>(getU32(data, at + 4)));
}

std::unique_ptr<TOMXDBObject> NewCarObject(int carID, const QString &carName, int carGroupID,
                                           const QString &groupName, int carIconID, int carColor,
                                           int carDeviceVersion, int carImageID, int carTypeID)
{
    // Position and bounding box stay 0 and the owner stays nullptr. IconState and Selected start
    // at 0 and Checked at 1.
    auto o = std::make_unique<TOMXDBObject>(okCar);
    o->Icon = qint16(carIconID);
    o->Color = carColor;
    o->X = 0;
    o->Y = 0;
    o->ID = carID;
    o->GroupID = carGroupID;
    o->Name = carName;
    o->GroupName = groupName;
    o->DeviceVersion = quint8(carDeviceVersion);
    o->IconState = 0;
    o->Selected = 0;
    o->Checked = 1;
    o->Data = CarDataBlock(carImageID, carTypeID);
    return o;
}
