#pragma once

// Column settings of report grids, kept in jxct.ini: the section is the
// report key ("LsspQry"), key "col" + the 0-based column index, value 1
// shown, 0 hidden; a missing key means shown. A column with tag 1 is fixed:
// the settings neither hide it nor are saved for it.

#include <QString>

class DataGrid;

// Applies the stored settings to the grid (called when a report window is created).
void LoadGridColumns(const QString& reportKey, DataGrid* grid);
// The stored setting of column i (true when nothing is stored).
bool StoredColumnShown(const QString& reportKey, int column);
// Shows or hides column i and stores the setting at once; fixed columns are left alone.
void SetGridColumnShown(const QString& reportKey, DataGrid* grid, int column, bool shown);
