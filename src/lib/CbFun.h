#pragma once

// The costing engine. Three methods compute, for one period, the cost of every
// issue line (djd.cbje) and every item's cost position (goods.cbsl, goods.cbje;
// first in, first out also the unconsumed opening layer goods.qcsl, goods.qcje
// and the consumed quantity of purchase lines, djd.outsl). The fourth function
// recounts the movement counters of bala from all stored bills.
//
// All four work on dmMain->conn inside the caller's transaction: they begin and
// end none, catch nothing, and throw SqlError on any database error, after
// which the caller rolls back.
//
// The period is inclusive at both ends and compared with the stored text dates:
// sdt is the first day at 00:00:00, edt the last day at 23:59:59, so a bill
// stamped with a time on the last day belongs to the period (CostPeriod builds
// both). Movements before the period are those dated before sdt.
//
// The results are those of the statement-per-row procedure the methods are
// defined by (same sums in the same order, same guards and rounding); the work
// is done in a few set-based reads, in-memory passes and one set-based write per
// table, so a month of a million bill lines costs in seconds.

#include <QDateTime>

// Period weighted average ("CBTYPE" "0").
void CalcCostAverage(const QDateTime& sdt, const QDateTime& edt);
// First in, first out ("CBTYPE" "1").
void CalcCostFifo(const QDateTime& sdt, const QDateTime& edt);
// Specific batch, by the batch code of each issue line ("CBTYPE" "2").
void CalcCostBatch(const QDateTime& sdt, const QDateTime& edt);
// Overwrites grsl, fgsl, pdsl, xssl, fxsl and lssl of every bala row with the sum
// of the current bills of each type; qcsl and qcje stay. Expects a bala row for
// every item on a bill (run EnsureBalaRows first).
void RebuildBalaCounters();
