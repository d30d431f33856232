#pragma once
// The rows of the "Vehicle events" window: the events recorded in carevents for a period
// with their vehicle, user and type limits, and what each row shows (connect start,
// duration, kilobytes, result, user, battery verdict, the unit's status snapshot).
#include "base/omxcDateTime.h"
#include "vehicles/omxcBattery.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class TZConnection;

// The unit's status snapshot (carevents.Status), read as if padded with zero bytes.
inline constexpr int CarStatusSize = 49;
struct TCarStatusSnapshot {
    quint32 Buffer = 0;           // bytes 8..11, most significant first
    int GPSState = 0;             // byte 12
    bool BBRAMMissing = false;    // byte 13, bit 0
    bool AntennaShort = false;    // byte 13, bit 4
    int Satellites = 0;           // byte 14, high nibble
    int Registration = 0;         // byte 31
    int SignalDbm = -113;         // byte 32 * 2 - 113
    QString Network;              // bytes 33..48 up to the first zero (Windows-1250)
    bool operator==(const TCarStatusSnapshot &) const = default;
};
TCarStatusSnapshot DecodeCarStatus(const QByteArray &status);

// Texts of the status columns; empty for a GPS state or registration without a name.
QString GPSStatusText(int state);
QString BBRAMText(bool missing);              // "Ok" / "Not available"
QString AntennaText(bool shortCircuit);       // "Ok" / "Short"
QString RegistrationText(int registration);

struct TCarEventRow {
    int CarID = 0;
    QString CarName;              // empty when the vehicle is gone
    QString EventType;            // one letter
    TDateTime Start;
    TDateTime ConnectStart;       // EventStartLine, or Start when that is empty
    // None when the end was not written (NULL, empty or a zero date).
    std::optional<TDateTime> End;
    qint64 Downloaded = 0;        // bytes
    qint64 Uploaded = 0;
    int Result = 0;               // low byte of EventResult
    QString Description;
    int UserID = -1;
    QString UserName;
    int LineID = 0;
    double Ugt = 0, Upt = 0, Ug5 = 0, Up5 = 0;
    double Umin = 0, Umax = 0;    // of the vehicle's type; 0 without one
    bool Motor = false;
    QByteArray Status;

    // End minus connect start in days; none without an end, NaN (invalid) when either is
    // no valid date or the end lies before the start.
    std::optional<double> durationDays() const
    {
        return End ? std::optional<double>(TDateTime::span(ConnectStart, *End).days()) : std::nullopt;
    }
    // NaN (invalid) for a negative count.
    double downloadedKB() const { return ValidSize(double(Downloaded) / 1024.0); }
    double uploadedKB() const { return ValidSize(double(Uploaded) / 1024.0); }
    QString resultText() const { return EventResultText(Result); }
    // The user's name; "daemon" for the communication server (UserID 0).
    QString userText() const;
    TBatteryStatus battery() const { return GetBatteryStatus(Motor, Umax, Umin, Ugt, Upt, Ug5, Up5); }
    TCarStatusSnapshot status() const { return DecodeCarStatus(Status); }
};

struct TCarEventRead {
    bool Ok = true;
    QString ErrorText;            // the server's error when the read failed
    int RowCount = 0;             // rows handed over
};

// The statement of the window: the events starting from the start day up to and
// including the end day, by vehicle ID and newest first.
QString CarEventsSQL(TDateTime start, TDateTime end);

// What a reader needs of each row: everything (the window), or what the e-mail report
// shows (line, voltages, limits, motor and snapshot stay at their defaults).
enum class TCarEventParts { All, Report };

// Runs CarEventsSQL and hands the rows in load order to onRow as they arrive (the same
// row object, refilled for each row; no result is held). onRow must not use the
// connection. A failed read gives Ok false and the server's error; when it broke off
// midway, the rows handed over are not the whole period.
TCarEventRead ReadCarEvents(TZConnection *connection, TDateTime start, TDateTime end,
                            const std::function<void(const TCarEventRow &)> &onRow,
                            TCarEventParts parts = TCarEventParts::All);
