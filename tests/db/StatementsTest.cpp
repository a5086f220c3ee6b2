// Every statement the program sends, run through Query against the delivered
// database plus a small shop, and the rows a new database is delivered with.
//
// Statements are written in the Jet dialect exactly as the code sends them;
// values the windows used to splice into the text are bound parameters, and
// typed search texts are matched literally (like :t escape '\').

#include "support/TestDb.h"

#include "db/JetSql.h"
#include "db/Query.h"
#include "db/SqlError.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace {

using Bindings = std::vector<std::pair<QString, QVariant>>;
using Check = std::function<void(Query&)>;

// One row of the table-driven test; each entry becomes one test instance, named from its name
// field by TestName.
struct Statement {
    QString name;   // what the statement is for, in the system's words
    QString sql;    // Jet dialect
    // Bound one by one in list order. Names are given without the colon the statement text uses.
    Bindings binds;
    Check check;    // optional: asserted after open()/exec()
    QString before; // optional: run first (plain statement)
};

// A small shop on top of the delivered rows: categories, three items (one with
// a stock row whose counters are all empty), a supplier, two members, a
// cashier with rights, purchase 1 and 5, retail sale 2 paid in cash with
// change, stock-take 3, voided purchase 4, a held sale, opening balances, a
// points adjustment and one costed month.
const char* const kShop = R"SQL(
insert into goodstype (typeno, typename) values ('01','食品'), ('0101','饮料'), ('02','日用品');
insert into brand (brandno, brandname) values ('B01','怡宝');
insert into goods (spno,spname,spmodal,spdw,hlpcode,barcode,typeno,brandno,mm,inprice,xsprice,lsprice,vipprice,score) values
  ('0001','矿泉水','550ml','瓶','KQS','6901285991219','0101','B01','',1.2,1.6,2.0,1.8,1),
  ('0002','毛巾','大号','条','MJ','6920000000022','02','','',5,7,10,9,2),
  ('0003','购物袋','中号','个','GWD','6920000000039','02','','',0.1,0.2,0.3,0.3,0);
insert into sellertype (typeno, typename) values ('01','饮料'), ('0101','矿泉水厂');
insert into seller (sellerno,sellername,hlpcode,typeno,phone) values ('S01','华南饮料厂','HNYLC','0101','020-12345678');
insert into membertype (typeno,typename,zktype,zkd,jftype,jfrate) values
  ('01','普通会员','ZK',0.9,'JE',10), ('02','批发客户','XS',1,'NOT',1);
insert into member (membercode,membername,typeno,sex,phone,qcscore,state,createdate) values
  ('M001','张三','01','男','13800138000',10,'正常','2014-01-02 00:00:00'),
  ('M002','李四','02','女','13900139000',null,'正常','2014-01-03 00:00:00');
insert into operator (operno,opername,pwd) values ('002','收银员','');
insert into rolelist (operno,menuid) values ('002',1102);
insert into rolelist2 (operno,menuid,funcid) values ('002',1102,1);
insert into djm (pid,djtype,djno,djdate,psn_dj,sellerno,membercode,hjje,skje,zlje,score,mm) values
  (1,'101','CG000001','2014-03-17 00:00:00','admin','S01',null,12,null,null,null,'首批进货'),
  (2,'203','LS00000001','2014-03-18 10:15:00','admin',null,'M001',3.6,10,6.4,null,null),
  (3,'302','PD000001','2014-03-19 00:00:00','admin',null,null,-5,null,null,null,null),
  (5,'101','CG000003','2014-03-20 00:00:00','admin','S01',null,50,null,null,null,null);
insert into djd (pid,xh,spno,sl,price,je,price1,zkd,opertype,cbje,outsl,inprice,pccode) values
  (1,1,'0001',10,1.2,12,null,0,null,null,0,1.2,'101000001'),
  (2,1,'0001',2,1.8,3.6,2.0,0.9,'销售',null,null,null,'101000001'),
  (3,1,'0002',-1,5,-5,null,null,null,null,null,null,null),
  (5,1,'0002',10,5,50,null,0,null,null,0,5,'101000005');
insert into djsk (pid,xh,skno,skname,skje,skcode,mm) values
  (2,1,'CASH','现金',10,'',''), (2,2,'CASH','现金',-6.4,'','找零');
insert into djm2 (pid,djtype,djno,djdate,psn_dj,sellerno,hjje) values (4,'101','CG000002','2014-03-19 00:00:00','admin','S01',6);
insert into djd2 (pid,xh,spno,sl,price,je) values (4,1,'0001',5,1.2,6);
insert into djm3 (pid,djtype,djdate,psn_dj,membercode,hjje) values (1,'203','2014-03-18 11:00:00','admin','',10);
insert into djd3 (pid,xh,spno,sl,price1,zkd,price,je,opertype) values (1,1,'0002',1,10,1,10,10,'销售');
insert into bala (spno,qcsl,qcje,grsl,lssl,pdsl,pccode) values
  ('0001',5,5,10,2,null,'000000001'), ('0002',3,15,10,null,-1,'000000002');
insert into bala (spno) values ('0003');
insert into memberadjust (addate,ad_psn,membercode,adscore,admm) values ('2014-03-05 09:00:00','admin','M001',5,'增加积分');
insert into kjq (xyear,xmonth,sdate,edate,cbflag) values (2014,2,'2014-02-01 00:00:00','2014-02-28 00:00:00','已计算');
update djparams set maxno=3 where djtype='101';
update djparams set maxno=1 where djtype='203';
update djparams set maxno=1 where djtype='302';
)SQL";

// March 2014, from 00:00:00 of the first day to 23:59:59 of the last.
const QVariant kSdt = QDateTime(QDate(2014, 3, 1), QTime(0, 0, 0));
// kSdt and kEdt cover the whole of March 2014. Every dated shop row (17 to 21 March) falls inside,
// while memberadjust's 5 March row is also inside.
const QVariant kEdt = QDateTime(QDate(2014, 3, 31), QTime(23, 59, 59));

// Runs a query on dmMain's connection and returns the first field of the first row, or an invalid
// QVariant when there are no rows. The afterwards checks and the initialisation checks use it.
QVariant valueOf(const QString& jetSql, const Bindings& binds = {}) {
    Query q(dmMain->conn);
    q.setSql(jetSql);
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0);
}

// Builds a check that looks only at the number of rows the statement returned.
Check rowCount(int n) {
    return [n](Query& q) { EXPECT_EQ(q.recordCount(), n); };
}

// n rows, the first holding value in field.
Check firstRow(int n, const char* field, const QVariant& value) {
    // ASSERT_EQ on the count returns from the lambda, so the field read is skipped when the row
    // count is wrong.
    return [n, field, value](Query& q) {
        ASSERT_EQ(q.recordCount(), n);
        q.first();
        // The comparison is picked by the expected value's type. A double such as firstRow(1,
        // "qcsl", 5.0) is compared within 1e-9. Anything else, e.g. the int 1101, is compared as
        // text, so "1101" read back from the engine matches.
        if (value.typeId() == QMetaType::Double)
            EXPECT_NEAR(q.field(QString::fromLatin1(field)).toDouble(), value.toDouble(), 1e-9) << field;
        else
            EXPECT_EQ(q.field(QString::fromLatin1(field)).toString(), value.toString()) << field;
    };
}

// After a write: the first column of a check query.
Check afterwards(const QString& sql, const QVariant& value) {
    // Ignores the statement's own Query and runs sql afresh after the write. It uses the same
    // rule: doubles within 1e-9, everything else as text.
    return [sql, value](Query&) {
        const QVariant got = valueOf(sql);
        if (value.typeId() == QMetaType::Double)
            EXPECT_NEAR(got.toDouble(), value.toDouble(), 1e-9) << sql.toStdString();
        else
            EXPECT_EQ(got.toString(), value.toString()) << sql.toStdString();
    };
}

// The six movement counters of a bala row. The posting and recount loops add one statement per
// counter.
const QStringList kCounters = {QStringLiteral("grsl"), QStringLiteral("fgsl"), QStringLiteral("xssl"),
                               QStringLiteral("fxsl"), QStringLiteral("lssl"), QStringLiteral("pdsl")};

// Member list with current points, as the member pickers and the front desk read it.
const QString kMemberWithScore =
    QStringLiteral("select *,iif(isnull(qcscore),0,qcscore)+iif(isnull(hjscore),0,hjscore) as score"
                   ",m.typeno as typeno from member m left join membertype t on m.typeno=t.typeno");

// select * over three tables, then g.hlpcode and g.mm again under their own names. Reading hlpcode
// or mm by name then gets the goods table's column.
const QString kGoodsWithNames =
    QStringLiteral("select *,g.hlpcode as hlpcode,g.mm as mm from (goods g left join goodstype t on "
                   "g.typeno=t.typeno) left join brand b on g.brandno=b.brandno");

// Stock quantity query as the window assembles it.
const QString kStockQuery = QStringLiteral(
    "select g.typeno, t.typename,b.spno, g.spname,g.spmodal,g.spdw,b.qcsl,b.grsl,b.pdsl,b.lssl,"
    "iif(isnull(b.qcsl),0,b.qcsl)+iif(isnull(b.grsl),0,b.grsl)+"
    "iif(isnull(b.pdsl),0,b.pdsl)-iif(isnull(b.lssl),0,b.lssl) as qmsl"
    " from (bala b inner join goods g on b.spno=g.spno) left join goodstype t on g.typeno=t.typeno where 1=1");

// Has no where clause. Each caller appends its own date filter plus "group by d.spno,m.djtype".
const QString kStockCostMoves =
    QStringLiteral("select d.spno,m.djtype,sum(d.sl) as sl,sum(d.cbje) as cbje,sum(d.je) as je from "
                   "(djd d left join djm m on d.pid=m.pid) left join goods g on d.spno=g.spno");

// Takes the sale types 201, 202 and 203 within :sdt..:edt. Callers append filters and profitGroup.
const QString kProfit = QStringLiteral(
    "select d.spno,g.spname,g.spmodal,g.spdw,sum(d.sl) as sl,sum(d.je) as xsje,sum(d.cbje) as cbje"
    " from djm m,djd d,goods g where m.pid=d.pid and d.spno=g.spno and m.djdate between :sdt and :edt"
    " and djtype in ('201','202','203')");

// Formats the bill date to a day string, so the group by appended by callers sums per calendar
// day.
const QString kPaySummary = QStringLiteral(
    "select format(m.djdate,\"yyyy-MM-dd\") as djdate,m.psn_dj,d.skname,sum(d.skje) as skje,count(d.skname) as cs"
    " from djm m inner join djsk d on m.pid=d.pid where m.djdate between :sdt and :edt and m.djtype ='203'");

// Retail (203) lines with bill, item and category fields; callers append filters and the order by.
const QString kGoodsSalesLines = QStringLiteral(
    "select d.*,m.djdate,m.djno,m.psn_dj,t.typename,g.spname,g.spmodal,g.spdw from ((djm m inner join djd d "
    "on m.pid=d.pid) inner join goods g on d.spno=g.spno) left join goodstype t on g.typeno=t.typeno where "
    "m.djdate between :sdt and :edt and m.djtype ='203'");

// Retail (203) quantity and amount per item; callers append filters and salesSumTail.
const QString kGoodsSalesSum = QStringLiteral(
    "select g.typeno, t.typename,d.spno, g.spname,g.spmodal,g.spdw,sum(d.sl) as sl,sum(d.je) as je from ((djm m "
    "inner join djd d on m.pid=d.pid) inner join goods g on d.spno=g.spno) left join goodstype t on "
    "g.typeno=t.typeno where m.djdate between :sdt and :edt and m.djtype ='203'");

// Uses >= and <= instead of between and rounds each item's summed amount to two decimals. Callers
// append purchaseGroup.
const QString kPurchaseSum = QStringLiteral(
    "select g.spno,g.spname,g.spmodal,g.spdw,sum(d.sl) as sl,round(sum(d.je),2) as je from djm m,djd d,goods g "
    "where m.pid=d.pid and d.spno=g.spno and m.djdate>=:sdt and m.djdate<=:edt and m.djtype='101'");

// Retail lines of one member across all dates; callers add an optional date range and the order
// by.
const QString kConsumption = QStringLiteral(
    "select d.*,m.djdate,m.djno,g.spname,g.spmodal,g.spdw from (djm m inner join djd d on m.pid=d.pid) inner join "
    "goods g on d.spno=g.spno where m.membercode=:membercode and m.djtype ='203'");

