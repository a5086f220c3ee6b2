#pragma once

#include "app/ModalBase.h"

class QToolButton;
class TypeEditor;

// "厂商类别": the supplier categories, a dialog opened from the supplier
// window's "类别设置" (which reloads its tree afterwards).
class TfrmSellerType : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmSellerType(QWidget* parent = nullptr);

    TypeEditor* editor;
    QToolButton* btnClose;
};
