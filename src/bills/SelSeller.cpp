/*
 * The supplier picker dialog. The constructor builds a search bar, a category tree and a grid
 * whose record set a PagedList fills page by page, then wires the signals and a key preview and
 * loads the tree. Typing in edt lists the suppliers whose code, name or hlpcode contains the text;
 * picking a tree node lists those whose typeno starts with that node's code. Both go through
 * pager->open with the same columns and source, ordered by b.sellerno. btnOkClick copies the
 * current record's code and name into SelCode and SelName and accepts.
 */
#include "bills/SelSeller.h"

#include "app/MainDM.h"
#include "bills/PickerFrame.h"
#include "bills/SelGoods.h"
#include "db/RecordSet.h"
#include "lib/DBFun.h"
#include "widgets/CodeTree.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyNav.h"
#include "widgets/PagedList.h"
#include "widgets/TypeTree.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The select list. Its thirteen columns come in the same order as the fields SellerFields
// declares, and typename is read from the joined sellertype table.
const QString kSellerColumns = QStringLiteral(
    "b.sellerno, b.sellername, b.hlpcode, t.typename, b.qcje, b.addr, b.phone, b.psn, b.postno, "
    "b.bank, b.accno, b.taxno, b.mm");
// The left join keeps suppliers whose typeno has no row in sellertype; their typename is then
// null.
const QString kSellerFrom = QStringLiteral("seller b left join sellertype t on b.typeno=t.typeno");

// Field types of the record set: every column is text except qcje, which is a Float so the grid
// can show it with the "0.00" format.
QList<FieldDef> SellerFields() {
    QList<FieldDef> f;
    for (const char* name : {"sellerno", "sellername", "hlpcode", "typename"})
        f.push_back({QString::fromLatin1(name), FieldType::Text});
    f.push_back({QStringLiteral("qcje"), FieldType::Float});
    for (const char* name : {"addr", "phone", "psn", "postno", "bank", "accno", "taxno", "mm"})
        f.push_back({QString::fromLatin1(name), FieldType::Text});
    return f;
}

} // namespace

TfrmSelSeller::TfrmSelSeller(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmSelSeller"));
    setWindowTitle(QStringLiteral("选择厂商"));

    QFrame* pnlTop =
        BuildSearchBar(this, QStringLiteral("输入编码、姓名或简码"), lblHint, lblF1, edt, btnOk, btnCancel);

    gbType = new QGroupBox(QStringLiteral("厂商类别(F2)"), this);
    gbType->setObjectName(QStringLiteral("gbType"));
    tv = new CodeTree(gbType);
    tv->setObjectName(QStringLiteral("tv"));
    ShowWholeNames(tv);
    auto* typeLayout = new QVBoxLayout(gbType);
    typeLayout->setContentsMargins(6, 8, 6, 6);
    typeLayout->addWidget(tv);
    gbType->setMinimumWidth(200);

    gbSeller = new QGroupBox(QStringLiteral("厂商列表(F3)"), this);
    gbSeller->setObjectName(QStringLiteral("gbSeller"));
    grid = new DataGrid(gbSeller);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setIndicatorVisible(true);
    grid->setColumns({
        Column("sellerno", "厂商编码").withWidth(80),
        Column("sellername", "厂商名称").withWidth(180),
        Column("hlpcode", "拼音简码").withWidth(80),
        Column("typename", "厂商类别").withWidth(100),
        Column("qcje", "期初预付").withFormat("0.00").withWidth(80),
        Column("addr", "地址").withWidth(190),
        Column("phone", "电话").withWidth(116),
        Column("psn", "联系人").withWidth(70),
        Column("postno", "邮编").withWidth(64),
        Column("bank", "开户行").withWidth(120),
        Column("accno", "帐号").withWidth(130),
        Column("taxno", "税号").withWidth(130),
        Column("mm", "备注").withWidth(120),
    });
    // The record set is created without a Qt parent, so the destructor deletes it. It is bound to
    // the grid and closed, so the list stays empty until a search text or a node is given.
    ADOQuery1 = new RecordSet(SellerFields());
    grid->setRecordSet(ADOQuery1);
    ADOQuery1->close();
    pager = new PagedList(ADOQuery1, dmMain->conn, PagedList::Mode::Background, this);
    auto* gbLayout = new QVBoxLayout(gbSeller);
    gbLayout->setContentsMargins(6, 8, 6, 6);
    gbLayout->addWidget(grid);

    LayOutPicker(this, pnlTop, gbType, gbSeller, {230, 870});
    resize(1120, 560);

    // Tab runs from the search box to OK, Cancel, the tree and then the grid's view.
    setTabOrder(edt, btnOk);
    setTabOrder(btnOk, btnCancel);
    setTabOrder(btnCancel, tv);
    setTabOrder(tv, grid->view());

    connect(edt, &QLineEdit::textChanged, this, &TfrmSelSeller::edtChange);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSelSeller::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tv, &CodeTree::nodeChanged, this, &TfrmSelSeller::tvChange);
    connect(grid, &DataGrid::doubleClicked, this, [this](int row) {
        // A double click that lands on no row (row below zero) picks nothing.
        if (row >= 0)
            btnOkClick();
    });
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) { return FormKeyDown(e, target); });

    // The code rule is loaded first because LoadTypeTree takes it to build the category tree under
    // the "全部类别" root.
    LoadCodeRule(QStringLiteral("SELLERTYPE"), CodeRule);
    LoadTypeTree(tv, QStringLiteral("sellertype"), CodeRule, QStringLiteral("全部类别"), TreeSelect::Keep);
    edt->setFocus();
}

