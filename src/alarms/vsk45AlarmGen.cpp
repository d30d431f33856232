/*
 * Runs a dialog for editing alarm-generation rules: a grid lists the rules, a middle panel shows
 * the focused rule's settings on a page picked by its type, and two check trees choose the rule's
 * vehicles and zones. Data comes in through the Load* calls, goes into the controls through
 * showSettings and CheckCar, and comes back out through settingsFromControls and members into
 * AlarmChanges, whose non-empty result SaveAlarmRule writes. The flags m_hasRule, m_ruleOk,
 * m_carsOk and m_zonesOk decide what is enabled and what may be saved, while m_loading, m_listing
 * and m_refocusing mute handlers during updates made by code. Pending edits are saved before a
 * refresh, an add, a switch of rule or a close, and a failed save keeps the focus on the edited
 * rule. ActivateForm runs on the first show and reads what setContext stored.
 */
#include "alarms/vsk45AlarmGen.h"

#include "base/omxcDatabaseError.h"
#include "console/omxcConsoleContext.h"
#include "mapstore/omxcStorage.h"
#include "platform/gridview.h"
#include "platform/prompt.h"
#include "platform/treelist.h"
#include "users/vsk45DBTree.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Background of unselected group rows in both trees, passed to ColorFromWindows when cells are
// drawn.
constexpr quint32 kGroupRowColor = 15131869;
// Side in pixels of every drawn image; the icon column centres its images with this size.
constexpr int kImageSize = 16;

// Whole seconds since midnight, with milliseconds dropped; for example 01:02:03 gives 3723.
int secondsOf(const QTimeEdit *edit)
{
    return edit->time().msecsSinceStartOfDay() / 1000;
}

// The clamp is needed because QTime::addSecs wraps around midnight: 90000 would otherwise show as
// 01:00:00, but here it becomes 23:59:59, and -5 becomes 00:00:00.
void setSeconds(QTimeEdit *edit, int seconds)
{
    edit->setTime(QTime(0, 0).addSecs(std::clamp(seconds, 0, 86399)));
}

// Fills the pixmap with transparent pixels first, so the parts a drawing leaves untouched stay
// see-through.
QPixmap canvas()
{
    QPixmap pm(kImageSize, kImageSize);
    pm.fill(Qt::transparent);
    return pm;
}

// The images of the rule types.
QIcon alarmTypeImage(const QString &type)
{
    // Any type other than the five it draws gets only the empty transparent canvas.
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (type == AlarmType::NoIdent) {
        // A key, crossed out.
        p.setPen(QPen(QColor(0x8a, 0x6d, 0x1f), 2));
        p.drawEllipse(QRectF(2, 5, 6, 6));
        p.drawLine(QPointF(8, 8), QPointF(14, 8));
        p.drawLine(QPointF(12, 8), QPointF(12, 11));
        p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    } else if (type == AlarmType::LongStop) {
        // A clock.
        p.setPen(QPen(QColor(0x20, 0x50, 0xa0), 1.6));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9));
    } else if (type == AlarmType::NightParking) {
        // A moon.
        QPainterPath moon;
        moon.addEllipse(QRectF(2, 2, 12, 12));
        QPainterPath bite;
        bite.addEllipse(QRectF(6, 0, 11, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x30, 0x80));
        p.drawPath(moon.subtracted(bite));
    } else if (type == AlarmType::LeaveZones || type == AlarmType::EnterZones) {
        // A zone with an arrow out of it or into it.
        p.setPen(QPen(QColor(0x20, 0x80, 0x30), 1.4));
        p.setBrush(QColor(0xc8, 0xeb, 0xcc));
        p.drawRect(QRectF(1.5, 3.5, 8, 9));
        p.setPen(QPen(QColor(0xc0, 0x30, 0x20), 1.8));
        const bool out = type == AlarmType::LeaveZones;
        // For leaving, the line runs from x=6 inside the zone rectangle (x 1.5 to 9.5) to x=15,
        // and dir=-1 puts the head strokes back at x=12, so the arrow points out. For entering,
        // the ends swap and the head at x=6 points into the zone.
        const QPointF a(out ? 6 : 15, 8), b(out ? 15 : 6, 8);
        p.drawLine(a, b);
        const qreal dir = out ? -1 : 1;
        p.drawLine(b, b + QPointF(3 * dir, -3));
        p.drawLine(b, b + QPointF(3 * dir, 3));
    }
    return QIcon(pm);
}

// The tree images by index: vehicles in several states, and the zone.
QPixmap treeImage(int index)
{
    // Index 12 draws the zone polygon and returns early. Every other index draws a vehicle whose
    // body colour is picked by the switch, and unknown indexes fall back to grey.
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 12) {
        p.setPen(QPen(QColor(0x20, 0x80, 0x30), 1.2));
        p.setBrush(QColor(0xa8, 0xdb, 0xb0));
        const QPointF pts[] = {{2, 5}, {8, 1.5}, {14.5, 6}, {12, 14}, {4, 13}};
        p.drawPolygon(pts, 5);
        return pm;
    }
    QColor body;
    switch (index) {
    case 1: body = QColor(0x2e, 0xa0, 0x43); break;
    case 2: body = QColor(0xc8, 0x32, 0x2a); break;
    case 4: body = QColor(0xe0, 0xa8, 0x10); break;
    case 11: body = QColor(0x30, 0x70, 0xc8); break;
    default: body = QColor(0x80, 0x80, 0x88); break;
    }
    p.setPen(QPen(body.darker(140), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 5), 1.5, 1.5);
    p.drawRoundedRect(QRectF(4.5, 3.5, 7, 4), 1.5, 1.5);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(3, 10.5, 3.5, 3.5));
    p.drawEllipse(QRectF(9.5, 10.5, 3.5, 3.5));
    return pm;
}

int carImageIndex(int iconState)
{
    // Turns a node's icon state into a treeImage index: state 3 gives 11 (blue body), and state 5
    // gives 12, which draws the zone polygon. States below 0 or above 5 give 0, the grey vehicle.
    static const int images[6] = {0, 1, 2, 11, 4, 12};
    return iconState >= 0 && iconState < 6 ? images[iconState] : 0;
}

int zoneImageIndex(int iconState)
{
    // Only state 1 gets image 1, the vehicle with the green body; every other state gets the zone
    // polygon.
    return iconState == 1 ? 1 : 12;
}

// Links the label to its buddy so the mnemonic focuses it. The buddy takes the caption as its
// accessible name only when it has none, so a name set earlier by timeEdit or choice is kept.
QLabel *caption(const QString &text, QWidget *parent, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text, parent);
    if (buddy) {
        l->setBuddy(buddy);
        if (buddy->accessibleName().isEmpty())
            buddy->setAccessibleName(text);
    }
    return l;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The range covers the whole day, 0 to 86399 seconds, the same range setSeconds clamps to, so the
