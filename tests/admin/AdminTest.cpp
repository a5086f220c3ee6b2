// Runs the real tallo-admin against temporary database files.

#include "db/Connection.h"
#include "db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// code is -1 when the process did not exit normally, such as on a crash; otherwise it is the
// process's exit code.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

Result Admin(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TALLO_ADMIN_PATH), args);
    // Waits up to 300000 ms. A timeout fails the test through EXPECT, but the output is still read
    // instead of the test being stopped.
    EXPECT_TRUE(p.waitForFinished(300000)) << "tallo-admin did not finish: " << args.join(u' ').toStdString();
    Result r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Both streams are decoded as UTF-8, which the checks on Chinese text rely on.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

std::string Show(const Result& r) {
    return (QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(r.code).arg(r.out, r.err)).toStdString();
}

class AdminTest : public ::testing::Test {
  protected:
    QString db(const QString& name = QStringLiteral("vendra.db")) const {
        // Every file lives in the fixture's QTemporaryDir, which is removed with the fixture, so
        // no two tests share a database.
        return QDir(dir.path()).filePath(name);
    }

    // Runs a command against db(); --db goes last so it is also parsed after the command.
    Result admin(QStringList args, const QString& path = {}) {
        // For example, {"sql", "select 1"} runs as sql "select 1" --db <dir>/vendra.db.
        args << QStringLiteral("--db") << (path.isEmpty() ? db() : path);
        return Admin(args);
    }

    void initDb(const QString& path = {}) {
        const Result r = admin({QStringLiteral("init")}, path);
        // ASSERT only returns from initDb itself; the calling test carries on after a failed init.
        ASSERT_EQ(r.code, 0) << Show(r);
    }

    // Reads the file directly through the data layer, independent of tallo-admin.
    QVariant scalar(const QString& sql, const QString& path = {}) {
        Connection conn;
        // Opens a connection of its own on every call, apart from the process under test.
        conn.open(path.isEmpty() ? db() : path);
        Query q(conn);
        q.setSql(sql);
        q.open();
        // Only the first field of the first row is returned. An empty result gives an invalid
        // QVariant, which count() turns into 0.
        return q.isEmpty() ? QVariant() : q.field(0);
    }

    int count(const QString& sql) { return scalar(sql).toInt(); }

    // Payments net to the bill total, and received minus change is the total.
    void ExpectPaymentsBalance() {
        // Each sales bill (djtype 203) must have a hjje equal, within 0.001, to the sum of skje
        // over its djsk rows.
        EXPECT_EQ(count(QStringLiteral("select count(*) from djm m where djtype='203' and abs(m.hjje - "
                                       "(select sum(skje) from djsk s where s.pid=m.pid)) > 0.001")),
                  0);
        // The bill row must also satisfy skje - zlje = hjje. For example, 100.00 received with
        // 3.50 in zlje fits a hjje of 96.50.
        EXPECT_EQ(count(QStringLiteral(
                      "select count(*) from djm where djtype='203' and abs(skje-zlje-hjje) > 0.001")),
                  0);
    }

    QVector<QVector<QVariant>> rows(const QString& sql) {
        Connection conn;
        conn.open(db());
        Query q(conn);
        q.setSql(sql);
        q.open();
        // Returns every row, so tests can compare whole tables against expected literals.
        return q.rows();
    }

    void execute(const QString& sql) {
        Connection conn;
        conn.open(db());
        // Writes straight through the data layer, to build states that tallo-admin would not
        // produce itself.
        conn.execute(sql);
    }

    QTemporaryDir dir;
};

TEST_F(AdminTest, InitBuildsADatabaseThatPassesTheCheck) {
    initDb();
    EXPECT_TRUE(QFile::exists(db()));
    const Result r = admin({QStringLiteral("check")});
    EXPECT_EQ(r.code, 0) << Show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("检查通过"))) << Show(r);
}

