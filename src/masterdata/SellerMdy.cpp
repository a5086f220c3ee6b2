/*
 * Supplier editor dialog: before exec() the caller sets EditMode and TargetQuery and, for modify,
 * calls FillEditor. Saving runs CheckInput and then SaveRecord, which fills in the help code and
 * gives a filler lambda to PostEditorRow to write the row of TargetQuery. After a successful
 * append the boxes are cleared for the next supplier while the category is kept; a modify closes
 * with Accepted. The category box is filled through the supplier-category picker.
 */
#include "masterdata/SellerMdy.h"

#include "app/Messages.h"
#include "db/RecordSet.h"
#include "lib/DBFun.h"
#include "masterdata/EditorForm.h"
#include "masterdata/SelSellerType.h"
#include "widgets/KeyNav.h"
#include "widgets/PickerEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include "lib/Pinyin.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSellerMdy::TfrmSellerMdy(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmSellerMdy"));
    setWindowTitle(QStringLiteral("厂商详情"));

    EditorForm form(this);
    edtNo = form.lineEdit(QStringLiteral("edtNo"), QStringLiteral("厂商编码"), 20, true);
    edtName = form.lineEdit(QStringLiteral("edtName"), QStringLiteral("厂商名称"), 60, true);
    edtHlpcode = form.lineEdit(QStringLiteral("edtHlpcode"), QStringLiteral("拼音简码"), 20);
    OfferPinyinCode(edtHlpcode, edtName);
    edtType = form.picker(QStringLiteral("edtType"), QStringLiteral("厂商类别"), true);
    edtAddr = form.lineEdit(QStringLiteral("edtAddr"), QStringLiteral("地    址"), 50, false, true);
    edtPhone = form.lineEdit(QStringLiteral("edtPhone"), QStringLiteral("电    话"), 30);
    edtPsn = form.lineEdit(QStringLiteral("edtPsn"), QStringLiteral("联系人"), 20);
    edtPostno = form.lineEdit(QStringLiteral("edtPostno"), QStringLiteral("邮    编"), 10);
    edtBank = form.lineEdit(QStringLiteral("edtBank"), QStringLiteral("开 户 行"), 30);
    edtAccno = form.lineEdit(QStringLiteral("edtAccno"), QStringLiteral("银行账号"), 30);
    edtTaxno = form.lineEdit(QStringLiteral("edtTaxno"), QStringLiteral("税    号"), 30);
    edtMm = form.lineEdit(QStringLiteral("edtMm"), QStringLiteral("备    注"), 50, false, true);
    btnSave = form.button(QStringLiteral("btnSave"), QStringLiteral("保存(&S)"));
    btnClose = form.button(QStringLiteral("btnClose"), QStringLiteral("关闭(&E)"));
    form.finish();

    edtType->setClearOnDelete(true);
    edtType->setPickOnEmptyEnter(true);

    // The editor keys get the same picker action as the box's button.
    InstallEditorKeys(this, edtType, [this] { edtTypeButtonClick(); });
    connect(edtType, &PickerEdit::buttonClicked, this, &TfrmSellerMdy::edtTypeButtonClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSellerMdy::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The code box gets the first focus; the modify path moves focus to the name after
    // construction.
    edtNo->setFocus();
}

QString TfrmSellerMdy::typeCode() const {
    return edtType->code();
}

void TfrmSellerMdy::FillEditor() {
    // Without a target list, or with an empty one, the boxes stay empty.
    if (!TargetQuery || TargetQuery->isEmpty())
        return;
    const RecordSet& q = *TargetQuery;
    edtNo->setText(q.fieldText(QStringLiteral("sellerno")));
    edtName->setText(q.fieldText(QStringLiteral("sellername")));
    edtHlpcode->setText(q.fieldText(QStringLiteral("hlpcode")));
    // The category is shown with the row's own _typename; no lookup is made here.
    edtType->setValue(q.fieldText(QStringLiteral("typeno")), q.fieldText(QStringLiteral("_typename")));
    edtAddr->setText(q.fieldText(QStringLiteral("addr")));
    edtPhone->setText(q.fieldText(QStringLiteral("phone")));
    edtPsn->setText(q.fieldText(QStringLiteral("psn")));
    edtPostno->setText(q.fieldText(QStringLiteral("postno")));
    edtBank->setText(q.fieldText(QStringLiteral("bank")));
    edtAccno->setText(q.fieldText(QStringLiteral("accno")));
    edtTaxno->setText(q.fieldText(QStringLiteral("taxno")));
    edtMm->setText(q.fieldText(QStringLiteral("mm")));
}

