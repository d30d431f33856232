/*
 * Helpers for moving focus by keyboard. They recognise both Enter keys, step to the next usable
 * widget of a given chain, and repeat a dialog's own Tab handling until focus leaves the tab bars.
 */
#include "platform/entermoves.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QWidget>

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool FocusNextInChain(const QList<QWidget *> &chain, QWidget *from, const QWidget *root)
{
    // Returns false only when from is not in the chain; it returns true even when no other widget
    // could take focus.
    const qsizetype at = chain.indexOf(from);
    if (at < 0)
        return false;
    for (qsizetype step = 1; step < chain.size(); ++step) {
        // Wraps around the chain and skips disabled widgets and those hidden within root.
        QWidget *next = chain.at((at + step) % chain.size());
        if (next->isEnabled() && next->isVisibleTo(root)) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

void FocusNextPassingTabBars(QWidget *dialog)
{
    // Tab sent to the dialog itself is its own focus move, whatever the focused control
    // would do with the key.
    QWidget *start = QApplication::focusWidget();
    // At most eight Tabs; it stops once focus is off a tab bar or back where it started.
    for (int step = 0; step < 8; ++step) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog, &tab);
        QWidget *now = QApplication::focusWidget();
        if (!qobject_cast<QTabBar *>(now) || now == start)
            break;
    }
}
