#pragma once
// The communication monitor's data: the server's live connection threads (systemgprs)
// and the database's client connections matched with the consoles' call-channel rows.
#include "base/omxcDateTime.h"
#include <QColor>
#include <QList>
#include <QString>

class TZConnection;

struct TConnectionStatusRow {
    int CarStatus = 0;         // 1 on-line, 2 scheduled, 3 file transfer, 4 further state, 20 GPRS
    int ThreadID = 0;
    int CarID = 0;
    QString Car;               // CarName, "Not logged" for CarID 0
    TDateTime Start;
    TDateTime Duration;        // server time now minus Start; invalid without a valid Start
    QString IP;                // with " [Disconnecting]" while the close is asked for
    QString Port;
    double Downloaded = 0;     // kilobytes; NaN (invalid) for a negative count
    double Uploaded = 0;       // kilobytes; NaN (invalid) for a negative count
    QString User;              // "daemon" for user 0
};

struct TUserStatusRow {
    int ID = 0;                // the server's connection number
    QString User;              // the registered console's user, else "daemon"
    QString Host;
    bool Registered = false;   // a systemcall row exists for the connection
    bool HasLastCommand = false;
    TDateTime LastCommandTime;
    int Command = 0;           // OperationID
    TDateTime Inactive;        // seconds idle as a day fraction
};

QString ConnectionStatusSQL();
QList<TConnectionStatusRow> LoadConnectionStatus(TZConnection *connection);

// Connections to database (the connection's own database when empty) only.
QList<TUserStatusRow> LoadUserStatus(TZConnection *connection, const QString &database = QString());

QString ForceToCloseQuestion(int threadID, const QString &car);
QString ForceToCloseSQL(int carID, int threadID);
QString DeleteInvalidQuestion(int threadID, const QString &car);
QString DeleteInvalidSQL(int carID, int threadID);
// Run the statements, errors ignored.
void ForceToClose(TZConnection *connection, int carID, int threadID);
void DeleteInvalidThread(TZConnection *connection, int carID, int threadID);

inline const QColor ColorOwnConnection(255, 255, 0);    // yellow
inline const QColor ColorLocalConnection(192, 192, 192); // silver
// Background of a logged-users row; invalid for the normal colour. The console's own
// connection stays yellow also when it comes over the local socket ("localhost").
QColor UserStatusRowColor(int id, const QString &host, int ownConnectionID);
