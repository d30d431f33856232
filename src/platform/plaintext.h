#pragma once
// Text from the database or typed by a user, shown as what it is: never as markup, on the
// room it has, in a window that stays on the screen.
#include <QLabel>

// The text one line shows for text: line breaks and tabs become blanks, other control
// characters U+FFFD, and the whole is isolated from the direction of what surrounds it.
QString OneLineText(const QString &text);

// A tool tip that shows text literally, whatever markup it holds.
QString PlainToolTip(const QString &text);

// A label for a name: plain text on one line, shortened with an ellipsis to the room it
// has, the whole line in its tool tip and the name in its accessible description. Its size hint asks for
// at most maxChars average characters, so a long name never widens its window.
class TNameLabel : public QLabel {
    Q_OBJECT
public:
    explicit TNameLabel(QWidget *parent = nullptr, int maxChars = 48);

    void setName(const QString &name);
    QString name() const { return m_name; }
    // True when the label shows a shortened name.
    bool isElided() const { return m_elided; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    QString m_name;
    QString m_line;
    int m_maxChars;
    bool m_elided = false;
};

// Keeps a window within the available area of its screen: a window larger than the area
// is shrunk to it (as far as its minimum size allows) and moved into it.
void FitWindowToScreen(QWidget *window);

// Once per program: every label whose format was left to Qt's guess shows plain text,
// and every window is fitted to its screen when it is shown.
void InstallPlainTextLabels();
