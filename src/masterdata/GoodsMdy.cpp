/*
 * Edits one goods item in a modal dialog and writes it into the catalogue's record set
 * TargetQuery. The constructor builds the boxes, lays them out two to a row with the remark across
 * the full width, and sets the tab order and the Enter behaviour. A save first runs CheckInput,
 * which refuses missing or bad values and asks before saving a duplicate bar code or a duplicate
 * name and model. It then runs SaveRecord, which appends or edits the current row, sets every
 * written column and posts it. In append mode the dialog stays open and clears for the next item;
 * in modify mode it closes, and done() cancels any row left open by a failed post.
 */
#include "masterdata/GoodsMdy.h"

#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "db/SqlError.h"
#include "lib/DBFun.h"
#include "lib/Pinyin.h"
#include "masterdata/EditorForm.h"
#include "masterdata/SelBrand.h"
#include "masterdata/SelGoodsType.h"
#include "pos/InputLimits.h"
#include "widgets/KeyNav.h"
#include "widgets/NumberEdit.h"
#include "widgets/PickerEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A text as stored: an empty box is an empty text, never Null, so that the
// duplicate check of name and model compares like with like.
QVariant StoredText(const QString& t) {
    // A null text becomes "", so an untouched box and an emptied box store the same value.
    return t.isNull() ? QStringLiteral("") : t;
}

QVariant BoxText(const QLineEdit* e) {
    return StoredText(e->text());
}

// "[spno]spname" of another item that carries the bar code, "" when none does.
QString GoodsWithBarcode(const QString& barcode, const QString& spno) {
    // This uses a query of its own on the main connection, not the shared qryExec.
    Query q(dmMain->conn);
    // The item's own spno is excluded, so saving an existing item again does not find the item
    // itself. When several items match, the one with the lowest spno is named.
    q.setSql(QStringLiteral("select spno, spname from goods where barcode=:barcode and spno<>:spno "
                            "order by spno"));
    q.bind(QStringLiteral("barcode"), barcode);
    q.bind(QStringLiteral("spno"), spno);
    q.open();
    if (q.isEmpty())
        return {};
    return u'[' + q.fieldText(QStringLiteral("spno")) + u']' + q.fieldText(QStringLiteral("spname"));
}

} // namespace

