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
