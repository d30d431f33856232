/*
 * Lists the registrations (log-ins and log-outs) of the chosen period in the grid inherited from
 * TfrmPeriodEvents, grouped by car and newest first, and lets the user add or delete one from the
 * grid's pop-up menu. acRefreshExecute loads the rows with LoadDriverEvents and refills the model
 * through fillRecord. Adding opens TfrmEditDriverEvent, filled from the focused row when there is
 * one. Deleting identifies the registration by the car, time, key and operation of the focused
 * row. Both refresh the grid once they succeed. The current user set through setUser or setContext
 * narrows the rows LoadDriverEvents returns.
 */
#include "drivers/vsk45DriversEvents.h"
#include "base/omxcDatabaseError.h"
#include "console/omxcConsoleContext.h"
#include "drivers/omxcDriverEvents.h"
#include "drivers/vsk45EditDriverEvent.h"
#include "login/omxcUser.h"
#include "platform/accessnames.h"
#include "platform/prompt.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {

// Image 0 log-out (an arrow leaving, red), image 1 log-in (an arrow entering, green).
QIcon operationImage(bool login)
{
    // Draws a 16×16 icon: a grey box standing for the door on the right, and an arrow. The log-in
    // arrow points right into the box in green. The log-out arrow points left out of it in red.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 80), 1.2));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(8.5, 1.5, 6, 13));
    const QColor colour = login ? QColor(30, 150, 50) : QColor(200, 40, 40);
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath arrow;
    if (login) {
        arrow.moveTo(1.5, 8);
        arrow.lineTo(10, 8);
        arrow.moveTo(7, 5);
        arrow.lineTo(10, 8);
        arrow.lineTo(7, 11);
    } else {
        arrow.moveTo(10, 8);
        arrow.lineTo(1.5, 8);
        arrow.moveTo(4.5, 5);
        arrow.lineTo(1.5, 8);
        arrow.lineTo(4.5, 11);
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    return QIcon(pm);
}

} // namespace

TfrmDriversEvents::TfrmDriversEvents(QWidget *parent) : TfrmPeriodEvents(parent)
{
    setObjectName(QStringLiteral("frmDriversEvents"));
    setWindowTitle(QStringLiteral("Driver's events"));

    TGridView *g = cxEventView;
    // Each column must be added in the order of the Column enum, because the rest of the class
    // uses the enum values as column indexes; the assert catches an add call out of step with the
    // enum.
    auto add = [g](Column column, const TGridColumn &definition) {
        [[maybe_unused]] const int index = g->addColumn(definition);
        Q_ASSERT(index == column);
    };
    add(cxEventViewCarID,
        TGridColumn(QStringLiteral("cxEventViewCarID"), QStringLiteral("CarID"), TGridType::Integer).setVisible(false));
    add(cxEventViewDriverID, TGridColumn(QStringLiteral("cxEventViewDriverID"), QStringLiteral("DriverID"),
                                         TGridType::Integer)
                                 .setVisible(false));
    add(cxEventViewDriverButton,
        TGridColumn(QStringLiteral("cxEventViewDriverButton"), QStringLiteral("Button")).setVisible(false));
    add(cxEventViewCarName,
        TGridColumn(QStringLiteral("cxEventViewCarName"), QStringLiteral("Car name")).setVisible(false));
    // Login is stored as 1 and Logout as 0. The third value of each lookup entry indexes the image
    // list, so 1 picks operationImage(true) and 0 picks operationImage(false).
    add(cxEventViewOperation,
        TGridColumn(QStringLiteral("cxEventViewOperation"), QStringLiteral("Operation"), TGridType::Integer)
            .setWidth(110)
            .setLookup({{1, QStringLiteral("Login"), 1}, {0, QStringLiteral("Logout"), 0}},
                       {operationImage(false), operationImage(true)}));
    add(cxEventViewStart,
        TGridColumn(QStringLiteral("cxEventViewStart"), QStringLiteral("Time"), TGridType::DateTime).setWidth(165));
    add(cxEventViewDriverName,
        TGridColumn(QStringLiteral("cxEventViewDriverName"), QStringLiteral("Driver name")).setWidth(220).setBold());
    add(cxEventViewDriverGroup,
        TGridColumn(QStringLiteral("cxEventViewDriverGroup"), QStringLiteral("Driver group")).setWidth(200));
    TGridModel *m = g->model();
    // The hidden car name column groups the rows by car, and within a car the newest registration
    // comes first.
    m->setGroupColumns({cxEventViewCarName});
    m->setSortColumns({{cxEventViewStart, Qt::DescendingOrder}});

    pmDriversEvents = NewPopupMenu(QStringLiteral("pmDriversEvents"), QStringLiteral("Driver events"), this);
    acAddEvent = new QAction(QStringLiteral("Add driver event"), this);
    acAddEvent->setObjectName(QStringLiteral("acAddEvent"));
    acDeleteEvent = new QAction(QStringLiteral("Delete driver event"), this);
    acDeleteEvent->setObjectName(QStringLiteral("acDeleteEvent"));
    pmDriversEvents->addAction(acAddEvent);
    pmDriversEvents->addSeparator();
    pmDriversEvents->addAction(acDeleteEvent);
    g->setContextMenu(pmDriversEvents);
    // Actions are enabled each time just before the menu opens, so Delete is greyed out whenever
    // no event is focused.
    connect(g, &TGridView::contextMenuAboutToShow, this, &TfrmDriversEvents::pmDriversEventsPopup);
    connect(acAddEvent, &QAction::triggered, this, &TfrmDriversEvents::acAddEventExecute);
    connect(acDeleteEvent, &QAction::triggered, this, &TfrmDriversEvents::acDeleteEventExecute);
}

