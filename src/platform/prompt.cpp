#include "platform/prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>

namespace {

QString appCaption(const QString &caption)
{
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

class TDialogPrompt : public IPrompt {
public:
    void message(QWidget *parent, const QString &text, Icon icon, const QString &caption) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(appCaption(caption));
        box.setText(text);
        box.setIcon(icon == Error ? QMessageBox::Critical
                    : icon == Warning ? QMessageBox::Warning
                    : icon == Question ? QMessageBox::Question
                                       : QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    }
    bool confirm(QWidget *parent, const QString &text, const QString &caption) override
    {
        return QMessageBox::question(parent, appCaption(caption), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
    int confirmCancel(QWidget *parent, const QString &text, const QString &caption) override
    {
        const auto r = QMessageBox::question(parent, appCaption(caption), text,
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                             QMessageBox::Cancel);
        return r == QMessageBox::Yes ? 1 : r == QMessageBox::No ? 0 : -1;
    }
    bool input(QWidget *parent, const QString &caption, const QString &label, QString &value,
               bool password) override
    {
        QInputDialog dlg(parent);
        dlg.setWindowTitle(appCaption(caption));
        dlg.setLabelText(label);
        dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        dlg.setTextValue(value);
        if (password) {
            if (auto *edit = dlg.findChild<QLineEdit *>())
                SetPasswordMask(edit);
        }
        if (dlg.exec() != QDialog::Accepted)
            return false;
        value = dlg.textValue();
        return true;
    }
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    }
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    }
};

TDialogPrompt g_dialogPrompt;
IPrompt *g_prompt = nullptr;

class TMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '+';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

void SetPasswordMask(QLineEdit *edit)
{
    auto *style = new TMaskStyle;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

QString NamedQuestion(const QString &question, const QString &name)
{
    return name.isEmpty() ? question : question + QLatin1Char('\n') + name;
}

IPrompt &Prompt() { return g_prompt ? *g_prompt : g_dialogPrompt; }
void SetPrompt(IPrompt *prompt) { g_prompt = prompt; }

void TScriptedPrompt::message(QWidget *, const QString &text, Icon icon, const QString &)
{
    shown.append({QStringLiteral("message"), text, int(icon)});
}

bool TScriptedPrompt::confirm(QWidget *, const QString &text, const QString &)
{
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
    shown.append({QStringLiteral("input"), caption + QLatin1Char('|') + label, int(Question)});
    if (inputAnswers.isEmpty())
        return false;
    value = inputAnswers.takeFirst();
    return true;
}

QString TScriptedPrompt::openFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    shown.append({QStringLiteral("open"), caption, 0});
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
    for (const Shown &s : shown)
        out << s.text;
    return out;
}
