/*
 * Lists the sales of type 203 stored in djm within a date range, newest pid first, with the lines
 * of the current sale below, read from djd joined to goods. Each change of the current sale
 * reloads the lines. F3 reprints the current sale's receipt; F4 stores its pid in SelPid and
 * accepts the dialog, so a caller reads SelPid only after an accepted run. FormKeyDown maps F1 to
 * F5 to the date box, the three actions and the sales grid.
 */
#include "pos/ThDj.h"

#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/Query.h"
#include "pos/PrintPos.h"
#include "pos/Receipt.h"
#include "pos/UpDj.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/KeyNav.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmThDj::TfrmThDj(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmThDj"));
    setWindowTitle(QStringLiteral("查询单据单据"));
    auto* gbQuery = new QGroupBox(QStringLiteral("查询条件"), this);
    edtSDT = new DateEdit(gbQuery);
    edtSDT->setObjectName(QStringLiteral("edtSDT"));
    // The start box carries midnight and the end box 23:59:59, so that a range of one day covers
    // the whole of that day in the between test.
    edtSDT->setTimeOfDay(QTime(0, 0, 0));
    edtEDT = new DateEdit(gbQuery);
    edtEDT->setObjectName(QStringLiteral("edtEDT"));
    edtEDT->setTimeOfDay(QTime(23, 59, 59));
    btnQuery = new QPushButton(QStringLiteral("查询[F2]"), gbQuery);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    btnPrint = new QPushButton(QStringLiteral("重新打印[F3]"), gbQuery);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnTh = new QPushButton(QStringLiteral("整单退货[F4]"), gbQuery);
    btnTh->setObjectName(QStringLiteral("btnTh"));
    btnClose = new QPushButton(QStringLiteral("关闭[ESC]"), gbQuery);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* q = new QHBoxLayout(gbQuery);
    q->addWidget(new QLabel(QStringLiteral("日期[F1]"), gbQuery));
    q->addWidget(edtSDT);
    q->addWidget(new QLabel(QStringLiteral("至"), gbQuery));
    q->addWidget(edtEDT);
    for (QPushButton* b : {btnQuery, btnPrint, btnTh, btnClose}) {
        b->setFixedHeight(32);
        // Without auto-default no button becomes the dialog's default, so Enter in a date box does
        // not press one.
        b->setAutoDefault(false);
        q->addWidget(b);
    }
    q->addStretch(1);

    // The "_" prefix matches the aliases _spname, _spmodal and _spdw in the query in ShowLines.
    const SaleBillPanes panes = MakeSaleBillPanes(this, QStringLiteral("单据信息[F5]"), &qryM, &qryD,
                                                  QStringLiteral("_"), QStringLiteral("0.00"));
    gridM = panes.gridM;
    gridD = panes.gridD;

    auto* root = new QVBoxLayout(this);
    root->addWidget(gbQuery);
    root->addWidget(panes.master, 1);
    root->addWidget(panes.lines, 1);
    resize(960, 580);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmThDj::btnQueryClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmThDj::btnPrintClick);
    connect(btnTh, &QPushButton::clicked, this, &TfrmThDj::btnThClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(gridM, &DataGrid::currentRowChanged, this, [this](int) { ShowLines(); });
    EnterMovesFocus({edtSDT, edtEDT});
    new KeyPreview(this, [this](QKeyEvent* e, QWidget*) { return FormKeyDown(e); });

    // The window opens on today's sales.
    edtSDT->setDate(QDate::currentDate());
    edtEDT->setDate(QDate::currentDate());
    btnQueryClick();
    gridM->setFocus();
}

void TfrmThDj::btnQueryClick() {
    Query q(dmMain->conn);
    q.setSql(QStringLiteral(
        "select * from djm where djtype='203' and djdate between :sdt and :edt  order by pid desc"));
    q.bind(QStringLiteral("sdt"), edtSDT->dbText());
    q.bind(QStringLiteral("edt"), edtEDT->dbText());
    q.open();
    qryM.load(q);
    ShowLines();
}

void TfrmThDj::ShowLines() {
    // With no current sale the lines are closed, not left showing the previous sale.
    if (qryM.isEmpty() || qryM.recNo() < 0) {
        qryD.close();
        return;
    }
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select d.*,g.spname as _spname,g.spmodal as _spmodal,g.spdw as _spdw from djd d "
                            "left join goods g on d.spno=g.spno where pid=:pid order by d.xh"));
    q.bind(QStringLiteral("pid"), qryM.field(QStringLiteral("pid")));
    q.open();
    qryD.load(q);
}

void TfrmThDj::btnPrintClick() {
    if (qryM.isEmpty() || qryM.recNo() < 0)
        return;
    try {
        // Only a ReceiptPrintError is caught here, and its text goes into the message; other
        // exceptions are not handled in this method.
        PrintReceipt(ReceiptOfStoredBill(qryM.field(QStringLiteral("pid")).toInt()), this);
    } catch (const ReceiptPrintError& e) {
        Messages::error(QStringLiteral("打印小票失败(") + QString::fromUtf8(e.what()) + QStringLiteral(")"),
                        QStringLiteral("错误"));
    }
}

void TfrmThDj::btnThClick() {
    if (qryM.isEmpty() || qryM.recNo() < 0)
        return;
    // Read by the caller after accept to start the return of the whole sale.
    SelPid = qryM.field(QStringLiteral("pid")).toInt();
    accept();
}

// Returns true for the keys it handles, marking them as handled, and false for every other key.
bool TfrmThDj::FormKeyDown(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F1:
        edtSDT->setFocus();
        return true;
    case Qt::Key_F2:
        btnQueryClick();
        return true;
    case Qt::Key_F3:
        btnPrintClick();
        return true;
    case Qt::Key_F4:
        btnThClick();
        return true;
    case Qt::Key_F5:
        gridM->setFocus();
        return true;
    default:
        return false;
    }
}
