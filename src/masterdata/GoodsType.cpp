/*
 * Edits a tree of categories, goods or seller, with one widget, TypeEditor. A TypeListSetup
 * configures it with the rule key, the category table, its caption, the table whose rows point
 * into the categories by typeno, and two refusal messages. Selecting in the tree fills the code
 * and name boxes in browse state (EditState 3). 添加 and 修改 switch to states 1 and 2, where 保存
 * inserts or renames through the shared qryExec and then rebuilds the tree, and 取消 returns to
 * browse. New codes and deletes are checked against the code rule, the tree and the member table.
 * TfrmGoodsType is the goods category tab page that holds the editor.
 */
#include "masterdata/GoodsType.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "lib/DBFun.h"
#include "widgets/CodeTree.h"
#include "widgets/KeyNav.h"
#include "widgets/ToolBar.h"
#include "widgets/TypeTree.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

TypeListSetup GoodsTypeSetup() {
    return {QStringLiteral("GOODSTYPE"),
            QStringLiteral("goodstype"),
            QStringLiteral("商品类别"),
            QStringLiteral("goods"),
            QStringLiteral("包含商品，不允许删除"),
            QStringLiteral("上级编码已包含商品")};
}

// The same editor for seller categories, with seller as the member table.
TypeListSetup SellerTypeSetup() {
    return {QStringLiteral("SELLERTYPE"),
            QStringLiteral("sellertype"),
            QStringLiteral("厂商类别"),
            QStringLiteral("seller"),
            QStringLiteral("包含厂商，不允许删除"),
            QStringLiteral("上级编码已包含厂商")};
}

TypeEditor::TypeEditor(const TypeListSetup& setup, QWidget* parent) : QWidget(parent), m_setup(setup) {
    setObjectName(QStringLiteral("typeEditor"));

    ToolBar1 = new ToolBar(this);
    btnAppend =
        ToolBar1->addButton(QStringLiteral("btnAppend"), QStringLiteral("添加"), QStringLiteral("add"));
    btnMdy = ToolBar1->addButton(QStringLiteral("btnMdy"), QStringLiteral("修改"), QStringLiteral("edit"));
    btnDel = ToolBar1->addButton(QStringLiteral("btnDel"), QStringLiteral("删除"), QStringLiteral("delete"));
    ToolBar1->addSeparator();
    btnSave = ToolBar1->addButton(QStringLiteral("btnSave"), QStringLiteral("保存"), QStringLiteral("save"));
    btnCancel =
        ToolBar1->addButton(QStringLiteral("btnCancel"), QStringLiteral("取消"), QStringLiteral("cancel"));

    pnlTitle = new TitlePanel(setup.caption, this);

    tv = new CodeTree(this);
    tv->setMinimumWidth(240);

    auto* pnlEdit = new QFrame(this);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    edtNo = new QLineEdit(pnlEdit);
    edtNo->setObjectName(QStringLiteral("edtNo"));
    edtName = new QLineEdit(pnlEdit);
    edtName->setObjectName(QStringLiteral("edtName"));
    // A placeholder for the code rule, replaced in the constructor by FormatCodeRule.
    lblStep = new QLabel(QStringLiteral("** ** **"), pnlEdit);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    auto* form = new QGridLayout(pnlEdit);
    form->setContentsMargins(18, 18, 18, 18);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(14);
    form->addWidget(new QLabel(QStringLiteral("类别编码"), pnlEdit), 0, 0);
    form->addWidget(edtNo, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("类别名称"), pnlEdit), 1, 0);
    form->addWidget(edtName, 1, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("编码规则"), pnlEdit), 2, 0);
    form->addWidget(lblStep, 2, 1);
    edtNo->setMaximumWidth(260);
    edtName->setMaximumWidth(360);
    form->setColumnStretch(2, 1);
    form->setColumnMinimumWidth(1, 240);
    form->setRowStretch(3, 1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->setChildrenCollapsible(false);
    split->addWidget(tv);
    split->addWidget(pnlEdit);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({360, 540});

    LayOutWorkWindow(this, ToolBar1, pnlTitle, QMargins(8, 8, 8, 8))->addWidget(split, 1);

    setTabOrder(tv, edtNo);
    setTabOrder(edtNo, edtName);
    // Enter moves focus on from the code and name boxes.
    EnterMovesFocus({edtNo, edtName});

    connect(tv, &CodeTree::nodeChanged, this, &TypeEditor::tvChange);
    connect(btnAppend, &QToolButton::clicked, this, &TypeEditor::btnAppendClick);
    connect(btnMdy, &QToolButton::clicked, this, &TypeEditor::btnMdyClick);
    connect(btnDel, &QToolButton::clicked, this, &TypeEditor::btnDelClick);
    connect(btnSave, &QToolButton::clicked, this, &TypeEditor::btnSaveClick);
    connect(btnCancel, &QToolButton::clicked, this, &TypeEditor::btnCancelClick);

    // Create: browse, and the rule of the list.
    EditState = 3;
    // Browse state is set before the rule loads. The tree itself waits for the first show.
    UpdateButtons();
    LoadCodeRule(m_setup.codeNo, CodeRule);
    lblStep->setText(FormatCodeRule(CodeRule));
}

void TypeEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The tree is read once, on the first show. Saves and deletes reload it themselves.
    if (!m_loaded) {
        m_loaded = true;
        LoadTypeTree();
    }
}

void TypeEditor::LoadTypeTree() {
    ::LoadTypeTree(tv, m_setup.table, CodeRule, m_setup.caption, TreeSelect::Root);
}

void TypeEditor::UpdateButtons() {
    // Add and modify work only in browse, and save and cancel only while editing. The code is
    // editable only when adding, because an update never changes typeno. Delete is always enabled
    // and acts on the tree's selected node.
    const bool browse = EditState == 3;
    btnAppend->setEnabled(browse);
    btnMdy->setEnabled(browse);
    btnSave->setEnabled(!browse);
    btnCancel->setEnabled(!browse);
    edtNo->setEnabled(EditState == 1);
    edtName->setEnabled(!browse);
    btnDel->setEnabled(true);
}

void TypeEditor::tvChange() {
    // Any new selection drops an unsaved add or modify and shows the node's code and name.
    EditState = 3;
    UpdateButtons();
    edtNo->setText(tv->selectedCode());
    edtName->setText(tv->selectedName());
}

void TypeEditor::btnAppendClick() {
    EditState = 1;
    UpdateButtons();
    // The code box keeps the selected code with the cursor at its end, so a sub-category's code
    // can be typed after its parent's.
    edtName->clear();
    edtNo->setFocus();
    edtNo->deselect();
    edtNo->setCursorPosition(int(edtNo->text().size()));
}

void TypeEditor::btnMdyClick() {
    // The root has an empty code and cannot be renamed.
    if (edtNo->text().isEmpty()) {
        Messages::information(QStringLiteral("根目录不允许修改"));
        return;
    }
    EditState = 2;
    UpdateButtons();
    edtName->setFocus();
    edtName->deselect();
    edtName->setCursorPosition(int(edtName->text().size()));
}

void TypeEditor::btnCancelClick() {
    EditState = 3;
    UpdateButtons();
    // Restores the boxes from the selected node.
    edtNo->setText(tv->selectedCode());
    edtName->setText(tv->selectedName());
}

bool TypeEditor::CheckNewCode(const QString& code) {
    // A code must fit the rule, and a first-level code needs no parent.
    if (!CodeFitsRule(code, CodeRule)) {
        Messages::information(QStringLiteral("编码不符合规则"));
        return false;
    }
    if (CodeLevel(code, CodeRule) == 1)
        return true;
    const QString parent = ParentCode(code, CodeRule);
    // A deeper code needs an existing parent, and that parent must hold no members, so a category
    // that already holds members never gets sub-categories.
    if (!RecordExists(m_setup.table, QStringLiteral("typeno"), parent)) {
        Messages::information(QStringLiteral("上级编码不存在"));
        return false;
    }
    if (RecordExists(m_setup.memberTable, QStringLiteral("typeno"), parent)) {
        Messages::information(m_setup.parentHasMembers);
        return false;
    }
    return true;
}

