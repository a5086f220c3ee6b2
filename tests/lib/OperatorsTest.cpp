// Operators and rights without a screen: who may be deleted, what a new
// operator needs, changing one's own password, and saving only the ticks
// that changed.

#include "lib/Operators.h"

#include "db/SqlError.h"
#include "lib/DBFun.h"
#include "lib/Password.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <ostream>

// Lets gtest print QString operands of failed EXPECT_EQ checks as quoted UTF-8 text, so a wrong
// Chinese refusal shows readably in the failure message.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Test texts are UTF-8 literals; converting them here lets them compare equal to the QString
// refusals the library returns.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class OperatorsTest : public TestDb {
  protected:
    // Inserts straight into the table, bypassing AddOperator's checks, so tests can set up names
    // or codes that AddOperator itself would refuse.
    void addOperator(const QString& no, const QString& name, const QString& pwd = {}) {
        exec("insert into operator (operno, opername, pwd) values (:no, :name, :pwd)",
             {{"no", no}, {"name", name}, {"pwd", HashPassword(pwd)}});
    }
    // Returns the raw column as a QVariant so a test can compare the stored value exactly before
    // and after a refused change.
    QVariant storedPwd(const QString& no) {
        return scalar("select pwd from operator where operno=:no", {{"no", no}});
    }
    int rows(const QString& table, const QString& operno) {
        // The table name is concatenated into the SQL because it cannot be a bound parameter;
        // callers pass only the fixed names rolelist and rolelist2.
        return scalar("select count(*) from " + table + " where operno=:no", {{"no", operno}}).toInt();
    }
    // Every stored password is a hash or empty: never clear text.
    void expectNoClearText() {
        // Walks every operator row, the built-in 001 included, and streams the offending operno
        // with any failure.
        Query q(dm->conn);
        q.setSql("select operno, pwd from operator");
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString pwd = q.fieldText("pwd");
            EXPECT_TRUE(pwd.isEmpty() || IsPasswordHash(pwd)) << q.fieldText("operno").toStdString();
        }
    }
    // Statements that changed rows on this connection so far.
    int totalChanges() { return scalar("select total_changes()").toInt(); }

    // Linear search on the (menuid, funcid) pair, with funcid 0 for menu entries. It returns a
    // pointer into the list so a test can flip checked in place, or nullptr when the item is not
    // listed.
    static RightEntry* entry(QVector<RightEntry>& list, int menuid, int funcid = 0) {
        for (RightEntry& e : list)
            if (e.menuid == menuid && e.funcid == funcid)
                return &e;
        return nullptr;
    }
};

// ---- deleting --------------------------------------------------------------------------------

struct RefusalCase {
    const char* operno;
    const char* opername;
    const char* billTable; // a bill of this table names the operator; nullptr: none
    // Expected text from OperatorDeleteRefusal; an empty string means the delete is allowed.
    const char* refusal;
};

class OperatorDeleteRefusal : public OperatorsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OperatorDeleteRefusal, BuiltInOperatorAndBillMakersStay) {
    const RefusalCase& c = GetParam();
    const QString no = U(c.operno);
    const QString name = U(c.opername);
    // 001 is not inserted because the fixture's database already holds it: LoadOperators(true)
    // counts three rows after two inserts.
    if (no != "001")
        addOperator(no, name);
    // Bills name the operator by name in psn_dj, so the refusal follows the name, not the code.
    // Each of the four bill tables blocks on its own.
    if (c.billTable)
        exec(QStringLiteral("insert into %1 (psn_dj) values (:n)").arg(QString::fromLatin1(c.billTable)),
             {{"n", name}});
    // Qualified with :: because, inside this test body, the bare name would mean the fixture
    // class.
    EXPECT_EQ(::OperatorDeleteRefusal(no, name), U(c.refusal));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OperatorDeleteRefusal,
    ::testing::Values(RefusalCase{"001", "admin", nullptr, "此操作员不能被删除！"},
                      // "admin" is kept whatever its code, and 001 whatever its name.
                      RefusalCase{"009", "admin", nullptr, "此操作员不能被删除！"},
                      RefusalCase{"001", "店长", nullptr, "此操作员不能被删除！"},
                      RefusalCase{"002", "张收银", "djm", "正在使用，不允许删除！"},
                      RefusalCase{"002", "张收银", "djm2", "正在使用，不允许删除！"},
                      RefusalCase{"002", "张收银", "djmfee", "正在使用，不允许删除！"},
                      RefusalCase{"002", "张收银", "djmfee2", "正在使用，不允许删除！"},
                      RefusalCase{"002", "张收银", nullptr, ""}));

