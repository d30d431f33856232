#include "serverlink/vsk45MonitorPanels.h"

#include "platform/prompt.h"
#include "serverlink/omxcCallChannel.h"
#include "serverlink/omxcMonitor.h"
#include "vehicles/vsk45CarImages.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
const QString kKbFormat = QStringLiteral(",0.000 kb;-,0.000 kb");
}

// ---------------------------------------------------------------- TMonitorPanel

TMonitorPanel::TMonitorPanel(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    grid = new TGridView(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    timer = new QTimer(this);
    setMinimumHeight(0);
}

void TMonitorPanel::setTimerFollowsHeight(bool on)
{
    m_follow = on;
    followHeight();
}

void TMonitorPanel::followHeight()
{
    if (m_follow && isOpen()) {
        if (!timer->isActive())
            timer->start();
    } else {
        timer->stop();
    }
}

void TMonitorPanel::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    followHeight();
}

void TMonitorPanel::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    followHeight();
}

void TMonitorPanel::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    followHeight();
}

// ---------------------------------------------------------------- TCommunicationMonitor

TCommunicationMonitor::TCommunicationMonitor(QObject *parent) : QObject(parent)
{
    pnConnectStatus = new TMonitorPanel(QStringLiteral("pnConnectStatus"));
    pnUserLog = new TMonitorPanel(QStringLiteral("pnUserLog"));
    m_statusPanel = pnConnectStatus;
    m_userPanel = pnUserLog;
    cxEventView = pnConnectStatus->grid;
    cxEventView->setObjectName(QStringLiteral("cxEventView"));
    cxEventView->setAccessibleName(QStringLiteral("Connection status"));
    cxUserLogView = pnUserLog->grid;
    cxUserLogView->setObjectName(QStringLiteral("cxUserLogView"));
    cxUserLogView->setAccessibleName(QStringLiteral("User connection status"));
    tmRefreshStatus = pnConnectStatus->timer;
    tmRefreshStatus->setObjectName(QStringLiteral("tmRefreshStatus"));
    tmRefreshStatus->setInterval(2000);
    tmRefreshUserStatus = pnUserLog->timer;
    tmRefreshUserStatus->setObjectName(QStringLiteral("tmRefreshUserStatus"));
    tmRefreshUserStatus->setInterval(5000);

    acRefreshStatus = new QAction(this);
    acRefreshStatus->setObjectName(QStringLiteral("acRefreshStatus"));
    acRefreshUserStatus = new QAction(this);
    acRefreshUserStatus->setObjectName(QStringLiteral("acRefreshUserStatus"));
    connect(acRefreshStatus, &QAction::triggered, this, &TCommunicationMonitor::acRefreshStatusExecute);
    connect(acRefreshUserStatus, &QAction::triggered, this, &TCommunicationMonitor::acRefreshUserStatusExecute);
    connect(tmRefreshStatus, &QTimer::timeout, this, &TCommunicationMonitor::acRefreshStatusExecute);
    connect(tmRefreshUserStatus, &QTimer::timeout, this, &TCommunicationMonitor::acRefreshUserStatusExecute);

    acForceToClose = new QAction(QStringLiteral("Force to disconnect"), this);
    acForceToClose->setObjectName(QStringLiteral("acForceToClose"));
    acDeleteInvalid = new QAction(QStringLiteral("Delete inactive thread"), this);
    acDeleteInvalid->setObjectName(QStringLiteral("acDeleteInvalid"));
    pmCommunication = new QMenu();
    pmCommunication->setObjectName(QStringLiteral("pmCommunication"));
    setActions(acForceToClose, acDeleteInvalid);
    connect(pmCommunication, &QMenu::aboutToShow, this, &TCommunicationMonitor::pmCommunicationPopup);

    buildEventView();
    buildUserLogView();
    setContextMenu(pmCommunication);
    for (TGridView *g : {cxEventView, cxUserLogView})
        connect(g, &TGridView::contextMenuAboutToShow, this, &TCommunicationMonitor::pmCommunicationPopup);
    connect(cxUserLogView, &TGridView::customDrawCell, this, &TCommunicationMonitor::cxUserLogViewCustomDrawCell);
}

TCommunicationMonitor::~TCommunicationMonitor()
{
    // Panels the main window never adopted.
    for (TMonitorPanel *p : {m_statusPanel.data(), m_userPanel.data()})
        if (p && !p->parent())
            delete p;
    delete pmCommunication;
}

void TCommunicationMonitor::setActions(QAction *forceToClose, QAction *deleteInvalid, bool connectTriggers)
{
    if (m_connected) {
        if (m_force)
            disconnect(m_force, &QAction::triggered, this, &TCommunicationMonitor::acForceToCloseExecute);
        if (m_delete)
            disconnect(m_delete, &QAction::triggered, this, &TCommunicationMonitor::acDeleteInvalidExecute);
    }
    m_force = forceToClose;
    m_delete = deleteInvalid;
    m_connected = connectTriggers;
    acForceToClose = forceToClose;
    acDeleteInvalid = deleteInvalid;
    if (connectTriggers) {
        connect(forceToClose, &QAction::triggered, this, &TCommunicationMonitor::acForceToCloseExecute);
        connect(deleteInvalid, &QAction::triggered, this, &TCommunicationMonitor::acDeleteInvalidExecute);
    }
    pmCommunication->clear();
    pmCommunication->addAction(forceToClose);
    pmCommunication->addSeparator();
    pmCommunication->addAction(deleteInvalid);
}

