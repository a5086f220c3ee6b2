/*
 * Runs the front-desk sale page over a SaleBill named sale: each action changes it, then ShowSale
 * copies its lines into the in-memory table qryD behind the grid and refreshes the bill, member
 * and totals boxes. Codes entered in the input box become lines through the scale-label parser,
 * FindGoods or the goods picker; the function panel, loaded per operator from menus2, and its hot
 * keys dispatch through RunFunction by function code. CheckoutSale runs TfrmCheck over a Checkout,
 * saves, prints and starts the next bill. The first show loads the panel, starts a bill and
 * collapses the main navigation, which CanClosePage restores.
 */
#include "pos/DjLs.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "bills/SelGoods.h"
#include "db/Query.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"
#include "main/MainFrm.h"
#include "pos/Check.h"
#include "pos/Checkout.h"
#include "pos/HandOver.h"
#include "pos/HeldBill.h"
#include "pos/JiaoBan.h"
#include "pos/LineAdjust.h"
#include "pos/NewDis.h"
#include "pos/NewPrice.h"
#include "pos/NewSl.h"
#include "pos/NewZk.h"
#include "pos/PrintPos.h"
#include "pos/Receipt.h"
#include "pos/ReturnLoad.h"
#include "pos/SaveSale.h"
#include "pos/ScaleCode.h"
#include "pos/SelMember.h"
#include "pos/ThDj.h"
#include "pos/UpDj.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyNav.h"
#include "widgets/PagedButtonList.h"
#include "widgets/PickerEdit.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

namespace {

const QString kTitle = QStringLiteral("前台销售");
const QColor kSkyBlue(0x87, 0xCE, 0xEB);

// Bill and member boxes are read-only and never take the focus, so clicking them leaves the keys
// with the input box.
QLineEdit* readOnlyBox(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// The input box turns sky blue while it has the focus.
class FocusColour final : public QObject {
  public:
    using QObject::QObject;

  protected:
    // The filter returns false so the edit still handles its focus events; clearing the stylesheet
    // on focus-out returns it to the program's usual look.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
            auto* w = static_cast<QWidget*>(o);
            w->setStyleSheet(e->type() == QEvent::FocusIn
                                 ? QStringLiteral("background-color: %1;").arg(kSkyBlue.name())
                                 : QString());
        }
        return false;
    }
};

// The totals in the window-text colour, or the result of a saved sale in red.
// The program's stylesheet sets every text colour, so red is its "emphasis"
// there (the palette serves a program without the stylesheet).
void setCaption(QLabel* label, const QString& text, bool red, Qt::Alignment align) {
    label->setText(text);
    QPalette p = label->palette();
    // The usual colour comes from the parent, not from the label's own palette, which may still
    // hold the red of the last sale's result.
    const QColor usual = label->parentWidget()->palette().color(QPalette::WindowText);
    p.setColor(QPalette::WindowText, red ? QColor(Qt::red) : usual);
    label->setPalette(p);
    // Stylesheet rules that select on the emphasis property are matched at polish time, so the
    // label is re-polished, and only when the property changes.
    if (label->property("emphasis").toBool() != red) {
        label->setProperty("emphasis", red);
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
    label->setAlignment(align | Qt::AlignVCenter);
}

} // namespace

