#pragma once
// One vehicle as the vehicle editor loads and saves it: the cars row, its sensors and its
// alarm selection, the text forms of their values, the IMEI check, and the removal of a
// vehicle with the rows of every per-vehicle table.
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>

class TOMXUser;
class TZConnection;

// ---------------------------------------------------------------- alarm selection

// 40 events in five bytes: event 8(n-1)+b is bit b (0..7) of byte n (1..5).
using TCarAlarm = std::array<quint8, 5>;

// The names of the 40 events, in event order.
QStringList AlarmEventNames();
inline int AlarmEventNumber(int byte, int bit) { return 8 * (byte - 1) + bit; }
bool AlarmEventSet(const TCarAlarm &alarm, int event);
void SetAlarmEvent(TCarAlarm &alarm, int event, bool on);

// ---------------------------------------------------------------- value forms

// An iButton key typed in hexadecimal as the signed 64-bit number stored in cars.Button:
// "0A" is 10, "FFFFFFFFFFFFFFFF" is -1; 0 for text that is not 1 to 16 hex digits.
qint64 ButtonFromHex(const QString &text);
// Upper-case hexadecimal, at least two digits: 10 is "0A", -1 is "FFFFFFFFFFFFFFFF".
QString ButtonToHex(qint64 button);
// Padded on the right with "?" to 4 characters; longer text stays as it is.
QString PadPIN(const QString &pin);
// The consumption as written: shortest general form with the workstation's decimal
// separator (QLocale()), "7,5" or "7.5".
QString CarSpendText(double value);

// ---------------------------------------------------------------- records

struct TCarSensor {
    QString Name;
    int SensorID = 0;      // 0..255
    int Place = 1;         // 1..15
    QString Type = QStringLiteral("T");   // "T" temperature, "A" analogue input
    bool operator==(const TCarSensor &) const = default;
};

// A cars row as the editor shows it; the initial values are those of a new vehicle.
struct TCarRecord {
    int CarID = 0;
    QString CarName;
    int CarGroupID = 0;
    int CarTypeID = 0;
    int CarIconID = 0;
    int CarColor = 0xFFFFFF;        // Windows colour 0x00BBGGRR
    QString CarDescription;
    QString CarDataPhone;
    QString CarVoicePhone;
    QString CarIMEI;
    int CarDeviceVersion = 4;       // 3 Tavrin, 4 Marivel Mobile 2
    double CarSpend = 1;            // litres per 100 km
    QString CarPIN = QStringLiteral("????");
    bool CarUsePIN = false;
    bool CarAUX = false;
    bool CarActive = true;
    bool CarScheduled = false;
    qint64 Button = 0;
    QString CarLink;
    TCarAlarm CarAlarm{};           // bytes 1..5 at 0..4
    int MCC = 0;
    int MNC = 0;
};

enum class TCarRead { Found, Missing, Failed };
// The row of carID (integers default to 0, the device version to 3, the PIN padded).
// Failed: errorText gets the server's error.
TCarRead ReadCarRecord(TZConnection *connection, int carID, TCarRecord &record, QString *errorText = nullptr);
// The sensors of carID by type and place. False when the read failed (errorText set).
bool ReadCarSensors(TZConnection *connection, int carID, QList<TCarSensor> &sensors, QString *errorText = nullptr);

// Items of the editor's group and type lists.
struct TCarEditChoice {
    struct Item {
        int Value = 0;
        QString Name;
    };
    QList<Item> Rows;
    bool Ok = true;
    QString ErrorText;      // the server's error when the read failed
};
// The vehicle groups the user may see, by name (all of them for an administrator).
TCarEditChoice LoadCarGroupChoice(TZConnection *connection, const TOMXUser &user);
// Every vehicle type, by name.
TCarEditChoice LoadCarTypeChoice(TZConnection *connection);

// ---------------------------------------------------------------- saving

QString CarIMEICheckSQL(const QString &imei, bool isNew, int carID);
// True when another vehicle has this IMEI (the empty one too). A failed read raises
// EDatabaseError: it never passes as "no other vehicle".
bool CarIMEITaken(TZConnection *connection, const QString &imei, bool isNew, int carID);

// The statements of a save, values in their written forms.
QString InsertCarSQL(const TCarRecord &record, int carID);
QString UpdateCarSQL(const TCarRecord &record);
QString FirstMoveSQL(int carID);
QString InsertCarSensorSQL(int carID, const TCarSensor &sensor);

enum class TCarSave { Saved, IMEITaken };
// Saves record after the IMEI check; check and write hold one named lock, so two consoles
// saving the same IMEI at once store it once. A new vehicle gets a new ID of the site's
// range (record.CarID), its row with an all-zero configuration, its first position and the
// given sensors; an existing one is updated and, when sensors is given, its sensors
// rewritten. sensors null leaves carsensors alone. Everything in one transaction: a raised
// EDatabaseError leaves nothing written and no ID locked; so does an existing vehicle
// another console deleted meanwhile (raised, saying so). record.CarPIN comes
// back padded.
TCarSave SaveCarRecord(TZConnection *connection, TCarRecord &record, bool isNew, const QList<TCarSensor> *sensors,
                       int idBase);

// ---------------------------------------------------------------- deleting

// The 29 tables that hold rows of a vehicle, in the order they are emptied.
QStringList CarDeleteTables();

struct TCarDeleteResult {
    bool Ok = true;
    bool Cancelled = false;
    QString ErrorText;          // the server's error (Ok false)
    unsigned int ErrorCode = 0;
    QString FailedTable;
    QStringList SkippedTables;  // missing on this installation
};
// Called before table number (1..total) is emptied.
using TCarDeleteProgress = std::function<void(int number, int total, const QString &table)>;
// Removes the vehicle's rows from every table of CarDeleteTables() in one transaction on
// connection. A table that does not exist is skipped; any other error, or cancel set
// between two tables, rolls everything back.
TCarDeleteResult DeleteCarRows(TZConnection *connection, int carID, const TCarDeleteProgress &progress = {},
                               const std::atomic_bool *cancel = nullptr);
// What the user is told about a delete that did not finish: nothing of it is stored.
QString CarDeleteResultText(const TCarDeleteResult &result);
