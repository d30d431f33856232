#pragma once
// Small pictures of the shell drawn in code: refresh indicators, privilege images and
// the images of the log-in buttons.
#include <QColor>
#include <QIcon>
#include <QPixmap>

// The idle image common to all refresh indicators.
QPixmap IndicatorIdleImage();
// The busy image of an indicator, in its own colour.
QPixmap IndicatorBusyImage(const QColor &colour);
inline const QColor VehicleIndicatorColour(0x2e, 0xb8, 0x4b);
inline const QColor StatusIndicatorColour(0xf3, 0x9c, 0x12);
inline const QColor UserIndicatorColour(0x34, 0x8f, 0xe2);

// "Ordinary" (0) and "Administrator" (1).
QIcon PrivilegeImage(int index);
// The log-in (arrow) and cancel (cross) buttons of the log-in window.
QIcon LoginButtonImage();
QIcon CancelButtonImage();
