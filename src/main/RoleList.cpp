#include "main/RoleList.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "db/SqlError.h"
#include "widgets/ToolBar.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Entries as wide as their cell of the grid: a text too long for it ends in
// "…" (the whole text is the entry's tool tip).
class CellDelegate final : public QStyledItemDelegate {
  public:
    CellDelegate(QListView* view) : QStyledItemDelegate(view), m_view(view) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        const QSize cell = m_view->gridSize();
        return cell.isValid() ? QSize(cell.width() - 6, std::max(hint.height(), cell.height() - 4)) : hint;
    }

  private:
    QListView* m_view;
};

// A check list laid out in four columns that share the list's width.
class CheckList final : public QListWidget {
  public:
    explicit CheckList(QWidget* parent) : QListWidget(parent) {
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setUniformItemSizes(true);
        setTextElideMode(Qt::ElideRight);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setItemDelegate(new CellDelegate(this));
    }

  protected:
    void resizeEvent(QResizeEvent* e) override {
        const int w = std::max(80, (viewport()->width() - 1) / 4);
        setGridSize(QSize(w, fontMetrics().height() + 14));
        QListWidget::resizeEvent(e);
    }
};

void fill(QListWidget* list, const QVector<RightEntry>& entries) {
    list->clear();
    for (const RightEntry& e : entries) {
        auto* item = new QListWidgetItem(e.text, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setToolTip(e.text);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
}

} // namespace

TfrmRoleList::TfrmRoleList(QWidget* parent) : TfrmInBase(parent) {
    setObjectName(QStringLiteral("frmRoleList"));
    setWindowTitle(QStringLiteral("操作员权限设置"));

    ToolBar1 = new ToolBar(this);
    btnSelect = ToolBar1->addButton(QStringLiteral("btnSelect"), QStringLiteral("全选"));
    btnEmpty = ToolBar1->addButton(QStringLiteral("btnEmpty"), QStringLiteral("全清"));
    ToolBar1->addSeparator();
    btnSave = ToolBar1->addButton(QStringLiteral("btnSave"), QStringLiteral("保存"), QStringLiteral("save"));
    pnlTitle = new TitlePanel(QStringLiteral("操作员权限设置"), this);

    cboName = new QComboBox(this);
    cboName->setObjectName(QStringLiteral("cboName"));
    cboName->setMinimumWidth(240);
    auto* lblName = new QLabel(QStringLiteral("选择操作员"), this);
    lblName->setBuddy(cboName);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(lblName);
    top->addWidget(cboName);
    top->addStretch(1);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    list = new CheckList(pages);
    list->setObjectName(QStringLiteral("list"));
    list2 = new CheckList(pages);
    list2->setObjectName(QStringLiteral("list2"));
    pages->addTab(list, QStringLiteral("菜单权限"));
    pages->addTab(list2, QStringLiteral("附加权限"));

    QVBoxLayout* body = LayOutWorkWindow(this, ToolBar1, pnlTitle, QMargins(10, 10, 10, 10));
    body->setSpacing(10);
    body->addLayout(top);
    body->addWidget(pages, 1);

    setTabOrder(cboName, pages);
    setTabOrder(pages, list);
    setTabOrder(list, list2);

    connect(btnSelect, &QToolButton::clicked, this, &TfrmRoleList::btnSelectClick);
    connect(btnEmpty, &QToolButton::clicked, this, &TfrmRoleList::btnEmptyClick);
    connect(btnSave, &QToolButton::clicked, this, [this] {
        if (btnSaveClick())
            Messages::information(QStringLiteral("权限保存成功"));
    });

    // Creation: the first tab, the operators, both lists, the first operator's rights.
    pages->setCurrentIndex(0);
    for (const OperatorRow& o : LoadOperators(false))
        cboName->addItem(QStringLiteral("[") + o.operno + QStringLiteral("]") + o.opername, o.operno);
    Rights.LoadLists();
    fill(list, Rights.menus);
    fill(list2, Rights.funcs);
    cboName->setCurrentIndex(cboName->count() > 0 ? 0 : -1);
    LoadRights();
    connect(cboName, &QComboBox::currentIndexChanged, this, &TfrmRoleList::cboNameChange);
}

QString TfrmRoleList::SelectedOperno() const {
    return cboName->currentIndex() < 0 ? QString() : cboName->currentData().toString();
}

void TfrmRoleList::LoadRights() {
    Rights.LoadOperator(SelectedOperno());
    m_shownIndex = cboName->currentIndex();
    showTicks();
}

void TfrmRoleList::showTicks() {
    for (int i = 0; i < list->count() && i < Rights.menus.size(); ++i)
        list->item(i)->setCheckState(Rights.menus[i].checked ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < list2->count() && i < Rights.funcs.size(); ++i)
        list2->item(i)->setCheckState(Rights.funcs[i].checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmRoleList::takeTicks() {
    for (int i = 0; i < list->count() && i < Rights.menus.size(); ++i)
        Rights.menus[i].checked = list->item(i)->checkState() == Qt::Checked;
    for (int i = 0; i < list2->count() && i < Rights.funcs.size(); ++i)
        Rights.funcs[i].checked = list2->item(i)->checkState() == Qt::Checked;
}

void TfrmRoleList::btnSelectClick() {
    Rights.CheckAll(true);
    showTicks();
}

void TfrmRoleList::btnEmptyClick() {
    Rights.CheckAll(false);
    showTicks();
}

bool TfrmRoleList::btnSaveClick() {
    if (Rights.operno().isEmpty())
        return false;
    takeTicks();
    try {
        Rights.Save();
    } catch (const std::exception& e) {
        // Nothing was written; the ticks stay for another try.
        Messages::error(QStringLiteral("保存失败(") + ErrorText(e) + u')');
        return false;
    }
    showTicks();
    return true;
}

bool TfrmRoleList::offerSave() {
    takeTicks();
    if (Rights.operno().isEmpty() || !Rights.IsChanged())
        return true;
    if (!Messages::question(QStringLiteral("权限已修改，是否保存？")))
        return true;
    return btnSaveClick();
}

void TfrmRoleList::cboNameChange(int index) {
    if (index == m_shownIndex)
        return;
    if (!offerSave()) {
        // The ticks not saved stay on the screen with their operator.
        const QSignalBlocker block(cboName);
        cboName->setCurrentIndex(m_shownIndex);
        return;
    }
    LoadRights();
}

bool TfrmRoleList::CanClosePage() {
    return offerSave();
}

REGISTER_FORM_CLASS(TfrmRoleList);
