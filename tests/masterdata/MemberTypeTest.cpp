/*
 * Tests the member type editor, whose grid of types keeps the current row bound to boxes for code,
 * name, price mode, discount factor, points mode and points rate. Typing into a box moves the
 * record set into edit, and the buttons append, modify, save, cancel and delete on that record
 * set. A post is refused with an error message for an empty field, a taken code or a number out of
 * range. SetUp stores two types and one member of type 01, so type 01 is in use and 02 can be
 * deleted. The last test creates the editor through the form registry, the way the member window
 * opens it.
 */
#include "masterdata/MemberType.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "db/RecordSet.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"
#include "widgets/NumberEdit.h"
#include "widgets/ToolBar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

class MemberTypeTest : public TestDb {
  protected:
    void SetUp() override {
        TestDb::SetUp();
        exec("insert into membertype(typeno,typename,zkd,zktype,jfrate,jftype) values"
             "('01','普通会员',1,'LS',10,'JE'),('02','金卡',0.9,'ZK',5,'SP')");
        exec("insert into member(membercode,membername,typeno) values('M1','张三','01')");
    }
    void open() {
        w = std::make_unique<TfrmMemberType>();
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
    }
    // The column name goes into the SQL text and the type code is bound as a parameter.
    QVariant type(const QString& no, const char* column) {
        return scalar(QStringLiteral("select %1 from membertype where typeno=:no").arg(QLatin1String(column)),
                      {{"no", no}});
    }
    // Types into a box as the user does (the row enters edit).
    static void typeInto(QLineEdit* e, const QString& text) {
        // Selecting all first makes the key event's text replace the box's content, as typing over
        // a selection does.
        e->selectAll();
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, text, Qt::NoModifier);
    }
    std::unique_ptr<TfrmMemberType> w;
};

TEST_F(MemberTypeTest, ShowsTheCurrentTypeInItsBoxes) {
    open();
    EXPECT_EQ(w->windowTitle(), "会员类型");
    EXPECT_EQ(w->gbList->title(), "会员类型列表");
    EXPECT_EQ(w->pcInfo->tabText(0), "基本信息");
    EXPECT_EQ(w->grid->titleText(0), "类型编码");
    EXPECT_EQ(w->grid->titleText(1), "类型名称");
    EXPECT_EQ(w->lblJfHint->text(), "（？元积1分）");
    EXPECT_EQ(w->edtNo->text(), "01");
    EXPECT_EQ(w->edtName->text(), "普通会员");
    EXPECT_EQ(w->cboZktype->currentText(), "使用零售价");
    EXPECT_EQ(w->cboJftype->currentText(), "按销售额积分");
    EXPECT_EQ(w->edtJfrate->number(), 10);
    // A stored type's code is read-only; only a new row makes it editable.
    EXPECT_TRUE(w->edtNo->isReadOnly());

    w->grid->setCurrentRow(1);
    EXPECT_EQ(w->edtNo->text(), "02");
    EXPECT_EQ(w->cboZktype->currentText(), "使用折扣");
    EXPECT_EQ(w->edtZkd->number(), 0.9);
    EXPECT_EQ(w->cboJftype->currentText(), "按单品积分");

    QStringList zk, jf;
    for (int i = 0; i < w->cboZktype->count(); ++i)
        zk << w->cboZktype->itemText(i) + "=" + w->cboZktype->itemData(i).toString();
    for (int i = 0; i < w->cboJftype->count(); ++i)
        jf << w->cboJftype->itemText(i) + "=" + w->cboJftype->itemData(i).toString();
    EXPECT_EQ(zk, (QStringList{"使用折扣=ZK", "使用会员价=VIP", "使用零售价=LS", "使用批发价=XS"}));
    EXPECT_EQ(jf, (QStringList{"不参加积分=NOT", "按销售额积分=JE", "按单品积分=SP"}));
}

