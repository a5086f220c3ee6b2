/*
 * Loads a member search in two steps: open runs the opener with the first-row count, and loadAll
 * runs it again with no limit. The opener is kept for loadAll and reopen. m_more tells whether the
 * first read may have been cut short; reaching the list's end or pressing Find triggers the full
 * read.
 */
#include "masterdata/MemberListBatch.h"

#include "app/MainDM.h"
#include "db/RecordSet.h"
#include "widgets/DataGrid.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

MemberListBatch::MemberListBatch(DataGrid* grid, RecordSet* rs, int firstRows, QObject* parent)
    : QObject(parent), m_grid(grid), m_rs(rs), m_firstRows(firstRows), m_q(dmMain->conn) {
    // value > 0 keeps a list too short to scroll, whose maximum is 0, from loading everything.
    connect(grid->view()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_more && value > 0 && value == m_grid->view()->verticalScrollBar()->maximum())
            loadAllLater();
    });
    grid->view()->installEventFilter(this); // the grid's find looks through every row
    connect(grid, &DataGrid::currentRowChanged, this, [this](int row) {
        if (m_more && row >= 0 && row == m_grid->rowCount() - 1)
            loadAllLater();
    });
}

bool MemberListBatch::eventFilter(QObject* watched, QEvent* event) {
    if (m_more && watched == m_grid->view() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Find))
        loadAll();
    // Never consumes the key, so the grid's own find still runs, now over every row.
    return false;
}

void MemberListBatch::open(Opener opener) {
    m_opener = std::move(opener);
    m_all = false;
    setMore(false);
    m_opener(m_q, m_firstRows);
    // A search with exactly firstRows matches counts as having more; the later full read then just
    // loads the same rows.
    const bool more = m_q.recordCount() >= m_firstRows;
    m_rs->load(m_q);
    m_q.close();
    setMore(more);
}

void MemberListBatch::reopen() {
    if (!m_opener)
        return;
    const bool all = m_all;
    open(m_opener);
    if (all)
        loadAll();
}

void MemberListBatch::close() {
    m_opener = nullptr;
    m_all = false;
    m_q.close();
    m_rs->close();
    setMore(false);
}

void MemberListBatch::loadAllLater() {
    if (m_pending)
        return;
    m_pending = true;
    // Deferred to the event loop so the rows are not replaced inside the scroll or row signal that
    // asked for them; m_pending merges several requests into one.
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        if (m_more)
            loadAll();
    });
}

void MemberListBatch::loadAll() {
    if (!m_opener || !m_more)
        return;
    // A pending edit is posted first; if that fails, nothing is reloaded and the edit stays.
    if (m_rs->isEditing() && !m_rs->post())
        return;
    const QVariant current = m_rs->isEmpty() ? QVariant() : m_rs->field(QStringLiteral("membercode"));
    const int scroll = m_grid->view()->verticalScrollBar()->value();
    m_opener(m_q, 0);
    m_all = true;
    setMore(false);
    m_rs->load(m_q);
    m_q.close();
    if (current.isValid())
        m_rs->locate(QStringLiteral("membercode"), current);
    m_grid->view()->verticalScrollBar()->setValue(scroll);
}

void MemberListBatch::setMore(bool more) {
    if (m_more == more)
        return;
    m_more = more;
    emit moreChanged(more);
}
