/*
 * Builds the frame shared by the period log windows: a top panel with the period field and the
 * Refresh and Print buttons, the event grid, a hidden status line, the calendar dialog and the
 * grid printer. The constructor sets the period to today and only shows it in the field; the first
 * showEvent runs the derived window's acRefreshExecute. A click on the field or its calendar glyph
 * opens the period dialog, and a confirmed choice is stored, shown and reloaded at once. Group
 * rows are drawn by hand on screen and in print, and both take their first-column text from
 * groupCellText.
 */
#include "logs/vsk45PeriodEvents.h"
#include "platform/calendardialog.h"
#include "platform/displayformat.h"
#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// Only sets fields on the dialog; the seven day names begin with the one for Monday, matching
// firstDayOfWeek, and the twelve month names are in calendar order.
void ConfigurePeriodDialog(TPeriodDialog *dialog)
{
    dialog->setWindowTitle(QStringLiteral("Odaberite period"));
    dialog->dateFormat = QStringLiteral("dd.MM.yyyy");
    dialog->monthNames = {QStringLiteral("siječanj"), QStringLiteral("veljača"), QStringLiteral("ožujak"),
                          QStringLiteral("travanj"),  QStringLiteral("svibanj"), QStringLiteral("lipanj"),
                          QStringLiteral("srpanj"),   QStringLiteral("kolovoz"), QStringLiteral("rujan"),
                          QStringLiteral("listopad"), QStringLiteral("studeni"), QStringLiteral("prosinac")};
    dialog->weekHeader = QStringLiteral("Tjedan");
    dialog->dayNames = {QStringLiteral("pon"), QStringLiteral("uto"), QStringLiteral("sri"), QStringLiteral("čet"),
                        QStringLiteral("pet"), QStringLiteral("sub"), QStringLiteral("ned")};
    dialog->firstDayOfWeek = Qt::Monday;
    dialog->showToday = false;
    dialog->dayColor = Qt::white;
    dialog->todayColor = QColor(119, 119, 255);
    dialog->rangeColor = Qt::blue;
    dialog->boldStartFinish = true;
}

namespace {
// Draws a 16x16 calendar icon: a framed page, a red header band and a grid of dots at y 8, 10, 12
// and x 3, 6, 9, 12, so 3 rows of 4 make 12 dots.
QIcon calendarGlyph()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(200, 40, 40));
    p.setPen(QColor(90, 90, 90));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    return QIcon(pm);
}
} // namespace

