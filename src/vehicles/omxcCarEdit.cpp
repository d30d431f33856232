/*
 * Loads and saves vehicle rows of the cars table and their sensors in carsensors through
 * TOMXDirQuery, and builds the INSERT and UPDATE text from a TCarRecord. SaveCarRecord checks that
 * the IMEI is free under a named lock and writes the car, its first move row and its sensors
 * inside one transaction. Read functions report failure through return values and the query's
 * error text, while saving and IMEI checks let EDatabaseError propagate. DeleteCarRows removes a
 * car from a fixed table list in one transaction, skipping tables that do not exist. The alarm
 * helpers address the five CarAlarm bytes as 40 bits in CarAlarmEventNames order.
 */
#include "vehicles/omxcCarEdit.h"
#include "vehicles/omxcCarConfig.h"
#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"
#include "login/omxcUser.h"
#include "users/omxcDBGroups.h"

#include <QLocale>
#include <cctype>
#include <mysqld_error.h>

namespace {

// The Y/N form used by the flag columns.
QString flag(bool set)
{
    return set ? QStringLiteral("Y") : QStringLiteral("N");
}

// No escaping is done here; callers pass free text through EscapeSQL first.
QString quoted(const QString &name, const QString &value)
{
    return name + QStringLiteral("=\"") + value + QLatin1Char('"');
}

QString quoted(const QString &name, qint64 value)
{
    return quoted(name, QString::number(value));
}

// Unquoted numbers for Button, the CarAlarm bytes, MCC and MNC.
QString bare(const QString &name, qint64 value)
{
    return name + QLatin1Char('=') + QString::number(value);
}

// The assignments of both statements after CarID, in their order; the configuration
// record only in the INSERT.
QString carAssignments(const TCarRecord &r, bool withConfig)
{
    QStringList a;
    a << quoted(QStringLiteral("CarGroupID"), r.CarGroupID) << quoted(QStringLiteral("CarTypeID"), r.CarTypeID)
      << quoted(QStringLiteral("CarName"), EscapeSQL(r.CarName)) << quoted(QStringLiteral("CarIconID"), r.CarIconID)
      << quoted(QStringLiteral("CarColor"), r.CarColor)
      << quoted(QStringLiteral("CarDescription"), EscapeSQL(r.CarDescription))
      << quoted(QStringLiteral("CarDataPhone"), EscapeSQL(r.CarDataPhone))
      << quoted(QStringLiteral("CarVoicePhone"), EscapeSQL(r.CarVoicePhone))
      << quoted(QStringLiteral("CarIMEI"), EscapeSQL(r.CarIMEI))
      << quoted(QStringLiteral("CarDeviceVersion"), r.CarDeviceVersion)
      << quoted(QStringLiteral("CarSpend"), EscapeSQL(CarSpendText(r.CarSpend)));
    // A new car starts with 256 zero configuration bytes; the UPDATE leaves the stored
    // configuration untouched.
    if (withConfig)
        a << quoted(QStringLiteral("CarConfig"), EscapeSQLBytes(QByteArray(256, '\0')));
    a << quoted(QStringLiteral("CarPIN"), EscapeSQL(r.CarPIN)) << quoted(QStringLiteral("CarUsePIN"), flag(r.CarUsePIN))
      << quoted(QStringLiteral("CarAUX"), flag(r.CarAUX)) << bare(QStringLiteral("Button"), r.Button)
      << quoted(QStringLiteral("CarLink"), EscapeSQL(r.CarLink));
    for (int n = 1; n <= 5; ++n)
        a << bare(QStringLiteral("CarAlarm%1").arg(n), r.CarAlarm[n - 1]);
    // CarChanged is set to "Y" on every insert and update.
    a << quoted(QStringLiteral("CarChanged"), QStringLiteral("Y")) << bare(QStringLiteral("MCC"), r.MCC)
      << bare(QStringLiteral("MNC"), r.MNC) << quoted(QStringLiteral("CarActive"), flag(r.CarActive))
      << quoted(QStringLiteral("CarScheduled"), flag(r.CarScheduled));
    return a.join(QStringLiteral(", "));
}

void exec(TZConnection *connection, const QString &sql)
{
    TOMXDirQuery q(connection);
    q.SQL = sql;
    q.ExecSQL();
}

QString readError(const TOMXDirQuery &q)
{
    // An empty error text is reported as a lost connection.
    return q.LastErrorText().isEmpty() ? QStringLiteral("Not connected to the database") : q.LastErrorText();
}

TCarEditChoice failedChoice(const QString &error)
{
    TCarEditChoice c;
    c.Ok = false;
    c.ErrorText = error.isEmpty() ? QStringLiteral("Not connected to the database") : error;
    return c;
}

} // namespace

// ---------------------------------------------------------------- alarm selection

