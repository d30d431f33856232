/*
 * Draws the 16-unit icons of the queue windows' image columns with QPainter and hands them out
 * through four image functions, each caching its icons in function-local statics built on the
 * first call. The drawing helpers in the anonymous namespace share one pen style and a few parts
 * (tray, arrow, sheet, chip) that several images combine. The Set...Lookup functions pass each
 * column's values through setLookup, which asks the matching image function for every value, so a
 * grid column and a direct call show the same icon for the same value.
 */
#include "queues/vsk45QueueImages.h"
#include "platform/drawnicon.h"
#include "queues/omxcCarCommands.h"
#include "queues/omxcCarFileList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace {

// Every coordinate in the drawing helpers below assumes a 0 to 16 drawing square.
constexpr int kSize = 16;

template <typename Draw> QIcon drawIcon(Draw draw)
{
    return DrawnIcon(kSize, draw);
}

// Round caps and joins, so short strokes and polyline corners look soft at this small size.
QPen pen(const QColor &c, double width = 1.0)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void arrow(QPainter &p, QPointF from, QPointF to, const QColor &c)
{
    p.setPen(pen(c, 2.0));
    // d is the unit vector from from to to; from and to must differ, since their distance is the
    // divisor here.
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    // The shaft stops 2 units short of to, inside the head, so the 2-wide round cap does not show
    // past the tip.
    p.drawLine(from, to - d * 2);
    // n is d turned by a right angle, the direction of the head's width. For the send arrow from
    // (8, 12.5) to (8, 1.5): d = (0, -1), n = (1, 0), the shaft ends at (8, 3.5), the tip sits at
    // (8, 0.5) and the base corners at (11.2, 5) and (4.8, 5).
    const QPointF n(-d.y(), d.x());
    QPainterPath head;
    head.moveTo(to + d * 1.0);
    head.lineTo(to - d * 3.5 + n * 3.2);
    head.lineTo(to - d * 3.5 - n * 3.2);
    head.closeSubpath();
    // The head is filled with no outline, so the pen of the shaft does not round off its point.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(head);
}

// An open tray at the bottom: the console's side of a transfer.
void tray(QPainter &p)
{
    p.setPen(pen(QColor(90, 90, 100), 1.4));
    p.setBrush(Qt::NoBrush);
    // Four points give the two sides and the bottom, leaving the top open.
    p.drawPolyline(QPolygonF({QPointF(2, 10.5), QPointF(2, 14.5), QPointF(14, 14.5), QPointF(14, 10.5)}));
}

void sendImage(QPainter &p)
{
    tray(p);
    // The arrow points up out of the tray, from y 12.5 to 1.5; receiveImage reverses it, pointing
    // down into the tray.
    arrow(p, QPointF(8, 12.5), QPointF(8, 1.5), QColor(30, 110, 210));
}

void receiveImage(QPainter &p)
{
    tray(p);
    arrow(p, QPointF(8, 1), QPointF(8, 12), QColor(30, 150, 60));
}

void sheet(QPainter &p, const QColor &paper, const QColor &edge)
{
    QPainterPath s;
    s.moveTo(3, 1.5);
    s.lineTo(9.5, 1.5);
    s.lineTo(13, 5);
    s.lineTo(13, 14.5);
    s.lineTo(3, 14.5);
    s.closeSubpath();
    p.setPen(pen(edge));
    p.setBrush(paper);
    p.drawPath(s);
    // The crease of the folded corner, drawn over the filled outline whose top-right corner is cut
    // from (9.5, 1.5) to (13, 5).
    p.drawPolyline(QPolygonF({QPointF(9.5, 1.5), QPointF(9.5, 5), QPointF(13, 5)}));
}

void userFileImage(QPainter &p)
{
    sheet(p, QColor(252, 252, 248), QColor(90, 100, 120));
    p.setPen(pen(QColor(150, 160, 175)));
    // Three text lines across the sheet, 2 units apart.
    for (double y : {7.5, 9.5, 11.5})
        p.drawLine(QPointF(5, y), QPointF(11, y));
}

void routeImage(QPainter &p)
{
    // A winding road from a start point to a flag.
    QPainterPath road;
    road.moveTo(3, 14);
    // One cubic curve from (3, 14) to (10, 6); the flag pole at x 11 starts just right of its end.
    road.cubicTo(QPointF(12, 13), QPointF(2, 7), QPointF(10, 6));
    p.setPen(pen(QColor(40, 120, 190), 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(road);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 120, 190));
    p.drawEllipse(QPointF(3, 14), 1.8, 1.8);
    p.setPen(pen(QColor(70, 70, 70), 1.2));
    p.drawLine(QPointF(11, 7), QPointF(11, 1));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 50, 40));
    p.drawPolygon(QPolygonF({QPointF(11.4, 1), QPointF(15, 2.6), QPointF(11.4, 4.2)}));
}

