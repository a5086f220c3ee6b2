/*
 * Edits one member in a dialog whose boxes are copied from, and written back to, the member list's
 * record set. FillEditor loads the current row for a modify. CheckInput runs the required-field,
 * duplicate-card and same-name checks. SaveRecord then posts the boxes through PostEditorRow;
 * btnSaveClick calls these two in that order. After saving, an append clears the boxes for the
 * next member and a modify closes the dialog. The birthday box is a local DateEdit subclass that
 * may stay empty.
 */
#include "masterdata/MemberMdy.h"

#include "app/Messages.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "lib/DBFun.h"
#include "masterdata/EditorForm.h"
#include "pos/SelMemberType.h"
#include "widgets/DateEdit.h"
#include "widgets/NumberEdit.h"
#include "widgets/PickerEdit.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The birthday box: empty until a date is typed or picked. Typing into the
// empty box starts at the year; the calendar of an empty box opens on a
// year a member may be born in; Delete empties the box again.
class BirthdayEdit final : public DateEdit {
  public:
    explicit BirthdayEdit(QWidget* parent = nullptr) : DateEdit(parent) {
        setNullable(true);
        clearDate();
        // The filter sees the calendar's Show event, so an empty box can turn the calendar to a
        // likelier page.
        calendarWidget()->installEventFilter(this);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Delete empties the box in every state; on an empty box Backspace is swallowed, as there
        // is nothing to erase.
        if (event->key() == Qt::Key_Delete) {
            clearDate();
            event->accept();
            return;
        }
        if (isNull()) {
            if (event->key() == Qt::Key_Backspace) {
                event->accept();
                return;
            }
            const QString t = event->text();
            // The first digit typed into an empty box sets 2000-01-01 and selects the year
            // section, so the base class then puts that digit into the year rather than into
            // another section.
            if (t.size() == 1 && t[0].isDigit()) {
                setDate(QDate(2000, 1, 1));
                setCurrentSection(QDateTimeEdit::YearSection);
                setSelectedSection(QDateTimeEdit::YearSection);
            }
        }
        DateEdit::keyPressEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only for an empty box: a box with a date leaves the calendar on that date's month.
        if (watched == calendarWidget() && event->type() == QEvent::Show && isNull())
            calendarWidget()->setCurrentPage(1990, 1);
        return DateEdit::eventFilter(watched, event);
    }
};

} // namespace

