#pragma once
// "Maintain": runs the GPS or the motor repair pass over all vehicles and a period, in
// test mode ("Test") or for real ("Fix!", also appended to veskmaintain.log). The pass
// runs on a worker thread over a connection of its own; the window stays usable for
// "Cancel" and "Show log" and cannot be closed until the pass has ended.
#include "base/omxcDateTime.h"
#include "maint/omxcRepair.h"

#include <QDialog>
#include <functional>
#include <memory>

class QFile;
class QGroupBox;
class QLabel;
class TNameLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;
class TConsoleContext;
class TPeriodDialog;
class TZConnection;

class TfrmMaintain : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMaintain(QWidget *parent = nullptr);
    ~TfrmMaintain() override;

    // The connection the worker copies and the data folder of the log file.
    void setContext(TConsoleContext &context);

    TDateTime periodStart() const { return m_start; }
    TDateTime periodEnd() const { return m_end; }
    void setPeriod(TDateTime start, TDateTime end);
    QString logPath() const;
    bool isRunning() const { return m_running; }

    // Runs instead of exec() on the period dialog (tests answer it); nullptr restores exec().
    void setPeriodDialogRunner(std::function<bool(TPeriodDialog *)> runner) { m_runDialog = std::move(runner); }
    // Opens the log file in the desktop's program for it (tests record the path instead).
    void setFileOpener(std::function<bool(const QString &path)> opener) { m_openFile = std::move(opener); }

public slots:
    // Esc: like "Close" while idle, nothing while a pass runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void acUpdatePeriodExecute();
    void edtNovoPropertiesButtonClick();
    void btnTestClick();
    void btnFixClick();
    void btnCancelClick();
    void btnShowLogClick();
    void btnCloseClick();
    void acGPSFixExecute() { runPass(TRepairPass::GPSFix); }
    void acMotorFixExecute() { runPass(TRepairPass::MotorFix); }
    void runSelected();
    void runPass(TRepairPass pass);
    // A line the window reports itself (the worker reports its own).
    void AddLog(const QString &text);
    void vehicleStarted(int index, int count, const QString &name);
    void positionReached(qint64 index, qint64 count, TDateTime time);
    void passFinished();
    void updateButtons();

    QLabel *lbBanner = nullptr;
    QLineEdit *edtNovo = nullptr;
    QGroupBox *rgOperation = nullptr;
    QRadioButton *rbGPSFix = nullptr;
    QRadioButton *rbMotorFix = nullptr;
    QGroupBox *gbOperation = nullptr;
    QPushButton *btnTest = nullptr;
    QPushButton *btnFix = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnShowLog = nullptr;
    QPlainTextEdit *mLog = nullptr;
    QProgressBar *pbVehicles = nullptr;
    QProgressBar *pbPositions = nullptr;
    TNameLabel *lbVehicles = nullptr;
    QLabel *lbPositions = nullptr;
    QPushButton *btnClose = nullptr;
    TPeriodDialog *dlgPeriod = nullptr;

    TZConnection *m_connection = nullptr;
    QString m_dataDir;
    TDateTime m_start;
    TDateTime m_end;
    bool m_testMode = false;
    bool m_running = false;
    std::unique_ptr<QFile> m_logFile;
    std::unique_ptr<TZConnection> m_workerConnection;
    std::unique_ptr<TOMXRepair> m_repair;
    QThread *m_worker = nullptr;
    TRepairResult m_result;
    std::function<bool(TPeriodDialog *)> m_runDialog;
    std::function<bool(const QString &)> m_openFile;
};
