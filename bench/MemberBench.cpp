// The member list and the member picker at 100k members: each search as the
// windows run it (the query opened and its rows taken over by the list's
// record set), a member's details, and a points adjustment. The data set is
// generated once per run into a temporary file (its time is printed, not
// measured).
//
//   List/<search>      the member window's "查询" (type filter and/or text): the
//                      rows it shows at once (its first 1000 at most)
//   Pick/<search>      the member picker, one keystroke's list (its first 200 at most)
//   Rest/<search>      for comparison: the whole list of a broad search in one query
//   Paged/<search>     the same searches as the windows now read them: the paged
//                      list (on demand) with its first rows
//   PagedRest/<search> the paged list's first rows and then the rest after them,
//                      as the window reads it when the user reaches the end

#include "app/Database.h"
#include "app/MainDM.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/MyFun.h"
#include "masterdata/MemberData.h"
#include "widgets/PagedList.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>

namespace {

constexpr int kMembers = 100000;

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙",
                                 "马", "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋",
                                 "唐", "许", "韩", "冯", "邓", "曹", "彭", "曾", "肖", "田", "董", "袁"};
const char* const kGiven[] = {"伟",   "芳",   "娜",   "秀英", "敏",   "静",   "丽",   "强",   "磊",
                              "军",   "洋",   "勇",   "艳",   "杰",   "娟",   "涛",   "明",   "超",
                              "秀兰", "霞",   "平",   "刚",   "桂英", "建华", "海燕", "晓东", "志强",
                              "丽娟", "玉兰", "文博", "子涵", "雨桐", "浩然", "欣怡"};
const char* const kStreets[] = {"人民路", "解放路", "中山路", "建设路",
                                "和平路", "新华路", "朝阳路", "胜利路"};

struct DataSet {
    QTemporaryDir dir;
    std::unique_ptr<TdmMain> dm;
    QString someCard; // a card number in the middle of the list
    QString busyCard; // a member with sales and adjustments
};

QString Utf8(const char* s) {
    return QString::fromUtf8(s);
}

void Exec(QSqlQuery& q) {
    if (!q.exec())
        throw SqlError(q.lastError().databaseText(), q.lastQuery());
}

