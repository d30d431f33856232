#pragma once
// Texts a user may type into any text field: QString::arg() markers, a quote of each
// kind, a backslash and a line break. A statement that formats again after substituting
// such a text stores something else, or writes onto another row.
#include <QByteArray>
#include <QString>

// Adds the column "text" (QString) and one row per text; none is longer than 16
// characters or shorter than 4.
void M4AddTypedTextRows();

// The bytes of the first column of the first row of a query on M4TestDB::conn(), or
// "<no row>" and the server's error, which no stored text equals.
QByteArray M4StoredBytes(const QString &sql);