// edit never has to refuse a loaded value.
QTimeEdit *timeEdit(const char *name, const QString &accessibleName, QWidget *parent)
{
    auto *e = new QTimeEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAccessibleName(accessibleName);
    e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    e->setTimeRange(QTime(0, 0, 0), QTime(23, 59, 59));
    e->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return e;
}

// Starts sized to its contents; zoneChoice then replaces this policy.
QComboBox *choice(const char *name, const QString &accessibleName, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setAccessibleName(accessibleName);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

// A zone choice fills the width it is given; its list is as wide as the longest name.
QComboBox *zoneChoice(const char *name, const QString &accessibleName, QWidget *parent)
{
    // Reserves room for 20 characters plus an icon and expands sideways, so a long zone name does
    // not push the layout wider.
    QComboBox *c = choice(name, accessibleName, parent);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(20);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return c;
}

// Selects the item whose data equals value. An int the list lacks, such as zone 57, is added as
// "#57" with data 57, so the stored id stays selected and saves back unchanged. A missing value
// that is not an int leaves the index at -1.
void selectData(QComboBox *combo, const QVariant &value)
{
    int i = combo->findData(value);
    if (i < 0 && value.typeId() == QMetaType::Int) {
        // A zone the list does not hold (gone, or not readable): kept as it is.
        combo->addItem(QStringLiteral("#%1").arg(value.toInt()), value);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

} // namespace

// Builds every widget up front. The last two calls set the type page and the enabled state for "no
// rule" before any data is loaded.
TfrmAlarmGen::TfrmAlarmGen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAlarmGen"));
    setWindowTitle(QStringLiteral("Alarm generator settings"));
    resize(1080, 600);

    // Actions
    acRefreshList = new QAction(QStringLiteral("Refresh"), this);
    acRefreshList->setObjectName(QStringLiteral("acRefreshList"));
    acRefreshList->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    acAddAlarm = new QAction(QStringLiteral("Add alarm event"), this);
    acAddAlarm->setObjectName(QStringLiteral("acAddAlarm"));
    acAddAlarm->setToolTip(QStringLiteral("Add alarm event"));
    acAddAlarm->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    acDeleteAlarm = new QAction(QStringLiteral("Delete alarm event"), this);
    acDeleteAlarm->setObjectName(QStringLiteral("acDeleteAlarm"));
    acDeleteAlarm->setToolTip(QStringLiteral("Delete alarm event"));
    acDeleteAlarm->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    // Pending changes are saved first. If that save fails, the refresh does not run, so the
    // unsaved edits are not overwritten by stored values.
    connect(acRefreshList, &QAction::triggered, this, [this] {
        if (!m_hasRule || SaveChanges(m_ruleID))
            acRefreshListExecute();
    });
    connect(acAddAlarm, &QAction::triggered, this, [this] { acAddAlarmExecute(); });
    connect(acDeleteAlarm, &QAction::triggered, this, [this] { acDeleteAlarmExecute(); });
    // Names each button after its action without the first two letters: acAddAlarm gives
    // btnAddAlarm.
    auto toolButton = [this](QAction *action) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("btn") + action->objectName().mid(2));
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAccessibleName(action->text());
        b->setAutoRaise(true);
        return b;
    };

    // The rules
    QList<TGridLookupItem> types;
    QList<QIcon> typeImages;
    // Position i in the letters list is the lookup value, the image index and the edtType item
    // position, so the grid's Type column and the type combo show matching texts and icons.
    const QStringList letters = AlarmTypeLetters();
    for (int i = 0; i < letters.size(); ++i) {
        types.append({letters[i], AlarmTypeDescription(letters[i]), i});
        typeImages.append(alarmTypeImage(letters[i]));
    }
    cxAlarmGenView = new TGridView(this);
    cxAlarmGenView->setObjectName(QStringLiteral("cxAlarmGenView"));
    cxAlarmGenView->setAccessibleName(QStringLiteral("Alarm events"));
    // The hidden ID column holds each rule's key; recordOfRule searches it to find a rule's row.
    cxAlarmGenView->addColumn(
        TGridColumn(QStringLiteral("cxAlarmGenViewID"), QStringLiteral("ID"), TGridType::Integer).setVisible(false));
    cxAlarmGenView->addColumn(TGridColumn(QStringLiteral("cxAlarmGenViewNumber"), QStringLiteral("#"), TGridType::Integer)
                                  .setWidth(36, true)
                                  .setOptions(false, false));
    cxAlarmGenView->addColumn(
        TGridColumn(QStringLiteral("cxAlarmGenViewActive"), QStringLiteral("Active"), TGridType::Boolean)
            .setWidth(50, true)
            .setOptions(false, false));
    cxAlarmGenView->addColumn(TGridColumn(QStringLiteral("cxAlarmGenViewType"), QStringLiteral("Type"))
                                  .setLookup(types, typeImages)
                                  .setWidth(150)
                                  .setOptions(false, false));
    cxAlarmGenView->setColumnAutoWidth(true);
    // Focus changes in the grid drive the save-then-switch logic in
    // cxAlarmGenViewFocusedRecordChanged.
    connect(cxAlarmGenView, &TGridView::focusedRecordChanged, this, &TfrmAlarmGen::cxAlarmGenViewFocusedRecordChanged);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QHBoxLayout;
    tools->addWidget(toolButton(acAddAlarm));
    tools->addWidget(toolButton(acDeleteAlarm));
    tools->addStretch(1);
    tools->addWidget(toolButton(acRefreshList));
    leftLayout->addLayout(tools);
    leftLayout->addWidget(cxAlarmGenView, 1);

    // The settings of the focused rule
    pnEventControls = new QFrame(this);
    pnEventControls->setObjectName(QStringLiteral("pnEventControls"));
    pnEventControls->setAccessibleName(QStringLiteral("Alarm event settings"));
    auto *settingsLayout = new QVBoxLayout(pnEventControls);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->addWidget(heading(QStringLiteral("Alarm event settings"), pnEventControls));
    cbActive = new QCheckBox(QStringLiteral("Active"), pnEventControls);
    cbActive->setObjectName(QStringLiteral("cbActive"));
    cbActive->setAccessibleName(cbActive->text());
    edtType = choice("edtType", QStringLiteral("Alarm type"), pnEventControls);
    for (int i = 0; i < letters.size(); ++i)
        edtType->addItem(typeImages[i], AlarmTypeDescription(letters[i]), letters[i]);
    auto *typeRow = new QGridLayout;
    typeRow->addWidget(cbActive, 0, 1);
    typeRow->addWidget(caption(QStringLiteral("Alarm type"), pnEventControls, edtType), 1, 0);
    typeRow->addWidget(edtType, 1, 1, Qt::AlignLeft);
    typeRow->setColumnStretch(2, 1);
    settingsLayout->addLayout(typeRow);

    // One page per kind of settings. Leave and enter zone rules share tsZoneInOut, whose heading
    // and image edtTypePropertiesChange rewrites.
    pcEventType = new QStackedWidget(pnEventControls);
    pcEventType->setObjectName(QStringLiteral("pcEventType"));
    pcEventType->setAccessibleName(QStringLiteral("Alarm event type settings"));
    auto page = [this](const char *name, const QString &title) {
        auto *w = new QFrame(pcEventType);
        w->setObjectName(QString::fromLatin1(name));
        w->setAccessibleName(title);
        w->setFrameShape(QFrame::StyledPanel);
        pcEventType->addWidget(w);
        return w;
    };
    // Places the From edit at row and the Till edit at row + 1, each with a caption that acts as
    // its buddy label.
    auto windowRows = [](QGridLayout *g, int row, QWidget *parent, QTimeEdit *from, QTimeEdit *till) {
        g->addWidget(caption(QStringLiteral("From"), parent, from), row, 0);
        g->addWidget(from, row, 1);
        g->addWidget(caption(QStringLiteral("Till"), parent, till), row + 1, 0);
        g->addWidget(till, row + 1, 1);
    };

    tsNoIdent = page("tsNoIdent", QStringLiteral("No identification alarm event"));
    {
        auto *g = new QGridLayout(tsNoIdent);
        g->addWidget(heading(QStringLiteral("No identification alarm event"), tsNoIdent), 0, 0, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("Alarm will be generated in period"), tsNoIdent), 1, 0, 1, 3);
        edtNoIdentTimeFrom = timeEdit("edtNoIdentTimeFrom", QStringLiteral("No identification from"), tsNoIdent);
        edtNoIdentTimeTill = timeEdit("edtNoIdentTimeTill", QStringLiteral("No identification till"), tsNoIdent);
        windowRows(g, 2, tsNoIdent, edtNoIdentTimeFrom, edtNoIdentTimeTill);
        g->setColumnStretch(2, 1);
        g->setRowStretch(4, 1);
    }
    tsLongStop = page("tsLongStop", QStringLiteral("Long stop alarm event"));
    {
        auto *g = new QGridLayout(tsLongStop);
        g->addWidget(heading(QStringLiteral("Long stop alarm event"), tsLongStop), 0, 0, 1, 3);
        edtAlarmStopPeriod = choice("edtAlarmStopPeriod", QStringLiteral("Alarm period"), tsLongStop);
        // The item data holds the period values; edtAlarmStopPeriodPropertiesChange enables the
        // time window only for InPeriod.
        edtAlarmStopPeriod->addItem(QStringLiteral("Alarm will be generated in period"), AlarmStopPeriod::InPeriod);
        edtAlarmStopPeriod->addItem(QStringLiteral("Alarm will be generated if driver has been identified"),
                                    AlarmStopPeriod::Identified);
        g->addWidget(edtAlarmStopPeriod, 1, 0, 1, 3, Qt::AlignLeft);
        edtLongStopTimeFrom = timeEdit("edtLongStopTimeFrom", QStringLiteral("Long stop from"), tsLongStop);
        edtLongStopTimeTill = timeEdit("edtLongStopTimeTill", QStringLiteral("Long stop till"), tsLongStop);
        windowRows(g, 2, tsLongStop, edtLongStopTimeFrom, edtLongStopTimeTill);
        edtAlarmStop = timeEdit("edtAlarmStop", QStringLiteral("Generate alarm if stop longer then"), tsLongStop);
        g->addWidget(caption(QStringLiteral("Generate alarm if stop longer then"), tsLongStop, edtAlarmStop), 4, 0);
        g->addWidget(edtAlarmStop, 4, 1);
        edtZone = zoneChoice("edtZone", QStringLiteral("Not in zone"), tsLongStop);
        // The zone under its caption, as wide as the page: zone names are long.
        g->addWidget(caption(QStringLiteral("Not in zone"), tsLongStop, edtZone), 5, 0, 1, 3);
        g->addWidget(edtZone, 6, 0, 1, 3);
        g->setColumnStretch(2, 1);
        g->setRowStretch(7, 1);
    }
    tsNightParking = page("tsNightParking", QStringLiteral("Wrong night parking alarm event"));
    {
        auto *g = new QGridLayout(tsNightParking);
        g->addWidget(heading(QStringLiteral("Wrong night parking alarm event"), tsNightParking), 0, 0, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("Alarm will be generated in period"), tsNightParking), 1, 0, 1, 3);
        edtNightParkTimeFrom = timeEdit("edtNightParkTimeFrom", QStringLiteral("Night parking from"), tsNightParking);
        edtNightParkTimeTill = timeEdit("edtNightParkTimeTill", QStringLiteral("Night parking till"), tsNightParking);
        windowRows(g, 2, tsNightParking, edtNightParkTimeFrom, edtNightParkTimeTill);
        edtNightParkZone = zoneChoice("edtNightParkZone", QStringLiteral("if vehicle is not in the zone"), tsNightParking);
        g->addWidget(caption(QStringLiteral("if vehicle is not in the zone"), tsNightParking, edtNightParkZone), 4, 0,
                     1, 3);
        g->addWidget(edtNightParkZone, 5, 0, 1, 3);
        g->setColumnStretch(2, 1);
        g->setRowStretch(6, 1);
    }
    tsZoneInOut = page("tsZoneInOut", QStringLiteral("Leave zones alarm event"));
    {
        auto *v = new QVBoxLayout(tsZoneInOut);
        auto *head = new QHBoxLayout;
        lbZoneInOutImage = new QLabel(tsZoneInOut);
        lbZoneInOutImage->setObjectName(QStringLiteral("lbZoneInOutImage"));
        lbZoneInOut = heading(QStringLiteral("Leave zones alarm event"), tsZoneInOut);
        lbZoneInOut->setObjectName(QStringLiteral("lbZoneInOut"));
        head->addWidget(lbZoneInOutImage);
        head->addWidget(lbZoneInOut, 1);
        v->addLayout(head);
        cxZonTree = new TTreeList(tsZoneInOut);
        cxZonTree->setObjectName(QStringLiteral("cxZonTree"));
        cxZonTree->setAccessibleName(QStringLiteral("Zones"));
        // Both trees share the object-tree column layout. The icon column is made visible, and the
        // viewport filter lets eventFilter resize the name column.
        SetupDBTreeColumns(cxZonTree, QStringLiteral("cxZonTree"));
        cxZonTree->setColumnVisible(dbtIcon, true);
        cxZonTree->treeView()->viewport()->installEventFilter(this);
        cxZonTree->setHeaderVisible(false);
        cxZonTree->setIncrementalSearch(true);
        cxZonTree->setExpandOnDoubleClick(false);
        // Cells go through cxZonTreeCustomDrawCell, which uses the same drawing as the vehicle
        // tree.
        cxZonTree->setCustomDraw([this](TTreeCellDraw &d) { cxZonTreeCustomDrawCell(d); });
        connect(cxZonTree, &TTreeList::nodeCheckChanged, this, &TfrmAlarmGen::cxZonTreeCheckPropertiesChange);
        connect(cxZonTree, &TTreeList::nodeDoubleClicked, this, &TfrmAlarmGen::cxZonTreeDblClick);
        v->addWidget(cxZonTree, 1);
    }
    settingsLayout->addWidget(pcEventType, 1);

    // These are connected only after every control exists. Each handler checks m_loading or
    // m_ruleOk itself, so loads done by code don't count as edits.
    connect(cbActive, &QCheckBox::toggled, this, [this] { cbActivePropertiesChange(); });
    connect(edtType, &QComboBox::currentIndexChanged, this, [this] { edtTypePropertiesChange(); });
    connect(edtAlarmStopPeriod, &QComboBox::currentIndexChanged, this, [this] { edtAlarmStopPeriodPropertiesChange(); });
    // The time checks run on editingFinished, not on every step, so a half-typed time is not
    // adjusted.
    connect(edtNoIdentTimeFrom, &QTimeEdit::editingFinished, this, [this] { edtNoIdentTimeFromPropertiesValidate(); });
    connect(edtNoIdentTimeTill, &QTimeEdit::editingFinished, this, [this] { edtNoIdentTimeTillPropertiesValidate(); });
    connect(edtLongStopTimeFrom, &QTimeEdit::editingFinished, this, [this] { edtLongStopFromPropertiesValidate(); });
    connect(edtLongStopTimeTill, &QTimeEdit::editingFinished, this, [this] { edtLongStopTillPropertiesValidate(); });
    connect(edtNightParkTimeFrom, &QTimeEdit::editingFinished, this, [this] { edtNightParkTimeFromPropertiesValidate(); });
    connect(edtNightParkTimeTill, &QTimeEdit::editingFinished, this, [this] { edtNightParkTimeTillPropertiesValidate(); });

    auto *middle = new QWidget(this);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(pnEventControls, 1);

    // The vehicles of the focused rule
    pnCarTree = new QWidget(this);
    pnCarTree->setObjectName(QStringLiteral("pnCarTree"));
    pnCarTree->setAccessibleName(QStringLiteral("Vehicles"));
    cxCarTree = new TTreeList(pnCarTree);
    cxCarTree->setObjectName(QStringLiteral("cxCarTree"));
    cxCarTree->setAccessibleName(QStringLiteral("Vehicles"));
    SetupDBTreeColumns(cxCarTree, QStringLiteral("cxCarTree"));
    cxCarTree->setColumnVisible(dbtIcon, true);
    cxCarTree->treeView()->viewport()->installEventFilter(this);
    cxCarTree->setHeaderVisible(false);
    cxCarTree->setIncrementalSearch(true);
    cxCarTree->setExpandOnDoubleClick(false);
    cxCarTree->setCustomDraw([this](TTreeCellDraw &d) { cxCarTreeCustomDrawCell(d); });
    connect(cxCarTree, &TTreeList::nodeCheckChanged, this, &TfrmAlarmGen::cxCarTreeCheckPropertiesChange);
    connect(cxCarTree, &TTreeList::nodeDoubleClicked, this, &TfrmAlarmGen::cxCarTreeDblClick);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, pnCarTree);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(text);
        b->setAutoDefault(false);
        return b;
    };
    btnCheckAll = button("btnCheckAll", QStringLiteral("Check all"));
    btnUncheckAll = button("btnUncheckAll", QStringLiteral("Uncheck all"));
    btnExpand = button("btnExpand", QStringLiteral("Expand"));
    btnCollapse = button("btnCollapse", QStringLiteral("Collapse"));
    connect(btnCheckAll, &QPushButton::clicked, this, [this] { btnCheckAllClick(); });
    connect(btnUncheckAll, &QPushButton::clicked, this, [this] { btnUncheckAllClick(); });
    connect(btnExpand, &QPushButton::clicked, this, [this] { btnExpandClick(); });
    connect(btnCollapse, &QPushButton::clicked, this, [this] { btnCollapseClick(); });
    auto *carLayout = new QVBoxLayout(pnCarTree);
    carLayout->setContentsMargins(0, 0, 0, 0);
    carLayout->addWidget(heading(QStringLiteral("Vehicles"), pnCarTree));
    carLayout->addWidget(cxCarTree, 1);
    auto *carButtons = new QGridLayout;
    carButtons->addWidget(btnCheckAll, 0, 0);
    carButtons->addWidget(btnUncheckAll, 0, 1);
    carButtons->addWidget(btnExpand, 1, 0);
    carButtons->addWidget(btnCollapse, 1, 1);
    carLayout->addLayout(carButtons);

    lbNothingSelected = new QLabel(QStringLiteral("Nothing selected"), this);
    lbNothingSelected->setObjectName(QStringLiteral("lbNothingSelected"));
    lbNothingSelected->setAccessibleName(lbNothingSelected->text());
    lbNothingSelected->setAlignment(Qt::AlignCenter);
    lbNothingSelected->setFrameShape(QFrame::StyledPanel);
    lbNothingSelected->setAutoFillBackground(true);
    // Page 0, the "Nothing selected" label, shows while no rule is focused, and page 1, the
    // vehicle panel, otherwise; updateControls switches between them.
    m_carArea = new QStackedWidget(this);
    m_carArea->addWidget(lbNothingSelected);
    m_carArea->addWidget(pnCarTree);

    auto *split = new QSplitter(this);
    split->setObjectName(QStringLiteral("spAlarmGen"));
    split->addWidget(left);
    split->addWidget(middle);
    split->addWidget(m_carArea);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 3);
    split->setChildrenCollapsible(false);
    // The starting widths add up to 1080, the width set by resize; the stretch factors 2:3:3 share
    // any later change.
    split->setSizes({240, 400, 440});

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setAccessibleName(QStringLiteral("Status"));
    lbStatus->setWordWrap(true);
    QPalette pal = lbStatus->palette();
    pal.setColor(QPalette::WindowText, Qt::darkRed);
    lbStatus->setPalette(pal);
    // Hidden until showStatus has at least one error line to show.
    lbStatus->hide();

    auto *btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAccessibleName(btnClose->text());
    btnClose->setAutoDefault(false);
    // accept goes through done, which saves pending changes before the dialog closes.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lbStatus, 1);
    bottom->addWidget(btnClose, 0, Qt::AlignRight | Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    edtTypePropertiesChange();
    updateControls();
}

