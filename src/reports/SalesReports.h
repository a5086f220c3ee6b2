#pragma once

// The sales and purchase reports, each a description over the report kit:
//
//   name             window       caption
//   sales            TfrmDjLsQry  销售单据查询   front-desk bills (with lines and payments)
//   payments         TfrmLsskQry  销售收款明细表 every payment of the front-desk bills
//   payments-sum     TfrmLsskSum  销售收款统计   payments per day, operator and payment type
//   goods-sales      TfrmLsspQry  商品销售明细表 every line of the front-desk bills
//   goods-sales-sum  TfrmLsspSum  商品销售汇总表 quantity and amount per item
//   purchase-sum     TfrmCgSpSum  商品进货汇总表 received quantity and amount per item
//
// Only stored bills count (voided ones live in djm2/djd2). Every typed filter
// is bound; a category covers itself and every category under it.

#include "reports/ReportDef.h"

class Query;

ReportDef SalesBillReport();
ReportDef PaymentDetailReport();
ReportDef PaymentSumReport();
ReportDef GoodsSalesDetailReport();
ReportDef GoodsSalesSumReport();
ReportDef PurchaseSumReport();

// The lines of a front-desk bill in line order (d.*, the item's spname,
// spmodal, spdw; lines of items no longer in goods show with empty names),
// and its payments in payment order.
void OpenSaleLines(Query& q, int pid);
void OpenSalePayments(Query& q, int pid);
