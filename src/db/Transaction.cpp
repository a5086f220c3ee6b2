/*
 * The constructor begins a transaction on the connection, commit or rollback finishes it, and the
 * destructor rolls back any unfinished one; RetryPause sleeps between retries.
 */
#include "db/Transaction.h"

#include "db/Connection.h"

#include <QRandomGenerator>
#include <QThread>

Transaction::Transaction(Connection& conn) : m_conn(conn) { m_conn.beginTrans(); }

Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_conn.rollbackTrans();
        } catch (...) {
            // A destructor must not throw; the connection has left the transaction anyway.
        }
    }
}

void Transaction::commit() {
    // m_done is set only after the commit succeeds, so a failed commit still leaves the destructor
    // to roll back.
    m_conn.commitTrans();
    m_done = true;
}

void Transaction::rollback() {
    // Marked done first, so a rollback that throws is not tried again by the destructor.
    m_done = true;
    m_conn.rollbackTrans();
}

void RetryPause(int attempt) {
    // Attempt 3 sleeps 15 ms plus 0 to 19 ms, so 15 to 34 ms.
    QThread::msleep(5 * attempt + QRandomGenerator::global()->bounded(20));
}
