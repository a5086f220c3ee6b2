#include "pos/Checkout.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "lib/MyFun.h"
#include "pos/InputLimits.h"
#include "pos/SaleBill.h"

#include <cmath>

namespace {

constexpr double kEps = 0.00001;

const QString kCash = QStringLiteral("CASH");
const QString kChangeMm = QStringLiteral("找零");

} // namespace

QString PayType::caption() const {
    return hotkey.isEmpty() ? skname : skname + u'(' + hotkey + shift + u')';
}

int PayType::key() const { return HotKeyCode(hotkey); }

int PayType::modifier() const { return ShiftKeyIndex(shift); }

QList<PayType> LoadPayButtons() {
    Query& q = dmMain->qryExec;
    q.setSql(QStringLiteral("select * from sktype where stopflag<>'T' and btnflag='T' order by xh"));
    QList<PayType> types;
    try {
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            PayType t;
            t.skno = VariantToStr(q.field(QStringLiteral("skno")));
            t.skname = VariantToStr(q.field(QStringLiteral("skname")));
            t.xh = q.field(QStringLiteral("xh")).toInt();
            t.shift = VariantToStr(q.field(QStringLiteral("shift")));
            t.hotkey = VariantToStr(q.field(QStringLiteral("hotkey")));
            t.jfflag = VariantToStr(q.field(QStringLiteral("jfflag")));
            t.zlflag = VariantToStr(q.field(QStringLiteral("zlflag")));
            types << t;
        }
    } catch (...) {
        q.close();
        throw;
    }
    q.close();
    return types;
}

int FindPayButton(const QList<PayType>& types, int key, int modifier) {
    if (key == 0)
        return -1;
    for (int i = 0; i < types.size(); ++i)
        if (types[i].key() == key && types[i].modifier() == modifier)
            return i;
    return -1;
}

Checkout::Checkout(const SaleBill& sale) : m_sale(&sale), m_receivable(sale.hjje()) {
    LoadCash();
    Recompute();
}

Checkout::Checkout(double receivable) : m_receivable(receivable) {
    LoadCash();
    Recompute();
}

void Checkout::LoadCash() {
    Query& q = dmMain->qryExec;
    q.setSql(QStringLiteral("select skname, jfflag from sktype where skno='CASH'"));
    try {
        q.open();
    } catch (...) {
        q.close();
        throw;
    }
    if (!q.isEmpty()) {
        m_cashName = VariantToStr(q.field(0));
        m_cashJfflag = VariantToStr(q.field(1));
    }
    q.close();
}

QString Checkout::receivableText() const { return FormatFixed(m_receivable, 2); }
QString Checkout::paidText() const { return FormatFixed(m_paid, 2); }
QString Checkout::changeText() const { return FormatFixed(m_change, 2); }

void Checkout::Recompute() {
    double sum = 0;
    for (const PaymentRow& r : std::as_const(m_rows))
        sum += r.skje;
    // The footer shows the sum with two decimals; paid is that figure read back.
    m_paid = RoundFixed(sum, 2);
    m_change = RoundFixed(m_paid - m_receivable, 2);
}

int Checkout::FirstCashRow() const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].skno == kCash)
            return i;
    return -1;
}

PaymentRow Checkout::CashRow(double amount, const QString& mm) const {
    PaymentRow r;
    r.skno = kCash;
    r.skname = m_cashName;
    r.skje = amount;
    r.mm = mm;
    r.jfflag = m_cashJfflag;
    return r;
}

bool Checkout::CashAndConfirm(double cash) {
    Refresh();
    m_paidInFull = false;
    m_cashTaken = false;
    if (!CheckAmountLimit(cash).isEmpty())
        return false; // the window refuses it with the text; nothing changes
    double v = cash;
    // A refund with an empty cash box pays out what is due in cash, so that the
    // bill records the money that left the drawer.
    if (m_receivable < -kEps && std::abs(v) < kEps && m_receivable - m_paid < -kEps)
        v = RoundFixed(m_receivable - m_paid, 2);
    if (!(std::abs(m_receivable) > kEps && std::abs(v) < kEps)) {
        // A second cash entry replaces the first (which may be the change row).
        const int at = FirstCashRow();
        if (at >= 0) {
            m_rows[at].skje = v;
            m_rows[at].skname = m_cashName;
            m_rows[at].skcode.clear();
            m_rows[at].mm.clear();
            m_rows[at].jfflag = m_cashJfflag;
        } else {
            m_rows.append(CashRow(v, QString()));
        }
        Recompute();
        // The cash row keeps the net cash; paid and change stay as computed. A
        // refund is netted the same way: no more than is due is paid out.
        const bool refund = m_receivable < -kEps;
        if (refund ? m_change < -kEps : m_change > kEps) {
            const int c = FirstCashRow();
            m_rows[c].skje = RoundFixed(m_rows[c].skje - m_change, 2);
        }
        m_cashTaken = true;
    }
    if (Covered()) {
        m_paidInFull = true;
        m_paidReceivable = m_receivable;
    }
    return m_paidInFull;
}

bool Checkout::Covered() const {
    // A sale is covered when at least the amount due is paid; a refund when at
    // least the amount due is paid out.
    if (m_receivable < -kEps)
        return m_paid - m_receivable <= kEps;
    return m_receivable - m_paid <= kEps;
}

bool Checkout::HandlesPayType(const QString& skno) { return !skno.isEmpty() && skno != kCash; }

bool Checkout::PayWith(const PayType& type, double amount) {
    Refresh();
    m_paidInFull = false;
    if (!HandlesPayType(type.skno))
        return false;
    if (std::abs(m_receivable) > kEps && std::abs(amount) < kEps)
        return false;
    if (!CheckAmountLimit(amount).isEmpty())
        return false;
    PaymentRow r;
    r.skno = type.skno;
    r.skname = type.skname;
    r.skje = amount;
    r.jfflag = type.jfflag;
    r.zlflag = type.zlflag;
    m_rows.append(r);
    Recompute();
    if (m_change > kEps) {
        if (type.zlflag != QLatin1String("T"))
            m_rows.append(CashRow(-m_change, kChangeMm));
        else
            m_change = 0; // "不允许找零": the overpayment stays in paid
    }
    return CashAndConfirm(0);
}

bool Checkout::DeleteRow(int i) {
    Refresh();
    m_paidInFull = false;
    if (i < 0 || i >= m_rows.size())
        return false;
    m_rows.removeAt(i);
    Recompute();
    return true;
}

void Checkout::Refresh() {
    if (!m_sale || m_sale->hjje() == m_receivable)
        return;
    m_paidInFull = false;
    m_receivable = m_sale->hjje();
    Recompute();
    if (m_change <= kEps || m_rows.isEmpty())
        return;
    // Overpaid by the new amount due: settle it as the paying entry would have.
    const int c = FirstCashRow();
    if (c >= 0) {
        m_rows[c].skje = RoundFixed(m_rows[c].skje - m_change, 2);
        return;
    }
    const PaymentRow& last = m_rows.last();
    if (last.zlflag != QLatin1String("T"))
        m_rows.append(CashRow(-m_change, kChangeMm));
    else
        m_change = 0;
}

bool Checkout::isPaid() const {
    if (!m_paidInFull)
        return false;
    return !m_sale || m_sale->hjje() == m_paidReceivable;
}