TfrmSelSeller::~TfrmSelSeller() {
    // The pager is stopped before the record set it fills is deleted. The pager itself has this
    // dialog as its parent, so Qt frees it after this body.
    pager->stop();
    delete ADOQuery1;
}

void TfrmSelSeller::done(int result) {
    // Closing the list on every result, Accepted or Rejected, ends the paged reading before the
    // dialog returns.
    pager->close();
    TfrmModalBase::done(result);
}

bool TfrmSelSeller::FormKeyDown(QKeyEvent* e, QWidget* target) {
    // A plain Enter picks the current row from any widget. F1, F2 and F3 move focus to the search
    // box, the tree and the grid, and Escape cancels.
    if (IsPlainEnter(e)) {
        btnOkClick();
        return true;
    }
    switch (e->key()) {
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
        // From the search box the arrows move through the list; the grid and
        // the tree keep their own arrow keys.
        return ArrowMovesList(e, target == tv || target == grid || grid->isAncestorOf(target), grid);
    case Qt::Key_Escape:
        btnCancel->click();
        return true;
    default:
        return false;
    }
}

void TfrmSelSeller::btnOkClick() {
    // With an empty list or no current record nothing is picked and the dialog stays open.
    if (ADOQuery1->isEmpty() || ADOQuery1->recNo() < 0)
        return;
    SelCode = ADOQuery1->fieldText(QStringLiteral("sellerno"));
    SelName = ADOQuery1->fieldText(QStringLiteral("sellername"));
    accept();
}

void TfrmSelSeller::edtChange() {
    const QString t = edt->text();
    // An empty text clears the list instead of listing every supplier.
    if (t.isEmpty()) {
        pager->close();
        return;
    }
    // The suppliers the bills' quick search finds (FindSeller), in code order.
    pager->open(kSellerColumns, kSellerFrom,
                QStringLiteral("b.sellerno like :t escape '\\' or b.sellername like :t escape '\\' or "
                               "b.hlpcode like :t escape '\\'"),
                {{QStringLiteral("t"), LikeAnywhere(t)}}, QStringLiteral("b.sellerno"),
                QStringLiteral("sellerno"));
}

void TfrmSelSeller::tvChange() {
    // Without a selected node the current list is kept.
    if (!tv->selectedNode())
        return;
    // LikePrefix makes a prefix match, so a category's code also lists the suppliers of all its
    // sub-categories.
    pager->open(kSellerColumns, kSellerFrom, QStringLiteral("b.typeno like :code escape '\\'"),
                {{QStringLiteral("code"), LikePrefix(tv->selectedCode())}}, QStringLiteral("b.sellerno"),
                QStringLiteral("sellerno"));
}
