/*
 * Edits one vehicle row in a four-page dialog: properties, mobile device settings, a sensor list
 * and alarm bits. The caller sets the context, new-or-edit mode and optional group/type/link
 * handlers before showing it; the first show runs FormShow, which reloads the group and type
 * lists, then reads the row and its sensors. Each combo's choice is mirrored into a member value,
 * so a stored ID survives list reloads even when it is not in the list; collectData builds the
 * record from those values and the fields, and btnOkClick saves it. Load failures are collected
 * into lbStatus and keep OK disabled.
 */
#include "vehicles/vsk45EditCar.h"
#include "platform/entermoves.h"
#include "console/omxcConsoleContext.h"
#include "db/omxcDirQuery.h"
#include "login/omxcUser.h"
#include "platform/prompt.h"
#include "users/omxcGroupEdit.h"
#include "vehicles/vsk45CarIcons.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One cell of the icon list: the picture with a margin for the selection.
constexpr int kIconCell = CarIconSize + 10;

// Returns the control itself so it can be created, named and assigned in one expression.
template <class T>
T *named(T *control, const QString &name, const QString &accessibleName)
{
    control->setObjectName(name);
    control->setAccessibleName(accessibleName);
    return control;
}

template <class T>
T *named(T *control, const char *name, const QString &accessibleName)
{
    return named(control, QString::fromLatin1(name), accessibleName);
}

// autoDefault is off so Enter never reaches a button as the dialog's default; FormKeyPress handles
// Enter itself.
QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = named(new QPushButton(caption, parent), name, caption);
    b->setAutoDefault(false);
    return b;
}

QCheckBox *checkBox(const char *name, const QString &caption, QWidget *parent)
{
    return named(new QCheckBox(caption, parent), name, caption);
}

// A field with its caption as the label's text and the field's accessible name.
template <class T>
T *field(T *control, const char *name, const QString &caption, QGridLayout *grid, int row, int column = 0,
         int span = 1)
{
    // The label takes the control's parent, so the control must already have one; the control goes
    // one column right of its label and spans span columns.
    auto *label = new QLabel(caption, control->parentWidget());
    label->setBuddy(control);
    named(control, name, caption);
    grid->addWidget(label, row, column);
    grid->addWidget(control, row, column + 1, 1, span);
    return control;
}

// Items of the icon list: the picture alone, on the selection colour when chosen.
class TIconOnlyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The text is cleared so only the icon is drawn, and showDecorationSelected makes the
        // selection colour fill the whole cell behind it.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        opt.text.clear();
        opt.showDecorationSelected = true;
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, w);
        const QPixmap pm = opt.icon.pixmap(opt.decorationSize);
        // Centred by its device-independent size so a high-DPI pixmap sits in the middle of the
        // cell, not offset.
        const QSize size = pm.deviceIndependentSize().toSize();
        painter->drawPixmap(QStyle::alignedRect(opt.direction, Qt::AlignCenter, size, opt.rect), pm);
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Matches the grid size of the icon view, so every cell is the same square.
        return QSize(kIconCell, kIconCell);
    }
};

const QString kNoGroup = QStringLiteral("Negrupirano");
const QString kNoType = QStringLiteral("Nema tipa");
const QString kIMEITaken = QStringLiteral("U sustavu već postoji uneseni IMEI");

// Indexed by alarm group minus one, groups being numbered 1 to 5 in buildAlarmsPage.
const char *const kAlarmGroupTitles[5] = {"IO ports 09 - 16", "IO ports 01 - 08", "Power and analog inputs",
                                          "Motor, memory and zones", "Driving"};

void setComboValue(QComboBox *combo, int value)
{
    // findData gives -1 for a value not in the list, which leaves the combo empty; the change
    // handlers ignore index -1, so the remembered member value is kept.
    combo->setCurrentIndex(combo->findData(value));
}

} // namespace