TEST_F(OperatorsTest, DeletingAnOperatorTakesItsRightsAlongSoTheNextOneWithItsCodeStartsWithout) {
    addOperator("002", U("张收银"));
    addOperator("003", U("李收银"));
    // Operator 003 also holds 1102 in both tables, so the delete must filter by operno rather than
    // by menu.
    exec("insert into rolelist (operno, menuid) values ('002', 1101), ('002', 1102), ('003', 1102)");
    exec("insert into rolelist2 (operno, menuid, funcid) values ('002', 1102, 7), ('003', 1102, 7)");

    DeleteOperator("002");
    EXPECT_EQ(scalar("select count(*) from operator where operno='002'").toInt(), 0);
    EXPECT_EQ(rows("rolelist", "002"), 0);
    EXPECT_EQ(rows("rolelist2", "002"), 0);
    EXPECT_EQ(rows("rolelist", "003"), 1) << "another operator's rights stay";
    EXPECT_EQ(rows("rolelist2", "003"), 1);

    // A new cashier given the same code holds nothing.
    ASSERT_EQ(AddOperator("002", U("王收银"), "", ""), "");
    // HasRight checks the current operator, so the reused code is made current first.
    CurOperNo = "002";
    EXPECT_FALSE(HasRight(1101));
    OperatorRights r;
    r.LoadLists();
    r.LoadOperator("002");
    // Nothing ticked and nothing loaded means no difference to save.
    EXPECT_FALSE(r.IsChanged());
    for (const RightEntry& e : r.menus)
        EXPECT_FALSE(e.checked) << e.text.toStdString();
    for (const RightEntry& e : r.funcs)
        EXPECT_FALSE(e.checked) << e.text.toStdString();
}

TEST_F(OperatorsTest, AFailedDeleteLeavesTheOperatorAndItsRightsWhole) {
    addOperator("002", U("张收银"));
    exec("insert into rolelist (operno, menuid) values ('002', 1102)");
    // The trigger makes the operator delete fail. The surviving rolelist row shows the rights
    // removal is undone with it, or never ran.
    exec("create trigger keep_operator before delete on operator begin select raise(abort, 'locked'); end");
    EXPECT_THROW(DeleteOperator("002"), SqlError);
    EXPECT_EQ(scalar("select count(*) from operator where operno='002'").toInt(), 1);
    EXPECT_EQ(rows("rolelist", "002"), 1);
}

// ---- creating ---------------------------------------------------------------------------------

struct AddCase {
    const char* operno;
    const char* opername;
    const char* pwd;
    // The repeated entry of the new password; it must equal pwd.
    const char* pwd1;
    const char* refusal;
};

class OperatorAdd : public OperatorsTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(OperatorAdd, RefusedInputStoresNothing) {
    // Operator 002 exists so that a clash by code or by name can be shown.
    addOperator("002", U("张收银"));
    const int before = count("operator");
    const AddCase& c = GetParam();
    EXPECT_EQ(AddOperator(U(c.operno), U(c.opername), U(c.pwd), U(c.pwd1)), U(c.refusal));
    // A refusal must come before any insert: the row count stays as it was.
    EXPECT_EQ(count("operator"), before);
}

