/*
 * Builds a report tab page from one ReportDef by placing a title panel above a ReportFrame and
 * copying the frame's date edits, buttons, grid and query into members of its own. The frame calls
 * back through two hooks. pick goes to the virtual PickFilter, which opens the matching selection
 * dialog, and showSetup opens the column settings dialog. Query, print and page close are passed
 * on to the frame.
 */
#include "reports/ReportForm.h"

#include "bills/SelGoods.h"
#include "bills/SelSeller.h"
#include "main/Setup.h"
#include "masterdata/SelBrand.h"
#include "masterdata/SelGoodsType.h"
#include "pos/SelMember.h"
#include "widgets/DateEdit.h"
#include "widgets/ReportFrame.h"
#include "widgets/ToolBar.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Runs the picker modally. Only on acceptance does it copy the dialog's SelCode and SelName out; a
// cancel returns false and leaves code and name as they were.
template <typename Dialog> bool RunPicker(Dialog& dlg, QString& code, QString& name) {
    if (dlg.exec() != QDialog::Accepted)
        return false;
    code = dlg.SelCode;
    name = dlg.SelName;
    return true;
}

} // namespace

TfrmReport::TfrmReport(const ReportDef& def, QWidget* parent) : TfrmInBase(parent) {
    // Drops the first four characters of the form class, so "TfrmLsskQry" gives "LsskQry" and the
    // object name becomes "frmLsskQry".
    setObjectName(QStringLiteral("frm") + def.formClass.mid(4));
    setWindowTitle(def.caption);

    pnlTitle = new TitlePanel(def.caption, this);
    frame = new ReportFrame(def, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTitle);
    layout->addWidget(frame, 1);

    edtSDT = frame->edtSDT;
    edtEDT = frame->edtEDT;
    btnQuery = frame->btnQuery;
    btnPrint = frame->btnPrint;
    grid = frame->grid;
    qryM = frame->qryM;

    // Pay-type filters get their choice list up front, while reference filters open a picker
    // through frame->pick when the user asks.
    for (const ReportFilter& f : def.filters)
        if (f.kind == ReportFilter::Kind::PayType)
            frame->setChoices(f.name, PayTypeChoices());
    // The lambda calls the virtual PickFilter, so a subclass override of it is the one the frame
    // reaches.
    frame->pick = [this](const ReportFilter& f, QString& code, QString& name) { return PickFilter(f, code, name); };
    frame->showSetup = [this] { ShowSetup(); };
    // Reports without a date range have no start date to type into, so focus goes to the query
    // button instead.
    setFocusProxy(def.dateRange ? static_cast<QWidget*>(edtSDT) : static_cast<QWidget*>(btnQuery));
}

void TfrmReport::btnQueryClick() {
    frame->btnQueryClick();
}

void TfrmReport::btnPrintClick() {
    frame->btnPrintClick();
}

// The frame's queries are closed before the page goes, and closing is never refused.
bool TfrmReport::CanClosePage() {
    frame->closeQueries();
    return true;
}

bool TfrmReport::PickFilter(const ReportFilter& filter, QString& code, QString& name) {
    switch (filter.kind) {
    case ReportFilter::Kind::Member: {
        TfrmSelMember dlg(this);
        return RunPicker(dlg, code, name);
    }
    case ReportFilter::Kind::GoodsType: {
        TfrmSelGoodsType dlg(this);
        // Without AnyLevel the category picker would take only some levels; here any category may
        // be chosen.
        dlg.AnyLevel = true; // any category; the report takes everything under it
        return RunPicker(dlg, code, name);
    }
    case ReportFilter::Kind::Brand: {
        TfrmSelBrand dlg(this);
        return RunPicker(dlg, code, name);
    }
    case ReportFilter::Kind::Goods: {
        TfrmSelGoods dlg(this);
        return RunPicker(dlg, code, name);
    }
    case ReportFilter::Kind::Seller: {
        TfrmSelSeller dlg(this);
        return RunPicker(dlg, code, name);
    }
    // Text and pay-type filters have no dialog, so they fall through to return false, the same
    // result as a cancelled pick.
    case ReportFilter::Kind::Text:
    case ReportFilter::Kind::PayType:
        break;
    }
    return false;
}

void TfrmReport::ShowSetup() {
    TfrmSetup dlg(this);
    // The dialog gets the report's settings key and the live grid, so its column changes apply to
    // this report's grid.
    dlg.ReportKey = frame->def().settingsKey;
    dlg.Grid = grid;
    dlg.exec();
    // Takes the focus back for this page after the modal dialog closes.
    activateWindow();
}
