#pragma once
// "Database backup": dumps the database into a numbered bzip2 file of the backup
// folder, lists the backups there and deletes them.
#include "maint/omxcBackup.h"

#include <QDialog>
#include <QElapsedTimer>
#include <atomic>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QThread;
class QTimer;
class QToolButton;
class TConsoleContext;
class TTreeList;

class TfrmBackUp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBackUp(QWidget *parent = nullptr);
    ~TfrmBackUp() override;

    // The connection to dump, the data folder (settings) and the program folder.
    void setContext(TConsoleContext &context);
    // Asks for a folder, given the current one; empty when cancelled. Default: the
    // platform's folder dialog.
    using TFolderChooser = std::function<QString(QWidget *parent, const QString &current)>;
    void setFolderChooser(TFolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    bool isRunning() const { return m_thread != nullptr; }
    QString storePath() const { return m_storePath; }
    // Not while a backup runs.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void edtPathPropertiesEditValueChanged(const QString &path);
    void btnPathClick();
    void acRefreshExecute();
    void btnStartBackupMouseUp();
    void btnCancelClick();
    void btnDeleteBackUpClick();
    void tmProgressTimer();
    void backupFinished();
    void setRunning(bool running);

    QLabel *lbBanner = nullptr;
    QPushButton *btnStartBackup = nullptr;
    QProgressBar *anBackUp = nullptr;
    QPushButton *btnCancel = nullptr;
    QLineEdit *edtPath = nullptr;
    QToolButton *btnPath = nullptr;
    QLabel *lbExisting = nullptr;
    TTreeList *dxBackUps = nullptr;
    QLabel *lbListError = nullptr;
    QPushButton *btnDeleteBackUp = nullptr;
    QStatusBar *sbBackUp = nullptr;
    QLabel *sbPanels[3] = {};
    QTimer *tmProgress = nullptr;
    QAction *acRefresh = nullptr;

    TConsoleContext *m_context = nullptr;
    TFolderChooser m_chooseFolder;
    QString m_storePath;

    QThread *m_thread = nullptr;
    std::atomic_bool m_cancel{false};
    std::atomic<int> m_phase{0};
    std::atomic<qint64> m_written{0};
    TBackupResult m_result;
    QElapsedTimer m_started;
};
