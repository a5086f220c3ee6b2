/*
 * Describes six sales and purchase reports as ReportDef values: names, captions, filters, grid
 * columns and an open callback that fills a Query. Each callback joins a fixed SQL base, limited
 * to one bill type and the date range, with an " and …" clause for every filter that is set. It
 * then binds the range and those same filters and opens the query. Condition lists keep the clause
 * text and the bound name of each filter together, so the text and the bindings cannot drift
 * apart. Two plain loaders fetch one bill's lines and payments by its pid.
 */
#include "reports/SalesReports.h"

#include "db/Query.h"

namespace {

using Kind = ReportFilter::Kind;

// Display and sum format shared by every money column; kTotal is the footer label next to the
// sums.
const QString kMoney = QStringLiteral("0.00");
const QString kTotal = QStringLiteral("合计：");

// Both callers share the name djno, so it binds the same :djno placeholder whatever caption is
// shown.
ReportFilter BillNoFilter(const QString& caption) {
    return Filter(QStringLiteral("djno"), caption, Kind::Text, QStringLiteral("单据编号（完全相同）"));
}

ReportFilter OperFilter() {
    return Filter(QStringLiteral("oper"), QStringLiteral("操作员"), Kind::Text,
                  QStringLiteral("操作员名称（与单据上的完全相同）"));
}

ReportFilter TypeFilter() {
    return Filter(QStringLiteral("type"), QStringLiteral("类别"), Kind::GoodsType,
                  QStringLiteral("商品类别编码（含其下各级类别）"));
}

ReportFilter BrandFilter() {
    return Filter(QStringLiteral("brand"), QStringLiteral("品牌"), Kind::Brand, QStringLiteral("品牌编码"));
}

ReportFilter PayTypeFilter() {
    return Filter(QStringLiteral("paytype"), QStringLiteral("收款方式"), Kind::PayType,
                  QStringLiteral("收款方式编码（如 CASH）"));
}

// "m.djdate between :sdt and :edt" and the bill type, with the day range bound.
void BindRange(Query& q, const ReportParams& p) {
    q.bind(QStringLiteral("sdt"), p.sdt());
    q.bind(QStringLiteral("edt"), p.edt());
}

// Conditions of the filters that are on, appended to sql; bound by BindFilters.
struct Condition {
    // The filter name. It is also the placeholder name, so each sql must use ":" followed by this
    // exact name (oper → :oper).
    QString filter;
    QString sql;
    // Optional rewrite of the typed value before binding; when empty, the value is bound as typed.
    std::function<QString(const QString&)> value = {};
};

// Each active condition is prefixed with " and ", so the base SQL must already end inside a where
// clause; that is why the goods summary ends with "where 1=1". With only oper set, the result is "
// and m.psn_dj=:oper".
QString Conditions(const ReportParams& p, const QVector<Condition>& conds) {
    QString sql;
    for (const Condition& c : conds)
        if (p.has(c.filter))
            sql += QStringLiteral(" and ") + c.sql;
    return sql;
}

// Must see the same conds and params as Conditions, so the names bound are exactly the
// placeholders that were appended. A condition that is off is neither appended nor bound.
void BindConditions(Query& q, const ReportParams& p, const QVector<Condition>& conds) {
    for (const Condition& c : conds)
        if (p.has(c.filter))
            q.bind(c.filter, c.value ? c.value(p.value(c.filter)) : p.value(c.filter));
}

const Condition kOperCond{QStringLiteral("oper"), QStringLiteral("m.psn_dj=:oper")};
// The category value goes through PrefixLike before binding. The SQL names a backslash as the like
// escape character, so wildcard characters in the bound value can be escaped.
const Condition kTypeCond{QStringLiteral("type"), QStringLiteral("g.typeno like :type escape '\\'"), PrefixLike};
const Condition kBrandCond{QStringLiteral("brand"), QStringLiteral("g.brandno=:brand")};

// The SQL must be set before anything is bound; the range and the active conditions are bound,
// then the query opens.
void Run(Query& q, const QString& sql, const ReportParams& p, const QVector<Condition>& conds) {
    q.setSql(sql);
    BindRange(q, p);
    BindConditions(q, p, conds);
    q.open();
}

} // namespace

