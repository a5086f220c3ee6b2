/*
 * Checks the member queries and the score adjustment against a test database seeded with members
 * whose card numbers, names and telephones share text in different places. The list and picker
 * helpers open a Query through the function under test and read membercode from first to eof, so
 * most tests compare card numbers in the order the query returns them. MemberDetailsTest adds
 * goods and sale documents to test the sales and adjustment histories, with and without a date
 * range. The last tests cover the adjustment amount check and AdjustScore, including its rollback
 * when a write fails.
 */
#include "masterdata/MemberData.h"

#include "db/Query.h"
#include "db/SqlError.h"
#include "support/TestDb.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>
#include <limits>

namespace {

// Members whose card numbers, names and telephones contain 138 in different
// places, and names with the characters a LIKE pattern would take as
// wildcards or a quote.
class MemberDataTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        exec("insert into membertype(typeno,typename) values('01','普通卡'),('02','金卡')");
        addMember("M1380", "张三", "01", "0571-1111");
        addMember("M0002", "李四", "02", "13812345678");
        addMember("M0003", "王138", "01", "");
        addMember("M0004", "赵六", "02", "0571-2222");
        addMember("M0005", "张_三", "01", "");
        addMember("M0006", "50%会员", "01", "");
        // M0007 gets an empty type, which matches no membertype row.
        addMember("M0007", "O'Brien", "", "");
        addMember("M0008", "VIP_卡", "02", "");
        addMember("M0009", "VIPX卡", "02", "");
    }
    void addMember(const char* code, const char* name, const char* type, const char* phone) {
        exec("insert into member(membercode,membername,typeno,phone,state) values(:c,:n,:t,:p,'正常')",
             {{"c", QString::fromUtf8(code)},
              {"n", QString::fromUtf8(name)},
              {"t", QString::fromUtf8(type)},
              {"p", QString::fromUtf8(phone)}});
    }
    static QStringList codes(Query& q) {
        // Moves the query's cursor through every row, so a caller that reads fields afterwards
        // calls first() again.
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldText("membercode");
        return out;
    }
    QStringList list(const char* type, const char* text, int maxRows = 0) {
        Query q(dm->conn);
        // An empty type means no type filter and maxRows 0 means no limit, as the Everyone and
        // FirstRowsOnlyWhenAsked cases show.
        OpenMemberList(q, QString::fromUtf8(type), QString::fromUtf8(text), maxRows);
        return codes(q);
    }
    QStringList pick(const char* text) {
        Query q(dm->conn);
        OpenMemberPickByText(q, QString::fromUtf8(text));
        // A closed query is returned as the single marker (closed) so it differs from an open
        // query with no rows.
        return q.isOpen() ? codes(q) : QStringList{QStringLiteral("(closed)")};
    }
};

struct Search {
    const char* what;
    const char* type;
    const char* text;
    QStringList expected;
};

class MemberSearches : public MemberDataTest, public ::testing::WithParamInterface<Search> {};

TEST_P(MemberSearches, ListAndPickerFindTheSameMembersInCardOrder) {
    // Both functions must return members sorted by card number as text, which puts M1380 last.
    EXPECT_EQ(list(GetParam().type, GetParam().text), GetParam().expected);
    // The picker takes only text, so it is checked just for cases without a type, and not for an
    // empty text, which leaves it closed.
    if (QString::fromUtf8(GetParam().type).isEmpty() && *GetParam().text) {
        EXPECT_EQ(pick(GetParam().text), GetParam().expected);
    }
}