bool TfrmSellerMdy::CheckInput() {
    // The checks run in order and stop at the first failure, so only one message is shown.
    if (!RequireFilled(!edtNo->text().isEmpty(), edtNo, QStringLiteral("厂商编码不能为空")))
        return false;
    if (!RequireFilled(!edtName->text().isEmpty(), edtName, QStringLiteral("厂商名称不能为空")))
        return false;
    // The category check tests the box's text, not its code.
    if (!RequireFilled(!edtType->text().isEmpty(), edtType, QStringLiteral("厂商类别不能为空")))
        return false;
    // Duplicate codes are checked only on append; in modify mode the code box is disabled.
    if (EditMode == 1 && RecordExists(QStringLiteral("seller"), QStringLiteral("sellerno"), edtNo->text())) {
        Messages::information(QStringLiteral("厂商编码已存在，不能重复"));
        return false;
    }
    // A duplicate name is only a warning: the user may choose to save anyway.
    if (SellerNameExists(edtNo->text(), edtName->text()) &&
        !Messages::question(QStringLiteral("相同名称的厂商已存在，继续保存吗？")))
        return false;
    return true;
}

bool TfrmSellerMdy::SaveRecord() {
    // An empty help code is made from the name; a typed one stays.
    edtHlpcode->setText(HelpCodeFor(edtHlpcode->text(), edtName->text(), edtHlpcode->maxLength()));
    const auto fill = [this](RecordSet& q) {
        q.setField(QStringLiteral("sellerno"), edtNo->text());
        q.setField(QStringLiteral("sellername"), edtName->text());
        q.setField(QStringLiteral("hlpcode"), edtHlpcode->text());
        q.setField(QStringLiteral("typeno"), typeCode());
        q.setField(QStringLiteral("addr"), edtAddr->text());
        q.setField(QStringLiteral("phone"), edtPhone->text());
        q.setField(QStringLiteral("psn"), edtPsn->text());
        q.setField(QStringLiteral("postno"), edtPostno->text());
        q.setField(QStringLiteral("bank"), edtBank->text());
        q.setField(QStringLiteral("accno"), edtAccno->text());
        q.setField(QStringLiteral("taxno"), edtTaxno->text());
        q.setField(QStringLiteral("mm"), edtMm->text());
    };
    // EditMode == 1 is passed as the append flag; the message covers a missing TargetQuery.
    return PostEditorRow(TargetQuery, EditMode == 1, QStringLiteral("没有要保存到的厂商列表"), fill);
}

void TfrmSellerMdy::ClearInput() {
    // edtType is left out, so the next supplier keeps the same category.
    for (QLineEdit* e : {edtNo, edtName, edtHlpcode, edtAddr, edtPhone, edtPsn, edtPostno, edtBank, edtAccno,
                         edtTaxno, edtMm})
        e->clear();
    edtNo->setFocus();
}

void TfrmSellerMdy::btnSaveClick() {
    if (!CheckInput() || !SaveRecord())
        return;
    // Append stays open for the next entry, while modify closes the dialog with Accepted.
    if (EditMode == 1)
        ClearInput();
    else
        accept();
}

void TfrmSellerMdy::edtTypeButtonClick() {
    TfrmSelSellerType dlg(this);
    // Only an accepted pick changes the box; cancelling keeps the previous category.
    if (dlg.exec() == QDialog::Accepted)
        edtType->setValue(dlg.SelCode, dlg.SelName);
}
