#pragma once

// "项目显示设置": which columns of a report grid are shown. The opener sets
// ReportKey and Grid, then shows it modally. The list "项目列表" holds one
// entry per grid column (its title), in two columns; ticking or unticking an
// entry shows or hides the column at once and stores the choice in jxct.ini
// (section = ReportKey, "col" + index = 1 or 0). There is no OK button: Esc
// (or "关闭") closes it. Fixed columns (tag 1) are listed, ticked and greyed.

#include <QDialog>

class DataGrid;
class QGroupBox;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class TfrmSetup : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSetup(QWidget* parent = nullptr);

    QString ReportKey;
    DataGrid* Grid = nullptr;

    QGroupBox* gbList;
    QTableWidget* lstItems;
    QPushButton* btnClose;

    // Entry i (grid column i); nullptr when there is none.
    QTableWidgetItem* entry(int i) const;
    int entryCount() const { return m_count; }
    // Fills the list from the grid and the stored settings (done when shown).
    void FormShow();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void lstItemsClick();

    int m_count = 0;
    int m_rows = 0;
    bool m_filling = false;
};
