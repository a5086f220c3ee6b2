#include "db/RecordSet.h"

#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "support/TestDb.h"

namespace {

QList<FieldDef> lineFields() {
    return {{"xh", FieldType::Integer},
            {"spno", FieldType::Text},
            {"sl", FieldType::Float},
            {"price", FieldType::Float},
            {"je", FieldType::Float}};
}

// Three lines: A 2 x 1.5, B (no quantity), C 1 x 10.
void fillLines(RecordSet& rs) {
    rs.setFields(lineFields());
    const QVector<QVector<QVariant>> rows = {
        {1, "A", 2.0, 1.5, 3.0}, {2, "B", QVariant(), 4.0, QVariant()}, {3, "C", 1.0, 10.0, 10.0}};
    rs.loadRows(rows);
}

TEST(RecordSet, AppendRunsTheNewRecordDefaultsAndPostOrCancelEndsTheEdit) {
    RecordSet rs(lineFields());
    int next = 1;
    rs.onNewRecord = [&](RecordSet& r) {
        r.setField("xh", next);
        r.setField("sl", 1);
    };
    rs.onFieldChange = [](RecordSet& r, const QString& field) {
        if (field == "sl" || field == "price")
            r.setField("je", r.fieldFloat("sl") * r.fieldFloat("price"));
    };
    rs.afterPost = [&](RecordSet&) { ++next; };

    rs.append();
    EXPECT_EQ(rs.state(), RecordSet::State::Insert);
    EXPECT_FALSE(rs.isModified()) << "defaults alone are no change";
    rs.setField("spno", "A");
    rs.setField("price", "2.5"); // typed text becomes a number
    EXPECT_EQ(rs.field("price").typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(rs.fieldFloat("je"), 2.5);
    ASSERT_TRUE(rs.post());
    EXPECT_EQ(rs.state(), RecordSet::State::Browse);

    rs.append();
    EXPECT_EQ(rs.field("xh").toInt(), 2);
    rs.cancel(); // a cancelled new row goes away
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.recNo(), 0);

    rs.setField("sl", 4); // browse -> edit on the first change
    EXPECT_EQ(rs.state(), RecordSet::State::Edit);
    EXPECT_DOUBLE_EQ(rs.fieldFloat("je"), 10.0);
    rs.cancel();
    EXPECT_DOUBLE_EQ(rs.fieldFloat("sl"), 1.0);
    EXPECT_DOUBLE_EQ(rs.fieldFloat("je"), 2.5);
}

TEST(RecordSet, NullsEmptyTextsAndBadNumbers) {
    RecordSet rs(lineFields());
    rs.append();
    rs.setField("sl", "");
    EXPECT_FALSE(rs.field("sl").isValid()) << "an empty number is Null";
    EXPECT_EQ(rs.fieldFloat("sl"), 0.0);
    rs.setField("spno", "");
    EXPECT_TRUE(rs.field("spno").isValid()) << "an empty text stays a text";
    rs.setField("sl", 3);
    EXPECT_THROW(rs.setField("sl", "3x"), ConvertError);
    EXPECT_DOUBLE_EQ(rs.fieldFloat("sl"), 3.0) << "a refused value leaves the old one";
    EXPECT_THROW(rs.setField("nosuch", 1), SqlError);
    EXPECT_THROW(rs.field("nosuch"), SqlError);
    EXPECT_EQ(rs.fieldIndex("SL"), 2) << "names are case-insensitive";
}

TEST(RecordSet, SumsCountNullsAndNonNumbersAsZero) {
    RecordSet rs;
    fillLines(rs);
    EXPECT_DOUBLE_EQ(rs.sum("sl"), 3.0);
    EXPECT_DOUBLE_EQ(rs.sum("je"), 13.0);
    rs.last();
    rs.setField("je", 0.1);
    EXPECT_DOUBLE_EQ(rs.sum("je"), 3.1) << "sums see a row in edit";
    RecordSet mixed(QList<FieldDef>{{"v"}});
    mixed.loadRows({{QVariant()}, {QStringLiteral(" 2.5 ")}, {QStringLiteral("abc")}, {qlonglong(4)}});
    EXPECT_DOUBLE_EQ(mixed.sum("v"), 6.5);
}

TEST(RecordSet, NavigationAndLocate) {
    RecordSet rs;
    fillLines(rs);
    QStringList seen;
    for (rs.first(); !rs.eof(); rs.next())
        seen << rs.fieldText("spno");
    EXPECT_EQ(seen, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(rs.recNo(), 2) << "next() past the end stays on the last row";

    EXPECT_TRUE(rs.locate("xh", 2.0)) << "numbers compare as numbers";
    EXPECT_EQ(rs.fieldText("spno"), "B");
    EXPECT_TRUE(rs.locate("spno", "c", Qt::CaseInsensitive));
    EXPECT_EQ(rs.recNo(), 2);
    EXPECT_FALSE(rs.locate("spno", "Z"));
    EXPECT_EQ(rs.recNo(), 2) << "a failed locate does not move";
    EXPECT_EQ(rs.indexOf("spno", "A", 1), -1);

    RecordSet empty(lineFields());
    EXPECT_TRUE(empty.eof());
    EXPECT_FALSE(empty.first());
    EXPECT_EQ(empty.recNo(), -1);
    EXPECT_THROW(empty.field("spno"), SqlError);
}

TEST(RecordSet, ARefusedPostKeepsTheRowInEditAndTheCursorWhereItIs) {
    RecordSet rs;
    fillLines(rs);
    rs.beforePost = [](RecordSet& r) { return !r.fieldText("spno").isEmpty(); };
    rs.first();
    rs.setField("spno", "");
    EXPECT_FALSE(rs.seek(2));
    EXPECT_FALSE(rs.next());
    EXPECT_EQ(rs.recNo(), 0);
    EXPECT_EQ(rs.state(), RecordSet::State::Edit);
    rs.append();
    EXPECT_EQ(rs.recordCount(), 3) << "no new row while the pending one is refused";
    rs.setField("spno", "A2");
    EXPECT_TRUE(rs.seek(2));
    EXPECT_EQ(rs.state(), RecordSet::State::Browse);
}

TEST(RecordSet, DeletingMovesToTheNextRowAndCanBeRefused) {
    RecordSet rs;
    fillLines(rs);
    bool allow = false;
    int after = 0;
    rs.beforeDelete = [&](RecordSet&) { return allow; };
    rs.afterDelete = [&](RecordSet&) { ++after; };
    rs.seek(1);
    EXPECT_FALSE(rs.remove());
    EXPECT_EQ(rs.recordCount(), 3);
    allow = true;
    rs.setField("sl", 7); // an edit of the row goes with it
    EXPECT_TRUE(rs.remove());
    EXPECT_EQ(after, 1);
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.fieldText("spno"), "C");
    EXPECT_EQ(rs.state(), RecordSet::State::Browse);
    rs.remove();
    EXPECT_EQ(rs.fieldText("spno"), "A") << "deleting the last row moves to the new last";
    ASSERT_EQ(rs.deletedRows().size(), 2);
    EXPECT_EQ(rs.deletedRows()[0][1].toString(), "B");
    EXPECT_FALSE(rs.deletedRows()[0][2].isValid()) << "the loaded values, not the edit";
}

TEST(RecordSet, PendingChangesAreTrackedAndCanBeCancelled) {
    RecordSet rs;
    fillLines(rs);
    EXPECT_FALSE(rs.hasPendingUpdates());
    rs.first();
    rs.setField("sl", 5);
    rs.post();
    rs.append();
    rs.setField("spno", "D");
    rs.post();
    rs.seek(1);
    rs.remove();
    EXPECT_TRUE(rs.hasPendingUpdates());
    EXPECT_EQ(rs.rowStatus(0), RecordSet::RowStatus::Modified);
    EXPECT_EQ(rs.rowStatus(1), RecordSet::RowStatus::Unchanged);
    EXPECT_EQ(rs.rowStatus(2), RecordSet::RowStatus::Inserted);

    rs.cancelUpdates();
    EXPECT_FALSE(rs.hasPendingUpdates());
    ASSERT_EQ(rs.recordCount(), 3);
    rs.first();
    EXPECT_DOUBLE_EQ(rs.fieldFloat("sl"), 2.0);
    rs.seek(1);
    EXPECT_EQ(rs.fieldText("spno"), "B");
}

class RecordSetDb : public TestDb {
  protected:
    void loadBrands(RecordSet& rs) {
        Query q(dm->conn);
        q.setSql("select * from brand order by brandno");
        q.open();
        rs.load(q);
    }
    QString brandName(const QString& no) {
        return scalar("select brandname from brand where brandno=:no", {{"no", no}}).toString();
    }
};

TEST_F(RecordSetDb, LoadTakesTheQueryRowsWithDeclaredTypesAndCalculatedFields) {
    exec("insert into goods(spno,spname,lsprice) values('A1','可乐',3)");
    exec("insert into goods(spno,spname,lsprice) values('A2','雪碧',null)");
    Query q(dm->conn);
    q.setSql("select spno,spname,lsprice from goods order by spno");
    q.open();
    RecordSet rs({{"lsprice", FieldType::Float}, {"_typename", FieldType::Text}});
    rs.load(q);
    EXPECT_EQ(rs.fieldNames(), (QStringList{"spno", "spname", "lsprice", "_typename"}));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.recNo(), 0);
    EXPECT_EQ(rs.value(0, 2).typeId(), QMetaType::Double);
    EXPECT_FALSE(rs.value(1, 2).isValid());
    EXPECT_FALSE(rs.value(0, 3).isValid());
    EXPECT_EQ(rs.fieldType(2), FieldType::Float);
}

