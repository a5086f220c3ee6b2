/*
 * Keeps named, typed columns with a case-insensitive name index, rows of QVariant values, a
 * current row, and the browse/edit/insert cycle over them. load(), loadRows() and appendRows()
 * convert incoming values to the declared types, and all but appendRows() end in reopen(), which
 * resets the state, drops change tracking and notifies observers. The first change calls
 * ensureTracking(), which copies the rows into m_original; m_origin, m_status and m_deleted then
 * relate each present row to that copy. With setUpdateTable(), post() and remove() write each
 * change at once (immediate mode), or applyUpdates() writes them all later (batch mode). Observer
 * notices go through notify() and are held back while beginUpdate() levels are open; the
 * std::function hooks run regardless.
 */
#include "db/RecordSet.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlError.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Only the listed integer and floating types count as numbers; Bool, Char and numeric-looking text
// do not, so sameValue() compares those as text.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// A value as a number for sums: numbers as they are, numeric text read,
// anything else (Null included) 0.
double numberOf(const QVariant& v) {
    if (!v.isValid())
        return 0;
    // Gives the same result as the isNumber branch below; Double is only checked before the
    // switch.
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    if (isNumber(v))
        return v.toDouble();
    // Text is trimmed first, so " 12.5 " adds 12.5; text that does not read, or reads as infinity
    // or NaN, adds 0.
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

// Null equals only Null. Two numbers compare as doubles, so qlonglong 3 equals double 3.0.
// Anything else compares as text under cs, so the number 3 matches "3" but not "3.0".
bool sameValue(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs) {
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && !b.isValid();
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    return a.toString().compare(b.toString(), cs) == 0;
}

// Exactly equal for the purpose of "did the value change": same Null-ness,
// same type family and value.
bool unchanged(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && !b.isValid();
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    // A number never counts as the same as a non-number, so text "5" replacing the number 5 is a
    // change.
    if (isNumber(a) != isNumber(b))
        return false;
    return a == b;
}

// Allows ASCII letters, digits and underscore, not starting with a digit. The write* methods put
// these names straight into the SQL text, so any other name is rejected.
bool isIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

void requireIdentifier(const QString& name) {
    if (!isIdentifier(name))
        throw SqlError(QStringLiteral("无效的名称：%1").arg(name));
}

// The type that convertColumns() and appendRows() accept as already right; Variant maps to
// UnknownType, and callers skip Variant columns before asking.
int wantedType(FieldType type) {
    switch (type) {
    case FieldType::Text:
        return QMetaType::QString;
    case FieldType::Integer:
        return QMetaType::LongLong;
    case FieldType::Float:
        return QMetaType::Double;
    case FieldType::Variant:
        break;
    }
    return QMetaType::UnknownType;
}

// Converting for load(): values that do not convert stay as they are.
QVariant convertLenient(FieldType type, const QVariant& v) {
    if (!v.isValid())
        return v;
    switch (type) {
    case FieldType::Variant:
        return v;
    case FieldType::Text:
        // Any value becomes text; only values already QString are kept as they are.
        return v.typeId() == QMetaType::QString ? v : QVariant(v.toString());
    case FieldType::Integer: {
        if (v.typeId() == QMetaType::LongLong)
            return v;
        bool ok = false;
        // "12" becomes qlonglong 12, while "abc" fails and stays a QString in the Integer column
        // instead of throwing.
        const qlonglong n = v.toLongLong(&ok);
        return ok ? QVariant(n) : v;
    }
    case FieldType::Float: {
        if (v.typeId() == QMetaType::Double)
            return v;
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(d) : v;
    }
    }
    return v;
}

} // namespace

RecordSet::RecordSet() = default;

RecordSet::RecordSet(const QList<FieldDef>& fields) {
    setFields(fields);
}

RecordSet::~RecordSet() {
    // The list is copied and cleared before the loop, so an observer that calls removeObserver()
    // from recordSetDestroyed() does not change the list being walked.
    const QList<Observer*> observers = m_observers;
    m_observers.clear();
    for (Observer* o : observers)
        o->recordSetDestroyed();
}

// Structure ------------------------------------------------------------------------

void RecordSet::setFields(const QList<FieldDef>& fields) {
    // Replaces the fields, drops every row, and lets reopen() reset the state and send the reset
    // notice.
    m_fields = QVector<FieldDef>(fields.begin(), fields.end());
    rebuildIndex();
    m_rows.clear();
    reopen();
}

