#pragma once
// One row of drivers as the driver editor loads and saves it, the editor's work-place
// choice, the driver's photograph, deleting a driver and changing a driver's key.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class TZConnection;

struct TDriverRecord {
    int DriverID = 0;
    QString DriverName;
    QString DriverDesc;
    int DriverGroupID = 0;
    qint64 Button = 0;
    QString AUXCode;
    QString DriverPIN;
    bool DriverActive = true;
    int WorkPlaceID = 0;
    QByteArray DriverImage;    // photo bytes as stored; empty for none

    bool operator==(const TDriverRecord &) const = default;
};

enum class TDriverRead { Found, Missing, Failed };
// The row of driverID. Failed: errorText (optional) gets the server's error.
TDriverRead ReadDriverRecord(TZConnection *connection, int driverID, TDriverRecord &record,
                             QString *errorText = nullptr);

struct TWorkPlaceItem {
    int WorkPlaceID = 0;
    QString WorkPlaceName;
};

struct TWorkPlaceChoice {
    QList<TWorkPlaceItem> Rows;
    bool Ok = true;
    QString ErrorText;         // the server's error when the read failed
};

// Every work place, ordered by name.
TWorkPlaceChoice LoadWorkPlaces(TZConnection *connection);

// True when a driver other than driverID holds the key (0 is nobody's key). Raises
// EDatabaseError when the drivers cannot be read.
bool DriverKeyTaken(TZConnection *connection, qint64 key, int driverID);

enum class TDriverSave { Saved, EmptyKey, DuplicateKey };
// Checks and writes record. A new driver gets an ID of the site's range (record.DriverID
// is set on Saved); when it has no key but an AUX code, its key becomes that ID. Key 0
// otherwise gives EmptyKey, a key another driver holds DuplicateKey; nothing is written
// then. Check and write hold one named lock, so two consoles saving the same key at once
// store it once. Raises EDatabaseError (the check included, and an existing driver
// deleted meanwhile); nothing is written and no ID stays locked.
TDriverSave SaveDriverRecord(TZConnection *connection, TDriverRecord &record, bool newDriver, int idBase);

// Removes the driver's row; its registrations stay. Raises EDatabaseError.
void DeleteDriverRecord(TZConnection *connection, int driverID);

// The key of driverID; 0 for a driver without one or a missing row. Failed: errorText
// (optional) gets the server's error.
TDriverRead ReadDriverKey(TZConnection *connection, int driverID, qint64 &key, QString *errorText = nullptr);

enum class TDriverKeyChange { Changed, Ignored, DuplicateKey };
// Gives driverID the key newKey and moves the registrations of oldKey to it, in one
// transaction. Key 0 is ignored; a key another driver holds is refused. Registrations are
// left alone when oldKey is 0 (rows without a key are nobody's) or equals newKey. The
// check holds the lock of SaveDriverRecord's. Raises EDatabaseError, also for a driver
// deleted meanwhile; nothing is changed then.
TDriverKeyChange ChangeDriverKey(TZConnection *connection, int driverID, qint64 oldKey, qint64 newKey);

constexpr int DriverPhotoWidth = 90;
constexpr int DriverPhotoHeight = 100;
// A picture file as a driver's photo: stretched to 90 x 100, 24-bit colour, JPEG of
// quality 100. Empty when the file cannot be read as a picture.
QByteArray DriverPhotoFromFile(const QString &path);
// The picture of stored photo bytes; a null image when they are not a picture.
QImage DriverPhotoImage(const QByteArray &bytes);