TfrmGoodsMdy::TfrmGoodsMdy(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmGoodsMdy"));

    // Small factories, so each box gets its objectName and settings in one call.
    auto line = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };
    auto number = [this](const char* name) {
        auto* e = new NumberEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    };
    auto picker = [this](const char* name) {
        auto* e = new PickerEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };

    // The maximum lengths bound what each box accepts. The limit of edtHlpcode also bounds the
    // help code that SaveRecord generates.
    edtNo = line("edtNo", 20);
    edtName = line("edtName", 60);
    edtModal = line("edtModal", 60);
    edtSpdw = line("edtSpdw", 10);
    edtHlpcode = line("edtHlpcode", 20);
    // Linked to the name box, so the help code can be made from the name.
    OfferPinyinCode(edtHlpcode, edtName);
    edtBarcode = line("edtBarcode", 20);
    edtType = picker("edtType");
    edtBrand = picker("edtBrand");
    // The brand is optional, so it gets setClearOnDelete; the required category box does not.
    edtBrand->setClearOnDelete(true);
    edtInprice = number("edtInprice");
    edtXsprice = number("edtXsprice");
    edtLsprice = number("edtLsprice");
    edtVipprice = number("edtVipprice");
    for (NumberEdit* e : {edtInprice, edtXsprice, edtLsprice, edtVipprice})
        e->setDecimals(2); // prices as the catalogue shows them: "0.00"
    edtScore = number("edtScore");
    edtMm = line("edtMm", 200);

    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("关闭(&E)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(10);
    auto label = [this](const QString& text, bool required = false) {
        auto* l = new QLabel(text, this);
        if (required) { // the required boxes: blue, as in the other detail editors
            l->setProperty("required", true);
            l->setStyleSheet(QStringLiteral("color: #1a56c4;"));
        }
        return l;
    };
    lblNo = label(QStringLiteral("商品编码"), true);
    lblNo->setObjectName(QStringLiteral("lblNo"));
    lblName = label(QStringLiteral("商品名称"), true);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblType = label(QStringLiteral("商品类别"), true);
    lblType->setObjectName(QStringLiteral("lblType"));
    // Label and box pairs in layout order. Index i puts the label at row i/2 and column (i%2)*2,
    // with the box one column to its right.
    const struct {
        QLabel* label;
        QWidget* box;
    } cells[] = {
        {lblNo, edtNo},
        {lblName, edtName},
        {label(QStringLiteral("商品型号")), edtModal},
        {label(QStringLiteral("商品单位")), edtSpdw},
        {label(QStringLiteral("拼音简码")), edtHlpcode},
        {label(QStringLiteral("商品条码")), edtBarcode},
        {lblType, edtType},
        {label(QStringLiteral("品    牌")), edtBrand},
        {label(QStringLiteral("进货单价")), edtInprice},
        {label(QStringLiteral("批发单价")), edtXsprice},
        {label(QStringLiteral("销售单价")), edtLsprice},
        {label(QStringLiteral("会员单价")), edtVipprice},
        {label(QStringLiteral("单品积分")), edtScore},
    };
    int i = 0;
    for (const auto& c : cells) {
        // For example, i=5 (the bar code) gives row 2, with the label in column 2 and the box in
        // column 3. The 13 pairs fill rows 0 to 6, and row 6 holds only the points box.
        const int row = i / 2, col = (i % 2) * 2;
        c.label->setBuddy(c.box);
        form->addWidget(c.label, row, col);
        form->addWidget(c.box, row, col + 1);
        c.box->setMinimumWidth(200);
        ++i;
    }
    // After the loop i is 13, so the remark goes to row 7, below the half-filled last row, and
    // spans columns 1 to 3.
    const int mmRow = (i + 1) / 2;
    auto* lblMm = label(QStringLiteral("备    注"));
    lblMm->setBuddy(edtMm);
    form->addWidget(lblMm, mmRow, 0);
    form->addWidget(edtMm, mmRow, 1, 1, 3);
    // Column 2 holds the right-hand labels, while columns 1 and 3, the boxes, share the extra
    // width.
    form->setColumnMinimumWidth(2, 70);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(18);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Tab order: the boxes as listed, then the two buttons.
    QWidget* order[] = {edtNo,    edtName,  edtModal,   edtSpdw,    edtHlpcode, edtBarcode,
                        edtType,  edtBrand, edtInprice, edtXsprice, edtLsprice, edtVipprice,
                        edtScore, edtMm,    btnSave,    btnClose};
    // Each step links one widget to the next, giving the order of the array.
    for (std::size_t k = 1; k < std::size(order); ++k)
        setTabOrder(order[k - 1], order[k]);

    connect(btnSave, &QPushButton::clicked, this, &TfrmGoodsMdy::btnSaveClick);
    // Closing goes through reject and so through done(), which drops a row left unposted.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtType, &PickerEdit::buttonClicked, this, &TfrmGoodsMdy::edtTypeButtonClick);
    connect(edtBrand, &PickerEdit::buttonClicked, this, &TfrmGoodsMdy::edtBrandButtonClick);

    // Enter moves on to the next control everywhere, except in an empty
    // category or brand box, where it opens the picker.
    new KeyPreview(this, [](QKeyEvent* e, QWidget* target) {
        // Only a plain Return or Enter is handled. The keypad modifier is masked out so that
        // keypad Enter counts too; any other modifier lets the key through untouched.
        if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) ||
            (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Returning false leaves the key to an empty picker box.
        if (auto* p = qobject_cast<PickerEdit*>(target); p && p->isEmpty())
            return false;
        // Returning true marks the key as handled once focus has moved on.
        FocusNextControl(target);
        return true;
    });
    edtNo->setFocus();
}

