/*
 * Implements the dialog that creates or edits one vehicle type: five tabbed pages of controls that
 * mirror a single TCarTypeRecord held in m_record. The caller passes the connection with
 * setContext and calls setNewType or setEditType before showing. The first showEvent fills the
 * image and passableness lists, loads the record and pushes it into the controls. Input, image,
 * analogue and passableness handlers write their changes into m_record at once, the plain fields
 * are read back by gatherRecord when Ok is pressed, and the preview and analogue chart are redrawn
 * from m_record after each change.
 */
#include "vehicles/vsk45CarTypeEdit.h"
#include "platform/entermoves.h"
#include "console/omxcConsoleContext.h"
#include "db/omxcDirQuery.h"
#include "platform/ledindicator.h"
#include "platform/prompt.h"
#include "platform/toggleswitch.h"
#include "vesktype.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <climits>
#include <tuple>

namespace {

// Sets object and accessible names and returns the same pointer, so a control can be created,
// named and stored in one expression.
template <class T>
T *named(T *control, const QString &name, const QString &accessibleName)
{
    control->setObjectName(name);
    control->setAccessibleName(accessibleName);
    return control;
}

// Two-digit, zero-padded number for object names: 3 gives "03", 12 gives "12".
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    return named(new QPushButton(caption, parent), name, caption);
}

// Windows colour value (0x00BBGGRR).
QColor windowsColor(quint32 c)
{
    // Red is the low byte: 0xFACE87 gives red 0x87, green 0xCE and blue 0xFA.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// One entry of an input-kind box: the kind value stored as item data, the text shown, and the box
// background.
struct KindItem {
    int value;
    const char *text;
    quint32 color;           // 0: the window colour
};
// The order here is the order of the items in each kind box; showKind finds colours by value, not
// by position.
const KindItem kKinds[] = {{ikNone, "Nema", 0},
                           {ikSensor, "Senzor", 0x91FFFF},
                           {ikWarning, "Upozorenje", 0xB7B7FF},
                           {ikBitGroup, "Bit grupa", 0xC8FF91}};

const QColor kRowHover = QColor(0x00, 0xFF, 0x00);          // lime
// Background of the output row that shares the hovered input's number.
const QColor kOutputHover = windowsColor(0xFACE87);

// Real numbers as typed: digits, sign, "," or "." and an exponent.
QLineEdit *realEdit(const QString &name, const QString &caption, QWidget *parent)
{
    auto *e = named(new QLineEdit(parent), name, caption);
    // Every part is optional, so texts such as "", "-" or "1e" are accepted while typing; realOf
    // turns whatever is left into a number.
    static const QRegularExpression re(QStringLiteral("[-+]?[0-9]*([.,][0-9]*)?([eE][-+]?[0-9]*)?"));
    e->setValidator(new QRegularExpressionValidator(re, e));
    e->setAlignment(Qt::AlignRight);
    return e;
}

double realOf(const QLineEdit *e)
{
    return StrToFloatAny(e->text(), 0);
}

QString realText(double v)
{
    // Up to 15 significant digits without trailing zeros, so 0.1 shows as 0.1 and 1e-20 as 1e-20.
    return QString::number(v, 'g', 15);
}

// The shortest text that reads back as the same single-precision value.
QString singleText(float v)
{
    // Tries 6, 7 and 8 significant digits and keeps the first whose float reading equals v; 9
    // digits always reads back as the same float, so it is the fallback. For 0.1f, 6 digits give
    // "0.1", which reads back equal.
    for (int digits = 6; digits < 9; ++digits) {
        const QString t = QString::number(double(v), 'g', digits);
        if (t.toFloat() == v)
            return t;
    }
    return QString::number(double(v), 'g', 9);
}

QSpinBox *intEdit(const QString &name, const QString &caption, int min, int max, QWidget *parent)
{
    auto *e = named(new QSpinBox(parent), name, caption);
    e->setRange(min, max);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// "Max value" of an analogue channel: 1 to 10000, or empty while the channel is not
// used (0); a typed 0 is refused.
class TChannelSizeBox : public QSpinBox {
public:
    explicit TChannelSizeBox(QWidget *parent) : QSpinBox(parent)
    {
        // 0 stays in range so the box can hold the unused state, which shows as an empty field
        // with the placeholder.
        setRange(0, AnalogSizeMax);
        lineEdit()->setPlaceholderText(QStringLiteral("not used"));
    }
    // Upper limit of a channel's max value.
    static constexpr int AnalogSizeMax = 10000;

protected:
    // 0 is shown as empty text, so the placeholder appears.
    QString textFromValue(int value) const override { return value == 0 ? QString() : QSpinBox::textFromValue(value); }
    int valueFromText(const QString &text) const override
    {
        // Empty text reads back as 0, the counterpart of textFromValue.
        return text.trimmed().isEmpty() ? 0 : QSpinBox::valueFromText(text);
    }
    QValidator::State validate(QString &input, int &pos) const override
    {
        // An empty field is always acceptable and means "not used".
        if (input.trimmed().isEmpty())
            return QValidator::Acceptable;
        const QValidator::State state = QSpinBox::validate(input, pos);
        // A complete number below 1 is refused: typing "0" is Invalid, while "5" keeps the base
        // result.
        return state == QValidator::Acceptable && QSpinBox::valueFromText(input) < 1 ? QValidator::Invalid : state;
    }
};

QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// Selects the item whose data equals value without firing currentIndexChanged; when no item
// matches, findData gives -1 and the box is left with no selection.
void setComboValue(QComboBox *combo, const QVariant &value)
{
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(combo->findData(value));
}

// Column order of cxWeight; wcCount is the column count and sizes the per-row value arrays.
enum WeightColumn { wcFrom, wcTill, wcName, wcKoef, wcCount };

// Editors of the weight-class grid: whole kilograms, a text, a coefficient of five decimals.
class TWeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // From and till get spin boxes over the whole int range, the coefficient a five-decimal spin
    // box, and the description (the default branch) a line edit of at most 255 characters.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        switch (index.column()) {
        case wcFrom:
        case wcTill: {
            auto *e = new QSpinBox(parent);
            e->setRange(INT_MIN, INT_MAX);
            e->setFrame(false);
            return e;
        }
        case wcKoef: {
            auto *e = new QDoubleSpinBox(parent);
            e->setDecimals(5);
            e->setRange(-1e9, 1e9);
            e->setFrame(false);
            return e;
        }
        default: {
            auto *e = new QLineEdit(parent);
            e->setMaxLength(255);
            e->setFrame(false);
            return e;
        }
        }
    }

    // Doubles show with five decimals, so a coefficient of 1.5 reads 1.50000; other values keep
    // the default text.
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        if (value.typeId() == QMetaType::Double)
            return QString::number(value.toDouble(), 'f', 5);
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

