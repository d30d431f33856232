/*
 * Implements the "Vehicle events" window: a grid with one column per Column enum value, filled
 * from ReadCarEvents, grouped by vehicle and summed per group and overall. Hidden ID columns hold
 * the result and battery codes that drive cell colours and the e-mail report. Three buttons hide
 * all switchable columns and then show one set, and each change of visibility restores the defined
 * widths kept in m_widths. The e-mail button writes the grid's rows as the report file in the data
 * folder and opens it with the injected opener.
 */
#include "logs/vsk45CarEvents.h"
#include "console/omxcConsoleContext.h"
#include "logs/omxcCarEvents.h"
#include "platform/prompt.h"
#include "settings/DataDir.h"
#include "vehicles/vsk45CarImages.h"

#include <QAction>
#include <QDir>
#include <QPushButton>

namespace {
// Display formats with a separate pattern after ";" for negative values; kVolts is also used by
// the voltage averages in the summaries.
const QString kKilobytes = QStringLiteral(",0.000 kb;-,0.000 kb");
const QString kVolts = QStringLiteral(",0.0 V;-,0.0 V");

// The columns the column sets switch.
constexpr TfrmCarEvents::Column kEventColumns[] = {
    TfrmCarEvents::cxEventViewLine,       TfrmCarEvents::cxEventViewEnd,        TfrmCarEvents::cxEventViewDuration,
    TfrmCarEvents::cxEventViewDownloaded, TfrmCarEvents::cxEventViewUploaded,   TfrmCarEvents::cxEventViewResult,
    TfrmCarEvents::cxEventViewDescription, TfrmCarEvents::cxEventViewUser,      TfrmCarEvents::cxEventViewLineID};
constexpr TfrmCarEvents::Column kBatteryColumns[] = {
    TfrmCarEvents::cxEventViewBatteryStatus, TfrmCarEvents::cxEventViewUgt,     TfrmCarEvents::cxEventViewUpt,
    TfrmCarEvents::cxEventViewUg5,           TfrmCarEvents::cxEventViewUp5,     TfrmCarEvents::cxEventViewUpMotor,
    TfrmCarEvents::cxEventViewUmin,          TfrmCarEvents::cxEventViewUmax};
constexpr TfrmCarEvents::Column kStatusColumns[] = {
    TfrmCarEvents::cxEventViewBuffer,      TfrmCarEvents::cxEventViewGPSStatus, TfrmCarEvents::cxEventViewBBRAM,
    TfrmCarEvents::cxEventViewAntena,      TfrmCarEvents::cxEventViewSatellites, TfrmCarEvents::cxEventViewNetReg,
    TfrmCarEvents::cxEventViewSignQ,       TfrmCarEvents::cxEventViewNetwork};

QPushButton *button(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAccessibleName(caption);
    // Keeps the button from becoming a default button that Enter would press.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TfrmCarEvents::TfrmCarEvents(QWidget *parent) : TfrmPeriodEvents(parent)
{
    setObjectName(QStringLiteral("frmCarEvents"));
    setWindowTitle(QStringLiteral("Vehicle events"));

    TGridView *g = cxEventView;
    // Columns must be added in enum order, because the grid index has to equal the enum value;
    // m_widths is filled in that same order.
    auto add = [this, g](Column column, const TGridColumn &definition) {
        [[maybe_unused]] const int index = g->addColumn(definition);
        Q_ASSERT(index == column);
        m_widths.append(definition.width);
    };
    auto col = [](const char *name, const char *caption, TGridType type = TGridType::Text) {
        return TGridColumn(QLatin1String(name), QLatin1String(caption), type);
    };
    auto hidden = [&](Column c, const char *name, const char *caption, TGridType type) {
        // Used for ID columns that only other code reads; they are invisible and have every option
        // off.
        add(c, col(name, caption, type).setVisible(false).setOptions(false, false, false, false));
    };
    auto kilobytes = [&](const char *name, const char *caption) {
        return col(name, caption, TGridType::Float).setFormat(kKilobytes).setWidth(95);
    };
    auto volts = [&](const char *name, const char *caption) {
        return col(name, caption, TGridType::Float).setFormat(kVolts).setVisible(false);
    };
    auto status = [&](const char *name, const char *caption, TGridType type = TGridType::Text) {
        return col(name, caption, type).setVisible(false);
    };
    hidden(cxEventViewCarID, "cxEventViewCarID", "CarID", TGridType::Integer);
    hidden(cxEventViewResultID, "cxEventViewResultID", "ResultID", TGridType::Integer);
    add(cxEventViewCar, col("cxEventViewCar", "Vehicle").setVisible(false));
    {
        TGridColumn c = col("cxEventViewType", "Event type");
        QList<TGridLookupItem> items;
        QList<QIcon> icons;
        int i = 0;
        // Each letter becomes a lookup item with its text, its lookup index and its image.
        for (const char *t : {"F", "O", "S", "N", "G"}) {
            const QString type = QString::fromLatin1(t);
            items.append({type, EventTypeText(type), i++});
            icons.append(EventTypeImage(type));
        }
        add(cxEventViewType, c.setLookup(items, icons).setWidth(125));
    }
    add(cxEventViewStart, col("cxEventViewStart", "Event start", TGridType::DateTime).setWidth(140));
    add(cxEventViewLine, col("cxEventViewLine", "Connect start", TGridType::DateTime).setWidth(140));
    add(cxEventViewEnd, col("cxEventViewEnd", "Event end", TGridType::DateTime).setWidth(140));
    add(cxEventViewDuration, col("cxEventViewDuration", "Duration", TGridType::Time).setWidth(110));
    add(cxEventViewDownloaded, kilobytes("cxEventViewDownloaded", "Downloaded"));
    add(cxEventViewUploaded, kilobytes("cxEventViewUploaded", "Uploaded"));
    add(cxEventViewResult, col("cxEventViewResult", "Result").setWidth(170));
    add(cxEventViewDescription, col("cxEventViewDescription", "Description").setWidth(180));
    add(cxEventViewUser, col("cxEventViewUser", "User").setWidth(90));
    add(cxEventViewLineID, col("cxEventViewLineID", "Line", TGridType::Integer).setWidth(50));
    add(cxEventViewBatteryStatus, col("cxEventViewBatteryStatus", "Battery status").setWidth(230).setVisible(false));
    add(cxEventViewUgt, volts("cxEventViewUgt", "Main battery").setBold());
    add(cxEventViewUpt, volts("cxEventViewUpt", "Backup battery").setBold());
    add(cxEventViewUg5, volts("cxEventViewUg5", "Main battery off"));
    add(cxEventViewUp5, volts("cxEventViewUp5", "Backup battery off"));
    add(cxEventViewUpMotor, col("cxEventViewUpMotor", "Motor", TGridType::Boolean).setWidth(50).setVisible(false));
    add(cxEventViewUmin, volts("cxEventViewUmin", "Umin").setWidth(60));
    add(cxEventViewUmax, volts("cxEventViewUmax", "Umax").setWidth(60));
    hidden(cxEventViewBatteryStatusID, "cxEventViewBatteryStatusID", "BatteryStatusID", TGridType::Integer);
    add(cxEventViewBuffer,
        status("cxEventViewBuffer", "Buffer", TGridType::Integer).setFormat(QStringLiteral(",0;-,0")));
    add(cxEventViewGPSStatus, status("cxEventViewGPSStatus", "GPS status").setWidth(190));
    add(cxEventViewBBRAM, status("cxEventViewBBRAM", "BBRAM"));
    add(cxEventViewAntena, status("cxEventViewAntena", "GPS Antenna"));
    add(cxEventViewSatellites, status("cxEventViewSatellites", "Satellites", TGridType::Integer));
    add(cxEventViewNetReg, status("cxEventViewNetReg", "Registration").setWidth(110));
    add(cxEventViewSignQ,
        status("cxEventViewSignQ", "GSM signal", TGridType::Integer).setFormat(QStringLiteral(",0 dbm;-,0 dbm")));
    add(cxEventViewNetwork, status("cxEventViewNetwork", "GSM network").setWidth(110));

    // Applies the defined widths once every column exists.
    restoreColumnWidths();
    TGridModel *m = g->model();
    // Groups the rows by vehicle and sorts them newest first within each group.
    m->setGroupColumns({cxEventViewCar});
    m->setSortColumns({{cxEventViewStart, Qt::DescendingOrder}});
    const QList<TGridSummaryItem> summaries = {
        TGridSummaryItem(cxEventViewType, TSummaryKind::Count),
        TGridSummaryItem(cxEventViewDownloaded, TSummaryKind::Sum),
        TGridSummaryItem(cxEventViewUploaded, TSummaryKind::Sum),
        durationSummary(cxEventViewDuration),
        TGridSummaryItem(cxEventViewUg5, TSummaryKind::Average, kVolts),
        TGridSummaryItem(cxEventViewUgt, TSummaryKind::Average, kVolts),
        TGridSummaryItem(cxEventViewUmax, TSummaryKind::Average, kVolts),
        TGridSummaryItem(cxEventViewUmin, TSummaryKind::Average, kVolts),
        TGridSummaryItem(cxEventViewUp5, TSummaryKind::Average, kVolts),
        TGridSummaryItem(cxEventViewUpt, TSummaryKind::Average, kVolts),
    };
    // Each summary is added both to the footer and to every vehicle group.
    for (const TGridSummaryItem &item : summaries) {
        m->addFooterSummary(item);
        m->addGroupSummary(item);
    }
    connect(g, &TGridView::customDrawCell, this, &TfrmCarEvents::cxEventViewCustomDrawCell);

    btnSendByEmail = button(QStringLiteral("btnSendByEmail"), QStringLiteral("Send e-mail"));
    // The e-mail button takes top slot 0, and the three column-set buttons take slot 1.
    addTopControl(btnSendByEmail, 0);
    btnEvents = button(QStringLiteral("btnEvents"), QStringLiteral("Events"));
    btnBatery = button(QStringLiteral("btnBatery"), QStringLiteral("Backup battery"));
    btnStatus = button(QStringLiteral("btnStatus"), QStringLiteral("Status"));
    for (QPushButton *b : {btnEvents, btnBatery, btnStatus})
        addTopControl(b, 1);
    connect(btnSendByEmail, &QPushButton::clicked, this, &TfrmCarEvents::btnSendByEmailClick);
    connect(btnEvents, &QPushButton::clicked, this, &TfrmCarEvents::btnEventsClick);
    connect(btnBatery, &QPushButton::clicked, this, &TfrmCarEvents::btnBateryClick);
    connect(btnStatus, &QPushButton::clicked, this, &TfrmCarEvents::btnStatusClick);

    // Not placed on any button; each column-set button triggers it before showing its own set.
    acHideAll = new QAction(QStringLiteral("Hide all"), this);
    acHideAll->setObjectName(QStringLiteral("acHideAll"));
    connect(acHideAll, &QAction::triggered, this, &TfrmCarEvents::acHideAllExecute);
}

void TfrmCarEvents::setContext(TConsoleContext &context)
{
    setConnection(context.connection());
    setAdminEmail(context.adminEmail());
    setDataDir(context.dataDir());
}

void TfrmCarEvents::acRefreshExecute()
{
    TGridModel *m = cxEventView->model();
    // Model updates are batched between beginUpdate() and endUpdate().
    m->beginUpdate();
    // The old rows stay until the first new one arrives.
    bool replaced = false;
    const TCarEventRead read =
        ReadCarEvents(connection(), periodStart(), periodEnd(), [&](const TCarEventRow &row) {
            if (!replaced) {
                m->setRecordCount(0);
                replaced = true;
            }
            // The callback's row object is reused for every row, so its values are copied into the
            // record immediately.
            fillRecord(m->appendRecord(), row);
        });
    // An empty period empties the grid; of a read broken off midway no row is shown.
    if (read.Ok != replaced)
        m->setRecordCount(0);
    m->endUpdate();
    // The error text is empty after a successful read.
    setRefreshError(read.ErrorText);
    if (read.Ok)
        cxEventView->expandAll();
}

void TfrmCarEvents::fillRecord(int record, const TCarEventRow &row)
{
    TGridModel *m = cxEventView->model();
    m->setValue(record, cxEventViewCarID, row.CarID);
    m->setValue(record, cxEventViewCar, row.CarName);
    m->setValue(record, cxEventViewType, row.EventType);
    m->setValue(record, cxEventViewStart, row.Start);
    m->setValue(record, cxEventViewLine, row.ConnectStart);
    // Without an end the duration stays empty and out of the sums.
    if (row.End) {
        m->setValue(record, cxEventViewEnd, *row.End);
        // durationDays() has a value whenever End does.
        m->setValue(record, cxEventViewDuration, *row.durationDays());
    }
    m->setValue(record, cxEventViewDownloaded, row.downloadedKB());
    m->setValue(record, cxEventViewUploaded, row.uploadedKB());
    m->setValue(record, cxEventViewResultID, row.Result);
    m->setValue(record, cxEventViewResult, row.resultText());
    m->setValue(record, cxEventViewDescription, row.Description);
    m->setValue(record, cxEventViewUser, row.userText());
    m->setValue(record, cxEventViewLineID, row.LineID);
    m->setValue(record, cxEventViewUgt, row.Ugt);
    m->setValue(record, cxEventViewUpt, row.Upt);
    m->setValue(record, cxEventViewUg5, row.Ug5);
    m->setValue(record, cxEventViewUp5, row.Up5);
    m->setValue(record, cxEventViewUmin, row.Umin);
    m->setValue(record, cxEventViewUmax, row.Umax);
    m->setValue(record, cxEventViewUpMotor, row.Motor);
    const TBatteryStatus battery = row.battery();
    m->setValue(record, cxEventViewBatteryStatus, battery.Text);
    // The battery code is stored in a hidden column so that cxEventViewCustomDrawCell can colour
    // the status cell.
    m->setValue(record, cxEventViewBatteryStatusID, battery.Code);

    const TCarStatusSnapshot s = row.status();
    m->setValue(record, cxEventViewBuffer, qint64(s.Buffer));
    m->setValue(record, cxEventViewGPSStatus, GPSStatusText(s.GPSState));
    m->setValue(record, cxEventViewBBRAM, BBRAMText(s.BBRAMMissing));
    m->setValue(record, cxEventViewAntena, AntennaText(s.AntennaShort));
    m->setValue(record, cxEventViewSatellites, s.Satellites);
    m->setValue(record, cxEventViewNetReg, RegistrationText(s.Registration));
    m->setValue(record, cxEventViewSignQ, s.SignalDbm);
    if (!s.Network.isEmpty()) {
        // Equal network names reuse the first stored QString, so implicitly shared copies replace
        // a separate string per row.
        auto it = m_networks.find(s.Network);
        if (it == m_networks.end())
            it = m_networks.insert(s.Network, s.Network);
        m->setValue(record, cxEventViewNetwork, it.value());
    }
}

void TfrmCarEvents::cxEventViewCustomDrawCell(TGridCellDraw *e)
{
    const TGridModel *m = cxEventView->model();
    if (e->column == cxEventViewResult) {
        // The result colour comes from the hidden result code, not from the displayed text.
        e->background = EventResultColor(m->value(e->record, cxEventViewResultID).toInt());
        e->textColor = Qt::black;
    } else if (e->column == cxEventViewBatteryStatus) {
        const QVariant code = m->value(e->record, cxEventViewBatteryStatusID);
        // A null code yields an invalid colour, which keeps the grid's default drawing.
        const QColor colour = code.isNull() ? QColor() : BatteryStatusColor(code.toInt());
        if (colour.isValid()) {
            e->background = colour;
            e->textColor = Qt::black;
        }
    }
}

void TfrmCarEvents::acHideAllExecute()
{
    setColumnsVisible(kEventColumns, false);
    setColumnsVisible(kBatteryColumns, false);
    setColumnsVisible(kStatusColumns, false);
}

template <std::size_t N>
void TfrmCarEvents::setColumnsVisible(const Column (&columns)[N], bool visible)
{
    for (Column c : columns)
        cxEventView->setColumnVisible(c, visible);
    // Widths are restored after every visibility change; see restoreColumnWidths().
    restoreColumnWidths();
}

void TfrmCarEvents::restoreColumnWidths()
{
    // Showing a column makes the grid take its header's sizes as the widths, a stale one
    // for the column that was hidden; the defined widths are the shares of the grid's width.
    TGridModel *m = cxEventView->model();
    // Only widths that differ from their defined value are set again.
    for (int c = 0; c < m_widths.size(); ++c)
        if (m->column(c).width != m_widths[c])
            m->setColumnWidth(c, m_widths[c]);
}

void TfrmCarEvents::btnEventsClick()
{
    // Hides all three sets first, so afterwards only this set and the fixed columns are shown.
    acHideAll->trigger();
    setColumnsVisible(kEventColumns, true);
}

void TfrmCarEvents::btnBateryClick()
{
    acHideAll->trigger();
    setColumnsVisible(kBatteryColumns, true);
}

void TfrmCarEvents::btnStatusClick()
{
    acHideAll->trigger();
    setColumnsVisible(kStatusColumns, true);
}

// Builds the report row from the grid's stored values, so the report matches what was loaded.
TEventMailRow TfrmCarEvents::mailRow(int record) const
{
    const TGridModel *m = cxEventView->model();
    TEventMailRow r;
    r.CarID = m->value(record, cxEventViewCarID).toInt();
    r.CarName = m->value(record, cxEventViewCar).toString();
    r.EventType = m->value(record, cxEventViewType).toString();
    r.Start = TDateTime(m->value(record, cxEventViewStart).toDouble());
    const QVariant duration = m->value(record, cxEventViewDuration);
    // A null duration, meaning no end was recorded, leaves DurationDays empty, and the report
    // shows an empty cell.
    if (!duration.isNull())
        r.DurationDays = duration.toDouble();
    r.DownloadedKB = m->value(record, cxEventViewDownloaded).toDouble();
    r.UploadedKB = m->value(record, cxEventViewUploaded).toDouble();
    r.Result = m->value(record, cxEventViewResultID).toInt();
    r.ResultText = m->value(record, cxEventViewResult).toString();
    r.Description = m->value(record, cxEventViewDescription).toString();
    r.User = m->value(record, cxEventViewUser).toString();
    return r;
}

void TfrmCarEvents::btnSendByEmailClick()
{
    TEventMailOptions options;
    options.AdminEmail = m_adminEmail;
    // Uses the default locale, the same one the report's options carry.
    options.PeriodText = PeriodText(periodStart(), periodEnd());
    options.Now = m_clock();
    // m_dataDir, when set, takes the place of the default data folder.
    const QString folder = m_dataDir.isEmpty() ? DataDirPath() : m_dataDir;
    const QString path = QDir(folder).filePath(QLatin1String(EventMailFileName));
    // Rows are handed over in record order, which is load order (by vehicle, newest first), so
    // vehicle headings do not repeat; this source never fails.
    const TEventMailResult written = WriteEventMailFile(path, options, [this](const TEventMailSink &sink, QString *) {
        const int count = cxEventView->model()->recordCount();
        for (int r = 0; r < count; ++r)
            sink(mailRow(r));
        return true;
    });
    if (!written.Ok) {
        // Reports the write error, which includes the address refusal, a failed open or commit,
        // and a failed write.
        Prompt().message(this, QStringLiteral("Izvještaj nije zapisan: ") + written.ErrorText, IPrompt::Error);
        return;
    }
    // The message shows the path with native separators when no program opened the file.
    if (!m_opener(path)) {
        const QString shown = QDir::toNativeSeparators(path);
        Prompt().message(this, QStringLiteral("Nema programa koji otvara datoteku \"%1\".").arg(shown), IPrompt::Error);
    }
}
