#pragma once

#include <QIcon>
#include <QString>

// The icons of the widget kit and of the work windows' tool bars (SVG in the
// kit's resource): add, edit, delete, save, cancel, close, picker, find,
// folder, folder-open.
QIcon KitIcon(const QString& name);
