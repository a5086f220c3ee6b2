/*
 * Shows the goods catalogue as a tab page. Choosing a category in the tree reopens the paged list
 * ADOQuery1 with the goods whose category code starts with the chosen one, each row joined to the
 * names of its category and brand. The record set writes straight into table goods by spno, and
 * only through the columns of kWritten. The goods editor appends to or edits its current row and
 * posts it, and the before-post hook fills the two joined names so the grid shows them without
 * reading the list again. The pager runs in the background, so it is stopped before the record set
 * is deleted and closed when the page closes.
 */
#include "masterdata/Goods.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "bills/SelGoods.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "db/SqlError.h"
#include "lib/DBFun.h"
#include "masterdata/GoodsMdy.h"
#include "widgets/CodeTree.h"
#include "widgets/DataGrid.h"
#include "widgets/PagedList.h"
#include "widgets/PickerEdit.h"
#include "widgets/ToolBar.h"
#include "widgets/TypeTree.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The columns the editor writes, in its order of assignment.
const QStringList kWritten = {
    QStringLiteral("spno"),    QStringLiteral("spname"),  QStringLiteral("spmodal"),
    QStringLiteral("spdw"),    QStringLiteral("hlpcode"), QStringLiteral("barcode"),
    QStringLiteral("typeno"),  QStringLiteral("brandno"), QStringLiteral("inprice"),
    QStringLiteral("xsprice"), QStringLiteral("lsprice"), QStringLiteral("vipprice"),
    QStringLiteral("score"),   QStringLiteral("mm")};

// The names of the category and the brand come with each row (an item whose
// code has no match gets Null: the column stays empty).
const QString kColumns = QStringLiteral(
    "g.spno, g.spname, g.spmodal, g.spdw, g.hlpcode, g.barcode, g.typeno, g.brandno, g.inprice, g.xsprice, "
    "g.lsprice, g.vipprice, g.score, g.mm, t.typename as _typename, b.brandname as _brandname");
// Both joins are left joins, so every goods row is listed whatever its category and brand codes
// hold.
const QString kFrom = QStringLiteral(
    "(goods g left join goodstype t on g.typeno=t.typeno) left join brand b on g.brandno=b.brandno");

// The field list of ADOQuery1. Each written column is typed Float when its name ends in "price" or
// is "score", so "inprice" and "vipprice" are numbers while "spno" and "mm" are text. The two
// joined names follow as text; they are not among the written columns.
QList<FieldDef> CatalogueFields() {
    QList<FieldDef> f;
    for (const QString& name : kWritten) {
        const bool number = name.endsWith(QStringLiteral("price")) || name == QStringLiteral("score");
        f.push_back({name, number ? FieldType::Float : FieldType::Text});
    }
    f.push_back({QStringLiteral("_typename"), FieldType::Text});
    f.push_back({QStringLiteral("_brandname"), FieldType::Text});
    return f;
}

// One name by its code; Null when there is no such row.
QVariant LookupName(const QString& table, const QString& nameColumn, const QString& keyColumn,
                    const QVariant& code) {
    // An invalid or empty code skips the query and gives Null, the same as an unmatched left join.
    if (!code.isValid() || code.toString().isEmpty())
        return {};
    // This uses the shared qryExec of the main data module, so the statement is set, run and
    // closed here in one go.
    Query& q = dmMain->qryExec;
    q.setSql(QStringLiteral("select ") + nameColumn + QStringLiteral(" from ") + table +
             QStringLiteral(" where ") + keyColumn + QStringLiteral("=:code"));
    q.bind(QStringLiteral("code"), code);
    q.open();
    // Only the first row's value is taken.
    const QVariant v = q.isEmpty() ? QVariant() : q.field(0);
    q.close();
    return v;
}

} // namespace

