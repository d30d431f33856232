#pragma once
// "Vehicle command events": the command queue of a period by vehicle, with the bodies in
// hexadecimal. Read-only.
#include "logs/vsk45PeriodEvents.h"

struct TCarCommandListRow;

class TfrmCarCommands : public TfrmPeriodEvents {
    Q_OBJECT
public:
    explicit TfrmCarCommands(QWidget *parent = nullptr);

    enum Column {
        cxEventViewCarID,
        cxEventViewCar,
        cxEventViewType,
        cxEventViewCarType,
        cxEventViewStart,
        cxEventViewIsSent,
        cxEventViewSent,
        cxEventViewBody,
        cxEventViewResponse,
        cxEventViewUser,
    };

    void acRefreshExecute() override;

private:
    void fillRecord(int record, const TCarCommandListRow &row);
};