void TfrmGoodsMdy::FillEditor() {
    // Reads the current row, so TargetQuery must be set and positioned on a row.
    RecordSet& q = *TargetQuery;
    auto text = [&q](const char* field) { return q.fieldText(QString::fromLatin1(field)); };
    edtNo->setText(text("spno"));
    edtName->setText(text("spname"));
    edtModal->setText(text("spmodal"));
    edtSpdw->setText(text("spdw"));
    edtHlpcode->setText(text("hlpcode"));
    edtBarcode->setText(text("barcode"));
    edtType->setValue(text("typeno"), text("_typename"));
    // An item without a brand gets an empty brand box rather than a value with no name.
    if (!text("brandno").isEmpty())
        edtBrand->setValue(text("brandno"), text("_brandname"));
    else
        edtBrand->clearValue();
    // Prices and points are passed as the stored field values, not as text.
    edtInprice->setValue(q.field(QStringLiteral("inprice")));
    edtXsprice->setValue(q.field(QStringLiteral("xsprice")));
    edtLsprice->setValue(q.field(QStringLiteral("lsprice")));
    edtVipprice->setValue(q.field(QStringLiteral("vipprice")));
    edtScore->setValue(q.field(QStringLiteral("score")));
    edtMm->setText(text("mm"));
}

bool TfrmGoodsMdy::CheckInput() {
    // The required boxes are checked in display order, and the first empty one takes the focus. A
    // code or name of only blanks counts as empty.
    if (!RequireFilled(!edtNo->text().trimmed().isEmpty(), edtNo, QStringLiteral("商品编码不能为空")))
        return false;
    if (!RequireFilled(!edtName->text().trimmed().isEmpty(), edtName, QStringLiteral("商品名称不能为空")))
        return false;
    if (!RequireFilled(!edtType->isEmpty(), edtType, QStringLiteral("商品类别不能为空")))
        return false;
    // Only an append checks for an existing code, because a modify cannot change it. The untrimmed
    // text is checked, which is also the text that gets saved.
    if (EditMode == 1 && RecordExists(QStringLiteral("goods"), QStringLiteral("spno"), edtNo->text())) {
        Messages::information(QStringLiteral("商品编码已存在，不能重复"));
        return false;
    }
    // Prices are never negative and never absurd (a bar code scanned into a box).
    const struct {
        NumberEdit* box;
        const char* caption;
    } prices[] = {
        {edtInprice, "进货单价"}, {edtXsprice, "批发单价"}, {edtLsprice, "销售单价"}, {edtVipprice, "会员单价"}};
    for (const auto& p : prices) {
        // CheckPriceLimit gives an empty text for an acceptable price and the reason otherwise;
        // RequireFilled shows that reason and focuses the box. Points are not checked.
        const QString why = CheckPriceLimit(p.box->number(), QString::fromUtf8(p.caption));
        if (!RequireFilled(why.isEmpty(), p.box, why))
            return false;
    }
    // A scanner finds one item per bar code: a second item with the same code is saved only when meant.
    const QString barcode = edtBarcode->text().trimmed();
    if (!barcode.isEmpty()) {
        // A match only asks the user. Answering yes lets the save go on with the shared bar code.
        const QString other = GoodsWithBarcode(barcode, edtNo->text());
        if (!other.isEmpty() &&
            !Messages::question(QStringLiteral("商品条码%1已被商品%2使用，继续保存吗？").arg(barcode, other))) {
            edtBarcode->setFocus();
            return false;
        }
    }
    // Like the bar code, a duplicate name and model asks the user rather than refusing.
    if (GoodsNameExists(edtNo->text(), edtName->text(), edtModal->text()) &&
        !Messages::question(QStringLiteral("相同名称和型号的商品已存在，继续保存吗？")))
        return false;
    return true;
}

