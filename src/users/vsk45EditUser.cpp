/*
 * A dialog that creates or edits one user: the name, the group, four permission flags and the
 * password. The owner passes the connection and ID range through setContext, picks new or edit
 * mode, then shows the dialog; the first show fills the group box and then the user's row. The
 * password hash is held in m_password and changed only in memory until Ok writes the whole record
 * by insert or update. Read errors appear in a status line and keep Ok and Change password
 * disabled, so a row that could not be read is never saved.
 */
#include "users/vsk45EditUser.h"
#include "platform/entermoves.h"
#include "console/omxcConsoleContext.h"
#include "db/omxcDirQuery.h"
#include "platform/prompt.h"
#include "users/omxcUserEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Sets the object name and the accessible name and returns the control, so it can be assigned in
// one step.
template <class T>
T *named(T *control, const char *name, const QString &accessibleName)
{
    control->setObjectName(QLatin1String(name));
    control->setAccessibleName(accessibleName);
    return control;
}

QCheckBox *checkBox(const char *name, const QString &caption, QWidget *parent)
{
    return named(new QCheckBox(caption, parent), name, caption);
}

QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    return named(new QPushButton(caption, parent), name, caption);
}

// Caption of the first group entry, whose data is 0, so users with group 0 show it.
const QString kNoGroup = QStringLiteral("Negrupirano");

} // namespace

TfrmEditUser::TfrmEditUser(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditUser"));
    setWindowTitle(QStringLiteral("Edit user"));

    auto *lbName = new QLabel(QStringLiteral("User name"), this);
    edtName = named(new QLineEdit(this), "edtName", lbName->text());
    QFont bold = edtName->font();
    bold.setBold(true);
    edtName->setFont(bold);
    edtName->setMaxLength(255);
    lbName->setBuddy(edtName);

    pcUser = named(new QTabWidget(this), "pcUser", QStringLiteral("User properties"));
    auto *tsProperties = new QWidget(pcUser);
    tsProperties->setObjectName(QStringLiteral("tsProperties"));
    pcUser->addTab(tsProperties, QStringLiteral("User properties"));

    auto *lbGroup = new QLabel(QStringLiteral("Group"), tsProperties);
    edtGroup = named(new QComboBox(tsProperties), "edtGroup", lbGroup->text());
    edtGroup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    edtGroup->setMinimumContentsLength(20);
    lbGroup->setBuddy(edtGroup);
    cxButton1 = button("cxButton1", QStringLiteral("Groups..."), tsProperties);
    cbAdministrator = checkBox("cbAdministrator", QStringLiteral("Administrator"), tsProperties);
    cbCallOnline = checkBox("cbCallOnline", QStringLiteral("Allowed to connect on-line"), tsProperties);
    cbWatchAlarm = checkBox("cbWatchAlarm", QStringLiteral("Watching alarm events"), tsProperties);
    cbSMSSend = checkBox("cbSMSSend", QStringLiteral("SMS sending"), tsProperties);
    btnChangePassword = button("btnChangePassword", QStringLiteral("Change password"), tsProperties);

    auto *page = new QGridLayout(tsProperties);
    page->addWidget(lbGroup, 0, 0);
    page->addWidget(edtGroup, 0, 1);
    page->addWidget(cxButton1, 0, 2);
    int row = 1;
    // The four flag boxes take rows 1 to 4 across columns 1 and 2. Row 5 is a 6-pixel gap, the
    // password button takes row 6 and row 7 takes the spare height.
    for (QCheckBox *cb : {cbAdministrator, cbCallOnline, cbWatchAlarm, cbSMSSend})
        page->addWidget(cb, row++, 1, 1, 2);
    page->setRowMinimumHeight(row++, 6);
    page->addWidget(btnChangePassword, row++, 1, Qt::AlignLeft);
    page->setRowStretch(row, 1);
    page->setColumnStretch(1, 1);

    lbStatus = named(new QLabel(this), "lbStatus", QStringLiteral("Status"));
    lbStatus->setWordWrap(true);
    QPalette pal = lbStatus->palette();
    pal.setColor(QPalette::WindowText, Qt::darkRed);
    lbStatus->setPalette(pal);
    // Stays hidden until showStatus has an error to show.
    lbStatus->hide();

    btnOk = button("btnOk", QStringLiteral("Ok"), this);
    btnCancel = button("btnCancel", QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbName);
    layout->addWidget(edtName);
    layout->addSpacing(4);
    layout->addWidget(pcUser, 1);
    layout->addWidget(lbStatus);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // Each action is added to the dialog and calls its handler on trigger; the buttons and
    // FormShow go through these actions.
    auto action = [this](const char *name, const QString &caption, void (TfrmEditUser::*handler)()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        addAction(a);
        return a;
    };
    acRefreshGroups =
        action("acRefreshGroups", QStringLiteral("Refresh groups"), &TfrmEditUser::acRefreshGroupsExecute);
    acEditGroups = action("acEditGroups", QStringLiteral("Groups..."), &TfrmEditUser::acEditGroupsExecute);
    acRefreshData = action("acRefreshData", QStringLiteral("Refresh data"), &TfrmEditUser::acRefreshDataExecute);

    connect(cxButton1, &QPushButton::clicked, this, &TfrmEditUser::cxButton1Click);
    connect(btnOk, &QPushButton::clicked, this, &TfrmEditUser::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditUser::btnCancelClick);
    connect(btnChangePassword, &QPushButton::clicked, this, &TfrmEditUser::btnChangePasswordClick);
    connect(edtGroup, &QComboBox::currentIndexChanged, this, &TfrmEditUser::edtGroupChange);

    // Key preview: Enter in the fields moves on instead of closing the dialog.
    for (QWidget *w : {static_cast<QWidget *>(edtName), static_cast<QWidget *>(edtGroup),
                       static_cast<QWidget *>(cbAdministrator), static_cast<QWidget *>(cbCallOnline),
                       static_cast<QWidget *>(cbWatchAlarm), static_cast<QWidget *>(cbSMSSend)})
        w->installEventFilter(this);
    // Tab order follows the same chain that Enter moves along in FormKeyPress.
    QWidget *chain[] = {edtName, edtGroup, cxButton1, cbAdministrator, cbCallOnline, cbWatchAlarm,
                        cbSMSSend, btnChangePassword, btnOk, btnCancel};
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    // Sets the buttons from the current load state and handler.
    updateButtons();
}

