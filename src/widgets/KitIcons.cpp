/*
 * Looks a kit icon up by name among the kit's SVG resources and returns a null QIcon when no such
 * file exists.
 */
#include "widgets/KitIcons.h"

#include <QFile>

QIcon KitIcon(const QString& name) {
    const QString path = QStringLiteral(":/widgets/icons/%1.svg").arg(name);
    if (!QFile::exists(path))
        return {};
    return QIcon(path);
}