TfrmPeriodEvents::TfrmPeriodEvents(QWidget *parent) : QDialog(parent)
{
    // Gives the dialog minimize, maximize and close buttons like a normal top-level window.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(1000, 640);

    pnTop = new QFrame(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    pnTop->setAccessibleName(QStringLiteral("Period"));
    pnTop->setAutoFillBackground(true);
    QPalette pal = pnTop->palette();
    pal.setColor(QPalette::Window, QColor(171, 171, 171));      // application workspace
    pnTop->setPalette(pal);
    pnTop->setFixedHeight(35);

    Label2 = new QLabel(QStringLiteral("Period"), pnTop);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAccessibleName(Label2->text());
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    QPalette lp = Label2->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    Label2->setPalette(lp);

    edtNovo = new QLineEdit(pnTop);
    edtNovo->setObjectName(QStringLiteral("edtNovo"));
    edtNovo->setReadOnly(true);
    edtNovo->setAlignment(Qt::AlignCenter);
    edtNovo->setFont(bold);
    edtNovo->setFrame(false);
    edtNovo->setCursor(Qt::ArrowCursor);
    edtNovo->setFixedWidth(250);
    edtNovo->setAccessibleName(QStringLiteral("Period"));
    Label2->setBuddy(edtNovo);
    // The trailing glyph opens the same period dialog as a click on the field.
    QAction *glyph = edtNovo->addAction(calendarGlyph(), QLineEdit::TrailingPosition);
    glyph->setToolTip(QStringLiteral("Odaberite period"));
    connect(glyph, &QAction::triggered, this, &TfrmPeriodEvents::edtNovoPropertiesButtonClick);
    // Lets eventFilter catch a left click anywhere on the read-only field, so the whole field acts
    // as a button.
    edtNovo->installEventFilter(this);

    btnRefresh = new QPushButton(QStringLiteral("Refresh"), pnTop);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setAccessibleName(btnRefresh->text());
    // Keeps these buttons from becoming the dialog's default button, so Enter does not trigger
    // Refresh or Print.
    btnRefresh->setAutoDefault(false);
    cxButton1 = new QPushButton(QStringLiteral("Print"), pnTop);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setAccessibleName(cxButton1->text());
    cxButton1->setAutoDefault(false);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmPeriodEvents::btnRefreshClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmPeriodEvents::cxButton1Click);

    auto *top = new QVBoxLayout(pnTop);
    top->setContentsMargins(8, 5, 8, 5);
    top->setSpacing(4);
    m_row1 = new QHBoxLayout;
    m_row1->setSpacing(8);
    m_row1->addWidget(Label2);
    m_row1->addWidget(edtNovo);
    m_row1->addSpacing(8);
    m_row1->addWidget(btnRefresh);
    m_row1->addWidget(cxButton1);
    top->addLayout(m_row1);
    // Stretch after the buttons: owners append their buttons before it.
    m_row1->addStretch(1);

    cxEventView = new TGridView(this);
    cxEventView->setObjectName(QStringLiteral("cxEventView"));
    cxEventView->setAccessibleName(QStringLiteral("Events"));
    cxEventView->treeView()->setAccessibleName(QStringLiteral("Events"));
    cxEventView->setColumnAutoWidth(true);
    cxEventView->setFooterVisible(true);
    cxEventView->setGroupByBoxVisible(true);
    cxEventView->setIncrementalSearch(true);
    // Group rows are painted by cxEventViewCustomDrawGroupCell, which sets handled so the grid
    // skips its own drawing.
    connect(cxEventView, &TGridView::customDrawGroupRow, this, &TfrmPeriodEvents::cxEventViewCustomDrawGroupCell);

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setAccessibleName(QStringLiteral("Status"));
    lbStatus->setWordWrap(true);
    lbStatus->setContentsMargins(8, 3, 8, 3);
    QPalette sp = lbStatus->palette();
    sp.setColor(QPalette::WindowText, Qt::darkRed);
    lbStatus->setPalette(sp);
    // Stays hidden until setRefreshError receives a non-empty text.
    lbStatus->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnTop);
    // Stretch factor 1 gives all extra height to the grid; the top panel has a fixed height.
    layout->addWidget(cxEventView, 1);
    layout->addWidget(lbStatus);

    dlgPeriod = new TPeriodDialog(this);
    dlgPeriod->setObjectName(QStringLiteral("dlgPeriod"));
    ConfigurePeriodDialog(dlgPeriod);

    dxEventPrint = new TGridPrinter(cxEventView, this);
    dxEventPrint->setObjectName(QStringLiteral("dxEventPrint"));
    dxEventPrint->settings.headerRight = QStringLiteral(" [Date & Time Printed]");
    dxEventPrint->settings.footerRight = QStringLiteral("[Page #]/[Total Pages]");
    dxEventPrint->settings.footerCenter = QStringLiteral("Marivel 4 Administrator");
    dxEventPrint->settings.font = QFont(QStringLiteral("Arial"), 8);
    // Printed group rows are drawn by dxEventPrintCustomDrawCell rather than the printer's
    // default.
    connect(dxEventPrint, &TGridPrinter::customDrawGroupRow, this, &TfrmPeriodEvents::dxEventPrintCustomDrawCell);

    // FormCreate
    m_start = TDateTime::today();
    m_end = TDateTime::today();
    // Only shows today–today here; loading waits for showEvent, because a virtual call from a base
    // constructor would not reach the derived acRefreshExecute.
    acUpdatePeriodExecute();
}

TfrmPeriodEvents::~TfrmPeriodEvents() = default;

void TfrmPeriodEvents::addTopControl(QWidget *control, int row)
{
    // The first call with row > 0 creates the second row with its own trailing stretch and grows
    // the panel from 35 to 59 pixels; later calls reuse it.
    if (row > 0 && !m_row2) {
        m_row2 = new QHBoxLayout;
        m_row2->setSpacing(8);
        m_row2->addStretch(1);
        static_cast<QVBoxLayout *>(pnTop->layout())->addLayout(m_row2);
        pnTop->setFixedHeight(59);
    }
    // Any positive row goes to the second row; zero or negative goes to the first.
    QHBoxLayout *target = row > 0 ? m_row2 : m_row1;
    control->setParent(pnTop);
    // Inserting at count() - 1 puts the control just before the trailing stretch, so controls line
    // up left to right in call order.
    target->insertWidget(target->count() - 1, control);
}

