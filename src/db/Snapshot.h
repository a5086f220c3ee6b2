#pragma once

#include <QString>
#include <functional>

// A consistent copy of a database file, taken while this and other programs
// keep working on it: SQLite's online backup run inside one read transaction of
// a connection of its own. The copy holds exactly the transactions committed
// before it began, pages still in the write-ahead log included; writers are never
// blocked (in WAL mode readers do not block them) and the copy never restarts
// because of them. progress(done, total) counts pages, called between steps.
// The destination is created or overwritten. Throws SqlError.
using SnapshotProgress = std::function<void(qint64 done, qint64 total)>;
void SnapshotDatabase(const QString& sourcePath, const QString& destPath, const SnapshotProgress& progress = {});

// SQLite's integrity check of a database file, spread over `threads` connections
// of its own: the whole-file check of the structure (every b-tree
// page, the free list, no page lost or used twice: "quick_check") and, table by
// table, every index checked against its table ("integrity_check(table)") —
// together what "pragma integrity_check" checks, in a fraction of the time on
// more than one core. Returns the problems found, empty when the file is sound.
// Throws SqlError when the file cannot be read as a database at all.
// progress(done, total) counts the parts checked; it is called on the calling
// thread, which only waits meanwhile.
QStringList CheckDatabaseFile(const QString& path, int threads,
                              const std::function<void(int done, int total)>& progress = {});
