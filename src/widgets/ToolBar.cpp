/*
 * Builds the tool bar that heads a work window, plus its title label and the window layout around
 * them. Buttons and separators all go into one horizontal layout, each inserted just before a
 * trailing stretch, so they pack to the left in the order they were added. button() finds a button
 * again by the object name it was given. LayOutWorkWindow stacks the bar, the title and a body
 * layout with margins, and the body gets the height that is left over.
 */
#include "widgets/ToolBar.h"

#include "widgets/KitIcons.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

ToolBar::ToolBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ToolBar1"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(6, 3, 6, 3);
    m_layout->setSpacing(2);
    // This stretch stays the layout's last item. The add methods insert at count() - 1, so each
    // new widget lands before it: after two buttons count() is 3, and the third button goes in at
    // index 2.
    m_layout->addStretch(1);
}

QToolButton* ToolBar::addButton(const QString& objectName, const QString& caption, const QString& icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // as tool buttons are: Enter and Tab go past them
    if (!icon.isEmpty()) {
        b->setIcon(KitIcon(icon));
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    m_layout->insertWidget(m_layout->count() - 1, b);
    return b;
}

void ToolBar::addSeparator() {
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("toolSeparator"));
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(9);
    m_layout->insertWidget(m_layout->count() - 1, line);
}

// findChild searches every descendant by object name. It returns nullptr when no tool button has
// that name.
QToolButton* ToolBar::button(const QString& objectName) const {
    return findChild<QToolButton*>(objectName);
}

TitlePanel::TitlePanel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setObjectName(QStringLiteral("pnlTitle"));
    setAlignment(Qt::AlignCenter);
}

QVBoxLayout* LayOutWorkWindow(QWidget* window, ToolBar* bar, TitlePanel* title, const QMargins& bodyMargins) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(title);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(bodyMargins);
    // The body has stretch factor 1 and the bar and title have 0, so the body takes all the
    // leftover height.
    layout->addLayout(body, 1);
    return body;
}