void RecordSet::addField(const FieldDef& field) {
    // Names compare case-insensitively, so adding "NAME" beside "name" does nothing.
    if (hasField(field.name))
        return;
    m_fields.push_back(field);
    rebuildIndex();
    // Every row, every before-image and the saved row are widened to the new count, so the new
    // column index is valid in all of them; an empty m_saved (no edit pending) stays empty.
    const int n = fieldCount();
    for (auto& r : m_rows)
        r.resize(n);
    for (auto& r : m_original)
        r.resize(n);
    if (!m_saved.isEmpty())
        m_saved.resize(n);
    notify([](Observer* o) { o->recordSetReset(); });
}

QStringList RecordSet::fieldNames() const {
    QStringList names;
    names.reserve(m_fields.size());
    for (const FieldDef& f : m_fields)
        names << f.name;
    return names;
}

int RecordSet::fieldIndex(const QString& name) const {
    // Lower-casing the key makes "Name" and "NAME" find the same column.
    return m_index.value(name.toLower(), -1);
}

void RecordSet::rebuildIndex() {
    m_index.clear();
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString key = m_fields[i].name.toLower();
        if (!m_index.contains(key)) // a name given twice finds the first
            m_index.insert(key, i);
    }
}

// Loading --------------------------------------------------------------------------

void RecordSet::load(const Query& query) {
    // A copy of the fields declared before the load, since m_fields is replaced below.
    const QVector<FieldDef> declared = m_fields;
    auto declaredType = [&](const QString& name, bool* found) {
        for (const FieldDef& f : declared)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
                *found = true;
                return f.type;
            }
        *found = false;
        return FieldType::Variant;
    };

    QVector<FieldDef> fields;
    const QStringList names = query.fieldNames();
    for (const QString& name : names) {
        bool found = false;
        // A query column takes the declared type of the field with the same name, and Variant
        // otherwise.
        fields.push_back({name, declaredType(name, &found)});
    }
    const int queryFields = int(fields.size());
    // Example: declared qty Float and total Float, query columns id and qty, gives id Variant, qty
    // Float, total Float. queryFields is 2, and each row is padded with a Null total.
    for (const FieldDef& f : declared)
        if (!names.contains(f.name, Qt::CaseInsensitive))
            fields.push_back(f);
    m_fields = fields;
    rebuildIndex();

    m_rows = query.rows(); // shared, not copied
    const int n = fieldCount();
    // Padding happens only when extra declared columns exist, so rows otherwise stay shared with
    // the query.
    if (n != queryFields)
        for (auto& r : m_rows)
            r.resize(n);
    // Only the query's own columns are converted; the extra columns hold Null only.
    convertColumns(queryFields);
    reopen();
}

void RecordSet::convertColumns(int columns) {
    // Rows shared with a query stay shared unless a value really changes type.
    const auto& rows = std::as_const(m_rows);
    for (int c = 0; c < columns; ++c) {
        const FieldType t = m_fields[c].type;
        if (t == FieldType::Variant)
            continue;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QVariant& v = rows[r][c];
            // Null and values already of the wanted type are skipped without any conversion.
            if (!v.isValid() || v.typeId() == wantedType(t))
                continue;
            const QVariant converted = convertLenient(t, v);
            // A failed lenient conversion returns the same type, so nothing is written: in an
            // Integer column "abc" stays, while in a Text column int 5 becomes "5".
            if (converted.typeId() != v.typeId())
                m_rows[r][c] = converted;
        }
    }
}

void RecordSet::loadRows(const QVector<QVector<QVariant>>& rows) {
    m_rows = rows;
    const int n = fieldCount();
    for (qsizetype r = 0; r < m_rows.size(); ++r)
        if (std::as_const(m_rows)[r].size() != n)
            m_rows[r].resize(n);
    convertColumns(n);
    reopen();
}

