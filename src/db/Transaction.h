#pragma once

#include "db/Connection.h"
#include "db/SqlError.h"

// Scope guard: begins a transaction, rolls it back on destruction unless
// commit() was reached.
class Transaction final {
public:
    explicit Transaction(Connection& conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();

private:
    Connection& m_conn;
    bool m_done = false;
};

// Waits a little before the next attempt of a transaction (longer each time,
// with some randomness, so that competing tills do not meet again at once).
void RetryPause(int attempt);

// Runs body, which begins and commits a Transaction of its own, again when
// the database gave that transaction up for a concurrent one (PostgreSQL: a
// serialisation failure or a deadlock; SQLite: the write lock still taken
// after the wait), at most attempts times in all. Other
// errors, the last conflict, and any conflict while the caller's own
// transaction is open propagate unchanged.
template <typename F> auto RetryOnConflict(Connection& conn, F&& body, int attempts = 5) -> decltype(body()) {
    const bool nested = conn.inTransaction();
    for (int attempt = 1;; ++attempt) {
        try {
            return body();
        } catch (const SqlError& e) {
            if (nested || !e.isConflict() || attempt >= attempts)
                throw;
        }
        RetryPause(attempt);
    }
}
