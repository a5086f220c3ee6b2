/*
 * Shared frame of the tree pickers, plus the brand picker. TreePickerBase builds a group box
 * holding a CodeTree, with OK and Cancel buttons, and sends both OK clicks and node double clicks
 * to the subclass's btnOkClick. A subclass accepts by calling choose, which sets SelCode and
 * SelName before accept(), so both are filled by the time exec() returns Accepted. On first show
 * the dialog fixes its size, centres itself on the primary screen and focuses the tree.
 */
#include "masterdata/SelBrand.h"

#include "widgets/CodeTree.h"
#include "widgets/TypeTree.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TreePickerBase::TreePickerBase(const QString& caption, const QString& listCaption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(caption);
    gbList = new QGroupBox(listCaption, this);
    gbList->setObjectName(QStringLiteral("gbList"));
    tv = new CodeTree(gbList);
    // The double click is routed to btnOkClick below instead.
    tv->setExpandsOnDoubleClick(false); // a double click chooses
    auto* inner = new QVBoxLayout(gbList);
    inner->setContentsMargins(8, 10, 8, 8);
    inner->addWidget(tv);

    btnOk = new QPushButton(QStringLiteral("选中(Enter)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Enter triggers OK, and Cancel is kept from becoming the default when it has focus.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(gbList, 1);
    layout->addLayout(buttons);
    resize(380, 480);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tv, &QTreeWidget::itemDoubleClicked, this, [this] { btnOkClick(); });
}

void TreePickerBase::showEvent(QShowEvent* event) {
    // m_placed makes the sizing, centring and focusing happen only on the first show, not again
    // when a hidden dialog is shown anew.
    if (!m_placed) {
        m_placed = true;
        setFixedSize(size()); // a single border
        if (QScreen* s = QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
        tv->setFocus();
    }
    QDialog::showEvent(event);
}

void TreePickerBase::choose(const QString& code, const QString& name) {
    // The code and name are set before accept() so that the caller reads them after exec().
    SelCode = code;
    SelName = name;
    accept();
}

TfrmSelBrand::TfrmSelBrand(QWidget* parent)
    : TreePickerBase(QStringLiteral("请选择品牌"), QStringLiteral("品牌列表"), parent) {
    setObjectName(QStringLiteral("frmSelBrand"));
    LoadBrandTree(tv);
}

void TfrmSelBrand::btnOkClick() {
    // With no selected node nothing happens and the dialog stays open.
    if (QTreeWidgetItem* node = tv->selectedNode())
        choose(CodeTree::nodeCode(node), CodeTree::nodeName(node));
}
