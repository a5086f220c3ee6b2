#pragma once

// "数据初始化": empties the database for a fresh start — always every bill and
// what derives from it, and the master-data groups ticked — in one transaction
// (lib/DataInit.h), after closing every work page.

#include "app/ModalBase.h"

class QCheckBox;
class QPushButton;

class TfrmInit final : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmInit(QWidget* parent = nullptr);

    QCheckBox* chkDj;     // "所有单据": always, cannot be unticked
    QCheckBox* chkGoods;  // "商品目录"
    QCheckBox* chkBrand;  // "品牌信息"
    QCheckBox* chkSeller; // "厂商档案"
    QCheckBox* chkMember; // "会员信息"
    QCheckBox* chkOper;   // "操作员信息"
    QPushButton* btnDel;
    QPushButton* btnClose;

    // "删除".
    void btnDelClick();
};

inline const QString kInitPagesOpenText = QStringLiteral("还有页面没有关闭，没有删除任何数据");
