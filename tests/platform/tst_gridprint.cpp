/*
 * Tests the grid printer: how page header and footer placeholders expand, how a grouped view is
 * split into page lines, and how collapsed groups are printed. Also covers the geometry passed to
 * the group-row draw hook and PDF export from the preview toolbar. Each test builds its view
 * through the Grid fixture, then drives TGridPrinter either by paginating against a device
 * prepared with setUpDevice or by a full export. PDF files go to the temp directory and are
 * removed at the end of each test.
 */
#include "platform/displayformat.h"
#include "platform/gridprint.h"
#include "platform/prompt.h"
#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>

namespace {
// Fixture grid where row i belongs to vehicle V(i%3) and every size is 1.0, so there are min(rows,
// 3) groups and each group's size sum equals its row count.
struct Grid {
    TGridView view;
    int car, start, size;
    explicit Grid(int rows)
    {
        // The model is the tester's parent, so the tester lives exactly as long as the model and
        // reports failures as QtTest failures.
        new QAbstractItemModelTester(view.model(), QAbstractItemModelTester::FailureReportingMode::QtTest, view.model());
        car = view.addColumn(TGridColumn("cxCar", "Vehicle").setVisible(false));
        start = view.addColumn(TGridColumn("cxStart", "Start", TGridType::DateTime).setWidth(150));
        size = view.addColumn(TGridColumn("cxSize", "File size", TGridType::Float).setFormat(",0.000 kb;-,0.000 kb"));
        view.model()->setGroupColumns({car});
        view.model()->setSortColumns({{start, Qt::DescendingOrder}});
        view.model()->addGroupSummary(TGridSummaryItem(size, TSummaryKind::Sum, ",0.000 kb;-,0.000 kb"));
        view.model()->addFooterSummary(TGridSummaryItem(size, TSummaryKind::Sum, ",0.000 kb;-,0.000 kb"));
        view.setFooterVisible(true);
        view.model()->beginUpdate();
        for (int i = 0; i < rows; ++i) {
            const int r = view.model()->appendRecord();
            view.model()->setValue(r, car, QString("V%1").arg(i % 3));
            // Start values 45000 + i/100 are distinct and rise with i, so the descending sort
            // fixes a single display order.
            view.model()->setValue(r, start, TDateTime(45000 + i / 100.0));
            view.model()->setValue(r, size, 1.0);
        }
        view.model()->endUpdate();
        view.resize(800, 400);
        // Every group starts expanded, so each record prints as its own line unless a test
        // collapses a group.
        view.expandAll();
    }
};

QString tempPdf(const char *name)
{
    // The process id in the name keeps concurrent test runs from overwriting each other's files.
    return QDir::temp().filePath(QString("m4_%1_%2.pdf").arg(name).arg(QCoreApplication::applicationPid()));
}
} // namespace

