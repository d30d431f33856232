#pragma once
// The About window: application name, version, the maker's link and a measurement of the
// database link's speed.
#include <QDialog>
#include <QLabel>

class QPlainTextEdit;
class QProgressBar;
class TZConnection;

// A label that acts as a link: hand cursor, underlined while the mouse is over it.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(const QString &text, QWidget *parent = nullptr);
signals:
    void clicked();
protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
private:
    void setUnderline(bool on);
};

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    // The connection whose speed the measure link measures; none: the link does nothing.
    void setConnection(TZConnection *connection) { m_connection = connection; }
    void setApplication(const QString &name, const QString &description);
    static QString siteAddress();

private:
    void lbLinkClick();
    void lbMeasureClick();
    void FormCreate();

    QLabel *lbApplication;
    QLabel *lbVersion;
    QPlainTextEdit *lbDescription;
    TLinkLabel *lbLink;
    TLinkLabel *lbMeasure;
    QLabel *lbMeasured;
    QProgressBar *pbSpeed;
    TZConnection *m_connection = nullptr;
};