// Builds the full list in a fixed order, and that order gives each test its index. The SetUp
// re-runs kShop for every instance. Each expectation is worked out from the delivered rows plus
// kShop alone, not from the effect of an earlier entry.
std::vector<Statement> AllStatements() {
    std::vector<Statement> s;
    // The defaults let an entry give only a name and SQL. Such an entry then only has to run
    // without throwing.
    const auto add = [&s](QString name, QString sql, Bindings binds = {}, Check check = {}, QString before = {}) {
        s.push_back({std::move(name), std::move(sql), std::move(binds), std::move(check), std::move(before)});
    };

    // ---- login and main window -------------------------------------------------
    add("login looks the operator up by code", "select * from operator where operno=:operno",
        {{"operno", "001"}}, firstRow(1, "opername", "admin"));
    // The delivered modules table has six groups; the lowest moduleid is named 基础资料.
    add("navigation groups", "select * from modules order by moduleid", {}, firstRow(6, "modulename", "基础资料"));
    // Group 11 has three items with flag 0; ordered by menuid, the first is 1101.
    add("navigation items of a group for operator 001",
        "select * from menus where moduleid=:moduleid and flag=0 order by menuid", {{"moduleid", 11}},
        firstRow(3, "menuid", 1101));
    // In kShop, operator 002 holds only menu 1102, so the subquery leaves one item.
    add("navigation items of a group under the operator's rights",
        "select * from menus where moduleid=:moduleid and flag=0 and menuid in (select menuid from rolelist "
        "where operno=:operno) order by menuid",
        {{"moduleid", 11}, {"operno", "002"}}, firstRow(1, "menuid", 1102));

    // ---- operators and rights --------------------------------------------------
    add("operator list", "select * from operator order by operno", {}, rowCount(2));
    // kShop adds 002 beside the delivered 001, so deleting 002 leaves one operator.
    add("delete an operator", "delete from operator where operno=:operno", {{"operno", "002"}},
        afterwards("select count(*) from operator", 1));
    add("clear an operator's password", "update operator set pwd='' where operno=:operno", {{"operno", "002"}},
        afterwards("select pwd from operator where operno='002'", ""));
    // Matches on either code or name. Code 009 is free, but 收银员 is 002's name, so one row comes
    // back.
    add("new operator: code or name taken",
        "select * from operator where (operno=:operno or opername=:opername)",
        {{"operno", "009"}, {"opername", "收银员"}}, rowCount(1));
    add("change password: the logged-in operator", "select * from operator where opername=:opername",
        {{"opername", "admin"}}, firstRow(1, "operno", "001"));
    // Only 002 differs from 001.
    add("rights editor: operators other than 001", "select * from operator where operno<>'001' order by operno",
        {}, firstRow(1, "operno", "002"));
    // The delivered menus hold 28 items with flag 0; by moduleid then menuid the first is 1001.
    add("rights editor: menu items", "select * from menus where flag=0 order by moduleid,menuid", {},
        firstRow(28, "menuid", 1001));
    // menus2 is joined to menus and a.menuid is re-selected first under its own name. The 13 rows
    // are the front-desk buttons of 1102, and the first by funcid is SAVE.
    add("rights editor: window functions with their menu items",
        "select a.menuid as menuid,* from menus2 a,menus b where a.menuid=b.menuid and a.flag=0 order by "
        "a.menuid,a.funcid",
        {}, [](Query& q) {
            ASSERT_EQ(q.recordCount(), 13);
            q.first();
            EXPECT_EQ(q.field("menuid").toInt(), 1102);
            EXPECT_EQ(q.field("menuname").toString(), QStringLiteral("前台销售"));
            EXPECT_EQ(q.field("funccode").toString(), QStringLiteral("SAVE"));
        });
    // The rights editor reads 002's single rolelist row (1102).
    add("rights editor: an operator's menu rights", "select * from rolelist where operno=:operno order by menuid",
        {{"operno", "002"}}, rowCount(1));
    // 002 holds one function right, (1102, 1), from kShop.
    add("rights editor: an operator's function rights",
        "select * from rolelist2 where operno=:operno order by menuid,funcid", {{"operno", "002"}}, rowCount(1));
    // The same rows are read again just before saving.
    add("rights editor: menu rights to save", "select * from rolelist where operno=:operno", {{"operno", "002"}},
        rowCount(1));
    add("rights editor: function rights to save", "select * from rolelist2 where operno=:operno",
        {{"operno", "002"}}, rowCount(1));

    // ---- parameters and code rules ----------------------------------------------
    add("read a parameter", "select * from params where pcode=:pcode", {{"pcode", "CBTYPE"}},
        firstRow(1, "pvalue", "0"));
    // Writes a CJK value into the DW parameter and reads it back unchanged.
    add("write a parameter", "update params set pvalue=:pvalue where pcode=:pcode",
        {{"pvalue", "新华超市"}, {"pcode", "DW"}}, afterwards("select pvalue from params where pcode='DW'", "新华超市"));
    // The goods category code rule has len3 = 2.
    add("code rule of a category list", "select * from codes where codeno=:codeno", {{"codeno", "GOODSTYPE"}},
        firstRow(1, "len3", 2));

    // ---- reference and duplicate checks -----------------------------------------
    for (const char* table : {"djm", "djm2", "djmfee", "djmfee2"})
        add(QStringLiteral("operator named on bills (%1)").arg(QLatin1String(table)),
            QStringLiteral("select * from %1 where psn_dj=:opername").arg(QLatin1String(table)),
            {{"opername", "admin"}});
    // Checks whether a payment type is still used in the stored or voided payment rows; both
    // tables are probed with CASH.
    for (const char* table : {"djsk", "djsk2"})
        add(QStringLiteral("payment type in use (%1)").arg(QLatin1String(table)),
            QStringLiteral("select * from %1 where skno=:skno").arg(QLatin1String(table)), {{"skno", "CASH"}});
    // Only M001 has member type 01.
    add("member type in use", "select * from member where typeno=:typeno", {{"typeno", "01"}}, rowCount(1));
    // Only 0001 carries brand B01.
    add("brand in use", "select * from goods where brandno=:brandno", {{"brandno", "B01"}}, rowCount(1));
    // Item 0001 appears on bills 1 and 2 in djd, on voided bill 4 in djd2, and once in bala, which
    // gives the counts 2, 1 and 1.
    const std::pair<const char*, int> itemUse[] = {{"djd", 2}, {"djd2", 1}, {"bala", 1}};
    for (const auto& [table, n] : itemUse)
        add(QStringLiteral("item in use (%1)").arg(QLatin1String(table)),
            QStringLiteral("select * from %1 where spno=:spno").arg(QLatin1String(table)), {{"spno", "0001"}},
            rowCount(n));
    // Both bill tables are probed for supplier S01 and member M001; only whether the statements
    // run is checked.
    for (const char* table : {"djm", "djm2"}) {
        add(QStringLiteral("supplier in use (%1)").arg(QLatin1String(table)),
            QStringLiteral("select * from %1 where sellerno=:sellerno").arg(QLatin1String(table)),
            {{"sellerno", "S01"}});
        add(QStringLiteral("member in use (%1)").arg(QLatin1String(table)),
            QStringLiteral("select * from %1 where membercode=:membercode").arg(QLatin1String(table)),
            {{"membercode", "M001"}});
    }
    // Each table and column is probed with the same code 0101, so this checks only that every
    // lookup runs, not what it finds.
    const std::pair<const char*, const char*> existence[] = {
        {"goods", "spno"},         {"goods", "typeno"},  {"goodstype", "typeno"},     {"sellertype", "typeno"},
        {"seller", "typeno"},      {"seller", "sellerno"}, {"member", "membercode"}};
    for (const auto& [table, column] : existence)
        add(QStringLiteral("record exists (%1.%2)").arg(QLatin1String(table), QLatin1String(column)),
            QStringLiteral("select * from %1 where %2=:no").arg(QLatin1String(table), QLatin1String(column)),
            {{"no", "0101"}});
    // Code 0009 is not the existing 0001, so 0001's same name and model makes one row.
    add("another item with the same name and model",
        "select * from goods where spname=:spname and spmodal=:spmodal and spno<>:spno",
        {{"spname", "矿泉水"}, {"spmodal", "550ml"}, {"spno", "0009"}}, rowCount(1));
    // S01 is the only supplier with that name and is excluded itself, which leaves none.
    add("another supplier with the same name",
        "select * from seller where sellername=:sellername and sellerno<>:sellerno",
        {{"sellername", "华南饮料厂"}, {"sellerno", "S01"}}, rowCount(0));
    // M009 is excluded, but M001 is named 张三, so one row.
    add("another member with the same name",
        "select * from member where membername=:membername and membercode<>:membercode",
        {{"membername", "张三"}, {"membercode", "M009"}}, rowCount(1));
    // djm holds bills 1, 2, 3 and 5 (bill 4 lives in djm2), so the count is 4. The column is read
    // by the name "count(*)".
    add("bills exist", "select count(*) from djm", {}, firstRow(1, "count(*)", 4));

    // ---- quick searches -----------------------------------------------------------
    const QString findGoods = QStringLiteral(
        R"(select * from goods where spno like :t escape '\' or spname like :t escape '\' or spmodal like :t escape '\' or barcode like :t escape '\' or hlpcode like :t escape '\')");
    // One :t is bound once and used in five LIKE clauses. 矿泉 matches only 0001's name.
    add("find items by typed text", findGoods, {{"t", "%矿泉%"}}, firstRow(1, "spno", "0001"));
    // The C++ text "%\\%%" is %\%% in SQL. Its middle \% is a literal percent, and no item text
    // contains one, so nothing matches.
    add("find items: a typed % is matched literally", findGoods, {{"t", "%\\%%"}}, rowCount(0));
    // Lower-case hny finds hlpcode HNYLC, so the test expects the match to ignore case.
    add("find suppliers by typed text",
        R"(select * from seller where sellerno like :t escape '\' or sellername like :t escape '\' or hlpcode like :t escape '\')",
        {{"t", "%hny%"}}, firstRow(1, "sellerno", "S01"));

    // ---- bill ids, numbers, posting, void and reversal ------------------------------
    add("largest bill id", "select max(pid) from djm", {}, firstRow(1, "max(pid)", 5));
    add("largest voided bill id", "select max(pid) from djm2", {}, firstRow(1, "max(pid)", 4));
    add("largest held bill id", "select max(pid) from djm3", {}, firstRow(1, "max(pid)", 1));
    // kShop raises type 101's maxno to 3.
    add("numbering of a bill type", "select * from djparams where djtype=:djtype", {{"djtype", "101"}},
        firstRow(1, "maxno", 3));
    add("bill master by id", "select * from djm where pid=:pid", {{"pid", 2}}, firstRow(1, "djtype", "203"));
    add("bill lines by id", "select * from djd where pid=:pid", {{"pid", 2}}, firstRow(1, "spno", "0001"));
    // The stock row of 0001 has opening quantity 5; it is compared as a double within 1e-9.
    add("stock row of an item", "select * from bala where spno=:spno", {{"spno", "0001"}},
        firstRow(1, "qcsl", 5.0));
    // Only spno is given, so grsl stays null, and the check counts that one null row.
    add("stock row with only the item", "insert into bala(spno) values(:spno)", {{"spno", "0009"}},
        afterwards("select count(*) from bala where spno='0009' and grsl is null", 1));
    // Row 0003 has every counter null. iif(isnull(...),0,...) treats null as 0, so adding 3 gives
    // 3 for each of the six counters.
    for (const QString& c : kCounters)
        add(QStringLiteral("post a line to %1 (empty counter)").arg(c),
            QStringLiteral("update bala set %1=iif(isnull(%1),0,%1)+:sl where spno=:spno").arg(c),
            {{"sl", 3.0}, {"spno", "0003"}},
            afterwards(QStringLiteral("select %1 from bala where spno='0003'").arg(c), 3.0));
    // 0001's grsl is 10 in kShop, so taking out 4 leaves 6.
    add("take a line back out of grsl", "update bala set grsl=iif(isnull(grsl),0,grsl)-:sl where spno=:spno",
        {{"sl", 4.0}, {"spno", "0001"}}, afterwards("select grsl from bala where spno='0001'", 6.0));
    // Posting as a bill save sends it: one statement per line, a missing stock row
    // inserted with the counter alone, an existing one (even with empty counters)
    // added to; taking a bill back out subtracts.
    const QString post = QStringLiteral("insert into bala(spno,%1) values(:spno,%2:sl) on conflict(spno) do update set "
                                        "%1=iif(isnull(bala.%1),0,bala.%1)%3:sl");
    // post takes three arguments: %1 is the counter, %2 the sign put before :sl when a new row is
    // inserted, and %3 the operator used on an existing row. The qualified bala.%1 reads the row
    // already stored. 0008 has no stock row, so the insert lands lssl = 2.5.
    add("post a line: no stock row yet", post.arg("lssl", "", "+"), {{"spno", "0008"}, {"sl", 2.5}},
        afterwards("select lssl from bala where spno='0008'", 2.5));
    // 0003's row exists with a null grsl, so the update branch gives 0 + 1.5.
    add("post a line: empty counter", post.arg("grsl", "", "+"), {{"spno", "0003"}, {"sl", 1.5}},
        afterwards("select grsl from bala where spno='0003'", 1.5));
    // 0001's grsl goes from 10 to 10 + 2.5 = 12.5.
    add("post a line: counter added to", post.arg("grsl", "", "+"), {{"spno", "0001"}, {"sl", 2.5}},
        afterwards("select grsl from bala where spno='0001'", 12.5));
    // 0009 has no stock row, so the insert takes -:sl and lands pdsl = -2.5.
    add("take a line out: no stock row yet", post.arg("pdsl", "-", "-"), {{"spno", "0009"}, {"sl", 2.5}},
        afterwards("select pdsl from bala where spno='0009'", -2.5));
    // Subtracting from an existing row: 10 - 2.5 = 7.5.
    add("take a line out: counter subtracted", post.arg("grsl", "-", "-"), {{"spno", "0001"}, {"sl", 2.5}},
        afterwards("select grsl from bala where spno='0001'", 7.5));
    // Voiding copies the master and then the lines into djm2/djd2, then deletes the lines before
    // the master. Each step is checked on its own.
    add("void: copy the master", "insert into djm2 select * from djm where pid=:pid", {{"pid", 1}},
        afterwards("select djno from djm2 where pid=1", "CG000001"));
    add("void: copy the lines", "insert into djd2 select * from djd where pid=:pid", {{"pid", 1}},
        afterwards("select sl from djd2 where pid=1 and xh=1", 10.0));
    add("void: delete the lines", "delete from djd where pid=:pid", {{"pid", 1}},
        afterwards("select count(*) from djd where pid=1", 0));
    add("void: delete the master", "delete from djm where pid=:pid", {{"pid", 1}},
        afterwards("select count(*) from djm where pid=1", 0));
    // where 1=0 yields no rows but keeps the full field list; djm has 14 columns.
    add("empty bill master to append to", "select * from djm where 1=0", {}, [](Query& q) {
        EXPECT_TRUE(q.isEmpty());
        EXPECT_EQ(q.fieldCount(), 14);
    });
    // The line layout must include pccode, the batch code used by batch costing.
    add("empty bill lines to append to", "select * from djd where 1=0", {}, [](Query& q) {
        EXPECT_TRUE(q.isEmpty());
        EXPECT_GE(q.fieldIndex("pccode"), 0);
    });
    // Type 101's maxno goes from 3 to the bound 4.
    add("advance the numbering", "update djparams set maxno=:maxno where djtype=:djtype",
        {{"maxno", 4}, {"djtype", "101"}}, afterwards("select maxno from djparams where djtype='101'", 4));
    // ---- stock bills -------------------------------------------------------------
    add("bill lines with the item fields and the stock on hand",
        "select d.*, g.spname as _spname, g.spmodal as _spmodal, g.spdw as _spdw, (iif(isnull(b.qcsl),0,b.qcsl)+iif(isnull(b.grsl),0,b.grsl)+iif(isnull(b.fgsl),0,b.fgsl)+iif(isnull(b.pdsl),0,b.pdsl)-iif(isnull(b.xssl),0,b.xssl)-iif(isnull(b.fxsl),0,b.fxsl)-iif(isnull(b.lssl),0,b.lssl)) as _kc from djd d "
        "left join goods g on g.spno=d.spno left join bala b on b.spno=d.spno where d.pid=:pid order by d.xh",
        {{"pid", 5}}, firstRow(1, "_spname", "毛巾"));
    // Stock on hand is opening + received + fgsl + stock-take - xssl - fxsl - retail, with each
    // null counter counted as 0. The bind reads 0001's purchase price 1.2.
    add("an item put on a bill line",
        "select g.inprice, g.spname, g.spmodal, g.spdw, (iif(isnull(b.qcsl),0,b.qcsl)+iif(isnull(b.grsl),0,b.grsl)+iif(isnull(b.fgsl),0,b.fgsl)+iif(isnull(b.pdsl),0,b.pdsl)-iif(isnull(b.xssl),0,b.xssl)-iif(isnull(b.fxsl),0,b.fxsl)-iif(isnull(b.lssl),0,b.lssl)) from goods g left join bala b on b.spno=g.spno "
        "where g.spno=:spno",
        {{"spno", "0001"}}, firstRow(1, "inprice", 1.2));
    // The 101 bills are 1 and 5; top 1 with pid desc gives 5.
    add("latest bill of a type", "select top 1 pid from djm where djtype=:djtype order by pid desc",
        {{"djtype", "101"}}, firstRow(1, "pid", 5));
    // Sums the quantity per item in the order of each item's first line; bill 1 has one item.
    add("stored quantities of a changed bill per item",
        "select spno, sum(sl) from djd where pid=:pid group by spno order by min(xh)", {{"pid", 1}}, rowCount(1));
    // Rewrites bill 5's master and checks that the new total 9.5 is stored.
    add("a changed bill's master", "update djm set djdate=:djdate, sellerno=:sellerno, mm=:mm, hjje=:hjje where pid=:pid",
        {{"djdate", "2014-03-20 00:00:00"}, {"sellerno", "S01"}, {"mm", "补"}, {"hjje", 9.5}, {"pid", 5}},
        afterwards("select hjje from djm where pid=5", 9.5));
    // Bill 1 exists, so its reversal columns come back as one row.
    add("a bill's reversal links", "select hcpid, hcfrom from djm where pid=:pid", {{"pid", 1}}, rowCount(1));
    // Sets bill 5's reversal link to the copy's id 9.
    add("link a reversed bill to its copy", "update djm set hcpid=:newpid where pid=:src", {{"newpid", 9}, {"src", 5}},
        afterwards("select hcpid from djm where pid=5", 9));
    // Counts March issue lines without a batch code. Issue lines are sale and 301 lines, plus
    // negative lines of 101/102/302. Bill 2 has a code, and bill 5's line is positive. Bill 3
    // (302, quantity -1, null code) is the one counted. Dates are bound as text here.
    add("issue lines of a month without a batch code",
        "select count(*) from djm m, djd d where m.pid=d.pid and m.djdate between :sdt and :edt"
        " and (m.djtype in ('201','202','203','301') or (m.djtype in ('101','102','302') and d.sl<0))"
        " and (d.pccode is null or d.pccode='')",
        {{"sdt", "2014-03-01 00:00:00"}, {"edt", "2014-03-31 23:59:59"}}, firstRow(1, "count(*)", 1));

    // ---- stock, item values, members, modules, rights, held bills -------------------
    for (const char* column : {"lsprice", "vipprice", "xsprice", "inprice"})
        add(QStringLiteral("item price (%1)").arg(QLatin1String(column)),
            QStringLiteral("select %1 from goods where spno=:spno").arg(QLatin1String(column)),
            {{"spno", "0002"}}, rowCount(1));
    // djd holds items 0001 and 0002 across bills 1, 2, 3 and 5, so two distinct items.
    add("items on stored bills", "select distinct d.spno from djm m, djd d where m.pid=d.pid", {}, rowCount(2));
    // M002's opening points are null and count as 0, so the total is 0.
    add("member's current points",
        "select iif(isnull(qcscore),0,qcscore)+iif(isnull(hjscore),0,hjscore) as score from member where "
        "membercode=:membercode",
        {{"membercode", "M002"}}, firstRow(1, "score", 0.0));
    // Module 15 is the help group.
    add("module name", "select * from modules where moduleid=:moduleid", {{"moduleid", 15}},
        firstRow(1, "modulename", "系统帮助"));
    // 002 holds menu 1102, so the right is found.
    add("operator holds a menu right", "select * from rolelist where menuid=:menuid and operno=:operno",
        {{"menuid", 1102}, {"operno", "002"}}, rowCount(1));
    // djd3 holds only held sale 1's line, so none remain.
    add("delete a held sale's lines", "delete from djd3 where pid=:pid", {{"pid", 1}},
        afterwards("select count(*) from djd3", 0));
    add("delete a held sale", "delete from djm3 where pid=:pid", {{"pid", 1}},
        afterwards("select count(*) from djm3", 0));

    // ---- front-desk sale ------------------------------------------------------------
    add("item of a sale line", "select * from goods where spno=:spno", {{"spno", "0001"}},
        firstRow(1, "spdw", "瓶"));
    // Menu 1102 has 13 function buttons; by funcid the first is SAVE.
    add("front-desk function buttons", "select * from menus2 where menuid=:menuid order by funcid",
        {{"menuid", 1102}}, firstRow(13, "funccode", "SAVE"));
    // :menuid is used twice and bound once. 002 holds only funcid 1.
    add("front-desk function buttons under the operator's rights",
        "select * from menus2 where menuid=:menuid and funcid in (select funcid from rolelist2 where "
        "menuid=:menuid and operno=:operno) order by funcid",
        {{"menuid", 1102}, {"operno", "002"}}, firstRow(1, "funcid", 1));
    // Member type 01 has discount rate 0.9.
    add("member type rules", "select * from membertype where typeno=:typeno", {{"typeno", "01"}},
        firstRow(1, "zkd", 0.9));
    // M001 has qcscore 10 and a null hjscore, which gives 10. m.typeno is re-selected so typeno is
    // the member's, and typename comes from the joined member type.
    add("member of a recalled sale", kMemberWithScore + QStringLiteral(" where m.membercode = :membercode"),
        {{"membercode", "M001"}}, [](Query& q) {
            ASSERT_EQ(q.recordCount(), 1);
            q.first();
            EXPECT_DOUBLE_EQ(q.field("score").toDouble(), 10.0);
            EXPECT_EQ(q.field("typeno").toString(), QStringLiteral("01"));
            EXPECT_EQ(q.field("typename").toString(), QStringLiteral("普通会员"));
        });

    // ---- checkout and saving a sale --------------------------------------------------
    add("checkout payment buttons",
        "select * from sktype where stopflag<>'T' and btnflag='T' order by xh", {}, firstRow(1, "skno", "BANK"));
    // The cash type is read directly by its fixed code CASH.
    add("checkout cash type", "select * from sktype where skno='CASH'", {}, firstRow(1, "skname", "现金"));
    // Retail bills (203) are numbered with prefix LS.
    add("front-desk numbering", "select * from djparams where djtype='203'", {}, firstRow(1, "prefix", "LS"));
    // Bill 2 already has two payments (10 and the -6.4 change), so the new one is the third.
    add("store a payment",
        "insert into djsk(pid,xh,skno,skname,skje,skcode,mm) values(:pid,:xh,:skno,:skname,:skje,:skcode,:mm)",
        {{"pid", 2}, {"xh", 3}, {"skno", "BANK"}, {"skname", "银行卡"}, {"skje", 5.0}, {"skcode", ""}, {"mm", ""}},
        afterwards("select count(*) from djsk where pid=2", 3));
    // Both running totals start null and count as 0. The check adds them: 5 + 48.5 = 53.5.
    add("credit the member's points and spending",
        "update member set hjscore=iif(isnull(hjscore),0,hjscore)+:score,hjje=iif(isnull(hjje),0,hjje)+:je where "
        "membercode=:membercode",
        {{"score", 5.0}, {"je", 48.5}, {"membercode", "M001"}},
        afterwards("select hjscore+hjje from member where membercode='M001'", 53.5));

    // ---- held sales and sale look-up ---------------------------------------------------
    add("empty held sale to append to", "select * from djm3 where 1=0", {}, rowCount(0));
    // Like djm3, djd3 is opened with no rows only to get its layout.
    add("empty held lines to append to", "select * from djd3 where 1=0", {}, rowCount(0));
    // Held sale 1 is recalled, then its lines by xh; the first line is item 0002.
    add("recall: the held sale", "select * from djm3 where pid=:pid", {{"pid", 1}}, rowCount(1));
    add("recall: the held lines", "select * from djd3 where pid=:pid order by xh", {{"pid", 1}},
        firstRow(1, "spno", "0002"));
    // There is one held sale of type 203.
    add("held sales, newest first", "select * from djm3 where djtype='203' order by pid desc", {}, rowCount(1));
    // Held lines joined to goods for display; held sale 1's single line is 毛巾.
    add("lines of a held sale with item names",
        "select d.*,g.spname,g.spmodal,g.spdw from djd3 d left join goods g on d.spno=g.spno where pid=:pid order "
        "by d.xh",
        {{"pid", 1}}, firstRow(1, "spname", "毛巾"));
    // Bound as QDateTime values. Bill 2 at 10:15 on 18 March is the only retail bill in the range.
    add("sale look-up: retail bills of the range",
        "select * from djm where djtype='203' and djdate between :sdt and :edt  order by pid desc",
        {{"sdt", kSdt}, {"edt", kEdt}}, firstRow(1, "djno", "LS00000001"));
    // Bill 2's line joined to goods, with underscored aliases for the item fields.
    add("sale look-up: lines with item names",
        "select d.*,g.spname as _spname,g.spmodal as _spmodal,g.spdw as _spdw from djd d left join goods g on "
        "d.spno=g.spno where pid=:pid order by d.xh",
        {{"pid", 2}}, firstRow(1, "_spname", "矿泉水"));
    // Bill 2 has two payments; ordered by xh, the first is the 10 paid.
    add("reprint: payments of a bill", "select * from djsk where pid=:pid order by xh", {{"pid", 2}},
        firstRow(2, "skje", 10.0));
    // Bill 2's line was sold at price 1.8 after discount.
    add("whole-bill return: lines of the bill", "select * from djd where pid=:pid order by xh", {{"pid", 2}},
        firstRow(1, "price", 1.8));

    // ---- payment types ------------------------------------------------------------------
    add("payment types", "select * from sktype", {}, rowCount(2));
    // Ordered by xh, CASH comes before BANK.
    add("payment types in order", "select * from sktype order by xh", {}, firstRow(2, "skno", "CASH"));
    // BANK is already a payment type code.
    add("payment type code taken", "select * from sktype where skno=:skno", {{"skno", "BANK"}}, rowCount(1));
    // BANK has F2 with no modifier. WX itself is excluded, so nothing holds Ctrl+F2.
    add("hot key taken with the same modifier",
        "select * from sktype where hotkey=:hotkey and skno<>:skno and shift=:shift",
        {{"hotkey", "F2"}, {"skno", "WX"}, {"shift", "Ctrl"}}, rowCount(0));
    // A plain F2 is already taken by BANK, whose shift is null or empty.
    add("hot key taken without a modifier",
        "select * from sktype where hotkey=:hotkey and skno<>:skno and ((shift is null) or (shift=''))",
        {{"hotkey", "F2"}, {"skno", "WX"}}, firstRow(1, "skno", "BANK"));

    // ---- member pickers ---------------------------------------------------------------
    add("members of a type", kMemberWithScore + QStringLiteral(" where m.typeno = :typeno order by membercode"),
        {{"typeno", "02"}}, firstRow(1, "score", 0.0));
    // %138% matches M001's phone 13800138000.
    add("members by card, name or phone",
        kMemberWithScore + QStringLiteral(R"( where membercode like :t escape '\' or membername like :t escape '\' or phone like :t escape '\' order by membercode)"),
        {{"t", "%138%"}}, firstRow(1, "membercode", "M001"));
    // kShop adds two member types.
    add("member types", "select * from membertype order by typeno", {}, rowCount(2));

    // ---- purchase and stock-take bills ---------------------------------------------------
    add("bill masters", "select * from djm", {}, rowCount(4));
    // djd holds four lines: bills 1, 2, 3 and 5.
    add("bill lines", "select * from djd", {}, rowCount(4));
    // The same statement as under stock bills, listed again for the purchase window; the index
    // prefix keeps the two test names distinct.
    add("latest bill of a type", "select top 1 pid from djm where djtype=:djtype order by pid desc",
        {{"djtype", "101"}}, firstRow(1, "pid", 5));
    // The supplier's name for a bill is looked up by its code.
    add("supplier name of a bill", "select * from seller where sellerno=:sellerno", {{"sellerno", "S01"}},
        firstRow(1, "sellername", "华南饮料厂"));
    // 0002's purchase price is 5.
    add("purchase price of an item", "select inprice from goods where spno=:spno", {{"spno", "0002"}},
        firstRow(1, "inprice", 5.0));

    // ---- bill lists ------------------------------------------------------------------------
    const QString purchaseList = QStringLiteral(
        "select * from%1 left join seller s on m.sellerno=s.sellerno where djtype='101' and djdate between :sdt and "
        ":edt%2  order by pid desc");
    // %1 names the table with its alias and %2 adds extra filters. The 101 bills in March are 1
    // and 5. Newest first gives 5, with the supplier name from the join.
    add("purchase bill list", purchaseList.arg(QStringLiteral(" djm m"), QString()), {{"sdt", kSdt}, {"edt", kEdt}},
        [](Query& q) {
            ASSERT_EQ(q.recordCount(), 2);
            q.first();
            EXPECT_EQ(q.field("pid").toInt(), 5);
            EXPECT_EQ(q.field("sellername").toString(), QStringLiteral("华南饮料厂"));
        });
    // Bill numbers compare as text: CG000001 is within CG000001..CG000002, but bill 5's CG000003
    // is not, leaving one row.
    add("purchase bill list by number range and supplier",
        purchaseList.arg(QStringLiteral(" djm m"),
                         QStringLiteral(" and m.djno>=:djno1 and m.djno<=:djno2 and m.sellerno=:sellerno")),
        {{"sdt", kSdt}, {"edt", kEdt}, {"djno1", "CG000001"}, {"djno2", "CG000002"}, {"sellerno", "S01"}},
        firstRow(1, "djno", "CG000001"));
    // The voided list reads djm2, where bill 4 lies.
    add("voided purchase bill list", purchaseList.arg(QStringLiteral(" djm2 m"), QString()),
        {{"sdt", kSdt}, {"edt", kEdt}}, firstRow(1, "pid", 4));
    // Unlike purchaseList, it has no supplier join and uses no alias.
    const QString stocktakeList = QStringLiteral(
        "select * from%1 where djtype='302' and djdate between :sdt and :edt%2  order by pid desc");
    add("stock-take bill list", stocktakeList.arg(QStringLiteral(" djm"), QString()),
        {{"sdt", kSdt}, {"edt", kEdt}}, firstRow(1, "djno", "PD000001"));
    // Stock-take bill PD000001 falls below PD000002, so the range finds nothing.
    add("stock-take bill list by number range",
        stocktakeList.arg(QStringLiteral(" djm"), QStringLiteral(" and djno>=:djno1 and djno<=:djno2")),
        {{"sdt", kSdt}, {"edt", kEdt}, {"djno1", "PD000002"}, {"djno2", "PD000009"}}, rowCount(0));
    // No stock-take bill has been voided.
    add("voided stock-take bill list", stocktakeList.arg(QStringLiteral(" djm2"), QString()),
        {{"sdt", kSdt}, {"edt", kEdt}}, rowCount(0));
    // The same line query runs on live and voided lines for bill 4; only djd2 has its line.
    for (const char* table : {"djd", "djd2"})
        add(QStringLiteral("bill list: lines with item names (%1)").arg(QLatin1String(table)),
            QStringLiteral("select d.*,g.spname,g.spmodal,g.spdw from %1 d left join goods g on d.spno=g.spno where "
                           "pid=:pid order by d.xh")
                .arg(QLatin1String(table)),
            {{"pid", 4}});

    // ---- item and supplier pickers, category trees -------------------------------------------
    add("goods categories", "select * from goodstype order by typeno", {}, rowCount(3));
    // Two supplier categories and one brand come from kShop.
    add("supplier categories", "select * from sellertype order by typeno", {}, rowCount(2));
    add("brands", "select * from brand order by brandno", {}, rowCount(1));
    // 01% matches category 01 and its sub-category 0101, so item 0001 (0101) is the only row. The
    // category and brand names come from the joins.
    add("items of a category and its sub-categories",
        kGoodsWithNames + QStringLiteral(R"( where g.typeno like :code escape '\' order by spno)"),
        {{"code", "01%"}}, [](Query& q) {
            ASSERT_EQ(q.recordCount(), 1);
            q.first();
            EXPECT_EQ(q.field("typename").toString(), QStringLiteral("饮料"));
            EXPECT_EQ(q.field("brandname").toString(), QStringLiteral("怡宝"));
        });
    // Only 0001 has brand B01.
    add("items of a brand", kGoodsWithNames + QStringLiteral(R"( where g.brandno like :code escape '\' order by spno)"),
        {{"code", "B01%"}}, rowCount(1));
    // %692% matches the barcodes of 0002 and 0003. 0001's barcode does not contain 692, so two
    // rows, first 0002.
    add("items by typed text",
        kGoodsWithNames +
            QStringLiteral(R"( where spno like :t escape '\' or spname like :t escape '\' or spmodal like :t escape '\' or barcode like :t escape '\' or g.hlpcode like :t escape '\' order by spno)"),
        {{"t", "%692%"}}, firstRow(2, "spno", "0002"));
    // S01's category 0101 matches 01%, and its category is named 矿泉水厂.
    add("suppliers of a category",
        R"(select * from seller b left join sellertype t on b.typeno=t.typeno where b.typeno like :code escape '\' order by sellerno)",
        {{"code", "01%"}}, firstRow(1, "typename", "矿泉水厂"));
    // %饮料% matches S01's name 华南饮料厂.
    add("suppliers by typed text",
        R"(select * from seller b left join sellertype t on b.typeno=t.typeno where sellerno like :t escape '\' or sellername like :t escape '\' or hlpcode like :t escape '\' order by sellerno)",
        {{"t", "%饮料%"}}, rowCount(1));

    // ---- opening balances ----------------------------------------------------------------
    add("opening balances", "select * from bala order by spno", {}, rowCount(3));
    // bala has three rows, so adding one opening balance makes four.
    add("opening balance of an item", "insert into bala(spno,qcsl,qcje) values(:spno,:qcsl,:qcje)",
        {{"spno", "0009"}, {"qcsl", 0.0}, {"qcje", 0.0}}, afterwards("select count(*) from bala", 4));
    // spno is rewritten to the same code through :oldspno; only the amounts change.
    add("change an opening balance", "update bala set spno=:spno,qcsl=:qcsl,qcje=:qcje where spno=:oldspno",
        {{"spno", "0003"}, {"qcsl", 4.0}, {"qcje", 1.2}, {"oldspno", "0003"}},
        afterwards("select qcje from bala where spno='0003'", 1.2));
    // Deleting 0003's row leaves two.
    add("delete an opening balance", "delete from bala where spno=:spno", {{"spno", "0003"}},
        afterwards("select count(*) from bala", 2));

    // ---- costing engine --------------------------------------------------------------------
    add("costing: clear the cost position", "update goods set cbsl=0,cbje=0", {},
        afterwards("select count(*) from goods where cbsl=0 and cbje=0", 3));
    // One row per stock row's item: 0001, 0002 and 0003.
    add("costing: opening balances per item",
        "select spno, sum(qcsl) as sl, sum(qcje) as je from bala group by spno", {}, rowCount(3));
    // Only whether the write runs is checked.
    add("costing: set the opening position", "update goods set cbsl=:sl, cbje=:je where spno=:spno",
        {{"sl", 5.0}, {"je", 5.0}, {"spno", "0001"}});
    // Before 18 March there is only bill 1 (101, 0001, quantity 10), so one group with quantity
    // 10.
    add("costing: movements before the period",
        "select m.djtype,d.spno,sum(d.sl) as sl,sum(d.je) as je,sum(d.cbje) as cbje from djd d, djm m where djtype "
        "in ('101','102','501','201','203','202') and d.pid=m.pid and djdate<:sdt group by m.djtype,d.spno",
        {{"sdt", QDateTime(QDate(2014, 3, 18), QTime(0, 0))}}, firstRow(1, "sl", 10.0));
    // before resets every item's position to 1 and 1, so the addition starts from known values.
    add("costing: add a movement to the position", "update goods set cbsl=cbsl+:sl,cbje=cbje+:je where spno=:spno",
        {{"sl", 2.0}, {"je", 3.0}, {"spno", "0001"}}, {}, "update goods set cbsl=1,cbje=1");
    // The March purchases are bill 1 (0001) and bill 5 (0002), which gives two items.
    add("costing: purchases of the period",
        "select d.spno,sum(d.sl) as sl,sum(d.je) as je from djd d, djm m where d.pid=m.pid and djdate between :sdt "
        "and :edt and (m.djtype='101' or m.djtype='102') group by d.spno",
        {{"sdt", kSdt}, {"edt", kEdt}}, rowCount(2));
    // Only bill 2 is an issue in March, so its line comes first.
    add("costing: issue lines of the period with the item's position",
        "select d.pid,d.xh,d.spno,d.sl,g.cbsl,g.cbje from (djd d inner join djm m on d.pid=m.pid) inner join goods "
        "g on d.spno=g.spno where (m.djtype='201' or m.djtype='202' or m.djtype='203' or m.djtype='301') and "
        "m.djdate between :sdt and :edt",
        {{"sdt", kSdt}, {"edt", kEdt}}, firstRow(1, "pid", 2));
    add("costing: cost of an issue line", "update djd set cbje=:cbje where pid=:pid and xh=:xh and spno=:spno",
        {{"cbje", 2.4}, {"pid", 2}, {"xh", 1}, {"spno", "0001"}},
        afterwards("select cbje from djd where pid=2 and xh=1", 2.4));
    // Sets both the cost position and the opening layer of 0001 to 5 and 5.
    add("first in, first out: opening layer",
        "update goods set cbsl=:sl, cbje=:je, qcsl=:sl2, qcje=:je2 where spno=:spno",
        {{"sl", 5.0}, {"je", 5.0}, {"sl2", 5.0}, {"je2", 5.0}, {"spno", "0001"}},
        afterwards("select qcje from goods where spno='0001'", 5.0));
    // before sets the layer to 1, so adding 1 gives qcsl 2.
    add("first in, first out: earlier movements",
        "update goods set cbsl=cbsl+:sl,cbje=cbje+:je,qcsl=qcsl+:sl2,qcje=qcje+:je2 where spno=:spno",
        {{"sl", 1.0}, {"je", 2.0}, {"sl2", 1.0}, {"je2", 2.0}, {"spno", "0001"}},
        afterwards("select qcsl from goods where spno='0001'", 2.0), "update goods set cbsl=1,cbje=1,qcsl=1,qcje=1");
    // Every bill with lines is dated in March, so all four lines are reset.
    add("first in, first out: reset the period's lines",
        "update djd set outsl=0,cbje=0 where pid in (select distinct pid from djm where djdate between :sdt and "
        ":edt)",
        {{"sdt", kSdt}, {"edt", kEdt}}, afterwards("select count(*) from djd where outsl=0 and cbje=0", 4));
    // Only bill 2's line is a sale with a positive quantity.
    add("first in, first out: issue lines",
        "select d.pid,d.xh,d.spno,d.sl from djm m,djd d where m.pid=d.pid and (m.djtype='201' or m.djtype='202' or "
        "m.djtype='203') and djdate between :sdt and :edt and d.sl>0.001 order by d.pid,d.xh",
        {{"sdt", kSdt}, {"edt", kEdt}}, rowCount(1));
    add("first in, first out: what is left of the opening layer",
        "select qcsl,qcje from goods where spno=:spno", {{"spno", "0001"}}, rowCount(1));
    // Bill 2 has a single line, so the check reads it directly.
    add("first in, first out: cost of a line", "update djd set cbje=:cbje where pid=:pid and xh=:xh",
        {{"cbje", 2.0}, {"pid", 2}, {"xh", 1}}, afterwards("select cbje from djd where pid=2", 2.0));
    // before sets the layer to 5, so consuming 1 leaves 4.
    add("first in, first out: consume the opening layer",
        "update goods set qcsl=qcsl-:sl, qcje=qcje-:je where spno=:spno", {{"sl", 1.0}, {"je", 1.0}, {"spno", "0001"}},
        afterwards("select qcsl from goods where spno='0001'", 4.0), "update goods set qcsl=5,qcje=5");
    // Only whether the write runs is checked.
    add("first in, first out: empty the opening layer", "update goods set qcsl=0,qcje=0 where spno=:spno",
        {{"spno", "0001"}});
    // Bill 1's line of 0001 has outsl 0 against quantity 10, so it is left to consume, priced 1.2.
    add("first in, first out: purchase lines left to consume",
        "select d.pid,d.xh,d.sl,d.outsl,d.inprice,d.zkd,d.je from djm m,djd d where m.pid=d.pid and "
        "(m.djtype='101' or m.djtype='102') and d.spno=:spno and djdate between :sdt and :edt and "
        "abs(d.sl-d.outsl)>0.001 order by d.pid,d.xh",
        {{"spno", "0001"}, {"sdt", kSdt}, {"edt", kEdt}}, firstRow(1, "inprice", 1.2));
    // outsl goes from 0 to 2.
    add("first in, first out: consume a purchase line", "update djd set outsl=outsl+:sl where pid=:pid and xh=:xh",
        {{"sl", 2.0}, {"pid", 1}, {"xh", 1}}, afterwards("select outsl from djd where pid=1", 2.0));
    // No sale line in March has a negative quantity; bill 3's -1 is a stock-take.
    add("first in, first out: return lines",
        "select d.pid,d.xh,d.spno,d.sl from djm m,djd d where m.pid=d.pid and (m.djtype='201' or m.djtype='202' or "
        "m.djtype='203') and djdate between :sdt and :edt and d.sl<-0.001 order by d.pid,d.xh",
        {{"sdt", kSdt}, {"edt", kEdt}}, rowCount(0));
    // The statement holds a tab before "and"; it must still parse. The latest purchase of 0001 is
    // bill 1 at 1.2.
    add("first in, first out: latest purchase price of the period",
        "select top 1 d.inprice,d.zkd from djm m,djd d where m.pid=d.pid and (m.djtype='101' or "
        "m.djtype='102')\tand d.sl>0.001 and djdate between :sdt and :edt and d.spno=:spno order by m.djdate "
        "desc,m.pid desc,d.xh desc",
        {{"sdt", kSdt}, {"edt", kEdt}, {"spno", "0001"}}, firstRow(1, "inprice", 1.2));
    add("first in, first out: opening unit cost", "select cbsl,cbje from goods where spno=:spno", {{"spno", "0001"}},
        rowCount(1));
    // Grouped per type and item: (101, 0001) and (101, 0002).
    add("first in, first out: purchases of the period by type",
        "select m.djtype,d.spno,sum(d.sl) as sl, sum(d.je) as je from djd d, djm m where d.pid=m.pid and djdate "
        "between :sdt and :edt and (m.djtype='101' or m.djtype='102') group by m.djtype,d.spno",
        {{"sdt", kSdt}, {"edt", kEdt}}, rowCount(2));
    // Of the listed types, only bill 2 (203) has lines, quantity 2.
    add("first in, first out: issues and other receipts of the period",
        "select m.djtype,d.spno,sum(d.sl) as sl, sum(d.je) as je,sum(d.cbje) as cbje from djd d, djm m where "
        "djtype in ('501','201','202','203') and d.pid=m.pid and djdate between :sdt and :edt group by "
        "m.djtype,d.spno",
        {{"sdt", kSdt}, {"edt", kEdt}}, firstRow(1, "sl", 2.0));
    // All four March lines ordered by pid then xh; the first, bill 1's line, carries batch
    // 101000001.
    add("batch: lines of the period",
        "select d.pid,d.xh,m.djtype,d.sl,d.pccode from djm m,djd d where m.pid=d.pid and djdate between :sdt and "
        ":edt order by d.pid,d.xh",
        {{"sdt", kSdt}, {"edt", kEdt}}, firstRow(4, "pccode", "101000001"));
    // Bill 1's line costs its amount, 12.
    add("batch: a purchase line costs its amount", "update djd set cbje=je where pid=:pid and xh=:xh",
        {{"pid", 1}, {"xh", 1}}, afterwards("select cbje from djd where pid=1", 12.0));
    // Batch 000000001 is 0001's opening row, worth 5.
    add("batch: opening-balance batch", "select qcsl,qcje from bala where pccode=:pccode", {{"pccode", "000000001"}},
        firstRow(1, "qcje", 5.0));
    // Batch 101000001 is bill 1's purchase line, amount 12.
    add("batch: purchase batch",
        "select sl,je from djd d,djm m where d.pid=m.pid and pccode=:pccode and m.djtype=:djtype and d.sl>0",
        {{"pccode", "101000001"}, {"djtype", "101"}}, firstRow(1, "je", 12.0));
    // No line carries batch 302000001.
    add("batch: stock-take batch",
        "select inprice from djd d,djm m where d.pid=m.pid and pccode=:pccode and m.djtype=:djtype",
        {{"pccode", "302000001"}, {"djtype", "302"}}, rowCount(0));
    // Bill 2's quantity 2 × 1.2 gives 2.4.
    add("batch: cost of an issue line", "update djd set cbje=sl*:price where pid=:pid and xh=:xh",
        {{"price", 1.2}, {"pid", 2}, {"xh", 1}}, afterwards("select cbje from djd where pid=2", 2.4));
    // All three stock rows end with these counters at 0.
    add("recount: clear the counters", "update bala set grsl=0, fgsl=0, pdsl=0, xssl=0, fxsl=0, lssl=0", {},
        afterwards("select count(*) from bala where grsl=0 and lssl=0 and pdsl=0", 3));
    // The groups are (101, 0001), (101, 0002), (203, 0001) and (302, 0002), so four rows.
    add("recount: quantities per bill type and item",
        "select djtype,d.spno, sum(d.sl) as sl from djm m,djd d where m.pid=d.pid group by djtype,d.spno", {},
        rowCount(4));
    // Sets each counter of 0002 in turn to 7 and reads it back.
    for (const QString& c : kCounters)
        add(QStringLiteral("recount: set %1").arg(c), QStringLiteral("update bala set %1=:sl where spno=:spno").arg(c),
            {{"sl", 7.0}, {"spno", "0002"}},
            afterwards(QStringLiteral("select %1 from bala where spno='0002'").arg(c), 7.0));

    // ---- cost calculation window -------------------------------------------------------------
    add("earliest bill date", "select min(djdate) as dt from djm", {}, firstRow(1, "dt", "2014-03-17 00:00:00"));
    // kShop records one costed month, February 2014.
    add("costed months", "select * from kjq", {}, rowCount(1));

    // ---- stock quantity query --------------------------------------------------------------------
    add("stock quantities", kStockQuery + QStringLiteral(" order by g.typeno, b.spno"), {}, [](Query& q) {
        // 0001: opening 5, received 10, stock-take null and retail 2 give 13. 0003 has every
        // counter null; its qmsl must still be a real 0, not null. 0002 is not checked.
        ASSERT_EQ(q.recordCount(), 3);
        for (q.first(); !q.eof(); q.next()) {
            const QString spno = q.field("spno").toString();
            const double qmsl = q.field("qmsl").toDouble();
            if (spno == QLatin1String("0001")) {
                EXPECT_DOUBLE_EQ(qmsl, 13.0); // 5 + 10 - 2
            } else if (spno == QLatin1String("0003")) {
                EXPECT_TRUE(q.field("qmsl").isValid() && qmsl == 0.0) << "empty counters count as 0";
            }
        }
    });
    // All three filters narrow to 0001, in category 饮料.
    add("stock quantities of a category, brand and item",
        kStockQuery + QStringLiteral(R"( and g.typeno like :typeno escape '\' and g.brandno =:brandno and g.spno =:spno order by g.typeno, b.spno)"),
        {{"typeno", "01%"}, {"brandno", "B01"}, {"spno", "0001"}}, firstRow(1, "typename", "饮料"));

    // ---- stock cost analysis ------------------------------------------------------------------
    const QString opening = QStringLiteral(
        "select b.spno,sum(b.qcsl) as sl,sum(b.qcje) as je from bala b left join goods g on b.spno=g.spno where 1=1%1"
        " group by b.spno order by b.spno");
    // Opening balances are grouped per item, which gives three.
    add("stock cost: opening balances", opening.arg(QString()), {}, rowCount(3));
    // 0002 and 0003 both have brand '' and category 02. Ordered by spno, 0002 comes first with
    // opening amount 15.
    add("stock cost: opening balances of a brand and category",
        opening.arg(QStringLiteral(" and g.brandno=:brandno and g.typeno=:typeno")),
        {{"brandno", ""}, {"typeno", "02"}}, firstRow(2, "je", 15.0));
    // Before 19 March come bill 1 (0001, 101) and bill 2 (0001, 203), two groups.
    add("stock cost: movements before the range",
        kStockCostMoves + QStringLiteral(" where m.djdate<:sdt group by d.spno,m.djtype order by d.spno,m.djtype"),
        {{"sdt", QDateTime(QDate(2014, 3, 19), QTime(0, 0))}}, rowCount(2));
    // 0001 is the only B01 item in 0101. It moved on 101 and 203 bills, ordered by type as text.
    add("stock cost: movements within the range of a brand and category",
        kStockCostMoves + QStringLiteral(" where m.djdate>=:sdt and m.djdate<=:edt and g.brandno=:brandno and "
                                         "g.typeno=:typeno group by d.spno,m.djtype order by d.spno,m.djtype"),
        {{"sdt", kSdt}, {"edt", kEdt}, {"brandno", "B01"}, {"typeno", "0101"}}, [](Query& q) {
            ASSERT_EQ(q.recordCount(), 2);
            q.first();
            EXPECT_EQ(q.field("djtype").toString(), QStringLiteral("101"));
            q.next();
            EXPECT_EQ(q.field("djtype").toString(), QStringLiteral("203"));
        });
    // An old-style comma join gives item 0001 its category name.
    add("stock cost: item with its category",
        "select * from goods g,goodstype t where g.typeno=t.typeno and spno=:spno", {{"spno", "0001"}},
        firstRow(1, "typename", "饮料"));

    // ---- profit analysis ------------------------------------------------------------------------
    const QString profitGroup = QStringLiteral(" group by d.spno,g.spname,g.spmodal,g.spdw");
    // Bill 2 is the only sale, with 0001 selling for 3.6.
    add("profit per item", kProfit + profitGroup, {{"sdt", kSdt}, {"edt", kEdt}}, firstRow(1, "xsje", 3.6));
    // The category is compared with =, not like. 0001's category is 0101, not 01, so nothing
    // matches.
    add("profit per item of a category and brand",
        kProfit + QStringLiteral(" and g.typeno=:typeno and g.brandno=:brandno") + profitGroup,
        {{"sdt", kSdt}, {"edt", kEdt}, {"typeno", "01"}, {"brandno", "B01"}}, rowCount(0));

    // ---- sales bill query -----------------------------------------------------------------------
    const QString salesBills =
        QStringLiteral("select * from djm m where djdate between :sdt and :edt and djtype ='203'%1 order by djdate,pid");
    // Bill 2 gave 6.4 in change.
    add("retail bills of the range", salesBills.arg(QString()), {{"sdt", kSdt}, {"edt", kEdt}},
        firstRow(1, "zlje", 6.4));
    // Bill 2 matches the number, operator and member.
    add("retail bills by number, operator and member",
        salesBills.arg(QStringLiteral(" and djno=:djno and psn_dj=:psn_dj and membercode=:membercode")),
        {{"sdt", kSdt}, {"edt", kEdt}, {"djno", "LS00000001"}, {"psn_dj", "admin"}, {"membercode", "M001"}},
        rowCount(1));
    // Bill 2 at 10:15 on 18 March lies between 00:00:00 and 23:59:59 of that day.
    add("retail bills up to the last second of the end day", salesBills.arg(QString()),
        {{"sdt", QDateTime(QDate(2014, 3, 18), QTime(0, 0))}, {"edt", QDateTime(QDate(2014, 3, 18), QTime(23, 59, 59))}},
        rowCount(1));

    // ---- sales payment reports --------------------------------------------------------------------
    add("payment types for the report filter", "select * from sktype order by skno", {},
        firstRow(2, "skno", "BANK"));
    // %1 adds optional type and operator filters to the payment lines of retail bills.
    const QString payLines = QStringLiteral(
        "select d.*,m.djdate,m.djno,m.psn_dj from djm m inner join djsk d on m.pid=d.pid where m.djdate between :sdt "
        "and :edt and m.djtype ='203'%1 order by m.djdate,m.pid,d.xh");
    // Bill 2's two payment rows both carry its number.
    add("payments of retail bills", payLines.arg(QString()), {{"sdt", kSdt}, {"edt", kEdt}},
        firstRow(2, "djno", "LS00000001"));
    // Both of bill 2's payments are CASH by admin.
    add("payments of a type and operator", payLines.arg(QStringLiteral(" and d.skno=:skno and m.psn_dj=:psn_dj")),
        {{"sdt", kSdt}, {"edt", kEdt}, {"skno", "CASH"}, {"psn_dj", "admin"}}, rowCount(2));
    // The group by and order by repeat the same format() expression as the select list.
    const QString payGroup = QStringLiteral(
        " group by format(m.djdate,\"yyyy-MM-dd\"),m.psn_dj,d.skname order by format(m.djdate,\"yyyy-MM-dd\"),"
        "m.psn_dj,d.skname");
    // Bill 2's two cash rows fall into one group, day 2014-03-18, admin and 现金. The sum is 10 -
    // 6.4 = 3.6 and the count is 2.
    add("sales payments per day, operator and payment type", kPaySummary + payGroup, {{"sdt", kSdt}, {"edt", kEdt}},
        [](Query& q) {
            ASSERT_EQ(q.recordCount(), 1);
            q.first();
            EXPECT_EQ(q.field("djdate").toString(), QStringLiteral("2014-03-18"));
            EXPECT_EQ(q.field("skname").toString(), QStringLiteral("现金"));
            EXPECT_NEAR(q.field("skje").toDouble(), 3.6, 1e-9);
            EXPECT_EQ(q.field("cs").toInt(), 2);
        });
    // No BANK payment exists.
    add("sales payments per day of a type and operator",
        kPaySummary + QStringLiteral(" and d.skno=:skno and m.psn_dj=:psn_dj") + payGroup,
        {{"sdt", kSdt}, {"edt", kEdt}, {"skno", "BANK"}, {"psn_dj", "admin"}}, rowCount(0));

    // ---- goods sales reports ------------------------------------------------------------------------
    add("retail lines of the range", kGoodsSalesLines + QStringLiteral(" order by m.djdate,m.pid,d.xh"),
        {{"sdt", kSdt}, {"edt", kEdt}}, firstRow(1, "typename", "饮料"));
    // Bill 2's line meets all four filters.
    add("retail lines by category, brand, item and bill number",
        kGoodsSalesLines + QStringLiteral(R"( and g.typeno like :typeno escape '\' and g.brandno =:brandno and d.spno=:spno and m.djno=:djno order by m.djdate,m.pid,d.xh)"),
        {{"sdt", kSdt}, {"edt", kEdt}, {"typeno", "01%"}, {"brandno", "B01"}, {"spno", "0001"}, {"djno", "LS00000001"}},
        rowCount(1));
    // Groups by category and item, ordered by category then item.
    const QString salesSumTail =
        QStringLiteral(" group by g.typeno, t.typename,d.spno, g.spname,g.spmodal,g.spdw order by g.typeno, d.spno");
    // Item 0001 sold for 3.6.
    add("retail sales per item", kGoodsSalesSum + salesSumTail, {{"sdt", kSdt}, {"edt", kEdt}},
        firstRow(1, "je", 3.6));
    // No item in category 02 has brand B01.
    add("retail sales per item of a category and brand",
        kGoodsSalesSum + QStringLiteral(R"( and g.typeno like :typeno escape '\' and g.brandno =:brandno)") +
            salesSumTail,
        {{"sdt", kSdt}, {"edt", kEdt}, {"typeno", "02%"}, {"brandno", "B01"}}, rowCount(0));

    // ---- purchase summary ----------------------------------------------------------------------------
    const QString purchaseGroup = QStringLiteral(" group by g.spno,g.spname,g.spmodal,g.spdw");
    // March purchases cover 0001 and 0002.
    add("purchases per item", kPurchaseSum + purchaseGroup, {{"sdt", kSdt}, {"edt", kEdt}}, rowCount(2));
    // Both purchase bills are from S01.
    add("purchases per item from one supplier", kPurchaseSum + QStringLiteral(" and m.sellerno=:sellerno") + purchaseGroup,
        {{"sdt", kSdt}, {"edt", kEdt}, {"sellerno", "S01"}}, rowCount(2));

    // ---- goods catalogue, categories, suppliers ------------------------------------------------------
    add("goods catalogue", "select * from goods", {}, rowCount(3));
    // Three categories and one brand come from kShop.
    add("category names for the catalogue", "select * from goodstype", {}, rowCount(3));
    add("brand names for the catalogue", "select * from brand", {}, rowCount(1));
    // 0% matches the categories 01, 0101 and 02, so all three items.
    add("goods of a category and its sub-categories",
        R"(select * from goods where typeno like :code escape '\' order by spno)", {{"code", "0%"}}, rowCount(3));
    // Adding a category to three gives four.
    add("new goods category", "insert into goodstype(typeno,typename) values(:typeno,:typename)",
        {{"typeno", "0102"}, {"typename", "零食"}}, afterwards("select count(*) from goodstype", 4));
    // The rename is read back unchanged.
    add("rename a goods category", "update goodstype set typename=:typename where typeno=:typeno",
        {{"typename", "酒水饮料"}, {"typeno", "0101"}},
        afterwards("select typename from goodstype where typeno='0101'", "酒水饮料"));
    // Only code 01 itself is deleted, not 0101, which leaves two.
    add("delete a goods category", "delete from goodstype where typeno=:no", {{"no", "01"}},
        afterwards("select count(*) from goodstype", 2));
    // Adding a supplier category to two gives three.
    add("new supplier category", "insert into sellertype(typeno,typename) values(:typeno,:typename)",
        {{"typeno", "02"}, {"typename", "日化"}}, afterwards("select count(*) from sellertype", 3));
    // Only whether the write runs is checked.
    add("rename a supplier category", "update sellertype set typename=:typename where typeno=:typeno",
        {{"typename", "水厂"}, {"typeno", "0101"}});
    // Deleting 0101 from 01 and 0101 leaves one.
    add("delete a supplier category", "delete from sellertype where typeno=:no", {{"no", "0101"}},
        afterwards("select count(*) from sellertype", 1));
    // One supplier and two supplier categories come from kShop.
    add("supplier list", "select * from seller", {}, rowCount(1));
    add("supplier category names", "select * from sellertype", {}, rowCount(2));
    // S01's category 0101 matches 01%.
    add("suppliers of a category and its sub-categories",
        R"(select * from seller where typeno like :code escape '\' order by sellerno)", {{"code", "01%"}},
        rowCount(1));

    // ---- members and points ---------------------------------------------------------------------------
    add("member type names", "select * from membertype", {}, rowCount(2));
    // "where 1=1" lets the window append filters; unfiltered, both members come back.
    add("member list", "select * from member where 1=1 order by membercode", {}, rowCount(2));
    // Type 02 and %李% leave M002.
    add("member list by type and card, name or phone",
        QStringLiteral(R"(select * from member where 1=1 and typeno =:typeno and (membercode like :c escape '\' or membername like :c escape '\' or phone like :c escape '\') order by membercode)"),
        {{"typeno", "02"}, {"c", "%李%"}}, firstRow(1, "membercode", "M002"));
    // M001's retail line is item 矿泉水.
    add("member's purchases", kConsumption + QStringLiteral(" order by m.djdate,m.pid,d.xh"),
        {{"membercode", "M001"}}, firstRow(1, "spname", "矿泉水"));
    // Bill 2 falls in March.
    add("member's purchases in a range",
        kConsumption + QStringLiteral(" and m.djdate between :sdt and :edt order by m.djdate,m.pid,d.xh"),
        {{"membercode", "M001"}, {"sdt", kSdt}, {"edt", kEdt}}, rowCount(1));
    // M001's one adjustment is noted 增加积分.
    add("member's points adjustments", "select * from memberadjust where membercode=:membercode order by addate",
        {{"membercode", "M001"}}, firstRow(1, "admm", "增加积分"));
    // The 5 March adjustment lies inside March.
    add("member's points adjustments in a range",
        "select * from memberadjust where membercode=:membercode and addate between :sdt and :edt order by addate",
        {{"membercode", "M001"}, {"sdt", kSdt}, {"edt", kEdt}}, rowCount(1));
    // kShop's adjustment takes id 1, so the new one gets 2.
    add("log a points adjustment",
        "insert into memberadjust(addate,ad_psn,membercode,adscore,admm) values "
        "(:addate,:ad_psn,:membercode,:adscore,:admm)",
        {{"addate", QDateTime(QDate(2014, 3, 21), QTime(9, 30))},
         {"ad_psn", "admin"},
         {"membercode", "M001"},
         {"adscore", -5.0},
         {"admm", "减少积分"}},
        afterwards("select max(pid) from memberadjust", 2));
    // hjscore starts null and counts as 0, so it ends at -5.
    add("adjust a member's points",
        "update member set hjscore=iif(isnull(hjscore),0,hjscore)+:score where membercode=:membercode",
        {{"score", -5.0}, {"membercode", "M001"}}, afterwards("select hjscore from member where membercode='M001'", -5.0));

    // ---- brands and member types -------------------------------------------------------------------------
    add("brand code taken", "select * from brand where brandno=:brandno", {{"brandno", "B01"}}, rowCount(1));
    // Member type code 02 is already taken.
    add("member type code taken", "select * from membertype where typeno=:typeno", {{"typeno", "02"}}, rowCount(1));

    // ---- data initialisation, in its order --------------------------------------------------------------------
    const char* const initialisation[] = {
        "delete from djd", "delete from djd2", "delete from djd3", "delete from djsk", "delete from djsk2",
        "delete from djm", "delete from djm2", "delete from djm3", "delete from bala", "delete from kjq",
        "alter table kjq alter column pid counter(1,1)", "update djparams set maxno=0",
        "update member set qcscore=0,hjscore=0,hjje=0", "delete from memberadjust",
        "alter table memberadjust alter column pid counter(1,1)", "delete from goods", "delete from goodstype",
        "delete from brand", "delete from seller", "delete from sellertype", "delete from member",
        "delete from membertype", "delete from rolelist", "delete from rolelist2",
        "delete from operator where opername<>'admin'"};
    // Each step is one test named after its SQL; only whether it runs is checked.
    for (const char* sql : initialisation)
        add(QStringLiteral("initialisation: %1").arg(QLatin1String(sql)), QLatin1String(sql));
    // before empties kjq. The counter is then restarted, and an insert after it must get id 1.
    add("initialisation restarts the costed-month ids", "alter table kjq alter column pid counter(1,1)", {},
        [](Query&) {
            Query ins(dmMain->conn);
            ins.setSql(QStringLiteral("insert into kjq(xyear,xmonth,sdate,edate,cbflag) values(2014,3,'','','')"));
            ins.exec();
            EXPECT_EQ(valueOf(QStringLiteral("select pid from kjq")).toInt(), 1);
        },
        "delete from kjq");
    // The same check for memberadjust: emptied by before, restarted, then the next id must be 1.
    add("initialisation restarts the points-adjustment ids", "alter table memberadjust alter column pid counter(1,1)",
        {},
        [](Query&) {
            Query ins(dmMain->conn);
            ins.setSql(QStringLiteral("insert into memberadjust(membercode,adscore) values('M001',1)"));
            ins.exec();
            EXPECT_EQ(valueOf(QStringLiteral("select pid from memberadjust")).toInt(), 1);
        },
        "delete from memberadjust");
    // After the delete, only 001 (admin) is left.
    add("initialisation keeps admin", "delete from operator where opername<>'admin'", {},
        afterwards("select operno from operator", "001"));

    // ---- rows the windows write through their datasets ---------------------------------------------------
    add("store a front-desk bill master",
        "insert into djm(pid,djtype,djno,djdate,psn_dj,sellerno,membercode,hjje,skje,zlje,score,mm) "
        "values(:pid,:djtype,:djno,:djdate,:psn_dj,:sellerno,:membercode,:hjje,:skje,:zlje,:score,:mm)",
        {{"pid", 6},
         {"djtype", "203"},
         {"djno", "LS00000002"},
         {"djdate", QDateTime(QDate(2014, 3, 21), QTime(18, 5, 7))},
         {"psn_dj", "admin"},
         {"sellerno", QVariant()},
         {"membercode", ""},
         {"hjje", 10.0},
         {"skje", 10.0},
         {"zlje", 0.0},
         {"score", QVariant()},
         {"mm", QVariant()}},
        afterwards("select djdate from djm where pid=6", "2014-03-21 18:05:07"));
    // A return line carries a negative quantity and amount; only whether the insert runs is
    // checked.
    add("store a front-desk line",
        "insert into djd(pid,xh,spno,sl,price1,zkd,price,je,opertype) "
        "values(:pid,:xh,:spno,:sl,:price1,:zkd,:price,:je,:opertype)",
        {{"pid", 2}, {"xh", 2}, {"spno", "0002"}, {"sl", -1.0}, {"price1", 10.0}, {"zkd", 1.0}, {"price", 10.0},
         {"je", -10.0}, {"opertype", "退货"}});
    // Each write from here on checks only that it runs, unless it names a check.
    add("store a purchase line", "insert into djd(pid,xh,spno,sl,price,je) values(:pid,:xh,:spno,:sl,:price,:je)",
        {{"pid", 1}, {"xh", 2}, {"spno", "0002"}, {"sl", 2.0}, {"price", 5.0}, {"je", 10.0}});
    add("change a purchase line", "update djd set spno=:spno,sl=:sl,price=:price,je=:je where pid=:pid and xh=:xh",
        {{"spno", "0001"}, {"sl", 3.0}, {"price", 1.2}, {"je", 3.6}, {"pid", 1}, {"xh", 1}});
    add("delete a purchase line", "delete from djd where pid=:pid and xh=:xh", {{"pid", 1}, {"xh", 1}});
    add("change a purchase bill master",
        "update djm set djdate=:djdate,sellerno=:sellerno,mm=:mm,hjje=:hjje where pid=:pid",
        {{"djdate", QDateTime(QDate(2014, 3, 16), QTime(0, 0))}, {"sellerno", "S01"}, {"mm", ""}, {"hjje", 3.6},
         {"pid", 1}});
    add("hold a sale",
        "insert into djm3(pid,djdate,djtype,psn_dj,hjje,membercode,score) "
        "values(:pid,:djdate,:djtype,:psn_dj,:hjje,:membercode,:score)",
        {{"pid", 2}, {"djdate", QDateTime(QDate(2014, 3, 21), QTime(9, 0))}, {"djtype", "203"}, {"psn_dj", "admin"},
         {"hjje", 2.0}, {"membercode", ""}, {"score", QVariant()}});
    add("hold a sale's line",
        "insert into djd3(pid,xh,spno,sl,price1,zkd,price,je,opertype) "
        "values(:pid,:xh,:spno,:sl,:price1,:zkd,:price,:je,:opertype)",
        {{"pid", 1}, {"xh", 2}, {"spno", "0001"}, {"sl", 1.0}, {"price1", 2.0}, {"zkd", 1.0}, {"price", 2.0},
         {"je", 2.0}, {"opertype", "销售"}});
    add("new operator", "insert into operator(operno,opername,pwd) values(:operno,:opername,:pwd)",
        {{"operno", "003"}, {"opername", "仓管"}, {"pwd", ""}});
    add("set a password", "update operator set pwd=:pwd where operno=:operno", {{"pwd", "x"}, {"operno", "001"}});
    add("grant a menu right", "insert into rolelist(operno,menuid) values(:operno,:menuid)",
        {{"operno", "002"}, {"menuid", 1101}});
    // 002 held only 1102, so none remain.
    add("withdraw a menu right", "delete from rolelist where operno=:operno and menuid=:menuid",
        {{"operno", "002"}, {"menuid", 1102}}, afterwards("select count(*) from rolelist", 0));
    add("grant a function right", "insert into rolelist2(operno,menuid,funcid) values(:operno,:menuid,:funcid)",
        {{"operno", "002"}, {"menuid", 1102}, {"funcid", 2}});
    // 002 held only (1102, 1), so none remain.
    add("withdraw a function right", "delete from rolelist2 where operno=:operno and menuid=:menuid and funcid=:funcid",
        {{"operno", "002"}, {"menuid", 1102}, {"funcid", 1}}, afterwards("select count(*) from rolelist2", 0));
    // kShop's February month has id 1, so March gets 2.
    add("record a costed month",
        "insert into kjq(xyear,xmonth,sdate,edate,cbflag) values(:xyear,:xmonth,:sdate,:edate,:cbflag)",
        {{"xyear", 2014}, {"xmonth", 3}, {"sdate", QDateTime(QDate(2014, 3, 1), QTime(0, 0))},
         {"edate", QDateTime(QDate(2014, 3, 31), QTime(0, 0))}, {"cbflag", "已计算"}},
        afterwards("select max(pid) from kjq", 2));
    add("delete the last costed month", "delete from kjq where pid=:pid", {{"pid", 1}});
    add("new payment type",
        "insert into sktype(skno,skname,xh,shift,hotkey,stopflag,jfflag,zlflag,btnflag,sysflag,score) "
        "values(:skno,:skname,:xh,:shift,:hotkey,:stopflag,:jfflag,:zlflag,:btnflag,:sysflag,:score)",
        {{"skno", "WX"}, {"skname", "微信"}, {"xh", 11}, {"shift", "Ctrl"}, {"hotkey", "F2"}, {"stopflag", "F"},
         {"jfflag", "F"}, {"zlflag", "F"}, {"btnflag", "T"}, {"sysflag", "F"}, {"score", 0.0}});
    // An empty shift is stored to mean no modifier.
    add("change a payment type",
        "update sktype set skname=:skname,xh=:xh,shift=:shift,hotkey=:hotkey,stopflag=:stopflag,jfflag=:jfflag,"
        "zlflag=:zlflag where skno=:skno",
        {{"skname", "刷卡"}, {"xh", 2}, {"shift", ""}, {"hotkey", "F3"}, {"stopflag", "F"}, {"jfflag", "T"},
         {"zlflag", "T"}, {"skno", "BANK"}});
    add("delete a payment type", "delete from sktype where skno=:skno", {{"skno", "BANK"}});
    add("new item",
        "insert into goods(spno,spname,spmodal,spdw,hlpcode,barcode,typeno,brandno,inprice,xsprice,lsprice,vipprice,"
        "score,mm) values(:spno,:spname,:spmodal,:spdw,:hlpcode,:barcode,:typeno,:brandno,:inprice,:xsprice,"
        ":lsprice,:vipprice,:score,:mm)",
        {{"spno", "0004"}, {"spname", "纸巾"}, {"spmodal", ""}, {"spdw", "包"}, {"hlpcode", "ZJ"},
         {"barcode", "6920000000046"}, {"typeno", "02"}, {"brandno", ""}, {"inprice", 1.0}, {"xsprice", 1.2},
         {"lsprice", 1.5}, {"vipprice", 1.4}, {"score", 0.0}, {"mm", ""}});
    add("change an item",
        "update goods set spname=:spname,spmodal=:spmodal,spdw=:spdw,hlpcode=:hlpcode,barcode=:barcode,"
        "typeno=:typeno,brandno=:brandno,inprice=:inprice,xsprice=:xsprice,lsprice=:lsprice,vipprice=:vipprice,"
        "score=:score,mm=:mm where spno=:spno",
        {{"spname", "矿泉水"}, {"spmodal", "1.5L"}, {"spdw", "瓶"}, {"hlpcode", "KQS"}, {"barcode", "6901285991220"},
         {"typeno", "0101"}, {"brandno", "B01"}, {"inprice", 2.0}, {"xsprice", 2.5}, {"lsprice", 3.5},
         {"vipprice", 3.2}, {"score", 1.0}, {"mm", ""}, {"spno", "0001"}});
    add("delete an item", "delete from goods where spno=:spno", {{"spno", "0003"}});
    add("new supplier",
        "insert into seller(sellerno,sellername,hlpcode,typeno,addr,phone,psn,postno,bank,accno,taxno,mm) "
        "values(:sellerno,:sellername,:hlpcode,:typeno,:addr,:phone,:psn,:postno,:bank,:accno,:taxno,:mm)",
        {{"sellerno", "S02"}, {"sellername", "东方日化"}, {"hlpcode", "DFRH"}, {"typeno", "0101"}, {"addr", "广州"},
         {"phone", ""}, {"psn", "王五"}, {"postno", "510000"}, {"bank", ""}, {"accno", ""}, {"taxno", ""}, {"mm", ""}});
    add("change a supplier",
        "update seller set sellername=:sellername,hlpcode=:hlpcode,typeno=:typeno,addr=:addr,phone=:phone,psn=:psn,"
        "postno=:postno,bank=:bank,accno=:accno,taxno=:taxno,mm=:mm where sellerno=:sellerno",
        {{"sellername", "华南饮料"}, {"hlpcode", "HNYL"}, {"typeno", "0101"}, {"addr", ""}, {"phone", ""},
         {"psn", ""}, {"postno", ""}, {"bank", ""}, {"accno", ""}, {"taxno", ""}, {"mm", ""}, {"sellerno", "S01"}});
    add("delete a supplier", "delete from seller where sellerno=:sellerno", {{"sellerno", "S01"}});
    add("new member",
        "insert into member(membercode,membername,typeno,sex,phone,addr,email,sfz,birthday,qcscore,state,mm) "
        "values(:membercode,:membername,:typeno,:sex,:phone,:addr,:email,:sfz,:birthday,:qcscore,:state,:mm)",
        {{"membercode", "M003"}, {"membername", "王五"}, {"typeno", "01"}, {"sex", ""}, {"phone", ""}, {"addr", ""},
         {"email", ""}, {"sfz", ""}, {"birthday", QDateTime(QDate(1990, 5, 1), QTime(0, 0))}, {"qcscore", 0.0},
         {"state", "正常"}, {"mm", ""}});
    add("change a member",
        "update member set membername=:membername,typeno=:typeno,sex=:sex,phone=:phone,addr=:addr,email=:email,"
        "sfz=:sfz,birthday=:birthday,qcscore=:qcscore,state=:state,mm=:mm where membercode=:membercode",
        {{"membername", "张三"}, {"typeno", "02"}, {"sex", "男"}, {"phone", ""}, {"addr", ""}, {"email", ""},
         {"sfz", ""}, {"birthday", QDateTime(QDate(1980, 1, 1), QTime(0, 0))}, {"qcscore", 10.0}, {"state", "禁用"},
         {"mm", ""}, {"membercode", "M001"}});
    add("delete a member", "delete from member where membercode=:membercode", {{"membercode", "M002"}});
    add("new brand", "insert into brand(brandno,brandname) values(:brandno,:brandname)",
        {{"brandno", "B02"}, {"brandname", "心相印"}});
    add("rename a brand", "update brand set brandname=:brandname where brandno=:brandno",
        {{"brandname", "怡宝饮料"}, {"brandno", "B01"}});
    add("delete a brand", "delete from brand where brandno=:brandno", {{"brandno", "B01"}});
    add("new member type",
        "insert into membertype(typeno,typename,zktype,zkd,jftype,jfrate) "
        "values(:typeno,:typename,:zktype,:zkd,:jftype,:jfrate)",
        {{"typeno", "03"}, {"typename", "金卡会员"}, {"zktype", "ZK"}, {"zkd", 1.0}, {"jftype", "NOT"}, {"jfrate", 1.0}});
    add("change a member type",
        "update membertype set typename=:typename,zktype=:zktype,zkd=:zkd,jftype=:jftype,jfrate=:jfrate where "
        "typeno=:typeno",
        {{"typename", "批发客户"}, {"zktype", "VIP"}, {"zkd", 1.0}, {"jftype", "SP"}, {"jfrate", 1.0}, {"typeno", "02"}});
    add("delete a member type", "delete from membertype where typeno=:typeno", {{"typeno", "02"}});

    // The list is returned by value once and kept by Statements().
    return s;
}

