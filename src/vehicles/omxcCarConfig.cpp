/*
 * Maps the named fields of the unit's 256-byte configuration record onto byte offsets through
 * three tables (numbers, texts, flags) and reads and writes them through bounds-checked byte and
 * big-endian word accessors. Numbers go through a per-field scale, texts through Windows-1250, and
 * flags through per-byte masks, with ModeFlags always rebuilt around the device-type bits. The
 * port, event, PIN and phone-number helpers all build on byteAt and setByteAt, so an offset
 * outside the record reads 0 and writes nothing. Setters that can refuse input return false and
 * fill the optional error text through refuse().
 */
#include "vehicles/omxcCarConfig.h"
#include "settings/Win1250.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>

// The list position is the event index used by event() and setEvent(): entry 0 ("IO port 09") is
// bit 0 of event byte 1, and entry 16 ("Main power out range") is bit 0 of byte 3. There are
// exactly 40 entries, matching EventCount.
QStringList CarAlarmEventNames()
{
    return {QStringLiteral("IO port 09"), QStringLiteral("IO port 10"), QStringLiteral("IO port 11"),
            QStringLiteral("IO port 12"), QStringLiteral("IO port 13"), QStringLiteral("IO port 14"),
            QStringLiteral("IO port 15"), QStringLiteral("IO port 16"),
            QStringLiteral("IO port 01"), QStringLiteral("IO port 02"), QStringLiteral("IO port 03"),
            QStringLiteral("IO port 04"), QStringLiteral("IO port 05"), QStringLiteral("IO port 06"),
            QStringLiteral("IO port 07"), QStringLiteral("IO port 08"),
            QStringLiteral("Main power out range"), QStringLiteral("Aux power out range"),
            QStringLiteral("Analog #2 out range"), QStringLiteral("Analog #3 out range"),
            QStringLiteral("Analog #4 out range"), QStringLiteral("Analog #5 out range"),
            QStringLiteral("CPU temperature high"), QStringLiteral("Power switched ON"),
            QStringLiteral("Motor switched ON"), QStringLiteral("Motor switched OFF"),
            QStringLiteral("Aux power in use"), QStringLiteral("Memory 90% full"), QStringLiteral("Memory 100% full"),
            QStringLiteral("New file"), QStringLiteral("Zone in"), QStringLiteral("Zone out"),
            QStringLiteral("Over speed"), QStringLiteral("Over RPM"), QStringLiteral("No identification"),
            QStringLiteral("Long stop"), QStringLiteral("Wrong night parking"), QStringLiteral("Reserved"),
            QStringLiteral("Reserved"), QStringLiteral("Reserved")};
}

