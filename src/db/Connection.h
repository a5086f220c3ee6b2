#pragma once

#include "db/JetSql.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class Query;
struct sqlite3_stmt;

// Our stand-in for the one ADO connection of the program. Owns one
// QSqlDatabase; every Query and Transaction works through it.
class Connection final {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing SQLite file. A missing, unreadable or non-database
    // file throws SqlError with a readable message; nothing is created.
    void open(const QString& path);
    // Creates (or opens) the file; used only to build a new database.
    void create(const QString& path);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    Dialect dialect() const { return m_dialect; }

    // Transactions: BEGIN IMMEDIATE on SQLite, so "largest id plus one" taken
    // inside the transaction is safe against a second program on the file.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTrans; }

    // Runs one Jet-dialect statement without parameters.
    void execute(const QString& jetSql);
    // Runs a script of plain SQLite statements separated by ";" (schema, seed).
    void executeScript(const QString& sqliteScript);

    // Translation of a Jet statement for this connection, cached per text.
    QString translate(const QString& jetSql);

    // A Jet statement made ready to run: translated, parameters turned into
    // "?" (occurrences lists the name of each), and prepared once per
    // connection. Queries share the prepared statement: every run binds,
    // executes, reads all rows and resets it before returning.
    struct Statement {
        QString sql;             // positional SQL sent to the engine
        QStringList occurrences; // parameter name of each "?", lower case
        QStringList params;      // distinct names, lower case
        QVector<int> paramOf;     // for each "?", the index of its name in params
        std::shared_ptr<sqlite3_stmt> native; // SQLite: the engine's own statement
        std::shared_ptr<QSqlQuery> prepared;  // other engines: through QtSql
    };
    const Statement& statement(const QString& jetSql);

    QSqlDatabase& database() { return m_db; }

private:
    friend class Query;
    void openInternal(const QString& path, bool mustExist);
    void registerFunctions();
    void attach(Query* q);
    void detach(Query* q);

    QSqlDatabase m_db;
    QString m_name;
    QString m_path;
    Dialect m_dialect = Dialect::SQLite;
    bool m_inTrans = false;
    QHash<QString, QString> m_translated;
    QHash<QString, Statement> m_statements;
    QList<Query*> m_queries;
};
