/*
 * Runs a database dump on a worker thread into a backup folder, lists the backups found there and
 * deletes a chosen one. When the dialog is shown by the program, it works out the folder from the
 * context's data folder and fills the list. The start button builds a job and runs RunBackup on a
 * QThread. The worker reports its phase and written bytes through atomics, which a 500 ms timer
 * copies into the status bar. The thread's finished signal leads to backupFinished, which joins
 * and deletes the thread, restores the buttons, refreshes the list and reports errors. A non-null
 * m_thread means a backup is running, and closing, Escape and every button refuse to act while it
 * is set.
 */
#include "maint/vsk45BackUp.h"
#include "platform/banner.h"
#include "console/omxcConsoleContext.h"
#include "db/omxcDirQuery.h"
#include "platform/displayformat.h"
#include "platform/prompt.h"
#include "platform/treelist.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Column indices; they must follow the order of the addColumn calls below, because setValue and
// value address cells by these numbers.
enum { colIcon, colName, colDate, colSize };

// Size column format with a separate section after the semicolon; by the time a size reaches it,
// it is already whole kilobytes (see acRefreshExecute).
const QString kSizeFormat = QStringLiteral(",0 Kb;-,0 Kb");

QString phaseText(int phase)
{
    // Any phase other than Zipping, including a value never set by the worker, shows as dumping.
    return phase == TBackupProgress::Zipping ? QStringLiteral("Zipping...") : QStringLiteral("Dumping...");
}

} // namespace

