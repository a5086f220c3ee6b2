#pragma once

// The in-memory record set: the datasets and memory tables of the windows.
//
// Named fields (case-insensitive, as in SQL), rows of values, a current row,
// and the edit cycle of a dataset:
//
//   browse --edit()/setField()--> edit   --post()--> browse (or cancel())
//   browse --append()/insert()--> insert --post()--> browse (or cancel())
//
// While a row is edited its values change in place (a grid and its footer sums
// show them at once); cancel() puts the row back. Moving to another row posts
// a pending edit first, and a refused post keeps the row where it is.
//
// Null is an invalid QVariant, as everywhere in the data layer.
//
// The set can remember what changed since it was loaded (rowStatus(),
// deletedRows()) and, when bound to a table with setUpdateTable(), write the
// changes itself: at each post() and remove() (immediate mode, the way a
// catalogue or a code list is edited) or all together in applyUpdates() (batch
// mode, the way the lines of a bill are written at save, inside the caller's
// transaction). Without a table it is a plain memory table.
//
// Report grids load a query once: load() shares the query's rows without
// copying them (implicit sharing) until a row is changed.
//
// No widgets here: the front-desk rules and the bill framework use record sets
// without a screen. Grids follow a record set through RecordSet::Observer.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class Connection;
class Query;

enum class FieldType {
    Variant, // kept as assigned
    Text,    // QString
    Integer, // qlonglong; text is converted ("" gives Null)
    Float,   // double; text is converted ("" gives Null)
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::Variant;
};

class RecordSet final {
  public:
    enum class State { Browse, Edit, Insert };
    enum class RowStatus { Unchanged, Inserted, Modified };
    enum class UpdateMode { Immediate, Batch };

    // What a grid (or any other view) needs to follow the set. Row numbers are
    // those after the change, except in recordsAboutToBeRemoved.
    //
    // Removing a row (remove(), cancel() of a new row) sends
    // recordsAboutToBeRemoved while the rows are still there, then
    // recordsRemoved once they are gone and the set is consistent again (its
    // current row and state already the new ones), then the state and current
    // row notices. Observers must not change the set from these notices.
    class Observer {
      public:
        virtual ~Observer() = default;
        // Fields or all rows replaced (load, close, setFields, endUpdate).
        virtual void recordSetReset() {}
        virtual void recordsInserted(int first, int last) {}
        // Rows first..last are about to go; they are still present.
        virtual void recordsAboutToBeRemoved(int first, int last) {}
        virtual void recordsRemoved(int first, int last) {}
        // column -1: the whole row.
        virtual void recordChanged(int row, int column) {}
        virtual void currentRecordChanged(int row) {}
        virtual void recordSetStateChanged() {}
        // The set is going away: forget it (it no longer needs removeObserver).
        virtual void recordSetDestroyed() {}
    };

    RecordSet();
    explicit RecordSet(const QList<FieldDef>& fields);
    ~RecordSet();
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    // Structure ------------------------------------------------------------------

