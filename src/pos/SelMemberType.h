#pragma once

// "请选择会员类型": the member types, one node each; the member editor
// chooses a member's type with it.

#include "masterdata/SelBrand.h"

class TfrmSelMemberType : public TreePickerBase {
    Q_OBJECT
  public:
    explicit TfrmSelMemberType(QWidget* parent = nullptr);
    void btnOkClick() override;
};
