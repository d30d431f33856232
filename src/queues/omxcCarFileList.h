#pragma once
// The file queue rows of a period, as the file events window lists them.
#include "base/omxcDateTime.h"
#include "queues/omxcCarFileActions.h"

#include <QList>
#include <QString>
#include <optional>

struct TCarFileListRow {
    TCarFileKey Key;           // FileStart as the server's text
    QString CarName;
    int Direction = 0;         // 0 send, 1 received
    int FileType = 0;          // 0 user file, 1 route, 2 firmware, 3 config, 4 boot-loader, 5 zone
    QString CarrierType;
    TDateTime FileStart;
    bool Processed = false;
    std::optional<TDateTime> FileSend;
    qint64 FileSize = 0;
    QString Description;
    QString UserName;          // "daemon" for UserID 0
};

struct TCarFileList {
    QList<TCarFileListRow> Rows;
    bool Ok = true;
    QString ErrorText;
};

// Type index of a WareHouseID.
int CarFileTypeIndex(int warehouseID);
// "User file", "Garmin route", "Firmware", "Configuration", "Boot loader", "User zone".
QString CarFileTypeText(int typeIndex);

// Rows queued or processed from the start day up to and including the end day.
TCarFileList LoadCarFileList(TZConnection *connection, TDateTime start, TDateTime end);
