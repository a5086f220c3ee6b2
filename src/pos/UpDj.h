#pragma once

// "提取单据": the held sales, newest first, with the lines of the current one.
// Enter takes the current one back to the sale window (SelPid), Del deletes it.

#include "app/ModalBase.h"
#include "db/RecordSet.h"
#include "widgets/GridColumn.h"

#include <QVector>

class DataGrid;

// The columns of the sale lists (held and saved sales) and of their lines;
// namePrefix "_" for the item columns of saved lines.
QVector<GridColumn> SaleListColumns();
QVector<GridColumn> SaleLineColumns(const QString& namePrefix, const QString& jeFooterFormat);

// The two panes both look-up windows show: the sales (gridM, in a group
// captioned masterCaption) above the lines of the current one (gridD).
class QGroupBox;
struct SaleBillPanes {
    QGroupBox* master;
    QGroupBox* lines;
    DataGrid* gridM;
    DataGrid* gridD;
};
SaleBillPanes MakeSaleBillPanes(QWidget* parent, const QString& masterCaption, RecordSet* qryM, RecordSet* qryD,
                                const QString& namePrefix, const QString& jeFooterFormat);

class QKeyEvent;
class QPushButton;

class TfrmUpDj : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmUpDj(QWidget* parent = nullptr);

    int SelPid = 0;
    RecordSet qryM;
    RecordSet qryD;
    DataGrid* gridM;
    DataGrid* gridD;
    QPushButton* btnGet;
    QPushButton* btnDel;
    QPushButton* btnClose;

    void OpenHeld();
    void btnGetClick();
    void btnDelClick();

  private:
    void ShowLines();
    bool FormKeyDown(QKeyEvent* e);
};