TfrmCarTypeEdit::TfrmCarTypeEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCarTypeEdit"));
    setWindowTitle(QStringLiteral("Edit vehicle type"));

    auto *lbName = new QLabel(QStringLiteral("Vehicle type name"), this);
    // The bold name field sits above the tabs, outside every page.
    edtName = named(new QLineEdit(this), QStringLiteral("edtName"), lbName->text());
    QFont bold = edtName->font();
    bold.setBold(true);
    edtName->setFont(bold);
    edtName->setMaxLength(255);
    lbName->setBuddy(edtName);

    pcCarType = named(new QTabWidget(this), QStringLiteral("pcCarType"), QStringLiteral("Vehicle type"));
    pcCarType->tabBar()->setUsesScrollButtons(false);
    // Object names and captions of the five pages; the build calls below rely on this order,
    // tabs[0] being the properties page that eventFilter watches.
    const QList<QPair<QString, QString>> pages = {{QStringLiteral("tsProperties"), QStringLiteral("Vehicle type properties")},
                                                  {QStringLiteral("tsAdditional"), QStringLiteral("Vehicle type additional")},
                                                  {QStringLiteral("tsFilter"), QStringLiteral("Vehicle type filter")},
                                                  {QStringLiteral("tsRouting"), QStringLiteral("Vehicle routing")},
                                                  {QStringLiteral("tsCargo"), QStringLiteral("Vehicle cargo")}};
    QList<QWidget *> tabs;
    for (const auto &p : pages) {
        auto *w = new QWidget(pcCarType);
        w->setObjectName(p.first);
        pcCarType->addTab(w, p.second);
        tabs << w;
    }
    // All pages are built before the filter loop below, which only reaches widgets that exist at
    // that point.
    buildPropertiesPage(tabs[0]);
    buildAdditionalPage(tabs[1]);
    buildFilterPage(tabs[2]);
    buildRoutingPage(tabs[3]);
    buildCargoPage(tabs[4]);

    lbStatus = named(new QLabel(this), QStringLiteral("lbStatus"), QStringLiteral("Status"));
    lbStatus->setWordWrap(true);
    QPalette pal = lbStatus->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    lbStatus->setPalette(pal);
    lbStatus->hide();

    btnOk = button(QStringLiteral("btnOk"), QStringLiteral("Ok"), this);
    btnCancel = button(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), this);
    // Neither button may become the dialog's default button that Enter would press.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(lbName);
    nameRow->addWidget(edtName, 1);
    layout->addLayout(nameRow);
    layout->addWidget(pcCarType, 1);
    layout->addWidget(lbStatus);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmCarTypeEdit::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCarTypeEdit::btnCancelClick);

    // Key preview: Enter in a field moves on instead of closing the dialog.
    for (QWidget *w : findChildren<QWidget *>()) {
        // Only editing controls get the filter; eventFilter turns their Enter into a focus move.
        // Controls created after this loop are not filtered.
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || qobject_cast<QCheckBox *>(w) || qobject_cast<TLedIndicator *>(w) || qobject_cast<TToggleSwitch *>(w))
            w->installEventFilter(this);
    }

    // Clears every input word and kind box before any data arrives; loadData overwrites them on
    // the first show.
    ResetInputs();
    pcCarType->setCurrentIndex(0);
    // Ok follows m_loaded and the delete button the grid's current row.
    updateButtons();
}

TfrmCarTypeEdit::~TfrmCarTypeEdit() = default;

// ---------------------------------------------------------------- pages

