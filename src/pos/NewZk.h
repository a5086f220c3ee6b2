#pragma once

// The front desk's number dialogs: one number box, confirm buttons that carry
// a mode (their tag), a close button. The caller presets, shows modally and
// reads InputMode / InputValue after OK. NumberInputDialog is what they share;
// TfrmNewZk asks for a discount factor.

#include "app/ModalBase.h"

#include <QList>
#include <QString>
#include <functional>

class NumberEdit;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

class NumberInputDialog : public TfrmModalBase {
    Q_OBJECT
  public:
    int InputMode = 0;
    double InputValue = 0;

    QLabel* lblInput = nullptr;
    NumberEdit* edtInput = nullptr;
    QPushButton* btn5 = nullptr; // "关闭ESC"
    QList<QPushButton*> confirmButtons;

    // A further check by the caller, after the dialog's own (for instance what
    // the number would make of the sale's lines): "" accepts.
    std::function<QString(int mode, double value)> extraCheck;

    // Runs the confirm of the button with the tag (as a click does).
    void confirm(int tag);

  protected:
    // caption, label of the number box; the confirm buttons are added by the dialog.
    NumberInputDialog(const QString& caption, const QString& label, QWidget* parent);
    // A confirm button with its tag; fKey 0: no function key.
    QPushButton* addConfirm(const QString& name, const QString& caption, int tag, int fKey);
    // Enter in the number box: true moves to the next control (a second Enter
    // presses the focused button); false lets the default button confirm.
    void setEnterMovesFocus(bool on) { m_enterMoves = on; }
    // The message that refuses the number, "" to accept it.
    virtual QString Check(int mode, double value) const = 0;
    // After a refusal the focus goes back into the number box.
    virtual bool refocusOnRefusal() const { return true; }

    QVBoxLayout* body = nullptr;
    QHBoxLayout* inputRow = nullptr;
    QHBoxLayout* buttonRow = nullptr;

  private:
    bool m_enterMoves = true;
    QList<std::pair<int, QPushButton*>> m_fKeys;
};

class TfrmNewZk : public NumberInputDialog {
    Q_OBJECT
  public:
    explicit TfrmNewZk(QWidget* parent = nullptr);
    QPushButton *btn1, *btn2, *btn3, *btn4;

  protected:
    QString Check(int mode, double value) const override;
};