namespace {

using R = CarConfigRecord;

// Indexed directly by the Value enum, so the rows must stay in the enum's order. Example with
// scale: MPShutdown 12.5 is stored as 12500, written as bytes 0x30 0xD4, and the largest it
// accepts shows as 65.535. With ADConf the scale is 1/0.15, so 0.3 is stored as 2.
const R::ValueInfo kValues[R::ValueCount] = {
    {R::ofTravelSaveMode, 1, 1, 3, "Position mode"},
    {R::ofCntSleep, 1, 1, 255, "Full power mode"},
    {R::ofVibOn, 1, 1, 255, "Amount of changes to indicate the vibration"},
    {R::ofVibOff, 1, 1, 255, "Amount of changes to indicate the idling"},
    {R::ofPFcnt, 1, 1, 255, "Position fixes before saving after wake up"},
    {R::ofRoamMult, 1, 1, 20, "Roaming x"},
    {R::ofRPMTime, 1, 1, 255, "RPM time"},
    {R::ofSpeedTime, 1, 1, 255, "Speed time"},
    {R::ofComp0, 1, 1, 255, "Comparator 0 multiplier (0 - OFF)"},
    {R::ofComp1, 1, 1, 255, "Comparator 1 multiplier (0 - OFF)"},
    {R::ofADConf, 1, 1 / 0.15, 255, "Save value if it was changed for more then"},
    {R::ofQuality, 1, 1, 5, "Quality"},
    {R::ofAPNIP, 1, 1, 255, "IP"},
    {R::ofAPNIP + 1, 1, 1, 255, "IP"},
    {R::ofAPNIP + 2, 1, 1, 255, "IP"},
    {R::ofAPNIP + 3, 1, 1, 255, "IP"},
    {R::ofMinDis, 2, 1, 65535, "Minimal distance"},
    {R::ofMinTime, 2, 1, 65535, "Minimal time difference"},
    {R::ofMaxTime, 2, 1, 65535, "Maximal time difference"},
    {R::ofADtime, 2, 1, 65535, "AD time difference"},
    {R::ofMMtime, 2, 1, 65535, "Quillet time difference"},
    {R::ofMPShutdown, 2, 1000, 65535, "Main power level to shutdown"},
    {R::ofSavePosEvery, 2, 1, 65535, "Low power quality mode save position every"},
    {R::ofGPRSRoamRetry, 2, 1, 65535, "Roaming retry"},
    {R::ofRPMLimit, 2, 2, 65535, "RPM limit"},
    {R::ofSpeedLimit, 2, 10, 65535, "Speed limit"},
    {R::ofGPRSRetry, 2, 1, 65535, "Retry"},
    {R::ofFCFIIR, 2, 10000, 65535, "Filter IIR Fc"},
    {R::ofQFIIR, 2, 10000, 65535, "Filter IIR Q"},
    {R::ofAD5Min, 2, 1000, 65535, "Analog line #5 minimum"},
    {R::ofAD5Max, 2, 1000, 65535, "Analog line #5 maximum"},
    {R::ofTempMax, 2, 100, 65535, "CPU temperature maximum"},
    {R::ofMPMin, 2, 1000, 65535, "Main power minimum"},
    {R::ofMPMax, 2, 1000, 65535, "Main power maximum"},
    {R::ofAPMin, 2, 1000, 65535, "Auxiliary power minimum"},
    {R::ofAPMax, 2, 1000, 65535, "Auxiliary power maximum"},
    {R::ofMSL, 2, 1 / 512.0, 65535, "Min. buffer content to send"},
    {R::ofPort, 2, 1, 65535, "Port"},
};

// Indexed by the Text enum. Each area ends where the next field starts (APN 192..211, then APNIP
// at 212; APNPassword 248..255 ends the record), so the texts hold at most 19, 21, 7 and 7
// characters.
const R::TextInfo kTexts[R::TextCount] = {
    {R::ofAPN, 20, "APN"},
    {R::ofAddress, 22, "Address"},
    {R::ofAPNLogin, 8, "APN login"},
    {R::ofAPNPassword, 8, "APN password"},
};

// A flag's byte keeps the bits in keep and the other named bits; the rest become 0.
struct FlagInfo {
    // Byte offset of the flag's byte in the record.
    int offset;
    // Bit number (0..7) inside that byte.
    int bit;
    // Mask of all named bits in the byte, this one included.
    int named;
    // Extra bits kept untouched when any flag of the byte is set.
    int keep;
};
// Indexed by the Flag enum (33 rows), so the rows must stay in enum order. Example: VoiceFlags
// keeps 0x1F | 0xE0, i.e. all eight bits, while setting any AnalogFlags bit clears bit 7 of that
// byte.
const FlagInfo kFlags[R::FlagCount] = {
    {R::ofFMSFlags, 0, 0xFF, 0}, {R::ofFMSFlags, 1, 0xFF, 0}, {R::ofFMSFlags, 2, 0xFF, 0},
    {R::ofFMSFlags, 3, 0xFF, 0}, {R::ofFMSFlags, 4, 0xFF, 0}, {R::ofFMSFlags, 5, 0xFF, 0},
    {R::ofFMSFlags, 6, 0xFF, 0}, {R::ofFMSFlags, 7, 0xFF, 0},
    {R::ofPINControl, 0, 0x01, 0},
    {R::ofAdditionalFlags, 0, 0x03, 0}, {R::ofAdditionalFlags, 1, 0x03, 0},
    {R::ofSerialMode, 0, 0x01, 0},
    {R::ofOneWireFlags, 0, 0x07, 0}, {R::ofOneWireFlags, 1, 0x07, 0}, {R::ofOneWireFlags, 2, 0x07, 0},
    {R::ofAnalogFlags, 0, 0x7F, 0}, {R::ofAnalogFlags, 1, 0x7F, 0}, {R::ofAnalogFlags, 2, 0x7F, 0},
    {R::ofAnalogFlags, 3, 0x7F, 0}, {R::ofAnalogFlags, 4, 0x7F, 0}, {R::ofAnalogFlags, 5, 0x7F, 0},
    {R::ofAnalogFlags, 6, 0x7F, 0},
    {R::ofGPRSFlags, 0, 0x03, 0}, {R::ofGPRSFlags, 1, 0x03, 0},
    {R::ofVoiceFlags, 0, 0x1F, 0xE0}, {R::ofVoiceFlags, 1, 0x1F, 0xE0}, {R::ofVoiceFlags, 2, 0x1F, 0xE0},
    {R::ofVoiceFlags, 3, 0x1F, 0xE0}, {R::ofVoiceFlags, 4, 0x1F, 0xE0},
    // ModeFlags: bits 2 and 3 are the device type, rebuilt by modeByte().
    {R::ofModeFlags, 0, 0xC3, 0}, {R::ofModeFlags, 1, 0xC3, 0}, {R::ofModeFlags, 6, 0xC3, 0},
    {R::ofModeFlags, 7, 0xC3, 0},
};

// Bytes cleared by setNumber: 13 characters plus the ";" terminator fit in this area.
constexpr int kPhoneArea = 15;
constexpr int kPhoneDigits = 13;
constexpr int kPinSize = 4;
// Bits 2 and 3 of ModeFlags; setDeviceType clears them before writing the new type.
constexpr int kDeviceTypeBits = 0x0C;

// Keeps bits 0, 1, 6 and 7 of named and adds the type bit (0x04 Lite, 0x08 Travel, none for Mobile
// 2). Example: 0xFF with Travel gives 0xC3 | 0x08 = 0xCB.
int modeByte(int named, int type)
{
    return (named & 0xC3) | (type == R::MarivelMobileLite ? 0x04 : type == R::MarivelMobileTravel ? 0x08 : 0);
}

// Ten significant digits print 65.535 as such rather than with the tail of the division.
QString numText(double v)
{
    return QString::number(v, 'g', 10);
}

// Returns false so callers can write "return refuse(...)"; the error pointer may be null.
bool refuse(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool validPort(int port)
{
    return port >= 1 && port <= R::PortCount;
}

} // namespace

// An out-of-range Value falls back to entry 0 instead of reading past the table.
const CarConfigRecord::ValueInfo &CarConfigRecord::info(Value value)
{
    return kValues[value >= 0 && value < ValueCount ? value : 0];
}

const CarConfigRecord::TextInfo &CarConfigRecord::info(Text text)
{
    return kTexts[text >= 0 && text < TextCount ? text : 0];
}

CarConfigRecord::CarConfigRecord() : m_bytes(Size, '\0') {}

// Overlaying onto the all-zero record zero-pads short input; overlay() cuts anything past 256
// bytes.
CarConfigRecord CarConfigRecord::fromBytes(const QByteArray &bytes)
{
    CarConfigRecord r;
    r.overlay(bytes);
    return r;
}

// Only the first min(size, 256) bytes change; the rest keep their current values.
void CarConfigRecord::overlay(const QByteArray &start)
{
    const qsizetype n = qMin<qsizetype>(start.size(), Size);
    for (qsizetype i = 0; i < n; ++i)
        m_bytes[i] = start[i];
}

int CarConfigRecord::byteAt(int offset) const
{
    return offset >= 0 && offset < Size ? uchar(m_bytes[offset]) : 0;
}

// Only the low eight bits are stored: 0x1234 becomes 0x34.
void CarConfigRecord::setByteAt(int offset, int value)
{
    if (offset >= 0 && offset < Size)
        m_bytes[offset] = char(uchar(value));
}

// High byte first: bytes 0x30, 0xD4 read as 12500. At offset 255 the missing second byte reads as
// 0.
int CarConfigRecord::wordAt(int offset) const
{
    return (byteAt(offset) << 8) | byteAt(offset + 1);
}

void CarConfigRecord::setWordAt(int offset, int value)
{
    setByteAt(offset, (value >> 8) & 0xFF);
    setByteAt(offset + 1, value & 0xFF);
}

int CarConfigRecord::storedValue(Value value) const
{
    const ValueInfo &v = info(value);
    return v.size == 1 ? byteAt(v.offset) : wordAt(v.offset);
}

// Divides by the scale, e.g. a stored 12500 with scale 1000 gives 12.5.
double CarConfigRecord::value(Value value) const
{
    return storedValue(value) / info(value).scale;
}

bool CarConfigRecord::setValue(Value value, double v, QString *error)
{
    if (value < 0 || value >= ValueCount)
        return refuse(error, QStringLiteral("Nepoznato polje konfiguracije."));
    const ValueInfo &f = info(value);
    // The product of a decimal entry and the scale lands a hair below the whole number
    // it stands for (0.29 x 100 = 28.999999999999996); that hair is not truncated away.
    const double scaled = v * f.scale + 1e-6;
    // NaN, infinity, negatives and anything whose whole part exceeds max are refused before any
    // byte changes. Example: MPShutdown 65.6 scales to 65600 > 65535, and the message gives the
    // limit as 65.535.
    if (!std::isfinite(scaled) || scaled < 0 || std::floor(scaled) > f.max)
        return refuse(error, QStringLiteral("%1: %2 nije u dopuštenom rasponu od 0 do %3.")
                                 .arg(QString::fromLatin1(f.label), numText(v), numText(f.max / f.scale)));
    // Truncation after the 1e-6 nudge: 0.3 × (1/0.15) may come out just under 2, and the nudge
    // lifts it so it stores as 2, not 1.
    const int stored = int(std::floor(scaled));
    if (f.size == 1)
        setByteAt(f.offset, stored);
    else
        setWordAt(f.offset, stored);
    return true;
}

bool CarConfigRecord::flag(Flag flag) const
{
    if (flag < 0 || flag >= FlagCount)
        return false;
    const FlagInfo &f = kFlags[flag];
    return byteAt(f.offset) & (1 << f.bit);
}

void CarConfigRecord::setFlag(Flag flag, bool on)
{
    if (flag < 0 || flag >= FlagCount)
        return;
    const FlagInfo &f = kFlags[flag];
    // Bits outside named | keep are cleared here, so setting any flag also zeros the byte's
    // unnamed bits.
    int b = byteAt(f.offset) & (f.named | f.keep);
    b = on ? b | (1 << f.bit) : b & ~(1 << f.bit);
    // The type bits are not in ModeFlags' named mask, so they are put back from deviceType(),
    // which still reads the unchanged byte.
    if (f.offset == ofModeFlags)
        b = modeByte(b, deviceType());
    setByteAt(f.offset, b);
}

QString CarConfigRecord::text(Text text) const
{
    const TextInfo &t = info(text);
    // Only size - 1 bytes are read, so the last byte of the area is never part of the text; the
    // first zero ends it earlier.
    QByteArray raw = m_bytes.mid(t.offset, t.size - 1);
    const qsizetype end = raw.indexOf('\0');
    if (end >= 0)
        raw.truncate(end);
    return FromWin1250(raw);
}

void CarConfigRecord::setText(Text text, const QString &value)
{
    const TextInfo &t = info(text);
    const QByteArray raw = ToWin1250(value).left(t.size - 1);
    // Writes the whole area with zero padding, so the last byte is always 0 and a shorter text
    // leaves no tail of the old one.
    for (int i = 0; i < t.size; ++i)
        setByteAt(t.offset + i, i < raw.size() ? uchar(raw[i]) : 0);
}

QString CarConfigRecord::number(int which) const
{
    // Any value other than 2 reads number 1.
    const int offset = which == 2 ? ofNumber2 : ofNumber1;
    QByteArray raw = m_bytes.mid(offset, kPhoneDigits);
    // A zero byte ends the number too: a never written area reads as empty.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Example: "0912345;" followed by zeros reads as "0912345".
        if (raw[i] == ';' || raw[i] == '\0') {
            raw.truncate(i);
            break;
        }
    }
    return FromWin1250(raw);
}

