#include "lib/DBFun.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

Query& Q1() { return dmMain->qryExec; }
Query& Q2() { return dmMain->qryExec2; }

// Closes the general queries however the function is left.
struct CloseOnExit {
    Query* a;
    Query* b = nullptr;
    ~CloseOnExit() {
        a->close();
        if (b)
            b->close();
    }
};

void RequireIdentifier(const QString& name) {
    if (!IsPlainIdentifier(name))
        throw SqlError(QStringLiteral("非法的表名或字段名：%1").arg(name));
}

// Whether "select * from <table> where <condition>" returns a row.
bool AnyRow(const QString& table, const QString& condition, const QList<std::pair<QString, QVariant>>& binds) {
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("select top 1 * from ") + table + QStringLiteral(" where ") + condition);
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    q.open();
    return !q.isEmpty();
}

// Existence in several tables, in order, stopping at the first that answers yes.
bool AnyRowIn(std::initializer_list<const char*> tables, const QString& column, const QString& value) {
    for (const char* table : tables)
        if (AnyRow(QString::fromLatin1(table), column + QStringLiteral("=:v"), {{QStringLiteral("v"), value}}))
            return true;
    return false;
}

int MaxPid(const QString& table) {
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("select max(pid) as m from ") + table);
    q.open();
    return q.isEmpty() ? 0 : q.field(0).toInt();
}

// The stock counter that a bill type moves; empty for types without one.
QString CounterOf(const QString& djtype) {
    static const std::pair<const char*, const char*> map[] = {{"101", "grsl"}, {"102", "fgsl"}, {"201", "xssl"},
                                                              {"202", "fxsl"}, {"203", "lssl"}, {"302", "pdsl"}};
    for (const auto& [type, counter] : map)
        if (djtype == QLatin1String(type))
            return QString::fromLatin1(counter);
    return {};
}

// Column names of a table as the database has them now (so a copy never depends on
// the position of a column).
QStringList ColumnsOf(const QString& table) {
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("select * from ") + table + QStringLiteral(" where 1=0"));
    q.open();
    const QStringList cols = q.fieldNames();
    for (const QString& c : cols)
        RequireIdentifier(c);
    return cols;
}

bool BillExists(int pid) { return AnyRow(QStringLiteral("djm"), QStringLiteral("pid=:pid"), {{QStringLiteral("pid"), pid}}); }

// "insert into <to>(cols) select <exprs> from <from> where pid=:src", where exprs
// names each column except those given a replacement expression.
void CopyRows(const QString& from, const QString& to, const QStringList& cols,
              const QList<std::pair<QString, QString>>& replace,
              const QList<std::pair<QString, QVariant>>& binds) {
    QStringList exprs;
    for (const QString& c : cols) {
        QString e = c;
        for (const auto& [col, expr] : replace)
            if (c.compare(col, Qt::CaseInsensitive) == 0)
                e = expr;
        exprs << e;
    }
    Query& q = Q2();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("insert into ") + to + QStringLiteral("(") + cols.join(u',') +
             QStringLiteral(") select ") + exprs.join(u',') + QStringLiteral(" from ") + from +
             QStringLiteral(" where pid=:src"));
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    q.exec();
}

void Exec2(const QString& sql, const QList<std::pair<QString, QVariant>>& binds) {
    Query& q = Q2();
    CloseOnExit guard{&q};
    q.setSql(sql);
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    q.exec();
}

bool UsesSearchIndex() { return dmMain->conn.dialect() == Dialect::SQLite; }

// Texts from this many characters on are looked up among the 6-character pieces
// (goods_fts_gram); shorter ones from 3 characters on in the trigram index.
constexpr int kGramLength = 6;
constexpr int kTrigram = 3;

