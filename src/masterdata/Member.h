#pragma once

// "会员档案": the members, filtered by type and by a text that the card
// number, name or telephone contains; a member's front-desk purchases and
// manual points adjustments on two more pages; the member editor
// (TfrmMemberMdy) writes straight into the list's record set, and "积分调整"
// records an adjustment (TfrmMemberAdj).

#include "app/InBase.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "masterdata/MemberData.h"

#include <QPointer>

class DataGrid;
class DateEdit;
class PagedList;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TfrmMemberMdy;
class ToolBar;

class TfrmMember : public TfrmInBase {
    Q_OBJECT
  public:
    explicit TfrmMember(QWidget* parent = nullptr);
    ~TfrmMember() override;

    bool CanClosePage() override;

    // The list shows this many members at once; the rest when the user
    // reaches the end of them ("列出全部").
    static constexpr int kFirstRows = kMemberListFirstRows;

    ToolBar* ToolBar1;
    QToolButton* btnType;
    QToolButton* btnAppend;
    QToolButton* btnMdy;
    QToolButton* btnDel;
    QToolButton* btnAdj;
    QComboBox* cboType;
    QLineEdit* edtCon;
    QPushButton* btnQuery;
    QLabel* lblMore;
    QPushButton* btnAll;
    QTabWidget* PageControl1;
    DataGrid* grid;
    DateEdit* edtSDT;
    DateEdit* edtEDT;
    QPushButton* BitBtn1;
    QLabel* lblMember1;
    DataGrid* DBGridEh1;
    DateEdit* edtSDT2;
    DateEdit* edtEDT2;
    QPushButton* BitBtn2;
    QLabel* lblMember2;
    DataGrid* DBGridEh2;

    RecordSet qryM; // the member list, bound to member
    RecordSet qryD; // the current member's purchases
    RecordSet qryS; // the current member's adjustments
    Query qryType;  // the member types, for the type name of a row written

    void FormShow();
    void LoadTypeCombo();
    void btnQueryClick();
    void QueryMembers();
    void QueryConsumption(bool withRange);
    void QueryAdjustments(bool withRange);
    void btnTypeClick();
    void btnAppendClick();
    void btnMdyClick();
    void btnDelClick();
    void btnAdjClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool qryMBeforePost(RecordSet& rs);
    void qryMAfterScroll();
    void updateMemberLabels();
    QString typeName(const QString& typeno);

    Query m_qD;
    Query m_qS;
    PagedList* m_pager; // the list, read on demand beyond its first rows
    // The editor while it is open: the duplicate-name question it asked is
    // not asked again when its row is posted.
    QPointer<TfrmMemberMdy> m_editor;
    bool m_shown = false;
};
