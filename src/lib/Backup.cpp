#include "lib/Backup.h"

#include "app/Database.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Snapshot.h"
#include "lib/MyFun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <zip.h>

namespace {

// Backup archives hold a database file; the server keeps its own tools.
QString ServerBackupRefusal() {
    return QStringLiteral("服务器上的数据库请用 PostgreSQL 的 pg_dump 备份、pg_restore 恢复；"
                          "本功能只用于数据库文件");
}

// A snapshot costs a fraction of the compression: the shares of the bar.
constexpr int kSnapshotShare = 10;
constexpr int kExtractShare = 60;

const QString kSectionBackup = QStringLiteral("Backup");
const QString kKeyBkDir = QStringLiteral("BkDir");

std::filesystem::path FsPath(const QString& p) {
    return std::filesystem::path(QFile::encodeName(p).toStdString());
}

QString ZipErrorText(zip_error_t* e) {
    return QString::fromLocal8Bit(zip_error_strerror(e));
}

QString ZipErrorText(zip_t* za) {
    return ZipErrorText(zip_get_error(za));
}

QString ZipOpenErrorText(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString t = ZipErrorText(&e);
    zip_error_fini(&e);
    return t;
}

// A name from an archive as it may be shown: printable, not too long.
QString ShownName(const QByteArray& raw) {
    QString s = QString::fromUtf8(raw);
    for (QChar& c : s)
        if (!c.isPrint())
            c = u'?';
    if (s.size() > 80)
        s = s.left(80) + QStringLiteral("…");
    return s;
}

void Report(const ProgressFn& progress, int percent) {
    if (progress)
        progress(std::clamp(percent, 0, 100));
}

struct ProgressState {
    const ProgressFn* progress;
    int from;
    int to;
    int last = -1;
};

void ZipProgress(zip_t*, double done, void* ud) {
    auto* s = static_cast<ProgressState*>(ud);
    const int percent = s->from + int(done * (s->to - s->from));
    if (percent != s->last) {
        s->last = percent;
        Report(*s->progress, percent);
    }
}

// Closes an archive opened for reading.
struct ZipReader {
    zip_t* za = nullptr;
    ~ZipReader() {
        if (za)
            zip_discard(za);
    }
};

struct ZipEntry {
    zip_file_t* f = nullptr;
    ~ZipEntry() {
        if (f)
            zip_fclose(f);
    }
};

void RemoveDatabaseFiles(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

// ---- backup ------------------------------------------------------------------------

QString BackupArchiveName(const QDateTime& when) {
    return QStringLiteral("jxc_ls_") + when.toString(QStringLiteral("yyyyMMdd")) + u'_' +
           when.toString(QStringLiteral("HHmmss")) + QStringLiteral(".bak");
}

QString DefaultBackupDir() {
    return QDir::homePath();
}

QString SavedBackupDir() {
    return ReadIniString(kSectionBackup, kKeyBkDir, DefaultBackupDir());
}

void SaveBackupDir(const QString& dir) {
    WriteIniString(kSectionBackup, kKeyBkDir, dir);
}

QString BackupDirRefusal(const QString& dir) {
    if (dir.trimmed().isEmpty())
        return kNoBackupDirText;
    const QFileInfo fi(dir);
    if (!fi.exists() || !fi.isDir())
        return kBadBackupDirText;
    if (!fi.isWritable())
        return QStringLiteral("目录不能写入：") + QDir::toNativeSeparators(fi.absoluteFilePath());
    return {};
}

QString BackupDatabase(const QString& dbPath, const QString& dir, const QDateTime& when,
                       const ProgressFn& progress) {
    if (Connection::isServerUri(dbPath))
        throw BackupError(ServerBackupRefusal());
    const QString refusal = BackupDirRefusal(dir);
    if (!refusal.isEmpty())
        throw BackupError(refusal);
    const QFileInfo db(dbPath);
    if (!db.isFile())
        throw BackupError(QStringLiteral("找不到数据库文件 %1").arg(QDir::toNativeSeparators(db.absoluteFilePath())));
    const QString archive = QDir(dir).absoluteFilePath(BackupArchiveName(when));
    if (QFileInfo::exists(archive))
        throw BackupError(QStringLiteral("备份文件已存在：%1").arg(QDir::toNativeSeparators(archive)));

    // The snapshot: beside the database (same disk, room for it), else in the temporary folder.
    QTemporaryFile snapshot(db.absoluteDir().filePath(QStringLiteral(".") + db.fileName() +
                                                      QStringLiteral(".snapshot-XXXXXX")));
    if (!snapshot.open()) {
        snapshot.setFileTemplate(QDir::temp().filePath(db.fileName() + QStringLiteral(".snapshot-XXXXXX")));
        if (!snapshot.open())
            throw BackupError(QStringLiteral("无法建立临时文件：") + snapshot.errorString());
    }
    snapshot.close();
    const QString snapPath = snapshot.fileName();
    struct Cleanup {
        QString path;
        ~Cleanup() {
            for (const char* suffix : {"-journal", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
        }
    } cleanup{snapPath};

    Report(progress, 0);
    SnapshotDatabase(db.absoluteFilePath(), snapPath, [&](qint64 done, qint64 total) {
        Report(progress, total > 0 ? int(done * kSnapshotShare / total) : 0);
    });

    int zerr = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_EXCL, &zerr);
    if (!za)
        throw BackupError(QStringLiteral("无法建立备份文件（%1）").arg(ZipOpenErrorText(zerr)));
    auto fail = [&](const QString& what) {
        const QString msg = what + QStringLiteral("（") + ZipErrorText(za) + QStringLiteral("）");
        zip_discard(za);
        QFile::remove(archive);
        throw BackupError(msg);
    };
    zip_source_t* src = zip_source_file(za, QFile::encodeName(snapPath).constData(), 0, -1);
    if (!src)
        fail(QStringLiteral("无法读取数据库快照"));
    const zip_int64_t index = zip_file_add(za, db.fileName().toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        fail(QStringLiteral("无法写入备份文件"));
    }
    // Fast compression: the archive is written while the shop waits.
    if (zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0)
        fail(QStringLiteral("无法写入备份文件"));
    zip_file_set_mtime(za, zip_uint64_t(index), time_t(when.toSecsSinceEpoch()), 0);
    // A plain file (rw-r--r--), so that unzip makes an ordinary file of it.
    zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                     zip_uint32_t(S_IFREG | 0644) << 16);
    ProgressState state{&progress, kSnapshotShare, 100};
    zip_register_progress_callback_with_state(za, 0.005, ZipProgress, nullptr, &state);
    // libzip writes to a temporary file and renames it: the archive appears whole or not at all.
    if (zip_close(za) < 0)
        fail(QStringLiteral("写入备份文件失败"));
    Report(progress, 100);
    return archive;
}

// ---- restore ----------------------------------------------------------------------------

struct RestoreJob::Impl {
    QString archivePath;
    QString dbPath;
    bool serverUri = false; // a PostgreSQL database: refused
    std::unique_ptr<QTemporaryFile> temp;
    bool prepared = false;
    bool installed = false;
};

RestoreJob::RestoreJob(const QString& archivePath, const QString& dbPath) : d(std::make_unique<Impl>()) {
    d->archivePath = archivePath;
    d->serverUri = Connection::isServerUri(dbPath);
    d->dbPath = d->serverUri ? dbPath : QFileInfo(dbPath).absoluteFilePath();
}

RestoreJob::~RestoreJob() {
    if (d->temp && !d->installed) {
        const QString path = d->temp->fileName();
        d->temp.reset();
        RemoveDatabaseFiles(path);
    }
}

QString RestoreJob::EntryName() const {
    return QFileInfo(d->dbPath).fileName();
}

void RestoreJob::Prepare(const ProgressFn& progress) {
    if (d->serverUri)
        throw RestoreError(ServerBackupRefusal());
    const QFileInfo archive(d->archivePath);
    if (!archive.isFile())
        throw RestoreError(QStringLiteral("文件不存在"));
    const QString entryName = EntryName();
    const QString notBackup = QStringLiteral("这个文件不是本系统的备份文件：");

    Report(progress, 0);
    ZipReader reader;
    int zerr = 0;
    reader.za = zip_open(QFile::encodeName(archive.absoluteFilePath()).constData(), ZIP_RDONLY | ZIP_CHECKCONS,
                         &zerr);
    if (!reader.za)
        throw RestoreError(notBackup + QStringLiteral("无法作为 ZIP 压缩文件读取（%1）").arg(ZipOpenErrorText(zerr)));
    zip_t* za = reader.za;

    // Exactly one entry, a plain file named as the database; no path of it is ever used.
    const zip_int64_t entries = zip_get_num_entries(za, 0);
    if (entries != 1)
        throw RestoreError(notBackup + QStringLiteral("其中应只有一个文件 %1，却有 %2 个").arg(entryName).arg(entries));
    const char* rawName = zip_get_name(za, 0, ZIP_FL_ENC_RAW);
    const QByteArray name = rawName ? QByteArray(rawName) : QByteArray();
    if (name != entryName.toUtf8())
        throw RestoreError(notBackup +
                           QStringLiteral("其中的文件名“%1”不是 %2").arg(ShownName(name), entryName));
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, 0, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
        const mode_t mode = mode_t(attributes >> 16);
        if (S_ISLNK(mode))
            throw RestoreError(notBackup + QStringLiteral("其中的 %1 是一个链接，不是数据库文件").arg(entryName));
        if (mode != 0 && !S_ISREG(mode))
            throw RestoreError(notBackup + QStringLiteral("其中的 %1 不是普通文件").arg(entryName));
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, 0, 0, &st) < 0)
        throw RestoreError(notBackup + ZipErrorText(za));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw RestoreError(QStringLiteral("备份文件已加密，无法恢复"));
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
        throw RestoreError(notBackup + QStringLiteral("不支持其压缩方式"));
    const quint64 size = (st.valid & ZIP_STAT_SIZE) ? quint64(st.size) : 0;

