/*
 * Builds and runs the About dialog, a fixed 470 x 240 window. A gradient side panel holds the
 * product picture with its background made transparent, plus a speed-measurement link. A
 * right-hand column shows the name, version, description, site link and OK. TLinkLabel gives both
 * links a hover underline and a clicked signal that fires only when the mouse is released inside
 * the label. The version is filled in during construction; setApplication supplies the name and
 * description afterwards. The measurement runs synchronously on the connection given by
 * setConnection and drives a progress bar through a callback.
 */
#include "app/vsk45About.h"
#include "app/omxcBandwidth.h"
#include "app/omxcSplash.h"
#include "base/omxcVersion.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TLinkLabel::TLinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

// Changes a copy of the current font, so size, weight and family stay as they were.
void TLinkLabel::setUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void TLinkLabel::enterEvent(QEnterEvent *event)
{
    setUnderline(true);
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent *event)
{
    setUnderline(false);
    QLabel::leaveEvent(event);
}

// The base class handles the release first. clicked is emitted only when the release point is
// still inside rect(), so pressing and dragging off the label emits nothing.
void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

namespace {

// The coloured side panel with the small product picture.
class TSidePanel : public QWidget {
public:
    explicit TSidePanel(QWidget *parent) : QWidget(parent)
    {
        setFixedWidth(170);
        // The picture without its background, as the splash shows it.
        QImage picture = ProductPicture().convertToFormat(QImage::Format_ARGB32);
        // Every pixel anywhere in the picture whose value matches the top-left pixel in all four
        // channels becomes fully transparent, not only pixels touching the border.
        const QRgb background = picture.pixel(0, 0);
        for (int y = 0; y < picture.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if (line[x] == background)
                    line[x] = qRgba(0, 0, 0, 0);
        }
        // Scaling keeps the aspect ratio: 347 x 208 becomes 150 x about 90. Drawn at (10, 10) on
        // the 170-pixel-wide panel, this leaves 10 pixels on either side.
        m_picture = picture.scaledToWidth(150, Qt::SmoothTransformation);
    }
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0x12, 0x32, 0x4f));
        g.setColorAt(1, QColor(0x1f, 0x5f, 0x8b));
        p.fillRect(rect(), g);
        p.drawImage(10, 10, m_picture);
    }
private:
    QImage m_picture;
};

} // namespace

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *side = new TSidePanel(this);
    auto *sideLayout = new QVBoxLayout(side);
    // The 110-pixel top margin puts the links below the picture, which ends near 10 + 90 = 100
    // pixels.
    sideLayout->setContentsMargins(12, 110, 12, 12);
    lbMeasure = new TLinkLabel(QStringLiteral("Measure connection speed"), side);
    lbMeasure->setObjectName(QStringLiteral("lbMeasure"));
    lbMeasure->setWordWrap(true);
    lbMeasured = new QLabel(side);
    lbMeasured->setObjectName(QStringLiteral("lbMeasured"));
    pbSpeed = new QProgressBar(side);
    pbSpeed->setObjectName(QStringLiteral("pbSpeed"));
    // The bar counts completed measurement passes, from 0 to BandwidthPasses, as reported by the
    // MeasureBandwidth callback.
    pbSpeed->setRange(0, BandwidthPasses);
    pbSpeed->setTextVisible(false);
    pbSpeed->setFixedHeight(10);
    pbSpeed->hide();
    // One palette copy serves both labels. It is set amber for the measure link, then changed to
    // white for the result label; each setPalette call has already taken the earlier value.
    QPalette light = side->palette();
    light.setColor(QPalette::WindowText, QColor(0xf8, 0xc4, 0x71));
    lbMeasure->setPalette(light);
    light.setColor(QPalette::WindowText, Qt::white);
    lbMeasured->setPalette(light);
    QFont bold = lbMeasured->font();
    bold.setBold(true);
    lbMeasured->setFont(bold);
    sideLayout->addWidget(lbMeasure);
    sideLayout->addWidget(lbMeasured);
    sideLayout->addWidget(pbSpeed);
    sideLayout->addStretch();

    lbApplication = new QLabel(this);
    lbApplication->setObjectName(QStringLiteral("lbApplication"));
    lbApplication->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = lbApplication->font();
    // Scales the label's own font; a 9 pt font becomes 12.6 pt, bold.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    lbApplication->setFont(big);
    lbVersion = new QLabel(this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbDescription = new QPlainTextEdit(this);
    lbDescription->setObjectName(QStringLiteral("lbDescription"));
    lbDescription->setAccessibleName(QStringLiteral("Description"));
    lbDescription->setReadOnly(true);
    lbDescription->setFixedHeight(70);
    lbLink = new TLinkLabel(siteAddress(), this);
    lbLink->setObjectName(QStringLiteral("lbLink"));
    QPalette linkPal = lbLink->palette();
    linkPal.setColor(QPalette::WindowText, QColor(0x1f, 0x5f, 0x8b));
    lbLink->setPalette(linkPal);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Ok"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(14, 14, 14, 14);
    right->addWidget(lbApplication);
    right->addWidget(lbVersion);
    right->addSpacing(6);
    right->addWidget(lbDescription);
    right->addWidget(lbLink);
    right->addStretch();
    right->addWidget(buttons);
    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(side);
    main->addLayout(right);

    connect(lbLink, &TLinkLabel::clicked, this, &TfrmAbout::lbLinkClick);
    connect(lbMeasure, &TLinkLabel::clicked, this, &TfrmAbout::lbMeasureClick);
    // The version text is filled in before the size is fixed; setApplication fills the other texts
    // later.
    FormCreate();
    setFixedSize(470, 240);
}

QString TfrmAbout::siteAddress()
{
    return QStringLiteral("https://www.marivel.example/");
}

void TfrmAbout::setApplication(const QString &name, const QString &description)
{
    lbApplication->setText(name);
    lbDescription->setPlainText(description);
}

void TfrmAbout::FormCreate()
{
    // The version is read from the running program's file and prefixed with "version ".
    lbVersion->setText(QStringLiteral("version ") + VersionInfoText(ProgramFileName()));
}

void TfrmAbout::lbLinkClick()
{
    QDesktopServices::openUrl(QUrl(siteAddress()));
}

void TfrmAbout::lbMeasureClick()
{
    // Without a connection, the link does nothing and the previous result stays shown.
    if (!m_connection)
        return;
    // MeasureBandwidth blocks until all passes finish. The callback sets the bar to the number of
    // passes done and processes events so that the bar and the wait cursor repaint meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lbMeasured->hide();
    pbSpeed->setValue(0);
    pbSpeed->show();
    const float mbps = MeasureBandwidth(m_connection, [this](int done) {
        pbSpeed->setValue(done);
        QApplication::processEvents();
    });
    // Undoes the set-up in reverse: the bar hides, the result label shows the new text, and the
    // override cursor pushed above is popped.
    pbSpeed->hide();
    lbMeasured->setText(BandwidthText(mbps));
    lbMeasured->show();
    QApplication::restoreOverrideCursor();
}
