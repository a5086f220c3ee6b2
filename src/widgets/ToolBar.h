#pragma once

// The tool bar and the title panel that head every work window.
//
//   auto* bar = new ToolBar(this);
//   btnAppend = bar->addButton("btnAppend", "添加", "add");
//   bar->addSeparator();
//   btnSave = bar->addButton("btnSave", "保存", "save");
//   auto* title = new TitlePanel("商品类别", this);   // objectName pnlTitle

#include <QFrame>
#include <QLabel>

class QHBoxLayout;
class QMargins;
class QVBoxLayout;
class QToolButton;

class ToolBar : public QFrame {
    Q_OBJECT
  public:
    explicit ToolBar(QWidget* parent = nullptr);

    // A text button with an icon of the kit (KitIcon name; empty: text only).
    QToolButton* addButton(const QString& objectName, const QString& caption, const QString& icon = {});
    void addSeparator();
    QToolButton* button(const QString& objectName) const;

  private:
    QHBoxLayout* m_layout;
};

class TitlePanel : public QLabel {
    Q_OBJECT
  public:
    explicit TitlePanel(const QString& caption, QWidget* parent = nullptr);
};

// Lays out a work window: the tool bar and the title at the top, and under
// them, within bodyMargins, the layout returned, for the window's content
// (added with stretch, it takes the room that is left).
QVBoxLayout* LayOutWorkWindow(QWidget* window, ToolBar* bar, TitlePanel* title, const QMargins& bodyMargins);
