#pragma once
// The store's current selection: one record of one kind, or nothing.
#include <QString>
#include <QtGlobal>

class TOMXDBObject;

class TOMXSelection {
public:
    quint8 Kind = 0;
    int SubIndex = 0;
    TOMXDBObject *Object = nullptr;

    bool IsEmpty() const { return Object == nullptr; }
    // "Bez odabira" when empty, otherwise the kind's name and the record's name.
    QString Caption() const;
    void Clear();
};
