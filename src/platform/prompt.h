#pragma once
// Every message, confirmation and input box of the console goes through IPrompt, so
// handlers can be driven by tests. Prompt() returns the installed instance.
#include <QString>
#include <QStringList>

class QLineEdit;
class QWidget;

class IPrompt {
public:
    enum Icon { Information, Warning, Error, Question };
    virtual ~IPrompt() = default;
    virtual void message(QWidget *parent, const QString &text, Icon icon = Information,
                         const QString &caption = QString()) = 0;
    // Yes/No question; true for Yes.
    virtual bool confirm(QWidget *parent, const QString &text, const QString &caption = QString()) = 0;
    // Yes/No/Cancel: 1 yes, 0 no, -1 cancel.
    virtual int confirmCancel(QWidget *parent, const QString &text, const QString &caption = QString()) = 0;
    // Text input; false when cancelled.
    virtual bool input(QWidget *parent, const QString &caption, const QString &label, QString &value,
                       bool password = false) = 0;
    // File dialogs; empty when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
};

IPrompt &Prompt();
// A confirmation that names its record: the question, and the record's name on the line
// after it, on that one line (OneLineText), never formatted.
QString NamedQuestion(const QString &question, const QString &name);
// Password echo as "+" characters.
void SetPasswordMask(QLineEdit *edit);
// Installs a prompt (tests); nullptr restores the dialog-based one. Not owned.
void SetPrompt(IPrompt *prompt);

// A prompt for tests: answers from queues and records what was shown.
class TScriptedPrompt : public IPrompt {
public:
    struct Shown { QString kind; QString text; int icon = 0; };
    QList<Shown> shown;
    QList<bool> confirmAnswers;          // default Yes when empty
    QList<int> confirmCancelAnswers;     // default 1 when empty
    QList<QString> inputAnswers;         // empty queue: cancelled
    QList<QString> fileAnswers;          // empty queue: cancelled

    void message(QWidget *, const QString &text, Icon icon, const QString &) override;
    bool confirm(QWidget *, const QString &text, const QString &) override;
    int confirmCancel(QWidget *, const QString &text, const QString &) override;
    bool input(QWidget *, const QString &caption, const QString &label, QString &value, bool) override;
    QString openFileName(QWidget *, const QString &caption, const QString &, const QString &) override;
    QString saveFileName(QWidget *, const QString &caption, const QString &, const QString &) override;
    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
};
