#pragma once
// Printing of a TGridView: pages with a title, the column headers, the rows as the grid
// shows them (group rows included, following the grid's expansion), the footer summaries,
// and page header and footer texts. Shown in a print preview that can also export PDF.
#include "platform/gridview.h"
#include <QDateTime>
#include <QFont>
#include <QMarginsF>
#include <QObject>
#include <QPageLayout>
#include <QPageSize>

class QPagedPaintDevice;
class QPrinter;
class QPrintPreviewDialog;

struct TGridPrintSettings {
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    QMarginsF margins = QMarginsF(12.7, 12.7, 12.7, 12.7);   // millimetres
    double headerDistance = 6.35;                           // page edge to header text, mm
    double footerDistance = 6.35;                           // page edge to footer text, mm
    QString title;
    // Page texts; "[Page #]", "[Total Pages]", "[Date & Time Printed]", "[Date Printed]"
    // and "[Time Printed]" are replaced.
    QString headerLeft, headerCenter, headerRight;
    QString footerLeft, footerCenter, footerRight;
    QFont font = QFont(QStringLiteral("Arial"), 8);
    bool printFooterSummaries = true;
};

class TGridPrinter : public QObject {
    Q_OBJECT
public:
    explicit TGridPrinter(TGridView *grid, QObject *parent = nullptr);

    TGridPrintSettings settings;

    struct Line {
        enum Kind { Group, Record, Footer } kind = Record;
        QModelIndex index;
        int record = -1;
    };
    using Page = QList<Line>;

    // The lines of every page for a device (its resolution and page size as set up by
    // setUpDevice).
    QList<Page> paginate(QPagedPaintDevice *device) const;
    // Applies page size, orientation and full-page coordinates.
    void setUpDevice(QPagedPaintDevice *device) const;
    void render(QPagedPaintDevice *device);
    bool exportToPdf(const QString &fileName);
    // A ready preview (its toolbar has "Export to PDF..."); exec() it to show it modally.
    QPrintPreviewDialog *createPreview(QWidget *parent, QPrinter *printer);
    void preview(QWidget *parent);

    static QString expandPageText(const QString &text, int page, int total, const QDateTime &printed);

signals:
    // A group row of the report about to be drawn (printing = true, scale = report units
    // per screen pixel). Unhandled rows get the grid's default group row drawing.
    void customDrawGroupRow(TGridGroupRowDraw *draw);

private:
    struct Geometry {
        double dpi = 96;
        double scale = 1;              // device pixels per screen pixel
        QRect page;                    // whole sheet
        QRect content;                 // inside the margins
        int rowHeight = 0;
        int titleHeight = 0;
        int headerTop = 0;             // page header text top
        int footerBottom = 0;          // page footer text bottom
        QVector<TGridColumnPlace> places;
    };
    Geometry geometry(QPagedPaintDevice *device) const;
    QList<Line> lines() const;
    void drawPage(QPainter &p, const Geometry &g, const Page &page, int number, int total,
                  const QDateTime &printed);

    TGridView *m_grid;
};