TfrmDjLs::TfrmDjLs(QWidget* parent) : TfrmInBase(parent) {
    setObjectName(QStringLiteral("frmDjLs"));
    setWindowTitle(kTitle);

    pnlTitle = new QLabel(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setMinimumHeight(34);
    QFont tf = pnlTitle->font();
    tf.setPixelSize(18);
    tf.setBold(true);
    pnlTitle->setFont(tf);
    lblHint = new QLabel(
        QStringLiteral("输入商品编码、名称、型号、简码、条码，回车确认或选择；F1获取焦点；↓"), pnlTitle);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    QFont hf = lblHint->font();
    hf.setPixelSize(12);
    hf.setBold(false);
    lblHint->setFont(hf);
    auto* titleRow = new QHBoxLayout(pnlTitle);
    titleRow->setContentsMargins(8, 0, 8, 0);
    titleRow->addWidget(lblHint);
    titleRow->addStretch(1);

    pnlTip = new QLabel(this);
    pnlTip->setObjectName(QStringLiteral("pnlTip"));
    pnlTip->setMinimumHeight(44);
    // The tip panel's font is SimSun, bold, 24 pixels; the input box below sets its own smaller,
    // non-bold font so it does not inherit this one.
    QFont pf(QStringLiteral("SimSun"));
    pf.setPixelSize(24);
    pf.setBold(true);
    pnlTip->setFont(pf);
    edtInput = new PickerEdit(pnlTip);
    edtInput->setObjectName(QStringLiteral("edtInput"));
    edtInput->setTypeable(true);
    // The indent set below reads this width: 320 + 24 gives 344 pixels, clear of the box.
    edtInput->setFixedWidth(320);
    edtInput->setMinimumHeight(32);
    QFont ef = edtInput->font();
    ef.setPixelSize(18);
    ef.setBold(false);
    edtInput->setFont(ef);
    // The filter is a child of the edit, so it is deleted with it.
    edtInput->installEventFilter(new FocusColour(edtInput));
    auto* tipRow = new QHBoxLayout(pnlTip);
    tipRow->setContentsMargins(6, 4, 6, 4);
    tipRow->addWidget(edtInput);
    tipRow->addStretch(1);
    // The totals text starts right of the input box.
    pnlTip->setIndent(edtInput->width() + 24);

    grid = new DataGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setRowHeight(25);
    grid->setFocusPolicy(Qt::NoFocus);
    // Fourteen fields in the order ShowSale builds each line's values; a field added here needs
    // its value at the same place there. xh is stored but gets no column.
    qryD.setFields({{QStringLiteral("xh"), FieldType::Integer},
                    {QStringLiteral("opertype"), FieldType::Text},
                    {QStringLiteral("spno"), FieldType::Text},
                    {QStringLiteral("_spname"), FieldType::Text},
                    {QStringLiteral("_spmodal"), FieldType::Text},
                    {QStringLiteral("_spdw"), FieldType::Text},
                    {QStringLiteral("sl"), FieldType::Float},
                    {QStringLiteral("price1"), FieldType::Float},
                    {QStringLiteral("zkd"), FieldType::Float},
                    {QStringLiteral("price"), FieldType::Float},
                    {QStringLiteral("je"), FieldType::Float},
                    {QStringLiteral("_kc"), FieldType::Float},
                    {QStringLiteral("_je1"), FieldType::Float},
                    {QStringLiteral("_zscore"), FieldType::Float}});
    grid->setRecordSet(&qryD);
    // The hidden _je1 and _zscore columns exist for their footer sums; the quantity and amount
    // columns show sums as well.
    grid->setColumns({
        Column(QStringLiteral("opertype"), QStringLiteral("类型")).withWidth(50),
        Column(QStringLiteral("spno"), QStringLiteral("商品编码")).withWidth(110),
        Column(QStringLiteral("_spname"), QStringLiteral("商品名称")).withWidth(200),
        Column(QStringLiteral("_spmodal"), QStringLiteral("商品型号")).withWidth(90),
        Column(QStringLiteral("_spdw"), QStringLiteral("商品单位")).withWidth(64),
        Column(QStringLiteral("sl"), QStringLiteral("数量")).withWidth(64).withFooter(FooterSum()),
        Column(QStringLiteral("price1"), QStringLiteral("原价"))
            .withFormat(QStringLiteral("0.00"))
            .withWidth(74),
        Column(QStringLiteral("zkd"), QStringLiteral("折扣")).withWidth(50),
        Column(QStringLiteral("price"), QStringLiteral("单价"))
            .withFormat(QStringLiteral("0.00"))
            .withWidth(74),
        Column(QStringLiteral("je"), QStringLiteral("金额"))
            .withFormat(QStringLiteral("0.00"))
            .withWidth(84)
            .withFooter(FooterSum(QStringLiteral("0.00"))),
        Column(QStringLiteral("_kc"), QStringLiteral("当前库存")).withWidth(70),
        Column(QStringLiteral("_je1"), QStringLiteral("原价金额")).hidden().withFooter(FooterSum()),
        Column(QStringLiteral("_zscore"), QStringLiteral("商品积分")).hidden().withFooter(FooterSum()),
    });
    // A negative quantity paints the row red before the discount is checked, so a discounted
    // return is red; a rate below 1 on a positive line is green.
    grid->setRowTextColor([](const RecordSet& rs, int row) -> QColor {
        const double sl = rs.value(row, rs.fieldIndex(QStringLiteral("sl"))).toDouble();
        const double zkd = rs.value(row, rs.fieldIndex(QStringLiteral("zkd"))).toDouble();
        if (sl < 0)
            return QColor(Qt::red);
        if (zkd < 1)
            return QColor(0, 128, 0);
        return {};
    });

    gbDj = new QGroupBox(QStringLiteral("单据信息"), this);
    gbDj->setObjectName(QStringLiteral("gbDj"));
    edtDjNo = readOnlyBox(QStringLiteral("edtDjNo"), gbDj);
    edtDjDate = readOnlyBox(QStringLiteral("edtDjDate"), gbDj);
    auto* djLayout = new QFormLayout(gbDj);
    djLayout->addRow(QStringLiteral("单号"), edtDjNo);
    djLayout->addRow(QStringLiteral("日期"), edtDjDate);

    gbMember = new QGroupBox(QStringLiteral("会员信息"), this);
    gbMember->setObjectName(QStringLiteral("gbMember"));
    edtMCode = readOnlyBox(QStringLiteral("edtMCode"), gbMember);
    edtMName = readOnlyBox(QStringLiteral("edtMName"), gbMember);
    edtMType = readOnlyBox(QStringLiteral("edtMType"), gbMember);
    edtMScore = readOnlyBox(QStringLiteral("edtMScore"), gbMember);
    auto* mLayout = new QFormLayout(gbMember);
    mLayout->addRow(QStringLiteral("卡号"), edtMCode);
    mLayout->addRow(QStringLiteral("名称"), edtMName);
    mLayout->addRow(QStringLiteral("类型"), edtMType);
    mLayout->addRow(QStringLiteral("积分"), edtMScore);

    menu = new PagedButtonList(this);
    menu->setObjectName(QStringLiteral("menu"));
    menu->setButtonHeight(32);
    pnlPage = new QWidget(this);
    pnlPage->setObjectName(QStringLiteral("pnlPage"));
    lblPage = new QLabel(pnlPage);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setAlignment(Qt::AlignCenter);
    btnPageUp = new QPushButton(QStringLiteral("上页(Page  Up )"), pnlPage);
    btnPageUp->setObjectName(QStringLiteral("btnPageUp"));
    btnPageDown = new QPushButton(QStringLiteral("下页(Page Down)"), pnlPage);
    btnPageDown->setObjectName(QStringLiteral("btnPageDown"));
    for (QPushButton* b : {btnPageUp, btnPageDown}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedHeight(32);
    }
    auto* pageLayout = new QVBoxLayout(pnlPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(lblPage);
    pageLayout->addWidget(btnPageUp);
    pageLayout->addWidget(btnPageDown);
    menu->setPager(lblPage, btnPageUp, btnPageDown);
    // Buttons and funcs are filled in the same order in LoadFunctionMenu, so button i runs
    // funcs[i]; an index outside funcs does nothing.
    connect(menu, &PagedButtonList::buttonClicked, this, [this](int i) {
        if (i >= 0 && i < funcs.size())
            RunFunction(funcs.at(i));
    });

    // Layout: title on top; left the tip panel with the input and the grid, then
    // the bill and member boxes; right the function panel.
    auto* left = new QVBoxLayout;
    left->addWidget(pnlTip);
    left->addWidget(grid, 1);
    auto* infoRow = new QHBoxLayout;
    infoRow->addWidget(gbDj, 1);
    infoRow->addWidget(gbMember, 2);
    left->addLayout(infoRow);
    auto* right = new QVBoxLayout;
    right->addWidget(menu, 1);
    right->addWidget(pnlPage);
    auto* rightBox = new QWidget(this);
    rightBox->setObjectName(QStringLiteral("pnlRight"));
    rightBox->setLayout(right);
    rightBox->setFixedWidth(170);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addWidget(rightBox);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->addWidget(pnlTitle);
    root->addLayout(body, 1);
    // gbMember holds four boxes in two columns would take less height, but the
    // cashier reads them at a glance in one column.

    // Whoever gives the page the focus (opening it, switching back to its tab)
    // gives it to the item box, so a scan right after opening is not lost.
    setFocusProxy(edtInput);

    connect(edtInput, &PickerEdit::enterPressed, this, &TfrmDjLs::edtInputEnter);
    // The box's button opens the goods picker unfiltered.
    connect(edtInput, &PickerEdit::buttonClicked, this, [this] { PickGoods(QString()); });
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) { return FormKeyDown(e, target); });

    // Fills the views from the empty SaleBill before the first show; showEvent then starts the
    // bill.
    ShowSale();
}

