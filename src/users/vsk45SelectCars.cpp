/*
 * Lets the user pick one vehicle from the object tree filled by FillDBTree and reports its ID.
 * setContext fills and expands the tree and then sets Ok for the node focused at that moment;
 * after that, each focus change enables Ok only on a row that is not a group. Group rows are drawn
 * bold, with their own background unless selected. Ok takes the focused row's object, stores its
 * ID and accepts; Cancel rejects and leaves the ID at 0.
 */
#include "users/vsk45SelectCars.h"

#include "console/omxcConsoleContext.h"
#include "mapstore/omxcDBObjects.h"
#include "platform/plaintext.h"
#include "platform/treelist.h"
#include "users/vsk45DBTree.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// A colour in the integer form that ColorFromWindows reads, used as the background of unselected
// group rows.
constexpr quint32 kGroupRowColor = 15131869;
}

TfrmSelectCars::TfrmSelectCars(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectCars"));
    setWindowTitle(QStringLiteral("Copy file to vehicle"));

    lbVehicle = new TNameLabel(this);
    lbVehicle->setObjectName(QStringLiteral("lbVehicle"));
    lbVehicle->setAccessibleName(QStringLiteral("Vehicle"));
    QFont headingFont = lbVehicle->font();
    headingFont.setBold(true);
    lbVehicle->setFont(headingFont);

    cxCarTree = new TTreeList(this);
    cxCarTree->setObjectName(QStringLiteral("cxCarTree"));
    cxCarTree->setAccessibleName(QStringLiteral("Vehicles"));
    cxCarTree->treeView()->setAccessibleName(QStringLiteral("Vehicles"));
    SetupDBTreeColumns(cxCarTree, QStringLiteral("cxCarTree"));
    // One vehicle is picked: the check boxes of the object trees have no say here.
    cxCarTree->setColumnVisible(dbtCheck, false);
    cxCarTree->setHeaderVisible(false);
    cxCarTree->setIncrementalSearch(true);
    cxCarTree->setExpandOnDoubleClick(false);
    cxCarTree->setCustomDraw([this](TTreeCellDraw &e) { cxCarTreeCustomDrawCell(e); });
    lbVehicle->setBuddy(cxCarTree);

    lbTreeStatus = new QLabel(this);
    lbTreeStatus->setObjectName(QStringLiteral("lbTreeStatus"));
    lbTreeStatus->setAccessibleName(QStringLiteral("Vehicle groups status"));
    lbTreeStatus->setWordWrap(true);
    QPalette pal = lbTreeStatus->palette();
    pal.setColor(QPalette::WindowText, Qt::darkRed);
    lbTreeStatus->setPalette(pal);
    lbTreeStatus->hide();

    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setAccessibleName(btnOk->text());
    btnOk->setDefault(true);
    // Ok starts disabled and is first set at the end of setContext.
    btnOk->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(btnCancel->text());
    btnCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbVehicle);
    layout->addWidget(cxCarTree, 1);
    layout->addWidget(lbTreeStatus);
    layout->addLayout(buttons);
    resize(380, 480);

    connect(cxCarTree, &TTreeList::focusedNodeChanged, this, &TfrmSelectCars::cxCarTreeFocusedNodeChanged);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSelectCars::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSelectCars::setHeading(const QString &text)
{
    lbVehicle->setName(text);
    // An empty heading keeps the accessible names "Vehicle" and "Vehicles" set in the constructor.
    if (!text.isEmpty()) {
        lbVehicle->setAccessibleName(text);
        cxCarTree->setAccessibleName(text);
        cxCarTree->treeView()->setAccessibleName(text);
    }
}

void TfrmSelectCars::setContext(TConsoleContext &context)
{
    // Fills only vehicle rows (okCar) for the context's user and store; a failed result shows its
    // ErrorText in lbTreeStatus, and a success hides any earlier message.
    const TDBTreeResult result = FillDBTree(cxCarTree, okCar, context.connection(), context.user(), context.store());
    cxCarTree->expandAll();
    if (result.Ok) {
        lbTreeStatus->hide();
    } else {
        lbTreeStatus->setText(QStringLiteral("Grupe vozila nije moguće učitati: ") + result.ErrorText);
        lbTreeStatus->show();
    }
    // Called directly so that Ok matches whatever node is focused after filling, whether or not a
    // focus signal was sent.
    cxCarTreeFocusedNodeChanged(cxCarTree->focusedNode());
}

void TfrmSelectCars::cxCarTreeFocusedNodeChanged(TTreeNode *node)
{
    // With no node or a group row Ok is disabled, so a group can never be returned.
    btnOk->setEnabled(node && !IsDBTreeGroupRow(node));
}

void TfrmSelectCars::cxCarTreeCustomDrawCell(TTreeCellDraw &draw)
{
    if (!IsDBTreeGroupRow(draw.node))
        return;
    // The focused group row keeps the selection colours, so the focus stays visible.
    if (!draw.selected) {
        draw.background = ColorFromWindows(kGroupRowColor);
        draw.textColor = Qt::black;
    }
    draw.font.setBold(true);
}

void TfrmSelectCars::btnOkClick()
{
    const TOMXDBObject *member = DBTreeMember(cxCarTree->focusedNode());
    // DBTreeMember gives no object when no member row is focused; Ok then does nothing and the
    // window stays open.
    if (!member)
        return;
    m_carID = member->ID;
    accept();
}
