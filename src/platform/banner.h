#pragma once
// The band across the top of a tool window with its title.
class QLabel;
class QString;
class QWidget;

QLabel *NewBanner(const QString &text, QWidget *parent);