// An FTS5 query that every item containing the text satisfies: the text's
// trigrams at positions 0, 3, 6 ... and the last one, each a quoted string.
QString TrigramQuery(const QList<uint>& chars) {
    QStringList tokens;
    auto add = [&](qsizetype at) {
        const QString tri = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData() + at), kTrigram);
        QString quoted = u'"' + QString(tri).replace(u'"', QStringLiteral("\"\"")) + u'"';
        if (!tokens.contains(quoted))
            tokens << quoted;
    };
    for (qsizetype i = 0; i + kTrigram <= chars.size(); i += kTrigram)
        add(i);
    add(chars.size() - kTrigram);
    return tokens.join(QStringLiteral(" AND "));
}

} // namespace

// Parameters ---------------------------------------------------------------------

QString GetParamValue(const QString& pcode) {
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("select * from params where pcode=:pcode"));
    q.bind(QStringLiteral("pcode"), pcode);
    q.open();
    return q.isEmpty() ? QString() : VariantToStr(q.field(QStringLiteral("pvalue")));
}

void SetParamValue(const QString& pcode, const QString& value) {
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("update params set pvalue=:pvalue where pcode=:pcode"));
    q.bind(QStringLiteral("pvalue"), value);
    q.bind(QStringLiteral("pcode"), pcode);
    q.exec();
}

// Code rules -----------------------------------------------------------------------

void LoadCodeRule(const QString& codeno, CodeRule& rule) {
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("select * from codes where codeno=:codeno"));
    q.bind(QStringLiteral("codeno"), codeno);
    q.open();
    if (q.isEmpty())
        return;
    // The array has room for six levels; a larger maxstep is read as six.
    const int levels = std::clamp(q.field(QStringLiteral("maxstep")).toInt(), 0, int(rule.size()) - 1);
    rule[0] = levels;
    for (int k = 1; k <= levels; ++k)
        rule[k] = q.field(QStringLiteral("len") + QString::number(k)).toInt();
}

// Reference checks -------------------------------------------------------------------

bool OperatorInUse(const QString& opername) {
    return AnyRowIn({"djm", "djm2", "djmfee", "djmfee2"}, QStringLiteral("psn_dj"), opername);
}

bool PayTypeInUse(const QString& skno) { return AnyRowIn({"djsk", "djsk2"}, QStringLiteral("skno"), skno); }

bool MemberTypeInUse(const QString& typeno) { return AnyRowIn({"member"}, QStringLiteral("typeno"), typeno); }

bool BrandInUse(const QString& brandno) { return AnyRowIn({"goods"}, QStringLiteral("brandno"), brandno); }

bool GoodsInUse(const QString& spno) { return AnyRowIn({"djd", "djd2", "bala"}, QStringLiteral("spno"), spno); }

bool SellerInUse(const QString& sellerno) { return AnyRowIn({"djm", "djm2"}, QStringLiteral("sellerno"), sellerno); }

bool MemberInUse(const QString& membercode) {
    return AnyRowIn({"djm", "djm2"}, QStringLiteral("membercode"), membercode);
}

// Existence and duplicate checks ----------------------------------------------------------

bool RecordExists(const QString& table, const QString& column, const QString& value) {
    RequireIdentifier(table);
    RequireIdentifier(column);
    return AnyRow(table, column + QStringLiteral("=:no"), {{QStringLiteral("no"), value}});
}

bool GoodsNameExists(const QString& spno, const QString& spname, const QString& spmodal) {
    return AnyRow(QStringLiteral("goods"), QStringLiteral("spname=:spname and iif(isnull(spmodal),'',spmodal)=:spmodal and spno<>:spno"),
                  {{QStringLiteral("spname"), spname}, {QStringLiteral("spmodal"), spmodal}, {QStringLiteral("spno"), spno}});
}

bool SellerNameExists(const QString& sellerno, const QString& sellername) {
    return AnyRow(QStringLiteral("seller"), QStringLiteral("sellername=:sellername and sellerno<>:sellerno"),
                  {{QStringLiteral("sellername"), sellername}, {QStringLiteral("sellerno"), sellerno}});
}

