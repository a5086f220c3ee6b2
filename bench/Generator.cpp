/*
 * Fills a shop database with made-up data for the benchmarks: a goods catalogue drawn from a fixed
 * category tree, then purchase, sale and stock-take bills over a date range, with the stock
 * counters those bills would have posted. GenerateGoods has to run before GenerateBills, which
 * throws when the goods table is empty. Each generator does its whole load inside InTransaction,
 * so a failure rolls the load back unless the caller already holds a transaction. Both draw from a
 * seeded mt19937, so the same seed, standard library and starting database give the same rows.
 * OpenBenchShop creates or reopens the shop file and points the global dmMain at it.
 */
#include "Generator.h"

#include "app/Database.h"
#include "app/MainDM.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

// ---- the catalogue the names are drawn from -----------------------------------

struct Word {
    const char* text;
    const char* initials; // pinyin initials, for the help code
};

// Each brand is numbered by its place in kBrands: brandno is "B" plus its index plus one, padded
// to three digits.
struct Brand {
    const char* name;
    const char* initials;
};

// One leaf category: its place in the three-level tree and what is sold there.
struct Leaf {
    const char* level1;
    const char* level2;
    const char* level3;
    std::vector<int> brands; // indexes into kBrands
    std::vector<Word> varieties;
    std::vector<Word> products;
    std::vector<const char*> models;
    std::vector<const char*> units;
    double minPrice, maxPrice; // purchase price of the smallest and the largest model
};

// Leaf::brands holds indexes into this array, so every index listed in Leaves() must stay below
// its 45 entries.
const Brand kBrands[] = {
    {"康师傅", "KSF"},  {"统一", "TY"},     {"今麦郎", "JML"},  {"白象", "BX"},     {"农夫山泉", "NFSQ"},
    {"娃哈哈", "WHH"},  {"怡宝", "YB"},     {"可口可乐", "KKKL"}, {"百事", "BS"},   {"元气森林", "YQSL"},
    {"伊利", "YL"},     {"蒙牛", "MN"},     {"光明", "GM"},     {"旺旺", "WW"},     {"达利园", "DLY"},
    {"良品铺子", "LPPZ"}, {"三只松鼠", "SZSS"}, {"洽洽", "QQ"},   {"奥利奥", "ALA"},  {"德芙", "DF"},
    {"金龙鱼", "JLY"},  {"福临门", "FLM"},  {"海天", "HT"},     {"李锦记", "LJJ"},  {"老干妈", "LGM"},
    {"双汇", "SH"},     {"青岛", "QD"},     {"雪花", "XH"},     {"燕京", "YJ"},     {"五粮液", "WLY"},
    {"汾酒", "FJ"},     {"舒肤佳", "SFJ"},  {"海飞丝", "HFS"},  {"飘柔", "PR"},     {"佳洁士", "JJS"},
    {"高露洁", "GLJ"},  {"清风", "QF"},     {"心相印", "XXY"},  {"维达", "WD"},     {"立白", "LB"},
    {"蓝月亮", "LYL"},  {"南孚", "NF"},     {"得力", "DL"},     {"晨光", "CG"},     {"雀巢", "QC"},
};

