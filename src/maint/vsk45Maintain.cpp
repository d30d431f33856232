/*
 * Modal dialog that runs a repair pass, either GPS errors fix or Motor fix, over a date period in
 * test mode or for real with a log file. Test and Fix set m_testMode; Fix also opens the repair
 * log first. runSelected then dispatches on the checked radio button. runPass builds a TOMXRepair
 * on its own connection and runs it on a QThread, forwarding line, vehicle and position callbacks
 * to the GUI thread with queued invocations that fill the memo and the two progress bars.
 * passFinished joins the thread, logs a connect failure, closes the log, releases the repair and
 * connection objects and clears m_running, which gates every action and closing.
 */
#include "maint/vsk45Maintain.h"
#include "platform/banner.h"
#include "console/omxcConsoleContext.h"
#include "db/omxcConnectionCopy.h"
#include "logs/vsk45PeriodEvents.h"
#include "platform/calendardialog.h"
#include "platform/displayformat.h"
#include "platform/plaintext.h"
#include "platform/prompt.h"
#include "settings/DataDir.h"

#include <QAction>
#include <climits>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Draws a 16x16 calendar glyph: a white page with a blue header strip and a grid of 12 dots (three
// rows by four columns), used as the period field's button.
QIcon calendarIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(70, 70, 70));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(40, 90, 170));
    p.setPen(QColor(100, 100, 100));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    return QIcon(pm);
}

// Sets both names and returns the same pointer, so a freshly created widget can be wrapped inline
// where it is assigned.
template <typename W>
W *named(W *widget, const char *name, const QString &accessible)
{
    widget->setObjectName(QLatin1String(name));
    widget->setAccessibleName(accessible);
    return widget;
}

