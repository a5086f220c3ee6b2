/*
 * Builds the bill query window on the sales-bill report description and adds, under its result
 * grid, a split pane with the current bill's lines and payments. Two record sets owned by the
 * window, qryD and qrySk, feed the detail grids. qryMAfterScroll reloads them for the pid of
 * qryM's current row after every move and every query. The frame's print hooks set Printing during
 * a print so the details are left alone, and the destructor detaches both grids before deleting
 * the record sets.
 */
#include "reports/DjLsQry.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "reports/SalesReports.h"
#include "widgets/DataGrid.h"
#include "widgets/PickerEdit.h"
#include "widgets/ReportFrame.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Moves the grid into a new captioned group box with a margin layout; the box, not the grid, goes
// into the splitter.
QGroupBox* Box(const QString& caption, const QString& name, DataGrid* grid, QWidget* parent) {
    auto* gb = new QGroupBox(caption, parent);
    gb->setObjectName(name);
    grid->setParent(gb);
    auto* l = new QVBoxLayout(gb);
    l->setContentsMargins(6, 8, 6, 6);
    l->addWidget(grid);
    return gb;
}

} // namespace

TfrmDjLsQry::TfrmDjLsQry(QWidget* parent) : TfrmReport(SalesBillReport(), parent) {
    const QString money = QStringLiteral("0.00");
    qryD = new RecordSet;
    // Closed at first: the details stay empty until a bill is current.
    qryD->close();
    gridD = new DataGrid(this);
    gridD->setObjectName(QStringLiteral("gridD"));
    gridD->setColumns({
        Column("spno", "商品编码").withWidth(100),
        Column("spname", "商品名称").withWidth(180),
        Column("spmodal", "商品型号").withWidth(90),
        Column("spdw", "商品单位").withWidth(70),
        Column("sl", "数量").withWidth(60),
        Column("price1", "原价").withFormat(money).withWidth(70),
        Column("zkd", "折扣").withFormat(money).withWidth(60),
        Column("price", "单价").withFormat(money).withWidth(70),
        Column("je", "金额").withFormat(money).withWidth(80),
        Column("opertype", "类型").withWidth(60),
    });
    // The item name column takes the spare width.
    gridD->view()->horizontalHeader()->setSectionResizeMode(gridD->columnOfField("spname"), QHeaderView::Stretch);
    gridD->setRecordSet(qryD);

    qrySk = new RecordSet;
    qrySk->close();
    gridSk = new DataGrid(this);
    gridSk->setObjectName(QStringLiteral("gridSk"));
    gridSk->setColumns({
        Column("skname", "收款方式"),
        Column("skje", "收款金额").withFormat(money),
        Column("skcode", "辅助代码"),
    });
    gridSk->setColumnsFitWidth(true);
    gridSk->setRecordSet(qrySk);

    gbD = Box(QStringLiteral("明细数据"), QStringLiteral("gbD"), gridD, this);
    gbSk = Box(QStringLiteral("收款数据"), QStringLiteral("gbSk"), gridSk, this);
    auto* details = new QSplitter(Qt::Horizontal, this);
    details->setObjectName(QStringLiteral("Splitter2"));
    details->setChildrenCollapsible(false);
    details->addWidget(gbD);
    details->addWidget(gbSk);
    // The lines get three parts of the width to the payments' one; in the frame's splitter, the
    // first pane gets three parts to the details' two.
    details->setStretchFactor(0, 3);
    details->setStretchFactor(1, 1);
    frame->split->addWidget(details);
    frame->split->setStretchFactor(0, 3);
    frame->split->setStretchFactor(1, 2);

    // The details follow every move in the bill list and every new query; the print hooks stop
    // this while printing.
    qryM->afterScroll = [this](RecordSet&) { qryMAfterScroll(); };
    connect(frame, &ReportFrame::queried, this, [this] { qryMAfterScroll(); });
    frame->beforePrint = [this] { Printing = true; };
    frame->afterPrint = [this] { Printing = false; };
}

TfrmDjLsQry::~TfrmDjLsQry() {
    gridD->setRecordSet(nullptr);
    gridSk->setRecordSet(nullptr);
    delete qryD;
    delete qrySk;
}

QString TfrmDjLsQry::MemberCode() const {
    auto* box = qobject_cast<PickerEdit*>(frame->filterBox(QStringLiteral("member")));
    return box && !box->text().isEmpty() ? box->code() : QString();
}

void TfrmDjLsQry::qryMAfterScroll() {
    if (Printing)
        return;
    // With no open list or no current bill, both details are emptied.
    if (!qryM->isOpen() || qryM->isEmpty() || qryM->recNo() < 0) {
        qryD->close();
        qrySk->close();
        return;
    }
    const int pid = qryM->field(QStringLiteral("pid")).toInt();
    Query q(dmMain->conn);
    // q is reused: the lines are loaded into qryD before the payment query reopens it.
    OpenSaleLines(q, pid);
    qryD->load(q);
    OpenSalePayments(q, pid);
    qrySk->load(q);
}

bool TfrmDjLsQry::CanClosePage() {
    // The details are closed before the base class decides.
    qryD->close();
    qrySk->close();
    return TfrmReport::CanClosePage();
}

REGISTER_FORM_CLASS(TfrmDjLsQry);
