// Data initialisation: all bills always, the ticked groups besides, in one
// transaction; numbering and AutoNumber ids start again at 1; "admin" stays.

#include "MaintenanceFixture.h"

#include "lib/DBFun.h"
#include "db/SqlError.h"
#include "lib/DataInit.h"

namespace {

class DataInitTest : public MaintenanceTest {
  protected:
    // Runs the given insert and reads back the highest pid. On a table that initialisation emptied
    // and whose AutoNumber counter it reset, the new row should have pid 1; a counter left as it
    // was would give a higher value.
    int nextAutoId(const QString& table, const QString& insert) {
        exec(insert);
        return scalar("select max(pid) from " + table).toInt();
    }
};

TEST_F(DataInitTest, BillsAloneGoAndEveryNumberStartsAgainAtOne) {
    addShop();
    const int params = count("params");
    // With default options only the bills go. The params row count is taken beforehand so it can
    // be compared afterwards.
    InitialiseData({});

    for (const char* table : {"djm", "djd", "djsk", "djm2", "djd2", "djsk2", "djm3", "djd3", "bala", "kjq",
                              "memberadjust"})
        EXPECT_EQ(count(table), 0) << table;
    // The master data survives.
    EXPECT_EQ(count("goods"), 3);
    EXPECT_EQ(count("goodstype"), 2);
    EXPECT_EQ(count("brand"), 2);
    EXPECT_EQ(count("seller"), 1);
    EXPECT_EQ(count("member"), 2);
    EXPECT_EQ(count("operator"), 2);
    EXPECT_EQ(count("rolelist"), 2);
    // Points and spending, and the costs derived from the deleted bills, are gone.
    EXPECT_EQ(scalar("select count(*) from member where qcscore=0 and hjscore=0 and hjje=0").toInt(), 2);
    // The cost fields were 10/12 and 5/10 on two of the goods; every item must now have them null.
    EXPECT_EQ(scalar("select count(*) from goods where cbsl is null and cbje is null").toInt(), 3);
    // Ids and numbers restart at 1.
    EXPECT_EQ(NewBillId(), 1);
    EXPECT_EQ(NewHeldBillId(), 1);
    for (const char* type : {"101", "203", "302"}) {
        const QString prefix = scalar("select prefix from djparams where djtype=:t", {{"t", type}}).toString();
        // The number is read back by stripping the bill type's prefix stored in djparams, so 1
        // means numbering restarted for that type.
        EXPECT_EQ(BillNoToNumber(NewBillNo(type), prefix), 1) << type;
    }
    // This check comes after NewBillNo ran for three types, so drawing a number must leave maxno
    // at 0.
    EXPECT_EQ(scalar("select sum(maxno) from djparams").toInt(), 0);
    EXPECT_EQ(nextAutoId("kjq", "insert into kjq(xyear, xmonth) values(2024, 4)"), 1);
    EXPECT_EQ(nextAutoId("memberadjust", "insert into memberadjust(membercode, adscore) values('M001', 1)"), 1);
    // Untouched tables.
    EXPECT_EQ(count("params"), params);
    EXPECT_GT(count("menus"), 0);
    EXPECT_EQ(count("sktype"), 2);
}

TEST_F(DataInitTest, TickedGroupsGoAndAdminStays) {
    addShop();
    InitOptions o;
    // All five master-data groups are ticked on top of the bills.
    o.goods = o.brand = o.seller = o.member = o.oper = true;
    InitialiseData(o);
    for (const char* table : {"goods", "goodstype", "brand", "seller", "sellertype", "member", "membertype",
                              "memberadjust", "rolelist", "rolelist2", "goods_fts_doc", "goods_fts_text",
                              "goods_fts_gram"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_EQ(scalar("select count(*) from goods_fts where goods_fts match 'abc'").toInt(), 0);
    ASSERT_EQ(count("operator"), 1);
    // Operator 002 from addShop goes and only the built-in admin row remains.
    EXPECT_EQ(scalar("select operno || '/' || opername from operator").toString(), "001/admin");
    // New goods are found by the search again.
    exec("insert into goods(spno, spname, barcode) values('N1', '新商品', '6909999')");
    QString spno;
    EXPECT_EQ(FindGoods("6909999", spno), 1);
    EXPECT_EQ(spno, "N1");
}

// Deleting brands alone clears brandno on goods that pointed at B1 or B2, but keeps the goods and
// their typeno.
TEST_F(DataInitTest, BrandsWithoutGoodsLeaveNoItemPointingAtThem) {
    addShop();
    InitOptions o;
    o.brand = true;
    InitialiseData(o);
    EXPECT_EQ(count("brand"), 0);
    EXPECT_EQ(count("goods"), 3);
    EXPECT_EQ(scalar("select count(*) from goods where brandno is not null").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from goods where typeno is not null").toInt(), 3) << "nothing else changed";
}

// Point adjustments are deleted both with the bills and with the members, so the second delete
// must be a no-op rather than an error.
TEST_F(DataInitTest, MembersDeletePointAdjustmentsASecondTimeWithoutError) {
    addShop();
    InitOptions o;
    o.member = true;
    EXPECT_NO_THROW(InitialiseData(o));
    EXPECT_EQ(count("member"), 0);
    EXPECT_EQ(count("membertype"), 0);
    EXPECT_EQ(count("memberadjust"), 0);
    EXPECT_EQ(count("goods"), 3);
}

// The missing djsk2 table makes a bill statement fail. The expected counts are addShop's, proving
// the whole transaction was rolled back.
TEST_F(DataInitTest, AFailingStatementDeletesNothing) {
    addShop();
    exec("drop table djsk2");
    InitOptions o;
    o.goods = o.oper = true;
    EXPECT_THROW(InitialiseData(o), SqlError);
    EXPECT_FALSE(dm->conn.inTransaction());
    EXPECT_EQ(count("djm"), 2);
    EXPECT_EQ(count("djd"), 2);
    EXPECT_EQ(count("goods"), 3);
    EXPECT_EQ(count("operator"), 2);
    EXPECT_EQ(scalar("select hjscore from member where membercode='M001'").toInt(), 35);
}

// A value with a quote and a percent sign is stored as given. A single row afterwards means the
// second call updated the row instead of adding one.
TEST_F(DataInitTest, ParameterIsStoredAlsoWhenItsRowIsMissing) {
    exec("delete from params where pcode='DW'");
    SetParamValue("DW", "旧方法");
    EXPECT_EQ(GetParamValue("DW"), "") << "the old function stores nothing without a row";
    EXPECT_TRUE(StoreParamValue("DW", "城东便利店"));
    EXPECT_EQ(GetParamValue("DW"), "城东便利店");
    EXPECT_TRUE(StoreParamValue("DW", "城东便利店 '100%'"));
    EXPECT_EQ(GetParamValue("DW"), "城东便利店 '100%'");
    EXPECT_EQ(count("params where pcode='DW'"), 1);
}

} // namespace
