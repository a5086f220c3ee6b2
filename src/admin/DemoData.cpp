// "tallo-admin demo": writes a believable sample shop into a fresh database.
//
// Everything is derived from one fixed seed, so the same end date gives the
// same shop. Bills are written the way the windows store them (purchase and
// stock-take bills at 00:00:00, front-desk sales with their payments, change
// rows and member points) and every bill is posted with PostBillStock, so the
// stock counters always equal the bills.

#include "admin/AdminCommands.h"
#include "admin/DemoCatalogue.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// With the same end date and the same now, every draw below happens in the same order. Changing
// the order of any draw changes all that follows.
constexpr std::uint32_t kSeed = 20141201;
// Bills run from endDate minus 27 days to endDate. For example, an end date of the 28th gives
// bills from the 1st.
constexpr int kDays = 28; // a few weeks of bills, the last on the end date
constexpr int kMemberCount = 48;
const QString kCash = QStringLiteral("CASH");
const QString kBank = QStringLiteral("BANK");

// Portable draws on top of mt19937, whose output the standard fixes; the
// standard distributions may differ between libraries.
class Rng {
  public:
    explicit Rng(std::uint32_t seed) : m_g(seed) {}
    // Returns a value in lo..hi inclusive; for example, between(0, 9) gives one decimal digit. hi
    // must not be less than lo.
    int between(int lo, int hi) { return lo + int(m_g() % std::uint32_t(hi - lo + 1)); }
    // Dividing by 2^32 gives a value in [0, 1), so chance(1.0) is always true and chance(0.0)
    // never is.
    double unit() { return double(m_g()) / 4294967296.0; }
    bool chance(double p) { return unit() < p; }
    // v must not be empty.
    template <typename T> const T& pick(const std::vector<T>& v) {
        return v[std::size_t(between(0, int(v.size()) - 1))];
    }
    // Leading zeros are possible, so the result always has exactly n characters.
    QString digits(int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + between(0, 9));
        return s;
    }

  private:
    std::mt19937 m_g;
};

// An in-memory copy of a goods row. stock is the running stock of the generator, changed by
// post(), so later purchases and sales can decide without reading the database. sold marks items
// with at least one positive sale line, which are the ones returns are taken from.
struct Good {
    QString spno, spname, spmodal, spdw, typeno, brandno;
    double inprice = 0, xsprice = 0, lsprice = 0, vipprice = 0, score = 0;
    int supplier = 0;
    double stock = 0;
    bool sold = false;
    bool loose() const { return spdw == QStringLiteral("斤"); }
};

// A member as the bill generator needs it.
struct Member {
    QString code;
    int type = 0; // index into demo::MemberTypes()
    bool active = true;
};

// The values of one sktype row, copied into each payment row of that kind.
struct PayType {
    QString name;
    QString jfflag;
    QString zlflag;
};

// price1 is the list price, zkd the discount factor, price the price charged and je the rounded
// amount of the line. opertype is the kind of front-desk line: sale, gift or return.
struct Line {
    int good = 0;
    double sl = 0, price1 = 0, zkd = 1, price = 0, je = 0;
    QString opertype;
};

struct Payment {
    QString skno, skname, mm;
    double skje = 0;
    QString jfflag;
};

// The numbers printed in the summary of AdminDemo.
struct Counts {
    int goodsTypes = 0, sellerTypes = 0, brands = 0, sellers = 0, goods = 0, memberTypes = 0, members = 0;
    int openings = 0, purchases = 0, stockTakes = 0, sales = 0, returns = 0;
};

// Points are whole numbers; halves go to the even neighbour.
double RoundPoints(double x) {
    // Example: 2.5 becomes 2 and 3.5 becomes 4 under the default rounding mode.
    return std::nearbyint(x);
}

// Digits in even positions weigh 1 and those in odd positions weigh 3. The check digit brings the
// weighted sum up to a multiple of 10; for example, a sum of 87 gives 3. twelve must hold exactly
// twelve digits.
QString Ean13(const QString& twelve) {
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    return twelve + QChar(u'0' + (10 - sum % 10) % 10);
}

// Fills a category table from depth-first nodes under the code rule. Levels
// deeper than the rule allows are folded into their deepest allowed parent.
QHash<QString, QString> WriteTypeTree(const std::vector<demo::TypeNode>& nodes, const CodeRule& rule,
                                      const QString& table, int& written) {
    QHash<QString, QString> codeByName;
    std::array<QString, 7> codeAt{};
    std::array<int, 7> counter{};
    Query ins(dmMain->conn);
    ins.setSql(QStringLiteral("insert into %1(typeno,typename) values(:typeno,:typename)").arg(table));
    const int levels = std::clamp(rule[0], 1, 6);
    for (const auto& n : nodes) {
        const QString name = QString::fromUtf8(n.name);
        if (n.level > levels) {
            // codeAt[levels] holds the last node written at the deepest allowed level, which in a
            // depth-first list is this node's nearest allowed ancestor. Folded nodes are neither
            // inserted nor counted.
            codeByName.insert(name, codeAt[levels]);
            continue;
        }
        ++counter[n.level];
        for (int k = n.level + 1; k <= 6; ++k)
            counter[k] = 0;
        const QString parent = n.level > 1 ? codeAt[n.level - 1] : QString();
        codeAt[n.level] = parent + ZeroPadInt(counter[n.level], std::max(rule[n.level], 1));
        codeByName.insert(name, codeAt[n.level]);
        ins.bind(QStringLiteral("typeno"), codeAt[n.level]);
        ins.bind(QStringLiteral("typename"), name);
        ins.exec();
        ++written;
    }
    return codeByName;
}