void TCommunicationMonitor::setContextMenu(QMenu *menu)
{
    cxEventView->setContextMenu(menu);
    cxUserLogView->setContextMenu(menu);
    if (menu && menu != pmCommunication)
        connect(menu, &QMenu::aboutToShow, this, &TCommunicationMonitor::pmCommunicationPopup, Qt::UniqueConnection);
}

void TCommunicationMonitor::setOwnTimers(bool on)
{
    for (TMonitorPanel *p : {m_statusPanel.data(), m_userPanel.data()})
        if (p)
            p->setTimerFollowsHeight(on);
}

void TCommunicationMonitor::buildEventView()
{
    TGridView *g = cxEventView;
    g->setGroupByBoxVisible(false);
    g->setFooterVisible(true);
    g->setIncrementalSearch(true);
    g->setColumnAutoWidth(true);
    {
        TGridColumn c(QStringLiteral("cxEventViewImage"), QString(), TGridType::Integer);
        QList<TGridLookupItem> items;
        QList<QIcon> icons;
        for (int status : {1, 2, 3, 4, 20}) {
            items.append({status, QString(), int(icons.size())});
            icons.append(CarStatusImage(status));
        }
        c.setLookup(items, icons, false).setWidth(24, true).setOptions(true, false, true, false);
        evImage = g->addColumn(c);
    }
    evThreadID = g->addColumn(TGridColumn(QStringLiteral("cxEventViewThreadID"), QString(), TGridType::Integer).setWidth(50));
    evCarID = g->addColumn(TGridColumn(QStringLiteral("cxEventViewCarID"), QString(), TGridType::Integer).setVisible(false));
    evCar = g->addColumn(TGridColumn(QStringLiteral("cxEventViewCar"), QStringLiteral("Vehicle")).setBold().setWidth(140));
    evStart = g->addColumn(TGridColumn(QStringLiteral("cxEventViewStart"), QStringLiteral("Start"), TGridType::DateTime).setWidth(130));
    evDuration = g->addColumn(TGridColumn(QStringLiteral("cxEventViewDuration"), QStringLiteral("Duration"), TGridType::Time).setBold().setWidth(70));
    evIP = g->addColumn(TGridColumn(QStringLiteral("cxEventViewIP"), QStringLiteral("IP")).setWidth(150));
    evPort = g->addColumn(TGridColumn(QStringLiteral("cxEventViewPort"), QStringLiteral("Port")).setWidth(50));
    evDownloaded = g->addColumn(TGridColumn(QStringLiteral("cxEventViewDownloaded"), QStringLiteral("Download"), TGridType::Float)
                                    .setFormat(kKbFormat).setBold().setWidth(90));
    evUploaded = g->addColumn(TGridColumn(QStringLiteral("cxEventViewUploaded"), QStringLiteral("Upload"), TGridType::Float)
                                  .setFormat(kKbFormat).setBold().setWidth(90));
    evUser = g->addColumn(TGridColumn(QStringLiteral("cxEventViewUser"), QStringLiteral("User")).setWidth(100));
    g->model()->addFooterSummary(TGridSummaryItem(evThreadID, TSummaryKind::Count));
    g->model()->addFooterSummary(TGridSummaryItem(evDownloaded, TSummaryKind::Sum, kKbFormat));
    g->model()->addFooterSummary(TGridSummaryItem(evUploaded, TSummaryKind::Sum, kKbFormat));
    g->model()->setSortColumns({{evStart, Qt::DescendingOrder}});
}

void TCommunicationMonitor::buildUserLogView()
{
    TGridView *g = cxUserLogView;
    g->setGroupByBoxVisible(false);
    g->setFooterVisible(true);
    g->setIncrementalSearch(true);
    g->setColumnAutoWidth(true);
    ulID = g->addColumn(TGridColumn(QStringLiteral("cxUserLogViewID"), QStringLiteral("ID"), TGridType::Integer).setWidth(60));
    ulUser = g->addColumn(TGridColumn(QStringLiteral("cxUserLogViewUser"), QStringLiteral("User")).setBold().setWidth(120));
    ulHost = g->addColumn(TGridColumn(QStringLiteral("cxUserLogViewHost"), QStringLiteral("Host")).setWidth(150));
    ulLastCommandTime = g->addColumn(TGridColumn(QStringLiteral("cxUserLogViewLastCommandTime"), QStringLiteral("Last command"),
                                                 TGridType::DateTime).setWidth(130));
    {
        TGridColumn c(QStringLiteral("cxUserLogViewLastCommand"), QStringLiteral("Command"), TGridType::Integer);
        QList<TGridLookupItem> items;
        for (int op : {coOnlineCall, coDisconnect, coGetVersion, coGetLineStatus, coGetReadStatus, coSetSchedule,
                       coGetScheduleLeft, coStartSchedule, coStartScheduleOneVehicle})
            items.append({op, OperationDescription(op), -1});
        c.setLookup(items).setBold().setWidth(170);
        ulLastCommand = g->addColumn(c);
    }
    ulInactive = g->addColumn(TGridColumn(QStringLiteral("cxUserLogViewInactive"), QStringLiteral("Inactive"), TGridType::Time)
                                  .setAlignment(Qt::AlignCenter).setWidth(80));
    g->model()->addFooterSummary(TGridSummaryItem(ulID, TSummaryKind::Count));
    g->model()->setSortColumns({{ulID, Qt::AscendingOrder}});
}

