/*
 * Implements the period dialog: a month title between previous and next buttons, a custom-painted
 * grid of days, a line with the chosen range and an optional line with today's date, above Ok and
 * Cancel. The grid is a friend widget that reads the dialog's dates and colours directly and turns
 * presses, drags and arrow keys into selectDay calls. selectDay moves the anchor, cursor, start
 * and finish, follows the cursor into its month and emits selectionChanged. The setters and the
 * month buttons change the same state, and every change ends in updateLabels, which refreshes the
 * texts and schedules a repaint of the grid.
 */
#include "platform/calendardialog.h"
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// The grid of days: an optional week-number column, seven day columns, a header row
// and six week rows.
class TCalendarRange : public QWidget {
public:
    // StrongFocus lets the grid take focus by Tab or click, so arrow keys reach keyPressEvent.
    explicit TCalendarRange(TPeriodDialog *dlg) : QWidget(dlg), m_dlg(dlg)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(180, 140);
        setAccessibleName(tr("Days"));
        setObjectName(QStringLiteral("days"));
    }

    // With a week header there are 8 columns and the days start at column 1; without one there are
    // 7, starting at column 0.
    int columns() const { return m_dlg->weekHeader.isEmpty() ? 7 : 8; }
    int firstDayColumn() const { return columns() - 7; }
    // The week column is as wide as its caption needs; the days share the rest.
    int weekWidth() const
    {
        if (firstDayColumn() == 0)
            return 0;
        // The width is capped at a quarter of the grid, so a long caption cannot squeeze the days;
        // the 8 pixels pad the text.
        return qMin(width() / 4, fontMetrics().horizontalAdvance(m_dlg->weekHeader) + 8);
    }
    // Each row is a seventh of the height, and cell edges are rounded down from running sums, so
    // the cells tile without gaps. Example: 260x140 with a 24-pixel week column gives rows 20 high
    // and days 236/7 ≈ 33.7 wide, so column 1, row 1 is x 24 to 57, y 20 to 40.
    QRect cellRect(int row, int column) const    // row 0 is the header
    {
        const double rh = double(height()) / 7;
        const int top = int(row * rh), bottom = int((row + 1) * rh);
        const int ww = weekWidth();
        if (column < firstDayColumn())
            return QRect(0, top, ww, bottom - top);
        const double cw = double(width() - ww) / 7;
        const int c = column - firstDayColumn();
        return QRect(ww + int(c * cw), top, int((c + 1) * cw) - int(c * cw), bottom - top);
    }
    // Only the six week rows and seven day columns are tested, so the header row and the week
    // column give an invalid date, which the mouse handlers ignore.
    QDate dateAtPos(const QPoint &pos) const
    {
        for (int r = 1; r <= 6; ++r)
            for (int c = firstDayColumn(); c < columns(); ++c)
                if (cellRect(r, c).contains(pos))
                    return m_dlg->dateAt(r - 1, c - firstDayColumn());
        return QDate();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_dlg->dayColor);
        QFont normal = font();
        QFont bold = font();
        bold.setBold(true);
        const QColor headerFill = palette().button().color();
        // Header row.
        for (int c = 0; c < columns(); ++c) {
            const QRect r = cellRect(0, c);
            p.fillRect(r, headerFill);
            p.setPen(palette().buttonText().color());
            const QString text = c < firstDayColumn() ? m_dlg->weekHeader : m_dlg->dayHeader(c - firstDayColumn());
            p.setFont(normal);
            p.drawText(r, Qt::AlignCenter, text);
        }
        p.setPen(palette().mid().color());
        p.drawLine(0, cellRect(0, 0).bottom(), width(), cellRect(0, 0).bottom());
        const QDate today = QDate::currentDate();
        // The range is ordered here because setStartDate and setFinishDate are independent and can
        // leave start after finish.
        const QDate lo = qMin(m_dlg->m_start, m_dlg->m_finish);
        const QDate hi = qMax(m_dlg->m_start, m_dlg->m_finish);
        for (int r = 1; r <= 6; ++r) {
            const QDate weekFirst = m_dlg->dateAt(r - 1, 0);
            if (firstDayColumn() > 0) {
                const QRect wr = cellRect(r, 0);
                p.fillRect(wr, headerFill);
                p.setPen(palette().buttonText().color());
                p.setFont(normal);
                // The week of the Thursday names the row (ISO numbering).
                p.drawText(wr, Qt::AlignCenter, QString::number(weekFirst.addDays(3).weekNumber()));
            }
            for (int c = 0; c < 7; ++c) {
                const QDate d = m_dlg->dateAt(r - 1, c);
                const QRect cr = cellRect(r, c + firstDayColumn()).adjusted(1, 1, -1, -1);
                const bool inMonth = d.month() == m_dlg->m_month;
                const bool inRange = d >= lo && d <= hi;
                // Days of the neighbouring months in the grid are grey. The range fill takes
                // precedence over today's fill, and both use white text.
                QColor fg = inMonth ? QColor(Qt::black) : QColor(150, 150, 150);
                if (inRange) {
                    p.fillRect(cr, m_dlg->rangeColor);
                    fg = Qt::white;
                } else if (d == today) {
                    p.fillRect(cr, m_dlg->todayColor);
                    fg = Qt::white;
                }
                // The two ends of the range are bold; a one-day range has a single bold day.
                p.setFont(m_dlg->boldStartFinish && (d == lo || d == hi) ? bold : normal);
                p.setPen(fg);
                p.drawText(cr, Qt::AlignCenter, QString::number(d.day()));
            }
        }
        // A dotted frame stands in for a focus cursor, since no single day cell is marked as
        // current.
        if (hasFocus()) {
            p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

    // A plain left click starts a new range at the day; Shift extends the range from the anchor.
    void mousePressEvent(QMouseEvent *e) override
    {
        const QDate d = dateAtPos(e->position().toPoint());
        if (d.isValid() && e->button() == Qt::LeftButton)
            m_dlg->selectDay(d, e->modifiers() & Qt::ShiftModifier);
    }

    // Dragging with the left button held extends from the anchor that the press set, so the range
    // spans from the pressed day to the day under the pointer.
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const QDate d = dateAtPos(e->position().toPoint());
        if (d.isValid())
            m_dlg->selectDay(d, true);
    }

    // Arrow keys move the cursor by one day or one week. Other keys go to QWidget's handler, which
    // leaves them to the parent dialog, so Enter and Escape still reach Ok and Cancel.
    void keyPressEvent(QKeyEvent *e) override
    {
        int step = 0;
        switch (e->key()) {
        case Qt::Key_Left: step = -1; break;
        case Qt::Key_Right: step = 1; break;
        case Qt::Key_Up: step = -7; break;
        case Qt::Key_Down: step = 7; break;
        default:
            QWidget::keyPressEvent(e);
            return;
        }
        // A step past the edge of the month switches the displayed month through selectDay;
        // without Shift the range collapses to the new day.
        m_dlg->selectDay(m_dlg->m_cursor.addDays(step), e->modifiers() & Qt::ShiftModifier);
    }

