/*
 * Builds a report window from a ReportDef: a query group box with date and filter boxes four to a
 * row plus query and print buttons, and a result grid over a RecordSet the frame owns.
 * btnQueryClick gathers the boxes into ReportParams, then either fills the set from the
 * definition's compute function or opens the report query, shows its first kFirstRows rows and
 * reads the rest in kRowsATurn batches from a zero-interval single-shot timer. allRead ends every
 * load: it restores the caption, reapplies the chosen sort and turns the grid sums on. Printing,
 * export and sorting call finishLoading first so they see every row, and Enter moves focus along
 * the frame's own tab order.
 */
#include "widgets/ReportFrame.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "widgets/ColumnSetup.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/DisplayFormat.h"
#include "widgets/GridExport.h"
#include "widgets/GridPrinter.h"
#include "widgets/KeyNav.h"
#include "widgets/PickerEdit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Rows read for the first screen, and at each turn of the event loop after it.
constexpr int kFirstRows = 200;
constexpr int kRowsATurn = 4000;

// The report's footer kind picks the grid footer; a column with Footer::None keeps the footer that
// Column() gave it.
GridColumn ToGridColumn(const ReportColumn& c) {
    GridColumn g = Column(c.field, c.caption).withFormat(c.format).withWidth(c.width);
    switch (c.footer) {
    case ReportColumn::Footer::None:
        break;
    case ReportColumn::Footer::Text:
        g.footer = FooterText(c.footerText, c.footerRight ? Qt::AlignRight : Qt::Alignment());
        break;
    case ReportColumn::Footer::Sum:
        g.footer = FooterSum(c.footerFormat);
        break;
    case ReportColumn::Footer::Count:
        g.footer = FooterCount(c.footerFormat);
        break;
    }
    return g;
}

QLabel* Caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Object names per filter kind; a Text filter is named from its filter name, e.g. "amount" becomes
// "edtAmount", except "oper" and "djno", which have names of their own.
QString BoxName(const ReportFilter& f) {
    switch (f.kind) {
    case ReportFilter::Kind::PayType:
        return QStringLiteral("cboType");
    case ReportFilter::Kind::Member:
        return QStringLiteral("edtMember");
    case ReportFilter::Kind::GoodsType:
        return QStringLiteral("edtType");
    case ReportFilter::Kind::Brand:
        return QStringLiteral("edtBrand");
    case ReportFilter::Kind::Goods:
        return QStringLiteral("edtSp");
    case ReportFilter::Kind::Seller:
        return QStringLiteral("edtSeller");
    case ReportFilter::Kind::Text:
        break;
    }
    if (f.name == QLatin1String("oper"))
        return QStringLiteral("edtPsn");
    if (f.name == QLatin1String("djno"))
        return QStringLiteral("edtDjno");
    return QStringLiteral("edt") + f.name.left(1).toUpper() + f.name.mid(1);
}

// Numbers compare as numbers, Null first, everything else as text.
bool Less(const QVariant& a, const QVariant& b) {
    // Invalid and null count alike; when either side is null, a is less only when a alone is null,
    // so two nulls compare equal and keep their order under stable_sort.
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an && !bn;
    if (IsNumberVariant(a) && IsNumberVariant(b))
        return a.toDouble() < b.toDouble();
    // A number against text, or two texts, compare as locale-aware text.
    return a.toString().localeAwareCompare(b.toString()) < 0;
}

} // namespace

