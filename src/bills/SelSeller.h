#pragma once

// The supplier picker (TfrmSelSeller, "选择厂商"): search box, supplier
// categories and the matching suppliers. Used like the item picker
// (bills/SelGoods.h): optionally put a search text into edt, exec(), read
// SelCode and SelName when the result is Accepted.

#include "app/ModalBase.h"
#include "lib/MyFun.h"

#include <QString>

class CodeTree;
class DataGrid;
class PagedList;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordSet;

class TfrmSelSeller : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmSelSeller(QWidget* parent = nullptr);
    ~TfrmSelSeller() override;

    // Filled when a supplier is chosen (the dialog then closes with Accepted).
    QString SelCode;
    QString SelName;

    ::CodeRule CodeRule{};

    QLabel* lblHint;
    QLabel* lblF1;
    QLineEdit* edt;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QGroupBox* gbType;
    CodeTree* tv;
    QGroupBox* gbSeller;
    DataGrid* grid;
    RecordSet* ADOQuery1;
    PagedList* pager;

    void btnOkClick();
    void edtChange();
    void tvChange();

  protected:
    void done(int result) override;

  private:
    bool FormKeyDown(QKeyEvent* event, QWidget* target);
};
