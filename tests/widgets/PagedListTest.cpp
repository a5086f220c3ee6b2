/*
 * Checks that PagedList, which fills a RecordSet with a first page and then further pages, ends up
 * with exactly the rows and order that one plain query returns. Most tests use a fixture that
 * holds a 300-row in-memory table. The same table feeds background reading, which advances as the
 * event loop runs, and on-demand reading, which waits for fetchAll or a grid request. Other tests
 * cover narrowing the condition while reading, reopening as far as was read, database errors, and
 * the DataGrid triggers for reading the rest. The last test runs the paged forms of the member
 * searches against their single-query forms.
 */
#include "widgets/PagedList.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "db/SqlError.h"
#include "masterdata/MemberData.h"
#include "support/TestDb.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Lets gtest print QString values as quoted text in failure messages instead of raw bytes.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Mode = PagedList::Mode;

// Collects one field from every row of the record set in row order, for comparing whole lists.
QStringList Keys(const RecordSet& rs, const QString& field) {
    QStringList out;
    const int c = rs.fieldIndex(field);
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.value(r, c).toString();
    return out;
}

// Walks the query from its first row to eof, so an already open query is read completely.
QStringList Keys(Query& q, const QString& field) {
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldText(field);
    return out;
}

// Reads the list to its end the way its mode does: steps from the event
// loop in the background, one fetchAll() on demand (after checking that the
// event loop alone reads nothing more).
void ReadToTheEnd(PagedList& list) {
    // On demand, one event-loop pass must not add rows; after that, fetchAll is the only way the
    // rest arrives.
    if (list.mode() == Mode::OnDemand) {
        const int shown = list.recordSet()->recordCount();
        QApplication::processEvents();
        EXPECT_EQ(list.recordSet()->recordCount(), shown) << "on demand: nothing without asking";
        list.fetchAll();
    }
    // Background reading needs one event-loop turn per page. For 300 rows that is 7 on the first
    // page plus 27 pages of 11 (7 + 297 = 304), which fits well within 200 turns.
    for (int i = 0; i < 200 && !list.isComplete(); ++i)
        QApplication::processEvents();
    EXPECT_TRUE(list.isComplete());
}

// 300 items in a small in-memory database, inserted out of code order;
// pages of 7, then 11 rows.
class PagedListTest : public ::testing::Test {
  protected:
    // A fresh in-memory database for each test.
    void SetUp() override {
        conn.create(QStringLiteral(":memory:"));
        conn.execute(QStringLiteral("create table item(code text primary key, grp integer, name text)"));
        // Because 7 and 300 share no factor, (i*7)%300 gives every code from K000 to K299 exactly
        // once in scrambled order. For example, i = 1 inserts K007 with grp 1 and name n1.
        conn.execute(QStringLiteral(
            "with recursive n(i) as (select 0 union all select i+1 from n where i<299) "
            "insert into item(code,grp,name) select printf('K%03d',(i*7)%300), i%3, 'n'||(i%10) from n"));
    }

    // Page sizes of 7 and 11 that do not divide 300, so the last page is partial.
    std::unique_ptr<PagedList> list(Mode mode) {
        auto l = std::make_unique<PagedList>(&rs, conn, mode);
        l->firstPageSize = 7;
        l->pageSize = 11;
        l->stepMilliseconds = 0; // one page per step
        return l;
    }
    // The key argument can carry a unary plus, such as +code, while the key field stays code.
    void open(PagedList& l, const QString& where, const SqlBinds& binds = {},
              const QString& key = QStringLiteral("code")) {
        l.open(QStringLiteral("code, grp, name"), QStringLiteral("item"), where, binds, key,
               QStringLiteral("code"));
    }
    // The reference result: the same condition and binds read by one query in code order.
    QStringList oneQuery(const QString& where, const SqlBinds& binds = {}) {
        Query q(conn);
        q.setSql(QStringLiteral("select code from item") +
                 (where.isEmpty() ? QString() : QStringLiteral(" where ") + where) +
                 QStringLiteral(" order by code"));
        for (const auto& [name, value] : binds)
            q.bind(name, value);
        q.open();
        return Keys(q, QStringLiteral("code"));
    }

    Connection conn;
    RecordSet rs;
};