// The list is built on first use and kept as a function-local static. The instantiation, the test
// body and TestName share it, so each index keeps pointing at the same entry.
const std::vector<Statement>& Statements() {
    static const std::vector<Statement> all = AllStatements();
    return all;
}

// The test parameter is an index into Statements().
class StatementsTest : public TestDb, public ::testing::WithParamInterface<size_t> {
protected:
    // The base fixture is set up first, then the shop script runs on that connection, so each
    // instance starts from the delivered rows plus kShop.
    void SetUp() override {
        TestDb::SetUp();
        dm->conn.executeScript(QString::fromUtf8(kShop));
    }
};

// Runs one entry: an optional plain before statement, then the statement with its bindings, then
// the check if there is one.
TEST_P(StatementsTest, RunsOnTheDeliveredDatabase) {
    const Statement& st = Statements()[GetParam()];
    SCOPED_TRACE(st.name.toStdString());
    if (!st.before.isEmpty())
        dm->conn.execute(st.before);
    Query q(dm->conn);
    try {
        q.setSql(st.sql);
        for (const auto& [name, value] : st.binds)
            q.bind(name, value);
        // JetSql::returnsRows chooses open() for queries and exec() for writes.
        if (JetSql::returnsRows(st.sql))
            q.open();
        else
            q.exec();
    } catch (const std::exception& e) {
        // FAIL() returns from the test body, so the check is skipped once the statement itself has
        // thrown. The message shows the name, the SQL and the error.
        FAIL() << st.name.toStdString() << "\n  " << st.sql.toStdString() << "\n  " << e.what();
    }
    if (st.check)
        st.check(q);
}

