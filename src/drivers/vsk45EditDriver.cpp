/*
 * Edits one driver record in a dialog with three tabs: properties, security, and work place.
 * setContext and setNewMode or setEditMode must be called before the dialog is shown. On its first
 * show, FormShow loads the groups, the work places and then the record through actions, and each
 * load leaves its error for showStatus, which lists all of them above the buttons. Ok builds a
 * TDriverRecord from the controls and the photo bytes kept in m_photo, saves it with
 * SaveDriverRecord, and closes only when the save succeeds. Enter moves the focus along a fixed
 * chain of controls instead of closing the dialog.
 */
#include "drivers/vsk45EditDriver.h"
#include "platform/entermoves.h"
#include "console/omxcConsoleContext.h"
#include "db/omxcDirQuery.h"
#include "drivers/omxcDriverList.h"
#include "platform/imagecombo.h"
#include "platform/prompt.h"
#include "users/omxcDBGroups.h"
#include "users/vsk45GroupEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// Sets the object name and accessible name together and returns the control, so creation, naming
// and assignment fit in one expression.
template <class T>
T *named(T *control, const char *name, const QString &accessibleName)
{
    control->setObjectName(QLatin1String(name));
    control->setAccessibleName(accessibleName);
    return control;
}

QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = named(new QPushButton(caption, parent), name, caption);
    // autoDefault is switched off so that a focused push button never becomes the dialog's
    // default, and Enter is left to the event filter.
    b->setAutoDefault(false);
    return b;
}

// A label for a control, as its buddy.
QLabel *caption(const QString &text, QWidget *control, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(control);
    // The control also takes the caption text as its accessible name, replacing the empty one
    // given by named.
    control->setAccessibleName(text);
    return label;
}

// The key field takes what is typed in upper case.
class TUpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Only turns the text to upper case and always accepts. Whether it is valid hex is settled by
    // ParseDriverKey when the record is saved.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

const QString kNoGroup = QStringLiteral("Negrupirano");
const QString kEmptyKey = QStringLiteral("iButton ključ ne smije biti prazan");
const QString kDuplicateKey = QStringLiteral("U sustavu već postoji uneseni iButton ključ");

} // namespace

