/*
 * Places the buttons by hand, without a layout. relayout works out how many buttons fit in the
 * height, gives each one its slot within its page and then calls showPage. showPage shows only the
 * current page's buttons and updates the optional pager. A change to the size, the button list,
 * the button height, the spacing or the margin runs relayout. Moving the page only runs showPage.
 */
#include "widgets/PagedButtonList.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

PagedButtonList::PagedButtonList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("menu"));
    setMinimumWidth(120);
}

void PagedButtonList::clear() {
    // Deletes every button and goes back to page 1. relayout then shows a single empty page.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_page = 1;
    relayout();
}

int PagedButtonList::addButton(const QString& caption) {
    auto* b = new QPushButton(caption, this);
    // Object names carry the button's add-order index.
    b->setObjectName(QStringLiteral("menuButton%1").arg(m_buttons.size()));
    b->setProperty("pagedButton", true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedHeight(m_buttonHeight);
    // The caption sits at the left, as on a till's touch panel.
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 3px; }"));
    const int index = int(m_buttons.size());
    // The lambda keeps the index, so buttonClicked reports the button's position in add order.
    connect(b, &QPushButton::clicked, this, [this, index] { emit buttonClicked(index); });
    m_buttons.append(b);
    relayout();
    return index;
}

void PagedButtonList::setButtonHeight(int h) {
    // The height is kept at 1 or more so the step in relayout stays positive. Spacing and margin
    // are kept at 0 or more.
    m_buttonHeight = qMax(1, h);
    for (QPushButton* b : m_buttons)
        b->setFixedHeight(m_buttonHeight);
    relayout();
}

void PagedButtonList::setSpacing(int s) {
    m_spacing = qMax(0, s);
    relayout();
}

void PagedButtonList::setMargin(int m) {
    m_margin = qMax(0, m);
    relayout();
}

void PagedButtonList::setPager(QLabel* label, QAbstractButton* up, QAbstractButton* down) {
    m_label = label;
    m_up = up;
    m_down = down;
    // Each call connects the given buttons again.
    if (m_up)
        connect(m_up, &QAbstractButton::clicked, this, &PagedButtonList::pageUp);
    if (m_down)
        connect(m_down, &QAbstractButton::clicked, this, &PagedButtonList::pageDown);
    showPage();
}

void PagedButtonList::pageUp() {
    if (canPageUp())
        setPage(m_page - 1);
}

void PagedButtonList::pageDown() {
    if (canPageDown())
        setPage(m_page + 1);
}

void PagedButtonList::setPage(int page) {
    // Clamps the page to 1 ... pageCount. pageChanged is emitted even when the page stays the
    // same.
    m_page = qBound(1, page, m_pageCount);
    showPage();
    emit pageChanged(m_page);
}

void PagedButtonList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void PagedButtonList::relayout() {
    const int n = int(m_buttons.size());
    if (n == 0) {
        // With no buttons there is one empty page with zero buttons per page, and the pager is
        // hidden.
        m_pageCount = 1;
        m_itemsPerPage = 0;
        m_page = 1;
        showPage();
        return;
    }
    const int usable = height() - 2 * m_margin;
    const int step = m_buttonHeight + m_spacing;
    // A button fits when its own height does (no spacing after the last one).
    int per = usable >= m_buttonHeight ? (usable + m_spacing) / step : 0;
    m_itemsPerPage = qMax(1, per);
    // Rounds up: 12 buttons at 5 per page make 3 pages.
    m_pageCount = (n + m_itemsPerPage - 1) / m_itemsPerPage;
    // A smaller panel may need fewer pages: stay on a page that shows buttons.
    m_page = qBound(1, m_page, m_pageCount);
    const int w = qMax(1, width());
    for (int i = 0; i < n; ++i)
        m_buttons[i]->setGeometry(0, m_margin + (i % m_itemsPerPage) * step, w, m_buttonHeight);
    showPage();
}

void PagedButtonList::showPage() {
    // At 5 per page, page 2 shows the buttons at indices 5 to 9.
    const int first = (m_page - 1) * m_itemsPerPage;
    const int last = m_page * m_itemsPerPage - 1;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setVisible(i >= first && i <= last);
    const bool several = m_pageCount > 1;
    if (m_label) {
        m_label->setText(QStringLiteral("第%1页/共%2页").arg(m_page).arg(m_pageCount));
        m_label->setVisible(several);
    }
    if (m_up) {
        m_up->setEnabled(canPageUp());
        m_up->setVisible(several);
    }
    if (m_down) {
        m_down->setEnabled(canPageDown());
        m_down->setVisible(several);
    }
}
