#pragma once
// Windows-1250, the code page of the installation's texts at byte boundaries
// (settings files, password bytes).
#include <QByteArray>
#include <QString>

// Characters without a Windows-1250 code become '?'.
QByteArray ToWin1250(const QString &text);
QString FromWin1250(const QByteArray &bytes);
// UTF-8 when the bytes are valid UTF-8 (a leading BOM is dropped), otherwise Windows-1250.
QString DecodeLocalText(const QByteArray &bytes, bool *wasUtf8 = nullptr);