ReportDef SalesBillReport() {
    ReportDef d;
    d.name = QStringLiteral("sales");
    d.formClass = QStringLiteral("TfrmDjLsQry");
    d.settingsKey = QStringLiteral("DjLsQry");
    d.caption = QStringLiteral("销售单据查询");
    d.printTitle = QStringLiteral("零售单据列表");
    // Three filters: exact bill number, operator name, and member card number.
    d.filters = {BillNoFilter(QStringLiteral("单据编号")), OperFilter(),
                 Filter(QStringLiteral("member"), QStringLiteral("会员"), Kind::Member,
                        QStringLiteral("会员卡号"))};
    d.columns = {
        Col("djdate", "单据时间").withFormat("yyyy-MM-dd HH:mm:ss").withWidth(150),
        Col("djno", "单据编号").withWidth(130).footerLabel(kTotal, true),
        Col("hjje", "合计金额").withFormat(kMoney).sum(kMoney).withWidth(100),
        Col("skje", "实收金额").withFormat(kMoney).sum(kMoney).withWidth(100),
        Col("zlje", "找零").withFormat(kMoney).sum(kMoney).withWidth(90),
        Col("psn_dj", "操作员").withWidth(90),
        Col("membercode", "会员卡号").withWidth(120),
        Col("score", "本单积分").withWidth(80),
    };
    // The conditions are built per run and handed to Run, which uses the same list for both text
    // and bindings.
    d.open = [](Query& q, const ReportParams& p) {
        const QVector<Condition> conds = {
            {QStringLiteral("djno"), QStringLiteral("m.djno=:djno")},
            kOperCond,
            {QStringLiteral("member"), QStringLiteral("m.membercode=:member")},
        };
        // m.pid is fetched though no column shows it; it is the key that OpenSaleLines and
        // OpenSalePayments take. Ordering by pid after date keeps bills with the same time in a
        // fixed order.
        Run(q,
            QStringLiteral("select m.pid, m.djdate, m.djno, m.hjje, m.skje, m.zlje, m.psn_dj, m.membercode, "
                           "m.score from djm m where m.djdate between :sdt and :edt and m.djtype='203'") +
                Conditions(p, conds) + QStringLiteral(" order by m.djdate, m.pid"),
            p, conds);
    };
    return d;
}

void OpenSaleLines(Query& q, int pid) {
    // Lines come in xh order, which is their position on the bill.
    q.setSql(QStringLiteral("select d.*, g.spname, g.spmodal, g.spdw from djd d left join goods g "
                            "on d.spno=g.spno where d.pid=:pid order by d.xh"));
    q.bind(QStringLiteral("pid"), pid);
    q.open();
}

void OpenSalePayments(Query& q, int pid) {
    q.setSql(QStringLiteral("select * from djsk where pid=:pid order by xh"));
    q.bind(QStringLiteral("pid"), pid);
    q.open();
}

ReportDef PaymentDetailReport() {
    ReportDef d;
    d.name = QStringLiteral("payments");
    d.formClass = QStringLiteral("TfrmLsskQry");
    d.settingsKey = QStringLiteral("LsskQry");
    d.caption = QStringLiteral("销售收款明细表");
    d.printTitle = QStringLiteral("零售收款明细表");
    // Pay type comes first: its choice list is filled by the report window, while the operator is
    // typed.
    d.filters = {PayTypeFilter(), OperFilter()};
    d.columns = {
        Col("djdate", "单据时间").withFormat("yyyy-MM-dd HH:mm:ss").withWidth(150),
        Col("djno", "单据编号").withWidth(130),
        Col("psn_dj", "操作员").withWidth(90),
        Col("skname", "收款方式").withWidth(110).footerLabel(kTotal, true),
        Col("skje", "实收金额").withFormat(kMoney).sum(kMoney).withWidth(110),
        Col("skcode", "辅助代码").withWidth(160),
    };
    d.open = [](Query& q, const ReportParams& p) {
        const QVector<Condition> conds = {{QStringLiteral("paytype"), QStringLiteral("d.skno=:paytype")},
                                          kOperCond};
        // The inner join gives one row per payment row of a bill, so a bill paid two ways appears
        // twice. Bills without payment rows are left out.
        Run(q,
            QStringLiteral("select d.pid, d.xh, d.skno, d.skname, d.skje, d.skcode, d.mm, m.djdate, m.djno, "
                           "m.psn_dj from djm m inner join djsk d on m.pid=d.pid where m.djdate between :sdt "
                           "and :edt and m.djtype='203'") +
                Conditions(p, conds) + QStringLiteral(" order by m.djdate, m.pid, d.xh"),
            p, conds);
    };
    return d;
}