TfrmGoods::TfrmGoods(QWidget* parent) : TfrmInBase(parent) {
    setObjectName(QStringLiteral("frmGoods"));
    setWindowTitle(QStringLiteral("商品目录"));

    ToolBar1 = new ToolBar(this);
    btnAppend =
        ToolBar1->addButton(QStringLiteral("btnAppend"), QStringLiteral("添加"), QStringLiteral("add"));
    btnMdy = ToolBar1->addButton(QStringLiteral("btnMdy"), QStringLiteral("修改"), QStringLiteral("edit"));
    btnDel = ToolBar1->addButton(QStringLiteral("btnDel"), QStringLiteral("删除"), QStringLiteral("delete"));
    pnlTitle = new TitlePanel(QStringLiteral("商品目录"), this);

    gbType = new QGroupBox(QStringLiteral("商品类别"), this);
    gbType->setObjectName(QStringLiteral("gbType"));
    tv = new CodeTree(gbType);
    tv->setObjectName(QStringLiteral("tv"));
    ShowWholeNames(tv);
    auto* typeLayout = new QVBoxLayout(gbType);
    typeLayout->setContentsMargins(6, 8, 6, 6);
    typeLayout->addWidget(tv);
    gbType->setMinimumWidth(200);

    gbGoods = new QGroupBox(QStringLiteral("商品目录"), this);
    gbGoods->setObjectName(QStringLiteral("gbGoods"));
    grid = new DataGrid(gbGoods);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setIndicatorVisible(true);
    grid->setColumns({
        Column("spno", "商品编码").withWidth(90),
        Column("spname", "商品名称").withWidth(150),
        Column("spmodal", "商品型号").withWidth(96),
        Column("spdw", "商品单位").withWidth(64),
        Column("hlpcode", "拼音简码").withWidth(76),
        Column("barcode", "商品条码").withWidth(122),
        Column("_typename", "商品类别").withWidth(90),
        Column("_brandname", "品牌").withWidth(80),
        Column("inprice", "进货单价").withFormat("0.00").withWidth(72),
        Column("lsprice", "销售单价").withFormat("0.00").withWidth(72),
        Column("vipprice", "会员单价").withFormat("0.00").withWidth(72),
        Column("score", "单品积分").withWidth(64),
        Column("mm", "备注").withWidth(120),
    });
    // The form owns this record set and deletes it in the destructor. Posts go to table goods
    // keyed by spno and write only kWritten, so the joined names never reach the table.
    ADOQuery1 = new RecordSet(CatalogueFields());
    ADOQuery1->setUpdateTable(&dmMain->conn, QStringLiteral("goods"), {QStringLiteral("spno")},
                              RecordSet::UpdateMode::Immediate, kWritten);
    // Every post, from either editor mode, passes through ADOQuery1BeforePost before it is
    // written.
    ADOQuery1->beforePost = [this](RecordSet& rs) { return ADOQuery1BeforePost(rs); };
    grid->setRecordSet(ADOQuery1);
    // The set starts closed. Rows arrive only when a category is chosen and tvChange opens the
    // pager.
    ADOQuery1->close();
    // The pager fills ADOQuery1 page by page from the main connection in the background.
    pager = new PagedList(ADOQuery1, dmMain->conn, PagedList::Mode::Background, this);
    auto* goodsLayout = new QVBoxLayout(gbGoods);
    goodsLayout->setContentsMargins(6, 8, 6, 6);
    goodsLayout->addWidget(grid);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->setChildrenCollapsible(false);
    split->addWidget(gbType);
    split->addWidget(gbGoods);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // The category tree keeps its width and the goods list takes any extra width.
    split->setSizes({260, 900});

    LayOutWorkWindow(this, ToolBar1, pnlTitle, QMargins(8, 8, 8, 8))->addWidget(split, 1);
    setFocusProxy(tv);

    connect(tv, &CodeTree::nodeChanged, this, &TfrmGoods::tvChange);
    connect(btnAppend, &QToolButton::clicked, this, &TfrmGoods::btnAppendClick);
    connect(btnMdy, &QToolButton::clicked, this, &TfrmGoods::btnMdyClick);
    connect(btnDel, &QToolButton::clicked, this, &TfrmGoods::btnDelClick);
    // A double-click in the grid does the same as 修改.
    connect(grid, &DataGrid::doubleClicked, this, &TfrmGoods::btnMdyClick);
}

TfrmGoods::~TfrmGoods() {
    // The background pager is stopped before the record set it fills is deleted.
    pager->stop();
    delete ADOQuery1;
}

