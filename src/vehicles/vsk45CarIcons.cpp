/*
 * Draws the vehicle icons and the two sensor pictures with QPainter at run time, in a 32-unit
 * coordinate space. drawIcon splits an icon number 1..54 into a kind, which drawKind maps to one
 * of nine drawing functions, and a colour from the six-entry table. Each drawing function paints
 * its body, windows and wheels through shared helpers whose pen and brush settings stay on the
 * painter after they return. CarMapIcon takes 1-based numbers, while CarIconPicture and
 * CarIconDescription take 0-based values, so value v is icon number v + 1. SensorTypeIcon draws
 * its picture once per scale, building a 16 and a 32 pixel pixmap.
 */
#include "vehicles/vsk45CarIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Icon n shows kind (n - 1) / 6 in colour (n - 1) % 6.
constexpr int kColours = 6;

// name is the word used in CarIconDescription; fill is the body colour passed to the drawing
// functions.
struct TBodyColour {
    const char *name;
    QColor fill;
};

// index must be 0..5: there is no range check here, and callers reduce a range-checked number or
// value with % kColours first.
const TBodyColour &bodyColour(int index)
{
    static const TBodyColour colours[kColours] = {
        {"red", QColor(214, 40, 40)},     {"blue", QColor(31, 95, 191)},   {"green", QColor(46, 139, 58)},
        {"yellow", QColor(242, 194, 0)}, {"grey", QColor(110, 116, 124)}, {"white", QColor(246, 246, 246)},
    };
    return colours[index];
}

// Entry i is the kind drawn by case i of drawKind, so the two orders must stay the same.
const char *const kKinds[] = {"Car", "Van", "Pick-up", "Lorry", "Articulated lorry", "Bus", "Motorcycle",
                              "Tractor", "Boat"};
constexpr int kKindCount = int(std::size(kKinds));
// Nine kinds times six colours must equal 54; adding a kind without changing CarIconCount stops
// the build here.
static_assert(kKindCount * kColours == CarIconCount);

const QColor kOutline(32, 32, 32);
const QColor kGlass(190, 226, 255);
const QColor kTyre(40, 40, 40);
const QColor kHub(200, 200, 200);

