#pragma once
// The splash window: the product picture cut to its outline, shown from the main window's
// creation until half a second after it is first shown.
#include <QImage>
#include <QWidget>

class QTimer;

class TfrmStart : public QWidget {
    Q_OBJECT
public:
    explicit TfrmStart(QWidget *parent = nullptr);

    const QImage &picture() const { return m_picture; }
    // Closes the window half a second from now (and frees it).
    void closeSoon();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void FormCreate();
    QTimer *tmClose;
    void tmCloseTimer();
    QImage m_picture;
};
