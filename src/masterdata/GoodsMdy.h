#pragma once

// The goods editor: one append (EditMode 1, many items in one opening) or
// one modify (EditMode 2) of the catalogue's record set TargetQuery (not
// owned). The caller sets both and the caption, fills the boxes (the
// category for an append, FillEditor() for a modify) and shows it with exec().

#include "app/ModalBase.h"

class NumberEdit;
class PickerEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordSet;

class TfrmGoodsMdy : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmGoodsMdy(QWidget* parent = nullptr);

    int EditMode = 1; // 1 append, 2 modify
    RecordSet* TargetQuery = nullptr;

    QLabel* lblNo;
    QLabel* lblName;
    QLabel* lblType;
    QLineEdit* edtNo;
    QLineEdit* edtName;
    QLineEdit* edtModal;
    QLineEdit* edtSpdw;
    QLineEdit* edtHlpcode;
    QLineEdit* edtBarcode;
    PickerEdit* edtType;
    PickerEdit* edtBrand;
    NumberEdit* edtInprice;
    NumberEdit* edtXsprice;
    NumberEdit* edtLsprice;
    NumberEdit* edtVipprice;
    NumberEdit* edtScore;
    QLineEdit* edtMm;
    QPushButton* btnSave;
    QPushButton* btnClose;

    // The current row of TargetQuery into the boxes.
    void FillEditor();
    // The checks before a save; false after telling the user why not.
    bool CheckInput();
    // Writes the boxes into TargetQuery and posts; false after showing the error.
    bool SaveRecord();
    // Ready for the next item of an append: code, name, model, help code,
    // bar code and remark emptied, prices 0; unit, category, brand and points kept.
    void ClearInput();
    void btnSaveClick();
    void edtTypeButtonClick();
    void edtBrandButtonClick();

  protected:
    // Closing drops a row whose post failed.
    void done(int result) override;
};
