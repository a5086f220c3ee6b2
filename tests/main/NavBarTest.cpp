/*
 * Checks how NavBar numbers its items and which buttons it shows. Item numbers run across the
 * whole bar in the order items are added, whatever their group, and groupItems and itemGroup map
 * between groups and those numbers. An item button is visible only while its group is expanded and
 * the group itself is visible. The second test covers turning off single expand, an out-of-range
 * group index, collapseAll, and clear.
 */
#include "widgets/NavBar.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(NavBar, ItemsAreNumberedAcrossTheBarAndOnlyAnOpenVisibleGroupShowsThem) {
    NavBar bar;
    bar.resize(220, 600);
    const int g0 = bar.addGroup("基础资料");
    const int g1 = bar.addGroup("日常业务");
    const int g2 = bar.addGroup("空组");
    EXPECT_EQ(bar.addItem(g0, "商品目录"), 0);
    EXPECT_EQ(bar.addItem(g1, "进货单"), 1);
    EXPECT_EQ(bar.addItem(g0, "品牌设置"), 2);
    EXPECT_EQ(bar.groupItems(g0), (QVector<int>{0, 2}));
    EXPECT_EQ(bar.itemGroup(1), g1);
    bar.setGroupVisible(g2, false);
    bar.show();

    bar.setGroupExpanded(g1, true);
    // Item 0 belongs to g0, which is still closed, so its button stays hidden while g1's item
    // shows.
    EXPECT_FALSE(bar.itemButton(0)->isVisible());
    EXPECT_TRUE(bar.itemButton(1)->isVisible());
    EXPECT_FALSE(bar.groupButton(g2)->isVisible());
    EXPECT_TRUE(bar.groupButton(g0)->isVisible());

    // A hidden group shows nothing even when expanded.
    bar.setGroupExpanded(g2, true);
    EXPECT_FALSE(bar.groupButton(g2)->isVisible());
    // firstExpandedGroup gives g2, not g1, so expanding g2 closed g1 (one open group at a time by
    // default). The group counts as expanded even though it is hidden.
    EXPECT_EQ(bar.firstExpandedGroup(), g2);

    QSignalSpy clicked(&bar, &NavBar::itemClicked);
    bar.setGroupExpanded(g0, true);
    bar.itemButton(2)->click();
    ASSERT_EQ(clicked.count(), 1);
    // The signal carries the bar-wide item number (2), not the item's position inside g0 (1).
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);

    bar.clear();
    EXPECT_EQ(bar.groupCount(), 0);
    EXPECT_EQ(bar.itemCount(), 0);
    EXPECT_EQ(bar.firstExpandedGroup(), -1);
}

TEST(NavBar, WithoutSingleExpandSeveralGroupsStayOpen) {
    NavBar bar;
    bar.setSingleExpand(false);
    bar.addGroup("一");
    bar.addGroup("二");
    bar.setGroupExpanded(0, true);
    bar.setGroupExpanded(1, true);
    EXPECT_TRUE(bar.isGroupExpanded(0));
    EXPECT_TRUE(bar.isGroupExpanded(1));
    bar.setGroupExpanded(7, true); // outside: ignored
    bar.collapseAll();
    EXPECT_EQ(bar.firstExpandedGroup(), -1);
}
