/*
 * Builds the control panel dialog in code and drives it through the call channel. Each button asks
 * for confirmation where needed, then passes an operation code and a parameter text to request,
 * which forwards them through RequestOperation and shows any database error. Answers arrive only
 * through tmControl: each tick polls the channel row, writes new status lines and errors to the
 * log pane, and for a schedule answer parses the text into the Schedule tab. The day controls are
 * found again by object name, so the names given in the constructor must match the dayMode,
 * dayTime and nightTime lookups. The timer runs only while the dialog is shown.
 */
#include "serverlink/vsk45Control.h"

#include "base/omxcDatabaseError.h"
#include "console/omxcConsoleContext.h"
#include "platform/displayformat.h"
#include "platform/prompt.h"
#include "serverlink/omxcCallChannel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Milliseconds between polls of the call channel row.
constexpr int kPollInterval = 2500;
// windowsColour reads this value with red in the lowest byte, green in the next and blue in the
// third.
constexpr quint32 kLogBackground = 5592405;
// Indexed by day minus one, in the order of TSchedule::Days.
const char *const kDayNames[ScheduleDayCount] = {"Monday", "Tuesday", "Wendesday", "Thusday",
                                                  "Friday", "Saturday", "Sunday"};

int secondsOf(const QTimeEdit *edit)
{
    // Milliseconds are truncated to whole seconds; within the editors' range the result is
    // 0..86399.
    return edit->time().msecsSinceStartOfDay() / 1000;
}

void setSeconds(QTimeEdit *edit, int seconds)
{
    // Out-of-range values are clamped rather than wrapped: -5 shows 00:00:00 and 90000 shows
    // 23:59:59.
    edit->setTime(QTime(0, 0).addSecs(std::clamp(seconds, 0, ScheduleLastSecond)));
}

QColor windowsColour(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The images of the three modes and of the vehicle items.
QIcon modeImage(int mode)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // drawArc takes its angles in sixteenths of a degree. smOff and any unknown mode fall to the
    // default image.
    switch (mode) {
    case smEvery:
        p.setPen(QPen(QColor(0x2e, 0x9a, 0x40), 2));
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 290 * 16);
        p.drawLine(QPointF(11.5, 1.5), QPointF(12, 5.5));
        p.drawLine(QPointF(12, 5.5), QPointF(8, 5));
        break;
    case smOnce:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0x70, 0xc8));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(8, 4), QPointF(8, 12));
        p.drawLine(QPointF(8, 4), QPointF(6, 6));
        break;
    default:
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
        break;
    }
    return QIcon(pm);
}

QIcon vehicleImage()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body(0x30, 0x70, 0xc8);
    p.setPen(QPen(body.darker(140), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 5), 1.5, 1.5);
    p.drawRoundedRect(QRectF(4.5, 3.5, 7, 4), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(3, 10.5, 3.5, 3.5));
    p.drawEllipse(QRectF(9.5, 10.5, 3.5, 3.5));
    return QIcon(pm);
}

QTimeEdit *timeEdit(const QString &name, const QString &accessibleName, QWidget *parent)
{
    auto *e = new QTimeEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(accessibleName);
    e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // The range matches ScheduleLastSecond, so every value secondsOf reads back fits the bounds
    // that ParseScheduleText applies.
    e->setTimeRange(QTime(0, 0, 0), QTime(23, 59, 59));
    return e;
}

QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(text);
    // Without auto-default, a focused button does not become the dialog's default, so Enter in a
    // time field does not send a command.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmControl::TfrmControl(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmControl"));
    setWindowTitle(QStringLiteral("Pelorin control panel"));
    resize(900, 520);

    lbCaption = new QLabel(QStringLiteral("Pelorin control panel"), this);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    QFont captionFont = lbCaption->font();
    captionFont.setBold(true);
    captionFont.setPointSizeF(captionFont.pointSizeF() * 1.4);
    lbCaption->setFont(captionFont);

    mLog = new QPlainTextEdit(this);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setAccessibleName(QStringLiteral("Log"));
    mLog->setReadOnly(true);
    mLog->setMaximumBlockCount(LogLineLimit);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette logPalette = mLog->palette();
    logPalette.setColor(QPalette::Base, windowsColour(kLogBackground));
    logPalette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    mLog->setPalette(logPalette);
    mLog->setMinimumWidth(300);

    pcControl = new QTabWidget(this);
    pcControl->setObjectName(QStringLiteral("pcControl"));
    pcControl->setAccessibleName(QStringLiteral("Control"));

    // Schedule
    tsSchedule = new QWidget(pcControl);
    tsSchedule->setObjectName(QStringLiteral("tsSchedule"));
    tsSchedule->setAccessibleName(QStringLiteral("Schedule"));
    auto *grid = new QGridLayout(tsSchedule);
    grid->setHorizontalSpacing(10);
    auto *dayHead = new QLabel(QStringLiteral("Day"), tsSchedule);
    auto *nightHead = new QLabel(QStringLiteral("Night"), tsSchedule);
    for (QLabel *l : {dayHead, nightHead}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    grid->addWidget(dayHead, 0, 2);
    grid->addWidget(nightHead, 0, 3);
    for (int day = 1; day <= ScheduleDayCount; ++day) {
        const QString name = QString::fromLatin1(kDayNames[day - 1]);
        auto *label = new QLabel(name, tsSchedule);
        auto *mode = new QComboBox(tsSchedule);
        // dayMode, dayTime and nightTime look up these names later, so changing one format means
        // changing the matching lookup.
        mode->setObjectName(QStringLiteral("cbDay%1").arg(day));
        mode->setAccessibleName(name);
        // The item data holds the mode number, which showSchedule finds with findData and
        // scheduleFromControls reads back.
        mode->addItem(modeImage(smOff), QStringLiteral("Off"), int(smOff));
        mode->addItem(modeImage(smEvery), QStringLiteral("Every"), int(smEvery));
        mode->addItem(modeImage(smOnce), QStringLiteral("Once"), int(smOnce));
        label->setBuddy(mode);
        QTimeEdit *dayCall = timeEdit(QStringLiteral("edtTime%1").arg(day), name + QStringLiteral(" day"), tsSchedule);
        QTimeEdit *nightCall =
            timeEdit(QStringLiteral("edtTimeN%1").arg(day), name + QStringLiteral(" night"), tsSchedule);
        grid->addWidget(label, day, 0);
        grid->addWidget(mode, day, 1);
        grid->addWidget(dayCall, day, 2);
        grid->addWidget(nightCall, day, 3);
        // day is captured by value, so each combo reports its own day number.
        connect(mode, &QComboBox::currentIndexChanged, this, [this, day] { cbDayPropertiesChange(day); });
    }
    edtDayFrom = timeEdit(QStringLiteral("edtDayFrom"), QStringLiteral("Day from"), tsSchedule);
    edtDayTill = timeEdit(QStringLiteral("edtDayTill"), QStringLiteral("Day to"), tsSchedule);
    edtNightFrom = timeEdit(QStringLiteral("edtNightFrom"), QStringLiteral("Night from"), tsSchedule);
    edtNightTill = timeEdit(QStringLiteral("edtNightTill"), QStringLiteral("Night to"), tsSchedule);
    // The night window is always derived from the day window, so these fields only display it.
    for (QTimeEdit *e : {edtNightFrom, edtNightTill}) {
        e->setReadOnly(true);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    // Rows 1..7 hold the days and this row is a spacer. The window lines take the next two rows,
    // then come another spacer, the buttons and a stretching row.
    const int windowRow = ScheduleDayCount + 1;
    // "to" and the end sit under the day and night columns.
    auto windowLine = [&](int row, const QString &fromText, QTimeEdit *from, QTimeEdit *till) {
        auto *fromLabel = new QLabel(fromText, tsSchedule);
        fromLabel->setBuddy(from);
        auto *toLabel = new QLabel(QStringLiteral("to"), tsSchedule);
        toLabel->setBuddy(till);
        toLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(fromLabel, row, 0);
        grid->addWidget(from, row, 1);
        grid->addWidget(toLabel, row, 2);
        grid->addWidget(till, row, 3);
    };
    grid->setRowMinimumHeight(windowRow, 8);
    windowLine(windowRow + 1, QStringLiteral("Day from"), edtDayFrom, edtDayTill);
    windowLine(windowRow + 2, QStringLiteral("Night from"), edtNightFrom, edtNightTill);
    // Every time field as wide as one with buttons.
    const int timeWidth = edtDayFrom->sizeHint().width();
    // Only direct children are found; every time editor was created with tsSchedule as its parent.
    for (QTimeEdit *e : tsSchedule->findChildren<QTimeEdit *>(Qt::FindDirectChildrenOnly))
        e->setFixedWidth(timeWidth);
    btnSetSchInterval = button("btnSetSchInterval", QStringLiteral("Set schedule interval"), tsSchedule);
    btnSchNow = button("btnSchNow", QStringLiteral("Start now"), tsSchedule);
    btnGetSchStatus = button("btnGetSchStatus", QStringLiteral("Get schedule mode status"), tsSchedule);
    auto *scheduleButtons = new QHBoxLayout;
    scheduleButtons->setSpacing(8);
    scheduleButtons->addWidget(btnSetSchInterval);
    scheduleButtons->addWidget(btnSchNow);
    scheduleButtons->addWidget(btnGetSchStatus);
    scheduleButtons->addStretch(1);
    grid->setRowMinimumHeight(windowRow + 3, 8);
    grid->addLayout(scheduleButtons, windowRow + 4, 0, 1, 5);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(windowRow + 5, 1);
    // editingFinished fires on Enter or loss of focus, so the window is corrected once per edit
    // and not on every keystroke.
    connect(edtDayFrom, &QTimeEdit::editingFinished, this, [this] { edtDayFromPropertiesChange(); });
    connect(edtDayTill, &QTimeEdit::editingFinished, this, [this] { edtDayTillPropertiesChange(); });
    connect(btnSetSchInterval, &QPushButton::clicked, this, [this] { btnSetSchIntervalClick(); });
    connect(btnSchNow, &QPushButton::clicked, this, [this] { btnSchNowClick(); });
    connect(btnGetSchStatus, &QPushButton::clicked, this, [this] { btnGetSchStatusClick(); });
    pcControl->addTab(tsSchedule, QStringLiteral("Schedule"));

    // Manual
    tsLine = new QWidget(pcControl);
    tsLine->setObjectName(QStringLiteral("tsLine"));
    tsLine->setAccessibleName(QStringLiteral("Manual"));
    auto *manual = new QVBoxLayout(tsLine);
    cbVehicles = new QComboBox(tsLine);
    cbVehicles->setObjectName(QStringLiteral("cbVehicles"));
    cbVehicles->setAccessibleName(QStringLiteral("Vehicle"));
    cbVehicles->setMinimumWidth(220);
    cbVehicles->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    btnStartForOne = button("btnStartForOne", QStringLiteral("Read memory for selected vehicle"), tsLine);
    auto *vehicleRow = new QHBoxLayout;
    auto *vehicleLabel = new QLabel(QStringLiteral("Vehicle"), tsLine);
    vehicleLabel->setBuddy(cbVehicles);
    vehicleRow->addWidget(vehicleLabel);
    vehicleRow->addWidget(cbVehicles);
    vehicleRow->addWidget(btnStartForOne);
    vehicleRow->addStretch(1);
    manual->addLayout(vehicleRow);
    auto *lineGroup = new QGroupBox(QStringLiteral(" Line status "), tsLine);
    lineGroup->setObjectName(QStringLiteral("gbLineStatus"));
    lineGroup->setAccessibleName(QStringLiteral("Line status"));
    edtLine = new QSpinBox(lineGroup);
    edtLine->setObjectName(QStringLiteral("edtLine"));
    edtLine->setAccessibleName(QStringLiteral("Line ID"));
    edtLine->setRange(1, 1000);
    edtLine->setValue(1);
    cxButton2 = button("cxButton2", QStringLiteral("Get read status"), lineGroup);
    cxButton1 = button("cxButton1", QStringLiteral("Get status"), lineGroup);
    auto *lineLayout = new QHBoxLayout(lineGroup);
    lineLayout->setSpacing(8);
    auto *lineLabel = new QLabel(QStringLiteral("Line ID"), lineGroup);
    lineLabel->setBuddy(edtLine);
    lineLayout->addWidget(lineLabel);
    lineLayout->addWidget(edtLine);
    lineLayout->addWidget(cxButton2);
    lineLayout->addWidget(cxButton1);
    lineLayout->addStretch(1);
    manual->addWidget(lineGroup);
    manual->addStretch(1);
    connect(btnStartForOne, &QPushButton::clicked, this, [this] { btnStartForOneClick(); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    pcControl->addTab(tsLine, QStringLiteral("Manual"));

    tmControl = new QTimer(this);
    tmControl->setObjectName(QStringLiteral("tmControl"));
    // The timer is only configured here; FormShow starts it.
    tmControl->setInterval(kPollInterval);
    connect(tmControl, &QTimer::timeout, this, [this] { tmControlTimer(); });

    auto *btnClose = button("btnClose", QStringLiteral("Close"), this);
    // accept goes through done, which stops the timer.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *body = new QHBoxLayout;
    body->addWidget(mLog, 2);
    body->addWidget(pcControl, 3);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbCaption);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);

    // Every combo starts on Off, so this disables and zeroes both call times of each day.
    for (int day = 1; day <= ScheduleDayCount; ++day)
        cbDayPropertiesChange(day);
}

TfrmControl::~TfrmControl() = default;

void TfrmControl::setContext(TConsoleContext &context)
{
    m_connection = context.connection();
    m_userID = context.user().UserID;
    m_connectionID = context.connectionID();
    // Later changes of the connection number are followed, so requests and polls use the current
    // one. The connection is tied to this dialog and ends with it.
    connect(&context, &TConsoleContext::connectionIDChanged, this, [this](int id) { m_connectionID = id; });
}

void TfrmControl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The plan reset and the vehicle reload happen on the first show only. hideEvent stopped the
    // timer, so a later show only restarts it.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    } else {
        // Back from minimised: polling goes on.
        tmControl->start();
    }
}

