/*
 * Checks TGridView and its TGridModel, a grid of records that can be grouped, sorted, filtered and
 * summarised. Records are appended and filled by index between beginUpdate and endUpdate, and
 * endUpdate rebuilds the display order, group tree and summaries in a single model reset. Group
 * rows are parents in the item tree with records as their children, and record indexes stay fixed
 * while the display order changes. The view adds expansion, focus, incremental search, banded
 * layouts, row drag and drop and in-place editing. Each test builds a fresh view, mostly through
 * Grid, with a QAbstractItemModelTester watching the model.
 */
#include "db/omxcDirQuery.h"
#include "platform/displayformat.h"
#include "platform/gridview.h"
#include "platform/prompt.h"
#include <QAbstractItemModelTester>
#include <QMenu>
#include <QTimer>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

namespace {
// Checks every change of the model against Qt's item model rules while the model lives.
TGridModel *checked(TGridModel *model)
{
    // The tester is parented to the model, so it is deleted along with it; the QtTest reporting
    // mode turns each broken rule into a failure of the running test.
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
    return model;
}

// Counts the events of the given types that reach a widget.
class TEventCounter : public QObject {
public:
    // The count is written through the pointer, so the int it points at must outlive this filter.
    TEventCounter(QObject *target, QList<QEvent::Type> types, int *count)
        : m_types(std::move(types)), m_count(count)
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (m_types.contains(e->type()))
            ++*m_count;
        // Returning false lets every event go on to its target; the counter only observes.
        return false;
    }

private:
    QList<QEvent::Type> m_types;
    int *m_count;
};

// Vehicle, start (days), size in kb, note; a grid grouped by the hidden vehicle column.
struct Grid {
    TGridView view;
    // Column indexes as addColumn returned them; the tests reach every value through these rather
    // than through fixed numbers.
    int car, start, size, note, flag;
    // The vehicle column is hidden so it can serve as a group column without a header section, and
    // the size column carries the kb format that the summaries and display texts are compared
    // with.
    Grid()
    {
        checked(view.model());
        car = view.addColumn(TGridColumn("cxCar", "Vehicle").setVisible(false));
        start = view.addColumn(TGridColumn("cxStart", "Start", TGridType::DateTime).setWidth(120));
        size = view.addColumn(TGridColumn("cxSize", "File size", TGridType::Float).setFormat(",0.000 kb;-,0.000 kb"));
        note = view.addColumn(TGridColumn("cxNote", "Note").setWidth(200));
        flag = view.addColumn(TGridColumn("cxFlag", "Processed", TGridType::Boolean));
    }
    TGridModel *m() { return view.model(); }
    // Appends one record and sets all five columns; startDays becomes a TDateTime day count, and a
    // null kb QVariant leaves the size empty. The returned record index does not change under
    // later sorting or grouping.
    int add(const QString &carName, double startDays, const QVariant &kb, const QString &text, bool f = false)
    {
        const int r = m()->appendRecord();
        m()->setValue(r, car, carName);
        m()->setValue(r, start, TDateTime(startDays));
        m()->setValue(r, size, kb);
        m()->setValue(r, note, text);
        m()->setValue(r, flag, f);
        return r;
    }
    // Clears the records and loads the same five inside one update, so a second call is a reload
    // of identical data: 0 beta ZG-2, 1 alpha ZG-1, 2 gamma ZG-2 with no size, 3 delta ZG-1
    // processed, 4 an empty note on ST-9.
    void fill()
    {
        m()->beginUpdate();
        m()->setRecordCount(0);
        add("ZG-2", 45000.5, 1.5, "beta");
        add("ZG-1", 45000.25, 2.0, "alpha");
        add("ZG-2", 45001.0, QVariant(), "gamma");
        add("ZG-1", 45002.0, 0.5, "delta", true);
        add("ST-9", 45000.0, 10.0, "");
        m()->endUpdate();
    }
    // Reads the note of each record in displayOrder, so the list shows the sorting and grouping
    // across all groups.
    QStringList notes()
    {
        QStringList out;
        for (int r : m()->displayOrder())
            out << m()->value(r, note).toString();
        return out;
    }
};
} // namespace

class TestGrid : public QObject {
    Q_OBJECT
private slots:
    void sortingInsideGroups()
    {
        Grid g;
        g.fill();
        QCOMPARE(g.notes(), (QStringList{"beta", "alpha", "gamma", "delta", ""}));   // load order
        g.m()->setGroupColumns({g.car});
        g.m()->setSortColumns({{g.start, Qt::DescendingOrder}});
        // Groups run ST-9, ZG-1, ZG-2 in ascending order, and inside each the later start comes
        // first: delta (45002) before alpha (45000.25), gamma (45001) before beta (45000.5).
        QCOMPARE(g.notes(), (QStringList{"", "delta", "alpha", "gamma", "beta"}));
        // The top level holds only the three group rows; the records sit under them.
        QCOMPARE(g.m()->rowCount(), 3);
        const QModelIndex zg1 = g.m()->index(1, 0);
        QVERIFY(g.m()->isGroupRow(zg1));
        QCOMPARE(g.m()->groupValue(zg1).toString(), QString("ZG-1"));
        QCOMPARE(g.m()->rowCount(zg1), 2);
        // Record 3, delta, is the first child of ZG-1 because it has the later start.
        QCOMPARE(g.m()->recordOf(g.m()->index(0, 0, zg1)), 3);
        QCOMPARE(g.m()->groupRowText(zg1), QString("Vehicle : ZG-1"));
        // Groups descending; header click on a text column sorts by it.
        g.m()->setGroupOrder(g.car, Qt::DescendingOrder);
        // The groups now run ZG-2, ZG-1, ST-9, and each keeps its records in descending start
        // order.
        QCOMPARE(g.notes(), (QStringList{"gamma", "beta", "delta", "alpha", ""}));
        // sort puts the note in place of the start as the key inside the same descending groups:
        // beta before gamma, alpha before delta.
        g.m()->sort(g.note, Qt::AscendingOrder);
        QCOMPARE(g.notes(), (QStringList{"beta", "gamma", "alpha", "delta", ""}));
        // Record indexes never change.
        QCOMPARE(g.m()->value(1, g.note).toString(), QString("alpha"));
    }

