/*
 * Moves a vehicle type between TCarTypeRecord and five tables (cartypes, cartypesweight,
 * caroutputs, cartypesanalog, carinputs), and supplies pure helpers for packed input words, Tavrin
 * text, analogue curves and filter presets. LoadCarType reads the main row and then each child
 * table in turn on one reused query, and stops at the first failed read. CarTypeSaveStatements
 * builds a write that inserts or updates the main row and then deletes and reinserts the rows of
 * each child table. SaveCarType runs those statements in one transaction, after locking the row
 * when it rewrites an existing type. DeleteCarType also uses one transaction but only logs
 * failures on three of the child tables.
 */
#include "vehicles/omxcCarType.h"
#include "db/omxcDbLog.h"
#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"

// ---------------------------------------------------------------- input words

int InputKind(quint32 word)
{
    // Shifts bits 16-30 down and masks to 15 bits, so the Add bit 31 never leaks into the kind;
    // 0x80020003 gives kind 2 (ikWarning).
    return int((word >> 16) & 0x7FFFu);
}

quint16 InputConfigBits(quint32 word)
{
    return quint16(word & InputConfigMask);
}

bool InputAdd(quint32 word)
{
    return word & InputAddBit;
}

quint32 InputWithKind(quint32 word, int kind)
{
    // Keeps bit 31 and bits 0-15 and replaces only bits 16-30; a kind wider than 15 bits is cut.
    // InputWithKind(0x80010004, 4) gives 0x80040004.
    return (word & (InputAddBit | InputConfigMask)) | ((quint32(kind) & 0x7FFFu) << 16);
}

quint32 InputWithChoice(quint32 word, int choice)
{
    quint32 bits;
    // The switch matches exact kinds only, so a word whose kind field combines bits (3, 5, ...)
    // falls to default and comes back unchanged.
    switch (InputKind(word)) {
    case ikSensor:
        // A sensor stores its choice one-hot: choice 3 gives 0x0008; a choice outside 0..15 clears
        // the configuration bits.
        bits = choice >= 0 && choice < 16 ? 1u << choice : 0;
        break;
    case ikWarning:
    case ikBitGroup:
        // A warning or bit group stores the value itself, cut to 16 bits, so choice -1 would give
        // 0xFFFF.
        bits = quint32(choice) & InputConfigMask;
        break;
    default:
        return word;
    }
    // Only bits 0-15 are replaced; the kind and the Add bit stay.
    return (word & ~InputConfigMask) | bits;
}

quint32 InputWithAdd(quint32 word, bool add)
{
    return add ? word | InputAddBit : word & ~InputAddBit;
}

TInputShown InputShownFor(quint32 word)
{
    // shown.word starts as the stored word, so a word with no recognised kind bit comes back
    // unchanged with kind ikNone.
    TInputShown shown;
    shown.add = InputAdd(word);
    shown.word = word;
    const int kind = InputKind(word);
    const quint16 low = InputConfigBits(word);
    // The kind field is tested bit by bit in the order sensor, warning, bit group, and the first
    // bit found wins; kind 5 (sensor and bit group) is shown as a sensor.
    for (int v : {ikSensor, ikWarning, ikBitGroup}) {
        if ((kind & v) != v)
            continue;
        shown.kind = v;
        if (v == ikSensor) {
            // Choice is the index of the single set bit. If the low bits are 0 or have several
            // bits set, choice stays 0, and the rebuilt word then carries 0x0001; 0x0006 would be
            // shown and rewritten as choice 0.
            for (int i = 0; i < 16; ++i)
                if ((1u << i) == low)
                    shown.choice = i;
        } else {
            shown.choice = low;
        }
        // The word the boxes stand for is normalised: the kind is narrowed to the one bit found
        // and the configuration bits are rebuilt from choice.
        shown.word = InputWithChoice(InputWithKind(word, v), shown.choice);
        break;
    }
    return shown;
}

QString InputWordText(quint32 word)
{
    return QString::number(word);
}

quint32 ParseInputWord(const QString &text)
{
    // The 64-bit result is kept modulo 2^32, so a stored negative such as "-1" comes back as
    // 0xFFFFFFFF. Text that does not parse gives the default 0.
    return quint32(quint64(StrToInt64Def(text, 0)) & 0xFFFFFFFFu);
}

int SensorChoiceCount(int descriptionCount)
{
    // Clamps the count to 0..16, because a sensor's one-hot choice must fit in the 16
    // configuration bits.
    return qBound(0, descriptionCount, MaxSensorChoices);
}

