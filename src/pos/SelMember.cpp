/*
 * Implements a modal dialog for picking a member card. Typing in the search box, or choosing a
 * member type in the tree, reopens the grid's record set through a PagedList. The pager loads a
 * first page and reports through moreChanged whether more rows exist. Enter, a double-click or the
 * OK button copies the current row into the Sel* fields and accepts the dialog. A key preview maps
 * F1–F3 to the three areas and lets the arrow keys move the grid from the other widgets. done
 * closes the pager however the dialog ends.
 */
#include "pos/SelMember.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "masterdata/MemberData.h"
#include "widgets/CodeTree.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyNav.h"
#include "widgets/PagedList.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

TfrmSelMember::TfrmSelMember(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmSelMember"));
    setWindowTitle(QStringLiteral("选择会员"));

    auto* pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlSearch"));
    auto* hint = new QLabel(QStringLiteral("(F1获取焦点)"), pnlTop);
    hint->setObjectName(QStringLiteral("lblHint"));
    edt = new QLineEdit(pnlTop);
    edt->setObjectName(QStringLiteral("edt"));
    edt->setMinimumWidth(260);
    btnOk = new QPushButton(QStringLiteral("选中(Enter)"), pnlTop);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // With autoDefault off, Enter does not press whichever button has focus. The key preview below
    // handles Enter as "select" instead.
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("取消(Esc)"), pnlTop);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    top->addWidget(new QLabel(QStringLiteral("输入卡号、名称或电话"), pnlTop));
    top->addWidget(hint);
    top->addWidget(edt, 1);
    top->addSpacing(12);
    top->addWidget(btnOk);
    top->addWidget(btnCancel);

    gbType = new QGroupBox(QStringLiteral("会员类别(F2)"), this);
    gbType->setObjectName(QStringLiteral("gbType"));
    tv = new CodeTree(gbType);
    tv->setObjectName(QStringLiteral("tv"));
    auto* typeLayout = new QVBoxLayout(gbType);
    typeLayout->setContentsMargins(6, 10, 6, 6);
    typeLayout->addWidget(tv);

    gbList = new QGroupBox(QStringLiteral("会员列表(F3)"), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    grid = new DataGrid(gbList);
    grid->setObjectName(QStringLiteral("grid"));
    lblMore = new QLabel(gbList);
    lblMore->setObjectName(QStringLiteral("lblMore"));
    // The label stays hidden until the pager reports that rows beyond the first page exist.
    lblMore->setVisible(false);
    auto* listLayout = new QVBoxLayout(gbList);
    listLayout->setContentsMargins(6, 10, 6, 6);
    listLayout->setSpacing(4);
    listLayout->addWidget(grid, 1);
    listLayout->addWidget(lblMore);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(gbType);
    split->addWidget(gbList);
    // Index 1 is the member list, so extra width goes to the list rather than the type tree.
    split->setStretchFactor(1, 1);
    split->setSizes({200, 700});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(pnlTop);
    layout->addWidget(split, 1);
    resize(960, 560);

    grid->setColumns({
        Column("membercode", "会员卡号"),
        Column("membername", "会员名称"),
        Column("typename", "会员类别"),
        Column("score", "会员积分"),
        Column("sex", "性别"),
        Column("phone", "电话"),
        Column("addr", "地址"),
        Column("email", "Email"),
        Column("sfz", "身份证号"),
        Column("birthday", "出生日期").withFormat("yyyy-MM-dd"),
        Column("state", "状态"),
        Column("createdate", "创建日期").withFormat("yyyy-MM-dd"),
        Column("mm", "备注"),
    });
    // The grid starts empty, so no member rows are fetched until the user types or picks a type.
    ADOQuery1.close(); // empty until a type is chosen or a text typed
    grid->setRecordSet(&ADOQuery1);
    m_pager = new PagedList(&ADOQuery1, dmMain->conn, PagedList::Mode::OnDemand, this);
    // Only kFirstRows rows are fetched at first. The label's text tells the user that scrolling to
    // the bottom lists the rest.
    m_pager->firstPageSize = kFirstRows;
    ReadRestFromGrid(m_pager, grid);
    connect(m_pager, &PagedList::moreChanged, this, [this](bool more) {
        lblMore->setText(more ? QStringLiteral("已列出前%1名会员，输入更多内容缩小范围，或滚动到底部列出全部")
                                    .arg(kFirstRows)
                              : QString());
        lblMore->setVisible(more);
    });

    // The member types under the root "全部类别".
    QTreeWidgetItem* root = tv->addNode(nullptr, QStringLiteral("全部类别"), {}, {});
    Query& q = dmMain->qryExec;
    q.setSql(QStringLiteral("select * from membertype order by typeno"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString code = q.fieldText(QStringLiteral("typeno"));
        const QString name = q.fieldText(QStringLiteral("typename"));
        // Each type node carries its code and name. tvChange opens the list by the code of the
        // selected node.
        tv->addNode(root, CodeTree::NodeCaption(code, name), code, name);
    }
    q.close();
    root->setExpanded(true);

    connect(edt, &QLineEdit::textChanged, this, &TfrmSelMember::edtChange);
    // A null node, as when the selection is cleared, does not reopen the list.
    connect(tv, &CodeTree::nodeChanged, this, [this](QTreeWidgetItem* node) {
        if (node)
            tvChange();
    });
    connect(btnOk, &QPushButton::clicked, this, &TfrmSelMember::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click outside any row (row < 0) does not accept the dialog.
    connect(grid, &DataGrid::doubleClicked, this, [this](int row) {
        if (row >= 0)
            btnOkClick();
    });

    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) {
        // Only keys aimed at this dialog are handled, with no modifier other than the keypad one,
        // so keypad Enter counts as Enter while Ctrl+Enter does not.
        if (target->window() != this || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            btnOkClick();
            return true;
        case Qt::Key_F1:
            edt->setFocus();
            edt->selectAll();
            return true;
        case Qt::Key_F2:
            tv->setFocus();
            return true;
        case Qt::Key_F3:
            grid->view()->setFocus();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The grid moves by itself when it has the focus.
            if (!ADOQuery1.isEmpty() && !grid->isAncestorOf(target)) {
                if (e->key() == Qt::Key_Up)
                    grid->moveUp();
                else
                    grid->moveDown();
                // The key is consumed only when the search box has focus. In other widgets it
                // still reaches them after the grid has moved.
                return target == edt; // the search box has no use for them
            }
            return false;
        default:
            return false;
        }
    });
    // The dialog opens with the search box focused, so the cashier can type a card number at once.
    edt->setFocus();
}

