#pragma once
// The command queue towards the vehicles (carcommands): the sleep command and the listing.
#include "base/omxcDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class TZConnection;

inline constexpr int CarCommandSetOutput = 0xD2;
inline constexpr int CarCommandSleep = 0xD8;
inline constexpr int SleepMinutesMin = 1;
inline constexpr int SleepMinutesMax = 65535;

// Two bytes, low byte first.
QByteArray WordToString(quint16 value);
// "D80A" -> "D8h 0Ah "; an odd last character is copied without the suffix.
QString FormatHexString(const QString &text);

// Queues the sleep command (body: minutes as two raw bytes, low byte first). Throws
// EDatabaseError, also for minutes outside 1..65535.
void QueueSleepCommand(TZConnection *connection, int carID, int minutes, int userID);

struct TCarCommandListRow {
    int CarID = 0;
    QString CarName;
    int CommandID = 0;
    QString CarrierType;
    TDateTime CommandStart;
    bool Processed = false;
    std::optional<TDateTime> CommandSend;
    QString Request;           // spaced hexadecimal
    QString Response;
    QString UserName;          // "daemon" for UserID 0
};

struct TCarCommandList {
    QList<TCarCommandListRow> Rows;
    bool Ok = true;
    QString ErrorText;
};

// Commands queued or processed from the start day up to and including the end day.
TCarCommandList LoadCarCommandList(TZConnection *connection, TDateTime start, TDateTime end);
