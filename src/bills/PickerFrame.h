#pragma once

// The frame shared by the item and supplier pickers: the search row at the
// top (what may be typed, the search box, "(F1获取焦点)", "选中(Enter)" and
// "取消(Esc)"), a tree on the left and the list on the right.

#include <QList>
#include <QString>

class DataGrid;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Builds the row on parent and returns it, its controls in the references;
// hint says what the box finds ("输入编码、姓名或简码").
QFrame* BuildSearchBar(QWidget* parent, const QString& hint, QLabel*& lblHint, QLabel*& lblF1,
                       QLineEdit*& edt, QPushButton*& btnOk, QPushButton*& btnCancel);

// Lays out dialog: the search row over a splitter ("Splitter1") holding the
// tree side and the list side at their first widths; the list side takes
// what the dialog gains.
void LayOutPicker(QWidget* dialog, QFrame* searchRow, QWidget* treeSide, QWidget* listSide,
                  const QList<int>& widths);

// Up or Down pressed where the arrows have no use of their own (ownArrows
// false: the search box, a button) moves the list's current row; true when
// the key was taken.
bool ArrowMovesList(const QKeyEvent* e, bool ownArrows, DataGrid* grid);
