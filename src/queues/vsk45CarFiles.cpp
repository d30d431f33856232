/*
 * Window for the vehicle file queue of a period, grouped by vehicle, with a context menu acting on
 * the focused row. Refresh streams rows from ReadCarFileList straight into the grid. m_keys keeps
 * each record's TCarFileKey at the same index as its grid record, since the key is what selects
 * the carfiles row. Menu actions rebuild the focused row with focusedRow, call the row functions
 * (extract, cancel, re-send, delete, copy) and then refresh. setContext supplies the connection,
 * user and data folder. Opening files, choosing a vehicle and viewing a configuration go through
 * replaceable function members.
 */
#include "queues/vsk45CarFiles.h"
#include "queues/vsk45QueueImages.h"
#include "base/omxcDatabaseError.h"
#include "base/omxcValues.h"
#include "console/omxcConsoleContext.h"
#include "login/omxcUser.h"
#include "platform/accessnames.h"
#include "platform/prompt.h"
#include "users/vsk45SelectCars.h"
#include "vehicles/vsk45CarConfig.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QUrl>

namespace {

// One format serves the size column and both of its sums, so they read alike.
const QString kbFormat = QStringLiteral(",0.000 kb;-,0.000 kb");

} // namespace

TfrmCarFiles::TfrmCarFiles(QWidget *parent) : TfrmPeriodEvents(parent)
{
    setObjectName(QStringLiteral("frmCarFiles"));
    setWindowTitle(QStringLiteral("Vehicle file events"));

    TGridView *g = cxEventView;
    // The assertion ties each added column to its enum value, which fillRecord and focusedRow use
    // as indices; add calls must stay in enum order.
    auto add = [g](Column column, const TGridColumn &definition) {
        [[maybe_unused]] const int index = g->addColumn(definition);
        Q_ASSERT(index == column);
    };
    add(cxEventViewCarID, TGridColumn(QStringLiteral("cxEventViewCarID"), QStringLiteral("CarID"),
                                      TGridType::Integer).setVisible(false));
    add(cxEventViewCar, TGridColumn(QStringLiteral("cxEventViewCar"), QStringLiteral("Vehicle")).setVisible(false));
    {
        TGridColumn c(QStringLiteral("cxEventViewDirection"), QStringLiteral("Direction"), TGridType::Integer);
        // The cell holds 0 (send) or 1 (received); the lookup shows the words.
        add(cxEventViewDirection, SetCarFileDirectionLookup(c).setWidth(70));
    }
    {
        TGridColumn c(QStringLiteral("cxEventViewType"), QStringLiteral("File type"), TGridType::Integer);
        add(cxEventViewType, SetCarFileTypeLookup(c).setWidth(120));
    }
    {
        TGridColumn c(QStringLiteral("cxEventViewCarType"), QStringLiteral("By"));
        add(cxEventViewCarType, SetCarrierTypeLookup(c).setWidth(75));
    }
    add(cxEventViewStart, TGridColumn(QStringLiteral("cxEventViewStart"), QStringLiteral("File start"),
                                      TGridType::DateTime).setWidth(150));
    add(cxEventViewIsSent, TGridColumn(QStringLiteral("cxEventViewIsSent"), QStringLiteral("Processed"),
                                       TGridType::Boolean).setWidth(70));
    add(cxEventViewSent, TGridColumn(QStringLiteral("cxEventViewSent"), QStringLiteral("Processed at"),
                                     TGridType::DateTime).setWidth(150));
    // Sizes are shown in kilobytes because fillRecord divides bytes by 1024.
    add(cxEventViewFileSize, TGridColumn(QStringLiteral("cxEventViewFileSize"), QStringLiteral("File size"),
                                         TGridType::Float).setFormat(kbFormat).setWidth(100));
    // Warehouse and Transaction are shown raw; with CarID and File start they form the row's key.
    add(cxEventViewWareHouse, TGridColumn(QStringLiteral("cxEventViewWareHouse"), QStringLiteral("Warehouse"),
                                          TGridType::Integer).setWidth(80));
    add(cxEventViewTransaction, TGridColumn(QStringLiteral("cxEventViewTransaction"),
                                            QStringLiteral("Transaction"), TGridType::Integer).setWidth(80));
    add(cxEventViewDescription,
        TGridColumn(QStringLiteral("cxEventViewDescription"), QStringLiteral("Description")).setWidth(220));
    add(cxEventViewUser, TGridColumn(QStringLiteral("cxEventViewUser"), QStringLiteral("User")).setWidth(100));

    TGridModel *m = g->model();
    m->setGroupColumns({cxEventViewCar});
    m->setSortColumns({{cxEventViewStart, Qt::DescendingOrder}});
    m->addFooterSummary(TGridSummaryItem(cxEventViewType, TSummaryKind::Count));
    m->addFooterSummary(TGridSummaryItem(cxEventViewFileSize, TSummaryKind::Sum, kbFormat));
    m->addGroupSummary(TGridSummaryItem(cxEventViewStart, TSummaryKind::Count));
    m->addGroupSummary(TGridSummaryItem(cxEventViewFileSize, TSummaryKind::Sum, kbFormat));

    // Each action is parented to the window, which owns it, and is connected to its handler.
    auto action = [this](QAction *&a, const char *name, const QString &caption, void (TfrmCarFiles::*handler)()) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
    };
    action(acExtractAsZip, "acExtractAsZip", QStringLiteral("View as Zip"), &TfrmCarFiles::acExtractAsZipExecute);
    action(acExtractAsText, "acExtractAsText", QStringLiteral("View as Text"), &TfrmCarFiles::acExtractAsTextExecute);
    action(acExtractAsConfig, "acExtractAsConfig", QStringLiteral("View configuration"),
           &TfrmCarFiles::acExtractAsConfigExecute);
    action(acCopyToVehicle, "acCopyToVehicle", QStringLiteral("Copy to another vehicle"),
           &TfrmCarFiles::acCopyToVehicleExecute);
    action(acCancelFile, "acCancelFile", QStringLiteral("Cancel file sending"), &TfrmCarFiles::acCancelFileExecute);
    action(acRetransmitFile, "acRetransmitFile", QStringLiteral("Re-send file"),
           &TfrmCarFiles::acRetransmitFileExecute);
    action(acDeleteFile, "acDeleteFile", QStringLiteral("Delete file"), &TfrmCarFiles::acDeleteFileExecute);

    pmCarFiles = NewPopupMenu(QStringLiteral("pmCarFiles"), QStringLiteral("Vehicle files"), this);
    pmCarFiles->addActions({acExtractAsZip, acExtractAsText, acExtractAsConfig});
    pmCarFiles->addSeparator();
    pmCarFiles->addAction(acCopyToVehicle);
    pmCarFiles->addSeparator();
    pmCarFiles->addActions({acCancelFile, acRetransmitFile});
    pmCarFiles->addSeparator();
    pmCarFiles->addAction(acDeleteFile);
    g->setContextMenu(pmCarFiles);
    // Enabling is recomputed just before each showing. The call below starts every action in the
    // state for no focused row.
    connect(g, &TGridView::contextMenuAboutToShow, this, &TfrmCarFiles::pmCarFilesPopup);
    pmCarFilesPopup();

    // Each function member can be replaced. These are the defaults: open with the desktop handler,
    // pick a vehicle in a modal dialog, and show a configuration file.
    m_openFile = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    m_chooseCar = [this](const QString &heading) {
        TfrmSelectCars frm(this);
        frm.setWindowTitle(QStringLiteral("Copy file to vehicle"));
        frm.setHeading(heading);
        if (m_context)
            frm.setContext(*m_context);
        // 0 means no vehicle was chosen; the copy action treats it as cancel.
        return frm.exec() == QDialog::Accepted ? frm.selectedCarID() : 0;
    };
    m_viewConfig = [this](const QString &path) {
        TfrmCarConfig frm(this);
        if (m_context)
            frm.setContext(*m_context);
        frm.setCarID(0);
        frm.setViewFile(path);
        frm.exec();
    };
}