QPushButton *button(const QString &caption, const char *name, QWidget *parent)
{
    auto *b = named(new QPushButton(caption, parent), name, caption);
    // Auto-default is off so Enter in the dialog does not trigger Test, Fix or Close by accident.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmMaintain::TfrmMaintain(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMaintain"));
    setWindowTitle(QStringLiteral("Maintain"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    lbBanner = NewBanner(QStringLiteral("Maintain"), this);

    auto *lbPeriod = new QLabel(QStringLiteral("Period"), this);
    QFont bold = lbPeriod->font();
    bold.setBold(true);
    lbPeriod->setFont(bold);
    edtNovo = named(new QLineEdit(this), "edtNovo", QStringLiteral("Period"));
    edtNovo->setReadOnly(true);
    edtNovo->setAlignment(Qt::AlignCenter);
    edtNovo->setFont(bold);
    lbPeriod->setBuddy(edtNovo);
    // The trailing action turns the read-only period field into a button; its trigger opens the
    // period dialog below the field.
    QAction *glyph = edtNovo->addAction(calendarIcon(), QLineEdit::TrailingPosition);
    glyph->setObjectName(QStringLiteral("edtNovoButton"));
    glyph->setToolTip(QStringLiteral("Odaberite period"));
    connect(glyph, &QAction::triggered, this, &TfrmMaintain::edtNovoPropertiesButtonClick);

    rgOperation = named(new QGroupBox(QStringLiteral(" Operation "), this), "rgOperation", QStringLiteral("Operation"));
    rbGPSFix = named(new QRadioButton(QStringLiteral("GPS errors fix"), rgOperation), "rbGPSFix",
                     QStringLiteral("GPS errors fix"));
    rbMotorFix = named(new QRadioButton(QStringLiteral("Motor fix"), rgOperation), "rbMotorFix",
                       QStringLiteral("Motor fix"));
    rbGPSFix->setChecked(true);
    auto *operationItems = new QVBoxLayout(rgOperation);
    operationItems->addWidget(rbGPSFix);
    operationItems->addWidget(rbMotorFix);

    gbOperation = named(new QGroupBox(QStringLiteral(" Operation "), this), "gbOperation", QStringLiteral("Operation"));
    btnTest = button(QStringLiteral("Test"), "btnTest", gbOperation);
    btnFix = button(QStringLiteral("Fix!"), "btnFix", gbOperation);
    btnCancel = button(QStringLiteral("Cancel"), "btnCancel", gbOperation);
    btnShowLog = button(QStringLiteral("Show log"), "btnShowLog", gbOperation);
    auto *operationButtons = new QGridLayout(gbOperation);
    operationButtons->addWidget(btnTest, 0, 0);
    operationButtons->addWidget(btnFix, 0, 1);
    operationButtons->addWidget(btnCancel, 1, 0);
    operationButtons->addWidget(btnShowLog, 1, 1);

    mLog = named(new QPlainTextEdit(this), "mLog", QStringLiteral("Log"));
    mLog->setReadOnly(true);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mLog->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *lbVehiclesCaption = new QLabel(QStringLiteral("Vehicles"), this);
    auto *lbPositionsCaption = new QLabel(QStringLiteral("Positions"), this);
    pbVehicles = named(new QProgressBar(this), "pbVehicles", QStringLiteral("Vehicles"));
    pbPositions = named(new QProgressBar(this), "pbPositions", QStringLiteral("Positions"));
    for (QProgressBar *bar : {pbVehicles, pbPositions}) {
        // A 0..1 range at 0 shows an empty bar until the first vehicle or position report sets a
        // real range.
        bar->setRange(0, 1);
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    lbVehiclesCaption->setBuddy(pbVehicles);
    lbPositionsCaption->setBuddy(pbPositions);
    lbVehicles = named(new TNameLabel(this), "lbVehicles", QStringLiteral("Vehicle"));
    lbPositions = named(new QLabel(this), "lbPositions", QStringLiteral("Position"));

    btnClose = button(QStringLiteral("Close"), "btnClose", this);

    auto *periodRow = new QHBoxLayout;
    periodRow->addWidget(lbPeriod);
    periodRow->addWidget(edtNovo, 1);
    auto *operationRow = new QHBoxLayout;
    operationRow->addWidget(rgOperation, 1);
    operationRow->addWidget(gbOperation, 1);
    auto *progress = new QGridLayout;
    progress->setColumnStretch(1, 1);
    progress->setHorizontalSpacing(8);
    progress->addWidget(lbVehiclesCaption, 0, 0);
    progress->addWidget(pbVehicles, 0, 1);
    progress->addWidget(lbVehicles, 1, 1);
    progress->addWidget(lbPositionsCaption, 2, 0);
    progress->addWidget(pbPositions, 2, 1);
    progress->addWidget(lbPositions, 3, 1);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(btnClose);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->setSpacing(8);
    body->addLayout(periodRow);
    body->addLayout(operationRow);
    body->addWidget(mLog, 1);
    body->addLayout(progress);
    body->addLayout(closeRow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lbBanner);
    layout->addLayout(body, 1);
    setFixedSize(520, 560);

    dlgPeriod = new TPeriodDialog(this);
    dlgPeriod->setObjectName(QStringLiteral("dlgPeriod"));
    ConfigurePeriodDialog(dlgPeriod);

    connect(btnTest, &QPushButton::clicked, this, &TfrmMaintain::btnTestClick);
    connect(btnFix, &QPushButton::clicked, this, &TfrmMaintain::btnFixClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMaintain::btnCancelClick);
    connect(btnShowLog, &QPushButton::clicked, this, &TfrmMaintain::btnShowLogClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmMaintain::btnCloseClick);
    // Default opener for the log file; a test can swap it through m_openFile since btnShowLogClick
    // only calls this function object.
    m_openFile = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    // FormCreate
    const TDateTime today = TDateTime::today();
    // The default period runs from January 1 of the current year to today.
    m_start = TDateTime::fromDate(today.date().year(), 1, 1);
    m_end = today;
    m_dataDir = DataDirPath();
    acUpdatePeriodExecute();
    updateButtons();
}

TfrmMaintain::~TfrmMaintain()
{
    if (m_worker) {
        // The worker captures the repair and connection by raw pointer, so cancel and wait must
        // finish before those unique_ptrs are destroyed with the dialog.
        m_repair->cancel();
        m_worker->wait();
        delete m_worker;
    }
}

void TfrmMaintain::setContext(TConsoleContext &context)
{
    m_connection = context.connection();
    m_dataDir = context.dataDir();
    // Makes sure the data folder exists, since the repair log path is built inside it.
    EnsureDataDir(m_dataDir);
}

void TfrmMaintain::setPeriod(TDateTime start, TDateTime end)
{
    // Only the date parts are kept, so any time of day passed in is dropped.
    m_start = start.datePart();
    m_end = end.datePart();
    acUpdatePeriodExecute();
}

QString TfrmMaintain::logPath() const { return RepairLogPath(m_dataDir); }

void TfrmMaintain::acUpdatePeriodExecute() { edtNovo->setText(PeriodText(m_start, m_end)); }

void TfrmMaintain::edtNovoPropertiesButtonClick()
{
    if (m_running)
        return;
    dlgPeriod->setStartDate(m_start.date());
    dlgPeriod->setFinishDate(m_end.date());
    dlgPeriod->setDisplayMonth(m_start.date().year(), m_start.date().month());
    // The popup is at least as wide as the period field and is placed right under it, like a
    // drop-down.
    dlgPeriod->resize(qMax(edtNovo->width(), dlgPeriod->minimumSizeHint().width()), dlgPeriod->height());
    dlgPeriod->move(edtNovo->mapToGlobal(QPoint(0, edtNovo->height())));
    // m_runDialog, when set, replaces the modal execute call; either way a false result leaves the
    // period untouched.
    const bool confirmed = m_runDialog ? m_runDialog(dlgPeriod) : dlgPeriod->execute();
    if (!confirmed)
        return;
    QDate from = dlgPeriod->startDate(), to = dlgPeriod->finishDate();
    // Reversed picks are accepted: choosing the 10th as start and the 1st as finish stores the 1st
    // to the 10th.
    if (to < from)
        std::swap(from, to);
    m_start = TDateTime::fromDate(from.year(), from.month(), from.day());
    m_end = TDateTime::fromDate(to.year(), to.month(), to.day());
    acUpdatePeriodExecute();
}

void TfrmMaintain::btnTestClick()
{
    if (m_running)
        return;
    m_testMode = true;
    runSelected();
}

void TfrmMaintain::btnFixClick()
{
    if (m_running)
        return;
    auto file = std::make_unique<QFile>(logPath());
    QString error;
    // The log must open before anything runs; on failure no pass starts and m_testMode keeps its
    // previous value.
    if (!OpenRepairLog(*file, &error)) {
        Prompt().message(this, QStringLiteral("Datoteka dnevnika se ne može otvoriti: ") + error, IPrompt::Error);
        return;
    }
    m_logFile = std::move(file);
    m_testMode = false;
    runSelected();
}

void TfrmMaintain::runSelected()
{
    // Any state other than Motor fix checked, including the initial one, runs the GPS fix.
    if (rbMotorFix->isChecked())
        acMotorFixExecute();
    else
        acGPSFixExecute();
}

void TfrmMaintain::btnCancelClick()
{
    // Cancel only asks the repair to stop; the pass ends and cleanup happens in passFinished.
    if (m_running && m_repair)
        m_repair->cancel();
}

void TfrmMaintain::btnShowLogClick()
{
    const QString path = logPath();
    if (!QFile::exists(path))
        return;
    // A missing log is ignored silently; only a failed open of an existing file is reported.
    if (!m_openFile(path))
        Prompt().message(this, QStringLiteral("Datoteka %1 se ne može otvoriti.").arg(path), IPrompt::Error);
}

void TfrmMaintain::btnCloseClick()
{
    if (!m_running)
        accept();
}

void TfrmMaintain::reject()
{
    // Escape and other rejects end the dialog through accept, and only when no pass is running.
    if (!m_running)
        accept();
}

void TfrmMaintain::closeEvent(QCloseEvent *event)
{
    // Closing is refused while the worker is running, because it writes into m_result and posts to
    // this dialog.
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmMaintain::runPass(TRepairPass pass)
{
    m_running = true;
    updateButtons();
    mLog->clear();
    for (QProgressBar *bar : {pbVehicles, pbPositions}) {
        bar->setRange(0, 1);
        bar->setValue(0);
    }
    lbVehicles->clear();
    lbPositions->clear();
    // Reset before the thread starts, because the worker writes the result directly through a
    // pointer.
    m_result = TRepairResult();

    TRepairOptions options;
    options.Pass = pass;
    options.Start = m_start;
    options.End = m_end;
    options.TestMode = m_testMode;
    // In test mode the repair gets no log file, so nothing is written to disk.
    options.Log = m_testMode ? nullptr : m_logFile.get();
    // The worker gets its own connection object, built from m_connection or default when there is
    // none; it is connected and disconnected inside the thread only.
    m_workerConnection = m_connection ? NewConnectionLike(*m_connection) : std::make_unique<TZConnection>();
    m_repair = std::make_unique<TOMXRepair>(m_workerConnection.get());
    // Callbacks fire on the worker thread; each one posts a queued lambda so that widgets are
    // touched only on the GUI thread.
    m_repair->onLine = [this](const QString &line) {
        QMetaObject::invokeMethod(this, [this, line] { mLog->appendPlainText(line); }, Qt::QueuedConnection);
    };
    m_repair->onVehicle = [this](int index, int count, const QString &name) {
        QMetaObject::invokeMethod(
            this, [this, index, count, name] { vehicleStarted(index, count, name); }, Qt::QueuedConnection);
    };
    m_repair->onPosition = [this](qint64 index, qint64 count, TDateTime time) {
        QMetaObject::invokeMethod(
            this, [this, index, count, time] { positionReached(index, count, time); }, Qt::QueuedConnection);
    };
    TZConnection *connection = m_workerConnection.get();
    TOMXRepair *repair = m_repair.get();
    TRepairResult *result = &m_result;
    // The lambda captures raw pointers instead of this; they stay valid until passFinished resets
    // the owners after wait.
    m_worker = QThread::create([connection, repair, result, options] {
        try {
            // A connect failure fills the result and skips run entirely, so the memo stays empty
            // and passFinished logs the error.
            connection->Connect();
        } catch (const EDatabaseError &e) {
            result->Failed = true;
            result->ErrorText = e.message();
            return;
        }
        *result = repair->run(options);
        connection->Disconnect();
    });
    connect(m_worker, &QThread::finished, this, &TfrmMaintain::passFinished);
    m_worker->start();
}

void TfrmMaintain::vehicleStarted(int index, int count, const QString &name)
{
    lbVehicles->setName(name);
    // The range is at least 1 so an empty vehicle list still gives a valid bar. Index 0 of 5 shows
    // 1/5, because the value is index plus one.
    pbVehicles->setRange(0, qMax(1, count));
    pbVehicles->setValue(index + 1);
    pbPositions->setRange(0, 1);
    pbPositions->setValue(0);
    lbPositions->clear();
}

void TfrmMaintain::positionReached(qint64 index, qint64 count, TDateTime time)
{
    // Bars count in int; a vehicle's positions are scaled down when there are more.
    const int shift = count > INT_MAX ? 8 : 0;
    // A negative count means the total is unknown; a 0..0 range turns the bar into a busy
    // indicator and no value is set.
    if (count < 0)
        pbPositions->setRange(0, 0);
    else
        pbPositions->setRange(0, int(qMax<qint64>(1, count >> shift)));
    // The value is capped at count and shifted like the range. With 3000000000 positions the range
    // becomes 11718750 and index 2999999999 maps to the same top value.
    if (count >= 0)
        pbPositions->setValue(int(qMin(index + 1, count) >> shift));
    lbPositions->setText(DateTimeText(time));
}

void TfrmMaintain::AddLog(const QString &text)
{
    const TDateTime now = TDateTime::now();
    mLog->appendPlainText(RepairMemoLine(text, now));
    // The file line is written and flushed only for a real fix with an open log, so the disk copy
    // keeps up with the memo even if the program stops.
    if (!m_testMode && m_logFile && m_logFile->isOpen()) {
        m_logFile->write((RepairFileLine(text, now) + QLatin1Char('\n')).toUtf8());
        m_logFile->flush();
    }
}

void TfrmMaintain::passFinished()
{
    // Guards against a duplicate finished signal after the thread has been released.
    if (!m_worker)
        return;
    m_worker->wait();
    // deleteLater is used because this slot is running in response to the thread's own finished
    // signal.
    m_worker->deleteLater();
    m_worker = nullptr;
    // A connection that could not be made: the pass has not started.
    if (m_result.Failed && mLog->document()->isEmpty())
        AddLog(QStringLiteral("Operation failed: ") + m_result.ErrorText);
    // The log is closed before the result prompt, so the file is complete when the user is told
    // about a failure.
    if (m_logFile) {
        m_logFile->close();
        m_logFile.reset();
    }
    m_repair.reset();
    m_workerConnection.reset();
    m_running = false;
    updateButtons();
    if (m_result.Failed)
        Prompt().message(this, m_result.ErrorText, IPrompt::Error);
}

void TfrmMaintain::updateButtons()
{
    btnTest->setEnabled(!m_running);
    btnFix->setEnabled(!m_running);
    btnClose->setEnabled(!m_running);
    btnCancel->setEnabled(m_running);
    // The log button stays enabled even during a pass; its handler checks that the file exists.
    btnShowLog->setEnabled(true);
    rgOperation->setEnabled(!m_running);
    edtNovo->setEnabled(!m_running);
}
