/*
 * A dialog, TfrmCarConfig, that edits a device's configuration record (Config, a CarConfigRecord)
 * on nine tab pages. The constructor builds the pages, registers spin boxes in m_values and flag
 * boxes in m_flags, and connects every control to a handler that writes into Config and lights the
 * change indicator. On first show FormShow reads the record from the database, or uses the file or
 * bytes given for viewing. fillPages then pushes Config into the controls while m_filling makes
 * the handlers skip their writes, and ApplyDeviceType enables, hides and colours controls for the
 * device type. Ok stores and queues the record only when it came from the database; Load and Save
 * config move it to and from a .cfg file.
 */
#include "vehicles/vsk45CarConfig.h"
#include "base/omxcDatabaseError.h"
#include "console/omxcConsoleContext.h"
#include "login/omxcUser.h"
#include "platform/ledindicator.h"
#include "platform/prompt.h"
#include "queues/omxcCarFileQueue.h"
#include "vehicles/omxcCarList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

using R = CarConfigRecord;

namespace {

// Gives the control its object and accessible names and returns it with its own type, so creation
// and naming fit in one expression.
template <class T>
T *named(T *control, const QString &name, const QString &accessibleName)
{
    control->setObjectName(name);
    control->setAccessibleName(accessibleName);
    return control;
}

// Windows colour value (0x00BBGGRR).
QColor windowsColor(quint32 c)
{
    // Red is in the low byte, then green, then blue: 0x00112233 gives red 0x33, green 0x22, blue
    // 0x11.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void paintBox(QWidget *w, const QColor &color)
{
    // Both Button and Base are set so combo boxes and edit fields take the colour either way; text
    // is forced black to stay readable on it.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Button, color);
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Text, Qt::black);
    w->setPalette(pal);
}

QComboBox *combo(const QString &name, const QString &caption, const QList<std::pair<QString, int>> &items,
                 QWidget *parent)
{
    auto *c = named(new QComboBox(parent), name, caption);
    // Each item's data holds the record value, and the text is only its caption; lookups go by
    // data, never by index.
    for (const auto &[text, value] : items)
        c->addItem(text, value);
    return c;
}

int comboValue(const QComboBox *c)
{
    // With no current item the data is invalid and this gives 0.
    return c->currentData().toInt();
}

// Shows the item of the value; a value without an item shows nothing.
void showComboValue(QComboBox *c, int value)
{
    const QSignalBlocker block(c);
    // findData gives -1 for an unknown value, which clears the selection. Signals are blocked so
    // that filling never runs the change handlers.
    c->setCurrentIndex(c->findData(value));
}

void showChecked(QCheckBox *b, bool on)
{
    const QSignalBlocker block(b);
    b->setChecked(on);
}

void showText(QLineEdit *e, const QString &text)
{
    const QSignalBlocker block(e);
    e->setText(text);
}

QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // The buddy lets the caption move focus to its edit.
    l->setBuddy(buddy);
    return l;
}

// An edit with its caption before and its unit after.
QWidget *unitRow(QWidget *edit, const QString &unit, QWidget *parent)
{
    // Wraps the edit and an optional unit label in one widget for a form row; the caption's buddy
    // is still the edit itself.
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(edit);
    if (!unit.isEmpty())
        h->addWidget(new QLabel(unit, w));
    h->addStretch();
    return w;
}

const QString kLiteOnlyText = QStringLiteral("Marivel Mobile Lite: port 1 is the only port, always an input.");
const QString kOkQuestion = QStringLiteral("Napravljene su promjene na postavkama vozila.\n"
                                           "Promijene će biti prenešene tijekom slijedećeg prijenosa podataka. Nastaviti?");
const QString kLoadQuestion = QStringLiteral("Loading new configuration will erase all previous changes. Continue?");
const QString kFileFilter = QStringLiteral("Config file (*.cfg);;All files (*)");

// Which alarm and warning events each device type offers.
const QSet<QString> kAlarmsEveryType = {"Main power out range", "Power switched ON", "Motor switched ON",
                                        "Motor switched OFF", "Memory 90% full", "Memory 100% full"};
// A name in an EveryType set is offered on every device type, a name in a Mobile set on all but
// Travel, and any other name only on Mobile 2.
const QSet<QString> kAlarmsMobile = {"IO port 01", "CPU temperature high", "Zone in", "Zone out", "Over speed"};
const QSet<QString> kWarningsEveryType = {"Main power out range", "Motor switched ON", "Motor switched OFF", "Zone in",
                                          "Zone out"};
const QSet<QString> kWarningsMobile = {"IO port 01", "CPU temperature high", "Power switched ON", "Memory 90% full",
                                       "Memory 100% full", "Over speed"};

bool eventOffered(bool warning, const QString &name, int type)
{
    // "Zone in" as a warning is in kWarningsEveryType and is always offered; as an alarm it is
    // only in kAlarmsMobile and is disabled on Travel.
    if ((warning ? kWarningsEveryType : kAlarmsEveryType).contains(name))
        return true;
    if ((warning ? kWarningsMobile : kAlarmsMobile).contains(name))
        return type != R::MarivelMobileTravel;
    return type == R::MarivelMobile2;
}

// Group n (1..5) holds event indexes 8(n-1) to 8n-1 and is stored as one byte per event set.
const char *const kEventGroupCaptions[5] = {"IO ports 9 - 16", "IO ports 1 - 8", "Power and analog",
                                            "Motor, memory and zones", "Driving"};

} // namespace

