/*
 * A fixed-size dialog that lists a grid's columns as a two-column check list, filled column by
 * column, to choose which columns are shown. FormShow rebuilds the list from Grid and ReportKey
 * each time the dialog appears. Columns with tag 1 are greyed and mirror the grid's current
 * visibility; the others mirror StoredColumnShown. Any tick change makes lstItemsClick write every
 * non-fixed column through SetGridColumnShown, while m_filling suppresses this during filling.
 */
#include "main/Setup.h"

#include "widgets/ColumnSetup.h"
#include "widgets/DataGrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int kColumns = 2;
}

TfrmSetup::TfrmSetup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("项目显示设置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    gbList = new QGroupBox(QStringLiteral("项目列表"), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    lstItems = new QTableWidget(gbList);
    lstItems->setObjectName(QStringLiteral("lstItems"));
    lstItems->setColumnCount(kColumns);
    lstItems->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    lstItems->horizontalHeader()->hide();
    lstItems->verticalHeader()->hide();
    lstItems->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lstItems->verticalHeader()->setDefaultSectionSize(28);
    lstItems->setShowGrid(false);
    lstItems->setWordWrap(false);
    lstItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstItems->setSelectionMode(QAbstractItemView::SingleSelection);
    lstItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstItems->setTabKeyNavigation(false);
    auto* listLayout = new QVBoxLayout(gbList);
    listLayout->setContentsMargins(6, 8, 6, 6);
    listLayout->addWidget(lstItems);

    btnClose = new QPushButton(QStringLiteral("关闭(Esc)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFixedHeight(30);
    btnClose->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    root->addWidget(gbList, 1);
    root->addLayout(buttons);
    setFixedSize(420, 400);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // itemChanged also fires for each item added and ticked while FormShow fills the list, which
    // the m_filling flag filters out.
    connect(lstItems, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            lstItemsClick();
    });
}

QTableWidgetItem* TfrmSetup::entry(int i) const {
    // The m_rows guard keeps the modulo and division away from zero when the list is empty.
    if (i < 0 || i >= m_count || m_rows == 0)
        return nullptr;
    return lstItems->item(i % m_rows, i / m_rows);
}

void TfrmSetup::FormShow() {
    m_filling = true;
    lstItems->clearContents();
    // A null Grid gives an empty list with no rows.
    m_count = Grid ? Grid->columnCount() : 0;
    m_rows = (m_count + kColumns - 1) / kColumns;
    lstItems->setRowCount(m_rows);
    for (int i = 0; i < m_count; ++i) {
        // The '|' in a title is shown as a space.
        auto* item = new QTableWidgetItem(Grid->titleText(i).replace(u'|', u' '));
        // Tag-1 columns lack ItemIsEnabled, so their ticks cannot be changed here and are skipped
        // when writing.
        const bool fixed = Grid->column(i).tag == 1;
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        if (!fixed)
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        const bool shown = fixed ? Grid->isColumnVisible(i) : StoredColumnShown(ReportKey, i);
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        lstItems->setItem(i % m_rows, i / m_rows, item);
    }
    if (m_count > 0)
        lstItems->setCurrentCell(0, 0);
    m_filling = false;
}

void TfrmSetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Filling on every show means a reopened dialog reflects the current stored and visible state.
    FormShow();
    lstItems->setFocus();
}

void TfrmSetup::lstItemsClick() {
    // Each change writes all non-fixed columns, not only the one clicked; with 5 columns where
    // column 0 has tag 1, columns 1 to 4 are written.
    for (int i = 0; i < m_count; ++i)
        if (Grid->column(i).tag != 1)
            SetGridColumnShown(ReportKey, Grid, i, entry(i)->checkState() == Qt::Checked);
}
