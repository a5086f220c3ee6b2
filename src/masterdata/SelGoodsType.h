#pragma once

#include "lib/MyFun.h"
#include "masterdata/SelBrand.h"

// "请选择商品类别": the goods categories. Without AnyLevel only a category
// without sub-categories is chosen: "选中" on one with sub-categories opens
// it and moves to its first child. Report filters set AnyLevel and use the
// code as a prefix.
class TfrmSelGoodsType : public TreePickerBase {
    Q_OBJECT
  public:
    explicit TfrmSelGoodsType(QWidget* parent = nullptr);
    void btnOkClick() override;

    bool AnyLevel = false;
    ::CodeRule CodeRule{};
};