// Built on the first call and kept for the life of the program; the vector's order fixes the order
// of the category codes that GenerateGoods assigns.
const std::vector<Leaf>& Leaves() {
    static const std::vector<Leaf> leaves = {
        {"食品", "方便食品", "方便面", {0, 1, 2, 3},
         {{"红烧牛肉", "HSNR"}, {"香辣牛肉", "XLNR"}, {"老坛酸菜", "LTSC"}, {"鲜虾鱼板", "XXYB"}, {"番茄鸡蛋", "FQJD"}},
         {{"面", "M"}, {"桶面", "TM"}, {"拉面", "LM"}}, {"105g", "单桶", "120g*5", "五连包"}, {"包", "桶"}, 2.0, 15.0},
        {"食品", "方便食品", "火腿肠", {25}, {{"玉米", "YM"}, {"香辣", "XL"}, {"鸡肉", "JR"}, {"无淀粉", "WDF"}},
         {{"火腿肠", "HTC"}, {"王中王", "WZW"}}, {"30g*10", "45g*8", "240g"}, {"包", "袋"}, 3.0, 20.0},
        {"食品", "休闲零食", "坚果炒货", {15, 16, 17}, {{"原味", "YW"}, {"焦糖", "JT"}, {"山核桃", "SHT"}, {"椒盐", "JY"}},
         {{"瓜子", "GZ"}, {"夏威夷果", "XWYG"}, {"碧根果", "BGG"}, {"每日坚果", "MRJG"}}, {"160g", "260g", "500g", "25g*30"},
         {"袋", "盒"}, 5.0, 90.0},
        {"食品", "休闲零食", "饼干糕点", {13, 14, 18}, {{"巧克力", "QKL"}, {"香草", "XC"}, {"草莓", "CM"}, {"原味", "YW"}},
         {{"夹心饼干", "JXBG"}, {"雪饼", "XB"}, {"蛋黄派", "DHP"}, {"仙贝", "XB"}}, {"97g", "150g", "300g", "520g"},
         {"包", "盒"}, 3.0, 30.0},
        {"食品", "休闲零食", "糖果巧克力", {19, 44}, {{"丝滑牛奶", "SHNN"}, {"榛仁", "ZR"}, {"黑", "H"}, {"白", "B"}},
         {{"巧克力", "QKL"}, {"威化", "WH"}, {"糖果", "TG"}}, {"43g", "84g", "碗装", "252g"}, {"条", "盒", "袋"}, 4.0, 60.0},
        {"食品", "粮油调味", "食用油", {20, 21}, {{"压榨", "YZ"}, {"花生", "HS"}, {"玉米", "YM"}, {"调和", "TH"}},
         {{"食用油", "SYY"}, {"葵花籽油", "KHZY"}, {"菜籽油", "CZY"}}, {"900ml", "1.8L", "5L"}, {"瓶", "桶"}, 12.0, 120.0},
        {"食品", "粮油调味", "酱油调料", {22, 23, 24}, {{"特级", "TJ"}, {"金标", "JB"}, {"草菇", "CG"}, {"风味", "FW"}},
         {{"生抽", "SC"}, {"老抽", "LC"}, {"蚝油", "HY"}, {"豆豉", "DC"}, {"香醋", "XC"}}, {"280g", "500ml", "1.28L"},
         {"瓶"}, 4.0, 30.0},
        {"食品", "粮油调味", "米面杂粮", {20, 21}, {{"东北", "DB"}, {"五常", "WC"}, {"泰国", "TG"}, {"高筋", "GJ"}},
         {{"大米", "DM"}, {"面粉", "MF"}, {"小米", "XM"}, {"挂面", "GM"}}, {"1kg", "2.5kg", "5kg", "10kg"}, {"袋"}, 8.0, 99.0},
        {"饮料", "饮用水", "矿泉水", {4, 5, 6}, {{"天然", "TR"}, {"纯净", "CJ"}, {"饮用", "YY"}},
         {{"水", "S"}, {"矿泉水", "KQS"}, {"苏打水", "SDS"}}, {"380ml", "550ml", "1.5L", "4L", "550ml*24"}, {"瓶", "桶", "箱"},
         1.0, 40.0},
        {"饮料", "碳酸饮料", "可乐汽水", {7, 8, 9}, {{"经典", "JD"}, {"无糖", "WT"}, {"零度", "LD"}, {"柠檬味", "NMW"}},
         {{"可乐", "KL"}, {"雪碧", "XB"}, {"芬达", "FD"}, {"气泡水", "QPS"}}, {"330ml", "500ml", "2L", "330ml*24"},
         {"罐", "瓶", "箱"}, 1.5, 60.0},
        {"饮料", "茶饮果汁", "茶饮料", {0, 1, 5}, {{"冰红茶", "BHC"}, {"绿茶", "LC"}, {"茉莉清茶", "MLQC"}, {"乌龙", "WL"}},
         {{"饮料", "YL"}, {"茶饮", "CY"}}, {"500ml", "1L", "500ml*15"}, {"瓶", "箱"}, 2.0, 45.0},
        {"饮料", "茶饮果汁", "果汁", {1, 4, 5}, {{"橙", "C"}, {"苹果", "PG"}, {"芒果", "MG"}, {"葡萄", "PT"}},
         {{"汁", "Z"}, {"果粒", "GL"}, {"复合果汁", "FHGZ"}}, {"420ml", "1.5L", "300ml*6"}, {"瓶", "提"}, 2.5, 40.0},
        {"饮料", "乳制品", "牛奶", {10, 11, 12}, {{"纯", "C"}, {"高钙", "GG"}, {"脱脂", "TZ"}, {"有机", "YJ"}},
         {{"牛奶", "NN"}, {"酸奶", "SN"}, {"奶粉", "NF"}}, {"200g", "1L", "250ml*16", "400g"}, {"箱", "盒", "杯", "罐"},
         3.0, 150.0},
        {"饮料", "咖啡冲调", "咖啡", {44}, {{"原味", "YW"}, {"特浓", "TN"}, {"丝滑拿铁", "SHNT"}},
         {{"速溶咖啡", "SRKF"}, {"咖啡饮料", "KFYL"}}, {"268ml", "15g*30", "1.8kg"}, {"盒", "瓶"}, 5.0, 120.0},
        {"烟酒", "啤酒", "啤酒", {26, 27, 28}, {{"经典", "JD"}, {"纯生", "CS"}, {"勇闯天涯", "YCTY"}, {"清爽", "QS"}},
         {{"啤酒", "PJ"}, {"精酿", "JN"}}, {"330ml", "500ml", "1L", "500ml*12"}, {"罐", "瓶", "箱"}, 2.5, 90.0},
        {"烟酒", "白酒", "白酒", {29, 30}, {{"普五", "PW"}, {"青花", "QH"}, {"浓香型", "NXX"}, {"清香型", "QXX"}},
         {{"白酒", "BJ"}, {"老酒", "LJ"}}, {"53度125ml", "42度500ml", "52度500ml"}, {"瓶", "盒"}, 30.0, 1200.0},
        {"日用品", "洗护用品", "沐浴洗发", {31, 32, 33}, {{"去屑", "QX"}, {"柔顺", "RS"}, {"清爽", "QS"}, {"柠檬", "NM"}},
         {{"洗发水", "XFS"}, {"沐浴露", "MYL"}, {"香皂", "XZ"}, {"护发素", "HFS"}}, {"115g*3", "400ml", "750ml"},
         {"瓶", "块", "组"}, 5.0, 80.0},
        {"日用品", "洗护用品", "口腔护理", {34, 35}, {{"美白", "MB"}, {"防蛀", "FZ"}, {"清新", "QX"}, {"儿童", "ET"}},
         {{"牙膏", "YG"}, {"牙刷", "YS"}, {"漱口水", "SKS"}}, {"120g", "2支装", "180g", "500ml"}, {"支", "盒", "瓶"}, 3.0,
         50.0},
        {"日用品", "纸品家清", "纸巾", {36, 37, 38}, {{"原木", "YM"}, {"三层", "SC"}, {"四层", "SC"}, {"抽取式", "CQS"}},
         {{"卷纸", "JZ"}, {"抽纸", "CZ"}, {"手帕纸", "SPZ"}, {"湿巾", "SJ"}}, {"80抽", "3包", "10卷", "18包"}, {"提", "包"},
         4.0, 60.0},
        {"日用品", "纸品家清", "洗涤用品", {39, 40}, {{"薰衣草", "XYC"}, {"深层洁净", "SCJJ"}, {"除菌", "CJ"}},
         {{"洗衣液", "XYY"}, {"洗衣粉", "XYF"}, {"洗洁精", "XJJ"}, {"消毒液", "XDY"}}, {"500g", "1kg", "2kg", "3kg"},
         {"瓶", "袋"}, 5.0, 70.0},
        {"日用品", "文具电池", "电池", {41}, {{"碱性", "JX"}, {"聚能环", "JNH"}}, {{"5号电池", "5HDC"}, {"7号电池", "7HDC"}},
         {"2粒", "4粒", "6粒", "12粒"}, {"卡", "盒"}, 3.0, 40.0},
        {"日用品", "文具电池", "文具", {42, 43}, {{"黑色", "HS"}, {"蓝色", "LS"}, {"彩色", "CS"}},
         {{"中性笔", "ZXB"}, {"笔记本", "BJB"}, {"订书机", "DSJ"}, {"胶带", "JD"}}, {"0.5mm", "单个", "A5", "12支装"},
         {"支", "本", "个", "盒"}, 1.0, 30.0},
    };
    return leaves;
}

