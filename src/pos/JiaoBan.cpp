/*
 * Builds the hand-over dialog from figures computed beforehand and shows them read-only: operator
 * and time span, sale and return totals, a grid of amounts by payment type with a summed footer,
 * and the cash the drawer should hold. The constructor fills every label once from the figures it
 * is given. OK and Cancel only close the dialog; the reprint button runs the callback given to
 * SetReprint and leaves the dialog open.
 */
#include "pos/JiaoBan.h"

#include "lib/MyFun.h"
#include "widgets/DataGrid.h"
#include "widgets/GridColumn.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString TimeText(const QDateTime& dt) {
    // An invalid time stands for a first shift without any sale, since then there is no first sale
    // to start from.
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("（本班没有销售）");
}

// Figures are right-aligned by default so the numbers line up; the shift information passes left
// alignment.
QLabel* Value(const QString& name, QWidget* parent, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(align);
    l->setMinimumWidth(150);
    return l;
}

// Caption in the left column, value in the right one.
QLabel* AddRow(QGridLayout* g, const QString& caption, QLabel* value) {
    // Each call appends below the rows already used, so rows appear in the order of the calls.
    const int row = g->rowCount();
    // The caption gets the value's parent, so both sit in the same group box.
    auto* c = new QLabel(caption, value->parentWidget());
    g->addWidget(c, row, 0);
    g->addWidget(value, row, 1);
    return c;
}

} // namespace

