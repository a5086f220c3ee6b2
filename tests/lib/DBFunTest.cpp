/*
 * Tests the database helper functions against a test database: parameter and code-rule reads,
 * in-use and duplicate checks, literal substring searches over goods and sellers, bill id and
 * number allocation, stock posting into the bala counters, and voiding and reversing bills.
 * DBFunTest builds on TestDb, whose exec, scalar and count run SQL. It adds helpers that insert
 * goods and bills and that dump a table as text, so a failed action can be shown to have changed
 * nothing. GoodsSearchTest loads twelve awkward goods rows and checks every FindGoods answer
 * against a substring scan computed in C++ over its own copy of those rows.
 */
#include "lib/DBFun.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "support/TestDb.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

// Readable failure output for texts (found by argument-dependent lookup).
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Wraps QString::fromUtf8 so the Chinese, accented and emoji literals below become QString values
// by an explicit UTF-8 decode.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class DBFunTest : public TestDb {
protected:
    // A Null QString, the default, is bound as SQL NULL, while an empty "" is stored as empty
    // text. The search and duplicate tests rely on that difference; spno is always bound as given.
    void addGoods(const QString& spno, const QString& spname = {}, const QString& spmodal = {},
                  const QString& barcode = {}, const QString& hlpcode = {}) {
        exec(QStringLiteral("insert into goods(spno, spname, spmodal, barcode, hlpcode) "
                            "values(:spno, :spname, :spmodal, :barcode, :hlpcode)"),
             {{"spno", spno},
              {"spname", spname.isNull() ? QVariant() : QVariant(spname)},
              {"spmodal", spmodal.isNull() ? QVariant() : QVariant(spmodal)},
              {"barcode", barcode.isNull() ? QVariant() : QVariant(barcode)},
              {"hlpcode", hlpcode.isNull() ? QVariant() : QVariant(hlpcode)}});
    }

    struct Line {
        QString spno;
        QVariant sl;
        double price = 0;
    };
    // Writes a djm master with a fixed date, operator 'admin', seller 'S01' and note 'note', then
    // one djd row per line. An empty djno becomes "X" plus the pid, e.g. pid 5 gives "X5". hjje
    // and skje both get the sum of sl*price, e.g. lines {10, 5} and {1, 3} give 53. price1 and
    // inprice repeat the price, and pccode is always 'P1'.
    void addBill(int pid, const QString& djtype, const std::vector<Line>& lines, const QString& djno = {}) {
        exec(QStringLiteral("insert into djm(pid, djtype, djno, djdate, psn_dj, sellerno, hjje, skje, mm) "
                            "values(:pid, :djtype, :djno, '2024-03-05 00:00:00', 'admin', 'S01', :hjje, :skje, 'note')"),
             {{"pid", pid}, {"djtype", djtype}, {"djno", djno.isEmpty() ? QStringLiteral("X%1").arg(pid) : djno},
              {"hjje", total(lines)}, {"skje", total(lines)}});
        // Pre-incremented in the loop, so lines get xh 1, 2, 3 in the order given.
        int xh = 0;
        for (const Line& l : lines)
            exec(QStringLiteral("insert into djd(pid, xh, spno, sl, price, je, price1, zkd, opertype, inprice, pccode) "
                                "values(:pid, :xh, :spno, :sl, :price, :je, :price, 0, '', :price, 'P1')"),
                 {{"pid", pid}, {"xh", ++xh}, {"spno", l.spno}, {"sl", l.sl}, {"price", l.price},
                  {"je", l.sl.toDouble() * l.price}});
    }
    // A NULL quantity counts as 0, matching the je written for that line.
    static double total(const std::vector<Line>& lines) {
        double t = 0;
        for (const Line& l : lines)
            t += l.sl.toDouble() * l.price;
        return t;
    }
    // Deletes before inserting, so repeated calls within one test leave exactly one numbering row
    // for the type.
    void setNumbering(const QString& djtype, const QString& prefix, int len, int maxno) {
        exec(QStringLiteral("delete from djparams where djtype=:t"), {{"t", djtype}});
        exec(QStringLiteral("insert into djparams(djtype, prefix, len, maxno) values(:t, :p, :l, :m)"),
             {{"t", djtype}, {"p", prefix}, {"l", len}, {"m", maxno}});
    }
    // The column name is pasted into the SQL text, so only the fixed bala column names used in
    // these tests are passed here.
    QVariant bala(const QString& spno, const char* column) {
        return scalar(QStringLiteral("select ") + QLatin1String(column) + QStringLiteral(" from bala where spno=:s"),
                      {{"s", spno}});
    }
    // Every row of a table as text, to show that a failed action changed nothing.
    QString dump(const QString& table) {
        // Ordered by the first two columns, so the same rows always give the same text. The table
        // argument may also be a parenthesised subquery, as the search-index test uses it.
        Query q(dm->conn);
        q.setSql(QStringLiteral("select * from ") + table + QStringLiteral(" order by 1, 2"));
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            for (int c = 0; c < q.fieldCount(); ++c)
                cells << (q.field(c).isValid() ? q.field(c).toString() : QStringLiteral("<null>"));
            rows << cells.join(u'|');
        }
        return rows.join(u'\n');
    }
};

// Parameters and code rules ------------------------------------------------------------

TEST_F(DBFunTest, ParamValueReadsAndUpdatesOnlyExistingRows) {
    // Removes any leftover ZZ row first, so the insert cannot clash and the read sees only 'v1'.
    exec("delete from params where pcode='ZZ'");
    exec("insert into params(pcode, pvalue) values('ZZ', 'v1')");
    EXPECT_EQ(GetParamValue("ZZ"), "v1");
    SetParamValue("ZZ", U("新值"));
    EXPECT_EQ(GetParamValue("ZZ"), U("新值"));

    // A missing code reads as empty, and SetParamValue on it inserts nothing, as the count of 0
    // shows; only existing rows are updated.
    EXPECT_EQ(GetParamValue("NOPE"), "");
    SetParamValue("NOPE", "x");
    EXPECT_EQ(count("params where pcode='NOPE'"), 0);
    // A NULL pvalue on an existing row also reads as empty.
    exec("update params set pvalue=null where pcode='ZZ'");
    EXPECT_EQ(GetParamValue("ZZ"), "");
}

TEST_F(DBFunTest, LoadCodeRuleFillsLevelsAndLeavesMissingRuleUntouched) {
    exec("delete from codes where codeno in ('T1', 'T2')");
    // The row holds the code, a level count of 3, then six level lengths.
    exec("insert into codes values('T1', 3, 2, 3, 4, 9, 9, 9)");
    CodeRule rule{};
    // Every slot starts at -1, so any slot LoadCodeRule does not write is still visible as -1
    // afterwards.
    rule.fill(-1);
    LoadCodeRule("T1", rule);
    EXPECT_EQ(rule, (CodeRule{3, 2, 3, 4, -1, -1, -1})); // only maxstep lengths are read

    // Non-default values prove that a missing rule leaves every slot as it was, rather than
    // zeroing it.
    CodeRule untouched{2, 5, 5, 0, 0, 0, 7};
    LoadCodeRule("MISSING", untouched);
    EXPECT_EQ(untouched, (CodeRule{2, 5, 5, 0, 0, 0, 7}));

    // More levels than the array holds are read as six, never past its end.
    exec("insert into codes values('T2', 9, 1, 1, 1, 1, 1, 1)");
    // A level count of 9 comes back as 6, and all six lengths are read.
    CodeRule big{};
    LoadCodeRule("T2", big);
    EXPECT_EQ(big, (CodeRule{6, 1, 1, 1, 1, 1, 1}));
}

