/*
 * Reads a query's rows into a RecordSet page by page, using keyset paging. Each query is "select
 * top n ... order by key", and every query after the first keeps only rows whose key is above the
 * last key read. open reads the first page. Further pages come from a zero-interval timer in
 * Background mode, or from fetchAll, which GridHooks calls when the grid scrolls to its end, moves
 * to its last row or gets the Find key. Rows being replaced are parked in m_discarded and freeSome
 * frees them in timed slices. setActive emits moreChanged when reading starts or stops, and
 * completed marks the end of the rows.
 */
#include "widgets/PagedList.h"

#include "db/Query.h"
#include "db/RecordSet.h"
#include "widgets/DataGrid.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTableView>

PagedList::PagedList(RecordSet* rs, Connection& conn, Mode mode, QObject* parent)
    : QObject(parent), m_rs(rs), m_conn(conn), m_mode(mode) {
    m_timer.setSingleShot(true);
    // A zero-interval single shot runs step from the event loop, between other events.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &PagedList::step);
    m_freeTimer.setSingleShot(true);
    // Freeing starts 40 ms after a list is set aside.
    m_freeTimer.setInterval(40);
    connect(&m_freeTimer, &QTimer::timeout, this, &PagedList::freeSome);
}

void PagedList::freeSome() {
    // In short steps, like the reading.
    QElapsedTimer t;
    t.start();
    while (!m_discarded.isEmpty() && t.elapsed() < stepMilliseconds) {
        QVector<QVector<QVariant>>& rows = m_discarded.first();
        // A vector that is not detached shares its data with another copy, and shrinking it would
        // first copy it, so it is simply dropped. Otherwise 2000 rows come off the end per pass
        // until a small rest is left, and that rest is dropped.
        if (!rows.isDetached() || rows.size() <= 2000)
            m_discarded.removeFirst(); // held elsewhere too, or a small rest
        else
            rows.resize(rows.size() - 2000);
    }
    if (!m_discarded.isEmpty())
        QTimer::singleShot(0, this, &PagedList::freeSome);
}

void PagedList::setAside() {
    // Freeing 100k rows takes longer than reading a page: the rows being
    // replaced go after the new ones are on the screen.
    if (m_rs->recordCount() > firstPageSize) {
        // At most four lists wait. Adding another drops the oldest one at once.
        if (m_discarded.size() >= 4)
            m_discarded.removeFirst(); // no more than a few lists waiting
        m_discarded.push_back(m_rs->rows());
        if (!m_freeTimer.isActive())
            m_freeTimer.start();
    }
}

void PagedList::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    emit moreChanged(active);
}

void PagedList::open(const QString& columns, const QString& from, const QString& where, const SqlBinds& binds,
                     const QString& keyExpr, const QString& keyField) {
    // Stops background reading before the query state is replaced.
    m_timer.stop();
    m_columns = columns;
    m_from = from;
    m_where = where;
    m_binds = binds;
    m_keyExpr = keyExpr;
    m_keyField = keyField;
    m_lastKey = QVariant();
    m_opened = true;
    m_whole = false;
    // m_first makes the next fetchPage replace the record set's rows instead of appending, and
    // leave out the key condition.
    m_first = true;
    bool more = false;
    try {
        more = fetchPage(firstPageSize);
    } catch (...) {
        close();
        throw;
    }
    // A first page that comes back short means every row has been read. m_whole remembers that.
    m_whole = !more;
    setActive(more);
    if (!more)
        emit completed();
    else if (m_mode == Mode::Background)
        m_timer.start();
}

// Puts rows the caller has already filtered in place of the current ones. It keeps the new
// condition and binds, so later pages read under them after the same last key. Background reading
// resumes if rows remained.
void PagedList::narrow(const QVector<QVector<QVariant>>& rows, const QString& where, const SqlBinds& binds) {
    m_timer.stop();
    m_where = where;
    m_binds = binds;
    setAside();
    m_rs->loadRows(rows);
    if (m_active && m_mode == Mode::Background)
        m_timer.start();
}

void PagedList::reopen() {
    if (!m_opened)
        return;
    // Remembers whether everything had been read, so that reopening reads it all again rather than
    // only the first page.
    const bool whole = m_whole;
    open(m_columns, m_from, m_where, m_binds, m_keyExpr, m_keyField);
    if (whole)
        fetchAll();
}

void PagedList::stop() {
    m_timer.stop();
    setActive(false);
}

void PagedList::close() {
    stop();
    m_opened = false;
    setAside();
    m_rs->close();
}

void PagedList::finish() {
    // completed is emitted only if reading was still going, so a second finish reports nothing.
    const bool was = m_active;
    m_whole = true;
    stop();
    if (was)
        emit completed();
}

void PagedList::fetchAll() {
    try {
        while (m_active)
            if (!fetchPage(m_mode == Mode::OnDemand ? 0 : pageSize * 10))
                finish();
    } catch (...) {
        close();
        throw;
    }
}

void PagedList::step() {
    if (!m_active)
        return;
    QElapsedTimer t;
    t.start();
    try {
        // Reads at least one page, then keeps reading whole pages until stepMilliseconds have
        // passed. Restarting the timer afterwards gives the event loop its turn.
        do {
            if (!fetchPage(pageSize)) {
                finish();
                return;
            }
        } while (t.elapsed() < stepMilliseconds);
    } catch (...) {
        close();
        throw;
    }
    m_timer.start();
}

