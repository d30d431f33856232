#pragma once
// The frame shared by the period log windows: the period field with its calendar dialog,
// "Refresh" and "Print", a read-only grid grouped by a hidden column with newest rows
// first, the group row drawing and the print preview. A log window derives from
// TfrmPeriodEvents, defines its columns and implements acRefreshExecute().
#include "db/omxcDirQuery.h"
#include "platform/gridprint.h"
#include "platform/gridview.h"
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;
class QHBoxLayout;
class TPeriodDialog;

// `column>="<start>" AND column<"<end + 1 day>"`, both as DateTimeToSQL texts.
QString PeriodCondition(const QString &column, TDateTime start, TDateTime end);
// The period field's text: start "-" end in the short date format.
QString PeriodText(TDateTime start, TDateTime end);
// Summed duration in days: "<whole days> d. <long time of the rest>".
QString DurationDaysText(double days);
// Group text of the screen's group row: a blank, then the text after the first ": ",
// without a trailing bracket ("User : admin (3)" gives " admin").
QString GroupRowValueText(const QString &groupText);
// Group text of the printed group row: three blanks and the text before its first "(".
QString PrintGroupRowText(const QString &groupText);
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

    // Controls
    QFrame *pnTop = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edtNovo = nullptr;
    QPushButton *btnRefresh = nullptr;
    QPushButton *cxButton1 = nullptr;
    TGridView *cxEventView = nullptr;
    TPeriodDialog *dlgPeriod = nullptr;
    TGridPrinter *dxEventPrint = nullptr;

    // Handlers
    void acUpdatePeriodExecute();
    void edtNovoPropertiesButtonClick();
    void edtNovoClick() { edtNovoPropertiesButtonClick(); }
    void btnRefreshClick() { acRefreshExecute(); }
    void cxButton1Click();
    virtual void acRefreshExecute() = 0;
    void cxEventViewCustomDrawGroupCell(TGridGroupRowDraw *e);
    void dxEventPrintCustomDrawCell(TGridGroupRowDraw *e);
    // Text hook of the duration summaries.
    static QString DurationSummaryGetText(const QVariant &value, const QString &text);

    // The text the group rows show in their first column (screen and print).
    QString groupCellText(const QModelIndex &group, bool printing) const;
    // A duration summary item (sum, days text) for a column.
    static TGridSummaryItem durationSummary(int column);

    // Runs instead of exec() on the period dialog (tests answer it); nullptr restores exec().
    void setPeriodDialogRunner(std::function<bool(TPeriodDialog *)> runner) { m_runDialog = std::move(runner); }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Adds a control to the top panel: row 0 right of "Print", row 1 a second row that
    // is created on first use (the panel then grows to two rows).
    void addTopControl(QWidget *control, int row = 0);

private:
    TZConnection *m_connection = nullptr;
    TDateTime m_start;
    TDateTime m_end;
    bool m_shown = false;
    QHBoxLayout *m_row1 = nullptr;
    QHBoxLayout *m_row2 = nullptr;
    std::function<bool(TPeriodDialog *)> m_runDialog;
};
