/*
 * Keeps text from users and the database literal and on screen. OneLineText flattens text to one
 * line, and PlainToolTip wraps text so a tool tip shows it as written. TNameLabel uses both to
 * show a name elided to its width. An application-wide filter forces plain text on labels left to
 * Qt's guess and fits each ordinary window to its screen's available area when it is shown.
 */
#include "platform/plaintext.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>

#include <climits>

QString OneLineText(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        // Breaks and tabs each become one blank, so "a\r\nb" gives "a  b" with two blanks. Any
        // other control character becomes U+FFFD.
        switch (c.unicode()) {
        case '\n':
        case '\r':
        case '\t':
        case 0x0085:   // next line
        case 0x2028:   // line separator
        case 0x2029:   // paragraph separator
            line += QLatin1Char(' ');
            break;
        default:
            line += c.category() == QChar::Other_Control ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return line;
}

QString PlainToolTip(const QString &text)
{
    if (text.isEmpty())
        return QString();
    // The leading tag makes Qt read the tip as rich text, so the escaped text shows literally, and
    // pre-wrap keeps runs of blanks.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

TNameLabel::TNameLabel(QWidget *parent, int maxChars) : QLabel(parent), m_maxChars(maxChars)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TNameLabel::setName(const QString &name)
{
    m_name = name;
    m_line = OneLineText(name);
    setAccessibleDescription(name);
    updateGeometry();
    relayout();
}

void TNameLabel::relayout()
{
    const QFontMetrics fm(font());
    // Not laid out yet: no room is known, the whole line stands.
    const int room = testAttribute(Qt::WA_Resized) ? contentsRect().width() - 2 * margin() : INT_MAX;
    const QString shown = fm.horizontalAdvance(m_line) <= room ? m_line : fm.elidedText(m_line, Qt::ElideRight, room);
    m_elided = shown != m_line;
    if (text() != shown)
        QLabel::setText(shown);
    // The tip shows the whole line only when the label shows less than the name: either the line
    // was elided, or OneLineText replaced breaks or control characters.
    setToolTip(m_elided || m_line != m_name ? PlainToolTip(m_line) : QString());
}

QSize TNameLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // Capped at maxChars average characters: with a 7-pixel average and 48 characters, a wider
    // name asks for 336 pixels.
    const int width = qMin(fm.horizontalAdvance(m_line) + 1, fm.averageCharWidth() * m_maxChars);
    return QSize(width + m.left() + m.right() + 2 * margin(), fm.height() + m.top() + m.bottom() + 2 * margin());
}

QSize TNameLabel::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // A layout may squeeze the label to eight average characters, or to its hint if that is
    // narrower; relayout then elides to what is left.
    const int least = fontMetrics().averageCharWidth() * qMin(m_maxChars, 8);
    return QSize(qMin(hint.width(), least), hint.height());
}

void TNameLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void TNameLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange) {
        updateGeometry();
        relayout();
    }
}

void FitWindowToScreen(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame's extra size is subtracted because resize sets the client size, so the whole frame
    // ends up inside the area.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize room = area.size() - frame;
    if (window->width() > room.width() || window->height() > room.height()) {
        const QSize least = window->minimumSize();
        window->resize(qMax(least.width(), qMin(window->width(), room.width())),
                       qMax(least.height(), qMin(window->height(), room.height())));
    }
    const QRect outer = window->frameGeometry();
    // right() is the last pixel, hence the +1. In a 1920-wide area at 0, an 800-wide frame at x
    // 1500 moves to 1120; a frame wider than the area goes to its left edge.
    const int x = qMax(area.left(), qMin(outer.x(), area.right() + 1 - outer.width()));
    const int y = qMax(area.top(), qMin(outer.y(), area.bottom() + 1 - outer.height()));
    if (x != outer.x() || y != outer.y())
        window->move(x, y);
}

namespace {

class TPlainTextGuard : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            auto *label = qobject_cast<QLabel *>(watched);
            // A tool tip's label shows the markup a tool tip is given on purpose.
            if (label && label->textFormat() == Qt::AutoText && label->window()->windowType() != Qt::ToolTip
                && !label->inherits("QTipLabel"))
                label->setTextFormat(Qt::PlainText);
        } else if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen
                && !(widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                FitWindowToScreen(widget);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void InstallPlainTextLabels()
{
    // Parented to the application, so the guard turns null when the filter goes with it. Until
    // then repeated calls do nothing.
    static QPointer<TPlainTextGuard> guard;
    if (guard || !qApp)
        return;
    guard = new TPlainTextGuard(qApp);
    qApp->installEventFilter(guard);
}
