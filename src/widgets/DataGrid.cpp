/*
 * A QFrame that shows a RecordSet through a RecordSetModel in a table view, with a painted footer
 * row, its own horizontal scroll bar and a find dialog. The record set's current record leads.
 * viewCurrentChanged seeks the record set when the user moves the view, and syncViewToRecord moves
 * the view when the model reports currentMoved. m_syncing keeps these two from feeding each other.
 * m_leaving counts row removals under way: rowsLeaving raises it and rowsLeft lowers it, and while
 * it is above zero editors do not open and view moves do not seek. The delegate tracks its open
 * line editors so the grid can commit them, or close them without writing, and footer sums and
 * counts are cached until valuesChanged marks them stale.
 */
#include "widgets/DataGrid.h"

#include "db/RecordSet.h"
#include "widgets/DisplayFormat.h"
#include "widgets/KitIcons.h"
#include "widgets/RecordSetModel.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

// The table view of the grid: keys and double-clicks go to the grid. ---------------------

class DataGridView final : public QTableView {
  public:
    explicit DataGridView(DataGrid* grid) : QTableView(grid), m_grid(grid) {}

    using QTableView::edit;
    // Used by syncViewToRecord so that an editor already open is not opened again.
    bool isEditing() const { return state() == EditingState; }
    // Asks the view for the cell the Tab key would move to (MoveNext), so that Enter steps the
    // same way; this returns an invalid index past the last cell.
    QModelIndex nextCell() { return moveCursor(MoveNext, Qt::NoModifier); }

  protected:
    // No editor opens while rows leave: Qt would open one on the neighbour
    // it makes current, before the record set has settled on its own row.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        if (m_grid->m_leaving > 0)
            return false;
        return QTableView::edit(index, trigger, event);
    }

    // Find, Enter and F2 are handled here before the view's default handling; every other key goes
    // on to QTableView.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::Find)) {
            m_grid->showFindDialog();
            e->accept();
            return;
        }
        const int key = e->key();
        // Enter counts here only while no editor is open; inside an editor, the delegate's event
        // filter sees the key first.
        const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && state() != EditingState;
        if (enter) {
            // An editable grid set to move on Enter steps to the next cell. A read-only grid, or
            // one where Enter does not move, reports enterPressed with the record set's current
            // row, which is -1 when there is no record set.
            if (!m_grid->isReadOnly() && m_grid->enterMovesToNextCell()) {
                const QModelIndex next = nextCell();
                if (next.isValid())
                    setCurrentIndex(next);
            } else {
                emit m_grid->enterPressed(m_grid->currentRow());
            }
            e->accept();
            return;
        }
        // F2 on a column with an edit button asks for the picker. On other columns it falls
        // through to the base handler, where the EditKeyPressed trigger opens the editor.
        if (key == Qt::Key_F2 && !m_grid->isReadOnly()) {
            const QModelIndex cur = currentIndex();
            if (cur.isValid() && m_grid->column(cur.column()).editButton) {
                emit m_grid->editButtonClicked(cur.row(), cur.column());
                e->accept();
                return;
            }
        }
        QTableView::keyPressEvent(e);
    }

    // An editable grid always shows the editor of its current cell.
    void focusInEvent(QFocusEvent* e) override {
        // The base handler runs first. No editor opens while rows leave or while one is already
        // open.
        QTableView::focusInEvent(e);
        if (m_grid->isReadOnly() || m_grid->m_leaving > 0 || state() == EditingState)
            return;
        const QModelIndex cur = currentIndex();
        // The model's flags decide whether this cell is editable, so a non-editable column of an
        // editable grid gets no editor.
        if (cur.isValid() && (model()->flags(cur) & Qt::ItemIsEditable))
            edit(cur);
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // The cell is found before the base handler runs, because that handler may open an editor.
        // A double-click outside any cell reports -1.
        const QModelIndex idx = indexAt(e->position().toPoint());
        QTableView::mouseDoubleClickEvent(e);
        emit m_grid->doubleClicked(idx.isValid() ? idx.row() : -1);
    }

  private:
    DataGrid* m_grid;
};

// The cell editor of an editable grid. --------------------------------------------------

