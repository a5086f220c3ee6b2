#pragma once

// Keyboard helpers of the work windows: Enter moving to the next control,
// and a form-level key preview (the window sees a key before the focused
// control, as the front desk's hot keys and the pickers' F1...F4 need).

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <initializer_list>

class QKeyEvent;

// Return or the keypad's Enter, with no modifier but the keypad's own.
bool IsPlainEnter(const QKeyEvent* e);

// Moves the focus on as Tab does.
void FocusNextControl(QWidget* from);

// Enter (Return or the keypad's Enter) in these widgets moves the focus on.
void EnterMovesFocus(std::initializer_list<QWidget*> widgets);

// Enter (Return or the keypad's Enter) on a focused push or tool button presses
// it, as Space does, in every window of the program (Qt leaves Enter to the
// buttons of dialogs only). Installed once on the application, first, so that
// each window's KeyPreview sees the key before it. Check boxes and radio
// buttons are left alone.
void InstallEnterPressesButtons(QObject* application);

// Sees every key press meant for a widget of form (the form included) before
// that widget does, while form lives; the handler returns true when it
// consumed the key. Parented to form.
class KeyPreview final : public QObject {
  public:
    using Handler = std::function<bool(QKeyEvent* event, QWidget* target)>;
    KeyPreview(QWidget* form, Handler handler);
    ~KeyPreview() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* m_form;
    Handler m_handler;
    const QEvent* m_last = nullptr; // a key event seen once, not again on its way up
    QPointer<QWidget> m_lastTarget;
};
