/*
 * Gives controls accessible names taken from the labels that point at them, and replaces Qt's
 * combo box interface so that it reads the same name. InstallAccessibleNames sets up both once: a
 * factory for combo boxes and an application-wide event filter that runs NameLabelledControls each
 * time a top-level window is shown. Every name this module sets is recorded in a widget property.
 * A later pass can then overwrite it when a caption changes, while a name set elsewhere is left
 * alone.
 */
#include "platform/accessnames.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace {

// The name or description this module gave, so a changed caption replaces it.
const char *const kGivenName = "m4GivenAccessibleName";
const char *const kGivenDescription = "m4GivenAccessibleDescription";

QLabel *labelOf(const QWidget *control)
{
    // Searches the whole window, so a label anywhere in it can name the control; the first match
    // wins.
    const QWidget *window = control->window();
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy() == control)
            return label;
    return nullptr;
}

bool givenOrEmpty(const QString &current, const QVariant &given)
{
    // True when the text may be written: nothing has been set yet, or it is still exactly what
    // this module gave last time.
    return current.isEmpty() || (given.isValid() && current == given.toString());
}

// The combo box as Qt shows it, but named by its accessible name or its label: Qt's own
// names it by its current item on this platform.
class TComboAccessible : public QAccessibleWidget {
public:
    explicit TComboAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            // An explicit accessible name wins over the label's caption; with neither, the name is
            // empty.
            if (!combo()->accessibleName().isEmpty())
                return combo()->accessibleName();
            const QLabel *label = labelOf(combo());
            return label ? CaptionName(label->text()) : QString();
        }
        case QAccessible::Value:
            // An editable box reports the typed text, any other box the item shown.
            return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        st.expandable = true;
        // Expanded only while the drop-down view is visible.
        st.expanded = combo()->view() && combo()->view()->isVisible();
        st.collapsed = !st.expanded;
        st.editable = combo()->isEditable();
        return st;
    }
    // The list that drops down, then the edit field of an editable box.
    int childCount() const override { return editor() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && editor())
            return QAccessible::queryAccessibleInterface(editor());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (editor() && child->object() == editor())
            return 1;
        return -1;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        // Both actions open the drop-down.
        if (action == showMenuAction() || action == pressAction())
            combo()->showPopup();
    }

private:
    QLineEdit *editor() const { return combo()->isEditable() ? combo()->lineEdit() : nullptr; }
};

QAccessibleInterface *comboFactory(const QString &className, QObject *object)
{
    // Any other class name gives nullptr, which leaves the interface to Qt's own handling.
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new TComboAccessible(static_cast<QComboBox *>(object));
    return nullptr;
}

class TWindowNamer : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Runs again each time a window is shown, so captions changed since the last show are
        // picked up.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow())
                NameLabelledControls(w);
        }
        // Never consumes the event.
        return false;
    }
};

} // namespace

QString CaptionName(const QString &labelText)
{
    QString name;
    name.reserve(labelText.size());
    for (qsizetype i = 0; i < labelText.size(); ++i) {
        // "&x" is x with its shortcut, "&&" an ampersand.
        if (labelText.at(i) == QLatin1Char('&')) {
            if (++i < labelText.size())
                name += labelText.at(i);
            continue;
        }
        name += labelText.at(i);
    }
    name = name.trimmed();
    // Trimmed both before and after the colon is cut, so "Name :" gives "Name".
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

void NameLabelledControls(QWidget *window)
{
    if (!window)
        return;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        QWidget *control = label->buddy();
        if (!control)
            continue;
        const QString caption = CaptionName(label->text());
        if (caption.isEmpty())
            continue;
        // A label that points at another label gives it a description instead of a name.
        if (qobject_cast<QLabel *>(control)) {
            if (givenOrEmpty(control->accessibleDescription(), control->property(kGivenDescription))) {
                control->setAccessibleDescription(caption);
                control->setProperty(kGivenDescription, caption);
            }
        } else if (givenOrEmpty(control->accessibleName(), control->property(kGivenName))) {
            control->setAccessibleName(caption);
            control->setProperty(kGivenName, caption);
        }
    }
    // The part that takes a named control's focus (a grid's or tree's view) reads its name.
    for (QWidget *owner : window->findChildren<QWidget *>()) {
        // Runs after the label pass, so names given in the same call reach the focus proxies.
        QWidget *part = owner->focusProxy();
        const QString name = owner->accessibleName();
        if (part && part != owner && !name.isEmpty() &&
            givenOrEmpty(part->accessibleName(), part->property(kGivenName))) {
            part->setAccessibleName(name);
            part->setProperty(kGivenName, name);
        }
    }
}

QMenu *NewPopupMenu(const QString &objectName, const QString &title, QWidget *parent)
{
    auto *menu = new QMenu(title, parent);
    menu->setObjectName(objectName);
    // The title doubles as the accessible name, and the parent owns the menu.
    menu->setAccessibleName(title);
    return menu;
}

void InstallAccessibleNames()
{
    // Held in a QPointer, so a second call does nothing while the filter lives and installs again
    // only after it has been destroyed. Before the application object exists, nothing happens.
    static QPointer<TWindowNamer> namer;
    if (namer || !qApp)
        return;
    QAccessible::installFactory(comboFactory);
    namer = new TWindowNamer(qApp);
    qApp->installEventFilter(namer);
}