void RecordSet::appendRows(const QVector<QVector<QVariant>>& rows) {
    // An empty page returns before any notice or reservation.
    if (rows.isEmpty())
        return;
    const int first = recordCount();
    const int n = fieldCount();
    // Example: with capacity 100, 100 rows and 50 more arriving, the reservation is max(150, 200)
    // = 200.
    if (m_rows.capacity() < first + rows.size()) // page after page: grow geometrically
        m_rows.reserve(std::max<qsizetype>(first + rows.size(), 2 * m_rows.capacity()));
    // Each row is taken by value, so padding and converting it leaves the caller's rows alone.
    for (QVector<QVariant> r : rows) {
        if (r.size() != n)
            r.resize(n);
        for (int c = 0; c < n; ++c) {
            const FieldType t = m_fields[c].type;
            if (t != FieldType::Variant && r[c].isValid() && r[c].typeId() != wantedType(t))
                r[c] = convertLenient(t, r[c]);
        }
        m_rows.push_back(std::move(r));
        // While tracking, an appended row also gets its own before-image and the status Unchanged,
        // so it counts as loaded and not as inserted.
        if (m_tracking) {
            m_original.push_back(m_rows.back());
            m_origin.push_back(int(m_original.size()) - 1);
            m_status.push_back(RowStatus::Unchanged);
        }
    }
    const int last = recordCount() - 1;
    notify([first, last](Observer* o) { o->recordsInserted(first, last); });
    // Only a set with no current row (empty before) opens and moves to the first appended row;
    // otherwise the current row stays.
    if (m_cur < 0) {
        m_open = true;
        moveTo(0);
    }
}

void RecordSet::close() {
    m_rows.clear();
    // reopen() marks the set open, so m_open is set false afterwards and a second reset tells
    // observers the set is now closed.
    reopen();
    m_open = false;
    notify([](Observer* o) { o->recordSetReset(); });
}

void RecordSet::clear() {
    // Because reopen() clears the tracking, the dropped rows never appear in deletedRows().
    m_rows.clear();
    reopen();
}

void RecordSet::reopen() {
    // Everything pending is forgotten here: the edit state, the saved row and all change tracking.
    // The current row becomes 0, or -1 when there are no rows.
    m_open = true;
    m_state = State::Browse;
    m_modified = false;
    m_saved.clear();
    m_tracking = false;
    m_original.clear();
    m_origin.clear();
    m_status.clear();
    m_deleted.clear();
    m_cur = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_bof = false;
    notify([](Observer* o) { o->recordSetReset(); });
    notify([this](Observer* o) { o->currentRecordChanged(m_cur); });
    // afterScroll runs only when a row is current.
    if (m_cur >= 0 && afterScroll)
        afterScroll(*this);
}

// Navigation -----------------------------------------------------------------------

void RecordSet::moveTo(int row) {
    // The flags are cleared even when the row stays, so first() and last() set theirs only after
    // their seek.
    m_eof = m_bof = false;
    if (row == m_cur)
        return;
    m_cur = row;
    notify([row](Observer* o) { o->currentRecordChanged(row); });
    if (afterScroll)
        afterScroll(*this);
}

bool RecordSet::seek(int row) {
    // An out-of-range row is refused before any post. Seeking the current row does not post, so
    // the edit stays open.
    if (row < 0 || row >= recordCount())
        return false;
    if (row != m_cur && isEditing() && !post())
        return false;
    moveTo(row);
    return true;
}

bool RecordSet::first() {
    if (isEmpty())
        return false;
    if (!seek(0))
        return false;
    m_bof = true;
    return true;
}

bool RecordSet::last() {
    if (isEmpty())
        return false;
    if (!seek(recordCount() - 1))
        return false;
    m_eof = true;
    return true;
}

bool RecordSet::next() {
    if (isEmpty())
        return false;
    // On the last row the pending edit is still posted (a refusal returns false and leaves eof
    // unchanged). Example: with 3 rows and row 2 current, next() posts, sets eof and stays on row
    // 2.
    if (m_cur >= recordCount() - 1) {
        if (isEditing() && !post())
            return false;
        m_eof = true;
        return false;
    }
    return seek(m_cur + 1);
}

bool RecordSet::prior() {
    if (isEmpty())
        return false;
    // The same as next() at the other end: on row 0 the pending edit is posted, then bof is set.
    if (m_cur <= 0) {
        if (isEditing() && !post())
            return false;
        m_bof = true;
        return false;
    }
    return seek(m_cur - 1);
}

// Values ---------------------------------------------------------------------------

int RecordSet::requireField(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0)
        throw SqlError(QStringLiteral("字段 %1 不存在").arg(name));
    return i;
}