void TfrmCarTypeEdit::buildPropertiesPage(QWidget *page)
{
    // Mouse tracking lets the page get moves without a pressed button, so eventFilter can clear
    // the hover highlight as the pointer leaves an LED.
    page->setMouseTracking(true);
    page->installEventFilter(this);

    edtGroup = named(new QComboBox(page), QStringLiteral("edtGroup"), QStringLiteral("Image"));
    edtGroup->setMinimumContentsLength(18);
    edtGroup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(edtGroup, &QComboBox::currentIndexChanged, this, &TfrmCarTypeEdit::edtGroupChange);

    // Row frames, headers and LED cells all use this height, the combo box height plus 4, so each
    // input row lines up with its LED.
    const int rowHeight = edtGroup->sizeHint().height() + 4;
    auto rowFrame = [&](const QString &name, QWidget *parent) {
        auto *f = new QFrame(parent);
        f->setObjectName(name);
        f->setFixedHeight(rowHeight);
        return f;
    };
    // Column widths shared by the header labels and the row controls so that both align.
    const int kindWidth = 112, confWidth = 200, numberWidth = 22;

    // Inputs: header and 16 rows.
    pnInputs = new QWidget(page);
    pnInputs->setObjectName(QStringLiteral("pnInputs"));
    auto *inputs = new QVBoxLayout(pnInputs);
    inputs->setContentsMargins(0, 0, 0, 0);
    inputs->setSpacing(1);
    {
        auto *head = rowFrame(QStringLiteral("pnInputHead"), pnInputs);
        auto *h = new QHBoxLayout(head);
        h->setContentsMargins(2, 0, 2, 0);
        h->setSpacing(4);
        const QList<QPair<QString, int>> titles = {{QStringLiteral("#"), numberWidth},
                                                   {QStringLiteral("Kind"), kindWidth},
                                                   {QStringLiteral("Configuration"), confWidth}};
        for (const auto &t : titles) {
            auto *l = new QLabel(t.first, head);
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            // A width of 0 would leave the label free; all three titles here have one.
            if (t.second)
                l->setFixedWidth(t.second);
            h->addWidget(l);
        }
        h->addStretch();
        inputs->addWidget(head);
    }
    // One row per input: number label, kind box, configuration box and Add. check box, named with
    // the two-digit number, such as cbType05 for input 5.
    for (int i = 0; i < CarInputCount; ++i) {
        const QString nn = two(i + 1);
        const QString input = QStringLiteral("Input %1").arg(i + 1);
        QFrame *f = pnInputRow[size_t(i)] = rowFrame(QStringLiteral("pnInput") + nn, pnInputs);
        auto *h = new QHBoxLayout(f);
        h->setContentsMargins(2, 2, 2, 2);
        h->setSpacing(4);
        auto *number = new QLabel(QString::number(i + 1), f);
        number->setFixedWidth(numberWidth);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cbType[size_t(i)] = named(new QComboBox(f), QStringLiteral("cbType") + nn, input + QStringLiteral(" kind"));
        cbType[size_t(i)]->setFixedWidth(kindWidth);
        cbConf[size_t(i)] = named(new QComboBox(f), QStringLiteral("cbConf") + nn,
                                  input + QStringLiteral(" configuration"));
        cbConf[size_t(i)]->setFixedWidth(confWidth);
        cbInputAdd[size_t(i)] = named(new QCheckBox(QStringLiteral("Add."), f), QStringLiteral("cbInputAdd") + nn,
                                      input + QStringLiteral(" Add."));
        number->setBuddy(cbType[size_t(i)]);
        h->addWidget(number);
        h->addWidget(cbType[size_t(i)]);
        h->addWidget(cbConf[size_t(i)]);
        h->addWidget(cbInputAdd[size_t(i)]);
        h->addStretch();
        inputs->addWidget(f);
        // The kind value is the item data, used by findData in setComboValue and by currentData in
        // cbTypeChange.
        for (const auto &kind : kKinds)
            cbType[size_t(i)]->addItem(QString::fromUtf8(kind.text), kind.value);
        // Each handler captures its row index i, so one member slot serves every row.
        connect(cbType[size_t(i)], &QComboBox::currentIndexChanged, this, [this, i] { cbTypeChange(i); });
        connect(cbConf[size_t(i)], &QComboBox::currentIndexChanged, this, [this, i] { cbConfChange(i); });
        connect(cbInputAdd[size_t(i)], &QCheckBox::clicked, this, [this, i] { cbInputAddClick(i); });
    }
    inputs->addStretch();

    // Outputs 1-8 and 9-16 in the place of the inputs.
    pnOutputs = new QWidget(page);
    pnOutputs->setObjectName(QStringLiteral("pnOutputs"));
    auto *outputs = new QVBoxLayout(pnOutputs);
    outputs->setContentsMargins(0, 0, 0, 0);
    outputs->setSpacing(1);
    {
        auto *head = rowFrame(QStringLiteral("pnOutputHead"), pnOutputs);
        auto *h = new QHBoxLayout(head);
        h->setContentsMargins(2, 0, 2, 0);
        for (const QString &t : {QStringLiteral("Output"), QStringLiteral("Description")}) {
            auto *l = new QLabel(t, head);
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            if (t == QLatin1String("Output"))
                l->setFixedWidth(numberWidth + kindWidth / 2 + 40);
            h->addWidget(l);
        }
        h->addStretch();
        outputs->addWidget(head);
    }
    pnOutput1 = new QFrame(pnOutputs);
    pnOutput1->setObjectName(QStringLiteral("pnOutput1"));
    pnOutput2 = new QFrame(pnOutputs);
    pnOutput2->setObjectName(QStringLiteral("pnOutput2"));
    for (QFrame *panel : {pnOutput1, pnOutput2}) {
        auto *v = new QVBoxLayout(panel);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(1);
        outputs->addWidget(panel);
    }
    outputs->addStretch();
    // Outputs share the input count; the first eight go into pnOutput1 and the rest into
    // pnOutput2.
    for (int i = 0; i < CarInputCount; ++i) {
        const QString nn = two(i + 1);
        const QString output = QStringLiteral("Output %1").arg(i + 1);
        QFrame *panel = i < 8 ? pnOutput1 : pnOutput2;
        QFrame *f = pnOutputRow[size_t(i)] = rowFrame(QStringLiteral("pnOutputRow") + nn, panel);
        auto *h = new QHBoxLayout(f);
        h->setContentsMargins(2, 2, 2, 2);
        h->setSpacing(4);
        cbOutputNN[size_t(i)] = named(new QCheckBox(output, f), QStringLiteral("cbOutput") + nn, output);
        cbOutputNN[size_t(i)]->setFixedWidth(numberWidth + kindWidth / 2 + 40);
        edtOutput[size_t(i)] = named(new QLineEdit(f), QStringLiteral("edtOutput") + nn,
                                     output + QStringLiteral(" description"));
        edtOutput[size_t(i)]->setMaxLength(255);
        // Descriptions start disabled; cbOutputNNClick enables each one with its check box.
        edtOutput[size_t(i)]->setEnabled(false);
        h->addWidget(cbOutputNN[size_t(i)]);
        h->addWidget(edtOutput[size_t(i)], 1);
        // The panel's layout was created as a QVBoxLayout in the loop above, so the cast holds.
        static_cast<QVBoxLayout *>(panel->layout())->addWidget(f);
        connect(cbOutputNN[size_t(i)], &QCheckBox::toggled, this, [this, i] { cbOutputNNClick(i); });
    }
    // Inputs show first; cbOutputClick swaps the two panels, which share one grid cell.
    pnOutputs->hide();

    // The indicators beside the rows.
    auto *leds = new QVBoxLayout;
    leds->setContentsMargins(0, 0, 0, 0);
    leds->setSpacing(1);
    {
        auto *head = new QLabel(QStringLiteral("Test"), page);
        head->setFixedHeight(rowHeight);
        head->setAlignment(Qt::AlignCenter);
        QFont f = head->font();
        f.setBold(true);
        head->setFont(f);
        leds->addWidget(head);
    }
    for (int i = 0; i < CarInputCount; ++i) {
        TLedIndicator *l = led[size_t(i)] = named(new TLedIndicator(page), QStringLiteral("led") + two(i + 1),
                                                  QStringLiteral("Input %1 indicator").arg(i + 1));
        l->setColor(QColor(0, 220, 0));
        auto *holder = new QHBoxLayout;
        holder->setContentsMargins(0, 0, 0, 0);
        holder->addWidget(l, 0, Qt::AlignCenter);
        auto *cell = new QWidget(page);
        // A fixed cell of rowHeight keeps each LED level with its input row.
        cell->setFixedSize(30, rowHeight);
        cell->setLayout(holder);
        leds->addWidget(cell);
        // Toggling any LED only redraws; DrawPreview reads the state of every LED itself.
        connect(l, &TLedIndicator::toggled, this, &TfrmCarTypeEdit::ledClick);
        connect(l, &TLedIndicator::hoverChanged, this, [this, i](bool inside) { ledHover(i, inside); });
    }
    leds->addStretch();

    // The picture and its controls.
    imPreview = named(new QLabel(page), QStringLiteral("imPreview"), QStringLiteral("Preview"));
    imPreview->setFrameShape(QFrame::Panel);
    imPreview->setFrameShadow(QFrame::Sunken);
    imPreview->setAlignment(Qt::AlignCenter);
    // The frame width is added on both sides so the image fits exactly inside the sunken frame.
    imPreview->setFixedSize(VeskImageWidth + 2 * imPreview->frameWidth(), VeskImageHeight + 2 * imPreview->frameWidth());
    ledMotor = named(new TLedIndicator(page), QStringLiteral("ledMotor"), QStringLiteral("Motor"));
    ledMotor->setColor(QColor(255, 40, 40));
    connect(ledMotor, &TLedIndicator::toggled, this, &TfrmCarTypeEdit::ledClick);
    auto *lbMotor = caption(QStringLiteral("Motor"), ledMotor, page);
    lbBitGroup = named(new QLabel(QStringLiteral("0"), page), QStringLiteral("lbBitGroup"),
                       QStringLiteral("Bit group value"));
    QFont big = lbBitGroup->font();
    big.setBold(true);
    lbBitGroup->setFont(big);
    auto *lbBitGroupCaption = caption(QStringLiteral("Bit group value"), lbBitGroup, page);
    btnReset = button(QStringLiteral("btnReset"), QStringLiteral("Reset settings"), page);
    connect(btnReset, &QPushButton::clicked, this, &TfrmCarTypeEdit::btnResetClick);
    cbOutput = named(new TToggleSwitch(QStringLiteral("Input"), QStringLiteral("Output"), page),
                     QStringLiteral("cbOutput"), QStringLiteral("Input / Output"));
    connect(cbOutput, &TToggleSwitch::toggled, this, &TfrmCarTypeEdit::cbOutputClick);

    auto *side = new QVBoxLayout;
    side->setSpacing(6);
    side->addWidget(caption(QStringLiteral("Image"), edtGroup, page));
    side->addWidget(edtGroup);
    side->addSpacing(4);
    side->addWidget(imPreview, 0, Qt::AlignHCenter);
    auto *motor = new QHBoxLayout;
    motor->addWidget(ledMotor);
    motor->addWidget(lbMotor);
    motor->addStretch();
    side->addLayout(motor);
    auto *bits = new QHBoxLayout;
    bits->addWidget(lbBitGroupCaption);
    bits->addWidget(lbBitGroup);
    bits->addStretch();
    side->addLayout(bits);
    side->addStretch();
    side->addWidget(cbOutput, 0, Qt::AlignLeft);
    side->addWidget(btnReset);

    auto *grid = new QGridLayout(page);
    grid->setHorizontalSpacing(8);
    // pnInputs and pnOutputs sit in the same cell; only one is visible at a time.
    grid->addWidget(pnInputs, 0, 0);
    grid->addWidget(pnOutputs, 0, 0);
    grid->addLayout(leds, 0, 1);
    grid->addLayout(side, 0, 2);
    grid->setColumnStretch(0, 1);
}

