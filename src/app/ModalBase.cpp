#include "app/ModalBase.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

TfrmModalBase::TfrmModalBase(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setSizeGripEnabled(false);
}

void TfrmModalBase::showEvent(QShowEvent* event) {
    if (!m_placed) {
        m_placed = true;
        // A single border: the dialog keeps the size it is first shown with
        // (its own resize() or its layout's size hint).
        setFixedSize(size());
        QScreen* s = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (s)
            move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}