QWidget *TCommunicationMonitor::dialogParent() const
{
    return pnConnectStatus ? pnConnectStatus->window() : nullptr;
}

bool TCommunicationMonitor::OpenPanel(QSplitter *splitter, QWidget *panel, int height)
{
    if (!splitter || !panel)
        return false;
    // The splitter's pane that holds the panel.
    QWidget *pane = panel;
    while (pane && pane->parentWidget() != splitter)
        pane = pane->parentWidget();
    const int index = pane ? splitter->indexOf(pane) : -1;
    if (index < 0)
        return false;
    QList<int> sizes = splitter->sizes();
    if (sizes.value(index) > 0)
        return false;
    int total = 0;
    for (int s : sizes)
        total += s;
    const int want = qMin(qMax(height, 100), qMax(100, total / 2));
    int take = want;
    for (int i = 0; i < sizes.size() && take > 0; ++i) {
        if (i == index)
            continue;
        const int t = qMin(take, sizes[i]);
        sizes[i] -= t;
        take -= t;
    }
    sizes[index] = want - take > 0 ? want - take : want;
    splitter->setSizes(sizes);
    return true;
}

void TCommunicationMonitor::acRefreshStatusExecute()
{
    emit statusRefreshStarted();
    TGridModel *m = cxEventView->model();
    m->beginUpdate();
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
    cxEventView->expandAll();
    emit statusRefreshFinished();
}

void TCommunicationMonitor::acRefreshUserStatusExecute()
{
    emit userRefreshStarted();
    TGridModel *m = cxUserLogView->model();
    m->beginUpdate();
    const QList<TUserStatusRow> rows = LoadUserStatus(m_connection);
    m->setRecordCount(0);
    for (const TUserStatusRow &r : rows) {
        const int i = m->appendRecord();
        m->setValue(i, ulID, r.ID);
        m->setValue(i, ulUser, r.User);
        m->setValue(i, ulHost, r.Host);
        m->setValue(i, ulInactive, r.Inactive);
        if (r.HasLastCommand)
            m->setValue(i, ulLastCommandTime, r.LastCommandTime);
        if (r.Registered)
            m->setValue(i, ulLastCommand, r.Command);
    }
    m->endUpdate();
    cxUserLogView->expandAll();
    emit userRefreshFinished();
}

void TCommunicationMonitor::pmCommunicationPopup()
{
    const bool focused = cxEventView->focusedRecordIndex() >= 0;
    if (m_force)
        m_force->setEnabled(focused);
    if (m_delete)
        m_delete->setEnabled(focused);
}

void TCommunicationMonitor::acForceToCloseExecute()
{
    const int record = cxEventView->focusedRecordIndex();
    if (record < 0)
        return;
    const TGridModel *m = cxEventView->model();
    const int thread = m->value(record, evThreadID).toInt();
    const int car = m->value(record, evCarID).toInt();
    if (!Prompt().confirm(dialogParent(), ForceToCloseQuestion(thread, m->value(record, evCar).toString())))
        return;
    ForceToClose(m_connection, car, thread);
    acRefreshStatusExecute();
}

void TCommunicationMonitor::acDeleteInvalidExecute()
{
    const int record = cxEventView->focusedRecordIndex();
    if (record < 0)
        return;
    const TGridModel *m = cxEventView->model();
    const int thread = m->value(record, evThreadID).toInt();
    const int car = m->value(record, evCarID).toInt();
    if (!Prompt().confirm(dialogParent(), DeleteInvalidQuestion(thread, m->value(record, evCar).toString())))
        return;
    DeleteInvalidThread(m_connection, car, thread);
    acRefreshStatusExecute();
}

void TCommunicationMonitor::cxUserLogViewCustomDrawCell(TGridCellDraw *draw)
{
    if (draw->record < 0)
        return;
    const TGridModel *m = cxUserLogView->model();
    const QColor c = UserStatusRowColor(m->value(draw->record, ulID).toInt(),
                                        m->value(draw->record, ulHost).toString(), m_connectionID);
    if (!c.isValid())
        return;
    draw->background = c;
    draw->textColor = Qt::black;
}
