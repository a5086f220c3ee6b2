// Rings up and saves front-desk sales in a loop against a database file, the way
// a till does, until it is killed: members, discounts, returns, card and cash
// payments, and now and then a sale held and recalled before it is paid.
//
//   pos_sale_loop <database> <seed> [sales]
//
// With sales, it ends after that many sales are saved (a sale left held when
// another till recalled the same held sale first does not count), or after
// twice as many tries when saves keep failing. Prints "ready" once the
// database is open and one line per saved sale.

#include "app/MainDM.h"
#include "db/Query.h"
#include "pos/Checkout.h"
#include "pos/HeldBill.h"
#include "pos/LineAdjust.h"
#include "pos/SaleBill.h"
#include "pos/SaveSale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>

namespace {

QStringList Column(const QString& sql) {
    Query q(dmMain->conn);
    q.setSql(sql);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.field(0).toString();
    return out;
}

SaleMember Member(const QString& code) {
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select m.membername, m.typeno, t.typename, "
                            "iif(isnull(m.qcscore),0,m.qcscore)+iif(isnull(m.hjscore),0,m.hjscore) "
                            "from member m left join membertype t on m.typeno=t.typeno where m.membercode=:c"));
    q.bind(QStringLiteral("c"), code);
    q.open();
    SaleMember m;
    m.code = code;
    m.name = q.field(0).toString();
    m.typeNo = q.field(1).toString();
    m.typeName = q.field(2).toString();
    m.score = q.field(3).toDouble();
    return m;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: pos_sale_loop <database> <seed> [sales]\n");
        return 2;
    }
    const long limit = argc > 3 ? std::atol(argv[3]) : -1;
    TdmMain dm;
    try {
        dm.Connect(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    dmMain = &dm;
    CurOperNo = QStringLiteral("001");
    CurOperName = QStringLiteral("admin");
    QRandomGenerator rng(quint32(std::atol(argv[2])));

    const QStringList goods = Column(QStringLiteral("select spno from goods order by spno"));
    const QStringList members = Column(QStringLiteral("select membercode from member order by membercode"));
    PayType bank;
    for (const PayType& t : LoadPayButtons())
        if (t.skno == QLatin1String("BANK"))
            bank = t;
    std::printf("ready\n");
    std::fflush(stdout);

    long saved = 0;
    for (long tries = 0; limit < 0 || (saved < limit && tries < 2 * limit + 100); ++tries) {
        try {
            SaleBill sale;
            sale.NewBill();
            if (!members.isEmpty() && rng.bounded(2) == 0)
                sale.AttachMember(Member(members[int(rng.bounded(quint32(members.size())))]));
            const int items = 1 + int(rng.bounded(6));
            for (int i = 0; i < items; ++i)
                sale.AddItem(goods[int(rng.bounded(quint32(goods.size())))]);
            if (rng.bounded(3) == 0)
                ApplyQuantity(sale, 0, 1, 1 + rng.bounded(4));
            if (rng.bounded(4) == 0)
                ApplyDiscountRate(sale, sale.lineCount() - 1, 1, 0.9);
            if (rng.bounded(8) == 0)
                MarkReturn(sale, 0);
            if (rng.bounded(10) == 0)
                sale.DeleteLine(0);
            if (sale.isEmpty())
                sale.AddItem(goods.first());

            if (rng.bounded(6) == 0) {
                // Held, and the oldest held sale recalled in its place.
                if (!HoldSale(sale).ok)
                    continue;
                const QStringList held = Column(QStringLiteral("select min(pid) from djm3"));
                if (held.isEmpty() || held.first().isEmpty() || !RecallSale(sale, held.first().toInt()).ok)
                    continue;
            }

            Checkout checkout(sale);
            if (sale.hjje() > 1 && rng.bounded(2) == 0)
                checkout.PayWith(bank, double(int(sale.hjje() / 2)));
            if (!checkout.isPaid())
                checkout.CashAndConfirm(sale.hjje() > 0 ? checkout.CashPreset() + rng.bounded(20)
                                                        : checkout.CashPreset());
            QElapsedTimer took; // a failure says how long the save waited
            took.start();
            const SaveResult r = SaveSale(sale, checkout);
            if (r.ok) {
                ++saved;
                std::printf("%s\n", qPrintable(r.djno));
            } else
                std::fprintf(stderr, "%s (%lld ms)\n", r.message.toLocal8Bit().constData(), took.elapsed());
            std::fflush(stdout);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    return 0;
}
