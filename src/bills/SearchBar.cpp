/*
 * Builds the search row used at the top of the pickers. It creates a hint label acting as the
 * search box's buddy, a grey F1 note, and the choose and cancel buttons on one frame. The frame is
 * returned, and each control is handed back through its reference parameter.
 */
#include "bills/SearchBar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QFrame* BuildSearchBar(QWidget* parent, const QString& hint, QLabel*& lblHint, QLabel*& lblF1,
                       QLineEdit*& edt, QPushButton*& btnOk, QPushButton*& btnCancel) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("pnlSearch"));
    lblHint = new QLabel(hint, panel);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblF1 = new QLabel(QStringLiteral("(F1获取焦点)"), panel);
    lblF1->setObjectName(QStringLiteral("lblF1"));
    lblF1->setStyleSheet(QStringLiteral("color: #6b7280;"));
    edt = new QLineEdit(panel);
    edt->setObjectName(QStringLiteral("edt"));
    edt->setMinimumWidth(320);
    // With the label as the box's buddy, a mnemonic in the hint text puts the focus into the box.
    lblHint->setBuddy(edt);
    btnOk = new QPushButton(QStringLiteral("选中(Enter)"), panel);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // The buttons do not become the default when focused, so Enter is left to the dialog's key
    // handling.
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("取消(Esc)"), panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* top = new QHBoxLayout(panel);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    top->addWidget(lblHint);
    // Stretch 1 gives the search box all spare width; the labels and buttons keep their sizes.
    top->addWidget(edt, 1);
    top->addWidget(lblF1);
    top->addSpacing(12);
    top->addWidget(btnOk);
    top->addWidget(btnCancel);
    return panel;
}
