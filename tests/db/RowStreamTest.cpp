// Bulk reading row by row (RowStream) on either engine, and on the server the
// bulk copy (PgCopyIn): values of every type the costing reads come back as
// they were stored, parameters bind by name, and a copy of awkward values
// lands unchanged.

#include "support/TestDb.h"

#include "db/Connection.h"
#include "db/RowStream.h"
#include "db/SqlError.h"
#include "db/Transaction.h"

#include <cmath>
#include <string>

namespace {

// Fixture for the row-stream tests. conn() hands out the connection the base fixture opened.
// onServer() is true only when the run targets PostgreSQL; tests use it either to skip or to pick
// the expected order of rows.
class RowStreamTest : public TestDb {
protected:
    Connection& conn() { return dm->conn; }
    bool onServer() const { return CurrentTestEngine() == TestEngine::PostgreSQL; }
};

// Stores a row of edge values, an all-null row and a row of limits, then reads them back through
// one bound query; the expected order depends on where each engine sorts nulls.
TEST_F(RowStreamTest, ValuesReadAsTheyWereStored) {
    exec(QStringLiteral("create table rs (n integer, b bigint, r double precision, t varchar(20))"));
    exec(QStringLiteral("insert into rs values (-7, 1099511627776, -0.1, '甲 b\tc')"));
    exec(QStringLiteral("insert into rs values (null, null, null, null)"));
    exec(QStringLiteral("insert into rs values (2147483647, -5, 1e300, '')"));
    // The statement has three ways to match a row: n=:n, n is null, and n=:m. All three inserted
    // rows match, so all three come back.
    RowStream q(conn(), "select n, b, r, t from rs where n=:n or n is null or n=:m order by b");
    // The parameters are bound as text and compared with an integer column. The test expects the
    // -7 and 2147483647 rows to be found anyway.
    q.bind(":n", QStringLiteral("-7"));
    q.bind(":m", QStringLiteral("2147483647"));
    struct Row {
        bool null;
        qint64 n, b;
        double r;
        const char* t;
    };
    // Nulls sort first on SQLite, last on the server.
    const Row nullRow{true, 0, 0, 0, ""};
    // These values stress the reader. The first bigint is 2^40, too big for 32 bits, and
    // 2147483647 is the largest 32-bit int. 1e300 is near the top of the double range, and -0.1
    // has no exact binary form. The text mixes a CJK character, a space and a tab, and the last
    // value is an empty string.
    const Row rows[] = {{false, -7, 1099511627776LL, -0.1, "甲 b\tc"}, {false, 2147483647, -5, 1e300, ""}};
    // With order by b, SQLite puts the null row first and then b=-5 (rows[1]) and b=2^40
    // (rows[0]). The server gives rows[1], rows[0] and then the null row.
    const Row expected[] = {onServer() ? rows[1] : nullRow, onServer() ? rows[0] : rows[1],
                            onServer() ? nullRow : rows[0]};
    for (const Row& e : expected) {
        ASSERT_TRUE(q.next());
        // All four columns of a row must agree on null-ness; the stream index c is printed so a
        // failure names the column.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(q.isNull(c), e.null) << c;
        // For the null row the expected values are 0, 0, 0.0 and an empty text, so a null column
        // must read as zero or as empty, not fail.
        EXPECT_EQ(q.integer(0), e.n);
        EXPECT_EQ(q.integer(1), e.b);
        EXPECT_EQ(q.real(2), e.r);
        // Reading the integer column n as real must give the same number as a double, e.g. -7
        // gives -7.0.
        EXPECT_EQ(q.real(0), double(e.n));
        EXPECT_EQ(q.text(3), std::string_view(e.t));
    }
    // Only three rows match, so the fourth next() must report the end.
    EXPECT_FALSE(q.next());
}

// Binding a name the statement does not contain must throw SqlError rather than be ignored.
TEST_F(RowStreamTest, AParameterNotInTheStatementIsRefused) {
    RowStream q(conn(), "select pcode from params where pcode=:p");
    EXPECT_THROW(q.bind(":other", QStringLiteral("x")), SqlError);
}

// The server's own types as the engine reads them: numbers as numbers and as
// the text the server prints; a type it does not read is refused.
TEST_F(RowStreamTest, ServerTypesReadAsNumbersAndText) {
    // The numeric, boolean, oid and date casts below exist only in the server's dialect.
    if (!onServer())
        GTEST_SKIP() << "server types";
    // The statement returns eleven columns, 0 to 10. Column 10 is a date, which the checks below
    // expect the stream to refuse.
    RowStream q(conn(), "select cast(-12.5 as numeric(8,2)), cast(0.05 as numeric(6,3)),"
                        " cast(123456789012.0001 as numeric), cast(0 as numeric), cast(10000 as numeric(9,0)),"
                        " cast(2.5 as real), true, cast(3 as smallint), cast(12 as oid),"
                        " cast(:d as double precision), cast('2024-03-05' as date)");
    // The value is bound as text and cast to double precision by the server. It is the decimal
    // form of 0.1+0.2, so a lossy conversion would show.
    q.bind(":d", QStringLiteral("0.30000000000000004"));
    ASSERT_TRUE(q.next());
    // Each case gives the column's expected printed text, real and integer. Numeric keeps its
    // declared scale as text ("-12.50", "0.050"). Integer reads drop the fraction toward zero
    // (-12.5 gives -12, 2.5 gives 2, 0.05 gives 0). The boolean true prints as "t" and reads as 1.
    const struct {
        int column;
        const char* text;
        double real;
        qint64 integer;
    } cases[] = {
        {0, "-12.50", -12.5, -12},
        {1, "0.050", 0.05, 0},
        {2, "123456789012.0001", 123456789012.0001, 123456789012},
        {3, "0", 0, 0},
        {4, "10000", 10000, 10000},
        {5, "2.5", 2.5, 2},
        {6, "t", 1, 1},
        {7, "3", 3, 3},
        {8, "12", 12, 12},
        {9, "0.30000000000000004", 0.30000000000000004, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(q.text(c.column), std::string_view(c.text)) << c.column;
        EXPECT_EQ(q.real(c.column), c.real) << c.column;
        EXPECT_EQ(q.integer(c.column), c.integer) << c.column;
    }
    // Column 10 is the date; reading it as text must throw SqlError.
    EXPECT_THROW(q.text(10), SqlError);
}

// Bulk-copies 60000 rows in binary format, then reads all of them back and seeks to rows already
// passed.
TEST_F(RowStreamTest, ACopyLandsEveryValueUnchanged) {
    if (!onServer())
        GTEST_SKIP() << "bulk copy is the server's";
    // The transaction stays open for the whole test, covering the temp table, the copy and the
    // reads.
    Transaction t(conn());
    exec(QStringLiteral("create temp table copied (k bigint, v double precision, s text)"));
    // The awkward string holds a tab, newline, backslash, carriage return, a CJK character and
    // both quote marks. These are the characters a text-format copy would have to escape.
    const std::string awkward = "a\tb\nc\\d\r甲\"'";
    {
        // The copy is opened on the raw server connection. Its block ends before the RowStream is
        // created, so the copy is finished and released before any read.
        PgCopyIn copy(conn().pgConn(), "copy copied (k, v, s) from stdin with (format binary)");
        // Rows enough to fill several of the copy's chunks.
        for (qint64 k = 0; k < 60000; ++k) {
            // Keys run from -30000 to 29999, so negative bigints are copied too.
            copy.number(k - 30000);
            // Every seventh row (k = 0, 7, 14, ...) gets a null in v.
            if (k % 7 == 0)
                copy.null();
            else
                copy.number(std::ldexp(double(k), -3) - 0.1);
            // Only row 5 carries the awkward text; every other row carries "x".
            copy.text(k == 5 ? std::string_view(awkward) : std::string_view("x"));
            // Each row must have exactly three fields, in the order of the column list (k, v, s),
            // before endRow().
            copy.endRow();
        }
        // finish() ends the copy so the rows are in the table before the select below.
        copy.finish();
    }
    // Ordering by k gives back the insertion order, because k grows with the loop counter.
    RowStream q(conn(), "select k, v, s from copied order by k");
    qint64 k = 0;
    for (; q.next(); ++k) {
        ASSERT_EQ(q.integer(0), k - 30000);
        ASSERT_EQ(q.isNull(1), k % 7 == 0) << k;
        if (k % 7 != 0) {
            // ldexp(k, -3) is k/8, which is exact in binary. For k=1 that gives 0.125-0.1 = 0.025.
            // Exact equality means the double went through the copy bit for bit.
            ASSERT_EQ(q.real(1), std::ldexp(double(k), -3) - 0.1) << k;
        }
        ASSERT_EQ(q.text(2), k == 5 ? std::string_view(awkward) : std::string_view("x"));
    }
    // Exactly 60000 rows must come back, the same number that was copied.
    EXPECT_EQ(k, 60000);
    // Back to rows read before.
    for (const qint64 row : {qint64(59999), qint64(5), qint64(50001)}) {
        // Row numbers are zero-based, so seek(59999) lands on k=29999 and seek(5) on k=-29995. The
        // stream must reach rows it has already passed, both backwards and forwards.
        q.seek(int(row));
        EXPECT_EQ(q.integer(0), row - 30000);
    }
    // The last row index is 59999, so seeking to 60000 must throw SqlError.
    EXPECT_THROW(q.seek(60000), SqlError);
}

// Sends an eight-byte value into a four-byte integer column. The failure must surface as SqlError,
// and the connection must still run queries afterwards.
TEST_F(RowStreamTest, ACopyOfAWrongTypeFailsAndTheSessionGoesOn) {
    if (!onServer())
        GTEST_SKIP() << "bulk copy is the server's";
    // k is integer, four bytes wide in the server's binary format.
    exec(QStringLiteral("create temp table copied (k integer)"));
    // The throw may come from number(), endRow() or finish(); any of them satisfies the
    // expectation.
    EXPECT_THROW(
        {
            PgCopyIn copy(conn().pgConn(), "copy copied (k) from stdin with (format binary)");
            copy.number(qint64(1)); // eight bytes for a four-byte column
            copy.endRow();
            copy.finish();
        },
        SqlError);
    // The same connection must still answer after the failed copy. The table must be empty, so the
    // bad row did not land.
    RowStream q(conn(), "select count(*) from copied");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 0);
}

} // namespace
