/*
 * Runs a vehicle delete on a worker thread and shows its progress in a modal window only if the
 * delete outlasts a delay. run opens a new connection with the caller's settings, starts a QThread
 * that connects, calls DeleteCarRows and disconnects, and spins local event loops until that
 * thread finishes. The worker reports each table through a queued call to tableStarted, so the
 * label and progress bar are touched only on the GUI thread. Cancel and closing the window set the
 * atomic m_cancel that is handed to DeleteCarRows. m_running makes tableStarted and reject act
 * only while run is in progress.
 */
#include "vehicles/vsk45DeleteCar.h"
#include "db/omxcConnectionCopy.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

TfrmDeleteCar::TfrmDeleteCar(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDeleteCar"));
    setWindowTitle(QStringLiteral("Delete vehicle"));
    setWindowModality(Qt::ApplicationModal);

    lbTable = new QLabel(QStringLiteral("Brisanje vozila..."), this);
    lbTable->setObjectName(QStringLiteral("lbTable"));
    lbTable->setAccessibleName(QStringLiteral("Table"));
    lbTable->setMinimumWidth(320);
    pbTables = new QProgressBar(this);
    pbTables->setObjectName(QStringLiteral("pbTables"));
    pbTables->setAccessibleName(QStringLiteral("Tables"));
    // A first guess at the range; tableStarted resets the maximum to the total the worker reports.
    pbTables->setRange(0, int(CarDeleteTables().size()));
    pbTables->setValue(0);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(btnCancel->text());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbTable);
    layout->addWidget(pbTables);
    layout->addLayout(buttons);

    connect(btnCancel, &QPushButton::clicked, this, &TfrmDeleteCar::btnCancelClick);
}

TfrmDeleteCar::~TfrmDeleteCar() = default;

TCarDeleteResult TfrmDeleteCar::run(const TZConnection &source, int carID, int showAfterMs)
{
    // Reset on every run, so a dialog reused for a second vehicle starts uncancelled and with
    // Cancel enabled.
    m_cancel = false;
    m_wasShown = false;
    m_running = true;
    btnCancel->setEnabled(true);
    TCarDeleteResult result;
    // Declared before worker, so the connection is destroyed after the thread object, which has
    // already been joined at wait().
    std::unique_ptr<TZConnection> connection = NewConnectionLike(source);
    TZConnection *own = connection.get();
    // result is captured by reference and written only on the worker thread; run reads it after
    // worker->wait().
    std::unique_ptr<QThread> worker(QThread::create([this, own, carID, &result] {
        try {
            own->Connect();
        } catch (const EDatabaseError &e) {
            // A failed connect ends the thread with the error in result and no delete attempted.
            result.Ok = false;
            result.ErrorText = e.message();
            result.ErrorCode = e.code();
            return;
        }
        result = DeleteCarRows(
            own, carID,
            [this](int number, int total, const QString &table) {
                // A queued call runs tableStarted on the dialog's thread; table is copied into the
                // lambda because the worker's string may be gone by then.
                QMetaObject::invokeMethod(
                    this, [this, number, total, table] { tableStarted(number, total, table); },
                    Qt::QueuedConnection);
            },
            &m_cancel);
        own->Disconnect();
    }));

    QEventLoop loop;
    bool done = false;
    // done tells a finished worker apart from the show timer, since both quit the same loop.
    connect(worker.get(), &QThread::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer showTimer;
    showTimer.setSingleShot(true);
    connect(&showTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
    worker->start();
    // A negative delay is clamped to 0, which times out at once and shows the window right away.
    showTimer.start(qMax(0, showAfterMs));
    // A short delete ends before anything could be clicked; the window still paints.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The timer fired first: the window appears and a second loop, now with user input, runs so
    // that Cancel can be clicked until the worker's finished signal quits it.
    if (!done) {
        m_wasShown = true;
        show();
        raise();
        loop.exec();
        hide();
    }
    // Joins the thread, so result is complete before it is returned and the thread object can be
    // destroyed.
    worker->wait();
    // Queued tableStarted calls that arrive after this point are ignored.
    m_running = false;
    return result;
}

void TfrmDeleteCar::tableStarted(int number, int total, const QString &table)
{
    if (!m_running)
        return;
    // number is 1-based and counts the table being started, so table 3 of 10 shows 2 tables done.
    pbTables->setMaximum(total);
    pbTables->setValue(number - 1);
    // After Cancel the label keeps the cancelling text instead of the next table's name.
    if (!m_cancel)
        lbTable->setText(QStringLiteral("Brisanje: tablica %1 od %2 (%3)")
                             .arg(QString::number(number), QString::number(total), table));
}

void TfrmDeleteCar::btnCancelClick()
{
    // The worker sees this flag; disabling the button keeps the text from being set again.
    m_cancel = true;
    btnCancel->setEnabled(false);
    lbTable->setText(QStringLiteral("Prekidanje brisanja..."));
}

void TfrmDeleteCar::reject()
{
    // Escape or the close button while the delete runs only requests a cancel; the window stays
    // until run's loop ends.
    if (m_running)
        btnCancelClick();
    else
        QDialog::reject();
}
