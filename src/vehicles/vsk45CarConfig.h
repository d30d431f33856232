#pragma once
// "Vehicle config": the 256-byte configuration record of one vehicle's unit on nine
// pages. Every edit goes straight into the in-memory record; "Ok" stores it and queues
// it for the unit. Read-only on a record from a file (view mode).
#include "vehicles/omxcCarConfig.h"

#include <QDialog>
#include <QList>
#include <array>

class QAbstractSpinBox;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class TConsoleContext;
class TLedIndicator;
class TOMXUser;
class TZConnection;

class TfrmCarConfig : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCarConfig(QWidget *parent = nullptr);
    ~TfrmCarConfig() override;

    // The connection and the current user (whose ID goes into the queued file).
    void setContext(TConsoleContext &context);
    void setConnection(TZConnection *connection) { m_connection = connection; }
    void setCurrentUser(const TOMXUser *user) { m_user = user; }
    // The vehicle whose record is read when the dialog is shown.
    void setCarID(int carID) { CarID = carID; }
    int carID() const { return CarID; }
    // View mode: the first 256 bytes of the file (read when shown) or the bytes given;
    // "Ok" stays disabled, loading and saving files still work.
    void setViewFile(const QString &fileName);
    void setViewBytes(const QByteArray &bytes);
    bool viewMode() const { return ViewFromFile; }

    // The record as edited so far.
    QByteArray configBytes() const { return Config.bytes(); }
    bool isChanged() const { return Changed; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum { PortCount = CarConfigRecord::PortCount };
    struct TValueEdit {
        CarConfigRecord::Value field;
        QAbstractSpinBox *edit;
    };

    void buildMainPage(QWidget *page);
    void buildPortsPage(QWidget *page);
    void buildAnalogPage(QWidget *page);
    void buildEventsPage(QWidget *page, bool warnings);
    void buildSecurityPage(QWidget *page);
    void buildTravelPage(QWidget *page);
    void buildOtherPage(QWidget *page);
    void buildTavrinPage(QWidget *page);
    QSpinBox *intEdit(const QString &name, const QString &caption, int max, CarConfigRecord::Value field);
    QDoubleSpinBox *realEdit(const QString &name, const QString &caption, double min, double max, int decimals,
                             CarConfigRecord::Value field);
    QCheckBox *flagBox(const QString &name, const QString &caption, CarConfigRecord::Flag flag);

    void FormShow();
    bool readRecord();
    void fillPages();
    void showPort(int port);
    void showValue(const TValueEdit &v);
    void commitPendingEdits();
    void setChanged();

    void valueChange(const TValueEdit &v);
    void flagChange(CarConfigRecord::Flag flag, bool on);
    void cbIOChange(int port);
    void cbInputONChange(int port);
    void cbInputOFFChange(int port);
    void cbOutputChange(int port);
    void cbMaskClick(int port);
    void btnCheckAllClick();
    void cbEventClick(CarConfigRecord::EventSet set, int n);
    void edtTypeChange();
    void ApplyDeviceType(int type);
    void edtPINChange();
    void edtNumberChange(int which);
    void textChange(CarConfigRecord::Text text, QLineEdit *edit);
    void colourOutput(int port);

    void btnOkClick();
    void btnLoadConfigClick();
    void btnSaveConfigClick();

    QTabWidget *pcConfig;
    QWidget *tsMain, *tsIO, *tsAnalog, *tsAlarm, *tsWarning, *tsSecurity, *tsTravel, *tsOther, *tsTavrin;

    // Main
    QComboBox *edtQuality, *edtQualityMotor, *edtType;
    QCheckBox *cbReboot, *cbReset, *cbExtraInformation;
    QSpinBox *edtRoamMult;
    QLineEdit *edtAPN, *edtAPNLogin, *edtAPNPassword, *edtAddress;
    std::array<QSpinBox *, 4> edtAPNIP{};
    QSpinBox *edtPort, *edtMSL, *edtGPRSRetry, *edtGPRSRoamRetry;
    QCheckBox *cbGPRSEnable, *cbGPRSForeignEnable;
    QLabel *Label58;

    // IO ports
    QGroupBox *gbIOPorts;
    QLabel *pnIOLite, *lbIOTravel;
    QPushButton *btnCheckAll;
    std::array<QComboBox *, PortCount> cbIO{};
    std::array<QStackedWidget *, PortCount> pnPort{};
    std::array<QWidget *, PortCount> pnInput{};
    std::array<QWidget *, PortCount> pnOutput{};
    std::array<QComboBox *, PortCount> cbInputON{};
    std::array<QComboBox *, PortCount> cbInputOFF{};
    std::array<QCheckBox *, PortCount> cbMask{};
    std::array<QComboBox *, PortCount> cbOutput{};

    // Analog
    std::array<QCheckBox *, 7> cbAnalog{};
    QDoubleSpinBox *edtADConf, *edtMPMin, *edtMPMax, *edtAPMin, *edtAPMax, *edtAD5Min, *edtAD5Max, *edtTempMax;
    QDoubleSpinBox *edtFCFIIR, *edtQFIIR;

    // Alarm, Warning
    std::array<QGroupBox *, 5> gbAlarm{}, gbWarn{};
    std::array<QCheckBox *, CarConfigRecord::EventCount> cbAlarm{}, cbWarn{};

    // Security
    QLineEdit *edtNumber1, *edtNumber2, *edtPIN;
    std::array<QCheckBox *, 5> cbVoice{};
    QCheckBox *cbPIN;

    // Travel
    QSpinBox *edtCntSleep, *edtVibOn, *edtVibOff, *edtPFcnt, *edtSavePosEvery;
    QDoubleSpinBox *edtMPShutdown;
    QComboBox *cbTravelSaveMode;

    // Other
    QCheckBox *cbUseOneWire, *cbOWButton, *cbOWTemperature, *cbHART, *cbSerial, *cbFuelCheck;
    QSpinBox *edtComp0, *edtComp1, *edtSpeedTime, *edtRPMTime;
    QDoubleSpinBox *edtSpeedLimit, *edtRPMLimit;
    QCheckBox *cbFMSRPM, *cbFMSSpeed, *cbFMSFuel, *cbFMSTotal, *cbFMSAxelWeight1, *cbFMSAxelWeight2,
        *cbFMSAxelWeight3, *cbFMSTotalHours;

    // Tavrin
    QSpinBox *edtMinDis, *edtMinTime, *edtMaxTime, *edtADtime, *edtMMtime;

    TLedIndicator *ledChanges;
    QPushButton *btnOk, *btnCancel, *btnLoadConfig, *btnSaveConfig;

    QList<TValueEdit> m_values;
    QList<std::pair<CarConfigRecord::Flag, QCheckBox *>> m_flags;

    TZConnection *m_connection = nullptr;
    const TOMXUser *m_user = nullptr;
    int CarID = 0;
    bool ViewFromFile = false;
    QString ViewFileName;
    bool m_viewBytesGiven = false;
    bool Changed = false;
    CarConfigRecord Config;
    // Whether Ok may store the record: false in view mode and after a failed read.
    bool m_mayStore = true;
    bool m_filling = false;
    bool m_shownOnce = false;
};