TInputPreview InputPreview(const std::array<quint32, CarInputCount> &words, quint16 lit)
{
    TInputPreview p;
    for (int i = 0; i < CarInputCount; ++i) {
        // Input i counts only when bit i of lit is set; lit 0x0005 looks at inputs 0 and 2.
        if (!(lit & (1u << i)))
            continue;
        const quint16 low = InputConfigBits(words[size_t(i)]);
        switch (InputKind(words[size_t(i)])) {
        case ikSensor:
            p.sensors |= low;
            break;
        case ikWarning:
            p.alarm = true;
            break;
        case ikBitGroup:
            // A bit-group value of 16 or more is skipped, because 1 << low would not fit in the
            // 16-bit mask.
            if (low < 16)
                p.bitGroup |= quint16(1u << low);
            break;
        default:
            break;
        }
    }
    return p;
}

// ---------------------------------------------------------------- Tavrin

QString PaddedTavrin(const QString &text)
{
    // Pads on the right with '0' up to ten characters and never cuts longer text; "1" becomes
    // "1000000000".
    return text.leftJustified(10, QLatin1Char('0'));
}

bool TavrinSensor(const QString &text, int n)
{
    // n counts from 1. A position beyond the text, or any character other than '1', counts as not
    // installed.
    return n >= 1 && n <= text.size() && text.at(n - 1) == QLatin1Char('1');
}

QString TavrinWithSensors(const QString &text, quint8 sensors)
{
    // Characters 1-7 are rewritten from bits 0-6. Characters 8-10 keep the padded text's own
    // value, so sensors 0x05 on "1001100000" give "1010000000".
    QString t = PaddedTavrin(text);
    for (int n = 1; n <= TavrinSensorCount; ++n)
        t[n - 1] = sensors & (1u << (n - 1)) ? QLatin1Char('1') : QLatin1Char('0');
    return t;
}

// ---------------------------------------------------------------- analogue channels

double AnalogValue(const TAnalogChannel &c, double x)
{
    // Cubic A·x³ + B·x² + C·x + D, evaluated in double from the channel's float coefficients.
    return double(c.A) * x * x * x + double(c.B) * x * x + double(c.C) * x + double(c.D);
}

QList<QPointF> AnalogCurvePoints(const TAnalogChannel &channel)
{
    QList<QPointF> points;
    // Samples 101 x values (0, 500, ..., 50000) and keeps only points whose value lies in 0..Size;
    // with Size 0 only points where the value is exactly 0 survive.
    for (int x = 0; x <= AnalogChartEnd; x += AnalogChartStep) {
        const double y = AnalogValue(channel, x);
        if (y >= 0 && y <= channel.Size)
            points.append(QPointF(x, y));
    }
    return points;
}

// ---------------------------------------------------------------- position filter

TPositionWindow FilterPresetWindow(TFilterPreset preset)
{
    switch (preset) {
    case TFilterPreset::Europe:
        return {-10, 61, 34, 73};
    case TFilterPreset::Croatia:
        return {13, 20, 42, 47};
    case TFilterPreset::NoFilter:
        break;
    }
    // NoFilter, and any preset not listed, gets the widest window, which equals TPositionWindow's
    // defaults.
    return {-360, 360, -180, 180};
}

// ---------------------------------------------------------------- load

namespace {

QString readError(const TOMXDirQuery &q)
{
    // The fallback covers a query that did not open but left no error text.
    return !q.LastErrorText().isEmpty() ? q.LastErrorText() : QStringLiteral("Not connected to the database");
}

QString whereType(int typeID)
{
    // The type ID is written as a quoted literal, the same form used by every statement in this
    // file.
    return QStringLiteral(" WHERE CarTypeID=\"%1\"").arg(typeID);
}

// Opens q on sql; false (with the error in load) when the read failed.
bool openRead(TOMXDirQuery &q, const QString &sql, TCarTypeLoad &load)
{
    q.SQL = sql;
    q.Open();
    // Counts as read only when the query is both open and not failed; on failure load is marked
    // not Ok, so each caller only needs to return it.
    if (q.Active && !q.Failed())
        return true;
    load.Ok = false;
    load.ErrorText = readError(q);
    return false;
}

QString pair(const char *column, const QString &value)
{
    // Quotes the value but does not escape it; callers pass EscapeSQL(...) for free text.
    return QLatin1String(column) + QStringLiteral("=\"") + value + QLatin1Char('"');
}

QString pair(const char *column, qint64 value)
{
    return pair(column, QString::number(value));
}

QString real(const char *column, double value)
{
    return pair(column, FloatToSQL(value));
}

} // namespace