void TfrmDriversEvents::setContext(TConsoleContext &context)
{
    setConnection(context.connection());
    setUser(&context.user());
}

void TfrmDriversEvents::acRefreshExecute()
{
    // With no user set, an empty default user is passed in its place.
    const TOMXUser noUser;
    const TDriverEventList list = LoadDriverEvents(connection(), periodStart(), periodEnd(), m_user ? *m_user : noUser);
    // The error text is passed on before Ok is checked, so the status line follows every read,
    // including successful ones.
    setRefreshError(list.ErrorText);
    if (!list.Ok)
        return;
    TGridModel *m = cxEventView->model();
    m->beginUpdate();
    // The old rows are dropped only after a successful read, inside beginUpdate/endUpdate, so the
    // grid is rebuilt once.
    m->setRecordCount(0);
    for (const TDriverEventRow &row : list.Rows)
        fillRecord(m->appendRecord(), row);
    m->endUpdate();
    // Every car group is opened after the refill, so all events are visible.
    cxEventView->expandAll();
}

void TfrmDriversEvents::fillRecord(int record, const TDriverEventRow &row)
{
    TGridModel *m = cxEventView->model();
    m->setValue(record, cxEventViewCarID, row.CarID);
    m->setValue(record, cxEventViewDriverID, row.DriverID);
    m->setValue(record, cxEventViewDriverButton, row.Button);
    m->setValue(record, cxEventViewCarName, row.CarName);
    // The bool is stored as 1 or 0 to match the keys of the Operation lookup.
    m->setValue(record, cxEventViewOperation, row.Login ? 1 : 0);
    m->setValue(record, cxEventViewStart, row.Time);
    m->setValue(record, cxEventViewDriverName, row.DriverName);
    m->setValue(record, cxEventViewDriverGroup, row.DriverGroup);
}

bool TfrmDriversEvents::hasFocusedEvent() const
{
    // True only when the grid holds records and its focused record index is not negative.
    return cxEventView->model()->recordCount() > 0 && cxEventView->focusedRecordIndex() >= 0;
}

void TfrmDriversEvents::pmDriversEventsPopup()
{
    acDeleteEvent->setEnabled(hasFocusedEvent());
    acAddEvent->setEnabled(true);
}

void TfrmDriversEvents::acAddEventExecute()
{
    TfrmEditDriverEvent frm(this);
    frm.setConnection(connection());
    // A new event is prefilled with the car and key of the focused event; otherwise the dialog
    // starts without them.
    if (hasFocusedEvent()) {
        const int record = cxEventView->focusedRecordIndex();
        const TGridModel *m = cxEventView->model();
        frm.setCarID(m->value(record, cxEventViewCarID).toInt());
        frm.setButton(m->value(record, cxEventViewDriverButton).toString());
    }
    frm.setUser(m_user);
    frm.Activate();
    // The grid is reloaded only when the dialog was accepted.
    if (frm.exec() == QDialog::Accepted)
        acRefreshExecute();
}

void TfrmDriversEvents::acDeleteEventExecute()
{
    if (!hasFocusedEvent())
        return;
    const int record = cxEventView->focusedRecordIndex();
    const TGridModel *m = cxEventView->model();
    // The confirmation names the event as shown in the grid, for example "driver name, car name,
    // time".
    const QString name = m->displayText(record, cxEventViewDriverName) + QStringLiteral(", ")
                         + m->displayText(record, cxEventViewCarName) + QStringLiteral(", ")
                         + m->displayText(record, cxEventViewStart);
    if (!Prompt().confirm(this, NamedQuestion(QStringLiteral("Obrisati prijavu vozača, jeste li sigurni?"), name)))
        return;
    try {
        // The car ID, the stored time converted back to TDateTime, the key and the login flag
        // (operation 1) identify the row to delete.
        DeleteDriverEvent(connection(), m->value(record, cxEventViewCarID).toInt(),
                          TDateTime(m->value(record, cxEventViewStart).toDouble()),
                          m->value(record, cxEventViewDriverButton).toString(),
                          m->value(record, cxEventViewOperation).toInt() == 1);
    } catch (const EDatabaseError &e) {
        // On a failed delete the error is shown and the grid is left as it was, with no refresh.
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    acRefreshExecute();
}
