/*
 * Dialog that lists zones under their groups and queues the picked zone for one vehicle. The
 * constructor builds the tree and wires focus changes and the buttons; setContext loads the zones
 * into the context's store, fills the tree and reports load problems under it. setCarID must be
 * called before Ok is pressed, because btnOkClick sends to m_carID. Ok is enabled only while a
 * non-group row has focus, and btnOkClick does nothing until setContext has stored a context.
 */
#include "queues/vsk45SendZone.h"
#include "base/omxcDatabaseError.h"
#include "console/omxcConsoleContext.h"
#include "login/omxcUser.h"
#include "mapstore/omxcDBObjects.h"
#include "mapstore/omxcStorage.h"
#include "platform/plaintext.h"
#include "platform/prompt.h"
#include "platform/treelist.h"
#include "queues/omxcZoneFile.h"
#include "users/vsk45DBTree.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Background of unselected group rows, given in the Windows colour form that ColorFromWindows
// converts.
constexpr quint32 kGroupRowColor = 15131869;
}

TfrmSendZone::TfrmSendZone(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSendZone"));
    setWindowTitle(QStringLiteral("Send zone to vehicle"));

    lbVehicle = new TNameLabel(this);
    lbVehicle->setObjectName(QStringLiteral("lbVehicle"));
    lbVehicle->setAccessibleName(QStringLiteral("Vehicle"));
    QFont bold = lbVehicle->font();
    bold.setBold(true);
    lbVehicle->setFont(bold);

    cxZonTree = new TTreeList(this);
    cxZonTree->setObjectName(QStringLiteral("cxZonTree"));
    cxZonTree->setAccessibleName(QStringLiteral("Zones"));
    cxZonTree->treeView()->setAccessibleName(QStringLiteral("Zones"));
    SetupDBTreeColumns(cxZonTree, QStringLiteral("cxZonTree"));
    // No check column: the dialog picks one zone by focus, not by checked rows.
    cxZonTree->setColumnVisible(dbtCheck, false);
    cxZonTree->setHeaderVisible(false);
    cxZonTree->setIncrementalSearch(true);
    cxZonTree->setExpandOnDoubleClick(false);
    cxZonTree->setCustomDraw([this](TTreeCellDraw &e) { cxZonTreeCustomDrawCell(e); });

    lbTreeStatus = new QLabel(this);
    lbTreeStatus->setObjectName(QStringLiteral("lbTreeStatus"));
    lbTreeStatus->setAccessibleName(QStringLiteral("Zone groups status"));
    lbTreeStatus->setWordWrap(true);
    // Stays hidden until setContext has a problem to show.
    lbTreeStatus->hide();

    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setAccessibleName(QStringLiteral("Ok"));
    // Disabled until a zone row gets focus.
    btnOk->setEnabled(false);
    btncancel = new QPushButton(QStringLiteral("Cancel"), this);
    btncancel->setObjectName(QStringLiteral("btncancel"));
    btncancel->setAccessibleName(QStringLiteral("Cancel"));
    // Cancel never becomes the default button, so pressing Enter does not trigger it.
    btncancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btncancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbVehicle);
    layout->addWidget(cxZonTree, 1);
    layout->addWidget(lbTreeStatus);
    layout->addLayout(buttons);
    resize(380, 480);

    connect(cxZonTree, &TTreeList::focusedNodeChanged, this, &TfrmSendZone::cxZonTreeFocusedNodeChanged);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSendZone::btnOkClick);
    connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSendZone::setVehicleName(const QString &name)
{
    lbVehicle->setName(name);
}

bool TfrmSendZone::setContext(TConsoleContext &context)
{
    m_context = &context;
    QStringList problems;
    // Both loads run even when the first fails, and their messages are collected; the tree is
    // filled from the store this call has just reloaded.
    if (!LoadDBObjects(context.store(), okZone, context.connection(), context.user()))
        problems << QStringLiteral("Zone nije moguće učitati.");
    const TDBTreeResult result = FillDBTree(cxZonTree, okZone, context.connection(), context.user(), context.store());
    if (!result.Ok)
        problems << QStringLiteral("Grupe zona nije moguće učitati: ") + result.ErrorText;
    cxZonTree->expandAll();
    lbTreeStatus->setText(problems.join(QLatin1Char('\n')));
    lbTreeStatus->setVisible(!problems.isEmpty());
    // Syncs Ok with whichever node has focus after the refill, without waiting for a focus change.
    cxZonTreeFocusedNodeChanged(cxZonTree->focusedNode());
    return problems.isEmpty();
}

void TfrmSendZone::cxZonTreeFocusedNodeChanged(TTreeNode *node)
{
    // A null node or a group row disables Ok.
    btnOk->setEnabled(node && !IsDBTreeGroupRow(node));
}

void TfrmSendZone::cxZonTreeCustomDrawCell(TTreeCellDraw &draw)
{
    if (!IsDBTreeGroupRow(draw.node))
        return;
    // Selected group rows keep the selection colours; only the bold font applies to them.
    if (!draw.selected) {
        draw.background = ColorFromWindows(kGroupRowColor);
        draw.textColor = Qt::black;
    }
    draw.font.setBold(true);
}

void TfrmSendZone::btnOkClick()
{
    TTreeNode *node = cxZonTree->focusedNode();
    // With no member behind the focused row, or no context yet, Ok does nothing.
    const TOMXDBObject *zone = DBTreeMember(node);
    if (!zone || !m_context)
        return;
    try {
        // The queued name is the text of the tree's name column, not read from the zone object.
        QueueZoneFile(m_context->connection(), m_carID, zone->ID, node->value(dbtName).toString(),
                      m_context->user().UserID);
    } catch (const EDatabaseError &e) {
        // On a database error the dialog stays open, so the user can try again or cancel.
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    Prompt().message(this, QStringLiteral("Odabrana zona alarma je bila dodana u red čekanja.\r"
                                          "Zona alarma će biti prenešena tijekom slijedećeg prijenosa podataka."),
                     IPrompt::Information);
    // Closes as accepted only after the zone was queued and the user was told.
    accept();
}