TEST_F(AdminTest, InitRefusesAnExistingFileUnlessForced) {
    initDb();
    // This marker shows whether a later init rewrote the file: it must survive the refused init
    // and be gone after --force.
    execute(QStringLiteral("update params set pvalue='原有数据' where pcode='DW'"));

    Result r = admin({QStringLiteral("init")});
    // Exit code 1 means a refused or failed command, and the message must point to --force.
    EXPECT_EQ(r.code, 1) << Show(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--force"))) << Show(r);
    EXPECT_EQ(scalar(QStringLiteral("select pvalue from params where pcode='DW'")).toString(),
              QStringLiteral("原有数据"));

    r = admin({QStringLiteral("init"), QStringLiteral("--force")});
    EXPECT_EQ(r.code, 0) << Show(r);
    EXPECT_NE(scalar(QStringLiteral("select pvalue from params where pcode='DW'")).toString(),
              QStringLiteral("原有数据"));
}

TEST_F(AdminTest, SqlPrintsAHeaderAndTheRowsAndCountsChanges) {
    initDb();
    // The expected output is built from whatever value init stored for DW, so the test does not
    // depend on that value.
    const QString dw = scalar(QStringLiteral("select pvalue from params where pcode='DW'")).toString();
    // Parameters follow the SQL text as name=value arguments. The output is a header line of
    // column names, then one line per row.
    Result r = admin({QStringLiteral("sql"),
                      QStringLiteral("select iif(isnull(pvalue),'',pvalue) as v from params where pcode=:p"),
                      QStringLiteral("p=DW")});
    ASSERT_EQ(r.code, 0) << Show(r);
    EXPECT_EQ(r.out, QStringLiteral("v\n") + dw + QStringLiteral("\n"));

    // Chinese text goes in through an argument and comes back out as UTF-8; Null prints empty.
    r = admin({QStringLiteral("sql"), QStringLiteral("update params set pvalue=:v where pcode='DW'"),
               QStringLiteral("v=幸福里便利店")});
    ASSERT_EQ(r.code, 0) << Show(r);
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("1 行受影响"));
    r = admin({QStringLiteral("sql"),
               QStringLiteral("select pcode, pvalue, null as blank from params where pcode=\"DW\"")});
    ASSERT_EQ(r.code, 0) << Show(r);
    EXPECT_EQ(r.out, QStringLiteral("pcode\tpvalue\tblank\nDW\t幸福里便利店\t\n"));
}

TEST_F(AdminTest, PinyinFillsOnlyTheEmptyHelpCodesAndTheGoodsSearchFindsThem) {
    initDb();
    // The cases: a null and an empty help code, which must be filled; a set one, MINE, which must
    // be kept; and a goods row with an empty name, whose code stays null.
    execute(QStringLiteral("insert into goods(spno, spname, hlpcode) values ('G1','可口可乐',null),"
                           "('G2','长城干红',''),('G3','雪碧','MINE'),('G4','',null)"));
    // A help code of a single space counts as empty and gets filled.
    execute(QStringLiteral("insert into seller(sellerno, sellername, hlpcode) values ('S1','娃哈哈集团',' ')"));
    Result r = admin({QStringLiteral("pinyin")});
    ASSERT_EQ(r.code, 0) << Show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("商品 2 个，厂商 1 个"))) << Show(r);
    EXPECT_EQ(rows(QStringLiteral("select spno, hlpcode from goods order by spno")),
              (QVector<QVector<QVariant>>{{"G1", "KKKL"}, {"G2", "CCGH"}, {"G3", "MINE"}, {"G4", QVariant()}}));
    EXPECT_EQ(scalar(QStringLiteral("select hlpcode from seller")).toString(), QStringLiteral("WHHJT"));
    // The goods search index follows: the item is found by its new code.
    EXPECT_EQ(count(QStringLiteral("select count(*) from goods_fts_doc where hlpcode='KKKL'")), 1);
    // pinyin takes no --all option, so this is a usage error with exit code 2.
    EXPECT_EQ(admin({QStringLiteral("pinyin"), QStringLiteral("--all")}).code, 2);
}