TfrmAlarmGen::~TfrmAlarmGen() = default;

// Keeps the addresses of the context's user and store, so those objects are used for as long as
// the dialog uses them.
void TfrmAlarmGen::setContext(TConsoleContext &context)
{
    m_connection = context.connection();
    m_user = &context.user();
    m_store = &context.store();
    m_idBase = context.idBase();
}

// ActivateForm runs only on the first show; later shows keep the loaded data.
void TfrmAlarmGen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        ActivateForm();
    }
}

// On a resize of either tree's viewport, the name column gets the width left after the check and
// icon columns, but never less than 120. For example, a viewport of 400 with two 24-pixel columns
// gives 352, and a viewport of 150 gives 120. The event is then passed on unchanged.
bool TfrmAlarmGen::eventFilter(QObject *watched, QEvent *event)
{
    // The name column takes the width the check and icon columns leave.
    if (event->type() == QEvent::Resize) {
        for (TTreeList *tree : {cxCarTree, cxZonTree}) {
            if (watched != tree->treeView()->viewport())
                continue;
            const QTreeView *view = tree->treeView();
            const int rest = view->viewport()->width() - view->columnWidth(dbtCheck) - view->columnWidth(dbtIcon);
            tree->treeView()->setColumnWidth(dbtName, std::max(120, rest));
        }
    }
    return QDialog::eventFilter(watched, event);
}

