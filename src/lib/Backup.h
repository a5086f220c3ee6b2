#pragma once

// Backup and restore of the database file, without widgets: the backup window,
// the restore window and "tallo-admin backup" / "tallo-admin restore" all run
// this code.
//
// A backup archive is a standard ZIP file named jxc_ls_yyyyMMdd_HHmmss.bak that
// holds one entry: the database file under its bare name ("vendra.db"), taken
// as a consistent snapshot while the program (and any till) keeps running.
//
// An archive to restore comes from outside and is treated as untrusted: no path
// from it is ever used. It is accepted only when it holds exactly one plain file
// entry whose name is the database's bare name; that entry is extracted to a
// temporary file beside the database, and that file must be a sound database of
// this system before anything of the current data is touched. Every refusal
// leaves the current data as it was.

#include "db/SqlError.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

// Percent done, 0 ... 100, called now and then during long work.
using ProgressFn = std::function<void(int percent)>;

// A backup that could not be written (the message says why).
class BackupError : public FileError {
  public:
    using FileError::FileError;
};

// An archive refused for restoring, or a restore that could not be completed;
// the current data is unchanged (the message says why).
class RestoreError : public FileError {
  public:
    using FileError::FileError;
};

// "jxc_ls_" + yyyyMMdd + "_" + HHmmss + ".bak"
QString BackupArchiveName(const QDateTime& when);
// The directory offered when none was chosen yet: the user's home directory.
QString DefaultBackupDir();
// Key BkDir of section Backup in jxct.ini, else DefaultBackupDir().
QString SavedBackupDir();
void SaveBackupDir(const QString& dir);

inline const QString kNoBackupDirText = QStringLiteral("请选择备份文件存放的目录");
inline const QString kBadBackupDirText = QStringLiteral("目录不正确");
// Why dir cannot take a backup ("" when it can): empty, not an existing
// directory, or not writable.
QString BackupDirRefusal(const QString& dir);

// Writes the archive of the database at dbPath into dir (joined properly to the
// name) and returns the archive's full path. The snapshot is taken through
// SQLite's online backup, so the program and other tills keep working; the
// archive appears under its name only when it is complete. Throws BackupError
// (or SqlError) on any failure and leaves no archive behind.
QString BackupDatabase(const QString& dbPath, const QString& dir, const QDateTime& when,
                       const ProgressFn& progress = {});

// One restore, in two steps:
//   Prepare()  checks the archive and extracts its one entry to a temporary file
//              beside the database, then checks that file: SQLite's header, SQLite's
//              integrity check, brought up to date as the start-up does, and every
//              table and column of this system's schema present. Nothing of the
//              current data is touched; a refusal throws RestoreError.
//   Install()  for the caller who has closed its own connection to the database:
//              refuses when another program still has the database open, keeps the
//              current file as a safety copy, puts the checked file in its place,
//              removes stale "-wal"/"-shm" files and calls reopen(), which opens the
//              database through the program's normal start-up path. If anything
//              fails, the current file is put back, reopen() is called for it and
//              RestoreError is thrown. On success the safety copy is removed.
// The destructor removes the temporary file when it was not installed.
class RestoreJob {
  public:
    RestoreJob(const QString& archivePath, const QString& dbPath);
    ~RestoreJob();
    RestoreJob(const RestoreJob&) = delete;
    RestoreJob& operator=(const RestoreJob&) = delete;

    void Prepare(const ProgressFn& progress = {});
    void Install(const std::function<void()>& reopen);

    // The name the one entry of the archive must have ("vendra.db").
    QString EntryName() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The question asked before a restore.
QString RestoreQuestionText(const QString& archivePath);
inline const QString kRestoreDoneText = QStringLiteral("恢复完毕");
