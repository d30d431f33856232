#pragma once
// The 54 vehicle icons of the map ("IDC_Car001" to "IDC_Car054"): nine kinds of vehicle,
// each in six colours, seen from the side and heading right; and the pictures of the two
// sensor types.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

constexpr int CarIconCount = 54;
constexpr int CarIconSize = 32;

// "IDC_Car" and the number in three digits.
QString CarIconResourceName(int number);
// Icon number 1..54 on a transparent 32 x 32 image; a null image for any other number.
QImage CarMapIcon(int number);
// The editor's picture of icon value 0..53: icon value + 1 drawn into a white 32 x 32 picture.
QPixmap CarIconPicture(int value);
// "Car, red": what the picture shows, for tool tips and screen readers.
QString CarIconDescription(int value);

// "T" a thermometer, "A" an analogue gauge; anything else no picture.
QIcon SensorTypeIcon(const QString &type);
