/*
 * Checks the pay type rules on a database that holds the delivered CASH and BANK types plus WX and
 * ALI. The tests cover whether a hot key is already taken, the order CheckPayType validates in,
 * the defaults a new row gets and when a type may not be deleted. CheckPayType returns the first
 * refusal message or an empty string. Its last argument marks a new row: a new row's code must not
 * exist yet, while a changed row keeps its own.
 */
#include "masterdata/PayTypeRules.h"

#include "db/RecordSet.h"
#include "support/TestDb.h"

namespace {

// The delivered CASH (no hot key) and BANK (F2, no modifier), and two more:
// WX on Ctrl+F5 and ALI on F5 with a Null modifier.
class PayTypeRulesTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        exec("insert into sktype(skno,skname,xh,shift,hotkey,stopflag,jfflag,zlflag,btnflag,sysflag,score) "
             "values"
             "('WX','微信',3,'Ctrl','F5','F','F','F','T','F',0),('ALI','支付宝',4,null,'F5','F','F','F','T','"
             "F',0)");
    }
};

struct HotKey {
    const char* what;
    const char* skno;
    const char* shift;
    const char* hotkey;
    bool taken;
};

class HotKeys : public PayTypeRulesTest, public ::testing::WithParamInterface<HotKey> {};

// A key counts as taken only when another type holds the same key with the same modifier. A null
// modifier in the table counts as empty, the row's own code is left out, an empty key is never
// taken, and a quoted string is compared as plain text. CheckPayType gives the duplicate message
// exactly when the key is taken.
TEST_P(HotKeys, TakenOnlyByAnotherTypeWithTheSameModifier) {
    const HotKey& c = GetParam();
    EXPECT_EQ(PayTypeHotKeyTaken(c.skno, c.shift, c.hotkey), c.taken);
    EXPECT_EQ(CheckPayType(c.skno, "名称", c.shift, c.hotkey, false), c.taken ? "快捷键定义重复" : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HotKeys,
                         ::testing::Values(HotKey{"SameKeyNoModifier", "NEW", "", "F2", true},
                                           HotKey{"SameKeyOtherModifier", "NEW", "Ctrl", "F2", false},
                                           HotKey{"ItsOwnKey", "BANK", "", "F2", false},
                                           HotKey{"NullModifierCountsAsNone", "NEW", "", "F5", true},
                                           HotKey{"SameKeyAndModifier", "NEW", "Ctrl", "F5", true},
                                           HotKey{"ThirdModifier", "NEW", "Alt", "F5", false},
                                           HotKey{"NoHotKeyIsNeverTaken", "NEW", "", "", false},
                                           HotKey{"FreeKey", "NEW", "", "F9", false},
                                           HotKey{"QuoteIsJustACharacter", "NEW", "", "F2' or '1'='1",
                                                  false}),
                         [](const auto& info) { return std::string(info.param.what); });

// The checks stop at the first failure, in this order: empty code, empty name, code already used,
// hot key. NEW with Shift+F2 passes all of them.
TEST_F(PayTypeRulesTest, ChecksInOrder) {
    EXPECT_EQ(CheckPayType("", "", "", "F2", true), "编码不能为空");
    EXPECT_EQ(CheckPayType("NEW", "", "", "F2", true), "名称不能为空");
    EXPECT_EQ(CheckPayType("BANK", "银行卡2", "", "F2", true), "编码已存在") << "taken code first";
    EXPECT_EQ(CheckPayType("BANK", "银行卡", "", "F2", false), "") << "a row being changed keeps its code";
    EXPECT_EQ(CheckPayType("NEW", "新方式", "", "F2", true), "快捷键定义重复");
    EXPECT_EQ(CheckPayType("NEW", "新方式", "Shift", "F2", true), "");
}

TEST_F(PayTypeRulesTest, NewRowDefaults) {
    RecordSet rs({{"skno", FieldType::Text},
                  {"xh", FieldType::Integer},
                  {"sysflag", FieldType::Text},
                  {"btnflag", FieldType::Text},
                  {"score", FieldType::Float},
                  {"jfflag", FieldType::Text},
                  {"zlflag", FieldType::Text},
                  {"stopflag", FieldType::Text}});
    // onNewRecord runs when append() adds the row, so the defaults are in place before anything is
    // typed.
    rs.onNewRecord = SetNewPayTypeDefaults;
    rs.append();
    // The order number comes back as a qlonglong, so the comparison uses that type.
    EXPECT_EQ(rs.field("xh"), QVariant(qlonglong(11)));
    EXPECT_EQ(rs.fieldText("sysflag"), "F");
    EXPECT_EQ(rs.fieldText("btnflag"), "T");
    EXPECT_EQ(rs.fieldFloat("score"), 0);
    EXPECT_EQ(rs.fieldText("jfflag"), "F");
    EXPECT_EQ(rs.fieldText("zlflag"), "F");
    // Checkout offers types with stopflag<>'T', which Null never passes.
    EXPECT_EQ(rs.fieldText("stopflag"), "F");
}

TEST_F(PayTypeRulesTest, DeleteRefusals) {
    // WX is used in djsk and ALI in djsk2, while FREE is used nowhere and may be deleted.
    exec("insert into djsk(pid,xh,skno,skje) values(1,1,'WX',10)");
    exec("insert into djsk2(pid,xh,skno,skje) values(2,1,'ALI',10)");
    exec("insert into sktype(skno,skname,sysflag) values('FREE','空闲','F')");
    EXPECT_EQ(PayTypeDeleteRefusal("CASH", "T"), "系统默认，不允许删除！");
    EXPECT_EQ(PayTypeDeleteRefusal("BANK", "T"), "系统默认，不允许删除！") << "even when no payment uses it";
    EXPECT_EQ(PayTypeDeleteRefusal("WX", "F"), "正在使用，不允许删除！");
    EXPECT_EQ(PayTypeDeleteRefusal("ALI", "F"), "正在使用，不允许删除！") << "voided payments count";
    EXPECT_EQ(PayTypeDeleteRefusal("FREE", "F"), "");
}

} // namespace
