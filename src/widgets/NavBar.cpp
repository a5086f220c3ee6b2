/*
 * Builds the navigation bar as a scroll area. Its content widget stacks a header button and a body
 * widget of item buttons for each group, above a trailing stretch. Groups and items live in two
 * vectors indexed by the numbers that addGroup and addItem return, and each button's click lambda
 * captures that number. The visible and expanded flags are kept in Group, and refreshGroup copies
 * them onto the header's checked state and onto the visibility of header and body. Each setter
 * calls it after changing a flag. A header click toggles the group through setGroupExpanded.
 */
#include "widgets/NavBar.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Header of one group: icon, caption and a chevron that shows whether the
// group is open. Painted here so the bar looks the same under any style.
class NavGroupHeader final : public QAbstractButton {
  public:
    explicit NavGroupHeader(QWidget* parent) : QAbstractButton(parent) {
        // The checked state carries the open state for paintEvent. refreshGroup sets it back from
        // Group::expanded after each click.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // TabFocus lets Tab reach the header, but a mouse click does not give it the focus.
        setFocusPolicy(Qt::TabFocus);
        setObjectName(QStringLiteral("navGroupHeader"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setIconSize(QSize(20, 20));
    }

    QSize sizeHint() const override {
        // The height is at least 38 px, or the font height plus 18 px when that is more (a 17 px
        // font gives 35, so 38 is used). The width covers the text, the icon and 64 px for the
        // margins and the chevron.
        const int h = std::max(38, fontMetrics().height() + 18);
        return {fontMetrics().horizontalAdvance(text()) + iconSize().width() + 64, h};
    }
    // The bar can shrink to the icon plus 40 px. paintEvent then elides the caption.
    QSize minimumSizeHint() const override { return {iconSize().width() + 40, sizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect r = rect();
        const bool open = isChecked();
        // A hovered or focused header is painted lighter.
        const bool hot = underMouse() || hasFocus();
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        // Open groups use a darker blue than closed ones.
        const QColor base = open ? QColor(0x1f, 0x6f, 0xb5) : QColor(0x2b, 0x7f, 0xc7);
        g.setColorAt(0, hot ? base.lighter(112) : base.lighter(104));
        g.setColorAt(1, hot ? base : base.darker(104));
        p.fillRect(r, g);
        // A faint light top edge and a dark bottom edge mark the boundary between stacked headers.
        p.setPen(QColor(255, 255, 255, 40));
        p.drawLine(r.topLeft(), r.topRight());
        p.setPen(QColor(0, 0, 0, 50));
        p.drawLine(r.bottomLeft(), r.bottomRight());

        // The caption starts 12 px in, or 10 px right of the icon when there is one.
        int x = 12;
        if (!icon().isNull()) {
            const QSize is = iconSize();
            const QRect ir(x, (r.height() - is.height()) / 2, is.width(), is.height());
            icon().paint(&p, ir, Qt::AlignCenter, QIcon::Normal, QIcon::On);
            x = ir.right() + 10;
        }
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The text rectangle leaves 30 px at the right for the chevron. elidedText keeps a long
        // caption inside it.
        const QRect tr(x, 0, r.width() - x - 30, r.height());
        p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, tr.width()));

        // Chevron: pointing right when closed, down when open.
        const QPointF c(r.width() - 18, r.height() / 2.0);
        QPainterPath path;
        if (open) {
            path.moveTo(c + QPointF(-5, -2.5));
            path.lineTo(c + QPointF(0, 2.5));
            path.lineTo(c + QPointF(5, -2.5));
        } else {
            path.moveTo(c + QPointF(-2.5, -5));
            path.lineTo(c + QPointF(2.5, 0));
            path.lineTo(c + QPointF(-2.5, 5));
        }
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    void enterEvent(QEnterEvent* e) override {
        // underMouse changes on enter and leave, so the header is repainted to update its hover
        // colour.
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }
};

} // namespace

NavBar::NavBar(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("nav"));
    // A resizable widget makes the content follow the viewport's width. With the horizontal bar
    // off, only vertical scrolling remains.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("navContent"));
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    // The stretch keeps the groups packed at the top. addGroup inserts above it at count() - 1.
    m_layout->addStretch(1);
    setWidget(m_content);
}

void NavBar::clear() {
    for (Group& g : m_groups) {
        // Item buttons are children of the body, so deleting the body removes them. Both vectors
        // are emptied, so numbering starts again at 0.
        delete g.header;
        delete g.body;
    }
    m_groups.clear();
    m_items.clear();
}

