/*
 * Lays out and draws a TGridView as a paged report on any QPagedPaintDevice, both for print
 * preview and for PDF export. render sets up the device, computes a Geometry (dpi scale, content
 * rect, row heights and column places fitted to the page width), flattens the grid into Lines
 * following its expansion state, splits them into pages of fixed-height rows, and draws each page.
 * Page drawing reuses the grid's paintRecordRow and defaultGroupRowDraw with printing set, so
 * reports match the screen's cell logic. geometry and paginate read the device's resolution and
 * therefore expect setUpDevice to have run first.
 */
#include "platform/gridprint.h"
#include "platform/displayformat.h"
#include "platform/prompt.h"
#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

// Without an explicit parent the grid owns the printer, so both are destroyed together.
TGridPrinter::TGridPrinter(TGridView *grid, QObject *parent) : QObject(parent ? parent : grid), m_grid(grid)
{
    // The style hint lets font matching fall back to a sans-serif family when the named family is
    // missing.
    settings.font.setStyleHint(QFont::SansSerif);
}

// Every occurrence of each placeholder is replaced; other bracketed text stays as written. None of
// the placeholders contains another, so the replacement order does not matter.
QString TGridPrinter::expandPageText(const QString &text, int page, int total, const QDateTime &printed)
{
    QString out = text;
    const TDateTime when = TDateTime::fromQDateTime(printed);
    out.replace(QStringLiteral("[Page #]"), QString::number(page));
    out.replace(QStringLiteral("[Total Pages]"), QString::number(total));
    out.replace(QStringLiteral("[Date & Time Printed]"), DateTimeText(when));
    out.replace(QStringLiteral("[Date Printed]"), ShortDateText(when));
    out.replace(QStringLiteral("[Time Printed]"), LongTimeText(when));
    return out;
}

