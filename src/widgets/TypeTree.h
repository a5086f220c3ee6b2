#pragma once

// Loading the classification trees from the database (through dmMain's
// general query qryExec, closed again before returning).

#include "lib/MyFun.h"

#include <QString>

class CodeTree;

// What a window selects after loading a category tree.
enum class TreeSelect {
    FirstCategory, // the root's first child if it has one, else the root
    Root,          // the root (the two tree editors)
    Keep,          // nothing (the goods and supplier pickers)
};

// Rebuilds tv from the category table ("goodstype" or "sellertype"): the
// root (rootCaption, empty code and name), then every row in code order under
// the node of its parent code. A code that fits no level of the rule, or
// whose parent is not in the tree, is left out with its descendants. The
// root is expanded. nodeChanged fires once, for the selection made (with
// TreeSelect::Keep not at all, although the old selection is gone).
void LoadTypeTree(CodeTree* tv, const QString& table, const CodeRule& rule, const QString& rootCaption,
                  TreeSelect select);

// The brands as a flat list ("[" + brandno + "]" + brandname), no root, no selection.
void LoadBrandTree(CodeTree* tv);