TfrmBackUp::TfrmBackUp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBackUp"));
    setWindowTitle(QStringLiteral("Database backup"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Default folder chooser; setFolderChooser can replace it. The chooser returns an empty string
    // on cancel, which btnPathClick treats as "keep the current folder".
    m_chooseFolder = [](QWidget *parent, const QString &current) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Backup folder"), current);
    };

    lbBanner = NewBanner(QStringLiteral("Backup"), this);

    btnStartBackup = new QPushButton(style()->standardIcon(QStyle::SP_DriveHDIcon), QStringLiteral("Backup database"), this);
    btnStartBackup->setObjectName(QStringLiteral("btnStartBackup"));
    btnStartBackup->setAccessibleName(QStringLiteral("Backup database"));
    btnStartBackup->setIconSize(QSize(32, 32));
    btnStartBackup->setMinimumSize(190, 48);
    anBackUp = new QProgressBar(this);
    anBackUp->setObjectName(QStringLiteral("anBackUp"));
    anBackUp->setAccessibleName(QStringLiteral("Backup in progress"));
    // A 0..0 range makes the bar an endless busy indicator, since the backup reports bytes written
    // but no total.
    anBackUp->setRange(0, 0);
    anBackUp->setTextVisible(false);
    anBackUp->setFixedHeight(16);
    anBackUp->hide();
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(QStringLiteral("Cancel"));
    btnCancel->hide();

    edtPath = new QLineEdit(this);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    edtPath->setAccessibleName(QStringLiteral("Backup folder"));
    edtPath->setReadOnly(true);
    btnPath = new QToolButton(this);
    btnPath->setObjectName(QStringLiteral("btnPath"));
    btnPath->setText(QStringLiteral("..."));
    btnPath->setAccessibleName(QStringLiteral("Choose backup folder"));

    lbExisting = new QLabel(QStringLiteral("Existing backups"), this);
    lbExisting->setObjectName(QStringLiteral("lbExisting"));
    dxBackUps = new TTreeList(this);
    dxBackUps->setObjectName(QStringLiteral("dxBackUps"));
    dxBackUps->setAccessibleName(QStringLiteral("Existing backups"));
    dxBackUps->treeView()->setAccessibleName(QStringLiteral("Existing backups"));
    dxBackUps->addColumn({QStringLiteral("dxBackUpsIcon"), QString(), TTreeColumnType::Icon, true, false, 26});
    dxBackUps->addColumn({QStringLiteral("dxBackUpsName"), QStringLiteral("File name"), TTreeColumnType::Text, true, false, 150});
    dxBackUps->addColumn({QStringLiteral("dxBackUpsDate"), QStringLiteral("Date"), TTreeColumnType::Text, true, false, 150});
    dxBackUps->addColumn({QStringLiteral("dxBackUpsSize"), QStringLiteral("Size"), TTreeColumnType::Integer, true, false, 110});
    dxBackUps->treeView()->setRootIsDecorated(false);
    dxBackUps->setExpandOnDoubleClick(false);
    lbListError = new QLabel(this);
    lbListError->setObjectName(QStringLiteral("lbListError"));
    lbListError->setWordWrap(true);
    QPalette red = lbListError->palette();
    red.setColor(QPalette::WindowText, QColor(0xc0, 0x20, 0x20));
    lbListError->setPalette(red);
    lbListError->hide();

    btnDeleteBackUp = new QPushButton(QStringLiteral("Delete backup"), this);
    btnDeleteBackUp->setObjectName(QStringLiteral("btnDeleteBackUp"));
    btnDeleteBackUp->setAccessibleName(QStringLiteral("Delete backup"));

    sbBackUp = new QStatusBar(this);
    sbBackUp->setObjectName(QStringLiteral("sbBackUp"));
    sbBackUp->setAccessibleName(QStringLiteral("Status"));
    sbBackUp->setSizeGripEnabled(false);
    // Panels hold the phase, the elapsed time and the written kilobytes. The first two have fixed
    // widths; the third gets stretch 1 and takes the rest of the bar.
    const int widths[3] = {150, 120, 50};
    for (int i = 0; i < 3; ++i) {
        sbPanels[i] = new QLabel(sbBackUp);
        sbPanels[i]->setObjectName(QStringLiteral("sbBackUp%1").arg(i));
        sbPanels[i]->setMinimumWidth(widths[i]);
        sbPanels[i]->setFrameShape(QFrame::StyledPanel);
        sbPanels[i]->setFrameShadow(QFrame::Sunken);
        if (i < 2)
            sbPanels[i]->setFixedWidth(widths[i]);
        sbBackUp->addWidget(sbPanels[i], i == 2 ? 1 : 0);
    }

    tmProgress = new QTimer(this);
    tmProgress->setObjectName(QStringLiteral("tmProgress"));
    tmProgress->setInterval(500);
    acRefresh = new QAction(QStringLiteral("Refresh"), this);
    acRefresh->setObjectName(QStringLiteral("acRefresh"));
    // Added to the dialog itself, so the standard refresh key works without any menu or toolbar
    // holding the action.
    acRefresh->setShortcut(QKeySequence::Refresh);
    addAction(acRefresh);

    auto *top = new QHBoxLayout;
    top->addWidget(btnStartBackup);
    auto *running = new QVBoxLayout;
    running->addStretch();
    running->addWidget(anBackUp);
    running->addWidget(btnCancel, 0, Qt::AlignLeft);
    running->addStretch();
    top->addLayout(running, 1);
    auto *path = new QHBoxLayout;
    path->setSpacing(2);
    path->addWidget(edtPath, 1);
    path->addWidget(btnPath);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnDeleteBackUp);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 6);
    body->addLayout(top);
    body->addSpacing(4);
    body->addLayout(path);
    body->addSpacing(4);
    body->addWidget(lbExisting);
    body->addWidget(dxBackUps, 1);
    body->addWidget(lbListError);
    body->addLayout(bottom);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lbBanner);
    layout->addLayout(body, 1);
    layout->addWidget(sbBackUp);
    setFixedSize(520, 460);

    connect(btnStartBackup, &QPushButton::clicked, this, &TfrmBackUp::btnStartBackupMouseUp);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmBackUp::btnCancelClick);
    connect(btnPath, &QToolButton::clicked, this, &TfrmBackUp::btnPathClick);
    connect(btnDeleteBackUp, &QPushButton::clicked, this, &TfrmBackUp::btnDeleteBackUpClick);
    connect(tmProgress, &QTimer::timeout, this, &TfrmBackUp::tmProgressTimer);
    connect(acRefresh, &QAction::triggered, this, &TfrmBackUp::acRefreshExecute);
}

