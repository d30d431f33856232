/*
 * Reads and writes alarm generator rules: the alarmgen row, its vehicle rows in alarmgencar and
 * its zone rows in alarmgenzone. Loading turns the row into TAlarmSettings and the member tables
 * into ID sets. AlarmRowValues turns settings back into the row to write. AlarmChanges compares
 * that row and the tree's checked members with what was loaded. SaveAlarmRule applies the result
 * in one transaction, locking the rule row before member inserts, deleting removed members in
 * batches and inserting only added IDs that have no row yet.
 */
#include "alarms/omxcAlarmGen.h"

#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"

#include <algorithm>

namespace {

// The time of day of a date-time column, whose date may be one the calendar lacks
// ("0000-00-00 06:00:00"): only the time counts. 0 for a time that cannot be read.
int timeOfDay(const QString &text)
{
    // Only text with a space at index 10 is cut: "0000-00-00 06:00:00" becomes "06:00:00", 21600
    // s; other text is parsed whole.
    const TDateTime t = SQLToDateTime(text.size() > 11 && text.at(10) == u' ' ? text.mid(11) : text);
    return t.isValid() ? t.secondOfDay() : 0;
}

// Member rows go in a few multi-row statements, never one statement per row.
constexpr int kRowsPerInsert = 20000;
// 2500 removed IDs make three DELETEs, of 1000, 1000 and 500.
constexpr int kIDsPerDelete = 1000;

QString quoted(int value)
{
    // Numbers become double-quoted literals like text; the text overload escapes its content with
    // EscapeSQL.
    return QLatin1Char('"') + QString::number(value) + QLatin1Char('"');
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + EscapeSQL(text) + QLatin1Char('"');
}

void run(TOMXDirQuery &q, const QString &sql)
{
    q.SQL = sql;
    q.ExecSQL();
}

void noteReadFailure(const TOMXDirQuery &q, const char *what, int id, QString &errorText)
{
    errorText = q.LastErrorText();
    qCWarning(lcDb, "reading the %s of alarm rule %d failed: %s", what, id, qUtf8Printable(errorText));
}

bool readFailed(const TOMXDirQuery &q, const char *what, int id, QString &errorText)
{
    // A read fails when the query reports an error or did not end up open.
    if (!q.Failed() && q.Active)
        return false;
    noteReadFailure(q, what, id, errorText);
    return true;
}

// The IDs of a rule's member rows, streamed; false on a failed read.
bool readIDs(TOMXDirQuery &q, int id, const QString &table, const QString &column, QSet<int> &ids)
{
    // The first field is read as an integer, 0 when unreadable; the set folds duplicate member
    // rows into one ID.
    q.SQL = QStringLiteral("SELECT %1 FROM %2 WHERE AlarmGenID=%3").arg(column, table, quoted(id));
    return q.OpenStreamed([&ids](const char *const *f, const unsigned long *len) {
        ids.insert(int(RawToInt64Def(f[0], len[0], 0)));
    });
}

TIDSet loadIDs(TZConnection *connection, int id, const char *table, const char *column)
{
    TIDSet result;
    TOMXDirQuery q(connection);
    if (!readIDs(q, id, QLatin1String(table), QLatin1String(column), result.IDs)) {
        // IDs streamed before the failure are dropped, so a failed result is always empty.
        result.Ok = false;
        result.IDs.clear();
        noteReadFailure(q, table, id, result.ErrorText);
    }
    return result;
}

void diffMembers(const TAlarmMembers &m, QList<int> &removed, QList<int> &added)
{
    // Loaded {1, 2, 5}, Shown {1, 2, 3}, Checked [3, 1, 3] give added [3] once and removed [2]; 5
    // stays because the tree does not show it. Added keeps the tree's order and removed is sorted,
    // since it comes from set iteration.
    QSet<int> checked;
    checked.reserve(m.Checked.size());
    for (int id : m.Checked) {
        if (checked.contains(id))
            continue;
        checked.insert(id);
        if (!m.Loaded.contains(id))
            added.append(id);
    }
    for (int id : m.Loaded)
        if (m.Shown.contains(id) && !checked.contains(id))
            removed.append(id);
    std::sort(removed.begin(), removed.end());
}

// Removes the rows of the removed members (duplicates too) and adds a row for each added
// member that has none yet, so a row another client added meanwhile is not doubled.
void writeMembers(TOMXDirQuery &q, const QString &table, const QString &column, int id, const QList<int> &removed,
                  const QList<int> &added)
{
    // A delete by ID takes every row of that ID, duplicates included.
    for (qsizetype at = 0; at < removed.size(); at += kIDsPerDelete) {
        QStringList ids;
        for (int i : removed.mid(at, kIDsPerDelete))
            ids << QString::number(i);
        run(q, QStringLiteral("DELETE FROM %1 WHERE AlarmGenID=%2 AND %3 IN (%4)")
                   .arg(table, quoted(id), column, ids.join(QLatin1Char(','))));
    }
    if (added.isEmpty())
        return;
    // A plain read: the rule's row, locked first, keeps other saves of the rule out until
    // commit. Locking the member rows instead walks every deleted row still in the index.
    QSet<int> present;
    present.reserve(added.size());
    // Rows present now, including ones another save committed after the rule was loaded; a failed
    // read aborts the save by throwing.
    if (!readIDs(q, id, table, column, present))
        throw EDatabaseError(q.LastErrorText(), q.LastErrorCode());
    // The statement is written in place: at 10 000 rows building it shows beside the insert.
    const QString head = QStringLiteral("INSERT INTO %1 (AlarmGenID, %2) VALUES ").arg(table, column);
    const QString rule = QLatin1Char('(') + QString::number(id) + QLatin1Char(',');
    QString sql;
    int rows = 0;
    auto flush = [&] {
        if (rows == 0)
            return;
        run(q, sql);
        rows = 0;
    };
    for (int i : added) {
        if (present.contains(i))
            continue;
        if (rows == 0) {
            sql.clear();
            // Per row, the rule prefix plus 13 characters for the ID, ')' and ','; the count is
            // capped at kRowsPerInsert, the most one statement holds.
            sql.reserve(head.size() + int(qMin<qsizetype>(added.size(), kRowsPerInsert)) * (rule.size() + 13));
            sql += head;
        } else {
            sql += QLatin1Char(',');
        }
        sql += rule;
        sql += QString::number(i);
        sql += QLatin1Char(')');
        // 45000 new IDs make statements of 20000, 20000 and 5000; when every added ID is present
        // nothing is sent.
        if (++rows >= kRowsPerInsert)
            flush();
    }
    flush();
}

} // namespace

