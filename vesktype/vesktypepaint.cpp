/*
 * Paints the vehicle picture of a catalogue type with QPainter. paintPicture turns the 16 sensor
 * bits into Feature bits through the type's sensor list. It then runs the type's painter
 * (paintCar, paintTruck and so on) on a transparent off-screen layer that is mirrored so the
 * front, drawn at the right, ends up on the left. The painters draw back to front with shared
 * helpers and leave headlight, taillight and exhaust positions in the Scene. paintPicture then
 * draws the ground shadow, an optional red alarm halo made from the layer's silhouette, the layer
 * itself, light glows and smoke at those recorded positions, and finally the row of indicator
 * lamps.
 */
#include "vesktype.h"
#include "vesktypeinternal.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cmath>
#include <initializer_list>

namespace vesk {

namespace {

// Colours shared by several painters: kTyre is the outer stop of every tyre gradient, kWell fills
// the wheel wells that archedBody cuts.
const QColor kTyre(0x1b, 0x1b, 0x1b);
const QColor kWell(0x16, 0x16, 0x18);
const QColor kTrim(0x33, 0x36, 0x3a);
const QColor kChrome(0xc9, 0xcf, 0xd4);
// Dark fill used wherever the inside shows: open doors, the raised boot, the opened hatch, the
// open tailgate gap and the depth strip behind open cargo doors.
const QColor kInterior(0x26, 0x29, 0x2d);

// Uses HSV value (0..255) and saturation. A near-white colour (value above 200, saturation below
// 40, such as the trailers' and reefer's bodies) gets a fixed mid grey. Any other colour has its
// value divided by 1.75 by darker(175), so a value of 192 becomes about 110.
QColor outlineOf(const QColor &c)
{
    // Dark bodies get a darker edge, light ones a grey one.
    return c.value() > 200 && c.saturation() < 40 ? QColor(0x8a, 0x90, 0x96) : c.darker(175);
}

// Wraps a rectangle in a path so it can be used where a path is needed: clip, seam or opening. A
// radius of 0 or below gives square corners.
QPainterPath rectPath(const QRectF &r, qreal radius = 0)
{
    QPainterPath p;
    if (radius > 0)
        p.addRoundedRect(r, radius, radius);
    else
        p.addRect(r);
    return p;
}

// The first point starts the path and each later one adds a straight edge; the path is always
// closed. An empty list gives an empty path.
QPainterPath polygonPath(std::initializer_list<QPointF> pts)
{
    QPainterPath p;
    bool first = true;
    for (const QPointF &pt : pts) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    p.closeSubpath();
    return p;
}

// Painted metal: light from above, darker towards the sills.
void paintBody(Scene &s, const QPainterPath &path, const QColor &base, qreal penWidth = 0.9)
{
    // The gradient runs over the path's own bounding box, so every panel gets the full
    // light-to-dark ramp whatever its height: 128 % lighter at the top, base at 62 % and 128 %
    // darker at the bottom.
    const QRectF r = path.boundingRect();
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0.0, base.lighter(128));
    g.setColorAt(0.30, base.lighter(110));
    g.setColorAt(0.62, base);
    g.setColorAt(1.0, base.darker(128));
    // Round caps and joins keep the thin outline from showing spikes at the sharp corners of the
    // body paths.
    s.p.setPen(QPen(outlineOf(base), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    s.p.setBrush(g);
    s.p.drawPath(path);
}

// Glass is a sky-to-dark vertical gradient over the path's bounds with a fixed dark frame,
// followed by a translucent white reflection band.
void paintGlass(Scene &s, const QPainterPath &path)
{
    const QRectF r = path.boundingRect();
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0.0, QColor(0xd9, 0xec, 0xf8));
    g.setColorAt(0.45, QColor(0x8c, 0xb4, 0xd2));
    g.setColorAt(1.0, QColor(0x3f, 0x60, 0x80));
    s.p.setPen(QPen(QColor(0x2a, 0x35, 0x40), 0.8));
    s.p.setBrush(g);
    s.p.drawPath(path);
    // A soft diagonal reflection.
    s.p.save();
    s.p.setClipPath(path, Qt::IntersectClip);
    s.p.setPen(Qt::NoPen);
    s.p.setBrush(QColor(255, 255, 255, 70));
    const qreal h = r.height();
    // The band is a parallelogram leaning back: its top edge runs from 30 % of the width to 0.45 ×
    // height further right, and its bottom edge is shifted 0.35 to 0.80 × height left. For a 20 ×
    // 10 pane at x = 0, the top runs 6 to 10.5 and the bottom 2.5 to −2; the clip cuts off what
    // falls outside.
    s.p.drawPolygon(QPolygonF({QPointF(r.left() + r.width() * 0.30, r.top()),
                               QPointF(r.left() + r.width() * 0.30 + h * 0.45, r.top()),
                               QPointF(r.left() + r.width() * 0.30 - h * 0.35, r.bottom()),
                               QPointF(r.left() + r.width() * 0.30 - h * 0.80, r.bottom())}));
    s.p.restore();
}

// Draws a tyre of radius r, a rim of 0.58 r lit from up-left, a ring at 0.62 of the rim, and a hub
// of 0.15 r. For r = 10.5 that is a 6.09 rim, a 3.78 ring and a 1.58 hub.
void paintWheel(Scene &s, QPointF c, qreal r)
{
    QRadialGradient tyre(c, r);
    tyre.setColorAt(0.0, QColor(0x44, 0x44, 0x44));
    tyre.setColorAt(0.75, QColor(0x2a, 0x2a, 0x2a));
    tyre.setColorAt(1.0, kTyre);
    s.p.setPen(QPen(QColor(0x0c, 0x0c, 0x0c), 0.8));
    s.p.setBrush(tyre);
    s.p.drawEllipse(c, r, r);

    const qreal rr = r * 0.58;
    QRadialGradient rim(c + QPointF(-rr * 0.35, -rr * 0.45), rr * 1.5);
    rim.setColorAt(0.0, QColor(0xf7, 0xf8, 0xf9));
    rim.setColorAt(0.6, QColor(0xb8, 0xbe, 0xc4));
    rim.setColorAt(1.0, QColor(0x80, 0x86, 0x8c));
    s.p.setPen(QPen(QColor(0x5a, 0x5e, 0x62), 0.6));
    s.p.setBrush(rim);
    s.p.drawEllipse(c, rr, rr);

    s.p.setPen(QPen(QColor(0x7c, 0x82, 0x88), 0.5));
    s.p.setBrush(Qt::NoBrush);
    s.p.drawEllipse(c, rr * 0.62, rr * 0.62);

    s.p.setPen(Qt::NoPen);
    s.p.setBrush(QColor(0x4a, 0x4e, 0x52));
    s.p.drawEllipse(c, r * 0.15, r * 0.15);
    // Bolts are only drawn on wheels of radius 9 or more. The semi's 8.5 wheels get none; every
    // other painter uses 10 to 11.5.
    if (r >= 9) {
        s.p.setBrush(QColor(0x5c, 0x60, 0x64));
        for (int i = 0; i < 5; ++i) {
            // Five bolts 72° apart on a circle of 0.42 × the rim radius, starting straight up
            // because y grows downwards.
            const qreal a = i * 2 * M_PI / 5 - M_PI / 2;
            s.p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * rr * 0.42, 0.55, 0.55);
        }
    }
}

// Cuts round wheel arches of radius r + gap into a body and paints the dark wells.
QPainterPath archedBody(Scene &s, const QPainterPath &body, std::initializer_list<QPointF> wheels,
                        qreal r, qreal gap = 2.0)
{
    // One circle of radius r + gap per wheel. WindingFill lets the circles of close axles merge
    // into one area instead of cancelling where they overlap.
    QPainterPath arches;
    for (const QPointF &c : wheels)
        arches.addEllipse(c, r + gap, r + gap);
    arches.setFillRule(Qt::WindingFill);
    // Only the part of each circle inside the body is filled dark. For the car (r 10.5, gap 2,
    // centre y 79.5) the well spans y 67 to the body's bottom at 81.5.
    const QPainterPath wells = arches.intersected(body);
    s.p.setPen(Qt::NoPen);
    s.p.setBrush(kWell);
    s.p.drawPath(wells);
    // The caller must paint the returned shell after this call so the well shows through the
    // cut-out, and draw the wheel after that so it sits in the arch.
    return body.subtracted(arches);
}

// A band 1.8 thick between radii r + 3 and r + 1.2 over the top of the wheel. With r = 10.5 the
// band lies between 13.5 and 11.7.
void paintMudguard(Scene &s, QPointF c, qreal r)
{
    QPainterPath guard;
    const QRectF outer(c.x() - r - 3, c.y() - r - 3, 2 * (r + 3), 2 * (r + 3));
    const QRectF inner(c.x() - r - 1.2, c.y() - r - 1.2, 2 * (r + 1.2), 2 * (r + 1.2));
    // Qt arc angles count anticlockwise from three o'clock. Going from 165° by −150° passes
    // through 90°, the top; the inner arc then runs back from 15° by +150° to close the band.
    guard.arcMoveTo(outer, 165);
    guard.arcTo(outer, 165, -150);
    guard.arcTo(inner, 15, 150);
    guard.closeSubpath();
    s.p.setPen(QPen(QColor(0x12, 0x12, 0x12), 0.6));
    s.p.setBrush(QColor(0x2e, 0x30, 0x33));
    s.p.drawPath(guard);
}

// The path is stroked twice: a lighter line shifted 0.6 along +x, then the outline colour on top,
// which gives a pressed-in look. NoBrush keeps closed seam paths such as door outlines from being
// filled over what is already drawn.
void paintSeam(Scene &s, const QPainterPath &path, const QColor &base)
{
    s.p.setBrush(Qt::NoBrush);
    s.p.setPen(QPen(base.lighter(125), 0.6));
    s.p.drawPath(path.translated(0.6, 0.0));
    s.p.setPen(QPen(outlineOf(base), 0.7));
    s.p.drawPath(path);
}

// A single straight seam from a to b, with the same double stroke.
void paintSeamLine(Scene &s, QPointF a, QPointF b, const QColor &base)
{
    QPainterPath p;
    p.moveTo(a);
    p.lineTo(b);
    paintSeam(s, p, base);
}

// A pill w long and 1.4 tall centred on the point; the radius of 0.7 rounds its ends fully.
void paintHandle(Scene &s, QPointF at, qreal w = 4.0)
{
    s.p.setPen(QPen(QColor(0x30, 0x33, 0x36), 0.5));
    s.p.setBrush(QColor(0x55, 0x5a, 0x60));
    s.p.drawRoundedRect(QRectF(at.x() - w / 2, at.y() - 0.7, w, 1.4), 0.7, 0.7);
}

// Lit and unlit lamps differ only in gradient colours. The centre is recorded whether or not
// fLights is on, because paintPicture only reads the list when the lights are lit.
void paintHeadlight(Scene &s, const QRectF &r)
{
    const bool on = s.on(fLights);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, on ? QColor(0xff, 0xff, 0xf0) : QColor(0xf5, 0xf7, 0xf0));
    g.setColorAt(1, on ? QColor(0xff, 0xe0, 0x70) : QColor(0xb8, 0xbe, 0xb4));
    s.p.setPen(QPen(QColor(0x55, 0x5a, 0x5e), 0.6));
    s.p.setBrush(g);
    s.p.drawRoundedRect(r, 1.0, 1.0);
    s.headlights.push_back(r.center());
}

// Same as the headlight: lit is a brighter red, and the centre is kept for the taillight glow
// overlay.
void paintTaillight(Scene &s, const QRectF &r)
{
    const bool on = s.on(fLights);
    s.p.setPen(QPen(QColor(0x6a, 0x10, 0x10), 0.5));
    s.p.setBrush(on ? QColor(0xff, 0x33, 0x22) : QColor(0xc6, 0x28, 0x28));
    s.p.drawRoundedRect(r, 0.8, 0.8);
    s.taillights.push_back(r.center());
}

// Amber side lamp. It is not recorded and gets no glow.
void paintIndicatorLamp(Scene &s, const QRectF &r)
{
    s.p.setPen(QPen(QColor(0x8a, 0x50, 0x00), 0.4));
    s.p.setBrush(QColor(0xff, 0xa7, 0x26));
    s.p.drawRoundedRect(r, 0.6, 0.6);
}

// Dark vertical gradient with rounded corners, used for front and rear bumpers.
void paintBumper(Scene &s, const QRectF &r)
{
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, QColor(0x5a, 0x5e, 0x63));
    g.setColorAt(1, QColor(0x25, 0x27, 0x2a));
    s.p.setPen(QPen(QColor(0x18, 0x19, 0x1b), 0.6));
    s.p.setBrush(g);
    s.p.drawRoundedRect(r, 1.5, 1.5);
}

// A band h tall whose top is at y, from x0 to x1, darkening downwards; used for frames,
// underframes and the cab skirt.
void paintChassis(Scene &s, qreal x0, qreal x1, qreal y, qreal h = 5.0)
{
    QLinearGradient g(0, y, 0, y + h);
    g.setColorAt(0, QColor(0x4a, 0x4d, 0x52));
    g.setColorAt(1, QColor(0x1c, 0x1d, 0x20));
    s.p.setPen(Qt::NoPen);
    s.p.setBrush(g);
    s.p.drawRect(QRectF(x0, y, x1 - x0, h));
}