bool CarConfigRecord::setNumber(int which, const QString &value, QString *error)
{
    if (which != 1 && which != 2)
        return refuse(error, QStringLiteral("Nepoznat broj %1.").arg(which));
    // ";" is the terminator that number() stops at, so it cannot appear inside the number.
    if (value.contains(QLatin1Char(';')))
        return refuse(error, QStringLiteral("Number %1: znak \";\" nije dopušten u broju.").arg(which));
    const int offset = which == 2 ? ofNumber2 : ofNumber1;
    const QByteArray raw = ToWin1250(value).left(kPhoneDigits);
    // Clears all 15 bytes before writing the terminator after the last character. Example:
    // "0912345" gives bytes 0..6 digits, 7 ";", 8..14 zero.
    for (int i = 0; i < kPhoneArea; ++i)
        setByteAt(offset + i, i < raw.size() ? uchar(raw[i]) : 0);
    setByteAt(offset + raw.size(), ';');
    return true;
}

QString CarConfigRecord::pin() const
{
    QByteArray raw = m_bytes.mid(ofPIN, kPinSize);
    // Zero bytes, such as those of a fresh record, show as "?", the same padding setPin writes.
    raw.replace('\0', '?');
    return FromWin1250(raw);
}

void CarConfigRecord::setPin(const QString &value)
{
    QByteArray raw = ToWin1250(value).left(kPinSize);
    while (raw.size() < kPinSize)
        raw.append('?');
    for (int i = 0; i < kPinSize; ++i)
        setByteAt(ofPIN + i, uchar(raw[i]));
}