TfrmMemberMdy::TfrmMemberMdy(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmMemberMdy"));
    setWindowTitle(QStringLiteral("会员详情"));

    EditorForm form(this);
    edtNo = form.lineEdit(QStringLiteral("edtNo"), QStringLiteral("会员卡号"), 20, true);
    edtName = form.lineEdit(QStringLiteral("edtName"), QStringLiteral("会员名称"), 50, true);
    edtType = form.picker(QStringLiteral("edtType"), QStringLiteral("会员类别"), true);
    cboSex = form.add(new QComboBox, QStringLiteral("cboSex"), QStringLiteral("性  别"));
    edtPhone = form.lineEdit(QStringLiteral("edtPhone"), QStringLiteral("电    话"), 20);
    edtAddr = form.lineEdit(QStringLiteral("edtAddr"), QStringLiteral("地    址"), 50);
    edtEmail = form.lineEdit(QStringLiteral("edtEmail"), QStringLiteral("Email"), 50);
    edtSfz = form.lineEdit(QStringLiteral("edtSfz"), QStringLiteral("身份证号"), 20);
    edtBirthday = form.add(new BirthdayEdit, QStringLiteral("edtBirthday"), QStringLiteral("出生日期"));
    edtQcScore = form.add(new NumberEdit, QStringLiteral("edtQcScore"), QStringLiteral("初始积分"));
    cboState = form.add(new QComboBox, QStringLiteral("cboState"), QStringLiteral("状态"));
    edtMm = form.lineEdit(QStringLiteral("edtMm"), QStringLiteral("备    注"), 50, false, true);
    btnSave = form.button(QStringLiteral("btnSave"), QStringLiteral("保存(&S)"));
    btnClose = form.button(QStringLiteral("btnClose"), QStringLiteral("关闭(&E)"));
    form.finish();

    // The empty first item lets a member without a recorded sex stay blank; in FillEditor,
    // findText of an empty text selects it.
    cboSex->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    cboState->addItems({QStringLiteral("正常"), QStringLiteral("禁用")});
    edtQcScore->setNumber(0);
    // The type box is not typeable and has no key to empty it.
    edtType->setClearOnDelete(false);

    InstallEditorKeys(this, edtType, [this] { edtTypeButtonClick(); });
    connect(edtType, &PickerEdit::buttonClicked, this, &TfrmMemberMdy::edtTypeButtonClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmMemberMdy::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    edtNo->setFocus();
}

void TfrmMemberMdy::FillEditor() {
    if (!TargetQuery || TargetQuery->isEmpty())
        return;
    const RecordSet& q = *TargetQuery;
    edtNo->setText(q.fieldText(QStringLiteral("membercode")));
    edtName->setText(q.fieldText(QStringLiteral("membername")));
    // The type name comes from _typename, the alias given by the member list's columns.
    edtType->setValue(q.fieldText(QStringLiteral("typeno")), q.fieldText(QStringLiteral("_typename")));
    // findText gives -1 for a value not in the list, which leaves the combo with no selection.
    cboSex->setCurrentIndex(cboSex->findText(q.fieldText(QStringLiteral("sex"))));
    edtPhone->setText(q.fieldText(QStringLiteral("phone")));
    edtAddr->setText(q.fieldText(QStringLiteral("addr")));
    edtEmail->setText(q.fieldText(QStringLiteral("email")));
    edtSfz->setText(q.fieldText(QStringLiteral("sfz")));
    const QDateTime birthday = DbToDateTime(q.field(QStringLiteral("birthday")));
    // When the stored value gives no valid date, the box is emptied rather than keeping an earlier
    // date.
    if (birthday.isValid())
        edtBirthday->setDate(birthday.date());
    else
        edtBirthday->clearDate();
    edtQcScore->setValue(q.field(QStringLiteral("qcscore")));
    cboState->setCurrentIndex(cboState->findText(q.fieldText(QStringLiteral("state"))));
    edtMm->setText(q.fieldText(QStringLiteral("mm")));
}

bool TfrmMemberMdy::CheckInput() {
    if (!RequireFilled(!edtNo->text().isEmpty(), edtNo, QStringLiteral("会员卡号不能为空")))
        return false;
    if (!RequireFilled(!edtName->text().isEmpty(), edtName, QStringLiteral("会员名称不能为空")))
        return false;
    if (!RequireFilled(!edtType->text().isEmpty(), edtType, QStringLiteral("会员类别不能为空")))
        return false;
    // The duplicate card check runs only for an append.
    if (EditMode == 1 &&
        RecordExists(QStringLiteral("member"), QStringLiteral("membercode"), edtNo->text())) {
        Messages::information(QStringLiteral("会员编码已存在，不能重复"));
        return false;
    }
    // Reset before each check so an earlier yes does not carry over; the code and name are kept so
    // that NameConfirmed answers yes only for the exact pair the user agreed to.
    m_confirmed = false;
    if (MemberNameExists(edtNo->text(), edtName->text())) {
        if (!Messages::question(QStringLiteral("相同名称的会员已存在，继续保存吗？")))
            return false;
        m_confirmed = true;
        m_confirmedCode = edtNo->text();
        m_confirmedName = edtName->text();
    }
    return true;
}

bool TfrmMemberMdy::NameConfirmed(const QString& membercode, const QString& membername) const {
    return m_confirmed && membercode == m_confirmedCode && membername == m_confirmedName;
}

bool TfrmMemberMdy::SaveRecord() {
    const auto fill = [this](RecordSet& q) {
        q.setField(QStringLiteral("membercode"), edtNo->text());
        q.setField(QStringLiteral("membername"), edtName->text());
        q.setField(QStringLiteral("typeno"), edtType->code());
        q.setField(QStringLiteral("sex"), cboSex->currentText());
        q.setField(QStringLiteral("phone"), edtPhone->text());
        q.setField(QStringLiteral("addr"), edtAddr->text());
        q.setField(QStringLiteral("email"), edtEmail->text());
        q.setField(QStringLiteral("sfz"), edtSfz->text());
        // No birthday given: none stored.
        q.setField(QStringLiteral("birthday"),
                   edtBirthday->isNull() ? QVariant() : QVariant(edtBirthday->dbText()));
        q.setField(QStringLiteral("qcscore"), edtQcScore->number());
        q.setField(QStringLiteral("state"), cboState->currentText());
        q.setField(QStringLiteral("mm"), edtMm->text());
    };
    // EditMode 1 passes true for an append; 2 passes false.
    return PostEditorRow(TargetQuery, EditMode == 1, QStringLiteral("没有要保存到的会员列表"), fill);
}

void TfrmMemberMdy::ClearInput() {
    for (QLineEdit* e : {edtNo, edtName, edtPhone, edtAddr, edtEmail, edtSfz, edtMm})
        e->clear();
    cboSex->setCurrentIndex(0);
    cboState->setCurrentIndex(0);
    edtBirthday->clearDate();
    edtQcScore->setNumber(0);
    // Cleared so the next member's name is asked about afresh.
    m_confirmed = false;
    edtNo->setFocus();
}

void TfrmMemberMdy::btnSaveClick() {
    if (!CheckInput() || !SaveRecord())
        return;
    // An append stays open on empty boxes for the next member; a modify closes with Accepted.
    if (EditMode == 1)
        ClearInput();
    else
        accept();
}

void TfrmMemberMdy::edtTypeButtonClick() {
    TfrmSelMemberType dlg(this);
    // A cancelled pick leaves the type as it was.
    if (dlg.exec() == QDialog::Accepted)
        edtType->setValue(dlg.SelCode, dlg.SelName);
}
