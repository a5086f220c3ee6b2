#pragma once

// "选择会员": finds a member by a text that the card number, name or
// telephone contains (the list follows every keystroke), or lists the
// members of a type; returns the chosen member with its type and points.
// The front desk attaches a member to a sale with it, and the sales query
// filters by one.

#include "app/ModalBase.h"
#include "db/RecordSet.h"
#include "masterdata/MemberData.h"

#include <QString>

class CodeTree;
class DataGrid;
class PagedList;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSelMember : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmSelMember(QWidget* parent = nullptr);
    ~TfrmSelMember() override;

    // A search lists this many members at once; the rest when the user
    // reaches the end of them.
    static constexpr int kFirstRows = kMemberPickFirstRows;

    // Filled on OK.
    QString SelCode;
    QString SelName;
    QString SelTypeNo;
    QString SelTypeName;
    double SelScore = 0;

    QLineEdit* edt;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QGroupBox* gbType;
    CodeTree* tv;
    QGroupBox* gbList;
    DataGrid* grid;
    QLabel* lblMore;

    RecordSet ADOQuery1; // the members listed

    void edtChange();
    void tvChange();
    void btnOkClick();

  protected:
    void done(int result) override;

  private:
    PagedList* m_pager; // the list, read on demand beyond its first rows
};