void TfrmCarTypeEdit::buildAdditionalPage(QWidget *page)
{
    auto *gbTavrin = new QGroupBox(QStringLiteral("Installed sensors (only for Tavrin)"), page);
    gbTavrin->setObjectName(QStringLiteral("gbTavrin"));
    auto *tavrin = new QVBoxLayout(gbTavrin);
    tavrin->setSpacing(2);
    // Check box n takes caption n; gatherRecord packs their states into bit n of the sensor byte.
    const char *tavrinCaptions[TavrinSensorCount] = {"Position",     "Temperature", "Status",
                                                     "Motor status", "Power status", "Fuel status",
                                                     "MicroMotion - Quillet"};
    for (int n = 0; n < TavrinSensorCount; ++n) {
        const QString text = QString::fromLatin1(tavrinCaptions[n]);
        cbTavrin[size_t(n)] =
            named(new QCheckBox(text, gbTavrin), QStringLiteral("cbTavrin%1").arg(n + 1), text);
        tavrin->addWidget(cbTavrin[size_t(n)]);
    }

    auto *gbLimits = new QGroupBox(QStringLiteral("Limits"), page);
    gbLimits->setObjectName(QStringLiteral("gbLimits"));
    edtMaxSpeed = intEdit(QStringLiteral("edtMaxSpeed"), QStringLiteral("Maximal speed"), 0, INT_MAX, gbLimits);
    edtMaxRPM = intEdit(QStringLiteral("edtMaxRPM"), QStringLiteral("Maximal engine speed"), 0, INT_MAX, gbLimits);
    edtMinTemp = intEdit(QStringLiteral("edtMinTemp"), QStringLiteral("Minimal temperature"), INT_MIN, INT_MAX, gbLimits);
    edtMaxTemp = intEdit(QStringLiteral("edtMaxTemp"), QStringLiteral("Maximal temperature"), INT_MIN, INT_MAX, gbLimits);
    // At most 16 temperature sensors.
    edtTempSensors = intEdit(QStringLiteral("edtTempSensors"), QStringLiteral("Amount of sensors"), 0, 16, gbLimits);
    auto *limits = new QGridLayout(gbLimits);
    // Each row's caption is the editor's accessible name, so label and name always match.
    const QList<std::tuple<QSpinBox *, QString>> limitRows = {{edtMaxSpeed, QStringLiteral("km/h")},
                                                              {edtMaxRPM, QStringLiteral("rpm")},
                                                              {edtMinTemp, QStringLiteral("° C")},
                                                              {edtMaxTemp, QStringLiteral("° C")},
                                                              {edtTempSensors, QString()}};
    int row = 0;
    for (const auto &[edit, unit] : limitRows) {
        edit->setMinimumWidth(90);
        limits->addWidget(caption(edit->accessibleName(), edit, gbLimits), row, 0);
        limits->addWidget(edit, row, 1);
        limits->addWidget(new QLabel(unit, gbLimits), row, 2);
        ++row;
    }
    limits->setColumnStretch(2, 1);

    auto *gbBattery = new QGroupBox(QStringLiteral("Batery back-up"), page);
    gbBattery->setObjectName(QStringLiteral("gbBattery"));
    edtUMin = realEdit(QStringLiteral("edtUMin"), QStringLiteral("Umin"), gbBattery);
    edtUmax = realEdit(QStringLiteral("edtUmax"), QStringLiteral("Umax"), gbBattery);
    auto *battery = new QGridLayout(gbBattery);
    row = 0;
    for (QLineEdit *e : {edtUMin, edtUmax}) {
        e->setMaximumWidth(90);
        battery->addWidget(caption(e->accessibleName(), e, gbBattery), row, 0);
        battery->addWidget(e, row, 1);
        battery->addWidget(new QLabel(QStringLiteral("V"), gbBattery), row, 2);
        ++row;
    }
    battery->setColumnStretch(2, 1);

    auto *gbMask = new QGroupBox(QStringLiteral("Invert inputs"), page);
    gbMask->setObjectName(QStringLiteral("gbMask"));
    auto *mask = new QGridLayout(gbMask);
    mask->setHorizontalSpacing(4);
    // Mask LED n sits in column n with its number underneath; it stands for bit n of TavrinMask in
    // both showRecord and gatherRecord.
    for (int n = 0; n < TavrinMaskCount; ++n) {
        ledMask[size_t(n)] = named(new TLedIndicator(gbMask), QStringLiteral("ledMask%1").arg(n + 1),
                                   QStringLiteral("Invert input %1").arg(n + 1));
        ledMask[size_t(n)]->setColor(QColor(255, 160, 0));
        auto *number = new QLabel(QString::number(n + 1), gbMask);
        number->setAlignment(Qt::AlignCenter);
        mask->addWidget(ledMask[size_t(n)], 0, n, Qt::AlignCenter);
        mask->addWidget(number, 1, n);
    }

    // Analogue channels.
    auto *gbAnalog = new QGroupBox(QStringLiteral("Analog inputs"), page);
    gbAnalog->setObjectName(QStringLiteral("gbAnalog"));
    edtAnalogIndex = named(new QComboBox(gbAnalog), QStringLiteral("edtAnalogIndex"), QStringLiteral("Index"));
    // The item data is the channel number read back by analogIndex.
    for (int i = 0; i < AnalogChannelCount; ++i)
        edtAnalogIndex->addItem(QStringLiteral("Index %1").arg(i), i);
    connect(edtAnalogIndex, &QComboBox::currentIndexChanged, this, &TfrmCarTypeEdit::edtAnalogIndexChange);
    edtA = realEdit(QStringLiteral("edtA"), QStringLiteral("A"), gbAnalog);
    edtB = realEdit(QStringLiteral("edtB"), QStringLiteral("B"), gbAnalog);
    edtC = realEdit(QStringLiteral("edtC"), QStringLiteral("C"), gbAnalog);
    edtD = realEdit(QStringLiteral("edtD"), QStringLiteral("D"), gbAnalog);
    // named<QSpinBox> makes the result a QSpinBox pointer while the object stays a TChannelSizeBox
    // with its empty-for-zero behaviour.
    edtTankSize = named<QSpinBox>(new TChannelSizeBox(gbAnalog), QStringLiteral("edtTankSize"), QStringLiteral("Max value"));
    edtTankSize->setAlignment(Qt::AlignRight);
    cbAnalogType = named(new QComboBox(gbAnalog), QStringLiteral("cbAnalogType"), QStringLiteral("Type"));
    cbAnalogType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbAnalogType->setMinimumContentsLength(12);
    // Item data 0, 1 and 2 is the value stored in the channel's Type byte.
    cbAnalogType->addItem(QStringLiteral("Adv. interpolation. Cons. per 100 km"), 0);
    cbAnalogType->addItem(QStringLiteral("Interpolation. Cons. per 100 km"), 1);
    cbAnalogType->addItem(QStringLiteral("Real data. Without consumption"), 2);
    // Any edit of a coefficient, the size or the type writes the whole current channel back into
    // m_record and redraws the chart.
    for (QLineEdit *e : {edtA, edtB, edtC, edtD})
        connect(e, &QLineEdit::textChanged, this, &TfrmCarTypeEdit::analogEditChange);
    connect(edtTankSize, &QSpinBox::valueChanged, this, &TfrmCarTypeEdit::analogEditChange);
    connect(cbAnalogType, &QComboBox::currentIndexChanged, this, &TfrmCarTypeEdit::analogEditChange);

    auto *chart = new QChart;
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Both series are parented to the chart; m_curveSeries gets the polynomial points and
    // m_maxSeries a level line at the channel's size.
    m_curveSeries = new QLineSeries(chart);
    m_curveSeries->setName(QStringLiteral("Value"));
    m_curveSeries->setPointsVisible(true);
    m_maxSeries = new QLineSeries(chart);
    m_maxSeries->setName(QStringLiteral("Max value"));
    QPen maxPen(Qt::red);
    maxPen.setWidth(2);
    m_maxSeries->setPen(maxPen);
    chart->addSeries(m_curveSeries);
    chart->addSeries(m_maxSeries);
    m_axisX = new QValueAxis(chart);
    m_axisX->setRange(0, AnalogChartEnd);
    m_axisX->setLabelFormat(QStringLiteral("%d"));
    m_axisX->setTickCount(6);
    m_axisY = new QValueAxis(chart);
    m_axisY->setLabelFormat(QStringLiteral("%d"));
    m_axisY->setTickCount(6);
    chart->addAxis(m_axisX, Qt::AlignBottom);
    chart->addAxis(m_axisY, Qt::AlignLeft);
    for (QLineSeries *s : {m_curveSeries, m_maxSeries}) {
        s->attachAxis(m_axisX);
        s->attachAxis(m_axisY);
    }
    chFuel = named(new QChartView(chart, gbAnalog), QStringLiteral("chFuel"), QStringLiteral("Analog curve"));
    chFuel->setRenderHint(QPainter::Antialiasing);
    chFuel->setMinimumSize(300, 220);

    auto *analog = new QGridLayout(gbAnalog);
    analog->addWidget(edtAnalogIndex, 0, 0, 1, 2);
    analog->addWidget(new QLabel(QStringLiteral("y = A·x³ + B·x² + C·x + D"), gbAnalog), 0, 2, 1, 2);
    const QList<QWidget *> editors = {edtA, edtB, edtC, edtD, edtTankSize};
    // Two editors per row: A and B in row 1, C and D in row 2, Max value alone in row 3; i / 2
    // picks the row and i % 2 the left or right pair of columns.
    for (int i = 0; i < int(editors.size()); ++i) {
        QWidget *e = editors[i];
        analog->addWidget(caption(e->accessibleName(), e, gbAnalog), 1 + i / 2, (i % 2) * 2);
        analog->addWidget(e, 1 + i / 2, (i % 2) * 2 + 1);
    }
    analog->addWidget(caption(QStringLiteral("Type"), cbAnalogType, gbAnalog), 4, 0);
    analog->addWidget(cbAnalogType, 4, 1, 1, 3);
    analog->addWidget(chFuel, 5, 0, 1, 4);
    analog->setRowStretch(5, 1);
    analog->setColumnStretch(1, 1);
    analog->setColumnStretch(3, 1);
    analog->setColumnMinimumWidth(1, 150);
    analog->setColumnMinimumWidth(3, 150);

    auto *left = new QVBoxLayout;
    left->addWidget(gbTavrin);
    left->addWidget(gbLimits);
    left->addWidget(gbBattery);
    left->addWidget(gbMask);
    left->addStretch();
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left);
    layout->addWidget(gbAnalog, 1);
}