TfrmDjLs::~TfrmDjLs() = default;

// m_shown limits the setup to the first show: showing the page again keeps the sale and the
// function panel.
void TfrmDjLs::showEvent(QShowEvent* event) {
    TfrmInBase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    LoadFunctionMenu();
    NewBill();
    if (frmMain) {
        // The navigation state is remembered and m_navTaken set, so closing the page puts it back
        // as it was.
        m_navWasCollapsed = frmMain->NavCollapsed();
        frmMain->SetNavCollapsed(true);
        m_navTaken = true;
    }
}

QString TfrmDjLs::PendingWorkText() const {
    // Empty when no unpaid sale is on the page.
    return HasUnpaidSale() ? kUnpaidSaleText : QString();
}

bool TfrmDjLs::CanClosePage() {
    // Declining keeps the page open with the focus back in the input box; the navigation is
    // restored only once closing goes ahead.
    if (HasUnpaidSale() && !Messages::question(kAskCloseUnpaidText)) {
        BackToInput();
        return false;
    }
    if (m_navTaken && frmMain) {
        frmMain->SetNavCollapsed(m_navWasCollapsed);
        // Clearing m_navTaken keeps a second call from restoring the navigation again.
        m_navTaken = false;
    }
    return true;
}

void TfrmDjLs::LoadFunctionMenu() {
    menu->clear();
    funcs.clear();
    Query& q = dmMain->qryExec;
    QString sql = QStringLiteral("select * from menus2 where menuid=:menuid");
    // Operator 001 sees every function of the menu; any other operator sees only the functions
    // rolelist2 grants for this menu, both keyed by the page's tag.
    const bool all = CurOperNo == QLatin1String("001");
    if (!all)
        sql += QStringLiteral(
            " and funcid in (select funcid from rolelist2 where menuid=:rmenuid and operno=:operno)");
    sql += QStringLiteral(" order by funcid");
    // The shared query is closed first, since another caller may have left it open.
    q.close();
    q.setSql(sql);
    q.bind(QStringLiteral("menuid"), tag());
    if (!all) {
        q.bind(QStringLiteral("rmenuid"), tag());
        q.bind(QStringLiteral("operno"), CurOperNo);
    }
    q.open();
    QList<TFuncItemObject> items;
    while (!q.eof()) {
        // Only rows with flag 0 become buttons.
        if (q.field(QStringLiteral("flag")).toInt() == 0) {
            TFuncItemObject o;
            o.code = q.field(QStringLiteral("funccode")).toString();
            o.caption = q.field(QStringLiteral("funcname")).toString();
            // The function's hot key is matched in FormKeyDown by key code alone, with no
            // modifier.
            o.key = HotKeyCode(q.field(QStringLiteral("hotkey")).toString());
            items.append(o);
        }
        q.next();
    }
    // The rows are collected and the query closed before the panel and funcs are filled.
    q.close();
    for (const TFuncItemObject& o : items) {
        funcs.append(o);
        menu->addButton(o.caption);
    }
}

