#pragma once

#include <QString>
#include <QStringList>

// Which SQL engine a connection speaks. Callers write every statement in the
// Jet dialect; the connection translates once per statement text.
enum class Dialect { SQLite, PostgreSQL };

namespace JetSql {

// Turns a Jet-dialect statement into the given dialect:
//  - isnull(x)                       -> ((x) is null)
//  - iif(c,a,b)                      -> iif(...) on SQLite (native), case when on PostgreSQL
//  - format(d,"yyyy-MM-dd")          -> jet_format(...) (registered) / to_char(...)
//  - now(), date(), year(), month(), day()
//  - select top N ...                -> select ... limit N
//  - "text" literals                 -> 'text'
//  - a & b                           -> a || b
//  - alter table T alter column C counter(1,1) -> restart T's AutoNumber
// Text inside string literals and named parameters is never touched.
QString translate(const QString& jetSql, Dialect dialect);

// Named parameters (":name", returned without the colon) in order of first
// appearance, ignoring string literals and comments.
QStringList parameterNames(const QString& sql);

// Replaces every named parameter by "?" and lists the name of each
// occurrence in order, so a name used twice is bound twice.
QString toPositional(const QString& sql, QStringList* occurrenceNames);

// True when the statement returns rows (select, pragma, with, values).
bool returnsRows(const QString& sql);

// The statements of a script written for SQLite (schema, delivered rows,
// update steps), split at the top-level ";" (a trigger's begin ... end stays
// whole), made ready for the given dialect. For PostgreSQL: real -> double
// precision, an AutoNumber key -> an identity column, the SQLite clock default
// -> the same text from localtimestamp, "without rowid" dropped, "insert or
// ignore" -> "on conflict do nothing"; what exists only for SQLite's own search
// index (virtual tables, triggers, the goods_fts* tables) and pragmas are left out.
QStringList scriptStatements(const QString& sqliteScript, Dialect dialect);

} // namespace JetSql
