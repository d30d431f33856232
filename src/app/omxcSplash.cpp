/*
 * Paints the splash picture in code onto a white RGB32 image: a gradient card with a faint map
 * grid and a route, a truck, a map pin with signal arcs, a round emblem over the card's edge, and
 * the title lines. PictureOutline turns such an image into a region of every pixel whose colour
 * differs from the top-left pixel, so a window can be shaped to the painted parts. The white fill
 * is that top-left colour, which is why light areas use an off-white.
 */
#include "app/omxcSplash.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVector>

namespace {

const QColor kInk(0x12, 0x32, 0x4f);
const QColor kSea(0x1f, 0x5f, 0x8b);
const QColor kAccent(0xf3, 0x9c, 0x12);
// Light areas stay just off white, so the outline never cuts holes into the picture.
const QColor kLight(0xfd, 0xfd, 0xfd);

// The truck is drawn in its own coordinates after translate and is about 88 by 38 px. Save and
// restore keep the offset and brushes from affecting later drawing.
void drawTruck(QPainter &p, const QPointF &at)
{
    p.save();
    p.translate(at);
    p.setPen(Qt::NoPen);
    // Trailer.
    p.setBrush(kLight);
    p.drawRoundedRect(QRectF(0, 0, 62, 30), 3, 3);
    p.setBrush(kAccent);
    p.drawRect(QRectF(0, 22, 62, 4));
    // Cab.
    p.setBrush(QColor(0xe4, 0xec, 0xf3));
    QPainterPath cab;
    cab.moveTo(65, 30);
    cab.lineTo(65, 6);
    cab.lineTo(80, 6);
    cab.lineTo(88, 17);
    cab.lineTo(88, 30);
    cab.closeSubpath();
    p.drawPath(cab);
    p.setBrush(kSea);
    QPainterPath glass;
    glass.moveTo(70, 10);
    glass.lineTo(78, 10);
    glass.lineTo(84, 18);
    glass.lineTo(70, 18);
    glass.closeSubpath();
    p.drawPath(glass);
    // Wheels.
    for (qreal x : {12.0, 26.0, 76.0}) {
        p.setBrush(QColor(0x0b, 0x1d, 0x2e));
        p.drawEllipse(QPointF(x, 32), 6, 6);
        p.setBrush(QColor(0xb8, 0xc4, 0xcf));
        p.drawEllipse(QPointF(x, 32), 2.5, 2.5);
    }
    p.restore();
}

// The two cubic curves meet size × 2.1 above the tip. With size 15 and the tip at (318, 128), the
// pin's top is at y 96.5 and the hole sits 21.75 above the tip.
void drawPin(QPainter &p, const QPointF &tip, qreal size)
{
    p.save();
    QPainterPath pin;
    pin.moveTo(tip);
    pin.cubicTo(tip + QPointF(-size * 0.9, -size * 1.1), tip + QPointF(-size * 0.75, -size * 2.1),
                tip + QPointF(0, -size * 2.1));
    pin.cubicTo(tip + QPointF(size * 0.75, -size * 2.1), tip + QPointF(size * 0.9, -size * 1.1), tip);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPath(pin);
    p.setBrush(kLight);
    p.drawEllipse(tip + QPointF(0, -size * 1.45), size * 0.32, size * 0.32);
    // Signal arcs.
    p.setPen(QPen(QColor(0xf8, 0xc4, 0x71), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF c = tip + QPointF(0, -size * 1.45);
    for (int i = 1; i <= 2; ++i) {
        const qreal r = size * (0.75 + 0.4 * i);
        // drawArc takes angles in sixteenths of a degree, so each arc runs from 35° to 145° over
        // the hole. For size 15 the radii are 17.25 and 23.25.
        p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 35 * 16, 110 * 16);
    }
    p.restore();
}

} // namespace

QImage ProductPicture()
{
    QImage img(ProductPictureWidth, ProductPictureHeight, QImage::Format_RGB32);
    // Pixel (0, 0) lies outside both the card, which starts at (6, 34), and the emblem circle, so
    // it keeps this white.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The card.
    const QRectF card(6, 34, 335, 168);
    QLinearGradient bg(card.topLeft(), card.bottomRight());
    bg.setColorAt(0, kInk);
    bg.setColorAt(1, kSea);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(card, 18, 18);

    // A faint map grid and a route across the card.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(card, 18, 18);
    // The clip trims the grid lines and the road, which starts and ends 5 px beyond the card, to
    // the rounded corners.
    p.setClipPath(clip);
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    for (int x = 20; x < 347; x += 24)
        p.drawLine(QPointF(x, card.top()), QPointF(x - 30, card.bottom()));
    for (int y = 50; y < 208; y += 24)
        p.drawLine(QPointF(card.left(), y), QPointF(card.right(), y + 8));
    QPainterPath road;
    road.moveTo(card.left() - 5, 186);
    road.cubicTo(90, 150, 200, 205, card.right() + 5, 168);
    // A wide translucent dark stroke is drawn first, then a thin dashed line along its middle.
    p.setPen(QPen(QColor(0x0b, 0x1d, 0x2e, 170), 16, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(road);
    p.setPen(QPen(QColor(0xf8, 0xc4, 0x71), 2, Qt::DashLine, Qt::RoundCap));
    p.drawPath(road);
    p.restore();

    drawTruck(p, QPointF(226, 142));
    drawPin(p, QPointF(318, 128), 15);

    // The emblem, standing over the card's top edge.
    const QPointF centre(58, 50);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    // Radius 44 around (58, 50) reaches up to y 6, above the card's top at 34. The inner circle of
    // radius 37 leaves a 7 px ring.
    p.drawEllipse(centre, 44, 44);
    QRadialGradient face(centre + QPointF(-10, -12), 46);
    face.setColorAt(0, QColor(0x2b, 0x7a, 0xb0));
    face.setColorAt(1, kInk);
    p.setBrush(face);
    p.drawEllipse(centre, 37, 37);
    QFont emblem(QStringLiteral("DejaVu Sans"));
    emblem.setPixelSize(30);
    emblem.setBold(true);
    p.setFont(emblem);
    p.setPen(kLight);
    p.drawText(QRectF(centre.x() - 37, centre.y() - 37, 74, 74), Qt::AlignCenter, QStringLiteral("M4"));

    // Product name.
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(kLight);
    p.drawText(QRectF(112, 52, 225, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Marivel 4"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(17);
    p.setFont(sub);
    p.setPen(QColor(0xf8, 0xc4, 0x71));
    p.drawText(QRectF(114, 94, 225, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Administrator"));
    QFont tag(QStringLiteral("DejaVu Sans"));
    tag.setPixelSize(11);
    p.setFont(tag);
    p.setPen(QColor(0xc9, 0xd8, 0xe6));
    p.drawText(QRectF(20, 104 + 18, 200, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Vehicle tracking console"));
    p.end();
    return img;
}

QRegion PictureOutline(const QImage &picture)
{
    if (picture.isNull())
        return QRegion();
    // Converting the image lets each scan line be read as QRgb, whatever the input format.
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    // RGB_MASK drops the alpha byte, so only the colour decides. Every pixel equal to this colour
    // is left out, anywhere in the image and not just at the border.
    const QRgb transparent = img.pixel(0, 0) & RGB_MASK;
    QVector<QRect> kept;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        int x = 0;
        // Each row is split into runs of the same clearness, and each painted run becomes one
        // rectangle one pixel high. A row that reads clear, clear, painted, painted, clear adds
        // QRect(2, y, 2, 1).
        while (x < img.width()) {
            const bool clear = (line[x] & RGB_MASK) == transparent;
            int end = x + 1;
            while (end < img.width() && ((line[end] & RGB_MASK) == transparent) == clear)
                ++end;
            if (!clear)
                kept.append(QRect(x, y, end - x, 1));
            x = end;
        }
    }
    QRegion region;
    region.setRects(kept.constData(), int(kept.size()));
    return region;
}