TfrmJiaoBan::TfrmJiaoBan(QWidget* parent, const HandOverFigures& figures) : TfrmModalBase(parent), Figures(figures) {
    setObjectName(QStringLiteral("frmJiaoBan"));
    setWindowTitle(QStringLiteral("交班"));

    auto* gbShift = new QGroupBox(QStringLiteral("本班信息"), this);
    auto* gShift = new QGridLayout(gbShift);
    lblOper = Value(QStringLiteral("lblOper"), gbShift, Qt::AlignLeft | Qt::AlignVCenter);
    lblFrom = Value(QStringLiteral("lblFrom"), gbShift, Qt::AlignLeft | Qt::AlignVCenter);
    lblTo = Value(QStringLiteral("lblTo"), gbShift, Qt::AlignLeft | Qt::AlignVCenter);
    AddRow(gShift, QStringLiteral("操作员："), lblOper);
    // For the first hand-over sdate is the first sale, not a previous hand-over, so the caption
    // changes to match.
    lblFromCaption =
        AddRow(gShift, figures.first ? QStringLiteral("首笔销售：") : QStringLiteral("上次交班："), lblFrom);
    AddRow(gShift, QStringLiteral("交班时间："), lblTo);

    auto* gbSales = new QGroupBox(QStringLiteral("销售汇总"), this);
    auto* gSales = new QGridLayout(gbSales);
    lblSaleCount = Value(QStringLiteral("lblSaleCount"), gbSales);
    lblSaleAmount = Value(QStringLiteral("lblSaleAmount"), gbSales);
    lblReturnCount = Value(QStringLiteral("lblReturnCount"), gbSales);
    lblReturnAmount = Value(QStringLiteral("lblReturnAmount"), gbSales);
    lblTotal = Value(QStringLiteral("lblTotal"), gbSales);
    AddRow(gSales, QStringLiteral("销售笔数："), lblSaleCount);
    AddRow(gSales, QStringLiteral("销售金额："), lblSaleAmount);
    AddRow(gSales, QStringLiteral("退货笔数："), lblReturnCount);
    AddRow(gSales, QStringLiteral("退货金额："), lblReturnAmount);
    AddRow(gSales, QStringLiteral("合计金额："), lblTotal);

    auto* gbPay = new QGroupBox(QStringLiteral("收款方式"), this);
    grid = new DataGrid(gbPay);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setFocusPolicy(Qt::NoFocus);
    // The field names must match the columns declared below, which look up their data by these
    // names.
    qryPay.setFields({{QStringLiteral("skname"), FieldType::Text}, {QStringLiteral("skje"), FieldType::Float}});
    grid->setRecordSet(&qryPay);
    grid->setColumns({
        Column(QStringLiteral("skname"), QStringLiteral("收款方式")).withWidth(160).withFooter(FooterText(QStringLiteral("合计："))),
        Column(QStringLiteral("skje"), QStringLiteral("收款金额"))
            .withWidth(140)
            .withFormat(QStringLiteral("0.00"))
            .withFooter(FooterSum(QStringLiteral("0.00"))),
    });
    grid->setColumnsFitWidth(true);
    (new QVBoxLayout(gbPay))->addWidget(grid);

    auto* gbCash = new QGroupBox(QStringLiteral("钱箱现金"), this);
    auto* gCash = new QGridLayout(gbCash);
    lblCashTaken = Value(QStringLiteral("lblCashTaken"), gbCash);
    lblChange = Value(QStringLiteral("lblChange"), gbCash);
    lblCash = Value(QStringLiteral("lblCash"), gbCash);
    AddRow(gCash, QStringLiteral("现金收入："), lblCashTaken);
    AddRow(gCash, QStringLiteral("找零支出："), lblChange);
    QLabel* cashCaption = AddRow(gCash, QStringLiteral("应有现金："), lblCash);
    QFont big = lblCash->font();
    // The expected cash, the figure the cashier counts against, is drawn 1.6 times larger, bold
    // and red, and its caption gets the same font.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblCash->setFont(big);
    lblCash->setStyleSheet(QStringLiteral("color: #c00000;"));
    cashCaption->setFont(big);

    btnOk = new QPushButton(QStringLiteral("交班并打印(Enter)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Enter triggers the hand-over through the default button; autoDefault is off on the other two
    // so focusing them never moves Enter to them.
    btnOk->setDefault(true);
    btnReprint = new QPushButton(QStringLiteral("重打上次交班单"), this);
    btnReprint->setObjectName(QStringLiteral("btnReprint"));
    btnReprint->setAutoDefault(false);
    // Hidden until SetReprint supplies a callback.
    btnReprint->setVisible(false);
    btnCancel = new QPushButton(QStringLiteral("取消(Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    for (QPushButton* b : {btnOk, btnReprint, btnCancel})
        b->setFixedHeight(32);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnReprint);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* left = new QVBoxLayout;
    left->addWidget(gbShift);
    left->addWidget(gbSales);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(gbPay, 1);
    right->addWidget(gbCash);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(body, 1);
    root->addLayout(buttons);

    // Shows the operator as name（number）.
    lblOper->setText(figures.opername + QStringLiteral("（") + figures.operno + QStringLiteral("）"));
    lblFrom->setText(TimeText(figures.sdate));
    lblTo->setText(TimeText(figures.edate));
    lblSaleCount->setText(QString::number(figures.saleCount));
    lblSaleAmount->setText(FormatFixed(figures.saleAmount, 2));
    lblReturnCount->setText(QString::number(figures.returnCount));
    lblReturnAmount->setText(FormatFixed(figures.returnAmount, 2));
    lblTotal->setText(FormatFixed(figures.total(), 2));
    lblCashTaken->setText(FormatFixed(figures.cashTaken(), 2));
    lblChange->setText(FormatFixed(figures.change, 2));
    lblCash->setText(FormatFixed(figures.cashExpected, 2));
    QVector<QVector<QVariant>> rows;
    for (const HandOverPayment& p : figures.payments)
        rows.append({p.skname.isEmpty() ? p.skno : p.skname, p.skje});
    qryPay.loadRows(rows);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnReprint, &QPushButton::clicked, this, [this] {
        if (m_reprint)
            m_reprint();
        // Focus returns to OK so a following Enter still hands over.
        btnOk->setFocus();
    });
    resize(680, 420);
    btnOk->setFocus();
}

void TfrmJiaoBan::SetReprint(std::function<void()> reprint) {
    m_reprint = std::move(reprint);
    // An empty function hides the button again.
    btnReprint->setVisible(bool(m_reprint));
}