// Builds a name from the zero-padded index and the name's ASCII letters and digits in lower case.
// Each run of other characters becomes one underscore. Entry 0 becomes
// "000_login_looks_the_operator_up_by_code". The index keeps the two "latest bill of a type"
// entries apart.
std::string TestName(const ::testing::TestParamInfo<size_t>& info) {
    std::string out = QStringLiteral("%1_").arg(info.param, 3, 10, QLatin1Char('0')).toStdString();
    bool gap = false;
    for (const QChar c : Statements()[info.param].name) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) {
            // The back() test stops a double underscore, e.g. right after the "000_" prefix.
            if (gap && out.back() != '_')
                out += '_';
            out += char(c.toLower().unicode());
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

// One instance per entry, from 0 to size-1, named by TestName.
INSTANTIATE_TEST_SUITE_P(Every, StatementsTest, ::testing::Range<size_t>(0, Statements().size()), TestName);

// ---- the delivered rows --------------------------------------------------------------------------

class DeliveredRows : public TestDb {
protected:
    // Runs sql and copies every row of the result into a vector the test can index.
    std::vector<QVector<QVariant>> rows(const QString& sql) {
        Query q(dm->conn);
        q.setSql(sql);
        q.open();
        return {q.rows().begin(), q.rows().end()};
    }
};

// Every window the navigation opens, its kind (tab page or dialog), and the
// three tasks. Bill lists, editors, pickers, held-sale and sale look-up lists,
// supplier categories and member types are opened only by other windows;
// 关于 is a fixed item of the help group.
const QStringList kPageWindows = {
    "TfrmDjCg",    "TfrmDjPd",    "TfrmDjLs",    "TfrmGoods",   "TfrmGoodsType", "TfrmSeller",
    "TfrmMember",  "TfrmQcye",    "TfrmRoleList", "TfrmKcQry",  "TfrmKcSumCb",   "TfrmSpMlb",
    "TfrmDjLsQry", "TfrmLsskQry", "TfrmLsskSum", "TfrmLsspQry", "TfrmLsspSum",   "TfrmCgSpSum"};
// Registered windows that open as dialogs; the navigation gives them showtype MD.
const QStringList kDialogWindows = {"TfrmSkType",      "TfrmBrand",  "TfrmCbCalc",  "TfrmOperator",
                                    "TfrmOperatorPwd", "TfrmBackup", "TfrmRestore", "TfrmInit",
                                    "TfrmParams"};
// The classes whose items are marked as tasks (menutype T); Yewh is a task with no window.
const QStringList kTasks = {"TfrmDjCg", "TfrmDjPd", "Yewh"};

// Checks six items by fixed id. Those with a caption open as a page (IN) under that caption, and
// 1202 opens as a dialog (MD). Only 1101 is a task.
TEST_F(DeliveredRows, HomePageItemsHaveTheirFixedIdsAndPageCaptions) {
    struct Fixed {
        int menuid;
        const char* classname;
        const char* caption; // page caption the home-page button opens; nullptr for a dialog
        const char* menutype;
    };
    // Every fixed id's first two digits give its group, as the navigation test requires.
    const Fixed fixed[] = {{1101, "TfrmDjCg", "进货单", "T"},         {1102, "TfrmDjLs", "前台销售", "F"},
                           {1103, "TfrmDjLsQry", "销售查询", "F"},    {1202, "TfrmCbCalc", nullptr, "F"},
                           {1307, "TfrmKcQry", "库存数量查询", "F"},  {1309, "TfrmSpMlb", "经营利润分析", "F"}};
    for (const Fixed& f : fixed) {
        SCOPED_TRACE(f.menuid);
        Query q(dm->conn);
        q.setSql(QStringLiteral("select * from menus where menuid=:menuid"));
        q.bind(QStringLiteral("menuid"), f.menuid);
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.fieldText(QStringLiteral("classname")), QString::fromLatin1(f.classname));
        EXPECT_EQ(q.fieldText(QStringLiteral("menutype")), QString::fromLatin1(f.menutype));
        EXPECT_EQ(q.field(QStringLiteral("flag")).toInt(), 0);
        if (f.caption) {
            EXPECT_EQ(q.fieldText(QStringLiteral("menuname")), QString::fromUtf8(f.caption));
            EXPECT_EQ(q.fieldText(QStringLiteral("showtype")), QStringLiteral("IN"));
        } else {
            EXPECT_EQ(q.fieldText(QStringLiteral("showtype")), QStringLiteral("MD"));
        }
    }
}