void TfrmCarFiles::setContext(TConsoleContext &context)
{
    // Only a pointer is kept, so the context must outlive the window.
    m_context = &context;
    setConnection(context.connection());
    m_dataDir = context.dataDir();
    // The data folder is created so extracted files can be written into it; an empty path skips
    // this.
    if (!m_dataDir.isEmpty())
        QDir().mkpath(m_dataDir);
}

void TfrmCarFiles::acRefreshExecute()
{
    TGridModel *m = cxEventView->model();
    // The update opens before the read so every callback fills records inside it.
    m->beginUpdate();
    QVector<TCarFileKey> keys;
    int record = 0;
    const TCarFileRead read = ReadCarFileList(
        connection(), periodStart(), periodEnd(),
        [&](const TCarFileListRow &row) {
            keys.append(row.Key);
            fillRecord(record++, row);
        },
        [&](int count) {
            m->setRecordCount(0);
            m->setRecordCount(count);
            keys.reserve(count);
        });
    // m_keys is replaced only on success, keeping it parallel to the grid's records either way.
    if (read.Ok)
        m_keys = std::move(keys);
    m->endUpdate();
    setRefreshError(read.ErrorText);
    if (read.Ok)
        cxEventView->expandAll();
}

void TfrmCarFiles::fillRecord(int record, const TCarFileListRow &row)
{
    TGridModel *m = cxEventView->model();
    m->setValue(record, cxEventViewCarID, row.Key.carID);
    m->setValue(record, cxEventViewCar, row.CarName);
    m->setValue(record, cxEventViewDirection, row.Direction);
    m->setValue(record, cxEventViewType, row.FileType);
    m->setValue(record, cxEventViewCarType, row.CarrierType);
    m->setValue(record, cxEventViewStart, row.FileStart);
    m->setValue(record, cxEventViewIsSent, row.Processed);
    if (row.FileSend)
        m->setValue(record, cxEventViewSent, *row.FileSend);
    // Bytes become kilobytes: 2048 bytes show as "2.000 kb".
    m->setValue(record, cxEventViewFileSize, ValidSize(double(row.FileSize) / 1024.0));
    m->setValue(record, cxEventViewWareHouse, row.Key.warehouseID);
    m->setValue(record, cxEventViewTransaction, row.Key.transactionID);
    m->setValue(record, cxEventViewDescription, row.Description);
    m->setValue(record, cxEventViewUser, row.UserName);
}

