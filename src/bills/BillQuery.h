#pragma once

// The bill lists behind "查询单据" of the purchase and stock-take windows: the
// stored (or voided) bills of one type within a date range, narrowed by bill
// number, supplier and maker, newest first, and the lines of one bill. No
// widgets: the dialogs, tallo-admin and the benchmarks read the same rows.
//
// Every typed value is bound. Bill numbers compare as text ("00051" lies
// between "0005" and "0010"); the maker filter finds the typed text anywhere in
// psn_dj, literally (quotes, "%" and "_" are plain characters).

#include <QString>

class Query;

// Which bills a list shows: one bill type, with the supplier or without.
struct BillListKind {
    QString djtype;
    bool withSeller = false;
};

BillListKind PurchaseBillList();  // "101", with the supplier's name
BillListKind StockTakeBillList(); // "302"

struct BillListFilter {
    QString sdt; // first moment, as stored: "yyyy-MM-dd HH:mm:ss"
    QString edt; // last moment
    QString djnoFrom; // empty: no lower bound
    QString djnoTo;   // empty: no upper bound
    QString sellerno; // empty: every supplier (lists without supplier ignore it)
    QString oper;     // empty: every maker
    bool voided = false; // the voided bills kept in djm2/djd2
};

// Opens on q the bills' master columns (m.*), plus s.sellername for a list
// with the supplier, highest pid first.
void OpenBillList(Query& q, const BillListKind& kind, const BillListFilter& filter);

// Opens on q the lines of one bill in line order: d.* and the item's spname,
// spmodal and spdw (Null for an item no longer in goods). voided: from djd2.
void OpenBillLines(Query& q, int pid, bool voided);
