#pragma once
// Alarm generator rules: the alarmgen rows with their vehicles (alarmgencar) and zones
// (alarmgenzone), read and written for the rule window.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class TZConnection;

// Rule types by their letter.
namespace AlarmType {
inline const QString NoIdent = QStringLiteral("I");
inline const QString LongStop = QStringLiteral("S");
inline const QString NightParking = QStringLiteral("N");
inline const QString LeaveZones = QStringLiteral("O");
inline const QString EnterZones = QStringLiteral("Z");
}
// The five letters in the order of the type choice.
QStringList AlarmTypeLetters();
// "No identification", "Long stop", ...; empty for an unknown letter.
QString AlarmTypeDescription(const QString &type);
// Rules of these types have zone rows.
bool AlarmTypeHasZones(const QString &type);

// The long-stop period values.
namespace AlarmStopPeriod {
inline const QString InPeriod = QStringLiteral("T");
inline const QString Identified = QStringLiteral("I");
}

// A new rule as stored.
inline const QString AlarmDefaultFrom = QStringLiteral("2000-01-01 06:00:00");
inline const QString AlarmDefaultTill = QStringLiteral("2000-01-01 19:00:00");

struct TAlarmListRow {
    int ID = 0;
    bool Active = false;
    QString Type;
};

struct TAlarmList {
    QList<TAlarmListRow> Rows;
    bool Ok = true;
    QString ErrorText;
};
// Every rule, by ID.
TAlarmList LoadAlarmRules(TZConnection *connection);

struct TAlarmZoneChoice {
    struct Item {
        int ZoneID = 0;
        QString ZoneName;
    };
    QList<Item> Rows;
    bool Ok = true;
    QString ErrorText;
};
// Every zone, by name: the choices of the long-stop and night-parking zone.
TAlarmZoneChoice LoadAlarmZoneChoice(TZConnection *connection);

// A rule's settings as the window shows them; times of day and the stop in whole seconds.
struct TAlarmSettings {
    bool Active = false;
    QString Type = AlarmType::NoIdent;
    int NoIdentFrom = 0, NoIdentTill = 0;
    int LongStopFrom = 0, LongStopTill = 0;
    int NightParkFrom = 0, NightParkTill = 0;
    int Stop = 0;
    QString StopPeriod;        // "T", "I" or empty
    int ZoneID = 0;            // long stop: "Not in zone"
    int NightParkZoneID = 0;   // night parking: the parking zone
};

struct TAlarmRuleRead {
    TAlarmSettings Settings;
    bool Ok = true;            // false: not read (or gone); ErrorText says why
    QString ErrorText;
};
// All three time pairs from the time of day of AlarmFrom and AlarmTill, both zones from
// AlarmStopOutZoneID, the stop as a time of day (at most 23:59:59).
TAlarmRuleRead LoadAlarmRule(TZConnection *connection, int id);

// The alarmgen values a save writes.
struct TAlarmRow {
    QString Active;            // "Y" or "N"
    QString Type;
    QString From;
    QString Till;
    int Stop = 1;
    QString StopPeriod;
    int ZoneID = 0;
    friend bool operator==(const TAlarmRow &, const TAlarmRow &) = default;
};
// The settings of the rule's type: windows on day 1 of the date-time scale, the stop at
// least 1 second; types without a window keep the default window, stop 1 and zone 0.
TAlarmRow AlarmRowValues(const TAlarmSettings &settings);
// A time of day on day 1 as written ("1899-12-31 06:00:00"; midnight "1899-12-31").
QString AlarmWindowTime(int seconds);

struct TIDSet {
    QSet<int> IDs;
    bool Ok = true;
    QString ErrorText;
};
TIDSet LoadAlarmCars(TZConnection *connection, int id);
TIDSet LoadAlarmZones(TZConnection *connection, int id);

// The members of one kind as a save sees them.
struct TAlarmMembers {
    QSet<int> Loaded;          // the rule's rows when it was focused
    QSet<int> Shown;           // the IDs the tree shows
    QList<int> Checked;        // checked now, in the tree's order
};

// What a save writes; empty when nothing changed.
struct TAlarmChanges {
    int ID = 0;
    bool RowChanged = false;
    TAlarmRow Row;
    QList<int> CarsRemoved, CarsAdded;
    bool ZonesCleared = false;         // every zone row goes (a type without zones)
    QList<int> ZonesRemoved, ZonesAdded;
    bool isEmpty() const
    {
        return !RowChanged && CarsRemoved.isEmpty() && CarsAdded.isEmpty() && !ZonesCleared &&
               ZonesRemoved.isEmpty() && ZonesAdded.isEmpty();
    }
};

// Members removed are loaded ones the tree shows unchecked; rows of IDs the tree does not
// show stay. cars or zones null: that kind is not written (its rows were not read).
TAlarmChanges AlarmChanges(int id, const TAlarmRow &loaded, const TAlarmRow &now, const TAlarmMembers *cars,
                           const TAlarmMembers *zones);

// Writes the changes in one transaction; raises EDatabaseError (nothing written then).
void SaveAlarmRule(TZConnection *connection, const TAlarmChanges &changes);
// A new rule with the defaults; returns its ID. Raises EDatabaseError.
int AddAlarmRule(TZConnection *connection, int idBase);
// The rule with its vehicle and zone rows, in one transaction. Raises EDatabaseError.
void DeleteAlarmRule(TZConnection *connection, int id);

// The time validators. Day windows run from <= till; the night-parking window runs over
// midnight, from >= till. The changed end is pulled to the other one when it crosses it.
int FitWindowFrom(int from, int till, bool overMidnight);
int FitWindowTill(int from, int till, bool overMidnight);
