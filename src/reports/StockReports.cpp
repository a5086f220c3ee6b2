/*
 * Computes the stock cost analysis and the profit analysis, and describes the stock quantity,
 * stock cost and profit reports. StockCostRows fills a StockTable in passes that must run in this
 * order. Opening balances come from bala, bills before the range are folded into the opening
 * figures, bills within the range fill one figure pair per bill type, then names are added and
 * closing figures computed. Progress is reported between passes. ProfitRows sums sales-type bills
 * per item and derives margin with CalcProfit. UncostedSalesNotice warns when the range reaches
 * past the last costing period.
 */
#include "reports/StockReports.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "lib/CostPeriod.h"
#include "lib/MyFun.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <cmath>

namespace {

using Kind = ReportFilter::Kind;

// Money format for columns and sums, and the footer label, kept apart from the sales file's
// copies.
const QString kMoney = QStringLiteral("0.00");
const QString kTotal = QStringLiteral("合计：");

ReportFilter TypeFilter() {
    return Filter(QStringLiteral("type"), QStringLiteral("类别"), Kind::GoodsType,
                  QStringLiteral("商品类别编码（含其下各级类别）"));
}

ReportFilter BrandFilter() {
    return Filter(QStringLiteral("brand"), QStringLiteral("品牌"), Kind::Brand, QStringLiteral("品牌编码"));
}

// The category and brand conditions on goods g, for the filters that are on.
QString GoodsConditions(const ReportParams& p) {
    QString sql;
    if (p.has(QStringLiteral("type")))
        sql += QStringLiteral(" and g.typeno like :type escape '\\'");
    if (p.has(QStringLiteral("brand")))
        sql += QStringLiteral(" and g.brandno=:brand");
    if (p.has(QStringLiteral("goods")))
        sql += QStringLiteral(" and g.spno=:goods");
    return sql;
}

void BindGoodsConditions(Query& q, const ReportParams& p) {
    // The category value goes through PrefixLike, and brand and goods are bound as typed. Any
    // filter not set is neither appended nor bound.
    if (p.has(QStringLiteral("type")))
        q.bind(QStringLiteral("type"), PrefixLike(p.value(QStringLiteral("type"))));
    if (p.has(QStringLiteral("brand")))
        q.bind(QStringLiteral("brand"), p.value(QStringLiteral("brand")));
    if (p.has(QStringLiteral("goods")))
        q.bind(QStringLiteral("goods"), p.value(QStringLiteral("goods")));
}

// True only when a category or brand filter is set; the opening and movement queries join goods
// only in that case.
bool Filtered(const ReportParams& p) {
    return p.has(QStringLiteral("type")) || p.has(QStringLiteral("brand"));
}

// Progress is optional; an empty callback is skipped.
void Report(const ReportProgress& progress, int percent) {
    if (progress)
        progress(percent);
}

bool IsSet(const QVariant& v) {
    return v.isValid() && !v.isNull();
}

// Invalid or null database values count as 0.
double Num(const QVariant& v) {
    return IsSet(v) ? v.toDouble() : 0.0;
}

// The sums of one item and bill type, before or within the range: every
// bill type (an item met only on other types is still listed), in the order
// of the type, then the item: each item's figures are then added up in the
// order of its type codes, as the item-by-item procedure does. The bills of
// the range are read in date order and sorted once.
QString MovementSql(bool before, const ReportParams& p) {
    QString sql = QStringLiteral("select m.djtype, d.spno, sum(d.sl) as sl, sum(d.je) as je, sum(d.cbje) as cbje "
                                 "from (djm m inner join djd d on m.pid=d.pid)");
    if (Filtered(p))
        sql += QStringLiteral(" inner join goods g on d.spno=g.spno");
    sql += before ? QStringLiteral(" where m.djdate<:sdt") : QStringLiteral(" where m.djdate between :sdt and :edt");
    return sql + GoodsConditions(p) + QStringLiteral(" group by m.djtype, d.spno order by m.djtype, d.spno");
}

// The rows of the analysis in their order, found by item code. Items met in a
// pass over the bills and not listed yet are kept aside and appended at the
// end of the pass in code order, as the item-by-item walk appends them.
class StockTable {
  public:
    // Rows are only ever appended, so the index positions in m_index stay valid.
    QVector<StockCostRow> rows;

