#pragma once

// The window of a stock bill (purchase bill TfrmDjCg, stock-take bill
// TfrmDjPd): tool bar, title with the bill number, header boxes, the line
// entry, the lines grid. A bill window is a description of this frame — its
// kind, captions and which boxes it has — and the rules are BillDoc's.
//
// Keys: Enter moves through the header boxes; in the item entry box (and in the
// item code column of the grid) Enter looks the typed text up and opens the
// item picker when several items match; F2 in the grid opens the picker;
// Ctrl+S saves, Ctrl+N starts a new bill, Ctrl+L opens the bill list,
// Insert adds a line and Ctrl+Delete removes the current one.

#include "app/InBase.h"
#include "bills/BillDoc.h"

#include <QString>

class DataGrid;
class DateEdit;
class PickerEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TitlePanel;
class ToolBar;

struct BillFormSpec {
    BillKind kind;
    QString title;        // the title panel: "进 货 单"
    QString hint;         // the hint beside the line entry
    bool entryBox = true; // the item entry box under the header (purchase)
    bool lineButtonsInToolBar = false; // 增行/删行 on the tool bar (stock-take) or beside the entry box
    bool footerPanel = false; // 合计金额 and 操作员 under the grid (stock-take)
};

class TfrmBillForm : public TfrmInBase {
    Q_OBJECT
  public:
    ~TfrmBillForm() override;

    BillDoc doc;

    ToolBar* ToolBar1;
    QToolButton* btnList;
    QToolButton* btnAppend;
    QToolButton* btnMdy;
    QToolButton* btnSave;
    QToolButton* btnCancel;
    QToolButton* btnZf;
    QToolButton* btnHc;
    QToolButton* btnDAdd;
    QToolButton* btnDDel;
    TitlePanel* pnlTitle;
    QLineEdit* edtDjNo;
    DateEdit* edtDt;
    PickerEdit* edtSeller = nullptr; // purchase bills only
    QLineEdit* edtMm;
    QLabel* lblInput = nullptr;      // with the entry box only
    PickerEdit* edtInput = nullptr;
    DataGrid* grid;
    QLineEdit* edtHjje = nullptr;    // with the footer panel only
    QLineEdit* edtPsnDj = nullptr;

    bool CanClosePage() override;

  public slots:
    // Started by the navigation's new-bill task as well.
    void btnAppendClick();

  public:
    void btnMdyClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnListClick();
    void btnZfClick();
    void btnHcClick();
    void btnDAddClick();
    void btnDDelClick();

    // Enter in the supplier box and the supplier leaving it with typed text.
    void edtSellerEnter();
    void edtSellerButtonClick();
    void edtInputEnter();
    void edtInputButtonClick();

  protected:
    TfrmBillForm(const BillFormSpec& spec, QWidget* parent);
    // The bill list of the type: true with the chosen bill.
    virtual bool ChooseBill(int& pid, bool& voided) = 0;
    // The control that takes the focus for a new bill.
    virtual QWidget* FirstInput() const = 0;

  private:
    void ApplyEditMode();
    void ShowMaster();
    void ShowMessage(const BillMessage& m);
    // The typed supplier text: one match stored, several picked, none refused.
    // Returns false when the text matched nothing.
    bool TakeSellerText(const QString& text);
    bool PickSeller(const QString& preset);
    void FocusAfterSeller();
    void ReactivateWindow();
    // An item for the current line from the grid's code column.
    bool GridCodeEnter(int row, int column, const QString& text);
    void PickLineItem(const QString& preset);
    QString PickGoods(const QString& preset);
    void FocusGridColumn(const QString& field);
    bool eventFilter(QObject* watched, QEvent* event) override;

    BillFormSpec m_spec;
    QString m_sellerShown; // what the supplier box shows for the stored code
    bool m_showing = false;
    class MasterWatch;
    MasterWatch* m_watch = nullptr;
};
