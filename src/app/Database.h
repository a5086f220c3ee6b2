#pragma once

#include <QString>

class Connection;

// The delivered schema and rows, compiled into the program.
QString SchemaSql();
QString SeedSql();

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
