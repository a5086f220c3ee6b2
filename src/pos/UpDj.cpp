/*
 * Builds the two panes that both sale look-up windows share, and the window that takes back a held
 * sale. MakeSaleBillPanes puts a sales grid bound to qryM above a lines grid bound to qryD; the
 * caller loads both record sets and reloads the lines whenever gridM's current row changes.
 * TfrmUpDj reads held sales of type 203 from djm3, newest pid first, and their lines from djd3.
 * Enter or a double click stores the current pid in SelPid and accepts; Del deletes the held sale
 * through DeleteHeldBill and reloads the list.
 */
#include "pos/UpDj.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "lib/DBFun.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyNav.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The columns of a bill list (held or saved sales).
QVector<GridColumn> MasterColumns() {
    // The amount, paid and change columns each get a sum footer in 0.00 format; the rest show
    // their values as they are.
    return {
        Column(QStringLiteral("djdate"), QStringLiteral("单据时间")).withWidth(150),
        Column(QStringLiteral("djno"), QStringLiteral("单据编号")).withWidth(110),
        Column(QStringLiteral("hjje"), QStringLiteral("合计金额"))
            .withFormat(QStringLiteral("0.00"))
            .withFooter(FooterSum(QStringLiteral("0.00"))),
        Column(QStringLiteral("skje"), QStringLiteral("实收金额"))
            .withFormat(QStringLiteral("0.00"))
            .withFooter(FooterSum(QStringLiteral("0.00"))),
        Column(QStringLiteral("zlje"), QStringLiteral("找零"))
            .withFormat(QStringLiteral("0.00"))
            .withFooter(FooterSum(QStringLiteral("0.00"))),
        Column(QStringLiteral("psn_dj"), QStringLiteral("操作员")),
        Column(QStringLiteral("membercode"), QStringLiteral("会员卡号")),
        Column(QStringLiteral("score"), QStringLiteral("本单积分")),
    };
}

} // namespace

QVector<GridColumn> SaleListColumns() {
    return MasterColumns();
}

// The grids are bound to the record sets passed in and get their columns here; the lines grid
// takes no focus, so keyboard work stays on the sales grid.
SaleBillPanes MakeSaleBillPanes(QWidget* parent, const QString& masterCaption, RecordSet* qryM, RecordSet* qryD,
                                const QString& namePrefix, const QString& jeFooterFormat) {
    SaleBillPanes p;
    p.master = new QGroupBox(masterCaption, parent);
    p.gridM = new DataGrid(p.master);
    p.gridM->setObjectName(QStringLiteral("gridM"));
    p.gridM->setRecordSet(qryM);
    p.gridM->setColumns(SaleListColumns());
    (new QVBoxLayout(p.master))->addWidget(p.gridM);
    p.lines = new QGroupBox(QStringLiteral("商品列表"), parent);
    p.gridD = new DataGrid(p.lines);
    p.gridD->setObjectName(QStringLiteral("gridD"));
    p.gridD->setFocusPolicy(Qt::NoFocus);
    p.gridD->setRecordSet(qryD);
    // namePrefix has to match the column names of the lines query the caller runs.
    p.gridD->setColumns(SaleLineColumns(namePrefix, jeFooterFormat));
    (new QVBoxLayout(p.lines))->addWidget(p.gridD);
    return p;
}

// namePrefix goes only before spname, spmodal and spdw; for example "_" gives _spname for saved
// lines, whose query uses aliased goods columns. jeFooterFormat formats the amount sum only, and
// the quantity sum gets no format.
QVector<GridColumn> SaleLineColumns(const QString& namePrefix, const QString& jeFooterFormat) {
    return {
        Column(QStringLiteral("spno"), QStringLiteral("商品编码")).withWidth(100),
        Column(namePrefix + QStringLiteral("spname"), QStringLiteral("商品名称")).withWidth(180),
        Column(namePrefix + QStringLiteral("spmodal"), QStringLiteral("商品型号")),
        Column(namePrefix + QStringLiteral("spdw"), QStringLiteral("商品单位"))
            .withFooter(FooterText(QStringLiteral("合计："))),
        Column(QStringLiteral("sl"), QStringLiteral("数量")).withFooter(FooterSum()),
        Column(QStringLiteral("price1"), QStringLiteral("原价")).withFormat(QStringLiteral("0.00")),
        Column(QStringLiteral("zkd"), QStringLiteral("折扣")).withFormat(QStringLiteral("0.00")),
        Column(QStringLiteral("price"), QStringLiteral("单价")).withFormat(QStringLiteral("0.00")),
        Column(QStringLiteral("je"), QStringLiteral("金额"))
            .withFormat(QStringLiteral("0.00"))
            .withFooter(FooterSum(jeFooterFormat)),
        Column(QStringLiteral("opertype"), QStringLiteral("类型")),
    };
}

