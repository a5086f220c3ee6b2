#pragma once

// "会员类型": the member types with the price mode, discount and points
// settings the front desk applies to a member's purchases. The list on the
// left, the boxes of the current type on the page "基本信息"; opened from
// "类别设置" of the member window.

#include "masterdata/Brand.h"

class NumberEdit;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;

class TfrmMemberType : public CodeListDialog {
    Q_OBJECT
  public:
    explicit TfrmMemberType(QWidget* parent = nullptr);

    QGroupBox* gbList;
    DataGrid* grid;
    QTabWidget* pcInfo;
    QLineEdit* edtNo;
    QLineEdit* edtName;
    QComboBox* cboZktype;
    NumberEdit* edtZkd;
    QComboBox* cboJftype;
    NumberEdit* edtJfrate;
    QLabel* lblJfHint;

    // The stored codes and the texts the two lists show.
    static QString ZktypeText(const QString& code);
    static QString JftypeText(const QString& code);

  protected:
    bool InUse(const QString& code) override;
    bool CheckMore(RecordSet& rs) override;
    void FocusNewRow() override;
    void StateChanged() override;

  private:
    // The current row into the boxes.
    void ShowRecord();
    // A value typed or chosen by the user into the current row (it enters edit).
    void Store(const QString& field, const QVariant& value);

    bool m_showing = false;
};
