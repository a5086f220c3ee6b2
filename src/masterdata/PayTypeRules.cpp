/*
 * Widget-free rules for the payment-type table sktype: the defaults of a new row, a query for a
 * clashing hot key, the checks run before a row is written and the reasons a row may not be
 * deleted. CheckPayType stops at the first failed check, so the empty-code and empty-name checks
 * run before either database lookup, and the hot-key lookup runs last.
 */
#include "masterdata/PayTypeRules.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "lib/DBFun.h"

void SetNewPayTypeDefaults(RecordSet& rs) {
    rs.setField(QStringLiteral("sysflag"), QStringLiteral("F"));
    rs.setField(QStringLiteral("btnflag"), QStringLiteral("T"));
    rs.setField(QStringLiteral("xh"), 11);
    rs.setField(QStringLiteral("score"), 0);
    rs.setField(QStringLiteral("jfflag"), QStringLiteral("F"));
    rs.setField(QStringLiteral("zlflag"), QStringLiteral("F"));
    // Checkout offers the types with stopflag<>'T', which a Null never passes.
    rs.setField(QStringLiteral("stopflag"), QStringLiteral("F"));
}

bool PayTypeHotKeyTaken(const QString& skno, const QString& shift, const QString& hotkey) {
    // An empty hot key returns before any query, so types without a hot key never clash with each
    // other.
    if (hotkey.isEmpty())
        return false;
    // Uses the shared qryExec and closes it again before returning.
    Query& q = dmMain->qryExec;
    QString sql = QStringLiteral("select * from sktype where hotkey=:hotkey and skno<>:skno");
    // A given modifier is matched exactly, while an empty one matches both Null and '' rows.
    // Example: type A has F2 with no modifier; checking F2 with no modifier for type B finds A and
    // reports it taken, but F2 with modifier Ctrl for B does not match A.
    if (!shift.isEmpty())
        sql += QStringLiteral(" and shift=:shift");
    else
        sql += QStringLiteral(" and ((shift is null) or (shift=''))");
    q.setSql(sql);
    q.bind(QStringLiteral("hotkey"), hotkey);
    q.bind(QStringLiteral("skno"), skno);
    // The shift parameter is bound only when the SQL above contains its placeholder.
    if (!shift.isEmpty())
        q.bind(QStringLiteral("shift"), shift);
    q.open();
    const bool taken = !q.isEmpty();
    q.close();
    return taken;
}

QString CheckPayType(const QString& skno, const QString& skname, const QString& shift, const QString& hotkey,
                     bool inserting) {
    if (skno.isEmpty())
        return QStringLiteral("编码不能为空");
    if (skname.isEmpty())
        return QStringLiteral("名称不能为空");
    // The code is checked for existence only when inserting, because a modified row keeps its own
    // code, which would always be found.
    if (inserting && RecordExists(QStringLiteral("sktype"), QStringLiteral("skno"), skno))
        return QStringLiteral("编码已存在");
    if (PayTypeHotKeyTaken(skno, shift, hotkey))
        return QStringLiteral("快捷键定义重复");
    return {};
}

QString PayTypeDeleteRefusal(const QString& skno, const QString& sysflag) {
    // The system flag is tested first, so a delivered type gets this message even when it is also
    // in use.
    if (sysflag == QLatin1String("T"))
        return QStringLiteral("系统默认，不允许删除！");
    if (PayTypeInUse(skno))
        return QStringLiteral("正在使用，不允许删除！");
    return {};
}
