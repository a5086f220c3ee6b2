#pragma once

// "期初余额": the opening stock of each item (quantity qcsl and amount qcje of
// its bala row), entered once before the shop's first bill. A tab page with an
// editable grid; each row is checked and written when it is saved. Once any
// bill exists the balances are only shown: every save and delete is refused
// with "系统已开始业务，不允许操作".
//
// The item code is typed into the grid (code, name, model, help code or bar
// code, then Enter; several matches open the item picker) or chosen with the
// cell's picker button (F2).

#include "app/InBase.h"

#include <QString>

class DataGrid;
class QGroupBox;
class QKeyEvent;
class QToolButton;
class RecordSet;
class TitlePanel;
class ToolBar;

class TfrmQcye : public TfrmInBase {
    Q_OBJECT
  public:
    explicit TfrmQcye(QWidget* parent = nullptr);
    ~TfrmQcye() override;

    ToolBar* ToolBar1;
    QToolButton* btnAppend;
    QToolButton* btnMdy;
    QToolButton* btnDel;
    QToolButton* btnSave;
    QToolButton* btnCancel;
    TitlePanel* pnlTitle;
    QGroupBox* gbGoods;
    DataGrid* grid;
    // bala rows: spno, qcsl, qcje, and the item's _spname, _spmodal, _spdw, _barcode.
    RecordSet* ADOQuery1;

    // Largest opening quantity and amount of one item.
    static constexpr double kMaxValue = 99999999;

    bool CanClosePage() override;
    void FormShow();
    void btnAppendClick();
    void btnMdyClick();
    void btnDelClick();
    // False when the row was refused (it stays as typed) or nothing was saved.
    bool btnSaveClick();
    void btnCancelClick();

  private:
    bool ADOQuery1BeforePost(RecordSet& rs);
    void ADOQuery1NewRecord(RecordSet& rs);
    void ADOQuery1FieldChange(RecordSet& rs, const QString& field);
    void StateChanged();
    bool Post();
    // Enter in the item code's cell editor.
    bool gridEditorEnter(int row, int column, const QString& text);
    // The item picker (preset: its search text); the chosen item goes into the row.
    void PickGoods(const QString& preset);
    void SetGoods(const QString& spno);
    bool FormKeyDown(QKeyEvent* e);

    // The item code of the row in edit as it is stored (a changed code is checked for a duplicate).
    QString m_storedSpno;
};
