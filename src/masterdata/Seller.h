#pragma once

// "厂商档案": the suppliers, by supplier category. The category tree on the
// left lists the suppliers of the selected category and all its
// sub-categories in the grid; the supplier editor (TfrmSellerMdy) writes
// straight into the grid's record set.

#include "app/InBase.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "lib/MyFun.h"

class CodeTree;
class DataGrid;
class QGroupBox;
class QToolButton;
class TitlePanel;
class ToolBar;

class TfrmSeller : public TfrmInBase {
    Q_OBJECT
  public:
    explicit TfrmSeller(QWidget* parent = nullptr);
    ~TfrmSeller() override;

    bool CanClosePage() override;

    ToolBar* ToolBar1;
    QToolButton* btnType;
    QToolButton* btnAppend;
    QToolButton* btnMdy;
    QToolButton* btnDel;
    TitlePanel* pnlTitle;
    QGroupBox* gbType;
    CodeTree* tv;
    QGroupBox* gbList;
    DataGrid* grid;

    // The suppliers listed, bound to seller (the editor's post writes the row).
    RecordSet ADOQuery1;
    // The supplier categories, for the category name of a row.
    Query qryType;
    ::CodeRule CodeRule{};

    void FormShow();
    void tvChange();
    void btnTypeClick();
    void btnAppendClick();
    void btnMdyClick();
    void btnDelClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QString typeName(const QString& typeno) const;
    bool ADOQuery1BeforePost(RecordSet& rs);

    Query m_list;
    bool m_shown = false;
};
