/*
 * Supplier window: a category tree beside a grid of suppliers. Each change in the tree (tvChange)
 * reopens qryType with all categories and loads ADOQuery1 from m_list with the suppliers whose
 * typeno starts with the selected code, each joined to its category name as _typename. ADOQuery1
 * writes to the seller table. The add and modify buttons hand it to TfrmSellerMdy, whose posts
 * pass through ADOQuery1BeforePost, which refills _typename from qryType. The tree is loaded on
 * first show and reloaded after the category window closes.
 */
#include "masterdata/Seller.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/SqlError.h"
#include "lib/DBFun.h"
#include "masterdata/SellerMdy.h"
#include "widgets/CodeTree.h"
#include "widgets/DataGrid.h"
#include "widgets/PickerEdit.h"
#include "widgets/ToolBar.h"
#include "widgets/TypeTree.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The suppliers' columns the editor writes (qcje, the opening prepayment, is
// not the editor's).
const QStringList kSellerColumns = {
    QStringLiteral("sellerno"), QStringLiteral("sellername"), QStringLiteral("hlpcode"),
    QStringLiteral("typeno"),   QStringLiteral("addr"),       QStringLiteral("phone"),
    QStringLiteral("psn"),      QStringLiteral("postno"),     QStringLiteral("bank"),
    QStringLiteral("accno"),    QStringLiteral("taxno"),      QStringLiteral("mm")};

} // namespace

TfrmSeller::TfrmSeller(QWidget* parent) : TfrmInBase(parent), qryType(dmMain->conn), m_list(dmMain->conn) {
    setObjectName(QStringLiteral("frmSeller"));
    setWindowTitle(QStringLiteral("厂商档案"));

    ToolBar1 = new ToolBar(this);
    btnType =
        ToolBar1->addButton(QStringLiteral("btnType"), QStringLiteral("类别设置"), QStringLiteral("folder"));
    ToolBar1->addSeparator();
    btnAppend =
        ToolBar1->addButton(QStringLiteral("btnAppend"), QStringLiteral("添加"), QStringLiteral("add"));
    btnMdy = ToolBar1->addButton(QStringLiteral("btnMdy"), QStringLiteral("修改"), QStringLiteral("edit"));
    btnDel = ToolBar1->addButton(QStringLiteral("btnDel"), QStringLiteral("删除"), QStringLiteral("delete"));
    pnlTitle = new TitlePanel(QStringLiteral("厂商档案"), this);

    gbType = new QGroupBox(QStringLiteral("厂商类别"), this);
    gbType->setObjectName(QStringLiteral("gbType"));
    tv = new CodeTree(gbType);
    tv->setObjectName(QStringLiteral("tv"));
    auto* typeLayout = new QVBoxLayout(gbType);
    typeLayout->setContentsMargins(6, 10, 6, 6);
    typeLayout->addWidget(tv);

    gbList = new QGroupBox(QStringLiteral("厂商列表"), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    grid = new DataGrid(gbList);
    grid->setObjectName(QStringLiteral("grid"));
    auto* listLayout = new QVBoxLayout(gbList);
    listLayout->setContentsMargins(6, 10, 6, 6);
    listLayout->addWidget(grid);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->setChildrenCollapsible(false);
    split->addWidget(gbType);
    split->addWidget(gbList);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 980});

    LayOutWorkWindow(this, ToolBar1, pnlTitle, QMargins(8, 4, 8, 8))->addWidget(split, 1);

    // _typename is an extra text field; it is not in kSellerColumns, so the update never writes it
    // to seller.
    ADOQuery1.setFields({{QStringLiteral("_typename"), FieldType::Text}});
    // Rows are keyed by sellerno, so that column identifies the row that is updated or removed.
    ADOQuery1.setUpdateTable(&dmMain->conn, QStringLiteral("seller"), {QStringLiteral("sellerno")},
                             RecordSet::UpdateMode::Immediate, kSellerColumns);
    // The hook always returns true, so it never blocks a post; it only refreshes the displayed
    // category name.
    ADOQuery1.beforePost = [this](RecordSet& rs) { return ADOQuery1BeforePost(rs); };
    grid->setColumns({
        Column("sellerno", "厂商编码"),
        Column("sellername", "厂商名称"),
        Column("hlpcode", "拼音简码"),
        Column("_typename", "厂商类别"),
        Column("addr", "地址"),
        Column("phone", "电话"),
        Column("psn", "联系人"),
        Column("postno", "邮编"),
        Column("bank", "开户行"),
        Column("accno", "帐号"),
        Column("taxno", "税号"),
        Column("mm", "备注"),
    });
    grid->setRecordSet(&ADOQuery1);
    setFocusProxy(tv);

    connect(tv, &CodeTree::nodeChanged, this, &TfrmSeller::tvChange);
    connect(btnType, &QToolButton::clicked, this, &TfrmSeller::btnTypeClick);
    connect(btnAppend, &QToolButton::clicked, this, &TfrmSeller::btnAppendClick);
    connect(btnMdy, &QToolButton::clicked, this, &TfrmSeller::btnMdyClick);
    connect(btnDel, &QToolButton::clicked, this, &TfrmSeller::btnDelClick);
    connect(grid, &DataGrid::doubleClicked, this, [this](int row) {
        // A negative row is ignored, so only a double click on a supplier opens the editor.
        if (row >= 0)
            btnMdyClick();
    });
}

TfrmSeller::~TfrmSeller() {
    // ADOQuery1 is a member and is destroyed before the base QWidget destroys the grid, so the
    // grid is detached here and never points to a destroyed record set.
    grid->setRecordSet(nullptr);
}

