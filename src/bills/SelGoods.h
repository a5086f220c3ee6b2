#pragma once

// The item picker (TfrmSelGoods, "选择商品"), quick at 100k items: its list
// is read page by page (widgets/PagedList.h).
//
// The caller creates the picker, may put a search text into edt before
// showing it (the list fills at once), shows it with exec(), reads the
// result fields when the result is Accepted, and frees it:
//
//   TfrmSelGoods dlg;
//   dlg.edt->setText(typed);
//   if (dlg.exec() == QDialog::Accepted) use(dlg.SelCode, dlg.SelName, ...);

#include "app/ModalBase.h"
#include "lib/MyFun.h"
#include "widgets/PagedList.h"

#include <QString>

class CodeTree;
class DataGrid;
class KeyPreview;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class RecordSet;

// The bind value for "col like :p escape '\'" that holds for the texts
// beginning with prefix, taken literally ("%", "_" and "\" are plain
// characters): the records of a category and of all its sub-categories.
QString LikePrefix(const QString& prefix);

// A category tree of a list window shows its names whole (scrolling
// sideways when they are long) instead of cutting them short.
void ShowWholeNames(CodeTree* tv);

// "选择商品": search box, category tree and brand list, and the matching goods.
class TfrmSelGoods : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmSelGoods(QWidget* parent = nullptr);
    ~TfrmSelGoods() override;

    // Filled when an item is chosen (the dialog then closes with Accepted).
    QString SelCode;
    QString SelName;
    QString SelModal;
    QString SelUnit;
    QString SelBarcode;

    ::CodeRule CodeRule{};

    QLabel* lblHint;
    QLabel* lblF1;
    QLineEdit* edt;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QTabWidget* pcTree;
    CodeTree* tvType;
    CodeTree* tvBrand;
    QGroupBox* gbGoods;
    DataGrid* grid;
    RecordSet* ADOQuery1;
    PagedList* pager;

    void btnOkClick();
    void edtChange();
    void tvTypeChange();
    void tvBrandChange();

  protected:
    void done(int result) override;

  private:
    bool FormKeyDown(QKeyEvent* event, QWidget* target);
    void listBy(const QString& column, const QString& code);

    // The text the list was searched for; empty when it lists a node or nothing.
    QString m_searched;
};