void TGridPrinter::setUpDevice(QPagedPaintDevice *device) const
{
    // Zero layout margins plus full-page mode put the origin at the sheet's corner; geometry
    // applies the settings' margins itself.
    device->setPageLayout(QPageLayout(settings.pageSize, settings.orientation, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
    if (auto *printer = dynamic_cast<QPrinter *>(device))
        printer->setFullPage(true);
}

// All results are in device units. mm is device units per millimetre: at 600 dpi an A4 landscape
// sheet, 297 x 210 mm, gives a page of 7016 x 4961.
TGridPrinter::Geometry TGridPrinter::geometry(QPagedPaintDevice *device) const
{
    Geometry g;
    g.dpi = device->logicalDpiX();
    g.scale = g.dpi / 96.0;
    const double mm = g.dpi / 25.4;
    const QSizeF paper = settings.pageSize.size(QPageSize::Millimeter);
    const bool landscape = settings.orientation == QPageLayout::Landscape;
    // QPageSize reports portrait dimensions, so landscape swaps width and height.
    const double wmm = landscape ? paper.height() : paper.width();
    const double hmm = landscape ? paper.width() : paper.height();
    g.page = QRect(0, 0, qRound(wmm * mm), qRound(hmm * mm));
    g.content = QRect(qRound(settings.margins.left() * mm), qRound(settings.margins.top() * mm),
                      qRound((wmm - settings.margins.left() - settings.margins.right()) * mm),
                      qRound((hmm - settings.margins.top() - settings.margins.bottom()) * mm));
    g.headerTop = qRound(settings.headerDistance * mm);
    g.footerBottom = g.page.height() - qRound(settings.footerDistance * mm);
    const QFontMetrics fm(settings.font, device);
    // This one height serves the column-header row, group rows, records and the footer line alike,
    // which is what lets paginate count rows.
    g.rowHeight = fm.height() + qRound(4 * g.scale);
    QFont titleFont = settings.font;
    titleFont.setPointSizeF(settings.font.pointSizeF() * 1.5);
    titleFont.setBold(true);
    g.titleHeight = settings.title.isEmpty() ? 0 : QFontMetrics(titleFont, device).height() + qRound(6 * g.scale);

    // Columns as on screen, scaled to the report and then fitted to the page width.
    const QVector<TGridColumnPlace> screen = m_grid->visibleColumnPlaces();
    double total = 0;
    for (const auto &pl : screen)
        total += (pl.right - pl.left) * g.scale;
    // One factor scales all columns so their total equals the content width. Example: screen
    // widths 100 and 300 at scale 6.25 total 2500; a content width of 5000 gives fit 2, so the
    // columns become 1250 and 3750.
    const double fit = total > 0 ? g.content.width() / total : 1.0;
    double x = g.content.left();
    for (int i = 0; i < screen.size(); ++i) {
        const double w = (screen[i].right - screen[i].left) * g.scale * fit;
        TGridColumnPlace pl;
        pl.column = screen[i].column;
        pl.left = qRound(x);
        x += w;
        // x stays a double and each edge is rounded separately, so rounding never accumulates; the
        // last edge is pinned to the content's right to leave no gap. With no visible columns
        // places stays empty.
        pl.right = i == screen.size() - 1 ? g.content.right() + 1 : qRound(x);
        g.places.append(pl);
    }
    return g;
}

QList<TGridPrinter::Line> TGridPrinter::lines() const
{
    QList<Line> out;
    const TGridModel *model = m_grid->model();
    // Depth-first in display order: group rows are always listed, but their children only when the
    // grid has that group expanded.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int n = model->rowCount(parent);
        for (int i = 0; i < n; ++i) {
            const QModelIndex idx = model->index(i, 0, parent);
            if (model->isGroupRow(idx)) {
                out.append({Line::Group, idx, -1});
                if (m_grid->isExpanded(idx))
                    walk(idx);
            } else {
                out.append({Line::Record, idx, model->recordOf(idx)});
            }
        }
    };
    walk(QModelIndex());
    // A single footer line goes last, only when enabled in settings and shown by the grid.
    if (settings.printFooterSummaries && m_grid->footerVisible())
        out.append({Line::Footer, QModelIndex(), -1});
    return out;
}

// Each line costs one rowHeight below the title and column headers. A page closes when the next
// row would pass the content bottom, but never while still empty, so a page always holds at least
// one line. At least one page is returned, so an empty grid still prints its headers.
QList<TGridPrinter::Page> TGridPrinter::paginate(QPagedPaintDevice *device) const
{
    const Geometry g = geometry(device);
    const int top = g.content.top() + g.titleHeight + g.rowHeight;   // title and column headers
    const int bottom = g.content.bottom();
    QList<Page> pages;
    Page page;
    int y = top;
    for (const Line &line : lines()) {
        if (y + g.rowHeight > bottom && !page.isEmpty()) {
            pages.append(page);
            page.clear();
            y = top;
        }
        page.append(line);
        y += g.rowHeight;
    }
    if (!page.isEmpty() || pages.isEmpty())
        pages.append(page);
    return pages;
}

void TGridPrinter::drawPage(QPainter &p, const Geometry &g, const Page &page, int number, int total,
                            const QDateTime &printed)
{
    const TGridModel *model = m_grid->model();
    p.setFont(settings.font);
    p.setPen(Qt::black);
    const QFontMetrics fm(settings.font, p.device());
    // Page header and footer texts.
    const QRect headerRect(g.content.left(), g.headerTop, g.content.width(), fm.height());
    // The three texts of the header, and likewise of the footer, share one rect and differ only in
    // alignment; empty texts draw nothing.
    const QRect footerRect(g.content.left(), g.footerBottom - fm.height(), g.content.width(), fm.height());
    auto pageText = [&](const QString &t) { return expandPageText(t, number, total, printed); };
    p.drawText(headerRect, Qt::AlignLeft | Qt::AlignVCenter, pageText(settings.headerLeft));
    p.drawText(headerRect, Qt::AlignHCenter | Qt::AlignVCenter, pageText(settings.headerCenter));
    p.drawText(headerRect, Qt::AlignRight | Qt::AlignVCenter, pageText(settings.headerRight));
    p.drawText(footerRect, Qt::AlignLeft | Qt::AlignVCenter, pageText(settings.footerLeft));
    p.drawText(footerRect, Qt::AlignHCenter | Qt::AlignVCenter, pageText(settings.footerCenter));
    p.drawText(footerRect, Qt::AlignRight | Qt::AlignVCenter, pageText(settings.footerRight));

    int y = g.content.top();
    if (!settings.title.isEmpty()) {
        QFont titleFont = settings.font;
        titleFont.setPointSizeF(settings.font.pointSizeF() * 1.5);
        titleFont.setBold(true);
        p.setFont(titleFont);
        p.drawText(QRect(g.content.left(), y, g.content.width(), g.titleHeight), Qt::AlignHCenter | Qt::AlignTop,
                   settings.title);
        p.setFont(settings.font);
        y += g.titleHeight;
    }
    // Column headers.
    const QColor headerFill(0xE0, 0xE0, 0xE0);
    // The frame pen is 0.75 screen pixels scaled to the device, but never thinner than one unit.
    const QPen framePen(QColor(128, 128, 128), qMax(1.0, g.scale * 0.75));
    for (const TGridColumnPlace &pl : g.places) {
        const QRect r(pl.left, y, pl.right - pl.left, g.rowHeight);
        p.fillRect(r, headerFill);
        p.setPen(framePen);
        p.drawRect(r);
        p.setPen(Qt::black);
        const QString caption = model->column(pl.column).caption;
        const QRect tr = r.adjusted(qRound(3 * g.scale), 0, -qRound(3 * g.scale), 0);
        p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(caption, Qt::ElideRight, tr.width()));
    }
    y += g.rowHeight;

    // Rows end at the last column's edge rather than the content's right.
    const int right = g.places.isEmpty() ? g.content.right() : g.places.last().right;
    for (const Line &line : page) {
        const QRect rowRect(g.content.left(), y, right - g.content.left(), g.rowHeight);
        p.save();
        p.setFont(settings.font);
        if (line.kind == Line::Group) {
            const int level = qMax(0, model->groupLevel(line.index));
            // The printer emits its own customDrawGroupRow signal, not the grid's. Unhandled rows
            // get the grid's default drawing plus a frame; handled rows get no frame.
            const int indent = qRound(m_grid->groupIndent() * g.scale);
            const int left = g.content.left() + level * indent;
            TGridGroupRowDraw e;
            e.painter = &p;
            e.rect = QRect(left, y, right - left, g.rowHeight);
            e.index = line.index;
            e.model = model;
            e.level = level;
            e.text = model->groupRowText(line.index);
            e.background = QColor(0xF0, 0xF0, 0xF0);
            e.textColor = Qt::black;
            e.font = settings.font;
            e.columns = g.places;
            e.expandButtonSize = qRound(m_grid->expandButtonSize() * g.scale);
            e.clientRight = right;
            e.scale = g.scale;
            e.printing = true;
            emit customDrawGroupRow(&e);
            if (!e.handled) {
                m_grid->defaultGroupRowDraw(e);
                p.setPen(framePen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(e.rect);
            }
        } else if (line.kind == Line::Record) {
            // groupCount is passed as the level, so every record is indented as deep as the full
            // grouping. Selection and focus are always false on paper.
            m_grid->paintRecordRow(&p, rowRect, line.index, false, false, g.places, model->groupCount(), true,
                                   g.scale);
        } else {
            // The footer line is shaded with a top rule; each column's footer text is right
            // aligned with 3 scaled pixels of padding, and columns without footer text are
            // skipped.
            p.fillRect(rowRect, headerFill);
            p.setPen(framePen);
            p.drawLine(rowRect.topLeft(), rowRect.topRight());
            p.setPen(Qt::black);
            for (const TGridColumnPlace &pl : g.places) {
                const QString text = model->footerTextForColumn(pl.column);
                if (text.isEmpty())
                    continue;
                const QRect r(pl.left + qRound(3 * g.scale), y, pl.right - pl.left - qRound(6 * g.scale), g.rowHeight);
                p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, r.width()));
            }
        }
        // Saving and restoring per line keeps font and pen changes made while drawing one line
        // away from the next.
        p.restore();
        y += g.rowHeight;
    }
}