TfrmSelMember::~TfrmSelMember() {
    // grid is a child widget that is deleted only by the base-class destructor. By then the
    // ADOQuery1 member is gone, so the grid is detached from it here.
    grid->setRecordSet(nullptr);
}

void TfrmSelMember::edtChange() {
    const QString text = edt->text();
    if (text.isEmpty()) {
        // Clearing the text empties the list instead of listing every member.
        m_pager->close();
        return;
    }
    const MemberQuery s = MemberPickByTextQuery(text);
    // Each change of the text reopens the pager with a fresh query, so the list follows the search
    // box as the user types.
    m_pager->open(s.columns, s.from, s.where, s.binds, s.key, s.keyField);
}

void TfrmSelMember::tvChange() {
    const MemberQuery s = MemberPickByTypeQuery(tv->selectedCode());
    m_pager->open(s.columns, s.from, s.where, s.binds, s.key, s.keyField);
}

void TfrmSelMember::btnOkClick() {
    // With nothing listed, Enter or OK leaves the dialog open with the Sel* fields unchanged.
    if (!ADOQuery1.isOpen() || ADOQuery1.isEmpty())
        return;
    SelCode = ADOQuery1.fieldText(QStringLiteral("membercode"));
    SelName = ADOQuery1.fieldText(QStringLiteral("membername"));
    SelTypeNo = ADOQuery1.fieldText(QStringLiteral("typeno"));
    SelTypeName = ADOQuery1.fieldText(QStringLiteral("typename"));
    // All five values are taken from the grid's current row before accept, so they describe the
    // member that was highlighted.
    SelScore = ADOQuery1.fieldFloat(QStringLiteral("score"));
    accept();
}

void TfrmSelMember::done(int result) {
    // The pager is closed on accept and on reject alike, since both end in done.
    m_pager->close(); // on close the list is closed
    TfrmModalBase::done(result);
}
