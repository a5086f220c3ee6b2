#pragma once

#include "app/MainDM.h"

#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

using Binds = std::initializer_list<std::pair<const char*, QVariant>>;

// The engine the tests of this program run on: SQLite, or PostgreSQL in the
// programs built with TestMainPg (the same test sources against a throwaway
// server).
enum class TestEngine { SQLite, PostgreSQL };
TestEngine CurrentTestEngine();
void SetTestEngine(TestEngine engine);

// A fresh database built from schema.sql + seed.sql for every test, opened
// as the data module dmMain with operator 001 "admin" logged in. On
// PostgreSQL: a new database on the test server, dropped afterwards.
class TestDb : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The database file, or on PostgreSQL its URI.
    QString dbPath() const;
    // Runs one Jet-dialect statement with bound values.
    void exec(const QString& jetSql, Binds binds = {});
    // First column of the first row; invalid QVariant when no row or Null.
    QVariant scalar(const QString& jetSql, Binds binds = {});
    int count(const QString& table);
    // The rows of a statement as text, the same on either engine: each row's
    // values joined by ":" (numbers as the shortest text that reads back the
    // same: 9, 4.95; Null as ""), the rows by separator.
    QString rowsText(const QString& jetSql, const QString& separator = QStringLiteral(" "));
    // Makes every insert into table whose new row meets condition (written
    // with new.column) fail with message, on either engine, until
    // stopFailingInserts(table). On PostgreSQL the error carries sqlstate
    // when one is given ("40001": the server gave the transaction up).
    void failInserts(const QString& table, const QString& condition, const QString& message,
                     const QString& sqlstate = {});
    void stopFailingInserts(const QString& table);
    // The same for every update of the table (undone by stopFailingInserts).
    void failUpdates(const QString& table, const QString& message);
    bool hasColumn(const QString& table, const QString& column);

    QTemporaryDir dir;
    std::unique_ptr<TdmMain> dm;

private:
    void failWrites(const QString& event, const QString& table, const QString& condition, const QString& message,
                    const QString& sqlstate);

protected:
    QString serverUri; // PostgreSQL: the test's database
};

// Path of a database built once per test process from the delivered script.
QString TemplateDatabasePath();