ReportFrame::ReportFrame(const ReportDef& def, QWidget* parent) : QWidget(parent), m_def(def) {
    setObjectName(QStringLiteral("frmReport"));

    // "操作区": created in tab order.
    gbQuery = new QGroupBox(QStringLiteral("操作区"), this);
    gbQuery->setObjectName(QStringLiteral("gbQuery"));
    // Today is read once so both defaults come from the same day.
    const QDate today = QDate::currentDate();
    edtSDT = new DateEdit(gbQuery);
    edtSDT->setObjectName(QStringLiteral("edtSDT"));
    // The start date means 00:00:00 and the end date 23:59:59, so the whole end day is inside the
    // range.
    edtSDT->setTimeOfDay(QTime(0, 0, 0));
    edtSDT->setDate(m_def.defaultFrom(today));
    edtEDT = new DateEdit(gbQuery);
    edtEDT->setObjectName(QStringLiteral("edtEDT"));
    edtEDT->setTimeOfDay(QTime(23, 59, 59));
    edtEDT->setDate(today);
    for (DateEdit* e : {edtSDT, edtEDT})
        e->setFixedWidth(130);

    struct Cell {
        QString caption;
        QWidget* box;
    };
    QVector<Cell> cells;
    // Without a date range the date boxes get no cell, so they stay out of the layout and the tab
    // order, yet params() still reads their dates.
    if (m_def.dateRange)
        cells = {{m_def.startCaption, edtSDT}, {m_def.endCaption, edtEDT}};
    else
        for (DateEdit* e : {edtSDT, edtEDT})
            e->hide();
    QVector<Cell> filterCells;
    for (const ReportFilter& f : m_def.filters) {
        QWidget* box = nullptr;
        if (f.kind == ReportFilter::Kind::Text) {
            auto* e = new QLineEdit(gbQuery);
            e->setFixedWidth(130);
            box = e;
        } else if (f.kind == ReportFilter::Kind::PayType) {
            auto* c = new QComboBox(gbQuery);
            // "全部" carries empty data, and params() drops empty values, so it means no filter on
            // this field.
            c->addItem(QStringLiteral("全部"), QString());
            c->setFixedWidth(130);
            box = c;
        } else {
            auto* e = new PickerEdit(gbQuery);
            e->setDisplay(PickerEdit::Display::NameOnly);
            e->setClearOnDelete(true);
            e->setFixedWidth(f.kind == ReportFilter::Kind::Seller ? 220 : 160);
            // The filter is copied into the lambda so each picker button opens with its own
            // definition.
            const ReportFilter filter = f;
            connect(e, &PickerEdit::buttonClicked, this, [this, filter] { openPicker(filter); });
            box = e;
        }
        box->setObjectName(BoxName(f));
        m_boxes.insert(f.name, box);
        filterCells.append({f.caption, box});
    }
    btnQuery = new QPushButton(m_def.queryCaption, gbQuery);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    btnPrint = new QPushButton(QStringLiteral("打印"), gbQuery);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    for (QPushButton* b : {btnQuery, btnPrint}) {
        b->setFixedHeight(32);
        b->setMinimumWidth(88);
        // With auto-default off, Enter in a box is not taken as a button click; keyDown moves the
        // focus instead.
        b->setAutoDefault(false);
    }

    // Up to four boxes a row; the buttons stand after the boxes that come
    // before them in tab order.
    auto* g = new QGridLayout(gbQuery);
    g->setContentsMargins(10, 8, 10, 8);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(8);
    QVector<Cell> before = cells;
    QVector<Cell> after;
    if (m_def.filtersAfterButtons)
        after = filterCells;
    else
        before += filterCells;
    constexpr int kPerRow = 4;
    int rows = 0;
    for (int i = 0; i < before.size(); ++i) {
        // Cell i goes to row i / 4 with its caption in column (i % 4) * 2 and its box beside it: i
        // = 5 lands in row 1, columns 2 and 3.
        const int r = i / kPerRow;
        const int c = (i % kPerRow) * 2;
        g->addWidget(Caption(before[i].caption, gbQuery), r, c);
        g->addWidget(before[i].box, r, c + 1);
        rows = r + 1;
    }
    // The buttons take the first column after the used pairs: 2 boxes give column 4, 4 or more
    // give column 8. They span every row of boxes.
    const int buttonColumn = std::min<int>(int(before.size()), kPerRow) * 2;
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(btnQuery);
    buttons->addWidget(btnPrint);
    for (const Cell& cell : after) {
        buttons->addSpacing(16);
        buttons->addWidget(Caption(cell.caption, gbQuery));
        buttons->addWidget(cell.box);
    }
    g->addLayout(buttons, 0, buttonColumn, std::max(1, rows), 1, Qt::AlignVCenter | Qt::AlignLeft);
    // The column after the buttons takes the spare width, so boxes and buttons stay packed to the
    // left.
    g->setColumnStretch(buttonColumn + 1, 1);

    // m_tabOrder follows the visual order; keyDown and focusNext walk it for Enter.
    m_tabOrder.clear();
    for (const Cell& c : before)
        m_tabOrder << c.box;
    m_tabOrder << btnQuery << btnPrint;
    for (const Cell& c : after)
        m_tabOrder << c.box;
    for (int i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);

    // The result.
    qryM = new RecordSet;
    // Closed so the grid shows no rows until the first query.
    qryM->close();
    gbResult = new QGroupBox(m_def.resultCaption, this);
    gbResult->setObjectName(QStringLiteral("gbResult"));
    grid = new DataGrid(gbResult);
    grid->setObjectName(QStringLiteral("grid"));
    QVector<GridColumn> columns;
    for (const ReportColumn& c : m_def.columns)
        columns << ToGridColumn(c);
    grid->setColumns(columns);
    grid->setRecordSet(qryM);
    // Saved column settings are applied after the columns exist so they have something to change.
    if (!m_def.settingsKey.isEmpty())
        LoadGridColumns(m_def.settingsKey, grid);
    auto* resultLayout = new QVBoxLayout(gbResult);
    resultLayout->setContentsMargins(6, 8, 6, 6);
    resultLayout->addWidget(grid);
    // The grid follows the last box or button in tab order.
    setTabOrder(m_tabOrder.last(), grid);

    split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->setChildrenCollapsible(false);
    split->addWidget(gbResult);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(8);
    root->addWidget(gbQuery);
    root->addWidget(split, 1);

    // The pop-up menu of the grid.
    popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    if (!m_def.settingsKey.isEmpty()) {
        actSetup = popup->addAction(QStringLiteral("设置显示项目"));
        actSetup->setObjectName(QStringLiteral("N1"));
        connect(actSetup, &QAction::triggered, this, &ReportFrame::setupClick);
    }
    actExport = popup->addAction(QStringLiteral("导出到 Excel"));
    actExport->setObjectName(QStringLiteral("Excel1"));
    connect(actExport, &QAction::triggered, this, [this] { exportClick(); });
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup->exec(grid->view()->viewport()->mapToGlobal(pos)); });

    if (m_def.sortable) {
        QHeaderView* h = grid->view()->horizontalHeader();
        h->setSectionsClickable(true);
        h->setSortIndicatorShown(true);
        h->setSortIndicator(-1, Qt::AscendingOrder);
        connect(h, &QHeaderView::sectionClicked, this, [this](int c) {
            // Clicking the sorted column again flips its direction; any other column starts
            // ascending.
            sortBy(c, c == m_sortColumn ? !m_sortAscending : true);
        });
    }

    prt = std::make_unique<GridPrinter>(grid);
    prt->setTitle(m_def.printTitle);
    prt->setLines(m_def.printLines);

    m_readTimer = new QTimer(this);
    // Each readMore restarts this single-shot timer, so every batch gets its own turn of the event
    // loop and typing and painting go on between them.
    m_readTimer->setSingleShot(true);
    m_readTimer->setInterval(0);
    connect(m_readTimer, &QTimer::timeout, this, &ReportFrame::readMore);

    connect(btnQuery, &QPushButton::clicked, this, &ReportFrame::btnQueryClick);
    connect(btnPrint, &QPushButton::clicked, this, &ReportFrame::btnPrintClick);
    // The preview sees keys before the focused widget; keyDown returns true to swallow a key.
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) { return keyDown(e, target); });
}