int NavBar::addGroup(const QString& caption, const QIcon& icon) {
    // The new group's number is its position in m_groups. The header's click lambda keeps it.
    const int index = int(m_groups.size());
    Group g;
    g.caption = caption;
    auto* header = new NavGroupHeader(m_content);
    header->setText(caption);
    header->setIcon(icon);
    header->setAccessibleName(caption);
    connect(header, &QAbstractButton::clicked, this, [this, index] { headerClicked(index); });
    g.header = header;
    g.body = new QWidget(m_content);
    g.body->setObjectName(QStringLiteral("navGroupBody"));
    g.bodyLayout = new QVBoxLayout(g.body);
    g.bodyLayout->setContentsMargins(0, 4, 0, 4);
    g.bodyLayout->setSpacing(0);
    // Before the trailing stretch.
    m_layout->insertWidget(m_layout->count() - 1, g.header);
    m_layout->insertWidget(m_layout->count() - 1, g.body);
    m_groups.push_back(g);
    // Applies the defaults, visible and collapsed, so the body starts hidden.
    refreshGroup(index);
    return index;
}

int NavBar::addItem(int group, const QString& caption, const QIcon& icon) {
    // group must be an existing group's number. Q_ASSERT checks this only in debug builds.
    Q_ASSERT(group >= 0 && group < groupCount());
    // Item numbers run across all groups. For example, two items in group 0 and then one in group
    // 1 are numbered 0, 1 and 2.
    const int index = int(m_items.size());
    auto* b = new QToolButton(m_groups[group].body);
    b->setObjectName(QStringLiteral("navItem"));
    b->setText(caption);
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setProperty("navIndex", index);
    connect(b, &QToolButton::clicked, this, [this, index] { emit itemClicked(index); });
    m_groups[group].bodyLayout->addWidget(b);
    m_groups[group].items.push_back(index);
    m_items.push_back({caption, group, b});
    return index;
}

QString NavBar::groupCaption(int group) const {
    // QVector::value returns a default Group or Item for an out-of-range number. So these getters
    // give an empty caption, group -1, an empty list or a null button instead of failing.
    return m_groups.value(group).caption;
}

QString NavBar::itemCaption(int item) const {
    return m_items.value(item).caption;
}

int NavBar::itemGroup(int item) const {
    return m_items.value(item).group;
}

QVector<int> NavBar::groupItems(int group) const {
    return m_groups.value(group).items;
}

void NavBar::setGroupVisible(int group, bool visible) {
    // Out-of-range numbers are ignored here, as in setGroupExpanded.
    if (group < 0 || group >= groupCount())
        return;
    m_groups[group].visible = visible;
    refreshGroup(group);
}

bool NavBar::isGroupVisible(int group) const {
    return group >= 0 && group < groupCount() && m_groups[group].visible;
}

void NavBar::setGroupExpanded(int group, bool expanded) {
    if (group < 0 || group >= groupCount())
        return;
    // In single-expand mode, which is on by default, opening a group first closes every other open
    // group.
    if (expanded && m_singleExpand) {
        for (int g = 0; g < groupCount(); ++g) {
            if (g != group && m_groups[g].expanded) {
                m_groups[g].expanded = false;
                refreshGroup(g);
            }
        }
    }
    // groupExpanded is emitted only when a closed group opens. refreshGroup runs either way so the
    // header's checked state matches again after a click has toggled it.
    const bool changed = m_groups[group].expanded != expanded;
    m_groups[group].expanded = expanded;
    refreshGroup(group);
    if (changed && expanded)
        emit groupExpanded(group);
}

bool NavBar::isGroupExpanded(int group) const {
    return group >= 0 && group < groupCount() && m_groups[group].expanded;
}

void NavBar::collapseAll() {
    // Closes every group without emitting any signal.
    for (int g = 0; g < groupCount(); ++g) {
        m_groups[g].expanded = false;
        refreshGroup(g);
    }
}

int NavBar::firstExpandedGroup() const {
    for (int g = 0; g < groupCount(); ++g)
        if (m_groups[g].expanded)
            return g;
    return -1;
}

QAbstractButton* NavBar::groupButton(int group) const {
    return m_groups.value(group).header;
}

QToolButton* NavBar::itemButton(int item) const {
    return m_items.value(item).button;
}

void NavBar::refreshGroup(int group) {
    Group& g = m_groups[group];
    g.header->setChecked(g.expanded);
    g.header->setVisible(g.visible);
    // The body shows only when the group is both visible and expanded, so an expanded hidden group
    // stays out of sight.
    g.body->setVisible(g.visible && g.expanded);
    g.header->update();
}

void NavBar::headerClicked(int group) {
    // Toggles from the stored state, not from the header's checked state, which the click has
    // already flipped.
    setGroupExpanded(group, !m_groups[group].expanded);
}