// rule[0] is the number of levels. When no rule is stored, or it has no levels, three levels of
// two digits each are used.
CodeRule LoadRuleOrDefault(const QString& codeno) {
    CodeRule rule{};
    LoadCodeRule(codeno, rule);
    if (rule[0] <= 0)
        rule = {3, 2, 2, 2, 0, 0, 0};
    return rule;
}

class DemoWriter {
  public:
    // All statements are created on dmMain->conn when the writer is built, so dmMain must already
    // point at the target module.
    DemoWriter(const QDate& endDate, const QDateTime& now)
        : m_rng(kSeed), m_end(endDate), m_now(now), m_qM(dmMain->conn), m_qD(dmMain->conn),
          m_qSk(dmMain->conn), m_qNo(dmMain->conn), m_qMember(dmMain->conn) {}

    // The order matters twice over. Bills need the goods, the members, the supplier numbers and
    // the opening stock written first, and every step uses the shared generator, so reordering
    // them gives a different shop.
    Counts run() {
        // The sample shop's name, unless the shop has already set one.
        const QString dw = GetParamValue(QStringLiteral("DW"));
        if (dw.trimmed().isEmpty() || dw == QStringLiteral("未设置"))
            SetParamValue(QStringLiteral("DW"), QStringLiteral("幸福里便利店（演示数据）"));
        writeMasterData();
        writeMembers();
        writeOpeningBalances();
        writeBills();
        return m_counts;
    }

