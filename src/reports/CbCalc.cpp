/*
 * Implements the month-costing dialog, plus the helpers its header declares for offering methods
 * and wording the question. The constructor builds the method box, the grid over tblCb and the
 * buttons. LoadMethods then fills the box from OfferedCostMethods, and LoadPeriods reads table kjq
 * into tblCb and labels the next period. Choosing a method stores it as parameter CBTYPE at once;
 * calculating asks CostQuestionText, runs RunCosting and reloads; deleting removes the latest kjq
 * row and reloads. The store, the costing and the delete each show a failure in a message box and
 * leave the dialog open.
 */
#include "reports/CbCalc.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/DataInit.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Dates appear in the ISO form yyyy-MM-dd in the questions, the refusal and the next-period label.
QString Day(const QDate& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Shows the busy cursor for as long as the object lives.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

QList<QPair<QString, QString>> OfferedCostMethods() {
    QList<QPair<QString, QString>> out;
    // Codes "0" and "1" are offered unconditionally, each under the name CostMethodName gives.
    for (const QString& m : {QStringLiteral("0"), QStringLiteral("1")})
        out.append({m, CostMethodName(m)});
    // A range from 1900 to 9999 takes in every stored bill, so code "2" is offered only when no
    // issue line at all lacks a batch.
    const CostPeriod all{QDate(1900, 1, 1), QDate(9999, 12, 31)};
    if (IssueLinesWithoutBatch(all) == 0)
        out.append({QStringLiteral("2"), CostMethodName(QStringLiteral("2"))});
    return out;
}

QString CostQuestionText(const CostPeriod& period, const QDate& today) {
    // Example with a period from the 1st to the 31st: on the 20th of the month before it, the text
    // is empty (refused); on the 2nd of the month after, it is the plain question; on the 15th or
    // the 31st, the not-yet-ended warning comes first.
    if (period.start > today)
        return {};
    const QString ask = QStringLiteral("要计算") + Day(period.start) + QStringLiteral("至") + Day(period.end) +
                        QStringLiteral("的成本吗？");
    if (period.end < today)
        return ask;
    return QStringLiteral("本月还没有结束，计算后本月以后的销售将不再计算成本（下次从下个月开始计算）。\n") + ask;
}

QString NotStartedText(const CostPeriod& period) {
    return Day(period.start) + QStringLiteral("至") + Day(period.end) +
           QStringLiteral("的月份还没有开始，不能计算成本。");
}

// Builds the method box, the grid of costed months and the three buttons, then fills the box
// before the grid; focus starts on the calculate button.
TfrmCbCalc::TfrmCbCalc(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmCbCalc"));
    setWindowTitle(QStringLiteral("成本计算"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);

    auto* methodLabel = new QLabel(QStringLiteral("成本计算方法："), this);
    cboMethod = new QComboBox(this);
    cboMethod->setObjectName(QStringLiteral("cboMethod"));
    cboMethod->setMinimumWidth(150);
    methodLabel->setBuddy(cboMethod);
    lblNext = new QLabel(this);
    lblNext->setObjectName(QStringLiteral("lblNext"));

    auto* gb = new QGroupBox(QStringLiteral("记录列表"), this);
    gb->setObjectName(QStringLiteral("GroupBox1"));
    // tblCb has no Qt parent: the window owns it and deletes it in the destructor.
    tblCb = new RecordSet;
    grid = new DataGrid(gb);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns({
        Column("xyear", "年").withWidth(60),
        Column("xmonth", "月").withWidth(50),
        Column("sdate", "起始日期").withFormat("yyyy-MM-dd").withWidth(110),
        Column("edate", "终止日期").withFormat("yyyy-MM-dd").withWidth(110),
        Column("cbflag", "状态").withWidth(80),
    });
    grid->setReadOnly(true);
    grid->setColumnsFitWidth(true);
    grid->setRecordSet(tblCb);
    auto* gbLayout = new QVBoxLayout(gb);
    gbLayout->setContentsMargins(6, 8, 6, 6);
    gbLayout->addWidget(grid);

    btnCalc = new QPushButton(QStringLiteral("计算"), this);
    btnCalc->setObjectName(QStringLiteral("btnCalc"));
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnDel = new QPushButton(QStringLiteral("删除"), this);
    btnDel->setObjectName(QStringLiteral("btnDel"));
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    for (QPushButton* b : {btnCalc, btnClose, btnDel}) {
        b->setFixedSize(88, 32);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(methodLabel);
    top->addWidget(cboMethod);
    top->addSpacing(16);
    top->addWidget(lblNext, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(gb, 1);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    root->setSpacing(10);
    root->addLayout(left, 1);
    root->addLayout(buttons);
    resize(620, 360);

    setTabOrder(cboMethod, btnCalc);
    setTabOrder(btnCalc, btnClose);
    setTabOrder(btnClose, btnDel);
    setTabOrder(btnDel, grid);

    connect(btnCalc, &QPushButton::clicked, this, &TfrmCbCalc::btnCalcClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmCbCalc::btnCloseClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmCbCalc::btnDelClick);
    connect(cboMethod, &QComboBox::activated, this, &TfrmCbCalc::cboMethodActivated);

    LoadMethods();
    LoadPeriods();
    btnCalc->setFocus();
}

TfrmCbCalc::~TfrmCbCalc() {
    // The grid is a child widget that is destroyed only after this body, so it is detached first
    // and never points at the deleted record set.
    grid->setRecordSet(nullptr);
    delete tblCb;
}

void TfrmCbCalc::LoadMethods() {
    cboMethod->clear();
    for (const auto& [code, name] : OfferedCostMethods())
        cboMethod->addItem(name, code);
    // A method the shop's data cannot use (or no valid one) is not shown as
    // chosen: the costing then refuses it until one is chosen.
    cboMethod->setCurrentIndex(cboMethod->findData(ConfiguredCostMethod()));
}

void TfrmCbCalc::LoadPeriods() {
    Query q(dmMain->conn);
    // Ordered by pid, so the last row is the latest costing, the row the grid selects and
    // btnDelClick removes.
    q.setSql(QStringLiteral("select pid, xyear, xmonth, sdate, edate, cbflag from kjq order by pid"));
    q.open();
    QVector<QVector<QVariant>> rows;
    for (const QVector<QVariant>& r : q.rows())
        rows.append({r[0], r[1], r[2], DbToDateTime(r[3]).date(), DbToDateTime(r[4]).date(), r[5]});
    tblCb->setFields({{QStringLiteral("pid")},
                      {QStringLiteral("xyear")},
                      {QStringLiteral("xmonth")},
                      {QStringLiteral("sdate")},
                      {QStringLiteral("edate")},
                      {QStringLiteral("cbflag")}});
    tblCb->loadRows(rows);
    if (!rows.isEmpty())
        grid->setCurrentRow(int(rows.size()) - 1);
    // The label shows the period NextPeriod gives for Today, the same one btnCalcClick would cost.
    const CostPeriod next = NextPeriod(Today);
    lblNext->setText(QStringLiteral("下次计算：") + Day(next.start) + QStringLiteral(" 至 ") + Day(next.end));
}

void TfrmCbCalc::cboMethodActivated(int index) {
    const QString code = cboMethod->itemData(index).toString();
    // Picking the stored method again writes nothing.
    if (code == ConfiguredCostMethod())
        return;
    try {
        if (!StoreParamValue(QStringLiteral("CBTYPE"), code))
            throw SqlError(QStringLiteral("参数 CBTYPE 未能保存"));
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("保存失败(") + ErrorText(e) + u')');
        // Rebuilding the list puts the selection back on the stored method.
        LoadMethods();
    }
}

void TfrmCbCalc::btnCalcClick() {
    const CostPeriod period = NextPeriod(Today);
    const QString question = CostQuestionText(period, Today);
    if (question.isEmpty()) {
        Messages::information(NotStartedText(period));
        return;
    }
    if (!Messages::question(question))
        return;
    try {
        // Scoped inside the try, so the cursor is restored during unwinding, before any error box
        // appears.
        WaitCursor wait;
        RunCosting(period); // the configured method and the period's record, in one transaction
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("计算成本失败(") + ErrorText(e) + u')');
        activateWindow();
        return;
    }
    // Reloaded only after success, so the new record shows and the label moves on.
    LoadPeriods();
    Messages::information(QStringLiteral("成本计算成功！"));
    activateWindow();
}

void TfrmCbCalc::btnDelClick() {
    // Nothing to remove while no month has been costed.
    if (tblCb->isEmpty())
        return;
    if (!Messages::question(QStringLiteral("确认要删除最近一次计算吗？")))
        return;
    try {
        Transaction t(dmMain->conn);
        Query q(dmMain->conn);
        // Removes only the row with the highest pid, the latest costing.
        q.setSql(QStringLiteral("delete from kjq where pid=(select max(pid) from kjq)"));
        q.exec();
        t.commit();
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("删除失败(") + ErrorText(e) + u')');
    }
    // Runs after a failure too, so the grid shows what the table holds.
    LoadPeriods();
    activateWindow();
}

void TfrmCbCalc::btnCloseClick() {
    accept();
}

REGISTER_FORM_CLASS(TfrmCbCalc);