bool TfrmCarFiles::focusedRow(TCarFileListRow &row) const
{
    const int record = cxEventView->focusedRecordIndex();
    const TGridModel *m = cxEventView->model();
    // Fails when nothing is focused (-1) or the record has no stored key or grid row.
    if (record < 0 || record >= m_keys.size() || record >= m->recordCount())
        return false;
    // Only the fields the actions read are restored. Times and size are left at their defaults.
    row = TCarFileListRow();
    row.Key = m_keys[record];
    row.CarName = m->value(record, cxEventViewCar).toString();
    row.Direction = m->value(record, cxEventViewDirection).toInt();
    row.FileType = m->value(record, cxEventViewType).toInt();
    row.CarrierType = m->value(record, cxEventViewCarType).toString();
    row.Processed = m->value(record, cxEventViewIsSent).toBool();
    row.Description = m->value(record, cxEventViewDescription).toString();
    row.UserName = m->value(record, cxEventViewUser).toString();
    return true;
}

void TfrmCarFiles::pmCarFilesPopup()
{
    // Every action is disabled first, so without a focused row the whole menu stays off.
    for (QAction *a : {acExtractAsZip, acExtractAsText, acExtractAsConfig, acCancelFile, acRetransmitFile,
                       acDeleteFile, acCopyToVehicle})
        a->setEnabled(false);
    TCarFileListRow row;
    if (!focusedRow(row))
        return;
    acCopyToVehicle->setEnabled(true);
    // Text and Zip views apply only to user files (type 0); the configuration view applies only to
    // type 3.
    acExtractAsText->setEnabled(row.FileType == 0);
    acExtractAsZip->setEnabled(row.FileType == 0);
    acExtractAsConfig->setEnabled(row.FileType == 3);
    // Received rows allow only copying. Cancel needs a pending outgoing row, re-send a processed
    // one, and delete any outgoing row.
    const bool send = row.Direction == 0;
    acCancelFile->setEnabled(send && !row.Processed);
    acRetransmitFile->setEnabled(send && row.Processed);
    acDeleteFile->setEnabled(send);
}

