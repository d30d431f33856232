/*
 * Shows the vehicle list as a banded grid with a count strip and a hidden refresh-error label
 * below it. buildColumns adds the columns in the fixed order of their col* enum, and every later
 * read and write addresses cells by those indices. acRefreshCarsExecute reads the list from the
 * connection and rebuilds all rows, reusing one cached picture per image type. It then restores
 * the focus, updates the count, and reports the time or the error through signals. A change of
 * focus enables or disables the registered vehicle actions. Dragging one row onto another copies
 * the configuration of the first vehicle to the second after the user confirms.
 */
#include "vehicles/vsk45CarsPanel.h"
#include "console/omxcConsoleContext.h"

#include "base/omxcValues.h"
#include "db/omxcDirQuery.h"
#include "login/omxcUser.h"
#include "mapstore/omxcStorage.h"
#include "platform/displayformat.h"
#include "platform/prompt.h"
#include "vehicles/omxcBattery.h"
#include "vehicles/vsk45CarImages.h"
#include "vesktype.h"

#include <QAction>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Shared by the file-size and total-in-queue columns so both show sizes in one format.
const QString kSizeFormat = QStringLiteral(",0.000 Kb;-,0.000 Kb");
}

TCarsPanel::TCarsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnCars"));
    // The columns are built right away, so the col* indices are valid before any record is filled
    // or drawn.
    cxCarsView = new TGridView(this);
    cxCarsView->setObjectName(QStringLiteral("cxCarsView"));
    cxCarsView->setAccessibleName(QStringLiteral("Vehicles"));
    buildColumns();

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("pnCarCount"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 2, 6, 2);
    auto *caption = new QLabel(QStringLiteral("Vehicles:"), strip);
    lbCarCount = new QLabel(QStringLiteral("0"), strip);
    lbCarCount->setObjectName(QStringLiteral("lbCarCount"));
    caption->setBuddy(lbCarCount);
    lbCarCount->setAccessibleDescription(QStringLiteral("Vehicles"));
    QFont bold = lbCarCount->font();
    bold.setBold(true);
    lbCarCount->setFont(bold);
    stripLayout->addWidget(caption);
    stripLayout->addWidget(lbCarCount);
    stripLayout->addSpacing(12);
    lbRefreshStatus = new QLabel(strip);
    lbRefreshStatus->setObjectName(QStringLiteral("lbRefreshStatus"));
    lbRefreshStatus->setAccessibleName(QStringLiteral("Refresh status"));
    lbRefreshStatus->setStyleSheet(QStringLiteral("color: #b00000;"));
    lbRefreshStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until a refresh fails; acRefreshCarsExecute shows the label only while its text is
    // non-empty.
    lbRefreshStatus->hide();
    // A stretch of 1 lets a long error text take the free width of the strip.
    stripLayout->addWidget(lbRefreshStatus, 1);
    stripLayout->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cxCarsView, 1);
    layout->addWidget(strip);

    // The lambdas drop whatever the signals carry; the handlers read the focused record and the
    // row count from the grid themselves.
    connect(cxCarsView, &TGridView::focusedRecordChanged, this, [this] { cxCarsViewFocusedRecordChanged(); });
    connect(cxCarsView, &TGridView::recordDoubleClicked, this, &TCarsPanel::cxCarsViewDblClick);
    connect(cxCarsView, &TGridView::filterChanged, this, [this] { cxCarsViewDataControllerFilterChanged(); });
    connect(cxCarsView, &TGridView::customDrawCell, this, &TCarsPanel::cxCarsViewCustomDrawCell);
    connect(cxCarsView, &TGridView::recordDragStarted, this, &TCarsPanel::cxCarsViewStartDrag);
    connect(cxCarsView, &TGridView::recordDropped, this, &TCarsPanel::cxCarsViewDragDrop);
    cxCarsView->setRowDragEnabled(true);
    // The grid calls these two per drag, for the drag text and to decide whether a drop on a
    // target row is allowed.
    cxCarsView->setDragTextProvider([this](int record) { return cxCarsViewGetDragDropText(record); });
    cxCarsView->setDropAcceptor([this](int source, int target) { return cxCarsViewDragOver(source, target); });
}

