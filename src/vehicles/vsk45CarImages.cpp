/*
 * Draws the small 16-pixel status and event icons with QPainter paths and returns them as QIcon
 * values, and renders the full picture of a vehicle type. Each public getter builds its icons
 * once, in function-local statics, through drawIcon, so later calls return the cached icon.
 * CarStatusImage reuses the event-kind icons by asking EventTypeImage for a letter. CarTypePicture
 * leaves the vehicle drawing itself to VeskPaintImage and only supplies the white canvas and
 * frame.
 */
#include "vehicles/vsk45CarImages.h"
#include "platform/drawnicon.h"

#include "vesktype.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Side of every icon in pixels; all coordinates below assume a 16 x 16 canvas with the origin at
// the top left.
constexpr int kSize = 16;

// Hands the drawing callable and kSize to DrawnIcon; Draw must accept a QPainter reference.
template <typename Draw> QIcon drawIcon(Draw draw)
{
    return DrawnIcon(kSize, draw);
}

// Draws a round-capped line and a filled triangular head at "to". The head is built from the unit
// direction d and its normal n, so it points along the line at any angle. from and to must differ,
// since their distance is the divisor below.
void arrow(QPainter &p, QPointF from, QPointF to, const QColor &c)
{
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    // For (8, 5.5) to (8, 11.5) the length is 6 and d is (0, 1).
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    // d turned by 90 degrees; for d = (0, 1), n is (-1, 0).
    const QPointF n(-d.y(), d.x());
    QPainterPath head;
    // Tip 1.5 px past the end point, base 2.5 px back from it and 2.6 px to each side.
    head.moveTo(to + d * 1.5);
    head.lineTo(to - d * 2.5 + n * 2.6);
    head.lineTo(to - d * 2.5 - n * 2.6);
    head.closeSubpath();
    // The head is filled only, so its outline does not widen the triangle.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(head);
}

void fileTransfer(QPainter &p)
{
    // A sheet with a folded corner and a down arrow.
    QPainterPath sheet;
    sheet.moveTo(3, 1.5);
    sheet.lineTo(9.5, 1.5);
    sheet.lineTo(13, 5);
    sheet.lineTo(13, 14.5);
    sheet.lineTo(3, 14.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(70, 90, 120), 1));
    p.setBrush(QColor(250, 250, 245));
    p.drawPath(sheet);
    // The fold: two strokes from the cut corner back into the sheet.
    p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 5));
    p.drawLine(QPointF(9.5, 5), QPointF(13, 5));
    arrow(p, QPointF(8, 5.5), QPointF(8, 11.5), QColor(30, 110, 210));
}

void online(QPainter &p)
{
    // Two arrows, up and down: a live link.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 245, 225));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    arrow(p, QPointF(5.5, 13), QPointF(5.5, 4), QColor(20, 150, 60));
    arrow(p, QPointF(10.5, 3), QPointF(10.5, 12), QColor(20, 150, 60));
}

void scheduled(QPainter &p)
{
    // A clock.
    p.setPen(QPen(QColor(120, 80, 20), 1.2));
    p.setBrush(QColor(255, 243, 205));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(QColor(120, 80, 20), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

void systemEvent(QPainter &p)
{
    // A cog.
    QPainterPath cog;
    const QPointF c(8, 8);
    // Sixteen vertices every pi/8 radians, alternating between radius 7.2 at even i and 5.4 at odd
    // i, giving eight points.
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        const double r = (i % 2 == 0) ? 7.2 : 5.4;
        const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
        i == 0 ? cog.moveTo(pt) : cog.lineTo(pt);
    }
    cog.closeSubpath();
    // With the odd-even rule the small circle, lying inside the outline, is left unfilled as a
    // hole.
    cog.addEllipse(c, 2.2, 2.2);
    cog.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(QColor(70, 70, 80), 0.8));
    p.setBrush(QColor(160, 165, 180));
    p.drawPath(cog);
}