TfrmEditCar::TfrmEditCar(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditCar"));
    setWindowTitle(QStringLiteral("Edit vehicle"));
    // The default opener; setLinkOpener replaces it.
    m_openLink = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    auto *lbName = new QLabel(QStringLiteral("Vehicle name"), this);
    edtName = named(new QLineEdit(this), "edtName", lbName->text());
    QFont bold = edtName->font();
    bold.setBold(true);
    edtName->setFont(bold);
    edtName->setMaxLength(255);
    lbName->setBuddy(edtName);

    pcCar = named(new QTabWidget(this), "pcCar", QStringLiteral("Vehicle"));
    // Each page is created as a tab of pcCar with its object and accessible names.
    auto page = [this](const char *name, const QString &caption) {
        auto *w = new QWidget(pcCar);
        w->setObjectName(QLatin1String(name));
        w->setAccessibleName(caption);
        pcCar->addTab(w, caption);
        return w;
    };
    tsProperties = page("tsProperties", QStringLiteral("Vehicle properties"));
    tsMobile = page("tsMobile", QStringLiteral("Marivel Mobile properties"));
    tsSensors = page("tsSensors", QStringLiteral("Sensors"));
    tsAlarms = page("tsAlarms", QStringLiteral("Alarms"));
    buildPropertiesPage(tsProperties);
    buildMobilePage(tsMobile);
    buildSensorsPage(tsSensors);
    buildAlarmsPage(tsAlarms);

    lbStatus = named(new QLabel(this), "lbStatus", QStringLiteral("Status"));
    lbStatus->setWordWrap(true);
    lbStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette pal = lbStatus->palette();
    // Errors in lbStatus are shown in dark red.
    pal.setColor(QPalette::WindowText, QColor(176, 0, 0));
    lbStatus->setPalette(pal);
    lbStatus->hide();

    btnOk = button("btnOk", QStringLiteral("Ok"), this);
    btnCancel = button("btnCancel", QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbName);
    layout->addWidget(edtName);
    layout->addSpacing(4);
    layout->addWidget(pcCar, 1);
    layout->addWidget(lbStatus);
    layout->addLayout(buttons);

    // The actions are triggered by FormShow and after the group and type handlers succeed.
    auto action = [this](const char *name, const QString &caption, void (TfrmEditCar::*handler)()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        addAction(a);
        return a;
    };
    acRefreshGroups = action("acRefreshGroups", QStringLiteral("Refresh groups"), &TfrmEditCar::acRefreshGroupsExecute);
    acRefreshTypes = action("acRefreshTypes", QStringLiteral("Refresh types"), &TfrmEditCar::acRefreshTypesExecute);
    acRefreshData = action("acRefreshData", QStringLiteral("Refresh data"), &TfrmEditCar::acRefreshDataExecute);

    connect(btnOk, &QPushButton::clicked, this, &TfrmEditCar::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditCar::btnCancelClick);

    // Key preview: Enter in a field moves on instead of closing the dialog.
    for (QWidget *w : findChildren<QWidget *>()) {
        // Only widgets created so far are filtered, and the plain-text description and list views
        // are left out, so Enter still inserts a line break in the description.
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || qobject_cast<QAbstractButton *>(w))
            w->installEventFilter(this);
    }
    // Paints the swatch for the default colour; without a user set yet, updateButtons starts with
    // the admin-only controls disabled.
    showColor();
    updateButtons();
}

TfrmEditCar::~TfrmEditCar() = default;

