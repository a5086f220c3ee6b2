#pragma once

// The table model of a DataGrid: the columns of a grid over the rows of a
// RecordSet. data() reads the value in place and formats it with the
// column's format, parsed once when the columns are set, so painting stays
// cheap with 100k rows. The model follows the record set as its observer;
// editing a cell writes through RecordSet::setField (the row enters edit).
//
// Rows leave the views while they still hold their data (beginRemoveRows at
// the set's about-to-remove notice), and rowsLeaving comes before that, so a
// grid can close a cell editor on those rows without writing its text: no
// typed text ever lands in the row that moves up into the removed one's place.

#include "db/RecordSet.h"
#include "widgets/DisplayFormat.h"
#include "widgets/GridColumn.h"

#include <QAbstractTableModel>
#include <QVector>
#include <functional>

class RecordSetModel final : public QAbstractTableModel, private RecordSet::Observer {
    Q_OBJECT
  public:
    explicit RecordSetModel(QObject* parent = nullptr);
    ~RecordSetModel() override;

    // Not owned. nullptr: no rows.
    void setRecordSet(RecordSet* rs);
    RecordSet* recordSet() const { return m_rs; }

    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return m_columns; }
    GridColumn& columnRef(int column) { return m_columns[column]; }
    // The record-set field of a grid column; -1 when it has none.
    int fieldOf(int column) const { return m_fieldOf.value(column, -1); }
    // The text a cell shows.
    QString text(int row, int column) const;
    QVariant value(int row, int column) const;

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    // The row header shows which row is current (and "*" for a new row).
    void setIndicator(bool on) { m_indicator = on; }
    using RowColor = std::function<QColor(const RecordSet&, int row)>;
    void setRowTextColor(RowColor fn) { m_rowColor = std::move(fn); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves the record set to the row and sets the field; false when the
    // move is refused or the text is no value of the field's type.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  signals:
    // The record set's current row moved (-1: none).
    void currentMoved(int row);
    // Any value, row or the whole set changed: footers recompute.
    void valuesChanged();
    void editStateChanged();
    // Rows first..last are about to leave the views (a removal, or every row
    // at a reset), before the views hear of it; rowsLeft when they are gone.
    void rowsLeaving(int first, int last);
    void rowsLeft();

  private:
    void resolveFields();
    void recordSetReset() override;
    void recordsInserted(int first, int last) override;
    void recordsAboutToBeRemoved(int first, int last) override;
    void recordsRemoved(int first, int last) override;
    void recordChanged(int row, int column) override;
    void currentRecordChanged(int row) override;
    void recordSetStateChanged() override;
    void recordSetDestroyed() override;

    RecordSet* m_rs = nullptr;
    QVector<GridColumn> m_columns;
    QVector<DisplayFormat> m_formats;
    QVector<int> m_fieldOf;
    int m_rows = 0;          // the row count the views know
    bool m_removing = false; // between beginRemoveRows and the set's recordsRemoved
    int m_current = -1;
    bool m_readOnly = true;
    bool m_indicator = false;
    RowColor m_rowColor;
};
