#pragma once
// The vehicle picker: the vehicle tree of the map object store under a heading; OK
// returns the focused vehicle.
#include <QDialog>

class QLabel;
class TNameLabel;
class QPushButton;
class TConsoleContext;
class TTreeList;
class TTreeNode;
struct TTreeCellDraw;

class TfrmSelectCars : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectCars(QWidget *parent = nullptr);

    // The text of lbVehicle above the tree.
    void setHeading(const QString &text);
    // Fills cxCarTree with the vehicles of the context's store under their groups, all
    // rows expanded. When the groups cannot be read, a line under the tree says so.
    void setContext(TConsoleContext &context);
    // The chosen vehicle's CarID after OK; 0 before.
    int selectedCarID() const { return m_carID; }

private:
    void cxCarTreeFocusedNodeChanged(TTreeNode *node);
    void cxCarTreeCustomDrawCell(TTreeCellDraw &draw);
    void btnOkClick();

    TNameLabel *lbVehicle = nullptr;
    TTreeList *cxCarTree = nullptr;
    QLabel *lbTreeStatus = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    int m_carID = 0;
};