void TfrmEditCar::buildPropertiesPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    edtGroup = field(new QComboBox(page), "edtGroup", QStringLiteral("Group"), grid, 0);
    edtGroup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    edtGroup->setMinimumContentsLength(24);
    btnGroups = button("btnGroups", QStringLiteral("Groups..."), page);
    grid->addWidget(btnGroups, 0, 2);

    edtColor = field(new QPushButton(page), "edtColor", QStringLiteral("Color"), grid, 1);
    edtColor->setAutoDefault(false);
    // showColor draws its swatch at this icon size.
    edtColor->setIconSize(QSize(56, 14));
    edtColor->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    grid->setAlignment(edtColor, Qt::AlignLeft);

    edtType = field(new QComboBox(page), "edtType", QStringLiteral("Icon"), grid, 2);
    edtType->setIconSize(QSize(CarIconSize, CarIconSize));
    // The list opens as a grid below the field, one kind of vehicle per row of six.
    edtType->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // One visible row per six icons, e.g. 24 icons would give 4 rows.
    edtType->setMaxVisibleItems(CarIconCount / 6);
    auto *iconView = new QListView(edtType);
    iconView->setViewMode(QListView::IconMode);
    iconView->setFlow(QListView::LeftToRight);
    iconView->setWrapping(true);
    iconView->setResizeMode(QListView::Adjust);
    iconView->setMovement(QListView::Static);
    iconView->setUniformItemSizes(true);
    iconView->setGridSize(QSize(kIconCell, kIconCell));
    iconView->setIconSize(QSize(CarIconSize, CarIconSize));
    iconView->setSpacing(0);
    iconView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    iconView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Six cells wide plus the frame on both sides and 2 pixels, so six icons fit per row without a
    // scroll bar.
    iconView->setMinimumWidth(6 * kIconCell + 2 * iconView->frameWidth() + 2);
    // The height holds CarIconCount / 6 rows of cells; scroll bars are off, so this must show all
    // of them.
    iconView->setMinimumHeight(CarIconCount / 6 * kIconCell + 2 * iconView->frameWidth() + 2);
    edtType->setView(iconView);
    edtType->setItemDelegate(new TIconOnlyDelegate(edtType));
    // Item v carries icon ID v as its data, so item index and ID coincide and setItemData(v, ...)
    // addresses item v.
    for (int v = 0; v < CarIconCount; ++v) {
        edtType->addItem(QIcon(CarIconPicture(v)), QString(), v);
        edtType->setItemData(v, CarIconDescription(v), Qt::ToolTipRole);
        edtType->setItemData(v, CarIconDescription(v), Qt::AccessibleTextRole);
    }
    edtType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    edtType->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    grid->setAlignment(edtType, Qt::AlignLeft);

    // The description spans two columns and, through row 3's stretch, takes the spare height.
    edtDescription = field(new QPlainTextEdit(page), "edtDescription", QStringLiteral("Description"), grid, 3, 0, 2);
    // Tab leaves the description instead of being typed into it.
    edtDescription->setTabChangesFocus(true);
    // The caption stays at the top left beside the multi-line field.
    grid->setAlignment(grid->itemAtPosition(3, 0)->widget(), Qt::AlignLeft | Qt::AlignTop);

    edtCarType = field(new QComboBox(page), "edtCarType", QStringLiteral("Type"), grid, 4);
    edtCarType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    edtCarType->setMinimumContentsLength(24);
    auto *typeButtons = new QHBoxLayout;
    btnAddType = button("btnAddType", QStringLiteral("Add type"), page);
    btnEditType = button("btnEditType", QStringLiteral("Edit type"), page);
    btnDeleteType = button("btnDeleteType", QStringLiteral("Delete type"), page);
    typeButtons->addWidget(btnAddType);
    typeButtons->addWidget(btnEditType);
    typeButtons->addWidget(btnDeleteType);
    typeButtons->addStretch();
    grid->addLayout(typeButtons, 5, 1, 1, 2);

    edtLink = field(new QLineEdit(page), "edtLink", QStringLiteral("Link"), grid, 6, 0, 2);
    edtLink->setMaxLength(1000);
    // FormKeyPress opens the link on Ctrl+Enter.
    edtLink->setToolTip(QStringLiteral("Ctrl+Enter for test link"));
    edtLink->setAccessibleDescription(edtLink->toolTip());
    // Link colour and underline make the field read as a link.
    QPalette linkPalette = edtLink->palette();
    linkPalette.setColor(QPalette::Text, linkPalette.color(QPalette::Link));
    edtLink->setPalette(linkPalette);
    QFont linkFont = edtLink->font();
    linkFont.setUnderline(true);
    edtLink->setFont(linkFont);

    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);

    connect(btnGroups, &QPushButton::clicked, this, &TfrmEditCar::btnGroupsClick);
    connect(btnAddType, &QPushButton::clicked, this, &TfrmEditCar::btnAddTypeClick);
    connect(btnEditType, &QPushButton::clicked, this, &TfrmEditCar::btnEditTypeClick);
    connect(btnDeleteType, &QPushButton::clicked, this, &TfrmEditCar::btnDeleteTypeClick);
    connect(edtColor, &QPushButton::clicked, this, &TfrmEditCar::edtColorClick);
    connect(edtGroup, &QComboBox::currentIndexChanged, this, &TfrmEditCar::edtGroupChange);
    connect(edtCarType, &QComboBox::currentIndexChanged, this, &TfrmEditCar::edtCarTypeChange);
    connect(edtType, &QComboBox::currentIndexChanged, this, &TfrmEditCar::edtTypeChange);
}

void TfrmEditCar::buildMobilePage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    int row = 0;
    edtDataPhone = field(new QLineEdit(page), "edtDataPhone", QStringLiteral("Data phone number (CSD)"), grid, row++);
    edtVoicePhone = field(new QLineEdit(page), "edtVoicePhone", QStringLiteral("Voice phone number"), grid, row++);
    edtIMEI = field(new QLineEdit(page), "edtIMEI", QStringLiteral("IMEI"), grid, row++);
    for (QLineEdit *e : {edtDataPhone, edtVoicePhone, edtIMEI})
        e->setMaxLength(64);
    edtButton = field(new QLineEdit(page), "edtButton", QStringLiteral("iButton key (HEX)"), grid, row++);
    edtButton->setMaxLength(16);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    edtButton->setFont(mono);
    edtCarSpend = field(new QDoubleSpinBox(page), "edtCarSpend", QStringLiteral("Litres/100 km"), grid, row++);
    // A stored value outside 1 to 10000 shows clamped; collectData then saves the shown value.
    edtCarSpend->setRange(1, 10000);
    edtCarSpend->setDecimals(2);
    edtMCC = field(new QSpinBox(page), "edtMCC", QStringLiteral("MCC"), grid, row++);
    edtMNC = field(new QSpinBox(page), "edtMNC", QStringLiteral("MNC"), grid, row++);
    for (QSpinBox *s : {edtMCC, edtMNC})
        s->setRange(0, 65535);
    cbDeviceVersion = field(new QComboBox(page), "cbDeviceVersion", QStringLiteral("Device version"), grid, row++);
    // The item data is the stored CarDeviceVersion; a stored value not listed leaves the combo
    // empty and m_deviceVersion as read.
    cbDeviceVersion->addItem(QStringLiteral("Tavrin"), 3);
    cbDeviceVersion->addItem(QStringLiteral("Marivel Mobile 2"), 4);
    edtPIN = field(new QLineEdit(page), "edtPIN", QStringLiteral("PIN code"), grid, row++);
    // showData widens this when a stored PIN is longer.
    edtPIN->setMaxLength(4);
    for (QWidget *w : std::initializer_list<QWidget *>{edtCarSpend, edtMCC, edtMNC, cbDeviceVersion, edtPIN}) {
        w->setMinimumWidth(140);
        grid->setAlignment(w, Qt::AlignLeft);
    }
    // An empty 6-pixel row separates the fields from the check boxes.
    grid->setRowMinimumHeight(row++, 6);
    cbPIN = checkBox("cbPIN", QStringLiteral("Use PIN code"), page);
    cbScheduled = checkBox("cbScheduled", QStringLiteral("Use in schedule mode"), page);
    cbAUX = checkBox("cbAUX", QStringLiteral("Send information to AUX AVL"), page);
    cbActive = checkBox("cbActive", QStringLiteral("Device active"), page);
    for (QCheckBox *cb : {cbPIN, cbScheduled, cbAUX, cbActive})
        grid->addWidget(cb, row++, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    connect(cbDeviceVersion, &QComboBox::currentIndexChanged, this, &TfrmEditCar::cbDeviceVersionChange);
    // textEdited fires only for user edits, so edtButtonEdited's own setText does not call it
    // again.
    connect(edtButton, &QLineEdit::textEdited, this, &TfrmEditCar::edtButtonEdited);
}

