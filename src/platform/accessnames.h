#pragma once
// Names that screen readers and UI automation read for the console's controls.
#include <QString>

class QMenu;
class QWidget;

// A label's caption as a name: without the '&' of its shortcut and a closing ':'.
QString CaptionName(const QString &labelText);

// Every control that a label is the buddy of and that has no accessible name takes the
// label's caption as its name; a label that is the buddy (a count beside its caption)
// keeps its own text as name and takes the caption as description. A control's focus
// proxy without a name (the view inside a grid) takes the control's name. Names given
// this way follow the caption when it changes and the window names them again.
void NameLabelledControls(QWidget *window);

// A pop-up menu of parent, named by its title.
QMenu *NewPopupMenu(const QString &objectName, const QString &title, QWidget *parent);

// Once per program: combo boxes are named by their accessible name or their label
// instead of their current item, and every window names its labelled controls each time
// it is shown.
void InstallAccessibleNames();
