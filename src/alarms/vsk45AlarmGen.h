#pragma once
// "Alarm generator settings": the alarm rules in a grid and, for the focused rule, its
// settings by type, its vehicles and (for the zone rules) its zones. A rule's changes
// are written when the focus leaves it and when the window closes.
#include "alarms/omxcAlarmGen.h"

#include <QDialog>
#include <QSet>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimeEdit;
class QWidget;
class TConsoleContext;
class TGridView;
class TOMXStorage;
class TOMXUser;
class TTreeList;
class TTreeNode;
class TZConnection;
struct TTreeCellDraw;

class TfrmAlarmGen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAlarmGen(QWidget *parent = nullptr);
    ~TfrmAlarmGen() override;

    // The connection, the current user, the ID base and the map object store.
    void setContext(TConsoleContext &context);

    // Columns of cxAlarmGenView.
    enum Column { cxAlarmGenViewID, cxAlarmGenViewNumber, cxAlarmGenViewActive, cxAlarmGenViewType };

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ActivateForm();
    bool FormClose();
    void acRefreshListExecute();
    void acAddAlarmExecute();
    void acDeleteAlarmExecute();
    void cxAlarmGenViewFocusedRecordChanged(int previousRecord, int record);
    void acRefreshEventCarsExecute();
    void acRefreshEventZonesExecute();
    void acRefreshEventControlsExecute();
    // Checks (value true) or unchecks the member rows whose record ID is in ids, and
    // every other member row the other way round.
    void CheckCar(TTreeList *tree, const QSet<int> &ids, bool value);
    // Writes the rule's changes; false when the server refused them (shown).
    bool SaveChanges(int id);
    void cbActivePropertiesChange();
    void edtTypePropertiesChange();
    void edtAlarmStopPeriodPropertiesChange();
    void edtNoIdentTimeFromPropertiesValidate();
    void edtNoIdentTimeTillPropertiesValidate();
    void edtLongStopFromPropertiesValidate();
    void edtLongStopTillPropertiesValidate();
    void edtNightParkTimeFromPropertiesValidate();
    void edtNightParkTimeTillPropertiesValidate();
    void cxCarTreeCheckPropertiesChange(TTreeNode *node, bool checked);
    void cxCarTreeDblClick(TTreeNode *node);
    void cxCarTreeCustomDrawCell(TTreeCellDraw &draw);
    void cxZonTreeCheckPropertiesChange(TTreeNode *node, bool checked);
    void cxZonTreeDblClick(TTreeNode *node);
    void cxZonTreeCustomDrawCell(TTreeCellDraw &draw);
    void btnCheckAllClick();
    void btnUncheckAllClick();
    void btnExpandClick();
    void btnCollapseClick();

    void fillZoneChoices();
    void focusRule(int record);
    int recordOfRule(int id) const;
    TAlarmSettings settingsFromControls() const;
    void showSettings(const TAlarmSettings &settings);
    TAlarmMembers members(TTreeList *tree, const QSet<int> &loaded) const;
    void invertGroup(TTreeList *tree, TTreeNode *group);
    void setRuleCell(int column, const QVariant &value);
    void updateControls();
    void showStatus();
    void validate(QTimeEdit *changed, QTimeEdit *from, QTimeEdit *till, bool overMidnight);

    // Controls
    TGridView *cxAlarmGenView = nullptr;
    QAction *acRefreshList = nullptr;
    QAction *acAddAlarm = nullptr;
    QAction *acDeleteAlarm = nullptr;
    QWidget *pnEventControls = nullptr;
    QCheckBox *cbActive = nullptr;
    QComboBox *edtType = nullptr;
    QStackedWidget *pcEventType = nullptr;
    QWidget *tsNoIdent = nullptr;
    QWidget *tsLongStop = nullptr;
    QWidget *tsNightParking = nullptr;
    QWidget *tsZoneInOut = nullptr;
    QTimeEdit *edtNoIdentTimeFrom = nullptr;
    QTimeEdit *edtNoIdentTimeTill = nullptr;
    QTimeEdit *edtLongStopTimeFrom = nullptr;
    QTimeEdit *edtLongStopTimeTill = nullptr;
    QComboBox *edtAlarmStopPeriod = nullptr;
    QTimeEdit *edtAlarmStop = nullptr;
    QComboBox *edtZone = nullptr;
    QTimeEdit *edtNightParkTimeFrom = nullptr;
    QTimeEdit *edtNightParkTimeTill = nullptr;
    QComboBox *edtNightParkZone = nullptr;
    QLabel *lbZoneInOut = nullptr;
    QLabel *lbZoneInOutImage = nullptr;
    TTreeList *cxZonTree = nullptr;
    QStackedWidget *m_carArea = nullptr;
    QLabel *lbNothingSelected = nullptr;
    QWidget *pnCarTree = nullptr;
    TTreeList *cxCarTree = nullptr;
    QPushButton *btnCheckAll = nullptr;
    QPushButton *btnUncheckAll = nullptr;
    QPushButton *btnExpand = nullptr;
    QPushButton *btnCollapse = nullptr;
    QLabel *lbStatus = nullptr;

    // Handed over by the opener
    TZConnection *m_connection = nullptr;
    TOMXUser *m_user = nullptr;
    TOMXStorage *m_store = nullptr;
    int m_idBase = 0;

    bool m_activated = false;
    bool m_closing = false;
    bool m_loading = false;        // controls being filled: no change handlers
    bool m_listing = false;        // the grid being refilled: no focus handler
    bool m_refocusing = false;

    // The rule being edited, by ID, and what was read of it.
    bool m_hasRule = false;
    int m_ruleID = 0;
    bool m_ruleOk = false;         // its settings were read
    bool m_carsOk = false;         // its vehicle rows were read
    bool m_zonesOk = false;        // its zone rows were read
    TAlarmRow m_loadedRow;
    QSet<int> m_loadedCars;
    QSet<int> m_loadedZones;

    // Read problems shown in lbStatus.
    QString m_listError, m_zoneListError, m_treeError, m_ruleError;
};
