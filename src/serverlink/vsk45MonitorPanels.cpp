/*
 * Keeps two grids of server connection data in panels that sit in splitter panes and refresh on a
 * timer only while their pane has height. TMonitorPanel wraps one grid and one timer: each resize
 * or show re-checks the pane's height, and open() either resizes the splitter at once or, when the
 * splitter is hidden, marks the open as pending and finishes it from an event filter once the
 * splitter is shown. TCommunicationMonitor creates the two panels without a parent, gives their
 * timers 2 s and 5 s intervals, and wires each timeout to a refresh that reloads every row from
 * m_connection. It starts with its own actions and a pop-up menu, which setActions and
 * setContextMenu can replace, and the pop-up handler enables the two thread commands only while a
 * status row has focus. Force-close and delete read the focused row, ask for confirmation, call
 * the server and then reload the status grid.
 */
#include "serverlink/vsk45MonitorPanels.h"
#include "console/omxcConsoleContext.h"

#include "platform/accessnames.h"
#include "platform/prompt.h"
#include "serverlink/omxcCallChannel.h"
#include "serverlink/omxcMonitor.h"
#include "vehicles/vsk45CarImages.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// Adds a column where its enum value says it is.
void addAt(int expected, const TGridColumn &column, TGridView *g)
{
    // addColumn returns the new column's index; the assert checks that the columns are added in
    // enum order, so each setValue(i, evX, ...) and value(record, ulX) lands in the intended
    // column. Q_ASSERT is compiled out of release builds, and [[maybe_unused]] silences the
    // warning there.
    [[maybe_unused]] const int at = g->addColumn(column);
    Q_ASSERT(at == expected);
}
// Shared by the download and upload columns and by their footer sums, so cells and totals use the
// same format.
const QString kKbFormat = QStringLiteral(",0.000 kb;-,0.000 kb");
}

// ---------------------------------------------------------------- TMonitorPanel

TMonitorPanel::TMonitorPanel(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    m_grid = new TGridView(this);
    auto *layout = new QVBoxLayout(this);
    // With zero margins the grid fills the whole pane, so the panel's height is the grid's height.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    // The timer is parented to the panel but not started here; followHeight starts it, and the
    // owner sets its interval and timeout.
    m_timer = new QTimer(this);
    // A zero minimum lets the pane shrink to height 0, which isOpen reads as closed and which
    // stops the timer.
    setMinimumHeight(0);
}

QSplitter *TMonitorPanel::splitter(int *index) const
{
    // The splitter pane that holds the panel (the panel itself or a host around it).
    const QWidget *pane = this;
    // Climbs from the panel until the next parent is a QSplitter, so a panel wrapped in a host
    // widget still finds the pane that the splitter sizes. With no splitter ancestor, the loop
    // ends at the top-level widget and sp becomes null.
    while (pane && pane->parentWidget() && !qobject_cast<QSplitter *>(pane->parentWidget()))
        pane = pane->parentWidget();
    auto *sp = pane ? qobject_cast<QSplitter *>(pane->parentWidget()) : nullptr;
    if (sp && index)
        *index = sp->indexOf(const_cast<QWidget *>(pane));
    return sp;
}

bool TMonitorPanel::isOpen() const
{
    // A pending open counts as open, so open() is not repeated and the timer is already running
    // before the splitter is shown.
    if (m_openPending)
        return true;
    int index = -1;
    if (QSplitter *sp = splitter(&index))
        return sp->sizes().value(index) > 0;
    // Used only when the panel has no splitter ancestor.
    return isVisible() && height() > 0;
}

bool TMonitorPanel::open()
{
    int index = -1;
    QSplitter *sp = splitter(&index);
    // Returns false for a panel outside any splitter and for one that is already open; a second
    // call therefore changes nothing.
    if (!sp || index < 0 || isOpen())
        return false;
    // A hidden splitter does not lay out its panes yet, so the sizes wait for its Show event in
    // eventFilter.
    if (!sp->isVisible()) {
        // Its tab is in the background: the pane opens, and takes its height when shown.
        m_openPending = true;
        sp->installEventFilter(this);
        // isOpen is now true through m_openPending, so this starts the timer straight away.
        followHeight();
        return true;
    }
    QList<int> sizes = sp->sizes();
    int total = 0;
    for (int s : sizes)
        total += s;
    // Example: panes summing 600 px give the panel 200; 240 px give the 100 px floor.
    const int panel = qMax(100, total / 3);
    for (int i = 0; i < sizes.size(); ++i)
        sizes[i] = i == index ? panel : (i == 0 ? qMax(0, total - panel) : 0);
    sp->setSizes(sizes);
    followHeight();
    return true;
}