// Walks every menu item with its group and checks group, name, flag, task mark, window kind and
// icon. It then compares all classes seen with the registered list.
TEST_F(DeliveredRows, NavigationOpensEveryWindowOnceWithItsKind) {
    QStringList seen;
    QSet<int> images;
    Query q(dm->conn);
    q.setSql(QStringLiteral("select m.*, g.modulename from menus m left join modules g on m.moduleid=g.moduleid "
                            "order by m.menuid"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const int menuid = q.field(QStringLiteral("menuid")).toInt();
        const QString cls = q.fieldText(QStringLiteral("classname"));
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(menuid).arg(cls).toStdString());
        EXPECT_FALSE(q.fieldText(QStringLiteral("modulename")).isEmpty()) << "item without a group";
        EXPECT_NE(q.fieldText(QStringLiteral("modulename")), QStringLiteral("系统帮助"));
        // Ids are grouped by module: 1307 / 100 gives module 13.
        EXPECT_EQ(menuid / 100, q.field(QStringLiteral("moduleid")).toInt()) << "ids are grouped by module";
        EXPECT_FALSE(q.fieldText(QStringLiteral("menuname")).trimmed().isEmpty());
        EXPECT_EQ(q.field(QStringLiteral("flag")).toInt(), 0);
        // An item is a task exactly when its class is in kTasks.
        const bool task = q.fieldText(QStringLiteral("menutype")) == QLatin1String("T");
        EXPECT_EQ(task, kTasks.contains(cls));
        // Yewh has no window, so it is left out of the window and kind checks.
        if (cls != QLatin1String("Yewh")) {
            EXPECT_TRUE(kPageWindows.contains(cls) || kDialogWindows.contains(cls)) << "not a registered window";
            EXPECT_EQ(q.fieldText(QStringLiteral("showtype")),
                      kPageWindows.contains(cls) ? QStringLiteral("IN") : QStringLiteral("MD"));
        }
        seen << cls;
        // Each item must use its own icon index.
        EXPECT_FALSE(images.contains(q.field(QStringLiteral("imageindex")).toInt())) << "icon used twice";
        images.insert(q.field(QStringLiteral("imageindex")).toInt());
    }
    // After sorting, both lists must be equal. An item missing or repeated would change the list,
    // so each window and task appears exactly once.
    QStringList expected = kPageWindows + kDialogWindows;
    expected << QStringLiteral("Yewh");
    seen.sort();
    expected.sort();
    EXPECT_EQ(seen, expected) << "each window and task has exactly one item";
    // No navigation item may use image 2.
    EXPECT_FALSE(images.contains(2)) << "image 2 is the help icon";
}