// Reference, existence and duplicate checks -------------------------------------------------

TEST_F(DBFunTest, InUseChecksLookInEveryTableInTurn) {
    // fn is the check under test; insert is the single row that must make it true.
    struct Case {
        bool (*fn)(const QString&);
        const char* insert; // a row that refers to "K1"
    };
    const Case cases[] = {
        {OperatorInUse, "insert into djm(pid, psn_dj) values(1, 'K1')"},
        {OperatorInUse, "insert into djm2(pid, psn_dj) values(1, 'K1')"},
        {OperatorInUse, "insert into djmfee(pid, psn_dj) values(1, 'K1')"},
        {OperatorInUse, "insert into djmfee2(pid, psn_dj) values(1, 'K1')"},
        {PayTypeInUse, "insert into djsk(pid, xh, skno) values(1, 1, 'K1')"},
        {PayTypeInUse, "insert into djsk2(pid, xh, skno) values(1, 1, 'K1')"},
        {MemberTypeInUse, "insert into member(membercode, typeno) values('M', 'K1')"},
        {BrandInUse, "insert into goods(spno, brandno) values('G', 'K1')"},
        {GoodsInUse, "insert into djd(pid, xh, spno) values(1, 1, 'K1')"},
        {GoodsInUse, "insert into djd2(pid, xh, spno) values(1, 1, 'K1')"},
        {GoodsInUse, "insert into bala(spno) values('K1')"}, // an opening balance of nothing still counts
        {SellerInUse, "insert into djm(pid, sellerno) values(1, 'K1')"},
        {SellerInUse, "insert into djm2(pid, sellerno) values(1, 'K1')"},
        {MemberInUse, "insert into djm(pid, membercode) values(1, 'K1')"},
        {MemberInUse, "insert into djm2(pid, membercode) values(1, 'K1')"},
    };
    // Each case clears every table any of the checks reads, so only that case's one row can make
    // its check true.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insert);
        for (const char* t : {"djm", "djm2", "djmfee", "djmfee2", "djd", "djd2", "djsk", "djsk2", "bala", "member"})
            exec(QStringLiteral("delete from ") + QLatin1String(t));
        exec("delete from goods");
        // With the tables empty the check is false; after the insert it is true for 'K1' only.
        // 'K2' and the lower-case 'k1' still give false.
        EXPECT_FALSE(c.fn("K1"));
        exec(QString::fromLatin1(c.insert));
        EXPECT_TRUE(c.fn("K1"));
        EXPECT_FALSE(c.fn("K2"));
        EXPECT_FALSE(c.fn("k1")); // codes are compared exactly
    }
}

TEST_F(DBFunTest, RecordExistsBindsTheValueAndRejectsNonIdentifiers) {
    // A code containing a quote is found only if the value is bound as a parameter and not pasted
    // into the SQL.
    addGoods("A'1", U("名称"));
    EXPECT_TRUE(RecordExists("goods", "spno", "A'1"));
    EXPECT_FALSE(RecordExists("goods", "spno", "A"));
    // Quoted SQL text used as the value matches no code, so the value never changes the statement.
    EXPECT_FALSE(RecordExists("goods", "spno", "x' or '1'='1"));
    EXPECT_TRUE(RecordExists("goods", "spname", U("名称")));

    // Each pair puts SQL text, an empty name, a leading digit, non-ASCII letters or brackets into
    // the table or column name. RecordExists must throw SqlError for every one of them.
    for (const auto& [table, column] : std::vector<std::pair<QString, QString>>{
             {"goods where 1=1 --", "spno"}, {"goods", "spno=spno or spno"}, {"", "spno"}, {"goods", ""},
             {"goods;drop table bala", "spno"}, {"1goods", "spno"}, {U("商品"), "spno"}, {"[goods]", "spno"}}) {
        SCOPED_TRACE(table.toStdString() + " / " + column.toStdString());
        EXPECT_THROW(RecordExists(table, column, "A'1"), SqlError);
    }
    // bala can still be counted, so the drop statement carried in a table name never ran.
    EXPECT_EQ(count("bala"), 0);
}

TEST_F(DBFunTest, DuplicateNameChecksIgnoreTheRecordItself) {
    // GoodsNameExists(code, name, model) is true only when a different code has the same name and
    // the same model.
    addGoods("G1", U("可乐"), "330ml");
    EXPECT_FALSE(GoodsNameExists("G1", U("可乐"), "330ml"));
    EXPECT_TRUE(GoodsNameExists("G2", U("可乐"), "330ml"));
    EXPECT_FALSE(GoodsNameExists("G2", U("可乐"), "500ml"));
    // An item stored without a model (Null) is the same as one typed with an empty model.
    exec(U("insert into goods(spno, spname, spmodal) values('G3', '雪碧', null)"));
    // G3's NULL model and the typed empty model are treated as equal, so G4 clashes with G3.
    EXPECT_TRUE(GoodsNameExists("G4", U("雪碧"), ""));

    // The seller and member checks follow the same rule, comparing only the name and ignoring the
    // record's own code.
    exec(U("insert into seller(sellerno, sellername) values('S1', '甲公司')"));
    EXPECT_FALSE(SellerNameExists("S1", U("甲公司")));
    EXPECT_TRUE(SellerNameExists("S2", U("甲公司")));

    exec(U("insert into member(membercode, membername) values('M1', '张三')"));
    EXPECT_FALSE(MemberNameExists("M1", U("张三")));
    EXPECT_TRUE(MemberNameExists("M2", U("张三")));
    EXPECT_FALSE(MemberNameExists("M2", U("李四")));
}

TEST_F(DBFunTest, HasBillsOnlyOnceAMasterIsStored) {
    // Only djm rows count. A voided row in djm2 or a held row in djm3 alone still gives false.
    EXPECT_FALSE(HasBills());
    exec("insert into djm2(pid) values(1)");
    exec("insert into djm3(pid) values(1)");
    EXPECT_FALSE(HasBills());
    exec("insert into djm(pid) values(5)");
    EXPECT_TRUE(HasBills());
}

// Quick searches --------------------------------------------------------------------------------