    // The temporary file: beside the database, so that putting it in place is a rename.
    const QFileInfo db(d->dbPath);
    if (!QDir().mkpath(db.absolutePath()))
        throw RestoreError(QStringLiteral("无法建立数据目录 %1").arg(QDir::toNativeSeparators(db.absolutePath())));
    const QStorageInfo disk(db.absolutePath());
    if (disk.isValid() && disk.bytesAvailable() >= 0 && quint64(disk.bytesAvailable()) < size + (16u << 20))
        throw RestoreError(QStringLiteral("磁盘空间不足：恢复需要 %1 MB").arg((size >> 20) + 16));
    d->temp = std::make_unique<QTemporaryFile>(db.absoluteDir().filePath(QStringLiteral(".") + db.fileName() +
                                                                          QStringLiteral(".restore-XXXXXX")));
    if (!d->temp->open())
        throw RestoreError(QStringLiteral("无法建立临时文件：") + d->temp->errorString());
    const QString tempPath = d->temp->fileName();

    {
        ZipEntry entry;
        entry.f = zip_fopen_index(za, 0, 0);
        if (!entry.f)
            throw RestoreError(notBackup + ZipErrorText(za));
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        quint64 written = 0;
        int last = -1;
        for (;;) {
            const zip_int64_t n = zip_fread(entry.f, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0)
                throw RestoreError(QStringLiteral("备份文件已损坏（%1）")
                                       .arg(ZipErrorText(zip_file_get_error(entry.f))));
            if (n == 0)
                break;
            if (d->temp->write(buffer.constData(), n) != n)
                throw RestoreError(QStringLiteral("无法写入临时文件：") + d->temp->errorString());
            written += quint64(n);
            if (size > 0 && written > size)
                throw RestoreError(QStringLiteral("备份文件已损坏（内容比记录的长）"));
            const int percent = size > 0 ? int(written * kExtractShare / size) : 0;
            if (percent != last) {
                last = percent;
                Report(progress, percent);
            }
        }
        if (written != size)
            throw RestoreError(QStringLiteral("备份文件已损坏（内容不完整）"));
        if (!d->temp->flush())
            throw RestoreError(QStringLiteral("无法写入临时文件：") + d->temp->errorString());
    }
    d->temp->close();
    zip_discard(reader.za);
    reader.za = nullptr;

