#pragma once

// "操作员权限设置": which navigation items (menu rights) and which functions
// of the front-desk sale (function rights, "附加权限") each operator other
// than 001 may use. Only the ticks changed since the rights were read are
// written, in one transaction. Rights take effect in the navigation at the
// next login and at the front desk when its page is next opened.

#include "app/InBase.h"
#include "lib/Operators.h"

#include <QTableWidget>

class QComboBox;
class QTabWidget;
class QToolButton;
class TitlePanel;
class ToolBar;

// A check list in four columns that share the list's width, filled column
// by column; Space ticks the current entry.
class RightsCheckList final : public QTableWidget {
    Q_OBJECT
  public:
    explicit RightsCheckList(QWidget* parent = nullptr);

    void setEntries(const QStringList& texts);
    int count() const { return m_count; }
    // Entry i in list order.
    QTableWidgetItem* entry(int i) const;
    // The entry showing exactly this text; nullptr when none.
    QTableWidgetItem* findEntry(const QString& text) const;

  private:
    int m_count = 0;
};

class TfrmRoleList final : public TfrmInBase {
    Q_OBJECT
  public:
    explicit TfrmRoleList(QWidget* parent = nullptr);

    ToolBar* ToolBar1;
    QToolButton* btnSelect;
    QToolButton* btnEmpty;
    QToolButton* btnSave;
    TitlePanel* pnlTitle;
    // One entry per operator but 001, "[" + code + "]" + name; the code is the entry's data.
    QComboBox* cboName;
    QTabWidget* pages;
    RightsCheckList* list;  // menu rights, tab "菜单权限"
    RightsCheckList* list2; // function rights, tab "附加权限"

    // The rights in memory, parallel to list and list2.
    OperatorRights Rights;

    void btnSelectClick();
    void btnEmptyClick();
    // Writes the changes of the selected operator; false when an error stopped it.
    bool btnSaveClick();
    // Ticks of the selected operator, read from the database.
    void LoadRights();
    // The code of the selected operator, "" for none.
    QString SelectedOperno() const;

    // Unsaved ticks are offered for saving before the page closes.
    bool CanClosePage() override;

  private:
    void cboNameChange(int index);
    void showTicks();
    void takeTicks();
    // Unsaved ticks: save them (Yes) or drop them; false when saving failed.
    bool offerSave();

    int m_shownIndex = -1; // operator whose ticks the lists show
};
