#pragma once
// Small images of the vehicle columns: the "Scheduled" flag, the kinds of the last event
// and the states of a live connection thread.
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

// "Included in schedule" (true) or "Not included in schedule" (false).
QIcon ScheduledImage(bool scheduled);
// Event kind letter: "F" file transfer, "O" on-line, "S" scheduled, "N" system, "G" GPRS.
QIcon EventTypeImage(const QString &type);
// CarStatus of a connection thread: 1 on-line, 2 scheduled, 3 file transfer, 20 GPRS take
// the event images; 4 has an image of its own; anything else none.
QIcon CarStatusImage(int status);

// The list picture of a vehicle type: the type's drawing over white inside a one-pixel
// black frame, 160 x 100.
QImage CarTypePicture(int carImageID);