// ---- helpers -----------------------------------------------------------------------

QString Utf8(const char* s) { return QString::fromUtf8(s); }

// A prepared statement on the connection, run with positional values.
class Stmt {
public:
    // Prepares the statement once and throws SqlError with the database's message and the SQL if
    // it cannot be prepared, so callers never run an unprepared query.
    Stmt(Connection& conn, const QString& sql) : m_q(conn.database()) {
        if (!m_q.prepare(sql))
            throw SqlError(m_q.lastError().databaseText(), sql);
        m_sql = sql;
    }
    // Binds each argument by position from 0 in the order given, through a QVariant conversion,
    // then runs the statement; the values from the previous run are overwritten, not cleared.
    template <typename... V> void run(const V&... values) {
        int i = 0;
        (m_q.bindValue(i++, QVariant(values)), ...);
        if (!m_q.exec())
            throw SqlError(m_q.lastError().databaseText(), m_sql);
    }
    QSqlQuery& query() { return m_q; }

private:
    QSqlQuery m_q;
    QString m_sql;
};

// Runs f in a transaction of its own, or in the caller's when one is open,
// with a page cache big enough that a bulk load does not spill to disk midway.
template <typename F> void InTransaction(Connection& conn, F f) {
    if (conn.dialect() != Dialect::SQLite) { // the server keeps its own cache
        if (conn.inTransaction()) {
            f();
            return;
        }
        Transaction t(conn);
        f();
        t.commit();
        return;
    }
    // Reads SQLite's current cache_size so it can be put back afterwards, then sets -262144; a
    // negative cache_size counts kibibytes, so the cache becomes 256 MiB for the load.
    QSqlQuery pragma(conn.database());
    pragma.exec(QStringLiteral("pragma cache_size"));
    const QVariant cacheSize = pragma.next() ? pragma.value(0) : QVariant();
    pragma.finish();
    pragma.exec(QStringLiteral("pragma cache_size=-262144"));
    // Its destructor restores the old cache size on every way out, exceptions included. It is
    // declared before the Transaction below, so it is destroyed after it and the restore runs once
    // the commit or rollback is done.
    struct Restore {
        QSqlQuery& q;
        QVariant size;
        ~Restore() {
            if (size.isValid())
                q.exec(QStringLiteral("pragma cache_size=%1").arg(size.toLongLong()));
        }
    } restore{pragma, cacheSize};
    if (conn.inTransaction()) {
        f();
        return;
    }
    Transaction t(conn);
    f();
    t.commit();
}

// "insert into table(columns) values(...)" that leaves out a row whose key is
// already there, on either engine.
QString InsertOrIgnore(Connection& conn, const QString& into, const QString& values) {
    // SQLite's "insert or ignore" and PostgreSQL's "on conflict do nothing" both drop a row that
    // clashes with any unique key, so repeated calls keep the first category or brand of a code.
    if (conn.dialect() == Dialect::SQLite)
        return QStringLiteral("insert or ignore into ") + into + QStringLiteral(" values") + values;
    return QStringLiteral("insert into ") + into + QStringLiteral(" values") + values +
           QStringLiteral(" on conflict do nothing");
}