bool MemberNameExists(const QString& membercode, const QString& membername) {
    return AnyRow(QStringLiteral("member"), QStringLiteral("membername=:membername and membercode<>:membercode"),
                  {{QStringLiteral("membername"), membername}, {QStringLiteral("membercode"), membercode}});
}

bool HasBills() { return AnyRow(QStringLiteral("djm"), QStringLiteral("1=1"), {}); }

// Quick searches ----------------------------------------------------------------------------

bool IsPlainIdentifier(const QString& name) {
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

QString LikeAnywhere(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

void GoodsSearch::bindTo(Query& q) const {
    for (const auto& [name, value] : binds)
        q.bind(name, value);
}

namespace {

// "(a.spno like :gs_t escape '\' or ... a.hlpcode like ...)" over the five searched columns.
QString LikeFiveColumns(const QString& alias) {
    QStringList likes;
    for (const char* col : {"spno", "spname", "spmodal", "barcode", "hlpcode"})
        likes << alias + u'.' + QLatin1String(col) + QStringLiteral(" like :gs_t escape '\\'");
    return u'(' + likes.join(QStringLiteral(" or ")) + u')';
}

// The search as a condition on the search copy goods_fts_doc (alias d): the index
// narrows the candidates, the LIKE decides. Empty when the text is too short for
// the index (or the database has none).
QString IndexedCondition(const QString& text, QList<std::pair<QString, QVariant>>& binds) {
    const QList<uint> chars = text.toUcs4();
    if (!UsesSearchIndex() || chars.size() < kTrigram)
        return {};
    QString narrow;
    if (chars.size() >= kGramLength) {
        // Every item holding the text holds its first and its last 6 characters.
        narrow = QStringLiteral("d.id in (select id from goods_fts_gram where gram=lower(substr(:gs_raw,1,6))) and "
                                "d.id in (select id from goods_fts_gram where gram=lower(substr(:gs_raw,-6)))");
        binds.append({QStringLiteral("gs_raw"), text});
    } else {
        narrow = QStringLiteral("d.id in (select rowid from goods_fts where goods_fts match :gs_q)");
        binds.append({QStringLiteral("gs_q"), TrigramQuery(chars)});
    }
    return narrow + QStringLiteral(" and ") + LikeFiveColumns(QStringLiteral("d"));
}

// A short text is looked for in the search text goods_fts_text, whose columns are
// joined by char(1): a text holding that character must go over the five columns.
bool UsesSearchText(const QString& text) {
    return UsesSearchIndex() && !text.contains(QChar(1));
}

} // namespace

GoodsSearch GoodsSearchFilter(const QString& text, const QString& alias) {
    RequireIdentifier(alias);
    GoodsSearch s;
    s.binds.append({QStringLiteral("gs_t"), LikeAnywhere(text)});
    const QString goods = QStringLiteral("goods ") + alias;
    const QString indexed = IndexedCondition(text, s.binds);
    if (!indexed.isEmpty()) {
        s.table = goods;
        s.key = alias + QStringLiteral(".spno");
        s.condition = alias + QStringLiteral(".spno in (select d.spno from goods_fts_doc d where ") + indexed + u')';
    } else if (UsesSearchText(text)) {
        // The search text leads, in code order; goods is read for the items found.
        const QString x = alias + QStringLiteral("_x");
        s.table = u'(' + QStringLiteral("goods_fts_text ") + x + QStringLiteral(" inner join ") + goods +
                  QStringLiteral(" on ") + alias + QStringLiteral(".spno=") + x + QStringLiteral(".spno)");
        s.key = x + QStringLiteral(".spno");
        s.condition = x + QStringLiteral(".t like :gs_t escape '\\'");
    } else {
        s.table = goods;
        s.key = alias + QStringLiteral(".spno");
        s.condition = LikeFiveColumns(alias);
    }
    return s;
}

namespace {

// A scanned bar code or a typed item code: digits only.
bool IsDigitCode(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The five-column search for a text of digits, written so that the server
// looks the codes up by equality. A value holding a text of n digits either
// is that text or is longer than n characters (no other character reads as a
// digit, whatever the case), so "spno like %text%" is "spno = text or
// (length(spno) > n and spno like %text%)"; the indexes on the codes and their
// lengths answer that without the trigram lists of the digits, which every
// bar code shares. The same items as LikeFiveColumns.
QString DigitCodeCondition(const QString& alias, qsizetype length) {
    QStringList parts;
    for (const char* col : {"spno", "barcode"}) {
        const QString c = alias + u'.' + QLatin1String(col);
        parts << c + QStringLiteral("=:gs_raw") << QStringLiteral("(length(%1)>%2 and %1 like :gs_t escape '\\')").arg(c).arg(length);
    }
    for (const char* col : {"spname", "spmodal", "hlpcode"})
        parts << alias + u'.' + QLatin1String(col) + QStringLiteral(" like :gs_t escape '\\'");
    return u'(' + parts.join(QStringLiteral(" or ")) + u')';
}

} // namespace

int FindGoods(const QString& text, QString& spno) {
    QList<std::pair<QString, QVariant>> binds{{QStringLiteral("gs_t"), LikeAnywhere(text)}};
    const QString indexed = IndexedCondition(text, binds);
    Query& q = Q1();
    CloseOnExit guard{&q};
    // The first match in code order is the smallest code. The search copies hold
    // the searched columns of every item, so goods itself is not read.
    if (!indexed.isEmpty()) {
        q.setSql(QStringLiteral("select count(*) as n, min(d.spno) as spno from goods_fts_doc d where ") + indexed);
    } else if (UsesSearchText(text)) {
        q.setSql(QStringLiteral("select count(*) as n, min(x.spno) as spno from goods_fts_text x "
                                "where x.t like :gs_t escape '\\'"));
    } else if (dmMain->conn.dialect() == Dialect::PostgreSQL && IsDigitCode(text)) {
        q.setSql(QStringLiteral("select count(*) as n, min(g.spno) as spno from goods g where ") +
                 DigitCodeCondition(QStringLiteral("g"), text.size()));
        binds.append({QStringLiteral("gs_raw"), text});
    } else {
        q.setSql(QStringLiteral("select count(*) as n, min(g.spno) as spno from goods g where ") + LikeFiveColumns("g"));
    }
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    q.open();
    const int n = q.field(QStringLiteral("n")).toInt();
    if (n > 0)
        spno = VariantToStr(q.field(QStringLiteral("spno")));
    return n;
}

int FindSeller(const QString& text, QString& sellerno, QString& sellername) {
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("select sellerno, sellername from seller where sellerno like :t escape '\\' or "
                            "sellername like :t escape '\\' or hlpcode like :t escape '\\' order by sellerno"));
    q.bind(QStringLiteral("t"), LikeAnywhere(text));
    q.open();
    const int n = q.recordCount();
    if (n > 0) {
        q.first();
        sellerno = VariantToStr(q.field(QStringLiteral("sellerno")));
        sellername = VariantToStr(q.field(QStringLiteral("sellername")));
    }
    return n;
}

void RebuildGoodsSearchIndex() { RebuildGoodsSearchIndex(dmMain->conn); }

void RebuildGoodsSearchIndex(Connection& conn) {
    if (conn.dialect() != Dialect::SQLite)
        return;
    auto run = [&] {
        conn.executeScript(QStringLiteral(
            "delete from goods_fts_gram;"
            "delete from goods_fts_doc;"
            "delete from goods_fts_text;"
            "insert into goods_fts_text(spno, t)"
            "  select spno, spno || char(1) || ifnull(spname, '') || char(1) || ifnull(spmodal, '') || char(1) ||"
            "    ifnull(barcode, '') || char(1) || ifnull(hlpcode, '') from goods where spno is not null;"
            "insert into goods_fts_doc(spno, spname, spmodal, barcode, hlpcode)"
            "  select spno, spname, spmodal, barcode, hlpcode from goods where spno is not null order by spno;"
            "insert into goods_fts(goods_fts) values('rebuild');"
            "insert or ignore into goods_fts_gram(gram, id)"
            "  with recursive"
            "    v(id, t) as (select id, lower(spno) from goods_fts_doc union all select id, lower(spname) from goods_fts_doc"
            "      union all select id, lower(spmodal) from goods_fts_doc union all select id, lower(barcode) from goods_fts_doc"
            "      union all select id, lower(hlpcode) from goods_fts_doc),"
            "    p(id, t, i) as (select id, t, 1 from v where length(t) >= 6"
            "      union all select id, t, i + 1 from p where i + 6 <= length(t))"
            "  select substr(t, i, 6), id from p;"));
    };
    if (conn.inTransaction()) {
        run();
    } else {
        Transaction t(conn);
        run();
        t.commit();
    }
}

// Bill ids and numbers -----------------------------------------------------------------------

int NewBillId() {
    // Stored and voided bills in one statement: a voided bill's id is never issued again.
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("select max(m) from (select max(pid) as m from djm union all "
                            "select max(pid) from djm2)"));
    q.open();
    return (q.isEmpty() ? 0 : q.field(0).toInt()) + 1;
}

int NewHeldBillId() { return MaxPid(QStringLiteral("djm3")) + 1; }

QString NewBillNo(const QString& djtype) {
    Query& q = Q1();
    CloseOnExit guard{&q};
    // Inside a save on PostgreSQL the numbering row stays locked until the
    // save ends, so the next till's number follows this one without a gap.
    q.setSql(QStringLiteral("select * from djparams where djtype=:djtype") + dmMain->conn.forUpdate());
    q.bind(QStringLiteral("djtype"), djtype);
    q.open();
    if (q.isEmpty())
        return QStringLiteral("1");
    return VariantToStr(q.field(QStringLiteral("prefix"))) +
           ZeroPadInt(q.field(QStringLiteral("maxno")).toLongLong() + 1, q.field(QStringLiteral("len")).toInt());
}

// Stock posting --------------------------------------------------------------------------------

void PostBillStock(int pid, int mode) {
    Query& q1 = Q1();
    Query& q2 = Q2();
    CloseOnExit guard{&q1, &q2};

    q1.setSql(QStringLiteral("select djtype from djm where pid=:pid"));
    q1.bind(QStringLiteral("pid"), pid);
    q1.open();
    const QString counter = q1.isEmpty() ? QString() : CounterOf(VariantToStr(q1.field(0)));
    q1.close();
    if (counter.isEmpty())
        return; // no counter for this type (or no such bill): nothing to post

    struct Line {
        QString spno;
        double sl;
    };
    std::vector<Line> lines;
    q1.setSql(QStringLiteral("select spno, sl from djd where pid=:pid order by xh"));
    q1.bind(QStringLiteral("pid"), pid);
    q1.open();
    lines.reserve(q1.recordCount());
    for (q1.first(); !q1.eof(); q1.next())
        lines.push_back({VariantToStr(q1.field(0)), VariantToFloat(q1.field(1))});
    q1.close();

    // One statement per line, prepared once: a missing bala row is inserted
    // with only the counter set (the same as inserting the bare row and then
    // adding to its Null counter), an existing one has the quantity added.
    // The stored counter is named bala.<counter>: PostgreSQL would not know
    // it from the one of the row offered for insertion.
    const QString sign = mode == 2 ? QString() : QStringLiteral("-");
    const QString upsert = QStringLiteral("insert into bala(spno,") + counter + QStringLiteral(") values(:spno,") +
                           sign + QStringLiteral(":sl) on conflict(spno) do update set ") + counter +
                           QStringLiteral("=iif(isnull(bala.") + counter + QStringLiteral("),0,bala.") + counter +
                           QStringLiteral(")") + (mode == 2 ? QStringLiteral("+") : QStringLiteral("-")) +
                           QStringLiteral(":sl");
    q2.setSql(upsert);
    for (const Line& line : lines) {
        if (line.spno.isEmpty())
            continue; // a line without an item moves no stock
        q2.bind(QStringLiteral("spno"), line.spno);
        q2.bind(QStringLiteral("sl"), line.sl);
        q2.exec();
    }
}

// Void and reversal ------------------------------------------------------------------------------

QString ReversalRefusal(int pid, const QString& action) {
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("select hcpid, hcfrom from djm where pid=:pid"));
    q.bind(QStringLiteral("pid"), pid);
    q.open();
    if (q.isEmpty())
        return {};
    if (q.field(0).isValid())
        return QStringLiteral("单据已红冲，不能") + action;
    if (q.field(1).isValid())
        return QStringLiteral("红冲单据不能") + action;
    return {};
}

