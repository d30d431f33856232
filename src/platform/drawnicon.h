#pragma once
// Small icons drawn by code, at one and two times the size for high-density screens.
#include <QIcon>
#include <QPainter>
#include <QPixmap>

// draw(QPainter &) paints into a size x size square.
template <typename Draw> QIcon DrawnIcon(int size, Draw draw)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pm(size * scale, size * scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        draw(p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
