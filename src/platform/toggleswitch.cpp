/*
 * Draws a checkable button as a switch: the off caption, a rounded track with a knob, then the on
 * caption. The current state's caption is bold and the other is dimmed. sizeHint and trackRect
 * both measure the off caption in bold, so the painted track sits where room was reserved.
 */
#include "platform/toggleswitch.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {
constexpr int kTrackWidth = 38;
constexpr int kTrackHeight = 18;
constexpr int kGap = 6;
}

TToggleSwitch::TToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    // The fixed policy keeps the switch at its size hint.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

TToggleSwitch::TToggleSwitch(const QString &offCaption, const QString &onCaption, QWidget *parent)
    : TToggleSwitch(parent)
{
    setCaptions(offCaption, onCaption);
}

void TToggleSwitch::setCaptions(const QString &offCaption, const QString &onCaption)
{
    m_offCaption = offCaption;
    m_onCaption = onCaption;
    updateGeometry();
    update();
}

QSize TToggleSwitch::sizeHint() const
{
    // The caption of the current state is bold: room for either in bold.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // With bold captions 30 and 25 pixels wide: 30 + 25 + 38 + 2 × 6 + 4 = 109, the 4 being 2
    // pixels per side.
    const int w = fm.horizontalAdvance(m_offCaption) + fm.horizontalAdvance(m_onCaption) + kTrackWidth + 2 * kGap + 4;
    return {w, qMax(kTrackHeight, fm.height()) + 4};
}

QRect TToggleSwitch::trackRect() const
{
    QFont bold = font();
    bold.setBold(true);
    const int left = 2 + QFontMetrics(bold).horizontalAdvance(m_offCaption) + kGap;
    // Starts 2 pixels in, past the bold off caption and the gap, centred vertically.
    return {left, (height() - kTrackHeight) / 2, kTrackWidth, kTrackHeight};
}

void TToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect track = trackRect();
    const QPalette &pal = palette();
    const bool on = isChecked();

    QFont bold = font();
    bold.setBold(true);
    const QColor text = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    const QColor dim = pal.color(QPalette::Disabled, QPalette::WindowText);
    p.setFont(on ? font() : bold);
    p.setPen(on ? dim : text);
    p.drawText(QRect(0, 0, track.left() - kGap + 2, height()), Qt::AlignRight | Qt::AlignVCenter, m_offCaption);
    p.setFont(on ? bold : font());
    p.setPen(on ? text : dim);
    p.drawText(QRect(track.right() + kGap, 0, width() - track.right() - kGap, height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_onCaption);

    const qreal radius = kTrackHeight / 2.0;
    p.setPen(QPen(pal.color(QPalette::Mid), 1));
    p.setBrush(on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button).darker(115));
    // Half-pixel insets put the 1-pixel outline on pixel centres.
    p.drawRoundedRect(QRectF(track).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The 14-pixel knob sits 2 in from the top and from whichever end marks the state.
    const int knob = kTrackHeight - 4;
    const int x = on ? track.right() - knob - 1 : track.left() + 2;
    p.setBrush(pal.color(QPalette::Base));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // The focus frame rings the track 2 pixels out, not the whole widget.
        option.rect = track.adjusted(-2, -2, 2, 2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}