void chip(QPainter &p, const QColor &body)
{
    p.setPen(pen(QColor(110, 110, 110), 1.1));
    // Three pins on each side at 5, 8 and 11, each running from the icon's edge up to the body's
    // edge at 3.5 or 12.5.
    for (double v : {5.0, 8.0, 11.0}) {
        p.drawLine(QPointF(v, 1), QPointF(v, 3.5));
        p.drawLine(QPointF(v, 12.5), QPointF(v, 15));
        p.drawLine(QPointF(1, v), QPointF(3.5, v));
        p.drawLine(QPointF(12.5, v), QPointF(15, v));
    }
    // The outline is a darker shade of the fill, so one colour argument styles both.
    p.setPen(pen(body.darker(160)));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.2, 1.2);
}

void firmwareImage(QPainter &p)
{
    chip(p, QColor(70, 80, 95));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 230));
    // A small light dot near the top-left of the chip body.
    p.drawEllipse(QPointF(5.6, 5.6), 0.9, 0.9);
}

void configImage(QPainter &p)
{
    // Three sliders.
    const double knobs[] = {10.5, 5.5, 8.5};
    // Tracks sit at y 3.5, 8 and 12.5; each knob is a 3.6 by 4.4 rounded rectangle centred on its
    // knobs value along its track.
    for (int i = 0; i < 3; ++i) {
        const double y = 3.5 + i * 4.5;
        p.setPen(pen(QColor(110, 110, 120), 1.4));
        p.drawLine(QPointF(2, y), QPointF(14, y));
        p.setPen(pen(QColor(40, 90, 160)));
        p.setBrush(QColor(120, 170, 230));
        p.drawRoundedRect(QRectF(knobs[i] - 1.8, y - 2.2, 3.6, 4.4), 1, 1);
    }
}

void bootLoaderImage(QPainter &p)
{
    chip(p, QColor(150, 60, 40));
    // A start symbol on the chip.
    p.setPen(pen(QColor(250, 235, 220), 1.3));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree: starting at 120 degrees and spanning 300 leaves
    // a 60-degree gap at the top, between 60 and 120 degrees, where the line below is drawn.
    p.drawArc(QRectF(5.3, 5.6, 5.4, 5.4), 120 * 16, 300 * 16);
    p.drawLine(QPointF(8, 4.8), QPointF(8, 8));
}

void zoneImage(QPainter &p)
{
    const QPolygonF zone({QPointF(2, 5), QPointF(8, 1.5), QPointF(14.5, 6), QPointF(12, 14.5), QPointF(4, 12.5)});
    p.setPen(pen(QColor(190, 40, 40), 1.3));
    // Alpha 90 of 255 keeps the fill translucent, so the outline and the corner dots stand out.
    p.setBrush(QColor(240, 90, 80, 90));
    p.drawPolygon(zone);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 40, 40));
    // A dot on each corner of the polygon.
    for (const QPointF &pt : zone)
        p.drawEllipse(pt, 1.3, 1.3);
}

void noBearerImage(QPainter &p)
{
    p.setPen(pen(QColor(150, 150, 150), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    // A diagonal across the circle from lower left to upper right.
    p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
}

void csdImage(QPainter &p)
{
    // A telephone handset.
    QPainterPath handset;
    handset.moveTo(3.5, 2);
    handset.lineTo(6.5, 2);
    handset.lineTo(7.5, 5.5);
    handset.lineTo(5.5, 7);
    handset.cubicTo(QPointF(6.5, 9), QPointF(7, 9.5), QPointF(9, 10.5));
    handset.lineTo(10.5, 8.5);
    handset.lineTo(14, 9.5);
    handset.lineTo(14, 12.5);
    handset.cubicTo(QPointF(13, 14.5), QPointF(9, 14.5), QPointF(6, 11.5));
    handset.cubicTo(QPointF(3, 8.5), QPointF(1.5, 5), QPointF(3.5, 2));
    handset.closeSubpath();
    p.setPen(pen(QColor(130, 80, 20)));
    p.setBrush(QColor(235, 160, 50));
    p.drawPath(handset);
}

void gprsImage(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 60, 170));
    // Four bars rising from a common base at y 15: heights 3.5, 6.8, 10.1 and 13.4, left edges 3.7
    // apart starting at 1.5.
    for (int i = 0; i < 4; ++i) {
        const double h = 3.5 + i * 3.3;
        p.drawRoundedRect(QRectF(1.5 + i * 3.7, 15 - h, 2.8, h), 0.8, 0.8);
    }
}

void setOutputImage(QPainter &p)
{
    // A switch turned on.
    p.setPen(pen(QColor(30, 110, 50)));
    p.setBrush(QColor(80, 190, 100));
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 3.5, 3.5);
    p.setPen(pen(QColor(90, 90, 90)));
    p.setBrush(Qt::white);
    // The knob sits at the right end of the track (centre x 11), the on position.
    p.drawEllipse(QPointF(11, 8), 2.6, 2.6);
}

