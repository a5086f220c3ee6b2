/*
 * EditorForm lays a dialog out as a grid of caption and box pairs, two pairs to a row, above a
 * button row pushed to the right. Each box and button is recorded in m_order so that finish() can
 * chain the tab order in the order they were created. Free helpers complete the editor dialogs.
 * InstallEditorKeys makes Enter move through the controls or press a focused button, and
 * RequireFilled reports an empty required box. PostEditorRow writes one row into a record set and
 * cancels it on failure, and OfferPinyinCode adds a Ctrl+P action that fills a code from the
 * initials of the name.
 */
#include "masterdata/EditorForm.h"

#include "app/Messages.h"
#include "lib/Pinyin.h"
#include "widgets/KitIcons.h"
#include "db/RecordSet.h"
#include "db/SqlError.h"
#include "widgets/KeyNav.h"
#include "widgets/PickerEdit.h"

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

EditorForm::EditorForm(QDialog* dialog) : m_dialog(dialog) {
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(16);
    auto* panel = new QWidget(dialog);
    panel->setObjectName(QStringLiteral("pnlEdit"));
    m_grid = new QGridLayout(panel);
    m_grid->setContentsMargins(16, 16, 16, 16);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(12);
    m_grid->setColumnMinimumWidth(1, 200);
    m_grid->setColumnMinimumWidth(3, 200);
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnStretch(3, 1);
    // The second pair's labels keep a little air from the first pair's boxes.
    m_grid->setColumnMinimumWidth(2, 70);
    layout->addWidget(panel);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(10);
    m_buttons->addStretch(1);
    layout->addLayout(m_buttons);
}

// Layout trace from row 0, column 0: a narrow box A goes to cells (0,0) and (0,1), and the column
// becomes 1. A narrow box B goes to (0,2) and (0,3), and the next row starts. A wide box added
// while the column is 1 first moves to a new row, then spans grid columns 1 to 3, and the row
// after it starts fresh.
void EditorForm::place(QWidget* box, const QString& name, const QString& caption, bool required, bool wide) {
    box->setObjectName(name);
    box->setParent(m_grid->parentWidget());
    auto* label = new QLabel(caption, m_grid->parentWidget());
    // The caption's name drops the first three characters of the box name, so "edtName" gives
    // "lblName".
    label->setObjectName(QStringLiteral("lbl") + name.mid(3));
    label->setBuddy(box);
    if (required)
        label->setProperty("required", true);
    if (wide && m_col != 0) {
        ++m_row;
        m_col = 0;
    }
    m_grid->addWidget(label, m_row, m_col * 2);
    m_grid->addWidget(box, m_row, m_col * 2 + 1, 1, wide ? 3 : 1);
    if (wide || m_col == 1) {
        ++m_row;
        m_col = 0;
    } else {
        m_col = 1;
    }
    m_order << box;
}

QLineEdit* EditorForm::lineEdit(const QString& name, const QString& caption, int maxLength, bool required,
                                bool wide) {
    auto* e = new QLineEdit;
    e->setMaxLength(maxLength);
    return add(e, name, caption, required, wide);
}

PickerEdit* EditorForm::picker(const QString& name, const QString& caption, bool required) {
    return add(new PickerEdit, name, caption, required);
}

QPushButton* EditorForm::button(const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, m_dialog);
    b->setObjectName(name);
    b->setAutoDefault(false); // Enter moves between the boxes; it presses only a focused button
    b->setMinimumWidth(96);
    m_buttons->addWidget(b);
    m_order << b;
    return b;
}

void EditorForm::finish() {
    // Must be called after the last place or button. Each control tabs to the one created after
    // it, so the buttons follow the boxes.
    for (int i = 1; i < m_order.size(); ++i)
        QWidget::setTabOrder(m_order[i - 1], m_order[i]);
}

void InstallEditorKeys(QDialog* dialog, PickerEdit* ref, std::function<void()> pick) {
    new KeyPreview(dialog, [dialog, ref, pick](QKeyEvent* e, QWidget* target) {
        if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
            return false;
        // Only a bare Enter or Return is handled; the keypad modifier is allowed, and any other
        // modifier lets the key through.
        if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (target->window() != dialog) // a drop-down list or calendar of a box takes its own Enter
            return false;
        if (auto* b = qobject_cast<QPushButton*>(target)) {
            b->click();
            return true;
        }
        // Enter in an empty reference picker runs pick instead of moving on.
        if (target == ref && ref->text().isEmpty()) {
            pick();
            return true;
        }
        FocusNextControl(target);
        return true;
    });
}

bool RequireFilled(bool filled, QWidget* box, const QString& message) {
    if (filled)
        return true;
    Messages::information(message);
    box->setFocus();
    return false;
}

bool PostEditorRow(RecordSet* list, bool append, const QString& listMissing,
                   const std::function<void(RecordSet&)>& fill) {
    try {
        if (!list)
            throw SqlError(listMissing);
        if (append)
            list->append();
        else
            list->edit();
        fill(*list);
        if (!list->post()) { // refused by the list's own checks, which said why
            list->cancel();
            return false;
        }
    } catch (const std::exception& e) {
        if (list)
            list->cancel(); // nothing half-saved stays behind in the list
        // Every failure path returns false after cancelling, so the caller can keep its dialog
        // open with what was typed.
        Messages::error(QStringLiteral("保存错误(") + ErrorText(e) + u')', QStringLiteral("错误"));
        return false;
    }
    return true;
}

void OfferPinyinCode(QLineEdit* code, QLineEdit* name) {
    auto* fill = new QAction(KitIcon(QStringLiteral("pinyin")), QStringLiteral("按名称生成拼音简码 (Ctrl+P)"), code);
    fill->setObjectName(QStringLiteral("actPinyin"));
    fill->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    fill->setShortcutContext(Qt::WindowShortcut);
    code->addAction(fill, QLineEdit::TrailingPosition);
    QObject::connect(fill, &QAction::triggered, code, [code, name] {
        // The initials are cut to the code box's maxLength, so they always fit the box.
        code->setText(PinyinInitials(name->text(), code->maxLength()));
        code->setFocus();
    });
}
