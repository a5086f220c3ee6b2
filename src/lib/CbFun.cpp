#include "lib/CbFun.h"

#include "app/MainDM.h"
#include "db/PgStatement.h"
#include "db/RowStream.h"
#include "db/SqlError.h"
#include "lib/MyFun.h"

#include <QByteArray>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// How the engine reproduces the statement-per-row procedure exactly, fast:
//
//  - Every grouped sum of the procedure ("sum(d.sl) ... group by m.djtype,d.spno")
//    is a running double sum that the database builds from the rows of the group
//    in the order its plan visits them: bills by type, date and id through the
//    index djm(djtype,djdate), lines by number. The engine reads the same rows
//    with that order spelled out ("order by m.djtype, m.djdate, m.pid, d.xh",
//    which the same index delivers without sorting) and adds them up in memory.
//    Groups of one item are applied in the order of their type, as the grouped
//    result lists them. The counter rebuild's plan visits lines in storage
//    order, and so does its read. The "first row" of a batch look-up is the
//    first in that same index order.
//  - Per-row look-ups whose inputs do not change during the loop (the batch
//    price of a batch code, the latest purchase of an item) are computed once.
//  - Per-row writes become one update per table: the values computed in memory
//    are handed to the statement through scalar functions registered on the
//    connection (tallo_cost_line, tallo_cost_item, tallo_cost_average), so the
//    database writes a million lines in one pass instead of a million statements.
//
// The equivalence tests hold all of this against the statement-per-row procedure.

namespace {

// ---- statements -------------------------------------------------------------------

// The database the engine works on: the connection's SQLite handle, or on a
// server its libpq connection. On the server the engine reads the same rows
// (those in bill order unsorted, ordered by BillOrderRead); its writes go
// through COPY into a temporary table and one set-based update per table, and
// only the rows whose values change are sent.
struct CostDb {
    Connection* conn = nullptr;
    sqlite3* lite = nullptr;
    PGconn* pg = nullptr;
    bool server() const { return pg != nullptr; }
};

// The costing's sorts and joins over a month's lines in memory: a server's
// default working memory (4 MB an operation) makes them spill to disk and the
// update of a million lines take more than twice as long. Its statements are
// not compiled to machine code either (the server spent 80 ms compiling the
// update of a million lines, whose joins and expressions are simple). For the
// rest of the caller's transaction only;
// outside a transaction it changes nothing.
void UseCostingMemory(PGconn* pg) {
    if (PQtransactionStatus(pg) == PQTRANS_INTRANS)
        PgExec(pg, "select set_config('work_mem', '256MB', true), set_config('jit', 'off', true)");
}

CostDb CostDatabase() {
    if (!dmMain || !dmMain->conn.isOpen())
        throw SqlError(QStringLiteral("数据库没有打开"));
    CostDb db;
    db.conn = &dmMain->conn;
    db.pg = db.conn->pgConn();
    db.lite = db.conn->sqliteConn();
    if (!db.pg && !db.lite)
        throw SqlError(QStringLiteral("无法取得数据库的连接"));
    if (db.pg)
        UseCostingMemory(db.pg);
    return db;
}

// An empty temporary table of the session for one set of computed values.
void FreshTempTable(PGconn* pg, const char* name, const char* columns) {
    const std::string create = std::string("create temp table if not exists ") + name + " (" + columns + ")";
    PgExec(pg, create.c_str());
    const std::string empty = std::string("truncate ") + name;
    PgExec(pg, empty.c_str());
}

// Bill lines visited in the engine's order: by type (unless byType is false),
// date, bill and line, text compared by its bytes. On SQLite the statement's
// order by, which an index delivers; on the server the rows come unsorted with
// their keys and are ordered here: sorting on the server was the slowest part
// of its reads, and a database's locale could order text otherwise.
class BillOrderRead final {
  public:
    // columns: the select list (width columns); from: "from ... where ...".
    BillOrderRead(const CostDb& db, const char* columns, int width, const char* from, bool byType)
        : m_width(width), m_byType(byType),
          m_lite(std::string("select ") + columns + " " + from +
                 (byType ? " order by m.djtype, m.djdate, m.pid, d.xh" : " order by m.djdate, m.pid, d.xh")),
          m_server(std::string("select ") + columns + ", m.djtype, m.djdate, m.pid, d.xh " + from),
          m_q(*db.conn, m_lite.c_str(), m_server.c_str()), m_onServer(db.server()) {}

    void bind(const char* name, const QString& v) { m_q.bind(name, v); }

    // visit(q) for every row, in order.
    template <class Visit> void each(Visit&& visit) {
        if (!m_onServer) {
            while (m_q.next())
                visit(static_cast<const RowStream&>(m_q));
            return;
        }
        struct Key {
            std::string_view type;
            std::string_view date;
            qint64 pid;
            qint64 xh;
            int row;
        };
        std::vector<Key> keys;
        while (m_q.next())
            keys.push_back(Key{m_byType ? m_q.text(m_width) : std::string_view(), m_q.text(m_width + 1),
                               m_q.integer(m_width + 2), m_q.integer(m_width + 3), m_q.row()});
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            if (a.type != b.type)
                return a.type < b.type;
            if (a.date != b.date)
                return a.date < b.date;
            return a.pid != b.pid ? a.pid < b.pid : a.xh < b.xh;
        });
        for (const Key& k : keys) {
            m_q.seek(k.row);
            visit(static_cast<const RowStream&>(m_q));
        }
    }

  private:
    int m_width;
    bool m_byType;
    std::string m_lite;
    std::string m_server;
    RowStream m_q;
    bool m_onServer;
};