TCarsPanel::~TCarsPanel() = default;

namespace {
// Columns are added in the order of their enum.
void placed([[maybe_unused]] int column, [[maybe_unused]] int at)
{
    // Checks that addColumn returned the enum's own index, so a column added out of order breaks
    // the col* lookups. The check runs only when Q_ASSERT is compiled in, and [[maybe_unused]]
    // keeps builds without it free of warnings.
    Q_ASSERT(at == column);
}
} // namespace

void TCarsPanel::buildColumns()
{
    TGridView *g = cxCarsView;
    // Five bands: band 0 holds only the picture, and bands 1 to 4 hold the columns placed below by
    // band and row.
    g->setBands({{QString(), 140, true}, {QString(), 200}, {QString(), 165}, {QString(), 165}, {QString(), 165}});
    g->setColumnAutoWidth(true);
    g->setGroupByBoxVisible(false);
    g->setFooterVisible(false);
    g->setIncrementalSearch(true);
    g->setSearchHighlight(QColor(255, 128, 64), Qt::white);   // 4227327

    // Adds a column with the common options and returns the index it got, for placed to check.
    auto add = [g](const QString &name, const QString &caption, TGridType type, int band, int row) {
        TGridColumn c(name, caption, type);
        c.setBand(band, row);
        c.setOptions(true, false);
        return g->addColumn(c);
    };
    {
        TGridColumn c(QStringLiteral("cxCarsViewImage"), QStringLiteral("Vehicle image"), TGridType::Picture);
        c.setBand(0, 0, 4).setOptions(false, false, false, false);
        placed(colImage, g->addColumn(c));
    }
    {
        TGridColumn c(QStringLiteral("cxCarsViewCarName"), QStringLiteral("Vehicle name"));
        c.setBand(1, 0).setBold().setOptions(true, false);
        placed(colCarName, g->addColumn(c));
    }
    placed(colCarGroup, add(QStringLiteral("cxCarsViewCarGroup"), QStringLiteral("Vehicle group"), TGridType::Text, 1, 1));
    placed(colCarType, add(QStringLiteral("cxCarsViewCarType"), QStringLiteral("Vehicle type"), TGridType::Text, 1, 2));
    placed(colCarDesc, add(QStringLiteral("cxCarsViewCarDesc"), QStringLiteral("Vehicle description"), TGridType::Text, 1, 3));
    {
        TGridColumn c(QStringLiteral("cxCarsViewScheduled"), QStringLiteral("Scheduled"), TGridType::Boolean);
        c.setBand(2, 0).setOptions(true, false);
        // Each lookup item pairs a value with its text and an order index; the icons follow the
        // same order.
        c.setLookup({{true, QStringLiteral("Included in schedule"), 0}, {false, QStringLiteral("Not included in schedule"), 1}},
                    {ScheduledImage(true), ScheduledImage(false)});
        placed(colScheduled, g->addColumn(c));
    }
    {
        TGridColumn c(QStringLiteral("cxCarsViewEventType"), QStringLiteral("Last event"));
        c.setBand(2, 1).setOptions(true, false);
        QList<TGridLookupItem> items;
        QList<QIcon> icons;
        int i = 0;
        // The counter i gives each event code its position, and the icon appended in the same step
        // shares that position.
        for (const char *t : {"F", "O", "S", "N", "G"}) {
            const QString type = QString::fromLatin1(t);
            items.append({type, EventTypeText(type), i++});
            icons.append(EventTypeImage(type));
        }
        c.setLookup(items, icons);
        placed(colEventType, g->addColumn(c));
    }
    placed(colEventStart, add(QStringLiteral("cxCarsViewEventStart"), QStringLiteral("Last event time"), TGridType::DateTime, 2, 2));
    placed(colEventResult, add(QStringLiteral("cxCarsViewEventResult"), QStringLiteral("Last event result"), TGridType::Text, 2, 3));
    placed(colFileToSend, add(QStringLiteral("cxCarsViewFileToSend"), QStringLiteral("File in queue"), TGridType::Text, 3, 0));
    {
        TGridColumn c(QStringLiteral("cxCarsViewFileSize"), QStringLiteral("File size"), TGridType::Float);
        c.setBand(3, 1).setFormat(kSizeFormat).setOptions(true, false);
        placed(colFileSize, g->addColumn(c));
    }
    placed(colFileUser, add(QStringLiteral("cxCarsViewFileUser"), QStringLiteral("File by user"), TGridType::Text, 3, 2));
    {
        TGridColumn c(QStringLiteral("cxCarsViewSizeTotal"), QStringLiteral("Total in queue"), TGridType::Float);
        c.setBand(3, 3).setFormat(kSizeFormat).setOptions(true, false);
        placed(colSizeTotal, g->addColumn(c));
    }
    placed(colBatteryStatus, add(QStringLiteral("cxCarsViewBatteryStatus"), QStringLiteral("Battery status"), TGridType::Text, 4, 0));
    {
        TGridColumn c(QStringLiteral("cxCarsViewIMEI"), QStringLiteral("Vehicle IMEI"));
        c.setBand(4, 1).setAlignment(Qt::AlignRight | Qt::AlignVCenter).setOptions(true, false);
        placed(colIMEI, g->addColumn(c));
    }
    placed(colColumn3, add(QStringLiteral("cxCarsViewColumn3"), QString(), TGridType::Text, 4, 2));
    placed(colColumn4, add(QStringLiteral("cxCarsViewColumn4"), QString(), TGridType::Text, 4, 3));
    // Adds integer columns the user never sees. colCarID feeds carIDOfRecord, and the two status
    // IDs choose cell colours in cxCarsViewCustomDrawCell.
    auto hidden = [g](const QString &name) {
        TGridColumn c(name, QString(), TGridType::Integer);
        c.setVisible(false).setOptions(true, false);
        return g->addColumn(c);
    };
    placed(colCarID, hidden(QStringLiteral("cxCarsViewCarID")));
    placed(colEventResultID, hidden(QStringLiteral("cxCarsViewEventResultID")));
    placed(colBatteryStatusID, hidden(QStringLiteral("cxCarsViewBatteryStatusID")));
    // The rows are sorted by vehicle name, ascending, by default.
    g->model()->setSortColumns({{colCarName, Qt::AscendingOrder}});
}

