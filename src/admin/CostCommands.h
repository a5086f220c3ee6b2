#pragma once

#include <QStringList>
#include <QTextStream>

class TdmMain;

// "cost [--month YYYY-MM] [--method 0|1|2]": costs the next (or the given) month.
int AdminCost(TdmMain& dm, const QStringList& args, QTextStream& out, QTextStream& err);
// "reorganise": EnsureBalaRows + RebuildBalaCounters in one transaction.
int AdminReorganise(TdmMain& dm, const QStringList& args, QTextStream& out, QTextStream& err);
