#pragma once

// PagedButtonList: the touch-style list of text buttons of the front desk's
// side panels (the sale's function panel, checkout's payment panel), one page
// at a time.
//
//   menu->clear();
//   int i = menu->addButton("结账(+)");     // index in the order added
//   connect(menu, &PagedButtonList::buttonClicked, ...);   // index
//   menu->setPager(lblPage, btnPageUp, btnPageDown);       // optional
//
// As many buttons as the height holds make a page; the page count is the
// number of pages the buttons need, so every button can be reached. A panel
// too small for one button still shows one button per page. The page label
// reads "第" + page + "页/共" + count + "页"; it and the page buttons show only
// when there is more than one page. Buttons never take the focus: the
// keyboard stays in the window's input box.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;

class PagedButtonList : public QWidget {
    Q_OBJECT
  public:
    explicit PagedButtonList(QWidget* parent = nullptr);

    void clear();
    int addButton(const QString& caption);
    int count() const { return int(m_buttons.size()); }
    QPushButton* button(int index) const { return m_buttons.value(index); }

    void setButtonHeight(int h);
    int buttonHeight() const { return m_buttonHeight; }
    void setSpacing(int s);
    int spacing() const { return m_spacing; }
    // Top and bottom margin of the list.
    void setMargin(int m);
    int margin() const { return m_margin; }

    // Pages: 1 ... pageCount().
    int page() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    int itemsPerPage() const { return m_itemsPerPage; }
    bool canPageUp() const { return m_page > 1; }
    bool canPageDown() const { return m_page < m_pageCount; }
    void pageUp();
    void pageDown();
    void setPage(int page);

    // The label and buttons that show and move the page (not owned).
    void setPager(QLabel* label, QAbstractButton* up, QAbstractButton* down);

    // Recomputes the pages from the present height and shows the page.
    void relayout();

  signals:
    void buttonClicked(int index);
    void pageChanged(int page);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showPage();

    QList<QPushButton*> m_buttons;
    int m_buttonHeight = 32;
    int m_spacing = 3;
    int m_margin = 4;
    int m_page = 1;
    int m_pageCount = 1;
    int m_itemsPerPage = 0;
    QPointer<QLabel> m_label;
    QPointer<QAbstractButton> m_up;
    QPointer<QAbstractButton> m_down;
};