class DataGridDelegate final : public QStyledItemDelegate {
  public:
    explicit DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // The editors open now and their cells (kept up to date through row
    // insertions and removals; invalid after a reset).
    QVector<QPair<QPointer<QWidget>, QPersistentModelIndex>> openEditors() const {
        // The list is a copy because callers emit closeEditor or commitData while they loop over
        // it, which can reach destroyEditor and remove entries from m_editors.
        QVector<QPair<QPointer<QWidget>, QPersistentModelIndex>> out;
        for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it)
            out.push_back({it.key(), it.value()});
        return out;
    }

    // Dropping the entry before Qt deletes the editor keeps openEditors from handing out an editor
    // that is being torn down.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        m_editors.remove(editor);
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // Every cell gets a frameless QLineEdit. It is registered with a persistent index that
        // follows its cell through row insertions and removals.
        auto* e = new QLineEdit(parent);
        m_editors.insert(e, QPersistentModelIndex(index));
        // The destroyed hook also drops the entry when the editor is deleted some other way than
        // through destroyEditor.
        QObject::connect(e, &QObject::destroyed, this, [this, e] { m_editors.remove(e); });
        e->setFrame(false);
        e->setObjectName(QStringLiteral("gridEditor"));
        const RecordSet* rs = m_grid->recordSet();
        const int f = m_grid->model()->fieldOf(index.column());
        if (rs && f >= 0) {
            // A Float field accepts spaces, an optional minus, digits and one optional decimal
            // point, e.g. " -12.5 ". Partial input such as "", "-" or "." also matches, so typing
            // is not blocked halfway.
            static const QRegularExpression floatRe(QStringLiteral("^\\s*-?\\d*(\\.\\d*)?\\s*$"));
            // An Integer field accepts "-42" but refuses "4.2". Fields of other types get no
            // validator.
            static const QRegularExpression intRe(QStringLiteral("^\\s*-?\\d*\\s*$"));
            if (rs->fieldType(f) == FieldType::Float)
                e->setValidator(new QRegularExpressionValidator(floatRe, e));
            else if (rs->fieldType(f) == FieldType::Integer)
                e->setValidator(new QRegularExpressionValidator(intRe, e));
        }
        const GridColumn& col = m_grid->column(index.column());
        // The editor aligns its text the way the model aligns the cell.
        e->setAlignment(m_grid->model()->data(index, Qt::TextAlignmentRole).value<Qt::Alignment>());
        if (col.editButton) {
            QAction* a = e->addAction(KitIcon(QStringLiteral("picker")), QLineEdit::TrailingPosition);
            a->setObjectName(QStringLiteral("actEditButton"));
            // Row and column are fixed when the editor is made, so the button reports the cell the
            // editor was opened on.
            const int row = index.row();
            const int column = index.column();
            // Using the grid as context ends the connection when the grid is destroyed.
            QObject::connect(a, &QAction::triggered, m_grid,
                             [g = m_grid, row, column] { emit g->editButtonClicked(row, column); });
        }
        return e;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // Editors that are not QLineEdit get no text.
        if (auto* e = qobject_cast<QLineEdit*>(editor))
            e->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (!e)
            return;
        if (e->text() == index.data(Qt::EditRole).toString())
            return; // untouched: the row does not enter edit
        model->setData(index, e->text(), Qt::EditRole);
    }

  protected:
    // Key presses reach this filter before the line editor sees them. Enter goes to onEditorEnter
    // first: if it takes the text, the editor closes without committing. Otherwise, when Enter
    // moves to the next cell, the text is committed and Qt is asked to edit the next item.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* e = qobject_cast<QLineEdit*>(object);
        if (e && event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            const QModelIndex cur = m_grid->view()->currentIndex();
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
                if (m_grid->onEditorEnter && cur.isValid() &&
                    m_grid->onEditorEnter(cur.row(), cur.column(), e->text())) {
                    emit closeEditor(e, NoHint);
                    return true;
                }
                // When neither case applies, Enter falls through to the base filter, which commits
                // the text and closes the editor in the usual Qt way.
                if (m_grid->enterMovesToNextCell()) {
                    emit commitData(e);
                    emit closeEditor(e, EditNextItem);
                    return true;
                }
            } else if (ke->key() == Qt::Key_F2 && cur.isValid() && m_grid->column(cur.column()).editButton) {
                emit m_grid->editButtonClicked(cur.row(), cur.column());
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

  private:
    DataGrid* m_grid;
    // The map is mutable because createEditor and destroyEditor are const overrides that must
    // update it.
    mutable QHash<QWidget*, QPersistentModelIndex> m_editors;
};