TEST_F(RecordSetDb, BatchModeWritesAllChangesInTheCallersTransaction) {
    exec("insert into brand values('01','康师傅'),('02','统一'),('03','娃哈哈')");
    RecordSet rs;
    loadBrands(rs);
    rs.setUpdateTable(&dm->conn, "brand", {"brandno"}, RecordSet::UpdateMode::Batch);
    rs.first();
    rs.setField("brandname", "康师傅控股");
    rs.seek(1);
    rs.remove();
    rs.append();
    rs.setField("brandno", "04");
    rs.setField("brandname", "农夫'山泉"); // a quote is a plain character
    EXPECT_EQ(count("brand"), 3) << "nothing is written before applyUpdates";

    {
        Transaction t(dm->conn);
        ASSERT_TRUE(rs.applyUpdates()); // posts the pending row first
        t.commit();
    }
    EXPECT_FALSE(rs.hasPendingUpdates());
    EXPECT_EQ(brandName("01"), "康师傅控股");
    EXPECT_EQ(brandName("02"), "");
    EXPECT_EQ(brandName("04"), "农夫'山泉");
    EXPECT_EQ(count("brand"), 3);
}

TEST_F(RecordSetDb, AFailedBatchLeavesEverythingPending) {
    exec("insert into brand values('01','康师傅')");
    RecordSet rs;
    loadBrands(rs);
    rs.setUpdateTable(&dm->conn, "brand", {"brandno"}, RecordSet::UpdateMode::Batch);
    rs.first();
    rs.setField("brandname", "甲");
    rs.append();
    rs.setField("brandno", "01"); // the key is taken
    rs.post();
    {
        Transaction t(dm->conn);
        EXPECT_THROW(rs.applyUpdates(), SqlError);
    }
    EXPECT_TRUE(rs.hasPendingUpdates());
    EXPECT_EQ(rs.rowStatus(1), RecordSet::RowStatus::Inserted);
    EXPECT_EQ(brandName("01"), "康师傅") << "rolled back with the transaction";
}

