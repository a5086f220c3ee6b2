/*
 * Goods-category picker: when created it loads the GOODSTYPE code rule and the goodstype tree
 * under the root "全部类别". btnOkClick either returns the selected node or opens it.
 */
#include "masterdata/SelGoodsType.h"

#include "lib/DBFun.h"
#include "widgets/CodeTree.h"
#include "widgets/TypeTree.h"

TfrmSelGoodsType::TfrmSelGoodsType(QWidget* parent)
    : TreePickerBase(QStringLiteral("请选择商品类别"), QStringLiteral("商品类别列表"), parent) {
    setObjectName(QStringLiteral("frmSelGoodsType"));
    LoadCodeRule(QStringLiteral("GOODSTYPE"), CodeRule);
    LoadTypeTree(tv, QStringLiteral("goodstype"), CodeRule, QStringLiteral("全部类别"),
                 TreeSelect::FirstCategory);
}

void TfrmSelGoodsType::btnOkClick() {
    QTreeWidgetItem* node = tv->selectedNode();
    // A node with an empty code is never returned, even with AnyLevel set; the dialog simply stays
    // open.
    if (!node || CodeTree::nodeCode(node).isEmpty())
        return;
    if (AnyLevel || node->childCount() == 0) {
        choose(CodeTree::nodeCode(node), CodeTree::nodeName(node));
        return;
    }
    // Because the first child is selected, pressing Enter repeatedly walks down to a leaf.
    node->setExpanded(true);
    tv->selectNode(node->child(0));
}