bool VoidBill(int pid, QString* error) {
    try {
        CloseOnExit guard{&Q1(), &Q2()};
        Transaction t(dmMain->conn);
        if (!BillExists(pid))
            throw SqlError(QStringLiteral("单据不存在"));
        if (const QString why = ReversalRefusal(pid, QStringLiteral("作废")); !why.isEmpty())
            throw SqlError(why);
        PostBillStock(pid, 1);
        const QList<std::pair<QString, QVariant>> binds{{QStringLiteral("src"), pid}};
        CopyRows(QStringLiteral("djm"), QStringLiteral("djm2"), ColumnsOf(QStringLiteral("djm")), {}, binds);
        CopyRows(QStringLiteral("djd"), QStringLiteral("djd2"), ColumnsOf(QStringLiteral("djd")), {}, binds);
        Exec2(QStringLiteral("delete from djd where pid=:pid"), {{QStringLiteral("pid"), pid}});
        Exec2(QStringLiteral("delete from djm where pid=:pid"), {{QStringLiteral("pid"), pid}});
        t.commit();
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = ErrorText(e);
        return false;
    }
}

bool ReverseBill(int sourcePid, int givenPid, const QString& givenBillNo, const QString& djtype, QString* error) {
    try {
        CloseOnExit guard{&Q1(), &Q2()};
        Transaction t(dmMain->conn);
        const int newPid = givenPid > 0 ? givenPid : NewBillId();
        const QString newBillNo = givenBillNo.isEmpty() ? NewBillNo(djtype) : givenBillNo;
        if (!BillExists(sourcePid))
            throw SqlError(QStringLiteral("单据不存在"));
        if (const QString why = ReversalRefusal(sourcePid, QStringLiteral("红冲")); !why.isEmpty())
            throw SqlError(why);
        const auto negated = [](const char* col) {
            const QString c = QString::fromLatin1(col);
            return std::pair<QString, QString>{c, QStringLiteral("-iif(isnull(") + c + QStringLiteral("),0,") + c +
                                                      QStringLiteral(")")};
        };
        CopyRows(QStringLiteral("djm"), QStringLiteral("djm"), ColumnsOf(QStringLiteral("djm")),
                 {{QStringLiteral("pid"), QStringLiteral(":newpid")},
                  {QStringLiteral("djdate"), QStringLiteral(":djdate")},
                  {QStringLiteral("djno"), QStringLiteral(":djno")},
                  negated("hjje"),
                  negated("skje"),
                  {QStringLiteral("hcpid"), QStringLiteral("null")},
                  {QStringLiteral("hcfrom"), QStringLiteral(":src")}},
                 {{QStringLiteral("src"), sourcePid},
                  {QStringLiteral("newpid"), newPid},
                  {QStringLiteral("djdate"), DateToDb(QDate::currentDate())},
                  {QStringLiteral("djno"), newBillNo}});
        CopyRows(QStringLiteral("djd"), QStringLiteral("djd"), ColumnsOf(QStringLiteral("djd")),
                 {{QStringLiteral("pid"), QStringLiteral(":newpid")}, negated("sl"), negated("je"), negated("cbje")},
                 {{QStringLiteral("src"), sourcePid}, {QStringLiteral("newpid"), newPid}});

        QString prefix;
        {
            Query& q = Q1();
            q.setSql(QStringLiteral("select prefix from djparams where djtype=:djtype"));
            q.bind(QStringLiteral("djtype"), djtype);
            q.open();
            if (!q.isEmpty())
                prefix = VariantToStr(q.field(0));
            q.close();
        }
        Exec2(QStringLiteral("update djparams set maxno=:maxno where djtype=:djtype"),
              {{QStringLiteral("maxno"), BillNoToNumber(newBillNo, prefix)}, {QStringLiteral("djtype"), djtype}});
        Exec2(QStringLiteral("update djm set hcpid=:newpid where pid=:src"),
              {{QStringLiteral("newpid"), newPid}, {QStringLiteral("src"), sourcePid}});
        PostBillStock(newPid, 2);
        t.commit();
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = ErrorText(e);
        return false;
    }
}