int CarConfigRecord::deviceType() const
{
    const int b = byteAt(ofModeFlags);
    // If both type bits are set, bit 3 wins and the unit counts as Travel.
    return (b & 0x08) ? MarivelMobileTravel : (b & 0x04) ? MarivelMobileLite : MarivelMobile2;
}

bool CarConfigRecord::setDeviceType(int type, QString *error)
{
    if (type < MarivelMobile2 || type > MarivelMobileTravel)
        return refuse(error, QStringLiteral("Nepoznat tip uređaja %1.").arg(type));
    // modeByte also drops bits 4 and 5, so this rewrites ModeFlags down to bits 0, 1, 6, 7 plus
    // the type bit.
    setByteAt(ofModeFlags, modeByte(byteAt(ofModeFlags) & ~kDeviceTypeBits, type));
    if (type == MarivelMobileLite) {
        // setPortOutput(false) leaves the input mask as it is; only making a port an output clears
        // its mask bit.
        for (int port = 1; port <= PortCount; ++port)
            setPortOutput(port, false);
    }
    return true;
}

bool CarConfigRecord::portIsOutput(int port) const
{
    // Each port has one byte at ofPorts + port - 1: bit 0 output, bit 1 state, bits 1-2 ON
    // detection, bits 3-4 OFF detection.
    return validPort(port) && (byteAt(ofPorts + port - 1) & 0x01);
}

