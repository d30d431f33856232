/*
 * Builds the Drivers tab: a banded grid with one record per driver, a strip under it that shows
 * the count of drivers on display, and a status label that appears when a refresh fails.
 * acRefreshDriversExecute reloads everything from LoadDriverList while keeping the scroll position
 * and the focused driver. The delete action and the change-key action work on the focused driver
 * and then refresh again. The panel tells its owner about focus changes and double clicks through
 * its two signals, and it emits focusedRecordChanged after every refresh so the owner's actions
 * follow the new focus. The connection comes from setConnection or setContext and must be set
 * before any database action runs.
 */
#include "drivers/vsk45DriversPanel.h"
#include "console/omxcConsoleContext.h"
#include "base/omxcDatabaseError.h"
#include "drivers/omxcDriverEdit.h"
#include "drivers/omxcDriverList.h"
#include "platform/prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TDriversPanel::TDriversPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnDrivers"));
    cxDriversView = new TGridView(this);
    cxDriversView->setObjectName(QStringLiteral("cxDriversView"));
    cxDriversView->setAccessibleName(QStringLiteral("Drivers"));
    TGridView *g = cxDriversView;

    // The columns must be added in the order of the Column enum, because record values are read
    // and written by those enum values; the assert checks that they stay in step.
    auto add = [g](Column column, const TGridColumn &definition) {
        [[maybe_unused]] const int index = g->addColumn(definition);
        Q_ASSERT(index == column);
    };
    // The photo sits in band 0 and spans four rows. Name, group, AUX code and key stack in band 1,
    // rows 0 to 3. The description spans band 2.
    add(cxDriversViewImage, TGridColumn(QStringLiteral("cxDriversViewImage"), QStringLiteral("Photo"),
                                        TGridType::Picture)
                                .setBand(0, 0, 4)
                                .setWidth(PhotoWidth, true)
                                .setOptions(false, false, false, false));
    add(cxDriversViewName,
        TGridColumn(QStringLiteral("cxDriversViewName"), QStringLiteral("Driver name")).setBand(1, 0).setBold());
    add(cxDriversViewGroup,
        TGridColumn(QStringLiteral("cxDriversViewGroup"), QStringLiteral("Driver group")).setBand(1, 1));
    add(cxDriversViewAUXCode,
        TGridColumn(QStringLiteral("cxDriversViewAUXCode"), QStringLiteral("AUX code")).setBand(1, 2).setBold());
    add(cxDriversViewButton,
        TGridColumn(QStringLiteral("cxDriversViewButton"), QStringLiteral("iButton key")).setBand(1, 3));
    add(cxDriversViewDesc, TGridColumn(QStringLiteral("cxDriversViewDesc"), QStringLiteral("Driver description"))
                               .setBand(2, 0, 4)
                               .setMemo());
    add(cxDriversViewID, TGridColumn(QStringLiteral("cxDriversViewID"), QStringLiteral("DriverID"),
                                     TGridType::Integer).setVisible(false));
    g->setBands({{QString(), PhotoWidth, true}, {QString(), 250}, {QString(), 350}});

    TGridModel *m = g->model();
    // In the Croatian alphabet, not the server's collation.
    m->setSortColumns({{cxDriversViewName, Qt::AscendingOrder}});
    // Every shown driver counts, one without a name too.
    TGridSummaryItem count(cxDriversViewName, TSummaryKind::Count);
    // The footer replaces the grid's own count with visibleRecordCount, so a filter immediately
    // changes the number shown.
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
    lbDriverCount->setAccessibleDescription(QStringLiteral("Drivers"));
    caption->setBuddy(lbDriverCount);
    QFont bold = lbDriverCount->font();
    bold.setBold(true);
    lbDriverCount->setFont(bold);
    lbDriversStatus = new QLabel(strip);
    lbDriversStatus->setObjectName(QStringLiteral("lbDriversStatus"));
    lbDriversStatus->setAccessibleName(QStringLiteral("Drivers status"));
    QPalette pal = lbDriversStatus->palette();
    pal.setColor(QPalette::WindowText, Qt::darkRed);
    lbDriversStatus->setPalette(pal);
    // The status label stays hidden until a refresh fails, and the next successful refresh hides
    // it again.
    lbDriversStatus->hide();
    stripLayout->addWidget(caption);
    stripLayout->addWidget(lbDriverCount);
    stripLayout->addSpacing(12);
    stripLayout->addWidget(lbDriversStatus, 1);
    stripLayout->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(g, 1);
    layout->addWidget(strip);

    // A focus change is passed on as the panel's own signal, carrying whether any record is now
    // focused.
    connect(g, &TGridView::focusedRecordChanged, this, [this] { cxDriversViewFocusedRecordChanged(); });
    connect(g, &TGridView::recordDoubleClicked, this, &TDriversPanel::cxDriversViewDblClick);
    connect(g, &TGridView::filterChanged, this, [this] { cxDriversViewDataControllerFilterChanged(); });
}