// The arm runs 3 forward and 1 down from the mount. The head is 2 wide and h tall, with 35 % of h
// above the mount: for h = 9 it spans mount.y − 3.15 to + 5.85.
void paintMirror(Scene &s, QPointF mount, qreal h)
{
    s.p.setPen(QPen(QColor(0x22, 0x24, 0x26), 0.9, Qt::SolidLine, Qt::RoundCap));
    s.p.drawLine(mount, mount + QPointF(3.0, 1.0));
    s.p.setPen(QPen(QColor(0x18, 0x19, 0x1b), 0.5));
    s.p.setBrush(QColor(0x3a, 0x3d, 0x41));
    s.p.drawRoundedRect(QRectF(mount.x() + 2.6, mount.y() - h * 0.35, 2.0, h), 0.8, 0.8);
}

// Roof beacon: housing always, lit dome and rays when its sensor is on.
void paintBeacon(Scene &s, QPointF base, const QColor &litColor = QColor(0xff, 0xa0, 0x00))
{
    // One fBeacon bit drives every beacon of a picture, so the ambulance's three blue lamps light
    // together.
    const bool on = s.on(fBeacon);
    // The glow and rays come before the housing and dome so the lamp itself is drawn over their
    // centre.
    if (on) {
        QRadialGradient glow(base + QPointF(0, -2.5), 11);
        QColor c = litColor;
        c.setAlpha(150);
        glow.setColorAt(0, c);
        c.setAlpha(0);
        glow.setColorAt(1, c);
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(glow);
        s.p.drawEllipse(base + QPointF(0, -2.5), 11, 11);
        s.p.setPen(QPen(litColor, 1.1, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 5; ++i) {
            // Angles π, 5π/4, … 2π with y pointing down give five rays fanning over the upper
            // half: left, up-left, up, up-right, right. Each runs from 5 to 8.5 out from a point
            // 2.5 above the base.
            const qreal a = M_PI + i * M_PI / 4;
            const QPointF d(std::cos(a), std::sin(a));
            s.p.drawLine(base + QPointF(0, -2.5) + d * 5.0, base + QPointF(0, -2.5) + d * 8.5);
        }
    }
    // The housing and dome are drawn in both states; only the dome's gradient tells lit from
    // unlit.
    s.p.setPen(QPen(QColor(0x22, 0x22, 0x22), 0.5));
    s.p.setBrush(QColor(0x30, 0x32, 0x35));
    s.p.drawRoundedRect(QRectF(base.x() - 3.2, base.y() - 1.4, 6.4, 1.6), 0.5, 0.5);
    QPainterPath dome;
    dome.moveTo(base.x() - 2.6, base.y() - 1.2);
    dome.cubicTo(base.x() - 2.6, base.y() - 5.4, base.x() + 2.6, base.y() - 5.4, base.x() + 2.6, base.y() - 1.2);
    dome.closeSubpath();
    // The gradient centre sits up and to the left of the dome's middle, so the brightest spot
    // reads as a highlight.
    QRadialGradient g(base + QPointF(-0.8, -3.6), 3.4);
    if (on) {
        g.setColorAt(0, Qt::white);
        g.setColorAt(0.5, litColor.lighter(130));
        g.setColorAt(1, litColor);
    } else {
        g.setColorAt(0, litColor.lighter(150));
        g.setColorAt(1, litColor.darker(170));
    }
    s.p.setPen(QPen(litColor.darker(200), 0.5));
    s.p.setBrush(g);
    s.p.drawPath(dome);
}

// Chooses what paintOpening draws inside a door: nothing, a seat with a steering wheel, or a seat
// alone.
enum class Seat { None, Driver, Passenger };

// The interior seen through an open door.
void paintOpening(Scene &s, const QPainterPath &opening, Seat seat)
{
    // Fills the opening with a dark gradient over its bounds. For Seat::None that is all that is
    // drawn.
    const QRectF r = opening.boundingRect();
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, QColor(0x3a, 0x3e, 0x44));
    g.setColorAt(1, kInterior);
    s.p.setPen(QPen(QColor(0x15, 0x16, 0x18), 0.6));
    s.p.setBrush(g);
    s.p.drawPath(opening);
    if (seat == Seat::None)
        return;
    // The seat is clipped to the opening and sized from the opening's bounding box, so the same
    // proportions fit car, van and truck-cab doors.
    s.p.save();
    s.p.setClipPath(opening, Qt::IntersectClip);
    const qreal w = r.width();
    const qreal h = r.height();
    const QColor fabric(0x5e, 0x66, 0x70);
    s.p.setPen(QPen(QColor(0x1a, 0x1c, 0x1f), 0.5));
    s.p.setBrush(fabric);
    // Cushion, then the reclined back with its head rest (the rear is towards -x).
    const QPointF pivot(r.left() + w * 0.26, r.top() + h * 0.74);
    s.p.drawRoundedRect(QRectF(pivot.x() - w * 0.08, pivot.y() - h * 0.02, w * 0.42, h * 0.09), 1.4, 1.4);
    // The inner save/restore undoes only the translate and rotate. The outer save still holds the
    // clip until the final restore.
    s.p.save();
    s.p.translate(pivot);
    // A negative angle turns anticlockwise on screen, which tips the top of the back rest towards
    // −x, the rear of the frame.
    s.p.rotate(-10);
    s.p.drawRoundedRect(QRectF(-w * 0.15, -h * 0.46, w * 0.14, h * 0.48), 1.6, 1.6);
    s.p.drawRoundedRect(QRectF(-w * 0.13, -h * 0.58, w * 0.10, h * 0.09), 1.2, 1.2);
    s.p.restore();
    // Two thick strokes towards the front edge (70 % to 95 % of the width) stand for the steering
    // column and wheel.
    if (seat == Seat::Driver) {
        s.p.setPen(QPen(QColor(0x10, 0x11, 0x12), 1.4, Qt::SolidLine, Qt::RoundCap));
        s.p.drawLine(QPointF(r.left() + w * 0.70, r.top() + h * 0.36), QPointF(r.left() + w * 0.78, r.top() + h * 0.56));
        s.p.setPen(QPen(QColor(0x10, 0x11, 0x12), 0.9, Qt::SolidLine, Qt::RoundCap));
        s.p.drawLine(QPointF(r.left() + w * 0.74, r.top() + h * 0.46), QPointF(r.left() + w * 0.95, r.top() + h * 0.52));
    }
    s.p.restore();
}