// Rows of one insert statement, sent in groups: one row per statement on SQLite
// (a prepared statement costs no round trip there), many on the server, where
// each statement is a round trip.
class BulkInsert {
public:
    // Every row passed to add must hold exactly columns values, because flush works out the row
    // count by dividing the collected values by columns.
    BulkInsert(Connection& conn, QString into, int columns)
        : m_conn(conn), m_into(std::move(into)), m_columns(columns),
          m_rowsPerStatement(conn.dialect() == Dialect::SQLite ? 1 : 500) {}
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // Sends a group as soon as it is full. For example, on the server 1,234 rows of 13 columns go
    // out as two statements of 500 rows from add and one of 234 from the final flush.
    void add(const QVariantList& row) {
        m_values += row;
        if (m_values.size() >= qsizetype(m_rowsPerStatement) * m_columns)
            flush();
    }
    // Sends the rows added since the last statement (call it after the last row).
    void flush() {
        // With nothing collected it returns without preparing or running anything, so calling
        // flush twice or on an empty load is harmless.
        const int rows = int(m_values.size() / m_columns);
        if (rows == 0)
            return;
        // A full group reuses m_full, which is prepared on first need and kept. A shorter group,
        // normally only the last one, gets a statement prepared for its own size that is dropped
        // after it runs.
        std::unique_ptr<Stmt> last;
        if (rows == m_rowsPerStatement && !m_full)
            m_full = std::make_unique<Stmt>(m_conn, sql(rows));
        else if (rows != m_rowsPerStatement)
            last = std::make_unique<Stmt>(m_conn, sql(rows));
        Stmt* stmt = last ? last.get() : m_full.get();
        for (qsizetype i = 0; i < m_values.size(); ++i)
            stmt->query().bindValue(int(i), m_values[i]);
        if (!stmt->query().exec())
            throw SqlError(stmt->query().lastError().databaseText(), stmt->query().lastQuery());
        m_values.clear();
    }

private:
    QString sql(int rows) const {
        // Builds "(?, ?, ...)" with one placeholder per column and repeats it once per row, so the
        // statement's placeholders line up with m_values in row-major order.
        QString row = QStringLiteral("(?");
        for (int c = 1; c < m_columns; ++c)
            row += QStringLiteral(", ?");
        row += u')';
        QStringList all;
        for (int r = 0; r < rows; ++r)
            all << row;
        return QStringLiteral("insert into ") + m_into + QStringLiteral(" values") + all.join(u',');
    }

    Connection& m_conn;
    QString m_into;
    int m_columns;
    int m_rowsPerStatement;
    QVariantList m_values;
    std::unique_ptr<Stmt> m_full; // prepared once, for the groups of m_rowsPerStatement rows
};

// Gives a null QVariant when the query returns no row; callers turn it into 0 or an empty string
// with toInt, toLongLong or toString.
QVariant Scalar(Connection& conn, const QString& sql) {
    Query q(conn);
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0);
}

// Digit widths of the three category levels, read from the codes row GOODSTYPE. Only a row with at
// least three steps replaces the defaults, and each width is kept at least 1.
std::array<int, 4> GoodsTypeRule(Connection& conn) {
    Query q(conn);
    q.setSql(QStringLiteral("select * from codes where codeno='GOODSTYPE'"));
    q.open();
    std::array<int, 4> rule{3, 2, 2, 2};
    if (!q.isEmpty() && q.field(QStringLiteral("maxstep")).toInt() >= 3)
        for (int k = 1; k <= 3; ++k)
            rule[k] = std::max(1, q.field(QStringLiteral("len") + QString::number(k)).toInt());
    return rule;
}

// Appends the EAN-13 check digit to a 12-digit body: digits in even positions weigh 1 and odd
// positions weigh 3. For example 690000000000 sums to 6 + 9*3 = 33, so the check digit is (10 - 3)
// % 10 = 7.
QString Ean13(qint64 twelveDigits) {
    const QString body = ZeroPadInt(twelveDigits, 12);
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (body[i].digitValue()) * (i % 2 == 0 ? 1 : 3);
    return body + QString::number((10 - sum % 10) % 10);
}

// Rounds a price or amount to two decimals before it is stored or added into a bill total.
double Money(double x) { return RoundFixed(x, 2); }

} // namespace

// ---- goods ---------------------------------------------------------------------------------

