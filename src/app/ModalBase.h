#pragma once

#include <QDialog>

// Base of the small modal dialogs (pickers, input boxes, detail editors):
// a fixed-size dialog with only a close button in its title bar, centred on
// the screen when shown. Esc rejects, as in every QDialog.
class TfrmModalBase : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmModalBase(QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool m_placed = false;
};