QStringList AlarmTypeLetters()
{
    return {AlarmType::NoIdent, AlarmType::LongStop, AlarmType::NightParking, AlarmType::LeaveZones,
            AlarmType::EnterZones};
}

QString AlarmTypeDescription(const QString &type)
{
    if (type == AlarmType::NoIdent)
        return QStringLiteral("No identification");
    if (type == AlarmType::LongStop)
        return QStringLiteral("Long stop");
    if (type == AlarmType::NightParking)
        return QStringLiteral("Wrong night parking");
    if (type == AlarmType::LeaveZones)
        return QStringLiteral("Leave zones");
    if (type == AlarmType::EnterZones)
        return QStringLiteral("Enter zones");
    return QString();
}

bool AlarmTypeHasZones(const QString &type)
{
    return type == AlarmType::LeaveZones || type == AlarmType::EnterZones;
}

TAlarmList LoadAlarmRules(TZConnection *connection)
{
    TAlarmList result;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM alarmgen ORDER BY AlarmGenID");
    q.Open();
    // On a failed read the list has Ok false and no rows.
    if (q.Failed() || !q.Active) {
        result.Ok = false;
        result.ErrorText = q.LastErrorText();
        qCWarning(lcDb) << "reading the alarm rules failed:" << result.ErrorText;
        return result;
    }
    result.Rows.reserve(q.RecordCount);
    // Next() runs in the loop's step, after each row is appended; the ID is read with 0 as its
    // default.
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        result.Rows.append({q.FieldAsInt(QStringLiteral("AlarmGenID"), 0), q.FieldAsFlag(QStringLiteral("Active")),
                            q.FieldByName(QStringLiteral("AlarmGenType"))});
    return result;
}

