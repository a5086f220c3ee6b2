#include "pos/ReturnLoad.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "lib/MyFun.h"
#include "pos/SaleBill.h"

#include <QList>

QString LoadReturnLines(SaleBill& sale, int pid) {
    if (sale.isSaved() || !sale.isEmpty())
        return kClearFirstText;

    struct Stored {
        QString spno, opertype;
        double sl, price1, zkd, price;
    };
    QList<Stored> stored;
    Query& q = dmMain->qryExec2;
    q.setSql(QStringLiteral("select spno, sl, price1, zkd, price, opertype from djd where pid=:pid order by xh"));
    q.bind(QStringLiteral("pid"), pid);
    try {
        q.open();
        for (q.first(); !q.eof(); q.next())
            stored.append({VariantToStr(q.field(0)), VariantToStr(q.field(5)), VariantToFloat(q.field(1)),
                           VariantToFloat(q.field(2)), VariantToFloat(q.field(3)), VariantToFloat(q.field(4))});
    } catch (...) {
        q.close();
        throw;
    }
    q.close();

    // Built on a copy, so that an error part-way leaves the screen as it was.
    SaleBill loaded = sale;
    for (const Stored& s : std::as_const(stored)) {
        const int i = loaded.AddItem(s.spno);
        loaded.EditLine(i, [&](SaleLine& l) {
            l.sl = -s.sl;
            l.price1 = s.price1;
            l.zkd = s.zkd;
            l.price = s.price;
            l.opertype = s.opertype;
        });
    }
    sale = std::move(loaded);
    return {};
}
