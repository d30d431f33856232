/*
 * Holds the fixed catalogue of vehicle types and answers queries about it by index, returning
 * empty or zero results for any index outside it. Every lookup goes through typeDef, which turns
 * an index into a pointer into the static catalogue, or null. Pictures are drawn by paintPicture,
 * either straight through a caller's painter or into a fresh transparent image. VeskTypeImage
 * keeps those images in a mutex-guarded cache keyed by type, sensor bits, motor and alarm, and
 * BeginVeskPaintImage empties that cache to start a new painting pass.
 */
#include "vesktype.h"
#include "vesktypeinternal.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace vesk {

const std::vector<TypeDef> &catalogue()
{
    // The position of an entry is its type number, so reordering entries changes what every stored
    // type value means. Within an entry, the position of a sensor is its index for
    // GetVeskTypeDigSensorDescription, and the tests pair sensor i with bit 1 << i. Texts are
    // UTF-8 and are converted with fromUtf8.
    static const std::vector<TypeDef> types = {
        {"Osobno vozilo", "Osobni automobil, dvije osovine", 2, 0, qRgb(0xd0, 0x31, 0x2d),
         {{"Kontakt brava", fIgnition},
          {"Vozačeva vrata", fCabDoor},
          {"Stražnja vrata", fRearDoor},
          {"Prtljažnik", fBoot},
          {"Svjetla", fLights},
          {"Tipka za uzbunu", fPanic}},
         paintCar, 8, 154},
        {"Dostavno vozilo", "Dostavni kombi s kliznim bočnim vratima", 2, 1, qRgb(0xf4, 0xf4, 0xf2),
         {{"Kontakt brava", fIgnition},
          {"Vozačeva vrata", fCabDoor},
          {"Bočna klizna vrata", fSideDoor},
          {"Stražnja teretna vrata", fCargoDoor},
          {"Svjetla", fLights},
          {"Rotacijsko svjetlo", fBeacon},
          {"Tipka za uzbunu", fPanic}},
         paintVan, 10, 154},
        {"Laki kamion", "Laki kamion s otvorenim sandukom", 2, 1, qRgb(0x2e, 0x7d, 0x32),
         {{"Kontakt brava", fIgnition},
          {"Vrata kabine", fCabDoor},
          {"Stranica sanduka spuštena", fDropside},
          {"Rotacijsko svjetlo", fBeacon},
          {"Svjetla", fLights},
          {"Tipka za uzbunu", fPanic}},
         paintLightTruck, 12, 152},
        {"Kamion", "Kamion sa zatvorenim teretnim sandukom, tri osovine", 3, 1, qRgb(0x15, 0x65, 0xc0),
         {{"Kontakt brava", fIgnition},
          {"Vrata kabine", fCabDoor},
          {"Stražnja teretna vrata", fCargoDoor},
          {"Bočna vrata sanduka", fBoxSideDoor},
          {"Priključno vratilo (PTO)", fPTO},
          {"Rotacijsko svjetlo", fBeacon},
          {"Svjetla", fLights},
          {"Tipka za uzbunu", fPanic}},
         paintTruck, 8, 154},
        {"Tegljač s poluprikolicom", "Tegljač s poluprikolicom, pet osovina", 5, 1, qRgb(0x00, 0x89, 0x7b),
         {{"Kontakt brava", fIgnition},
          {"Vrata kabine", fCabDoor},
          {"Vrata poluprikolice", fCargoDoor},
          {"Priključno vratilo (PTO)", fPTO},
          {"Rotacijsko svjetlo", fBeacon},
          {"Svjetla", fLights},
          {"Tipka za uzbunu", fPanic}},
         paintSemi, 4, 154},
        {"Cisterna", "Kamion cisterna za tekuće gorivo", 3, 1, qRgb(0xe6, 0x51, 0x00),
         {{"Kontakt brava", fIgnition},
          {"Vrata kabine", fCabDoor},
          {"Ventil za istakanje", fValve},
          {"Pumpa", fPump},
          {"Poklopac otvora", fHatch},
          {"Rotacijsko svjetlo", fBeacon},
          {"Svjetla", fLights},
          {"Tipka za uzbunu", fPanic}},
         paintTanker, 8, 154},
        {"Autobus", "Gradski autobus s troja vrata", 2, 2, qRgb(0xf5, 0xb3, 0x01),
         {{"Kontakt brava", fIgnition},
          {"Prednja vrata", fBusFrontDoor},
          {"Srednja vrata", fBusMiddleDoor},
          {"Stražnja vrata", fBusRearDoor},
          {"Klima uređaj", fAirCon},
          {"Svjetla", fLights},
          {"Tipka za uzbunu", fPanic}},
         paintBus, 5, 155},
        {"Hladnjača", "Kamion hladnjača s rashladnim uređajem", 2, 1, qRgb(0x39, 0x49, 0xab),
         {{"Kontakt brava", fIgnition},
          {"Vrata kabine", fCabDoor},
          {"Stražnja teretna vrata", fCargoDoor},
          {"Bočna vrata sanduka", fBoxSideDoor},
          {"Rashladni uređaj", fCooling},
          {"Svjetla", fLights},
          {"Tipka za uzbunu", fPanic}},
         paintReefer, 8, 154},
        {"Kiper", "Kamion kiper, tri osovine", 3, 1, qRgb(0xf9, 0xa8, 0x25),
         {{"Kontakt brava", fIgnition},
          {"Vrata kabine", fCabDoor},
          {"Sanduk podignut", fTipper},
          {"Priključno vratilo (PTO)", fPTO},
          {"Rotacijsko svjetlo", fBeacon},
          {"Svjetla", fLights},
          {"Tipka za uzbunu", fPanic}},
         paintTipper, 8, 154},
        {"Terensko vozilo", "Terensko vozilo s dvostrukom kabinom i teretnim sandukom", 2, 0, qRgb(0x55, 0x6b, 0x2f),
         {{"Kontakt brava", fIgnition},
          {"Vozačeva vrata", fCabDoor},
          {"Stražnja vrata", fRearDoor},
          {"Stranica sanduka", fTailgate},
          {"Rotacijsko svjetlo", fBeacon},
          {"Svjetla", fLights},
          {"Tipka za uzbunu", fPanic}},
         paintPickup, 12, 154},
        {"Vozilo hitne pomoći", "Sanitetsko vozilo", 2, 0, qRgb(0xf6, 0xf6, 0xf4),
         {{"Kontakt brava", fIgnition},
          {"Vozačeva vrata", fCabDoor},
          {"Bočna klizna vrata", fSideDoor},
          {"Stražnja vrata", fCargoDoor},
          {"Rotacijska svjetla", fBeacon},
          {"Svjetla", fLights},
          {"Tipka za uzbunu", fPanic}},
         paintAmbulance, 10, 154},
    };
    return types;
}