void TDriversPanel::setContextMenu(QMenu *menu)
{
    cxDriversView->setContextMenu(menu);
}

void TDriversPanel::acRefreshDriversExecute()
{
    const TDriverList list = LoadDriverList(m_connection);
    // On failure the rows already shown stay untouched. The focus signal is still emitted, so the
    // owner's actions re-evaluate.
    if (!list.Ok) {
        m_refreshError = list.ErrorText;
        lbDriversStatus->setText(QStringLiteral("Osvježavanje vozača nije uspjelo: ") + list.ErrorText);
        lbDriversStatus->show();
        cxDriversViewFocusedRecordChanged();
        return;
    }
    m_refreshError.clear();
    lbDriversStatus->hide();
    lbDriversStatus->clear();

    // The top row and the focused driver ID are taken before the model is cleared, because both
    // are lost once setRecordCount(0) runs.
    const int top = cxDriversView->topRowIndex();
    const int focusedDriver = focusedDriverID();
    TGridModel *m = cxDriversView->model();
    m->beginUpdate();
    m->setRecordCount(0);
    for (const TDriverListRow &row : list.Rows)
        fillRecord(m->appendRecord(), row);
    m->endUpdate();
    // The old top row is clamped to the new row count. For example, a top row of 40 with only 30
    // rows left becomes 29.
    if (top >= 0)
        cxDriversView->setTopRowIndex(qMin(top, cxDriversView->displayRowCount() - 1));
    // A focused driver ID of 0 means nothing was focused. A driver who has left the list is simply
    // not focused again.
    if (focusedDriver != 0 && recordOfDriver(focusedDriver) >= 0)
        focusDriver(focusedDriver);
    // The count label and the focus signal are refreshed by hand, since the rebuild may not raise
    // filterChanged or focusedRecordChanged.
    cxDriversViewDataControllerFilterChanged();
    cxDriversViewFocusedRecordChanged();
}

void TDriversPanel::fillRecord(int record, const TDriverListRow &row)
{
    TGridModel *m = cxDriversView->model();
    m->setValue(record, cxDriversViewID, row.DriverID);
    // An empty photo leaves the picture cell unset instead of storing empty bytes.
    if (!row.Photo.isEmpty())
        m->setValue(record, cxDriversViewImage, row.Photo);
    m->setValue(record, cxDriversViewName, row.DriverName);
    m->setValue(record, cxDriversViewGroup, row.GroupName);
    m->setValue(record, cxDriversViewAUXCode, row.AUXCode);
    // The key is stored as the text DriverKeyText makes of it, so the key column sorts and
    // searches as text.
    m->setValue(record, cxDriversViewButton, DriverKeyText(row.Button));
    m->setValue(record, cxDriversViewDesc, row.DriverDesc);
}

int TDriversPanel::driverIDOfRecord(int record) const
{
    // An out-of-range index, including -1 for no focus, gives 0, which the refresh treats as no
    // driver.
    if (record < 0 || record >= cxDriversView->model()->recordCount())
        return 0;
    return cxDriversView->model()->value(record, cxDriversViewID).toInt();
}