bool TfrmCarFiles::ExtractFileAs(const QString &path)
{
    TCarFileListRow row;
    if (!focusedRow(row))
        return false;
    // An empty result means the file was written. Otherwise the reason is shown and the list
    // refreshed, since the row may have vanished.
    const QString error = ExtractCarFile(connection(), row.Key, path);
    if (error.isEmpty())
        return true;
    Prompt().message(this, error, IPrompt::Error);
    acRefreshExecute();
    return false;
}

void TfrmCarFiles::extractAndOpen(const QString &name)
{
    const QString path = QDir(m_dataDir).filePath(name);
    // The file is opened only when the extraction succeeded.
    if (ExtractFileAs(path) && m_openFile)
        m_openFile(path);
}

void TfrmCarFiles::acExtractAsConfigExecute()
{
    // A fixed name is overwritten on each use and removed once the viewer returns.
    const QString path = QDir(m_dataDir).filePath(QStringLiteral("temp.cfg"));
    if (!ExtractFileAs(path) || !QFile::exists(path))
        return;
    if (m_viewConfig)
        m_viewConfig(path);
    QFile::remove(path);
}

void TfrmCarFiles::runRowAction(const std::function<int(const TCarFileListRow &)> &action)
{
    TCarFileListRow row;
    if (!focusedRow(row))
        return;
    try {
        // A result of 0 means the row was no longer in the shown state. Every outcome, including
        // an error, ends with a refresh so the grid matches the database.
        if (action(row) == 0)
            Prompt().message(this,
                             QStringLiteral("Datoteka je u međuvremenu promijenjena ili obrisana; popis je osvježen."),
                             IPrompt::Warning);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
    }
    acRefreshExecute();
}

void TfrmCarFiles::acCancelFileExecute()
{
    runRowAction([this](const TCarFileListRow &row) {
        // The menu's enabling test is checked again on the row read at trigger time; a mismatch
        // returns 0 and shows the warning.
        return row.Direction == 0 && !row.Processed ? CancelCarFile(connection(), row.Key) : 0;
    });
}

void TfrmCarFiles::acRetransmitFileExecute()
{
    runRowAction([this](const TCarFileListRow &row) {
        return row.Direction == 0 && row.Processed ? ResendCarFile(connection(), row.Key) : 0;
    });
}

void TfrmCarFiles::acDeleteFileExecute()
{
    runRowAction([this](const TCarFileListRow &row) {
        // The shown Processed state is passed so the delete applies only if the row has not
        // changed state since.
        return row.Direction == 0 ? DeleteCarFile(connection(), row.Key, row.Processed) : 0;
    });
}

void TfrmCarFiles::acCopyToVehicleExecute()
{
    TCarFileListRow row;
    if (!focusedRow(row) || !m_chooseCar)
        return;
    // The heading names the source as "vehicle : description".
    const int carID = m_chooseCar(row.CarName + QStringLiteral(" : ") + row.Description);
    if (carID == 0)
        return;
    // Without a context the copy is recorded under UserID 0, which the list shows as "daemon".
    const int userID = m_context ? m_context->user().UserID : 0;
    // runRowAction reads the focused row again after the dialog closes, and the copy uses that
    // row's key.
    runRowAction([this, carID, userID](const TCarFileListRow &r) { return CopyCarFile(connection(), r.Key, carID, userID); });
}