std::string_view ValueText(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, std::size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// ---- bill types ---------------------------------------------------------------

// In the order of their codes as text, which is the order grouped results list them.
enum class BillType : unsigned char { T101, T102, T201, T202, T203, T301, T302, T501, Other };

BillType TypeOf(std::string_view t) {
    static const std::pair<std::string_view, BillType> types[] = {
        {"101", BillType::T101}, {"102", BillType::T102}, {"201", BillType::T201}, {"202", BillType::T202},
        {"203", BillType::T203}, {"301", BillType::T301}, {"302", BillType::T302}, {"501", BillType::T501}};
    for (const auto& [code, type] : types)
        if (t == code)
            return type;
    return BillType::Other;
}

bool IsIncoming(BillType t) {
    return t == BillType::T101 || t == BillType::T102 || t == BillType::T501;
}
bool IsSale(BillType t) {
    return t == BillType::T201 || t == BillType::T202 || t == BillType::T203;
}
bool IsPurchase(BillType t) {
    return t == BillType::T101 || t == BillType::T102;
}

// ---- codes ----------------------------------------------------------------------

// Codes (item codes, batch codes) to dense indexes 0, 1, 2 ... in order of
// insertion: open addressing over one flat table, so a look-up costs a hash
// and usually one comparison.
class CodeIndex final {
  public:
    int find(std::string_view code) const {
        if (m_slots.empty())
            return -1;
        const std::uint64_t h = Hash(code);
        for (std::size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            const std::uint64_t s = m_slots[i];
            if (s == 0)
                return -1;
            if ((s >> 32) == (h >> 32) && m_keys[std::size_t(std::uint32_t(s)) - 1] == code)
                return int(std::uint32_t(s)) - 1;
        }
    }
    int insert(std::string_view code) {
        const int found = find(code);
        if (found >= 0)
            return found;
        if ((m_keys.size() + 1) * 2 > m_slots.size())
            rehash(std::max<std::size_t>(64, m_slots.size() * 2));
        m_keys.emplace_back(code);
        place(Hash(code), m_keys.size());
        return int(m_keys.size()) - 1;
    }
    int size() const { return int(m_keys.size()); }
    const std::string& key(int i) const { return m_keys[std::size_t(i)]; }

  private:
    static std::uint64_t Hash(std::string_view s) {
        std::uint64_t h = 14695981039346656037ull; // FNV-1a, then mixed
        for (const unsigned char c : s)
            h = (h ^ c) * 1099511628211ull;
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        return h ^ (h >> 32);
    }
    void place(std::uint64_t h, std::size_t indexPlusOne) {
        std::size_t i = h & m_mask;
        while (m_slots[i] != 0)
            i = (i + 1) & m_mask;
        m_slots[i] = (h & 0xffffffff00000000ull) | indexPlusOne;
    }
    void rehash(std::size_t capacity) {
        m_slots.assign(capacity, 0);
        m_mask = capacity - 1;
        for (std::size_t k = 0; k < m_keys.size(); ++k)
            place(Hash(m_keys[k]), k + 1);
    }

    std::vector<std::string> m_keys;
    std::vector<std::uint64_t> m_slots; // hash's high half << 32 | index + 1; 0 is empty
    std::size_t m_mask = 0;
};

// ---- items ----------------------------------------------------------------------

struct Item {
    double cbsl = 0; // goods.cbsl
    double cbje = 0; // goods.cbje
    double qcsl = 0; // goods.qcsl (first in, first out)
    double qcje = 0; // goods.qcje
    bool inGoods = false;
};

// Items by code: every goods row, in storage order, plus codes met on bill
// lines that have no goods row (statements on goods do nothing for them, reads
// give 0).
class Items final {
  public:
    void loadGoods(const CostDb& db) {
        RowStream q(*db.conn, "select spno from goods order by rowid", "select spno from goods");
        while (q.next())
            if (!q.isNull(0))
                add(q.text(0), true);
    }
    // -1 for a Null code and for codes never added.
    int find(const RowStream& q, int column) const { return q.isNull(column) ? -1 : m_index.find(q.text(column)); }
    int findInGoods(const RowStream& q, int column) const {
        const int i = find(q, column);
        return i >= 0 && m_items[std::size_t(i)].inGoods ? i : -1;
    }
    int findOrAdd(const RowStream& q, int column) { return q.isNull(column) ? -1 : add(q.text(column), false); }
    Item& operator[](int i) { return m_items[std::size_t(i)]; }
    const Item& operator[](int i) const { return m_items[std::size_t(i)]; }
    int size() const { return int(m_items.size()); }
    const CodeIndex& index() const { return m_index; }

  private:
    int add(std::string_view code, bool inGoods) {
        const int i = m_index.insert(code);
        if (i == int(m_items.size())) {
            m_items.emplace_back();
            m_items.back().inGoods = inGoods;
        }
        return i;
    }

    CodeIndex m_index;
    std::vector<Item> m_items;
};

// Running sums of several columns per item for the groups of one bill type;
// apply() hands each touched item's sums over and starts again at 0. A sum
// starts at 0 and takes its values in row order with Null skipped, like sum();
// a group of only Nulls gives 0, as the procedure reads its Null sum.
class GroupSums final {
  public:
    GroupSums(int items, int width)
        : m_width(width), m_sums(std::size_t(items) * width, 0.0), m_seen(items, 0) {}
    void add(int item, const RowStream& q, int first) {
        double* s = touch(item);
        for (int k = 0; k < m_width; ++k)
            if (!q.isNull(first + k))
                s[k] += q.real(first + k);
    }
    double* touch(int item) {
        if (!m_seen[std::size_t(item)]) {
            m_seen[std::size_t(item)] = 1;
            m_touched.push_back(item);
        }
        return &m_sums[std::size_t(item) * m_width];
    }
    template <class Apply> void apply(Apply&& f) {
        for (const int i : m_touched) {
            double* s = &m_sums[std::size_t(i) * m_width];
            f(i, s);
            std::fill_n(s, m_width, 0.0);
            m_seen[std::size_t(i)] = 0;
        }
        m_touched.clear();
    }

  private:
    int m_width;
    std::vector<double> m_sums;
    std::vector<unsigned char> m_seen;
    std::vector<int> m_touched;
};

// Adds a group's sums of one bill type to the item's position the way the
// procedure's update does: incoming types add quantity and amount, sales take
// off quantity and recorded cost.
void AddMovement(Item& it, BillType t, const double* sums, bool layer) {
    const double q = IsIncoming(t) ? sums[0] : -sums[0];
    const double a = IsIncoming(t) ? sums[1] : -sums[2];
    it.cbsl = it.cbsl + q;
    it.cbje = it.cbje + a;
    if (layer) {
        it.qcsl = it.qcsl + q;
        it.qcje = it.qcje + a;
    }
}

// Common opening: every goods row starts at 0 (first in, first out: its opening
// layer too), then takes the summed opening balances of its bala rows.
void LoadOpening(const CostDb& db, Items& items, bool layer) {
    RowStream q(*db.conn, "select spno, sum(qcsl) as sl, sum(qcje) as je from bala group by spno");
    while (q.next()) {
        const int i = items.findInGoods(q, 0);
        if (i < 0)
            continue;
        Item& it = items[i];
        it.cbsl = q.real(1);
        it.cbje = q.real(2);
        if (layer) {
            it.qcsl = it.cbsl;
            it.qcje = it.cbje;
        }
    }
}

// Purchases (101, 102, 501) at their amounts and sales (201, 202, 203) at their
// recorded cost, all before sdt, grouped by type and item.
void AddEarlierMovements(const CostDb& db, Items& items, const QDateTime& sdt, bool layer) {
    BillOrderRead read(db, "m.djtype, d.spno, d.sl, d.je, d.cbje", 5,
                       "from djm m, djd d where m.pid=d.pid and m.djtype in ('101','102','201','202','203','501')"
                       " and m.djdate<:sdt",
                       true);
    read.bind(":sdt", DateTimeToDb(sdt));
    GroupSums sums(items.size(), 3);
    std::string current;
    BillType type = BillType::Other;
    auto flush = [&] { sums.apply([&](int i, const double* s) { AddMovement(items[i], type, s, layer); }); };
    read.each([&](const RowStream& q) {
        if (q.text(0) != current) {
            flush();
            current = std::string(q.text(0));
            type = TypeOf(current);
        }
        const int i = items.findInGoods(q, 1);
        if (i >= 0)
            sums.add(i, q, 2);
    });
    flush();
}

// ---- writing back -----------------------------------------------------------------

// What one update writes into a line column.
enum class Put : unsigned char { Keep, Value, Null };

struct LineResult {
    qint64 pid = 0;
    qint64 xh = 0;
    double value[2] = {0, 0};
    Put put[2] = {Put::Keep, Put::Keep};
    // What the line holds now, where it was read (Keep: not read).
    double stored[2] = {0, 0};
    Put was[2] = {Put::Keep, Put::Keep};

    void holds(int slot, bool isNull, double v) {
        was[slot] = isNull ? Put::Null : Put::Value;
        stored[slot] = v;
    }
    // True when writing the line would change nothing that was read.
    bool unchanged() const {
        for (int k = 0; k < 2; ++k) {
            if (put[k] == Put::Keep)
                continue;
            if (was[k] != put[k] || (put[k] == Put::Value && stored[k] != value[k]))
                return false;
        }
        return true;
    }
};

bool LineBefore(const LineResult& a, qint64 pid, qint64 xh) {
    return a.pid < pid || (a.pid == pid && a.xh < xh);
}

// Computed values of bill lines by (pid, xh), for tallo_cost_line().
class LineResults final {
  public:
    void reserve(std::size_t n) { m_lines.reserve(n); }
    LineResult& add(qint64 pid, qint64 xh) {
        if (!m_lines.empty() && !LineBefore(m_lines.back(), pid, xh))
            m_sorted = false;
        m_lines.push_back(LineResult{pid, xh, {0, 0}, {Put::Keep, Put::Keep}, {0, 0}, {Put::Keep, Put::Keep}});
        return m_lines.back();
    }
    LineResult& at(std::size_t k) { return m_lines[k]; }
    const LineResult& at(std::size_t k) const { return m_lines[k]; }
    std::size_t size() const { return m_lines.size(); }
    void sort() {
        if (!m_sorted)
            std::sort(m_lines.begin(), m_lines.end(),
                      [](const LineResult& a, const LineResult& b) { return LineBefore(a, b.pid, b.xh); });
        m_sorted = true;
        m_hint = 0;
    }
    // The update visits lines in (pid, xh) order, so the line wanted is usually
    // the last one found or the next.
    const LineResult* find(qint64 pid, qint64 xh) {
        for (std::size_t k = m_hint; k < m_hint + 2 && k < m_lines.size(); ++k)
            if (m_lines[k].pid == pid && m_lines[k].xh == xh)
                return &m_lines[m_hint = k];
        const auto it = std::lower_bound(m_lines.begin(), m_lines.end(), std::pair(pid, xh),
                                         [](const LineResult& a, const std::pair<qint64, qint64>& k) {
                                             return LineBefore(a, k.first, k.second);
                                         });
        if (it == m_lines.end() || it->pid != pid || it->xh != xh)
            return nullptr;
        m_hint = std::size_t(it - m_lines.begin());
        return &*it;
    }

  private:
    std::vector<LineResult> m_lines;
    bool m_sorted = true;
    std::size_t m_hint = 0;
};

// Computed values per code, for tallo_cost_item(); codes without values get 0.
struct ItemResults {
    const CodeIndex* index = nullptr;
    std::vector<double> values; // width values per code
    int width = 0;
    int hint = 0; // updates visit rows in the order the codes were read
};

// The average method's unit costs, for tallo_cost_average().
struct AverageCosts {
    const Items* items = nullptr;
    // Per item, the costs already computed for a quantity: few distinct
    // quantities recur on many lines.
    std::vector<std::vector<std::pair<double, double>>> memo;

    double cost(int item, double sl);
};

// The tables the registered functions read while one update runs.
LineResults* g_lines = nullptr;
ItemResults* g_items = nullptr;
AverageCosts* g_average = nullptr;

// tallo_cost_line(pid, xh, slot, old): the computed value of the line's slot,
// or old when the line has none.
void CostLineFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!g_lines || argc != 4) {
        sqlite3_result_error(ctx, "tallo_cost_line: no values", -1);
        return;
    }
    const LineResult* r = g_lines->find(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]));
    const int slot = sqlite3_value_int(argv[2]) == 1 ? 1 : 0;
    if (!r || r->put[slot] == Put::Keep)
        sqlite3_result_value(ctx, argv[3]);
    else if (r->put[slot] == Put::Null)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_double(ctx, r->value[slot]);
}

