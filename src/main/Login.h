#pragma once

#include <QDialog>
#include <QVariant>

class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog "系统登陆": identifies the operator by code and password
// and, on success, sets CurOperNo and CurOperName. A frameless window drawn
// on its own background picture; the picture moves and sizes the window.
class TfrmLogin final : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmLogin(QWidget* parent = nullptr);

    // Where a press on the picture at pos sizes the window from (left strip:
    // top-left corner, right strip: top-right corner, top strip: top edge);
    // no edge means the press moves the window.
    static Qt::Edges DragEdges(const QPoint& pos, const QSize& size);

    QWidget* Image1 = nullptr;
    QLineEdit* edtCode = nullptr;
    QLineEdit* edtPwd = nullptr;
    QLineEdit* edtName = nullptr;
    QLabel* lblHint = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

  public slots:
    // Leaving the code box: looks the operator up.
    void edtCodeExit();
    void btnOkClick();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The operator found by the last lookup; empty code: none.
    QString m_operNo;
    QString m_operName;
    QVariant m_pwd;
    // Fallback drag where the platform cannot move the window itself.
    QPoint m_dragOffset;
    bool m_dragging = false;
};