// Stock and item values ----------------------------------------------------------------------------

QString StockQtySql(const QString& alias) {
    RequireIdentifier(alias);
    const auto col = [&](const char* c) {
        const QString f = alias + u'.' + QLatin1String(c);
        return QStringLiteral("iif(isnull(") + f + QStringLiteral("),0,") + f + u')';
    };
    return u'(' + col("qcsl") + u'+' + col("grsl") + u'+' + col("fgsl") + u'+' + col("pdsl") + u'-' +
           col("xssl") + u'-' + col("fxsl") + u'-' + col("lssl") + u')';
}

double GetStockQty(const QString& spno) {
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("select qcsl, grsl, fgsl, pdsl, xssl, fxsl, lssl from bala where spno=:spno"));
    q.bind(QStringLiteral("spno"), spno);
    q.open();
    if (q.isEmpty())
        return 0;
    auto v = [&](int i) { return VariantToFloat(q.field(i)); };
    return v(0) + v(1) + v(2) + v(3) - v(4) - v(5) - v(6);
}

double GetGoodsField(const QString& spno, const QString& column) {
    RequireIdentifier(column);
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("select ") + column + QStringLiteral(" from goods where spno=:spno"));
    q.bind(QStringLiteral("spno"), spno);
    q.open();
    return q.isEmpty() ? 0 : VariantToFloat(q.field(0));
}