void CarConfigRecord::setPortOutput(int port, bool output)
{
    if (!validPort(port))
        return;
    const int b = byteAt(ofPorts + port - 1);
    setByteAt(ofPorts + port - 1, output ? b | 0x01 : b & ~0x01);
    // An output port must not stay in the input mask, so its mask bit is cleared as well.
    if (output)
        setPortMask(port, false);
}

int CarConfigRecord::portOnDetection(int port) const
{
    // Example: a port byte 0x1E gives ON (0x1E >> 1) & 3 = 3 and OFF (0x1E >> 3) & 3 = 3, both
    // Normal.
    return validPort(port) ? (byteAt(ofPorts + port - 1) >> 1) & 0x03 : 0;
}

int CarConfigRecord::portOffDetection(int port) const
{
    return validPort(port) ? (byteAt(ofPorts + port - 1) >> 3) & 0x03 : 0;
}

bool CarConfigRecord::setPortOnDetection(int port, int code)
{
    // An invalid port or a code outside 0..3 returns false and leaves the byte unchanged.
    if (!validPort(port) || code < 0 || code > 3)
        return false;
    const int b = byteAt(ofPorts + port - 1);
    setByteAt(ofPorts + port - 1, (b & ~0x06) | (code << 1));
    return true;
}

bool CarConfigRecord::setPortOffDetection(int port, int code)
{
    if (!validPort(port) || code < 0 || code > 3)
        return false;
    const int b = byteAt(ofPorts + port - 1);
    setByteAt(ofPorts + port - 1, (b & ~0x18) | (code << 3));
    return true;
}

