#pragma once

#include <QIcon>
#include <QString>

class QApplication;

// One look for the whole program: the Fusion style, our palette and
// stylesheet, a CJK interface font, our own icons.
void ApplyTalloStyle(QApplication& app);

// "Noto Sans CJK SC" when installed, else "WenQuanYi Zen Hei".
QString InterfaceFontFamily();

// An icon of ours by name (home, help, exit, app, sidebar, pagelist ...).
QIcon TalloIcon(const QString& name);

// The navigation icon of an imageindex of modules and menus; a plain tile
// for an index we have no picture for.
QIcon NavImage(int imageIndex);