// The footer row, painted under the columns it belongs to. ------------------------------

class DataGridFooter final : public QWidget {
  public:
    explicit DataGridFooter(DataGrid* grid) : QWidget(grid), m_grid(grid) {
        setObjectName(QStringLiteral("gridFooter"));
        // paintEvent fills the whole rect itself, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The height is one grid row plus one pixel for the top line; the layout stretches the width.
    QSize sizeHint() const override { return {100, m_grid->rowHeight() + 1}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor back = palette().color(QPalette::ToolTipBase);
        const QColor line(0xd3, 0xdd, 0xe8);
        p.fillRect(rect(), back);
        p.setPen(line);
        p.drawLine(0, 0, width(), 0);

        QTableView* v = m_grid->view();
        QHeaderView* h = v->horizontalHeader();
        // x0 is where the view's viewport starts, in footer coordinates. It grows by the indicator
        // column's width when that column is shown. sectionViewportPosition already takes
        // horizontal scrolling into account, so the footer cells scroll with the columns.
        const int x0 = v->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        // Clipping to the viewport's span keeps cells that are scrolled partly away from drawing
        // over the indicator area or past the view's right edge.
        p.setClipRect(QRect(x0, 0, v->viewport()->width(), height()));
        for (int c = 0; c < m_grid->columnCount(); ++c) {
            // Hidden columns get neither a separator line nor text.
            if (h->isSectionHidden(c))
                continue;
            const QRect cell(x0 + h->sectionViewportPosition(c), 1, h->sectionSize(c), height() - 1);
            p.setPen(line);
            p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
            const QString t = m_grid->footerText(c);
            // A column without footer text still gets its separator line.
            if (t.isEmpty())
                continue;
            const GridColumn& col = m_grid->column(c);
            // Sum and Count footers are always right-aligned. Otherwise a horizontal alignment set
            // on the footer wins, then the column's own, and left is used when neither has one.
            Qt::Alignment a = col.alignment & Qt::AlignHorizontal_Mask;
            if (col.footer.kind == GridFooter::Kind::Sum || col.footer.kind == GridFooter::Kind::Count)
                a = Qt::AlignRight;
            else if (col.footer.alignment & Qt::AlignHorizontal_Mask)
                a = col.footer.alignment & Qt::AlignHorizontal_Mask;
            else if (a == Qt::Alignment())
                a = Qt::AlignLeft;
            p.setPen(palette().color(QPalette::ToolTipText));
            // The text keeps 6 pixels of padding on each side and is centred vertically.
            p.drawText(cell.adjusted(6, 0, -6, 0), int(a | Qt::AlignVCenter), t);
        }
    }

  private:
    DataGrid* m_grid;
};

// The find dialog (Ctrl+F). --------------------------------------------------------------

class DataGridFind final : public QDialog {
  public:
    explicit DataGridFind(DataGrid* grid)
        : QDialog(grid, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_grid(grid) {
        setObjectName(QStringLiteral("dlgFind"));
        setWindowTitle(QStringLiteral("查找"));
        // Closing the dialog deletes it.
        setAttribute(Qt::WA_DeleteOnClose);
        edtFind = new QLineEdit(this);
        edtFind->setObjectName(QStringLiteral("edtFind"));
        cboColumn = new QComboBox(this);
        cboColumn->setObjectName(QStringLiteral("cboColumn"));
        lblResult = new QLabel(this);
        lblResult->setObjectName(QStringLiteral("lblResult"));
        lblResult->setStyleSheet(QStringLiteral("color: #c0392b;"));
        auto* btnFindNext = new QPushButton(QStringLiteral("查找下一个"), this);
        btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
        btnFindNext->setDefault(true);
        auto* btnClose = new QPushButton(QStringLiteral("关闭"), this);
        btnClose->setObjectName(QStringLiteral("btnClose"));

        auto* form = new QGridLayout;
        form->addWidget(new QLabel(QStringLiteral("查找内容："), this), 0, 0);
        form->addWidget(edtFind, 0, 1);
        form->addWidget(new QLabel(QStringLiteral("查找范围："), this), 1, 0);
        form->addWidget(cboColumn, 1, 1);
        form->setColumnMinimumWidth(1, 220);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(lblResult, 1);
        buttons->addWidget(btnFindNext);
        buttons->addWidget(btnClose);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(buttons);

        connect(btnFindNext, &QPushButton::clicked, this, &DataGridFind::findNext);
        connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
        refreshColumns();
    }

    // Rebuilds the column choice from the visible columns and keeps the previous choice by its
    // text; if that column is gone, the choice falls back to all columns. Each item's data is the
    // column index, with -1 meaning all columns.
    void refreshColumns() {
        const QString before = cboColumn->currentText();
        cboColumn->clear();
        cboColumn->addItem(QStringLiteral("全部列"), -1);
        for (int c : m_grid->visibleColumns())
            cboColumn->addItem(m_grid->titleText(c).replace(u'|', u' '), c);
        const int i = cboColumn->findText(before);
        cboColumn->setCurrentIndex(i < 0 ? 0 : i);
    }

    // Searches from the row after the current one, then once more from the top. E.g. with current
    // row 5 and a match only in row 2, the search from 6 fails and the search from 0 returns 2.
    // With no current row, start is 0 and the second pass is skipped.
    void findNext() {
        const QString t = edtFind->text();
        if (t.isEmpty())
            return;
        const int column = cboColumn->currentData().toInt();
        const int start = m_grid->currentRow() + 1;
        int r = m_grid->findText(t, column, start);
        if (r < 0 && start > 0)
            r = m_grid->findText(t, column, 0); // from the top again
        if (r < 0) {
            lblResult->setText(QStringLiteral("没有找到“%1”").arg(t));
            return;
        }
        lblResult->clear();
        // The move goes through the record set, and the view follows through currentMoved. A
        // chosen column also becomes the current cell.
        m_grid->setCurrentRow(r);
        if (column >= 0)
            m_grid->setCurrentColumn(column);
    }

    // Public so that showFindDialog can focus the search text and select it.
    QLineEdit* edtFind;
    QComboBox* cboColumn;
    QLabel* lblResult;

  private:
    DataGrid* m_grid;
};

// DataGrid -------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("grid"));
    // The model, view, delegate, footer and scroll bar all have the grid as parent.
    m_model = new RecordSetModel(this);
    m_view = new DataGridView(this);
    m_view->setObjectName(QStringLiteral("gridView"));
    m_view->setModel(m_model);
    m_delegate = new DataGridDelegate(this);
    m_view->setItemDelegate(m_delegate);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setSectionsMovable(false);
    m_view->horizontalHeader()->setMinimumSectionSize(24);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setMinimumSectionSize(16);
    m_view->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    // The indicator column is 18 pixels wide and stays hidden until setIndicatorVisible turns it
    // on.
    m_view->verticalHeader()->setFixedWidth(18);
    m_view->verticalHeader()->setVisible(false);
    // Giving focus to the grid gives it to the view, which is where focusInEvent opens the editor.
    setFocusProxy(m_view);

