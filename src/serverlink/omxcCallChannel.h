#pragma once
// The console's row in systemcall, through which it asks the communication server for
// operations and reads the answers.
#include "base/omxcDateTime.h"
#include <QList>
#include <QString>

class TZConnection;

enum TCallOperation {
    coOnlineCall = 1,
    coDisconnect = 16,
    coGetVersion = 32,
    coGetLineStatus = 33,
    coGetReadStatus = 34,
    coSetSchedule = 64,
    coGetScheduleLeft = 65,
    coStartSchedule = 66,
    coStartScheduleOneVehicle = 67,
};

enum : int { crIdle = 0, crPending = 65535 };

struct TCallResponse {
    int Code = crPending;     // ResponseID; 65535 when unreadable
    QString Text;             // ResponseParams
    quint8 Line = 0;          // ResponseLine
    TDateTime Time;           // ResponseTime
    QString Status;           // ResponseText of the code
    bool ReadFailed = false;  // the row could not be read (ErrorText says why)
    QString ErrorText;
};

// These raise EDatabaseError on a server error.
void RegisterCallChannel(int connectionID, TZConnection *connection);
void UnregisterCallChannel(int connectionID, TZConnection *connection);
void RequestOperation(int connectionID, int operation, const QString &parameters, TZConnection *connection,
                      int userID);

// Reads the row; a failed read or a missing row gives code 65535.
TCallResponse ReadResponse(int connectionID, TZConnection *connection);
// ReadResponse, then resets an answered row to idle (raises on a failed reset).
// An idle row gives an empty status text.
TCallResponse PollResponse(int connectionID, TZConnection *connection);
// Resets the row to idle only while it still holds the answer code that was read, so an
// answer the server wrote meanwhile stays for the next poll. Raises on a server error.
void ResetResponse(int connectionID, int code, TZConnection *connection);

struct TCallVehicleChoice {
    struct Item {
        int CarID = 0;
        QString CarName;
    };
    QList<Item> Rows;
    bool Ok = true;
    QString ErrorText;         // the server's error when the read failed
};
// Every vehicle, by name: those the plan can be started for one at a time.
TCallVehicleChoice LoadCallVehicles(TZConnection *connection);

// Status text of a response code; line and text fill the codes that carry them.
QString ResponseText(int code, int line = 0, const QString &text = QString());
// Description of an operation code; empty for an unknown code.
QString OperationDescription(int operation);