// tallo_cost_item(spno, slot): the computed value of the code's slot, 0 for others.
void CostItemFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!g_items || argc != 2) {
        sqlite3_result_error(ctx, "tallo_cost_item: no values", -1);
        return;
    }
    ItemResults& r = *g_items;
    const int slot = sqlite3_value_int(argv[1]);
    double v = 0;
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL && slot >= 0 && slot < r.width) {
        const std::string_view code = ValueText(argv[0]);
        int i = -1;
        for (int k = r.hint; k < r.hint + 2 && k < r.index->size(); ++k)
            if (r.index->key(k) == code) {
                i = k;
                break;
            }
        if (i < 0)
            i = r.index->find(code);
        if (i >= 0) {
            v = r.values[std::size_t(i) * r.width + slot];
            r.hint = i;
        }
    }
    sqlite3_result_double(ctx, v);
}

double AverageLineCost(double sl, const Item& it) {
    if (std::fabs(it.cbsl) < 0.00001)
        return 0;
    // Product first, then the division, in extended precision, then rounded.
    const long double v = (static_cast<long double>(sl) * it.cbje) / it.cbsl;
    return RoundFixed(static_cast<double>(v), 2);
}

double AverageCosts::cost(int item, double sl) {
    auto& known = memo[std::size_t(item)];
    for (const auto& [q, c] : known)
        if (q == sl)
            return c;
    const double c = AverageLineCost(sl, (*items)[item]);
    if (known.size() < 16)
        known.emplace_back(sl, c);
    return c;
}

