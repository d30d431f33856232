#pragma once
// "Driver's events": the registrations of a period grouped by vehicle, newest first, with
// a pop-up menu that adds a registration by hand and deletes one.
#include "logs/vsk45PeriodEvents.h"

class QAction;
class QMenu;
class TConsoleContext;
class TOMXUser;
struct TDriverEventRow;

class TfrmDriversEvents : public TfrmPeriodEvents {
    Q_OBJECT
public:
    explicit TfrmDriversEvents(QWidget *parent = nullptr);

    // Columns of cxEventView.
    enum Column {
        cxEventViewCarID,
        cxEventViewDriverID,
        cxEventViewDriverButton,
        cxEventViewCarName,
        cxEventViewOperation,
        cxEventViewStart,
        cxEventViewDriverName,
        cxEventViewDriverGroup,
    };

    // The current user, whose linked driver groups limit the rows. Must outlive the window.
    void setUser(const TOMXUser *user) { m_user = user; }
    // The connection and the current user.
    void setContext(TConsoleContext &context);

    // Reloads the period's rows; when the read fails the grid keeps its rows and the
    // status line shows the error.
    void acRefreshExecute() override;

private:
    void fillRecord(int record, const TDriverEventRow &row);
    // A data row is focused (not a group row).
    bool hasFocusedEvent() const;
    void pmDriversEventsPopup();
    void acAddEventExecute();
    void acDeleteEventExecute();

    QMenu *pmDriversEvents;
    QAction *acAddEvent, *acDeleteEvent;
    const TOMXUser *m_user = nullptr;
};
