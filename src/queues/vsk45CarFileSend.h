#pragma once
// "Send firmware" / "Send boot-loader": asks, lets the operator pick a .bin file and queues it.
class QWidget;
class TConsoleContext;

// kind is CarFileFirmware or CarFileBootLoader. True when a row was queued.
bool SendCarFileToVehicle(QWidget *parent, TConsoleContext &context, int carID, int kind);