// tallo_cost_average(spno, sl, old): the issue line's cost at its item's unit
// cost, or old when the item has no goods row (the line is not costed).
void CostAverageFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (!g_average || argc != 3) {
        sqlite3_result_error(ctx, "tallo_cost_average: no values", -1);
        return;
    }
    const Items& items = *g_average->items;
    const int i = sqlite3_value_type(argv[0]) == SQLITE_NULL ? -1 : items.index().find(ValueText(argv[0]));
    if (i < 0 || !items[i].inGoods) {
        sqlite3_result_value(ctx, argv[2]);
        return;
    }
    sqlite3_result_double(ctx, g_average->cost(i, sqlite3_value_double(argv[1])));
}

void RegisterFunctions(const CostDb& db) {
    // Each function reads its table through a pointer set only while its update
    // runs. Registering again is refused (SQLITE_BUSY) while another statement
    // is running; the function already there is the same one, so that is fine.
    const struct {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {{"tallo_cost_line", 4, CostLineFunction},
                     {"tallo_cost_item", 2, CostItemFunction},
                     {"tallo_cost_average", 3, CostAverageFunction}};
    for (const auto& f : functions) {
        const int rc = sqlite3_create_function_v2(db.lite, f.name, f.args, SQLITE_UTF8, nullptr, f.fn, nullptr,
                                                  nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            throw SqlError(QString::fromUtf8(sqlite3_errmsg(db.lite)));
    }
}

// Points a function's table pointer at a table for one scope.
template <class T> class Lend final {
  public:
    Lend(T*& slot, T* table) : m_slot(slot) { m_slot = table; }
    ~Lend() { m_slot = nullptr; }
    Lend(const Lend&) = delete;
    Lend& operator=(const Lend&) = delete;

  private:
    T*& m_slot;
};

// Hands the computed line values to the server: every line with a value for
// its first slot, into the session's table tallo_cost_lines (v0, v1; Null where
// the slot is Null or kept), then runs the update that reads them. Lines known
// to hold their values already are left out, and the updates on the server
// write only the rows whose values change (a month costed again rewrites
// little); a row written gets its new version on the same page.
void WriteLinesToServer(const CostDb& db, const LineResults& lines, const char* update) {
    FreshTempTable(db.pg, "tallo_cost_lines", "pid bigint, xh bigint, v0 double precision, v1 double precision");
    {
        PgCopyIn copy(db.pg, "copy tallo_cost_lines (pid, xh, v0, v1) from stdin with (format binary)");
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const LineResult& r = lines.at(k);
            if (r.put[0] == Put::Keep || r.unchanged())
                continue;
            copy.number(r.pid);
            copy.number(r.xh);
            for (int slot = 0; slot < 2; ++slot) {
                if (r.put[slot] == Put::Value)
                    copy.number(r.value[slot]);
                else
                    copy.null();
            }
            copy.endRow();
        }
        copy.finish();
    }
    PgExec(db.pg, update);
}

// Runs one update of the period (:sdt, :edt) that reads tallo_cost_line(); on
// the server the update from tallo_cost_lines instead.
void WriteLines(const CostDb& db, LineResults& lines, const char* sql, const char* serverUpdate,
                const QDateTime& sdt, const QDateTime& edt) {
    if (db.server()) {
        WriteLinesToServer(db, lines, serverUpdate);
        return;
    }
    RegisterFunctions(db);
    lines.sort();
    Lend lend(g_lines, &lines);
    RowStream u(*db.conn, sql);
    u.bind(":sdt", DateTimeToDb(sdt));
    u.bind(":edt", DateTimeToDb(edt));
    u.exec();
}

// Runs one update that reads tallo_cost_item().
void WriteItems(const CostDb& db, ItemResults& values, const char* sql) {
    RegisterFunctions(db);
    Lend lend(g_items, &values);
    RowStream u(*db.conn, sql);
    u.exec();
}

// On the server: every code's values into tallo_cost_goods, then one update of
// the goods rows by code; a goods row without a code gets 0, as on SQLite.
void WriteGoodsToServer(const CostDb& db, const Items& items, bool layer) {
    FreshTempTable(db.pg, "tallo_cost_goods",
                   "spno text, cbsl double precision, cbje double precision, qcsl double precision, "
                   "qcje double precision");
    {
        PgCopyIn copy(db.pg, "copy tallo_cost_goods (spno, cbsl, cbje, qcsl, qcje) from stdin with (format binary)");
        for (int i = 0; i < items.size(); ++i) {
            const Item& it = items[i];
            if (!it.inGoods)
                continue;
            copy.text(items.index().key(i));
            copy.number(it.cbsl);
            copy.number(it.cbje);
            copy.number(it.qcsl);
            copy.number(it.qcje);
            copy.endRow();
        }
        copy.finish();
    }
    if (layer) {
        PgExec(db.pg, "update goods set cbsl=t.cbsl, cbje=t.cbje, qcsl=t.qcsl, qcje=t.qcje"
                          " from tallo_cost_goods t where goods.spno=t.spno and (goods.cbsl is distinct from t.cbsl"
                          " or goods.cbje is distinct from t.cbje or goods.qcsl is distinct from t.qcsl"
                          " or goods.qcje is distinct from t.qcje)");
        PgExec(db.pg, "update goods set cbsl=0, cbje=0, qcsl=0, qcje=0 where spno is null");
    } else {
        PgExec(db.pg, "update goods set cbsl=t.cbsl, cbje=t.cbje from tallo_cost_goods t where goods.spno=t.spno"
                          " and (goods.cbsl is distinct from t.cbsl or goods.cbje is distinct from t.cbje)");
        PgExec(db.pg, "update goods set cbsl=0, cbje=0 where spno is null");
    }
}

// goods.cbsl, cbje (and for the layer qcsl, qcje) of every goods row.
void WriteGoods(const CostDb& db, const Items& items, bool layer) {
    if (db.server()) {
        WriteGoodsToServer(db, items, layer);
        return;
    }
    ItemResults r;
    r.index = &items.index();
    r.width = layer ? 4 : 2;
    r.values.resize(std::size_t(items.size()) * r.width);
    for (int i = 0; i < items.size(); ++i) {
        double* v = &r.values[std::size_t(i) * r.width];
        v[0] = items[i].cbsl;
        v[1] = items[i].cbje;
        if (layer) {
            v[2] = items[i].qcsl;
            v[3] = items[i].qcje;
        }
    }
    WriteItems(db, r,
               layer ? "update goods set cbsl=tallo_cost_item(spno,0), cbje=tallo_cost_item(spno,1),"
                       " qcsl=tallo_cost_item(spno,2), qcje=tallo_cost_item(spno,3)"
                     : "update goods set cbsl=tallo_cost_item(spno,0), cbje=tallo_cost_item(spno,1)");
}

// ---- first in, first out ------------------------------------------------------------

struct Bill {
    qint64 pid = 0;
    BillType type = BillType::Other;
    std::string date;
    int first = 0; // its lines are order[first .. first + count)
    int count = 0;
};

struct PeriodLine {
    qint64 xh = 0;
    int bill = 0;
    int item = -1; // -1: Null code
    bool slNull = false;
    bool jeNull = false;
    double sl = 0;
    double je = 0;
    double inprice = 0;
    double zkd = 0;
    double cbje = 0;  // after the reset
    double outsl = 0; // after the reset
    // On the server, what the line holds before the run (cbje, outsl).
    bool storedNull[2] = {true, true};
    double stored[2] = {0, 0};
};

// Every line of every bill of the period, with its bill; order lists the lines
// in (pid, xh) order.
struct PeriodLines {
    std::vector<Bill> bills;
    std::vector<PeriodLine> lines;
    std::vector<int> order;

    qint64 pid(const PeriodLine& l) const { return bills[std::size_t(l.bill)].pid; }
    BillType type(const PeriodLine& l) const { return bills[std::size_t(l.bill)].type; }
};

PeriodLines LoadPeriodLines(const CostDb& db, Items& items, const QDateTime& sdt, const QDateTime& edt) {
    PeriodLines p;
    RowStream q(*db.conn,
           "select m.pid, m.djtype, m.djdate, d.xh, d.spno, d.sl, d.je, d.inprice, d.zkd from djm m, djd d"
           " where m.pid=d.pid and m.djdate between :sdt and :edt",
           "select m.pid, m.djtype, m.djdate, d.xh, d.spno, d.sl, d.je, d.inprice, d.zkd, d.cbje, d.outsl"
           " from djm m, djd d where m.pid=d.pid and m.djdate between :sdt and :edt");
    q.bind(":sdt", DateTimeToDb(sdt));
    q.bind(":edt", DateTimeToDb(edt));
    std::unordered_map<qint64, int> billOf;
    int current = -1;
    bool grouped = true; // each bill's lines come together, by line number
    while (q.next()) {
        const qint64 pid = q.integer(0);
        const qint64 xh = q.integer(3);
        if (current < 0 || pid != p.bills[std::size_t(current)].pid) {
            const auto [it, added] = billOf.emplace(pid, int(p.bills.size()));
            if (added) {
                Bill b;
                b.pid = pid;
                b.type = TypeOf(q.text(1));
                b.date = std::string(q.text(2));
                b.first = int(p.lines.size());
                p.bills.push_back(std::move(b));
            } else {
                grouped = false;
            }
            current = it->second;
        } else if (p.lines.back().xh >= xh) {
            grouped = false;
        }
        ++p.bills[std::size_t(current)].count;
        PeriodLine l;
        l.xh = xh;
        l.bill = current;
        l.item = items.findOrAdd(q, 4);
        l.slNull = q.isNull(5);
        l.sl = q.real(5);
        l.jeNull = q.isNull(6);
        l.je = q.real(6);
        l.inprice = q.real(7);
        l.zkd = q.real(8);
        if (db.server())
            for (int k = 0; k < 2; ++k) {
                l.storedNull[k] = q.isNull(9 + k);
                l.stored[k] = q.real(9 + k);
            }
        p.lines.push_back(l);
    }
    p.order.resize(p.lines.size());
    if (grouped) {
        // Bills by id, each with its lines as read.
        std::vector<int> byPid(p.bills.size());
        for (std::size_t b = 0; b < byPid.size(); ++b)
            byPid[b] = int(b);
        std::sort(byPid.begin(), byPid.end(),
                  [&](int a, int b) { return p.bills[std::size_t(a)].pid < p.bills[std::size_t(b)].pid; });
        std::size_t k = 0;
        for (const int b : byPid) {
            Bill& bill = p.bills[std::size_t(b)];
            const int firstLine = bill.first;
            bill.first = int(k);
            for (int n = 0; n < bill.count; ++n)
                p.order[k++] = firstLine + n;
        }
    } else {
        // The keys beside the line numbers: the sort reads no line and no bill.
        struct Key {
            qint64 pid;
            qint64 xh;
            int line;
        };
        std::vector<Key> keys(p.lines.size());
        for (std::size_t k = 0; k < keys.size(); ++k)
            keys[k] = Key{p.pid(p.lines[k]), p.lines[k].xh, int(k)};
        std::sort(keys.begin(), keys.end(),
                  [](const Key& a, const Key& b) { return a.pid < b.pid || (a.pid == b.pid && a.xh < b.xh); });
        for (std::size_t k = 0; k < keys.size(); ++k)
            p.order[k] = keys[k].line;
        for (int k = int(p.order.size()) - 1; k >= 0; --k)
            p.bills[std::size_t(p.lines[std::size_t(p.order[std::size_t(k)])].bill)].first = k;
    }
    return p;
}

// The quantity of a purchase line not yet consumed counts while it exceeds 0.001
// either way ("abs(d.sl-d.outsl)>0.001"); a Null quantity never counts.
bool HasRemainder(const PeriodLine& r) {
    return !r.slNull && std::fabs(r.sl - r.outsl) > 0.001;
}

} // namespace