void TfrmCarTypeEdit::buildFilterPage(QWidget *page)
{
    auto *gb = new QGroupBox(QStringLiteral("Accepted positions (X longitude, Y latitude, degrees)"), page);
    gb->setObjectName(QStringLiteral("gbFilter"));
    edtMinX = realEdit(QStringLiteral("edtMinX"), QStringLiteral("Minimal X"), gb);
    edtMaxX = realEdit(QStringLiteral("edtMaxX"), QStringLiteral("Maximal X"), gb);
    edtMinY = realEdit(QStringLiteral("edtMinY"), QStringLiteral("Minimal Y"), gb);
    edtMaxY = realEdit(QStringLiteral("edtMaxY"), QStringLiteral("Maximal Y"), gb);
    auto *grid = new QGridLayout(gb);
    // Minimal and maximal X on the first row, minimal and maximal Y on the second.
    QLineEdit *const order[] = {edtMinX, edtMaxX, edtMinY, edtMaxY};
    for (int i = 0; i < 4; ++i) {
        QLineEdit *e = order[i];
        e->setFixedWidth(110);
        grid->addWidget(caption(e->accessibleName(), e, gb), i / 2, (i % 2) * 2);
        grid->addWidget(e, i / 2, (i % 2) * 2 + 1);
    }
    grid->setColumnStretch(4, 1);

    btnNoFilter = button(QStringLiteral("btnNoFilter"), QStringLiteral("No filter"), page);
    btnFilterEurope = button(QStringLiteral("btnFilterEurope"), QStringLiteral("Europe filter"), page);
    btnFilterCroatia = button(QStringLiteral("btnFilterCroatia"), QStringLiteral("Croatia filter"), page);
    // Each preset only rewrites the four fields; the values reach the record through gatherRecord.
    connect(btnNoFilter, &QPushButton::clicked, this, [this] { applyFilter(TFilterPreset::NoFilter); });
    connect(btnFilterEurope, &QPushButton::clicked, this, [this] { applyFilter(TFilterPreset::Europe); });
    connect(btnFilterCroatia, &QPushButton::clicked, this, [this] { applyFilter(TFilterPreset::Croatia); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNoFilter);
    buttons->addWidget(btnFilterEurope);
    buttons->addWidget(btnFilterCroatia);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(gb);
    layout->addLayout(buttons);
    layout->addStretch();
}

void TfrmCarTypeEdit::buildRoutingPage(QWidget *page)
{
    edtPass = named(new QComboBox(page), QStringLiteral("edtPass"), QStringLiteral("Vehicle passableness"));
    edtPass->setMinimumContentsLength(40);
    edtPass->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Passableness is stored in m_record at once; index -1, from a cleared list, leaves the stored
    // ID as it is.
    connect(edtPass, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_record.CarPassTypeID = edtPass->itemData(index).toInt();
    });
    edtCapacity = named(new QDoubleSpinBox(page), QStringLiteral("edtCapacity"), QStringLiteral("Capacity"));
    edtCapacity->setDecimals(1);
    edtCapacity->setRange(0, 100000000);
    edtCapacity->setSuffix(QStringLiteral(" kg"));
    edtVolume = named(new QDoubleSpinBox(page), QStringLiteral("edtVolume"), QStringLiteral("Volume"));
    edtVolume->setDecimals(1);
    edtVolume->setRange(0, 10000000000.0);
    edtVolume->setSuffix(QStringLiteral(" l"));
    for (QDoubleSpinBox *e : {edtCapacity, edtVolume}) {
        e->setAlignment(Qt::AlignRight);
        e->setGroupSeparatorShown(true);
        e->setMinimumWidth(180);
    }

    auto *grid = new QGridLayout;
    grid->addWidget(caption(QStringLiteral("Vehicle passableness"), edtPass, page), 0, 0);
    grid->addWidget(edtPass, 0, 1);
    grid->addWidget(caption(QStringLiteral("Capacity"), edtCapacity, page), 1, 0);
    grid->addWidget(edtCapacity, 1, 1, Qt::AlignLeft);
    grid->addWidget(caption(QStringLiteral("Volume"), edtVolume, page), 2, 0);
    grid->addWidget(edtVolume, 2, 1, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addStretch();
}

void TfrmCarTypeEdit::buildCargoPage(QWidget *page)
{
    // The axle count can only be 0 or 1.
    edtAxelCount = intEdit(QStringLiteral("edtAxelCount"), QStringLiteral("Amount of axels"), 0, 1, page);
    edtAxelCount->setMinimumWidth(60);
    cxWeight = named(new QTableWidget(0, wcCount, page), QStringLiteral("cxWeight"), QStringLiteral("Weight classes"));
    cxWeight->setHorizontalHeaderLabels({QStringLiteral("Weight from"), QStringLiteral("Weight till"),
                                         QStringLiteral("Description"), QStringLiteral("Coefficient")});
    cxWeight->setItemDelegate(new TWeightDelegate(cxWeight));
    cxWeight->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxWeight->setSelectionMode(QAbstractItemView::SingleSelection);
    cxWeight->verticalHeader()->hide();
    cxWeight->horizontalHeader()->setSectionResizeMode(wcName, QHeaderView::Stretch);
    cxWeight->setColumnWidth(wcFrom, 110);
    cxWeight->setColumnWidth(wcTill, 110);
    cxWeight->setColumnWidth(wcKoef, 110);
    btnWeightAdd = button(QStringLiteral("btnWeightAdd"), QStringLiteral("Add weight class"), page);
    btnWeightDelete = button(QStringLiteral("btnWeightDelete"), QStringLiteral("Delete weight class"), page);
    connect(btnWeightAdd, &QPushButton::clicked, this, &TfrmCarTypeEdit::btnWeightAddClick);
    connect(btnWeightDelete, &QPushButton::clicked, this, &TfrmCarTypeEdit::btnWeightDeleteClick);
    // The delete button follows the grid's current row.
    connect(cxWeight, &QTableWidget::currentCellChanged, this, &TfrmCarTypeEdit::updateButtons);

    auto *axels = new QHBoxLayout;
    axels->addWidget(caption(QStringLiteral("Amount of axels"), edtAxelCount, page));
    axels->addWidget(edtAxelCount);
    axels->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnWeightAdd);
    buttons->addWidget(btnWeightDelete);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(axels);
    layout->addWidget(new QLabel(QStringLiteral("Weight classes"), page));
    layout->addWidget(cxWeight, 1);
    layout->addLayout(buttons);
}