bool PagedList::fetchPage(int rows) {
    // The parentheses make the added "and" apply to the whole condition, so "a or b" becomes "(a
    // or b) and key > :pg_last".
    QString where = m_where.isEmpty() ? QString() : u'(' + m_where + u')';
    const bool after = !m_first;
    if (after) {
        // Rows without a key sort first: they were all in the pages before.
        const QString cont = m_lastKey.isValid() ? m_keyExpr + QStringLiteral(" > :pg_last")
                                                 : m_keyExpr + QStringLiteral(" is not null");
        where = where.isEmpty() ? cont : where + QStringLiteral(" and ") + cont;
    }
    Query q(m_conn);
    // Example with rows 500 after the first page: "select top 500 cols from T where (w) and k >
    // :pg_last order by k". rows 0 leaves out "top".
    q.setSql(QStringLiteral("select ") +
             (rows > 0 ? QStringLiteral("top ") + QString::number(rows) + u' ' : QString()) + m_columns +
             QStringLiteral(" from ") + m_from +
             (where.isEmpty() ? QString() : QStringLiteral(" where ") + where) +
             QStringLiteral(" order by ") + m_keyExpr);
    for (const auto& [name, value] : m_binds)
        q.bind(name, value);
    // pg_last is bound only when an earlier page produced a key.
    if (after && m_lastKey.isValid())
        q.bind(QStringLiteral("pg_last"), m_lastKey);
    q.open();
    const int got = q.recordCount();
    // The last row's key is where the next page continues. An empty page keeps the previous key.
    if (got > 0) {
        q.seek(got - 1);
        m_lastKey = q.field(m_keyField);
    }
    if (m_first) {
        m_first = false;
        setAside();
        // The first page replaces the record set's content, after the old rows have been set
        // aside.
        m_rs->load(q);
    } else if (m_mode == Mode::OnDemand && !m_rs->isEmpty() && got > 0 && m_rs->hasField(m_keyField)) {
        // The window may have added rows since the first page (a new member):
        // those the rest brings again stay where they are. The set holds
        // little more than its first page, so this costs next to nothing.
        const int key = m_rs->fieldIndex(m_keyField);
        QSet<QString> held;
        held.reserve(m_rs->recordCount());
        // Keys are compared as their text, so equal values of different types still match.
        for (int r = 0; r < m_rs->recordCount(); ++r)
            held.insert(m_rs->value(r, key).toString());
        const int qkey = q.fieldIndex(m_keyField);
        QVector<QVector<QVariant>> fresh;
        fresh.reserve(got);
        for (const QVector<QVariant>& row : q.rows())
            if (!held.contains(row.value(qkey).toString()))
                fresh.push_back(row);
        m_rs->appendRows(fresh);
    } else {
        m_rs->appendRows(q.rows());
    }
    // A full page may have more rows after it. With no limit (rows 0) the result always reports
    // the end.
    return rows > 0 && got == rows;
}

// Grid hooks -------------------------------------------------------------------------------

namespace {

class GridHooks final : public QObject {
  public:
    // Parented to the list, so the hooks live as long as the list. The grid is held in a QPointer
    // because it may be destroyed first.
    GridHooks(PagedList* list, DataGrid* grid) : QObject(list), m_list(list), m_grid(grid) {
        QScrollBar* bar = grid->view()->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            // value > 0 leaves out a grid too short to scroll, whose maximum is also 0.
            if (m_list->hasMore() && value > 0 && value == bar->maximum())
                readLater();
        });
        connect(grid, &DataGrid::currentRowChanged, this, [this](int row) {
            // Reaching the last row with the keyboard also reads the rest.
            if (m_list->hasMore() && row >= 0 && row == m_grid->rowCount() - 1)
                readLater();
        });
        grid->view()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The grid's find looks through every row: they come first.
        if (m_grid && watched == m_grid->view() && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Find) && m_list->hasMore())
            readRest();
        // The filter never consumes the key, so Find reaches the grid after the rows have come in.
        return false;
    }

  private:
    void readLater() {
        // Several triggers in one burst lead to a single read.
        if (m_pending)
            return;
        m_pending = true;
        // The read waits for the event loop, so fetchAll runs after the scroll-bar or current-row
        // signal has been handled.
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            // A row being edited is the user's: it is not disturbed.
            if (m_list->hasMore() && !m_list->recordSet()->isEditing())
                readRest();
        });
    }

    void readRest() {
        if (!m_grid)
            return;
        QScrollBar* bar = m_grid->view()->verticalScrollBar();
        // The scroll position is saved and put back, so the user stays where they were after the
        // new rows arrive.
        const int scroll = bar->value();
        m_list->fetchAll();
        // The grid is checked again because it may have been destroyed during fetchAll.
        if (m_grid)
            bar->setValue(scroll);
    }

    PagedList* m_list;
    QPointer<DataGrid> m_grid;
    bool m_pending = false;
};

} // namespace

void ReadRestFromGrid(PagedList* list, DataGrid* grid) {
    // The list owns the hooks, so nothing needs to be kept or deleted.
    new GridHooks(list, grid);
}