ReportFrame::~ReportFrame() {
    // Reading stops and the grid lets go of qryM before it is deleted, so neither the timer nor
    // the grid's model reaches a deleted set.
    stopReading();
    grid->setRecordSet(nullptr);
    delete qryM;
}

QWidget* ReportFrame::filterBox(const QString& name) const {
    return m_boxes.value(name);
}

void ReportFrame::setChoices(const QString& filter, const QList<QPair<QString, QString>>& choices) {
    auto* c = qobject_cast<QComboBox*>(filterBox(filter));
    if (!c)
        return;
    c->clear();
    c->addItem(QStringLiteral("全部"), QString());
    for (const auto& [code, name] : choices)
        c->addItem(name, code);
    c->setCurrentIndex(0);
}

void ReportFrame::setFilterValue(const QString& filter, const QString& code, const QString& name) {
    if (auto* e = qobject_cast<PickerEdit*>(filterBox(filter)))
        e->setValue(code, name);
}

ReportParams ReportFrame::params() const {
    ReportParams p;
    p.from = edtSDT->date();
    p.to = edtEDT->date();
    for (const ReportFilter& f : m_def.filters) {
        QWidget* box = filterBox(f.name);
        QString value;
        QString shown;
        if (auto* pe = qobject_cast<PickerEdit*>(box)) {
            // A reference filter applies only while its box shows a choice.
            if (!pe->text().isEmpty())
                value = pe->code();
            shown = pe->text();
        } else if (auto* le = qobject_cast<QLineEdit*>(box)) {
            value = le->text().trimmed();
            shown = value;
        } else if (auto* cb = qobject_cast<QComboBox*>(box)) {
            value = cb->currentData().toString();
            // The combo's text is shown only for a real choice, not for "全部".
            shown = value.isEmpty() ? QString() : cb->currentText();
        }
        if (!value.isEmpty())
            p.values.insert(f.name, value);
        if (!shown.isEmpty())
            p.shown.insert(f.name, shown);
    }
    return p;
}

