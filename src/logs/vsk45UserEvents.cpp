/*
 * Builds the user-events window on top of the period-events form. The constructor lays out the
 * grid's columns in the order of the Column enum, groups the rows by user, sorts them newest
 * log-in first and sets the footer and group summaries. acRefreshExecute loads the period's rows
 * and fills one grid record per row through fillRecord. The custom-draw handler highlights the
 * rows whose connection number matches the one given through setConnectionID or setContext.
 */
#include "logs/vsk45UserEvents.h"
#include "console/omxcConsoleContext.h"
#include "logs/omxcUserEvents.h"

#include <QFontMetrics>

#include <algorithm>

TfrmUserEvents::TfrmUserEvents(QWidget *parent) : TfrmPeriodEvents(parent)
{
    setObjectName(QStringLiteral("frmUserEvents"));
    setWindowTitle(QStringLiteral("User events"));

    TGridView *g = cxEventView;
    // Each column's index must equal its Column value, because every later read and write
    // addresses cells by the enum; the assert catches a column added out of order.
    auto add = [g](Column column, const TGridColumn &definition) {
        [[maybe_unused]] const int index = g->addColumn(definition);
        Q_ASSERT(index == column);
    };
    add(cxEventViewUserID, TGridColumn(QStringLiteral("cxEventViewUserID"), QStringLiteral("UserID"),
                                       TGridType::Integer).setVisible(false));
    add(cxEventViewUser, TGridColumn(QStringLiteral("cxEventViewUser"), QStringLiteral("User")).setVisible(false));
    add(cxEventViewStart, TGridColumn(QStringLiteral("cxEventViewStart"), QStringLiteral("Login"),
                                      TGridType::DateTime).setWidth(165));
    add(cxEventViewEnd, TGridColumn(QStringLiteral("cxEventViewEnd"), QStringLiteral("Logout"),
                                    TGridType::DateTime).setWidth(165));
    add(cxEventViewDuration, TGridColumn(QStringLiteral("cxEventViewDuration"), QStringLiteral("Duration"),
                                         TGridType::Time).setWidth(95));
    // Wide enough for a program's name with its version in bold, whatever the grid's width.
    QFont bold = g->font();
    bold.setBold(true);
    // The sample text is measured in the same bold font the column draws with, 16 pixels are
    // added, and the result never drops below 170.
    const int applicationWidth =
        QFontMetrics(bold).horizontalAdvance(QStringLiteral("Marivel 4 Dispečer 4.5.10.100 [Hrv]")) + 16;
    add(cxEventViewApplication, TGridColumn(QStringLiteral("cxEventViewApplication"), QStringLiteral("Application"))
                                    .setWidth(std::max(170, applicationWidth), true)
                                    .setBold());
    add(cxEventViewHost, TGridColumn(QStringLiteral("cxEventViewHost"), QStringLiteral("Host")).setWidth(170));
    add(cxEventViewConnectionID, TGridColumn(QStringLiteral("cxEventViewConnectionID"),
                                             QStringLiteral("ConnectionID"), TGridType::Integer)
                                     .setVisible(false));
    TGridModel *m = g->model();
    // Rows are grouped under the hidden User column, and within each group the newest log-in comes
    // first.
    m->setGroupColumns({cxEventViewUser});
    m->setSortColumns({{cxEventViewStart, Qt::DescendingOrder}});
    // Log-ins counted (footer) and the time spent, per user and in total.
    m->addFooterSummary(TGridSummaryItem(cxEventViewStart, TSummaryKind::Count));
    m->addFooterSummary(durationSummary(cxEventViewDuration));
    m->addGroupSummary(durationSummary(cxEventViewDuration));

    connect(g, &TGridView::customDrawCell, this, &TfrmUserEvents::cxEventViewCustomDrawCell);
}

void TfrmUserEvents::acRefreshExecute()
{
    const TUserEventList list = LoadUserEventList(connection(), periodStart(), periodEnd());
    setRefreshError(list.ErrorText);
    if (!list.Ok)
        return;
    TGridModel *m = cxEventView->model();
    // beginUpdate and endUpdate bracket the reload so the grid redraws once, and clearing the
    // record count first makes a refresh replace the rows instead of appending to them.
    m->beginUpdate();
    m->setRecordCount(0);
    for (const TUserEventListRow &row : list.Rows)
        fillRecord(m->appendRecord(), row);
    m->endUpdate();
    // Groups are expanded after every reload so each log-in stays visible.
    cxEventView->expandAll();
}

void TfrmUserEvents::fillRecord(int record, const TUserEventListRow &row)
{
    TGridModel *m = cxEventView->model();
    m->setValue(record, cxEventViewUserID, row.UserID);
    m->setValue(record, cxEventViewUser, row.UserName);
    m->setValue(record, cxEventViewStart, row.Login);
    // A run without a log-out (still running, or ended without one) has no log-out time
    // and no duration, so the sums leave it out.
    if (row.Logout) {
        m->setValue(record, cxEventViewEnd, *row.Logout);
        m->setValue(record, cxEventViewDuration, QVariant(*row.durationDays()));
    }
    m->setValue(record, cxEventViewApplication, row.Application);
    m->setValue(record, cxEventViewHost, row.Host);
    m->setValue(record, cxEventViewConnectionID, row.ConnectionID);
}

void TfrmUserEvents::cxEventViewCustomDrawCell(TGridCellDraw *e)
{
    // Zero means no connection number was handed over, so no row is highlighted.
    if (m_connectionID == 0)
        return;
    const QVariant id = cxEventView->model()->value(e->record, cxEventViewConnectionID);
    // A record whose connection number is null is never highlighted.
    if (!id.isNull() && id.toInt() == m_connectionID) {
        e->background = QColor(255, 255, 166);
        e->textColor = Qt::black;
    }
}

void TfrmUserEvents::setContext(TConsoleContext &context)
{
    // Copies the four inputs the window uses out of the shared context.
    setConnection(context.connection());
    setConnectionID(context.connectionID());
    setDataDir(context.dataDir());
    setAdminEmail(context.adminEmail());
}
