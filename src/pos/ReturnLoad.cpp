#include "pos/ReturnLoad.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "lib/MyFun.h"
#include "pos/SaleBill.h"

#include <QList>
#include <optional>

QString LoadReturnLines(SaleBill& sale, int pid) {
    if (sale.isSaved() || !sale.isEmpty())
        return kClearFirstText;

    struct Stored {
        QString spno, opertype;
        double sl, price1, zkd, price;
    };
    QList<Stored> stored;
    QString membercode;
    std::optional<double> score;
    Query& q = dmMain->qryExec2;
    try {
        // The member of the sale taken back, and the points it earned.
        q.setSql(QStringLiteral("select membercode, score from djm where pid=:pid"));
        q.bind(QStringLiteral("pid"), pid);
        q.open();
        if (!q.isEmpty()) {
            membercode = VariantToStr(q.field(0)).trimmed();
            if (q.field(1).isValid())
                score = VariantToFloat(q.field(1));
        }
        q.setSql(QStringLiteral("select spno, sl, price1, zkd, price, opertype from djd where pid=:pid order by xh"));
        q.bind(QStringLiteral("pid"), pid);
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
    // The member's card goes with the lines (the lines keep their stored prices),
    // so that saving takes back the member's points and spending.
    SaleBill loaded = sale;
    SaleBillLoader::SetMembercode(loaded, membercode);
    if (!membercode.isEmpty())
        loaded.ShowMemberInfo();
    SaleBillLoader::SetReturnOf(loaded, pid, score);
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