// What LIKE '%text%' means, computed without the database: the text occurs
// literally, ASCII letters in either case, every other character exactly.
QString AsciiLower(const QString& s) {
    // Adds 32 to 'A' through 'Z' only, e.g. 'Z' (90) becomes 'z' (122). 'Ä' and every other
    // character are left as they are, just as LIKE folds only ASCII letters.
    QString out = s;
    for (QChar& c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

// Twelve goods chosen to contain LIKE wildcards, quotes, a backslash, an emoji, a tab, runs of
// spaces, accented letters in both cases, a lower-case code, and Null as well as empty columns.
class GoodsSearchTest : public DBFunTest {
protected:
    void SetUp() override {
        DBFunTest::SetUp();
        // Each entry is spno, spname, spmodal, barcode, hlpcode in addGoods order. {} is Null and
        // stored as NULL; "" is stored as empty text.
        rows = {
            {"G001", U("100%纯果汁"), "1_000ml", "6901234567892", "BFCGZ"},
            {"G002", U("O'Neil's 饼干"), "a\\b", "6901234567809", "ONEIL"},
            {"G003", U("可口可乐"), "330ml*24", "6928804011173", "KKKL"},
            {"G004", U("Cola 可乐 ZERO"), "2L", "12", "kl"},
            {"G005", U("百事可乐"), "600ML", "6934024512345", "BSKL"},
            {"G006", U("喜茶🍵 限定\"款\""), "x\"y", {}, {}},
            {"G007", U("Äpfel"), U("ÄÖÜ"), "A-1", "APF"},
            {"G008", U("äpfel"), U("äöü"), "a-1", "apf"},
            {"G009", U("  两个  空格"), "\t", "690123456789", "KG"},
            {"G010", U("牛奶 1L"), {}, "0000000000000", "NN"},
            {"g011", U("小写编码"), "", "", ""},
            {"G012", U("可乐味饮料"), "6901234", "6901235", "KLWYL"},
        };
        for (const auto& r : rows)
            addGoods(r[0], r[1], r[2], r[3], r[4]);
    }

    // Count and first code by the oracle above.
    std::pair<int, QString> expected(const QString& text) const {
        // Counts rows where any non-null column contains the text after ASCII lower-casing, and
        // keeps the smallest code. For example "kl" hits G003 (KKKL), G004 (kl), G005 (BSKL) and
        // G012 (KLWYL), giving 4 and G003.
        int n = 0;
        QString first;
        for (const auto& r : rows) {
            bool hit = false;
            for (const QString& v : r)
                hit = hit || (!v.isNull() && AsciiLower(v).contains(AsciiLower(text)));
            if (hit) {
                ++n;
                // QString ordering compares UTF-16 units, so upper-case codes sort before "g011",
                // as in an ordinary text sort.
                if (first.isEmpty() || r[0] < first)
                    first = r[0];
            }
        }
        return {n, first};
    }

    void expectSameAsScan(const QString& text) {
        SCOPED_TRACE(text.toStdString());
        const auto [n, first] = expected(text);
        // The sentinel shows that FindGoods leaves the code alone when nothing matches, and
        // otherwise sets it to the first matching code.
        QString code = QStringLiteral("unchanged");
        EXPECT_EQ(FindGoods(text, code), n);
        EXPECT_EQ(code, n ? first : QStringLiteral("unchanged"));
    }

    // The oracle's copy of goods. A test that changes goods must change these rows the same way,
    // or expected() goes stale.
    std::vector<std::array<QString, 5>> rows;
};

TEST_F(GoodsSearchTest, TypedTextMatchesLiterallyAnywhere) {
    struct Case {
        QString text;
        int n;
        const char* first;
    };
    // Each expected count and first code is also checked against the oracle below, so this table
    // cannot drift from the stored rows unnoticed.
    const Case cases[] = {
        {"6901234567892", 1, "G001"},  // a whole bar code
        {"690123456780", 1, "G002"},   // most of one
        {"6901234", 4, "G001"},        // in bar codes and in a model
        {"%", 1, "G001"},              // "%" is a character, not "anything"
        {"_", 1, "G001"},
        {"1_0", 1, "G001"},            // not "1", any character, "0"
        {"\\", 1, "G002"},
        {"a\\b", 1, "G002"},
        {"'", 1, "G002"},
        {"O'Neil's", 1, "G002"},
        {"\"", 1, "G006"},
        {"\"款\"", 1, "G006"},
        {U("可乐"), 4, "G003"},          // two characters: scanned
        {U("可口可"), 1, "G003"},        // three: trigram index
        {U("可乐味饮料"), 1, "G012"},
        {U("🍵"), 1, "G006"},
        {U("茶🍵 限"), 1, "G006"},
        {"cola", 1, "G004"},           // ASCII letters in either case
        {"ZERO", 1, "G004"},
        {"zErO", 1, "G004"},
        {"kl", 4, "G003"},
        {"KKKL", 1, "G003"},
        {U("äpfel"), 1, "G008"},       // other letters exactly
        {U("ÄPFEL"), 1, "G007"},
        {U("äöü"), 1, "G008"},
        {"a-1", 2, "G007"},
        {"  ", 1, "G009"},
        {U("  两个  空格"), 1, "G009"},
        {"\t", 1, "G009"},
        {"G011", 1, "g011"},           // codes too match in either case
        {"000000", 1, "G010"},
        {"00000000000000", 0, ""},     // longer than anything stored
        {"ml", 3, "G001"},
        {U("不存在的商品"), 0, ""},
        {"zz", 0, ""},
        {"z", 2, "G001"},
        // The short search text joins the columns with char(1): never found across two.
        {QString(QChar(1)), 0, ""},
        {QStringLiteral("L") + QChar(1), 0, ""},
        {QStringLiteral("L") + QChar(1) + QStringLiteral("1"), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto oracle = expected(c.text);
        // Fails when the hand-written number disagrees with the scan, which is separate from
        // FindGoods disagreeing.
        EXPECT_EQ(oracle.first, c.n) << "the table itself is wrong";
        QString code = QStringLiteral("unchanged");
        EXPECT_EQ(FindGoods(c.text, code), c.n);
        EXPECT_EQ(code, c.n ? U(c.first) : QStringLiteral("unchanged"));
    }
}

TEST_F(GoodsSearchTest, EverySubstringFindsWhatAScanFinds) {
    // Every piece of every stored value, in its own case and with ASCII case flipped:
    // scan (1-2 characters), trigram index (3-5) and 6-character pieces (6 and more).
    QStringList texts;
    // Pieces are cut by code point through toUcs4, so the emoji, a surrogate pair in UTF-16, is
    // never split in half.
    for (const auto& r : rows)
        for (const QString& v : r) {
            const QList<uint> cps = v.toUcs4();
            for (qsizetype i = 0; i < cps.size(); ++i)
                for (qsizetype len = 1; i + len <= cps.size(); ++len) {
                    // toUcs4 yields uint values while fromUcs4 takes char32_t; both are 32-bit
                    // code points, hence the cast.
                    const QString piece = QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData() + i), len);
                    // toUpper is full Unicode, so "äpfel" also yields "ÄPFEL"; the oracle then
                    // treats that as a different text and expects a different hit.
                    texts << piece << piece.toUpper() << AsciiLower(piece);
                }
        }
    texts.removeDuplicates();
    // Guards against the loops producing too few texts for the run to mean anything.
    ASSERT_GT(texts.size(), 500);
    for (const QString& t : texts)
        expectSameAsScan(t);
}

TEST_F(GoodsSearchTest, IndexFollowsInsertsUpdatesAndDeletes) {
    QString code;
    // After the update, the old name and bar code must no longer be found and the new ones must
    // be.
    exec("update goods set spname='Pepsi Max 0', barcode='6999999999991' where spno='G005'");
    EXPECT_EQ(FindGoods("6934024512345", code), 0);
    EXPECT_EQ(FindGoods(U("百事可乐"), code), 0);
    EXPECT_EQ(FindGoods("6999999999991", code), 1);
    EXPECT_EQ(code, "G005");
    EXPECT_EQ(FindGoods("pepsi max", code), 1);

    // The code column itself changes, so the index must follow a change of key as well as of the
    // text columns.
    exec("update goods set spno='H005' where spno='G005'"); // the code itself changes
    EXPECT_EQ(FindGoods("6999999999991", code), 1);
    EXPECT_EQ(code, "H005");
    EXPECT_EQ(FindGoods("G005", code), 0);

    exec("update goods set cbsl=5, cbje=10 where spno='H005'"); // other columns leave the index alone
    // After the delete, G003's bar code and trigram stop matching until G099 reuses the same bar
    // code.
    exec("delete from goods where spno='G003'");
    EXPECT_EQ(FindGoods("6928804011173", code), 0);
    EXPECT_EQ(FindGoods(U("可口可"), code), 0);
    addGoods("G099", U("新品可口可乐"), "1L", "6928804011173", "XPKKKL");
    EXPECT_EQ(FindGoods("6928804011173", code), 1);
    EXPECT_EQ(code, "G099");

    // Erasing G003 at index 2 moves G005 to index 3, so rows[3] is the updated G005, now H005. The
    // oracle now mirrors every change made to goods above.
    rows.erase(rows.begin() + 2);
    rows[3] = {"H005", "Pepsi Max 0", "600ML", "6999999999991", "BSKL"};
    rows.push_back({"G099", U("新品可口可乐"), "1L", "6928804011173", "XPKKKL"});
    for (const char* t : {"6999", "PEPSI", "kkkl", "ML", "6928804011173", "G0", "H00"})
        expectSameAsScan(t);
    // The search copy mirrors goods, and FTS5 finds its index consistent with the copy.
    const QString five = QStringLiteral("select spno, spname, spmodal, barcode, hlpcode from %1 order by spno");
    EXPECT_EQ(dump("(" + five.arg("goods") + ")"), dump("(" + five.arg("goods_fts_doc") + ")"));
    // Each goods_fts_text row must hold spno, spname, spmodal, barcode and hlpcode joined by
    // char(1), with NULL written as empty. For G010 that is its code, name, an empty model, its
    // bar code and NN.
    EXPECT_EQ(dump("(select spno, spno||char(1)||ifnull(spname,'')||char(1)||ifnull(spmodal,'')||char(1)||"
                   "ifnull(barcode,'')||char(1)||ifnull(hlpcode,'') from goods order by spno)"),
              dump("(select spno, t from goods_fts_text order by spno)"));
    // FTS5 reports an error for this command when the index does not agree with its content, and
    // exec would then fail the test.
    exec("insert into goods_fts(goods_fts, rank) values('integrity-check', 1)");

    // A rebuild gives the same answers.
    RebuildGoodsSearchIndex();
    // The same check after the rebuild, followed by searches of each kind that must still match
    // the scan.
    exec("insert into goods_fts(goods_fts, rank) values('integrity-check', 1)");
    for (const QString& t : {QStringLiteral("6999999999991"), QStringLiteral("PEPSI"), U("可口可"), QStringLiteral("kl")})
        expectSameAsScan(t);
}

TEST_F(GoodsSearchTest, ADatabaseWithoutTheShortSearchTextGetsItWhenOpened) {
    // As a database made by an earlier version: no search text, no triggers.
    exec("drop trigger goods_fts_text_ai");
    exec("drop trigger goods_fts_text_ad");
    exec("drop trigger goods_fts_text_au");
    exec("drop table goods_fts_text");
    // Reconnecting must recreate goods_fts_text and fill it with one row per goods row.
    dm->Connect(dbPath());
    EXPECT_EQ(count("goods_fts_text"), int(rows.size()));
    for (const char* t : {"kl", "z", "L", "6901234"})
        expectSameAsScan(t);
    // The new row is found only if Connect also recreated the insert trigger.
    addGoods("G100", U("新到可乐"), "", "", ""); // and it is kept up to date from then on
    rows.push_back({"G100", U("新到可乐"), "", "", ""});
    expectSameAsScan(U("可乐"));
    dm->Connect(dbPath()); // a second opening changes nothing
    EXPECT_EQ(count("goods_fts_text"), int(rows.size()));
}

TEST_F(GoodsSearchTest, FilterWorksInsideThePickersJoin) {
    exec(U("insert into goodstype(typeno, typename) values('01', '饮料')"));
    exec("update goods set typeno='01'");
    for (const QString& text : {U("可乐"), U("可口可乐"), QStringLiteral("6901234")}) {
        // "g" is the alias the join below uses; the filter supplies the table text, the condition
        // and the sort key for it.
        const GoodsSearch s = GoodsSearchFilter(text, "g");
        Query q(dm->conn);
        q.setSql("select g.spno, t.typename, g.hlpcode as hlpcode from " + s.table + " left join goodstype t "
                 "on g.typeno=t.typeno where " + s.condition + " order by " + s.key);
        // The condition carries placeholders, so the filter's values are bound before the query is
        // opened.
        s.bindTo(q);
        q.open();
        EXPECT_EQ(q.recordCount(), expected(text).first) << text.toStdString();
    }
    // An alias containing SQL text throws SqlError rather than being pasted into the condition.
    EXPECT_THROW(GoodsSearchFilter("x", "g;drop"), SqlError);
}

TEST_F(DBFunTest, FindSellerMatchesLiterallyInCodeOrder) {
    // Names hold '%' and '_' so the seller search must treat them as literal characters too.
    exec(U("insert into seller(sellerno, sellername, hlpcode) values"
           "('S2', '100%优质供应', 'YZGY'), ('S1', '甲_乙公司', 'JYGS'), ('S3', '丙公司', 'BGS')"));
    QString no = "x", name = "y";
    // "公司" matches S1 and S3, so the count is 2 and the outputs get S1, the lowest code, with its
    // name.
    EXPECT_EQ(FindSeller(U("公司"), no, name), 2);
    EXPECT_EQ(no, "S1");
    EXPECT_EQ(name, U("甲_乙公司"));
    EXPECT_EQ(FindSeller("%", no, name), 1);
    EXPECT_EQ(no, "S2");
    EXPECT_EQ(FindSeller("_", no, name), 1);
    EXPECT_EQ(no, "S1");
    // The lower-case "bgs" still finds the help code BGS.
    EXPECT_EQ(FindSeller("bgs", no, name), 1);
    EXPECT_EQ(no, "S3");
    no = "x";
    name = "y";
    // No seller contains a quote, so the count is 0 and both outputs keep their preset values.
    EXPECT_EQ(FindSeller("'", no, name), 0);
    EXPECT_EQ(no, "x");
    EXPECT_EQ(name, "y");
}

// Bill ids and numbers ----------------------------------------------------------------------------

TEST_F(DBFunTest, NewBillIdCountsVoidedBillsAndNeverReusesThem) {
    // An empty database starts at id 1.
    EXPECT_EQ(NewBillId(), 1);
    addGoods("G1");
    addBill(1, "101", {{"G1", 2.0, 1.0}});
    EXPECT_EQ(NewBillId(), 2);
    ASSERT_TRUE(VoidBill(1));
    EXPECT_EQ(count("djm"), 0);
    // The voided bill moved to djm2 still counts, so id 2 is not handed out again.
    EXPECT_EQ(NewBillId(), 2);
    exec("insert into djm2(pid) values(40)");
    exec("insert into djm(pid) values(7)");
    // The new id is the highest pid over djm and djm2 plus one: max(40, 7) + 1 = 41.
    EXPECT_EQ(NewBillId(), 41);

    // Held ids come from djm3 alone: empty gives 1, and pid 9 gives 10, while bill ids stay at 41.
    EXPECT_EQ(NewHeldBillId(), 1);
    exec("insert into djm3(pid) values(9)");
    EXPECT_EQ(NewHeldBillId(), 10); // held bills count on their own
    EXPECT_EQ(NewBillId(), 41);
}

TEST_F(DBFunTest, NewBillNoPadsAndNeverCuts) {
    setNumbering("101", "CG", 6, 41);
    // prefix + (maxno + 1) padded with zeros to len digits: 41 + 1 = 42, padded to six gives
    // CG000042.
    EXPECT_EQ(NewBillNo("101"), "CG000042");
    EXPECT_EQ(NewBillNo("101"), "CG000042"); // reading does not consume
    setNumbering("101", "CG", 2, 99);
    // 99 + 1 = 100 has three digits, more than len 2, and is kept whole rather than cut.
    EXPECT_EQ(NewBillNo("101"), "CG100");
    setNumbering("101", "", 0, 0);
    // Empty, zero or NULL numbering gives "1" with no prefix.
    EXPECT_EQ(NewBillNo("101"), "1");
    exec("update djparams set prefix=null, len=null, maxno=null where djtype='101'");
    EXPECT_EQ(NewBillNo("101"), "1");

    exec("delete from djparams where djtype='999'");
    // A type without a numbering row also gives "1" every time, so nothing is stored for it.
    EXPECT_EQ(NewBillNo("999"), "1");
    EXPECT_EQ(NewBillNo("999"), "1");
}

// Stock posting ---------------------------------------------------------------------------------------

TEST_F(DBFunTest, PostingCreatesTheRowAndUnpostingReturnsToZero) {
    addGoods("G1");
    addBill(1, "101", {{"G1", 3.5, 2.0}});
    ASSERT_EQ(count("bala"), 0);
    // Mode 2 adds the bill's quantities to the type's counter, creating the bala row first if it
    // is missing; mode 1 takes them back.
    PostBillStock(1, 2);
    EXPECT_EQ(count("bala"), 1);
    EXPECT_DOUBLE_EQ(bala("G1", "grsl").toDouble(), 3.5);
    for (const char* other : {"qcsl", "qcje", "fgsl", "xssl", "fxsl", "lssl", "pdsl", "pccode"})
        EXPECT_FALSE(bala("G1", other).isValid()) << other; // the new row has only spno
    PostBillStock(1, 1);
    EXPECT_DOUBLE_EQ(bala("G1", "grsl").toDouble(), 0.0);
    // A row whose counters are back to zero reads as stock 0.
    EXPECT_DOUBLE_EQ(GetStockQty("G1"), 0.0);
}

TEST_F(DBFunTest, EachBillTypeMovesItsOwnCounter) {
    struct Case {
        const char* type;
        const char* counter; // nullptr: the type has none
    };
    const Case cases[] = {{"101", "grsl"}, {"102", "fgsl"}, {"201", "xssl"}, {"202", "fxsl"}, {"203", "lssl"},
                          {"302", "pdsl"}, {"301", nullptr},  {"501", nullptr},  {"999", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        exec("delete from bala");
        exec("delete from djd");
        exec("delete from djm");
        // Every counter starts at 1, so the moved counter reads 1 + 4 = 5 and every other one
        // stays 1.
        exec("insert into bala(spno, grsl, fgsl, xssl, fxsl, lssl, pdsl) values('G1', 1, 1, 1, 1, 1, 1)");
        // G2 has no bala row and a line of -1, so it shows whether a row is created and whether
        // negative lines post as they are.
        addBill(1, c.type, {{"G1", 4.0, 1.0}, {"G2", -1.0, 1.0}});
        PostBillStock(1, 2);
        for (const char* col : {"grsl", "fgsl", "xssl", "fxsl", "lssl", "pdsl"}) {
            const bool moved = c.counter && QLatin1String(col) == QLatin1String(c.counter);
            EXPECT_DOUBLE_EQ(bala("G1", col).toDouble(), moved ? 5.0 : 1.0) << col;
        }
        if (c.counter)
            EXPECT_DOUBLE_EQ(bala("G2", c.counter).toDouble(), -1.0);
        else
            EXPECT_EQ(count("bala where spno='G2'"), 0); // nothing at all is posted
    }
}

TEST_F(DBFunTest, FrontDeskSaleAndReturnLinesNet) {
    // A NULL lssl is read as 0, so 3 - 1 gives 2.
    exec("insert into bala(spno, lssl) values('G1', null)");
    addBill(1, "203", {{"G1", 3.0, 2.5}, {"G1", -1.0, 2.5}});
    PostBillStock(1, 2);
    EXPECT_DOUBLE_EQ(bala("G1", "lssl").toDouble(), 2.0);
    // lssl is subtracted from stock, so 2 sold at the front desk leaves -2.
    EXPECT_DOUBLE_EQ(GetStockQty("G1"), -2.0);
}

TEST_F(DBFunTest, PostingReadsNullQuantitiesAsZeroAndSkipsLinesWithoutItem) {
    // The NULL quantity adds 0, and the line with an empty code is skipped.
    addBill(1, "101", {{"G1", QVariant(), 1.0}, {"G1", 2.0, 1.0}, {"", 5.0, 1.0}});
    // A line with a NULL code is skipped as well, so bala ends with the G1 row only.
    exec("insert into djd(pid, xh, spno, sl) values(1, 9, null, 7)");
    PostBillStock(1, 2);
    EXPECT_DOUBLE_EQ(bala("G1", "grsl").toDouble(), 2.0);
    EXPECT_EQ(count("bala"), 1);
    // Posting a pid that has no lines changes nothing.
    PostBillStock(42, 2); // no such bill
    EXPECT_EQ(count("bala"), 1);
}

// Void and reversal --------------------------------------------------------------------------------------

TEST_F(DBFunTest, VoidMovesTheBillAndTakesItsStockBack) {
    addBill(1, "101", {{"G1", 10.0, 5.0}, {"G2", 1.0, 3.0}});
    addBill(2, "101", {{"G1", 4.0, 5.0}});
    // After both postings G1's grsl is 14 and G2's is 1; voiding bill 1 must bring them to 4 and
    // 0.
    PostBillStock(1, 2);
    PostBillStock(2, 2);
    // Snapshots taken before the void; djm2 and djd2 must match them row for row.
    const QString master = dump("djm where pid=1");
    const QString lines = dump("djd where pid=1");

    // A successful void leaves the error text unwritten.
    QString error = "untouched";
    ASSERT_TRUE(VoidBill(1, &error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(dump("djm2"), master);
    EXPECT_EQ(dump("djd2"), lines);
    EXPECT_EQ(count("djm where pid=1"), 0);
    EXPECT_EQ(count("djd where pid=1"), 0);
    EXPECT_EQ(count("djm"), 1);
    EXPECT_DOUBLE_EQ(bala("G1", "grsl").toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(bala("G2", "grsl").toDouble(), 0.0);

    // The bill is no longer in djm, so a second void fails and reports why.
    EXPECT_FALSE(VoidBill(1, &error)); // already gone
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DBFunTest, FailedVoidLeavesEverythingAsItWas) {
    addBill(1, "101", {{"G1", 10.0, 5.0}});
    PostBillStock(1, 2);
    // A line of the same key already among the voided lines: the copy of the lines
    // fails after the stock has been taken back and the master copied.
    exec("insert into djd2(pid, xh, spno) values(1, 1, 'OLD')");
    // Every table the void touches is dumped, so a partial change anywhere would show.
    const QStringList tables{"djm", "djd", "djm2", "djd2", "bala"};
    QStringList before;
    for (const QString& t : tables)
        before << dump(t);

    QString error;
    EXPECT_FALSE(VoidBill(1, &error));
    EXPECT_FALSE(error.isEmpty());
    for (int i = 0; i < tables.size(); ++i)
        EXPECT_EQ(dump(tables[i]), before[i]) << tables[i].toStdString();
    // A failure must also leave no open transaction and both shared queries closed.
    EXPECT_FALSE(dm->conn.inTransaction());
    EXPECT_FALSE(dm->qryExec.isOpen());
    EXPECT_FALSE(dm->qryExec2.isOpen());

    // A caller's own open transaction is not ours to use or to roll back.
    {
        // The caller's open transaction: VoidBill still fails and leaves that transaction open, so
        // t.commit keeps the caller's own djm3 insert, as the count after the block shows.
        Transaction t(dm->conn);
        exec("insert into djm3(pid) values(77)");
        EXPECT_FALSE(VoidBill(1, &error));
        EXPECT_TRUE(dm->conn.inTransaction());
        t.commit();
    }
    EXPECT_EQ(count("djm3 where pid=77"), 1);
}

TEST_F(DBFunTest, VoidCopiesColumnsByNameNotByPosition) {
    // Added columns land in different orders in djm and djm2.
    exec("alter table djm add column xa text");
    exec("alter table djm add column xb text");
    exec("alter table djm2 add column xb text");
    exec("alter table djm2 add column xa text");
    addBill(1, "101", {{"G1", 1.0, 1.0}});
    exec("update djm set xa='A', xb='B' where pid=1");
    ASSERT_TRUE(VoidBill(1));
    // "AB" shows each value landed in the djm2 column of the same name.
    EXPECT_EQ(scalar("select xa || xb from djm2 where pid=1").toString(), "AB");
}

TEST_F(DBFunTest, ReverseBooksANegativeCopyDatedToday) {
    setNumbering("101", "CG", 6, 41);
    addGoods("G1");
    addBill(5, "101", {{"G1", 10.0, 5.0}}, "CG000041");
    // zlje must be copied unchanged and score must stay NULL, not become 0.
    exec("update djm set zlje=1.5, score=null where pid=5");
    // cbje is negated on the copy, while outsl is copied as it is.
    exec("update djd set cbje=48, outsl=3 where pid=5");
    PostBillStock(5, 2);
    ASSERT_DOUBLE_EQ(bala("G1", "grsl").toDouble(), 10.0);

    const QString no = NewBillNo("101");
    ASSERT_EQ(no, "CG000042");
    QString error;
    // ReverseBill(source, new id, new number, type, error) writes a negative copy of bill 5 as pid
    // 6, numbered CG000042.
    ASSERT_TRUE(ReverseBill(5, NewBillId(), no, "101", &error)) << error.toStdString();

    Query m(dm->conn);
    m.setSql("select * from djm where pid=6");
    m.open();
    ASSERT_EQ(m.recordCount(), 1);
    EXPECT_EQ(m.fieldText("djtype"), "101");
    EXPECT_EQ(m.fieldText("djno"), "CG000042");
    // The copy is dated today at midnight, in the same yyyy-MM-dd HH:mm:ss text as every stored
    // date.
    EXPECT_EQ(m.fieldText("djdate"), QDate::currentDate().toString("yyyy-MM-dd") + " 00:00:00");
    // Amounts are negated: 10 × 5 = 50 becomes -50 on hjje, skje, sl × price and je.
    EXPECT_DOUBLE_EQ(m.fieldFloat("hjje"), -50.0);
    EXPECT_DOUBLE_EQ(m.fieldFloat("skje"), -50.0);
    EXPECT_DOUBLE_EQ(m.fieldFloat("zlje"), 1.5); // copied, not negated
    EXPECT_EQ(m.fieldText("psn_dj"), "admin");
    EXPECT_EQ(m.fieldText("sellerno"), "S01");
    EXPECT_EQ(m.fieldText("mm"), "note");
    EXPECT_FALSE(m.field("score").isValid());

    Query d(dm->conn);
    d.setSql("select * from djd where pid=6");
    d.open();
    ASSERT_EQ(d.recordCount(), 1);
    EXPECT_EQ(d.fieldText("xh"), "1");
    EXPECT_EQ(d.fieldText("spno"), "G1");
    EXPECT_DOUBLE_EQ(d.fieldFloat("sl"), -10.0);
    EXPECT_DOUBLE_EQ(d.fieldFloat("je"), -50.0);
    EXPECT_DOUBLE_EQ(d.fieldFloat("cbje"), -48.0);
    EXPECT_DOUBLE_EQ(d.fieldFloat("price"), 5.0);
    EXPECT_DOUBLE_EQ(d.fieldFloat("inprice"), 5.0);
    EXPECT_DOUBLE_EQ(d.fieldFloat("outsl"), 3.0);
    EXPECT_EQ(d.fieldText("pccode"), "P1");

    // The reversal stored its number, moving maxno from 41 to 42, so the next number is CG000043.
    EXPECT_EQ(scalar("select maxno from djparams where djtype='101'").toInt(), 42);
    EXPECT_EQ(NewBillNo("101"), "CG000043");
    // Posting the reversal took back bill 5's 10 units, and bill 5 itself stays in djm.
    EXPECT_DOUBLE_EQ(bala("G1", "grsl").toDouble(), 0.0);
    EXPECT_EQ(count("djm where pid=5"), 1); // the source stays
}

TEST_F(DBFunTest, AReversalTakesItsIdAndNumberInsideItsTransaction) {
    setNumbering("101", "CG", 6, 41);
    addGoods("G1");
    addBill(5, "101", {{"G1", 10.0, 5.0}}, "CG000041");
    PostBillStock(5, 2);
    // The window looked at the next id and number; then another till saved bill 6, CG000042.
    ASSERT_EQ(NewBillId(), 6);
    // Bill 6 and number CG000042 are now taken, as a save on another till would leave them.
    addBill(6, "101", {{"G1", 1.0, 5.0}}, "CG000042");
    exec("update djparams set maxno=42 where djtype='101'");

    QString error;
    // Passing id 0 and a Null number makes ReverseBill pick both itself: pid 7 and CG000043, with
    // maxno raised to 43.
    ASSERT_TRUE(ReverseBill(5, 0, QString(), "101", &error)) << error.toStdString();
    EXPECT_EQ(scalar("select djno from djm where hcfrom=5").toString(), "CG000043");
    EXPECT_EQ(scalar("select pid from djm where hcfrom=5").toInt(), 7);
    // The source's hcpid and the copy's hcfrom link the two bills.
    EXPECT_EQ(scalar("select hcpid from djm where pid=5").toInt(), 7);
    EXPECT_EQ(scalar("select maxno from djparams where djtype='101'").toInt(), 43);
}

TEST_F(DBFunTest, AReversedBillAndItsCopyAreClosedForVoidAndReversal) {
    addBill(5, "101", {{"G1", 10.0, 5.0}});
    PostBillStock(5, 2);
    ASSERT_TRUE(ReverseBill(5, 6, "CG6", "101"));
    EXPECT_EQ(scalar("select hcpid from djm where pid=5").toInt(), 6);
    EXPECT_EQ(scalar("select hcfrom from djm where pid=6").toInt(), 5);
    EXPECT_FALSE(scalar("select hcpid from djm where pid=6").isValid());
    // ReversalRefusal(pid, action) returns the message that forbids the action, or empty text for
    // a bill with no link.
    EXPECT_EQ(ReversalRefusal(5, "红冲"), "单据已红冲，不能红冲");
    EXPECT_EQ(ReversalRefusal(6, "作废"), "红冲单据不能作废");
    EXPECT_EQ(ReversalRefusal(99, "作废"), "");

    // A second reversal or a void of either bill would move the stock again.
    const QString before = dump("bala") + dump("djm");
    QString error;
    EXPECT_FALSE(ReverseBill(5, 7, "CG7", "101", &error));
    EXPECT_EQ(error, "单据已红冲，不能红冲");
    EXPECT_FALSE(ReverseBill(6, 7, "CG7", "101", &error));
    EXPECT_EQ(error, "红冲单据不能红冲");
    // Voiding either linked bill is refused, and so is a second reversal of either one.
    EXPECT_FALSE(VoidBill(5, &error));
    EXPECT_EQ(error, "单据已红冲，不能作废");
    EXPECT_FALSE(VoidBill(6, &error));
    EXPECT_EQ(dump("bala") + dump("djm"), before);
    EXPECT_DOUBLE_EQ(bala("G1", "grsl").toDouble(), 0.0);
}

TEST_F(DBFunTest, ReverseCopiesAddedColumnsAndReadsNullAmountsAsZero) {
    exec("alter table djd add column extra text");
    // The source is never posted, so the lssl of -2 comes from posting the reversal alone.
    addBill(1, "203", {{"G1", 2.0, 3.0}});
    exec("update djm set hjje=null, skje=null where pid=1");
    exec("update djd set extra='kept', cbje=null where pid=1");
    ASSERT_TRUE(ReverseBill(1, 2, "LS9", "203"));
    // The added extra column is copied to the reversal's lines by name.
    EXPECT_EQ(scalar("select extra from djd where pid=2").toString(), "kept");
    // A NULL hjje is negated as 0 and written as a value, not left NULL; a NULL cbje is likewise
    // written as a value.
    EXPECT_DOUBLE_EQ(scalar("select hjje from djm where pid=2").toDouble(), 0.0);
    EXPECT_TRUE(scalar("select hjje from djm where pid=2").isValid());
    EXPECT_TRUE(scalar("select cbje from djd where pid=2").isValid());
    EXPECT_DOUBLE_EQ(bala("G1", "lssl").toDouble(), -2.0);
}

TEST_F(DBFunTest, FailedReverseLeavesEverythingAsItWas) {
    setNumbering("101", "CG", 6, 41);
    addBill(5, "101", {{"G1", 10.0, 5.0}});
    addBill(6, "101", {{"G2", 1.0, 1.0}});
    PostBillStock(5, 2);
    const QStringList tables{"djm", "djd", "djparams", "bala"};
    QStringList before;
    for (const QString& t : tables)
        before << dump(t);

    struct Case {
        int source, target;
        const char* number;
    };
    // Each case fails at a different step: the target id already exists, the number has no digits
    // to store, or the source bill is missing.
    for (const Case& c : {Case{5, 6, "CG000042"},   // the new id is taken
                          Case{5, 7, "CGXX"},       // the number has no numeric part
                          Case{99, 7, "CG000042"}}) // no such bill
    {
        SCOPED_TRACE(c.number);
        QString error;
        EXPECT_FALSE(ReverseBill(c.source, c.target, c.number, "101", &error));
        EXPECT_FALSE(error.isEmpty());
        for (int i = 0; i < tables.size(); ++i)
            EXPECT_EQ(dump(tables[i]), before[i]) << tables[i].toStdString();
        // Each failure leaves all four tables as they were and no transaction open.
        EXPECT_FALSE(dm->conn.inTransaction());
    }
}

// Stock and item values -------------------------------------------------------------------------------------

TEST_F(DBFunTest, StockQuantityAddsAndSubtractsEveryCounter) {
    exec("insert into bala(spno, qcsl, grsl, fgsl, xssl, fxsl, lssl, pdsl) values('G1', 100, 20, -3, 7, -2, 11, 4)");
    // Stock is qcsl + grsl + fgsl + pdsl - xssl - fxsl - lssl: 100 + 20 - 3 + 4 - 7 + 2 - 11 =
    // 105.
    EXPECT_DOUBLE_EQ(GetStockQty("G1"), 100 + 20 - 3 + 4 - 7 + 2 - 11);
    exec("insert into bala(spno, grsl) values('G2', 6)");
    EXPECT_DOUBLE_EQ(GetStockQty("G2"), 6.0);
    // A missing bala row reads as stock 0.
    EXPECT_DOUBLE_EQ(GetStockQty("NONE"), 0.0);
    // The same figure inside a select, with a missing row read as 0.
    for (const char* spno : {"G1", "G2", "NONE"})
        EXPECT_DOUBLE_EQ(scalar("select " + StockQtySql("b") +
                                " from (select :s as spno) g left join bala b on b.spno=g.spno",
                                {{"s", spno}})
                             .toDouble(),
                         GetStockQty(spno))
            << spno;
    // An alias carrying SQL text throws SqlError instead of being built into the expression.
    EXPECT_THROW(StockQtySql("b; drop table bala"), SqlError);
}

TEST_F(DBFunTest, GoodsFieldReadsOneNumberOrZero) {
    // A NULL price reads as 0, and so does a missing item.
    exec("insert into goods(spno, lsprice, vipprice) values('G1', 12.5, null)");
    EXPECT_DOUBLE_EQ(GetGoodsField("G1", "lsprice"), 12.5);
    EXPECT_DOUBLE_EQ(GetGoodsField("G1", "vipprice"), 0.0);
    EXPECT_DOUBLE_EQ(GetGoodsField("NONE", "lsprice"), 0.0);
    // Both a column text carrying SQL and an unknown column name throw SqlError.
    EXPECT_THROW(GetGoodsField("G1", "lsprice from goods union select 99 --"), SqlError);
    EXPECT_THROW(GetGoodsField("G1", "nosuchcolumn"), SqlError);
}

TEST_F(DBFunTest, EnsureBalaRowsAddsMissingRowsOnly) {
    exec("insert into bala(spno, qcsl) values('G1', 5)");
    // G1 already has a row with qcsl 5; G2 appears in two bills and must get just one row.
    addBill(1, "101", {{"G1", 1.0, 1.0}, {"G2", 1.0, 1.0}, {"", 1.0, 1.0}});
    addBill(2, "203", {{"G2", 1.0, 1.0}, {"G3", 1.0, 1.0}});
    exec("insert into djd(pid, xh, spno) values(1, 9, null)");
    // A djd line whose pid has no djm master adds no bala row.
    exec("insert into djd(pid, xh, spno) values(50, 1, 'ORPHAN')"); // a line without master
    EnsureBalaRows();
    // Only G1, G2 and G3 appear: G1 keeps its opening 5, the new rows hold just spno, and empty or
    // NULL codes get no row.
    EXPECT_EQ(dump("bala"), "G1|5|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>\n"
                            "G2|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>\n"
                            "G3|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>");
    // A second call finds every row present and adds nothing.
    EnsureBalaRows();
    EXPECT_EQ(count("bala"), 3);
}

// Members, modules, rights, held bills -------------------------------------------------------------------------

TEST_F(DBFunTest, ANewMemberCardIsDatedTheDayItIsMade) {
    // The member windows leave createdate out of the row they write.
    const QDate before = QDate::currentDate();
    exec(U("insert into member(membercode, membername, state) values('M1', '张三', '正常')"));
    const QString made = scalar("select createdate from member where membercode='M1'").toString();
    // The row is written without createdate, yet it gets a 19-character date and time.
    EXPECT_EQ(made.size(), 19) << made.toStdString(); // yyyy-MM-dd HH:mm:ss, as every stored date
    const QDate day = QDate::fromString(made.left(10), Qt::ISODate);
    // Today is read before and after the insert, so a run crossing midnight still passes.
    EXPECT_TRUE(day == before || day == QDate::currentDate()) << made.toStdString();
    // An explicit createdate is stored as given.
    exec("insert into member(membercode, createdate) values('M2', '2020-01-02 00:00:00')");
    EXPECT_EQ(scalar("select createdate from member where membercode='M2'").toString(), "2020-01-02 00:00:00");
}

TEST_F(DBFunTest, MemberScoreIsOpeningPlusEarned) {
    // Score is qcscore + hjscore with NULL read as 0: M1 is 10 + 2.5 = 12.5, M2 is 3 and M3 is 0.
    exec("insert into member(membercode, qcscore, hjscore) values('M1', 10, 2.5), ('M2', null, 3), ('M3', null, null)");
    double score = -1;
    GetMemberScore("M1", score);
    EXPECT_DOUBLE_EQ(score, 12.5);
    GetMemberScore("M2", score);
    EXPECT_DOUBLE_EQ(score, 3.0);
    GetMemberScore("M3", score);
    EXPECT_DOUBLE_EQ(score, 0.0);
    // The -1 preset shows that a missing member still sets the score, to 0.
    score = -1;
    GetMemberScore("NONE", score);
    EXPECT_DOUBLE_EQ(score, 0.0);
}

TEST_F(DBFunTest, ModuleNameAndRightsOfTheOperatorLoggedIn) {
    exec(U("insert into modules(moduleid, modulename) values(901, '测试组')"));
    EXPECT_EQ(GetModuleName(901), U("测试组"));
    // A module id with no row gives empty text.
    EXPECT_EQ(GetModuleName(902), "");

    exec("insert into rolelist(operno, menuid) values('007', 1101)");
    // HasRight looks up the rolelist row of the operator in CurOperNo, so the same menu id is
    // false for 001 and true for 007.
    CurOperNo = "001";
    EXPECT_FALSE(HasRight(1101));
    CurOperNo = "007";
    EXPECT_TRUE(HasRight(1101));
    EXPECT_FALSE(HasRight(1102));
}

TEST_F(DBFunTest, DeleteHeldBillRemovesOnlyThatBill) {
    exec("insert into djm3(pid) values(1), (2)");
    exec("insert into djd3(pid, xh, spno) values(1, 1, 'A'), (1, 2, 'B'), (2, 1, 'C')");
    // Only bill 1's master and its two lines go; bill 2 and its line stay.
    DeleteHeldBill(1);
    EXPECT_EQ(dump("djm3"), dump("djm3 where pid=2"));
    EXPECT_EQ(count("djm3"), 1);
    EXPECT_EQ(count("djd3"), 1);
    EXPECT_EQ(count("djd3 where pid=2"), 1);
    // Deleting a bill that is no longer there raises no error.
    DeleteHeldBill(1); // nothing left: no error
}

TEST_F(DBFunTest, FunctionsLeaveTheGeneralQueriesClosed) {
    addBill(1, "101", {{"G1", 1.0, 1.0}});
    QString s;
    FindGoods("G1", s);
    PostBillStock(1, 2);
    GetStockQty("G1");
    // FindGoods, PostBillStock and GetStockQty use the shared queries but leave them closed
    // afterwards.
    EXPECT_FALSE(dm->qryExec.isOpen());
    EXPECT_FALSE(dm->qryExec2.isOpen());
}

} // namespace
