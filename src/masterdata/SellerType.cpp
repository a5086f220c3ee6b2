/*
 * Builds the supplier-category dialog around a TypeEditor configured by SellerTypeSetup(), adds a
 * close button to that editor's own tool bar, lays the editor edge to edge, and registers the
 * class through REGISTER_FORM_CLASS.
 */
#include "masterdata/SellerType.h"

#include "app/FormRegistry.h"
#include "masterdata/GoodsType.h"
#include "widgets/CodeTree.h"
#include "widgets/ToolBar.h"

#include <QToolButton>
#include <QVBoxLayout>

TfrmSellerType::TfrmSellerType(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmSellerType"));
    setWindowTitle(QStringLiteral("厂商类别"));
    editor = new TypeEditor(SellerTypeSetup(), this);
    btnClose = editor->ToolBar1->addButton(QStringLiteral("btnClose"), QStringLiteral("退出"),
                                           QStringLiteral("close"));
    connect(btnClose, &QToolButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    resize(760, 500);
    // The tree gets the focus after the editor is laid out, so the keys reach it as the dialog
    // opens.
    editor->tv->setFocus();
}

REGISTER_FORM_CLASS(TfrmSellerType);
