#pragma once

// "操作员设置": the list of operators; creates them (TfrmOperatorAdd),
// deletes them with their rights, and clears a forgotten password.

#include "app/ModalBase.h"

class DataGrid;
class QGroupBox;
class QPushButton;
class RecordSet;

class TfrmOperator final : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmOperator(QWidget* parent = nullptr);
    ~TfrmOperator() override;

    QGroupBox* gbList;
    DataGrid* grid;
    QPushButton* btnAppend;
    QPushButton* btnDel;
    QPushButton* btnPwd;
    QPushButton* btnClose;
    RecordSet* ADOQuery1; // operno, opername in code order

    void btnAppendClick();
    void btnDelClick();
    void btnPwdClick();

    // Reads the list again; the operator with this code stays current when
    // it is still there.
    void Reload(const QString& keepOperno = {});
    // Code of the current row, "" when the list is empty.
    QString CurrentOperno() const;
};
