#include "drivers/vsk45DriversPanel.h"
#include "db/omxcDirQuery.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

QString DriverKeyText(qint64 key)
{
    return QStringLiteral("0x") + QString::number(quint64(key), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

namespace {
QStandardItem *cell(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}
} // namespace

TDriversPanel::TDriversPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnDrivers"));
    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Photo"), QStringLiteral("Driver name"),
                                        QStringLiteral("Driver group"), QStringLiteral("AUX code"),
                                        QStringLiteral("iButton key"), QStringLiteral("Driver description"),
                                        QStringLiteral("DriverID")});
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterKeyColumn(colName);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    cxDriversView = new QTableView(this);
    cxDriversView->setObjectName(QStringLiteral("cxDriversView"));
    cxDriversView->setAccessibleName(QStringLiteral("Drivers"));
    cxDriversView->setModel(m_proxy);
    cxDriversView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxDriversView->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxDriversView->setSelectionMode(QAbstractItemView::SingleSelection);
    cxDriversView->setAlternatingRowColors(true);
    cxDriversView->setWordWrap(true);
    cxDriversView->setContextMenuPolicy(Qt::CustomContextMenu);
    cxDriversView->setColumnHidden(colID, true);
    cxDriversView->verticalHeader()->hide();
    cxDriversView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    cxDriversView->verticalHeader()->setDefaultSectionSize(rowHeight());
    cxDriversView->setIconSize(QSize(PhotoWidth, rowHeight() - 4));
    QHeaderView *header = cxDriversView->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(colImage, QHeaderView::Fixed);
    header->resizeSection(colImage, PhotoWidth + 6);
    // The key and the AUX code keep the width of their longest text.
    const QFontMetrics fm(font());
    for (int c : {int(colAUXCode), int(colButton)}) {
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        header->resizeSection(c, fm.horizontalAdvance(QStringLiteral("0xFFFFFFFFFFFFFFFF")) + 24);
    }
    header->setSectionsMovable(false);

    lbDriverCount = new QLabel(this);
    lbDriverCount->setObjectName(QStringLiteral("lbDriverCount"));
    QFont bold = lbDriverCount->font();
    bold.setBold(true);
    lbDriverCount->setFont(bold);
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(6, 3, 6, 3);
    strip->addWidget(lbDriverCount);
    strip->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cxDriversView);
    layout->addLayout(strip);

    connect(cxDriversView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TDriversPanel::cxDriversViewFocusedRecordChanged);
    connect(cxDriversView, &QTableView::doubleClicked, this, &TDriversPanel::cxDriversViewDblClick);
    connect(cxDriversView, &QWidget::customContextMenuRequested, this, &TDriversPanel::showContextMenu);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &TDriversPanel::cxDriversViewDataControllerFilterChanged);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &TDriversPanel::cxDriversViewDataControllerFilterChanged);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &TDriversPanel::cxDriversViewDataControllerFilterChanged);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &TDriversPanel::cxDriversViewDataControllerFilterChanged);
    cxDriversViewDataControllerFilterChanged();
}

int TDriversPanel::rowHeight() const
{
    // Four lines of text.
    return fontMetrics().lineSpacing() * 4 + 8;
}

void TDriversPanel::acRefreshDriversExecute()
{
    const int top = cxDriversView->rowAt(0);
    cxDriversView->setUpdatesEnabled(false);
    m_model->removeRows(0, m_model->rowCount());

    TOMXDirQuery q(m_connection);
    q.SQL = QStringLiteral("SELECT A.*, B.DBGroupName FROM drivers AS A LEFT JOIN dbgroups AS B "
                           "ON A.DriverGroupID=B.DBGroupID AND B.DBType=\"D\" ORDER BY A.DriverName");
    q.Open();
    QFont bold = cxDriversView->font();
    bold.setBold(true);
    const QSize photo(PhotoWidth, rowHeight() - 4);
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        const int id = q.FieldAsInt(QStringLiteral("DriverID"), 0);
        const qint64 key = q.FieldAsInt64(QStringLiteral("Button"), 0);

        auto *image = cell(QString());
        const QByteArray jpeg = q.FieldBytesByName(QStringLiteral("DriverImage"));
        if (!jpeg.isEmpty()) {
            const QImage picture = QImage::fromData(jpeg);
            if (!picture.isNull())
                image->setData(QPixmap::fromImage(picture.scaled(photo, Qt::KeepAspectRatio, Qt::SmoothTransformation)),
                               Qt::DecorationRole);
        }
        auto *name = cell(q.FieldByName(QStringLiteral("DriverName")));
        name->setFont(bold);
        auto *group = cell(q.FieldByName(QStringLiteral("DBGroupName")));
        auto *aux = cell(q.FieldByName(QStringLiteral("AUXCode")));
        aux->setFont(bold);
        auto *button = cell(DriverKeyText(key));
        button->setData(key, ValueRole);
        auto *desc = cell(q.FieldByName(QStringLiteral("DriverDesc")));
        desc->setData(int(Qt::AlignLeft | Qt::AlignTop), Qt::TextAlignmentRole);
        auto *idCell = cell(QString::number(id));
        idCell->setData(id, ValueRole);
        m_model->appendRow({image, name, group, aux, button, desc, idCell});
    }
    q.Close();
    cxDriversView->setUpdatesEnabled(true);
    if (top >= 0 && top < m_proxy->rowCount())
        cxDriversView->scrollTo(m_proxy->index(top, colName), QAbstractItemView::PositionAtTop);
    cxDriversViewDataControllerFilterChanged();
    cxDriversViewFocusedRecordChanged();
}

bool TDriversPanel::HasFocusedRecord() const
{
    return cxDriversView->currentIndex().isValid();
}

int TDriversPanel::FocusedDriverID() const
{
    const QModelIndex current = cxDriversView->currentIndex();
    return current.isValid() ? current.siblingAtColumn(colID).data(ValueRole).toInt() : 0;
}

int TDriversPanel::VisibleRowCount() const
{
    return m_proxy->rowCount();
}

void TDriversPanel::SetFilterText(const QString &text)
{
    m_proxy->setFilterFixedString(text);
    cxDriversViewDataControllerFilterChanged();
}

bool TDriversPanel::FocusDriver(int driverID)
{
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        const QModelIndex id = m_proxy->index(r, colID);
        if (id.data(ValueRole).toInt() == driverID) {
            cxDriversView->setCurrentIndex(id.siblingAtColumn(colName));
            return true;
        }
    }
    return false;
}

void TDriversPanel::cxDriversViewFocusedRecordChanged()
{
    emit focusedRecordChanged(HasFocusedRecord());
}

void TDriversPanel::cxDriversViewDblClick()
{
    if (HasFocusedRecord())
        emit recordDoubleClicked();
}

void TDriversPanel::cxDriversViewDataControllerFilterChanged()
{
    lbDriverCount->setText(QStringLiteral("Drivers: %1").arg(VisibleRowCount()));
}

void TDriversPanel::showContextMenu(const QPoint &pos)
{
    if (m_contextMenu)
        m_contextMenu->popup(cxDriversView->viewport()->mapToGlobal(pos));
}
