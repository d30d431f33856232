#pragma once
// "Send zone to vehicle": pick a zone in the tree of zone groups and queue its polygon.
#include <QDialog>

class QLabel;
class TNameLabel;
class QPushButton;
class TConsoleContext;
class TTreeList;
class TTreeNode;
struct TTreeCellDraw;

class TfrmSendZone : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSendZone(QWidget *parent = nullptr);

    void setCarID(int carID) { m_carID = carID; }
    void setVehicleName(const QString &name);
    // Reloads the zones into the context's store and fills the tree, all rows expanded.
    // False when the zones could not be read (a line under the tree says why).
    bool setContext(TConsoleContext &context);

private:
    void cxZonTreeFocusedNodeChanged(TTreeNode *node);
    void cxZonTreeCustomDrawCell(TTreeCellDraw &draw);
    void btnOkClick();

    TNameLabel *lbVehicle = nullptr;
    TTreeList *cxZonTree = nullptr;
    QLabel *lbTreeStatus = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btncancel = nullptr;
    TConsoleContext *m_context = nullptr;
    int m_carID = 0;
};
