/*
 * Holds a front-desk sale in djm3/djd3 and recalls one back onto the screen, each inside one
 * Transaction on the shared query dmMain->qryExec2. Both build the new state of the on-screen
 * SaleBill apart from it, as a fresh bill or a copy, and move it into place only after the commit.
 * An exception therefore leaves the screen as it was and the transaction uncommitted, and it
 * becomes a not-ok result carrying ErrorText(e). A refusal returns a default result with an empty
 * message.
 */
#include "pos/HeldBill.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"
#include "pos/SaleBill.h"

#include <QDateTime>

namespace {

// Closes the general query however the block is left.
struct CloseOnExit {
    // The query is borrowed from dmMain, not owned; the destructor only closes it, on every exit
    // path including a throw.
    Query& q;
    ~CloseOnExit() { q.close(); }
};

} // namespace

HoldResult HoldSale(SaleBill& sale) {
    HoldResult result;
    // A saved sale is already recorded and an empty one has nothing to hold; both give ok false
    // with no message.
    if (sale.isSaved() || sale.isEmpty())
        return result;
    try {
        Transaction t(dmMain->conn);
        Query& q = dmMain->qryExec2;
        CloseOnExit guard{q};
        // One id keys the djm3 header and every djd3 line written below.
        const int id = NewHeldBillId();
        const QDateTime now = QDateTime::currentDateTime();
        q.setSql(QStringLiteral("insert into djm3(pid,djtype,djdate,psn_dj,hjje,membercode,score) "
                                "values(:pid,:djtype,:djdate,:psn_dj,:hjje,:membercode,:score)"));
        q.bind(QStringLiteral("pid"), id);
        q.bind(QStringLiteral("djtype"), QStringLiteral("203"));
        q.bind(QStringLiteral("djdate"), now);
        q.bind(QStringLiteral("psn_dj"), CurOperName);
        q.bind(QStringLiteral("hjje"), sale.hjje());
        q.bind(QStringLiteral("membercode"), sale.membercode());
        // A sale without a score stores NULL rather than 0.
        q.bind(QStringLiteral("score"), sale.score() ? QVariant(*sale.score()) : QVariant());
        q.exec();

        q.setSql(QStringLiteral("insert into djd3(pid,xh,spno,sl,price1,zkd,price,je,opertype) "
                                "values(:pid,:xh,:spno,:sl,:price1,:zkd,:price,:je,:opertype)"));
        // Lines are renumbered 1 … n in their on-screen order, whatever numbers they had;
        // RecallSale reads them back ordered by xh.
        int xh = 0;
        for (const SaleLine& l : sale.lines()) {
            // All values are rebound on each pass because the one prepared statement is executed
            // once per line; any failing exec throws and abandons the whole hold.
            q.bind(QStringLiteral("pid"), id);
            q.bind(QStringLiteral("xh"), ++xh);
            q.bind(QStringLiteral("spno"), l.spno);
            q.bind(QStringLiteral("sl"), l.sl);
            q.bind(QStringLiteral("price1"), l.price1);
            q.bind(QStringLiteral("zkd"), l.zkd);
            q.bind(QStringLiteral("price"), l.price);
            q.bind(QStringLiteral("je"), l.je);
            q.bind(QStringLiteral("opertype"), l.opertype);
            q.exec();
        }

        // The next sale is made ready before the commit, so nothing can fail after it.
        SaleBill next;
        next.NewBill();
        t.commit();
        // The screen's sale is replaced by the new empty one only now, so a commit that throws
        // leaves the sale on the screen.
        sale = std::move(next);
        result.ok = true;
        result.heldId = id;
        result.message = kHoldDoneText;
    } catch (const std::exception& e) {
        result.message = ErrorText(e);
    }
    return result;
}

RecallResult RecallSale(SaleBill& sale, int heldId) {
    RecallResult result;
    // Only an unsaved, empty sale can receive a recall, so held lines never mix with lines already
    // typed.
    if (sale.isSaved() || !sale.isEmpty())
        return result;
    try {
        Transaction t(dmMain->conn);
        Query& q = dmMain->qryExec2;
        CloseOnExit guard{q};

        q.setSql(QStringLiteral("select membercode from djm3 where pid=:pid"));
        q.bind(QStringLiteral("pid"), heldId);
        q.open();
        if (q.isEmpty())
            return result; // rolled back: nothing was written
        const QString membercode = VariantToStr(q.field(0));

        // The lines are copied out and the query closed before the bill is built, leaving the
        // query free.
        struct Held {
            QString spno, opertype;
            double sl, price1, zkd, price, je;
        };
        QList<Held> held;
        q.setSql(QStringLiteral("select spno, sl, price1, zkd, price, je, opertype from djd3 where pid=:pid order by xh"));
        q.bind(QStringLiteral("pid"), heldId);
        q.open();
        // The struct's member order is not the select's column order: opertype is column 6 but the
        // second member, then sl … je follow as columns 1 to 5.
        for (q.first(); !q.eof(); q.next())
            held.append({VariantToStr(q.field(0)), VariantToStr(q.field(6)), VariantToFloat(q.field(1)),
                         VariantToFloat(q.field(2)), VariantToFloat(q.field(3)), VariantToFloat(q.field(4)),
                         VariantToFloat(q.field(5))});
        q.close();

        // Built on a copy: the sale on the screen changes only after the commit.
        // The held sale's member decides: none clears a member attached to the
        // empty sale, a card replaces it.
        SaleBill loaded = sale;
        SaleBillLoader::SetMembercode(loaded, membercode);
        for (const Held& h : std::as_const(held)) {
            // AddItem appends a line for the item and returns its index; the held quantity,
            // prices, discount and line type then overwrite what it filled in.
            const int i = loaded.AddItem(h.spno);
            loaded.EditLine(
                i,
                [&](SaleLine& l) {
                    l.sl = h.sl;
                    l.price1 = h.price1;
                    l.zkd = h.zkd;
                    l.price = h.price;
                    l.je = h.je;
                    l.opertype = h.opertype;
                },
                true);
        }
        if (!membercode.isEmpty())
            loaded.ShowMemberInfo();

        // Deleting inside the same transaction means the held sale disappears only when the recall
        // commits; on failure it stays held.
        DeleteHeldBill(heldId);
        t.commit();
        sale = std::move(loaded);
        result.ok = true;
    } catch (const std::exception& e) {
        result.message = ErrorText(e);
    }
    return result;
}