TEST_F(AdminTest, SqlErrorsFailWithAMessage) {
    initDb();
    const QString byCode = QStringLiteral("select * from params where pcode=:p");
    const struct {
        const char* what;
        QStringList args;
    } cases[] = {
        {"unknown parameter", {byCode, QStringLiteral("p=DW"), QStringLiteral("x=1")}},
        {"parameter left unbound", {byCode}},
        {"syntax error", {QStringLiteral("selec * from params")}},
        {"unknown table", {QStringLiteral("select * from nosuchtable")}},
    };
    // Every case must exit with 1, write a non-empty error and print nothing at all on stdout, not
    // even a header.
    for (const auto& c : cases) {
        const Result r = admin(QStringList{QStringLiteral("sql")} + c.args);
        EXPECT_EQ(r.code, 1) << c.what << "\n" << Show(r);
        EXPECT_FALSE(r.err.trimmed().isEmpty()) << c.what;
        EXPECT_TRUE(r.out.isEmpty()) << c.what << "\n" << Show(r);
    }
}

TEST_F(AdminTest, AMissingDatabaseIsReportedAndNotCreated) {
    const QString missing = db(QStringLiteral("nothing-here.db"));
    const QStringList commands[] = {
        {QStringLiteral("check")},
        {QStringLiteral("demo")},
        {QStringLiteral("sql"), QStringLiteral("select 1")},
        {QStringLiteral("reorganise")},
    };
    // Each command is pointed at a path that was never created; none may leave a file there.
    for (const QStringList& c : commands) {
        const Result r = admin(c, missing);
        EXPECT_EQ(r.code, 1) << Show(r);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("连接数据库库失败("))) << Show(r);
        EXPECT_FALSE(QFile::exists(missing));
    }
}

TEST_F(AdminTest, WrongUsageExitsWithTwo) {
    initDb();
    // Exit code 2 marks wrong usage. The cases: an unknown command or option, a surplus argument,
    // a missing SQL text, a parameter with no '=', and demo end dates that are far ahead
    // (2099-01-01) or not a date.
    const QStringList cases[] = {
        {QStringLiteral("frobnicate")},
        {QStringLiteral("--verbose")},
        {QStringLiteral("init"), QStringLiteral("--bogus")},
        {QStringLiteral("check"), QStringLiteral("extra")},
        {QStringLiteral("sql")},
        {QStringLiteral("sql"), QStringLiteral("select 1"), QStringLiteral("novalue")},
        {QStringLiteral("demo"), QStringLiteral("--end"), QStringLiteral("2099-01-01")},
        {QStringLiteral("demo"), QStringLiteral("--end"), QStringLiteral("yesterday")},
    };
    for (const QStringList& c : cases) {
        const Result r = admin(c);
        EXPECT_EQ(r.code, 2) << c.join(u' ').toStdString() << "\n" << Show(r);
        EXPECT_FALSE(r.err.isEmpty()) << c.join(u' ').toStdString();
    }
    // Built with Admin directly, because admin() would append a path after the bare --db.
    const Result noPath = Admin({QStringLiteral("check"), QStringLiteral("--db")});
    EXPECT_EQ(noPath.code, 2) << Show(noPath);
    // Nothing was written by the refused demo runs.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from goods")).toInt(), 0);

    const Result help = Admin({QStringLiteral("help")});
    EXPECT_EQ(help.code, 0);
    // help exits with 0 and must name every command, the --db option and both usage headings.
    for (const char* word : {"init", "demo", "sql", "check", "cost", "reorganise", "--db", "用法", "Usage"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(word))) << word;
}