// A hinged door swung open towards the viewer: a foreshortened panel standing out at
// its hinge edge (dir +1 hinge at the front, -1 at the rear). glassBottom > 0 gives it
// a window down to that height.
void paintSwungDoor(Scene &s, qreal hingeX, qreal top, qreal bottom, qreal reach, int dir,
                    const QColor &base, qreal glassBottom = 0)
{
    // x2 is the free edge, reach away from the hinge in the direction dir. That edge is drawn 1.8
    // above top and 2.6 below bottom, so the door looks nearer the viewer and foreshortened.
    const qreal x2 = hingeX + dir * reach;
    QPainterPath panel = polygonPath({QPointF(hingeX, top), QPointF(x2, top - 1.8),
                                      QPointF(x2, bottom + 2.6), QPointF(hingeX, bottom)});
    // The gradient is horizontal, darker at the hinge and lighter at the free edge.
    QLinearGradient g(hingeX, 0, x2, 0);
    g.setColorAt(0, base.darker(135));
    g.setColorAt(1, base.lighter(108));
    s.p.setPen(QPen(outlineOf(base), 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    s.p.setBrush(g);
    s.p.drawPath(panel);
    // The default glassBottom of 0 lies above any door top used here, so cargo doors get no
    // window.
    if (glassBottom > top) {
        const qreal inset = reach * 0.16;
        const qreal gx1 = hingeX + dir * inset;
        const qreal gx2 = x2 - dir * inset;
        const qreal t1 = top + 1.5;
        // t2 follows the top edge down to its height at 84 % of the reach (1.8 × 0.84 below its
        // rise), plus the same 1.5 margin as t1. b2 adds 0.6 for the taller free edge. With reach
        // 13 the glass is inset 2.08 from both edges.
        const qreal t2 = top - 1.8 * (1 - 0.16) + 1.5;
        const qreal b1 = glassBottom;
        const qreal b2 = glassBottom + 0.6;
        paintGlass(s, polygonPath({QPointF(gx1, t1), QPointF(gx2, t2), QPointF(gx2, b2), QPointF(gx1, b1)}));
    }
}

// Exterior of a cargo door standing open at the rear edge of a body.
void paintSwungCargoDoor(Scene &s, qreal rearX, qreal top, qreal bottom, qreal reach, const QColor &base)
{
    // Depth of the open body behind the door.
    s.p.setPen(Qt::NoPen);
    // A 2.2-wide dark strip just inside the rear edge shows the depth of the open body; the door
    // panel is drawn over its outer side.
    s.p.setBrush(kInterior);
    s.p.drawRect(QRectF(rearX, top + 1.5, 2.2, bottom - top - 3));
    // dir −1 swings the door out behind the body. The panel is 4 % darker than the body so the two
    // can be told apart.
    paintSwungDoor(s, rearX, top, bottom, reach, -1, base.darker(104));
    s.p.setPen(QPen(QColor(0x6e, 0x74, 0x7a), 0.7));
    // Two lock bars at 35 % and 75 % of the reach. The farther bar starts higher and ends lower,
    // following the door's perspective.
    const qreal x1 = rearX - reach * 0.35;
    const qreal x2 = rearX - reach * 0.75;
    s.p.drawLine(QPointF(x1, top + 0.5), QPointF(x1, bottom + 1.2));
    s.p.drawLine(QPointF(x2, top - 0.8), QPointF(x2, bottom + 2.0));
}

// European cab-over cab, front at x1.
struct Cab {
    // x0 is the rear wall and x1 the front; top and bottom bound the cab in frame coordinates.
    qreal x0, x1, top, bottom;
    // Centre of the front wheel, which the cab arches around and paints last.
    QPointF wheel;
    qreal r;
    QColor color;
    // deflector adds a roof spoiler rising to deflectorTop (a smaller y is higher). deflectorTop
    // is only read when deflector is set.
    bool deflector = false;
    bool beacon = false;
    qreal deflectorTop = 0;
};

void paintCab(Scene &s, const Cab &c)
{
    // Example, the truck's Cab{111, 153, 25, 80} with wheel (134, 79.5) and r 10.5: w 42, h 55,
    // door from x 123.6 to 147.5 and y 27.2 to 65.8, window bottom 47.
    const qreal w = c.x1 - c.x0;
    const qreal h = c.bottom - c.top;
    // The deflector is drawn first so the cab covers its lower edge. It is painted 8 % darker than
    // the cab.
    if (c.deflector) {
        QPainterPath d;
        d.moveTo(c.x0 + 1, c.top + 1);
        d.lineTo(c.x0 + 1, c.deflectorTop + 2);
        d.quadTo(c.x0 + 1, c.deflectorTop, c.x0 + 4, c.deflectorTop);
        d.lineTo(c.x0 + w * 0.30, c.deflectorTop);
        d.cubicTo(c.x0 + w * 0.62, c.deflectorTop, c.x1 - 11, c.top - 2.5, c.x1 - 6, c.top + 1);
        d.closeSubpath();
        paintBody(s, d, c.color.darker(108));
    }
    QPainterPath cab;
    cab.moveTo(c.x0, c.bottom);
    cab.lineTo(c.x0, c.top + 3);
    cab.quadTo(c.x0, c.top, c.x0 + 3, c.top);
    cab.lineTo(c.x1 - 6, c.top);
    cab.quadTo(c.x1 - 1.2, c.top + 0.4, c.x1 - 0.8, c.top + 6);
    cab.lineTo(c.x1, c.top + h * 0.48);
    cab.lineTo(c.x1 + 0.4, c.bottom - 3);
    cab.quadTo(c.x1 + 0.4, c.bottom, c.x1 - 2.5, c.bottom);
    cab.closeSubpath();
    // Arch gap 2.2 around the front wheel. The wells are painted inside archedBody before the
    // shell.
    const QPainterPath shell = archedBody(s, cab, {c.wheel}, c.r, 2.2);
    paintBody(s, shell, c.color);

    // Windscreen seen edge-on along the front.
    paintGlass(s, polygonPath({QPointF(c.x1 - 4.2, c.top + 2.2), QPointF(c.x1 - 1.8, c.top + 3.6),
                               QPointF(c.x1 - 0.9, c.top + h * 0.44), QPointF(c.x1 - 4.2, c.top + h * 0.44)}));

    const qreal dx0 = c.x0 + w * 0.30;
    const qreal dx1 = c.x1 - 5.5;
    const qreal doorTop = c.top + 2.2;
    // The door stops 3.2 above the top of the wheel (wheel.y − r), so it clears the arch, whose
    // radius is r + 2.2.
    const qreal doorBottom = c.wheel.y() - c.r - 3.2;
    const qreal winBottom = c.top + h * 0.40;
    // An open door shows the driver's seat and a door swung forward from its front edge, reaching
    // 42 % of the door width, with a window down to winBottom. A closed door draws a seam, a
    // window with a chamfered upper front corner, and a handle.
    if (s.on(fCabDoor)) {
        paintOpening(s, rectPath(QRectF(dx0, doorTop, dx1 - dx0, doorBottom - doorTop), 1.2), Seat::Driver);
        paintSwungDoor(s, dx1, doorTop, doorBottom, (dx1 - dx0) * 0.42, +1, c.color, winBottom);
    } else {
        QPainterPath door;
        door.addRoundedRect(QRectF(dx0, doorTop, dx1 - dx0, doorBottom - doorTop), 1.2, 1.2);
        paintSeam(s, door, c.color);
        paintGlass(s, polygonPath({QPointF(dx0 + 1.8, c.top + 4.0), QPointF(dx1 - 3.0, c.top + 4.0),
                                   QPointF(dx1 - 1.2, c.top + 6.5), QPointF(dx1 - 1.2, winBottom),
                                   QPointF(dx0 + 1.8, winBottom)}));
        paintHandle(s, QPointF(dx0 + 4.0, winBottom + 4.0), 3.5);
    }
    // Rear wall of the cab: a vent.
    s.p.setPen(QPen(outlineOf(c.color), 0.6));
    for (int i = 0; i < 3; ++i) {
        const qreal y = c.top + h * 0.22 + i * 2.2;
        s.p.drawLine(QPointF(c.x0 + 2.0, y), QPointF(dx0 - 2.0, y));
    }
    // Skirt, steps, grille, bumper, lights.
    paintChassis(s, c.x0 + 1, c.wheel.x() - c.r - 2.5, c.bottom - 4.0, 4.0);
    s.p.setPen(QPen(QColor(0x1c, 0x1d, 0x20), 0.5));
    s.p.setBrush(QColor(0x60, 0x65, 0x6b));
    s.p.drawRect(QRectF(dx0 + 1.0, doorBottom + 2.0, 5.0, 1.4));
    s.p.drawRect(QRectF(dx0 + 1.0, doorBottom + 6.5, 5.0, 1.4));
    s.p.setPen(Qt::NoPen);
    s.p.setBrush(QColor(0x22, 0x24, 0x27));
    // The grille is a dark strip over 52 % to 72 % of the height at the front, with three light
    // slats 5 % of the height apart.
    s.p.drawRect(QRectF(c.x1 - 2.6, c.top + h * 0.52, 2.9, h * 0.20));
    s.p.setPen(QPen(QColor(0x7a, 0x80, 0x86), 0.5));
    for (int i = 1; i < 4; ++i) {
        const qreal y = c.top + h * 0.52 + i * h * 0.05;
        s.p.drawLine(QPointF(c.x1 - 2.4, y), QPointF(c.x1, y));
    }
    paintBumper(s, QRectF(c.x1 - 7.5, c.bottom - 6.5, 8.5, 6.5));
    paintHeadlight(s, QRectF(c.x1 - 3.0, c.bottom - 12.0, 3.4, 4.0));
    paintIndicatorLamp(s, QRectF(c.x1 - 2.6, c.bottom - 14.6, 2.8, 1.8));
    paintMirror(s, QPointF(c.x1 - 1.0, c.top + 7.0), 9.0);
    // With a deflector the beacon sits on its top, 20 % back from the rear wall; otherwise it sits
    // on the roof at 55 %.
    if (c.beacon)
        paintBeacon(s, c.deflector ? QPointF(c.x0 + w * 0.2, c.deflectorTop + 0.3) : QPointF(c.x0 + w * 0.55, c.top + 0.3));
    // The wheel is drawn last so it covers the arch well and the end of the skirt.
    paintWheel(s, c.wheel, c.r);
}

// Closed cargo body with ribs; the rear is at r.left().
void paintCargoBox(Scene &s, const QRectF &r, const QColor &base, const QColor &stripe, bool sideDoor)
{
    // Layers from bottom to top: rounded body, darker roof strip 2 high, grey bottom rail 2.5
    // high, optional stripe, corner posts, rib seams, side door, then the rear doors when open.
    paintBody(s, rectPath(r, 1.8), base);
    s.p.setPen(Qt::NoPen);
    s.p.setBrush(base.darker(118));
    s.p.drawRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, 2.0));
    s.p.setBrush(QColor(0x6a, 0x70, 0x77));
    s.p.drawRect(QRectF(r.left() + 0.5, r.bottom() - 3.0, r.width() - 1, 2.5));
    if (stripe.isValid()) {
        s.p.setBrush(stripe);
        s.p.drawRect(QRectF(r.left() + 0.5, r.top() + r.height() * 0.62, r.width() - 1, 3.0));
        s.p.setBrush(stripe.lighter(140));
        s.p.drawRect(QRectF(r.left() + 0.5, r.top() + r.height() * 0.62 + 3.6, r.width() - 1, 1.0));
    }
    // Corner posts and ribs.
    s.p.setBrush(base.darker(112));
    s.p.drawRect(QRectF(r.left() + 0.5, r.top() + 0.5, 2.2, r.height() - 1));
    s.p.drawRect(QRectF(r.right() - 2.7, r.top() + 0.5, 2.2, r.height() - 1));
    // One rib per 12.5 of width, spread evenly, with the ends left to the corner posts. A width of
    // 100 gives 8 bays and 7 seams; 111 gives 8 bays of 13.875; 99 gives 7 bays. Under 25 wide
    // there are no seams.
    const int ribs = int(r.width() / 12.5);
    for (int i = 1; i < ribs; ++i) {
        const qreal x = r.left() + i * r.width() / ribs;
        paintSeamLine(s, QPointF(x, r.top() + 2.5), QPointF(x, r.bottom() - 3.0), base);
    }
    if (sideDoor) {
        // A 16-wide side door at 58 % of the body length from the rear, inset 4 top and bottom.
        const QRectF d(r.left() + r.width() * 0.58, r.top() + 4.0, 16.0, r.height() - 8.0);
        // When open, the boxes inside are drawn before the door, and the door swings 7 towards the
        // rear from its rear edge.
        if (s.on(fBoxSideDoor)) {
            paintOpening(s, rectPath(d, 0.8), Seat::None);
            // Load inside.
            s.p.setPen(QPen(QColor(0x5d, 0x40, 0x37), 0.5));
            s.p.setBrush(QColor(0xa1, 0x88, 0x7f));
            s.p.drawRect(QRectF(d.left() + 2, d.bottom() - 9, 7, 8));
            s.p.setBrush(QColor(0x8d, 0x6e, 0x63));
            s.p.drawRect(QRectF(d.left() + 8, d.bottom() - 6, 6, 5));
            paintSwungDoor(s, d.left(), d.top(), d.bottom(), 7.0, -1, base);
        } else {
            paintSeam(s, rectPath(d, 0.8), base);
            s.p.setPen(QPen(QColor(0x70, 0x76, 0x7c), 0.7));
            s.p.drawLine(QPointF(d.left() + d.width() * 0.5, d.top() + 1), QPointF(d.left() + d.width() * 0.5, d.bottom() - 1));
            paintHandle(s, QPointF(d.right() - 3, d.center().y()), 2.5);
        }
    }
    // The rear doors are drawn last so the open panel lies over the rear corner post and any
    // stripe.
    if (s.on(fCargoDoor))
        paintSwungCargoDoor(s, r.left(), r.top() + 0.5, r.bottom() - 0.5, 9.0, base);
}

void paintFuelTank(Scene &s, const QRectF &r)
{
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, QColor(0xe6, 0xe9, 0xec));
    g.setColorAt(0.35, QColor(0xfb, 0xfc, 0xfd));
    g.setColorAt(1, QColor(0x86, 0x8d, 0x94));
    s.p.setPen(QPen(QColor(0x5e, 0x64, 0x6a), 0.6));
    s.p.setBrush(g);
    // Corner radius height / 2.5 gives the tank its rounded ends. The strap lines sit 3 in from
    // each end.
    s.p.drawRoundedRect(r, r.height() / 2.5, r.height() / 2.5);
    s.p.setPen(QPen(QColor(0x8e, 0x94, 0x9a), 0.5));
    s.p.drawLine(QPointF(r.left() + 3, r.top() + 0.6), QPointF(r.left() + 3, r.bottom() - 0.6));
    s.p.drawLine(QPointF(r.right() - 3, r.top() + 0.6), QPointF(r.right() - 3, r.bottom() - 0.6));
}

// Two rails 1.8 high, the second 3.2 below the first.
void paintSideGuard(Scene &s, qreal x0, qreal x1, qreal y)
{
    s.p.setPen(QPen(QColor(0x4a, 0x4e, 0x52), 0.5));
    s.p.setBrush(QColor(0xa8, 0xae, 0xb4));
    s.p.drawRect(QRectF(x0, y, x1 - x0, 1.8));
    s.p.drawRect(QRectF(x0, y + 3.2, x1 - x0, 1.8));
}

// Draws a vertical pipe 2.2 wide and records its top as the exhaust point rising upwards for
// paintSmoke. A later stack or tail pipe in the same picture replaces the recorded point.
void paintExhaustStack(Scene &s, qreal x, qreal top, qreal bottom)
{
    QLinearGradient g(x - 1.1, 0, x + 1.1, 0);
    g.setColorAt(0, QColor(0x8e, 0x94, 0x9a));
    g.setColorAt(0.4, QColor(0xf2, 0xf4, 0xf6));
    g.setColorAt(1, QColor(0x6e, 0x74, 0x7a));
    s.p.setPen(QPen(QColor(0x4e, 0x54, 0x5a), 0.4));
    s.p.setBrush(g);
    s.p.drawRoundedRect(QRectF(x - 1.1, top, 2.2, bottom - top), 0.8, 0.8);
    s.exhaust = QPointF(x, top);
    s.exhaustUp = true;
    s.hasExhaust = true;
}

// Draws a short pipe 3.5 long along +x from at. It records at as the exhaust point with exhaustUp
// false, so paintSmoke uses its flatter drift.
void setTailPipe(Scene &s, QPointF at)
{
    s.p.setPen(QPen(QColor(0x2a, 0x2c, 0x2e), 1.2, Qt::SolidLine, Qt::RoundCap));
    s.p.drawLine(at, at + QPointF(3.5, 0));
    s.exhaust = at;
    s.exhaustUp = false;
    s.hasExhaust = true;
}

// A filled box with both diagonals in a darker shade.
void paintCrate(Scene &s, const QRectF &r, const QColor &c)
{
    s.p.setPen(QPen(c.darker(170), 0.6));
    s.p.setBrush(c);
    s.p.drawRect(r);
    s.p.setPen(QPen(c.darker(130), 0.5));
    s.p.drawLine(r.topLeft() + QPointF(1, 1), r.bottomRight() - QPointF(1, 1));
    s.p.drawLine(QPointF(r.left() + 1, r.bottom() - 1), QPointF(r.right() - 1, r.top() + 1));
}

} // namespace

// ---------------------------------------------------------------------------------
// Passenger car