// 100k members of six types: 10-digit card numbers, Chinese names (many
// share a name, as in a real town), mobile numbers, most with a birthday,
// opening points for some; one member with 200 sale lines and 50 adjustments.
void Generate(DataSet& d) {
    Connection& conn = d.dm->conn;
    Transaction t(conn);
    conn.execute(QStringLiteral(
        "insert into membertype(typeno,typename,zktype,zkd,jftype,jfrate) values"
        "('01','普通卡','LS',1,'JE',10),('02','银卡','ZK',0.95,'JE',10),('03','金卡','ZK',0.9,'JE',5),"
        "('04','钻石卡','VIP',1,'JE',5),('05','员工卡','ZK',0.8,'NOT',1),('06','批发客户','XS',1,'NOT',1)"));
    std::mt19937 rng(7);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    QSqlQuery q(conn.database());
    q.prepare(
        QStringLiteral("insert into member(membercode,membername,typeno,sex,phone,addr,email,sfz,birthday,"
                       "createdate,qcscore,hjscore,hjje,state,mm) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    const char prefixes[] = "3456789";
    for (int i = 0; i < kMembers; ++i) {
        const QString code = QStringLiteral("88") + ZeroPadInt(i + 1, 8);
        const QString name = Utf8(kSurnames[between(0, int(std::size(kSurnames)) - 1)]) +
                             Utf8(kGiven[between(0, int(std::size(kGiven)) - 1)]);
        QString phone = QStringLiteral("1") + QChar(u'0' + (prefixes[between(0, 6)] - '0'));
        for (int k = 0; k < 9; ++k)
            phone += QChar(u'0' + between(0, 9));
        const int type = between(1, 100) <= 60 ? 1 : between(2, 6);
        const bool birthday = between(1, 10) <= 7;
        q.addBindValue(code);
        q.addBindValue(name);
        q.addBindValue(QStringLiteral("0") + QString::number(type));
        q.addBindValue(between(0, 1) ? QStringLiteral("男") : QStringLiteral("女"));
        q.addBindValue(phone);
        q.addBindValue(QStringLiteral("本市") + Utf8(kStreets[between(0, 7)]) +
                       QString::number(between(1, 400)) + QStringLiteral("号"));
        q.addBindValue(between(1, 4) == 1
                           ? QString::number(between(100000000, 999999999)) + QStringLiteral("@qq.com")
                           : QString());
        q.addBindValue(QString());
        q.addBindValue(birthday ? QVariant(DateToDb(QDate(1950, 1, 1).addDays(between(0, 20000))))
                                : QVariant());
        q.addBindValue(DateToDb(QDate(2015, 1, 1).addDays(between(0, 3000))));
        q.addBindValue(double(between(0, 3) * 50));
        q.addBindValue(double(between(0, 2000)));
        q.addBindValue(double(between(0, 200000)) / 10.0);
        q.addBindValue(i % 500 == 0 ? QStringLiteral("禁用") : QStringLiteral("正常"));
        q.addBindValue(QString());
        Exec(q);
    }
    d.someCard = QStringLiteral("8800000654");
    d.busyCard = QStringLiteral("8800012345");

    // The busy member's purchases: 20 front-desk bills of 10 lines, and adjustments.
    conn.execute(
        QStringLiteral("insert into goods(spno,spname,spmodal,spdw,lsprice) values"
                       "('00000001','可口可乐','500ml','瓶',3),('00000002','农夫山泉','550ml','瓶',2)"));
    QSqlQuery m(conn.database()), l(conn.database()), a(conn.database());
    m.prepare(QStringLiteral(
        "insert into djm(pid,djtype,djno,djdate,psn_dj,membercode,hjje) values(?,'203',?,?,'admin',?,?)"));
    l.prepare(QStringLiteral("insert into djd(pid,xh,spno,sl,price,je,opertype) values(?,?,?,?,?,?,'销售')"));
    a.prepare(QStringLiteral(
        "insert into memberadjust(addate,ad_psn,membercode,adscore,admm) values(?,'admin',?,?,?)"));
    for (int b = 1; b <= 20; ++b) {
        m.addBindValue(b);
        m.addBindValue(QStringLiteral("LS") + ZeroPadInt(b, 6));
        m.addBindValue(DateTimeToDb(QDateTime(QDate(2024, 3, 1).addDays(b), QTime(10, 30))));
        m.addBindValue(d.busyCard);
        m.addBindValue(25.0);
        Exec(m);
        for (int x = 1; x <= 10; ++x) {
            l.addBindValue(b);
            l.addBindValue(x);
            l.addBindValue(x % 2 ? QStringLiteral("00000001") : QStringLiteral("00000002"));
            l.addBindValue(1.0);
            l.addBindValue(2.5);
            l.addBindValue(2.5);
            Exec(l);
        }
    }
    for (int k = 0; k < 50; ++k) {
        a.addBindValue(DateTimeToDb(QDateTime(QDate(2024, 1, 1).addDays(k), QTime(9, 0))));
        a.addBindValue(d.busyCard);
        a.addBindValue(double(k % 2 ? 10 : -5));
        a.addBindValue(QStringLiteral("增加积分"));
        Exec(a);
    }
    t.commit();
}

std::unique_ptr<DataSet>& Set() {
    static std::unique_ptr<DataSet> set;
    return set;
}

DataSet& Data() {
    std::unique_ptr<DataSet>& set = Set();
    if (!set) {
        set = std::make_unique<DataSet>();
        const QString path = QDir(set->dir.path()).filePath(QStringLiteral("vendra.db"));
        CreateDeliveredDatabase(path, true);
        set->dm = std::make_unique<TdmMain>();
        set->dm->Connect(path);
        dmMain = set->dm.get();
        CurOperNo = QStringLiteral("001");
        CurOperName = QStringLiteral("admin");
        QElapsedTimer t;
        t.start();
        Generate(*set);
        set->dm->conn.execute(QStringLiteral("analyze"));
        set->dm->conn.execute(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
        std::fprintf(stderr, "[data] %d members in %.1f s; file %.0f MB\n", kMembers, t.elapsed() / 1000.0,
                     QFileInfo(path).size() / 1e6);
    }
    return *set;
}

// Runs one search as the window does and reports how many rows it listed.
void Measure(benchmark::State& state, const std::function<void(Query&)>& open) {
    DataSet& d = Data();
    Query q(d.dm->conn);
    RecordSet rs;
    int rows = 0;
    for (auto _ : state) {
        open(q);
        rs.load(q);
        rows = rs.recordCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

void RegisterList(const char* name, const QString& typeno, const QString& text) {
    benchmark::RegisterBenchmark(
        (QStringLiteral("List/") + QString::fromUtf8(name)).toUtf8().constData(),
        [typeno, text](benchmark::State& state) {
            Measure(state, [&](Query& q) { OpenMemberList(q, typeno, text, kMemberListFirstRows); });
        })
        ->Unit(benchmark::kMillisecond);
}

void RegisterPick(const char* name, const QString& text) {
    benchmark::RegisterBenchmark(
        (QStringLiteral("Pick/") + QString::fromUtf8(name)).toUtf8().constData(),
        [text](benchmark::State& state) {
            Measure(state, [&](Query& q) { OpenMemberPickByText(q, text, kMemberPickFirstRows); });
        })
        ->Unit(benchmark::kMillisecond);
}

// The paged list of a window, on demand: its first rows, and with rest the
// rest after them. The rows a list replaces are freed between the runs, from
// the event loop as in the window.
void MeasurePaged(benchmark::State& state, const MemberQuery& s, int firstRows, bool rest) {
    DataSet& d = Data();
    RecordSet rs;
    PagedList list(&rs, d.dm->conn, PagedList::Mode::OnDemand);
    list.firstPageSize = firstRows;
    for (auto _ : state) {
        if (rest) {
            state.PauseTiming();
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 60)
                QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        list.open(s.columns, s.from, s.where, s.binds, s.key, s.keyField);
        if (rest)
            list.fetchAll();
        benchmark::DoNotOptimize(rs.recordCount());
    }
    state.counters["rows"] = rs.recordCount();
}

void RegisterPaged(const std::string& name, const MemberQuery& s, int firstRows, bool rest) {
    benchmark::RegisterBenchmark(
        ((rest ? "PagedRest/" : "Paged/") + name).c_str(),
        [s, firstRows, rest](benchmark::State& state) { MeasurePaged(state, s, firstRows, rest); })
        ->Unit(benchmark::kMillisecond);
}

void RegisterAll() {
    const QString card = QStringLiteral("8800054321");
    // The window opened: every member.
    RegisterList("all", {}, {});
    RegisterList("type03", QStringLiteral("03"), {});
    RegisterList("card", {}, card);
    RegisterList("phone4", {}, QStringLiteral("1381"));
    RegisterList("name", {}, Utf8("王秀英"));
    RegisterList("surname+type", QStringLiteral("02"), Utf8("王"));
    RegisterList("digits3", {}, QStringLiteral("138"));
    RegisterList("miss", {}, Utf8("查无此人"));

    RegisterPick("card", card);
    RegisterPick("phone4", QStringLiteral("1381"));
    RegisterPick("phone11", QStringLiteral("13812345678"));
    RegisterPick("name", Utf8("王秀英"));
    RegisterPick("digits3", QStringLiteral("138"));
    RegisterPick("digit1", QStringLiteral("8"));
    benchmark::RegisterBenchmark("Pick/type03", [](benchmark::State& state) {
        Measure(state, [](Query& q) { OpenMemberPickByType(q, QStringLiteral("03"), kMemberPickFirstRows); });
    })->Unit(benchmark::kMillisecond);

    for (const auto& [name, text] : {std::pair{"all", QString()}, std::pair{"digit1", QStringLiteral("8")}})
        benchmark::RegisterBenchmark(
            (QStringLiteral("Rest/") + QString::fromLatin1(name)).toUtf8().constData(),
            [text](benchmark::State& state) {
                Measure(state, [&](Query& q) { OpenMemberList(q, {}, text, 0); });
            })
            ->Unit(benchmark::kMillisecond);

    RegisterPaged("list/all", MemberListQuery({}, {}), kMemberListFirstRows, false);
    RegisterPaged("list/digits3", MemberListQuery({}, QStringLiteral("138")), kMemberListFirstRows, false);
    RegisterPaged("pick/digits3", MemberPickByTextQuery(QStringLiteral("138")), kMemberPickFirstRows, false);
    RegisterPaged("pick/digit1", MemberPickByTextQuery(QStringLiteral("8")), kMemberPickFirstRows, false);
    RegisterPaged("pick/type03", MemberPickByTypeQuery(QStringLiteral("03")), kMemberPickFirstRows, false);
    RegisterPaged("all", MemberListQuery({}, {}), kMemberListFirstRows, true);
    RegisterPaged("digit1", MemberListQuery({}, QStringLiteral("8")), kMemberListFirstRows, true);
    RegisterPaged("digits3", MemberListQuery({}, QStringLiteral("138")), kMemberListFirstRows, true);

    // Moving to a member: both detail pages reload.
    benchmark::RegisterBenchmark("Details/move", [](benchmark::State& state) {
        DataSet& d = Data();
        Query sales(d.dm->conn), adj(d.dm->conn);
        for (auto _ : state) {
            OpenMemberSales(sales, d.busyCard);
            OpenMemberAdjustments(adj, d.busyCard);
            benchmark::DoNotOptimize(sales.recordCount() + adj.recordCount());
        }
    })->Unit(benchmark::kMillisecond);

    // An adjustment and the list reopened on the same member (the list as
    // first shown, no filter).
    benchmark::RegisterBenchmark("Adjust/andReopen", [](benchmark::State& state) {
        DataSet& d = Data();
        Query q(d.dm->conn);
        RecordSet rs;
        double sign = 1;
        for (auto _ : state) {
            AdjustScore(d.someCard, QStringLiteral("增加积分"), 5 * sign);
            sign = -sign;
            OpenMemberList(q, {}, {}, kMemberListFirstRows);
            rs.load(q);
            rs.locate(QStringLiteral("membercode"), d.someCard);
            benchmark::DoNotOptimize(rs.recNo());
        }
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dmMain = nullptr;
    Set().reset(); // closes the database, then removes its folder
    return 0;
}