void RecordSet::requireCurrent() const {
    // m_cur is -1 on an empty set, and reading a value then throws instead of indexing.
    if (m_cur < 0 || m_cur >= recordCount())
        throw SqlError(QStringLiteral("没有当前记录"));
}

QVariant RecordSet::field(const QString& name) const {
    const int c = requireField(name);
    requireCurrent();
    return m_rows[m_cur][c];
}

double RecordSet::fieldFloat(const QString& name) const {
    // Null gives 0, text " 4.5 " gives 4.5, and "abc" gives 0.
    return numberOf(field(name));
}

QVariant RecordSet::convert(int column, const QVariant& value) const {
    // Unlike convertLenient(), this is strict: text that does not convert throws instead of being
    // kept. Invalid values, and values that report isNull(), are stored as Null.
    if (!value.isValid() || value.isNull())
        return {};
    switch (m_fields[column].type) {
    case FieldType::Variant:
        return value;
    case FieldType::Text:
        return value.toString();
    case FieldType::Integer: {
        // Numbers are rounded half away from zero by llround: 2.5 gives 3 and -2.5 gives -3.
        if (isNumber(value))
            return QVariant(qlonglong(std::llround(value.toDouble())));
        // Text is trimmed and blank text is Null. "12" gives 12, but "12.5" throws ConvertError
        // because toLongLong rejects a fraction.
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return {};
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (!ok)
            throw ConvertError(QStringLiteral("'%1' 不是有效的整数").arg(t));
        return n;
    }
    case FieldType::Float: {
        if (isNumber(value))
            return value.toDouble();
        // Blank text is Null. Text that does not read, or reads as infinity or NaN, throws
        // ConvertError.
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return {};
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw ConvertError(QStringLiteral("'%1' 不是有效的数值").arg(t));
        return d;
    }
    }
    return value;
}

void RecordSet::setField(const QString& name, const QVariant& value) {
    setField(requireField(name), value);
}

void RecordSet::setField(int column, const QVariant& value) {
    if (column < 0 || column >= fieldCount())
        throw SqlError(QStringLiteral("字段序号 %1 超出范围").arg(column));
    requireCurrent();
    // Converting before edit() means a ConvertError leaves a row in browse state untouched.
    const QVariant v = convert(column, value);
    if (m_state == State::Browse)
        edit();
    // An equal value leaves the row in edit state but changes neither m_modified nor the hooks:
    // setting 5 on a Float holding 5.0 is no change.
    if (unchanged(m_rows[m_cur][column], v))
        return;
    m_rows[m_cur][column] = v;
    m_modified = true;
    const int row = m_cur;
    notify([row, column](Observer* o) { o->recordChanged(row, column); });
    if (onFieldChange)
        onFieldChange(*this, m_fields[column].name);
}

// Edit cycle -----------------------------------------------------------------------

void RecordSet::setState(State s) {
    // Setting the same state again sends no notice and runs no hook.
    if (m_state == s)
        return;
    m_state = s;
    announceState();
}

void RecordSet::announceState() {
    notify([](Observer* o) { o->recordSetStateChanged(); });
    if (onStateChange)
        onStateChange(*this);
}

void RecordSet::ensureTracking() {
    if (m_tracking)
        return;
    m_tracking = true;
    // The copy shares the row data (Qt implicit sharing) until a row is written. Each row maps to
    // its own before-image and starts Unchanged.
    m_original = m_rows;
    const int n = recordCount();
    m_origin.resize(n);
    for (int i = 0; i < n; ++i)
        m_origin[i] = i;
    m_status = QVector<RowStatus>(n, RowStatus::Unchanged);
    m_deleted.clear();
}

void RecordSet::edit() {
    if (m_state != State::Browse)
        return;
    requireCurrent();
    ensureTracking();
    // The before-image used by cancel(), and by post() for a row that has no loaded image.
    m_saved = m_rows[m_cur];
    m_modified = false;
    setState(State::Edit);
}

void RecordSet::append() {
    if (isEditing() && !post())
        return;
    addNewRow(recordCount());
}

void RecordSet::insert() {
    if (isEditing() && !post())
        return;
    // On an empty set the new row goes at 0.
    addNewRow(m_cur < 0 ? 0 : m_cur);
}

