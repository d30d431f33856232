#pragma once
// "Vehicle events": the vehicles' communication events of a period, grouped by vehicle,
// with result and battery colours, three column sets (events, batteries, unit status)
// and the list sent as an unsent e-mail to the administrator.
#include "logs/omxcEventMail.h"
#include "logs/vsk45PeriodEvents.h"

class QAction;
class QPushButton;
class TConsoleContext;
struct TCarEventRow;

class TfrmCarEvents : public TfrmPeriodEvents {
    Q_OBJECT
public:
    explicit TfrmCarEvents(QWidget *parent = nullptr);

    // Columns of cxEventView.
    enum Column {
        cxEventViewCarID,
        cxEventViewResultID,
        cxEventViewCar,
        cxEventViewType,
        cxEventViewStart,
        cxEventViewLine,
        cxEventViewEnd,
        cxEventViewDuration,
        cxEventViewDownloaded,
        cxEventViewUploaded,
        cxEventViewResult,
        cxEventViewDescription,
        cxEventViewUser,
        cxEventViewLineID,
        cxEventViewBatteryStatus,
        cxEventViewUgt,
        cxEventViewUpt,
        cxEventViewUg5,
        cxEventViewUp5,
        cxEventViewUpMotor,
        cxEventViewUmin,
        cxEventViewUmax,
        cxEventViewBatteryStatusID,
        cxEventViewBuffer,
        cxEventViewGPSStatus,
        cxEventViewBBRAM,
        cxEventViewAntena,
        cxEventViewSatellites,
        cxEventViewNetReg,
        cxEventViewSignQ,
        cxEventViewNetwork,
    };

    // Inputs handed over by the opener.
    void setAdminEmail(const QString &email) { m_adminEmail = email; }
    void setDataDir(const QString &dir) { m_dataDir = dir; }
    // Connection, report address and data folder.
    void setContext(TConsoleContext &context);
    // What opens the written report (the desktop's handler unless replaced).
    void setMailOpener(TFileOpener opener) { m_opener = std::move(opener); }
    // The time printed in the report (the clock unless replaced).
    void setClock(std::function<TDateTime()> clock) { m_clock = std::move(clock); }

    // Reloads the period's rows, streamed; when the read fails the status line shows the
    // error and the grid keeps its rows, or is empty when the read broke off midway.
    void acRefreshExecute() override;

    // The report row of a grid record.
    TEventMailRow mailRow(int record) const;

private:
    void fillRecord(int record, const TCarEventRow &row);
    void cxEventViewCustomDrawCell(TGridCellDraw *e);
    void acHideAllExecute();
    template <std::size_t N>
    void setColumnsVisible(const Column (&columns)[N], bool visible);
    void restoreColumnWidths();
    void btnEventsClick();
    void btnBateryClick();
    void btnStatusClick();
    void btnSendByEmailClick();

    QPushButton *btnSendByEmail = nullptr;
    QPushButton *btnEvents = nullptr;
    QPushButton *btnBatery = nullptr;
    QPushButton *btnStatus = nullptr;
    QAction *acHideAll = nullptr;

    QString m_adminEmail;
    QString m_dataDir;
    TFileOpener m_opener = &OpenWithDesktop;
    std::function<TDateTime()> m_clock = &TDateTime::now;
    QList<int> m_widths;       // of the columns as defined; weights of the grid's width
    // Network names repeat from row to row: one shared copy each.
    QHash<QString, QString> m_networks;
};
