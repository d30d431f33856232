#pragma once
// Battery verdict of an event's voltages, texts and colours of event results and
// event types; shared by the vehicle list and the vehicle events log.
#include <QColor>
#include <QString>

struct TBatteryStatus {
    QString Text;
    int Code = 0;      // 0 fine or no data, 1 fault, 2 possible fault
};

// Voltages are taken as single-precision values, so a voltage equal to a limit counts
// as within it. The motor flag does not change the verdict.
TBatteryStatus GetBatteryStatus(bool motor, double Umax, double Umin, double Ugt, double Upt, double Ug5,
                                double Up5);
inline void GetBatteryStatus(bool motor, double Umax, double Umin, double Ugt, double Upt, double Ug5,
                             double Up5, QString &text, int &code)
{
    const TBatteryStatus s = GetBatteryStatus(motor, Umax, Umin, Ugt, Upt, Ug5, Up5);
    text = s.Text;
    code = s.Code;
}

// "Ok" for 0, the failure text for 224..245, empty for every other code.
QString EventResultText(int code);

enum TEventResultClass { erSuccess, erInterrupted, erError };
// 0 success; 238, 244, 245 interrupted (by the user, the server, the administrator);
// anything else an error.
TEventResultClass EventResultClass(int code);

// Backgrounds of the result and battery cells (text stays black).
inline const QColor ColorLightGreen(191, 255, 191);
inline const QColor ColorLightYellow(255, 255, 166);
inline const QColor ColorLightRed(255, 187, 187);
QColor EventResultColor(int code);
// Invalid colour for a code outside 0..2 (the cell is drawn normally).
QColor BatteryStatusColor(int code);

// "F" "File transfer", "O" "On-line", "S" "Scheduled", "N" "System", "G" "GPRS transfer";
// empty for any other letter.
QString EventTypeText(const QString &type);
