#pragma once

// PickerEdit: the box with a picker button (the combo edit of reference
// fields, filters and the item entry).
//
// A reference box (the default) cannot be typed into: it shows the chosen
// record as "[" + code + "]" + name (or only the name, setDisplay) and keeps
// the code beside it. The window opens its picker on buttonClicked() and puts
// the result in with setValue(). Enter in an empty box also emits
// buttonClicked(); with setClearOnDelete(true), Backspace or Delete empties
// the box and emits cleared() (the only way to remove a brand or switch a
// filter off).
//
// A typeable box (setTypeable(true): the front-desk item entry, the supplier
// box of a bill) takes text; Enter with text emits enterPressed() for the
// window's own look-up; code() is whatever setValue() put there last.

#include <QLineEdit>

class QAction;

class PickerEdit : public QLineEdit {
    Q_OBJECT
  public:
    enum class Display { CodeAndName, NameOnly };

    explicit PickerEdit(QWidget* parent = nullptr);

    void setDisplay(Display display) { m_display = display; }
    Display display() const { return m_display; }

    // Shows the record and keeps its code and name; an empty code and name empty the box.
    void setValue(const QString& code, const QString& name);
    // Shows a text that is not one record (a typeable box); code and name are cleared.
    void setPlainText(const QString& text);
    void clearValue();
    QString code() const { return m_code; }
    QString name() const { return m_name; }
    bool isEmpty() const { return text().isEmpty(); }

    void setTypeable(bool typeable);
    bool isTypeable() const { return !isReadOnly(); }
    void setClearOnDelete(bool on) { m_clearOnDelete = on; }
    bool clearOnDelete() const { return m_clearOnDelete; }
    // Enter in an empty box opens the picker (default on).
    void setPickOnEmptyEnter(bool on) { m_pickOnEmptyEnter = on; }
    void setButtonVisible(bool visible);
    QAction* buttonAction() const { return m_button; }

    // "[" + code + "]" + name
    static QString BracketText(const QString& code, const QString& name);

  signals:
    void buttonClicked(); // picker button, or Enter in an empty box
    void cleared();       // emptied by Backspace or Delete
    void enterPressed();  // Enter in a box that shows text

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QAction* m_button = nullptr;
    QString m_code;
    QString m_name;
    Display m_display = Display::CodeAndName;
    bool m_clearOnDelete = false;
    bool m_pickOnEmptyEnter = true;
};
