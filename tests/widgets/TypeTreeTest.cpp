/*
 * Checks how code-based category trees are built from type tables. LoadTypeTree reads a table and
 * a code rule, places each code under the code one level shorter, leaves out codes that fit no
 * level or lack a parent, and selects a node according to TreeSelect. The fixture inserts type
 * rows, loads rules from the codes table and flattens the tree into an indented outline for
 * comparison. Separate tests cover the selection modes, a missing rule, the supplier rule, the
 * flat brand list, and the refusal of a table argument that is not a plain table name.
 */
#include "widgets/TypeTree.h"

#include "lib/DBFun.h"
#include "support/TestDb.h"
#include "widgets/CodeTree.h"

#include <QSignalSpy>

namespace {

class TypeTreeTest : public TestDb {
  protected:
    // Inserts code and name pairs through bound parameters into the given type table, goodstype by
    // default.
    void addTypes(std::initializer_list<std::pair<const char*, const char*>> rows,
                  const char* table = "goodstype") {
        for (const auto& [no, name] : rows)
            exec(QStringLiteral("insert into %1(typeno,typename) values(:no,:name)").arg(table),
                 {{"no", QString::fromUtf8(no)}, {"name", QString::fromUtf8(name)}});
    }
    // Loads the code rule stored under codeno in the codes table into a zeroed CodeRule.
    CodeRule rule(const char* codeno = "GOODSTYPE") {
        CodeRule r{};
        LoadCodeRule(codeno, r);
        return r;
    }
    // Captions in flat order, one level of indentation per depth.
    static QStringList outline(const CodeTree& tv) {
        QStringList out;
        for (int i = 0; i < tv.nodeCount(); ++i) {
            const QTreeWidgetItem* n = tv.nodeAt(i);
            int depth = 0;
            for (const QTreeWidgetItem* p = n->parent(); p; p = p->parent())
                ++depth;
            out << QString(depth * 2, u' ') + n->text(0);
        }
        return out;
    }
    CodeTree tv;
};

TEST_F(TypeTreeTest, CodesBuildTheTreeAndUnfittingOrOrphanedCodesStayOut) {
    // 011 fits no level of the rule, 0201 has no 02 above it, and 020101 hangs under that missing
    // parent, so all three are left out. The name with an apostrophe must load intact.
    addTypes({{"01", "饮料"},
              {"0101", "碳酸饮料"},
              {"010101", "可乐"},
              {"011", "坏编码"},
              {"0201", "无上级"},
              {"020101", "无上级的下级"},
              {"03", "食品"},
              {"0301", "O'饼干"}});
    LoadTypeTree(&tv, "goodstype", rule(), "全部类别", TreeSelect::Keep);
    EXPECT_EQ(outline(tv), (QStringList{"全部类别", "  [01]饮料", "    [0101]碳酸饮料", "      [010101]可乐",
                                        "  [03]食品", "    [0301]O'饼干"}));
    // The root node is expanded, and Keep leaves nothing selected.
    EXPECT_TRUE(tv.topLevelItem(0)->isExpanded());
    EXPECT_EQ(tv.selectedNode(), nullptr);

    // FindNodeByCode counts nodes in flat outline order: root 0, 01 at 1, 0101 at 2, 010101 at 3,
    // 03 at 4, 0301 at 5. Codes that were left out give -1.
    EXPECT_EQ(FindNodeByCode(&tv, ""), 0) << "the root carries the empty code";
    EXPECT_EQ(FindNodeByCode(&tv, "010101"), 3);
    EXPECT_EQ(FindNodeByCode(&tv, "0301"), 5);
    EXPECT_EQ(FindNodeByCode(&tv, "0201"), -1);
    EXPECT_EQ(FindNodeByCode(&tv, "011"), -1);
    QTreeWidgetItem* n = tv.nodeAt(2);
    EXPECT_EQ(CodeTree::nodeCode(n), "0101");
    EXPECT_EQ(CodeTree::nodeName(n), "碳酸饮料");
    EXPECT_EQ(tv.indexOfNode(n), 2);
}

TEST_F(TypeTreeTest, WhatIsSelectedAfterLoading) {
    // The spy counts every selection change over the whole test.
    QSignalSpy changed(&tv, &CodeTree::nodeChanged);
    LoadTypeTree(&tv, "goodstype", rule(), "全部类别", TreeSelect::FirstCategory);
    // With no categories, FirstCategory falls back to the root and announces it once.
    EXPECT_EQ(tv.selectedNode(), tv.topLevelItem(0)) << "no categories: the root";
    EXPECT_EQ(changed.count(), 1);

    addTypes({{"01", "饮料"}, {"02", "食品"}});
    LoadTypeTree(&tv, "goodstype", rule(), "全部类别", TreeSelect::FirstCategory);
    EXPECT_EQ(tv.selectedCode(), "01");
    LoadTypeTree(&tv, "goodstype", rule(), "商品类别", TreeSelect::Root);
    EXPECT_EQ(tv.selectedNode(), tv.topLevelItem(0));
    EXPECT_EQ(tv.selectedNode()->text(0), "商品类别");
    changed.clear();
    // The clear just above restarts the count, so any nodeChanged from this Keep load would show.
    LoadTypeTree(&tv, "goodstype", rule(), "全部类别", TreeSelect::Keep);
    EXPECT_EQ(tv.selectedNode(), nullptr);
    EXPECT_EQ(changed.count(), 0) << "no change is announced: the window lists nothing yet";
}

TEST_F(TypeTreeTest, AMissingRuleRowLeavesOnlyTheRoot) {
    addTypes({{"01", "饮料"}});
    exec("delete from codes where codeno='GOODSTYPE'");
    const CodeRule r = rule();
    // With the rule row deleted, the loaded rule has 0 in its first slot, and the tree gets no
    // levels to place codes on.
    EXPECT_EQ(r[0], 0);
    LoadTypeTree(&tv, "goodstype", r, "全部类别", TreeSelect::FirstCategory);
    EXPECT_EQ(outline(tv), QStringList{"全部类别"});
}

TEST_F(TypeTreeTest, SupplierCategoriesFollowTheirOwnRule) {
    // Level lengths add up: level one is 1 character and level two is 1 + 3 = 4. So 1 and 1001
    // fit, while 10, with 2 characters, fits neither.
    exec("update codes set maxstep=2, len1=1, len2=3 where codeno='SELLERTYPE'");
    addTypes({{"1", "本地"}, {"1001", "批发商"}, {"10", "不合规"}}, "sellertype");
    LoadTypeTree(&tv, "sellertype", rule("SELLERTYPE"), "全部类别", TreeSelect::Keep);
    EXPECT_EQ(outline(tv), (QStringList{"全部类别", "  [1]本地", "    [1001]批发商"}));
}

TEST_F(TypeTreeTest, BrandsAreAFlatListWithoutRootOrSelection) {
    exec("insert into brand values('B2','统一'),('B1','康师傅')");
    LoadBrandTree(&tv);
    // Brands are listed in code order (B1 before B2, whatever order they were inserted in), with
    // no root node.
    EXPECT_EQ(outline(tv), (QStringList{"[B1]康师傅", "[B2]统一"}));
    EXPECT_EQ(tv.selectedNode(), nullptr);
}

TEST_F(TypeTreeTest, OnlyPlainTableNamesAreRead) {
    // A table argument carrying a second statement is refused with an exception.
    EXPECT_THROW(LoadTypeTree(&tv, "goodstype;delete from goods", rule(), "全部类别", TreeSelect::Keep),
                 std::exception);
}

} // namespace
