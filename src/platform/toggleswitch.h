/*
 * Declares a two-state button whose on/off state is QAbstractButton's checked state, so isOn and
 * setOn only forward to it. It keeps one caption for each state and overrides sizing and painting.
 */
#pragma once
// An on/off switch with a caption on each side ("Input" off, "Output" on).
#include <QAbstractButton>

class TToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit TToggleSwitch(QWidget *parent = nullptr);
    TToggleSwitch(const QString &offCaption, const QString &onCaption, QWidget *parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }
    QString offCaption() const { return m_offCaption; }
    QString onCaption() const { return m_onCaption; }
    void setCaptions(const QString &offCaption, const QString &onCaption);

    QSize sizeHint() const override;
    // Reports the preferred size as the minimum too.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect trackRect() const;
    QString m_offCaption;
    QString m_onCaption;
};