void TfrmControl::hideEvent(QHideEvent *event)
{
    FormClose();
    QDialog::hideEvent(event);
}

void TfrmControl::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmControl::FormShow()
{
    // The controls start from an empty plan, with all days off and all times 0, until a schedule
    // answer replaces it.
    m_schedule = TSchedule();
    acRefreshSchedule();
    // Started before the version request, so a later tick picks up its answer.
    tmControl->start();
    request(coGetVersion, QString());
    acRefreshCarList();
    pcControl->setCurrentWidget(tsSchedule);
}

void TfrmControl::FormClose()
{
    tmControl->stop();
}

QWidget *TfrmControl::GetControlByName(QWidget *tab, const QString &name)
{
    // A null tab gives nullptr, as does a name with no direct child.
    return tab ? tab->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

QComboBox *TfrmControl::dayMode(int day) const
{
    return qobject_cast<QComboBox *>(GetControlByName(tsSchedule, QStringLiteral("cbDay%1").arg(day)));
}

QTimeEdit *TfrmControl::dayTime(int day) const
{
    return qobject_cast<QTimeEdit *>(GetControlByName(tsSchedule, QStringLiteral("edtTime%1").arg(day)));
}

QTimeEdit *TfrmControl::nightTime(int day) const
{
    return qobject_cast<QTimeEdit *>(GetControlByName(tsSchedule, QStringLiteral("edtTimeN%1").arg(day)));
}

void TfrmControl::acRefreshSchedule()
{
    showSchedule(m_schedule);
}

void TfrmControl::showSchedule(const TSchedule &s)
{
    for (int day = 1; day <= ScheduleDayCount; ++day) {
        const TScheduleDay &d = s.Days[size_t(day - 1)];
        setSeconds(dayTime(day), d.DaySeconds);
        setSeconds(nightTime(day), d.NightSeconds);
        QComboBox *mode = dayMode(day);
        // Blocks currentIndexChanged so the day's handler does not run while the times are being
        // set; it is called explicitly below, after both times.
        const QSignalBlocker block(mode);
        // An unknown mode gives findData -1, which max turns into index 0, Off.
        mode->setCurrentIndex(std::max(0, mode->findData(d.Mode)));
        // The times the mode does not use are cleared.
        cbDayPropertiesChange(day);
    }
    // The received window is put in order before it is shown, as if its start had been edited.
    showDayWindow(FitDayWindow(s.DayFrom, s.DayTill));
}

void TfrmControl::showDayWindow(const TDayWindow &w)
{
    setSeconds(edtDayFrom, w.From);
    setSeconds(edtDayTill, w.Till);
    setSeconds(edtNightFrom, w.NightFrom);
    setSeconds(edtNightTill, w.NightTill);
}

TSchedule TfrmControl::scheduleFromControls() const
{
    TSchedule s;
    for (int day = 1; day <= ScheduleDayCount; ++day) {
        TScheduleDay &d = s.Days[size_t(day - 1)];
        // cbDayPropertiesChange zeroed the times of disabled fields, so those go out as 0. The
        // night window is not part of the schedule.
        d.Mode = dayMode(day)->currentData().toInt();
        d.DaySeconds = secondsOf(dayTime(day));
        d.NightSeconds = secondsOf(nightTime(day));
    }
    s.DayFrom = secondsOf(edtDayFrom);
    s.DayTill = secondsOf(edtDayTill);
    return s;
}

void TfrmControl::cbDayPropertiesChange(int day)
{
    const int mode = dayMode(day)->currentData().toInt();
    QTimeEdit *dayCall = dayTime(day);
    QTimeEdit *nightCall = nightTime(day);
    // Off disables both times and Once only the night time; Every keeps both enabled.
    dayCall->setEnabled(ModeUsesDayTime(mode));
    nightCall->setEnabled(ModeUsesNightTime(mode));
    if (!dayCall->isEnabled())
        setSeconds(dayCall, 0);
    if (!nightCall->isEnabled())
        setSeconds(nightCall, 0);
}

void TfrmControl::edtDayFromPropertiesChange()
{
    showDayWindow(DayFromChanged(secondsOf(edtDayFrom), secondsOf(edtDayTill)));
}

void TfrmControl::edtDayTillPropertiesChange()
{
    showDayWindow(DayTillChanged(secondsOf(edtDayFrom), secondsOf(edtDayTill)));
}

bool TfrmControl::request(int operation, const QString &parameters)
{
    // Only EDatabaseError is caught: it is shown to the user and false is returned.
    try {
        RequestOperation(m_connectionID, operation, parameters, m_connection, m_userID);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return false;
    }
    return true;
}

void TfrmControl::log(const QString &time, const QString &text)
{
    mLog->appendPlainText(QStringLiteral("\u2022 [") + time + QStringLiteral("] ") + text);
    QScrollBar *bar = mLog->verticalScrollBar();
    // Keeps the newest line in view after each append.
    bar->setValue(bar->maximum());
}

void TfrmControl::acRefreshCarList()
{
    // Cleared first, so a failed read leaves the list empty, with the error in the log.
    cbVehicles->clear();
    const TCallVehicleChoice vehicles = LoadCallVehicles(m_connection);
    if (!vehicles.Ok) {
        log(LongTimeText(TDateTime::now()), QStringLiteral("Vozila nisu pročitana: ") + vehicles.ErrorText);
        return;
    }
    const QIcon image = vehicleImage();
    for (const TCallVehicleChoice::Item &car : vehicles.Rows)
        cbVehicles->addItem(image, car.CarName, car.CarID);
    const int focused = m_focusedCarID != 0 ? cbVehicles->findData(m_focusedCarID) : -1;
    // The focused car is selected when it is in the list; otherwise the first item, or no
    // selection for an empty list.
    cbVehicles->setCurrentIndex(focused >= 0 ? focused : (cbVehicles->count() > 0 ? 0 : -1));
}

void TfrmControl::tmControlTimer()
{
    TCallResponse r;
    try {
        r = PollResponse(m_connectionID, m_connection);
    } catch (const EDatabaseError &e) {
        // Every tick may fail alike: the log says it once.
        if (e.message() != m_pollError) {
            m_pollError = e.message();
            log(LongTimeText(TDateTime::now()), e.message());
        }
        return;
    }
    if (r.ReadFailed) {
        if (r.ErrorText != m_pollError) {
            m_pollError = r.ErrorText;
            log(LongTimeText(TDateTime::now()), r.ErrorText);
        }
    } else {
        // A good read clears the remembered error, so a failure that comes back is logged again.
        m_pollError.clear();
    }
    if (!r.Status.isEmpty())
        log(LongTimeText(r.Time), r.Status);
    // Only a schedule answer updates the controls; any other answer reaches the log only through
    // Status.
    if (r.Code == coGetScheduleLeft)
        showSchedule(ParseScheduleText(r.Text));
}

void TfrmControl::btnSetSchIntervalClick()
{
    if (!Prompt().confirm(this, QStringLiteral("Promjena postavki plana rada. Nastaviti?")))
        return;
    // The parameter is the schedule text built from the current controls, not from m_schedule.
    request(coSetSchedule, ScheduleText(scheduleFromControls()));
}

void TfrmControl::btnSchNowClick()
{
    if (!Prompt().confirm(this, QStringLiteral("Pokretanje plana rada. Nastaviti?")))
        return;
    request(coStartSchedule, QString());
}

void TfrmControl::btnGetSchStatusClick()
{
    request(coGetScheduleLeft, QString());
}

void TfrmControl::btnStartForOneClick()
{
    // With no selection, currentIndex is -1 and carID stays 0, so the click does nothing and shows
    // no prompt.
    const int carID = cbVehicles->currentIndex() >= 0 ? cbVehicles->currentData().toInt() : 0;
    if (carID == 0)
        return;
    if (!Prompt().confirm(this, QStringLiteral("Pokretanje plana rada. Nastaviti?")))
        return;
    request(coStartScheduleOneVehicle, QString::number(carID));
}

void TfrmControl::cxButton1Click()
{
    // The spin box value, 1..1000, is sent as decimal text; cxButton2 sends the same line number
    // for the read status.
    request(coGetLineStatus, QString::number(edtLine->value()));
}

void TfrmControl::cxButton2Click()
{
    request(coGetReadStatus, QString::number(edtLine->value()));
}
