/*
 * Turns battery voltage readings into a status message with a colour code (0, 1 or 2). It also
 * maps transfer result codes to a text, a class (success, interrupted, error) and a colour, and
 * maps one-letter event types to names.
 */
#include "vehicles/omxcBattery.h"

#include <QStringList>
#include <cmath>

TBatteryStatus GetBatteryStatus(bool /*motor*/, double Umax, double Umin, double Ugt, double Upt, double Ug5,
                                double Up5)
{
    // Single-precision values compared in extended precision.
    const long double umax = float(Umax), umin = float(Umin);
    const long double ugt = float(Ugt), upt = float(Upt), ug5 = float(Ug5), up5 = float(Up5);

    // All four readings at zero returns code 0 with a no-data message, ahead of every limit check.
    if (ugt == 0 && upt == 0 && ug5 == 0 && up5 == 0)
        return {QStringLiteral("Nema podataka"), 0};
    // Checks run in a fixed order and the first failing one decides the result, so a reading below
    // umin is reported before any later check.
    if (ugt < umin)
        return {QStringLiteral("Prazan glavni akumulator"), 1};
    if (ugt > umax)
        return {QStringLiteral("Greška kod punjenja glavnog akumulatora"), 1};
    if (upt < umin)
        return {QStringLiteral("Prazna pomoćna baterija"), 1};
    if (upt > umax)
        return {QStringLiteral("Greška kod punjenja pomoćnoj baterije"), 1};
    if (up5 < umin)
        return {QStringLiteral("Greška kod pomoćne baterije"), 1};
    if (ug5 < umin)
        return {QStringLiteral("Greška kod glavnog akumulatora"), 1};
    // Only when all limits pass does a gap above 1.5 between the two readings give code 2; for
    // example, ug5 12.0 and up5 13.6 differ by 1.6.
    if (std::fabs(ug5 - up5) > 1.5L)
        return {QStringLiteral("Moguća greška kod sustava napajanja"), 2};
    return {QStringLiteral("OK"), 0};
}

QString EventResultText(int code)
{
    // Entry k is the text for code 224 + k; the 22 entries cover 224 to 245.
    static const char *const texts[] = {
        "Loš kontrolni paket",                          // 224
        "Loš kontrolni zbir u paketima",                // 225
        "Uređaj ne odgovara",                           // 226
        "Nema pozivnog tona",                           // 227
        "Zauzeto",                                      // 228
        "Greška",                                       // 229
        "Nema nosioca",                                 // 230
        "Datoteka je veća od očekivanog",               // 231
        "Zip datoteka je korumpirana",                  // 232
        "Pomiješani brojevi paketa",                    // 233
        "Connect timeout",                              // 234
        "Uređaj ne odgovara",                           // 235
        "Odšo nosioc",                                  // 236
        "Nema slobodne linije",                         // 237
        "Korisnik prekinuo",                            // 238
        "Nema slobodnog mjesta za slanje datoteke",     // 239
        "Greška pri slanju datoteke",                   // 240
        "Greška pri slanju cijele datoteke",            // 241
        "Krivi PIN kod",                                // 242
        "Greška kod preuzimanja datoteke",              // 243
        "On-line prekinut serverom",                    // 244
        "Administrator prekinuo",                       // 245
    };
    // The list is built once on the first call.
    static const QStringList list = [] {
        QStringList l;
        for (const char *t : texts)
            l.append(QString::fromUtf8(t));
        return l;
    }();
    if (code == 0)
        return QStringLiteral("Ok");
    // For example, code 238 gives entry 14. Any other code apart from 0 gives an empty string.
    if (code >= 224 && code <= 245)
        return list.at(code - 224);
    return QString();
}

// Only 0 is success and only 238, 244 and 245 are interruptions; every other code is an error,
// including codes with no text.
TEventResultClass EventResultClass(int code)
{
    if (code == 0)
        return erSuccess;
    if (code == 238 || code == 244 || code == 245)
        return erInterrupted;
    return erError;
}

QColor EventResultColor(int code)
{
    switch (EventResultClass(code)) {
    case erSuccess: return ColorLightGreen;
    case erInterrupted: return ColorLightYellow;
    default: return ColorLightRed;
    }
}

// Codes other than 0, 1 and 2 give a default-constructed, invalid QColor.
QColor BatteryStatusColor(int code)
{
    switch (code) {
    case 0: return ColorLightGreen;
    case 1: return ColorLightRed;
    case 2: return ColorLightYellow;
    default: return QColor();
    }
}

// Matching is exact and case-sensitive; any other string gives an empty result.
QString EventTypeText(const QString &type)
{
    if (type == QLatin1String("F"))
        return QStringLiteral("File transfer");
    if (type == QLatin1String("O"))
        return QStringLiteral("On-line");
    if (type == QLatin1String("S"))
        return QStringLiteral("Scheduled");
    if (type == QLatin1String("N"))
        return QStringLiteral("System");
    if (type == QLatin1String("G"))
        return QStringLiteral("GPRS transfer");
    return QString();
}