QStringList AlarmEventNames()
{
    return CarAlarmEventNames();
}

bool AlarmEventSet(const TCarAlarm &alarm, int event)
{
    if (event < 0 || event >= 40)
        return false;
    // Event 17 is bit 1 of alarm[2], the same bit order as the configuration record's event bytes.
    return alarm[size_t(event / 8)] & (1u << (event % 8));
}

void SetAlarmEvent(TCarAlarm &alarm, int event, bool on)
{
    if (event < 0 || event >= 40)
        return;
    const quint8 bit = quint8(1u << (event % 8));
    quint8 &byte = alarm[size_t(event / 8)];
    byte = on ? quint8(byte | bit) : quint8(byte & ~bit);
}

// ---------------------------------------------------------------- value forms

qint64 ButtonFromHex(const QString &text)
{
    // Empty text, more than 16 digits (more than 64 bits) or any non-hex character gives 0; the
    // ASCII test keeps non-ASCII code points out of std::isxdigit.
    if (text.isEmpty() || text.size() > 16)
        return 0;
    for (QChar c : text)
        if (c.unicode() > 0x7F || !std::isxdigit(int(c.unicode())))
            return 0;
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, 16);
    // Read as unsigned, so "FFFFFFFFFFFFFFFF" becomes -1; ButtonToHex turns it back into the same
    // text.
    return ok ? qint64(v) : 0;
}

QString ButtonToHex(qint64 button)
{
    // The unsigned view makes negative buttons round-trip; single digits are padded, so 10 becomes
    // "0A".
    QString s = QString::number(quint64(button), 16).toUpper();
    if (s.size() < 2)
        s.prepend(QLatin1Char('0'));
    return s;
}

QString PadPIN(const QString &pin)
{
    return pin.size() >= 4 ? pin : pin + QString(4 - pin.size(), QLatin1Char('?'));
}

QString CarSpendText(double value)
{
    // Fifteen significant digits, then the locale's decimal point: 7.5 becomes "7,5" where the
    // decimal point is a comma.
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return s;
}

// ---------------------------------------------------------------- records

TCarRead ReadCarRecord(TZConnection *connection, int carID, TCarRecord &record, QString *errorText)
{
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM cars WHERE CarID=\"%1\"").arg(carID);
    q.Open();
    // Failed (query not open) is kept apart from Missing (no row); errorText is set only for
    // Failed.
    if (!q.Active) {
        if (errorText)
            *errorText = readError(q);
        return TCarRead::Failed;
    }
    if (q.RecordCount == 0)
        return TCarRead::Missing;
    TCarRecord r;
    r.CarID = carID;
    r.CarName = q.FieldByName(QStringLiteral("CarName"));
    r.CarGroupID = q.FieldAsInt(QStringLiteral("CarGroupID"));
    r.CarColor = q.FieldAsInt(QStringLiteral("CarColor"));
    r.CarIconID = q.FieldAsInt(QStringLiteral("CarIconID"));
    r.CarTypeID = q.FieldAsInt(QStringLiteral("CarTypeID"));
    r.CarDescription = q.FieldByName(QStringLiteral("CarDescription"));
    r.CarDataPhone = q.FieldByName(QStringLiteral("CarDataPhone"));
    r.CarVoicePhone = q.FieldByName(QStringLiteral("CarVoicePhone"));
    r.CarIMEI = q.FieldByName(QStringLiteral("CarIMEI"));
    r.CarScheduled = q.FieldAsFlag(QStringLiteral("CarScheduled"));
    r.CarDeviceVersion = q.FieldAsInt(QStringLiteral("CarDeviceVersion"), 3);
    r.CarSpend = q.FieldAsFloat(QStringLiteral("CarSpend"), 1);
    r.CarPIN = PadPIN(q.FieldByName(QStringLiteral("CarPIN")));
    r.CarUsePIN = q.FieldAsFlag(QStringLiteral("CarUsePIN"));
    r.CarActive = q.FieldAsFlag(QStringLiteral("CarActive"));
    r.CarAUX = q.FieldAsFlag(QStringLiteral("CarAUX"));
    r.CarLink = q.FieldByName(QStringLiteral("CarLink"));
    for (int n = 1; n <= 5; ++n)
        r.CarAlarm[n - 1] = quint8(q.FieldAsInt(QStringLiteral("CarAlarm%1").arg(n)));
    r.Button = q.FieldAsInt64(QStringLiteral("Button"));
    r.MCC = q.FieldAsInt(QStringLiteral("MCC"));
    r.MNC = q.FieldAsInt(QStringLiteral("MNC"));
    // The caller's record is replaced only when the row was found.
    record = r;
    return TCarRead::Found;
}

