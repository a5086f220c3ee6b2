/*
 * Implements the picker box: a line edit that is read-only by default, with a trailing picker
 * action that emits buttonClicked(), display text built from the kept code and name, and a key
 * handler that turns Enter into picking or look-up and Backspace or Delete into clearing.
 */
#include "widgets/PickerEdit.h"

#include "widgets/KeyNav.h"
#include "widgets/KitIcons.h"

#include <QAction>
#include <QKeyEvent>

PickerEdit::PickerEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    m_button = addAction(KitIcon(QStringLiteral("picker")), QLineEdit::TrailingPosition);
    m_button->setObjectName(QStringLiteral("actPicker"));
    m_button->setToolTip(QStringLiteral("选择"));
    // A trigger while the box is disabled is dropped, so a disabled box never asks for its picker.
    connect(m_button, &QAction::triggered, this, [this] {
        if (isEnabled())
            emit buttonClicked();
    });
}

QString PickerEdit::BracketText(const QString& code, const QString& name) {
    return u'[' + code + u']' + name;
}

void PickerEdit::setValue(const QString& code, const QString& name) {
    m_code = code;
    m_name = name;
    // An empty code and name clear the box instead of showing BracketText("", ""), which would be
    // "[]".
    if (code.isEmpty() && name.isEmpty())
        QLineEdit::clear();
    else
        QLineEdit::setText(m_display == Display::NameOnly ? name : BracketText(code, name));
}

void PickerEdit::setPlainText(const QString& text) {
    m_code.clear();
    m_name.clear();
    QLineEdit::setText(text);
}

void PickerEdit::clearValue() {
    setValue({}, {});
}

void PickerEdit::setTypeable(bool typeable) {
    setReadOnly(!typeable);
}

void PickerEdit::setButtonVisible(bool visible) {
    m_button->setVisible(visible);
}

void PickerEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (IsPlainEnter(event)) { // the keypad's Enter as well
        // Enter in an empty box is accepted and not passed on, so QLineEdit sends no returnPressed
        // and only buttonClicked() fires.
        if (text().isEmpty() && m_pickOnEmptyEnter) {
            event->accept();
            emit buttonClicked();
            return;
        }
        emit enterPressed();
        QLineEdit::keyPressEvent(event); // returnPressed; left to the window or dialog
        return;
    }
    // Only a read-only box clears here; a typeable box edits with these keys as usual. cleared()
    // fires only when there was text or a kept code to remove.
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && m_clearOnDelete && isReadOnly()) {
        event->accept();
        if (!text().isEmpty() || !m_code.isEmpty()) {
            clearValue();
            emit cleared();
        }
        return;
    }
    QLineEdit::keyPressEvent(event);
}
