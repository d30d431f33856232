#pragma once
// Images of the queue windows' image-and-text columns (16 px, drawn here) and the
// lookups that pair each value with its text and image.
#include "platform/gridmodel.h"

#include <QIcon>
#include <QString>

// 0 send (towards the vehicle), 1 received.
QIcon CarFileDirectionImage(int direction);
// File type index 0..5 (CarFileTypeIndex); null for any other.
QIcon CarFileTypeImage(int typeIndex);
// Bearer "N" none, "C" CSD, "G" GPRS; null for any other.
QIcon CarrierTypeImage(const QString &carrierType);
// Command identifier 210 "Set output", 216 "Sleep command"; null for any other.
QIcon CarCommandImage(int commandID);

// Value, text and image of the columns "Direction", "File type", "By" and "Command type".
TGridColumn &SetCarFileDirectionLookup(TGridColumn &column);
TGridColumn &SetCarFileTypeLookup(TGridColumn &column);
TGridColumn &SetCarrierTypeLookup(TGridColumn &column);
TGridColumn &SetCarCommandLookup(TGridColumn &column);