// Codes are trimmed before checking, so "   " counts as empty and " 002 " clashes with 002. 001
// clashes because it is built in.
INSTANTIATE_TEST_SUITE_P(
    Cases, OperatorAdd,
    ::testing::Values(AddCase{"", "王收银", "", "", "请输入操作员编码"},
                      AddCase{"   ", "王收银", "", "", "请输入操作员编码"},
                      AddCase{"003", "", "", "", "请输入操作员名称"},
                      AddCase{"003", "王收银", "123", "124", "两次输入的密码不一致"},
                      AddCase{"002", "王收银", "", "", "编码或名称已存在！"},
                      AddCase{"003", "张收银", "", "", "编码或名称已存在！"},
                      AddCase{"001", "王收银", "", "", "编码或名称已存在！"},
                      AddCase{" 002 ", "王收银", "", "", "编码或名称已存在！"}));

TEST_F(OperatorsTest, NewOperatorIsStoredWithAHashAndTextsTakenLiterally) {
    // The quote would break SQL built from strings, and % and _ would match other names under
    // LIKE; both must be stored as typed. " 002 " is stored trimmed, as the query below shows.
    ASSERT_EQ(AddOperator(" 002 ", U("O'Brien %_"), U("密码'1"), U("密码'1")), "");
    ASSERT_EQ(AddOperator("003", U("无密码"), "", ""), "");
    EXPECT_EQ(scalar("select opername from operator where operno='002'").toString(), U("O'Brien %_"));
    const QString hash = storedPwd("002").toString();
    EXPECT_TRUE(IsPasswordHash(hash));
    EXPECT_FALSE(hash.contains(U("密码")));
    EXPECT_TRUE(VerifyPassword(U("密码'1"), hash));
    EXPECT_FALSE(VerifyPassword(U("密码'2"), hash));
    EXPECT_EQ(storedPwd("003").toString(), "") << "an empty password stays empty";
    // A code that only shares a prefix is another operator.
    EXPECT_EQ(AddOperator("0020", U("赵收银"), "", ""), "");
    expectNoClearText();
}

// ---- passwords --------------------------------------------------------------------------------

TEST_F(OperatorsTest, OwnPasswordChangesOnlyWithTheRightOldPassword) {
    addOperator("002", U("张收银"), "8888");
    const QVariant before = storedPwd("002");

    EXPECT_EQ(ChangeOwnPassword("002", "1111", "6666", "6666"), U("输入的旧密码不正确"));
    EXPECT_EQ(storedPwd("002"), before) << "a wrong old password leaves the hash as it was";
    EXPECT_EQ(ChangeOwnPassword("002", "8888", "6666", "6667"), U("两次输入的密码不一致"));
    EXPECT_EQ(storedPwd("002"), before);
    // An unknown code is refused with its own message, not with a wrong-password one.
    EXPECT_EQ(ChangeOwnPassword("099", "", "6666", "6666"), U("操作员不存在！"));

    EXPECT_EQ(ChangeOwnPassword("002", "8888", "6666", "6666"), "");
    EXPECT_TRUE(VerifyPassword("6666", storedPwd("002")));
    EXPECT_FALSE(VerifyPassword("8888", storedPwd("002")));
    // Back to no password.
    EXPECT_EQ(ChangeOwnPassword("002", "6666", "", ""), "");
    EXPECT_EQ(storedPwd("002").toString(), "");
    expectNoClearText();
}

TEST_F(OperatorsTest, PasswordChangeFindsTheOperatorByCodeNotByName) {
    // Two operators of one name, as an older database may hold.
    addOperator("002", U("小王"), "aaaa");
    addOperator("003", U("小王"), "bbbb");
    const QVariant other = storedPwd("002");
    // Both rows share a name, so only a lookup by code changes 003 and leaves 002's hash alone.
    EXPECT_EQ(ChangeOwnPassword("003", "bbbb", "cccc", "cccc"), "");
    EXPECT_TRUE(VerifyPassword("cccc", storedPwd("003")));
    EXPECT_EQ(storedPwd("002"), other);
    // The other one's password does not open this one.
    EXPECT_EQ(ChangeOwnPassword("003", "aaaa", "dddd", "dddd"), U("输入的旧密码不正确"));
}

TEST_F(OperatorsTest, OldClearTextPasswordIsAcceptedOnceAndReplacedByAHash) {
    // Stored as plain text by exec. ChangeOwnPassword must accept it as the old password, and the
    // check after it shows the new value is saved as a hash.
    exec("insert into operator (operno, opername, pwd) values ('002', 'x', 'old1')");
    EXPECT_EQ(ChangeOwnPassword("002", "old1", "new1", "new1"), "");
    expectNoClearText();
}