TfrmCarConfig::TfrmCarConfig(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCarConfig"));
    setWindowTitle(QStringLiteral("Vehicle config"));

    pcConfig = named(new QTabWidget(this), QStringLiteral("pcConfig"), QStringLiteral("Vehicle config"));
    // Each page widget is stored in its member and added as a tab in build order. ApplyDeviceType
    // finds the Travel tab by its widget, not by index.
    auto page = [this](QWidget *&member, const QString &name, const QString &text) {
        member = new QWidget(pcConfig);
        member->setObjectName(name);
        pcConfig->addTab(member, text);
    };
    page(tsMain, QStringLiteral("tsMain"), QStringLiteral("Main"));
    page(tsIO, QStringLiteral("tsIO"), QStringLiteral("IO ports"));
    page(tsAnalog, QStringLiteral("tsAnalog"), QStringLiteral("Analog"));
    page(tsAlarm, QStringLiteral("tsAlarm"), QStringLiteral("Alarm"));
    page(tsWarning, QStringLiteral("tsWarning"), QStringLiteral("Warning"));
    page(tsSecurity, QStringLiteral("tsSecurity"), QStringLiteral("Security"));
    page(tsTravel, QStringLiteral("tsTravel"), QStringLiteral("Travel"));
    page(tsOther, QStringLiteral("tsOther"), QStringLiteral("Other"));
    page(tsTavrin, QStringLiteral("tsTavrin"), QStringLiteral("Tavrin"));
    buildMainPage(tsMain);
    buildPortsPage(tsIO);
    buildAnalogPage(tsAnalog);
    buildEventsPage(tsAlarm, false);
    buildEventsPage(tsWarning, true);
    buildSecurityPage(tsSecurity);
    buildTravelPage(tsTravel);
    buildOtherPage(tsOther);
    buildTavrinPage(tsTavrin);

    // The indicator only shows whether Config differs from what was read; setChanged lights it and
    // FormShow puts it out.
    ledChanges = named(new TLedIndicator(this), QStringLiteral("ledChanges"), QStringLiteral("Changed"));
    ledChanges->setClickable(false);
    ledChanges->setColor(QColor(255, 40, 40));
    auto *lbChanges = caption(QStringLiteral("Changed"), ledChanges, this);
    auto button = [this](const QString &name, const QString &text) {
        auto *b = named(new QPushButton(text, this), name, text);
        // No button becomes the dialog's default on focus, so Enter in an edit does not press Ok
        // by surprise.
        b->setAutoDefault(false);
        return b;
    };
    btnOk = button(QStringLiteral("btnOk"), QStringLiteral("Ok"));
    btnCancel = button(QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    btnLoadConfig = button(QStringLiteral("btnLoadConfig"), QStringLiteral("Load config"));
    btnSaveConfig = button(QStringLiteral("btnSaveConfig"), QStringLiteral("Save config"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ledChanges);
    buttons->addWidget(lbChanges);
    buttons->addStretch();
    buttons->addWidget(btnLoadConfig);
    buttons->addWidget(btnSaveConfig);
    buttons->addSpacing(16);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcConfig, 1);
    layout->addLayout(buttons);

    // Cancel rejects at once: edits in Config are dropped and nothing is written.
    connect(btnOk, &QPushButton::clicked, this, &TfrmCarConfig::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnLoadConfig, &QPushButton::clicked, this, &TfrmCarConfig::btnLoadConfigClick);
    connect(btnSaveConfig, &QPushButton::clicked, this, &TfrmCarConfig::btnSaveConfigClick);

    // Until a record is read: the zero record, device type 0.
    fillPages();
    // The dialog starts as unchanged.
    Changed = false;
}

TfrmCarConfig::~TfrmCarConfig() = default;

void TfrmCarConfig::setContext(TConsoleContext &context)
{
    // Only a pointer to the context's user is kept, so the context must outlive the dialog;
    // m_connection is used by the database read and by Ok.
    m_connection = context.connection();
    m_user = &context.user();
}

void TfrmCarConfig::setViewFile(const QString &fileName)
{
    // Selects view mode: the file is loaded in FormShow, not here. CarID 0 marks no vehicle, and
    // in this mode Ok stays disabled.
    ViewFromFile = true;
    ViewFileName = fileName;
    m_viewBytesGiven = false;
    CarID = 0;
}

void TfrmCarConfig::setViewBytes(const QByteArray &bytes)
{
    // The bytes are decoded at once; m_viewBytesGiven stops FormShow from replacing this record
    // with a file.
    ViewFromFile = true;
    ViewFileName.clear();
    m_viewBytesGiven = true;
    CarID = 0;
    Config = R::fromBytes(bytes);
}

// ---------------------------------------------------------------- building

QSpinBox *TfrmCarConfig::intEdit(const QString &name, const QString &caption, int max, R::Value field)
{
    // Keyboard tracking is off, so valueChanged fires when an entry is committed (Enter, leaving
    // the box, arrows), not on each keystroke.
    auto *e = named(new QSpinBox(this), name, caption);
    e->setRange(0, max);
    e->setAlignment(Qt::AlignRight);
    e->setKeyboardTracking(false);
    e->setMinimumWidth(90);
    const TValueEdit v{field, e};
    // Registering the edit lets fillPages show its field and commitPendingEdits flush its typed
    // text; the lambda captures the pair by value.
    m_values << v;
    connect(e, &QSpinBox::valueChanged, this, [this, v] { valueChange(v); });
    return e;
}

QDoubleSpinBox *TfrmCarConfig::realEdit(const QString &name, const QString &caption, double min, double max,
                                        int decimals, R::Value field)
{
    // Same as intEdit, for fields with a fractional part; decimals are set before the range, which
    // fixes the range's precision.
    auto *e = named(new QDoubleSpinBox(this), name, caption);
    e->setDecimals(decimals);
    e->setRange(min, max);
    e->setAlignment(Qt::AlignRight);
    e->setKeyboardTracking(false);
    e->setMinimumWidth(90);
    const TValueEdit v{field, e};
    m_values << v;
    connect(e, &QDoubleSpinBox::valueChanged, this, [this, v] { valueChange(v); });
    return e;
}

QCheckBox *TfrmCarConfig::flagBox(const QString &name, const QString &text, R::Flag flag)
{
    auto *b = named(new QCheckBox(text, this), name, text);
    // The pair lets fillPages show the record's flag in the box without running flagChange.
    m_flags << std::pair{flag, b};
    connect(b, &QCheckBox::toggled, this, [this, flag](bool on) { flagChange(flag, on); });
    return b;
}

void TfrmCarConfig::buildMainPage(QWidget *page)
{
    edtQuality = combo(QStringLiteral("edtQuality"), QStringLiteral("Quality"),
                       {{QStringLiteral("Saves position every 60 seconds"), 0}, {QStringLiteral("Economic"), 1},
                        {QStringLiteral("Normal"), 2}, {QStringLiteral("Fine"), 3}, {QStringLiteral("Extra fine"), 4},
                        {QStringLiteral("Save position every second"), 5}},
                       page);
    // The combo's data (0-5) goes straight into the Quality field, and the indicator lights only
    // when setValue returns true.
    connect(edtQuality, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        if (Config.setValue(R::Quality, comboValue(edtQuality)))
            setChanged();
    });
    edtQualityMotor = combo(QStringLiteral("edtQualityMotor"), QStringLiteral("Motor"),
                            {{QStringLiteral("Positions are stored even if motor is off"), 0},
                             {QStringLiteral("Positions are not stored when motor is off"), 1}},
                            page);
    // Item value 1 sets the MotorOff flag and 0 clears it; flagChange skips its own write while
    // filling.
    connect(edtQualityMotor, &QComboBox::currentIndexChanged, this,
            [this] { flagChange(R::MotorOff, comboValue(edtQualityMotor) == 1); });
    cbExtraInformation = flagBox(QStringLiteral("cbExtraInformation"), QStringLiteral("Extra information"),
                                 R::ExtraInformation);
    cbReboot = flagBox(QStringLiteral("cbReboot"), QStringLiteral("Reboot device after upload of config"),
                       R::RebootAfterUpload);
    cbReset = flagBox(QStringLiteral("cbReset"), QStringLiteral("Reset ALL buffer after upload of config"),
                      R::ResetBufferAfterUpload);
    edtRoamMult = intEdit(QStringLiteral("edtRoamMult"), QStringLiteral("Roaming x"), 20, R::RoamMult);
    edtRoamMult->setMinimumWidth(60);

    auto *quality = new QFormLayout;
    quality->addRow(caption(QStringLiteral("Quality"), edtQuality, page), edtQuality);
    quality->addRow(caption(QStringLiteral("Motor"), edtQualityMotor, page), edtQualityMotor);
    auto *roam = new QHBoxLayout;
    roam->addWidget(caption(QStringLiteral("Roaming x"), edtRoamMult, page));
    roam->addWidget(edtRoamMult);
    roam->addWidget(new QLabel(QStringLiteral("less positions"), page));
    roam->addStretch();

    auto *gbType = new QGroupBox(QStringLiteral(" Type "), page);
    gbType->setObjectName(QStringLiteral("gbType"));
    edtType = combo(QStringLiteral("edtType"), QStringLiteral("Type"),
                    {{QStringLiteral("Marivel Mobile 2"), R::MarivelMobile2},
                     {QStringLiteral("Marivel Mobile Lite"), R::MarivelMobileLite},
                     {QStringLiteral("Marivel Mobile Travel"), R::MarivelMobileTravel}},
                    gbType);
    // The background must fill itself for ApplyDeviceType's type colour to show.
    edtType->setAutoFillBackground(true);
    (new QVBoxLayout(gbType))->addWidget(edtType);
    connect(edtType, &QComboBox::currentIndexChanged, this, &TfrmCarConfig::edtTypeChange);

    auto *left = new QVBoxLayout;
    left->addLayout(quality);
    left->addWidget(cbExtraInformation);
    left->addWidget(cbReboot);
    left->addWidget(cbReset);
    left->addLayout(roam);
    left->addWidget(gbType);
    left->addStretch();

    auto *gbGPRS = new QGroupBox(QStringLiteral(" GPRS "), page);
    gbGPRS->setObjectName(QStringLiteral("gbGPRS"));
    edtAPN = named(new QLineEdit(gbGPRS), QStringLiteral("edtAPN"), QStringLiteral("APN"));
    // The length caps on APN, login, password and address limit what reaches the record through
    // setText.
    edtAPN->setMaxLength(19);
    auto *ip = new QWidget(gbGPRS);
    auto *ipRow = new QHBoxLayout(ip);
    ipRow->setContentsMargins(0, 0, 0, 0);
    ipRow->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        // Relies on APNIP1..APNIP4 being consecutive in R::Value; each octet is limited to 0-255.
        edtAPNIP[size_t(i)] = intEdit(QStringLiteral("edtAPNIP%1").arg(i + 1), QStringLiteral("IP %1").arg(i + 1), 255,
                                      R::Value(R::APNIP1 + i));
        edtAPNIP[size_t(i)]->setMinimumWidth(58);
        ipRow->addWidget(edtAPNIP[size_t(i)]);
        if (i < 3)
            ipRow->addWidget(new QLabel(QStringLiteral("."), ip));
    }
    ipRow->addStretch();
    edtAPNLogin = named(new QLineEdit(gbGPRS), QStringLiteral("edtAPNLogin"), QStringLiteral("APN login"));
    edtAPNLogin->setMaxLength(7);
    edtAPNPassword = named(new QLineEdit(gbGPRS), QStringLiteral("edtAPNPassword"), QStringLiteral("APN password"));
    edtAPNPassword->setMaxLength(7);
    edtAddress = named(new QLineEdit(gbGPRS), QStringLiteral("edtAddress"), QStringLiteral("Address"));
    edtAddress->setMaxLength(21);
    edtPort = intEdit(QStringLiteral("edtPort"), QStringLiteral("Port"), 65535, R::Port);
    cbGPRSEnable = flagBox(QStringLiteral("cbGPRSEnable"), QStringLiteral("Allow to send buffer through GPRS"),
                           R::GPRSEnable);
    cbGPRSForeignEnable = flagBox(QStringLiteral("cbGPRSForeignEnable"),
                                  QStringLiteral("Allow to send buffer through GPRS in foreign network"),
                                  R::GPRSForeignEnable);
    // Whole steps of 512 bytes, by the spin buttons only.
    edtMSL = intEdit(QStringLiteral("edtMSL"), QStringLiteral("Min. buffer content to send"), 65535 * 512, R::MSL);
    // Each click adds 512, so 3 clicks from 0 give 1536; the max of 65535 × 512 keeps the count of
    // 512-byte steps within 16 bits.
    edtMSL->setSingleStep(512);
    edtMSL->setMinimumWidth(110);
    // The text part is read-only, so the value moves only by the spin controls and stays a whole
    // step.
    if (auto *text = edtMSL->findChild<QLineEdit *>())
        text->setReadOnly(true);
    edtGPRSRetry = intEdit(QStringLiteral("edtGPRSRetry"), QStringLiteral("Retry"), 65535, R::GPRSRetry);
    edtGPRSRoamRetry = intEdit(QStringLiteral("edtGPRSRoamRetry"), QStringLiteral("Roaming retry"), 65535,
                               R::GPRSRoamRetry);
    Label58 = caption(QStringLiteral("Roaming retry"), edtGPRSRoamRetry, gbGPRS);
    Label58->setObjectName(QStringLiteral("Label58"));
    // Sized for the longer "Connect every" caption that Travel uses, so switching type does not
    // reflow the form.
    Label58->setMinimumWidth(Label58->fontMetrics().horizontalAdvance(QStringLiteral("Connect every")) + 4);

    auto *g = new QFormLayout(gbGPRS);
    g->addRow(caption(QStringLiteral("APN"), edtAPN, gbGPRS), edtAPN);
    g->addRow(caption(QStringLiteral("IP"), edtAPNIP[0], gbGPRS), ip);
    g->addRow(caption(QStringLiteral("APN login"), edtAPNLogin, gbGPRS), edtAPNLogin);
    g->addRow(caption(QStringLiteral("APN password"), edtAPNPassword, gbGPRS), edtAPNPassword);
    g->addRow(caption(QStringLiteral("Address"), edtAddress, gbGPRS), edtAddress);
    g->addRow(caption(QStringLiteral("Port"), edtPort, gbGPRS), unitRow(edtPort, QString(), gbGPRS));
    g->addRow(cbGPRSEnable);
    g->addRow(cbGPRSForeignEnable);
    g->addRow(caption(QStringLiteral("Min. buffer content to send"), edtMSL, gbGPRS),
              unitRow(edtMSL, QStringLiteral("bytes"), gbGPRS));
    g->addRow(caption(QStringLiteral("Retry"), edtGPRSRetry, gbGPRS),
              unitRow(edtGPRSRetry, QStringLiteral("sec."), gbGPRS));
    g->addRow(Label58, unitRow(edtGPRSRoamRetry, QStringLiteral("min."), gbGPRS));

    auto *h = new QHBoxLayout(page);
    h->addLayout(left, 1);
    h->addWidget(gbGPRS, 1);
    // Text fields write on every keystroke; textChange skips these writes while filling.
    connect(edtAPN, &QLineEdit::textChanged, this, [this] { textChange(R::APN, edtAPN); });
    connect(edtAPNLogin, &QLineEdit::textChanged, this, [this] { textChange(R::APNLogin, edtAPNLogin); });
    connect(edtAPNPassword, &QLineEdit::textChanged, this, [this] { textChange(R::APNPassword, edtAPNPassword); });
    connect(edtAddress, &QLineEdit::textChanged, this, [this] { textChange(R::Address, edtAddress); });
}

