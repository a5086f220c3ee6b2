/*
 * Maintains the member types. The list on the left and the boxes on the right both show
 * ADOQuery1's current row. ShowRecord copies the row into the boxes after each scroll, on
 * returning to browse and when a new row starts. Each user edit in a box writes straight back into
 * the row through Store, and m_showing keeps ShowRecord's own changes from being written back.
 * Discount use and points type are stored as short codes and shown as texts from two fixed tables;
 * CheckMore checks these columns before a row is saved.
 */
#include "masterdata/MemberType.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "db/RecordSet.h"
#include "lib/DBFun.h"
#include "pos/InputLimits.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyNav.h"
#include "widgets/NumberEdit.h"
#include "widgets/ToolBar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A stored code and the text shown for it; Fill keeps the code as the item's data, so findData and
// currentData work with codes.
struct CodeText {
    const char* code;
    const char* text;
};

constexpr CodeText kZktypes[] = {
    {"ZK", "使用折扣"}, {"VIP", "使用会员价"}, {"LS", "使用零售价"}, {"XS", "使用批发价"}};
constexpr CodeText kJftypes[] = {{"NOT", "不参加积分"}, {"JE", "按销售额积分"}, {"SP", "按单品积分"}};

template <std::size_t N> void Fill(QComboBox* cbo, const CodeText (&items)[N]) {
    for (const CodeText& i : items)
        cbo->addItem(QString::fromUtf8(i.text), QString::fromLatin1(i.code));
}

template <std::size_t N> QString TextOf(const QString& code, const CodeText (&items)[N]) {
    for (const CodeText& i : items)
        if (code == QLatin1String(i.code))
            return QString::fromUtf8(i.text);
    // An unknown or empty code gives an empty text.
    return {};
}

} // namespace

QString TfrmMemberType::ZktypeText(const QString& code) {
    return TextOf(code, kZktypes);
}

QString TfrmMemberType::JftypeText(const QString& code) {
    return TextOf(code, kJftypes);
}