    // Looks up the listed rows first, then the pending ones. A new item becomes a pending row with
    // opening quantity and amount at 0, so the earlier-bills pass can add onto it. The returned
    // reference is good only until the next call on the table.
    StockCostRow& row(const QString& spno) {
        if (const auto it = m_index.constFind(spno); it != m_index.constEnd())
            return rows[*it];
        if (const auto it = m_pending.find(spno); it != m_pending.end())
            return *it;
        StockCostRow r;
        r.spno = spno;
        r.qcsl = 0.0;
        r.qcje = 0.0;
        return *m_pending.insert(spno, r);
    }

    // Opening rows come in code order and go straight in.
    StockCostRow& append(const QString& spno) {
        // Leaves the opening figures unset; LoadOpening fills them straight away.
        m_index.insert(spno, int(rows.size()));
        StockCostRow r;
        r.spno = spno;
        rows.append(r);
        return rows.last();
    }

    // Items first met in this pass are appended sorted by code, after every row listed before.
    // Items met first among earlier bills therefore come before items met first within the range.
    void endPass() {
        QStringList codes = m_pending.keys();
        std::sort(codes.begin(), codes.end());
        rows.reserve(rows.size() + codes.size());
        for (const QString& c : codes) {
            m_index.insert(c, int(rows.size()));
            rows.append(m_pending.value(c));
        }
        m_pending.clear();
    }

  private:
    QHash<QString, int> m_index;
    QHash<QString, StockCostRow> m_pending;
};

void LoadOpening(StockTable& t, const ReportParams& p) {
    Query q(dmMain->conn);
    // The left join on goods is added only when a category or brand filter needs it; otherwise
    // bala is summed per item with no join.
    q.setSql(Filtered(p) ? QStringLiteral("select b.spno, sum(b.qcsl) as sl, sum(b.qcje) as je from bala b "
                                          "left join goods g on b.spno=g.spno where 1=1") +
                               GoodsConditions(p) + QStringLiteral(" group by b.spno order by b.spno")
                         : QStringLiteral("select b.spno, sum(b.qcsl) as sl, sum(b.qcje) as je from bala b "
                                          "group by b.spno order by b.spno"));
    BindGoodsConditions(q, p);
    q.open();
    // Opening rows arrive ordered by item code and are appended in that order.
    t.rows.reserve(q.recordCount());
    for (const QVector<QVariant>& r : q.rows()) {
        StockCostRow& row = t.append(r[0].toString());
        row.qcsl = Num(r[1]);
        row.qcje = Num(r[2]);
    }
}

// The figure pair a bill type fills within the range; none for the types
// that move nothing here.
std::pair<QVariant StockCostRow::*, QVariant StockCostRow::*> Figures(QStringView type) {
    // Maps each of six bill types to its quantity and amount members; every other type maps to
    // null pointers.
    if (type == u"101")
        return {&StockCostRow::grsl, &StockCostRow::grje};
    if (type == u"102")
        return {&StockCostRow::fgsl, &StockCostRow::fgje};
    if (type == u"302")
        return {&StockCostRow::pdsl, &StockCostRow::pdje};
    if (type == u"201")
        return {&StockCostRow::xssl, &StockCostRow::xsje};
    if (type == u"202")
        return {&StockCostRow::fxsl, &StockCostRow::fxje};
    if (type == u"203")
        return {&StockCostRow::lssl, &StockCostRow::lsje};
    return {nullptr, nullptr};
}

bool IsIssue(QStringView type) {
    return type == u"201" || type == u"202" || type == u"203";
}

void LoadMovements(StockTable& t, const ReportParams& p, bool before) {
    Query q(dmMain->conn);
    // The earlier-bills query has only :sdt, so :edt is bound only for the range pass.
    q.setSql(MovementSql(before, p));
    q.bind(QStringLiteral("sdt"), p.sdt());
    if (!before)
        q.bind(QStringLiteral("edt"), p.edt());
    BindGoodsConditions(q, p);
    q.open();
    QString lastType;
    std::pair<QVariant StockCostRow::*, QVariant StockCostRow::*> figures{nullptr, nullptr};
    bool issue = false;
    for (const QVector<QVariant>& r : q.rows()) {
        const QString type = r[0].toString();
        // Rows come ordered by type, so the figures and the issue flag are looked up once per run
        // of one type.
        if (type != lastType) {
            lastType = type;
            figures = Figures(type);
            issue = IsIssue(type);
        }
        // Called before the figures check, so an item seen only on other bill types still gets a
        // row.
        StockCostRow& row = t.row(r[1].toString());
        if (!figures.first)
            continue; // listed, moves nothing
        const QVariant& sl = r[2];
        // Receipts at their amounts, issues at their costs.
        const QVariant& amount = issue ? r[4] : r[3];
        // Earlier bills shift the opening figures: receipts add and issues subtract. Opening 10,
        // then a '101' row of 5 and a '203' row of 3 before the range, gives qcsl 12.
        if (before) {
            const double sign = issue ? -1.0 : 1.0;
            row.qcsl = Num(row.qcsl) + sign * Num(sl);
            row.qcje = Num(row.qcje) + sign * Num(amount);
        } else {
            // Within the range each type and item pair is one grouped row, so the value is set,
            // not added. A null sum stays an empty QVariant instead of 0.
            row.*figures.first = IsSet(sl) ? QVariant(sl.toDouble()) : QVariant();
            row.*figures.second = IsSet(amount) ? QVariant(amount.toDouble()) : QVariant();
        }
    }
    // Without this call, items first met in this pass would stay pending and never reach rows.
    t.endPass();
}

void LoadNames(StockTable& t, const ReportParams& p) {
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select g.spno, g.spname, g.spmodal, g.spdw, t.typename "
                            "from goods g inner join goodstype t on g.typeno=t.typeno where 1=1") +
             GoodsConditions(p));
    BindGoodsConditions(q, p);
    q.open();
    QHash<QString, int> at;
    at.reserve(q.recordCount());
    // Maps item code to its result row, so each table row is matched by hash instead of a scan.
    for (int i = 0; i < q.recordCount(); ++i)
        at.insert(q.rows()[i][0].toString(), i);
    for (StockCostRow& r : t.rows) {
        const auto it = at.constFind(r.spno);
        if (it == at.constEnd())
            continue; // no goods row, or no valid category: the names stay empty
        const QVector<QVariant>& g = q.rows()[*it];
        r.spname = g[1].toString();
        r.spmodal = g[2].toString();
        r.spdw = g[3].toString();
        r.typeName = g[4].toString();
    }
}

