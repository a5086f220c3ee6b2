#pragma once

#include <QString>

class Connection;

// The delivered schema and rows, compiled into the program.
QString SchemaSql();
QString SeedSql();
// The goods search text (statements that may run again on an existing database).
QString SearchTextSql();

// Brings a database made by an earlier version of the program up to date (on
// both engines): adds what is missing — the goods search text (filled from
// goods; SQLite), the bills' reversal links, the shift hand-over tables (jbjl,
// jbsk) and the till's hand-over button (menus2 funccode "JB", F11 when that key
// is free); on PostgreSQL also the functions it lacks (round of a double,
// instr) and the goods search's trigram index (when pg_trgm is available).
// Reads only when there is nothing to do.
void UpdateDatabase(Connection& conn);

// Builds a new database file from the schema and delivered rows. Writes to a
// temporary file first and renames it, so a failure leaves nothing behind.
// Throws SqlError or FileError; refuses an existing file unless overwrite.
void CreateDeliveredDatabase(const QString& path, bool overwrite);

// Names of the tables the schema defines, and the columns of each, read from
// a database built from it (for the integrity check).
struct SchemaProblem {
    QString table;
    QString column; // empty: the whole table is missing
};
QList<SchemaProblem> VerifySchema(Connection& conn);
