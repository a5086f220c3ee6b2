// The data layer's own statements on the server (libpq under QtSql's
// connection): values in and out, named parameters, errors, one session with
// QtSql, reading in place, and the server's prepared statements kept in bounds.

#include "support/TestDb.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

namespace {

// Fixture over TestDb. conn() is the connection held by dm, and preparedOnServer counts the
// server's prepared statements whose names start with tallo, so tests can compare counts before
// and after.
class PgQuery : public TestDb {
protected:
    Connection& conn() { return dm->conn; }
    // The count runs through QtSql on the same database handle. It uses EXPECT rather than ASSERT
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    int preparedOnServer() {
        QSqlQuery q(conn().database());
        EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from pg_prepared_statements where name like 'tallo%'")));
        EXPECT_TRUE(q.next());
        return q.value(0).toInt();
    }
};

// Needs a libpq connection under the Qt one. count(*) comes back as LongLong, numeric as Double,
// boolean as Bool, and a timestamp as a UTC QDateTime with the stored clock time.
TEST_F(PgQuery, ValuesComeBackWithTheTypesCallersRead) {
    ASSERT_NE(conn().pgConn(), nullptr);
    Query q(conn());
    q.setSql(QStringLiteral("select cast(7 as integer) as i, count(*) as n, cast(2.5 as double precision) as d, "
                            "cast(10.50 as numeric(8,2)) as m, 'ä文' as t, null as z, 1=1 as b, "
                            "cast('2024-03-05' as date) as dt, cast('2024-03-05 10:11:12' as timestamp) as ts, "
                            "cast(:big as bigint) as big from params where pcode=:p"));
    // 2^40 = 1099511627776 does not fit in an int, so this checks that a bigint parameter keeps
    // all 64 bits.
    q.bind(QStringLiteral("big"), qlonglong(1) << 40);
    // The name is given with a colon and in upper case yet binds :p, since the query opens and
    // returns its row. So bind matches names with or without the colon and in either case.
    q.bind(QStringLiteral(":P"), QStringLiteral("DW"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldNames(),
              QStringList({"i", "n", "d", "m", "t", "z", "b", "dt", "ts", "big"}));
    const struct {
        const char* name;
        QMetaType::Type type;
        QVariant value;
    } cases[] = {
        {"i", QMetaType::Int, 7},
        {"n", QMetaType::LongLong, qlonglong(1)},
        {"d", QMetaType::Double, 2.5},
        {"m", QMetaType::Double, 10.5},
        {"t", QMetaType::QString, QStringLiteral("ä文")},
        {"b", QMetaType::Bool, true},
        {"dt", QMetaType::QDate, QDate(2024, 3, 5)},
        {"ts", QMetaType::QDateTime, QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12), Qt::UTC)},
        {"big", QMetaType::LongLong, qlonglong(1) << 40},
    };
    for (const auto& c : cases) {
        const QVariant v = q.field(QString::fromLatin1(c.name));
        EXPECT_EQ(v.typeId(), int(c.type)) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }
    EXPECT_FALSE(q.field(QStringLiteral("z")).isValid()) << "Null is an invalid QVariant";
    // An unknown field name throws SqlError rather than returning an empty value.
    EXPECT_THROW(q.field(QStringLiteral("nope")), SqlError);
}

// Binds three rows through one Query, changing every value between exec calls.
TEST_F(PgQuery, BoundValuesArriveAsWritten) {
    exec(QStringLiteral("create table t(k integer, s text, r double precision, d text)"));
    Query ins(conn());
    ins.setSql(QStringLiteral("insert into t(k, s, r, d) values(:k, :s, :r, :d)"));
    const struct {
        int k;
        QVariant s, r, d;
    } rows[] = {
        {1, QString(), 0.1, QDate(2024, 1, 2)},                          // a null QString is an empty text
        {2, QVariant(), 1e20, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))}, // invalid: Null
        {3, QStringLiteral("it's ? :x -- \\"), -2.75, true},
    };
    for (const auto& r : rows) {
        ins.bind(QStringLiteral("k"), r.k);
        ins.bind(QStringLiteral("s"), r.s);
        ins.bind(QStringLiteral("r"), r.r);
        ins.bind(QStringLiteral("d"), r.d);
        ins.exec();
        EXPECT_EQ(ins.numRowsAffected(), 1);
    }
    // rowsText joins columns with colons and rows with a bar. A QDate stored in a text column
    // reads back with 00:00:00, true reads back as T and 1e20 as 1e+20. The ?, :x, -- and
    // backslash in the third string come back unchanged because they travel as a value.
    EXPECT_EQ(rowsText(QStringLiteral("select k, s is null, s, r, d from t order by k"), QStringLiteral("|")),
              QStringLiteral("1:false::0.1:2024-01-02 00:00:00|2:true::1e+20:2024-01-02 03:04:05|"
                             "3:false:it's ? :x -- \\:-2.75:T"));

    // A second Query with its own bindings. Two rows have k>=2, so numRowsAffected reports 2.
    Query up(conn());
    up.setSql(QStringLiteral("update t set r=r+:add where k>=:k"));
    up.bind(QStringLiteral("add"), 1);
    up.bind(QStringLiteral("k"), 2);
    up.exec();
    EXPECT_EQ(up.numRowsAffected(), 2);
}