ReportDef PaymentSumReport() {
    ReportDef d;
    d.name = QStringLiteral("payments-sum");
    d.formClass = QStringLiteral("TfrmLsskSum");
    d.settingsKey = QStringLiteral("LsskSum");
    d.caption = QStringLiteral("销售收款统计");
    d.printTitle = QStringLiteral("零售收款汇总表");
    d.filters = {PayTypeFilter(), OperFilter()};
    d.columns = {
        Col("djdate", "单据日期").withFormat("yyyy-MM-dd").withWidth(110),
        Col("psn_dj", "操作员").withWidth(90),
        Col("skname", "收款方式").withWidth(110).footerLabel(kTotal),
        Col("skje", "实收金额").withFormat(kMoney).sum(kMoney).withWidth(110),
        Col("cs", "次数").sum().withWidth(70),
    };
    d.open = [](Query& q, const ReportParams& p) {
        // Same two conditions as the detail report. Run is not used because this query needs one
        // more placeholder, :change.
        const QVector<Condition> conds = {{QStringLiteral("paytype"), QStringLiteral("d.skno=:paytype")},
                                          kOperCond};
        // The change given back is kept as a negative cash row ("找零"): it
        // lowers the cash received but is no payment of its own. The day is
        // the first ten characters of the stored "yyyy-MM-dd HH:mm:ss".
        q.setSql(QStringLiteral("select substr(m.djdate,1,10) as djdate, m.psn_dj, d.skname, "
                                "sum(d.skje) as skje, sum(iif(d.mm=:change,0,1)) as cs "
                                "from djm m inner join djsk d on m.pid=d.pid "
                                "where m.djdate between :sdt and :edt and m.djtype='203'") +
                 Conditions(p, conds) +
                 QStringLiteral(" group by substr(m.djdate,1,10), m.psn_dj, d.skname"
                                " order by substr(m.djdate,1,10), m.psn_dj, d.skname"));
        // Bound after setSql like in Run, plus :change. A bill paid 100 in cash with a 找零 row of
        // −20 gives skje 80 and cs 1, because the change row adds 0 to the count.
        BindRange(q, p);
        BindConditions(q, p, conds);
        q.bind(QStringLiteral("change"), QStringLiteral("找零"));
        q.open();
    };
    return d;
}

ReportDef GoodsSalesDetailReport() {
    ReportDef d;
    d.name = QStringLiteral("goods-sales");
    d.formClass = QStringLiteral("TfrmLsspQry");
    d.settingsKey = QStringLiteral("LsspQry");
    d.caption = QStringLiteral("商品销售明细表");
    d.printTitle = QStringLiteral("商品零售明细表");
    // The goods filter matches the item code exactly, while the category filter takes every level
    // under the chosen one.
    d.filters = {TypeFilter(), BrandFilter(),
                 Filter(QStringLiteral("goods"), QStringLiteral("商品"), Kind::Goods, QStringLiteral("商品编码")),
                 BillNoFilter(QStringLiteral("单号"))};
    d.columns = {
        Col("djdate", "单据时间").withFormat("yyyy-MM-dd HH:mm:ss").withWidth(150),
        Col("djno", "单据编号").withWidth(120),
        Col("psn_dj", "操作员").withWidth(80),
        Col("spno", "商品编码").withWidth(100),
        Col("spname", "商品名称").withWidth(180),
        Col("spmodal", "商品型号").withWidth(90),
        Col("spdw", "商品单位").withWidth(70),
        Col("typename", "商品类别").withWidth(100).footerLabel(kTotal, true),
        Col("sl", "数量").sum().withWidth(70),
        Col("price1", "原价").withFormat(kMoney).withWidth(80),
        Col("zkd", "折扣").withWidth(60),
        Col("price", "单价").withFormat(kMoney).withWidth(80),
        Col("je", "金额").withFormat(kMoney).sum(kMoney).withWidth(100),
        Col("opertype", "销售类型").withWidth(70),
    };
    d.open = [](Query& q, const ReportParams& p) {
        const QVector<Condition> conds = {
            kTypeCond,
            kBrandCond,
            {QStringLiteral("goods"), QStringLiteral("d.spno=:goods")},
            {QStringLiteral("djno"), QStringLiteral("m.djno=:djno")},
        };
        // The inner join on goods drops lines whose item has no goods row; the left join on
        // goodstype keeps items without a category, with an empty typename.
        Run(q,
            QStringLiteral("select m.djdate, m.djno, m.psn_dj, d.spno, g.spname, g.spmodal, g.spdw, "
                           "t.typename, d.sl, d.price1, d.zkd, d.price, d.je, d.opertype "
                           "from ((djm m inner join djd d on m.pid=d.pid) inner join goods g on d.spno=g.spno) "
                           "left join goodstype t on g.typeno=t.typeno "
                           "where m.djdate between :sdt and :edt and m.djtype='203'") +
                Conditions(p, conds) + QStringLiteral(" order by m.djdate, m.pid, d.xh"),
            p, conds);
    };
    return d;
}