class TestGridPrint : public QObject {
    Q_OBJECT
private slots:
    void pageTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QDateTime when(QDate(2024, 5, 14), QTime(9, 5, 7));
        const TDateTime t = TDateTime::fromQDateTime(when);
        // pageTexts passes 3 as the page number and 12 as the page count.
        QTest::newRow("page of pages") << "[Page #]/[Total Pages]" << "3/12";
        QTest::newRow("printed") << " [Date & Time Printed]" << " " + DateTimeText(t);
        QTest::newRow("date and time apart") << "[Date Printed] [Time Printed]" << ShortDateText(t) + " " + LongTimeText(t);
        QTest::newRow("plain") << "Marivel 4 Administrator" << "Marivel 4 Administrator";
    }
    void pageTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // This is the same moment pageTexts_data formats its expected strings from, so the date
        // and time fields must match exactly.
        QCOMPARE(TGridPrinter::expandPageText(text, 3, 12, QDateTime(QDate(2024, 5, 14), QTime(9, 5, 7))), expected);
    }

    void paginationKeepsOrderAndFillsPages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("few") << 5;
        QTest::newRow("few hundred") << 400;
    }
    void paginationKeepsOrderAndFillsPages()
    {
        QFETCH(int, rows);
        Grid g(rows);
        TGridPrinter printer(&g.view);
        printer.settings.title = "Vehicle file events";
        QPdfWriter writer(tempPdf("probe"));
        writer.setResolution(300);
        // setUpDevice must run before paginate, so the page lines are measured against the
        // device's configured layout.
        printer.setUpDevice(&writer);
        const auto pages = printer.paginate(&writer);
        // Every line once, in the order the grid shows them, the footer last.
        QList<int> records;
        int groups = 0, footers = 0;
        for (const auto &page : pages)
            for (const auto &line : page) {
                if (line.kind == TGridPrinter::Line::Record)
                    records << line.record;
                groups += line.kind == TGridPrinter::Line::Group;
                footers += line.kind == TGridPrinter::Line::Footer;
            }
        QCOMPARE(footers, 1);
        QCOMPARE(pages.last().last().kind, TGridPrinter::Line::Footer);
        // Five rows give i%3 = 0,1,2,0,1, which is three groups, and 400 rows also give three.
        QCOMPARE(groups, qMin(rows, 3));
        // The printed record order must equal the model's display order, so grouping and sorting
        // carry over unchanged.
        QCOMPARE(records, QList<int>(g.view.model()->displayOrder().cbegin(), g.view.model()->displayOrder().cend()));
        // All pages but the last are equally full.
        for (int i = 1; i + 1 < pages.size(); ++i)
            QCOMPARE(pages[i].size(), pages[0].size());
        // Only the last page may be short.
        QVERIFY(pages.last().size() <= pages[0].size());
        if (rows > 100)
            QVERIFY(pages.size() >= 5);
        QFile::remove(tempPdf("probe"));
    }

    void collapsedGroupsPrintTheirRowOnly()
    {
        Grid g(30);
        // Top-level row 1 is a group row of ten records, and collapsing it prints only its group
        // line.
        g.view.setExpanded(g.view.model()->index(1, 0), false);
        TGridPrinter printer(&g.view);
        QPdfWriter writer(tempPdf("collapsed"));
        printer.setUpDevice(&writer);
        int records = 0;
        for (const auto &page : printer.paginate(&writer))
            for (const auto &line : page)
                records += line.kind == TGridPrinter::Line::Record;
        // 30 records minus the 10 in the collapsed group.
        QCOMPARE(records, 20);
        QFile::remove(tempPdf("collapsed"));
    }

    void groupRowHookGetsReportGeometry()
    {
        Grid g(10);
        g.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        TGridPrinter printer(&g.view);
        QList<TGridGroupRowDraw> seen;
        connect(&printer, &TGridPrinter::customDrawGroupRow, this, [&](TGridGroupRowDraw *e) { seen << *e; });
        const QString file = tempPdf("hook");
        QVERIFY(printer.exportToPdf(file));
        // The hook fires once per group row: V0, V1 and V2.
        QCOMPARE(seen.size(), 3);
        const TGridGroupRowDraw &e = seen.first();
        QVERIFY(e.printing);
        // The export renders at 600 dpi against a 96 dpi view, so the scale is 6.25.
        QCOMPARE(e.scale, 600.0 / 96.0);
        // The car column is hidden, leaving start and size.
        QCOMPARE(e.columns.size(), 2);
        QCOMPARE(e.columns[0].column, g.start);
        QCOMPARE(e.summaryText(g.size), FormatFloat(",0.000 kb;-,0.000 kb", 4.0));   // V0: rows 0,3,6,9
        // The columns fill the printable width (A4 landscape, 12.7 mm margins).
        const double width = (297.0 - 2 * 12.7) / 25.4 * 600;
        QVERIFY(qAbs(e.columns.last().right - e.columns.first().left - width) <= 2);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A valid PDF begins with the %PDF signature.
        QVERIFY(f.read(4) == "%PDF");
        f.close();
        QFile::remove(file);
    }

    void previewExportsPdfThroughItsToolbar()
    {
        Grid g(50);
        TGridPrinter printer(&g.view);
        printer.settings.title = "User events";
        TScriptedPrompt prompt;
        const QString file = tempPdf("preview");
        prompt.fileAnswers << file.chopped(4);       // the extension is added
        // The scripted prompt answers the save dialog, and it is reset afterwards so later code
        // gets the normal prompt again.
        SetPrompt(&prompt);
        QPrinter qp(QPrinter::HighResolution);
        // The dialog has no parent, so the unique_ptr owns it.
        std::unique_ptr<QPrintPreviewDialog> dlg(printer.createPreview(nullptr, &qp));
        QCOMPARE(dlg->windowTitle(), QString("User events"));
        QAction *pdf = dlg->findChild<QAction *>("acExportPdf");
        QVERIFY(pdf);
        // createPreview has configured the printer for A4 landscape.
        QCOMPARE(qp.pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(qp.pageLayout().pageSize().id(), QPageSize::A4);
        pdf->trigger();
        SetPrompt(nullptr);
        // The file already has content right after the trigger, which shows the export finished
        // inside the trigger call.
        QVERIFY(QFileInfo(file).size() > 0);
        QFile::remove(file);
    }
};

QTEST_MAIN(TestGridPrint)
#include "tst_gridprint.moc"