    // A database of this system: SQLite's header, a sound file, our tables.
    const QString notDatabase = QStringLiteral("备份文件中的 %1 不是本系统的数据库").arg(entryName);
    {
        QFile f(tempPath);
        if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3\0", 16))
            throw RestoreError(notDatabase + QStringLiteral("（不是 SQLite 数据库文件）"));
    }
    try {
        // SQLite's integrity check, on every core (a damaged file stops here). More
        // connections than cores: the system shares the cores out, so one long
        // table does not leave a core idle at the end.
        const QStringList damage =
            CheckDatabaseFile(tempPath, 2 * std::max(2, QThread::idealThreadCount()), [&](int done, int total) {
                Report(progress, kExtractShare + (total > 0 ? done * (88 - kExtractShare) / total : 0));
            });
        if (!damage.isEmpty())
            throw RestoreError(QStringLiteral("备份文件中的数据库已损坏（%1）").arg(damage.first()));
        Connection c;
        c.open(tempPath);
        Report(progress, 90);
        // An older database is brought up to date here, as the start-up would.
        UpdateDatabase(c);
        const QList<SchemaProblem> problems = VerifySchema(c);
        if (!problems.isEmpty()) {
            const SchemaProblem& p = problems.first();
            throw RestoreError(notDatabase + (p.column.isEmpty()
                                                  ? QStringLiteral("（缺少表 %1）").arg(p.table)
                                                  : QStringLiteral("（表 %1 缺少列 %2）").arg(p.table, p.column)));
        }
        // One self-contained file: the log folded back in.
        c.executeScript(QStringLiteral("pragma journal_mode=DELETE;"));
        c.close();
    } catch (const RestoreError&) {
        throw;
    } catch (const std::exception& e) {
        throw RestoreError(notDatabase + QStringLiteral("（") + ErrorText(e) + QStringLiteral("）"));
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(tempPath + QLatin1String(suffix));
    Report(progress, 95);
    d->prepared = true;
}

namespace {

// "" when nobody else has the database open; the message otherwise. Leaving
// WAL mode needs the database to itself, so it fails while another program
// (a till) has it open; on success the log is folded into the file.
QString InUseRefusal(const QString& path) {
    try {
        Connection c;
        c.open(path);
        try {
            c.executeScript(QStringLiteral("pragma journal_mode=DELETE;"));
            Query q(c);
            q.setSql(QStringLiteral("pragma journal_mode"));
            q.open();
            if (VariantToStr(q.field(0)).compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
                return {};
        } catch (const SqlError& e) {
            if (!e.message().contains(QLatin1String("locked")) && !e.message().contains(QLatin1String("busy")))
                return {}; // a damaged current file: it is kept as the safety copy all the same
        }
        return QStringLiteral("数据库正被其他程序使用（例如另一台收银机），请先关闭它们再恢复");
    } catch (const SqlError&) {
        return {}; // the current file cannot be opened: nothing else can be using it as a database
    }
}

bool Rename(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(FsPath(from), FsPath(to), ec); // replaces the target atomically
    return !ec;
}

} // namespace

void RestoreJob::Install(const std::function<void()>& reopen) {
    if (!d->prepared || d->installed)
        throw RestoreError(QStringLiteral("备份文件尚未检查"));
    const QString cur = d->dbPath;
    const QString tempPath = d->temp->fileName();
    auto reopenQuietly = [&] {
        try {
            reopen();
        } catch (const std::exception&) {
        }
    };

    const bool hadCurrent = QFileInfo::exists(cur);
    if (hadCurrent) {
        const QString busy = InUseRefusal(cur);
        if (!busy.isEmpty()) {
            reopenQuietly();
            throw RestoreError(busy);
        }
    }

    // The safety copy: a second name for the current file (a hard link, so the
    // database never goes missing), else the file renamed.
    QString safety;
    bool linked = false;
    if (hadCurrent) {
        safety = cur + QStringLiteral(".before-restore-") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        std::error_code ec;
        std::filesystem::create_hard_link(FsPath(cur), FsPath(safety), ec);
        linked = !ec;
        if (!linked && !Rename(cur, safety)) {
            reopenQuietly();
            throw RestoreError(QStringLiteral("无法保留当前数据库的安全副本，恢复没有进行"));
        }
        // What is left of the current file's log belongs to the safety copy.
        if (QFileInfo::exists(cur + QStringLiteral("-wal")))
            Rename(cur + QStringLiteral("-wal"), safety + QStringLiteral("-wal"));
    }
    // The current file back under its name, with its log.
    auto putBack = [&] {
        if (!hadCurrent)
            return;
        Rename(safety, cur);
        if (QFileInfo::exists(safety + QStringLiteral("-wal")))
            Rename(safety + QStringLiteral("-wal"), cur + QStringLiteral("-wal"));
    };

    for (const char* suffix : {"-shm", "-journal"})
        QFile::remove(cur + QLatin1String(suffix));
    // The restored file may be used by whoever could use the current one.
    QFile::setPermissions(tempPath, hadCurrent ? QFileInfo(safety).permissions()
                                               : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!Rename(tempPath, cur)) {
        if (linked) {
            // The current file never left its name: only its log goes back.
            if (QFileInfo::exists(safety + QStringLiteral("-wal")))
                Rename(safety + QStringLiteral("-wal"), cur + QStringLiteral("-wal"));
            QFile::remove(safety);
        } else {
            putBack();
        }
        reopenQuietly();
        throw RestoreError(QStringLiteral("无法把恢复的数据库放到位，恢复没有进行"));
    }
    d->installed = true;
    d->temp->setAutoRemove(false);
    // Nothing stale may be replayed into the restored file.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(cur + QLatin1String(suffix));

    try {
        reopen();
    } catch (const std::exception& e) {
        const QString why = ErrorText(e);
        RemoveDatabaseFiles(cur);
        putBack();
        reopenQuietly();
        throw RestoreError(QStringLiteral("恢复后无法打开数据库（%1）").arg(why) +
                           (hadCurrent ? QStringLiteral("，原来的数据已放回") : QString()));
    }
    if (hadCurrent) {
        QFile::remove(safety);
        QFile::remove(safety + QStringLiteral("-wal"));
    }
}

QString RestoreQuestionText(const QString& archivePath) {
    return QStringLiteral("确认要把文件\n") + QDir::toNativeSeparators(archivePath) +
           QStringLiteral("\n恢复到系统中吗？");
}
