#pragma once
// The file queue rows of a period, as the file events window lists them.
#include "base/omxcDateTime.h"
#include "queues/omxcCarFileActions.h"

#include <QList>
#include <QString>
#include <functional>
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

// The listing statement of the period: the rows' columns without their bodies.
QString CarFileListSQL(TDateTime start, TDateTime end);
struct TCarFileRead {
    bool Ok = true;
    QString ErrorText;
    int Rows = 0;
};

// Rows queued or processed from the start day up to and including the end day, one at a
// time to onRow (the same row object, refilled); onCount hears the number of rows before
// the first one. A failed read calls neither. Repeated texts (vehicle and user names,
// bearers, descriptions) share one string.
TCarFileRead ReadCarFileList(TZConnection *connection, TDateTime start, TDateTime end,
                             const std::function<void(const TCarFileListRow &)> &onRow,
                             const std::function<void(int count)> &onCount = {});
// The same rows in a list.
TCarFileList LoadCarFileList(TZConnection *connection, TDateTime start, TDateTime end);
