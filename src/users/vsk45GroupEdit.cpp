/*
 * Shows the groups of one object kind as an editable organisation chart and passes each chart edit
 * to a TGroupEdit, which holds the records and does the database work. setKind and setContext must
 * be called before the window is first shown. The first show creates the TGroupEdit and loads the
 * chart, and while m_filling is set the chart's delete, move and rename signals are not passed on.
 * A new node gets its key from the chart's key provider, which calls m_edit->insertGroup; Ok
 * commits through m_edit->ok(), while Cancel, Escape or closing runs m_edit->cancel(). The side
 * panel with the input/output flags and colour is shown only for kind 35 and is refilled from the
 * selected node's record when the selection changes.
 */
#include "users/vsk45GroupEdit.h"

#include "base/omxcDatabaseError.h"
#include "console/omxcConsoleContext.h"
#include "mapstore/omxcDBObjects.h"
#include "platform/orgchart.h"
#include "platform/prompt.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The editor's images by index: 0 vehicles, 1 objects, 5 routes, 6 zones, 7 drivers,
// 8 transmitters.
QIcon kindImage(int index)
{
    // Draws one 32x32 image on a transparent pixmap; indexes 2, 3 and 4 and any other value fall
    // to the default case and give an empty icon.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(40, 40, 40), 1.6);
    switch (index) {
    case 0: {   // a car
        p.setPen(outline);
        p.setBrush(QColor(52, 120, 210));
        QPainterPath body;
        body.moveTo(3, 21);
        body.lineTo(3, 15);
        body.lineTo(9, 14);
        body.lineTo(12, 8);
        body.lineTo(22, 8);
        body.lineTo(26, 14);
        body.lineTo(29, 15);
        body.lineTo(29, 21);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(QColor(200, 225, 250));
        p.drawRect(QRectF(13.5, 10, 7, 4));
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QPointF(9, 22), 3.5, 3.5);
        p.drawEllipse(QPointF(23, 22), 3.5, 3.5);
        break;
    }
    case 1: {   // a building
        p.setPen(outline);
        p.setBrush(QColor(230, 150, 60));
        p.drawRect(QRectF(6, 14, 20, 14));
        QPainterPath roof;
        roof.moveTo(3, 15);
        roof.lineTo(16, 4);
        roof.lineTo(29, 15);
        roof.closeSubpath();
        p.setBrush(QColor(180, 60, 40));
        p.drawPath(roof);
        p.setBrush(QColor(250, 240, 200));
        p.drawRect(QRectF(13, 19, 6, 9));
        break;
    }
    case 5: {   // a route
        p.setPen(QPen(QColor(40, 150, 70), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF pts[] = {{4, 27}, {11, 17}, {19, 21}, {28, 5}};
        p.drawPolyline(pts, 4);
        p.setPen(outline);
        p.setBrush(Qt::white);
        p.drawEllipse(pts[0], 3, 3);
        p.drawEllipse(pts[3], 3, 3);
        break;
    }
    case 6: {   // a zone
        p.setPen(QPen(QColor(120, 60, 170), 2));
        p.setBrush(QColor(150, 90, 210, 110));
        const QPointF pts[] = {{4, 10}, {15, 3}, {29, 9}, {26, 27}, {9, 28}};
        p.drawPolygon(pts, 5);
        break;
    }
    case 7: {   // a driver
        p.setPen(outline);
        p.setBrush(QColor(240, 200, 160));
        p.drawEllipse(QPointF(16, 10), 6, 6);
        p.setBrush(QColor(70, 90, 130));
        QPainterPath body;
        body.moveTo(4, 30);
        body.cubicTo(4, 19, 28, 19, 28, 30);
        body.closeSubpath();
        p.drawPath(body);
        break;
    }
    case 8: {   // a transmitter
        p.setPen(QPen(QColor(60, 60, 60), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 14), QPointF(10, 30));
        p.drawLine(QPointF(16, 14), QPointF(22, 30));
        p.drawLine(QPointF(12, 24), QPointF(20, 24));
        p.setPen(QPen(QColor(200, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree, so 30 * 16 starts at 30 degrees and 120 *
        // 16 sweeps 120; both arcs are centred on (16, 12), the top of the mast.
        p.drawArc(QRectF(9, 5, 14, 14), 30 * 16, 120 * 16);
        p.drawArc(QRectF(4, 0, 24, 24), 35 * 16, 110 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QPointF(16, 13), 2.5, 2.5);
        break;
    }
    default:
        return QIcon();
    }
    p.end();
    return QIcon(pm);
}

QList<QIcon> kindImages()
{
    QList<QIcon> images;
    // Runs 0 to 8 so that each icon's position in the list equals its image index; indexes without
    // a drawing still take a slot as an empty icon.
    for (int i = 0; i <= 8; ++i)
        images.append(kindImage(i));
    return images;
}

QLabel *legendKey(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

TfrmGroupEdit::TfrmGroupEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGroupEdit"));
    setWindowTitle(QStringLiteral("Edit groups"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lbTitle = new QLabel(this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont titleFont = lbTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    lbTitle->setFont(titleFont);

    acViewMode = new QAction(QStringLiteral("View mode"), this);
    acViewMode->setObjectName(QStringLiteral("acViewMode"));
    acViewMode->setCheckable(true);
    acViewMode->setChecked(true);
    acViewMode->setToolTip(QStringLiteral("Rotated (left to right) or top-down layout"));
    connect(acViewMode, &QAction::triggered, this, &TfrmGroupEdit::acViewModeExecute);
    btnViewMode = new QToolButton(this);
    btnViewMode->setObjectName(QStringLiteral("btnViewMode"));
    btnViewMode->setDefaultAction(acViewMode);
    btnViewMode->setAccessibleName(acViewMode->text());

    edtTree = new TOrgChart(this);
    edtTree->setObjectName(QStringLiteral("edtTree"));
    edtTree->setAccessibleName(QStringLiteral("Groups"));
    edtTree->setNodeWidth(200);
    edtTree->setRotated(true);
    edtTree->setImages(kindImages());
    edtTree->setDefaultColor(GroupColorToQColor(DefaultGroupColor));
    edtTree->setEmptyText(QStringLiteral("Nova grupa"));
    edtTree->setMaxTextLength(150);
    edtTree->setMinimumSize(420, 300);
    // The chart asks this provider for the key of each node it inserts; the lambda captures this,
    // which is why the destructor clears the provider.
    edtTree->setKeyProvider([this](int parentKey) { return edtTreeNewKey(parentKey); });
    // Delete, move and rename are passed to m_edit by their handlers; insert and selection only
    // refresh the side panel.
    connect(edtTree, &TOrgChart::nodeInserted, this, &TfrmGroupEdit::edtTreeCreateNode);
    connect(edtTree, &TOrgChart::nodeDeleting, this, &TfrmGroupEdit::dxmGroupsBeforeDelete);
    connect(edtTree, &TOrgChart::nodeMoved, this, &TfrmGroupEdit::edtTreeNodeMoved);
    connect(edtTree, &TOrgChart::nodeTextChanged, this, &TfrmGroupEdit::edtTreeNodeTextChanged);
    connect(edtTree, &TOrgChart::selectionChanged, this, &TfrmGroupEdit::edtTreeSelectionChanged);

    pnObjectType = new QFrame(this);
    pnObjectType->setObjectName(QStringLiteral("pnObjectType"));
    pnObjectType->setAccessibleName(QStringLiteral("Object group"));
    pnObjectType->setFrameShape(QFrame::StyledPanel);
    cbGroupIn = new QCheckBox(QStringLiteral("Input"), pnObjectType);
    cbGroupIn->setObjectName(QStringLiteral("cbGroupIn"));
    cbGroupOut = new QCheckBox(QStringLiteral("Output"), pnObjectType);
    cbGroupOut->setObjectName(QStringLiteral("cbGroupOut"));
    auto *lbColor = new QLabel(QStringLiteral("Color"), pnObjectType);
    edtColor = new QPushButton(pnObjectType);
    edtColor->setObjectName(QStringLiteral("edtColor"));
    edtColor->setAccessibleName(QStringLiteral("Color"));
    edtColor->setIconSize(QSize(48, 14));
    lbColor->setBuddy(edtColor);
    connect(cbGroupIn, &QCheckBox::clicked, this, &TfrmGroupEdit::cbGroupInClick);
    connect(cbGroupOut, &QCheckBox::clicked, this, &TfrmGroupEdit::cbGroupOutClick);
    connect(edtColor, &QPushButton::clicked, this, &TfrmGroupEdit::edtColorClick);
    auto *objectLayout = new QVBoxLayout(pnObjectType);
    objectLayout->addWidget(cbGroupIn);
    objectLayout->addWidget(cbGroupOut);
    objectLayout->addSpacing(6);
    objectLayout->addWidget(lbColor);
    objectLayout->addWidget(edtColor);
    objectLayout->addStretch();
    // Stays hidden unless setKind is given kind 35.
    pnObjectType->hide();

    auto *legend = new QGridLayout;
    legend->setHorizontalSpacing(6);
    legend->setVerticalSpacing(2);
    const QStringList keys = {QStringLiteral("Ins"), QStringLiteral("F2"), QStringLiteral("Del")};
    const QStringList texts = {QStringLiteral("- Insert new group"), QStringLiteral("- Edit selected group"),
                               QStringLiteral("- Delete selected group")};
    for (int i = 0; i < keys.size(); ++i) {
        legend->addWidget(legendKey(keys[i], this), i, 0);
        legend->addWidget(new QLabel(texts[i], this), i, 1);
    }

    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default off, neither button becomes the default, so Enter pressed in the chart
    // presses neither Ok nor Cancel.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TfrmGroupEdit::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmGroupEdit::btnCancelClick);

    auto *top = new QHBoxLayout;
    top->addWidget(lbTitle, 1);
    top->addWidget(btnViewMode);
    auto *middle = new QHBoxLayout;
    middle->addWidget(edtTree, 1);
    middle->addWidget(pnObjectType);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(legend);
    bottom->addStretch(1);
    bottom->addWidget(btnOk, 0, Qt::AlignBottom);
    bottom->addWidget(btnCancel, 0, Qt::AlignBottom);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    resize(760, 520);
    // Before any record exists the panel is disabled, shows the default colour and unchecked
    // boxes, and Ok is disabled because m_edit is still null.
    showColor(DefaultGroupColor);
    updateObjectType();
    updateButtons();
}

TfrmGroupEdit::~TfrmGroupEdit()
{
    // The chart outlives m_edit by a moment; it must not report into it any more.
    disconnect(edtTree, nullptr, this, nullptr);
    edtTree->setKeyProvider({});
}

void TfrmGroupEdit::setContext(TConsoleContext &context)
{
    m_context = &context;
}

void TfrmGroupEdit::setKind(int kind)
{
    m_kindCode = kind;
    // GroupKindOf fills m_kind and reports whether the code is known; an unknown code leaves
    // m_kindKnown false, and FormShow then rejects the window.
    m_kindKnown = GroupKindOf(kind, &m_kind);
    pnObjectType->setVisible(kind == 35);
    if (m_kindKnown)
        edtTree->setDefaultImageIndex(m_kind.Image);
}

void TfrmGroupEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent runs on every show, including after a hide; the flag limits loading to the first
    // one.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TfrmGroupEdit::FormShow()
{
    if (!m_kindKnown || !m_context) {
        // The rejection is queued so that it runs after the show has finished rather than inside
        // showEvent; m_edit stays null, so any later reject() goes straight to QDialog::reject.
        QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
        return;
    }
    // Built here because both the kind and the context are known only now; it lives until the
    // window is destroyed.
    m_edit = std::make_unique<TGroupEdit>(m_context->connection(), m_context->user(), m_kind, m_context->idBase());
    acRefreshExecute();
    lbTitle->setText(ObjectKindName(m_kindCode));
    lbTitle->setAccessibleName(lbTitle->text());
}

void TfrmGroupEdit::acRefreshExecute()
{
    // While m_filling is set, the delete, move and rename handlers ignore the chart, so clearing
    // and rebuilding it is not written back as user edits.
    m_filling = true;
    edtTree->clear();
    const bool read = m_edit->load();
    if (read) {
        const QList<TGroupEditRecord> &records = m_edit->records();
        // Every record is first added at top level and then moved under its parent in a second
        // pass, so a parent that comes later in the list already exists as a node.
        for (const TGroupEditRecord &r : records)
            edtTree->addNode(r.ID, TOrgChart::NoKey, r.NameItem.value_or(QString()), m_kind.Image,
                             GroupColorToQColor(r.GroupColor.value_or(DefaultGroupColor)));
        // Parent indexes point into records, with -1 for top level. Example: IDs 10 and 11 with
        // parents {-1, 0} leave 10 at top level and move 11 under 10.
        const QVector<int> parents = m_edit->parentIndexes();
        for (int i = 0; i < records.size(); ++i)
            if (parents[i] >= 0)
                edtTree->moveNode(records[i].ID, records[parents[i]].ID);
    }
    m_filling = false;
    edtTree->expandAll();
    // Selects the first top-level node, if there is one, so the side panel shows a record.
    const QList<int> top = edtTree->children(TOrgChart::NoKey);
    if (!top.isEmpty())
        edtTree->setSelectedKey(top.first());
    edtTree->setFocus();
    updateObjectType();
    updateButtons();
    // The load error is shown only after the chart, panel and Ok button have been updated.
    if (!read)
        Prompt().message(this, m_edit->errorText(), IPrompt::Error);
}

void TfrmGroupEdit::acViewModeExecute(bool checked)
{
    edtTree->setRotated(checked);
}

std::optional<int> TfrmGroupEdit::edtTreeNewKey(int parentKey)
{
    // Returns no key when there is no loaded TGroupEdit, or when insertGroup throws a database
    // error, whose message is then shown; a top-level insert passes parent 0 instead of
    // TOrgChart::NoKey.
    if (!m_edit || !m_edit->loaded())
        return std::nullopt;
    try {
        return m_edit->insertGroup(parentKey == TOrgChart::NoKey ? 0 : parentKey);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return std::nullopt;
    }
}

void TfrmGroupEdit::edtTreeCreateNode(int key)
{
    // Gives the new node this kind's image and refreshes the panel in case the new node is the
    // selection.
    edtTree->setImageIndex(key, m_kind.Image);
    updateObjectType();
}

void TfrmGroupEdit::dxmGroupsBeforeDelete(int key)
{
    // Skipped while acRefreshExecute fills the chart, so only the user's deletes reach m_edit.
    if (m_edit && !m_filling)
        m_edit->deleteGroup(key);
}

void TfrmGroupEdit::edtTreeNodeMoved(int key, int parentKey)
{
    if (m_edit && !m_filling)
        m_edit->setParent(key, parentKey == TOrgChart::NoKey ? 0 : parentKey);
}

void TfrmGroupEdit::edtTreeNodeTextChanged(int key, const QString &text)
{
    if (m_edit && !m_filling)
        m_edit->setName(key, text);
}

void TfrmGroupEdit::edtTreeSelectionChanged(int)
{
    updateObjectType();
}

void TfrmGroupEdit::cbGroupInClick(bool checked)
{
    // The panel is enabled only while the selected key has a record, so the flag is written to
    // that record.
    if (m_edit)
        m_edit->setGroupIn(edtTree->selectedKey(), checked);
}

void TfrmGroupEdit::cbGroupOutClick(bool checked)
{
    if (m_edit)
        m_edit->setGroupOut(edtTree->selectedKey(), checked);
}

void TfrmGroupEdit::edtColorClick()
{
    const int key = edtTree->selectedKey();
    // r is used only for the starting colour; after exec the record is looked up again instead of
    // reusing r, and if it is gone the choice is dropped.
    const TGroupEditRecord *r = m_edit ? m_edit->record(key) : nullptr;
    if (!r)
        return;
    QColorDialog dialog(GroupColorToQColor(r->GroupColor.value_or(DefaultGroupColor)), this);
    dialog.setObjectName(QStringLiteral("dlgColor"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || !m_edit->record(key))
        return;
    // The chosen colour goes to three places: the record through setGroupColor, the node in the
    // chart, and the swatch on the button.
    const int color = QColorToGroupColor(dialog.selectedColor());
    m_edit->setGroupColor(key, color);
    edtTree->setColor(key, GroupColorToQColor(color));
    showColor(color);
}

void TfrmGroupEdit::showColor(int color)
{
    // Fills a pixmap of the button's 48x14 icon size with the colour and outlines it; the rect is
    // shrunk by one pixel on the right and bottom so that the 1-pixel pen stays inside the pixmap.
    QPixmap swatch(edtColor->iconSize());
    swatch.fill(GroupColorToQColor(color));
    QPainter p(&swatch);
    p.setPen(QColor(90, 90, 90));
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    edtColor->setIcon(QIcon(swatch));
    const QColor c = GroupColorToQColor(color);
    // The tooltip is the colour as upper-case #RRGGBB; for example, QColor(52, 120, 210) gives
    // #3478D2.
    edtColor->setToolTip(c.name(QColor::HexRgb).toUpper());
    edtColor->setAccessibleDescription(edtColor->toolTip());
}

void TfrmGroupEdit::updateObjectType()
{
    // With no loaded record for the selection, the panel is disabled, both boxes are cleared and
    // the default colour is shown.
    const TGroupEditRecord *r = m_edit ? m_edit->record(edtTree->selectedKey()) : nullptr;
    pnObjectType->setEnabled(r != nullptr);
    // The blockers silence the boxes' signals while they are set; the handlers listen to clicked,
    // which setChecked does not emit.
    const QSignalBlocker blockIn(cbGroupIn);
    const QSignalBlocker blockOut(cbGroupOut);
    cbGroupIn->setChecked(r && r->GroupIn.value_or(false));
    cbGroupOut->setChecked(r && r->GroupOut.value_or(false));
    showColor(r ? r->GroupColor.value_or(DefaultGroupColor) : DefaultGroupColor);
}

void TfrmGroupEdit::updateButtons()
{
    // Ok follows whether m_edit has loaded its records; before FormShow m_edit is null and Ok
    // stays disabled.
    btnOk->setEnabled(m_edit && m_edit->loaded());
}

void TfrmGroupEdit::btnOkClick()
{
    if (!m_edit || !m_edit->loaded())
        return;
    // Ends any in-place edit in the chart before ok() writes, so that text is not left pending in
    // the editor.
    edtTree->finishEditing(true);
    try {
        m_edit->ok();
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    accept();
}

void TfrmGroupEdit::btnCancelClick()
{
    reject();
}

void TfrmGroupEdit::reject()
{
    // Without m_edit (unknown kind or no context) there is nothing to undo, so the window just
    // closes.
    if (!m_edit) {
        QDialog::reject();
        return;
    }
    edtTree->finishEditing(false);
    try {
        m_edit->cancel();
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        // The window manager's close still closes: the program must stay closable.
        if (!m_closing)
            return;
    }
    QDialog::reject();
}

// QDialog::closeEvent calls reject() for a visible dialog, so m_closing is true only during that
// call; a Cancel click or Escape reaches reject() with it false.
void TfrmGroupEdit::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
}