TfrmUpDj::TfrmUpDj(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmUpDj"));
    setWindowTitle(QStringLiteral("提取单据"));
    btnGet = new QPushButton(QStringLiteral("提取单据[Enter]"), this);
    btnGet->setObjectName(QStringLiteral("btnGet"));
    btnDel = new QPushButton(QStringLiteral("删除单据[Del]"), this);
    btnDel->setObjectName(QStringLiteral("btnDel"));
    btnClose = new QPushButton(QStringLiteral("关闭[ESC]"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {btnGet, btnDel, btnClose}) {
        b->setFixedHeight(32);
        b->setAutoDefault(false);
        // The buttons never take focus, so focus stays on gridM and Enter and Del keep reaching
        // FormKeyDown instead of a button.
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
    }
    bar->addStretch(1);

    const SaleBillPanes panes =
        MakeSaleBillPanes(this, QStringLiteral("单据信息"), &qryM, &qryD, QString(), QStringLiteral("0.00"));
    gridM = panes.gridM;
    gridD = panes.gridD;

    auto* root = new QVBoxLayout(this);
    root->addLayout(bar);
    root->addWidget(panes.master, 1);
    root->addWidget(panes.lines, 1);
    resize(900, 560);

    connect(btnGet, &QPushButton::clicked, this, &TfrmUpDj::btnGetClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmUpDj::btnDelClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double click takes back the current sale, as Enter does.
    connect(gridM, &DataGrid::doubleClicked, this, [this](int) { btnGetClick(); });
    connect(gridM, &DataGrid::currentRowChanged, this, [this](int) { ShowLines(); });
    new KeyPreview(this, [this](QKeyEvent* e, QWidget*) { return FormKeyDown(e); });
    OpenHeld();
    gridM->setFocus();
}

void TfrmUpDj::OpenHeld() {
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select * from djm3 where djtype='203' order by pid desc"));
    q.open();
    qryM.load(q);
    // Also loads, or closes, the lines for whichever sale is current after the load.
    ShowLines();
}

void TfrmUpDj::ShowLines() {
    // With no current sale the lines are closed, not left showing the previous one.
    if (qryM.isEmpty() || qryM.recNo() < 0) {
        qryD.close();
        return;
    }
    Query q(dmMain->conn);
    // The goods columns keep their plain names here, which matches the empty namePrefix given to
    // MakeSaleBillPanes.
    q.setSql(
        QStringLiteral("select d.*,g.spname,g.spmodal,g.spdw from djd3 d left join goods g on d.spno=g.spno "
                       "where pid=:pid order by d.xh"));
    q.bind(QStringLiteral("pid"), qryM.field(QStringLiteral("pid")));
    q.open();
    qryD.load(q);
}

void TfrmUpDj::btnGetClick() {
    if (qryM.isEmpty() || qryM.recNo() < 0)
        return;
    // Read by the caller after accept to load the held sale back into the sale window.
    SelPid = qryM.field(QStringLiteral("pid")).toInt();
    accept();
}

void TfrmUpDj::btnDelClick() {
    if (qryM.isEmpty() || qryM.recNo() < 0)
        return;
    DeleteHeldBill(qryM.field(QStringLiteral("pid")).toInt());
    // Reloading from djm3 removes the deleted sale from the grid and refreshes the lines.
    OpenHeld();
}

// Up and Down move gridM from any widget in the window, and Enter and Del act on its current row;
// every other key returns false and is not handled here.
bool TfrmUpDj::FormKeyDown(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btnGetClick();
        return true;
    case Qt::Key_Delete:
        btnDelClick();
        return true;
    case Qt::Key_Up:
        gridM->moveUp();
        return true;
    case Qt::Key_Down:
        gridM->moveDown();
        return true;
    default:
        return false;
    }
}