void paintCar(Scene &s)
{
    // Both wheels stand on the ground: their centres are at y = 79.5 (kGround − r).
    const QColor col(s.color);
    const qreal r = 10.5;
    const QPointF rear(36, kGround - r), front(124, kGround - r);

    // The raised boot lid is drawn before the body so the body covers its hinge end.
    if (s.on(fBoot)) {
        // Lid raised about its front hinge.
        QPainterPath lid = polygonPath({QPointF(40, 52.5), QPointF(37.5, 51), QPointF(19, 36), QPointF(20.5, 38.5)});
        paintBody(s, lid, col.darker(110), 1.0);
    }

    // Outline from the rear bumper over the boot deck, roof and bonnet to the front, and back
    // along the sills.
    QPainterPath b;
    b.moveTo(8, 74);
    b.lineTo(8, 63);
    b.quadTo(8, 56.5, 15, 55.5);
    b.lineTo(39, 52.5);
    b.cubicTo(46, 45, 51, 38, 62, 36.5);
    b.lineTo(97, 35.5);
    b.cubicTo(106, 36, 111, 43, 119, 51.5);
    b.lineTo(145, 55.5);
    b.quadTo(153.5, 57, 154, 64);
    b.lineTo(154, 76);
    b.quadTo(154, 81.5, 148, 81.5);
    b.lineTo(13, 81.5);
    b.quadTo(8, 81.5, 8, 76);
    b.closeSubpath();
    const QPainterPath shell = archedBody(s, b, {rear, front}, r, 2.0);
    paintBody(s, shell, col);

    // With the boot open the deck just behind the rear window shows as a dark wedge.
    if (s.on(fBoot)) {
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(kInterior);
        s.p.drawPath(polygonPath({QPointF(15, 55.8), QPointF(39, 52.8), QPointF(38, 55.5), QPointF(15.5, 58)}));
    }

    // Shoulder highlight and sill.
    s.p.setPen(QPen(QColor(255, 255, 255, 90), 0.9));
    s.p.drawLine(QPointF(14, 58.5), QPointF(144, 59.5));
    s.p.setPen(Qt::NoPen);
    s.p.setBrush(QColor(0, 0, 0, 55));
    s.p.drawRect(QRectF(49, 77.5, 61, 4));

    // Glass.
    const QPainterPath rearWin = polygonPath({QPointF(46, 51.5), QPointF(53, 42), QPointF(63, 38.8),
                                              QPointF(80, 38.3), QPointF(80, 51.5)});
    const QPainterPath frontWin = polygonPath({QPointF(83, 38.2), QPointF(97, 38), QPointF(103, 39.5),
                                               QPointF(113, 51.3), QPointF(83, 51.5)});
    // Rear door
    if (s.on(fRearDoor)) {
        QPainterPath opening;
        opening.moveTo(46, 51.5);
        opening.lineTo(53, 42);
        opening.lineTo(63, 38.8);
        opening.lineTo(81, 38.2);
        opening.lineTo(81, 78);
        opening.lineTo(50, 78);
        opening.quadTo(46, 70, 46, 51.5);
        opening.closeSubpath();
        paintOpening(s, opening, Seat::Passenger);
    } else {
        paintGlass(s, rearWin);
        QPainterPath seam;
        seam.moveTo(46, 52);
        seam.quadTo(45.5, 70, 50, 78.5);
        paintSeam(s, seam, col);
        paintHandle(s, QPointF(72, 56.5));
    }
    // Front door
    if (s.on(fCabDoor)) {
        QPainterPath opening;
        opening.moveTo(81.5, 38.1);
        opening.lineTo(97, 37.8);
        opening.lineTo(103.5, 39.3);
        opening.lineTo(115.5, 52);
        opening.lineTo(115.5, 66);
        opening.quadTo(112, 72, 111, 78);
        opening.lineTo(81.5, 78);
        opening.closeSubpath();
        paintOpening(s, opening, Seat::Driver);
        paintSwungDoor(s, 115.5, 40.5, 77.5, 13.0, +1, col, 51.0);
    } else {
        paintGlass(s, frontWin);
        QPainterPath seam;
        seam.moveTo(115.5, 52);
        seam.lineTo(115.5, 66);
        seam.quadTo(112, 72, 111, 78.5);
        paintSeam(s, seam, col);
        paintHandle(s, QPointF(105, 56.5));
    }
    // The B-pillar seam is drawn unless both doors are open, in which case the two openings meet
    // at x 81.5.
    if (!s.on(fRearDoor) || !s.on(fCabDoor))
        paintSeamLine(s, QPointF(81.5, 38.2), QPointF(81.5, 78.5), col);
    // Drawn after the front door so the rear door's open panel covers whatever the front door drew
    // there.
    if (s.on(fRearDoor))
        paintSwungDoor(s, 81.5, 40.0, 77.5, 11.5, +1, col, 51.0);
    // Pillar between the windows.
    if (!s.on(fRearDoor) && !s.on(fCabDoor)) {
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(QColor(0x22, 0x25, 0x29));
        s.p.drawRect(QRectF(80.2, 38.2, 2.6, 13.3));
    }

    paintMirror(s, QPointF(113.5, 47.5), 4.0);
    paintHeadlight(s, QRectF(145.5, 58.5, 7.5, 3.6));
    paintTaillight(s, QRectF(8.3, 58.5, 3.4, 5.0));
    paintBumper(s, QRectF(146, 73.5, 8.5, 8.0));
    paintBumper(s, QRectF(7.5, 73.5, 8.0, 8.0));
    // The tail pipe sits under the rear bumper; the wheels come last so they cover the arches and
    // the sill shadow.
    setTailPipe(s, QPointF(15, 82.5));
    paintWheel(s, rear, r);
    paintWheel(s, front, r);
}

// ---------------------------------------------------------------------------------
// Van and ambulance

namespace {

// Shared by the van and the ambulance; ambulance switches the livery, the cargo behind the side
// door, the cross and the beacons.
void paintVanBody(Scene &s, bool ambulance)
{
    const QColor col(s.color);
    const qreal r = 10.5;
    const QPointF rear(38, kGround - r), front(124, kGround - r);

    QPainterPath b;
    b.moveTo(10, 78);
    b.lineTo(10, 27);
    b.quadTo(10, 21, 16, 21);
    b.lineTo(105, 21);
    b.quadTo(112, 21, 116.5, 27);
    b.lineTo(130.5, 47);
    b.quadTo(133, 50.5, 138, 51.3);
    b.lineTo(147, 53);
    b.quadTo(154, 54.5, 154, 61);
    b.lineTo(154, 76);
    b.quadTo(154, 81.5, 148, 81.5);
    b.lineTo(15, 81.5);
    b.quadTo(10, 81.5, 10, 77);
    b.closeSubpath();
    // Wheel centres at y 79.5 with a 2.0 gap, like the car.
    const QPainterPath shell = archedBody(s, b, {rear, front}, r, 2.0);
    paintBody(s, shell, col);

    // The livery is clipped to the shell so the stripes follow the rounded ends and stop at the
    // arches. The restore removes the clip before the doors are drawn.
    s.p.save();
    s.p.setClipPath(shell);
    s.p.setPen(Qt::NoPen);
    if (ambulance) {
        // Chequered band of red and yellow.
        const qreal y = 55.0, h = 7.0;
        // 24 cells of 6 cover x 10 to 154, the whole body length. The two 3.5-high rows swap
        // colours so the band is chequered.
        for (int i = 0; i < 24; ++i) {
            const qreal x = 10 + i * 6.0;
            s.p.setBrush(i % 2 ? QColor(0xff, 0xd6, 0x00) : QColor(0xd3, 0x2f, 0x2f));
            s.p.drawRect(QRectF(x, y, 6.0, h / 2));
            s.p.setBrush(i % 2 ? QColor(0xd3, 0x2f, 0x2f) : QColor(0xff, 0xd6, 0x00));
            s.p.drawRect(QRectF(x, y + h / 2, 6.0, h / 2));
        }
    } else {
        s.p.setBrush(QColor(0x15, 0x65, 0xc0));
        s.p.drawRect(QRectF(10, 57, 145, 4.5));
        s.p.setBrush(QColor(0x42, 0xa5, 0xf5));
        s.p.drawRect(QRectF(10, 62.3, 145, 1.4));
    }
    s.p.setBrush(QColor(0, 0, 0, 50));
    s.p.drawRect(QRectF(51, 77.5, 60, 4.5));
    s.p.restore();

    // Sliding side door.
    const QRectF side(62, 25, 35, 53);
    if (s.on(fSideDoor)) {
        paintOpening(s, rectPath(side, 1.0), Seat::None);
        if (ambulance) {
            // Stretcher inside.
            s.p.setPen(QPen(QColor(0x90, 0x96, 0x9c), 0.6));
            s.p.setBrush(QColor(0xe0, 0xe4, 0xe8));
            s.p.drawRoundedRect(QRectF(side.left() + 2, side.bottom() - 20, side.width() - 4, 3.5), 1, 1);
        } else {
            s.p.setPen(QPen(QColor(0x5d, 0x40, 0x37), 0.5));
            s.p.setBrush(QColor(0xbc, 0xa0, 0x7e));
            s.p.drawRect(QRectF(side.left() + 3, side.bottom() - 13, 11, 12));
            s.p.setBrush(QColor(0xa1, 0x88, 0x6a));
            s.p.drawRect(QRectF(side.left() + 14, side.bottom() - 9, 9, 8));
            s.p.drawRect(QRectF(side.left() + 5, side.bottom() - 22, 8, 9));
        }
        // The door slid back along the body.
        const QRectF slid = side.translated(-27, 0.6);
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(QColor(0, 0, 0, 60));
        s.p.drawRoundedRect(slid.translated(0.8, 0.8), 1, 1);
        paintBody(s, rectPath(slid, 1.0), col.darker(103));
        paintHandle(s, QPointF(slid.right() - 4, 50), 3.0);
    } else {
        paintSeam(s, rectPath(side, 1.0), col);
        s.p.setPen(QPen(outlineOf(col), 0.7));
        s.p.drawLine(QPointF(side.left() - 2, 47), QPointF(side.right() + 2, 47));
        paintHandle(s, QPointF(side.left() + 4.5, 50), 3.0);
    }
    // The cross sits on the side door, so it is only drawn while the door is closed.
    if (ambulance && !s.on(fSideDoor)) {
        // Star-of-life style cross.
        const QPointF c = QPointF(side.center().x(), 36.5);
        s.p.setPen(QPen(QColor(0x9a, 0x10, 0x10), 0.5));
        s.p.setBrush(QColor(0xd3, 0x2f, 0x2f));
        QPainterPath cross;
        cross.addRect(QRectF(c.x() - 1.8, c.y() - 6, 3.6, 12));
        cross.addRect(QRectF(c.x() - 6, c.y() - 1.8, 12, 3.6));
        // WindingFill plus simplified() merges the two bars into one outline, so the pen does not
        // stroke the edges where they cross.
        cross.setFillRule(Qt::WindingFill);
        s.p.drawPath(cross.simplified());
    }

    // Cab door and window.
    const qreal dx0 = 100.5;
    QPainterPath cabWin = polygonPath({QPointF(dx0 + 3, 26), QPointF(114.5, 26.2), QPointF(127.5, 45.8),
                                       QPointF(dx0 + 3, 45.8)});
    // An open cab door swings forward from x 133, reaching 13, with its window down to 45. A
    // closed door shows the glass, an L-shaped seam and a handle.
    if (s.on(fCabDoor)) {
        QPainterPath opening = polygonPath({QPointF(dx0, 24), QPointF(115.5, 24.2), QPointF(131, 47),
                                            QPointF(133, 51), QPointF(133, 62), QPointF(dx0, 62)});
        paintOpening(s, opening, Seat::Driver);
        paintSwungDoor(s, 133, 27, 61.5, 13.0, +1, col, 45.0);
    } else {
        paintGlass(s, cabWin);
        QPainterPath seam;
        seam.moveTo(dx0, 23.5);
        seam.lineTo(dx0, 62);
        seam.lineTo(133, 62);
        seam.lineTo(133, 51.5);
        paintSeam(s, seam, col);
        paintHandle(s, QPointF(dx0 + 5, 50), 3.5);
    }
    // The ambulance has two blue beacons over the cab and one at the rear; the van has one amber
    // beacon. All of them follow fBeacon.
    if (ambulance) {
        // Blue light bar over the cab and one at the rear.
        paintBeacon(s, QPointF(100, 21.2), QColor(0x29, 0x79, 0xff));
        paintBeacon(s, QPointF(108, 21.2), QColor(0x29, 0x79, 0xff));
        paintBeacon(s, QPointF(16, 21.2), QColor(0x29, 0x79, 0xff));
    } else {
        paintBeacon(s, QPointF(104, 21.2));
    }

    // The rear doors swing out from the back wall at x 10.
    if (s.on(fCargoDoor))
        paintSwungCargoDoor(s, 10, 22.5, 79.5, 9.0, col);

    paintMirror(s, QPointF(129, 40), 6.0);
    paintHeadlight(s, QRectF(147.5, 56.5, 6.5, 4.0));
    paintIndicatorLamp(s, QRectF(150.5, 61.0, 3.2, 1.8));
    paintTaillight(s, QRectF(10.3, 52, 3.2, 11));
    paintBumper(s, QRectF(145, 72.5, 10, 9.0));
    paintBumper(s, QRectF(9, 72.5, 8, 9.0));
    setTailPipe(s, QPointF(17, 83));
    paintWheel(s, rear, r);
    paintWheel(s, front, r);
}

} // namespace

void paintVan(Scene &s)
{
    paintVanBody(s, false);
}

void paintAmbulance(Scene &s)
{
    paintVanBody(s, true);
}

// ---------------------------------------------------------------------------------
// Light truck with a dropside platform