TfrmBackUp::~TfrmBackUp()
{
    // The worker lambda captures this and writes m_result and the atomics. Setting the cancel flag
    // lets RunBackup stop early, and waiting keeps the thread from outliving the members it
    // writes.
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

void TfrmBackUp::setContext(TConsoleContext &context)
{
    m_context = &context;
}

void TfrmBackUp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only program-driven shows, not window-system ones such as restoring from minimised, reload
    // the folder and the list.
    if (!event->spontaneous())
        FormShow();
}

void TfrmBackUp::closeEvent(QCloseEvent *event)
{
    // Closing is refused while the worker still writes into this dialog; once it finishes, the
    // normal close applies.
    if (isRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmBackUp::reject()
{
    // Escape and other rejects are dropped while running, for the same reason as in closeEvent.
    if (!isRunning())
        QDialog::reject();
}

void TfrmBackUp::FormShow()
{
    // Without a context the data folder is empty, and BackupStorePath decides the result. Any
    // error it reports is shown only after the path and list are filled, so the dialog is usable
    // behind the message.
    const QString dataDir = m_context ? m_context->dataDir() : QString();
    QString error;
    m_storePath = BackupStorePath(dataDir, &error);
    edtPath->setText(QDir::toNativeSeparators(m_storePath));
    edtPath->setCursorPosition(0);
    acRefreshExecute();
    sbPanels[0]->setText(QStringLiteral("Idle"));
    if (!error.isEmpty())
        Prompt().message(this, error, IPrompt::Error);
}

void TfrmBackUp::btnPathClick()
{
    // A running backup writes into m_storePath's folder, so the folder cannot change meanwhile.
    if (isRunning() || !m_chooseFolder)
        return;
    const QString chosen = m_chooseFolder(this, m_storePath);
    if (!chosen.isEmpty())
        edtPathPropertiesEditValueChanged(chosen);
}

void TfrmBackUp::edtPathPropertiesEditValueChanged(const QString &path)
{
    const QString dataDir = m_context ? m_context->dataDir() : QString();
    QString error;
    // SetBackupStorePath must accept the folder first; on failure m_storePath and the edit keep
    // their old value.
    if (!SetBackupStorePath(dataDir, path, &error)) {
        Prompt().message(this, error, IPrompt::Error);
        return;
    }
    // Normalises the chosen path, e.g. "a//b/" becomes "a/b", before it is stored and shown with
    // native separators.
    m_storePath = QDir::cleanPath(path);
    edtPath->setText(QDir::toNativeSeparators(m_storePath));
    edtPath->setCursorPosition(0);
    acRefreshExecute();
}

void TfrmBackUp::acRefreshExecute()
{
    bool ok = false;
    // When the folder cannot be read, ok stays false and the list is filled from whatever
    // ListBackups returned, together with the red error label below.
    const QList<TBackupFile> files = ListBackups(m_storePath, &ok);
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    dxBackUps->beginUpdate();
    dxBackUps->clear();
    for (const TBackupFile &f : files) {
        TTreeNode *node = dxBackUps->addNode();
        dxBackUps->setValue(node, colIcon, icon);
        dxBackUps->setValue(node, colName, f.FileName);
        dxBackUps->setValue(node, colDate, DateTimeText(TDateTime::fromQDateTime(f.Modified)));
        // Integer division happens before the conversion, so sizes are truncated to whole
        // kilobytes: 1536 bytes show as 1 Kb and 1023 bytes as 0 Kb.
        dxBackUps->setValue(node, colSize, FormatFloat(kSizeFormat, double(f.Size / 1024)));
    }
    dxBackUps->endUpdate();
    // The label text is cleared on success so a later failure never shows a stale folder name.
    lbListError->setText(ok ? QString()
                            : QStringLiteral("Cannot read the folder %1").arg(QDir::toNativeSeparators(m_storePath)));
    lbListError->setVisible(!ok);
}

// The single place that switches the UI between idle and running. The idle branch also stops
// polling and resets the status panels, which the timer would otherwise leave at their last
// values.
void TfrmBackUp::setRunning(bool running)
{
    btnStartBackup->setEnabled(!running);
    btnDeleteBackUp->setEnabled(!running);
    btnPath->setEnabled(!running);
    anBackUp->setVisible(running);
    btnCancel->setVisible(running);
    btnCancel->setEnabled(running);
    if (running) {
        btnCancel->setFocus();
        tmProgress->start();
    } else {
        btnStartBackup->setFocus();
        tmProgress->stop();
        sbPanels[0]->setText(QStringLiteral("Idle"));
        sbPanels[1]->clear();
        sbPanels[2]->clear();
    }
}

void TfrmBackUp::btnStartBackupMouseUp()
{
    if (isRunning())
        return;
    // Without a context or an open connection there is nothing to dump, and the click is ignored
    // without a message.
    if (!m_context || !m_context->connection())
        return;
    const QString dataDir = m_context->dataDir();
    const TBackupJob job = BackupJobFor(*m_context->connection(), m_storePath,
                                        BackupDumpProgram(dataDir, m_context->appDir()));
    // Shared state is reset before the thread exists, because the worker reads m_cancel and writes
    // the others from its first instruction.
    m_started.start();
    m_cancel = false;
    m_phase = TBackupProgress::Dumping;
    m_written = 0;
    m_result = TBackupResult();
    setRunning(true);
    sbPanels[0]->setText(phaseText(TBackupProgress::Dumping));
    // The job is captured by value, so the worker never touches the context. The progress callback
    // runs on the worker thread and only stores into atomics; the GUI reads them in
    // tmProgressTimer.
    m_thread = QThread::create([this, job] {
        m_result = RunBackup(job, [this](const TBackupProgress &p) {
            m_phase = int(p.phase);
            m_written = p.WrittenBytes;
        }, m_cancel);
    });
    m_thread->setObjectName(QStringLiteral("backup"));
    // The signal is emitted from the worker thread and this dialog lives on the GUI thread, so Qt
    // queues the slot to the GUI thread.
    connect(m_thread, &QThread::finished, this, &TfrmBackUp::backupFinished);
    m_thread->start();
}

void TfrmBackUp::btnCancelClick()
{
    if (!isRunning())
        return;
    // Cancellation is cooperative: RunBackup sees the flag and returns on its own time. The button
    // is disabled so the request is made once, and the UI is restored only in backupFinished.
    m_cancel = true;
    btnCancel->setEnabled(false);
}

void TfrmBackUp::backupFinished()
{
    // Guards against a second finished delivery after the thread has already been deleted.
    if (!m_thread)
        return;
    // finished can arrive just before the thread fully ends; wait makes the delete below safe to
    // do.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    setRunning(false);
    acRefreshExecute();
    // A user cancel is not an error, so only genuine failures show a message.
    if (!m_result.Ok && !m_result.Cancelled)
        Prompt().message(this, m_result.Error, IPrompt::Error);
}

void TfrmBackUp::tmProgressTimer()
{
    if (!isRunning())
        return;
    sbPanels[0]->setText(phaseText(m_phase.load()));
    // Milliseconds become seconds with two decimals, right-aligned in 8 characters: 12345 ms shows
    // as "    12.35 sec.".
    sbPanels[1]->setText(QString::asprintf(" %8.2f sec.", double(m_started.elapsed()) / 1000.0));
    // Written bytes are truncated to kilobytes and grouped by the current locale, padded to 12
    // characters: 5242880 bytes give 5120 Kb with the locale's group separator.
    sbPanels[2]->setText(QStringLiteral("%1 Kb").arg(QLocale().toString(m_written.load() / 1024), 12));
}

void TfrmBackUp::btnDeleteBackUpClick()
{
    if (isRunning())
        return;
    // Acts on the focused row, not on a selection; with no focused row nothing happens.
    TTreeNode *node = dxBackUps->focusedNode();
    if (!node)
        return;
    if (!Prompt().confirm(this, NamedQuestion(QStringLiteral("Brisanje sigurnosne kopine, nastaviti?"),
                                              node->value(colName).toString())))
        return;
    QString error;
    if (!DeleteBackup(m_storePath, node->value(colName).toString(), &error))
        Prompt().message(this, error, IPrompt::Error);
    // The list is refreshed even after a failed delete so it matches what is really in the folder.
    acRefreshExecute();
}