TEST_F(OperatorsTest, ClearingAPasswordLetsTheOperatorInWithAnEmptyOne) {
    addOperator("002", U("张收银"), "8888");
    ClearOperatorPassword("002");
    // The built-in operator may be cleared as well. Both calls must succeed without throwing.
    ClearOperatorPassword("001"); // admin included
    // VerifyPassword accepts the empty password against an empty stored value.
    EXPECT_TRUE(VerifyPassword("", storedPwd("002")));
    EXPECT_FALSE(VerifyPassword("8888", storedPwd("002")));
    EXPECT_EQ(storedPwd("001").toString(), "");
}

TEST_F(OperatorsTest, OperatorsOfTheRightsEditorLeaveOutTheBuiltInOne) {
    addOperator("010", "b");
    addOperator("002", "a");
    QStringList codes;
    for (const OperatorRow& o : LoadOperators(false))
        codes << o.operno;
    // 010 was added first yet comes last, so the list is ordered by code, and false leaves out
    // 001.
    EXPECT_EQ(codes, (QStringList{"002", "010"}));
    EXPECT_EQ(LoadOperators(true).size(), 3);
}

// ---- rights -----------------------------------------------------------------------------------

TEST_F(OperatorsTest, ListsHoldEveryMenuAndFunctionInUse) {
    // A function stays listed while its window's menu item is hidden.
    exec("update menus set flag=1 where menuid=1102");
    // Function 12 of 1102 is hidden, so it drops out of funcs, while function 7 stays even though
    // its menu 1102 is hidden.
    exec("update menus2 set flag=1 where menuid=1102 and funcid=12");
    OperatorRights r;
    r.LoadLists();
    EXPECT_EQ(r.menus.size(), scalar("select count(*) from menus where flag=0").toInt());
    EXPECT_EQ(entry(r.menus, 1102), nullptr);
    ASSERT_NE(entry(r.menus, 1101), nullptr);
    EXPECT_EQ(entry(r.menus, 1101)->text, U("日常业务->进货单"));
    EXPECT_EQ(r.funcs.size(), 12);
    ASSERT_NE(entry(r.funcs, 1102, 7), nullptr);
    // Function texts give the path as module, then menu, then function, joined by ->.
    EXPECT_EQ(entry(r.funcs, 1102, 7)->text, U("日常业务->前台销售->赠送(F6)"));
    EXPECT_EQ(entry(r.funcs, 1102, 12), nullptr);
    // Menus in module order, then id.
    EXPECT_EQ(r.menus.front().menuid, 1001);
    EXPECT_EQ(r.menus.back().menuid, 1407);
}