private:
    TPeriodDialog *m_dlg;
};

TPeriodDialog::TPeriodDialog(QWidget *parent) : QDialog(parent)
{
    m_prev = new QPushButton(QStringLiteral("<"), this);
    m_next = new QPushButton(QStringLiteral(">"), this);
    m_prev->setAccessibleName(tr("Previous month"));
    m_next->setAccessibleName(tr("Next month"));
    m_prev->setFixedWidth(28);
    m_next->setFixedWidth(28);
    // Not auto-default, so Enter while a month button has focus still triggers Ok, the default
    // button.
    m_prev->setAutoDefault(false);
    m_next->setAutoDefault(false);
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    QFont tf = m_title->font();
    tf.setBold(true);
    m_title->setFont(tf);
    m_days = new TCalendarRange(this);
    m_range = new QLabel(this);
    m_range->setAlignment(Qt::AlignCenter);
    m_today = new QLabel(this);
    m_today->setAlignment(Qt::AlignCenter);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *nav = new QHBoxLayout;
    nav->addWidget(m_prev);
    nav->addWidget(m_title, 1);
    nav->addWidget(m_next);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(nav);
    layout->addWidget(m_days, 1);
    layout->addWidget(m_range);
    layout->addWidget(m_today);
    layout->addWidget(buttons);
    // Both buttons page from the first of the shown month, so addMonths never has to clamp a day.
    // Only the view changes; the selection stays.
    connect(m_prev, &QPushButton::clicked, this, [this] {
        const QDate d = QDate(m_year, m_month, 1).addMonths(-1);
        setDisplayMonth(d.year(), d.month());
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        const QDate d = QDate(m_year, m_month, 1).addMonths(1);
        setDisplayMonth(d.year(), d.month());
    });
    resize(260, 280);
    // Fills the texts from the current-date defaults before any setter runs.
    updateLabels();
}

