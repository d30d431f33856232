#include "users/vsk45UsersPanel.h"
#include "app/vsk45Images.h"
#include "db/omxcDirQuery.h"

#include <QHeaderView>
#include <QLabel>
#include <QHash>
#include <QMenu>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString kUngrouped = QStringLiteral("Negrupirano");

QStandardItem *readOnly(QStandardItem *item)
{
    item->setEditable(false);
    return item;
}
} // namespace

TUsersPanel::TUsersPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnUsers"));
    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("User name"), QStringLiteral("Privilegies"),
                                        QStringLiteral("UserID"), QStringLiteral("Group"), QStringLiteral("GroupID")});

    cxUsersView = new QTreeView(this);
    cxUsersView->setObjectName(QStringLiteral("cxUsersView"));
    cxUsersView->setAccessibleName(QStringLiteral("Users"));
    cxUsersView->setModel(m_model);
    cxUsersView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxUsersView->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxUsersView->setSelectionMode(QAbstractItemView::SingleSelection);
    cxUsersView->setAlternatingRowColors(true);
    cxUsersView->setUniformRowHeights(true);
    cxUsersView->setExpandsOnDoubleClick(true);
    cxUsersView->setContextMenuPolicy(Qt::CustomContextMenu);
    cxUsersView->setColumnHidden(colUserID, true);
    cxUsersView->setColumnHidden(colGroupName, true);
    cxUsersView->setColumnHidden(colGroupID, true);
    cxUsersView->header()->setSectionResizeMode(QHeaderView::Stretch);
    cxUsersView->header()->setSectionsMovable(false);

    lbFooter = new QLabel(this);
    lbFooter->setObjectName(QStringLiteral("lbUsersFooter"));
    lbFooter->setFrameShape(QFrame::StyledPanel);
    lbFooter->setMargin(3);
    QFont bold = lbFooter->font();
    bold.setBold(true);
    lbFooter->setFont(bold);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cxUsersView);
    layout->addWidget(lbFooter);

    connect(cxUsersView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TUsersPanel::cxUsersViewFocusedRecordChanged);
    connect(cxUsersView, &QTreeView::doubleClicked, this, &TUsersPanel::cxUsersViewDblClick);
    connect(cxUsersView, &QWidget::customContextMenuRequested, this, &TUsersPanel::showContextMenu);
}

void TUsersPanel::acRefreshUsersExecute()
{
    cxUsersView->setUpdatesEnabled(false);
    m_model->removeRows(0, m_model->rowCount());
    m_recordCount = 0;

    TOMXDirQuery q(m_connection);
    q.SQL = QStringLiteral("SELECT A.*, B.UserGroupName FROM users AS A LEFT JOIN usergroups AS B "
                           "ON A.UserGroupID=B.UserGroupID ORDER BY A.UserName");
    q.Open();
    // Group rows in ascending order of their caption; users keep the order of the query.
    QHash<QString, QList<QList<QStandardItem *>>> groups;
    QFont bold = cxUsersView->font();
    bold.setBold(true);
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        const int userID = q.FieldAsInt(QStringLiteral("UserID"), 0);
        const int groupID = q.FieldAsInt(QStringLiteral("UserGroupID"), 0);
        const QString groupName = groupID == 0 ? kUngrouped : q.FieldByName(QStringLiteral("UserGroupName"));
        const bool isAdmin = q.FieldAsFlag(QStringLiteral("IsAdmin"));

        auto *name = readOnly(new QStandardItem(q.FieldByName(QStringLiteral("UserName"))));
        name->setFont(bold);
        auto *admin = readOnly(new QStandardItem(PrivilegeImage(isAdmin ? 1 : 0),
                                                 isAdmin ? QStringLiteral("Administrator") : QStringLiteral("Ordinary")));
        admin->setData(isAdmin, ValueRole);
        auto *id = readOnly(new QStandardItem(QString::number(userID)));
        id->setData(userID, ValueRole);
        auto *group = readOnly(new QStandardItem(groupName));
        auto *gid = readOnly(new QStandardItem(QString::number(groupID)));
        gid->setData(groupID, ValueRole);
        groups[groupName].append({name, admin, id, group, gid});
        ++m_recordCount;
    }
    q.Close();

    QStringList captions = groups.keys();
    std::sort(captions.begin(), captions.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    for (const QString &caption : std::as_const(captions)) {
        auto *groupRow = readOnly(new QStandardItem(caption));
        groupRow->setFont(bold);
        for (const auto &row : std::as_const(groups[caption]))
            groupRow->appendRow(row);
        QList<QStandardItem *> cells{groupRow};
        for (int c = 1; c < ColumnCount; ++c)
            cells << readOnly(new QStandardItem);
        m_model->appendRow(cells);
        cxUsersView->setFirstColumnSpanned(m_model->rowCount() - 1, QModelIndex(), true);
    }
    cxUsersView->expandAll();
    cxUsersView->setUpdatesEnabled(true);
    lbFooter->setText(QString::number(m_recordCount));
    cxUsersViewFocusedRecordChanged();
}

bool TUsersPanel::HasFocusedRecord() const
{
    const QModelIndex current = cxUsersView->currentIndex();
    return current.isValid() && current.parent().isValid();
}

int TUsersPanel::FocusedUserID() const
{
    if (!HasFocusedRecord())
        return 0;
    const QModelIndex current = cxUsersView->currentIndex();
    return current.siblingAtColumn(colUserID).data(ValueRole).toInt();
}

bool TUsersPanel::FocusUser(int userID)
{
    for (int g = 0; g < m_model->rowCount(); ++g) {
        const QModelIndex group = m_model->index(g, 0);
        for (int r = 0; r < m_model->rowCount(group); ++r) {
            const QModelIndex id = m_model->index(r, colUserID, group);
            if (id.data(ValueRole).toInt() == userID) {
                cxUsersView->setCurrentIndex(id.siblingAtColumn(colUserName));
                return true;
            }
        }
    }
    return false;
}

void TUsersPanel::cxUsersViewFocusedRecordChanged()
{
    emit focusedRecordChanged(HasFocusedRecord());
}

void TUsersPanel::cxUsersViewDblClick()
{
    if (HasFocusedRecord())
        emit recordDoubleClicked();
}

void TUsersPanel::showContextMenu(const QPoint &pos)
{
    if (m_contextMenu)
        m_contextMenu->popup(cxUsersView->viewport()->mapToGlobal(pos));
}