TEST_F(OperatorsTest, SavingWritesOnlyTheChangedTicksOfThisOperator) {
    addOperator("002", U("张收银"));
    addOperator("003", U("李收银"));
    exec("insert into rolelist (operno, menuid) values ('002', 1101), ('003', 1101), ('003', 1102)");
    exec("insert into rolelist2 (operno, menuid, funcid) values ('002', 1102, 7), ('003', 1102, 7)");
    // A right on an item no longer listed is never touched.
    exec("update menus set flag=1 where menuid=1309");
    exec("insert into rolelist (operno, menuid) values ('002', 1309)");

    OperatorRights r;
    r.LoadLists();
    r.LoadOperator("002");
    EXPECT_TRUE(entry(r.menus, 1101)->checked);
    // loaded holds the database state and checked the screen state; Save writes only the entries
    // where the two differ.
    EXPECT_TRUE(entry(r.funcs, 1102, 7)->loaded);
    EXPECT_FALSE(entry(r.menus, 1102)->checked);

    // Saved with no changes: nothing written at all.
    int changes = totalChanges();
    EXPECT_EQ(r.Save(), 0);
    EXPECT_EQ(totalChanges(), changes);

    // Tick one: exactly one row inserted.
    entry(r.menus, 1102)->checked = true;
    EXPECT_EQ(r.Save(), 1);
    EXPECT_EQ(rows("rolelist", "002"), 3);
    EXPECT_EQ(scalar("select count(*) from rolelist where operno='002' and menuid=1102").toInt(), 1);
    // After a save, loaded is refreshed, so a second Save finds no differences and writes nothing.
    EXPECT_TRUE(entry(r.menus, 1102)->loaded) << "read back after the save";
    changes = totalChanges();
    EXPECT_EQ(r.Save(), 0);
    EXPECT_EQ(totalChanges(), changes);

    // Untick a menu and a function: only this operator's rows go.
    entry(r.menus, 1101)->checked = false;
    entry(r.funcs, 1102, 7)->checked = false;
    EXPECT_EQ(r.Save(), 2);
    EXPECT_EQ(scalar("select count(*) from rolelist where menuid=1101").toInt(), 1);
    EXPECT_EQ(scalar("select operno from rolelist where menuid=1101").toString(), "003");
    EXPECT_EQ(scalar("select operno from rolelist2 where menuid=1102 and funcid=7").toString(), "003");
    EXPECT_EQ(rows("rolelist", "003"), 2);
    EXPECT_EQ(scalar("select count(*) from rolelist where operno='002' and menuid=1309").toInt(), 1);

    // All, then none.
    r.CheckAll(true);
    // After the unticks, 002 holds menu 1102 and no functions. Ticking all therefore inserts every
    // menu except 1102, plus every function: menus.size() - 1 + funcs.size().
    EXPECT_EQ(r.Save(), r.menus.size() - 1 + r.funcs.size());
    EXPECT_EQ(rows("rolelist2", "002"), r.funcs.size());
    r.CheckAll(false);
    r.Save();
    // The row left is the one for hidden 1309, which CheckAll cannot reach.
    EXPECT_EQ(rows("rolelist", "002"), 1) << "only the unlisted item's row is left";
    EXPECT_EQ(rows("rolelist2", "002"), 0);
    EXPECT_EQ(rows("rolelist", "003"), 2);
}

TEST_F(OperatorsTest, WithoutAnOperatorSavingDoesNothing) {
    OperatorRights r;
    r.LoadLists();
    // With no operator loaded there is no one to write for, so even ticking everything saves
    // nothing.
    r.LoadOperator("");
    r.CheckAll(true);
    const int changes = totalChanges();
    EXPECT_EQ(r.Save(), 0);
    EXPECT_EQ(totalChanges(), changes);
}

TEST_F(OperatorsTest, AFailedSaveWritesNothingAndTheNextSaveSucceeds) {
    addOperator("002", U("张收银"));
    OperatorRights r;
    r.LoadLists();
    r.LoadOperator("002");
    // Meanwhile the right was given elsewhere: the screen's loaded state is stale.
    exec("insert into rolelist (operno, menuid) values ('002', 1102)");
    entry(r.menus, 1101)->checked = true;
    entry(r.menus, 1102)->checked = true;
    entry(r.funcs, 1102, 1)->checked = true;
    EXPECT_THROW(r.Save(), SqlError);
    // 1101 was inserted before the failure but is gone, so all of Save's writes share one
    // transaction.
    EXPECT_EQ(rows("rolelist", "002"), 1) << "1101 was rolled back with the rest";
    EXPECT_EQ(rows("rolelist2", "002"), 0);
    // The loaded states were read again; the ticks stay.
    EXPECT_TRUE(entry(r.menus, 1102)->loaded);
    EXPECT_FALSE(entry(r.menus, 1101)->loaded);
    EXPECT_TRUE(entry(r.menus, 1101)->checked);
    EXPECT_TRUE(r.IsChanged());

    // The refreshed state already holds 1102, so only 1101 and function 1 of 1102 are written: two
    // rows.
    EXPECT_EQ(r.Save(), 2);
    EXPECT_EQ(rows("rolelist", "002"), 2);
    EXPECT_EQ(rows("rolelist2", "002"), 1);
    EXPECT_FALSE(r.IsChanged());
}

} // namespace