bool CarConfigRecord::portState(int port) const
{
    return validPort(port) && (byteAt(ofPorts + port - 1) & 0x02);
}

void CarConfigRecord::setPortState(int port, bool on)
{
    if (!validPort(port))
        return;
    const int b = byteAt(ofPorts + port - 1);
    // Bit 1 is also the low bit of the ON detection code, so turning the state on changes ON code
    // 0 into 1.
    setByteAt(ofPorts + port - 1, on ? b | 0x02 : b & ~0x02);
}

bool CarConfigRecord::portMask(int port) const
{
    // InputMask is big-endian: port 1 is the low bit of byte 169, and port 9 the low bit of byte
    // 168.
    return validPort(port) && (wordAt(ofInputMask) & (1 << (port - 1)));
}

void CarConfigRecord::setPortMask(int port, bool on)
{
    if (!validPort(port))
        return;
    const int w = wordAt(ofInputMask);
    setWordAt(ofInputMask, on ? w | (1 << (port - 1)) : w & ~(1 << (port - 1)));
}

bool CarConfigRecord::event(EventSet set, int index) const
{
    if (index < 0 || index >= EventCount)
        return false;
    // Example: event 17 is bit 1 of byte 3 (17 / 8 + 1 = 3, 17 % 8 = 1), "Aux power out range" in
    // the name list.
    return eventByte(set, index / 8 + 1) & (1 << (index % 8));
}

void CarConfigRecord::setEvent(EventSet set, int index, bool on)
{
    if (index < 0 || index >= EventCount)
        return;
    const int n = index / 8 + 1;
    const int b = eventByte(set, n);
    setEventByte(set, n, on ? b | (1 << (index % 8)) : b & ~(1 << (index % 8)));
}

int CarConfigRecord::eventByte(EventSet set, int n) const
{
    if (n < 1 || n > 5)
        return 0;
    // Alarms occupy bytes 16..20 and warnings bytes 21..25; any n outside 1..5 reads 0.
    return byteAt((set == Warnings ? ofWarningEvents : ofAlarmEvents) + n - 1);
}

void CarConfigRecord::setEventByte(EventSet set, int n, int value)
{
    if (n >= 1 && n <= 5)
        setByteAt((set == Warnings ? ofWarningEvents : ofAlarmEvents) + n - 1, value);
}

bool CarConfigRecord::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(error, QStringLiteral("Datoteka %1 nije otvorena: %2").arg(path, file.errorString()));
    // At most 256 bytes are read; a shorter file leaves the record's later bytes as they were, and
    // on any error the record is not touched.
    const QByteArray start = file.read(Size);
    if (file.error() != QFileDevice::NoError)
        return refuse(error, QStringLiteral("Datoteka %1 nije pročitana: %2").arg(path, file.errorString()));
    overlay(start);
    return true;
}

bool CarConfigRecord::saveFile(const QString &path, QString *error) const
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // or short write leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_bytes) != Size || !file.commit())
        return refuse(error, QStringLiteral("Datoteka %1 nije spremljena: %2").arg(path, file.errorString()));
    return true;
}
