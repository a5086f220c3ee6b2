/*
 * A work page that edits which menu items and front-desk functions an operator may use.
 * RightsCheckList is a table used as a check list filled column by column, and the page uses two
 * of them, parallel to Rights.menus and Rights.funcs. showTicks copies ticks from Rights to the
 * lists, and takeTicks copies them back before saving or comparing. Switching the operator or
 * closing the page goes through offerSave, and m_shownIndex keeps which operator the lists show so
 * that a failed save can put the combo back.
 */
#include "main/RoleList.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "db/SqlError.h"
#include "widgets/ToolBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kColumns = 4;

// Only the texts are set here, and every entry starts unticked; the ticks come later from
// showTicks.
void fill(RightsCheckList* list, const QVector<RightEntry>& entries) {
    QStringList texts;
    for (const RightEntry& e : entries)
        texts << e.text;
    list->setEntries(texts);
}

} // namespace

RightsCheckList::RightsCheckList(QWidget* parent) : QTableWidget(parent) {
    setColumnCount(kColumns);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(30);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabKeyNavigation(false); // Tab leaves the list
}

void RightsCheckList::setEntries(const QStringList& texts) {
    clearContents();
    m_count = int(texts.size());
    // The row count is the count divided by four, rounded up. For example, 10 entries give 3 rows,
    // and entry 7 goes to row 7 % 3 = 1, column 7 / 3 = 2, so the list reads down each column.
    const int rows = (m_count + kColumns - 1) / kColumns;
    setRowCount(rows);
    for (int i = 0; i < m_count; ++i) {
        auto* item = new QTableWidgetItem(texts[i]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setToolTip(texts[i]);
        setItem(i % rows, i / rows, item);
    }
    // An empty list leaves no current cell, and rowCount is 0.
    if (m_count > 0)
        setCurrentCell(0, 0);
}

QTableWidgetItem* RightsCheckList::entry(int i) const {
    if (i < 0 || i >= m_count)
        return nullptr;
    // For i in range, m_count is above 0, so rows is at least 1 and the division is never by zero.
    const int rows = rowCount();
    return item(i % rows, i / rows);
}

QTableWidgetItem* RightsCheckList::findEntry(const QString& text) const {
    // This is a linear search, and the first entry with equal text wins when texts repeat.
    for (int i = 0; i < m_count; ++i)
        if (entry(i)->text() == text)
            return entry(i);
    return nullptr;
}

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
    list = new RightsCheckList(pages);
    list->setObjectName(QStringLiteral("list"));
    list2 = new RightsCheckList(pages);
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
    // The combo's data holds the bare code, which SelectedOperno returns; the shown text adds the
    // brackets and name.
    for (const OperatorRow& o : LoadOperators(false))
        cboName->addItem(QStringLiteral("[") + o.operno + QStringLiteral("]") + o.opername, o.operno);
    Rights.LoadLists();
    fill(list, Rights.menus);
    fill(list2, Rights.funcs);
    // The lists are filled before any ticks are loaded. cboNameChange is connected only
    // afterwards, so this first selection does not reach offerSave.
    cboName->setCurrentIndex(cboName->count() > 0 ? 0 : -1);
    LoadRights();
    connect(cboName, &QComboBox::currentIndexChanged, this, &TfrmRoleList::cboNameChange);
}

QString TfrmRoleList::SelectedOperno() const {
    return cboName->currentIndex() < 0 ? QString() : cboName->currentData().toString();
}

void TfrmRoleList::LoadRights() {
    Rights.LoadOperator(SelectedOperno());
    // This records the operator now on screen, which cboNameChange compares against and restores
    // on failure.
    m_shownIndex = cboName->currentIndex();
    showTicks();
}

void TfrmRoleList::showTicks() {
    // Each loop stops at the shorter of the list and its Rights vector, so a size mismatch skips
    // the extra entries instead of touching missing ones.
    for (int i = 0; i < list->count() && i < Rights.menus.size(); ++i)
        list->entry(i)->setCheckState(Rights.menus[i].checked ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < list2->count() && i < Rights.funcs.size(); ++i)
        list2->entry(i)->setCheckState(Rights.funcs[i].checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmRoleList::takeTicks() {
    for (int i = 0; i < list->count() && i < Rights.menus.size(); ++i)
        Rights.menus[i].checked = list->entry(i)->checkState() == Qt::Checked;
    for (int i = 0; i < list2->count() && i < Rights.funcs.size(); ++i)
        Rights.funcs[i].checked = list2->entry(i)->checkState() == Qt::Checked;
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
    // With no operator loaded there is nothing to save; false returns without a message, so the
    // save button shows nothing.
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
    // The ticks are shown again from Rights as they stand after Save.
    showTicks();
    return true;
}

bool TfrmRoleList::offerSave() {
    // The screen ticks must be copied into Rights first, so that IsChanged compares what the user
    // sees.
    takeTicks();
    if (Rights.operno().isEmpty() || !Rights.IsChanged())
        return true;
    // Answering No drops the unsaved ticks and lets the switch or close go ahead.
    if (!Messages::question(QStringLiteral("权限已修改，是否保存？")))
        return true;
    return btnSaveClick();
}

void TfrmRoleList::cboNameChange(int index) {
    // Re-selecting the operator already shown does nothing.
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
