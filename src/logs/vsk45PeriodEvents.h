#pragma once
// The frame shared by the period log windows: the period field with its calendar dialog,
// "Refresh" and "Print", a read-only grid grouped by a hidden column with newest rows
// first, the group row drawing, the print preview and a line that tells when a refresh
// failed. A log window derives from TfrmPeriodEvents, defines its columns and implements
// acRefreshExecute().
#include "logs/omxcPeriod.h"
#include "platform/gridprint.h"
#include "platform/gridview.h"
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;
class QHBoxLayout;
class TPeriodDialog;
class TZConnection;

// Applies the console's calendar settings (caption, Croatian names, colours).
void ConfigurePeriodDialog(TPeriodDialog *dialog);

class TfrmPeriodEvents : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPeriodEvents(QWidget *parent = nullptr);
    ~TfrmPeriodEvents() override;

    void setConnection(TZConnection *connection) { m_connection = connection; }
    TZConnection *connection() const { return m_connection; }

    TDateTime periodStart() const { return m_start; }
    TDateTime periodEnd() const { return m_end; }
    void setPeriod(TDateTime start, TDateTime end);
    // The condition of this window's period on a time column.
    QString periodCondition(const QString &column) const { return PeriodCondition(column, m_start, m_end); }

    // Shows the period in edtNovo.
    void acUpdatePeriodExecute();
    // Reloads the grid with the window's own query.
    virtual void acRefreshExecute() = 0;
    // The error of the last refresh; empty when it succeeded.
    QString refreshError() const { return m_refreshError; }

    // Text hook of the duration summaries: the days text of a summed duration.
    static QString DurationSummaryGetText(const QVariant &value, const QString &text);
    // The text the group rows show in their first column (screen and print).
    QString groupCellText(const QModelIndex &group, bool printing) const;

    // Runs instead of exec() on the period dialog (tests answer it); nullptr restores exec().
    void setPeriodDialogRunner(std::function<bool(TPeriodDialog *)> runner) { m_runDialog = std::move(runner); }

protected:
    TGridView *cxEventView = nullptr;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Adds a control to the top panel: row 0 right of "Print", row 1 a second row that
    // is created on first use (the panel then grows to two rows).
    void addTopControl(QWidget *control, int row = 0);
    // A duration summary item (sum, days text) for a column.
    static TGridSummaryItem durationSummary(int column);
    // After a refresh: an empty text hides lbStatus, any other shows the failure (the grid
    // keeps what it showed).
    void setRefreshError(const QString &errorText);

private:
    void edtNovoPropertiesButtonClick();
    void edtNovoClick() { edtNovoPropertiesButtonClick(); }
    void btnRefreshClick() { acRefreshExecute(); }
    void cxButton1Click();
    void cxEventViewCustomDrawGroupCell(TGridGroupRowDraw *e);
    void dxEventPrintCustomDrawCell(TGridGroupRowDraw *e);

    QFrame *pnTop = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edtNovo = nullptr;
    QPushButton *btnRefresh = nullptr;
    QPushButton *cxButton1 = nullptr;
    QLabel *lbStatus = nullptr;
    TPeriodDialog *dlgPeriod = nullptr;
    TGridPrinter *dxEventPrint = nullptr;

    TZConnection *m_connection = nullptr;
    TDateTime m_start;
    TDateTime m_end;
    QString m_refreshError;
    bool m_shown = false;
    QHBoxLayout *m_row1 = nullptr;
    QHBoxLayout *m_row2 = nullptr;
    std::function<bool(TPeriodDialog *)> m_runDialog;
};