// ---- the four functions ---------------------------------------------------------------

namespace {

// On the server every issue line of the period is read once with the cost it
// holds; its cost is computed here as on SQLite and only the lines whose cost
// changes go back (a month costed again writes nothing). Lines of items without
// a goods row keep their cost.
void WriteAverageCostsToServer(const CostDb& db, const Items& items, AverageCosts& costs, const QDateTime& sdt,
                               const QDateTime& edt) {
    LineResults lines;
    {
        RowStream q(*db.conn, "select d.pid, d.xh, d.spno, d.sl, d.cbje from djd d where d.pid in"
                              " (select pid from djm where djtype in ('201','202','203','301')"
                              " and djdate between :sdt and :edt)");
        q.bind(":sdt", DateTimeToDb(sdt));
        q.bind(":edt", DateTimeToDb(edt));
        while (q.next()) {
            const int i = items.findInGoods(q, 2);
            if (i < 0)
                continue;
            LineResult& r = lines.add(q.integer(0), q.integer(1));
            r.holds(0, q.isNull(4), q.real(4));
            r.put[0] = Put::Value;
            r.value[0] = costs.cost(i, q.real(3)); // a Null quantity reads 0
        }
    }
    WriteLinesToServer(db, lines,
                       "update djd set cbje=t.v0 from tallo_cost_lines t where djd.pid=t.pid and djd.xh=t.xh"
                       " and djd.cbje is distinct from t.v0");
}

} // namespace

