/*
 * Builds the layout pieces the picker dialogs share. BuildSearchBar creates the top row and hands
 * its controls back through the references. LayOutPicker puts that row above a two-pane splitter.
 * ArrowMovesList lets a dialog's key preview pass Up and Down to the list when the focused widget
 * has no use for them.
 */
#include "bills/PickerFrame.h"

#include "widgets/DataGrid.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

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
    lblHint->setBuddy(edt);
    btnOk = new QPushButton(QStringLiteral("选中(Enter)"), panel);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Neither button becomes the default when it takes the focus, so Enter is left to the dialog's
    // own key handling.
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("取消(Esc)"), panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* top = new QHBoxLayout(panel);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    top->addWidget(lblHint);
    top->addWidget(edt, 1);
    top->addWidget(lblF1);
    top->addSpacing(12);
    top->addWidget(btnOk);
    top->addWidget(btnCancel);
    return panel;
}

void LayOutPicker(QWidget* dialog, QFrame* searchRow, QWidget* treeSide, QWidget* listSide,
                  const QList<int>& widths) {
    auto* split = new QSplitter(Qt::Horizontal, dialog);
    split->setObjectName(QStringLiteral("Splitter1"));
    // The panes cannot be collapsed to nothing, and stretch 0 against 1 keeps the tree side at its
    // width while the list side takes any gained width.
    split->setChildrenCollapsible(false);
    split->addWidget(treeSide);
    split->addWidget(listSide);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // widths gives the first sizes of the two panes, for example {256, 904} in the item picker.
    split->setSizes(widths);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(searchRow);
    layout->addWidget(split, 1);
}

bool ArrowMovesList(const QKeyEvent* e, bool ownArrows, DataGrid* grid) {
    // Declines when the key is not an arrow, the focused widget uses arrows itself, the list is
    // empty, or a modifier other than the keypad flag is held; Shift+Down, for example, is left
    // untouched.
    if ((e->key() != Qt::Key_Up && e->key() != Qt::Key_Down) || ownArrows || grid->rowCount() == 0 ||
        (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (e->key() == Qt::Key_Up)
        grid->moveUp();
    else
        grid->moveDown();
    return true;
}
