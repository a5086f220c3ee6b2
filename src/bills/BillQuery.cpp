/*
 * Builds and opens the queries behind the bill lists. OpenBillList assembles one select over the
 * master table, djm or djm2 for voided bills, optionally joined with seller, and adds each
 * optional condition only when its filter value is filled, then binds that value under the same
 * test. OpenBillLines reads one bill's lines from djd or djd2, joined with goods. PurchaseBillList
 * and StockTakeBillList supply the two list kinds. The caller's Query is left open on the result.
 */
#include "bills/BillQuery.h"

#include "db/Query.h"
#include "lib/DBFun.h"

BillListKind PurchaseBillList() {
    return {QStringLiteral("101"), true};
}

BillListKind StockTakeBillList() {
    return {QStringLiteral("302"), false};
}

void OpenBillList(Query& q, const BillListKind& kind, const BillListFilter& filter) {
    // The table names come from this fixed choice, never from input.
    QString sql = QStringLiteral("select m.*");
    if (kind.withSeller)
        sql += QStringLiteral(", s.sellername");
    sql += filter.voided ? QStringLiteral(" from djm2 m") : QStringLiteral(" from djm m");
    if (kind.withSeller)
        sql += QStringLiteral(" left join seller s on m.sellerno=s.sellerno");
    sql += QStringLiteral(" where m.djtype=:djtype and m.djdate between :sdt and :edt");
    // Each optional condition here and its bind below use the same emptiness test; if the two
    // tests drifted apart, a placeholder would be left unbound or a bind would have no
    // placeholder.
    if (!filter.djnoFrom.isEmpty())
        sql += QStringLiteral(" and m.djno>=:djno1");
    if (!filter.djnoTo.isEmpty())
        sql += QStringLiteral(" and m.djno<=:djno2");
    // A list without the supplier ignores a filled sellerno, because seller is not joined for it.
    const bool bySeller = kind.withSeller && !filter.sellerno.isEmpty();
    if (bySeller)
        sql += QStringLiteral(" and m.sellerno=:sellerno");
    if (!filter.oper.isEmpty())
        sql += QStringLiteral(" and m.psn_dj like :oper escape '\\'");
    sql += QStringLiteral(" order by m.pid desc");

    q.setSql(sql);
    q.bind(QStringLiteral("djtype"), kind.djtype);
    q.bind(QStringLiteral("sdt"), filter.sdt);
    q.bind(QStringLiteral("edt"), filter.edt);
    if (!filter.djnoFrom.isEmpty())
        q.bind(QStringLiteral("djno1"), filter.djnoFrom);
    if (!filter.djnoTo.isEmpty())
        q.bind(QStringLiteral("djno2"), filter.djnoTo);
    if (bySeller)
        q.bind(QStringLiteral("sellerno"), filter.sellerno);
    // The pattern from LikeAnywhere goes with the escape '\\' clause added to the condition above.
    if (!filter.oper.isEmpty())
        q.bind(QStringLiteral("oper"), LikeAnywhere(filter.oper));
    q.open();
}

void OpenBillLines(Query& q, int pid, bool voided) {
    // voided must match the master table the bill was listed from: djd2 for a bill listed from
    // djm2.
    q.setSql(QStringLiteral("select d.*, g.spname, g.spmodal, g.spdw from ") +
             (voided ? QStringLiteral("djd2 d") : QStringLiteral("djd d")) +
             QStringLiteral(" left join goods g on d.spno=g.spno where d.pid=:pid order by d.xh"));
    q.bind(QStringLiteral("pid"), pid);
    q.open();
}