struct ListCase {
    const char* what;
    Mode mode;
    const char* where;
    int group; // bound as :g when the condition names it
    const char* key;
};

class PagedListCases : public PagedListTest, public ::testing::WithParamInterface<ListCase> {};

// Every mode and condition must give the full reference list, once and in order, and signal
// completion exactly once.
TEST_P(PagedListCases, TheWholeListIsTheOneQueryResultInOrder) {
    const ListCase& c = GetParam();
    const QString where = QString::fromUtf8(c.where);
    SqlBinds binds;
    if (where.contains(QStringLiteral(":g")))
        binds.push_back({QStringLiteral("g"), c.group});
    const QStringList expected = oneQuery(where, binds);
    auto l = list(c.mode);
    QSignalSpy completed(l.get(), &PagedList::completed);
    open(*l, where, binds, QString::fromUtf8(c.key));
    // open reads the first page synchronously, and that page holds at most 7 rows.
    EXPECT_EQ(rs.recordCount(), std::min<qsizetype>(7, expected.size())) << "the first page at once";
    // A full first page still reports more. With exactly 7 matches (ExactlyOnePage), hasMore is
    // true until the next read finds nothing.
    EXPECT_EQ(l->hasMore(), expected.size() >= 7);
    ReadToTheEnd(*l);
    EXPECT_EQ(Keys(rs, QStringLiteral("code")), expected); // in order, each row once
    EXPECT_EQ(completed.count(), 1);
    EXPECT_FALSE(l->hasMore());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PagedListCases,
    ::testing::Values(ListCase{"Everything", Mode::Background, "", 0, "code"},
                      ListCase{"OneGroup", Mode::Background, "grp = :g", 1, "code"},
                      ListCase{"UnaryPlusKey", Mode::Background, "grp = :g or name = 'n5'", 2, "+code"},
                      ListCase{"ExactlyOnePage", Mode::Background, "code < 'K007'", 0, "code"},
                      ListCase{"NoRow", Mode::Background, "code = 'none'", 0, "code"},
                      ListCase{"OnDemandEverything", Mode::OnDemand, "", 0, "code"},
                      ListCase{"OnDemandUnaryPlusKey", Mode::OnDemand, "grp = :g", 0, "+code"},
                      ListCase{"OnDemandExactlyOnePage", Mode::OnDemand, "code < 'K007'", 0, "code"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PagedListTest, NarrowingKeepsTheRowsReadAndReadsOnWithTheStricterCondition) {
    auto l = list(Mode::Background);
    open(*l, QStringLiteral("grp <> 0"));
    // A single event-loop pass reads one page of 11 on top of the first 7.
    QApplication::processEvents(); // a page more: 18 rows
    ASSERT_FALSE(l->isComplete());
    // Keeps only the grp 1 rows already read; column 1 is grp.
    QVector<QVector<QVariant>> kept;
    for (const auto& row : rs.rows())
        if (row[1].toInt() == 1)
            kept.push_back(row);
    // narrow replaces the shown rows with the kept ones at once, then keeps reading past them
    // under the stricter condition.
    l->narrow(kept, QStringLiteral("grp = 1"), {});
    EXPECT_EQ(rs.recordCount(), kept.size()) << "narrowed in memory at once";
    ReadToTheEnd(*l);
    EXPECT_EQ(Keys(rs, QStringLiteral("code")), oneQuery(QStringLiteral("grp = 1")));
}

TEST_F(PagedListTest, OnDemandTheRestKeepsTheCurrentRowAndBringsNoRowTwice) {
    auto l = list(Mode::OnDemand);
    QSignalSpy more(l.get(), &PagedList::moreChanged);
    open(*l, {});
    ASSERT_EQ(more.count(), 1);
    EXPECT_TRUE(more.takeFirst().at(0).toBool());
    // The current row is set before the insert and reset after post, so the check after fetchAll
    // shows that fetchAll leaves it at row 3.
    rs.seek(3);
    // A row of the window's own, written to the table past the first page.
    conn.execute(QStringLiteral("insert into item(code,grp,name) values('K150a',1,'new')"));
    // The row is both in the table and appended to the record set. Its code K150a sorts beyond the
    // first page, so fetchAll meets it again and must not add it a second time: 300 + 1 = 301
    // distinct keys.
    rs.append();
    rs.setField(QStringLiteral("code"), QStringLiteral("K150a"));
    rs.post();
    rs.seek(3);

    l->fetchAll();
    EXPECT_EQ(rs.recNo(), 3);
    EXPECT_EQ(rs.fieldText(QStringLiteral("code")), "K003");
    QStringList keys = Keys(rs, QStringLiteral("code"));
    EXPECT_EQ(keys.size(), 301);
    EXPECT_EQ(keys.removeDuplicates(), 0);
    EXPECT_FALSE(l->hasMore());
    ASSERT_EQ(more.count(), 1);
    EXPECT_FALSE(more.takeFirst().at(0).toBool());

    // Again, as far as it was read: all of it, then only the first page.
    conn.execute(QStringLiteral("delete from item where code='K150a'"));
    // reopen rereads as far as the list had read. Here that is everything, so the result equals
    // the full query without the deleted row.
    l->reopen();
    EXPECT_EQ(Keys(rs, QStringLiteral("code")), oneQuery({}));
    // A fresh open has read only the first page, so reopen gives 7 rows with more pending.
    open(*l, {});
    l->reopen();
    EXPECT_EQ(rs.recordCount(), 7);
    EXPECT_TRUE(l->hasMore());
    l->close();
    l->reopen();
    EXPECT_FALSE(rs.isOpen()) << "nothing open, nothing repeated";
}

// Both modes are checked in turn with the same fixture table.
TEST_F(PagedListTest, ADatabaseErrorClosesTheListAndIsThrown) {
    for (Mode mode : {Mode::Background, Mode::OnDemand}) {
        auto l = list(mode);
        // A bad column fails on the first page. The list closes the record set and counts as
        // complete.
        EXPECT_THROW(open(*l, QStringLiteral("nosuchcolumn = 1")), SqlError);
        EXPECT_FALSE(rs.isOpen());
        EXPECT_TRUE(l->isComplete());

        open(*l, {});
        ASSERT_TRUE(l->hasMore());
        QSignalSpy more(l.get(), &PagedList::moreChanged);
        // Renaming the table makes the next page read fail after a successful open. The table is
        // renamed back at the end of the loop so the next mode can open it.
        conn.execute(QStringLiteral("alter table item rename to item_gone"));
        EXPECT_THROW(l->fetchAll(), SqlError);
        EXPECT_FALSE(rs.isOpen());
        EXPECT_EQ(rs.recordCount(), 0);
        EXPECT_FALSE(l->hasMore());
        EXPECT_EQ(more.count(), 1) << "the window hears that nothing more comes";
        conn.execute(QStringLiteral("alter table item_gone rename to item"));
    }
}

// The grid asks an on-demand list for the rest; its current row and scroll
// position stay.
enum class Trigger { LastRowCurrent, ScrolledToTheEnd, Find };

std::string TriggerName(Trigger t) {
    switch (t) {
    case Trigger::LastRowCurrent:
        return "LastRowCurrent";
    case Trigger::ScrolledToTheEnd:
        return "ScrolledToTheEnd";
    case Trigger::Find:
        return "Find";
    }
    return {};
}

class GridTriggers : public PagedListTest, public ::testing::WithParamInterface<Trigger> {};

TEST_P(GridTriggers, TheGridReadsTheRest) {
    // Two columns are enough for the grid to show codes and names.
    DataGrid grid;
    grid.setColumns({Column("code", "编码"), Column("name", "名称")});
    grid.setRecordSet(&rs);
    // At 120 pixels high, fewer than 7 rows fit, so the first page already needs a vertical scroll
    // bar.
    grid.resize(300, 120); // fewer rows fit than the first page holds
    grid.show();
    auto l = list(Mode::OnDemand);
    // Connects the grid's requests for more rows to this list.
    ReadRestFromGrid(l.get(), &grid);
    open(*l, {});
    QApplication::processEvents();
    ASSERT_EQ(rs.recordCount(), 7);
    QScrollBar* bar = grid.view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // Rows are in code order K000, K001 and so on, so row 2 has code K002. The check below
    // rebuilds that code from the row number.
    int current = 2;
    switch (GetParam()) {
    case Trigger::LastRowCurrent:
        // Row 6 is the last of the first 7 rows, which is what triggers the read in this case.
        current = 6;
        grid.setCurrentRow(current);
        break;
    case Trigger::ScrolledToTheEnd:
        grid.setCurrentRow(current);
        bar->setValue(bar->maximum());
        break;
    case Trigger::Find:
        grid.setCurrentRow(current);
        // Ctrl+F must read the whole list before the find dialog searches it.
        QTest::keyClick(grid.view(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(rs.recordCount(), 300) << "before the find dialog looks";
        break;
    }
    // Captured after the trigger, so the check shows that reading the rest does not move the
    // scroll position.
    const int scroll = bar->value();
    QApplication::processEvents();
    EXPECT_EQ(rs.recordCount(), 300);
    EXPECT_EQ(grid.currentRow(), current);
    EXPECT_EQ(rs.fieldText(QStringLiteral("code")), QStringLiteral("K%1").arg(current, 3, 10, QChar(u'0')));
    EXPECT_EQ(bar->value(), scroll);
    EXPECT_FALSE(l->hasMore());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &grid && w->isVisible())
            w->close(); // the find dialog
}

INSTANTIATE_TEST_SUITE_P(Triggers, GridTriggers,
                         ::testing::Values(Trigger::LastRowCurrent, Trigger::ScrolledToTheEnd, Trigger::Find),
                         [](const auto& info) { return TriggerName(info.param); });

// The member searches, read page by page (card order by "+m.membercode"
// included), list what one query of each lists.
class MemberPagesTest : public TestDb {};

TEST_F(MemberPagesTest, MemberSearchesPagedEqualTheOneQuery) {
    // Two member types for the searches that filter by type.
    exec("insert into membertype(typeno,typename) values('01','普通卡'),('02','金卡')");
    // Because 7 and 60 share no factor, codes M000 to M059 each appear once, out of order. Every
    // fourth member has no type; the others alternate between types 01 and 02.
    exec(
        "with recursive n(i) as (select 0 union all select i+1 from n where i<59) "
        "insert into member(membercode,membername,typeno,phone) "
        "select printf('M%03d',(i*7)%60), '会员'||i, iif(i%4=0,null,printf('%02d',1+i%2)), '1380'||i from n");
    // Pairs a search's paged description with a function that opens the same search as one query.
    struct Search {
        const char* what;
        MemberQuery query;
        std::function<void(Query&)> one;
    };
    // One text of three characters and one of two characters, passed to the pick-by-text search.
    const QString text3 = QStringLiteral("会员1"), text2 = QStringLiteral("13");
    const std::vector<Search> searches = {
        {"list", MemberListQuery({}, {}), [](Query& q) { OpenMemberList(q, {}, {}); }},
        {"list by type and text", MemberListQuery("02", text3),
         [&](Query& q) { OpenMemberList(q, "02", text3); }},
        {"pick by 3 characters", MemberPickByTextQuery(text3),
         [&](Query& q) { OpenMemberPickByText(q, text3); }},
        {"pick by 2 characters", MemberPickByTextQuery(text2),
         [&](Query& q) { OpenMemberPickByText(q, text2); }},
        {"pick by letters", MemberPickByTextQuery("m01"), [](Query& q) { OpenMemberPickByText(q, "m01"); }},
        {"pick without a type", MemberPickByTypeQuery({}), [](Query& q) { OpenMemberPickByType(q, {}); }},
        {"pick by type", MemberPickByTypeQuery("02"), [](Query& q) { OpenMemberPickByType(q, "02"); }},
    };
    RecordSet rs;
    for (const Search& s : searches) {
        Query q(dm->conn);
        s.one(q);
        const QStringList expected = Keys(q, QStringLiteral("membercode"));
        // More than 3 rows means the first page of 3 cannot hold them all, so paging is actually
        // exercised.
        EXPECT_GT(expected.size(), 3) << s.what;
        PagedList l(&rs, dm->conn, Mode::Background);
        // Small pages of 3, then 2, so each search needs several reads.
        l.firstPageSize = 3;
        l.pageSize = 2;
        l.stepMilliseconds = 0;
        const MemberQuery& m = s.query;
        l.open(m.columns, m.from, m.where, m.binds, m.key, m.keyField);
        ReadToTheEnd(l);
        EXPECT_EQ(Keys(rs, QStringLiteral("membercode")), expected) << s.what;
    }
}

} // namespace
