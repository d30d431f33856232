/*
 * Creates a tool window's title band: a bold label at 1.6 times its font's point size, white text
 * on a filled grey background, with the title also set as its accessible name.
 */
#include "platform/banner.h"

#include <QLabel>

QLabel *NewBanner(const QString &text, QWidget *parent)
{
    auto *banner = new QLabel(text, parent);
    banner->setObjectName(QStringLiteral("lbBanner"));
    banner->setAccessibleName(text);
    QFont font = banner->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.6);
    banner->setFont(font);
    // Without autoFillBackground a label does not paint its Window colour, so the grey would not
    // show.
    banner->setAutoFillBackground(true);
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, QColor(171, 171, 171));
    palette.setColor(QPalette::WindowText, Qt::white);
    banner->setPalette(palette);
    banner->setContentsMargins(12, 8, 12, 8);
    return banner;
}
