/*
 * Reads and writes the button table, the log of key registrations per vehicle. LoadDriverEvents
 * runs the period query built by DriverEventsSQL, which joins each row to its vehicle, the driver
 * holding its key and that driver's group, and it reports a failed read in the list instead of
 * raising. InsertDriverEvent and DeleteDriverEvent each build one statement from the same four
 * values. LoadEventVehicles and LoadEventDrivers fill the dialog's two choices through loadChoice
 * and limit non-administrators to rows without a group or of their linked groups.
 */
#include "drivers/omxcDriverEvents.h"
#include "db/omxcDirQuery.h"
#include "login/omxcUser.h"
#include "logs/omxcPeriod.h"

#include <QLoggingCategory>

// The category name is shared with the other driver files, so one logging rule switches all of
// their warnings.
Q_LOGGING_CATEGORY(lcDriverEvents, "m4.drivers")

namespace {

// Falls back to a fixed text when there is no connection, it is closed, or the query left no error
// text, so a failed read never reports an empty error.
QString readError(const TOMXDirQuery &q)
{
    return q.Connection && q.Connection->Connected() && !q.LastErrorText().isEmpty()
               ? q.LastErrorText()
               : QStringLiteral("Not connected to the database");
}

// The letter stored in ButtonLogin; LoadDriverEvents reads only "Y" back as a log-in.
QString loginFlag(bool login)
{
    return login ? QStringLiteral("Y") : QStringLiteral("N");
}

// sql must select the value first and the shown text second, because rows are copied by column
// index. A failed open gives Ok false, no rows and the error, and logs a warning.
TEventChoice loadChoice(TZConnection *connection, const QString &sql)
{
    TEventChoice choice;
    TOMXDirQuery q(connection);
    q.SQL = sql;
    q.Open();
    if (!q.Active) {
        choice.Ok = false;
        choice.ErrorText = readError(q);
        qCWarning(lcDriverEvents).noquote() << "choice not read:" << choice.ErrorText;
        return choice;
    }
    choice.Rows.reserve(q.RecordCount);
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        choice.Rows.append({q.FieldByIndex(0), q.FieldByIndex(1)});
    return choice;
}

} // namespace

// Only builds the text. For a non-administrator the group filter sits between WHERE and the period
// condition and ends in " AND ". A row whose key no driver holds gets a NULL DriverGroupID from
// the left join, so it passes neither group test and only administrators see it.
QString DriverEventsSQL(TDateTime start, TDateTime end, bool isAdmin, const QString &groupList)
{
    // The dbgroups join also requires DBType "D", so a group of another type with the same ID is
    // not taken as the driver's group.
    QString sql = QStringLiteral("SELECT A.*, B.CarName, C.DriverID, C.DriverName, C.DriverGroupID, D.DBGroupName "
                                 "FROM button AS A LEFT JOIN cars AS B ON A.CarID=B.CarID LEFT JOIN drivers AS C "
                                 "ON A.Button=C.Button LEFT JOIN dbgroups AS D ON C.DriverGroupID=D.DBGroupID AND "
                                 "D.DBType=\"D\" WHERE ");
    if (!isAdmin)
        sql += QStringLiteral("((C.DriverGroupID=0) OR (C.DriverGroupID in (%1))) AND ").arg(groupList);
    return sql + PeriodCondition(QStringLiteral("A.ButtonTime"), start, end)
           + QStringLiteral(" ORDER BY A.CarID,A.ButtonTime");
}

TDriverEventList LoadDriverEvents(TZConnection *connection, TDateTime start, TDateTime end, const TOMXUser &user)
{
    TDriverEventList list;
    TOMXDirQuery q(connection);
    q.SQL = DriverEventsSQL(start, end, user.IsAdmin, user.GroupList(TOMXUser::glDrivers));
    q.Open();
    if (!q.Active) {
        list.Ok = false;
        list.ErrorText = readError(q);
        qCWarning(lcDriverEvents).noquote() << "driver events not read:" << list.ErrorText;
        return list;
    }
    list.Rows.reserve(q.RecordCount);
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        TDriverEventRow r;
        r.CarID = q.FieldAsInt(QStringLiteral("CarID"), 0);
        r.CarName = q.FieldByName(QStringLiteral("CarName"));
        r.DriverID = q.FieldAsInt(QStringLiteral("DriverID"), 0);
        r.Button = q.FieldByName(QStringLiteral("Button"));
        // Any ButtonLogin other than exactly "Y" counts as a log-out.
        r.Login = q.FieldByName(QStringLiteral("ButtonLogin")) == QLatin1String("Y");
        r.Time = q.FieldAsDateTime(QStringLiteral("ButtonTime"));
        r.DriverName = q.FieldByName(QStringLiteral("DriverName"));
        // Group ID 0, which is also the default when the field cannot be read as a number, picks
        // the fixed ungrouped name instead of DBGroupName.
        r.DriverGroup = q.FieldAsInt(QStringLiteral("DriverGroupID"), 0) == 0 ? QStringLiteral("Negrupirano")
                                                                              : q.FieldByName(QStringLiteral("DBGroupName"));
        list.Rows.append(r);
    }
    return list;
}

// The key text is escaped and written as given; the time goes through DateTimeToSQL, the same
// conversion DeleteDriverEvent uses to find the row.
void InsertDriverEvent(TZConnection *connection, int carID, TDateTime time, const QString &button, bool login)
{
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("INSERT INTO button SET CarID=\"%1\", ButtonTime=\"%2\", Button=\"%3\", ButtonLogin=\"%4\"")
                .arg(QString::number(carID), DateTimeToSQL(time), EscapeSQL(button), loginFlag(login));
    q.ExecSQL();
}

void DeleteDriverEvent(TZConnection *connection, int carID, TDateTime time, const QString &button, bool login)
{
    // Its text would name other rows (or none): the row cannot be told by it.
    if (!time.isValid())
        throw EDatabaseError(QStringLiteral("The registration's time is no valid date; nothing was deleted."));
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("DELETE FROM button WHERE CarID=%1 AND ButtonTime=\"%2\" AND Button=\"%3\" AND "
                           "ButtonLogin=\"%4\"")
                .arg(QString::number(carID), DateTimeToSQL(time), EscapeSQL(button), loginFlag(login));
    q.ExecSQL();
}

// Administrators get every vehicle; others get group 0 and the groups in their vehicle-group list.
TEventChoice LoadEventVehicles(TZConnection *connection, const TOMXUser &user)
{
    if (user.IsAdmin)
        return loadChoice(connection, QStringLiteral("SELECT CarID,CarName FROM cars ORDER BY CarName"));
    return loadChoice(connection, QStringLiteral("SELECT CarID,CarName FROM cars WHERE (CarGroupID=0) OR "
                                                 "(CarGroupID in (%1)) ORDER BY CarName")
                                      .arg(user.GroupList(TOMXUser::glCars)));
}

// Only drivers with a nonzero key are offered, because a registration is written by key.
TEventChoice LoadEventDrivers(TZConnection *connection, const TOMXUser &user)
{
    if (user.IsAdmin)
        return loadChoice(connection,
                          QStringLiteral("SELECT Button,DriverName FROM drivers WHERE Button<>0 ORDER BY DriverName"));
    return loadChoice(connection, QStringLiteral("SELECT Button,DriverName FROM drivers WHERE (Button<>0) AND "
                                                 "((DriverGroupID=0) OR (DriverGroupID in (%1))) ORDER BY DriverName")
                                      .arg(user.GroupList(TOMXUser::glDrivers)));
}
