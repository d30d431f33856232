#include "logs/vsk45UserEvents.h"

TfrmUserEvents::TfrmUserEvents(QWidget *parent) : TfrmPeriodEvents(parent)
{
    setObjectName(QStringLiteral("frmUserEvents"));
    setWindowTitle(QStringLiteral("User events"));

    TGridView *g = cxEventView;
    cxEventViewUserID = g->addColumn(TGridColumn(QStringLiteral("cxEventViewUserID"), QStringLiteral("UserID"),
                                                 TGridType::Integer).setVisible(false));
    cxEventViewUser = g->addColumn(TGridColumn(QStringLiteral("cxEventViewUser"), QStringLiteral("User"))
                                       .setVisible(false));
    cxEventViewStart = g->addColumn(TGridColumn(QStringLiteral("cxEventViewStart"), QStringLiteral("Login"),
                                                TGridType::DateTime).setWidth(165));
    cxEventViewEnd = g->addColumn(TGridColumn(QStringLiteral("cxEventViewEnd"), QStringLiteral("Logout"),
                                              TGridType::DateTime).setWidth(165));
    cxEventViewDuration = g->addColumn(TGridColumn(QStringLiteral("cxEventViewDuration"), QStringLiteral("Duration"),
                                                   TGridType::Time).setWidth(95));
    cxEventViewApplication = g->addColumn(TGridColumn(QStringLiteral("cxEventViewApplication"),
                                                      QStringLiteral("Application")).setWidth(170).setBold());
    cxEventViewHost = g->addColumn(TGridColumn(QStringLiteral("cxEventViewHost"), QStringLiteral("Host")).setWidth(170));
    cxEventViewConnectionID = g->addColumn(TGridColumn(QStringLiteral("cxEventViewConnectionID"),
                                                       QStringLiteral("ConnectionID"), TGridType::Integer)
                                               .setVisible(false));
    TGridModel *m = g->model();
    m->setGroupColumns({cxEventViewUser});
    m->setSortColumns({{cxEventViewStart, Qt::DescendingOrder}});
    // Log-ins counted (footer) and the time spent, per user and in total.
    m->addFooterSummary(TGridSummaryItem(cxEventViewStart, TSummaryKind::Count));
    m->addFooterSummary(durationSummary(cxEventViewDuration));
    m->addGroupSummary(durationSummary(cxEventViewDuration));

    connect(g, &TGridView::customDrawCell, this, &TfrmUserEvents::cxEventViewCustomDrawCell);
}

void TfrmUserEvents::acRefreshExecute()
{
    TGridModel *m = cxEventView->model();
    m->beginUpdate();
    {
        TOMXDirQuery q(connection());
        q.SQL = QStringLiteral("SELECT A.*, B.UserName FROM userevents AS A LEFT JOIN users AS B ON A.UserID=B.UserID WHERE ")
                + periodCondition(QStringLiteral("A.UserLogin"))
                + QStringLiteral(" ORDER BY A.UserID,A.UserLogin DESC");
        if (connection())
            q.Open();
        m->setRecordCount(0);
        for (int i = 0; i < q.RecordCount; ++i) {
            const int r = m->appendRecord();
            m->setValue(r, cxEventViewUserID, StrToIntDef(q.FieldByName(QStringLiteral("UserID")), 0));
            m->setValue(r, cxEventViewUser, q.FieldByName(QStringLiteral("UserName")));
            const TDateTime login = SQLToDateTime(q.FieldByName(QStringLiteral("UserLogin")));
            const TDateTime logout = SQLToDateTime(q.FieldByName(QStringLiteral("UserLogout")));
            m->setValue(r, cxEventViewStart, login);
            // A session without a log-out (still running, or ended without one) has no
            // log-out time and no duration.
            if (!logout.isZero()) {
                m->setValue(r, cxEventViewEnd, logout);
                m->setValue(r, cxEventViewDuration, QVariant((logout - login).days()));
            }
            m->setValue(r, cxEventViewApplication, q.FieldByName(QStringLiteral("UserApplication")));
            m->setValue(r, cxEventViewHost, q.FieldByName(QStringLiteral("UserHost")));
            m->setValue(r, cxEventViewConnectionID, StrToIntDef(q.FieldByName(QStringLiteral("ConnectionID")), 0));
            q.Next();
        }
    }
    m->endUpdate();
    cxEventView->expandAll();
}

void TfrmUserEvents::cxEventViewCustomDrawCell(TGridCellDraw *e)
{
    if (m_connectionID == 0)
        return;
    const QVariant id = cxEventView->model()->value(e->record, cxEventViewConnectionID);
    if (!id.isNull() && id.toInt() == m_connectionID) {
        e->background = QColor(255, 255, 166);
        e->textColor = Qt::black;
    }
}
