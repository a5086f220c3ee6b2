#pragma once

// TfrmReport: a report window, a tab page over the report frame
// (widgets/ReportFrame.h) built from one description. It adds what the kit
// cannot know: the pickers of the reference filters (member, category at any
// level, brand, item, supplier), the payment-type list, the column settings
// dialog TfrmSetup, and the page close. A report window is then just
//
//   class TfrmLsskQry final : public TfrmReport {
//     public:
//       explicit TfrmLsskQry(QWidget* parent = nullptr) : TfrmReport(PaymentDetailReport(), parent) {}
//   };
//   REGISTER_FORM_CLASS(TfrmLsskQry);

#include "app/InBase.h"
#include "reports/ReportDef.h"

class DataGrid;
class DateEdit;
class QPushButton;
class RecordSet;
class ReportFrame;
class TitlePanel;

class TfrmReport : public TfrmInBase {
    Q_OBJECT
  public:
    explicit TfrmReport(const ReportDef& def, QWidget* parent = nullptr);

    TitlePanel* pnlTitle;
    ReportFrame* frame;
    // The frame's named controls.
    DateEdit* edtSDT;
    DateEdit* edtEDT;
    QPushButton* btnQuery;
    QPushButton* btnPrint;
    DataGrid* grid;
    RecordSet* qryM;

    void btnQueryClick();
    void btnPrintClick();
    bool CanClosePage() override;

  protected:
    // Opens the picker of a reference filter.
    virtual bool PickFilter(const ReportFilter& filter, QString& code, QString& name);
    void ShowSetup();
};