void GenerateGoods(Connection& conn, int count, unsigned seed) {
    // A zero or negative count writes nothing, not even the categories or brands.
    if (count <= 0)
        return;
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };

    InTransaction(conn, [&] {
        const std::array<int, 4> rule = GoodsTypeRule(conn);
        // New item numbers continue after the rows already there, so a second call appends goods
        // with fresh spno and bar codes instead of clashing with the first ones.
        const qint64 start = Scalar(conn, QStringLiteral("select count(*) from goods")).toLongLong();

        // Category codes: the children of each node numbered in catalogue order.
        Stmt type(conn, InsertOrIgnore(conn, QStringLiteral("goodstype(typeno, typename)"), QStringLiteral("(?, ?)")));
        QHash<QString, QString> codeOf; // parent code + "/" + name -> code
        QHash<QString, int> children;   // parent code -> children so far
        auto node = [&](const QString& parent, const char* name, int len) {
            const QString key = parent + u'/' + Utf8(name);
            auto it = codeOf.constFind(key);
            if (it != codeOf.constEnd())
                return *it;
            // A node's code is its parent's code plus its running child number. With widths 2/2/2,
            // the first level-1 node is "01", its first child "0101" and that child's first child
            // "010101". A name already seen under the same parent gets its earlier code back.
            const QString code = parent + ZeroPadInt(++children[parent], len);
            codeOf.insert(key, code);
            type.run(code, Utf8(name));
            return code;
        };
        std::vector<QString> leafCode;
        for (const Leaf& leaf : Leaves()) {
            // Leaves sharing a level-1 or level-2 name share the node, because the codeOf lookup
            // is keyed on the parent's code and the name.
            const QString c1 = node(QString(), leaf.level1, rule[1]);
            const QString c2 = node(c1, leaf.level2, rule[2]);
            leafCode.push_back(node(c2, leaf.level3, rule[3]));
        }

        // Every brand is written on each call; insert-or-ignore keeps any row that already holds
        // the same code.
        Stmt brand(conn, InsertOrIgnore(conn, QStringLiteral("brand(brandno, brandname)"), QStringLiteral("(?, ?)")));
        for (std::size_t b = 0; b < std::size(kBrands); ++b)
            brand.run(QStringLiteral("B") + ZeroPadInt(qint64(b) + 1, 3), Utf8(kBrands[b].name));

        // A bulk load: the search index is built once at the end instead of item by
        // item, so its triggers are set aside meanwhile (and restored from their own text).
        // On the server the same holds for the trigram index of the goods search.
        QStringList triggers, indexes;
        if (conn.dialect() == Dialect::PostgreSQL) {
            Query q(conn);
            q.setSql(QStringLiteral("select indexname, indexdef from pg_indexes where tablename='goods' "
                                    "and indexname='goods_trgm'"));
            q.open();
            // The index definition is kept so that exactly the same statement can recreate it
            // after the goods are in; if no such index exists, nothing is dropped or recreated.
            for (q.first(); !q.eof(); q.next())
                indexes << q.field(1).toString();
            if (!indexes.isEmpty()) {
                QSqlQuery drop(conn.database());
                if (!drop.exec(QStringLiteral("drop index goods_trgm")))
                    throw SqlError(drop.lastError().databaseText(), drop.lastQuery());
            }
        } else {
            Query q(conn);
            q.setSql(QStringLiteral("select name, sql from sqlite_master where type='trigger' and tbl_name='goods' "
                                    "and name like 'goods_fts%'"));
            q.open();
            // The CREATE TRIGGER text is kept before each trigger is dropped, so the triggers can
            // be restored exactly as they were.
            for (q.first(); !q.eof(); q.next()) {
                triggers << q.field(1).toString();
                conn.execute(QStringLiteral("drop trigger ") + q.field(0).toString());
            }
        }

        // Thirteen columns, which must match the thirteen values each goods.add row passes in the
        // same order.
        BulkInsert goods(conn, QStringLiteral("goods(spno, spname, spmodal, spdw, hlpcode, barcode, typeno, brandno, "
                                              "inprice, xsprice, lsprice, vipprice, score)"),
                         13);
        const auto& leaves = Leaves();
        QHash<QString, int> used; // name + model -> times generated
        for (int i = 0; i < count; ++i) {
            // The zero-based item number: spno is n + 1 padded to eight digits, and n also seeds
            // the bar code.
            const qint64 n = start + i;
            const std::size_t li = std::size_t(uniform(0, int(leaves.size()) - 1));
            const Leaf& leaf = leaves[li];
            const int b = leaf.brands[std::size_t(uniform(0, int(leaf.brands.size()) - 1))];
            const Word& variety = leaf.varieties[std::size_t(uniform(0, int(leaf.varieties.size()) - 1))];
            const Word& product = leaf.products[std::size_t(uniform(0, int(leaf.products.size()) - 1))];
            const int mi = uniform(0, int(leaf.models.size()) - 1);
            const char* model = leaf.models[std::size_t(mi)];
            const char* unit = leaf.units[std::size_t(uniform(0, int(leaf.units.size()) - 1))];

            const QString name = Utf8(kBrands[b].name) + Utf8(variety.text) + Utf8(product.text);
            // Name and model are unique together (within one call): a combination that
            // comes round again gets a series number.
            QString modal = Utf8(model);
            // The key joins name and model with a unit separator so that different splits of the
            // same text cannot collide. The first use keeps the plain model; the second gets
            // series number 2, the third 3, and so on.
            if (const int seen = used[name + u'\x1f' + modal]++; seen > 0)
                modal += QStringLiteral(" %1款").arg(seen + 1);
            const QString help = QLatin1String(kBrands[b].initials) + QLatin1String(variety.initials) +
                                 QLatin1String(product.initials);
            // A bijection of n onto 10 digits keeps every bar code unique without
            // putting them in code order.
            const qint64 body = (n * 2654435761LL + 1234567LL) % 10000000000LL;
            // The multiplier ends in 1, so it shares no factor with 10^10, and every n below 10^10
            // maps to a different 10-digit body; each item therefore gets its own 13-digit code
            // starting 69.
            const QString ean = Ean13(690000000000LL + body);
            // Models are listed from small to large, and the price follows the size.
            const double size = leaf.models.size() > 1 ? double(mi) / double(leaf.models.size() - 1) : 0.5;
            // Interpolates between the leaf's price bounds and varies it by up to 15% either way,
            // floored at 0.5. For example, the third of four models in a 2.0–15.0 leaf starts from
            // 2 + 13 * 2/3 ≈ 10.67 before the random factor.
            const double in = Money(std::max(0.5, (leaf.minPrice + (leaf.maxPrice - leaf.minPrice) * size) * real(0.85, 1.15)));
            const double ls = Money(in * real(1.15, 1.6));
            // The selling prices follow from the purchase price: one column is 8% over it, the
            // list price lsprice is 15–60% over it, vipprice is 5% under lsprice, and score is
            // lsprice divided by 10 and rounded down.
            goods.add({ZeroPadInt(n + 1, 8), name, modal, Utf8(unit), help, ean, leafCode[li],
                       QStringLiteral("B") + ZeroPadInt(b + 1, 3), in, Money(in * 1.08), ls, Money(ls * 0.95),
                       std::floor(ls / 10)});
        }
        // Sends the last group that add has not sent yet; without this call up to 499 rows on the
        // server would never be written.
        goods.flush();

        // Recreated only after all goods are loaded, so the index is built once over the full
        // table instead of row by row.
        for (const QString& sql : std::as_const(indexes)) {
            QSqlQuery create(conn.database());
            if (!create.exec(sql))
                throw SqlError(create.lastError().databaseText(), sql);
        }

        if (!triggers.isEmpty()) {
            // The search index is rebuilt in one pass over all goods before the triggers return,
            // so goods loaded without the triggers still appear in it.
            RebuildGoodsSearchIndex(conn);
            for (const QString& sql : std::as_const(triggers))
                conn.executeScript(sql);
        }
    });
}