void CalcCostAverage(const QDateTime& sdt, const QDateTime& edt) {
    const CostDb db = CostDatabase();
    Items items;
    items.loadGoods(db);
    LoadOpening(db, items, false);
    AddEarlierMovements(db, items, sdt, false);

    // Purchases of the period, one sum per item over both purchase types.
    {
        BillOrderRead read(db, "d.spno, d.sl, d.je", 3,
                           "from djm m, djd d where m.pid=d.pid and m.djtype in ('101','102')"
                           " and m.djdate between :sdt and :edt",
                           true);
        read.bind(":sdt", DateTimeToDb(sdt));
        read.bind(":edt", DateTimeToDb(edt));
        GroupSums sums(items.size(), 2);
        read.each([&](const RowStream& q) {
            const int i = items.findInGoods(q, 0);
            if (i >= 0)
                sums.add(i, q, 1);
        });
        sums.apply([&](int i, const double* s) {
            items[i].cbsl = items[i].cbsl + s[0];
            items[i].cbje = items[i].cbje + s[1];
        });
    }

    WriteGoods(db, items, false);
    // Issue lines of the period at the unit cost of the quantity available;
    // lines of items without a goods row keep their cost.
    AverageCosts costs;
    costs.items = &items;
    costs.memo.resize(std::size_t(items.size()));
    if (db.server()) {
        WriteAverageCostsToServer(db, items, costs, sdt, edt);
        return;
    }
    RegisterFunctions(db);
    Lend lend(g_average, &costs);
    RowStream u(
        *db.conn,
        "update djd set cbje=tallo_cost_average(spno,sl,cbje) where pid in"
        " (select pid from djm where djtype in ('201','202','203','301') and djdate between :sdt and :edt)");
    u.bind(":sdt", DateTimeToDb(sdt));
    u.bind(":edt", DateTimeToDb(edt));
    u.exec();
}