// ---------------------------------------------------------------- setters

void TfrmCarTypeEdit::setContext(TConsoleContext &context)
{
    m_connection = context.connection();
    m_idBase = context.idBase();
}

void TfrmCarTypeEdit::setNewType()
{
    // ID 0 marks a type not yet saved; btnOkClick sets it back to 0 when the first save fails.
    m_isNewType = true;
    m_typeID = 0;
}

void TfrmCarTypeEdit::setEditType(int typeID)
{
    m_isNewType = false;
    m_typeID = typeID;
}

// ---------------------------------------------------------------- opening

void TfrmCarTypeEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show, so hiding and showing again keeps the user's edits.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfrmCarTypeEdit::FormShow()
{
    // Order matters: fillImageTypes resets CarImageID and fillPassTypes stores the first
    // passableness ID, both before loadData, which keeps that ID as the default for a new type.
    fillImageTypes();
    fillPassTypes();
    loadData();
    // The preview needs the loaded image ID and input words.
    DrawPreview();
    // setComboValue blocks the index signal, so the channel is shown by a direct call.
    setComboValue(edtAnalogIndex, 0);
    showAnalogChannel();
    edtName->setFocus();
}

void TfrmCarTypeEdit::fillImageTypes()
{
    const QSignalBlocker block(edtGroup);
    edtGroup->clear();
    // One item per image ID from 0 to MaxVeskType() inclusive, each with its ID as data.
    for (int i = 0; i <= MaxVeskType(); ++i)
        edtGroup->addItem(VeskTypeName(i), i);
    // Signals are blocked here, so m_record is set by hand to match the selection.
    edtGroup->setCurrentIndex(edtGroup->findData(0));
    m_record.CarImageID = 0;
}

void TfrmCarTypeEdit::fillPassTypes()
{
    const TCarPassChoice choice = LoadCarPassChoice(m_connection);
    // The error text is kept for showStatus; success clears it.
    m_passError = choice.Ok ? QString() : choice.ErrorText;
    {
        const QSignalBlocker block(edtPass);
        edtPass->clear();
        for (const TCarPassItem &item : choice.Rows)
            edtPass->addItem(item.Text, item.CarPassTypeID);
    }
    // Adding items under the blocker already selected item 0 silently; going to -1 and back makes
    // currentIndexChanged run, so the lambda stores the first item's ID, and an empty list stays
    // at -1.
    edtPass->setCurrentIndex(-1);
    edtPass->setCurrentIndex(edtPass->count() > 0 ? 0 : -1);
    showStatus();
}

void TfrmCarTypeEdit::loadData()
{
    TCarTypeRecord r;
    // r starts from TCarTypeRecord defaults; for a new type only the passableness comes from the
    // list.
    r.CarPassTypeID = m_record.CarPassTypeID;   // the first passableness
    m_loaded = true;
    m_typeError.clear();
    if (!m_isNewType) {
        // LoadCarType fills r in place.
        const TCarTypeLoad load = LoadCarType(m_connection, m_typeID, r);
        if (!load.Ok) {
            // A failed load keeps Ok disabled; a missing type shows its error text alone, any
            // other error gets a prefix.
            m_loaded = false;
            m_typeError = load.Missing ? load.ErrorText : QStringLiteral("Tip vozila nije učitan: ") + load.ErrorText;
        }
    }
    // m_record takes r whatever the load result.
    m_record = r;
    showRecord();
    showStatus();
    updateButtons();
}

// Puts m_record into the controls; no handler runs meanwhile.
void TfrmCarTypeEdit::showRecord()
{
    const TCarTypeRecord &r = m_record;
    edtName->setText(r.CarTypeName);
    setComboValue(edtGroup, r.CarImageID);
    edtTempSensors->setValue(r.TempSensors);
    edtMinTemp->setValue(r.MinTemp);
    edtMaxTemp->setValue(r.MaxTemp);
    edtMaxSpeed->setValue(r.MaxSpeed);
    edtMaxRPM->setValue(r.MaxRPM);
    edtUMin->setText(realText(r.Umin));
    edtUmax->setText(realText(r.Umax));
    edtMinX->setText(realText(r.Window.MinX));
    edtMaxX->setText(realText(r.Window.MaxX));
    edtMinY->setText(realText(r.Window.MinY));
    edtMaxY->setText(realText(r.Window.MaxY));
    // A passableness ID not in the list leaves no selection; the stored ID is not rewritten.
    setComboValue(edtPass, r.CarPassTypeID);
    edtCapacity->setValue(r.CarCapacity);
    edtVolume->setValue(r.CarVolume);
    edtAxelCount->setValue(r.AxelCount);

    // The grid is rebuilt from the record and then holds the weight classes until gatherRecord
    // reads them back.
    cxWeight->setRowCount(0);
    for (const TCarWeightClass &w : r.Weights)
        appendWeightRow(w);

    for (int i = 0; i < CarInputCount; ++i) {
        const TCarOutput &o = r.Outputs[size_t(i)];
        // setChecked emits toggled when the state changes, which enables or disables the
        // description through cbOutputNNClick.
        cbOutputNN[size_t(i)]->setChecked(o.Used);
        edtOutput[size_t(i)]->setText(o.Desc);
    }

    // Reads the stored words from a copy while the loop writes each normalised word back into
    // m_record.
    const std::array<quint32, CarInputCount> stored = r.InputConfig;
    for (int i = 0; i < CarInputCount; ++i) {
        // InputShownFor splits a stored word into the kind, the chosen item, the Add. state and
        // the word to keep.
        const TInputShown shown = InputShownFor(stored[size_t(i)]);
        m_record.InputConfig[size_t(i)] = shown.word;
        // showKind refills the configuration list before the choice is selected in it.
        showKind(i, shown.kind);
        setComboValue(cbConf[size_t(i)], shown.choice);
        const QSignalBlocker block(cbInputAdd[size_t(i)]);
        cbInputAdd[size_t(i)]->setChecked(shown.add);
    }

    // Mask LED n lights when bit n of TavrinMask is set.
    for (int n = 0; n < TavrinMaskCount; ++n)
        ledMask[size_t(n)]->setActive(r.TavrinMask & (1 << n));
    // Check box n shows sensor n + 1 of the padded Tavrin value.
    for (int n = 0; n < TavrinSensorCount; ++n)
        cbTavrin[size_t(n)]->setChecked(TavrinSensor(PaddedTavrin(r.Tavrin), n + 1));
}

// ---------------------------------------------------------------- inputs

void TfrmCarTypeEdit::ResetInputs()
{
    // Every input goes to no kind with a zero word and Add. unticked, without running
    // cbInputAddClick; the caller redraws the preview.
    for (int i = 0; i < CarInputCount; ++i) {
        m_record.InputConfig[size_t(i)] = 0;
        showKind(i, ikNone);
        const QSignalBlocker block(cbInputAdd[size_t(i)]);
        cbInputAdd[size_t(i)]->setChecked(false);
    }
}

