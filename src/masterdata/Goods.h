#pragma once

// "商品目录": the goods catalogue, a tab page. The goods category tree on the
// left, the goods of the selected category and all its sub-categories on the
// right; "添加", "修改" and "删除" work through the goods editor
// (TfrmGoodsMdy, GoodsMdy.h), which writes straight into this window's
// record set, so the grid shows a new or changed row at once.

#include "app/InBase.h"
#include "lib/MyFun.h"

class CodeTree;
class DataGrid;
class PagedList;
class QGroupBox;
class QToolButton;
class RecordSet;
class TitlePanel;
class ToolBar;

class TfrmGoods : public TfrmInBase {
    Q_OBJECT
  public:
    explicit TfrmGoods(QWidget* parent = nullptr);
    ~TfrmGoods() override;

    ToolBar* ToolBar1;
    QToolButton* btnAppend;
    QToolButton* btnMdy;
    QToolButton* btnDel;
    TitlePanel* pnlTitle;
    QGroupBox* gbType;
    CodeTree* tv;
    QGroupBox* gbGoods;
    DataGrid* grid;
    // The goods of the selected category: every column the editor writes,
    // and _typename, _brandname (the names of the category and the brand).
    RecordSet* ADOQuery1;
    PagedList* pager;

    ::CodeRule CodeRule{};

    bool CanClosePage() override;
    void FormShow();
    void tvChange();
    void btnAppendClick();
    void btnMdyClick();
    void btnDelClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Fills _typename and _brandname of the row being posted.
    bool ADOQuery1BeforePost(RecordSet& rs);

    bool m_shown = false;
};
