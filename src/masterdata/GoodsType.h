#pragma once

// The category editors: goods categories (TfrmGoodsType, a tab page) and
// supplier categories (TfrmSellerType, SellerType.h, a dialog). Both are one
// TypeEditor configured for its list; the tree shows the categories by their
// codes, the panel beside it edits one.

#include "app/InBase.h"
#include "lib/MyFun.h"

#include <QString>
#include <QWidget>

class CodeTree;
class QLabel;
class QLineEdit;
class QToolButton;
class TitlePanel;
class ToolBar;

// What differs between the goods and the supplier category lists.
struct TypeListSetup {
    QString codeNo;           // code rule: "GOODSTYPE"
    QString table;            // "goodstype"
    QString caption;          // root node and title panel: "商品类别"
    QString memberTable;      // the records filed under a category: "goods"
    QString memberInUse;      // "包含商品，不允许删除"
    QString parentHasMembers; // "上级编码已包含商品"
};

TypeListSetup GoodsTypeSetup();
TypeListSetup SellerTypeSetup();

class TypeEditor : public QWidget {
    Q_OBJECT
  public:
    explicit TypeEditor(const TypeListSetup& setup, QWidget* parent = nullptr);

    ToolBar* ToolBar1;
    QToolButton* btnAppend;
    QToolButton* btnMdy;
    QToolButton* btnDel;
    QToolButton* btnSave;
    QToolButton* btnCancel;
    TitlePanel* pnlTitle;
    CodeTree* tv;
    QLineEdit* edtNo;
    QLineEdit* edtName;
    QLabel* lblStep;

    // 1 append, 2 modify, 3 browse
    int EditState = 3;
    ::CodeRule CodeRule{};

    const TypeListSetup& setup() const { return m_setup; }

    // Rereads the tree and selects its root.
    void LoadTypeTree();
    void UpdateButtons();
    void tvChange();
    void btnAppendClick();
    void btnMdyClick();
    void btnCancelClick();
    void btnSaveClick();
    void btnDelClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The checks of a new code; false after showing why it is refused.
    bool CheckNewCode(const QString& code);
    void SaveType();
    void DeleteType(const QString& code);

    TypeListSetup m_setup;
    bool m_loaded = false;
};

// "商品类别": the goods categories, in a tab page from the navigation.
class TfrmGoodsType : public TfrmInBase {
    Q_OBJECT
  public:
    explicit TfrmGoodsType(QWidget* parent = nullptr);

    TypeEditor* editor;
};