void CalcCostFifo(const QDateTime& sdt, const QDateTime& edt) {
    const CostDb db = CostDatabase();
    Items items;
    items.loadGoods(db);
    // Every goods row's opening layer starts at 0 like its position, so an item
    // without a bala row does not carry the layer left by an earlier run.
    LoadOpening(db, items, true);
    AddEarlierMovements(db, items, sdt, true);

    PeriodLines p = LoadPeriodLines(db, items, sdt, edt);

    // Purchase lines per item in (pid, xh) order, and the latest one that
    // received goods: by date, then bill, then line.
    const int itemCount = items.size();
    std::vector<int> start(std::size_t(itemCount) + 1, 0);
    std::vector<int> latest(std::size_t(itemCount), -1);
    auto later = [&](const PeriodLine& a, const PeriodLine& b) {
        const Bill& x = p.bills[std::size_t(a.bill)];
        const Bill& y = p.bills[std::size_t(b.bill)];
        if (x.date != y.date)
            return x.date > y.date;
        if (x.pid != y.pid)
            return x.pid > y.pid;
        return a.xh > b.xh;
    };
    for (const int k : p.order) {
        const PeriodLine& l = p.lines[std::size_t(k)];
        if (l.item < 0 || !IsPurchase(p.type(l)))
            continue;
        ++start[std::size_t(l.item) + 1];
        if (!l.slNull && l.sl > 0.001) {
            int& best = latest[std::size_t(l.item)];
            if (best < 0 || later(l, p.lines[std::size_t(best)]))
                best = k;
        }
    }
    for (int i = 0; i < itemCount; ++i)
        start[std::size_t(i) + 1] += start[std::size_t(i)];
    std::vector<int> receipts(static_cast<std::size_t>(start[std::size_t(itemCount)]));
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (const int k : p.order) {
            const PeriodLine& l = p.lines[std::size_t(k)];
            if (l.item >= 0 && IsPurchase(p.type(l)))
                receipts[std::size_t(fill[std::size_t(l.item)]++)] = k;
        }
    }
    // Purchase lines before an item's cursor have no remainder and never get one
    // again (only a line with a remainder is consumed), so walks start there.
    std::vector<int> cursor(start.begin(), start.end() - 1);

    // Issue lines consume the opening layer, then the purchase lines.
    for (const int k : p.order) {
        PeriodLine& line = p.lines[std::size_t(k)];
        if (!IsSale(p.type(line)) || line.slNull || !(line.sl > 0.001))
            continue;
        double need = line.sl;
        double cost = 0;
        Item* it = line.item >= 0 && items[line.item].inGoods ? &items[line.item] : nullptr;
        const double q = it ? it->qcsl : 0;
        const double a = it ? it->qcje : 0;
        if (it && q >= need) {
            const double unit = q <= 0.00001 ? 0 : a / q;
            cost = need * unit;
            line.cbje = cost;
            it->qcsl = it->qcsl - need;
            it->qcje = it->qcje - need * unit;
            continue;
        }
        need = need - q;
        cost = a;
        if (it) {
            it->qcsl = 0;
            it->qcje = 0;
        }
        bool done = false;
        if (line.item >= 0) {
            const int end = start[std::size_t(line.item) + 1];
            int& first = cursor[std::size_t(line.item)];
            for (int r = first; r < end; ++r) {
                PeriodLine& rec = p.lines[std::size_t(receipts[std::size_t(r)])];
                if (!HasRemainder(rec)) {
                    if (r == first)
                        ++first;
                    continue;
                }
                const double avail = rec.sl - rec.outsl;
                const double price = rec.inprice;
                if (avail >= need) {
                    cost = cost + need * price;
                    line.cbje = cost;
                    rec.outsl = rec.outsl + need;
                    done = true;
                    break;
                }
                need = need - avail;
                cost = cost + avail * price;
                rec.outsl = rec.outsl + avail;
            }
        }
        if (!done)
            line.cbje = cost; // stock ran out: the covered part only
    }

    // Return lines at the latest purchase price of the period, else at the
    // opening average (cbsl/cbje still hold the position at sdt).
    for (const int k : p.order) {
        PeriodLine& line = p.lines[std::size_t(k)];
        if (!IsSale(p.type(line)) || line.slNull || !(line.sl < -0.001))
            continue;
        double price = 0;
        const int best = line.item >= 0 ? latest[std::size_t(line.item)] : -1;
        if (best >= 0) {
            const PeriodLine& rec = p.lines[std::size_t(best)];
            price = rec.inprice * (1 - rec.zkd / 100);
        } else if (line.item >= 0 && items[line.item].inGoods && std::fabs(items[line.item].cbsl) > 0.00001) {
            price = RoundFixed(items[line.item].cbje / items[line.item].cbsl, 2);
        }
        line.cbje = RoundFixed(line.sl * price, 2);
    }

    // Closing position: the period's purchases and 501 at their amounts, sales
    // at the cost just computed; groups by type, then item, rows by date, bill, line.
    {
        std::vector<int> byType;
        for (int b = 0; b < int(p.bills.size()); ++b) {
            const BillType t = p.bills[std::size_t(b)].type;
            if (IsIncoming(t) || IsSale(t))
                byType.push_back(b);
        }
        std::sort(byType.begin(), byType.end(), [&](int x, int y) {
            const Bill& a = p.bills[std::size_t(x)];
            const Bill& b = p.bills[std::size_t(y)];
            if (a.type != b.type)
                return a.type < b.type;
            if (a.date != b.date)
                return a.date < b.date;
            return a.pid < b.pid;
        });
        GroupSums sums(items.size(), 3);
        BillType type = BillType::Other;
        auto flush = [&] {
            sums.apply([&](int i, const double* s) { AddMovement(items[i], type, s, false); });
        };
        for (const int b : byType) {
            const Bill& bill = p.bills[std::size_t(b)];
            if (bill.type != type) {
                flush();
                type = bill.type;
            }
            for (int n = 0; n < bill.count; ++n) {
                const PeriodLine& l = p.lines[std::size_t(p.order[std::size_t(bill.first + n)])];
                if (l.item < 0 || !items[l.item].inGoods)
                    continue;
                double* s = sums.touch(l.item);
                if (!l.slNull)
                    s[0] += l.sl;
                if (!l.jeNull)
                    s[1] += l.je;
                s[2] += l.cbje;
            }
        }
        flush();
    }

    // Every line of the period: its cost and consumed quantity, 0 unless set above.
    LineResults lines;
    lines.reserve(p.lines.size());
    for (const int k : p.order) {
        const PeriodLine& l = p.lines[std::size_t(k)];
        LineResult& r = lines.add(p.pid(l), l.xh);
        r.value[0] = l.cbje;
        r.value[1] = l.outsl;
        r.put[0] = r.put[1] = Put::Value;
        if (db.server())
            for (int k = 0; k < 2; ++k)
                r.holds(k, l.storedNull[k], l.stored[k]);
    }
    WriteGoods(db, items, true);
    WriteLines(db, lines,
               "update djd set cbje=tallo_cost_line(pid,xh,0,cbje), outsl=tallo_cost_line(pid,xh,1,outsl)"
               " where pid in (select distinct pid from djm where djdate between :sdt and :edt)",
               "update djd set cbje=t.v0, outsl=t.v1 from tallo_cost_lines t where djd.pid=t.pid and djd.xh=t.xh"
               " and (djd.cbje is distinct from t.v0 or djd.outsl is distinct from t.v1)",
               sdt, edt);
}

void CalcCostBatch(const QDateTime& sdt, const QDateTime& edt) {
    const CostDb db = CostDatabase();
    Items items;
    items.loadGoods(db);
    LoadOpening(db, items, false);

    // Lines of the period: purchase lines (101) cost their amount; issue lines
    // cost their quantity times the unit price of the batch they name.
    LineResults lines;
    CodeIndex batchOf;
    std::vector<std::pair<std::size_t, int>> issues; // line result, batch (-1: none)
    {
        RowStream q(*db.conn, "select m.djtype, d.pid, d.xh, d.sl, d.je, d.pccode from djm m, djd d"
                   " where m.pid=d.pid and m.djdate between :sdt and :edt",
                   "select m.djtype, d.pid, d.xh, d.sl, d.je, d.pccode, d.cbje from djm m, djd d"
                   " where m.pid=d.pid and m.djdate between :sdt and :edt");
        q.bind(":sdt", DateTimeToDb(sdt));
        q.bind(":edt", DateTimeToDb(edt));
        while (q.next()) {
            const BillType t = TypeOf(q.text(0));
            const double sl = q.real(3);
            const bool issue =
                IsSale(t) || t == BillType::T301 || ((IsPurchase(t) || t == BillType::T302) && sl < 0);
            if (!issue && t != BillType::T101)
                continue;
            LineResult& r = lines.add(q.integer(1), q.integer(2));
            if (db.server())
                r.holds(0, q.isNull(6), q.real(6));
            if (!issue) { // "cbje=je"
                r.put[0] = q.isNull(4) ? Put::Null : Put::Value;
                r.value[0] = q.real(4);
                continue;
            }
            // The quantity, until the batch prices are known; Null stays Null.
            r.put[0] = q.isNull(3) ? Put::Null : Put::Value;
            r.value[0] = sl;
            const int batch = q.isNull(5) || q.text(5).empty() ? -1 : batchOf.insert(q.text(5));
            issues.emplace_back(lines.size() - 1, batch);
        }
    }

    // Unit price of each batch named, from the first matching row of its origin
    // (the first three characters of the code).
    std::vector<double> price(std::size_t(batchOf.size()), 0.0);
    std::vector<unsigned char> found(std::size_t(batchOf.size()), 0);
    bool wantOpening = false, wantPurchase = false, wantStockTake = false;
    for (int b = 0; b < batchOf.size(); ++b) {
        const std::string_view origin = std::string_view(batchOf.key(b)).substr(0, 3);
        wantOpening = wantOpening || origin == "000";
        wantPurchase = wantPurchase || origin == "101" || origin == "102";
        wantStockTake = wantStockTake || origin == "302";
    }
    // The batch a row of the given origin prices, unless it has its price already.
    auto batchIn = [&](const RowStream& q, int column, std::string_view origin) -> int {
        if (q.isNull(column))
            return -1;
        const std::string_view code = q.text(column);
        if (code.substr(0, 3) != origin)
            return -1;
        const int b = batchOf.find(code);
        return b < 0 || found[std::size_t(b)] ? -1 : b;
    };
    if (wantOpening) {
        RowStream q(*db.conn, "select pccode, qcsl, qcje from bala where pccode is not null order by rowid",
               "select pccode, qcsl, qcje from bala where pccode is not null order by ctid");
        while (q.next()) {
            const int b = batchIn(q, 0, "000");
            if (b < 0)
                continue;
            found[std::size_t(b)] = 1;
            const double qcsl = q.real(1);
            if (std::fabs(qcsl) > 0)
                price[std::size_t(b)] = q.real(2) / qcsl;
        }
    }
    if (wantPurchase) {
        BillOrderRead read(db, "m.djtype, d.pccode, d.sl, d.je", 4,
                           "from djm m, djd d where m.pid=d.pid and m.djtype in ('101','102') and d.sl>0"
                           " and d.pccode is not null",
                           true);
        read.each([&](const RowStream& q) {
            const int b = batchIn(q, 1, q.text(0));
            if (b < 0)
                return;
            found[std::size_t(b)] = 1;
            const double sl = q.real(2);
            if (std::fabs(sl) > 0)
                price[std::size_t(b)] = q.real(3) / sl;
        });
    }
    if (wantStockTake) {
        BillOrderRead read(db, "d.pccode, d.inprice", 2,
                           "from djm m, djd d where m.pid=d.pid and m.djtype='302' and d.pccode is not null", false);
        read.each([&](const RowStream& q) {
            const int b = batchIn(q, 0, "302");
            if (b < 0)
                return;
            found[std::size_t(b)] = 1;
            price[std::size_t(b)] = q.real(1);
        });
    }
    for (const auto& [k, b] : issues) {
        // "cbje=sl*:price": the quantity times the price, no rounding.
        LineResult& r = lines.at(k);
        r.value[0] = r.value[0] * (b < 0 ? 0.0 : price[std::size_t(b)]);
    }

    WriteGoods(db, items, false);
    WriteLines(db, lines,
               "update djd set cbje=tallo_cost_line(pid,xh,0,cbje)"
               " where pid in (select pid from djm where djdate between :sdt and :edt)",
               "update djd set cbje=t.v0 from tallo_cost_lines t where djd.pid=t.pid and djd.xh=t.xh"
               " and djd.cbje is distinct from t.v0",
               sdt, edt);
}