// ---- bills -----------------------------------------------------------------------------------

namespace {

// A bill number sequence: next increments maxno, then pads it. With prefix "LS", len 8 and maxno
// 41, it returns "LS00000042" and leaves maxno at 42.
struct Numbering {
    QString prefix;
    int len = 0;
    qint64 maxno = 0;
    QString next() { return prefix + ZeroPadInt(++maxno, len); }
};

Numbering LoadNumbering(Connection& conn, const char* djtype, const char* prefix, int len) {
    // Adds the settings row only when the bill type has none, so the prefix, length and last
    // number already stored win over the arguments given here.
    Stmt ensure(conn, QStringLiteral("insert or ignore into djparams(djtype, prefix, len, maxno) values(?, ?, ?, 0)"));
    ensure.run(QString::fromLatin1(djtype), QString::fromLatin1(prefix), len);
    Query q(conn);
    q.setSql(QStringLiteral("select * from djparams where djtype=:t"));
    q.bind(QStringLiteral("t"), QString::fromLatin1(djtype));
    q.open();
    return {VariantToStr(q.field(QStringLiteral("prefix"))), q.field(QStringLiteral("len")).toInt(),
            q.field(QStringLiteral("maxno")).toLongLong()};
}

// What the generator needs of one item: its code and the purchase and list prices that bill lines
// are priced from.
struct Item {
    QString spno;
    double inprice;
    double lsprice;
};

// Indexes of the three bala counters this generator posts; CounterCount sizes the per-item arrays,
// and the order matches the column names used at the end.
enum Counter { Grsl, Lssl, Pdsl, CounterCount };

} // namespace

