#pragma once

// The item picker (TfrmSelGoods, "选择商品") and the paged list that keeps it,
// the supplier picker and the goods catalogue quick at 100k items.
//
// The caller creates the picker, may put a search text into edt before
// showing it (the list fills at once), shows it with exec(), reads the
// result fields when the result is Accepted, and frees it:
//
//   TfrmSelGoods dlg;
//   dlg.edt->setText(typed);
//   if (dlg.exec() == QDialog::Accepted) use(dlg.SelCode, dlg.SelName, ...);

#include "app/ModalBase.h"
#include "lib/MyFun.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVector>
#include <utility>

class CodeTree;
class DataGrid;
class KeyPreview;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class RecordSet;

using SqlBinds = QList<std::pair<QString, QVariant>>;

// The bind value for "col like :p escape '\'" that holds for the texts
// beginning with prefix, taken literally ("%", "_" and "\" are plain
// characters): the records of a category and of all its sub-categories.
QString LikePrefix(const QString& prefix);

// A category tree of a list window shows its names whole (scrolling
// sideways when they are long) instead of cutting them short.
void ShowWholeNames(CodeTree* tv);

// A list read page by page in the order of a unique key. The first page is
// read at once, so a search over 100k items shows its first screen in a few
// milliseconds whatever the number of hits; the following pages are read in
// short steps from the event loop (a few milliseconds each, so typing is
// never held up) and appended to the record set, until the list is whole.
// Each page continues after the last key read ("key > :pg_last"), so the
// pages together cost one pass over the query, and a row is never read twice.
//
// Anything that must see the whole list (adding a row of one's own, a count)
// calls fetchAll() first. A database error leaves the list closed and is
// thrown on (to the application's error handler when it happens in a step).
class PagedList final : public QObject {
    Q_OBJECT
  public:
    PagedList(RecordSet* rs, QObject* parent = nullptr);

    // "select <columns> from <from> where <where> order by <keyExpr>" (Jet
    // dialect); where may be empty (every row), its parameters are in binds;
    // keyExpr is the unique key to order by ("g.spno"), keyField its field in
    // the record set ("spno"). Replaces whatever the set held.
    void open(const QString& columns, const QString& from, const QString& where, const SqlBinds& binds,
              const QString& keyExpr, const QString& keyField);
    // Narrows the list to a stricter condition without reading again what
    // was read: rows are those of the rows read so far that meet the new
    // condition (every row that meets it met the old one); reading goes on
    // after the last key read, with the new condition.
    void narrow(const QVector<QVector<QVariant>>& rows, const QString& where, const SqlBinds& binds);
    // Stops reading and closes the record set (no rows).
    void close();
    // Stops reading; the rows read so far stay.
    void stop();
    // Reads all remaining pages now.
    void fetchAll();
    // True when every row of the query is in the record set (or nothing is open).
    bool isComplete() const { return !m_active; }

    // Rows of the first page, and of each later page.
    int firstPageSize = 100;
    int pageSize = 1000;
    // Time one step from the event loop may take before it yields.
    int stepMilliseconds = 8;

  signals:
    void completed();

  private:
    // Reads one page; false when it was the last.
    bool fetchPage(int rows);
    void step();
    void finish();
    void setAside();
    void freeSome();

    RecordSet* m_rs;
    QTimer m_timer;
    QTimer m_freeTimer;
    QList<QVector<QVector<QVariant>>> m_discarded;
    QString m_columns;
    QString m_from;
    QString m_where;
    SqlBinds m_binds;
    QString m_keyExpr;
    QString m_keyField;
    QVariant m_lastKey;
    bool m_first = false;
    bool m_active = false;
};

// "选择商品": search box, category tree and brand list, and the matching goods.
class TfrmSelGoods : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmSelGoods(QWidget* parent = nullptr);
    ~TfrmSelGoods() override;

    // Filled when an item is chosen (the dialog then closes with Accepted).
    QString SelCode;
    QString SelName;
    QString SelModal;
    QString SelUnit;
    QString SelBarcode;

    ::CodeRule CodeRule{};

    QLabel* lblHint;
    QLabel* lblF1;
    QLineEdit* edt;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QTabWidget* pcTree;
    CodeTree* tvType;
    CodeTree* tvBrand;
    QGroupBox* gbGoods;
    DataGrid* grid;
    RecordSet* ADOQuery1;
    PagedList* pager;

    void btnOkClick();
    void edtChange();
    void tvTypeChange();
    void tvBrandChange();

  protected:
    void done(int result) override;

  private:
    bool FormKeyDown(QKeyEvent* event, QWidget* target);
    void listBy(const QString& column, const QString& code);

    // The text the list was searched for; empty when it lists a node or nothing.
    QString m_searched;
};