// m_closing sends a nested done call made during FormClose straight to QDialog::done, so the save
// is not repeated. If saving fails and the user does not confirm, the method returns and the
// dialog stays open.
void TfrmAlarmGen::done(int result)
{
    if (!m_closing) {
        m_closing = true;
        const bool saved = FormClose();
        m_closing = false;
        if (!saved && !Prompt().confirm(this, QStringLiteral("Promjene nisu spremljene. Zatvoriti prozor svejedno?")))
            return;
    }
    QDialog::done(result);
}

// The zone combos are filled before any rule is shown, so selectData can find the stored zones.
// Zone objects are loaded into the store only when it holds none, and then both trees are built
// from it.
void TfrmAlarmGen::ActivateForm()
{
    pcEventType->setCurrentWidget(tsNoIdent);
    fillZoneChoices();
    m_treeError.clear();
    if (m_store && m_user) {
        if (m_store->Count(okZone) == 0)
            LoadDBObjects(*m_store, okZone, m_connection, *m_user);
        // Each tree that fails replaces m_treeError, so when both fail only the zone tree's
        // message is shown.
        for (auto [tree, kind] : {std::pair{cxCarTree, int(okCar)}, std::pair{cxZonTree, int(okZone)}}) {
            const TDBTreeResult r = FillDBTree(tree, kind, m_connection, *m_user, *m_store);
            if (!r.Ok)
                m_treeError = QStringLiteral("Grupe nisu pročitane: ") + r.ErrorText;
            tree->expandAll();
        }
    }
    acRefreshListExecute();
    // After the first listing, the first row gets the focus if no rule has it, and that opens its
    // settings.
    if (!m_hasRule && cxAlarmGenView->model()->recordCount() > 0)
        cxAlarmGenView->setFocusedRecordIndex(0);
    showStatus();
}