int TDriversPanel::focusedDriverID() const
{
    return driverIDOfRecord(cxDriversView->focusedRecordIndex());
}

int TDriversPanel::recordOfDriver(int driverID) const
{
    const TGridModel *m = cxDriversView->model();
    // A linear scan over every record, which returns the first record with the ID or -1.
    for (int r = 0; r < m->recordCount(); ++r)
        if (m->value(r, cxDriversViewID).toInt() == driverID)
            return r;
    return -1;
}

bool TDriversPanel::focusDriver(int driverID)
{
    const int record = recordOfDriver(driverID);
    if (record < 0)
        return false;
    cxDriversView->setFocusedRecordIndex(record);
    // Returns whether the grid actually moved its focus to the record, not just whether the driver
    // was found.
    return cxDriversView->focusedRecordIndex() == record;
}

void TDriversPanel::cxDriversViewFocusedRecordChanged()
{
    emit focusedRecordChanged(hasFocusedRecord());
}

void TDriversPanel::cxDriversViewDblClick(int record)
{
    // A double click is passed on only for the record that is also focused, so the owner's action
    // works on the row that was clicked.
    if (record >= 0 && record == cxDriversView->focusedRecordIndex())
        emit recordDoubleClicked();
}

void TDriversPanel::cxDriversViewDataControllerFilterChanged()
{
    // Counts the records still visible after the filter, which the owner shows next to the
    // "Drivers:" caption.
    lbDriverCount->setText(QString::number(cxDriversView->visibleRecordCount()));
}

void TDriversPanel::setContext(TConsoleContext &context)
{
    setConnection(context.connection());
}

void TDriversPanel::acDriverDeleteExecute()
{
    if (!hasFocusedRecord())
        return;
    const int driverID = focusedDriverID();
    // The name is read before the question is asked, because the confirmation shows it.
    const QString name = cxDriversView->model()->value(cxDriversView->focusedRecordIndex(), cxDriversViewName).toString();
    if (!Prompt().confirm(this, NamedQuestion(QStringLiteral("Obrisati vozača, jeste li sigurni?"), name)))
        return;
    try {
        // A failed delete is reported, and the list is refreshed even then, so it reflects what
        // the database now holds.
        DeleteDriverRecord(m_connection, driverID);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
    }
    acRefreshDriversExecute();
}

void TDriversPanel::acDriverChangeIDExecute()
{
    if (!hasFocusedRecord())
        return;
    const int driverID = focusedDriverID();
    qint64 oldKey = 0;
    QString error;
    // The current key is read first. It fills the input box and goes to ChangeDriverKey as the old
    // key, and a failed read stops everything before any change is made.
    if (ReadDriverKey(m_connection, driverID, oldKey, &error) == TDriverRead::Failed) {
        Prompt().message(this, QStringLiteral("Ključ vozača nije učitan: ") + error, IPrompt::Error);
        return;
    }
    // The input box starts with the old key in hex, and the text typed is turned back into a
    // number by ParseDriverKey.
    QString text = DriverKeyHex(oldKey);
    if (!Prompt().input(this, QStringLiteral("Promjena identifikacijskog ključa vozača"),
                        QStringLiteral("Unesite novi ključ (HEX)"), text))
        return;
    try {
        switch (ChangeDriverKey(m_connection, driverID, oldKey, ParseDriverKey(text))) {
        // Ignored returns quietly without a refresh. A key another driver holds is refused with a
        // message.
        case TDriverKeyChange::Ignored:
            return;
        case TDriverKeyChange::DuplicateKey:
            Prompt().message(this, QStringLiteral("U sustavu već postoji uneseni iButton ključ"), IPrompt::Error);
            return;
        case TDriverKeyChange::Changed:
            break;
        }
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    // The success message comes first and the refresh after it. The early returns above skip both.
    Prompt().message(this, QStringLiteral("Identifikacijski ključ vozača je uspješno promjenjen"),
                     IPrompt::Information);
    acRefreshDriversExecute();
}
