/*
 * A widget holding the users grid and an error line under it. The constructor defines the columns,
 * grouping, sorting and a count footer. acRefreshUsersExecute rebuilds the rows from LoadUserList
 * and keeps the previously focused user focused. Grid focus and double-click events are re-emitted
 * as the panel's own signals.
 */
#include "users/vsk45UsersPanel.h"
#include "console/omxcConsoleContext.h"
#include "base/vsk45Images.h"
#include "users/omxcUserList.h"

#include <QLabel>
#include <QVBoxLayout>

TUsersPanel::TUsersPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnUsers"));
    cxUsersView = new TGridView(this);
    cxUsersView->setObjectName(QStringLiteral("cxUsersView"));
    cxUsersView->setAccessibleName(QStringLiteral("Users"));
    TGridView *g = cxUsersView;

    // The assert ties each added column's index to its Column enum value, so the enum and this
    // order must match.
    auto add = [g](Column column, const TGridColumn &definition) {
        [[maybe_unused]] const int index = g->addColumn(definition);
        Q_ASSERT(index == column);
    };
    add(cxUsersViewUserName,
        TGridColumn(QStringLiteral("cxUsersViewUserName"), QStringLiteral("User name")).setBold().setWidth(300));
    // The boolean is shown through a lookup as a text plus an image for each value.
    add(cxUsersViewIsAdmin,
        TGridColumn(QStringLiteral("cxUsersViewIsAdmin"), QStringLiteral("Privilegies"), TGridType::Boolean)
            .setWidth(200)
            .setLookup({{false, QStringLiteral("Ordinary"), 0}, {true, QStringLiteral("Administrator"), 1}},
                       {PrivilegeImage(0), PrivilegeImage(1)}));
    add(cxUsersViewUserID, TGridColumn(QStringLiteral("cxUsersViewUserID"), QStringLiteral("UserID"),
                                       TGridType::Integer).setVisible(false));
    add(cxUsersViewGroupName,
        TGridColumn(QStringLiteral("cxUsersViewGroupName"), QStringLiteral("Group")).setVisible(false));
    add(cxUsersViewGroupID, TGridColumn(QStringLiteral("cxUsersViewGroupID"), QStringLiteral("GroupID"),
                                        TGridType::Integer).setVisible(false));

    TGridModel *m = g->model();
    // Rows are grouped under their group name.
    m->setGroupColumns({cxUsersViewGroupName});
    // In the Croatian alphabet, not the server's collation.
    m->setSortColumns({{cxUsersViewUserName, Qt::AscendingOrder}});
    // Every listed user counts, a user with an empty name too.
    TGridSummaryItem count(cxUsersViewUserName, TSummaryKind::Count);
    // The footer text is the grid's visible record count rather than the summary's own value.
    count.getText = [m](const QVariant &, const QString &) { return QString::number(m->visibleRecordCount()); };
    m->addFooterSummary(count);
    g->setColumnAutoWidth(true);
    g->setFooterVisible(true);
    g->setIncrementalSearch(true);

    lbUsersStatus = new QLabel(this);
    lbUsersStatus->setObjectName(QStringLiteral("lbUsersStatus"));
    lbUsersStatus->setAccessibleName(QStringLiteral("Users status"));
    lbUsersStatus->setWordWrap(true);
    lbUsersStatus->setContentsMargins(6, 2, 6, 2);
    QPalette pal = lbUsersStatus->palette();
    pal.setColor(QPalette::WindowText, Qt::darkRed);
    lbUsersStatus->setPalette(pal);
    lbUsersStatus->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(g, 1);
    layout->addWidget(lbUsersStatus);

    // Every focus change is re-emitted as focusedRecordChanged with whether a record is focused.
    connect(g, &TGridView::focusedRecordChanged, this, [this] { cxUsersViewFocusedRecordChanged(); });
    connect(g, &TGridView::recordDoubleClicked, this, &TUsersPanel::cxUsersViewDblClick);
}

void TUsersPanel::setContextMenu(QMenu *menu)
{
    cxUsersView->setContextMenu(menu);
}

// On failure the existing rows are kept, the error is stored and shown, and focusedRecordChanged
// is still emitted.
void TUsersPanel::acRefreshUsersExecute()
{
    const TUserList list = LoadUserList(m_connection);
    if (!list.Ok) {
        m_refreshError = list.ErrorText;
        lbUsersStatus->setText(QStringLiteral("Osvježavanje korisnika nije uspjelo: ") + list.ErrorText);
        lbUsersStatus->show();
        cxUsersViewFocusedRecordChanged();
        return;
    }
    m_refreshError.clear();
    lbUsersStatus->hide();
    lbUsersStatus->clear();

    // The focused user's ID is taken before the records are cleared, then refocused only if that
    // user is still listed.
    const int focusedUser = focusedUserID();
    TGridModel *m = cxUsersView->model();
    m->beginUpdate();
    m->setRecordCount(0);
    for (const TUserListRow &row : list.Rows)
        fillRecord(m->appendRecord(), row);
    m->endUpdate();
    cxUsersView->expandAll();
    if (focusedUser != 0 && recordOfUser(focusedUser) >= 0)
        focusUser(focusedUser);
    cxUsersViewFocusedRecordChanged();
}

// Fills every column of a record, including the hidden ID and group columns that the grouping and
// lookups read.
void TUsersPanel::fillRecord(int record, const TUserListRow &row)
{
    TGridModel *m = cxUsersView->model();
    m->setValue(record, cxUsersViewUserID, row.UserID);
    m->setValue(record, cxUsersViewUserName, row.UserName);
    m->setValue(record, cxUsersViewIsAdmin, row.IsAdmin);
    m->setValue(record, cxUsersViewGroupName, row.GroupName);
    m->setValue(record, cxUsersViewGroupID, row.UserGroupID);
}

// Returns 0 for any index outside the records, including -1.
int TUsersPanel::userIDOfRecord(int record) const
{
    if (record < 0 || record >= cxUsersView->model()->recordCount())
        return 0;
    return cxUsersView->model()->value(record, cxUsersViewUserID).toInt();
}

int TUsersPanel::focusedUserID() const
{
    return userIDOfRecord(cxUsersView->focusedRecordIndex());
}

QString TUsersPanel::focusedUserName() const
{
    const int record = cxUsersView->focusedRecordIndex();
    if (record < 0 || record >= cxUsersView->model()->recordCount())
        return QString();
    return cxUsersView->model()->value(record, cxUsersViewUserName).toString();
}

int TUsersPanel::recordOfUser(int userID) const
{
    const TGridModel *m = cxUsersView->model();
    for (int r = 0; r < m->recordCount(); ++r)
        if (m->value(r, cxUsersViewUserID).toInt() == userID)
            return r;
    return -1;
}

// Checks the focus after setting it, so it returns false when the grid did not move the focus to
// that record.
bool TUsersPanel::focusUser(int userID)
{
    const int record = recordOfUser(userID);
    if (record < 0)
        return false;
    cxUsersView->setFocusedRecordIndex(record);
    return cxUsersView->focusedRecordIndex() == record;
}

void TUsersPanel::cxUsersViewFocusedRecordChanged()
{
    emit focusedRecordChanged(hasFocusedRecord());
}

// A double-click is forwarded only when it lands on the focused record.
void TUsersPanel::cxUsersViewDblClick(int record)
{
    if (record >= 0 && record == cxUsersView->focusedRecordIndex())
        emit recordDoubleClicked();
}

// Only the connection is taken from the context.
void TUsersPanel::setContext(TConsoleContext &context)
{
    setConnection(context.connection());
}