// Checks that exactly one group is the help group and that it sorts last. It also checks that the
// group at index 1 holds the front desk.
TEST_F(DeliveredRows, HelpGroupAndTheGroupOpenedOnAFreshInstall) {
    const auto groups = rows(QStringLiteral("select moduleid, modulename from modules order by moduleid"));
    ASSERT_GE(groups.size(), 2u);
    int help = 0;
    for (const auto& g : groups)
        help += g[1].toString() == QStringLiteral("系统帮助");
    EXPECT_EQ(help, 1);
    EXPECT_EQ(groups.back()[1].toString(), QStringLiteral("系统帮助"));
    // The main window expands group index 1 until the user picks another.
    Query q(dm->conn);
    q.setSql(QStringLiteral("select count(*) from menus where moduleid=:moduleid and menuid=1102"));
    // groups[1] is the second group by moduleid; its id is bound as stored.
    q.bind(QStringLiteral("moduleid"), groups[1][0]);
    q.open();
    EXPECT_EQ(q.field(0).toInt(), 1) << "the front desk is in the group opened first";
}

// Every front-desk button must belong to menu 1102 with flag 0 and carry a name and a known key.
// F1 is not allowed and no key may repeat. The set of codes must be exactly the thirteen listed.
TEST_F(DeliveredRows, FrontDeskButtonsHaveDistinctUsableHotKeys) {
    const QStringList keyNames = {"F1", "F2", "F3", "F4", "F5",  "F6", "F7", "F8", "F9", "F10",
                                  "F11", "F12", "+", "*", "/", "DEL", "ESC", "[", "]"};
    const auto buttons = rows(QStringLiteral("select funccode, hotkey, funcname, flag, menuid from menus2 order by funcid"));
    QStringList codes, keys;
    for (const auto& b : buttons) {
        const QString code = b[0].toString(), key = b[1].toString();
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(b[4].toInt(), 1102);
        EXPECT_EQ(b[3].toInt(), 0);
        EXPECT_FALSE(b[2].toString().isEmpty());
        EXPECT_TRUE(keyNames.contains(key)) << "unknown key name " << key.toStdString();
        EXPECT_NE(key, QStringLiteral("F1")) << "F1 belongs to the input box";
        // keys holds the keys seen so far, so a repeat is caught on its second use.
        EXPECT_FALSE(keys.contains(key)) << "hot key used twice: " << key.toStdString();
        codes << code;
        keys << key;
    }
    codes.sort();
    QStringList all = {"SAVE", "CLEAR", "VIP", "DEL", "ZK", "SL", "DIS", "PRICE", "BACK", "FREE", "UP", "PRT", "JB"};
    all.sort();
    // Sorting both lists compares the codes as sets.
    EXPECT_EQ(codes, all);
}