void TfrmGoods::showEvent(QShowEvent* event) {
    TfrmInBase::showEvent(event);
    // FormShow runs on the first show only. Later shows keep the tree and its selection.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmGoods::FormShow() {
    // The category code rule is loaded before the tree, because the tree is built by that rule.
    LoadCodeRule(QStringLiteral("GOODSTYPE"), CodeRule);
    LoadTypeTree(tv, QStringLiteral("goodstype"), CodeRule, QStringLiteral("全部类别"),
                 TreeSelect::FirstCategory);
}

bool TfrmGoods::CanClosePage() {
    // Closes the pager and never refuses the close.
    pager->close();
    return true;
}

void TfrmGoods::tvChange() {
    // With no node selected, the list is left as it was. Otherwise, typeno is matched by a LIKE
    // prefix of the selected code, so the goods of sub-categories come too, and the rows are
    // ordered by g.spno.
    if (!tv->selectedNode())
        return;
    // Read again each time, so names of categories and brands changed elsewhere show.
    pager->open(kColumns, kFrom, QStringLiteral("g.typeno like :code escape '\\'"),
                {{QStringLiteral("code"), LikePrefix(tv->selectedCode())}}, QStringLiteral("g.spno"),
                QStringLiteral("spno"));
}

bool TfrmGoods::ADOQuery1BeforePost(RecordSet& rs) {
    // The names are read by the codes just written, because the record set cannot join. A code
    // with no match leaves the name empty.
    rs.setField(QStringLiteral("_typename"),
                LookupName(QStringLiteral("goodstype"), QStringLiteral("typename"), QStringLiteral("typeno"),
                           rs.field(QStringLiteral("typeno"))));
    rs.setField(QStringLiteral("_brandname"),
                LookupName(QStringLiteral("brand"), QStringLiteral("brandname"), QStringLiteral("brandno"),
                           rs.field(QStringLiteral("brandno"))));
    // Never refuses a post.
    return true;
}

void TfrmGoods::btnAppendClick() {
    const QString code = tv->selectedCode();
    // An empty selected code, as the root has, is refused: goods are added only under a real
    // category.
    if (code.isEmpty()) {
        Messages::information(QStringLiteral("请选择具体类别"));
        return;
    }
    // New rows go to the end of the list: the rest of it is read first, so
    // that a later page cannot bring them a second time.
    pager->fetchAll();
    TfrmGoodsMdy dlg(this);
    dlg.TargetQuery = ADOQuery1;
    // EditMode 1 keeps the dialog open after each save, so several goods can be entered; each one
    // is appended to ADOQuery1.
    dlg.EditMode = 1;
    dlg.setWindowTitle(QStringLiteral("添加商品信息"));
    // The category box starts with the selected category, and ClearInput keeps it from one item to
    // the next.
    dlg.edtType->setValue(code, tv->selectedName());
    dlg.exec();
}

void TfrmGoods::btnMdyClick() {
    // An empty list has no current row to edit.
    if (ADOQuery1->isEmpty()) {
        Messages::information(QStringLiteral("请选择商品"));
        return;
    }
    TfrmGoodsMdy dlg(this);
    dlg.TargetQuery = ADOQuery1;
    dlg.EditMode = 2;
    dlg.setWindowTitle(QStringLiteral("修改商品信息"));
    // spno is the key the record set updates by, so it cannot be changed here.
    dlg.edtNo->setEnabled(false);
    // Loads the grid's current row into the boxes. This must come after TargetQuery is set.
    dlg.FillEditor();
    dlg.exec();
}

void TfrmGoods::btnDelClick() {
    if (ADOQuery1->isEmpty()) {
        Messages::information(QStringLiteral("请选择商品"));
        return;
    }
    // Goods that GoodsInUse reports as used are refused before the user is asked.
    if (GoodsInUse(ADOQuery1->fieldText(QStringLiteral("spno")))) {
        Messages::information(QStringLiteral("商品正在使用，不能删除"));
        return;
    }
    if (!Messages::question(QStringLiteral("确定要删除吗？")))
        return;
    try {
        // Removes the current row from the list and, through its update table, from goods.
        ADOQuery1->remove();
    } catch (const std::exception& e) {
        // The failure is reported with the error text, and nothing is retried.
        Messages::error(QStringLiteral("删除失败(") + ErrorText(e) + u')', QStringLiteral("提示"));
    }
}

REGISTER_FORM_CLASS(TfrmGoods);