void paintLightTruck(Scene &s)
{
    // Parts are drawn back to front: frame, stack, load, headboard, floor, boards, stakes,
    // mudguard, tank, cab and rear wheel. The front wheel is drawn inside paintCab.
    const QColor col(s.color);
    const qreal r = 10.0;
    const QPointF rear(42, kGround - r), front(134, kGround - r);
    const QColor board(0xb7, 0xbe, 0xc5);

    paintChassis(s, 14, 120, 66.5, 4.5);
    paintExhaustStack(s, 108.6, 38, 66.5);
    // Load.
    paintCrate(s, QRectF(20, 44.5, 17, 17), QColor(0xc8, 0xa2, 0x72));
    paintCrate(s, QRectF(38, 49.5, 13, 12), QColor(0xb8, 0x8e, 0x5e));
    paintCrate(s, QRectF(70, 46.5, 16, 15), QColor(0xc8, 0xa2, 0x72));
    // Headboard.
    s.p.setPen(QPen(QColor(0x4e, 0x54, 0x5a), 0.6));
    s.p.setBrush(QColor(0x8e, 0x96, 0x9e));
    s.p.drawRect(QRectF(103, 35, 4, 27));
    s.p.setPen(QPen(QColor(0x5e, 0x64, 0x6a), 0.6));
    for (int i = 0; i < 5; ++i)
        s.p.drawLine(QPointF(103, 38 + i * 5), QPointF(107, 38 + i * 5));
    // Floor.
    s.p.setPen(QPen(QColor(0x3a, 0x3e, 0x42), 0.5));
    s.p.setBrush(QColor(0x6d, 0x74, 0x7b));
    s.p.drawRect(QRectF(12, 61.5, 96, 3.5));

    // A raised board stands 50.5 to 61.5 above the floor (the floor runs 61.5 to 65). A lowered
    // board hangs 65.5 to 76.5 below the floor in darker shades. The hinges follow the floor edge:
    // at the top of a lowered board and at the bottom of a raised one.
    auto boardSection = [&](qreal x0, qreal x1, bool lowered) {
        QRectF rr = lowered ? QRectF(x0 + 0.5, 65.5, x1 - x0 - 1, 11) : QRectF(x0 + 0.5, 50.5, x1 - x0 - 1, 11);
        QLinearGradient g(0, rr.top(), 0, rr.bottom());
        g.setColorAt(0, lowered ? board.darker(115) : board.lighter(112));
        g.setColorAt(1, lowered ? board.darker(135) : board.darker(112));
        s.p.setPen(QPen(QColor(0x5a, 0x60, 0x66), 0.6));
        s.p.setBrush(g);
        s.p.drawRect(rr);
        s.p.setPen(QPen(QColor(0x82, 0x8a, 0x92), 0.6));
        s.p.drawLine(QPointF(rr.left() + 1, rr.top() + rr.height() / 3), QPointF(rr.right() - 1, rr.top() + rr.height() / 3));
        s.p.drawLine(QPointF(rr.left() + 1, rr.top() + 2 * rr.height() / 3), QPointF(rr.right() - 1, rr.top() + 2 * rr.height() / 3));
        // Hinges at the floor edge and locks at the top.
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(QColor(0x40, 0x44, 0x48));
        const qreal hy = lowered ? rr.top() - 0.3 : rr.bottom() - 1.2;
        s.p.drawRect(QRectF(rr.left() + 4, hy, 3, 1.5));
        s.p.drawRect(QRectF(rr.right() - 7, hy, 3, 1.5));
    };
    // Only the rear section, x 12 to 60, follows fDropside; the front section always stays up.
    boardSection(12, 60, s.on(fDropside));
    boardSection(60, 108, false);
    // Stakes.
    s.p.setPen(QPen(QColor(0x3a, 0x3e, 0x42), 0.5));
    s.p.setBrush(QColor(0x5e, 0x65, 0x6c));
    s.p.drawRect(QRectF(11.5, 50, 2, 15));
    s.p.drawRect(QRectF(59, 50, 2, 15));

    paintMudguard(s, rear, r);
    paintFuelTank(s, QRectF(78, 67, 20, 8));

    // The cab's front wheel is the truck's front axle. Its beacon sits on the roof because there
    // is no deflector.
    paintCab(s, Cab{110, 152, 33, 80, front, r, col, false, true});
    paintTaillight(s, QRectF(12, 66, 4, 3));
    paintWheel(s, rear, r);
}

// ---------------------------------------------------------------------------------
// Truck with a closed cargo body

void paintTruck(Scene &s)
{
    // Two rear axles 23 apart and one front axle, all of radius 10.5.
    const qreal r = 10.5;
    const QPointF w1(30, kGround - r), w2(53, kGround - r), front(134, kGround - r);
    paintChassis(s, 10, 120, 64, 6);
    paintExhaustStack(s, 109.5, 29, 64);
    // The box is always near white with a blue stripe; the type's colour only paints the cab.
    paintCargoBox(s, QRectF(8, 19, 100, 46), QColor(0xec, 0xee, 0xf0), QColor(0x15, 0x65, 0xc0), true);
    paintMudguard(s, w1, r);
    paintMudguard(s, w2, r);
    paintSideGuard(s, 67, 86, 71);
    paintFuelTank(s, QRectF(87, 68, 21, 9));
    paintCab(s, Cab{111, 153, 25, 80, front, r, QColor(s.color), false, true});
    paintTaillight(s, QRectF(8, 65.5, 5, 3));
    paintWheel(s, w1, r);
    paintWheel(s, w2, r);
}

// ---------------------------------------------------------------------------------
// Tractor with semi-trailer

void paintSemi(Scene &s)
{
    // The smaller 8.5 wheels fit three trailer axles, the tractor's drive axle and the front axle
    // under the long trailer.
    const qreal r = 8.5;
    const qreal cy = kGround - r;
    const QPointF t1(18, cy), t2(36, cy), t3(54, cy), drive(115, cy), front(139, cy);
    // Tractor chassis and fifth wheel.
    paintChassis(s, 100, 148, 69, 5);
    s.p.setPen(QPen(QColor(0x1c, 0x1d, 0x20), 0.5));
    s.p.setBrush(QColor(0x50, 0x54, 0x58));
    s.p.drawRect(QRectF(104, 66.5, 16, 3));
    paintExhaustStack(s, 119, 31, 69);
    // Trailer underframe, landing gear.
    paintChassis(s, 6, 114, 64, 4);
    s.p.setPen(QPen(QColor(0x22, 0x24, 0x27), 0.5));
    s.p.setBrush(QColor(0x70, 0x76, 0x7c));
    s.p.drawRect(QRectF(90, 67, 2.6, 17));
    s.p.drawRect(QRectF(87.5, 83.5, 7.5, 1.8));
    const QColor trailer(0xf6, 0xf7, 0xf8);
    // A near-white trailer whose stripe takes the type's colour; it has no side door, so
    // fBoxSideDoor changes nothing on the semi.
    paintCargoBox(s, QRectF(4, 15, 111, 50), trailer, QColor(s.color), false);
    paintMudguard(s, t1, r);
    paintMudguard(s, t2, r);
    paintMudguard(s, t3, r);
    paintSideGuard(s, 64, 86, 69);
    paintMudguard(s, drive, r);
    // The deflector rises to 16.5, close to the trailer roof at 15. The beacon therefore sits on
    // the deflector.
    paintCab(s, Cab{121, 153, 31, 80, front, r, QColor(s.color), true, true, 16.5});
    paintTaillight(s, QRectF(4.5, 64.5, 5, 3));
    paintWheel(s, t1, r);
    paintWheel(s, t2, r);
    paintWheel(s, t3, r);
    paintWheel(s, drive, r);
}

// ---------------------------------------------------------------------------------
// Tanker

void paintTanker(Scene &s)
{
    const qreal r = 10.5;
    const QPointF w1(30, kGround - r), w2(53, kGround - r), front(136, kGround - r);
    paintChassis(s, 10, 120, 64.5, 5.5);
    paintExhaustStack(s, 110.5, 33, 64);

    // The tank occupies x 8 to 107 and y 27 to 67.
    const QRectF tank(8, 27, 99, 40);
    // Walkway rail.
    s.p.setPen(QPen(QColor(0x6e, 0x74, 0x7a), 0.9));
    for (qreal x : {18.0, 42.0, 66.0, 90.0})
        s.p.drawLine(QPointF(x, 27.5), QPointF(x, 21.5));
    s.p.setPen(QPen(QColor(0x8e, 0x94, 0x9a), 1.0));
    s.p.drawLine(QPointF(17, 21.5), QPointF(91, 21.5));

    QPainterPath shell;
    // addRoundedRect uses absolute radii here. A y radius of 20 is half the tank's height of 40,
    // so the ends are fully rounded.
    shell.addRoundedRect(tank, 11, 20);
    QLinearGradient g(0, tank.top(), 0, tank.bottom());
    g.setColorAt(0.0, QColor(0xa4, 0xac, 0xb4));
    g.setColorAt(0.22, QColor(0xf4, 0xf6, 0xf8));
    g.setColorAt(0.45, QColor(0xcf, 0xd5, 0xdb));
    g.setColorAt(0.85, QColor(0x8e, 0x97, 0xa0));
    g.setColorAt(1.0, QColor(0x6c, 0x74, 0x7c));
    s.p.setPen(QPen(QColor(0x5a, 0x62, 0x6a), 0.9));
    s.p.setBrush(g);
    s.p.drawPath(shell);
    // The girth bands and the colour band are clipped to the shell so they follow the rounded
    // ends.
    s.p.save();
    s.p.setClipPath(shell);
    for (qreal x : {32.0, 57.0, 82.0}) {
        s.p.setPen(QPen(QColor(0x7e, 0x86, 0x8e), 1.2));
        s.p.drawLine(QPointF(x, tank.top()), QPointF(x, tank.bottom()));
        s.p.setPen(QPen(QColor(255, 255, 255, 140), 0.6));
        s.p.drawLine(QPointF(x + 1.0, tank.top()), QPointF(x + 1.0, tank.bottom()));
    }
    // Hazard plate and colour band.
    s.p.setPen(Qt::NoPen);
    s.p.setBrush(QColor(s.color));
    s.p.drawRect(QRectF(tank.left(), 50, tank.width(), 3));
    s.p.restore();
    s.p.setPen(QPen(Qt::black, 0.5));
    s.p.setBrush(QColor(0xff, 0x8f, 0x00));
    s.p.drawRect(QRectF(64, 37, 12, 7));
    s.p.drawLine(QPointF(64, 40.5), QPointF(76, 40.5));

    // Manhole lids.
    for (qreal x : {30.0, 55.0, 80.0}) {
        // Only the middle lid (x 55) opens with fHatch. The literal values in the list compare
        // exactly.
        const bool open = s.on(fHatch) && x == 55.0;
        s.p.setPen(QPen(QColor(0x4e, 0x54, 0x5a), 0.5));
        s.p.setBrush(QColor(0x9e, 0xa6, 0xae));
        s.p.drawRect(QRectF(x - 4, 25, 8, 2.3));
        if (open) {
            s.p.save();
            // The lid turns −65° about its front corner at (x + 4, 25), which lifts it up and
            // back. A dark strip then shows the open manhole under it.
            s.p.translate(x + 4, 25);
            s.p.rotate(-65);
            s.p.setPen(QPen(QColor(0x3e, 0x44, 0x4a), 0.6));
            s.p.setBrush(QColor(0xd0, 0xd6, 0xdc));
            s.p.drawRoundedRect(QRectF(-10, -2.4, 10, 2.4), 0.8, 0.8);
            s.p.restore();
            s.p.setPen(Qt::NoPen);
            s.p.setBrush(kInterior);
            s.p.drawRect(QRectF(x - 3.3, 25.3, 6.6, 1.2));
        } else {
            s.p.setBrush(QColor(0xc4, 0xca, 0xd0));
            s.p.drawRoundedRect(QRectF(x - 3.2, 23.6, 6.4, 1.8), 0.8, 0.8);
        }
    }
    // Rear ladder.
    s.p.setPen(QPen(QColor(0x5e, 0x64, 0x6a), 0.7));
    s.p.drawLine(QPointF(5.5, 24), QPointF(5.5, 62));
    s.p.drawLine(QPointF(8.5, 24), QPointF(8.5, 36));
    for (int i = 0; i < 8; ++i)
        s.p.drawLine(QPointF(5.5, 26 + i * 5), QPointF(7.5, 26 + i * 5));

    // Discharge valve at the rear.
    s.p.setPen(QPen(QColor(0x3a, 0x3e, 0x42), 1.6));
    s.p.drawLine(QPointF(14, 66), QPointF(14, 71.5));
    s.p.drawLine(QPointF(14, 71.5), QPointF(10, 71.5));
    s.p.setPen(QPen(QColor(0x7a, 0x10, 0x10), 0.5));
    // The valve knob is green when fValve is lit and red otherwise. Only when open is there a
    // drip, a falling drop and a puddle on the ground.
    s.p.setBrush(s.on(fValve) ? QColor(0x43, 0xa0, 0x47) : QColor(0xd3, 0x2f, 0x2f));
    s.p.drawEllipse(QPointF(14, 69), 2.0, 2.0);
    if (s.on(fValve)) {
        QPainterPath drop;
        drop.moveTo(9.5, 72.5);
        drop.cubicTo(8.0, 76, 8.0, 78, 9.5, 78.5);
        drop.cubicTo(11, 78, 11, 76, 9.5, 72.5);
        QLinearGradient dg(0, 72, 0, 79);
        dg.setColorAt(0, QColor(0xff, 0xc1, 0x07));
        dg.setColorAt(1, QColor(0xff, 0x8f, 0x00));
        s.p.setPen(QPen(QColor(0xb2, 0x6a, 0x00), 0.4));
        s.p.setBrush(dg);
        s.p.drawPath(drop);
        s.p.drawEllipse(QPointF(9.5, 83.5), 1.3, 1.6);
        s.p.setBrush(QColor(0xff, 0xb3, 0x00, 160));
        s.p.setPen(Qt::NoPen);
        s.p.drawEllipse(QPointF(9.5, 89.3), 4.5, 1.0);
    }

    paintMudguard(s, w1, r);
    paintMudguard(s, w2, r);
    // Pump cabinet.
    const QRectF cab(68, 67, 24, 11);
    s.p.setPen(QPen(QColor(0x4e, 0x54, 0x5a), 0.6));
    s.p.setBrush(QColor(0xb0, 0xb7, 0xbe));
    s.p.drawRoundedRect(cab, 1, 1);
    s.p.setPen(QPen(QColor(0x80, 0x87, 0x8e), 0.5));
    for (int i = 1; i < 4; ++i)
        s.p.drawLine(QPointF(cab.left() + 2, cab.top() + i * 2.6), QPointF(cab.right() - 8, cab.top() + i * 2.6));
    s.p.setPen(QPen(Qt::black, 0.4));
    s.p.setBrush(s.on(fPump) ? QColor(0x00, 0xe6, 0x76) : QColor(0x44, 0x4a, 0x50));
    s.p.drawEllipse(QPointF(cab.right() - 4, cab.top() + 3.2), 1.5, 1.5);
    // The glow is drawn after the lamp and is translucent, so the lamp shows through it.
    if (s.on(fPump)) {
        QRadialGradient glow(QPointF(cab.right() - 4, cab.top() + 3.2), 5);
        glow.setColorAt(0, QColor(0x00, 0xe6, 0x76, 160));
        glow.setColorAt(1, QColor(0x00, 0xe6, 0x76, 0));
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(glow);
        s.p.drawEllipse(QPointF(cab.right() - 4, cab.top() + 3.2), 5, 5);
    }
    paintCab(s, Cab{113, 154, 29, 80, front, r, QColor(s.color), false, true});
    paintTaillight(s, QRectF(9, 65.5, 4.5, 3));
    paintWheel(s, w1, r);
    paintWheel(s, w2, r);
}

