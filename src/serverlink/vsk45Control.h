#pragma once
// "Pelorin control panel": the communication server's weekly work plan, starting it,
// and the state of its lines. Every command is an operation of the console's call
// channel row; a timer polls the row and writes the answers into the log pane.
#include "serverlink/omxcSchedule.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QTimer;
class TConsoleContext;
class TZConnection;
struct TCallResponse;

class TfrmControl : public QDialog {
    Q_OBJECT
public:
    explicit TfrmControl(QWidget *parent = nullptr);
    ~TfrmControl() override;

    // The connection, the current user and the console's connection number.
    void setContext(TConsoleContext &context);
    void setConnection(TZConnection *connection) { m_connection = connection; }
    void setConnectionID(int id) { m_connectionID = id; }
    void setUserID(int id) { m_userID = id; }
    // The vehicle chosen first on "Manual" (the vehicle list's focused one); 0: the first.
    void setFocusedCar(int carID) { m_focusedCarID = carID; }

    // Lines the log pane keeps; older ones are dropped.
    static constexpr int LogLineLimit = 1000;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void done(int result) override;

private:
    void FormShow();
    void FormClose();
    void tmControlTimer();
    void acRefreshSchedule();
    void acRefreshCarList();
    void btnSetSchIntervalClick();
    void btnSchNowClick();
    void btnGetSchStatusClick();
    void btnStartForOneClick();
    void cxButton1Click();
    void cxButton2Click();
    void cbDayPropertiesChange(int day);
    void edtDayFromPropertiesChange();
    void edtDayTillPropertiesChange();

    // The first direct child of the tab with that name; nullptr when there is none.
    static QWidget *GetControlByName(QWidget *tab, const QString &name);
    QComboBox *dayMode(int day) const;
    QTimeEdit *dayTime(int day) const;
    QTimeEdit *nightTime(int day) const;
    TSchedule scheduleFromControls() const;
    void showSchedule(const TSchedule &schedule);
    void showDayWindow(const TDayWindow &window);
    bool request(int operation, const QString &parameters);
    void log(const QString &time, const QString &text);

    QLabel *lbCaption = nullptr;
    QPlainTextEdit *mLog = nullptr;
    QTabWidget *pcControl = nullptr;
    QWidget *tsSchedule = nullptr;
    QWidget *tsLine = nullptr;
    QTimeEdit *edtDayFrom = nullptr;
    QTimeEdit *edtDayTill = nullptr;
    QTimeEdit *edtNightFrom = nullptr;
    QTimeEdit *edtNightTill = nullptr;
    QPushButton *btnSetSchInterval = nullptr;
    QPushButton *btnSchNow = nullptr;
    QPushButton *btnGetSchStatus = nullptr;
    QComboBox *cbVehicles = nullptr;
    QPushButton *btnStartForOne = nullptr;
    QSpinBox *edtLine = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPushButton *cxButton2 = nullptr;
    QTimer *tmControl = nullptr;

    TZConnection *m_connection = nullptr;
    int m_connectionID = 0;
    int m_userID = 0;
    int m_focusedCarID = 0;
    bool m_shown = false;
    // The plan the controls are reset to on opening.
    TSchedule m_schedule;
    // The last error of the poll already in the log (not repeated every tick).
    QString m_pollError;
};