// True keeps the key from the focused widget; F1 puts the focus in the input box and still lets
// the key through.
bool TfrmDjLs::FormKeyDown(QKeyEvent* e, QWidget* target) {
    Q_UNUSED(target);
    switch (e->key()) {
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
    case Qt::Key_F1:
        edtInput->setFocus();
        return false;
    default:
        break;
    }
    // Unlike the checkout's payment keys, a function key matches on the key code alone, and the
    // first function with that code runs.
    const int vk = QtKeyToHotKeyCode(e->key());
    if (vk != 0) {
        for (const TFuncItemObject& o : funcs) {
            if (o.key == vk) {
                const TFuncItemObject copy = o; // the panel may be rebuilt meanwhile
                RunFunction(copy);
                return true;
            }
        }
    }
    // Command characters never type into the input box.
    const QString t = e->text();
    return t.size() == 1 && IsOperatorChar(t.at(0));
}

// The grid row when it names a line, else the last line, and -1 with no lines: with three lines
// and no valid grid row this gives 2.
int TfrmDjLs::currentLine() const {
    if (sale.isEmpty())
        return -1;
    const int r = grid->currentRow();
    return sale.validLine(r) ? r : sale.lineCount() - 1;
}

// Codes not listed here do nothing.
void TfrmDjLs::RunFunction(const TFuncItemObject& item) {
    const QString& c = item.code;
    if (c == QLatin1String("SAVE"))
        CheckoutSale();
    else if (c == QLatin1String("CLEAR")) {
        // An empty or saved sale is cleared without asking; declining keeps the sale and returns
        // to the input box.
        if (sale.isEmpty() || sale.isSaved() || Messages::question(kAskClearSaleText))
            NewBill();
        else
            BackToInput();
    }
    else if (c == QLatin1String("VIP"))
        ChooseMember();
    else if (c == QLatin1String("DEL")) {
        // After a deleted line the grid goes to the last line.
        if (!sale.isEmpty() && sale.DeleteLine(currentLine()))
            ShowSale(-1);
    } else if (c == QLatin1String("ZK") || c == QLatin1String("SL") || c == QLatin1String("DIS") ||
               c == QLatin1String("PRICE") || c == QLatin1String("BACK") || c == QLatin1String("FREE"))
        AdjustLine(c);
    else if (c == QLatin1String("UP"))
        HoldOrRecall();
    else if (c == QLatin1String("PRT"))
        LookUpSales();
    else if (c == QLatin1String("JB"))
        HandOverShift();
}

