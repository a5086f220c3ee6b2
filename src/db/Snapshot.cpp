#include "db/Snapshot.h"

#include "db/SqlError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <limits>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sqlite3.h>

namespace {

// One raw connection, closed on every path.
struct Handle {
    sqlite3* db = nullptr;
    Handle() = default;
    Handle(Handle&& o) noexcept : db(o.db) { o.db = nullptr; }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&&) = delete;
    ~Handle() {
        if (db)
            sqlite3_close_v2(db);
    }
    QString error() const { return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"); }
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
            sqlite3_free(err);
            throw SqlError(msg, QString::fromLatin1(sql));
        }
    }
};

constexpr int kPagesPerStep = 2048;

} // namespace

void SnapshotDatabase(const QString& sourcePath, const QString& destPath, const SnapshotProgress& progress) {
    const QFileInfo fi(sourcePath);
    if (!fi.isFile())
        throw SqlError(QStringLiteral("找不到数据库文件 %1").arg(fi.absoluteFilePath()));

    Handle src;
    // Read-write without create: a reader of a WAL database needs its shared-memory index.
    if (sqlite3_open_v2(fi.absoluteFilePath().toUtf8().constData(), &src.db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        throw SqlError(src.error());
    sqlite3_busy_timeout(src.db, 5000);
    // The read transaction that fixes what the copy holds: it begins with the
    // first read and lasts until the copy is complete.
    src.exec("BEGIN; SELECT count(*) FROM sqlite_master;");

    Handle dst;
    QFile::remove(destPath);
    if (sqlite3_open_v2(destPath.toUtf8().constData(), &dst.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        throw SqlError(dst.error());
    // A scratch file: no journal, no waiting for the disk on every step.
    dst.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");

    sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!b)
        throw SqlError(dst.error());
    int rc = SQLITE_OK;
    for (;;) {
        rc = sqlite3_backup_step(b, kPagesPerStep);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            QThread::msleep(5);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        if (progress) {
            const qint64 total = sqlite3_backup_pagecount(b);
            progress(total - sqlite3_backup_remaining(b), total);
        }
    }
    const qint64 total = sqlite3_backup_pagecount(b);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        const QString msg = QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(": ") + dst.error();
        throw SqlError(msg);
    }
    src.exec("COMMIT");
    if (progress)
        progress(total, total);
}

namespace {

// Opened for reading only, though read-write: a file in WAL mode needs its
// shared-memory index, which a read-only connection may not create.
Handle OpenForCheck(const QString& path) {
    Handle h;
    if (sqlite3_open_v2(path.toUtf8().constData(), &h.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        throw SqlError(h.error());
    sqlite3_busy_timeout(h.db, 5000);
    // Reading through a memory map: the check reads every page, some many times.
    sqlite3_exec(h.db, "PRAGMA mmap_size=2147418112;", nullptr, nullptr, nullptr);
    return h;
}

// Rows of a statement's first column as text; an error becomes a problem line.
QStringList Column(sqlite3* db, const QByteArray& sql) {
    sqlite3_stmt* st = nullptr;
    QStringList out;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        out << QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out << QString::fromUtf8(t ? t : "");
    }
    if (rc != SQLITE_DONE)
        out << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return out;
}

QByteArray QuotedIdentifier(const QString& name) {
    QByteArray n = name.toUtf8();
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

} // namespace

QStringList CheckDatabaseFile(const QString& path, int threads,
                              const std::function<void(int done, int total)>& progress) {
    struct Job {
        QByteArray sql;
        qint64 weight;
    };
    std::vector<Job> jobs;
    {
        Handle h = OpenForCheck(path);
        // Reading the catalogue fails for a file that is no database.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h.db,
                               "SELECT name, sql LIKE 'CREATE TABLE%WITHOUT ROWID%' FROM sqlite_master "
                               "WHERE type='table' AND sql NOT LIKE 'CREATE VIRTUAL%'",
                               -1, &st, nullptr) != SQLITE_OK) {
            const QString msg = h.error();
            sqlite3_finalize(st);
            throw SqlError(msg);
        }
        jobs.push_back({"PRAGMA quick_check", std::numeric_limits<qint64>::max()});
        std::vector<std::pair<QString, bool>> tables;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            tables.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                sqlite3_column_int(st, 1) != 0);
        const QString msg = rc == SQLITE_DONE ? QString() : h.error();
        sqlite3_finalize(st);
        if (!msg.isEmpty())
            throw SqlError(msg);
        // The heaviest checks first, so that the connections finish together: a
        // table weighs its rows (guessed from the largest rowid, one look-up) times
        // its b-trees; tables without rowid count as heavy.
        for (const auto& [name, withoutRowid] : tables) {
            qint64 weight = std::numeric_limits<qint64>::max() - 1;
            if (!withoutRowid) {
                const QStringList rows = Column(h.db, "SELECT max(rowid) FROM " + QuotedIdentifier(name));
                const QByteArray quoted = "'" + name.toUtf8().replace('\'', "''") + "'";
                const QStringList indexes =
                    Column(h.db, "SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name=" + quoted);
                weight = (rows.isEmpty() ? 0 : rows.first().toLongLong()) *
                         (1 + (indexes.isEmpty() ? 0 : indexes.first().toLongLong()));
            }
            jobs.push_back({"PRAGMA integrity_check(" + QuotedIdentifier(name) + ")", weight});
        }
    }
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.weight > b.weight; });

    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable changed;
    int done = 0;
    int running = 0;
    QStringList problems;
    auto work = [&] {
        try {
            Handle h = OpenForCheck(path);
            for (std::size_t i = next++; i < jobs.size(); i = next++) {
                const QStringList lines = Column(h.db, jobs[i].sql);
                const std::lock_guard<std::mutex> g(lock);
                for (const QString& line : lines)
                    if (line != QLatin1String("ok"))
                        problems << line;
                ++done;
                changed.notify_all();
            }
        } catch (const SqlError& e) {
            const std::lock_guard<std::mutex> g(lock);
            problems << e.message();
        }
        const std::lock_guard<std::mutex> g(lock);
        --running;
        changed.notify_all();
    };
    std::vector<std::thread> pool;
    const int workers = std::max(1, std::min(threads, int(jobs.size())));
    running = workers; // before any worker starts: each counts itself out when it ends
    for (int t = 0; t < workers; ++t)
        pool.emplace_back(work);
    {
        std::unique_lock<std::mutex> g(lock);
        while (running > 0) {
            changed.wait_for(g, std::chrono::milliseconds(100));
            if (progress) {
                const int d = done;
                g.unlock();
                progress(d, int(jobs.size()));
                g.lock();
            }
        }
    }
    for (std::thread& t : pool)
        t.join();
    problems.removeDuplicates();
    return problems;
}
