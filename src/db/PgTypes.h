#pragma once

#include <postgres_ext.h>

// Type codes of the server's built-in types (pg_type.oid; fixed since long
// ago), as the columns of a result name them.
namespace pgtype {
constexpr Oid kBool = 16, kBytea = 17, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kRegproc = 24, kText = 25,
              kOid = 26, kXid = 28, kCid = 29, kFloat4 = 700, kFloat8 = 701, kAbstime = 702, kReltime = 703,
              kUnknown = 705, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083, kTimestamp = 1114,
              kTimestampTz = 1184, kTimeTz = 1266, kNumeric = 1700;
} // namespace pgtype