void TfrmEditCar::buildSensorsPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    lvSensors = named(new QTreeWidget(page), "lvSensors", QStringLiteral("Sensors"));
    // collectSensors reads the name, ID and place back from columns 0, 1 and 2.
    lvSensors->setColumnCount(3);
    lvSensors->setHeaderLabels({QStringLiteral("Sensor name"), QStringLiteral("Sensor ID"), QStringLiteral("Sensor place")});
    lvSensors->setRootIsDecorated(false);
    lvSensors->setUniformRowHeights(true);
    lvSensors->setSelectionMode(QAbstractItemView::SingleSelection);
    lvSensors->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvSensors->header()->setStretchLastSection(false);
    lvSensors->setColumnWidth(1, 90);
    lvSensors->setColumnWidth(2, 100);
    layout->addWidget(lvSensors, 1);

    auto *grid = new QGridLayout;
    cbSensorType = field(new QComboBox(page), "cbSensorType", QStringLiteral("Sensor type"), grid, 0);
    // The item data, "T" or "A", is stored as the sensor's Type.
    cbSensorType->addItem(SensorTypeIcon(QStringLiteral("T")), QStringLiteral("Temperature"), QStringLiteral("T"));
    cbSensorType->addItem(SensorTypeIcon(QStringLiteral("A")), QStringLiteral("Analog input"), QStringLiteral("A"));
    edtSensorName = field(new QLineEdit(page), "edtSensorName", QStringLiteral("Sensor name"), grid, 0, 2);
    edtSensorName->setMaxLength(255);
    edtSensorID = field(new QSpinBox(page), "edtSensorID", QStringLiteral("Sensor ID"), grid, 1);
    edtSensorID->setRange(0, 255);
    edtSensorPlace = field(new QSpinBox(page), "edtSensorPlace", QStringLiteral("Sensor place"), grid, 1, 2);
    edtSensorPlace->setRange(1, 15);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    layout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    btnAddSensor = button("btnAddSensor", QStringLiteral("Add"), page);
    btnDeleteSensor = button("btnDeleteSensor", QStringLiteral("Delete"), page);
    buttons->addStretch();
    buttons->addWidget(btnAddSensor);
    buttons->addWidget(btnDeleteSensor);
    layout->addLayout(buttons);

    connect(btnAddSensor, &QPushButton::clicked, this, &TfrmEditCar::btnAddSensorClick);
    connect(btnDeleteSensor, &QPushButton::clicked, this, &TfrmEditCar::btnDeleteSensorClick);
    // Selecting a sensor enables Delete.
    connect(lvSensors, &QTreeWidget::itemSelectionChanged, this, &TfrmEditCar::updateButtons);
}

void TfrmEditCar::buildAlarmsPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    const QStringList names = AlarmEventNames();
    // Group n (1 to 5) edits byte n-1 of CarAlarm; checkbox b is bit b of it.
    for (int n = 1; n <= 5; ++n) {
        const QString title = QString::fromLatin1(kAlarmGroupTitles[n - 1]);
        QGroupBox *gb = named(new QGroupBox(title, page), QStringLiteral("gbAlarm%1").arg(n), title);
        gbAlarm[n - 1] = gb;
        auto *column = new QVBoxLayout(gb);
        column->setSpacing(2);
        for (int b = 0; b < 8; ++b) {
            const QString caption = names.at(AlarmEventNumber(n, b));
            // Object names run from cbAlarm11 to cbAlarm58: group number, then bit plus one.
            QCheckBox *cb = named(new QCheckBox(caption, gb), QStringLiteral("cbAlarm%1%2").arg(n).arg(b + 1), caption);
            cbAlarm[n - 1][b] = cb;
            column->addWidget(cb);
            // Any toggle recomputes the whole byte of group n.
            connect(cb, &QCheckBox::toggled, this, [this, n] { cbAlarmClick(n); });
        }
        column->addStretch();
        // Three groups per row: groups 1 to 3 on row 0, group 4 at row 1 column 0, group 5 at row
        // 1 column 1.
        grid->addWidget(gb, (n - 1) / 3, (n - 1) % 3);
    }
    // Every column gets the widest group's width so the five boxes line up evenly.
    int widest = 0;
    for (QGroupBox *gb : gbAlarm)
        widest = qMax(widest, gb->sizeHint().width());
    for (int c = 0; c < 3; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, widest);
    }
    // The empty third row takes spare height, keeping the groups at the top.
    grid->setRowStretch(2, 1);
}