// CodeListDialog receives the caption, the table, the code and name fields, and the select of the
// list, ordered by code.
TfrmMemberType::TfrmMemberType(QWidget* parent)
    : CodeListDialog(QStringLiteral("会员类型"), QStringLiteral("membertype"), QStringLiteral("typeno"),
                     QStringLiteral("typename"), QStringLiteral("select * from membertype order by typeno"),
                     parent) {
    setObjectName(QStringLiteral("frmMemberType"));

    gbList = new QGroupBox(QStringLiteral("会员类型列表"), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    grid = new DataGrid(gbList);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setIndicatorVisible(true);
    grid->setColumns({Column("typeno", "类型编码").withWidth(90), Column("typename", "类型名称")});
    grid->setColumnsFitWidth(true);
    grid->setRecordSet(ADOQuery1);
    auto* listLayout = new QVBoxLayout(gbList);
    listLayout->setContentsMargins(6, 8, 6, 6);
    listLayout->addWidget(grid);

    pcInfo = new QTabWidget(this);
    pcInfo->setObjectName(QStringLiteral("pcInfo"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsInfo"));
    pcInfo->addTab(page, QStringLiteral("基本信息"));

    edtNo = new QLineEdit(page);
    edtNo->setObjectName(QStringLiteral("edtNo"));
    edtNo->setMaxLength(20);
    edtName = new QLineEdit(page);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(50);
    cboZktype = new QComboBox(page);
    cboZktype->setObjectName(QStringLiteral("cboZktype"));
    Fill(cboZktype, kZktypes);
    edtZkd = new NumberEdit(page);
    edtZkd->setObjectName(QStringLiteral("edtZkd"));
    cboJftype = new QComboBox(page);
    cboJftype->setObjectName(QStringLiteral("cboJftype"));
    Fill(cboJftype, kJftypes);
    edtJfrate = new NumberEdit(page);
    edtJfrate->setObjectName(QStringLiteral("edtJfrate"));
    lblJfHint = new QLabel(QStringLiteral("（？元积1分）"), page);
    lblJfHint->setObjectName(QStringLiteral("lblJfHint"));

    auto* form = new QGridLayout(page);
    form->setContentsMargins(16, 16, 16, 16);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(12);
    const struct {
        const char* caption;
        QWidget* box;
    } rows[] = {{"类型编码", edtNo},  {"类型名称", edtName},   {"使用方式", cboZktype},
                {"商品折扣", edtZkd}, {"积分类型", cboJftype}, {"消费积分", edtJfrate}};
    int r = 0;
    for (const auto& row : rows) {
        auto* l = new QLabel(QString::fromUtf8(row.caption), page);
        l->setBuddy(row.box);
        form->addWidget(l, r, 0);
        form->addWidget(row.box, r, 1);
        ++r;
    }
    // r is now one past the last row, so the hint sits to the right of the points-rate row, and
    // the stretch row below pushes all rows to the top.
    form->addWidget(lblJfHint, r - 1, 2);
    form->setColumnStretch(1, 1);
    form->setColumnMinimumWidth(1, 180);
    form->setRowStretch(r, 1);

    auto* split = new QHBoxLayout;
    split->setSpacing(8);
    split->addWidget(gbList, 1);
    split->addWidget(pcInfo, 1);

    LayOutWorkWindow(this, ToolBar1, pnlTitle, QMargins(8, 8, 8, 8))->addLayout(split, 1);
    resize(760, 440);

    setTabOrder(edtNo, edtName);
    setTabOrder(edtName, cboZktype);
    setTabOrder(cboZktype, edtZkd);
    setTabOrder(edtZkd, cboJftype);
    setTabOrder(cboJftype, edtJfrate);
    EnterMovesFocus({edtNo, edtName, cboZktype, edtZkd, cboJftype, edtJfrate});

    // textEdited and activated fire only on user input, not on ShowRecord's setText and
    // setCurrentIndex, so loading a row does not write it back.
    connect(edtNo, &QLineEdit::textEdited, this,
            [this](const QString& t) { Store(QStringLiteral("typeno"), t); });
    connect(edtName, &QLineEdit::textEdited, this,
            [this](const QString& t) { Store(QStringLiteral("typename"), t); });
    connect(edtZkd, &QLineEdit::textEdited, this, [this] { Store(QStringLiteral("zkd"), edtZkd->value()); });
    connect(edtJfrate, &QLineEdit::textEdited, this,
            [this] { Store(QStringLiteral("jfrate"), edtJfrate->value()); });
    connect(cboZktype, &QComboBox::activated, this,
            [this] { Store(QStringLiteral("zktype"), cboZktype->currentData()); });
    connect(cboJftype, &QComboBox::activated, this,
            [this] { Store(QStringLiteral("jftype"), cboJftype->currentData()); });

    ADOQuery1->setFields({{QStringLiteral("typeno"), FieldType::Text},
                          {QStringLiteral("typename"), FieldType::Text},
                          {QStringLiteral("zkd"), FieldType::Float},
                          {QStringLiteral("zktype"), FieldType::Text},
                          {QStringLiteral("jfrate"), FieldType::Float},
                          {QStringLiteral("jftype"), FieldType::Text}});
    // A new type starts at factor 1.0 and rate 1.0 with codes ZK and NOT, so both combos find an
    // entry as soon as the row is shown.
    ADOQuery1->onNewRecord = [](RecordSet& rs) {
        rs.setField(QStringLiteral("zkd"), 1.0);
        rs.setField(QStringLiteral("jfrate"), 1.0);
        rs.setField(QStringLiteral("zktype"), QStringLiteral("ZK"));
        rs.setField(QStringLiteral("jftype"), QStringLiteral("NOT"));
    };
    // Every move to another row refills the boxes.
    ADOQuery1->afterScroll = [this](RecordSet&) { ShowRecord(); };
    // The first ShowRecord fills the boxes for the first row, or empties and disables them for an
    // empty list.
    OpenList();
    ShowRecord();
}

bool TfrmMemberType::InUse(const QString& code) {
    return MemberTypeInUse(code);
}

bool TfrmMemberType::CheckMore(RecordSet& rs) {
    // An empty code can come from a stored row; the combos offer no empty entry.
    if (rs.fieldText(QStringLiteral("zktype")).isEmpty()) {
        Messages::error(QStringLiteral("使用方式不能为空"));
        return false;
    }
    if (rs.fieldText(QStringLiteral("jftype")).isEmpty()) {
        Messages::error(QStringLiteral("积分类型不能为空"));
        return false;
    }
    // A factor typed as "95" would charge 95 times the list price.
    const double zkd = rs.field(QStringLiteral("zkd")).toDouble();
    // Each check gives an empty text when the value is allowed and the message otherwise; focus
    // then moves to the box to correct.
    if (const QString why = CheckDiscountFactor(zkd, QStringLiteral("商品折扣")); !why.isEmpty()) {
        Messages::error(why);
        edtZkd->setFocus();
        return false;
    }
    const double jfrate = rs.field(QStringLiteral("jfrate")).toDouble();
    if (const QString why = CheckPointsRate(jfrate, QStringLiteral("消费积分")); !why.isEmpty()) {
        Messages::error(why);
        edtJfrate->setFocus();
        return false;
    }
    return true;
}

void TfrmMemberType::FocusNewRow() {
    ShowRecord();
    edtNo->setFocus();
}

void TfrmMemberType::StateChanged() {
    CodeListDialog::StateChanged();
    // The code is typed only for a new type; otherwise the box is grey.
    const bool inserting = ADOQuery1->state() == RecordSet::State::Insert;
    edtNo->setReadOnly(!inserting);
    // The grey colours mark the code as fixed once the type exists.
    edtNo->setStyleSheet(inserting ? QString() : QStringLiteral("background: #eceff3; color: #4b5563;"));
    // Back to browse: a cancelled change shows as it was.
    if (!ADOQuery1->isEditing() || inserting)
        ShowRecord();
}

void TfrmMemberType::ShowRecord() {
    m_showing = true;
    RecordSet& q = *ADOQuery1;
    // A recNo below 0 means there is no current row: the boxes are emptied, and all but the code
    // box, which StateChanged handles, are disabled.
    const bool has = q.recNo() >= 0;
    auto text = [&](const char* f) { return has ? q.fieldText(QString::fromLatin1(f)) : QString(); };
    edtNo->setText(text("typeno"));
    edtName->setText(text("typename"));
    // findData of an empty or unknown code gives -1, leaving the combo blank.
    cboZktype->setCurrentIndex(cboZktype->findData(text("zktype")));
    cboJftype->setCurrentIndex(cboJftype->findData(text("jftype")));
    edtZkd->setValue(has ? q.field(QStringLiteral("zkd")) : QVariant());
    edtJfrate->setValue(has ? q.field(QStringLiteral("jfrate")) : QVariant());
    for (QWidget* w :
         {static_cast<QWidget*>(edtName), static_cast<QWidget*>(cboZktype), static_cast<QWidget*>(edtZkd),
          static_cast<QWidget*>(cboJftype), static_cast<QWidget*>(edtJfrate)})
        w->setEnabled(has);
    m_showing = false;
}

void TfrmMemberType::Store(const QString& field, const QVariant& value) {
    // Ignored while ShowRecord fills the boxes, and when there is no row to write into.
    if (m_showing || ADOQuery1->recNo() < 0)
        return;
    ADOQuery1->setField(field, value);
}

REGISTER_FORM_CLASS(TfrmMemberType);
