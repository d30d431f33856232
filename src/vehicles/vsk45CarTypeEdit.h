/*
 * Declares the dialog that creates a vehicle type or edits an existing one, laid out on five tab
 * pages (properties, additional, filter, routing, cargo) whose controls are grouped by the member
 * comments below. The caller supplies a connection and ID base, directly or through setContext,
 * and picks new or edit mode with setNewType or setEditType. The controls are gathered back into a
 * TCarTypeRecord for saving. m_record keeps the inputs, analogue channels and Tavrin text between
 * the controls and the stored type. The per-input widgets sit in fixed-size arrays indexed by
 * input number.
 */
#pragma once
// "Edit vehicle type": creates a vehicle type or edits one (inputs, outputs, picture
// preview, Tavrin flags, limits, analogue channels, position filter, routing, cargo).
#include "vehicles/omxcCarType.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QChartView;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QValueAxis;
class TConsoleContext;
class TLedIndicator;
class TToggleSwitch;
class TZConnection;

class TfrmCarTypeEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCarTypeEdit(QWidget *parent = nullptr);
    ~TfrmCarTypeEdit() override;

    // Connection and the site's ID base from what the console hands every window.
    void setContext(TConsoleContext &context);
    void setConnection(TZConnection *connection) { m_connection = connection; }
    void setIDBase(int idBase) { m_idBase = idBase; }
    // Leaves the defaults that the fields already hold before any call: m_isNewType true and
    // m_typeID 0.
    void setNewType();
    void setEditType(int typeID);
    bool isNewType() const { return m_isNewType; }
    // The edited type; after OK for a new type its new ID, before it 0.
    int typeID() const { return m_typeID; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPropertiesPage(QWidget *page);
    void buildAdditionalPage(QWidget *page);
    void buildFilterPage(QWidget *page);
    void buildRoutingPage(QWidget *page);
    void buildCargoPage(QWidget *page);

    void FormShow();
    void fillImageTypes();
    void fillPassTypes();
    void loadData();
    void showRecord();
    // Const, so it can only build a record from the controls' current state; it cannot change the
    // dialog or m_record.
    TCarTypeRecord gatherRecord() const;

    void ResetInputs();
    void fillConfList(int input, int kind);
    void showKind(int input, int kind);
    void cbTypeChange(int input);
    void cbConfChange(int input);
    void cbInputAddClick(int input);
    void edtGroupChange();
    void ledClick();
    void ledHover(int input, bool inside);
    void highlightRow(int input);
    void DrawPreview();
    void btnResetClick();
    void cbOutputClick();
    void cbOutputNNClick(int output);

    void edtAnalogIndexChange();
    void showAnalogChannel();
    void analogEditChange();
    void DrawChart();
    // Returns the selected analogue channel as an int.
    int analogIndex() const;

    void applyFilter(TFilterPreset preset);
    void btnWeightAddClick();
    void btnWeightDeleteClick();
    void appendWeightRow(const TCarWeightClass &w);

    void btnOkClick();
    void btnCancelClick();
    void showStatus();
    void updateButtons();

    QLineEdit *edtName;
    QTabWidget *pcCarType;

    // Properties
    QComboBox *edtGroup;
    QWidget *pnInputs;
    // Each row array holds CarInputCount entries, one per input, and the same index selects the
    // same input across them all. The {} initialisers make every entry null until the pages are
    // built.
    std::array<QFrame *, CarInputCount> pnInputRow{};
    std::array<QComboBox *, CarInputCount> cbType{};
    std::array<QComboBox *, CarInputCount> cbConf{};
    std::array<QCheckBox *, CarInputCount> cbInputAdd{};
    std::array<TLedIndicator *, CarInputCount> led{};
    QWidget *pnOutputs;
    QFrame *pnOutput1, *pnOutput2;
    // The output arrays are sized by CarInputCount too, so outputs use the same index range as
    // inputs.
    std::array<QFrame *, CarInputCount> pnOutputRow{};
    std::array<QCheckBox *, CarInputCount> cbOutputNN{};
    std::array<QLineEdit *, CarInputCount> edtOutput{};
    TLedIndicator *ledMotor;
    QLabel *lbBitGroup;
    QLabel *imPreview;
    QPushButton *btnReset;
    TToggleSwitch *cbOutput;

    // Additional
    std::array<QCheckBox *, TavrinSensorCount> cbTavrin{};
    QSpinBox *edtMaxSpeed, *edtMaxRPM, *edtMinTemp, *edtMaxTemp, *edtTempSensors;
    QComboBox *edtAnalogIndex;
    QLineEdit *edtA, *edtB, *edtC, *edtD;
    QSpinBox *edtTankSize;
    QComboBox *cbAnalogType;
    QChartView *chFuel;
    // Unlike the widget pointers above, which have no initialiser and hold no defined value until
    // assigned, the chart series and axes start null.
    QLineSeries *m_curveSeries = nullptr;
    QLineSeries *m_maxSeries = nullptr;
    QValueAxis *m_axisX = nullptr;
    QValueAxis *m_axisY = nullptr;
    QLineEdit *edtUMin, *edtUmax;
    std::array<TLedIndicator *, TavrinMaskCount> ledMask{};

    // Filter
    QLineEdit *edtMinX, *edtMaxX, *edtMinY, *edtMaxY;
    QPushButton *btnNoFilter, *btnFilterEurope, *btnFilterCroatia;

    // Routing
    QComboBox *edtPass;
    QDoubleSpinBox *edtCapacity, *edtVolume;

    // Cargo
    QSpinBox *edtAxelCount;
    QTableWidget *cxWeight;
    QPushButton *btnWeightAdd, *btnWeightDelete;

    QLabel *lbStatus;
    QPushButton *btnOk, *btnCancel;

    // Null until setConnection or setContext supplies one.
    TZConnection *m_connection = nullptr;
    int m_idBase = 0;
    bool m_isNewType = true;
    int m_typeID = 0;
    // Inputs, analogue channels and the Tavrin text; the controls show them.
    TCarTypeRecord m_record;
    // Edit mode: the type was read, so OK may write it back.
    bool m_loaded = true;
    // Starts false, separately from m_loaded, which starts true.
    bool m_shownOnce = false;
    QString m_typeError;
    QString m_passError;
};