void TfrmCarConfig::buildPortsPage(QWidget *page)
{
    gbIOPorts = new QGroupBox(QStringLiteral("IO ports"), page);
    gbIOPorts->setObjectName(QStringLiteral("gbIOPorts"));
    auto *grid = new QGridLayout(gbIOPorts);
    grid->setVerticalSpacing(2);
    // Ports count from 1 in captions, names and handlers, and arrays use port - 1; each handler
    // gets its port captured by value.
    for (int i = 0; i < PortCount; ++i) {
        const int port = i + 1;
        const QString n = QString::number(port);
        const QString name = QStringLiteral("Port %1").arg(port);
        const size_t k = size_t(i);
        cbIO[k] = combo(QStringLiteral("cbIO") + n, name + QStringLiteral(" direction"),
                        {{QStringLiteral("Input"), 0}, {QStringLiteral("Output"), 1}}, gbIOPorts);
        // The stacked widget holds the input panel (ON/OFF detection and mask) and the output
        // panel (Off/On); showPort picks the one that matches the direction.
        pnPort[k] = new QStackedWidget(gbIOPorts);
        pnInput[k] = new QWidget(pnPort[k]);
        pnInput[k]->setObjectName(QStringLiteral("pnInput") + n);
        pnOutput[k] = new QWidget(pnPort[k]);
        pnOutput[k]->setObjectName(QStringLiteral("pnOutput") + n);
        cbInputON[k] = combo(QStringLiteral("cbInputON") + n, name + QStringLiteral(" ON detection"),
                             {{QStringLiteral("ON - short to ground"), R::ShortToGround},
                              {QStringLiteral("ON - open load"), R::OpenLoad},
                              {QStringLiteral("ON - normal"), R::Normal}},
                             pnInput[k]);
        cbInputOFF[k] = combo(QStringLiteral("cbInputOFF") + n, name + QStringLiteral(" OFF detection"),
                              {{QStringLiteral("OFF - short to ground"), R::ShortToGround},
                               {QStringLiteral("OFF - open load"), R::OpenLoad},
                               {QStringLiteral("OFF - normal"), R::Normal}},
                              pnInput[k]);
        cbMask[k] = named(new QCheckBox(QStringLiteral("Mask"), pnInput[k]), QStringLiteral("cbMask") + n,
                          name + QStringLiteral(" mask"));
        auto *in = new QHBoxLayout(pnInput[k]);
        in->setContentsMargins(0, 0, 0, 0);
        in->addWidget(cbInputON[k]);
        in->addWidget(cbInputOFF[k]);
        in->addWidget(cbMask[k]);
        in->addStretch();
        cbOutput[k] = combo(QStringLiteral("cbOutput") + n, name + QStringLiteral(" output"),
                            {{QStringLiteral("Off"), 0}, {QStringLiteral("On"), 1}}, pnOutput[k]);
        // The background must fill itself for colourOutput's On/Off colour to show.
        cbOutput[k]->setAutoFillBackground(true);
        cbOutput[k]->setMinimumWidth(80);
        auto *out = new QHBoxLayout(pnOutput[k]);
        out->setContentsMargins(0, 0, 0, 0);
        out->addWidget(cbOutput[k]);
        out->addStretch();
        pnPort[k]->addWidget(pnInput[k]);
        pnPort[k]->addWidget(pnOutput[k]);

        grid->addWidget(caption(name, cbIO[k], gbIOPorts), i, 0);
        grid->addWidget(cbIO[k], i, 1);
        grid->addWidget(pnPort[k], i, 2);
        // cbIOChange writes the direction even while filling; that is how the Lite rule in
        // ApplyDeviceType turns every port into an input.
        connect(cbIO[k], &QComboBox::currentIndexChanged, this, [this, port] { cbIOChange(port); });
        connect(cbInputON[k], &QComboBox::currentIndexChanged, this, [this, port] { cbInputONChange(port); });
        connect(cbInputOFF[k], &QComboBox::currentIndexChanged, this, [this, port] { cbInputOFFChange(port); });
        connect(cbOutput[k], &QComboBox::currentIndexChanged, this, [this, port] { cbOutputChange(port); });
        connect(cbMask[k], &QCheckBox::toggled, this, [this, port] { cbMaskClick(port); });
    }
    // The direction column keeps its width while the boxes of ports 2-16 are hidden.
    grid->setColumnMinimumWidth(1, cbIO[0]->sizeHint().width());
    // The panel column takes the spare width.
    grid->setColumnStretch(2, 1);
    btnCheckAll = named(new QPushButton(QStringLiteral("Check all"), gbIOPorts), QStringLiteral("btnCheckAll"),
                        QStringLiteral("Check all"));
    btnCheckAll->setAutoDefault(false);
    // Check all sits below the last port, right-aligned in the panel column.
    grid->addWidget(btnCheckAll, PortCount, 2, Qt::AlignRight);
    connect(btnCheckAll, &QPushButton::clicked, this, &TfrmCarConfig::btnCheckAllClick);

    // The Lite notice and the Travel label above the grid are shown or hidden only by
    // ApplyDeviceType.
    pnIOLite = named(new QLabel(kLiteOnlyText, page), QStringLiteral("pnIOLite"), kLiteOnlyText);
    pnIOLite->setWordWrap(true);
    QFont bold = pnIOLite->font();
    bold.setBold(true);
    pnIOLite->setFont(bold);

    lbIOTravel = new QLabel(QStringLiteral("Marivel Mobile Travel has no IO ports."), page);
    lbIOTravel->setObjectName(QStringLiteral("lbIOTravel"));
    lbIOTravel->setFont(bold);

    auto *v = new QVBoxLayout(page);
    v->addWidget(pnIOLite);
    v->addWidget(lbIOTravel);
    v->addWidget(gbIOPorts);
    v->addStretch();
}

