/*
 * Implements the prompts. The dialog-based one builds a Qt message box, input dialog or file
 * dialog per call, with plain-text messages and boxes narrowed to their screen. The scripted one
 * records each call in shown and answers from its queues. Prompt() hands out the one set with
 * SetPrompt, or the dialog-based one when none is set.
 */
#include "platform/prompt.h"
#include "platform/plaintext.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace {

// A box's own title: the caption given, else what kind of box it is.
QString boxTitle(const QString &caption, const QString &kind)
{
    return caption.isEmpty() ? kind : caption;
}

// Information and any value not matched fall through to the information title.
QString messageTitle(IPrompt::Icon icon)
{
    switch (icon) {
    case IPrompt::Error: return QStringLiteral("Greška");
    case IPrompt::Warning: return QStringLiteral("Upozorenje");
    case IPrompt::Question: return QStringLiteral("Pitanje");
    case IPrompt::Information: break;
    }
    return QStringLiteral("Obavijest");
}

const QString kConfirmTitle = QStringLiteral("Potvrda");

// The name column takes the room the size, type and date leave, which show in full.
void fitFileColumns(QFileDialog &dialog)
{
    // Columns are set only when the dialog holds a tree view of that name; otherwise they keep the
    // dialog's own sizing.
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView *header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

QString fileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                 QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setObjectName(QStringLiteral("fileDialog"));
    dialog.setAcceptMode(mode);
    // Open accepts only an existing file; save takes any name, including one not yet on disk.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    fitFileColumns(dialog);
    // Room for long file names beside the columns shown in full.
    dialog.resize(std::max(dialog.width(), 860), std::max(dialog.height(), 480));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // The first selected file, or an empty string on cancel or an empty selection.
    return dialog.selectedFiles().value(0);
}

// Qt sizes a box to the screen's width without its own margins; a text without a place to
// break would push the buttons off a small screen.
class TScreenBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        QScreen *s = screen();
        if (!s || !layout())
            return;
        // The screen's available width less the frame's borders, so the whole frame fits. On a
        // 1024-wide area with 16 pixels of frame, a 1300-wide box is fixed at 1008.
        const int room = s->availableGeometry().width() - (frameGeometry().width() - width());
        if (width() > room && room > 0)
            setFixedSize(room, qMax(height(), layout()->totalHeightForWidth(room)));
    }
};

// Texts carry names from the database and typed text: never read as markup.
QMessageBox::StandardButton showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                    const QString &text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    TScreenBox box(parent);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(icon);
    box.setStandardButtons(buttons);
    box.setDefaultButton(defaultButton);
    // With standard buttons, exec returns the button clicked, so the result casts back to it.
    return QMessageBox::StandardButton(box.exec());
}

class TDialogPrompt : public IPrompt {
public:
    void message(QWidget *parent, const QString &text, Icon icon, const QString &caption) override
    {
        // Information is the fallback icon for any value not matched.
        showBox(parent,
                icon == Error ? QMessageBox::Critical
                : icon == Warning ? QMessageBox::Warning
                : icon == Question ? QMessageBox::Question
                                   : QMessageBox::Information,
                boxTitle(caption, messageTitle(icon)), text, QMessageBox::Ok, QMessageBox::Ok);
    }
    bool confirm(QWidget *parent, const QString &text, const QString &caption) override
    {
        // No is the default, so Enter without a choice declines.
        return showBox(parent, QMessageBox::Question, boxTitle(caption, kConfirmTitle), text,
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    }
    int confirmCancel(QWidget *parent, const QString &text, const QString &caption) override
    {
        const auto r = showBox(parent, QMessageBox::Question, boxTitle(caption, kConfirmTitle), text,
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
        // Anything but Yes or No gives -1.
        return r == QMessageBox::Yes ? 1 : r == QMessageBox::No ? 0 : -1;
    }
    bool input(QWidget *parent, const QString &caption, const QString &label, QString &value,
               bool password) override
    {
        QInputDialog dlg(parent);
        dlg.setWindowTitle(boxTitle(caption, QStringLiteral("Unos")));
        dlg.setLabelText(label);
        dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        dlg.setTextValue(value);
        // The mask goes onto the dialog's first QLineEdit child.
        if (password) {
            if (auto *edit = dlg.findChild<QLineEdit *>())
                SetPasswordMask(edit);
        }
        if (dlg.exec() != QDialog::Accepted)
            return false;
        // On cancel, value keeps what it held.
        value = dlg.textValue();
        return true;
    }
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override
    {
        return fileName(parent, caption, dir, filter, QFileDialog::AcceptOpen);
    }
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override
    {
        return fileName(parent, caption, dir, filter, QFileDialog::AcceptSave);
    }
};

// Used whenever no prompt is installed.
TDialogPrompt g_dialogPrompt;
IPrompt *g_prompt = nullptr;

class TMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Only the password character changes; every other hint comes from the proxied style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '+';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

void SetPasswordMask(QLineEdit *edit)
{
    // setStyle takes no ownership, so the style is parented to the edit and freed with it; each
    // call makes a new one.
    auto *style = new TMaskStyle;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

QString NamedQuestion(const QString &question, const QString &name)
{
    // Without a name the question stands alone. A name is flattened to one line so its own breaks
    // cannot split the box's text.
    return name.isEmpty() ? question : question + QLatin1Char('\n') + OneLineText(name);
}

IPrompt &Prompt() { return g_prompt ? *g_prompt : g_dialogPrompt; }
void SetPrompt(IPrompt *prompt) { g_prompt = prompt; }

void TScriptedPrompt::message(QWidget *, const QString &text, Icon icon, const QString &)
{
    shown.append({QStringLiteral("message"), text, int(icon)});
}

bool TScriptedPrompt::confirm(QWidget *, const QString &text, const QString &)
{
    // Each call is recorded before answering, so shown also holds questions answered by default.
    shown.append({QStringLiteral("confirm"), text, int(Question)});
    return confirmAnswers.isEmpty() ? true : confirmAnswers.takeFirst();
}

int TScriptedPrompt::confirmCancel(QWidget *, const QString &text, const QString &)
{
    shown.append({QStringLiteral("confirmCancel"), text, int(Question)});
    return confirmCancelAnswers.isEmpty() ? 1 : confirmCancelAnswers.takeFirst();
}

bool TScriptedPrompt::input(QWidget *, const QString &caption, const QString &label, QString &value, bool)
{
    // Caption and label are recorded joined by a bar, so a test checks both in one text. With
    // nothing queued, the call counts as cancelled and value is untouched.
    shown.append({QStringLiteral("input"), caption + QLatin1Char('|') + label, int(Question)});
    if (inputAnswers.isEmpty())
        return false;
    value = inputAnswers.takeFirst();
    return true;
}

QString TScriptedPrompt::openFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    shown.append({QStringLiteral("open"), caption, 0});
    // Open and save both draw from the one fileAnswers queue, in call order.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString TScriptedPrompt::saveFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    shown.append({QStringLiteral("save"), caption, 0});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QStringList TScriptedPrompt::texts() const
{
    QStringList out;
    // Texts of every recorded prompt, in the order shown.
    for (const Shown &s : shown)
        out << s.text;
    return out;
}