void TfrmCarTypeEdit::fillConfList(int input, int kind)
{
    QComboBox *conf = cbConf[size_t(input)];
    const QSignalBlocker block(conf);
    conf->clear();
    switch (kind) {
    case ikSensor: {
        qint32 count = 0, scratch = 0;
        quint8 bytes = 0;
        QString text;
        // Only count is used; the other outputs land in throwaway variables, several of them
        // sharing scratch and bytes.
        VeskTypeDescribe(m_record.CarImageID, count, scratch, scratch, bytes, bytes, scratch, text);
        // SensorChoiceCount turns that count into the number of items, each with its index as
        // data.
        for (int i = 0; i < SensorChoiceCount(count); ++i)
            conf->addItem(GetVeskTypeDigSensorDescription(m_record.CarImageID, i), i);
        break;
    }
    case ikWarning:
        conf->addItem(QStringLiteral("Uskličnik"), 0);
        break;
    case ikBitGroup:
        // Sixteen items, Bit 0 to Bit 15, each with its bit number as data.
        for (int bit = 0; bit < 16; ++bit)
            conf->addItem(QStringLiteral("Bit %1").arg(bit), bit);
        break;
    default:
        break;
    }
    // addItem under the blocker selected the first item; the list is left without a selection so
    // callers choose one through setComboValue.
    conf->setCurrentIndex(-1);
}

// The kind box, its colour, the configuration list and the "Add." state of a kind.
void TfrmCarTypeEdit::showKind(int input, int kind)
{
    QComboBox *box = cbType[size_t(input)];
    setComboValue(box, kind);
    QPalette pal = box->palette();
    // The window's base colour is the default; a kind with a non-zero colour, such as a sensor,
    // replaces it.
    QColor color = palette().color(QPalette::Base);
    for (const auto &k : kKinds)
        if (k.value == kind && k.color)
            color = windowsColor(k.color);
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::Button, color);
    box->setPalette(pal);
    {
        const QSignalBlocker block(cbConf[size_t(input)]);
        cbConf[size_t(input)]->clear();
    }
    fillConfList(input, kind);
    // Add. can be set for every kind except none.
    cbInputAdd[size_t(input)]->setEnabled(kind != ikNone);
}

void TfrmCarTypeEdit::cbTypeChange(int input)
{
    const int kind = cbType[size_t(input)]->currentData().toInt();
    quint32 &word = m_record.InputConfig[size_t(input)];
    // The kind goes into the word first, then the list is rebuilt for it.
    word = InputWithKind(word, kind);
    showKind(input, kind);
    // Switching to no kind unticks Add.; setChecked does not emit clicked, so cbInputAddClick is
    // called by hand to clear the flag in the word.
    if (kind == ikNone && cbInputAdd[size_t(input)]->isChecked()) {
        cbInputAdd[size_t(input)]->setChecked(false);
        cbInputAddClick(input);
    }
    // Item 0 is selected and choice 0 written; for no kind the list is empty, so nothing is
    // selected, but the word still takes choice 0.
    setComboValue(cbConf[size_t(input)], 0);
    word = InputWithChoice(word, 0);
    DrawPreview();
}

void TfrmCarTypeEdit::cbConfChange(int input)
{
    QComboBox *conf = cbConf[size_t(input)];
    // -1 comes from a cleared or refilled list; the word is left unchanged.
    if (conf->currentIndex() < 0)
        return;
    quint32 &word = m_record.InputConfig[size_t(input)];
    word = InputWithChoice(word, conf->currentData().toInt());
    DrawPreview();
}

void TfrmCarTypeEdit::cbInputAddClick(int input)
{
    quint32 &word = m_record.InputConfig[size_t(input)];
    word = InputWithAdd(word, cbInputAdd[size_t(input)]->isChecked());
}

void TfrmCarTypeEdit::edtGroupChange()
{
    if (edtGroup->currentIndex() < 0)
        return;
    m_record.CarImageID = edtGroup->currentData().toInt();
    for (int i = 0; i < CarInputCount; ++i) {
        // Only sensor lists depend on the image type; warning and bit-group lists are the same for
        // every type.
        if (InputKind(m_record.InputConfig[size_t(i)]) != ikSensor)
            continue;
        // The chosen description index stays, even when the new type does not have it.
        const int chosen = qCountTrailingZeroBits(quint32(InputConfigBits(m_record.InputConfig[size_t(i)])) | 0x10000u);
        QComboBox *conf = cbConf[size_t(i)];
        {
            const QSignalBlocker block(conf);
            conf->clear();
        }
        fillConfList(i, ikSensor);
        // chosen is the lowest set bit of the configuration bits, capped at 16 by the OR when none
        // is set: bits 0b1000 give 3. If the new list has no item with that index, nothing is
        // selected and the word keeps its old choice.
        setComboValue(conf, chosen);
    }
    DrawPreview();
}

void TfrmCarTypeEdit::ledClick()
{
    DrawPreview();
}

void TfrmCarTypeEdit::ledHover(int input, bool inside)
{
    highlightRow(inside ? input : -1);
}

// Lime frame of the input, light blue of the output with the same number; -1 clears both.
void TfrmCarTypeEdit::highlightRow(int input)
{
    for (int i = 0; i < CarInputCount; ++i) {
        for (auto [frame, color] : {std::pair{pnInputRow[size_t(i)], kRowHover},
                                    std::pair{pnOutputRow[size_t(i)], kOutputHover}}) {
            QPalette pal = frame->palette();
            // Other rows take the dialog's window colour and lose auto-fill, so at most one input
            // and output pair is coloured at a time.
            pal.setColor(QPalette::Window, i == input ? color : palette().color(QPalette::Window));
            frame->setPalette(pal);
            frame->setAutoFillBackground(i == input);
        }
    }
}

