#pragma once

// Free functions through which windows read and change shared data. They work
// through dmMain's general queries, close them before returning, show no
// messages, and run inside the caller's transaction unless they say otherwise.
// Values are always bound as parameters; table and column names that come in
// as text are checked to be plain identifiers.

#include "lib/MyFun.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

class Connection;
class Query;

// Parameters
QString GetParamValue(const QString& pcode); // "" when there is no such row
void SetParamValue(const QString& pcode, const QString& value); // never inserts a row

// Code rules: fills rule[0] (levels) and rule[1..levels] from the codes row;
// leaves rule untouched when there is none. More than six levels are read as six.
void LoadCodeRule(const QString& codeno, CodeRule& rule);

// Reference checks before deleting a master record (true = in use).
bool OperatorInUse(const QString& opername); // bills record the maker's name, not the code
bool PayTypeInUse(const QString& skno);
bool MemberTypeInUse(const QString& typeno);
bool BrandInUse(const QString& brandno);
bool GoodsInUse(const QString& spno); // lines, voided lines, or a bala row
bool SellerInUse(const QString& sellerno);
bool MemberInUse(const QString& membercode);

// Existence and duplicate checks (true = found). table and column must be plain
// identifiers (letters, digits, "_"); anything else throws SqlError.
bool RecordExists(const QString& table, const QString& column, const QString& value);
bool GoodsNameExists(const QString& spno, const QString& spname, const QString& spmodal);
bool SellerNameExists(const QString& sellerno, const QString& sellername);
bool MemberNameExists(const QString& membercode, const QString& membername);
bool HasBills();

// Quick searches: the typed text matched literally anywhere in the columns
// (quotes, "%", "_" and "\" are plain characters; ASCII letters match either case).
// Returns the number of matches; the out values come from the first match in
// code order and are left unchanged when there is none.
int FindGoods(const QString& text, QString& spno);
int FindSeller(const QString& text, QString& sellerno, QString& sellername);

// Bill ids and numbers
int NewBillId();     // max(pid) over djm and djm2, plus one
int NewHeldBillId(); // max(pid) of djm3, plus one
// prefix + ZeroPadInt(maxno + 1, len) of the type's djparams row; "1" without a row.
QString NewBillNo(const QString& djtype);

// Stock posting: mode 2 adds the bill's line quantities to its type's counter of
// bala, any other mode subtracts them. A missing bala row is inserted with only
// spno; Null counters and quantities count as 0. Types without a counter (301,
// 501, unknown types, or no such bill) post nothing; lines without an item are skipped.
void PostBillStock(int pid, int mode);

// A reversed bill and its reversing copy are closed: "" when the stored bill
// may still be changed, voided or reversed, else the refusal for action
// ("修改", "作废", "红冲"): "单据已红冲，不能" + action or "红冲单据不能" + action.
QString ReversalRefusal(int pid, const QString& action);

// Own transaction each; true on success, false after rolling back (error text
// in *error). A bill that does not exist is an error. The caller must not be
// inside a transaction of its own.
bool VoidBill(int pid, QString* error = nullptr);
// A negative copy of the bill under newPid/newBillNo dated today 00:00:00: every
// column copied, then sl, je, cbje of the lines and hjje, skje of the master negated
// (Null as 0); djparams.maxno of djtype set from the new number; the copy posted (mode 2).
// The pair is linked (source hcpid = newPid, copy hcfrom = sourcePid); a bill
// of such a pair is refused (ReversalRefusal), by VoidBill too. newPid 0 and an
// empty newBillNo: both taken inside the transaction, under its write lock, so
// that a till saving at the same moment cannot take them first.
bool ReverseBill(int sourcePid, int newPid, const QString& newBillNo, const QString& djtype,
                 QString* error = nullptr);

// Stock and item values
// qcsl + grsl + fgsl + pdsl - xssl - fxsl - lssl of the item's bala row (Null as 0; no row 0).
double GetStockQty(const QString& spno);
// The same figure as an expression over a bala row of the given alias in a
// select (0 for Null columns; a left join without a row gives 0 as well).
QString StockQtySql(const QString& alias);
// One numeric column of an item; 0 when the item is missing or the value Null.
double GetGoodsField(const QString& spno, const QString& column);
// A bala row (only spno) for every item on a stored bill line that has none.
void EnsureBalaRows();

// Members, modules, rights, held bills
void GetMemberScore(const QString& membercode, double& score); // 0 first, then qcscore + hjscore
QString GetModuleName(int moduleid);
bool HasRight(int menuid); // for CurOperNo
void DeleteHeldBill(int pid);

// Helpers for search windows ------------------------------------------------------

// True for a plain SQL identifier: [A-Za-z_][A-Za-z0-9_]*.
bool IsPlainIdentifier(const QString& name);

// The bind value for "col like :t escape '\'" that matches text literally anywhere:
// "%" + text with "\", "%" and "_" escaped + "%".
QString LikeAnywhere(const QString& text);

// The items whose spno, spname, spmodal, barcode or hlpcode contains text, as
// the plain LIKE over the five columns decides. Texts of 3 characters and more
// are looked up in the search index; shorter ones are looked for in the compact
// search text, read in code order, so that a search that finds few items does
// not read the whole goods table. Build the query as
//   "select ... from " + s.table + " ... where " + s.condition + " order by " + s.key
// where s.table stands for "goods <alias>" (it may join the search text to it)
// and s.key is the item code to order and page by; call bindTo on the query.
// Its parameter names all begin with "gs_".
struct GoodsSearch {
    QString condition;
    QList<std::pair<QString, QVariant>> binds;
    QString table;
    QString key;
    void bindTo(Query& q) const;
};
GoodsSearch GoodsSearchFilter(const QString& text, const QString& alias = QStringLiteral("g"));

// Rebuilds the goods search index from goods (after a bulk load or a repair), in
// the connection's open transaction or in one of its own.
void RebuildGoodsSearchIndex();
void RebuildGoodsSearchIndex(Connection& conn);