void TMonitorPanel::followHeight()
{
    if (isOpen()) {
        // QTimer::start restarts a running timer, so without this check every resize during a
        // splitter drag would push the next refresh further away.
        if (!m_timer->isActive())
            m_timer->start();
    } else {
        m_timer->stop();
    }
}

void TMonitorPanel::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Dragging the splitter resizes the panel, so this is where collapsing the pane stops the
    // refreshes and opening it resumes them.
    followHeight();
}

void TMonitorPanel::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    followHeight();
}

bool TMonitorPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Reacts only to the splitter's Show event while an open is pending; other events and watched
    // objects pass through unchanged.
    if (event->type() == QEvent::Show && m_openPending && watched == splitter()) {
        watched->removeEventFilter(this);
        // The flag must be cleared before open(), because open() returns at once while isOpen()
        // still reports the pending request as open.
        m_openPending = false;
        open();
    }
    // The event is never consumed, so the splitter handles its Show as usual.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- TCommunicationMonitor

TCommunicationMonitor::TCommunicationMonitor(QObject *parent) : QObject(parent)
{
    // Both panels start without a parent; the main window may adopt them into its splitters, and
    // the destructor deletes the ones it never adopted.
    m_statusPanel = new TMonitorPanel(QStringLiteral("pnConnectStatus"));
    m_userPanel = new TMonitorPanel(QStringLiteral("pnUserLog"));
    TGridView *events = m_statusPanel->grid();
    events->setObjectName(QStringLiteral("cxEventView"));
    events->setAccessibleName(QStringLiteral("Connection status"));
    TGridView *users = m_userPanel->grid();
    users->setObjectName(QStringLiteral("cxUserLogView"));
    users->setAccessibleName(QStringLiteral("User connection status"));
    // The timers belong to the panels, so starting and stopping follows each pane's height; the
    // monitor only sets their intervals and connects their timeouts.
    m_statusTimer = m_statusPanel->timer();
    m_statusTimer->setObjectName(QStringLiteral("tmRefreshStatus"));
    m_statusTimer->setInterval(2000);
    m_userTimer = m_userPanel->timer();
    m_userTimer->setObjectName(QStringLiteral("tmRefreshUserStatus"));
    m_userTimer->setInterval(5000);
    connect(m_statusTimer, &QTimer::timeout, this, &TCommunicationMonitor::acRefreshStatusExecute);
    connect(m_userTimer, &QTimer::timeout, this, &TCommunicationMonitor::acRefreshUserStatusExecute);

    // Own actions and menu until the main window hands over its own.
    auto *force = new QAction(QStringLiteral("Force to disconnect"), this);
    force->setObjectName(QStringLiteral("acForceToClose"));
    auto *remove = new QAction(QStringLiteral("Delete inactive thread"), this);
    remove->setObjectName(QStringLiteral("acDeleteInvalid"));
    auto *refreshStatus = new QAction(QStringLiteral("Refresh connection status"), this);
    refreshStatus->setObjectName(QStringLiteral("acRefreshStatus"));
    auto *refreshUsers = new QAction(QStringLiteral("Refresh logged users"), this);
    refreshUsers->setObjectName(QStringLiteral("acRefreshUserStatus"));
    // The status panel owns it, the main window adopting the panel or not.
    m_menu = NewPopupMenu(QStringLiteral("pmCommunication"), QStringLiteral("Connections"), m_statusPanel);
    connect(m_menu, &QMenu::aboutToShow, this, &TCommunicationMonitor::pmCommunicationPopup);
    // Connects the monitor's own actions to the handlers and puts force and delete, with a
    // separator between them, into the menu; the two refresh actions are connected but not added
    // to it.
    setActions(force, remove, refreshStatus, refreshUsers);

    buildEventView();
    buildUserLogView();
    setContextMenu(m_menu);
    // Each grid also runs the pop-up handler when it is about to show its context menu, whichever
    // menu is attached at that time.
    for (TGridView *g : {events, users})
        connect(g, &TGridView::contextMenuAboutToShow, this, &TCommunicationMonitor::pmCommunicationPopup);
    // Only the user grid is custom drawn; its rows take a colour from UserStatusRowColor.
    connect(users, &TGridView::customDrawCell, this, &TCommunicationMonitor::cxUserLogViewCustomDrawCell);
}

