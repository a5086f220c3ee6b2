/*
 * Checks that JetSql rewrites Jet-style statements into SQLite and PostgreSQL text, and tests its
 * helpers for parameters, scripts and statements that return rows. Each Case row holds one Jet
 * input and the complete output expected for each dialect. The parameterised suite passes every
 * row through translate once per dialect and compares whole strings, so any change in spacing,
 * quoting or aliasing breaks a case. Separate tests cover the SqlError raised for bad argument
 * counts and unbalanced parentheses, the order and repetition of named parameters, and the
 * splitting of a script into statements, where PostgreSQL drops the statements that only SQLite
 * runs.
 */
#include "db/JetSql.h"
#include "db/SqlError.h"

#include <gtest/gtest.h>

namespace {

// One translation example. name labels a failed expectation, jet is the input, and the other two
// fields are the full outputs expected for each dialect, compared character for character.
struct Case {
    const char* name;
    const char* jet;
    const char* sqlite;
    const char* postgres;
};

// The PostgreSQL column shows rewrites that SQLite does not need. iif becomes a case expression.
// Unnamed result columns such as max(pid) get a quoted alias equal to the name SQLite would give
// them. An unnamed subquery in a from clause gets a name like sq1, and a negated parameter is cast
// to double precision. A unary plus is dropped, like becomes ilike, and counter(1,1) restarts the
// table_pid_seq sequence. Single-quoted literals and :name parameters pass through unchanged in
// both dialects.
const Case kCases[] = {
    {"isnull becomes an is-null test",
     "select iif(isnull(hjscore),0,hjscore) from member",
     "select iif(((hjscore) is null),0,hjscore) from member",
     "select (case when ((hjscore) is null) then 0 else hjscore end) as \"iif(((hjscore) is null),0,hjscore)\" "
     "from member"},
    {"nested iif and isnull inside arithmetic",
     "update bala set lssl=iif(isnull(lssl),0,lssl)+:sl where spno=:spno",
     "update bala set lssl=iif(((lssl) is null),0,lssl)+:sl where spno=:spno",
     "update bala set lssl=(case when ((lssl) is null) then 0 else lssl end)+:sl where spno=:spno"},
    {"format with a double-quoted pattern",
     "select format(m.djdate,\"yyyy-MM-dd\") as djdate from djm m group by format(m.djdate,\"yyyy-MM-dd\")",
     "select jet_format(m.djdate,'yyyy-MM-dd') as djdate from djm m group by jet_format(m.djdate,'yyyy-MM-dd')",
     "select to_char(cast(m.djdate as timestamp),'YYYY-MM-DD') as djdate from djm m "
     "group by to_char(cast(m.djdate as timestamp),'YYYY-MM-DD')"},
    {"top N moves to a limit at the end",
     "select top 1 * from djm where djtype='203' order by pid desc",
     "select * from djm where djtype='203' order by pid desc limit 1",
     "select * from djm where djtype='203' order by pid desc limit 1"},
    {"top N inside a subquery limits only the subquery",
     "select * from goods where spno in (select top 5 spno from djd order by sl desc) order by spno",
     "select * from goods where spno in (select spno from djd order by sl desc limit 5) order by spno",
     "select * from goods where spno in (select spno from djd order by sl desc limit 5) order by spno"},
    {"top with distinct and a trailing semicolon",
     "select distinct top 3 spno from djd;",
     "select distinct spno from djd limit 3;",
     "select distinct spno from djd limit 3;"},
    {"double-quoted literal with a single quote inside",
     "select * from goods where spname=\"O'Neil\"",
     "select * from goods where spname='O''Neil'",
     "select * from goods where spname='O''Neil'"},
    {"ampersand concatenation",
     "select spno & '-' & spname as t from goods",
     "select spno || '-' || spname as t from goods",
     "select spno || '-' || spname as t from goods"},
    {"string literals and parameters are left alone",
     "select * from goods where spname='isnull(x) & top 1 \"q\"' and spno=:spno",
     "select * from goods where spname='isnull(x) & top 1 \"q\"' and spno=:spno",
     "select * from goods where spname='isnull(x) & top 1 \"q\"' and spno=:spno"},
    {"AutoNumber restart",
     "alter table kjq alter column pid counter(1,1)",
     "delete from sqlite_sequence where name='kjq'",
     "alter sequence kjq_pid_seq restart with 1"},
    {"AutoNumber restart is case-insensitive",
     "ALTER TABLE memberadjust ALTER COLUMN pid COUNTER(1,1)",
     "delete from sqlite_sequence where name='memberadjust'",
     "alter sequence memberadjust_pid_seq restart with 1"},
    {"now and date without arguments",
     "select * from djm where djdate<=now() and djdate>=date()",
     "select * from djm where djdate<=jet_now() and djdate>=jet_date()",
     "select * from djm where djdate<=to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS') and "
     "djdate>=(to_char(current_date,'YYYY-MM-DD')||' 00:00:00')"},
    {"columns that merely contain a function name are untouched",
     "select djdate, xyear, xmonth, topflag from kjq",
     "select djdate, xyear, xmonth, topflag from kjq",
     "select djdate, xyear, xmonth, topflag from kjq"},
    {"ordinary functions pass through",
     "select round(sum(d.je),2) as je, abs(d.sl-d.outsl) from djd d",
     "select round(sum(d.je),2) as je, abs(d.sl-d.outsl) from djd d",
     "select round(sum(d.je),2) as je, abs(d.sl-d.outsl) as \"abs(d.sl-d.outsl)\" from djd d"},
    {"year and month of a date",
     "select year(djdate), month(djdate) from djm",
     "select year(djdate), month(djdate) from djm",
     "select cast(extract(year from cast(djdate as timestamp)) as integer) as \"year(djdate)\", "
     "cast(extract(month from cast(djdate as timestamp)) as integer) as \"month(djdate)\" from djm"},
    {"a subquery in a from clause gets a name on PostgreSQL",
     "select max(m) from (select max(pid) as m from djm union select max(pid) from djm2) where m>0",
     "select max(m) from (select max(pid) as m from djm union select max(pid) from djm2) where m>0",
     "select max(m) as \"max(m)\" from (select max(pid) as m from djm union select max(pid) from djm2) as sq1 "
     "where m>0"},
    {"named subqueries and subqueries outside a from clause are left alone",
     "select * from (select 1 as a) x, djm where pid in (select pid from djd) and coalesce(pid, (select 1))>0",
     "select * from (select 1 as a) x, djm where pid in (select pid from djd) and coalesce(pid, (select 1))>0",
     "select * from (select 1 as a) x, djm where pid in (select pid from djd) and coalesce(pid, (select 1))>0"},
    {"a negated parameter gets a type on PostgreSQL; a subtraction is left alone",
     "insert into bala(spno,grsl) values(:spno,-:sl) on conflict(spno) do update set grsl=bala.grsl-:sl",
     "insert into bala(spno,grsl) values(:spno,-:sl) on conflict(spno) do update set grsl=bala.grsl-:sl",
     "insert into bala(spno,grsl) values(:spno,-cast(:sl as double precision)) on conflict(spno) "
     "do update set grsl=bala.grsl-:sl"},
    {"a unary plus (an order kept off an index on SQLite) is dropped on PostgreSQL; an addition stays",
     "select m.* from member m where m.membercode>:k order by +m.membercode, m.qcscore+m.hjscore",
     "select m.* from member m where m.membercode>:k order by +m.membercode, m.qcscore+m.hjscore",
     "select m.* from member m where m.membercode>:k order by m.membercode, m.qcscore+m.hjscore"},
    {"like ignores the case of ASCII letters on both",
     "select * from seller where sellername like :t escape '\\' or hlpcode not like :t escape '\\'",
     "select * from seller where sellername like :t escape '\\' or hlpcode not like :t escape '\\'",
     "select * from seller where sellername ilike :t escape '\\' or hlpcode not ilike :t escape '\\'"},
    {"result columns keep the names SQLite gives them; named and plain columns are left alone",
     "select top 1 max(pid), count(*) n, d.spno, m.*, sum(je) as je, 'x', case when a then b end "
     "from djm m, djd d where pid in (select max(pid) from djm) union select count(*), 1 from djm2",
     "select max(pid), count(*) n, d.spno, m.*, sum(je) as je, 'x', case when a then b end "
     "from djm m, djd d where pid in (select max(pid) from djm) union select count(*), 1 from djm2 limit 1",
     "select max(pid) as \"max(pid)\", count(*) n, d.spno, m.*, sum(je) as je, 'x' as \"'x'\", "
     "case when a then b end as \"case when a then b end\" "
     "from djm m, djd d where pid in (select max(pid) from djm) union select count(*) as \"count(*)\", 1 as \"1\" "
     "from djm2 limit 1"},
};

// The fixture is empty because gtest needs a named TestWithParam type to bind kCases to through
// INSTANTIATE_TEST_SUITE_P.
class JetSqlCases : public ::testing::TestWithParam<Case> {};

// Both dialects start from the same Jet text. toStdString lets gtest print both strings on a
// mismatch, and the streamed name shows which row failed.
TEST_P(JetSqlCases, TranslatesForBothDialects) {
    const Case& c = GetParam();
    EXPECT_EQ(JetSql::translate(QString::fromUtf8(c.jet), Dialect::SQLite).toStdString(), c.sqlite) << c.name;
    EXPECT_EQ(JetSql::translate(QString::fromUtf8(c.jet), Dialect::PostgreSQL).toStdString(), c.postgres)
        << c.name;
}

// Runs TranslatesForBothDialects once for each entry of kCases, under the prefix Constructs.
INSTANTIATE_TEST_SUITE_P(Constructs, JetSqlCases, ::testing::ValuesIn(kCases));

// Three inputs must each throw SqlError rather than pass their text through: iif with two
// arguments, isnull with two arguments, and a parenthesis that is never closed.
TEST(JetSql, WrongArgumentCountsAndUnbalancedParenthesesRaise) {
    EXPECT_THROW(JetSql::translate(QStringLiteral("select iif(a,b) from t"), Dialect::SQLite), SqlError);
    EXPECT_THROW(JetSql::translate(QStringLiteral("select isnull(a,b) from t"), Dialect::SQLite), SqlError);
    EXPECT_THROW(JetSql::translate(QStringLiteral("select count(* from t"), Dialect::SQLite), SqlError);
}

// The same text goes to both calls. parameterNames yields each name once, in order of first use,
// while toPositional records one entry per occurrence.
TEST(JetSql, ParameterNamesIgnoreLiteralsAndRepeat) {
    // The :x inside the quoted literal is not a parameter, and :sdt appears twice.
    const QString sql = QStringLiteral("select * from djm where djdate between :sdt and :edt and mm<>':x' "
                                       "and psn_dj=:opername or :sdt is null");
    // The result has three names, sdt, edt and opername. The second :sdt is not listed again, and
    // ':x' is skipped.
    EXPECT_EQ(JetSql::parameterNames(sql),
              (QStringList{QStringLiteral("sdt"), QStringLiteral("edt"), QStringLiteral("opername")}));
    QStringList occurrences;
    // There are four occurrences: sdt, edt, opername, sdt. Every :name is replaced, so no :sdt
    // remains, while the literal ':x' stays as written.
    const QString positional = JetSql::toPositional(sql, &occurrences);
    EXPECT_EQ(occurrences.size(), 4);
    EXPECT_EQ(occurrences.last(), QStringLiteral("sdt"));
    EXPECT_TRUE(positional.contains(QStringLiteral("mm<>':x'")));
    EXPECT_FALSE(positional.contains(QStringLiteral(":sdt")));
}

// The script places semicolons inside a line comment, a trigger body and a string literal, and it
// mixes in SQLite-only statements. This tests where splitting cuts and what PostgreSQL keeps.
TEST(JetSql, ScriptsAreSplitAndMadeReadyForPostgres) {
    const QString script = QStringLiteral(
        "create table kjq (\n  pid integer primary key autoincrement, -- ids; a comment\n  je real\n);\n"
        "create table m (d text default (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')), t text) without rowid;\n"
        "create virtual table goods_fts using fts5(spno);\n"
        "create trigger tr after insert on goods begin\n  insert into x values (1); update y set z=case when 1 then 2 end;\nend;\n"
        "insert or ignore into goods_fts_gram values ('a', 1);\n"
        "insert or ignore into t values ('real; text');\n"
        "pragma foreign_keys=OFF;\n");
    // SQLite gets seven statements. The semicolons in the comment, in the trigger body and in
    // 'real; text' do not split anything, and the trigger keeps its closing end without the final
    // semicolon.
    const QStringList sqlite = JetSql::scriptStatements(script, Dialect::SQLite);
    ASSERT_EQ(sqlite.size(), 7);
    EXPECT_TRUE(sqlite[3].startsWith(QStringLiteral("create trigger")));
    EXPECT_TRUE(sqlite[3].endsWith(QStringLiteral("end")));
    const QStringList pg = JetSql::scriptStatements(script, Dialect::PostgreSQL);
    ASSERT_EQ(pg.size(), 3);
    // simplified collapses the newlines so the expectation shows the rewrites: autoincrement
    // becomes an identity column, real becomes double precision, and the line comment stays in the
    // text.
    EXPECT_EQ(pg[0].simplified().toStdString(),
              "create table kjq ( pid integer generated by default as identity primary key , -- ids; a comment "
              "je double precision )");
    // The strftime default becomes to_char over localtimestamp, and without rowid is removed.
    EXPECT_EQ(pg[1].simplified().toStdString(),
              "create table m (d text default (to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')), t text)");
    // insert or ignore becomes on conflict do nothing, and the semicolon inside the literal does
    // not split the statement.
    EXPECT_EQ(pg[2].simplified().toStdString(), "insert into t values ('real; text') on conflict do nothing");
}

TEST(JetSql, RecognisesStatementsThatReturnRows) {
    EXPECT_TRUE(JetSql::returnsRows(QStringLiteral("  select 1")));
    EXPECT_TRUE(JetSql::returnsRows(QStringLiteral("(select 1)")));
    EXPECT_TRUE(JetSql::returnsRows(QStringLiteral("pragma integrity_check")));
    EXPECT_FALSE(JetSql::returnsRows(QStringLiteral("update bala set lssl=0")));
    EXPECT_FALSE(JetSql::returnsRows(QStringLiteral("-- note\ndelete from djd")));
}

} // namespace
