/*
 * Gives the whole QApplication the program's look: the Fusion style, a CJK font chosen from those
 * installed, a fixed light palette, and a stylesheet and window icon from the :/tallo resources.
 * Icons come from the same resource tree, by name or by navigation image index.
 */
#include "app/Style.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

QString InterfaceFontFamily() {
    const QStringList families = QFontDatabase::families();
    // Checked in order; the first installed family wins.
    for (const char* name : {"Noto Sans CJK SC", "WenQuanYi Zen Hei"}) {
        const QString family = QString::fromLatin1(name);
        if (families.contains(family))
            return family;
    }
    // When neither family is installed the second name is returned anyway, and Qt picks a
    // substitute font for it.
    return QStringLiteral("WenQuanYi Zen Hei");
}

void ApplyTalloStyle(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QFont font(InterfaceFontFamily());
    font.setPointSizeF(10.5);
    font.setStyleStrategy(QFont::PreferAntialias);
    app.setFont(font);

    // Starts from the style's standard palette, so the roles not set below keep Fusion's values.
    QPalette pal = app.style()->standardPalette();
    pal.setColor(QPalette::Window, QColor(0xf3, 0xf6, 0xfa));
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(0xf4, 0xf8, 0xfc));
    pal.setColor(QPalette::Highlight, QColor(0x2b, 0x7f, 0xc7));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Button, QColor(0xf7, 0xf9, 0xfc));
    pal.setColor(QPalette::WindowText, QColor(0x1f, 0x2d, 0x3d));
    pal.setColor(QPalette::Text, QColor(0x1f, 0x2d, 0x3d));
    pal.setColor(QPalette::ButtonText, QColor(0x1f, 0x2d, 0x3d));
    pal.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe6));
    pal.setColor(QPalette::ToolTipText, QColor(0x1f, 0x2d, 0x3d));
    app.setPalette(pal);

    QFile qss(QStringLiteral(":/tallo/tallo.qss"));
    // A stylesheet resource that cannot be opened is skipped without error, leaving the palette
    // alone in effect.
    if (qss.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(qss.readAll()));
    app.setWindowIcon(TalloIcon(QStringLiteral("app")));
}

QIcon TalloIcon(const QString& name) {
    return QIcon(QStringLiteral(":/tallo/icons/%1.svg").arg(name));
}

QIcon NavImage(int imageIndex) {
    const QString path = QStringLiteral(":/tallo/icons/nav/%1.svg").arg(imageIndex);
    // Example: index 7 uses nav/7.svg when that resource exists, and otherwise the shared default
    // tile.
    if (QFile::exists(path))
        return QIcon(path);
    return QIcon(QStringLiteral(":/tallo/icons/nav/default.svg"));
}