TAlarmZoneChoice LoadAlarmZoneChoice(TZConnection *connection)
{
    TAlarmZoneChoice choice;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT ZoneID, ZoneName FROM zones ORDER BY ZoneName");
    q.Open();
    if (q.Failed() || !q.Active) {
        choice.Ok = false;
        choice.ErrorText = q.LastErrorText();
        qCWarning(lcDb) << "reading the zone list failed:" << choice.ErrorText;
        return choice;
    }
    choice.Rows.reserve(q.RecordCount);
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        choice.Rows.append({q.FieldAsInt(QStringLiteral("ZoneID"), 0), q.FieldByName(QStringLiteral("ZoneName"))});
    return choice;
}

TAlarmRuleRead LoadAlarmRule(TZConnection *connection, int id)
{
    TAlarmRuleRead result;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM alarmgen WHERE AlarmGenID=%1").arg(quoted(id));
    q.Open();
    if (readFailed(q, "settings", id, result.ErrorText)) {
        result.Ok = false;
        return result;
    }
    // A rule deleted meanwhile reads as no rows: Ok false, with a message naming the ID.
    if (q.RecordCount == 0) {
        result.Ok = false;
        result.ErrorText = QStringLiteral("Alarm %1 više ne postoji.").arg(id);
        return result;
    }
    TAlarmSettings &s = result.Settings;
    s.Active = q.FieldAsFlag(QStringLiteral("Active"));
    s.Type = q.FieldByName(QStringLiteral("AlarmGenType"));
    const int from = timeOfDay(q.FieldByName(QStringLiteral("AlarmFrom")));
    const int till = timeOfDay(q.FieldByName(QStringLiteral("AlarmTill")));
    // The table holds one window, so all three pairs get it; AlarmRowValues writes back only the
    // saved type's pair.
    s.NoIdentFrom = s.LongStopFrom = s.NightParkFrom = from;
    s.NoIdentTill = s.LongStopTill = s.NightParkTill = till;
    s.Stop = std::clamp(q.FieldAsInt(QStringLiteral("AlarmStop"), 0), 0, 86399);
    s.StopPeriod = q.FieldByName(QStringLiteral("AlarmStopPeriod"));
    // The long-stop and night-parking zones share this column.
    s.ZoneID = s.NightParkZoneID = q.FieldAsInt(QStringLiteral("AlarmStopOutZoneID"), 0);
    return result;
}

QString AlarmWindowTime(int seconds)
{
    // Adding 86400 puts the time on day 1 of the scale; 21600 is written as 06:00:00 of that day.
    return DateTimeToSQL(TDateTime::fromSeconds(86400 + int64_t(std::clamp(seconds, 0, 86399))));
}

TAlarmRow AlarmRowValues(const TAlarmSettings &s)
{
    TAlarmRow row;
    row.Active = s.Active ? QStringLiteral("Y") : QStringLiteral("N");
    row.Type = s.Type;
    // Every type starts from the default window, stop 1 and zone 0, so a save after a type change
    // resets the columns the new type does not use.
    row.From = AlarmDefaultFrom;
    row.Till = AlarmDefaultTill;
    row.StopPeriod = s.StopPeriod;
    if (s.Type == AlarmType::NoIdent) {
        row.From = AlarmWindowTime(s.NoIdentFrom);
        row.Till = AlarmWindowTime(s.NoIdentTill);
    } else if (s.Type == AlarmType::LongStop) {
        row.From = AlarmWindowTime(s.LongStopFrom);
        row.Till = AlarmWindowTime(s.LongStopTill);
        row.Stop = s.Stop > 0 ? s.Stop : 1;
        row.ZoneID = s.ZoneID;
    } else if (s.Type == AlarmType::NightParking) {
        row.From = AlarmWindowTime(s.NightParkFrom);
        row.Till = AlarmWindowTime(s.NightParkTill);
        row.ZoneID = s.NightParkZoneID;
    }
    return row;
}

TIDSet LoadAlarmCars(TZConnection *connection, int id)
{
    return loadIDs(connection, id, "alarmgencar", "CarID");
}

TIDSet LoadAlarmZones(TZConnection *connection, int id)
{
    return loadIDs(connection, id, "alarmgenzone", "ZoneID");
}

TAlarmChanges AlarmChanges(int id, const TAlarmRow &loaded, const TAlarmRow &now, const TAlarmMembers *cars,
                           const TAlarmMembers *zones)
{
    TAlarmChanges c;
    c.ID = id;
    c.Row = now;
    c.RowChanged = !(loaded == now);
    if (cars)
        diffMembers(*cars, c.CarsRemoved, c.CarsAdded);
    if (zones) {
        // With a type without zones, the zone tree is ignored and rows are cleared only if any
        // were loaded: a leave-zones rule with three zones changed to long stop sets ZonesCleared.
        if (AlarmTypeHasZones(now.Type))
            diffMembers(*zones, c.ZonesRemoved, c.ZonesAdded);
        else
            c.ZonesCleared = !zones->Loaded.isEmpty();
    }
    return c;
}

