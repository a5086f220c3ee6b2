/*
 * Saves a checked-out sale as one bill inside a database transaction and builds the texts shown
 * around the save. CheckoutBlocker and SaveSale share the same refusals: a saved sale, an empty
 * sale, and a member refused by MemberRefusal. SaveSale writes payments, member credit, master,
 * numbering and lines, then commits. Only after the commit does it copy the stored values into the
 * sale through SaleSaver. RememberPoints must run before SaveSale so that SaleResultTitle can
 * compare the member's score after the save with the score shown before it.
 */
#include "pos/SaveSale.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"
#include "pos/Checkout.h"
#include "pos/Points.h"
#include "pos/SaleBill.h"

#include <algorithm>
#include <cmath>

// Writes the saved values into the sale (friend of SaleBill).
class SaleSaver final {
public:
    // SaleSaver is the only writer of these fields here. SaveSale calls it only after the
    // transaction has committed, so a refused or failed save leaves the sale untouched. m_saved is
    // set last, and once it is set both CheckoutBlocker and SaveSale refuse the sale.
    static void MarkSaved(SaleBill& sale, int pid, const QString& djno, double skje, double zlje,
                          std::optional<double> score) {
        sale.m_pid = pid;
        sale.m_djno = djno;
        sale.m_skje = skje;
        sale.m_zlje = zlje;
        sale.m_score = score;
        sale.m_saved = true;
    }
};

