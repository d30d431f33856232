#pragma once
// A round LED: lit or unlit in its colour. A click toggles it (when clickable) and the
// pointer entering or leaving it is reported.
#include <QAbstractButton>
#include <QColor>

class TLedIndicator : public QAbstractButton {
    Q_OBJECT
public:
    explicit TLedIndicator(QWidget *parent = nullptr);

    bool isActive() const { return isChecked(); }
    // Sets the state without emitting toggled().
    void setActive(bool active);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isClickable() const { return m_clickable; }
    void setClickable(bool clickable);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void hoverChanged(bool inside);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_color = QColor(0, 200, 0);
    bool m_clickable = true;
};
