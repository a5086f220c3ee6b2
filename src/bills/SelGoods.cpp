/*
 * Implements the item picker: a search box, category and brand trees, and a goods list filled
 * through PagedList. Typing runs the shared goods search; when the new text contains the previous
 * one, the rows already read are narrowed in memory instead of being fetched again. Choosing a
 * tree node lists the items whose type or brand code starts with that node's code. The key preview
 * maps Enter, F1 to F4, the arrows and Esc. btnOkClick copies the current row into the Sel fields
 * and accepts. The pager is closed with the dialog and stopped before its RecordSet is deleted.
 */
#include "bills/SelGoods.h"

#include "app/MainDM.h"
#include "bills/PickerFrame.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "lib/DBFun.h"
#include "widgets/CodeTree.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyNav.h"
#include "widgets/TypeTree.h"

#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// Each backslash, % and _ gets a backslash in front, and a % is appended, so that under escape
// '\\' the text matches only as a literal prefix: "01_" becomes "01\\_%".
QString LikePrefix(const QString& prefix) {
    QString escaped;
    escaped.reserve(prefix.size() + 4);
    for (const QChar c : prefix) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return escaped + u'%';
}

// TfrmSelGoods -----------------------------------------------------------------------------

namespace {

const QString kGoodsColumns = QStringLiteral(
    "g.spno, g.spname, g.spmodal, g.spdw, g.hlpcode, g.barcode, t.typename, b.brandname, g.mm");
// goods is "goods g" or the search's way to it (see GoodsSearch::table).
QString GoodsFrom(const QString& goods = QStringLiteral("goods g")) {
    // The first left join is wrapped in parentheses before the brand join is added to it.
    return u'(' + goods +
           QStringLiteral(" left join goodstype t on g.typeno=t.typeno) left join brand b on g.brandno=b.brandno");
}

QList<FieldDef> GoodsFields() {
    QList<FieldDef> f;
    for (const char* name :
         {"spno", "spname", "spmodal", "spdw", "hlpcode", "barcode", "typename", "brandname", "mm"})
        f.push_back({QString::fromLatin1(name), FieldType::Text});
    return f;
}

} // namespace