// Returns empty counts and writes nothing for a non-positive line count, an invalid date or a
// range that ends before it starts.
GeneratedBills GenerateBills(Connection& conn, int lines, QDate from, QDate to, unsigned seed) {
    GeneratedBills out;
    if (lines <= 0 || !from.isValid() || !to.isValid() || to < from)
        return out;
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };

    InTransaction(conn, [&] {
        // The catalogue, in a shuffled order of popularity: the front of the list
        // sells (and is bought) far more often than the tail.
        std::vector<Item> items;
        {
            Query q(conn);
            // Sorted by spno before the shuffle so the same seed always gives the same popularity
            // order, whatever order the database returns rows in.
            q.setSql(QStringLiteral("select spno, inprice, lsprice from goods where spno is not null order by spno"));
            q.open();
            items.reserve(q.recordCount());
            for (q.first(); !q.eof(); q.next())
                items.push_back({q.field(0).toString(), VariantToFloat(q.field(1)), VariantToFloat(q.field(2))});
        }
        if (items.empty())
            throw SqlError(QStringLiteral("没有商品，无法生成单据"));
        std::shuffle(items.begin(), items.end(), rng);
        // Cubing a uniform draw crowds picks toward the front. For example, 0.1^(1/3) ≈ 0.464, so
        // about 46% of picks land in the first tenth of the list. The min keeps u close to 1
        // inside the vector.
        auto pick = [&] {
            const double u = std::uniform_real_distribution<double>(0, 1)(rng);
            return std::min(items.size() - 1, std::size_t(double(items.size()) * u * u * u));
        };

        // Suppliers for the purchases.
        if (Scalar(conn, QStringLiteral("select count(*) from seller")).toInt() == 0) {
            // Twenty suppliers are created only when the seller table is empty, so purchases
            // always have a supplier to name.
            Stmt type(conn, QStringLiteral("insert or ignore into sellertype(typeno, typename) values('01', ?)"));
            type.run(Utf8("批发供应商"));
            Stmt seller(conn, QStringLiteral("insert into seller(sellerno, sellername, hlpcode, typeno) values(?, ?, ?, '01')"));
            for (int s = 1; s <= 20; ++s)
                seller.run(QStringLiteral("S") + ZeroPadInt(s, 3), Utf8("第%1商贸有限公司").arg(s),
                           QStringLiteral("D%1SMYXGS").arg(s));
        }
        QStringList sellers;
        {
            Query q(conn);
            q.setSql(QStringLiteral("select sellerno from seller order by sellerno"));
            q.open();
            for (q.first(); !q.eof(); q.next())
                sellers << q.field(0).toString();
        }
        // The bill maker is operator 001's name, or "admin" when that operator has no name or does
        // not exist.
        const QString maker = [&] {
            const QString n = Scalar(conn, QStringLiteral("select opername from operator where operno='001'")).toString();
            return n.isEmpty() ? QStringLiteral("admin") : n;
        }();
        // Each payment name comes from the shop's payment-type table when it has one; otherwise
        // the given default is used.
        auto payName = [&](const char* skno, const char* fallback) {
            const QString n = Scalar(conn, QStringLiteral("select skname from sktype where skno='%1'").arg(QLatin1String(skno)))
                                  .toString();
            return n.isEmpty() ? Utf8(fallback) : n;
        };
        const QString cashName = payName("CASH", "现金");
        const QString bankName = payName("BANK", "银行卡");

        Numbering purchaseNo = LoadNumbering(conn, "101", "CG", 6);
        Numbering saleNo = LoadNumbering(conn, "203", "LS", 8);
        Numbering takeNo = LoadNumbering(conn, "302", "PD", 6);
        // New bills continue after the highest pid in either bill table, so their ids never clash
        // with bills already stored in djm or djm2.
        int pid = std::max(Scalar(conn, QStringLiteral("select max(pid) from djm")).toInt(),
                           Scalar(conn, QStringLiteral("select max(pid) from djm2")).toInt());

        Stmt master(conn, QStringLiteral("insert into djm(pid, djtype, djno, djdate, psn_dj, sellerno, membercode, "
                                         "hjje, skje, zlje, score, mm) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        Stmt line(conn, QStringLiteral("insert into djd(pid, xh, spno, sl, price, je, price1, zkd, opertype, outsl, "
                                       "inprice) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        Stmt pay(conn, QStringLiteral("insert into djsk(pid, xh, skno, skname, skje, skcode, mm) "
                                      "values(?, 1, ?, ?, ?, '', '')"));

        // Per item, indexed like the shuffled items: the total quantity moved into each counter,
        // whether that counter was moved at all, and the running stock on hand.
        std::vector<std::array<double, CounterCount>> moved(items.size(), {0, 0, 0});
        std::vector<std::array<bool, CounterCount>> touched(items.size(), {false, false, false});
        std::vector<double> onHand(items.size(), 0.0);
        const QVariant null;
        // A null that still carries the QString type, bound where a text column is to stay null;
        // plain null is used for numeric columns.
        const QVariant noText(QMetaType::fromType<QString>());

        // Counts both end dates. For example, 1–31 March gives 31 days.
        const int days = int(from.daysTo(to)) + 1;
        int written = 0;
        for (int day = 0; day < days && written < lines; ++day) {
            const QDate date = from.addDays(day);
            // Splits what is left evenly over the remaining days. For example, 1,000,000 lines
            // over 31 days gives the first day 32,258 and moves the rounding remainder onto later
            // days. When lines are fewer than days, the early days get a budget of 0 and write no
            // bills.
            const int budget = (lines - written) / (days - day); // spreads the remainder to the last days
            int used = 0;
            while (used < budget) {
                const int left = budget - used;
                const double r = std::uniform_real_distribution<double>(0, 1)(rng);
                // A purchase first thing each day keeps the shelves stocked.
                const int kind = used == 0 || r < 0.06 ? 101 : r < 0.08 ? 302 : 203;
                // The bill size is capped by what is left of the day's budget, so a day never
                // writes more lines than its budget.
                const int size = std::min(left, kind == 101 ? uniform(5, 20) : kind == 302 ? uniform(5, 15) : uniform(1, 6));
                ++pid;
                double total = 0;
                for (int x = 1; x <= size; ++x) {
                    std::size_t it = pick();
                    double sl = 0, price = 0, je = 0;
                    QVariant price1 = null, zkd = null, opertype = noText, outsl = null, inprice = null;
                    if (kind == 101) {
                        // Purchases buy 10 to 100 units in steps of ten at the item's purchase
                        // price, and record that price as the line's inprice.
                        sl = uniform(1, 10) * 10;
                        price = items[it].inprice;
                        je = Money(sl * price);
                        zkd = 0.0;
                        outsl = 0.0;
                        inprice = price;
                        moved[it][Grsl] += sl;
                        touched[it][Grsl] = true;
                    } else if (kind == 302) {
                        // A stock-take counts 1 to 3 units. It is a loss 60% of the time, but only
                        // when at least 3 are on hand, so a loss never takes the running stock
                        // below zero.
                        sl = uniform(1, 3) * (onHand[it] >= 3 && chance(0.6) ? -1 : 1);
                        price = items[it].inprice;
                        je = Money(sl * price);
                        moved[it][Pdsl] += sl;
                        touched[it][Pdsl] = true;
                    } else {
                        // Three sale lines in a hundred are a return of one unit; the rest sell 1
                        // unit (80%) or 2 to 3. Up to four re-picks look for an item with enough
                        // on hand, and the last pick is kept even if it is still short.
                        const bool giveBack = chance(0.03);
                        sl = giveBack ? -1 : (chance(0.8) ? 1 : uniform(2, 3));
                        for (int tries = 0; !giveBack && onHand[it] < sl && tries < 4; ++tries)
                            it = pick(); // prefer what is on the shelf
                        // A tenth of sales get a 10% discount; price1 keeps the list price and zkd
                        // the factor applied.
                        const double list = items[it].lsprice;
                        const double factor = chance(0.1) ? 0.9 : 1.0;
                        price = Money(list * factor);
                        je = Money(sl * price);
                        price1 = list;
                        zkd = factor;
                        opertype = Utf8(giveBack ? "退货" : "销售");
                        moved[it][Lssl] += sl;
                        touched[it][Lssl] = true;
                    }
                    // Sales take stock off and returns (negative sl) put it back; purchases and
                    // stock-takes add their signed quantity.
                    onHand[it] += kind == 203 ? -sl : sl;
                    total += je;
                    line.run(pid, x, items[it].spno, sl, price, je, price1, zkd, opertype, outsl, inprice);
                }
                // The bill total is rounded again because the sum of rounded line amounts can
                // carry floating-point noise.
                total = Money(total);
                if (kind == 203) {
                    // Times run through the shop's day (08:00 to 21:59) as the budget is used.
                    const int second = 8 * 3600 + int(double(used) / budget * 14 * 3600) + uniform(0, 59);
                    // Sale times move from 08:00 toward 22:00 as the day's budget is used, plus up
                    // to 59 random seconds. For example, halfway through the budget gives about
                    // 15:00.
                    const QDateTime when(date, QTime(0, 0).addSecs(second));
                    // Card sales are paid exactly; cash is rounded up to the next ten and the
                    // difference is the change. For example, 23.40 in cash is received as 30 with
                    // 6.60 change. A total of zero or less is always received exactly.
                    const bool card = chance(0.3) || total <= 0;
                    const double received = card ? total : std::ceil(total / 10) * 10;
                    master.run(pid, QStringLiteral("203"), saleNo.next(), DateTimeToDb(when), maker, noText, QStringLiteral(""),
                               total, received, Money(received - total), null, noText);
                    // A zero or negative total counts as exact payment above but is recorded under
                    // the cash payment type.
                    pay.run(pid, card && total > 0 ? QStringLiteral("BANK") : QStringLiteral("CASH"),
                            card && total > 0 ? bankName : cashName, total);
                } else if (kind == 101) {
                    // Purchases and stock-takes carry only the date, while sales carry a time of
                    // day.
                    master.run(pid, QStringLiteral("101"), purchaseNo.next(), DateToDb(date), maker,
                               sellers[uniform(0, int(sellers.size()) - 1)], noText, total, null, null, null, noText);
                } else {
                    master.run(pid, QStringLiteral("302"), takeNo.next(), DateToDb(date), maker, noText, noText, total,
                               null, null, null, noText);
                }
                // firstPid is set by the first bill only, so firstPid to lastPid spans every bill
                // this call wrote.
                if (!out.firstPid)
                    out.firstPid = pid;
                out.lastPid = pid;
                ++out.bills;
                used += size;
            }
            written += used;
        }
        out.lines = written;

        // Stores the last number of each sequence, so a later call or the shop itself goes on
        // numbering after these bills.
        Stmt number(conn, QStringLiteral("update djparams set maxno=? where djtype=?"));
        number.run(purchaseNo.maxno, QStringLiteral("101"));
        number.run(saleNo.maxno, QStringLiteral("203"));
        number.run(takeNo.maxno, QStringLiteral("302"));

        // Post the stock: what PostBillStock would have added, bill by bill.
        Stmt ensure(conn, QStringLiteral("insert or ignore into bala(spno) values(?)"));
        // Column names in Counter order, so add[c] updates the counter whose totals are in
        // moved[i][c].
        const char* columns[CounterCount] = {"grsl", "lssl", "pdsl"};
        // Each update treats a null counter as 0 before adding, so counters that have never been
        // posted start from zero.
        std::vector<std::unique_ptr<Stmt>> add;
        for (const char* c : columns)
            add.push_back(std::make_unique<Stmt>(
                conn, QStringLiteral("update bala set %1=iif(%1 is null,0,%1)+? where spno=?").arg(QLatin1String(c))));
        // Items no bill touched are skipped, and get no bala row from this call.
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!touched[i][Grsl] && !touched[i][Lssl] && !touched[i][Pdsl])
                continue;
            // Makes sure the item has a bala row before the updates, since an update on a missing
            // row would change nothing.
            ensure.run(items[i].spno);
            // Only counters that were moved are updated; one touched with a net zero still goes
            // from null to 0.
            for (int c = 0; c < CounterCount; ++c)
                if (touched[i][c])
                    add[c]->run(moved[i][c], items[i].spno);
        }
    });
    return out;
}