bool TfrmGoodsMdy::SaveRecord() {
    RecordSet& q = *TargetQuery;
    try {
        // A row whose post failed before is dropped and written afresh.
        if (q.isEditing())
            q.cancel();
        // An append adds a new row; a modify edits the list's current row.
        if (EditMode == 1)
            q.append();
        else
            q.edit();
        // Text boxes store "" when empty, through BoxText.
        q.setField(QStringLiteral("spno"), BoxText(edtNo));
        q.setField(QStringLiteral("spname"), BoxText(edtName));
        q.setField(QStringLiteral("spmodal"), BoxText(edtModal));
        q.setField(QStringLiteral("spdw"), BoxText(edtSpdw));
        // An empty help code is made from the name; a typed one stays.
        edtHlpcode->setText(HelpCodeFor(edtHlpcode->text(), edtName->text(), edtHlpcode->maxLength()));
        // The field is written after the help code box is filled, so the generated code is both
        // saved and shown.
        q.setField(QStringLiteral("hlpcode"), BoxText(edtHlpcode));
        q.setField(QStringLiteral("barcode"), BoxText(edtBarcode));
        q.setField(QStringLiteral("typeno"), StoredText(edtType->code()));
        // No brand stores "" rather than Null.
        q.setField(QStringLiteral("brandno"), StoredText(edtBrand->code()));
        q.setField(QStringLiteral("inprice"), edtInprice->number());
        q.setField(QStringLiteral("xsprice"), edtXsprice->number());
        q.setField(QStringLiteral("lsprice"), edtLsprice->number());
        q.setField(QStringLiteral("vipprice"), edtVipprice->number());
        q.setField(QStringLiteral("score"), edtScore->number());
        q.setField(QStringLiteral("mm"), BoxText(edtMm));
        // A post refused by the list's checks leaves the row in edit. The next save or done()
        // cancels it.
        if (!q.post())
            return false;
    } catch (const std::exception& e) {
        // Exceptions from append, edit, setting the fields or the post are shown here. The row may
        // stay in edit until it is cancelled as above.
        Messages::error(QStringLiteral("保存错误(") + ErrorText(e) + u')', QStringLiteral("错误"));
        return false;
    }
    return true;
}

void TfrmGoodsMdy::ClearInput() {
    edtNo->clear();
    edtName->clear();
    edtModal->clear();
    edtHlpcode->clear();
    edtBarcode->clear();
    edtMm->clear();
    edtInprice->setNumber(0);
    edtXsprice->setNumber(0);
    edtLsprice->setNumber(0);
    edtVipprice->setNumber(0);
}

void TfrmGoodsMdy::btnSaveClick() {
    // The checks come first, and nothing is written when one fails or the user declines.
    if (!CheckInput() || !SaveRecord())
        return;
    // An append stays open for the next item; a modify closes with Accepted.
    if (EditMode == 1) {
        ClearInput();
        edtNo->setFocus();
    } else {
        accept();
    }
}

void TfrmGoodsMdy::edtTypeButtonClick() {
    TfrmSelGoodsType dlg(this);
    if (dlg.exec() == QDialog::Accepted)
        edtType->setValue(dlg.SelCode, dlg.SelName);
    // Brings the editor back to the front after the picker closes, whether or not a choice was
    // made.
    activateWindow();
}

void TfrmGoodsMdy::edtBrandButtonClick() {
    TfrmSelBrand dlg(this);
    if (dlg.exec() == QDialog::Accepted)
        edtBrand->setValue(dlg.SelCode, dlg.SelName);
    activateWindow();
}

void TfrmGoodsMdy::done(int result) {
    // Runs on a close by save, by 关闭 or by the window, so this dialog does not leave TargetQuery
    // in the middle of an edit.
    if (TargetQuery && TargetQuery->isEditing())
        TargetQuery->cancel();
    TfrmModalBase::done(result);
}