void TfrmCarConfig::buildAnalogPage(QWidget *page)
{
    const QStringList captions = {QStringLiteral("Measure main power"), QStringLiteral("Measure auxiliary power"),
                                  QStringLiteral("Measure analog line #2"), QStringLiteral("Measure analog line #3"),
                                  QStringLiteral("Measure analog line #4"), QStringLiteral("Measure analog line #5"),
                                  QStringLiteral("Measure temperature of CPU")};
    auto *gbMeasure = new QGroupBox(QStringLiteral("Measure"), page);
    auto *measure = new QVBoxLayout(gbMeasure);
    for (int i = 0; i < 7; ++i) {
        // Relies on the seven measure flags being consecutive from AnalogMainPower; cbAnalog[6] is
        // the CPU temperature box that ApplyDeviceType disables on Travel.
        cbAnalog[size_t(i)] = flagBox(QStringLiteral("cbAnalog%1").arg(i), captions[i], R::Flag(R::AnalogMainPower + i));
        measure->addWidget(cbAnalog[size_t(i)]);
    }
    measure->addStretch();

    auto volts = [this](const QString &name, const QString &text, R::Value field) {
        // Voltage fields take 0 to 999.99 with two decimals.
        return realEdit(name, text, 0, 999.99, 2, field);
    };
    edtMPMin = volts(QStringLiteral("edtMPMin"), QStringLiteral("Main power minimum"), R::MPMin);
    edtMPMax = volts(QStringLiteral("edtMPMax"), QStringLiteral("Main power maximum"), R::MPMax);
    edtAPMin = volts(QStringLiteral("edtAPMin"), QStringLiteral("Auxiliary power minimum"), R::APMin);
    edtAPMax = volts(QStringLiteral("edtAPMax"), QStringLiteral("Auxiliary power maximum"), R::APMax);
    edtAD5Min = volts(QStringLiteral("edtAD5Min"), QStringLiteral("Analog line #5 minimum"), R::AD5Min);
    edtAD5Max = volts(QStringLiteral("edtAD5Max"), QStringLiteral("Analog line #5 maximum"), R::AD5Max);
    // The CPU temperature limit alone may be negative.
    edtTempMax = realEdit(QStringLiteral("edtTempMax"), QStringLiteral("CPU temperature maximum"), -999.99, 999.99, 2,
                          R::TempMax);
    auto *gbRanges = new QGroupBox(QStringLiteral("Ranges"), page);
    auto *ranges = new QGridLayout(gbRanges);
    ranges->addWidget(new QLabel(QStringLiteral("Minimum"), gbRanges), 0, 1);
    ranges->addWidget(new QLabel(QStringLiteral("Maximum"), gbRanges), 0, 2);
    // The temperature row has no minimum box, so its caption's buddy is the maximum box.
    const QList<std::tuple<QString, QWidget *, QWidget *>> rows = {
        {QStringLiteral("Main power (V)"), edtMPMin, edtMPMax},
        {QStringLiteral("Auxiliary power (V)"), edtAPMin, edtAPMax},
        {QStringLiteral("Analog line #5 (V)"), edtAD5Min, edtAD5Max},
        {QStringLiteral("CPU temperature (°C)"), nullptr, edtTempMax}};
    int row = 1;
    for (const auto &[text, min, max] : rows) {
        ranges->addWidget(caption(text, min ? min : max, gbRanges), row, 0);
        if (min)
            ranges->addWidget(min, row, 1);
        ranges->addWidget(max, row, 2);
        ++row;
    }
    ranges->setRowStretch(row, 1);

    // Steps of 0.15 V, by the spin buttons only.
    edtADConf = realEdit(QStringLiteral("edtADConf"), QStringLiteral("Save value if it was changed for more then"), 0,
                         38.25, 2, R::ADConf);
    // 38.25 is 255 steps of 0.15, so the field holds a step count of 0-255.
    edtADConf->setSingleStep(0.15);
    // The text part is read-only, so only the spin controls change the value, in whole steps.
    if (auto *text = edtADConf->findChild<QLineEdit *>())
        text->setReadOnly(true);
    edtFCFIIR = realEdit(QStringLiteral("edtFCFIIR"), QStringLiteral("Filter IIR Fc"), 0, 10000, 4, R::FCFIIR);
    edtQFIIR = realEdit(QStringLiteral("edtQFIIR"), QStringLiteral("Filter IIR Q"), 0, 10000, 4, R::QFIIR);
    auto *gbSave = new QGroupBox(QStringLiteral("Saving and filter"), page);
    auto *save = new QGridLayout(gbSave);
    save->addWidget(caption(QStringLiteral("Save value if it was changed for more then"), edtADConf, gbSave), 0, 0);
    save->addWidget(edtADConf, 0, 1);
    save->addWidget(new QLabel(QStringLiteral("V"), gbSave), 0, 2);
    save->addWidget(caption(QStringLiteral("Filter IIR Fc"), edtFCFIIR, gbSave), 1, 0);
    save->addWidget(edtFCFIIR, 1, 1);
    save->addWidget(caption(QStringLiteral("Filter IIR Q"), edtQFIIR, gbSave), 2, 0);
    save->addWidget(edtQFIIR, 2, 1);
    save->setColumnStretch(3, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(gbRanges);
    right->addWidget(gbSave);
    right->addStretch();
    auto *h = new QHBoxLayout(page);
    h->addWidget(gbMeasure);
    h->addLayout(right, 1);
}

void TfrmCarConfig::buildEventsPage(QWidget *page, bool warnings)
{
    // Events are indexed 0 up to 39 here, so the name list must hold at least 40 names in the
    // record's order.
    const QStringList names = CarAlarmEventNames();
    const R::EventSet set = warnings ? R::Warnings : R::Alarms;
    const QString prefix = warnings ? QStringLiteral("cbWarn") : QStringLiteral("cbAlarm");
    auto *grid = new QGridLayout(page);
    // Five groups of eight boxes. Group n, box m has index 8(n-1)+m-1, so n=2, m=3 gives index 10
    // and the name cbAlarm23 (or cbWarn23).
    for (int n = 1; n <= 5; ++n) {
        auto *gb = new QGroupBox(QString::fromLatin1(kEventGroupCaptions[n - 1]), page);
        gb->setObjectName((warnings ? QStringLiteral("gbWarn") : QStringLiteral("gbAlarm")) + QString::number(n));
        (warnings ? gbWarn : gbAlarm)[size_t(n - 1)] = gb;
        auto *v = new QVBoxLayout(gb);
        v->setSpacing(2);
        for (int m = 1; m <= 8; ++m) {
            const int index = 8 * (n - 1) + m - 1;
            auto *b = named(new QCheckBox(names[index], gb), prefix + QString::number(n) + QString::number(m),
                            names[index]);
            (warnings ? cbWarn : cbAlarm)[size_t(index)] = b;
            v->addWidget(b);
            // Any box toggled rebuilds the whole byte of its group from all eight boxes, in
            // cbEventClick.
            connect(b, &QCheckBox::toggled, this, [this, set, n] { cbEventClick(set, n); });
        }
        v->addStretch();
        // Three groups per row: groups 1-3 on row 0, groups 4-5 on row 1.
        grid->addWidget(gb, (n - 1) / 3, (n - 1) % 3);
    }
    grid->setRowStretch(2, 1);
}

void TfrmCarConfig::buildSecurityPage(QWidget *page)
{
    auto *gbNumbers = new QGroupBox(QStringLiteral("Pre-defined numbers"), page);
    // ";" ends a stored number.
    static const QRegularExpression numberChars(QStringLiteral("[^;]*"));
    // Each number holds at most 13 characters, and the validator refuses ';'; setNumber may still
    // refuse what remains, which edtNumberChange undoes.
    auto number = [&](const QString &name, const QString &text) {
        auto *e = named(new QLineEdit(gbNumbers), name, text);
        e->setMaxLength(13);
        e->setValidator(new QRegularExpressionValidator(numberChars, e));
        return e;
    };
    edtNumber1 = number(QStringLiteral("edtNumber1"), QStringLiteral("Number 1"));
    edtNumber2 = number(QStringLiteral("edtNumber2"), QStringLiteral("Number 2"));
    auto *numbers = new QFormLayout(gbNumbers);
    numbers->addRow(caption(QStringLiteral("Number 1"), edtNumber1, gbNumbers), edtNumber1);
    numbers->addRow(caption(QStringLiteral("Number 2"), edtNumber2, gbNumbers), edtNumber2);
    connect(edtNumber1, &QLineEdit::textChanged, this, [this] { edtNumberChange(1); });
    connect(edtNumber2, &QLineEdit::textChanged, this, [this] { edtNumberChange(2); });

    auto *gbVoice = new QGroupBox(QStringLiteral("Voice"), page);
    auto *voice = new QVBoxLayout(gbVoice);
    const QStringList captions = {
        QStringLiteral("Home network allowed out calls"), QStringLiteral("Home network allowed in calls"),
        QStringLiteral("Foreign network allowed out calls"), QStringLiteral("Foreign network allowed in calls"),
        QStringLiteral("Allow to dial any number (by control panel - Pocket PC), elsewhere dial only pre-defined")};
    for (int i = 0; i < 5; ++i) {
        // Relies on Voice1..Voice5 being consecutive flags; cbVoice[0..4] are all Mobile 2 only.
        cbVoice[size_t(i)] = flagBox(QStringLiteral("cbVoice%1").arg(i + 1), captions[i], R::Flag(R::Voice1 + i));
        voice->addWidget(cbVoice[size_t(i)]);
    }

    auto *gbPIN = new QGroupBox(QStringLiteral("PIN"), page);
    cbPIN = flagBox(QStringLiteral("cbPIN"), QStringLiteral("PIN control security"), R::PINControl);
    edtPIN = named(new QLineEdit(gbPIN), QStringLiteral("edtPIN"), QStringLiteral("PIN"));
    edtPIN->setMaxLength(4);
    // The width fits about six wide characters, room for the four-character PIN.
    edtPIN->setFixedWidth(edtPIN->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMM")) + 12);
    // setPin has no refusal path, so any text up to four characters is taken.
    connect(edtPIN, &QLineEdit::textChanged, this, &TfrmCarConfig::edtPINChange);
    auto *pin = new QHBoxLayout(gbPIN);
    pin->addWidget(cbPIN);
    pin->addSpacing(16);
    pin->addWidget(caption(QStringLiteral("PIN"), edtPIN, gbPIN));
    pin->addWidget(edtPIN);
    pin->addStretch();

    auto *v = new QVBoxLayout(page);
    v->addWidget(gbNumbers);
    v->addWidget(gbVoice);
    v->addWidget(gbPIN);
    v->addStretch();
}

void TfrmCarConfig::buildTravelPage(QWidget *page)
{
    edtCntSleep = intEdit(QStringLiteral("edtCntSleep"), QStringLiteral("Full power mode"), 255, R::CntSleep);
    edtVibOn = intEdit(QStringLiteral("edtVibOn"), QStringLiteral("Amount of changes to indicate the vibration"), 255,
                       R::VibOn);
    edtVibOff = intEdit(QStringLiteral("edtVibOff"), QStringLiteral("Amount of changes to indicate the idling"), 255,
                        R::VibOff);
    edtPFcnt = intEdit(QStringLiteral("edtPFcnt"), QStringLiteral("Position fixes before saving after wake up"), 255,
                       R::PFcnt);
    edtSavePosEvery = intEdit(QStringLiteral("edtSavePosEvery"),
                              QStringLiteral("Low power quality mode save position every"), 65535, R::SavePosEvery);
    edtMPShutdown = realEdit(QStringLiteral("edtMPShutdown"), QStringLiteral("Main power level to shutdown"), 0, 999.99,
                             2, R::MPShutdown);
    cbTravelSaveMode = combo(QStringLiteral("cbTravelSaveMode"), QStringLiteral("Position mode"),
                             {{QStringLiteral("Save GPS positions only"), 0},
                              {QStringLiteral("Save BTS positions only"), 1},
                              {QStringLiteral("Save GPS and BTS positions"), 2},
                              {QStringLiteral("Save GPS if available, otherwise BTS (smart mode)"), 3}},
                             page);
    // The save mode (0-3) goes into the TravelSaveMode field, and the indicator lights only when
    // setValue returns true.
    connect(cbTravelSaveMode, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        if (Config.setValue(R::TravelSaveMode, comboValue(cbTravelSaveMode)))
            setChanged();
    });
    auto *f = new QFormLayout(page);
    // Fields keep their natural width instead of stretching across the page.
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    f->addRow(caption(QStringLiteral("Position mode"), cbTravelSaveMode, page), cbTravelSaveMode);
    f->addRow(caption(QStringLiteral("Full power mode"), edtCntSleep, page),
              unitRow(edtCntSleep, QStringLiteral("sec"), page));
    f->addRow(caption(QStringLiteral("Amount of changes to indicate the vibration"), edtVibOn, page),
              unitRow(edtVibOn, QString(), page));
    f->addRow(caption(QStringLiteral("Amount of changes to indicate the idling"), edtVibOff, page),
              unitRow(edtVibOff, QString(), page));
    f->addRow(caption(QStringLiteral("Position fixes before saving after wake up"), edtPFcnt, page),
              unitRow(edtPFcnt, QString(), page));
    f->addRow(caption(QStringLiteral("Low power quality mode save position every"), edtSavePosEvery, page),
              unitRow(edtSavePosEvery, QStringLiteral("sec"), page));
    f->addRow(caption(QStringLiteral("Main power level to shutdown"), edtMPShutdown, page),
              unitRow(edtMPShutdown, QStringLiteral("V"), page));
}

void TfrmCarConfig::buildOtherPage(QWidget *page)
{
    auto *gbOneWire = new QGroupBox(QStringLiteral("One wire"), page);
    cbUseOneWire = flagBox(QStringLiteral("cbUseOneWire"), QStringLiteral("Use one wire"), R::UseOneWire);
    cbOWButton = flagBox(QStringLiteral("cbOWButton"), QStringLiteral("Search for iButton"), R::OWButton);
    cbOWTemperature = flagBox(QStringLiteral("cbOWTemperature"), QStringLiteral("Search for one wire temperature sensors"),
                              R::OWTemperature);
    auto *oneWire = new QVBoxLayout(gbOneWire);
    oneWire->addWidget(cbUseOneWire);
    oneWire->addWidget(cbOWButton);
    oneWire->addWidget(cbOWTemperature);
    oneWire->addStretch();

    auto *gbAdditional = new QGroupBox(QStringLiteral("Additional"), page);
    cbHART = flagBox(QStringLiteral("cbHART"), QStringLiteral("Use HART procedures"), R::HART);
    cbSerial = flagBox(QStringLiteral("cbSerial"), QStringLiteral("Serial crosslink mode"), R::SerialMode);
    cbFuelCheck = flagBox(QStringLiteral("cbFuelCheck"), QStringLiteral("Fuel-check"), R::FuelCheck);
    edtComp0 = intEdit(QStringLiteral("edtComp0"), QStringLiteral("Comparator 0 multiplier (0 - OFF)"), 255, R::Comp0);
    edtComp1 = intEdit(QStringLiteral("edtComp1"), QStringLiteral("Comparator 1 multiplier (0 - OFF)"), 255, R::Comp1);
    auto *additional = new QGridLayout(gbAdditional);
    additional->addWidget(cbHART, 0, 0, 1, 2);
    additional->addWidget(cbSerial, 1, 0, 1, 2);
    additional->addWidget(cbFuelCheck, 2, 0, 1, 2);
    additional->addWidget(caption(QStringLiteral("Comparator 0 multiplier (0 - OFF)"), edtComp0, gbAdditional), 3, 0);
    additional->addWidget(edtComp0, 3, 1);
    additional->addWidget(caption(QStringLiteral("Comparator 1 multiplier (0 - OFF)"), edtComp1, gbAdditional), 4, 0);
    additional->addWidget(edtComp1, 4, 1);
    additional->setColumnStretch(2, 1);

    auto *gbLimits = new QGroupBox(QStringLiteral("Limits"), page);
    edtSpeedLimit = realEdit(QStringLiteral("edtSpeedLimit"), QStringLiteral("Speed limit"), 0, 6500, 1, R::SpeedLimit);
    edtSpeedTime = intEdit(QStringLiteral("edtSpeedTime"), QStringLiteral("Speed limit time"), 255, R::SpeedTime);
    edtRPMLimit = realEdit(QStringLiteral("edtRPMLimit"), QStringLiteral("RPM limit"), 0, 65535, 1, R::RPMLimit);
    edtRPMTime = intEdit(QStringLiteral("edtRPMTime"), QStringLiteral("RPM limit time"), 255, R::RPMTime);
    auto *limits = new QGridLayout(gbLimits);
    limits->addWidget(caption(QStringLiteral("Speed limit"), edtSpeedLimit, gbLimits), 0, 0);
    limits->addWidget(edtSpeedLimit, 0, 1);
    limits->addWidget(new QLabel(QStringLiteral("km/h"), gbLimits), 0, 2);
    limits->addWidget(caption(QStringLiteral("Time"), edtSpeedTime, gbLimits), 0, 3);
    limits->addWidget(edtSpeedTime, 0, 4);
    limits->addWidget(caption(QStringLiteral("RPM limit"), edtRPMLimit, gbLimits), 1, 0);
    limits->addWidget(edtRPMLimit, 1, 1);
    limits->addWidget(new QLabel(QStringLiteral("rpm"), gbLimits), 1, 2);
    limits->addWidget(caption(QStringLiteral("Time"), edtRPMTime, gbLimits), 1, 3);
    limits->addWidget(edtRPMTime, 1, 4);
    limits->setColumnStretch(5, 1);

    auto *gbFMS = new QGroupBox(QStringLiteral("FMS"), page);
    cbFMSRPM = flagBox(QStringLiteral("cbFMSRPM"), QStringLiteral("Use RPM information"), R::FMSRPM);
    cbFMSSpeed = flagBox(QStringLiteral("cbFMSSpeed"), QStringLiteral("Use speed information"), R::FMSSpeed);
    cbFMSFuel = flagBox(QStringLiteral("cbFMSFuel"), QStringLiteral("Use fuel-check information"), R::FMSFuel);
    cbFMSTotal = flagBox(QStringLiteral("cbFMSTotal"), QStringLiteral("Use total vehicle distance information"),
                         R::FMSTotal);
    cbFMSAxelWeight1 = flagBox(QStringLiteral("cbFMSAxelWeight1"), QStringLiteral("Use Weight 1 information"),
                               R::FMSAxelWeight1);
    cbFMSAxelWeight2 = flagBox(QStringLiteral("cbFMSAxelWeight2"), QStringLiteral("Use Weight 2 information"),
                               R::FMSAxelWeight2);
    cbFMSAxelWeight3 = flagBox(QStringLiteral("cbFMSAxelWeight3"), QStringLiteral("Use Weight 3 information"),
                               R::FMSAxelWeight3);
    cbFMSTotalHours = flagBox(QStringLiteral("cbFMSTotalHours"),
                              QStringLiteral("Use total vehicle engine hours information"), R::FMSTotalHours);
    auto *fms = new QGridLayout(gbFMS);
    const QList<QCheckBox *> fmsBoxes = {cbFMSRPM,         cbFMSSpeed,       cbFMSFuel,        cbFMSTotal,
                                         cbFMSAxelWeight1, cbFMSAxelWeight2, cbFMSAxelWeight3, cbFMSTotalHours};
    // Four rows by two columns, filled down first: i % 4 is the row and i / 4 the column, so
    // cbFMSAxelWeight1 (i = 4) sits at row 0, column 1.
    for (int i = 0; i < fmsBoxes.size(); ++i)
        fms->addWidget(fmsBoxes[i], i % 4, i / 4);

    auto *top = new QHBoxLayout;
    top->addWidget(gbOneWire, 1);
    top->addWidget(gbAdditional, 1);
    auto *v = new QVBoxLayout(page);
    v->addLayout(top);
    v->addWidget(gbLimits);
    v->addWidget(gbFMS);
    v->addStretch();
}

void TfrmCarConfig::buildTavrinPage(QWidget *page)
{
    // The fields hold 0-65535; larger entries are refused.
    constexpr int kMax = 999999;
    // Entries above the field limit reach Config.setValue instead of being clamped by the box;
    // valueChange then shows the record's value again with the refusal.
    edtMinDis = intEdit(QStringLiteral("edtMinDis"), QStringLiteral("Minimal distance"), kMax, R::MinDis);
    edtMinTime = intEdit(QStringLiteral("edtMinTime"), QStringLiteral("Minimal time difference"), kMax, R::MinTime);
    edtMaxTime = intEdit(QStringLiteral("edtMaxTime"), QStringLiteral("Maximal time difference"), kMax, R::MaxTime);
    edtADtime = intEdit(QStringLiteral("edtADtime"), QStringLiteral("AD time difference"), kMax, R::ADtime);
    edtMMtime = intEdit(QStringLiteral("edtMMtime"), QStringLiteral("Quillet time difference"), kMax, R::MMtime);
    auto *f = new QFormLayout(page);
    for (QSpinBox *e : {edtMinDis, edtMinTime, edtMaxTime, edtADtime, edtMMtime})
        f->addRow(caption(e->accessibleName(), e, page), unitRow(e, QString(), page));
}

// ---------------------------------------------------------------- opening and filling

void TfrmCarConfig::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show reads and fills; showing the dialog again keeps the edits in progress.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfrmCarConfig::FormShow()
{
    // Storing is allowed only after a successful database read. readRecord reports its own
    // failure, and view mode never stores.
    m_mayStore = !ViewFromFile && readRecord();
    if (ViewFromFile && !m_viewBytesGiven) {
        // Reset before loading, so a failed load leaves the zero record instead of a stale one.
        Config = CarConfigRecord();
        QString error;
        if (!Config.loadFile(ViewFileName, &error))
            Prompt().message(this, error, IPrompt::Error);
    }
    // With Ok disabled, a failed read or view mode leaves only Cancel and the file buttons
    // working.
    btnOk->setEnabled(m_mayStore);
    fillPages();
    // Filling can change Config (port normalisation, the Lite rule), but the dialog still opens as
    // unchanged.
    Changed = false;
    ledChanges->setActive(false);
    pcConfig->setCurrentIndex(0);
}

bool TfrmCarConfig::readRecord()
{
    // View mode has no database record; FormShow does not call this for view mode either way.
    if (ViewFromFile)
        return false;
    QByteArray record;
    QString error;
    // Failed and Missing each get their own message, and either one leaves Config as it was and Ok
    // disabled.
    switch (ReadCarConfig(m_connection, CarID, record, &error)) {
    case TCarConfigRead::Failed:
        Prompt().message(this, QStringLiteral("Konfiguracija vozila nije pročitana: ") + error, IPrompt::Error);
        return false;
    case TCarConfigRead::Missing:
        Prompt().message(this, QStringLiteral("Vozilo %1 ne postoji.").arg(CarID), IPrompt::Error);
        return false;
    case TCarConfigRead::Found:
        break;
    }
    // A record of another length (NULL among them) is cut or padded with zeros.
    Config = CarConfigRecord::fromBytes(record);
    return true;
}

void TfrmCarConfig::fillPages()
{
    // While set, every handler skips its write to Config and setChanged, except cbIOChange, which
    // writes the direction but does not mark a change.
    m_filling = true;
    // Ports: showing an output clears its mask bit in the record.
    for (int port = 1; port <= PortCount; ++port) {
        // Rewriting an output's direction normalises its mask bit before the boxes read it.
        if (Config.portIsOutput(port))
            Config.setPortOutput(port, true);
        // Signals are blocked here, so showPort is called directly to update the port's panel.
        showComboValue(cbIO[size_t(port - 1)], Config.portIsOutput(port) ? 1 : 0);
        showPort(port);
    }
    // Security.
    showText(edtNumber1, Config.number(1));
    showText(edtNumber2, Config.number(2));
    showText(edtPIN, Config.pin());
    // Main, with the device type rules.
    showComboValue(edtQuality, Config.storedValue(R::Quality));
    // The motor combo shows the MotorOff flag as item 1, and a cleared flag as item 0.
    showComboValue(edtQualityMotor, Config.flag(R::MotorOff) ? 1 : 0);
    showComboValue(edtType, Config.deviceType());
    showText(edtAPN, Config.text(R::APN));
    showText(edtAPNLogin, Config.text(R::APNLogin));
    showText(edtAPNPassword, Config.text(R::APNPassword));
    showText(edtAddress, Config.text(R::Address));
    showComboValue(cbTravelSaveMode, Config.storedValue(R::TravelSaveMode));
    // Fills every registered spin box, each one in showValue with its signals blocked.
    for (const TValueEdit &v : std::as_const(m_values))
        showValue(v);
    for (const auto &[flag, box] : std::as_const(m_flags))
        showChecked(box, Config.flag(flag));
    for (int e = 0; e < R::EventCount; ++e) {
        showChecked(cbAlarm[size_t(e)], Config.event(R::Alarms, e));
        showChecked(cbWarn[size_t(e)], Config.event(R::Warnings, e));
    }
    // Runs while m_filling is still set, so the Lite rule's direction changes write Config but do
    // not light the change indicator.
    ApplyDeviceType(Config.deviceType());
    // The guard is released only after ApplyDeviceType, so every control shows Config before
    // handlers may write again.
    m_filling = false;
}

void TfrmCarConfig::showPort(int port)
{
    const size_t k = size_t(port - 1);
    const bool output = Config.portIsOutput(port);
    // Input and output boxes are both filled whatever the direction, so switching direction shows
    // current values.
    showComboValue(cbInputON[k], Config.portOnDetection(port));
    showComboValue(cbInputOFF[k], Config.portOffDetection(port));
    showChecked(cbMask[k], Config.portMask(port));
    showComboValue(cbOutput[k], Config.portState(port) ? 1 : 0);
    colourOutput(port);
    // The visible panel follows the record's direction, not the direction combo.
    pnPort[k]->setCurrentWidget(output ? pnOutput[k] : pnInput[k]);
}

void TfrmCarConfig::showValue(const TValueEdit &v)
{
    const QSignalBlocker block(v.edit);
    if (auto *d = qobject_cast<QDoubleSpinBox *>(v.edit))
        d->setValue(Config.value(v.field));
    else if (auto *i = qobject_cast<QSpinBox *>(v.edit))
        i->setValue(qRound(Config.value(v.field)));
}

void TfrmCarConfig::setChanged()
{
    Changed = true;
    ledChanges->setActive(true);
}

// Typed text not yet taken by its spin box (it takes it on leaving).
void TfrmCarConfig::commitPendingEdits()
{
    // interpretText emits valueChanged only when the typed text differs, so valueChange records
    // the edits that keyboard tracking had held back.
    for (const TValueEdit &v : std::as_const(m_values))
        v.edit->interpretText();
}

// ---------------------------------------------------------------- edits

void TfrmCarConfig::valueChange(const TValueEdit &v)
{
    if (m_filling)
        return;
    // Both box types feed setValue through a double, so integer fields also pass through the
    // record's checks.
    double value = 0;
    if (auto *d = qobject_cast<QDoubleSpinBox *>(v.edit))
        value = d->value();
    else if (auto *i = qobject_cast<QSpinBox *>(v.edit))
        value = i->value();
    QString error;
    if (!Config.setValue(v.field, value, &error)) {
        // On refusal the box goes back to the record's value with signals blocked, so no second
        // change runs; the message follows.
        showValue(v);
        Prompt().message(this, error, IPrompt::Error);
        return;
    }
    setChanged();
}

void TfrmCarConfig::flagChange(R::Flag flag, bool on)
{
    if (m_filling)
        return;
    Config.setFlag(flag, on);
    setChanged();
}

void TfrmCarConfig::cbIOChange(int port)
{
    const size_t k = size_t(port - 1);
    // The direction is written even while filling. That lets the Lite rule turn every port into an
    // input, and it is also why the other handlers keep their guard.
    Config.setPortOutput(port, comboValue(cbIO[k]) == 1);
    // showPort switches the panel and shows the port's boxes again, since a direction change may
    // alter the other port fields.
    showPort(port);
    if (!m_filling)
        setChanged();
}

void TfrmCarConfig::cbInputONChange(int port)
{
    if (m_filling)
        return;
    Config.setPortOnDetection(port, comboValue(cbInputON[size_t(port - 1)]));
    setChanged();
}

void TfrmCarConfig::cbInputOFFChange(int port)
{
    if (m_filling)
        return;
    Config.setPortOffDetection(port, comboValue(cbInputOFF[size_t(port - 1)]));
    setChanged();
}

void TfrmCarConfig::cbOutputChange(int port)
{
    if (m_filling)
        return;
    Config.setPortState(port, comboValue(cbOutput[size_t(port - 1)]) == 1);
    colourOutput(port);
    setChanged();
}

void TfrmCarConfig::colourOutput(int port)
{
    QComboBox *c = cbOutput[size_t(port - 1)];
    // The colour follows the combo's shown value: one colour for On and another for Off.
    paintBox(c, windowsColor(comboValue(c) == 1 ? 0xAEFFAE : 0xA4A4FF));
}

void TfrmCarConfig::cbMaskClick(int port)
{
    if (m_filling)
        return;
    Config.setPortMask(port, cbMask[size_t(port - 1)]->isChecked());
    setChanged();
}

void TfrmCarConfig::btnCheckAllClick()
{
    // Checking an unchecked box runs cbMaskClick, which sets that port's bit; boxes on disabled
    // panels are checked too.
    for (QCheckBox *b : cbMask)
        b->setChecked(true);
    // Boxes already checked report nothing: the record gets all 16 bits regardless.
    for (int port = 1; port <= PortCount; ++port)
        Config.setPortMask(port, true);
    // The indicator lights even when every box was already checked.
    setChanged();
}

void TfrmCarConfig::cbEventClick(R::EventSet set, int n)
{
    if (m_filling)
        return;
    const auto &boxes = set == R::Warnings ? cbWarn : cbAlarm;
    // Rebuilds the group's byte from its eight boxes, box m+1 giving bit m: boxes 1 and 3 checked
    // give 5. Disabled boxes still add their checked state.
    int byte = 0;
    for (int m = 0; m < 8; ++m) {
        if (boxes[size_t(8 * (n - 1) + m)]->isChecked())
            byte |= 1 << m;
    }
    Config.setEventByte(set, n, byte);
    setChanged();
}

void TfrmCarConfig::edtTypeChange()
{
    if (m_filling)
        return;
    const int type = comboValue(edtType);
    // Only the type is written here. Controls disabled for the new type keep their values in the
    // record; for Lite the direction changes in ApplyDeviceType now mark the record changed.
    Config.setDeviceType(type);
    ApplyDeviceType(type);
    setChanged();
}

void TfrmCarConfig::ApplyDeviceType(int type)
{
    const bool mobile2 = type == R::MarivelMobile2;
    const bool travel = type == R::MarivelMobileTravel;
    // Travel hides the whole port panel and shows its notice in its place.
    gbIOPorts->setVisible(!travel);
    lbIOTravel->setVisible(travel);
    pnIOLite->setVisible(type == R::MarivelMobileLite);
    // Port 1's direction is editable only on Mobile 2. Ports 2-16 have their panels disabled and
    // direction combos hidden on the other types.
    cbIO[0]->setEnabled(mobile2);
    for (int k = 1; k < PortCount; ++k) {
        pnInput[size_t(k)]->setEnabled(mobile2);
        pnOutput[size_t(k)]->setEnabled(mobile2);
        cbIO[size_t(k)]->setVisible(mobile2);
    }
    // The Lite direction changes are not blocked, and currentIndexChanged fires only for ports
    // whose direction actually changes.
    if (type == R::MarivelMobileLite) {
        // Every port an input, through the direction handler.
        for (QComboBox *c : cbIO)
            c->setCurrentIndex(c->findData(0));
    }
    const QStringList names = CarAlarmEventNames();
    // Each event box is enabled by eventOffered, by name, for alarms and warnings separately;
    // their checked state is left alone.
    for (int e = 0; e < R::EventCount; ++e) {
        cbAlarm[size_t(e)]->setEnabled(eventOffered(false, names[e], type));
        cbWarn[size_t(e)]->setEnabled(eventOffered(true, names[e], type));
    }
    // Travel disables the CPU temperature measure and limit, the motor combo and the roaming
    // multiplier.
    for (QWidget *w : std::initializer_list<QWidget *>{cbAnalog[6], edtTempMax, edtQualityMotor, edtRoamMult})
        w->setEnabled(!travel);
    QList<QWidget *> mobile2Only = {edtAPMin, edtAPMax, edtADConf, edtAD5Min, edtAD5Max, edtFCFIIR, edtQFIIR,
                                    cbUseOneWire, cbOWButton, cbOWTemperature, cbHART, cbFuelCheck, cbSerial,
                                    edtComp0, edtComp1, edtRPMLimit, edtRPMTime, cbFMSRPM, cbFMSSpeed, cbFMSFuel,
                                    cbFMSTotal, cbFMSAxelWeight1, cbFMSAxelWeight2, cbFMSAxelWeight3, cbFMSTotalHours};
    // Adds measure boxes 1-5 (auxiliary power to analog line #5) and all five voice boxes to the
    // Mobile 2 only list.
    for (int i = 1; i <= 5; ++i)
        mobile2Only << cbAnalog[size_t(i)] << cbVoice[size_t(i - 1)];
    for (QWidget *w : mobile2Only)
        w->setEnabled(mobile2);
    const int travelPage = pcConfig->indexOf(tsTravel);
    // The Travel page is both shown and enabled only for Travel.
    pcConfig->setTabVisible(travelPage, travel);
    pcConfig->setTabEnabled(travelPage, travel);

    // Item 0 keeps its value and only its caption changes with the type.
    edtQuality->setItemText(edtQuality->findData(0), travel ? QStringLiteral("Special low power mode")
                                                            : QStringLiteral("Saves position every 60 seconds"));
    Label58->setText(travel ? QStringLiteral("Connect every") : QStringLiteral("Roaming retry"));
    // The roaming retry box takes the caption's new text as its accessible name, so the two always
    // match.
    edtGPRSRoamRetry->setAccessibleName(Label58->text());
    paintBox(edtType, windowsColor(travel ? 0xADE7F5 : mobile2 ? 0xA3F5C3 : 0xF5F5D6));
}

void TfrmCarConfig::edtPINChange()
{
    if (m_filling)
        return;
    // setPin cannot refuse, so there is no restore path, unlike edtNumberChange.
    Config.setPin(edtPIN->text());
    setChanged();
}

void TfrmCarConfig::edtNumberChange(int which)
{
    if (m_filling)
        return;
    QLineEdit *e = which == 1 ? edtNumber1 : edtNumber2;
    QString error;
    // A refused number is replaced by the record's current one with signals blocked, so the
    // refusal does not loop back here.
    if (!Config.setNumber(which, e->text(), &error)) {
        showText(e, Config.number(which));
        Prompt().message(this, error, IPrompt::Error);
        return;
    }
    setChanged();
}

void TfrmCarConfig::textChange(R::Text text, QLineEdit *edit)
{
    if (m_filling)
        return;
    Config.setText(text, edit->text());
    setChanged();
}

// ---------------------------------------------------------------- buttons

void TfrmCarConfig::btnOkClick()
{
    // Typed entries are flushed first, so they count in Changed and in the stored bytes.
    commitPendingEdits();
    // Ok is disabled when storing is not allowed; this check stops the click anyway and leaves the
    // dialog open.
    if (!m_mayStore)
        return;
    // Nothing changed: the dialog closes without a database write.
    if (!Changed) {
        accept();
        return;
    }
    if (!Prompt().confirm(this, kOkQuestion))
        return;
    try {
        // A missing user sends user ID 0. The record is stored and queued for the vehicle in a
        // single call.
        StoreAndQueueCarConfig(m_connection, CarID, Config.bytes(), m_user ? m_user->UserID : 0);
    } catch (const EDatabaseError &e) {
        // On a database error the dialog stays open with all edits kept, so Ok can be tried again.
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    accept();
}

void TfrmCarConfig::btnLoadConfigClick()
{
    // The warning comes before the file choice, and cancelling either one leaves Config untouched.
    if (!Prompt().confirm(this, kLoadQuestion))
        return;
    const QString path = Prompt().openFileName(this, QStringLiteral("Load config"), QString(), kFileFilter);
    if (path.isEmpty())
        return;
    QString error;
    if (!Config.loadFile(path, &error)) {
        Prompt().message(this, error, IPrompt::Error);
        return;
    }
    // A loaded file replaces every page and counts as a change. In view mode Ok stays disabled, so
    // it cannot be stored.
    fillPages();
    setChanged();
    pcConfig->setCurrentIndex(0);
}

void TfrmCarConfig::btnSaveConfigClick()
{
    // Typed entries are flushed so the file gets the values on screen.
    commitPendingEdits();
    QString path = Prompt().saveFileName(this, QStringLiteral("Save config"), QString(), kFileFilter);
    if (path.isEmpty())
        return;
    // A name without a suffix gets ".cfg": "car" becomes "car.cfg", while "car.bin" is kept as it
    // is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".cfg");
    QString error;
    // Saving to a file leaves Changed and the indicator as they were, since the database record is
    // not touched.
    if (!Config.saveFile(path, &error))
        Prompt().message(this, error, IPrompt::Error);
}