  private:
    // Uses a fresh Query per statement, for rows written once, and binds each name/value pair.
    void exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> binds) {
        Query q(dmMain->conn);
        q.setSql(sql);
        for (const auto& [name, value] : binds)
            q.bind(QString::fromLatin1(name), value);
        q.exec();
    }

    // ---- master data ------------------------------------------------------------

    void writeMasterData() {
        // These maps link suppliers and goods to their categories by name. A name not in the map
        // gives an empty type code.
        const auto goodsTypeCode =
            WriteTypeTree(demo::GoodsTypes(), LoadRuleOrDefault(QStringLiteral("GOODSTYPE")),
                          QStringLiteral("goodstype"), m_counts.goodsTypes);
        const auto sellerTypeCode =
            WriteTypeTree(demo::SellerTypes(), LoadRuleOrDefault(QStringLiteral("SELLERTYPE")),
                          QStringLiteral("sellertype"), m_counts.sellerTypes);

        // Brands are numbered 001, 002 and so on by their position in Brands(). brandIndex
        // resolves the brand names of the products.
        const auto& brands = demo::Brands();
        QHash<QString, int> brandIndex;
        for (int i = 0; i < int(brands.size()); ++i) {
            const QString name = QString::fromUtf8(brands[i].name);
            brandIndex.insert(name, i);
            exec(QStringLiteral("insert into brand(brandno,brandname) values(:brandno,:brandname)"),
                 {{"brandno", ZeroPadInt(i + 1, 3)}, {"brandname", name}});
            ++m_counts.brands;
        }

        const auto& suppliers = demo::Suppliers();
        for (int i = 0; i < int(suppliers.size()); ++i) {
            const auto& s = suppliers[i];
            // The position in m_sellerNo is the supplier's index in Suppliers(). Brand::supplier,
            // kLooseGoodsSupplier and the purchase schedule all refer to suppliers by that index.
            m_sellerNo.append(ZeroPadInt(i + 1, 3));
            exec(
                QStringLiteral(
                    "insert into seller(sellerno,sellername,hlpcode,typeno,addr,phone,psn,postno,bank,"
                    "accno,taxno,mm) values(:sellerno,:sellername,:hlpcode,:typeno,:addr,:phone,:psn,"
                    ":postno,:bank,:accno,:taxno,:mm)"),
                {{"sellerno", m_sellerNo.last()},
                 {"sellername", QString::fromUtf8(s.name)},
                 {"hlpcode", QString::fromUtf8(s.hlpcode)},
                 {"typeno", sellerTypeCode.value(QString::fromUtf8(s.sellerType))},
                 {"addr", QString::fromUtf8(s.addr)},
                 {"phone", QString::fromUtf8(s.phone)},
                 {"psn", QString::fromUtf8(s.psn)},
                 {"postno", QStringLiteral("4500") + m_rng.digits(2)},
                 {"bank", QString::fromUtf8(s.bank)},
                 {"accno", QStringLiteral("6222") + m_rng.digits(15)},
                 {"taxno", QStringLiteral("9141010") + m_rng.digits(10) + QChar(u'A' + m_rng.between(0, 25))},
                 {"mm", QString()}});
            ++m_counts.sellers;
        }

        Query ins(dmMain->conn);
        ins.setSql(QStringLiteral(
            "insert into goods(spno,spname,spmodal,spdw,hlpcode,barcode,typeno,brandno,mm,inprice,xsprice,"
            "lsprice,vipprice,score) "
            "values(:spno,:spname,:spmodal,:spdw,:hlpcode,:barcode,:typeno,:brandno,:mm,"
            ":inprice,:xsprice,:lsprice,:vipprice,:score)"));
        // seqByType numbers goods within each category, so the third item of type "0102" becomes
        // "0102003". itemByMaker numbers the barcodes of each maker.
        QHash<QString, int> seqByType;
        QHash<int, int> itemByMaker;
        for (const auto& p : demo::Products()) {
            // An unknown brand name gives -1 and is handled like loose goods: no brand number, and
            // the loose-goods supplier.
            const int brand = p.brand ? brandIndex.value(QString::fromUtf8(p.brand), -1) : -1;
            // Example: brand index 0 gives maker 10173, and its first item gets the twelve digits
            // "69" + "10173" + "00001" before Ean13 adds the check digit.
            const int maker = brand >= 0 ? 10000 + 173 * (brand + 1) : 90000;
            const QString typeno = goodsTypeCode.value(QString::fromUtf8(p.goodsType));
            for (const auto& m : p.models) {
                Good g;
                g.spno = typeno + ZeroPadInt(++seqByType[typeno], 3);
                g.spname = QString::fromUtf8(p.name);
                g.spmodal = QString::fromUtf8(m.modal);
                g.spdw = QString::fromUtf8(m.unit);
                g.typeno = typeno;
                g.brandno = brand >= 0 ? ZeroPadInt(brand + 1, 3) : QString();
                g.inprice = m.inprice;
                g.lsprice = m.lsprice;
                // The trade price lies 40% of the way from cost to retail; for example, cost 2 and
                // retail 3.5 give 2.6. Points per unit are a tenth of the retail price, rounded
                // down and at least 1, so retail 35 gives 3.
                g.xsprice = RoundFixed(m.inprice + (m.lsprice - m.inprice) * 0.4, 1);
                g.vipprice = RoundFixed(m.lsprice * 0.95, 1);
                g.score = std::max(1.0, std::floor(m.lsprice / 10));
                g.supplier = brand >= 0 ? demo::Brands()[brand].supplier : demo::kLooseGoodsSupplier;
                const QString barcode = Ean13(QStringLiteral("69") + QString::number(maker) +
                                              ZeroPadInt(++itemByMaker[maker], 5));
                ins.bind(QStringLiteral("spno"), g.spno);
                ins.bind(QStringLiteral("spname"), g.spname);
                ins.bind(QStringLiteral("spmodal"), g.spmodal);
                ins.bind(QStringLiteral("spdw"), g.spdw);
                ins.bind(QStringLiteral("hlpcode"), QString::fromUtf8(p.hlpcode));
                ins.bind(QStringLiteral("barcode"), barcode);
                ins.bind(QStringLiteral("typeno"), g.typeno);
                ins.bind(QStringLiteral("brandno"), g.brandno);
                ins.bind(QStringLiteral("mm"), QString());
                ins.bind(QStringLiteral("inprice"), g.inprice);
                ins.bind(QStringLiteral("xsprice"), g.xsprice);
                ins.bind(QStringLiteral("lsprice"), g.lsprice);
                ins.bind(QStringLiteral("vipprice"), g.vipprice);
                ins.bind(QStringLiteral("score"), g.score);
                ins.exec();
                m_goods.push_back(g);
                ++m_counts.goods;
            }
        }

        for (const auto& t : demo::MemberTypes()) {
            exec(QStringLiteral("insert into membertype(typeno,typename,zktype,zkd,jftype,jfrate) "
                                "values(:typeno,:typename,:zktype,:zkd,:jftype,:jfrate)"),
                 {{"typeno", QString::fromUtf8(t.typeno)},
                  {"typename", QString::fromUtf8(t.typename_)},
                  {"zktype", QString::fromUtf8(t.zktype)},
                  {"zkd", t.zkd},
                  {"jftype", QString::fromUtf8(t.jftype)},
                  {"jfrate", t.jfrate}});
            ++m_counts.memberTypes;
        }
    }

    void writeMembers() {
        // Share of each member type, in the order of MemberTypes().
        static const int weights[] = {40, 20, 14, 10, 6, 10};
        const QDate start = m_end.addDays(-(kDays - 1));
        QSet<QString> names;
        for (int i = 0; i < kMemberCount; ++i) {
            const bool male = m_rng.chance(0.45);
            QString name;
            // Drawing is repeated until the name is not yet used, so no two members share a name.
            do {
                name = QString::fromUtf8(m_rng.pick(demo::Surnames())) +
                       QString::fromUtf8(m_rng.pick(male ? demo::MaleNames() : demo::FemaleNames()));
            } while (names.contains(name));
            names.insert(name);
            int r = m_rng.between(0, 99), type = 0;
            while (r >= weights[type]) {
                r -= weights[type];
                ++type;
            }
            Member m;
            m.code = QStringLiteral("880") + ZeroPadInt(i + 1, 5);
            m.type = type;
            // The blocked card is still drawn in writeSale, but those sales are then written
            // without a member.
            m.active = i != kMemberCount - 1; // one blocked card
            m_members.push_back(m);

            // Eleven digits: "1", then one of 3, 5 or 8, then nine random digits.
            const QString phone =
                QStringLiteral("1") + QString::fromLatin1("358")[m_rng.between(0, 2)] + m_rng.digits(9);
            const QString addr = QStringLiteral("本市") + QString::fromUtf8(m_rng.pick(demo::Streets())) +
                                 QString::number(m_rng.between(1, 300)) + QStringLiteral("号");
            QVariant birthday; // Null: not given
            // About 70% of members get a birthday between 1955-01-01 and 18250 days later; the
            // rest keep a null value.
            if (m_rng.chance(0.7))
                birthday = DateToDb(QDate(1955, 1, 1).addDays(m_rng.between(0, 18250)));
            const QString email =
                m_rng.chance(0.25) ? m_rng.digits(9) + QStringLiteral("@qq.com") : QString();
            static const double openingPoints[] = {0, 0, 0, 0, 50, 100, 200, 300};
            exec(QStringLiteral(
                     "insert into member(membercode,membername,typeno,sex,phone,addr,email,sfz,birthday,"
                     "createdate,qcscore,state,mm) values(:membercode,:membername,:typeno,:sex,:phone,"
                     ":addr,:email,:sfz,:birthday,:createdate,:qcscore,:state,:mm)"),
                 {{"membercode", m.code},
                  {"membername", name},
                  {"typeno", QString::fromUtf8(demo::MemberTypes()[type].typeno)},
                  {"sex", male ? QStringLiteral("男") : QStringLiteral("女")},
                  {"phone", phone},
                  {"addr", addr},
                  {"email", email},
                  {"sfz", QString()},
                  {"birthday", birthday},
                  {"createdate", DateToDb(start.addDays(-m_rng.between(10, 600)))},
                  {"qcscore", openingPoints[m_rng.between(0, 7)]},
                  {"state", m.active ? QStringLiteral("正常") : QStringLiteral("禁用")},
                  {"mm", QString()}});
            ++m_counts.members;
        }
    }

    // Stock level below which a supplier's goods are reordered.
    static double ReorderPoint(const Good& g) {
        if (g.loose())
            return 20;
        if (g.lsprice < 5)
            return 24;
        if (g.lsprice < 20)
            return 10;
        if (g.lsprice < 60)
            return 5;
        return 2;
    }

    static double PackSize(const Good& g) {
        if (g.loose())
            return 30;
        if (g.lsprice < 5)
            return 12;
        if (g.lsprice < 20)
            return 6;
        return 1;
    }

    // About 75% of goods get an opening balance. The rest start from zero stock without a bala
    // row.
    void writeOpeningBalances() {
        Query ins(dmMain->conn);
        ins.setSql(QStringLiteral("insert into bala(spno,qcsl,qcje) values(:spno,:qcsl,:qcje)"));
        for (auto& g : m_goods) {
            if (!m_rng.chance(0.75))
                continue;
            // Whole packs, plus up to five single units for packed goods. Example: pack 6, three
            // packs and two units gives 20.
            const double qty = PackSize(g) * m_rng.between(1, 4) + (g.loose() ? 0 : m_rng.between(0, 5));
            g.stock = qty;
            ins.bind(QStringLiteral("spno"), g.spno);
            ins.bind(QStringLiteral("qcsl"), qty);
            ins.bind(QStringLiteral("qcje"), RoundFixed(qty * g.inprice, 2));
            ins.exec();
            ++m_counts.openings;
        }
    }

    // ---- bills --------------------------------------------------------------------

    void writeBills() {
        // Missing CASH or BANK rows give empty names and flags rather than an error.
        m_cash = payType(kCash);
        m_bank = payType(kBank);
        // Prepared once and rebound for every bill.
        m_qM.setSql(
            QStringLiteral("insert into djm(pid,djtype,djno,djdate,psn_dj,sellerno,membercode,hjje,skje,zlje,"
                           "score,mm) values(:pid,:djtype,:djno,:djdate,:psn_dj,:sellerno,:membercode,:hjje,"
                           ":skje,:zlje,:score,:mm)"));
        m_qD.setSql(QStringLiteral("insert into djd(pid,xh,spno,sl,price,je,price1,zkd,opertype,inprice) "
                                   "values(:pid,:xh,:spno,:sl,:price,:je,:price1,:zkd,:opertype,:inprice)"));
        m_qSk.setSql(QStringLiteral("insert into djsk(pid,xh,skno,skname,skje,skcode,mm) "
                                    "values(:pid,:xh,:skno,:skname,:skje,:skcode,:mm)"));
        // The Jet-dialect iif/isnull expressions treat a null total as 0 before adding to it.
        m_qMember.setSql(QStringLiteral("update member set hjscore=iif(isnull(hjscore),0,hjscore)+:score,"
                                        "hjje=iif(isnull(hjje),0,hjje)+:je where membercode=:membercode"));

        // Two rounds of orders from every supplier, then a few top-ups in the last week.
        const int nSup = int(demo::Suppliers().size());
        QMap<int, QList<int>> purchasesOn;
        for (int round = 0; round < 2; ++round)
            for (int s = 0; s < nSup; ++s)
                purchasesOn[round * 13 + s * 10 / nSup].append(s);
        purchasesOn[kDays - 4].append(1);
        purchasesOn[kDays - 3].append(5);
        purchasesOn[kDays - 1].append(0);
        // Stock-takes fall on days 9, 19 and 26; the refund days are 6 and 20.
        const QSet<int> stockTakeDays = {9, 19, kDays - 2};
        const QSet<int> refundDays = {6, 20};

        const QDate start = m_end.addDays(-(kDays - 1));
        // On each day purchases come first, then the stock-take, then sales, so the day's
        // deliveries can already be sold.
        for (int day = 0; day < kDays; ++day) {
            const QDate date = start.addDays(day);
            for (int s : purchasesOn.value(day))
                writePurchase(date, s);
            if (stockTakeDays.contains(day))
                writeStockTake(date);
            writeSalesOfDay(date, refundDays.contains(day));
        }
    }

    PayType payType(const QString& skno) {
        Query q(dmMain->conn);
        q.setSql(QStringLiteral("select * from sktype where skno=:skno"));
        q.bind(QStringLiteral("skno"), skno);
        q.open();
        if (q.isEmpty())
            return {};
        return {VariantToStr(q.field(QStringLiteral("skname"))),
                VariantToStr(q.field(QStringLiteral("jfflag"))),
                VariantToStr(q.field(QStringLiteral("zlflag")))};
    }

    void insertMaster(int pid, const QString& djtype, const QString& djno, const QString& djdate,
                      const QVariant& sellerno, const QVariant& membercode, double hjje, const QVariant& skje,
                      const QVariant& zlje, const QVariant& score, const QVariant& mm) {
        m_qM.bind(QStringLiteral("pid"), pid);
        m_qM.bind(QStringLiteral("djtype"), djtype);
        m_qM.bind(QStringLiteral("djno"), djno);
        m_qM.bind(QStringLiteral("djdate"), djdate);
        m_qM.bind(QStringLiteral("psn_dj"), CurOperName);
        m_qM.bind(QStringLiteral("sellerno"), sellerno);
        m_qM.bind(QStringLiteral("membercode"), membercode);
        m_qM.bind(QStringLiteral("hjje"), hjje);
        m_qM.bind(QStringLiteral("skje"), skje);
        m_qM.bind(QStringLiteral("zlje"), zlje);
        m_qM.bind(QStringLiteral("score"), score);
        m_qM.bind(QStringLiteral("mm"), mm);
        m_qM.exec();
    }

    void insertLine(int pid, int xh, const Line& l, bool stockBill) {
        // A stock bill is a purchase or stock-take bill; for those, price is stored both as the
        // charged price and as the unit cost.
        const Good& g = m_goods[std::size_t(l.good)];
        m_qD.bind(QStringLiteral("pid"), pid);
        m_qD.bind(QStringLiteral("xh"), xh);
        m_qD.bind(QStringLiteral("spno"), g.spno);
        m_qD.bind(QStringLiteral("sl"), l.sl);
        m_qD.bind(QStringLiteral("price"), l.price);
        m_qD.bind(QStringLiteral("je"), l.je);
        // Purchase and stock-take lines: discount 0 per cent and the unit cost the
        // costing engine reads; front-desk lines: list price, factor and kind.
        m_qD.bind(QStringLiteral("price1"), stockBill ? QVariant() : QVariant(l.price1));
        m_qD.bind(QStringLiteral("zkd"), stockBill ? 0.0 : l.zkd);
        m_qD.bind(QStringLiteral("opertype"), stockBill ? QVariant() : QVariant(l.opertype));
        m_qD.bind(QStringLiteral("inprice"), stockBill ? QVariant(l.price) : QVariant());
        m_qD.exec();
    }

    // Advances the numbering of the type to the number just stored, as the bill windows do.
    void advanceNumbering(const QString& djtype, const QString& djno) {
        Query q(dmMain->conn);
        q.setSql(QStringLiteral("select * from djparams where djtype=:djtype"));
        q.bind(QStringLiteral("djtype"), djtype);
        q.open();
        if (q.isEmpty())
            return;
        // The number is read from djno using the type's prefix, and maxno is set to it. Without a
        // djparams row for the type nothing is changed.
        const int n = BillNoToNumber(djno, VariantToStr(q.field(QStringLiteral("prefix"))));
        m_qNo.setSql(QStringLiteral("update djparams set maxno=:maxno where djtype=:djtype"));
        m_qNo.bind(QStringLiteral("maxno"), n);
        m_qNo.bind(QStringLiteral("djtype"), djtype);
        m_qNo.exec();
    }

    // The running stock follows each bill: +1 for purchases and stock-takes, whose shortage lines
    // already carry a negative quantity, and -1 for sales. So selling 2 lowers stock by 2, and a
    // return line of -1 raises it by 1.
    void post(int pid, const std::vector<Line>& lines, double sign) {
        PostBillStock(pid, 2);
        for (const auto& l : lines)
            m_goods[std::size_t(l.good)].stock += sign * l.sl;
    }

    // A purchase bill from one supplier: what runs low, and now and then a little more.
    void writePurchase(const QDate& date, int supplier) {
        // Each item of this supplier gets a line when it is below its reorder point, and 10% of
        // the others get one anyway.
        std::vector<Line> lines;
        std::vector<int> others;
        for (int i = 0; i < int(m_goods.size()); ++i) {
            const Good& g = m_goods[std::size_t(i)];
            if (g.supplier != supplier)
                continue;
            if (g.stock < ReorderPoint(g) || m_rng.chance(0.1)) {
                Line l;
                l.good = i;
                // The order fills up to three times the reorder point, in whole packs, with at
                // least one pack and sometimes one more. Example: reorder point 10, pack 6, stock
                // 4 gives 26, rounded up to 30 and then 30 or 36.
                const double target = ReorderPoint(g) * 3 - g.stock;
                const double pack = PackSize(g);
                l.sl = std::max(pack, std::ceil(target / pack) * pack) + pack * m_rng.between(0, 1);
                lines.push_back(l);
            } else {
                others.push_back(i);
            }
        }
        // When nothing is needed, one other item is ordered at two packs, so every scheduled order
        // yields a bill unless the supplier has no goods.
        if (lines.empty() && !others.empty()) {
            Line l;
            l.good = m_rng.pick(others);
            l.sl = PackSize(m_goods[std::size_t(l.good)]) * 2;
            lines.push_back(l);
        }
        if (lines.empty())
            return;
        double total = 0;
        for (auto& l : lines) {
            l.price = m_goods[std::size_t(l.good)].inprice;
            l.je = RoundFixed(l.sl * l.price, 2);
            total += l.je;
        }
        // Half of the remark entries are empty, so about half of the purchase bills carry no
        // remark.
        static const std::vector<const char*> remarks = {"", "", "", "常规补货", "到货验收无误", "周末备货"};
        const int pid = NewBillId();
        const QString djno = NewBillNo(QStringLiteral("101"));
        insertMaster(pid, QStringLiteral("101"), djno, DateToDb(date), m_sellerNo[supplier], QVariant(),
                     RoundFixed(total, 2), QVariant(), QVariant(), QVariant(),
                     QString::fromUtf8(m_rng.pick(remarks)));
        for (int i = 0; i < int(lines.size()); ++i)
            insertLine(pid, i + 1, lines[std::size_t(i)], true);
        advanceNumbering(QStringLiteral("101"), djno);
        post(pid, lines, +1);
        ++m_counts.purchases;
    }

    // A stock-take bill: counted surpluses and shortages of a few items.
    void writeStockTake(const QDate& date) {
        // Only packed items with at least 2 in stock qualify. At least two are needed, one for the
        // first shortage and one for the first surplus.
        std::vector<int> candidates;
        for (int i = 0; i < int(m_goods.size()); ++i)
            if (m_goods[std::size_t(i)].stock >= 2 && !m_goods[std::size_t(i)].loose())
                candidates.push_back(i);
        if (candidates.size() < 2)
            return;
        std::vector<Line> lines;
        QSet<int> used;
        // n is capped at the number of candidates, so the loop always finds n distinct items.
        const int n = std::min<int>(m_rng.between(6, 10), int(candidates.size()));
        while (int(lines.size()) < n) {
            const int i = m_rng.pick(candidates);
            if (used.contains(i))
                continue;
            used.insert(i);
            const Good& g = m_goods[std::size_t(i)];
            Line l;
            l.good = i;
            // The first line is a shortage and the second a surplus, the rest either.
            const bool shortage = lines.empty() || (lines.size() > 1 && m_rng.chance(0.6));
            // most is at least 2 because candidates hold at least 2, so a shortage never exceeds
            // the stock.
            const int most = std::min(3, int(std::floor(g.stock)));
            l.sl = shortage ? -double(m_rng.between(1, most)) : double(m_rng.between(1, 2));
            l.price = g.inprice;
            l.je = RoundFixed(l.sl * l.price, 2);
            lines.push_back(l);
        }
        double total = 0;
        for (const auto& l : lines)
            total += l.je;
        const int pid = NewBillId();
        const QString djno = NewBillNo(QStringLiteral("302"));
        insertMaster(pid, QStringLiteral("302"), djno, DateToDb(date), QVariant(), QVariant(),
                     RoundFixed(total, 2), QVariant(), QVariant(), QVariant(), QStringLiteral("货架盘点"));
        for (int i = 0; i < int(lines.size()); ++i)
            insertLine(pid, i + 1, lines[std::size_t(i)], true);
        advanceNumbering(QStringLiteral("302"), djno);
        post(pid, lines, +1);
        ++m_counts.stockTakes;
    }

    // List price, factor and charged price of an item under the member's type
    // (no member: retail price).
    void priceLine(Line& l, const Member* m) const {
        const Good& g = m_goods[std::size_t(l.good)];
        double before = g.lsprice;
        l.price1 = g.lsprice;
        l.zkd = 1;
        if (m) {
            const auto& t = demo::MemberTypes()[std::size_t(m->type)];
            const QString rule = QString::fromUtf8(t.zktype);
            if (rule == QLatin1String("ZK")) {
                l.zkd = t.zkd;
                before = g.lsprice * t.zkd;
            } else if (rule == QLatin1String("VIP")) {
                l.price1 = before = g.vipprice;
            } else if (rule == QLatin1String("XS")) {
                l.price1 = before = g.xsprice;
            }
        }
        l.price = RoundFixed(before, 2);
    }

    // Makes up to 40 random tries. An item is skipped when it is already in the sale, has less
    // stock than needStock or costs more than maxPrice. Goods above 100 are taken only 15% of the
    // time. -1 means every try failed.
    int pickGood(const QSet<int>& taken, double needStock, double maxPrice) {
        for (int tries = 0; tries < 40; ++tries) {
            const int i = m_rng.between(0, int(m_goods.size()) - 1);
            const Good& g = m_goods[std::size_t(i)];
            if (taken.contains(i) || g.stock < needStock || g.lsprice > maxPrice)
                continue;
            if (g.lsprice > 100 && !m_rng.chance(0.15))
                continue; // dear goods sell rarely
            return i;
        }
        return -1;
    }

    // Returns a random item already sold, not yet in this sale and below 60, or -1 when there is
    // none.
    int pickSoldGood(const QSet<int>& taken) {
        std::vector<int> sold;
        for (int i = 0; i < int(m_goods.size()); ++i)
            if (m_goods[std::size_t(i)].sold && !taken.contains(i) && m_goods[std::size_t(i)].lsprice < 60)
                sold.push_back(i);
        return sold.empty() ? -1 : m_rng.pick(sold);
    }

    // There are 16 to 24 sales a day, 6 more on Saturday and Sunday, between 08:30 and 21:30. The
    // times are sorted so that bill numbers rise with the time of sale. On a refund day the fourth
    // sale is the refund.
    void writeSalesOfDay(const QDate& date, bool withRefund) {
        const bool weekend = date.dayOfWeek() >= 6;
        const int count = 16 + m_rng.between(0, 8) + (weekend ? 6 : 0);
        std::vector<int> seconds;
        for (int i = 0; i < count; ++i)
            seconds.push_back(m_rng.between(8 * 3600 + 30 * 60, 21 * 3600 + 30 * 60));
        std::sort(seconds.begin(), seconds.end());
        for (int i = 0; i < count; ++i) {
            const QDateTime at(date, QTime(0, 0).addSecs(seconds[std::size_t(i)]));
            writeSale(at, withRefund && i == 3);
        }
    }

    // unit() is drawn once for every sale, whatever branch follows. A zero or negative total is
    // paid as one cash row.
    std::vector<Payment> payments(double hjje, double& paid, double& change) {
        std::vector<Payment> rows;
        const auto cashRow = [&](double amount, const QString& mm = QString()) {
            rows.push_back({kCash, m_cash.name, mm, amount, m_cash.jfflag});
        };
        paid = hjje;
        change = 0;
        const double r = m_rng.unit();
        if (hjje <= 0.00001) {
            cashRow(hjje); // a refund is paid out in cash
        } else if (r < 0.6) {
            static const double notes[] = {1, 5, 10, 20, 50, 100};
            double tendered = hjje;
            if (m_rng.chance(0.75)) {
                const double note = notes[m_rng.between(0, 5)];
                // Cash is rounded up to the chosen note; for example, 23.40 with a note of 10
                // gives 30 and change of 6.60. The -1e-9 keeps an exact multiple, such as 20.00,
                // at 20 instead of 30.
                tendered = std::ceil(hjje / note - 1e-9) * note;
                if (tendered < hjje)
                    tendered += note;
            }
            paid = tendered;
            change = RoundFixed(tendered - hjje, 2);
            cashRow(hjje); // the cash row keeps the net cash
        } else if (r < 0.85 || hjje < 20) {
            rows.push_back({kBank, m_bank.name, QString(), hjje, m_bank.jfflag});
        } else if (r < 0.93) {
            // Half of each full 20 is paid in cash; for example, 47.80 gives 20.00 in cash and
            // 27.80 by card.
            const double cash = std::floor(hjje / 20) * 10;
            cashRow(cash);
            rows.push_back({kBank, m_bank.name, QString(), RoundFixed(hjje - cash, 2), m_bank.jfflag});
        } else if (m_bank.zlflag != QLatin1String("T")) {
            // A card of a round value where the card type gives change: the
            // overpayment comes back as a negative cash row.
            const double amount = (std::floor(hjje / 50) + 1) * 50;
            rows.push_back({kBank, m_bank.name, QString(), amount, m_bank.jfflag});
            paid = amount;
            change = RoundFixed(amount - hjje, 2);
            cashRow(-change, QStringLiteral("找零"));
        } else {
            // Cards give no change: nobody overpays with one.
            rows.push_back({kBank, m_bank.name, QString(), hjje, m_bank.jfflag});
        }
        return rows;
    }

    void writeSale(const QDateTime& at, bool refund) {
        const Member* member = nullptr;
        // About 35% of sales draw a member. A blocked card leaves the sale without one, but the
        // draw has still been used.
        if (m_rng.chance(0.35)) {
            const Member& m = m_members[std::size_t(m_rng.between(0, int(m_members.size()) - 1))];
            if (m.active)
                member = &m;
        }
        std::vector<Line> lines;
        QSet<int> taken;
        // A refund bill has a single line of one or two units of an item sold earlier. Without
        // such an item no bill is written.
        if (refund) {
            const int g = pickSoldGood(taken);
            if (g < 0)
                return;
            Line l;
            l.good = g;
            l.opertype = QStringLiteral("退货");
            priceLine(l, member);
            l.sl = -double(m_rng.between(1, 2));
            lines.push_back(l);
            taken.insert(g);
        } else {
            // Lines per sale: 1 to 5, with the weights 35/30/20/10/5.
            static const int lineWeights[] = {35, 30, 20, 10, 5};
            int r = m_rng.between(0, 99), n = 1;
            while (r >= lineWeights[n - 1]) {
                r -= lineWeights[n - 1];
                ++n;
            }
            for (int k = 0; k < n; ++k) {
                const int g = pickGood(taken, 1, 1e9);
                if (g < 0)
                    continue;
                const Good& good = m_goods[std::size_t(g)];
                Line l;
                l.good = g;
                l.opertype = QStringLiteral("销售");
                priceLine(l, member);
                if (good.loose()) {
                    static const double weights[] = {1.5, 2, 2.5, 3, 3.5};
                    l.sl = weights[m_rng.between(0, 4)];
                } else if (good.lsprice < 5) {
                    static const int qty[] = {1, 1, 1, 2, 2, 3, 4, 6};
                    l.sl = qty[m_rng.between(0, 7)];
                } else {
                    l.sl = m_rng.chance(0.8) ? 1 : 2;
                }
                // The quantity is capped at the stock, rounded down to a half unit; for example,
                // stock 2.7 allows 2.5.
                l.sl = std::min(l.sl, std::floor(good.stock * 2) / 2);
                if (l.sl <= 0)
                    continue;
                lines.push_back(l);
                taken.insert(g);
            }
            if (lines.empty())
                return;
            // A gift line is a cheap item, up to 3, at price 0, and only in baskets of two or more
            // lines.
            if (lines.size() >= 2 && m_rng.chance(0.04)) {
                const int g = pickGood(taken, 1, 3);
                if (g >= 0) {
                    Line l;
                    l.good = g;
                    l.opertype = QStringLiteral("赠送");
                    priceLine(l, member);
                    l.price = 0;
                    l.sl = 1;
                    lines.push_back(l);
                    taken.insert(g);
                }
            }
            if (m_rng.chance(0.03)) {
                // Something bought earlier is brought back with a bigger purchase.
                const int g = pickSoldGood(taken);
                if (g >= 0) {
                    Line l;
                    l.good = g;
                    l.opertype = QStringLiteral("退货");
                    priceLine(l, member);
                    l.sl = -1;
                    double bought = 0;
                    for (const auto& b : lines)
                        bought += b.sl * b.price;
                    // A return is kept only when the rest of the basket is worth at least twice
                    // its price, so the sale total stays above zero.
                    if (bought >= 2 * l.price) {
                        lines.push_back(l);
                        taken.insert(g);
                    }
                }
            }
        }

        double total = 0, linePoints = 0;
        for (auto& l : lines) {
            l.je = RoundFixed(l.sl * l.price, 2);
            total += l.je;
            // Every line adds its points, and return lines subtract theirs; these feed the SP rule
            // below.
            linePoints += RoundFixed(m_goods[std::size_t(l.good)].score * l.sl, 2);
        }
        const double hjje = RoundFixed(total, 2);
        double paid = 0, change = 0;
        const std::vector<Payment> pays = payments(hjje, paid, change);

        // Decided above with the same draws whether or not the sale is written,
        // so a sale left out because it lies ahead of now changes nothing else.
        if (at > m_now)
            return;

        // Numbers are taken only for sales that are written, so skipped sales leave no gaps.
        const int pid = NewBillId();
        const QString djno = NewBillNo(QStringLiteral("203"));

        // Points as the front-desk save credits them.
        QVariant score;
        if (member) {
            const auto& t = demo::MemberTypes()[std::size_t(member->type)];
            const QString rule = QString::fromUtf8(t.jftype);
            // JE: points are the non-T payments, capped at the total, divided by jfrate and
            // rounded half to even; for example, 25 at a rate of 10 gives 2.5, which becomes 2.
            // SP: the sum of the line points. A negative refund total lowers points and totals.
            // Other rules leave the member unchanged and the score null.
            if (rule == QLatin1String("JE") || rule == QLatin1String("SP")) {
                double points = 0;
                if (rule == QLatin1String("JE")) {
                    double base = 0;
                    for (const auto& p : pays)
                        if (p.jfflag != QLatin1String("T"))
                            base += p.skje;
                    base = std::min(base, hjje);
                    if (t.jfrate != 0)
                        points = RoundPoints(base / t.jfrate);
                } else {
                    points = RoundPoints(linePoints);
                }
                m_qMember.bind(QStringLiteral("score"), points);
                m_qMember.bind(QStringLiteral("je"), hjje);
                m_qMember.bind(QStringLiteral("membercode"), member->code);
                m_qMember.exec();
                score = points;
            }
        }

        for (int i = 0; i < int(pays.size()); ++i) {
            const Payment& p = pays[std::size_t(i)];
            m_qSk.bind(QStringLiteral("pid"), pid);
            m_qSk.bind(QStringLiteral("xh"), i + 1);
            m_qSk.bind(QStringLiteral("skno"), p.skno);
            m_qSk.bind(QStringLiteral("skname"), p.skname);
            m_qSk.bind(QStringLiteral("skje"), p.skje);
            m_qSk.bind(QStringLiteral("skcode"), QString());
            m_qSk.bind(QStringLiteral("mm"), p.mm);
            m_qSk.exec();
        }
        insertMaster(pid, QStringLiteral("203"), djno, DateTimeToDb(at), QVariant(),
                     member ? member->code : QString(), hjje, RoundFixed(paid, 2), RoundFixed(change, 2),
                     score, QVariant());
        for (int i = 0; i < int(lines.size()); ++i)
            insertLine(pid, i + 1, lines[std::size_t(i)], false);
        advanceNumbering(QStringLiteral("203"), djno);
        post(pid, lines, -1);
        // Items become eligible for returns only after the sale has been written and posted. A
        // sale with any negative line counts as a return.
        bool hasReturn = false;
        for (const auto& l : lines) {
            if (l.sl > 0)
                m_goods[std::size_t(l.good)].sold = true;
            hasReturn = hasReturn || l.sl < 0;
        }
        ++m_counts.sales;
        if (hasReturn)
            ++m_counts.returns;
    }

    // Declared first, so the generator is built before anything else that is initialised.
    Rng m_rng;
    QDate m_end;
    QDateTime m_now;
    Counts m_counts;
    std::vector<Good> m_goods;
    std::vector<Member> m_members;
    QStringList m_sellerNo;
    PayType m_cash, m_bank;
    Query m_qM, m_qD, m_qSk, m_qNo, m_qMember;
};

