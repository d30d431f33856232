#pragma once
// "Delete vehicle": removes a vehicle with its rows on a worker thread over a connection of
// its own, so that the console keeps painting and its timers keep running. The window
// shows the progress only when the delete takes a while, and offers to cancel it.
#include "vehicles/omxcCarEdit.h"

#include <QDialog>
#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;
class TZConnection;

class TfrmDeleteCar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDeleteCar(QWidget *parent = nullptr);
    ~TfrmDeleteCar() override;

    // Deletes carID's rows over a new connection with the settings of source and returns
    // when it has ended. The window appears after showAfterMs and stays modal until then.
    TCarDeleteResult run(const TZConnection &source, int carID, int showAfterMs = 500);
    // The last run showed the window.
    bool wasShown() const { return m_wasShown; }

public slots:
    // Closing the window while the delete runs cancels it.
    void reject() override;

private:
    void tableStarted(int number, int total, const QString &table);
    void btnCancelClick();

    QLabel *lbTable;
    QProgressBar *pbTables;
    QPushButton *btnCancel;
    std::atomic_bool m_cancel{false};
    bool m_running = false;
    bool m_wasShown = false;
};
