#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class QueryTest : public TestDb {};

TEST_F(QueryTest, UnknownOrMissingParametersRaise) {
    Query q(dm->conn);
    q.setSql(QStringLiteral("select * from params where pcode=:pcode"));
    EXPECT_THROW(q.bind(QStringLiteral("pcod"), QStringLiteral("DW")), SqlError);
    EXPECT_THROW(q.open(), SqlError) << "an unbound parameter must not run as Null";
    q.bind(QStringLiteral(":pcode"), QStringLiteral("DW"));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

TEST_F(QueryTest, RepeatedParameterIsBoundEverywhere) {
    exec(QStringLiteral("insert into goods(spno,spname,spmodal) values('A1','可乐','A1')"));
    const QVariant n = scalar(QStringLiteral("select count(*) from goods where spno=:c and spmodal=:c"),
                              {{"c", QStringLiteral("A1")}});
    EXPECT_EQ(n.toInt(), 1);
}

TEST_F(QueryTest, NullsEmptyTextsAndDatesRoundTrip) {
    exec(QStringLiteral("insert into member(membercode,membername,birthday,createdate,mm) "
                        "values(:c,:n,:b,:d,:mm)"),
         {{"c", QStringLiteral("M1")},
          {"n", QString()},
          {"b", QVariant()},
          {"d", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123))},
          {"mm", QDate(2024, 3, 5)}});
    Query q(dm->conn);
    q.setSql(QStringLiteral("select * from member where membercode='M1'"));
    q.open();
    EXPECT_FALSE(q.field(QStringLiteral("birthday")).isValid()) << "Null reads as an invalid QVariant";
    EXPECT_TRUE(q.field(QStringLiteral("membername")).isValid()) << "a null QString is an empty text";
    EXPECT_EQ(q.fieldText(QStringLiteral("membername")), QString());
    EXPECT_EQ(q.fieldText(QStringLiteral("createdate")), QStringLiteral("2024-03-05 14:07:09"));
    EXPECT_EQ(q.fieldText(QStringLiteral("mm")), QStringLiteral("2024-03-05 00:00:00"));
    EXPECT_EQ(DbToDateTime(q.field(QStringLiteral("createdate"))), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_THROW(q.field(QStringLiteral("nosuchfield")), SqlError);
}

TEST_F(QueryTest, DayRangeCoversTheWholeLastDay) {
    const QDate day(2024, 3, 31);
    exec(QStringLiteral("insert into djm(pid,djtype,djdate) values(1,'203',:d)"),
         {{"d", QDateTime(day, QTime(23, 59, 59))}});
    exec(QStringLiteral("insert into djm(pid,djtype,djdate) values(2,'203',:d)"),
         {{"d", QDateTime(day.addDays(1), QTime(0, 0, 0))}});
    const QVariant n = scalar(QStringLiteral("select count(*) from djm where djdate between :sdt and :edt"),
                              {{"sdt", DateToDb(QDate(2024, 3, 1))}, {"edt", DateEndToDb(day)}});
    EXPECT_EQ(n.toInt(), 1);
}

TEST_F(QueryTest, JetConstructsRunAgainstTheDatabase) {
    exec(QStringLiteral("insert into djm(pid,djtype,djdate,hjje) values(1,'203','2024-03-05 14:07:09',10)"));
    exec(QStringLiteral("insert into djm(pid,djtype,djdate,hjje) values(2,'203','2024-03-06 09:00:00',null)"));
    EXPECT_EQ(scalar(QStringLiteral("select format(djdate,\"yyyy-MM-dd\") from djm where pid=1")).toString(),
              QStringLiteral("2024-03-05"));
    EXPECT_EQ(scalar(QStringLiteral("select format(djdate,\"yyyy年MM月dd日 hh:nn\") from djm where pid=1"))
                  .toString(),
              QStringLiteral("2024年03月05日 14:07"));
    EXPECT_EQ(scalar(QStringLiteral("select sum(iif(isnull(hjje),0,hjje)) from djm")).toDouble(), 10.0);
    EXPECT_EQ(scalar(QStringLiteral("select top 1 pid from djm order by pid desc")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select month(djdate) from djm where pid=2")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select \"a\" & \"b\"")).toString(), QStringLiteral("ab"));
}

TEST_F(QueryTest, AutoNumberRestartsAfterTheTableIsEmptied) {
    exec(QStringLiteral("insert into kjq(xyear,xmonth) values(2024,1)"));
    exec(QStringLiteral("insert into kjq(xyear,xmonth) values(2024,2)"));
    exec(QStringLiteral("delete from kjq"));
    exec(QStringLiteral("insert into kjq(xyear,xmonth) values(2024,3)"));
    EXPECT_EQ(scalar(QStringLiteral("select pid from kjq")).toInt(), 3) << "AutoNumber keeps counting";
    exec(QStringLiteral("delete from kjq"));
    exec(QStringLiteral("alter table kjq alter column pid counter(1,1)"));
    exec(QStringLiteral("insert into kjq(xyear,xmonth) values(2024,4)"));
    EXPECT_EQ(scalar(QStringLiteral("select pid from kjq")).toInt(), 1);
}

