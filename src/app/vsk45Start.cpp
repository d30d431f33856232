/*
 * Shows a frameless, always-on-top splash window with the product picture, masked to the picture's
 * outline and centred on the primary screen. closeSoon starts a half-second single-shot timer
 * whose timeout closes the window, and the delete-on-close flag then frees it.
 */
#include "app/vsk45Start.h"
#include "app/omxcSplash.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

TfrmStart::TfrmStart(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmStart"));
    setAttribute(Qt::WA_DeleteOnClose);
    tmClose = new QTimer(this);
    tmClose->setObjectName(QStringLiteral("tmClose"));
    tmClose->setInterval(500);
    tmClose->setSingleShot(true);
    connect(tmClose, &QTimer::timeout, this, &TfrmStart::tmCloseTimer);
    FormCreate();
}

void TfrmStart::FormCreate()
{
    m_picture = ProductPicture();
    setFixedSize(m_picture.size());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    // The mask limits the window's visible area to the outline, so the white fill shows only
    // inside it.
    setMask(PictureOutline(m_picture));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }
}

void TfrmStart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
}

void TfrmStart::tmCloseTimer()
{
    tmClose->stop();
    close();
}

void TfrmStart::closeSoon()
{
    tmClose->start();
}
