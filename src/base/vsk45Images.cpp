/*
 * Draws the shell's small pictures into transparent pixmaps with antialiased QPainter calls. They
 * are a shaded round lamp for the refresh indicators, a person figure for the privilege images,
 * and an arrow and a cross for the log-in window's buttons. Each picture starts from a fresh
 * transparent square from blank, so nothing of an earlier drawing shows through.
 */
#include "base/vsk45Images.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// A new QPixmap's contents are undefined, so the fill is what makes the corners outside the drawn
// shape see-through.
QPixmap blank(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap led(const QColor &colour, bool lit)
{
    QPixmap pm = blank(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient centre (6,6) sits up and left of the circle's centre (8,8), which gives the
    // lamp a highlight. Lit lamps shade from a lighter tint of colour to the colour itself. Unlit
    // lamps shade between two fixed greys, so the colour passed is not used.
    QRadialGradient g(QPointF(6, 6), 8);
    g.setColorAt(0, lit ? colour.lighter(160) : QColor(0xd8, 0xd8, 0xd8));
    g.setColorAt(1, lit ? colour : QColor(0x8a, 0x8a, 0x8a));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return pm;
}

} // namespace

QPixmap IndicatorIdleImage() { return led(QColor(), false); }
QPixmap IndicatorBusyImage(const QColor &colour) { return led(colour, true); }

QIcon PrivilegeImage(int index)
{
    QPixmap pm = blank(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Only index 1 gets the administrator colour and the star; 0 and every other value draw the
    // ordinary figure.
    const QColor c = index == 1 ? QColor(0xd3, 0x54, 0x00) : QColor(0x5d, 0x6d, 0x7e);
    p.setBrush(c);
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    QPainterPath body;
    body.moveTo(2, 15);
    body.cubicTo(2, 8, 14, 8, 14, 15);
    body.closeSubpath();
    p.drawPath(body);
    if (index == 1) {
        p.setBrush(QColor(0xf1, 0xc4, 0x0f));
        QPainterPath star;
        // Ten points, alternating outer and inner corners, trace a five-pointed star in the
        // top-right corner, partly over the head.
        star.moveTo(12.5, 0.5);
        star.lineTo(13.6, 3.2);
        star.lineTo(16, 3.4);
        star.lineTo(14.2, 5.1);
        star.lineTo(14.8, 7.8);
        star.lineTo(12.5, 6.4);
        star.lineTo(10.2, 7.8);
        star.lineTo(10.8, 5.1);
        star.lineTo(9, 3.4);
        star.lineTo(11.4, 3.2);
        star.closeSubpath();
        p.drawPath(star);
    }
    return QIcon(pm);
}

QIcon LoginButtonImage()
{
    QPixmap pm = blank(20);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1e, 0x84, 0x49), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(3, 10), QPointF(16, 10));
    p.drawLine(QPointF(11, 5), QPointF(16, 10));
    p.drawLine(QPointF(11, 15), QPointF(16, 10));
    return QIcon(pm);
}

QIcon CancelButtonImage()
{
    QPixmap pm = blank(20);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(15, 15));
    p.drawLine(QPointF(15, 5), QPointF(5, 15));
    return QIcon(pm);
}