// Keeps only the date part and neither updates edtNovo nor reloads; callers follow with
// acUpdatePeriodExecute and acRefreshExecute when needed.
void TfrmPeriodEvents::setPeriod(TDateTime start, TDateTime end)
{
    m_start = start.datePart();
    m_end = end.datePart();
}

void TfrmPeriodEvents::acUpdatePeriodExecute()
{
    edtNovo->setText(PeriodText(m_start, m_end));
}

void TfrmPeriodEvents::setRefreshError(const QString &errorText)
{
    m_refreshError = errorText;
    // A non-empty error is shown after a fixed prefix; an empty one clears and hides the line.
    lbStatus->setText(errorText.isEmpty() ? QString() : QStringLiteral("Osvježavanje nije uspjelo: ") + errorText);
    lbStatus->setVisible(!errorText.isEmpty());
}

// Seeds the dialog with the current period and shows the start's month, placing it just below the
// field's lower-left corner and at least as wide as the field.
void TfrmPeriodEvents::edtNovoPropertiesButtonClick()
{
    dlgPeriod->setStartDate(m_start.date());
    dlgPeriod->setFinishDate(m_end.date());
    dlgPeriod->setDisplayMonth(m_start.date().year(), m_start.date().month());
    const QPoint topLeft = edtNovo->mapToGlobal(QPoint(0, edtNovo->height()));
    dlgPeriod->resize(qMax(edtNovo->width(), dlgPeriod->minimumSizeHint().width()), dlgPeriod->height());
    dlgPeriod->move(topLeft);
    // A set runner replaces execute(); a cancelled dialog leaves the period, the field and the
    // grid unchanged.
    const bool confirmed = m_runDialog ? m_runDialog(dlgPeriod) : dlgPeriod->execute();
    if (!confirmed)
        return;
    QDate from = dlgPeriod->startDate(), to = dlgPeriod->finishDate();
    // A reversed choice is put in order, e.g. finish 03.05 and start 10.05 become 03.05–10.05.
    if (to < from)
        std::swap(from, to);
    m_start = TDateTime::fromDate(from.year(), from.month(), from.day());
    m_end = TDateTime::fromDate(to.year(), to.month(), to.day());
    acUpdatePeriodExecute();
    acRefreshExecute();
}

void TfrmPeriodEvents::cxButton1Click()
{
    dxEventPrint->settings.title = windowTitle();
    dxEventPrint->preview(this);
}

void TfrmPeriodEvents::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // m_shown makes only the first show load the grid; hiding and showing the window again does
    // not reload.
    if (!m_shown) {
        m_shown = true;
        acRefreshExecute();      // FormShow
    }
}