// One demo run shared by the checks on its content.
class DemoTest : public AdminTest {
  protected:
    // SetUp runs once per test, so each DemoTest test gets a fresh database holding one demo run.
    // A failed ASSERT here skips the test body.
    void SetUp() override {
        initDb();
        demo = admin({QStringLiteral("demo")});
        ASSERT_EQ(demo.code, 0) << Show(demo);
    }

    Result demo;
};

TEST_F(DemoTest, CheckPassesAndEveryCounterEqualsItsBills) {
    const Result r = admin({QStringLiteral("check")});
    EXPECT_EQ(r.code, 0) << Show(r);

    // The same comparison, made here without tallo-admin.
    const char* const counters[][2] = {{"101", "grsl"}, {"203", "lssl"}, {"302", "pdsl"}};
    // Each pair links a bill type to its bala counter column. Every item's counter must equal the
    // sum of d.sl over that type's bills, within 1e-6, with nulls taken as 0. Each type must also
    // have at least one bill.
    for (const auto& [type, column] : counters) {
        const QString sql =
            QStringLiteral("select count(*) from bala b where abs(iif(isnull(b.%1),0,b.%1) - "
                           "(select iif(isnull(sum(d.sl)),0,sum(d.sl)) from djm m, djd d where m.pid=d.pid "
                           "and m.djtype='%2' and d.spno=b.spno)) > 0.000001")
                .arg(QLatin1String(column), QLatin1String(type));
        EXPECT_EQ(count(sql), 0) << column;
        EXPECT_GT(
            count(QStringLiteral("select count(*) from djm where djtype='%1'").arg(QLatin1String(type))), 0)
            << type;
    }
    // Every item on any bill line must have a bala row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from djd d where not exists "
                                   "(select * from bala b where b.spno=d.spno)")),
              0);

    // A counter changed behind the bills' back is reported by item.
    const QString spno =
        scalar(QStringLiteral("select spno from bala where lssl>0 order by spno")).toString();
    // Bumps the first item with a positive lssl by one; check must then exit 1 and name both the
    // item and the column.
    execute(QStringLiteral("update bala set lssl=lssl+1 where spno='%1'").arg(spno));
    const Result bad = admin({QStringLiteral("check")});
    EXPECT_EQ(bad.code, 1) << Show(bad);
    EXPECT_TRUE(bad.out.contains(spno) && bad.out.contains(QStringLiteral("lssl"))) << Show(bad);
}

TEST_F(DemoTest, MasterDataLooksLikeAShop) {
    EXPECT_GE(count(QStringLiteral("select count(*) from goods")), 200);
    // The rule applied to every item: barcode of length 13, non-empty hlpcode, spname and spdw,
    // lsprice above inprice, and vipprice not above lsprice. The next check requires barcodes to
    // be unique.
    EXPECT_EQ(count(QStringLiteral("select count(*) from goods where length(barcode)<>13 or hlpcode='' "
                                   "or spname='' or spdw='' or lsprice<=inprice or vipprice>lsprice")),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(distinct barcode) from goods")),
              count(QStringLiteral("select count(*) from goods")));
    EXPECT_EQ(scalar(QStringLiteral("select hlpcode from goods where spname='可口可乐'")).toString(),
              QStringLiteral("KKKL"));
    // Categories on three levels of the 2,2,2 rule; goods hang on existing categories.
    for (int len : {2, 4, 6})
        EXPECT_GT(count(QStringLiteral("select count(*) from goodstype where length(typeno)=%1").arg(len)),
                  0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from goods g where not exists "
                                   "(select * from goodstype t where t.typeno=g.typeno)")),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from seller s where not exists "
                                   "(select * from sellertype t where t.typeno=s.typeno)")),
              0);
    EXPECT_GT(count(QStringLiteral("select count(*) from brand")), 0);
    // Every pricing rule and every points rule; members with and without a birthday.
    EXPECT_EQ(count(QStringLiteral("select count(distinct zktype) from membertype")), 4);
    EXPECT_EQ(count(QStringLiteral("select count(distinct jftype) from membertype")), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from membertype where zktype='ZK' and zkd=0.9")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from membertype where jftype='JE' and jfrate>0")),
              count(QStringLiteral("select count(*) from membertype where jftype='JE'")));
    EXPECT_GT(count(QStringLiteral("select count(*) from member where birthday is null")), 0);
    // Birthdays that are set are stored as full timestamps at midnight.
    EXPECT_GT(count(QStringLiteral("select count(*) from member where birthday like '____-__-__ 00:00:00'")),
              0);
    EXPECT_GE(count(QStringLiteral("select count(*) from bala where qcsl>0 and qcje>0")), 100);
}