// Outline pen shared by bodies, windows and detail lines; round caps and joins soften the ends of
// short strokes at this small size.
QPen outline(qreal width = 1.0)
{
    return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Leaves the pen off and the brush set to the hub colour, so code that draws after a wheel sets
// both again, as motorcycle does.
void wheel(QPainter &p, QPointF centre, qreal r)
{
    p.setPen(outline(0.8));
    p.setBrush(kTyre);
    p.drawEllipse(centre, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(kHub);
    p.drawEllipse(centre, r * 0.42, r * 0.42);
}

// Pen and brush stay set after return; the drawLine calls that follow in van and pickup change
// only the pen, which is all a line uses.
void body(QPainter &p, const QPainterPath &path, const QColor &c)
{
    p.setPen(outline());
    p.setBrush(c);
    p.drawPath(path);
}

void glass(QPainter &p, const QPolygonF &shape)
{
    p.setPen(outline(0.7));
    p.setBrush(kGlass);
    p.drawPolygon(shape);
}

void glass(QPainter &p, const QRectF &r)
{
    glass(p, QPolygonF(r));
}

// Closing the subpath makes the outline join the last point back to the first.
QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath rounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Wheels are drawn last so they cover the body's bottom edge: centred at y 22 with radius 3.4,
// each spans y 18.6 to 25.4 across the edge at 21.5.
void car(QPainter &p, const QColor &c)
{
    QPainterPath b = polygon({{2, 21.5}, {2, 17}, {4, 15.5}, {9, 14.5}, {12.5, 9.5}, {21, 9.5}, {25, 14.5},
                              {29.5, 15.5}, {30.5, 18}, {30.5, 21.5}});
    body(p, b, c);
    glass(p, QPolygonF({{13.2, 10.8}, {16.3, 10.8}, {16.3, 14.2}, {10.8, 14.2}}));
    glass(p, QPolygonF({{17.7, 10.8}, {20.4, 10.8}, {23.2, 14.2}, {17.7, 14.2}}));
    wheel(p, {8.5, 22}, 3.4);
    wheel(p, {24, 22}, 3.4);
}

void van(QPainter &p, const QColor &c)
{
    QPainterPath b = polygon({{1.5, 22}, {1.5, 8.5}, {22, 8.5}, {26.5, 13.5}, {30.5, 15}, {30.5, 22}});
    body(p, b, c);
    glass(p, QPolygonF({{22.3, 10}, {25.6, 14}, {22.3, 14}}));
    glass(p, QRectF(15.5, 10, 5, 4));
    p.setPen(outline(0.6));
    p.drawLine(QPointF(14, 9), QPointF(14, 21.5));
    wheel(p, {7.5, 22.5}, 3.3);
    wheel(p, {24.5, 22.5}, 3.3);
}

void pickup(QPainter &p, const QColor &c)
{
    QPainterPath b = polygon({{1.5, 21.5}, {1.5, 14.5}, {14, 14.5}, {14, 9.5}, {21.5, 9.5}, {25.5, 14.5},
                              {30.5, 15.5}, {30.5, 21.5}});
    body(p, b, c);
    glass(p, QPolygonF({{16, 10.8}, {21, 10.8}, {24, 14.5}, {16, 14.5}}));
    p.setPen(outline(0.6));
    p.drawLine(QPointF(2.5, 16.5), QPointF(13, 16.5));
    wheel(p, {7, 22}, 3.3);
    wheel(p, {24.5, 22}, 3.3);
}

void lorry(QPainter &p, const QColor &c)
{
    // A white box on a cab of the colour.
    body(p, rounded(QRectF(1.5, 5.5, 19, 16), 0.8), c.lighter(135));
    // The cab is a separate body beside the box (x 21.5 against the box's right edge at 20.5), and
    // the chassis strip drawn after both covers their bottom edges.
    body(p, polygon({{21.5, 21.5}, {21.5, 9.5}, {27.5, 9.5}, {30.5, 14}, {30.5, 21.5}}), c);
    glass(p, QPolygonF({{23, 11}, {27, 11}, {29.2, 14.5}, {23, 14.5}}));
    p.setPen(outline());
    p.setBrush(QColor(70, 70, 70));
    p.drawRect(QRectF(1.5, 21.5, 29, 1.5));
    wheel(p, {6, 24}, 3.2);
    wheel(p, {13, 24}, 3.2);
    wheel(p, {26, 24}, 3.2);
}

void articulated(QPainter &p, const QColor &c)
{
    // A trailer resting on the tractor's coupling, wheels only at its back.
    p.setPen(outline());
    p.setBrush(QColor(70, 70, 70));
    // The tractor's chassis strip (x 16 to 31) goes first so the cab covers it; the trailer's own
    // strip spans only x 1.5 to 12.5, leaving the front of the trailer over the coupling without a
    // strip.
    p.drawRect(QRectF(16, 19.5, 15, 1.5));
    body(p, polygon({{23.5, 20}, {23.5, 9}, {28.2, 9}, {31, 13}, {31, 21}}), c);
    glass(p, QPolygonF({{25, 10.5}, {27.8, 10.5}, {29.7, 13.5}, {25, 13.5}}));
    body(p, rounded(QRectF(0.5, 5.5, 22, 12.5), 0.8), c.lighter(135));
    p.setPen(outline());
    p.setBrush(QColor(70, 70, 70));
    p.drawRect(QRectF(1.5, 18, 11, 1.5));
    wheel(p, {4.5, 22.5}, 2.9);
    wheel(p, {10.5, 22.5}, 2.9);
    wheel(p, {19.5, 22.5}, 2.9);
    wheel(p, {27.5, 22.5}, 2.9);
}

void bus(QPainter &p, const QColor &c)
{
    body(p, rounded(QRectF(1, 7.5, 30, 15), 2), c);
    // Five side windows start at x 3, 8, 13, 18 and 23, each 3.8 wide, leaving 1.2 between them;
    // the taller pane at x 28 is the front.
    for (int i = 0; i < 5; ++i)
        glass(p, QRectF(3 + i * 5, 9.5, 3.8, 5));
    glass(p, QRectF(28, 9.5, 2, 7.5));
    p.setPen(outline(0.6));
    p.drawLine(QPointF(1.5, 17), QPointF(27.5, 17));
    wheel(p, {7.5, 22.5}, 3.2);
    wheel(p, {24.5, 22.5}, 3.2);
}

void motorcycle(QPainter &p, const QColor &c)
{
    // Wheels come first so the frame, engine and bodywork overlap them; radius 5 is larger than
    // any other kind's road wheels.
    wheel(p, {7, 21.5}, 5);
    wheel(p, {25, 21.5}, 5);
    p.setPen(QPen(kOutline, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Frame, fork and handlebar.
    p.drawLine(QPointF(7, 21.5), QPointF(13, 15.5));
    p.drawLine(QPointF(7, 21.5), QPointF(14, 19.5));
    p.drawLine(QPointF(25, 21.5), QPointF(21.5, 10));
    p.drawLine(QPointF(20, 9.2), QPointF(23.2, 8.6));
    // Engine, tank and seat.
    p.setPen(outline(0.8));
    p.setBrush(QColor(80, 80, 80));
    p.drawRoundedRect(QRectF(12.5, 15.5, 6.5, 5), 1, 1);
    body(p, polygon({{11.2, 16.2}, {12.8, 11.2}, {21, 10.2}, {23.2, 13.6}, {20, 16.2}}), c);
    body(p, polygon({{4.8, 15.4}, {12.4, 14.4}, {11.8, 17.6}, {7.5, 18.6}}), c);
    p.setPen(outline(0.8));
    p.setBrush(QColor(45, 45, 45));
    p.drawPath(polygon({{4.5, 13.8}, {13.2, 12.6}, {12.6, 14.6}, {5.2, 15.6}}));
    p.setBrush(QColor(255, 230, 120));
    p.drawEllipse(QPointF(23.3, 12.2), 1.3, 1.3);
}

void tractor(QPainter &p, const QColor &c)
{
    body(p, polygon({{5, 19}, {5, 14.5}, {9, 14.5}, {9, 5.5}, {18.5, 5.5}, {18.5, 13}, {29.5, 13.5},
                     {29.5, 20}, {14, 20}}),
         c);
    glass(p, QRectF(10.5, 7, 6.5, 6));
    p.setPen(outline(1.2));
    p.drawLine(QPointF(24, 13.5), QPointF(24, 10));
    // The rear wheel's radius 7 reaches down to y 28, below the front wheel's bottom at 27.5.
    wheel(p, {11, 21}, 7);
    wheel(p, {26, 23.5}, 4);
}

void boat(QPainter &p, const QColor &c)
{
    // Water, hull and cabin.
    p.setPen(QPen(QColor(60, 130, 210), 1.3, Qt::SolidLine, Qt::RoundCap));
    // Four waves, each 7.5 wide, start at x 2, 9.5, 17 and 24.5, so the last ends at 32; each wave
    // is two quadratic halves, a crest toward 25.2 and a trough toward 28.8.
    for (int i = 0; i < 4; ++i) {
        const qreal x = 2 + i * 7.5;
        QPainterPath wave;
        wave.moveTo(x, 27);
        wave.quadTo(x + 1.9, 25.2, x + 3.75, 27);
        wave.quadTo(x + 5.6, 28.8, x + 7.5, 27);
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
    }
    body(p, polygon({{1, 16.5}, {31, 16.5}, {27, 24}, {4.5, 24}}), c);
    p.setPen(outline(0.6));
    p.drawLine(QPointF(2.5, 19), QPointF(29.7, 19));
    body(p, polygon({{8, 16.5}, {9.5, 10.5}, {20, 10.5}, {22.5, 16.5}}), QColor(246, 246, 246));
    glass(p, QRectF(11, 12, 3.5, 3));
    glass(p, QRectF(16, 12, 3.5, 3));
}

// A kind outside 0..8 draws nothing.
void drawKind(QPainter &p, int kind, const QColor &c)
{
    switch (kind) {
    case 0: car(p, c); break;
    case 1: van(p, c); break;
    case 2: pickup(p, c); break;
    case 3: lorry(p, c); break;
    case 4: articulated(p, c); break;
    case 5: bus(p, c); break;
    case 6: motorcycle(p, c); break;
    case 7: tractor(p, c); break;
    case 8: boat(p, c); break;
    default: break;
    }
}

// Example: number 14 gives kind 13 / 6 = 2 (pick-up) and colour 13 % 6 = 1 (blue).
void drawIcon(QPainter &p, int number)
{
    p.setRenderHint(QPainter::Antialiasing);
    drawKind(p, (number - 1) / kColours, bodyColour((number - 1) % kColours).fill);
}

} // namespace

QString CarIconResourceName(int number)
{
    // Number 7 becomes "IDC_Car007"; there is no range check, and the width of three only pads, so
    // larger numbers keep all their digits.
    return QStringLiteral("IDC_Car%1").arg(number, 3, 10, QLatin1Char('0'));
}

QImage CarMapIcon(int number)
{
    // Out-of-range numbers give a null image instead of an empty picture.
    if (number < 1 || number > CarIconCount)
        return QImage();
    QImage image(CarIconSize, CarIconSize, QImage::Format_ARGB32_Premultiplied);
    // Starting transparent leaves only the painted pixels visible when the icon is laid over the
    // map.
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawIcon(p, number);
    return image;
}

QPixmap CarIconPicture(int value)
{
    QPixmap pm(CarIconSize, CarIconSize);
    pm.fill(Qt::white);
    // An out-of-range value still yields a plain white 32 x 32 picture, unlike CarMapIcon's null
    // image; the painter is scoped so it ends before pm is returned.
    if (value >= 0 && value < CarIconCount) {
        QPainter p(&pm);
        drawIcon(p, value + 1);
    }
    return pm;
}

QString CarIconDescription(int value)
{
    if (value < 0 || value >= CarIconCount)
        return QString();
    // Example: value 13 gives kKinds[2] and colour 1, "Pick-up, blue", matching icon number 14.
    return QStringLiteral("%1, %2").arg(QLatin1String(kKinds[value / kColours]),
                                        QLatin1String(bodyColour(value % kColours).name));
}

QIcon SensorTypeIcon(const QString &type)
{
    const bool temperature = type == QLatin1String("T");
    if (!temperature && type != QLatin1String("A"))
        return QIcon();
    QIcon icon;
    // Scaling the painter lets the same 16-unit drawing fill both the 16 and the 32 pixel pixmap,
    // so QIcon has a sharp image for either size.
    for (int scale : {1, 2}) {
        QPixmap pm(16 * scale, 16 * scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        if (temperature) {
            // A thermometer: a tube with a red bulb.
            p.setPen(QPen(kOutline, 1));
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(6, 1.5, 4, 10), 2, 2);
            p.setBrush(QColor(210, 30, 30));
            p.drawEllipse(QPointF(8, 12), 3.2, 3.2);
            p.setPen(Qt::NoPen);
            // With the pen off and the brush still red from the bulb, this column fills the tube
            // and joins it to the bulb without an outline.
            p.drawRect(QRectF(7, 5, 2, 6));
        } else {
            // A dial with its needle.
            p.setPen(QPen(kOutline, 1));
            p.setBrush(QColor(255, 250, 225));
            QPainterPath dial;
            dial.moveTo(1.5, 12.5);
            // Sweeping -180 degrees from 180 traces the upper half of an ellipse centred at (8,
            // 12.5), from (1.5, 12.5) to (14.5, 12.5); closeSubpath then draws the flat base.
            dial.arcTo(QRectF(1.5, 3, 13, 19), 180, -180);
            dial.closeSubpath();
            p.drawPath(dial);
            p.setPen(QPen(QColor(30, 110, 210), 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 12), QPointF(11.5, 6));
            p.setPen(Qt::NoPen);
            p.setBrush(kOutline);
            p.drawEllipse(QPointF(8, 12), 1.4, 1.4);
        }
        // Painting must end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