TEST_F(MemberTypeTest, ANewTypeSavedUntouchedHasTheDefaultSettings) {
    open();
    w->btnAppend->click();
    // Append puts the record set into insert and moves the focus to the empty code box. The
    // defaults are discount mode, no points, factor 1 and rate 1.
    EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Insert);
    EXPECT_FALSE(w->edtNo->isReadOnly());
    EXPECT_TRUE(w->edtNo->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w->edtNo);
    EXPECT_EQ(w->cboZktype->currentText(), "使用折扣");
    EXPECT_EQ(w->cboJftype->currentText(), "不参加积分");
    EXPECT_EQ(w->edtZkd->number(), 1);
    EXPECT_EQ(w->edtJfrate->number(), 1);

    typeInto(w->edtNo, "03");
    QTest::keyClick(w->edtNo, Qt::Key_Return); // Enter moves on to the name
    EXPECT_EQ(QApplication::focusWidget(), w->edtName);
    typeInto(w->edtName, "银卡");
    Messages::Recorder rec;
    w->btnSave->click();
    // The untouched defaults pass every check: a factor of 1 lies inside the allowed range, where
    // only the upper end is included.
    EXPECT_TRUE(rec.shown().empty());
    EXPECT_EQ(type("03", "typename").toString(), "银卡");
    EXPECT_EQ(type("03", "zkd").toDouble(), 1);
    EXPECT_EQ(type("03", "jfrate").toDouble(), 1);
    EXPECT_EQ(type("03", "zktype").toString(), "ZK");
    EXPECT_EQ(type("03", "jftype").toString(), "NOT");
    EXPECT_TRUE(w->edtNo->isReadOnly());
}

TEST_F(MemberTypeTest, TheListsStoreTheirCodesAndTheCodeStays) {
    open();
    typeInto(w->edtName, "普通卡");
    EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Edit) << "typing starts the change";
    EXPECT_TRUE(w->btnSave->isEnabled());
    w->cboZktype->setCurrentIndex(1);
    // activated is emitted by hand because setCurrentIndex does not emit it, while a user's choice
    // of an item does.
    emit w->cboZktype->activated(1);
    w->cboJftype->setCurrentIndex(0);
    emit w->cboJftype->activated(0);
    typeInto(w->edtZkd, "0.95");
    w->btnSave->click();
    EXPECT_EQ(type("01", "typename").toString(), "普通卡");
    EXPECT_EQ(type("01", "zktype").toString(), "VIP");
    EXPECT_EQ(type("01", "jftype").toString(), "NOT");
    EXPECT_EQ(type("01", "zkd").toDouble(), 0.95);
    EXPECT_EQ(count("membertype"), 2);

    w->btnMdy->click();
    typeInto(w->edtName, "另一个名字");
    // Cancel drops the typed name, and the boxes show the stored row again.
    w->btnCancel->click();
    EXPECT_EQ(w->edtName->text(), "普通卡") << "the box shows the row as it was";
}

// One refused post: the code and name to set, whether the price and points modes keep their
// defaults or are emptied, and the expected error text.
struct PostCheck {
    const char* what;
    const char* code;
    const char* name;
    bool priceMode; // the default kept, or emptied
    bool pointsMode;
    const char* message;
};

class MemberTypeChecks : public MemberTypeTest, public ::testing::WithParamInterface<PostCheck> {};

TEST_P(MemberTypeChecks, RefuseThePostWithAnError) {
    // The quote is doubled in the SQL literal, so the stored code contains one quote.
    // QuotedCodeTaken checks that the taken-code lookup still matches it, and the table now holds
    // three types.
    exec("insert into membertype(typeno,typename) values('0''1','引号')");
    open();
    const PostCheck& c = GetParam();
    w->btnAppend->click();
    // Fields are set on the record set directly, without the boxes, so the checks run on the
    // record's values.
    w->ADOQuery1->setField("typeno", QString::fromUtf8(c.code));
    w->ADOQuery1->setField("typename", QString::fromUtf8(c.name));
    if (!c.priceMode)
        w->ADOQuery1->setField("zktype", QVariant());
    if (!c.pointsMode)
        w->ADOQuery1->setField("jftype", QVariant());
    Messages::Recorder rec;
    w->btnSave->click();
    ASSERT_EQ(rec.shown().size(), 1u);
    EXPECT_EQ(rec.shown()[0], (Messages::Shown{Messages::Kind::Error, "提示", QString::fromUtf8(c.message)}));
    // A refused post keeps the new row in insert for correcting and writes nothing, so the count
    // stays at 3.
    EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Insert);
    EXPECT_EQ(count("membertype"), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, MemberTypeChecks,
    ::testing::Values(PostCheck{"EmptyCode", "", "银卡", true, true, "编码不能为空"},
                      PostCheck{"EmptyName", "03", "", true, true, "名称不能为空"},
                      PostCheck{"NoPriceMode", "03", "银卡", false, true, "使用方式不能为空"},
                      PostCheck{"NoPointsMode", "03", "银卡", true, false, "积分类型不能为空"},
                      PostCheck{"CodeTaken", "02", "银卡", true, true, "编码已存在"},
                      PostCheck{"QuotedCodeTaken", "0'1", "银卡", true, true, "编码已存在"}),
    [](const auto& info) { return std::string(info.param.what); });

