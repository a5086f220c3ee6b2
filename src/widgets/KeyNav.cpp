/*
 * Implements the Enter helpers and the form key preview as Qt event filters. EnterFilter sits on
 * single widgets and turns a plain Enter into a Tab press. ButtonEnterFilter sits on the
 * application and clicks a focused push or tool button. KeyPreview filters the whole application
 * and hands key presses aimed at its form or the form's children to its handler, and it skips the
 * same press when it comes back on its way up to the parents.
 */
#include "widgets/KeyNav.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QWidget>

namespace {

class EnterFilter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (IsPlainEnter(ke)) {
                // The Tab is sent to the widget that got Enter, so Qt's own Tab handling chooses
                // the next control. Returning true keeps the Enter from the widget itself.
                FocusNextControl(static_cast<QWidget*>(watched));
                return true;
            }
        }
        return false;
    }
};

class ButtonEnterFilter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        if (!IsPlainEnter(ke) || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        // An auto-repeated press is still consumed but does not click again, so holding Enter
        // presses the button once.
        if (!ke->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

void InstallEnterPressesButtons(QObject* application) {
    if (application)
        application->installEventFilter(new ButtonEnterFilter(application));
}

bool IsPlainEnter(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void FocusNextControl(QWidget* from) {
    if (!from)
        return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(from, &tab);
}

void EnterMovesFocus(std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets)
        if (w)
            w->installEventFilter(new EnterFilter(w));
}

KeyPreview::KeyPreview(QWidget* form, Handler handler)
    : QObject(form), m_form(form), m_handler(std::move(handler)) {
    // The filter is installed on qApp rather than on form, so it sees the press before the focused
    // widget does. The destructor removes it.
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    qApp->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w != m_form && !m_form->isAncestorOf(w))
        return false;
    // A press that the target left alone travels up to its parents: the
    // same event again, now at an ancestor of the widget it was seen at.
    if (event == m_last && m_lastTarget && m_lastTarget != w && w->isAncestorOf(m_lastTarget))
        return false;
    // Remembering the event and its target lets the check above recognise this same press when it
    // reaches an ancestor.
    m_last = event;
    m_lastTarget = w;
    // With no handler set, every key passes on unconsumed.
    return m_handler && m_handler(static_cast<QKeyEvent*>(event), w);
}