// The actions are kept as QPointers, so any that are deleted later are skipped. Calling the focus
// handler at once sets their enabled state to match the current focus.
void TCarsPanel::setVehicleActions(const QList<QAction *> &actions)
{
    m_vehicleActions.clear();
    for (QAction *a : actions)
        m_vehicleActions.append(a);
    cxCarsViewFocusedRecordChanged();
}

void TCarsPanel::setContextMenu(QMenu *menu)
{
    cxCarsView->setContextMenu(menu);
}

// Looks up the cache first and calls CarTypePicture only on the first request for an image ID. The
// cache is cleared at each refresh.
QImage TCarsPanel::picture(int carImageID)
{
    auto it = m_pictures.constFind(carImageID);
    if (it == m_pictures.cend())
        it = m_pictures.insert(carImageID, CarTypePicture(carImageID));
    return *it;
}

void TCarsPanel::fillRecord(int record, const TCarListRow &r)
{
    TGridModel *m = cxCarsView->model();
    m->setValue(record, colCarID, r.CarID);
    m->setValue(record, colCarName, r.CarName);
    m->setValue(record, colCarGroup, r.CarGroup);
    m->setValue(record, colIMEI, r.CarIMEI);
    m->setValue(record, colCarType, r.CarTypeName);
    m->setValue(record, colCarDesc, r.CarDescription);
    m->setValue(record, colScheduled, r.CarScheduled);
    m->setValue(record, colImage, picture(r.CarImageID));
    // Status and queue columns are written only when the row carries them; otherwise those cells
    // are left untouched.
    if (r.HasStatus) {
        m->setValue(record, colEventType, r.EventType);
        m->setValue(record, colEventStart, r.EventStart);
        m->setValue(record, colEventResultID, r.EventResultID);
        m->setValue(record, colEventResult, r.EventResult);
        m->setValue(record, colBatteryStatus, r.BatteryStatus);
        m->setValue(record, colBatteryStatusID, r.BatteryStatusID);
    }
    if (r.HasQueue) {
        m->setValue(record, colFileToSend, r.FileToSend);
        m->setValue(record, colFileSize, ValidSize(r.FileSize));
        m->setValue(record, colFileUser, r.FileUser);
        m->setValue(record, colSizeTotal, ValidSize(r.SizeTotal));
    }
}

