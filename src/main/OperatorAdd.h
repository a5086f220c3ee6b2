#pragma once

// "创建操作员": code, name and password (twice) of a new operator. The dialog
// stays open for the next operator until it is cancelled.

#include "app/ModalBase.h"

class QLineEdit;
class QPushButton;
class QWidget;

#include <QList>
#include <QStringList>

// The operator dialogs' layout: labelled boxes one under the other, and the
// buttons 保存 (btnYes) and cancelCaption (btnCancel) at the bottom right.
// Returns the two buttons through yes and cancel.
void LayOutOperatorDialog(QWidget* dialog, const QStringList& labels, const QList<QWidget*>& fields,
                          const QString& cancelCaption, QPushButton*& yes, QPushButton*& cancel);

class TfrmOperatorAdd final : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmOperatorAdd(QWidget* parent = nullptr);

    QLineEdit* edtNo;
    QLineEdit* edtName;
    QLineEdit* edtPwd;
    QLineEdit* edtPwd1;
    QPushButton* btnYes;
    QPushButton* btnCancel;

    // Operators stored while the dialog was open.
    int Added = 0;

    // "保存": stores the operator and clears the boxes for the next one; a
    // refusal keeps everything typed.
    void btnYesClick();
};
