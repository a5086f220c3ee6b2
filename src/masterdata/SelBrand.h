#pragma once

// The three classification pickers: brands (TfrmSelBrand), goods categories
// (TfrmSelGoodsType) and supplier categories (TfrmSelSellerType). Each is a
// plain modal dialog with the list as a tree in a group box, "选中(Enter)"
// (default button; a double click on a node does the same) and "取消(Esc)".
// The caller creates one, shows it with exec(), reads SelCode and SelName
// when the result is Accepted, and frees it. They read their list when created.

#include <QDialog>
#include <QString>

class CodeTree;
class QGroupBox;
class QPushButton;

class TreePickerBase : public QDialog {
    Q_OBJECT
  public:
    QString SelCode;
    QString SelName;

    QGroupBox* gbList;
    CodeTree* tv;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    virtual void btnOkClick() = 0;

  protected:
    TreePickerBase(const QString& caption, const QString& listCaption, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    // Returns the node's code and name and closes with OK.
    void choose(const QString& code, const QString& name);

  private:
    bool m_placed = false;
};

// "请选择品牌": the brands, flat.
class TfrmSelBrand : public TreePickerBase {
    Q_OBJECT
  public:
    explicit TfrmSelBrand(QWidget* parent = nullptr);
    void btnOkClick() override;
};
