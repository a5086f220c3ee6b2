/*
 * Supplier-category picker, built like the goods-category picker, but only a node without children
 * is returned.
 */
#include "masterdata/SelSellerType.h"

#include "lib/DBFun.h"
#include "widgets/CodeTree.h"
#include "widgets/TypeTree.h"

TfrmSelSellerType::TfrmSelSellerType(QWidget* parent)
    : TreePickerBase(QStringLiteral("请选择厂商类别"), QStringLiteral("厂商类别列表"), parent) {
    setObjectName(QStringLiteral("frmSelSellerType"));
    LoadCodeRule(QStringLiteral("SELLERTYPE"), CodeRule);
    LoadTypeTree(tv, QStringLiteral("sellertype"), CodeRule, QStringLiteral("全部类别"),
                 TreeSelect::FirstCategory);
}

void TfrmSelSellerType::btnOkClick() {
    QTreeWidgetItem* node = tv->selectedNode();
    if (!node)
        return;
    // There is no empty-code check here, so a childless node with an empty code is returned with
    // "" as its code.
    if (node->childCount() > 0) {
        node->setExpanded(true);
        tv->selectNode(node->child(0));
        return;
    }
    choose(CodeTree::nodeCode(node), CodeTree::nodeName(node));
}