void SaveAlarmRule(TZConnection *connection, const TAlarmChanges &c)
{
    // Nothing changed: no transaction is opened.
    if (c.isEmpty())
        return;
    TTransaction transaction(connection);
    TOMXDirQuery q(connection);
    // The lock is taken only when rows will be inserted, since only writeMembers' read of present
    // rows needs it.
    if (!c.CarsAdded.isEmpty() || !c.ZonesAdded.isEmpty()) {
        // Before any read of the transaction, so that its snapshot comes after the save
        // of the rule that held the lock.
        q.SQL = QStringLiteral("SELECT AlarmGenID FROM alarmgen WHERE AlarmGenID=%1 FOR UPDATE").arg(quoted(c.ID));
        q.Open();
        if (q.Failed())
            throw EDatabaseError(q.LastErrorText(), q.LastErrorCode());
        q.Close();
    }
    if (c.RowChanged) {
        const TAlarmRow &r = c.Row;
        run(q, QStringLiteral("UPDATE alarmgen SET Active=%1, AlarmGenType=%2, AlarmFrom=%3, AlarmTill=%4, "
                              "AlarmStop=%5, AlarmStopPeriod=%6, AlarmStopOutZoneID=%7 WHERE AlarmGenID=%8")
                   .arg(quoted(r.Active), quoted(r.Type), quoted(r.From), quoted(r.Till), QString::number(r.Stop),
                        quoted(r.StopPeriod), quoted(r.ZoneID), quoted(c.ID)));
    }
    // Cars go first, then zones, all deleted or diffed; everything commits together at the end.
    writeMembers(q, QStringLiteral("alarmgencar"), QStringLiteral("CarID"), c.ID, c.CarsRemoved, c.CarsAdded);
    if (c.ZonesCleared)
        run(q, QStringLiteral("DELETE FROM alarmgenzone WHERE AlarmGenID=%1").arg(quoted(c.ID)));
    else
        writeMembers(q, QStringLiteral("alarmgenzone"), QStringLiteral("ZoneID"), c.ID, c.ZonesRemoved, c.ZonesAdded);
    transaction.commit();
}

int AddAlarmRule(TZConnection *connection, int idBase)
{
    TNewID id(connection, QStringLiteral("alarmgen"), QStringLiteral("AlarmGenID"), idBase);
    TOMXDirQuery q(connection);
    run(q, QStringLiteral("INSERT INTO alarmgen SET AlarmGenID=%1, Active=\"Y\", AlarmGenType=\"I\", AlarmFrom=%2, "
                          "AlarmTill=%3")
               .arg(quoted(id.value()), quoted(AlarmDefaultFrom), quoted(AlarmDefaultTill)));
    // release() is called only after the insert statement has run.
    id.release();
    return id.value();
}

void DeleteAlarmRule(TZConnection *connection, int id)
{
    TTransaction transaction(connection);
    TOMXDirQuery q(connection);
    // The rule row and both member tables go together, committed after all three deletes.
    run(q, QStringLiteral("DELETE FROM alarmgen WHERE AlarmGenID=%1").arg(quoted(id)));
    run(q, QStringLiteral("DELETE FROM alarmgencar WHERE AlarmGenID=%1").arg(quoted(id)));
    run(q, QStringLiteral("DELETE FROM alarmgenzone WHERE AlarmGenID=%1").arg(quoted(id)));
    transaction.commit();
}

int FitWindowFrom(int from, int till, bool overMidnight)
{
    // Over midnight, a from before till is raised to till: till 06:00 with from set to 05:00 gives
    // 06:00.
    if (overMidnight)
        return from < till ? till : from;
    // In a day window, a from after till drops to till: 20:00 with till 18:00 gives 18:00.
    return from > till ? till : from;
}

int FitWindowTill(int from, int till, bool overMidnight)
{
    // Over midnight a till after from drops to from; otherwise a till before from rises to it.
    if (overMidnight)
        return till > from ? from : till;
    return till < from ? from : till;
}
