#pragma once

// A small shop in a fresh database, and the tools the backup and restore tests
// share: a dump of every table to compare databases by content, a hash of a file
// to prove it untouched, and archives built entry by entry (also hostile ones).

#include "db/Connection.h"
#include "db/Query.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Every row of every table (search index tables included), sorted, one text.
inline QString DumpDatabase(Connection& c) {
    Query t(c);
    t.setSql(QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite%' "
                            "order by name"));
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next()) {
        const QString table = t.field(0).toString();
        if (table.startsWith(QLatin1String("goods_fts")) && table != QLatin1String("goods_fts_doc") &&
            table != QLatin1String("goods_fts_text"))
            continue; // the index's own shadow tables follow from goods_fts_doc
        Query q(c);
        q.setSql(QStringLiteral("select * from ") + table);
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.fieldCount(); ++i)
                cells << (q.field(i).isValid() ? q.field(i).toString() : QStringLiteral("<null>"));
            rows << cells.join(u'|');
        }
        rows.sort();
        out << QStringLiteral("[%1] %2").arg(table).arg(rows.size()) << rows;
    }
    return out.join(u'\n');
}

inline QString DumpDatabase(const QString& path) {
    Connection c;
    c.open(path);
    return DumpDatabase(c);
}

// Computed by another process: closing a descriptor of a database file in this
// process would drop the locks SQLite holds on it for the connections still open.
inline QByteArray FileHash(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("sha256sum"), {path});
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.readAllStandardOutput().left(64);
}

inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ZipItem {
    QByteArray name;
    QByteArray data;
    quint32 unixMode = S_IFREG | 0644; // 0: no Unix attributes
};

// A ZIP archive holding exactly these entries, names stored as given.
inline void MakeZip(const QString& path, const std::vector<ZipItem>& items) {
    QFile::remove(path);
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &err);
    ASSERT_NE(za, nullptr);
    for (const ZipItem& it : items) {
        // libzip frees the copy with the source.
        void* copy = std::malloc(size_t(std::max<qsizetype>(it.data.size(), 1)));
        std::memcpy(copy, it.data.constData(), size_t(it.data.size()));
        zip_source_t* src = zip_source_buffer(za, copy, zip_uint64_t(it.data.size()), 1);
        ASSERT_NE(src, nullptr);
        const zip_int64_t idx = zip_file_add(za, it.name.constData(), src, ZIP_FL_ENC_RAW);
        ASSERT_GE(idx, 0) << zip_strerror(za);
        if (it.unixMode)
            zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, it.unixMode << 16);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// What the real tallo-admin did.
struct AdminRun {
    int code = -1;
    QString out;
    QString err;
};

inline AdminRun RunAdmin(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TALLO_ADMIN_PATH), args);
    EXPECT_TRUE(p.waitForFinished(300000)) << args.join(u' ').toStdString();
    AdminRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline std::string Show(const AdminRun& r) {
    return QStringLiteral("exit %1\nstdout: %2\nstderr: %3").arg(r.code).arg(r.out, r.err).toStdString();
}

// A fresh database holding a little of everything: categories, brands, goods,
// suppliers, member types and members with points, stored, voided and held
// bills with lines and payments, stock, a costing period and point adjustments,
// and a second operator with rights.
class MaintenanceTest : public TestDb {
  protected:
    void addShop() {
        exec("insert into goodstype(typeno, typename) values('01', '饮料'), ('0101', '矿泉水')");
        exec("insert into brand(brandno, brandname) values('B1', '农夫'), ('B2', '康师傅')");
        exec("insert into goods(spno, spname, spdw, barcode, typeno, brandno, lsprice, inprice, cbsl, cbje) values"
             "('1001', '矿泉水', '瓶', '6901001', '0101', 'B1', 2.5, 1.2, 10, 12),"
             "('1002', '红茶', '瓶', '6901002', '01', 'B2', 3.5, 2.0, 5, 10),"
             "('2001', '面包', '个', '6902001', '01', null, 6, 3, null, null)");
        exec("insert into sellertype(typeno, typename) values('01', '批发')");
        exec("insert into seller(sellerno, sellername, typeno) values('S01', '城东批发部', '01')");
        exec("insert into membertype(typeno, typename, zktype, zkd, jftype, jfrate) values('01', '金卡', 'ZK', 0.9, 'JE', 1)");
        exec("insert into member(membercode, membername, typeno, qcscore, hjscore, hjje, state) values"
             "('M001', '张三', '01', 100, 35, 350, '正常'), ('M002', '李四', '01', 0, 8, 80, '正常')");
        exec("insert into memberadjust(addate, ad_psn, membercode, adscore, admm) values"
             "('2024-03-01 10:00:00', 'admin', 'M001', 5, '赠送'), ('2024-03-02 10:00:00', 'admin', 'M002', -2, '扣减')");
        exec("insert into djm(pid, djtype, djno, djdate, psn_dj, sellerno, hjje) values"
             "(1, '101', 'CG00000001', '2024-03-01 00:00:00', 'admin', 'S01', 24)");
        exec("insert into djd(pid, xh, spno, sl, price, je, inprice, zkd) values(1, 1, '1001', 20, 1.2, 24, 1.2, 0)");
        exec("insert into djm(pid, djtype, djno, djdate, psn_dj, membercode, hjje, skje, zlje, score) values"
             "(2, '203', 'LS00000001', '2024-03-02 09:15:00', 'admin', 'M001', 5, 10, 5, 5)");
        exec("insert into djd(pid, xh, spno, sl, price, je, price1, zkd, opertype) values"
             "(2, 1, '1001', 2, 2.5, 5, 2.5, 1, '销售')");
        exec("insert into djsk(pid, xh, skno, skname, skje, mm) values(2, 1, 'CASH', '现金', 10, ''),"
             "(2, 2, 'CASH', '现金', -5, '找零')");
        exec("insert into djm2(pid, djtype, djno, djdate, psn_dj, hjje) values(3, '101', 'CG00000002', "
             "'2024-03-03 00:00:00', 'admin', 7)");
        exec("insert into djd2(pid, xh, spno, sl, price, je) values(3, 1, '1002', 2, 3.5, 7)");
        exec("insert into djsk2(pid, xh, skno, skname, skje) values(3, 1, 'CASH', '现金', 7)");
        exec("insert into djm3(pid, djtype, djdate, psn_dj, hjje) values(1, '203', '2024-03-04 11:00:00', 'admin', 6)");
        exec("insert into djd3(pid, xh, spno, sl, price, je, price1, zkd, opertype) values"
             "(1, 1, '2001', 1, 6, 6, 6, 1, '销售')");
        exec("insert into bala(spno, qcsl, qcje, grsl, lssl) values('1001', 5, 6, 20, 2), ('1002', 3, 6, 0, 0)");
        exec("insert into kjq(xyear, xmonth, sdate, edate, cbflag) values"
             "(2024, 2, '2024-02-01 00:00:00', '2024-02-29 00:00:00', '已计算'),"
             "(2024, 3, '2024-03-01 00:00:00', '2024-03-31 00:00:00', '已计算')");
        exec("update djparams set maxno=1 where djtype in ('101', '203')");
        exec("insert into operator(operno, opername, pwd) values('002', '小王', '')");
        exec("insert into rolelist(operno, menuid) values('002', 1102), ('002', 1101)");
        exec("insert into rolelist2(operno, menuid, funcid) select '002', menuid, funcid from menus2");
    }

    QStringList files() const {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
};