void ReportFrame::btnQueryClick() {
    const ReportParams p = params();
    if (m_def.compute) {
        // Worked out in memory; an error leaves the grid as it was.
        const ReportRows rows = m_def.compute(p, progress);
        // Anything still being read from an earlier query is dropped before the computed rows
        // replace the set.
        stopReading();
        grid->setSumsActive(false);
        QList<FieldDef> fields;
        for (const QString& f : ReportFields(m_def))
            fields.append({f, FieldType::Variant});
        qryM->setFields(fields);
        qryM->loadRows(rows);
        allRead();
        emit queried();
        return;
    }
    auto q = std::make_unique<Query>(dmMain->conn);
    // Only kFirstRows are read at once, so the first screen appears quickly however big the
    // result.
    q->setFetchLimit(kFirstRows);
    OpenReport(m_def, *q, p); // an error leaves the grid as it was
    // Reading and sums are touched only after OpenReport returns, so a failed query leaves the
    // earlier result and its reading intact.
    stopReading();
    grid->setSumsActive(false);
    qryM->load(*q);
    // The query is kept only while it has more rows; otherwise it is destroyed when the function
    // returns.
    if (q->hasMore()) {
        m_reading = std::move(q);
        if (m_sortColumn >= 0)
            finishLoading(); // a sorted first screen needs every row
        else
            m_readTimer->start();
    }
    if (!m_reading)
        allRead();
    else
        gbResult->setTitle(m_def.resultCaption + QStringLiteral("（正在读取…）"));
    emit queried();
}

bool ReportFrame::isLoading() const {
    return bool(m_reading);
}

void ReportFrame::readMore() {
    if (!m_reading)
        return;
    try {
        // Each turn appends the query's rows() to qryM, so the query drops its held rows first and
        // every row is appended once.
        m_reading->dropRows();
        const bool more = m_reading->fetchMore(kRowsATurn);
        qryM->appendRows(m_reading->rows());
        if (more) {
            gbResult->setTitle(m_def.resultCaption +
                               QStringLiteral("（正在读取…已读 %1 行）").arg(qryM->recordCount()));
            m_readTimer->start();
            return;
        }
    } catch (const std::exception&) {
        // The rows shown stay; no sums over a part of the result.
        stopReading();
        gbResult->setTitle(m_def.resultCaption + QStringLiteral("（读取中断，结果不完整）"));
        throw;
    }
    m_reading.reset();
    allRead();
}

void ReportFrame::finishLoading() {
    if (!m_reading)
        return;
    m_readTimer->stop();
    m_reading->dropRows();
    // No row limit: everything left in the query is read in this one call.
    m_reading->fetchMore();
    qryM->appendRows(m_reading->rows());
    m_reading.reset();
    allRead();
}