void TfrmEditUser::setContext(TConsoleContext &context)
{
    // Must be set before the first show, which reads through this connection.
    m_connection = context.connection();
    m_idBase = context.idBase();
}

void TfrmEditUser::setNewMode()
{
    m_newMode = true;
    // New mode has no row to read; btnOkClick later stores the ID that the insert returns.
    m_userID = 0;
}

void TfrmEditUser::setEditMode(int userID)
{
    m_newMode = false;
    m_userID = userID;
}

void TfrmEditUser::setEditGroupsHandler(std::function<void(QWidget *)> handler)
{
    m_editGroups = std::move(handler);
    // The Groups... button and action are enabled only while a handler is set.
    updateButtons();
}

void TfrmEditUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show loads, so showing the dialog again does not overwrite unsaved edits.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfrmEditUser::FormShow()
{
    // Groups are filled first, because the data step selects the user's group with findData, which
    // finds nothing in an empty box.
    acRefreshGroups->trigger();
    acRefreshData->trigger();
    edtName->setFocus();
}

bool TfrmEditUser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A consumed Enter key stops here, so it never reaches the dialog's default button.
        if (FormKeyPress(static_cast<QWidget *>(watched), key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmEditUser::FormKeyPress(QWidget *control, int key)
{
    if (!IsEnterKey(key))
        return false;
    const QList<QWidget *> chain = {edtName, edtGroup, cxButton1, cbAdministrator, cbCallOnline,
                                    cbWatchAlarm, cbSMSSend, btnChangePassword, btnOk, btnCancel};
    // Every Enter in a watched field moves the focus on and is consumed.
    FocusNextInChain(chain, control, this);
    return true;
}

void TfrmEditUser::acRefreshGroupsExecute()
{
    // Read before clear(), because clearing the box and adding the first item both fire
    // edtGroupChange, which would set m_groupValue to 0. The first fill, with an empty box, starts
    // from group 0.
    const int remembered = edtGroup->count() > 0 ? m_groupValue : 0;
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    edtGroup->clear();
    edtGroup->addItem(icon, kNoGroup, 0);
    const TUserGroupChoice groups = LoadUserGroupChoice(m_connection);
    m_groupsError = groups.Ok ? QString() : groups.ErrorText;
    // A failed load leaves only the "Negrupirano" entry, with the error in the status line.
    for (const TUserGroupItem &g : groups.Rows)
        edtGroup->addItem(icon, g.UserGroupName, g.UserGroupID);
    setGroupValue(remembered);
    showStatus();
}

void TfrmEditUser::setGroupValue(int value)
{
    m_groupValue = value;
    // An ID that is not in the box gives index -1 and no selection, but m_groupValue keeps it, so
    // Ok writes the same group back.
    edtGroup->setCurrentIndex(edtGroup->findData(value));
}

void TfrmEditUser::edtGroupChange(int index)
{
    // Index -1 comes from clear() and is ignored.
    if (index >= 0)
        m_groupValue = edtGroup->itemData(index).toInt();
}

void TfrmEditUser::acRefreshDataExecute()
{
    m_userError.clear();
    TUserRecord r;
    // New mode counts as loaded and fills the fields from an empty record.
    m_loaded = true;
    if (!m_newMode) {
        QString error;
        switch (ReadUserRecord(m_connection, m_userID, r, &error)) {
        case TUserRead::Found:
            break;
        case TUserRead::Missing:
            m_loaded = false;
            m_userError = QStringLiteral("Korisnik %1 ne postoji.").arg(m_userID);
            break;
        case TUserRead::Failed:
            m_loaded = false;
            m_userError = QStringLiteral("Korisnik nije učitan: ") + error;
            break;
        }
    }
    // On Missing or Failed the fields are blanked from the empty record, while m_loaded false
    // keeps Ok disabled so the blanks cannot be saved.
    edtName->setText(r.UserName);
    setGroupValue(r.UserGroupID);
    cbAdministrator->setChecked(r.IsAdmin);
    cbCallOnline->setChecked(r.CanCall);
    cbWatchAlarm->setChecked(r.WatchAlarm);
    cbSMSSend->setChecked(r.SendSMS);
    // The held hash; a password change replaces it here in memory only.
    m_password = r.UserPassword;
    showStatus();
    updateButtons();
}

void TfrmEditUser::cxButton1Click()
{
    // Goes through the action so that both paths run the same handler.
    acEditGroups->trigger();
}

void TfrmEditUser::acEditGroupsExecute()
{
    if (!m_editGroups)
        return;
    // The handler may raise EDatabaseError. The error is shown, and the groups are reloaded either
    // way, since they may have changed.
    try {
        m_editGroups(this);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
    }
    acRefreshGroups->trigger();
}

bool TfrmEditUser::InputQueryEx(const QString &caption, const QString &label, QString &value)
{
    return Prompt().input(this, caption, label, value, true);
}

void TfrmEditUser::btnChangePasswordClick()
{
    const QString oldPrompt = QStringLiteral("Unesi staru lozinku");
    const QString newPrompt = QStringLiteral("Unesi novu lozinku");
    const QString againPrompt = QStringLiteral("Ponovo unesi novu lozinku");
    TPasswordForm form;
    try {
        // Read before any prompt, so a server error ends the change before the user types
        // anything.
        form = ServerPasswordForm(m_connection);
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    QString oldText, newText, againText;
    // The old password is asked for only when editing; cancelling any prompt leaves m_password as
    // it was.
    if (!m_newMode && !InputQueryEx(oldPrompt, oldPrompt, oldText))
        return;
    if (!InputQueryEx(newPrompt, newPrompt, newText) || !InputQueryEx(againPrompt, againPrompt, againText))
        return;
    QString hash;
    switch (ChangePassword(m_password, !m_newMode, oldText, newText, againText, form, hash)) {
    case TPasswordChange::Changed:
        // Kept only in memory: Ok writes it and Cancel drops it.
        m_password = hash;
        break;
    case TPasswordChange::Mismatch:
        Prompt().message(this, QStringLiteral("Krivo unešena lozinka"), IPrompt::Error);
        break;
    case TPasswordChange::WrongOld:
        Prompt().message(this, QStringLiteral("Krivo unešena stara lozinka"), IPrompt::Error);
        break;
    }
}

void TfrmEditUser::btnOkClick()
{
    // A row that could not be read is never written back over.
    if (!m_loaded)
        return;
    TUserRecord r;
    r.UserID = m_userID;
    r.UserName = edtName->text();
    // The group comes from m_groupValue, not from the box's current item.
    r.UserGroupID = m_groupValue;
    r.UserPassword = m_password;
    r.IsAdmin = cbAdministrator->isChecked();
    r.CanCall = cbCallOnline->isChecked();
    r.WatchAlarm = cbWatchAlarm->isChecked();
    r.SendSMS = cbSMSSend->isChecked();
    try {
        // In new mode, the ID the insert picks is kept in m_userID.
        if (m_newMode)
            m_userID = InsertUserRecord(m_connection, r, m_idBase);
        else
            UpdateUserRecord(m_connection, r);
    } catch (const EDatabaseError &e) {
        // On a failed write the dialog stays open with the entries intact.
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    accept();
}

void TfrmEditUser::btnCancelClick()
{
    reject();
}

void TfrmEditUser::showStatus()
{
    QStringList lines;
    // Both errors can show at once, one per line; with none, the label is hidden.
    if (!m_userError.isEmpty())
        lines << m_userError;
    if (!m_groupsError.isEmpty())
        lines << QStringLiteral("Grupe korisnika nisu učitane: ") + m_groupsError;
    lbStatus->setText(lines.join(QLatin1Char('\n')));
    lbStatus->setVisible(!lines.isEmpty());
}

void TfrmEditUser::updateButtons()
{
    acEditGroups->setEnabled(bool(m_editGroups));
    cxButton1->setEnabled(bool(m_editGroups));
    // Ok and Change password follow m_loaded, so they stay off after a failed read.
    btnOk->setEnabled(m_loaded);
    btnChangePassword->setEnabled(m_loaded);
}
