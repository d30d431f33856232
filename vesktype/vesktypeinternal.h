#pragma once
// Inside of the device type library: catalogue records and the drawing scene.
#include <QPainter>
#include <QPointF>
#include <QRgb>
#include <vector>

namespace vesk {

// Parts of a picture that a lit sensor changes.
enum Feature : int {
    fIgnition,
    fCabDoor,       // front (driver's) door
    fRearDoor,      // rear passenger door of a car
    fBoot,          // car boot lid
    fSideDoor,      // sliding side door of a van
    fCargoDoor,     // rear doors of a cargo body
    fBoxSideDoor,   // side door of a cargo body
    fLights,
    fBeacon,
    fPanic,
    fPTO,
    fCooling,
    fAirCon,
    fValve,
    fPump,
    fHatch,
    fTipper,
    fDropside,
    fTailgate,
    fBusFrontDoor,
    fBusMiddleDoor,
    fBusRearDoor,
    fFeatureCount
};

struct Sensor {
    const char *name;   // UTF-8
    Feature feature;
};

struct Scene;
using PaintFn = void (*)(Scene &);

struct TypeDef {
    const char *name;          // UTF-8
    const char *description;   // UTF-8
    quint8 axles;
    quint8 category;
    QRgb color;
    std::vector<Sensor> sensors;
    PaintFn paint;
    qreal left, right;         // extent along the ground, drawing frame
};

const std::vector<TypeDef> &catalogue();
const TypeDef *typeDef(int type);

// One painting. The vehicle is drawn in a frame with the front at the right and the
// ground at y = kGround; the caller mirrors it so that vehicles face left.
struct Scene {
    explicit Scene(QPainter &painter) : p(painter) {}
    QPainter &p;
    quint32 lit = 0;          // Feature bits
    QRgb color = 0;
    // Set by the painters for the overlays.
    QPointF exhaust;
    bool exhaustUp = false;
    bool hasExhaust = false;
    std::vector<QPointF> headlights;
    std::vector<QPointF> taillights;

    bool on(Feature f) const { return lit & (1u << f); }
};

constexpr qreal kGround = 90.0;

void paintCar(Scene &s);
void paintVan(Scene &s);
void paintAmbulance(Scene &s);
void paintLightTruck(Scene &s);
void paintTruck(Scene &s);
void paintSemi(Scene &s);
void paintTanker(Scene &s);
void paintBus(Scene &s);
void paintReefer(Scene &s);
void paintTipper(Scene &s);
void paintPickup(Scene &s);

// Whole picture: shadow, alarm halo, vehicle, overlays and indicator lamps.
void paintPicture(QPainter &painter, const TypeDef *def, quint16 sensors, bool motor, bool alarm);

} // namespace vesk
