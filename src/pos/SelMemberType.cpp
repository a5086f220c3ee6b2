/*
 * Fills the picker's tree from the membertype table, one top-level node per type in typeno order,
 * with the type's code and name stored on the node; OK passes the selected node's code and name to
 * choose, and does nothing when no node is selected.
 */
#include "pos/SelMemberType.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "widgets/CodeTree.h"

TfrmSelMemberType::TfrmSelMemberType(QWidget* parent)
    : TreePickerBase(QStringLiteral("请选择会员类型"), QStringLiteral("类型列表"), parent) {
    setObjectName(QStringLiteral("frmSelMemberType"));
    Query& q = dmMain->qryExec;
    q.setSql(QStringLiteral("select * from membertype order by typeno"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString code = q.fieldText(QStringLiteral("typeno"));
        const QString name = q.fieldText(QStringLiteral("typename"));
        tv->addNode(nullptr, CodeTree::NodeCaption(code, name), code, name);
    }
    q.close();
}

void TfrmSelMemberType::btnOkClick() {
    if (QTreeWidgetItem* node = tv->selectedNode())
        choose(CodeTree::nodeCode(node), CodeTree::nodeName(node));
}
