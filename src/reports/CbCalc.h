#pragma once

// "成本计算": the month costing, one calendar month at a time in sequence
// (lib/CostPeriod.h). The window lists the months already costed (table kjq),
// proposes the month after the last one, costs it with the method chosen in
// its "成本计算方法" list (saved as params "CBTYPE"), and removes the last
// record so that month can be costed again. A modal dialog.
//
// The current month can be costed before it ends only after a warning (its
// later sales would stay uncosted: the next costing starts with the month
// after it); a month that has not begun is refused.

#include "app/ModalBase.h"
#include "lib/CostPeriod.h"

#include <QDate>
#include <QList>
#include <QPair>

class DataGrid;
class QComboBox;
class QLabel;
class QPushButton;
class RecordSet;

// The methods that can cost this shop's data, as (code, name): the weighted
// average and first in, first out always; the batch method only while every
// issue line of the stored bills names its batch.
QList<QPair<QString, QString>> OfferedCostMethods();

// The question before costing period on the given day; empty when the month
// has not begun yet (refused, see NotStartedText).
QString CostQuestionText(const CostPeriod& period, const QDate& today);
QString NotStartedText(const CostPeriod& period);

class TfrmCbCalc final : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmCbCalc(QWidget* parent = nullptr);
    ~TfrmCbCalc() override;

    QComboBox* cboMethod;
    QLabel* lblNext;
    DataGrid* grid;
    RecordSet* tblCb;
    QPushButton* btnCalc;
    QPushButton* btnClose;
    QPushButton* btnDel;

    // The day the window takes as today (tests set it).
    QDate Today = QDate::currentDate();

    void btnCalcClick();
    void btnDelClick();
    void btnCloseClick();
    // Reads kjq again and the proposal after it.
    void LoadPeriods();

  private:
    void cboMethodActivated(int index);
    void LoadMethods();
};
