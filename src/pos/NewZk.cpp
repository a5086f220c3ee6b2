/*
 * Implements the shared number dialog and the discount-factor dialog. The constructor lays out the
 * label, the number box, an empty button row and the close button. Subclass constructors then call
 * addConfirm, which puts each confirm button before the close button and registers its function
 * key. A key preview handles Enter and those keys. A click or key ends in confirm, which runs the
 * subclass's Check, then the caller's extraCheck, and either shows the refusal or stores InputMode
 * and InputValue and accepts.
 */
#include "pos/NewZk.h"

#include "app/Messages.h"
#include "pos/LineAdjust.h"
#include "widgets/KeyNav.h"
#include "widgets/NumberEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NumberInputDialog::NumberInputDialog(const QString& caption, const QString& label, QWidget* parent)
    : TfrmModalBase(parent) {
    setWindowTitle(caption);
    body = new QVBoxLayout(this);
    body->setContentsMargins(16, 16, 16, 12);
    body->setSpacing(12);
    auto* row = inputRow = new QHBoxLayout;
    lblInput = new QLabel(label, this);
    lblInput->setObjectName(QStringLiteral("lblInput"));
    edtInput = new NumberEdit(this);
    edtInput->setObjectName(QStringLiteral("edtInput"));
    edtInput->setNumber(0);
    edtInput->setMinimumHeight(32);
    QFont f = edtInput->font();
    f.setPixelSize(20);
    edtInput->setFont(f);
    row->addWidget(lblInput);
    row->addWidget(edtInput, 1);
    body->addLayout(row);
    buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(6);
    body->addLayout(buttonRow);
    btn5 = new QPushButton(QStringLiteral("关闭ESC"), this);
    btn5->setObjectName(QStringLiteral("btn5"));
    btn5->setAutoDefault(false);
    btn5->setMinimumHeight(32);
    // Closing this way never writes InputMode or InputValue, so callers act only on an accepted
    // dialog.
    connect(btn5, &QPushButton::clicked, this, &QDialog::reject);

    // Enter in the number box moves focus only while m_enterMoves is set. A registered key pressed
    // with no modifier clicks the first button listed for it, so Shift+F1 clicks nothing. Any
    // other key returns false.
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) {
        const int key = e->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && target == edtInput && m_enterMoves) {
            FocusNextControl(edtInput);
            return true;
        }
        for (const auto& [fKey, button] : m_fKeys) {
            if (fKey == key && e->modifiers() == Qt::NoModifier) {
                button->click();
                return true;
            }
        }
        return false;
    });
    // The preset 0 starts selected, so the first digit typed replaces it.
    edtInput->setFocus();
    edtInput->selectAll();
}

QPushButton* NumberInputDialog::addConfirm(const QString& name, const QString& caption, int tag, int fKey) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setMinimumHeight(32);
    b->setProperty("tag", tag);
    // Enter presses the focused button, never a default one behind the box.
    b->setAutoDefault(m_enterMoves);
    connect(b, &QPushButton::clicked, this, [this, tag] { confirm(tag); });
    buttonRow->addWidget(b);
    confirmButtons.append(b);
    if (fKey)
        m_fKeys.append({fKey, b});
    // The close button stays last in the tab order and the row.
    buttonRow->removeWidget(btn5);
    buttonRow->addWidget(btn5);
    setTabOrder(b, btn5);
    return b;
}

void NumberInputDialog::confirm(int tag) {
    // The dialog's own Check runs first, and extraCheck runs only when it passes, so the caller
    // never judges a number the dialog refuses. InputMode and InputValue are written only on
    // acceptance.
    const double v = edtInput->number();
    QString refusal = Check(tag, v);
    if (refusal.isEmpty() && extraCheck)
        refusal = extraCheck(tag, v);
    if (!refusal.isEmpty()) {
        Messages::information(refusal);
        // TfrmNewDis turns this off, so focus stays on the pressed button.
        if (refocusOnRefusal())
            edtInput->setFocus();
        return;
    }
    InputMode = tag;
    InputValue = v;
    accept();
}

TfrmNewZk::TfrmNewZk(QWidget* parent)
    : NumberInputDialog(QStringLiteral("请输入折扣值"), QStringLiteral("折扣值"), parent) {
    setObjectName(QStringLiteral("frmNewZk"));
    btn1 = addConfirm(QStringLiteral("btn1"), QStringLiteral("单项折扣F1"), 1, Qt::Key_F1);
    btn2 = addConfirm(QStringLiteral("btn2"), QStringLiteral("全部折扣F2"), 2, Qt::Key_F2);
    btn3 = addConfirm(QStringLiteral("btn3"), QStringLiteral("单项折上折F3"), 3, Qt::Key_F3);
    btn4 = addConfirm(QStringLiteral("btn4"), QStringLiteral("全部折上折F4"), 4, Qt::Key_F4);
}

QString TfrmNewZk::Check(int, double value) const {
    return CheckDiscountRate(value);
}