// The delivered payment types are CASH then BANK by xh. Cash has no hot key, BANK is active and on
// the checkout buttons, and both carry sysflag T.
TEST_F(DeliveredRows, PaymentTypesCashAndBank) {
    const auto types = rows(
        QStringLiteral("select skno, skname, sysflag, stopflag, btnflag, hotkey, shift from sktype order by xh"));
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0][0].toString(), QStringLiteral("CASH"));
    EXPECT_EQ(types[0][1].toString(), QStringLiteral("现金"));
    EXPECT_EQ(types[0][5].toString(), QString()) << "cash takes no hot key";
    EXPECT_EQ(types[1][0].toString(), QStringLiteral("BANK"));
    EXPECT_EQ(types[1][3].toString(), QStringLiteral("F")) << "checkout offers the bank card";
    EXPECT_EQ(types[1][4].toString(), QStringLiteral("T"));
    EXPECT_NE(types[1][5].toString(), QStringLiteral("F1")) << "F1 belongs to the cash box";
    // sysflag is checked on both rows, CASH and BANK alike.
    for (const auto& t : types)
        EXPECT_EQ(t[2].toString(), QStringLiteral("T")) << t[0].toString().toStdString();
}

TEST_F(DeliveredRows, ParametersCodeRulesNumberingAndTheBuiltInOperator) {
    EXPECT_FALSE(scalar(QStringLiteral("select pvalue from params where pcode='DW'")).toString().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select pvalue from params where pcode='CBTYPE'")).toString(), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select pvalue from params where pcode='KC'")).toString(), QStringLiteral("0"));

    // Both code rules must read maxstep 3, lengths 2, 2, 2, and 0 for the last three levels.
    for (const char* codeno : {"GOODSTYPE", "SELLERTYPE"}) {
        const auto r = rows(QStringLiteral("select maxstep,len1,len2,len3,len4,len5,len6 from codes where codeno='%1'")
                                .arg(QLatin1String(codeno)));
        ASSERT_EQ(r.size(), 1u) << codeno;
        const int want[] = {3, 2, 2, 2, 0, 0, 0};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(r[0][i].toInt(), want[i]) << codeno << " column " << i;
    }

    // Types 101, 203 and 302 are each delivered with maxno 0, a length of at least 6 and a prefix
    // of their own.
    const auto numbering = rows(QStringLiteral("select djtype, prefix, len, maxno from djparams order by djtype"));
    ASSERT_EQ(numbering.size(), 3u);
    const char* const types[] = {"101", "203", "302"};
    QSet<QString> prefixes;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(numbering[i][0].toString(), QLatin1String(types[i]));
        EXPECT_GE(numbering[i][2].toInt(), 6);
        EXPECT_EQ(numbering[i][3].toInt(), 0);
        prefixes.insert(numbering[i][1].toString());
    }
    EXPECT_EQ(prefixes.size(), 3) << "bill numbers of different types never look alike";

    // Exactly one operator is delivered, 001 admin.
    const auto ops = rows(QStringLiteral("select operno, opername, pwd from operator"));
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0][0].toString(), QStringLiteral("001"));
    EXPECT_EQ(ops[0][1].toString(), QStringLiteral("admin"));
    // The password must be a stored empty string: isValid() rules out a null read back.
    EXPECT_TRUE(ops[0][2].isValid() && ops[0][2].toString().isEmpty()) << "empty, not Null";
}

} // namespace
