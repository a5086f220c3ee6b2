#pragma once

// Free functions through which windows read and change shared data. They work
// through dmMain's general queries, close them before returning, show no
// messages, and run inside the caller's transaction unless they say otherwise.

#include "lib/MyFun.h"

#include <QString>

// Parameters
QString GetParamValue(const QString& pcode);
void SetParamValue(const QString& pcode, const QString& value);

// Code rules: fills rule from the codes row; leaves it untouched when there is none.
void LoadCodeRule(const QString& codeno, CodeRule& rule);

// Reference checks before deleting a master record (true = in use).
bool OperatorInUse(const QString& opername);
bool PayTypeInUse(const QString& skno);
bool MemberTypeInUse(const QString& typeno);
bool BrandInUse(const QString& brandno);
bool GoodsInUse(const QString& spno);
bool SellerInUse(const QString& sellerno);
bool MemberInUse(const QString& membercode);

// Existence and duplicate checks (true = found). table and column must be plain
// identifiers (letters, digits, "_"); anything else throws SqlError.
bool RecordExists(const QString& table, const QString& column, const QString& value);
bool GoodsNameExists(const QString& spno, const QString& spname, const QString& spmodal);
bool SellerNameExists(const QString& sellerno, const QString& sellername);
bool MemberNameExists(const QString& membercode, const QString& membername);
bool HasBills();

// Quick searches: the typed text matched literally anywhere in the columns.
// Returns the number of matches; the out values come from the first match and
// are left unchanged when there is none.
int FindGoods(const QString& text, QString& spno);
int FindSeller(const QString& text, QString& sellerno, QString& sellername);

// Bill ids and numbers
int NewBillId();     // max(pid) over djm and djm2, plus one
int NewHeldBillId(); // max(pid) of djm3, plus one
QString NewBillNo(const QString& djtype);

// Stock posting: mode 2 adds the bill's line quantities to its type's counter, other modes subtract.
void PostBillStock(int pid, int mode);

// Own transaction each; true on success, false after rolling back (error text in *error).
bool VoidBill(int pid, QString* error = nullptr);
bool ReverseBill(int sourcePid, int newPid, const QString& newBillNo, const QString& djtype,
                 QString* error = nullptr);

// Stock and item values
double GetStockQty(const QString& spno);
double GetGoodsField(const QString& spno, const QString& column);
void EnsureBalaRows();

// Members, modules, rights, held bills
void GetMemberScore(const QString& membercode, double& score);
QString GetModuleName(int moduleid);
bool HasRight(int menuid); // for CurOperNo
void DeleteHeldBill(int pid);
