/*
 * Holds the sale in progress and keeps its prices and totals consistent. A line change goes
 * through ApplyPrice (the member type's pricing rule) and/or FollowAmount (the amount from
 * quantity and price, with gifts charged nothing), and then UpdateTotals recomputes hjje. Member
 * data comes from the member and membertype tables, and AttachMember runs MemberRefusal before
 * anything changes. ReadGoods, LoadMemberType, ShowMemberInfo and MemberRefusal share
 * dmMain->qryExec and close it before they return or rethrow. Once m_saved is set, every changing
 * call refuses.
 */
#include "pos/SaleBill.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"

#include <QDate>

namespace {

// The goods values a line needs: the grid's item columns and the three prices.
struct GoodsValues {
    // Stays false for an empty code or an item not in goods; every value then stays empty or 0.
    bool found = false;
    QString spname, spmodal, spdw;
    double score = 0;
    double lsprice = 0, vipprice = 0, xsprice = 0;
};

// An empty code returns "not found" without running a query.
GoodsValues ReadGoods(const QString& spno) {
    GoodsValues g;
    if (spno.isEmpty())
        return g;
    Query& q = dmMain->qryExec;
    q.setSql(QStringLiteral("select spname, spmodal, spdw, score, lsprice, vipprice, xsprice from goods "
                            "where spno=:spno"));
    q.bind(QStringLiteral("spno"), spno);
    // Only the open can throw here; the shared query is closed before the exception is rethrown.
    try {
        q.open();
    } catch (...) {
        q.close();
        throw;
    }
    if (!q.isEmpty()) {
        g.found = true;
        g.spname = VariantToStr(q.field(0));
        g.spmodal = VariantToStr(q.field(1));
        g.spdw = VariantToStr(q.field(2));
        g.score = VariantToFloat(q.field(3));
        g.lsprice = VariantToFloat(q.field(4));
        g.vipprice = VariantToFloat(q.field(5));
        g.xsprice = VariantToFloat(q.field(6));
    }
    q.close();
    return g;
}

// The pricing rule of the attached member's type applied to one line.
void ApplyPrice(SaleLine& l, const GoodsValues& g, bool member, const MemberRules& r) {
    // With a member whose zktype matches none of the rules, all three prices stay at these
    // defaults. Under "ZK", for example, lsprice 12.5 and zkd 0.88 give price1 12.5 and price
    // 11.00.
    double price1 = 0, zkd = 1, price = 0;
    if (!member) {
        price1 = g.lsprice;
        price = g.lsprice;
    } else if (r.zktype == QLatin1String("ZK")) {
        price1 = g.lsprice;
        zkd = r.zkd;
        price = g.lsprice * r.zkd;
    } else if (r.zktype == QLatin1String("VIP")) {
        price1 = g.vipprice;
        price = g.vipprice;
    } else if (r.zktype == QLatin1String("LS")) {
        price1 = g.lsprice;
        price = g.lsprice;
    } else if (r.zktype == QLatin1String("XS")) {
        price1 = g.xsprice;
        price = g.xsprice;
    }
    l.price1 = price1;
    l.zkd = zkd;
    // Only the charged price is rounded; price1 keeps the value read from goods.
    l.price = RoundFixed(price, 2);
}

// The amount follows quantity and price. A gift line is charged nothing,
// whatever repriced it (a member, a whole-sale discount, a discount factor).
void FollowAmount(SaleLine& l) {
    // The gift price is forced to 0 before the amount is computed, so a gift line's je is always 0
    // here.
    if (l.opertype == kLineGift)
        l.price = 0;
    // For example, sl -2 and price 4.5 give je -9.00.
    l.je = RoundFixed(l.sl * l.price, 2);
}

} // namespace

double SaleLine::je1() const { return RoundFixed(price1 * sl, 2); }

double SaleLine::zscore() const { return RoundFixed(score * sl, 2); }

// Prints up to 15 significant digits, so 120.0 shows as "120".
QString SaleMember::scoreText() const { return QString::number(score, 'g', 15); }

void SaleBill::NewBill() {
    m_pid = 0;
    m_djtype = QStringLiteral("203");
    m_djno = NewBillNo(QStringLiteral("203"));
    const QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds, so the date and time hold whole seconds.
    m_djdate = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    m_psnDj = CurOperName;
    m_skje = 0;
    m_zlje = 0;
    // Clears the saved sale's points and the return source, so a new bill is not treated as a
    // return.
    m_score.reset();
    m_returnOf = 0;
    m_returnedScore.reset();
    m_lines.clear();
    m_nextLineNo = 1;
    m_saved = false;
    // The totals fall to 0 because the lines were just cleared. ClearMember then drops the member
    // and the rules.
    UpdateTotals();
    ClearMember();
}

