#pragma once
// The rows of the Drivers tab and the text of a driver's key.
#include <QByteArray>
#include <QList>
#include <QString>

class TZConnection;

// "0x1A2B": the key in upper-case hexadecimal, at least two digits; a negative key shows
// its 64 bits.
QString DriverKeyText(qint64 key);
// The same digits without "0x", as the key is typed: "1A2B", "00", "FFFFFFFFFFFFFFFF".
QString DriverKeyHex(qint64 key);
// A typed key: hexadecimal digits, optionally after "0x", blanks around ignored. Sixteen
// digits fill all 64 bits, so a key from "8000000000000000" up is negative. Empty text,
// anything not hexadecimal and more than sixteen digits give 0. The inverse of
// DriverKeyText and DriverKeyHex.
qint64 ParseDriverKey(const QString &text);

struct TDriverListRow {
    int DriverID = 0;
    QString DriverName;
    QString GroupName;         // the driver group's name; empty for none
    QString AUXCode;
    qint64 Button = 0;
    QString DriverDesc;
    QByteArray Photo;          // JPEG bytes as stored; empty for none

    bool operator==(const TDriverListRow &) const = default;
};

struct TDriverList {
    QList<TDriverListRow> Rows;
    bool Ok = true;
    QString ErrorText;         // the server's error when the read failed
};

// Drivers ordered by name. A failed read gives Ok false, no rows and the server's error.
TDriverList LoadDriverList(TZConnection *connection);
