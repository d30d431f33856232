#include "users/vsk45UsersPanel.h"
#include "base/vsk45Images.h"
#include "db/omxcDirQuery.h"

#include <QVBoxLayout>

namespace {
const QString kUngrouped = QStringLiteral("Negrupirano");
}

TUsersPanel::TUsersPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnUsers"));
    cxUsersView = new TGridView(this);
    cxUsersView->setObjectName(QStringLiteral("cxUsersView"));
    cxUsersView->setAccessibleName(QStringLiteral("Users"));
    TGridView *g = cxUsersView;

    cxUsersViewUserName = g->addColumn(TGridColumn(QStringLiteral("cxUsersViewUserName"), QStringLiteral("User name"))
                                           .setBold().setWidth(300));
    cxUsersViewIsAdmin = g->addColumn(
        TGridColumn(QStringLiteral("cxUsersViewIsAdmin"), QStringLiteral("Privilegies"), TGridType::Boolean)
            .setWidth(200)
            .setLookup({{false, QStringLiteral("Ordinary"), 0}, {true, QStringLiteral("Administrator"), 1}},
                       {PrivilegeImage(0), PrivilegeImage(1)}));
    // Hidden columns after the shown ones, so that a focused row's cell is a shown one.
    cxUsersViewUserID = g->addColumn(TGridColumn(QStringLiteral("cxUsersViewUserID"), QStringLiteral("UserID"),
                                                 TGridType::Integer).setVisible(false));
    cxUsersViewGroupName = g->addColumn(TGridColumn(QStringLiteral("cxUsersViewGroupName"), QStringLiteral("Group"))
                                            .setVisible(false));
    cxUsersViewGroupID = g->addColumn(TGridColumn(QStringLiteral("cxUsersViewGroupID"), QStringLiteral("GroupID"),
                                                  TGridType::Integer).setVisible(false));

    TGridModel *m = g->model();
    m->setGroupColumns({cxUsersViewGroupName});
    // Every listed user counts, a user with an empty name too.
    TGridSummaryItem count(cxUsersViewUserName, TSummaryKind::Count);
    count.getText = [m](const QVariant &, const QString &) { return QString::number(m->visibleRecordCount()); };
    m->addFooterSummary(count);
    g->setColumnAutoWidth(true);
    g->setFooterVisible(true);
    g->setIncrementalSearch(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(g);

    connect(g, &TGridView::focusedRecordChanged, this, [this] { cxUsersViewFocusedRecordChanged(); });
    connect(g, &TGridView::recordDoubleClicked, this, &TUsersPanel::cxUsersViewDblClick);
}

void TUsersPanel::SetContextMenu(QMenu *menu)
{
    cxUsersView->setContextMenu(menu);
}

void TUsersPanel::acRefreshUsersExecute()
{
    const int focusedUser = FocusedUserID();
    TGridModel *m = cxUsersView->model();
    m->beginUpdate();
    {
        m->setRecordCount(0);
        TOMXDirQuery q(m_connection);
        q.SQL = QStringLiteral("SELECT A.*, B.UserGroupName FROM users AS A LEFT JOIN usergroups AS B "
                               "ON A.UserGroupID=B.UserGroupID ORDER BY A.UserName");
        if (m_connection)
            q.Open();
        for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
            const int r = m->appendRecord();
            const int groupID = q.FieldAsInt(QStringLiteral("UserGroupID"), 0);
            m->setValue(r, cxUsersViewUserID, q.FieldAsInt(QStringLiteral("UserID"), 0));
            m->setValue(r, cxUsersViewUserName, q.FieldByName(QStringLiteral("UserName")));
            m->setValue(r, cxUsersViewIsAdmin, q.FieldAsFlag(QStringLiteral("IsAdmin")));
            m->setValue(r, cxUsersViewGroupName,
                        groupID == 0 ? kUngrouped : q.FieldByName(QStringLiteral("UserGroupName")));
            m->setValue(r, cxUsersViewGroupID, groupID);
        }
    }
    m->endUpdate();
    cxUsersView->expandAll();
    if (focusedUser != 0 && recordOfUser(focusedUser) >= 0)
        FocusUser(focusedUser);
    cxUsersViewFocusedRecordChanged();
}

int TUsersPanel::UserIDOfRecord(int record) const
{
    if (record < 0 || record >= cxUsersView->model()->recordCount())
        return 0;
    return cxUsersView->model()->value(record, cxUsersViewUserID).toInt();
}

int TUsersPanel::FocusedUserID() const
{
    return UserIDOfRecord(cxUsersView->focusedRecordIndex());
}

int TUsersPanel::recordOfUser(int userID) const
{
    const TGridModel *m = cxUsersView->model();
    for (int r = 0; r < m->recordCount(); ++r)
        if (m->value(r, cxUsersViewUserID).toInt() == userID)
            return r;
    return -1;
}

bool TUsersPanel::FocusUser(int userID)
{
    const int record = recordOfUser(userID);
    if (record < 0)
        return false;
    cxUsersView->setFocusedRecordIndex(record);
    return cxUsersView->focusedRecordIndex() == record;
}

void TUsersPanel::cxUsersViewFocusedRecordChanged()
{
    emit focusedRecordChanged(HasFocusedRecord());
}

void TUsersPanel::cxUsersViewDblClick(int record)
{
    if (record >= 0 && record == cxUsersView->focusedRecordIndex())
        emit recordDoubleClicked();
}