// Tables that must be empty before sample data goes in.
const char* const kMustBeEmpty[] = {"goods",      "goodstype", "brand", "seller", "sellertype", "member",
                                    "membertype", "bala",      "djm",   "djm2",   "djm3"};

} // namespace

int AdminDemo(TdmMain& dm, const QDate& endDate, const QDateTime& now, QTextStream& out, QTextStream& err) {
    // The emptiness check and every row written share this transaction. The refusal returns before
    // the commit. Exceptions pass on to the caller. DemoWriter writes through dmMain, which must
    // be the same module as dm for the transaction to cover its rows.
    Transaction t(dm.conn);
    for (const char* table : kMustBeEmpty) {
        Query q(dm.conn);
        q.setSql(QStringLiteral("select count(*) from ") + QLatin1String(table));
        q.open();
        const int n = q.field(0).toInt();
        if (n > 0) {
            err << QStringLiteral("数据库中已有数据（表 %1 有 %2 行），演示数据只能加入新建的数据库；"
                                  "可先运行 tallo-admin init --force 重建。")
                       .arg(QLatin1String(table))
                       .arg(n)
                << Qt::endl;
            return 1;
        }
    }
    // Bills dated after now are left out, but the same random draws are still made for them.
    DemoWriter writer(endDate, now);
    const Counts c = writer.run();
    t.commit();
    // The dates shown span the full window even when sales after now were left out.
    out << QStringLiteral("演示数据已写入 %1").arg(dm.conn.path()) << Qt::endl
        << QStringLiteral("  商品类别 %1 个，商品 %2 个，品牌 %3 个")
               .arg(c.goodsTypes)
               .arg(c.goods)
               .arg(c.brands)
        << Qt::endl
        << QStringLiteral("  厂商类别 %1 个，厂商 %2 个").arg(c.sellerTypes).arg(c.sellers) << Qt::endl
        << QStringLiteral("  会员类型 %1 个，会员 %2 个").arg(c.memberTypes).arg(c.members) << Qt::endl
        << QStringLiteral("  期初余额 %1 条").arg(c.openings) << Qt::endl
        << QStringLiteral("  进货单 %1 张，盘点单 %2 张，前台销售 %3 笔（含退货 %4 笔）")
               .arg(c.purchases)
               .arg(c.stockTakes)
               .arg(c.sales)
               .arg(c.returns)
        << Qt::endl
        << QStringLiteral("  单据日期 %1 至 %2")
               .arg(endDate.addDays(-(kDays - 1)).toString(QStringLiteral("yyyy-MM-dd")),
                    endDate.toString(QStringLiteral("yyyy-MM-dd")))
        << Qt::endl;
    return 0;
}