// An item not on file still gets a line with only its code and quantity 1, priced from empty goods
// values.
int SaleBill::AddItem(const QString& spno) {
    if (m_saved)
        return -1;
    const GoodsValues g = ReadGoods(spno);
    SaleLine l;
    // The number comes from the counter rather than the line count, so gaps left by deletions
    // stay.
    l.xh = m_nextLineNo;
    l.opertype = kLineSale;
    l.spno = spno;
    l.sl = 1;
    if (g.found) {
        l.spname = g.spname;
        l.spmodal = g.spmodal;
        l.spdw = g.spdw;
        l.score = g.score;
        // Stock is read only for an item found in goods.
        l.kc = GetStockQty(spno);
    }
    ApplyPrice(l, g, hasMember(), m_rules);
    FollowAmount(l);
    m_lines.append(l);
    ++m_nextLineNo;
    UpdateTotals();
    return lineCount() - 1;
}

bool SaleBill::DeleteLine(int i) {
    if (m_saved || !validLine(i))
        return false;
    m_lines.removeAt(i);
    UpdateTotals();
    // For example, with xh 1, 2, 3: deleting xh 2 leaves 1, 3 and the next number is 4; deleting
    // xh 3 instead leaves 1, 2 and the next number is 3.
    m_nextLineNo = m_lines.isEmpty() ? 1 : m_lines.last().xh + 1;
    return true;
}

// With keepAmount, the je set by fn stays, and the gift price is not forced to 0 either.
bool SaleBill::EditLine(int i, const std::function<void(SaleLine&)>& fn, bool keepAmount) {
    if (m_saved || !validLine(i))
        return false;
    SaleLine& l = m_lines[i];
    fn(l);
    if (!keepAmount)
        FollowAmount(l);
    UpdateTotals();
    return true;
}

// Unlike EditLine, this refuses an empty sale and always recomputes every amount.
bool SaleBill::EditAllLines(const std::function<void(SaleLine&)>& fn) {
    if (m_saved || m_lines.isEmpty())
        return false;
    for (SaleLine& l : m_lines) {
        fn(l);
        FollowAmount(l);
    }
    UpdateTotals();
    return true;
}

// Rereads goods, so a price set by hand is replaced by the rule's price.
void SaleBill::PriceLine(int i) {
    if (m_saved || !validLine(i))
        return;
    SaleLine& l = m_lines[i];
    ApplyPrice(l, ReadGoods(l.spno), hasMember(), m_rules);
    FollowAmount(l);
    UpdateTotals();
}

void SaleBill::UpdateTotals() {
    double sum = 0;
    for (const SaleLine& l : std::as_const(m_lines))
        sum += l.je;
    // The rounded line amounts are summed and the sum rounded again.
    m_hjje = RoundFixed(sum, 2);
}

double SaleBill::totalQty() const {
    double sum = 0;
    for (const SaleLine& l : m_lines)
        sum += l.sl;
    // The footer shows at most 15 significant digits; read back, that is the total.
    return QString::number(sum, 'g', 15).toDouble();
}

double SaleBill::totalListAmount() const {
    double sum = 0;
    for (const SaleLine& l : m_lines)
        sum += l.je1();
    return RoundFixed(sum, 2);
}

double SaleBill::totalLinePoints() const {
    double sum = 0;
    for (const SaleLine& l : m_lines)
        sum += l.zscore();
    return RoundFixed(sum, 2);
}

QString SaleBill::qtyText() const { return QString::number(totalQty(), 'g', 15); }

QString SaleBill::amountText() const { return FormatFixed(m_hjje, 2); }

QString SaleBill::TipText() const {
    // The quantity also shows two decimals here, so 2.5 shows as "2.50".
    return QStringLiteral("    总数量：%1  总金额：%2").arg(FormatFixed(totalQty(), 2), FormatFixed(m_hjje, 2));
}