// On failure record may already be partly overwritten by the tables read before the failure;
// callers rely on load.Ok, not on record's content.
TCarTypeLoad LoadCarType(TZConnection *connection, int typeID, TCarTypeRecord &r)
{
    TCarTypeLoad load;
    TOMXDirQuery q(connection);
    if (!openRead(q, QStringLiteral("SELECT * FROM cartypes") + whereType(typeID), load))
        return load;
    // A missing row is kept apart from a failed read: Missing is set and the message names the
    // type ID.
    if (q.RecordCount == 0) {
        load.Ok = false;
        load.Missing = true;
        load.ErrorText = QStringLiteral("Tip vozila %1 ne postoji.").arg(typeID);
        return load;
    }
    r.CarTypeName = q.FieldByName(QStringLiteral("CarTypeName"));
    r.CarImageID = q.FieldAsInt(QStringLiteral("CarImageID"));
    r.TempSensors = q.FieldAsInt(QStringLiteral("TempSensors"));
    r.MinTemp = q.FieldAsInt(QStringLiteral("MinTemp"));
    r.MaxTemp = q.FieldAsInt(QStringLiteral("MaxTemp"));
    r.MaxSpeed = q.FieldAsInt(QStringLiteral("MaxSpeed"));
    r.MaxRPM = q.FieldAsInt(QStringLiteral("MaxRPM"));
    r.Umin = q.FieldAsFloat(QStringLiteral("Umin"), 11);
    r.Umax = q.FieldAsFloat(QStringLiteral("Umax"), 16);
    r.Tavrin = q.FieldByName(QStringLiteral("Tavrin"));
    r.TavrinMask = q.FieldAsInt(QStringLiteral("TavrinMask"));
    r.Window.MinX = q.FieldAsFloat(QStringLiteral("MinX"), -360);
    r.Window.MaxX = q.FieldAsFloat(QStringLiteral("MaxX"), 360);
    r.Window.MinY = q.FieldAsFloat(QStringLiteral("MinY"), -180);
    r.Window.MaxY = q.FieldAsFloat(QStringLiteral("MaxY"), 180);
    r.CarPassTypeID = q.FieldAsInt(QStringLiteral("CarPassTypeID"));
    r.CarCapacity = q.FieldAsFloat(QStringLiteral("CarCapacity"), 0);
    r.CarVolume = q.FieldAsFloat(QStringLiteral("CarVolume"), 0);
    r.AxelCount = q.FieldAsInt(QStringLiteral("AxelCount"));

    // Ordered so that the classes come back the same way every time.
    if (!openRead(q, QStringLiteral("SELECT * FROM cartypesweight") + whereType(typeID)
                         + QStringLiteral(" ORDER BY WeightFrom, WeightTill"), load))
        return load;
    // Cleared before appending, so reusing a record does not pile up weight classes from an
    // earlier load.
    r.Weights.clear();
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        r.Weights.append({q.FieldAsInt(QStringLiteral("WeightFrom")), q.FieldAsInt(QStringLiteral("WeightTill")),
                          q.FieldByName(QStringLiteral("WeightName")),
                          q.FieldAsFloat(QStringLiteral("CargoKoef"), 0)});

    if (!openRead(q, QStringLiteral("SELECT * FROM caroutputs") + whereType(typeID), load))
        return load;
    // Outputs are reset first, so outputs with no row stay unused. An ID outside 0..15 (or NULL,
    // read as -1) is skipped.
    r.Outputs = {};
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        const int n = q.FieldAsInt(QStringLiteral("CarOutputID"), -1);
        if (n >= 0 && n < CarInputCount)
            r.Outputs[size_t(n)] = {true, q.FieldByName(QStringLiteral("CarOutputDesc"))};
    }

    if (!openRead(q, QStringLiteral("SELECT * FROM cartypesanalog") + whereType(typeID), load))
        return load;
    r.Analog = {};
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        const int index = q.FieldAsInt(QStringLiteral("AnalogIndex"), -1);
        // Rows whose AnalogIndex lies outside 0..6 are ignored, and channels with no row keep the
        // zero values of the reset.
        if (index < 0 || index >= AnalogChannelCount)
            continue;
        TAnalogChannel &c = r.Analog[size_t(index)];
        c.A = float(q.FieldAsFloat(QStringLiteral("AnalogA"), 0));
        c.B = float(q.FieldAsFloat(QStringLiteral("AnalogB"), 0));
        c.C = float(q.FieldAsFloat(QStringLiteral("AnalogC"), 0));
        c.D = float(q.FieldAsFloat(QStringLiteral("AnalogD"), 0));
        c.Size = q.FieldAsInt(QStringLiteral("AnalogSize"));
        c.Type = quint8(q.FieldAsInt(QStringLiteral("AnalogType")));
    }

    if (!openRead(q, QStringLiteral("SELECT * FROM carinputs") + whereType(typeID), load))
        return load;
    r.InputConfig = {};
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        const int n = q.FieldAsInt(QStringLiteral("CarInputID"), -1);
        if (n >= 0 && n < CarInputCount)
            r.InputConfig[size_t(n)] = ParseInputWord(q.FieldByName(QStringLiteral("CarInputConfig")));
    }
    // The shown channel goes back to 0. A save without a change of AnalogIndex therefore writes
    // channel 0's values into FuelA..FuelSize.
    r.AnalogIndex = 0;
    return load;
}