// True when nothing is pending or the pending changes were written.
bool TfrmAlarmGen::FormClose()
{
    return !m_hasRule || SaveChanges(m_ruleID);
}

void TfrmAlarmGen::fillZoneChoices()
{
    // A failed zone read still leaves each combo with its "Not defined" entry (data 0), so a rule
    // without a zone can still be shown and saved.
    const TAlarmZoneChoice zones = LoadAlarmZoneChoice(m_connection);
    m_zoneListError = zones.Ok ? QString() : QStringLiteral("Zone nisu pročitane: ") + zones.ErrorText;
    for (QComboBox *combo : {edtZone, edtNightParkZone}) {
        // The combo's signals are blocked while it is cleared and refilled.
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItem(QStringLiteral("Not defined"), 0);
        for (const TAlarmZoneChoice::Item &zone : zones.Rows)
            combo->addItem(zone.ZoneName, zone.ZoneID);
        combo->setCurrentIndex(0);
        // The list shows names longer than the box in full.
        QAbstractItemView *list = combo->view();
        // The popup is at least as wide as its widest name plus a scroll bar, even when the box
        // itself is narrower.
        list->setMinimumWidth(list->sizeHintForColumn(0) + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
}

// Remembers the focused rule, reloads the list and, if the rule is still listed, focuses it again.
// m_listing mutes the focus handler during the rebuild, so clearing the rows neither saves nor
// switches rules.
void TfrmAlarmGen::acRefreshListExecute()
{
    const bool keep = m_hasRule;
    const int keepID = m_ruleID;
    const TAlarmList list = LoadAlarmRules(m_connection);
    m_listError = list.Ok ? QString() : QStringLiteral("Alarmi nisu pročitani: ") + list.ErrorText;
    // An unreadable list keeps the rows it shows.
    if (list.Ok) {
        m_listing = true;
        TGridModel *m = cxAlarmGenView->model();
        m->beginUpdate();
        m->setRecordCount(0);
        for (const TAlarmListRow &row : list.Rows) {
            const int r = m->appendRecord();
            m->setValue(r, cxAlarmGenViewID, qint64(row.ID));
            // The # column counts from 1: record 0 shows 1.
            m->setValue(r, cxAlarmGenViewNumber, r + 1);
            m->setValue(r, cxAlarmGenViewActive, row.Active);
            m->setValue(r, cxAlarmGenViewType, row.Type);
        }
        m->endUpdate();
        if (keep && recordOfRule(keepID) >= 0)
            cxAlarmGenView->setFocusedRecordIndex(recordOfRule(keepID));
        m_listing = false;
    }
    // A new rule can be added only while the list is readable.
    acAddAlarm->setEnabled(list.Ok);
    // The rule being edited stays, its pending changes with it; gone from the list, they go too.
    if (keep && recordOfRule(keepID) >= 0) {
        setRuleCell(cxAlarmGenViewActive, cbActive->isChecked());
        setRuleCell(cxAlarmGenViewType, edtType->currentData());
    } else {
        m_hasRule = false;
        // The rule is gone or none was focused: whatever row the grid now focuses, possibly -1,
        // becomes the rule shown.
        focusRule(cxAlarmGenView->focusedRecordIndex());
    }
    showStatus();
}

// Saves the current rule first and gives up if that fails. After the insert, the list is reloaded,
// and focusing the new row moves the editor to it through the focus handler.
void TfrmAlarmGen::acAddAlarmExecute()
{
    if (m_hasRule && !SaveChanges(m_ruleID))
        return;
    int id = 0;
    try {
        id = AddAlarmRule(m_connection, m_idBase);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    acRefreshListExecute();
    const int record = recordOfRule(id);
    if (record >= 0)
        cxAlarmGenView->setFocusedRecordIndex(record);
}

void TfrmAlarmGen::acDeleteAlarmExecute()
{
    if (!m_hasRule)
        return;
    const int record = recordOfRule(m_ruleID);
    const TGridModel *m = cxAlarmGenView->model();
    // A rule missing from the grid is asked about with an empty name; otherwise the name reads
    // like "3. " followed by the shown type text.
    const QString name = record < 0 ? QString()
        : m->displayText(record, cxAlarmGenViewNumber) + QStringLiteral(". ") + m->displayText(record, cxAlarmGenViewType);
    if (!Prompt().confirm(this, NamedQuestion(QStringLiteral("Obrisati alarm, jeste li sigurni?"), name)))
        return;
    try {
        DeleteAlarmRule(m_connection, m_ruleID);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    // Deleted: its changes are not written.
    m_hasRule = false;
    acRefreshListExecute();
}

// Linear search of the hidden ID column; -1 when no row holds id.
int TfrmAlarmGen::recordOfRule(int id) const
{
    const TGridModel *m = cxAlarmGenView->model();
    for (int r = 0; r < m->recordCount(); ++r)
        if (m->value(r, cxAlarmGenViewID).toLongLong() == id)
            return r;
    return -1;
}

// Muted while the list is rebuilt or the focus is being moved back. A focus that lands again on
// the current rule changes nothing.
void TfrmAlarmGen::cxAlarmGenViewFocusedRecordChanged(int, int record)
{
    if (m_listing || m_refocusing)
        return;
    const int id = record >= 0 ? int(cxAlarmGenView->model()->value(record, cxAlarmGenViewID).toLongLong()) : 0;
    if (m_hasRule && record >= 0 && id == m_ruleID)
        return;
    // If the save fails, the focus goes back to the edited rule's row, and m_refocusing stops this
    // handler from acting on that move.
    if (m_hasRule && !SaveChanges(m_ruleID)) {
        // The changes stay pending on the rule that has them.
        const int back = recordOfRule(m_ruleID);
        if (back >= 0) {
            m_refocusing = true;
            cxAlarmGenView->setFocusedRecordIndex(back);
            m_refocusing = false;
        }
        return;
    }
    focusRule(record);
}

// Controls load first because they set m_ruleOk, which the vehicle and zone loads need;
// updateControls and showStatus then reflect the new flags and errors.
void TfrmAlarmGen::focusRule(int record)
{
    m_hasRule = record >= 0;
    m_ruleID = m_hasRule ? int(cxAlarmGenView->model()->value(record, cxAlarmGenViewID).toLongLong()) : 0;
    m_ruleError.clear();
    acRefreshEventControlsExecute();
    acRefreshEventCarsExecute();
    acRefreshEventZonesExecute();
    updateControls();
    showStatus();
}

// A node is checked when ids.contains(member ID) equals value: with true, exactly the listed
// members are checked, and an empty set unchecks all of them. Nodes without a member record, such
// as group rows, are skipped. Each member's Checked field is kept in step with the tree.
void TfrmAlarmGen::CheckCar(TTreeList *tree, const QSet<int> &ids, bool value)
{
    tree->beginUpdate();
    for (TTreeNode *node : tree->allNodes()) {
        TOMXDBObject *member = DBTreeMember(node);
        if (!member)
            continue;
        const bool checked = ids.contains(member->ID) == value;
        if (tree->isChecked(node) != checked)
            tree->setChecked(node, checked);
        member->Checked = checked ? 1 : 0;
    }
    tree->endUpdate();
}

// Without a readable rule, the set stays empty and m_carsOk stays false. The tree is then shown
// all unchecked, updateControls disables the vehicle panel, and SaveChanges leaves the rule's
// vehicles alone.
void TfrmAlarmGen::acRefreshEventCarsExecute()
{
    m_loadedCars.clear();
    m_carsOk = false;
    if (m_hasRule && m_ruleOk) {
        TIDSet rows = LoadAlarmCars(m_connection, m_ruleID);
        m_carsOk = rows.Ok;
        if (rows.Ok)
            m_loadedCars = std::move(rows.IDs);
        else
            m_ruleError = QStringLiteral("Vozila alarma nisu pročitana: ") + rows.ErrorText;
    }
    CheckCar(cxCarTree, m_loadedCars, true);
}

// Same steps as for vehicles, for the zone tree and m_zonesOk.
void TfrmAlarmGen::acRefreshEventZonesExecute()
{
    m_loadedZones.clear();
    m_zonesOk = false;
    if (m_hasRule && m_ruleOk) {
        TIDSet rows = LoadAlarmZones(m_connection, m_ruleID);
        m_zonesOk = rows.Ok;
        if (rows.Ok)
            m_loadedZones = std::move(rows.IDs);
        else
            m_ruleError = QStringLiteral("Zone alarma nisu pročitane: ") + rows.ErrorText;
    }
    CheckCar(cxZonTree, m_loadedZones, true);
}

// With no rule, or on a failed read, the controls show default TAlarmSettings. m_loading mutes the
// handlers while the controls are set, and the two handlers are then called on purpose to sync the
// page and the enabled state.
void TfrmAlarmGen::acRefreshEventControlsExecute()
{
    TAlarmSettings s;
    m_ruleOk = false;
    if (m_hasRule) {
        const TAlarmRuleRead read = LoadAlarmRule(m_connection, m_ruleID);
        m_ruleOk = read.Ok;
        if (read.Ok)
            s = read.Settings;
        else
            m_ruleError = QStringLiteral("Alarm nije pročitan: ") + read.ErrorText;
    }
    m_loading = true;
    showSettings(s);
    m_loading = false;
    edtTypePropertiesChange();
    edtAlarmStopPeriodPropertiesChange();
    if (m_ruleOk) {
        setRuleCell(cxAlarmGenViewActive, cbActive->isChecked());
        setRuleCell(cxAlarmGenViewType, edtType->currentData());
    }
    // The baseline is taken from the controls rather than from s, so fallbacks such as an unknown
    // type becoming the first type, or clamped times, don't show up as changes on the next save.
    m_loadedRow = AlarmRowValues(settingsFromControls());
}

// An unknown type falls back to the first item. A stop period the combo lacks leaves it with no
// selection, and selectData keeps zones the lists lack.
void TfrmAlarmGen::showSettings(const TAlarmSettings &s)
{
    cbActive->setChecked(s.Active);
    int type = edtType->findData(s.Type);
    edtType->setCurrentIndex(type < 0 ? 0 : type);
    setSeconds(edtNoIdentTimeFrom, s.NoIdentFrom);
    setSeconds(edtNoIdentTimeTill, s.NoIdentTill);
    setSeconds(edtLongStopTimeFrom, s.LongStopFrom);
    setSeconds(edtLongStopTimeTill, s.LongStopTill);
    setSeconds(edtNightParkTimeFrom, s.NightParkFrom);
    setSeconds(edtNightParkTimeTill, s.NightParkTill);
    setSeconds(edtAlarmStop, s.Stop);
    edtAlarmStopPeriod->setCurrentIndex(edtAlarmStopPeriod->findData(s.StopPeriod));
    selectData(edtZone, s.ZoneID);
    selectData(edtNightParkZone, s.NightParkZoneID);
}

// Reads every control back into settings. A combo with no selection gives a null QVariant, which
// becomes an empty string or 0.
TAlarmSettings TfrmAlarmGen::settingsFromControls() const
{
    TAlarmSettings s;
    s.Active = cbActive->isChecked();
    s.Type = edtType->currentData().toString();
    s.NoIdentFrom = secondsOf(edtNoIdentTimeFrom);
    s.NoIdentTill = secondsOf(edtNoIdentTimeTill);
    s.LongStopFrom = secondsOf(edtLongStopTimeFrom);
    s.LongStopTill = secondsOf(edtLongStopTimeTill);
    s.NightParkFrom = secondsOf(edtNightParkTimeFrom);
    s.NightParkTill = secondsOf(edtNightParkTimeTill);
    s.Stop = secondsOf(edtAlarmStop);
    s.StopPeriod = edtAlarmStopPeriod->currentData().toString();
    s.ZoneID = edtZone->currentData().toInt();
    s.NightParkZoneID = edtNightParkZone->currentData().toInt();
    return s;
}

// Loaded is the baseline from the database. Shown lists every member id in the tree, and Checked
// lists the checked ones in tree order; AlarmChanges gets all three.
TAlarmMembers TfrmAlarmGen::members(TTreeList *tree, const QSet<int> &loaded) const
{
    TAlarmMembers m;
    m.Loaded = loaded;
    for (TTreeNode *node : tree->allNodes()) {
        const TOMXDBObject *member = DBTreeMember(node);
        if (!member)
            continue;
        m.Shown.insert(member->ID);
        if (tree->isChecked(node))
            m.Checked.append(member->ID);
    }
    return m;
}

// Writes nothing and reports success when id is not the focused rule, when no rule is focused, or
// when the rule could not be read.
bool TfrmAlarmGen::SaveChanges(int id)
{
    if (!m_hasRule || id != m_ruleID || !m_ruleOk)
        return true;
    const TAlarmRow row = AlarmRowValues(settingsFromControls());
    // Vehicles or zones that were not read are passed as null, so AlarmChanges gets no membership
    // for them.
    const TAlarmMembers cars = m_carsOk ? members(cxCarTree, m_loadedCars) : TAlarmMembers();
    const TAlarmMembers zones = m_zonesOk ? members(cxZonTree, m_loadedZones) : TAlarmMembers();
    const TAlarmChanges c =
        AlarmChanges(id, m_loadedRow, row, m_carsOk ? &cars : nullptr, m_zonesOk ? &zones : nullptr);
    if (c.isEmpty())
        return true;
    // On a database error the user sees the message and false is returned. The baselines then stay
    // as they were, so the next save computes the same changes again.
    try {
        SaveAlarmRule(m_connection, c);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return false;
    }
    // What is stored now is what the next save compares with.
    m_loadedRow = row;
    for (int car : c.CarsRemoved)
        m_loadedCars.remove(car);
    for (int car : c.CarsAdded)
        m_loadedCars.insert(car);
    // Clearing comes before the removals and additions, so zones added in the same change survive
    // in the baseline.
    if (c.ZonesCleared)
        m_loadedZones.clear();
    for (int zone : c.ZonesRemoved)
        m_loadedZones.remove(zone);
    for (int zone : c.ZonesAdded)
        m_loadedZones.insert(zone);
    return true;
}

// Writes a cell of the focused rule's row; nothing happens when no rule is focused or its row is
// not in the grid.
void TfrmAlarmGen::setRuleCell(int column, const QVariant &value)
{
    if (!m_hasRule)
        return;
    const int record = recordOfRule(m_ruleID);
    if (record >= 0)
        cxAlarmGenView->model()->setValue(record, column, value);
}

// Mirrors the box into the grid's Active cell at once; only SaveChanges writes it to the database.
void TfrmAlarmGen::cbActivePropertiesChange()
{
    if (m_loading || !m_ruleOk)
        return;
    setRuleCell(cxAlarmGenViewActive, cbActive->isChecked());
}

// Chooses the settings page for the type: long stop and night parking have their own pages, and
// types for which AlarmTypeHasZones is true share the zone page. Every other type, the
// no-identification type among them, gets tsNoIdent. The Type cell in the grid is updated only for
// a rule that was read.
void TfrmAlarmGen::edtTypePropertiesChange()
{
    if (m_loading)
        return;
    const QString type = edtType->currentData().toString();
    if (m_ruleOk)
        setRuleCell(cxAlarmGenViewType, type);
    QTimeEdit *from = nullptr;
    if (type == AlarmType::LongStop) {
        pcEventType->setCurrentWidget(tsLongStop);
        from = edtLongStopTimeFrom;
    } else if (type == AlarmType::NightParking) {
        pcEventType->setCurrentWidget(tsNightParking);
        from = edtNightParkTimeFrom;
    } else if (AlarmTypeHasZones(type)) {
        pcEventType->setCurrentWidget(tsZoneInOut);
        const bool leave = type == AlarmType::LeaveZones;
        lbZoneInOut->setText(leave ? QStringLiteral("Leave zones alarm event") : QStringLiteral("Enter zones alarm event"));
        tsZoneInOut->setAccessibleName(lbZoneInOut->text());
        lbZoneInOutImage->setPixmap(alarmTypeImage(type).pixmap(kImageSize, kImageSize));
    } else {
        pcEventType->setCurrentWidget(tsNoIdent);
        from = edtNoIdentTimeFrom;
    }
    // Only a choice of the user moves the focus.
    if (from && edtType->hasFocus())
        from->setFocus();
}

// Not muted by m_loading: the two time edits are enabled only while the period is InPeriod,
// whether the change came from a load or from the user.
void TfrmAlarmGen::edtAlarmStopPeriodPropertiesChange()
{
    const bool inPeriod = edtAlarmStopPeriod->currentData().toString() == AlarmStopPeriod::InPeriod;
    edtLongStopTimeFrom->setEnabled(inPeriod);
    edtLongStopTimeTill->setEnabled(inPeriod);
}

// Only the end that was edited is adjusted, through FitWindowFrom or FitWindowTill, and the other
// end stays as it is. overMidnight is true only for night parking.
void TfrmAlarmGen::validate(QTimeEdit *changed, QTimeEdit *from, QTimeEdit *till, bool overMidnight)
{
    if (m_loading)
        return;
    const int f = secondsOf(from), t = secondsOf(till);
    if (changed == from)
        setSeconds(from, FitWindowFrom(f, t, overMidnight));
    else
        setSeconds(till, FitWindowTill(f, t, overMidnight));
}

void TfrmAlarmGen::edtNoIdentTimeFromPropertiesValidate()
{
    validate(edtNoIdentTimeFrom, edtNoIdentTimeFrom, edtNoIdentTimeTill, false);
}

void TfrmAlarmGen::edtNoIdentTimeTillPropertiesValidate()
{
    validate(edtNoIdentTimeTill, edtNoIdentTimeFrom, edtNoIdentTimeTill, false);
}

void TfrmAlarmGen::edtLongStopFromPropertiesValidate()
{
    validate(edtLongStopTimeFrom, edtLongStopTimeFrom, edtLongStopTimeTill, false);
}

void TfrmAlarmGen::edtLongStopTillPropertiesValidate()
{
    validate(edtLongStopTimeTill, edtLongStopTimeFrom, edtLongStopTimeTill, false);
}

void TfrmAlarmGen::edtNightParkTimeFromPropertiesValidate()
{
    validate(edtNightParkTimeFrom, edtNightParkTimeFrom, edtNightParkTimeTill, true);
}

void TfrmAlarmGen::edtNightParkTimeTillPropertiesValidate()
{
    validate(edtNightParkTimeTill, edtNightParkTimeFrom, edtNightParkTimeTill, true);
}

// Group rows have no member record and are skipped; the zone tree uses the same handler.
void TfrmAlarmGen::cxCarTreeCheckPropertiesChange(TTreeNode *node, bool checked)
{
    // The object tree keeps the record's Checked; group rows have no check.
    if (TOMXDBObject *member = DBTreeMember(node))
        member->Checked = checked ? 1 : 0;
}

void TfrmAlarmGen::cxZonTreeCheckPropertiesChange(TTreeNode *node, bool checked)
{
    cxCarTreeCheckPropertiesChange(node, checked);
}

// Only group rows of an enabled tree react. The loop visits every node below the group, and each
// node with a member record flips its own check: two checked and one unchecked vehicle become two
// unchecked and one checked.
void TfrmAlarmGen::invertGroup(TTreeList *tree, TTreeNode *group)
{
    if (!IsDBTreeGroupRow(group) || !tree->isEnabled())
        return;
    tree->beginUpdate();
    QList<TTreeNode *> pending{group};
    while (!pending.isEmpty()) {
        TTreeNode *n = pending.takeLast();
        for (int i = 0; i < n->childCount(); ++i)
            pending.append(n->child(i));
        if (TOMXDBObject *member = DBTreeMember(n)) {
            const bool checked = !tree->isChecked(n);
            tree->setChecked(n, checked);
            member->Checked = checked ? 1 : 0;
        }
    }
    tree->endUpdate();
}

void TfrmAlarmGen::cxCarTreeDblClick(TTreeNode *node)
{
    invertGroup(cxCarTree, node);
}

void TfrmAlarmGen::cxZonTreeDblClick(TTreeNode *node)
{
    invertGroup(cxZonTree, node);
}

// Group rows are drawn bold, with the group colour when not selected, and are left to the default
// drawing. Member rows are drawn here only in the icon column.
void TfrmAlarmGen::cxCarTreeCustomDrawCell(TTreeCellDraw &draw)
{
    if (IsDBTreeGroupRow(draw.node)) {
        if (!draw.selected) {
            draw.background = ColorFromWindows(kGroupRowColor);
            draw.textColor = Qt::black;
        }
        draw.font.setBold(true);
        return;
    }
    if (draw.column != dbtIcon || !draw.painter || !draw.node)
        return;
    const TOMXDBObject *member = DBTreeMember(draw.node);
    const bool zone = member && member->Kind == okZone;
    // The icon state comes from the node's icon column. Zone members use zoneImageIndex and every
    // other member uses carImageIndex.
    const int state = draw.node->value(dbtIcon).toInt();
    const QPixmap image = treeImage(zone ? zoneImageIndex(state) : carImageIndex(state));
    draw.painter->fillRect(draw.rect, draw.background);
    // Centres the image: in a 24 by 20 cell it starts 4 pixels from the left and 2 from the top.
    const QRect r(draw.rect.left() + (draw.rect.width() - kImageSize) / 2,
                  draw.rect.top() + (draw.rect.height() - kImageSize) / 2, kImageSize, kImageSize);
    draw.painter->drawPixmap(r, image);
    draw.handled = true;
}

void TfrmAlarmGen::cxZonTreeCustomDrawCell(TTreeCellDraw &draw)
{
    cxCarTreeCustomDrawCell(draw);
}

// Check all, uncheck all, expand and collapse act only on the vehicle tree.
void TfrmAlarmGen::btnCheckAllClick()
{
    SetAllObjectsChecked(cxCarTree, true);
}

void TfrmAlarmGen::btnUncheckAllClick()
{
    SetAllObjectsChecked(cxCarTree, false);
}

void TfrmAlarmGen::btnExpandClick()
{
    SetAllGroupsExpanded(cxCarTree, true);
}

void TfrmAlarmGen::btnCollapseClick()
{
    SetAllGroupsExpanded(cxCarTree, false);
}

// Delete needs a focused rule, and editing needs it to have been read. Each tree is enabled only
// when its membership was read.
void TfrmAlarmGen::updateControls()
{
    acDeleteAlarm->setEnabled(m_hasRule);
    pnEventControls->setVisible(m_hasRule);
    pnEventControls->setEnabled(m_ruleOk);
    pnCarTree->setEnabled(m_hasRule && m_carsOk);
    m_carArea->setCurrentWidget(m_hasRule ? pnCarTree : static_cast<QWidget *>(lbNothingSelected));
    cxZonTree->setEnabled(m_zonesOk);
}

// Shows the non-empty errors one per line, in the order list, zone list, trees, rule, and hides
// the label when there are none.
void TfrmAlarmGen::showStatus()
{
    QStringList lines;
    for (const QString &e : {m_listError, m_zoneListError, m_treeError, m_ruleError})
        if (!e.isEmpty())
            lines << e;
    lbStatus->setText(lines.join(QLatin1Char('\n')));
    lbStatus->setVisible(!lines.isEmpty());
}