void sleepImage(QPainter &p)
{
    // A crescent moon.
    QPainterPath moon;
    moon.addEllipse(QPointF(7.5, 8.5), 6, 6);
    QPainterPath bite;
    bite.addEllipse(QPointF(10.5, 5.5), 5, 5);
    p.setPen(pen(QColor(60, 70, 140)));
    p.setBrush(QColor(250, 215, 90));
    // The moon is the large circle minus the one offset up and to the right.
    p.drawPath(moon.subtracted(bite));
    p.setPen(pen(QColor(60, 70, 140), 1.1));
    // Four points make a small Z at the top right.
    p.drawPolyline(QPolygonF({QPointF(11, 1.5), QPointF(14, 1.5), QPointF(11, 4.5), QPointF(14, 4.5)}));
}

TGridColumn &setLookup(TGridColumn &column, const QList<std::pair<QVariant, QString>> &values,
                       const std::function<QIcon(const QVariant &)> &image)
{
    QList<TGridLookupItem> items;
    QList<QIcon> images;
    for (const auto &[value, text] : values) {
        // The image index is the icon count before the append, so item i points at images[i] and
        // both lists stay the same length.
        items.append(TGridLookupItem{value, text, int(images.size())});
        images.append(image(value));
    }
    // Returns the column so each Set...Lookup function can pass it straight back.
    return column.setLookup(items, images);
}

} // namespace

QIcon CarFileDirectionImage(int direction)
{
    // Function-local statics: each icon is drawn once, on the first call, and shared after that.
    static const QIcon send = drawIcon(sendImage);
    static const QIcon receive = drawIcon(receiveImage);
    // 0 and 1 match the values that SetCarFileDirectionLookup lists; anything else gives a null
    // icon.
    switch (direction) {
    case 0: return send;
    case 1: return receive;
    default: return QIcon();
    }
}

QIcon CarFileTypeImage(int typeIndex)
{
    // Array order is the type index order, 0 to 5.
    static const QIcon images[] = {drawIcon(userFileImage), drawIcon(routeImage), drawIcon(firmwareImage),
                                   drawIcon(configImage),   drawIcon(bootLoaderImage), drawIcon(zoneImage)};
    // The bounds check keeps negative and larger indexes out of the array.
    return typeIndex >= 0 && typeIndex < 6 ? images[typeIndex] : QIcon();
}

QIcon CarrierTypeImage(const QString &carrierType)
{
    static const QIcon none = drawIcon(noBearerImage);
    static const QIcon csd = drawIcon(csdImage);
    static const QIcon gprs = drawIcon(gprsImage);
    // Exact, case-sensitive match: "n" or "GPRS" gives a null icon.
    if (carrierType == QLatin1String("N"))
        return none;
    if (carrierType == QLatin1String("C"))
        return csd;
    if (carrierType == QLatin1String("G"))
        return gprs;
    return QIcon();
}

QIcon CarCommandImage(int commandID)
{
    static const QIcon setOutput = drawIcon(setOutputImage);
    static const QIcon sleep = drawIcon(sleepImage);
    switch (commandID) {
    case CarCommandSetOutput: return setOutput;
    case CarCommandSleep: return sleep;
    default: return QIcon();
    }
}

TGridColumn &SetCarFileDirectionLookup(TGridColumn &column)
{
    // Direction values 0 and 1 with short texts; the image lambda turns the stored QVariant back
    // into an int.
    return setLookup(column, {{0, QStringLiteral("Send")}, {1, QStringLiteral("Rec")}},
                     [](const QVariant &v) { return CarFileDirectionImage(v.toInt()); });
}

TGridColumn &SetCarFileTypeLookup(TGridColumn &column)
{
    QList<std::pair<QVariant, QString>> types;
    // Texts come from CarFileTypeText for the same six indexes that CarFileTypeImage draws.
    for (int i = 0; i < 6; ++i)
        types.append({i, CarFileTypeText(i)});
    return setLookup(column, types, [](const QVariant &v) { return CarFileTypeImage(v.toInt()); });
}

TGridColumn &SetCarrierTypeLookup(TGridColumn &column)
{
    // These values are strings, so the image lambda reads them with toString rather than toInt.
    return setLookup(column,
                     {{QStringLiteral("N"), QStringLiteral("None")},
                      {QStringLiteral("C"), QStringLiteral("CSD")},
                      {QStringLiteral("G"), QStringLiteral("GPRS")}},
                     [](const QVariant &v) { return CarrierTypeImage(v.toString()); });
}

TGridColumn &SetCarCommandLookup(TGridColumn &column)
{
    // Only the two command identifiers that CarCommandImage draws are listed.
    return setLookup(column,
                     {{CarCommandSetOutput, QStringLiteral("Set output")},
                      {CarCommandSleep, QStringLiteral("Sleep command")}},
                     [](const QVariant &v) { return CarCommandImage(v.toInt()); });
}