TCommunicationMonitor::~TCommunicationMonitor()
{
    // Panels the main window never adopted.
    for (TMonitorPanel *p : {m_statusPanel.data(), m_userPanel.data()})
        if (p && !p->parent())
            delete p;
}

void TCommunicationMonitor::connectAction(QPointer<QAction> &slot, QAction *action,
                                          void (TCommunicationMonitor::*handler)())
{
    // Breaks the old action's link to the handler first, so a replaced action stops running it.
    // The QPointer is null when the old action is already gone, which skips this step; passing the
    // same action again disconnects and reconnects it, so no duplicate link builds up.
    if (slot)
        disconnect(slot, &QAction::triggered, this, handler);
    slot = action;
    if (action)
        connect(action, &QAction::triggered, this, handler);
}

void TCommunicationMonitor::setActions(QAction *forceToClose, QAction *deleteInvalid, QAction *refreshStatus,
                                       QAction *refreshUserStatus)
{
    connectAction(m_force, forceToClose, &TCommunicationMonitor::acForceToCloseExecute);
    connectAction(m_delete, deleteInvalid, &TCommunicationMonitor::acDeleteInvalidExecute);
    connectAction(m_refreshStatus, refreshStatus, &TCommunicationMonitor::acRefreshStatusExecute);
    connectAction(m_refreshUserStatus, refreshUserStatus, &TCommunicationMonitor::acRefreshUserStatusExecute);
    // m_menu is null once the status panel, and with it the menu, has been destroyed.
    if (!m_menu)
        return;
    // The menu is rebuilt so it holds only the newly given force and delete actions.
    m_menu->clear();
    m_menu->addAction(forceToClose);
    m_menu->addSeparator();
    m_menu->addAction(deleteInvalid);
}

void TCommunicationMonitor::setContextMenu(QMenu *menu)
{
    eventView()->setContextMenu(menu);
    userLogView()->setContextMenu(menu);
    // The monitor's own menu was already connected in the constructor. Qt::UniqueConnection stops
    // a menu that is attached twice from running the handler twice, and a menu attached earlier
    // keeps its connection.
    if (menu && menu != m_menu)
        connect(menu, &QMenu::aboutToShow, this, &TCommunicationMonitor::pmCommunicationPopup, Qt::UniqueConnection);
}

void TCommunicationMonitor::buildEventView()
{
    TGridView *g = eventView();
    g->setGroupByBoxVisible(false);
    g->setFooterVisible(true);
    g->setIncrementalSearch(true);
    g->setColumnAutoWidth(true);
    {
        TGridColumn c(QStringLiteral("cxEventViewImage"), QString(), TGridType::Integer);
        QList<TGridLookupItem> items;
        QList<QIcon> icons;
        // Each status value maps to the icon at its position in the list. Example: status 20 is
        // the fifth entry, so it gets icon index 4.
        for (int status : {1, 2, 3, 4, 20}) {
            items.append({status, QString(), int(icons.size())});
            icons.append(CarStatusImage(status));
        }
        c.setLookup(items, icons, false).setWidth(24, true).setOptions(true, false, true, false);
        addAt(evImage, c, g);
    }
    addAt(evThreadID, TGridColumn(QStringLiteral("cxEventViewThreadID"), QString(), TGridType::Integer).setWidth(50), g);
    // Hidden but still filled on refresh, because force-close and delete read the car ID from it.
    addAt(evCarID, TGridColumn(QStringLiteral("cxEventViewCarID"), QString(), TGridType::Integer).setVisible(false), g);
    addAt(evCar, TGridColumn(QStringLiteral("cxEventViewCar"), QStringLiteral("Vehicle")).setBold().setWidth(140), g);
    addAt(evStart, TGridColumn(QStringLiteral("cxEventViewStart"), QStringLiteral("Start"), TGridType::DateTime).setWidth(130), g);
    addAt(evDuration, TGridColumn(QStringLiteral("cxEventViewDuration"), QStringLiteral("Duration"), TGridType::Time).setBold().setWidth(70), g);
    addAt(evIP, TGridColumn(QStringLiteral("cxEventViewIP"), QStringLiteral("IP")).setWidth(150), g);
    addAt(evPort, TGridColumn(QStringLiteral("cxEventViewPort"), QStringLiteral("Port")).setWidth(50), g);
    addAt(evDownloaded, TGridColumn(QStringLiteral("cxEventViewDownloaded"), QStringLiteral("Download"), TGridType::Float)
                                    .setFormat(kKbFormat).setBold().setWidth(90), g);
    addAt(evUploaded, TGridColumn(QStringLiteral("cxEventViewUploaded"), QStringLiteral("Upload"), TGridType::Float)
                                  .setFormat(kKbFormat).setBold().setWidth(90), g);
    addAt(evUser, TGridColumn(QStringLiteral("cxEventViewUser"), QStringLiteral("User")).setWidth(100), g);
    // The footer counts the threads and totals the downloaded and uploaded amounts.
    g->model()->addFooterSummary(TGridSummaryItem(evThreadID, TSummaryKind::Count));
    g->model()->addFooterSummary(TGridSummaryItem(evDownloaded, TSummaryKind::Sum, kKbFormat));
    g->model()->addFooterSummary(TGridSummaryItem(evUploaded, TSummaryKind::Sum, kKbFormat));
    // Newest connections first.
    g->model()->setSortColumns({{evStart, Qt::DescendingOrder}});
}

