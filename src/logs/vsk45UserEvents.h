#pragma once
// "User events": the log-ins recorded in userevents for a period, grouped by user, with
// the console's own log-in highlighted.
#include "logs/vsk45PeriodEvents.h"

struct TUserEventListRow;

class TConsoleContext;
class TfrmUserEvents : public TfrmPeriodEvents {
    Q_OBJECT
public:
    explicit TfrmUserEvents(QWidget *parent = nullptr);

    // Columns of cxEventView.
    enum Column {
        cxEventViewUserID,
        cxEventViewUser,
        cxEventViewStart,
        cxEventViewEnd,
        cxEventViewDuration,
        cxEventViewApplication,
        cxEventViewHost,
        cxEventViewConnectionID,
    };

    // Inputs handed over by the opener.
    void setAdminEmail(const QString &email) { m_adminEmail = email; }
    void setDataDir(const QString &dir) { m_dataDir = dir; }
    void setConnectionID(int id) { m_connectionID = id; }
    // What the console hands every window: connection, connection number, data
    // folder and report address.
    void setContext(TConsoleContext &context);
    int connectionID() const { return m_connectionID; }

    // Reloads the period's rows; when the read fails the grid keeps its rows and the
    // status line shows the error.
    void acRefreshExecute() override;

private:
    void fillRecord(int record, const TUserEventListRow &row);
    void cxEventViewCustomDrawCell(TGridCellDraw *e);

    QString m_adminEmail;
    QString m_dataDir;
    int m_connectionID = 0;
};