const TypeDef *typeDef(int type)
{
    const auto &types = catalogue();
    // The signed comparison rejects negative values and anything from the size upward, including
    // INT_MIN and INT_MAX. The pointer returned refers to the function-local static and stays
    // valid for the rest of the program.
    if (type < 0 || type >= int(types.size()))
        return nullptr;
    return &types[size_t(type)];
}

} // namespace vesk

using namespace vesk;

int MaxVeskType()
{
    // With the 11 entries above this is 10. An empty catalogue would give -1.
    return int(catalogue().size()) - 1;
}

QString VeskTypeName(int type)
{
    const TypeDef *def = typeDef(type);
    return def ? QString::fromUtf8(def->name) : QString();
}

bool VeskTypeDescribe(int type, qint32 &sensorCount, qint32 &imageWidth, qint32 &imageHeight,
                      quint8 &axleCount, quint8 &category, qint32 &bodyColor, QString &description)
{
    const TypeDef *def = typeDef(type);
    if (!def) {
        // Every output is cleared on failure so callers never see values left over from earlier
        // use.
        sensorCount = imageWidth = imageHeight = bodyColor = 0;
        axleCount = category = 0;
        description.clear();
        return false;
    }
    // Outputs are written in this order so that callers may pass one variable for
    // several of them and still read the sensor count from its own variable.
    imageWidth = VeskImageWidth;
    imageHeight = VeskImageHeight;
    // Packs the colour with red in the low byte. For qRgb(0xd0, 0x31, 0x2d) the result is
    // 0x2d31d0.
    bodyColor = qint32((qBlue(def->color) << 16) | (qGreen(def->color) << 8) | qRed(def->color));
    axleCount = def->axles;
    category = def->category;
    description = QString::fromUtf8(def->description);
    // The count is written last, so when callers alias other outputs to one variable, the count
    // still lands in its own variable.
    sensorCount = qint32(def->sensors.size());
    return true;
}