void TCommunicationMonitor::buildUserLogView()
{
    TGridView *g = userLogView();
    g->setGroupByBoxVisible(false);
    g->setFooterVisible(true);
    g->setIncrementalSearch(true);
    g->setColumnAutoWidth(true);
    addAt(ulID, TGridColumn(QStringLiteral("cxUserLogViewID"), QStringLiteral("ID"), TGridType::Integer).setWidth(60), g);
    addAt(ulUser, TGridColumn(QStringLiteral("cxUserLogViewUser"), QStringLiteral("User")).setBold().setWidth(120), g);
    addAt(ulHost, TGridColumn(QStringLiteral("cxUserLogViewHost"), QStringLiteral("Host")).setWidth(150), g);
    addAt(ulLastCommandTime, TGridColumn(QStringLiteral("cxUserLogViewLastCommandTime"), QStringLiteral("Last command"),
                                                 TGridType::DateTime).setWidth(130), g);
    {
        TGridColumn c(QStringLiteral("cxUserLogViewLastCommand"), QStringLiteral("Command"), TGridType::Integer);
        QList<TGridLookupItem> items;
        // Maps each listed command code to its OperationDescription text for display in the
        // Command column.
        for (int op : {coOnlineCall, coDisconnect, coGetVersion, coGetLineStatus, coGetReadStatus, coSetSchedule,
                       coGetScheduleLeft, coStartSchedule, coStartScheduleOneVehicle})
            items.append({op, OperationDescription(op), -1});
        c.setLookup(items).setBold().setWidth(170);
        addAt(ulLastCommand, c, g);
    }
    addAt(ulInactive, TGridColumn(QStringLiteral("cxUserLogViewInactive"), QStringLiteral("Inactive"), TGridType::Time)
                                  .setAlignment(Qt::AlignCenter).setWidth(80), g);
    g->model()->addFooterSummary(TGridSummaryItem(ulID, TSummaryKind::Count));
    // Rows are ordered by ascending ID.
    g->model()->setSortColumns({{ulID, Qt::AscendingOrder}});
}

QWidget *TCommunicationMonitor::dialogParent() const
{
    // The top-level window of the status panel, whichever window adopted it, so confirmation
    // dialogs appear over it; null once the panel is destroyed.
    return m_statusPanel ? m_statusPanel->window() : nullptr;
}

void TCommunicationMonitor::acRefreshStatusExecute()
{
    // Emitted before the load so a busy indicator covers the whole server round trip.
    emit statusRefreshStarted();
    TGridModel *m = eventView()->model();
    m->beginUpdate();
    // The rows are fetched before the grid is cleared, so the old records stay in place until the
    // new data has arrived.
    const QList<TConnectionStatusRow> rows = LoadConnectionStatus(m_connection);
    m->setRecordCount(0);
    for (const TConnectionStatusRow &r : rows) {
        const int i = m->appendRecord();
        m->setValue(i, evUser, r.User);
        m->setValue(i, evImage, r.CarStatus);
        m->setValue(i, evThreadID, r.ThreadID);
        m->setValue(i, evCarID, r.CarID);
        m->setValue(i, evCar, r.Car);
        m->setValue(i, evStart, r.Start);
        m->setValue(i, evDuration, r.Duration);
        m->setValue(i, evDownloaded, r.Downloaded);
        m->setValue(i, evUploaded, r.Uploaded);
        m->setValue(i, evIP, r.IP);
        m->setValue(i, evPort, r.Port);
    }
    m->endUpdate();
    // Runs after endUpdate, on the records that have just been loaded.
    eventView()->expandAll();
    emit statusRefreshFinished();
}