void TCarsPanel::acRefreshCarsExecute()
{
    emit refreshStarted();
    QElapsedTimer elapsed;
    elapsed.start();

    // One picture per image type for this refresh, shared by its rows.
    BeginVeskPaintImage();
    m_pictures.clear();

    QString error;
    const QList<TCarListRow> rows =
        LoadCarList(m_connection, TCarListOptions{VehicleStatusRefresh, VehicleQueueRefresh}, nullptr, &error);
    if (error.isEmpty()) {
        TGridModel *m = cxCarsView->model();
        // Captured before the records are cleared, because the row count drops to 0 while the grid
        // is refilled.
        const int focusedRow = cxCarsView->focusedRowIndex();
        // beginUpdate and endUpdate bracket the whole refill, so the grid sees one change instead
        // of one per record.
        m->beginUpdate();
        m->setRecordCount(0);
        // The store is optional; without one, only the grid is filled.
        if (m_store)
            FillCarObjects(*m_store, rows);
        for (const TCarListRow &r : rows)
            fillRecord(m->appendRecord(), r);
        m->endUpdate();

        // The focus goes back to the same row number, whichever vehicle is there now.
        const int shown = cxCarsView->displayRowCount();
        // For example, focus on row 7 with 5 rows shown after the refresh gives row 4; a focus of
        // -1 or an empty grid gives -1.
        cxCarsView->setFocusedRowIndex(focusedRow < 0 || shown == 0 ? -1 : qMin(focusedRow, shown - 1));
        // Called directly so the count label and the action states follow the new rows.
        cxCarsViewDataControllerFilterChanged();
        cxCarsViewFocusedRecordChanged();
    }
    // A failed read leaves the rows and the store as the last good refresh left them.
    m_statusText = error.isEmpty() ? QString() : QStringLiteral("Osvježavanje nije uspjelo: ") + error;
    lbRefreshStatus->setText(m_statusText);
    lbRefreshStatus->setVisible(!m_statusText.isEmpty());

    const QDateTime end = QDateTime::currentDateTime();
    // nsecsElapsed covers the load, the refill and the label update. For example, 1234000000 ns
    // gives 1.234 and the text "DB 1.234 sec".
    const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
    m_lastTime = DateTimeText(TDateTime::fromQDateTime(end));
    m_lastDuration = QString::asprintf("DB %2.3f sec", seconds);
    // refreshFailed is emitted only on failure and comes before refreshFinished, which carries
    // either the end time or the error text.
    if (!m_statusText.isEmpty())
        emit refreshFailed(m_statusText);
    emit refreshFinished(m_statusText.isEmpty() ? m_lastTime : m_statusText, m_lastDuration);
    emit refreshTimed(end, seconds);
}

int TCarsPanel::carIDOfRecord(int record) const
{
    // A focus of -1 or a stale record index yields 0 instead of reading outside the model.
    if (record < 0 || record >= cxCarsView->model()->recordCount())
        return 0;
    return cxCarsView->model()->value(record, colCarID).toInt();
}

QString TCarsPanel::carNameOfRecord(int record) const
{
    if (record < 0 || record >= cxCarsView->model()->recordCount())
        return QString();
    return cxCarsView->model()->value(record, colCarName).toString();
}

