#pragma once

class Connection;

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