ReportDef GoodsSalesSumReport() {
    ReportDef d;
    d.name = QStringLiteral("goods-sales-sum");
    d.formClass = QStringLiteral("TfrmLsspSum");
    d.settingsKey = QStringLiteral("LsspSum");
    d.caption = QStringLiteral("商品销售汇总表");
    d.printTitle = QStringLiteral("商品零售汇总表");
    // monthToDate is set here and not in the detail reports.
    d.monthToDate = true;
    d.filters = {TypeFilter(), BrandFilter()};
    d.columns = {
        Col("spno", "商品编码").withWidth(110),
        Col("spname", "商品名称").withWidth(220),
        Col("spmodal", "商品型号").withWidth(110),
        Col("spdw", "商品单位").withWidth(80),
        Col("typename", "商品类别").withWidth(120).footerLabel(kTotal),
        Col("sl", "数量").sum().withWidth(90),
        Col("je", "金额").withFormat(kMoney).sum(kMoney).withWidth(110),
    };
    d.open = [](Query& q, const ReportParams& p) {
        // These conditions name g columns, so they filter in the outer query after the per-item
        // sums. The subquery itself sums every item in the range.
        const QVector<Condition> conds = {kTypeCond, kBrandCond};
        // The lines are summed per item first, then the item's names and
        // category are joined once per item (the same rows as grouping by all
        // of them, at a third of the work).
        Run(q,
            QStringLiteral("select g.typeno, t.typename, s.spno, g.spname, g.spmodal, g.spdw, s.sl, s.je "
                           "from ((select d.spno, sum(d.sl) as sl, sum(d.je) as je "
                           "from djm m inner join djd d on m.pid=d.pid "
                           "where m.djdate between :sdt and :edt and m.djtype='203' group by d.spno) s "
                           "inner join goods g on s.spno=g.spno) left join goodstype t on g.typeno=t.typeno "
                           "where 1=1") +
                Conditions(p, conds) + QStringLiteral(" order by g.typeno, s.spno"),
            p, conds);
    };
    return d;
}

ReportDef PurchaseSumReport() {
    ReportDef d;
    d.name = QStringLiteral("purchase-sum");
    d.formClass = QStringLiteral("TfrmCgSpSum");
    d.caption = QStringLiteral("商品进货汇总表");
    d.printTitle = QStringLiteral("商品进货汇总表");
    d.monthToDate = true;
    d.startCaption = QStringLiteral("起始日期");
    d.queryCaption = QStringLiteral("汇总");
    d.resultCaption = QStringLiteral("汇总结果");
    d.filtersAfterButtons = true;
    // Only this report sets sortable and puts its filters after the buttons, and it sets no
    // settingsKey.
    d.sortable = true;
    d.filters = {Filter(QStringLiteral("seller"), QStringLiteral("厂 商"), Kind::Seller, QStringLiteral("厂商编码"))};
    d.columns = {
        Col("spno", "商品编码").withWidth(120),
        Col("spname", "商品名称").withWidth(240),
        Col("spmodal", "商品型号").withWidth(120),
        Col("spdw", "商品单位").withWidth(90).footerLabel(kTotal, true),
        Col("sl", "数量").sum().withWidth(100),
        Col("je", "金额").withFormat(kMoney).sum(kMoney).withWidth(120),
    };
    // Two print header lines, filled in order by the two strings printValues returns.
    d.printLines = {QStringLiteral("  %[v1]"), QStringLiteral("  %[v2]")};
    d.printValues = [](const ReportParams& p) {
        // Uses the shown text of the seller filter, not the bound code; when no seller is chosen
        // the line reads 全部.
        const QString seller = p.shown.value(QStringLiteral("seller"));
        return QStringList{DateRangeLine(p), QStringLiteral("厂商：") + (seller.isEmpty() ? QStringLiteral("全部") : seller)};
    };
    d.open = [](Query& q, const ReportParams& p) {
        // Bills of type '101' only. The range uses >= and <=, which keeps both end days like
        // between does, and the amount is rounded to 2 places after summing.
        const QVector<Condition> conds = {{QStringLiteral("seller"), QStringLiteral("m.sellerno=:seller")}};
        // Reversals (红冲) are bills of the same type with negative quantities:
        // a reversed bill and its reversal cancel out.
        Run(q,
            QStringLiteral("select g.spno, g.spname, g.spmodal, g.spdw, sum(d.sl) as sl, round(sum(d.je),2) as je "
                           "from djm m, djd d, goods g where m.pid=d.pid and d.spno=g.spno "
                           "and m.djdate>=:sdt and m.djdate<=:edt and m.djtype='101'") +
                Conditions(p, conds) +
                QStringLiteral(" group by g.spno, g.spname, g.spmodal, g.spdw order by g.spno"),
            p, conds);
    };
    return d;
}
