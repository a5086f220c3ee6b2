#pragma once

// The rules of the payment-type list (sktype) without widgets: the values a
// new type starts with, the checks before a type is written, and what keeps
// a type from being deleted.

#include <QString>

class RecordSet;

// The cash type: paid and given change through checkout's cash box, so it
// takes no hot key, cannot be stopped and always gives change.
inline const QString kCashPayType = QStringLiteral("CASH");

// A new row: not a system row, offered as a checkout button, order 11,
// score 0, earning points, giving change, not stopped.
void SetNewPayTypeDefaults(RecordSet& rs);

// Another type (a code other than skno) already has this hot key with this
// modifier (an empty modifier matches a Null or empty one). An empty hot key
// is never taken.
bool PayTypeHotKeyTaken(const QString& skno, const QString& shift, const QString& hotkey);

// The message of the first check the row fails, in order: empty code, empty
// name, code taken (only when inserting), hot key taken; "" when it passes.
QString CheckPayType(const QString& skno, const QString& skname, const QString& shift, const QString& hotkey,
                     bool inserting);

// Why a type cannot be deleted ("" when it can): a delivered type, then a
// type that a stored payment names.
QString PayTypeDeleteRefusal(const QString& skno, const QString& sysflag);