// ---------------------------------------------------------------- set-up

void TfrmEditCar::setContext(TConsoleContext &context)
{
    // Admin rights come from this user, so updateButtons runs again here.
    m_connection = context.connection();
    m_user = &context.user();
    // Passed to SaveCarRecord when OK is pressed.
    IDBase = context.idBase();
    updateButtons();
}

void TfrmEditCar::setNewVehicle()
{
    // The mode must be set before the first show, since FormShow reads it.
    IsNewVehicle = true;
    CarID = 0;
}

void TfrmEditCar::setEditVehicle(int carID)
{
    IsNewVehicle = false;
    CarID = carID;
}

// A handler returning true means something changed and the list is reloaded; without one the
// button stays disabled.
void TfrmEditCar::setEditGroupsHandler(std::function<bool(QWidget *)> handler)
{
    m_editGroups = std::move(handler);
    updateButtons();
}

void TfrmEditCar::setTypeEditorHandler(std::function<bool(QWidget *, int)> handler)
{
    m_typeEditor = std::move(handler);
    updateButtons();
}

void TfrmEditCar::setDeleteTypeHandler(std::function<bool(QWidget *, int, const QString &)> handler)
{
    m_deleteType = std::move(handler);
    updateButtons();
}

void TfrmEditCar::setLinkOpener(std::function<void(const QUrl &)> opener)
{
    m_openLink = std::move(opener);
}

void TfrmEditCar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show loads the data; showing the same dialog again keeps the edits.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfrmEditCar::FormShow()
{
    SensorsChanged = false;
    updateButtons();
    // The lists are filled before the row is read so showData's setComboValue can find the stored
    // IDs.
    acRefreshGroups->trigger();
    acRefreshTypes->trigger();
    // Icon 0 is chosen first; showData replaces it with the stored icon.
    setComboValue(edtType, 0);
    acRefreshData->trigger();
    // Sensors come after the row because refreshSensors reads them only when the row was loaded.
    refreshSensors();
    cbSensorType->setCurrentIndex(0);
    edtSensorName->clear();
    edtSensorID->setValue(0);
    edtSensorPlace->setValue(1);
    pcCar->setCurrentIndex(0);
    edtName->setFocus();
}

// ---------------------------------------------------------------- keys