bool ReadCarSensors(TZConnection *connection, int carID, QList<TCarSensor> &sensors, QString *errorText)
{
    // Cleared first, so a failed read leaves an empty list.
    sensors.clear();
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM carsensors WHERE CarID=\"%1\" ORDER BY SensorType, SensorPlace").arg(carID);
    q.Open();
    if (!q.Active) {
        if (errorText)
            *errorText = readError(q);
        return false;
    }
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        TCarSensor s;
        s.Name = q.FieldByName(QStringLiteral("SensorName"));
        s.SensorID = q.FieldAsInt(QStringLiteral("SensorID"));
        s.Place = q.FieldAsInt(QStringLiteral("SensorPlace"));
        s.Type = q.FieldByName(QStringLiteral("SensorType"));
        sensors.append(s);
    }
    return true;
}

TCarEditChoice LoadCarGroupChoice(TZConnection *connection, const TOMXUser &user)
{
    const TDBGroupRows groups =
        LoadDBGroups(connection, QLatin1Char('C'), user.IsAdmin, user.GroupList(TOMXUser::glCars));
    if (!groups.Ok)
        return failedChoice(groups.ErrorText);
    TCarEditChoice c;
    for (const TDBGroupRow &g : groups.Rows)
        c.Rows.append({g.ID, g.Name});
    return c;
}

TCarEditChoice LoadCarTypeChoice(TZConnection *connection)
{
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM cartypes ORDER BY CarTypeName");
    q.Open();
    if (!q.Active)
        return failedChoice(q.LastErrorText());
    TCarEditChoice c;
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        c.Rows.append({q.FieldAsInt(QStringLiteral("CarTypeID")), q.FieldByName(QStringLiteral("CarTypeName"))});
    return c;
}

// ---------------------------------------------------------------- saving

QString CarIMEICheckSQL(const QString &imei, bool isNew, int carID)
{
    // For an existing car its own row is excluded, so saving it with an unchanged IMEI is not a
    // clash.
    QString sql = QStringLiteral("SELECT CarID FROM cars WHERE CarIMEI=\"%1\" ").arg(EscapeSQL(imei));
    if (!isNew)
        sql += QStringLiteral("AND CarID<>\"%1\"").arg(carID);
    return sql;
}

bool CarIMEITaken(TZConnection *connection, const QString &imei, bool isNew, int carID)
{
    TOMXDirQuery q(connection);
    q.SQL = CarIMEICheckSQL(imei, isNew, carID);
    q.Open();
    // A failed check throws instead of returning false, so it can never pass as "IMEI free".
    if (!q.Active)
        throw EDatabaseError(QStringLiteral("Provjera IMEI-a nije uspjela: ") + readError(q), q.LastErrorCode());
    return q.RecordCount > 0;
}

QString InsertCarSQL(const TCarRecord &record, int carID)
{
    return QStringLiteral("INSERT INTO cars SET CarID=\"%1\", ").arg(carID) + carAssignments(record, true);
}

QString UpdateCarSQL(const TCarRecord &record)
{
    return QStringLiteral("UPDATE cars SET ") + carAssignments(record, false)
           + QStringLiteral(" WHERE CarID=\"%1\"").arg(record.CarID);
}

// Each new car gets one move row with this fixed time and a zero position, written in the same
// transaction as the car.
QString FirstMoveSQL(int carID)
{
    return QStringLiteral("INSERT INTO move SET CarID=\"%1\", MoveTime=\"2000-01-01\", MoveSpeed=0, MoveX=0.0, "
                          "MoveY=0.0")
        .arg(carID);
}

QString InsertCarSensorSQL(int carID, const TCarSensor &s)
{
    return QStringLiteral("INSERT INTO carsensors SET ")
           + QStringList{quoted(QStringLiteral("CarID"), carID), quoted(QStringLiteral("SensorID"), s.SensorID),
                         quoted(QStringLiteral("SensorPlace"), s.Place),
                         quoted(QStringLiteral("SensorName"), EscapeSQL(s.Name)),
                         quoted(QStringLiteral("SensorType"), EscapeSQL(s.Type))}
                 .join(QStringLiteral(", "));
}

