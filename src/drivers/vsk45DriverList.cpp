/*
 * Shows the driver-list window: a banded grid with one record per vehicle, holding its picture,
 * name, group and description, and up to two registered drivers with the first driver's photo.
 * acRefreshExecute runs on the first show. It takes the vehicles from the map object store, reads
 * their registrations through LoadCurrentRegistrations and rebuilds every grid record. A failed
 * read shows the server's error in a status label under the grid. setContext supplies the
 * connection and the store the refresh reads; without a store the list is empty. The vehicle count
 * beside the status follows the grid's filter.
 */
#include "drivers/vsk45DriverList.h"
#include "console/omxcConsoleContext.h"
#include "drivers/omxcDriverRegistrations.h"
#include "vehicles/vsk45CarImages.h"
#include "vesktype.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

TfrmDriverList::TfrmDriverList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDriverList"));
    setWindowTitle(QStringLiteral("Driver list"));
    setWindowFlags(Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(1100, 700);

    cxCarsView = new TGridView(this);
    cxCarsView->setObjectName(QStringLiteral("cxCarsView"));
    cxCarsView->setAccessibleName(QStringLiteral("Driver list"));
    cxCarsView->treeView()->setAccessibleName(QStringLiteral("Driver list"));
    TGridView *g = cxCarsView;
    // add gives picture columns other options than the rest. It also asserts that columns are
    // added in the order of the Column enumeration, because the rest of the code addresses cells
    // by those values.
    auto add = [g](Column column, TGridColumn definition) {
        definition.setOptions(definition.type != TGridType::Picture, false, definition.type != TGridType::Picture,
                              definition.type != TGridType::Picture);
        [[maybe_unused]] const int index = g->addColumn(definition);
        Q_ASSERT(index == column);
    };
    auto col = [](const char *name, const QString &caption, TGridType type = TGridType::Text) {
        return TGridColumn(QLatin1String(name), caption, type);
    };
    add(cxCarsViewImage, col("cxCarsViewImage", QStringLiteral("Vehicle image"), TGridType::Picture)
                             .setBand(0, 0, 5)
                             .setWidth(VeskImageWidth, true));
    add(cxCarsViewCarID, col("cxCarsViewCarID", QStringLiteral("CarID"), TGridType::Integer).setVisible(false));
    add(cxCarsViewCarName, col("cxCarsViewCarName", QStringLiteral("Vehicle name")).setBand(1, 0).setBold());
    add(cxCarsViewCarGroup, col("cxCarsViewCarGroup", QStringLiteral("Vehicle group")).setBand(1, 1));
    add(cxCarsViewCarDesc,
        col("cxCarsViewCarDesc", QStringLiteral("Vehicle description")).setBand(1, 2, 3).setMemo());
    add(cxCarsViewDriverImage1, col("cxCarsViewDriverImage1", QStringLiteral("Driver image"), TGridType::Picture)
                                    .setBand(2, 0, 5)
                                    .setWidth(90, true));
    // The two driver blocks are built alike in bands 3 and 4. Name, time, work place and
    // description must be four consecutive Column values from DriverName1 and from DriverName2,
    // because base + 1 to base + 3 assume it and add asserts it.
    for (int n = 0; n < 2; ++n) {
        const int band = 3 + n;
        const int base = n == 0 ? cxCarsViewDriverName1 : cxCarsViewDriverName2;
        const QString suffix = QString::number(n + 1);
        add(Column(base), TGridColumn(QStringLiteral("cxCarsViewDriverName") + suffix, QStringLiteral("Driver name"))
                              .setBand(band, 0)
                              .setBold());
        add(Column(base + 1), TGridColumn(QStringLiteral("cxCarsViewDriverTime") + suffix,
                                          QStringLiteral("Driver time"), TGridType::DateTime)
                                  .setBand(band, 1));
        add(Column(base + 2),
            TGridColumn(QStringLiteral("cxCarsViewWorkPlace") + suffix, QStringLiteral("Driver work place"))
                .setBand(band, 2));
        add(Column(base + 3),
            TGridColumn(QStringLiteral("cxCarsViewDriverDesc") + suffix, QStringLiteral("Driver description"))
                .setBand(band, 3, 2)
                .setMemo());
    }
    // One width per band, in band order: vehicle picture, vehicle texts, driver photo, first
    // driver and second driver.
    g->setBands({{QString(), VeskImageWidth, true},
                 {QString(), 220},
                 {QString(), 90, true},
                 {QString(), 200},
                 {QString(), 200}});
    TGridModel *m = g->model();
    m->setSortColumns({{cxCarsViewCarName, Qt::AscendingOrder}});
    // Every vehicle shown counts, one without a name too.
    TGridSummaryItem count(cxCarsViewCarName, TSummaryKind::Count);
    // getText ignores the summary's own value and asks the model for its visible records, so the
    // footer follows the filter.
    count.getText = [m](const QVariant &, const QString &) { return QString::number(m->visibleRecordCount()); };
    m->addFooterSummary(count);
    g->setColumnAutoWidth(true);
    g->setFooterVisible(true);
    g->setIncrementalSearch(true);

    auto *strip = new QWidget(this);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 2, 6, 2);
    auto *caption = new QLabel(QStringLiteral("Vehicles:"), strip);
    // Starts at "0" and is set by cxCarsViewDataControllerFilterChanged after every refresh and
    // every filter change.
    dxsCarCount = new QLabel(QStringLiteral("0"), strip);
    dxsCarCount->setObjectName(QStringLiteral("dxsCarCount"));
    dxsCarCount->setAccessibleDescription(QStringLiteral("Vehicles"));
    caption->setBuddy(dxsCarCount);
    QFont bold = dxsCarCount->font();
    bold.setBold(true);
    dxsCarCount->setFont(bold);
    lbStatus = new QLabel(strip);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setAccessibleName(QStringLiteral("Status"));
    QPalette pal = lbStatus->palette();
    pal.setColor(QPalette::WindowText, Qt::darkRed);
    lbStatus->setPalette(pal);
    // Hidden until a refresh fails; acRefreshExecute shows or hides it with each result.
    lbStatus->hide();
    stripLayout->addWidget(caption);
    stripLayout->addWidget(dxsCarCount);
    stripLayout->addSpacing(12);
    stripLayout->addWidget(lbStatus, 1);
    stripLayout->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(g, 1);
    layout->addWidget(strip);

    // Key preview: Escape closes the window wherever the focus is.
    auto *close = new QAction(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("acClose"));
    close->setShortcut(Qt::Key_Escape);
    close->setShortcutContext(Qt::WindowShortcut);
    // reject closes the dialog as a cancel.
    connect(close, &QAction::triggered, this, &QDialog::reject);
    addAction(close);

    // Keeps the count label in step with the grid's filtering.
    connect(g, &TGridView::filterChanged, this, [this] { cxCarsViewDataControllerFilterChanged(); });
}

