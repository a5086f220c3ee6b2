#pragma once

// "打印预览": the receipt text as it will print; Enter prints it and closes.

#include <QDialog>
#include <QStringList>
#include <functional>

class QPushButton;
class QTextEdit;

class TfrmPreview : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmPreview(QWidget* parent = nullptr);

    QTextEdit* RichEdit1;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The receipt lines in the fixed-pitch font at size points.
    void SetLines(const QStringList& lines, int size);
    QStringList Lines() const { return m_lines; }
    // Run by btnOk before the window closes with OK.
    std::function<void()> onPrint;

    void btnOkClick();

  private:
    QStringList m_lines;
};