TCarSave SaveCarRecord(TZConnection *connection, TCarRecord &record, bool isNew, const QList<TCarSensor> *sensors,
                       int idBase)
{
    // Held until the function returns, covering both the IMEI check and the writes.
    TNamedLock imeiLock(connection, QStringLiteral("cars.CarIMEI"));
    if (isNew) {
        // The IMEI is checked before a new ID is taken, so a clash returns without allocating one.
        if (CarIMEITaken(connection, record.CarIMEI, true, 0))
            return TCarSave::IMEITaken;
        // Padded on the caller's record too, so it holds the same PIN as the database afterwards.
        record.CarPIN = PadPIN(record.CarPIN);
        TNewID id(connection, QStringLiteral("cars"), QStringLiteral("CarID"), idBase);
        TTransaction transaction(connection);
        exec(connection, InsertCarSQL(record, id.value()));
        exec(connection, FirstMoveSQL(id.value()));
        if (sensors)
            for (const TCarSensor &s : *sensors)
                exec(connection, InsertCarSensorSQL(id.value(), s));
        transaction.commit();
        // The new ID is copied into the record only after a successful commit.
        record.CarID = id.value();
        return TCarSave::Saved;
    }
    TTransaction transaction(connection);
    // The row is locked inside the transaction before the IMEI check; the message is the one
    // reported if the car has meanwhile been deleted.
    LockRowForSave(connection, QStringLiteral("cars"), QStringLiteral("CarID"), record.CarID,
                   QStringLiteral("Vozilo je u međuvremenu obrisano; ništa nije spremljeno."));
    if (CarIMEITaken(connection, record.CarIMEI, false, record.CarID))
        return TCarSave::IMEITaken;
    record.CarPIN = PadPIN(record.CarPIN);
    exec(connection, UpdateCarSQL(record));
    if (sensors) {
        // With a sensor list, the car's sensors are replaced as a whole; a null list leaves them
        // untouched.
        exec(connection, QStringLiteral("DELETE FROM carsensors WHERE CarID=\"%1\"").arg(record.CarID));
        for (const TCarSensor &s : *sensors)
            exec(connection, InsertCarSensorSQL(record.CarID, s));
    }
    transaction.commit();
    return TCarSave::Saved;
}

// ---------------------------------------------------------------- deleting

QStringList CarDeleteTables()
{
    // 29 tables with a CarID column, cars itself among them; DeleteCarRows deletes from them in
    // this order.
    return {QStringLiteral("ad"),        QStringLiteral("alarms"),        QStringLiteral("alarmgencar"),
            QStringLiteral("button"),    QStringLiteral("carbus"),        QStringLiteral("cars"),
            QStringLiteral("carevents"), QStringLiteral("carfiles"),      QStringLiteral("carmt"),
            QStringLiteral("carsensors"), QStringLiteral("carcommands"),  QStringLiteral("drivetroskovi"),
            QStringLiteral("errors"),    QStringLiteral("fuel"),          QStringLiteral("messagecars"),
            QStringLiteral("mm"),        QStringLiteral("motor"),         QStringLiteral("move"),
            QStringLiteral("movebts"),   QStringLiteral("moveex"),        QStringLiteral("moverpm"),
            QStringLiteral("pwr"),       QStringLiteral("rfid"),          QStringLiteral("status"),
            QStringLiteral("temperature"), QStringLiteral("useralarms"),  QStringLiteral("totalkm"),
            QStringLiteral("totalhour"), QStringLiteral("weight")};
}

TCarDeleteResult DeleteCarRows(TZConnection *connection, int carID, const TCarDeleteProgress &progress,
                               const std::atomic_bool *cancel)
{
    TCarDeleteResult result;
    const QStringList tables = CarDeleteTables();
    QString table;
    try {
        // All deletions share one transaction, so a cancel or error anywhere leaves every table as
        // it was.
        TTransaction transaction(connection);
        for (int i = 0; i < tables.size(); ++i) {
            // Cancel is checked before each table; returning here skips commit(), and
            // CarDeleteResultText reports that nothing was deleted.
            if (cancel && cancel->load()) {
                result.Ok = false;
                result.Cancelled = true;
                return result;
            }
            table = tables.at(i);
            // Called with a 1-based table number and the total, e.g. 1 of 29 for "ad".
            if (progress)
                progress(i + 1, int(tables.size()), table);
            try {
                exec(connection,
                     QStringLiteral("DELETE FROM %1 WHERE CarID=\"%2\"").arg(table, QString::number(carID)));
            } catch (const EDatabaseError &e) {
                // Only a missing table is tolerated and listed in SkippedTables; any other error
                // goes to the outer catch.
                if (e.code() != ER_NO_SUCH_TABLE)
                    throw;
                result.SkippedTables << table;
            }
        }
        // Cleared so that a failed commit is reported without a table name.
        table.clear();
        transaction.commit();
    } catch (const EDatabaseError &e) {
        result.Ok = false;
        result.ErrorText = e.message();
        result.ErrorCode = e.code();
        result.FailedTable = table;
    }
    return result;
}

QString CarDeleteResultText(const TCarDeleteResult &result)
{
    // An empty text means the deletion succeeded.
    if (result.Ok)
        return QString();
    if (result.Cancelled)
        return QStringLiteral("Brisanje vozila je prekinuto; ništa nije obrisano.");
    if (result.FailedTable.isEmpty())
        return QStringLiteral("Vozilo nije obrisano: %1").arg(result.ErrorText);
    return QStringLiteral("Vozilo nije obrisano (tablica %1): %2").arg(result.FailedTable, result.ErrorText);
}