TEST_F(DemoTest, BillsAreStoredAsTheWindowsStoreThem) {
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Ids 1..n; each type's numbering advanced to its last number.
    EXPECT_EQ(count(QStringLiteral("select min(pid) from djm")), 1);
    // min(pid) is 1 and max(pid) equals the row count, so with unique pids the ids run 1..n
    // without gaps.
    EXPECT_EQ(count(QStringLiteral("select max(pid) from djm")),
              count(QStringLiteral("select count(*) from djm")));
    for (const auto& r : rows(QStringLiteral("select djtype, prefix, maxno from djparams where djtype in "
                                             "('101','203','302')"))) {
        const QString type = r[0].toString(), prefix = r[1].toString();
        const QString last =
            scalar(QStringLiteral("select djno from djm where djtype='%1' order by pid desc").arg(type))
                .toString();
        // The number of the type's last bill, with its prefix cut off, must equal maxno. For
        // example, with a two-character prefix, AB0042 gives 42.
        EXPECT_EQ(last.mid(prefix.size()).toInt(), r[2].toInt()) << type.toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(distinct djno) from djm where djtype='%1'").arg(type)),
                  count(QStringLiteral("select count(*) from djm where djtype='%1'").arg(type)));
    }
    // Dates: purchase and stock-take at midnight, sales in opening hours, nothing ahead of now,
    // the last bills today, bill ids in date order.
    EXPECT_EQ(count(QStringLiteral("select count(*) from djm where djtype in ('101','302') "
                                   "and djdate not like '____-__-__ 00:00:00'")),
              0);
    // substr from position 12 is the time part of a 'yyyy-MM-dd HH:mm:ss' value. Comparing it as a
    // string works because the format has a fixed width and is zero-padded.
    EXPECT_EQ(count(QStringLiteral("select count(*) from djm where djtype='203' and "
                                   "(substr(djdate,12) < '08:00:00' or substr(djdate,12) > '22:00:00')")),
              0);
    EXPECT_LE(scalar(QStringLiteral("select max(djdate) from djm")).toString(),
              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_TRUE(scalar(QStringLiteral("select max(djdate) from djm")).toString().startsWith(today));
    // No bill with a smaller pid has a later date, so pid order is date order.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from djm a, djm b where a.pid<b.pid and a.djdate>b.djdate")),
        0);
    // Line amounts are price times quantity in cents; totals are the sums of their lines.
    EXPECT_EQ(count(QStringLiteral("select count(*) from djd where abs(je - round(sl*price,2)) > 0.001")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from djm m where abs(m.hjje - "
                                   "(select sum(je) from djd d where d.pid=m.pid)) > 0.001")),
              0);
    // Bill lines of type 101 have a zkd of 0 and a positive sl.
    EXPECT_EQ(count(QStringLiteral("select count(*) from djd d, djm m where d.pid=m.pid and m.djtype='101' "
                                   "and (d.zkd<>0 or d.sl<=0)")),
              0);
    // Stock-take bills count both ways.
    EXPECT_GT(count(QStringLiteral(
                  "select count(*) from djd d, djm m where d.pid=m.pid and m.djtype='302' and d.sl<0")),
              0);
    EXPECT_GT(count(QStringLiteral(
                  "select count(*) from djd d, djm m where d.pid=m.pid and m.djtype='302' and d.sl>0")),
              0);
}