// Wraps a string as a QVariant, so text and number cells can share one brace list.
QVariant Cell(const QString& s) {
    return s;
}

} // namespace

void CalcClosing(StockCostRow& r) {
    // Closing is opening plus the receipt-side figures (gr, fg, pd) minus the issue-side ones (xs,
    // fx, ls). An unset figure counts as 0.
    const double q = Num(r.qcsl) + Num(r.grsl) + Num(r.fgsl) + Num(r.pdsl) - Num(r.xssl) - Num(r.fxsl) - Num(r.lssl);
    const double a = Num(r.qcje) + Num(r.grje) + Num(r.fgje) + Num(r.pdje) - Num(r.xsje) - Num(r.fxje) - Num(r.lsje);
    r.qmsl = RoundFixed(q, 2);
    r.qmje = RoundFixed(a, 2);
    // A quantity within 0.00001 of zero gives price 0 instead of dividing. Opening 10/50, receipts
    // 5/30 and sales 3/15 give qmsl 12, qmje 65 and qmprice 65/12 = 5.42.
    r.qmprice = std::fabs(q) <= 0.00001 ? 0.0 : RoundFixed(a / q, 2);
}

QVector<StockCostRow> StockCostRows(const ReportParams& p, const ReportProgress& progress) {
    Report(progress, 0);
    StockTable t;
    LoadOpening(t, p);
    Report(progress, 10);
    LoadMovements(t, p, true);
    Report(progress, 55);
    LoadMovements(t, p, false);
    Report(progress, 75);
    LoadNames(t, p);
    Report(progress, 90);
    // Closing figures are computed only after every pass has filled its figures.
    for (StockCostRow& r : t.rows)
        CalcClosing(r);
    Report(progress, 100);
    return t.rows;
}

void CalcProfit(ProfitRow& r) {
    // Margin is sales minus cost, rounded to 2 places. With xsje 200 and cbje 150, mlje is 50 and
    // mlv is 25.00.
    const double ml = RoundFixed(r.xsje - r.cbje, 2);
    r.mlje = ml;
    // The rate is left empty when sales are 0, so it never divides by zero.
    r.mlv = std::fabs(r.xsje) > 0 ? QVariant(RoundFixed(ml * 100 / r.xsje, 2)) : QVariant();
}

