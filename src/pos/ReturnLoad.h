#pragma once

// Taking a saved sale back whole ("整单退货"): its lines become the lines of the
// sale on the screen with negated quantities.
//
// "PRT" in the sale window: TfrmThDj; on OK with SelPid ->
//   QString m = LoadReturnLines(sale, SelPid); not empty -> show m with an empty
//   caption and the information icon ("请先清空商品").
// TfrmThDj's "重新打印[F3]" prints ReceiptOfStoredBill(pid) (Receipt.h).

#include <QString>

class SaleBill;

inline const QString kClearFirstText = QStringLiteral("请先清空商品");

// With lines on the screen (or a saved sale): kClearFirstText, nothing loaded.
// Otherwise every line of the stored bill, in xh order, is appended (new line
// numbers) with sl := −sl, price1, zkd, price and opertype copied; the amount follows
// from quantity × price. The bill's member comes with it (its boxes and rules;
// the lines keep their stored prices), and the return remembers the bill and the
// points it earned, so that saving takes back the spending and at most those
// points. Returns "".
QString LoadReturnLines(SaleBill& sale, int pid);
