#pragma once

// The member editor: one append (several members in a row) or one modify,
// written straight into the member list's record set, whose own checks
// guard the post.

#include "app/ModalBase.h"

class DateEdit;
class NumberEdit;
class PickerEdit;
class QComboBox;
class QLineEdit;
class QPushButton;
class RecordSet;

class TfrmMemberMdy : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmMemberMdy(QWidget* parent = nullptr);

    int EditMode = 1;                 // 1 append, 2 modify
    RecordSet* TargetQuery = nullptr; // the member list, not owned

    QLineEdit* edtNo;
    QLineEdit* edtName;
    PickerEdit* edtType;
    QComboBox* cboSex;
    QLineEdit* edtPhone;
    QLineEdit* edtAddr;
    QLineEdit* edtEmail;
    QLineEdit* edtSfz;
    DateEdit* edtBirthday; // may stay empty: no birthday
    NumberEdit* edtQcScore;
    QComboBox* cboState;
    QLineEdit* edtMm;
    QPushButton* btnSave;
    QPushButton* btnClose;

    // The current row of TargetQuery into the boxes (modify).
    void FillEditor();
    // The checks before saving; false after telling the user why.
    bool CheckInput();
    // Writes the boxes into TargetQuery; false after telling the user why.
    bool SaveRecord();
    // Empties every box but the type (append: the next member).
    void ClearInput();
    void btnSaveClick();
    void edtTypeButtonClick();

    // True when the user has already agreed to save this card number under
    // a name another member has.
    bool NameConfirmed(const QString& membercode, const QString& membername) const;

  private:
    QString m_confirmedCode;
    QString m_confirmedName;
    bool m_confirmed = false;
};