void SaleBill::LoadMemberType(const QString& typeno) {
    Query& q = dmMain->qryExec;
    // The rules change only when the type is found; otherwise the previous rules stay.
    q.setSql(QStringLiteral("select zktype, zkd, jftype, jfrate from membertype where typeno=:typeno"));
    q.bind(QStringLiteral("typeno"), typeno);
    try {
        q.open();
    } catch (...) {
        q.close();
        throw;
    }
    if (!q.isEmpty()) {
        m_rules.zktype = VariantToStr(q.field(0));
        m_rules.zkd = VariantToFloat(q.field(1));
        m_rules.jftype = VariantToStr(q.field(2));
        m_rules.jfrate = VariantToFloat(q.field(3));
    }
    q.close();
}

void SaleBill::ClearMember() {
    m_member = SaleMember();
    m_rules = MemberRules();
}

bool SaleBill::AttachMember(const SaleMember& m) {
    // An empty or refused card is rejected before anything changes.
    if (m_saved || m.code.isEmpty() || !MemberRefusal(m.code).isEmpty())
        return false;
    m_member = m;
    // The rules are reset first, so a type that is not on file leaves the member with no rules.
    m_rules = MemberRules();
    LoadMemberType(m.typeNo);
    for (int i = 0; i < lineCount(); ++i)
        PriceLine(i);
    UpdateTotals();
    return true;
}

bool SaleBill::RemoveMember() {
    if (m_saved)
        return false;
    ClearMember();
    for (SaleLine& l : m_lines) {
        // Uses lsprice directly rather than ApplyPrice, and overwrites prices set by hand as well.
        const double ls = GetGoodsField(l.spno, QStringLiteral("lsprice"));
        l.price1 = ls;
        l.zkd = 1;
        l.price = ls;
        FollowAmount(l);
    }
    UpdateTotals();
    return true;
}

bool SaleBill::ShowMemberInfo() {
    if (m_saved)
        return false;
    Query& q = dmMain->qryExec;
    // The score is the initial points plus the accumulated points, with a null counted as 0.
    q.setSql(QStringLiteral("select m.membercode, m.membername, t.typename, m.typeno as typeno, "
                            "iif(isnull(m.qcscore),0,m.qcscore)+iif(isnull(m.hjscore),0,m.hjscore) as score "
                            "from member m left join membertype t on m.typeno=t.typeno where m.membercode=:membercode"));
    q.bind(QStringLiteral("membercode"), m_member.code);
    try {
        q.open();
    } catch (...) {
        q.close();
        throw;
    }
    if (q.isEmpty()) {
        // Not on file: the card stays on the sale (the bill and the credit read the
        // same field), without rules; checkout refuses it until it is cleared.
        q.close();
        // The code is saved before ClearMember, which empties it.
        const QString code = m_member.code;
        ClearMember();
        m_member.code = code;
        return false;
    }
    SaleMember m;
    m.code = VariantToStr(q.field(0));
    m.name = VariantToStr(q.field(1));
    m.typeName = VariantToStr(q.field(2));
    m.typeNo = VariantToStr(q.field(3));
    m.score = VariantToFloat(q.field(4));
    q.close();
    m_member = m;
    LoadMemberType(m.typeNo);
    return true;
}

// An empty code means there is no card, so there is nothing to refuse.
QString MemberRefusal(const QString& code, bool allowInactive) {
    if (code.isEmpty())
        return {};
    Query& q = dmMain->qryExec;
    q.setSql(QStringLiteral("select state, overdate from member where membercode=:membercode"));
    q.bind(QStringLiteral("membercode"), code);
    try {
        q.open();
    } catch (...) {
        q.close();
        throw;
    }
    if (q.isEmpty()) {
        q.close();
        return QStringLiteral("会员%1不存在（可能已被删除）").arg(code);
    }
    const QString state = VariantToStr(q.field(0)).trimmed();
    // Keeps the first 10 characters, the "yyyy-MM-dd" part. With a fixed-width date format,
    // comparing the strings orders them like the dates, so a card expiring today still passes.
    const QString overdate = VariantToStr(q.field(1)).trimmed().left(10);
    q.close();
    // allowInactive skips the state and expiry checks, but a card that is not on file has already
    // been refused.
    if (allowInactive)
        return {};
    if (state == QStringLiteral("禁用"))
        return QStringLiteral("会员%1已禁用，不能使用").arg(code);
    // The card is valid through its last day.
    if (!overdate.isEmpty() && overdate < QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
        return QStringLiteral("会员%1已过期（有效期至%2），不能使用").arg(code, overdate);
    return {};
}