void TGridPrinter::render(QPagedPaintDevice *device)
{
    setUpDevice(device);
    const Geometry g = geometry(device);
    const QList<Page> pages = paginate(device);
    // One timestamp is taken for the whole job, so every page shows the same printed time.
    const QDateTime printed = QDateTime::currentDateTime();
    QPainter p(device);
    for (int i = 0; i < pages.size(); ++i) {
        // The painter begins on the first page, so a new page is only requested between pages.
        if (i > 0)
            device->newPage();
        drawPage(p, g, pages[i], i + 1, int(pages.size()), printed);
    }
}

bool TGridPrinter::exportToPdf(const QString &fileName)
{
    QPdfWriter writer(fileName);
    // At 600 dpi geometry's scale becomes 6.25.
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Marivel 4 Administrator"));
    writer.setTitle(settings.title);
    render(&writer);
    // Success means the file exists afterwards with a non-zero size; a missing file reports size
    // 0.
    return QFileInfo(fileName).size() > 0;
}

QPrintPreviewDialog *TGridPrinter::createPreview(QWidget *parent, QPrinter *printer)
{
    // The printer is set up before the dialog is built, and paintRequested renders anew whenever
    // the preview asks for pages.
    setUpDevice(printer);
    printer->setDocName(settings.title);
    auto *dialog = new QPrintPreviewDialog(printer, parent);
    dialog->setWindowTitle(settings.title.isEmpty() ? tr("Print preview") : settings.title);
    connect(dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *pr) { render(pr); });
    // The action is added to the dialog's first toolbar; if none is found the preview simply has
    // no export action.
    if (QToolBar *bar = dialog->findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(tr("Export to PDF..."));
        pdf->setObjectName(QStringLiteral("acExportPdf"));
        connect(pdf, &QAction::triggered, dialog, [this, dialog] {
            QString name = Prompt().saveFileName(dialog, tr("Export to PDF"), settings.title + QStringLiteral(".pdf"),
                                                 tr("PDF document (*.pdf)"));
            if (name.isEmpty())
                return;
            // The extension is appended only when missing, compared case-insensitively.
            if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                name += QStringLiteral(".pdf");
            if (!exportToPdf(name))
                Prompt().message(dialog, tr("The file %1 could not be written.").arg(name), IPrompt::Error);
        });
    }
    return dialog;
}

void TGridPrinter::preview(QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    // The printer lives on the stack and the dialog holds a pointer to it, so the dialog is
    // deleted before the printer goes out of scope.
    QPrintPreviewDialog *dialog = createPreview(parent, &printer);
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dialog->resize(screen->availableGeometry().size() * 0.9);
    dialog->setWindowState(dialog->windowState() | Qt::WindowMaximized);
    dialog->exec();
    delete dialog;
}
