#pragma once
// Device type library: the catalogue of vehicle image types (name, digital-sensor
// descriptions) and the painter of a type's 160 x 100 picture.
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <QtGlobal>

class QPainter;

constexpr int VeskImageWidth = 160;
constexpr int VeskImageHeight = 100;

// Highest type index; types are 0..MaxVeskType().
int MaxVeskType();

// The type's name; empty for an index outside the catalogue.
QString VeskTypeName(int type);

// Facts about a type. Returns false (and zeroes every output) for an index outside
// the catalogue. category: 0 passenger vehicle, 1 goods vehicle, 2 bus; bodyColor is the
// body's colour as a Windows colour value (0x00BBGGRR).
bool VeskTypeDescribe(int type, qint32 &sensorCount, qint32 &imageWidth, qint32 &imageHeight,
                      quint8 &axleCount, quint8 &category, qint32 &bodyColor, QString &description);

// Number of digital-sensor descriptions of the type (0 outside the catalogue).
int VeskTypeSensorCount(int type);

// Description index from 0; empty for an index the type does not have (also -1).
QString GetVeskTypeDigSensorDescription(int type, int index);

// Starts a painting pass: forgets the pictures VeskTypeImage kept from the last pass.
void BeginVeskPaintImage();

// Paints the picture of the type into the rectangle 0, 0, 160, 100 of the painter's
// coordinates over whatever is there (the background is left alone). sensors: bit i lit
// means sensor description i is active. outputs, values and reserved are accepted for
// callers that pass them and do not change the picture. An index outside the catalogue
// paints a placeholder.
void VeskPaintImage(QPainter &painter, int type, quint16 sensors, quint16 outputs = 0,
                    bool motor = false, QByteArrayView values = {}, qint32 reserved = 0,
                    bool alarm = false);

// The picture on a transparent 160 x 100 image; kept until the next BeginVeskPaintImage,
// so one painting pass paints each distinct picture once. Only the low 16 sensor bits count.
QImage VeskTypeImage(int type, quint32 sensors = 0, bool motor = false, bool alarm = false);
