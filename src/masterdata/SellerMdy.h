#pragma once

// The supplier editor: one append (several suppliers of one category in a
// row) or one modify, written straight into the supplier list's record set.

#include "app/ModalBase.h"

class PickerEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordSet;

class TfrmSellerMdy : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmSellerMdy(QWidget* parent = nullptr);

    int EditMode = 1;                 // 1 append, 2 modify
    RecordSet* TargetQuery = nullptr; // the supplier list, not owned

    QLineEdit* edtNo;
    QLineEdit* edtName;
    QLineEdit* edtHlpcode;
    PickerEdit* edtType;
    QLineEdit* edtAddr;
    QLineEdit* edtPhone;
    QLineEdit* edtPsn;
    QLineEdit* edtPostno;
    QLineEdit* edtBank;
    QLineEdit* edtAccno;
    QLineEdit* edtTaxno;
    QLineEdit* edtMm;
    QPushButton* btnSave;
    QPushButton* btnClose;

    // The current row of TargetQuery into the boxes (modify).
    void FillEditor();
    // The checks before saving; false after telling the user why.
    bool CheckInput();
    // Writes the boxes into TargetQuery; false after telling the user why.
    bool SaveRecord();
    // Empties every box but the category (append: the next supplier).
    void ClearInput();
    void btnSaveClick();
    void edtTypeButtonClick();

  private:
    QString typeCode() const;
};