bool TfrmEditCar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // The filter is installed on widgets only, so watched can be treated as one.
        if (FormKeyPress(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmEditCar::FormKeyPress(QWidget *control, QKeyEvent *key)
{
    if (!IsEnterKey(key->key()))
        return false;
    // Ctrl+Enter in the link field opens the link instead of moving on.
    if (control == edtLink && (key->modifiers() & Qt::ControlModifier)) {
        edtLinkOpen();
        return true;
    }
    // Buttons are pressed by Enter; the colour field is a field like the others.
    auto *pressed = qobject_cast<QPushButton *>(control);
    // Enter clicks an enabled button and is swallowed on a disabled one; the colour button is
    // skipped so Enter moves on from it.
    if (pressed && pressed != edtColor) {
        if (pressed->isEnabled())
            pressed->click();
        return true;
    }
    // Enter is always consumed, so it never closes the dialog.
    FocusNextPassingTabBars(this);
    return true;
}

void TfrmEditCar::edtLinkOpen()
{
    // Blank text does nothing; QUrl::fromUserInput adds a scheme to text such as a bare host name.
    const QString text = edtLink->text().trimmed();
    if (text.isEmpty() || !m_openLink)
        return;
    m_openLink(QUrl::fromUserInput(text));
}

// ---------------------------------------------------------------- lists and data

void TfrmEditCar::acRefreshGroupsExecute()
{
    // The chosen group is kept across the reload, even when it is not in the new list.
    const int remembered = m_groupValue;
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    {
        // Signals are blocked so clearing and refilling do not run edtGroupChange, which would set
        // m_groupValue to the placeholder's 0.
        const QSignalBlocker block(edtGroup);
        edtGroup->clear();
        edtGroup->addItem(icon, kNoGroup, 0);
        // Used when no user has been set.
        static const TOMXUser nobody;
        const TCarEditChoice groups = LoadCarGroupChoice(m_connection, m_user ? *m_user : nobody);
        // On failure the list keeps only "Negrupirano", and the error shows in lbStatus.
        m_groupsError = groups.Ok ? QString() : groups.ErrorText;
        for (const TCarEditChoice::Item &g : groups.Rows)
            edtGroup->addItem(icon, g.Name, g.Value);
    }
    m_groupValue = remembered;
    setComboValue(edtGroup, remembered);
    showStatus();
}

void TfrmEditCar::acRefreshTypesExecute()
{
    // Same reload pattern as for groups, keeping the chosen type.
    const int remembered = m_typeValue;
    {
        const QSignalBlocker block(edtCarType);
        edtCarType->clear();
        edtCarType->addItem(kNoType, 0);
        const TCarEditChoice types = LoadCarTypeChoice(m_connection);
        m_typesError = types.Ok ? QString() : types.ErrorText;
        for (const TCarEditChoice::Item &t : types.Rows)
            edtCarType->addItem(t.Name, t.Value);
    }
    m_typeValue = remembered;
    setComboValue(edtCarType, remembered);
    showStatus();
    updateButtons();
}

void TfrmEditCar::acRefreshDataExecute()
{
    m_dataError.clear();
    // A new vehicle counts as loaded and starts from a default record.
    m_loaded = true;
    TCarRecord r;
    if (!IsNewVehicle) {
        QString error;
        switch (ReadCarRecord(m_connection, CarID, r, &error)) {
        case TCarRead::Found:
            break;
        case TCarRead::Missing:
            m_loaded = false;
            m_dataError = QStringLiteral("Vozilo %1 ne postoji.").arg(CarID);
            break;
        case TCarRead::Failed:
            m_loaded = false;
            m_dataError = QStringLiteral("Vozilo nije učitano: ") + error;
            break;
        }
        // A row that could not be read shows empty fields, and OK stays disabled through m_loaded.
        if (!m_loaded)
            r = TCarRecord();
    }
    showData(r);
    showStatus();
    updateButtons();
}

void TfrmEditCar::showData(const TCarRecord &r)
{
    edtName->setText(r.CarName);
    // The member is set before the combo, so a group not in the list is still kept and saved.
    m_groupValue = r.CarGroupID;
    setComboValue(edtGroup, r.CarGroupID);
    m_color = r.CarColor;
    showColor();
    m_iconValue = r.CarIconID;
    setComboValue(edtType, r.CarIconID);
    m_typeValue = r.CarTypeID;
    setComboValue(edtCarType, r.CarTypeID);
    edtDescription->setPlainText(r.CarDescription);
    edtDataPhone->setText(r.CarDataPhone);
    edtVoicePhone->setText(r.CarVoicePhone);
    edtIMEI->setText(r.CarIMEI);
    cbScheduled->setChecked(r.CarScheduled);
    m_deviceVersion = r.CarDeviceVersion;
    setComboValue(cbDeviceVersion, r.CarDeviceVersion);
    // m_spendLoaded is the stored value, m_spendShown the spin box's value after clamping and
    // rounding; e.g. a stored 7.456 shows as 7.46 and, if left untouched, 7.456 is saved again.
    m_spendLoaded = r.CarSpend;
    edtCarSpend->setValue(r.CarSpend);
    m_spendShown = edtCarSpend->value();
    // A longer PIN another program stored is shown whole, not cut to four characters.
    edtPIN->setMaxLength(qMax(4, int(r.CarPIN.size())));
    edtPIN->setText(r.CarPIN);
    cbPIN->setChecked(r.CarUsePIN);
    cbActive->setChecked(r.CarActive);
    cbAUX->setChecked(r.CarAUX);
    edtLink->setText(r.CarLink);
    edtButton->setText(ButtonToHex(r.Button));
    edtMCC->setValue(r.MCC);
    edtMNC->setValue(r.MNC);
    // m_settingAlarms keeps cbAlarmClick from rewriting CarAlarm while the boxes are set from it.
    CarAlarm = r.CarAlarm;
    m_settingAlarms = true;
    for (int n = 1; n <= 5; ++n)
        for (int b = 0; b < 8; ++b)
            cbAlarm[n - 1][b]->setChecked(AlarmEventSet(CarAlarm, AlarmEventNumber(n, b)));
    m_settingAlarms = false;
}

void TfrmEditCar::refreshSensors()
{
    lvSensors->clear();
    m_sensorsError.clear();
    m_sensorsLoaded = true;
    // A new vehicle, or one whose row was not read, gets an empty list with no read.
    if (!IsNewVehicle && m_loaded) {
        QList<TCarSensor> sensors;
        QString error;
        m_sensorsLoaded = ReadCarSensors(m_connection, CarID, sensors, &error);
        if (!m_sensorsLoaded)
            m_sensorsError = QStringLiteral("Senzori nisu učitani: ") + error;
        for (const TCarSensor &s : sensors)
            addSensorItem(s);
    }
    showStatus();
    updateButtons();
}

void TfrmEditCar::addSensorItem(const TCarSensor &s)
{
    // The type is kept in the item's user data, where collectSensors reads it back.
    auto *item = new QTreeWidgetItem(lvSensors);
    item->setText(0, s.Name);
    item->setText(1, QString::number(s.SensorID));
    item->setText(2, QString::number(s.Place));
    item->setIcon(0, SensorTypeIcon(s.Type));
    item->setData(0, Qt::UserRole, s.Type);
    item->setToolTip(0, s.Type == QLatin1String("A") ? QStringLiteral("Analog input") : QStringLiteral("Temperature"));
}

QList<TCarSensor> TfrmEditCar::collectSensors() const
{
    QList<TCarSensor> sensors;
    for (int i = 0; i < lvSensors->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvSensors->topLevelItem(i);
        TCarSensor s;
        s.Name = item->text(0);
        // The numbers come back from the texts addSensorItem wrote.
        s.SensorID = item->text(1).toInt();
        s.Place = item->text(2).toInt();
        s.Type = item->data(0, Qt::UserRole).toString();
        sensors.append(s);
    }
    return sensors;
}

TCarRecord TfrmEditCar::collectData() const
{
    TCarRecord r;
    r.CarID = CarID;
    r.CarName = edtName->text();
    r.CarGroupID = m_groupValue;
    r.CarTypeID = m_typeValue;
    r.CarIconID = m_iconValue;
    r.CarColor = m_color;
    r.CarDescription = edtDescription->toPlainText();
    r.CarDataPhone = edtDataPhone->text();
    r.CarVoicePhone = edtVoicePhone->text();
    r.CarIMEI = edtIMEI->text();
    r.CarDeviceVersion = m_deviceVersion;
    const bool spendInRange = m_spendLoaded >= edtCarSpend->minimum() && m_spendLoaded <= edtCarSpend->maximum();
    // The stored value is kept only if it was in range and the field still shows what showData put
    // there; otherwise the field's value is saved.
    r.CarSpend = spendInRange && edtCarSpend->value() == m_spendShown ? m_spendLoaded : edtCarSpend->value();
    r.CarPIN = edtPIN->text();
    r.CarUsePIN = cbPIN->isChecked();
    r.CarAUX = cbAUX->isChecked();
    r.CarActive = cbActive->isChecked();
    r.CarScheduled = cbScheduled->isChecked();
    // The iButton key is written as hex in the field and converted back here.
    r.Button = ButtonFromHex(edtButton->text());
    r.CarLink = edtLink->text();
    r.CarAlarm = CarAlarm;
    r.MCC = edtMCC->value();
    r.MNC = edtMNC->value();
    return r;
}

// ---------------------------------------------------------------- handlers

void TfrmEditCar::edtGroupChange(int index)
{
    // Index -1, from a cleared list or a value not found, leaves the remembered group in place.
    if (index >= 0)
        m_groupValue = edtGroup->itemData(index).toInt();
}

void TfrmEditCar::edtCarTypeChange(int index)
{
    if (index >= 0)
        m_typeValue = edtCarType->itemData(index).toInt();
    updateButtons();
}

void TfrmEditCar::edtTypeChange(int index)
{
    if (index >= 0)
        m_iconValue = edtType->itemData(index).toInt();
}

void TfrmEditCar::cbDeviceVersionChange(int index)
{
    if (index >= 0)
        m_deviceVersion = cbDeviceVersion->itemData(index).toInt();
}

void TfrmEditCar::edtButtonEdited(const QString &text)
{
    // Typed hex is shown in upper case with the cursor kept, e.g. "0fa" becomes "0FA" with the
    // cursor still after the third character.
    const QString upper = text.toUpper();
    if (upper == text)
        return;
    const int cursor = edtButton->cursorPosition();
    edtButton->setText(upper);
    edtButton->setCursorPosition(cursor);
}

// A database error from a handler is shown and counts as false, so no list is reloaded.
bool TfrmEditCar::runHandler(const std::function<bool()> &handler)
{
    try {
        return handler();
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return false;
    }
}

void TfrmEditCar::btnGroupsClick()
{
    if (m_editGroups && runHandler([this] { return m_editGroups(this); }))
        acRefreshGroups->trigger();
}

void TfrmEditCar::btnAddTypeClick()
{
    if (m_typeEditor && runHandler([this] { return m_typeEditor(this, 0); }))
        acRefreshTypes->trigger();
}

void TfrmEditCar::btnEditTypeClick()
{
    const int typeID = edtCarType->currentData().toInt();
    // Type 0 is the "Nema tipa" placeholder, which cannot be edited.
    if (m_typeEditor && typeID != 0 && runHandler([this, typeID] { return m_typeEditor(this, typeID); }))
        acRefreshTypes->trigger();
}

void TfrmEditCar::btnDeleteTypeClick()
{
    const int typeID = edtCarType->currentData().toInt();
    const QString typeName = edtCarType->currentText();
    if (!m_deleteType || typeID == 0
        || !runHandler([this, typeID, typeName] { return m_deleteType(this, typeID, typeName); }))
        return;
    // The deleted type no longer exists, so the reload selects "Nema tipa".
    m_typeValue = 0;
    acRefreshTypes->trigger();
}

void TfrmEditCar::edtColorClick()
{
    // Opens at the current colour; cancelling leaves m_color as it was.
    QColorDialog dialog(GroupColorToQColor(m_color), this);
    dialog.setObjectName(QStringLiteral("dlgColor"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The picked colour is converted back to the stored group-colour form.
    m_color = QColorToGroupColor(dialog.selectedColor());
    showColor();
}

void TfrmEditCar::showColor()
{
    QPixmap swatch(edtColor->iconSize());
    swatch.fill(GroupColorToQColor(m_color));
    // A grey frame keeps light colours visible against the button.
    QPainter p(&swatch);
    p.setPen(QColor(90, 90, 90));
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    edtColor->setIcon(QIcon(swatch));
    // The tooltip and accessible description give the colour as upper-case hex.
    edtColor->setToolTip(GroupColorToQColor(m_color).name(QColor::HexRgb).toUpper());
    edtColor->setAccessibleDescription(edtColor->toolTip());
}

void TfrmEditCar::btnAddSensorClick()
{
    TCarSensor s;
    s.Type = cbSensorType->currentData().toString();
    s.Name = edtSensorName->text();
    s.SensorID = edtSensorID->value();
    s.Place = edtSensorPlace->value();
    // The sensor goes only to the list; SensorsChanged makes OK write the whole list.
    addSensorItem(s);
    SensorsChanged = true;
    updateButtons();
}

void TfrmEditCar::btnDeleteSensorClick()
{
    const QList<QTreeWidgetItem *> selected = lvSensors->selectedItems();
    if (selected.isEmpty())
        return;
    // The list allows a single selection, so the first item is the only one.
    delete selected.first();
    SensorsChanged = true;
    updateButtons();
}

void TfrmEditCar::cbAlarmClick(int byte)
{
    if (m_settingAlarms)
        return;
    quint8 value = 0;
    // Rebuilds the byte from its eight boxes, e.g. boxes 1 and 3 checked give bits 0 and 2, value
    // 5.
    for (int b = 0; b < 8; ++b)
        if (cbAlarm[byte - 1][b]->isChecked())
            value |= quint8(1u << b);
    CarAlarm[size_t(byte - 1)] = value;
}

void TfrmEditCar::btnOkClick()
{
    // A row that could not be read is never written back over.
    if (!m_loaded)
        return;
    // Field values and the sensor list are gathered before the save.
    TCarRecord r = collectData();
    const QList<TCarSensor> sensors = collectSensors();
    TCarSave saved = TCarSave::Saved;
    try {
        // The sensor list is passed only when it changed; otherwise nullptr is passed.
        saved = SaveCarRecord(m_connection, r, IsNewVehicle, SensorsChanged ? &sensors : nullptr, IDBase);
    } catch (const EDatabaseError &e) {
        // The PIN field shows r.CarPIN as it stands after the save attempt, on failure too.
        edtPIN->setText(r.CarPIN);
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    if (saved == TCarSave::IMEITaken) {
        // The dialog stays open so the IMEI can be changed.
        Prompt().message(this, kIMEITaken, IPrompt::Error);
        return;
    }
    edtPIN->setText(r.CarPIN);
    // Callers read CarID after accept to learn which vehicle was saved.
    CarID = r.CarID;
    accept();
}

void TfrmEditCar::btnCancelClick()
{
    reject();
}

void TfrmEditCar::showStatus()
{
    QStringList lines;
    // Lines appear in a fixed order: row, sensors, groups, then types.
    for (const QString &line : {m_dataError, m_sensorsError})
        if (!line.isEmpty())
            lines << line;
    if (!m_groupsError.isEmpty())
        lines << QStringLiteral("Grupe vozila nisu učitane: ") + m_groupsError;
    if (!m_typesError.isEmpty())
        lines << QStringLiteral("Tipovi vozila nisu učitani: ") + m_typesError;
    lbStatus->setText(lines.join(QLatin1Char('\n')));
    // The label is hidden when there is nothing to report.
    lbStatus->setVisible(!lines.isEmpty());
}

void TfrmEditCar::updateButtons()
{
    // Without a user nobody is admin, which disables the mobile and sensor pages and type editing.
    const bool admin = m_user && m_user->IsAdmin;
    // The "Nema tipa" placeholder, ID 0, does not count as a chosen type.
    const bool typeChosen = edtCarType->currentIndex() >= 0 && edtCarType->currentData().toInt() != 0;
    btnGroups->setEnabled(bool(m_editGroups));
    edtCarType->setEnabled(admin);
    btnAddType->setEnabled(admin && bool(m_typeEditor));
    btnEditType->setEnabled(admin && bool(m_typeEditor) && typeChosen);
    btnDeleteType->setEnabled(admin && bool(m_deleteType) && typeChosen);
    tsMobile->setEnabled(admin);
    tsSensors->setEnabled(admin);
    btnAddSensor->setEnabled(m_sensorsLoaded);
    btnDeleteSensor->setEnabled(m_sensorsLoaded && !lvSensors->selectedItems().isEmpty());
    // OK works only after the row was read or for a new vehicle.
    btnOk->setEnabled(m_loaded);
}