// The anchor is reset as well, so a later Shift selection extends from this date. The finish is
// left unchanged, even if it is earlier.
void TPeriodDialog::setStartDate(const QDate &d)
{
    if (!d.isValid())
        return;
    m_start = d;
    m_anchor = d;
    m_cursor = d;
    updateLabels();
}

// The anchor stays where it was, so a Shift selection afterwards still extends from the start's
// anchor.
void TPeriodDialog::setFinishDate(const QDate &d)
{
    if (!d.isValid())
        return;
    m_finish = d;
    m_cursor = d;
    updateLabels();
}

// A year and month that make no valid date, such as month 13, are ignored.
void TPeriodDialog::setDisplayMonth(int year, int month)
{
    if (!QDate(year, month, 1).isValid())
        return;
    m_year = year;
    m_month = month;
    updateLabels();
}

// Example: with the anchor on 10 March, a Shift click on 3 March gives start 3 March and finish 10
// March. selectionChanged is emitted on every accepted call, even when nothing changed.
void TPeriodDialog::selectDay(const QDate &d, bool extend)
{
    if (!d.isValid())
        return;
    if (!extend)
        m_anchor = d;
    m_cursor = d;
    m_start = qMin(m_anchor, d);
    m_finish = qMax(m_anchor, d);
    if (d.year() != m_year || d.month() != m_month) {
        m_year = d.year();
        m_month = d.month();
    }
    updateLabels();
    emit selectionChanged();
}

QString TPeriodDialog::monthTitle() const
{
    // monthNames is used only when it has exactly twelve entries; otherwise the locale's
    // stand-alone long name is used.
    const QString name = monthNames.size() == 12 ? monthNames[m_month - 1]
                                                 : QLocale().standaloneMonthName(m_month, QLocale::LongFormat);
    return name + QLatin1Char(' ') + QString::number(m_year);
}

QString TPeriodDialog::dayHeader(int column) const
{
    // Example: with firstDayOfWeek Sunday (7), column 0 gives (7 - 1 + 0) % 7 = 6, the seventh
    // entry, Sunday. The locale fallback takes 1 to 7 from Monday, hence offset + 1.
    const int offset = (int(firstDayOfWeek) - 1 + column) % 7;      // 0 = Monday
    if (dayNames.size() == 7)
        return dayNames[offset];
    return QLocale().dayName(offset + 1, QLocale::ShortFormat);
}

QDate TPeriodDialog::dateAt(int row, int column) const
{
    const QDate first(m_year, m_month, 1);
    // lead is the number of previous-month days in row 0. Example: a month that begins on a
    // Wednesday (3) with Monday first gives lead 2, so dateAt(0, 0) is two days before the 1st.
    const int lead = (first.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    return first.addDays(qint64(row) * 7 + column - lead);
}

void TPeriodDialog::updateLabels()
{
    m_title->setText(monthTitle());
    m_range->setText(m_start.toString(dateFormat) + QStringLiteral(" - ") + m_finish.toString(dateFormat));
    // Today's text is rebuilt on every update, so it follows a change of date while the dialog is
    // open.
    m_today->setVisible(showToday);
    m_today->setText(QDate::currentDate().toString(dateFormat));
    m_days->update();
}

void TPeriodDialog::showEvent(QShowEvent *e)
{
    // Refreshes before showing, so appearance fields set after construction take effect. Focus
    // then goes to the grid so the arrow keys work at once.
    updateLabels();
    QDialog::showEvent(e);
    m_days->setFocus();
}

bool TPeriodDialog::execute()
{
    return exec() == QDialog::Accepted;
}
