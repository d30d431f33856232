#include "drivers/vsk45DriversPanel.h"
#include "db/omxcDirQuery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QString DriverKeyText(qint64 key)
{
    return QStringLiteral("0x") + QString::number(quint64(key), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

TDriversPanel::TDriversPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnDrivers"));
    cxDriversView = new TGridView(this);
    cxDriversView->setObjectName(QStringLiteral("cxDriversView"));
    cxDriversView->setAccessibleName(QStringLiteral("Drivers"));
    TGridView *g = cxDriversView;

    cxDriversViewImage = g->addColumn(TGridColumn(QStringLiteral("cxDriversViewImage"), QStringLiteral("Photo"),
                                                  TGridType::Picture)
                                          .setBand(0, 0, 4)
                                          .setWidth(PhotoWidth, true)
                                          .setOptions(false, false, false, false));
    cxDriversViewName = g->addColumn(TGridColumn(QStringLiteral("cxDriversViewName"), QStringLiteral("Driver name"))
                                         .setBand(1, 0).setBold());
    cxDriversViewGroup = g->addColumn(TGridColumn(QStringLiteral("cxDriversViewGroup"), QStringLiteral("Driver group"))
                                          .setBand(1, 1));
    cxDriversViewAUXCode = g->addColumn(TGridColumn(QStringLiteral("cxDriversViewAUXCode"), QStringLiteral("AUX code"))
                                            .setBand(1, 2).setBold());
    cxDriversViewButton = g->addColumn(TGridColumn(QStringLiteral("cxDriversViewButton"), QStringLiteral("iButton key"))
                                           .setBand(1, 3));
    cxDriversViewDesc = g->addColumn(TGridColumn(QStringLiteral("cxDriversViewDesc"),
                                                 QStringLiteral("Driver description"))
                                         .setBand(2, 0, 4).setMemo());
    cxDriversViewID = g->addColumn(TGridColumn(QStringLiteral("cxDriversViewID"), QStringLiteral("DriverID"),
                                               TGridType::Integer).setVisible(false));
    g->setBands({{QString(), PhotoWidth, true}, {QString(), 250}, {QString(), 350}});

    TGridModel *m = g->model();
    // Every shown driver counts, one without a name too.
    TGridSummaryItem count(cxDriversViewName, TSummaryKind::Count);
    count.getText = [m](const QVariant &, const QString &) { return QString::number(m->visibleRecordCount()); };
    m->addFooterSummary(count);
    g->setColumnAutoWidth(true);
    g->setFooterVisible(true);
    g->setIncrementalSearch(true);

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("pnDriverCount"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 2, 6, 2);
    auto *caption = new QLabel(QStringLiteral("Drivers:"), strip);
    lbDriverCount = new QLabel(QStringLiteral("0"), strip);
    lbDriverCount->setObjectName(QStringLiteral("lbDriverCount"));
    lbDriverCount->setAccessibleName(QStringLiteral("Drivers"));
    caption->setBuddy(lbDriverCount);
    QFont bold = lbDriverCount->font();
    bold.setBold(true);
    lbDriverCount->setFont(bold);
    stripLayout->addWidget(caption);
    stripLayout->addWidget(lbDriverCount);
    stripLayout->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(g, 1);
    layout->addWidget(strip);

    connect(g, &TGridView::focusedRecordChanged, this, [this] { cxDriversViewFocusedRecordChanged(); });
    connect(g, &TGridView::recordDoubleClicked, this, &TDriversPanel::cxDriversViewDblClick);
    connect(g, &TGridView::filterChanged, this, [this] { cxDriversViewDataControllerFilterChanged(); });
}

void TDriversPanel::SetContextMenu(QMenu *menu)
{
    cxDriversView->setContextMenu(menu);
}

void TDriversPanel::acRefreshDriversExecute()
{
    const int top = cxDriversView->topRowIndex();
    const int focusedDriver = FocusedDriverID();
    TGridModel *m = cxDriversView->model();
    m->beginUpdate();
    {
        m->setRecordCount(0);
        TOMXDirQuery q(m_connection);
        q.SQL = QStringLiteral("SELECT A.*, B.DBGroupName FROM drivers AS A LEFT JOIN dbgroups AS B "
                               "ON A.DriverGroupID=B.DBGroupID AND B.DBType=\"D\" ORDER BY A.DriverName");
        if (m_connection)
            q.Open();
        for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
            const int r = m->appendRecord();
            m->setValue(r, cxDriversViewID, q.FieldAsInt(QStringLiteral("DriverID"), 0));
            const QByteArray photo = q.FieldBytesByName(QStringLiteral("DriverImage"));
            if (!photo.isEmpty())
                m->setValue(r, cxDriversViewImage, photo);
            m->setValue(r, cxDriversViewName, q.FieldByName(QStringLiteral("DriverName")));
            m->setValue(r, cxDriversViewGroup, q.FieldByName(QStringLiteral("DBGroupName")));
            m->setValue(r, cxDriversViewAUXCode, q.FieldByName(QStringLiteral("AUXCode")));
            m->setValue(r, cxDriversViewButton, DriverKeyText(q.FieldAsInt64(QStringLiteral("Button"), 0)));
            m->setValue(r, cxDriversViewDesc, q.FieldByName(QStringLiteral("DriverDesc")));
        }
    }
    m->endUpdate();
    if (top >= 0)
        cxDriversView->setTopRowIndex(qMin(top, cxDriversView->displayRowCount() - 1));
    if (focusedDriver != 0 && recordOfDriver(focusedDriver) >= 0)
        FocusDriver(focusedDriver);
    cxDriversViewDataControllerFilterChanged();
    cxDriversViewFocusedRecordChanged();
}

int TDriversPanel::DriverIDOfRecord(int record) const
{
    if (record < 0 || record >= cxDriversView->model()->recordCount())
        return 0;
    return cxDriversView->model()->value(record, cxDriversViewID).toInt();
}

int TDriversPanel::FocusedDriverID() const
{
    return DriverIDOfRecord(cxDriversView->focusedRecordIndex());
}

int TDriversPanel::recordOfDriver(int driverID) const
{
    const TGridModel *m = cxDriversView->model();
    for (int r = 0; r < m->recordCount(); ++r)
        if (m->value(r, cxDriversViewID).toInt() == driverID)
            return r;
    return -1;
}

bool TDriversPanel::FocusDriver(int driverID)
{
    const int record = recordOfDriver(driverID);
    if (record < 0)
        return false;
    cxDriversView->setFocusedRecordIndex(record);
    return cxDriversView->focusedRecordIndex() == record;
}

void TDriversPanel::cxDriversViewFocusedRecordChanged()
{
    emit focusedRecordChanged(HasFocusedRecord());
}

void TDriversPanel::cxDriversViewDblClick(int record)
{
    if (record >= 0 && record == cxDriversView->focusedRecordIndex())
        emit recordDoubleClicked();
}

void TDriversPanel::cxDriversViewDataControllerFilterChanged()
{
    lbDriverCount->setText(QString::number(cxDriversView->visibleRecordCount()));
}