// A discount typed as "95" would charge a member 95 times the list price: the
// factor and the points rate are refused outside their range, the box keeps the
// number and takes the focus, nothing is written.
TEST_F(MemberTypeTest, DiscountAndPointsRateOutsideTheirRangeAreRefused) {
    const struct {
        const char* box;
        const char* typed;
        const char* message;
    } cases[] = {
        {"zkd", "95", "商品折扣必须在0-1之间（不含0），95折请输入0.95"},
        {"zkd", "0", "商品折扣必须在0-1之间（不含0），95折请输入0.95"},
        {"zkd", "1.2", "商品折扣必须在0-1之间（不含0），95折请输入0.95"},
        {"jfrate", "0", "消费积分必须大于0（每消费多少元积1分）"},
        {"jfrate", "-5", "消费积分必须大于0（每消费多少元积1分）"},
    };
    open();
    w->grid->setCurrentRow(1); // 02: 0.9, 5
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        NumberEdit* box = QLatin1String(c.box) == QLatin1String("zkd") ? w->edtZkd : w->edtJfrate;
        typeInto(box, QString::fromUtf8(c.typed));
        Messages::Recorder rec;
        w->btnSave->click();
        ASSERT_EQ(rec.shown().size(), 1u);
        EXPECT_EQ(rec.shown()[0], (Messages::Shown{Messages::Kind::Error, "提示", QString::fromUtf8(c.message)}));
        EXPECT_EQ(box->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(QApplication::focusWidget(), box);
        // A refused save keeps the edit open with the typed number and changes nothing in the
        // table. Cancel then restores the row's values before the next case.
        EXPECT_EQ(w->ADOQuery1->state(), RecordSet::State::Edit);
        EXPECT_EQ(type("02", "zkd").toDouble(), 0.9);
        EXPECT_EQ(type("02", "jfrate").toDouble(), 5);
        w->btnCancel->click();
    }
    // 0.95 lies above 0 and not above 1, so it is saved.
    typeInto(w->edtZkd, "0.95");
    Messages::Recorder rec;
    w->btnSave->click();
    EXPECT_TRUE(rec.shown().empty());
    EXPECT_EQ(type("02", "zkd").toDouble(), 0.95);
}

TEST_F(MemberTypeTest, ATypeHeldByMembersIsNotDeleted) {
    open();
    // Recorder(true) answers the delete confirmation Yes.
    Messages::Recorder rec(true);
    w->btnDel->click();
    // Type 01 is held by member M1, so only the refusal is shown and no confirmation is asked.
    EXPECT_EQ(rec.texts(), std::vector<QString>{"正在使用，不允许删除！"});
    w->grid->setCurrentRow(1);
    w->btnDel->click();
    EXPECT_EQ(rec.texts().back(), "确认要删除吗？");
    EXPECT_FALSE(type("02", "typename").isValid());
    // After 02 is deleted, the remaining type 01 is the current row.
    EXPECT_EQ(w->edtNo->text(), "01");
}

TEST_F(MemberTypeTest, OpensFromTheMemberWindowAsARegisteredDialog) {
    ASSERT_TRUE(IsFormClassRegistered("TfrmMemberType"));
    std::unique_ptr<QWidget> f(CreateForm("TfrmMemberType"));
    ASSERT_NE(qobject_cast<TfrmMemberType*>(f.get()), nullptr);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    // A screenshot is saved only when the environment variable names a directory; otherwise the
    // test checks only the registration.
    const QString dir = qEnvironmentVariable("TALLO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        f->show();
        QApplication::processEvents();
        f->grab().save(QDir(dir).filePath("membertype.png"));
    }
}

} // namespace
