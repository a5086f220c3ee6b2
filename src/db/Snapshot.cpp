#include "db/Snapshot.h"

#include "db/SqlError.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

namespace {

// One raw connection, closed on every path.
struct Handle {
    sqlite3* db = nullptr;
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