TEST_F(QueryTest, ErrorsCarryTheDatabaseMessage) {
    Query q(dm->conn);
    q.setSql(QStringLiteral("select * from nosuchtable"));
    try {
        q.open();
        FAIL() << "expected SqlError";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no such table: nosuchtable"))) << e.what();
        EXPECT_EQ(e.sql(), QStringLiteral("select * from nosuchtable"));
    }
}

TEST_F(QueryTest, TransactionGuardRollsBackUnlessCommitted) {
    {
        Transaction t(dm->conn);
        exec(QStringLiteral("update params set pvalue='X' where pcode='DW'"));
    }
    EXPECT_NE(scalar(QStringLiteral("select pvalue from params where pcode='DW'")).toString(), QStringLiteral("X"));
    {
        Transaction t(dm->conn);
        EXPECT_THROW(dm->conn.beginTrans(), SqlError) << "transactions do not nest";
        exec(QStringLiteral("update params set pvalue='Y' where pcode='DW'"));
        t.commit();
    }
    EXPECT_EQ(scalar(QStringLiteral("select pvalue from params where pcode='DW'")).toString(), QStringLiteral("Y"));
}

TEST_F(QueryTest, TransactionsTakeTheWriteLockAtOnce) {
    Connection other;
    other.open(dbPath());
    other.execute(QStringLiteral("pragma busy_timeout=0"));
    Transaction t(dm->conn);
    // A deferred BEGIN would succeed here and fail only at the first write.
    EXPECT_THROW(other.beginTrans(), SqlError);
    t.rollback();
    EXPECT_NO_THROW(other.beginTrans());
    other.rollbackTrans();
}

TEST_F(QueryTest, ALimitedOpenReadsTheRestAsAskedWhileTheConnectionGoesOnWorking) {
    {
        Transaction t(dm->conn);
        for (int i = 1; i <= 25; ++i)
            exec(QStringLiteral("insert into brand(brandno,brandname) values(:n,:m)"),
                 {{"n", QStringLiteral("B%1").arg(i, 2, 10, QChar('0'))}, {"m", QStringLiteral("品牌%1").arg(i)}});
        t.commit();
    }
    const QString sql = QStringLiteral("select brandno, brandname from brand where brandno like :p order by brandno");
    Query all(dm->conn);
    all.setSql(sql);
    all.bind(QStringLiteral("p"), QStringLiteral("B%"));
    all.open();
    ASSERT_EQ(all.recordCount(), 25);

    Query q(dm->conn);
    q.setFetchLimit(10);
    q.setSql(sql);
    q.bind(QStringLiteral("p"), QStringLiteral("B%"));
    q.open();
    EXPECT_EQ(q.recordCount(), 10);
    EXPECT_TRUE(q.hasMore());
    EXPECT_EQ(q.fieldNames(), all.fieldNames());

    // Meanwhile: the same text run again (its shared statement reset), and a
    // write committed on the same connection.
    all.open();
    EXPECT_EQ(all.recordCount(), 25);
    {
        Transaction t(dm->conn);
        exec(QStringLiteral("update params set pvalue='Z' where pcode='DW'"));
        t.commit();
    }
    EXPECT_EQ(scalar(QStringLiteral("select pvalue from params where pcode='DW'")).toString(), QStringLiteral("Z"));

    q.dropRows();
    EXPECT_TRUE(q.fetchMore(10));
    EXPECT_EQ(q.recordCount(), 10);
    EXPECT_EQ(q.rows().first().first().toString(), QStringLiteral("B11"));
    EXPECT_FALSE(q.fetchMore()) << "the rest";
    EXPECT_EQ(q.recordCount(), 15);
    EXPECT_EQ(q.rows().last(), all.rows().last());
    EXPECT_FALSE(q.hasMore());
    EXPECT_FALSE(q.fetchMore());

    // Closed half-way, or the connection closed under it: nothing is left open.
    q.open();
    EXPECT_TRUE(q.hasMore());
    q.close();
    EXPECT_FALSE(q.hasMore());
    q.setSql(sql);
    q.bind(QStringLiteral("p"), QStringLiteral("B%"));
    q.open();
    dm->conn.close();
    EXPECT_FALSE(q.hasMore());
    EXPECT_NO_THROW(dm->conn.open(dbPath()));
}

TEST_F(QueryTest, WalAndFullSync) {
    EXPECT_EQ(scalar(QStringLiteral("pragma journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(scalar(QStringLiteral("pragma synchronous")).toInt(), 2);
}

TEST(Connection, OpenRefusesMissingAndForeignFiles) {
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("data/vendra.db"));
    Connection c;
    EXPECT_THROW(c.open(missing), SqlError);
    EXPECT_FALSE(QFileInfo::exists(missing)) << "opening must not create the file";

    const QString junk = QDir(dir.path()).filePath(QStringLiteral("junk.db"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    try {
        c.open(junk);
        FAIL() << "expected SqlError";
    } catch (const SqlError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_FALSE(c.isOpen());
}

} // namespace