    m_footer = new DataGridFooter(this);
    m_footer->setVisible(false);
    // When a footer is shown, the view's own horizontal bar is switched off and this bar, placed
    // below the footer, mirrors it, so the footer sits directly under the rows.
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->setObjectName(QStringLiteral("gridScrollBar"));
    m_hbar->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_hbar);

    // rowsLeaving and rowsLeft bracket a removal: m_leaving goes up, then down again, and never
    // below zero.
    connect(m_model, &RecordSetModel::currentMoved, this, &DataGrid::syncViewToRecord);
    connect(m_model, &RecordSetModel::rowsLeaving, this, &DataGrid::rowsLeaving);
    connect(m_model, &RecordSetModel::rowsLeft, this, [this] {
        if (m_leaving > 0)
            --m_leaving;
    });
    // Sums are only marked stale here; footerValue recomputes them when the footer next paints.
    connect(m_model, &RecordSetModel::valuesChanged, this, [this] {
        m_footerDirty = true;
        m_footer->update();
    });
    // Widths only grow across a reset: a column at 120 pixels that fits to 90 gets its 120 back.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Grow the auto-sized columns to what the new rows need.
        QVector<int> before;
        for (int c = 0; c < columnCount(); ++c)
            before << m_view->columnWidth(c);
        fitColumns();
        for (int c = 0; c < columnCount(); ++c)
            if (m_view->columnWidth(c) < before.value(c))
                m_view->setColumnWidth(c, before[c]);
        if (m_find)
            m_find->refreshColumns();
    });
    // Each change of the view's current row reaches viewCurrentChanged, which gets -1 when there
    // is no current index.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                viewCurrentChanged(cur.isValid() ? cur.row() : -1);
            });

    QHeaderView* h = m_view->horizontalHeader();
    // A resize made while m_syncing is off comes from the user, so the column is marked user-sized
    // and fitColumns no longer sizes it. The footer repaints to follow the new width.
    connect(h, &QHeaderView::sectionResized, this, [this](int index, int, int) {
        if (!m_syncing && index >= 0 && index < m_userSized.size())
            m_userSized[index] = true;
        m_footer->update();
    });
    connect(h, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));
    QScrollBar* inner = m_view->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, &DataGrid::syncScrollBar);
    // The two bars mirror each other. Each handler sets the other bar only when the values differ,
    // which stops them setting each other in a loop.
    connect(inner, &QScrollBar::valueChanged, this, [this](int v) {
        if (m_hbar->value() != v)
            m_hbar->setValue(v);
        m_footer->update();
    });
    connect(m_hbar, &QScrollBar::valueChanged, this, [this](int v) {
        if (m_view->horizontalScrollBar()->value() != v)
            m_view->horizontalScrollBar()->setValue(v);
    });
    // Takes the selection mode and edit triggers from the model's read-only state.
    applyReadOnly();
}