namespace {

// The counter a bill type moves, as a slot of grsl, fgsl, pdsl, xssl, fxsl,
// lssl; -1 for 301, 501 and other types, which move none.
int CounterSlot(BillType t) {
    static const BillType counters[] = {BillType::T101, BillType::T102, BillType::T302,
                                        BillType::T201, BillType::T202, BillType::T203};
    for (int k = 0; k < 6; ++k)
        if (counters[k] == t)
            return k;
    return -1;
}

// The counter rebuild on a server, set-based: every counter the sum of the sale and stock
// bills of its type (the server adds each group in its own order), 0 without
// bills; one update that writes only the rows whose counters change (after a
// reorganisation that found them right, none).
void RebuildBalaCountersOnServer(PGconn* pg) {
    PgExec(pg,
               "update bala set grsl=c.grsl, fgsl=c.fgsl, pdsl=c.pdsl, xssl=c.xssl, fxsl=c.fxsl, lssl=c.lssl from"
               " (select b.spno, coalesce(s.grsl, 0) as grsl, coalesce(s.fgsl, 0) as fgsl,"
               " coalesce(s.pdsl, 0) as pdsl, coalesce(s.xssl, 0) as xssl, coalesce(s.fxsl, 0) as fxsl,"
               " coalesce(s.lssl, 0) as lssl from bala b left join"
               " (select d.spno, sum(case when m.djtype='101' then d.sl else 0 end) as grsl,"
               " sum(case when m.djtype='102' then d.sl else 0 end) as fgsl,"
               " sum(case when m.djtype='302' then d.sl else 0 end) as pdsl,"
               " sum(case when m.djtype='201' then d.sl else 0 end) as xssl,"
               " sum(case when m.djtype='202' then d.sl else 0 end) as fxsl,"
               " sum(case when m.djtype='203' then d.sl else 0 end) as lssl"
               " from djd d inner join djm m on m.pid=d.pid where d.spno is not null and d.sl is not null"
               " group by d.spno) s on s.spno=b.spno) c"
               " where bala.spno=c.spno and (bala.grsl, bala.fgsl, bala.pdsl, bala.xssl, bala.fxsl, bala.lssl)"
               " is distinct from (c.grsl, c.fgsl, c.pdsl, c.xssl, c.fxsl, c.lssl)");
}

} // namespace

void RebuildBalaCounters() {
    const CostDb db = CostDatabase();
    if (db.server()) {
        RebuildBalaCountersOnServer(db.pg);
        return;
    }
    CodeIndex bala;
    {
        RowStream q(*db.conn, "select spno from bala order by rowid");
        while (q.next())
            if (!q.isNull(0))
                bala.insert(q.text(0));
    }
    // Per bala code: grsl, fgsl, pdsl, xssl, fxsl, lssl, each the sum of the
    // current bills of its type in storage order (0 without bills).
    constexpr int kCounters = 6;
    ItemResults r;
    r.index = &bala;
    r.width = kCounters;
    r.values.assign(std::size_t(bala.size()) * kCounters, 0.0);
    {
        RowStream q(*db.conn, "select m.djtype, d.spno, d.sl from djd d, djm m where m.pid=d.pid order by d.rowid");
        while (q.next()) {
            const int c = CounterSlot(TypeOf(q.text(0)));
            if (c < 0 || q.isNull(1) || q.isNull(2))
                continue;
            const int i = bala.find(q.text(1));
            if (i >= 0)
                r.values[std::size_t(i) * kCounters + c] += q.real(2);
        }
    }
    WriteItems(db, r,
               "update bala set grsl=tallo_cost_item(spno,0), fgsl=tallo_cost_item(spno,1),"
               " pdsl=tallo_cost_item(spno,2), xssl=tallo_cost_item(spno,3),"
               " fxsl=tallo_cost_item(spno,4), lssl=tallo_cost_item(spno,5)");
}
