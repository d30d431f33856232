#pragma once
// Date-range calendar dialog: one month of days with week numbers, a start and a finish
// date chosen by click, drag or shift-click, confirmed with "Ok" or dropped with "Cancel".
#include <QColor>
#include <QDate>
#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class TCalendarRange;

class TPeriodDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPeriodDialog(QWidget *parent = nullptr);

    // Appearance, set before the dialog runs.
    QString dateFormat = QStringLiteral("dd.MM.yyyy");
    QStringList monthNames;          // January first; empty: the locale's
    QStringList dayNames;            // Monday first; empty: the locale's short names
    QString weekHeader;              // caption of the week number column; empty: no column
    Qt::DayOfWeek firstDayOfWeek = Qt::Monday;
    bool showToday = false;          // a marker line with today's date under the days
    QColor dayColor = Qt::white;
    QColor todayColor = QColor(119, 119, 255);
    QColor rangeColor = Qt::blue;
    bool boldStartFinish = true;

    QDate startDate() const { return m_start; }
    QDate finishDate() const { return m_finish; }
    void setStartDate(const QDate &d);
    void setFinishDate(const QDate &d);
    void setDisplayMonth(int year, int month);
    int displayYear() const { return m_year; }
    int displayMonth() const { return m_month; }

    // Runs the dialog modally; true when confirmed.
    bool execute();

    // Selection as the mouse does it: a plain click starts a range, extend() moves its end.
    void selectDay(const QDate &d, bool extend);
    QString monthTitle() const;
    QString dayHeader(int column) const;       // column 0..6 from the first day of the week
    QDate dateAt(int row, int column) const;   // the 6 x 7 grid of the displayed month

signals:
    void selectionChanged();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void updateLabels();

    friend class TCalendarRange;
    QDate m_start = QDate::currentDate();
    QDate m_finish = QDate::currentDate();
    QDate m_anchor = QDate::currentDate();
    QDate m_cursor = QDate::currentDate();     // the day the keyboard moves from
    int m_year = QDate::currentDate().year();
    int m_month = QDate::currentDate().month();
    TCalendarRange *m_days = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_range = nullptr;
    QLabel *m_today = nullptr;
    QPushButton *m_prev = nullptr;
    QPushButton *m_next = nullptr;
};
