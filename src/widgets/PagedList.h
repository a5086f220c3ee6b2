#pragma once

// PagedList: a list of any length read page by page in the order of a unique
// key, so that a search over 100k rows shows its first screen in a few
// milliseconds whatever the number of hits. Each page continues after the
// last key read ("key > :pg_last"), so the pages together cost one pass over
// the query and a row is never read twice.
//
// Two ways to read the rest after the first page:
//
// - Background: the following pages are read in short steps from the event
//   loop (a few milliseconds each, so typing is never held up) and appended
//   to the record set until the list is whole (the item and supplier
//   pickers, the goods catalogue).
// - OnDemand: the list stops after its first page; hasMore() and
//   moreChanged() tell the window, and the rest comes in one read when asked
//   (fetchAll(): a button, or the grid hooks of ReadRestFromGrid below). The
//   rest is appended, so the current row and the scroll position stay (the
//   member list and the member picker).
//
// Anything that must see the whole list (a count, adding a row of one's own
// in the background mode) calls fetchAll() first. A database error leaves
// the list closed and is thrown on (to the application's error handler when
// it happens in a step from the event loop).

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVector>
#include <utility>

class Connection;
class DataGrid;
class RecordSet;

using SqlBinds = QList<std::pair<QString, QVariant>>;

class PagedList final : public QObject {
    Q_OBJECT
  public:
    enum class Mode { Background, OnDemand };

    // Reads on conn into rs (neither owned).
    PagedList(RecordSet* rs, Connection& conn, Mode mode = Mode::Background, QObject* parent = nullptr);

    // "select <columns> from <from> where <where> order by <keyExpr>" (Jet
    // dialect); where may be empty (every row), its parameters are in binds;
    // keyExpr is the unique key to order by ("g.spno"; "+m.membercode" keeps
    // SQLite off the key's index, both in "order by" and in "key > :pg_last"),
    // keyField its field in the record set ("spno"). Replaces whatever the set
    // held and reads the first page.
    void open(const QString& columns, const QString& from, const QString& where, const SqlBinds& binds,
              const QString& keyExpr, const QString& keyField);
    // Narrows the list to a stricter condition without reading again what
    // was read: rows are those of the rows read so far that meet the new
    // condition (every row that meets it met the old one); reading goes on
    // after the last key read, with the new condition.
    void narrow(const QVector<QVector<QVariant>>& rows, const QString& where, const SqlBinds& binds);
    // The same query again, as far as it was read: all of it when it was
    // read to its end, else its first page (and on in the background);
    // nothing when no query is open.
    void reopen();
    // Stops reading and closes the record set (no rows); reopen() does nothing.
    void close();
    // Stops reading; the rows read so far stay.
    void stop();
    // Reads all the rest now. On demand it is one read, and it never brings a
    // row that the set holds already (a row the window added meanwhile).
    void fetchAll();
    // True when every row of the query is in the record set (or nothing is
    // read any more: closed or stopped).
    bool isComplete() const { return !m_active; }
    // The query may have rows that are not in the record set yet.
    bool hasMore() const { return m_active; }

    Mode mode() const { return m_mode; }
    RecordSet* recordSet() const { return m_rs; }

    // Rows of the first page, and of each later page in the background.
    int firstPageSize = 100;
    int pageSize = 1000;
    // Time one step from the event loop may take before it yields.
    int stepMilliseconds = 8;

  signals:
    // The last page was read.
    void completed();
    // hasMore() changed.
    void moreChanged(bool hasMore);

  private:
    // Reads one page (rows <= 0: all the rest); false when it was the last.
    bool fetchPage(int rows);
    void step();
    void finish();
    void setActive(bool active);
    void setAside();
    void freeSome();

    RecordSet* m_rs;
    Connection& m_conn;
    Mode m_mode;
    QTimer m_timer;
    QTimer m_freeTimer;
    QList<QVector<QVector<QVariant>>> m_discarded;
    QString m_columns;
    QString m_from;
    QString m_where;
    SqlBinds m_binds;
    QString m_keyExpr;
    QString m_keyField;
    QVariant m_lastKey;
    bool m_opened = false; // a query is open (reopen() repeats it)
    bool m_whole = false;  // and every row of it was read
    bool m_first = false;
    bool m_active = false;
};

// The on-demand hooks of a list shown in a grid: the rest is read when the
// grid's last row becomes current or the grid is scrolled to its end (both
// from the event loop, and not while a row is being edited), and before the
// grid's find (Ctrl+F) looks through the rows. The scroll position stays.
// Kept apart from PagedList so that the list itself needs no screen.
void ReadRestFromGrid(PagedList* list, DataGrid* grid);