void TfrmDjLs::BackToInput() {
    // After a modal dialog no window is active: give the keys back to the page.
    if (QWidget* w = window())
        w->activateWindow();
    edtInput->setFocus();
}

void TfrmDjLs::NewBill() {
    sale.NewBill();
    ShowSale(-1);
    edtInput->setFocus();
}

void TfrmDjLs::ShowSale(int current) {
    // -2 keeps the grid's row, while -1 or any row past the end selects the last line: with 3
    // lines, ShowSale(-2) on grid row 4 lands on row 2.
    int keep = current == -2 ? grid->currentRow() : current;
    QVector<QVector<QVariant>> rows;
    rows.reserve(sale.lineCount());
    for (const SaleLine& l : sale.lines()) {
        rows.append({l.xh, l.opertype, l.spno, l.spname, l.spmodal, l.spdw, l.sl, l.price1, l.zkd, l.price,
                     l.je, l.kc, l.je1(), l.zscore()});
    }
    qryD.loadRows(rows);
    if (!sale.isEmpty()) {
        if (keep < 0 || keep >= sale.lineCount())
            keep = sale.lineCount() - 1;
        grid->setCurrentRow(keep);
    }
    edtDjNo->setText(sale.djno());
    edtDjDate->setText(sale.djdate().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const SaleMember& m = sale.member();
    edtMCode->setText(m.code);
    edtMName->setText(m.name);
    edtMType->setText(m.typeName);
    // The score box stays blank without a member card.
    edtMScore->setText(m.code.isEmpty() ? QString() : m.scoreText());
    UpdateTotals();
}

void TfrmDjLs::UpdateTotals() {
    // Both captions go back to the usual colour, replacing the red result of the last saved sale.
    setCaption(pnlTip, sale.TipText(), false, Qt::AlignLeft);
    setCaption(pnlTitle, kTitle, false, Qt::AlignHCenter);
}

void TfrmDjLs::AddLine(const QString& spno) {
    // A negative index from AddItem leaves the view unchanged.
    if (sale.AddItem(spno) >= 0)
        ShowSale(-1);
}

void TfrmDjLs::edtInputEnter() {
    const QString text = edtInput->text();
    // An empty Enter opens the goods picker.
    if (text.isEmpty()) {
        PickGoods(QString());
        return;
    }
    // A label of the bar-code scale: its item at the label's amount or weight.
    const ScaleEntry scale = EnterScaleCode(sale, text, LoadScaleLayout());
    if (scale.handled) {
        if (!scale.message.isEmpty()) {
            // The code stays, selected: a new scan replaces it, a typo can be mended.
            Messages::information(scale.message);
            BackToInput();
            edtInput->selectAll();
            return;
        }
        // A handled label with no line leaves the grid as it is but still clears the box.
        if (scale.line >= 0)
            ShowSale(-1);
        edtInput->clear();
        return;
    }
    QString code;
    // FindGoods returns the number of matches and, when there is exactly one, its code.
    const int hits = FindGoods(text, code);
    if (hits == 0) {
        Messages::information(kNoSuchGoodsText);
        BackToInput();
    } else if (hits == 1) {
        AddLine(code);
    } else {
        // Several matches open the picker filtered by the text; the picker clears the box itself,
        // hence the return.
        PickGoods(text);
        return;
    }
    edtInput->clear();
}

void TfrmDjLs::PickGoods(const QString& preset) {
    {
        // The picker lives only in this block, so it is gone before the focus returns to the page.
        TfrmSelGoods dlg(this);
        if (!preset.isEmpty())
            dlg.edt->setText(preset);
        if (dlg.exec() == QDialog::Accepted && !dlg.SelCode.isEmpty())
            AddLine(dlg.SelCode);
    }
    edtInput->clear();
    BackToInput();
}

void TfrmDjLs::ChooseMember() {
    // With a card attached the cashier must first agree to remove it; the removal is shown before
    // the picker opens, and cancelling the picker leaves the sale without a member.
    if (!sale.membercode().isEmpty()) {
        if (!Messages::question(kAskClearMemberText))
            return;
        sale.RemoveMember();
        ShowSale();
    }
    QString refused;
    {
        TfrmSelMember dlg(this);
        if (dlg.exec() == QDialog::Accepted && !dlg.SelCode.isEmpty()) {
            // A blocked, expired or deleted card is not attached.
            refused = MemberRefusal(dlg.SelCode);
            if (refused.isEmpty()) {
                SaleMember m;
                m.code = dlg.SelCode;
                m.name = dlg.SelName;
                m.typeNo = dlg.SelTypeNo;
                m.typeName = dlg.SelTypeName;
                m.score = dlg.SelScore;
                sale.AttachMember(m);
            }
        }
    }
    // The sale is shown before any refusal message, so the screen already matches the sale when
    // the message appears.
    ShowSale();
    if (!refused.isEmpty())
        Messages::information(refused);
    BackToInput();
}

void TfrmDjLs::AdjustLine(const QString& code) {
    // An empty or saved sale is not adjusted.
    if (sale.isEmpty() || sale.isSaved())
        return;
    const int cur = currentLine();
    if (code == QLatin1String("FREE")) {
        MarkGift(sale, cur);
    } else if (code == QLatin1String("BACK")) {
        MarkReturn(sale, cur);
    } else if (code == QLatin1String("ZK")) {
        TfrmNewZk dlg(this);
        if (dlg.exec() == QDialog::Accepted)
            ApplyDiscountRate(sale, cur, dlg.InputMode, dlg.InputValue);
    } else if (code == QLatin1String("SL")) {
        TfrmNewSl dlg(this);
        // extraCheck lets the dialog test a value with the same Apply call before it closes; the
        // sale itself changes only after OK.
        dlg.extraCheck = [this, cur](int mode, double v) {
            return CheckAdjustedSale(sale, [&](SaleBill& s) { return ApplyQuantity(s, cur, mode, v); });
        };
        if (dlg.exec() == QDialog::Accepted)
            ApplyQuantity(sale, cur, dlg.InputMode, dlg.InputValue);
    } else if (code == QLatin1String("DIS")) {
        TfrmNewDis dlg(this);
        dlg.BillTotal = sale.hjje();
        // cur names a valid line here, since the sale is not empty.
        dlg.LineAmount = sale.line(cur).je;
        dlg.extraCheck = [this, cur](int mode, double v) {
            // Mode 2 is first checked as a discount of the whole sale.
            if (mode == 2)
                if (QString why = CheckWholeSaleDiscount(sale, v); !why.isEmpty())
                    return why;
            return CheckAdjustedSale(sale, [&](SaleBill& s) { return ApplyDiscountAmount(s, cur, mode, v); });
        };
        if (dlg.exec() == QDialog::Accepted)
            ApplyDiscountAmount(sale, cur, dlg.InputMode, dlg.InputValue);
    } else if (code == QLatin1String("PRICE")) {
        TfrmNewPrice dlg(this);
        dlg.extraCheck = [this, cur](int, double v) {
            return CheckAdjustedSale(sale, [&](SaleBill& s) { return ApplyNewPrice(s, cur, v); });
        };
        if (dlg.exec() == QDialog::Accepted)
            ApplyNewPrice(sale, cur, dlg.InputValue);
    }
    // The adjusted line stays current whatever the dialog's result.
    ShowSale(cur);
    BackToInput();
}

void TfrmDjLs::CheckoutSale() {
    // A blocker message stops the checkout; some blockers also start a new sale.
    const CheckoutStart start = CheckoutBlocker(sale);
    if (!start.message.isEmpty()) {
        Messages::error(start.message);
        if (start.startNewSale)
            NewBill();
        BackToInput();
        return;
    }
    Checkout checkout(sale);
    bool ok = false;
    {
        TfrmCheck dlg(this, checkout);
        // m_check points at the dialog only while it runs, so PreviewCurrentReceipt can use its
        // rows; it is cleared before the dialog is destroyed.
        m_check = &dlg;
        ok = dlg.exec() == QDialog::Accepted;
        m_check = nullptr;
    }
    // Shown even on cancel, since the member key inside the dialog may have repriced the sale.
    ShowSale();
    if (!ok) {
        BackToInput();
        return;
    }
    // The points are taken before saving, so the result title can compare against them afterwards.
    const PointsSnapshot before = RememberPoints(sale);
    const SaveResult r = SaveSale(sale, checkout);
    // A failed save keeps the sale on the page for another try.
    if (!r.ok) {
        Messages::error(r.message);
        BackToInput();
        return;
    }
    // The sale is stored: whatever printing does, the next sale starts.
    try {
        PrintReceipt(ReceiptOfSale(sale, checkout.rows()), this);
    } catch (const std::exception& e) {
        Messages::error(ReceiptPrintFailedText(QString::fromUtf8(e.what())), QStringLiteral("错误"));
    }
    // NewBill shows the empty bill in the usual colours, so the red result captions must be set
    // after it or they would be overwritten.
    NewBill();
    setCaption(pnlTip, SaleResultTip(checkout.receivable(), checkout.paid(), checkout.change()), true,
               Qt::AlignLeft);
    // The title changes only when SaleResultTitle has something to show.
    if (const std::optional<QString> title = SaleResultTitle(before))
        setCaption(pnlTitle, *title, true, Qt::AlignRight);
    BackToInput();
}

void TfrmDjLs::PreviewCurrentReceipt() {
    // Outside a checkout the receipt has no payment rows and the preview belongs to the page.
    const QList<PaymentRow> rows = m_check ? m_check->checkout().rows() : QList<PaymentRow>{};
    PreviewReceipt(ReceiptOfSale(sale, rows), m_check ? static_cast<QWidget*>(m_check) : this);
}

void TfrmDjLs::HoldOrRecall() {
    // A sale on the page is held; only an empty page offers recall.
    if (!sale.isEmpty()) {
        const HoldResult r = HoldSale(sale);
        if (r.ok) {
            ShowSale(-1);
            Messages::information(r.message);
        } else if (!r.message.isEmpty()) {
            Messages::error(r.message, QStringLiteral("错误"));
        }
        BackToInput();
        return;
    }
    int pid = 0;
    {
        TfrmUpDj dlg(this);
        if (dlg.exec() == QDialog::Accepted)
            pid = dlg.SelPid;
    }
    // A recall failure without a message is silent, and the grid is shown either way.
    if (pid > 0) {
        const RecallResult r = RecallSale(sale, pid);
        if (!r.ok && !r.message.isEmpty())
            Messages::error(r.message, QStringLiteral("错误"));
        ShowSale(-1);
    }
    BackToInput();
}

void TfrmDjLs::LookUpSales() {
    int pid = 0;
    {
        TfrmThDj dlg(this);
        if (dlg.exec() == QDialog::Accepted)
            pid = dlg.SelPid;
    }
    if (pid > 0) {
        // A non-empty message from loading the chosen sale's return lines is shown as information.
        const QString m = LoadReturnLines(sale, pid);
        if (!m.isEmpty())
            Messages::information(m, QString());
        ShowSale(-1);
    }
    BackToInput();
}

void TfrmDjLs::HandOverShift() {
    // No hand-over while a sale is unpaid on the page.
    if (HasUnpaidSale()) {
        Messages::information(kHandOverUnpaidText);
        BackToInput();
        return;
    }
    bool ok = false;
    {
        TfrmJiaoBan dlg(this, ComputeHandOver(CurOperNo, CurOperName));
        // Reprint is offered only when an earlier hand-over exists; the callback holds dlg by
        // reference, so it may run only while the dialog exists.
        if (const int last = LastHandOverPid(CurOperNo); last > 0)
            dlg.SetReprint([last, &dlg] {
                try {
                    PrintHandOverSlip(StoredHandOver(last), &dlg, false);
                } catch (const ReceiptPrintError& e) {
                    Messages::error(QStringLiteral("打印交班单失败(") + QString::fromUtf8(e.what()) + u')',
                                    QStringLiteral("错误"));
                }
            });
        ok = dlg.exec() == QDialog::Accepted;
    }
    if (!ok) {
        BackToInput();
        return;
    }
    HandOverFigures recorded;
    try {
        // A failed record stops here with nothing printed.
        recorded = RecordHandOver(CurOperNo, CurOperName);
    } catch (const std::exception& e) {
        Messages::error(HandOverFailedText(QString::fromUtf8(e.what())));
        BackToInput();
        return;
    }
    // Recorded: a printing error only costs the slip ("重打上次交班单" prints it
    // again at the next hand-over).
    try {
        PrintHandOverSlip(recorded, this);
    } catch (const ReceiptPrintError& e) {
        Messages::error(HandOverSlipFailedText(QString::fromUtf8(e.what())), QStringLiteral("错误"));
    }
    // The summary is shown even when the slip failed to print.
    Messages::information(HandOverDoneText(recorded));
    BackToInput();
}

REGISTER_FORM_CLASS(TfrmDjLs);