namespace {

// An empty optional becomes a null QVariant, so djm.score is stored as NULL for a member whose
// type earns no points, or for a sale with no member.
QVariant OptionalValue(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

} // namespace

namespace {

// A return (negative total, or a bill taken back) still takes back the points of
// a member blocked or expired since; a card no longer on file is refused always.
QString SaleMemberRefusal(const SaleBill& sale) {
    if (!sale.hasMember())
        return {};
    // A sale counts as a return when it was loaded from a saved bill (returnOf() > 0) or its total
    // is negative. For example, returnOf 0 with hjje -30 is still a return.
    const QString why = MemberRefusal(sale.membercode(), sale.returnOf() > 0 || sale.hjje() < 0);
    // The hint is appended only to a real refusal, so an accepted member keeps the empty result
    // that callers test with isEmpty().
    return why.isEmpty() ? why : why + kClearMemberHint;
}

} // namespace

CheckoutStart CheckoutBlocker(const SaleBill& sale) {
    // The saved check comes first, and it is the only outcome that sets startNewSale. A saved sale
    // is never reported as empty or refused for its member.
    if (sale.isSaved())
        return {kAlreadySavedText, true};
    if (sale.isEmpty())
        return {kNoLinesText, false};
    if (const QString why = SaleMemberRefusal(sale); !why.isEmpty())
        return {why, false};
    return {};
}

SaveResult SaveSale(SaleBill& sale, const Checkout& checkout) {
    SaveResult result;
    // The blocker's checks are repeated here because SaveSale can be called without
    // CheckoutBlocker, and the member state may have changed during checkout.
    if (sale.isSaved()) {
        result.message = kAlreadySavedText;
        return result;
    }
    if (sale.isEmpty()) {
        result.message = kNoLinesText;
        return result;
    }
    // The save is refused when the checkout's receivable no longer matches the sale's current
    // total. For example, receivable 25.00 and hjje 25.50 differ by 0.5, which exceeds 0.000001,
    // so the result is kNotPaidText.
    if (!checkout.isPaid() || std::abs(checkout.receivable() - sale.hjje()) > 0.000001) {
        result.message = kNotPaidText;
        return result;
    }
    try {
        Connection& conn = dmMain->conn;
        // A save that another till's transaction made the server give up is
        // run again from the start (nothing of it was written).
        const bool stored = RetryOnConflict(conn, [&] {
            // A new Transaction is made on each attempt, so a retried run starts from a clean
            // state.
            Transaction t(conn);

            // The member is looked at under the write lock: a card deleted or blocked
            // since it was attached is refused before anything is written.
            if (const QString why = SaleMemberRefusal(sale); !why.isEmpty()) {
                // The refusal text travels out through result. The false return makes stored
                // false, so SaveSale returns with ok still false.
                result.message = why;
                return false; // rolled back: nothing written
            }

            // Taken inside the transaction: no other till can take them meanwhile.
            const int pid = NewBillId();
            const QString djno = NewBillNo(QStringLiteral("203"));

            // Payments and the points base.
            Query q(conn);
            // The one Query is reused for every statement. Each setSql replaces the text, and
            // every parameter is bound again before each exec.
            q.setSql(QStringLiteral("insert into djsk(pid,xh,skno,skname,skje,skcode,mm) "
                                    "values(:pid,:xh,:skno,:skname,:skje,:skcode,:mm)"));
            // Payment rows are numbered 1, 2, … in the order checkout.rows() gives them.
            int xh = 0;
            for (const PaymentRow& r : checkout.rows()) {
                q.bind(QStringLiteral("pid"), pid);
                q.bind(QStringLiteral("xh"), ++xh);
                q.bind(QStringLiteral("skno"), r.skno);
                q.bind(QStringLiteral("skname"), r.skname);
                q.bind(QStringLiteral("skje"), r.skje);
                q.bind(QStringLiteral("skcode"), r.skcode);
                q.bind(QStringLiteral("mm"), r.mm);
                q.exec();
            }

            // Member points and spending.
            std::optional<double> points;
            if (sale.hasMember() && EarnsPoints(sale.rules().jftype)) {
                // When a loaded bill is being returned, a negative result is clamped to the points
                // that bill earned. Returning a bill that earned 40 while SalePoints gives -55
                // yields max(-55, -40) = -40. With no recorded score, value_or(0) lets the return
                // take back nothing.
                points = SalePoints(sale.rules().jftype, sale.rules().jfrate, sale.hjje(), PointsBase(checkout.rows()),
                                    sale.totalLinePoints());
                // A bill taken back returns at most the points it earned.
                if (sale.returnOf() > 0 && *points < 0)
                    points = std::max(*points, -std::max(0.0, sale.returnedScore().value_or(0)));
                // iif(isnull(...),0,...) treats a NULL running total as 0, so the first credit
                // does not leave the column NULL. On a return, both score and spending go down.
                q.setSql(QStringLiteral("update member set hjscore=iif(isnull(hjscore),0,hjscore)+:score,"
                                        "hjje=iif(isnull(hjje),0,hjje)+:je where membercode=:membercode"));
                q.bind(QStringLiteral("score"), *points);
                q.bind(QStringLiteral("je"), sale.hjje());
                q.bind(QStringLiteral("membercode"), sale.membercode());
                q.exec();
            }

            // The master.
            q.setSql(QStringLiteral("insert into djm(pid,djtype,djno,djdate,psn_dj,membercode,hjje,skje,zlje,score) "
                                    "values(:pid,:djtype,:djno,:djdate,:psn_dj,:membercode,:hjje,:skje,:zlje,:score)"));
            q.bind(QStringLiteral("pid"), pid);
            q.bind(QStringLiteral("djtype"), sale.djtype());
            q.bind(QStringLiteral("djno"), djno);
            q.bind(QStringLiteral("djdate"), sale.djdate());
            q.bind(QStringLiteral("psn_dj"), sale.psnDj());
            q.bind(QStringLiteral("membercode"), sale.membercode());
            q.bind(QStringLiteral("hjje"), sale.hjje());
            // skje and zlje come from the checkout (amount handed over and change), not from the
            // sale, whose total is stored in hjje.
            q.bind(QStringLiteral("skje"), checkout.paid());
            q.bind(QStringLiteral("zlje"), checkout.change());
            q.bind(QStringLiteral("score"), OptionalValue(points));
            q.exec();

            // The numbering follows the stored number.
            q.setSql(QStringLiteral("select prefix from djparams where djtype='203'"));
            q.open();
            // Without a djparams row for type "203", the bill is still stored and maxno is left as
            // it was.
            if (!q.isEmpty()) {
                // The numeric part of the new number is taken using the stored prefix, so maxno
                // matches the djno just written.
                const int maxno = BillNoToNumber(djno, VariantToStr(q.field(0)));
                q.setSql(QStringLiteral("update djparams set maxno=:maxno where djtype='203'"));
                q.bind(QStringLiteral("maxno"), maxno);
                q.exec();
            }

            // The lines.
            q.setSql(QStringLiteral("insert into djd(pid,xh,spno,sl,price1,zkd,price,je,opertype) "
                                    "values(:pid,:xh,:spno,:sl,:price1,:zkd,:price,:je,:opertype)"));
            // Lines keep their own xh, unlike payments, which are renumbered above.
            for (const SaleLine& l : sale.lines()) {
                q.bind(QStringLiteral("pid"), pid);
                q.bind(QStringLiteral("xh"), l.xh);
                q.bind(QStringLiteral("spno"), l.spno);
                q.bind(QStringLiteral("sl"), l.sl);
                q.bind(QStringLiteral("price1"), l.price1);
                q.bind(QStringLiteral("zkd"), l.zkd);
                q.bind(QStringLiteral("price"), l.price);
                q.bind(QStringLiteral("je"), l.je);
                q.bind(QStringLiteral("opertype"), l.opertype);
                q.exec();
            }

            // The stock posting runs before commit, inside the same transaction, so an exception
            // from it reaches the catch below without anything committed.
            PostBillStock(pid, 2);
            t.commit();
            // The result fields are filled only after commit, because nothing outside the lambda
            // may see an id or number that was not stored.
            result.pid = pid;
            result.djno = djno;
            result.points = points;
            return true;
        });
        // Not stored means the member was refused inside the transaction, and result.message
        // already holds the reason.
        if (!stored)
            return result;
        const int pid = result.pid;
        const QString djno = result.djno;
        const std::optional<double> points = result.points;

        // This is the first change to the sale itself. It happens only on a committed save.
        SaleSaver::MarkSaved(sale, pid, djno, checkout.paid(), checkout.change(), points);
        result.ok = true;
        result.pid = pid;
        result.djno = djno;
        result.points = points;
    } catch (const std::exception& e) {
        // Any exception, including one raised after a retry, becomes a message. ok stays false, so
        // the caller keeps the sale on screen.
        result.message = QStringLiteral("保存失败(") + ErrorText(e) + u')';
    }
    return result;
}

// This must be called before SaveSale. After the save, the member's stored score has changed and
// no longer matches the text in the member box.
PointsSnapshot RememberPoints(const SaleBill& sale) {
    PointsSnapshot s;
    s.card = sale.member().code;
    s.jftype = sale.rules().jftype;
    // The score is taken from the displayed text, so the title reports the change against what the
    // cashier saw.
    s.shownScore = TrimStrToFloat(sale.member().scoreText());
    return s;
}

// Each amount is formatted with two decimals, for example 25, 30 and 5 become "25.00", "30.00" and
// "5.00".
QString SaleResultTip(double receivable, double paid, double change) {
    return QStringLiteral("            应收：%1  实收：%2  找零：%3")
        .arg(FormatFixed(receivable, 2), FormatFixed(paid, 2), FormatFixed(change, 2));
}

// There are three outcomes. With no card there is no value, so the caller leaves pnlTitle alone. A
// type that earns no points gives an empty string. Otherwise the points gained by this bill are
// shown.
std::optional<QString> SaleResultTitle(const PointsSnapshot& before) {
    if (before.card.isEmpty())
        return std::nullopt;
    if (!EarnsPoints(before.jftype))
        return QString();
    double now = 0;
    // The member's score is read again after the save. For example, shown 120 and now 132.6 give a
    // difference of 12.6, which RoundPoints turns into "本单积分：13  ".
    GetMemberScore(before.card, now);
    return QStringLiteral("本单积分：%1  ").arg(RoundPoints(now - before.shownScore), 0, 'f', 0);
}