void TfrmCarTypeEdit::DrawPreview()
{
    // Bit i of lit is set while LED i is on.
    quint16 lit = 0;
    for (int i = 0; i < CarInputCount; ++i)
        if (led[size_t(i)]->isActive())
            lit |= quint16(1u << i);
    // InputPreview turns the input words and the lit mask into the sensors, alarm and bitGroup
    // values used below.
    const TInputPreview p = InputPreview(m_record.InputConfig, lit);
    lbBitGroup->setText(QString::number(p.bitGroup));

    QImage image(VeskImageWidth, VeskImageHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    BeginVeskPaintImage();
    {
        // The painter lives in its own block so it ends before the image becomes a pixmap.
        QPainter painter(&image);
        const QByteArray values(16, '\0');
        VeskPaintImage(painter, m_record.CarImageID, p.sensors, 0, ledMotor->isActive(), values, 0, p.alarm);
    }
    imPreview->setPixmap(QPixmap::fromImage(image));
}

void TfrmCarTypeEdit::btnResetClick()
{
    ResetInputs();
    DrawPreview();
}

void TfrmCarTypeEdit::cbOutputClick()
{
    const bool on = cbOutput->isOn();
    pnInputs->setVisible(!on);
    pnOutputs->setVisible(on);
    // Reset only touches inputs, so it is disabled while the outputs show.
    btnReset->setEnabled(!on);
}

void TfrmCarTypeEdit::cbOutputNNClick(int output)
{
    edtOutput[size_t(output)]->setEnabled(cbOutputNN[size_t(output)]->isChecked());
}

// ---------------------------------------------------------------- analogue channels

int TfrmCarTypeEdit::analogIndex() const
{
    const int index = edtAnalogIndex->currentData().toInt();
    // Falls back to channel 0 when nothing is selected, since invalid data reads as 0, or when the
    // data is out of range.
    return index >= 0 && index < AnalogChannelCount ? index : 0;
}

void TfrmCarTypeEdit::edtAnalogIndexChange()
{
    showAnalogChannel();
}

void TfrmCarTypeEdit::showAnalogChannel()
{
    // The shown channel is also stored as AnalogIndex.
    m_record.AnalogIndex = analogIndex();
    const TAnalogChannel &c = m_record.Analog[size_t(m_record.AnalogIndex)];
    const QList<std::pair<QLineEdit *, float>> values = {{edtA, c.A}, {edtB, c.B}, {edtC, c.C}, {edtD, c.D}};
    for (const auto &[edit, value] : values) {
        // Blocked so filling the fields does not run analogEditChange, which would write each
        // float back through its rounded text.
        const QSignalBlocker block(edit);
        edit->setText(singleText(value));
    }
    {
        const QSignalBlocker block(edtTankSize);
        edtTankSize->setValue(c.Size);
    }
    setComboValue(cbAnalogType, int(c.Type));
    DrawChart();
}

void TfrmCarTypeEdit::analogEditChange()
{
    // Rewrites every field of the current channel from the controls, whichever one changed,
    // narrowing the coefficients to float.
    TAnalogChannel &c = m_record.Analog[size_t(analogIndex())];
    c.A = float(realOf(edtA));
    c.B = float(realOf(edtB));
    c.C = float(realOf(edtC));
    c.D = float(realOf(edtD));
    c.Size = edtTankSize->value();
    // Type keeps its old value while the type box has no selection.
    if (cbAnalogType->currentIndex() >= 0)
        c.Type = quint8(cbAnalogType->currentData().toInt());
    DrawChart();
}

void TfrmCarTypeEdit::DrawChart()
{
    const TAnalogChannel &c = m_record.Analog[size_t(analogIndex())];
    m_curveSeries->replace(AnalogCurvePoints(c));
    // The max line spans the whole x range at height Size, and the y axis ends 50 above it: Size
    // 1000 gives 0 to 1050.
    m_maxSeries->replace(QList<QPointF>{QPointF(0, c.Size), QPointF(AnalogChartEnd, c.Size)});
    m_axisX->setRange(0, AnalogChartEnd);
    m_axisY->setRange(0, c.Size + 50);
}

// ---------------------------------------------------------------- filter and cargo

void TfrmCarTypeEdit::applyFilter(TFilterPreset preset)
{
    const TPositionWindow w = FilterPresetWindow(preset);
    edtMinX->setText(realText(w.MinX));
    edtMaxX->setText(realText(w.MaxX));
    edtMinY->setText(realText(w.MinY));
    edtMaxY->setText(realText(w.MaxY));
}

void TfrmCarTypeEdit::appendWeightRow(const TCarWeightClass &w)
{
    const int row = cxWeight->rowCount();
    cxWeight->insertRow(row);
    // Values in WeightColumn order; EditRole keeps their types, so the delegate shows the
    // coefficient with five decimals.
    const QVariant values[wcCount] = {w.WeightFrom, w.WeightTill, w.WeightName, w.CargoKoef};
    for (int c = 0; c < wcCount; ++c) {
        auto *item = new QTableWidgetItem;
        item->setData(Qt::EditRole, values[c]);
        // Every column but the description is right-aligned.
        if (c != wcName)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cxWeight->setItem(row, c, item);
    }
}

void TfrmCarTypeEdit::btnWeightAddClick()
{
    // A default weight class, made current so the user can type into it at once.
    appendWeightRow({});
    const int row = cxWeight->rowCount() - 1;
    cxWeight->setCurrentCell(row, wcFrom);
    cxWeight->setFocus();
    updateButtons();
}

void TfrmCarTypeEdit::btnWeightDeleteClick()
{
    const int row = cxWeight->currentRow();
    if (row < 0)
        return;
    cxWeight->removeRow(row);
    updateButtons();
}

// ---------------------------------------------------------------- keys

bool TfrmCarTypeEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Any mouse move over the properties page itself clears the hover highlight; the event still
    // goes on below.
    if (watched == pcCarType->widget(0) && event->type() == QEvent::MouseMove)
        highlightRow(-1);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter in a filtered control moves focus onward past tab bars and is consumed, so the
        // dialog never treats it as accept.
        if (IsEnterKey(key->key()) && watched->isWidgetType()) {
            FocusNextPassingTabBars(this);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- saving

TCarTypeRecord TfrmCarTypeEdit::gatherRecord() const
{
    // Starts from m_record, which already holds the image, input words, analogue channels and
    // passableness; the rest is read from the controls.
    TCarTypeRecord r = m_record;
    r.CarTypeName = edtName->text();
    r.TempSensors = edtTempSensors->value();
    r.MinTemp = edtMinTemp->value();
    r.MaxTemp = edtMaxTemp->value();
    r.MaxSpeed = edtMaxSpeed->value();
    r.MaxRPM = edtMaxRPM->value();
    r.Umin = realOf(edtUMin);
    r.Umax = realOf(edtUmax);
    r.Window = {realOf(edtMinX), realOf(edtMaxX), realOf(edtMinY), realOf(edtMaxY)};
    r.CarCapacity = edtCapacity->value();
    r.CarVolume = edtVolume->value();
    r.AxelCount = edtAxelCount->value();
    // Check box n becomes bit n of sensors; TavrinWithSensors merges those bits into the stored
    // Tavrin value.
    quint8 sensors = 0;
    for (int n = 0; n < TavrinSensorCount; ++n)
        if (cbTavrin[size_t(n)]->isChecked())
            sensors |= quint8(1u << n);
    r.Tavrin = TavrinWithSensors(m_record.Tavrin, sensors);
    r.TavrinMask = 0;
    for (int n = 0; n < TavrinMaskCount; ++n)
        if (ledMask[size_t(n)]->isActive())
            r.TavrinMask |= 1 << n;
    for (int i = 0; i < CarInputCount; ++i)
        r.Outputs[size_t(i)] = {cbOutputNN[size_t(i)]->isChecked(), edtOutput[size_t(i)]->text()};
    r.AnalogIndex = analogIndex();
    r.Weights.clear();
    // A missing cell reads as an invalid variant, giving 0 or an empty text.
    for (int row = 0; row < cxWeight->rowCount(); ++row) {
        auto value = [&](int c) {
            const QTableWidgetItem *item = cxWeight->item(row, c);
            return item ? item->data(Qt::EditRole) : QVariant();
        };
        r.Weights.append({value(wcFrom).toInt(), value(wcTill).toInt(), value(wcName).toString(),
                          value(wcKoef).toDouble()});
    }
    return r;
}

void TfrmCarTypeEdit::btnOkClick()
{
    // A type that could not be read is never written over with defaults.
    if (!m_loaded)
        return;
    // A cell still being edited counts with what it shows.
    if (QWidget *editor = cxWeight->indexWidget(cxWeight->currentIndex()))
        cxWeight->itemDelegate()->setModelData(editor, cxWeight->model(), cxWeight->currentIndex());
    const TCarTypeRecord r = gatherRecord();
    try {
        // m_typeID takes the ID that SaveCarType returns.
        m_typeID = SaveCarType(m_connection, r, m_isNewType, m_typeID, m_idBase);
    } catch (const EDatabaseError &e) {
        // On failure a new type goes back to ID 0, the message is shown and the dialog stays open.
        if (m_isNewType)
            m_typeID = 0;
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    // After a save the type counts as existing, so a later save updates it.
    m_isNewType = false;
    accept();
}

void TfrmCarTypeEdit::btnCancelClick()
{
    reject();
}

void TfrmCarTypeEdit::showStatus()
{
    QStringList lines;
    if (!m_typeError.isEmpty())
        lines << m_typeError;
    if (!m_passError.isEmpty())
        lines << QStringLiteral("Prohodnosti vozila nisu učitane: ") + m_passError;
    lbStatus->setText(lines.join(QLatin1Char('\n')));
    // The label is hidden when neither error is set.
    lbStatus->setVisible(!lines.isEmpty());
}

void TfrmCarTypeEdit::updateButtons()
{
    // Ok depends only on whether the type was loaded.
    btnOk->setEnabled(m_loaded);
    btnWeightDelete->setEnabled(cxWeight->currentRow() >= 0);
}