bool OpenBenchShop(const QString& dir, QString& path, std::unique_ptr<TdmMain>& dm) {
    // TALLO_BENCH_DB names a file to keep between runs. When it is unset, the shop goes into
    // vendra.db inside the given directory, which is new each time.
    const QString kept = qEnvironmentVariable("TALLO_BENCH_DB");
    path = kept.isEmpty() ? QDir(dir).filePath(QStringLiteral("vendra.db")) : kept;
    // Reuse needs both the variable and an existing file; a named file that does not exist yet is
    // created here and filled by the caller.
    const bool reuse = !kept.isEmpty() && QFile::exists(kept);
    if (!reuse)
        CreateDeliveredDatabase(path, true);
    // The data module is replaced and the global dmMain points at it, so code working through
    // dmMain sees this shop from now on.
    dm = std::make_unique<TdmMain>();
    dm->Connect(path);
    dmMain = dm.get();
    // Operator 001 named admin is made the current operator, the one the generated bills treat as
    // their maker.
    CurOperNo = QStringLiteral("001");
    CurOperName = QStringLiteral("admin");
    // True only for a reused file, which tells the caller that the data is already there and need
    // not be generated.
    return reuse;
}

// TALLO_BENCH_GOODS is read as a comma-separated list. Entries that are not numbers or not
// positive are dropped, so "1000, x, 5000" gives {1000, 5000}; when nothing valid is left, the
// defaults are used.
std::vector<int> BenchSizes(const std::vector<int>& defaults) {
    std::vector<int> sizes;
    for (const QString& n : qEnvironmentVariable("TALLO_BENCH_GOODS").split(u',', Qt::SkipEmptyParts))
        if (const int v = n.trimmed().toInt(); v > 0)
            sizes.push_back(v);
    return sizes.empty() ? defaults : sizes;
}

// Short labels for the two usual catalogue sizes; any other size is shown as its plain number.
std::string BenchSizeName(int goods) {
    if (goods == 1000000)
        return "1M";
    if (goods == 100000)
        return "100k";
    return std::to_string(goods);
}