void RecordSet::addNewRow(int at) {
    ensureTracking();
    // An all-Null row marked by origin -1 and status Inserted. m_saved is cleared because
    // cancelling a new row removes it instead of restoring it.
    m_rows.insert(at, QVector<QVariant>(fieldCount()));
    m_origin.insert(at, -1);
    m_status.insert(at, RowStatus::Inserted);
    m_cur = at;
    m_eof = m_bof = false;
    m_saved.clear();
    m_modified = false;
    notify([at](Observer* o) { o->recordsInserted(at, at); });
    setState(State::Insert);
    notify([at](Observer* o) { o->currentRecordChanged(at); });
    if (onNewRecord)
        onNewRecord(*this);
    m_modified = false; // defaults alone are no change of the user's
    if (afterScroll)
        afterScroll(*this);
}

bool RecordSet::post() {
    if (m_state == State::Browse)
        return true;
    // A refusal returns before anything changes, so the row stays in edit or insert state.
    if (beforePost && !beforePost(*this))
        return false;
    ensureTracking();
    const int r = m_cur;
    // Immediate writing needs a bound table; an unbound set only records statuses.
    const bool immediate = m_bound && m_binding.mode == UpdateMode::Immediate;
    if (m_state == State::Insert) {
        if (immediate) {
            // If writeInsert() throws, nothing below runs and the row stays in insert state. On
            // success the row gets a before-image, so a later edit updates it by these key values.
            writeInsert(m_rows[r]);
            m_original.push_back(m_rows[r]);
            m_origin[r] = int(m_original.size()) - 1;
            m_status[r] = RowStatus::Unchanged;
        }
    } else if (m_modified) {
        if (immediate) {
            const int o = m_origin[r];
            // A row with no loaded image (origin -1) is keyed by its values from before this edit,
            // and keeps the status Inserted.
            writeUpdate(m_rows[r], o >= 0 ? m_original[o] : m_saved);
            if (o >= 0)
                m_original[o] = m_rows[r];
            m_status[r] = o >= 0 ? RowStatus::Unchanged : RowStatus::Inserted;
        } else if (m_status[r] == RowStatus::Unchanged) {
            m_status[r] = RowStatus::Modified;
        }
    }
    m_saved.clear();
    m_modified = false;
    setState(State::Browse);
    if (afterPost)
        afterPost(*this);
    return true;
}

void RecordSet::cancel() {
    if (m_state == State::Browse)
        return;
    const int r = m_cur;
    if (m_state == State::Insert) {
        notify([r](Observer* o) { o->recordsAboutToBeRemoved(r, r); });
        m_rows.remove(r);
        m_origin.remove(r);
        m_status.remove(r);
        // Example: with 5 rows and row 4 removed, 4 rows remain and row 3 becomes current;
        // removing the only row gives -1.
        m_cur = std::min(r, recordCount() - 1);
        m_modified = false;
        m_state = State::Browse; // announced once the removal is
        notify([r](Observer* o) { o->recordsRemoved(r, r); });
        announceState();
        const int c = m_cur;
        notify([c](Observer* o) { o->currentRecordChanged(c); });
        if (m_cur >= 0 && afterScroll)
            afterScroll(*this);
        return;
    }
    // The whole row comes back from the before-image, and recordChanged with column -1 tells
    // observers so.
    m_rows[r] = m_saved;
    m_saved.clear();
    m_modified = false;
    notify([r](Observer* o) { o->recordChanged(r, -1); });
    setState(State::Browse);
}

bool RecordSet::remove() {
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_cur < 0)
        return false;
    if (beforeDelete && !beforeDelete(*this))
        return false;
    // beforeDelete receives the set and may have moved or emptied it, so the current row is
    // checked again.
    if (m_cur < 0)
        return false;
    if (m_state == State::Edit) { // the row goes away: its edit with it
        m_rows[m_cur] = m_saved;
        m_saved.clear();
        m_modified = false;
        notify([r = m_cur](Observer* o) { o->recordChanged(r, -1); });
        setState(State::Browse);
    }
    ensureTracking();
    const int r = m_cur;
    const int o = m_origin[r];
    // The delete is keyed by the loaded image, or by the row itself for one with no image. If
    // writeDelete() throws, the row stays, but an edit undone above stays undone.
    if (m_bound && m_binding.mode == UpdateMode::Immediate)
        writeDelete(o >= 0 ? m_original[o] : m_rows[r]);
    else if (o >= 0)
        m_deleted.push_back(o);
    removeRowAt(r);
    if (afterDelete)
        afterDelete(*this);
    return true;
}