// ---------------------------------------------------------------------------------
// Bus

namespace {

// An open door shows the interior, a handrail down the middle, a step strip and the two leaves
// folded against the sides, then returns. A closed door shows a dark frame and two glass leaves,
// each half the width less 1.8, with a rail in a darker body colour at 55 % of the height.
void paintBusDoor(Scene &s, const QRectF &d, bool open, const QColor &col)
{
    if (open) {
        paintOpening(s, rectPath(d, 0.8), Seat::None);
        // Step and handrail.
        s.p.setPen(QPen(QColor(0xc8, 0xcc, 0xd0), 0.8));
        s.p.drawLine(QPointF(d.left() + d.width() * 0.5, d.top() + 6), QPointF(d.left() + d.width() * 0.5, d.bottom() - 6));
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(QColor(0x60, 0x66, 0x6c));
        s.p.drawRect(QRectF(d.left(), d.bottom() - 3, d.width(), 3));
        // Leaves folded against the frame.
        for (qreal x : {d.left(), d.right() - 2.4}) {
            s.p.setPen(QPen(QColor(0x1e, 0x22, 0x26), 0.6));
            s.p.setBrush(QColor(0x9e, 0xc4, 0xde));
            s.p.drawRect(QRectF(x, d.top() + 0.5, 2.4, d.height() - 1));
        }
        return;
    }
    s.p.setPen(QPen(QColor(0x1e, 0x22, 0x26), 0.9));
    s.p.setBrush(QColor(0x30, 0x35, 0x3a));
    s.p.drawRect(d);
    const qreal half = d.width() / 2;
    for (int i = 0; i < 2; ++i) {
        const QRectF leaf(d.left() + i * half + 0.9, d.top() + 0.9, half - 1.8, d.height() - 1.8);
        paintGlass(s, rectPath(leaf, 0.6));
        s.p.setPen(QPen(col.darker(150), 0.6));
        s.p.drawLine(QPointF(leaf.left(), leaf.top() + leaf.height() * 0.55), QPointF(leaf.right(), leaf.top() + leaf.height() * 0.55));
    }
}

} // namespace

void paintBus(Scene &s)
{
    const QColor col(s.color);
    const qreal r = 10.0;
    // Both wheels at y 80 (kGround − 10).
    const QPointF rear(36, kGround - r), front(118, kGround - r);

    // Air conditioning unit on the roof.
    const QRectF ac(56, 16.5, 42, 5.5);
    // The cooling glow goes first so the roof unit is drawn over its centre. The ellipse is 26 by
    // 10, so the glow is wide and flat.
    if (s.on(fAirCon)) {
        QRadialGradient glow(ac.center(), 26);
        glow.setColorAt(0, QColor(0x4f, 0xc3, 0xf7, 150));
        glow.setColorAt(1, QColor(0x4f, 0xc3, 0xf7, 0));
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(glow);
        s.p.drawEllipse(ac.center(), 26, 10);
    }
    QLinearGradient acg(0, ac.top(), 0, ac.bottom());
    acg.setColorAt(0, QColor(0xf2, 0xf4, 0xf6));
    acg.setColorAt(1, QColor(0xa6, 0xae, 0xb6));
    s.p.setPen(QPen(QColor(0x6a, 0x72, 0x7a), 0.6));
    s.p.setBrush(acg);
    s.p.drawRoundedRect(ac, 2, 2);
    // The louvres turn blue when fAirCon is lit.
    s.p.setPen(QPen(s.on(fAirCon) ? QColor(0x03, 0x9b, 0xe5) : QColor(0x80, 0x88, 0x90), 0.8));
    for (int i = 0; i < 5; ++i)
        s.p.drawLine(QPointF(ac.left() + 8 + i * 6.5, ac.top() + 1.6), QPointF(ac.left() + 8 + i * 6.5, ac.bottom() - 1.2));

    QPainterPath b;
    b.moveTo(5, 79);
    b.lineTo(5, 27);
    b.quadTo(5, 21.5, 11, 21.5);
    b.lineTo(146, 21.5);
    b.quadTo(154, 21.5, 155, 30);
    b.lineTo(156, 78);
    b.quadTo(156, 83.5, 151, 83.5);
    b.lineTo(9, 83.5);
    b.quadTo(5, 83.5, 5, 79);
    b.closeSubpath();
    const QPainterPath shell = archedBody(s, b, {rear, front}, r, 2.0);
    paintBody(s, shell, col);
    // The dark skirt and the light line above it are drawn across the full picture width and
    // clipped to the shell, so they end exactly at the body's edges and arches.
    s.p.save();
    s.p.setClipPath(shell);
    s.p.setPen(Qt::NoPen);
    s.p.setBrush(QColor(0x37, 0x47, 0x4f));
    s.p.drawRect(QRectF(0, 74, 160, 10));
    s.p.setBrush(QColor(255, 255, 255, 150));
    s.p.drawRect(QRectF(0, 72.6, 160, 1.0));
    s.p.restore();

    // Window band.
    const QRectF band(9, 29, 128, 25);
    s.p.setPen(QPen(QColor(0x1e, 0x22, 0x26), 0.8));
    s.p.setBrush(QColor(0x26, 0x2c, 0x32));
    s.p.drawRoundedRect(band, 2, 2);
    // Seven panes share the 128-wide band, about 18.29 each, inset 1.0 on each side.
    const qreal pane = band.width() / 7.0;
    for (int i = 0; i < 7; ++i) {
        const QRectF w(band.left() + i * pane + 1.0, band.top() + 1.2, pane - 2.0, band.height() - 2.4);
        paintGlass(s, rectPath(w, 1.0));
    }
    // Destination sign and windscreen.
    s.p.setPen(QPen(QColor(0x1e, 0x22, 0x26), 0.6));
    s.p.setBrush(QColor(0x1b, 0x1f, 0x23));
    s.p.drawRect(QRectF(140, 23.5, 14.5, 4.5));
    s.p.setPen(QPen(QColor(0xff, 0xa0, 0x00), 1.0));
    s.p.drawLine(QPointF(142, 25.8), QPointF(152.5, 25.8));
    paintGlass(s, polygonPath({QPointF(151.5, 29), QPointF(155.2, 30.5), QPointF(155.6, 62), QPointF(151.5, 62)}));

    // The doors come after the window band so they cover it. The front, middle and rear doors
    // follow separate features.
    paintBusDoor(s, QRectF(139, 30, 11.5, 50), s.on(fBusFrontDoor), col);
    paintBusDoor(s, QRectF(70, 30, 13, 50), s.on(fBusMiddleDoor), col);
    paintBusDoor(s, QRectF(12, 30, 11, 47.5), s.on(fBusRearDoor), col);

    paintMirror(s, QPointF(152.0, 33), 8.0);
    paintHeadlight(s, QRectF(151.5, 67, 4.5, 3.6));
    paintIndicatorLamp(s, QRectF(152.5, 64.2, 3.2, 1.8));
    paintTaillight(s, QRectF(5.2, 58, 3.2, 12));
    setTailPipe(s, QPointF(13, 84.5));
    paintWheel(s, rear, r);
    paintWheel(s, front, r);
}

// ---------------------------------------------------------------------------------
// Refrigerated truck

void paintReefer(Scene &s)
{
    // A single rear axle at x 38.
    const qreal r = 10.5;
    const QPointF w1(38, kGround - r), front(134, kGround - r);
    paintChassis(s, 10, 120, 64, 6);
    paintExhaustStack(s, 109.5, 36, 64);
    const QColor white(0xf8, 0xf9, 0xfa);
    const QRectF box(8, 17, 99, 48);
    // The box is 99 wide, so it has 7 bays and 6 rib seams, plus the side door.
    paintCargoBox(s, box, white, QColor(0x03, 0x9b, 0xe5), true);
    // Snowflake mark on the side.
    {
        const QPointF c(40, 34);
        s.p.setPen(QPen(QColor(0x03, 0x9b, 0xe5), 1.1, Qt::SolidLine, Qt::RoundCap));
        // Three strokes 12 long through the centre at 0°, 60° and 120°. Each gets two side
        // branches at 62 % of its half-length on both sides, running 22 % further out and 1.8 off
        // to each side.
        for (int i = 0; i < 3; ++i) {
            const qreal a = i * M_PI / 3;
            const QPointF d(std::cos(a) * 6, std::sin(a) * 6);
            s.p.drawLine(c - d, c + d);
            for (int sgn : {-1, 1}) {
                const QPointF tip = c + d * (0.62 * sgn);
                const QPointF n(std::cos(a + M_PI / 2) * 1.8, std::sin(a + M_PI / 2) * 1.8);
                s.p.drawLine(tip, tip + d * (0.22 * sgn) + n);
                s.p.drawLine(tip, tip + d * (0.22 * sgn) - n);
            }
        }
    }
    // Cooling unit on the front wall, above the cab.
    const QRectF unit(101, 19, 14, 14);
    // fCooling drives the glow, the blue louvres and the cyan lamp of the unit above the cab.
    const bool cool = s.on(fCooling);
    if (cool) {
        QRadialGradient glow(unit.center(), 14);
        glow.setColorAt(0, QColor(0x4f, 0xc3, 0xf7, 170));
        glow.setColorAt(1, QColor(0x4f, 0xc3, 0xf7, 0));
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(glow);
        s.p.drawEllipse(unit.center(), 14, 14);
    }
    QLinearGradient ug(0, unit.top(), 0, unit.bottom());
    ug.setColorAt(0, QColor(0xe8, 0xec, 0xef));
    ug.setColorAt(1, QColor(0x90, 0x99, 0xa2));
    s.p.setPen(QPen(QColor(0x55, 0x5d, 0x65), 0.7));
    s.p.setBrush(ug);
    s.p.drawRoundedRect(unit, 2, 2);
    s.p.setPen(QPen(cool ? QColor(0x03, 0x9b, 0xe5) : QColor(0x6a, 0x72, 0x7a), 0.7));
    for (int i = 0; i < 4; ++i)
        s.p.drawLine(QPointF(unit.left() + 2.5, unit.top() + 3 + i * 2.6), QPointF(unit.right() - 2.5, unit.top() + 3 + i * 2.6));
    s.p.setPen(QPen(Qt::black, 0.4));
    s.p.setBrush(cool ? QColor(0x00, 0xe5, 0xff) : QColor(0x50, 0x56, 0x5c));
    s.p.drawEllipse(QPointF(unit.right() - 2.8, unit.bottom() - 2.3), 1.2, 1.2);

    paintMudguard(s, w1, r);
    paintSideGuard(s, 53, 88, 71);
    paintFuelTank(s, QRectF(89, 68, 19, 9));
    // The reefer's cab has no beacon.
    paintCab(s, Cab{111, 153, 35, 80, front, r, QColor(s.color), false, false});
    paintTaillight(s, QRectF(8, 65.5, 5, 3));
    paintWheel(s, w1, r);
}

// ---------------------------------------------------------------------------------
// Tipper

