#pragma once

// Holding ("挂单") and recalling ("提取单据") front-desk sales through djm3/djd3.
// Each runs in one transaction of its own: a failure leaves no half-held sale
// and no half-recalled one, and the sale on the screen unchanged.
//
// "UP" in the sale window:
//   lines on the screen -> HoldResult r = HoldSale(sale);
//                          r.ok: show r.message ("挂单成功", caption "提示", information)
//                          else: show r.message as an error (caption "错误")
//   no lines            -> TfrmUpDj; on OK with SelPid: RecallSale(sale, SelPid);
//                          a failure's message is shown as an error (caption "错误")
// TfrmUpDj's "删除单据[Del]" -> DeleteHeldBill(pid) (DBFun.h).

#include <QString>

class SaleBill;

inline const QString kHoldDoneText = QStringLiteral("挂单成功");

struct HoldResult {
    bool ok = false;
    int heldId = 0;
    QString message;
};

// Stores the sale in djm3 (id NewHeldBillId(), djtype "203", djdate now, the
// operator, hjje, membercode, score) and its lines in djd3, renumbered 1 ... n,
// then starts a new sale. Refused (not ok, no message) for an empty or saved sale.
HoldResult HoldSale(SaleBill& sale);

struct RecallResult {
    bool ok = false;
    QString message; // the error text on failure
};

// Loads the held sale into the empty sale on the screen (which keeps its date,
// time and number): its membercode (replacing any member attached to the empty
// sale, or clearing it when the held sale had none), its lines appended with the sale's own line
// numbers and their held values; removes it from djm3/djd3; then, with a card
// number, shows the member and loads the type's rules. Refused (not ok, no
// message) when the sale has lines or is saved, or no such held sale exists.
RecallResult RecallSale(SaleBill& sale, int heldId);
