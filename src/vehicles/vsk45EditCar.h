#pragma once
// "Edit vehicle": creates a vehicle or edits one, with its sensors and alarm selection.
#include "vehicles/omxcCarEdit.h"

#include <QDialog>
#include <QUrl>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class TConsoleContext;
class TOMXUser;
class TZConnection;

class TfrmEditCar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditCar(QWidget *parent = nullptr);
    ~TfrmEditCar() override;

    // Connection, current user and the site's ID base. The context must outlive the window.
    void setContext(TConsoleContext &context);
    void setNewVehicle();
    void setEditVehicle(int carID);
    bool isNewVehicle() const { return IsNewVehicle; }
    // The edited vehicle; after OK for a new vehicle its new ID, before that 0.
    int carID() const { return CarID; }

    // "Groups...": the vehicle group editor over parent; true when it closed with OK.
    void setEditGroupsHandler(std::function<bool(QWidget *parent)> handler);
    // "Add type" (typeID 0) and "Edit type": the type editor; true when it closed with OK.
    void setTypeEditorHandler(std::function<bool(QWidget *parent, int typeID)> handler);
    // "Delete type": true when the type was deleted.
    void setDeleteTypeHandler(std::function<bool(QWidget *parent, int typeID, const QString &typeName)> handler);
    // Opens the link on Ctrl+Enter in the link field (default: the desktop's handler).
    void setLinkOpener(std::function<void(const QUrl &url)> opener);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPropertiesPage(QWidget *page);
    void buildMobilePage(QWidget *page);
    void buildSensorsPage(QWidget *page);
    void buildAlarmsPage(QWidget *page);

    void FormShow();
    bool FormKeyPress(QWidget *control, QKeyEvent *key);
    void acRefreshGroupsExecute();
    void acRefreshTypesExecute();
    void acRefreshDataExecute();
    void refreshSensors();
    void showData(const TCarRecord &record);
    TCarRecord collectData() const;
    QList<TCarSensor> collectSensors() const;
    void addSensorItem(const TCarSensor &sensor);

    void btnGroupsClick();
    void btnAddTypeClick();
    void btnEditTypeClick();
    void btnDeleteTypeClick();
    void edtColorClick();
    void edtGroupChange(int index);
    void edtCarTypeChange(int index);
    void edtTypeChange(int index);
    void cbDeviceVersionChange(int index);
    void edtButtonEdited(const QString &text);
    void edtLinkOpen();
    void btnAddSensorClick();
    void btnDeleteSensorClick();
    void cbAlarmClick(int byte);
    void btnOkClick();
    void btnCancelClick();
    void showColor();
    void showStatus();
    void updateButtons();
    bool runHandler(const std::function<bool()> &handler);

    QLineEdit *edtName;
    QTabWidget *pcCar;
    QWidget *tsProperties, *tsMobile, *tsSensors, *tsAlarms;
    // Vehicle properties.
    QComboBox *edtGroup;
    QPushButton *btnGroups;
    QPushButton *edtColor;
    QComboBox *edtType;
    QPlainTextEdit *edtDescription;
    QComboBox *edtCarType;
    QPushButton *btnAddType, *btnEditType, *btnDeleteType;
    QLineEdit *edtLink;
    // Marivel Mobile properties.
    QSpinBox *edtMCC, *edtMNC;
    QDoubleSpinBox *edtCarSpend;
    QLineEdit *edtButton, *edtDataPhone, *edtVoicePhone, *edtIMEI, *edtPIN;
    QCheckBox *cbScheduled, *cbAUX, *cbPIN, *cbActive;
    QComboBox *cbDeviceVersion;
    // Sensors.
    QTreeWidget *lvSensors;
    QComboBox *cbSensorType;
    QLineEdit *edtSensorName;
    QSpinBox *edtSensorID, *edtSensorPlace;
    QPushButton *btnAddSensor, *btnDeleteSensor;
    // Alarms: gbAlarm1..5 with cbAlarm11..cbAlarm58.
    QGroupBox *gbAlarm[5];
    QCheckBox *cbAlarm[5][8];

    QLabel *lbStatus;
    QPushButton *btnOk, *btnCancel;
    QAction *acRefreshGroups, *acRefreshTypes, *acRefreshData;

    bool IsNewVehicle = true;
    int CarID = 0;
    int IDBase = 0;
    TZConnection *m_connection = nullptr;
    const TOMXUser *m_user = nullptr;
    bool SensorsChanged = false;
    TCarAlarm CarAlarm{};

    // Values kept when no list item shows them (a group or type that is gone, a value
    // another program wrote).
    int m_groupValue = 0;
    int m_typeValue = 0;
    int m_iconValue = 0;
    int m_deviceVersion = 4;
    int m_color = 0xFFFFFF;
    // The consumption as read and as the field showed it then: written back unrounded
    // while the field keeps showing it.
    double m_spendLoaded = 1;
    double m_spendShown = 1;
    // Edit mode: the row (and the sensors) were read, so they may be written back.
    bool m_loaded = true;
    bool m_sensorsLoaded = true;
    bool m_settingAlarms = false;
    bool m_shownOnce = false;
    QString m_dataError, m_sensorsError, m_groupsError, m_typesError;

    std::function<bool(QWidget *)> m_editGroups;
    std::function<bool(QWidget *, int)> m_typeEditor;
    std::function<bool(QWidget *, int, const QString &)> m_deleteType;
    std::function<void(const QUrl &)> m_openLink;
};
