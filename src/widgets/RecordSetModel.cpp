/*
 * Connects a RecordSet to Qt's item views: the model registers as the set's observer and turns
 * each notice into the matching model reset, row insert, row removal or dataChanged, while m_rows
 * keeps the count the views were told. Cells are read straight from the set and formatted through
 * the per-column DisplayFormats built in setColumns; resolveFields maps each column to a field
 * index and runs whenever the set or the columns change. Every reset and removal is bracketed by
 * rowsLeaving and rowsLeft so a grid can drop a cell editor first, and valuesChanged follows each
 * change.
 */
#include "widgets/RecordSetModel.h"

#include "db/SqlError.h"

#include <algorithm>

RecordSetModel::RecordSetModel(QObject* parent) : QAbstractTableModel(parent) {}

RecordSetModel::~RecordSetModel() {
    // Without this the set would go on calling a destroyed model.
    if (m_rs)
        m_rs->removeObserver(this);
}

void RecordSetModel::setRecordSet(RecordSet* rs) {
    if (rs == m_rs)
        return;
    // On an empty model this still sends rowsLeaving(0, 0); std::max keeps the range from becoming
    // (0, -1).
    emit rowsLeaving(0, std::max(0, m_rows - 1));
    beginResetModel();
    if (m_rs)
        m_rs->removeObserver(this);
    m_rs = rs;
    if (m_rs)
        m_rs->addObserver(this);
    // Field indexes belong to one set, so they are looked up again once m_rs is the new set.
    resolveFields();
    m_rows = m_rs ? m_rs->recordCount() : 0;
    // The current row is taken from the set so the row header mark matches it from the start.
    m_current = m_rs ? m_rs->recNo() : -1;
    endResetModel();
    emit rowsLeft();
    emit valuesChanged();
    emit currentMoved(m_current);
}

void RecordSetModel::setColumns(const QVector<GridColumn>& columns) {
    emit rowsLeaving(0, std::max(0, m_rows - 1));
    beginResetModel();
    m_columns = columns;
    // Formats are parsed once here, so data() never parses a format while painting.
    m_formats.clear();
    for (const GridColumn& c : m_columns)
        m_formats.push_back(DisplayFormat(c.format));
    resolveFields();
    endResetModel();
    emit rowsLeft();
    emit valuesChanged();
}

void RecordSetModel::resolveFields() {
    m_fieldOf.clear();
    for (const GridColumn& c : m_columns)
        m_fieldOf.push_back(m_rs && !c.field.isEmpty() ? m_rs->fieldIndex(c.field) : -1);
}

QVariant RecordSetModel::value(int row, int column) const {
    const int f = fieldOf(column);
    // Both counts are checked: between a removal and recordsRemoved the set can already be shorter
    // than the rows the views know.
    if (!m_rs || f < 0 || row < 0 || row >= m_rows || row >= m_rs->recordCount())
        return {};
    return m_rs->value(row, f);
}

QString RecordSetModel::text(int row, int column) const {
    const int f = fieldOf(column);
    if (!m_rs || f < 0 || row < 0 || row >= m_rows || row >= m_rs->recordCount())
        return {};
    return m_formats[column].text(m_rs->value(row, f));
}

int RecordSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int RecordSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(row, col);
    case Qt::EditRole: {
        const QVariant v = value(row, col);
        // A double is edited as general number text, not through the column's display format.
        if (v.typeId() == QMetaType::Double)
            return GeneralNumberText(v.toDouble());
        return v.toString();
    }
    case Qt::TextAlignmentRole: {
        const Qt::Alignment a = m_columns[col].alignment;
        // An explicit alignment is kept and gets vertical centring only when it has no vertical
        // part: AlignRight becomes AlignRight|AlignVCenter, AlignRight|AlignTop stays as it is.
        if (a != Qt::Alignment())
            return QVariant::fromValue(a |
                                       ((a & Qt::AlignVertical_Mask) ? Qt::Alignment() : Qt::AlignVCenter));
        // Without one, a numeric format or a numeric value in this cell aligns right, anything
        // else left.
        const bool number = m_formats[col].isNumeric() || IsNumberVariant(value(row, col));
        return QVariant::fromValue((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole:
        if (m_rowColor && m_rs && row < m_rs->recordCount()) {
            const QColor c = m_rowColor(*m_rs, row);
            if (c.isValid())
                return c;
        }
        return {};
    default:
        return {};
    }
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size())
            return {};
        const GridColumn& c = m_columns[section];
        switch (role) {
        case Qt::DisplayRole:
            // A '|' in a title breaks it into lines, e.g. "数量|合计" shows on two lines.
            return QString(c.title).replace(u'|', u'\n');
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(c.titleAlignment | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            return c.titleColor.isValid() ? QVariant(c.titleColor) : QVariant();
        default:
            return {};
        }
    }
    // Vertical header: with the indicator on, only the current row shows a mark, "*" while the set
    // is inserting a row.
    if (role == Qt::DisplayRole && m_indicator) {
        if (section != m_current)
            return QString();
        if (m_rs && m_rs->state() == RecordSet::State::Insert)
            return QStringLiteral("*");
        return QStringLiteral("▶");
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags RecordSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A cell is editable only when the model and its column are both writable and the column maps
    // to a field.
    if (!m_readOnly && !m_columns[index.column()].readOnly && fieldOf(index.column()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecordSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !m_rs)
        return false;
    const int f = fieldOf(index.column());
    if (f < 0)
        return false;
    // The set moves to the edited row first; when the move is refused nothing is written.
    if (m_rs->recNo() != index.row() && !m_rs->seek(index.row()))
        return false;
    try {
        m_rs->setField(f, value);
    } catch (const ConvertError&) {
        return false; // the old value stays
    }
    return true;
}

// Observer -------------------------------------------------------------------------

void RecordSetModel::recordSetReset() {
    // A reset may bring different fields, so columns are resolved again before the new count is
    // read.
    emit rowsLeaving(0, std::max(0, m_rows - 1));
    beginResetModel();
    resolveFields();
    m_rows = m_rs ? m_rs->recordCount() : 0;
    endResetModel();
    emit rowsLeft();
    emit valuesChanged();
}

void RecordSetModel::recordsInserted(int first, int last) {
    beginInsertRows({}, first, last);
    m_rows += last - first + 1;
    endInsertRows();
    emit valuesChanged();
}

void RecordSetModel::recordsAboutToBeRemoved(int first, int last) {
    // A repeated notice, or a range outside the rows the views know, is left to recordsRemoved,
    // which then brackets the removal itself.
    if (m_removing || first < 0 || last < first || last >= m_rows)
        return; // recordsRemoved does it all
    emit rowsLeaving(first, last);
    beginRemoveRows({}, first, last);
    // Set after beginRemoveRows so recordsRemoved knows to close the bracket, not open a new one.
    m_removing = true;
}

void RecordSetModel::recordsRemoved(int first, int last) {
    if (m_removing) {
        m_removing = false;
        // The count drops between begin and end: removing rows 3..5 takes 3 off m_rows.
        m_rows -= last - first + 1;
        endRemoveRows();
    } else {
        // Without a notice before: the rows are gone already, so data() reads
        // nothing for the rows past the set's end meanwhile.
        emit rowsLeaving(first, last);
        beginRemoveRows({}, first, last);
        m_rows -= last - first + 1;
        endRemoveRows();
    }
    emit rowsLeft();
    emit valuesChanged();
}

void RecordSetModel::recordChanged(int row, int column) {
    // column is a field index of the set; every grid column that shows that field is repainted,
    // and -1 repaints the whole row.
    if (row < 0 || row >= m_rows || m_columns.isEmpty())
        return;
    if (column < 0) {
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    } else {
        for (int c = 0; c < m_columns.size(); ++c)
            if (m_fieldOf[c] == column)
                emit dataChanged(index(row, c), index(row, c));
    }
    emit valuesChanged();
}

void RecordSetModel::currentRecordChanged(int row) {
    const int before = m_current;
    m_current = row;
    if (m_indicator) {
        // Both the old and the new row header are repainted so the mark moves.
        if (before >= 0 && before < m_rows)
            emit headerDataChanged(Qt::Vertical, before, before);
        if (row >= 0 && row < m_rows)
            emit headerDataChanged(Qt::Vertical, row, row);
    }
    emit currentMoved(row);
}

void RecordSetModel::recordSetStateChanged() {
    // The current row header is repainted so its mark can switch between "▶" and "*".
    if (m_indicator && m_current >= 0 && m_current < m_rows)
        emit headerDataChanged(Qt::Vertical, m_current, m_current);
    emit editStateChanged();
}

void RecordSetModel::recordSetDestroyed() {
    // The set is going away, so the model empties itself without calling removeObserver on it.
    emit rowsLeaving(0, std::max(0, m_rows - 1));
    beginResetModel();
    m_rs = nullptr;
    resolveFields();
    m_rows = 0;
    m_current = -1;
    endResetModel();
    emit rowsLeft();
    emit valuesChanged();
}