QVector<ProfitRow> ProfitRows(const ReportParams& p, const ReportProgress& progress) {
    Report(progress, 0);
    Query q(dmMain->conn);
    // Bill types '201', '202' and '203' are summed together. The join on goods drops lines whose
    // item has no goods row.
    q.setSql(QStringLiteral("select g.spno, g.spname, g.spmodal, g.spdw, sum(d.sl) as sl, sum(d.je) as xsje, "
                            "sum(d.cbje) as cbje from djm m, djd d, goods g where m.pid=d.pid and d.spno=g.spno "
                            "and m.djdate between :sdt and :edt and m.djtype in ('201','202','203')") +
             GoodsConditions(p) + QStringLiteral(" group by g.spno, g.spname, g.spmodal, g.spdw order by g.spno"));
    q.bind(QStringLiteral("sdt"), p.sdt());
    q.bind(QStringLiteral("edt"), p.edt());
    BindGoodsConditions(q, p);
    q.open();
    Report(progress, 80);
    QVector<ProfitRow> out;
    out.reserve(q.recordCount());
    for (const QVector<QVariant>& r : q.rows()) {
        ProfitRow row;
        row.spno = r[0].toString();
        row.spname = r[1].toString();
        row.spmodal = r[2].toString();
        row.spdw = r[3].toString();
        row.sl = Num(r[4]);
        row.xsje = Num(r[5]);
        row.cbje = Num(r[6]);
        CalcProfit(row);
        out.append(row);
    }
    Report(progress, 100);
    return out;
}

QString UncostedSalesNotice(const ReportParams& p) {
    // If a costing period is recorded and the range ends on or before its end, there is nothing to
    // warn about. Otherwise only the days after that period's end are checked for sales.
    const CostPeriod last = LastRecordedPeriod();
    QDate from = p.from;
    if (last.isValid()) {
        if (p.to <= last.end)
            return {};
        from = std::max(from, last.end.addDays(1));
    }
    Query q(dmMain->conn);
    q.setSql(QStringLiteral("select count(*) from djm m where m.djtype in ('201','202','203') "
                            "and m.djdate between :sdt and :edt"));
    q.bind(QStringLiteral("sdt"), DateToDb(from));
    q.bind(QStringLiteral("edt"), p.edt());
    q.open();
    // No sales-type bills in the checked days means no notice, even when costing is behind.
    if (q.field(0).toInt() == 0)
        return {};
    // With no recorded period at all, the first message is used; otherwise the second names the
    // end day of the last costing period.
    if (!last.isValid())
        return QStringLiteral("注意：还没有计算过成本，本期销售的成本金额按 0 计，毛利金额即销售金额。");
    return QStringLiteral("注意：%1 以后尚未计算成本，这段时间销售的成本金额按 0 计，毛利金额即销售金额。")
        .arg(last.end.toString(QStringLiteral("yyyy-MM-dd")));
}

ReportDef StockQtyReport() {
    ReportDef d;
    d.name = QStringLiteral("stock");
    d.formClass = QStringLiteral("TfrmKcQry");
    d.settingsKey = QStringLiteral("KcQry");
    d.caption = QStringLiteral("库存数量查询");
    d.printTitle = QStringLiteral("库存数量汇总表");
    d.resultCaption = QStringLiteral("库存列表");
    // A date-less report that reads the counters held in bala, with no print header lines.
    d.dateRange = false;
    d.printLines = {};
    d.filters = {TypeFilter(), BrandFilter(),
                 Filter(QStringLiteral("goods"), QStringLiteral("商品"), Kind::Goods, QStringLiteral("商品编码"))};
    d.columns = {
        Col("spno", "商品编码").withWidth(110),
        Col("spname", "商品名称").withWidth(220),
        Col("spmodal", "商品型号").withWidth(110),
        Col("spdw", "商品单位").withWidth(80),
        Col("typename", "商品类别").withWidth(120),
        Col("qcsl", "期初数量").withWidth(90),
        Col("grsl", "进货数量").withWidth(90),
        Col("pdsl", "盘点数量").withWidth(90),
        Col("lssl", "销售数量").withWidth(90),
        Col("qmsl", "库存数量").withWidth(90),
    };
    // The inner join on goods drops bala rows without a goods row; the left join keeps items
    // without a category.
    d.open = [](Query& q, const ReportParams& p) {
        // On hand: opening + purchases + stock-take corrections − front-desk
        // sales, an empty counter counting as 0.
        q.setSql(QStringLiteral("select g.typeno, t.typename, b.spno, g.spname, g.spmodal, g.spdw, b.qcsl, b.grsl, "
                                "b.pdsl, b.lssl, iif(isnull(b.qcsl),0,b.qcsl)+iif(isnull(b.grsl),0,b.grsl)+"
                                "iif(isnull(b.pdsl),0,b.pdsl)-iif(isnull(b.lssl),0,b.lssl) as qmsl "
                                "from (bala b inner join goods g on b.spno=g.spno) "
                                "left join goodstype t on g.typeno=t.typeno where 1=1") +
                 GoodsConditions(p) + QStringLiteral(" order by g.typeno, b.spno"));
        BindGoodsConditions(q, p);
        q.open();
    };
    return d;
}