TEST_F(PgQuery, NamedParametersTakeEveryUseAndLiteralsStayText) {
    Query q(conn());
    q.setSql(QStringLiteral("select :a || '?' || :a || '/*?*/' as t, '?' as u -- ?\n"));
    q.bind(QStringLiteral("a"), QStringLiteral("x"));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("t")).toString(), "x?x/*?*/");
    EXPECT_EQ(q.field(QStringLiteral("u")).toString(), "?");

    // Only :a is bound, so open throws with the layer's message naming :b.
    q.setSql(QStringLiteral("select :a as a, :b as b"));
    q.bind(QStringLiteral("a"), 1);
    try {
        q.open();
        FAIL() << "ran with :b unbound";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("参数 :b 没有赋值"));
    }
    // Binding a name that the statement does not use also throws.
    EXPECT_THROW(q.bind(QStringLiteral("c"), 1), SqlError);
    EXPECT_THROW(conn().execute(QStringLiteral("set lock_timeout = :t")), SqlError)
        << "a statement the server will not prepare takes no parameters";
}

// Each case fails at a different stage, yet every SqlError carries the server's state code, a
// one-line message and the statement text.
TEST_F(PgQuery, ErrorsGiveTheServersMessageAndStateAndLeaveTheConnectionUsable) {
    const struct {
        const char* sql;
        const char* code;
        const char* start;
    } cases[] = {
        {"select 1/0 as x", "22012", "division by zero"},                 // while running
        {"select nosuch from params", "42703", "column \"nosuch\" does not exist"}, // while preparing
        {"selec 1", "42601", "syntax error at or near"},                   // the server will not prepare it
    };
    for (const auto& c : cases) {
        Query q(conn());
        q.setSql(QString::fromLatin1(c.sql));
        try {
            q.open();
            ADD_FAILURE() << c.sql << " ran";
        } catch (const SqlError& e) {
            EXPECT_EQ(e.code(), QLatin1String(c.code)) << c.sql;
            EXPECT_TRUE(e.message().startsWith(QLatin1String(c.start))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(u'\n')) << e.message().toStdString();
            EXPECT_EQ(e.sql(), QString::fromLatin1(c.sql));
        }
    }
    // A failed statement spoils the transaction; after the rollback all works again.
    exec(QStringLiteral("create table u(name text)"));
    {
        // Leaving this block without commit rolls the transaction back, so the earlier insert is
        // gone afterwards and inTransaction is false.
        Transaction t(conn());
        exec(QStringLiteral("insert into u(name) values('箱')"));
        EXPECT_THROW(exec(QStringLiteral("select 1/0")), SqlError);
        EXPECT_THROW(exec(QStringLiteral("select 1")), SqlError) << "the server refuses until the rollback";
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from u where name='箱'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select 2")).toInt(), 2);
}

// A QSqlQuery on conn().database() runs in the same server session as the layer, so its reads see
// uncommitted rows and its writes join the layer's transaction.
TEST_F(PgQuery, QtSqlAndTheLayerShareOneSessionAndItsTransaction) {
    exec(QStringLiteral("create table u(name text)"));
    QSqlQuery qt(conn().database());
    {
        Transaction t(conn());
        exec(QStringLiteral("insert into u(name) values('桶')"));
        ASSERT_TRUE(qt.exec(QStringLiteral("select count(*) from u where name='桶'")));
        ASSERT_TRUE(qt.next());
        EXPECT_EQ(qt.value(0).toInt(), 1) << "QtSql reads inside the layer's transaction";
        ASSERT_TRUE(qt.exec(QStringLiteral("insert into u(name) values('罐')")));
        // The save's write lock is held by this session.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from pg_locks where locktype='advisory' and granted and "
                                        "pid=pg_backend_pid()"))
                      .toInt(),
                  1);
        // One rollback undoes both the layer's insert and the one made through QtSql.
        t.rollback();
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from u where name in ('桶', '罐')")).toInt(), 0)
        << "both writes were rolled back together";
    {
        Transaction t(conn());
        exec(QStringLiteral("insert into u(name) values('桶')"));
        t.commit();
    }
    // After the commit, QtSql sees the committed row.
    ASSERT_TRUE(qt.exec(QStringLiteral("select count(*) from u where name='桶'")));
    ASSERT_TRUE(qt.next());
    EXPECT_EQ(qt.value(0).toInt(), 1);
}

