/*
 * Draws a checkable button as a shaded round lamp, with the clickable flag gating every way of
 * toggling it. When it is off, hitButton() refuses clicks, keys are ignored, and the focus policy
 * and cursor follow the flag. setActive() changes the checked state with all signals blocked, so a
 * state set through it emits nothing.
 */
#include "platform/ledindicator.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QSignalBlocker>

TLedIndicator::TLedIndicator(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TLedIndicator::setActive(bool active)
{
    const QSignalBlocker block(this);
    setChecked(active);
}

void TLedIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void TLedIndicator::setClickable(bool clickable)
{
    m_clickable = clickable;
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize TLedIndicator::sizeHint() const
{
    return {18, 18};
}

QSize TLedIndicator::minimumSizeHint() const
{
    return {10, 10};
}

// QAbstractButton asks this on press and release, so a non-clickable LED ignores the mouse
// entirely.
bool TLedIndicator::hitButton(const QPoint &pos) const
{
    return m_clickable && rect().contains(pos);
}

void TLedIndicator::keyPressEvent(QKeyEvent *event)
{
    if (m_clickable)
        QAbstractButton::keyPressEvent(event);
    else
        event->ignore();
}

void TLedIndicator::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    emit hoverChanged(true);
}

void TLedIndicator::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    emit hoverChanged(false);
}

void TLedIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height()) - 2;
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // A disabled LED is drawn from a lighter copy of its colour. When unlit, the body is that
    // colour darkened by darker(320), to under a third of its value.
    const QColor on = isEnabled() ? m_color : QColor(m_color).toHsv().lighter(130);
    const QColor body = isChecked() ? on : on.darker(320);
    // The gradient's focal centre sits a fifth of the side up and to the left of the middle, which
    // gives the lamp its highlight.
    QRadialGradient g(r.center() - QPointF(side / 5.0, side / 5.0), side / 1.6);
    g.setColorAt(0, isChecked() ? body.lighter(170) : body.lighter(140));
    g.setColorAt(1, body);
    p.setPen(QPen(palette().color(QPalette::Shadow), 1));
    p.setBrush(g);
    p.drawEllipse(r);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}