TCarPassChoice LoadCarPassChoice(TZConnection *connection)
{
    TCarPassChoice choice;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM carpasstype ORDER BY CarPassName");
    q.Open();
    // Unlike LoadCarType, a failed read here leaves Rows empty and reports through choice.Ok and
    // ErrorText.
    if (!q.Active || q.Failed()) {
        choice.Ok = false;
        choice.ErrorText = readError(q);
        return choice;
    }
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        choice.Rows.append({q.FieldAsInt(QStringLiteral("CarPassTypeID")),
                            q.FieldByName(QStringLiteral("CarPassName")) + QStringLiteral(" - ")
                                + q.FieldByName(QStringLiteral("CarPassDesc"))});
    return choice;
}

// ---------------------------------------------------------------- save and delete

QStringList CarTypeSaveStatements(const TCarTypeRecord &r, bool isNew, int typeID)
{
    // AnalogIndex is clamped to 0..6 before indexing; that channel's A-D and Size fill the legacy
    // Fuel columns of cartypes.
    const TAnalogChannel &shown = r.Analog[size_t(qBound(0, r.AnalogIndex, AnalogChannelCount - 1))];
    QStringList head = {pair("CarTypeName", EscapeSQL(r.CarTypeName)), pair("CarImageID", r.CarImageID)};
    // An update writes TempSensors early in the SET list; a new row gets it at the end together
    // with CarTypeID. Only the column order differs.
    if (!isNew)
        head << pair("TempSensors", r.TempSensors);
    head << pair("MinTemp", r.MinTemp) << pair("MaxTemp", r.MaxTemp) << pair("MaxSpeed", r.MaxSpeed)
         << pair("MaxRPM", r.MaxRPM) << real("FuelA", shown.A) << real("FuelB", shown.B) << real("FuelC", shown.C)
         << real("FuelD", shown.D) << pair("FuelSize", shown.Size) << real("CarCapacity", r.CarCapacity)
         << real("CarVolume", r.CarVolume) << pair("CarPassTypeID", r.CarPassTypeID)
         << pair("AxelCount", r.AxelCount) << real("Umin", r.Umin) << real("Umax", r.Umax)
         << real("MinX", r.Window.MinX) << real("MaxX", r.Window.MaxX) << real("MinY", r.Window.MinY)
         << real("MaxY", r.Window.MaxY) << pair("TavrinMask", r.TavrinMask)
         << pair("Tavrin", EscapeSQL(PaddedTavrin(r.Tavrin)));

    const QString where = QStringLiteral(" WHERE CarTypeID=\"%1\"").arg(typeID);
    const QString id = pair("CarTypeID", typeID);
    QStringList sql;
    // New types use the INSERT ... SET form with the ID already chosen by the caller; existing
    // ones are updated by ID.
    if (isNew) {
        head << pair("TempSensors", r.TempSensors) << id;
        sql << QStringLiteral("INSERT cartypes SET ") + head.join(QStringLiteral(", "));
    } else {
        sql << QStringLiteral("UPDATE cartypes SET ") + head.join(QStringLiteral(", ")) + where;
    }

    // Each child table is replaced as a whole: delete every row of the type, then insert the
    // current ones. All 16 input words are written, zeros included.
    sql << QStringLiteral("DELETE FROM carinputs") + where;
    for (int i = 0; i < CarInputCount; ++i)
        sql << QStringLiteral("INSERT INTO carinputs SET ") + id + QStringLiteral(", ") + pair("CarInputID", i)
                   + QStringLiteral(", ") + pair("CarInputConfig", InputWordText(r.InputConfig[size_t(i)]));

    sql << QStringLiteral("DELETE FROM caroutputs") + where;
    for (int i = 0; i < CarInputCount; ++i) {
        const TCarOutput &o = r.Outputs[size_t(i)];
        // Only outputs marked Used get a row, so clearing Used removes the output on save.
        if (o.Used)
            sql << QStringLiteral("INSERT INTO caroutputs SET ") + id + QStringLiteral(", ") + pair("CarOutputID", i)
                       + QStringLiteral(", ") + pair("CarOutputDesc", EscapeSQL(o.Desc));
    }

    sql << QStringLiteral("DELETE FROM cartypesanalog") + where;
    for (int i = 0; i < AnalogChannelCount; ++i) {
        const TAnalogChannel &c = r.Analog[size_t(i)];
        // A channel with Size 0 or less counts as unused and gets no row; on the next load it
        // reads back as all zeros.
        if (c.Size <= 0)
            continue;
        sql << QStringLiteral("INSERT INTO cartypesanalog SET ")
                   + QStringList{id, pair("AnalogIndex", i), real("AnalogA", c.A), real("AnalogB", c.B),
                                 real("AnalogC", c.C), real("AnalogD", c.D), pair("AnalogType", c.Type),
                                 pair("AnalogSize", c.Size)}
                         .join(QStringLiteral(", "));
    }

    sql << QStringLiteral("DELETE FROM cartypesweight") + where;
    // Every weight class is written as it stands, including duplicate or overlapping ranges;
    // nothing is checked here.
    for (const TCarWeightClass &w : r.Weights)
        sql << QStringLiteral("INSERT INTO cartypesweight SET ")
                   + QStringList{id, pair("WeightFrom", w.WeightFrom), pair("WeightTill", w.WeightTill),
                                 pair("WeightName", EscapeSQL(w.WeightName)), real("CargoKoef", w.CargoKoef)}
                         .join(QStringLiteral(", "));
    return sql;
}

