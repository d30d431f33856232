#pragma once
// A vehicle type as its editor loads and saves it: the cartypes row with its inputs,
// outputs, analogue channels and weight classes, the input words, the Tavrin flags,
// the analogue curve and the position filter presets.
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>

class TZConnection;

// ---------------------------------------------------------------- input words
// carinputs.CarInputConfig: bits 0-15 configuration, 16-30 kind, 31 "Add.".

constexpr int CarInputCount = 16;
constexpr quint32 InputAddBit = 0x80000000u;
constexpr quint32 InputConfigMask = 0x0000FFFFu;

enum TInputKind { ikNone = 0, ikSensor = 1, ikWarning = 2, ikBitGroup = 4 };

int InputKind(quint32 word);
quint16 InputConfigBits(quint32 word);
bool InputAdd(quint32 word);

// A new kind: bits 0-15 and 31 stay.
quint32 InputWithKind(quint32 word, int kind);
// The configuration list's value chosen: for a sensor 1 << index (indexes from 16 on
// give 0), for a warning or bit group the value itself, for no kind nothing changes.
quint32 InputWithChoice(quint32 word, int choice);
quint32 InputWithAdd(quint32 word, bool add);

// What the boxes of an input show for a stored word, and the word they stand for.
struct TInputShown {
    int kind = ikNone;       // 0 leaves the input as reset
    int choice = 0;          // the configuration list's value
    bool add = false;
    quint32 word = 0;
};
TInputShown InputShownFor(quint32 word);

// Unsigned decimal; read back with a 64-bit parse keeping the low 32 bits.
QString InputWordText(quint32 word);
quint32 ParseInputWord(const QString &text);

// Sensor descriptions a sensor input may choose from (the indexes fit in 16 bits).
constexpr int MaxSensorChoices = 16;
int SensorChoiceCount(int descriptionCount);

// The picture's inputs from the lit indicators (bit i of lit = input i + 1).
struct TInputPreview {
    quint16 sensors = 0;     // OR of the configuration bits of lit sensor inputs
    bool alarm = false;      // a lit warning input
    quint16 bitGroup = 0;    // OR of 1 << bit of lit bit-group inputs
};
TInputPreview InputPreview(const std::array<quint32, CarInputCount> &words, quint16 lit);

// ---------------------------------------------------------------- Tavrin

constexpr int TavrinSensorCount = 7;
constexpr int TavrinMaskCount = 8;
// Padded with "0" on the right to ten characters.
QString PaddedTavrin(const QString &text);
// Sensor n (1 to 7) is installed.
bool TavrinSensor(const QString &text, int n);
// The padded text with characters 1 to 7 from the boxes (bit n - 1 = box n).
QString TavrinWithSensors(const QString &text, quint8 sensors);

// ---------------------------------------------------------------- analogue channels

constexpr int AnalogChannelCount = 7;
struct TAnalogChannel {
    float A = 0, B = 0, C = 0, D = 0;
    qint32 Size = 0;         // "Max value"; 0: the channel is not used
    quint8 Type = 0;
};
double AnalogValue(const TAnalogChannel &channel, double x);
constexpr int AnalogChartEnd = 50000;
constexpr int AnalogChartStep = 500;
// (x, value) for x = 0 to 50000 in steps of 500 where the value lies from 0 to Size.
QList<QPointF> AnalogCurvePoints(const TAnalogChannel &channel);

// ---------------------------------------------------------------- position filter

struct TPositionWindow {
    double MinX = -360, MaxX = 360, MinY = -180, MaxY = 180;
};
enum class TFilterPreset { NoFilter, Europe, Croatia };
TPositionWindow FilterPresetWindow(TFilterPreset preset);

// ---------------------------------------------------------------- the type

struct TCarOutput {
    bool Used = false;
    QString Desc;
};

struct TCarWeightClass {
    int WeightFrom = 0;
    int WeightTill = 0;
    QString WeightName;
    double CargoKoef = 0;
};

// Defaults are those of a new type.
struct TCarTypeRecord {
    QString CarTypeName;
    int CarImageID = 0;
    int TempSensors = 0;
    int MinTemp = 1;
    int MaxTemp = 8;
    int MaxSpeed = 90;
    int MaxRPM = 3500;
    double Umin = 11.5;
    double Umax = 15;
    QString Tavrin = QStringLiteral("1001100000");
    int TavrinMask = 0;
    TPositionWindow Window;
    int CarPassTypeID = 0;
    double CarCapacity = 0;
    double CarVolume = 0;
    int AxelCount = 0;
    std::array<quint32, CarInputCount> InputConfig{};
    std::array<TCarOutput, CarInputCount> Outputs{};
    std::array<TAnalogChannel, AnalogChannelCount> Analog{};
    // The channel shown in the editors: its values go to FuelA to FuelSize.
    int AnalogIndex = 0;
    QList<TCarWeightClass> Weights;
};

struct TCarTypeLoad {
    bool Ok = true;
    bool Missing = false;    // no row of the type (ErrorText says so)
    QString ErrorText;
};
// The stored type; on failure (a read that failed, a type that is not there) Ok is
// false, ErrorText says why and record must not be saved back.
TCarTypeLoad LoadCarType(TZConnection *connection, int typeID, TCarTypeRecord &record);

struct TCarPassItem {
    int CarPassTypeID = 0;
    QString Text;            // "<name> - <description>"
};
struct TCarPassChoice {
    QList<TCarPassItem> Rows;
    bool Ok = true;
    QString ErrorText;
};
// Every passableness, ordered by name.
TCarPassChoice LoadCarPassChoice(TZConnection *connection);

// The statements that store record under typeID, in the order they run.
QStringList CarTypeSaveStatements(const TCarTypeRecord &record, bool isNew, int typeID);
// Stores a new type under a new ID of the site's range and returns the ID, or rewrites
// the type typeID. One transaction: raises EDatabaseError and then nothing is written,
// also when the type typeID was deleted meanwhile (saying so).
int SaveCarType(TZConnection *connection, const TCarTypeRecord &record, bool isNew, int typeID, int idBase);
// Removes the type with its inputs (raising EDatabaseError, then nothing is removed);
// its analogue channels, weight classes and outputs go too, their errors only logged.
void DeleteCarType(TZConnection *connection, int typeID);