    // Croatian names in the Croatian alphabet, whatever the workstation's language.
    void textSortsInTheCroatianAlphabet_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("Croatian") << QLocale(QLocale::Croatian, QLocale::Croatia);
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("C") << QLocale::c();
    }

    void textSortsInTheCroatianAlphabet()
    {
        QFETCH(QLocale, locale);
        // In the Croatian alphabet č, ć, dž, đ, lj, nj, š and ž are letters of their own, so
        // Dubrovnik comes before Džemal, Luka before Ljubo and Nada before Njegoš.
        const QString expected = QString::fromUtf8(
            "cavtat Cres čakovec Ćuk Dario Dubrovnik Džemal Đuro Luka Ljubo Nada Njegoš Sanja Split Šibenik "
            "Šime Zadar Zoran Žarko");
        // The default locale is saved, switched to the row's locale for the sort, and restored
        // before any QCOMPARE can end the test early.
        const QLocale saved;
        QLocale::setDefault(locale);
        Grid g;
        g.m()->beginUpdate();
        // Loaded backwards, so the load order cannot pass for the sort.
        const QStringList names = expected.split(' ');
        for (auto it = names.crbegin(); it != names.crend(); ++it)
            g.add(*it, 1, 1.0, QString());
        g.m()->endUpdate();
        // The sort runs while the row's default locale is active, and the order must still be the
        // Croatian one.
        g.m()->setSortColumns({{g.car, Qt::AscendingOrder}});
        QLocale::setDefault(saved);
        QStringList cars;
        for (int r : g.m()->displayOrder())
            cars << g.m()->value(r, g.car).toString();
        QCOMPARE(cars, expected.split(' '));
    }

    void nestedGroupsAndRows()
    {
        Grid g;
        g.fill();
        // groupBy adds levels in the order called: the vehicle first, then the processed flag
        // inside each vehicle.
        g.view.groupBy(g.car);
        g.view.groupBy(g.flag);
        QCOMPARE(g.m()->groupCount(), 2);
        QVERIFY(!g.view.isColumnVisible(g.flag));      // grouped columns leave the header
        const QModelIndex zg1 = g.m()->index(1, 0);
        QCOMPARE(g.m()->rowCount(zg1), 2);             // processed and not
        QCOMPARE(g.m()->rowCount(zg1.siblingAtColumn(g.note)), 0);   // only the first cell has children
        const QModelIndex inner = g.m()->index(0, 0, zg1);
        QCOMPARE(g.m()->groupLevel(inner), 1);
        // Alpha and delta differ in their flag, so each inner group of ZG-1 holds one record.
        QCOMPARE(g.m()->groupRecordCount(inner), 1);
        // A group key found again through groupIndexByKey must lead back to the same group.
        QCOMPARE(g.m()->groupKey(inner), g.m()->groupKey(g.m()->groupIndexByKey(g.m()->groupKey(inner))));
        // Shown rows: 3 + 4 group rows + 5 records when all are expanded.
        g.view.expandAll();
        // The 4 inner groups are one each for ST-9 and ZG-2, whose records share a flag, and two
        // for ZG-1.
        QCOMPARE(g.view.displayRowCount(), 12);
        g.view.setExpanded(zg1, false);
        // Collapsing ZG-1 hides its two inner groups and their two records: 12 - 4 = 8.
        QCOMPARE(g.view.displayRowCount(), 8);
        // displayRowOf must undo indexAtDisplayRow for every shown row, group rows included.
        for (int row = 0; row < g.view.displayRowCount(); ++row)
            QCOMPARE(g.view.displayRowOf(g.view.indexAtDisplayRow(row)), row);
        // Ungrouping the flag brings its column back into the header and leaves the vehicle level
        // in place.
        g.view.ungroup(g.flag);
        QVERIFY(g.view.isColumnVisible(g.flag));
        QCOMPARE(g.m()->groupColumns(), QList<int>{g.car});
    }

    void groupingAreaTakesDroppedHeaders()
    {
        Grid g;
        g.fill();
        g.view.setGroupByBoxVisible(true);
        g.view.resize(600, 300);
        g.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        QWidget *box = g.view.findChild<QWidget *>("groupByBox");
        QVERIFY(box && box->isVisible());
        // Delivers a column's own header mime data to the box as a drag-enter then a drop, with x
        // deciding where among the existing groups the column goes.
        auto dropOnBox = [&](int column, int x) {
            std::unique_ptr<QMimeData> mime(g.view.createColumnMime(column));
            const QPoint pos(x, box->height() / 2);
            QDragEnterEvent enter(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &enter);
            QDropEvent drop(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &drop);
        };
        // A drop near the right edge appends the column after any existing group.
        dropOnBox(g.note, box->width() - 5);
        QCOMPARE(g.m()->groupColumns(), QList<int>{g.note});
        QVERIFY(!g.view.isColumnVisible(g.note));
        // The new top group row comes up expanded.
        QVERIFY(g.view.isExpanded(g.m()->index(0, 0)));
        dropOnBox(g.flag, 2);                        // in front of the first group
        QCOMPARE(g.m()->groupColumns(), (QList<int>{g.flag, g.note}));
        dropOnBox(g.size, box->width() - 5);
        // Size dropped at the right edge becomes the third and last level.
        QCOMPARE(g.m()->groupColumns(), (QList<int>{g.flag, g.note, g.size}));
        // Three group rows deep, the innermost level is 2, since levels count from 0.
        QCOMPARE(g.m()->groupLevel(g.m()->index(0, 0, g.m()->index(0, 0, g.m()->index(0, 0)))), 2);
    }

    void summaries_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("groupZG2");
        // Sizes: ZG-2 1.5 and empty, ZG-1 2.0 and 0.5, ST-9 10.0.
        QTest::newRow("count ignores empty") << int(TSummaryKind::Count) << "" << "4" << "1";
        // 1.5 + 2.0 + 0.5 + 10.0 = 14.0 in the footer, and ZG-2 sums its one size, 1.5.
        QTest::newRow("sum") << int(TSummaryKind::Sum) << ",0.000 kb;-,0.000 kb" << "14.000 kb" << "1.500 kb";
        // 14.0 / 4 = 3.50, so the empty size counts neither in the sum nor in the divisor.
        QTest::newRow("average ignores empty") << int(TSummaryKind::Average) << "0.00" << "3.50" << "1.50";
        QTest::newRow("min") << int(TSummaryKind::Min) << "0.0" << "0.5" << "1.5";
        QTest::newRow("max") << int(TSummaryKind::Max) << "0.0" << "10.0" << "1.5";
        // With an empty format a Sum falls back to the column's kb format.
        QTest::newRow("column format when none given") << int(TSummaryKind::Sum) << "" << "14.000 kb" << "1.500 kb";
    }
    void summaries()
    {
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(QString, footer);
        QFETCH(QString, groupZG2);
        Grid g;
        // Grouping and summaries are set up before fill; the texts checked are the ones present
        // after fill's endUpdate.
        g.m()->setGroupColumns({g.car});
        g.m()->addFooterSummary(TGridSummaryItem(g.size, TSummaryKind(kind), format));
        g.m()->addGroupSummary(TGridSummaryItem(g.size, TSummaryKind(kind), format));
        g.fill();
        QCOMPARE(g.m()->footerTextForColumn(g.size), footer);
        // Row 2 is ZG-2, the last group in the ascending order ST-9, ZG-1, ZG-2.
        const QModelIndex zg2 = g.m()->index(2, 0);
        QCOMPARE(g.m()->groupValue(zg2).toString(), QString("ZG-2"));
        QCOMPARE(g.m()->groupSummaryTextForColumn(zg2, g.size), groupZG2);
        // Bound group summaries follow the group text in brackets and show under their column.
        QCOMPARE(g.m()->groupRowText(zg2), "Vehicle : ZG-2 (" + groupZG2 + ")");
        // The group row's cell under the size column carries the same summary text.
        QCOMPARE(g.m()->data(zg2.siblingAtColumn(g.size)).toString(), groupZG2);
    }

    void summaryTextHookAndUnboundItems()
    {
        Grid g;
        TGridSummaryItem hooked(g.start, TSummaryKind::Count);
        // getText receives the summary value and the default text, and returns what is shown.
        hooked.getText = [](const QVariant &v, const QString &t) { return t + " rows of " + v.toString(); };
        g.m()->addFooterSummary(hooked);
        // With column -1 the item belongs to no column, and its footer text stays empty.
        g.m()->addFooterSummary(TGridSummaryItem(-1, TSummaryKind::Sum, "0.0"));   // bound to nothing
        g.m()->setGroupColumns({g.car});
        g.m()->addGroupSummary(TGridSummaryItem(-1, TSummaryKind::Count));
        g.fill();
        // Count over the start column counts all 5 records, and the hook turns the text 5 into "5
        // rows of 5".
        QCOMPARE(g.m()->footerTextForColumn(g.start), QString("5 rows of 5"));
        QVERIFY(g.m()->footerSummaryText(1).isEmpty());
        // The unbound group Count adds no bracketed part to the group text, unlike the bound
        // summaries.
        QCOMPARE(g.m()->groupRowText(g.m()->index(0, 0)), QString("Vehicle : ST-9"));
        // An empty sum reaches the hook as a null value.
        Grid e;
        // seen starts out non-null, so the later check also proves that the hook ran.
        QVariant seen = 1;
        TGridSummaryItem sum(e.size, TSummaryKind::Sum);
        sum.getText = [&](const QVariant &v, const QString &t) { seen = v; return t; };
        e.m()->addFooterSummary(sum);
        e.m()->beginUpdate();
        e.add("A", 1, QVariant(), "x");
        e.m()->endUpdate();
        // With the only size empty, the sum has no value and shows as empty text, not as 0.
        QVERIFY(e.m()->footerTextForColumn(e.size).isEmpty());
        QVERIFY(seen.isNull());
    }

    void displayTexts()
    {
        Grid g;
        // setLookup maps stored integers to the texts shown in place of them.
        const int kind = g.view.addColumn(TGridColumn("cxKind", "Kind", TGridType::Integer)
                                              .setLookup({{0, "Send"}, {1, "Rec"}}));
        const int dur = g.view.addColumn(TGridColumn("cxDur", "Duration", TGridType::Time));
        g.fill();
        g.m()->setValue(0, kind, 1);
        // 1.5 days in a Time column shows as the time text of 12 hours; the whole day does not
        // appear.
        g.m()->setValue(0, dur, QVariant(1.5));
        QCOMPARE(g.m()->displayText(0, kind), QString("Rec"));
        QCOMPARE(g.m()->displayText(0, dur), LongTimeText(TDateTime::fromSeconds(12 * 3600)));
        QCOMPARE(g.m()->displayText(0, g.size), FormatFloat(",0.000 kb;-,0.000 kb", 1.5));
        QCOMPARE(g.m()->displayText(0, g.start), DateTimeText(TDateTime(45000.5)));
        // Record 2, gamma, has no size, so its cell shows nothing.
        QVERIFY(g.m()->displayText(2, g.size).isEmpty());
        const QModelIndex idx = g.m()->indexOfRecord(3, g.flag);
        // A Boolean column exposes its value as a check state, and its accessible text for true is
        // "Yes".
        QCOMPARE(g.m()->data(idx, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(g.m()->data(idx, Qt::AccessibleTextRole).toString(), QString("Yes"));
    }

    // Cells without a valid value: an impossible date (an invalid TDateTime), a negative
    // duration and a size that cannot be (NaN) show "?"; a date of day 0 at midnight (a
    // NULL column) shows nothing rather than 30 December 1899.
    void cellsWithoutAValidValue_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        const int dateTime = int(TGridType::DateTime), date = int(TGridType::Date), time = int(TGridType::Time);
        const int size = int(TGridType::Float);
        // Each date row stores only the days() of a parsed value, so the grid must tell the
        // invalid dates apart from that double alone.
        QTest::newRow("date-time 30 February") << dateTime << SQLToDateTime("2026-02-30 10:00:00").days() << "?";
        QTest::newRow("date-time day 00") << dateTime << SQLToDateTime("2026-12-00 10:00:00").days() << "?";
        QTest::newRow("date-time zero date") << dateTime << SQLToDateTime("0000-00-00 00:00:00").days() << "?";
        QTest::newRow("date-time NULL") << dateTime << SQLToDateTime("").days() << "";
        QTest::newRow("date-time valid") << dateTime << SQLToDateTime("2026-02-28 10:00:00").days()
                                         << DateTimeText(TDateTime::fromParts(2026, 2, 28, 10, 0, 0));
        QTest::newRow("date month 13") << date << SQLToDateTime("2026-13-01").days() << "?";
        QTest::newRow("date NULL") << date << 0.0 << "";
        QTest::newRow("duration negative") << time << -287.75 << "?";
        QTest::newRow("duration of an invalid date") << time
                                                     << TDateTime::span(SQLToDateTime("2026-02-30 10:00:00"),
                                                                        SQLToDateTime("2026-03-01 10:00:00")).days()
                                                     << "?";
        // A zero duration is a real value and shows the midnight time text, unlike the empty NULL
        // date.
        QTest::newRow("duration zero") << time << 0.0 << LongTimeText(TDateTime());
        // The value ValidSize gives for a negative size shows "?", while the one it gives for zero
        // formats as an ordinary 0.000 kb.
        QTest::newRow("size negative") << size << ValidSize(-2097152.0) << "?";
        QTest::newRow("size zero") << size << ValidSize(0.0) << FormatFloat(",0.000 kb;-,0.000 kb", 0.0);
    }
    void cellsWithoutAValidValue()
    {
        QFETCH(int, type);
        QFETCH(double, value);
        QFETCH(QString, expected);
        TGridView view;
        TGridModel *m = checked(view.model());
        const int c = view.addColumn(TGridColumn("cxValue", "Value", TGridType(type)).setFormat(",0.000 kb;-,0.000 kb"));
        const int r = m->appendRecord();
        // Float values are stored as plain doubles, every other type as a TDateTime of the same
        // day count.
        if (TGridType(type) == TGridType::Float)
            m->setValue(r, c, value);
        else
            m->setValue(r, c, TDateTime(value));
        QCOMPARE(m->displayText(r, c), expected);
        // The accessible text equals the display text, so assistive tools also get "?" or nothing.
        QCOMPARE(m->data(m->indexOfRecord(r, c), Qt::AccessibleTextRole).toString(), expected);
    }

    // Empty and invalid dates sort and group before every real date, the earliest ones
    // included; descending they come last.
    void invalidDatesSortAndGroupFirst()
    {
        Grid g;
        g.m()->beginUpdate();
        g.add("A", TDateTime::fromDate(2026, 3, 1).days(), 1.0, "march");
        g.add("A", SQLToDateTime("2026-02-30 08:00:00").days(), 1.0, "30 february");
        g.add("A", TDateTime::fromDate(1850, 1, 1).days(), 1.0, "1850");
        g.add("A", SQLToDateTime("").days(), 1.0, "null");
        g.add("A", SQLToDateTime("0000-00-00 00:00:00").days(), 1.0, "zero date");
        g.add("A", TDateTime::fromDate(2026, 2, 28).days(), 1.0, "28 february");
        g.m()->endUpdate();
        g.m()->setSortColumns({{g.start, Qt::AscendingOrder}});
        // Ascending, the NULL date comes first and the two invalid dates follow in the order they
        // were added; 1850 still comes after them, though its day count falls before day 0, 30
        // December 1899.
        QCOMPARE(g.notes(), (QStringList{"null", "30 february", "zero date", "1850", "28 february", "march"}));
        g.m()->setSortColumns({{g.start, Qt::DescendingOrder}});
        // Descending reverses the real dates and puts the invalid and NULL ones last, the two
        // invalid ones still in the order they were added.
        QCOMPARE(g.notes(), (QStringList{"march", "28 february", "1850", "30 february", "zero date", "null"}));
        // One group of the empty date, one of the invalid ones, then each real date.
        g.m()->setGroupColumns({g.start});
        g.m()->setGroupOrder(g.start, Qt::AscendingOrder);
        QStringList groups;
        for (int row = 0; row < g.m()->rowCount(); ++row)
            groups << g.m()->groupRowText(g.m()->index(row, 0)) + " /" + QString::number(g.m()->rowCount(g.m()->index(row, 0)));
        // The NULL group's value text is empty, which leaves two spaces after the colon.
        QCOMPARE(groups, (QStringList{"Start :  /1", "Start : ? /2",
                                      "Start : " + DateTimeText(TDateTime::fromDate(1850, 1, 1)) + " /1",
                                      "Start : " + DateTimeText(TDateTime::fromDate(2026, 2, 28)) + " /1",
                                      "Start : " + DateTimeText(TDateTime::fromDate(2026, 3, 1)) + " /1"}));
    }

    // A sum or extreme over a size that cannot be is no number either; the row still counts.
    void summariesOverInvalidValues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("count") << int(TSummaryKind::Count) << "3";
        QTest::newRow("sum") << int(TSummaryKind::Sum) << "?";
        QTest::newRow("average") << int(TSummaryKind::Average) << "?";
        QTest::newRow("min") << int(TSummaryKind::Min) << "?";
        QTest::newRow("max") << int(TSummaryKind::Max) << "?";
    }
    void summariesOverInvalidValues()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        Grid g;
        g.m()->addFooterSummary(TGridSummaryItem(g.size, TSummaryKind(kind)));
        g.m()->beginUpdate();
        // Only the middle record is invalid; without it Sum would be 3000001 and Min 1.
        g.add("A", 45000, 3000000.0, "big");
        g.add("A", 45001, ValidSize(-2097152.0), "negative");
        g.add("A", 45002, 1.0, "small");
        g.m()->endUpdate();
        QCOMPARE(g.m()->footerTextForColumn(g.size), expected);
    }

    void bulkUpdateRebuildsOnce()
    {
        Grid g;
        g.m()->setGroupColumns({g.car});
        g.m()->setSortColumns({{g.start, Qt::DescendingOrder}});
        g.m()->addFooterSummary(TGridSummaryItem(g.size, TSummaryKind::Sum));
        g.view.resize(600, 300);
        g.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        QSignalSpy resets(g.m(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(g.m(), &QAbstractItemModel::dataChanged);
        g.m()->beginUpdate();
        // 1000 records spread over the 7 vehicles C0 to C6, starting on days 45000 to 45999.
        for (int i = 0; i < 1000; ++i)
            g.add(QString("C%1").arg(i % 7), 45000 + i, 1.0, QString::number(i));
        // While the update is open the model neither resets nor shows the new records, and the
        // tree view has updates switched off.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(g.m()->visibleRecordCount(), 0);      // nothing sorted or grouped yet
        QVERIFY(!g.view.treeView()->updatesEnabled());
        g.m()->endUpdate();
        // endUpdate rebuilds once, with a single modelReset and no dataChanged.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(g.view.treeView()->updatesEnabled());
        QCOMPARE(g.m()->visibleRecordCount(), 1000);
        QCOMPARE(g.m()->rowCount(), 7);
        // 1000 sizes of 1.0 sum to 1000.
        QCOMPARE(g.m()->footerSummaryValue(0).toDouble(), 1000.0);
        // A single change of a column that orders nothing repaints one row only.
        g.m()->setValue(5, g.note, "changed");
        QCOMPARE(resets.count(), 1);
        // The note neither sorts, groups nor filters here, so its change costs one dataChanged and
        // no reset.
        QCOMPARE(changed.count(), 1);
        g.m()->setValue(5, g.size, 3.0);
        // Record 5's size goes from 1.0 to 3.0, so the footer sum rises by 2 to 1002.
        QCOMPARE(g.m()->footerSummaryValue(0).toDouble(), 1002.0);
        // A change of the sort key re-sorts.
        g.m()->setValue(5, g.start, TDateTime(50000));
        // The start is the sort column, so changing it costs a second reset.
        QCOMPARE(resets.count(), 2);
        // 50000 is later than every other start (45000 to 45999), so under the descending sort
        // record 5 becomes the first child of its group.
        const QModelIndex first = g.m()->index(0, 0, g.m()->indexOfRecord(5).parent());
        QCOMPARE(g.m()->recordOf(first), 5);
    }

    void filterCountsVisibleRecords()
    {
        Grid g;
        g.m()->setGroupColumns({g.car});
        g.m()->addFooterSummary(TGridSummaryItem(g.start, TSummaryKind::Count));
        g.fill();
        QSignalSpy spy(&g.view, &TGridView::filterChanged);
        g.view.setFilterText("ta");             // beta, delta
        // "ta" occurs inside beta and delta, so the filter matches anywhere in a value, not just
        // at its start.
        QCOMPARE(g.view.visibleRecordCount(), 2);
        QVERIFY(!spy.isEmpty());
        // filterChanged carries the new number of visible records.
        QCOMPARE(spy.last().at(0).toInt(), 2);
        QCOMPARE(g.m()->rowCount(), 2);        // ST-9 has no row left
        // The footer Count takes only the records the filter leaves.
        QCOMPARE(g.m()->footerTextForColumn(g.start), QString("2"));
        g.view.setFilterText("zg-1 ALP");       // every word, any visible or grouped column
        // Only alpha has both "zg-1" and "alp" somewhere in its columns, whatever the letter case.
        QCOMPARE(g.view.visibleRecordCount(), 1);
        g.view.setFilterText("zg", g.note);      // one column only
        // No note contains "zg", so nothing is left.
        QCOMPARE(g.view.visibleRecordCount(), 0);
        // The predicate keeps only processed records alongside the text filter; once the text is
        // cleared, delta alone remains.
        g.m()->setFilterPredicate([&](int r) { return g.m()->value(r, g.flag).toBool(); });
        g.view.setFilterText(QString());
        QCOMPARE(g.view.visibleRecordCount(), 1);
        g.view.clearFilter();
        // clearFilter drops the predicate as well, bringing back all 5 records.
        QCOMPARE(g.view.visibleRecordCount(), 5);
        QCOMPARE(spy.last().at(0).toInt(), 5);
    }

    void incrementalSearchByTyping()
    {
        Grid g;
        g.m()->setGroupColumns({g.car});
        g.m()->setSortColumns({{g.start, Qt::AscendingOrder}});
        g.fill();
        g.view.resize(600, 300);
        g.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        g.view.collapseAll();
        QTreeView *tv = g.view.treeView();
        tv->setFocus();
        QCOMPARE(g.view.searchColumn(), g.note);    // the first visible text column
        QTest::keyClicks(tv, "g");
        // Typing focuses the first record whose note starts with the text, expanding its group so
        // the row can be shown.
        QCOMPARE(g.view.focusedRecordIndex(), 2);   // gamma, inside a collapsed group
        QVERIFY(g.view.isExpanded(g.view.focusedIndex().parent()));
        QCOMPARE(g.view.searchText(), QString("g"));
        QTest::keyClicks(tv, "x");                  // no match: the text and the row stay
        QCOMPARE(g.view.searchText(), QString("g"));
        QCOMPARE(g.view.focusedRecordIndex(), 2);
        QTest::keyClick(tv, Qt::Key_Backspace);
        // Backspace on a one-letter search empties it.
        QVERIFY(g.view.searchText().isEmpty());
        QTest::keyClicks(tv, "AL");                 // case-insensitive prefix
        // Record 1, alpha, is so far the only note starting with "al".
        QCOMPARE(g.view.focusedRecordIndex(), 1);
        // The next match from the focused row on.
        g.m()->setValue(4, g.note, "alto");
        // With "alto" now on record 4 of ST-9, a search from the focused alpha stays on alpha.
        QVERIFY(g.view.incrementalSearch("al"));
        QCOMPARE(g.view.focusedRecordIndex(), 1);
        // ST-9 comes before ZG-1 in display order, so the only other match lies above alpha;
        // findNext(false) searches upward and reaches record 4.
        QVERIFY(!g.view.findNext());                // nothing further down
        QVERIFY(g.view.findNext(false));
        QCOMPARE(g.view.focusedRecordIndex(), 4);
        // From a focused group row the search starts at its first record, whichever cell is current.
        tv->setCurrentIndex(g.m()->indexOfRecord(1).parent().siblingAtColumn(g.note));
        QVERIFY(g.view.isGroupRowFocused());
        QVERIFY(g.view.incrementalSearch("al"));
        QCOMPARE(g.view.focusedRecordIndex(), 1);
        // Moving the focus ends the search.
        QTest::keyClick(tv, Qt::Key_Down);
        QVERIFY(g.view.searchText().isEmpty());
    }

    void focusSignalsAndDoubleClick()
    {
        Grid g;
        g.m()->setGroupColumns({g.car});
        g.fill();
        g.view.resize(600, 300);
        g.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        g.view.expandAll();
        QSignalSpy focus(&g.view, &TGridView::focusedRecordChanged);
        QSignalSpy dbl(&g.view, &TGridView::recordDoubleClicked);
        // No record is focused before the first setFocusedRecordIndex, so the view starts at -1.
        QCOMPARE(g.view.focusedRecordIndex(), -1);
        g.view.setFocusedRecordIndex(3);
        // focusedRecordChanged carries the previous and the new record index.
        QCOMPARE(focus.count(), 1);
        QCOMPARE(focus.last().at(0).toInt(), -1);
        QCOMPARE(focus.last().at(1).toInt(), 3);
        g.view.setFocusedRowIndex(0);                // a group row
        QVERIFY(g.view.isGroupRowFocused());
        // A focused group row reports record -1 as the new record.
        QCOMPARE(focus.last().at(1).toInt(), -1);
        QCOMPARE(g.view.focusedRowIndex(), 0);
        QTreeView *tv = g.view.treeView();
        const QRect r = tv->visualRect(g.m()->indexOfRecord(1, g.note));
        // A press and release come before mouseDClick to make the full sequence of a real double
        // click; recordDoubleClicked then fires once with record 1.
        QTest::mousePress(tv->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseRelease(tv->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(dbl.count(), 1);
        QCOMPARE(dbl.last().at(0).toInt(), 1);
    }

    void reloadKeepsRowIndexAndExpansion()
    {
        Grid g;
        g.m()->setGroupColumns({g.car});
        g.fill();
        g.view.resize(600, 300);
        g.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        g.view.expandAll();
        g.view.setExpanded(g.m()->index(0, 0), false);      // ST-9 collapsed
        // With ST-9 collapsed the shown rows are ST-9 (0), ZG-1 (1), its records alpha and delta
        // (2, 3) and ZG-2 (4), so row 4 is the ZG-2 group row.
        g.view.setFocusedRowIndex(4);
        const QString before = g.m()->groupKey(g.m()->index(1, 0));
        g.fill();                                             // the same rows again
        // Expansion survives the reset: ST-9 stays collapsed and ZG-1 expanded.
        QVERIFY(!g.view.isExpanded(g.m()->index(0, 0)));
        QVERIFY(g.view.isExpanded(g.m()->index(1, 0)));
        QCOMPARE(g.m()->groupKey(g.m()->index(1, 0)), before);
        QCOMPARE(g.view.focusedRowIndex(), 4);
        // Fewer rows: the focus moves to the last row.
        g.m()->beginUpdate();
        g.m()->setRecordCount(0);
        g.add("ZG-1", 1, 1.0, "only");
        g.m()->endUpdate();
        // The old row 4 no longer exists, so the focus is clamped to the last shown row.
        QCOMPARE(g.view.focusedRowIndex(), g.view.displayRowCount() - 1);
        // Sorting keeps the focused record.
        g.fill();
        g.view.expandAll();
        g.view.setFocusedRecordIndex(2);
        g.m()->setSortColumns({{g.note, Qt::DescendingOrder}});
        // The focus follows record 2 to its new place rather than staying on a row number.
        QCOMPARE(g.view.focusedRecordIndex(), 2);
    }

    void bandedLayout()
    {
        TGridView view;
        checked(view.model());
        const int image = view.addColumn(TGridColumn("cxImage", "Vehicle image", TGridType::Picture)
                                             .setBand(0, 0, 4).setOptions(false, false, false, false));
        const int name = view.addColumn(TGridColumn("cxName", "Vehicle name").setBand(1, 0).setBold());
        const int group = view.addColumn(TGridColumn("cxGroup", "Vehicle group").setBand(1, 1));
        const int type = view.addColumn(TGridColumn("cxType", "Vehicle type").setBand(1, 2));
        const int desc = view.addColumn(TGridColumn("cxDesc", "Vehicle description").setBand(1, 3));
        const int imei = view.addColumn(TGridColumn("cxImei", "Vehicle IMEI").setBand(2, 0));
        const int id = view.addColumn(TGridColumn("cxID", "", TGridType::Integer).setVisible(false));
        // Band 0 is fixed at 140 pixels, and bands 1 and 2 share the rest of the width in the
        // ratio 200 : 100.
        view.setBands({{"", 140, true}, {"", 200, false}, {"", 100, false}});
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int lh = view.lineHeight();
        // Every record takes four lines, the count of text columns stacked in band 1.
        QCOMPARE(view.rowHeight(), 4 * lh);
        const QRect row(0, 0, view.viewport()->width(), view.rowHeight());
        const QRect img = view.cellRect(row, image, 0);
        QCOMPARE(img, QRect(0, 0, 140, 4 * lh));                 // fixed band, spans the record's lines
        const int flex = view.viewport()->width() - 140;
        // If the viewport were 600 wide, flex would be 460 and the name cell 460 * 200 / 300 = 306
        // pixels wide, with integer division.
        QCOMPARE(view.cellRect(row, name, 0), QRect(140, 0, flex * 200 / 300, lh));
        QCOMPARE(view.cellRect(row, desc, 0).top(), 3 * lh);
        // IMEI is alone in the last band, so its cell ends at the viewport's right edge.
        QCOMPARE(view.cellRect(row, imei, 0).right(), view.viewport()->width() - 1);
        QCOMPARE(view.cellRect(row, imei, 0).height(), 4 * lh);    // a band's last row fills it
        // A hidden column has no rectangle in the row.
        QVERIFY(view.cellRect(row, id, 0).isNull());
        QCOMPARE(view.visibleColumns(), (QList<int>{image, name, group, type, desc, imei}));
        // Rows still work as rows.
        view.model()->beginUpdate();
        for (int i = 0; i < 3; ++i) {
            const int r = view.model()->appendRecord();
            view.model()->setValue(r, name, QString("V%1").arg(2 - i));
            view.model()->setValue(r, id, i);
        }
        view.model()->endUpdate();
        // The names V2, V1, V0 sort ascending into the record order 2, 1, 0.
        view.model()->sort(name);
        QCOMPARE(view.model()->displayOrder(), (QVector<int>{2, 1, 0}));
        // A record is one row of the view; its cells have their own places in it.
        QTreeView *tv = view.treeView();
        const QRect imgRect = tv->visualRect(view.model()->indexOfRecord(1, image));
        QCOMPARE(imgRect.height(), 4 * lh);
        const QRect nameRect = tv->visualRect(view.model()->indexOfRecord(1, name));
        QCOMPARE(nameRect, QRect(140, imgRect.top(), flex * 200 / 300, lh));
        // indexAt undoes visualRect cell by cell, so a point maps back to the banded cell under
        // it, not just to its row.
        QCOMPARE(tv->indexAt(nameRect.center()), view.model()->indexOfRecord(1, name));
        QCOMPARE(tv->indexAt(imgRect.center()), view.model()->indexOfRecord(1, image));
    }

    void bandedHeaderMenuSortsAndFilters()
    {
        TGridView view;
        checked(view.model());
        view.addColumn(TGridColumn("cxImage", "Vehicle image", TGridType::Picture)
                           .setBand(0, 0, 4).setOptions(false, false, false, false));
        const int name = view.addColumn(TGridColumn("cxName", "Vehicle name").setBand(1, 0));
        view.setBands({{"", 140, true}, {"", 200, false}});
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.model()->beginUpdate();
        for (const char *n : {"ZG-1", "ST-2", "ZG-3"})
            view.model()->setValue(view.model()->appendRecord(), name, QString(n));
        view.model()->endUpdate();
        QWidget *header = view.findChild<QWidget *>("bandHeader");
        QVERIFY(header && header->isVisible());
        // x 200 lies past the fixed 140-pixel image band, on the name column's part of the header.
        const QPoint onName(200, view.lineHeight() / 2);
        // Picks an entry of the menu the header opens, once it is up.
        auto choose = [&](const QString &text, QStringList *offered) {
            // The menu runs its own event loop inside sendEvent, so the choice is queued on a zero
            // timer that fires once the popup is up; Return triggers the active action and closes
            // the menu.
            QTimer::singleShot(0, this, [text, offered] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                for (QAction *a : menu->actions()) {
                    // Separators have empty text, so they are not recorded as offered entries.
                    if (!a->text().isEmpty())
                        offered->append(a->text());
                    if (a->text() == text)
                        menu->setActiveAction(a);
                }
                QTest::keyClick(menu, Qt::Key_Return);
            });
            QContextMenuEvent e(QContextMenuEvent::Mouse, onName, header->mapToGlobal(onName));
            QApplication::sendEvent(header, &e);
        };
        QStringList offered;
        choose("Sort descending", &offered);
        QVERIFY(offered.contains("Filter..."));
        QVERIFY(!offered.contains("Group by this column"));     // the bands stay as they are
        QCOMPARE(view.model()->sortColumns().value(0), qMakePair(name, Qt::DescendingOrder));
        TScriptedPrompt prompt;
        // The scripted prompt answers the Filter... input with "zg", which keeps ZG-1 and ZG-3.
        prompt.inputAnswers = {"zg"};
        SetPrompt(&prompt);
        QSignalSpy filtered(&view, &TGridView::filterChanged);
        offered.clear();
        choose("Filter...", &offered);
        // The prompt is unset while this local still exists.
        SetPrompt(nullptr);
        QCOMPARE(view.visibleRecordCount(), 2);
        QCOMPARE(filtered.last().at(0).toInt(), 2);
    }

    void bandedRowsScrollAndSelectAsAWhole()
    {
        TGridView view;
        checked(view.model());
        const int image = view.addColumn(TGridColumn("cxImage", "Photo", TGridType::Picture)
                                             .setBand(0, 0, 4).setOptions(false, false, false, false));
        const int name = view.addColumn(TGridColumn("cxName", "Name").setBand(1, 0));
        view.addColumn(TGridColumn("cxGroup", "Group").setBand(1, 1));
        view.setBands({{"Photo", 140, true}, {"Driver", 200, false}});
        view.setFooterVisible(true);
        view.model()->addFooterSummary(TGridSummaryItem(name, TSummaryKind::Count));
        view.model()->beginUpdate();
        // The names D00 to D11 are zero-padded to two digits.
        for (int i = 0; i < 12; ++i)
            view.model()->setValue(view.model()->appendRecord(), name, QString("D%1").arg(i, 2, 10, QChar('0')));
        view.model()->endUpdate();
        view.resize(500, 380);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTreeView *tv = view.treeView();
        // The band header and the footer sit right above and below the rows.
        QWidget *bandHeader = view.findChild<QWidget *>("bandHeader");
        QWidget *footer = nullptr;
        // The footer is looked up by its accessible name, "Summary".
        for (QWidget *w : view.findChildren<QWidget *>())
            if (w->accessibleName() == "Summary")
                footer = w;
        QVERIFY(bandHeader && footer && footer->isVisible());
        const QRect rowArea = tv->viewport()->geometry();
        // Band header, rows and footer touch with no gap: each top edge is one pixel below the
        // bottom edge of the widget above.
        QCOMPARE(bandHeader->geometry().bottom() + 1, rowArea.top());
        QCOMPARE(footer->geometry().top(), rowArea.bottom() + 1);
        QCOMPARE(footer->width(), rowArea.width());
        // Scrolled to the end, the last record is wholly inside the viewport.
        tv->verticalScrollBar()->setValue(tv->verticalScrollBar()->maximum());
        const QRect last = tv->visualRect(view.model()->indexOfRecord(11, image));
        // The scroll range must end where the last four-line record is wholly visible, not partway
        // through it.
        QVERIFY2(last.bottom() < tv->viewport()->height(), qPrintable(QString::number(last.bottom())));
        QVERIFY(last.top() >= 0);
        // A click on a cell of another band selects the whole record.
        tv->verticalScrollBar()->setValue(0);
        const QRect nameCell = tv->visualRect(view.model()->indexOfRecord(1, name));
        // A click on record 1's name cell in band 1 selects the whole record as one row.
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, nameCell.center());
        QCOMPARE(view.focusedRecordIndex(), 1);
        const QModelIndexList rows = tv->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(view.model()->recordOf(rows.first()), 1);
        // Down moves by a whole record, and the selection follows with exactly one row.
        QTest::keyClick(tv->viewport(), Qt::Key_Down);
        QCOMPARE(view.focusedRecordIndex(), 2);
        QCOMPARE(tv->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(view.model()->recordOf(tv->selectionModel()->selectedRows().first()), 2);
    }

    // Around the height where the rows just fit, showing the vertical bar narrows the rows
    // and refits the columns; the view must settle instead of showing and hiding the bar.
    void scrollBarSettlesAroundTheFit_data()
    {
        QTest::addColumn<bool>("banded");
        QTest::addColumn<int>("records");
        // Each layout is tried with 1, 4, 11 and 40 records, giving eight rows.
        for (bool banded : {false, true})
            for (int records : {1, 4, 11, 40})
                QTest::addRow("%s, %d records", banded ? "banded" : "plain", records) << banded << records;
    }

    void scrollBarSettlesAroundTheFit()
    {
        QFETCH(bool, banded);
        QFETCH(int, records);
        TGridView view;
        const int name = view.addColumn(TGridColumn("cxName", "Name").setBand(1, 0).setBold());
        if (banded) {
            view.addColumn(TGridColumn("cxImage", "Photo", TGridType::Picture)
                               .setBand(0, 0, 4).setWidth(96, true).setOptions(false, false, false, false));
            view.addColumn(TGridColumn("cxGroup", "Group").setBand(1, 1));
            view.addColumn(TGridColumn("cxDesc", "Description").setBand(2, 0, 4).setMemo());
            // Band 0 is fixed at 96 pixels; the other two share what remains.
            view.setBands({{QString(), 96, true}, {QString(), 250}, {QString(), 350}});
        } else {
            view.addColumn(TGridColumn("cxGroup", "Group").setWidth(180));
            view.addColumn(TGridColumn("cxNote", "Note").setWidth(300));
        }
        view.model()->addFooterSummary(TGridSummaryItem(name, TSummaryKind::Count));
        // Auto width refits the columns to the viewport width, which is why showing the bar
        // changes the layout.
        view.setColumnAutoWidth(true);
        view.setFooterVisible(true);
        view.model()->beginUpdate();
        for (int i = 0; i < records; ++i)
            view.model()->setValue(view.model()->appendRecord(), name, QString::number(i));
        view.model()->endUpdate();
        QTreeView *tv = view.treeView();
        QScrollBar *bar = tv->verticalScrollBar();
        int toggles = 0;
        TEventCounter counter(bar, {QEvent::Show, QEvent::Hide}, &toggles);
        // Forty rounds of processEvents let queued relayouts run out, so a view that still shows
        // or hides the bar afterwards is not settling.
        const auto settle = [] {
            for (int i = 0; i < 40; ++i)
                QCoreApplication::processEvents();
        };
        // At 4000 pixels every case fits without a bar, so the overhead can be measured as all of
        // the window that is not viewport.
        view.resize(700, 4000);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        settle();
        QVERIFY(!bar->isVisible());
        const int overhead = view.height() - tv->viewport()->height();
        // fit is the window height at which the rows exactly fill the viewport; e.g. an overhead
        // of 60 and 4 rows of 20 pixels give 140.
        const int fit = overhead + records * view.rowHeight();
        const int barWidth = bar->sizeHint().width();
        // The heights run from one bar width below fit to one bar width above it, covering each
        // case where showing the bar could change whether it is needed.
        for (int height : {fit - barWidth, fit - 3, fit - 2, fit - 1, fit, fit + 1, fit + 2, fit + barWidth}) {
            view.resize(700, height);
            settle();
            // The count is reset only after a first settle, so only the toggles of a view that
            // should already be at rest are counted.
            toggles = 0;
            settle();
            QVERIFY2(toggles == 0, qPrintable(QString("height %1: the bar still changes").arg(height)));
            // The bar is needed exactly when the rows are taller than the viewport as it stands
            // once settled.
            const bool needed = records * view.rowHeight() > tv->viewport()->height();
            QVERIFY2(bar->isVisible() == needed, qPrintable(QString("height %1").arg(height)));
            // Scrolled to the end, the last row is whole; at the top, the thumb is at the top.
            bar->setValue(bar->maximum());
            const QRect last = tv->visualRect(view.model()->indexOfRecord(records - 1, name));
            QVERIFY2(last.bottom() < tv->viewport()->height(), qPrintable(QString("height %1").arg(height)));
            bar->setValue(0);
            QCOMPARE(tv->visualRect(view.model()->indexOfRecord(0, name)).top(), 0);
        }
        // A resize of the main window's kind, in one go, still settles.
        view.resize(1600, fit);
        settle();
        toggles = 0;
        settle();
        QCOMPARE(toggles, 0);
    }

    // Every move of the focused row (keys, search, a refresh) brings it into view, in plain
    // and banded grids, whichever cell was clicked; the scroll bar tells where the rows are.
    void keyboardMovesKeepTheRowInView_data()
    {
        QTest::addColumn<bool>("banded");
        QTest::newRow("plain") << false;
        QTest::newRow("banded") << true;
    }

    void keyboardMovesKeepTheRowInView()
    {
        QFETCH(bool, banded);
        TGridView view;
        const int name = view.addColumn(TGridColumn("cxName", "Name").setBand(1, 0));
        const int group = view.addColumn(TGridColumn("cxGroup", "Group").setBand(1, 1));
        if (banded) {
            view.addColumn(TGridColumn("cxImage", "Photo", TGridType::Picture)
                               .setBand(0, 0, 4).setWidth(96, true).setOptions(false, false, false, false));
            view.setBands({{QString(), 96, true}, {QString(), 250}});
        }
        view.setColumnAutoWidth(true);
        view.setIncrementalSearch(true);
        view.setSearchColumn(name);
        const int records = 60;
        view.model()->beginUpdate();
        for (int i = 0; i < records; ++i) {
            const int r = view.model()->appendRecord();
            // Zero padding keeps the names two digits wide, so typing "N45" matches record 45
            // only.
            view.model()->setValue(r, name, QString("N%1").arg(i, 2, 10, QChar('0')));
            view.model()->setValue(r, group, QString("G%1").arg(i));
        }
        view.model()->endUpdate();
        // The view has room for about six rows, so the 60 records must scroll.
        view.resize(500, 6 * view.rowHeight() + 40);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTreeView *tv = view.treeView();
        QScrollBar *bar = tv->verticalScrollBar();
        // The last check reads the bar value in pixels: the bar value plus the row's offset in the
        // viewport must equal record * rowHeight, the row's place in the whole list.
        const auto check = [&](int record, const char *step) {
            QCOMPARE(view.focusedRecordIndex(), record);
            const QRect r = tv->visualRect(view.model()->indexOfRecord(record, name));
            QVERIFY2(r.top() >= 0 && r.bottom() < tv->viewport()->height(),
                     qPrintable(QString("%1: row at %2..%3, viewport %4")
                                    .arg(QString::fromLatin1(step)).arg(r.top()).arg(r.bottom())
                                    .arg(tv->viewport()->height())));
            // The thumb stands where the rows are.
            QCOMPARE(bar->value() + r.top(), record * view.rowHeight());
        };
        // A click on the second column's cell, then Down past the bottom.
        tv->setFocus();
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {},
                          tv->visualRect(view.model()->indexOfRecord(1, group)).center());
        check(1, "click");
        for (int i = 0; i < 9; ++i)
            QTest::keyClick(tv->viewport(), Qt::Key_Down);
        // Nine Downs from record 1 reach record 10, past the six visible rows, so the view must
        // have scrolled.
        check(10, "Down");
        QTest::keyClick(tv->viewport(), Qt::Key_End, Qt::ControlModifier);
        check(records - 1, "Ctrl+End");
        QTest::keyClick(tv->viewport(), Qt::Key_Home, Qt::ControlModifier);
        check(0, "Ctrl+Home");
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(tv->viewport(), Qt::Key_PageDown);
        // The record PageDown reaches depends on the page size, so only a move downward is checked
        // before the view check.
        QVERIFY(view.focusedRecordIndex() > 0);
        check(view.focusedRecordIndex(), "PageDown");
        // The incremental search on the name column jumps to record 45 and has to scroll it into
        // view.
        QTest::keyClicks(tv->viewport(), "N45");
        check(45, "search");
        // Clearing the search first leaves the next focus change to the program alone.
        view.clearSearch();
        view.setFocusedRecordIndex(20);
        check(20, "focused by the program");
    }

    void rowDragDrop()
    {
        Grid g;
        g.fill();
        g.view.setRowDragEnabled(true);
        // The drag text is the note followed by " config", so record 1 gives "alpha config".
        g.view.setDragTextProvider([&](int r) { return g.m()->value(r, g.note).toString() + " config"; });
        // The acceptor refuses a drop onto a record of the same vehicle.
        g.view.setDropAcceptor([&](int src, int tgt) { return g.m()->value(src, g.car) != g.m()->value(tgt, g.car); });
        g.view.resize(600, 300);
        g.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        // Dropping record 1 onto itself is refused.
        QVERIFY(!g.view.canDrop(1, 1));
        QVERIFY(!g.view.canDrop(1, 3));          // same vehicle, refused by the owner
        QVERIFY(g.view.canDrop(1, 0));
        QSignalSpy dropped(&g.view, &TGridView::recordDropped);
        std::unique_ptr<QMimeData> mime(g.view.createRecordMime(1));
        QCOMPARE(mime->text(), QString("alpha config"));
        QTreeView *tv = g.view.treeView();
        // Enter, move over a row, drop; returns whether the move was accepted.
        auto dragTo = [&](const QPoint &pos, QMimeData *data) {
            QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tv->viewport(), &enter);
            QDragMoveEvent move(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tv->viewport(), &move);
            // The move event's acceptance is read before the drop, because it tells whether the
            // drop may happen at this position.
            const bool accepted = move.isAccepted();
            QDropEvent drop(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tv->viewport(), &drop);
            return accepted;
        };
        const QPoint target = tv->visualRect(g.m()->indexOfRecord(0, g.note)).center();
        QVERIFY(dragTo(target, mime.get()));
        QCOMPARE(dropped.count(), 1);
        // recordDropped gives the source and target record indexes: alpha of ZG-1 onto beta of
        // ZG-2.
        QCOMPARE(dropped.last().at(0).toInt(), 1);
        QCOMPARE(dropped.last().at(1).toInt(), 0);
        // Over a row the owner refuses, or with data of another grid, nothing is accepted.
        const QPoint refused = tv->visualRect(g.m()->indexOfRecord(3, g.note)).center();
        QVERIFY(!dragTo(refused, mime.get()));
        Grid other;
        std::unique_ptr<QMimeData> foreign(other.view.createRecordMime(1));
        // Mime data made by another grid is refused even over a target this grid would accept.
        QVERIFY(!dragTo(target, foreign.get()));
        QCOMPARE(dropped.count(), 1);
    }

    void readableAsItemView()
    {
        Grid g;
        g.fill();
        g.view.resize(600, 300);
        g.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(g.view.treeView());
        QVERIFY(iface);
        QAccessibleTableInterface *table = iface->tableInterface();
        QVERIFY(table);
        // With no grouping the accessible table has the 5 records as its rows, and each cell's
        // name is its display text.
        QCOMPARE(table->rowCount(), 5);
        QAccessibleInterface *cell = table->cellAt(1, g.note);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QString("alpha"));
        QCOMPARE(g.m()->headerData(g.size, Qt::Horizontal).toString(), QString("File size"));
    }

    void contextMenuFocusesRowFirst()
    {
        Grid g;
        g.fill();
        g.view.resize(600, 300);
        g.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        // -2 differs from every record index and from -1 for no record, so a handler that never
        // ran would show.
        int focusedWhenAsked = -2;
        connect(&g.view, &TGridView::contextMenuAboutToShow, this, [&] { focusedWhenAsked = g.view.focusedRecordIndex(); });
        QTreeView *tv = g.view.treeView();
        const QPoint p = tv->visualRect(g.m()->indexOfRecord(2, g.note)).center();
        // The request is emitted directly at the centre of record 2's note cell; by the time
        // contextMenuAboutToShow fires, record 2 must already be focused.
        emit tv->customContextMenuRequested(p);
        QCOMPARE(focusedWhenAsked, 2);
    }

    // Only editable columns of records open an editor, only while editing is on; the typed
    // text reaches the cell and editValueChanged names it.
    void inPlaceEditing()
    {
        Grid g;
        g.m()->beginUpdate();
        g.m()->endUpdate();
        TGridView &v = g.view;
        // The editable Name column is added after Grid's own columns, and fill leaves it empty in
        // every record.
        const int name = v.addColumn(TGridColumn("cxName", "Name").setEditable());
        g.fill();
        v.resize(600, 300);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QSignalSpy edited(&v, &TGridView::editValueChanged);
        v.setFocusedRecordIndex(1);
        QVERIFY(!v.editFocusedCell(name));                             // editing is off
        v.setEditing(true);
        QVERIFY(!v.editFocusedCell(g.note));                           // not editable
        QVERIFY(v.editFocusedCell(name));
        QVERIFY(v.isEditing());
        // The editor opened by editFocusedCell takes the keyboard focus, so the typed keys reach
        // it.
        QTest::keyClicks(QApplication::focusWidget(), "Nova grupa");
        // commitEdit writes the text into record 1, closes the editor and emits editValueChanged
        // once with the record and column.
        v.commitEdit();
        QVERIFY(!v.isEditing());
        QCOMPARE(g.m()->value(1, name).toString(), QString("Nova grupa"));
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.last().at(0).toInt(), 1);
        QCOMPARE(edited.last().at(1).toInt(), name);
        // Setting values by code is not an edit; group rows never edit.
        g.m()->setValue(2, name, "x");
        QCOMPARE(edited.count(), 1);
        // A column without setEditable has no Qt::ItemIsEditable flag.
        QVERIFY(!(g.m()->flags(g.m()->indexOfRecord(2, g.note)) & Qt::ItemIsEditable));
        g.view.groupBy(g.car);
        const QModelIndex group = g.m()->index(0, name);
        QVERIFY(g.m()->isGroupRow(group));
        QVERIFY(!(g.m()->flags(group) & Qt::ItemIsEditable));
        // setData on a group row is refused and returns false.
        QVERIFY(!g.m()->setData(group, "y"));
    }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
