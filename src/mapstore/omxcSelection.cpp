/*
 * Builds the selection's caption from the kind name and the record name, and resets the selection
 * to nothing.
 */
#include "mapstore/omxcSelection.h"

#include "mapstore/omxcDBObjects.h"

QString TOMXSelection::Caption() const
{
    if (!Object)
        return EmptySelectionCaption();
    const QString kind = ObjectKindName(Kind, SubIndex);
    // A kind without a name shows only the record's name.
    return kind.isEmpty() ? Object->Name : kind + QStringLiteral(": ") + Object->Name;
}

void TOMXSelection::Clear()
{
    Kind = 0;
    SubIndex = 0;
    Object = nullptr;
}