void ShowWholeNames(CodeTree* tv) {
    tv->header()->setStretchLastSection(false);
    // The first column sizes to its contents rather than to the view, so long names are shown
    // whole; the last section does not stretch.
    tv->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

namespace {

// Lower case for ASCII letters only: "like" compares the way this does.
char16_t FoldAscii(char16_t c) {
    // Only A to Z are shifted by 32, so 'A' becomes 'a' and every other character stays as it is.
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

QString FoldAscii(const QString& text) {
    QString f = text;
    for (QChar& c : f)
        c = QChar(FoldAscii(c.unicode()));
    return f;
}

// True when text holds the folded text, comparing ASCII letters in any case.
bool HoldsFolded(QStringView text, QStringView folded) {
    const qsizetype n = text.size(), m = folded.size();
    // Every start position at which folded still fits is tried. An empty folded matches at once,
    // and text "AB12" holds "b1" starting at 1.
    for (qsizetype i = 0; i + m <= n; ++i) {
        qsizetype k = 0;
        while (k < m && FoldAscii(text[i + k].unicode()) == folded[k].unicode())
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

// The rows of a goods list in which a searched column holds the (folded) text.
QVector<QVector<QVariant>> RowsHolding(const RecordSet& rs, const QString& folded) {
    QVector<int> cols;
    for (const char* name : {"spno", "spname", "spmodal", "barcode", "hlpcode"})
        cols << rs.fieldIndex(QString::fromLatin1(name));
    QVector<QVector<QVariant>> kept;
    // A row is kept once, at the first searched column that holds the text; invalid values are
    // skipped.
    for (int r = 0; r < rs.recordCount(); ++r)
        for (int c : cols)
            if (const QVariant& v = rs.value(r, c); v.isValid() && HoldsFolded(v.toString(), folded)) {
                kept.push_back(rs.row(r));
                break;
            }
    return kept;
}

} // namespace

TfrmSelGoods::TfrmSelGoods(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmSelGoods"));
    setWindowTitle(QStringLiteral("选择商品"));

    // Top: the search box and the two buttons.
    QFrame* pnlTop =
        BuildSearchBar(this, QStringLiteral("输入编码、名称、型号、简码或条码"), lblHint, lblF1, edt, btnOk, btnCancel);

    // Left: categories and brands.
    pcTree = new QTabWidget(this);
    pcTree->setObjectName(QStringLiteral("pcTree"));
    tvType = new CodeTree;
    tvType->setObjectName(QStringLiteral("tvType"));
    tvBrand = new CodeTree;
    tvBrand->setObjectName(QStringLiteral("tvBrand"));
    for (CodeTree* t : {tvType, tvBrand})
        ShowWholeNames(t);
    pcTree->addTab(tvType, QStringLiteral("按类别(F2) "));
    pcTree->addTab(tvBrand, QStringLiteral("按品牌(F3) "));
    pcTree->setMinimumWidth(200);

    // Right: the goods.
    gbGoods = new QGroupBox(QStringLiteral("商品列表(F4)"), this);
    gbGoods->setObjectName(QStringLiteral("gbGoods"));
    grid = new DataGrid(gbGoods);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setIndicatorVisible(true);
    grid->setColumns({
        Column("spno", "商品编码").withWidth(92),
        Column("spname", "商品名称").withWidth(150),
        Column("spmodal", "商品型号").withWidth(100),
        Column("spdw", "计量单位").withWidth(66),
        Column("hlpcode", "拼音简码").withWidth(82),
        Column("barcode", "商品条码").withWidth(126),
        Column("typename", "商品类别").withWidth(84),
        Column("brandname", "品牌").withWidth(78),
        Column("mm", "备注").withWidth(100),
    });
    ADOQuery1 = new RecordSet(GoodsFields());
    grid->setRecordSet(ADOQuery1);
    // The set starts closed, so the list stays empty until a search or a tree node opens it.
    ADOQuery1->close();
    pager = new PagedList(ADOQuery1, dmMain->conn, PagedList::Mode::Background, this);
    auto* gbLayout = new QVBoxLayout(gbGoods);
    gbLayout->setContentsMargins(6, 8, 6, 6);
    gbLayout->addWidget(grid);

    LayOutPicker(this, pnlTop, pcTree, gbGoods, {256, 904});
    resize(1180, 620);

    setTabOrder(edt, btnOk);
    setTabOrder(btnOk, btnCancel);
    setTabOrder(btnCancel, pcTree);
    setTabOrder(pcTree, tvType);
    setTabOrder(tvType, tvBrand);
    setTabOrder(tvBrand, grid->view());

    connect(edt, &QLineEdit::textChanged, this, &TfrmSelGoods::edtChange);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSelGoods::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tvType, &CodeTree::nodeChanged, this, &TfrmSelGoods::tvTypeChange);
    connect(tvBrand, &CodeTree::nodeChanged, this, &TfrmSelGoods::tvBrandChange);
    // A double-click on a row chooses it; row -1, with no row hit, is ignored.
    connect(grid, &DataGrid::doubleClicked, this, [this](int row) {
        if (row >= 0)
            btnOkClick();
    });
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) { return FormKeyDown(e, target); });

    // Create: the category tab first, the trees filled, the list empty.
    pcTree->setCurrentIndex(0);
    LoadCodeRule(QStringLiteral("GOODSTYPE"), CodeRule);
    LoadTypeTree(tvType, QStringLiteral("goodstype"), CodeRule, QStringLiteral("全部类别"), TreeSelect::Keep);
    LoadBrandTree(tvBrand);
    edt->setFocus();
}

TfrmSelGoods::~TfrmSelGoods() {
    // The pager is stopped before the RecordSet it fills is deleted.
    pager->stop();
    delete ADOQuery1;
}

void TfrmSelGoods::done(int result) {
    // FormClose: the list is closed with the dialog.
    pager->close();
    TfrmModalBase::done(result);
}

bool TfrmSelGoods::FormKeyDown(QKeyEvent* e, QWidget* target) {
    // Plain Enter chooses the current row wherever the focus is.
    if (IsPlainEnter(e)) {
        btnOkClick();
        return true;
    }
    switch (e->key()) {
    case Qt::Key_F1:
        edt->setFocus();
        edt->selectAll();
        return true;
    case Qt::Key_F2:
        pcTree->setCurrentIndex(0);
        tvType->setFocus();
        return true;
    case Qt::Key_F3:
        pcTree->setCurrentIndex(1);
        tvBrand->setFocus();
        return true;
    case Qt::Key_F4:
        grid->view()->setFocus();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // From the search box the arrows move through the list; the grid and
        // the trees keep their own arrow keys.
        return ArrowMovesList(e, target == grid || grid->isAncestorOf(target) || target == tvType ||
                                     target == tvBrand, grid);
    case Qt::Key_Escape:
        btnCancel->click();
        return true;
    default:
        return false;
    }
}

void TfrmSelGoods::btnOkClick() {
    // With nothing listed or no current row, the dialog stays open and the Sel fields are
    // unchanged.
    if (ADOQuery1->isEmpty() || ADOQuery1->recNo() < 0)
        return;
    SelCode = ADOQuery1->fieldText(QStringLiteral("spno"));
    SelName = ADOQuery1->fieldText(QStringLiteral("spname"));
    SelModal = ADOQuery1->fieldText(QStringLiteral("spmodal"));
    SelUnit = ADOQuery1->fieldText(QStringLiteral("spdw"));
    SelBarcode = ADOQuery1->fieldText(QStringLiteral("barcode"));
    accept();
}

void TfrmSelGoods::edtChange() {
    const QString t = edt->text();
    // Emptying the box empties the list and forgets the last search, so the next text opens a
    // fresh one.
    if (t.isEmpty()) {
        m_searched.clear();
        pager->close();
        return;
    }
    // The same items as the front desk's quick search finds, in code order.
    const GoodsSearch s = GoodsSearchFilter(t, QStringLiteral("g"));
    SqlBinds binds(s.binds.begin(), s.binds.end());
    const QString folded = FoldAscii(t);
    // For example, after "ab", typing "abc" narrows the open list, since "abc" holds "ab".
    // Backspacing to "a" does not hold "ab", so the search is opened again.
    if (!m_searched.isEmpty() && ADOQuery1->isOpen() && HoldsFolded(folded, FoldAscii(m_searched))) {
        // Typing on: the items holding the longer text are among those listed
        // (and those still to be read), so the list is narrowed in memory at once.
        pager->narrow(RowsHolding(*ADOQuery1, folded), s.condition, binds);
    } else {
        pager->open(kGoodsColumns, GoodsFrom(s.table), s.condition, binds, s.key, QStringLiteral("spno"));
    }
    // Stored after each open or narrowing, so the next keystroke can compare against it.
    m_searched = t;
}

void TfrmSelGoods::listBy(const QString& column, const QString& code) {
    // Cleared so that typing after a tree listing opens a new search instead of narrowing the
    // tree's rows.
    m_searched.clear();
    // For example, node code "01" lists the items whose code starts with "01", in spno order.
    pager->open(
        kGoodsColumns, GoodsFrom(), QStringLiteral("g.") + column + QStringLiteral(" like :code escape '\\'"),
        {{QStringLiteral("code"), LikePrefix(code)}}, QStringLiteral("g.spno"), QStringLiteral("spno"));
}

void TfrmSelGoods::tvTypeChange() {
    // A change that leaves no node selected keeps the current list.
    if (tvType->selectedNode())
        listBy(QStringLiteral("typeno"), tvType->selectedCode());
}

void TfrmSelGoods::tvBrandChange() {
    if (tvBrand->selectedNode())
        listBy(QStringLiteral("brandno"), tvBrand->selectedCode());
}