void TfrmDriverList::setContext(TConsoleContext &context)
{
    setConnection(context.connection());
    setStore(&context.store());
}

void TfrmDriverList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_shown makes the refresh run only on the first show; showing the window again keeps the
    // records until acRefreshExecute runs again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmDriverList::FormShow()
{
    acRefreshExecute();
}

void TfrmDriverList::acRefreshExecute()
{
    // Without a store the vehicle list is empty, so no statement runs and the grid is cleared.
    const QList<TRegistrationVehicle> vehicles = m_store ? RegistrationVehicles(*m_store) : QList<TRegistrationVehicle>();
    const TCurrentRegistrations list = LoadCurrentRegistrations(m_connection, vehicles, TDateTime::now());
    // m_refreshError keeps the error text alone, without the label's prefix.
    m_refreshError = list.Ok ? QString() : list.ErrorText;
    lbStatus->setText(list.Ok ? QString() : QStringLiteral("Prijave vozača nisu učitane: ") + list.ErrorText);
    lbStatus->setVisible(!list.Ok);

    BeginVeskPaintImage();
    // Vehicle pictures are made once per image ID during this refresh and shared by vehicles with
    // that ID, so ten vehicles of two types make two pictures.
    QHash<int, QImage> pictures;
    TGridModel *m = cxCarsView->model();
    m->beginUpdate();
    // The old records are dropped inside the update first, so a failed read leaves the grid empty.
    m->setRecordCount(0);
    for (const TCurrentRegistration &row : list.Rows) {
        const int record = m->appendRecord();
        auto picture = pictures.constFind(row.CarImageID);
        if (picture == pictures.cend())
            picture = pictures.insert(row.CarImageID, CarTypePicture(row.CarImageID));
        m->setValue(record, cxCarsViewImage, *picture);
        fillRecord(record, row);
    }
    m->endUpdate();
    // The count label is set directly after the rebuild.
    cxCarsViewDataControllerFilterChanged();
}

// Writes the vehicle texts and then, per driver, the four columns of that driver's block. Cells
// stay unset for slots beyond the drivers present, for a driver without a time, and for the photo
// when its bytes are empty.
void TfrmDriverList::fillRecord(int record, const TCurrentRegistration &row)
{
    TGridModel *m = cxCarsView->model();
    m->setValue(record, cxCarsViewCarID, row.CarID);
    m->setValue(record, cxCarsViewCarName, row.CarName);
    m->setValue(record, cxCarsViewCarGroup, row.CarGroup);
    m->setValue(record, cxCarsViewCarDesc, row.CarDescription);
    for (int n = 0; n < row.Drivers.size() && n < 2; ++n) {
        const TRegisteredDriver &d = row.Drivers[n];
        const int base = n == 0 ? cxCarsViewDriverName1 : cxCarsViewDriverName2;
        if (n == 0 && !d.DriverImage.isEmpty())
            m->setValue(record, cxCarsViewDriverImage1, d.DriverImage);
        m->setValue(record, base, d.DriverName);
        if (d.Time)
            m->setValue(record, base + 1, *d.Time);
        m->setValue(record, base + 2, d.WorkPlaceName);
        m->setValue(record, base + 3, d.DriverDesc);
    }
}

void TfrmDriverList::cxCarsViewDataControllerFilterChanged()
{
    // Shows the number of records that pass the grid's current filter.
    dxsCarCount->setText(QString::number(cxCarsView->visibleRecordCount()));
}