ReportDef StockCostReport() {
    ReportDef d;
    d.name = QStringLiteral("stock-cost");
    d.formClass = QStringLiteral("TfrmKcSumCb");
    d.settingsKey = QStringLiteral("KcSumCb");
    d.caption = QStringLiteral("库存成本分析");
    d.printTitle = QStringLiteral("库存成本汇总表");
    d.resultCaption = QStringLiteral("商品列表");
    d.monthToDate = true;
    d.printLines = {QStringLiteral("   %[v1]")};
    d.filters = {TypeFilter(), BrandFilter()};
    d.columns = {
        Col("spno", "商品编码").withWidth(100),
        Col("spname", "商品名称").withWidth(180),
        Col("spmodal", "商品型号").withWidth(90),
        Col("spdw", "商品单位").withWidth(70),
        Col("typename", "商品类别").withWidth(100).footerLabel(kTotal, true),
        Col("qcsl", "期初|数量").sum().withWidth(80),
        Col("qcje", "期初|成本金额").withFormat(kMoney).sum(kMoney).withWidth(100),
        Col("grsl", "进货|数量").sum().withWidth(80),
        Col("grje", "进货|金额").withFormat(kMoney).sum(kMoney).withWidth(100),
        Col("pdsl", "盘点|数量").sum().withWidth(80),
        Col("pdje", "盘点|金额").withFormat(kMoney).sum(kMoney).withWidth(100),
        Col("lssl", "销售|数量").sum().withWidth(80),
        Col("lsje", "销售|成本金额").withFormat(kMoney).sum(kMoney).withWidth(100),
        Col("qmsl", "期末|数量").sum().withWidth(80),
        Col("qmprice", "期末|成本单价").withFormat(kMoney).withWidth(90),
        Col("qmje", "期末|成本金额").withFormat(kMoney).sum(kMoney).withWidth(100),
    };
    d.compute = [](const ReportParams& p, const ReportProgress& progress) {
        ReportRows out;
        const QVector<StockCostRow> rows = StockCostRows(p, progress);
        out.reserve(rows.size());
        // Each cell sits at the same position as its column. fg, xs and fx feed the closing
        // figures but have no column of their own.
        for (const StockCostRow& r : rows)
            out.append({Cell(r.spno), Cell(r.spname), Cell(r.spmodal), Cell(r.spdw), Cell(r.typeName), r.qcsl,
                        r.qcje, r.grsl, r.grje, r.pdsl, r.pdje, r.lssl, r.lsje, r.qmsl, r.qmprice, r.qmje});
        return out;
    };
    return d;
}

ReportDef ProfitReport() {
    ReportDef d;
    d.name = QStringLiteral("profit");
    d.formClass = QStringLiteral("TfrmSpMlb");
    d.settingsKey = QStringLiteral("SpMlb");
    d.caption = QStringLiteral("经营利润分析");
    d.printTitle = QStringLiteral("经营利润汇总表");
    d.resultCaption = QStringLiteral("商品列表");
    d.monthToDate = true;
    d.printLines = {QStringLiteral("   %[v1]")};
    d.filters = {TypeFilter(), BrandFilter()};
    d.columns = {
        Col("spno", "商品编码").withWidth(110),
        Col("spname", "商品名称").withWidth(220),
        Col("spmodal", "商品型号").withWidth(110),
        Col("spdw", "商品单位").withWidth(80).footerLabel(kTotal, true),
        Col("sl", "销售数量").sum().withWidth(90),
        Col("cbje", "成本金额").withFormat(kMoney).sum(kMoney).withWidth(110),
        Col("xsje", "销售金额").withFormat(kMoney).sum(kMoney).withWidth(110),
        Col("mlje", "毛利金额").withFormat(kMoney).sum(kMoney).withWidth(110),
        Col("mlv", "毛利率(%)").withFormat(kMoney).withWidth(90),
    };
    // Cells follow the column order: code, names, quantity, cost, sales, margin, rate.
    d.compute = [](const ReportParams& p, const ReportProgress& progress) {
        ReportRows out;
        const QVector<ProfitRow> rows = ProfitRows(p, progress);
        out.reserve(rows.size());
        for (const ProfitRow& r : rows)
            out.append({Cell(r.spno), Cell(r.spname), Cell(r.spmodal), Cell(r.spdw), r.sl, r.cbje, r.xsje, r.mlje,
                        r.mlv});
        return out;
    };
    // The notice is computed from the same params as the rows.
    d.notice = UncostedSalesNotice;
    return d;
}