TEST_F(RecordSetDb, ImmediateModeWritesAtPostAndDelete) {
    exec("insert into brand values('01','康师傅')");
    RecordSet rs;
    loadBrands(rs);
    rs.setUpdateTable(&dm->conn, "brand", {"brandno"}, RecordSet::UpdateMode::Immediate);

    rs.append();
    rs.setField("brandno", "01");
    rs.setField("brandname", "重复");
    EXPECT_THROW(rs.post(), SqlError);
    EXPECT_EQ(rs.state(), RecordSet::State::Insert) << "a refused write keeps the row in insert";
    rs.setField("brandno", "02");
    ASSERT_TRUE(rs.post());
    EXPECT_EQ(brandName("02"), "重复");

    rs.setField("brandname", "统一");
    rs.post();
    EXPECT_EQ(brandName("02"), "统一");
    EXPECT_FALSE(rs.hasPendingUpdates());

    rs.locate("brandno", "01");
    rs.remove();
    EXPECT_EQ(count("brand"), 1);
    EXPECT_EQ(brandName("01"), "");
}

TEST_F(RecordSetDb, TableAndColumnNamesMustBePlainIdentifiers) {
    RecordSet rs({{"brandno"}, {"brandname"}});
    EXPECT_THROW(
        rs.setUpdateTable(&dm->conn, "brand;drop table goods", {"brandno"}, RecordSet::UpdateMode::Batch),
        SqlError);
    EXPECT_THROW(rs.setUpdateTable(&dm->conn, "brand", {"brandno or 1=1"}, RecordSet::UpdateMode::Batch),
                 SqlError);
}

} // namespace
