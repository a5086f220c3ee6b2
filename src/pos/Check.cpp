/*
 * Builds the checkout dialog of one front-desk sale and keeps it in step with a Checkout it holds
 * by reference. The constructor lays out the totals, the cash box, the payment grid and a paged
 * panel of payment-type buttons from LoadPayButtons, then shows the amounts with the cash box
 * preset to what is due. Each action (Enter, a payment button or its hot key, Del, the member and
 * preview keys) calls the Checkout, then ShowRows copies its rows into the in-memory table tmp
 * behind the grid and refreshes the three labels. The dialog accepts only when the Checkout
 * reports the amount due as covered, and Esc rejects it.
 */
#include "pos/Check.h"

#include "app/Messages.h"
#include "lib/MyFun.h"
#include "pos/InputLimits.h"
#include "pos/DjLs.h"
#include "pos/NewJe.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyNav.h"
#include "widgets/NumberEdit.h"
#include "widgets/PagedButtonList.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds a totals label that starts at "0.00", bold at 24 pixels and right-aligned, so the three
// figures line up in the second column.
QLabel* amountLabel(const QString& name, QWidget* parent) {
    auto* l = new QLabel(QStringLiteral("0.00"), parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPixelSize(24);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Maps the held modifiers to the index FindPayButton compares against: exactly Shift gives 0, Alt
// 1, Ctrl 2, and none or any combination gives -1. The keypad flag is dropped first, so Ctrl with
// a keypad key still gives 2 rather than -1.
int HeldModifier(Qt::KeyboardModifiers m) {
    m &= ~Qt::KeypadModifier;
    if (m == Qt::ShiftModifier)
        return 0;
    if (m == Qt::AltModifier)
        return 1;
    if (m == Qt::ControlModifier)
        return 2;
    return -1;
}

} // namespace

// With no parent given, the dialog is parented to the sale window; the Checkout is held by
// reference, so it must outlive the dialog.
TfrmCheck::TfrmCheck(TfrmDjLs* owner, Checkout& checkout, QWidget* parent)
    : TfrmModalBase(parent ? parent : owner), m_owner(owner), m_checkout(checkout) {
    setObjectName(QStringLiteral("frmCheck"));
    setWindowTitle(QStringLiteral("结账窗口"));

    auto* gbSum = new QGroupBox(QStringLiteral("收款合计"), this);
    gbSum->setObjectName(QStringLiteral("gbSum"));
    lblYs = amountLabel(QStringLiteral("lblYs"), gbSum);
    lblSk = amountLabel(QStringLiteral("lblSk"), gbSum);
    lblZl = amountLabel(QStringLiteral("lblZl"), gbSum);
    lblZl->setStyleSheet(QStringLiteral("color: #c00000;"));
    edtCash = new NumberEdit(gbSum);
    edtCash->setObjectName(QStringLiteral("edtCash"));
    edtCash->setDecimals(2);
    edtCash->setMinimumHeight(36);
    QFont cf = edtCash->font();
    cf.setPixelSize(22);
    edtCash->setFont(cf);
    edtCash->setStyleSheet(QStringLiteral("NumberEdit:focus { background-color: #87CEEB; }"));
    btnCheck = new QPushButton(QStringLiteral("结账(Enter)"), gbSum);
    btnCheck->setObjectName(QStringLiteral("btnCheck"));
    btnCheck->setFixedHeight(36);
    // Neither a default button nor focusable, so Enter is left to FormKeyDown and the focus stays
    // in the cash box.
    btnCheck->setAutoDefault(false);
    btnCheck->setFocusPolicy(Qt::NoFocus);
    auto* hint = new QLabel(QStringLiteral("(F1获取焦点，回车确认)"), gbSum);
    auto* g = new QGridLayout(gbSum);
    auto big = [gbSum](const QString& t) {
        auto* l = new QLabel(t, gbSum);
        QFont f = l->font();
        f.setPixelSize(20);
        l->setFont(f);
        return l;
    };
    g->addWidget(big(QStringLiteral("应收：")), 0, 0);
    g->addWidget(lblYs, 0, 1);
    g->addWidget(big(QStringLiteral("实收：")), 1, 0);
    g->addWidget(lblSk, 1, 1);
    g->addWidget(big(QStringLiteral("找零：")), 2, 0);
    g->addWidget(lblZl, 2, 1);
    g->addWidget(big(QStringLiteral("现金：")), 3, 0);
    g->addWidget(edtCash, 3, 1);
    g->addWidget(btnCheck, 4, 1);
    g->addWidget(hint, 5, 0, 1, 2);

    auto* gbList = new QGroupBox(QStringLiteral("已付款列表"), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    // The field order matches the vector ShowRows builds from each PaymentRow, which leaves out
    // zlflag; a field added here needs its value at the same place there.
    tmp.setFields({{QStringLiteral("skno"), FieldType::Text},
                   {QStringLiteral("skname"), FieldType::Text},
                   {QStringLiteral("skje"), FieldType::Float},
                   {QStringLiteral("skcode"), FieldType::Text},
                   {QStringLiteral("mm"), FieldType::Text},
                   {QStringLiteral("jfflag"), FieldType::Text}});
    grid = new DataGrid(gbList);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setRowHeight(25);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setRecordSet(&tmp);
    // Only three fields are shown; the amount footer sums skje, the same sum Checkout rounds to
    // two decimals as paid.
    grid->setColumns({
        Column(QStringLiteral("skname"), QStringLiteral("收款方式"))
            .withWidth(110)
            .withFooter(FooterText(QStringLiteral("合计：")))
            .withAlignment(Qt::AlignLeft | Qt::AlignVCenter),
        Column(QStringLiteral("skje"), QStringLiteral("收款金额"))
            .withFormat(QStringLiteral("0.00"))
            .withWidth(100)
            .withFooter(FooterSum(QStringLiteral("0.00"))),
        Column(QStringLiteral("skcode"), QStringLiteral("辅助代码")).withWidth(100),
    });
    auto* listLayout = new QVBoxLayout(gbList);
    listLayout->addWidget(grid);

    auto* gbPay = new QGroupBox(QStringLiteral("其它付款方式"), this);
    gbPay->setObjectName(QStringLiteral("gbPay"));
    menu = new PagedButtonList(gbPay);
    menu->setObjectName(QStringLiteral("menu"));
    menu->setButtonHeight(30);
    lblPage = new QLabel(gbPay);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setAlignment(Qt::AlignCenter);
    btnPageUp = new QPushButton(QStringLiteral("上页(Page Up )"), gbPay);
    btnPageUp->setObjectName(QStringLiteral("btnPageUp"));
    btnPageDown = new QPushButton(QStringLiteral("下页(PageDown)"), gbPay);
    btnPageDown->setObjectName(QStringLiteral("btnPageDown"));
    auto* payLayout = new QVBoxLayout(gbPay);
    payLayout->addWidget(menu, 1);
    payLayout->addWidget(lblPage);
    payLayout->addWidget(btnPageUp);
    payLayout->addWidget(btnPageDown);
    menu->setPager(lblPage, btnPageUp, btnPageDown);
    connect(menu, &PagedButtonList::buttonClicked, this, &TfrmCheck::PayButtonClick);

    btnDel = new QPushButton(QStringLiteral("删除已付(Del)"), this);
    btnDel->setObjectName(QStringLiteral("btnDel"));
    btnVip = new QPushButton(QStringLiteral("刷会员(*)"), this);
    btnVip->setObjectName(QStringLiteral("btnVip"));
    btnPreview = new QPushButton(QStringLiteral("打印预览(/)"), this);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnEsc = new QPushButton(QStringLiteral("取消(Esc)"), this);
    btnEsc->setObjectName(QStringLiteral("btnEsc"));
    auto* bottom = new QHBoxLayout;
    // None of these buttons takes the focus or acts as default, so a click leaves the focus in the
    // cash box and Enter never presses one of them.
    for (QPushButton* b : {btnPageUp, btnPageDown, btnDel, btnVip, btnPreview, btnEsc}) {
        b->setFixedHeight(32);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    bottom->addStretch(1);
    for (QPushButton* b : {btnDel, btnVip, btnPreview, btnEsc})
        bottom->addWidget(b);

    auto* top = new QHBoxLayout;
    auto* leftCol = new QVBoxLayout;
    leftCol->addWidget(gbSum);
    leftCol->addWidget(gbList, 1);
    top->addLayout(leftCol, 3);
    top->addWidget(gbPay, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top, 1);
    root->addLayout(bottom);
    resize(640, 480);

    connect(btnCheck, &QPushButton::clicked, this, &TfrmCheck::btnCheckClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmCheck::btnDelClick);
    connect(btnVip, &QPushButton::clicked, this, &TfrmCheck::btnVipClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmCheck::btnPreviewClick);
    connect(btnEsc, &QPushButton::clicked, this, &QDialog::reject);
    // Every key press of the dialog goes to FormKeyDown first, whatever widget has the focus; a
    // true result keeps the key from that widget.
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) { return FormKeyDown(e, target); });

    // On show: the payment panel, the amounts, the cash box preset with what is due.
    payTypes = LoadPayButtons();
    // Button i stands for payTypes[i], since the captions are added in the loaded order;
    // PayButtonClick and FindPayButton both rely on this.
    for (const PayType& t : payTypes)
        menu->addButton(t.caption());
    lblYs->setText(m_checkout.receivableText());
    ShowRows();
    // The preset is receivable minus paid, two decimals: a sale of 58.5 with nothing paid shows
    // 58.50, and with a 20.00 card row it shows 38.50.
    edtCash->setNumber(RoundFixed(m_checkout.CashPreset(), 2));
    // Selecting the preset lets the first typed digit replace it.
    FocusCash();
}

void TfrmCheck::FocusCash() {
    edtCash->setFocus();
    edtCash->selectAll();
}

void TfrmCheck::ShowRows() {
    // The current row is read before loadRows replaces the table, then clamped into the new range:
    // with row 2 current and one of three rows deleted, row 1 becomes current.
    const int keep = grid->currentRow();
    QVector<QVector<QVariant>> rows;
    for (const PaymentRow& r : m_checkout.rows())
        rows.append({r.skno, r.skname, r.skje, r.skcode, r.mm, r.jfflag});
    tmp.loadRows(rows);
    if (!tmp.isEmpty())
        grid->setCurrentRow(qBound(0, keep, tmp.recordCount() - 1));
    // The due label is refreshed too, since Refresh can change the amount due after the member
    // key.
    lblYs->setText(m_checkout.receivableText());
    lblSk->setText(m_checkout.paidText());
    lblZl->setText(m_checkout.changeText());
}

void TfrmCheck::btnCheckClick() {
    // A bar code scanned into the cash box is refused; the box keeps it.
    if (const QString over = CheckAmountLimit(edtCash->number()); !over.isEmpty()) {
        Messages::information(over);
        // After the message box no window is active, so the dialog takes the keys back before the
        // cash box gets the focus.
        activateWindow();
        FocusCash();
        return;
    }
    // False both when the amount due is not yet covered and when nothing was taken; the rows are
    // shown either way, since a partial cash payment still changes them.
    const bool ok = m_checkout.CashAndConfirm(edtCash->number());
    // The box is cleared only when a cash row was written; a zero entry while an amount is due
    // leaves the box as it is.
    if (m_checkout.cashTaken())
        edtCash->clear();
    ShowRows();
    if (ok)
        accept();
}

void TfrmCheck::PayButtonClick(int index) {
    // An index outside payTypes does nothing.
    if (index < 0 || index >= payTypes.size())
        return;
    const PayType type = payTypes.at(index);
    if (!Checkout::HandlesPayType(type.skno)) {
        FocusCash(); // cash is paid in the cash box
        return;
    }
    // A cash amount typed but not confirmed is dropped before the other payment type's amount is
    // asked for.
    edtCash->clear();
    double amount = 0;
    {
        // The amount dialog lives only in this block, so it is gone before the payment is applied
        // and the checkout dialog may close.
        TfrmNewJe dlg(this);
        // What is still due: 100.00 receivable with 30.00 paid shows and presets 70.00.
        const double due = RoundFixed(m_checkout.DuePreset(), 2);
        dlg.lblYsje->setText(FormatFixed(due, 2));
        // The amount box starts at what is still due.
        dlg.edtInput->setText(FormatFixed(due, 2));
        dlg.edtInput->selectAll();
        if (dlg.exec() != QDialog::Accepted) {
            activateWindow();
            FocusCash();
            return;
        }
        amount = dlg.InputValue;
    }
    activateWindow();
    // PayWith adds nothing for a zero amount while something is due or for an amount over the
    // limit; a false result keeps the dialog open with the focus in the cash box.
    const bool ok = m_checkout.PayWith(type, amount);
    ShowRows();
    if (ok)
        accept();
    else
        FocusCash();
}

void TfrmCheck::btnDelClick() {
    // DeleteRow refuses an index outside the rows, so with nothing to delete the view stays as it
    // is.
    if (m_checkout.DeleteRow(grid->currentRow()))
        ShowRows();
}

void TfrmCheck::btnVipClick() {
    // A Checkout built on a fixed amount has no sale behind it, so the Refresh below leaves its
    // amount due unchanged.
    if (m_owner)
        m_owner->ChooseMember();
    // The amount due follows the repriced sale.
    m_checkout.Refresh();
    ShowRows();
    activateWindow();
    FocusCash();
}

void TfrmCheck::btnPreviewClick() {
    // The sale window previews the receipt with the rows of this dialog's Checkout while the
    // dialog is open.
    if (m_owner)
        m_owner->PreviewCurrentReceipt();
    activateWindow();
    FocusCash();
}

// Returning true keeps the key from the focused widget: Enter confirms the cash whatever has the
// focus, and the arrow keys move the grid row instead of the caret.
bool TfrmCheck::FormKeyDown(QKeyEvent* e, QWidget* target) {
    Q_UNUSED(target);
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btnCheckClick();
        return true;
    case Qt::Key_PageUp:
        menu->pageUp();
        return true;
    case Qt::Key_PageDown:
        menu->pageDown();
        return true;
    case Qt::Key_Up:
        grid->moveUp();
        return true;
    case Qt::Key_Down:
        grid->moveDown();
        return true;
    // Del and F1 act and still let the key through to the focused widget.
    case Qt::Key_Delete:
        btnDelClick();
        return false;
    case Qt::Key_F1:
        FocusCash();
        return false;
    default:
        break;
    }
    // The star and slash keys are matched by their text, so both the main keyboard and the keypad
    // trigger them.
    const QString t = e->text();
    if (t == QLatin1String("*")) {
        btnVipClick();
        return true;
    }
    if (t == QLatin1String("/")) {
        btnPreviewClick();
        return true;
    }
    // A press such as Ctrl+F5 picks the first type whose hot key is F5 and whose shift gives index
    // 2; a key with no hot-key code goes on to the focused widget.
    const int vk = QtKeyToHotKeyCode(e->key());
    if (vk != 0) {
        const int i = FindPayButton(payTypes, vk, HeldModifier(e->modifiers()));
        if (i >= 0) {
            PayButtonClick(i);
            return true;
        }
    }
    return false;
}