void RecordSet::removeRowAt(int r) {
    notify([r](Observer* o) { o->recordsAboutToBeRemoved(r, r); });
    m_rows.remove(r);
    m_origin.remove(r);
    m_status.remove(r);
    m_cur = std::min(r, recordCount() - 1);
    m_eof = m_bof = false;
    notify([r](Observer* o) { o->recordsRemoved(r, r); });
    const int c = m_cur;
    notify([c](Observer* o) { o->currentRecordChanged(c); });
    if (m_cur >= 0 && afterScroll)
        afterScroll(*this);
}

// Searching and sums -----------------------------------------------------------------

int RecordSet::indexOf(const QString& field, const QVariant& value, int from, Qt::CaseSensitivity cs) const {
    const int c = requireField(field);
    // A negative from starts at 0, and a from past the end gives -1. An unknown field throws even
    // on an empty set.
    for (int r = std::max(0, from); r < recordCount(); ++r)
        if (sameValue(m_rows[r][c], value, cs))
            return r;
    return -1;
}

bool RecordSet::locate(const QString& field, const QVariant& value, Qt::CaseSensitivity cs) {
    const int r = indexOf(field, value, 0, cs);
    // False also when the match is found but the post before moving is refused.
    return r >= 0 && seek(r);
}

double RecordSet::sum(const QString& field) const {
    return sum(requireField(field));
}

// The column is not range-checked; the name overload checks it through requireField().
double RecordSet::sum(int column) const {
    double s = 0;
    for (const auto& r : m_rows)
        s += numberOf(r[column]);
    return s;
}

// Changes since loading ------------------------------------------------------------------

RecordSet::RowStatus RecordSet::rowStatus(int row) const {
    // Before tracking starts nothing has changed, so every row is Unchanged.
    if (!m_tracking || row < 0 || row >= m_status.size())
        return RowStatus::Unchanged;
    return m_status[row];
}

QVector<QVector<QVariant>> RecordSet::deletedRows() const {
    QVector<QVector<QVariant>> out;
    for (int o : m_deleted)
        out.push_back(m_original[o]);
    return out;
}

bool RecordSet::hasPendingUpdates() const {
    // An edit with no real change is not pending, but an unposted new row always is.
    if (isEditing() && (m_modified || m_state == State::Insert))
        return true;
    if (!m_tracking)
        return false;
    if (!m_deleted.isEmpty())
        return true;
    return std::any_of(m_status.begin(), m_status.end(),
                       [](RowStatus s) { return s != RowStatus::Unchanged; });
}

void RecordSet::cancelUpdates() {
    // cancel() first removes an unposted new row or restores an edited one, before the rows are
    // replaced.
    cancel();
    if (!m_tracking)
        return;
    // The copy is taken before reopen() clears m_original. The old row number is restored only if
    // it still exists; otherwise row 0 stays current.
    const QVector<QVector<QVariant>> original = m_original;
    const int cur = m_cur;
    m_rows = original;
    reopen();
    if (cur >= 0 && cur < recordCount())
        moveTo(cur);
}

void RecordSet::acceptUpdates() {
    m_tracking = false;
    m_original.clear();
    m_origin.clear();
    m_status.clear();
    m_deleted.clear();
    if (isEditing()) // a row in edit keeps its own before-image
        ensureTracking();
}

// Writing to a table ----------------------------------------------------------------------

void RecordSet::setUpdateTable(Connection* conn, const QString& table, const QStringList& keyFields,
                               UpdateMode mode, const QStringList& columns) {
    // All names are checked before the connection and the keys; whether the columns exist as
    // fields is checked only when writing.
    requireIdentifier(table);
    for (const QString& k : keyFields)
        requireIdentifier(k);
    for (const QString& c : columns)
        requireIdentifier(c);
    if (!conn || keyFields.isEmpty())
        throw SqlError(QStringLiteral("更新表 %1 需要连接和关键字段").arg(table));
    m_binding = Binding{conn, table, keyFields, columns, mode};
    m_bound = true;
}