void TypeEditor::btnSaveClick() {
    const QString code = edtNo->text();
    // Both boxes must be non-empty; the text is not trimmed.
    if (code.isEmpty()) {
        Messages::information(QStringLiteral("编码不能为空"));
        return;
    }
    if (edtName->text().isEmpty()) {
        Messages::information(QStringLiteral("名称不能为空"));
        return;
    }
    try {
        if (EditState == 1) {
            // The duplicate and rule checks apply only to an add, because a modify keeps its code.
            if (RecordExists(m_setup.table, QStringLiteral("typeno"), code)) {
                Messages::information(QStringLiteral("编码已存在，不能重复"));
                return;
            }
            if (!CheckNewCode(code))
                return;
        }
        SaveType();
    } catch (const std::exception& e) {
        // Database errors are reported, and the tree is then not reloaded.
        Messages::information(QStringLiteral("保存失败(") + ErrorText(e) + u')');
        return;
    }
    // Reloads the tree and selects the saved code when it is found.
    LoadTypeTree();
    if (QTreeWidgetItem* node = tv->findNode(code))
        tv->selectNode(node);
    tv->setFocus();
}

void TypeEditor::SaveType() {
    // Uses the shared qryExec. The table name comes from the setup, and the values are bound.
    Query& q = dmMain->qryExec;
    if (EditState == 1)
        q.setSql(
            QStringLiteral("insert into %1(typeno,typename) values(:typeno,:typename)").arg(m_setup.table));
    else
        q.setSql(QStringLiteral("update %1 set typename=:typename where typeno=:typeno").arg(m_setup.table));
    // A modify updates only the name of the row with this typeno.
    q.bind(QStringLiteral("typeno"), edtNo->text());
    q.bind(QStringLiteral("typename"), edtName->text());
    q.exec();
    q.close();
}

void TypeEditor::btnDelClick() {
    // The selected category is the one deleted, also when a code is being
    // typed for a new one.
    QTreeWidgetItem* node = tv->selectedNode();
    // The root's code is empty and is refused.
    const QString code = CodeTree::nodeCode(node);
    if (code.isEmpty()) {
        Messages::information(QStringLiteral("根目录不允许删除"));
        return;
    }
    try {
        // A node with children, or a category that some member row still uses, is refused before
        // the user is asked.
        if (node->childCount() > 0) {
            Messages::information(QStringLiteral("包含下级编码，不允许删除"));
            return;
        }
        if (RecordExists(m_setup.memberTable, QStringLiteral("typeno"), code)) {
            Messages::information(m_setup.memberInUse);
            return;
        }
        if (!Messages::question(QStringLiteral("确认要删除类别吗？")))
            return;
        DeleteType(code);
    } catch (const std::exception& e) {
        Messages::information(QStringLiteral("删除失败(") + ErrorText(e) + u')');
        return;
    }
    // The parent code is worked out from the deleted code, so after the reload the parent can be
    // selected and expanded. When the parent is empty or not found, nothing is selected here.
    const QString parent = ParentCode(code, CodeRule);
    LoadTypeTree();
    if (!parent.isEmpty()) {
        if (QTreeWidgetItem* p = tv->findNode(parent)) {
            tv->selectNode(p);
            p->setExpanded(true);
        }
    }
}

void TypeEditor::DeleteType(const QString& code) {
    Query& q = dmMain->qryExec;
    // Deletes by code alone; the checks are made in btnDelClick.
    q.setSql(QStringLiteral("delete from %1 where typeno=:no").arg(m_setup.table));
    q.bind(QStringLiteral("no"), code);
    q.exec();
    q.close();
}

TfrmGoodsType::TfrmGoodsType(QWidget* parent) : TfrmInBase(parent) {
    setObjectName(QStringLiteral("frmGoodsType"));
    setWindowTitle(QStringLiteral("商品类别"));
    // The page holds a TypeEditor set up for goods categories.
    editor = new TypeEditor(GoodsTypeSetup(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    // Focus given to the page goes to the category tree.
    setFocusProxy(editor->tv);
}

REGISTER_FORM_CLASS(TfrmGoodsType);
