#pragma once
// The on-board unit's configuration record: exactly 256 bytes, two-byte numbers high
// byte first, texts in Windows-1250. Bytes no field names are carried unchanged.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The 40 alarm events in their bit order (bit b of event byte n is event 8 (n - 1) + b).
QStringList CarAlarmEventNames();

class CarConfigRecord {
public:
    static constexpr int Size = 256;
    static constexpr int PortCount = 16;
    static constexpr int EventCount = 40;

    enum Offset : int {
        ofPorts = 0, ofAlarmEvents = 16, ofWarningEvents = 21, ofTravelSaveMode = 39, ofCntSleep = 40,
        ofVibOn = 41, ofVibOff = 42, ofPFcnt = 43, ofRoamMult = 44, ofFMSFlags = 45, ofRPMTime = 46,
        ofSpeedTime = 47, ofPIN = 48, ofPINControl = 52, ofComp0 = 53, ofComp1 = 54, ofAdditionalFlags = 55,
        ofSerialMode = 56, ofOneWireFlags = 57, ofADConf = 58, ofAnalogFlags = 59, ofGPRSFlags = 60,
        ofVoiceFlags = 61, ofQuality = 62, ofModeFlags = 63, ofNumber1 = 64, ofNumber2 = 80, ofMinDis = 128,
        ofMinTime = 130, ofMaxTime = 132, ofADtime = 134, ofMMtime = 136, ofMPShutdown = 158,
        ofSavePosEvery = 160, ofGPRSRoamRetry = 162, ofRPMLimit = 164, ofSpeedLimit = 166, ofInputMask = 168,
        ofGPRSRetry = 170, ofFCFIIR = 172, ofQFIIR = 174, ofAD5Min = 176, ofAD5Max = 178, ofTempMax = 180,
        ofMPMin = 182, ofMPMax = 184, ofAPMin = 186, ofAPMax = 188, ofMSL = 190, ofAPN = 192, ofAPNIP = 212,
        ofPort = 216, ofAddress = 218, ofAPNLogin = 240, ofAPNPassword = 248
    };

    // Numbers, in the units the editor shows: stored = value x scale, truncated after
    // rounding away the binary noise of the multiplication (0.29 V is 290 mV).
    enum Value {
        TravelSaveMode, CntSleep, VibOn, VibOff, PFcnt, RoamMult, RPMTime, SpeedTime, Comp0, Comp1,
        ADConf, Quality,                                         // one byte
        APNIP1, APNIP2, APNIP3, APNIP4,                          // one byte each, in written order
        MinDis, MinTime, MaxTime, ADtime, MMtime, MPShutdown, SavePosEvery, GPRSRoamRetry, RPMLimit,
        SpeedLimit, GPRSRetry, FCFIIR, QFIIR, AD5Min, AD5Max, TempMax, MPMin, MPMax, APMin, APMax, MSL,
        Port,                                                    // two bytes
        ValueCount
    };

    // Named bits. Setting one rewrites its byte as that byte's rule says: FMSFlags,
    // PINControl, SerialMode and ModeFlags are rebuilt whole, AdditionalFlags,
    // OneWireFlags, AnalogFlags and GPRSFlags keep only their named bits, VoiceFlags
    // keeps bits 5-7.
    enum Flag {
        FMSRPM, FMSSpeed, FMSFuel, FMSTotal, FMSAxelWeight1, FMSAxelWeight2, FMSAxelWeight3, FMSTotalHours,
        PINControl, HART, FuelCheck, SerialMode, UseOneWire, OWButton, OWTemperature,
        AnalogMainPower, AnalogAuxPower, AnalogLine2, AnalogLine3, AnalogLine4, AnalogLine5, AnalogCPUTemperature,
        GPRSEnable, GPRSForeignEnable, Voice1, Voice2, Voice3, Voice4, Voice5,
        MotorOff, ExtraInformation, RebootAfterUpload, ResetBufferAfterUpload,
        FlagCount
    };

    enum Text { APN, Address, APNLogin, APNPassword, TextCount };
    enum EventSet { Alarms, Warnings };
    enum DeviceType { MarivelMobile2 = 0, MarivelMobileLite = 1, MarivelMobileTravel = 2 };
    // Port detection codes (ON: bits 1-2, OFF: bits 3-4).
    enum Detection { ShortToGround = 0, OpenLoad = 1, Normal = 3 };

    struct ValueInfo {
        int offset;
        int size;            // 1 or 2 bytes
        double scale;        // stored = value x scale
        int max;             // largest stored number
        const char *label;   // the editor's caption, for messages
    };
    static const ValueInfo &info(Value value);
    struct TextInfo {
        int offset;
        int size;            // the area; at most size - 1 characters
        const char *label;
    };
    static const TextInfo &info(Text text);

    // 256 zero bytes.
    CarConfigRecord();
    // Any other length is cut or padded with zeros to 256 bytes.
    static CarConfigRecord fromBytes(const QByteArray &bytes);
    const QByteArray &bytes() const { return m_bytes; }
    // Replaces the first bytes (up to 256) and leaves the rest.
    void overlay(const QByteArray &start);
    bool operator==(const CarConfigRecord &) const = default;

    // Raw access; outside the record a read gives 0 and a write does nothing.
    int byteAt(int offset) const;
    void setByteAt(int offset, int value);
    int wordAt(int offset) const;          // big-endian
    void setWordAt(int offset, int value);

    double value(Value value) const;
    int storedValue(Value value) const;
    // False (and the reason in error) when value x scale is negative or does not fit.
    bool setValue(Value value, double v, QString *error = nullptr);

    bool flag(Flag flag) const;
    void setFlag(Flag flag, bool on);

    QString text(Text text) const;
    // Cut to the area's size - 1 characters; characters outside Windows-1250 become "?".
    void setText(Text text, const QString &value);

    // Pre-defined numbers 1 and 2: up to 13 characters, then ";".
    QString number(int which) const;
    // Cut to 13 characters; false for a number with ";" in it.
    bool setNumber(int which, const QString &value, QString *error = nullptr);

    // Four characters, a byte 0 shown as "?".
    QString pin() const;
    // Cut or padded with "?" to four characters.
    void setPin(const QString &value);

    // From ModeFlags: bit 3 Travel, else bit 2 Lite, else Mobile 2.
    int deviceType() const;
    // Rebuilds ModeFlags with the type's bit; Lite also makes all 16 ports inputs.
    bool setDeviceType(int type, QString *error = nullptr);

    // Ports 1..16.
    bool portIsOutput(int port) const;
    // Output also clears the port's input mask bit.
    void setPortOutput(int port, bool output);
    int portOnDetection(int port) const;
    int portOffDetection(int port) const;
    // Codes 0..3 (2 bits).
    bool setPortOnDetection(int port, int code);
    bool setPortOffDetection(int port, int code);
    // Output state (bit 1).
    bool portState(int port) const;
    void setPortState(int port, bool on);
    // InputMask bit port - 1.
    bool portMask(int port) const;
    void setPortMask(int port, bool on);

    // Events 0..39.
    bool event(EventSet set, int index) const;
    void setEvent(EventSet set, int index, bool on);
    // Selection bytes 1..5.
    int eventByte(EventSet set, int n) const;
    void setEventByte(EventSet set, int n, int value);

    // .cfg files: the 256 bytes, no header. Loading overlays the file's first bytes
    // (up to 256) on the record.
    bool loadFile(const QString &path, QString *error = nullptr);
    bool saveFile(const QString &path, QString *error = nullptr) const;

private:
    QByteArray m_bytes;
};