void ReportFrame::stopReading() {
    m_readTimer->stop();
    m_reading.reset();
}

void ReportFrame::allRead() {
    gbResult->setTitle(m_def.resultCaption);
    if (m_sortColumn >= 0)
        sortBy(m_sortColumn, m_sortAscending);
    grid->setSumsActive(!qryM->isEmpty());
    emit loaded();
}

void ReportFrame::btnPrintClick() {
    finishLoading();
    prt->setVariables(m_def.printValues ? m_def.printValues(params()) : QStringList{DateRangeLine(params())});
    if (beforePrint)
        beforePrint();
    // The destructor runs afterPrint once beforePrint has run, even when the preview throws.
    struct After {
        ReportFrame* f;
        ~After() {
            if (f->afterPrint)
                f->afterPrint();
        }
    } after{this};
    prt->preview(window());
}

void ReportFrame::setupClick() {
    if (showSetup && !m_def.settingsKey.isEmpty())
        showSetup();
}

QString ReportFrame::exportClick() {
    finishLoading();
    return ExportGridToXls(grid, m_def.printTitle, window());
}

void ReportFrame::closeQueries() {
    stopReading();
    qryM->close();
}

void ReportFrame::sortBy(int column, bool ascending) {
    if (column < 0 || column >= grid->columnCount())
        return;
    finishLoading(); // before the new order is set: the rest arrives in the query's order
    m_sortColumn = column;
    m_sortAscending = ascending;
    grid->view()->horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder
                                                                         : Qt::DescendingOrder);
    // The header shows the new sort even when there are no rows, so the next result is sorted the
    // same way.
    if (!qryM->isOpen() || qryM->isEmpty())
        return;
    const int f = qryM->fieldIndex(grid->column(column).field);
    if (f < 0)
        return;
    QVector<QVector<QVariant>> rows = qryM->rows();
    // The stable sort keeps rows with equal keys in their previous order, e.g. rows sorted by date
    // keep that order within one customer after sorting by customer.
    std::stable_sort(rows.begin(), rows.end(), [f, ascending](const auto& a, const auto& b) {
        return ascending ? Less(a[f], b[f]) : Less(b[f], a[f]);
    });
    qryM->loadRows(rows);
}

void ReportFrame::openPicker(const ReportFilter& f) {
    if (!pick)
        return;
    QString code;
    QString name;
    if (pick(f, code, name))
        setFilterValue(f.name, code, name);
    // Focus returns to the filter box whether or not a value was chosen.
    if (QWidget* box = filterBox(f.name)) {
        box->activateWindow();
        box->setFocus();
    }
}

void ReportFrame::focusNext(QWidget* from) {
    // A widget outside the frame's list falls back to FocusNextControl; Enter on the last entry
    // moves to the grid.
    const qsizetype i = m_tabOrder.indexOf(from);
    if (i < 0) {
        FocusNextControl(from);
        return;
    }
    if (i + 1 < m_tabOrder.size())
        m_tabOrder[i + 1]->setFocus(Qt::TabFocusReason);
    else
        grid->setFocus(Qt::TabFocusReason);
}

bool ReportFrame::keyDown(QKeyEvent* e, QWidget* target) {
    if (!IsPlainEnter(e))
        return false;
    // The box whose key this is (a date box's inner line edit belongs to it).
    QWidget* box = nullptr;
    // Matching ancestors lets a DateEdit's inner line edit find its box; the loop keeps the last
    // match in the list.
    for (QWidget* w : m_tabOrder)
        if (w == target || w->isAncestorOf(target))
            box = w;
    if (!box || qobject_cast<QPushButton*>(box))
        return false; // buttons press themselves
    // An empty picker box keeps the Enter so PickerEdit opens its picker.
    if (auto* pe = qobject_cast<PickerEdit*>(box); pe && pe->text().isEmpty())
        return false; // opens its picker
    if (auto* cb = qobject_cast<QComboBox*>(box); cb && cb->view() && cb->view()->isVisible())
        return false; // chooses in the open list
    focusNext(box);
    return true;
}