void EnsureBalaRows() {
    // One statement for the whole select-then-insert loop: same rows, one pass.
    Exec2(QStringLiteral("insert into bala(spno) select distinct d.spno from djm m, djd d "
                         "where m.pid=d.pid and d.spno<>'' and not exists (select * from bala b where b.spno=d.spno)"),
          {});
}

// Members, modules, rights, held bills -------------------------------------------------------------

void GetMemberScore(const QString& membercode, double& score) {
    score = 0;
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("select iif(isnull(qcscore),0,qcscore)+iif(isnull(hjscore),0,hjscore) as score"
                            " from member where membercode=:membercode"));
    q.bind(QStringLiteral("membercode"), membercode);
    q.open();
    if (!q.isEmpty())
        score = VariantToFloat(q.field(0));
}

QString GetModuleName(int moduleid) {
    Query& q = Q1();
    CloseOnExit guard{&q};
    q.setSql(QStringLiteral("select * from modules where moduleid=:moduleid"));
    q.bind(QStringLiteral("moduleid"), moduleid);
    q.open();
    return q.isEmpty() ? QString() : VariantToStr(q.field(QStringLiteral("modulename")));
}

bool HasRight(int menuid) {
    return AnyRow(QStringLiteral("rolelist"), QStringLiteral("menuid=:menuid and operno=:operno"),
                  {{QStringLiteral("menuid"), menuid}, {QStringLiteral("operno"), CurOperNo}});
}

void DeleteHeldBill(int pid) {
    Exec2(QStringLiteral("delete from djd3 where pid=:pid"), {{QStringLiteral("pid"), pid}});
    Exec2(QStringLiteral("delete from djm3 where pid=:pid"), {{QStringLiteral("pid"), pid}});
}