TEST_F(DemoTest, SalesCarryPaymentsChangeReturnsAndMemberPoints) {
    ExpectPaymentsBalance();
    // The delivered card type gives no change, so change is only ever cash handed back.
    ASSERT_EQ(scalar(QStringLiteral("select zlflag from sktype where skno='BANK'")).toString(),
              QStringLiteral("T"));
    // With zlflag T on BANK, no payment row has mm '找零'. WhenCardsGiveChangeItIsANegativeCashRow
    // sets it to F and expects such rows.
    EXPECT_EQ(count(QStringLiteral("select count(*) from djsk where mm='找零'")), 0);
    EXPECT_GT(count(QStringLiteral("select count(*) from djsk where skno='BANK'")), 0);
    // At least one sale was paid with a single payment and still has a positive zlje.
    EXPECT_GT(count(QStringLiteral("select count(*) from djm m where djtype='203' and zlje>0 and "
                                   "(select count(*) from djsk s where s.pid=m.pid)=1")),
              0);
    // Lines with opertype '退货' must all have a negative sl, and there must be some.
    EXPECT_GT(count(QStringLiteral("select count(*) from djd where opertype='退货' and sl<0")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from djd where opertype='退货' and sl>=0")), 0);
    // Sales with a membercode and sales with an empty one must both exist.
    EXPECT_GT(count(QStringLiteral("select count(*) from djm where djtype='203' and membercode<>''")), 0);
    EXPECT_GT(count(QStringLiteral("select count(*) from djm where djtype='203' and membercode=''")), 0);

    // Members' spending and points are the sums of their bills; members whose type
    // earns no points have neither, and their bills carry no points.
    EXPECT_EQ(
        count(QStringLiteral(
            "select count(*) from member b, membertype t where b.typeno=t.typeno and t.jftype<>'NOT' and "
            "(abs(iif(isnull(b.hjje),0,b.hjje) - (select iif(isnull(sum(hjje)),0,sum(hjje)) from djm m "
            "where m.membercode=b.membercode)) > 0.001 or abs(iif(isnull(b.hjscore),0,b.hjscore) - "
            "(select iif(isnull(sum(score)),0,sum(score)) from djm m where m.membercode=b.membercode)) > "
            "0.001)")),
        0);
    EXPECT_GT(count(QStringLiteral("select count(*) from member where hjscore>0")), 0);
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from djm m, member b, membertype t where m.membercode=b.membercode "
                  "and b.typeno=t.typeno and t.jftype='NOT' and m.score is not null")),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from member b, membertype t where b.typeno=t.typeno "
                                   "and t.jftype='NOT' and (b.hjje is not null or b.hjscore is not null)")),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from djm where djtype='203' and membercode='' "
                                   "and score is not null")),
              0);
    // Amount-based points: when every payment earns points, the total over the rate, halves to even.
    const auto jeBills =
        rows(QStringLiteral("select m.hjje, m.score, t.jfrate from djm m, member b, membertype t "
                            "where m.membercode=b.membercode and b.typeno=t.typeno "
                            "and t.jftype='JE' and not exists (select * from djsk s, sktype k "
                            "where s.pid=m.pid and s.skno=k.skno and k.jfflag='T')"));
    EXPECT_FALSE(jeBills.isEmpty());
    for (const auto& r : jeBills) {
        EXPECT_EQ(r[1].toDouble(), std::nearbyint(r[0].toDouble() / r[2].toDouble()));
    }
}

TEST_F(DemoTest, ASecondRunIsRefusedAndChangesNothing) {
    const int bills = count(QStringLiteral("select count(*) from djm"));
    const Result again = admin({QStringLiteral("demo")});
    // A second demo on a filled database exits with 1, names init --force and adds no bills.
    EXPECT_EQ(again.code, 1) << Show(again);
    EXPECT_TRUE(again.err.contains(QStringLiteral("init --force"))) << Show(again);
    EXPECT_EQ(count(QStringLiteral("select count(*) from djm")), bills);
}

