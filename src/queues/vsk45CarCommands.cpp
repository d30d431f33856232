/*
 * Read-only window for the vehicle command queue of a period. The constructor lays out grid
 * columns in the order of the Column enum, groups rows by vehicle, sorts newest first and adds
 * count summaries. Refresh loads the whole list, then refills the model inside one update;
 * fillRecord writes one row's values into a record by column index.
 */
#include "queues/vsk45CarCommands.h"
#include "queues/omxcCarCommands.h"
#include "queues/vsk45QueueImages.h"

TfrmCarCommands::TfrmCarCommands(QWidget *parent) : TfrmPeriodEvents(parent)
{
    setObjectName(QStringLiteral("frmCarCommands"));
    setWindowTitle(QStringLiteral("Vehicle command events"));

    TGridView *g = cxEventView;
    // The assertion ties each added column to its enum value; setValue addresses columns by those
    // values, so the add calls must stay in enum order.
    auto add = [g](Column column, const TGridColumn &definition) {
        [[maybe_unused]] const int index = g->addColumn(definition);
        Q_ASSERT(index == column);
    };
    add(cxEventViewCarID, TGridColumn(QStringLiteral("cxEventViewCarID"), QStringLiteral("CarID"),
                                      TGridType::Integer).setVisible(false));
    // Vehicle is hidden because the grid groups by it and shows it in the group rows.
    add(cxEventViewCar, TGridColumn(QStringLiteral("cxEventViewCar"), QStringLiteral("Vehicle")).setVisible(false));
    {
        TGridColumn c(QStringLiteral("cxEventViewType"), QStringLiteral("Command type"), TGridType::Integer);
        // The cell holds the integer CommandID; the lookup shows its text.
        add(cxEventViewType, SetCarCommandLookup(c).setWidth(140));
    }
    {
        TGridColumn c(QStringLiteral("cxEventViewCarType"), QStringLiteral("By"));
        add(cxEventViewCarType, SetCarrierTypeLookup(c).setWidth(75));
    }
    add(cxEventViewStart, TGridColumn(QStringLiteral("cxEventViewStart"), QStringLiteral("Command start"),
                                      TGridType::DateTime).setWidth(150));
    add(cxEventViewIsSent, TGridColumn(QStringLiteral("cxEventViewIsSent"), QStringLiteral("Processed"),
                                       TGridType::Boolean).setWidth(70));
    add(cxEventViewSent, TGridColumn(QStringLiteral("cxEventViewSent"), QStringLiteral("Processed at"),
                                     TGridType::DateTime).setWidth(150));
    add(cxEventViewBody, TGridColumn(QStringLiteral("cxEventViewBody"), QStringLiteral("Request")).setWidth(200));
    add(cxEventViewResponse,
        TGridColumn(QStringLiteral("cxEventViewResponse"), QStringLiteral("Response")).setWidth(200));
    add(cxEventViewUser, TGridColumn(QStringLiteral("cxEventViewUser"), QStringLiteral("User")).setWidth(100));

    TGridModel *m = g->model();
    m->setGroupColumns({cxEventViewCar});
    m->setSortColumns({{cxEventViewStart, Qt::DescendingOrder}});
    const QString kb = QStringLiteral(",0.000 kb;-,0.000 kb");
    // The footer counts all commands; each vehicle group counts its own commands.
    m->addFooterSummary(TGridSummaryItem(cxEventViewType, TSummaryKind::Count));
    m->addFooterSummary(TGridSummaryItem(-1, TSummaryKind::Sum, kb));
    m->addGroupSummary(TGridSummaryItem(cxEventViewStart, TSummaryKind::Count));
    m->addGroupSummary(TGridSummaryItem(-1, TSummaryKind::Sum, kb));
}

void TfrmCarCommands::acRefreshExecute()
{
    // The list is fully loaded before the model is touched. On failure the grid keeps its previous
    // rows and only the error text is set.
    const TCarCommandList list = LoadCarCommandList(connection(), periodStart(), periodEnd());
    setRefreshError(list.ErrorText);
    if (!list.Ok)
        return;
    TGridModel *m = cxEventView->model();
    // Clearing and appending happen inside one begin/end update pair, so views redraw once.
    m->beginUpdate();
    m->setRecordCount(0);
    for (const TCarCommandListRow &row : list.Rows)
        fillRecord(m->appendRecord(), row);
    m->endUpdate();
    // Groups are expanded so the rows are visible after each refresh.
    cxEventView->expandAll();
}

void TfrmCarCommands::fillRecord(int record, const TCarCommandListRow &row)
{
    TGridModel *m = cxEventView->model();
    m->setValue(record, cxEventViewCarID, row.CarID);
    m->setValue(record, cxEventViewCar, row.CarName);
    m->setValue(record, cxEventViewType, row.CommandID);
    m->setValue(record, cxEventViewCarType, row.CarrierType);
    m->setValue(record, cxEventViewStart, row.CommandStart);
    m->setValue(record, cxEventViewIsSent, row.Processed);
    // A command not yet processed leaves "Processed at" empty.
    if (row.CommandSend)
        m->setValue(record, cxEventViewSent, *row.CommandSend);
    m->setValue(record, cxEventViewBody, row.Request);
    m->setValue(record, cxEventViewResponse, row.Response);
    m->setValue(record, cxEventViewUser, row.UserName);
}
