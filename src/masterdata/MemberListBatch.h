#pragma once

// A member list of any length that stays instant: a search lists its first
// rows at once, and the rest only when the user reaches the end of them
// (scrolls to the bottom, moves to the last row), looks for a text in the
// grid (Ctrl+F) or asks for them. The member list and the member picker use it.

#include "db/Query.h"

#include <QObject>
#include <functional>

class DataGrid;
class RecordSet;

class MemberListBatch final : public QObject {
    Q_OBJECT
  public:
    // Opens the search on the query: maxRows rows at most, 0 for all.
    using Opener = std::function<void(Query& q, int maxRows)>;

    MemberListBatch(DataGrid* grid, RecordSet* rs, int firstRows, QObject* parent);

    // A new search: its first rows into the record set.
    void open(Opener opener);
    // No search: the record set is closed (an empty list).
    void close();
    // The rest of the search, keeping the current member and the scroll position.
    void loadAll();
    // The same search again (as far as it was loaded: its first rows or all).
    void reopen();
    // The search may list more rows than are loaded.
    bool hasMore() const { return m_more; }
    int firstRows() const { return m_firstRows; }

  signals:
    void moreChanged(bool hasMore);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setMore(bool more);
    void loadAllLater();

    DataGrid* m_grid;
    RecordSet* m_rs;
    int m_firstRows;
    Query m_q;
    Opener m_opener;
    bool m_more = false;
    bool m_all = false; // the rest was loaded
    bool m_pending = false;
};