// scan hands each row to the callback as a RowView and leaves the Query closed. text gives the raw
// bytes and real parses them, so '12.25' gives 12.25 and true gives 1.
TEST_F(PgQuery, ScanRowsAndTheLimitReadTheSameValues) {
    exec(QStringLiteral("create table t(k integer, s text, r double precision, b boolean)"));
    exec(QStringLiteral("insert into t values(1, 'a', 1.5, true), (2, null, null, false), (3, '12.25', 0.1, null)"));
    const QString sql = QStringLiteral("select k, s, r, b from t order by k");

    QStringList scanned;
    Query q(conn());
    q.setSql(sql);
    q.scan([&](const RowView& r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << (r.isNull(c) ? QStringLiteral("-")
                                  : QString::fromUtf8(r.text(c)) + u'=' + QString::number(r.real(c)));
        scanned << cells.join(u' ');
    });
    EXPECT_EQ(scanned, QStringList({"1=1 a=0 1.5=1.5 true=1", "2=2 - - false=0", "3=3 12.25=12.25 0.1=0.1 -"}));
    EXPECT_FALSE(q.isOpen());

    // A fetch limit of 2 does not cut the result: all three rows are read at once, so hasMore is
    // false and fetchMore adds nothing.
    q.setFetchLimit(2);
    q.open();
    EXPECT_EQ(q.recordCount(), 3) << "the server's rows are read at once";
    EXPECT_FALSE(q.hasMore());
    q.seek(2);
    EXPECT_EQ(q.field(1).toString(), "12.25");
    // rows() gives the stored rows as QVariants, with a null cell invalid and an integer column
    // typed Int. Calling it leaves the current row at the seek position.
    const auto& rows = q.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][2], QVariant(1.5));
    EXPECT_FALSE(rows[1][1].isValid());
    EXPECT_EQ(rows[2][0].typeId(), QMetaType::Int);
    EXPECT_EQ(q.field(1).toString(), "12.25") << "the current row after rows()";
    EXPECT_FALSE(q.fetchMore(2));
    // dropRows empties the result, leaving eof true and a record count of 0.
    q.dropRows();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.recordCount(), 0);
}

// Each iteration builds a new statement text, 1200 in all. Fewer than 600 extra statements left on
// the server shows that unused ones are freed.
TEST_F(PgQuery, StatementsNoLongerUsedAreFreedOnTheServer) {
    const int before = preparedOnServer();
    Query q(conn());
    for (int i = 0; i < 1200; ++i) {
        q.setSql(QStringLiteral("select %1 as n").arg(i));
        q.open();
        ASSERT_EQ(q.field(0).toInt(), i);
    }
    EXPECT_LT(preparedOnServer() - before, 600) << "the statement texts built from values do not pile up";
    // Inside a transaction nothing is freed (a failure would spoil it); afterwards it is.
    {
        // 600 more texts are opened inside the transaction. After the commit and one more open,
        // the count is again under 600 above the starting value.
        Transaction t(conn());
        for (int i = 0; i < 600; ++i) {
            q.setSql(QStringLiteral("select %1 as m").arg(i));
            q.open();
        }
        t.commit();
    }
    q.setSql(QStringLiteral("select 'after' as m"));
    q.open();
    EXPECT_LT(preparedOnServer() - before, 600);
    EXPECT_EQ(q.field(0).toString(), "after");
}

} // namespace