// The text is matched as a literal, case-insensitive substring of card, name or telephone: _ finds
// the two names holding it but not VIPX卡, % and ' match only themselves, and the quote-and-or text
// finds nobody.
INSTANTIATE_TEST_SUITE_P(Texts, MemberSearches,
                         ::testing::Values(Search{"Everyone",
                                                  "",
                                                  "",
                                                  {"M0002", "M0003", "M0004", "M0005", "M0006", "M0007",
                                                   "M0008", "M0009", "M1380"}},
                                           Search{"CardNamePhone138", "", "138", {"M0002", "M0003", "M1380"}},
                                           Search{"TypeAndText", "01", "138", {"M0003", "M1380"}},
                                           Search{"TypeOnly", "02", "", {"M0002", "M0004", "M0008", "M0009"}},
                                           Search{"Name", "", "张三", {"M1380"}},
                                           Search{"PhonePart", "", "0571-2", {"M0004"}},
                                           Search{"UnderscoreIsLiteral", "", "_", {"M0005", "M0008"}},
                                           Search{"PercentIsLiteral", "", "%", {"M0006"}},
                                           Search{"QuoteIsLiteral", "", "'", {"M0007"}},
                                           Search{"QuoteAndOrCannotWiden", "", "' or '1'='1", {}},
                                           Search{"CaseOfLettersIgnored", "", "o'b", {"M0007"}},
                                           Search{"LettersWithAWildcardCharacter", "", "vip_", {"M0008"}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(MemberDataTest, ListCarriesTypeNameAndCurrentPointsWithEmptyValuesAsZero) {
    // _score is qcscore plus hjscore with nulls taken as 0: 100 + 0 = 100 for M0002, 0 + (-5) = -5
    // for M0003, and 0 for M0004, which has neither.
    exec("update member set qcscore=100, hjscore=null where membercode='M0002'");
    exec("update member set qcscore=null, hjscore=-5 where membercode='M0003'");
    Query q(dm->conn);
    OpenMemberList(q, {}, {});
    struct Row {
        const char* code;
        QVariant typeName;
        double score;
    };
    for (const Row& r :
         {Row{"M0002", QString::fromUtf8("金卡"), 100}, Row{"M0003", QString::fromUtf8("普通卡"), -5},
          Row{"M0004", QString::fromUtf8("金卡"), 0}, Row{"M0007", QVariant(), 0}}) {
        q.first();
        // Finds the row by card number each time instead of relying on row order.
        while (!q.eof() && q.fieldText("membercode") != QString::fromUtf8(r.code))
            q.next();
        ASSERT_FALSE(q.eof()) << r.code;
        // M0007's empty type matches no membertype row, so _typename is null.
        EXPECT_EQ(q.field("_typename"), r.typeName) << r.code;
        EXPECT_DOUBLE_EQ(q.field("_score").toDouble(), r.score) << r.code;
    }
}

TEST_F(MemberDataTest, FirstRowsOnlyWhenAsked) {
    // maxRows 2 keeps the first two in card order; 0 returns all nine.
    EXPECT_EQ(list("", "", 2), (QStringList{"M0002", "M0003"}));
    EXPECT_EQ(list("", "", 0).size(), 9);
}

TEST_F(MemberDataTest, PickerByTextAndByType) {
    EXPECT_EQ(pick(""), QStringList{"(closed)"}) << "an empty text closes the list";
    Query q(dm->conn);
    // Picking by type returns that type's members in card order with typename, typeno and a score
    // column, which is 0 when both point columns are empty.
    OpenMemberPickByType(q, "02");
    EXPECT_EQ(codes(q), (QStringList{"M0002", "M0004", "M0008", "M0009"}));
    q.first();
    EXPECT_EQ(q.fieldText("typename"), "金卡");
    EXPECT_EQ(q.fieldText("typeno"), "02");
    EXPECT_DOUBLE_EQ(q.field("score").toDouble(), 0) << "no opening and no earned points: 0";

    // The root of the type tree carries no type: the members without one.
    exec("insert into member(membercode,membername) values('M0010','无类别')");
    // The empty type finds both M0007, stored with an empty type, and M0010, stored with none.
    OpenMemberPickByType(q, "");
    EXPECT_EQ(codes(q), (QStringList{"M0007", "M0010"}));
}

class MemberDetailsTest : public MemberDataTest {
  protected:
    void SetUp() override {
        MemberDataTest::SetUp();
        exec("insert into goods(spno,spname,spmodal,spdw) "
             "values('G1','可乐','500ml','瓶'),('G2','雪碧','330ml','罐')");
        // Two front-desk sales (stored out of date order), a purchase naming the
        // member by mistake, and a voided sale.
        exec("insert into djm(pid,djtype,djno,djdate,membercode) values"
             "(2,'203','LS02','2024-03-20 09:00:00','M0002'),(1,'203','LS01','2024-03-05 18:30:00','M0002'),"
             "(3,'101','CG01','2024-03-10 00:00:00','M0002')");
        // Each line's je is sl times price. Document 3 is a purchase and document 4 sits in djm2
        // and djd2, so neither may appear among the sales.
        exec("insert into djd(pid,xh,spno,sl,price,je) values(1,1,'G1',2,3,6),(1,2,'G2',1,2.5,2.5),"
             "(2,1,'G2',4,2.5,10),(3,1,'G1',100,1.5,150)");
        exec("insert into djm2(pid,djtype,djno,djdate,membercode) values(4,'203','LS03','2024-03-21 "
             "10:00:00','M0002')");
        exec("insert into djd2(pid,xh,spno,sl,price,je) values(4,1,'G1',9,3,27)");
    }
};

TEST_F(MemberDetailsTest, SalesAreFrontDeskLinesOldestFirstWithinTheRange) {
    Query q(dm->conn);
    OpenMemberSales(q, "M0002");
    QStringList lines;
    for (q.first(); !q.eof(); q.next())
        lines << q.fieldText("djno") + u'/' + q.fieldText("spname") + u'/' + q.fieldText("sl");
    // Only the front-desk lines of documents 1 and 2 appear, ordered by document date, so LS01
    // comes first though it was inserted second.
    EXPECT_EQ(lines, (QStringList{"LS01/可乐/2", "LS01/雪碧/1", "LS02/雪碧/4"}));

    // The range bounds the document date; this one-day range keeps LS02 only.
    OpenMemberSales(q, "M0002", {"2024-03-20 00:00:00", "2024-03-20 23:59:59"});
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldText("djno"), "LS02");
    OpenMemberSales(q, "M0003");
    // A member without sales gives an empty result.
    EXPECT_TRUE(q.isEmpty());
}

TEST_F(MemberDetailsTest, AdjustmentsOldestFirstWithinTheRange) {
    exec("insert into memberadjust(addate,ad_psn,membercode,adscore,admm) values"
         "('2024-03-09 10:00:00','admin','M0002',10,'增加积分'),('2024-03-01 "
         "08:00:00','admin','M0002',-3,'减少积分'),"
         "('2024-03-02 08:00:00','admin','M0004',7,'增加积分')");
    Query q(dm->conn);
    OpenMemberAdjustments(q, "M0002");
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << q.fieldText("adscore");
    // Other members' rows are left out and the rest are ordered by adjustment time, so -3 comes
    // before 10.
    EXPECT_EQ(rows, (QStringList{"-3", "10"}));
    OpenMemberAdjustments(q, "M0002", {"2024-03-09 00:00:00", "2024-03-31 23:59:59"});
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldText("adscore"), "10");
}

TEST(AdjustmentAmount, AtLeastOneHundredThousandthEitherWay) {
    struct Case {
        double amount;
        bool accepted;
    };
    // The absolute amount must be at least 0.00001: 0.000009 either way is refused, 0.00001 either
    // way is accepted, and NaN and infinity are refused.
    for (const Case& c : {Case{0, false}, Case{0.000009, false}, Case{-0.000009, false}, Case{0.00001, true},
                          Case{-0.00001, true}, Case{-5, true}, Case{12.5, true},
                          Case{std::numeric_limits<double>::quiet_NaN(), false},
                          Case{std::numeric_limits<double>::infinity(), false}})
        EXPECT_EQ(AdjustmentAccepted(c.amount), c.accepted) << c.amount;
}

TEST_F(MemberDataTest, AdjustingAnEmptyHjscoreLogsAndAddsInOneGo) {
    exec("update member set qcscore=20, hjscore=null where membercode='M0002'");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // An empty hjscore counts as 0, so -5 makes it -5, while qcscore is left as it was.
    AdjustScore("M0002", "减少积分", -5);
    EXPECT_DOUBLE_EQ(scalar("select hjscore from member where membercode='M0002'").toDouble(), -5);
    EXPECT_DOUBLE_EQ(scalar("select qcscore from member where membercode='M0002'").toDouble(), 20);
    Query q(dm->conn);
    // Each adjustment writes one memberadjust row holding the card, operator, amount, reason and
    // time.
    q.setSql("select * from memberadjust");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldText("membercode"), "M0002");
    EXPECT_EQ(q.fieldText("ad_psn"), "admin");
    EXPECT_DOUBLE_EQ(q.field("adscore").toDouble(), -5);
    EXPECT_EQ(q.fieldText("admm"), "减少积分");
    const QDateTime at = DbToDateTime(q.field("addate"));
    EXPECT_TRUE(at.isValid()) << q.fieldText("addate").toStdString();
    // The stored time may lose milliseconds, so before is cut to its whole second before
    // comparing.
    EXPECT_GE(at, before.addMSecs(-before.time().msec()));

    // The smallest accepted amount still changes the total: -5 + 0.00001 = -4.99999, and a second
    // log row is written.
    AdjustScore("M0002", "增加积分", 0.00001);
    EXPECT_NEAR(scalar("select hjscore from member where membercode='M0002'").toDouble(), -4.99999, 1e-12);
    EXPECT_EQ(count("memberadjust"), 2);
}

TEST_F(MemberDataTest, AFailedAdjustmentWritesNothing) {
    // The member cannot be updated (as if locked by another program): the
    // log row written before goes with the rollback.
    exec("create trigger member_locked before update on member begin select raise(abort, '会员被锁定'); end");
    try {
        // The SqlError raised by the trigger reaches the caller of AdjustScore.
        AdjustScore("M0002", "增加积分", 10);
        FAIL() << "no error";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains("会员被锁定")) << e.message().toStdString();
    }
    // The log row written before the failed update is rolled back, and no transaction is left
    // open.
    EXPECT_EQ(count("memberadjust"), 0);
    EXPECT_FALSE(dm->conn.inTransaction());

    // A card number nobody has: refused, nothing logged.
    exec("drop trigger member_locked");
    // An unknown card number throws as well and logs nothing; M0002's hjscore is still null
    // because the failed adjustment above changed nothing.
    EXPECT_THROW(AdjustScore("NOSUCH", "增加积分", 10), SqlError);
    EXPECT_EQ(count("memberadjust"), 0);
    EXPECT_FALSE(scalar("select hjscore from member where membercode='M0002'").isValid());
}

} // namespace
