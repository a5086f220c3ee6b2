#pragma once

// Believable bulk data for benchmarks: a catalogue of any size and bills over a
// date range, written straight into an open database built from the delivered
// schema. Deterministic for a given seed. Each call runs in one transaction of
// its own (or in the caller's, when one is open) with prepared statements.

#include <QDate>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class Connection;
class TdmMain;

// The shop database of a benchmark: the file TALLO_BENCH_DB names, kept between
// runs (used again when it exists), else a new file vendra.db in dir. Opened as
// dmMain with operator 001 logged in. Returns true when a kept file is used again
// (nothing to generate).
bool OpenBenchShop(const QString& dir, QString& path, std::unique_ptr<TdmMain>& dm);

// Adds count goods (codes continue after the goods already there, as 8 digits):
// three levels of categories under the GOODSTYPE rule, brands, Chinese names
// from brand + variety + product, models, units, unique 13-digit EAN bar codes
// (69..., valid check digit), pinyin help codes and prices
// (lsprice > xsprice > inprice, vipprice 95% of lsprice).
void GenerateGoods(Connection& conn, int count, unsigned seed = 1);

struct GeneratedBills {
    int bills = 0;
    int lines = 0;
    int firstPid = 0; // 0 when nothing was generated
    int lastPid = 0;
};

// Adds bills with `lines` lines in all, spread evenly over the days from..to:
// purchases (101: inprice = price, zkd 0, date at 00:00:00), front-desk sales
// (203: a few return lines with negative sl, one djsk payment row of the bill
// total in cash or by card, skje/zlje as received, times through the day) and
// stock-takes (302: small surpluses and shortages). Ids and numbers follow those
// already stored; djparams.maxno is advanced, and bala is posted so that every
// counter equals the sum of its bills. Needs goods; adds a few suppliers when there
// are none.
GeneratedBills GenerateBills(Connection& conn, int lines, QDate from, QDate to, unsigned seed = 1);

// The shop sizes a benchmark runs: the numbers in TALLO_BENCH_GOODS ("2000"
// runs a small shop, as the checks that a benchmark ends cleanly do), else
// defaults; and a size's name in the benchmark's name ("100k", "1M").
std::vector<int> BenchSizes(const std::vector<int>& defaults);
std::string BenchSizeName(int goods);