int VeskTypeSensorCount(int type)
{
    const TypeDef *def = typeDef(type);
    return def ? int(def->sensors.size()) : 0;
}

QString GetVeskTypeDigSensorDescription(int type, int index)
{
    const TypeDef *def = typeDef(type);
    if (!def || index < 0 || index >= int(def->sensors.size()))
        return QString();
    return QString::fromUtf8(def->sensors[size_t(index)].name);
}

namespace {

// Identifies one cached picture. Out-of-range types are stored as -1, so every such type shares
// the single placeholder entry.
struct ImageKey {
    int type;
    quint16 sensors;
    bool motor;
    bool alarm;
    friend bool operator==(const ImageKey &a, const ImageKey &b)
    {
        return a.type == b.type && a.sensors == b.sensors && a.motor == b.motor && a.alarm == b.alarm;
    }
};

size_t qHash(const ImageKey &k, size_t seed = 0)
{
    // Packs the fields without overlap: alarm in bit 0, motor in bit 1, sensors in bits 2 to 17
    // and the type from bit 18 up, in 64 bits. For type 3 with sensor bit 1 and the motor on, this
    // gives (3 << 18) | 4 | 2 = 786438.
    return ::qHash((quint64(quint32(k.type)) << 18) | (quint64(k.sensors) << 2)
                       | (k.motor ? 2u : 0u) | (k.alarm ? 1u : 0u),
                   seed);
}

// Pictures of the current painting pass. Bounded so that a caller that never starts a
// pass cannot grow it without limit.
constexpr int kCacheLimit = 512;
// Guards every access to imageCache. Lookups, clearing and inserts all take it.
QMutex cacheMutex;
QHash<ImageKey, QImage> &imageCache()
{
    static QHash<ImageKey, QImage> cache;
    return cache;
}

} // namespace

void BeginVeskPaintImage()
{
    QMutexLocker lock(&cacheMutex);
    // Images already handed out stay usable, since QImage shares its data implicitly. Later calls
    // paint anew and so get new cache keys.
    imageCache().clear();
}

void VeskPaintImage(QPainter &painter, int type, quint16 sensors, quint16 outputs, bool motor,
                    QByteArrayView values, qint32 reserved, bool alarm)
{
    // Only the type, sensors, motor and alarm affect the drawing. These three parameters are
    // accepted and ignored.
    Q_UNUSED(outputs);
    Q_UNUSED(values);
    Q_UNUSED(reserved);
    // Drawing goes through the caller's painter, so its transform applies and a scaled painter
    // draws at that scale instead of enlarging a bitmap.
    paintPicture(painter, typeDef(type), sensors, motor, alarm);
}

QImage VeskTypeImage(int type, quint32 sensors, bool motor, bool alarm)
{
    // Sensor bits above the low 16 are dropped here, so they neither change the picture nor create
    // separate cache entries.
    const ImageKey key{typeDef(type) ? type : -1, quint16(sensors & 0xFFFF), motor, alarm};
    {
        QMutexLocker lock(&cacheMutex);
        auto it = imageCache().constFind(key);
        if (it != imageCache().constEnd())
            return it.value();
    }
    // The lock is released while painting, so other threads can look up or insert in the meantime.
    QImage image(VeskImageWidth, VeskImageHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // For an out-of-range type typeDef gives null, and paintPicture then draws the
        // placeholder.
        paintPicture(p, typeDef(type), key.sensors, motor, alarm);
    }
    QMutexLocker lock(&cacheMutex);
    // At the limit the whole cache is emptied rather than one entry evicted. This keeps its size
    // bounded when no caller ever starts a pass.
    if (imageCache().size() >= kCacheLimit)
        imageCache().clear();
    imageCache().insert(key, image);
    // The returned image shares its data with the cached copy, which is why repeat calls in one
    // pass have the same cacheKey.
    return image;
}