int TCarsPanel::focusedCarID() const
{
    return carIDOfRecord(cxCarsView->focusedRecordIndex());
}

QString TCarsPanel::focusedCarName() const
{
    return carNameOfRecord(cxCarsView->focusedRecordIndex());
}

void TCarsPanel::cxCarsViewFocusedRecordChanged()
{
    const bool focused = hasFocusedCar();
    // Null pointers left by deleted actions are skipped.
    for (const QPointer<QAction> &a : std::as_const(m_vehicleActions))
        if (a)
            a->setEnabled(focused);
    emit focusedCarChanged(focused, focusedCarID());
}

void TCarsPanel::cxCarsViewDblClick(int record)
{
    // Ignored when no row was hit, or when the edit action is missing or disabled.
    if (record >= 0 && m_editAction && m_editAction->isEnabled())
        m_editAction->trigger();
}

void TCarsPanel::cxCarsViewDataControllerFilterChanged()
{
    const int count = shownCarCount();
    lbCarCount->setText(QString::number(count));
    emit carCountChanged(count);
}

void TCarsPanel::cxCarsViewCustomDrawCell(TGridCellDraw *draw)
{
    const TGridModel *m = cxCarsView->model();
    // Header and other non-record cells keep the default look.
    if (draw->record < 0)
        return;
    if (draw->column == colEventResult) {
        const QVariant code = m->value(draw->record, colEventResultID);
        // A null ID, for example on a row without status, keeps the default colours.
        if (code.isNull())
            return;
        draw->background = EventResultColor(code.toInt());
        draw->textColor = Qt::black;
    } else if (draw->column == colBatteryStatus) {
        const QVariant code = m->value(draw->record, colBatteryStatusID);
        if (code.isNull())
            return;
        const QColor c = BatteryStatusColor(code.toInt());
        // An invalid colour from BatteryStatusColor keeps the default colours as well.
        if (!c.isValid())
            return;
        draw->background = c;
        draw->textColor = Qt::black;
    }
}

QString TCarsPanel::cxCarsViewGetDragDropText(int record) const
{
    return CarConfigDragText(carNameOfRecord(record));
}

void TCarsPanel::cxCarsViewStartDrag(int record)
{
    DragCarID = carIDOfRecord(record);
    DragCarName = carNameOfRecord(record);
    // A drag from no row (record < 0) leaves m_dragStarted false, so cxCarsViewDragOver rejects
    // every target.
    m_dragStarted = record >= 0;
}

bool TCarsPanel::cxCarsViewDragOver(int sourceRecord, int targetRecord) const
{
    // The grid accepts drags of its own rows only; the source is the vehicle remembered
    // when the drag started (a refresh during the drag may move the rows).
    if (!m_dragStarted || sourceRecord < 0 || targetRecord < 0)
        return false;
    // CanDropCarConfig has the final say on whether this source and target vehicle pair is
    // allowed.
    return CanDropCarConfig(DragCarID, carIDOfRecord(targetRecord));
}

void TCarsPanel::cxCarsViewDragDrop(int sourceRecord, int targetRecord)
{
    // Runs the same check as during the drag over, so a drop that the acceptor would reject is
    // ignored.
    if (!cxCarsViewDragOver(sourceRecord, targetRecord))
        return;
    const int target = carIDOfRecord(targetRecord);
    if (!Prompt().confirm(this, CopyCarConfigQuestion(DragCarName, carNameOfRecord(targetRecord))))
        return;
    QString error;
    // Without a current user, user ID 0 is passed. An error is shown only when the copy fails and
    // gives a non-empty text; a failure with an empty text stays silent.
    if (!CopyCarConfig(m_connection, DragCarID, target, m_user ? m_user->UserID : 0, &error) && !error.isEmpty())
        Prompt().message(this, error, IPrompt::Error);
}

void TCarsPanel::setContext(TConsoleContext &context)
{
    // Takes the connection, the user and the store from the context.
    setConnection(context.connection());
    setCurrentUser(&context.user());
    setStore(&context.store());
}