TfrmEditDriver::TfrmEditDriver(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditDriver"));
    setWindowTitle(QStringLiteral("Edit driver"));

    lbHeading = named(new QLabel(QStringLiteral("Driver properties"), this), "lbHeading",
                      QStringLiteral("Driver properties"));
    QFont headingFont = lbHeading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.25);
    lbHeading->setFont(headingFont);

    edtName = named(new QLineEdit(this), "edtName", QString());
    auto *lbName = caption(QStringLiteral("Driver name"), edtName, this);
    QFont bold = edtName->font();
    bold.setBold(true);
    edtName->setFont(bold);
    edtName->setMaxLength(255);

    pcDriver = named(new QTabWidget(this), "pcDriver", QStringLiteral("Driver"));

    // Driver properties.
    tsProperties = new QWidget(pcDriver);
    tsProperties->setObjectName(QStringLiteral("tsProperties"));
    pcDriver->addTab(tsProperties, QStringLiteral("Driver properties"));
    edtButton = named(new QLineEdit(tsProperties), "edtButton", QString());
    auto *lbButton = caption(QStringLiteral("iButton key (HEX)"), edtButton, tsProperties);
    // Up to 16 characters of hex key.
    edtButton->setMaxLength(16);
    edtButton->setValidator(new TUpperCaseValidator(edtButton));
    QFont mono = edtButton->font();
    mono.setFamily(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    edtButton->setFont(mono);
    edtAUXCode = named(new QLineEdit(tsProperties), "edtAUXCode", QString());
    auto *lbAUXCode = caption(QStringLiteral("AUX identification"), edtAUXCode, tsProperties);
    edtAUXCode->setMaxLength(64);
    edtGroup = named(new TImageComboBox(tsProperties), "edtGroup", QString());
    auto *lbGroup = caption(QStringLiteral("Group"), edtGroup, tsProperties);
    cxButton2 = button("cxButton2", QStringLiteral("Groups..."), tsProperties);
    edtDesc = named(new QPlainTextEdit(tsProperties), "edtDesc", QString());
    auto *lbDesc = caption(QStringLiteral("Driver description"), edtDesc, tsProperties);
    edtDesc->setTabChangesFocus(true);
    edtImage = named(new QLabel(tsProperties), "edtImage", QStringLiteral("Photo"));
    // Two pixels larger than the photo on each axis, leaving room for the box frame.
    edtImage->setFixedSize(DriverPhotoWidth + 2, DriverPhotoHeight + 2);
    edtImage->setFrameShape(QFrame::Box);
    edtImage->setAlignment(Qt::AlignCenter);
    edtImage->setAutoFillBackground(true);
    QPalette photoPalette = edtImage->palette();
    photoPalette.setColor(QPalette::Window, Qt::white);
    edtImage->setPalette(photoPalette);
    cxButton1 = button("cxButton1", QStringLiteral("Load photo..."), tsProperties);
    btnClearPhoto = button("btnClearPhoto", QStringLiteral("Clear photo"), tsProperties);

    auto *photoColumn = new QVBoxLayout;
    photoColumn->addWidget(edtImage, 0, Qt::AlignHCenter);
    photoColumn->addWidget(cxButton1);
    photoColumn->addWidget(btnClearPhoto);
    photoColumn->addStretch(1);
    auto *properties = new QGridLayout(tsProperties);
    properties->addWidget(lbButton, 0, 0);
    properties->addWidget(edtButton, 0, 1, 1, 2);
    properties->addWidget(lbAUXCode, 1, 0);
    properties->addWidget(edtAUXCode, 1, 1, 1, 2);
    properties->addWidget(lbGroup, 2, 0);
    properties->addWidget(edtGroup, 2, 1);
    properties->addWidget(cxButton2, 2, 2);
    properties->addWidget(lbDesc, 3, 0, Qt::AlignTop);
    properties->addWidget(edtDesc, 3, 1, 1, 2);
    properties->addLayout(photoColumn, 0, 3, 4, 1);
    properties->setColumnStretch(1, 1);
    properties->setRowStretch(3, 1);
    // The photo column keeps at least the photo width plus a margin, so the picture is never
    // squeezed by the stretching edit column.
    properties->setColumnMinimumWidth(3, DriverPhotoWidth + 30);

    // Driver security.
    tsSecurity = new QWidget(pcDriver);
    tsSecurity->setObjectName(QStringLiteral("tsSecurity"));
    pcDriver->addTab(tsSecurity, QStringLiteral("Driver security"));
    edtDriverPIN = named(new QLineEdit(tsSecurity), "edtDriverPIN", QString());
    auto *lbDriverPIN = caption(QStringLiteral("Driver PIN"), edtDriverPIN, tsSecurity);
    edtDriverPIN->setMaxLength(25);
    cbDriverActive = named(new QCheckBox(QStringLiteral("Active driver"), tsSecurity), "cbDriverActive",
                           QStringLiteral("Active driver"));
    auto *security = new QGridLayout(tsSecurity);
    security->addWidget(lbDriverPIN, 0, 0);
    security->addWidget(edtDriverPIN, 0, 1);
    security->addWidget(cbDriverActive, 1, 1);
    security->setColumnStretch(1, 1);
    security->setRowStretch(2, 1);

    // Work place.
    tsWorkPlace = new QWidget(pcDriver);
    tsWorkPlace->setObjectName(QStringLiteral("tsWorkPlace"));
    pcDriver->addTab(tsWorkPlace, QStringLiteral("Work place"));
    edtWorkPlace = named(new TImageComboBox(tsWorkPlace), "edtWorkPlace", QString());
    auto *lbWorkPlace = caption(QStringLiteral("Work place"), edtWorkPlace, tsWorkPlace);
    auto *workPlace = new QGridLayout(tsWorkPlace);
    workPlace->addWidget(lbWorkPlace, 0, 0);
    workPlace->addWidget(edtWorkPlace, 0, 1);
    workPlace->setColumnStretch(1, 1);
    workPlace->setRowStretch(1, 1);

    lbStatus = named(new QLabel(this), "lbStatus", QStringLiteral("Status"));
    lbStatus->setWordWrap(true);
    QPalette pal = lbStatus->palette();
    pal.setColor(QPalette::WindowText, Qt::darkRed);
    lbStatus->setPalette(pal);
    lbStatus->hide();

    btnOk = button("btnOk", QStringLiteral("Ok"), this);
    btnCancel = button("btnCancel", QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(lbName);
    nameRow->addWidget(edtName, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbHeading);
    layout->addLayout(nameRow);
    layout->addSpacing(4);
    layout->addWidget(pcDriver, 1);
    layout->addWidget(lbStatus);
    layout->addLayout(buttons);
    resize(560, 380);

    // Each action is added to the dialog and connected to its handler. FormShow and the group
    // buttons trigger them, so the loading always goes through the same slots.
    auto action = [this](const char *name, const QString &text, void (TfrmEditDriver::*handler)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        addAction(a);
        return a;
    };
    acRefreshGroups =
        action("acRefreshGroups", QStringLiteral("Refresh groups"), &TfrmEditDriver::acRefreshGroupsExecute);
    acRefreshWorkPlaces = action("acRefreshWorkPlaces", QStringLiteral("Refresh work places"),
                                 &TfrmEditDriver::acRefreshWorkPlacesExecute);
    acRefreshData = action("acRefreshData", QStringLiteral("Refresh data"), &TfrmEditDriver::acRefreshDataExecute);
    acEditGroups = action("acEditGroups", QStringLiteral("Groups..."), &TfrmEditDriver::acEditGroupsExecute);

    connect(cxButton1, &QPushButton::clicked, this, &TfrmEditDriver::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TfrmEditDriver::cxButton2Click);
    connect(btnClearPhoto, &QPushButton::clicked, this, &TfrmEditDriver::btnClearPhotoClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmEditDriver::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditDriver::btnCancelClick);

    // Key preview: Enter moves on instead of closing the dialog; the memo keeps it.
    const QList<QWidget *> chain = enterChain();
    for (QWidget *w : chain)
        if (w != edtDesc)
            w->installEventFilter(this);
    // The tab order follows the same chain, so Tab and Enter move the focus through the controls
    // in one order.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    // Sets the first tab and a "00" key before any record is loaded; acRefreshDataExecute later
    // overwrites the key.
    FormCreate();
    // Ok starts disabled, because m_loaded is still false until acRefreshDataExecute runs.
    updateButtons();
}

QList<QWidget *> TfrmEditDriver::enterChain() const
{
    // The order in which Enter moves the focus, also used for the tab order. edtDesc is listed,
    // but it gets no event filter, so Enter there still starts a new line.
    return {edtName,   edtButton,     edtAUXCode, edtGroup,     cxButton2,      edtDesc, cxButton1,
            btnClearPhoto, edtDriverPIN, cbDriverActive, edtWorkPlace, btnOk, btnCancel};
}

void TfrmEditDriver::FormCreate()
{
    pcDriver->setCurrentIndex(0);
    // The key field starts at "00", not empty.
    edtButton->setText(QStringLiteral("00"));
}

void TfrmEditDriver::setContext(TConsoleContext &context)
{
    m_context = &context;
}

void TfrmEditDriver::setNewMode()
{
    m_newMode = true;
    m_driverID = 0;
}

void TfrmEditDriver::setEditMode(int driverID)
{
    m_newMode = false;
    m_driverID = driverID;
}

void TfrmEditDriver::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loading runs on the first show only, so hiding and showing the dialog again keeps what the
    // user typed.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfrmEditDriver::FormShow()
{
    // The security tab (PIN and active flag) can be used only when a context is set and its user
    // is an admin.
    const bool admin = m_context && m_context->user().IsAdmin;
    pcDriver->setTabEnabled(pcDriver->indexOf(tsSecurity), admin);
    // Groups and work places are filled before the record, so the record's group and work-place
    // IDs are set on combos that already hold their items.
    acRefreshGroups->trigger();
    acRefreshWorkPlaces->trigger();
    acRefreshData->trigger();
    edtName->setFocus();
}

bool TfrmEditDriver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // An Enter press on a filtered control is consumed here, and every other key goes on to
        // the dialog.
        if (FormKeyPress(static_cast<QWidget *>(watched), key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmEditDriver::FormKeyPress(QWidget *control, int key)
{
    // Only Enter keys are handled; any other key returns false and is processed as usual.
    if (!IsEnterKey(key))
        return false;
    const QList<QWidget *> chain = enterChain();
    // The focus goes to the control after this one in the chain.
    FocusNextInChain(chain, control, this);
    return true;
}

void TfrmEditDriver::acRefreshGroupsExecute()
{
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    // Nothing chosen yet: no group.
    if (!edtGroup->value().isValid())
        edtGroup->setValue(0);
    edtGroup->clearItems();
    // The "no group" item with ID 0 is always first, even without a context or when the load
    // fails, so a group ID of 0 always has an item.
    edtGroup->addValue(0, kNoGroup, icon);
    m_groupsError.clear();
    if (m_context) {
        // The same kind, 33, is used by acEditGroupsExecute, so groups edited there are the ones
        // reloaded here. Rows that did load are still added when Ok is false.
        const TDBGroupRows groups = LoadDBGroups(m_context->connection(), 33, m_context->user());
        if (!groups.Ok)
            m_groupsError = groups.ErrorText;
        for (const TDBGroupRow &g : groups.Rows)
            edtGroup->addValue(g.ID, g.Name, icon);
    }
    showStatus();
}

void TfrmEditDriver::acRefreshWorkPlacesExecute()
{
    const QIcon icon = style()->standardIcon(QStyle::SP_DirHomeIcon);
    // As with groups, a combo with nothing chosen gets 0 before its items are replaced. There is
    // no "none" item for work places.
    if (!edtWorkPlace->value().isValid())
        edtWorkPlace->setValue(0);
    edtWorkPlace->clearItems();
    m_workPlacesError.clear();
    if (m_context) {
        const TWorkPlaceChoice places = LoadWorkPlaces(m_context->connection());
        if (!places.Ok)
            m_workPlacesError = places.ErrorText;
        for (const TWorkPlaceItem &p : places.Rows)
            edtWorkPlace->addValue(p.WorkPlaceID, p.WorkPlaceName, icon);
    }
    showStatus();
}

void TfrmEditDriver::acRefreshDataExecute()
{
    m_driverError.clear();
    // A new driver counts as loaded. In edit mode, a missing or unreadable row clears m_loaded,
    // which disables Ok and makes btnOkClick return without saving.
    m_loaded = true;
    TDriverRecord r;
    if (!m_newMode) {
        QString error;
        // Without a context no connection is passed, and ReadDriverRecord's result decides what
        // happens.
        switch (ReadDriverRecord(m_context ? m_context->connection() : nullptr, m_driverID, r, &error)) {
        case TDriverRead::Found:
            break;
        case TDriverRead::Missing:
            m_loaded = false;
            m_driverError = QStringLiteral("Vozač %1 ne postoji.").arg(m_driverID);
            break;
        case TDriverRead::Failed:
            m_loaded = false;
            m_driverError = QStringLiteral("Vozač nije učitan: ") + error;
            break;
        }
    }
    // The controls are filled from r even when the read failed, so a failed or new record shows
    // the default TDriverRecord values instead of leftovers.
    edtName->setText(r.DriverName);
    edtDesc->setPlainText(r.DriverDesc);
    edtAUXCode->setText(r.AUXCode);
    edtDriverPIN->setText(r.DriverPIN);
    cbDriverActive->setChecked(r.DriverActive);
    edtGroup->setValue(r.DriverGroupID);
    edtWorkPlace->setValue(r.WorkPlaceID);
    edtButton->setText(DriverKeyHex(r.Button));
    // The photo bytes are kept as read, and showPhoto only displays them.
    m_photo = r.DriverImage;
    showPhoto();
    showStatus();
    updateButtons();
}

void TfrmEditDriver::showPhoto()
{
    // Bytes that are no picture show nothing and stay as they are.
    const QImage image = DriverPhotoImage(m_photo);
    // A null image clears the label. The bytes stay in m_photo and are saved back unchanged.
    if (image.isNull())
        edtImage->clear();
    else
        edtImage->setPixmap(QPixmap::fromImage(image.scaled(DriverPhotoWidth, DriverPhotoHeight,
                                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    // Clear is enabled whenever bytes are held, even bytes that produced no image.
    btnClearPhoto->setEnabled(!m_photo.isEmpty());
}

void TfrmEditDriver::cxButton2Click()
{
    acEditGroups->trigger();
}

void TfrmEditDriver::acEditGroupsExecute()
{
    // Group editing needs the context; updateButtons also disables the button and the action
    // without one.
    if (!m_context)
        return;
    TfrmGroupEdit frm(this);
    frm.setContext(*m_context);
    frm.setKind(33);
    // The groups are reloaded only when the group editor was accepted.
    if (frm.exec() == QDialog::Accepted)
        acRefreshGroups->trigger();
}

void TfrmEditDriver::cxButton1Click()
{
    // Only .bmp files are offered. Cancelling the file dialog returns an empty path, which leaves
    // the photo as it is.
    const QString path = Prompt().openFileName(this, QStringLiteral("Load photo"), QString(),
                                               QStringLiteral("Bitmap image (*.bmp)"));
    if (path.isEmpty())
        return;
    // A file that is no picture changes nothing.
    const QByteArray photo = DriverPhotoFromFile(path);
    if (photo.isEmpty())
        return;
    m_photo = photo;
    showPhoto();
}

void TfrmEditDriver::btnClearPhotoClick()
{
    // Clearing only empties m_photo. The database changes when Ok saves the empty bytes.
    m_photo.clear();
    showPhoto();
}

void TfrmEditDriver::btnOkClick()
{
    // A row that could not be read is never written back over.
    if (!m_loaded || !m_context)
        return;
    // Every field is taken from the controls. Group and work place are read as integers from the
    // combos' values, and the key is parsed from the hex text.
    TDriverRecord r;
    r.DriverID = m_driverID;
    r.DriverName = edtName->text();
    r.DriverDesc = edtDesc->toPlainText();
    r.DriverGroupID = edtGroup->value().toInt();
    r.Button = ParseDriverKey(edtButton->text());
    r.AUXCode = edtAUXCode->text();
    r.DriverPIN = edtDriverPIN->text();
    r.DriverActive = cbDriverActive->isChecked();
    r.WorkPlaceID = edtWorkPlace->value().toInt();
    r.DriverImage = m_photo;
    try {
        // The save is told whether this is a new driver and is given the context's ID base.
        switch (SaveDriverRecord(m_context->connection(), r, m_newMode, m_context->idBase())) {
        // An empty key or a key already in use keeps the dialog open with a message, so the user
        // can correct it.
        case TDriverSave::EmptyKey:
            Prompt().message(this, kEmptyKey, IPrompt::Error);
            return;
        case TDriverSave::DuplicateKey:
            Prompt().message(this, kDuplicateKey, IPrompt::Error);
            return;
        case TDriverSave::Saved:
            break;
        }
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    // m_driverID is taken from r after the save, and the dialog then closes as accepted.
    m_driverID = r.DriverID;
    accept();
}

void TfrmEditDriver::btnCancelClick()
{
    reject();
}

void TfrmEditDriver::showStatus()
{
    // Each failed load adds its own line, for example a driver error followed by a groups error.
    // With no lines the label is hidden.
    QStringList lines;
    if (!m_driverError.isEmpty())
        lines << m_driverError;
    if (!m_groupsError.isEmpty())
        lines << QStringLiteral("Grupe vozača nisu učitane: ") + m_groupsError;
    if (!m_workPlacesError.isEmpty())
        lines << QStringLiteral("Radna mjesta nisu učitana: ") + m_workPlacesError;
    lbStatus->setText(lines.join(QLatin1Char('\n')));
    lbStatus->setVisible(!lines.isEmpty());
}

void TfrmEditDriver::updateButtons()
{
    // Ok follows m_loaded, so a driver that could not be read cannot be saved over.
    btnOk->setEnabled(m_loaded);
    cxButton2->setEnabled(m_context != nullptr);
    acEditGroups->setEnabled(m_context != nullptr);
}
