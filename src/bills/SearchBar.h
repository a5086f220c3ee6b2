#pragma once

// The search row at the top of the item and supplier pickers: what may be
// typed, the search box, "(F1获取焦点)", "选中(Enter)" and "取消(Esc)".

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Builds the row on parent and returns it, its controls in the references;
// hint says what the box finds ("输入编码、姓名或简码").
QFrame* BuildSearchBar(QWidget* parent, const QString& hint, QLabel*& lblHint, QLabel*& lblF1,
                       QLineEdit*& edt, QPushButton*& btnOk, QPushButton*& btnCancel);