void gprs(QPainter &p)
{
    // Signal bars.
    p.setPen(Qt::NoPen);
    const QColor c(90, 60, 170);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(c);
        // Each bar is 3.3 px taller and 3.7 px further right than the one before, and all end at y
        // 15; for i = 3, h is 13.4, so the bar starts at x 12.6 and y 1.6.
        const double h = 3.5 + i * 3.3;
        p.drawRoundedRect(QRectF(1.5 + i * 3.7, 15 - h, 2.8, h), 0.8, 0.8);
    }
}

void waiting(QPainter &p)
{
    // An hourglass.
    QPainterPath glass;
    glass.moveTo(4, 1.5);
    glass.lineTo(12, 1.5);
    glass.lineTo(8.6, 8);
    glass.lineTo(12, 14.5);
    glass.lineTo(4, 14.5);
    glass.lineTo(7.4, 8);
    glass.closeSubpath();
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(QColor(235, 235, 235));
    p.drawPath(glass);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 160, 40));
    QPainterPath sand;
    // Sand fills the lower bulb only.
    sand.moveTo(5.3, 13.6);
    sand.lineTo(10.7, 13.6);
    sand.lineTo(8, 10.5);
    sand.closeSubpath();
    p.drawPath(sand);
}

void calendar(QPainter &p, bool on)
{
    // on draws a green frame, a green header band and a tick; off draws the same shapes in grey
    // with a cross.
    const QColor frame = on ? QColor(40, 110, 60) : QColor(150, 150, 150);
    p.setPen(QPen(frame, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 12), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(60, 160, 90) : QColor(190, 190, 190));
    p.drawRect(QRectF(2, 3, 12, 3));
    if (on) {
        p.setPen(QPen(QColor(20, 130, 50), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4.5, 10), QPointF(7, 12.5), QPointF(11.5, 7.5)}));
    } else {
        p.setPen(QPen(QColor(170, 170, 170), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 8.5), QPointF(11, 12.5));
        p.drawLine(QPointF(11, 8.5), QPointF(5, 12.5));
    }
}

} // namespace

QIcon ScheduledImage(bool on)
{
    // Both icons are drawn once, on the first call, and then copied out.
    static const QIcon yes = drawIcon([](QPainter &p) { calendar(p, true); });
    static const QIcon no = drawIcon([](QPainter &p) { calendar(p, false); });
    return on ? yes : no;
}

QIcon EventTypeImage(const QString &type)
{
    // Built on the first call; value() gives a null QIcon for any letter not in the table.
    static const QHash<QString, QIcon> images = {
        {QStringLiteral("F"), drawIcon(fileTransfer)}, {QStringLiteral("O"), drawIcon(online)},
        {QStringLiteral("S"), drawIcon(scheduled)},    {QStringLiteral("N"), drawIcon(systemEvent)},
        {QStringLiteral("G"), drawIcon(gprs)},
    };
    return images.value(type);
}

QIcon CarStatusImage(int status)
{
    // Any status without a case gets a null icon.
    switch (status) {
    case 1: return EventTypeImage(QStringLiteral("O"));
    case 2: return EventTypeImage(QStringLiteral("S"));
    case 3: return EventTypeImage(QStringLiteral("F"));
    case 4: {
        // Status 4 has no event letter, so its hourglass is cached here.
        static const QIcon icon = drawIcon(waiting);
        return icon;
    }
    case 20: return EventTypeImage(QStringLiteral("G"));
    default: return QIcon();
    }
}

QImage CarTypePicture(int carImageID)
{
    // A fresh RGB32 image, so the result does not depend on any widget or screen.
    QImage image(VeskImageWidth, VeskImageHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // With a one-pixel pen, a rectangle one pixel short of the size lands exactly on the border
    // pixels; VeskPaintImage then draws over it.
    p.drawRect(0, 0, VeskImageWidth - 1, VeskImageHeight - 1);
    VeskPaintImage(p, carImageID, 0);
    return image;
}