QStringList RecordSet::writtenColumns() const {
    QStringList cols;
    if (!m_binding.columns.isEmpty()) {
        cols = m_binding.columns;
    } else {
        // Names starting with "_" are left out, and a name given twice (in any case) is written
        // once.
        for (const FieldDef& f : m_fields)
            if (!f.name.startsWith(u'_') && !cols.contains(f.name, Qt::CaseInsensitive))
                cols << f.name;
    }
    for (const QString& c : cols) {
        // This check runs on every write, so in the automatic list any field name that is not an
        // identifier, one with a space for example, makes the write throw.
        requireIdentifier(c);
        requireField(c);
    }
    return cols;
}

void RecordSet::writeInsert(const QVector<QVariant>& row) {
    const QStringList cols = writtenColumns();
    QStringList params;
    for (const QString& c : cols)
        params << u':' + c;
    Query q(*m_binding.conn);
    // Example: columns id and name give "insert into t(id,name) values(:id,:name)".
    q.setSql(QStringLiteral("insert into %1(%2) values(%3)")
                 .arg(m_binding.table, cols.join(u','), params.join(u',')));
    for (const QString& c : cols)
        q.bind(c, row[fieldIndex(c)]);
    q.exec();
}

void RecordSet::writeUpdate(const QVector<QVariant>& row, const QVector<QVariant>& original) {
    const QStringList cols = writtenColumns();
    QStringList sets, where;
    for (const QString& c : cols)
        sets << c + QStringLiteral("=:") + c;
    // Key values are bound under "key_" names, so a key that is also a written column gets the old
    // value in the where clause, which lets a key change: "update t set id=:id,name=:name where
    // id=:key_id".
    for (const QString& k : m_binding.keys)
        where << k + QStringLiteral("=:key_") + k;
    Query q(*m_binding.conn);
    q.setSql(QStringLiteral("update %1 set %2 where %3")
                 .arg(m_binding.table, sets.join(u','), where.join(QStringLiteral(" and "))));
    for (const QString& c : cols)
        q.bind(c, row[fieldIndex(c)]);
    for (const QString& k : m_binding.keys)
        q.bind(QStringLiteral("key_") + k, original[requireField(k)]);
    q.exec();
    // No table row matched the old key values, so the SqlError carries the statement text.
    if (q.numRowsAffected() == 0)
        throw SqlError(QStringLiteral("要修改的记录已不存在"), q.sql());
}

void RecordSet::writeDelete(const QVector<QVariant>& original) {
    QStringList where;
    for (const QString& k : m_binding.keys)
        where << k + QStringLiteral("=:key_") + k;
    Query q(*m_binding.conn);
    q.setSql(
        QStringLiteral("delete from %1 where %2").arg(m_binding.table, where.join(QStringLiteral(" and "))));
    for (const QString& k : m_binding.keys)
        q.bind(QStringLiteral("key_") + k, original[requireField(k)]);
    // The number of rows affected is not checked here, so a delete that matches no row raises
    // nothing.
    q.exec();
}

bool RecordSet::applyUpdates() {
    if (!m_bound)
        throw SqlError(QStringLiteral("没有指定要更新的表"));
    if (isEditing() && !post())
        return false;
    // Without tracking no change was ever made, so there is nothing to write.
    if (!m_tracking)
        return true;
    // Deletes go first, then updates and inserts in row order. A throw skips acceptUpdates(), so
    // every change stays pending, including those already sent.
    for (int o : m_deleted)
        writeDelete(m_original[o]);
    for (int r = 0; r < recordCount(); ++r) {
        if (m_status[r] == RowStatus::Modified)
            writeUpdate(m_rows[r], m_original[m_origin[r]]);
        else if (m_status[r] == RowStatus::Inserted)
            writeInsert(m_rows[r]);
    }
    acceptUpdates();
    return true;
}

// Screen updates --------------------------------------------------------------------------

void RecordSet::beginUpdate() {
    ++m_updateLevel;
}

void RecordSet::endUpdate() {
    // An endUpdate() without a matching beginUpdate() does nothing; the outermost call sends one
    // reset and the current row.
    if (m_updateLevel == 0)
        return;
    if (--m_updateLevel == 0) {
        notify([](Observer* o) { o->recordSetReset(); });
        notify([this](Observer* o) { o->currentRecordChanged(m_cur); });
    }
}

void RecordSet::addObserver(Observer* observer) {
    // Null pointers and observers already in the list are ignored, so each observer hears each
    // notice once.
    if (observer && !m_observers.contains(observer))
        m_observers.push_back(observer);
}

void RecordSet::removeObserver(Observer* observer) {
    m_observers.removeAll(observer);
}