bool TfrmPeriodEvents::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on edtNovo is consumed and opens the dialog; other buttons and
    // events pass through.
    if (watched == edtNovo && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        edtNovoClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString TfrmPeriodEvents::groupCellText(const QModelIndex &group, bool printing) const
{
    const TGridModel *model = cxEventView->model();
    const int column = model->groupColumnOf(group);
    // A negative column means the group is not tied to a grid column, so the grid's own row text
    // is reshaped by the screen or print helper.
    if (column < 0) {
        const QString text = model->groupRowText(group);
        return printing ? PrintGroupRowText(text) : GroupRowValueText(text);
    }
    // The caption and value come from the grid, so values that hold ": " or brackets
    // are shown whole.
    const QString value = model->formatValue(column, model->groupValue(group));
    // For caption "Car" and value "A1", print gives "   Car : A1" and the screen " A1".
    if (printing)
        return QStringLiteral("   ") + model->column(column).caption + QStringLiteral(" : ") + value;
    return QLatin1Char(' ') + value;
}

void TfrmPeriodEvents::cxEventViewCustomDrawGroupCell(TGridGroupRowDraw *e)
{
    QColor background = e->background;
    QColor textColor = e->textColor;
    // Level 1 groups are light blue and level 2 light violet, both with black text; other levels
    // keep the colours passed in.
    if (e->level == 1) {
        background = QColor(209, 223, 248);
        textColor = Qt::black;
    } else if (e->level == 2) {
        background = QColor(236, 226, 252);
        textColor = Qt::black;
    }
    QPainter *p = e->painter;
    int right = e->clientRight;
    p->fillRect(e->rect, background);
    p->setFont(e->font);
    p->setPen(textColor);
    const QFontMetrics fm(e->font, p->device());
    // Columns are walked right to left so right tracks the left edge of the nearest summary, and
    // the first column's text is clipped before it instead of running under it.
    for (int i = int(e->columns.size()) - 1; i >= 0; --i) {
        const TGridColumnPlace &pl = e->columns[i];
        QString text;
        QRect r;
        int align;
        bool hasSummary = false;
        if (i == 0) {
            // An empty group text shows a single space; the indent steps by level, e.g.
            // expandButtonSize 9 at level 1 gives (9+3)*2 + 2 = 26 pixels.
            text = e->text.isEmpty() ? QStringLiteral(" ") : groupCellText(e->index, false);
            const int left = pl.left + (e->expandButtonSize + 3) * (e->level + 1) + 2 * e->level;
            r = QRect(left, e->rect.top(), right - left, e->rect.height());
            align = Qt::AlignLeft | Qt::AlignVCenter;
        } else {
            text = e->summaryText(pl.column);
            hasSummary = !text.isEmpty();
            r = QRect(pl.left, e->rect.top(), pl.right - pl.left, e->rect.height());
            align = Qt::AlignRight | Qt::AlignVCenter;
        }
        text += QStringLiteral("  ");
        // Zero- or negative-width cells are skipped; the two appended spaces pad the text on the
        // right.
        if (r.width() > 0)
            p->drawText(r, align, fm.elidedText(text, Qt::ElideRight, r.width()));
        if (hasSummary)
            right = pl.left + 2;
    }
    e->handled = true;
}

void TfrmPeriodEvents::dxEventPrintCustomDrawCell(TGridGroupRowDraw *e)
{
    QPainter *p = e->painter;
    const double s = e->scale;
    const QColor buttonFace(0xF0, 0xF0, 0xF0);
    // Every printed group row gets a light grey fill and a grey border whose width scales but
    // never drops below 1.
    p->fillRect(e->rect, buttonFace);
    p->setPen(QPen(QColor(128, 128, 128), qMax(1.0, 0.75 * s)));
    p->setBrush(Qt::NoBrush);
    p->drawRect(e->rect);
    p->setFont(e->font);
    p->setPen(Qt::black);
    const QFontMetrics fm(e->font, p->device());
    int right = e->clientRight;
    for (int i = int(e->columns.size()) - 1; i >= 0; --i) {
        const TGridColumnPlace &pl = e->columns[i];
        if (i == 0) {
            const QString text = groupCellText(e->index, true);
            // The same indent as on screen with its constants multiplied by scale; at scale 2 the
            // steps are (expandButtonSize+6) per level plus 4 per level.
            const int left = pl.left + (e->expandButtonSize + qRound(3 * s)) * (e->level + 1) + qRound(2 * s) * e->level;
            const QRect r(left, e->rect.top(), right - left, e->rect.height());
            if (r.width() > 0)
                p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, r.width()));
        } else {
            const QString text = e->summaryText(pl.column);
            // Empty summaries are skipped and do not move right, so the group text may extend over
            // their cells.
            if (text.isEmpty())
                continue;
            // The summary cell is shortened by 3*scale so right-aligned text keeps a margin from
            // the next column.
            const QRect r(pl.left, e->rect.top(), pl.right - pl.left - qRound(3 * s), e->rect.height());
            p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, r.width()));
            right = pl.left + qRound(2 * s);
        }
    }
    e->handled = true;
}

QString TfrmPeriodEvents::DurationSummaryGetText(const QVariant &value, const QString &text)
{
    // A null sum keeps the grid's own text; otherwise the sum, as a double, is formatted by
    // DurationDaysText using LongTimeFormat().
    if (value.isNull())
        return text;
    return DurationDaysText(value.toDouble(), LongTimeFormat());
}

// Builds a sum item whose text hook is the static DurationSummaryGetText, so the item needs no
// window instance.
TGridSummaryItem TfrmPeriodEvents::durationSummary(int column)
{
    TGridSummaryItem item(column, TSummaryKind::Sum);
    item.getText = &TfrmPeriodEvents::DurationSummaryGetText;
    return item;
}