namespace {

void runAll(TZConnection *connection, const QStringList &statements)
{
    TOMXDirQuery q(connection);
    // Runs the statements in order on one query. An exception from ExecSQL leaves the loop, so the
    // statements after the failing one are not run.
    for (const QString &s : statements) {
        q.SQL = s;
        q.ExecSQL();
    }
}

} // namespace

int SaveCarType(TZConnection *connection, const TCarTypeRecord &record, bool isNew, int typeID, int idBase)
{
    if (isNew) {
        // The new ID comes from TNewID (with idBase) before the transaction opens, and the
        // statements are built with that ID.
        TNewID id(connection, QStringLiteral("cartypes"), QStringLiteral("CarTypeID"), idBase);
        TTransaction transaction(connection);
        runAll(connection, CarTypeSaveStatements(record, true, id.value()));
        transaction.commit();
        // Commit is reached only if every statement ran; an exception leaves the transaction
        // uncommitted.
        return id.value();
    }
    TTransaction transaction(connection);
    // The lock comes before any write, so a type deleted meanwhile ends the save with that message
    // and nothing runs.
    LockRowForSave(connection, QStringLiteral("cartypes"), QStringLiteral("CarTypeID"), typeID,
                   QStringLiteral("Tip vozila je u međuvremenu obrisan; ništa nije spremljeno."));
    runAll(connection, CarTypeSaveStatements(record, false, typeID));
    transaction.commit();
    return typeID;
}

void DeleteCarType(TZConnection *connection, int typeID)
{
    const QString where = whereType(typeID);
    TTransaction transaction(connection);
    // The cartypes and carinputs deletes are not caught: if either fails, the exception skips the
    // commit.
    runAll(connection, {QStringLiteral("DELETE FROM cartypes") + where, QStringLiteral("DELETE FROM carinputs") + where});
    TOMXDirQuery q(connection);
    // Failures on these three tables are caught and logged with the error code, and the
    // transaction still commits, so their rows may outlive the type.
    for (const char *table : {"cartypesanalog", "cartypesweight", "caroutputs"}) {
        q.SQL = QStringLiteral("DELETE FROM ") + QLatin1String(table) + where;
        try {
            q.ExecSQL();
        } catch (const EDatabaseError &e) {
            // The server's text is in the query's own warning.
            qCWarning(lcDb, "vehicle type %d removed, its %s rows not: error %u", typeID, table, e.code());
        }
    }
    transaction.commit();
}
