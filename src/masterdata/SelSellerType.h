#pragma once

#include "lib/MyFun.h"
#include "masterdata/SelBrand.h"

// "请选择厂商类别": the supplier categories; only a category without
// sub-categories is chosen ("选中" on one with sub-categories opens it and
// moves to its first child). With no categories at all the root itself is
// returned, with an empty code and name.
class TfrmSelSellerType : public TreePickerBase {
    Q_OBJECT
  public:
    explicit TfrmSelSellerType(QWidget* parent = nullptr);
    void btnOkClick() override;

    ::CodeRule CodeRule{};
};
