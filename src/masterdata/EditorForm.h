#pragma once

// The layout and keys shared by the detail editors of suppliers and
// members: label and box pairs two to a row (a wide box takes a row of its
// own), the labels of required boxes in blue, the buttons at the bottom
// right, and the tab order in the order the boxes were added.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class PickerEdit;
class RecordSet;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

class EditorForm {
  public:
    explicit EditorForm(QDialog* dialog);

    // Adds a box under its label; the box gets objectName name.
    template <typename W>
    W* add(W* box, const QString& name, const QString& caption, bool required = false, bool wide = false) {
        place(box, name, caption, required, wide);
        return box;
    }
    QLineEdit* lineEdit(const QString& name, const QString& caption, int maxLength, bool required = false,
                        bool wide = false);
    PickerEdit* picker(const QString& name, const QString& caption, bool required = false);
    QPushButton* button(const QString& name, const QString& caption);
    // Sets the tab order and puts the buttons under the boxes.
    void finish();

  private:
    void place(QWidget* box, const QString& name, const QString& caption, bool required, bool wide);

    QDialog* m_dialog;
    QGridLayout* m_grid;
    QHBoxLayout* m_buttons;
    int m_row = 0;
    int m_col = 0;
    QList<QWidget*> m_order;
};

// A required box of an editor's check: true when filled; otherwise says
// message ("…不能为空"), puts the focus on box and returns false.
bool RequireFilled(bool filled, QWidget* box, const QString& message);

// Saves an editor into its list: a new row (append) or the current one, its
// fields set by fill, then posted. A post the list's own checks refuse (they
// said why) or an error (said here as "保存错误(…)") leaves no half-saved row
// and returns false. listMissing is the error when there is no list.
bool PostEditorRow(RecordSet* list, bool append, const QString& listMissing,
                   const std::function<void(RecordSet&)>& fill);

// Enter moves to the next control, presses a focused button, and in the
// empty reference box ref runs pick (the box's picker).
void InstallEditorKeys(QDialog* dialog, PickerEdit* ref, std::function<void()> pick);

// The help code box offers to fill itself from the name (a button in the box
// and Ctrl+P): the first letters of the name's pinyin. Saving an editor with
// the box empty fills it the same way (HelpCodeFor); a typed code stays.
void OfferPinyinCode(QLineEdit* code, QLineEdit* name);