TEST_F(AdminTest, DemoIsReproducibleForTheSameEndDate) {
    const QString other = db(QStringLiteral("other.db"));
    initDb();
    initDb(other);
    const QStringList demoArgs = {QStringLiteral("demo"), QStringLiteral("--end"),
                                  QStringLiteral("2024-03-15")};
    ASSERT_EQ(admin(demoArgs).code, 0);
    ASSERT_EQ(admin(demoArgs, other).code, 0);
    // The same --end date on two separate files must give identical dumps of these six tables,
    // each more than 10 lines long. Sorting on the first two columns keeps the row order
    // independent of how the rows are stored.
    for (const char* table : {"goods", "member", "bala", "djm", "djd", "djsk"}) {
        const QStringList dump = {QStringLiteral("sql"),
                                  QStringLiteral("select * from %1 order by 1, 2").arg(QLatin1String(table))};
        const Result a = admin(dump), b = admin(dump, other);
        ASSERT_EQ(a.code, 0) << Show(a);
        EXPECT_EQ(a.out, b.out) << table;
        EXPECT_GT(a.out.count(u'\n'), 10) << table;
    }
    EXPECT_EQ(scalar(QStringLiteral("select max(djdate) from djm")).toString().left(10),
              QStringLiteral("2024-03-15"));
    // The earliest bill date is 27 days before the --end date, across a February of 29 days.
    EXPECT_EQ(scalar(QStringLiteral("select min(djdate) from djm")).toString().left(10),
              QStringLiteral("2024-02-17"));
}

TEST_F(AdminTest, WhenCardsGiveChangeItIsANegativeCashRow) {
    initDb();
    // With zlflag F on BANK, the demo has to record change as a separate payment row.
    execute(QStringLiteral("update sktype set zlflag='F' where skno='BANK'"));
    const Result r = admin({QStringLiteral("demo"), QStringLiteral("--end"), QStringLiteral("2024-03-15")});
    ASSERT_EQ(r.code, 0) << Show(r);
    ExpectPaymentsBalance();
    const int changeRows = count(QStringLiteral("select count(*) from djsk where mm='找零'"));
    EXPECT_GT(changeRows, 0);
    // Every change row must have the same shape: the second payment (xh 2) of a bill, in CASH, for
    // minus zlje, after a first BANK row for the bill's whole skje.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from djsk s, djm m where s.pid=m.pid and s.mm='找零' "
                             "and s.skno='CASH' and s.xh=2 and s.skje=-m.zlje and m.zlje>0 and "
                             "exists (select * from djsk b where b.pid=m.pid and b.xh=1 and b.skno='BANK' "
                             "and b.skje=m.skje)")),
        changeRows);
}

TEST_F(AdminTest, AFailedDemoLeavesNothingBehind) {
    initDb();
    // Without the payments table the first front-desk sale fails, long after
    // categories, goods, members and purchase bills were written.
    execute(QStringLiteral("drop table djsk"));
    const Result r = admin({QStringLiteral("demo")});
    EXPECT_EQ(r.code, 1) << Show(r);
    // The failure exits with 1 and the error names the missing table.
    EXPECT_TRUE(r.err.contains(QStringLiteral("djsk"))) << Show(r);
    // Every table the run had written must be empty again and the maxno counters must be back to
    // 0, so a failed demo leaves none of its earlier writes behind.
    for (const char* table :
         {"goodstype", "goods", "brand", "seller", "member", "membertype", "bala", "djm", "djd"})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 0)
            << table;
    EXPECT_EQ(scalar(QStringLiteral("select sum(maxno) from djparams")).toInt(), 0);
}

} // namespace