DataGrid::~DataGrid() = default;

// Data ---------------------------------------------------------------------------------------

void DataGrid::setRecordSet(RecordSet* rs) {
    m_model->setRecordSet(rs);
}

RecordSet* DataGrid::recordSet() const {
    return m_model->recordSet();
}

int DataGrid::rowCount() const {
    return m_model->rowCount();
}

QTableView* DataGrid::view() const {
    return m_view;
}

// Columns ------------------------------------------------------------------------------------

void DataGrid::setColumns(const QVector<GridColumn>& columns) {
    // m_syncing keeps the hide and show calls below, which resize sections, from marking columns
    // as user-sized. The new columns start with no user sizes.
    m_syncing = true;
    m_model->setColumns(columns);
    m_userSized = QVector<bool>(columns.size(), false);
    for (int c = 0; c < columns.size(); ++c)
        m_view->setColumnHidden(c, !columns[c].visible);
    m_syncing = false;
    fitColumns();
    // Unless setFooterVisible has already decided, the footer shows when any column has a footer
    // kind other than None.
    if (!m_footerForced)
        m_footerWanted = std::any_of(columns.begin(), columns.end(), [](const GridColumn& c) {
            return c.footer.kind != GridFooter::Kind::None;
        });
    updateFooterVisibility();
    if (m_find)
        m_find->refreshColumns();
}

int DataGrid::columnCount() const {
    return int(m_model->columns().size());
}

// The index is used directly, so callers pass 0 to columnCount()-1.
const GridColumn& DataGrid::column(int index) const {
    return m_model->columns()[index];
}

