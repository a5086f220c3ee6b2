#pragma once

#include "db/JetSql.h"

#include <QByteArrayList>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class PgStatement;
class Query;
struct sqlite3_stmt;
struct pg_conn;
struct sqlite3;

// Our stand-in for the one ADO connection of the program. Owns one
// QSqlDatabase; every Query and Transaction works through it.
class Connection final {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing SQLite file, or a PostgreSQL database named by a libpq
    // connection URI ("postgresql://user@/shop?host=/run/x&port=5433", or
    // "postgresql:///shop?service=shop"). A missing, unreadable or non-database
    // file, or a server that refuses, throws SqlError with a readable message;
    // nothing is created.
    void open(const QString& target);
    // Creates (or opens) the file; used only to build a new database. A URI
    // opens the existing (empty) server database.
    void create(const QString& target);
    void close();
    bool isOpen() const;
    // The file, or the URI without any password.
    QString path() const { return m_path; }
    Dialect dialect() const { return m_dialect; }

    // True for a libpq connection URI (postgresql:// or postgres://).
    static bool isServerUri(const QString& target);
    // The URI with its password (user info or password=) taken out, for messages.
    static QString uriForDisplay(const QString& uri);

    // Transactions: BEGIN IMMEDIATE on SQLite, so "largest id plus one" taken
    // inside the transaction is safe against a second program on the file. On
    // PostgreSQL BEGIN and then a transaction-scoped advisory lock, the same for
    // every till of the database: write transactions follow one another as on
    // SQLite (readers never wait), so every "read, then write what was read" of
    // the program stays safe with several tills.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTrans; }

    // " for update" on PostgreSQL inside a transaction (a row lock on the rows
    // read, held until the transaction ends); empty otherwise.
    QString forUpdate() const;

    // Runs one Jet-dialect statement without parameters.
    void execute(const QString& jetSql);
    // Runs a script of plain SQLite statements separated by ";" (schema, seed).
    // On PostgreSQL each statement is first made ready for it
    // (JetSql::scriptStatements).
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
        std::shared_ptr<PgStatement> pg;      // PostgreSQL: through libpq
        bool direct = false; // PostgreSQL: a statement the server will not prepare (alter ...)
    };
    const Statement& statement(const QString& jetSql);

    QSqlDatabase& database() { return m_db; }
    // The server connection under QtSql's driver (libpq's PGconn), on which
    // the data layer runs its own statements on PostgreSQL (QtSql's queries on
    // database() share it: both see one session and one transaction); nullptr
    // on SQLite or closed.
    pg_conn* pgConn();
    // The same for SQLite: the file's handle under QtSql's driver; nullptr on
    // a server or closed.
    sqlite3* sqliteConn();

private:
    friend class Query;
    void openInternal(const QString& path, bool mustExist);
    void openServer(const QString& uri);
    void useDriver(const QString& driver);
    void registerFunctions();
    void attach(Query* q);
    void detach(Query* q);
    // PostgreSQL: runs a statement without parameters through libpq; throws SqlError.
    void pgExec(const char* sql);
    void deallocateUnused();

    QSqlDatabase m_db;
    QString m_name;
    QString m_path;
    Dialect m_dialect = Dialect::SQLite;
    bool m_inTrans = false;
    QHash<QString, QString> m_translated;
    QHash<QString, Statement> m_statements;
    QList<Query*> m_queries;
    int m_pgStatements = 0; // names of the statements prepared on the server
    std::shared_ptr<QByteArrayList> m_pgUnused; // prepared, no longer used
};