void paintTipper(Scene &s)
{
    const qreal r = 10.5;
    const QPointF w1(30, kGround - r), w2(53, kGround - r), front(134, kGround - r);
    // When raised, the body turns −19° (anticlockwise on screen) about the rear hinge at (11, 66),
    // so its front rises.
    const bool raised = s.on(fTipper);
    const QPointF hinge(11, 66);
    const qreal angle = raised ? -19.0 : 0.0;

    paintChassis(s, 10, 120, 64, 6);
    paintExhaustStack(s, 109.5, 29, 64);

    // Translate, rotate and translate back make a rotation about the hinge. With angle 0 it is the
    // identity, so the level body goes through the same code.
    QTransform t;
    t.translate(hinge.x(), hinge.y());
    t.rotate(angle);
    t.translate(-hinge.x(), -hinge.y());
    if (raised) {
        // Hydraulic ram from the chassis to the body's front.
        const QPointF top = t.map(QPointF(96, 63));
        QLinearGradient g(QPointF(97, 64), top);
        g.setColorAt(0, QColor(0x50, 0x56, 0x5c));
        g.setColorAt(1, QColor(0xe8, 0xec, 0xef));
        // A thick dark stroke with a thinner gradient stroke on top gives the ram its rod.
        s.p.setPen(QPen(QColor(0x2e, 0x32, 0x36), 3.2, Qt::SolidLine, Qt::RoundCap));
        s.p.drawLine(QPointF(97, 65), top);
        s.p.setPen(QPen(g, 2.0, Qt::SolidLine, Qt::RoundCap));
        s.p.drawLine(QPointF(97, 65), top);
        // Load sliding out at the rear.
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(QColor(0x8d, 0x7b, 0x68));
        QPainterPath heap;
        heap.moveTo(-2, 90.5);
        heap.cubicTo(1, 82, 6, 79, 10, 80);
        heap.cubicTo(13, 81, 16, 86, 20, 90.5);
        heap.closeSubpath();
        s.p.drawPath(heap);
        s.p.setBrush(QColor(0x79, 0x68, 0x55));
        for (const QPointF &c : {QPointF(9, 72), QPointF(7.5, 75.5), QPointF(10.5, 76.5)})
            s.p.drawEllipse(c, 1.1, 1.1);
    }
    s.p.save();
    // combine true keeps the layer's scale and mirror underneath the tilt.
    s.p.setTransform(t, true);
    QPainterPath body;
    body.moveTo(10, 65);
    body.lineTo(8, 41);
    body.lineTo(98, 41);
    body.lineTo(101, 33);     // front wall with a visor over the cab
    body.lineTo(112, 33);
    body.lineTo(112, 36);
    body.lineTo(106, 37);
    body.lineTo(106, 65);
    body.closeSubpath();
    // The heaped load only shows when the body is down. It is drawn before the body, which covers
    // its base.
    if (!raised) {
        // Load heaped over the sides.
        s.p.setPen(QPen(QColor(0x6d, 0x5b, 0x48), 0.5));
        s.p.setBrush(QColor(0x9e, 0x8a, 0x72));
        QPainterPath heap;
        heap.moveTo(10, 41.5);
        heap.quadTo(30, 33, 55, 35);
        heap.quadTo(80, 33, 97, 41.5);
        heap.closeSubpath();
        s.p.drawPath(heap);
    }
    paintBody(s, body, QColor(s.color));
    s.p.setPen(Qt::NoPen);
    s.p.setBrush(QColor(s.color).darker(125));
    s.p.drawRect(QRectF(9, 41.5, 97, 2.2));
    s.p.drawRect(QRectF(10, 62, 96, 3));
    // Five seams 16 apart, from x 26 to 90.
    for (int i = 1; i < 6; ++i) {
        const qreal x = 10 + i * 16.0;
        paintSeamLine(s, QPointF(x, 44), QPointF(x, 62), QColor(s.color));
    }
    s.p.setPen(QPen(QColor(0x2e, 0x32, 0x36), 0.5));
    s.p.setBrush(QColor(0x4a, 0x4e, 0x52));
    s.p.drawEllipse(hinge, 1.6, 1.6);
    // The restore ends the tilt before the mudguards, tank and cab, which stay level.
    s.p.restore();

    paintMudguard(s, w1, r);
    paintMudguard(s, w2, r);
    paintSideGuard(s, 67, 86, 71);
    paintFuelTank(s, QRectF(87, 68, 20, 9));
    // The tipper's cab is always near white; the type's colour paints only the tipping body.
    paintCab(s, Cab{113, 153, 27, 80, front, r, QColor(0xf0, 0xf1, 0xf2), false, true});
    paintTaillight(s, QRectF(8, 65.5, 4.5, 3));
    paintWheel(s, w1, r);
    paintWheel(s, w2, r);
}

// ---------------------------------------------------------------------------------
// Double-cab pick-up