void TCommunicationMonitor::acRefreshUserStatusExecute()
{
    emit userRefreshStarted();
    TGridModel *m = userLogView()->model();
    m->beginUpdate();
    const QList<TUserStatusRow> rows = LoadUserStatus(m_connection);
    m->setRecordCount(0);
    for (const TUserStatusRow &r : rows) {
        const int i = m->appendRecord();
        m->setValue(i, ulID, r.ID);
        m->setValue(i, ulUser, r.User);
        m->setValue(i, ulHost, r.Host);
        m->setValue(i, ulInactive, r.Inactive);
        // A user without a last command gets no time, and an unregistered one gets no command
        // code; those cells stay unset in the newly appended record.
        if (r.HasLastCommand)
            m->setValue(i, ulLastCommandTime, r.LastCommandTime);
        if (r.Registered)
            m->setValue(i, ulLastCommand, r.Command);
    }
    m->endUpdate();
    userLogView()->expandAll();
    emit userRefreshFinished();
}

void TCommunicationMonitor::pmCommunicationPopup()
{
    // Only focus in the status grid counts, because both commands act on a connection thread;
    // focus in the user grid changes nothing.
    const bool focused = eventView()->focusedRecordIndex() >= 0;
    // The actions may be destroyed at any time, and the QPointer checks skip them when they are
    // gone.
    if (m_force)
        m_force->setEnabled(focused);
    if (m_delete)
        m_delete->setEnabled(focused);
}

void TCommunicationMonitor::acForceToCloseExecute()
{
    const int record = eventView()->focusedRecordIndex();
    if (record < 0)
        return;
    const TGridModel *m = eventView()->model();
    // The thread and the hidden car ID are read before the prompt, so the row that is confirmed is
    // the row that is acted on.
    const int thread = m->value(record, evThreadID).toInt();
    const int car = m->value(record, evCarID).toInt();
    // Cancelling leaves both the server and the grid untouched.
    if (!Prompt().confirm(dialogParent(), ForceToCloseQuestion(thread, m->value(record, evCar).toString())))
        return;
    ForceToClose(m_connection, car, thread);
    // Reloads the status grid straight away, whether or not its timer is running, so the closed
    // thread disappears without waiting for the next tick.
    acRefreshStatusExecute();
}

void TCommunicationMonitor::acDeleteInvalidExecute()
{
    const int record = eventView()->focusedRecordIndex();
    if (record < 0)
        return;
    const TGridModel *m = eventView()->model();
    const int thread = m->value(record, evThreadID).toInt();
    const int car = m->value(record, evCarID).toInt();
    if (!Prompt().confirm(dialogParent(), DeleteInvalidQuestion(thread, m->value(record, evCar).toString())))
        return;
    DeleteInvalidThread(m_connection, car, thread);
    // As with force-close, the grid is reloaded at once to show the result.
    acRefreshStatusExecute();
}

void TCommunicationMonitor::cxUserLogViewCustomDrawCell(TGridCellDraw *draw)
{
    // Cells that do not belong to a record keep their default drawing.
    if (draw->record < 0)
        return;
    const TGridModel *m = userLogView()->model();
    // The colour depends on the row's ID and host together with the console's own connection
    // number, so m_connectionID has to be current for the highlighting to be right.
    const QColor c = UserStatusRowColor(m->value(draw->record, ulID).toInt(),
                                        m->value(draw->record, ulHost).toString(), m_connectionID);
    // An invalid colour means the row needs no highlight and is drawn normally.
    if (!c.isValid())
        return;
    draw->background = c;
    draw->textColor = Qt::black;
}

void TCommunicationMonitor::setContext(TConsoleContext &context)
{
    setConnection(context.connection());
    setConnectionID(context.connectionID());
    // Only the connection number follows later changes; the connection pointer is taken once.
    // Qt::UniqueConnection stops repeated calls from stacking connections.
    connect(&context, &TConsoleContext::connectionIDChanged, this, &TCommunicationMonitor::setConnectionID,
            Qt::UniqueConnection);
}
