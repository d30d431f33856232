#pragma once
// Enter in a dialog's field moves the focus on instead of pressing the default button.
#include <QList>

class QWidget;

// Focuses the control after from in chain (wrapping), passing over disabled and hidden
// ones (visibility judged within root). False when from is not in chain.
bool FocusNextInChain(const QList<QWidget *> &chain, QWidget *from, const QWidget *root);

// Moves the focus of dialog on as Tab does, passing over the tab bars of page controls.
void FocusNextPassingTabBars(QWidget *dialog);

// Whether key is Return or Enter.
bool IsEnterKey(int key);