void paintPickup(Scene &s)
{
    const QColor col(s.color);
    const qreal r = 11.5;
    const QPointF rear(37, kGround - r), front(124, kGround - r);

    // The lowered tailgate lies flat behind the bed, with a strap back to the bed's top corner. It
    // is drawn before the body so the body covers its hinge end.
    if (s.on(fTailgate)) {
        s.p.setPen(QPen(outlineOf(col), 0.8));
        QLinearGradient g(0, 62, 0, 66);
        g.setColorAt(0, col.lighter(115));
        g.setColorAt(1, col.darker(130));
        s.p.setBrush(g);
        s.p.drawRoundedRect(QRectF(1, 62, 12.5, 3.2), 1, 1);
        s.p.setPen(QPen(QColor(0x30, 0x32, 0x34), 0.7));
        s.p.drawLine(QPointF(3, 63.5), QPointF(12, 50.5));
    }

    QPainterPath b;
    b.moveTo(12, 75);
    b.lineTo(12, 51);
    b.quadTo(12, 49, 14, 49);
    b.lineTo(65, 49);
    b.lineTo(68, 31);
    b.quadTo(69, 28, 73, 28);
    b.lineTo(103, 28);
    b.quadTo(108, 28, 111, 32);
    b.lineTo(121, 46.5);
    b.lineTo(147, 50.5);
    b.quadTo(155, 52, 155, 59);
    b.lineTo(155, 73);
    b.quadTo(155, 79.5, 149, 79.5);
    b.lineTo(16, 79.5);
    b.quadTo(12, 79.5, 12, 75);
    b.closeSubpath();
    const QPainterPath shell = archedBody(s, b, {rear, front}, r, 2.0);
    paintBody(s, shell, col);

    // Bed: rail and the tailgate's edge.
    paintSeamLine(s, QPointF(14, 52.5), QPointF(64, 52.5), col);
    // An open tailgate leaves a dark gap at the back of the bed; a closed one shows its edge as a
    // seam.
    if (s.on(fTailgate)) {
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(kInterior);
        s.p.drawRect(QRectF(12.3, 50, 2.2, 13));
    } else {
        paintSeamLine(s, QPointF(15.5, 50), QPointF(15.5, 64), col);
    }
    // Roll bar.
    s.p.setPen(QPen(QColor(0x3a, 0x3e, 0x42), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    s.p.setBrush(Qt::NoBrush);
    QPainterPath bar;
    bar.moveTo(54, 49);
    bar.lineTo(56, 38);
    bar.lineTo(66.5, 38);
    s.p.drawPath(bar);

    // Rear door.
    if (s.on(fRearDoor)) {
        paintOpening(s, polygonPath({QPointF(67.5, 31), QPointF(88.5, 31), QPointF(88.5, 74.5), QPointF(68, 74.5),
                                     QPointF(65.5, 49)}),
                     Seat::Passenger);
    } else {
        paintGlass(s, polygonPath({QPointF(69.5, 32), QPointF(87.5, 32), QPointF(87.5, 46), QPointF(67.4, 46)}));
        QPainterPath seam;
        seam.moveTo(67.2, 31);
        seam.lineTo(65, 49);
        seam.lineTo(66, 74.5);
        paintSeam(s, seam, col);
        paintHandle(s, QPointF(82, 50.5), 3.5);
    }
    // Front door.
    if (s.on(fCabDoor)) {
        paintOpening(s, polygonPath({QPointF(89.5, 31), QPointF(104, 31), QPointF(107.5, 32.5), QPointF(117, 46.5),
                                     QPointF(117, 62), QPointF(111, 74.5), QPointF(89.5, 74.5)}),
                     Seat::Driver);
        paintSwungDoor(s, 117, 33, 74, 12.5, +1, col, 46.0);
    } else {
        paintGlass(s, polygonPath({QPointF(90.5, 32), QPointF(103.5, 32), QPointF(106.5, 33.5), QPointF(115.5, 46),
                                   QPointF(90.5, 46)}));
        QPainterPath seam;
        seam.moveTo(117, 46.5);
        seam.lineTo(117, 62);
        seam.lineTo(111, 74.5);
        paintSeam(s, seam, col);
        paintHandle(s, QPointF(104, 50.5), 3.5);
    }
    // The B-pillar seam at x 89 is drawn unless both doors are open. The rear door's panel (reach
    // 10.5) is drawn after the front door so it lies over it.
    if (!s.on(fRearDoor) || !s.on(fCabDoor))
        paintSeamLine(s, QPointF(89, 30), QPointF(89, 74.5), col);
    if (s.on(fRearDoor))
        paintSwungDoor(s, 89, 33, 74, 10.5, +1, col, 46.0);
    if (!s.on(fRearDoor) && !s.on(fCabDoor)) {
        s.p.setPen(Qt::NoPen);
        s.p.setBrush(QColor(0x22, 0x25, 0x29));
        s.p.drawRect(QRectF(87.6, 32, 2.8, 14));
    }

    // Wheel arch flares and running board.
    for (const QPointF &c : {rear, front}) {
        QPainterPath flare;
        const QRectF outer(c.x() - r - 4.2, c.y() - r - 4.2, 2 * (r + 4.2), 2 * (r + 4.2));
        const QRectF inner(c.x() - r - 2, c.y() - r - 2, 2 * (r + 2), 2 * (r + 2));
        flare.arcMoveTo(outer, 180);
        flare.arcTo(outer, 180, -180);
        flare.arcTo(inner, 0, 180);
        flare.closeSubpath();
        s.p.setPen(QPen(QColor(0x15, 0x16, 0x17), 0.5));
        s.p.setBrush(QColor(0x2e, 0x30, 0x33));
        s.p.drawPath(flare.intersected(rectPath(QRectF(0, 0, 160, 79.5))));
    }
    s.p.setPen(QPen(QColor(0x15, 0x16, 0x17), 0.5));
    s.p.setBrush(QColor(0x3c, 0x40, 0x44));
    s.p.drawRect(QRectF(54, 78, 53, 2.5));

    paintBeacon(s, QPointF(88, 28.2));
    paintMirror(s, QPointF(116, 43), 4.5);
    paintHeadlight(s, QRectF(147.5, 54, 7, 4));
    paintTaillight(s, QRectF(12.3, 53, 3, 7));
    paintBumper(s, QRectF(145, 70, 11, 9.5));
    paintBumper(s, QRectF(11, 71, 6, 8.5));
    setTailPipe(s, QPointF(19, 81));
    paintWheel(s, rear, r);
    paintWheel(s, front, r);
}

// ---------------------------------------------------------------------------------
// Picture frame: shadow, halo, overlays, lamps

namespace {

void paintShadow(QPainter &p, qreal x0, qreal x1)
{
    // The shadow is centred between the type's ground extent, 4 wider on each side and 3.2 tall.
    // Scaling a unit circle turns the radial gradient into an ellipse. For the placeholder's
    // 14..146 it spans x 10 to 150.
    const qreal cx = (x0 + x1) / 2;
    const qreal rx = (x1 - x0) / 2 + 4;
    p.save();
    p.translate(cx, kGround + 0.5);
    p.scale(rx, 3.2);
    QRadialGradient g(QPointF(0, 0), 1.0);
    g.setColorAt(0, QColor(0, 0, 0, 95));
    g.setColorAt(0.75, QColor(0, 0, 0, 55));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), 1.0, 1.0);
    p.restore();
}

// Painted in place of a vehicle when the type is outside the catalogue: a dashed grey body and two
// dashed wheels.
void paintPlaceholder(Scene &s)
{
    QPainterPath b;
    b.addRoundedRect(QRectF(14, 30, 132, 52), 8, 8);
    s.p.setPen(QPen(QColor(0x90, 0x96, 0x9c), 1.2, Qt::DashLine));
    s.p.setBrush(QColor(0xe4, 0xe7, 0xea));
    s.p.drawPath(b);
    for (qreal x : {40.0, 120.0}) {
        s.p.setPen(QPen(QColor(0x90, 0x96, 0x9c), 1.2, Qt::DashLine));
        s.p.setBrush(QColor(0xcf, 0xd3, 0xd7));
        s.p.drawEllipse(QPointF(x, 80), 9, 9);
    }
    // Question mark (drawn mirrored back so that it reads correctly).
    s.p.save();
    s.p.translate(80, 0);
    s.p.scale(-1, 1);
    s.p.translate(-80, 0);
    QPainterPath q;
    q.moveTo(73, 47);
    q.cubicTo(73, 38, 87, 38, 87, 46);
    q.cubicTo(87, 52, 80, 51, 80, 58);
    s.p.setPen(QPen(QColor(0x78, 0x7e, 0x84), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    s.p.setBrush(Qt::NoBrush);
    s.p.drawPath(q);
    s.p.setPen(Qt::NoPen);
    s.p.setBrush(QColor(0x78, 0x7e, 0x84));
    s.p.drawEllipse(QPointF(80, 64.5), 2, 2);
    s.p.restore();
}

// A beam 20 long widening from 4 to 16 tall towards +x, the front of the frame, plus a 4.5 disc on
// the lamp. The radial gradient of radius 14 fades the beam out before its far end.
void paintHeadlightGlow(QPainter &p, QPointF at)
{
    QRadialGradient g(at, 14);
    g.setColorAt(0, QColor(0xff, 0xf6, 0xb0, 210));
    g.setColorAt(0.35, QColor(0xff, 0xee, 0x80, 110));
    g.setColorAt(1, QColor(0xff, 0xee, 0x80, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    QPainterPath beam;
    beam.moveTo(at + QPointF(-2, -2));
    beam.lineTo(at + QPointF(18, -7));
    beam.lineTo(at + QPointF(18, 9));
    beam.lineTo(at + QPointF(-2, 2));
    beam.closeSubpath();
    beam.addEllipse(at, 4.5, 4.5);
    // WindingFill makes the disc and the beam one area, so their overlap is filled once rather
    // than left empty.
    beam.setFillRule(Qt::WindingFill);
    p.drawPath(beam);
}

void paintTaillightGlow(QPainter &p, QPointF at)
{
    QRadialGradient g(at, 6);
    g.setColorAt(0, QColor(0xff, 0x30, 0x20, 170));
    g.setColorAt(1, QColor(0xff, 0x30, 0x20, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(at, 6, 6);
}

// Three puffs, each larger and fainter: radius 2.4, 3.7 and 5.0, alpha 230, 180 and 130.
void paintSmoke(QPainter &p, QPointF at, bool up)
{
    // Puffs drifting away from the pipe, growing and fading.
    const QPointF step = up ? QPointF(-2.6, -4.4) : QPointF(-1.2, -4.2);
    const QPointF start = up ? at : at + QPointF(-1.0, -1.5);
    for (int i = 0; i < 3; ++i) {
        const QPointF c = start + step * (i + 0.7);
        const qreal rad = 2.4 + i * 1.3;
        QRadialGradient g(c + QPointF(-rad * 0.3, -rad * 0.3), rad * 1.25);
        const int a = 230 - i * 50;
        g.setColorAt(0, QColor(0x96, 0x9b, 0xa0, a));
        g.setColorAt(0.7, QColor(0x5e, 0x64, 0x6a, a * 4 / 5));
        g.setColorAt(1, QColor(0x5e, 0x64, 0x6a, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, rad, rad);
    }
}

enum class Glyph { Engine, Key, Gear, Drop, Snow, Button };

// The glyph is drawn in white around the origin after translating to c; the restore removes the
// translate and the glyph's pen and brush.
void paintGlyph(QPainter &p, Glyph glyph, QPointF c)
{
    const QColor w(255, 255, 255);
    p.save();
    p.translate(c);
    switch (glyph) {
    case Glyph::Engine: {
        QPainterPath e;
        e.addRect(QRectF(-2.6, -1.0, 4.6, 3.2));
        e.addRect(QRectF(-1.4, -2.4, 2.4, 1.4));
        e.addRect(QRectF(-3.6, -0.2, 1.0, 1.8));
        e.addRect(QRectF(2.0, -0.4, 1.5, 1.0));
        // The four rectangles overlap, and WindingFill fills them as one engine block.
        e.setFillRule(Qt::WindingFill);
        p.setPen(Qt::NoPen);
        p.setBrush(w);
        p.drawPath(e);
        break;
    }
    case Glyph::Key:
        p.setPen(QPen(w, 1.0, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(-1.8, 0), 1.4, 1.4);
        p.drawLine(QPointF(-0.4, 0), QPointF(3.2, 0));
        p.drawLine(QPointF(2.0, 0), QPointF(2.0, 1.3));
        p.drawLine(QPointF(3.0, 0), QPointF(3.0, 1.1));
        break;
    case Glyph::Gear: {
        p.setPen(Qt::NoPen);
        p.setBrush(w);
        QPainterPath g;
        g.addEllipse(QPointF(0, 0), 2.3, 2.3);
        // Six teeth, each rotated by a further 60° around the hub disc.
        for (int i = 0; i < 6; ++i) {
            QTransform t;
            t.rotate(i * 60);
            QPainterPath tooth;
            tooth.addRect(QRectF(-0.6, -3.3, 1.2, 1.4));
            g.addPath(t.map(tooth));
        }
        g.setFillRule(Qt::WindingFill);
        QPainterPath hole;
        hole.addEllipse(QPointF(0, 0), 0.9, 0.9);
        // simplified() merges the disc and teeth into one outline before the 0.9 hole is cut out.
        p.drawPath(g.simplified().subtracted(hole));
        break;
    }
    case Glyph::Drop: {
        QPainterPath d;
        d.moveTo(0, -3.2);
        d.cubicTo(1.0, -1.4, 2.4, 0.2, 2.4, 1.2);
        d.cubicTo(2.4, 2.6, 1.2, 3.2, 0, 3.2);
        d.cubicTo(-1.2, 3.2, -2.4, 2.6, -2.4, 1.2);
        d.cubicTo(-2.4, 0.2, -1.0, -1.4, 0, -3.2);
        p.setPen(Qt::NoPen);
        p.setBrush(w);
        p.drawPath(d);
        break;
    }
    case Glyph::Snow:
        p.setPen(QPen(w, 0.9, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) {
            // Three strokes at 90°, 150° and 210° through the centre make a six-armed star.
            const qreal a = M_PI / 2 + i * M_PI / 3;
            const QPointF d(std::cos(a) * 3.2, std::sin(a) * 3.2);
            p.drawLine(-d, d);
        }
        break;
    case Glyph::Button:
        p.setPen(QPen(w, 0.9));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), 2.9, 2.9);
        p.setPen(Qt::NoPen);
        p.setBrush(w);
        p.drawEllipse(QPointF(0, 0), 1.5, 1.5);
        break;
    }
    p.restore();
}

void paintLamp(QPainter &p, QPointF c, const QColor &color, Glyph glyph)
{
    // A soft halo of radius 7.1 in the lamp colour, fading to nothing over its outer 40 %, then a
    // 4.9 lamp lit from up-left with the glyph on top.
    const qreal rad = 4.9;
    QRadialGradient glow(c, rad + 2.2);
    QColor gc = color;
    gc.setAlpha(90);
    glow.setColorAt(0.6, gc);
    gc.setAlpha(0);
    glow.setColorAt(1, gc);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, rad + 2.2, rad + 2.2);
    QRadialGradient g(c + QPointF(-1.4, -1.6), rad * 1.6);
    g.setColorAt(0, color.lighter(145));
    g.setColorAt(0.55, color);
    g.setColorAt(1, color.darker(140));
    p.setPen(QPen(color.darker(190), 0.7));
    p.setBrush(g);
    p.drawEllipse(c, rad, rad);
    paintGlyph(p, glyph, c);
}

// A red warning triangle with a white bar and dot; it takes the first place in the lamp row when
// the alarm is on.
void paintAlarmMark(QPainter &p, QPointF c)
{
    QPainterPath tri;
    tri.moveTo(c + QPointF(0, -5.8));
    tri.lineTo(c + QPointF(6.4, 5.0));
    tri.lineTo(c + QPointF(-6.4, 5.0));
    tri.closeSubpath();
    QLinearGradient g(0, c.y() - 6, 0, c.y() + 5);
    g.setColorAt(0, QColor(0xff, 0x52, 0x52));
    g.setColorAt(1, QColor(0xc6, 0x10, 0x10));
    p.setPen(QPen(QColor(0x7f, 0x00, 0x00), 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(tri);
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(0, -2.4), c + QPointF(0, 1.0));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c + QPointF(0, 3.0), 0.85, 0.85);
}

// A lit feature, the lamp colour and the glyph it shows. The table order is the right-to-left
// order of the lamps.
struct LampSpec {
    Feature feature;
    QColor color;
    Glyph glyph;
};

void paintIndicators(QPainter &p, quint32 lit, bool motor, bool alarm)
{
    // Only these six features get lamps; doors, lights, beacon, valve, hatch and the like show
    // only on the vehicle. Cooling and air conditioning share a colour and glyph.
    static const LampSpec lamps[] = {
        {fIgnition, QColor(0xf5, 0xa6, 0x00), Glyph::Key},
        {fPTO, QColor(0xef, 0x6c, 0x00), Glyph::Gear},
        {fPump, QColor(0x1e, 0x88, 0xe5), Glyph::Drop},
        {fCooling, QColor(0x03, 0x9b, 0xe5), Glyph::Snow},
        {fAirCon, QColor(0x03, 0x9b, 0xe5), Glyph::Snow},
        {fPanic, QColor(0xd5, 0x00, 0x00), Glyph::Button},
    };
    // Right-aligned row along the top edge: alarm, motor, then the lit sensor lamps.
    qreal x = VeskImageWidth - 8.0;
    const qreal y = 7.0;
    // The row starts at x 152, and each item moves the next one left. With the alarm, the motor,
    // ignition and the panic button lit, the items sit at 152, 138.5, 126 and 113.5. Eight items
    // at most leave the last one at x 51.
    if (alarm) {
        paintAlarmMark(p, QPointF(x, y));
        x -= 13.5;
    }
    if (motor) {
        paintLamp(p, QPointF(x, y), QColor(0x2e, 0xa0, 0x43), Glyph::Engine);
        x -= 12.5;
    }
    for (const LampSpec &l : lamps) {
        if (lit & (1u << l.feature)) {
            paintLamp(p, QPointF(x, y), l.color, l.glyph);
            x -= 12.5;
        }
    }
}

// Maps x to 160 − x, so the frame's front at the right ends up on the left of the picture.
void mirror(QPainter &p)
{
    p.translate(VeskImageWidth, 0);
    p.scale(-1, 1);
}

} // namespace

void paintPicture(QPainter &painter, const TypeDef *def, quint16 sensors, bool motor, bool alarm)
{
    // Sensor bit i lights the feature of description i. Only the first 16 descriptions count,
    // since sensors has 16 bits. Several sensors may light the same feature. For example, bits 0
    // and 2 lit with descriptions 0 and 2 on fIgnition and fCabDoor give lit = bit 0 | bit 1. An
    // unknown type lights nothing.
    quint32 lit = 0;
    if (def) {
        for (size_t i = 0; i < def->sensors.size() && i < 16; ++i)
            if (sensors & (1u << i))
                lit |= 1u << def->sensors[i].feature;
    }

    // The outer save/restore puts back the caller's render hints and state at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // The vehicle is drawn on a layer of its own so that the alarm halo can follow its
    // outline; the layer is sized to the painter's scale to stay sharp when enlarged.
    const QTransform wt = painter.worldTransform();
    // The layer's resolution follows the painter's world scale times the device pixel ratio;
    // without a device the ratio is taken as 1.
    qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Each scale is the length of a transformed unit axis, so rotation does not change it.
    const qreal sx = std::hypot(wt.m11(), wt.m12()) * dpr;
    const qreal sy = std::hypot(wt.m21(), wt.m22()) * dpr;
    // Rounded up to whole factors from 1 to 4. Subtracting 0.01 stops a scale a hair over a whole
    // number from moving up a factor: 2.0 stays 2, while 2.5 becomes 3 and gives a 480 × 300
    // layer.
    const qreal scale = qBound(1.0, std::ceil(qMax(sx, sy) - 0.01), 4.0);
    QImage layer(int(VeskImageWidth * scale), int(VeskImageHeight * scale), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);

    // Scaling first and then mirroring lets every vehicle painter work in the 160 × 100 frame with
    // the front at the right.
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing, true);
    lp.scale(scale, scale);
    mirror(lp);
    // The Scene outlives the layer's painter, because its recorded lights and exhaust are read
    // after the layer is drawn.
    Scene s(lp);
    s.lit = lit;
    // The placeholder gets colour 0 and no lit features.
    s.color = def ? def->color : 0;
    if (def)
        def->paint(s);
    else
        paintPlaceholder(s);
    // Painting on the layer must end before the layer is copied or drawn below.
    lp.end();

    const QRectF target(0, 0, VeskImageWidth, VeskImageHeight);
    // The shadow is drawn first, straight onto the target and under everything else, in mirrored
    // frame coordinates to match the type's left and right extent.
    painter.save();
    mirror(painter);
    paintShadow(painter, def ? def->left : 14, def ? def->right : 146);
    painter.restore();

    if (alarm) {
        // The copy shares data with the layer until painted on, so filling it leaves the layer
        // untouched. SourceIn keeps each pixel's alpha and replaces its colour, giving a red
        // silhouette.
        QImage red = layer;
        {
            QPainter rp(&red);
            rp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            rp.fillRect(red.rect(), QColor(0xe5, 0x10, 0x10));
        }
        painter.save();
        // Twelve copies 30° apart at offsets 1.3 (opacity 0.55) and 2.6 (0.28). The vehicle drawn
        // over the centre afterwards hides all but the red rim around its outline.
        for (int ring = 0; ring < 2; ++ring) {
            const qreal d = ring == 0 ? 1.3 : 2.6;
            painter.setOpacity(ring == 0 ? 0.55 : 0.28);
            for (int i = 0; i < 12; ++i) {
                const qreal a = i * M_PI / 6;
                painter.drawImage(target.translated(std::cos(a) * d, std::sin(a) * d), red);
            }
        }
        painter.restore();
    }
    // drawImage scales the enlarged layer back into the 160 × 100 target.
    painter.drawImage(target, layer);

    // The glows and smoke are drawn over the vehicle in mirrored frame coordinates, matching the
    // positions the painters recorded. Lamps are recorded even when off, so the fLights check
    // decides. The placeholder records nothing and gets no glow or smoke.
    painter.save();
    mirror(painter);
    if (lit & (1u << fLights)) {
        for (const QPointF &h : s.headlights)
            paintHeadlightGlow(painter, h);
        for (const QPointF &t : s.taillights)
            paintTaillightGlow(painter, t);
    }
    if (motor && s.hasExhaust)
        paintSmoke(painter, s.exhaust, s.exhaustUp);
    painter.restore();

    // The indicator row is drawn without the mirror so it sits at the top right of the finished
    // picture.
    paintIndicators(painter, lit, motor, alarm);
    painter.restore();
}

} // namespace vesk
