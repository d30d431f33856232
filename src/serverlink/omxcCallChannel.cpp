/*
 * Drives the console's row in the systemcall table, keyed by ConnectionID. Registration replaces
 * the row, RequestOperation writes an operation and marks the response pending, the server writes
 * a response code, and PollResponse reads it and resets answered rows to idle. ResponseText and
 * OperationDescription turn codes into status texts and names. Each write goes through exec, one
 * fresh query per statement.
 */
#include "serverlink/omxcCallChannel.h"
#include "db/omxcDirQuery.h"
#include "db/omxcGuards.h"

namespace {

void exec(TZConnection *connection, const QString &sql)
{
    TOMXDirQuery q(connection);
    q.SQL = sql;
    q.ExecSQL();
}

QString lineText(int line, const char *state)
{
    return QStringLiteral("[Line %1] %2").arg(line).arg(QString::fromUtf8(state));
}

} // namespace

void RegisterCallChannel(int connectionID, TZConnection *connection)
{
    // The server reads the table at any moment: it never sees the row half-replaced.
    TTransaction transaction(connection);
    // Delete then insert inside one transaction; if either statement raises, commit is never
    // reached.
    exec(connection, QStringLiteral("DELETE FROM systemcall WHERE ConnectionID=\"%1\"").arg(connectionID));
    exec(connection, QStringLiteral("INSERT INTO systemcall SET ConnectionID=\"%1\", ConnectionStart=now()")
                         .arg(connectionID));
    transaction.commit();
}

void UnregisterCallChannel(int connectionID, TZConnection *connection)
{
    exec(connection, QStringLiteral("DELETE FROM systemcall WHERE ConnectionID=\"%1\"").arg(connectionID));
}

void RequestOperation(int connectionID, int operation, const QString &parameters, TZConnection *connection,
                      int userID)
{
    // ResponseID 65535 (crPending) marks the request unanswered, so a poll made before the server
    // replies shows the pending text instead of an older answer. The parameters go through
    // EscapeSQL because they are free text inside a quoted value.
    exec(connection, QStringLiteral("UPDATE systemcall SET OperationTime=now(), OperationID=\"%1\", "
                                    "OperationParams=\"%2\", UserID=\"%3\", ResponseID=65535 "
                                    "WHERE ConnectionID=\"%4\"")
                         .arg(QString::number(operation), EscapeSQL(parameters), QString::number(userID),
                              QString::number(connectionID)));
}

TCallResponse ReadResponse(int connectionID, TZConnection *connection)
{
    TCallResponse r;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT * FROM systemcall WHERE ConnectionID=\"%1\"").arg(connectionID);
    q.Open();
    // A failed read leaves Code at crPending, so the status is still filled; ReadFailed tells this
    // case apart from a missing row, which also keeps crPending.
    if (q.Failed()) {
        r.ReadFailed = true;
        r.ErrorText = q.LastErrorText();
        qCWarning(lcDb) << "reading the call channel row failed:" << r.ErrorText;
    } else if (q.RecordCount > 0) {
        r.Code = q.FieldAsInt(QStringLiteral("ResponseID"), crPending);
        r.Text = q.FieldByName(QStringLiteral("ResponseParams"));
        // The cast keeps the low 8 bits, so a stored 300 would read as 44.
        r.Line = quint8(q.FieldAsInt(QStringLiteral("ResponseLine"), 0));
        r.Time = SQLToDateTime(q.FieldByName(QStringLiteral("ResponseTime")));
    }
    r.Status = ResponseText(r.Code, r.Line, r.Text);
    return r;
}

TCallVehicleChoice LoadCallVehicles(TZConnection *connection)
{
    TCallVehicleChoice choice;
    TOMXDirQuery q(connection);
    q.SQL = QStringLiteral("SELECT CarID, CarName FROM cars ORDER BY CarName");
    q.Open();
    // A query that did not fail but is not active counts as a failure too.
    if (q.Failed() || !q.Active) {
        choice.Ok = false;
        choice.ErrorText = q.LastErrorText();
        qCWarning(lcDb) << "reading the vehicle list failed:" << choice.ErrorText;
        return choice;
    }
    choice.Rows.reserve(q.RecordCount);
    // Walks RecordCount rows, calling Next after each append.
    for (int i = 0; i < q.RecordCount; ++i, q.Next())
        choice.Rows.append({q.FieldAsInt(QStringLiteral("CarID"), 0), q.FieldByName(QStringLiteral("CarName"))});
    return choice;
}

TCallResponse PollResponse(int connectionID, TZConnection *connection)
{
    TCallResponse r = ReadResponse(connectionID, connection);
    // An idle row yields an empty status; a pending row is left untouched, so the next poll reads
    // it again.
    if (r.Code == crIdle) {
        r.Status.clear();
    } else if (r.Code != crPending) {
        ResetResponse(connectionID, r.Code, connection);
    }
    return r;
}

void ResetResponse(int connectionID, int code, TZConnection *connection)
{
    exec(connection, QStringLiteral("UPDATE systemcall SET ResponseID=0, ResponseParams=\"\" "
                                    "WHERE ConnectionID=\"%1\" AND ResponseID=\"%2\"")
                         .arg(connectionID)
                         .arg(code));
}

QString ResponseText(int code, int line, const QString &text)
{
    // Codes 33 and 34 show the server's text unchanged and 32 appends a suffix to it; codes 1, 3
    // and 17 prefix the line number; any code not listed gets the unknown-status text.
    switch (code) {
    case 0: return QStringLiteral("Spavam");
    case 1: return lineText(line, "Spajam se on-line...");
    case 2: return QStringLiteral("Greška: nema slobodnih linija");
    case 3: return lineText(line, "Spajanje u tijeku...");
    case 17: return lineText(line, "Odspojen");
    case 32: return text + QStringLiteral(" spreman");
    case 33:
    case 34: return text;
    case 64: return QStringLiteral("Postavljen novi plan rada");
    case 65: return QStringLiteral("Plan rada preuzet");
    case 66: return QStringLiteral("Pokrenut automatski plan rada");
    case 67: return QStringLiteral("Pokrenuto preuzimanje memorije za jedno vozilo");
    case crPending: return QStringLiteral("Procesiram...");
    default: return QStringLiteral("Nepoznat status");
    }
}

QString OperationDescription(int operation)
{
    // Each known operation code maps to an English name; unknown codes give an empty string.
    switch (operation) {
    case coOnlineCall: return QStringLiteral("On-line call");
    case coDisconnect: return QStringLiteral("Disconnect");
    case coGetVersion: return QStringLiteral("Get version");
    case coGetLineStatus: return QStringLiteral("Get status of line");
    case coGetReadStatus: return QStringLiteral("Get read status");
    case coSetSchedule: return QStringLiteral("Set schedule mode");
    case coGetScheduleLeft: return QStringLiteral("Get schedule left");
    case coStartSchedule: return QStringLiteral("Start schedule mode");
    case coStartScheduleOneVehicle: return QStringLiteral("Start schedule for one vehicle");
    default: return QString();
    }
}