    // Declares the fields and opens the set empty (any rows are dropped).
    void setFields(const QList<FieldDef>& fields);
    // Adds a field at the end (Null in every row); an existing name is kept.
    void addField(const FieldDef& field);
    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int column) const { return m_fields[column].name; }
    FieldType fieldType(int column) const { return m_fields[column].type; }
    QStringList fieldNames() const;
    // -1 when there is no such field.
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    // Loading --------------------------------------------------------------------

    // The fields and all rows of an open query. Fields declared before keep
    // their type (values are converted to it) and declared fields that the
    // query lacks follow the query's fields as extra (calculated) columns,
    // Null in every row. The first row becomes current; nothing is pending.
    void load(const Query& query);
    // Plain rows in field order (each row is padded or cut to the field count),
    // converted to the declared types.
    void loadRows(const QVector<QVector<QVariant>>& rows);
    // Adds further rows of the same query at the end (a next page; in field
    // order, padded or cut like loadRows). They count as loaded: nothing
    // becomes pending and the current row stays (the first row becomes
    // current when the set was empty). Observers hear one recordsInserted.
    void appendRows(const QVector<QVector<QVariant>>& rows);
    // Closed: no rows; a grid over it shows nothing. Fields are kept.
    void close();
    bool isOpen() const { return m_open; }
    // Drops every row without remembering them as deleted; nothing is pending.
    void clear();

    // Rows and the current row ------------------------------------------------------

    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The current row, -1 when the set is empty.
    int recNo() const { return m_cur; }
    // Moving posts a pending edit first; false (and no move) when that post is
    // refused or the row does not exist.
    bool seek(int row);
    bool first();
    bool last();
    // next() on the last row sets eof() and stays; prior() on the first sets bof().
    bool next();
    bool prior();
    bool eof() const { return m_eof || m_rows.isEmpty(); }
    bool bof() const { return m_bof || m_rows.isEmpty(); }

    // Values ------------------------------------------------------------------------

    // Fast access for grids: no checks beyond Qt's own.
    const QVariant& value(int row, int column) const { return m_rows[row][column]; }
    const QVector<QVariant>& row(int r) const { return m_rows[r]; }
    const QVector<QVector<QVariant>>& rows() const { return m_rows; }
    // The current row's value; throws SqlError for an unknown field or when
    // there is no current row.
    QVariant field(const QString& name) const;
    QString fieldText(const QString& name) const { return field(name).toString(); }
    double fieldFloat(const QString& name) const; // Null and non-numbers as 0
    bool isNull(const QString& name) const { return !field(name).isValid(); }
    // Sets a value of the current row, converted to the field's type (a text
    // that is no number throws ConvertError). In browse state the row enters
    // edit first. onFieldChange runs when the value really changed.
    void setField(const QString& name, const QVariant& value);
    void setField(int column, const QVariant& value);

    // Edit cycle --------------------------------------------------------------------

    State state() const { return m_state; }
    bool isEditing() const { return m_state != State::Browse; }
    // True while the row in edit or insert has values that differ from before.
    bool isModified() const { return m_modified; }
    // The current row enters edit (nothing when editing already; throws
    // SqlError on an empty set).
    void edit();
    // Posts a pending edit, then adds a row at the end (append) or before the
    // current row (insert), makes it current and runs onNewRecord. Nothing
    // happens when the pending post is refused.
    void append();
    void insert();
    // beforePost may refuse (false: the row stays in edit). In immediate mode
    // the row is written to the table; a database error throws SqlError and
    // the row stays in edit. Then afterPost runs. True when posted (also when
    // there was nothing to post).
    bool post();
    // Edit: the row's values come back; insert: the new row goes away.
    void cancel();
    // Deletes the current row (in insert state: cancels the new row).
    // beforeDelete may refuse (false). In immediate mode the row is deleted
    // from the table first (SqlError leaves it in place). Then afterDelete.
    bool remove();

    // Searching and sums --------------------------------------------------------------

    // First row from `from` whose field equals the value (numbers compare as
    // numbers, everything else as text); -1 when none.
    int indexOf(const QString& field, const QVariant& value, int from = 0,
                Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // Moves to the first matching row; false (no move) when none.
    bool locate(const QString& field, const QVariant& value, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    // Sum over all rows; Null and values that are no number count 0.
    double sum(const QString& field) const;
    double sum(int column) const;

    // Changes since loading -------------------------------------------------------------

    RowStatus rowStatus(int row) const;
    // The values (as loaded) of loaded rows that were removed.
    QVector<QVector<QVariant>> deletedRows() const;
    bool hasPendingUpdates() const;
    // Back to the rows as loaded (or last accepted); a pending edit is cancelled.
    void cancelUpdates();
    // The present rows become the loaded state: nothing is pending.
    void acceptUpdates();

    // Writing to a table ------------------------------------------------------------------

    // Binds the set to a table: keyFields find a row (with their values as
    // loaded), columns are the fields written (empty: every field whose name
    // does not begin with "_"). Names must be plain identifiers (SqlError).
    void setUpdateTable(Connection* conn, const QString& table, const QStringList& keyFields, UpdateMode mode,
                        const QStringList& columns = {});
    // Batch mode: writes the removed, changed and new rows (in that order) in
    // the connection's open transaction, then acceptUpdates(). A database error
    // throws SqlError and leaves everything pending. Posts a pending edit first
    // (false: refused, nothing written).
    bool applyUpdates();

    // Screen updates ----------------------------------------------------------------------

    // Bulk changes without screen updates: observers hear nothing in between and
    // get one reset at the end. Nests.
    void beginUpdate();
    void endUpdate();

    void addObserver(Observer* observer);
    void removeObserver(Observer* observer);

    // Event handlers of the window (all optional) ------------------------------------------

    std::function<void(RecordSet&)> onNewRecord;                         // defaults of a new row
    std::function<void(RecordSet&, const QString& field)> onFieldChange; // after a value changed
    std::function<bool(RecordSet&)> beforePost;                          // false refuses
    std::function<void(RecordSet&)> afterPost;
    std::function<bool(RecordSet&)> beforeDelete; // false refuses
    std::function<void(RecordSet&)> afterDelete;
    std::function<void(RecordSet&)> afterScroll; // the current row moved
    std::function<void(RecordSet&)> onStateChange;

  private:
    struct Binding {
        Connection* conn = nullptr;
        QString table;
        QStringList keys;
        QStringList columns;
        UpdateMode mode = UpdateMode::Immediate;
    };

    int requireField(const QString& name) const;
    void requireCurrent() const;
    QVariant convert(int column, const QVariant& value) const;
    void rebuildIndex();
    void convertColumns(int columns);
    void reopen();
    void ensureTracking();
    void setState(State s);
    void announceState();
    void moveTo(int row);
    void addNewRow(int at);
    void removeRowAt(int row);
    QStringList writtenColumns() const;
    void writeInsert(const QVector<QVariant>& row);
    void writeUpdate(const QVector<QVariant>& row, const QVector<QVariant>& original);
    void writeDelete(const QVector<QVariant>& original);

    template <typename F> void notify(F f) {
        if (m_updateLevel == 0)
            for (Observer* o : m_observers)
                f(o);
    }

    QVector<FieldDef> m_fields;
    QHash<QString, int> m_index; // lower-case name -> column
    QVector<QVector<QVariant>> m_rows;
    int m_cur = -1;
    bool m_eof = false;
    bool m_bof = false;
    bool m_open = true;

    State m_state = State::Browse;
    bool m_modified = false;
    QVector<QVariant> m_saved; // the row as it was before edit

    // Change tracking, created at the first change: m_origin[i] is the index
    // in m_original of row i (-1 for a new row); m_status[i] its status.
    bool m_tracking = false;
    QVector<QVector<QVariant>> m_original;
    QVector<int> m_origin;
    QVector<RowStatus> m_status;
    QVector<int> m_deleted; // indexes in m_original

    Binding m_binding;
    bool m_bound = false;

    int m_updateLevel = 0;
    QList<Observer*> m_observers;
};