void TfrmSeller::showEvent(QShowEvent* event) {
    TfrmInBase::showEvent(event);
    // m_shown limits FormShow to the first show; later shows keep the current tree and list.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmSeller::FormShow() {
    LoadCodeRule(QStringLiteral("SELLERTYPE"), CodeRule);
    LoadTypeTree(tv, QStringLiteral("sellertype"), CodeRule, QStringLiteral("全部类别"),
                 TreeSelect::FirstCategory);
}

bool TfrmSeller::CanClosePage() {
    // Closes the category query and always lets the page close.
    qryType.close();
    return true;
}

void TfrmSeller::tvChange() {
    // qryType is reopened on every change so that names of categories added in the category window
    // are found by typeName.
    qryType.close();
    qryType.setSql(QStringLiteral("select * from sellertype"));
    qryType.open();

    // The category and all below it: its code as a prefix, taken literally.
    const QString code = tv->selectedCode();
    // The left join keeps suppliers whose typeno matches no category; their _typename is Null.
    QString sql = QStringLiteral("select s.*,t.typename as _typename from seller s left join sellertype t "
                                 "on s.typeno=t.typeno");
    // An empty code adds no filter and lists every supplier. With code 01 the pattern matches
    // typeno 01, 0101 and 010203, but not 1001.
    if (!code.isEmpty())
        sql += QStringLiteral(" where s.typeno like :typeno escape '\\'");
    sql += QStringLiteral(" order by s.sellerno");
    m_list.setSql(sql);
    if (!code.isEmpty())
        m_list.bind(QStringLiteral("typeno"), LikeAnywhere(code).mid(1)); // code + "%"
    m_list.open();
    // The grid shows ADOQuery1; m_list is only the loading query and is closed straight after.
    ADOQuery1.load(m_list);
    m_list.close();
}

QString TfrmSeller::typeName(const QString& typeno) const {
    // If qryType lacks either column, or no row has this typeno, the name is empty; the search is
    // a linear scan of the loaded categories.
    const int code = qryType.fieldIndex(QStringLiteral("typeno"));
    const int name = qryType.fieldIndex(QStringLiteral("typename"));
    if (code < 0 || name < 0)
        return {};
    for (const auto& row : qryType.rows())
        if (row.value(code).toString() == typeno)
            return row.value(name).toString();
    return {};
}

bool TfrmSeller::ADOQuery1BeforePost(RecordSet& rs) {
    // The category name shown for the row (a calculated field, never written).
    const QString name = typeName(rs.fieldText(QStringLiteral("typeno")));
    // An empty name is stored as Null, the same way the left join shows an unknown category.
    rs.setField(QStringLiteral("_typename"), name.isEmpty() ? QVariant() : QVariant(name));
    return true;
}

void TfrmSeller::btnTypeClick() {
    ShowModalForm(QStringLiteral("TfrmSellerType"));
    // The tree is rebuilt after the category window closes so that new or renamed categories
    // appear; CodeRule is not reloaded.
    LoadTypeTree(tv, QStringLiteral("sellertype"), CodeRule, QStringLiteral("全部类别"),
                 TreeSelect::FirstCategory);
}

void TfrmSeller::btnAppendClick() {
    // Appending needs a concrete category, because the editor is prefilled with the selected code
    // and name.
    if (tv->selectedCode().isEmpty()) {
        Messages::information(QStringLiteral("请选择具体类别"));
        return;
    }
    TfrmSellerMdy dlg(this);
    dlg.setWindowTitle(QStringLiteral("添加厂商信息"));
    // In append mode the editor stays open and clears itself after each save, so several suppliers
    // can be entered under this category.
    dlg.EditMode = 1;
    dlg.TargetQuery = &ADOQuery1;
    dlg.edtType->setValue(tv->selectedCode(), tv->selectedName());
    dlg.exec();
}

void TfrmSeller::btnMdyClick() {
    if (ADOQuery1.isEmpty()) {
        Messages::information(QStringLiteral("请选择厂商"));
        return;
    }
    TfrmSellerMdy dlg(this);
    dlg.setWindowTitle(QStringLiteral("修改厂商信息"));
    dlg.EditMode = 2;
    dlg.TargetQuery = &ADOQuery1;
    // The code cannot be changed in modify mode, since sellerno is the key the row is updated by.
    dlg.edtNo->setEnabled(false);
    // FillEditor reads TargetQuery, so it must come after TargetQuery is set.
    dlg.FillEditor();
    dlg.edtName->setFocus();
    dlg.exec();
}

void TfrmSeller::btnDelClick() {
    if (ADOQuery1.isEmpty()) {
        Messages::information(QStringLiteral("请选择厂商"));
        return;
    }
    try {
        // The in-use check runs before the question, so the user is not asked about a supplier
        // that cannot be deleted anyway.
        if (SellerInUse(ADOQuery1.fieldText(QStringLiteral("sellerno")))) {
            Messages::information(QStringLiteral("厂商正在使用，不能删除"));
            return;
        }
        if (!Messages::question(QStringLiteral("确定要删除吗？")))
            return;
        ADOQuery1.remove();
    } catch (const std::exception& e) {
        // Any failure of the check or the removal is reported with its text, and the list stays as
        // it was before the exception.
        Messages::error(QStringLiteral("删除失败(") + ErrorText(e) + u')');
    }
}

REGISTER_FORM_CLASS(TfrmSeller);
