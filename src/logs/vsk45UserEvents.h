#pragma once
// "User events": the log-ins recorded in userevents for a period, grouped by user, with
// the console's own log-in highlighted.
#include "logs/vsk45PeriodEvents.h"

class TfrmUserEvents : public TfrmPeriodEvents {
    Q_OBJECT
public:
    explicit TfrmUserEvents(QWidget *parent = nullptr);

    // Inputs handed over by the opener.
    void setAdminEmail(const QString &email) { m_adminEmail = email; }
    void setDataDir(const QString &dir) { m_dataDir = dir; }
    void setConnectionID(int id) { m_connectionID = id; }
    int connectionID() const { return m_connectionID; }

    // Grid columns
    int cxEventViewUserID = -1;
    int cxEventViewUser = -1;
    int cxEventViewStart = -1;
    int cxEventViewEnd = -1;
    int cxEventViewDuration = -1;
    int cxEventViewApplication = -1;
    int cxEventViewHost = -1;
    int cxEventViewConnectionID = -1;

    void acRefreshExecute() override;
    void cxEventViewCustomDrawCell(TGridCellDraw *e);

private:
    QString m_adminEmail;
    QString m_dataDir;
    int m_connectionID = 0;
};
