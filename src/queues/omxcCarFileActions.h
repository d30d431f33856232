#pragma once
// Producers of firmware and boot-loader files, and the actions on one queued row.
#include <QByteArray>
#include <QString>

class TZConnection;

// A carfiles row has no ID: these four values select it.
struct TCarFileKey {
    int carID = 0;
    QString fileStart;   // DateTimeToSQL text
    int warehouseID = 0;
    int transactionID = 0;
};

// "Firmware: name" / "Boot-loader: name" (name without its folder).
QString CarFileProducerDescription(int kind, const QString &path);

// Reads the whole file and queues it; FileSize is the number of bytes read. False (nothing
// written) when the file cannot be read. Throws EDatabaseError, also when the statement
// would exceed the server's max_allowed_packet.
bool QueueCarFileFromPath(TZConnection *connection, int carID, int kind, const QString &path, int userID);

// Throws EDatabaseError when a statement of this many bytes cannot reach the server.
void CheckPacketSize(TZConnection *connection, qint64 statementBytes);

// Row actions; each returns the number of rows changed: 0 when the row is no longer in
// the state the caller showed (processed meanwhile, removed, or received from the unit).
// Cancel: a pending outgoing row becomes processed with ";Canceled" appended.
int CancelCarFile(TZConnection *connection, const TCarFileKey &key);
// Re-send: a processed outgoing row becomes pending with ";Resend" appended.
int ResendCarFile(TZConnection *connection, const TCarFileKey &key);
// Delete an outgoing row still processed (or pending) as shown.
int DeleteCarFile(TZConnection *connection, const TCarFileKey &key, bool shownProcessed);
// Queues a copy of the row for another vehicle.
int CopyCarFile(TZConnection *connection, const TCarFileKey &key, int newCarID, int userID);

// Writes the row's body to path through QSaveFile. Empty on success, otherwise the reason
// (read failed, row vanished, file not written).
QString ExtractCarFile(TZConnection *connection, const TCarFileKey &key, const QString &path);
