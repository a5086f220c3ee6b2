/*
 * Keeps which columns of a report grid are shown, one stored value per column under the report key
 * and "col" plus the column index. Loading applies the stored values to every column except those
 * with tag 1, and changing a column shows or hides it and writes its value straight away.
 */
#include "widgets/ColumnSetup.h"

#include "lib/MyFun.h"
#include "widgets/DataGrid.h"

namespace {

QString ColumnKey(int column) {
    return QStringLiteral("col") + QString::number(column);
}

} // namespace

bool StoredColumnShown(const QString& reportKey, int column) {
    bool ok = false;
    // Only a stored 1 counts as shown, so "2" hides just as "0" does. When nothing is stored, the
    // default "1" applies.
    const int v = ReadIniString(reportKey, ColumnKey(column), QStringLiteral("1")).trimmed().toInt(&ok);
    return !ok || v == 1; // a value that is no number reads as the default
}

void LoadGridColumns(const QString& reportKey, DataGrid* grid) {
    if (reportKey.isEmpty() || !grid)
        return;
    // Columns with tag 1 are skipped and keep the visibility the grid already gave them.
    for (int i = 0; i < grid->columnCount(); ++i)
        if (grid->column(i).tag != 1)
            grid->setColumnVisible(i, StoredColumnShown(reportKey, i));
}

void SetGridColumnShown(const QString& reportKey, DataGrid* grid, int column, bool shown) {
    if (!grid || column < 0 || column >= grid->columnCount() || grid->column(column).tag == 1)
        return;
    grid->setColumnVisible(column, shown);
    WriteIniString(reportKey, ColumnKey(column), shown ? QStringLiteral("1") : QStringLiteral("0"));
}