// Compares the field names without regard to case and returns the first matching column, or -1.
int DataGrid::columnOfField(const QString& field) const {
    const auto& cols = m_model->columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Sets both the model's visible flag and the view's hidden state so the two agree. Indexes out of
// range are ignored.
void DataGrid::setColumnVisible(int index, bool visible) {
    if (index < 0 || index >= columnCount())
        return;
    m_model->columnRef(index).visible = visible;
    m_view->setColumnHidden(index, !visible);
    m_footer->update();
    if (m_find)
        m_find->refreshColumns();
}

bool DataGrid::isColumnVisible(int index) const {
    return index >= 0 && index < columnCount() && !m_view->isColumnHidden(index);
}

QVector<int> DataGrid::visibleColumns() const {
    QVector<int> out;
    for (int c = 0; c < columnCount(); ++c)
        if (!m_view->isColumnHidden(c))
            out << c;
    return out;
}

void DataGrid::setColumnWidth(int index, int width) {
    // A width set from code is not a user sizing, so m_syncing hides it from the sectionResized
    // handler.
    m_syncing = true;
    m_view->setColumnWidth(index, width);
    m_syncing = false;
}

int DataGrid::columnWidth(int index) const {
    return m_view->columnWidth(index);
}

// A width set on the column wins, and a column the user resized keeps its width. Any other column
// gets the widest of: each bold title line plus 28, the text of its first 200 rows plus 18, and a
// Text footer plus 18, clamped to 48..360. E.g. a 60-pixel title and cells up to 150 pixels give
// 168.
void DataGrid::fitColumns() {
    QFont titleFont = m_view->horizontalHeader()->font();
    titleFont.setBold(true);
    const QFontMetrics tfm(titleFont);
    const QFontMetrics fm(m_view->font());
    const int sample = std::min(rowCount(), 200);
    m_syncing = true;
    for (int c = 0; c < columnCount(); ++c) {
        const GridColumn& col = column(c);
        if (col.width > 0) {
            m_view->setColumnWidth(c, col.width);
            continue;
        }
        if (m_userSized.value(c))
            continue;
        int w = 0;
        for (const QString& line : col.title.split(u'|'))
            w = std::max(w, tfm.horizontalAdvance(line) + 28);
        for (int r = 0; r < sample; ++r)
            w = std::max(w, fm.horizontalAdvance(m_model->text(r, c)) + 18);
        if (col.footer.kind == GridFooter::Kind::Text)
            w = std::max(w, tfm.horizontalAdvance(col.footer.text) + 18);
        m_view->setColumnWidth(c, std::clamp(w, 48, 360));
    }
    m_syncing = false;
}

void DataGrid::setColumnsFitWidth(bool on) {
    // Stretch shares the view's width among the columns; Interactive lets the user drag the
    // widths.
    m_view->horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

// Look ---------------------------------------------------------------------------------------

void DataGrid::setRowHeight(int pixels) {
    // The height never drops below 16, the vertical header's minimum. The footer's geometry is
    // refreshed because its size hint is taken from the row height.
    m_rowHeight = std::max(16, pixels);
    m_view->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    m_footer->updateGeometry();
}

int DataGrid::rowHeight() const {
    return m_rowHeight;
}

void DataGrid::setIndicatorVisible(bool on) {
    m_model->setIndicator(on);
    m_view->verticalHeader()->setVisible(on);
}

void DataGrid::setRowTextColor(std::function<QColor(const RecordSet&, int)> fn) {
    // The viewport repaints so that the new colours show at once.
    m_model->setRowTextColor(std::move(fn));
    m_view->viewport()->update();
}

// Footer -------------------------------------------------------------------------------------

void DataGrid::setFooterVisible(bool visible) {
    // Once set here, the choice also holds over the footer kinds of later setColumns calls.
    m_footerForced = true;
    m_footerWanted = visible;
    updateFooterVisibility();
}

bool DataGrid::isFooterVisible() const {
    // Returns whether a footer is wanted, not whether the widget is on screen now.
    return m_footerWanted;
}

void DataGrid::updateFooterVisibility() {
    m_footer->setVisible(m_footerWanted);
    m_view->setHorizontalScrollBarPolicy(m_footerWanted ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    syncScrollBar();
}

void DataGrid::syncScrollBar() {
    QScrollBar* inner = m_view->horizontalScrollBar();
    // The own bar copies the inner bar's range, steps and position. It shows only when a footer is
    // wanted and the content is wider than the viewport.
    m_hbar->setRange(inner->minimum(), inner->maximum());
    m_hbar->setPageStep(inner->pageStep());
    m_hbar->setSingleStep(inner->singleStep());
    m_hbar->setValue(inner->value());
    m_hbar->setVisible(m_footerWanted && inner->maximum() > inner->minimum());
}

void DataGrid::setSumsActive(bool active) {
    // footerText shows Sum and Count values only while this is on.
    m_sumsActive = active;
    m_footer->update();
}

// Refills the mutable cache from a const method. Count takes the record set's record count, and
// Sum the record set's sum of the column's field (0 when the column has no field). Other kinds, or
// no record set, give 0.
void DataGrid::recomputeFooter() const {
    const RecordSet* rs = recordSet();
    m_footerValues = QVector<double>(columnCount(), 0.0);
    for (int c = 0; c < columnCount(); ++c) {
        const GridColumn& col = column(c);
        if (!rs)
            continue;
        if (col.footer.kind == GridFooter::Kind::Count) {
            m_footerValues[c] = rs->recordCount();
        } else if (col.footer.kind == GridFooter::Kind::Sum) {
            const int f = m_model->fieldOf(c);
            m_footerValues[c] = f >= 0 ? rs->sum(f) : 0;
        }
    }
    m_footerDirty = false;
}

double DataGrid::footerValue(int column) const {
    if (column < 0 || column >= columnCount())
        return 0;
    // Recomputes when the cache is stale or was built for a different number of columns.
    if (m_footerDirty || m_footerValues.size() != columnCount())
        recomputeFooter();
    return m_footerValues[column];
}

// Text footers always show their text. Sum and Count show only while sums are active and an open
// record set exists, formatted with the footer's DisplayFormat.
QString DataGrid::footerText(int column) const {
    if (column < 0 || column >= columnCount())
        return {};
    const GridFooter& f = this->column(column).footer;
    switch (f.kind) {
    case GridFooter::Kind::None:
        return {};
    case GridFooter::Kind::Text:
        return f.text;
    case GridFooter::Kind::Sum:
    case GridFooter::Kind::Count: {
        const RecordSet* rs = recordSet();
        if (!m_sumsActive || !rs || !rs->isOpen())
            return {};
        return DisplayFormat(f.format).number(footerValue(column));
    }
    }
    return {};
}

// Editing ------------------------------------------------------------------------------------

void DataGrid::setReadOnly(bool readOnly) {
    m_model->setReadOnly(readOnly);
    applyReadOnly();
}

bool DataGrid::isReadOnly() const {
    return m_model->isReadOnly();
}

// Pushes the text of each open editor whose cell still exists into the model without closing the
// editor; setModelData skips text that was not changed.
void DataGrid::commitEditor() {
    for (const auto& [editor, index] : m_delegate->openEditors())
        if (editor && index.isValid())
            emit m_delegate->commitData(editor);
}

void DataGrid::rowsLeaving(int first, int last) {
    // The counter is raised before the editors close, so no new editor can open on the row Qt
    // makes current. E.g. when rows 3..5 leave, editors on those rows close, and so does any
    // editor whose cell is already gone.
    ++m_leaving;
    // Closed without writing: Qt would otherwise write the typed text into
    // whatever row sits at the editor's place once this one is gone.
    for (const auto& [editor, index] : m_delegate->openEditors())
        if (editor && (!index.isValid() || (index.row() >= first && index.row() <= last)))
            emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Read-only grids select whole rows and never edit. Editable grids select single cells and open
// the editor on a change of current cell, a double-click, a click on a selected cell, the edit key
// or any key. Both paths end by syncing the view to the record set's row.
void DataGrid::applyReadOnly() {
    if (isReadOnly()) {
        // An editor left open would go on taking typing into a grid that may
        // no longer change: it closes without writing.
        for (const auto& [editor, index] : m_delegate->openEditors())
            if (editor)
                emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    } else {
        m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        m_view->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                                QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    }
    // In a focused editable grid this also opens the editor of the current cell.
    syncViewToRecord(currentRow());
}

// Current row --------------------------------------------------------------------------------

int DataGrid::currentRow() const {
    const RecordSet* rs = recordSet();
    // The grid's current row is the record set's record number, or -1 without a record set.
    return rs ? rs->recNo() : -1;
}

bool DataGrid::setCurrentRow(int row) {
    RecordSet* rs = recordSet();
    // Returns false when there is no record set or the seek fails. The view follows through
    // currentMoved.
    return rs && rs->seek(row);
}

int DataGrid::currentColumn() const {
    const QModelIndex cur = m_view->currentIndex();
    return cur.isValid() ? cur.column() : -1;
}

void DataGrid::setCurrentColumn(int column) {
    const int row = currentRow();
    if (row < 0 || column < 0 || column >= columnCount())
        return;
    // m_syncing stops viewCurrentChanged from seeking again while the view moves within the same
    // row.
    m_syncing = true;
    m_view->setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

void DataGrid::moveUp() {
    // The view follows the move through currentMoved.
    if (RecordSet* rs = recordSet())
        rs->prior();
}

void DataGrid::moveDown() {
    if (RecordSet* rs = recordSet())
        rs->next();
}

void DataGrid::syncViewToRecord(int row) {
    // Restoring the earlier flag, rather than clearing it, keeps an outer syncing step protected.
    const bool before = m_syncing;
    m_syncing = true;
    QItemSelectionModel* sel = m_view->selectionModel();
    // A row outside the model clears the selection. Otherwise the current column is kept if it is
    // shown; if not, the first visible column is used, or 0 when none is visible.
    if (row < 0 || row >= m_model->rowCount()) {
        sel->clear();
    } else {
        int col = currentColumn();
        if (col < 0 || m_view->isColumnHidden(col)) {
            const QVector<int> vis = visibleColumns();
            col = vis.isEmpty() ? 0 : vis.first();
        }
        const QModelIndex idx = m_model->index(row, col);
        // A read-only grid selects the whole row, and an editable one selects only the cell.
        if (isReadOnly())
            sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
        m_view->scrollTo(idx);
        // A focused editable grid shows the editor of its current cell, also
        // when the editor closed because its row went away.
        if (!isReadOnly() && m_leaving == 0 && m_view->hasFocus() && !m_view->isEditing() &&
            (m_model->flags(idx) & Qt::ItemIsEditable))
            m_view->edit(idx);
    }
    m_syncing = before;
    // currentRowChanged is emitted for every sync, including -1 or an out-of-range row after the
    // selection was cleared.
    emit currentRowChanged(row);
}

// Runs when the user moves the view's current row, and asks the record set to seek there. When the
// seek is refused, the view goes back to the record set's row.
void DataGrid::viewCurrentChanged(int row) {
    // While rows leave, the view moves its current cell off them by itself;
    // the record set picks its own row and the grid follows it afterwards.
    if (m_syncing || m_leaving > 0 || row < 0)
        return;
    RecordSet* rs = recordSet();
    if (!rs || rs->recNo() == row)
        return;
    try {
        if (!rs->seek(row))
            syncViewToRecord(rs->recNo());
    } catch (...) {
        // A row that cannot be posted keeps the grid where it was; the error
        // goes to the application's handler from the event loop.
        syncViewToRecord(rs->recNo());
        // The exception is rethrown from a zero-delay timer, after this slot has returned and the
        // view is back in place.
        std::exception_ptr error = std::current_exception();
        QTimer::singleShot(0, this, [error] { std::rethrow_exception(error); });
    }
}

// The grid as shown ----------------------------------------------------------------------------

QString DataGrid::titleText(int column) const {
    // Columns out of range give an empty title.
    return column >= 0 && column < columnCount() ? this->column(column).title : QString();
}

QString DataGrid::cellText(int row, int column) const {
    return m_model->text(row, column);
}

// A case-insensitive substring search of the shown text, in one column or in all visible columns,
// starting at fromRow (a negative fromRow is read as 0). Returns the first matching row or -1, and
// empty text never matches.
int DataGrid::findText(const QString& text, int column, int fromRow) const {
    if (text.isEmpty())
        return -1;
    // A given column is searched even when it is hidden.
    const QVector<int> cols = column >= 0 ? QVector<int>{column} : visibleColumns();
    for (int r = std::max(0, fromRow); r < rowCount(); ++r)
        for (int c : cols)
            if (m_model->text(r, c).contains(text, Qt::CaseInsensitive))
                return r;
    return -1;
}

void DataGrid::showFindDialog() {
    // The dialog is built once and reused. Each call brings it to the front and selects the old
    // search text, so typing replaces it.
    if (!m_find)
        m_find = new DataGridFind(this);
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
    m_find->edtFind->setFocus();
    m_find->edtFind->selectAll();
}
